// The influences' per-turn incomes over a realm whose game parameter file
// is read from a generated archive: land values, facilities, the level and
// order factors with their truncation, the allowances, and the level
// factor for every kind of row 153.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "game/data/state/counter_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/state_services.h"
#include "game/realm/realm_utility_routines.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/game/realm/realm_world.h"
#include "tools/data_writers/master_archive_writer.h"

namespace {

class InfluenceIncomes : public ArchiveFixture {
 protected:
  void TearDown() override {
    ReleaseFixedTables47And49();
    ReleaseGameState();
  }
  // Parameter rows in thousandths.
  void Start(std::initializer_list<std::pair<uint32_t, int32_t>> rows) {
    datawriters::MasterArchiveWriter master;
    master.SetParameter(kParameterFileAId, 0, 0);
    for (const auto& [i, value] : rows) master.SetParameter(kParameterFileAId, i, value);
    master.SetParameter(kParameterFileBId, 0, 0);
    ASSERT_TRUE(WriteArchive(master.Build()));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(LoadFixedTables47And49());
    ASSERT_TRUE(InitGameState());
  }
  // Officer `officer` rules influence `influence` from position `position`.
  static void Rule(int32_t influence, int32_t officer, int8_t position = 1) {
    realm_world::Serve(officer, influence);
    GetOfficerRecord(GetOfficerTable(), officer)->live.officerClass = position;
    GetInfluenceRecord(GetInfluenceTable(), influence)->leader = static_cast<int16_t>(officer);
  }
  // Land `land` held by `holder` with its land values and facilities.
  static void Hold(int32_t land, int32_t holder, CounterBlock values, uint8_t facility0 = 0, uint8_t facility1 = 0,
                   uint8_t development = 0, int8_t order = 0) {
    LandRecord* record = GetLandRecord(land);
    record->rulingOfficer = static_cast<int16_t>(holder);
    record->stateBytes[0] = facility0;
    record->stateBytes[1] = facility1;
    record->bytes[0] = development;
    record->adjustment = order;
    std::memcpy(GetRealmTable2Record(GetRealmTable2(), land)->head, &values, sizeof(values));
  }

  ScopedServices<&GetStateServices, &InstallStateServices> services_;
  CounterBlock table_[kInfluenceIncomeEntries];
};

// Rows: divisor 10, facilities 6 -> 1000 to amount 0, 5 -> 2000 to amount
// 2, 4 -> 3000 to amount 1; order factors 150% and 50%; allowances.
constexpr std::initializer_list<std::pair<uint32_t, int32_t>> kRows = {
    {153, 10000},  {165, 10000},  {166, 20000},  {167, 30000},  {168, 1000},   {169, 2000},
    {170, 3000},   {172, 1000000}, {173, 2000000}, {174, 3000000}, {208, 150000}, {209, 50000}};

TEST_F(InfluenceIncomes, LandsAndAllowancesGoToTheHoldersInfluence) {
  Start(kRows);
  Rule(3, 30);
  Rule(4, 40, 7);      // a vagabond band
  realm_world::Serve(31, 3);  // a second officer of influence 3
  Hold(0, 30, {100, 200, 300}, 6, 4);           // (1100, 3200, 300)
  Hold(1, 31, {10, 20, 30}, 5, 5, 5);            // (10, 20, 4030) x 0.5
  Hold(2, 40, {1000, 0, 0}, 0, 0, 0, 10);        // x 1.5
  Hold(3, 31, {1000, 1000, 1000}, 0, 0, 10);     // development at the divisor: nothing
  Hold(4, 31, {1000, 1000, 1000}, 0, 0, 12);     // above it: nothing
  Hold(5, 30, {100, 0, 0}, 0, 0, 0, 9);          // orders 9 and -10 are not scaled
  Hold(6, 30, {100, 0, 0}, 0, 0, 0, -10);
  Hold(7, 30, {400, 0, 0}, 0, 0, 0, -11);        // x 0.5
  Hold(8, 50, {5000, 5000, 5000});               // a holder without a person
  realm_world::Serve(51, -1);
  Hold(9, 51, {5000, 5000, 5000});               // a holder without influence
  for (CounterBlock& entry : table_) entry = {7, 7, 7};

  ComputeInfluenceIncomes(table_);

  const CounterBlock three = table_[3];
  EXPECT_EQ(three.counter0, 1100 + 5 + 100 + 100 + 200 + 10);
  EXPECT_EQ(three.counter1, 3200 + 10 + 30);
  EXPECT_EQ(three.counter2, 300 + 2015 + 20);
  const CounterBlock four = table_[4];
  EXPECT_EQ(four.counter0, 1500 + 1);
  EXPECT_EQ(four.counter1, 3);
  EXPECT_EQ(four.counter2, 2);
  for (int32_t influence : {0, 5, 39}) {
    EXPECT_EQ(table_[influence].counter0, 0) << influence;
    EXPECT_EQ(table_[influence].counter1, 0) << influence;
    EXPECT_EQ(table_[influence].counter2, 0) << influence;
  }
  ComputeInfluenceIncomes(nullptr);
}

TEST_F(InfluenceIncomes, SumsStayWithinTheCounterBounds) {
  Start(kRows);
  Rule(3, 30);
  Hold(0, 30, {999999, -999999, 0}, 6);
  Hold(1, 30, {999999, -999999, 0});
  Hold(2, 30, {900000, 0, 0}, 0, 0, 0, 10);  // 1,350,000 is out of bounds: kept
  ComputeInfluenceIncomes(table_);
  EXPECT_EQ(table_[3].counter0, 999999);
  EXPECT_EQ(table_[3].counter1, -999999 + 30);
}

// The base income and the facilities are summed (each sum clamped) before
// the factors scale the land's triple: a base beyond the range counts as
// 999,999, and a facility on top of a full amount adds nothing.
TEST_F(InfluenceIncomes, ALandIsClampedBeforeItIsScaled) {
  Start(kRows);
  Rule(3, 30);
  Rule(4, 40);
  Hold(0, 30, {2000000, -2000000, 0}, 0, 0, 5);  // x 0.5
  Hold(1, 40, {999999, 0, 0}, 6, 0, 5);          // (999,999 + 1,000 -> 999,999) x 0.5
  ComputeInfluenceIncomes(table_);
  EXPECT_EQ(table_[3].counter0, 499999 + 10);
  EXPECT_EQ(table_[3].counter1, -499999 + 30);
  EXPECT_EQ(table_[3].counter2, 20);
  EXPECT_EQ(table_[4].counter0, 499999 + 10);
  EXPECT_EQ(table_[4].counter1, 30);
  EXPECT_EQ(table_[4].counter2, 20);
}

TEST_F(InfluenceIncomes, ScaledAmountsAreTruncatedTowardZeroAndBothFactorsApply) {
  Start(kRows);
  Rule(3, 30);
  Hold(0, 30, {-15, 7, -1}, 0, 0, 5);        // x 0.5: -7, 3, 0
  Hold(1, 30, {-15, 7, 1}, 0, 0, 0, 10);     // x 1.5: -22, 10, 1
  Hold(2, 30, {100, 0, 0}, 0, 0, 5, -11);    // x 0.5 x 0.5: 25
  ComputeInfluenceIncomes(table_);
  EXPECT_EQ(table_[3].counter0, -7 - 22 + 25 + 10);
  EXPECT_EQ(table_[3].counter1, 3 + 10 + 30);
  EXPECT_EQ(table_[3].counter2, 0 + 1 + 20);
}

// The level factor is 1 - level / (row 153 / 1000) in single precision,
// whatever the row holds. Without the row the quotient is that of a
// division by zero: a developed land yields nothing (factor 0), an
// undeveloped land is not scaled (its products are not numbers and are
// never stored). A negative row raises the income.
struct LevelCase {
  int32_t row153;
  uint8_t level;
  CounterBlock want;  // the land's part, without the allowance
};

class InfluenceLevelFactor : public InfluenceIncomes, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(InfluenceLevelFactor, FollowsRow153AsItIs) {
  const LevelCase& c = GetParam();
  Start({{153, c.row153}, {165, 1000}});
  Rule(3, 30);
  Hold(0, 30, {100, 200, 300}, 0, 0, c.level);
  ComputeInfluenceIncomes(table_);
  EXPECT_EQ(table_[3].counter0, c.want.counter0 + 1);
  EXPECT_EQ(table_[3].counter1, c.want.counter1);
  EXPECT_EQ(table_[3].counter2, c.want.counter2);
}

// 1 - 1 / 3 is 0.66666663 in single precision, so 300 yields 199.
INSTANTIATE_TEST_SUITE_P(InfluenceIncomes, InfluenceLevelFactor,
                         ::testing::Values(LevelCase{0, 0, {100, 200, 300}}, LevelCase{0, 7, {0, 0, 0}},
                                           LevelCase{10000, 10, {0, 0, 0}}, LevelCase{10000, 255, {0, 0, 0}},
                                           LevelCase{10000, 9, {10, 20, 30}}, LevelCase{-10000, 5, {150, 300, 450}},
                                           LevelCase{4000, 1, {75, 150, 225}}, LevelCase{3000, 1, {66, 133, 199}}));

}  // namespace
