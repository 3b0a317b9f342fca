#pragma once
// The influence power table of the weapon index: how much need each
// influence's officers bring per land it holds. The campaign rules weigh
// targets by it; it is filled once a month after the affinity table.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct WeaponIndexBlock;

inline constexpr int32_t kInfluencePowerLeast = 1;
inline constexpr int32_t kInfluencePowerMost = 6000;

// For each influence 0..39: the sum of the need values of its officers
// with a person, divided by the number of lands it holds and then by 10
// (integer division), kept within 1..6,000; 1 for an influence without
// lands. Nothing without the block.
void ComputeInfluencePower(WeaponIndexBlock* index);
