// The handle step: its options, the cursor and the choice decide writes.
// The plant location step over the step world: the land it takes (option
// 7 reads the previous step's land), the slots its window lists from the
// land's side and land records, the cursor's wrap, the refusal of a kind-7
// slot on a land under attack, and what decide writes.
// The facility step: the price factor by level, the list it builds from the
// facility table, the player's counts and purse, the refusal of what the
// purse cannot pay, and what decide writes into the step and the selection.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/realm_work_tables.h"
#include "game/realm/commands/dominy_cmd_elem_plant.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_campaigns.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/realm/commands/step_world.h"

namespace {

// Drives three steps of the realm's command selection through the same cycle: fill the realm
// tables, enter the step at its index, move its window's cursor, send it an event. The location
// step sits at index 1 and the facility step at index 2, so their fixtures first put the earlier
// steps' results into selection_, where the steps look for them on entry. A decide fills the
// step's own elementResults entry and is counted in listener_; a cancel is counted but leaves the
// entry alone. Within one test, DropStep comes before a fresh Enter of the fixture.
constexpr uint32_t kPreviousLand = 1u << kPlantLocationOptionPreviousLand;

// The helpers write straight into the realm's tables and the selection. Slots and Attack have to
// run before Enter, because entering is what reads the land and fills the window.
class PlantLocationStep : public step_world::StepWorld {
 protected:
  // Land `land` with `slots` plant slots holding kinds a and b.
  static void Slots(int32_t land, uint8_t slots, uint8_t a, uint8_t b) {
    // The slot count and the slot kinds live in different records, so they can disagree. The tests
    // use this: land 8 claims nine slots but has two kinds, and land 9 claims none while its kind
    // bytes still say 7.
    GetRealmTable2Record(GetRealmTable2(), land)->byte12 = slots;
    GetLandRecord(land)->stateBytes[0] = a;
    GetLandRecord(land)->stateBytes[1] = b;
  }
  // A raised, due front of influence 1 against `land`.
  static void Attack(int32_t land) {
    // The front is described by two counters and a target byte in influence 1's state. It stays in
    // the table until that state is initialised again, so a test that mixes war and peace must
    // reset it between cases.
    InfluenceState& front = GetInfluenceRecord(GetInfluenceTable(), 1)->state;
    front.counts[0] = 0;
    front.counts[1] = 1;
    front.landBytes[kCampaignTargetLand] = static_cast<int8_t>(land);
  }
  // The step as step 1 after a land step that chose `previousLand`.
  CDominyCmdElemPlantLocation* Enter(uint32_t options, int32_t previousLand) {
    // The land goes into entry 0 before the step is entered at index 1: with option 7 set the step
    // takes its land from the entry before its own.
    selection_->elementResults[0].land = previousLand;
    return static_cast<CDominyCmdElemPlantLocation*>(EnterStep(11, 0, options, 1));
  }
};

// Follows the land from the option to the window. With the option, entry 0's land is copied as it
// stands, even 24 or -1, and the range matters only when slots are looked up. So land 24 is kept
// in the step but lists nothing, and unused kinds read -1.
TEST_F(PlantLocationStep, EnterListsTheSlotsOfTheLandTheOptionNames) {
  Slots(5, 2, 3, 7);
  Slots(6, 1, 4, 9);
  Slots(8, 9, 2, 1);
  struct Case {
    const char* name;
    uint32_t options;
    int32_t previousLand;
    int32_t land, count, kind0, kind1;
  };
  // Land 8 shows the upper bound: its side record says 9 slots, but the window has two kinds to
  // show, so the count is cut to 2. Land 6 shows that the count decides: its second kind byte is
  // 9, yet the window reports -1 there.
  const Case cases[] = {
      {"two slots", kPreviousLand, 5, 5, 2, 3, 7},
      {"one slot", kPreviousLand, 6, 6, 1, 4, -1},
      {"a side record naming more slots reads two", kPreviousLand, 8, 8, 2, 2, 1},
      {"without option 7 there is no land", 0, 5, -1, 0, -1, -1},
      {"a previous land outside 0..23", kPreviousLand, 24, 24, 0, -1, -1},
      {"no previous land", kPreviousLand, -1, -1, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropStep();
    CDominyCmdElemPlantLocation* step = Enter(c.options, c.previousLand);
    EXPECT_EQ(step->land, c.land);
    EXPECT_EQ(step->window.count, c.count);
    EXPECT_EQ(step->window.slotKinds[0], c.kind0);
    EXPECT_EQ(step->window.slotKinds[1], c.kind1);
    EXPECT_EQ(step->window.cursor, 0);
  }
}

// The bool argument tells a fresh press from a held key. With two slots the cursor may step from 0
// to 1 either way, but leaving the list at an end and coming in at the other needs a fresh press.
TEST_F(PlantLocationStep, TheCursorWrapsOnlyOnAFreshPress) {
  Slots(5, 2, 3, 7);
  CDominyCmdElemPlantLocation* step = Enter(kPreviousLand, 5);
  CDominyPlantLocationSelectWindow& w = step->window;
  EXPECT_FALSE(w.OnUp(false));
  EXPECT_EQ(w.cursor, 0);
  EXPECT_TRUE(w.OnUp(true));
  EXPECT_EQ(w.cursor, 1);
  EXPECT_FALSE(w.OnDown(false));
  EXPECT_TRUE(w.OnDown(true));
  EXPECT_EQ(w.cursor, 0);
  // This is a plain step from 0 to 1, not a wrap, so a held key is enough. The cursor then stands
  // on the second slot, whose kind is 7.
  EXPECT_TRUE(w.OnDown(false));
  EXPECT_EQ(w.CursorKind(), 7);
  // One slot, or none: nothing to move to.
  Slots(6, 1, 4, 0);
  DropStep();
  step = Enter(kPreviousLand, 6);
  EXPECT_FALSE(step->window.OnDown(true));
  DropStep();
  step = Enter(0, 6);
  EXPECT_FALSE(step->window.OnUp(true));
  EXPECT_EQ(step->window.CursorKind(), -1);
}

// A refusal needs the kind under the cursor and the state of the land together. The same attacked
// land 5 refuses slot 1 (kind 7) and accepts slot 0 (kind 3), so the attack alone does not block
// the step.
TEST_F(PlantLocationStep, DecideIsRefusedOnAGuardedSlotUnderAttackAndWithoutSlots) {
  struct Case {
    const char* name;
    int32_t land;
    int32_t cursor;
    bool attacked;
    bool refused;
  };
  const Case cases[] = {
      {"kind 7 under attack", 5, 1, true, true},
      {"kind 7 in peace", 5, 1, false, false},
      {"another kind under attack", 5, 0, true, false},
      {"a land without slots", 9, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropStep();
    Slots(5, 2, 3, 7);
    // Land 9 has kind 7 in both bytes but a slot count of 0 and no front against it. Its refusal
    // can therefore come only from the empty list.
    Slots(9, 0, 7, 7);
    // The influence table outlives DropStep. Without this reset the front raised in the first case
    // would still stand in the second, which expects peace on the same land.
    InitInfluenceState(&GetInfluenceRecord(GetInfluenceTable(), 1)->state);
    if (c.attacked) Attack(c.land);
    CDominyCmdElemPlantLocation* step = Enter(kPreviousLand, c.land);
    step->window.cursor = c.cursor;
    EXPECT_EQ(step->window.IsDecideRefused(), c.refused);
  }
}

// Decide stores two things in entry 1: the slot's index in extraIds[0] and the kind found there in
// value. For cursor 1 on land 5 these are 1 and 7.
TEST_F(PlantLocationStep, DecideWritesTheSlotAndItsKindCancelWritesNothing) {
  Slots(5, 2, 3, 7);
  CDominyCmdElemPlantLocation* step = Enter(kPreviousLand, 5);
  step->Activate();
  step->window.cursor = 1;
  step->OnWindowEvent(kStepEventCursorFirst);
  EXPECT_EQ(listener_.decided + listener_.cancelled, 0) << "a cursor move decides nothing";
  step->OnWindowEvent(kStepEventDecide);
  EXPECT_EQ(selection_->elementResults[1].extraIds[0], 1);
  EXPECT_EQ(selection_->elementResults[1].value, 7);
  EXPECT_EQ(listener_.decided, 1);

  DropStep();
  // The entry still holds 1 and 7 from the decide above. Values that no slot of land 5 would give
  // make a write by the cancel visible.
  selection_->elementResults[1].extraIds[0] = -1;
  selection_->elementResults[1].value = 55;
  step = Enter(kPreviousLand, 5);
  step->Activate();
  step->OnWindowEvent(kStepEventCancel);
  EXPECT_EQ(listener_.cancelled, 1);
  EXPECT_EQ(selection_->elementResults[1].extraIds[0], -1);
  EXPECT_EQ(selection_->elementResults[1].value, 55);
}

// Copies the three amounts over the start of the facility's record. A block of three zeros makes
// the facility free, which also keeps it off the list.
void Price(int32_t plant, CounterBlock cost) {
  std::memcpy(GetRealmTable7Record(GetRealmTable7(), plant)->bytes, &cost, sizeof(cost));
}
// The count set here is the level that the price factor uses: a facility's next price grows with
// how many the player already has.
void Built(int32_t plant, int32_t count) { SetCounter16(GetRealmPlayerRecord(), plant, count); }

// The purse is set right at the edges of these prices. Its 2700 just covers facility 1's first
// amount (1000 x 2.7) and its 300 just covers facility 5, while facility 1's third amount, 200 x
// 2.7 = 540, is out of reach.
class PlantStep : public step_world::StepWorld {
 protected:
  // Facilities 0, 1, 2, 5, 6 and 8 priced, 3 and 7 free; the player has
  // built two of kind 1 and ten of kind 2.
  void SetUp() override {
    // The base fixture must come first, since the lines below write into the realm's tables and
    // the player record.
    StepWorld::SetUp();
    // Clears the price of every facility, so that the list in a test holds nothing but what the
    // fixture or the test prices itself.
    for (int32_t plant = 0; plant < kPlantKinds; ++plant) Price(plant, CounterBlock{0, 0, 0});
    Price(0, {100, 0, 0});
    Price(1, {1000, 0, 200});
    Price(2, {1000, 500, 0});
    Price(5, {0, 0, 300});
    Price(6, {900, 0, 0});
    Price(8, {10, 10, 10});
    Built(1, 2);
    Built(2, 10);
    *GetPlayerPurse() = CounterBlock{2700, 600000, 300};
  }
  // The step as step 2 after a land step (land 5) and a location step.
  CDominyCmdElemPlant* Enter() {
    // The facility step at index 2 reads two earlier entries: the land from entry 0, and the slot
    // and its kind from entry 1. They are filled before EnterStep, because the step copies them on
    // entry.
    selection_->elementResults[0].land = 5;
    selection_->elementResults[1].extraIds[0] = 1;
    selection_->elementResults[1].value = 4;
    return static_cast<CDominyCmdElemPlant*>(EnterStep(12, 0, 0, 2));
  }
};

// Traced for facility 1 with two built: 1.5 x 1.5 = 2.25, times 0.1 x 2 + 1 = 1.2, gives 2.7.
// Facility 3 has a growth base of 0, so it is 1 with none built (0^0) and 0 from the first one on.
// A number outside the table gives 1 instead of reading past its end.
TEST_F(PlantStep, TheFactorGrowsByLevelOnlyForTheFirstThreeFacilities) {
  struct Case {
    const char* name;
    int32_t plant, level;
    float factor;
  };
  // Facility 1: 1.5^n (0.1 n + 1); facility 2: 2^n; facility 3 with both
  // rows 0: 0^n; every other: 1.
  const Case cases[] = {
      {"facility 1 none built", 1, 0, 1.0f},   {"facility 1 one built", 1, 1, 1.65f},
      {"facility 1 two built", 1, 2, 2.7f},    {"facility 2 three built", 2, 3, 8.0f},
      {"facility 3 none built", 3, 0, 1.0f},   {"facility 3 one built", 3, 1, 0.0f},
      {"facility 0 does not grow", 0, 9, 1.0f}, {"facility 4 does not grow", 4, 9, 1.0f},
      {"outside the table", 16, 9, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(PlantLevelFactor(c.plant, c.level), c.factor, 1e-5f);
  }
}

// Two index spaces meet here. listed is indexed by line and gives a facility number, while costs
// and affordable are indexed by the facility number itself. That is why facility 8 has a cost and
// is affordable although no line shows it.
TEST_F(PlantStep, TheListHoldsThePricedFacilitiesOneToSevenAtTheirScaledPrices) {
  CDominyCmdElemPlant* step = Enter();
  const CDominyPlantSelectWindow& w = step->window;
  ASSERT_EQ(w.count, 4);
  EXPECT_EQ(w.listed[0], 1);
  EXPECT_EQ(w.listed[1], 2);
  EXPECT_EQ(w.listed[2], 5);
  EXPECT_EQ(w.listed[3], 6);
  EXPECT_EQ(w.listed[4], -1) << "free facilities and those past 7 are not listed";
  struct Case {
    const char* name;
    int32_t plant;
    CounterBlock cost;
    bool affordable;
  };
  const Case cases[] = {
      {"two built: 2.7 times the base", 1, {2700, 0, 540}, false},
      // 1024 x 1000 leaves the purse range and is left 0; 1024 x 500 is kept.
      // No purse holds the price, so the facility is not free but refused.
      {"ten built: an amount past 999,999 is 0", 2, {0, 512000, 0}, false},
      {"not growing", 5, {0, 0, 300}, true},
      {"within the purse", 6, {900, 0, 0}, true},
      {"priced but not listed", 8, {10, 10, 10}, true},
      {"free and not listed", 3, {0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(w.costs[c.plant].counter0, c.cost.counter0);
    EXPECT_EQ(w.costs[c.plant].counter1, c.cost.counter1);
    EXPECT_EQ(w.costs[c.plant].counter2, c.cost.counter2);
    EXPECT_EQ(w.affordable[c.plant] != 0, c.affordable);
  }
}

// The step's own Enter may run again on the same object. It rebuilds the list and reads the land's
// state afresh, but leaves the cursor where it was as long as that line still exists.
TEST_F(PlantStep, EnterReadsTheEarlierStepsAndKeepsTheCursorOnTheList) {
  CDominyCmdElemPlant* step = Enter();
  EXPECT_EQ(step->locationSlot, 1);
  EXPECT_EQ(step->locationValue, 4);
  EXPECT_FALSE(step->landUnderAttack);
  EXPECT_EQ(step->explainWindow.plant, 1);
  step->window.cursor = 3;
  step->Enter();
  EXPECT_EQ(step->window.CursorPlant(), 6) << "entering again keeps the cursor";
  // Facility 6 loses its price: the list shortens and the cursor is pulled
  // back onto its last line.
  Price(6, {0, 0, 0});
  // A raised, due front of influence 1 against land 5.
  InfluenceState& front = GetInfluenceRecord(GetInfluenceTable(), 1)->state;
  front.counts[0] = 0;
  front.counts[1] = 1;
  front.landBytes[kCampaignTargetLand] = 5;
  step->Enter();
  EXPECT_EQ(step->window.count, 3);
  EXPECT_EQ(step->window.CursorPlant(), 5);
  EXPECT_TRUE(step->landUnderAttack);
}

// Pricing facility 7 puts it on the last line of 1, 2, 5, 6, 7. The attack does not take it off
// the list; it stays selectable by the cursor and is stopped at the decide.
TEST_F(PlantStep, FacilitySevenIsRefusedWhileTheLandIsUnderAttackAndTheCursorNamesTheCurrentKind) {
  Price(7, {100, 0, 0});
  CDominyCmdElemPlant* step = Enter();
  CDominyPlantSelectWindow& w = step->window;
  ASSERT_EQ(w.count, 5);
  EXPECT_EQ(w.currentKind, 1) << "the facility under the cursor after the build";
  EXPECT_TRUE(w.OnUp(true));
  EXPECT_EQ(w.currentKind, 7) << "a move makes the facility under the cursor current";
  EXPECT_FALSE(w.IsDecideRefused()) << "no front against the land";
  EXPECT_TRUE(w.OnDecide());

  InfluenceState& front = GetInfluenceRecord(GetInfluenceTable(), 1)->state;
  front.counts[0] = 0;
  front.counts[1] = 1;
  front.landBytes[kCampaignTargetLand] = 5;
  step->Enter();
  EXPECT_EQ(w.kind7Refused, 1);
  EXPECT_EQ(w.CursorPlant(), 7) << "the row can still be highlighted";
  EXPECT_TRUE(w.IsDecideRefused()) << "but not decided during the attack";
  EXPECT_TRUE(w.OnDown(true));
  EXPECT_EQ(w.currentKind, 1);
  EXPECT_TRUE(w.OnDown(false));
  EXPECT_EQ(w.currentKind, 2) << "the current kind follows each move";
}

// Walks down the list 1, 2, 5, 6 to meet both reasons for a price refusal. Each of a facility's
// three amounts has to be covered; facility 1 fails on the third one alone.
TEST_F(PlantStep, DecideIsRefusedWithoutAFacilityOrWhenThePurseFallsShort) {
  CDominyCmdElemPlant* step = Enter();
  CDominyPlantSelectWindow& w = step->window;
  EXPECT_TRUE(w.IsDecideRefused()) << "facility 1 costs 540 of amount 2, the purse holds 300";
  EXPECT_TRUE(w.OnDown(false));
  EXPECT_TRUE(w.IsDecideRefused()) << "facility 2 costs more than any purse holds";
  EXPECT_TRUE(w.OnDown(false));
  // Facility 5 costs 300 of the third amount and the purse holds 300, so an exact match is enough.
  EXPECT_FALSE(w.IsDecideRefused());
  EXPECT_TRUE(w.OnUp(false));
  EXPECT_TRUE(w.OnUp(false));
  EXPECT_FALSE(w.OnUp(false)) << "no wrap without a fresh press";
  EXPECT_TRUE(w.OnUp(true));
  EXPECT_EQ(w.CursorPlant(), 6);
  for (int32_t plant = 0; plant < kPlantKinds; ++plant) Price(plant, CounterBlock{0, 0, 0});
  step->Enter();
  EXPECT_EQ(w.count, 0);
  EXPECT_EQ(w.CursorPlant(), -1);
  EXPECT_TRUE(w.IsDecideRefused()) << "an empty list decides nothing";
  EXPECT_EQ(step->explainWindow.plant, 1) << "nothing to explain: the explanation of the first entry is kept";
  // Opening the step still shows the list window, but the explanation stays closed because no
  // facility stands under the cursor.
  step->Activate();
  EXPECT_FALSE(step->explainWindow.IsShown()) << "and not opened";
  EXPECT_TRUE(step->window.IsShown());
}

// The scaled price is written twice, into the step's own amounts and into the selection's running
// cost. Facility 2 has ten built, so the amounts are 0, 512000 and 0. The refusal is the window's
// check; the event here goes straight to the step, which writes the facility under the cursor.
TEST_F(PlantStep, DecideWritesTheFacilityAndItsPriceCancelWritesNothing) {
  CDominyCmdElemPlant* step = Enter();
  step->Activate();
  EXPECT_TRUE(step->window.OnDown(false));
  // Moving the window's cursor does not change the explanation by itself. The step does that when
  // it receives an event from the cursor range.
  step->OnWindowEvent(kStepEventCursorFirst + 1);
  EXPECT_EQ(step->explainWindow.plant, 2) << "a cursor move explains the facility under it";
  EXPECT_EQ(listener_.decided + listener_.cancelled, 0);
  step->OnWindowEvent(kStepEventDecide);
  const ElementResult& result = selection_->elementResults[2];
  EXPECT_EQ(result.extraIds[1], 2);
  EXPECT_EQ(result.amounts[0], 0);
  EXPECT_EQ(result.amounts[1], 512000);
  EXPECT_EQ(result.amounts[2], 0);
  EXPECT_EQ(selection_->selectionCost[0], 0);
  EXPECT_EQ(selection_->selectionCost[1], 512000);
  EXPECT_EQ(selection_->selectionCost[2], 0);
  EXPECT_EQ(listener_.decided, 1);

  DropStep();
  // The markers differ from what a decide on the first line would write: facility 1, with a second
  // amount of 0.
  selection_->elementResults[2].extraIds[1] = -1;
  selection_->elementResults[2].amounts[1] = 7;
  selection_->selectionCost[1] = 9;
  step = Enter();
  step->Activate();
  step->OnWindowEvent(kStepEventCancel);
  EXPECT_EQ(listener_.cancelled, 1);
  EXPECT_EQ(selection_->elementResults[2].extraIds[1], -1);
  EXPECT_EQ(selection_->elementResults[2].amounts[1], 7);
  EXPECT_EQ(selection_->selectionCost[1], 9);
}

// Growth rows that put a price just under the purse limit (facility 1: one
// built, 1.999 x 1.0005) and make one no number at all (facility 2: a
// hundred built, 10^100 overflows while 100 x -0.01 + 1 is 0).
class PlantPriceEdges : public realm_world::RealmParamWorld {
 protected:
  // The parameters must be started before a price is worked out, since they supply the growth
  // rows.
  void SetUp() override {
    RealmParamWorld::SetUp();
    // Rows 195 and 196 belong to facility 1 and give 0.0005 and 1.999; rows 197 and 198 belong to
    // facility 2 and give -0.01 and 10. The first row of a pair is the slope per facility built,
    // the second the base of the power.
    Start({{195, 50}, {196, 1999}, {197, -1000}, {198, 10000}});
    for (int32_t plant = 0; plant < kPlantKinds; ++plant) Price(plant, CounterBlock{0, 0, 0});
  }
};

// Builds the list on a bare window, without a step. 500000 x 1.999 x 1.0005 is 999,999.75:
// truncated first it is 999,999 and kept, while a limit applied before the truncation would drop
// it. The negative amount is cut towards zero in the same way.
TEST_F(PlantPriceEdges, APriceIsTruncatedBeforeTheLimitAndOneThatIsNoNumberIsRefused) {
  Price(1, {500000, 0, -500000});
  Built(1, 1);
  Price(2, {100, 0, 0});
  Built(2, 100);
  // Infinity times zero is not a number. If the rows gave an ordinary factor here, the checks on
  // facility 2 below would pass or fail for another reason.
  ASSERT_TRUE(std::isnan(PlantLevelFactor(2, 100)));
  CDominyPlantSelectWindow w;
  w.BuildPlantList();
  EXPECT_EQ(w.costs[1].counter0, 999999) << "999,999.7 truncates into the purse range";
  EXPECT_EQ(w.costs[1].counter2, -999999);
  EXPECT_EQ(w.costs[2].counter0, 0);
  EXPECT_EQ(w.affordable[2], 0) << "a price that is no number is not free";
  w.cursor = 1;
  EXPECT_EQ(w.CursorPlant(), 2);
  EXPECT_TRUE(w.IsDecideRefused());
}

class HandleStep : public step_world::StepWorld {
 protected:
  CDominyCmdElemHandle* Enter() { return static_cast<CDominyCmdElemHandle*>(EnterStep(6, 0)); }
};

// The handle window starts with one option and can be given a second. CursorOption turns a cursor
// outside the list into -1, and OnDecide relies on that to refuse.
TEST_F(HandleStep, TheFirstOptionAlwaysTheSecondOnlyOnceAdded) {
  CDominyCmdElemHandle* step = Enter();
  CDominyHandleWindow& w = step->window;
  EXPECT_EQ(w.count, 1);
  EXPECT_EQ(w.CursorOption(), 0);
  EXPECT_FALSE(w.OnDown(true)) << "one option: nowhere to go";
  w.AddSecondOption();
  w.AddSecondOption();
  EXPECT_EQ(w.count, 2) << "the second option is added once";
  EXPECT_FALSE(w.OnUp(false));
  EXPECT_TRUE(w.OnUp(true));
  EXPECT_EQ(w.CursorOption(), 1);
  step->Activate();
  EXPECT_EQ(w.CursorOption(), 0) << "opening puts the cursor back on the first";
  w.cursor = 5;
  EXPECT_EQ(w.CursorOption(), -1);
  EXPECT_FALSE(w.OnDecide()) << "no option under the cursor: nothing to decide";
}

TEST_F(HandleStep, TheOptionsAreDrawnAsTheCentredChoiceBoxWithTheCursorsRowHighlighted) {
  // The draw list is shared by the whole test program, so the test creates it only if needed and
  // destroys it only if it made it.
  const bool created = !Is2DDrawListCreated();
  if (created) {
    ASSERT_TRUE(Create2DDrawList());
  }
  Reset2DDrawList();
  CDominyCmdElemHandle* step = Enter();
  CDominyHandleWindow& w = step->window;
  w.AddSecondOption();
  w.cursor = 1;
  w.DrawContents();
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &w.box.frame);
  // The texts are empty while the tables are not loaded: an 88 x 148 box.
  EXPECT_FLOAT_EQ(w.box.frame.x0, 596.0f);
  // The box is centred on 1280 x 720: (1280 - 88) / 2 = 596 and (720 - 148) / 2 = 286, with the
  // lower edge at 286 + 148 = 434.
  EXPECT_FLOAT_EQ(w.box.frame.y0, 286.0f);
  EXPECT_FLOAT_EQ(w.box.frame.y1, 434.0f);
  EXPECT_TRUE(w.box.highlights[0][2].IsHidden());
  EXPECT_FALSE(w.box.highlights[1][2].IsHidden()) << "the cursor's row";
  Reset2DDrawList();
  if (created) DestroyDrawList();
}

TEST_F(HandleStep, TheSecondOptionIsOfferedByTheRealmsFlagWord) {
  // Bit 0 of the calendar block's flag word offers the second handling;
  // the other bits do not.
  struct Case {
    const char* name;
    uint32_t flagWord;
    int32_t count;
  };
  const Case cases[] = {
      {"bit 0 set", 0x1u, 2},
      {"bit 0 among others", 0x7u, 2},
      {"only other bits", 0x6u, 1},
      {"clear", 0u, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropStep();
    // The flag word is read when the step is entered, so it has to be set before Enter.
    GetRealmCalendarBlock()->flagWord = c.flagWord;
    CDominyCmdElemHandle* step = Enter();
    EXPECT_EQ(step->window.count, c.count);
    EXPECT_EQ(step->window.optionIds[1], c.count == 2 ? 1 : -1);
  }
}

// The option's id goes into choice of entry 0, as this step is entered at index 0. The value -7 is
// no option, so it shows whether anything was written.
TEST_F(HandleStep, DecideWritesTheOptionUnderTheCursorCancelWritesNothing) {
  struct Case {
    const char* name;
    bool secondOffered;
    int32_t cursor;
    int32_t code;
    int32_t choice, decided, cancelled;
  };
  const Case cases[] = {
      {"the first option", false, 0, kStepEventDecide, 0, 1, 0},
      {"the second option", true, 1, kStepEventDecide, 1, 1, 0},
      {"cancel", true, 1, kStepEventCancel, -7, 0, 1},
      {"a cursor move", true, 1, kStepEventCursorFirst, -7, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropStep();
    listener_ = {};
    selection_->elementResults[0].choice = -7;
    CDominyCmdElemHandle* step = Enter();
    if (c.secondOffered) step->window.AddSecondOption();
    step->Activate();
    // The cursor is set after Activate, because opening the window puts it back on the first
    // option.
    step->window.cursor = c.cursor;
    step->OnWindowEvent(c.code);
    EXPECT_EQ(selection_->elementResults[0].choice, c.choice);
    EXPECT_EQ(listener_.decided, c.decided);
    EXPECT_EQ(listener_.cancelled, c.cancelled);
  }
}

}  // namespace
