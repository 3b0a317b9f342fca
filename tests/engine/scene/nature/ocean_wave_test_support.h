#pragma once
// What the wave-patch and query tests share: a system object for the
// tile's threads and lock, the index memory the tile writes its mesh into,
// and a tile set up with chosen waves.

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/nature/choppy_water_tile.h"
#include "engine/scene/nature/ocean_tile_mesh.h"
#include "tests/engine/core/memory/system_fixture.h"

struct OceanWaveSettings {
  float sizeX = 1000.0f;
  float sizeZ = 800.0f;
  float period = 100.0f;
  float waveHeight = 60.0f;
  float windX = 900.0f;
  float windZ = 500.0f;
  float choppiness = 0.0f;
  float smallWaveLength = 2.0f;
  uint32_t seed = 12345;
  float time = 3.25f;
  uint32_t workers = 1;
};

class OceanWaveEnv : public ::testing::Test {
 protected:
  void TearDown() override {
    for (hxgl::CDX9ChoppyWaterTile* tile : tiles_) tile->Release();
    tiles_.clear();
  }

  hxgl::CDX9ChoppyWaterTile* CreateTile(const OceanWaveSettings& s, hxgl::IMemoryAllocator* allocator = nullptr) {
    indices_.resize(hxgl::CountOceanTileIndices(1));
    hxgl::CDX9ChoppyWaterTile* tile = hxgl::CDX9ChoppyWaterTile::Create(
        allocator, indices_.data(), s.sizeX, s.sizeZ, s.period, 1,
        static_cast<uint32_t>(indices_.size()), {3, s.workers});
    if (tile != nullptr) tiles_.push_back(tile);
    return tile;
  }

  // A tile whose finished grid holds the waves of `s` at s.time.
  hxgl::CDX9ChoppyWaterTile* WavesTile(const OceanWaveSettings& s) {
    hxgl::CDX9ChoppyWaterTile* tile = CreateTile(s);
    if (tile == nullptr) return nullptr;
    tile->Collect();
    tile->wind = {s.windX, 0.0f, s.windZ, 0.0f};
    tile->choppiness = s.choppiness;
    tile->smallWaveLength = s.smallWaveLength;
    tile->SetWaveHeight(s.waveHeight);
    tile->randomSeed = s.seed;
    tile->GenerateGaussians();
    tile->SetTime(s.time);
    tile->Kick();
    tile->Collect();
    return tile;
  }

  // One more pass at `time`.
  static const hxgl::OceanGridVertex* Step(hxgl::CDX9ChoppyWaterTile* tile, float time) {
    tile->SetTime(time);
    tile->Kick();
    return tile->Collect();
  }

  SystemArena system_;
  std::vector<uint16_t> indices_;
  std::vector<hxgl::CDX9ChoppyWaterTile*> tiles_;
};
