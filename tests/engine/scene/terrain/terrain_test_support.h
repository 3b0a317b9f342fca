#pragma once
// The terrain tests' fixture: the recording device, a test allocator, a
// terrain loaded from written "QFTQ" bytes, and a blend-map terrain shader
// from a written library whose techniques carry the given ids.

#include <cstdint>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/scene/terrain/blend_map_terrain.h"
#include "engine/scene/terrain/blend_map_terrain_shader.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/terrain_file_writer.h"

namespace hxgl::test {

class TerrainTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    MakeDevice();
  }
  void TearDown() override {
    for (CShader* s : shaders_) s->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }

  CBlendMapTerrain* LoadBytes(const std::vector<uint8_t>& bytes) {
    CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return CBlendMapTerrain::CreateFromStream(&stream, device_, &allocator);
  }
  CBlendMapTerrain* Load(const datawriters::TerrainFile& file) {
    return LoadBytes(datawriters::BuildTerrainFile(file));
  }

  // A shader whose techniques have the ids given, in order; the library's
  // name decides the "Rtt2" flag; optionally the physically based variant.
  CBlendMapTerrainShader* MakeTerrainShader(const std::vector<uint32_t>& ids, const char* name = "terrain",
                                            bool physicallyBased = false) {
    datawriters::LhsqLibrary lib;
    lib.name = name;
    lib.variantSize = 4;
    for (const uint32_t id : ids) lib.variants.push_back(datawriters::LhsqWords({id}, 4));
    images_.emplace_back();
    CBlendMapTerrainShader* shader =
        physicallyBased ? MakeShaderFromLibrary<CPhysicallyBasedBlendMapTerrainShader>(lib, device_, &images_.back())
                        : MakeShaderFromLibrary<CBlendMapTerrainShader>(lib, device_, &images_.back());
    if (shader != nullptr) shaders_.push_back(shader);
    return shader;
  }

  TestAllocator allocator;

 private:
  std::vector<std::vector<uint8_t>> images_;
  std::vector<CShader*> shaders_;
};

}  // namespace hxgl::test
