#pragma once
// One-bit and one-comparison tests of the battle data block's records by
// index, and the base flag setters the AI and the event script call: army
// flags, group and unit flag bytes, base flags and a route node's balance.
//
// An index out of range (army 250, group 600, unit 150, base 20, node 128
// or more, or negative) and a missing battle answer false and write
// nothing; an army outside the block has no flags.
//
// Threads: the AI thread and the thread that steps the frame; each reads
// or writes one value.

#include <cstdint>

// Bit `bit` (0..31) of army `army`'s first or second flag word.
bool TestArmyFlagBit(int32_t army, int32_t bit);
bool TestArmyFlagBBit(int32_t army, int32_t bit);
// Group `group` is in play: neither out (0x1) nor empty (0x4).
bool IsGroupRecordInPlay(int32_t group);
// Any of `bits` in unit `unit`'s flag byte (kUnitFlag...).
bool TestUnitRecordFlags(int32_t unit, uint8_t bits);
// Bit `bit` of base `base`'s flag word (2 and 9 are asked).
bool TestBaseFlagBit(int32_t base, int32_t bit);
// Base `base`'s flag bit 0 or bit 2 set; bit 11 (with `second` bit 12)
// set.
void SetBaseFlagBit0(int32_t base);
void SetBaseFlagBit2(int32_t base);
void SetBaseFlagBit11Or12(int32_t base, bool second);
// The route node's signed balance byte (`front`) is 20 or more, or -20 or
// less: the node leans firmly to side 0 or to side 1.
inline constexpr int32_t kRouteNodeLeaning = 20;
bool IsNodeLeaningToSide0(int32_t node);
bool IsNodeLeaningToSide1(int32_t node);
