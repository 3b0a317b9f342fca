// The month statistics record rebuilt from the realm: the incomes, every
// officer in play entered in index order into its influence's list and
// posts, the free officers listed; the capacities of a list; the resets.
//
// The realm: influence 1 ruled by officer 10 with its post holders, a lord
// and a rank-and-file officer; influence 2 ruled by officer 20 with a lord;
// officers 5, 30 and 40 in play without influence. Rows 165..167 give every
// influence with a ruler an allowance, so the incomes are not all 0.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_utility_routines.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

class MonthRecord : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{165, 1000000}, {166, 2000000}, {167, 3000000}});
    record_ = std::make_unique<MonthStatisticsRecord>();
    ClearMonthStatistics(record_.get());
  }
  static void Join(int32_t officer, int32_t influence, int32_t position) {
    Serve(officer, influence);
    SetOfficerPosition(officer, position);
    if (position == 1) GetInfluenceRecord(GetInfluenceTable(), influence)->leader = static_cast<int16_t>(officer);
  }
  void BuildRealm() {
    // Entered out of index order: the rebuild walks the officer table.
    Join(14, 1, 6);
    Join(10, 1, 1);
    Join(13, 1, 2);
    Join(11, 1, 3);
    Join(12, 1, 4);
    Join(21, 2, 4);
    Join(20, 2, 1);
    Serve(15, 1, 0);  // of influence 1 but out of play
    Serve(40, -1);
    Serve(5, -1);
    Serve(30, -1);
    Serve(41, -1, 2);  // without influence but out of play
    SetLandHolder(3, 10);
    SetLandHolder(9, 20);
  }
  static std::vector<int32_t> EntryOfficers(const InfluenceMeritList& list) {
    std::vector<int32_t> officers;
    for (int32_t i = 0; i < list.count; ++i) officers.push_back(list.entries[i].officer);
    return officers;
  }
  static bool IsEmpty(const InfluenceMeritList& list) {
    bool lordsFree = true;
    for (const int32_t lord : list.lordSlots) lordsFree = lordsFree && lord == -1;
    return list.count == 0 && list.lordCount == 0 && lordsFree && list.headOfficer == -1 &&
           list.position2Holder == -1 && list.position3Holder == -1;
  }

  std::unique_ptr<MonthStatisticsRecord> record_;
};

TEST_F(MonthRecord, EveryOfficerInPlayGoesIntoItsInfluencesListOrAmongTheFreeOfficers) {
  BuildRealm();
  // Stale incomes are replaced.
  record_->incomes[7] = CounterBlock{9, 9, 9};
  RebuildMonthRecord(record_.get());

  const InfluenceMeritList& one = record_->influences[1];
  EXPECT_EQ(EntryOfficers(one), (std::vector<int32_t>{10, 11, 12, 13, 14}));
  for (int32_t i = 0; i < one.count; ++i) {
    SCOPED_TRACE(i);
    const MonthMeritEntry& entry = one.entries[i];
    EXPECT_EQ(entry.position, -1) << "no appointment yet";
    EXPECT_EQ(entry.promoted, 0);
    EXPECT_EQ(entry.meritA + entry.meritB + entry.tieKey, 0u);
    EXPECT_EQ(entry.standing, 0);
  }
  EXPECT_EQ(one.headOfficer, 10);
  EXPECT_EQ(one.position2Holder, 13);
  EXPECT_EQ(one.position3Holder, 11);
  EXPECT_EQ(one.lordCount, 1);
  EXPECT_EQ(one.lordSlots[0], 12);
  EXPECT_EQ(one.lordSlots[1], -1);

  const InfluenceMeritList& two = record_->influences[2];
  EXPECT_EQ(EntryOfficers(two), (std::vector<int32_t>{20, 21}));
  EXPECT_EQ(two.headOfficer, 20);
  EXPECT_EQ(two.position2Holder, -1);
  EXPECT_EQ(two.position3Holder, -1);
  EXPECT_EQ(two.lordCount, 1);
  EXPECT_EQ(two.lordSlots[0], 21);
  for (int32_t influence = 3; influence < kMonthStatisticsInfluences; ++influence) {
    EXPECT_TRUE(IsEmpty(record_->influences[influence])) << influence;
  }

  EXPECT_EQ(record_->freeOfficerCount, 3);
  EXPECT_EQ(std::vector<int32_t>(record_->freeOfficers, record_->freeOfficers + 4),
            (std::vector<int32_t>{5, 30, 40, -1}));

  CounterBlock expected[kInfluenceIncomeEntries];
  ComputeInfluenceIncomes(expected);
  ASSERT_NE(expected[1].counter0, 0) << "the allowance reaches influence 1";
  for (int32_t influence = 0; influence < kMonthStatisticsInfluences; ++influence) {
    SCOPED_TRACE(influence);
    EXPECT_EQ(record_->incomes[influence].counter0, expected[influence].counter0);
    EXPECT_EQ(record_->incomes[influence].counter1, expected[influence].counter1);
    EXPECT_EQ(record_->incomes[influence].counter2, expected[influence].counter2);
  }
}

TEST_F(MonthRecord, ARebuildOfABuiltRecordListsEveryOfficerOnce) {
  // The council rebuilds the record the turn start already built: the
  // lists, the lord slots and the free officers come out the same, and
  // an officer gone from the realm since drops out.
  BuildRealm();
  RebuildMonthRecord(record_.get());
  const MonthStatisticsRecord first = *record_;
  RebuildMonthRecord(record_.get());
  for (const int32_t influence : {1, 2}) {
    SCOPED_TRACE(influence);
    const InfluenceMeritList& list = record_->influences[influence];
    EXPECT_EQ(EntryOfficers(list), EntryOfficers(first.influences[influence]));
    EXPECT_EQ(list.lordCount, first.influences[influence].lordCount);
    EXPECT_EQ(std::vector<int32_t>(list.lordSlots, list.lordSlots + kMonthLordSlots),
              std::vector<int32_t>(first.influences[influence].lordSlots,
                                   first.influences[influence].lordSlots + kMonthLordSlots));
  }
  EXPECT_EQ(record_->freeOfficerCount, first.freeOfficerCount);
  EXPECT_EQ(record_->freeOfficers[first.freeOfficerCount], -1);

  SetOfficerPosition(13, 6);
  Join(30, 2, 6);
  RebuildMonthRecord(record_.get());
  EXPECT_EQ(record_->influences[1].position2Holder, -1) << "post 2 was given up";
  EXPECT_EQ(EntryOfficers(record_->influences[2]), (std::vector<int32_t>{20, 21, 30}));
  EXPECT_EQ(std::vector<int32_t>(record_->freeOfficers, record_->freeOfficers + 3),
            (std::vector<int32_t>{5, 40, -1}));
}

TEST_F(MonthRecord, AnOfficerOfEitherRulersPositionHeadsItsList) {
  // Positions 0 and 1 both rule an influence; 7 leads a band and 5 is a
  // plain member: neither heads the list.
  const struct {
    int32_t position;
    int32_t head;
  } cases[] = {{0, 50}, {1, 50}, {5, -1}, {7, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    ClearMonthStatistics(record_.get());
    AddOfficerToBlock(record_.get(), 4, 50, c.position);
    EXPECT_EQ(record_->influences[4].headOfficer, c.head);
    EXPECT_EQ(EntryOfficers(record_->influences[4]), (std::vector<int32_t>{50}));
  }
}

TEST_F(MonthRecord, AListHoldsSixtyEntriesAndFiveLordsAndIgnoresWhatIsOutOfRange) {
  // 62 officers of influence 3, the first six lords: the posts of the
  // officers past the 60th are still taken, a sixth lord is not.
  for (int32_t i = 0; i < 62; ++i) Join(100 + i, 3, i < 6 ? 4 : (i == 61 ? 2 : 6));
  RebuildMonthRecord(record_.get());
  const InfluenceMeritList& list = record_->influences[3];
  EXPECT_EQ(list.count, kMonthMeritEntries);
  EXPECT_EQ(list.entries[kMonthMeritEntries - 1].officer, 159);
  EXPECT_EQ(list.position2Holder, 161);
  EXPECT_EQ(list.lordCount, kMonthLordSlots);
  EXPECT_EQ(std::vector<int32_t>(list.lordSlots, list.lordSlots + kMonthLordSlots),
            (std::vector<int32_t>{100, 101, 102, 103, 104}));

  const MonthStatisticsRecord before = *record_;
  const struct {
    int32_t influence;
    int32_t officer;
  } bad[] = {{-1, 10}, {40, 10}, {3, -1}, {3, kOfficerCount}};
  for (const auto& c : bad) AddOfficerToBlock(record_.get(), c.influence, c.officer, 1);
  EXPECT_EQ(record_->influences[3].count, before.influences[3].count);
  EXPECT_EQ(record_->influences[3].headOfficer, -1);
  AddOfficerToBlock(nullptr, 3, 10, 1);
  RebuildMonthRecord(nullptr);
}

TEST_F(MonthRecord, TheResetEmptiesTheListsAndIncomesAndTheClearAlsoThePositionChange) {
  BuildRealm();
  RebuildMonthRecord(record_.get());
  record_->positionChange[0] = 6;
  record_->positionChange[1] = 5;
  record_->positionChange[2] = 10;
  record_->positionChangeRecorded = 1;

  ResetMonthRecord(record_.get());
  for (int32_t influence = 0; influence < kMonthStatisticsInfluences; ++influence) {
    SCOPED_TRACE(influence);
    EXPECT_TRUE(IsEmpty(record_->influences[influence]));
    const CounterBlock& income = record_->incomes[influence];
    EXPECT_EQ(income.counter0 | income.counter1 | income.counter2, 0);
  }
  EXPECT_EQ(record_->freeOfficerCount, 0);
  EXPECT_EQ(record_->freeOfficers[0], -1);
  EXPECT_EQ(record_->positionChange[1], 5) << "the month's change stays for the appointments";
  EXPECT_EQ(record_->positionChangeRecorded, 1);

  ClearMonthStatistics(record_.get());
  EXPECT_EQ(std::vector<int32_t>(record_->positionChange, record_->positionChange + 3),
            (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_EQ(record_->positionChangeRecorded, 0);
  ResetMonthRecord(nullptr);
  ClearMonthStatistics(nullptr);
}

}  // namespace
