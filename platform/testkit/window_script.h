#pragma once
// Drives and watches the record window (pf/wnd.h) in tests.
//
// Events are keyed by pump number: the n-th PeekMessage call since the
// sandbox began (1 is the first). Each event posts one message to the
// first window of the process at the start of that pass, so a pass with an
// otherwise empty queue hands it out at once. Events of one pass post in
// the order they were scheduled; events for a pass that has gone by, or
// that come while no window exists, wait for the next pass with a window.
// The Sandbox clears everything between tests.

#include <cstdint>
#include <string>
#include <vector>

#include "pf/wnd.h"
#include "platform/wnd/window_system.h"

namespace pf::testkit {

class WindowScript {
 public:
  using MessageBoxCall = wnd::internal::MessageBoxCall;
  using WindowState = wnd::internal::WindowState;
  using CursorState = wnd::internal::CursorState;

  // WM_CLOSE.
  WindowScript& Close(uint64_t pump);
  // Minimised and inactive; WM_SIZE kSizeMinimized.
  WindowScript& Minimize(uint64_t pump);
  // No longer minimised; WM_SIZE kSizeRestored with the client size.
  WindowScript& Restore(uint64_t pump);
  // WM_ACTIVATE kWaInactive / kWaActive.
  WindowScript& Deactivate(uint64_t pump);
  WindowScript& Activate(uint64_t pump);
  // WM_KILLFOCUS.
  WindowScript& KillFocus(uint64_t pump);
  // Any message, as given (WM_SYSCOMMAND, WM_SETCURSOR, ...).
  WindowScript& Post(uint64_t pump, uint32_t message, wnd::WParam wParam = 0,
                     wnd::LParam lParam = 0);

  // The answer of the next MessageBox (answers queue in order).
  WindowScript& NextMessageBox(int32_t answer);
  WindowScript& SetDesktop(int32_t width, int32_t height);
  // FindWindow finds a window of another instance for every class this
  // process has no window of; `minimized` is its IsIconic state until it is
  // restored.
  WindowScript& PretendOtherInstance(bool minimized = false);

  // What happened.
  uint64_t Pumps() const;
  size_t QueuedMessages() const;
  const std::vector<MessageBoxCall>& MessageBoxes() const;
  // Bring-to-front requests received from other instances.
  uint32_t FrontRequests() const;
  // The pretended instance's window once FindWindow handed it out (its
  // state shows the Restore and SetForeground calls it got), else null.
  wnd::HWnd OtherInstanceWindow() const;
  // False for a handle that names no window.
  bool State(wnd::HWnd window, WindowState* state) const;
  CursorState Cursor() const;
};

// A visible popup window of a class of its own (default window procedure),
// as graphics devices are made on; a null handle when either cannot be
// made.
wnd::HWnd MakeTestWindow(const char* className, int32_t width, int32_t height);

}  // namespace pf::testkit
