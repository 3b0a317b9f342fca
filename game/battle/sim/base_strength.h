#pragma once
// A base's strength total: what its side must wear down before the base
// can fall. The capture step recomputes it before it reads it; the
// stratagems that raise a base's durability recompute it at once.
//
// Runs on the thread that steps the battle frame; reads and writes the
// battle data block.

#include <cstdint>

// Game-mode flags (first word): under kModeBaseStrengthFixed, unless
// kModeRestoringSave is also set, a base's strength is its durability
// maximum and nothing is stored.
inline constexpr uint32_t kModeBaseStrengthFixed = 0x8000u;
inline constexpr uint32_t kModeRestoringSave = 0x20000u;
// An army on its way into the base counts this much beside its soldiers.
inline constexpr int32_t kApproachingArmyWeight = 30;
// Base durability bounds.
inline constexpr int32_t kLeastBaseDurability = -1000;

// Base `base`'s durability moved by `delta`, kept within -1000 and its
// maximum. Nothing for a base outside 0..19 or without a block.
void AddBaseDurability(int32_t base, int32_t delta);

// Stores and returns base `base`'s strength total: its durability, plus
// for each army of its side standing in it (current base word) 1 for a
// player's army or its groups' soldiers + 30, plus the soldiers of the
// garrison army of its side's camp and the slot count of that army's last
// group. A negative total raises the durability by the shortfall and is
// stored as 0. A base held by no side gives 0; 0 for a bad index or
// without a block.
int32_t RecomputeBaseStrength(int32_t base);
