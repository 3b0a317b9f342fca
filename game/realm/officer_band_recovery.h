#pragma once
// The realm turn's recovery of the officers' band byte (the value that
// GetLevelBand grades): every officer in play whose band byte lies above a
// threshold loses a step of it each turn pass, leaders faster than the
// rest.
//
// Reads the game parameter file (LINKDATA file 47): entries 181 and 182
// give the threshold, entry 183 the step. Without the file every entry is
// 0: the threshold and the step are 0 and nothing changes.
//
// Threads: the thread that runs the realm turn.

#include <cstdint>

// Entries of the game parameter file (signed thousandths).
inline constexpr int32_t kBandRecoveryUpperParam = 181;
inline constexpr int32_t kBandRecoveryLowerParam = 182;
inline constexpr int32_t kBandRecoveryStepParam = 183;

// The threshold: (upper / 1,000 - lower / -1,000) / 2, each quotient taken
// in single precision and truncated, the halving truncated towards zero.
int32_t GetBandRecoveryThreshold();
// What one pass takes from the band byte of an officer in `position`:
// the step (entry 183 / 1,000 in single precision) times 1.5 for position
// 1, times 1.2 for positions 2..4, else the step itself, truncated.
int32_t GetBandRecoveryAmount(int32_t position);

// For every officer 0..2102 in play (a person and state 1) whose band byte
// is above the threshold: the byte less the position's amount, kept within
// 0..255. An officer exactly at the threshold keeps its byte. Nothing
// without the officer table.
void RecoverOfficerByte113();
