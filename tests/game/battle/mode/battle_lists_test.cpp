// The battle's small lists, slots, cells and timers.

#include "game/battle/mode/battle_lists.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/table35_record.h"

namespace {

// -------------------------------------------------------------- index rings

// Each of the five rings pops from its head, wraps, and answers its own
// none value once empty, leaving count and head as they were.
TEST(BattleRingsTest, PopsWrapAndAnswerTheirNoneValueWhenEmpty) {
  // Every row runs the same steps through a plain function pointer, so the five pops must behave
  // alike except for the none value they answer.
  struct Case {
    const char* name;
    int32_t (*pop)(IndexRing*);
    int32_t none;
  };
  // The none values 250, 600 and 150 are the first indices past the army, group and unit tables,
  // so a caller that passes one on to a record lookup gets null. The unit row's cast names the
  // signature wanted, which is how C++ picks one function out of an overload set.
  const Case cases[] = {
      {"army A", &PopArmyRingA, 250}, {"group A", &PopGroupRingA, 600}, {"army B", &PopArmyRingB, 250},
      {"group B", &PopGroupRingB, 600}, {"unit", static_cast<int32_t (*)(IndexRing*)>(&PopUnitRing), 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<int32_t, 3> items{7, 8, 9};
    // Two entries are held in storage of three and the head stands on the last slot. The first pop
    // reads items[2] = 9 and wraps the head to 0, the second reads items[0] = 7 and leaves the
    // head at 1. The 8 in items[1] is outside the held range and must not come out.
    IndexRing ring{items.data(), 3, 2, 2};
    EXPECT_EQ(c.pop(&ring), 9);
    EXPECT_EQ(ring.head, 0) << "wrapped";
    EXPECT_EQ(c.pop(&ring), 7);
    EXPECT_EQ(ring.count, 0);
    EXPECT_EQ(c.pop(&ring), c.none);
    EXPECT_EQ(ring.count, 0);
    EXPECT_EQ(ring.head, 1) << "an empty ring keeps its head";
    // With null storage and a capacity of 0 the pop has to answer before it reads an item or wraps
    // the head.
    IndexRing bare{nullptr, 0, 4, 0};
    EXPECT_EQ(c.pop(&bare), c.none) << "no storage";
    EXPECT_EQ(c.pop(nullptr), c.none);
  }
}

TEST(BattleRingsTest, AFreeSlotTakesTheSourceAndJoinsTheUsedList) {
  uint8_t numbers[3] = {2, 0, 1};
  uint8_t entries[3][kFreeSlotEntryBytes] = {};
  uint8_t used[1] = {};
  // Two of the three numbers are on the ring from head 0, so slots 2 and then 0 are handed out
  // while the trailing 1 is not available. The used list has room for a single number, which makes
  // the second allocation meet a full list.
  FreeSlotRing ring{numbers, 3, 2, 0, entries, 3, used, 0, 1};
  uint8_t source[kFreeSlotEntryBytes];
  // Counting from 1 keeps the first bytes non-zero, so a copied entry differs from a cleared one;
  // byte 39 holds 40.
  for (int32_t i = 0; i < kFreeSlotEntryBytes; ++i) source[i] = static_cast<uint8_t>(i + 1);

  EXPECT_EQ(AllocEntryFromFreeRing(&ring, source), 2);
  EXPECT_EQ(std::memcmp(entries[2], source, kFreeSlotEntryBytes), 0);
  EXPECT_EQ(ring.usedCount, 1);
  EXPECT_EQ(used[0], 2);
  // A full used list does not stop the allocation: slot 0 still leaves the ring and receives the
  // source, and only the listing is skipped.
  EXPECT_EQ(AllocEntryFromFreeRing(&ring, source), 0);
  EXPECT_EQ(entries[0][39], 40) << "copied although the used list is full";
  EXPECT_EQ(ring.usedCount, 1) << "full used list";

  // Empty: 0, nothing copied, nothing listed.
  std::memset(entries, 0, sizeof(entries));
  // 0 is also the number of a real slot, as the previous allocation showed, so the return value
  // alone does not tell that the ring was empty. The entries cleared just before prove that
  // nothing was copied, and the head keeps the 2 it reached after two pops.
  EXPECT_EQ(AllocEntryFromFreeRing(&ring, source), 0);
  EXPECT_EQ(entries[0][0], 0);
  EXPECT_EQ(ring.count, 0);
  EXPECT_EQ(ring.head, 2);

  // A ring number past the table is taken but writes nothing.
  uint8_t far[1] = {9};
  // Number 9 lies past the three entries. It is still popped and returned, but the entry table is
  // left alone; the null used list has a capacity of 0, so nothing is listed either.
  FreeSlotRing stray{far, 1, 1, 0, entries, 3, nullptr, 0, 0};
  EXPECT_EQ(AllocEntryFromFreeRing(&stray, source), 9);
  EXPECT_EQ(stray.count, 0);
  EXPECT_EQ(AllocEntryFromFreeRing(nullptr, source), 0);
}

// ------------------------------------------------------ lists, slots and cells

TEST(BattleListsTest, ShortListsRefuseDuplicatesAndFullLists) {
  std::array<uint16_t, 3> storage{};
  ShortList list{storage.data(), 0, 3};
  EXPECT_TRUE(AddShortKeyUnique(&list, 7));
  EXPECT_FALSE(AddShortKeyUnique(&list, 7)) << "already listed";
  // 0x10009 loses its upper half and is stored as 9, which is why the search for 9 further down
  // finds it at index 1.
  EXPECT_TRUE(AddShortKeyUnique(&list, 0x10009)) << "stored as its low 16 bits";
  EXPECT_TRUE(AddShortKeyUnique(&list, 4));
  EXPECT_FALSE(AddShortKeyUnique(&list, 5)) << "full";
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(IndexOfUnitInList(&list, 9), 1);
  EXPECT_EQ(IndexOfUnitInList(&list, 4), 2);
  EXPECT_EQ(IndexOfUnitInList(&list, 5), -1);
  // 150 is the unit ring's none value and the first index past the unit table, so it answers -1
  // like a negative number.
  EXPECT_EQ(IndexOfUnitInList(&list, 150), -1) << "no unit";
  EXPECT_EQ(IndexOfUnitInList(&list, -3), -1);
  // A corrupt count never reads past the storage.
  list.count = 1000;
  // The count is held to the capacity of 3: the search still reaches the 4 at index 2, and the add
  // sees a full list and refuses.
  EXPECT_EQ(IndexOfUnitInList(&list, 4), 2);
  EXPECT_FALSE(AddShortKeyUnique(&list, 11));
  EXPECT_FALSE(AddShortKeyUnique(nullptr, 1));
}

// InsertSortedId4 takes only the slots and the id, yet it consults the flags of the shared table
// 35. That table therefore has to exist for each test, and the program heap needs its memory
// before the table is allocated.
class SortedIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The arena is static because the heap goes on using this memory after SetUp returns, and a
    // megabyte would weigh heavily on the stack.
    alignas(16) static uint8_t arena[1u << 20];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
    ASSERT_TRUE(AllocateTable35Table());
  }
  void TearDown() override { ReleaseTable35Table(); }
};

TEST_F(SortedIdTest, IdsGoInOrderOnce) {
  struct Case {
    const char* name;
    std::array<int32_t, 4> slots;
    int32_t id;
    std::array<int32_t, 4> expected;
  };
  // Ids 0 to 34 are accepted, and a slot outside that range counts as empty. Inserting 1 into {3,
  // 9, 20, 30} moves the larger ids one slot up, so 30 falls off the end. Inserting 4 into {3, 35,
  // -1, -1} overwrites the 35 instead of shifting it along.
  const Case cases[] = {
      {"room in the middle", {3, 9, 20, -1}, 5, {3, 5, 9, 20}},
      {"already there", {3, 9, 20, -1}, 9, {3, 9, 20, -1}},
      {"the last one dropped", {3, 9, 20, 30}, 1, {1, 3, 9, 20}},
      {"an empty slot at the end", {3, 9, -1, -1}, 34, {3, 9, 34, -1}},
      {"a slot of 35 is empty", {3, 35, -1, -1}, 4, {3, 4, -1, -1}},
      {"an id of 35 is refused", {3, -1, -1, -1}, 35, {3, -1, -1, -1}},
      {"a negative id is refused", {3, -1, -1, -1}, -2, {3, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    std::array<int32_t, 4> slots = c.slots;
    InsertSortedId4(slots.data(), c.id);
    EXPECT_EQ(slots, c.expected) << c.name;
  }
  // This comes after the loop because the flag stays on record 5 until the table is released, and
  // the first case above needs id 5 to be accepted.
  SetTable35Flag(&GetTable35Table()->records[5], 1, true);
  std::array<int32_t, 4> slots{3, 9, -1, -1};
  InsertSortedId4(slots.data(), 5);
  EXPECT_EQ(slots, (std::array<int32_t, 4>{3, 9, -1, -1})) << "flag bit 1 keeps the id out";
}

TEST(BattleListsTest, StepsBackToTheLastKind2) {
  std::array<int32_t, 64> kinds{};
  // The ring has 64 entries, and 64 is the answer when a whole turn finds no 2; real distances run
  // from 0 to 63.
  EXPECT_EQ(StepsSinceKind2(kinds.data(), 0), 64) << "none";
  kinds[62] = 2;
  // The search starts at the entry before the given position. Position 0 therefore starts at 63
  // and meets the 2 at index 62 after one step, while position 63 starts right on it.
  EXPECT_EQ(StepsSinceKind2(kinds.data(), 0), 1) << "63 is 0 steps back, 62 one";
  EXPECT_EQ(StepsSinceKind2(kinds.data(), 63), 0);
  kinds[10] = 2;
  // The walk starts at 11 and stops at the nearer 2 at index 10, not at the older one at 62.
  EXPECT_EQ(StepsSinceKind2(kinds.data(), 12), 1);
  // 255 starts at 254, which wraps to 254 - 3 * 64 = 62.
  EXPECT_EQ(StepsSinceKind2(kinds.data(), 255), 0) << "a position past 63 wraps";
}

TEST(BattleListsTest, PositionCellsFillTheFirstFreePair) {
  PositionCellPairs pairs{};
  // Cell 0 is a real value, since a coordinate of 1.0 gives 0. Zeroed pairs would thus count as
  // taken and have to be marked free through their first word.
  for (auto& pair : pairs.cells) pair[0] = kPositionCellFree;
  pairs.cells[0][0] = 4;
  // The first and third components are cut to whole thousands, 12999 to 12 and 1000 to 1. The
  // taken pair 0 is skipped.
  AddPositionCell(&pairs, hxgl::S_VECTOR4{12999.0f, 0.0f, 1000.0f, 1.0f});
  EXPECT_EQ(pairs.cells[1][0], 12);
  EXPECT_EQ(pairs.cells[1][1], 1);
  AddPositionCell(&pairs, hxgl::S_VECTOR4{-1.5f, 0.0f, 500.0f, 1.0f});
  EXPECT_EQ(static_cast<uint32_t>(pairs.cells[2][0]), 0xFFFFFFFFu / 1000u) << "-1.5 truncates to -1, divided as unsigned";
  AddPositionCell(&pairs, hxgl::S_VECTOR4{-2000.0f, 0.0f, 500.0f, 1.0f});
  EXPECT_EQ(static_cast<uint32_t>(pairs.cells[3][0]), static_cast<uint32_t>(-2000) / 1000u) << "divided as unsigned";
  for (int32_t i = 4; i < kPositionCellPairs; ++i) AddPositionCell(&pairs, hxgl::S_VECTOR4{1.0f, 0, 1.0f, 1.0f});
  // The snapshot is taken with no pair left. The next position would give cells of 50, a value no
  // pair holds, so any overwrite shows in the comparison.
  const PositionCellPairs full = pairs;
  AddPositionCell(&pairs, hxgl::S_VECTOR4{50000.0f, 0, 50000.0f, 1.0f});
  EXPECT_EQ(std::memcmp(&full, &pairs, sizeof(pairs)), 0) << "all eight used";
}

TEST(BattleListsTest, SlotValuesCountWhenBelow100) {
  // The accepted range is 0 to 99: 100 is just past it, and -1 must not pass as a value below 100.
  const int32_t slots[4] = {0, 99, 100, -1};
  EXPECT_EQ(CountValidSlotValues(slots), 2);
}

// ------------------------------------------------------------------- timers

TEST(BattleTimersTest, StartsInTicksWithTheZeroRule) {
  BattleTimer timer{};
  // Seconds become ticks at 60 a second: 1.5 gives 90. 0.01 gives 0.6, which is cut to 0
  // remaining, while the reload is raised to 1.
  StartRepeatTimer(&timer, 1.5f);
  EXPECT_EQ(timer.running, 1);
  EXPECT_EQ(timer.repeat, 1);
  EXPECT_EQ(timer.remaining, 90);
  EXPECT_EQ(timer.reload, 90);
  StartRepeatTimer(&timer, 0.01f);
  EXPECT_EQ(timer.running, 1);
  EXPECT_EQ(timer.remaining, 0);
  EXPECT_EQ(timer.reload, 1);
  // The timer still carries the repeat flag from the calls above, so a one-shot start has to clear
  // it.
  StartOneShotTimer(&timer, 2.0f);
  EXPECT_EQ(timer.running, 1);
  EXPECT_EQ(timer.repeat, 0);
  EXPECT_EQ(timer.remaining, 120);
  StartOneShotTimer(&timer, 0.01f);
  EXPECT_EQ(timer.running, 0) << "a one-shot under a tick stays stopped";
  EXPECT_EQ(timer.remaining, 0);
  EXPECT_EQ(timer.reload, 1);
}

// The timer callback captures nothing, so it reaches its record through this function. The vector
// outlives a test, which is why the user clears it first.
std::vector<void*>& Calls() {
  static std::vector<void*> calls;
  return calls;
}

TEST(BattleTimersTest, ListsCallAtZeroAndReload) {
  Calls().clear();
  int32_t tag = 0;
  // An entry holds remaining ticks, reload, callback and argument. The callback records null if
  // its two arguments differ, so finding &tag later proves that both were the same pointer.
  TimerListEntry entries[2] = {
      {1, 3, [](void* a, void* b) { Calls().push_back(a == b ? a : nullptr); }, &tag},
      {0, 5, nullptr, nullptr},
  };
  TimerList list{entries, 2, 2};
  // Reaching 0 and firing happen in different runs. Entry 0 goes from 1 to 0 without a call. Entry
  // 1 starts at 0, has no callback to call, is reloaded with 5 and stepped by 2 to 3.
  RunTimerList(&list, 2);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(entries[0].remaining, 0) << "a step past the remaining ticks stops at 0";
  EXPECT_EQ(entries[1].remaining, 3) << "reloaded, then stepped";
  // Entry 0 is now found at 0: it is called once, reloaded with 3 and stepped by 2 in the same
  // run, leaving 1.
  RunTimerList(&list, 2);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0], &tag) << "the argument passed twice";
  EXPECT_EQ(entries[0].remaining, 1);
  list.count = 99;  // a corrupt count reads no further than the capacity
  RunTimerList(&list, 1);
  EXPECT_EQ(entries[0].remaining, 0);
}

TEST(BattleTimersTest, EnvelopeRisesHoldsAndFalls) {
  Envelope envelope{1, 0};
  int32_t calls = 0;
  // The bound of 100 ends the loop even if the state never leaves 1.
  while (envelope.state == 1 && calls < 100) {
    StepEnvelope(&envelope, 1);
    ++calls;
  }
  EXPECT_EQ(calls, 8) << "state 2 on the eighth call";
  EXPECT_EQ(envelope.counter, 0);
  // 63 steps of 2 bring the counter to 126, two short of the limit of 128; the next call moves the
  // state on.
  for (int32_t i = 0; i < 63; ++i) StepEnvelope(&envelope, 2);
  EXPECT_EQ(envelope.state, 2);
  StepEnvelope(&envelope, 2);
  EXPECT_EQ(envelope.state, 3) << "at 128";
  // The fall takes 4 * 2 = 8 ticks, the same length as the rise.
  for (int32_t i = 0; i < 4; ++i) StepEnvelope(&envelope, 2);
  EXPECT_EQ(envelope.state, 0);
  StepEnvelope(&envelope, 2);
  EXPECT_EQ(envelope.counter, 0) << "idle does nothing";
}

// The reload counter runs down while positive and is reloaded with 60 on
// the call that finds it at 0 or below (a large step may carry it below 0).
TEST(BattleTimersTest, ReloadCounterRunsDownThenReloadsWith60) {
  struct Case {
    int32_t start, step, after;
  };
  // The reloading call does not subtract its step: 0 with a step of 2 gives 60, not 58.
  // RunTimerList differs here, as it reloads and steps in one run.
  const Case cases[] = {{5, 2, 3}, {2, 2, 0}, {1, 4, -3}, {0, 2, 60}, {-3, 2, 60}};
  for (const Case& c : cases) {
    int32_t counter = c.start;
    StepReloadCounter(&counter, c.step);
    EXPECT_EQ(counter, c.after) << "from " << c.start << " by " << c.step;
  }
  StepReloadCounter(nullptr, 1);
}

// The three countdowns stop at 0; the mode form runs only in mode 1 and
// the active form only with its byte set, which it clears at 0.
TEST(BattleTimersTest, CountdownsStopAtZeroUnderTheirGates) {
  int32_t count = 3;
  StepCountdown(&count, 2);
  EXPECT_EQ(count, 1);
  StepCountdown(&count, 2);
  EXPECT_EQ(count, 0) << "never below 0";

  count = 5;
  // The second argument is the mode and the third the step.
  StepCountdownInMode(&count, 2, 1);
  EXPECT_EQ(count, 5) << "mode 2 stands still";
  StepCountdownInMode(&count, 1, 1);
  EXPECT_EQ(count, 4);

  count = 3;
  uint8_t active = 0;
  StepActiveCountdown(&count, &active, 1);
  EXPECT_EQ(count, 3) << "an idle byte stands still";
  active = 1;
  StepActiveCountdown(&count, &active, 2);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(active, 1);
  StepActiveCountdown(&count, &active, 2);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(active, 0) << "the byte is cleared as the count reaches 0";
  StepActiveCountdown(nullptr, &active, 1);
  StepActiveCountdown(&count, nullptr, 1);
}

// State 1 moves to 3 once the count is above 11; state 2 to 0 once above
// 7; any other state stands still.
TEST(BattleTimersTest, TwoStateTimerMovesPastItsLimits) {
  int32_t state = 1;
  int32_t count = 10;
  StepTwoStateTimer(&state, &count, 1);
  EXPECT_EQ(state, 1) << "11 is not above 11";
  // 12 passes the limit, and the count keeps that 12; only the state changes.
  StepTwoStateTimer(&state, &count, 1);
  EXPECT_EQ(state, 3);
  EXPECT_EQ(count, 12);
  StepTwoStateTimer(&state, &count, 1);
  EXPECT_EQ(count, 12) << "state 3 stands still";

  state = 2;
  count = 7;
  // A step of 0 runs the comparison without moving the count.
  StepTwoStateTimer(&state, &count, 0);
  EXPECT_EQ(state, 2) << "7 is not above 7";
  StepTwoStateTimer(&state, &count, 1);
  EXPECT_EQ(state, 0);
  StepTwoStateTimer(nullptr, &count, 1);
}

// The active up-counter clears its byte, its count and the second word once
// above 60; the flagged one runs only while the flag word is non-zero; the
// angle counter wraps at 180.
TEST(BattleTimersTest, UpCountersAndTheAngleCounter) {
  int32_t count = 59;
  int32_t second = 7;
  uint8_t active = 1;
  StepActiveUpCounter(&count, &active, &second, 1);
  EXPECT_EQ(count, 60) << "60 is not above 60";
  EXPECT_EQ(active, 1);
  // 61 is above the limit, so all three words are cleared in this one call.
  StepActiveUpCounter(&count, &active, &second, 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(second, 0);
  StepActiveUpCounter(&count, &active, &second, 1);
  EXPECT_EQ(count, 0) << "an idle byte stands still";

  count = 4;
  StepFlaggedUpCounter(&count, 0, 2);
  EXPECT_EQ(count, 4);
  // Any set bit lets the counter run. 0x100 has an empty low byte, so a test narrowed to one byte
  // would miss it.
  StepFlaggedUpCounter(&count, 0x100u, 2);
  EXPECT_EQ(count, 6);

  int32_t angle = 178;
  StepAngleCounter(&angle, 2);
  EXPECT_EQ(angle, 0);
  StepAngleCounter(&angle, 3);
  EXPECT_EQ(angle, 3);
  // Adding 2 here would overflow a signed 32-bit word. The expected value is worked out in 64
  // bits: 2147483649 leaves 129 after whole turns of 180.
  angle = 2147483647;
  StepAngleCounter(&angle, 2);
  EXPECT_EQ(angle, static_cast<int32_t>((2147483647LL + 2) % 180)) << "no overflow at the word's end";
  StepAngleCounter(nullptr, 1);
}

}  // namespace
