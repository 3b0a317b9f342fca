/*
 * Guards a window part's open and close requests by its state, and resets a window record or
 * queues its primitives. A request that comes in an unsuitable state is dropped, not remembered,
 * so a caller that still wants it has to ask again.
 */
#include "game/battle/hud/hud_window_part.h"

#include <cstring>

#include "game/battle/hud/hud_draw_push.h"

namespace {

constexpr int32_t kOpenMotion = 0;
constexpr int32_t kCloseMotion = 1;

}  // namespace

void RequestWindowClose(CWindow* part, bool immediate) {
  if (part == nullptr) return;
  if (part->state == kWindowClosed || part->state == kWindowClosing || part->state == kWindowIdle) return;
  ClosePartWindow(part, kCloseMotion, immediate);
}

void RequestWindowOpen(CWindow* part, bool immediate) {
  if (part == nullptr) return;
  if (part->state != kWindowClosed && part->state != kWindowIdle) return;
  OpenPartWindow(part, kOpenMotion, immediate);
}

void ResetHudWindow(HudWindowRecord* window) {
  if (window == nullptr) return;
  window->visible[0] = 1;
  window->visible[1] = 1;
  window->word = 0;
  std::memset(window->bytes, 0, sizeof(window->bytes));
  CWindow* part = window->part;
  // The record's own fields above are reset in every case; a part in another state than idle keeps
  // its state and counters.
  if (part == nullptr || part->state != kWindowIdle) return;
  part->ResetForOpen();
  if (window->resetPart != nullptr) window->resetPart(part);
}

bool QueueWindowPrimitives(const HudWindowRecord* window) {
  if (window == nullptr || window->visible[0] == 0 || window->first == nullptr) return false;
  return PushHudPrims(window->first, window->end);
}
