#pragma once
// CUiFreeBushouPositionWin: the two armies of an army battle side by side,
// eight slots each. The player moves between the slots, picks the slot an
// officer goes into (the officer comes from the army character list, which
// the main menu opens on `result` 1), marks a column's general or empties
// a slot. Leaving the window either way writes both columns into the
// battle set-up, from which the army settings sheet reloads them.
//
// Results go to the owner (userData, callback): 0 back, 1 choose an
// officer for the slot under the cursor.
//
// Threads: the thread that steps the free menu.

#include <cstdint>

#include "game/modes/free/free_battle_settings.h"
#include "game/modes/free/free_sheet_draw.h"
#include "game/ui/dominy_window.h"

// The column the cursor is in.
enum FREE_POSITION_COLUMN_ID : uint8_t {
  kFreePositionArmyA = 0,
  kFreePositionArmyB = 1,
};

enum FREE_POSITION_RESULT_ID : int32_t {
  kFreePositionBack = 0,
  kFreePositionChoose = 1,
};

// The help owner while the window has the guide.
inline constexpr int32_t kFreePositionHelp = 271;
// The troops each placed officer carries until the battle's start
// computes the real ones.
inline constexpr int16_t kFreePositionTroops = 2000;

class CUiFreeBushouPositionWin : public CDominyWindowBase {
 public:
  CUiFreeBushouPositionWin() = default;

  // Slot 14: cursor on slot 0 of army A, both columns empty, no generals,
  // result 0, one player.
  void SetUp() override;
  // Slot 19: both columns; the cursor only in the active one.
  void DrawContents() override;
  bool OnDecide() override;          // slot 24: written, result 1
  bool OnCancel() override;          // slot 25: written, result 0
  bool OnUp(bool wrap) override;     // slot 26
  bool OnDown(bool wrap) override;   // slot 27
  bool OnLeft(bool wrap) override;   // slot 28: the other column
  bool OnRight(bool wrap) override;  // slot 29: the other column
  // Slot 36 (OnSubButton): the officer under the cursor becomes the
  // column's general; the error sound on an empty slot.
  bool OnPadBit23(bool fresh) override;
  // Slot 37 (OnSubButton2): the slot under the cursor is emptied (the
  // general index stays); the error sound on an empty slot.
  bool OnPadBit20(bool fresh) override;

  int32_t armyA[kFreeArmySlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t armyB[kFreeArmySlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t cursorRow = 0;
  FREE_POSITION_COLUMN_ID activeColumn = kFreePositionArmyA;
  int32_t generalA = -1;
  int32_t generalB = -1;
  FreeSheetPrims columnPrims[2];
  int32_t result = kFreePositionBack;
  uint8_t playerInArmyA = 1;
  uint8_t twoPlayers = 0;

 private:
  bool MoveCursor(bool up, bool wrap);
  bool Report(int32_t code);
  int32_t* ActiveColumn() { return activeColumn == kFreePositionArmyA ? armyA : armyB; }
  int32_t& ActiveGeneral() { return activeColumn == kFreePositionArmyA ? generalA : generalB; }
};

// Opens (activated with the open cursor look, the two flags set) or closes
// (deactivated with the closing look) the window; with `guide` the running
// screen's help owner becomes 271, its help restarted only when it was
// another owner.
void OpenPositionWindow(CUiFreeBushouPositionWin* window, bool open, bool guide, bool playerInArmyA, bool twoPlayers);
// Both columns reloaded from the battle set-up for the side the player
// leads (army A from side 0 when the player leads it, else from side 1),
// each column's general the last slot with the general bit.
void PreparePositionWindow(CUiFreeBushouPositionWin* window, bool playerInArmyA);
// Puts `officer` (0..2102) into the active column at the cursor, taking
// him out of any other slot first (a general index on such a slot is
// cleared), so an officer stands in one slot only. Nothing for another id
// or a cursor off the slots.
void PlacePositionOfficer(CUiFreeBushouPositionWin* window, int32_t officer);
// Both columns into the set-up as member records: 2,000 troops per set
// slot, the player mark 1 on slot 0 of the player's column (0 on other set
// slots, -1 on empty ones), the general's role; the player's column as
// side 0.
void WritePositionsToSetup(const CUiFreeBushouPositionWin* window);
