// The physics bodies beside the game collision world: the scene's
// settings, registration modes 1 and 2 with the scene's limits, the bodies
// following their collision objects, release and clearing, the shapes'
// mass and inertia, and a dynamic box falling in a step.

#include "game/actor/collision/physics_body_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_file.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/collision_world.h"
#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/matrix44.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_scene.h"
#include "game/actor/collision/collision_world_context.h"
#include "tests/game/actor/collision/collision_world_fixture.h"
#include "tools/data_writers/collision_file_writer.h"

namespace {

using hxgl::S_CE_OBJECT;
using hxgl::S_VECTOR4;

// Fixture for tests that need both a collision world and a physics scene. The base class builds
// the world, then the body table is built on top of it, since its scene keeps a pointer to that
// world. Tests then register shapes through the ordinary collision calls and look up the matching
// body by the same id.
class PhysicsBodyTableTest : public CollisionWorldTest {
 protected:
  // The world has to exist before the table: created without one, the table has no scene. A failed
  // ASSERT here makes gtest skip the test body, so the tests use Table()->scene without checking
  // it again.
  void SetUp() override {
    CollisionWorldTest::SetUp();
    CreatePhysicsBodyTable();
    ASSERT_NE(GetPhysicsBodyTable(), nullptr);
    ASSERT_NE(Table()->scene, nullptr);
  }
  // Reverse of SetUp: the table goes while the world its scene points to still exists.
  void TearDown() override {
    DestroyPhysicsBodyTable();
    CollisionWorldTest::TearDown();
  }
  static PhysicsBodyTable* Table() { return GetPhysicsBodyTable(); }
  // Registers a sphere and returns its collision id, or -1 when refused. In these tests mode 1
  // gives a static body, mode 2 a dynamic one and mode 3 a collision object with no body.
  static int32_t Sphere(const S_VECTOR4& centre, float radius, int32_t mode, int32_t kind = 5) {
    const hxgl::S_CE_SPHERE sphere = {centre, radius};
    return AddCollisionSphere(&sphere, kind, mode);
  }
};

TEST_F(PhysicsBodyTableTest, TheSceneTakesTheGamesSettings) {
  hxgl::CPhysScene* scene = Table()->scene;
  EXPECT_EQ(scene->world, GetCollisionWorld());
  EXPECT_EQ(scene->iterationCount, 10);
  EXPECT_EQ(scene->subStepCount, 1);
  EXPECT_FLOAT_EQ(scene->lengthScale, 100.0f);
  EXPECT_FLOAT_EQ(scene->allowedPenetration, 10.0f);
  EXPECT_FLOAT_EQ(scene->contactTolerance, 0.5f);
  EXPECT_FLOAT_EQ(scene->poseTolerance, 0.25f);
  EXPECT_FLOAT_EQ(scene->errorReduction, 1.0f);
  EXPECT_FLOAT_EQ(scene->gravity.y, -980.0f);
  EXPECT_FLOAT_EQ(scene->gravity.x, 0.0f);
}

// Registers one sphere in each mode and looks at the body, the collision object's group bits and
// the link from object to body.
TEST_F(PhysicsBodyTableTest, ModesOneAndTwoMakeStaticAndDynamicBodiesInTheWorld) {
  const int32_t fixed = Sphere({0, 0, 0, 1}, 10.0f, 1, 1);
  const int32_t moving = Sphere({100, 0, 0, 1}, 10.0f, 2);
  ASSERT_GE(fixed, 0);
  ASSERT_GE(moving, 0);
  hxgl::CPhysEntity* fixedBody = GetPhysicsBody(fixed);
  hxgl::CPhysEntity* movingBody = GetPhysicsBody(moving);
  ASSERT_NE(fixedBody, nullptr);
  ASSERT_NE(movingBody, nullptr);
  EXPECT_TRUE(fixedBody->IsStatic());
  EXPECT_FALSE(movingBody->IsStatic());
  // Two bodies exist, but the static one takes no place in this count.
  EXPECT_EQ(Table()->dynamicCount, 1u);
  // Weighed at the registrations' density.
  EXPECT_NEAR(movingBody->motion->mass, 4.1887903f * 1000.0f * 0.001f, 1e-3f);
  for (const int32_t id : {fixed, moving}) {
    S_CE_OBJECT* object = GetCollisionObject(id);
    EXPECT_TRUE(GetCollisionWorld()->ContainsObject(object)) << id;
    EXPECT_NE(object->GetGroupMask() & 1u, 0u) << "group bit 0: the game's callbacks hear it";
    EXPECT_NE(object->GetGroupMask() & 2u, 0u) << "group bit 1: the scene's";
  }
  // Moving the collision object moves its body.
  const S_VECTOR4 centre = {5, 6, 7, 1};
  SetCollisionCentre(fixed, &centre);
  EXPECT_FLOAT_EQ(fixedBody->GetBodyPosition().x, 5.0f);
  EXPECT_FLOAT_EQ(fixedBody->GetBodyPosition().z, 7.0f);
  // A quarter turn about y: the half angle is 45 degrees, so y and w are both sqrt(0.5) and the
  // quaternion has length 1.
  const S_VECTOR4 q = {0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
  SetCollisionOrientation(fixed, &q);
  EXPECT_NEAR(fixedBody->GetBodyOrientation().y, q.y, 1e-6f);
}

// Two separate limits are reached in turn: 63 dynamic bodies, then the total for the scene. A
// registration that can't get its body fails as a whole, so no collision object is left behind
// without one.
TEST_F(PhysicsBodyTableTest, TheSixtyFourthDynamicBodyFailsWhileStaticOnesFitUpTo256) {
  int32_t made = 0;
  // The counter goes on into the static loop below, so it holds the number of bodies in the scene
  // throughout. Spheres of radius 1 set 50 apart don't overlap.
  for (; made < 63; ++made) ASSERT_GE(Sphere({made * 50.0f, 0, 0, 1}, 1.0f, 2), 0) << made;
  // The next free id is noted before the refused call; if that call had kept a slot, the same
  // search would give another id.
  const int32_t idBefore = FindFreeCollisionId();
  EXPECT_EQ(Sphere({0, 500, 0, 1}, 1.0f, 2), -1);
  EXPECT_EQ(FindFreeCollisionId(), idBefore) << "the refused object takes no id";
  EXPECT_EQ(Table()->dynamicCount, 63u);
  // Starts at 63, so 193 static spheres bring the scene to its 256 bodies.
  for (; made < kPhysicsSceneLimit; ++made) {
    ASSERT_GE(Sphere({made * 50.0f, 1000, 0, 1}, 1.0f, 1, 1), 0) << made;
  }
  EXPECT_EQ(Sphere({0, 2000, 0, 1}, 1.0f, 1, 1), -1) << "the scene holds 256 bodies";
  // Mode 3 needs no body.
  EXPECT_GE(Sphere({0, 3000, 0, 1}, 1.0f, 3), 0);
}

// Follows the dynamic count and the scene's entity list through three ways out: direct removal,
// queued release and clearing everything. The two numbers can differ, because a body removed while
// asleep leaves its count behind.
TEST_F(PhysicsBodyTableTest, ReleasedAndClearedBodiesLeaveTheSceneAndTheirCount) {
  const int32_t a = Sphere({0, 0, 0, 1}, 1.0f, 2);
  const int32_t b = Sphere({50, 0, 0, 1}, 1.0f, 2);
  const int32_t frozen = Sphere({100, 0, 0, 1}, 1.0f, 2);
  ASSERT_EQ(Table()->dynamicCount, 3u);
  // A frozen body gives back no count on removal: it keeps the one it took
  // when it was made.
  GetPhysicsBody(frozen)->SetSleeping(true);
  RemovePhysicsBody(frozen);
  EXPECT_EQ(Table()->dynamicCount, 3u);
  EXPECT_EQ(GetPhysicsBody(frozen), nullptr);

  // Queuing only marks the object; the body and the collision object both go at the next
  // BeginCollisionWorldUpdate.
  QueueCollisionRelease(a);
  EXPECT_NE(GetPhysicsBody(a), nullptr) << "valid until the step";
  BeginCollisionWorldUpdate();
  EXPECT_EQ(GetPhysicsBody(a), nullptr);
  EXPECT_EQ(GetCollisionObject(a), nullptr);
  // The count went from 3 to 2 for this release, yet the scene holds one body: the other count is
  // the one the frozen body kept.
  EXPECT_EQ(Table()->dynamicCount, 2u);
  EXPECT_EQ(Table()->scene->entities.Count(), 1);

  ClearAllCollisionObjects();
  EXPECT_EQ(GetPhysicsBody(b), nullptr);
  // Removing b alone would have left 1, so clearing resets the count and drops the leftover from
  // the frozen body too.
  EXPECT_EQ(Table()->dynamicCount, 0u);
  EXPECT_EQ(Table()->scene->entities.Count(), 0);
  // The world emptied its callback rows: the game's and the scene's are
  // back, under keys 0 and 1.
  const hxgl::S_CE_CALLBACK_ROW& row = GetCollisionWorld()->rows[0];
  ASSERT_EQ(row.count, 2);
  EXPECT_EQ(row.entries[0].key, 0);
  EXPECT_EQ(row.entries[1].key, 1);
  EXPECT_EQ(GetCollisionWorld()->rows[1].count, 2);
}

TEST_F(PhysicsBodyTableTest, ADynamicBoxFallsInAStep) {
  const S_VECTOR4 half = {10, 10, 10, 0};
  const S_VECTOR4 q = {0, 0, 0, 1};
  const S_VECTOR4 centre = {0, 500, 0, 1};
  const int32_t box = AddPhysicsBox(&half, &q, &centre);
  ASSERT_GE(box, 0);
  // The flag is one bit shifted by the kind, so a physics box is registered as kind 5.
  EXPECT_EQ(GetCollisionObject(box)->GetFlags(), 1u << 5);
  ASSERT_NE(GetPhysicsBody(box), nullptr);
  // Half extents of 10 give a 20 x 20 x 20 box: volume 8000 at density 0.001 weighs 8.
  EXPECT_NEAR(GetPhysicsBody(box)->motion->mass, 8000.0f * 0.001f, 1e-4f);
  // Each pass runs the collision update first and the physics step after it.
  for (int i = 0; i < 3; ++i) {
    BeginCollisionWorldUpdate();
    SimulatePhysics(1.0f / 60.0f);
  }
  S_VECTOR4 now;
  GetCollisionObject(box)->GetShapeCenter(&now);
  EXPECT_LT(now.y, 500.0f) << "gravity pulls it down and the collision object follows";
  EXPECT_FLOAT_EQ(Table()->scene->timeStep, 1.0f / 60.0f);
}

// A box made from outside numbers (a model's bounds, a part's matrix) that
// are no numbers or infinite is refused: a NaN body would spread through
// the solver to everything it touches.
TEST_F(PhysicsBodyTableTest, ABoxThatIsNoNumberIsRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const S_VECTOR4 half = {10, 10, 10, 0};
  const S_VECTOR4 q = {0, 0, 0, 1};
  const S_VECTOR4 centre = {0, 500, 0, 1};
  // Each case spoils one number and keeps the other arguments good, so a failure names the check
  // that let it through.
  struct Case {
    const char* what;
    S_VECTOR4 half, q, centre;
  };
  const Case cases[] = {
      {"half extent NaN", {nan, 10, 10, 0}, q, centre},
      {"half extent infinite", {10, 10, inf, 0}, q, centre},
      {"rotation NaN", half, {0, nan, 0, 1}, centre},
      {"centre infinite", half, q, {-inf, 500, 0, 1}},
      {"centre NaN", half, q, {0, 500, nan, 1}},
  };
  // Compared again after the loop: a refused box must not use up one of the limited dynamic
  // places.
  const uint32_t before = Table()->dynamicCount;
  for (const Case& c : cases) EXPECT_EQ(AddPhysicsBox(&c.half, &c.q, &c.centre), -1) << c.what;
  EXPECT_EQ(Table()->dynamicCount, before);
  // The same good values the cases were built from, which shows the refusals came from the spoiled
  // number.
  EXPECT_GE(AddPhysicsBox(&half, &q, &centre), 0) << "finite numbers still make a box";
}

// Builds a one-triangle mesh in memory, loads it through the normal reader and registers it.
// AddCollisionMesh takes no mode, and the result has a static body.
TEST_F(PhysicsBodyTableTest, AStageMeshRegistersAsAStaticBody) {
  const std::vector<datawriters::Float3> vertices = {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}};
  const std::vector<datawriters::Index3> faces = {{0, 1, 2}};
  const std::vector<uint8_t> bytes = datawriters::WrapCollisionBlock(
      datawriters::BuildMeshBlock(vertices, faces, datawriters::MeshTreeLayout(1, 4, 8)), 1);
  hxgl::CByteArrayInputStream stream;
  stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  hxgl::CCollisionData* data = LoadCollisionData(&stream);
  ASSERT_NE(data, nullptr);
  // Read before registering, so the later check sees just the one reference that registration adds
  // to the mesh.
  const int32_t before = data->GetMesh()->GetRefCount();
  const int32_t id = AddCollisionMesh(data);
  ASSERT_GE(id, 0);
  EXPECT_EQ(GetCollisionObject(id)->GetFlags(), 1u << kCollisionKindMesh);
  EXPECT_EQ(GetCollisionObject(id)->shapeType, hxgl::CE_SHAPE_MESH);
  ASSERT_NE(GetPhysicsBody(id), nullptr);
  EXPECT_TRUE(GetPhysicsBody(id)->IsStatic());
  EXPECT_EQ(data->GetMesh()->GetRefCount(), before + 1);
  // Gives up the test's own hold on the loaded data.
  data->Release();
}

// Compares mass and inertia with values worked out by hand, then checks the description built for
// a static body. The shapes use mode 3, so they are plain collision objects and no physics body
// plays a part.
TEST_F(PhysicsBodyTableTest, ShapesWeighByTheirVolumeAndTurnByTheirInertia) {
  struct Case {
    const char* name;
    int32_t id;
    float mass;  // at density 1
    S_VECTOR4 inertia;
  };
  hxgl::S_ORIENTED_BOX box{};
  box.centre = {0, 0, 0, 0};
  box.axis_x = {1, 0, 0, 0};
  box.axis_y = {0, 1, 0, 0};
  box.axis_z = {0, 0, 1, 0};
  // Full sides 2, 4 and 6 give volume 48. Inertia about x is mass / 3 * (2² + 3²) = 16 * 13 = 208,
  // and likewise 160 about y and 80 about z.
  box.half_extents = {1, 2, 3, 0};
  const hxgl::S_CE_SPHERE sphere = {{0, 0, 0, 1}, 2.0f};
  // Radius 1, half height 3: full height 6, a cylinder part of 4.
  const hxgl::S_CE_CYLINDER capsule = {{0, 0, 0, 1}, {0, 1, 0, 0}, 3.0f, 1.0f};
  const float pi = 3.14159265f;
  // Cylinder part pi * 1² * 4 plus a whole sphere of radius 1 for the two caps: 12.566 + 4.189 =
  // 16.755.
  const float capsuleMass = pi * 4.0f + 4.1887903f;
  // Splits the mass by volume: cylinder to caps is 3 * 4 to 4 * 1, so 12/16 goes to the cylinder
  // and 4/16 to the caps.
  const float mc = 3.0f * capsuleMass * 4.0f / 16.0f;
  const float ms = 4.0f * capsuleMass / 16.0f;
  const float capsuleSide = mc * (16.0f / 12.0f + 1.0f) + ms * (16.0f / 4.0f + 0.4f);
  // All zeros will do, as a triangle's mass doesn't come from its size: it weighs the density
  // itself, 1 at density 1 and 0.5 at 0.5.
  hxgl::S_PLANE_TRIANGLE triangle{};
  const Case cases[] = {
      {"box", AddCollisionBox(&box, 5, 3), 48.0f, {48.0f / 3 * 13, 48.0f / 3 * 10, 48.0f / 3 * 5, 0}},
      {"sphere", AddCollisionSphere(&sphere, 5, 3), 4.1887903f * 8.0f,
       {0.4f * 33.51032f * 4, 0.4f * 33.51032f * 4, 0.4f * 33.51032f * 4, 0}},
      {"capsule", AddCollisionCapsule(&capsule, 5, 3), capsuleMass,
       {capsuleSide, 0.4f * ms + mc / 24.0f, capsuleSide, 0}},
      {"triangle", AddCollisionTriangle(&triangle, 5, 3), 1.0f, {7, 8, 9, 0}},
  };
  for (const Case& c : cases) {
    S_CE_OBJECT* object = GetCollisionObject(c.id);
    ASSERT_NE(object, nullptr) << c.name;
    const float mass = ComputeShapeMass(object, 1.0f);
    // Tolerances scale with the expected value, so small and large shapes are held to the same
    // relative precision.
    EXPECT_NEAR(mass, c.mass, c.mass * 1e-5f) << c.name;
    EXPECT_NEAR(ComputeShapeMass(object, 0.5f), c.mass * 0.5f, c.mass * 1e-5f) << c.name;
    S_VECTOR4 inertia = {7, 8, 9, 0};  // left alone by the triangle
    ComputeShapeInertia(object, mass, &inertia);
    EXPECT_NEAR(inertia.x, c.inertia.x, std::fabs(c.inertia.x) * 1e-4f) << c.name;
    EXPECT_NEAR(inertia.y, c.inertia.y, std::fabs(c.inertia.y) * 1e-4f) << c.name;
    EXPECT_NEAR(inertia.z, c.inertia.z, std::fabs(c.inertia.z) * 1e-4f) << c.name;
  }
  // A static body weighs 1 with inertia (0, 1, 0); a broken orientation
  // becomes the identity.
  S_CE_OBJECT* object = GetCollisionObject(cases[0].id);
  // A zero quaternion has no length and can't be normalised into a rotation.
  const S_VECTOR4 broken = {0, 0, 0, 0};
  object->SetOrientation(&broken);
  hxgl::S_PHYS_ENTITY_DESC desc;
  // The last argument asks for a static body. At this density the box itself weighs 48, so a mass
  // of 1 shows that the shape isn't weighed.
  BuildPhysicsBodyDesc(object, &desc, 1.0f, false);
  EXPECT_EQ(desc.staticFlag, 1);
  EXPECT_FLOAT_EQ(desc.mass, 1.0f);
  EXPECT_FLOAT_EQ(desc.inertia.y, 1.0f);
  EXPECT_FLOAT_EQ(desc.inertia.x, 0.0f);
  EXPECT_FLOAT_EQ(desc.orientation.w, 1.0f);
  EXPECT_FLOAT_EQ(desc.friction, 1.0f);
  EXPECT_FLOAT_EQ(desc.restitution, 0.01f);
  EXPECT_EQ(desc.collisionObject, object);
}

// Runs the by-id calls on a dynamic body, a static one, an object with no body and a bad id.
TEST_F(PhysicsBodyTableTest, MassMaterialForcesAndFreezingByIdOnlyMoveMovableBodies) {
  const int32_t moving = Sphere({0, 0, 0, 1}, 10.0f, 2);
  const int32_t fixed = Sphere({100, 0, 0, 1}, 10.0f, 1, 1);
  const int32_t bodiless = Sphere({200, 0, 0, 1}, 10.0f, 3);
  // The first number is a density and weighs the body again: volume 4188.79 * 0.5 is about 2094.4.
  // Friction and restitution follow.
  SetPhysicsMaterial(moving, 0.5f, 0.3f, 0.7f);
  EXPECT_NEAR(GetPhysicsBodyMass(moving), 4188.7903f * 0.5f, 1e-2f);
  EXPECT_FLOAT_EQ(GetPhysicsBody(moving)->friction, 0.3f);
  EXPECT_FLOAT_EQ(GetPhysicsBody(moving)->restitution, 0.7f);
  SetPhysicsBodyMass(moving, 12.0f);
  EXPECT_FLOAT_EQ(GetPhysicsBodyMass(moving), 12.0f);

  // A static body reports 1.0e20 as its mass, and setting another has no effect. An id without a
  // body reports 0, so callers can tell the two apart.
  EXPECT_FLOAT_EQ(GetPhysicsBodyMass(fixed), 1.0e20f);
  SetPhysicsBodyMass(fixed, 3.0f);
  EXPECT_FLOAT_EQ(GetPhysicsBodyMass(fixed), 1.0e20f);
  EXPECT_FLOAT_EQ(GetPhysicsBodyMass(bodiless), 0.0f);
  EXPECT_FLOAT_EQ(GetPhysicsBodyMass(-1), 0.0f);

  const S_VECTOR4 push = {1, 2, 3, 0};
  const S_VECTOR4 point = {0, 10, 0, 1};
  AddPhysicsForce(moving, &push);
  // Forces add up until a step uses them: z is 3 + 3 = 6 after two pushes.
  AddPhysicsForce(moving, &push);
  EXPECT_FLOAT_EQ(GetPhysicsBody(moving)->motion->force.z, 6.0f);
  AddPhysicsForceAtPoint(moving, &point, &push);
  // The push at a point joins the same sum, so y is now 2 * 3 = 6.
  EXPECT_FLOAT_EQ(GetPhysicsBody(moving)->motion->force.y, 6.0f);

  // Frozen: immovable, and its object still in the game's group either way.
  SetPhysicsBodyFrozen(moving, true);
  EXPECT_FLOAT_EQ(GetPhysicsBodyMass(moving), 1.0e20f);
  // Ignored while frozen: after thawing the mass is the earlier 12, not 99.
  SetPhysicsBodyMass(moving, 99.0f);
  SetPhysicsBodyFrozen(moving, false);
  EXPECT_FLOAT_EQ(GetPhysicsBodyMass(moving), 12.0f);
  EXPECT_NE(GetCollisionObject(moving)->GetGroupMask() & 1u, 0u) << "waking dropped it; set again";
  SetPhysicsBodyFrozen(bodiless, true);  // nothing to freeze
  EXPECT_NE(GetCollisionObject(bodiless)->GetGroupMask() & 1u, 0u);
}

// The second pass starts from the body the first one froze, so it also checks that a reset with
// false wakes it.
TEST_F(PhysicsBodyTableTest, ResettingADynamicBodyStopsItFrozenOrAwake) {
  const int32_t moving = Sphere({0, 0, 0, 1}, 10.0f, 2);
  const int32_t bodiless = Sphere({200, 0, 0, 1}, 10.0f, 3);
  for (const bool frozen : {true, false}) {
    hxgl::CPhysEntity* body = GetPhysicsBody(moving);
    ASSERT_NE(body, nullptr);
    // Set afresh in each pass, or the second would find velocities already zeroed by the first.
    body->linearVelocity = S_VECTOR4{5, 6, 7, 0};
    body->angularVelocity = S_VECTOR4{1, 2, 3, 0};
    ResetDynamicBody(moving, frozen);
    EXPECT_FLOAT_EQ(body->linearVelocity.y, 0.0f) << frozen;
    EXPECT_FLOAT_EQ(body->angularVelocity.z, 0.0f) << frozen;
    EXPECT_EQ(body->IsAwakeDynamic(), !frozen);
    EXPECT_NE(GetCollisionObject(moving)->GetGroupMask() & 1u, 0u) << frozen;
  }
  ResetDynamicBody(bodiless, true);  // nothing to reset
  ResetDynamicBody(-1, true);
}

TEST(PhysicsBodyHelpers, RatesPerSecondAndVelocitiesTowardsAPoint) {
  const S_VECTOR4 v = {1, 2, -3, 9};
  S_VECTOR4 out;
  // At the configured 60 frames a second, half a unit per frame is 30 a second.
  ScaleByFrameRate(&out, &v, 0.5f);
  // Value * units per frame * 60: 1 * 0.5 * 60 = 30 and -3 * 0.5 * 60 = -90. The input's w of 9 is
  // dropped, since a rate is a direction and not a point.
  EXPECT_FLOAT_EQ(out.x, 30.0f);
  EXPECT_FLOAT_EQ(out.z, -90.0f);
  EXPECT_FLOAT_EQ(out.w, 0.0f);
  const S_VECTOR4 from = {1, 1, 1, 1};
  const S_VECTOR4 to = {5, 3, 1, 1};
  // The offset (4, 2, 0) is multiplied by 3 and divided by 2, giving (6, 3, 0).
  VelocityTowards(&out, &from, &to, 3.0f, 2.0f);
  EXPECT_FLOAT_EQ(out.x, 6.0f);
  EXPECT_FLOAT_EQ(out.y, 3.0f);
  EXPECT_FLOAT_EQ(out.z, 0.0f);
  EXPECT_FLOAT_EQ(out.w, 0.0f);
}

// Uses the base fixture, which leaves the body table to the test, so the table can be created
// after the world is gone.
TEST_F(CollisionWorldTest, WithoutACollisionWorldThePhysicsTableKeepsNoArena) {
  DestroyCollisionWorldContext();
  // Read after the world is destroyed, so the differences below come from the physics table alone.
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  CreatePhysicsBodyTable();
  PhysicsBodyTable* table = GetPhysicsBodyTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->scene, nullptr);
  EXPECT_EQ(table->arena, nullptr) << "no scene can use it";
  EXPECT_EQ(table->allocator, nullptr);
  EXPECT_EQ(table->lock, nullptr);
  EXPECT_LT(before - GetProgramHeap().heap.GetFreeBytes(), kPhysicsArenaBytes) << "only the table itself";
  const hxgl::S_CE_SPHERE sphere = {{0, 0, 0, 1}, 1.0f};
  EXPECT_EQ(AddCollisionSphere(&sphere, 5, 2), -1);
  // With no scene to step, the call must simply return.
  SimulatePhysics(1.0f / 60.0f);
  DestroyPhysicsBodyTable();
  EXPECT_EQ(GetPhysicsBodyTable(), nullptr);
  // Every byte the table took is back in the program heap.
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
}

TEST_F(PhysicsBodyTableTest, BadIdsAndAMissingSceneAreRefused) {
  hxgl::S_PHYS_ENTITY_DESC desc{};
  EXPECT_FALSE(CreatePhysicsBody(&desc, -1));
  // Slots run from 0 to kPhysicsBodySlots - 1, so this is the first id past the end.
  EXPECT_FALSE(CreatePhysicsBody(&desc, kPhysicsBodySlots));
  EXPECT_FALSE(CreatePhysicsBody(nullptr, 0));
  EXPECT_EQ(GetPhysicsBody(-1), nullptr);
  EXPECT_EQ(GetPhysicsBody(kPhysicsBodySlots), nullptr);
  RemovePhysicsBody(5000);
  const S_VECTOR4 v = {1, 2, 3, 1};
  // No body has been made under this id yet; the call must do nothing.
  SetPhysicsBodyPosition(3, &v);
  const int32_t id = Sphere({0, 0, 0, 1}, 1.0f, 2);
  ASSERT_GE(id, 0);
  // The description is filled in properly first, so the refusal below is due to the occupied slot
  // and not to a missing object.
  desc.staticFlag = 1;
  desc.collisionObject = GetCollisionObject(id);
  EXPECT_FALSE(CreatePhysicsBody(&desc, id)) << "the id has its body";
  // Without a scene (the collision world gone first takes it along) every
  // registration of a body fails.
  DestroyCollisionWorldContext();
  // The table outlives the world, but its scene pointer is cleared.
  ASSERT_NE(GetPhysicsBodyTable(), nullptr);
  EXPECT_EQ(Table()->scene, nullptr);
  SimulatePhysics(1.0f / 60.0f);
  CreateCollisionWorldContext();
  // A new world doesn't bring the scene back, so modes 1 and 2 both fail until the table is made
  // again.
  EXPECT_EQ(Sphere({0, 0, 0, 1}, 1.0f, 2), -1);
  EXPECT_EQ(Sphere({0, 0, 0, 1}, 1.0f, 1), -1);
}

}  // namespace
