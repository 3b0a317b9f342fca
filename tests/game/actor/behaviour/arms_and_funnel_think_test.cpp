// The per-frame steps of the siege arms and the following vehicle on a
// real actor manager: stick range and angle aiming within the arms type's
// limits, the landing point over the battle grid and the stage walls, the
// automatic turn, the wheels; the vehicle's hysteresis, formation point and
// the answer of the followed player.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <set>

#include "engine/core/frame_timer.h"
#include "game/actor/behaviour/act_module_behavior_arms.h"
#include "game/actor/behaviour/act_module_behavior_vehicle_funnel.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "tests/support/pooled_actor_manager_test.h"

namespace {

class MachineAction : public CActModuleActionBase {
 public:
  bool TestActionState(int32_t code) override { return states.count(code) != 0; }
  int32_t GetRunningNodeType() override { return nodeType; }
  std::set<int32_t> states;
  int32_t nodeType = -1;
};

class StickInput : public CActModuleInputBase {
 public:
  int32_t GetStickX() override { return x; }
  int32_t GetStickY() override { return y; }
  int32_t GetStick2X() override { return x2; }
  int32_t GetStick2Y() override { return y2; }
  float GetDirection() override { return direction; }
  void SetDirection(float angle, uint32_t strength) override {
    steered = angle;
    steerStrength = strength;
  }
  int32_t x = 0, y = 0, x2 = 0, y2 = 0;
  float direction = 0.0f;
  float steered = -100.0f;
  uint32_t steerStrength = 0;
};

class ModelStatus : public CActModuleStatusBase {
 public:
  int32_t GetModelId() override { return 3; }
};

template <typename Behavior>
using MachineActorOf = CActDataTmpl<MachineAction, CActModuleCollisionBase, StickInput, CActModuleModelBase,
                             CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase, Behavior,
                             ModelStatus>;
using ArmsActor = MachineActorOf<CActModuleBehaviorArms>;
using FunnelActor = MachineActorOf<CActModuleBehaviorVehicleFunnel>;
using PlayerActor = MachineActorOf<CActModuleBehaviorBase>;

struct ArmsWorld {
  bool limits = true;
  // Range aiming: 500..2,500 units; angle aiming: -10..45 degrees. Yaw
  // within 30 degrees either way.
  ActorArmsAimLimits record{2500, 500, 30, -30};
  bool wall = false;
  hxgl::S_VECTOR4 wallAt{};
  float wallNormalY = 0.0f;
  float refuseBeyondZ = 1e9f;  // the grid value changes there and the crossing is refused
  float groundHeight = 40.0f;
  float gridHeight = 10.0f;
};

ArmsWorld& Machine() {
  static ArmsWorld world;
  return world;
}

constexpr float kDegree = 0.017453292f;

class ArmsThinkTest : public PooledActorManagerTest {
 protected:
  void SetUp() override {
    Machine() = ArmsWorld{};
    services_->armsAimLimits = [](int32_t model, ActorArmsAimLimits* out) {
      if (!Machine().limits || model != 3) return false;
      *out = Machine().record;
      return true;
    };
    services_->stageWallHit = [](const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, uint32_t mask,
                                 hxgl::S_VECTOR4* hit, hxgl::S_VECTOR4* normal) {
      if (!Machine().wall || mask != 4) return false;
      *hit = Machine().wallAt;
      *normal = hxgl::S_VECTOR4{0.0f, Machine().wallNormalY, 0.0f, 0.0f};
      return true;
    };
    services_->gridCellInfluence = [](const hxgl::S_VECTOR4* point) -> int32_t {
      return point->z > Machine().refuseBeyondZ ? 1 : 0;
    };
    services_->gridCrossingAllowed = [](int32_t, int32_t, int32_t, int32_t, bool, bool) { return false; };
    services_->groundHeightAt = [](const hxgl::S_VECTOR4*, hxgl::S_VECTOR4*, int32_t*) { return Machine().groundHeight; };
    services_->stageGridHeightAt = [](const hxgl::S_VECTOR4*) { return Machine().gridHeight; };
    services_->playerActorIndex = [](int32_t player) -> int32_t { return player == 0 ? 300 : -1; };
    StartManager(
        [](int32_t) -> uint32_t {
          return static_cast<uint32_t>(std::max({sizeof(ArmsActor), sizeof(FunnelActor), sizeof(PlayerActor)}));
        },
        [](int32_t kind, void* block) -> CActDataBase* {
          if (kind == 43) return new (block) ArmsActor();
          if (kind == 48) return new (block) FunnelActor();
          return new (block) PlayerActor();
        });
    if (HasFatalFailure()) return;
    ASSERT_TRUE(SetFrameRate(2));  // 30 frames a second
    step_ = ActorFrameStep();
    ASSERT_GT(step_, 0.0f);
  }

  template <typename Actor>
  Actor* Place(int32_t kind, int32_t index, hxgl::S_VECTOR4 at) {
    auto* actor = static_cast<Actor*>(PlaceTestActor(manager_, kind, index));
    if (actor == nullptr) return nullptr;
    actor->behaviour.status = &actor->status;
    actor->position.Position = at;
    return actor;
  }

  ArmsActor* Arms(int32_t mode) {
    ArmsActor* arms = Place<ArmsActor>(43, next_++, hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f});
    if (arms != nullptr) arms->behaviour.aimMode = mode;
    return arms;
  }

  void TearDown() override {
    SetFrameRate(0);
    PooledActorManagerTest::TearDown();
  }

  float step_ = 0.0f;
  int32_t next_ = 0;
};

TEST_F(ArmsThinkTest, RangeAimFollowsTheStickWithinTheLimitsAndLandsOnTheGround) {
  ArmsActor* arms = Arms(ARMS_AIM_RANGE_MOVE);
  ASSERT_NE(arms, nullptr);
  CActModuleBehaviorArms& aim = arms->behaviour;
  aim.range = 1000.0f;
  arms->input.y = -127;  // up lengthens the range, at full speed 3 x 30 per tick
  aim.Think();
  EXPECT_FLOAT_EQ(aim.range, 1000.0f + step_ * 90.0f);
  EXPECT_FLOAT_EQ(aim.aimTarget.z, aim.range);
  EXPECT_FLOAT_EQ(aim.aimTarget.y, Machine().groundHeight);  // the higher of the two heights
  EXPECT_EQ(aim.aimOnGround, 1);
  EXPECT_EQ(aim.aimMoved, 0);  // the range is no angle

  // On walkable ground the stick runs at half speed; the range stops at its limits.
  const float before = aim.range;
  aim.Think();
  EXPECT_FLOAT_EQ(aim.range, std::min(before + step_ * 45.0f, 2500.0f));
  arms->input.y = 127;
  for (int i = 0; i < 200; ++i) aim.Think();
  EXPECT_FLOAT_EQ(aim.range, 500.0f);

  // Sideways turns the yaw, kept within its bounds; a small push does nothing.
  arms->input.y = 0;
  arms->input.x = -127;
  aim.Think();
  EXPECT_GT(aim.yaw, 0.0f);
  // A fixed sideways step seen from the range: slower the farther out.
  EXPECT_NEAR(aim.yaw, std::atan2(step_ * 45.0f, 500.0f), 1e-6f);
  EXPECT_EQ(aim.aimMoved, 1);
  for (int i = 0; i < 2000; ++i) aim.Think();
  EXPECT_NEAR(aim.yaw, 30.0f * kDegree, 1e-6f);
  const float yaw = aim.yaw;
  arms->input.x = 59;
  aim.Think();
  EXPECT_EQ(aim.yaw, yaw);
  EXPECT_EQ(aim.aimMoved, 0);
}

TEST_F(ArmsThinkTest, RangeAimLandsOnTheGroundWithTheDefaultGroundQuery) {
  // The ground query as it stands before the stage installs its own.
  services_->groundHeightAt = ActorServices{}.groundHeightAt;
  ArmsActor* arms = Arms(ARMS_AIM_RANGE_MOVE);
  ASSERT_NE(arms, nullptr);
  arms->behaviour.range = 1000.0f;
  arms->behaviour.Think();
  EXPECT_FLOAT_EQ(arms->behaviour.aimTarget.z, 1000.0f);
  EXPECT_FLOAT_EQ(arms->behaviour.aimTarget.y, Machine().gridHeight);
  EXPECT_EQ(arms->behaviour.aimOnGround, 1);
}

TEST_F(ArmsThinkTest, TheLandingStopsAtARefusedGridCrossingOrAtAWall) {
  // The walk from 1,500 up down to the target goes in steps of 50 along
  // the slant; a refused crossing stops it at the start of its step.
  const float perStep = 50.0f * 1500.0f / std::hypot(1500.0f, 1500.0f);
  const struct {
    const char* name;
    float refuseBeyondZ;
    bool wall;
    float normalY;
    float wantZ;
    uint8_t onGround;
  } cases[] = {
      {"refused crossing", 1220.0f, false, 0.0f, perStep * std::floor(1220.0f / perStep), 0},
      {"steep wall", 1e9f, true, 0.3f, 1500.0f, 0},
      {"walkable slope", 1e9f, true, 0.9f, 1500.0f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine().refuseBeyondZ = c.refuseBeyondZ;
    Machine().wall = c.wall;
    Machine().wallNormalY = c.normalY;
    Machine().wallAt = hxgl::S_VECTOR4{0.0f, 0.0f, 900.0f, 1.0f};
    ArmsActor* arms = Arms(ARMS_AIM_RANGE_SECOND);
    ASSERT_NE(arms, nullptr);
    arms->behaviour.range = 1500.0f;
    arms->input.y = 127;  // the first stick is not this mode's
    arms->behaviour.Think();
    EXPECT_EQ(arms->behaviour.range, 1500.0f);
    EXPECT_NEAR(arms->behaviour.aimTarget.z, c.wantZ, 1e-2f);
    EXPECT_NE(arms->behaviour.aimTarget.y, Machine().groundHeight);  // not laid on the ground
    EXPECT_EQ(arms->behaviour.aimOnGround, c.onGround);
  }
}

TEST_F(ArmsThinkTest, TheAimHoldsWhileTheMachineMovesOrWithoutItsLimits) {
  ArmsActor* moving = Arms(ARMS_AIM_RANGE_MOVE);
  ArmsActor* unlimited = Arms(ARMS_AIM_ANGLE_MOVE);
  ASSERT_NE(moving, nullptr);
  ASSERT_NE(unlimited, nullptr);
  moving->action.nodeType = 8;
  moving->behaviour.range = 1000.0f;
  moving->input.y = -127;
  moving->behaviour.Think();
  EXPECT_EQ(moving->behaviour.range, 1000.0f);
  EXPECT_EQ(moving->behaviour.aimTarget.w, 1.0f);
  EXPECT_EQ(moving->behaviour.aimTarget.z, 0.0f);

  Machine().limits = false;
  unlimited->input.x = 127;
  unlimited->input.y = 127;
  unlimited->behaviour.Think();
  EXPECT_EQ(unlimited->behaviour.yaw, 0.0f);
  EXPECT_EQ(unlimited->behaviour.pitch, 0.0f);
}

TEST_F(ArmsThinkTest, AngleAimLooksTwoThousandAheadOrAtTheFirstWallPastAThousand) {
  Machine().record = ActorArmsAimLimits{45, -10, 30, -30};
  ArmsActor* arms = Arms(ARMS_AIM_ANGLE_MOVE);
  ASSERT_NE(arms, nullptr);
  CActModuleBehaviorArms& aim = arms->behaviour;
  arms->input.y = 127;  // pitch grows (the forward axis turns down)
  aim.Think();
  const float pitch = step_ * 3.0f * 0.008726646f;
  EXPECT_NEAR(aim.pitch, pitch, 1e-6f);
  EXPECT_NEAR(aim.aimTarget.y, 50.0f - 2000.0f * std::sin(pitch), 1e-2f);
  EXPECT_NEAR(aim.aimTarget.z, 2000.0f * std::cos(pitch), 1e-2f);
  for (int i = 0; i < 5000; ++i) aim.Think();
  EXPECT_NEAR(aim.pitch, 45.0f * kDegree, 1e-6f);  // the upper pitch bound
  arms->input.y = -127;
  for (int i = 0; i < 5000; ++i) aim.Think();
  EXPECT_NEAR(aim.pitch, -10.0f * kDegree, 1e-6f);

  Machine().wall = true;
  Machine().wallAt = hxgl::S_VECTOR4{0.0f, 40.0f, 1500.0f, 1.0f};
  aim.Think();
  EXPECT_EQ(aim.aimTarget.z, 1500.0f);
}

TEST_F(ArmsThinkTest, TheAimIsPitchedFirstThenTurnedByItsYawFromTheMachinesFacing) {
  Machine().record = ActorArmsAimLimits{45, -10, 30, -30};
  const struct {
    const char* name;
    int32_t mode;
    float facing, yaw, pitch;
  } cases[] = {
      {"angle aim, facing +x", ARMS_AIM_ANGLE_MOVE, 1.5707964f, 0.3f, 0.2f},
      {"angle aim, facing back left", ARMS_AIM_ANGLE_SECOND, -2.5f, -0.4f, -0.15f},
      {"range aim, facing +x", ARMS_AIM_RANGE_MOVE, 1.5707964f, 0.3f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArmsActor* arms = Arms(c.mode);
    ASSERT_NE(arms, nullptr);
    arms->position.Rotation.y = c.facing;
    arms->behaviour.yaw = c.yaw;
    arms->behaviour.pitch = c.pitch;
    arms->behaviour.range = 1000.0f;
    arms->behaviour.Think();  // the sticks at rest: the aim only points
    const float turn = c.facing + c.yaw;
    const hxgl::S_VECTOR4& target = arms->behaviour.aimTarget;
    if (c.mode == ARMS_AIM_RANGE_MOVE) {
      EXPECT_NEAR(target.x, 1000.0f * std::sin(turn), 1e-2f);
      EXPECT_NEAR(target.z, 1000.0f * std::cos(turn), 1e-2f);
      continue;
    }
    // (0, 0, 1) about x by the pitch (down for a positive pitch), then about y.
    EXPECT_NEAR(target.x, 2000.0f * std::sin(turn) * std::cos(c.pitch), 1e-2f);
    EXPECT_NEAR(target.y, 50.0f - 2000.0f * std::sin(c.pitch), 1e-2f);
    EXPECT_NEAR(target.z, 2000.0f * std::cos(turn) * std::cos(c.pitch), 1e-2f);
  }

  // The automatic yaw is counted from the facing too: a target straight
  // ahead of a machine facing +x needs no turn.
  ArmsActor* automatic = Arms(ARMS_AIM_AUTO_YAW);
  ASSERT_NE(automatic, nullptr);
  automatic->position.Rotation.y = 1.5707964f;
  const hxgl::S_VECTOR4 ahead{1000.0f, 200.0f, 0.0f, 1.0f};
  automatic->behaviour.SetAimTarget(&ahead);
  automatic->behaviour.Think();
  EXPECT_NEAR(automatic->behaviour.yaw, 0.0f, 1e-6f);
  EXPECT_EQ(automatic->behaviour.aimMoved, 0);
}

TEST_F(ArmsThinkTest, AutomaticAimTurnsTowardsItsTargetAHalfDegreePerTick) {
  Machine().record = ActorArmsAimLimits{45, -10, 30, -30};
  ArmsActor* arms = Arms(ARMS_AIM_AUTO_YAW);
  ArmsActor* both = Arms(ARMS_AIM_AUTO_YAW_PITCH);
  ASSERT_NE(arms, nullptr);
  ASSERT_NE(both, nullptr);
  const hxgl::S_VECTOR4 target{1000.0f, 200.0f - 1000.0f, 1000.0f, 1.0f};  // 45 degrees right, 35 down
  arms->behaviour.SetAimTarget(&target);
  both->behaviour.SetAimTarget(&target);
  arms->behaviour.Think();
  both->behaviour.Think();
  const float most = step_ * 0.008726646f;
  EXPECT_NEAR(arms->behaviour.yaw, most, 1e-6f);
  EXPECT_EQ(arms->behaviour.pitch, 0.0f);
  EXPECT_NEAR(both->behaviour.pitch, most, 1e-6f);
  for (int i = 0; i < 5000; ++i) both->behaviour.Think();
  EXPECT_NEAR(both->behaviour.yaw, 30.0f * kDegree, 1e-5f);  // held at the yaw bound
  EXPECT_NEAR(both->behaviour.pitch, std::atan2(1000.0f, std::sqrt(2.0f) * 1000.0f), 1e-4f);
}

TEST_F(ArmsThinkTest, TheWheelsTurnByTheMachinesMove) {
  const struct {
    const char* name;
    std::set<int32_t> states;
    int32_t nodeType;
    float direction;
    float left, right;
  } cases[] = {
      {"standing", {}, -1, 0.0f, 0.0f, 0.0f},
      {"rolling", {12}, -1, 0.0f, 0.1f, 0.1f},
      {"moving node", {}, 6, 0.0f, 0.1f, 0.1f},
      {"backing", {12, 35}, -1, 0.0f, -0.05f, -0.05f},
      {"turning left", {12, 34}, -1, -1.0f, 0.05f, -0.05f},
      {"turning right", {12, 34}, -1, 1.0f, -0.05f, 0.05f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArmsActor* arms = Arms(ARMS_AIM_IDLE);
    ASSERT_NE(arms, nullptr);
    arms->action.states = c.states;
    arms->action.nodeType = c.nodeType;
    arms->input.direction = c.direction;
    arms->behaviour.Think();
    EXPECT_FLOAT_EQ(arms->behaviour.leftWheel, c.left);
    EXPECT_FLOAT_EQ(arms->behaviour.rightWheel, c.right);
  }
}

TEST_F(ArmsThinkTest, TheVehicleMovesBeyondItsStartDistancesAndRestsWithinItsStopDistances) {
  PlayerActor* player = Place<PlayerActor>(0, 300, hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f});
  FunnelActor* vehicle = Place<FunnelActor>(48, 600, hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_NE(player, nullptr);
  ASSERT_NE(vehicle, nullptr);
  CActModuleBehaviorVehicleFunnel& follow = vehicle->behaviour;
  follow.followedPlayer = 0;
  constexpr uint32_t kBoth = kFunnelMovingAcross | kFunnelMovingUp;
  // The follow point is 250 above the player at the origin.
  const struct {
    const char* name;
    uint32_t before;
    float away, below;
    uint32_t after;
  } cases[] = {
      {"resting at 999 and 50", 0, 999.0f, 50.0f, 0},
      {"resting at 1,001 and 51", 0, 1001.0f, 51.0f, kBoth},
      {"moving at 100 and 20", kBoth, 100.0f, 20.0f, kBoth},
      {"moving at 99 and 19", kBoth, 99.0f, 19.0f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    follow.followFlags = c.before;
    vehicle->position.Position = hxgl::S_VECTOR4{0.0f, 250.0f - c.below, c.away, 1.0f};
    follow.Think();
    EXPECT_EQ(follow.followFlags, c.after);
  }
}

TEST_F(ArmsThinkTest, TheVehicleFollowsItsPlayerWithHysteresis) {
  PlayerActor* player = Place<PlayerActor>(0, 300, hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f});
  FunnelActor* vehicle = Place<FunnelActor>(48, 600, hxgl::S_VECTOR4{0.0f, 320.0f, 1200.0f, 1.0f});
  ASSERT_NE(player, nullptr);
  ASSERT_NE(vehicle, nullptr);
  CActModuleBehaviorVehicleFunnel& follow = vehicle->behaviour;
  follow.followedPlayer = 0;

  follow.Think();  // 1,200 away and 70 above the follow point: both start
  EXPECT_EQ(follow.followFlags, kFunnelMovingAcross | kFunnelMovingUp);
  EXPECT_EQ(vehicle->input.steered, -100.0f);  // the first Think only starts the moves
  follow.Think();
  EXPECT_NEAR(vehicle->input.steered, std::atan2(0.0f, -1200.0f), 1e-6f);
  EXPECT_EQ(vehicle->input.steerStrength, 14400u);
  EXPECT_FLOAT_EQ(vehicle->position.Position.y, 319.0f);  // one unit a Think

  vehicle->position.Position = hxgl::S_VECTOR4{50.0f, 260.0f, 0.0f, 1.0f};
  follow.Think();
  EXPECT_EQ(follow.followFlags, 0u);
  vehicle->position.Position = hxgl::S_VECTOR4{900.0f, 290.0f, 0.0f, 1.0f};
  follow.Think();  // within 1,000 and 50: it stays
  EXPECT_EQ(follow.followFlags, 0u);

  // Holding formation: a point 1,500 ahead of the player, steps of 4.
  vehicle->action.states = {21};
  player->position.Rotation.y = 0.0f;
  player->action.states = {21};
  follow.Think();
  EXPECT_EQ(follow.followFlags, kFunnelMovingAcross | kFunnelMovingUp | kFunnelFormationTaken |
                                    kFunnelPlayerInFormation);
  EXPECT_FLOAT_EQ(follow.formationPoint.z, 1500.0f);
  EXPECT_FLOAT_EQ(follow.formationPoint.y, 150.0f);
  EXPECT_FLOAT_EQ(vehicle->position.Position.y, 286.0f);
  // The node data's conditions read the flags as the state word and the
  // formation point as the goal.
  CActModuleBehaviorBase& asBehaviour = follow;
  EXPECT_EQ(asBehaviour.GetStateWord(), follow.followFlags);
  EXPECT_EQ(asBehaviour.GetGoalPoint(), &follow.formationPoint);
  player->position.Position.x = 5000.0f;  // taken once: the point stays
  follow.Think();
  EXPECT_FLOAT_EQ(follow.formationPoint.x, 0.0f);
  vehicle->action.states = {};
  player->action.states = {};
  follow.Think();
  EXPECT_EQ(follow.followFlags & (kFunnelFormationTaken | kFunnelPlayerInFormation), 0u);

  // A new formation is taken ahead of where the player now faces.
  player->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  player->position.Rotation.y = 1.5707964f;
  vehicle->action.states = {21};
  follow.Think();
  EXPECT_NEAR(follow.formationPoint.x, 1500.0f, 1e-2f);
  EXPECT_NEAR(follow.formationPoint.z, 0.0f, 1e-2f);
}

}  // namespace
