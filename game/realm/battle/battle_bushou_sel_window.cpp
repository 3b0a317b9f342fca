#include "game/realm/battle/battle_bushou_sel_window.h"

#include <algorithm>

#include "game/app/frame.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_routines.h"
#include "sound/managers/se_manager.h"

namespace {

int32_t g_battleOfficerSlots[kBattleOfficerSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1};

constexpr int32_t kCancelAlwaysKind = 6;
constexpr int32_t kCancelAlwaysCode = 51;
constexpr int32_t kMaxTroopsFactor = 10;

bool SlotFilled(int32_t slot) { return IsOfficer(g_battleOfficerSlots[slot]); }

}  // namespace

int32_t* BattleOfficerSlots() { return g_battleOfficerSlots; }

void ClearBattleOfficerSlots() { std::fill(std::begin(g_battleOfficerSlots), std::end(g_battleOfficerSlots), -1); }

bool IsFixedBattleCommandCode(int32_t code) {
  return code == ',' || code == '-' || code == '.' || code == '5' || code == '6';
}

// ------------------------------------------------------------ the slots ---

void CDominyBattleBushouSelWindow::SetUp() {
  cursorRow = 0;
  troopsLeft = 0;
  ClearBattleOfficerSlots();
  g_battleOfficerSlots[0] = GetPlayerOfficerIndex();
  std::fill(std::begin(troops), std::end(troops), 0);
  std::fill(std::begin(maxTroops), std::end(maxTroops), 0);
  std::fill(std::begin(baseTroops), std::end(baseTroops), 0);
  viceEnabled = 0;
  commandCode = -1;
}

void CDominyBattleBushouSelWindow::OnActivate() {
  cursorRow = 0;
  if (readOnly == 0) {
    ClearBattleOfficerSlots();
    commanderSlot = -1;
    viceSlot = -1;
    const int32_t player = GetPlayerOfficerIndex();
    AssignSlotOfficer(player);
    for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) {
      if (IsOfficer(player) && g_battleOfficerSlots[i] == player) {
        commanderSlot = i;
        baseTroops[i] = GetOfficerStrengthScore(player);
      }
    }
  }
  SetCurFrameMessageOwner(alternativeHelp != 0 ? kBattleSelectAltHelp : kBattleSelectHelp, false);
}

void CDominyBattleBushouSelWindow::OnDeactivate() { SetCurFrameMessageOwner(kBattleSelectIdleHelpOwner, false); }

void CDominyBattleBushouSelWindow::OnUpdate() {
  if (readOnly == 0) troopsLeft = troopPool - AddedTroops();
}

void CDominyBattleBushouSelWindow::AssignSlotOfficer(int32_t officer) {
  if (!CursorOnSlot()) return;
  const int32_t cursor = cursorRow;
  for (int32_t i = 0; i < kBattleOfficerSlotCount && IsOfficer(officer); ++i) {
    if (i == cursor || g_battleOfficerSlots[i] != officer) continue;
    g_battleOfficerSlots[i] = -1;
    troops[i] = 0;
    baseTroops[i] = 0;
    const bool cursorHasRole = cursor == commanderSlot || cursor == viceSlot;
    if (commanderSlot == i) commanderSlot = cursorHasRole ? -1 : cursor;
    if (viceSlot == i) viceSlot = cursorHasRole ? -1 : cursor;
  }
  g_battleOfficerSlots[cursor] = officer;
  maxTroops[cursor] = IsOfficer(officer) ? kMaxTroopsFactor * GetOfficerScaledStat(officer) : 0;
  baseTroops[cursor] = GetOfficerStrengthScore(officer);
  troops[cursor] = baseTroops[cursor];
  CompleteRoles();
}

void CDominyBattleBushouSelWindow::ClearSlot(int32_t slot) {
  if (slot < 0 || slot >= kBattleOfficerSlotCount) return;
  g_battleOfficerSlots[slot] = -1;
  troops[slot] = 0;
  baseTroops[slot] = 0;
  if (commanderSlot == slot) commanderSlot = -1;
  if (viceSlot == slot) viceSlot = -1;
}

void CDominyBattleBushouSelWindow::CompleteRoles() {
  if (commanderSlot == -1) {
    for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) {
      if (SlotFilled(i) && i != viceSlot) {
        commanderSlot = i;
        return;
      }
    }
    return;
  }
  if (viceEnabled == 0 || viceSlot != -1) return;
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) {
    if (SlotFilled(i) && i != commanderSlot) {
      viceSlot = i;
      return;
    }
  }
}

int32_t CDominyBattleBushouSelWindow::SlotOfficerAtCursor() const {
  return cursorRow >= 0 && cursorRow < kBattleOfficerSlotCount ? g_battleOfficerSlots[cursorRow] : -1;
}

int32_t CDominyBattleBushouSelWindow::TotalTroops() const {
  int32_t total = 0;
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) total += SlotFilled(i) ? troops[i] : 0;
  return total;
}

int32_t CDominyBattleBushouSelWindow::AddedTroops() const {
  int32_t added = 0;
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) added += SlotFilled(i) ? troops[i] - baseTroops[i] : 0;
  return added;
}

bool CDominyBattleBushouSelWindow::AnyOfficerWithoutTroops() const {
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) {
    if (SlotFilled(i) && troops[i] == 0) return true;
  }
  return false;
}

bool CDominyBattleBushouSelWindow::TroopsUnassigned() const {
  if (AddedTroops() == troopPool) return false;
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) {
    if (SlotFilled(i) && troops[i] < maxTroops[i]) return true;
  }
  return false;
}

void CDominyBattleBushouSelWindow::SetBattleKind(int32_t kind) {
  battleKind = kind;
  confirmRow = kind == kBattleKindThreeSlots ? kBattleConfirmRowKind10 : kBattleConfirmRow;
  troopPool = ComputeBattleFundsShare(nullptr, kind);
}

// ----------------------------------------------------------- the input ---

bool CDominyBattleBushouSelWindow::CursorSlotFilled() const { return CursorOnSlot() && SlotFilled(cursorRow); }

bool CDominyBattleBushouSelWindow::SlotKeyAllowed(bool writes) const {
  if (!CursorOnSlot()) return false;
  if (writes && readOnly != 0) return false;
  if (!SlotFilled(cursorRow)) {
    (void)PlayUiSe7();
    return false;
  }
  return true;
}

bool CDominyBattleBushouSelWindow::IsDecideRefused() { return readOnly != 0 && cursorRow != confirmRow; }

bool CDominyBattleBushouSelWindow::OnDecide() {
  if (cursorRow == confirmRow) {
    if (viceEnabled == 0) viceSlot = -1;
    if (commanderSlot == -1 || (viceEnabled != 0 && viceSlot == -1)) {
      (void)PlayUiSe7();
      return false;
    }
    return true;
  }
  const int32_t officer = SlotOfficerAtCursor();
  if (IsOfficer(officer) && officer == GetPlayerOfficerIndex()) return false;
  return readOnly == 0;
}

bool CDominyBattleBushouSelWindow::OnCancel() {
  return readOnly == 0 || battleKind == kCancelAlwaysKind || commandCode == kCancelAlwaysCode;
}

bool CDominyBattleBushouSelWindow::MoveCursor(int32_t step, bool fresh) {
  const int32_t next = cursorRow + step;
  if (next < 0 || next > confirmRow) {
    if (!fresh) return false;
    cursorRow = next < 0 ? confirmRow : 0;
    return true;
  }
  cursorRow = next;
  return true;
}

bool CDominyBattleBushouSelWindow::OnUp(bool fresh) { return MoveCursor(-1, fresh); }
bool CDominyBattleBushouSelWindow::OnDown(bool fresh) { return MoveCursor(1, fresh); }

bool CDominyBattleBushouSelWindow::OnLeft(bool) {
  if (!SlotKeyAllowed(true)) return false;
  const int32_t slot = cursorRow;
  troops[slot] = std::min(maxTroops[slot], std::max(troops[slot] - kBattleTroopStep, baseTroops[slot]));
  return true;
}

bool CDominyBattleBushouSelWindow::OnRight(bool) {
  if (!SlotKeyAllowed(true)) return false;
  const int32_t slot = cursorRow;
  if (troopsLeft > 0) {
    const int32_t step = std::clamp(std::min(maxTroops[slot] - troops[slot], troopsLeft), 0, kBattleTroopStep);
    troops[slot] += step;
  }
  return true;
}

bool CDominyBattleBushouSelWindow::OnPrevCategory(bool) {
  if (!SlotKeyAllowed(false)) return false;
  if (IsFixedBattleCommandCode(commandCode)) return false;
  if (cursorRow == viceSlot) {
    viceSlot = commanderSlot;
    commanderSlot = cursorRow;
  } else {
    commanderSlot = cursorRow;
  }
  return true;
}

bool CDominyBattleBushouSelWindow::OnNextCategory(bool) {
  if (viceEnabled == 0 || !SlotKeyAllowed(false)) return false;
  if (cursorRow == commanderSlot) commanderSlot = viceSlot;
  viceSlot = cursorRow;
  return true;
}

bool CDominyBattleBushouSelWindow::OnPadBit23(bool fresh) {
  if (!fresh || !SlotKeyAllowed(true)) return false;
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) troops[i] = baseTroops[i];
  troopsLeft = 0;
  // Only filled slots take troops: an emptied slot keeps its old maximum,
  // and troops handed to it would vanish from the pool's account.
  int32_t left = troopPool;
  for (int32_t i = 0; i < kBattleOfficerSlotCount && left > 0; ++i) {
    if (!SlotFilled(i)) continue;
    const int32_t take = std::max(0, std::min(maxTroops[i] - baseTroops[i], left));
    troops[i] += take;
    left -= take;
  }
  return true;
}

bool CDominyBattleBushouSelWindow::OnPadBit20(bool fresh) {
  if (!fresh || !SlotKeyAllowed(true)) return false;
  const int32_t officer = SlotOfficerAtCursor();
  return !(IsOfficer(officer) && officer == GetPlayerOfficerIndex());
}
