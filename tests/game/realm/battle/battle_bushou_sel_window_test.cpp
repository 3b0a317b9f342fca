// The battle officer selection: the eight slots with their troops,
// commander and vice, the keys that change them, and the candidate list
// the slots are filled from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle/battle_bushou_sel_window.h"
#include "game/realm/battle/battle_officer_windows.h"
#include "game/realm/battle/scramble_ally_bushou_list.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/list_data_base.h"
#include "tests/game/realm/realm_param_world.h"

namespace battle_bushou_sel_test {

// The influence in these tests has id 0, which is a valid id, so "no influence" has to be -1. The
// controller tests further down depend on telling the two apart.
constexpr int32_t kInfluence = 0;
constexpr int32_t kPlayer = 100;
// The player holds position 1 and these four hold position 5 in the same influence. That gives
// five officers in play, the divisor behind the shared-battle troop check.
constexpr int32_t kAllies[] = {101, 102, 103, 104};
// Each officer joins with the same troops, so expected sums are plain multiples: two filled slots
// make 600 and three make 900, plus whatever is handed out from the pool.
constexpr int32_t kOwnTroops = 300;
constexpr int32_t kInfluenceTroops = 5000;

// Builds a small world with one influence, the player and four allies, then opens the slot window
// on it. The filled slots live outside the window, reached through BattleOfficerSlots(), so the
// list and controller fixtures derived from this one see the same eight slots.
class BattleBushouSel : public realm_world::RealmParamWorld {
 protected:
  // The order matters. The officers need their position, stat and troops before the window is
  // activated, because activation takes the player's current troops and maximum into slot 0. The
  // battle kind is set before activation as well, and the pool of 5000 comes from the influence's
  // counter.
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({});
    ASSERT_FALSE(HasFatalFailure());
    Join(kPlayer, 1);
    for (const int32_t ally : kAllies) Join(ally, 5);
    SetRealmPlayerOfficer(GetRealmPlayerRecord(), kPlayer);
    realm_world::InfluenceAt(kInfluence)->resources.counter1 = kInfluenceTroops;
    // The maximum is ten times the officer's scaled stat. It is worked out for the player, but
    // Join gives every officer the same stat, so the tests also use it as the maximum of the
    // allies.
    max_ = 10 * GetOfficerScaledStat(kPlayer);
    // The troop key tests move in steps of 1000 from as high as 1800. Without this headroom the
    // maximum would cut a step short and the expected numbers would no longer hold.
    ASSERT_GT(max_, kOwnTroops + 2000);
    ASSERT_EQ(GetOfficerStrengthScore(kPlayer), kOwnTroops);
    window.SetUp();
    window.SetBattleKind(0);
    window.OnActivate();
  }
  void TearDown() override {
    // The slots are shared state that outlives the window, so they are emptied here, before the
    // world goes away. Otherwise the next test would start with officers of this one.
    ClearBattleOfficerSlots();
    RealmParamWorld::TearDown();
  }
  // The stat is equal for all so that every maximum matches max_, and counter1 is what the
  // strength score reads back as the officer's own troops.
  static void Join(int32_t officer, int32_t position) {
    Serve(officer, kInfluence);
    SetOfficerPosition(officer, position);
    OfficerRecord* record = realm_world::OfficerAt(officer);
    record->live.statW4 = 400;
    record->live.counters.counter1 = kOwnTroops;
  }
  // `officer` put into slot `slot` as the candidate list would.
  void Put(int32_t slot, int32_t officer) {
    // Assigning works on the slot under the cursor, so the cursor is moved first. It stays there
    // afterwards, and several tests rely on that when they press a key right after a Put.
    window.cursorRow = slot;
    window.AssignSlotOfficer(officer);
  }
  static int32_t Slot(int32_t i) { return BattleOfficerSlots()[i]; }

  CDominyBattleBushouSelWindow window;
  int32_t max_ = 0;
};

// Activation fills slot 0 with the player, clears the other seven and makes him commander without
// a vice. His current and base troops both start at his own 300, so nothing has been taken from
// the pool yet.
TEST_F(BattleBushouSel, ActivationLeavesThePlayerAloneAsCommander) {
  EXPECT_EQ(Slot(0), kPlayer);
  for (int32_t i = 1; i < kBattleOfficerSlotCount; ++i) EXPECT_EQ(Slot(i), -1) << i;
  EXPECT_EQ(window.commanderSlot, 0);
  EXPECT_EQ(window.viceSlot, -1);
  EXPECT_EQ(window.troops[0], kOwnTroops);
  EXPECT_EQ(window.baseTroops[0], kOwnTroops);
  EXPECT_EQ(window.maxTroops[0], max_);
  EXPECT_EQ(window.troopPool, kInfluenceTroops);

  // A read-only window keeps what the opener put in.
  Put(2, kAllies[0]);
  // The second activation would clear slot 2 if it ran the normal reset. In read-only mode it must
  // not, because the opener has already placed the officers to be shown.
  window.readOnly = 1;
  window.OnActivate();
  EXPECT_EQ(Slot(2), kAllies[0]);
}

// An officer can stand in one slot only. Assigning him elsewhere empties his old slot, including
// its current and base troops, and carries his role along: commander in slot 1 becomes commander
// in slot 4.
TEST_F(BattleBushouSel, AnOfficerChosenAgainMovesWithHisRole) {
  Put(1, kAllies[0]);
  ASSERT_TRUE(window.OnPrevCategory(true));  // slot 1 becomes commander
  ASSERT_EQ(window.commanderSlot, 1);
  Put(4, kAllies[0]);
  EXPECT_EQ(Slot(1), -1);
  EXPECT_EQ(window.troops[1], 0);
  EXPECT_EQ(window.baseTroops[1], 0);
  EXPECT_EQ(Slot(4), kAllies[0]);
  EXPECT_EQ(window.commanderSlot, 4);

  // Into a slot that is itself the commander: the moved role is dropped and
  // completed again.
  window.viceEnabled = 1;
  Put(2, kAllies[1]);
  window.cursorRow = 2;
  ASSERT_TRUE(window.OnNextCategory(true));
  ASSERT_EQ(window.viceSlot, 2);
  // The officer moving in is the vice from slot 2, and slot 4 already has the commander role. One
  // slot cannot hold both, so the slot stays commander and the vice role goes to the first filled
  // slot that is not the commander, here slot 0.
  Put(4, kAllies[1]);
  EXPECT_EQ(window.commanderSlot, 4);
  EXPECT_EQ(window.viceSlot, 0);
  EXPECT_EQ(Slot(2), -1);
}

// An id outside the officer range counts as "nobody" and clears the slot. Both ends are tried, one
// past the last id and a negative one other than -1, so a check against -1 alone would fail.
TEST_F(BattleBushouSel, AnIdThatIsNoOfficerEmptiesTheSlotAndItsRole) {
  Put(1, kAllies[0]);
  window.cursorRow = 1;
  ASSERT_TRUE(window.OnPrevCategory(true));
  ASSERT_EQ(window.commanderSlot, 1);
  // Raises the slot to 1300 so that clearing has to drop the handed-out troops too. The total must
  // fall back to the player's 300. The second bad id then meets an already empty slot and must
  // leave the same state.
  window.troops[1] += 1000;
  for (const int32_t bad : {kOfficerCount, -7}) {
    Put(1, bad);
    EXPECT_EQ(Slot(1), -1) << bad;
    EXPECT_EQ(window.troops[1], 0) << bad;
    EXPECT_EQ(window.commanderSlot, 0) << "the role must not stay on an empty slot";
    EXPECT_EQ(window.TotalTroops(), kOwnTroops);
  }
}

// Follows both roles through slots 0 to 2, all filled. Completing the roles picks slot 1 as vice,
// the first filled slot beside commander 0. Making slot 2 commander leaves that vice alone.
// Choosing the current vice as commander swaps the two, and choosing the current commander as vice
// swaps them back, so neither role is left vacant.
TEST_F(BattleBushouSel, CommanderAndViceKeys) {
  Put(1, kAllies[0]);
  Put(2, kAllies[1]);
  window.cursorRow = 2;
  EXPECT_FALSE(window.OnNextCategory(true)) << "no vice while the vice is off";
  window.viceEnabled = 1;
  window.CompleteRoles();
  EXPECT_EQ(window.viceSlot, 1);
  ASSERT_TRUE(window.OnPrevCategory(true));
  EXPECT_EQ(window.commanderSlot, 2);
  window.cursorRow = 1;  // the vice: commander and vice swap
  ASSERT_TRUE(window.OnPrevCategory(true));
  EXPECT_EQ(window.commanderSlot, 1);
  EXPECT_EQ(window.viceSlot, 2);
  ASSERT_TRUE(window.OnNextCategory(true));  // the commander: the old vice leads
  EXPECT_EQ(window.commanderSlot, 2);
  EXPECT_EQ(window.viceSlot, 1);

  // A role needs an officer to carry it, so the key is refused on an empty slot and on the confirm
  // row, which has no slot behind it.
  window.cursorRow = 5;  // empty slot
  EXPECT_FALSE(window.OnPrevCategory(true));
  window.cursorRow = window.confirmRow;
  EXPECT_FALSE(window.OnPrevCategory(true));
  window.cursorRow = 1;
  // With this command code the roles are fixed, although the cursor is on a filled slot and the
  // window is not read-only. Setting the code back to -1 below lifts that.
  window.commandCode = '5';
  EXPECT_FALSE(window.OnPrevCategory(true));
  // Read-only still lets the check choose roles.
  window.commandCode = -1;
  window.readOnly = 1;
  window.cursorRow = 2;
  EXPECT_TRUE(window.OnPrevCategory(true));
}

// Slot 0 belongs to the player, so neither choosing for it nor emptying it is accepted. Other
// filled slots accept both. An empty slot accepts choosing, but there is nothing to empty.
TEST_F(BattleBushouSel, ThePlayersSlotCannotBeChosenAgainOrEmptied) {
  Put(1, kAllies[0]);
  window.cursorRow = 0;
  EXPECT_FALSE(window.OnDecide());
  EXPECT_FALSE(window.OnPadBit20(true));
  window.cursorRow = 1;
  EXPECT_TRUE(window.OnDecide());
  EXPECT_FALSE(window.OnPadBit20(false)) << "first press only";
  EXPECT_TRUE(window.OnPadBit20(true));
  window.cursorRow = 3;
  EXPECT_FALSE(window.OnPadBit20(true));
  EXPECT_TRUE(window.OnDecide()) << "an empty slot opens the list";
}

// The lower limit is the officer's own troops, since only troops from the pool can be returned to
// it. The upper limit is the smallest of one step of 1000, what is left in the pool and the room
// up to his maximum.
TEST_F(BattleBushouSel, TroopKeysStayBetweenOwnTroopsAndTheMaximum) {
  struct Case {
    int32_t pool;
    int32_t start;
    bool right;
    int32_t expected;
  } const cases[] = {
      {0, kOwnTroops, true, kOwnTroops},              // nothing to hand out
      {0, kOwnTroops, false, kOwnTroops},             // left stops at his own troops
      {5000, kOwnTroops, true, kOwnTroops + 1000},    // one step
      {200, kOwnTroops, true, kOwnTroops + 200},      // what is left
      {5000, 0, true, 0},                             // start below: filled by the max rule
  };
  // A start of 0 is only a marker in the table. It stands for ten below the maximum, a number
  // known only at run time, and the expected result is then the maximum: the step of 1000 is cut
  // to 10.
  for (const Case& c : cases) {
    window.troopPool = c.pool;
    window.cursorRow = 0;
    window.troops[0] = c.start == 0 ? max_ - 10 : c.start;
    // The pool and troops were written directly, so the update runs before the key, as a frame
    // would, to bring the remaining troops in line with them.
    window.OnUpdate();
    const int32_t expected = c.start == 0 ? max_ : c.expected;
    if (c.right) {
      EXPECT_TRUE(window.OnRight(true));
    } else {
      EXPECT_TRUE(window.OnLeft(true));
    }
    EXPECT_EQ(window.troops[0], expected) << c.pool << " " << c.start << " " << c.right;
  }
  // From 1800 one step of 1000 leads to 800, still above the lower limit of 300, so the whole step
  // is taken.
  window.troops[0] = kOwnTroops + 1500;
  EXPECT_TRUE(window.OnLeft(true));
  EXPECT_EQ(window.troops[0], kOwnTroops + 500);
  window.readOnly = 1;
  EXPECT_FALSE(window.OnLeft(true));
  EXPECT_FALSE(window.OnRight(true));
}

// Spreading works through the slots in order, filling each officer to his maximum before the next
// gets anything. With a pool of room + 100, slot 0 takes the whole room, slot 2 gets the last 100
// and slot 3 stays at 300.
TEST_F(BattleBushouSel, SpreadHandsThePoolOutInSlotOrderToFilledSlotsOnly) {
  Put(1, kAllies[0]);
  Put(2, kAllies[1]);
  Put(3, kAllies[2]);
  // Because the old maximum stays behind, the spread must decide by the officer in the slot. Going
  // by the maximum alone would put the last 100 troops into this empty slot instead of slot 2.
  window.ClearSlot(1);  // keeps its old maximum
  const int32_t room = max_ - kOwnTroops;
  window.troopPool = room + 100;
  window.cursorRow = 0;
  EXPECT_FALSE(window.OnPadBit23(false));
  ASSERT_TRUE(window.OnPadBit23(true));
  EXPECT_EQ(window.troops[0], max_);
  EXPECT_EQ(window.troops[1], 0);
  EXPECT_EQ(window.troops[2], kOwnTroops + 100);
  EXPECT_EQ(window.troops[3], kOwnTroops);
  window.OnUpdate();
  EXPECT_EQ(window.troopsLeft, 0);
  EXPECT_FALSE(window.TroopsUnassigned());

  // Spreading starts again from everybody's own troops and does not add to the previous result.
  // With an empty pool slot 0 therefore drops from its maximum back to 300, and the three officers
  // total 900.
  window.troopPool = 0;
  ASSERT_TRUE(window.OnPadBit23(true));
  EXPECT_EQ(window.troops[0], kOwnTroops);
  EXPECT_EQ(window.TotalTroops(), 3 * kOwnTroops);
}

// A held key stops at either end of the rows, and only a new press jumps to the other end. Between
// the ends a held key moves on as usual, which the three steps down further on show.
TEST_F(BattleBushouSel, CursorWrapsOnAFreshPressOnly) {
  window.cursorRow = 0;
  EXPECT_FALSE(window.OnUp(false));
  EXPECT_EQ(window.cursorRow, 0);
  EXPECT_TRUE(window.OnUp(true));
  EXPECT_EQ(window.cursorRow, kBattleConfirmRow);
  EXPECT_FALSE(window.OnDown(false));
  EXPECT_TRUE(window.OnDown(true));
  EXPECT_EQ(window.cursorRow, 0);

  window.SetBattleKind(kBattleKindThreeSlots);
  EXPECT_EQ(window.confirmRow, kBattleConfirmRowKind10);
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(window.OnDown(false));
  EXPECT_EQ(window.cursorRow, 3);
  EXPECT_FALSE(window.OnRight(true)) << "the confirm row is no slot";
  // Row 3 is the confirm row for this kind, yet index 3 still exists among the eight shared slots.
  // The assignment must compare with the confirm row, or it would fill a slot the player cannot
  // reach.
  window.cursorRow = 3;
  window.AssignSlotOfficer(kAllies[0]);
  EXPECT_EQ(Slot(3), -1);
}

// Deciding on the confirm row also tidies the vice: with the vice off, the stale slot 1 is reset
// to -1 and the confirmation goes through. With the vice on, the same -1 blocks it until the roles
// are completed.
TEST_F(BattleBushouSel, ConfirmNeedsACommanderAndAViceWhileTheViceIsOn) {
  Put(1, kAllies[0]);
  window.cursorRow = window.confirmRow;
  window.viceSlot = 1;
  EXPECT_TRUE(window.OnDecide());
  EXPECT_EQ(window.viceSlot, -1) << "no vice while it is off";
  window.viceEnabled = 1;
  EXPECT_FALSE(window.OnDecide());
  window.CompleteRoles();
  EXPECT_TRUE(window.OnDecide());
  // With both officers gone the commander role has nowhere to go and becomes -1, which alone is
  // enough to refuse the confirmation.
  window.ClearSlot(0);
  window.ClearSlot(1);
  EXPECT_EQ(window.commanderSlot, -1);
  EXPECT_FALSE(window.OnDecide());
}

// In read-only mode the slots refuse a decision and give -1 as their sound, while the confirm row
// still works. Cancel then depends on the battle: kind 6 or code 51 is enough, kind 0 without a
// code is not.
TEST_F(BattleBushouSel, ReadOnlyRefusesSilentlyAndCancelsOnlyForItsOwnBattles) {
  window.readOnly = 1;
  window.cursorRow = 1;
  EXPECT_TRUE(window.IsDecideRefused());
  int32_t sound = 0;
  window.GetDecideRefusedSound(&sound);
  EXPECT_EQ(sound, -1);
  window.cursorRow = window.confirmRow;
  EXPECT_FALSE(window.IsDecideRefused());

  struct Case {
    int32_t kind, code;
    bool accepted;
  } const cases[] = {{0, -1, false}, {6, -1, true}, {0, 51, true}, {10, '5', false}};
  for (const Case& c : cases) {
    window.battleKind = c.kind;
    window.commandCode = c.code;
    EXPECT_EQ(window.OnCancel(), c.accepted) << c.kind << " " << c.code;
  }
  // Kind 10 with code '5' is still set from the last case, which was refused. Leaving read-only
  // mode makes the very same battle cancellable.
  window.readOnly = 0;
  EXPECT_TRUE(window.OnCancel());
}

// Two separate questions are asked before confirming: whether a filled slot has zero troops, and
// whether troops remain that somebody could still take. The second needs both a remainder and an
// officer below his maximum.
TEST_F(BattleBushouSel, ConfirmChecksOfTheTroops) {
  Put(1, kAllies[0]);
  EXPECT_FALSE(window.AnyOfficerWithoutTroops());
  EXPECT_TRUE(window.TroopsUnassigned());
  window.troops[1] = 0;
  EXPECT_TRUE(window.AnyOfficerWithoutTroops());
  // Every officer at his maximum: the rest of the pool cannot be placed.
  window.troops[0] = max_;
  window.troops[1] = max_;
  EXPECT_FALSE(window.TroopsUnassigned());
  EXPECT_EQ(window.SlotOfficerAtCursor(), kAllies[0]);
  window.cursorRow = window.confirmRow;
  EXPECT_EQ(window.SlotOfficerAtCursor(), -1);
}

// In kinds 2 and 8 the pool is only the player's share, 5000 / 5 = 1000. Other kinds such as 1
// offer the whole 5000. The kind change recomputes the pool at once, without another activation.
TEST_F(BattleBushouSel, SharedBattlesGiveThePlayerHisShareOfTheTroops) {
  // Five officers in play, no followers, no circle: a fifth.
  for (const int32_t kind : {2, 8}) {
    window.SetBattleKind(kind);
    EXPECT_EQ(window.troopPool, kInfluenceTroops / 5) << kind;
    EXPECT_EQ(window.confirmRow, kBattleConfirmRow);
  }
  window.SetBattleKind(1);
  EXPECT_EQ(window.troopPool, kInfluenceTroops);
  // A player officer without a person has no troops to give.
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), 999);
  window.SetBattleKind(1);
  EXPECT_EQ(window.troopPool, 0);
}

// Each row owns two texts: 2 * i for the name or the empty-row text, and 2 * i + 1 for the troops.
// Slot 1 is empty, so text 2 shows and text 3 is hidden, while slot 2 shows its troops in text 5.
// Rows 3 to 7 are out of reach for this kind and show nothing.
TEST_F(BattleBushouSel, DrawingShowsTheReachableRowsAndTheConfirmColour) {
  Put(2, kAllies[0]);
  window.SetBattleKind(kBattleKindThreeSlots);
  window.DrawContents();
  const BattleSelectionPrims& p = window.prims;
  EXPECT_FALSE(p.positionIcons[0].IsHidden());
  EXPECT_FALSE(p.rowTexts[1].IsHidden()) << "the player's troops";
  EXPECT_FALSE(p.rowTexts[2].IsHidden()) << "an empty row's text";
  EXPECT_TRUE(p.rowTexts[3].IsHidden());
  EXPECT_TRUE(p.positionIcons[1].IsHidden());
  EXPECT_FALSE(p.rowTexts[5].IsHidden());
  for (int32_t i = 3; i < kBattleOfficerSlotCount; ++i) {
    EXPECT_TRUE(p.rowFrames[i].IsHidden()) << i;
    EXPECT_TRUE(p.rowTexts[2 * i].IsHidden()) << i;
  }
  EXPECT_FALSE(p.confirm.IsHidden());

  // The confirm row is 3 here. Colour 5 means the roles are incomplete: no commander, or no vice
  // while the vice is on. With complete roles the colour is 0 under the cursor and 4 when the
  // cursor is elsewhere.
  struct Case {
    int32_t commander, vice, cursor;
    uint8_t viceOn;
    int32_t colour;
  } const cases[] = {{-1, -1, 0, 0, 5}, {0, -1, 0, 1, 5}, {0, 2, 3, 1, 0}, {0, -1, 3, 0, 0}, {0, -1, 1, 0, 4}};
  for (const Case& c : cases) {
    window.commanderSlot = c.commander;
    window.viceSlot = c.vice;
    window.cursorRow = c.cursor;
    window.viceEnabled = c.viceOn;
    EXPECT_EQ(window.ConfirmRowColour(), c.colour) << c.commander << " " << c.vice << " " << c.cursor;
  }
}

// ------------------------------------------------------ the candidate list ---

class ScrambleList : public BattleBushouSel {
 protected:
  // Officer 104 is taken out of play to show that the list leaves him out although he belongs to
  // the influence. Of the two position rules only the plain one stays on, with parameter 0, which
  // lets the allies at position 5 through.
  void SetUp() override {
    BattleBushouSel::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    realm_world::OfficerAt(kAllies[3])->live.state = 0;  // not in play
    list.SetUp();
    list.EnableFilter(kScrambleSlotPositionOrCircle, false);
    list.SetFilterParamAt(kScrambleSlotInfluence, kInfluence);
    list.SetFilterParamAt(kScrambleSlotPosition, 0);
  }
  // Officers of equal position come in no fixed order, so the ids are sorted before comparing.
  std::vector<int32_t> Listed() const {
    const CUiListBase* data = list.Data();
    std::vector<int32_t> ids(data->sequence, data->sequence + data->count);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // The cursor counts from the top of the visible part, so top is set to 0 to make the index in
  // the sequence usable as cursor. The visible ids are copied again afterwards so that they agree
  // with the new position.
  void PointAt(int32_t officer) {
    CUiListBase* data = list.Data();
    for (int32_t i = 0; i < data->count; ++i) {
      if (data->sequence[i] != officer) continue;
      data->top = 0;
      data->cursor = i;
      UiListBase::CopyVisibleIds(data);
      return;
    }
    FAIL() << officer << " not listed";
  }

  CScrambleAllyBushouListWindow list;
};

// Deciding hides the officer at once but leaves the built list alone, so the caller can still read
// him as the current item. He disappears with the next rebuild. Showing him again rebuilds the
// list by itself, and ids outside the officer range change nothing.
TEST_F(ScrambleList, OffersTheInfluencesOfficersInPlayButThePlayer) {
  EXPECT_EQ(Listed(), (std::vector<int32_t>{101, 102, 103}));
  PointAt(102);
  EXPECT_TRUE(list.OnDecide());
  EXPECT_TRUE(list.IsOfficerHidden(102));
  EXPECT_EQ(list.GetCurrentItem(), 102) << "the chosen officer stays current until the slot takes him";
  list.RebuildList();
  EXPECT_EQ(Listed(), (std::vector<int32_t>{101, 103}));
  list.SetOfficerHidden(102, false);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{101, 102, 103}));
  list.SetOfficerHidden(-1, true);
  list.SetOfficerHidden(kOfficerCount, true);
  EXPECT_EQ(Listed().size(), 3u);

  // Kind 8 lets nobody but the player through; the circle's rule lets
  // officer 1700 through whatever the kind.
  list.SetFilterParamAt(kScrambleSlotPosition, 8);
  EXPECT_TRUE(Listed().empty());
  EXPECT_TRUE(UiFilteringFunc::IsPositionLowerCheckSuperiorOrPlayerFamiliy(1700, 8));
  EXPECT_FALSE(UiFilteringFunc::IsPositionLowerCheckSuperiorOrPlayerFamiliy(101, 8));
  EXPECT_TRUE(UiFilteringFunc::IsPositionLowerCheckSuperiorOrPlayerFamiliy(101, 0));
  EXPECT_TRUE(UiFilteringFunc::IsPositionLowerCheckSuperiorOrPlayerFamiliy(kPlayer, 9));
}

// The mark from a decision is kept apart from the hidden state. It survives both the rebuild
// without officer 101 and his return to the list.
TEST_F(ScrambleList, ADecidedOfficerStaysMarkedAndAnEmptyListsDecideIsTaken) {
  CUiListBase* data = list.Data();
  PointAt(101);
  ASSERT_FALSE(list.IsDecideRefused());
  EXPECT_TRUE(list.OnDecide());
  list.RebuildList();
  list.SetOfficerHidden(101, false);
  EXPECT_TRUE(TestListBit(*data, data->markedBits, 101)) << "marked after the decision, back in the list or not";
  EXPECT_FALSE(TestListBit(*data, data->markedBits, 102));

  // A disabled officer is refused whatever the list holds.
  PointAt(103);
  UiListBase::SetDisabledBit(data, 103, true);
  EXPECT_TRUE(list.IsDecideRefused());
  UiListBase::SetDisabledBit(data, 103, false);

  // Nobody left: the decide is taken (the selection empties its slot on
  // the -1) and nothing is marked.
  list.SetFilterParamAt(kScrambleSlotPosition, 8);
  ASSERT_EQ(data->count, 0);
  ASSERT_EQ(list.GetCurrentItem(), -1);
  EXPECT_FALSE(list.IsDecideRefused());
  EXPECT_TRUE(list.OnDecide());
  // Officer 101 is left out because he was marked by the first decision. These two show that
  // deciding on the empty list marked nobody.
  for (int32_t officer : {102, 103}) EXPECT_FALSE(TestListBit(*data, data->markedBits, officer)) << officer;
}

// A line gets only an officer id and a disabled flag. Whether he is already placed comes from the
// shared slots, so the Put above is enough to colour him. Being in a slot outranks being disabled,
// as the second case shows.
TEST_F(ScrambleList, LinesShowWhoAlreadyHoldsASlot) {
  Put(1, kAllies[0]);
  CUiLineScrambleAllyBushouSelect line;
  struct Case {
    int32_t officer;
    bool disabled;
    int32_t colour;
  } const cases[] = {
      {kAllies[0], false, kScrambleColourInSlot},
      {kAllies[0], true, kScrambleColourInSlot},
      {kAllies[1], true, kScrambleColourDisabled},
      {kAllies[1], false, kScrambleColourLine},
  };
  for (const Case& c : cases) {
    line.item = static_cast<BUSHOU_ID>(c.officer);
    line.disabled = c.disabled;
    line.Update();
    EXPECT_EQ(line.colour, c.colour) << c.officer;
    EXPECT_EQ(line.strengthScore, kOwnTroops);
    EXPECT_EQ(line.maxTroops, max_);
  }
  line.Draw();
  EXPECT_FALSE(line.positionIcon.IsHidden());
  EXPECT_FALSE(line.value.IsHidden());
  CUiScrambleAllyBushouListIndex index;
  index.BeforeDraw();
  EXPECT_FALSE(index.title.IsHidden());
  for (const CPrimFont& caption : index.captions) EXPECT_FALSE(caption.IsHidden());

  // A line that is reused for nobody must lose what the last officer left in it, so the maximum
  // goes to 0 and the name becomes empty before the line is drawn.
  line.item = static_cast<BUSHOU_ID>(-1);
  line.Update();
  EXPECT_EQ(line.maxTroops, 0);
  EXPECT_STREQ(line.nameText, "");
  line.Draw();  // nothing for an empty line
}

// ------------------------------------------------------ the controller ---

class BattleCtrl : public BattleBushouSel {
 protected:
  void SetUp() override {
    BattleBushouSel::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ctrl.SetUpSelection();
    ctrl.SetBattleKind(0);
    ctrl.selection.OnActivate();
    ctrl.ownerTarget = &reports;
    // The owner's pointer is handed back untyped with each event, so the handler casts it to the
    // vector it was set to. The vector then holds the events that reach the owner, in order.
    ctrl.ownerHandler = [](void* target, int32_t event) { static_cast<std::vector<int32_t>*>(target)->push_back(event); };
  }
  bool FilterOn(int32_t slot) const { return ctrl.candidates.Data()->filtering->GetFilter(slot)->enabled; }
  // In officer order: officers of one position come in no fixed order.
  std::vector<int32_t> Listed() const {
    const CUiListBase* data = ctrl.candidates.Data();
    std::vector<int32_t> ids(data->sequence, data->sequence + data->count);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // Moves only the cursor and does nothing when the officer is not listed, so a test has to know
  // that he is on offer.
  void PointAt(int32_t officer) {
    CUiListBase* data = ctrl.candidates.Data();
    for (int32_t i = 0; i < data->count; ++i) {
      if (data->sequence[i] == officer) data->cursor = i;
    }
  }

  CDominyCommandBattleCtrlWindow ctrl;
  std::vector<int32_t> reports;
};

// Exactly one of the two position rules is on at a time. Kinds 2 and 8 use the one that also
// considers the circle, and changing to another kind switches back. A kind above 12 must leave the
// previous kind in place.
TEST_F(BattleCtrl, SharedBattlesSwitchThePositionRule) {
  EXPECT_TRUE(FilterOn(kScrambleSlotPosition));
  EXPECT_FALSE(FilterOn(kScrambleSlotPositionOrCircle));
  EXPECT_EQ(Listed(), (std::vector<int32_t>{101, 102, 103, 104}));
  for (const int32_t kind : {2, 8}) {
    ctrl.SetBattleKind(kind);
    EXPECT_FALSE(FilterOn(kScrambleSlotPosition)) << kind;
    EXPECT_TRUE(FilterOn(kScrambleSlotPositionOrCircle)) << kind;
  }
  ctrl.SetBattleKind(kBattleKindThreeSlots);
  EXPECT_TRUE(FilterOn(kScrambleSlotPosition));
  EXPECT_EQ(ctrl.selection.confirmRow, kBattleConfirmRowKind10);
  ctrl.SetBattleKind(13);
  EXPECT_EQ(ctrl.battleKind, kBattleKindThreeSlots) << "kinds above 12 are ignored";
}

// Focus 0 is the slot window and 1 the list. Event 1 on a slot moves to the list, event 1 there
// places the current officer and returns, event 2 returns without a change and event 3 empties the
// slot. An officer is hidden from the list exactly while he is placed, and none of this reaches
// the owner.
TEST_F(BattleCtrl, ASlotIsFilledFromTheListAndEmptiedBackIntoIt) {
  ctrl.selection.cursorRow = 2;
  ctrl.SelectionInput(1);
  EXPECT_EQ(ctrl.focus, 1);
  PointAt(102);
  ASSERT_TRUE(ctrl.candidates.OnDecide());
  ctrl.ListInput(1);
  EXPECT_EQ(ctrl.focus, 0);
  EXPECT_EQ(Slot(2), 102);
  EXPECT_EQ(ctrl.situation.ourTroops, 2 * kOwnTroops);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{101, 103, 104}));

  // Choosing again for the same slot offers its officer again; cancel
  // takes him back out.
  ctrl.SelectionInput(1);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{101, 102, 103, 104}));
  ctrl.ListInput(2);
  EXPECT_EQ(ctrl.focus, 0);
  EXPECT_EQ(Slot(2), 102);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{101, 103, 104}));
  EXPECT_EQ(ctrl.detailShown, 1);
  EXPECT_EQ(ctrl.detailOfficer, 102);

  ctrl.SelectionInput(3);
  EXPECT_EQ(Slot(2), -1);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{101, 102, 103, 104}));
  EXPECT_EQ(ctrl.detailShown, 0);
  EXPECT_TRUE(reports.empty());
}

// The checks run in order on each confirmation: first officers without troops, then troops left
// over. Only with both clear does event 1 go to the owner. A cancel is passed on at once and
// switches the vice off, so the next opening starts without it.
TEST_F(BattleCtrl, ConfirmReportsOnlyWhenEveryOfficerHasTroopsAndNoneAreLeft) {
  ctrl.selection.cursorRow = 1;
  ctrl.selection.AssignSlotOfficer(101);
  ctrl.selection.troops[1] = 0;
  ctrl.selection.cursorRow = ctrl.selection.confirmRow;
  ctrl.SelectionInput(1);
  EXPECT_TRUE(reports.empty()) << "an officer without troops";
  ctrl.selection.troops[1] = ctrl.selection.baseTroops[1];
  ctrl.SelectionInput(1);
  EXPECT_TRUE(reports.empty()) << "troops left to hand out wait for the answer";
  ctrl.selection.troopPool = 0;
  ctrl.SelectionInput(1);
  EXPECT_EQ(reports, (std::vector<int32_t>{1}));
  ctrl.viceOn = 1;
  ctrl.SelectionInput(2);
  EXPECT_EQ(reports, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(ctrl.viceOn, 0);
}

TEST_F(BattleCtrl, EachFrameTheDetailAndThePlatesFollowTheSlots) {
  ctrl.selection.cursorRow = 1;
  ctrl.selection.AssignSlotOfficer(103);
  ctrl.selection.troops[1] += 500;
  // The slot window is updated first because it works out the remaining troops that the plate
  // shows: 5000 - 500 = 4500. Our side then has two officers at 300 plus the 500 handed out, 1100.
  ctrl.selection.OnUpdate();
  ctrl.OnUpdate();
  EXPECT_EQ(ctrl.detailOfficer, 103);
  EXPECT_EQ(ctrl.strength.shownTroops, kInfluenceTroops - 500);
  EXPECT_EQ(ctrl.strength.shownPool, kInfluenceTroops);
  EXPECT_EQ(ctrl.situation.ourTroops, 2 * kOwnTroops + 500);
  ctrl.selection.cursorRow = 4;  // empty: the detail keeps its officer
  ctrl.OnUpdate();
  EXPECT_EQ(ctrl.detailOfficer, 103);
}

TEST_F(BattleCtrl, APlayerWithoutAPersonIsNotOfferedInfluenceZero) {
  // His influence is -1: the list must not fall back on influence 0.
  SetRootOfficerPerson(kPlayer, -1);
  // The influence filter is set from the player during setup, so setup has to run again after his
  // person is removed. The allies are all in influence 0 and would show up if -1 were turned into
  // 0.
  ctrl.SetUpSelection();
  EXPECT_EQ(ctrl.candidates.Data()->filtering->GetFilter(kScrambleSlotInfluence)->parameter, -1);
  EXPECT_TRUE(Listed().empty());
}

// Influence -1 is compared like any other: the officers in play without
// influence are his candidates then, never the influence's members.
TEST_F(BattleCtrl, APlayerWithoutAPersonIsOfferedTheOfficersWithoutInfluence) {
  constexpr int32_t kFree = 105;
  Serve(kFree, -1);
  SetOfficerPosition(kFree, 9);
  SetRootOfficerPerson(kPlayer, -1);
  ctrl.SetUpSelection();
  EXPECT_EQ(Listed(), (std::vector<int32_t>{kFree}));
}

// Goes through the connected handlers instead of calling the input methods directly, to show that
// setup wired both children to this controller. Event 1 from the list takes the officer under the
// cursor, and event 2 from the slots reaches the owner.
TEST_F(BattleCtrl, TheChildrenReportTheirInputToTheController) {
  CDominyBattleBushouSelWindow& sel = ctrl.selection;
  ASSERT_NE(sel.eventHandler, nullptr);
  ASSERT_NE(ctrl.candidates.eventHandler, nullptr);
  EXPECT_EQ(sel.eventTarget, &ctrl);
  EXPECT_EQ(ctrl.candidates.eventTarget, &ctrl);
  sel.cursorRow = 2;
  sel.eventHandler(sel.eventTarget, 1);
  EXPECT_EQ(ctrl.focus, 1);
  PointAt(103);
  ctrl.candidates.eventHandler(ctrl.candidates.eventTarget, 1);
  EXPECT_EQ(ctrl.focus, 0);
  EXPECT_EQ(Slot(2), 103);
  sel.eventHandler(sel.eventTarget, 2);
  EXPECT_EQ(reports, (std::vector<int32_t>{2}));
}

// Each call drops the alternative help, even with no bit set. Bit 3 toggles the vice and passes it
// to the slot window, where completing the roles picks slot 1. A refused toggle leaves the vice as
// it was, here on.
TEST_F(BattleCtrl, TheSecondPadSwitchesTheViceWhereAllowed) {
  ctrl.selection.cursorRow = 1;
  ctrl.selection.AssignSlotOfficer(101);
  ctrl.alternativeHelp = 1;
  ctrl.HandleControllerInput(0);
  EXPECT_EQ(ctrl.alternativeHelp, 0);
  EXPECT_EQ(ctrl.viceOn, 0);
  ctrl.HandleControllerInput(1u << 2);
  EXPECT_EQ(ctrl.viceOn, 0) << "another bit";
  ctrl.HandleControllerInput(1u << 3);
  EXPECT_EQ(ctrl.viceOn, 1);
  EXPECT_EQ(ctrl.selection.viceEnabled, 1);
  EXPECT_EQ(ctrl.selection.viceSlot, 1);
  ctrl.commandCode = '6';
  ctrl.HandleControllerInput(1u << 3);
  EXPECT_EQ(ctrl.viceOn, 1) << "a battle that cannot be rearranged";
  ctrl.commandCode = -1;
  ctrl.battleKind = 4;
  ctrl.HandleControllerInput(1u << 3);
  EXPECT_EQ(ctrl.viceOn, 1);
  ctrl.battleKind = 1;
  ctrl.HandleControllerInput(1u << 3);
  EXPECT_EQ(ctrl.viceOn, 0);
  EXPECT_EQ(ctrl.selection.viceEnabled, 0);
}

// Toggling is refused for kinds 2, 6 and 10 and for command code ','. The help then depends on the
// row (confirm, the player's slot or another slot), the code, the kind, the focus, the vice and
// the alternative flag. On row 3 with everything else off, for example, the list gives 400 and the
// slots 401.
TEST_F(BattleCtrl, TheViceSwitchAndTheHelpLines) {
  ctrl.selection.cursorRow = 1;
  ctrl.selection.AssignSlotOfficer(101);
  ctrl.ToggleVice();
  EXPECT_EQ(ctrl.viceOn, 1);
  EXPECT_EQ(ctrl.selection.viceEnabled, 1);
  EXPECT_EQ(ctrl.selection.viceSlot, 1);
  ctrl.ToggleVice();
  EXPECT_EQ(ctrl.selection.viceEnabled, 0);
  for (const int32_t kind : {2, 6, 10}) {
    ctrl.battleKind = kind;
    ctrl.ToggleVice();
    EXPECT_EQ(ctrl.viceOn, 0) << kind;
  }
  ctrl.battleKind = 0;
  ctrl.commandCode = ',';
  ctrl.ToggleVice();
  EXPECT_EQ(ctrl.viceOn, 0);

  struct Case {
    int32_t row, code, kind, focus;
    uint8_t vice, alt;
    int32_t help;
  } const cases[] = {
      {8, ',', 0, 0, 0, 0, 8},   {8, -1, 0, 0, 1, 0, 8},   {8, -1, 0, 0, 0, 1, 285}, {8, -1, 0, 0, 0, 0, 400},
      {0, '6', 0, 0, 0, 0, 391}, {0, -1, 0, 0, 1, 0, 394}, {0, -1, 0, 0, 0, 1, 393}, {0, -1, 0, 0, 0, 0, 405},
      {3, '.', 0, 1, 0, 0, 8},   {3, '.', 0, 0, 0, 0, 390}, {3, -1, 0, 1, 1, 0, 19},  {3, -1, 0, 0, 1, 0, 311},
      {3, -1, 6, 0, 0, 1, 285},  {3, -1, 0, 1, 0, 0, 400}, {3, -1, 0, 0, 0, 1, 287}, {3, -1, 0, 0, 0, 0, 401},
  };
  // Every input is written in each round, so no case depends on the one before it.
  for (const Case& c : cases) {
    ctrl.selection.cursorRow = c.row;
    ctrl.commandCode = c.code;
    ctrl.battleKind = c.kind;
    ctrl.focus = c.focus;
    ctrl.viceOn = c.vice;
    ctrl.alternativeHelp = c.alt;
    EXPECT_EQ(ctrl.UpdateHelp(), c.help) << c.row << " " << c.code << " " << c.kind << " " << c.focus;
  }
}

// Runs the controller that shows an already prepared set of attackers, with its events collected
// in the same way as above.
class AttackCheck : public BattleBushouSel {
 protected:
  void SetUp() override {
    BattleBushouSel::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    check.SetUpCheck();
    check.ownerTarget = &reports;
    check.ownerHandler = [](void* target, int32_t event) {
      static_cast<std::vector<int32_t>*>(target)->push_back(event);
    };
  }
  CDominyCommandAttackBushouCheckCtrlWindow check;
  std::vector<int32_t> reports;
};

// The record holds more entries than there are slots. Entry 3 names nobody and entry 9 lies past
// the eighth slot, so neither their officers nor their troops are taken: 400 + 900 = 1300. The
// commander comes from the role in the record, slot 2, and not from the first filled slot.
TEST_F(AttackCheck, ShowsThePreparedMembersReadOnly) {
  BattleMemberRecord record;
  InitBattleMemberRecord(&record);
  record.slots[0] = {101, 400, 0, 0};
  record.slots[2] = {102, 900, 0, kMemberRoleGeneral};
  record.slots[3] = {3000, 50, 0, 0};  // no officer
  record.slots[9] = {103, 700, 0, 0};  // beyond the eight slots
  check.ShowMembers(record);
  EXPECT_EQ(Slot(0), 101);
  EXPECT_EQ(Slot(2), 102);
  EXPECT_EQ(Slot(3), -1);
  EXPECT_EQ(check.selection.troops[2], 900);
  EXPECT_EQ(check.selection.troops[3], 0);
  EXPECT_EQ(check.selection.commanderSlot, 2);
  EXPECT_EQ(check.selection.TotalTroops(), 1300);
  EXPECT_EQ(check.selection.troopPool, 0);
  EXPECT_EQ(check.selection.readOnly, 1);

  // Nothing can be rearranged; roles can.
  check.selection.cursorRow = 0;
  EXPECT_TRUE(check.selection.IsDecideRefused());
  EXPECT_FALSE(check.selection.OnRight(true));
  EXPECT_FALSE(check.selection.OnPadBit20(true));
  EXPECT_FALSE(check.selection.OnPadBit23(true));
  EXPECT_TRUE(check.selection.OnPrevCategory(true));
  EXPECT_EQ(check.selection.commanderSlot, 0);
  check.UpdateDetail();
  EXPECT_EQ(check.detailOfficer, 101);
  check.selection.cursorRow = 1;
  check.UpdateDetail();
  EXPECT_EQ(check.detailShown, 0);

  check.CheckInput(1);
  check.CheckInput(2);
  // Only confirm and cancel are passed on. Any other event, such as 13, must not reach the owner.
  check.CheckInput(13);
  EXPECT_EQ(reports, (std::vector<int32_t>{1, 2}));
}

// Confirming the attackers hands slot 8 to the network partner in a
// network battle and takes it back outside one.
TEST_F(AttackCheck, AConfirmationGivesSlot8ToTheNetworkPartner) {
  BattleSetup* setup = GetBattleSetup();
  ASSERT_NE(setup, nullptr);
  // The battle setup is shared, so it is reset first. Slot 2 is then the only one this test fills,
  // and the 300 found in slot 8 later must come from it.
  ResetBattleSetup(setup);
  GetBattleSlot(setup, 0, 2)->kind = 1;
  GetBattleSlot(setup, 0, 2)->firstValue = 300;
  GetBattleRequest()->pendingFlag = 1;
  check.CheckInput(1);
  EXPECT_EQ(GetBattleSlot(setup, 0, 8)->kind, 2);
  EXPECT_EQ(GetBattleSlot(setup, 0, 8)->firstValue, 300);
  GetBattleRequest()->pendingFlag = 0;
  check.CheckInput(2);
  EXPECT_EQ(GetBattleSlot(setup, 0, 8)->kind, 2) << "a cancel leaves the slot";
  check.CheckInput(1);
  EXPECT_EQ(GetBattleSlot(setup, 0, 8)->kind, -1);
  EXPECT_EQ(reports, (std::vector<int32_t>{1, 2, 1}));
}

TEST_F(AttackCheck, TheSlotWindowReportsItsInputToTheCheck) {
  CDominyBattleBushouSelWindow& sel = check.selection;
  ASSERT_NE(sel.eventHandler, nullptr);
  EXPECT_EQ(sel.eventTarget, &check);
  sel.eventHandler(sel.eventTarget, 2);
  sel.eventHandler(sel.eventTarget, 1);
  EXPECT_EQ(reports, (std::vector<int32_t>{2, 1}));
}

// This controller has its own rule for the vice: kinds 6 and 10 allow the switch here, while the
// selection controller above refuses them. The two rules must not be merged. The help has no focus
// to consider, only whether the row is the confirm row.
TEST_F(AttackCheck, ViceSwitchAndHelpLines) {
  struct Kind {
    int32_t kind;
    bool allowed;
  } const kinds[] = {{0, true}, {6, true}, {7, false}, {8, true}, {9, false}, {10, true}, {12, false}};
  for (const Kind& k : kinds) {
    check.battleKind = k.kind;
    EXPECT_EQ(check.ViceSwitchAllowed(), k.allowed) << k.kind;
  }
  check.battleKind = 0;
  check.commandCode = '-';
  EXPECT_FALSE(check.ViceSwitchAllowed());

  struct Case {
    int32_t row, code;
    uint8_t vice, alt;
    int32_t help;
  } const cases[] = {
      {8, '5', 0, 0, 8}, {8, -1, 1, 0, 0}, {8, -1, 0, 1, 389}, {8, -1, 0, 0, 404},
      {2, '5', 0, 0, 1}, {2, -1, 1, 0, 386}, {2, -1, 0, 1, 385}, {2, -1, 0, 0, 403},
  };
  for (const Case& c : cases) {
    check.selection.cursorRow = c.row;
    check.commandCode = c.code;
    check.viceOn = c.vice;
    check.alternativeHelp = c.alt;
    EXPECT_EQ(check.UpdateCheckHelp(), c.help) << c.row << " " << c.code;
  }
}

}  // namespace battle_bushou_sel_test
