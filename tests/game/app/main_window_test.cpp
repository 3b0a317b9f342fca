// The game window on the record window: its creation, the window
// procedure's answers to close, size, activation, cursor and system
// commands, the one-message pump and the hand-over to a running copy.

#include "game/app/main_window.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/memory/render_lock.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/display_modes.h"
#include "game/app/game_settings.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/app/input_devices.h"
#include "game/app/input_maps.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/screen_render_textures.h"
#include "pf/com.h"
#include "pf/input.h"
#include "platform/testkit/input_script.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace wnd = pf::wnd;

namespace {

// The device context and the game system are globals shared by the tests, so both are reset before
// each test. A test changes their fields directly to set up a mode, then reads the outcome from
// them or from the scripted window.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBuiltinTextImages();
    ASSERT_TRUE(ValidateBuiltinTextTables());
    InitGameSystem(GetGameSystem());
    InitDeviceContext(GetDeviceContext());
  }

  void TearDown() override {
    // This also runs after tests that have already destroyed their window, so destroying must
    // accept a context without one.
    DestroyMainWindow(GetDeviceContext());
    InitGameSystem(GetGameSystem());
  }

  void Create(bool windowed) {
    CDeviceLostResolver* context = GetDeviceContext();
    context->windowed = windowed ? 1 : 0;
    // A failed ASSERT leaves this helper but not the test that called it, which then goes on with
    // an empty window handle.
    ASSERT_TRUE(CreateMainWindow(wnd::ModuleInstance(), context));
    ASSERT_TRUE(context->window);
  }

  // Pumps until the scripted events and the queue are used up.
  void PumpAll() {
    // One pass handles one message, so a single call would leave follow-up messages queued;
    // sixteen is a fixed bound that exceeds what these tests script.
    for (int pass = 0; pass < 16; ++pass) PumpMessages();
  }

  CDeviceLostResolver* Context() { return GetDeviceContext(); }

  // WM_DESTROY waits 100 ms of real time.
  pf::testkit::Sandbox sandbox_{pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}};
  // Declared after the sandbox, so it is constructed inside it and destroyed before it.
  pf::testkit::WindowScript script_;
};

TEST_F(MainWindowTest, TheWindowCarriesTheClassTitleAndStyleOfItsMode) {
  const struct {
    bool windowed;
    uint32_t style;
  } cases[] = {{true, wnd::kWsVisible | wnd::kWsCaption | wnd::kWsSysMenu | wnd::kWsMinimizeBox},
               {false, wnd::kWsPopup | wnd::kWsVisible | wnd::kWsSysMenu}};
  for (const auto& c : cases) {
    Create(c.windowed);
    pf::testkit::WindowScript::WindowState state;
    ASSERT_TRUE(script_.State(Context()->window, &state));
    EXPECT_EQ(state.className, kMainWindowClassName);
    EXPECT_EQ(state.title, GetBuiltinSettingText(kWindowTitleTextRow));
    EXPECT_EQ(state.style, c.style);
    EXPECT_EQ(state.exStyle, wnd::kWsExClientEdge);
    // The one message pass took the creation's activation.
    EXPECT_EQ(Context()->active, 1);
    DestroyMainWindow(Context());
    // Destroying must also unregister the window class; the second round of this loop registers
    // the same name again for the other mode.
    EXPECT_FALSE(wnd::FindClassInfo(wnd::ModuleInstance(), kMainWindowClassName));
    // Each COM initialisation made during creation has to be balanced by the destruction, or the
    // depth would grow with every window.
    EXPECT_EQ(pf::com::InitializeDepth(), 0u);
  }
}

// One close request and its expected outcome. An empty answer means that no message box reply is
// scripted, quitBefore marks the game as quitting before the request arrives, and asks and closes
// are the expectations.
struct CloseCase {
  const char* name;
  bool windowed;
  std::optional<int32_t> answer;
  bool quitBefore;
  bool asks;
  bool closes;

  // Lets the test framework print the case name in a failure instead of the raw bytes of the
  // struct.
  friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
};

class CloseTest : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, ClosingAsksOnlyInWindowedMode) {
  const CloseCase& c = GetParam();
  Create(c.windowed);
  // Kept in a local because a close empties the context's handle, while the script still has to be
  // asked about the old window.
  const wnd::HWnd window = Context()->window;
  if (c.quitBefore) GetGameSystem()->RequestQuit();
  if (c.answer) script_.NextMessageBox(*c.answer);
  // Pumps() counts the passes already made, so adding one schedules the close for the next pass.
  script_.Close(script_.Pumps() + 1);
  PumpAll();

  const auto& boxes = script_.MessageBoxes();
  ASSERT_EQ(boxes.size(), c.asks ? 1u : 0u);
  if (c.asks) {
    EXPECT_EQ(boxes[0].text, GetBuiltinSettingText(kCloseQuestionTextRow));
    EXPECT_EQ(boxes[0].caption, GetBuiltinSettingText(kWindowTitleTextRow));
    EXPECT_EQ(boxes[0].type, wnd::kMbYesNo);
  }
  pf::testkit::WindowScript::WindowState state;
  EXPECT_EQ(script_.State(window, &state), !c.closes);
  // In the last case the flag is true because the test set it, not because of the close; the
  // window itself has to survive there.
  EXPECT_EQ(GetGameSystem()->IsQuitting(), c.closes || c.quitBefore);
  EXPECT_EQ(Context()->destroyed, c.closes ? 1 : 0);
  EXPECT_EQ(static_cast<bool>(Context()->window), !c.closes);
}

// The last case scripts a Yes that must stay unused: if the question were still asked while
// quitting, that answer would close the window and the test would notice.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseTest,
    ::testing::Values(CloseCase{"WindowedNoKeepsRunning", true, wnd::kIdNo, false, true, false},
                      CloseCase{"WindowedYesQuits", true, wnd::kIdYes, false, true, true},
                      CloseCase{"FullScreenDoesNotAsk", false, std::nullopt, false, false, true},
                      CloseCase{"IgnoredOnceQuitting", true, wnd::kIdYes, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, SizeAndActivationFollowTheWindowMode) {
  // The modes differ on two points. Restoring reactivates a windowed game but leaves a full-screen
  // one inactive until WM_ACTIVATE arrives, and deactivation clears the flag in full screen while
  // a windowed game keeps running in the background. Minimising clears it in both.
  const struct {
    const char* name;
    bool windowed;
    uint32_t message;
    wnd::WParam wParam;
    uint8_t activeBefore;
    uint8_t activeAfter;
  } cases[] = {
      {"MinimisedWindowed", true, wnd::kWmSize, wnd::kSizeMinimized, 1, 0},
      {"MinimisedFullScreen", false, wnd::kWmSize, wnd::kSizeMinimized, 1, 0},
      {"RestoredWindowed", true, wnd::kWmSize, wnd::kSizeRestored, 0, 1},
      {"MaximisedWindowed", true, wnd::kWmSize, wnd::kSizeMaximized, 0, 1},
      {"RestoredFullScreen", false, wnd::kWmSize, wnd::kSizeRestored, 0, 0},
      {"ActivatedByClick", false, wnd::kWmActivate, wnd::kWaClickActive, 0, 1},
      {"DeactivatedWindowed", true, wnd::kWmActivate, wnd::kWaInactive, 1, 1},
      {"DeactivatedFullScreen", false, wnd::kWmActivate, wnd::kWaInactive, 1, 0},
  };
  for (const auto& c : cases) {
    Context()->windowed = c.windowed ? 1 : 0;
    Context()->active = c.activeBefore;
    // Calling the procedure directly with an empty handle bypasses the queue, so the context's two
    // fields are the whole input state.
    WndProc(wnd::HWnd{}, c.message, c.wParam, 0);
    EXPECT_EQ(Context()->active, c.activeAfter) << c.name;
  }
}

// What losing the window does to the running screen, by the game-mode
// flags and the screen's flag word.
TEST_F(MainWindowTest, LosingTheWindowEndsOrPausesTheRunningScreen) {
  // An empty screen that is not done by itself, so a change of its result code comes from the
  // window procedure.
  struct Screen : CFrame {
    void Update() override {}
    void PrepareDraw() override {}
    bool IsDone() override { return false; }
    void Draw() override {}
  };
  // Mode flag 0x2 takes precedence and ends the screen with result 2. Otherwise a full-screen
  // deactivation requests 0x60, provided the screen has flag 2 and none of the mode bits 0x20,
  // 0x80 and 0x100 is set. Minimising without flag 0x2 requests nothing, and deactivating a
  // windowed game changes nothing even under 0x2.
  const struct {
    const char* name;
    bool windowed;
    uint32_t message;
    wnd::WParam wParam;
    uint32_t modeFlags;
    uint32_t screenFlags;
    int32_t result;
    uint32_t pauseRequest;
  } cases[] = {
      {"MinimisedUnderFlag2Ends", true, wnd::kWmSize, wnd::kSizeMinimized, 0x2, 0, 2, 0},
      {"MinimisedWithoutFlag2Runs", true, wnd::kWmSize, wnd::kSizeMinimized, 0, 2, 0, 0},
      {"DeactivatedUnderFlag2Ends", false, wnd::kWmActivate, wnd::kWaInactive, 0x2, 2, 2, 0},
      {"DeactivatedSceneBeginsThePause", false, wnd::kWmActivate, wnd::kWaInactive, 0, 2, 0, 0x60},
      {"DeactivatedScenePausedAlready", false, wnd::kWmActivate, wnd::kWaInactive, 0x100, 2, 0, 0},
      {"DeactivatedScenePauseRequested", false, wnd::kWmActivate, wnd::kWaInactive, 0x20, 2, 0, 0},
      {"DeactivatedSceneThatMayNotPause", false, wnd::kWmActivate, wnd::kWaInactive, 0x80, 2, 0, 0},
      {"DeactivatedOtherScreen", false, wnd::kWmActivate, wnd::kWaInactive, 0, 4, 0, 0},
      {"DeactivatedWindowed", true, wnd::kWmActivate, wnd::kWaInactive, 0x2, 2, 0, 0},
  };
  Screen screen;
  // The global now points at a stack object, so it has to be cleared before this function returns.
  GetGameSystem()->currentFrame.store(&screen);
  for (const auto& c : cases) {
    // Starting each case from a fresh state removes the pause request left by the previous one;
    // the 0x60 would otherwise carry over.
    GameModeState* state = InitGameModeState();
    state->flagsA.store(c.modeFlags);
    screen.flags = c.screenFlags;
    screen.resultCode.store(0);
    Context()->windowed = c.windowed ? 1 : 0;
    WndProc(wnd::HWnd{}, c.message, c.wParam, 0);
    EXPECT_EQ(screen.resultCode.load(), c.result) << c.name;
    EXPECT_EQ(state->setRequestA.load(), c.pauseRequest) << c.name;
  }
  GetGameSystem()->currentFrame.store(nullptr);
  InitGameModeState();
}

TEST_F(MainWindowTest, CursorAndSystemCommandAnswers) {
  Create(false);
  const wnd::HWnd window = Context()->window;
  // Returning 1 tells the system that the cursor has been dealt with, so it does not put the class
  // cursor back over the hidden one.
  EXPECT_EQ(WndProc(window, wnd::kWmSetCursor, 0, 0), 1);
  EXPECT_EQ(script_.Cursor().cursor, wnd::Cursor::kNone);
  // The mode is read from the context at each message, so flipping the field is enough; the window
  // need not be created again.
  Context()->windowed = 1;
  EXPECT_EQ(WndProc(window, wnd::kWmSetCursor, 0, 0), 0);

  // The low four bits of a system command are the system's own.
  EXPECT_EQ(WndProc(window, wnd::kWmSysCommand, wnd::kScScreenSave, 0), 1);
  // Masking the low bits turns 0xF172 back into 0xF170, the monitor power command. An exact
  // comparison would let this one through, and the display could switch off during play.
  EXPECT_EQ(WndProc(window, wnd::kWmSysCommand, wnd::kScMonitorPower | 2, 0), 1);
  EXPECT_EQ(WndProc(window, wnd::kWmSysCommand, 0xF020, 0), 0);  // minimise goes to the default
}

TEST_F(MainWindowTest, APumpPassHandlesOneMessage) {
  Create(true);
  // All three events are due on the same pass. The first pass queues them and handles one, leaving
  // two; draining the queue in one go would leave none.
  const uint64_t next = script_.Pumps() + 1;
  script_.Deactivate(next).Activate(next).KillFocus(next);
  PumpMessages();
  EXPECT_EQ(script_.QueuedMessages(), 2u);
  PumpMessages();
  PumpMessages();
  EXPECT_EQ(script_.QueuedMessages(), 0u);
}

// Losing the focus clears the keyboard before the next poll reads it; the
// window's destruction releases the input interface.
TEST_F(MainWindowTest, LosingTheFocusClearsTheKeyboard) {
  Create(true);
  ASSERT_TRUE(CreateDirectInput(Context()));
  InitInputMaps();
  EnsureInputState();
  pf::testkit::InputScript input;
  // The key goes down at the next keyboard poll and the script does not release it, so a later
  // "up" reading has to come from the focus loss.
  input.Key(input.KeyboardPolls() + 1, pf::input::kDikA, true);
  PollInputDevices();
  ASSERT_TRUE(IsKeyDown(pf::input::kDikA));
  script_.KillFocus(script_.Pumps() + 1);
  PumpAll();
  PollInputDevices();
  EXPECT_FALSE(IsKeyDown(pf::input::kDikA));
  ReleaseInputState();
  DestroyMainWindow(Context());
  EXPECT_EQ(Context()->input, nullptr);
}

TEST_F(MainWindowTest, AnOversizedWindowFillsTheDesktopAtTheOrigin) {
  script_.SetDesktop(1280, 720);
  Create(true);
  // The outer size is clamped to the desktop, which is why the rectangle ends at exactly 1280 and
  // 720 and not at the requested client size plus a frame.
  ResizeAndCentreWindow(4000, 3000, 0);
  pf::testkit::WindowScript::WindowState state;
  ASSERT_TRUE(script_.State(Context()->window, &state));
  EXPECT_EQ(state.rect.left, 0);
  EXPECT_EQ(state.rect.top, 0);
  EXPECT_EQ(state.rect.right, 1280);
  EXPECT_EQ(state.rect.bottom, 720);

  // A fitting client area is centred with its frame around it.
  ResizeAndCentreWindow(640, 480, 0);
  ASSERT_TRUE(script_.State(Context()->window, &state));
  wnd::Rect client;
  ASSERT_TRUE(wnd::GetClientRect(Context()->window, &client));
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  // The requested size is the client area, but centring uses the larger outer rectangle. If the
  // frame made the window 656 wide, left would be (1280 - 656) / 2 = 312, not the 320 that the
  // client width gives.
  EXPECT_EQ(state.rect.left, (1280 - (state.rect.right - state.rect.left)) / 2);
  EXPECT_EQ(state.rect.top, (720 - (state.rect.bottom - state.rect.top)) / 2);
}

TEST_F(MainWindowTest, ARunningCopyIsRestoredAndBroughtToTheFront) {
  // True means that no other copy was found and this one may go on starting; false means that the
  // running copy was brought forward instead.
  EXPECT_TRUE(ActivateExistingInstance());

  script_.PretendOtherInstance(true);
  EXPECT_FALSE(ActivateExistingInstance());
  pf::testkit::WindowScript::WindowState state;
  ASSERT_TRUE(script_.State(script_.OtherInstanceWindow(), &state));
  EXPECT_EQ(state.restoreCalls, 1u);
  // The restore is expected exactly once, whereas bringing the window to the front may take more
  // than one call.
  EXPECT_GE(state.foregroundCalls, 1u);
}

}  // namespace

namespace {

// The window procedure's focus loss on a real (recording) device: under
// game-mode flag 0x100 (a paused scene) the render targets are saved, as
// the device is about to be lost; otherwise nothing is kept.
class WindowFocusTargetsTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    InitSettingsDefaults(GetGameSettings());
    context_ = GetDeviceContext();
    InitDeviceContext(context_);
    // The window belongs to the base fixture and the context merely refers to it, so teardown
    // resets the context before the base class takes its window down.
    context_->window = window_;
    ASSERT_EQ(CreateD3DDevice(context_), pf::S_OK);
    // The resolver has to be in the parameters before the device is made, because MakeDevice reads
    // them.
    param_.reset.resolver = context_;
    ASSERT_NE(MakeDevice(), nullptr);
    context_->creation = device_->GetCreateParam();
    context_->creation.d3d = device_->GetD3D();
    CreateRenderLock();
    ASSERT_TRUE(CreateScreenRenderTextures(GetScreenWidth(), GetRenderHeight(), false));
  }
  void TearDown() override {
    // The screen textures and saved targets hold device resources, so both go before the base
    // class releases the device. The saved ones are released while the context still refers to
    // them.
    DestroyScreenRenderTextures();
    ReleaseSavedTargets(context_);
    InitDeviceContext(context_);
    DestroyRenderLock();
    InitGameModeState();
    GfxDeviceTest::TearDown();
  }
  CDeviceLostResolver* context_ = nullptr;
};

TEST_F(WindowFocusTargetsTest, LosingTheFocusWhilePausedSavesTheTargets) {
  for (const uint32_t modeFlags : {0x100u, 0x0u, 0x80u}) {
    SCOPED_TRACE(modeFlags);
    InitGameModeState()->flagsA.store(modeFlags);
    // The first round leaves saved targets behind; without this release the rounds for 0x0 and
    // 0x80 would find them and fail.
    ReleaseSavedTargets(context_);
    WndProc(pf::wnd::HWnd{}, pf::wnd::kWmKillFocus, 0, 0);
    EXPECT_EQ(context_->savedTargets[0] != nullptr, modeFlags == 0x100u);
  }
}

}  // namespace
