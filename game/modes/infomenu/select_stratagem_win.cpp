#include "game/modes/infomenu/select_stratagem_win.h"

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/officer_record.h"
#include "game/modes/infomenu/im_sub_menu.h"
#include "engine/core/pad_state_block.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"

namespace {

constexpr uint32_t kModeRealmScreen = 0x1000;
constexpr int32_t kBlinkCycle = 60;

}  // namespace

bool CanChangeStratagemSlots() { return TestGameModeFlags(kModePreparation | kModeRealmScreen, 0); }

bool ReadPlayerStratagemSlots(int32_t pad, int32_t out[kStratagemSlots]) {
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

bool CSelectStratagemWin::OnDecide() { return CanChangeStratagemSlots(); }

bool CSelectStratagemWin::OnPadBit20(bool fresh) { return fresh && CanChangeStratagemSlots(); }

bool CSelectStratagemWin::OnUp(bool fresh) {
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

// --------------------------------------------------------------- the list

void CSelectStratagemListWin::SetUp() {
  CListWindow::SetUp();
  PlaceDominyWindow(this, 97.0f, 136.0f);
  CFilter* category = listObject.filteringManager.GetFilter(0);
  if (category != nullptr) {
    category->enabled = true;
    for (const int32_t skipped : kSelectStratagemSkippedTabs) {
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
  if (stratagem < 0 || stratagem >= kStratagemIds) return;
  marks.set(static_cast<size_t>(stratagem), on);
  // Ids past the list's capacity are never listed; the list keeps no bit.
  if (CUiListBase* data = Data()) SetListBit(*data, data->markedBits, stratagem, on);
}

bool CSelectStratagemListWin::IsMarked(int32_t stratagem) const {
  return stratagem >= 0 && stratagem < kStratagemIds && marks.test(static_cast<size_t>(stratagem));
}

void CSelectStratagemListWin::ClearMarks() {
  for (int32_t id = 0; id < kStratagemIds; ++id) Mark(id, false);
}
