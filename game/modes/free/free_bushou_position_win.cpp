/*
 * Keeps two columns of officers with a general's slot for each, and lets the player edit them
 * through one cursor shared by both. The columns are loaded from the battle set-up, changed in
 * memory by the button handlers and by the officer placed from outside, and written back whenever
 * the window reports to its owner. Generals are slot indices, so whoever stands in that slot
 * counts as the general.
 */
#include "game/modes/free/free_bushou_position_win.h"

#include "game/app/frame.h"
#include "game/data/state/officer_record.h"
#include "game/modes/free/free_battle_setup.h"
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
  activeColumn = kFreePositionArmyA;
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
    // The column is the player's when both sides of the comparison agree: column B with
    // playerInArmyA at 0 compares false with false and gives true.
    values.playerColumn = columnA == (playerInArmyA != 0);
    const int32_t* officers = columnA ? armyA : armyB;
    for (int32_t i = 0; i < kFreeArmySlots; ++i) values.officers[i] = officers[i];
    values.generalSlot = columnA ? generalA : generalB;
    values.playerInArmyA = playerInArmyA != 0;
    values.twoPlayers = twoPlayers != 0;
    // The inactive column is handed row -1, so the cursor row shows in one column at a time.
    values.cursorRow = columnA == (activeColumn == kFreePositionArmyA) ? cursorRow : -1;
    DrawFreePositions(&columnPrims[column], values, x + kColumnPitch * static_cast<float>(column), y);
  }
}

bool CUiFreeBushouPositionWin::MoveCursor(bool up, bool wrap) {
  const int32_t before = cursorRow;
  cursorRow = MoveFreeSheetRow(cursorRow, kFreeArmySlots, up, wrap);
  // False means the cursor stood at an end without wrapping and did not move.
  return cursorRow != before;
}

bool CUiFreeBushouPositionWin::OnUp(bool wrap) { return MoveCursor(true, wrap); }
bool CUiFreeBushouPositionWin::OnDown(bool wrap) { return MoveCursor(false, wrap); }

bool CUiFreeBushouPositionWin::OnLeft(bool) {
  // The row is kept, so the cursor lands on the same slot of the other army. With two columns,
  // left and right are the same move, and `wrap` has no say.
  activeColumn = activeColumn == kFreePositionArmyA ? kFreePositionArmyB : kFreePositionArmyA;
  return true;
}
bool CUiFreeBushouPositionWin::OnRight(bool wrap) { return OnLeft(wrap); }

bool CUiFreeBushouPositionWin::OnPadBit23(bool) {
  // A general can be marked just where an officer stands; the row is checked first because it
  // indexes the column.
  if (!OnSlot(cursorRow) || !IsOfficer(ActiveColumn()[cursorRow])) {
    PlayUiSe7();
    return false;
  }
  ActiveGeneral() = cursorRow;
  return true;
}

bool CUiFreeBushouPositionWin::OnPadBit20(bool) {
  if (!OnSlot(cursorRow) || !IsOfficer(ActiveColumn()[cursorRow])) {
    PlayUiSe7();
    return false;
  }
  ActiveColumn()[cursorRow] = -1;
  return true;
}

bool CUiFreeBushouPositionWin::Report(int32_t code) {
  // The set-up and `result` are both filled in before the callback, so an owner that reads either
  // of them from there finds the current state. Cancel takes the same path, so backing out keeps
  // the edits.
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
    // The flags are set after the activation, so a SetUp run during it cannot clear twoPlayers
    // again.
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
  // Without a set-up the read below changes nothing; the generals are then none, while the columns
  // keep their officers.
  window->generalA = -1;
  window->generalB = -1;
  (void)ReadFreeArmiesFromSetup(playerInArmyA,
                                {window->armyA, window->armyB, &window->generalA, &window->generalB});
}

// ------------------------------------------------------- placing and writing ---

void PlacePositionOfficer(CUiFreeBushouPositionWin* window, int32_t officer) {
  if (window == nullptr || !OnSlot(window->cursorRow) || !IsOfficer(officer)) return;
  for (int32_t column = 0; column < 2; ++column) {
    int32_t* officers = column == 0 ? window->armyA : window->armyB;
    int32_t& general = column == 0 ? window->generalA : window->generalB;
    // Both columns are searched before the officer is put down. If officer 12 is general in slot 2
    // of army A and goes to slot 5 of army B, armyA[2] and generalA become -1 and armyB[5] becomes
    // 12. Whoever stood in the target slot is overwritten.
    for (int32_t i = 0; i < kFreeArmySlots; ++i) {
      if (officers[i] != officer) continue;
      officers[i] = -1;
      if (general == i) general = -1;
    }
  }
  (window->activeColumn == kFreePositionArmyA ? window->armyA : window->armyB)[window->cursorRow] = officer;
}

void WritePositionsToSetup(const CUiFreeBushouPositionWin* window) {
  if (window == nullptr) return;
  // The real troops are computed when the battle starts; until then every
  // placed officer carries the same.
  int32_t troopsA[kFreeArmySlots];
  int32_t troopsB[kFreeArmySlots];
  for (int32_t i = 0; i < kFreeArmySlots; ++i) {
    troopsA[i] = IsOfficer(window->armyA[i]) ? kFreePositionTroops : 0;
    troopsB[i] = IsOfficer(window->armyB[i]) ? kFreePositionTroops : 0;
  }
  // The two-player flag goes in as false, so slot 1 of the player's army is written with mark 0
  // here even while the window shows two players.
  WriteFreeArmyColumnsToSetup(window->armyA, window->armyB, window->generalA, window->generalB,
                              window->playerInArmyA != 0, false, troopsA, troopsB);
}
