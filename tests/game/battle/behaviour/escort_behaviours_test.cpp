/*
 * Drives the escort behaviour handlers one step at a time and checks what each leaves on the unit
 * record and which game services it calls. SetUp builds a small battle and installs services that
 * record into one static log; a test then adjusts the units, the tables or the log's inputs, runs
 * a handler through Step, and compares the record and the log. Restart clears part of that state
 * between steps within a test, so expectations after it depend on what it leaves in place.
 * TearDown removes the services and the tables before the base fixture goes.
 */
#include "game/battle/behaviour/escort_behaviours.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/actor/core/actor_spawn_objects.h"
#include "game/battle/behaviour/target_validity.h"
#include "game/data/state/item_record.h"
#include "game/data/state/table35_record.h"
#include "tests/support/battle_target_fixture.h"

namespace {

using K = BehaviourKind;

// The players' escorts: unit 5 of army 140's group 20, beside player 0's
// unit 1 (group 21 of army 3) on the same route node.
class EscortBehavioursTest : public BattleTargetTest {
 protected:
  static constexpr int32_t kPlayerUnit = 1;
  static constexpr int32_t kItem = 3;
  static constexpr int32_t kActionEffect = 20;

  void SetUp() override {
    BattleTargetTest::SetUp();
    ASSERT_TRUE(AllocateItemTable());
    ASSERT_TRUE(AllocateTable35Table());
    // The log is a function-local static that outlives a test, so inputs and recordings of the
    // previous test must be reset here.
    Log() = {};
    Group(140, 20, 0, 10000.0f, 10000.0f);
    Group(3, 21, 0, 10000.0f, 10150.0f);
    unit_ = &Unit(kUnit, 20, 2, 10000.0f, 10000.0f);
    player_ = &Unit(kPlayerUnit, 21, 2, 10000.0f, 10150.0f);
    unit_->node = player_->node = 3;
    unit_->target = nullptr;
    SetPlayers(kPlayerUnit);
    // This flag makes the unit serve a player with its items; the boost test clears it to get a
    // step that counts no slot use.
    data_->units[kUnit].flags = kUnitFlagHorseArmy;
    data_->units[kUnit].word30 = 2;
    // Effect kind 5 makes the item show up as a startActorAction call, which the log can count;
    // the effect in words[1] is left as the table allocation made it.
    GetItemTable()->records[kActionEffect].effectKind = 5;
    GetTable35Table()->records[kItem].words[0] = kActionEffect;
    GetTable35Table()->records[kItem].words[1] = 4;
    EscortOps ops;
    ops.unitLinkedItem = [](int32_t) { return Log().item; };
    ops.setItemCoolDownEnd = [](int32_t player, int32_t end) { Log().coolDownEnds.push_back({player, end}); };
    ops.countItemSlotUse = [](int32_t player, int32_t slot) { Log().slotUses.push_back({player, slot}); };
    // Player and boost are packed into one number, player * 10 + boost, so player 0 with boost 1
    // is recorded as 1. The third argument is not recorded.
    ops.setBoost = [](int32_t player, int32_t boost, int32_t, int32_t strength) {
      Log().boosts.push_back({player * 10 + boost, strength});
    };
    ops.playerGauge = [](int32_t) { return &Log().gauge; };
    ops.isEscortEnabled = [](int32_t) { return Log().escortEnabled; };
    // Bit n of activeEffects stands for effect code n, so codes have to stay below 32; 1u << 7
    // makes only code 7 active.
    ops.isPlayerEffectActive = [](int32_t, int32_t code) { return ((Log().activeEffects >> code) & 1u) != 0; };
    ops.startActorAction = [](int32_t actor, int32_t code) { Log().actions.push_back({actor, code}); };
    // Only kTarget can be reported as down. Every other unit, the player's included, reads 0,
    // which lets a test tell which unit a handler asked about.
    ops.unitStateWord = [](int32_t unit) { return unit == kTarget ? Log().targetState : 0; };
    InstallEscortOps(&ops);
    simServices_->playerSupport = [](int32_t, BattleSimPlayerSupport* out) {
      out->reload = Log().reload;
      return true;
    };
    simServices_->setPlayerSupportCooldown = [](int32_t, int32_t ticks) { Log().coolDowns.push_back(ticks); };
    simServices_->playerCount = [] { return 1; };
    SetElapsed(10);
  }
  // The escort services are installed globally and write to this fixture's log, so they are
  // withdrawn first; the tables go in the reverse order of their allocation, and the base fixture
  // last.
  void TearDown() override {
    InstallEscortOps(nullptr);
    ReleaseTable35Table();
    ReleaseItemTable();
    BattleTargetTest::TearDown();
  }

  // The first six fields are inputs the installed services hand to the handlers; the vectors
  // collect the calls the handlers make, in order.
  struct Recorded {
    int32_t item = kItem;
    bool escortEnabled = true;
    uint32_t activeEffects = 0;
    int32_t targetState = 0;
    int32_t reload = 5000;
    PlayerGauge gauge{0, 100000, false};
    std::vector<std::pair<int32_t, int32_t>> coolDownEnds;
    std::vector<std::pair<int32_t, int32_t>> slotUses;
    std::vector<std::pair<int32_t, int32_t>> boosts;
    std::vector<std::pair<int32_t, int32_t>> actions;
    std::vector<int32_t> coolDowns;
  };
  // The service lambdas capture nothing and so cannot reach fixture members; they share their
  // state with the tests through this static.
  static Recorded& Log() {
    static Recorded log;
    return log;
  }
  // Sets the kind word and runs the handler registered for that same kind. The handler gets the
  // address of a local pointer, so unit_ still names the escort even if the handler moves the
  // pointer.
  void Step(K kind) {
    unit_->kind = ToKind(kind);
    UnitRuntimeRecord* range = unit_;
    GetBehaviourAction(ToKind(kind))(&range);
  }
  bool Done() const { return (unit_->flags & kBehaviourDone) != 0; }
  // Clears the done and reached flags, the pending kind, the actions and the support cool-downs.
  // Slot uses, boosts, item cool-down ends, kindCounter and the log's inputs carry over, so a test
  // that needs those fresh has to reset them itself.
  void Restart() {
    unit_->flags &= ~(kBehaviourDone | kUnitAidReached);
    unit_->pendingKind = kBehaviourNoKind;
    Log().actions.clear();
    Log().coolDowns.clear();
  }

  UnitRuntimeRecord* player_ = nullptr;
};

TEST_F(EscortBehavioursTest, ItemReachesAPlayerAtThreeTenthsButNotAbove) {
  // 30 is exactly the limit and still gets the item; 30.5 below is refused, which pins the
  // comparison as inclusive.
  data_->units[kPlayerUnit].strength = 30.0f;
  Step(K::UseItemKind49);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(K::StrikePause));
  ASSERT_EQ(Log().actions.size(), 1u);
  EXPECT_EQ(Log().actions[0], std::make_pair(kPlayerUnit, kActionEffect));  // effect type 5: an action
  ASSERT_EQ(Log().coolDownEnds.size(), 1u);
  EXPECT_EQ(Log().slotUses, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
  EXPECT_EQ(unit_->padWords[0], 0x10000u);
  EXPECT_EQ(unit_->padWords[1], 128u);

  Restart();
  data_->units[kPlayerUnit].strength = 30.5f;
  Step(K::UseItemKind49);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, kBehaviourNoKind);
  EXPECT_TRUE(Log().actions.empty());
  // The escort's own item goes to itself whatever the player's strength.
  Restart();
  // Both words of the item now name the action effect, so use on the escort itself is recorded as
  // an action of kUnit. The player stays at 30.5, the strength that was refused above.
  GetTable35Table()->records[kItem].words[1] = kActionEffect;
  Step(K::UseItemKind51);
  EXPECT_EQ(Log().actions, (std::vector<std::pair<int32_t, int32_t>>{{kUnit, kActionEffect}}));
}

TEST_F(EscortBehavioursTest, BoostItemsSetTheirBoostAndOthersOnlyRelease) {
  data_->units[kPlayerUnit].strength = 10.0f;
  GetTable35Table()->records[13].words[0] = 6;
  GetTable35Table()->records[13].words[1] = 7;
  Log().item = 13;
  Step(K::UseItemKind50);
  // Player 0 and boost 1 give 0 * 10 + 1 = 1, and the strength 42 is the product of the item's two
  // words, 6 * 7.
  EXPECT_EQ(Log().boosts, (std::vector<std::pair<int32_t, int32_t>>{{1, 42}}));
  EXPECT_EQ(unit_->pendingKind, ToKind(K::StrikePause));
  Restart();
  Log().item = kItem;
  Step(K::UseItemKind50);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, kBehaviourNoKind);
  // Restart keeps the boosts, so a size of 1 means the second item added none to the one recorded
  // before.
  EXPECT_EQ(Log().boosts.size(), 1u);
  // A unit neither of a player's army nor carrying an item finishes.
  Restart();
  data_->units[kUnit].flags = 0;
  // Restart leaves the slot uses of the earlier steps in the log, so they are cleared by hand
  // before checking that none is added.
  Log().slotUses.clear();
  Step(K::UseItemKind49);
  EXPECT_TRUE(Done());
  EXPECT_TRUE(Log().slotUses.empty());
}

TEST_F(EscortBehavioursTest, EachKindsHandlerServesItsOwnKind) {
  // The table holds one handler a kind; each does its own service whatever
  // the kind word of the record says.
  EXPECT_EQ(GetBehaviourAction(ToKind(K::UseItemKind49)), &EscortUseItemOnPlayer);
  EXPECT_EQ(GetBehaviourAction(ToKind(K::UseItemKind50)), &EscortGrantBoost);
  EXPECT_EQ(GetBehaviourAction(ToKind(K::UseItemKind51)), &EscortUseItemOnSelf);
  EXPECT_EQ(GetBehaviourAction(ToKind(K::SupportRole25A)), &EscortFillGauge);
  EXPECT_EQ(GetBehaviourAction(ToKind(K::SupportRole25B)), &EscortEncourage);
  EXPECT_EQ(GetBehaviourAction(ToKind(K::SupportRole26A)), &EscortDropObject);
  EXPECT_EQ(GetBehaviourAction(ToKind(K::SupportRole26B)), &EscortDropObjects);
  data_->units[kPlayerUnit].strength = 10.0f;
  GetTable35Table()->records[12].words[0] = 5;
  GetTable35Table()->records[12].words[1] = 3;
  Log().item = 12;
  // The kind word deliberately disagrees with the handler called below, which is why Step, which
  // keeps the two in line, is not used.
  unit_->kind = ToKind(K::UseItemKind49);
  UnitRuntimeRecord* range = unit_;
  EscortGrantBoost(&range);
  // Item 12 gives boost 0 with strength 5 * 3 = 15, where item 13 in the previous test gives boost
  // 1.
  EXPECT_EQ(Log().boosts, (std::vector<std::pair<int32_t, int32_t>>{{0, 15}}));
  EXPECT_TRUE(Log().actions.empty());
}

TEST_F(EscortBehavioursTest, EncouragementPicksAmongAllThreeWhenAllAreActive) {
  unit_->role = kEscortRoleSupport;
  std::set<int32_t> seen;
  Log().activeEffects = (1u << 7) | (1u << 8) | (1u << 9);
  // The pick is random, so forty fixed seeds are run and the set must end up holding all three
  // codes; fixed seeds keep the result repeatable.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    Restart();
    SetRandomSeed(seed);
    Step(K::SupportRole25B);
    ASSERT_EQ(Log().actions.size(), 1u);
    seen.insert(Log().actions[0].second);
  }
  EXPECT_EQ(seen, (std::set<int32_t>{7, 8, 9}));
  EXPECT_EQ(unit_->padWords[0], 0x1000002u);
  // With two active only the third is left.
  Log().activeEffects = (1u << 7) | (1u << 8);
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    Restart();
    SetRandomSeed(seed);
    Step(K::SupportRole25B);
    ASSERT_EQ(Log().actions.size(), 1u);
    EXPECT_EQ(Log().actions[0].second, 9);
  }
  // Restart empties the cool-downs before each seed, so the single 1800 is from the last step
  // alone.
  EXPECT_EQ(Log().coolDowns, (std::vector<int32_t>{1800}));
}

TEST_F(EscortBehavioursTest, ServingKindsOfOtherArmiesFinishAndLeaveTheCoolDown) {
  Group(3, 20, 0, 10000.0f, 10000.0f);  // the escort's group now in army 3
  for (K kind : {K::SupportRole25A, K::SupportRole25B, K::SupportRole26A, K::SupportRole26B}) {
    Restart();
    Step(kind);
    EXPECT_TRUE(Done()) << ToKind(kind);
    EXPECT_TRUE(Log().coolDowns.empty()) << ToKind(kind);
  }
}

TEST_F(EscortBehavioursTest, GaugeFillAndRefusalsSetTheirCoolDowns) {
  unit_->role = kEscortRoleSupport;
  Step(K::SupportRole25A);
  EXPECT_EQ(Log().gauge.value, 10000);
  // The log's reload is 5000 here, so a served request sets 1800; the refusals below set the
  // smaller of 300 and the reload, giving 300 for 5000 and 120 for 120.
  EXPECT_EQ(Log().coolDowns, (std::vector<int32_t>{1800}));
  EXPECT_EQ(unit_->pendingKind, ToKind(K::StrikePause));
  EXPECT_EQ(unit_->padWords[0], 0x800001u);
  // A full gauge refuses: the cool-down restarts at most at 300.
  Restart();
  Log().gauge.value = Log().gauge.maximum;
  Step(K::SupportRole25A);
  EXPECT_TRUE(Done());
  EXPECT_EQ(Log().coolDowns, (std::vector<int32_t>{300}));
  // The wrong role refuses too, with a short limit kept as it is.
  Restart();
  Log().reload = 120;
  // The support role suits the SupportRole25 kinds above but not SupportRole26A, which the drop
  // test runs with kEscortRoleDrop.
  unit_->role = kEscortRoleSupport;
  Step(K::SupportRole26A);
  EXPECT_EQ(Log().coolDowns, (std::vector<int32_t>{120}));
}

TEST_F(EscortBehavioursTest, StationNeedsAnEnabledPlayerInPlay) {
  unit_->escortedUnit = kTarget;  // not a player's unit
  Step(K::FollowPlayerClose);
  EXPECT_TRUE(Done());
  // Giving up the station also overwrites the escorted unit with 150, so each later case has to
  // set it again.
  EXPECT_EQ(unit_->escortedUnit, 150);
  Restart();
  unit_->escortedUnit = kPlayerUnit;
  Log().escortEnabled = false;
  Step(K::FollowPlayerClose);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->escortedUnit, 150);
  // Enabled: the escort walks toward its station and never finishes.
  Restart();
  unit_->escortedUnit = kPlayerUnit;
  Log().escortEnabled = true;
  // Puts the player 4,000 away along z, far enough that the escort still has to walk.
  player_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 14000.0f, 1.0f};
  Step(K::FollowPlayerClose);
  EXPECT_FALSE(Done());
  EXPECT_EQ(unit_->escortedUnit, kPlayerUnit);
}

TEST_F(EscortBehavioursTest, DownedUnitAtFullStrengthIsNeverHealedAndBelowAQuarterAlways) {
  unit_->escortedUnit = kTarget;
  data_->units[kTarget].masterRow = kMasterRow;
  Log().targetState = 1;
  struct Case {
    float strength;
    bool healAlways;
    bool healNever;
  };
  const Case cases[] = {{100.0f, false, true}, {24.0f, true, false}};
  for (const Case& c : cases) {
    data_->units[kTarget].strength = c.strength;
    // Twenty seeds show that at these two strengths the outcome does not depend on the random
    // draw.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      Restart();
      unit_->flags |= kUnitAidReached;
      // With the reached flag set and the counter at zero, the step goes straight to the choice
      // between healing and an action.
      unit_->kindCounter = 0;
      SetRandomSeed(seed);
      Step(K::PairWithAlly);
      EXPECT_TRUE(Done());
      // A heal is an item effect, not an action of the actor.
      if (c.healAlways) {
        EXPECT_TRUE(Log().actions.empty()) << c.strength;
      }
      if (c.healNever) {
        EXPECT_EQ(Log().actions.size(), 1u) << c.strength;
      }
    }
  }
  // Waiting on the kind counter; a unit that is not down ends the kind.
  Restart();
  unit_->flags |= kUnitAidReached;
  unit_->kindCounter = 5;
  Step(K::PairWithAlly);
  EXPECT_FALSE(Done());
  // The counter and the reached flag stay as they were, so only the changed state word can end the
  // kind here.
  Log().targetState = 0;
  Step(K::PairWithAlly);
  EXPECT_TRUE(Done());
}

TEST_F(EscortBehavioursTest, AidWalksToTheDownedUnitThenWaits) {
  unit_->escortedUnit = kTarget;
  target_->node = unit_->node;
  data_->units[kTarget].masterRow = kMasterRow;
  Log().targetState = 1;
  Step(K::PairWithAlly);  // 1,000 away: on its way
  EXPECT_FALSE(Done());
  EXPECT_EQ(unit_->flags & kUnitAidReached, 0u);
  unit_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 10900.0f, 1.0f};  // facing it, within 200
  Step(K::PairWithAlly);
  EXPECT_NE(unit_->flags & kUnitAidReached, 0u);
  EXPECT_EQ(unit_->kindCounter, 40u);
  EXPECT_EQ(unit_->padWords[0], 0x10000u);
  // Past 180 ticks before reaching it the kind ends.
  Restart();
  unit_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 10000.0f, 1.0f};
  // One tick past the limit of 180; Restart has cleared the reached flag, so the unit counts as
  // still on its way.
  SetElapsed(181);
  Step(K::PairWithAlly);
  EXPECT_TRUE(Done());
}

// The kind choice names the player to escort and the ally to tend in the
// escorted unit; the target fields keep what the target search left there
// (an enemy, or nothing for a computer-steered unit).
TEST_F(EscortBehavioursTest, StationAndAidFollowTheEscortedUnitNotTheTargetFields) {
  unit_->escortedUnit = kPlayerUnit;
  unit_->targetUnit = 150;
  player_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 14000.0f, 1.0f};
  Step(K::FollowPlayerClose);
  EXPECT_FALSE(Done());
  EXPECT_EQ(unit_->escortedUnit, kPlayerUnit);
  EXPECT_NE(unit_->turnLimit, hxgl::kTwoPi);  // on its way to the station

  Restart();
  unit_->escortedUnit = kTarget;
  // The player's unit reads state 0, so a handler that looked at the target field would finish at
  // once; staying unfinished shows it used the escorted unit.
  unit_->target = player_;  // an enemy that is not down
  target_->node = unit_->node;
  data_->units[kTarget].masterRow = kMasterRow;
  Log().targetState = 1;
  unit_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 10900.0f, 1.0f};  // facing the ally, within 200
  Step(K::PairWithAlly);
  EXPECT_FALSE(Done());
  EXPECT_NE(unit_->flags & kUnitAidReached, 0u);
}

TEST_F(EscortBehavioursTest, DroppingEscortsQueueOneObjectOrAFanOfThree) {
  unit_->role = kEscortRoleDrop;
  Step(K::SupportRole26A);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->padWords[0], 0x800001u);
  // The object queue's count shows what the escort queued before.
  EXPECT_EQ(SpawnObjectActor(0, &unit_->position, 0.0f, -1, 0), 2);
  Restart();
  Step(K::SupportRole26B);
  EXPECT_EQ(unit_->padWords[0], 0x1000002u);
  EXPECT_EQ(SpawnObjectActor(0, &unit_->position, 0.0f, -1, 0), 6);
  // Player 1's drops wait while the second player plays apart.
  Restart();
  // Moves the escort's group 20 to army 141, which makes it serve player 1 instead of player 0.
  Group(141, 20, 0, 10000.0f, 10000.0f);
  SetModeFlags(0x800000u, 0);
  Step(K::SupportRole26A);
  EXPECT_TRUE(Done());
  EXPECT_TRUE(Log().coolDowns.empty());
  // Only the probe itself raised the count from 6 to 7, so the waiting escort queued nothing.
  EXPECT_EQ(SpawnObjectActor(0, &unit_->position, 0.0f, -1, 0), 7);
}

}  // namespace
