// The realm progress record: the difficulty, the command-category set with
// its first-use event, the four achievement bytes with B4's saturating
// event-posting writers, the calendar's parity and the residence turn's
// exchange-fetch order.

#include "game/realm/realm_progress.h"

#include <gtest/gtest.h>

#include <string>

#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/running_mode_hook.h"
#include "game/realm/realm_services.h"
#include "tests/game/realm/realm_world.h"

namespace {

using realm_world::PostedEvents;

// The fixture adds nothing to RealmWorld. The tests write through the calendar record it provides
// and read posted events back from one shared list, which a test clears when it wants to count
// afresh.
class RealmProgress : public realm_world::RealmWorld {};

// A value out of range is dropped, not clamped: after 4, setting 6, -1 or 255 still reads 4. The
// highest value accepted here is 5, and it lands in the calendar's setting field.
TEST_F(RealmProgress, DifficultyKeepsItsRange) {
  SetRealmDifficulty(4);
  EXPECT_EQ(GetRealmDifficulty(), 4);
  for (int32_t outside : {6, -1, 255}) {
    SetRealmDifficulty(outside);
    EXPECT_EQ(GetRealmDifficulty(), 4) << outside;
  }
  SetRealmDifficulty(5);
  EXPECT_EQ(Calendar()->setting, 5);
}

TEST_F(RealmProgress, ANewCalendarHasNoDifficulty) {
  InitRealmCalendarBlock(Calendar());
  EXPECT_EQ(GetRealmDifficulty(), -1) << "the stored 255 reads as none, not as class 5";
}

TEST_F(RealmProgress, CounterB4SaturatesAndPostsEveryTime) {
  SetRealmProgressByte(REALM_PROGRESS_B4, 254);
  EXPECT_EQ(IncrementRealmProgressCounter(REALM_PROGRESS_B4), 255);
  EXPECT_EQ(IncrementRealmProgressCounter(REALM_PROGRESS_B4), 255) << "255 stays 255";
  SetRealmProgressByte(REALM_PROGRESS_B4, 300);  // not stored, still posted
  EXPECT_EQ(GetRealmProgressByte(REALM_PROGRESS_B4), 255);
  // Events follow the calls, not the changes: one 18 each for the set to 254, the two increments
  // and the set to 300, which left the byte as it was.
  EXPECT_EQ(PostedEvents(), (std::vector<int32_t>{18, 18, 18, 18}));

  // The other counter saturates too, without an event.
  PostedEvents().clear();
  SetRealmProgressByte(REALM_PROGRESS_B2, 255);
  EXPECT_EQ(IncrementRealmProgressCounter(REALM_PROGRESS_B2), 255);
  // 256 cut to a byte would be 0, so a reading of 255 shows that the value was refused before the
  // store.
  SetRealmProgressByte(REALM_PROGRESS_B2, 256);
  EXPECT_EQ(GetRealmProgressByte(REALM_PROGRESS_B2), 255);
  EXPECT_TRUE(PostedEvents().empty());

  // Flag bytes, bit by bit; bits outside 0..7 change nothing.
  SetRealmProgressBit(REALM_PROGRESS_B3, 3);
  SetRealmProgressBit(REALM_PROGRESS_B3, 8);
  SetRealmProgressBit(REALM_PROGRESS_B3, -1);
  // Bit 3 alone gives 1 << 3 = 8. Had bit 8 wrapped round to bit 0, the byte would read 9.
  EXPECT_EQ(GetRealmProgressByte(REALM_PROGRESS_B3), 8);
  EXPECT_TRUE(TestRealmProgressBit(REALM_PROGRESS_B3, 3));
  EXPECT_FALSE(TestRealmProgressBit(REALM_PROGRESS_B1, 0));
  // The count used as an index is one past the last byte and reads 0.
  EXPECT_EQ(GetRealmProgressByte(REALM_PROGRESS_BYTE_COUNT), 0);
}

TEST_F(RealmProgress, ACategoryPostsItsEventOnFirstUse) {
  EXPECT_TRUE(RecordRealmCategory(5));
  EXPECT_FALSE(RecordRealmCategory(5));
  EXPECT_TRUE(TestRealmCategory(5));
  // A category beyond the set is never recorded, so it posts every time.
  EXPECT_TRUE(RecordRealmCategory(100));
  EXPECT_TRUE(RecordRealmCategory(100));
  EXPECT_FALSE(TestRealmCategory(100));
  // One 19 comes from the first use of category 5 and two from category 100; the repeated 5 posts
  // none.
  EXPECT_EQ(PostedEvents(), (std::vector<int32_t>{19, 19, 19}));

  // The set reaches the progress data with the realm's other unlocks.
  InstallShell();
  state_rules::TheServices().runningMode = kRunningModeRealm;
  ASSERT_TRUE(MergeRealmUnlocks());
  const GameProgressCopy* copy = SelectProgressCopy(GetGameProgressData(), false);
  EXPECT_TRUE(TestProgressFlag(copy, PROGRESS_SET_CALENDAR_100, 5));
  // Category 4 was never recorded, so the merge carries over single categories and not the set as
  // a whole.
  EXPECT_FALSE(TestProgressFlag(copy, PROGRESS_SET_CALENDAR_100, 4));
}

TEST_F(RealmProgress, WithoutTheRecordNothingIsReadWrittenOrPosted) {
  ReleaseGameSingleton(GAME_SINGLETON_REALM_CALENDAR);
  SetRealmDifficulty(2);
  EXPECT_EQ(GetRealmDifficulty(), -1);
  // With the record gone even a first use returns false and posts nothing, unlike category 100
  // above, which posts because the record is there.
  EXPECT_FALSE(RecordRealmCategory(5));
  EXPECT_EQ(IncrementRealmProgressCounter(REALM_PROGRESS_B4), 0);
  SetRealmProgressByte(REALM_PROGRESS_B4, 3);
  EXPECT_EQ(GetRealmProgressByte(REALM_PROGRESS_B4), 0);
  EXPECT_FALSE(IsRealmCalendarParityOdd());
  EXPECT_TRUE(PostedEvents().empty());
}

// The fetch lambdas capture nothing and reach the log through this function. The string outlives
// each case, so it has to be cleared before every run.
std::string& FetchOrder() {
  static std::string order;
  return order;
}

TEST_F(RealmProgress, TheArmyFetchGoesFirstInAnOddMonth) {
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  realm->triggerOfficerFetch = [] { FetchOrder() += 'o'; };
  realm->triggerArmyFetch = [] { FetchOrder() += 'a'; };
  struct Case {
    uint16_t months;
    const char* order;
  };
  // The low bit of the month count decides: 3 is odd and gives "ao", 4 gives "oa", and 0 counts as
  // even.
  for (const Case c : {Case{3, "ao"}, Case{4, "oa"}, Case{0, "oa"}}) {
    FetchOrder().clear();
    Calendar()->monthCount = c.months;
    EXPECT_EQ(IsRealmCalendarParityOdd(), (c.months & 1) != 0);
    RunResidenceFetchTriggers();
    EXPECT_EQ(FetchOrder(), c.order) << c.months;
  }
}

}  // namespace
