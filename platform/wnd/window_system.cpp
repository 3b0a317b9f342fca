// The record window: classes, windows, the message queue and the pump.
//
//   1. State
//   2. Handles and helpers
//   3. Classes
//   4. Windows
//   5. The pump
//   6. Other instances
//   7. Rectangles, style, desktop, cursor, message boxes
//   8. Test kit hooks

#include "platform/wnd/window_system.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <string_view>

#include "pf/os/error.h"
#include "pf/os/time.h"
#include "pf/pf.h"
#include "platform/os/ascii.h"
#include "platform/wnd/instance_link.h"

namespace pf::wnd {

namespace {

// --- 1. State ---

enum class Kind : uint8_t {
  kFree,
  kOwn,      // a window of this process
  kRemote,   // another instance's window, reached through its class socket
  kPretend,  // a test's pretended other instance
};

struct WindowRecord {
  Kind kind = Kind::kFree;
  uint16_t generation = 1;
  bool destroying = false;
  std::string className;
  std::string title;
  WndProc proc = nullptr;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  Rect rect;
  bool iconic = false;
  bool active = false;
  bool topMost = false;
  int listenFd = -1;        // own window: its class socket, when it got one
  std::vector<int> peers;   // own window: connections of other instances
  int connectionFd = -1;    // remote window: the connection to it
  uint32_t restoreCalls = 0;
  uint32_t foregroundCalls = 0;
};

struct ClassRecord {
  std::string name;
  WndProc proc = nullptr;
  WindowClassDesc desc;  // name pointer not kept
  uint16_t atom = 0;
};

struct QueuedMessage {
  Msg msg;
  bool framesClose = false;  // the close PF_FRAMES asked for
};

struct ScheduledEvent {
  uint64_t pump = 0;
  internal::ScriptAction action = internal::ScriptAction::kPost;
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

// A runaway poster must not eat the memory: the original queue also had a
// limit of this size, past which posting failed.
constexpr size_t kQueueLimit = 10000;
constexpr size_t kMessageBoxRecordLimit = 256;
constexpr int32_t kDefaultWidth = 640;
constexpr int32_t kDefaultHeight = 480;

struct State {
  std::vector<ClassRecord> classes;
  uint16_t nextAtom = 0xC000;
  std::vector<WindowRecord> windows;
  std::deque<QueuedMessage> queue;
  bool quitPosted = false;
  int32_t quitCode = 0;
  uint64_t pumps = 0;
  std::vector<ScheduledEvent> events;  // ordered by pump, then by scheduling
  bool framesClosePosted = false;
  bool framesCloseInFlight = false;
  std::deque<int32_t> answers;
  std::vector<internal::MessageBoxCall> boxes;
  Size desktop{1920, 1080};
  bool pretend = false;
  bool pretendMinimized = false;
  HWnd pretendWindow;
  uint32_t frontRequests = 0;
  internal::CursorState cursor;
};

// Never destroyed: the program's exit-time destructors may still destroy
// their window.
State& S() {
  static State* state = new State;
  return *state;
}

// Named mutexes reach other processes as soon as this file is linked, which
// it is in every program that has a window: WinMain creates its mutex before
// it calls anything here.
[[maybe_unused]] const bool kInstanceHooksInstalled = [] {
  os::internal::SetNamedMutexHooks({&internal::ClaimInstanceLock, &internal::ReleaseInstanceLock});
  return true;
}();

// --- 2. Handles and helpers ---

HWnd MakeHandle(size_t index, uint16_t generation) {
  return HWnd{(static_cast<uint32_t>(generation) << 16) | static_cast<uint32_t>(index + 1)};
}

WindowRecord* Lookup(HWnd window) {
  const uint32_t index = (window.value & 0xFFFFu);
  if (index == 0) return nullptr;
  State& s = S();
  if (index > s.windows.size()) return nullptr;
  WindowRecord& rec = s.windows[index - 1];
  if (rec.kind == Kind::kFree || rec.generation != (window.value >> 16)) return nullptr;
  return &rec;
}

WindowRecord* LookupOwn(HWnd window) {
  WindowRecord* rec = Lookup(window);
  return rec && rec->kind == Kind::kOwn ? rec : nullptr;
}

// Sets the last error for a handle that is not a window of this process.
bool FailHandle(HWnd window) {
  WindowRecord* rec = Lookup(window);
  os::SetLastError(rec ? os::kErrorAccessDenied : kErrorInvalidWindowHandle);
  return false;
}

// At most 0xFFFF slots, so a slot number fits the handle's low half.
HWnd AllocateWindow(Kind kind) {
  State& s = S();
  size_t index = 0;
  while (index < s.windows.size() && s.windows[index].kind != Kind::kFree) ++index;
  if (index == s.windows.size()) {
    if (s.windows.size() >= 0xFFFF) return HWnd{};
    s.windows.emplace_back();
  }
  WindowRecord& rec = s.windows[index];
  rec.kind = kind;
  return MakeHandle(index, rec.generation);
}

void FreeWindow(HWnd window) {
  WindowRecord* rec = Lookup(window);
  if (!rec) return;
  internal::CloseDescriptor(rec->listenFd);
  for (int fd : rec->peers) internal::CloseDescriptor(fd);
  internal::CloseDescriptor(rec->connectionFd);
  uint16_t generation = static_cast<uint16_t>(rec->generation + 1);
  if (generation == 0) generation = 1;
  *rec = WindowRecord{};
  rec->generation = generation;
}

// Class names compare without regard to ASCII case.
bool SameClassName(std::string_view a, std::string_view b) { return os::internal::EqualsAsciiFold(a, b); }

ClassRecord* FindClass(std::string_view name) {
  for (ClassRecord& c : S().classes) {
    if (SameClassName(c.name, name)) return &c;
  }
  return nullptr;
}

// Whether a window of this process already answers the class's socket.
// Only the first window of a class listens, and a process never looks for
// other instances of a class it answers for itself.
bool ClassListensHere(std::string_view className) {
  for (const WindowRecord& w : S().windows) {
    if (w.kind == Kind::kOwn && w.listenFd >= 0 && SameClassName(w.className, className)) return true;
  }
  return false;
}

// The frame around the client area, a fixed function of the style.
Rect FrameOf(uint32_t style, uint32_t exStyle) {
  Rect f;
  auto add = [&f](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    f.left += left;
    f.top += top;
    f.right += right;
    f.bottom += bottom;
  };
  if ((style & kWsCaption) == kWsCaption) {
    add(3, 26, 3, 3);
  } else if (style & kWsBorder) {
    add(1, 1, 1, 1);
  }
  if (style & kWsThickFrame) add(4, 4, 4, 4);
  if (exStyle & kWsExClientEdge) add(2, 2, 2, 2);
  return f;
}

Size ClientSize(const WindowRecord& rec) {
  const Rect f = FrameOf(rec.style, rec.exStyle);
  Size size;
  size.width = std::max(0, rec.rect.right - rec.rect.left - f.left - f.right);
  size.height = std::max(0, rec.rect.bottom - rec.rect.top - f.top - f.bottom);
  return size;
}

LParam SizeParam(Size size) {
  return static_cast<LParam>((static_cast<uint32_t>(size.height & 0xFFFF) << 16) |
                             static_cast<uint32_t>(size.width & 0xFFFF));
}

bool Post(HWnd window, uint32_t message, WParam wParam, LParam lParam, bool framesClose = false) {
  State& s = S();
  if (s.queue.size() >= kQueueLimit) return false;
  QueuedMessage q;
  q.msg.window = window;
  q.msg.message = message;
  q.msg.wParam = wParam;
  q.msg.lParam = lParam;
  q.msg.time = os::TickCount();
  q.framesClose = framesClose;
  s.queue.push_back(q);
  return true;
}

// The foreground window's handle value, published for readers on other
// threads: the input group checks it from whichever thread polls.
std::atomic<uint32_t> g_foreground{0};

// Called after every change of a window's active state or existence.
void PublishForeground() {
  const State& s = S();
  uint32_t value = 0;
  for (size_t i = 0; i < s.windows.size(); ++i) {
    const WindowRecord& w = s.windows[i];
    if (w.kind == Kind::kOwn && w.active && !w.destroying) {
      value = MakeHandle(i, w.generation).value;
      break;
    }
  }
  g_foreground.store(value, std::memory_order_release);
}

HWnd FirstOwnWindow() {
  State& s = S();
  for (size_t i = 0; i < s.windows.size(); ++i) {
    if (s.windows[i].kind == Kind::kOwn && !s.windows[i].destroying) {
      return MakeHandle(i, s.windows[i].generation);
    }
  }
  return HWnd{};
}

// Leaving the minimised state and becoming active, each with the message a
// desktop sends for it.
void RestoreOwn(HWnd window) {
  WindowRecord* rec = LookupOwn(window);
  if (!rec) return;
  if (rec->iconic) {
    rec->iconic = false;
    Post(window, kWmSize, kSizeRestored, SizeParam(ClientSize(*rec)));
  }
}

void ActivateOwn(HWnd window) {
  WindowRecord* rec = LookupOwn(window);
  if (!rec || rec->active) return;
  rec->active = true;
  Post(window, kWmActivate, kWaActive, 0);
  PublishForeground();
}

}  // namespace

HInstance ModuleInstance() { return HInstance{1}; }

// --- 3. Classes ---

bool FindClassInfo(HInstance, const char* name) { return name && FindClass(name) != nullptr; }

uint16_t RegisterClass(const WindowClassDesc& desc) {
  if (!desc.name || !desc.name[0] || !desc.proc) {
    os::SetLastError(os::kErrorInvalidParameter);
    return 0;
  }
  if (FindClass(desc.name)) {
    os::SetLastError(kErrorClassAlreadyExists);
    return 0;
  }
  State& s = S();
  ClassRecord c;
  c.name = desc.name;
  c.proc = desc.proc;
  c.desc = desc;
  c.desc.name = nullptr;
  c.atom = s.nextAtom;
  s.nextAtom = s.nextAtom == 0xFFFF ? 0xC000 : static_cast<uint16_t>(s.nextAtom + 1);
  s.classes.push_back(std::move(c));
  os::SetLastError(os::kErrorSuccess);
  return s.classes.back().atom;
}

bool UnregisterClass(const char* name, HInstance) {
  State& s = S();
  ClassRecord* c = name ? FindClass(name) : nullptr;
  if (!c) {
    os::SetLastError(kErrorClassDoesNotExist);
    return false;
  }
  for (const WindowRecord& w : s.windows) {
    if (w.kind == Kind::kOwn && SameClassName(w.className, c->name)) {
      os::SetLastError(kErrorClassHasWindows);
      return false;
    }
  }
  s.classes.erase(s.classes.begin() + (c - s.classes.data()));
  return true;
}

// --- 4. Windows ---

HWnd CreateWindow(const WindowDesc& desc) {
  if (desc.parent) {
    os::SetLastError(os::kErrorInvalidParameter);
    return HWnd{};
  }
  const ClassRecord* c = desc.className ? FindClass(desc.className) : nullptr;
  if (!c) {
    os::SetLastError(kErrorCannotFindWndClass);
    return HWnd{};
  }
  const std::string className = c->name;
  const WndProc proc = c->proc;
  const bool classListens = ClassListensHere(className);
  const HWnd window = AllocateWindow(Kind::kOwn);
  WindowRecord* rec = Lookup(window);
  if (!rec) {
    os::SetLastError(os::kErrorNotEnoughMemory);
    return HWnd{};
  }
  rec->className = className;
  rec->title = desc.title ? desc.title : "";
  rec->proc = proc;
  rec->style = desc.style;
  rec->exStyle = desc.exStyle;
  const bool defaultPos = desc.x == kCwUseDefault;
  const bool defaultSize = desc.width == kCwUseDefault;
  rec->rect.left = defaultPos ? 0 : desc.x;
  rec->rect.top = defaultPos ? 0 : desc.y;
  rec->rect.right = rec->rect.left + (defaultSize ? kDefaultWidth : std::max(0, desc.width));
  rec->rect.bottom = rec->rect.top + (defaultSize ? kDefaultHeight : std::max(0, desc.height));
  if (!classListens) rec->listenFd = internal::ListenForClass(className);
  if (desc.style & kWsVisible) {
    rec->active = true;
    Post(window, kWmActivate, kWaActive, 0);
    PublishForeground();
  }
  os::SetLastError(os::kErrorSuccess);
  return window;
}

bool DestroyWindow(HWnd window) {
  WindowRecord* rec = Lookup(window);
  if (!rec || rec->kind != Kind::kOwn) return FailHandle(window);
  if (rec->destroying) {
    // Already on its way out (DestroyWindow from its own WM_DESTROY).
    os::SetLastError(kErrorInvalidWindowHandle);
    return false;
  }
  rec->destroying = true;
  PublishForeground();
  const WndProc proc = rec->proc;
  // Sent, not queued: the procedure runs before DestroyWindow returns. It
  // may create windows, so the record is looked up again afterwards.
  if (proc) proc(window, kWmDestroy, 0, 0);
  State& s = S();
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                               [window](const QueuedMessage& q) { return q.msg.window == window; }),
                s.queue.end());
  FreeWindow(window);
  PublishForeground();
  return true;
}

// --- 5. The pump ---

namespace {

void ApplyEvent(HWnd target, const ScheduledEvent& e) {
  using internal::ScriptAction;
  WindowRecord* rec = LookupOwn(target);
  if (!rec) return;
  switch (e.action) {
    case ScriptAction::kPost:
      Post(target, e.message, e.wParam, e.lParam);
      break;
    case ScriptAction::kClose:
      Post(target, kWmClose, 0, 0);
      break;
    case ScriptAction::kMinimize:
      rec->iconic = true;
      rec->active = false;
      Post(target, kWmSize, kSizeMinimized, 0);
      break;
    case ScriptAction::kRestore:
      rec->iconic = false;
      Post(target, kWmSize, kSizeRestored, SizeParam(ClientSize(*rec)));
      break;
    case ScriptAction::kDeactivate:
      rec->active = false;
      Post(target, kWmActivate, kWaInactive, 0);
      break;
    case ScriptAction::kActivate:
      rec->active = true;
      Post(target, kWmActivate, kWaActive, 0);
      break;
    case ScriptAction::kKillFocus:
      Post(target, kWmKillFocus, 0, 0);
      break;
  }
  PublishForeground();
}

void ApplyDueEvents() {
  State& s = S();
  const HWnd target = FirstOwnWindow();
  if (!target) return;
  size_t due = 0;
  while (due < s.events.size() && s.events[due].pump <= s.pumps) ++due;
  if (due == 0) return;
  std::vector<ScheduledEvent> now(s.events.begin(), s.events.begin() + static_cast<std::ptrdiff_t>(due));
  s.events.erase(s.events.begin(), s.events.begin() + static_cast<std::ptrdiff_t>(due));
  for (const ScheduledEvent& e : now) ApplyEvent(target, e);
}

void ApplyFramesLimit() {
  State& s = S();
  const int32_t frames = GetConfig().frames;
  if (frames < 0 || s.framesClosePosted || s.pumps <= static_cast<uint64_t>(frames)) return;
  const HWnd target = FirstOwnWindow();
  if (!target) return;
  s.framesClosePosted = Post(target, kWmClose, 0, 0, true);
}

// Reads the bring-to-front requests of other instances; each restores and
// activates the window whose class they asked for.
void ServeOtherInstances() {
  State& s = S();
  for (size_t i = 0; i < s.windows.size(); ++i) {
    WindowRecord& rec = s.windows[i];
    if (rec.kind != Kind::kOwn || rec.listenFd < 0) continue;
    const uint32_t requests = internal::PollListener(rec.listenFd, &rec.peers);
    if (requests == 0) continue;
    s.frontRequests += requests;
    const HWnd window = MakeHandle(i, rec.generation);
    RestoreOwn(window);
    ActivateOwn(window);
  }
}

bool Matches(const Msg& m, HWnd window, uint32_t filterMin, uint32_t filterMax) {
  if (window && m.window != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return m.message >= filterMin && m.message <= filterMax;
}

}  // namespace

bool PeekMessage(Msg* msg, HWnd window, uint32_t filterMin, uint32_t filterMax,
                 uint32_t removeFlags) {
  if (!msg) {
    os::SetLastError(os::kErrorInvalidParameter);
    return false;
  }
  State& s = S();
  ++s.pumps;
  s.framesCloseInFlight = false;
  ApplyDueEvents();
  ApplyFramesLimit();
  ServeOtherInstances();
  const bool remove = (removeFlags & kPmRemove) != 0;
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (!Matches(it->msg, window, filterMin, filterMax)) continue;
    *msg = it->msg;
    if (remove) {
      s.framesCloseInFlight = it->framesClose;
      s.queue.erase(it);
    }
    return true;
  }
  // WM_QUIT comes last, whatever the filter.
  if (s.quitPosted) {
    *msg = Msg{};
    msg->message = kWmQuit;
    msg->wParam = static_cast<WParam>(static_cast<uint32_t>(s.quitCode));
    msg->time = os::TickCount();
    if (remove) s.quitPosted = false;
    return true;
  }
  *msg = Msg{};
  return false;
}

bool TranslateMessage(const Msg&) { return false; }

LResult DispatchMessage(const Msg& msg) {
  if (msg.message == kWmQuit || !msg.window) return 0;
  WindowRecord* rec = LookupOwn(msg.window);
  if (!rec || !rec->proc) return 0;
  const LResult result = rec->proc(msg.window, msg.message, msg.wParam, msg.lParam);
  // The PF_FRAMES close has been handled: later message boxes are the
  // program's own again.
  S().framesCloseInFlight = false;
  return result;
}

LResult DefWindowProc(HWnd window, uint32_t message, WParam, LParam) {
  if (message == kWmClose) DestroyWindow(window);
  return 0;
}

void PostQuitMessage(int32_t exitCode) {
  State& s = S();
  s.quitPosted = true;
  s.quitCode = exitCode;
}

// --- 6. Other instances ---

HWnd FindWindow(const char* className, const char* title) {
  State& s = S();
  for (size_t i = 0; i < s.windows.size(); ++i) {
    const WindowRecord& w = s.windows[i];
    if (w.kind != Kind::kOwn) continue;
    if (className && !SameClassName(w.className, className)) continue;
    if (title && w.title != title) continue;
    return MakeHandle(i, w.generation);
  }
  if (!className) return HWnd{};
  // This process answers its own class's socket: looking there would find
  // our own window under another title.
  if (ClassListensHere(className)) return HWnd{};
  if (s.pretend) {
    if (!Lookup(s.pretendWindow)) {
      s.pretendWindow = AllocateWindow(Kind::kPretend);
      if (WindowRecord* rec = Lookup(s.pretendWindow)) {
        rec->className = className;
        rec->iconic = s.pretendMinimized;
        rec->active = true;
      }
    }
    return s.pretendWindow;
  }
  // A handle found earlier may belong to an instance that has ended since:
  // each search asks again and forgets the old connection.
  for (size_t i = 0; i < s.windows.size(); ++i) {
    if (s.windows[i].kind == Kind::kRemote && SameClassName(s.windows[i].className, className)) {
      FreeWindow(MakeHandle(i, s.windows[i].generation));
    }
  }
  int fd = -1;
  if (internal::ConnectToClass(className, &fd) == internal::ConnectResult::kNone) return HWnd{};
  const HWnd window = AllocateWindow(Kind::kRemote);
  WindowRecord* rec = Lookup(window);
  if (!rec) {
    internal::CloseDescriptor(fd);
    return HWnd{};
  }
  rec->className = className;
  rec->connectionFd = fd;
  return window;
}

HWnd GetForegroundWindow() { return HWnd{g_foreground.load(std::memory_order_acquire)}; }

HWnd GetLastActivePopup(HWnd window) { return Lookup(window) ? window : HWnd{}; }

bool IsIconic(HWnd window) {
  const WindowRecord* rec = Lookup(window);
  return rec && rec->kind != Kind::kRemote && rec->iconic;
}

bool Restore(HWnd window) {
  WindowRecord* rec = Lookup(window);
  if (!rec) return FailHandle(window);
  ++rec->restoreCalls;
  switch (rec->kind) {
    case Kind::kOwn:
      RestoreOwn(window);
      ActivateOwn(window);
      return true;
    case Kind::kPretend:
      rec->iconic = false;
      return true;
    case Kind::kRemote:
      return internal::SendFrontRequest(rec->connectionFd);
    case Kind::kFree:
      break;
  }
  return false;
}

bool SetForeground(HWnd window) {
  WindowRecord* rec = Lookup(window);
  if (!rec) return FailHandle(window);
  ++rec->foregroundCalls;
  switch (rec->kind) {
    case Kind::kOwn:
      ActivateOwn(window);
      return true;
    case Kind::kPretend:
      return true;
    case Kind::kRemote:
      return internal::SendFrontRequest(rec->connectionFd);
    case Kind::kFree:
      break;
  }
  return false;
}

// --- 7. Rectangles, style, desktop, cursor, message boxes ---

bool GetWindowRect(HWnd window, Rect* rect) {
  const WindowRecord* rec = LookupOwn(window);
  if (!rec) return FailHandle(window);
  if (!rect) {
    os::SetLastError(os::kErrorInvalidParameter);
    return false;
  }
  *rect = rec->rect;
  return true;
}

bool GetClientRect(HWnd window, Rect* rect) {
  const WindowRecord* rec = LookupOwn(window);
  if (!rec) return FailHandle(window);
  if (!rect) {
    os::SetLastError(os::kErrorInvalidParameter);
    return false;
  }
  const Size size = ClientSize(*rec);
  *rect = Rect{0, 0, size.width, size.height};
  return true;
}

uint32_t SetStyle(HWnd window, uint32_t style) {
  WindowRecord* rec = LookupOwn(window);
  if (!rec) {
    FailHandle(window);
    return 0;
  }
  os::SetLastError(os::kErrorSuccess);
  const uint32_t previous = rec->style;
  rec->style = style;
  return previous;
}

bool SetWindowPos(HWnd window, InsertAfter insertAfter, int32_t x, int32_t y, int32_t width,
                  int32_t height, uint32_t flags) {
  WindowRecord* rec = LookupOwn(window);
  if (!rec) return FailHandle(window);
  const int32_t w = rec->rect.right - rec->rect.left;
  const int32_t h = rec->rect.bottom - rec->rect.top;
  if (!(flags & kSwpNoMove)) {
    rec->rect.left = x;
    rec->rect.top = y;
  }
  const int32_t newW = (flags & kSwpNoSize) ? w : std::max(0, width);
  const int32_t newH = (flags & kSwpNoSize) ? h : std::max(0, height);
  rec->rect.right = rec->rect.left + newW;
  rec->rect.bottom = rec->rect.top + newH;
  if (!(flags & kSwpNoZOrder)) {
    if (insertAfter == InsertAfter::kTopMost) rec->topMost = true;
    if (insertAfter == InsertAfter::kNoTopMost) rec->topMost = false;
  }
  if (flags & kSwpShowWindow) rec->style |= kWsVisible;
  if (flags & kSwpHideWindow) rec->style &= ~kWsVisible;
  return true;
}

Size GetDesktopSize() { return S().desktop; }

int32_t ShowCursor(bool show) {
  internal::CursorState& c = S().cursor;
  c.showCount += show ? 1 : -1;
  return c.showCount;
}

bool ClipCursor(const Rect* rect) {
  internal::CursorState& c = S().cursor;
  c.clipped = rect != nullptr;
  c.clip = rect ? *rect : Rect{};
  return true;
}

Cursor SetCursor(Cursor cursor) {
  internal::CursorState& c = S().cursor;
  const Cursor previous = c.cursor;
  c.cursor = cursor;
  return previous;
}

int32_t MessageBox(HWnd window, const char* textCp950, const char* captionCp950, uint32_t type) {
  State& s = S();
  const uint32_t buttons = type & 0xF;
  const bool yesNo = buttons == kMbYesNo || buttons == 3;  // Yes/No or Yes/No/Cancel
  int32_t answer = yesNo ? kIdNo : kIdOk;
  if (!s.answers.empty()) {
    answer = s.answers.front();
    s.answers.pop_front();
  } else if (yesNo && s.framesCloseInFlight) {
    // A scripted run that reached its frame count must end, also in a
    // window that asks before it closes.
    answer = kIdYes;
  }
  if (s.boxes.size() >= kMessageBoxRecordLimit) s.boxes.erase(s.boxes.begin());
  internal::MessageBoxCall call;
  call.window = window;
  call.text = textCp950 ? textCp950 : "";
  call.caption = captionCp950 ? captionCp950 : "";
  call.type = type;
  call.answer = answer;
  s.boxes.push_back(std::move(call));
  return answer;
}

// --- 8. Test kit hooks ---

namespace internal {

void ScheduleEvent(uint64_t pump, ScriptAction action, uint32_t message, WParam wParam,
                   LParam lParam) {
  State& s = S();
  ScheduledEvent e;
  e.pump = pump;
  e.action = action;
  e.message = message;
  e.wParam = wParam;
  e.lParam = lParam;
  // After every event of the same or an earlier pass: same-pass events keep
  // the order they were scheduled in.
  auto at = std::upper_bound(s.events.begin(), s.events.end(), pump,
                             [](uint64_t p, const ScheduledEvent& x) { return p < x.pump; });
  s.events.insert(at, e);
}

void QueueMessageBoxAnswer(int32_t answer) { S().answers.push_back(answer); }

void SetDesktopSize(Size size) { S().desktop = size; }

void PretendOtherInstance(bool minimized) {
  State& s = S();
  s.pretend = true;
  s.pretendMinimized = minimized;
}

HWnd PretendedInstanceWindow() {
  const State& s = S();
  return Lookup(s.pretendWindow) ? s.pretendWindow : HWnd{};
}

uint64_t PumpCount() { return S().pumps; }
size_t QueuedMessages() { return S().queue.size(); }
const std::vector<MessageBoxCall>& MessageBoxCalls() { return S().boxes; }
uint32_t FrontRequestsReceived() { return S().frontRequests; }

bool GetWindowState(HWnd window, WindowState* state) {
  const WindowRecord* rec = Lookup(window);
  if (!rec || !state) return false;
  state->className = rec->className;
  state->title = rec->title;
  state->style = rec->style;
  state->exStyle = rec->exStyle;
  state->rect = rec->rect;
  state->iconic = rec->iconic;
  state->active = rec->active;
  state->topMost = rec->topMost;
  state->otherProcess = rec->kind != Kind::kOwn;
  state->restoreCalls = rec->restoreCalls;
  state->foregroundCalls = rec->foregroundCalls;
  return true;
}

CursorState GetCursorState() { return S().cursor; }

void ResetForTests() {
  State& s = S();
  for (size_t i = 0; i < s.windows.size(); ++i) FreeWindow(MakeHandle(i, s.windows[i].generation));
  // The slots keep their generations, so a handle kept from before the
  // reset never names a new window.
  std::vector<WindowRecord> slots = std::move(s.windows);
  s = State{};
  s.windows = std::move(slots);
  PublishForeground();
}

}  // namespace internal

}  // namespace pf::wnd
