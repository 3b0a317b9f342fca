/*
 * Runs the army battle sheet. The pad handlers move a row cursor and change the values in the
 * window, and the owner is told of a choice through a result code stored before the callback runs.
 * The armies live both in the window and in the battle set-up: opening the sheet reads them back
 * from the set-up, so drawing or restoring armies must also write them there. A start first writes
 * header, officer levels and troops into the set-up and then the values into FreeBattleSettings,
 * from which RestoreFreeSettings refills the sheet.
 */
#include "game/modes/free/free_setting_attack_win.h"

#include "engine/core/shared_random.h"
#include "game/app/frame.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/free/free_battle_setup.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/list_sort/screen_steps.h"
#include "game/ui/shared_ui_records.h"
#include "sound/managers/se_manager.h"

// Sections: the window, opening and restoring, the start rules, the set-up
// writers.

namespace {

// Rows 0 to 2 need no names here: StepValue passes the row index straight to StepFreeLevelRow
// together with the three level fields.
constexpr int32_t kBalanceRow = 3;
constexpr int32_t kLandRow = 4;
constexpr int32_t kPositionRow = 5;
constexpr int32_t kStartRow = 6;

void ShowRowHelp(int32_t row) {
  SetCurFrameMessageOwner(row == kLandRow || row == kPositionRow ? kFreeHelpChoose : kFreeHelpValues, false);
}

// The guide's pulsing mark tells whether a second player takes part.
void SetTwoPlayerMark(bool on, uint8_t twoPlayers) {
  // Without a frame or a guide there is nothing to mark, so the call does nothing and callers need
  // not check first.
  if (CurrentFrame() == nullptr) return;
  ScreenGuide* guide = GetScreenGuide();
  if (guide == nullptr) return;
  guide->markOn = on ? 1 : 0;
  guide->markVariant = on ? twoPlayers : 0;
}

// Gaps are allowed: officers in slots 0 and 3 alone count as 2.
int32_t CountSet(const int32_t* army) {
  int32_t count = 0;
  for (int32_t i = 0; i < kFreeArmySlots; ++i) count += IsOfficer(army[i]) ? 1 : 0;
  return count;
}

// The range is tested before the slot is read, because the general is -1 until one is chosen.
bool IsGeneralSet(const int32_t* army, int32_t general) {
  return general >= 0 && general < kFreeArmySlots && IsOfficer(army[general]);
}

// The general of a freshly drawn army: a random one of its set slots when
// it has two or more, else slot 0; kept only on a set slot.
void DrawGeneral(const int32_t* army, int32_t* general) {
  // The draw is over the number of set slots but is used directly as a slot index, so the set
  // slots must be packed from slot 0. RandomFreeArmies fills them that way.
  const int32_t count = CountSet(army);
  const int32_t pick = count >= 2 ? static_cast<int32_t>(RandomInt(static_cast<uint32_t>(count))) : 0;
  if (IsOfficer(army[pick])) *general = pick;
}

}  // namespace

// ------------------------------------------------------------- the window ---

CUiFreeGameSettingAttackWin::CUiFreeGameSettingAttackWin() { ResetValues(); }

// Shared by the constructor and SetUp, so a window that is set up again starts from the same
// values. Officers and generals start at -1, none; balance 2 is the even one, 100 percent for both
// sides.
void CUiFreeGameSettingAttackWin::ResetValues() {
  cursorRow = 0;
  result = kFreeAttackBack;
  difficulty = 2;
  allyLevel = 3;
  enemyLevel = 3;
  forceBalance = 2;
  stageId = 0;
  for (int32_t i = 0; i < kFreeArmySlots; ++i) {
    armyA[i] = -1;
    armyB[i] = -1;
  }
  twoPlayers = 0;
  generalA = -1;
  generalB = -1;
  playerInArmyA = 1;
}

// The set-up is emptied along with the window, since the next opening loads the armies from it.
// RestoreFreeSettings therefore has to come after this call.
void CUiFreeGameSettingAttackWin::SetUp() {
  ResetValues();
  ResetFreeBattleSetup();
}

// The callback receives nothing but userData, so the code must be in result before the call.
void CUiFreeGameSettingAttackWin::Report(int32_t code) {
  result = code;
  if (callback != nullptr) callback(userData);
}

// The answer tells whether the row really changed, so a step that leaves the cursor where it was
// gives false.
bool CUiFreeGameSettingAttackWin::MoveCursor(bool up, bool wrap) {
  if (FromSecondPad()) return false;
  const int32_t before = cursorRow;
  cursorRow = MoveFreeSheetRow(cursorRow, kFreeArmySheetRows, up, wrap);
  ShowRowHelp(cursorRow);
  return cursorRow != before;
}

bool CUiFreeGameSettingAttackWin::StepValue(bool up) {
  if (FromSecondPad()) return false;
  // The balance has to be caught here because StepFreeLevelRow is handed no field for it.
  if (cursorRow == kBalanceRow) {
    static_assert(kFreeBalances == 5, "the balance row steps through five values");
    return up ? StepUpWrap5(forceBalance) : StepDownWrap5(forceBalance);
  }
  return StepFreeLevelRow(cursorRow, up, {&difficulty, &allyLevel, &enemyLevel});
}

bool CUiFreeGameSettingAttackWin::OnUp(bool wrap) { return MoveCursor(true, wrap); }
bool CUiFreeGameSettingAttackWin::OnDown(bool wrap) { return MoveCursor(false, wrap); }
bool CUiFreeGameSettingAttackWin::OnRight(bool) { return StepValue(true); }
bool CUiFreeGameSettingAttackWin::OnLeft(bool) { return StepValue(false); }

bool CUiFreeGameSettingAttackWin::OnDecide() {
  if (FromSecondPad()) return false;
  switch (cursorRow) {
    case kLandRow: Report(kFreeAttackLand); return true;
    case kPositionRow: Report(kFreeAttackPositions); return true;
    case kStartRow:
      // The same test feeds canStart in DrawContents, so what the sheet shows and what it accepts
      // agree.
      if (CanStartArmyBattle(this)) {
        result = kFreeAttackStart;
        // The set-up is complete before the callback, so the owner can go on to the battle as soon
        // as it is called.
        ApplyFreeArmySettings(this);
        if (callback != nullptr) callback(userData);
        return true;
      }
      OpenFrameMessageAndWait(GetSystemText(kFreeIncompleteArmyText), 0, 0, nullptr);
      PlayUiSe7();
      // Refused: the dispatcher's decide sound must not follow the error.
      return false;
    default: return false;
  }
}

// Backing out saves nothing: FreeBattleSettings is written on a start, not here.
bool CUiFreeGameSettingAttackWin::OnCancel() {
  if (FromSecondPad()) return false;
  Report(kFreeAttackBack);
  return true;
}

bool CUiFreeGameSettingAttackWin::OnPadBit23(bool) {
  if (FromSecondPad()) return false;
  switch (cursorRow) {
    case kLandRow: stageId = static_cast<int32_t>(NextRandom() % kLandCount); return true;
    case kPositionRow: RandomFreeArmies(this); return true;
    default: return false;
  }
}

bool CUiFreeGameSettingAttackWin::OnPadBit3() {
  // Only the second pad's start button: it joins or leaves the battle.
  if (!FromSecondPad()) return false;
  // Joining tightens the start rule, as slot 1 of the player's army then needs an officer too. The
  // armies in the set-up take up the new count at their next write, at the latest on a start.
  twoPlayers = twoPlayers != 0 ? 0 : 1;
  SetTwoPlayerMark(true, twoPlayers);
  ShowRowHelp(cursorRow);
  return true;
}

void CUiFreeGameSettingAttackWin::DrawContents() {
  FreeArmySheetValues values;
  values.row = cursorRow;
  values.difficulty = difficulty;
  values.allyLevel = allyLevel;
  values.enemyLevel = enemyLevel;
  values.forceBalance = forceBalance;
  values.stageId = stageId;
  values.generalA = generalA;
  values.generalB = generalB;
  for (int32_t i = 0; i < kFreeArmySlots; ++i) {
    values.armyA[i] = armyA[i];
    values.armyB[i] = armyB[i];
  }
  values.twoPlayers = twoPlayers != 0;
  values.canStart = CanStartArmyBattle(this);
  values.playerInArmyA = playerInArmyA != 0;
  DrawFreeArmySettings(&sheetPrims, values, x, y);
}

// --------------------------------------------------- opening and restoring ---

void OpenFreeSettingsWindow(CUiFreeGameSettingAttackWin* window, bool open, bool playerInArmyA) {
  if (window == nullptr) return;
  if (open) {
    window->Activate(kTransitionOpenAtOnce);
    // The side must be set before the armies are loaded, because LoadArmiesFromSetup uses it to
    // decide which side of the set-up becomes army A.
    window->playerInArmyA = playerInArmyA ? 1 : 0;
    window->result = kFreeAttackBack;
    LoadArmiesFromSetup(window);
    ShowRowHelp(window->cursorRow);
    SetTwoPlayerMark(true, window->twoPlayers);
    // The second pad is let in for OnPadBit3 alone; the other handlers turn it away through
    // FromSecondPad.
    window->padEnabled[1] = 1;
  } else {
    window->padEnabled[1] = 0;
    SetTwoPlayerMark(false, 0);
    window->Deactivate(kTransitionCloseAtOnce);
  }
}

void RestoreFreeSettings(CUiFreeGameSettingAttackWin* window) {
  const FreeBattleSettings* settings = GetFreeBattleSettings();
  if (window == nullptr || settings == nullptr || settings->valid != 1) return;
  // Event and request battles save into the same record, with their single officer in armyA[0].
  // Without this test that officer would be taken for an army.
  if (settings->mode != kFreeModeArmyA && settings->mode != kFreeModeArmyB) return;
  window->difficulty = settings->difficulty;
  window->allyLevel = settings->allyLevel;
  window->enemyLevel = settings->enemyLevel;
  window->forceBalance = settings->forceBalance;
  window->stageId = settings->stageId;
  window->twoPlayers = settings->twoPlayers;
  window->generalA = settings->generalA;
  window->generalB = settings->generalB;
  window->playerInArmyA = settings->mode == kFreeModeArmyA ? 1 : 0;
  for (int32_t i = 0; i < kFreeArmySlots; ++i) {
    window->armyA[i] = settings->armyA[i];
    window->armyB[i] = settings->armyB[i];
  }
  // Troops depend on levels and balance, which may still change on the sheet, so they stay 0 until
  // ApplyFreeArmySettings works them out.
  const int32_t noTroops[kFreeArmySlots] = {};
  WriteFreeArmiesToSetup(window, noTroops, noTroops);
}

void LoadArmiesFromSetup(CUiFreeGameSettingAttackWin* window) {
  if (window == nullptr) return;
  (void)ReadFreeArmiesFromSetup(window->playerInArmyA != 0,
                                {window->armyA, window->armyB, &window->generalA, &window->generalB});
}

// ------------------------------------------------------------ the start rules ---

bool CanStartArmyBattle(const CUiFreeGameSettingAttackWin* window) {
  if (window == nullptr) return false;
  // Slot 0 of this army belongs to the first player and slot 1 to the second. The general may
  // stand on any set slot.
  const int32_t* player = window->playerInArmyA != 0 ? window->armyA : window->armyB;
  if (!IsOfficer(player[0])) return false;
  if (window->twoPlayers != 0 && !IsOfficer(player[1])) return false;
  if (!IsGeneralSet(window->armyA, window->generalA) || !IsGeneralSet(window->armyB, window->generalB)) return false;
  return CountSet(window->armyA) >= 2 && CountSet(window->armyB) >= 2;
}

void RandomFreeArmies(CUiFreeGameSettingAttackWin* window) {
  if (window == nullptr) return;
  int32_t ids[kOfficerCount];
  const int32_t count = ListShuffledFreePersons(ids);
  // Both armies draw on one shuffled list, A from its first eight entries and B from the next
  // eight. With 10 persons, A is full, B gets entries 8 and 9, and its other six slots become -1.
  for (int32_t i = 0; i < kFreeArmySlots; ++i) {
    window->armyA[i] = i < count ? ids[i] : -1;
    window->armyB[i] = kFreeArmySlots + i < count ? ids[kFreeArmySlots + i] : -1;
  }
  DrawGeneral(window->armyA, &window->generalA);
  DrawGeneral(window->armyB, &window->generalB);
  const int32_t noTroops[kFreeArmySlots] = {};
  WriteFreeArmiesToSetup(window, noTroops, noTroops);
}

int32_t ArmyTroops(const CUiFreeGameSettingAttackWin* window, bool armyA, int32_t slot) {
  if (window == nullptr || slot < 0 || slot >= kFreeArmySlots) return 0;
  const int32_t officer = armyA ? window->armyA[slot] : window->armyB[slot];
  const int32_t general = armyA ? window->generalA : window->generalB;
  if (!IsOfficer(officer) || general == -1) return 0;
  if (window->forceBalance < 0 || window->forceBalance >= kFreeBalances) return 0;
  // True when the asked army is the one the player leads, A or B. It selects both the level and
  // the percentage.
  const bool playerArmy = armyA == (window->playerInArmyA != 0);
  const int32_t level = GetFreeLevelValue(playerArmy ? window->allyLevel : window->enemyLevel);
  // With balance 0 the player's army brings 20 percent and the enemy 100; with balance 4 it is the
  // other way round.
  const int32_t percent =
      playerArmy ? kFreeBalancePlayer[window->forceBalance] : kFreeBalanceEnemy[window->forceBalance];
  return FreeOfficerTroops(FreeOfficerTroopBase(officer), level, slot == general, percent);
}

// ------------------------------------------------------------ the set-up writers ---

void ApplyFreeArmySettings(CUiFreeGameSettingAttackWin* window) {
  if (window == nullptr) return;
  const bool inA = window->playerInArmyA != 0;
  FreeSetupHeader header;
  header.scenarioId = inA ? 0 : 1;
  header.battleKind = header.scenarioId;
  header.wordAfterStage = -1;
  header.land = window->stageId;
  header.stageId = window->stageId;
  header.control = inA ? 0 : 2;
  header.secondControl = 0;
  header.sideMode[0] = 2;
  header.sideMode[1] = 2;
  header.difficulty = window->difficulty;
  WriteFreeSetupHeader(GetBattleSetup(), header);

  // Levels follow the player's side, not the letter: when the player leads army B, army B gets the
  // ally level.
  const int32_t* player = inA ? window->armyA : window->armyB;
  const int32_t* enemy = inA ? window->armyB : window->armyA;
  for (int32_t i = 0; i < kFreeArmySlots; ++i) {
    // A random level choice draws each officer's level on its own.
    if (IsOfficer(player[i])) SetOfficerLevel(player[i], GetFreeLevelValue(window->allyLevel));
    if (IsOfficer(enemy[i])) SetOfficerLevel(enemy[i], GetFreeLevelValue(window->enemyLevel));
  }

  int32_t troopsA[kFreeArmySlots];
  int32_t troopsB[kFreeArmySlots];
  for (int32_t i = 0; i < kFreeArmySlots; ++i) {
    troopsA[i] = ArmyTroops(window, true, i);
    troopsB[i] = ArmyTroops(window, false, i);
  }
  WriteFreeArmiesToSetup(window, troopsA, troopsB);

  FreeBattleSettings* settings = GetFreeBattleSettings();
  // The set-up is already written here, so a missing record costs just the values for the next
  // visit.
  if (settings == nullptr) return;
  InitFreeBattleSettings(settings);
  // The mode also records the side, from which RestoreFreeSettings recovers playerInArmyA.
  settings->mode = inA ? kFreeModeArmyA : kFreeModeArmyB;
  settings->difficulty = window->difficulty;
  settings->allyLevel = window->allyLevel;
  settings->enemyLevel = window->enemyLevel;
  settings->forceBalance = window->forceBalance;
  settings->stageId = window->stageId;
  for (int32_t i = 0; i < kFreeArmySlots; ++i) {
    settings->armyA[i] = window->armyA[i];
    settings->armyB[i] = window->armyB[i];
  }
  settings->generalA = window->generalA;
  settings->generalB = window->generalB;
  settings->twoPlayers = window->twoPlayers;
}

// The troop columns go with armies A and B, not with the sides of the set-up. The player's side is
// passed on separately.
void WriteFreeArmiesToSetup(const CUiFreeGameSettingAttackWin* window, const int32_t* troopsA,
                            const int32_t* troopsB) {
  if (window == nullptr) return;
  WriteFreeArmyColumnsToSetup(window->armyA, window->armyB, window->generalA, window->generalB,
                              window->playerInArmyA != 0, window->twoPlayers != 0, troopsA, troopsB);
}
