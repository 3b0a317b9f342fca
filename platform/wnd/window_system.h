#pragma once
// The record window's state as the test kit sees it, and the calls that
// script it. Not part of the platform's interface: tests use
// pf::testkit::WindowScript.

#include <cstdint>
#include <string>
#include <vector>

#include "pf/wnd.h"

namespace pf::wnd::internal {

// What a script event does to the first window of this process when its
// pump pass comes.
enum class ScriptAction : uint8_t {
  kPost,        // posts the given message as it is
  kClose,       // WM_CLOSE
  kMinimize,    // minimised, inactive; WM_SIZE kSizeMinimized
  kRestore,     // not minimised; WM_SIZE kSizeRestored with the client size
  kDeactivate,  // inactive; WM_ACTIVATE kWaInactive
  kActivate,    // active; WM_ACTIVATE kWaActive
  kKillFocus,   // WM_KILLFOCUS
};

// Events for a pass that has gone by, or that come while no window exists,
// wait for the next pass with a window.
void ScheduleEvent(uint64_t pump, ScriptAction action, uint32_t message = 0, WParam wParam = 0,
                   LParam lParam = 0);
void QueueMessageBoxAnswer(int32_t answer);
void SetDesktopSize(Size size);
// From now on FindWindow finds a window of a pretended other instance for
// any class this process has no window of.
void PretendOtherInstance(bool minimized);

struct MessageBoxCall {
  HWnd window;
  std::string text;     // CP950
  std::string caption;  // CP950
  uint32_t type = 0;
  int32_t answer = 0;
};

struct WindowState {
  std::string className;
  std::string title;  // CP950
  uint32_t style = 0;
  uint32_t exStyle = 0;
  Rect rect;          // outer, screen coordinates
  bool iconic = false;
  bool active = false;
  bool topMost = false;
  bool otherProcess = false;  // a window of another instance
  uint32_t restoreCalls = 0;      // Restore / SetForeground called on it
  uint32_t foregroundCalls = 0;
};

struct CursorState {
  int32_t showCount = 0;
  bool clipped = false;
  Rect clip;
  Cursor cursor = Cursor::kArrow;
};

// The pretended other instance's window, once FindWindow has handed it out.
HWnd PretendedInstanceWindow();

uint64_t PumpCount();
size_t QueuedMessages();
const std::vector<MessageBoxCall>& MessageBoxCalls();
// Bring-to-front requests this process received from other instances.
uint32_t FrontRequestsReceived();
bool GetWindowState(HWnd window, WindowState* state);
CursorState GetCursorState();

// Forgets every window, class, queued message, script event and setting,
// without calling any window procedure. The test kit's Sandbox calls it.
void ResetForTests();

}  // namespace pf::wnd::internal
