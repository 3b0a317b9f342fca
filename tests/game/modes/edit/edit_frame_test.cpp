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
#include "game/app/edit_table.h"
#include "game/app/mode_services.h"
#include "game/app/scene_menu_model.h"
#include "game/app/scene_render_systems.h"
#include "game/app/gameflow.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/edit/edit_emblem_catalogue.h"
#include "game/modes/edit/edit_menu_work.h"
#include "game/modes/edit/edit_test_battle.h"
#include "game/data/picture/picture_import.h"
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
    EXPECT_EQ(GetDictionaryData(), nullptr);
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
    EXPECT_NE(GetDictionaryData(), nullptr);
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
                       Case{EDIT_FRAME_TO_MAIN_MENU, kEditFrameMainMenu}, Case{EDIT_FRAME_CONSTRUCTED, kFrameRunning},
                       // No load step held for it (the reader dropped it):
                       // nothing to wait for, back to the main menu.
                       Case{EDIT_FRAME_LOADING, kEditFrameMainMenu}}) {
    CEditFrame frame;
    frame.frameState = c.state;
    frame.Update();
    EXPECT_EQ(frame.resultCode.load(), c.result) << c.state;
    EXPECT_EQ(frame.IsDone(), c.result != kFrameRunning) << c.state;
  }
}

// The reader's part played on this thread: the step runs and its slot is
// given back, as the reader leaves a finished step until its poll.
void RunLoadStep() {
  LoadEditFrameResources();
  CancelBackRead(0, &LoadEditFrameResources);
}

TEST_F(EditFrameTest, TheLoadIsPolledThenTheMenuOpensAndTheSceneRunsOnceTheFadeIsOver) {
  Start(64u << 20);
  static int32_t resets;
  resets = 0;
  ScopedServices<&GetModeServices, &InstallModeServices> modeServices;
  modeServices->resetEditRealmTables = [] { ++resets; };
  ASSERT_TRUE(CreateScreenFade());
  frame_.OnEnter();
  EXPECT_EQ(GetBackReadResult(0, &LoadEditFrameResources), kBackReadQueued);
  EXPECT_TRUE(frame_.FindWindow(&frame_.menu));
  for (int32_t i = 0; i < 3; ++i) frame_.Update();
  EXPECT_EQ(frame_.frameState, EDIT_FRAME_LOADING) << "the step is still queued";
  EXPECT_EQ(frame_.resultCode.load(), kFrameRunning);
  EXPECT_EQ(frame_.menu.inputChild, &frame_.menu.menu);

  RunLoadStep();
  EXPECT_TRUE(IsEditFrameLoaded());
  EXPECT_EQ(resets, 1);
  EXPECT_NE(GetLinkTexSet(LINK_TEX_SET_36), nullptr);
  frame_.Update();
  ASSERT_EQ(frame_.resultCode.load(), kFrameRunning);
  EXPECT_EQ(frame_.frameState, EDIT_FRAME_FADING_IN);
  EXPECT_GT(GetScreenFade()->remaining, 0);
  frame_.Update();
  EXPECT_EQ(frame_.frameState, EDIT_FRAME_FADING_IN) << "the fade still runs";
  GetScreenFade()->remaining = 0;
  frame_.Update();
  EXPECT_EQ(frame_.frameState, EDIT_FRAME_RUNNING);
  // The fade's block goes back to the heap before the heap is counted.
  DestroyScreenFade();

  // The tear-down clears the flag, so a second frame waits for its own step.
  frame_.OnLeave();
  EXPECT_FALSE(IsEditFrameLoaded());
  EXPECT_FALSE(frame_.FindWindow(&frame_.menu));
  EXPECT_EQ(GetLinkTexSet(LINK_TEX_SET_36), nullptr);
  ExpectAllGiven();
  CEditFrame second;
  second.OnEnter();
  second.Update();
  EXPECT_EQ(second.frameState, EDIT_FRAME_LOADING);
  second.OnLeave();
  EXPECT_EQ(GetBackReadResult(0, &LoadEditFrameResources), kBackReadFree) << "a queued step is given up";
}

// The scene's lighting, counting how often its stage materials are bound.
class StageBindCounter final : public IDeferredLighting {
 public:
  int32_t binds = 0;
  bool BeginShadowPass(int32_t) override { return false; }
  void EndShadowPass() override {}
  void LightingPass(int32_t) override {}
  void DrawLightVolumes(int32_t) override {}
  void ApplyPendingRenderStates() override {}
  void BindStageMaterials() override { ++binds; }
  void UnbindStageMaterials() override {}
  void ReleaseShaders() override {}
  bool LoadShaders() override { return false; }
  void Release() override {}
};

// The sets the step loaded are new to the scene the set-up built: its
// stage materials are bound again once, when the step has finished and
// before the menu opens; a frame still waiting binds nothing.
TEST_F(EditFrameTest, AFinishedLoadBindsTheScenesStageMaterialsOnceBeforeTheMenuOpens) {
  Start(64u << 20);
  ScopedServices<&GetModeServices, &InstallModeServices> modeServices;
  modeServices->resetEditRealmTables = [] {};
  frame_.OnEnter();
  SceneRenderSystems* systems = GetSceneRenderSystems();
  IDeferredLighting* const saved = systems->lighting;
  StageBindCounter lighting;
  systems->lighting = &lighting;
  frame_.Update();
  EXPECT_EQ(lighting.binds, 0) << "the step is still queued";
  RunLoadStep();
  frame_.Update();
  EXPECT_EQ(frame_.frameState, EDIT_FRAME_FADING_IN);
  EXPECT_EQ(lighting.binds, 1);
  frame_.Update();
  EXPECT_EQ(lighting.binds, 1) << "bound only when the load ends";
  systems->lighting = saved;
}

TEST_F(EditFrameTest, AStepThatEndsWithoutTheLoadedFlagEndsTheFrameTowardsTheMainMenu) {
  Start(64u << 20);
  frame_.OnEnter();
  // The step's slot finished without the step having set the flag.
  BackReader& reader = GetBackReader(0);
  for (BackReadSlot& slot : reader.slots) {
    if (slot.job.load() == &LoadEditFrameResources) slot.state.store(kBackReadDone);
  }
  ASSERT_EQ(GetBackReadResult(0, &LoadEditFrameResources), kBackReadDone);
  frame_.Update();
  EXPECT_EQ(frame_.resultCode.load(), kEditFrameMainMenu);
  EXPECT_EQ(frame_.frameState, EDIT_FRAME_LOADING);
  EXPECT_EQ(GetBackReadResult(0, &LoadEditFrameResources), kBackReadFree) << "the finished step was given back";
}

// The set-up shows the saved officers, whatever a realm left in the work
// table, and the loading record holds the screen's message owner until the
// load step is over.
TEST_F(EditFrameTest, SetUpRebuildsTheOfficersFromTheSavedBlockAndHoldsTheLoadingRecordWhileLoading) {
  Start(64u << 20);
  ASSERT_TRUE(CreateEditTable());
  ASSERT_TRUE(AllocateEditDataBlock());
  EditTable* table = GetEditTable();
  GetEditDataBlock()->officers[3].data.flags = 0x5;
  table->block.officers[3].data.flags = 0x2;
  table->block.current[EDIT_CURRENT_EXTRA] = 1;  // built for a realm
  frame_.OnEnter();
  EXPECT_EQ(table->block.officers[3].data.flags, 0x5);
  EXPECT_EQ(table->block.current[EDIT_CURRENT_EXTRA], 0);
  EXPECT_EQ(frame_.infoIndicator.state, kUiOpening);
  EXPECT_EQ(frame_.infoIndicator.kind, kWindowKindTakesOwner);
  frame_.Update();
  EXPECT_EQ(frame_.infoIndicator.state, kUiOpening) << "the step is still queued";
  RunLoadStep();
  frame_.Update();
  EXPECT_EQ(frame_.infoIndicator.state, kUiClosing);
  frame_.OnLeave();
  ReleaseEditDataBlock();
  DestroyEditTable();
}

// A picture import an earlier visit left browsing starts over idle, on no
// picture.
TEST_F(EditFrameTest, SetUpRestartsAPictureImportLeftOver) {
  Start(64u << 20);
  ImportState* state = GetEmblemImportState();
  ASSERT_NE(state, nullptr);
  state->state = 1;
  state->previousState = 1;
  state->slot = 3;
  ASSERT_TRUE(IsImportBrowsing());
  frame_.OnEnter();
  EXPECT_EQ(state->state, 0u);
  EXPECT_EQ(state->previousState, 0u);
  EXPECT_EQ(state->slot, -1);
  EXPECT_FALSE(IsImportBrowsing());
  frame_.OnLeave();
  FreeImportState();
}

// The menu's owner callback ends the frame towards a test battle only
// when the officer list asked for one with the officers' item current.
TEST_F(EditFrameTest, TheMenusEndAsksForATestBattleOnlyForAnEditOfficerOfTheOfficerFiles) {
  Start(64u << 20);
  frame_.OnEnter();
  struct Case {
    int32_t item;
    int32_t slot;
    int32_t state;
  };
  for (const Case c : {Case{0, 5, EDIT_FRAME_TO_TEST_BATTLE}, Case{0, 849, EDIT_FRAME_TO_TEST_BATTLE},
                       Case{0, -1, EDIT_FRAME_TO_MAIN_MENU}, Case{0, 850, EDIT_FRAME_TO_MAIN_MENU},
                       Case{1, 5, EDIT_FRAME_TO_MAIN_MENU}, Case{5, 5, EDIT_FRAME_TO_MAIN_MENU}}) {
    frame_.menu.menu.m_cursor[0] = c.item;
    frame_.menu.officers.sel.testBattleSlot = c.slot;
    frame_.OnMenuClosed();
    EXPECT_EQ(frame_.frameState, c.state) << c.item << " " << c.slot;
    EXPECT_EQ(frame_.GetTestBattleOfficer(), c.state == EDIT_FRAME_TO_TEST_BATTLE ? c.slot : -1);
  }
  // Cancelling the menu runs the callback: with no test battle asked for,
  // back to the main menu.
  frame_.menu.officers.sel.testBattleSlot = -1;
  frame_.frameState = EDIT_FRAME_RUNNING;
  frame_.menu.OnMenuEvent(kEditMenuEventCancel);
  EXPECT_EQ(frame_.frameState, EDIT_FRAME_TO_MAIN_MENU);
}

// The edit mode makes its screen through the mode services and reads the
// test battle from it the way CEdit does.
TEST_F(EditFrameTest, TheModeServicesMakeTheScreenAndHandCEditItsTestBattle) {
  Start(64u << 20);
  ScopedServices<&GetModeServices, &InstallModeServices> modeServices;
  // The screens' UI set copies whatever set is in place; left installed,
  // a later fixture's callbacks would be copied into it and outlive that
  // fixture.
  ScopedServices<&GetUiServices, &InstallUiServices> uiServices;
  InstallEditScreens();
  const ModeServices& services = GetModeServices();
  CFrame* screen = services.createScreen(SCREEN_EDIT);
  auto* edit = dynamic_cast<CEditFrame*>(screen);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(services.createScreen(SCREEN_TITLE_CREDIT), nullptr) << "other screens go to the services before";
  edit->menu.menu.SetUp();
  int32_t selection = -1;
  EXPECT_EQ(GetEditTestPlayBattle(services.editWords(edit, &selection), selection), -1);
  edit->menu.officers.sel.testBattleSlot = 12;
  EXPECT_EQ(GetEditTestPlayBattle(services.editWords(edit, &selection), selection), 12);
  edit->menu.menu.m_cursor[0] = 3;
  EXPECT_EQ(GetEditTestPlayBattle(services.editWords(edit, &selection), selection), -1);
  EXPECT_NE(services.editWords(&frame_, &selection), nullptr);
  services.destroyScreen(screen);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), scene_.FreeAtStart());
  EXPECT_EQ(services.prepareEditTestBattle, &PrepareEditTestBattle);
  EXPECT_EQ(services.buildOpeningDemoBattle, &BuildOpeningDemoBattle);
  EXPECT_EQ(services.advanceOpeningDemoCount, &AdvanceOpeningDemoCount);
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
