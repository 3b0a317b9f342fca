// The stratagem command: the slot window's cursor and its gates, the slots
// and marks read at opening, choosing a stratagem for a slot (the marks of
// the old and new one, what is refused) and where a decision is written,
// emptying a slot, and the read-only slots during the battle.

#include "game/modes/infomenu/info_com_select_stratagem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/core/pad_state_block.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/text_arena.h"
#include "game/ui/texture_slots.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// Drives the stratagem command in two ways: bare windows tested alone, and a fixture that opens
// the whole command over a battle set-up where pad 0's player leads one army. Fixture tests place
// the slot cursor or the list cursor first, then send result codes to the slot and list handlers,
// as the windows do when a pad is pressed. A decision is then checked in the slot window's row,
// the list's marks, the army's set-up entry and the officer's own bytes. The mode flags are global
// and decide whether slots may change, so each test depends on their current value.
constexpr uint32_t kStratagemPreparation = 0x80;
constexpr uint32_t kStratagemRealmScreen = 0x1000;
constexpr int32_t kStratagemArmy = 7;
constexpr int32_t kStratagemOfficer = 300;
constexpr int32_t kSlotDecide = 1;
constexpr int32_t kSlotCancel = 2;
constexpr int32_t kSlotClear = 3;

// Puts the list's cursor on `id`: a listable id is forced into the list
// (the fixture owns no stratagems); any other leaves the list empty, so
// the cursor reads no item.
void PointListAt(CSelectStratagemListWin& list, int32_t id) {
  CUiListBase* data = list.Data();
  // A fatal assertion here leaves only this helper, so the calling test still runs on after a
  // failure.
  ASSERT_NE(data, nullptr);
  // Rewrites the forced bit of every index, not just that of `id`, so an id forced by an earlier
  // call drops out of the list.
  for (int32_t k = 0; k < data->capacity; ++k) SetListBit(*data, data->forcedBits, k, k == id);
  list.RebuildList();
  // Selecting comes after the rebuild because the forced bits only become list items there.
  UiListBase::SelectId(data, id);
  if (id >= 0 && id < kListedStratagems) {
    ASSERT_EQ(list.CurrentStratagem(), id);
  } else {
    ASSERT_EQ(list.CurrentStratagem(), -1);
  }
}

// Clears the second flag word and the four request words as well, so the mode is exactly `a` and
// no request left by another test can alter it later.
void SetStratagemModeFlags(uint32_t a) {
  GameModeState* s = GetGameModeState();
  for (auto* word : {&s->flagsB, &s->setRequestA, &s->setRequestB, &s->clearRequestA, &s->clearRequestB}) {
    word->store(0);
  }
  s->flagsA.store(a);
}

// Each row gives a start slot, a direction, whether the press is new, and the expected slot and
// return value. From 0, a held up stays at 0 and returns false, while a new up goes to 5; from 5,
// a new down goes to 0. Moves inside the range need no new press.
TEST(SelectStratagemWin, TheCursorWrapsOnlyOnAFreshPress) {
  struct Case {
    int32_t from;
    bool up;
    bool fresh;
    int32_t to;
    bool moved;
  };
  const Case cases[] = {
      {2, true, false, 1, true},  {0, true, false, 0, false}, {0, true, true, 5, true},
      {4, false, false, 5, true}, {5, false, false, 5, false}, {5, false, true, 0, true},
  };
  CSelectStratagemWin win;
  for (const Case& c : cases) {
    win.cursor = c.from;
    EXPECT_EQ(c.up ? win.OnUp(c.fresh) : win.OnDown(c.fresh), c.moved) << c.from;
    EXPECT_EQ(win.cursor, c.to) << c.from;
  }
}

TEST(SelectStratagemWin, ACursorOffTheSlotsReadsNoneAndWritesNothing) {
  CSelectStratagemWin win;
  win.SetUp();
  win.pad = 1;
  // Covers one below the first slot, one past the last, and a value far outside.
  for (const int32_t cursor : {-1, kStratagemSlots, 1000}) {
    win.cursor = cursor;
    EXPECT_EQ(win.CurrentSlot(), kStratagemNone) << cursor;
    win.SetCurrentSlot(7);
  }
  // Both rows are checked, since a bad index on pad 1's row could land in the other pad's row.
  for (const auto& row : win.slots) {
    for (const int32_t slot : row) EXPECT_EQ(slot, kStratagemNone);
  }
  // The last valid cursor does write, which proves the earlier writes were stopped by the range
  // check and not by a setter that does nothing.
  win.cursor = kStratagemSlots - 1;
  win.SetCurrentSlot(7);
  EXPECT_EQ(win.slots[1][kStratagemSlots - 1], 7);
  EXPECT_EQ(win.CurrentSlot(), 7);
}

TEST(SelectStratagemWin, SlotsChangeOnlyInThePreparationAndOnTheRealmScreen) {
  struct Case {
    uint32_t flags;
    bool changeable;
  };
  CSelectStratagemWin win;
  // The 0x100 case shows that being non-zero is not enough: one of the two named bits must be set.
  for (const Case c : {Case{0, false}, Case{kStratagemPreparation, true}, Case{kStratagemRealmScreen, true}, Case{0x100, false}}) {
    SetStratagemModeFlags(c.flags);
    EXPECT_EQ(win.OnDecide(), c.changeable) << c.flags;
    EXPECT_EQ(win.OnPadBit20(true), c.changeable) << c.flags;
    EXPECT_FALSE(win.OnPadBit20(false)) << "the bit must be newly pressed";
    // Holds even for the flags where OnDecide returns false, so the locked state shows only in
    // OnDecide's return value.
    EXPECT_FALSE(win.IsDecideRefused());
    EXPECT_TRUE(win.OnCancel());
  }
  SetStratagemModeFlags(0);
}

TEST(StratagemArrowWin, TheArrowBobsOncePerSixtyTicks) {
  CStratagemArrowWin arrow;
  arrow.Step(1);
  EXPECT_EQ(arrow.cycle, 1);
  arrow.cycle = 59;
  arrow.Step(2);
  // 59 + 2 = 61, which wraps to 1: the remainder is kept, where a plain reset would give 0.
  EXPECT_EQ(arrow.cycle, 1) << "30 frames a second step two ticks and wrap past 60";
}

// Sets up the two routes the command follows from pad 0: the player record leads to the army and
// its set-up entry, and the battle slot leads to the officer. Only slots 0 and 1 start filled,
// with 5 and 7, and the page is already open when a test body begins.
class InfoComSelectStratagemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    *GetBattleSetup() = BattleSetup{};
    BattleSlot& slot = GetBattleSetup()->sides[0].slots[0];
    slot.kind = 1;  // pad 0's player
    slot.officer = kStratagemOfficer;
    BattlePlayerBlock* players = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players, false);
    players->playerCount = 1;
    players->players[0].army = kStratagemArmy;
    SideSetupEntry* entry = GetSideSetupEntry(kStratagemArmy);
    ASSERT_NE(entry, nullptr);
    for (int16_t& s : entry->itemSlots) s = -1;
    entry->itemSlots[0] = 5;
    entry->itemSlots[1] = 7;
    // Set before Open, which reads the mode to choose the gauge's source; it also leaves the slots
    // changeable for tests that do not set flags themselves.
    SetStratagemModeFlags(kStratagemPreparation);
    // The callback counts into returns_, so a test can tell no return to the caller from exactly
    // one.
    SetWindowCallback(&command_, &returns_, [](void* count) { ++*static_cast<int32_t*>(count); });
    command_.SetUp();
    command_.pad = 0;
    command_.Open(1, 0, 1);
  }
  void TearDown() override {
    // The player block and the mode flags are global and would otherwise carry over into the next
    // test.
    ClearCurrentBattlePlayerBlock();
    SetStratagemModeFlags(0);
    ReleaseGameState();
  }
  // Looks the entry up again on each call; the dereference relies on SetUp having asserted that it
  // exists.
  const SideSetupEntry& Entry() const { return *GetSideSetupEntry(kStratagemArmy); }
  // Reads the officer's own copy of slot n, the second place a decision is written. An emptied
  // slot reads back as -1.
  int32_t OfficerSlot(int32_t n) const {
    return GetOfficerStateField(&GetOfficerRecord(GetOfficerTable(), kStratagemOfficer)->live, OFFICER_STATE_BYTE_GROUP, n);
  }
  // Chooses `stratagem` from the list for the slot under the cursor.
  void Choose(int32_t stratagem) {
    // The slot decision has to come first: it starts the choosing state and lifts the mark of the
    // slot's own stratagem.
    CInfoComSelectStratagem::OnStratagemSlotEvent(&command_, kSlotDecide);
    PointListAt(command_.listWin, stratagem);
    CInfoComSelectStratagem::OnStratagemListEvent(&command_, kSlotDecide);
  }

  // Declared first and so destroyed last, after the battle data and the command.
  ScopedProgramHeap heap_{32u << 20};
  ScopedBattleData data_;
  CInfoComSelectStratagem command_;
  int32_t returns_ = 0;
};

TEST_F(InfoComSelectStratagemTest, OpeningReadsTheArmysSlotsAndMarksThem) {
  EXPECT_EQ(command_.menuState, kSubMenuOpen);
  EXPECT_EQ(command_.slotWin.slots[0][0], 5);
  EXPECT_EQ(command_.slotWin.slots[0][1], 7);
  EXPECT_EQ(command_.slotWin.slots[0][2], -1);
  EXPECT_EQ(command_.slotWin.slots[1][0], -1) << "the other pad's row is not this army's";
  EXPECT_TRUE(command_.listWin.IsMarked(5));
  EXPECT_TRUE(command_.listWin.IsMarked(7));
  // Exactly two marks for six slots: the empty ones, holding -1, mark nothing.
  EXPECT_EQ(command_.listWin.marks.count(), 2u);
  EXPECT_EQ(command_.slotWin.padEnabled[0], 1);
  EXPECT_EQ(command_.slotWin.padEnabled[1], 0);
  EXPECT_EQ(command_.gaugeWin.active, 1);
  EXPECT_EQ(command_.detailA.active, 1);
  EXPECT_EQ(command_.detailA.pictureSlot, 9);
  EXPECT_EQ(command_.detailB.pictureSlot, 10);
  // The detail window gets its stratagem from Update, here the 5 in slot 0 under the cursor.
  command_.Update();
  EXPECT_EQ(command_.detailA.stratagem, 5);
  command_.Open(0, 0, 0);
  EXPECT_EQ(command_.menuState, kSubMenuClosed);
  EXPECT_EQ(command_.gaugeWin.active, 0);
  EXPECT_EQ(command_.detailA.active, 0);
}

TEST_F(InfoComSelectStratagemTest, AStratagemInAnotherSlotOrOutOfRangeCannotBeDecided) {
  CInfoComSelectStratagem::OnStratagemSlotEvent(&command_, kSlotDecide);
  ASSERT_EQ(command_.choosing, 1);
  // While choosing, the candidate's detail window takes the gauge's place and the slot cursor is
  // hidden.
  EXPECT_EQ(command_.gaugeWin.active, 0);
  EXPECT_EQ(command_.detailB.active, 1);
  EXPECT_EQ(command_.slotWin.cursorShown, 0);
  EXPECT_FALSE(command_.listWin.IsMarked(5)) << "the slot's own stratagem may be chosen again";
  // 7 is still marked by slot 1, 112 and 127 are beyond what may be chosen, and -1 leaves no item
  // under the cursor. A refusal keeps the choosing state, so the loop does not decide on the slot
  // again.
  for (const int32_t refused : {7, 112, 127, -1}) {
    PointListAt(command_.listWin, refused);
    CInfoComSelectStratagem::OnStratagemListEvent(&command_, kSlotDecide);
    EXPECT_EQ(command_.choosing, 1) << refused;
    EXPECT_EQ(command_.slotWin.slots[0][0], 5) << refused;
  }
  EXPECT_EQ(Entry().itemSlots[0], 5);
}

TEST_F(InfoComSelectStratagemTest, ChoosingReplacesTheSlotsStratagemAndWritesItBesideTheTable) {
  Choose(9);
  EXPECT_EQ(command_.choosing, 0);
  EXPECT_EQ(command_.slotWin.slots[0][0], 9);
  EXPECT_TRUE(command_.listWin.IsMarked(9));
  EXPECT_FALSE(command_.listWin.IsMarked(5)) << "the old stratagem's mark is released";
  EXPECT_EQ(Entry().itemSlots[0], 9);
  EXPECT_EQ(OfficerSlot(0), 9);
  EXPECT_EQ(command_.slotWin.cursorShown, 1);
  EXPECT_EQ(command_.gaugeWin.active, 1);
  // The released stratagem can now go to another slot.
  command_.slotWin.cursor = 3;
  // This succeeds only because 5 lost its mark when 9 replaced it; a marked stratagem is refused,
  // as 7 is in the test above.
  Choose(5);
  EXPECT_EQ(command_.slotWin.slots[0][3], 5);
  EXPECT_EQ(Entry().itemSlots[3], 5);
  EXPECT_EQ(OfficerSlot(3), 5);
}

TEST_F(InfoComSelectStratagemTest, CancelWhileChoosingKeepsTheSlotAndItsMark) {
  CInfoComSelectStratagem::OnStratagemSlotEvent(&command_, kSlotDecide);
  PointListAt(command_.listWin, 9);
  CInfoComSelectStratagem::OnStratagemListEvent(&command_, kSlotCancel);
  EXPECT_EQ(command_.choosing, 0);
  EXPECT_EQ(command_.slotWin.slots[0][0], 5);
  // Deciding on the slot had lifted this mark, so cancel must put it back, or 5 could be given to
  // a second slot as well.
  EXPECT_TRUE(command_.listWin.IsMarked(5));
  EXPECT_FALSE(command_.listWin.IsMarked(9));
  // The first cancel only leaves the list; the command's callback runs on the second, sent from
  // the slots.
  EXPECT_EQ(returns_, 0);
  CInfoComSelectStratagem::OnStratagemSlotEvent(&command_, kSlotCancel);
  EXPECT_EQ(returns_, 1) << "cancel on the slots goes back to the top menu";
}

TEST_F(InfoComSelectStratagemTest, EmptyingASlotWritesNoneOnceAndReleasesTheMark) {
  command_.slotWin.cursor = 1;
  CInfoComSelectStratagem::OnStratagemSlotEvent(&command_, kSlotClear);
  EXPECT_EQ(command_.slotWin.slots[0][1], -1);
  EXPECT_FALSE(command_.listWin.IsMarked(7));
  EXPECT_EQ(Entry().itemSlots[1], -1);
  EXPECT_EQ(OfficerSlot(1), -1);
  // An empty slot cannot be emptied again: nothing is written.
  SetOfficerStateField(&GetOfficerRecord(GetOfficerTable(), kStratagemOfficer)->live, OFFICER_STATE_BYTE_GROUP, 4, 1);
  // The 4 just planted in the officer's byte is a marker: a second write would turn it back into
  // -1.
  CInfoComSelectStratagem::OnStratagemSlotEvent(&command_, kSlotClear);
  EXPECT_EQ(OfficerSlot(1), 4);
}

TEST_F(InfoComSelectStratagemTest, DuringTheBattleTheSlotsAreReadOnly) {
  // The flags change after opening, so the handlers must check the mode at each event and not
  // remember it from Open.
  SetStratagemModeFlags(0);
  CInfoComSelectStratagem::OnStratagemSlotEvent(&command_, kSlotDecide);
  EXPECT_EQ(command_.choosing, 0);
  EXPECT_EQ(command_.gaugeWin.active, 1);
  CInfoComSelectStratagem::OnStratagemSlotEvent(&command_, kSlotClear);
  EXPECT_EQ(command_.slotWin.slots[0][0], 5);
  EXPECT_EQ(Entry().itemSlots[0], 5);
}

// The slot window and the list as the pads drive them once focused.
TEST_F(InfoComSelectStratagemTest, ThePadsReachTheCommandThroughTheSlotWindowAndTheList) {
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  PadStateBlock* pads = GetPadStateBlock();
  // Sets both the new-press and the repeat bits for a single Input call, then clears them, so the
  // next window to read the pad does not see the same press.
  const auto press = [&](CUIWindow& window, int32_t pad, uint32_t bits) {
    pads->pads[pad].pressed = bits;
    pads->pads[pad].repeat = bits;
    window.Input();
    pads->pads[pad].pressed = 0;
    pads->pads[pad].repeat = 0;
  };
  press(command_.slotWin, 1, GetButtonMaskA(pads));
  EXPECT_EQ(command_.choosing, 0) << "the other pad does not drive the page";
  press(command_.slotWin, 0, 0x40);  // down
  EXPECT_EQ(command_.slotWin.cursor, 1);
  press(command_.slotWin, 0, 0x100000);
  EXPECT_EQ(command_.slotWin.slots[0][1], -1) << "button 0x100000 empties the slot";
  EXPECT_EQ(Entry().itemSlots[1], -1);
  press(command_.slotWin, 0, GetButtonMaskA(pads));
  ASSERT_EQ(command_.choosing, 1);
  // The slot cursor is still on 1, the slot just emptied, so 11 goes there.
  PointListAt(command_.listWin, 11);
  press(command_.listWin, 1, GetButtonMaskA(pads));
  EXPECT_EQ(command_.choosing, 1) << "nor the list";
  press(command_.listWin, 0, GetButtonMaskA(pads));
  EXPECT_EQ(command_.choosing, 0);
  EXPECT_EQ(command_.slotWin.slots[0][1], 11);
  press(command_.slotWin, 0, GetButtonMaskB(pads));
  EXPECT_EQ(returns_, 1);
  DestroyPadStateBlock();
}

TEST_F(InfoComSelectStratagemTest, TheDetailWindowsDrawTheirStratagemWhileShownInTheirOwnPictureSlots) {
  ASSERT_TRUE(CreateTextArena());
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(CreateTextureSlotTableObject());
  const TextureSlotTable& slots = *GetTextureSlotTable();
  command_.Update();
  ASSERT_EQ(command_.detailA.stratagem, 5);
  command_.detailA.Draw();
  command_.detailB.Draw();
  // The picture's resource id is a base plus the stratagem, here 28476 + 5 = 28481.
  EXPECT_EQ(slots.slots[9].resourceId, 28476 + 5) << "the slot's stratagem";
  EXPECT_EQ(command_.detailA.prims.frame.x0, 571.0f);
  EXPECT_EQ(command_.detailA.prims.frame.y0, 136.0f);
  EXPECT_EQ(slots.slots[10].resourceId, -1) << "the candidate's window is hidden on the slot page";

  CInfoComSelectStratagem::OnStratagemSlotEvent(&command_, kSlotDecide);
  PointListAt(command_.listWin, 4);
  command_.Update();
  command_.detailB.Draw();
  EXPECT_EQ(slots.slots[10].resourceId, 28476 + 4) << "the candidate under the list cursor";
  EXPECT_EQ(command_.detailB.prims.frame.x0, 571.0f);
  EXPECT_EQ(command_.detailB.prims.frame.y0, 394.0f);
  EXPECT_EQ(slots.slots[9].resourceId, 28476 + 5);

  // An empty slot: the frame alone, no picture asked for.
  command_.detailA.stratagem = kStratagemNone;
  // Drawn without an Update in between, which would copy the slot's 5 back over the value set by
  // hand.
  command_.detailA.Draw();
  EXPECT_TRUE(command_.detailA.prims.description.IsHidden());
  EXPECT_TRUE(command_.detailA.prims.picture.IsHidden());
  // The texture slot keeps its last request; only the picture primitive is hidden.
  EXPECT_EQ(slots.slots[9].resourceId, 28476 + 5);

  FreeTextureSlotTableObject();
  DestroyDrawList();
  ReleaseTextArena();
}

}  // namespace

namespace {

TEST_F(InfoComSelectStratagemTest, TheGaugeShowsTheLevelThePlayerWasGivenOrTheRealmOfficersLevel) {
  EXPECT_EQ(command_.gaugeWin.value, 0) << "a player record the battle has not bound";
  UseStaticPlayerBlock()->players[0].levels[0] = 5;
  // The gauge value is read at opening, so the page is closed and opened again to pick up the new
  // level.
  command_.Open(0, 0, 0);
  command_.Open(1, 0, 1);
  EXPECT_EQ(command_.gaugeWin.value, 5);

  // The realm screen reads the player officer's level: above the curve's
  // last level it counts as 1.
  GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), kStratagemOfficer))->level = 99;
  SetStratagemModeFlags(kStratagemRealmScreen);
  command_.Open(0, 0, 0);
  command_.Open(1, 0, 1);
  EXPECT_EQ(command_.gaugeWin.value, 1);
  // The flag argument picks the source: true reads the officer's level, false the player's record,
  // which still holds 5.
  EXPECT_EQ(ReadStratagemGaugeValue(0, true), 1);
  EXPECT_EQ(ReadStratagemGaugeValue(0, false), 5);
}

TEST_F(InfoComSelectStratagemTest, ThePageWindowsDrawAtTheirPlaces) {
  ASSERT_TRUE(CreateTextArena());
  ASSERT_TRUE(Create2DDrawList());
  CSelectStratagemWin& slots = command_.slotWin;
  slots.cursor = 1;
  slots.DrawContents();
  const StratagemSlotPrims& p = slots.prims;
  for (int32_t n = 0; n < kStratagemSlots; ++n) {
    EXPECT_EQ(p.rows[n][0].x0, 97.0f) << n;
    // Rows are 38 apart from 171, so slot 1 is at 209 and slot 5 at 361.
    EXPECT_EQ(p.rows[n][0].y0, 136.0f + 35.0f + 38.0f * static_cast<float>(n)) << n;
    EXPECT_EQ(p.rows[n][0].x1 - p.rows[n][0].x0, 278.0f) << n;
  }
  EXPECT_FALSE(p.cursor[0].IsHidden());
  EXPECT_EQ(p.cursor[0].y0, 136.0f + 35.0f + 38.0f) << "the cursor frame is on the slot under the cursor";
  EXPECT_GT(p.costs[0].count, 0) << "a held slot shows its cost";
  EXPECT_EQ(p.costs[2].count, 0) << "an empty slot shows blank texts";
  EXPECT_EQ(p.titles[2].count, 0);
  EXPECT_TRUE(p.icons[2].IsHidden()) << "and no icon";

  // While a slot is being filled the slot window hides its cursor.
  CInfoComSelectStratagem::OnStratagemSlotEvent(&command_, kSlotDecide);
  // The cursor primitives change only on a redraw; `p` refers to the live primitives and so shows
  // the new state.
  slots.DrawContents();
  EXPECT_TRUE(p.cursor[0].IsHidden());
  EXPECT_TRUE(p.cursor[1].IsHidden());

  DestroyDrawList();
  ReleaseTextArena();
}

TEST_F(InfoComSelectStratagemTest, TheGaugeDrawsOnePipPerPoint) {
  ASSERT_TRUE(CreateTextArena());
  ASSERT_TRUE(Create2DDrawList());
  CStratagemParaGaugeWin& gauge = command_.gaugeWin;
  struct Case {
    int32_t value;
    int32_t pips;
  };
  // The gauge has eight pips, so 12 shows 8 and -2 shows none. The last case also proves that pips
  // lit by an earlier draw are hidden again.
  for (const Case c : {Case{0, 0}, Case{3, 3}, Case{8, 8}, Case{12, 8}, Case{-2, 0}}) {
    gauge.value = c.value;
    gauge.Draw();
    int32_t shown = 0;
    for (const CPrimStretch9& pip : gauge.pips) shown += pip.IsHidden() ? 0 : 1;
    EXPECT_EQ(shown, c.pips) << c.value;
  }
  gauge.value = 2;
  gauge.Draw();
  EXPECT_EQ(gauge.frame.x0, 94.0f);
  EXPECT_EQ(gauge.frame.y0, 413.0f);
  // The second pip is one 26-unit step past the first: 94 + 42 + 26 = 162.
  EXPECT_EQ(gauge.pips[1].x0, 94.0f + 42.0f + 26.0f);
  EXPECT_EQ(gauge.pips[1].y0, 413.0f + 49.0f);
  DestroyDrawList();
  ReleaseTextArena();
}

TEST(StratagemArrowWin, TheArrowHangsLowestHalfWayThroughItsCycle) {
  EXPECT_FLOAT_EQ(CStratagemArrowWin::BobOffset(0), 0.0f);
  EXPECT_FLOAT_EQ(CStratagemArrowWin::BobOffset(30), 8.0f);
  // The offset is a half sine, 8 * sin(pi * cycle / 60). At 59 it is about 0.42, so the wrap to 0
  // makes no visible jump.
  EXPECT_NEAR(CStratagemArrowWin::BobOffset(59), 8.0f * std::sin(3.14159265f * 59.0f / 60.0f), 1e-4);
}

}  // namespace
