/*
 * A single unit, its target, its group and its army are put into a chosen state, and the engage
 * decisions, gates, reactions and gather-slot calls are then asked what the unit does next. The
 * decisions read the unit through a slot of the behaviour context, so a test changes the records
 * first and passes that slot's address afterwards. Chance is pinned by seeding the shared random
 * generator with a seed whose draws are known. Many checks also compare the seed afterwards, which
 * tells how many draws were taken and so whether a refusal came before or after the roll. Tests
 * that need view, passage or approach answers call InstallQueries and then change its answers.
 */
#include "game/battle/behaviour/engagement_decisions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "engine/core/math/math_constants.h"
#include "game/battle/behaviour/gather_slots.h"
#include "game/battle/behaviour/idle_decision.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/ai_parameters.h"
#include "game/battle/sim/sim_list.h"
#include "tests/support/battle_decision_fixture.h"

namespace {

using K = BehaviourKind;

constexpr float kEngageX = 20000.0f;
constexpr float kEngageZ = 20000.0f;
// Unit and target both get this area as their destination, so area checks pass by default. A test
// that wants one to fail moves the target to kEngageArea + 1 or changes the grid cell.
constexpr uint8_t kEngageArea = 4;

// The default scene is a unit at the engage point, its group at the same spot and a live target
// 400 ahead on z, inside the engage range of 600. Tests state just what differs from that.
class EngagementTest : public DecisionTest {
 public:
  // Public because the case tables call it through an EngagementTest reference, which a test body,
  // being a derived class, may not do with a protected member. It also puts the height back to 0,
  // so a raised target must get its y after this call.
  void TargetAt(float distance) {
    target_->position = hxgl::S_VECTOR4{kEngageX, 0.0f, kEngageZ + distance, 1.0f};
  }

 protected:
  void SetUp() override {
    DecisionTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone. Without this check the
    // lines below would go on to use pointers that may not be set.
    if (HasFatalFailure()) return;
    unit_->destinationArea = kEngageArea;
    unit_->position = hxgl::S_VECTOR4{kEngageX, 0.0f, kEngageZ, 1.0f};
    group_->position = unit_->position;
    target_->destinationArea = kEngageArea;
    SetRanges(600, 0, 300);
    SetLiveTarget(true);
    TargetAt(400.0f);
    Row()->officer = 500;
    // With 0 as the second value the high-target aim refuses without a draw, so it does not
    // disturb the seeded rolls. Tests that want such rolls set 5 or a value of their own.
    SetModeWords(2, 0);
    SetRandomSeed(777u);
    // The battle has run a while: every free gather slot has rested.
    for (GatherSlot& slot : context_->gatherSlots) slot.timer = 60;
  }

  // All three words are overwritten, so SetRanges(650, 0, 0) also drops the close range of 300
  // that SetUp gave.
  void SetRanges(uint16_t engage, uint16_t hold, uint16_t close) {
    UnitCategoryRow& row = block_->categories.categories[0];
    row.words[UNIT_CATEGORY_ENGAGE_RANGE] = engage;
    row.words[UNIT_CATEGORY_HOLD_RANGE] = hold;
    row.words[UNIT_CATEGORY_CLOSE_RANGE] = close;
  }
  // The slot is pointed at the unit again on every call. A test that aims the slot at another
  // record must therefore pass the slot's address itself and not go through here.
  UnitRuntimeRecord* const* Range() {
    context_->rangeRecords[BEHAVIOUR_RANGE_TARGET_UNIT] = unit_;
    return &context_->rangeRecords[BEHAVIOUR_RANGE_TARGET_UNIT];
  }
  // A seed whose first draw passes a 10 percent roll and whose second
  // picks unit `start` of 150.
  static uint32_t FindSeedForStart(uint32_t start) {
    // A seed fits with a chance of about 1 in 1500 (one in ten, then one in 150), so the search
    // normally ends long before its bound.
    for (uint32_t seed = 1; seed < 2000000; ++seed) {
      Draws draws(seed);
      // The second draw is made just when the first passes, the same order in which
      // FindAllyPartner uses them: the roll, then the start.
      if (draws.Next() % 100 < 10 && draws.Next() % 150 == start) return seed;
    }
    // ADD_FAILURE marks the test as failed but does not stop it, so a value still has to be
    // returned.
    ADD_FAILURE() << "no seed";
    return 0;
  }
  // Unit `unit` of the unit's group, active, at (x, z) offsets from the unit.
  UnitRuntimeRecord& Member(int32_t unit, float dx, float dz) {
    UnitRuntimeRecord& record = block_->units[unit];
    record.unit = unit;
    // The flags are replaced, not or-ed, so marks such as bit 3 have to be set after Member
    // returns. The target and the destination area are left alone, and tests that depend on them
    // fill them in.
    record.flags = kUnitRuntimeActive;
    record.group = group_;
    record.position = hxgl::S_VECTOR4{kEngageX + dx, 0.0f, kEngageZ + dz, 1.0f};
    // The side is copied at the moment of the call. Change the unit's side before adding members
    // if they are to share it, and a member's own side afterwards if it is to differ.
    data_->units[unit].side = data_->units[kUnit].side;
    return record;
  }
};

// ------------------------------------------------------------- the decisions

TEST_F(EngagementTest, EngageDecisionByRoleAndDistance) {
  // Kind 71 means the unit keeps engaging, and the other results leave it. Role 0 at 606 is inside
  // the spread radius of 606.67 and gives 72, while at 700 it stays in 71. Role 1 goes by the
  // plain range: 600 gives 93 and 601 gives 71. Roles such as 2, 9 and 20 stay in 71 even well
  // inside the range.
  struct Case {
    int32_t role;
    float distance;
    int32_t expected;
  };
  // Engage range 600; unit 5's spread radius 600 + 5 x 200 / 150.
  const Case cases[] = {
      {0, 400, 72},  {0, 606.0f, 72}, {0, 700, 71},  {0, 1600, 71}, {5, 400, 72},  {11, 700, 71},
      {1, 600, 93},  {1, 601, 71},    {4, 100, 93},  {2, 400, 71},  {9, 400, 71},  {7, 600, 101},
      {12, 601, 71}, {14, 600, 119},  {14, 601, 71}, {15, 600, 121}, {19, 600, 121}, {16, 600, 117},
      {17, 600, 113}, {18, 600, 124}, {18, 601, 71}, {3, 100, 71},  {6, 100, 71},  {13, 100, 71},
      {20, 100, 71}, {26, 100, 71},
  };
  for (const Case& c : cases) {
    unit_->role = static_cast<uint8_t>(c.role);
    TargetAt(c.distance);
    EXPECT_EQ(DecideEngageKind(Range()), c.expected) << "role " << c.role << " at " << c.distance;
    EXPECT_EQ(GetBehaviourTransition(71)(Range()), c.expected) << "role " << c.role << " through the table";
  }
}

// The radius is range + unit x (800 - range) / 150, so the units of a category do not all stop at
// one distance. For unit 5 a range of 600 gives 606.67 and 650 gives 655; from 800 up nothing is
// left to spread.
TEST_F(EngagementTest, EngageDecisionAtTheSpreadRadiusAndWithTheSpreadOff) {
  EXPECT_FLOAT_EQ(GetUnitSpreadRadius(unit_), 600.0f + 5.0f * 200.0f / 150.0f);
  // Range 650: unit 5's r' is 650 + 5 x 150 / 150 = 655, exact in floats.
  SetRanges(650, 0, 0);
  EXPECT_EQ(GetUnitSpreadRadius(unit_), 655.0f);
  TargetAt(655.0f);
  EXPECT_EQ(DecideEngageKind(Range()), ToKind(K::EngageWalk)) << "at most r' is inside";
  TargetAt(656.0f);
  EXPECT_EQ(DecideEngageKind(Range()), ToKind(K::EngageTarget)) << "between r' and 850";
  TargetAt(655.0f);
  // Bit 2 turns the spread off. The target stays at 655, which was inside 655 and is now outside
  // 650, so the same distance changes the answer from walking to engaging.
  unit_->flags |= 1u << 2;
  EXPECT_FLOAT_EQ(GetUnitSpreadRadius(unit_), 650.0f);
  EXPECT_EQ(DecideEngageKind(Range()), ToKind(K::EngageTarget)) << "one radius for the category";
  SetRanges(1000, 0, 0);
  // The bit is cleared again so that the plain 1000 comes from the range and not from the
  // switched-off spread.
  unit_->flags &= ~(1u << 2);
  EXPECT_FLOAT_EQ(GetUnitSpreadRadius(unit_), 1000.0f) << "no spread past 800";
}

TEST_F(EngagementTest, EngageDecisionWaitsUntilTheUnitMayEngage) {
  SetLiveTarget(false);
  EXPECT_EQ(DecideEngageKind(Range()), ToKind(K::Idle));
  SetLiveTarget(true);
  target_->flags = 0;
  EXPECT_EQ(DecideEngageKind(Range()), ToKind(K::Idle)) << "an inactive target is gone";
  target_->flags = kUnitRuntimeActive;
  // The target stands at 400, where role 0 would normally start walking, so staying in
  // EngageTarget is the effect of the army's order.
  army_->order = 17;
  EXPECT_EQ(DecideEngageKind(Range()), ToKind(K::EngageTarget)) << "the army halts";
  // Order 17 is still in force here. Bit 4 on the unit together with bit 6 on the target overrides
  // the halt, which neither the distance nor the army could explain.
  unit_->flags2 |= 1u << 4;
  target_->flags2 |= 1u << 6;
  EXPECT_EQ(DecideEngageKind(Range()), ToKind(K::EngageWalk)) << "a target that is always engaged";
}

// Leaving takes more distance than entering: the walk begins within 606.67 and ends beyond 806.67,
// so 806 keeps 72 and 807 gives 71. The gap keeps a unit near the edge from switching back and
// forth. A pending 78 is ignored until the kind is done, and 137 stands for no pending kind.
TEST_F(EngagementTest, CloseEngageDecisionKeepsTheRadiusThenTakesThePending) {
  struct Case {
    const char* name;
    float distance;
    bool done;
    int32_t pending;
    int32_t expected;
  };
  const Case cases[] = {
      {"inside, running", 500, false, 78, 72},
      {"inside, done with a pending kind", 500, true, 78, 78},
      {"inside, done without one", 500, true, 137, 71},
      {"at r' + 200", 806.0f, false, 137, 72},
      {"beyond r' + 200", 807.0f, false, 137, 71},
  };
  for (const Case& c : cases) {
    TargetAt(c.distance);
    SetDone(c.done);
    unit_->pendingKind = c.pending;
    EXPECT_EQ(DecideCloseEngageKind(Range()), c.expected) << c.name;
    EXPECT_EQ(GetBehaviourTransition(72)(Range()), c.expected) << c.name << " through the table";
  }
  SetLiveTarget(false);
  EXPECT_EQ(DecideCloseEngageKind(Range()), ToKind(K::Idle));
}

TEST_F(EngagementTest, CloseEngageDecisionFarOutTakesTheFarReaction) {
  // The range has to grow for this test, since with 600 a target at 1600 would lie past the
  // leaving distance and the decision would fall back to 71 without any reaction.
  SetRanges(2000, 0, 0);
  unit_->role = 1;
  TargetAt(1600.0f);
  const uint32_t hit = SeedDrawing({9});
  SetRandomSeed(hit);
  EXPECT_EQ(DecideCloseEngageKind(Range()), ToKind(K::CircleTargetB));
  const uint32_t miss = SeedDrawing({10});
  SetRandomSeed(miss);
  EXPECT_EQ(DecideCloseEngageKind(Range()), ToKind(K::EngageWalk));
  // A miss costs exactly one draw, so no second reaction is rolled after the far one fails.
  EXPECT_EQ(GetRandomSeed(), After(miss, 1));
}

// This kind uses the plain range without the spread: unit 5 at 601 already falls back to 71,
// though its spread radius is 606.67. The range is tested before the elite's hold, so an elite at
// 601 gets 71 and not 13.
TEST_F(EngagementTest, FaceReactDecision) {
  struct Case {
    const char* name;
    float distance;
    bool done;
    int32_t pending;
    bool elite;  // an active elite whose actor holds event 15
    int32_t expected;
  };
  const Case cases[] = {
      {"within the range", 600, false, 137, false, 101},
      {"beyond the range", 601, false, 137, false, 71},
      {"done with a pending kind", 300, true, 96, false, 96},
      {"done without one", 300, true, 137, false, 71},
      {"elite holds", 600, false, 137, true, 13},
      {"elite beyond the range", 601, false, 137, true, 71},
  };
  unit_->role = 3;
  for (const Case& c : cases) {
    // The elite bit is or-ed in and the event is granted, so both would carry over into the next
    // case without a reset. The role and the distance are set again after it.
    Reset();
    unit_->role = 3;
    TargetAt(c.distance);
    SetDone(c.done);
    unit_->pendingKind = c.pending;
    if (c.elite) {
      unit_->flags2 |= kUnitElite;
      Grant(kUnit, 15);
    }
    EXPECT_EQ(GetBehaviourTransition(101)(Range()), c.expected) << c.name;
  }
  SetLiveTarget(false);
  EXPECT_EQ(DecideFaceReactKind(Range()), ToKind(K::Idle));
}

// ------------------------------------------------------------------------ gates

TEST_F(EngagementTest, FreeToEngageAndEngageNowGates) {
  // In every row where CanEngageNow is true, IsUnitFreeToEngage is true as well. Army flag bit 7
  // and army state 4 close the second gate and leave the first open, and unit flag 22 lifts the
  // state again.
  struct Case {
    const char* name;
    void (*prepare)(EngagementTest& t);
    bool free;
    bool now;
  };
  const Case cases[] = {
      {"plain", [](EngagementTest&) {}, true, true},
      {"inactive", [](EngagementTest& t) { t.unit_->flags = 0; }, false, false},
      {"army halts", [](EngagementTest& t) { t.army_->order = 17; }, false, false},
      {"army retreats", [](EngagementTest& t) { t.army_->order = 9; }, false, false},
      {"army retreats, unit stays", [](EngagementTest& t) {
         t.army_->order = 9;
         t.unit_->flags |= 1u << 23;
       }, true, true},
      {"role 23", [](EngagementTest& t) { t.unit_->role = 23; }, false, false},
      {"actor busy", [](EngagementTest& t) { t.Grant(kUnit, 0); }, false, false},
      {"army holds fire", [](EngagementTest& t) { t.army_->flags |= 1u << 7; }, true, false},
      {"army engaged", [](EngagementTest& t) { t.army_->state = 4; }, true, false},
      {"army engaged, unit flag 22", [](EngagementTest& t) {
         t.army_->state = 4;
         t.unit_->flags |= 1u << 22;
       }, true, true},
      // Last: the battle data outlives the fixture's resets.
      {"cell uncrowded in its area", [](EngagementTest&) {
         const float point[4] = {kEngageX, 0.0f, kEngageZ, 1.0f};
         BattleGridCell* cell = GetGridCellAt(point);
         // 23 is the highest value that still counts as uncrowded. With the cell's main area equal
         // to the unit's destination, the unit has a free place where it was sent, and both gates
         // close.
         cell->value = 23;
         cell->routeNodes[1] = kEngageArea;
       }, false, false},
  };
  for (const Case& c : cases) {
    Reset();
    c.prepare(*this);
    EXPECT_EQ(IsUnitFreeToEngage(unit_), c.free) << c.name;
    EXPECT_EQ(CanEngageNow(unit_), c.now) << c.name;
  }
  EXPECT_FALSE(IsUnitFreeToEngage(nullptr));
}

// A cell is the unit's uncrowded cell by its main area (the cell's own,
// byte 1), whichever part of a split cell the unit stands in.
TEST_F(EngagementTest, AnUncrowdedCellIsNamedByItsMainArea) {
  const float point[4] = {kEngageX, 0.0f, kEngageZ, 1.0f};
  BattleGridCell* cell = GetGridCellAt(point);
  ASSERT_NE(cell, nullptr);
  struct Case {
    const char* name;
    uint8_t part, main, crowd;
    bool uncrowded;
  };
  const Case cases[] = {
      {"the main area is the destination", 9, kEngageArea, 23, true},
      {"only the part area is the destination", kEngageArea, 9, 0, false},
      {"crowded", 9, kEngageArea, 24, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cell->routeNodes[0] = c.part;
    cell->routeNodes[1] = c.main;
    cell->value = c.crowd;
    EXPECT_EQ(IsUnitCellUncrowded(unit_), c.uncrowded);
  }
  // The grid cell belongs to the battle data, which a fixture reset does not restore, so it is put
  // back by hand.
  cell->routeNodes[0] = cell->routeNodes[1] = 0;
  cell->value = 0;
  EXPECT_FALSE(IsUnitCellUncrowded(nullptr));
}

// -------------------------------------------------------------------- reactions

TEST_F(EngagementTest, CloseReactionsByRoleWithTheirDraws) {
  // The draws column is what the generator will give and used is how many are taken. Draw 49 hits
  // a 50 percent chance and 50 misses it; 9 and 10 do the same for 10 percent. Rows with used 0
  // are decided before the roll. Role 2 takes its draw and still gets nothing, which has to stay
  // so: the generator is shared, and a draw more or less would shift every later roll.
  struct Case {
    const char* name;
    int32_t role;
    float dx;  // the target beside (x) or ahead (z) of the unit, heading 0
    float dz;
    bool targetBound;
    uint32_t flags2;
    std::initializer_list<uint32_t> draws;
    int32_t expected;
    int32_t used;
  };
  const Case cases[] = {
      {"7: target to the side, 50 percent", 7, 400, 0, false, 0, {49}, 102, 1},
      {"7: target to the side, missed", 7, 400, 0, false, 0, {50}, 137, 1},
      {"7: ahead, target not bound", 7, 0, 400, false, 0, {0}, 137, 0},
      {"7: ahead, top level stands", 7, 0, 400, true, kUnitTeamCheck, {0}, 13, 0},
      {"12: ahead past the close range, 5 percent", 12, 0, 400, true, 0, {4}, 102, 1},
      {"12: ahead past the close range, missed", 12, 0, 400, true, 0, {5}, 137, 1},
      {"12: ahead at 500", 12, 0, 500, true, 0, {4}, 137, 0},
      {"1: 10 percent", 1, 0, 400, false, 0, {9}, 94, 1},
      {"4: missed", 4, 0, 400, false, 0, {10}, 137, 1},
      {"1: elite", 1, 0, 400, false, kUnitElite, {9}, 137, 0},
      {"1: no reactions", 1, 0, 400, false, 1u << 14, {9}, 137, 0},
      {"2: hit gives nothing", 2, 0, 400, false, 0, {9}, 137, 1},
  };
  for (const Case& c : cases) {
    Reset();
    unit_->role = static_cast<uint8_t>(c.role);
    // Assigned as a whole, so each row states the complete word and no bit set by SetUp mixes in.
    unit_->flags2 = c.flags2;
    target_->position = hxgl::S_VECTOR4{kEngageX + c.dx, 0.0f, kEngageZ + c.dz, 1.0f};
    if (c.targetBound) target_->flags |= kUnitRuntimeActorBound;
    const uint32_t seed = SeedDrawing(c.draws);
    SetRandomSeed(seed);
    EXPECT_EQ(ChooseCloseReaction(Range()), c.expected) << c.name;
    EXPECT_EQ(GetRandomSeed(), After(seed, c.used)) << c.name;
  }
  SetModeFlags(0x2000000);
  EXPECT_EQ(ChooseCloseReaction(Range()), kBehaviourNoKind) << "game-mode flag 0x2000000";
}

TEST_F(EngagementTest, CloseInWhenTheTargetsAttackerListIsFull) {
  // One entry is all the list can hold, so a single foreign attacker (40) fills it. The list works
  // directly in this array, which lets the test read the registered unit back from it below.
  int32_t storage[1] = {0};
  UseSimListStorage(&target_->list, storage, 1);
  unit_->role = 0;
  target_->flags |= 1u << 3;
  PushSimList(&target_->list, 40);
  SetRandomSeed(SeedDrawing({0}));
  EXPECT_EQ(ChooseCloseReaction(Range()), ToKind(K::CloseInAndStrike));
  // Setting the count to 0 empties the list and leaves the storage as it is. The same draw now
  // finds room, so the unit is entered as an attacker instead of closing in.
  target_->list.count = 0;
  SetRandomSeed(SeedDrawing({0}));
  EXPECT_EQ(ChooseCloseReaction(Range()), kBehaviourNoKind) << "room in the list";
  ASSERT_EQ(target_->list.count, 1);
  EXPECT_EQ(storage[0], kUnit) << "the unit registered as an attacker";
  // kUnit + 0x10000 is 65541, whose low 16 bits are 5 again, so it matches the stored 5.
  EXPECT_TRUE(ContainsShortKey(&target_->list, kUnit + 0x10000)) << "the short key alone is compared";
  EXPECT_FALSE(ContainsShortKey(&target_->list, 41));
  EXPECT_FALSE(ContainsShortKey(nullptr, 41));
}

TEST_F(EngagementTest, FarReactionOnlyForRoles1And4AndMoreLikelyBesideAnAlly) {
  constexpr int32_t kRival = 30;
  unit_->role = 1;
  SetRandomSeed(SeedDrawing({9}));
  EXPECT_EQ(ChooseFarReaction(Range()), ToKind(K::CircleTargetB));
  SetRandomSeed(SeedDrawing({50}));
  EXPECT_EQ(ChooseFarReaction(Range()), kBehaviourNoKind);
  // Member gives unit 30 the unit's own side, and naming it as the rival unit makes it the ally
  // that raises the chance. Draw 50 missed at 10 percent and hits at 90.
  Member(kRival, 300, 0);
  unit_->rivalUnit = kRival;
  SetRandomSeed(SeedDrawing({50}));
  EXPECT_EQ(ChooseFarReaction(Range()), ToKind(K::CircleTargetB)) << "90 percent beside an ally";
  unit_->flags2 |= kUnitElite;
  SetRandomSeed(SeedDrawing({50}));
  EXPECT_EQ(ChooseFarReaction(Range()), kBehaviourNoKind) << "an elite keeps 10 percent";
  unit_->flags2 = 0;
  unit_->role = 0;
  // Draw 0 is the lowest there is and would pass any chance above zero, so the refusal is due to
  // the role.
  SetRandomSeed(SeedDrawing({0}));
  EXPECT_EQ(ChooseFarReaction(Range()), kBehaviourNoKind) << "other roles stay";
  // The role goes back to 1 so that the target's event is what refuses. The unchanged seed shows
  // that this is tested before the roll.
  unit_->role = 1;
  target_->flags |= kUnitRuntimeActorBound;
  Grant(kTargetUnit, 6);
  const uint32_t seed = SeedDrawing({0});
  SetRandomSeed(seed);
  EXPECT_EQ(ChooseFarReaction(Range()), kBehaviourNoKind) << "a staggered target";
  EXPECT_EQ(GetRandomSeed(), seed);
}

// ---------------------------------------------------------------- special tests

TEST_F(EngagementTest, ProtectTheNearestMemberThatFightsTheSameTarget) {
  unit_->flags2 |= kUnitTeamCheck;
  target_->flags |= kUnitRuntimeActorBound;
  data_->groups[7].weaponClass = 6;
  data_->groups[7].unitCount = 3;
  TargetAt(1200.0f);
  // The target is 1200 from the unit. Unit 20 is about 1105 from it and 141 from the unit, unit 21
  // about 1140 and 316. Unit 22 is the nearest of all at 50, but it stands 1250 from the target
  // and is passed over, so 20 is chosen.
  UnitRuntimeRecord& near = Member(20, 100, 100);
  UnitRuntimeRecord& farther = Member(21, 300, 100);
  UnitRuntimeRecord& behind = Member(22, 0, -50);
  near.target = target_;
  farther.target = target_;
  behind.target = target_;  // farther from the target than the unit
  // 44 is a marker that no member here has. It tells apart a search that wrote a result, one that
  // cleared the field to 150, which stands for no unit, and one that never touched it.
  unit_->escortedUnit = 44;
  EXPECT_TRUE(FindAllyToProtect(Range()));
  EXPECT_EQ(unit_->escortedUnit, 20);
  unit_->role = 0;
  EXPECT_EQ(DecideEngageKind(Range()), ToKind(K::ProtectAlly));

  near.target = nullptr;
  farther.target = nullptr;
  unit_->escortedUnit = 44;
  EXPECT_FALSE(FindAllyToProtect(Range()));
  EXPECT_EQ(unit_->escortedUnit, 150) << "cleared even when nobody is found";

  unit_->escortedUnit = 44;
  data_->groups[7].weaponClass = 5;
  EXPECT_FALSE(FindAllyToProtect(Range()));
  EXPECT_EQ(unit_->escortedUnit, 44) << "other group types leave it";

  data_->groups[7].weaponClass = 8;
  // Unit 20 fights the target again and at about 905 is still closer to it than the unit at 999,
  // so the refusal comes from the distance.
  near.target = target_;
  TargetAt(999.0f);
  EXPECT_FALSE(FindAllyToProtect(Range())) << "closer than 1000";
}

TEST_F(EngagementTest, AimAtAHighTargetByTheModesChance) {
  unit_->officerCategory = 15;
  target_->flags |= kUnitRuntimeActorBound;
  Grant(kTargetUnit, 2);
  target_->position.y = 100.0f;
  struct Case {
    int32_t m13;
    uint32_t draw;
    bool expected;
    int32_t used;
  };
  // Values 0 and 1 refuse without a draw. Draw 4 passes at value 2, 5 fails at 3 and 9 passes at
  // 4. At value 5 draw 19 passes and 20 fails, which is a 20 percent chance, and 19 passes at 7
  // too.
  const Case cases[] = {{0, 0, false, 0}, {1, 0, false, 0}, {2, 4, true, 1},   {3, 5, false, 1},
                        {4, 9, true, 1},  {5, 19, true, 1}, {5, 20, false, 1}, {7, 19, true, 1}};
  for (const Case& c : cases) {
    SetModeWords(2, c.m13);
    const uint32_t seed = SeedDrawing({c.draw});
    SetRandomSeed(seed);
    EXPECT_EQ(CanAimAtHighTarget(Range()), c.expected) << "value 13 " << c.m13 << " draw " << c.draw;
    EXPECT_EQ(GetRandomSeed(), After(seed, c.used));
  }
  SetModeWords(2, 5);
  SetRandomSeed(SeedDrawing({0}));
  unit_->role = 0;
  TargetAt(400.0f);
  // TargetAt has just set the height to 0, so the target is raised again. At 400 the unit would
  // otherwise keep walking; the aimed shot goes before that.
  target_->position.y = 100.0f;
  EXPECT_EQ(DecideCloseEngageKind(Range()), ToKind(K::AimedShotClass15));
  target_->position.y = 99.0f;
  EXPECT_FALSE(CanAimAtHighTarget(Range())) << "less than 100 higher";
  target_->position.y = 100.0f;
  Grant(kTargetUnit, 10);
  EXPECT_FALSE(CanAimAtHighTarget(Range())) << "the target is down";
}

// A distance of exactly 1500 counts as far and 1499 does not. The last step moves the group out to
// 1509 with role 1, so there it is the role that refuses.
TEST_F(EngagementTest, Role2ReturnsToAFarGroup) {
  unit_->role = 2;
  group_->position.x += 1500.0f;
  EXPECT_TRUE(IsRole2FarFromGroup(Range()));
  EXPECT_EQ(DecideEngageKind(Range()), ToKind(K::ReturnToGroup));
  army_->flags |= 1u << 12;
  EXPECT_FALSE(IsRole2FarFromGroup(Range())) << "the army holds its place";
  army_->flags = 0;
  group_->position.x -= 1.0f;
  EXPECT_FALSE(IsRole2FarFromGroup(Range()));
  unit_->role = 1;
  group_->position.x += 10.0f;
  EXPECT_FALSE(IsRole2FarFromGroup(Range()));
}

TEST_F(EngagementTest, AllyPartnerScansFromARandomStart) {
  SetModeWords(2, 5);
  unit_->role = 2;
  // Set before the Member calls below, which copy this side to units 60 and 70.
  data_->units[kUnit].side = 1;
  // Both candidates stand 500 away and qualify equally, so the start alone decides. From 65 the
  // scan meets 70 first, and once 70 loses its mark it goes on past the end of the table and finds
  // 60.
  UnitRuntimeRecord& a = Member(60, 500, 0);
  UnitRuntimeRecord& b = Member(70, 0, 500);
  a.flags |= 1u << 3;
  b.flags |= 1u << 3;
  a.destinationArea = kEngageArea;
  b.destinationArea = kEngageArea;
  // The first draw passes the roll, the second picks the start: the scan
  // begins after it and takes the first unit that qualifies.
  const uint32_t seed = FindSeedForStart(65);
  SetRandomSeed(seed);
  EXPECT_TRUE(FindAllyPartner(Range()));
  EXPECT_EQ(unit_->escortedUnit, 70);
  EXPECT_EQ(GetRandomSeed(), After(seed, 2));

  b.flags &= ~(1u << 3);
  SetRandomSeed(seed);
  EXPECT_TRUE(FindAllyPartner(Range()));
  EXPECT_EQ(unit_->escortedUnit, 60) << "the scan wraps round";

  // 500 + 600 puts unit 60 at 1100, past the limit of 1000. As 70 is still unmarked nobody is
  // left, and a failed scan leaves the escorted unit as it was.
  a.position.x += 600.0f;
  unit_->escortedUnit = 150;
  SetRandomSeed(seed);
  EXPECT_FALSE(FindAllyPartner(Range())) << "beyond 1000";
  EXPECT_EQ(unit_->escortedUnit, 150);

  // One draw is used instead of two, so with side 0 the start of the scan is never drawn.
  data_->units[kUnit].side = 0;
  SetRandomSeed(seed);
  EXPECT_FALSE(FindAllyPartner(Range())) << "side 0";
  EXPECT_EQ(GetRandomSeed(), After(seed, 1)) << "the side is tested after the roll";
}

// --------------------------------------------------------------- gather slots

TEST_F(EngagementTest, OpenGatherSlotFillsTheSlotOrResetsAHeldOne) {
  GatherSlot* slot = FindFreeGatherSlot();
  ASSERT_EQ(slot, &context_->gatherSlots[0]);
  // Any value but 0 will do: it makes visible that opening restarts the timer.
  slot->timer = 55;
  EXPECT_TRUE(OpenGatherSlot(slot, kUnit, kTargetUnit, 0));
  EXPECT_EQ(slot->kind, 0);
  EXPECT_EQ(slot->group, 7);
  EXPECT_EQ(slot->anchorUnit, kTargetUnit);
  EXPECT_EQ(slot->spareByte, 1) << "the opener's side";
  EXPECT_EQ(slot->members[0], kUnit);
  EXPECT_EQ(slot->memberCount, 1);
  EXPECT_EQ(slot->timer, 0u);
  EXPECT_FLOAT_EQ(slot->meetingPoint.x, kEngageX);
  // The word holds the bits of a float, the direction to the target, so it has to be cast back
  // before it is compared.
  EXPECT_FLOAT_EQ(std::bit_cast<float>(slot->spareWord), 0.0f) << "the target lies straight ahead";
  EXPECT_EQ(FindGroupSlotByKey(&block_->behaviour, 7, 0), slot);
  EXPECT_EQ(FindGroupSlotByKey(&block_->behaviour, 7, 1), nullptr);
  EXPECT_EQ(FindGroupSlotByKey(&block_->behaviour, 600, 2), nullptr) << "free slots are nobody's";
  EXPECT_EQ(FindFreeGatherSlot(), &context_->gatherSlots[1]);

  // Opening a slot that already has members does more than fail: it throws them out and marks the
  // slot free, with 600 for no group and 150 for no unit. A caller must look for a free slot first
  // or it breaks up a running gathering.
  EXPECT_FALSE(OpenGatherSlot(slot, kUnit, kTargetUnit, 0)) << "a slot with members";
  EXPECT_EQ(slot->group, 600) << "is reset";
  EXPECT_EQ(slot->memberCount, 0);
  EXPECT_EQ(slot->members[0], 150);

  target_->flags = 0;
  slot->timer = 9;
  EXPECT_FALSE(OpenGatherSlot(slot, kUnit, kTargetUnit, 0)) << "an inactive target";
  EXPECT_EQ(slot->timer, 0u);
  EXPECT_FALSE(OpenGatherSlot(slot, kUnit, 150, 0));
  EXPECT_FALSE(OpenGatherSlot(nullptr, kUnit, kTargetUnit, 0));
}

TEST_F(EngagementTest, AReleasedGatherSlotRestsBeforeItIsTakenAgain) {
  for (GatherSlot& slot : context_->gatherSlots) ResetGatherSlot(&slot);
  EXPECT_EQ(FindFreeGatherSlot(), nullptr) << "every slot was just released";
  // The timer starts from 0 after the reset and adds up the steps: 59 is not enough, and one more
  // makes the 60 at which the slot is free. Slot 3 is found although slots 0 to 2 come first,
  // because those are still resting.
  StepGatherSlot(&context_->gatherSlots[3], 59);
  EXPECT_EQ(FindFreeGatherSlot(), nullptr);
  StepGatherSlot(&context_->gatherSlots[3], 1);
  EXPECT_EQ(FindFreeGatherSlot(), &context_->gatherSlots[3]);
}

TEST_F(EngagementTest, JoinGatherSlotChecksStateSideGroupAndCapacity) {
  GatherSlot* slot = FindFreeGatherSlot();
  ASSERT_TRUE(OpenGatherSlot(slot, kUnit, kTargetUnit, 0));
  Member(20, 10, 10);
  EXPECT_TRUE(JoinGatherSlot(slot, 20));
  EXPECT_EQ(slot->members[1], 20) << "the first free entry";
  EXPECT_EQ(slot->memberCount, 2);
  EXPECT_TRUE(JoinGatherSlot(slot, 20)) << "already a member";
  EXPECT_EQ(slot->memberCount, 2);

  Member(21, 10, 10);
  // Has to follow Member, which has just copied the unit's side.
  data_->units[21].side = 0;
  EXPECT_FALSE(JoinGatherSlot(slot, 21)) << "another side";
  Member(22, 10, 10).group = &block_->groups[8];
  EXPECT_FALSE(JoinGatherSlot(slot, 22)) << "another group";
  EXPECT_FALSE(JoinGatherSlot(slot, 150));

  // The opener and unit 20 make two, and units 30 to 36 add seven, which fills the nine places of
  // kind 0.
  for (int32_t unit = 30; unit < 37; ++unit) {
    Member(unit, 0, 0);
    EXPECT_TRUE(JoinGatherSlot(slot, unit)) << unit;
  }
  EXPECT_EQ(slot->memberCount, 9);
  Member(40, 0, 0);
  EXPECT_FALSE(JoinGatherSlot(slot, 40)) << "kind 0 takes nine";
  // Changing the kind of the full slot raises its limit at once, so unit 40 becomes the tenth
  // member.
  slot->kind = 1;
  EXPECT_TRUE(JoinGatherSlot(slot, 40)) << "kinds 1 and 2 take 22";
  // Twelve places are still open here, so it is the started mark that turns unit 41 away.
  slot->started = 1;
  Member(41, 0, 0);
  EXPECT_FALSE(JoinGatherSlot(slot, 41)) << "a started slot";
}

// ------------------------------------------------------------------- area tests

TEST_F(EngagementTest, NodeNearByLinkOrRouteDistance) {
  BattleRouteNodeRecord& node = data_->routeNodes[3];
  // The entries are filled with -1, which counts as no route. The lookup of (5, 3) reads the
  // record of node 3 and searches its links and row entries for node 5.
  for (auto& row : data_->routeNodes[3].backupRows) {
    for (auto& entry : row) entry = -1;
  }
  EXPECT_TRUE(IsNodeNear(3, 3));
  // Equal numbers are not enough: 128 is outside the node range, and that is tested before the
  // comparison.
  EXPECT_FALSE(IsNodeNear(128, 128));
  EXPECT_FALSE(IsNodeNear(5, -1));
  EXPECT_FALSE(IsNodeNear(5, 3)) << "no link, unreachable";
  node.links[0][kRouteLinkNodeByte] = 5;
  node.links[0][kRouteLinkOpenByte] = 1;
  node.links[0][kRouteLinkKindByte] = 0;
  EXPECT_FALSE(IsNodeNear(5, 3)) << "a link closed one way";
  node.links[0][kRouteLinkKindByte] = 1;
  EXPECT_TRUE(IsNodeNear(5, 3));
  // The link is pointed at node 6, so from here on the route distance alone can make node 5 near.
  node.links[0][kRouteLinkNodeByte] = 6;
  node.backupRows[0][5] = 1499;
  EXPECT_TRUE(IsNodeNear(5, 3)) << "route distance below 1500";
  node.backupRows[0][5] = 1500;
  EXPECT_FALSE(IsNodeNear(5, 3));
}

}  // namespace

namespace {

// ------------------------------------------- tests that ask the other layers

TEST_F(EngagementTest, PlayerPursuitAsksTheViewConeAndTheEngageTestThenRolls) {
  // The roll is turned round: draw 50, a miss, starts the pursuit and 49 does not. The refusing
  // rows after the first two all use 50, which would pursue if it were reached, and used 0 shows
  // that it is not.
  struct Case {
    const char* name;
    void (*prepare)(EngagementTest& t);
    uint32_t draw;
    bool expected;
    int32_t used;
  };
  const Case cases[] = {
      {"a miss of the 50 percent pursues", [](EngagementTest&) {}, 50, true, 1},
      {"a hit does not", [](EngagementTest&) {}, 49, false, 1},
      {"the target looks away", [](EngagementTest& t) { t.target_->heading = 0.0f; }, 50, false, 0},
      {"a target without strength", [](EngagementTest& t) { t.data_->units[kTargetUnit].strength = 0.0f; }, 50,
       false, 0},
      {"a downed target", [](EngagementTest& t) { t.Grant(kTargetUnit, 9); }, 50, false, 0},
      {"target attacking", [](EngagementTest& t) { t.Grant(kTargetUnit, 21); }, 50, false, 0},
      {"target grabbed", [](EngagementTest& t) { t.Grant(kTargetUnit, 29); }, 50, false, 0},
      {"already pursuing", [](EngagementTest& t) { t.Grant(kUnit, 35); }, 50, false, 0},
      {"closer than 1000", [](EngagementTest& t) { t.TargetAt(999.0f); }, 50, false, 0},
      {"another category", [](EngagementTest& t) { t.unit_->officerCategory = 1; }, 50, false, 0},
  };
  for (const Case& c : cases) {
    Reset();
    target_->flags |= kUnitRuntimeActorBound;
    TargetAt(1200.0f);
    InstallQueries();
    // Runs after the common setup, so a case can overwrite the distance, the heading and the
    // answers set just above it.
    c.prepare(*this);
    const uint32_t seed = SeedDrawing({c.draw});
    SetRandomSeed(seed);
    EXPECT_EQ(WantsPlayerPursuit(Range()), c.expected) << c.name;
    EXPECT_EQ(GetRandomSeed(), After(seed, c.used)) << c.name;
  }
  Reset();
  InstallQueries();
  target_->flags |= kUnitRuntimeActorBound;
  TargetAt(1200.0f);
  SetRandomSeed(SeedDrawing({50}));
  // At 1200 the target is far past the 806.67 where the walk would fall back to 71, so the pursuit
  // must be asked before the distance.
  EXPECT_EQ(DecideCloseEngageKind(Range()), ToKind(K::PursuePlayerAndGrab)) << "72 pursues too";
  // The view cone's half-angle is pi/3 around the target's heading.
  for (const auto& [heading, inCone] : {std::pair{hxgl::kPi - 1.04f, true}, std::pair{hxgl::kPi - 1.06f, false},
                                        std::pair{-hxgl::kPi + 1.04f, true}}) {
    // Looking straight at the unit is heading pi. Off by 1.04 is inside the half-angle of about
    // 1.047 and 1.06 is outside. The third heading, -pi + 1.04, is also just 1.04 away once the
    // difference is wrapped round, so a plain subtraction would reject it.
    target_->heading = heading;
    SetRandomSeed(SeedDrawing({50}));
    EXPECT_EQ(WantsPlayerPursuit(Range()), inCone) << heading;
  }
}

TEST_F(EngagementTest, FormationLeaderIsFollowedOutOfTheViewOrFarOut) {
  constexpr int32_t kLeader = 20;
  InstallQueries();
  unit_->officerCategory = 14;
  target_->flags |= kUnitRuntimeActorBound;
  data_->groups[7].weaponClass = 8;
  data_->groups[7].unit = kLeader;
  UnitRuntimeRecord& leader = Member(kLeader, 200, 0);
  leader.flags |= 1u << 3;
  leader.target = target_;
  TargetAt(900.0f);
  int32_t storage[2] = {0, 0};
  UseSimListStorage(&target_->list, storage, 2);

  // A cone of half-angle pi holds the leader wherever its target looks,
  // so the approach distance decides.
  for (float heading : {0.0f, hxgl::kPi, 1.5f}) {
    target_->heading = heading;
    EXPECT_FALSE(FindFormationLeader(Range())) << "in view, no approach distance";
  }
  Answers().hasApproach = true;
  // The target must be farther than the approach distance plus 350. With 550 the sum is 900, equal
  // to the distance and refused; with 549 it is 899 and the leader is followed.
  Answers().approach = 550.0f;
  EXPECT_FALSE(FindFormationLeader(Range())) << "900 is not past 550 + 350";
  Answers().approach = 549.0f;
  EXPECT_TRUE(FindFormationLeader(Range()));
  EXPECT_EQ(unit_->escortedUnit, kLeader);
  EXPECT_EQ(target_->list.count, 1) << "the unit joined the target's attackers";
  unit_->role = 0;
  EXPECT_EQ(DecideEngageKind(Range()), ToKind(K::FormationAttack));

  struct Case {
    const char* name;
    void (*spoil)(EngagementTest& t, UnitRuntimeRecord& leader);
  };
  // Each row breaks one condition of a setup that has just been accepted. Moving the leader back
  // by 500, for example, takes it from about 922 to about 1414 from the target.
  const Case spoiled[] = {
      {"leader unmarked", [](EngagementTest&, UnitRuntimeRecord& l) { l.flags &= ~(1u << 3); }},
      {"leader protects", [](EngagementTest&, UnitRuntimeRecord& l) { l.kind = 86; }},
      {"leader fights another", [](EngagementTest& t, UnitRuntimeRecord& l) { l.target = t.unit_; }},
      {"leader far from the target", [](EngagementTest&, UnitRuntimeRecord& l) { l.position.z -= 500.0f; }},
      {"group type 7", [](EngagementTest& t, UnitRuntimeRecord&) { t.data_->groups[7].weaponClass = 7; }},
      {"unit holds its group's target", [](EngagementTest& t, UnitRuntimeRecord&) { t.unit_->flags2 |= 1u; }},
      {"no leader", [](EngagementTest& t, UnitRuntimeRecord&) { t.data_->groups[7].unit = 150; }},
  };
  for (const Case& c : spoiled) {
    // The leader is saved as a whole record and put back after the case, together with the unit's
    // flags and the group's fields, so that no case inherits the fault of the one before.
    const UnitRuntimeRecord saved = leader;
    const uint32_t savedFlags2 = unit_->flags2;
    c.spoil(*this, leader);
    EXPECT_FALSE(FindFormationLeader(Range())) << c.name;
    leader = saved;
    unit_->flags2 = savedFlags2;
    data_->groups[7].weaponClass = 8;
    data_->groups[7].unit = kLeader;
  }
  // Both places go to other units, so there is no room left, and following a leader includes
  // joining the target's attackers.
  storage[1] = 99;
  target_->list.count = 2;
  storage[0] = 98;
  EXPECT_FALSE(FindFormationLeader(Range())) << "the attacker list is full";
}

TEST_F(EngagementTest, FormationAttackOpensASlotThenLetsMembersJoin) {
  InstallQueries();
  unit_->officerCategory = 2;
  unit_->role = 7;
  target_->flags |= kUnitRuntimeActorBound;
  data_->groups[7].weaponClass = 10;
  TargetAt(1000.0f);
  // The group has no slot yet, so the unit opens one, with its own target as the anchor.
  EXPECT_EQ(DecideEngageKind(Range()), ToKind(K::FormationSlotApproach));
  GatherSlot* slot = FindGroupSlotByKey(&block_->behaviour, 7, 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->anchorUnit, kTargetUnit);

  // A member fighting another unit joins and takes the slot's anchor.
  UnitRuntimeRecord& member = Member(20, 100, 0);
  member.officerCategory = 2;
  member.destinationArea = kEngageArea;
  member.target = &block_->units[33];
  block_->units[33].flags = kUnitRuntimeActive | kUnitRuntimeActorBound;
  block_->units[33].unit = 33;
  block_->units[33].destinationArea = kEngageArea;
  // Unit 33 stands 1000 ahead of the member, looking back at it.
  block_->units[33].position = hxgl::S_VECTOR4{kEngageX + 100.0f, 0.0f, kEngageZ + 1000.0f, 1.0f};
  block_->units[33].heading = hxgl::kPi;
  data_->units[33].strength = 100.0f;
  // Range() would put the first unit back into the slot, so the member is entered here and the
  // address is passed directly.
  context_->rangeRecords[BEHAVIOUR_RANGE_TARGET_UNIT] = &member;
  EXPECT_TRUE(JoinOrOpenFormationAttack(&context_->rangeRecords[BEHAVIOUR_RANGE_TARGET_UNIT]));
  // Joining changes the member's target from unit 33 to the anchor, so the whole group attacks one
  // unit.
  EXPECT_EQ(member.target, target_);
  EXPECT_EQ(slot->memberCount, 2);

  // The member is already in the slot, and asking again is refused all the same once the slot has
  // started.
  slot->started = 1;
  EXPECT_FALSE(JoinOrOpenFormationAttack(&context_->rangeRecords[BEHAVIOUR_RANGE_TARGET_UNIT]))
      << "a started slot takes nobody";

  ResetGatherSlot(slot);
  struct Case {
    const char* name;
    float distance;
    bool passage;
    float heading;
    bool expected;
  };
  const Case cases[] = {
      {"800", 800, true, hxgl::kPi, true},          {"1200", 1200, true, hxgl::kPi, true},
      {"below 800", 799, true, hxgl::kPi, false},   {"past 1200", 1201, true, hxgl::kPi, false},
      {"no passage", 1000, false, hxgl::kPi, false}, {"out of view", 1000, true, 0.0f, false},
  };
  for (const Case& c : cases) {
    for (GatherSlot& s : context_->gatherSlots) {
      // A successful row leaves a slot taken, and a reset slot would first have to rest. Setting
      // the timer to 60 makes every slot free again for the next row.
      ResetGatherSlot(&s);
      s.timer = 60;
    }
    TargetAt(c.distance);
    Answers().freePassage = c.passage;
    target_->heading = c.heading;
    EXPECT_EQ(JoinOrOpenFormationAttack(Range()), c.expected) << c.name;
  }
  // The heading and the passage spoiled by the last rows are put right, so the target's area is
  // what refuses below.
  target_->heading = hxgl::kPi;
  Answers().freePassage = true;
  TargetAt(1000.0f);
  target_->destinationArea = kEngageArea + 1;
  EXPECT_FALSE(JoinOrOpenFormationAttack(Range())) << "the target in another area";
}

TEST_F(EngagementTest, PursuitBeyondReachNeedsTheCloseRangePlusTheWeaponReach) {
  InstallQueries();
  Grant(kUnit, 15);
  unit_->flags2 |= kUnitTeamCheck;
  unit_->role = 3;
  SetRanges(600, 0, 300);
  // Event 15 (mounted) gives the weapon reach 100.
  TargetAt(400.0f);
  // The limit is the close range of 300 plus the reach of 100, and 400 itself counts. It lies
  // within the engage range, where the unit would otherwise stay in its present kind, so the
  // pursuit goes first.
  EXPECT_TRUE(CanPursueBeyondReach(Range()));
  EXPECT_EQ(DecideFaceReactKind(Range()), ToKind(K::PursueTimed));
  TargetAt(399.0f);
  EXPECT_FALSE(CanPursueBeyondReach(Range()));
  TargetAt(400.0f);
  target_->position.y = 500.0f;
  EXPECT_FALSE(CanPursueBeyondReach(Range())) << "500 higher";
  // The height is taken back so that bit 12 of the army flags is the reason for the last refusal.
  target_->position.y = 0.0f;
  army_->flags |= 1u << 12;
  EXPECT_FALSE(CanPursueBeyondReach(Range()));
}

TEST_F(EngagementTest, FrontOfPlayerCameraFacesTheRival) {
  constexpr int32_t kRival = 30;
  InstallQueries();
  SetModeWords(2, 5);
  unit_->role = 2;
  Players().units[0] = kRival;
  UnitRuntimeRecord& rival = Member(kRival, 0, 600);
  rival.destinationArea = kEngageArea;
  unit_->rivalUnit = kRival;
  // Static because the callback below is a lambda without captures: it can read a static variable
  // but not a local one, and the test can still move the camera between checks.
  static float camera[3];
  simServices_->viewPosition = [](int32_t slot, hxgl::S_VECTOR4* out) {
    if (slot != 0) return false;
    *out = hxgl::S_VECTOR4{camera[0], camera[1], camera[2], 1.0f};
    return true;
  };
  // The camera behind the rival, looking past it at the unit.
  camera[0] = kEngageX;
  camera[1] = 0.0f;
  camera[2] = kEngageZ + 2000.0f;
  // Draw 4 passes the 5 percent roll. The same seed is used again for the refusals below, which
  // therefore come from the camera, the flag byte or the player's unit, while the roll has its own
  // check with draw 5.
  const uint32_t seed = SeedDrawing({4});
  SetRandomSeed(seed);
  EXPECT_TRUE(IsInFrontOfPlayer(Range()));
  // Through the decision the partner roll draws first (and misses).
  SetRandomSeed(SeedDrawing({10, 4}));
  EXPECT_EQ(DecideEngageKind(Range()), ToKind(K::FacePlayerUnit));
  // The camera beyond the unit sees the unit behind the rival's back.
  camera[2] = kEngageZ - 2000.0f;
  SetRandomSeed(seed);
  EXPECT_FALSE(IsInFrontOfPlayer(Range()));
  camera[2] = kEngageZ + 2000.0f;
  SetRandomSeed(SeedDrawing({5}));
  EXPECT_FALSE(IsInFrontOfPlayer(Range())) << "the 5 percent roll";
  Players().support[0].flagByte = 1;
  SetRandomSeed(seed);
  EXPECT_FALSE(IsInFrontOfPlayer(Range())) << "the player's flag byte";
  Players().support[0].flagByte = 0;
  SetModeFlags(0x800000);
  // The rival moves from player 0 to player 1, and 150 leaves player 0 without a unit. The flag
  // byte was cleared before this, so it cannot be the cause of the refusal.
  Players().units = {150, kRival};
  SetRandomSeed(seed);
  EXPECT_FALSE(IsInFrontOfPlayer(Range())) << "with bit 23 only player 0's unit counts";
}

}  // namespace
