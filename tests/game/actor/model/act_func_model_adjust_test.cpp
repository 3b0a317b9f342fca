// The pose adjusters' pose difference: the manager's delta slots, the
// capture from two motions into a slot, its application to the saved pose
// at a weight (no further than the pose's bones), and the reset that
// gives the slot back.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/program_heap.h"
#include "engine/scene/motion_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/adjust_delta_slots.h"
#include "game/actor/model/act_func_model_adjust_gr_female.h"
#include "game/actor/skeleton/actor_motion_handle.h"
#include "tests/game/actor/model/sample_model_fixture.h"
#include "tools/data_writers/a2g_writer.h"

namespace {

namespace dw = datawriters;

TEST(AdjustDeltaSlotsTest, SlotsAreTakenLowestFirstAndComeBackCleared) {
  AdjustDeltaSlots slots;
  for (int32_t i = 0; i < kAdjustDeltaSlotCount; ++i) EXPECT_EQ(TakeAdjustDeltaSlot(&slots), i);
  EXPECT_EQ(TakeAdjustDeltaSlot(&slots), -1) << "all ten taken";
  AdjustDeltaRotations(&slots, 4)[58] = hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 4.0f};
  GiveBackAdjustDeltaSlot(&slots, 4);
  GiveBackAdjustDeltaSlot(&slots, 7);
  GiveBackAdjustDeltaSlot(&slots, 10);  // not a slot
  GiveBackAdjustDeltaSlot(&slots, -1);
  EXPECT_EQ(AdjustDeltaRotations(&slots, 4)[58].w, 0.0f);
  EXPECT_EQ(TakeAdjustDeltaSlot(&slots), 4);
  EXPECT_EQ(TakeAdjustDeltaSlot(&slots), 7);
  EXPECT_EQ(TakeAdjustDeltaSlot(&slots), -1);
  EXPECT_EQ(AdjustDeltaRotations(&slots, 10), nullptr);
  EXPECT_EQ(TakeAdjustDeltaSlot(nullptr), -1);
}

hxgl::S_VECTOR4 RotationZ(float angle) { return {0.0f, 0.0f, std::sin(angle / 2), std::cos(angle / 2)}; }

// The sample skeleton (two bones, bind rotations identity) with the actor
// manager made on the program heap; two motions whose bone 0 turns by 0
// and by 0.5 about z.
class AdjustDeltaTest : public ActorSampleModelTest {
 protected:
  static constexpr uint32_t kHeapBytes = 16 * 1024 * 1024;

  void SetUp() override {
    ActorSampleModelTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GetProgramHeap().heap.Init(HeapArena(), kHeapBytes));
    ASSERT_NE(CreateActorManager(), nullptr);
    flat_ = LoadMotion(0.0f, &flatBytes_);
    turned_ = LoadMotion(0.5f, &turnedBytes_);
    ASSERT_NE(flat_, nullptr);
    ASSERT_NE(turned_, nullptr);
    handles_[0] = ActorMotionData{flat_, 1};
    handles_[1] = ActorMotionData{turned_, 1};
    adjust_.mode = CActFuncModelAdjustGrFemale::kJiggleMode;
  }
  void TearDown() override {
    adjust_.Reset();
    if (flat_ != nullptr) flat_->Release();
    if (turned_ != nullptr) turned_->Release();
    DestroyActorSystem();
    ResetActorSystem();
    GetProgramHeap().heap.Init(nullptr, 0);
    ActorSampleModelTest::TearDown();
  }

  static uint8_t* HeapArena() {
    alignas(16) static uint8_t arena[kHeapBytes];
    return arena;
  }

  hxgl::CMotionData2* LoadMotion(float angle, std::vector<uint8_t>* bytes) {
    dw::A2gFile file;
    file.frameCount = 2;
    dw::A2gTrack track;
    track.node = 0;
    track.curves.push_back({0, {0}, {dw::A2gConstantKey(0.0f, 0.0f, angle)}});
    file.tracks = {track};
    *bytes = dw::BuildA2g(file);
    hxgl::CByteArrayInputStream stream;
    stream.Open(bytes->data(), static_cast<uint32_t>(bytes->size()));
    return hxgl::CMotionData2::CreateFromStream(&allocator_, &stream);
  }

  CActModelObjectBase* Object() { return &object_; }


  std::vector<uint8_t> flatBytes_;
  std::vector<uint8_t> turnedBytes_;
  hxgl::CMotionData2* flat_ = nullptr;
  hxgl::CMotionData2* turned_ = nullptr;
  ActorMotionData handles_[2];
  CActFuncModelAdjustGrFemale adjust_;
};

TEST_F(AdjustDeltaTest, CaptureTurnsTheSavedPoseByTheWeightedDifference) {
  adjust_.SetAdjustMotions(&handles_[0], &handles_[1]);
  ASSERT_EQ(adjust_.capturePending, 1);
  adjust_.CaptureDelta(nullptr);  // no skeleton: a slot, but every bone without a delta
  EXPECT_EQ(adjust_.capturePending, 0);
  EXPECT_EQ(adjust_.deltaSlot, 0);
  EXPECT_EQ(AdjustDeltaRotations(&GetActorManager()->deltaSlots, 0)[0].w, 1.0f);

  adjust_.SetAdjustMotions(&handles_[0], &handles_[1]);
  adjust_.CaptureDelta(Object());
  EXPECT_EQ(adjust_.deltaSlot, 0) << "the held slot is reused";
  EXPECT_EQ(adjust_.motionA, nullptr);
  const hxgl::S_VECTOR4 delta = AdjustDeltaRotations(&GetActorManager()->deltaSlots, 0)[0];
  EXPECT_NEAR(delta.z, RotationZ(0.5f).z, 1e-5f);
  EXPECT_NEAR(delta.w, RotationZ(0.5f).w, 1e-5f);

  // Two saved bones and a record past them that no step may touch.
  hxgl::S_POSE_RECORD saved[3] = {};
  for (hxgl::S_POSE_RECORD& r : saved) r.rotation = RotationZ(0.2f);
  saved[2].rotation = hxgl::S_VECTOR4{9.0f, 9.0f, 9.0f, 9.0f};
  adjust_.SetAdjustWeight(0.5f);
  adjust_.ApplyDelta(saved, 2);
  EXPECT_NEAR(saved[0].rotation.z, RotationZ(0.45f).z, 1e-4f) << "0.2 turned by half of 0.5";
  EXPECT_NEAR(saved[0].rotation.w, RotationZ(0.45f).w, 1e-4f);
  EXPECT_NEAR(saved[1].rotation.z, RotationZ(0.2f).z, 1e-5f) << "bone 1 has no difference";
  EXPECT_EQ(saved[2].rotation.x, 9.0f) << "no bone past the pose";

  // A weight that is no number (a blend ratio gone bad) turns nothing: it
  // ends the delta as a weight of 0 does, the pose stays a pose.
  adjust_.SetAdjustWeight(std::nanf(""));
  adjust_.ApplyDelta(saved, 2);
  EXPECT_EQ(adjust_.deltaActive, 0) << "a weight that is no number ends the delta";
  EXPECT_NEAR(saved[0].rotation.z, RotationZ(0.45f).z, 1e-4f);
  EXPECT_NEAR(saved[0].rotation.w, RotationZ(0.45f).w, 1e-4f);

  adjust_.deltaActive = 1;
  adjust_.SetAdjustWeight(0.0f);
  adjust_.ApplyDelta(saved, 2);
  EXPECT_EQ(adjust_.deltaActive, 0) << "a weight of 0 ends the delta";
  EXPECT_NEAR(saved[0].rotation.z, RotationZ(0.45f).z, 1e-4f);

  adjust_.Reset();
  EXPECT_EQ(adjust_.deltaSlot, -1);
  EXPECT_EQ(GetActorManager()->deltaSlots.freeMask, kAdjustDeltaAllFree) << "the slot is back";
}

TEST_F(AdjustDeltaTest, MotionsWithoutFramesOrAnotherModeCaptureNothing) {
  ActorMotionData empty{nullptr, 1};
  adjust_.SetAdjustWeight(0.3f);
  adjust_.SetAdjustMotions(&handles_[0], &empty);
  EXPECT_EQ(adjust_.capturePending, 0);
  EXPECT_EQ(adjust_.deltaActive, 1) << "a positive weight keeps an existing delta";
  adjust_.ReplaceAdjustMotions(&handles_[0], &handles_[1]);
  EXPECT_EQ(adjust_.motionA, nullptr) << "nothing pending to replace";
  adjust_.CaptureDelta(Object());
  EXPECT_EQ(adjust_.deltaSlot, -1);

  adjust_.mode = 0;
  adjust_.SetAdjustMotions(&handles_[0], &handles_[1]);
  EXPECT_EQ(adjust_.capturePending, 0);

  // Every slot taken: the capture waits.
  adjust_.mode = CActFuncModelAdjustGrFemale::kJiggleMode;
  AdjustDeltaSlots& slots = GetActorManager()->deltaSlots;
  slots.freeMask = 0;
  adjust_.SetAdjustMotions(&handles_[0], &handles_[1]);
  adjust_.CaptureDelta(Object());
  EXPECT_EQ(adjust_.capturePending, 1);
  EXPECT_EQ(adjust_.deltaSlot, -1);
  slots.freeMask = kAdjustDeltaAllFree;
}

}  // namespace
