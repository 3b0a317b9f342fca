#pragma once
// FreeBattleSettings: the free mode's memory of the last free battle. It is
// the one thing that outlives a menu-battle-result cycle; every screen
// rebuilds the rest. The free mode allocates it when it starts and frees it
// when the player leaves; while it is absent the menu windows neither
// restore nor save their values.
//
// Threads: the thread that steps the free mode.

#include <cstdint>

inline constexpr int32_t kFreeArmySlots = 8;

enum FREE_BATTLE_MODE_ID : int32_t {
  kFreeModeArmyA = 0,    // army battle, the player leads army A
  kFreeModeArmyB = 1,    // army battle, the player leads army B
  kFreeModeEvent = 2,
  kFreeModeRequest = 3,
  kFreeModeNone = 4,
};

struct FreeBattleSettings {
  uint8_t valid;  // 1 once a battle was started from these values
  int32_t mode;
  int32_t difficulty;
  int32_t allyLevel;
  int32_t enemyLevel;
  int32_t forceBalance;
  int32_t stageId;
  int32_t armyA[kFreeArmySlots];  // event and request battles: entry 0 the player's officer
  int32_t armyB[kFreeArmySlots];
  int32_t generalA;  // slot 0..7, -1 none
  int32_t generalB;
  uint8_t twoPlayers;
};

void InitFreeBattleSettings(FreeBattleSettings* settings);
// The record of the running free mode, null outside it (or when it could
// not be allocated).
FreeBattleSettings* GetFreeBattleSettings();
// Allocates the record on the program heap and initialises it when there
// is none; null when the heap has no room.
FreeBattleSettings* AllocFreeBattleSettings();
void FreeFreeBattleSettings();
