/*
 * Checks how added states run down and how their blocks are handed out. The class tests step one
 * state at a time by a fixed number of frames and look at its remaining time, pulses and value.
 * The pool tests take states by kind from the manager's shared pool, compare the free count before
 * and after, and give each state back through the same manager. A state must go through one of its
 * Init calls before its timing means anything, since the pool delivers it with kind -1.
 */
#include "game/actor/action/act_add_state.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "tests/game/actor/action/action_fixture.h"

namespace {

TEST(AddStateClassTest, TimelineEndsInItsLastStepAndRefreshOnlyLengthens) {
  CActAddStateTL state;
  state.InitTimed(3, 30.0f, 0.5f);
  // The loop makes 29 steps of 1 frame on a length of 30, leaving 1 frame for the step after it,
  // which is the one that must report the end.
  for (int step = 1; step < 30; ++step) ASSERT_FALSE(state.Step(1.0f)) << "step " << step;
  EXPECT_TRUE(state.Step(1.0f));
  EXPECT_EQ(state.timeline.total, 0.0f);
  EXPECT_EQ(state.timeline.remaining, 0.0f);
  EXPECT_EQ(state.GetElapsedRatio(), 0.0f) << "an ended timeline has no ratio, not 0/0";

  // Refresh replaces the time left only when the new time is longer: 20 against 25 left changes
  // nothing, while 40 restarts the full length, so the ratio falls back to 0.
  state.InitTimedPlain(3, 40.0f);
  state.Step(15.0f);  // 25 left
  state.Refresh(20.0f);
  EXPECT_FLOAT_EQ(state.GetRemaining(), 25.0f);
  EXPECT_FLOAT_EQ(state.timeline.total, 40.0f);
  state.Refresh(40.0f);
  EXPECT_FLOAT_EQ(state.timeline.total, 40.0f);
  EXPECT_FLOAT_EQ(state.GetRemaining(), 40.0f);
  EXPECT_FLOAT_EQ(state.GetElapsedRatio(), 0.0f);
  state.ExtendRemaining(10.0f);
  EXPECT_FLOAT_EQ(state.GetRemaining(), 40.0f) << "extending never shortens";
}

TEST(AddStateClassTest, IntervalPulsesWhenItsCountdownRunsOutAndCarriesTheOvershoot) {
  CActAddStateInterval state;
  state.InitTimed(7, 10.0f, 2.5f);
  // With a period of 10 and steps of 4 the countdown runs 6, 2, -2: a pulse. The overshoot of 2
  // shortens the next round to 8, which reaches 0 at step 5. Without the carry, step 5 would not
  // pulse.
  const bool expected[] = {false, false, true, false, true};
  for (int step = 0; step < 5; ++step) {
    EXPECT_FALSE(state.Step(4.0f)) << "an interval never ends by itself";
    EXPECT_EQ(state.pulse != 0, expected[step]) << "step " << step + 1;
    EXPECT_FLOAT_EQ(state.GetValue(), expected[step] ? 2.5f : 0.0f);
  }
  EXPECT_FLOAT_EQ(state.GetElapsed(), 20.0f);
  CActAddStateInterval stopped;
  stopped.InitTimedPlain(31, 0.0f);
  EXPECT_TRUE(stopped.Step(1.0f)) << "a period of 0 ends it";
}

TEST(AddStateClassTest, TimelineIntervalIsValidOnlyInPulseFramesAndEndsWithItsTimeline) {
  CActAddStateTLInterval state;
  // The timeline lasts 4 frames and pulses every 2, so step 2 shows the value 7 and step 4 ends
  // the state.
  state.InitTimedIntervalInt(54, 4.0f, 2.0f, 7);
  EXPECT_FALSE(state.Step(1.0f));
  EXPECT_FALSE(state.IsValid());
  EXPECT_EQ(state.GetValueInt(), 0);
  EXPECT_FALSE(state.Step(1.0f));
  EXPECT_TRUE(state.IsValid());
  EXPECT_EQ(state.GetValueInt(), 7);
  EXPECT_FALSE(state.Step(1.0f));
  EXPECT_TRUE(state.Step(1.0f));
}

TEST(AddStateClassTest, SedTakesAnOfferedRecordOnlyWhenItRunsAtLeastAsLong) {
  uint8_t shortRecord[12] = {};
  uint8_t longRecord[12] = {};
  // Byte 4 is all that differs between the records: 10 is less than the 30 the state still has and
  // is refused, 50 is accepted.
  shortRecord[4] = 10;
  longRecord[4] = 50;
  CActAddStateSed state;
  state.InitWithRecord(25, 30.0f, nullptr);
  state.OfferRecord(shortRecord);
  EXPECT_EQ(state.GetRecord(), nullptr);
  state.OfferRecord(longRecord);
  // Comparing addresses shows that the state keeps a pointer to the caller's record, which
  // therefore has to outlive its use.
  EXPECT_EQ(state.GetRecord(), longRecord);
  state.Reset();
  EXPECT_EQ(state.kind, -1);
  EXPECT_EQ(state.GetRecord(), nullptr);
}

using AddStatePoolTest = ActionTest;

TEST_F(AddStatePoolTest, EachKindGetsItsClassAndAKindAbove60TakesNoBlock) {
  // Taken before the refused kinds, so that a block used up by a refusal would show as a lower
  // count.
  const int32_t free = FreeAddStateBlocks();
  ASSERT_GT(free, 0);
  EXPECT_EQ(CreateAddedState(61, manager_), nullptr);
  EXPECT_EQ(CreateAddedState(-1, manager_), nullptr);
  EXPECT_EQ(FreeAddStateBlocks(), free);
  struct KindCase {
    int32_t kind;
    // A reference, because std::type_info cannot be copied.
    const std::type_info& type;
  };
  const KindCase cases[] = {{10, typeid(CActAddStateConst)},      {36, typeid(CActAddStateConst)},
                            {18, typeid(CActAddStateSed)},        {28, typeid(CActAddStateSed)},
                            {7, typeid(CActAddStateInterval)},    {31, typeid(CActAddStateInterval)},
                            {35, typeid(CActAddStateTLInterval)}, {54, typeid(CActAddStateTLInterval)},
                            {0, typeid(CActAddStateTL)},          {60, typeid(CActAddStateTL)}};
  for (const KindCase& c : cases) {
    CActAddStateBase* state = CreateAddedState(c.kind, manager_);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(typeid(*state), c.type) << "kind " << c.kind;
    EXPECT_EQ(state->kind, -1) << "built unset";
    ReleaseAddState(state, manager_);
  }
  EXPECT_EQ(FreeAddStateBlocks(), free);
}

TEST_F(AddStatePoolTest, AnEmptyPoolGivesNothing) {
  std::vector<CActAddStateBase*> taken;
  while (CActAddStateBase* state = CreateAddedState(0, manager_)) taken.push_back(state);
  // The loop stops at the first null, so the number taken is the whole pool, provided nothing else
  // holds a block.
  EXPECT_EQ(taken.size(), kAddedStateBlocks);
  EXPECT_EQ(CreateAddedState(3, manager_), nullptr);
  for (CActAddStateBase* state : taken) ReleaseAddState(state, manager_);
  EXPECT_EQ(FreeAddStateBlocks(), static_cast<int32_t>(kAddedStateBlocks));
}

TEST_F(AddStatePoolTest, FiveJobsTakingAndReturningBlocksLoseNoneAndDoubleNone) {
  constexpr int kJobs = 5;
  constexpr int kRounds = 400;
  std::vector<std::thread> jobs;
  // Sized before the threads start, so each job works on its own list without a lock and no list
  // moves.
  std::vector<std::vector<CActAddStateBase*>> held(kJobs);
  for (int j = 0; j < kJobs; ++j) {
    jobs.emplace_back([this, j, &held] {
      for (int round = 0; round < kRounds; ++round) {
        if (CActAddStateBase* state = CreateAddedState(round % 61, manager_)) {
          state->InitTimedPlain(round % 61, 1.0f);
          held[j].push_back(state);
        }
        // Each job keeps at most 20 blocks between rounds and returns its oldest first, so takes
        // and returns from different jobs interleave.
        if (held[j].size() > 20) {
          ReleaseAddState(held[j].front(), manager_);
          held[j].erase(held[j].begin());
        }
      }
    });
  }
  for (std::thread& job : jobs) job.join();
  // The set drops repeated addresses, so it is smaller than the total if two jobs hold the same
  // block.
  std::set<CActAddStateBase*> distinct;
  size_t total = 0;
  for (const auto& list : held) {
    total += list.size();
    distinct.insert(list.begin(), list.end());
  }
  EXPECT_EQ(distinct.size(), total) << "no block was handed out twice";
  EXPECT_EQ(FreeAddStateBlocks() + static_cast<int32_t>(total), static_cast<int32_t>(kAddedStateBlocks));
  for (const auto& list : held) {
    for (CActAddStateBase* state : list) ReleaseAddState(state, manager_);
  }
  EXPECT_EQ(FreeAddStateBlocks(), static_cast<int32_t>(kAddedStateBlocks)) << "no block was lost";
}

}  // namespace
