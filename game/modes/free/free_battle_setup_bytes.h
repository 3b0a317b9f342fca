#pragma once
// The battle set-up's header bytes that the free battle writes before the
// battle and reads after it, under the names the free mode knows them by.
// Of the two parameter bytes before the battle kind the second is the
// land byte (0..23, 255 none; the battle reads it there) and the first
// the outcome byte (255 before a battle, then the battle's outcome; 0 and
// 2 earn privilege points); the difficulty is the last control byte after
// the kind.
//
// Threads: the thread that steps the free mode.

#include <cstdint>

#include "game/data/state/battle_setup.h"

inline constexpr int32_t kFreeSetupOutcomeByte = 0;
inline constexpr int32_t kFreeSetupLandByte = 1;
inline constexpr int32_t kFreeSetupNoOutcome = 255;
// The battle kinds of the free battles.
inline constexpr int32_t kFreeSetupKindEvent = 11;
inline constexpr int32_t kFreeSetupKindRequest = 12;

// The land byte: `land` as stored (-1 reads back as 255 through
// GetBattleSetupLand).
inline void SetFreeSetupLand(BattleSetup* setup, int32_t land) {
  SetSetupParamByte(setup, kFreeSetupLandByte, static_cast<int8_t>(land));
}
// 0..255; 255 without a set-up.
inline int32_t GetFreeSetupOutcome(const BattleSetup* setup) {
  return setup != nullptr ? static_cast<uint8_t>(GetSetupParamByte(setup, kFreeSetupOutcomeByte)) : 255;
}
inline void SetFreeSetupOutcome(BattleSetup* setup, int32_t outcome) {
  SetSetupParamByte(setup, kFreeSetupOutcomeByte, static_cast<int8_t>(outcome));
}
inline int32_t GetFreeSetupDifficulty(const BattleSetup* setup) { return GetSetupParamByteC(setup); }
