/*
 * Exercises the plumbing that effect nodes share: pairing begin with end, binding a header to a
 * row, judging whether a kind is in range, and following self-relative links. Headers and byte
 * blocks are built by hand on the stack, so the cases share no state and may run in any order. The
 * table case ties the real function tables to the row counts the kind check relies on, so the two
 * have to change together.
 */
#include "engine/effect/effect_node.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "engine/effect/attachment_transform.h"
#include "engine/effect/collision_shape.h"
#include "engine/effect/effect_expression.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/emitter_shape.h"
#include "engine/effect/field_operator.h"
#include "engine/effect/force_field.h"
#include "engine/effect/influence_field.h"
#include "engine/effect/param_curve.h"
#include "engine/effect/particle_force.h"
#include "engine/effect/particle_motion.h"
#include "engine/effect/particle_rotation.h"
#include "engine/effect/region_test.h"
#include "engine/effect/uv_frame_table.h"

namespace hxgl {
namespace {

TEST(EffectNodeTest, BeginAndEndRunOncePerPair) {
  EffectNodeHeader node{80, 3, 0, 0};
  std::vector<int> calls;
  // End on a node that was not begun returns false and skips its callback, so -1 must not appear
  // in the list.
  EXPECT_FALSE(EndEffectNode(&node, [&] { calls.push_back(-1); }));
  EXPECT_TRUE(BeginEffectNode(&node, [&] { calls.push_back(node.begun == 1 ? 1 : 0); }));
  EXPECT_FALSE(BeginEffectNode(&node, [&] { calls.push_back(2); }));
  // The callback reads the flag while it runs: 3 is recorded only if the node still counts as
  // begun at that moment, 0 if it was cleared too early.
  EXPECT_TRUE(EndEffectNode(&node, [&] { calls.push_back(node.begun == 1 ? 3 : 0); }));
  EXPECT_EQ(node.begun, 0u);
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));  // begun set before Begin, cleared after End
}

TEST(EffectNodeTest, BoundRowsAndKinds) {
  EffectNodeHeader node{16, 0, 0, 0};
  EXPECT_FALSE(IsEffectNodeBound(&node));
  // Row 0 is a real row, so binding to it must be told apart from a header that was never bound.
  BindEffectNode(&node, 0);
  EXPECT_TRUE(IsEffectNodeBound(&node));
  EXPECT_EQ(BoundEffectNodeRow(&node), 0u);
  // Binding again without unbinding first simply replaces the row.
  BindEffectNode(&node, 11);
  EXPECT_EQ(BoundEffectNodeRow(&node), 11u);
  UnbindEffectNode(&node);
  EXPECT_FALSE(IsEffectNodeBound(&node));

  // Kinds count from zero, so the last good one is the row count less one: curve kind 11 passes
  // and 12 fails. A negative kind and a family equal to the family count are refused too.
  const struct Case {
    EFFECT_NODE_FAMILY_ID family;
    int32_t kind;
    bool known;
  } cases[] = {{EFFECT_NODE_PARAM_CURVE, 11, true}, {EFFECT_NODE_PARAM_CURVE, 12, false},
               {EFFECT_NODE_FIELD_OPERATOR, 28, true}, {EFFECT_NODE_VECTOR_SOURCE, 21, false},
               {EFFECT_NODE_FORCE_FIELD, 19, true}, {EFFECT_NODE_FALLOFF, -1, false},
               {EFFECT_NODE_FAMILY_COUNT, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(IsEffectNodeKind(c.family, c.kind), c.known) << c.family << " " << c.kind;
}

// The kinds a loaded node may carry are judged by the family row counts;
// every family's table must hold exactly that many rows, or a kind the
// check lets through would call past its table.
TEST(EffectNodeTest, EveryFamilyTableHasTheRowsItsKindsAreCheckedAgainst) {
  const struct Case {
    EFFECT_NODE_FAMILY_ID family;
    size_t rows;
  } cases[] = {
      {EFFECT_NODE_PARAM_CURVE, std::size(ParamCurveTable)},
      {EFFECT_NODE_FIELD_OPERATOR, std::size(FieldOperatorTable)},
      {EFFECT_NODE_EMITTER_SHAPE, std::size(EmitterShapeTable)},
      {EFFECT_NODE_FALLOFF, std::size(FalloffTable)},
      {EFFECT_NODE_INFLUENCE_FIELD, std::size(InfluenceFieldTable)},
      {EFFECT_NODE_UV_FRAME_TABLE, std::size(UvFrameTableOps)},
      {EFFECT_NODE_MOTION, std::size(MotionNodeTable) - 1},  // less the callback row
      {EFFECT_NODE_FORCE, std::size(ForceNodeTable)},
      {EFFECT_NODE_VECTOR_SOURCE, std::size(VectorSourceTable)},
      {EFFECT_NODE_ROTATION, std::size(RotationNodeTable)},
      {EFFECT_NODE_TORQUE, std::size(TorqueNodeTable)},
      {EFFECT_NODE_COLLISION_SHAPE, std::size(CollisionShapeTable)},
      {EFFECT_NODE_REGION_TEST, std::size(RegionTestTable)},
      {EFFECT_NODE_ATTACHMENT, std::size(AttachmentKinds::kTable)},
      {EFFECT_NODE_FORCE_FIELD, std::size(ForceFieldTable)},
  };
  // A new family without a case here stops the build.
  static_assert(std::size(cases) == EFFECT_NODE_FAMILY_COUNT);
  for (const Case& c : cases) EXPECT_EQ(c.rows, kEffectNodeFamilyRows[c.family]) << c.family;

  // These sizes are matched by position alone, so their order must follow the program table
  // numbering.
  const size_t operations[EFFECT_PROGRAM_TABLE_COUNT] = {std::size(ExprScalarOps),    std::size(ExprVectorOps),
                                                         std::size(ExprMatrixOps),    std::size(ExprAnglePairOps),
                                                         std::size(ExprStatementOps), std::size(ExprReferenceOps)};
  for (uint32_t t = 0; t < EFFECT_PROGRAM_TABLE_COUNT; ++t) EXPECT_EQ(operations[t], kEffectProgramOperations[t]) << t;
}

// Links designate addresses relative to their own word, so a copied block
// resolves to the same places inside the copy.
TEST(EffectNodeTest, LinksResolveInEveryCopy) {
  alignas(4) uint8_t block[64] = {};
  const int32_t table = 16 - 4;  // link at 4 to the table at 16
  const int32_t first = 40 - 16;  // entry 0 to 40
  // An entry counts from its own word, not from the start of the table: entry 1 sits at 20 and
  // holds 4, which gives 24.
  const int32_t second = 24 - 20;  // entry 1 to 24
  std::memcpy(block + 4, &table, 4);
  std::memcpy(block + 16, &first, 4);
  std::memcpy(block + 20, &second, 4);
  alignas(4) uint8_t copy[64];
  // Nothing is patched after the copy; the same stored offsets must now lead into the copy.
  std::memcpy(copy, block, sizeof(block));
  for (uint8_t* base : {block, copy}) {
    EXPECT_EQ(ListElement(base + 4, 0), base + 40);
    EXPECT_EQ(ListElement(base + 4, 1), base + 24);
    EXPECT_EQ(ResolveLink(base + 8), nullptr);  // 0: none
    // A list reached through an empty link yields null for its elements as well.
    EXPECT_EQ(ListElement(base + 8, 0), nullptr);
  }
}

}  // namespace
}  // namespace hxgl
