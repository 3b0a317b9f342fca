#include "game/modes/free/free_bushou_position_win.h"

#include "game/app/frame.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/officer_record.h"
#include "game/realm/battle_member_record.h"
#include "game/ui/window.h"
#include "sound/managers/se_manager.h"

// Sections: the window, opening and loading, placing and writing.

namespace {

// Where column B stands beside column A.
constexpr float kColumnPitch = 360.0f;

bool OnSlot(int32_t row) { return row >= 0 && row < kFreeArmySlots; }

}  // namespace

// ---------------------------------------------------------------- the window ---

void CUiFreeBushouPositionWin::SetUp() {
  activeColumnA = 1;
  cursorRow = 0;
  for (int32_t i = 0; i < kFreeArmySlots; ++i) {
    armyA[i] = -1;
    armyB[i] = -1;
  }
  generalA = -1;
  generalB = -1;
  result = kFreePositionBack;
  twoPlayers = 0;
}

void CUiFreeBushouPositionWin::DrawContents() {
  for (int32_t column = 0; column < 2; ++column) {
    const bool columnA = column == 0;
    FreePositionColumnValues values;
    values.titleRow = kFreeArmyTitles[column];
    values.playerColumn = columnA == (playerInArmyA != 0);
    const int32_t* officers = columnA ? armyA : armyB;
    for (int32_t i = 0; i < kFreeArmySlots; ++i) values.officers[i] = officers[i];
    values.generalSlot = columnA ? generalA : generalB;
    values.playerInArmyA = playerInArmyA != 0;
    values.twoPlayers = twoPlayers != 0;
    values.cursorRow = columnA == (activeColumnA != 0) ? cursorRow : -1;
    DrawFreePositions(&columnPrims[column], values, x + kColumnPitch * static_cast<float>(column), y);
  }
}

bool CUiFreeBushouPositionWin::MoveCursor(bool up, bool wrap) {
  const int32_t before = cursorRow;
  cursorRow = MoveFreeSheetRow(cursorRow, kFreeArmySlots, up, wrap);
  return cursorRow != before;
}

bool CUiFreeBushouPositionWin::OnUp(bool wrap) { return MoveCursor(true, wrap); }
bool CUiFreeBushouPositionWin::OnDown(bool wrap) { return MoveCursor(false, wrap); }

bool CUiFreeBushouPositionWin::OnLeft(bool) {
  activeColumnA = activeColumnA != 0 ? 0 : 1;
  return true;
}
bool CUiFreeBushouPositionWin::OnRight(bool wrap) { return OnLeft(wrap); }

bool CUiFreeBushouPositionWin::OnButton23(bool) {
  if (!OnSlot(cursorRow) || !IsOfficer(ActiveColumn()[cursorRow])) {
    PlayUiSe7();
    return false;
  }
  ActiveGeneral() = cursorRow;
  return true;
}

bool CUiFreeBushouPositionWin::OnButton20(bool) {
  if (!OnSlot(cursorRow) || !IsOfficer(ActiveColumn()[cursorRow])) {
    PlayUiSe7();
    return false;
  }
  ActiveColumn()[cursorRow] = -1;
  return true;
}

bool CUiFreeBushouPositionWin::Report(int32_t code) {
  WritePositionsToSetup(this);
  result = code;
  CallWindowCallback(this);
  return true;
}

bool CUiFreeBushouPositionWin::OnDecide() { return Report(kFreePositionChoose); }
bool CUiFreeBushouPositionWin::OnCancel() { return Report(kFreePositionBack); }

// ------------------------------------------------------- opening and loading ---

void OpenPositionWindow(CUiFreeBushouPositionWin* window, bool open, bool guide, bool playerInArmyA,
                        bool twoPlayers) {
  if (window == nullptr) return;
  if (open) {
    window->Activate(kTransitionOpenAtOnce);
    window->playerInArmyA = playerInArmyA ? 1 : 0;
    window->twoPlayers = twoPlayers ? 1 : 0;
  } else {
    window->Deactivate(kTransitionCloseAtOnce);
  }
  if (guide && CurrentFrame() != nullptr && GetCurFrameMessageOwner() != kFreePositionHelp) {
    SetCurFrameMessageOwner(kFreePositionHelp, false);
  }
}

void PreparePositionWindow(CUiFreeBushouPositionWin* window, bool playerInArmyA) {
  if (window == nullptr) return;
  window->playerInArmyA = playerInArmyA ? 1 : 0;
  window->generalA = -1;
  window->generalB = -1;
  const BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return;
  const int32_t sideA = playerInArmyA ? 0 : 1;
  for (int32_t column = 0; column < 2; ++column) {
    const int32_t side = column == 0 ? sideA : 1 - sideA;
    int32_t* officers = column == 0 ? window->armyA : window->armyB;
    int32_t general = -1;
    for (int32_t i = 0; i < kFreeArmySlots; ++i) {
      officers[i] = GetSlotOfficer(setup, side, i);
      if ((GetSlotFlags(setup, side, i) & kMemberRoleGeneral) != 0) general = i;
    }
    (column == 0 ? window->generalA : window->generalB) = general;
  }
}

// ------------------------------------------------------- placing and writing ---

void PlacePositionOfficer(CUiFreeBushouPositionWin* window, int32_t officer) {
  if (window == nullptr || !OnSlot(window->cursorRow) || !IsOfficer(officer)) return;
  for (int32_t column = 0; column < 2; ++column) {
    int32_t* officers = column == 0 ? window->armyA : window->armyB;
    int32_t& general = column == 0 ? window->generalA : window->generalB;
    for (int32_t i = 0; i < kFreeArmySlots; ++i) {
      if (officers[i] != officer) continue;
      officers[i] = -1;
      if (general == i) general = -1;
    }
  }
  (window->activeColumnA != 0 ? window->armyA : window->armyB)[window->cursorRow] = officer;
}

void WritePositionsToSetup(const CUiFreeBushouPositionWin* window) {
  if (window == nullptr) return;
  BattleMemberRecord records[2];
  for (int32_t column = 0; column < 2; ++column) {
    BattleMemberRecord& record = records[column];
    InitBattleMemberRecord(&record);
    const int32_t* officers = column == 0 ? window->armyA : window->armyB;
    const int32_t general = column == 0 ? window->generalA : window->generalB;
    const bool playerColumn = (column == 0) == (window->playerInArmyA != 0);
    for (int32_t i = 0; i < kFreeArmySlots; ++i) {
      BattleMemberSlot& slot = record.slots[i];
      const bool set = IsOfficer(officers[i]);
      slot.officer = static_cast<int16_t>(officers[i]);
      slot.troops = set ? kFreePositionTroops : 0;
      if (!set) {
        slot.playerMark = -1;
      } else {
        slot.playerMark = playerColumn && i == 0 ? kMemberFirstPlayer : 0;
      }
      slot.role = i == general ? kMemberRoleGeneral : 0;
    }
  }
  const bool inA = window->playerInArmyA != 0;
  WriteBattleMembersToSetup(&records[inA ? 0 : 1], &records[inA ? 1 : 0]);
}
