#include "engine/effect/particle_motion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/effect/attachment_transform.h"
#include "engine/effect/effect_node_fields.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/effect_system_services.h"
#include "engine/effect/force_field.h"
#include "engine/effect/particle_force.h"
#include "engine/effect/particle_rotation.h"
#include "engine/effect/particle_slot_access.h"
#include "tests/engine/effect/effect_node_arena.h"

namespace hxgl {
namespace {

using datawriters::Xf1gNode;
using test::NodeArena;

// A group record with its particle template right behind it, and
// particles of 256 bytes with the motion slots at fixed places.
constexpr uint32_t kMotionStride = 512;
struct MotionFixture {
  MotionFixture() {
    group()->Template = static_cast<int32_t>(sizeof(ParticleGroup) - offsetof(ParticleGroup, Template));
    SetNodeWord(bytes + sizeof(ParticleGroup), 0, kMotionStride);
    for (int32_t& slot : group()->SlotOffset) slot = -1;
    const std::pair<uint32_t, int32_t> slots[] = {
        {SLOT_AGE, 32},          {SLOT_MASS, 36},       {SLOT_DRAG, 40},       {SLOT_STRENGTH, 44},
        {SLOT_PLACED_POSITION, 48}, {SLOT_MOTION_POSITION, 64}, {SLOT_VELOCITY, 80},
        {SLOT_ANGULAR_VELOCITY, 96}, {SLOT_ORIENTATION, 112}, {SLOT_INVERSE_ORIENTATION, 176},
        {SLOT_PLACED_ORIENTATION, 240}, {SLOT_PIVOT, 304}};
    for (const auto& [slot, at] : slots) group()->SlotOffset[slot] = at;
    for (uint8_t* p : {particles[0], particles[1]}) {
      StoreMatrix(p + 112, IdentityMatrix());
      StoreMatrix(p + 176, IdentityMatrix());
    }
    group()->FirstBlock = reinterpret_cast<EffectRecordPool*>(particles[0]);
  }
  ParticleGroup* group() { return reinterpret_cast<ParticleGroup*>(bytes); }
  Particle* particle(int i = 0) { return reinterpret_cast<Particle*>(particles[i]); }
  S_VECTOR4 Get(uint32_t slot, int i = 0) { return SlotVector(group(), particle(i), slot); }
  void Set(uint32_t slot, const S_VECTOR4& v, int i = 0) { SetSlotVector(group(), particle(i), slot, v); }
  void SetF(uint32_t slot, float v, int i = 0) { SetSlotFloat(group(), particle(i), slot, v); }

  alignas(16) uint8_t bytes[sizeof(ParticleGroup) + 16] = {};
  alignas(16) uint8_t particles[2][kMotionStride] = {};
};

// ----------------------------------------------------------- force fields ---

S_VECTOR4 FieldAt(const Xf1gNode& node, const S_VECTOR4& p) {
  NodeArena arena({node});
  ForceField* field = arena.As<ForceField>(0);
  ForceField::Reset(field);
  S_VECTOR4 out;
  ForceField::Evaluate(field, &out, &p);
  return out;
}

TEST(ForceFieldTest, PointDipoleAndVortexFollowTheirLaws) {
  // Point field, defaults C = 0, R = 1, S = 1 (current values zero until
  // Reset copies them).
  const Xf1gNode point = datawriters::ForceFieldNode(2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1});
  EXPECT_FLOAT_EQ(FieldAt(point, {2, 0, 0, 0}).x, 0.25f);
  EXPECT_FLOAT_EQ(FieldAt(point, {0.5f, 0, 0, 0}).x, 0.5f);
  EXPECT_EQ(FieldAt(point, {0, 0, 0, 0}).x, 0.0f);

  // Dipole with m = +x, S = 1, R = 0.1; at d = 2 along m: (2S / r^3) m.
  std::vector<float> dipole(20, 0.0f);
  dipole[12] = 1.0f;  // default m.x at 80
  dipole[18] = 0.1f;      // R at 104
  dipole[19] = 1.0f;      // S at 108
  EXPECT_FLOAT_EQ(FieldAt(datawriters::ForceFieldNode(3, dipole), {2, 0, 0, 0}).x, 0.25f);

  // Vortex about +y: on the axis nothing; off it perpendicular to both.
  std::vector<float> vortex(20, 0.0f);
  vortex[13] = 1.0f;  // default a = +y at 80
  vortex[18] = 0.01f;
  vortex[19] = 1.0f;
  const Xf1gNode v = datawriters::ForceFieldNode(6, vortex);
  const S_VECTOR4 onAxis = FieldAt(v, {0, 3, 0, 0});
  EXPECT_EQ(onAxis.x, 0.0f);
  EXPECT_EQ(onAxis.z, 0.0f);
  const S_VECTOR4 off = FieldAt(v, {1, 0, 0, 0});
  EXPECT_EQ(off.x, 0.0f);
  EXPECT_EQ(off.y, 0.0f);
  EXPECT_FLOAT_EQ(off.z, -1.0f);
}

TEST(ForceFieldTest, WeightsCompoundsAndTurbulenceMasks) {
  // Kind 11 (weighted uniform) with a value field whose weight is 0.
  Xf1gNode weighted = datawriters::ForceFieldNode(11, {0, 0, 0, 0, 5, 5, 5, 0});
  datawriters::SetFieldWeight(&weighted, 1);
  NodeArena arena({weighted, datawriters::ValueField(0.0f, datawriters::FalloffNode(0, 0, 0)),
                   datawriters::CompoundFieldNode(0, {}), datawriters::CompoundFieldNode(0, {4, 4}),
                   datawriters::ForceFieldNode(1, {0, 0, 0, 0, 1, 2, 3, 0})});
  S_VECTOR4 out = {9, 9, 9, 9};
  const S_VECTOR4 p = {0, 0, 0, 0};
  ForceField::Reset(arena.As<ForceField>(0));
  ForceField::Evaluate(arena.As<ForceField>(0), &out, &p);
  EXPECT_EQ(out.x, 0.0f);
  ForceField::Evaluate(arena.As<ForceField>(2), &out, &p);
  EXPECT_EQ(out.x, 0.0f);
  ForceField::Reset(arena.As<ForceField>(3));
  ForceField::Evaluate(arena.As<ForceField>(3), &out, &p);
  EXPECT_FLOAT_EQ(out.z, 6.0f);

  // A compound in an owner's frame: the inverse at 80 moves the position,
  // the matrix at 16 turns the sum. A turn of 90 degrees about z.
  alignas(16) uint8_t frame[144] = {};
  S_MATRIX44 turn = IdentityMatrix();
  turn.m[0][0] = 0, turn.m[0][1] = 1, turn.m[1][0] = -1, turn.m[1][1] = 0;
  StoreMatrix(frame + 16, turn);
  StoreMatrix(frame + 80, IdentityMatrix());
  ForceField::Evaluate(arena.As<ForceField>(3), &out, &p, frame);
  EXPECT_FLOAT_EQ(out.x, -4.0f);
  EXPECT_FLOAT_EQ(out.y, 2.0f);

  // Turbulence with no axis selected gives nothing.
  std::vector<float> turbulence(22, 0.0f);
  turbulence[16] = 1.0f;  // A
  const S_VECTOR4 none = FieldAt(datawriters::ForceFieldNode(7, turbulence), {0.3f, 0.2f, 0.1f, 0});
  EXPECT_EQ(none.x, 0.0f);
  EXPECT_EQ(none.y, 0.0f);
}

TEST(ForceFieldTest, CompoundFollowsItsOwnTransformThroughResetAndAdvance) {
  // Node 0 the transform: a quarter turn about z placed at x = 10; node 1 a
  // uniform (1, 0, 0) child; node 2 the compound.
  const std::array<float, 16> placed = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
  Xf1gNode compound = datawriters::CompoundFieldNode(0, {1});
  datawriters::LinkNode(&compound, ForceField::kTransform, 0);
  NodeArena arena({datawriters::FollowingTransformNode(placed),
                   datawriters::ForceFieldNode(1, {0, 0, 0, 0, 1, 0, 0, 0}), compound});
  auto* transform = arena.As<AttachmentTransform>(0);
  transform->UseCount = 7;
  transform->NodeSourceB = reinterpret_cast<IModelAttachment*>(arena.Node(1));  // stale
  ForceField* field = arena.As<ForceField>(2);
  ForceField::Reset(field);
  EXPECT_EQ(transform->UseCount, 1u);
  EXPECT_EQ(transform->NodeSourceB, nullptr);
  ForceField::Advance(field, 0.5f);  // no matrix handed: the frame stays, at rest
  EXPECT_EQ(transform->CurrentMatrix[12], 10.0f);
  EXPECT_EQ(transform->VelocityMatrix[12], 0.0f);
  // The child's value turned by the frame: (1, 0, 0) to (0, 1, 0).
  S_VECTOR4 out;
  const S_VECTOR4 p = {3, 4, 5, 1};
  ForceField::Evaluate(field, &out, &p);
  EXPECT_NEAR(out.x, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(out.y, 1.0f);
}

// --------------------------------------------------------- forces, motion ---

TEST(ParticleMotionTest, ForceMotionIntegratesVelocityBeforePosition) {
  MotionFixture f;
  NodeArena arena({datawriters::ForceMotion({1}), datawriters::FloatsNode(1, {2, 4, 6, 0}, 32)});
  BindMotionNode(arena.Node(0), false);
  f.SetF(SLOT_MASS, 2.0f);
  IntegrateMotionNode(arena.Node(0), f.group(), f.particle(), 0.5f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_VELOCITY).y, 0.25f * 4);
  EXPECT_FLOAT_EQ(f.Get(SLOT_MOTION_POSITION).y, 0.125f * 4);
  // At or below eps nothing moves.
  IntegrateMotionNode(arena.Node(0), f.group(), f.particle(), 1.1920928955078125e-05f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_VELOCITY).y, 1.0f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_MOTION_POSITION).y, 0.5f);
}

TEST(ParticleMotionTest, VelocityFromDisplacementAndCallbackRow) {
  MotionFixture f;
  // Kind 8 around kind 1 following external vector 0.
  NodeArena arena({datawriters::WrappingNode(8, datawriters::WithEmbedded(datawriters::NodeWithHeader(16, 1), 16,
                                                                         datawriters::ExternalSource(13, 0)))});
  SetExternalVector(0, {2, 0, -2, 0});
  BindMotionNode(arena.Node(0), false);
  IntegrateMotionNode(arena.Node(0), f.group(), f.particle(), 0.25f);
  SetExternalVector(0, {0, 0, 0, 0});
  EXPECT_FLOAT_EQ(f.Get(SLOT_MOTION_POSITION).x, 0.5f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_VELOCITY).x, 2.0f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_VELOCITY).z, -2.0f);

  static int calls = 0;
  calls = 0;
  f.group()->MotionCallback = [](ParticleGroup*, Particle*, float) { ++calls; };
  RebindMotionNode(arena.Node(0), true);
  IntegrateMotionNode(arena.Node(0), f.group(), f.particle(), 0.25f);
  RebindMotionNode(arena.Node(0), false);
  IntegrateMotionNode(arena.Node(0), f.group(), f.particle(), 0.25f);
  EXPECT_EQ(calls, 1);
}

// The frame slots beyond the fixture's: a parent frame, an owner object
// (world matrix at its byte 16) and base and placed sizes.
struct FrameFixture : MotionFixture {
  FrameFixture() {
    const std::pair<uint32_t, int32_t> slots[] = {{SLOT_PARENT_FRAME, 320},  {SLOT_OWNER_OBJECT, 384},
                                                  {SLOT_PLACED_SIZE_X, 392}, {SLOT_PLACED_SIZE_Y, 396},
                                                  {SLOT_BASE_SIZE_X, 400},   {SLOT_BASE_SIZE_Y, 404}};
    for (const auto& [slot, at] : slots) group()->SlotOffset[slot] = at;
    // Parent: x scaled by 2, y by 3, moved 10 along x. Owner: x halved,
    // moved 5 along y. The two orders of the product differ.
    S_MATRIX44 parent = IdentityMatrix();
    parent.m[0][0] = 2.0f;
    parent.m[1][1] = 3.0f;
    parent.m[3][0] = 10.0f;
    SetSlotMatrix(group(), particle(), SLOT_PARENT_FRAME, parent);
    S_MATRIX44 owner = IdentityMatrix();
    owner.m[0][0] = 0.5f;
    owner.m[3][1] = 5.0f;
    StoreMatrix(ownerObject + kOwnerWorldMatrix, owner);
    const uint8_t* ownerAddress = ownerObject;
    std::memcpy(SlotField(group(), particle(), SLOT_OWNER_OBJECT), &ownerAddress, sizeof(ownerAddress));
    SetF(SLOT_BASE_SIZE_X, 4.0f);
    SetF(SLOT_BASE_SIZE_Y, 5.0f);
    Set(SLOT_MOTION_POSITION, {1, 1, 0, 1});
  }
  alignas(16) uint8_t ownerObject[96] = {};
};

TEST(ParticleMotionTest, FrameKindsPlaceThePositionAndScaleTheSizes) {
  struct Case {
    int32_t kind;
    S_VECTOR4 placed;
    float sizeX, sizeY;  // base sizes 4 and 5 times the frame's row lengths
  };
  const Case cases[] = {
      {5, {12, 3, 0, 1}, 8, 15},     // position x parent
      {6, {0.5f, 6, 0, 1}, 2, 5},    // position x owner
      {7, {6, 8, 0, 1}, 4, 15},      // (position x parent) x owner
  };
  for (const Case& c : cases) {
    for (bool scaled : {false, true}) {
      FrameFixture f;
      if (scaled) f.group()->Flags |= kGroupScaleFrameSizes;
      NodeArena arena({datawriters::WrappingNode(c.kind, datawriters::NodeWithHeader(16, 3))});
      BindMotionNode(arena.Node(0), false);
      IntegrateMotionNode(arena.Node(0), f.group(), f.particle(), 0.5f);
      const S_VECTOR4 placed = f.Get(SLOT_PLACED_POSITION);
      EXPECT_FLOAT_EQ(placed.x, c.placed.x) << c.kind;
      EXPECT_FLOAT_EQ(placed.y, c.placed.y) << c.kind;
      EXPECT_FLOAT_EQ(placed.w, c.placed.w) << c.kind;
      EXPECT_FLOAT_EQ(SlotFloat(f.group(), f.particle(), SLOT_PLACED_SIZE_X), scaled ? c.sizeX : 0.0f) << c.kind;
      EXPECT_FLOAT_EQ(SlotFloat(f.group(), f.particle(), SLOT_PLACED_SIZE_Y), scaled ? c.sizeY : 0.0f) << c.kind;
      // The position itself stays in the particle's own frame.
      EXPECT_FLOAT_EQ(f.Get(SLOT_MOTION_POSITION).x, 1.0f) << c.kind;
    }
  }
}

// A frozen particle keeps its position, yet its placed position follows a
// frame that moved.
TEST(ParticleMotionTest, AFrozenParticleIsStillPlaced) {
  using namespace datawriters;
  FrameFixture f;
  NodeArena arena({WrappingNode(5, ProgramNode(4, 0, ExprOp(1, {ExprVectorLiteral({2, 0, 0, 0})})))});
  BindMotionNode(arena.Node(0), false);
  f.particle()->state |= kParticleNoMotion;
  IntegrateMotionNode(arena.Node(0), f.group(), f.particle(), 0.5f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_MOTION_POSITION).x, 1.0f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_PLACED_POSITION).x, 12.0f);
  S_MATRIX44 parent = SlotMatrix(f.group(), f.particle(), SLOT_PARENT_FRAME);
  parent.m[3][0] = 20.0f;
  SetSlotMatrix(f.group(), f.particle(), SLOT_PARENT_FRAME, parent);
  IntegrateMotionNode(arena.Node(0), f.group(), f.particle(), 0.5f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_PLACED_POSITION).x, 22.0f);
  // Thawed, the inner node moves it again: 1 + 2 x 0.5.
  f.particle()->state &= static_cast<uint16_t>(~kParticleNoMotion);
  IntegrateMotionNode(arena.Node(0), f.group(), f.particle(), 0.5f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_MOTION_POSITION).x, 2.0f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_PLACED_POSITION).x, 24.0f);
}

// Kind 8 reports a program node's displacement as velocity; at or below
// eps the inner node still runs but the velocity is kept.
TEST(ParticleMotionTest, DisplacementOfAProgramNodeBecomesTheVelocity) {
  using namespace datawriters;
  MotionFixture f;
  NodeArena arena({WrappingNode(8, ProgramNode(4, 0, ExprOp(1, {ExprVectorLiteral({2, 0, -4, 0})})))});
  BindMotionNode(arena.Node(0), false);
  IntegrateMotionNode(arena.Node(0), f.group(), f.particle(), 0.5f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_MOTION_POSITION).x, 1.0f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_VELOCITY).x, 2.0f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_VELOCITY).z, -4.0f);
  f.Set(SLOT_VELOCITY, {7, 7, 7, 0});
  const float eps = 1.1920928955078125e-05f;
  IntegrateMotionNode(arena.Node(0), f.group(), f.particle(), eps);
  EXPECT_FLOAT_EQ(f.Get(SLOT_MOTION_POSITION).x, 1.0f + 2.0f * eps);
  EXPECT_FLOAT_EQ(f.Get(SLOT_VELOCITY).x, 7.0f);
}

TEST(ParticleMotionTest, InverseOrientationFollowsTheOrientation) {
  MotionFixture f;
  // A rigid frame: a turn about z (sin and cos of 0.6 and 0.8) and a move.
  S_MATRIX44 orientation = IdentityMatrix();
  orientation.m[0][0] = 0.8f;
  orientation.m[0][1] = 0.6f;
  orientation.m[1][0] = -0.6f;
  orientation.m[1][1] = 0.8f;
  orientation.m[3][0] = 1.0f;
  orientation.m[3][1] = -2.0f;
  orientation.m[3][2] = 3.0f;
  SetSlotMatrix(f.group(), f.particle(), SLOT_ORIENTATION, orientation);
  NodeArena arena({datawriters::WrappingNode(10, datawriters::NodeWithHeader(16, 3))});
  BindMotionNode(arena.Node(0), false);
  IntegrateMotionNode(arena.Node(0), f.group(), f.particle(), 0.5f);
  const S_MATRIX44 inverse = SlotMatrix(f.group(), f.particle(), SLOT_INVERSE_ORIENTATION);
  S_MATRIX44 product;
  MatrixProduct(&product, &orientation, &inverse);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-6f) << r << c;
  }
}

S_VECTOR4 ApplyForce(MotionFixture& f, const Xf1gNode& force, float dt, int particle = 0) {
  NodeArena arena({force});
  BindForceNode(arena.Node(0));
  S_VECTOR4 acc = {0, 0, 0, 0};
  ApplyForceNode(arena.Node(0), f.group(), f.particle(particle), &acc, dt);
  return acc;
}

TEST(ParticleForceTest, DragSwirlAndNoiseSeeds) {
  MotionFixture f;
  f.SetF(SLOT_MASS, 2.0f);
  f.Set(SLOT_VELOCITY, {3, 4, 0, 0});
  // Implicit drag with k = 0 adds nothing; with a huge k it takes m/dt v.
  EXPECT_EQ(ApplyForce(f, datawriters::NodeWithHeader(16, 10), 0.5f).x, 0.0f);
  f.SetF(SLOT_DRAG, 1e9f);
  EXPECT_NEAR(ApplyForce(f, datawriters::NodeWithHeader(16, 10), 0.5f).x, -12.0f, 1e-3f);

  // Swirl about +z turns the perpendicular velocity keeping its length:
  // the plain form on the step's displacement, the mass form on the
  // velocity change of one integration step (dt / m acc).
  f.SetF(SLOT_STRENGTH, 3.0f);
  SetExternalVector(1, {0, 0, 1, 0});
  const auto swirl = [&](int32_t kind) {
    return ApplyForce(f, datawriters::WithEmbedded(datawriters::NodeWithHeader(16, kind), 16,
                                                   datawriters::ExternalSource(13, 1)),
                      0.1f);
  };
  const S_VECTOR4 plain = swirl(6);
  EXPECT_NEAR(std::hypot(0.3f + plain.x, 0.4f + plain.y), 0.5f, 1e-5f);
  EXPECT_GT(std::fabs(plain.x), 0.01f);
  const S_VECTOR4 mass = swirl(7);
  EXPECT_NEAR(std::hypot(3.0f + 0.05f * mass.x, 4.0f + 0.05f * mass.y), 5.0f, 1e-4f);
  EXPECT_GT(std::fabs(mass.x), 0.1f);
  SetExternalVector(1, {0, 0, 0, 0});

  // Noise: consecutive records take different seed bytes.
  f.SetF(SLOT_AGE, 0.3f, 0);
  f.SetF(SLOT_AGE, 0.3f, 1);
  const Xf1gNode noise = datawriters::FloatsNode(9, {0, 1, 1}, 28);
  Xf1gNode octaves = noise;
  datawriters::PutNodeWord(&octaves, 16, 1);
  const S_VECTOR4 a = ApplyForce(f, octaves, 0.1f, 0);
  const S_VECTOR4 b = ApplyForce(f, octaves, 0.1f, 1);
  EXPECT_TRUE(a.x != b.x || a.y != b.y || a.z != b.z);
}

// --------------------------------------------------------------- rotation ---

TEST(ParticleRotationTest, RotateOrientationTurnsByTheArcTangent) {
  S_MATRIX44 m = IdentityMatrix();
  const S_VECTOR4 omega = {0, 0, 2, 0};
  RotateOrientation(&omega, &m, 0.5f);  // |w| h = 1: 45 degrees
  EXPECT_NEAR(m.m[0][0], std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(m.m[0][1], std::sqrt(0.5f), 1e-6f);
  EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(ParticleRotationTest, AlignmentAndAimLeaveAlignedFramesAlone) {
  MotionFixture f;
  NodeArena arena({datawriters::AlignRotation(6, 0, 1, 2)});
  BindRotationNode(arena.Node(0));
  f.Set(SLOT_VELOCITY, {5, 0, 0, 0});
  IntegrateRotationNode(arena.Node(0), f.group(), f.particle(), 0.1f);
  S_MATRIX44 m = SlotMatrix(f.group(), f.particle(), SLOT_ORIENTATION);
  EXPECT_EQ(m.m[0][0], 1.0f);
  EXPECT_EQ(m.m[2][2], 1.0f);
  f.Set(SLOT_VELOCITY, {-5, 0, 0, 0});
  IntegrateRotationNode(arena.Node(0), f.group(), f.particle(), 0.1f);
  m = SlotMatrix(f.group(), f.particle(), SLOT_ORIENTATION);
  EXPECT_EQ(m.m[0][0], -1.0f);
  EXPECT_EQ(m.m[1][1], 1.0f);
  EXPECT_EQ(m.m[2][2], -1.0f);

  // Kinds 3 and 15 with the source along the axis (+x) change nothing.
  SetExternalVector(2, {4, 0, 0, 0});
  for (int32_t kind : {3, 15}) {
    MotionFixture g;
    Xf1gNode aim = datawriters::FloatsNode(kind, {1, 0, 0}, 32);
    NodeArena aimArena({datawriters::WithEmbedded(aim, 32, datawriters::ExternalSource(13, 2))});
    BindRotationNode(aimArena.Node(0));
    IntegrateRotationNode(aimArena.Node(0), g.group(), g.particle(), 0.1f);
    const S_MATRIX44 r = SlotMatrix(g.group(), g.particle(), SLOT_ORIENTATION);
    EXPECT_EQ(r.m[0][0], 1.0f) << kind;
    EXPECT_EQ(r.m[1][1], 1.0f) << kind;
  }
  SetExternalVector(2, {0, 0, 0, 0});
}

TEST(ParticleRotationTest, ZeroPivotLeavesThePlacedOrientationAndSingularInertiaSkipsTheStep) {
  MotionFixture f;
  // Kind 12 around kind 0 (nothing): a zero pivot leaves the placed
  // orientation; a pivot of +x turned by its rows moves row 3.
  NodeArena arena({datawriters::WrappingNode(12, datawriters::NodeWithHeader(16, 0))});
  BindRotationNode(arena.Node(0));
  S_MATRIX44 placed = IdentityMatrix();
  placed.m[0][0] = 0, placed.m[0][1] = 2, placed.m[1][0] = -2, placed.m[1][1] = 0;
  placed.m[3][0] = 5;
  SetSlotMatrix(f.group(), f.particle(), SLOT_PLACED_ORIENTATION, placed);
  IntegrateRotationNode(arena.Node(0), f.group(), f.particle(), 0.1f);
  S_MATRIX44 after = SlotMatrix(f.group(), f.particle(), SLOT_PLACED_ORIENTATION);
  EXPECT_EQ(std::memcmp(&after, &placed, sizeof(placed)), 0);
  f.Set(SLOT_PIVOT, {1, 0, 0, 0});
  IntegrateRotationNode(arena.Node(0), f.group(), f.particle(), 0.1f);
  after = SlotMatrix(f.group(), f.particle(), SLOT_PLACED_ORIENTATION);
  EXPECT_EQ(after.m[3][0], 5.0f);
  EXPECT_EQ(after.m[3][1], 2.0f);

  // Kind 1 without inertia (all moments 0) has a singular step matrix:
  // the angular velocity stays, the orientation still turns by it.
  MotionFixture g;
  g.Set(SLOT_ANGULAR_VELOCITY, {0, 0, 2, 0});
  NodeArena inertia({datawriters::TorqueRotation(1, {})});
  BindRotationNode(inertia.Node(0));
  IntegrateRotationNode(inertia.Node(0), g.group(), g.particle(), 0.5f);
  EXPECT_EQ(g.Get(SLOT_ANGULAR_VELOCITY).z, 2.0f);
  EXPECT_NEAR(SlotMatrix(g.group(), g.particle(), SLOT_ORIENTATION).m[0][1], std::sqrt(0.5f), 1e-6f);
}

// A frame turned a quarter about z: local x is world +y, local y world -x.
void TurnQuarterAboutZ(MotionFixture* f) {
  S_MATRIX44 m = IdentityMatrix();
  m.m[0][0] = 0, m.m[0][1] = 1, m.m[1][0] = -1, m.m[1][1] = 0;
  SetSlotMatrix(f->group(), f->particle(), SLOT_ORIENTATION, m);
  S_MATRIX44 inverse = m;  // a rotation: the transpose
  inverse.m[0][1] = -1, inverse.m[1][0] = 1;
  SetSlotMatrix(f->group(), f->particle(), SLOT_INVERSE_ORIENTATION, inverse);
}

TEST(ParticleRotationTest, TorquesInWorldAndLocalFrames) {
  struct Case {
    int32_t kind;
    S_VECTOR4 expected;
  } const cases[] = {
      {0, {1, 2, 3, 0.5f}},   // as given
      {1, {-2, 1, 3, 0.5f}},  // F turned out of the particle's frame
      // Drag: omega (world +x) is local -y, times F.y, back to world +x,
      // subtracted; w by F.w omega.w.
      {2, {-2, 0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    MotionFixture f;
    TurnQuarterAboutZ(&f);
    f.Set(SLOT_ANGULAR_VELOCITY, {1, 0, 0, 2});
    NodeArena arena({datawriters::FloatsNode(c.kind, {1, 2, 3, 0.5f}, 32)});
    BindTorqueNode(arena.Node(0));
    S_VECTOR4 acc = {0, 0, 0, 0};
    ApplyTorqueNode(arena.Node(0), f.group(), f.particle(), &acc, 0.25f);
    EXPECT_NEAR(acc.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(acc.y, c.expected.y, 1e-6f);
    EXPECT_NEAR(acc.z, c.expected.z, 1e-6f);
    EXPECT_NEAR(acc.w, c.expected.w, 1e-6f);
  }
}

TEST(ParticleRotationTest, TheStepScaledSpinTakesTheStepTwice) {
  // A source spin of 2 about z over a step of 0.5: kind 14 turns by
  // atan(1), kind 2 scales the spin by the step first, so by atan(0.5).
  SetExternalVector(2, {0, 0, 2, 0});
  for (const auto& [kind, angle] : {std::pair{14, std::atan(1.0f)}, std::pair{2, std::atan(0.5f)}}) {
    SCOPED_TRACE(kind);
    MotionFixture f;
    Xf1gNode spin = datawriters::NodeWithHeader(32, kind);
    datawriters::PutNodeWord(&spin, 16, 0xFFFFFFFFu);  // no scale field
    NodeArena arena({datawriters::WithEmbedded(spin, 32, datawriters::ExternalSource(13, 2))});
    BindRotationNode(arena.Node(0));
    IntegrateRotationNode(arena.Node(0), f.group(), f.particle(), 0.5f);
    const S_MATRIX44 m = SlotMatrix(f.group(), f.particle(), SLOT_ORIENTATION);
    EXPECT_NEAR(m.m[0][0], std::cos(angle), 1e-6f);
    EXPECT_NEAR(m.m[0][1], std::sin(angle), 1e-6f);
  }
  SetExternalVector(2, {0, 0, 0, 0});
}

// ---------------------------------------------------------- program nodes ---

TEST(ParticleProgramNodeTest, MotionForceAndTorqueProgramsRunAgainstTheParticle) {
  using namespace datawriters;
  MotionFixture f;
  f.Set(SLOT_VELOCITY, {1, 2, 3, 0});
  // Motion kind 2: the position is the program's value, here the particle's
  // velocity field (a variable at 80).
  NodeArena placed({ProgramNode(2, 0, ExprOp(2, {ExprO(80)}))});
  BindMotionNode(placed.Node(0), false);
  IntegrateMotionNode(placed.Node(0), f.group(), f.particle(), 0.5f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_MOTION_POSITION).z, 3.0f);
  // Motion kind 4: the program is the position's rate.
  NodeArena moved({ProgramNode(4, 0, ExprOp(1, {ExprVectorLiteral({2, 0, 0, 0})}))});
  BindMotionNode(moved.Node(0), false);
  IntegrateMotionNode(moved.Node(0), f.group(), f.particle(), 0.5f);
  EXPECT_FLOAT_EQ(f.Get(SLOT_MOTION_POSITION).x, 2.0f);  // 1 + 2 x 0.5
  // Force kind 15 and torque kind 8 add the program's value.
  const S_VECTOR4 force = ApplyForce(f, ProgramNode(15, 0, ExprOp(2, {ExprO(80)})), 0.5f);
  EXPECT_FLOAT_EQ(force.y, 2.0f);
  NodeArena torque({ProgramNode(8, 0, ExprOp(2, {ExprO(80)}))});
  BindTorqueNode(torque.Node(0));
  S_VECTOR4 acc = {1, 1, 1, 0};
  ApplyTorqueNode(torque.Node(0), f.group(), f.particle(), &acc, 0.5f);
  EXPECT_FLOAT_EQ(acc.z, 4.0f);
}

TEST(ParticleProgramNodeTest, RotationProgramsSpinOrSetTheAxes) {
  using namespace datawriters;
  MotionFixture f;
  // Kind 4: omega (0, 0, 2) over 0.5 turns by atan(1).
  NodeArena spin({ProgramNode(4, 0, ExprOp(1, {ExprVectorLiteral({0, 0, 2, 0})}))});
  BindRotationNode(spin.Node(0));
  IntegrateRotationNode(spin.Node(0), f.group(), f.particle(), 0.5f);
  EXPECT_NEAR(SlotMatrix(f.group(), f.particle(), SLOT_ORIENTATION).m[0][1], std::sqrt(0.5f), 1e-6f);
  // Kind 5: rows 0..2 from the program, row 3 kept.
  MotionFixture g;
  NodeArena axes({ProgramNode(5, 0, ExprOp(1, {ExprMatrixLiteral({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 9, 9, 9, 9})}))});
  BindRotationNode(axes.Node(0));
  IntegrateRotationNode(axes.Node(0), g.group(), g.particle(), 0.5f);
  const S_MATRIX44 m = SlotMatrix(g.group(), g.particle(), SLOT_ORIENTATION);
  EXPECT_EQ(m.m[0][1], 1.0f);
  EXPECT_EQ(m.m[1][0], -1.0f);
  EXPECT_EQ(m.m[3][0], 0.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);
}

}  // namespace
}  // namespace hxgl
