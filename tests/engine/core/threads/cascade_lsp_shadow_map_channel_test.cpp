/*
 * These tests run a shadow map channel's worker thread against a doubled shadow mapper and check
 * the caster lists it leaves in a result object. A frame follows a fixed order: create the channel
 * and result, attach the result with its cascade settings, fill candidate slots and matrices,
 * submit, then wait for the result's event before reading counts, offsets and lists. Channel, test
 * and running job share the result by reference count. A gate in the double can hold the worker
 * inside a projection, so releases and re-attachments can be timed against a running job. The
 * fixture compares allocator block counts around each test to find leaks.
 */
#include "engine/core/threads/cascade_lsp_shadow_map_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/threads/cascade_shadow_mapper_ops.h"
#include "engine/core/threads/dx9_simple_thread.h"
#include "engine/core/threads/shadow_map_channel_result.h"
#include "pf/os/sync.h"
#include "pf/os/wait.h"
#include "tests/engine/core/threads/shadow_mapper_double.h"
#include "tests/engine/core/threads/thread_test_env.h"

namespace {

using hxgl::CCascadeLSPShadowMapChannel;
using hxgl::CShadowMapChannelResult;
using hxgl::S_SHADOW_CASCADE_SETTINGS;
using shadow_test::At;

// This is both the channel's object limit and the slot count of the fixture's result, so with the
// four cascade matrices a result holds 4 + 8 = 12 matrices.
constexpr uint32_t kObjects = 8;
constexpr uint32_t kCascadeMatrices = 4;
// The wait is bounded so that a job that never signals fails the test and does not hang the run.
constexpr uint32_t kBoundedWaitMs = 20000;

// Objects are only compared, never touched.
void* Object(uintptr_t n) { return reinterpret_cast<void*>(0x1000 + 16 * n); }

// Fields not set here stay zero, so lightSpacePerspective is off unless a test sets it afterwards.
// The count and the split list are independent: a test can ask for 5 cascades and give only 4
// splits.
S_SHADOW_CASCADE_SETTINGS Settings(int32_t count, uint32_t enabled, std::initializer_list<float> splits) {
  S_SHADOW_CASCADE_SETTINGS s{};
  s.cascadeCount = count;
  s.enabledMask = enabled;
  int32_t i = 0;
  for (float split : splits) s.cascades[i++].split = split;
  return s;
}

// Owns at most one reference to a channel and one to a result. Either pointer may be null at the
// end of a test, as in the tests that only check refusals.
class ShadowChannelTest : public ThreadTestEnv {
 protected:
  void SetUp() override {
    ThreadTestEnv::SetUp();
    shadow_test::ResetDouble();
    // Taken after the environment is up, so only blocks made by the test itself count as left
    // behind.
    baseline_ = SystemBlocks();
  }
  void TearDown() override {
    // The gate opens before the channel is released, because a test that stopped early may have
    // left the worker held at it.
    shadow_test::g_projectionGate.Open();
    ReleaseAndClear(&result_);
    ReleaseAndClear(&channel_);
    EXPECT_EQ(SystemBlocks(), baseline_) << "channel, result, thread or lock left behind";
  }

  void MakeChannel(uint32_t jobCapacity = 1, const hxgl::CascadeShadowMapperOps* ops = &shadow_test::kOps) {
    // The values are, in order, the object limit, the ring entries for jobs and the priority
    // index, then a zero. Creation accepts neither zero ring entries nor a priority index of 7 or
    // -1.
    const hxgl::S_SHADOW_CHANNEL_CONFIG config{kObjects, jobCapacity, 3, 0};
    channel_ = CCascadeLSPShadowMapChannel::Create(&config, nullptr, 0, nullptr, ops);
    ASSERT_NE(channel_, nullptr);
    result_ = channel_->CreateResult(kCascadeMatrices, kObjects);
    ASSERT_NE(result_, nullptr);
  }

  // Candidate slot j holds `object` at depth z (null leaves it empty).
  void Place(uint32_t j, void* object, float z) {
    result_->GetCandidates()[j] = object;
    // Candidate matrices follow the cascade matrices in one array, so slot 0 uses matrix 4 and
    // slot 7 uses matrix 11.
    result_->GetMatrices()[kCascadeMatrices + j] = At(0, 0, z);
  }

  // Submits and waits for the result's event; false on a stall.
  bool RunFrame() {
    const hxgl::S_SHADOW_LIGHT_BLOCK light{};
    const hxgl::S_SHADOW_CAMERA_BLOCK camera{};
    if (!channel_->SubmitJob(&light, &camera)) return false;
    return pf::os::WaitOne(result_->GetEvent(), kBoundedWaitMs) == pf::os::kWaitObject0;
  }

  std::vector<void*> Casters(int32_t cascade) {
    // The lists of all cascades lie back to back in one array. With counts 3, 0, 3 the offsets are
    // 0, 3, 3, so cascade 2 occupies entries 3 to 5.
    const int32_t at = result_->GetCasterOffsets()[cascade];
    const int32_t n = result_->GetCasterCounts()[cascade];
    return std::vector<void*>(result_->GetCasters() + at, result_->GetCasters() + at + n);
  }

  CCascadeLSPShadowMapChannel* channel_ = nullptr;
  CShadowMapChannelResult* result_ = nullptr;
  int32_t baseline_ = 0;
};

// Mask 0b101 switches off the middle cascade. It still gets an offset, the total of the counts
// before it, so readers can use every cascade's offset and count without looking at the mask.
TEST_F(ShadowChannelTest, DisabledCascadeGetsNoCastersAndOffsetOfRunningTotal) {
  MakeChannel();
  const S_SHADOW_CASCADE_SETTINGS s = Settings(3, 0b101, {100, 100, 100});
  ASSERT_TRUE(channel_->AttachResult(result_, &s));
  // Depths 5, 6 and 7 all lie well before the split at 100, so an enabled cascade takes all three
  // objects and the zero count can only come from the mask.
  for (uint32_t j = 0; j < 3; ++j) Place(j, Object(j), 5.0f + static_cast<float>(j));
  ASSERT_TRUE(RunFrame());

  const int32_t* counts = result_->GetCasterCounts();
  const int32_t* offsets = result_->GetCasterOffsets();
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], 0);
  EXPECT_EQ(counts[2], 3);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], 3);
  EXPECT_EQ(offsets[2], 3);
  EXPECT_EQ(result_->GetParamArea()->outCastersMask, 0b101u);
  EXPECT_EQ(result_->GetParamArea()->outCascadeCount, 3);
  EXPECT_TRUE(channel_->IsReady());
}

TEST_F(ShadowChannelTest, CastersSortedNearestFirstAndCulledByFarValue) {
  MakeChannel();
  // Splits given falling are raised: cascade 1 ends at 10 too.
  const S_SHADOW_CASCADE_SETTINGS s = Settings(3, 0b111, {10, 4, 60});
  ASSERT_TRUE(channel_->AttachResult(result_, &s));
  // The slots are filled out of depth order (5, 2, 50), so a list that merely kept slot order
  // would fail. Only cascade 2, which ends at 60, reaches object 3 at depth 50.
  Place(0, Object(0), 5.0f);
  Place(1, nullptr, 1.0f);  // empty slot: never listed
  // This is the nearest real object. Its box reaches one unit towards depth 0, which gives the
  // caster minimum of 1 checked at the end.
  Place(2, Object(2), 2.0f);
  Place(3, Object(3), 50.0f);  // behind the first two cascades' far value
  ASSERT_TRUE(RunFrame());

  EXPECT_EQ(Casters(0), (std::vector<void*>{Object(2), Object(0)}));
  EXPECT_EQ(Casters(1), (std::vector<void*>{Object(2), Object(0)}));
  EXPECT_EQ(Casters(2), (std::vector<void*>{Object(2), Object(0), Object(3)}));
  const hxgl::S_SHADOW_SPLIT_RECORD& splits = result_->GetParamArea()->outSplits;
  EXPECT_EQ(splits.values[0], 10.0f);
  EXPECT_EQ(splits.values[1], 10.0f);
  EXPECT_EQ(splits.values[2], 60.0f);
  // The empty slot was not tested at all: its box would have grown the
  // caster bounds down to depth 0.
  EXPECT_EQ(channel_->GetWorker().GetCascadeSet().cascades[0].casterMin.z, 1.0f);
}

// One row of settings with the outcome expected from them: marker is the value the chosen matrix
// builder leaves in m[0][0], and the three counts say how often each kind of caster test ran.
struct VariantCase {
  const char* name;
  uint8_t lightSpacePerspective;
  uint32_t warpVariant;
  float marker;
  int32_t projections, warped, warped2;
};

// With lightSpacePerspective at 0 the warp variant is ignored, which is why that row carries a 5.
// With it on, variants 1 and 2 sit on either side of the switch between the two warped paths. Two
// candidates in one enabled cascade make two tests.
TEST_F(ShadowChannelTest, ModeFlagsPickMatrixBuilderAndCasterTest) {
  const VariantCase cases[] = {
      {"uniform", 0, 5, shadow_test::kMarkUniform, 2, 0, 0},
      {"warped below 2", 1, 1, shadow_test::kMarkWarped, 0, 2, 0},
      {"warped 2 or more", 1, 2, shadow_test::kMarkWarped2, 0, 0, 2},
  };
  MakeChannel();
  Place(0, Object(0), 1.0f);
  Place(1, Object(1), 2.0f);
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The counters start again for each row, while the candidates placed above stay in the result
    // and serve all three.
    shadow_test::ResetDouble();
    S_SHADOW_CASCADE_SETTINGS s = Settings(2, 0b01, {10, 20});
    s.lightSpacePerspective = c.lightSpacePerspective;
    s.warpVariant = c.warpVariant;
    // Attaching the same result again is how new settings reach the channel.
    ASSERT_TRUE(channel_->AttachResult(result_, &s));
    ASSERT_TRUE(RunFrame());
    EXPECT_EQ(shadow_test::g_counters.projections.load(), c.projections);
    EXPECT_EQ(shadow_test::g_counters.warpedTests.load(), c.warped);
    EXPECT_EQ(shadow_test::g_counters.warped2Tests.load(), c.warped2);
    // Both cascades are checked although the mask enables only cascade 0: a disabled cascade still
    // gets its matrix. The double leaves the cascade index in m[3][3], which shows that each
    // matrix went to its own place.
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(result_->GetMatrices()[i].m[0][0], c.marker);
      EXPECT_EQ(result_->GetMatrices()[i].m[3][3], static_cast<float>(i));
    }
  }
}

struct DeclineCase {
  const char* name;
  int32_t cascadeCount;
  bool installOps;
};

// A job the worker cannot carry out must still signal, or whoever waits for the result would
// stall. Five cascades is one more than the result has matrices for, and the frusta count of 0
// shows that the job stopped before any cascade work.
TEST_F(ShadowChannelTest, DeclinedJobStillSignalsWithNoLists) {
  const DeclineCase cases[] = {
      {"no shadow mapper", 2, false},
      {"no cascades", 0, true},
      {"too many cascades", 5, true},
  };
  for (const DeclineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The mapper operations are fixed when a channel is created, so each row needs a new channel
    // and result.
    ReleaseAndClear(&result_);
    ReleaseAndClear(&channel_);
    MakeChannel(1, c.installOps ? &shadow_test::kOps : nullptr);
    Place(0, Object(0), 1.0f);
    shadow_test::ResetDouble();
    const S_SHADOW_CASCADE_SETTINGS s = Settings(c.cascadeCount, 0b1111, {10, 10, 10, 10});
    ASSERT_TRUE(channel_->AttachResult(result_, &s));
    // A leftover value is planted so that the 0 read below must have been written by the declined
    // job.
    result_->GetCasterCounts()[0] = 99;
    ASSERT_TRUE(RunFrame());
    EXPECT_EQ(result_->GetCasterCounts()[0], 0);
    EXPECT_EQ(shadow_test::g_counters.frusta.load(), 0);
  }
}

TEST_F(ShadowChannelTest, CandidateMatricesOutsideResultGiveNoLists) {
  MakeChannel();
  const S_SHADOW_CASCADE_SETTINGS s = Settings(1, 1, {100});
  ASSERT_TRUE(channel_->AttachResult(result_, &s));
  Place(0, Object(0), 1.0f);
  // The first job word is the index of the first candidate matrix. -1, 0 and 2 fall before the
  // candidate area that starts at 4, and 5 would need matrices 5 to 12 for 8 objects when the last
  // one is 11.
  const int32_t bad[] = {-1, 0, 2, kCascadeMatrices + 1};
  for (int32_t first : bad) {
    SCOPED_TRACE(first);
    channel_->SetJobWords(first, 0);
    ASSERT_TRUE(RunFrame());
    EXPECT_EQ(result_->GetCasterCounts()[0], 0);
  }
  // The right index works on the same channel, so the refused jobs have not spoiled it.
  channel_->SetJobWords(kCascadeMatrices, 0);
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(result_->GetCasterCounts()[0], 1);
}

// Reuses one channel and result, so counts or lists carried over from the previous frame would
// show. In frame 11, three objects are at depth 1 and five at depth 50: the near cascade lists 3,
// and the far list starts at offset 3 with 8 entries.
TEST_F(ShadowChannelTest, ManyFramesInARowEachSeeTheirOwnCandidates) {
  MakeChannel();
  const S_SHADOW_CASCADE_SETTINGS s = Settings(2, 0b11, {10, 100});
  ASSERT_TRUE(channel_->AttachResult(result_, &s));
  for (int32_t frame = 0; frame < 300; ++frame) {
    // Frame f lists f % 8 objects in the near cascade and all 8 in the far.
    const uint32_t near = static_cast<uint32_t>(frame) % kObjects;
    // Rewriting the slots here relies on RunFrame having waited for the previous job, since the
    // worker reads the same arrays.
    for (uint32_t j = 0; j < kObjects; ++j) Place(j, Object(j), j < near ? 1.0f : 50.0f);
    ASSERT_TRUE(RunFrame()) << frame;
    ASSERT_EQ(result_->GetCasterCounts()[0], static_cast<int32_t>(near)) << frame;
    ASSERT_EQ(result_->GetCasterCounts()[1], static_cast<int32_t>(kObjects)) << frame;
    ASSERT_EQ(result_->GetCasterOffsets()[1], static_cast<int32_t>(near)) << frame;
  }
}

TEST_F(ShadowChannelTest, ReleaseWhileWorkerIsBusyFinishesTheJobFirst) {
  for (int32_t round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    MakeChannel();
    const S_SHADOW_CASCADE_SETTINGS s = Settings(1, 1, {100});
    ASSERT_TRUE(channel_->AttachResult(result_, &s));
    Place(0, Object(0), 1.0f);
    // Closes the gate again and is done before the submit, because the wait below expects exactly
    // one arrival in this round.
    shadow_test::g_projectionGate.Reset();
    shadow_test::g_gateProjections = true;
    const hxgl::S_SHADOW_LIGHT_BLOCK light{};
    const hxgl::S_SHADOW_CAMERA_BLOCK camera{};
    ASSERT_TRUE(channel_->SubmitJob(&light, &camera));
    // Once the worker has reached the gate the job is certainly running and no longer just queued
    // in the ring.
    ASSERT_TRUE(WaitUntil([] { return shadow_test::g_projectionGate.Arrived() == 1; }));

    std::atomic<bool> released{false};
    // The release runs on its own thread because it may wait for the held job. Called here, it
    // could block before the gate is ever opened.
    std::thread stopper([&] {
      channel_->Release();
      released = true;
    });
    // The growing delay moves the opening of the gate to a different point of the release in each
    // round.
    Spin(static_cast<uint32_t>(round) * 500);
    shadow_test::g_projectionGate.Open();
    stopper.join();
    // The stopper used up the fixture's reference, so the pointer is cleared to keep TearDown from
    // releasing it a second time.
    channel_ = nullptr;
    EXPECT_TRUE(released.load());
    // The job ran to the end and signalled; the result outlived the channel.
    EXPECT_EQ(pf::os::WaitOne(result_->GetEvent(), 0), pf::os::kWaitObject0);
    EXPECT_EQ(result_->GetCasterCounts()[0], 1);
    // Only the test's reference is left: the channel and the finished job have both dropped
    // theirs.
    EXPECT_EQ(result_->GetRefCount(), 1);
    ReleaseAndClear(&result_);
    shadow_test::g_gateProjections = false;
  }
}

TEST_F(ShadowChannelTest, ReleaseRightAfterSubmitNeverHangs) {
  for (int32_t round = 0; round < 50; ++round) {
    MakeChannel();
    const S_SHADOW_CASCADE_SETTINGS s = Settings(1, 1, {100});
    ASSERT_TRUE(channel_->AttachResult(result_, &s));
    const hxgl::S_SHADOW_LIGHT_BLOCK light{};
    const hxgl::S_SHADOW_CAMERA_BLOCK camera{};
    // Even rounds release with a job just submitted, odd rounds release a channel that never had
    // one.
    if (round % 2 == 0) {
      ASSERT_TRUE(channel_->SubmitJob(&light, &camera));
    }
    ReleaseAndClear(&channel_);
    // Whether the job ran or was dropped from the ring, nobody waits for it.
    if (round % 2 == 0) {
      EXPECT_EQ(pf::os::WaitOne(result_->GetEvent(), kBoundedWaitMs), pf::os::kWaitObject0);
    }
    EXPECT_EQ(result_->GetRefCount(), 1);
    ReleaseAndClear(&result_);
  }
}

TEST_F(ShadowChannelTest, AttachingAnotherResultWhileAJobRunsKeepsTheOldOneAlive) {
  MakeChannel();
  const S_SHADOW_CASCADE_SETTINGS s = Settings(1, 1, {100});
  ASSERT_TRUE(channel_->AttachResult(result_, &s));
  Place(0, Object(0), 1.0f);
  shadow_test::g_gateProjections = true;
  const hxgl::S_SHADOW_LIGHT_BLOCK light{};
  const hxgl::S_SHADOW_CAMERA_BLOCK camera{};
  ASSERT_TRUE(channel_->SubmitJob(&light, &camera));
  ASSERT_TRUE(WaitUntil([] { return shadow_test::g_projectionGate.Arrived() == 1; }));

  // CreateResult hands the caller one reference and attaching adds the channel's own, so the test
  // can release its reference to next right after the attach.
  CShadowMapChannelResult* next = channel_->CreateResult(kCascadeMatrices, kObjects);
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(channel_->AttachResult(next, &s));
  next->Release();
  // The test's reference and the running job's.
  EXPECT_EQ(result_->GetRefCount(), 2);
  shadow_test::g_projectionGate.Open();
  ASSERT_EQ(pf::os::WaitOne(result_->GetEvent(), kBoundedWaitMs), pf::os::kWaitObject0);
  // The job may signal the event before it drops its reference, so the count is polled and not
  // checked once.
  EXPECT_TRUE(WaitUntil([this] { return result_->GetRefCount() == 1; }));
  EXPECT_EQ(result_->GetCasterCounts()[0], 1);
}

// The first apply passes on matrices, splits and mask and lays out the tiles. The second has the
// same mask, so the layout count stays at 1 while the change count still goes to 2.
TEST_F(ShadowChannelTest, ApplyResultRebuildsTilesOnlyWhenTheMaskChanges) {
  MakeChannel();
  const S_SHADOW_CASCADE_SETTINGS s = Settings(3, 0b101, {10, 20, 30});
  ASSERT_TRUE(channel_->AttachResult(result_, &s));
  Place(0, Object(0), 1.0f);
  ASSERT_TRUE(RunFrame());

  shadow_test::FakeMapper mapper;
  ASSERT_TRUE(channel_->ApplyResult(mapper.AsMapper(), result_));
  // All three matrices are handed over, including that of the disabled cascade 1.
  EXPECT_EQ(mapper.matrixCount, 3);
  EXPECT_EQ(mapper.matrices[2].m[0][0], shadow_test::kMarkUniform);
  EXPECT_EQ(mapper.splits.values[2], 30.0f);
  EXPECT_EQ(mapper.mask, 0b101u);
  EXPECT_EQ(mapper.layouts, 1);
  EXPECT_EQ(mapper.changed, 1);
  for (const hxgl::S_SHADOW_TILE& tile : mapper.tilesSeen) {
    EXPECT_EQ(tile.width, 1.0f);
    EXPECT_EQ(tile.x, 0.0f);
  }
  ASSERT_TRUE(channel_->ApplyResult(mapper.AsMapper(), result_));
  EXPECT_EQ(mapper.layouts, 1);
  EXPECT_EQ(mapper.changed, 2);

  EXPECT_FALSE(channel_->ApplyResult(nullptr, result_));
  const hxgl::S_SHADOW_CHANNEL_CONFIG config{kObjects, 1, 3, 0};
  CCascadeLSPShadowMapChannel* withoutMapper =
      CCascadeLSPShadowMapChannel::Create(&config, nullptr, 0, nullptr, nullptr);
  ASSERT_NE(withoutMapper, nullptr);
  // Mapper and result are both usable here, so the refusal comes from the channel having been
  // created without mapper operations.
  EXPECT_FALSE(withoutMapper->ApplyResult(mapper.AsMapper(), result_));
  withoutMapper->Release();
}

struct CreateCase {
  const char* name;
  hxgl::S_SHADOW_CHANNEL_CONFIG config;
};

// Each row spoils one value of a good configuration. With 0x40000000 objects even a four-byte
// element per object needs 2^32 bytes, which wraps to 0 in 32 bits, so the size must be refused
// before anything is allocated.
TEST_F(ShadowChannelTest, CreateRefusesBadConfigurationsWithNothingLeft) {
  const CreateCase cases[] = {
      {"no ring entries", {8, 0, 3, 0}},
      {"priority index 7", {8, 1, 7, 0}},
      {"negative priority", {8, 1, -1, 0}},
      {"objects beyond 32-bit sizes", {0x40000000u, 1, 3, 0}},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CCascadeLSPShadowMapChannel::Create(&c.config, nullptr, 0, nullptr, &shadow_test::kOps), nullptr);
    EXPECT_EQ(SystemBlocks(), baseline_);
  }
  EXPECT_EQ(CCascadeLSPShadowMapChannel::Create(nullptr, nullptr, 0, nullptr, &shadow_test::kOps), nullptr);
}

TEST_F(ShadowChannelTest, ExtraAreaAndResultCapacities) {
  const hxgl::S_SHADOW_CHANNEL_CONFIG config{kObjects, 1, 3, 0};
  void* extra = nullptr;
  channel_ = CCascadeLSPShadowMapChannel::Create(&config, nullptr, 1000, &extra, &shadow_test::kOps);
  ASSERT_NE(channel_, nullptr);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(extra) % 16, 0u);
  std::memset(extra, 0xAB, 1000);  // all of it is the caller's
  // A result never has more slots than the channel has depth keys.
  result_ = channel_->CreateResult(2, kObjects * 4);
  ASSERT_NE(result_, nullptr);
  // The request for 32 slots is cut to the channel's 8, and the matrix count follows the reduced
  // figure: 2 + 8 = 10.
  EXPECT_EQ(result_->GetObjectCapacity(), kObjects);
  EXPECT_EQ(result_->GetMatrixCount(), 2 + kObjects);
  EXPECT_FALSE(channel_->AttachResult(nullptr, nullptr));
  const hxgl::S_SHADOW_LIGHT_BLOCK light{};
  const hxgl::S_SHADOW_CAMERA_BLOCK camera{};
  EXPECT_FALSE(channel_->SubmitJob(&light, &camera)) << "no result attached";
}

TEST_F(ShadowChannelTest, ResultArraysAreSizedFromTheirElementTypes) {
  // Four caster lists of C pointers, C candidate pointers and the matrices
  // all fit inside the block Create asked for.
  const uint32_t size = CShadowMapChannelResult::AllocationSize(4, 100);
  // With 64-bit pointers, 104 matrices take 6656 bytes and the five pointer arrays of 100 take
  // 4000. The size is a lower bound because alignment may add padding.
  EXPECT_GE(size, sizeof(CShadowMapChannelResult) + (4 + 100) * 64 + 5 * 100 * sizeof(void*) +
                      8 * sizeof(int32_t) + 296);
  // A capacity whose size does not fit in 32 bits gives 0, not a small wrapped size that would
  // pass for a real one.
  EXPECT_EQ(CShadowMapChannelResult::AllocationSize(4, 0x40000000u), 0u);
  CShadowMapChannelResult* r = CShadowMapChannelResult::Create(nullptr, 4, 100);
  ASSERT_NE(r, nullptr);
  const uint8_t* base = reinterpret_cast<const uint8_t*>(r);
  const uint8_t* end = base + size;
  // Four lists of 100 make 400 entries, and the pointer just past the last one may equal the end
  // of the block but not exceed it.
  EXPECT_LE(reinterpret_cast<const uint8_t*>(r->GetCasters() + 400), end);
  EXPECT_LE(reinterpret_cast<const uint8_t*>(r->GetParamArea() + 1), end);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(r->GetCandidates()) % 16, 0u);
  // Writing every slot stays inside the block (the sanitizer checks).
  for (uint32_t j = 0; j < 400; ++j) r->GetCasters()[j] = Object(j);
  r->Release();
}

}  // namespace
