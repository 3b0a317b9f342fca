// The online lobby's screen: waiting for its resources (back to the main
// menu when they did not come), opening the control window, ending once no
// platform message is up, the ending the control window asks for, and the
// realm officers' stats the set-up takes from their characters.

#include "game/modes/online_join_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/core/system_message_answer.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "tests/game/modes/online_join_lobby_fixture.h"

namespace {

// Runs the online lobby frame one Update at a time and reads its state and result code after each,
// then checks the stat copy apart from the frame. Both fixtures build on the lobby fixture's heap
// and edit table. The first wires the control window to a request and to the owner callback by
// hand; the second sets up the game state, links officers to characters, runs the copy and reads
// the officers' live blocks back.
class OnlineJoinFrameTest : public OnlineLobbyFixture {
 protected:
  void SetUp() override {
    OnlineLobbyFixture::SetUp();
    // A failed ASSERT in the base set-up returns only from that function, so the failure has to be
    // looked for here before going on.
    if (HasFatalFailure()) return;
    ClearSystemMessageAnswer();
    frame_ = std::make_unique<COnlineJoinFrame>();
    frame_->ctrl.request = &request_;
    frame_->ctrl.SetUp();
    // The frame itself is the callback's data, which is how an end reported by the control window
    // reaches frameState.
    SetWindowCallback(&frame_->ctrl, frame_.get(), &OnOnlineLobbyEnd);
  }
  void TearDown() override {
    ReleaseOnlineLobbyResources();
    ClearSystemMessageAnswer();
    frame_.reset();
    OnlineLobbyFixture::TearDown();
  }

  // The control window keeps a pointer to this request, so it must outlive frame_.
  OnlineJoinRequest request_;
  std::unique_ptr<COnlineJoinFrame> frame_;
};

TEST_F(OnlineJoinFrameTest, WithoutItsResourcesTheLobbyGoesBackToTheMainMenu) {
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kOnlineLobbyToMainMenu);
  EXPECT_EQ(frame_->frameState, ONLINE_LOBBY_FRAME_LOADING);
  EXPECT_EQ(frame_->ctrl.inputChild, &frame_->ctrl.fileSelect) << "the lobby never opened";
}

TEST_F(OnlineJoinFrameTest, TheLobbyOpensThenEndsOnceNoPlatformMessageIsUp) {
  LoadOnlineLobbyResources();
  ASSERT_TRUE(IsOnlineLobbyResourceFlagSet());
  // The set-up's wait cursor stands while the lobby loads.
  frame_->ShowInfoIndicator(kWindowKindTakesOwner, false);
  frame_->Update();
  EXPECT_EQ(frame_->frameState, ONLINE_LOBBY_FRAME_OPENED);
  EXPECT_EQ(frame_->infoIndicator.state, kUiClosing) << "the wait cursor goes once the lobby has loaded";
  EXPECT_EQ(frame_->resultCode.load(), kFrameRunning);
  EXPECT_TRUE(frame_->ctrl.fileSelect.list.IsShown());
  // The step after opening only starts the watch: no message is up here either, yet the result
  // stays running.
  frame_->Update();
  EXPECT_EQ(frame_->frameState, ONLINE_LOBBY_FRAME_WATCHING);

  GetSystemMessageAnswer()->open = 1;
  frame_->Update();
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kFrameRunning);
  GetSystemMessageAnswer()->open = 0;
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kOnlineLobbyToMainMenu);
}

TEST_F(OnlineJoinFrameTest, TheControlWindowsEndDecidesTheResult) {
  // The officer choice cancelled: the owner callback ends the lobby.
  frame_->ctrl.fileSelect.OnLobbyFileListEvent(2);
  // The callback has already run inside the event call; the result code follows only with the next
  // Update.
  EXPECT_EQ(frame_->frameState, ONLINE_LOBBY_FRAME_ENDING);
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kOnlineLobbyToMainMenu);

  // Put back by hand so that the same frame can end a second time, now with a room chosen.
  frame_->resultCode.store(kFrameRunning);
  frame_->ctrl.lobbyState = ONLINE_LOBBY_ROOM_CHOSEN;
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kOnlineLobbyToBattle);
  OnOnlineLobbyEnd(nullptr);
}

TEST_F(OnlineJoinFrameTest, NullFramesAreRefused) {
  // Nothing is expected beyond both calls returning.
  SetUpOnlineLobbyFrame(nullptr, &request_);
  ReleaseOnlineLobbyFrame(nullptr);
}

class OnlineLobbyOfficerStatsTest : public OnlineLobbyFixture {
 protected:
  void SetUp() override {
    OnlineLobbyFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(InitGameState());
  }
  void TearDown() override {
    ReleaseGameState();
    OnlineLobbyFixture::TearDown();
  }

  // Officer `officer` on character `character` with the three master
  // stats; the officer's stats start at 7, 8 and 9.
  static void Link(int32_t officer, int32_t character, int16_t stat0, int16_t stat1, int16_t stat2) {
    GetGameStateRoot()->officerToCharacter[officer] = static_cast<uint16_t>(character);
    CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), character);
    ASSERT_NE(row, nullptr);
    row->stats[0] = stat0;
    row->stats[1] = stat1;
    row->stats[2] = stat2;
    OfficerStateBlock* live = GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), officer));
    // Three different values, so that a stat left alone can be told from a copied one and from its
    // neighbours.
    live->statW1 = 7;
    live->statW2 = 8;
    live->statW3 = 9;
  }
  static OfficerStateBlock* Live(int32_t officer) {
    return GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), officer));
  }
};

TEST_F(OnlineLobbyOfficerStatsTest, OnlyRealmOfficersTakeTheirCharactersStats) {
  struct Case {
    int32_t officer;
    bool copied;
  };
  // Pairs on either side of each edge: 82 and 83, 99 and 100, 837 and 838.
  const Case cases[] = {{0, true}, {82, true}, {83, false}, {99, false}, {100, true},
                        {837, true}, {838, false}, {2102, false}};
  for (const Case& c : cases) Link(c.officer, 10 + c.officer, 300, 400, 500);
  CopyOnlineLobbyOfficerStats();
  for (const Case& c : cases) {
    const OfficerStateBlock* live = Live(c.officer);
    // The order shifts on the way: the character's 300, 400, 500 arrive as 500, 300, 400, since
    // statW1 takes stats[2], statW2 stats[0] and statW3 stats[1].
    EXPECT_EQ(live->statW1, c.copied ? 500 : 7) << c.officer;
    EXPECT_EQ(live->statW2, c.copied ? 300 : 8) << c.officer;
    EXPECT_EQ(live->statW3, c.copied ? 400 : 9) << c.officer;
  }
}

TEST_F(OnlineLobbyOfficerStatsTest, MasterValuesOutsideTheirRangesLeaveTheOfficersOwn) {
  struct Case {
    int16_t stat0, stat1, stat2;
    uint16_t w1, w2, w3;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 8, 9},          // 0 is a first value, not a second or third
      {1001, 1001, 1001, 7, 8, 9},  // above 1,000: none
      {-1, -5, -1, 7, 8, 9},
      {1000, 1, 1000, 1000, 1000, 1},
  };
  for (const Case& c : cases) {
    // Linking again also restores 7, 8 and 9, so no case sees the copy of the one before.
    Link(5, 20, c.stat0, c.stat1, c.stat2);
    CopyOnlineLobbyOfficerStats();
    EXPECT_EQ(Live(5)->statW1, c.w1) << c.stat2;
    EXPECT_EQ(Live(5)->statW2, c.w2) << c.stat0;
    EXPECT_EQ(Live(5)->statW3, c.w3) << c.stat1;
  }
  // An officer without a character is left alone.
  Link(6, 21, 300, 400, 500);
  // Cleared after Link, which writes this entry itself. Character 21 keeps its 500, so a copy made
  // by mistake would show in statW1.
  GetGameStateRoot()->officerToCharacter[6] = kRootNoEntry;
  CopyOnlineLobbyOfficerStats();
  EXPECT_EQ(Live(6)->statW1, 7);
}

}  // namespace
