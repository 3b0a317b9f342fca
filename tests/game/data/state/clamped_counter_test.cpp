// The clamped adders: bounds, wrap-around, the "old first limited" cut and
// the increments with their achievement reports.

#include "game/data/state/clamped_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/achievement_hook.h"
#include "game/data/state/state_services.h"
#include "tests/support/scoped_services.h"

namespace {

// Runs one adder on a field of its own width that starts at `initial`;
// the field's final value comes back through `stored`.
using AdderRun = int64_t (*)(int64_t initial, int32_t amount, int64_t* stored);

// Adapts an adder for one field type to the common AdderRun signature, so that adders on 8, 16 and
// 32-bit fields share one table. The returned value and the final field are passed out separately
// because they may differ: the month counter at 998 returns 999 but keeps 998.
template <typename T, typename R, R (*Adder)(T*, int32_t)>
int64_t Run(int64_t initial, int32_t amount, int64_t* stored) {
  T field = static_cast<T>(initial);
  const int64_t result = Adder(&field, amount);
  *stored = field;
  return result;
}

// These wrappers fix the extra arguments, leaving the field and one number that Run needs. W1 and
// W2 differ in their floor: 5 - 10 ends at 0 for W1 and at 1 for W2.
int32_t StatW1(uint16_t* w, int32_t a) { return AddOfficerStat(w, OFFICER_STAT_W1, a); }
int32_t StatW2(uint16_t* w, int32_t a) { return AddOfficerStat(w, OFFICER_STAT_W2, a); }
int32_t RankNoTop(uint8_t* r, int32_t a) { return AddOfficerRank(r, a, false); }
int32_t RankTop(uint8_t* r, int32_t a) { return AddOfficerRank(r, a, true); }
int32_t Month(uint16_t* m, int32_t) { return IncrementCapped999(m); }
// A negative table amount becomes a huge unsigned one: -1 turns into 4294967295, which must end at
// the bound 3599999 and not wrap 10 round to 9.
uint32_t Time(uint32_t* c, int32_t a) { return AddClampedTimeCounter(c, static_cast<uint32_t>(a)); }
int32_t Int32Counter(int32_t* f, int32_t a) { return AddClampedInt32(f, a, kCounterMin, kCounterMax); }
// Sets rather than adds, so the table's amount is the new value: 40 is stored as 12 and -4 as 0.
int32_t Twelve(uint8_t* f, int32_t v) { return SetClampedTwelve(f, v); }

// Values are 64 bits wide because the rows mix negative results with unsigned starts such as
// 0xFFFFFFF0.
struct AdderCase {
  const char* name;
  AdderRun run;
  int64_t initial;
  int32_t amount;
  int64_t expectedResult;
  int64_t expectedStored;
};

// Adders differ on a field that starts out of range. The plain counter leaves 3000000 alone on -1,
// whereas the limited adders cut the old value first: 5000000 becomes 999999, then 999998. Extreme
// amounts check for 32-bit wrap: 0xFFFFFFF0 + 0x20 would wrap to 16, yet 999999 is expected.
const AdderCase kAdderCases[] = {
    {"counter rises past the top", Run<int32_t, int32_t, Int32Counter>, 999990, 20, 999999, 999999},
    {"counter falls far below", Run<int32_t, int32_t, Int32Counter>, -999990, -2000000000, -999999,
     -999999},
    {"counter huge rise does not wrap", Run<int32_t, int32_t, Int32Counter>, 999999, INT32_MAX,
     999999, 999999},
    {"counter most negative amount", Run<int32_t, int32_t, Int32Counter>, 5, INT32_MIN, -999999,
     -999999},
    {"counter inside", Run<int32_t, int32_t, Int32Counter>, 100, -250, -150, -150},
    {"counter out of range, no change", Run<int32_t, int32_t, Int32Counter>, 2000000, 0, 2000000,
     2000000},
    {"counter out of range, small fall kept", Run<int32_t, int32_t, Int32Counter>, 3000000, -1,
     3000000, 3000000},
    {"unsigned total wraps below zero", Run<uint32_t, uint32_t, AddOfficerCounterTotal>, 10, -20, 0,
     0},
    {"unsigned total corrupt top rise", Run<uint32_t, uint32_t, AddOfficerCounterTotal>,
     0xFFFFFFF0u, 0x20, 999999, 999999},
    {"relation byte top", Run<int8_t, int32_t, AddClampedByte>, 120, 100, 127, 127},
    {"relation byte bottom", Run<int8_t, int32_t, AddClampedByte>, -120, -100, -128, -128},
    {"adjustment stops at 29", Run<int8_t, int32_t, AddClampedSmall>, 25, 10, 29, 29},
    {"adjustment stops at -30", Run<int8_t, int32_t, AddClampedSmall>, -25, -10, -30, -30},
    {"score top", Run<int16_t, int32_t, AddClampedScore>, 9000, 5000, 9999, 9999},
    {"score bottom", Run<int16_t, int32_t, AddClampedScore>, -9000, -5000, -9999, -9999},
    {"stat W2 stops at 1", Run<uint16_t, int32_t, StatW2>, 5, -10, 1, 1},
    {"stat W1 reaches 0", Run<uint16_t, int32_t, StatW1>, 5, -10, 0, 0},
    {"stat W4 top", Run<uint16_t, int32_t, AddOfficerStatExtra>, 990, 20, 1000, 1000},
    {"level top", Run<uint8_t, int32_t, AddOfficerLevel>, 90, 20, 98, 98},
    {"rank 9 without top rank", Run<uint8_t, int32_t, RankNoTop>, 9, 3, 9, 9},
    {"rank 9 with top rank", Run<uint8_t, int32_t, RankTop>, 9, 3, 10, 10},
    {"rank above 9 kept without top rank", Run<uint8_t, int32_t, RankNoTop>, 10, 1, 10, 10},
    {"rank falls to 1", Run<uint8_t, int32_t, RankNoTop>, 10, -20, 1, 1},
    {"byte below zero", Run<uint8_t, int32_t, AddOfficerByte>, 3, -10, 0, 0},
    {"byte above 255", Run<uint8_t, int32_t, AddOfficerByte>, 250, 10, 255, 255},
    {"dword limited cuts first", Run<uint32_t, uint32_t, AddClampedDwordLimited>, 5000000, -1,
     999998, 999998},
    {"level limited cuts first", Run<uint8_t, int32_t, AddClampedLevelLimited>, 200, -10, 88, 88},
    {"stat limited cuts first", Run<uint16_t, int32_t, AddClampedStatLimited>, 5000, 0, 1000, 1000},
    {"time counter cut to bound", Run<uint32_t, uint32_t, Time>, 3599990, 100, 3599999, 3599999},
    {"time counter huge amount", Run<uint32_t, uint32_t, Time>, 10, -1, 3599999, 3599999},
    {"slot value stops at 16-bit top", Run<uint16_t, int32_t, AddClampedSlotValue>, 65000, 999999,
     65535, 65535},
    {"slot value stops at 0", Run<uint16_t, int32_t, AddClampedSlotValue>, 10, -20, 0, 0},
    {"month 997 stores 998", Run<uint16_t, int32_t, Month>, 997, 0, 998, 998},
    {"month 998 reports 999, keeps 998", Run<uint16_t, int32_t, Month>, 998, 0, 999, 998},
    {"setting limited to 12", Run<uint8_t, int32_t, Twelve>, 0, 40, 12, 12},
    {"setting limited to 0", Run<uint8_t, int32_t, Twelve>, 5, -4, 0, 0},
};

class AdderTest : public ::testing::TestWithParam<AdderCase> {};

TEST_P(AdderTest, ClampsAndReturnsTheValueHeld) {
  const AdderCase& c = GetParam();
  int64_t stored = 0;
  EXPECT_EQ(c.run(c.initial, c.amount, &stored), c.expectedResult);
  EXPECT_EQ(stored, c.expectedStored);
}

INSTANTIATE_TEST_SUITE_P(ClampedCounter, AdderTest, ::testing::ValuesIn(kAdderCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             // GoogleTest needs names of letters, digits and underscores, so
                             // "level top" becomes level_top; row names must still differ after
                             // this. The cast is there because isalnum is undefined for negative
                             // char values.
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(ClampedCounter, NullFieldsAreRefused) {
  EXPECT_EQ(AddClampedScore(nullptr, 5), 0);
  EXPECT_EQ(AddOfficerRank(nullptr, 1, true), 0);
  EXPECT_EQ(IncrementCapped999(nullptr), 0);
  EXPECT_EQ(AddOfficerCounterA(nullptr, nullptr, 5), 0u);
}

// The sum takes the requested amount, not the part that fitted the counter: the counter gains 9
// while the sum goes from 10 to 30. The fall of 40 then stops the sum at 0.
TEST(ClampedCounter, CounterAndRunningSumTakeTheSameAmount) {
  uint32_t counter = 999990;
  uint32_t sum = 10;
  EXPECT_EQ(AddOfficerCounterA(&counter, &sum, 20), 999999u);
  EXPECT_EQ(sum, 30u);
  EXPECT_EQ(AddOfficerCounterB(&counter, &sum, -40), 999959u);
  EXPECT_EQ(sum, 0u);
}

// The running sum on its own is not clamped: an amount that would take it
// out of 0..999,999 is left out.
TEST(ClampedCounter, RunningSumAloneTakesOnlyAnAmountThatKeepsItInRange) {
  // The upper edge is tried one step apart: 999993 + 6 just fits, 999994 + 6 would be 1000000 and
  // changes nothing. Unlike the paired call, 5 - 6 keeps 5 and is not cut to 0.
  struct Case {
    uint32_t before;
    int32_t amount;
    uint32_t after;
  } const cases[] = {
      {999'993, 6, 999'999}, {999'994, 6, 999'994}, {5, -5, 0}, {5, -6, 5}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " " << c.amount);
    uint32_t sum = c.before;
    EXPECT_EQ(AddOfficerRunningSumWithin(&sum, c.amount), c.after);
    EXPECT_EQ(sum, c.after);
  }
  EXPECT_EQ(AddOfficerRunningSumWithin(nullptr, 5), 0u);
}

TEST(ClampedCounter, IncrementSaturatingStaysInsideItsArray) {
  uint8_t counters[4] = {0, 254, 255, 7};
  EXPECT_EQ(IncrementSaturating(counters, 4, 1), 255);
  EXPECT_EQ(IncrementSaturating(counters, 4, 2), 255);
  // Index 3 exists in the array, but the length passed is 3, so the 7 must stay.
  EXPECT_EQ(IncrementSaturating(counters, 3, 3), 0);
  EXPECT_EQ(IncrementSaturating(counters, 4, -1), 0);
  EXPECT_EQ(counters[3], 7);
}

// The step is 4: 10 would reach 14 and is cut to its cap 12, while 98 would reach 102 and stays
// put. A cap below the stat pulls it down, from 50 to 40.
TEST(ClampedCounter, RaiseTowardCapRespectsCapAndHundred) {
  uint8_t stats[4] = {10, 98, 100, 50};
  const uint8_t caps[4] = {12, 200, 200, 40};
  EXPECT_EQ(RaiseTowardCap(stats, caps, 0), 12);   // cap reached first
  EXPECT_EQ(RaiseTowardCap(stats, caps, 1), 98);   // 102 is over 100: kept
  EXPECT_EQ(RaiseTowardCap(stats, caps, 3), 40);   // cap below the stat
  EXPECT_EQ(RaiseTowardCap(stats, caps, 4), 0);
  EXPECT_EQ(stats[2], 100);
}

// ------------------------------------------------- achievement reports

std::vector<int32_t>* g_events = nullptr;
// Gets nothing but the event, so it reaches the list through a global and may run only while
// g_events is set.
void Record(int32_t event) { g_events->push_back(event); }

// SetUp points g_events at this test's list before installing Record, so that no event meets a
// null pointer.
class AchievementReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events = &events_;
    services_->achievement = Record;
  }
  void TearDown() override { g_events = nullptr; }
  std::vector<int32_t> events_;
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

// The six counter reports event 10 and the byte counter 18, even for an increment already at the
// top. The list is compared in order, so a report added, lost or moved fails the test.
TEST_F(AchievementReportTest, CappedSixAndByteCounterReportTheirEvents) {
  uint8_t six = 6;
  EXPECT_EQ(IncrementCappedSix(&six), 6);
  EXPECT_EQ(SetCappedSix(&six, 7), 6);  // refused: no report
  EXPECT_EQ(SetCappedSix(&six, 2), 2);
  uint8_t byte = 255;
  EXPECT_EQ(IncrementByteWithEvent(&byte), 255);
  EXPECT_EQ(SetByteWithEvent(&byte, 300), 255);  // not stored, still reported
  EXPECT_EQ(SetByteWithEvent(&byte, 4), 4);
  EXPECT_EQ(events_, (std::vector<int32_t>{10, 10, 18, 18, 18}));
}

// Uses no fixture, so Record is not installed here; the counter must still go from 0 to 1.
TEST(ClampedCounterNoHook, IncrementsWorkWithoutAReceiver) {
  uint8_t six = 0;
  EXPECT_EQ(IncrementCappedSix(&six), 1);
}

}  // namespace
