// The online lobby's control window: the officer choice, the matching
// menu and the matching settings in their order and back, the request and
// the battle request they write, the waiting window, the room list, and
// the matching settings window's rows and values.

#include "game/modes/online_join_ctrl_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "tests/game/modes/online_join_lobby_fixture.h"

namespace {

// Walks the lobby's control window through its states by writing cursors and values straight into
// the child windows and calling the event handlers they report to. Each step is judged by
// lobbyState, by which child holds the input and by what has reached the shared request. A choice
// leads from the officer to the matching menu, the settings and then the waiting state, and a
// cancel leads one state back or, at the officer choice, ends the lobby. The last tests use the
// settings window alone, without the lobby fixture.
constexpr int32_t kListDecide = 1;
constexpr int32_t kListCancel = 2;

// Holds one opened control window per test. The window is destroyed with the fixture object, so it
// is still alive while the base class's TearDown runs.
class OnlineJoinCtrlWinTest : public OnlineLobbyFixture {
 protected:
  void SetUp() override {
    OnlineLobbyFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the window would be built on a half-prepared fixture.
    if (HasFatalFailure()) return;
    ctrl_ = std::make_unique<COnlineJoinCtrlWin>();
    ctrl_->request = &request_;
    ctrl_->SetUp();
    // The callback is a plain function pointer and can capture nothing, so the counter travels
    // through the void pointer.
    SetWindowCallback(ctrl_.get(), &ended_, [](void* ended) { ++*static_cast<int32_t*>(ended); });
    ctrl_->Open(1, 0, 0);
  }

  // The officer under the file list's cursor, chosen.
  void ChooseOfficer(int32_t tab) {
    // A tab spans fifty officers: with the cursor at the top, tab 1 gives officer 50 and tab 16
    // gives 800; cursor 7 on tab 1 gives 57.
    ctrl_->fileSelect.list.SetFilterParam(tab);
    ctrl_->fileSelect.OnLobbyFileListEvent(kListDecide);
  }
  void ChooseMatching(int32_t entry) {
    // The entry is placed without any pad input, so a test can also set one that the menu does not
    // offer.
    ctrl_->matchingMenu.menu.m_cursor[0] = entry;
    ctrl_->matchingMenu.OnMenuEvent(kListDecide);
  }
  // Works in two steps, as the lobby needs both: OnDecide or OnCancel leaves the window's accepted
  // flag at 1 or 0, then the event makes the control act on it. The values are written in either
  // case, so a cancel can be shown to drop them.
  void CloseSettings(bool accept, int32_t rule, int32_t option) {
    COnlineJoinMatchingSettingWin& window = ctrl_->matchingSetting.window;
    window.values[0] = rule;
    window.values[1] = option;
    if (accept) {
      window.OnDecide();
    } else {
      window.OnCancel();
    }
    ctrl_->matchingSetting.OnSettingEvent(accept ? kListDecide : kListCancel);
  }
  // Officer 0 (and 800) in use; the lobby at the matching settings.
  void ReachSettings() {
    // The record has to be in use first, since an empty one is refused and the lobby would stay at
    // the officer choice.
    SetInUse(0, true);
    ChooseOfficer(0);
    ChooseMatching(1);
    // A failure here leaves only this helper; the calling test goes on.
    ASSERT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_MATCHING_SETTINGS);
  }

  // Declared before ctrl_ so that it is destroyed after the window that points to it.
  OnlineJoinRequest request_;
  std::unique_ptr<COnlineJoinCtrlWin> ctrl_;
  int32_t ended_ = 0;
};

TEST_F(OnlineJoinCtrlWinTest, SetUpStartsAtTheOfficerChoiceWithItsChildren) {
  EXPECT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_OFFICER);
  EXPECT_EQ(ctrl_->inputChild, &ctrl_->fileSelect);
  // The order matters: it is the order of the child slots, compared index by index below. Slot 4,
  // whose kind is checked too, is the detail panel.
  const CWindow* children[] = {&ctrl_->fileSelect, &ctrl_->matchingMenu, &ctrl_->matchingSetting,
                               &ctrl_->roomSelect, &ctrl_->detailPanel,  &ctrl_->netWaiting};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(ctrl_->children[i], children[i]) << i;
  EXPECT_EQ(ctrl_->childKind[4], kCtrlChildDominy);
  EXPECT_FLOAT_EQ(ctrl_->detailPanel.x, 842.0f);
  EXPECT_FLOAT_EQ(ctrl_->netWaiting.x, 544.0f);
  EXPECT_FLOAT_EQ(ctrl_->netWaiting.y, 176.0f);
  EXPECT_FLOAT_EQ(ctrl_->matchingSetting.window.x, 440.0f);
  EXPECT_FLOAT_EQ(ctrl_->matchingSetting.window.y, 286.0f);
  EXPECT_FLOAT_EQ(ctrl_->roomSelect.list.x, 341.0f);
  EXPECT_FLOAT_EQ(ctrl_->roomSelect.list.y, 146.0f);
  EXPECT_EQ(ctrl_->roomSelect.inputChild, &ctrl_->roomSelect.list);
  // Only the links are undone here; the children are members of the window and live on until it is
  // destroyed.
  ctrl_->TearDown();
  for (const CWindow* child : children) EXPECT_FALSE(ctrl_->IsChild(child));
}

TEST_F(OnlineJoinCtrlWinTest, TheOfficerUnderTheCursorFollowsIntoTheRequest) {
  // Record 57 is in use and 50 is not, so a single tab shows both the hidden and the visible
  // panel.
  SetInUse(57, true);
  ctrl_->fileSelect.list.SetFilterParam(1);
  ctrl_->OnUpdate();
  // The request follows the cursor even onto an empty record; whether the record is in use is only
  // tested at the decide.
  EXPECT_EQ(request_.officer, 50);
  EXPECT_EQ(ctrl_->detailPanel.hidden, 1) << "record 50 is empty";
  ctrl_->fileSelect.list.Data()->cursor = 7;
  ctrl_->OnUpdate();
  EXPECT_EQ(request_.officer, 57);
  EXPECT_EQ(ctrl_->detailPanel.hidden, 0);
}

TEST_F(OnlineJoinCtrlWinTest, AnEmptyRecordIsRefusedAndTheListStays) {
  // No record has been put in use, so officer 0 is empty.
  ChooseOfficer(0);
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{kUiSeRefused}));
  EXPECT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_OFFICER);
  EXPECT_EQ(ctrl_->fileSelect.chosenOfficer, -1);
  EXPECT_EQ(ended_, 0);
}

// Through the list's own pad dispatch: one sound per decide, the lobby's.
TEST_F(OnlineJoinCtrlWinTest, ADecideOnTheListSoundsOnce) {
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  PadStateBlock* pads = GetPadStateBlock();
  const auto decide = [&] {
    // Only the first pad is pressed, and the press is cleared after the call so that it counts for
    // one Input.
    pads->pads[0].pressed = GetButtonMaskA(pads);
    (void)ctrl_->fileSelect.list.Input();
    pads->pads[0].pressed = 0;
  };
  decide();
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{kUiSeRefused}));
  EXPECT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_OFFICER);
  // Sounds accumulate over the test; clearing them lets the next comparison see the second decide
  // alone.
  Sounds().clear();
  SetInUse(0, true);
  // The list reads the records when it opens.
  ctrl_->fileSelect.list.Activate(kTransitionOpenAtOnce);
  decide();
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{kUiSeDecide}));
  EXPECT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_MATCHING_MENU);
  DestroyPadStateBlock();
}

TEST_F(OnlineJoinCtrlWinTest, CancellingTheOfficerChoiceEndsTheLobby) {
  ctrl_->fileSelect.OnLobbyFileListEvent(kListCancel);
  EXPECT_EQ(ended_, 1);
  // The lobby reports its end through the callback and leaves its own state as it was.
  EXPECT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_OFFICER);
}

TEST_F(OnlineJoinCtrlWinTest, TheWayToTheWaitingStateAndBack) {
  SetInUse(800, true);
  ChooseOfficer(16);
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{kUiSeDecide}));
  EXPECT_EQ(request_.officer, 800);
  EXPECT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_MATCHING_MENU);
  EXPECT_EQ(ctrl_->inputChild, &ctrl_->matchingMenu);

  // The menu's cancel: back to the officer choice with officer 0.
  ctrl_->matchingMenu.OnMenuEvent(kListCancel);
  EXPECT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_OFFICER);
  EXPECT_EQ(request_.officer, 0);
  // 3 means that no kind is chosen; the entries chosen in these tests are 0 to 2 and are stored as
  // they are.
  EXPECT_EQ(request_.matchingKind, 3);

  ChooseOfficer(16);
  ChooseMatching(2);
  EXPECT_EQ(request_.matchingKind, 2);
  EXPECT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_MATCHING_SETTINGS);
  EXPECT_EQ(ctrl_->inputChild, &ctrl_->matchingSetting);
  // The settings take the place of the officer's details, so the panel and the model are both
  // hidden until the menu is back.
  EXPECT_FALSE(ctrl_->detailPanel.IsShown());
  EXPECT_EQ(GetModelViewerContext()->visible, 0);

  // The settings' cancel: back to the menu with no matching kind.
  CloseSettings(false, 4, 0);
  EXPECT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_MATCHING_MENU);
  EXPECT_EQ(request_.matchingKind, 3);
  EXPECT_EQ(request_.rule, 0) << "a cancel keeps no value";
  EXPECT_TRUE(ctrl_->detailPanel.IsShown());
  EXPECT_EQ(GetModelViewerContext()->visible, 1);

  ChooseMatching(0);
  CloseSettings(true, 4, 0);
  EXPECT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_WAITING);
  EXPECT_EQ(request_.rule, 4);
  EXPECT_EQ(request_.option, 0);
  EXPECT_TRUE(ctrl_->netWaiting.IsShown());
  // No control is busy, yet the waiting window stays up.
  ctrl_->OnUpdate();
  EXPECT_TRUE(ctrl_->netWaiting.IsShown());
  EXPECT_EQ(ended_, 0);
}

TEST_F(OnlineJoinCtrlWinTest, OnlyARuleAboveZeroReachesTheBattleRequest) {
  // The battle request counts from zero where the lobby's rule counts from one, so rule 3 arrives
  // as 2 and rule 1 as 0. Rule 0 has no counterpart and must leave the old value.
  struct Case {
    int32_t rule;
    int32_t battleRule;
  };
  for (const Case c : {Case{3, 2}, Case{1, 0}, Case{5, 4}, Case{0, 9}}) {
    SCOPED_TRACE(c.rule);
    // 9 is none of the values the cases can write, so finding it again proves that rule 0 wrote
    // nothing.
    GetBattleRequest()->onlineRule = 9;
    // The previous case ended in the waiting state; setting up again returns the lobby to the
    // officer choice that ReachSettings starts from.
    ctrl_->SetUp();
    ctrl_->Open(1, 0, 0);
    ReachSettings();
    CloseSettings(true, c.rule, 1);
    EXPECT_EQ(GetBattleRequest()->onlineRule, c.battleRule);
    EXPECT_EQ(request_.rule, c.rule);
  }
}

TEST_F(OnlineJoinCtrlWinTest, AMenuDecideWithoutASelectionStaysInTheMenu) {
  SetInUse(0, true);
  ChooseOfficer(0);
  ChooseMatching(7);
  // An entry the menu cannot resolve becomes -1, which the lobby must not store as a matching
  // kind.
  EXPECT_EQ(ctrl_->matchingMenu.result, -1);
  EXPECT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_MATCHING_MENU);
  EXPECT_EQ(ctrl_->inputChild, &ctrl_->matchingMenu);
  EXPECT_EQ(request_.matchingKind, 3);
}

TEST_F(OnlineJoinCtrlWinTest, ReopeningInTheMatchingMenuOpensTheMenu) {
  SetInUse(0, true);
  ChooseOfficer(0);
  // Closing drops the input child but not lobbyState, which is how the next Open knows to bring
  // back the menu.
  ctrl_->Open(0, 0, 0);
  EXPECT_EQ(ctrl_->inputChild, nullptr);
  ctrl_->Open(1, 0, 0);
  EXPECT_EQ(ctrl_->inputChild, &ctrl_->matchingMenu);
  EXPECT_EQ(ctrl_->cursorOfficer, 0);
  // An officer outside the files sends the lobby back to the file list.
  request_.officer = 850;
  ctrl_->Open(1, 0, 0);
  EXPECT_EQ(ctrl_->inputChild, &ctrl_->fileSelect);
  EXPECT_EQ(ctrl_->detailPanel.hidden, 1);
}

// A file select opened in place of the menu is the officer choice again:
// its decide chooses the officer and leads to the menu, whatever entry the
// menu held before.
TEST_F(OnlineJoinCtrlWinTest, AFileSelectOpenedInPlaceOfTheMenuIsTheOfficerChoice) {
  SetInUse(0, true);
  SetInUse(5, true);
  ChooseOfficer(0);
  // Leaves entry 1 behind in the menu, so that a stale choice would show up in the request at the
  // end.
  ChooseMatching(1);
  CloseSettings(false, 0, 1);
  ASSERT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_MATCHING_MENU);
  ctrl_->Open(0, 0, 0);
  request_.officer = 850;
  ctrl_->Open(1, 0, 0);
  ASSERT_EQ(ctrl_->inputChild, &ctrl_->fileSelect);
  EXPECT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_OFFICER);

  ctrl_->fileSelect.list.Data()->cursor = 5;
  ctrl_->fileSelect.OnLobbyFileListEvent(kListDecide);
  EXPECT_EQ(request_.officer, 5);
  EXPECT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_MATCHING_MENU);
  EXPECT_EQ(ctrl_->inputChild, &ctrl_->matchingMenu);
  EXPECT_FALSE(ctrl_->fileSelect.list.IsShown());
  // Still no kind: entry 1 from the earlier visit was not taken for a new choice.
  EXPECT_EQ(request_.matchingKind, 3);
}

TEST_F(OnlineJoinCtrlWinTest, TheRoomListWaitsOneUpdateAndChoosesNothing) {
  // The state is set by hand, so the test does not depend on the way that leads here.
  ctrl_->lobbyState = ONLINE_LOBBY_ROOM_LIST;
  // Both values differ from the defaults, rule 0 and option 1, so that their reset at the end can
  // be seen.
  request_.rule = 4;
  request_.option = 0;
  ctrl_->roomSelect.Open(1, 0, 0);
  EXPECT_NE(ctrl_->roomSelect.ctrlState, 0);
  ctrl_->OnUpdate();
  EXPECT_TRUE(ctrl_->netWaiting.IsShown()) << "a busy control";
  // The room control finishes opening in its own update; until then the lobby counts it as busy
  // and keeps the waiting window up.
  ctrl_->roomSelect.OnUpdate();
  EXPECT_EQ(ctrl_->roomSelect.ctrlState, 2) << "open";
  EXPECT_EQ(ctrl_->roomSelect.inputChild, &ctrl_->roomSelect.list);
  EXPECT_EQ(ctrl_->roomSelect.list.Data()->count, 0);
  ctrl_->OnUpdate();
  EXPECT_FALSE(ctrl_->netWaiting.IsShown()) << "an open control is no longer busy";
  // Later updates leave the open list and its choice alone.
  ctrl_->roomSelect.chosenRoom = 3;
  ctrl_->roomSelect.OnUpdate();
  EXPECT_EQ(ctrl_->roomSelect.ctrlState, 2);
  EXPECT_EQ(ctrl_->roomSelect.chosenRoom, 3);
  ctrl_->roomSelect.chosenRoom = -1;

  // With no room to choose, the decide leads back to the settings instead of on to the waiting
  // state.
  ctrl_->roomSelect.OnRoomListEvent(kListDecide);
  EXPECT_EQ(request_.room, -1);
  EXPECT_EQ(request_.rule, 0);
  EXPECT_EQ(request_.option, 1);
  EXPECT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_MATCHING_SETTINGS);
}

TEST_F(OnlineJoinCtrlWinTest, TheRoomSelectSetUpKeepsTheChosenRoomAndTakesTheListEvenWithEveryEntryTaken) {
  COnlineJoinRoomSelCtrl room;
  std::vector<std::unique_ptr<CWindow>> fillers;
  for (int32_t i = 0; i < kCtrlChildSlots; ++i) {
    fillers.push_back(std::make_unique<CWindow>());
    // Fills every child slot, so SetUp cannot attach the list; the list must get its input and its
    // place regardless.
    room.AddChild(fillers.back().get());
  }
  // SetUp treats these two differently: the state goes back to 0 while the chosen room stays.
  room.chosenRoom = 5;
  room.ctrlState = 2;
  room.SetUp();
  EXPECT_FALSE(room.IsChild(&room.list));
  EXPECT_EQ(room.inputChild, &room.list);
  EXPECT_FLOAT_EQ(room.list.x, 341.0f);
  EXPECT_FLOAT_EQ(room.list.y, 146.0f);
  EXPECT_EQ(room.chosenRoom, 5);
  EXPECT_EQ(room.ctrlState, 0);
  // The list's events reach the control: a cancel after the kept choice.
  // The owner is called with the list still taking the input: closing it
  // is the owner's.
  static COnlineJoinRoomSelCtrl* seenRoom;
  static bool listHeldInput;
  // Statics keep their values when the test is repeated in one process, so both are set anew; the
  // callback needs them because it cannot capture.
  seenRoom = &room;
  listHeldInput = false;
  int32_t reported = 0;
  SetWindowCallback(&room, &reported, [](void* count) {
    ++*static_cast<int32_t*>(count);
    listHeldInput = seenRoom->inputChild == &seenRoom->list;
  });
  ASSERT_NE(room.list.eventHandler, nullptr);
  // Goes through the handler the list itself would call, which shows that SetUp connected it
  // although it is no child.
  room.list.eventHandler(room.list.eventTarget, kListCancel);
  EXPECT_EQ(room.chosenRoom, -1);
  EXPECT_EQ(reported, 1);
  EXPECT_TRUE(listHeldInput);
  // Without an owner the choice is stored all the same.
  SetWindowCallback(&room, nullptr, nullptr);
  room.chosenRoom = 4;
  room.OnRoomListEvent(kListCancel);
  EXPECT_EQ(room.chosenRoom, -1);
  // Codes other than decide and cancel must not touch the choice.
  for (const int32_t code : {0, 3, 5, 6}) {
    room.chosenRoom = 7;
    room.OnRoomListEvent(code);
    EXPECT_EQ(room.chosenRoom, 7) << code;
  }
  EXPECT_EQ(reported, 1);
  // The fillers are destroyed before the room, which would otherwise be left holding pointers to
  // dead windows.
  for (auto& filler : fillers) room.RemoveChild(filler.get());
}

TEST_F(OnlineJoinCtrlWinTest, WithoutARequestAClosedChildClosesTheLobby) {
  ctrl_->request = nullptr;
  ctrl_->fileSelect.OnLobbyFileListEvent(kListCancel);
  EXPECT_EQ(ended_, 1);
  // A null owner is ignored, so the count stays at 1.
  COnlineJoinCtrlWin::OnLobbyChildClosed(nullptr);
  EXPECT_EQ(ended_, 1);
}

TEST_F(OnlineJoinCtrlWinTest, TheModelFollowsTheCursorSixteenTicksLater) {
  SetInUse(1, true);
  GetEditTableOfficer(1)->appearance.officer = 2103;
  // Made visible first, so that the hiding below is the event's doing.
  GetModelViewerContext()->visible = 1;
  COnlineJoinBushouFileSelCtrlWin& files = ctrl_->fileSelect;
  files.list.Data()->cursor = 1;
  files.OnLobbyFileListEvent(14);
  EXPECT_EQ(GetModelViewerContext()->visible, 0);
  EXPECT_EQ(files.reloadModel, 1);
  // Fifteen updates, ticks 1 to 15, leave the reload pending; the single update after the loop is
  // the sixteenth and carries it out.
  for (int32_t tick = 1; tick < 16; ++tick) files.OnUpdate();
  EXPECT_EQ(files.reloadModel, 1);
  files.OnUpdate();
  // Officer 2103 is no officer: the flag goes, no model comes.
  EXPECT_EQ(files.reloadModel, 0);
  EXPECT_EQ(GetModelViewerContext()->visible, 0);
  // A move onto an empty record asks for no model.
  files.list.Data()->cursor = 2;
  files.OnLobbyFileListEvent(5);
  EXPECT_EQ(files.reloadModel, 0);
}

// A reload still pending when the officer choice closes brings the model
// back only while the list is up: the matching settings keep it hidden.
TEST_F(OnlineJoinCtrlWinTest, APendingModelReloadDoesNotShowTheModelOverTheSettings) {
  SetInUse(1, true);
  GetEditTableOfficer(1)->appearance.officer = 5;
  COnlineJoinBushouFileSelCtrlWin& files = ctrl_->fileSelect;
  files.list.Data()->cursor = 1;
  files.OnLobbyFileListEvent(14);
  ASSERT_EQ(files.reloadModel, 1);
  // The decide comes before the sixteen ticks are over, so the reload is carried into the later
  // states.
  files.OnLobbyFileListEvent(kListDecide);
  ChooseMatching(0);
  ASSERT_EQ(ctrl_->lobbyState, ONLINE_LOBBY_MATCHING_SETTINGS);
  for (int32_t tick = 0; tick < 16; ++tick) files.OnUpdate();
  EXPECT_EQ(files.reloadModel, 0);
  EXPECT_EQ(GetModelViewerContext()->officerId, 5) << "the person is loaded all the same";
  EXPECT_EQ(GetModelViewerContext()->visible, 0);

  // While the list is up the model follows the cursor as before.
  CloseSettings(false, 0, 1);
  // Two cancels are needed to get back to the list: the settings lead to the menu, and the menu to
  // the officer choice.
  ctrl_->matchingMenu.OnMenuEvent(kListCancel);
  ASSERT_TRUE(files.list.IsShown());
  files.OnLobbyFileListEvent(13);
  for (int32_t tick = 0; tick < 16; ++tick) files.OnUpdate();
  EXPECT_EQ(GetModelViewerContext()->visible, 1);
  *GetModelViewerContext() = ModelViewerContext{};
}

// ================================================= the matching settings

TEST(OnlineJoinMatchingSettingWinTest, RowsAndValuesMoveWithinTheirRanges) {
  COnlineJoinMatchingSettingWin window;
  // None of the three is a starting value, so each check after SetUp shows a real reset.
  window.values[0] = 4;
  window.accepted = 1;
  window.cursorRow = 1;
  window.SetUp();
  EXPECT_EQ(window.cursorRow, 0);
  EXPECT_EQ(window.values[0], 0);
  EXPECT_EQ(window.values[1], 1);
  EXPECT_EQ(window.accepted, 0);

  // Rows: wrap only on a fresh press.
  EXPECT_FALSE(window.OnUp(false));
  EXPECT_TRUE(window.OnUp(true));
  EXPECT_EQ(window.cursorRow, 1);
  EXPECT_FALSE(window.OnDown(false));
  EXPECT_TRUE(window.OnDown(true));
  EXPECT_EQ(window.cursorRow, 0);

  // Row 0: 0..5.
  for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(window.OnRight(false));
  EXPECT_EQ(window.values[0], 5);
  EXPECT_FALSE(window.OnRight(false));
  EXPECT_TRUE(window.OnRight(true));
  EXPECT_EQ(window.values[0], 0);
  EXPECT_TRUE(window.OnLeft(true));
  EXPECT_EQ(window.values[0], 5);

  // Row 1: 0..1; row 0 keeps its value.
  window.OnDown(true);
  // Row 1 starts at its upper end, 1, so a held step to the right has nowhere to go.
  EXPECT_FALSE(window.OnRight(false));
  EXPECT_TRUE(window.OnLeft(false));
  EXPECT_EQ(window.values[1], 0);
  EXPECT_FALSE(window.OnLeft(false));
  EXPECT_TRUE(window.OnLeft(true));
  EXPECT_EQ(window.values[1], 1);
  EXPECT_EQ(window.values[0], 5);

  // A value left outside its row starts again inside it.
  window.values[1] = 9;
  // Counts as a move even for a held button, although 9 lies beyond the row's last value.
  EXPECT_TRUE(window.OnRight(false));
  EXPECT_EQ(window.values[1], 1);

  window.OnActivate();
  EXPECT_EQ(window.cursorRow, 0);
  EXPECT_FALSE(window.IsDecideRefused());
  EXPECT_TRUE(window.OnDecide());
  EXPECT_EQ(window.accepted, 1);
  EXPECT_TRUE(window.OnCancel());
  EXPECT_EQ(window.accepted, 0);
}

TEST(OnlineJoinMatchingSettingWinTest, TheBlinkRunsByTheFrameStepOverSixtyTicks) {
  COnlineJoinMatchingSettingWin window;
  window.SetUp();
  // The counter runs from 0 to 59: after 59 updates it stands at its highest value, and the
  // sixtieth takes it back to 0.
  for (int32_t i = 0; i < 59; ++i) window.OnUpdate();
  EXPECT_EQ(window.blink, 59);
  window.OnUpdate();
  EXPECT_EQ(window.blink, 0);
}

TEST(OnlineJoinMatchingSettingWinTest, BothRowsAreLaidOutWhereverTheCursorIs) {
  for (const int32_t row : {0, 1}) {
    COnlineJoinMatchingSettingWin window;
    window.SetUp();
    window.cursorRow = row;
    for (CPrimFont* font : {&window.labels[0], &window.labels[1], &window.valueTexts[0], &window.valueTexts[1]}) {
      // Hiding all four texts first means that a visible one afterwards was laid out by this
      // DrawContents call.
      font->SetHidden(true);
    }
    window.DrawContents();
    for (const CPrimFont* font : {&window.labels[0], &window.labels[1], &window.valueTexts[0], &window.valueTexts[1]}) {
      EXPECT_FALSE(font->IsHidden()) << row;
    }
  }
}

TEST(OnlineJoinMatchingSettingWinTest, RowTextsOutsideTheirRangesAreEmpty) {
  struct Case {
    int32_t row;
    int32_t value;
  };
  // 6 and 2 are the first values past rows 0 and 1, and rows 2 and -1 do not exist. The comparison
  // also fails on a null pointer, so the text has to be an empty string.
  for (const Case c : {Case{0, -1}, Case{0, 6}, Case{1, 2}, Case{1, -1}, Case{2, 0}, Case{-1, 0}}) {
    EXPECT_STREQ(DescribeMatchingSettingRow(c.row, c.value).value, "") << c.row << " " << c.value;
  }
  EXPECT_STREQ(DescribeMatchingSettingRow(2, 0).label, "");
  EXPECT_NE(DescribeMatchingSettingRow(0, 5).value, nullptr);
}

}  // namespace
