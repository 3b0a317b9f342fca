/*
 * Forwards test calls to the window system's process-wide state; WindowScript holds nothing
 * itself, so separate objects drive the same script. Scheduled events are only stored and take
 * effect inside a later PeekMessage, while a new desktop size applies at once. Setters return the
 * object so calls chain.
 */
#include "platform/testkit/window_script.h"

namespace pf::testkit {

using wnd::internal::ScriptAction;

WindowScript& WindowScript::Close(uint64_t pump) {
  wnd::internal::ScheduleEvent(pump, ScriptAction::kClose);
  return *this;
}

// The event also clears the active flag but posts no WM_ACTIVATE; schedule Deactivate for that
// message.
WindowScript& WindowScript::Minimize(uint64_t pump) {
  wnd::internal::ScheduleEvent(pump, ScriptAction::kMinimize);
  return *this;
}

// Does not make the window active again; that takes Activate.
WindowScript& WindowScript::Restore(uint64_t pump) {
  wnd::internal::ScheduleEvent(pump, ScriptAction::kRestore);
  return *this;
}

WindowScript& WindowScript::Deactivate(uint64_t pump) {
  wnd::internal::ScheduleEvent(pump, ScriptAction::kDeactivate);
  return *this;
}

WindowScript& WindowScript::Activate(uint64_t pump) {
  wnd::internal::ScheduleEvent(pump, ScriptAction::kActivate);
  return *this;
}

WindowScript& WindowScript::KillFocus(uint64_t pump) {
  wnd::internal::ScheduleEvent(pump, ScriptAction::kKillFocus);
  return *this;
}

WindowScript& WindowScript::Post(uint64_t pump, uint32_t message, wnd::WParam wParam,
                                 wnd::LParam lParam) {
  wnd::internal::ScheduleEvent(pump, ScriptAction::kPost, message, wParam, lParam);
  return *this;
}

WindowScript& WindowScript::NextMessageBox(int32_t answer) {
  wnd::internal::QueueMessageBoxAnswer(answer);
  return *this;
}

WindowScript& WindowScript::SetDesktop(int32_t width, int32_t height) {
  wnd::internal::SetDesktopSize(wnd::Size{width, height});
  return *this;
}

// The flag is read when FindWindow first makes the pretended window; later calls leave that window
// unchanged.
WindowScript& WindowScript::PretendOtherInstance(bool minimized) {
  wnd::internal::PretendOtherInstance(minimized);
  return *this;
}

uint64_t WindowScript::Pumps() const { return wnd::internal::PumpCount(); }
size_t WindowScript::QueuedMessages() const { return wnd::internal::QueuedMessages(); }

// Refers to the live list, which drops its oldest entry beyond 256 calls, so indexes can shift.
const std::vector<WindowScript::MessageBoxCall>& WindowScript::MessageBoxes() const {
  return wnd::internal::MessageBoxCalls();
}

uint32_t WindowScript::FrontRequests() const { return wnd::internal::FrontRequestsReceived(); }

wnd::HWnd WindowScript::OtherInstanceWindow() const {
  return wnd::internal::PretendedInstanceWindow();
}

bool WindowScript::State(wnd::HWnd window, WindowState* state) const {
  return wnd::internal::GetWindowState(window, state);
}

WindowScript::CursorState WindowScript::Cursor() const { return wnd::internal::GetCursorState(); }

wnd::HWnd MakeTestWindow(const char* className, int32_t width, int32_t height) {
  wnd::WindowClassDesc windowClass;
  windowClass.name = className;
  windowClass.proc = &wnd::DefWindowProc;
  windowClass.instance = wnd::ModuleInstance();
  // A class outlives its window, so reusing a name gives a null handle until the class is
  // unregistered or the state reset.
  if (wnd::RegisterClass(windowClass) == 0) return {};
  wnd::WindowDesc desc;
  desc.className = className;
  // kWsVisible makes the window active and queues a WM_ACTIVATE, so the queue does not start
  // empty.
  desc.style = wnd::kWsPopup | wnd::kWsVisible;
  desc.width = width;
  desc.height = height;
  desc.instance = wnd::ModuleInstance();
  return wnd::CreateWindow(desc);
}

}  // namespace pf::testkit
