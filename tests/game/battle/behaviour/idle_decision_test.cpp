/*
 * Checks how a battle unit picks its next behaviour kind: the idle decision, the re-check that can
 * interrupt a running kind, and the threat, support, threshold, relation and group-distance
 * routines those draw on. Most tests fill a table of situations, write each into the fixture's
 * shared unit, target, group, player and mode records, and compare the returned kind number. The
 * fixed random seed is part of the contract, because several tests also count draws, so an added
 * or reordered roll fails them even when the kind is right. State therefore has to be written and
 * the seed set before the routine under test is called.
 */
#include "game/battle/behaviour/idle_decision.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "engine/core/math/math_constants.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/ai_parameters.h"
#include "tests/support/battle_decision_fixture.h"

namespace {

using K = BehaviourKind;

// The position lies well inside positive coordinates, and the tests place everything else as an
// offset from it, so a distance in a case is simply the offset along one axis.
constexpr float kUnitX = 10000.0f;
constexpr float kUnitZ = 10000.0f;
constexpr uint8_t kArea = 2;
constexpr uint32_t kIdleSeed = 12345u;

// Starts from a neutral situation: the unit stands at its group and goal, and the target is placed
// but not yet made live. A test then changes just what its rule needs, and with no change the idle
// decision gives 0.
class IdleDecisionTest : public DecisionTest {
 protected:
  void SetUp() override {
    DecisionTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the lines below would go on to use records that may not have been set up.
    if (HasFatalFailure()) return;
    unit_->destinationArea = kArea;
    unit_->position = hxgl::S_VECTOR4{kUnitX, 0.0f, kUnitZ, 1.0f};
    // The group stands where the unit is, its goal beside it.
    group_->node = kArea;
    group_->goalNode = kArea;
    group_->position = unit_->position;
    group_->goalPoint = unit_->position;
    // Heading pi looks along -z, back at the unit, so an attack by the target counts as facing it
    // unless a case turns the target round.
    PlaceTarget(400.0f, hxgl::kPi);
    // 500 keeps the unit out of the generic officers, whose extra relation rules are tested with
    // 50.
    Row()->officer = 500;
    SetModeWords(2, 0);
    SetRandomSeed(kIdleSeed);
  }

  // The target `distance` ahead of the unit on +z, facing `heading`.
  void PlaceTarget(float distance, float heading) {
    target_->position = hxgl::S_VECTOR4{kUnitX, 0.0f, kUnitZ + distance, 1.0f};
    target_->heading = heading;
  }
  // Writes the same value to all bands of category 0, so mixing neighbouring bands gives that
  // value again and the unit's level has no influence. A unit of another category would not see
  // it.
  void SetReaction(uint8_t value) {
    for (int32_t band = 0; band < kReactionBands; ++band) block_->categories.reactions[band].bytes[3] = value;
  }
  // Rewrites the unit's own slot on each call and hands out that slot's address, the form in which
  // the decision routines take their unit.
  UnitRuntimeRecord* const* Range() {
    context_->rangeRecords[BEHAVIOUR_RANGE_OWN] = unit_;
    return &context_->rangeRecords[BEHAVIOUR_RANGE_OWN];
  }
  // How many draws the shared generator made since kIdleSeed (up to 8).
  static int32_t DrawsSinceSeed() {
    // Replays the generator from kIdleSeed until its state matches the live one; the number of
    // steps is the number of draws. It returns -1 after more than 8 draws or when the test has set
    // an unrelated seed.
    Draws draws(kIdleSeed);
    for (int32_t n = 0; n <= 8; ++n) {
      if (draws.seed() == GetRandomSeed()) return n;
      draws.Next();
    }
    return -1;
  }
};

// ------------------------------------------------------------- DecideIdleKind

TEST_F(IdleDecisionTest, IdleDecisionTakesTheFirstRuleThatApplies) {
  // Rows come in pairs where order matters: two rules hold at once and the expected kind shows
  // which is asked first. For example a live target (71) wins over a target point (126), and
  // rejoining (24) wins over shooting (70).
  struct Case {
    const char* name;
    void (*prepare)(IdleDecisionTest& t);
    int32_t expected;
  };
  const Case cases[] = {
      {"nothing to do", [](IdleDecisionTest&) {}, 0},
      {"live target", [](IdleDecisionTest& t) { t.SetLiveTarget(true); }, 71},
      {"inactive target is none", [](IdleDecisionTest& t) {
         t.SetLiveTarget(true);
         // Clearing the flags drops the target's active bit while the unit still refers to it, so
         // the link alone must not count as a live target.
         t.target_->flags = 0;
       }, 0},
      {"second flag bit 9 keeps an active unit idle", [](IdleDecisionTest& t) {
         t.SetLiveTarget(true);
         t.unit_->flags2 |= kUnitNoTurning;
       }, 0},
      {"second flag bit 9 of an inactive unit does not", [](IdleDecisionTest& t) {
         t.unit_->flags2 |= kUnitNoTurning;
         // The no-turning bit binds active units only. Role 13 is added so that the result, 28,
         // proves the decision went past that gate; a plain 0 would look the same either way.
         t.unit_->flags = 0;
         t.unit_->role = 13;
       }, 28},
      {"role 3 stays idle", [](IdleDecisionTest& t) {
         t.SetLiveTarget(true);
         t.unit_->role = 3;
       }, 0},
      {"attached unit stands by", [](IdleDecisionTest& t) {
         t.SetLiveTarget(true);
         t.unit_->controller = 2;
       }, 135},
      {"target point", [](IdleDecisionTest& t) { t.unit_->targetPoint = 39; }, 126},
      {"target point 40 is none", [](IdleDecisionTest& t) { t.unit_->targetPoint = 40; }, 0},
      {"live target before the point", [](IdleDecisionTest& t) {
         t.SetLiveTarget(true);
         t.unit_->targetPoint = 3;
       }, 71},
      {"role 13 stops", [](IdleDecisionTest& t) { t.unit_->role = 13; }, 28},
      {"away from the group rejoins", [](IdleDecisionTest& t) {
         // One unit past the limit of 1000 measured to the goal point, which is the place used
         // while the unit's second flag bit 0 is clear.
         t.group_->goalPoint.x += 1001.0f;
       }, 24},
      {"shooter row", [](IdleDecisionTest&) { Row()->typeCode = 189; }, 70},
      {"rejoining before shooting", [](IdleDecisionTest& t) {
         Row()->typeCode = 189;
         t.group_->goalNode = 9;
       }, 24},
  };
  for (const Case& c : cases) {
    // Flags, role and row values set by one case would otherwise carry over into the next and make
    // an earlier rule hold.
    Reset();
    c.prepare(*this);
    EXPECT_EQ(DecideIdleKind(Range()), c.expected) << c.name;
    // Slot 0 of the transition table must lead to the same decision. Asking twice on one state is
    // fine here because no case uses role 26, the role that draws.
    EXPECT_EQ(GetBehaviourTransition(0)(Range()), c.expected) << c.name << " through the table";
  }
}

TEST_F(IdleDecisionTest, Role26TakesHoldAction2OnOneDrawInAHundred) {
  unit_->role = 26;
  // SeedDrawing searches for a seed whose next draws, each mod 100, are the listed values. Draw 0
  // hits the one-in-a-hundred chance and draw 1 is the nearest miss.
  const uint32_t hitting = SeedDrawing({0});
  const uint32_t missing = SeedDrawing({1});
  SetRandomSeed(hitting);
  EXPECT_EQ(DecideIdleKind(Range()), ToKind(K::HoldAction2));
  SetRandomSeed(missing);
  EXPECT_EQ(DecideIdleKind(Range()), ToKind(K::Idle));
  EXPECT_EQ(GetRandomSeed(), After(missing, 1)) << "one draw";
  unit_->role = 25;
  // The hitting seed is used again, so if role 25 did roll, it would both change kind and move the
  // seed.
  SetRandomSeed(hitting);
  EXPECT_EQ(DecideIdleKind(Range()), ToKind(K::Idle)) << "other roles draw nothing";
  EXPECT_EQ(GetRandomSeed(), hitting);
}

// ---------------------------------------------------------- ReconsiderUnitKind

TEST_F(IdleDecisionTest, GuardRollAnswersAnAttackByItsTarget) {
  // Each row fixes the kind and the number of draws. The draw count shows where a case was turned
  // down: no attack, or an uncommitted one facing away, ends before the roll (0 draws), while a
  // target out of reach still costs one. 137 means no kind, so the running one goes on.
  struct Case {
    const char* name;
    int32_t m12;
    int32_t m13;
    bool bound;       // the target is bound to an actor (a player's unit)
    // Event 21 is the attack itself and 20 marks it as committed, which makes the target's facing
    // irrelevant. Event 52 makes a bound player's unit keep distance, giving 76 without a roll.
    std::initializer_list<int32_t> targetEvents;
    float heading;    // the target's; pi faces the unit
    float distance;
    // 0 fails the roll and 255 passes it under the fixed seed, so a result that differs from this
    // is due to another rule overriding the threshold.
    uint8_t reaction;
    bool stance;      // the unit's actor holds event 15
    bool lowOfficer;
    // Together with colour this selects the relation: weapon 0 against colour 2 gives 2, feared,
    // and against colour 0 gives 1. Weapon 1 against colour 0 is feared too, hence the second draw
    // in that row with second mode word 3.
    int32_t weapon;   // the player's weapon class
    uint8_t colour;   // the unit's affinity class
    int32_t expected;
    int32_t draws;
  };
  const float pi = hxgl::kPi;
  const Case cases[] = {
      {"no attack", 2, 0, false, {}, pi, 400, 255, false, false, 0, 255, 137, 0},
      {"attack facing away", 2, 0, false, {21}, 0.0f, 400, 255, false, false, 0, 255, 137, 0},
      {"committed attack from behind", 2, 0, false, {21, 20}, 0.0f, 400, 255, false, false, 0, 255, 83, 1},
      {"attack facing the unit", 2, 0, false, {21}, pi, 400, 255, false, false, 0, 255, 83, 1},
      {"just inside pi/2", 2, 0, false, {21}, pi / 2.0f, 400, 255, false, false, 0, 255, 83, 1},
      {"guard stance", 2, 0, false, {21}, pi, 400, 255, true, false, 0, 255, 107, 1},
      {"reaction 0 never guards", 2, 0, false, {21}, pi, 400, 0, false, false, 0, 255, 137, 1},
      {"beyond 500 of a unit", 2, 0, false, {21}, pi, 600, 255, false, false, 0, 255, 137, 1},
      {"within 1000 of a player", 2, 0, true, {21}, pi, 800, 255, false, false, 0, 255, 83, 1},
      {"beyond 1000 of a player", 2, 0, true, {21}, pi, 1100, 255, false, false, 0, 255, 137, 1},
      {"player in an easy mode", 1, 0, true, {21}, pi, 400, 255, false, false, 0, 255, 137, 1},
      {"feared player: threshold 0", 2, 5, true, {21}, pi, 400, 255, false, true, 0, 2, 137, 1},
      {"player keeps distance", 2, 5, true, {21, 52}, pi, 400, 0, false, true, 0, 0, 76, 0},
      {"unfeared player: always", 2, 5, true, {21}, pi, 400, 0, false, true, 0, 0, 83, 1},
      {"relation only for generic officers", 2, 5, true, {21}, pi, 400, 0, false, false, 0, 0, 137, 1},
      {"feared weapon rolls twice", 2, 3, true, {21}, pi, 400, 255, false, false, 1, 0, 83, 2},
      {"unfeared weapon rolls once", 2, 3, true, {21}, pi, 400, 255, false, false, 1, 1, 83, 1},
  };
  for (const Case& c : cases) {
    Reset();
    SetModeWords(c.m12, c.m13);
    SetLiveTarget(true);
    if (c.bound) {
      // A target counts as a player's when it is bound to an actor and listed in the players'
      // records, so both are written. That widens the reach from 500 to 1000 and opens the
      // relation rules.
      target_->flags |= kUnitRuntimeActorBound;
      Players().units[0] = kTargetUnit;
    }
    for (int32_t event : c.targetEvents) Grant(kTargetUnit, event);
    if (c.stance) Grant(kUnit, 15);
    PlaceTarget(c.distance, c.heading);
    SetReaction(c.reaction);
    Row()->officer = c.lowOfficer ? 50 : 500;
    Players().weaponClass[0] = c.weapon;
    data_->units[kUnit].colour = c.colour;
    EXPECT_EQ(ReconsiderUnitKind(Range()), c.expected) << c.name;
    // The count starts at kIdleSeed, so it holds only if each case begins again from that seed.
    EXPECT_EQ(DrawsSinceSeed(), c.draws) << c.name;
  }
}

TEST_F(IdleDecisionTest, ReCheckIsOffUnderModeFlag2AndForActiveGuards) {
  SetLiveTarget(true);
  Grant(kTargetUnit, 21);
  SetReaction(255);
  // Shows that the guard is taken in this very situation, so the two refusals below can come from
  // nothing but the flag each one sets.
  EXPECT_EQ(ReconsiderUnitKind(Range()), ToKind(K::HoldGuard));
  SetModeFlags(0x2);
  EXPECT_EQ(ReconsiderUnitKind(Range()), kBehaviourNoKind);
  // Cleared again so that the unit's own flag is tested alone.
  SetModeFlags(0);
  unit_->flags2 |= kBehaviourHoldsTurn;
  EXPECT_EQ(ReconsiderUnitKind(Range()), kBehaviourNoKind);
}

TEST_F(IdleDecisionTest, KindsThatReCheckFirstTakeTheGuard) {
  SetLiveTarget(true);
  Grant(kTargetUnit, 21);
  SetReaction(255);
  for (K kind : {K::MoveWithGroup, K::RejoinGroup, K::CloseInAndStrike, K::CircleTarget, K::Idle}) {
    // The unit's current kind is set to match the table slot being asked, as it would be in a
    // running step.
    SetKind(kind);
    EXPECT_EQ(GetBehaviourTransition(ToKind(kind))(Range()), ToKind(K::HoldGuard)) << ToKind(kind);
  }
  // Without the attack each goes on with its own rule.
  static_cast<DecisionTestAction*>(Actor(kTargetUnit)->GetAction())->events = 0;
  // With the attack gone the same slots fall through to their own rules: MoveWithGroup gives 9
  // until it is done and then 0, while RejoinGroup gives 0 at once, the unit already standing at
  // its group's goal.
  const struct {
    K kind;
    bool done;
    int32_t expected;
  } rest[] = {
      {K::MoveWithGroup, false, 9}, {K::MoveWithGroup, true, 0}, {K::RejoinGroup, false, 0},
      {K::CloseInAndStrike, true, 71}, {K::CircleTarget, false, 74},
  };
  for (const auto& r : rest) {
    SetKind(r.kind);
    SetDone(r.done);
    EXPECT_EQ(GetBehaviourTransition(ToKind(r.kind))(Range()), r.expected) << ToKind(r.kind);
  }
}

// ------------------------------------------------------------ CheckRivalThreat

TEST_F(IdleDecisionTest, RivalThreatDodgesAHostileAttackerNearby) {
  constexpr int32_t kRival = 12;
  // Every row but the first two breaks one condition of a dodge that would otherwise happen, so
  // 137 points at that condition. The unit has no live target, which keeps the guard roll out of
  // the result.
  struct Case {
    const char* name;
    // An index into the unit records. 150 stands for no rival, and 1000 checks that an index
    // beyond the table is turned down before it is used.
    int32_t rival;
    // 0x2 makes the rival's side hostile to the unit and 0x1 does not. The mask is read from the
    // rival's side, not from the unit's.
    uint32_t hostileMask;  // the rival's side's relation mask
    int32_t m12;
    std::initializer_list<int32_t> events;
    float heading;
    float distance;
    // A rival 500 higher is already out, whereas the flat distance is refused only past 1000.
    float height;
    int32_t expected;
  };
  const float pi = hxgl::kPi;
  const Case cases[] = {
      {"hostile attack facing the unit", kRival, 0x2, 2, {21}, pi, 900, 0, 29},
      {"committed attack from behind", kRival, 0x2, 2, {21, 20}, 0.0f, 900, 0, 29},
      {"attack facing away", kRival, 0x2, 2, {21}, 0.0f, 900, 0, 137},
      {"beyond 1000", kRival, 0x2, 2, {21}, pi, 1001, 0, 137},
      {"500 higher", kRival, 0x2, 2, {21}, pi, 900, 500, 137},
      {"side not hostile to the unit's", kRival, 0x1, 2, {21}, pi, 900, 0, 137},
      {"no attack", kRival, 0x2, 2, {}, pi, 900, 0, 137},
      {"easy mode", kRival, 0x2, 1, {21}, pi, 900, 0, 137},
      {"no rival", 150, 0x2, 2, {21}, pi, 900, 0, 137},
      {"rival index past the table", 1000, 0x2, 2, {21}, pi, 900, 0, 137},
  };
  for (const Case& c : cases) {
    Reset();
    SetReaction(255);
    SetModeWords(c.m12, 0);
    UnitRuntimeRecord& rival = block_->units[kRival];
    rival.unit = kRival;
    rival.flags = kUnitRuntimeActive;
    rival.position = hxgl::S_VECTOR4{kUnitX, c.height, kUnitZ + c.distance, 1.0f};
    rival.heading = c.heading;
    // Ties the rival to side 0, whose mask the next line writes.
    data_->units[kRival].side = 0;
    data_->sides[0].relationMask = c.hostileMask;
    for (int32_t event : c.events) Grant(kRival, event);
    unit_->rivalUnit = c.rival;
    EXPECT_EQ(CheckRivalThreat(Range()), c.expected) << c.name;
    // The re-check has to reach the rival check and pass its answer on unchanged.
    EXPECT_EQ(ReconsiderUnitKind(Range()), c.expected) << c.name << " through the re-check";
  }
}

TEST_F(IdleDecisionTest, RivalPlayerBecomesTheTargetOfAGenericOfficerInMode5) {
  constexpr int32_t kRival = 12;
  InstallQueries();
  SetModeWords(2, 5);
  Row()->officer = 50;
  UnitRuntimeRecord& rival = block_->units[kRival];
  rival.unit = kRival;
  rival.flags = kUnitRuntimeActive;
  rival.position = hxgl::S_VECTOR4{kUnitX, 0.0f, kUnitZ + 900.0f, 1.0f};
  rival.heading = hxgl::kPi;
  data_->units[kRival].side = 0;
  data_->sides[0].relationMask = 0x2;
  Grant(kRival, 21);
  unit_->rivalUnit = kRival;
  Players().units[0] = kRival;
  Players().weaponClass[0] = 0;
  // Weapon 0 against class 0 gives relation 1. The reaction of 0 would fail any roll, so a dodge
  // here proves that the relation replaced the threshold.
  data_->units[kUnit].colour = 0;  // relation 1: the unit does not fear the player
  SetReaction(0);
  EXPECT_EQ(CheckRivalThreat(Range()), ToKind(K::DodgeRival)) << "the threshold becomes certain";
  EXPECT_EQ(unit_->target, &rival);
  EXPECT_NE(unit_->flags & kUnitRuntimeHasTarget, 0u);

  // Emptied so that a target found after the next call could only have been set by that call.
  unit_->target = nullptr;
  data_->units[kUnit].colour = 2;  // relation 2: threshold 0, no dodge
  // The highest reaction leaves the feared relation as the one thing that can stop the dodge.
  SetReaction(255);
  EXPECT_EQ(CheckRivalThreat(Range()), kBehaviourNoKind);
  EXPECT_EQ(unit_->target, nullptr) << "a feared player is not taken as the target";

  // The rival is still hostile and attacking but is no longer a player's unit, so the reaction of
  // 0 stands and the target is left alone.
  Players().units[0] = 150;
  data_->units[kUnit].colour = 0;
  SetReaction(0);
  EXPECT_EQ(CheckRivalThreat(Range()), kBehaviourNoKind) << "a rival that is no player keeps the threshold";
  EXPECT_EQ(unit_->target, nullptr);
}

TEST_F(IdleDecisionTest, CompanionLeashGrowsWithTheWeaponReach) {
  InstallQueries();
  // This bit makes the distance count from the group's own position; the goal is moved to unlinked
  // area 9 so that measuring to it would report the unit as away.
  unit_->flags2 = kUnitRuntimeHoldsGroupTarget;
  unit_->role = 26;
  army_->army = kPlayerArmySecond;
  group_->goalNode = 9;
  // Without a weapon row the reach is 50; mounted (event 15) it is 100.
  group_->position.x += 1100.0f;
  EXPECT_TRUE(IsUnitAwayFromGroup(Range()));
  // The leash is 1000 plus the reach. At an offset of 1100 the unit is away with reach 50 and
  // exactly at the limit with reach 100, so one more unit of distance puts it outside again.
  Grant(kUnit, 15);
  EXPECT_FALSE(IsUnitAwayFromGroup(Range()));
  group_->position.x += 1.0f;
  EXPECT_TRUE(IsUnitAwayFromGroup(Range()));
}

// --------------------------------------------------------- the support checks

TEST_F(IdleDecisionTest, SupportWaitsForTheCooldownAndTheReadyBit) {
  constexpr int32_t kPlayerUnit = 20;
  army_->army = kPlayerArmyFirst;
  unit_->role = 25;
  Players().units[0] = kPlayerUnit;
  Actor(kPlayerUnit);
  // The counters come first; 30 is the running cooldown and 500 the value it restarts from.
  Players().support[0] = BattleSimPlayerSupport{{1, 2}, 0, 30, 500};

  EXPECT_EQ(ReconsiderUnitKind(Range()), kBehaviourNoKind);
  EXPECT_NE(unit_->flags & kUnitSupportReady, 0u) << "a running cooldown arms the unit";
  EXPECT_EQ(DrawsSinceSeed(), 0);

  // With the cooldown over and the unit armed, what holds support back now is event 0 on the
  // unit's own actor.
  Players().support[0].cooldown = 0;
  Grant(kUnit, 0);
  EXPECT_EQ(CheckPlayerSupportRole25(Range()), kBehaviourNoKind) << "the unit's actor is busy";
  static_cast<DecisionTestAction*>(Actor(kUnit)->GetAction())->events = 0;

  // Event 14 on the player's actor is the player's call. It restarts the cooldown from 500, capped
  // at 300, and leaves the ready bit set without any draw.
  Grant(kPlayerUnit, 14);
  EXPECT_EQ(CheckPlayerSupportRole25(Range()), kBehaviourNoKind);
  EXPECT_EQ(Players().support[0].cooldown, 300) << "the player's call restarts the cooldown, at most 300";
  EXPECT_NE(unit_->flags & kUnitSupportReady, 0u);
  EXPECT_EQ(DrawsSinceSeed(), 0);

  // An expired cooldown is not enough: the unit must have been armed earlier, while the cooldown
  // was still running.
  unit_->flags &= ~kUnitSupportReady;
  Players().support[0].cooldown = 0;
  static_cast<DecisionTestAction*>(Actor(kPlayerUnit)->GetAction())->events = 0;
  EXPECT_EQ(CheckPlayerSupportRole25(Range()), kBehaviourNoKind) << "not armed";

  army_->army = 139;
  unit_->flags |= kUnitSupportReady;
  EXPECT_EQ(CheckPlayerSupportRole25(Range()), kBehaviourNoKind) << "not a player's army";
  army_->army = kPlayerArmyFirst;
  SetModeFlags(0x4);
  EXPECT_EQ(CheckPlayerSupportRole25(Range()), kBehaviourNoKind) << "game-mode flag 4";
  // A check refused by army or mode does not use up the ready bit, so the unit can still support
  // once the obstacle is gone.
  EXPECT_NE(unit_->flags & kUnitSupportReady, 0u);
}

TEST_F(IdleDecisionTest, SupportRollsInOrderAndRestartsTheCooldownOnAMiss) {
  constexpr int32_t kPlayerUnit = 20;
  army_->army = kPlayerArmyFirst;
  Players().units[0] = kPlayerUnit;
  Actor(kPlayerUnit);
  // Role 25 rolls 20 percent for kind 62 if its two counters differ, then 30 percent for 63. Role
  // 26 goes by the player's strength: up to half it rolls 20 percent for 68 and then 30 for 67, up
  // to 0.8 just the second roll, above that none. A draw of 19 passes 20 percent and 20 fails it.
  struct Case {
    const char* name;
    int32_t role;
    int32_t counters[2];
    float strength;  // of the player's unit, of 100
    uint32_t first;  // the first draw mod 100 (and the second's below)
    uint32_t second;
    int32_t expected;
    int32_t draws;
  };
  const Case cases[] = {
      {"25: counters differ, 20 percent", 25, {1, 2}, 100, 19, 0, 62, 1},
      {"25: 20 missed, 30 percent", 25, {1, 2}, 100, 20, 29, 63, 2},
      {"25: counters equal skip the first roll", 25, {2, 2}, 100, 29, 0, 63, 1},
      {"25: both missed", 25, {1, 2}, 100, 20, 30, 137, 2},
      {"26: half strength, 20 percent", 26, {0, 0}, 50, 19, 0, 68, 1},
      {"26: half strength, then 30 percent", 26, {0, 0}, 50, 20, 29, 67, 2},
      {"26: at 0.8", 26, {0, 0}, 80, 29, 0, 67, 1},
      {"26: above 0.8 draws nothing", 26, {0, 0}, 81, 0, 0, 137, 0},
  };
  for (const Case& c : cases) {
    unit_->role = static_cast<uint8_t>(c.role);
    // There is no Reset in this loop, and each check spends the ready bit, so the unit is armed
    // again for each case.
    unit_->flags |= kUnitSupportReady;
    Players().support[0] = BattleSimPlayerSupport{{c.counters[0], c.counters[1]}, 0, 0, 120};
    data_->units[kPlayerUnit].strength = c.strength;
    data_->units[kPlayerUnit].maximumStrength = 100.0f;
    const uint32_t seed = SeedDrawing({c.first, c.second});
    SetRandomSeed(seed);
    EXPECT_EQ(ReconsiderUnitKind(Range()), c.expected) << c.name;
    EXPECT_EQ(GetRandomSeed(), After(seed, c.draws)) << c.name;
    EXPECT_EQ(unit_->flags & kUnitSupportReady, 0u) << c.name;
    // A miss, including the case without any draw, restarts the cooldown at 120; a taken kind
    // leaves it at 0.
    EXPECT_EQ(Players().support[0].cooldown, c.expected == 137 ? 120 : 0) << c.name;
  }
}

TEST_F(IdleDecisionTest, Role26OfTheSecondPlayerIsDoneWhileThatPlayerIsHeld) {
  army_->army = kPlayerArmySecond;
  unit_->role = 26;
  SetModeFlags(0x800000);
  EXPECT_EQ(ReconsiderUnitKind(Range()), kBehaviourNoKind);
  // The answer is no kind in both halves of this test, so the done bit is what tells a held role
  // 26 from an unaffected unit.
  EXPECT_NE(unit_->flags & kBehaviourDone, 0u);
  // Cleared first, or the role 25 check below would read the bit left by role 26.
  unit_->flags &= ~kBehaviourDone;
  unit_->role = 25;
  EXPECT_EQ(ReconsiderUnitKind(Range()), kBehaviourNoKind);
  EXPECT_EQ(unit_->flags & kBehaviourDone, 0u) << "role 25 is not held";
}

// ------------------------------------------------------- threshold and relation

TEST_F(IdleDecisionTest, ReactionThresholdMixesTwoBands) {
  constexpr int32_t kCategory = 4;
  const uint8_t values[kReactionBands] = {10, 60, 110, 200};
  for (int32_t band = 0; band < kReactionBands; ++band) {
    // The table is flat, with the bands of a category side by side, and the threshold is byte 3 of
    // an entry.
    block_->categories.reactions[kCategory * kReactionBands + band].bytes[3] = values[band];
  }
  // Bands start at levels 0, 5, 10 and 15, with a linear mix between them. Level 7 gives 60 + 50 *
  // 2 / 5 = 80 and level 14 gives 110 + 90 * 4 / 5 = 182. From 15 on the last band holds, with no
  // band beyond it to mix in.
  const struct {
    int32_t level;
    int32_t expected;
  } cases[] = {{0, 10}, {1, 20}, {4, 50}, {5, 60}, {7, 80}, {14, 182}, {15, 200}, {16, 200}, {19, 200}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetReactionThreshold(c.level, kCategory, block_->categories), c.expected) << "level " << c.level;
  }
  EXPECT_EQ(GetReactionThreshold(3, -1, block_->categories), 0);
  // One past the last category; like -1 it gives 0 instead of reading outside the table.
  EXPECT_EQ(GetReactionThreshold(3, kUnitCategories, block_->categories), 0);
}

TEST_F(IdleDecisionTest, RelationFollowsTheWeaponTableAndItsOverrides) {
  // Rows are the player's weapon class and columns the unit's class. Each row holds 0, 1 and 2
  // once: 2 is the feared side, 1 is even, and equal classes are even.
  const int32_t table[3][3] = {{1, 0, 2}, {2, 1, 0}, {0, 2, 1}};
  for (int32_t m = 0; m < 3; ++m) {
    for (int32_t k = 0; k < 3; ++k) {
      Players().weaponClass[1] = m;
      EXPECT_EQ(GetSideRelationValue(1, k), table[m][k]) << m << "," << k;
    }
  }
  Players().weaponClass[0] = 0;
  EXPECT_EQ(GetSideRelationValue(0, 2), 2);
  // Evens the relation for player 0 alone; 0x20000000 below does it for player 1. Both are tried
  // with weapon 0 against class 2, normally 2, so the override shows as 1.
  SetModeFlags(0x10000000);
  EXPECT_EQ(GetSideRelationValue(0, 2), 1) << "player 0 evened";
  Players().weaponClass[1] = 0;
  EXPECT_EQ(GetSideRelationValue(1, 2), 2) << "player 1 is not";
  SetModeFlags(0x20000000);
  EXPECT_EQ(GetSideRelationValue(1, 2), 1);
  SetModeFlags(0);
  // A missing player or class gives the even value 1, so callers see neither fear nor advantage.
  EXPECT_EQ(GetSideRelationValue(-1, 2), 1) << "no player";
  EXPECT_EQ(GetSideRelationValue(2, 2), 1);
  EXPECT_EQ(GetSideRelationValue(0, -1), 1) << "no class";
}

TEST_F(IdleDecisionTest, AffinityClassIsTheUnitsOwnOrPlayer0sWhenShared) {
  BattleUnitRecord& record = data_->units[kUnit];
  const struct {
    uint8_t colour;
    bool shared;
    int32_t expected;
  } cases[] = {{0, false, 0}, {2, false, 2}, {3, false, -1}, {255, false, -1}, {1, true, 2}, {255, true, -1}};
  Players().weaponClass[0] = 2;
  for (const auto& c : cases) {
    record.colour = c.colour;
    Players().sharedAffinity = c.shared;
    EXPECT_EQ(GetUnitAffinityClass(&record), c.expected) << int{c.colour} << " shared " << c.shared;
  }
  EXPECT_EQ(GetUnitAffinityClass(nullptr), -1);
  Players().sharedAffinity = false;
}

TEST_F(IdleDecisionTest, PlayerOfUnitReadsThePlayersRecords) {
  Players().units = {30, 31};
  EXPECT_EQ(FindPlayerOfUnit(30), 0);
  EXPECT_EQ(FindPlayerOfUnit(31), 1);
  EXPECT_EQ(FindPlayerOfUnit(32), -1);
  // 150 and -1 name no unit and must not match a player.
  EXPECT_EQ(FindPlayerOfUnit(150), -1);
  EXPECT_EQ(FindPlayerOfUnit(-1), -1);
}

// ---------------------------------------------------------- IsUnitAwayFromGroup

TEST_F(IdleDecisionTest, AwayFromGroupByTheGroupsPlaceOrItsGoal) {
  // In each row that expects false, the place that should not be read is put 5000 off in another
  // area, so measuring from the wrong one would turn the result to true. The limits themselves,
  // 500 and 1000, still count as near.
  struct Case {
    const char* name;
    bool holdsTarget;  // active with second flag bit 0
    int32_t role;
    int32_t army;
    float groupOffset;
    uint8_t groupNode;
    float goalOffset;
    uint8_t goalNode;
    bool expected;
  };
  const Case cases[] = {
      {"at the goal", false, 0, 3, 5000, 5, 0, kArea, false},
      {"1000 from the goal", false, 0, 3, 5000, 5, 1000, kArea, false},
      {"past 1000 from the goal", false, 0, 3, 5000, 5, 1001, kArea, true},
      {"goal in an unlinked area", false, 0, 3, 5000, 5, 0, 9, true},
      {"goal area none", false, 0, 3, 5000, 5, 0, 128, true},
      {"500 from the group in its area", true, 0, 3, 500, kArea, 5000, 9, false},
      {"past 500 from the group", true, 0, 3, 501, kArea, 5000, 9, true},
      {"group in another area", true, 0, 3, 0, 5, 5000, 9, true},
      {"a companion keeps 1000", true, 25, kPlayerArmyFirst, 1000, kArea, 5000, 9, false},
      {"a companion of another army keeps 500", true, 26, 3, 1000, kArea, 5000, 9, true},
      {"the group's place needs the bit", false, 0, 3, 0, kArea, 5000, 9, true},
  };
  for (const Case& c : cases) {
    // Assigns the whole word, so the choice of place made by the previous case does not linger.
    unit_->flags2 = c.holdsTarget ? kUnitRuntimeHoldsGroupTarget : 0;
    unit_->role = static_cast<uint8_t>(c.role);
    army_->army = c.army;
    // Both places are set from the unit again before the offset is added, as there is no Reset
    // here and offsets would otherwise add up.
    group_->position = unit_->position;
    group_->position.x += c.groupOffset;
    group_->node = c.groupNode;
    group_->goalPoint = unit_->position;
    group_->goalPoint.z += c.goalOffset;
    group_->goalNode = c.goalNode;
    EXPECT_EQ(IsUnitAwayFromGroup(Range()), c.expected) << c.name;
  }
  // A unit without a group has nothing to be away from, so the answer is false and not an endless
  // rejoin.
  unit_->group = nullptr;
  EXPECT_FALSE(IsUnitAwayFromGroup(Range())) << "no group";
}

}  // namespace
