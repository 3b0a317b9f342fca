// The record window: classes, windows, the one-message pump, scripted
// window events, message boxes, desktop and the PF_FRAMES close.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/os/error.h"
#include "pf/pf.h"
#include "pf/wnd.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"

namespace {

using namespace pf::wnd;
using pf::testkit::Sandbox;
using pf::testkit::WindowScript;

// Mixed case on purpose: later tests look the class up as "pftestclass" and "PFTESTCLASS".
constexpr const char* kClass = "PfTestClass";

struct Seen {
  uint32_t message;
  WParam wParam;
};

// What the test window procedure saw, and what it answers.
struct ProcLog {
  std::vector<Seen> seen;
  int32_t closeAnswer = 0;  // the message box answer the WM_CLOSE handler got
  bool askOnClose = false;  // WM_CLOSE asks Yes/No first, as a windowed game does
};
// Global because a window procedure is a plain function pointer with no place for a test object.
// SetUp resets it, and a test that loops over cases has to reset it itself.
ProcLog g_log;

// Logs each message before acting on it, so the order in the log is the order of arrival even when
// calls nest: default handling of WM_CLOSE destroys the window, which calls this procedure again
// with WM_DESTROY before the outer call returns.
LResult TestProc(HWnd window, uint32_t message, WParam wParam, LParam lParam) {
  g_log.seen.push_back({message, wParam});
  if (message == kWmDestroy) {
    PostQuitMessage(0);
    return 0;
  }
  if (message == kWmClose && g_log.askOnClose) {
    g_log.closeAnswer = MessageBox(window, "text", "caption", kMbYesNo);
    // Returning without the default handling is what keeps the window open.
    if (g_log.closeAnswer != kIdYes) return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log = ProcLog{}; }

  // Registers the class on first use and reuses it afterwards, so a test can make several windows
  // or register the class itself. The default style is visible, which queues an activation message
  // that tests must count; pass a style without kWsVisible to start with an empty queue.
  HWnd MakeWindow(uint32_t style = kWsVisible | kWsCaption | kWsSysMenu | kWsMinimizeBox,
                  uint32_t exStyle = kWsExClientEdge) {
    WindowClassDesc c;
    c.name = kClass;
    c.proc = &TestProc;
    c.instance = ModuleInstance();
    if (!FindClassInfo(c.instance, kClass)) {
      // EXPECT rather than ASSERT, since the fatal form needs a function that returns void.
      EXPECT_NE(RegisterClass(c), 0);
    }
    WindowDesc d;
    d.exStyle = exStyle;
    d.className = kClass;
    // Two bytes outside ASCII, read back later to show that titles are kept byte for byte.
    d.title = "\xa4\xa4";
    d.style = style;
    d.instance = ModuleInstance();
    return CreateWindow(d);
  }

  // One pass of the program's pump: take one message, dispatch it.
  bool Pump(Msg* out = nullptr) {
    // Returns false and leaves the output alone when nothing is waiting. The output is filled
    // after the dispatch, so the caller sees the message together with everything its handling
    // changed.
    Msg m;
    if (!PeekMessage(&m, HWnd{}, 0, 0, kPmRemove)) return false;
    TranslateMessage(m);
    DispatchMessage(m);
    if (out) *out = m;
    return true;
  }

  // Declared before the script, so it is built first and destroyed last; the script works within
  // the sandbox's library state for its whole life.
  Sandbox sandbox_;
  WindowScript script_;
};

TEST_F(WindowTest, PeekMessageHandsOutOneMessagePerPass) {
  const HWnd w = MakeWindow();
  ASSERT_TRUE(w);
  // The creation's activation is queued; three more arrive at pass 1.
  script_.KillFocus(1).Deactivate(1).Close(1);
  // Queue order: the activation from creation is older than the events of pass 1, which follow in
  // the order they were scheduled.
  const std::vector<Seen> expected = {
      {kWmActivate, kWaActive}, {kWmKillFocus, 0}, {kWmActivate, kWaInactive}, {kWmClose, 0}};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(m.message, expected[i].message);
    EXPECT_EQ(m.wParam, expected[i].wParam);
    // All three events are queued in the first pass although one message leaves: 4 - 1 - 0 = 3
    // remain, then 2, 1 and 0.
    EXPECT_EQ(script_.QueuedMessages(), expected.size() - 1 - i);
  }
  Msg m;
  EXPECT_FALSE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));
  EXPECT_EQ(m.message, 0u);
  // The empty pass counts too: four messages take five passes.
  EXPECT_EQ(script_.Pumps(), expected.size() + 1);
}

TEST_F(WindowTest, NoRemoveLeavesTheMessageAndFiltersSelect) {
  const HWnd w = MakeWindow();
  script_.Close(1);
  Msg m;
  ASSERT_TRUE(PeekMessage(&m, w, kWmClose, kWmClose, kPmNoRemove));  // skips the activation
  EXPECT_EQ(m.message, kWmClose);
  // Nothing was removed, so both the activation and the close still wait; the unfiltered call
  // below then takes the older one.
  EXPECT_EQ(script_.QueuedMessages(), 2u);
  ASSERT_TRUE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));
  EXPECT_EQ(m.message, kWmActivate);
  // The close is still queued, yet a filter for another message reports nothing.
  EXPECT_FALSE(PeekMessage(&m, w, kWmSize, kWmSize, kPmRemove));
}

// One scripted event with the message it must produce and the window state expected after that
// pass. The schedule member is a plain function pointer, so the lambdas in the table cannot
// capture anything.
struct EventCase {
  const char* name;
  void (*schedule)(WindowScript&, uint64_t pump);
  uint32_t message;
  WParam wParam;
  bool iconic;
  bool active;
};

const EventCase kEventCases[] = {
    {"Close", [](WindowScript& s, uint64_t p) { s.Close(p); }, kWmClose, 0, false, true},
    {"Minimize", [](WindowScript& s, uint64_t p) { s.Minimize(p); }, kWmSize, kSizeMinimized, true,
     false},
    {"Restore", [](WindowScript& s, uint64_t p) { s.Restore(p); }, kWmSize, kSizeRestored, false,
     true},
    {"Deactivate", [](WindowScript& s, uint64_t p) { s.Deactivate(p); }, kWmActivate, kWaInactive,
     false, false},
    {"Activate", [](WindowScript& s, uint64_t p) { s.Activate(p); }, kWmActivate, kWaActive, false,
     true},
    {"KillFocus", [](WindowScript& s, uint64_t p) { s.KillFocus(p); }, kWmKillFocus, 0, false,
     true},
    {"ScreenSaver",
     [](WindowScript& s, uint64_t p) { s.Post(p, kWmSysCommand, kScScreenSave); }, kWmSysCommand,
     kScScreenSave, false, true},
};

// With the event set for pass 5, pass 1 returns the activation, passes 2 to 4 must come back
// empty, and pass 5 delivers it. No message is dispatched here, so the iconic and active states
// checked afterwards come from the event itself and not from the window procedure.
TEST_F(WindowTest, ScriptedEventsArriveAtTheirPumpNumber) {
  constexpr uint64_t kPump = 5;
  for (const EventCase& c : kEventCases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;  // a fresh pump count per case
    WindowScript script;
    const HWnd w = MakeWindow();
    c.schedule(script, kPump);
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));  // pass 1: the activation
    for (uint64_t pass = 2; pass < kPump; ++pass) {
      EXPECT_FALSE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove)) << "pass " << pass;
    }
    ASSERT_TRUE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));
    EXPECT_EQ(script.Pumps(), kPump);
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(m.message, c.message);
    EXPECT_EQ(m.wParam, c.wParam);
    EXPECT_EQ(IsIconic(w), c.iconic);
    WindowScript::WindowState state;
    ASSERT_TRUE(script.State(w, &state));
    EXPECT_EQ(state.active, c.active);
    // A case that leaves the window inactive expects the null handle, not some other window.
    EXPECT_EQ(GetForegroundWindow(), c.active ? w : HWnd{});
  }
}

TEST_F(WindowTest, ForegroundWindowFollowsActivationAndDestruction) {
  EXPECT_FALSE(GetForegroundWindow());
  const HWnd hidden = MakeWindow(0);
  EXPECT_FALSE(GetForegroundWindow());  // created hidden: not active
  const HWnd w = MakeWindow();
  EXPECT_EQ(GetForegroundWindow(), w);  // at creation, before any pump pass
  ASSERT_TRUE(SetForeground(hidden));
  EXPECT_EQ(GetForegroundWindow(), hidden);  // the first active window
  ASSERT_TRUE(DestroyWindow(hidden));
  EXPECT_EQ(GetForegroundWindow(), w);
  // State changes when the event's pass comes, not when its message is handed out. Pass 1 still
  // has the older creation activation to return, but the window already counts as inactive.
  script_.Deactivate(1).Activate(2);
  Msg m;
  PeekMessage(&m, HWnd{}, 0, 0, kPmRemove);
  EXPECT_FALSE(GetForegroundWindow());
  PeekMessage(&m, HWnd{}, 0, 0, kPmRemove);
  EXPECT_EQ(GetForegroundWindow(), w);
  ASSERT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(GetForegroundWindow());
}

// The restore is scheduled for pass 2 but handed out in pass 3, because each pass gives one
// message and the activation is ahead.
TEST_F(WindowTest, RestoredSizeCarriesTheClientArea) {
  const HWnd w = MakeWindow();
  script_.Minimize(1).Restore(2);
  Msg m;
  ASSERT_TRUE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));  // activation
  ASSERT_TRUE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));  // minimised
  ASSERT_TRUE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));
  ASSERT_EQ(m.wParam, kSizeRestored);
  Rect client;
  ASSERT_TRUE(GetClientRect(w, &client));
  // Width is in the low 16 bits and height in the next 16. The default window of 640 x 480 has a
  // client area of 630 x 447, so the value is 447 * 65536 + 630.
  EXPECT_EQ(m.lParam & 0xFFFF, client.right);
  EXPECT_EQ((m.lParam >> 16) & 0xFFFF, client.bottom);
}

// An event whose pass goes by without a window is held, not dropped: the close set for pass 1
// arrives in pass 3, the first one with a window to receive it.
TEST_F(WindowTest, EventsWaitForAWindow) {
  script_.Close(1);
  Msg m;
  EXPECT_FALSE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));
  EXPECT_FALSE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));
  const HWnd w = MakeWindow(0);  // not visible: no activation queued
  ASSERT_TRUE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));
  EXPECT_EQ(m.window, w);
  EXPECT_EQ(m.message, kWmClose);
}

TEST_F(WindowTest, CloseDestroysSendsDestroyThenQuitComesLast) {
  const HWnd w = MakeWindow();
  script_.Close(1).KillFocus(1);
  Msg m;
  ASSERT_TRUE(Pump(&m));  // activation
  ASSERT_TRUE(Pump(&m));
  ASSERT_EQ(m.message, kWmClose);
  // WM_DESTROY was sent inside the close handling, before DestroyWindow
  // returned; the window's queued WM_KILLFOCUS went with it.
  ASSERT_GE(g_log.seen.size(), 3u);
  EXPECT_EQ(g_log.seen[1].message, kWmClose);
  EXPECT_EQ(g_log.seen[2].message, kWmDestroy);
  EXPECT_EQ(script_.QueuedMessages(), 0u);
  ASSERT_TRUE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));
  EXPECT_EQ(m.message, kWmQuit);
  // The quit message belongs to no window, which is why it survives the destruction that cleared
  // the window's own messages.
  EXPECT_FALSE(m.window);
  EXPECT_FALSE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));

  // The handle is dead for good.
  Rect r;
  EXPECT_FALSE(GetWindowRect(w, &r));
  EXPECT_EQ(pf::os::GetLastError(), kErrorInvalidWindowHandle);
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_FALSE(IsIconic(w));
  // Dispatching to a dead handle returns 0 and must not fail, as a program may still hold a
  // message for a window that is gone.
  EXPECT_EQ(DispatchMessage(Msg{w, kWmClose, 0, 0, 0}), 0);
  EXPECT_FALSE(FindWindow(kClass));
  // A new window in the same slot does not answer to the old handle.
  const HWnd again = MakeWindow();
  EXPECT_NE(again, w);
  EXPECT_FALSE(GetWindowRect(w, &r));
}

TEST_F(WindowTest, ClassRegistryErrors) {
  WindowClassDesc c;
  c.name = kClass;
  c.proc = &TestProc;
  EXPECT_FALSE(FindClassInfo(ModuleInstance(), kClass));
  ASSERT_NE(RegisterClass(c), 0);
  // Registered without an instance, the class is still found under the module's own.
  EXPECT_TRUE(FindClassInfo(ModuleInstance(), "pftestclass"));  // names ignore ASCII case
  EXPECT_EQ(RegisterClass(c), 0);
  EXPECT_EQ(pf::os::GetLastError(), kErrorClassAlreadyExists);
  WindowClassDesc bad;
  // The procedure is left unset, which makes the description invalid.
  bad.name = "NoProc";
  EXPECT_EQ(RegisterClass(bad), 0);
  EXPECT_EQ(pf::os::GetLastError(), pf::os::kErrorInvalidParameter);

  WindowDesc d;
  d.className = "Unknown";
  EXPECT_FALSE(CreateWindow(d));
  EXPECT_EQ(pf::os::GetLastError(), kErrorCannotFindWndClass);

  // Finds the class registered above and so does not register it again.
  const HWnd w = MakeWindow();
  // A class stays registered while a window uses it. Once the window is destroyed the first call
  // succeeds, and a repeat reports that the class does not exist.
  EXPECT_FALSE(UnregisterClass(kClass, ModuleInstance()));
  EXPECT_EQ(pf::os::GetLastError(), kErrorClassHasWindows);
  ASSERT_TRUE(DestroyWindow(w));
  EXPECT_TRUE(UnregisterClass(kClass, ModuleInstance()));
  EXPECT_FALSE(UnregisterClass(kClass, ModuleInstance()));
  EXPECT_EQ(pf::os::GetLastError(), kErrorClassDoesNotExist);
}

TEST_F(WindowTest, RectanglesStyleAndPosition) {
  const uint32_t windowed = kWsVisible | kWsCaption | kWsSysMenu | kWsMinimizeBox;
  const HWnd w = MakeWindow(windowed, kWsExClientEdge);
  Rect outer, client;
  ASSERT_TRUE(GetWindowRect(w, &outer));
  ASSERT_TRUE(GetClientRect(w, &client));
  // 640 x 480 is the size a window gets when its description names none.
  EXPECT_EQ(outer.right - outer.left, 640);
  EXPECT_EQ(outer.bottom - outer.top, 480);
  // Caption frame 3 + 3 wide and 26 + 3 high, client edge 2 on each side.
  EXPECT_EQ(client.right, 640 - 10);
  // Across, 3 + 3 + 2 + 2 = 10 is lost; down, 26 + 3 + 2 + 2 = 33.
  EXPECT_EQ(client.bottom, 480 - 33);

  // Position and size are of the outer rectangle: 100 + 1290 = 1390 and 50 + 753 = 803. Taking off
  // 10 and 33 leaves a client area of exactly 1280 x 720.
  ASSERT_TRUE(SetWindowPos(w, InsertAfter::kNoTopMost, 100, 50, 1290, 753, kSwpShowWindow));
  ASSERT_TRUE(GetWindowRect(w, &outer));
  EXPECT_EQ(outer.left, 100);
  EXPECT_EQ(outer.top, 50);
  EXPECT_EQ(outer.right, 1390);
  EXPECT_EQ(outer.bottom, 803);
  ASSERT_TRUE(GetClientRect(w, &client));
  EXPECT_EQ(client.right, 1280);
  EXPECT_EQ(client.bottom, 720);
  // The two flags make the zero position and size ignored, so only the top-most state changes.
  ASSERT_TRUE(SetWindowPos(w, InsertAfter::kTopMost, 0, 0, 0, 0, kSwpNoMove | kSwpNoSize));
  ASSERT_TRUE(GetWindowRect(w, &outer));
  EXPECT_EQ(outer.left, 100);
  EXPECT_EQ(outer.right, 1390);
  WindowScript::WindowState state;
  ASSERT_TRUE(script_.State(w, &state));
  EXPECT_TRUE(state.topMost);
  EXPECT_EQ(state.title, "\xa4\xa4");

  // A popup has no frame: the client is the whole window.
  EXPECT_EQ(SetStyle(w, kWsPopup | kWsVisible | kWsSysMenu), windowed);
  ASSERT_TRUE(GetClientRect(w, &client));
  EXPECT_EQ(client.right, 1290 - 4);  // only the client edge is left
  EXPECT_EQ(SetStyle(HWnd{}, 0), 0u);
  EXPECT_EQ(pf::os::GetLastError(), kErrorInvalidWindowHandle);
}

// Queued answers are used in order, one per box. With the queue empty, a Yes/No box answers No and
// an OK box answers OK. Every box is recorded with its text, type and answer, whether or not the
// answer was scripted.
TEST_F(WindowTest, MessageBoxAnswersFromTheQueueThenDefaults) {
  const HWnd w = MakeWindow();
  script_.NextMessageBox(kIdYes).NextMessageBox(kIdNo);
  EXPECT_EQ(MessageBox(w, "a", "b", kMbYesNo), kIdYes);
  EXPECT_EQ(MessageBox(w, "c", "d", kMbYesNo), kIdNo);
  EXPECT_EQ(MessageBox(w, "e", "f", kMbYesNo), kIdNo);  // default
  EXPECT_EQ(MessageBox(w, "g", "h", kMbOk), kIdOk);
  const auto& boxes = script_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, "a");
  EXPECT_EQ(boxes[0].caption, "b");
  EXPECT_EQ(boxes[2].answer, kIdNo);
  EXPECT_EQ(boxes[3].type, kMbOk);
}

// Pass 1 takes the activation, so the closes set for passes 2 and 3 each arrive on time. The first
// is answered No and the window stays; the second is answered Yes and destroys it.
TEST_F(WindowTest, CloseAnsweredNoKeepsTheWindow) {
  g_log.askOnClose = true;
  const HWnd w = MakeWindow();
  script_.Close(2).Close(3).NextMessageBox(kIdNo).NextMessageBox(kIdYes);
  Pump();
  Pump();
  EXPECT_EQ(g_log.closeAnswer, kIdNo);
  Rect r;
  EXPECT_TRUE(GetWindowRect(w, &r));
  Pump();
  EXPECT_EQ(g_log.closeAnswer, kIdYes);
  EXPECT_FALSE(GetWindowRect(w, &r));
}

TEST_F(WindowTest, DesktopSizeIsConfigurable) {
  EXPECT_EQ(GetDesktopSize().width, 1920);
  EXPECT_EQ(GetDesktopSize().height, 1080);
  script_.SetDesktop(1280, 1024);
  EXPECT_EQ(GetDesktopSize().width, 1280);
  EXPECT_EQ(GetDesktopSize().height, 1024);
}

TEST_F(WindowTest, CursorCallsAreRecorded) {
  // The result is a display counter that starts at 0: hiding gives -1 and showing brings it back
  // to 0.
  EXPECT_EQ(ShowCursor(false), -1);
  EXPECT_EQ(ShowCursor(true), 0);
  const Rect clip{0, 0, 800, 600};
  EXPECT_TRUE(ClipCursor(&clip));
  EXPECT_TRUE(script_.Cursor().clipped);
  // A null rectangle lifts the clipping.
  EXPECT_TRUE(ClipCursor(nullptr));
  EXPECT_FALSE(script_.Cursor().clipped);
  // Returns the cursor that was set before, and the arrow is the starting one.
  EXPECT_EQ(SetCursor(Cursor::kNone), Cursor::kArrow);
  EXPECT_EQ(script_.Cursor().cursor, Cursor::kNone);
}

struct FramesCase {
  int32_t frames;
};

// A limit of N lets N passes go by and closes in pass N + 1: 0 closes in pass 1 and 4 in pass 5.
// The loop runs two passes further, so a repeated close would be noticed.
TEST_F(WindowTest, FramesLimitPostsOneCloseAfterNPasses) {
  for (const FramesCase c : {FramesCase{0}, FramesCase{1}, FramesCase{4}}) {
    SCOPED_TRACE(c.frames);
    Sandbox sandbox;
    pf::Config config = pf::GetConfig();
    config.frames = c.frames;
    // The library takes its configuration from Init, so the changed copy has to be handed back.
    // The inner sandbox restores the former one at the end of the round.
    pf::Init(config);
    g_log = ProcLog{};
    g_log.askOnClose = true;  // a windowed game asks first; the scripted run must still end
    const HWnd w = MakeWindow(kWsCaption);  // not visible: nothing else queued
    uint64_t closedAt = 0;
    for (uint64_t pass = 1; pass <= static_cast<uint64_t>(c.frames) + 3; ++pass) {
      Msg m;
      if (Pump(&m) && m.message == kWmClose) {
        EXPECT_EQ(closedAt, 0u) << "a second close";
        closedAt = pass;
      }
    }
    EXPECT_EQ(closedAt, static_cast<uint64_t>(c.frames) + 1);
    // No answer was queued, and a Yes/No box would normally default to No; the box raised by the
    // frames close is answered Yes so that the run can end.
    EXPECT_EQ(g_log.closeAnswer, kIdYes);
    Rect r;
    EXPECT_FALSE(GetWindowRect(w, &r));
  }
}

// A runaway poster must not eat the memory: past 10,000 waiting messages
// posting fails. The PF_FRAMES close is not lost to a full queue; it goes in
// once there is room, so a scripted run still ends.
TEST_F(WindowTest, TheQueueHoldsTenThousandMessagesAndTheFramesCloseWaitsForRoom) {
  pf::Config config = pf::GetConfig();
  config.frames = 0;
  pf::Init(config);
  MakeWindow(kWsCaption);  // not visible: nothing else queued
  constexpr size_t kLimit = 10000;
  // Five more than fit: those are refused when pass 1 queues them.
  for (size_t i = 0; i < kLimit + 5; ++i) script_.Post(1, kWmSetCursor);
  Msg m;
  ASSERT_TRUE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));
  EXPECT_EQ(m.message, kWmSetCursor);
  // 10,000 were queued and one was handed out, which leaves 9,999.
  EXPECT_EQ(script_.QueuedMessages(), kLimit - 1);

  size_t closes = 0;
  // Counts the message already taken above. Messages are not dispatched in this loop; dispatching
  // the close would destroy the window and add a quit message to the count.
  size_t handedOut = 1;
  while (PeekMessage(&m, HWnd{}, 0, 0, kPmRemove)) {
    ++handedOut;
    if (m.message == kWmClose) ++closes;
  }
  EXPECT_EQ(closes, 1u);
  // The 10,000 posted messages that fitted plus the one close.
  EXPECT_EQ(handedOut, kLimit + 1);
}

// A scripted answer beats the automatic Yes of the frames close: the No is used and the window
// stays.
TEST_F(WindowTest, FramesCloseYieldsToAQueuedAnswer) {
  pf::Config config = pf::GetConfig();
  config.frames = 0;
  pf::Init(config);
  g_log.askOnClose = true;
  const HWnd w = MakeWindow(kWsCaption);
  script_.NextMessageBox(kIdNo);
  Pump();
  EXPECT_EQ(g_log.closeAnswer, kIdNo);
  Rect r;
  EXPECT_TRUE(GetWindowRect(w, &r));
  // An unrelated box later is not answered for the close.
  EXPECT_EQ(MessageBox(w, "x", "y", kMbYesNo), kIdNo);
}

TEST_F(WindowTest, OwnWindowRestoreAndForeground) {
  const HWnd w = MakeWindow();
  EXPECT_EQ(FindWindow(kClass), w);
  // The class matches in any ASCII case, and a title, when given, must match as well.
  EXPECT_EQ(FindWindow("PFTESTCLASS", "\xa4\xa4"), w);
  EXPECT_FALSE(FindWindow(kClass, "other title"));
  EXPECT_EQ(GetLastActivePopup(w), w);
  script_.Minimize(2);
  // The first pass takes the activation and the second the minimise event, which leaves the queue
  // empty for the checks below.
  Pump();
  Pump();
  ASSERT_TRUE(IsIconic(w));
  // The window is restored at once; the size and activation messages that report it only wait in
  // the queue, in that order.
  ASSERT_TRUE(Restore(w));
  EXPECT_FALSE(IsIconic(w));
  Msg m;
  ASSERT_TRUE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));
  EXPECT_EQ(m.message, kWmSize);
  EXPECT_EQ(m.wParam, kSizeRestored);
  ASSERT_TRUE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));
  EXPECT_EQ(m.message, kWmActivate);
  EXPECT_EQ(m.wParam, kWaActive);
  // Already active: bringing it to the front sends nothing more.
  EXPECT_TRUE(SetForeground(w));
  EXPECT_EQ(script_.QueuedMessages(), 0u);
}

// Lets one process play both sides of the single-instance check. The pretended window comes into
// being at the first FindWindow, starts minimised and keeps its handle in later searches.
TEST_F(WindowTest, PretendedOtherInstanceIsFoundAndRaised) {
  script_.PretendOtherInstance(true);
  EXPECT_FALSE(script_.OtherInstanceWindow());
  const HWnd other = FindWindow(kClass);
  ASSERT_TRUE(other);
  EXPECT_EQ(script_.OtherInstanceWindow(), other);
  EXPECT_EQ(FindWindow(kClass), other);
  EXPECT_TRUE(IsIconic(other));
  const HWnd popup = GetLastActivePopup(other);
  EXPECT_TRUE(Restore(other));
  EXPECT_TRUE(SetForeground(other));
  EXPECT_TRUE(SetForeground(popup));
  EXPECT_FALSE(IsIconic(other));
  WindowScript::WindowState state;
  ASSERT_TRUE(script_.State(other, &state));
  EXPECT_TRUE(state.otherProcess);
  EXPECT_EQ(state.restoreCalls, 1u);
  // The requests through the window and through its popup are counted together.
  EXPECT_EQ(state.foregroundCalls, 2u);
  // Nothing of another process can be destroyed or moved from here.
  EXPECT_FALSE(DestroyWindow(other));
  EXPECT_EQ(pf::os::GetLastError(), pf::os::kErrorAccessDenied);
  // A window of this process is still found first.
  const HWnd own = MakeWindow();
  EXPECT_EQ(FindWindow(kClass), own);
}

TEST_F(WindowTest, NothingFoundWithoutAnotherInstance) {
  EXPECT_FALSE(FindWindow(kClass));
  EXPECT_FALSE(FindWindow(nullptr));
  EXPECT_FALSE(Restore(HWnd{}));
  // A handle that was never given out is refused like a dead one.
  EXPECT_FALSE(SetForeground(HWnd{0x12345}));
  EXPECT_EQ(pf::os::GetLastError(), kErrorInvalidWindowHandle);
  Msg m;
  // A null message pointer gives false instead of a crash.
  EXPECT_FALSE(PeekMessage(nullptr, HWnd{}, 0, 0, kPmRemove));
  EXPECT_FALSE(PeekMessage(&m, HWnd{}, 0, 0, kPmRemove));
}

}  // namespace
