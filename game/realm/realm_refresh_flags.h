#pragma once
// The realm's refresh flags: what happened in the turn that the tutorial
// triggers ask about later. Bit 0 is set when the player's virtue band
// changes, bit 1 when a life title has been shown at the turn's end.
//
// Threads: the thread that steps the residence.

#include <cstdint>

inline constexpr uint32_t kRealmRefreshVirtueBand = 1u << 0;
inline constexpr uint32_t kRealmRefreshLifeTitleShown = 1u << 1;

// The process-wide word.
uint32_t& RealmRefreshFlags();
