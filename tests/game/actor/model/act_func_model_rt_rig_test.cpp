#include "game/actor/model/act_func_model_rt_rig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/rt_rig_context.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/game/actor/core/actor_fixture.h"

namespace {

std::atomic<int32_t> g_rigPrograms{0};

// Marks the pose's first byte as the rig program's output.
void MarkPose(RtRigProgramKind, void*, uint32_t, const RtRigJob* job, void*) {
  static_cast<uint8_t*>(job->target)[0] = 0x7E;
  g_rigPrograms.fetch_add(1);
}

class RtRigRequestTest : public ActorCoreTest {
 protected:
  void SetUp() override {
    ActorCoreTest::SetUp();
    g_rigPrograms = 0;
    // The manager's rig context again, with this test's program.
    RtRigRelease(&manager_->frame.rig);
    ASSERT_TRUE(ApplyRtRig(&manager_->frame.rig, &MarkPose));
    void* data = Heap().AllocAligned(64, 16);
    ASSERT_NE(data, nullptr);
    memset(data, 0, 64);
    const uint32_t bytes = 64;
    memcpy(static_cast<uint8_t*>(data) + 8, &bytes, sizeof bytes);
    manager_->frame.rig.data.records[0] = RigRecord{9605, data, 1, 64};
  }
  // Declared after the base's members: the system the worker thread and
  // the locks come from is in place before the fixture's set-up.
  SystemArena system_;
  uint8_t pose_[48 * 4] = {};
};

TEST_F(RtRigRequestTest, ARequestPostsOneJobThatTheFrameDrainRuns) {
  CActFuncModelRtRig rig;
  rig.rigId = 9605;
  rig.boneCount = 4;
  rig.Request(pose_);
  EXPECT_EQ(rig.jobSlot, 0);
  const RtRigJob& job = manager_->frame.rig.jobs[0];
  EXPECT_EQ(job.target, pose_);
  EXPECT_EQ(job.boneCount, 4);
  EXPECT_EQ(job.rigId, 9605);
  DrainRtRigWorker(&manager_->frame.rig);
  EXPECT_EQ(g_rigPrograms.load(), 1);
  EXPECT_EQ(pose_[0], 0x7E);
  rig.ForgetJob();
  EXPECT_EQ(rig.jobSlot, -1);
}

TEST_F(RtRigRequestTest, WithoutARigOrAManagerNothingIsPosted) {
  CActFuncModelRtRig rig;
  rig.Setup(-1, 0, 0x10071, -1);  // no resource tables: no model, so no rig
  EXPECT_EQ(rig.rigId, -1);
  EXPECT_EQ(rig.boneCount, 0x71);  // a 16-bit count
  rig.Request(pose_);
  EXPECT_EQ(rig.jobSlot, -1);

  rig.rigId = 9605;
  rig.Reset();
  EXPECT_EQ(rig.rigId, -1);

  rig.rigId = 9605;
  DestroyActorSystem();
  rig.Request(pose_);
  EXPECT_EQ(rig.jobSlot, -1);
  EXPECT_EQ(g_rigPrograms.load(), 0);
}

TEST(RtRigRequestBase, TheBaseDoesNothing) {
  CActFuncModelRtRigBase base;
  uint8_t pose[48] = {};
  base.Setup(0, 0, 1, -1);
  base.Request(pose);
  base.ForgetJob();
  base.Reset();
  EXPECT_EQ(pose[0], 0);
}

}  // namespace
