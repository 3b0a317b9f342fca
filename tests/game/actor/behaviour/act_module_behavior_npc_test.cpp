// The officer behaviour on a real actor manager: the climb from finding a
// ladder to leaving it, the users a ladder counts, the player's own rules,
// the mount evaluation's sides and refusals, and the player's near gimmick
// and one-frame pending actor.

#include "game/actor/behaviour/act_module_behavior_npc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <set>

#include "game/actor/behaviour/act_module_behavior_pc.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/support/pooled_actor_manager_test.h"

namespace {

// Action codes are whatever the test puts in the set, so several can hold at once and an empty set
// means none does. The tests here use 27 for walking up to a ladder and 1 for being on it; the
// behaviour notices a change at its next Think.
class StateAction : public CActModuleActionBase {
 public:
  bool TestActionState(int32_t code) override { return states.count(code) != 0; }
  std::set<int32_t> states;
};

class RouteStatus : public CActModuleStatusBase {
 public:
  int32_t GetGridValue() override { return gridValue; }
  CActDataBase* GetRider() const override { return rider; }
  int32_t gridValue = -1;
  CActDataBase* rider = nullptr;
};

// Every module except the action, the behaviour under test and the status is the plain base. The
// officer and the player therefore differ here in their behaviour type alone, and both can be
// driven through the same StateAction.
template <typename Behavior>
using ActorOf = CActDataTmpl<StateAction, CActModuleCollisionBase, CActModuleInputBase, CActModuleModelBase,
                             CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase, Behavior,
                             RouteStatus>;
using NpcActor = ActorOf<CActModuleBehaviorNpc>;
using PcActor = ActorOf<CActModuleBehaviorPc>;

// One ladder from (0, 0, 1000) up to (0, 500, 1000); what the stage answers.
struct LadderWorld {
  bool present = true;
  // State 1 is the one that passes a search for active ladders; the tests also use 0, which such a
  // search skips, and 3 for a breaking ladder.
  int32_t state = 1;
  int32_t users = 0;
  bool askedActiveOnly = false;
  int32_t searches = 0;
  bool gimmickNear = false;
  hxgl::S_VECTOR4 gimmickAskedAt{};
  // A route node holding 30 or 24 lets the mount standing on it be taken, and one holding 10
  // refuses it.
  int32_t routeState[8] = {30, 30, 30, 30, 30, 30, 30, 30};
  uint8_t mountType = 0;
  bool hasSeat = false;
  float seatYaw = 0.0f;
};

// The service lambdas capture nothing, so they reach the stage through this one static. It
// outlives a single test, which is why SetUp assigns a fresh LadderWorld before anything else.
LadderWorld& World() {
  static LadderWorld world;
  return world;
}

constexpr int32_t kLadder = 7;
constexpr int32_t kOfficerKind = 0;
constexpr int32_t kHorseKind = 46;
constexpr int32_t kMountIndex = 700;  // outside the ranges dropped between requests

class OfficerBehaviourTest : public PooledActorManagerTest {
 protected:
  void SetUp() override {
    World() = LadderWorld{};
    services_->nearestLadder = [](const hxgl::S_VECTOR4* point, bool activeOnly, ActorLadderEntry* out) {
      ++World().searches;
      World().askedActiveOnly = activeOnly;
      // The distance is horizontal and exactly 500 is already out. An officer at z 800 is 200 away
      // and one at z 680 is 320 away, so both get the ladder, and so does one standing at height
      // 520. Any closer limit or height rule seen in the tests is therefore the behaviour's own.
      if (!World().present || std::hypot(point->x, point->z - 1000.0f) >= 500.0f) return false;
      if (activeOnly && World().state != 1) return false;
      out->bottom = hxgl::S_VECTOR4{0.0f, 0.0f, 1000.0f, 1.0f};
      out->top = hxgl::S_VECTOR4{0.0f, 500.0f, 1000.0f, 1.0f};
      // The axis points towards -z, the side on which the tests place their climbers at z 800.
      out->axis = hxgl::S_VECTOR4{0.0f, 0.0f, -1.0f, 0.0f};
      out->ladder = kLadder;
      return true;
    };
    services_->ladderState = [](int32_t n) -> int32_t { return n == kLadder && World().present ? World().state : -1; };
    services_->ladderUsers = [](int32_t n) -> int32_t { return n == kLadder ? World().users : 0; };
    services_->changeLadderUsers = [](int32_t n, int32_t delta) {
      if (n == kLadder) World().users += delta;
    };
    services_->nearOperableGimmick = [](const hxgl::S_VECTOR4* point, ActorNearGimmick* out) {
      // The asked point is stored before the answer is chosen, so a test can check it whether or
      // not a gimmick is near.
      World().gimmickAskedAt = *point;
      if (!World().gimmickNear) return false;
      *out = ActorNearGimmick{12, 34, hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f}};
      return true;
    };
    services_->routeNodeState = [](int32_t node) -> int32_t {
      // Nodes outside the eight entries answer -1, which also keeps a grid value of -1 from
      // indexing the array.
      return node >= 0 && node < 8 ? World().routeState[node] : -1;
    };
    services_->mountTypeFlags = [](int32_t) -> uint8_t { return World().mountType; };
    services_->driveNodeYaw = [](CActDataBase*, float* out) {
      if (!World().hasSeat) return false;
      *out = World().seatYaw;
      return true;
    };
    // The size ignores the kind and takes the larger of the two actor types, so a block can hold
    // whichever one the factory below constructs in it.
    StartManager([](int32_t) -> uint32_t { return static_cast<uint32_t>(std::max(sizeof(NpcActor), sizeof(PcActor))); },
                 [](int32_t kind, void* block) -> CActDataBase* {
                   // Kind 1 becomes a player; other kinds, the horse included, become an NpcActor.
                   // That is why the tests may cast a placed horse to NpcActor.
                   if (kind == 1) return new (block) PcActor();
                   return new (block) NpcActor();
                 });
    // A fatal assertion inside StartManager returns from that function alone, so SetUp has to look
    // for it and stop by itself.
    if (HasFatalFailure()) return;
    GetActorSystemGlobals().frameFlags.store(kActorModeBattle);
  }

  // The template argument must match what the factory builds for the kind, since the cast is
  // unchecked. The result is null when placing fails, so callers assert on it before use.
  template <typename Actor>
  Actor* Place(int32_t kind, int32_t index, hxgl::S_VECTOR4 at, float facing, uint32_t statusFlags = 0) {
    auto* actor = static_cast<Actor*>(PlaceTestActor(manager_, kind, index));
    if (actor == nullptr) return nullptr;
    // The status pointer, flags and pose are all in place before Start runs. Start relies on them:
    // a player placed with flag 0x2 already has side 1 and its own actor index before its first
    // Think.
    actor->behaviour.status = &actor->status;
    actor->status.flags.store(statusFlags);
    actor->position.Position = at;
    actor->position.Rotation.y = facing;
    actor->behaviour.Start();
    return actor;
  }

  // An officer below the ladder, facing it (the ladder lies towards +z).
  NpcActor* Officer(float y = 0.0f) {
    return Place<NpcActor>(kOfficerKind, 5, hxgl::S_VECTOR4{0.0f, y, 800.0f, 1.0f}, 0.0f);
  }
};

TEST_F(OfficerBehaviourTest, AnOfficerClimbsFromFindingTheLadderToLeavingIt) {
  NpcActor* officer = Officer();
  ASSERT_NE(officer, nullptr);
  CActModuleBehaviorNpc& behaviour = officer->behaviour;

  behaviour.Think();  // not approaching: no search
  EXPECT_EQ(World().searches, 0);
  EXPECT_EQ(behaviour.climb.mode, kClimbNone);

  // One Think with code 27 goes from no ladder straight to approaching, because the officer at z
  // 800 is near enough, below the top and facing +z.
  officer->action.states = {27};
  behaviour.Think();
  EXPECT_EQ(behaviour.climb.mode, kClimbApproaching);
  EXPECT_EQ(behaviour.climb.flags, kClimbApproachRequested);
  EXPECT_FALSE(World().askedActiveOnly);  // a computer officer takes any ladder
  EXPECT_TRUE(behaviour.CanStartClimb());

  // The step from approaching to on the ladder is where the officer is added to the ladder's
  // users. The height loop below keeps thinking in this state and must not add it again.
  officer->action.states = {1};
  behaviour.Think();
  EXPECT_EQ(behaviour.climb.mode, kClimbOnLadder);
  EXPECT_EQ(World().users, 1);

  // With ends at 0 and 500, the bottom zone stops between 119 and 121 and the top zone starts
  // between 399 and 401. The two zones are not the same size, and between them neither answer is
  // true.
  const struct {
    float y;
    bool top, bottom;
  } heights[] = {{50.0f, false, true},  {119.0f, false, true},  {121.0f, false, false},
                 {250.0f, false, false}, {399.0f, false, false}, {401.0f, true, false}};
  for (const auto& h : heights) {
    SCOPED_TRACE(h.y);
    officer->position.Position.y = h.y;
    behaviour.Think();
    EXPECT_EQ(behaviour.IsNearClimbTop(), h.top);
    EXPECT_EQ(behaviour.IsNearClimbBottom(), h.bottom);
    EXPECT_FALSE(behaviour.MustLeaveClimb());
  }
  hxgl::S_VECTOR4 on;
  const hxgl::S_VECTOR4 beside{40.0f, 250.0f, 700.0f, 1.0f};
  // The height alone picks the place on the ladder: 250 of 500 is halfway, which on this upright
  // ladder gives (0, 250, 1000). The offsets of 40 in x and 300 in z are dropped.
  behaviour.GetClimbPoint(&on, &beside);
  EXPECT_FLOAT_EQ(on.x, 0.0f);
  EXPECT_FLOAT_EQ(on.y, 250.0f);
  EXPECT_FLOAT_EQ(on.z, 1000.0f);

  World().state = 3;  // the ladder is breaking
  behaviour.Think();
  EXPECT_TRUE(behaviour.MustLeaveClimb());

  // Losing the on-ladder code ends the climb in one Think, and the place is given back even though
  // the ladder is in state 3.
  officer->action.states = {};
  behaviour.Think();
  EXPECT_EQ(behaviour.climb.mode, kClimbNone);
  EXPECT_EQ(behaviour.climb.ladder, -1);
  EXPECT_EQ(World().users, 0);
}

// Each refused case changes one thing from the first. All four find the ladder, so a refusal shows
// as kClimbLadderFound and not as kClimbNone. In the last case 320 units is inside the stage's
// search radius but too far for the approach.
TEST_F(OfficerBehaviourTest, OnlyAnOfficerBelowTheLadderFacingItWithinReachApproaches) {
  const struct {
    const char* name;
    hxgl::S_VECTOR4 at;
    float facing;
    int32_t mode;
  } cases[] = {
      {"below, facing", {0.0f, 0.0f, 800.0f, 1.0f}, 0.0f, kClimbApproaching},
      {"above the top", {0.0f, 520.0f, 800.0f, 1.0f}, 0.0f, kClimbLadderFound},
      {"facing away", {0.0f, 0.0f, 800.0f, 1.0f}, 3.0f, kClimbLadderFound},
      {"too far from its line", {0.0f, 0.0f, 680.0f, 1.0f}, 0.0f, kClimbLadderFound},
  };
  // Each case gets a fresh actor slot, so no climb record carries over from the case before.
  int32_t index = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NpcActor* officer = Place<NpcActor>(kOfficerKind, index++, c.at, c.facing);
    ASSERT_NE(officer, nullptr);
    officer->action.states = {27};
    officer->behaviour.Think();
    EXPECT_EQ(officer->behaviour.climb.mode, c.mode);
    // This reads as an implication: a climb may be startable only while approaching. It does not
    // demand that an approaching officer can start.
    EXPECT_FALSE(officer->behaviour.CanStartClimb() && c.mode != kClimbApproaching);
    // Leaving the approach state drops a found ladder.
    officer->action.states = {};
    officer->behaviour.Think();
    EXPECT_EQ(officer->behaviour.climb.mode, kClimbNone);
  }
}

TEST_F(OfficerBehaviourTest, LaddersAreSearchedOnlyInBattleAndStateOneOnlyForPlayers) {
  NpcActor* officer = Officer();
  ASSERT_NE(officer, nullptr);
  officer->action.states = {27};
  GetActorSystemGlobals().frameFlags.store(0);
  officer->behaviour.Think();
  EXPECT_EQ(World().searches, 0);

  GetActorSystemGlobals().frameFlags.store(kActorModeBattle);
  World().state = 0;
  officer->behaviour.Think();
  EXPECT_EQ(officer->behaviour.climb.mode, kClimbApproaching);  // a computer officer takes it

  // The mask leaves a single player bit, which is enough for the search to ask for active ladders
  // only. The stage then hides the ladder while its state is 0, and the next Think after it turns
  // 1 finds it.
  PcActor* player = Place<PcActor>(1, 300, hxgl::S_VECTOR4{0.0f, 0.0f, 800.0f, 1.0f}, 0.0f, kStatusPlayerMask & 0x1);
  ASSERT_NE(player, nullptr);
  player->action.states = {27};
  player->behaviour.Think();
  EXPECT_TRUE(World().askedActiveOnly);
  EXPECT_EQ(player->behaviour.climb.mode, kClimbNone);
  World().state = 1;
  player->behaviour.Think();
  EXPECT_EQ(player->behaviour.climb.mode, kClimbApproaching);
}

TEST_F(OfficerBehaviourTest, OthersOnTheLadderStopAComputerOfficerButNotAPlayer) {
  NpcActor* officer = Officer();
  NpcActor* second = Place<NpcActor>(kOfficerKind, 6, hxgl::S_VECTOR4{0.0f, 0.0f, 800.0f, 1.0f}, 0.0f);
  PcActor* player = Place<PcActor>(1, 300, hxgl::S_VECTOR4{0.0f, 0.0f, 800.0f, 1.0f}, 0.0f, 0x1);
  ASSERT_NE(officer, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(player, nullptr);
  // The three actors have unrelated template types, so they are reached through the common base.
  // The cast back to StateAction holds because both actor types use it as their action module.
  for (CActDataBase* actor : {static_cast<CActDataBase*>(officer), static_cast<CActDataBase*>(second),
                              static_cast<CActDataBase*>(player)}) {
    static_cast<StateAction*>(actor->GetAction())->states = {27};
    actor->GetBehavior()->Think();
  }
  // The first officer goes up alone: its own place is no reason to leave.
  officer->action.states = {1};
  // The first Think counts the officer in; the second runs with the count already at 1 and must
  // subtract its own place before judging whether others are there.
  officer->behaviour.Think();
  officer->behaviour.Think();
  EXPECT_EQ(World().users, 1);
  EXPECT_FALSE(officer->behaviour.MustLeaveClimb());
  // The second officer has not thought since the count rose, so this answer comes from the users
  // at the moment of asking. MustLeaveClimb below follows the player's arrival in the same way.
  EXPECT_FALSE(second->behaviour.CanStartClimb());
  EXPECT_TRUE(player->behaviour.CanStartClimb());

  player->action.states = {1};
  player->behaviour.Think();
  EXPECT_EQ(World().users, 2);
  EXPECT_TRUE(officer->behaviour.MustLeaveClimb());
  EXPECT_FALSE(player->behaviour.MustLeaveClimb());

  // A reset on the ladder gives its place back.
  officer->behaviour.Reset();
  EXPECT_EQ(World().users, 1);
  player->behaviour.Reset();
  EXPECT_EQ(World().users, 0);
  EXPECT_EQ(officer->behaviour.climb.mode, kClimbNone);
  EXPECT_EQ(officer->behaviour.GetMountTarget(), -1);
  EXPECT_EQ(player->behaviour.playerSide, -1);
}

// This ladder leans, so x shows how far up the point lies: height 200 is (200 - 100) / (300 - 100)
// = 0.5, giving x 50. Heights 0 and 900 are held at the ends. The input's x, z and w have no
// influence, and w comes back as 1.
TEST_F(OfficerBehaviourTest, TheProjectionStaysBetweenTheLaddersEnds) {
  ClimbRecord record;
  record.bottom = hxgl::S_VECTOR4{0.0f, 100.0f, 0.0f, 1.0f};
  record.top = hxgl::S_VECTOR4{100.0f, 300.0f, 0.0f, 1.0f};
  const struct {
    float y, x;
  } cases[] = {{0.0f, 0.0f}, {100.0f, 0.0f}, {200.0f, 50.0f}, {300.0f, 100.0f}, {900.0f, 100.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    const hxgl::S_VECTOR4 p = ProjectOntoLadder(record, hxgl::S_VECTOR4{7.0f, c.y, 9.0f, 0.0f});
    EXPECT_FLOAT_EQ(p.x, c.x);
    EXPECT_FLOAT_EQ(p.y, std::clamp(c.y, 100.0f, 300.0f));
    EXPECT_FLOAT_EQ(p.w, 1.0f);
  }
}

// For a mount facing +z the positive side is +x; for one facing +x it is -z, so (800, 100) is in
// front and on the negative side. A seat turned to +x gives that same result on a mount facing +z.
// Bit 0x40 wins when 0x20 is set too.
TEST_F(OfficerBehaviourTest, TheMountEvaluationTellsTheSideAndKindOnce) {
  NpcActor* officer = Officer();
  NpcActor* horse = Place<NpcActor>(kHorseKind, kMountIndex, hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
  ASSERT_NE(officer, nullptr);
  ASSERT_NE(horse, nullptr);
  const struct {
    const char* name;
    float facing;  // the mount's
    float x, z;
    uint8_t type;
    uint32_t flags;
    bool seat = false;  // the mount's model has a seat bone turned by seatYaw
    float seatYaw = 0.0f;
  } cases[] = {
      {"plain, in front, positive side", 0.0f, 100.0f, 800.0f, 0x00, kMountPlainPositive | kMountInFront},
      {"plain, behind, negative side", 0.0f, -100.0f, -800.0f, 0x00, kMountPlainNegative},
      // The side is taken from the mount's facing, not from the world's axes.
      {"plain, mount facing +x, in front, negative side", 1.5707964f, 800.0f, 100.0f, 0x00,
       kMountPlainNegative | kMountInFront},
      {"plain, mount facing +x, behind, positive side", 1.5707964f, -800.0f, -100.0f, 0x00, kMountPlainPositive},
      // A seat bone turns the side with it: the mount faces +z, its seat +x.
      {"plain, seat turned to +x, in front, negative side", 0.0f, 800.0f, 100.0f, 0x00,
       kMountPlainNegative | kMountInFront, true, 1.5707964f},
      {"plain, seat turned back, behind, negative side", 1.5707964f, 800.0f, -100.0f, 0x00, kMountPlainNegative, true,
       3.1415927f},
      {"type A, in front: no front bit", 0.0f, -100.0f, 800.0f, 0x40, kMountTypeANegative},
      {"type A, negative side", 0.0f, -800.0f, 10.0f, 0x40, kMountTypeANegative},
      {"type A over type B, positive side", 0.0f, 800.0f, 10.0f, 0x60, kMountTypeAPositive},
      {"type B, in front: no front bit", 0.0f, 100.0f, 800.0f, 0x20, kMountTypeBPositive},
      {"type B, negative side", 0.0f, -800.0f, 10.0f, 0x20, kMountTypeBNegative},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    horse->position.Rotation.y = c.facing;
    officer->position.Position = hxgl::S_VECTOR4{c.x, 0.0f, c.z, 1.0f};
    World().mountType = c.type;
    World().hasSeat = c.seat;
    World().seatYaw = c.seatYaw;
    // Setting the target is also the request to evaluate it, and the next Think uses that request
    // up.
    officer->behaviour.SetMountTarget(kMountIndex);
    officer->behaviour.Think();
    EXPECT_EQ(officer->behaviour.mount.flags, c.flags);
    // No new request: the result stays for a mount outside the dropped ranges.
    officer->position.Position.x = -officer->position.Position.x;
    // The officer has been mirrored in x, which would swap the side in the cases where x decides
    // it. Unchanged flags show that this Think did not evaluate again.
    officer->behaviour.Think();
    EXPECT_EQ(officer->behaviour.mount.flags, c.flags);
    EXPECT_EQ(officer->behaviour.GetMountTarget(), kMountIndex);
  }
  // These two read what the last table row left behind, type B on the negative side. A row added
  // after it would change what they see.
  EXPECT_TRUE(officer->behaviour.IsTypeBMountSide());
  EXPECT_EQ(officer->behaviour.IsTypeBMountOnNegativeSide(), 1);
}

TEST_F(OfficerBehaviourTest, AMountThatCannotBeTakenGivesNoSide) {
  NpcActor* officer = Officer();
  NpcActor* horse = Place<NpcActor>(kHorseKind, kMountIndex, hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
  NpcActor* unit = Place<NpcActor>(kOfficerKind, 20, hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
  ASSERT_NE(officer, nullptr);
  ASSERT_NE(horse, nullptr);
  ASSERT_NE(unit, nullptr);
  // Every call makes a new request and runs one Think, so the returned flags belong to this target
  // and not to an earlier one.
  const auto evaluate = [&](int32_t target) {
    officer->behaviour.SetMountTarget(target);
    officer->behaviour.Think();
    return officer->behaviour.mount.flags;
  };
  horse->status.rider = unit;
  EXPECT_EQ(evaluate(kMountIndex), 0u);
  horse->status.rider = nullptr;
  horse->status.gridValue = 3;
  World().routeState[3] = 10;  // a route node that refuses mounts
  EXPECT_EQ(evaluate(kMountIndex), 0u);
  World().routeState[3] = 24;
  // The accepted evaluation between the refusals matters: it shows that the rider and the route
  // node no longer block, so the zero that follows comes from the collision flag.
  EXPECT_NE(evaluate(kMountIndex), 0u);
  horse->collision.flags = 0x1;
  EXPECT_EQ(evaluate(kMountIndex), 0u);
  EXPECT_EQ(evaluate(1800), 0u);  // no actor there
  // A unit is no mount, and without a new request it is forgotten.
  EXPECT_EQ(evaluate(20), 0u);
  // The Think that served the request keeps the index although it found no mount. The next one,
  // without a request, drops it because 20 lies in a range that is cleared.
  EXPECT_EQ(officer->behaviour.GetMountTarget(), 20);
  officer->behaviour.Think();
  EXPECT_EQ(officer->behaviour.GetMountTarget(), -1);
}

TEST_F(OfficerBehaviourTest, APlayerDoesNotTakeTheOtherPlayersOwnMountInTheSharedMode) {
  PcActor* player = Place<PcActor>(1, 300, hxgl::S_VECTOR4{0.0f, 0.0f, 800.0f, 1.0f}, 0.0f, 0x1);
  NpcActor* horse = Place<NpcActor>(kHorseKind, 160, hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(horse, nullptr);
  // The record exists for player 1 only, while the tested player carries the other bit, 0x1. Its
  // word 10 has to be matched with actor index 160.
  services_->battlePlayerRecord = [](int32_t which, ActorBattlePlayerRecord* out) {
    if (which != 1) return false;
    out->mountWord = 10;  // player 1 rides mount 160
    return true;
  };
  GameModeState* mode = GetGameModeState();
  // The mode state is global and outlasts the fixture, so its flags are put back at the end. The
  // loop uses non-fatal expectations, which lets the restore run even when a case fails.
  const uint32_t saved = mode->flagsA.load();
  const struct {
    uint32_t flagsA;
    bool refused;
  } cases[] = {{0x800000, true}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flagsA);
    mode->flagsA.store(c.flagsA);
    player->behaviour.SetMountTarget(160);
    player->behaviour.Think();
    // Comparing the two truth values checks both directions: no flags with the mode bit set, and
    // some side without it.
    EXPECT_EQ(player->behaviour.mount.flags == 0, c.refused);
  }
  mode->flagsA.store(saved);
}

TEST_F(OfficerBehaviourTest, APlayersPendingActorLivesOneThinkAndItsNearGimmickFollowsTheStage) {
  PcActor* player = Place<PcActor>(1, 300, hxgl::S_VECTOR4{5.0f, 0.0f, 6.0f, 1.0f}, 0.0f, 0x2);
  ASSERT_NE(player, nullptr);
  CActModuleBehaviorPc& behaviour = player->behaviour;
  EXPECT_EQ(behaviour.playerSide, 1);
  EXPECT_EQ(behaviour.ownActor, 300);

  behaviour.SetPendingActor(42);
  EXPECT_TRUE(behaviour.HasPendingActor());
  // The first Think after the setting keeps the actor and the second clears it to -1, so code that
  // runs between the two can still read it.
  behaviour.Think();
  EXPECT_EQ(behaviour.GetPendingActor(), 42);
  behaviour.Think();
  EXPECT_FALSE(behaviour.HasPendingActor());
  EXPECT_EQ(behaviour.GetPendingActor(), -1);

  World().gimmickNear = true;
  behaviour.Think();
  EXPECT_FLOAT_EQ(World().gimmickAskedAt.x, 5.0f);  // the player's own position
  EXPECT_TRUE(behaviour.HasNearGimmick());
  EXPECT_EQ(behaviour.GetNearGimmickIndex(), 12);
  EXPECT_EQ(behaviour.GetNearGimmickValue(), 34);
  // The gimmick is asked for again at each Think, so a lost one is forgotten at once. The value
  // returns to -1 and the stored point goes back to w 1, not to all zeros.
  World().gimmickNear = false;
  behaviour.Think();
  EXPECT_FALSE(behaviour.HasNearGimmick());
  EXPECT_EQ(behaviour.GetNearGimmickValue(), -1);
  EXPECT_FLOAT_EQ(behaviour.nearGimmickPoint.w, 1.0f);
}

}  // namespace
