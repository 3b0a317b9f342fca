#pragma once
// The window group: one top-level window, its class, a message queue and
// the few desktop services the program asks for. Main thread only.
//
// Sections:
//   1. Handles and numbers (messages, styles, answers, errors)
//   2. Classes and windows
//   3. The message pump
//   4. Other instances of the program
//   5. Rectangles, style and position, desktop, cursor, message boxes
//
// Backend. PF_VIDEO selects it; every value, including "headless" and the
// empty default, gives the record window (no display backend exists yet).
// The record window never draws: it keeps its class, style, rectangles and
// state, and its events come from pf::testkit::WindowScript in tests.
//
// Pump. Each PeekMessage call is one pump pass and hands out at most one
// message, so a burst of messages is drained over several passes. Messages
// a window procedure causes while it runs (DestroyWindow's WM_DESTROY) are
// sent to it at once, as on the original platform; everything else queues.
//
// PF_FRAMES=N (pf::Config::frames): after N pump passes the first window is
// sent a WM_CLOSE, once, so a scripted run ends through the program's own
// shutdown. A Yes/No message box opened while that close is being handled
// answers Yes unless a test queued an answer.
//
// Single instance. A named pf::os::CMutex is shared with other processes of
// the same user and application once this group is linked: the first
// process to create the name holds a lock file
// <pf::RuntimeFolder()>/<name>.lock (flock; released by the kernel when the
// process dies); a later one gets ERROR_ALREADY_EXISTS (183). Each window
// also listens on a local socket named after its class, so FindWindow in a
// second process finds the first one's window, and Restore / SetForeground
// on that handle ask the first process to bring its window to the front.
// The first process reads the request in its PeekMessage.

#include <cstdint>

namespace pf::wnd {

// --- 1. Handles and numbers ---

// A window handle. Zero is no window; a destroyed window's handle stays
// invalid (calls on it fail with kErrorInvalidWindowHandle).
struct HWnd {
  uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(HWnd, HWnd) = default;
};

// The module instance passed to WinMain and to the class calls. There is one
// module; the value is recorded, never needed for a lookup.
struct HInstance {
  uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(HInstance, HInstance) = default;
};
HInstance ModuleInstance();

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;
using WndProc = LResult (*)(HWnd window, uint32_t message, WParam wParam, LParam lParam);

// Messages (Win32 numbers).
inline constexpr uint32_t kWmDestroy = 0x0002;
inline constexpr uint32_t kWmSize = 0x0005;
inline constexpr uint32_t kWmActivate = 0x0006;
inline constexpr uint32_t kWmKillFocus = 0x0008;
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmQuit = 0x0012;
inline constexpr uint32_t kWmSetCursor = 0x0020;
inline constexpr uint32_t kWmSysCommand = 0x0112;

// WM_SIZE wParam.
inline constexpr WParam kSizeRestored = 0;
inline constexpr WParam kSizeMinimized = 1;
inline constexpr WParam kSizeMaximized = 2;
// WM_ACTIVATE low word of wParam.
inline constexpr WParam kWaInactive = 0;
inline constexpr WParam kWaActive = 1;
inline constexpr WParam kWaClickActive = 2;
// WM_SYSCOMMAND wParam (the low four bits are the system's own).
inline constexpr WParam kScScreenSave = 0xF140;
inline constexpr WParam kScMonitorPower = 0xF170;

// Window styles.
inline constexpr uint32_t kWsPopup = 0x80000000u;
inline constexpr uint32_t kWsVisible = 0x10000000u;
inline constexpr uint32_t kWsCaption = 0x00C00000u;  // border + dialog frame
inline constexpr uint32_t kWsBorder = 0x00800000u;
inline constexpr uint32_t kWsSysMenu = 0x00080000u;
inline constexpr uint32_t kWsThickFrame = 0x00040000u;
inline constexpr uint32_t kWsMinimizeBox = 0x00020000u;
inline constexpr uint32_t kWsExClientEdge = 0x00000200u;

// CreateWindow position and size: the system chooses.
inline constexpr int32_t kCwUseDefault = static_cast<int32_t>(0x80000000u);

// PeekMessage.
inline constexpr uint32_t kPmNoRemove = 0;
inline constexpr uint32_t kPmRemove = 1;

// SetWindowPos flags.
inline constexpr uint32_t kSwpNoSize = 0x0001;
inline constexpr uint32_t kSwpNoMove = 0x0002;
inline constexpr uint32_t kSwpNoZOrder = 0x0004;
inline constexpr uint32_t kSwpNoActivate = 0x0010;
inline constexpr uint32_t kSwpFrameChanged = 0x0020;
inline constexpr uint32_t kSwpShowWindow = 0x0040;
inline constexpr uint32_t kSwpHideWindow = 0x0080;

// SetWindowPos insert-after values.
enum class InsertAfter : int32_t { kTop = 0, kBottom = 1, kTopMost = -1, kNoTopMost = -2 };

// MessageBox types and answers.
inline constexpr uint32_t kMbOk = 0x0;
inline constexpr uint32_t kMbYesNo = 0x4;
inline constexpr int32_t kIdOk = 1;
inline constexpr int32_t kIdYes = 6;
inline constexpr int32_t kIdNo = 7;

// Cursors. kNone hides the cursor over the window (SetCursor(NULL)).
enum class Cursor : uint32_t { kNone = 0, kArrow = 32512 };

// Errors (pf::os::GetLastError after a failed call).
inline constexpr uint32_t kErrorInvalidWindowHandle = 1400;
inline constexpr uint32_t kErrorCannotFindWndClass = 1407;
inline constexpr uint32_t kErrorClassAlreadyExists = 1410;
inline constexpr uint32_t kErrorClassDoesNotExist = 1411;
inline constexpr uint32_t kErrorClassHasWindows = 1412;
// Also used: 87 (invalid parameter) for null names and procedures, 5
// (access denied) for calls that would change another process's window.

// --- 2. Classes and windows ---

// What RegisterClass keeps. Class names compare without regard to ASCII
// case. The icon, cursor and background are recorded only.
struct WindowClassDesc {
  const char* name = nullptr;    // required
  WndProc proc = nullptr;        // required
  HInstance instance;
  uint32_t style = 0;
  int32_t iconResource = 0;      // resource id of the executable's icon
  Cursor cursor = Cursor::kArrow;
  uint32_t background = 0;       // stock brush number
};

// GetClassInfoEx: true when a class of that name is registered.
bool FindClassInfo(HInstance instance, const char* name);
// RegisterClassEx: the class atom (never 0) or 0 with the last error set
// (kErrorClassAlreadyExists, or 87 for a missing name or procedure).
uint16_t RegisterClass(const WindowClassDesc& desc);
// UnregisterClass: false with kErrorClassDoesNotExist, or
// kErrorClassHasWindows while windows of the class exist.
bool UnregisterClass(const char* name, HInstance instance);

struct WindowDesc {
  uint32_t exStyle = 0;
  const char* className = nullptr;
  const char* title = nullptr;   // CP950; null is the empty title
  uint32_t style = 0;
  // Outer rectangle; kCwUseDefault in x places the window at 0,0, in
  // width gives a 640 x 480 outer rectangle.
  int32_t x = kCwUseDefault, y = kCwUseDefault;
  int32_t width = kCwUseDefault, height = kCwUseDefault;
  HWnd parent;                   // must be null: only top-level windows
  HInstance instance;
};

// CreateWindowEx. A window created with kWsVisible is active: a
// WM_ACTIVATE (kWaActive) waits in the queue for it. Null with
// kErrorCannotFindWndClass for an unknown class, 87 for a parent.
HWnd CreateWindow(const WindowDesc& desc);
// Sends WM_DESTROY to the window procedure (before it returns), then frees
// the handle and drops the window's queued messages. False with
// kErrorInvalidWindowHandle for a handle that is not a window (also for a
// second call), 5 for another process's window.
bool DestroyWindow(HWnd window);

// --- 3. The message pump ---

struct Msg {
  HWnd window;            // null for WM_QUIT
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  uint32_t time = 0;      // pf::os::TickCount() when posted
};

// One pump pass: applies the window events due at this pass (test script,
// PF_FRAMES, requests of other instances), then hands out the oldest
// queued message that matches the filter. `window` null takes any window's
// messages and WM_QUIT; filterMin = filterMax = 0 takes every message.
// WM_QUIT comes only once nothing else matches. With kPmRemove the message
// leaves the queue. False when nothing matched (msg is then cleared).
bool PeekMessage(Msg* msg, HWnd window, uint32_t filterMin, uint32_t filterMax,
                 uint32_t removeFlags);
// Keyboard translation does not exist here: always false.
bool TranslateMessage(const Msg& msg);
// Calls the procedure of the message's window; 0 for WM_QUIT and for a
// window that no longer exists.
LResult DispatchMessage(const Msg& msg);
// The default handling: WM_CLOSE destroys the window; everything else
// returns 0.
LResult DefWindowProc(HWnd window, uint32_t message, WParam wParam, LParam lParam);
// Queues WM_QUIT with the exit code in wParam (one at a time: a second
// call only changes the code).
void PostQuitMessage(int32_t exitCode);

// --- 4. Other instances of the program ---

// FindWindowA(className, title): a window of this process first, then one
// of another process of the same user and application (its handle only
// serves IsIconic, GetLastActivePopup, Restore and SetForeground). `title`
// null matches any title. Null when there is none (no error is set).
HWnd FindWindow(const char* className, const char* title = nullptr);
// The active window of this process (created visible, or activated, and
// not deactivated, minimised or destroyed since), else null. The only call
// of this group that any thread may make: the input group asks it from the
// thread that polls the devices.
HWnd GetForegroundWindow();
// There are no popups: the window itself, or null for an invalid handle.
HWnd GetLastActivePopup(HWnd window);
// Minimised. Another process's window reports false: that process restores
// itself when asked to come to the front.
bool IsIconic(HWnd window);
// ShowWindow(SW_RESTORE). Own window: leaves the minimised state (queues
// WM_SIZE kSizeRestored and an activation). Another process's window: sends
// it a bring-to-front request. False for an invalid handle.
bool Restore(HWnd window);
// SetForegroundWindow. Own window: becomes active (queues WM_ACTIVATE
// kWaActive unless it already is). Another process's window: sends it a
// bring-to-front request, which that process answers by restoring and
// activating its window. False for an invalid handle or a request that
// could not be sent.
bool SetForeground(HWnd window);

// --- 5. Rectangles, style and position, desktop, cursor, message boxes ---

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct Size {
  int32_t width = 0, height = 0;
};

// Screen coordinates of the outer rectangle.
bool GetWindowRect(HWnd window, Rect* rect);
// The client area, always at 0,0. The frame is a fixed function of the
// style: kWsCaption adds 3 pixels on the left, right and bottom and 26 on
// top, kWsThickFrame 4 more on every side, kWsExClientEdge 2 on every side;
// a popup without those has none.
bool GetClientRect(HWnd window, Rect* rect);
// SetWindowLong(GWL_STYLE): the previous style, or 0 with
// kErrorInvalidWindowHandle. The rectangle keeps its outer size.
uint32_t SetStyle(HWnd window, uint32_t style);
// Moves and sizes the outer rectangle (kSwpNoMove, kSwpNoSize keep them);
// kTopMost / kNoTopMost set the topmost state unless kSwpNoZOrder;
// kSwpShowWindow / kSwpHideWindow set kWsVisible.
bool SetWindowPos(HWnd window, InsertAfter insertAfter, int32_t x, int32_t y, int32_t width,
                  int32_t height, uint32_t flags);

// The primary display (GetSystemMetrics SM_CXSCREEN / SM_CYSCREEN):
// 1920 x 1080 unless a test sets another.
Size GetDesktopSize();

// ShowCursor: the display counter after the change (starts at 0).
int32_t ShowCursor(bool show);
// Null releases the clip. Recorded only.
bool ClipCursor(const Rect* rect);
// The previous cursor.
Cursor SetCursor(Cursor cursor);

// MessageBoxA with CP950 text and caption: the next queued answer, else
// kIdNo for kMbYesNo and kIdOk for kMbOk. Never shows anything.
int32_t MessageBox(HWnd window, const char* textCp950, const char* captionCp950, uint32_t type);

}  // namespace pf::wnd
