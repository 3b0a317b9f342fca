// The run functions with a scripted host in place of the frame's run: which
// demos run and in what order, what each frame finds in the battle request,
// the replay byte and the progress flag, and the answer for each ending.

#include "game/event/scene/demo_event_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/param_block.h"
#include "game/data/state/stage_info_record.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/scene/demo_event_frame.h"
#include "game/event/scene/demo_release.h"
#include "tests/game/app/frame_world.h"

namespace {

// The values are copied while the host runs, because the run puts the replay byte and the progress
// flag back afterwards and the next demo refills the same request.
struct Seen {
  int32_t demo;
  int16_t officers[kDemoRunOfficers];
  int16_t stage;
  int16_t variant;
  uint8_t replayByte;
  bool progressFlag;
  uint32_t flagsB;
};

std::vector<Seen> g_seen;
// The result for each host call by its index. A call past the end of the list gets
// kDemoFrameEnded, so an empty list lets every frame end normally.
std::vector<int32_t> g_results;

GameProgressCopy* Live() { return SelectProgressCopy(GetGameProgressData(), false); }

// Takes its snapshot first, then inverts the progress flag, then answers from the script. It
// checks with EXPECT because gtest's ASSERT macros need a function that returns void.
int32_t ScriptedHost(CDemoEventFrame* frame, uint32_t modeFlagsB) {
  EXPECT_NE(frame, nullptr);
  const BattleRequest* request = GetBattleRequest();
  Seen seen{};
  seen.demo = request->influenceIndex;
  for (int32_t k = 0; k < kDemoRunOfficers; ++k) seen.officers[k] = request->entryOfficers[k];
  seen.stage = request->stageId;
  seen.variant = request->environmentRow;
  seen.replayByte = DemoGalleryReplay;
  seen.progressFlag = TestProgressFlag(Live(), PROGRESS_SET_128, 1);
  seen.flagsB = modeFlagsB;
  g_seen.push_back(seen);
  // Whatever the demo does to the flag, the run gives the player's back.
  SetProgressFlag(Live(), PROGRESS_SET_128, 1, !seen.progressFlag);
  // The snapshot is already pushed, so the first call has index 0 and the third index 2.
  const size_t n = g_seen.size() - 1;
  return n < g_results.size() ? g_results[n] : kDemoFrameEnded;
}

class DemoEventRunTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kBytes = 8u << 20;
  void SetUp() override {
    // Static, since eight megabytes could overflow the stack. Each test sets the heap up again
    // over the same bytes.
    alignas(16) static uint8_t arena[kBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kBytes));
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    ASSERT_TRUE(AllocateGameProgressData());
    ASSERT_TRUE(AllocateDemoParamBlock());
    ASSERT_TRUE(AllocateStageInfoTable());
    g_seen.clear();
    g_results.clear();
    // A plain officer id in every place, for the sequence tests that do not look at the cast.
    for (auto& list : lists_) {
      for (int32_t& id : list) id = 7;
    }
  }
  void TearDown() override {
    ReleaseStageInfoTable();
    ReleaseDemoParamBlock();
    ReleaseGameProgressData();
    world_.reset();
  }

  std::vector<int32_t> SeenDemos() const {
    std::vector<int32_t> demos;
    for (const Seen& s : g_seen) demos.push_back(s.demo);
    return demos;
  }

  std::unique_ptr<FrameWorld> world_;
  int32_t lists_[kDemoRunSequence][kDemoRunOfficers] = {};
};

TEST_F(DemoEventRunTest, ASequenceRunsOnlyTheIdsInRangeInOrderEachInItsOwnFrame) {
  // Demo ids run from 0 to 39: -1 and 40 are the nearest misses on either side. A skipped id does
  // not end the sequence, so 7 and 39 still run after 40.
  const int32_t ids[kDemoRunSequence] = {-1, 3, 40, 7, 39};
  // Measured after the fixture's own allocations, so a difference at the end can only come from
  // the run.
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  EXPECT_TRUE(RunDemoEventFrame(lists_, ids, false, &ScriptedHost));
  EXPECT_EQ(SeenDemos(), (std::vector<int32_t>{3, 7, 39}));
  for (const Seen& s : g_seen) {
    EXPECT_EQ(s.replayByte, 1);
    // A sequence passes 0x1000 besides the 0x2 that a single demo passes.
    EXPECT_EQ(s.flagsB, 0x1002u);
  }
  EXPECT_EQ(DemoGalleryReplay, 0);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before) << "every frame is destroyed";
}

TEST_F(DemoEventRunTest, NoIdInRangeBuildsNoFrameAndAnswersFalse) {
  const int32_t ids[kDemoRunSequence] = {-1, 40, -5, 100, 41};
  EXPECT_FALSE(RunDemoEventFrame(lists_, ids, true, &ScriptedHost));
  EXPECT_TRUE(g_seen.empty());
  const int32_t cast[kDemoRunOfficers] = {};
  EXPECT_FALSE(RunOneDemoEventFrame(40, cast, false, &ScriptedHost));
  // As an unsigned id, -1 becomes 4294967295, so the upper limit alone rejects it.
  EXPECT_FALSE(RunOneDemoEventFrame(static_cast<uint32_t>(-1), cast, false, &ScriptedHost));
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(DemoEventRunTest, TheAnswerFollowsTheLastFrameAndAResetOrQuitStopsTheSequence) {
  struct Case {
    std::vector<int32_t> results;
    bool answer;
    size_t framesRun;
  };
  const Case cases[] = {
      {{1, 1, 1}, true, 3},
      {{1, 1, 2}, false, 3},  // the last frame did not end with 1
      {{1, 4, 1}, false, 2},  // a vanished job stops the sequence
      {{5, 1, 1}, false, 1},  // quit
      {{2, 1, 1}, true, 3},   // an earlier frame's own ending does not count
  };
  // Three ids are in range, so a case runs at most three frames, and the result at each index
  // belongs to the demo of that number.
  const int32_t ids[kDemoRunSequence] = {0, 1, 2, -1, -1};
  for (const Case& c : cases) {
    g_seen.clear();
    g_results = c.results;
    EXPECT_EQ(RunDemoEventFrame(lists_, ids, false, &ScriptedHost), c.answer) << c.results[0] << c.results[1];
    EXPECT_EQ(g_seen.size(), c.framesRun);
  }
}

TEST_F(DemoEventRunTest, AHeapThatCannotHoldTheFrameEndsTheRunWithFalse) {
  // The filler takes all but about half a frame's size, so the very first frame cannot be
  // allocated and the host is never called.
  CBlockHeap& heap = GetProgramHeap().heap;
  // Leave less room than one frame takes.
  void* filler = heap.AllocObject(heap.GetFreeBytes() - static_cast<uint32_t>(sizeof(CDemoEventFrame) / 2));
  ASSERT_NE(filler, nullptr);
  const int32_t ids[kDemoRunSequence] = {1, 2, -1, -1, -1};
  EXPECT_FALSE(RunDemoEventFrame(lists_, ids, false, &ScriptedHost));
  EXPECT_TRUE(g_seen.empty()) << "the sequence stops at the frame it could not build";
  // The replay byte has to be cleared on the failing path too, not only after a frame has run.
  EXPECT_EQ(DemoGalleryReplay, 0);
  const int32_t cast[kDemoRunOfficers] = {};
  EXPECT_FALSE(RunOneDemoEventFrame(1, cast, false, &ScriptedHost));
  heap.Free(filler);
}

TEST_F(DemoEventRunTest, OneDemoSetsOnlyTheFrameFlagAndAnswersWhetherItEnded) {
  // Officer ids 0 to 2102 go into the request unchanged. 2103 is one past the last and -5 is
  // negative, so both arrive as -1 while the places after them keep their order.
  const int32_t cast[kDemoRunOfficers] = {0, 2102, 2103, -5, 1, 2, 3, 4, 5};
  g_results = {1};
  EXPECT_TRUE(RunOneDemoEventFrame(12, cast, false, &ScriptedHost));
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].demo, 12);
  EXPECT_EQ(g_seen[0].flagsB, 0x2u);
  const int16_t expected[kDemoRunOfficers] = {0, 2102, -1, -1, 1, 2, 3, 4, 5};
  for (int32_t k = 0; k < kDemoRunOfficers; ++k) EXPECT_EQ(g_seen[0].officers[k], expected[k]) << k;
  EXPECT_EQ(GetBattleRequest()->entryOfficersB[0], -1);
  g_seen.clear();
  g_results = {4};
  EXPECT_FALSE(RunOneDemoEventFrame(12, cast, false, &ScriptedHost));
}

// The host leaves the flag at the opposite of the option. When the option differs from the earlier
// value, that happens to be the earlier value already. Only the two cases where they are equal
// show that the run restores it: with both true, the host leaves false and the run must bring back
// true.
TEST_F(DemoEventRunTest, TheReplayOptionHoldsProgressFlagOneOnlyWhileTheFrameRuns) {
  const int32_t cast[kDemoRunOfficers] = {};
  for (const bool before : {false, true}) {
    for (const bool option : {false, true}) {
      SetProgressFlag(Live(), PROGRESS_SET_128, 1, before);
      g_seen.clear();
      RunOneDemoEventFrame(5, cast, option, &ScriptedHost);
      ASSERT_EQ(g_seen.size(), 1u);
      EXPECT_EQ(g_seen[0].progressFlag, option);
      EXPECT_EQ(TestProgressFlag(Live(), PROGRESS_SET_128, 1), before) << before << option;
    }
  }
}

TEST_F(DemoEventRunTest, TheRequestTakesTheDemosStageAndTheFirstScenarioRowsVariant) {
  SetDemoParamWord(GetDemoParamBlock(), 9, 0xFFFE);  // a signed -2
  SetDemoParamWord(GetDemoParamBlock(), 10, 120);
  const int32_t cast[kDemoRunOfficers] = {};
  struct Case {
    int32_t demo;
    int8_t variant;
    int16_t stage;
    int16_t variantSeen;
  };
  // The stage is the parameter word at the demo's id, read as signed. Variants 3 and 7 pass; 8 and
  // -4 lie outside the range and become -1.
  const Case cases[] = {{10, 3, 120, 3}, {9, 8, -2, -1}, {10, -4, 120, -1}, {10, 7, 120, 7}};
  for (const Case& c : cases) {
    // The variant comes from record 0 whatever the demo's stage is, here 120 or -2.
    GetStageInfoRecord(GetStageInfoTable(), 0)->bytes16[0] = c.variant;
    g_seen.clear();
    RunOneDemoEventFrame(static_cast<uint32_t>(c.demo), cast, false, &ScriptedHost);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].stage, c.stage) << c.demo;
    EXPECT_EQ(g_seen[0].variant, c.variantSeen) << int{c.variant};
  }
  // The request outlives the frame, so the fields that do not depend on the demo can be read after
  // the last run.
  const BattleRequest* request = GetBattleRequest();
  EXPECT_EQ(request->requestKind, 2);
  EXPECT_EQ(request->timeLimitSeconds, -1);
  EXPECT_EQ(request->battleLevel, 5);
  EXPECT_EQ(request->battleId, -1);
  EXPECT_GE(request->seed, 0);
  EXPECT_LT(request->seed, 10000);
}

// The request's seed is the shared generator's next value: one step, its
// high half mod 10,000.
TEST_F(DemoEventRunTest, TheRequestsSeedIsOneStepOfTheSharedGenerator) {
  const int32_t cast[kDemoRunOfficers] = {};
  for (const uint32_t seed : {0u, 1u, 0x12345678u, 0xFFFFFFFFu}) {
    SetRandomSeed(seed);
    RunOneDemoEventFrame(4, cast, false, &ScriptedHost);
    // The unsigned product wraps at 32 bits, as the generator's does. From seed 1 the next state
    // is 1103527590; its high half is 16838, so the request's seed is 6838.
    const uint32_t next = seed * 1103515245u + 12345u;
    EXPECT_EQ(GetBattleRequest()->seed, static_cast<int32_t>((next >> 16) % 10000u)) << seed;
    // A second draw anywhere in the run would move the state past this value.
    EXPECT_EQ(GetRandomSeed(), next) << "stepped once";
  }
}

}  // namespace
