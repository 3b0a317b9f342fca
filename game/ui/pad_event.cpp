/*
 * Turns the pending bits on a widget into at most one sound per call, then passes a decide on to
 * the manager's pair. A bit that loses to a higher-ranked one stays set for a later call.
 */
#include "game/ui/pad_event.h"

#include "game/ui/ui_services.h"

void PlayUiSe(int32_t code) { GetUiServices().playSystemSe(code, 1.0f); }

void CPadEvent::Dispatch(bool silent) {
  if ((flags & kPadEventDecidePending) != 0) {
    // Cleared before the mute test, so a silent or detached decide is used up instead of sounding
    // later.
    flags &= ~kPadEventDecidePending;
    if (silent || link == nullptr || link->object == nullptr) return;
    // Both bits must be set: a disabled widget without the refusal bit still plays the decide
    // sound if asked for.
    if ((flags & (kPadEventDisabled | kPadEventRefuseSound)) == (kPadEventDisabled | kPadEventRefuseSound)) {
      PlayUiSe(kUiSeRefused);
    } else if ((flags & kPadEventDecideSound) != 0) {
      PlayUiSe(kUiSeDecide);
    }
    return;
  }
  if ((flags & kPadEventFocusArrived) != 0) {
    flags &= ~kPadEventFocusArrived;
    PlayUiSe(kUiSeCursor);
    return;
  }
  if ((flags & kPadEventCursorPending) != 0) {
    flags &= ~kPadEventCursorPending;
    PlayUiSe(kUiSeCursor);
  }
}

void CPadEvent::NotifyPending(bool keep, bool runPair) {
  if ((flags & kPadEventDecidePending) != 0) {
    Dispatch(false);
    // Dispatch has taken the pending bit; the decided bit stays for an
    // owner that keeps decides and reads it later.
    if (!keep) flags &= ~(kPadEventDecided | kPadEventDecidePending);
    if (runPair && link != nullptr && link->object != nullptr) link->Call();
    return;
  }
  if ((flags & (kPadEventFocusArrived | kPadEventCursorPending)) != 0) Dispatch(false);
}
