// The map image set switch: which sets queue a read on reader 0, what the
// read's job loads and what a poll does with the read's state. The reader
// threads are not started: the slots are stepped by hand.

#include "game/battle/mode/stage_sub_data_request.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/battle/mode/game_mode_services.h"
#include "game/data/archive/back_readers.h"
#include "tests/support/scoped_services.h"

namespace {

std::vector<int32_t> g_loads;
int32_t g_loadAnswer = -1;
int32_t g_refreshes = 0;

class StageSubDataRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_loads.clear();
    g_loadAnswer = -1;
    g_refreshes = 0;
    services_->loadMapImageSet = [](int32_t n) {
      g_loads.push_back(n);
      return g_loadAnswer;
    };
    services_->refreshSubDataHolders = [] { ++g_refreshes; };
    ResetStageSubDataRequest(&request_);
  }
  void TearDown() override {
    SetState(kBackReadQueued);
    CancelBackRead(0, &OnStageSubDataRead);
  }

  // The state of the slot that holds the read; false when none does.
  static bool SetState(uint32_t state) {
    for (BackReadSlot& slot : GetBackReader(0).slots) {
      if (slot.job.load() != &OnStageSubDataRead) continue;
      slot.state.store(state);
      return true;
    }
    return false;
  }

  ScopedServices<&GetGameModeServices, &InstallGameModeServices> services_;
  StageSubDataRequest request_;
};

TEST_F(StageSubDataRequestTest, OnlyANewSetInRangeQueuesARead) {
  for (int32_t n : {-1, 300, 1000}) EXPECT_FALSE(RequestStageSubData(&request_, n)) << n;
  EXPECT_EQ(GetBackReadResult(0, &OnStageSubDataRead), kBackReadFree);
  EXPECT_FALSE(RequestStageSubData(nullptr, 5));

  ASSERT_TRUE(RequestStageSubData(&request_, 299));
  EXPECT_EQ(request_.requested.load(), 299);
  EXPECT_EQ(request_.current.load(), -1) << "current only once loaded";
  EXPECT_EQ(GetBackReadResult(0, &OnStageSubDataRead), kBackReadQueued);

  // The job loads the set; the set the load shows becomes current, and
  // asking for it again queues nothing.
  g_loadAnswer = 0;
  OnStageSubDataRead();
  EXPECT_EQ(g_loads, std::vector<int32_t>{299});
  EXPECT_EQ(request_.current.load(), 0);
  ASSERT_TRUE(SetState(kBackReadDone));
  EXPECT_FALSE(PollStageSubData());
  EXPECT_FALSE(RequestStageSubData(&request_, 0));
  EXPECT_TRUE(RequestStageSubData(&request_, 7));
  g_loadAnswer = -1;
  OnStageSubDataRead();
  EXPECT_EQ(request_.current.load(), 0) << "nothing loaded: the current set stays";

  // A request with no set asked for loads nothing.
  ResetStageSubDataRequest(&request_);
  g_loads.clear();
  OnStageSubDataRead();
  EXPECT_TRUE(g_loads.empty());
}

TEST_F(StageSubDataRequestTest, PollIsBusyUntilTheReadEndsAndRefreshesOnlyAfterADoneRead) {
  EXPECT_FALSE(PollStageSubData()) << "no read";
  ASSERT_TRUE(RequestStageSubData(&request_, 12));
  EXPECT_TRUE(PollStageSubData());
  ASSERT_TRUE(SetState(kBackReadRunning));
  EXPECT_TRUE(PollStageSubData());
  OnStageSubDataRead();
  ASSERT_TRUE(SetState(kBackReadDone));
  EXPECT_FALSE(PollStageSubData());
  EXPECT_EQ(g_refreshes, 1);
  EXPECT_EQ(GetBackReadResult(0, &OnStageSubDataRead), kBackReadFree) << "the done read is removed";
  EXPECT_FALSE(PollStageSubData());
  EXPECT_EQ(g_refreshes, 1);

  ASSERT_TRUE(RequestStageSubData(&request_, 13));
  ASSERT_TRUE(SetState(kBackReadAborted));
  EXPECT_FALSE(PollStageSubData());
  EXPECT_EQ(g_refreshes, 1) << "a failed read refreshes nothing";
  EXPECT_EQ(GetBackReadResult(0, &OnStageSubDataRead), kBackReadFree);
}

// A set asked for while the read runs, after its job took its number,
// finds the job's one slot taken: the poll that removes the finished read
// queues the next, so the maps end on the last set asked for.
TEST_F(StageSubDataRequestTest, ASetAskedForWhileTheReadRunsGetsItsOwnRead) {
  ASSERT_TRUE(RequestStageSubData(&request_, 12));
  ASSERT_TRUE(SetState(kBackReadRunning));
  g_loadAnswer = 12;
  OnStageSubDataRead();
  EXPECT_TRUE(RequestStageSubData(&request_, 13));
  EXPECT_EQ(GetBackReadResult(0, &OnStageSubDataRead), kBackReadRunning) << "the running read keeps its slot";

  ASSERT_TRUE(SetState(kBackReadDone));
  EXPECT_TRUE(PollStageSubData()) << "the next read is queued";
  EXPECT_EQ(g_refreshes, 1);
  EXPECT_EQ(GetBackReadResult(0, &OnStageSubDataRead), kBackReadQueued);

  g_loadAnswer = 13;
  OnStageSubDataRead();
  ASSERT_TRUE(SetState(kBackReadDone));
  EXPECT_FALSE(PollStageSubData());
  EXPECT_EQ(g_refreshes, 2);
  EXPECT_EQ(g_loads, (std::vector<int32_t>{12, 13}));
  EXPECT_EQ(request_.current.load(), 13);
  EXPECT_EQ(GetBackReadResult(0, &OnStageSubDataRead), kBackReadFree);
}

// While a read for another set is held, asking again for the set the maps
// show is the newest wish and replaces the held one.
TEST_F(StageSubDataRequestTest, AskingBackForTheShownSetWhileAReadIsHeldWins) {
  ASSERT_TRUE(RequestStageSubData(&request_, 5));
  g_loadAnswer = 5;
  OnStageSubDataRead();
  ASSERT_TRUE(SetState(kBackReadDone));
  EXPECT_FALSE(PollStageSubData());
  EXPECT_FALSE(RequestStageSubData(&request_, 5)) << "shown and nothing held";

  ASSERT_TRUE(RequestStageSubData(&request_, 7));
  EXPECT_TRUE(RequestStageSubData(&request_, 5));
  g_loads.clear();
  OnStageSubDataRead();
  EXPECT_EQ(g_loads, std::vector<int32_t>{5});
  EXPECT_EQ(request_.current.load(), 5);
}

}  // namespace
