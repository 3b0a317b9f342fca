// The full-body IK objects' own rules: the mode of a character id, the
// effector records' fades, the blend control and the horse record's
// character flags the template reads for mounts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/status_kind_sets.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/pose.h"
#include "game/actor/model/act_func_model_fb_ik_base.h"
#include "game/actor/model/act_func_model_fb_ik_common.h"
#include "game/actor/model/act_func_model_fb_ik_inter.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

// The ids sit on both sides of each range edge: 107 and 122, and 215 and 222, are the outermost
// tested ids of mode 2, and their neighbours give 1. A negative id also gives 1, so it must not
// fall in with the low ids that give 0.
TEST(FbIkObjectTest, CharacterIdsPickTheMode) {
  const struct {
    int32_t id;
    int32_t mode;
  } cases[] = {{0, 0}, {99, 0}, {100, 1}, {106, 1}, {107, 2}, {122, 2}, {123, 1},
               {214, 1}, {215, 2}, {222, 2}, {223, 1}, {-1, 1}};
  for (const auto& c : cases) {
    CActFuncModelFbIkBase ik;
    ik.Setup(nullptr, nullptr, nullptr, c.id, 0, 0, -1);
    EXPECT_EQ(ik.mode, c.mode) << c.id;
    EXPECT_FALSE(ik.IsFbIkReady()) << "the base holds no pool resources";
  }
}

// No update runs here, so the test moves the records between states by hand and checks only what a
// request or a release does to each state.
TEST(FbIkObjectTest, EffectorsFadeInOnceAndReleaseOnlyWhileRunning) {
  CActFuncModelFbIkCommon ik;
  const hxgl::S_VECTOR4 target{1.5f, 2.5f, 3.5f, 4.5f};
  const hxgl::S_VECTOR4 extra{7.0f, 8.0f, 9.0f, 0.0f};
  // A leftover fade of 3 makes the restart visible: starting an idle record has to write the full
  // 30 over it.
  ik.reach.fadeLeft = 3.0f;
  ik.SetEffector(kFbIkMaskReach | kFbIkMaskGoal, 0, &target, &extra, nullptr);
  EXPECT_EQ(ik.reach.state, FB_IK_EFFECTOR_FADING_IN);
  EXPECT_EQ(ik.reach.fadeLeft, 30.0f);
  EXPECT_EQ(ik.reach.targetW, 4.5f);
  EXPECT_EQ(ik.goal.state, FB_IK_EFFECTOR_IDLE) << "bit 8 wins over bit 9";
  // From a running state the same request must leave the remaining 3 alone. Writing 30 again would
  // restart the fade each time the request is repeated.
  ik.reach.state = FB_IK_EFFECTOR_ACTIVE;
  ik.reach.fadeLeft = 3.0f;
  ik.SetEffector(kFbIkMaskReach, 0, &target, nullptr, nullptr);
  EXPECT_EQ(ik.reach.fadeLeft, 3.0f) << "a running record keeps its fade";

  // With bit 8 absent the goal record takes the request. Its arrays hold the vectors in x, y, z
  // order, so target[2] is the z of 3.5 and extra[1] is the y of 8.
  ik.SetEffector(kFbIkMaskGoal, 0, &target, &extra, nullptr);
  EXPECT_EQ(ik.goal.state, FB_IK_EFFECTOR_FADING_IN);
  EXPECT_EQ(ik.goal.target[2], 3.5f);
  EXPECT_EQ(ik.goal.extra[1], 8.0f);
  // A mask with neither bit goes to the main goal pair instead: entry 0 takes the target and entry
  // 1 the extra vector.
  ik.SetEffector(0, 0, &target, &extra, nullptr);
  EXPECT_EQ(ik.mainGoal[0].x, 1.5f);
  EXPECT_EQ(ik.mainGoal[1].z, 9.0f);
  // A null target changes nothing, so valueA is still the 1 truncated from the earlier target's x
  // of 1.5.
  ik.SetEffector(kFbIkMaskReach, 0, nullptr, nullptr, nullptr);  // nothing to aim at
  EXPECT_EQ(ik.reach.valueA, 1);

  // Only the two running states turn into a fade-out. An idle or finished record has nothing to
  // fade and keeps its state.
  const struct {
    int32_t state;
    int32_t after;
  } releases[] = {{FB_IK_EFFECTOR_IDLE, FB_IK_EFFECTOR_IDLE},
                  {FB_IK_EFFECTOR_FADING_IN, FB_IK_EFFECTOR_FADING_OUT},
                  {FB_IK_EFFECTOR_ACTIVE, FB_IK_EFFECTOR_FADING_OUT},
                  {FB_IK_EFFECTOR_FINISHED, FB_IK_EFFECTOR_FINISHED}};
  for (const auto& r : releases) {
    ik.reach.state = r.state;
    ik.goal.state = r.state;
    // The second argument is the bit number that the mask must contain. The reach mask holds bit 8
    // only, so kind 9 must leave the goal as it was.
    ik.ReleaseEffector(kFbIkMaskReach, 9);
    EXPECT_EQ(ik.goal.state, r.state) << "kind 9 needs bit 9";
    ik.ReleaseEffector(kFbIkMaskReach, 8);
    EXPECT_EQ(ik.reach.state, r.after) << r.state;
  }
}

// The reach keeps its target's first two values truncated to whole
// numbers; values beyond a 32-bit whole number stop at its ends and a
// value that is no number is kept as 0.
TEST(FbIkObjectTest, TheReachValuesAreWholeNumbersForAnyTarget) {
  // Truncation goes towards zero, so -2.75 gives -2 and not -3. The other rows need a check before
  // the cast, since converting an out-of-range float or a NaN to an integer is undefined in C++.
  const struct {
    float value;
    int32_t kept;
  } cases[] = {{-2.75f, -2},
               {3e9f, INT32_MAX},
               {-3e9f, INT32_MIN},
               {std::numeric_limits<float>::infinity(), INT32_MAX},
               {std::nanf(""), 0}};
  for (const auto& c : cases) {
    CActFuncModelFbIkCommon ik;
    const hxgl::S_VECTOR4 target{c.value, c.value, 0.0f, 0.0f};
    ik.SetEffector(kFbIkMaskReach, 0, &target, nullptr, nullptr);
    EXPECT_EQ(ik.reach.valueA, c.kept) << c.value;
    EXPECT_EQ(ik.GetFbIkEffectorValue(), c.kept) << c.value;
  }
}

// A pendingWord of -1 together with a blendState of 0 is the idle condition. A real weight moves
// the state to 1 and stores the weight as the target.
TEST(FbIkObjectTest, InterControlStartsABlendOnlyForAWeight) {
  CActFuncModelFbIkInter ik;
  ik.SetFbIkControl(1e-6f);
  EXPECT_EQ(ik.pendingWord, -1);
  EXPECT_EQ(ik.blendState, 0) << "no blend for a weight within the float step";
  ik.SetFbIkControl(0.5f);
  EXPECT_EQ(ik.blendState, 1);
  EXPECT_EQ(ik.blendTarget, 0.5f);
  // State 2 is set by hand to stand for a blend under way; a new weight of 0.9 must then leave the
  // target at 0.5.
  ik.blendState = 2;
  EXPECT_TRUE(ik.IsFbIkBlending());
  ik.SetFbIkControl(0.9f);
  EXPECT_EQ(ik.blendTarget, 0.5f) << "a requested blend is not restarted";
  // A weight near zero of either sign ends the request. The next call proves it: 0.9 is accepted
  // as the target, which state 2 refused just before.
  ik.SetFbIkControl(-1e-6f);
  EXPECT_EQ(ik.pendingWord, -1);
  ik.SetFbIkControl(0.9f);
  EXPECT_EQ(ik.blendTarget, 0.9f);

  // A weight that is no number is neither a weight nor within the float
  // step: no blend starts towards it and the idle mark stays.
  CActFuncModelFbIkInter idle;
  // Ordered comparisons with NaN are false, so a check written as "not within the step" would let
  // it through as a weight.
  idle.SetFbIkControl(std::nanf(""));
  EXPECT_EQ(idle.blendState, 0);
  EXPECT_EQ(idle.pendingWord, -1);
  EXPECT_EQ(idle.blendTarget, 0.0f);
}

// Status whose mount can be set per case; the flag functions reach the horse record through this
// override.
class HorseStatus : public CActModuleStatusBase {
 public:
  int32_t GetVehicleId() override { return vehicle; }
  int32_t vehicle = -1;
};

TEST(FbIkObjectTest, CharaFlagsReadTheHorseRecordOfTheStatus) {
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  // The stub returns the horse id itself as the flag byte, so each vehicle number in the table is
  // also its bit pattern. Ids outside 0 to 279 have no record and leave the output unwritten.
  services->horseRecordFlags = [](int32_t horse, uint8_t* out) {
    if (horse < 0 || horse >= 280) return false;
    *out = static_cast<uint8_t>(horse);
    return true;
  };
  // 0x40 is bit 6 and 0x20 is bit 5. With both set, as in 0x60 and 0xE0, bit 6 wins and the "only"
  // check fails. For -1 the low byte would have both bits set, so its two false results depend on
  // the failed lookup being honoured.
  const struct {
    int32_t vehicle;
    bool flag6;
    bool flag5Only;
  } cases[] = {{0x40, true, false}, {0x20, false, true}, {0x60, true, false}, {0x1F, false, false},
               {0xE0, true, false}, {-1, false, false},  {280, false, false}};
  HorseStatus status;
  for (const auto& c : cases) {
    status.vehicle = c.vehicle;
    EXPECT_EQ(IsCharaFlag6Set(&status), c.flag6) << c.vehicle;
    EXPECT_EQ(IsCharaFlag5Only(&status), c.flag5Only) << c.vehicle;
  }
  EXPECT_FALSE(IsCharaFlag6Set(nullptr));
  EXPECT_FALSE(IsCharaFlag5Only(nullptr));

  // Both ends of the range belong to it: 94 and 106 pass, 93 and 107 do not.
  for (int32_t kind : {93, 94, 106, 107}) {
    status.kind = kind;
    EXPECT_EQ(IsStatusKind94To106(&status), kind >= 94 && kind <= 106) << kind;
  }
  EXPECT_FALSE(IsStatusKind94To106(nullptr));
}

// Valid indices form two blocks, 0 to 149 and 300 to 449. The gap between them is as invalid as
// the outside, so one upper bound check is not enough.
TEST(FbIkLookTargetTest, SourcesAndTargetsAreActorsOrEventObjects) {
  const struct {
    int32_t index;
    bool valid;
  } cases[] = {{-1, false}, {0, true}, {149, true}, {150, false}, {299, false},
               {300, true}, {449, true}, {450, false}};
  for (const auto& c : cases) EXPECT_EQ(IsFbIkLookIndex(c.index), c.valid) << c.index;
  EXPECT_EQ(FbIkLookTargetRaise(true), 150.0f);
  EXPECT_EQ(FbIkLookTargetRaise(false), 20.0f);
}

// Yaw is measured from +z towards +x, so a direction along +x gives a quarter turn. The heading is
// then subtracted and the result wrapped: a direction at -3 seen from a heading of 3 ends at about
// 0.283.
TEST(FbIkLookTargetTest, TurnsTowardsTheTargetRelativeToTheHeading) {
  constexpr float kTolerance = 1e-5f;
  const float p = 0.4f;
  const struct {
    const char* name;
    hxgl::S_VECTOR4 direction;
    float facing;
    float yaw;       // the goal's relative yaw
    float anglesY;   // the turn's vertical-axis angle
    float anglesX;   // the turn's tilt (level heading only)
  } cases[] = {
      {"straight ahead", {0, 0, 10, 0}, 0.0f, 0.0f, 0.0f, 0.0f},
      {"to the side", {10, 0, 0, 0}, 0.0f, 1.5707964f, 1.5707964f, 0.0f},
      // -3 - 3 = -6 wraps up by a full turn.
      {"wraps below -pi", {std::sin(-3.0f), 0, std::cos(-3.0f), 0}, 3.0f, -6.0f + 6.2831855f, -6.0f + 6.2831855f, 0.0f},
      // 3 - (-3) = 6 wraps down by a full turn.
      {"wraps above pi", {std::sin(3.0f), 0, std::cos(3.0f), 0}, -3.0f, 6.0f - 6.2831855f, 6.0f - 6.2831855f, 0.0f},
      // Looking down by p: pitch asin(-d.y) = p, the tilt is -p about x.
      {"looks down", {0, -std::sin(p) * 5, std::cos(p) * 5, 0}, 0.0f, 0.0f, 0.0f, -p},
  };
  for (const auto& c : cases) {
    FbIkLookPoints points;
    // A source away from the origin makes sure the direction is taken as target minus source and
    // not from the target alone.
    points.source = {100, 50, -20, 1};
    points.target = {100 + c.direction.x, 50 + c.direction.y, -20 + c.direction.z, 1};
    points.facing = c.facing;
    FbIkLookAim aim;
    ComputeLookTarget(points, &aim);
    EXPECT_NEAR(aim.yaw, c.yaw, kTolerance) << c.name;
    // The wrapped range is open at -pi and closed at pi, so a half turn has a single
    // representation.
    EXPECT_GT(aim.yaw, -3.1415927f) << c.name;
    EXPECT_LE(aim.yaw, 3.1415927f) << c.name;
    EXPECT_NEAR(aim.angles.y, c.anglesY, kTolerance) << c.name;
    EXPECT_NEAR(aim.angles.x, c.anglesX, kTolerance) << c.name;
  }
}

TEST(FbIkLookTargetTest, ATurnedHeadingTiltsAboutItsOwnSideAxis) {
  // Facing a quarter turn and looking down ahead of the heading: the turn
  // is the tilt by -pitch about the heading's side axis (as the level
  // "looks down" case: angle -p about x), so the side axis stays put and
  // the heading's forward axis tilts by -p.
  const float p = 0.3f;
  const float f = 1.5707964f;
  FbIkLookPoints points;
  // This direction already has unit length and lies a quarter turn round, the same as the heading,
  // so the relative yaw is 0 and only the tilt remains.
  points.target = {std::cos(p), -std::sin(p), 0, 1};
  points.facing = f;
  FbIkLookAim aim;
  ComputeLookTarget(points, &aim);
  EXPECT_NEAR(aim.yaw, 0.0f, 1e-5f);
  // The angles are checked through the matrix they build, because a tilt about a turned axis need
  // not show up in one angle. At this heading the side axis is (0, 0, -1) and the forward axis (1,
  // 0, 0).
  hxgl::S_MATRIX44 turn;
  MakeEulerRotationMatrix(&turn, &aim.angles);
  const hxgl::S_VECTOR4 side{std::cos(f), 0, -std::sin(f), 0};
  const hxgl::S_VECTOR4 forward{std::sin(f), 0, std::cos(f), 0};
  hxgl::S_VECTOR4 kept;
  hxgl::S_VECTOR4 tilted;
  hxgl::Vec3TransformNormal(&kept, &turn, &side);
  hxgl::Vec3TransformNormal(&tilted, &turn, &forward);
  EXPECT_NEAR(kept.x, side.x, 1e-5f);
  EXPECT_NEAR(kept.y, 0.0f, 1e-5f);
  EXPECT_NEAR(kept.z, side.z, 1e-5f);
  EXPECT_NEAR(tilted.x, std::cos(p), 1e-5f);
  EXPECT_NEAR(tilted.y, std::sin(p), 1e-5f);
  EXPECT_NEAR(tilted.z, 0.0f, 1e-5f);
}

TEST(FbIkLookTargetTest, ADegenerateDirectionGivesNoTurn) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first target equals the source, giving a direction of zero length; the second makes the
  // direction NaN. Neither can be normalised.
  for (const hxgl::S_VECTOR4& target : {hxgl::S_VECTOR4{3, 4, 5, 1}, hxgl::S_VECTOR4{nan, 0, 0, 1}}) {
    FbIkLookPoints points;
    points.source = {3, 4, 5, 1};
    points.target = target;
    FbIkLookAim aim;
    // The preset 9 shows that the function writes the zero itself and does not just leave the
    // output alone.
    aim.yaw = 9.0f;
    ComputeLookTarget(points, &aim);
    EXPECT_EQ(aim.yaw, 0.0f);
    EXPECT_NEAR(aim.angles.x, 0.0f, 1e-6f);
    EXPECT_NEAR(aim.angles.y, 0.0f, 1e-6f);
    EXPECT_NEAR(aim.angles.z, 0.0f, 1e-6f);
  }
}

// Event-scene objects 300 and 301 stand apart on the ground; the camera
// hangs above the origin.
hxgl::S_VECTOR4 LookSceneObjectPosition(int32_t index) {
  return index == 300 ? hxgl::S_VECTOR4{10, 0, 20, 1} : hxgl::S_VECTOR4{10, 0, 120, 1};
}
hxgl::S_VECTOR4 LookSceneObjectRotation(int32_t index) { return {0, index == 300 ? 0.5f : 0.0f, 0, 0}; }
// Only slot 0 has a camera; for other slots the output stays untouched.
bool LookSceneCamera(int32_t slot, hxgl::S_VECTOR4* out) {
  if (slot != 0) return false;
  *out = {0, 500, 0, 1};
  return true;
}

// A 13-bone pose whose head (bone 12) sits 160 above the root.
hxgl::CPose* LookHeadPose(hxgl::IMemoryAllocator* allocator) {
  hxgl::CPose* pose = hxgl::CPose::Create(allocator, 13);
  if (pose == nullptr) return nullptr;
  hxgl::S_BONE_TRANSFORM locals[13];
  int32_t parents[13];
  // Each bone hangs directly from the root with no rotation and unit scale, so the head's offset
  // set below is also its position relative to the root.
  for (int32_t i = 0; i < 13; ++i) {
    locals[i] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    parents[i] = i == 0 ? -1 : 0;
  }
  locals[12].translation = {0, 160, 0, 0};
  pose->SetLocalTransforms(locals, parents);
  return pose;
}

// Both ends are resolved from indices, and the result tells three outcomes apart: resolved,
// nothing usable to look from or at, and a valid source index whose slot is empty.
TEST(FbIkLookTargetTest, IndicesResolveToTheirScenePointsOrTheCamera) {
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  services->demoActorPosition = &LookSceneObjectPosition;
  services->demoActorRotation = &LookSceneObjectRotation;
  services->cameraEye = &LookSceneCamera;
  TestAllocator allocator;
  hxgl::CPose* pose = LookHeadPose(&allocator);
  ASSERT_NE(pose, nullptr);

  FbIkLookPoints points;
  ASSERT_EQ(ResolveFbIkLookPoints(300, 301, pose, 12, &points), FBIK_LOOK_RESOLVED);
  EXPECT_EQ(points.source.z, 20.0f);
  EXPECT_EQ(points.target.z, 120.0f);
  EXPECT_EQ(points.target.y, 0.0f) << "an event object is looked at where it stands";
  EXPECT_EQ(points.facing, 0.5f) << "the yaw of the object's rotation";

  // No target: the camera, from the head.
  ASSERT_EQ(ResolveFbIkLookPoints(300, -1, pose, 12, &points), FBIK_LOOK_RESOLVED);
  // The source is now the head in the scene: object 300 at (10, 0, 20) plus the bone's 160 of
  // height gives (10, 160, 20).
  EXPECT_EQ(points.target.y, 500.0f);
  EXPECT_EQ(points.source.x, 10.0f);
  EXPECT_EQ(points.source.y, 160.0f);
  EXPECT_EQ(points.source.z, 20.0f);

  // An actor target (slot 7, empty here: the zero point) is raised to its
  // body, or to its head while the game state asks for it.
  ASSERT_EQ(ResolveFbIkLookPoints(300, 7, pose, 12, &points), FBIK_LOOK_RESOLVED);
  EXPECT_EQ(points.target.y, 20.0f);
  // The height choice is asked for on each resolve, so swapping the service changes the next
  // result from 0 + 20 to 0 + 150.
  services->lookAtHeadHeight = [] { return true; };
  ASSERT_EQ(ResolveFbIkLookPoints(300, 7, pose, 12, &points), FBIK_LOOK_RESOLVED);
  EXPECT_EQ(points.target.y, 150.0f);

  for (int32_t source : {-1, 150, 299, 450}) {
    EXPECT_EQ(ResolveFbIkLookPoints(source, 301, pose, 12, &points), FBIK_LOOK_NONE) << source;
  }
  // An empty slot is treated differently by role: as a target, slot 7 above still resolved to the
  // zero point, but a source without an actor cannot.
  EXPECT_EQ(ResolveFbIkLookPoints(5, 301, pose, 12, &points), FBIK_LOOK_EMPTY) << "no actor in the source's slot";
  services->cameraEye = [](int32_t, hxgl::S_VECTOR4*) { return false; };
  EXPECT_EQ(ResolveFbIkLookPoints(300, -1, pose, 12, &points), FBIK_LOOK_NONE) << "no camera to look at";
  pose->Release();
}

TEST(FbIkLookTargetTest, CommonTakesTheTurnIntoItsLookTarget) {
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  services->demoActorPosition = &LookSceneObjectPosition;
  services->demoActorRotation = &LookSceneObjectRotation;
  CActFuncModelFbIkCommon ik;
  // Clearing drops the chosen source but keeps the angles, so the 0.7 must still be there after
  // the failed compute.
  ik.SetLookTarget(0.7f, 0.1f, 0.0f, 0.0f);
  ik.ClearLookTarget();
  EXPECT_FALSE(ik.ComputeLookTarget(nullptr, 12)) << "no source: the look target stays";
  EXPECT_EQ(ik.lookTarget[0], 0.7f);
  EXPECT_EQ(ik.look.valid, 0);

  ik.look.source = 300;
  ik.look.target = 301;
  // No pose is needed between two event objects. The expected angles come from the same two free
  // functions run by hand, which is why they are compared exactly.
  ASSERT_TRUE(ik.ComputeLookTarget(nullptr, 12));
  FbIkLookPoints points;
  ASSERT_EQ(ResolveFbIkLookPoints(300, 301, nullptr, 12, &points), FBIK_LOOK_RESOLVED);
  FbIkLookAim aim;
  ComputeLookTarget(points, &aim);
  EXPECT_EQ(ik.lookTarget[0], aim.angles.x) << "the turn's angles, as the rotate request takes them";
  EXPECT_EQ(ik.lookTarget[1], aim.angles.y);
  EXPECT_EQ(ik.lookTarget[2], aim.angles.z);
  // Object 301 lies straight along +z from 300, so its yaw is 0, and the heading of 0.5 leaves
  // -0.5.
  EXPECT_NEAR(ik.look.yawWord, -0.5f, 1e-5f) << "straight ahead less the heading";
  EXPECT_EQ(ik.look.valid, 1);

  // Unlike a missing source, which keeps the old angles, a source slot without an actor fails and
  // also resets them to zero.
  ik.look.source = 5;  // an actor slot with no actor
  EXPECT_FALSE(ik.ComputeLookTarget(nullptr, 12));
  for (float angle : ik.lookTarget) EXPECT_EQ(angle, 0.0f);
}

}  // namespace
