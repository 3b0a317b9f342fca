// The sides' request records: the cadence of the request step and of the
// dispatch countdown with one and two ticks a frame, the recycling of
// finished entries, and one request's choice of armies and orders.

#include "game/battle/behaviour/side_dispatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/shared_random.h"
#include "game/battle/behaviour/simulation_step.h"
#include "game/battle/sim/battle_sim_services.h"
#include "tests/support/scoped_services.h"
#include "tests/support/battle_unit_step_fixture.h"

namespace {

// Drives StepSideRequestTimers, ProcessDispatchRequest and ResolveDispatchPoint on records filled
// by hand and checks the orders posted and the state left behind. The recording hooks write into
// two function-local statics that outlive a single test, so the fixture's SetUp empties them each
// time. A test lists candidate armies with Army, adds requests with Request and then either steps
// the timers, which work through the active list when the countdown fires, or hands one entry
// straight to ProcessDispatchRequest, which needs no countdown.
std::vector<DispatchArmyOrder>& PostedOrders() {
  static std::vector<DispatchArmyOrder> orders;
  return orders;
}
// Handed out by reference because the capture-free hooks add to it and the tests set it back to 0
// between rounds.
int32_t& StratagemRequests() {
  static int32_t count = 0;
  return count;
}

// Assigns no sidePoint hook. The entries made by Request carry pointIndex 40, for which the
// resolver goes on to the request's own point.
SideDispatchOps RecordingDispatchOps() {
  SideDispatchOps ops;
  ops.postOrder = [](const DispatchArmyOrder& order) { PostedOrders().push_back(order); };
  ops.requestSideStratagem = [](SideRequestRecord*) { ++StratagemRequests(); };
  return ops;
}

class SideDispatchTest : public BattleBehaviourTest {
 protected:
  void SetUp() override {
    BattleBehaviourTest::SetUp();
    PostedOrders().clear();
    StratagemRequests() = 0;
    for (int32_t side = 0; side < 2; ++side) {
      SideRequestRecord& record = block_->sideRequests[side];
      record.player = side;
      record.freeCount = 0;
      record.activeCount = 0;
      // With -1 the request step is off, so a test that only runs the countdown records no
      // stratagem requests unless it sets this counter to 0 or more itself.
      record.periodCounter = -1;
    }
  }

  // Army `army` of side 0's list at (x, z), with stratagem `stratagem` in
  // item slot `slot`.
  void Army(int32_t army, float x, float z, int32_t stratagem = 17, int32_t slot = 2) {
    BattleArmyRecord& record = data_->armies[army];
    // Side and flags are overwritten here, so a test that wants another side or a held-back army
    // has to change them after calling Army.
    record.side = 0;
    record.flags = 0;
    record.position[0] = x;
    record.position[2] = z;
    // Set-up entries are written only for armies below 42. Army 42 and up still join the side's
    // list, which gives the tests a listed candidate with no item slots.
    if (army < 42) data_->sideSetup[army].itemSlots[slot] = static_cast<int16_t>(stratagem);
    data_->sides[0].regularArmies.Add(army);
  }

  // A pending request in entry `entry` of side 0, made active.
  SideRequestEntry& Request(int32_t entry, uint8_t wanted, uint8_t orderKind = 0) {
    SideRequestRecord& record = block_->sideRequests[0];
    SideRequestEntry& request = record.entries[entry];
    // Resetting the whole entry drops the state and due time of an earlier use, so one index can
    // serve several rounds of a test.
    request = SideRequestEntry{};
    request.wanted = wanted;
    request.orderKind = orderKind;
    request.stratagem = 17;
    // Army 250, base 20 and, below, point index 40 each make the resolver pass over that source,
    // leaving the request's own point. That point has x and z at 0 and counts as unset, so by
    // default a request has no destination.
    request.targetArmy = 250;
    request.targetBase = 20;
    request.area = 77;
    request.pointIndex = 40;
    request.point = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    // Appends without looking for duplicates: a second call for the same entry lists it twice
    // unless the caller corrects activeCount.
    record.active[record.activeCount++] = entry;
    return request;
  }

  // Keeps the order of posting, so comparisons also check which army was sent first.
  std::vector<int32_t> PostedArmies() const {
    std::vector<int32_t> armies;
    for (const DispatchArmyOrder& order : PostedOrders()) armies.push_back(order.army);
    return armies;
  }
};

// ------------------------------------------------------------------ cadence

TEST_F(SideDispatchTest, ThePhasesOwnOpsAskTheSimulationServicesForTheRequestStep) {
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> sim;
  // The weights tell the sides apart: one step for side 1 adds 10, one for side 0 would add 1 and
  // make the total 11.
  sim->requestSideStratagem = [](SideRequestRecord* record) { StratagemRequests() += record->player == 1 ? 10 : 1; };
  block_->sideRequests[1].periodCounter = 0;
  // Sixty ticks in a single call bring a counter at 0 to its period at once.
  StepSideRequestTimers(block_->sideRequests, 60, GetSimulationStepOps().sides);
  EXPECT_EQ(StratagemRequests(), 10) << "only side 1's period counter runs";
}

TEST_F(SideDispatchTest, TheRequestStepRunsEverySixtyTicksWhileThePeriodCounterRuns) {
  for (const int32_t ticks : {1, 2}) {
    SCOPED_TRACE(ticks);
    StratagemRequests() = 0;
    block_->sideRequests[0].periodCounter = 0;
    block_->sideRequests[1].periodCounter = -1;  // off, as in battles of kind 11
    // Keeps the total at 600 ticks for either rate, 600 frames of one or 300 of two, so both must
    // give 600 / 60 = 10 requests.
    const int32_t frames = 600 / ticks;
    for (int32_t frame = 0; frame < frames; ++frame) {
      StepSideRequestTimers(block_->sideRequests, ticks, RecordingDispatchOps());
    }
    EXPECT_EQ(StratagemRequests(), 10) << "600 ticks, side 0 only";
    EXPECT_EQ(block_->sideRequests[1].periodCounter, -1);
  }
}

// A frame of no ticks, or a negative count (the records' step passes its
// count on as it is given), moves neither timer: the period counter is not
// driven below 0, which would switch the side's request step off for the
// rest of the battle, and the countdown does not climb away from firing.
TEST_F(SideDispatchTest, AFrameOfNoTicksOrFewerMovesNeitherTimer) {
  for (const int32_t ticks : {0, -3}) {
    SCOPED_TRACE(ticks);
    StratagemRequests() = 0;
    SideRequestRecord& record = block_->sideRequests[0];
    record.periodCounter = 1;
    record.countdown = 7;
    StepSideRequestTimers(block_->sideRequests, ticks, RecordingDispatchOps());
    EXPECT_EQ(record.periodCounter, 1);
    EXPECT_EQ(record.countdown, 7);
    // The request step still comes round once the frames have ticks again.
    for (int32_t frame = 0; frame < 59; ++frame) {
      StepSideRequestTimers(block_->sideRequests, 1, RecordingDispatchOps());
    }
    EXPECT_EQ(StratagemRequests(), 1);
  }
}

TEST_F(SideDispatchTest, TheCountdownFiresEverySixtyTicksPlusTheReloadFrame) {
  Army(3, 1000.0f, 1000.0f);
  SideRequestRecord& record = block_->sideRequests[0];
  record.countdown = 2;
  SideRequestEntry& request = Request(0, 1);
  request.dueTime = 0x7FFFFFFF;  // never due: stays pending, counts the rounds
  // Count the rounds through a request that is due and done at once.
  std::vector<int32_t> fired;
  for (int32_t frame = 0; frame < 130; ++frame) {
    Request(1, 1);
    // On a frame that did not fire, entry 1 is still listed and Request has just added it again in
    // active[2]. Setting the count back to 2 drops that copy and leaves entries 0 and 1.
    record.activeCount = 2;
    StepSideRequestTimers(block_->sideRequests, 1, RecordingDispatchOps());
    // A count of 1 means the round ran: entry 1 was finished and removed, while entry 0 is not due
    // and stays.
    if (record.activeCount == 1) fired.push_back(frame);
  }
  // Frames 1 (2 -> 0), then 62 (0 reloads to 60 on frame 2, 60 frames on)
  // and 123.
  EXPECT_EQ(fired, (std::vector<int32_t>{1, 62, 123}));
  EXPECT_EQ(request.state, kSideRequestPending);
  EXPECT_EQ(record.active[0], 0) << "the pending entry stays in the list";
}

TEST_F(SideDispatchTest, AZeroCountdownOnlyReloads) {
  Army(3, 1000.0f, 1000.0f);
  block_->sideRequests[0].countdown = 0;
  block_->sideRequests[1].countdown = -4;
  Request(0, 1);
  StepSideRequestTimers(block_->sideRequests, 2, RecordingDispatchOps());
  // The reload uses up the whole frame: the two ticks are not taken off the new value, which would
  // give 58.
  EXPECT_EQ(block_->sideRequests[0].countdown, 60);
  EXPECT_EQ(block_->sideRequests[1].countdown, 60);
  EXPECT_TRUE(PostedOrders().empty());
  EXPECT_EQ(block_->sideRequests[0].entries[0].state, kSideRequestPending);
}

TEST_F(SideDispatchTest, FinishedEntriesGoBackToTheFreeRingUnlessItIsFull) {
  Army(3, 1000.0f, 1000.0f);
  SideRequestRecord& record = block_->sideRequests[0];
  Request(4, 1);
  // Entry 9 sits between two entries that finish, so its move to active[0] shows that the gaps are
  // closed.
  Request(9, 1).dueTime = 0x7FFFFFFF;
  Request(6, 1);
  // With the head at 18 and one index held, the next free slots are 19 and then 20 % 20 = 0, so
  // the second return has to wrap.
  record.freeHead = 18;
  record.freeCount = 1;
  record.countdown = 1;
  StepSideRequestTimers(block_->sideRequests, 1, RecordingDispatchOps());
  EXPECT_EQ(record.activeCount, 1);
  EXPECT_EQ(record.active[0], 9);
  EXPECT_EQ(record.freeCount, 3);
  // Walked from the list's end: 6 first, then 4, after the ring's one.
  EXPECT_EQ(record.freeRing[(18 + 1) % 20], 6);
  EXPECT_EQ(record.freeRing[(18 + 2) % 20], 4);

  // A full ring drops the index; the entry still leaves the list.
  record.entries[9].dueTime = 0;
  // Twenty is the ring's size, the same number its positions wrap at.
  record.freeCount = 20;
  record.countdown = 1;
  StepSideRequestTimers(block_->sideRequests, 1, RecordingDispatchOps());
  EXPECT_EQ(record.activeCount, 0);
  EXPECT_EQ(record.freeCount, 20);
}

// ------------------------------------------------------------- one request

TEST_F(SideDispatchTest, FewerWantedThanCandidatesSendsTheFarthestFromThePoint) {
  Army(1, 1000.0f, 1000.0f);
  Army(2, 9000.0f, 1000.0f);
  Army(3, 4000.0f, 1000.0f);
  Army(4, 12000.0f, 1000.0f);
  Army(5, 2000.0f, 1000.0f, 17, 4);
  // From the point at x 500, armies 1 to 5 are 500, 8500, 3500, 11500 and 1500 away. With two
  // wanted, 4 goes first and 2 second.
  SideRequestEntry& request = Request(0, 2, 1);
  request.point = hxgl::S_VECTOR4{500.0f, 0.0f, 1000.0f, 1.0f};
  // The grid index is row times 128 plus column, with z choosing the row and x the column: z 1000
  // lies in row 1 and x 500 in column 0. Area 33 differs from the request's own 77, so the order
  // shows which one was used.
  data_->grid[1 * 128 + 0].routeNodes[1] = 33;
  const uint32_t seed = GetRandomSeed();
  ProcessDispatchRequest(&block_->sideRequests[0], &request, RecordingDispatchOps());
  EXPECT_EQ(GetRandomSeed(), seed) << "distances need no draws";
  EXPECT_EQ(PostedArmies(), (std::vector<int32_t>{4, 2}));
  ASSERT_EQ(PostedOrders().size(), 2u);
  const DispatchArmyOrder& order = PostedOrders()[0];
  EXPECT_EQ(order.orderCode, kDispatchOrderKind1Code);
  EXPECT_EQ(order.destination.x, 500.0f);
  EXPECT_EQ(order.destination.w, 1.0f);
  EXPECT_EQ(order.value10, 10);
  EXPECT_EQ(order.duration, 18000);
  EXPECT_EQ(order.byte2, 2);
  // The slot in which Army put the stratagem for army 4; army 5 alone holds it in slot 4.
  EXPECT_EQ(order.itemSlot, 2);
  EXPECT_EQ(order.area, 33) << "the area under the request's point";
  EXPECT_EQ(request.state, kSideRequestDone);
}

TEST_F(SideDispatchTest, WithoutADestinationTheOrderIsDrawnOncePerCandidate) {
  for (int32_t army = 1; army <= 4; ++army) Army(army, 1000.0f * army, 0.0f);
  SideRequestEntry& request = Request(0, 1);
  request.point = hxgl::S_VECTOR4{0.0f, 0.0f, 500.0f, 1.0f};  // x is 0: no point
  SetRandomSeed(1234);
  uint32_t x = 1234;
  int32_t best = -1;
  uint32_t bestKey = 0;
  for (int32_t army = 1; army <= 4; ++army) {
    // Repeats the shared generator's step, wrapping at 32 bits. From 1234 the first draw gives
    // 233191843, whose upper half is 3558, and that is army 1's key.
    x = x * 1103515245u + 12345u;
    const uint32_t key = (x >> 16) % 10000u;
    // The strict comparison leaves a tie with the earlier army; the test on best takes the first
    // candidate even if its key is 0.
    if (best < 0 || key > bestKey) {
      best = army;
      bestKey = key;
    }
  }
  ProcessDispatchRequest(&block_->sideRequests[0], &request, RecordingDispatchOps());
  // Equal states mean exactly four draws, one for each candidate, although only one army is
  // wanted. An extra or missing draw would shift every later use of the shared generator.
  EXPECT_EQ(GetRandomSeed(), x);
  EXPECT_EQ(PostedArmies(), (std::vector<int32_t>{best}));
  EXPECT_EQ(PostedOrders()[0].area, 77) << "the request's own area when its point is unset";
  EXPECT_EQ(PostedOrders()[0].orderCode, kDispatchOrderKind0Code);
}

TEST_F(SideDispatchTest, RequestsThatSendNobodyAreStillDone) {
  struct Case {
    const char* name;
    uint8_t wanted;
    uint8_t orderKind;
    int16_t stratagem;
  };
  const Case cases[] = {
      {"wanted 0", 0, 0, 17},
      {"order kind 2", 1, 2, 17},
      {"stratagem nobody holds", 1, 0, 18},
      {"stratagem 128", 1, 0, 128},
      {"no stratagem", 1, 0, -1},
  };
  // Army 3 holds stratagem 17 and may go, so in each case it is the case's own value that keeps it
  // at home.
  Army(3, 1000.0f, 1000.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PostedOrders().clear();
    // Building entry 0 anew clears the done state of the previous case, so each case has to reach
    // it by itself.
    SideRequestEntry& request = Request(0, c.wanted, c.orderKind);
    request.stratagem = c.stratagem;
    ProcessDispatchRequest(&block_->sideRequests[0], &request, RecordingDispatchOps());
    EXPECT_TRUE(PostedOrders().empty());
    EXPECT_EQ(request.state, kSideRequestDone);
  }
}

TEST_F(SideDispatchTest, ArmiesThatMayNotGoAreSkipped) {
  Army(42, 1000.0f, 1000.0f);  // no set-up entry
  Army(5, 1000.0f, 1000.0f);
  data_->armies[5].flags = 0x2;  // held back
  Army(6, 1000.0f, 1000.0f);
  block_->armies[6].state = kDispatchBusyArmyState;
  Army(7, 1000.0f, 1000.0f);
  data_->armies[7].side = 2;
  Army(8, 1000.0f, 1000.0f);
  // Five are wanted and five are listed, so the number wanted excludes nobody and a missing army
  // was turned down by a rule.
  SideRequestEntry& request = Request(0, 5);
  ProcessDispatchRequest(&block_->sideRequests[0], &request, RecordingDispatchOps());
  EXPECT_EQ(PostedArmies(), (std::vector<int32_t>{8}));
  // Order kind 1 asks the same: the army without a side cannot act and
  // stays.
  PostedOrders().clear();
  SideRequestEntry& second = Request(1, 5, 1);
  ProcessDispatchRequest(&block_->sideRequests[0], &second, RecordingDispatchOps());
  EXPECT_EQ(PostedArmies(), (std::vector<int32_t>{8}));
}

TEST_F(SideDispatchTest, ARequestWaitsForItsDueTime) {
  Army(3, 1000.0f, 1000.0f);
  SideRequestEntry& request = Request(0, 1);
  GetGameModeState()->frameCounter.store(99);
  request.dueTime = 100;
  ProcessDispatchRequest(&block_->sideRequests[0], &request, RecordingDispatchOps());
  EXPECT_EQ(request.state, kSideRequestPending);
  // A request is due once the counter equals its due time; it need not be past it.
  GetGameModeState()->frameCounter.store(100);
  ProcessDispatchRequest(&block_->sideRequests[0], &request, RecordingDispatchOps());
  EXPECT_EQ(request.state, kSideRequestDone);
  // The counter is reached through GetGameModeState() and not through the fixture's records, so
  // the test puts it back itself instead of leaving 100 behind.
  GetGameModeState()->frameCounter.store(0);
}

TEST_F(SideDispatchTest, TheDestinationPrefersArmyThenBaseThenPointListThenPoint) {
  data_->armies[9].position[0] = 111.0f;
  data_->bases[4].position[0] = 222.0f;
  // A copy, so the changes below do not reach the entry in the record.
  SideRequestEntry request = Request(0, 1);
  // Each source has its own x, 111, 222, 333 or 444, so out.x names the one chosen. The w of 0
  // here and in the hook's result shows that the resolver sets w to 1 itself.
  request.point = hxgl::S_VECTOR4{444.0f, 0.0f, 555.0f, 0.0f};
  SideDispatchOps ops;
  ops.sidePoint = [](int32_t side, int32_t index, hxgl::S_VECTOR4* out) {
    *out = hxgl::S_VECTOR4{333.0f + static_cast<float>(side) + static_cast<float>(index), 0.0f, 0.0f, 0.0f};
    return true;
  };
  const SideRequestRecord& record = block_->sideRequests[0];
  hxgl::S_VECTOR4 out;
  request.targetArmy = 9;
  request.targetBase = 4;
  // All sources are now usable at once. The steps below switch them off one by one, from the most
  // preferred down.
  request.pointIndex = 0;
  ASSERT_TRUE(ResolveDispatchPoint(&out, request, record, ops));
  EXPECT_EQ(out.x, 111.0f);
  request.targetArmy = 250;
  ASSERT_TRUE(ResolveDispatchPoint(&out, request, record, ops));
  EXPECT_EQ(out.x, 222.0f);
  request.targetBase = 20;
  ASSERT_TRUE(ResolveDispatchPoint(&out, request, record, ops));
  EXPECT_EQ(out.x, 333.0f);
  EXPECT_EQ(out.w, 1.0f);
  request.pointIndex = 40;
  ASSERT_TRUE(ResolveDispatchPoint(&out, request, record, ops));
  EXPECT_EQ(out.x, 444.0f);
  EXPECT_EQ(out.w, 1.0f);
  // A z this close to 0 counts as unset even though x is 444, so both coordinates must be clearly
  // non-zero. The call then fails but still writes out, with x 0 and w 1.
  request.point.z = 1.0e-6f;
  EXPECT_FALSE(ResolveDispatchPoint(&out, request, record, ops));
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.w, 1.0f);
}

}  // namespace
