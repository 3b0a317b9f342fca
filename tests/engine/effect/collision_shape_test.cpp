/*
 * Checks the table of shape functions, indexed by kind, against nodes built from plain float
 * lists. Sizes are read first, then poses are written into nodes and read back, and last the
 * shapes are registered through a handler that logs the pointer it gets. A node's float data
 * starts at byte 16, so float n of a ShapeNode list sits at byte 16 + 4n.
 */
#include "engine/effect/collision_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/effect/effect_node_fields.h"
#include "engine/effect/effect_system_services.h"
#include "tests/engine/effect/effect_node_arena.h"
#include "tests/support/scoped_services.h"

namespace hxgl {
namespace {

using test::NodeArena;

class ShapeTestHandler : public CEffectCollisionHandler {
 public:
  void InitProxy(uint32_t, void*, uint64_t, uint64_t) override {}
  void PlaceProxy(uint32_t, const S_MATRIX44&) override {}
  void DestroyProxy(uint32_t) override {}
  // The four register operations return different numbers, 1 to 4, so the value that comes back
  // through Register tells which one was called.
  uint32_t RegisterBox(const void* transform) override { return Note(transform, 1); }
  uint32_t RegisterSphere(const void* transform) override { return Note(transform, 2); }
  uint32_t RegisterCapsule(const void* transform) override { return Note(transform, 3); }
  uint32_t RegisterCapsuleB(const void* transform) override { return Note(transform, 4); }
  void Destroy() override {}
  uint32_t Note(const void* transform, uint32_t which) {
    records.push_back(transform);
    return which;
  }
  std::vector<const void*> records;
};

datawriters::Xf1gNode ShapeNode(int32_t kind, std::initializer_list<float> floats) {
  return datawriters::FloatsNode(kind, floats, 96);
}

TEST(CollisionShapeTest, SizesByKind) {
  NodeArena arena({ShapeNode(0, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 1, 2}),
                   ShapeNode(1, {0, 0, 0, 0, 3}), ShapeNode(2, {0, 0, 0, 0, 0, 1, 0, 0, 0.25f, 4}),
                   ShapeNode(4, {7})});
  struct Case {
    size_t node;
    int32_t kind;
    int32_t count;
    std::vector<float> sizes;
  };
  // The box's stored 0.5, 1, 2 come back doubled as 1, 2, 4. The capsule doubles its 0.25 to 0.5
  // but returns its 4 unchanged. Node index and kind differ in the last case, where node 3 has
  // kind 4.
  const Case cases[] = {{0, 0, 3, {1, 2, 4}}, {1, 1, 1, {3}}, {2, 2, 2, {0.5f, 4, 0}}, {3, 4, 1, {7}}};
  for (const Case& c : cases) {
    const CollisionShapeRow& row = CollisionShapeTable[c.kind];
    EXPECT_EQ(row.SizeCount(arena.Node(c.node)), c.count) << c.kind;
    // The loop follows the expected sizes, not the count, so the capsule is also asked for index
    // 2, past its count of 2, and must answer 0.
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_FLOAT_EQ(row.Size(arena.Node(c.node), static_cast<int32_t>(i)), c.sizes[i]) << c.kind << " " << i;
    }
  }
}

TEST(CollisionShapeTest, MatricesAndPosesRoundTrip) {
  // A capsule along +x: its matrix turns +y onto +x and carries the position.
  NodeArena arena({ShapeNode(2, {1, 2, 3, 0, 1, 0, 0, 0, 0.25f, 4}),
                   ShapeNode(0, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1})});
  S_MATRIX44 m;
  CollisionShapeTable[2].GetMatrix(arena.Node(0), &m);
  EXPECT_NEAR(m.m[1][0], 1.0f, 1e-6f);
  EXPECT_NEAR(m.m[1][1], 0.0f, 1e-6f);
  EXPECT_EQ(m.m[3][0], 1.0f);
  EXPECT_EQ(m.m[3][2], 3.0f);

  // A pose turned a quarter about z at (4, 5, 6): the capsule's axis becomes
  // row 1 (-1, 0, 0); the box keeps the rows and the position, w 0.
  S_MATRIX44 pose = {};
  pose.m[0][1] = 1, pose.m[1][0] = -1, pose.m[2][2] = 1, pose.m[3][3] = 1;
  pose.m[3][0] = 4, pose.m[3][1] = 5, pose.m[3][2] = 6;
  CollisionShapeTable[2].SetPose(arena.Node(0), &pose);
  // Byte 32 holds float 4, the x of the capsule's axis, which goes from 1 to -1. Byte 28 below is
  // the w after its position.
  EXPECT_NEAR(NodeFloat(arena.Node(0), 32), -1.0f, 1e-6f);
  EXPECT_EQ(NodeFloat(arena.Node(0), 16 + 12), 0.0f);
  CollisionShapeTable[0].SetPose(arena.Node(1), &pose);
  CollisionShapeTable[0].GetMatrix(arena.Node(1), &m);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], pose.m[r][c], 1e-6f) << r << c;
  }
}

TEST(CollisionShapeTest, RegisterCallsTheHandlersOperationOfItsKind) {
  NodeArena arena({ShapeNode(0, {}), ShapeNode(1, {}), ShapeNode(2, {}), ShapeNode(3, {}), ShapeNode(4, {})});
  for (int32_t kind = 0; kind < 5; ++kind) EXPECT_EQ(CollisionShapeTable[kind].Register(arena.Node(kind)), 0u);
  ShapeTestHandler handler;
  ScopedServices<&GetEffectSystemServices, &InstallEffectSystemServices> services;
  services->collisionHandler = &handler;
  for (int32_t kind = 0; kind < 5; ++kind) {
    // Kind 4 reaches no handler operation and still gives 0, which is why five calls leave four
    // records.
    EXPECT_EQ(CollisionShapeTable[kind].Register(arena.Node(kind)), kind < 4 ? uint32_t(kind + 1) : 0u);
  }
  ASSERT_EQ(handler.records.size(), 4u);
  EXPECT_EQ(handler.records[2], arena.Node(2) + 16);
}

}  // namespace
}  // namespace hxgl
