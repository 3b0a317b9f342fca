#pragma once
// The battle's defeat statistics (BattleStatsRecord in the battle data
// block): what a defeated army adds to them, by the flag kinds of its
// defeat and the ground where its active group stood.
//
// Threads: the thread that steps the frame.

#include <cstdint>

// The defeat's flag record: one byte per flag kind, non-zero when the
// kind applies. AddDefeatStatistics reads bytes 1, 2, 3, 5, 6, 15, 17, 21,
// 22, 23 and 27.
inline constexpr int32_t kDefeatFlagBytes = 28;
struct DefeatFlagRecord {
  uint8_t bytes[kDefeatFlagBytes];
};

// The flag bytes counted in BattleStatsRecord::flagCounts, in its order;
// the sixth counter counts byte 21 or byte 22.
inline constexpr int32_t kDefeatCountedFlags[] = {17, 3, 6, 2, 1, 21, 15, 5};

// Adds the defeat of `army` to the published block's statistics, each
// counter held at 9999: the total; the counter of each set byte of
// kDefeatCountedFlags (the sixth also for byte 22); with byte 27 the
// ground counter of the side the ground favours (below); with byte 23 its
// counter, and with 27 as well its companion; for armies 120..139 their
// counter. The ground is the route node of the army's active group (none
// reads node 0): a node of no base (its base above 19) favours side 0 from
// its signed front byte 20..127 on, side 1 from -20 down, neither between;
// a node of a base favours the side that does not hold the base (none when
// no side holds it). Nothing without the block or the record.
void AddDefeatStatistics(int32_t army, const DefeatFlagRecord* flags);
