#pragma once
// The battle's purposes: the player's four own purposes and the ten
// candidates offered for them, each a slot setting of nine words (see
// slot_setting_hook.h), kept in the battle data block; and the queries
// that fit a purpose to the running battle.
//
// Words of a purpose: 0 kind 0..99 (-1 none), 1 state (0 running, 1 and 2
// finished, -1 none), 2 the player's officer, 3 target officer, 4 required
// value, 5 time x 60, 6 reward, 7 always 0, 8 target army or base.

#include <cstdint>

#include "game/data/state/slot_setting_hook.h"

struct BattleDataBlock;

inline constexpr int32_t kOwnPurposes = 4;
inline constexpr int32_t kCandidatePurposes = 10;
inline constexpr int32_t kPurposeKinds = 100;
inline constexpr int32_t kPurposeWordKind = 0;
inline constexpr int32_t kPurposeWordState = 1;
inline constexpr int32_t kPurposeWordOfficer = 2;
inline constexpr int32_t kPurposeWordTargetOfficer = 3;
inline constexpr int32_t kPurposeWordValue = 4;
inline constexpr int32_t kPurposeWordTime = 5;
inline constexpr int32_t kPurposeWordReward = 6;
inline constexpr int32_t kPurposeWordZero = 7;
inline constexpr int32_t kPurposeWordTarget = 8;

struct BattlePurposeSlots {
  int32_t own[kOwnPurposes][kSlotSettingValues];
  int32_t candidates[kCandidatePurposes][kSlotSettingValues];
};

// Every word -1 but word 7, which becomes 0. Nothing for null.
void ClearBattlePurpose(int32_t* purpose);
// A purpose names something when its kind is 0..99.
bool IsBattlePurposeSet(const int32_t* purpose);
void ClearBattlePurposeSlots(BattlePurposeSlots* slots);
// The current battle data block's purposes; null without a block.
BattlePurposeSlots* GetBattlePurposeSlots();
// Own purpose 0..3, candidate 0..9; null for another index or without a
// block.
int32_t* GetOwnBattlePurpose(int32_t slot);
int32_t* GetCandidateBattlePurpose(int32_t slot);

// Side 1's armies (its regular list) that stand on a side, are present
// (flag bits 0..2 clear) and have an officer (0..2102). 0 without a block.
int32_t CountSide1OfficerArmies();
// The first such army of side 1's regular list, 250 when none: the target
// of a defeat-an-army purpose.
int32_t FindPurposeTargetArmy();
// The first valid base among the neighbours of side 1's home base, the
// base side 1 holds itself when it has no such neighbour; 20 when side 1
// has no home base.
int32_t FindPurposeTargetBase();
