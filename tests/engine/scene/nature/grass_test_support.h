#pragma once
// Grass fixtures: a scene over a 10 x 10 grid of 100-unit cells, resources
// with chosen blade types, a camera looking straight down.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/scene/camera.h"
#include "engine/scene/nature/grass_block.h"
#include "engine/scene/nature/grass_resource.h"
#include "engine/scene/nature/grass_scene.h"
#include "engine/scene/nature/nature_alloc.h"
#include "tests/support/test_allocator.h"

namespace hxgl::grass::test {

// 10 x 10 cells of 100 x 100 (unit scale 1: blade scale 100).
inline S_GRASS_SCENE_PARAMS GridParams(uint32_t maxBlocks, uint8_t shared, uint32_t budget = 1u << 24) {
  return {10.0f, 10.0f, 1.0f, 10, 10, maxBlocks, 8000.0f, budget, shared};
}

// A scene of `params` from `allocator` (its own block and its buffers), set
// up without a device when shared; null when the set-up fails.
inline CScene* MakeScene(TestAllocator* allocator, const S_GRASS_SCENE_PARAMS& params,
                         CDX9GraphicsDevice* device = nullptr) {
  void* memory = allocator->AllocAligned(sizeof(CScene), alignof(CScene), kNatureAllocTag);
  auto* scene = new (memory) CScene(params);
  scene->allocator = allocator;
  scene->bufferAllocator = allocator;
  if (!scene->Setup(device)) {
    scene->Release();
    return nullptr;
  }
  return scene;
}

// The parameters of the block of `cell` (10 cells a row, 100-unit cells,
// blade scale 100, origin 0) for the resource of `id`.
inline S_GRASS_BLOCK_PARAMS CellBlockParams(const CScene& scene, uint8_t id, uint32_t cell) {
  S_GRASS_BLOCK_PARAMS p{};
  p.resource = scene.ResourceOfKind(id);
  p.bladeScale = 100.0f;
  p.sizeX = p.sizeZ = 100.0f;
  p.row = cell / 10;
  p.column = cell % 10;
  p.seed = GrassBlockSeed(0, cell);
  p.templateKind = 1;
  return p;
}

inline CBlock* NewBlock(TestAllocator* allocator, const S_GRASS_BLOCK_PARAMS& p) {
  void* memory = allocator->AllocAligned(sizeof(CBlock), alignof(CBlock), kNatureAllocTag);
  return new (memory) CBlock(allocator, p);
}

// A blade type of `density` with fixed sizes (width 1, height 10).
inline S_GRASS_ELEMENT_PARAMS BladeType(float density, float edgeWidthScale = 1.0f, float edgeHeightScale = 1.0f) {
  return {0, 0, 1.0f, 0.0f, 10.0f, 0.0f, density, edgeWidthScale, edgeHeightScale};
}

// A resource with the given blade types; its id.
inline uint8_t AddResource(CScene* scene, const std::vector<S_GRASS_ELEMENT_PARAMS>& types) {
  const uint8_t id = CGrassResource::Create(scene, 2, 2);
  if (id == 0 && scene->resources[kGrassResourceSlots - 1] == nullptr) return 0;
  CGrassResource* r = scene->resources[GrassSlotOfId(id)];
  for (const S_GRASS_ELEMENT_PARAMS& t : types) CGrassResource::AddElement(&t, r);
  return id;
}

inline void FillKinds(CScene* scene, uint8_t id) {
  for (uint32_t r = 0; r < scene->rows; ++r) {
    for (uint32_t c = 0; c < scene->columns; ++c) scene->SetCellKind(r, c, id);
  }
}

// Looking straight down at (x, z) from `height`, 90 degrees wide.
inline CCamera TopDownCamera(float x, float z, float height = 2000.0f, float farPlane = 10000.0f) {
  CCamera camera;
  camera.Setup({x, height, z, 1.0f}, {x, 0.0f, z, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 0.0f, 1.5707964f, 1.0f, farPlane,
               1.0f, 0.0f);
  return camera;
}

// One frame: the scene's camera over (x, z), then its update.
inline void LookDown(CScene* scene, float x, float z, float height = 2000.0f) {
  const CCamera camera = TopDownCamera(x, z, height);
  scene->SetCamera(&camera);
  scene->Update();
}

// Cell indices of the scene's blocks, in array order.
inline std::vector<uint32_t> BlockCells(const CScene& scene) {
  std::vector<uint32_t> cells;
  for (uint32_t i = 0; i < scene.blockCount; ++i) {
    cells.push_back(scene.blocks[i]->row * scene.columns + scene.blocks[i]->column);
  }
  return cells;
}

}  // namespace hxgl::grass::test
