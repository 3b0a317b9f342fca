#pragma once
// The battle HUD's window records and their part window: the part's gated
// open and close requests, the window's reset and its primitive range queued on
// the 2D draw list, and the mask and group switches of primitive groups.
//
// Main thread only (the thread that steps the scene).

#include <cstdint>

#include "game/ui/prim.h"
#include "game/ui/window.h"

// ---------------------------------------------------------- the window part

// A HUD window's part is a part window (CWindow) with its states (0 closed,
// 1 opening, 2 open, 3 closing, 6 idle).
// Unless the part is closed, closing or idle: ClosePartWindow with motion 1
// (counted from 8 when immediate, else 0).
void RequestWindowClose(CWindow* part, bool immediate);
// Only from closed or idle: OpenPartWindow with motion 0 (counted from 12
// when immediate, else 0; normal brightness).
void RequestWindowOpen(CWindow* part, bool immediate);

// ---------------------------------------------------------------- the window

inline constexpr int32_t kHudWindowBytes = 32;
struct HudWindowRecord {
  uint8_t visible[2] = {0, 0};
  int32_t word = 0;
  uint8_t bytes[kHudWindowBytes] = {};
  CWindow* part = nullptr;
  // What the owner resets beside an idle part; null nothing.
  void (*resetPart)(CWindow* part) = nullptr;
  // The window's primitives, queued as one range.
  const CPrim* first = nullptr;
  const void* end = nullptr;
};
// Both visible bytes 1, the word and the 32 bytes 0; an idle part is made
// ready to open (CWindow::ResetForOpen: closed, counters 0, normal) and the
// owner's reset runs.
void ResetHudWindow(HudWindowRecord* window);
// While the first visible byte is set, the window's range is appended to
// the 2D draw list at the default layer (nothing when the list is full or
// absent). True when it was queued.
bool QueueWindowPrimitives(const HudWindowRecord* window);

// ------------------------------------------------------ primitive switches

// Primitive i of `prims` (i below `count` and 32) shown when bit i of
// `mask` is set, hidden when it is clear. The second window layout's
// ShowPrimitivesByMaskB is the same rule.
template <class Prim>
void ShowPrimitivesByMask(Prim* prims, int32_t count, uint32_t mask) {
  if (prims == nullptr) return;
  for (int32_t i = 0; i < count && i < 32; ++i) prims[i].SetHidden((mask & (1u << i)) == 0);
}
template <class Prim>
void ShowPrimitivesByMaskB(Prim* prims, int32_t count, uint32_t mask) {
  ShowPrimitivesByMask(prims, count, mask);
}
// Every primitive of the three groups hidden and reset (slot 3).
inline constexpr int32_t kHudPrimGroupCount = 3;
inline constexpr int32_t kHudPrimGroupMembers = 14;
template <class Prim>
void ResetPrimitiveGroups(Prim (&groups)[kHudPrimGroupCount][kHudPrimGroupMembers]) {
  for (auto& group : groups) {
    for (Prim& prim : group) {
      prim.SetHidden(true);
      prim.Reset();
    }
  }
}
// The second window layout's groups, by the same rule.
template <class Prim>
void ResetPrimitiveGroupsB(Prim (&groups)[kHudPrimGroupCount][kHudPrimGroupMembers]) {
  ResetPrimitiveGroups(groups);
}
