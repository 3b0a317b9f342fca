/*
 * Keeps one process-wide message record and moves its state on show and reset requests, asking for
 * the message's picture on the way when its slot lacks it.
 */
#include "game/ui/screen_message.h"

#include "game/ui/resource_slots.h"

namespace {

constexpr int32_t kMessageResourceSlot = 0;

ScreenMessageState g_message;

}  // namespace

ScreenMessageState* GetScreenMessageState() { return &g_message; }

void ShowScreenMessage(int32_t message, int32_t resource) {
  const bool loaded = IsResourceSlotHolding(kMessageResourceSlot, resource);
  // Holding the picture is part of the test, so the same message with another picture still goes
  // on to request it.
  if (g_message.message == message && g_message.state == kScreenMessageShown && loaded) return;
  if (!loaded) SetResourceSlot(kMessageResourceSlot, resource);
  g_message.message = message;
  if (g_message.state != kScreenMessageShown) g_message.state = kScreenMessageOpening;
}

void ResetScreenMessage() {
  const bool showing = g_message.state == kScreenMessageOpening || g_message.state == kScreenMessageShown;
  g_message.state = showing ? kScreenMessageClosing : kScreenMessageHidden;
}
