// The frame's submission: the steps per shown view in their order, the
// views the camera slots choose, the cameras and 2D copies after the
// views, the clear record with the screen's one-shot byte, the publish;
// and the current screen's form.

#include "game/app/scene_frame_submission.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "engine/scene/camera.h"
#include "game/app/game_system.h"
#include "game/app/scene_main.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/stage_draw_lists.h"
#include "game/stage/stage_lighting.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/app/quiet_stage.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

// The smallest concrete screen: every override does nothing, so what the tests find in a block
// comes from the submission itself. The tests only use its extraPassRequest byte.
class SubmittingScene : public CSceneMain {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

// The render manager's slots, the draw manager's list submission and the
// 2D list's capture, each noting what the block being filled held when
// it ran.
class SubmissionRecorder final : public ISceneCameraSlots, public ISceneDrawMgr, public IOverlaySource {
 public:
  // One string takes the notes of all three roles, so a single comparison checks the order of
  // calls across the slots, the lists and the 2D copies.
  std::string trace;
  FrameCameraSlots slots;
  hxgl::CCamera cameras[2];

  SubmissionRecorder() {
    for (int v = 0; v < 2; ++v) {
      // The eye's x tells the cameras apart later: 100 for view 0 and 200 for view 1.
      cameras[v].Setup({100.0f * (v + 1), 0.0f, 10.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f},
                       0.0f, 0.7f, 1.0f, 1000.0f, 1.0f, 1.0f);
      slots.slots[v].camera = &cameras[v];
      // The fractions are deliberate. View 1 starts at (10.5, 360.9) and the block must hold (10,
      // 360), which shows the conversion truncates; rounding to nearest would give 361 for y.
      slots.slots[v].x = 10.5f * v;
      slots.slots[v].y = 360.9f * v;
      slots.slots[v].width = 1280.0f;
      slots.slots[v].height = 360.0f;
    }
    // Two views are the default here; a test that wants one view clears this byte or sets a solo
    // byte.
    slots.secondView = 1;
  }

  // ISceneCameraSlots
  void ReadCameraSlots(FrameCameraSlots* out) override {
    trace += "slots ";
    *out = slots;
  }
  // ISceneDrawMgr: the lists of a view come after its lighting and before
  // its viewport.
  void SubmitViewDisplayLists(int32_t view) override {
    RenderQueue* queue = GetRenderQueue();
    // Looks at the block still being filled, so the note holds what had been written by the time
    // of this call and not the finished frame.
    const FrameLightBlock* lights = GetFrameLightBlock(queue->GetWriteIndex());
    // The viewport count is the one before this view's own entry goes in: 0 when view 0 submits
    // its lists, 1 when view 1 does.
    trace += "lists" + std::to_string(view) + "(ambient " + Tenths(lights->ambient[view][0]) + ", viewports " +
             std::to_string(queue->GetViewports(queue->GetWriteIndex()).count) + ") ";
  }
  void PrepareViewShadows(int32_t, uint32_t) override {}
  void RenderShadowCasters(int32_t) override {}
  void ApplyLightSetToRenderer(int32_t, uint32_t) override {}
  void UpdateCameraViewMatrices(uint32_t) override {}
  void ApplyCameraViewport(uint32_t) override {}
  void DrawFinalPass(int32_t) override {}
  void GetViewportRect(float rect[4]) override { rect[0] = rect[1] = rect[2] = rect[3] = 0.0f; }
  uint32_t GetFinalPassTargets(hxgl::CDX9Surface**, hxgl::CDX9Surface**) override { return 0; }
  void Release() override {}
  void ReleasePassTextures() override {}
  bool IsSecondViewPrepared() override { return true; }
  void PrepareView(int32_t) override {}
  void FinishView(int32_t) override {}
  // IOverlaySource: the 2D copies come after the cameras, before the
  // publish.
  const OverlayEntry* Entries() override {
    RenderQueue* queue = GetRenderQueue();
    const uint32_t w = queue->GetWriteIndex();
    // Notes camera 0's eye x and the open flag at the moment of the copy. "camera 100, open 1"
    // means the cameras were already in the block and it was not yet closed; "camera 0" means no
    // camera was written.
    trace += "commit(camera " + std::to_string(static_cast<int>(queue->GetCamera(w, 0).params.eye.x)) +
             ", open " + std::to_string(queue->GetIndices().frameOpen) + ") ";
    // Hands out a single value-initialised entry, so the recorder offers no 2D content of its own.
    // The entry is a member because the caller reads it through the pointer after this returns.
    return &end_;
  }
  void Empty() override { trace += "emptied "; }

 private:
  // Keeps the trace free of float formatting. Adding a half before the cast rounds to the nearest
  // tenth, so 0.9f gives 9 even if the product falls just short; this holds for values of zero and
  // above only.
  static std::string Tenths(float v) { return std::to_string(static_cast<int>(v * 10.0f + 0.5f)); }
  OverlayEntry end_{};
};

// Wires one recorder into the overlay, the camera slots and the draw manager, and builds a real
// render queue around it. A test calls Open, submits its scene, then inspects the block by the
// index Open returned, which stays usable after the publish.
class SceneFrameSubmissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mode state and the light blocks are shared by the whole process, so they are reset here
    // and again in TearDown; no test then depends on which one ran before it.
    InitGameModeState();
    ResetFrameLightBlocks();
    work_.reset(new uint8_t[kWorkArenaSize]);
    // The heap slot works inside work_, so the buffer has to outlive it. TearDown destroys the
    // queue, then releases the slot, and work_ is freed only afterwards with the fixture's
    // members.
    ASSERT_TRUE(GetProgramHeap().slot.Setup(work_.get(), &GetProgramHeap().heap));
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    queue_->AllocBuffers();
    renderFrame_->overlay = &recorder_;
    SceneRenderSystems* systems = GetSceneRenderSystems();
    systems->cameras = &recorder_;
    systems->drawMgr = &recorder_;
    // Record 2 lights this frame's block; the default record another.
    lightSets_[0] = StageLightSet{{0.3f, 0.3f, 0.3f, 1.0f}, {}, {}};
    lightSets_[1] = StageLightSet{{0.9f, 0.9f, 0.9f, 1.0f}, {}, {}};
    selector_.lightSets[0] = &lightSets_[0];
    // The second array element sits in record 2, so the indices differ on purpose. Only a lookup
    // through the block's own word yields 0.9, seen as "ambient 9" in the trace; record 0 would
    // show 3.
    selector_.lightSets[2] = &lightSets_[1];
    systems->stageSets = &selector_;
    scene_ = std::make_unique<SubmittingScene>();
  }
  // The render systems hold plain pointers to the recorder and the selector, both members of this
  // fixture, so they are put back to their defaults before those members go away.
  void TearDown() override {
    scene_.reset();
    *GetSceneRenderSystems() = SceneRenderSystems{};
    DestroyRenderQueue();
    GetProgramHeap().slot.Release();
    ResetFrameLightBlocks();
    InitGameModeState();
  }
  // Opens a block and points the selector's word for it at record 2.
  uint32_t Open() {
    EXPECT_TRUE(queue_->BeginFrameBuffer());
    const uint32_t w = queue_->GetWriteIndex();
    selector_.blockRecord[w] = 2;
    return w;
  }

  // Declared first so that it is constructed before and destroyed after all the other members.
  // Keep it at the top when adding members.
  SystemArena system_;
  FrameWorld world_;
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> renderFrame_;
  std::unique_ptr<uint8_t[]> work_;
  RenderQueue* queue_ = nullptr;
  SubmissionRecorder recorder_;
  StageLightSet lightSets_[2];
  StageSetSelector selector_;
  std::unique_ptr<SubmittingScene> scene_;
};

TEST_F(SceneFrameSubmissionTest, EachViewIsLitListedAndRecordedThenTheBlockIsCopiedClosedAndPublished) {
  GameModeState* state = GetGameModeState();
  // The two words get different values, so a swap between flagsA and flagsB would show in the
  // clear record.
  state->flagsA.store(0x40u);
  state->flagsB.store(0x100u);
  const uint32_t w = Open();
  scene_->extraPassRequest = 1;
  SubmitSceneFrameFor(scene_.get());
  // Read from left to right: the slots are read once, each view is lit before its lists, view 0's
  // viewport is in place before view 1 begins, and the 2D list is emptied only after it was
  // copied.
  EXPECT_EQ(recorder_.trace,
            "slots lists0(ambient 9, viewports 0) lists1(ambient 9, viewports 1) "
            "commit(camera 100, open 1) emptied ");
  const ViewportRequest& viewports = queue_->GetViewports(w);
  EXPECT_EQ(viewports.count, 2u);
  EXPECT_EQ(viewports.views[1].x, 10);
  EXPECT_EQ(viewports.views[1].y, 360);
  EXPECT_EQ(queue_->GetCamera(w, 1).params.eye.x, 200.0f);
  const ModeSnapshot& clear = queue_->GetModeSnapshot(w);
  EXPECT_EQ(clear.flagsA, 0x40u);
  EXPECT_EQ(clear.flagsB, 0x100u);
  EXPECT_EQ(clear.oneShot, 1);
  EXPECT_EQ(scene_->extraPassRequest, 0) << "the screen's byte is cleared once copied";
  // A closed block has its open flag and its busy mark cleared, and latest names it as the newest
  // one to draw.
  const RenderQueueIndices after = queue_->GetIndices();
  EXPECT_EQ(after.frameOpen, 0);
  EXPECT_EQ(after.busy[w], 0);
  EXPECT_EQ(after.latest, w);
}

// The light manager's sets of the step reach the block with the stage's
// ambient colour on top of them.
TEST_F(SceneFrameSubmissionTest, TheLightManagersSetsGoIntoTheBlockUnderTheStageLighting) {
  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  lights->InitDefaults();
  // Two values with different fates: the stage lighting leaves the point count of 3 alone but
  // replaces the ambient 0.1 with record 2's 0.9. Together they show that the manager's sets go in
  // first.
  lights->state.out.point.count[0] = 3;
  lights->state.out.ambient[0][0] = 0.1f;
  const uint32_t w = Open();
  SubmitSceneFrameFor(scene_.get());
  const FrameLightBlock* block = GetFrameLightBlock(w);
  EXPECT_EQ(block->point.count[0], 3u);
  EXPECT_EQ(block->ambient[0][0], lightSets_[1].ambient[0]);
  DestroyLightManager();
}

// The table fixes the precedence of the slot bytes. Solo bytes count only while the second view is
// on, as 0/1/1 still gives view 0, and when both are set view 0 wins.
TEST_F(SceneFrameSubmissionTest, TheCameraSlotsChooseTheViewsSubmitted) {
  struct Case {
    uint8_t secondView, solo0, solo1;
    const char* lists;
    uint32_t count;
    int32_t height0, height1;  // viewport entries afterwards (0: untouched)
  };
  const Case cases[] = {
      {0, 0, 0, "lists0", 1, 360, 0},
      {1, 0, 0, "lists0 lists1", 2, 360, 360},
      {1, 0, 1, "lists1", 1, 0, 360},
      {1, 1, 1, "lists0", 1, 360, 0},
      {0, 1, 1, "lists0", 1, 360, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.secondView) + std::to_string(c.solo0) + std::to_string(c.solo1));
    recorder_.slots.secondView = c.secondView;
    recorder_.slots.slots[0].solo = c.solo0;
    recorder_.slots.slots[1].solo = c.solo1;
    recorder_.trace.clear();
    const uint32_t w = Open();
    SubmitSceneFrameFor(scene_.get());
    std::string lists;
    // Cuts the six characters "lists" plus the view digit out of each note and drops the bracketed
    // part. This relies on view numbers having one digit.
    for (size_t at = recorder_.trace.find("lists"); at != std::string::npos;
         at = recorder_.trace.find("lists", at + 1)) {
      lists += (lists.empty() ? "" : " ") + recorder_.trace.substr(at, 6);
    }
    EXPECT_EQ(lists, c.lists);
    const ViewportRequest& viewports = queue_->GetViewports(w);
    // The count is the number of views submitted and not a bound on the index. In the case 1/0/1
    // it is 1, yet the filled entry is views[1] and views[0] keeps height 0.
    EXPECT_EQ(viewports.count, c.count);
    EXPECT_EQ(viewports.views[0].height, c.height0);
    EXPECT_EQ(viewports.views[1].height, c.height1);
  }
}

// Each shown view's sorted stage object lists reach the block in the
// queue's stage slots (near, far, instanced, cloth), so the stage's draw
// passes find this step's objects there.
TEST_F(SceneFrameSubmissionTest, EachShownViewsStageListsReachTheBlocksStageSlots) {
  ScopedServices<&GetStageServices, &InstallStageServices> stage;
  stage->beginModelSetFrame = [](int32_t, uint32_t) { return true; };
  stage->endModelSetFrame = [] {};
  TestAllocator allocator;
  StageObjectSet set;
  set.allocator = &allocator;
  InitStageObjectSetDistances(&set);
  // The sizes go in after the initialisation and before the creation call, which receives the set
  // they are stored in.
  for (int32_t& size : set.listSizes) size = 4;
  ASSERT_TRUE(CreateStageObjectDrawLists(&set));
  InstallPreviewStageObjectSet(&set);
  const uint32_t w = Open();
  // Static because the nodes keep a pointer to it; it also lets the lambda below use it without a
  // capture.
  static const PrimMesh kMesh{0, 0, 0, 0, nullptr};
  // View 0: one part in the far list; view 1: one in the cloth list.
  const auto addOne = [](CStageCoordinatorBase* list) {
    PrimSetNode* node = list->TakeNode();
    // A failed ASSERT inside the lambda returns from the lambda only. The test would run on and
    // fail again at the counts below.
    ASSERT_NE(node, nullptr);
    node->meshes = &kMesh;
    node->meshCount = 1;
    node->opaqueCount = 1;
    ASSERT_TRUE(list->AddNode(node, 0));
  };
  // Each view's lists are opened, filled and closed before the submission, which takes them over
  // as they stand.
  for (int32_t view = 0; view < 2; ++view) {
    ASSERT_TRUE(OpenStageObjectDrawLists(&set, view));
    addOne(view == 0 ? static_cast<CStageCoordinatorBase*>(&set.drawLists->lists[0][kStageListFar])
                     : &set.drawLists->cloth[1]);
    CloseStageObjectDrawLists(&set, view);
  }
  SubmitSceneFrameFor(scene_.get());
  // Rows are views and columns are near, far, instanced and cloth. The single far part of view 0
  // gives {0, 1, 0, 0} and the single cloth part of view 1 gives {0, 0, 0, 1}, so a mixed-up view
  // or slot fails.
  const uint32_t expected[2][4] = {{0, 1, 0, 0}, {0, 0, 0, 1}};
  for (uint32_t view = 0; view < 2; ++view) {
    for (uint32_t k = 0; k < 4; ++k) {
      // The first three kinds look up their queue slot in a table, while cloth has a constant of
      // its own.
      const uint32_t slot = k < 3 ? kStageListQueueSlots[k] : kStageClothQueueSlot;
      EXPECT_EQ(queue_->GetDisplayList(view, slot)->opaqueCount[w], expected[view][k]) << view << " " << slot;
    }
  }
  // The installed set is a local object, so it is withdrawn before its lists are released and it
  // goes out of scope.
  InstallPreviewStageObjectSet(nullptr);
  ReleaseStageObjectSetLists(&set);
}

TEST_F(SceneFrameSubmissionTest, WithoutTheCameraSlotsOnlyTheCopiesAndTheClearRecordArePublished) {
  // No render manager exists in this test either, so there is nothing to fall back on and no view
  // can be chosen.
  GetSceneRenderSystems()->cameras = nullptr;
  const uint32_t w = Open();
  scene_->extraPassRequest = 1;
  SubmitSceneFrameFor(scene_.get());
  EXPECT_EQ(recorder_.trace, "commit(camera 0, open 1) emptied ");
  EXPECT_EQ(queue_->GetViewports(w).count, 0u);
  EXPECT_EQ(queue_->GetModeSnapshot(w).oneShot, 1);
  EXPECT_EQ(queue_->GetIndices().latest, w);
  EXPECT_EQ(GetFrameLightBlock(w)->ambient[0][0], GetDefaultStageLightSet().ambient[0]) << "no view was lit";
}

TEST_F(SceneFrameSubmissionTest, WithoutAnOpenBlockNothingIsWrittenAndTheByteWaits) {
  const uint32_t w = Open();
  // The first submission closes the block, which sets up the state under test: the second call
  // finds none open.
  SubmitSceneFrameFor(scene_.get());
  recorder_.trace.clear();
  // Set only after the first submission, so the second call is the only one that could consume it.
  // The first one recorded a oneShot of 0, which must still be there at the end.
  scene_->extraPassRequest = 1;
  // Taken as a copy and not as a reference, so the later comparison is against the old indices.
  const RenderQueueIndices before = queue_->GetIndices();
  SubmitSceneFrameFor(scene_.get());
  EXPECT_EQ(recorder_.trace, "");
  EXPECT_EQ(scene_->extraPassRequest, 1);
  EXPECT_EQ(queue_->GetModeSnapshot(w).oneShot, 0);
  const RenderQueueIndices after = queue_->GetIndices();
  EXPECT_EQ(after.latest, before.latest);
  EXPECT_EQ(after.write, before.write);
}

// With no slots installed in the render systems, the submission falls back to the render manager's
// own camera slots, if a manager exists. The last check shows that the fallback ends with the
// manager.
TEST_F(SceneFrameSubmissionTest, WithoutAMemberTheRenderManagersSlotsAreRead) {
  GetSceneRenderSystems()->cameras = nullptr;
  renderFrame_->renderSize = [](int32_t* w, int32_t* h) {
    *w = 1280;
    *h = 720;
  };
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  struct Case {
    uint8_t split;
    uint32_t count;
  };
  // The split round runs first on purpose. In the second round slot 1 still gets a camera, but the
  // count of 1 shows that it is not submitted.
  for (const Case c : {Case{1, 2}, Case{0, 1}}) {
    SCOPED_TRACE(int(c.split));
    SetSplitView(manager, c.split);
    manager->cameraSlots[0].params.eye.x = 11.0f;
    manager->cameraSlots[1].params.eye.x = 22.0f;
    const uint32_t w = Open();
    SubmitSceneFrameFor(scene_.get());
    const ViewportRequest& viewports = queue_->GetViewports(w);
    EXPECT_EQ(viewports.count, c.count);
    for (uint32_t view = 0; view < c.count; ++view) {
      const float* rect = manager->cameraSlots[view].viewport;
      // The slot's rectangle is x, y, width, height in floats; the block holds the same numbers
      // cast to integers.
      EXPECT_EQ(viewports.views[view].y, static_cast<int32_t>(rect[1]));
      EXPECT_EQ(viewports.views[view].width, static_cast<int32_t>(rect[2]));
      EXPECT_EQ(viewports.views[view].height, static_cast<int32_t>(rect[3]));
    }
    EXPECT_EQ(queue_->GetCamera(w, 0).params.eye.x, 11.0f);
    if (c.split != 0) {
      EXPECT_EQ(queue_->GetCamera(w, 1).params.eye.x, 22.0f);
      EXPECT_EQ(viewports.views[1].y, viewports.views[0].height) << "the lower half";
    }
  }
  DestroyRenderMgr();
  EXPECT_EQ(SceneCameraSlotsOf(GetSceneRenderSystems()), nullptr);
}

TEST_F(SceneFrameSubmissionTest, TheLightManagersViewRecordsGoWithTheRenderManagersCameras) {
  GetSceneRenderSystems()->cameras = nullptr;
  renderFrame_->renderSize = [](int32_t* w, int32_t* h) {
    *w = 1280;
    *h = 720;
  };
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  SetSplitView(manager, 1);
  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  lights->InitDefaults();
  for (uint32_t view = 0; view < 2; ++view) {
    for (uint32_t r = 0; r < kViewLightRecords; ++r) {
      ViewLightRecord* record = lights->GetViewLightRecord(view, r);
      ASSERT_NE(record, nullptr);
      // Gives the records different contents: view 0 counts from 1 and view 1 from 11, so a record
      // copied to the wrong view or position fails the byte comparison below.
      record->words[4] = 10 * view + r + 1;
      record->values[10] = 0.25f * static_cast<float>(view + 1);
    }
  }
  const uint32_t w = Open();
  SubmitSceneFrameFor(scene_.get());
  const FrameLightBlock* block = GetFrameLightBlock(w);
  for (uint32_t view = 0; view < 2; ++view) {
    SCOPED_TRACE(view);
    for (uint32_t r = 0; r < kViewLightRecords; ++r) {
      EXPECT_EQ(std::memcmp(&block->viewLightRecords[view][r], lights->GetViewLightRecord(view, r),
                            sizeof(ViewLightRecord)),
                0)
          << r;
    }
    // No stage is set, so the light parameters hold the fixed first values, 2 for the ambient
    // colour and 0 for its fourth value, even though the light manager's records were copied.
    EXPECT_EQ(block->lightParams[view].ambient[0], 2.0f);
    EXPECT_EQ(block->lightParams[view].ambient[3], 0.0f);
  }
  DestroyLightManager();
  DestroyRenderMgr();
}

// With a stage set each copied view takes the light parameter set of its
// view environment (the drawer's stage hand-over reads block R's copy);
// without the shared battle effect object the light-map colour 1 is black.
// Without a stage only the fixed first values go over.
TEST_F(SceneFrameSubmissionTest, WithAStageEachViewTakesItsEnvironmentsLightParameterSet) {
  auto settings = std::make_unique<StageSettings>();
  for (uint32_t view = 0; view < 2; ++view) {
    LightParamSet& set = settings->views[view].baseSet;
    LightParamSet::Init(&set);
    // View 0 works with 1 and view 1 with 2, so each field differs between the views, for example
    // planeValues[3] is 7 and 14. A view given the other's set would be noticed.
    const float v = static_cast<float>(view + 1);
    for (int k = 0; k < 4; ++k) set.ambient[k] = 0.1f * v;
    for (int k = 0; k < 8; ++k) set.lightMapColours[k] = 0.2f * v;
    set.planeValues[3] = 7.0f * v;
    set.snowCover[7] = 0.5f * v;
    set.indexA = static_cast<int32_t>(view);
  }
  ASSERT_EQ(GetStageRoot(), nullptr) << "the preview settings answer slot 4";
  InstallPreviewStageSettings(settings.get());
  uint32_t w = Open();
  SubmitSceneFrameFor(scene_.get());
  // Withdrawn before the checks, which is fine because the block holds its own copy. The settings
  // object itself stays alive for the comparison.
  InstallPreviewStageSettings(nullptr);
  const FrameLightBlock* block = GetFrameLightBlock(w);
  for (uint32_t view = 0; view < 2; ++view) {
    SCOPED_TRACE(view);
    const LightParamSet& copied = block->lightParams[view];
    const LightParamSet& source = settings->views[view].baseSet;
    EXPECT_EQ(copied.ambient[0], source.ambient[0]) << "not the fixed (2, 2, 2, 0)";
    EXPECT_EQ(copied.ambient[3], source.ambient[3]);
    EXPECT_EQ(copied.planeValues[3], source.planeValues[3]);
    EXPECT_EQ(copied.snowCover[7], source.snowCover[7]);
    EXPECT_EQ(copied.indexA, source.indexA);
    EXPECT_EQ(copied.lightMapColours[0], source.lightMapColours[0]) << "colour 0 kept";
    // Entries 0 to 3 are colour 0 and 4 to 7 are colour 1. The source has 0.2 or 0.4 in all eight,
    // so 0, 0 and 1 here can only come from the black that replaces colour 1.
    EXPECT_EQ(copied.lightMapColours[4], 0.0f);
    EXPECT_EQ(copied.lightMapColours[6], 0.0f);
    EXPECT_EQ(copied.lightMapColours[7], 1.0f);
  }
  EXPECT_EQ(queue_->GetCamera(w, 1).params.eye.x, 200.0f) << "the cameras still go over";

  // Clears the stage values out of the light blocks, so the second submission has to produce the
  // fixed ones itself; planeValues[3] must be 0 and not the earlier 7.
  ResetFrameLightBlocks();
  w = Open();
  SubmitSceneFrameFor(scene_.get());
  EXPECT_EQ(GetFrameLightBlock(w)->lightParams[0].ambient[0], 2.0f);
  EXPECT_EQ(GetFrameLightBlock(w)->lightParams[0].planeValues[3], 0.0f);
}

// An event scene's override set goes over view 1's whole; its
// environment mode 6 or 7 puts its colour into the light-map colour 1
// (the fourth value kept), another mode leaves the colour to the rules.
TEST_F(SceneFrameSubmissionTest, AnEventScenesOverrideAndColourGoOverTheStagesSet) {
  // Static so that the lambda below, which captures nothing, can return its address.
  static LightParamSet overrideSet;
  LightParamSet::Init(&overrideSet);
  overrideSet.ambient[0] = 0.75f;
  overrideSet.planeValues[3] = 42.0f;
  // This 0.5 must not survive: the checks expect 1.0 in every mode, which shows that the rules for
  // colour 1 run after the override was copied.
  overrideSet.lightMapColours[7] = 0.5f;
  auto settings = std::make_unique<StageSettings>();
  for (StageViewEnvironment& view : settings->views) {
    LightParamSet::Init(&view.baseSet);
    view.baseSet.ambient[0] = 0.25f;
  }
  renderFrame_->eventLightParamOverride = [](uint32_t view) -> const LightParamSet* {
    return view == 1 ? &overrideSet : nullptr;
  };
  InstallPreviewStageSettings(settings.get());
  struct Case {
    int32_t mode;
    float colour1Red;
  };
  for (const Case c : {Case{6, 0.6f}, Case{7, 0.6f}, Case{5, 0.0f}, Case{-1, 0.0f}}) {
    SCOPED_TRACE(c.mode);
    static int32_t mode;
    // Assigned on its own line because a static's initialiser would run only in the first round
    // and leave the mode at 6 for all of them.
    mode = c.mode;
    // The colour is filled in for every mode, so the zeros expected for 5 and -1 show that the
    // returned mode decides and not the colour's presence.
    renderFrame_->eventEnvironmentMode = [](float colour[3]) {
      colour[0] = 0.6f;
      colour[1] = 0.7f;
      colour[2] = 0.8f;
      return mode;
    };
    ResetFrameLightBlocks();
    const uint32_t w = Open();
    SubmitSceneFrameFor(scene_.get());
    const FrameLightBlock* block = GetFrameLightBlock(w);
    EXPECT_EQ(block->lightParams[0].ambient[0], 0.25f) << "view 0 keeps the stage's set";
    EXPECT_EQ(block->lightParams[1].ambient[0], 0.75f);
    EXPECT_EQ(block->lightParams[1].planeValues[3], 42.0f);
    // Both views are checked because the event colour reaches each of them, whereas the override
    // set replaces only view 1's.
    for (uint32_t view = 0; view < 2; ++view) {
      EXPECT_EQ(block->lightParams[view].lightMapColours[4], c.colour1Red) << view;
      EXPECT_EQ(block->lightParams[view].lightMapColours[7], 1.0f) << "no shared battle effect object";
    }
    if (c.colour1Red != 0.0f) {
      EXPECT_EQ(block->lightParams[1].lightMapColours[6], 0.8f);
    }
    // The release depends on a successful acquire, so a picture that was not taken is never given
    // back.
    if (queue_->TryAcquirePicture()) queue_->ReleasePicture();
  }
  InstallPreviewStageSettings(nullptr);
}

TEST_F(SceneFrameSubmissionTest, TheNoArgumentFormSubmitsTheCurrentScreen) {
  const uint32_t w = Open();
  scene_->extraPassRequest = 1;
  // No screen runs: nothing is submitted, the block stays open.
  world_.system->currentFrame.store(nullptr);
  SubmitSceneFrame();
  EXPECT_EQ(recorder_.trace, "");
  EXPECT_EQ(queue_->GetIndices().frameOpen, 1);
  world_.system->currentFrame.store(scene_.get());
  SubmitSceneFrame();
  // The byte was set before the call that had no screen, so finding it here also shows that the
  // earlier call did not consume it.
  EXPECT_EQ(queue_->GetModeSnapshot(w).oneShot, 1);
  EXPECT_EQ(scene_->extraPassRequest, 0);
  EXPECT_EQ(queue_->GetIndices().frameOpen, 0);
  // TearDown destroys the scene while the world is still alive, so the pointer to it is cleared
  // first.
  world_.system->currentFrame.store(nullptr);
}

}  // namespace
