#pragma once
// CPadEvent: the base of every pad-driven widget (buttons, list lines, tab
// columns, keyboard keys, edit buttons, sliders). The widget's input code
// only sets pending bits in `flags`; the one place that turns them into
// sound is Dispatch, which the manager's notification calls. Keeping the
// sounds here means a widget that is decided and moved in the same frame
// still plays one sound per notification, decide first.
//
// The pad words the widgets read (held, pressed, released, pressed or
// repeated) are the pad state block's (engine/core/pad_state_block.h).

#include <cstdint>

#include "game/ui/window.h"

// Bits of `flags` that Dispatch and the notification read; the derived
// widgets own the rest.
inline constexpr uint32_t kPadEventDisabled = 0x1;
inline constexpr uint32_t kPadEventEnabled = 0x2;
// A decide its owner keeps until it reads it (a decided button, a checked
// list line); the notification clears it unless asked to keep it.
inline constexpr uint32_t kPadEventDecided = 0x4;
inline constexpr uint32_t kPadEventDecidePending = 0x8;
inline constexpr uint32_t kPadEventFocusArrived = 0x20;
inline constexpr uint32_t kPadEventDecideSound = 0x100;
inline constexpr uint32_t kPadEventRefuseSound = 0x200;
inline constexpr uint32_t kPadEventCursorPending = 0x2000000;
inline constexpr uint32_t kPadEventActive = 0x10000000;
// Active, refusal sound, decide sound, enabled.
inline constexpr uint32_t kPadEventDefaultFlags =
    kPadEventActive | kPadEventRefuseSound | kPadEventDecideSound | kPadEventEnabled;

// The user interface's sound codes, played at volume 1.0.
inline constexpr int32_t kUiSeCursor = 1;
inline constexpr int32_t kUiSeDecide = 3;
inline constexpr int32_t kUiSeCancel = 5;
inline constexpr int32_t kUiSeRefused = 7;

// Plays a user-interface sound code at volume 1.0.
void PlayUiSe(int32_t code);

class CPadEvent {
 public:
  CPadEvent() = default;
  virtual ~CPadEvent() = default;

  // Slot 0. Plays and clears one pending sound: a pending decide first
  // (refusal on a disabled widget that asks for it, else the decide sound
  // when asked for), muted by `silent` or by a detached widget; else the
  // cursor sound of an arrived focus, else that of a move inside the
  // widget. The cursor sounds ignore `silent`. No widget overrides it.
  virtual void Dispatch(bool silent);

  uint32_t flags = kPadEventDefaultFlags;
  int32_t id = -1;
  // The manager's notification pair; null while the widget is detached.
  const WindowHandler* link = nullptr;
  // The next widget of the manager's chain.
  CPadEvent* next = nullptr;

 protected:
  // The notification of the widgets a manager decides: plays the pending
  // sound (Dispatch). After a decide the decided and pending bits go
  // unless `keep`, and the notification pair runs when `runPair` holds
  // and the pair has an object.
  void NotifyPending(bool keep, bool runPair);
};
