#pragma once
// The collision fixture with the writer-built hull and mesh resources the
// pair tests place; every resource a test makes is released before the
// system.

#include <cstdint>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/matrix44.h"
#include "tests/engine/collision/block_fixtures.h"
#include "tests/engine/collision/collision_fixture.h"

// A mesh frame turned about all three axes and moved far from the origin.
inline hxgl::S_MATRIX44 TurnedMeshFrame() {
  hxgl::S_MATRIX44 world;
  const hxgl::S_VECTOR4 angles = {0.3f, 1.1f, -0.2f, 0.0f};
  const hxgl::S_VECTOR4 position = {100.0f, -7.0f, 40.0f, 1.0f};
  hxgl::MatrixFromEulerPosUnscaled(&world, &position, &angles);
  return world;
}

class PairResourcesFixture : public CollisionFixture {
 protected:
  void TearDown() override {
    for (hxgl::CCollisionBlock* b : blocks_) b->Release();
    CollisionFixture::TearDown();
  }
  hxgl::CTriangleMesh* Resource(const std::vector<uint8_t>& block) {
    hxgl::CTriangleMesh* mesh = hxgl::MakeMeshResource(block.data(), static_cast<uint32_t>(block.size()), &allocator_);
    if (mesh != nullptr) blocks_.push_back(mesh);
    return mesh;
  }
  // A cube hull of half size `half`, unturned at `at`.
  hxgl::S_CE_CONVEX_DATA Hull(float half, hxgl::S_VECTOR4 at) {
    const std::vector<uint8_t> block = blockfixtures::HullBlock(blockfixtures::BoxHull({half, half, half}));
    hxgl::CConvexHull* hull = hxgl::MakeHullResource(block.data(), static_cast<uint32_t>(block.size()), &allocator_);
    if (hull != nullptr) blocks_.push_back(hull);
    hxgl::S_CE_CONVEX_DATA d = {};
    blockfixtures::PlacedMatrix(d.matrix, at.x, at.y, at.z);
    d.scale = 1.0f;
    d.hull = hull;
    return d;
  }
  std::vector<hxgl::CCollisionBlock*> blocks_;
};
