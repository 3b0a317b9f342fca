// The render side's steps of a frame's submission: which views a frame
// submits, the view record, the camera copy, the clear record and the
// publish.

#include "game/render/frame/frame_submission.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/scene/camera.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/light_param_set.h"
#include "tests/game/render/frame/render_queue_fixture.h"

namespace frame_submission_test {
namespace {

using render_frame_test::ProgramHeapWorld;

FrameCameraSlots Slots(uint8_t secondView, uint8_t solo0, uint8_t solo1) {
  FrameCameraSlots slots;
  slots.secondView = secondView;
  slots.slots[0].solo = solo0;
  slots.slots[1].solo = solo1;
  return slots;
}

TEST(FrameSubmissionViews, TheSecondViewAndTheSoloBytesChooseTheViews) {
  struct Case {
    uint8_t secondView, solo0, solo1;
    const char* shown;
  };
  const Case cases[] = {
      {0, 0, 0, "0"},   // one view
      {1, 0, 0, "01"},  // split screen
      {0, 1, 1, "0"},   // one view over the whole height, as the render manager sets it
      {1, 0, 1, "1"},   // slot 1 solo: only view 1
      {1, 1, 0, "0"},   // slot 0 solo: only view 0, whatever slot 1 says
      {1, 1, 1, "0"},
      {0, 0, 1, ""},    // slot 1 solo but the second view is off: nothing shown
  };
  for (const Case& c : cases) {
    const FrameCameraSlots slots = Slots(c.secondView, c.solo0, c.solo1);
    std::string shown;
    for (uint32_t view = 0; view < 3; ++view) {
      if (IsFrameViewShown(slots, view)) shown += std::to_string(view);
    }
    EXPECT_EQ(shown, c.shown) << int(c.secondView) << int(c.solo0) << int(c.solo1);
  }
}

class FrameSubmissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    queue_->Init();
    queue_->AllocBuffers();
  }

  ProgramHeapWorld world_;
  RenderQueue* queue_ = nullptr;
};

TEST_F(FrameSubmissionTest, AViewportIsRecordedTruncatedWithTheFullDepthRange) {
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  FrameCameraSlot slot;
  slot.x = 12.9f;
  slot.y = 0.5f;
  slot.width = 640.7f;
  slot.height = 360.2f;
  RecordFrameViewport(queue_, 1, slot);
  const ViewportRequest& request = queue_->GetViewports(queue_->GetWriteIndex());
  EXPECT_EQ(request.count, 1u);
  const ViewportRect& v = request.views[1];
  EXPECT_EQ(v.x, 12);
  EXPECT_EQ(v.y, 0);
  EXPECT_EQ(v.width, 640);
  EXPECT_EQ(v.height, 360);
  EXPECT_EQ(v.minDepth, 0.0f);
  EXPECT_EQ(v.maxDepth, 1.0f);
  EXPECT_EQ(request.views[0].width, 0) << "entry 0 is view 0's alone";
}

hxgl::CCamera MakeCamera(float eyeX, float roll) {
  hxgl::CCamera camera;
  camera.Setup({eyeX, 116.0f, 2000.0f, 1.0f}, {0.0f, 116.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, roll,
               0.698f, 64.0f, 80000.0f, 16.0f / 9.0f, 1.0f);
  return camera;
}

bool SameMatrix(const hxgl::S_MATRIX44& a, const hxgl::S_MATRIX44& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(FrameSubmissionTest, TheShownCamerasAreCopiedWithTheirMatricesDerivedInTheBlock) {
  hxgl::CCamera cameras[2] = {MakeCamera(1000.0f, 0.0f), MakeCamera(-500.0f, 0.3f)};
  // The live cameras were moved after their last derivation: the block's
  // copies follow the parameters, not the stale matrices.
  const hxgl::CCamera expected[2] = {MakeCamera(1500.0f, 0.0f), MakeCamera(-500.0f, 0.3f)};
  cameras[0].params.eye.x = 1500.0f;
  cameras[0].viewDirty = 1;
  cameras[1].params.view = hxgl::S_MATRIX44{};
  cameras[1].projectionDirty = 1;
  FrameCameraSlots slots = Slots(1, 0, 0);
  slots.slots[0].camera = &cameras[0];
  slots.slots[1].camera = &cameras[1];
  CopyCamerasToFrameBlock(4, queue_, slots);  // block 4 mod 3
  for (uint32_t view = 0; view < 2; ++view) {
    SCOPED_TRACE(view);
    const hxgl::CCamera& copy = queue_->GetCamera(1, view);
    EXPECT_EQ(copy.viewDirty, 0);
    EXPECT_EQ(copy.projectionDirty, 0);
    EXPECT_TRUE(SameMatrix(copy.params.view, expected[view].params.view));
    EXPECT_TRUE(SameMatrix(copy.params.projection, expected[view].params.projection));
    EXPECT_TRUE(SameMatrix(copy.params.viewProjection, expected[view].params.viewProjection));
  }
  EXPECT_TRUE(SameMatrix(queue_->GetCamera(1, 0).params.view, queue_->GetCamera(1, 0).params.lookAt))
      << "without roll the rolled view is the view";

  // The second view off, or slot 0 solo: view 1 of the block stays.
  for (const FrameCameraSlots& off : {Slots(0, 0, 0), Slots(1, 1, 0)}) {
    FrameCameraSlots moved = off;
    hxgl::CCamera elsewhere = MakeCamera(7.0f, 0.0f);
    moved.slots[0].camera = &elsewhere;
    moved.slots[1].camera = &elsewhere;
    CopyCamerasToFrameBlock(1, queue_, moved);
    EXPECT_EQ(queue_->GetCamera(1, 0).params.eye.x, 7.0f);
    EXPECT_EQ(queue_->GetCamera(1, 1).params.eye.x, -500.0f);
  }
  // The block keeps whether either slot covered the whole height, for the
  // drawer to read instead of the live slots.
  EXPECT_EQ(queue_->GetFullHeight(1), 1);
  CopyCamerasToFrameBlock(1, queue_, Slots(1, 0, 1));
  EXPECT_EQ(queue_->GetFullHeight(1), 1);
  CopyCamerasToFrameBlock(1, queue_, Slots(1, 0, 0));
  EXPECT_EQ(queue_->GetFullHeight(1), 0);
  EXPECT_EQ(queue_->GetFullHeight(7), 0);
}

TEST_F(FrameSubmissionTest, PublishingWritesTheClearRecordAndKeepsTheLatestWhileTheReaderHoldsTheNextBlock) {
  // Block 0 published and taken by the reader; block 1 published; block 2
  // open: the block after it, 0, is the reader's.
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  ASSERT_TRUE(PublishFrameBlock(queue_, ModeSnapshot{}));
  ASSERT_TRUE(queue_->TryAcquirePicture());
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  ASSERT_TRUE(PublishFrameBlock(queue_, ModeSnapshot{}));
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  RenderQueueIndices before = queue_->GetIndices();
  ASSERT_EQ(before.write, 2u);
  ASSERT_EQ(before.read, 0u);
  ASSERT_EQ(before.latest, 1u) << "block 1's publish made it the latest: the block after it was free";

  ModeSnapshot clear{};
  clear.flagsA = 0x12345678u;
  clear.flagsB = 0x100u;
  clear.oneShot = 1;
  EXPECT_TRUE(PublishFrameBlock(queue_, clear));
  RenderQueueIndices after = queue_->GetIndices();
  EXPECT_EQ(after.latest, 1u) << "the reader would catch up with the block being filled";
  EXPECT_EQ(after.busy[2], 0);
  EXPECT_EQ(after.frameOpen, 0);
  const ModeSnapshot& written = queue_->GetModeSnapshot(2);
  EXPECT_EQ(written.flagsA, 0x12345678u);
  EXPECT_EQ(written.flagsB, 0x100u);
  EXPECT_EQ(written.oneShot, 1);

  // Nothing open: nothing is written or published.
  EXPECT_FALSE(PublishFrameBlock(queue_, ModeSnapshot{}));
  EXPECT_EQ(queue_->GetModeSnapshot(2).flagsA, 0x12345678u);
}

// Three records of one view, each word telling view, record and word.
void FillViewRecords(ViewLightRecord records[kViewLightRecords], uint32_t view) {
  for (uint32_t r = 0; r < kViewLightRecords; ++r) {
    for (uint32_t w = 0; w < 5; ++w) records[r].words[w] = view * 100 + r * 10 + w;
    for (uint32_t v = 0; v < 11; ++v) records[r].values[v] = static_cast<float>(view * 100 + r * 10 + v) + 0.5f;
  }
}

TEST_F(FrameSubmissionTest, EachShownViewsLightRecordsAndFirstLightValuesGoWithItsCamera) {
  ResetFrameLightBlocks();
  hxgl::CCamera cameras[2] = {MakeCamera(1000.0f, 0.0f), MakeCamera(-500.0f, 0.0f)};
  ViewLightRecord records[2][kViewLightRecords];
  FillViewRecords(records[0], 0);
  FillViewRecords(records[1], 1);
  FrameCameraSlots slots = Slots(0, 0, 0);  // the second view off
  for (uint32_t view = 0; view < 2; ++view) {
    slots.slots[view].camera = &cameras[view];
    slots.slots[view].lightRecords = records[view];
    slots.slots[view].x = 10.5f * static_cast<float>(view + 1);
    slots.slots[view].width = 640.25f;
    slots.slots[view].height = 360.0f;
    slots.slots[view].aperture = 3.5f + static_cast<float>(view);
  }
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  const uint32_t block = queue_->GetWriteIndex();
  ASSERT_TRUE(PublishFrameBlockWithCameras(queue_, &slots, false, ModeSnapshot{}));
  // Copied into block W, which only the writer touches, before it is
  // published: the drawer takes the block and reads the copies there.
  ASSERT_TRUE(queue_->TryAcquirePicture());
  ASSERT_EQ(queue_->GetReadIndex(), block);
  const FrameLightBlock* lights = GetFrameLightBlock(queue_->GetReadIndex());
  EXPECT_EQ(std::memcmp(lights->viewLightRecords[0], records[0], sizeof records[0]), 0);
  const float first[4] = {2.0f, 2.0f, 2.0f, 0.0f};
  EXPECT_EQ(std::memcmp(lights->lightParams[0].ambient, first, sizeof first), 0);
  // The camera's viewport goes with it, as the view keeps it (floats).
  const float* viewport = queue_->GetCameraViewport(block, 0);
  EXPECT_EQ(viewport[0], 10.5f);
  EXPECT_EQ(viewport[2], 640.25f);
  EXPECT_EQ(viewport[3], 360.0f);
  EXPECT_EQ(queue_->GetCameraViewport(block, 1)[2], 0.0f) << "view 1 not shown";
  // So does its lens aperture, for the drawn frame's depth of field.
  EXPECT_EQ(queue_->GetCameraAperture(block, 0), 3.5f);
  EXPECT_EQ(queue_->GetCameraAperture(block, 1), 0.0f) << "view 1 not shown";
  // The drawer's block-R accessors name the same copies.
  EXPECT_EQ(GetReadLightParams(0), &lights->lightParams[0]);
  EXPECT_EQ(GetReadLightParams(1), &lights->lightParams[1]);
  EXPECT_EQ(GetReadViewLightRecord(0, 2), &lights->viewLightRecords[0][2]);
  EXPECT_EQ(GetReadViewLightRecord(1, 0), &lights->viewLightRecords[1][0]);
  EXPECT_EQ(GetReadLightParams(2), nullptr);
  EXPECT_EQ(GetReadViewLightRecord(0, kViewLightRecords), nullptr);
  EXPECT_EQ(GetReadViewLightRecord(2, 0), nullptr);
  EXPECT_EQ(lights->lightParams[0].indexA, -1) << "the rest of the set is not the capture's";
  // View 1 not shown: its records and set stay as they were.
  EXPECT_EQ(lights->viewLightRecords[1][2].words[4], 0u);
  EXPECT_EQ(lights->lightParams[1].ambient[0], 0.0f);
  queue_->ReleasePicture();

  // Split screen: both views, in the next block; a slot naming no records
  // leaves that view's records and still takes its first light values.
  slots.secondView = 1;
  slots.slots[0].lightRecords = nullptr;
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  const uint32_t next = queue_->GetWriteIndex();
  ASSERT_NE(next, block);
  ASSERT_TRUE(PublishFrameBlockWithCameras(queue_, &slots, false, ModeSnapshot{}));
  const FrameLightBlock* split = GetFrameLightBlock(next);
  EXPECT_EQ(queue_->GetCameraViewport(next, 1)[0], 21.0f);
  EXPECT_EQ(queue_->GetCameraAperture(next, 1), 4.5f);
  EXPECT_EQ(std::memcmp(split->viewLightRecords[1], records[1], sizeof records[1]), 0);
  EXPECT_EQ(split->viewLightRecords[0][0].words[0], 0u);
  EXPECT_EQ(split->lightParams[0].ambient[1], 2.0f);
  EXPECT_EQ(std::memcmp(split->lightParams[1].ambient, first, sizeof first), 0);
  // The queue's release puts the defaults back.
  queue_->ReleaseAll();
  EXPECT_EQ(GetFrameLightBlock(next)->viewLightRecords[1][0].words[1], 0u);
  EXPECT_EQ(GetFrameLightBlock(next)->lightParams[1].ambient[0], 0.0f);
}

TEST_F(FrameSubmissionTest, TheBattlesCaptureTakesTheStageSetsAndTheLightMapColourRules) {
  ResetFrameLightBlocks();
  hxgl::CCamera cameras[2] = {MakeCamera(1000.0f, 0.0f), MakeCamera(-500.0f, 0.0f)};
  ViewLightRecord records[kViewLightRecords];
  FillViewRecords(records, 0);
  LightParamSet stage[2];
  LightParamSet override;
  for (LightParamSet* set : {&stage[0], &stage[1], &override}) LightParamSet::Init(set);
  stage[0].ambient[0] = 0.3f;
  stage[0].lightMapColours[4] = 0.7f;
  stage[0].hdr[8] = 0.18f;
  stage[0].spare = 99;
  stage[1].ambient[0] = 0.6f;
  override.ambient[0] = 0.9f;
  override.spare = 77;
  override.lightMapColours[7] = 0.5f;
  struct Case {
    bool battleFx;
    int32_t mode;
    bool overridden;
    float colour1[4];
    float ambient;
  };
  const Case cases[] = {
      {true, -1, false, {0.7f, 0.0f, 0.0f, 0.0f}, 0.3f},   // the stage set's own colour
      {false, -1, false, {0.0f, 0.0f, 0.0f, 1.0f}, 0.3f},  // no battle effects: black
      {false, 6, false, {0.1f, 0.2f, 0.3f, 1.0f}, 0.3f},   // the event's colour, alpha kept
      {true, 7, false, {0.1f, 0.2f, 0.3f, 0.0f}, 0.3f},
      {true, 5, false, {0.7f, 0.0f, 0.0f, 0.0f}, 0.3f},
      {true, -1, true, {0.0f, 0.0f, 0.0f, 0.5f}, 0.9f},    // the override whole over the stage set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.battleFx) + " " + std::to_string(c.mode) + " " + std::to_string(c.overridden));
    FrameCameraSlots slots = Slots(0, 0, 0);
    slots.slots[0].camera = &cameras[0];
    slots.slots[1].camera = &cameras[1];
    slots.slots[0].lightRecords = records;
    FrameLightParamSources sources;
    sources.stageSets[0] = &stage[0];
    sources.stageSets[1] = &stage[1];
    if (c.overridden) sources.overrides[0] = &override;
    sources.battleFxExists = c.battleFx;
    sources.eventEnvironmentMode = c.mode;
    sources.eventColour[0] = 0.1f;
    sources.eventColour[1] = 0.2f;
    sources.eventColour[2] = 0.3f;
    CopyFrameStateToFrameBlock(5, queue_, slots, sources);  // block 2
    const FrameLightBlock* block = GetFrameLightBlock(2);
    const LightParamSet& set = block->lightParams[0];
    EXPECT_EQ(set.ambient[0], c.ambient);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(set.lightMapColours[4 + i], c.colour1[i]) << i;
    EXPECT_EQ(set.spare, c.overridden ? 77u : 0u) << "an assignment leaves the spare word";
    EXPECT_EQ(std::memcmp(block->viewLightRecords[0], records, sizeof records), 0);
    EXPECT_EQ(queue_->GetCamera(2, 0).params.eye.x, 1000.0f);
    EXPECT_EQ(block->lightParams[1].ambient[0], 0.0f) << "view 1 not shown";
  }
  CopyFrameStateToFrameBlock(0, nullptr, FrameCameraSlots{}, FrameLightParamSources{});
}

TEST(LightParamSetRecord, InitAndAssignLeaveThePaddingAndTheSpareWord) {
  LightParamSet set;
  std::memset(&set, 0x7f, sizeof set);
  LightParamSet::Init(&set);
  EXPECT_EQ(set.indexA, -1);
  EXPECT_EQ(set.indexB, -1);
  EXPECT_EQ(set.extra, 0);
  EXPECT_EQ(set.spare, 0u);
  EXPECT_EQ(set.hdr[13], 0.0f);
  EXPECT_EQ(set.pad3[1], 0u);

  LightParamSet source;
  std::memset(&source, 0, sizeof source);
  auto* words = reinterpret_cast<uint32_t*>(&source);
  for (uint32_t i = 0; i < sizeof source / 4; ++i) words[i] = 1000 + i;
  LightParamSet dst;
  std::memset(&dst, 0xab, sizeof dst);
  EXPECT_EQ(LightParamSet::Assign(&dst, source), &dst);
  const auto* out = reinterpret_cast<const uint32_t*>(&dst);
  // Padding words (byte offsets) and the spare word keep the destination's.
  const uint32_t untouched[] = {40, 44, 72, 76, 104, 108, 168, 172, 328, 332, 424, 428, 488, 492, 588, 604};
  for (uint32_t i = 0; i < sizeof dst / 4; ++i) {
    bool kept = false;
    for (uint32_t offset : untouched) kept = kept || offset == i * 4;
    EXPECT_EQ(out[i], kept ? 0xababababu : 1000 + i) << "byte " << i * 4;
  }
  EXPECT_EQ(LightParamSet::Assign(&dst, dst), &dst);
  EXPECT_EQ(dst.extra, source.extra);
}

}  // namespace
}  // namespace frame_submission_test
