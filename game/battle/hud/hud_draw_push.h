#pragma once
// How the HUD's elements reach the 2D draw list, and the game-mode flags
// the HUD tests.

#include <cstdint>

#include "game/ui/draw_list_2d.h"
#include "game/ui/prim.h"

// The layer DrawHud queues every HUD entry on (the list's override), and
// which HudLatePass flushes.
inline constexpr int32_t kHudDrawLayer = 3;
// The layer of ranges queued outside DrawHud: the frame's default 2D layer,
// unless an override is set.
inline constexpr int32_t kHudDefaultLayer = 0;

// Game-mode flags (first word) the HUD tests.
inline constexpr uint32_t kHudModeTwoPlayers = 0x1u;
inline constexpr uint32_t kHudModeDemoBattle = 0x2u;
inline constexpr uint32_t kHudModeSpecial4 = 0x4u;
inline constexpr uint32_t kHudModeSpecial8 = 0x8u;
inline constexpr uint32_t kHudModeSpecial60 = 0x60u;
inline constexpr uint32_t kHudModeRestored = 0x20000u;
inline constexpr uint32_t kHudModeSpecial80000 = 0x80000u;
inline constexpr uint32_t kHudModeEventCamera = 0x100000u;
inline constexpr uint32_t kHudModeOnlineTwoPlayers = 0x800000u;
inline constexpr uint32_t kHudModeSpecialAll = kHudModeSpecial4 | kHudModeSpecial8 | kHudModeSpecial60 |
                                               kHudModeSpecial80000 | kHudModeEventCamera;

// Queues the primitives [first, end) at the default layer; false when the
// list is full (1,023 entries), absent, or the range empty.
inline bool PushHudPrims(const CPrim* first, const void* end) { return PushDrawEntry(first, end, kHudDefaultLayer); }
// Queues a whole primitive array.
template <class Prim, int N>
bool PushHudPrims(const Prim (&prims)[N]) {
  return PushHudPrims(&prims[0], &prims[0] + N);
}
// The demo-battle flag: most HUD draws draw nothing while it is set.
bool IsHudDemoBattle();
