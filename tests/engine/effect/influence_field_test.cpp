#include "engine/effect/influence_field.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/effect/effect_node.h"
#include "engine/effect/effect_node_fields.h"
#include "engine/effect/uv_frame_table.h"
#include "tests/engine/effect/effect_node_arena.h"

namespace hxgl {
namespace {

using datawriters::Xf1gNode;
using test::NodeArena;

float FalloffAt(int32_t kind, float a, float b, float x) {
  NodeArena arena({datawriters::FalloffNode(kind, a, b)});
  return FalloffTable[kind].Evaluate(arena.Node(0), x);
}

TEST(InfluenceFieldTest, FalloffsWeighDistances) {
  struct Case {
    int32_t kind;
    float a, b, x, weight;
  };
  const Case cases[] = {
      {1, 1, 2, 0.5f, 1.0f}, {1, 1, 2, 2.0f, 0.5f}, {1, 1, 2, 3.0f, 0.0f},  // linear
      {0, 1, 0, 1.0f, 0.0f}, {0, 1, 0, 0.99f, 1.0f},                        // step: x = A is out
      {2, 0, 1, 1.0f, 0.36787944f},                                         // exponential
      {3, 0, 2, 1.0f, 0.5f}, {3, 0, 2, 2.0f, 0.0f},                         // smooth
      {4, 1, 2, 3.0f, 0.5f},                                                // inverse
      // A width of 0: 1 up to and at the edge (not 0 / 0), 0 past it.
      {2, 1, 0, 1.0f, 1.0f}, {2, 1, 0, 1.5f, 0.0f},  // exponential
      {4, 1, 0, 1.0f, 1.0f}, {4, 1, 0, 1.5f, 0.0f},  // inverse
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(FalloffAt(c.kind, c.a, c.b, c.x), c.weight) << c.kind << " " << c.x;
}

TEST(InfluenceFieldTest, ProgramFalloffSeesOnlyTheDistance) {
  using namespace datawriters;
  // x * x, x read as the variable at offset 0.
  NodeArena arena({ProgramNode(FALLOFF_PROGRAM, 0, ExprOp(13, {ExprOp(1, {ExprO(0)}), ExprOp(1, {ExprO(0)})}))});
  EXPECT_TRUE(IsFalloffSupported(FALLOFF_PROGRAM));
  EXPECT_FLOAT_EQ(FalloffTable[FALLOFF_PROGRAM].Evaluate(arena.Node(0), 3.0f), 9.0f);
  EXPECT_FLOAT_EQ(FalloffTable[FALLOFF_PROGRAM].Evaluate(arena.Node(0), -0.5f), 0.25f);
}

// A value field of weight `w`: its falloff is a step at A, so the weight
// is 1 while |owner level - reference| < A, else 0.
Xf1gNode FixedWeight(bool one) { return datawriters::ValueField(0.0f, datawriters::FalloffNode(0, one ? 1.0f : 0.0f, 0)); }

TEST(InfluenceFieldTest, CombinatorsMultiplyAverageAndStopAtZero) {
  alignas(16) uint8_t owner[32] = {};
  // Nodes: 0 product of (1: zero, 2: one), 3 average of (2, 1), 4 empty
  // average.
  NodeArena arena({datawriters::CombinatorField(0, {1, 2}), FixedWeight(false), FixedWeight(true),
                   datawriters::CombinatorField(3, {2, 1}), datawriters::CombinatorField(3, {})});
  for (size_t i : {0u, 3u, 4u}) BindInfluenceField(arena.Node(i), owner);
  const S_VECTOR4 p = {0, 0, 0, 0};
  EXPECT_EQ(EvaluateInfluenceField(arena.Node(0), &p), 0.0f);
  EXPECT_FLOAT_EQ(EvaluateInfluenceField(arena.Node(3), &p), 0.5f);
  EXPECT_EQ(EvaluateInfluenceField(arena.Node(4), &p), 0.0f);
  // The product stopped at its zero child: unbinding the second child
  // (which a product that went on would still read) changes nothing.
  UnbindInfluenceField(arena.Node(2));
  EXPECT_EQ(EvaluateInfluenceField(arena.Node(0), &p), 0.0f);
}

TEST(InfluenceFieldTest, PlaneWeighsPointsBehindItOneAndSphereKeepsItsBaseCentre) {
  alignas(16) uint8_t owner[64] = {};
  // A plane through the origin with normal +y (placement row 1), linear
  // falloff from 0 over 2.
  NodeArena arena({datawriters::AxisField(6, datawriters::kXf1gIdentity, 0, 0, datawriters::FalloffNode(1, 0, 2)),
                   datawriters::SphereField({1, 2, 3, 0}, 0, datawriters::FalloffNode(1, 0, 2))});
  BindInfluenceField(arena.Node(0), owner);
  const S_VECTOR4 behind = {5, -3, 1, 0};
  const S_VECTOR4 above = {0, 1, 0, 0};
  EXPECT_EQ(EvaluateInfluenceField(arena.Node(0), &behind), 1.0f);
  EXPECT_FLOAT_EQ(EvaluateInfluenceField(arena.Node(0), &above), 0.5f);

  uint8_t* sphere = arena.Node(1);
  BindInfluenceField(sphere, owner);
  SetNodeFloat(sphere, 16, 99.0f);  // a stale current centre
  SetNodeFloat(owner, 0, 50.0f);
  UpdateInfluenceField(sphere, owner);  // offset 0: Update leaves it
  EXPECT_EQ(NodeFloat(sphere, 16), 99.0f);
  UnbindInfluenceField(sphere);
  EXPECT_EQ(NodeFloat(sphere, 16), 1.0f);
  BindInfluenceField(sphere, owner);
  const S_VECTOR4 centre = {1, 2, 3, 0};
  EXPECT_EQ(EvaluateInfluenceField(sphere, &centre), 1.0f);
}

// A value field whose weight is `sign` x (1 - |level - reference|) for an
// owner level in [0, 1]: a linear falloff over 1, or its negation by a
// program.
Xf1gNode SignedWeight(float reference, float sign) {
  using namespace datawriters;
  if (sign > 0) return ValueField(reference, FalloffNode(FALLOFF_LINEAR, 0, 1));
  // x - 1 = -(1 - x).
  return ValueField(reference,
                    ProgramNode(FALLOFF_PROGRAM, 0, ExprOp(12, {ExprOp(1, {ExprO(0)}), ExprOp(0, {ExprF(1.0f)})})));
}

TEST(InfluenceFieldTest, StrongestAndWeakestCompareAbsoluteValues) {
  alignas(16) uint8_t owner[32] = {};  // the owner level at byte 16 is 0
  // Children: 1 weighs 0.75, 2 weighs -0.9, 3 weighs 0.5, 4 weighs -0.5.
  NodeArena arena({datawriters::CombinatorField(INFLUENCE_STRONGEST, {1, 2, 3}), SignedWeight(0.25f, 1),
                   SignedWeight(0.1f, -1), SignedWeight(0.5f, 1), SignedWeight(0.5f, -1),
                   datawriters::CombinatorField(INFLUENCE_WEAKEST, {1, 2, 3}),
                   datawriters::CombinatorField(INFLUENCE_STRONGEST, {3, 4}),
                   datawriters::CombinatorField(INFLUENCE_WEAKEST, {2, 1})});
  const S_VECTOR4 p = {0, 0, 0, 0};
  const struct Case {
    size_t node;
    float weight;
  } cases[] = {
      {0, -0.9f},  // the largest magnitude keeps its sign
      {5, 0.5f},   // the smallest magnitude
      {6, 0.5f},   // a tie: the first child wins
      {7, 0.75f},
  };
  for (const Case& c : cases) {
    BindInfluenceField(arena.Node(c.node), owner);
    EXPECT_FLOAT_EQ(EvaluateInfluenceField(arena.Node(c.node), &p), c.weight) << c.node;
  }
}

TEST(InfluenceFieldTest, PlacedFieldsFollowTheOwnersData) {
  // Owner data: 0..15 free, 16 the value level, 32 a displacement / local
  // origin, 48 a local axis.
  alignas(16) float owner[16] = {};
  owner[4] = 0.25f;
  owner[8] = 1;
  owner[9] = 0;
  owner[10] = 0;
  owner[11] = 1;
  owner[12] = 1;  // axis +x
  std::array<float, 16> placement = datawriters::kXf1gIdentity;
  placement[14] = 5;  // the placement sits at z = 5
  NodeArena arena({datawriters::AxisField(INFLUENCE_CYLINDER, placement, 0, 0, datawriters::FalloffNode(1, 0, 10)),
                   datawriters::AxisField(INFLUENCE_CYLINDER, placement, 32, 48, datawriters::FalloffNode(1, 0, 10)),
                   datawriters::SphereField({1, 2, 3, 0}, 32, datawriters::FalloffNode(1, 0, 2)),
                   datawriters::ValueField(1.0f, datawriters::FalloffNode(1, 0, 1))});
  const uint8_t* data = reinterpret_cast<const uint8_t*>(owner);
  for (size_t i = 0; i < 4; ++i) BindInfluenceField(arena.Node(i), data);

  // Without offsets: the placement's row 3 and row 1 (+y); the distance
  // from the axis of (3, 7, 9) is |(3, 0, 4)| = 5.
  const S_VECTOR4 q = {3, 7, 9, 1};
  EXPECT_FLOAT_EQ(EvaluateInfluenceField(arena.Node(0), &q), 0.5f);
  // With offsets: origin (1, 0, 0) placed at (1, 0, 5), axis +x; (9, 3, 9)
  // lies |(0, 3, 4)| = 5 from it.
  const S_VECTOR4 r = {9, 3, 9, 1};
  EXPECT_FLOAT_EQ(EvaluateInfluenceField(arena.Node(1), &r), 0.5f);
  // The sphere's centre is its base plus the displacement: (2, 2, 3).
  const S_VECTOR4 centre = {2, 2, 3, 0};
  EXPECT_EQ(EvaluateInfluenceField(arena.Node(2), &centre), 1.0f);
  // The value field weighs |0.25 - 1| = 0.75 through a linear falloff over 1.
  EXPECT_FLOAT_EQ(EvaluateInfluenceField(arena.Node(3), &q), 0.25f);

  // Update follows the owner: the origin moves, the sphere moves, the level
  // changes.
  owner[8] = 4;
  owner[4] = 0.75f;
  for (size_t i = 0; i < 4; ++i) UpdateInfluenceField(arena.Node(i), data);
  EXPECT_FLOAT_EQ(EvaluateInfluenceField(arena.Node(1), &r), 0.5f);  // x along the axis does not count
  const S_VECTOR4 moved = {5, 2, 3, 0};
  EXPECT_EQ(EvaluateInfluenceField(arena.Node(2), &moved), 1.0f);
  EXPECT_FLOAT_EQ(EvaluateInfluenceField(arena.Node(3), &q), 0.75f);
  // Unbinding puts the cylinder back on its placement's own axis.
  UnbindInfluenceField(arena.Node(1));
  EXPECT_EQ(NodeFloat(arena.Node(1), 16), 0.0f);  // origin x
  EXPECT_EQ(NodeFloat(arena.Node(1), 24), 5.0f);  // origin z
  EXPECT_EQ(NodeFloat(arena.Node(1), 32), 0.0f);  // axis x
  EXPECT_EQ(NodeFloat(arena.Node(1), 36), 1.0f);  // axis y
}

TEST(InfluenceFieldTest, PlaneFollowsTheOwnersOriginAndNormal) {
  // Owner data: 32 a local origin, 48 a local normal (+y).
  alignas(16) float owner[16] = {};
  owner[9] = 1;
  owner[11] = 1;
  owner[13] = 1;
  NodeArena arena({datawriters::AxisField(INFLUENCE_PLANE, datawriters::kXf1gIdentity, 32, 48,
                                          datawriters::FalloffNode(FALLOFF_LINEAR, 0, 2))});
  const uint8_t* data = reinterpret_cast<const uint8_t*>(owner);
  BindInfluenceField(arena.Node(0), data);
  const S_VECTOR4 p = {4, 2, -7, 1};
  EXPECT_FLOAT_EQ(EvaluateInfluenceField(arena.Node(0), &p), 0.5f);  // 1 in front of the plane y = 1
  owner[9] = 3;
  UpdateInfluenceField(arena.Node(0), data);
  EXPECT_EQ(EvaluateInfluenceField(arena.Node(0), &p), 1.0f);  // now 1 behind the plane y = 3
}

TEST(InfluenceFieldTest, UnbindingATreeClearsEveryRowItBound) {
  alignas(16) uint8_t owner[32] = {};
  // Nodes: 0 product of (1: sphere, 2: value field).
  NodeArena arena({datawriters::CombinatorField(INFLUENCE_PRODUCT, {1, 2}),
                   datawriters::SphereField({1, 2, 3, 0}, 0, datawriters::FalloffNode(FALLOFF_LINEAR, 0, 2)),
                   datawriters::ValueField(0.0f, datawriters::FalloffNode(FALLOFF_STEP, 1, 0))});
  const auto header = [&](size_t node, uint32_t at) { return NodeHeaderOf(arena.Node(node) + at); };
  const struct Bound {
    size_t node;
    uint32_t at;
    uint32_t row;
  } bound[] = {{0, 0, INFLUENCE_PRODUCT},       {1, 0, INFLUENCE_SPHERE}, {2, 0, INFLUENCE_VALUE},
               {1, kSphereFalloff, FALLOFF_LINEAR}, {2, kValueFalloff, FALLOFF_STEP}};

  BindInfluenceField(arena.Node(0), owner);
  for (const Bound& b : bound) {
    EXPECT_EQ(header(b.node, b.at)->boundRow, b.row + 1) << b.node << " +" << b.at;
  }
  EXPECT_EQ(header(1, kSphereFalloff)->begun, 1u);
  const S_VECTOR4 centre = {1, 2, 3, 0};
  EXPECT_EQ(EvaluateInfluenceField(arena.Node(0), &centre), 1.0f);

  // A child unbound on its own is passed over when the tree goes.
  UnbindInfluenceField(arena.Node(2));
  UnbindInfluenceField(arena.Node(0));
  for (const Bound& b : bound) {
    EXPECT_EQ(header(b.node, b.at)->boundRow, 0u) << b.node << " +" << b.at;
  }
  EXPECT_EQ(header(1, kSphereFalloff)->begun, 0u);
  EXPECT_EQ(header(2, kValueFalloff)->begun, 0u);

  // Bound again, the tree weighs as before.
  BindInfluenceField(arena.Node(0), owner);
  EXPECT_EQ(EvaluateInfluenceField(arena.Node(0), &centre), 1.0f);
}

// ------------------------------------------------------------- UV tables ---

struct UvTableUnderTest {
  explicit UvTableUnderTest(const Xf1gNode& node) : arena({node}) {}
  const UvFrameTable* table() { return arena.As<const UvFrameTable>(0); }
  NodeArena arena;
};

TEST(UvFrameTableTest, FramesByAgeAndByStepWrap) {
  UvTableUnderTest byAge(datawriters::UvFrameTableNode(1, 10.0f, std::vector<datawriters::Xf1gVector>(4)));
  alignas(16) uint8_t state[16] = {};
  SetNodeWord(state, 0, 1);
  SetNodeFloat(state, 12, 0.25f);
  UvRow(byAge.table()).Update(byAge.table(), state);
  EXPECT_FLOAT_EQ(NodeFloat(state, 4), 3.5f);
  SetNodeFloat(state, 12, 0.35f);
  UvRow(byAge.table()).Update(byAge.table(), state);
  EXPECT_NEAR(NodeFloat(state, 4), 0.5f, 1e-5f);

  UvTableUnderTest stepped(datawriters::UvFrameTableNode(3, 2.0f, {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}}));
  const UvFrameTable* table = stepped.table();
  SetNodeFloat(state, 4, 0.0f);
  for (int i = 1; i <= 6; ++i) {
    UvRow(table).Update(table, state);
    EXPECT_FLOAT_EQ(NodeFloat(state, 4), static_cast<float>(i % 6));
  }
  alignas(16) uint8_t rect[16];
  UvRow(table).FrameRect(table, rect, 5, 0.0f);
  EXPECT_EQ(NodeFloat(rect, 0), 2.0f);
}

TEST(UvFrameTableTest, ScrolledCellSlidesAndAnEmptyTableGivesFrameZero) {
  UvTableUnderTest scrolled(datawriters::UvScrollTableNode(512, 0, {{0.0f, 0.0f, 0.25f, 1.0f}}));
  alignas(16) uint8_t rect[16];
  UvRow(scrolled.table()).FrameRect(scrolled.table(), rect, 0, 1.0f);
  EXPECT_FLOAT_EQ(NodeFloat(rect, 0), 0.5f);
  EXPECT_FLOAT_EQ(NodeFloat(rect, 8), 0.75f);
  EXPECT_FLOAT_EQ(NodeFloat(rect, 4), 0.0f);

  for (uint32_t kind = 0; kind < kUvFrameTableKinds; ++kind) {
    UvTableUnderTest empty(datawriters::UvFrameTableNode(kind, 2.0f, {}));
    const UvFrameTable* table = empty.table();
    alignas(16) uint8_t state[16] = {};
    SetNodeFloat(state, 8, 1.0f);
    SetNodeFloat(state, 12, 0.5f);
    UvRow(table).Update(table, state);
    EXPECT_EQ(NodeFloat(state, 4), 0.0f) << kind;
    std::memset(rect, 0xAB, sizeof(rect));
    UvRow(table).FrameRect(table, rect, 0, 1.0f);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(NodeFloat(rect, 4 * i), 0.0f) << kind;
    UvRow(table).StartFrame(table, state, 7);
    EXPECT_EQ(NodeWord(state, 0), 0u) << kind;
    EXPECT_EQ(UvRow(table).WrapFrame(table, 7), 0u) << kind;
  }
}

}  // namespace
}  // namespace hxgl
