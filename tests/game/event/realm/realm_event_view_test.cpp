// The camera around an event: the whole picture for a scene, and the
// split or whole picture and the sides' view requests when the player
// gets the view back.

#include "game/event/realm/realm_event_view.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/view/view_module_slots.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

class RealmEventViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    GameModeState* mode = GetGameModeState();
    savedA_ = mode->flagsA.load();
    savedB_ = mode->flagsB.load();
    mode->flagsA.store(0);
    mode->flagsB.store(0);
    frame_->renderSize = [](int32_t* w, int32_t* h) {
      *w = 1280;
      *h = 720;
    };
    ASSERT_NE(CreateRenderMgr(), nullptr);
    ASSERT_NE(CreateViewModuleSlots(), nullptr);
  }
  void TearDown() override {
    DestroyViewModuleSlots();
    DestroyRenderMgr();
    GetGameModeState()->flagsA.store(savedA_);
    GetGameModeState()->flagsB.store(savedB_);
  }
  CView& FirstCamera() { return GetRenderMgr()->cameraSlots[0]; }

  ScopedProgramHeap heap_{8u << 20};
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame_;
  uint32_t savedA_ = 0;
  uint32_t savedB_ = 0;
};

TEST_F(RealmEventViewTest, AnEventSceneTakesTheWholePictureAndDropsTheSplitRequest) {
  GetGameModeState()->flagsA.store(0x1);  // split screen
  RequestViewModule(GetViewModuleSlots(), 0, 5, 1);
  PrepareEventScreen();
  EXPECT_EQ(GetViewModuleSlots()->pendingKind[0], -1);
  EXPECT_EQ(FirstCamera().fullHeight, 1);
  EXPECT_FLOAT_EQ(FirstCamera().lens.height, 720.0f);
  EXPECT_FLOAT_EQ(FirstCamera().lens.width, 1280.0f);

  // Without the split screen a pending request is the game's own.
  GetGameModeState()->flagsA.store(0);
  RequestViewModule(GetViewModuleSlots(), 0, 5, 1);
  PrepareEventScreen();
  EXPECT_EQ(GetViewModuleSlots()->pendingKind[0], 5);
}

TEST_F(RealmEventViewTest, ThePlayerGetsHalfThePictureBackOnASplitScreen) {
  struct Case {
    uint32_t flags;
    float height;
    uint8_t full;
  } cases[] = {{0x1, 360.0f, 0}, {0x1 | 0x800000, 720.0f, 1}, {0, 720.0f, 1}};
  for (const Case& c : cases) {
    GetGameModeState()->flagsA.store(c.flags | 0x1000);  // no camera placing
    RestorePlayerView(nullptr);
    EXPECT_FLOAT_EQ(FirstCamera().lens.height, c.height) << c.flags;
    EXPECT_EQ(FirstCamera().fullHeight, c.full) << c.flags;
    // No side actor: the game's own camera, without keeping the old one.
    EXPECT_EQ(GetViewModuleSlots()->pendingKind[0], 0) << c.flags;
    EXPECT_EQ(GetViewModuleSlots()->keepCamera[0], 0) << c.flags;
  }
}

}  // namespace
