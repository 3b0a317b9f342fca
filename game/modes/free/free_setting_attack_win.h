#pragma once
// CUiFreeGameSettingAttackWin: the settings sheet of an army battle, in
// which the player picks both armies. Rows: 0 difficulty, 1 ally level,
// 2 enemy level, 3 troop balance, 4 stage, 5 positions, 6 start. The sheet
// checks that a battle can start, writes the armies, levels and troops
// into the battle set-up and keeps everything in FreeBattleSettings so the
// next visit to the menu shows the same sheet.
//
// Results go to the owner (userData, callback): -1 back, 4 choose the
// land, 5 set the positions, 6 start.
//
// Threads: the thread that steps the free menu.

#include <cstdint>

#include "game/modes/free/free_battle_settings.h"
#include "game/modes/free/free_battle_setup.h"
#include "game/modes/free/free_sheet_draw.h"
#include "game/ui/dominy_window.h"

struct FreeBattleSettings;


enum FREE_ATTACK_RESULT_ID : int32_t {
  kFreeAttackBack = -1,
  kFreeAttackLand = 4,
  kFreeAttackPositions = 5,
  kFreeAttackStart = 6,
};

// Help owners of the sheets' rows.
inline constexpr int32_t kFreeHelpValues = 19;
inline constexpr int32_t kFreeHelpChoose = 167;
// System text of the refused start.
inline constexpr int32_t kFreeIncompleteArmyText = 1392;

// The percentage of the troops each side brings, by troop balance.
inline constexpr int32_t kFreeBalancePlayer[kFreeBalances] = {20, 50, 100, 100, 100};
inline constexpr int32_t kFreeBalanceEnemy[kFreeBalances] = {100, 100, 100, 50, 20};

class CUiFreeGameSettingAttackWin : public CDominyWindowBase {
 public:
  CUiFreeGameSettingAttackWin();

  void SetUp() override;  // slot 14: the defaults and an empty set-up
  void DrawContents() override;
  bool OnDecide() override;
  bool OnCancel() override;
  bool OnUp(bool wrap) override;
  bool OnDown(bool wrap) override;
  bool OnLeft(bool wrap) override;
  bool OnRight(bool wrap) override;
  bool OnPadBit23(bool fresh) override;  // slot 36: the random choice of the row
  bool OnPadBit3() override;             // slot 38: the two-player toggle

  int32_t cursorRow = 0;
  int32_t result = kFreeAttackBack;
  int32_t difficulty = 2;
  int32_t allyLevel = 3;
  int32_t enemyLevel = 3;
  int32_t forceBalance = 2;
  int32_t stageId = 0;
  int32_t armyA[kFreeArmySlots];
  int32_t armyB[kFreeArmySlots];
  uint8_t twoPlayers = 0;
  int32_t generalA = -1;
  int32_t generalB = -1;
  uint8_t playerInArmyA = 1;
  // What DrawContents fills and queues.
  FreeSheetPrims sheetPrims;

 private:
  void ResetValues();
  bool MoveCursor(bool up, bool wrap);
  bool StepValue(bool up);
  // The pad that sent the input: only the first steers the sheet.
  bool FromSecondPad() const { return currentPad == 1; }
  void Report(int32_t code);
};

// Opens (activates, resets the result, reloads the armies from the set-up
// for the side the player leads, shows the row's help, sets the guide's
// two-player mark and lets the second pad in) or closes the sheet.
void OpenFreeSettingsWindow(CUiFreeGameSettingAttackWin* window, bool open, bool playerInArmyA);
// Takes the values of the last army battle when FreeBattleSettings holds
// one, and writes its armies into the set-up with no troops.
void RestoreFreeSettings(CUiFreeGameSettingAttackWin* window);
// Army A from side 0 (side 1 when the player leads army B), army B from the
// other: the first eight slots' officers, the general the last of them
// with the general bit.
void LoadArmiesFromSetup(CUiFreeGameSettingAttackWin* window);
// Whether the sheet can start: the player's officer (and with two players
// the second's), both generals on set slots, two officers per army at least.
bool CanStartArmyBattle(const CUiFreeGameSettingAttackWin* window);
// Both armies drawn from the usable persons, eight each, with a random
// general each, written into the set-up without troops.
void RandomFreeArmies(CUiFreeGameSettingAttackWin* window);
// The troops of slot `slot` of army A (`armyA` true) or B; 0 for an empty
// slot, an army without a general or a balance outside 0..4.
int32_t ArmyTroops(const CUiFreeGameSettingAttackWin* window, bool armyA, int32_t slot);
// The start: header, levels, troops and armies into the set-up, and the
// values into FreeBattleSettings.
void ApplyFreeArmySettings(CUiFreeGameSettingAttackWin* window);
// Both armies as member records (player marks on the player's army, the
// general's role) with the given troops, the player's army as side 0.
void WriteFreeArmiesToSetup(const CUiFreeGameSettingAttackWin* window, const int32_t* troopsA,
                            const int32_t* troopsB);
