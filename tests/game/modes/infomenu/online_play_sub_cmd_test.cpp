// The info menu's online sub-command and its guest wait window: the
// notice text a row of the archive is put into without being read as a
// format, the wait window's opening, its closing of its own accord (once),
// its cancel and leave question, and each sub-command's way to its end
// with what it writes into the battle request.

#include "game/modes/infomenu/online_play_sub_cmd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "engine/core/system_message_answer.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_request.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// Checks the text of the guest wait notice, then the wait window by itself, then the sub-command
// that owns such a window as guestWait. Both report their end through a callback that the fixtures
// count, in closes_ for the window and returns_ for the command. Nothing advances between calls:
// states move on only through Update, an answer handler or a new opening. A sub-command opens only
// from the closed state, so tests that open it repeatedly put menuState back first. The battle
// request, the mode flags and the platform message answer are global and are reset around each
// command test.
TEST(GuestWaitNoticeTest, OnlyTheFirstStringMarkTakesTheRole) {
  struct Case {
    const char* format;
    size_t size;
    std::string expected;
  };
  // The size counts the terminator: 8 leaves room for the seven letters of "Waiting", and 3 for
  // "ho". Marks other than the first %s, and a lone percent sign at the end, are copied as plain
  // text.
  const Case cases[] = {
      {"Waiting for %s.", 64, "Waiting for host."},
      {"%d %s %s %n", 64, "%d host %s %n"},
      {"100%", 64, "100%"},
      {nullptr, 64, ""},
      {"Waiting for %s.", 8, "Waiting"},
      {"%s", 3, "ho"},
  };
  for (const Case& c : cases) {
    char out[64];
    FormatGuestWaitNotice(c.format, "host", out, c.size);
    EXPECT_EQ(std::string(out), c.expected) << (c.format != nullptr ? c.format : "null");
  }
  // A size of 1 has room for the terminator alone. The buffer starts as 'x' so that the write can
  // be seen.
  char one[1] = {'x'};
  FormatGuestWaitNotice("%s", "host", one, 1);
  EXPECT_EQ(one[0], '\0');
  // There is no result to compare; with a null output the call only has to return.
  FormatGuestWaitNotice("%s", "host", nullptr, 8);
}

class GuestWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWindowCallback(&window_, &closes_, [](void* n) { ++*static_cast<int32_t*>(n); });
    Sounds().clear();
    ui_->playSystemSe = [](int32_t id, float) { Sounds().push_back(id); };
  }
  // The sound callback captures nothing, so the list it fills is reached through a static
  // function. One vector serves all tests of the fixture, hence the clear in SetUp.
  static std::vector<int32_t>& Sounds() {
    static std::vector<int32_t> sounds;
    return sounds;
  }
  COnlineGuestWaitWin window_;
  int32_t closes_ = 0;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(GuestWaitTest, TheWindowClosesItselfOnceUnlessHolding) {
  window_.OpenWait(1);
  EXPECT_EQ(window_.waitState, kGuestWaitOpening);
  EXPECT_TRUE(window_.IsInTransition());
  window_.Update();
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(window_.closedItself, 1);
  EXPECT_EQ(window_.shown, 0);
  EXPECT_EQ(window_.waitState, kGuestWaitClosing);
  // Eight updates are more than the closing needs. The surplus steps show that a closed window
  // stays closed and doesn't call back again.
  for (int32_t i = 0; i < 8; ++i) window_.Update();
  EXPECT_EQ(window_.waitState, kGuestWaitClosed);
  EXPECT_FALSE(window_.IsInTransition());
  EXPECT_EQ(closes_, 1) << "a closed window calls nobody";

  window_.OpenWait(kGuestWaitHolding);
  for (int32_t i = 0; i < 12; ++i) window_.Update();
  EXPECT_EQ(window_.waitState, kGuestWaitOpen);
  EXPECT_EQ(window_.shown, 1);
  EXPECT_EQ(closes_, 1);

  // Mode 2 counts its second counter in the step that closes it.
  window_.OpenWait(2);
  window_.Update();
  EXPECT_EQ(window_.secondCounter, 1);
  EXPECT_EQ(closes_, 2);

  // Modes outside 0..8 are refused.
  window_.OpenWait(kGuestWaitHolding);
  window_.OpenWait(9);
  EXPECT_EQ(window_.mode, kGuestWaitHolding);
}

TEST_F(GuestWaitTest, TheNoticeIsDrawnInAllButTheQuietModes) {
  struct Case {
    int32_t mode;
    bool drawn;
  };
  for (const Case c : {Case{0, true}, Case{3, false}, Case{6, false}, Case{7, true}}) {
    COnlineGuestWaitWin window;
    // Hidden by hand first, so the text can be visible afterwards only if Draw has shown it.
    window.noticeText.SetHidden(true);
    window.OpenWait(c.mode);
    window.Draw();
    EXPECT_EQ(!window.noticeText.IsHidden(), c.drawn) << c.mode;
  }
  COnlineGuestWaitWin closed;
  closed.noticeText.SetHidden(true);
  closed.Draw();
  EXPECT_TRUE(closed.noticeText.IsHidden());
}

TEST_F(GuestWaitTest, CancelClosesInModeZeroAndAsksInModeFour) {
  ScopedProgramHeap heap{1u << 20};
  ASSERT_TRUE(heap.ok());
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  PadStateBlock* pads = GetPadStateBlock();
  const uint32_t cancel = GetButtonMaskB(pads);
  // Sets the fresh bits for a single Input call and clears them again, so no press carries over
  // into the next step.
  const auto press = [&](uint32_t bits) {
    pads->pads[0].pressed = bits;
    const bool taken = window_.Input();
    pads->pads[0].pressed = 0;
    return taken;
  };
  EXPECT_FALSE(press(cancel)) << "closed";
  window_.OpenWait(0);
  EXPECT_FALSE(press(0));
  // The lock makes the window leave the key alone even in a mode where cancel works; the same
  // press is taken as soon as the lock is lifted.
  window_.inputLocked = 1;
  EXPECT_FALSE(press(cancel));
  window_.inputLocked = 0;
  EXPECT_TRUE(press(cancel));
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(window_.closedItself, 1);
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{kUiSeCancel}));

  // In this mode cancel is taken and heard, but the close callback waits for the answer. Answer 3
  // keeps the window asking, and answer 2 moves it on to the leaving mode.
  window_.OpenWait(kGuestWaitAsking);
  EXPECT_TRUE(press(cancel));
  EXPECT_EQ(closes_, 1) << "the question first";
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{kUiSeCancel, kUiSeCancel}));
  window_.OnLeaveAnswer(3);
  EXPECT_EQ(window_.mode, kGuestWaitAsking);
  window_.OnLeaveAnswer(2);
  EXPECT_EQ(window_.mode, kGuestWaitLeaving);

  window_.OpenWait(kGuestWaitNoInput);
  EXPECT_FALSE(press(cancel));
  // The pad block must go before the local heap does at the end of the scope.
  DestroyPadStateBlock();
}

class OnlinePlaySubCmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGameModeState();
    ClearSystemMessageAnswer();
    ResetBattleRequest();
    command_.SetUp();
    SetWindowCallback(&command_, &returns_, [](void* n) { ++*static_cast<int32_t*>(n); });
  }
  void TearDown() override {
    // The mode flags are global, so a bit set by one test would otherwise still be there for the
    // tests that follow.
    GetGameModeState()->flagsA.store(0);
    ClearSystemMessageAnswer();
  }
  // The sub-command number has to be set before Open, which chooses the action from it.
  void OpenSub(int32_t sub) {
    command_.subCommand = sub;
    command_.Open(1, 0, 0);
  }

  CBaseOnlinePlaySubCmd command_;
  int32_t returns_ = 0;
};

TEST_F(OnlinePlaySubCmdTest, ThePeerGoneNoticeEndsOnceNoPlatformMessageIsUp) {
  OpenSub(0);
  EXPECT_EQ(command_.menuState, kSubMenuOpening);
  EXPECT_EQ(command_.action, kOnlineActionPeerGone);
  // While a platform message is up, Update marks the notice as shown but doesn't finish. The first
  // Update after the message has gone calls back and starts the closing, and one more reaches the
  // closed state.
  GetSystemMessageAnswer()->open = 1;
  command_.Update();
  EXPECT_EQ(command_.noticeShown, 1);
  EXPECT_EQ(returns_, 0);
  GetSystemMessageAnswer()->open = 0;
  command_.Update();
  EXPECT_EQ(returns_, 1);
  EXPECT_EQ(command_.action, kOnlineActionNone);
  EXPECT_EQ(command_.menuState, kSubMenuClosing);
  command_.Update();
  EXPECT_EQ(command_.menuState, kSubMenuClosed);
  EXPECT_FALSE(command_.IsInTransition());
}

TEST_F(OnlinePlaySubCmdTest, GoingOnAloneLeavesOnePlayer) {
  BattleRequest* request = GetBattleRequest();
  for (const bool joined : {false, true}) {
    SCOPED_TRACE(joined);
    returns_ = 0;
    // The pass before ended in the closing state, and Open is refused unless the command is
    // closed. closeAll is cleared too, so its value below comes from this pass alone.
    command_.closeAll = 0;
    command_.menuState = kSubMenuClosed;
    GetGameModeState()->flagsA.store(joined ? 0x800000u : 0u);
    request->playerOfficer[1] = 40;
    request->playerCount = 2;
    request->currentPad = 1;
    OpenSub(1);
    // The request changes in two steps. Answer 2 clears the second officer from 40 to -1 and sets
    // playerWord at once, while playerCount goes from 2 to 1 and currentPad from 1 to 0 in the
    // next Update. The flag bit set for the joined pass decides whether closeAll is raised.
    command_.OnGoOnAloneAnswer(2);
    EXPECT_EQ(request->playerOfficer[1], -1);
    EXPECT_EQ(request->playerWord, 1);
    EXPECT_EQ(command_.action, kOnlineActionGoOnAlone);
    command_.Update();
    EXPECT_EQ(request->playerCount, 1);
    EXPECT_EQ(request->currentPad, 0);
    EXPECT_EQ(command_.closeAll, joined ? 1 : 0);
    EXPECT_EQ(returns_, 1);
  }
}

// The smallest screen that can be the current frame: its overrides do nothing, and the message box
// used by the test comes from CFrame.
class NoticeScreen : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

// On a running screen the request changes only once the notice is gone.
TEST_F(OnlinePlaySubCmdTest, GoingOnAloneWaitsForTheNoticeToClose) {
  NoticeScreen screen;
  GetGameSystem()->currentFrame.store(&screen);
  BattleRequest* request = GetBattleRequest();
  request->playerCount = 2;
  OpenSub(1);
  command_.OnGoOnAloneAnswer(2);
  ASSERT_TRUE(screen.IsMessageOpen());
  command_.Update();
  EXPECT_EQ(request->playerCount, 2);
  EXPECT_EQ(returns_, 0);
  screen.CloseMessage(true);
  command_.Update();
  EXPECT_EQ(request->playerCount, 1);
  EXPECT_EQ(returns_, 1);
  // The global pointer refers to a local screen, so it is cleared before that screen is destroyed.
  GetGameSystem()->currentFrame.store(nullptr);
}

TEST_F(OnlinePlaySubCmdTest, DecliningToGoOnAloneChangesNothing) {
  BattleRequest* request = GetBattleRequest();
  request->playerOfficer[1] = 40;
  request->playerCount = 2;
  OpenSub(1);
  // Answer 4 leaves the question pending and calls nobody. Only answer 3 ends the command, with
  // officer 40 and both players still in the request.
  command_.OnGoOnAloneAnswer(4);
  EXPECT_EQ(returns_, 0) << "a cancelled answer waits";
  command_.OnGoOnAloneAnswer(3);
  EXPECT_EQ(returns_, 1);
  EXPECT_EQ(request->playerOfficer[1], 40);
  EXPECT_EQ(request->playerCount, 2);
  EXPECT_EQ(request->playerWord, 0);
}

TEST_F(OnlinePlaySubCmdTest, TheGuestWaitEndsTheCommandWhenItCloses) {
  struct Case {
    int32_t sub;
    int32_t mode;
  };
  for (const Case c : {Case{2, 1}, Case{4, 7}}) {
    SCOPED_TRACE(c.sub);
    returns_ = 0;
    command_.menuState = kSubMenuClosed;
    OpenSub(c.sub);
    EXPECT_EQ(command_.guestWait.mode, c.mode);
    EXPECT_EQ(command_.guestWait.shown, 1);
    command_.Update();  // the window closes itself
    // One Update of the command also steps its wait window. The window closes itself, its callback
    // reaches the command, and the command calls back in turn, all within that step.
    EXPECT_EQ(returns_, 1);
    EXPECT_EQ(command_.closeAll, 0);
    EXPECT_EQ(command_.menuState, kSubMenuClosing);
  }
  // Closed by anything but itself, the whole menu is asked to close.
  command_.guestWait.closedItself = 0;
  CBaseOnlinePlaySubCmd::OnGuestWaitClosed(&command_);
  EXPECT_EQ(command_.closeAll, 1);
  CBaseOnlinePlaySubCmd::OnGuestWaitClosed(nullptr);
}

TEST_F(OnlinePlaySubCmdTest, OpeningOnlyFromClosedAndUnknownSubCommandsGoBack) {
  OpenSub(3);
  EXPECT_EQ(command_.action, kOnlineActionHostNotice);
  // Wiped by hand as a marker: if the second opening were accepted, it would set the action again.
  command_.action = kOnlineActionNone;
  OpenSub(3);
  EXPECT_EQ(command_.action, kOnlineActionNone) << "already open";
  command_.Open(0, 0, 0);
  EXPECT_EQ(command_.menuState, kSubMenuClosing);
  // Takes the command from closing to closed; without this step the next opening would be refused.
  command_.Update();
  OpenSub(9);
  // The count covers the whole test: closing through Open and the unknown number 9 together call
  // back just once.
  EXPECT_EQ(returns_, 1);
  EXPECT_EQ(command_.menuState, kSubMenuClosing);
}

}  // namespace
