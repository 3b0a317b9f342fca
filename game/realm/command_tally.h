#pragma once
// CommandTallyRecord: what the last command changed, for the strategy
// map's presentation of a turn: officers' levels taken before a raise,
// merit given, and the purse change split into cost and reward. Cleared by
// every command's construction (ClearCommandTally), filled by the cost
// step and the success effects.
//
// Sections: the record, officers, the purse change.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

#include "game/data/state/counter_block.h"

inline constexpr int32_t kTallyOfficers = 2103;
inline constexpr int32_t kTallyBitWords = (kTallyOfficers + 31) / 32;

// ---------------------------------------------------------------- the record
struct CommandPurseChange {
  CounterBlock total;       // costPart + rewardPart
  CounterBlock costPart;    // the cost negated
  CounterBlock rewardPart;
};

struct CommandTallyRecord {
  int8_t levelBefore[kTallyOfficers];
  uint32_t levelNoted[kTallyBitWords];
  int32_t meritGiven[kTallyOfficers];
  uint32_t meritNoted[kTallyBitWords];
  CommandPurseChange purseChange;
};

// The process's one record.
CommandTallyRecord* GetCommandTally();
// The two noted sets and the purse change cleared; the levels and merits
// themselves are left.
void ClearCommandTally();

// ------------------------------------------------------------------ officers
// Nothing for an officer outside 0..2102.
void NoteOfficerLevel(int32_t officer, int32_t level);
void NoteOfficerMerit(int32_t officer, int32_t amount);
// False, and 0, for an officer outside 0..2102 or not noted.
bool IsOfficerLevelNoted(int32_t officer);
bool IsOfficerMeritNoted(int32_t officer);
int32_t GetNotedOfficerLevel(int32_t officer);
int32_t GetNotedOfficerMerit(int32_t officer);

// ---------------------------------------------------------- the purse change
const CommandPurseChange* GetCommandPurseChange();
// costPart = the cost negated (an amount whose negation lies outside
// -999,999..999,999 leaves its entry as it was), then the total rebuilt
// from both parts with the clamped adders.
void RecordCommandCost(const int32_t cost[3]);
// rewardPart = the reward, then the total rebuilt.
void RecordCommandReward(const int32_t reward[3]);
