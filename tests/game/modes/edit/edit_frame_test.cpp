#include "game/modes/edit/edit_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/app/edit_selection.h"
#include "game/app/mode_services.h"
#include "game/app/scene_menu_model.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/modes/edit/edit_menu_work.h"
#include "game/modes/edit/edit_work_records.h"
#include "game/realm/edit_work_heap.h"
#include "sound/managers/se_manager.h"
#include "tests/support/menu_scene_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// The edit frame over the menu scene's heap of `bytes` (MenuSceneHeap).
class EditFrameTest : public ::testing::Test {
 protected:
  void Start(uint32_t bytes) { scene_.Start(bytes); }
  void TearDown() override {
    frame_.OnLeave();
    scene_.Stop();
  }
  void ExpectAllGiven() {
    EXPECT_EQ(GetModelDispMgr(), nullptr);
    EXPECT_EQ(GetSharedWork48(), nullptr);
    EXPECT_EQ(GetEditContext(EDIT_CONTEXT_ARMY), nullptr);
    EXPECT_EQ(GetInitialScenarioSettings(), nullptr);
    EXPECT_EQ(GetEditMenuWork(), nullptr);
    EXPECT_EQ(GetEditWorkHeap(), nullptr);
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), scene_.FreeAtStart());
  }

  MenuSceneHeap scene_;
  CEditFrame frame_;
};

TEST_F(EditFrameTest, SetUpMakesTheStagedSceneAndTheEditRecordsAndTheTearDownGivesEveryByteBack) {
  Start(64u << 20);
  for (int32_t visit = 0; visit < 2; ++visit) {
    frame_.OnEnter();
    EXPECT_EQ(frame_.frameState, EDIT_FRAME_LOADING);
    CModelDispMgr* record = GetModelDispMgr();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->sceneKind, kMenuSceneStaged);
    EXPECT_EQ(GetSelectedEditOfficer(), -1);
    EXPECT_EQ(GetEditContextSlot(EDIT_CONTEXT_FLAG), -1);
    EXPECT_EQ(GetEditContextSlot(EDIT_CONTEXT_ARMY), -1);
    EXPECT_NE(GetInitialScenarioSettings(), nullptr);
    EXPECT_NE(GetEditMenuWork(), nullptr);
    EXPECT_NE(GetEditWorkHeap(), nullptr);
    for (const CPrimSprt& tile : frame_.tiles) EXPECT_EQ(tile.header & 0x00F00000u, 0x00300000u);

    // A set-up run again over its own records keeps them and starts the
    // selections afresh.
    SetSelectedEditOfficer(12);
    SetEditContextSlot(EDIT_CONTEXT_HORSE, 3);
    const uint32_t built = GetProgramHeap().heap.GetFreeBytes();
    frame_.OnEnter();
    EXPECT_EQ(GetModelDispMgr(), record);
    EXPECT_EQ(GetSelectedEditOfficer(), -1);
    EXPECT_EQ(GetEditContextSlot(EDIT_CONTEXT_HORSE), -1);
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), built);

    frame_.OnLeave();
    ExpectAllGiven();
  }
  frame_.OnLeave();  // twice: nothing more
  ExpectAllGiven();
}

// The scene's actors read the officer's selection record until the scene
// is released, so the record is still there (with its selection) when the
// release reaches the battle work, after the actors are gone.
TEST_F(EditFrameTest, TheSelectionRecordOutlivesTheScenesRelease) {
  Start(64u << 20);
  frame_.OnEnter();
  ASSERT_NE(GetModelDispMgr(), nullptr);
  SetSelectedEditOfficer(12);
  static int32_t seenAtRelease;
  seenAtRelease = -2;
  ScopedServices<&GetModeServices, &InstallModeServices> modeServices;
  modeServices->releaseMenuBattleWork = [] { seenAtRelease = GetSelectedEditOfficer(); };
  frame_.OnLeave();
  EXPECT_EQ(seenAtRelease, 12);
  ExpectAllGiven();
}

TEST_F(EditFrameTest, AHeapWithoutRoomLeavesTheRecordsNullAndTheFrameStillLeavesCleanly) {
  Start(32u << 10);
  frame_.OnEnter();
  EXPECT_EQ(GetModelDispMgr(), nullptr);
  EXPECT_EQ(GetEditWorkHeap(), nullptr);
  // The small records fit; whatever was made goes back.
  frame_.Update();
  EXPECT_EQ(frame_.resultCode.load(), kFrameRunning);
  frame_.OnLeave();
  ExpectAllGiven();
}

TEST_F(EditFrameTest, TheEndingStatesEndTheFrameWithTheirResults) {
  Start(32u << 10);
  struct Case {
    int32_t state;
    int32_t result;
  };
  for (const Case c : {Case{EDIT_FRAME_TO_TEST_BATTLE, kEditFrameTestBattle},
                       Case{EDIT_FRAME_TO_MAIN_MENU, kEditFrameMainMenu}, Case{EDIT_FRAME_LOADING, kFrameRunning}}) {
    CEditFrame frame;
    frame.frameState = c.state;
    frame.Update();
    EXPECT_EQ(frame.resultCode.load(), c.result) << c.state;
    EXPECT_EQ(frame.IsDone(), c.result != kFrameRunning) << c.state;
  }
}

// The voice pages ask the sound side for a bank switch; the sound side's
// update hands it over, and the frame's drawing queues the load on
// background reader 0, once.
TEST_F(EditFrameTest, TheDrawQueuesTheVoiceBankLoadTheSoundSideHandedOver) {
  Start(64u << 20);
  frame_.OnEnter();
  ASSERT_TRUE(CreateSeManager());
  RequestVoiceTypeBank(151);
  frame_.Draw();
  EXPECT_FALSE(HasBackReadRequest(0, &LoadVoiceTypeBankJob)) << "not yet handed over";
  GetSeManager()->Update();
  frame_.Draw();
  EXPECT_TRUE(HasBackReadRequest(0, &LoadVoiceTypeBankJob));
  EXPECT_EQ(GetBackReadResult(0, &LoadVoiceTypeBankJob), kBackReadQueued);
  CancelBackRead(0, &LoadVoiceTypeBankJob);
  frame_.Draw();
  EXPECT_FALSE(HasBackReadRequest(0, &LoadVoiceTypeBankJob)) << "a hand-off is queued once";
  EXPECT_TRUE(IsVoiceTypeBankBusy()) << "until the reader reports the job";
  DestroySeManager();
}

}  // namespace
