#include "game/realm/screens/dominy_command_appointment_ctrl_window.h"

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
