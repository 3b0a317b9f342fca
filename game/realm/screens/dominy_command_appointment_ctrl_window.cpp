#include "game/realm/screens/dominy_command_appointment_ctrl_window.h"

#include "game/app/frame.h"

void CDominyCommandAppointmentCtrlWindow::SetUp() {
  opened = 0;
  cancelled = 0;
  prefect = PrefectAppointment{};
  snapshots[0] = AppointmentSnapshot{};
  snapshots[1] = AppointmentSnapshot{};
}

void CDominyCommandAppointmentCtrlWindow::Finish(bool cancelledByPlayer) {
  cancelled = cancelledByPlayer ? 1 : 0;
  if (opened == 0) return;
  opened = 0;
  CallWindowCallback(this);
}

void CDominyCommandAppointmentCtrlWindow::AnswerCancelMessage(int32_t answer) {
  constexpr int32_t kAnswerYes = 2;
  if (answer != kAnswerYes) return;
  RestoreAppointmentSnapshot(snapshots[0]);
  Finish(true);
}

void CDominyCommandAppointmentCtrlWindow::OnCancelMessage(void* window) {
  if (window == nullptr) return;
  static_cast<CDominyCommandAppointmentCtrlWindow*>(window)->AnswerCancelMessage(GetCurFrameMessageResult());
}
