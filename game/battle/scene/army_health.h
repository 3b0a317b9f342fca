#pragma once
// The slow recovery of an army whose leader is not a battle unit: the
// leader's health, kept as the active group's per-mille leader factor,
// climbs back while the army rests, up to the bound its losses leave.
//
// Threads: the thread that steps the scene, inside the army task (once a
// battle second per army); the AI thread reads the leader factor on its
// next tick.

#include <cstdint>

// Per-mille health gained by one step, and the health from which the army
// only recovers on a base of its own side.
inline constexpr int32_t kArmyHealthStep = 10;
inline constexpr int32_t kArmyHealthOnBaseOnly = 800;

// The health bound an army's cap percentage leaves: 1000 less ten times
// the percentage, 1 when nothing is left (percentages past 100 give a
// bound below 0, which nothing reaches).
int32_t ArmyHealthBound(uint32_t capPercent);

// One recovery step of `army`. Nothing for an army out of play, removed
// or hidden (flags 0x1, 0x2, 0x4) or forced (second flag word 0x1000);
// nothing when its active group's AI record is inactive or engaged
// (0x2), or the group's leader slot is empty or bound to a battle unit.
// From 800 on the group must stand on a route node of a base its side
// owns. Then, while the bound is at least the health, the health rises
// by 10, at most to 1000. Returns whether it rose.
bool RegenerateArmyHealth(int32_t army);
