// Force fields: the laws of the line, line dipole, dipole core and whirl
// kinds on small cases, zero cores, turbulence octaves and time, the
// weighted compound in its own frame, every law against its definition at
// sampled positions, and parameter events, which only a compound with a
// transform takes.

#include "engine/effect/force_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/effect/attachment_transform.h"
#include "engine/effect/effect_node.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/param_block.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/effect_data.h"
#include "tests/engine/effect/effect_node_arena.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/xf1g_writer.h"

namespace hxgl {
namespace {

using datawriters::Xf1gNode;
using test::NodeArena;

// A field of `kind` whose defaults (from `defaultsAt`, in floats after
// byte 32) are `defaults`; the current values stay zero until Reset.
Xf1gNode FieldWithDefaults(uint32_t kind, size_t floats, size_t defaultsAt, const std::vector<float>& defaults) {
  std::vector<float> values(floats, 0.0f);
  for (size_t i = 0; i < defaults.size(); ++i) values[defaultsAt + i] = defaults[i];
  return datawriters::ForceFieldNode(kind, values);
}

S_VECTOR4 ResetAndEvaluate(NodeArena* arena, size_t node, const S_VECTOR4& p) {
  ForceField* field = arena->As<ForceField>(node);
  ForceField::Reset(field);
  S_VECTOR4 out = {9, 9, 9, 9};
  ForceField::Evaluate(field, &out, &p);
  return out;
}

void ExpectVector(const S_VECTOR4& got, const S_VECTOR4& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
  EXPECT_NEAR(got.w, want.w, 1e-5f);
}

// Defaults of the kinds with centre, axis and moment at the origin, +y, +x.
Xf1gNode Line(float R, float S) { return FieldWithDefaults(4, 20, 8, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, R, S}); }
Xf1gNode LineDipole(float R, float S) {
  return FieldWithDefaults(5, 28, 12, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, R, S});
}
Xf1gNode Dipole(float R, float S) { return FieldWithDefaults(3, 20, 8, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, R, S}); }
Xf1gNode Vortex(float R, float S) { return FieldWithDefaults(6, 20, 8, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, R, S}); }
Xf1gNode Whirl(float R, float S, float P, float Q) {
  return FieldWithDefaults(9, 24, 8, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, R, S, P, Q});
}
Xf1gNode Point(float R, float S) { return FieldWithDefaults(2, 12, 4, {0, 0, 0, 0, 0, 0, R, S}); }

TEST(ForceFieldLawTest, KindsGiveTheirForceOnSmallCases) {
  struct Case {
    const char* name;
    Xf1gNode field;
    S_VECTOR4 p;
    S_VECTOR4 want;
  } cases[] = {
      // Line along y: the offset from the axis over its squared length,
      // or over the core value inside it.
      {"line outside: S / r^2", Line(0.5f, 2.0f), {2, 5, 0, 0}, {1, 0, 0, 0}},
      {"line inside: S / R", Line(0.5f, 2.0f), {0.5f, 3, 0, 0}, {2, 0, 0, 0}},
      // Line dipole: r^2 = 4, t = 2, k = 1/4, f = 1/4: f d' - k m.
      {"line dipole outside", LineDipole(0.25f, 1.0f), {2, 7, 0, 0}, {0.25f, 0, 0, 0}},
      // Inside along m: t^2 = r^2, so 2S / R m.
      {"line dipole inside along m", LineDipole(0.25f, 1.0f), {0.3f, 0, 0, 0}, {8, 0, 0, 0}},
      // Inside across m: sqrt(1 - 0.09 / 0.25) = 0.8.
      {"line dipole inside across m", LineDipole(0.25f, 1.0f), {0, 0, 0.3f, 0}, {6.4f, 0, 0, 0}},
      // Dipole across m, outside: f = 0, only -k m with k = S / r^3.
      {"dipole across m", Dipole(1.0f, 1.0f), {0, 2, 0, 0}, {-0.125f, 0, 0, 0}},
      // Dipole core: 2 S sqrt(R^2 - r^2 + t^2) / R^4 m = 1.6 m.
      {"dipole core", Dipole(1.0f, 1.0f), {0, 0.6f, 0, 0}, {1.6f, 0, 0, 0}},
      // Whirl about y, w = 1 / 4: swirl S w (a x d), pull P w d',
      // axial Q w r a.
      {"whirl outside its core", Whirl(1.0f, 2.0f, -1.0f, 0.5f), {2, 3, 0, 0}, {-0.5f, 0.25f, -1.0f, 0}},
      {"whirl in its core: w = 1 / R", Whirl(2.0f, 2.0f, -1.0f, 0.5f), {0.5f, 0, 0, 0}, {-0.25f, 0.125f, -0.5f, 0}},
      // A core of 0 at the centre or on the axis gives 0, not NaN.
      {"point, zero core, centre", Point(0, 1), {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"dipole, zero core, centre", Dipole(0, 1), {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"line, zero core, on the axis", Line(0, 1), {0, 4, 0, 0}, {0, 0, 0, 0}},
      {"line dipole, zero core, on the axis", LineDipole(0, 1), {0, 4, 0, 0}, {0, 0, 0, 0}},
      {"vortex, zero core, on the axis", Vortex(0, 1), {0, 4, 0, 0}, {0, 0, 0, 0}},
      {"whirl, zero core, on the axis", Whirl(0, 1, 1, 1), {0, 4, 0, 0}, {0, 0, 0, 0}},
      // Off the centre a zero core changes nothing.
      {"point, zero core, off the centre", Point(0, 1), {2, 0, 0, 0}, {0.25f, 0, 0, 0}},
      {"uniform: V everywhere", datawriters::ForceFieldNode(1, {0, 0, 0, 0, 1, -2, 3, 4}), {7, 8, 9, 1}, {1, -2, 3, 4}},
      // Point, R = S = 1: S / r^2 along d outside, k = S / R^3 inside.
      {"point outside its core", Point(1, 1), {0, 2, 0, 0}, {0, 0.25f, 0, 0}},
      {"point inside its core", Point(1, 1), {0, 0, 0.5f, 0}, {0, 0, 0.5f, 0}},
      {"point at its centre", Point(1, 1), {0, 0, 0, 0}, {0, 0, 0, 0}},
      // Dipole along m outside: t = r, f = 3k / r, out = 2k m = 2S / r^3 m.
      {"dipole along m", Dipole(1.0f, 1.0f), {2, 0, 0, 0}, {0.25f, 0, 0, 0}},
      // Vortex about y: a x d = (0, 0, -2), r^2 = 4, k = 1/2; w is 0
      // whatever the position's w.
      {"vortex off its axis", Vortex(0.5f, 2.0f), {2, 5, 0, 3}, {0, 0, -1, 0}},
      {"vortex on its axis", Vortex(0.5f, 2.0f), {0, 5, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeArena arena({c.field});
    ExpectVector(ResetAndEvaluate(&arena, 0, c.p), c.want);
  }
}

TEST(ForceFieldLawTest, ResetRestoresDefaultsAndTimeRunsFromIt) {
  NodeArena arena({Whirl(1.0f, 2.0f, -1.0f, 0.5f)});
  ForceField* field = arena.As<ForceField>(0);
  ForceField::Reset(field);
  EXPECT_EQ(field->Begun, 1u);
  // An operator's change to a current value lasts until the next reset.
  float strength = 0;
  std::memcpy(&strength, arena.Node(0) + 100, 4);
  EXPECT_EQ(strength, 2.0f);
  const float changed = 7.0f;
  std::memcpy(arena.Node(0) + 100, &changed, 4);
  ForceField::Advance(field, 0.25f);
  ForceField::Advance(field, 0.5f);
  EXPECT_FLOAT_EQ(field->Elapsed, 0.75f);
  std::memcpy(&strength, arena.Node(0) + 100, 4);
  EXPECT_EQ(strength, 7.0f);
  ForceField::HandleEvent(field, 1, 0);
  EXPECT_EQ(field->Elapsed, 0.0f);
  std::memcpy(&strength, arena.Node(0) + 100, 4);
  EXPECT_EQ(strength, 2.0f);
}

// Turbulence with F = (1, 2, 3), O = (0.5, 0, -1, 0.25), A = 0.8, T = 2.
Xf1gNode Turbulence(uint32_t kind, uint32_t octaves, uint32_t mask) {
  Xf1gNode node = FieldWithDefaults(kind, 22, 8, {1, 2, 3, 0, 0.5f, 0, -1, 0.25f, 0, 0, 0, 0, 0.8f, 2.0f});
  datawriters::PutNodeWord(&node, 104, octaves);
  datawriters::PutNodeWord(&node, 108, mask);
  return node;
}

S_VECTOR4 Noise(int32_t k, const S_VECTOR4& block, float scale) {
  const S_VECTOR4 scaled = {block.x * scale, block.y * scale, block.z * scale, block.w * scale};
  S_VECTOR4 out;
  VectorNoiseN(&out, k, &scaled);
  return out;
}

TEST(ForceFieldLawTest, TurbulencePacksItsAxesAndAddsHalvedOctaves) {
  const S_VECTOR4 p = {0.3f, 0.7f, 0.2f, 0};
  // x and z selected: two coordinates, packed side by side.
  {
    NodeArena arena({Turbulence(7, 3, 0x5)});
    const S_VECTOR4 out = ResetAndEvaluate(&arena, 0, p);
    const S_VECTOR4 block = {(0.3f - 0.5f) * 1.0f, (0.2f + 1.0f) * 3.0f, 0, 0};
    S_VECTOR4 want = {0, 0, 0, 0};
    float amplitude = 0.8f;
    for (float scale : {1.0f, 2.0f, 4.0f}) {
      const S_VECTOR4 n = Noise(2, block, scale);
      want = {want.x + amplitude * n.x, want.y + amplitude * n.y, want.z + amplitude * n.z, want.w + amplitude * n.w};
      amplitude *= 0.5f;
    }
    ExpectVector(out, want);
    EXPECT_NE(out.x, 0.0f);
  }
  // Time alone: the field's elapsed time is the only coordinate.
  {
    NodeArena arena({Turbulence(7, 1, 0x8)});
    ForceField* field = arena.As<ForceField>(0);
    ForceField::Reset(field);
    ForceField::Advance(field, 0.5f);
    S_VECTOR4 out;
    ForceField::Evaluate(field, &out, &p);
    const S_VECTOR4 n = Noise(1, {(0.5f - 0.25f) * 2.0f, 0, 0, 0}, 1.0f);
    ExpectVector(out, {0.8f * n.x, 0.8f * n.y, 0.8f * n.z, 0.8f * n.w});
    // The position does not matter.
    const S_VECTOR4 elsewhere = {5, 6, 7, 0};
    S_VECTOR4 there;
    ForceField::Evaluate(field, &there, &elsewhere);
    ExpectVector(there, out);
  }
  // Fractal turbulence: all four coordinates, the gradient noise's sum.
  {
    NodeArena arena({Turbulence(8, 2, 0)});
    const S_VECTOR4 out = ResetAndEvaluate(&arena, 0, p);
    const S_VECTOR4 coordinates = {(0.3f - 0.5f) * 1.0f, 0.7f * 2.0f, (0.2f + 1.0f) * 3.0f, (0 - 0.25f) * 2.0f};
    S_VECTOR4 want;
    VectorFractalNoise3(&want, &coordinates, 0.8f, 2);
    ExpectVector(out, want);
  }
}

TEST(ForceFieldLawTest, AWeightedCompoundInItsFrameWeighsAtTheLocalPosition) {
  // Node 0 the frame, moved 10 along x; node 1 a uniform (1, 0, 0) child;
  // node 2 a step sphere of radius 1 about the frame's origin; node 3 the
  // weighted compound.
  const std::array<float, 16> placed = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
  Xf1gNode compound = datawriters::CompoundFieldNode(10, {1});
  datawriters::LinkNode(&compound, ForceField::kTransform, 0);
  datawriters::SetFieldWeight(&compound, 2);
  NodeArena arena({datawriters::FollowingTransformNode(placed), datawriters::ForceFieldNode(1, {1, 0, 0, 0, 1, 0, 0, 0}),
                   datawriters::SphereField({0, 0, 0, 0}, 0, datawriters::FalloffNode(0, 1, 0)), compound});
  // At the frame's origin the weight is 1; at the world origin, 10 away
  // in the frame, it is 0 and the sum is exactly 0.
  ExpectVector(ResetAndEvaluate(&arena, 3, {10, 0, 0, 1}), {1, 0, 0, 0});
  const S_VECTOR4 out = ResetAndEvaluate(&arena, 3, {0, 0, 0, 1});
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.w, 0.0f);
}

TEST(ForceFieldLawTest, ACompoundSumsItsChildrenInItsFrameAndTurnsTheSumBack) {
  // Nodes 0 and 1: a point field (R = S = 1) and a uniform (0, 0, 1).
  const Xf1gNode point = Point(1, 1);
  const Xf1gNode uniform = datawriters::ForceFieldNode(1, {0, 0, 0, 0, 0, 0, 1, 0});
  {
    NodeArena arena({datawriters::CompoundFieldNode(0, {})});
    ExpectVector(ResetAndEvaluate(&arena, 0, {1, 2, 3, 1}), {0, 0, 0, 0});
  }
  {
    NodeArena arena({point, uniform, datawriters::CompoundFieldNode(0, {0, 1})});
    ExpectVector(ResetAndEvaluate(&arena, 2, {2, 0, 0, 0}), {0.25f, 0, 1, 0});
  }
  // The frame turned a quarter about z (x to y) and moved 10 along x: the
  // world (10, 2, 0) is (2, 0, 0) in it, where the point field pushes
  // (0.25, 0, 0); turned back that is (0, 0.25, 0). The uniform (0, 0, 1)
  // stays, the turn being about z. The point law runs over all four
  // components, so the position's w of 1 leaves k = 1/8 in w, which the
  // turn keeps.
  const std::array<float, 16> placed = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
  Xf1gNode compound = datawriters::CompoundFieldNode(0, {0, 1});
  datawriters::LinkNode(&compound, ForceField::kTransform, 3);
  NodeArena arena({point, uniform, compound, datawriters::FollowingTransformNode(placed)});
  ExpectVector(ResetAndEvaluate(&arena, 2, {10, 2, 0, 1}), {0, 0.25f, 1, 0.125f});
}

TEST(ForceFieldLawTest, ACompoundResetsItsTransformAndChildrenAndAdvancesTheChildren) {
  Xf1gNode compound = datawriters::CompoundFieldNode(0, {0, 1});
  datawriters::LinkNode(&compound, ForceField::kTransform, 3);
  NodeArena arena(
      {Point(1, 1), Whirl(1, 1, 1, 1), compound, datawriters::FollowingTransformNode(datawriters::kXf1gIdentity)});
  auto* transform = arena.As<AttachmentTransform>(3);
  float followed[16] = {};
  transform->UseCount = 5;
  transform->Span = 2.0f;
  transform->NodeSourceA = followed;
  ForceField* field = arena.As<ForceField>(2);
  ForceField::Reset(field);
  EXPECT_EQ(transform->UseCount, 1u);
  EXPECT_EQ(transform->Span, 0.0f);
  EXPECT_EQ(transform->NodeSourceA, nullptr);
  EXPECT_EQ(transform->NodeSourceB, nullptr);
  for (size_t child : {0, 1}) EXPECT_EQ(arena.As<ForceField>(child)->Begun, 1u) << child;
  ForceField::Advance(field, 0.25f);
  ForceField::Advance(field, 0.25f);
  EXPECT_FLOAT_EQ(field->Elapsed, 0.5f);
  for (size_t child : {0, 1}) EXPECT_FLOAT_EQ(arena.As<ForceField>(child)->Elapsed, 0.5f) << child;
}

// A field animates only through its operators, which read the field's own
// time before the step adds dt; a reset begins them once, binds the weight
// and puts the defaults back.
TEST(ForceFieldLawTest, OperatorsAnimateTheCurrentValuesUntilTheNextReset) {
  Xf1gNode wind = datawriters::ForceFieldNode(11, {0, 0, 0, 0, 1, 0, 0, 0});
  datawriters::SetFieldOperators(&wind, 1, 1);
  datawriters::SetFieldWeight(&wind, 3);
  NodeArena arena({wind, datawriters::LinkTable({2}),
                   datawriters::ImpulseOperator(5, 32, offsetof(ForceField, Elapsed), -1, 0.0f, {{0.0f, 3.0f}, {0.5f, 7.0f}}),
                   datawriters::SphereField({0, 0, 0, 0}, 0, datawriters::FalloffNode(0, 1, 0))});
  ForceField* field = arena.As<ForceField>(0);
  auto* op = reinterpret_cast<EffectNodeHeader*>(arena.Node(2));
  auto* weight = reinterpret_cast<EffectNodeHeader*>(arena.Node(3));
  const S_VECTOR4 inside = {0.5f, 0, 0, 1};
  ExpectVector(ResetAndEvaluate(&arena, 0, inside), {1, 0, 0, 0});
  EXPECT_EQ(op->begun, 1u);
  EXPECT_TRUE(IsEffectNodeBound(weight));
  const struct Step {
    float dt;
    float x;
  } steps[] = {{0.5f, 3.0f}, {0.5f, 7.0f}};
  for (const Step& step : steps) {
    ForceField::Advance(field, step.dt);
    S_VECTOR4 out;
    ForceField::Evaluate(field, &out, &inside);
    ExpectVector(out, {step.x, 0, 0, 0});
  }
  EXPECT_FLOAT_EQ(field->Elapsed, 1.0f);
  op->begun = 2;  // a begun operator is not begun again
  ExpectVector(ResetAndEvaluate(&arena, 0, inside), {1, 0, 0, 0});
  EXPECT_EQ(op->begun, 2u);
  EXPECT_EQ(field->Elapsed, 0.0f);
}

TEST(ForceFieldLawTest, AWeightedFieldIsItsPlainForceScaledAndExactlyZeroWithoutWeight) {
  // A weighted uniform (kind 11) under a step sphere of radius 1 at the
  // origin; without a weight node a weighted field gives nothing.
  Xf1gNode weighted = datawriters::ForceFieldNode(11, {1, 2, 3, 0, 1, 2, 3, 0});
  datawriters::SetFieldWeight(&weighted, 1);
  NodeArena arena({weighted, datawriters::SphereField({0, 0, 0, 0}, 0, datawriters::FalloffNode(0, 1, 0))});
  ExpectVector(ResetAndEvaluate(&arena, 0, {0.5f, 0, 0, 1}), {1, 2, 3, 0});
  const S_VECTOR4 outside = ResetAndEvaluate(&arena, 0, {5, 0, 0, 1});
  EXPECT_EQ(outside.x, 0.0f);
  EXPECT_EQ(outside.y, 0.0f);
  EXPECT_EQ(outside.z, 0.0f);
  NodeArena unweighted({datawriters::ForceFieldNode(11, {1, 2, 3, 0, 1, 2, 3, 0})});
  ExpectVector(ResetAndEvaluate(&unweighted, 0, {0, 0, 0, 1}), {0, 0, 0, 0});
}

TEST(ForceFieldLawTest, AForceThatIsNotFiniteIsNoForceAndSparesTheOtherChildren) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  struct Case {
    const char* name;
    Xf1gNode field;
    S_VECTOR4 p;
  } cases[] = {
      // A zero core 1e-13 from the centre: S / r^3 overflows, and inf
      // times the offset's zero components is NaN.
      {"point, zero core, next to the centre", Point(0, 1), {1e-13f, 0, 0, 0}},
      {"line at a NaN position", Line(0.5f, 2.0f), {nan, 0, 0, 0}},
      {"whirl at an infinite position", Whirl(1.0f, 2.0f, -1.0f, 0.5f), {inf, 0, 0, 0}},
      {"uniform of NaN", datawriters::ForceFieldNode(1, {0, 0, 0, 0, nan, 1, 0, 0}), {0, 0, 0, 0}},
      {"dipole of infinite strength", Dipole(1.0f, inf), {0, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeArena arena({c.field});
    const S_VECTOR4 alone = ResetAndEvaluate(&arena, 0, c.p);
    ExpectVector(alone, {0, 0, 0, 0});
    // Beside a uniform (1, 0, 0) in a compound, the sum is the uniform's.
    NodeArena both({c.field, datawriters::ForceFieldNode(1, {0, 0, 0, 0, 1, 0, 0, 0}),
                    datawriters::CompoundFieldNode(0, {0, 1})});
    ExpectVector(ResetAndEvaluate(&both, 2, c.p), {1, 0, 0, 0});
  }
}

// --------------------------------------------------------------- events ---

uint64_t Argument(ParamBlock* block) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block)); }

TEST(ForceFieldEventTest, ParameterEventsSetTheTransformsAttachmentsAndNodes) {
  Xf1gNode compound = datawriters::CompoundFieldNode(0, {});
  datawriters::LinkNode(&compound, ForceField::kTransform, 1);
  NodeArena arena({compound, datawriters::FollowingTransformNode(datawriters::kXf1gIdentity)});
  ForceField* field = arena.As<ForceField>(0);
  auto* transform = arena.As<AttachmentTransform>(1);
  ForceField::Reset(field);
  struct Case {
    uint32_t id;
    int32_t value;
  } cases[] = {{17, 3}, {18, 5}, {19, 7}, {20, 9}, {16, 11}, {21, 13}};
  for (const Case& c : cases) {
    ParamBlock block = {};
    block.id = c.id;
    block.Value = static_cast<uint64_t>(c.value);
    ForceField::HandleEvent(field, 6, Argument(&block));
  }
  EXPECT_EQ(transform->AttachmentA, 3);
  EXPECT_EQ(transform->NodeA, 5u);
  EXPECT_EQ(transform->AttachmentB, 7);
  EXPECT_EQ(transform->NodeB, 9u);
  // With the word at 40 set the field takes no parameters.
  datawriters::Xf1gNode fixedNode = compound;
  datawriters::PutNodeWord(&fixedNode, ForceField::kFixedWord, 1);
  NodeArena fixedArena({fixedNode, datawriters::FollowingTransformNode(datawriters::kXf1gIdentity)});
  ParamBlock block = {};
  block.id = 17;
  block.Value = 4;
  ForceField::HandleEvent(fixedArena.As<ForceField>(0), 6, Argument(&block));
  EXPECT_EQ(fixedArena.As<AttachmentTransform>(1)->AttachmentA, -1);
}

TEST(ForceFieldEventTest, AFieldOtherThanACompoundNeverFollowsItsVectorAsALink) {
  // A uniform field whose V.x (byte 32) is set and V.z (byte 40) clear:
  // those bytes are no transform link, by event to it or to every field.
  Xf1gNode uniform = datawriters::ForceFieldNode(1, {1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f, 0.0f});
  Xf1gNode weighted = datawriters::ForceFieldNode(12, {1.0f, 0, 0, 0, 1.0f, 0, 0, 0, 0, 0, 1, 1});
  for (const Xf1gNode& node : {uniform, weighted}) {
    NodeArena arena({node});
    ForceField* field = arena.As<ForceField>(0);
    ForceField::Reset(field);
    EXPECT_FALSE(ForceField::TakesParameters(field));
    std::vector<uint8_t> before(arena.Node(0), arena.Node(0) + node.bytes.size());
    ParamBlock block = {};
    block.id = 17;
    block.Value = 3;
    ForceField::HandleEvent(field, 6, Argument(&block));
    ForceFieldListEvent(field, (kParticleEventAllElements << 24) | 6, Argument(&block));
    ForceField::SetParameter(field, Argument(&block));
    EXPECT_EQ(std::memcmp(before.data(), arena.Node(0), before.size()), 0);
  }
}

}  // namespace
}  // namespace hxgl

namespace hxgl {
namespace {

// ------------------------------------------------ laws at sampled positions ---

// The laws again, in doubles and written from their definitions, checked
// over a spread of positions: off-centre fields, an oblique axis and
// moment, both signs of strength, positions inside and outside the core
// and with a w of their own, which the four-component laws carry through.
struct Ref4 {
  double x, y, z, w;
};
Ref4 operator-(const Ref4& a, const Ref4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
Ref4 operator+(const Ref4& a, const Ref4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
Ref4 operator*(double k, const Ref4& a) { return {k * a.x, k * a.y, k * a.z, k * a.w}; }
double RefDot3(const Ref4& a, const Ref4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Ref4 RefCross3(const Ref4& a, const Ref4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}
// The offset with its part along the unit axis removed, w kept.
Ref4 OffAxisRef(const Ref4& d, const Ref4& a) {
  const double along = RefDot3(d, a);
  return {d.x - along * a.x, d.y - along * a.y, d.z - along * a.z, d.w};
}
Ref4 ToRef(const S_VECTOR4& v) { return {v.x, v.y, v.z, v.w}; }

struct SampledField {
  const char* name;
  uint32_t kind;
  Ref4 C, a, m;
  double R, S, P, Q;
};

// The field's record with these values as its defaults (Reset makes them
// current), laid out as the kind's table says.
Xf1gNode SampledNode(const SampledField& f) {
  const auto v = [](const Ref4& r) {
    return std::vector<float>{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z),
                              static_cast<float>(r.w)};
  };
  std::vector<float> values(28, 0.0f);
  const auto put = [&](uint32_t byteAt, const std::vector<float>& xs) {
    for (size_t i = 0; i < xs.size(); ++i) values[(byteAt - 32) / 4 + i] = xs[i];
  };
  const float R = static_cast<float>(f.R), S = static_cast<float>(f.S);
  switch (f.kind) {
    case 2: put(48, v(f.C)), put(72, {R, S}); break;
    case 3: put(64, v(f.C)), put(80, v(f.m)), put(104, {R, S}); break;
    case 4:
    case 6: put(64, v(f.C)), put(80, v(f.a)), put(104, {R, S}); break;
    case 5: put(80, v(f.C)), put(96, v(f.a)), put(112, v(f.m)), put(136, {R, S}); break;
    case 9:
      put(64, v(f.C)), put(80, v(f.a));
      put(112, {R, S, static_cast<float>(f.P), static_cast<float>(f.Q)});
      break;
    default: break;
  }
  values.resize(kForceFieldKindBytes[f.kind] / 4 - 8);
  return datawriters::ForceFieldNode(f.kind, values);
}

Ref4 SampledLaw(const SampledField& f, const Ref4& p) {
  const Ref4 d = p - f.C;
  switch (f.kind) {
    case 2: {
      const double r2 = RefDot3(d, d);
      const double k = r2 <= f.R * f.R ? f.S / (f.R * f.R * f.R) : f.S / (std::sqrt(r2) * r2);
      return k * d;
    }
    case 3: {
      const double r2 = RefDot3(d, d), t = RefDot3(d, f.m);
      if (r2 > f.R * f.R) {
        const double k = f.S / (r2 * std::sqrt(r2));
        return (3.0 * k * t / r2) * d - k * f.m;
      }
      return (2.0 * f.S * std::sqrt(f.R * f.R - r2 + t * t) / std::pow(f.R, 4)) * f.m;
    }
    case 4: {
      const Ref4 e = OffAxisRef(d, f.a);
      const double r2 = RefDot3(e, e);
      return (r2 <= f.R ? f.S / f.R : f.S / r2) * e;
    }
    case 5: {
      const Ref4 e = OffAxisRef(d, f.a);
      const double r2 = RefDot3(e, e), t = RefDot3(e, f.m);
      if (r2 > f.R) {
        const double k = f.S / r2;
        return (2.0 * k * t / r2) * e - k * f.m;
      }
      return (2.0 * f.S * std::sqrt((t * t - r2) / f.R + 1.0) / f.R) * f.m;
    }
    case 6: {
      const Ref4 v = RefCross3(f.a, d);
      const double r2 = RefDot3(v, v);
      return (r2 <= f.R ? f.S / f.R : f.S / r2) * v;
    }
    case 9: {
      const Ref4 e = OffAxisRef(d, f.a);
      const double r2 = RefDot3(e, e);
      const double w = 1.0 / std::max(r2, f.R);
      return (f.S * w) * RefCross3(f.a, d) + (f.P * w) * e + (f.Q * w * std::sqrt(r2)) * f.a;
    }
    default: return {0, 0, 0, 0};
  }
}

TEST(ForceFieldLawTest, EveryLawAgreesWithItsDefinitionAtSampledPositions) {
  // Axis (1, 2, 2) / 3 and moment (2, -1, 2) / 3: unit, oblique, with a w
  // that only the four-component sums see.
  const Ref4 C = {0.5, -0.25, 1.0, 0.75};
  const Ref4 a = {1.0 / 3, 2.0 / 3, 2.0 / 3, 0.5};
  const Ref4 m = {2.0 / 3, -1.0 / 3, 2.0 / 3, -0.25};
  const SampledField fields[] = {
      {"point attracting", 2, C, {}, {}, 1.0, -1.5, 0, 0},
      {"point repelling", 2, C, {}, {}, 0.5, 2.0, 0, 0},
      {"dipole", 3, C, {}, m, 1.0, 1.25, 0, 0},
      {"dipole, negative", 3, C, {}, m, 0.75, -2.0, 0, 0},
      {"line", 4, C, a, {}, 0.5, 1.5, 0, 0},
      {"line, negative", 4, C, a, {}, 0.25, -0.5, 0, 0},
      {"line dipole", 5, C, a, m, 0.5, 1.0, 0, 0},
      {"line dipole, negative", 5, C, a, m, 0.25, -1.75, 0, 0},
      {"vortex", 6, C, a, {}, 0.5, 2.0, 0, 0},
      {"vortex, negative", 6, C, a, {}, 0.25, -1.0, 0, 0},
      {"whirl", 9, C, a, {}, 0.5, 2.0, -1.0, 0.5},
      {"whirl, reversed", 9, C, a, {}, 1.5, -1.0, 0.75, -2.0},
  };
  // Far and near, on and off the axis, inside the cores, with and
  // without a w of their own.
  const Ref4 positions[] = {
      {3.0, 1.0, -2.0, 0.5},   {0.7, -0.1, 0.9, 1.0},  {-1.5, 2.0, 0.5, -2.0},     {0.55, -0.55, 1.2, 0.0},
      {4.0, -3.0, 1.0, 2.0},   {0.5 + 1.0 / 3, -0.25 + 2.0 / 3, 1.0 + 2.0 / 3, 0.75},  // on the axis
      {0.5, -0.25, 1.6, 3.0},  {-6.0, 5.0, 8.0, -1.0},
  };
  for (const SampledField& f : fields) {
    NodeArena arena({SampledNode(f)});
    ForceField* field = arena.As<ForceField>(0);
    ForceField::Reset(field);
    for (const Ref4& p : positions) {
      SCOPED_TRACE(testing::Message() << f.name << " at (" << p.x << ", " << p.y << ", " << p.z << ", " << p.w
                                      << ")");
      const S_VECTOR4 at = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                            static_cast<float>(p.w)};
      S_VECTOR4 out;
      ForceField::Evaluate(field, &out, &at);
      const Ref4 want = SampledLaw(f, ToRef(at));
      const double scale = std::sqrt(RefDot3(want, want) + want.w * want.w);
      const double tolerance = 1e-4 * scale + 1e-5;
      EXPECT_NEAR(out.x, want.x, tolerance);
      EXPECT_NEAR(out.y, want.y, tolerance);
      EXPECT_NEAR(out.z, want.z, tolerance);
      EXPECT_NEAR(out.w, want.w, tolerance);
      const Ref4 got = ToRef(out);
      const Ref4 d = ToRef(at) - C;
      if (f.kind == 4) {
        // A line source pushes straight away from (or toward) its axis.
        EXPECT_NEAR(RefDot3(got, a), 0.0, tolerance);
        EXPECT_GE(RefDot3(got, OffAxisRef(d, a)) * f.S, -tolerance);
      }
      if (f.kind == 6) {
        // A vortex turns about its axis: across both axis and offset.
        EXPECT_NEAR(RefDot3(got, a), 0.0, tolerance);
        EXPECT_NEAR(RefDot3(got, d), 0.0, tolerance);
        EXPECT_EQ(out.w, 0.0f);
      }
      if (f.kind == 2) {
        // Positive strength pushes away from the centre, negative pulls.
        EXPECT_GE(RefDot3(got, d) * f.S, -tolerance);
      }
    }
  }
}

// ------------------------------------------------------ loading the fields ---

// A set whose list D holds the last of `nodes`.
datawriters::Xf1gSet FieldSet(std::vector<Xf1gNode> nodes) {
  datawriters::Xf1gSet set;
  set.lists[3] = {static_cast<uint32_t>(nodes.size() - 1)};
  set.nodes = std::move(nodes);
  return set;
}

// Every count and link a field record holds is followed at run time: the
// load takes only those that stay inside the set block and name records
// of the right kind and size.
TEST(ForceFieldLoadTest, FieldsLoadAndRefuseCountsAndLinksOutsideTheirBlock) {
  const Xf1gNode uniform = datawriters::ForceFieldNode(1, {0, 0, 0, 0, 1, 0, 0, 0});
  const auto with = [](Xf1gNode node, uint32_t at, uint32_t value) {
    datawriters::PutNodeWord(&node, at, value);
    return node;
  };
  const auto moved = [](Xf1gNode node, size_t link, uint32_t by) {
    node.links[link].offset += by;
    return node;
  };
  Xf1gNode followed = datawriters::CompoundFieldNode(0, {1});
  datawriters::SetFieldTransform(&followed, 0);
  const Xf1gNode transform = datawriters::FollowingTransformNode(datawriters::kXf1gIdentity);
  const struct Case {
    const char* name;
    datawriters::Xf1gSet set;
    XF1G_FAULT_ID fault;
  } cases[] = {
      {"a uniform field", FieldSet({uniform}), XF1G_OK},
      {"a compound of two fields", FieldSet({uniform, Point(1, 1), datawriters::CompoundFieldNode(0, {0, 1})}), XF1G_OK},
      {"a compound in a transform", FieldSet({transform, uniform, followed}), XF1G_OK},
      {"kind 20", FieldSet({with(uniform, 4, 20)}), XF1G_BAD_NODE},
      {"a negative kind", FieldSet({with(uniform, 4, 0xFFFFFFFFu)}), XF1G_BAD_NODE},
      {"a child count past the block",
       FieldSet({uniform, with(datawriters::CompoundFieldNode(0, {0}), ForceField::kChildCount, 0x40000000u)}),
       XF1G_BAD_NODE},
      {"a child link past the block", FieldSet({uniform, moved(datawriters::CompoundFieldNode(0, {0}), 0, 0x100000)}),
       XF1G_BAD_NODE},
      {"a compound that names itself",
       FieldSet({uniform, [] {
                   Xf1gNode self = datawriters::CompoundFieldNode(0, {0});
                   self.links[0].target = 1;
                   return self;
                 }()}),
       XF1G_BAD_NODE},
      {"a compound with operators", FieldSet({uniform, with(datawriters::CompoundFieldNode(0, {0}), 20, 1)}),
       XF1G_BAD_NODE},
      {"an operator count past the block", FieldSet({with(uniform, 20, 0x40000000u)}), XF1G_BAD_NODE},
      {"a weight link past the block", FieldSet({with(uniform, 28, 0x100000u)}), XF1G_BAD_NODE},
      {"a weight link before the block", FieldSet({with(uniform, 28, static_cast<uint32_t>(-0x1000))}),
       XF1G_BAD_NODE},
      {"a transform link past the block", FieldSet({transform, uniform, moved(followed, 1, 0x100000)}), XF1G_BAD_NODE},
      {"a transform link off its alignment", FieldSet({transform, uniform, moved(followed, 1, 4)}), XF1G_BAD_NODE},
      {"a set header link that misses the header", FieldSet({transform, uniform, moved(followed, 2, 4)}),
       XF1G_BAD_NODE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    datawriters::Xf1gFile file = test::EffectFileOf({1});
    file.groups[0].emitters[0].set = c.set;
    TestAllocator allocator;
    XF1G_FAULT_ID fault = XF1G_OK;
    CEffectData* data = test::LoadEffectBytes(datawriters::BuildXf1g(file), &allocator, &fault);
    EXPECT_EQ(fault, c.fault);
    EXPECT_EQ(data != nullptr, c.fault == XF1G_OK);
    if (data != nullptr) data->Release();
  }
}

}  // namespace
}  // namespace hxgl
