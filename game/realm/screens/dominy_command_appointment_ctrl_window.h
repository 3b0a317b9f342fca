#pragma once
// CDominyCommandAppointmentCtrlWindow: the appointment command's screen,
// as the command sees it: set up (slot 14), given the command's callback
// pair, opened, and finished by the player either cancelled or done, which
// runs the callback pair once. It keeps the prefect post change the
// player is making and the two snapshots of the influence's posts
// (game/realm/prefect_appointment.h): the first as the window was opened,
// the second for the window's own use.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/realm/prefect_appointment.h"
#include "game/ui/window.h"

class CDominyCommandAppointmentCtrlWindow : public CCtrlWindow {
 public:
  // Slot 14: not open, not cancelled, no prefect change recorded, both
  // snapshots empty.
  void SetUp() override;
  // Slot 9: open with `show`, closed without; the callback pair is not run.
  void Open(int32_t show, int32_t, int32_t) override { opened = show != 0 ? 1 : 0; }
  // The player leaves the window: `cancelled` kept for the owner, then the
  // owner's callback pair (once while open; a pair without an object is
  // not called).
  void Finish(bool cancelledByPlayer);
  // The answer to the window's cancel question: 2 (yes) puts the realm
  // back as the first snapshot holds it and finishes the window
  // cancelled, so nothing of the appointment stays and nothing is paid;
  // any other answer changes nothing.
  void AnswerCancelMessage(int32_t answer);
  // The frame's message callback of that question (object = the window).
  static void OnCancelMessage(void* window);
  bool IsOpen() const { return opened != 0; }
  bool IsCancelled() const { return cancelled != 0; }

  uint8_t opened = 0;
  uint8_t cancelled = 0;
  PrefectAppointment prefect;
  AppointmentSnapshot snapshots[2];
};
