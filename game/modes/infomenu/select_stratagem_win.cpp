/*
 * Runs the windows of the stratagem page: the player's slots, the list to choose from, the point
 * gauge and the bobbing arrow. ReadPlayerStratagemSlots fetches the equipped ids from the officer
 * record on the realm screen or from the army entry in battle, and the slot window copies them in
 * when it is activated. That copy is what the window draws and what its owner changes through
 * SetCurrentSlot; nothing here writes back to the records. The list window refuses stratagems in
 * its mark set and keeps the list's own marked bits in step with it, so that the lines show them
 * as in use.
 */
#include "game/modes/infomenu/select_stratagem_win.h"

#include <cmath>
#include <cstdio>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/stratagem/item_slot_services.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/bushou_info_detail.h"
#include "game/modes/infomenu/im_sub_menu.h"
#include "engine/core/pad_state_block.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr uint32_t kModeRealmScreen = 0x1000;
constexpr int32_t kBlinkCycle = 60;

constexpr int32_t kSlotNameTitleText = 762;
constexpr int32_t kSlotCostTitleText = 378;
constexpr int32_t kGaugeLabelText = 718;
constexpr float kSlotPitch = 38.0f;
constexpr Point2D kSlotFrameSize{278.0f, 52.0f};
constexpr int32_t kArrowEntry = 38;
constexpr float kArrowBob = 8.0f;
constexpr float kPi = 3.14159265358979f;

template <typename Prim>
void QueuePrims(Prim* first, int32_t count) {
  PushDrawEntry(first, first + count, kDrawLayerAll);
}

}  // namespace

bool CanChangeStratagemSlots() { return TestGameModeFlags(kModePreparation | kModeRealmScreen, 0); }

bool ReadPlayerStratagemSlots(int32_t pad, int32_t out[kStratagemSlots]) {
  // Empties the whole output first, so that a caller that ignores a false return still finds no
  // stale ids.
  for (int32_t n = 0; n < kStratagemSlots; ++n) out[n] = kStratagemNone;
  if (TestGameModeFlags(kModeRealmScreen, 0)) {
    const OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), GetPlayerSlotEntry(pad));
    if (officer == nullptr) return false;
    for (int32_t n = 0; n < kStratagemSlots; ++n) {
      out[n] = GetOfficerStateField(&officer->live, OFFICER_STATE_BYTE_GROUP, n);
    }
  } else {
    const BattlePlayerRecord* player = GetTakingPartPlayerRecord(pad);
    const SideSetupEntry* entry = player != nullptr ? GetSideSetupEntry(player->army) : nullptr;
    if (entry == nullptr) return false;
    for (int32_t n = 0; n < kStratagemSlots; ++n) out[n] = entry->itemSlots[n];
  }
  // Both places can hold any byte; whatever is no stratagem reads as empty.
  for (int32_t n = 0; n < kStratagemSlots; ++n) {
    if (out[n] < 0 || out[n] >= kStratagemIds) out[n] = kStratagemNone;
  }
  return true;
}

// ---------------------------------------------------------- the slot window

void CSelectStratagemWin::SetUp() {
  cursorShown = 1;
  cursor = 0;
  blink = 0;
  pad = 0;
  for (auto& row : slots) {
    for (int32_t& slot : row) slot = kStratagemNone;
  }
}

void CSelectStratagemWin::OnActivate() {
  cursor = 0;
  int32_t ids[kStratagemSlots];
  if (!ReadPlayerStratagemSlots(ClampedPad(), ids)) return;
  const int32_t row = TestGameModeFlags(kModeRealmScreen, 0) ? 0 : ClampedPad();
  for (int32_t n = 0; n < kStratagemSlots; ++n) {
    if (ids[n] != kStratagemNone) slots[row][n] = ids[n];
  }
}

void CSelectStratagemWin::OnUpdate() { blink = (blink + GetStepTicks()) % kBlinkCycle; }

void CSelectStratagemWin::DrawContents() {
  StratagemSlotPrims& p = prims;
  SetupSheetSprite152(&p.header, Point2D{x + 5.0f, y}, Point2D{268.0f, 36.0f});
  QueuePrims(&p.header, 1);
  QueueFontText(&p.nameTitle, x + 44.0f, y + 6.0f, 24.0f, kStratagemSlotColour, TEXT_ALIGN_LEFT,
                GetSystemText(kSlotNameTitleText), 144.0f);
  QueueFontText(&p.costTitle, x + 200.0f, y + 10.0f, 20.0f, kStratagemSlotColour, TEXT_ALIGN_LEFT,
                GetSystemText(kSlotCostTitleText), 120.0f);
  const int32_t row = ClampedPad();
  for (int32_t n = 0; n < kStratagemSlots; ++n) {
    const float dy = kSlotPitch * static_cast<float>(n);
    // The frames are 52 high but only 38 apart, so neighbours overlap by 14. Slot 2, for example,
    // has its frame at y + 35 + 76 = y + 111.
    DrawBlinkRowFrame(p.rows[n], blink, Point2D{x, y + 35.0f + dy}, kSlotFrameSize, false);
    QueuePrims(p.rows[n], 3);
  }
  // The cursor frame is queued after all the row frames and before the icons and texts. An owner
  // may leave the cursor outside the slots, and then there is no slot to frame.
  if (cursorShown != 0 && IsCursorOnSlot()) {
    const float dy = kSlotPitch * static_cast<float>(cursor);
    SetupPulsingFramePair(p.cursor, blink, Point2D{x, y + 35.0f + dy}, kSlotFrameSize);
    QueuePrims(p.cursor, 2);
  } else {
    for (CPrimStretch9& frame : p.cursor) frame.SetHidden(true);
  }
  for (int32_t n = 0; n < kStratagemSlots; ++n) {
    const float dy = kSlotPitch * static_cast<float>(n);
    const int32_t id = slots[row][n];
    // Guards the category, cost and name lookups below: an empty slot or an id past the end must
    // not reach them.
    const bool held = id >= 0 && id < kStratagemIds;
    // SetStratagemIcon hides a category outside 0..7.
    SetStratagemIcon(&p.icons[n], held ? GetSelectStratagemCategory(id) : -1, Point2D{x + 13.0f, y + 47.0f + dy});
    QueuePrims(&p.icons[n], 1);
    const int32_t colour = cursorShown != 0 && n == cursor ? kStratagemSlotCursorColour : kStratagemSlotColour;
    char cost[16] = "";
    if (held) std::snprintf(cost, sizeof cost, "%d", static_cast<int>(StratagemCost(id)));
    QueueFontText(&p.titles[n], x + 44.0f, y + 49.0f + dy, 24.0f, colour, TEXT_ALIGN_LEFT,
                  held ? GetStratagemName(id) : "", 144.0f);
    QueueFontText(&p.costs[n], x + 241.0f, y + 49.0f + dy, 24.0f, colour, TEXT_ALIGN_RIGHT, cost, 72.0f);
  }
}

bool CSelectStratagemWin::OnDecide() { return CanChangeStratagemSlots(); }

bool CSelectStratagemWin::OnPadBit20(bool fresh) { return fresh && CanChangeStratagemSlots(); }

bool CSelectStratagemWin::OnUp(bool fresh) {
  // A held key stops at slot 0 and returns false; a fresh press there jumps to the last slot, 5.
  if (cursor > 0) {
    --cursor;
    return true;
  }
  if (!fresh) return false;
  cursor = kStratagemSlots - 1;
  return true;
}

bool CSelectStratagemWin::OnDown(bool fresh) {
  if (cursor < kStratagemSlots - 1) {
    ++cursor;
    return true;
  }
  if (!fresh) return false;
  cursor = 0;
  return true;
}

// --------------------------------------------- the gauge and the arrow

void CStratagemParaGaugeWin::Draw() {
  if (active == 0) return;
  SetupSheetSprite152(&frame, Point2D{x, y}, Point2D{284.0f, 82.0f});
  QueuePrims(&frame, 1);
  SetupSheetSprite141(&inner, Point2D{x + 16.0f, y + 16.0f}, Point2D{252.0f, 50.0f});
  QueuePrims(&inner, 1);
  QueueFontText(&label, x + 41.0f, y + 26.0f, 22.0f, 2, TEXT_ALIGN_LEFT, GetSystemText(kGaugeLabelText), 132.0f);
  // The level is clamped before it counts pips, since QueuePrims below takes this many from an
  // array of eight: a value of 11 shows 8 pips, a negative one none.
  const int32_t shown = value < 0 ? 0 : (value > kStratagemGaugePips ? kStratagemGaugePips : value);
  for (int32_t i = 0; i < kStratagemGaugePips; ++i) {
    if (i < shown) {
      SetupSheetSprite142(&pips[i], Point2D{x + 42.0f + 26.0f * static_cast<float>(i), y + 49.0f},
                          Point2D{26.0f, 8.0f});
    } else {
      pips[i].SetHidden(true);
    }
  }
  QueuePrims(pips, shown);
}

float CStratagemArrowWin::BobOffset(int32_t cycle) {
  // Half a sine wave, so the arrow goes down and comes back without rising above its rest: cycle 0
  // gives 0, cycle 15 about 5.7 and cycle 30 the full 8.
  return kArrowBob * std::sin(kPi * static_cast<float>(cycle) / static_cast<float>(kBlinkCycle));
}

void CStratagemArrowWin::Draw() {
  if (active == 0) return;
  SetSheetSprite(&arrow, WINDOW_SHEET_COMMON, kArrowEntry, Point2D{x + 30.0f, y + BobOffset(cycle)}, 1.0f);
  QueuePrims(&arrow, 1);
}

// --------------------------------------------------------------- the list

void CSelectStratagemListWin::SetUp() {
  // The base set-up has to come first, as it binds the managers whose filter is changed below; the
  // rebuild comes last so that it works with the changed filter.
  CListWindow::SetUp();
  PlaceDominyWindow(this, 97.0f, 136.0f);
  CFilter* category = listObject.filteringManager.GetFilter(0);
  if (category != nullptr) {
    category->enabled = true;
    for (const int32_t skipped : kSelectStratagemSkippedTabs) {
      // Skip bits count from the filter's lowest category. With a minimum of -1, category 1 sets
      // bit 2 and category 7 sets bit 8.
      category->skipValues[0] |= 1u << (skipped - category->minimum);
    }
  }
  RebuildList();
}

bool CSelectStratagemListWin::IsDecideSwallowed() const {
  const int32_t current = CurrentStratagem();
  return current < 0 || current >= kListedStratagems || IsMarked(current);
}

bool CSelectStratagemListWin::AcceptDecide() {
  if (IsDecideSwallowed()) return false;
  Mark(CurrentStratagem(), true);
  return true;
}

void CSelectStratagemListWin::Mark(int32_t stratagem, bool on) {
  // std::bitset::set throws for a position past its end, so an unusable id, such as the -1 of an
  // empty list, has to stop here.
  if (stratagem < 0 || stratagem >= kStratagemIds) return;
  marks.set(static_cast<size_t>(stratagem), on);
  // Ids past the list's capacity are never listed; the list keeps no bit.
  if (CUiListBase* data = Data()) SetListBit(*data, data->markedBits, stratagem, on);
}

bool CSelectStratagemListWin::IsMarked(int32_t stratagem) const {
  return stratagem >= 0 && stratagem < kStratagemIds && marks.test(static_cast<size_t>(stratagem));
}

void CSelectStratagemListWin::ClearMarks() {
  // Goes through Mark instead of resetting the bitset alone, because the list's own marked bits
  // have to be cleared too; otherwise the lines would keep their in-use mark.
  for (int32_t id = 0; id < kStratagemIds; ++id) Mark(id, false);
}
