// The online lobby's set-up and release over the program's heap: the
// scene without a stage, the control window attached over the mode's
// request with the lobby's end as its owner callback, and every byte given
// back by the release, visit after visit.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/memory/program_heap.h"
#include "game/app/mode_services.h"
#include "game/app/scene_menu_model.h"
#include "game/data/state/battle_request.h"
#include "game/modes/front_end_screens.h"
#include "game/modes/online_join_frame.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_open_record.h"
#include "tests/support/menu_scene_heap.h"
#include "tests/support/scoped_services.h"

namespace {

class OnlineJoinFrameSetUpTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(scene_.Start(64u << 20)); }
  void TearDown() override {
    frame_.reset();
    scene_.Stop();
  }

  MenuSceneHeap scene_;
  OnlineJoinRequest request_;
  std::unique_ptr<COnlineJoinFrame> frame_ = std::make_unique<COnlineJoinFrame>();
};

TEST_F(OnlineJoinFrameSetUpTest, TheSetUpAttachesTheLobbyAndTheReleaseGivesEveryByteBack) {
  for (int32_t visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    GetBattleRequest()->onlineRule = 3;
    SetUpOnlineLobbyFrame(frame_.get(), &request_);
    const CModelDispMgr* record = GetModelDispMgr();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->sceneKind, kMenuSceneNoStage);
    EXPECT_EQ(GetBattleRequest()->onlineRule, 0) << "the battle request starts afresh";
    EXPECT_TRUE(frame_->FindWindow(&frame_->ctrl));
    EXPECT_EQ(frame_->ctrl.request, &request_);
    EXPECT_EQ(frame_->request, &request_);
    EXPECT_EQ(frame_->lobbyReady, 1);
    EXPECT_EQ(frame_->frameState, ONLINE_LOBBY_FRAME_LOADING);
    EXPECT_EQ(frame_->ctrl.lobbyState, ONLINE_LOBBY_OFFICER);
    for (const CPrimSprt& tile : frame_->tiles) EXPECT_EQ(tile.header & 0x00F00000u, 0x00300000u);
    // The control window's close ends the lobby through the frame.
    CallWindowCallback(&frame_->ctrl);
    EXPECT_EQ(frame_->frameState, ONLINE_LOBBY_FRAME_ENDING);

    ReleaseOnlineLobbyFrame(frame_.get());
    EXPECT_FALSE(frame_->FindWindow(&frame_->ctrl));
    EXPECT_EQ(frame_->lobbyReady, 0);
    EXPECT_EQ(GetModelDispMgr(), nullptr);
    EXPECT_FALSE(IsOnlineLobbyResourceFlagSet());
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), scene_.FreeAtStart());
  }
}

// The loading record holds the screen's message owner from the set-up and
// gives it back at the release.
uint8_t g_owned = 0;
int32_t g_ownerId = -1;
int32_t g_givenBack = -2;

TEST_F(OnlineJoinFrameSetUpTest, TheLoadingRecordHoldsTheMessageOwnerUntilTheRelease) {
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->currentMessageOwner = [] { return UiMessageOwner{&g_owned, &g_ownerId}; };
  ui->setCurrentMessageOwner = [](int32_t id, bool) { g_givenBack = id; };
  for (int32_t visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    g_owned = 1;
    g_ownerId = 57;
    g_givenBack = -2;
    SetUpOnlineLobbyFrame(frame_.get(), &request_);
    EXPECT_EQ(frame_->infoIndicator.state, kUiOpening);
    EXPECT_EQ(g_owned, 0) << "the screen is left without an owner while loading";
    EXPECT_EQ(g_ownerId, -1);
    EXPECT_EQ(g_givenBack, -2);
    ReleaseOnlineLobbyFrame(frame_.get());
    EXPECT_EQ(frame_->infoIndicator.state, kUiClosing);
    EXPECT_EQ(g_givenBack, 57);
  }
}

// The online mode reaches the lobby only through the front end's services:
// they make the lobby screen, set it up over the mode's request and release
// it, and the program heap is whole again once it is destroyed.
TEST_F(OnlineJoinFrameSetUpTest, TheFrontEndServicesMakePrepareAndReleaseTheLobby) {
  ScopedServices<&GetModeServices, &InstallModeServices> restore;
  InstallFrontEndScreens();
  const ModeServices& services = GetModeServices();
  CFrame* frame = services.createScreen(SCREEN_ONLINE_JOIN);
  auto* lobby = dynamic_cast<COnlineJoinFrame*>(frame);
  ASSERT_NE(lobby, nullptr);
  services.prepareOnlineLobby(frame, &request_);
  EXPECT_EQ(lobby->request, &request_);
  EXPECT_TRUE(lobby->FindWindow(&lobby->ctrl));
  EXPECT_NE(GetModelDispMgr(), nullptr);
  services.releaseOnlineLobby(frame);
  EXPECT_FALSE(lobby->FindWindow(&lobby->ctrl));
  EXPECT_EQ(GetModelDispMgr(), nullptr);
  services.destroyScreen(frame);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), scene_.FreeAtStart());
}

}  // namespace
