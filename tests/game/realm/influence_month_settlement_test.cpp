// The month's settlement of the purses: income added, the upkeep charged
// down to exactly 0, the player's purse and income kept in the turn
// record, and the fund exchange of the computer influences short of pay.
//
// Upkeep 10 an officer (row 176), 3 in a vagabond band (row 177).

#include "game/realm/influence_month_settlement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/core/shared_random.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_residence_rules.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

class Settlement : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{kParamUpkeepPerOfficer, 10000}, {kParamUpkeepPerBandOfficer, 3000}});
    record = std::make_unique<MonthStatisticsRecord>();
    ASSERT_TRUE(AllocTurnRecord());
  }
  void TearDown() override {
    ReleaseTurnRecord();
    RealmParamWorld::TearDown();
  }
  // Influence i ruled by `ruler` (position 1, or 7 for a band) with `members`
  // more officers of the given fourth ability, holding land i.
  static void Found(int32_t influence, int32_t ruler, int32_t members, int32_t position = 1, uint16_t need = 0) {
    for (int32_t n = 0; n <= members; ++n) {
      Serve(ruler + n, influence);
      SetOfficerPosition(ruler + n, n == 0 ? position : 5);
      GetRealmOfficer(ruler + n)->live.statW4 = need;
    }
    SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), influence), ruler);
    SetLandHolder(influence, ruler);
  }
  static CounterBlock& Purse(int32_t influence) { return *GetInfluencePurse(influence); }

  std::unique_ptr<MonthStatisticsRecord> record;
};

TEST_F(Settlement, EveryInfluenceTakesItsIncomeAndPaysUpkeepDownToExactly0) {
  Found(1, 10, 1);  // the player's: two officers, upkeep 20
  SetPlayerOfficer(11);
  Found(2, 20, 1);  // upkeep 20 against 15
  Found(3, 30, 2, 7);  // a band: three officers at 3
  SetCounterBlock(&Purse(1), 100, 200, 300);
  SetCounterBlock(&record->incomes[1], 10, 20, 30);
  SetCounterBlock(&Purse(2), 6000, 999990, 5);
  SetCounterBlock(&record->incomes[2], 0, 50, 10);
  SetCounterBlock(&Purse(3), 0, 0, 100);
  SetCounterBlock(&record->incomes[4], 7, 7, 7);  // no ruler: nothing
  SettleInfluencePurses(record.get());
  EXPECT_EQ(Purse(1).counter0, 110);
  EXPECT_EQ(Purse(1).counter1, 220);
  EXPECT_EQ(Purse(1).counter2, 310);
  const ResidenceTurnRecord* turn = GetTurnRecord();
  EXPECT_EQ(turn->fundsBefore.counter1, 200) << "the player's purse before the income";
  EXPECT_EQ(turn->income.counter2, 30);
  EXPECT_EQ(Purse(2).counter1, 999999) << "amounts stay within their bound";
  EXPECT_EQ(Purse(2).counter2, 0) << "upkeep 20 against 15 leaves exactly 0";
  EXPECT_EQ(Purse(3).counter2, 91);
  EXPECT_EQ(Purse(4).counter0, 0);
}

TEST_F(Settlement, AComputerInfluenceShortOfPayExchangesFunds) {
  const struct {
    const char* name;
    int32_t a0, a1, a2;
    int32_t e0, e1, e2;
  } cases[] = {
      {"from amount 0", 5000, 799, 9000, 0, 5799, 9000},
      {"from amount 2 at a better rate", 4999, 799, 5000, 4999, 7299, 0},
      {"neither can pay", 4999, 799, 4999, 4999, 799, 4999},
      {"only eight officers' pay counts", 5000, 800, 5000, 5000, 800, 5000},
  };
  Found(2, 20, 8, 1, 100);  // nine officers needing 100 each
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCounterBlock(&Purse(2), c.a0, c.a1, c.a2);
    SetRandomSeed(3);
    ExchangeInfluenceFunds(2);
    EXPECT_EQ(GetRandomSeed(), [] {
      uint32_t seed = 3;
      for (int32_t i = 0; i < 8; ++i) seed = seed * 1103515245u + 12345u;
      return seed;
    }()) << "one shuffle of the nine";
    EXPECT_EQ(Purse(2).counter0, c.e0);
    EXPECT_EQ(Purse(2).counter1, c.e1);
    EXPECT_EQ(Purse(2).counter2, c.e2);
  }
  // Without a land nothing is exchanged and nothing drawn.
  SetLandHolder(2, 40);
  SetCounterBlock(&Purse(2), 5000, 0, 0);
  SetRandomSeed(3);
  ExchangeInfluenceFunds(2);
  EXPECT_EQ(GetRandomSeed(), 3u);
  EXPECT_EQ(Purse(2).counter1, 0);
}

TEST_F(Settlement, ThePlayersInfluenceNeverExchangesFundsButStillTakesIncomeAndPaysUpkeep) {
  Found(1, 10, 8, 1, 100);  // nine officers needing 100 each, upkeep 90
  SetPlayerOfficer(11);
  SetCounterBlock(&Purse(1), 5000, 0, 100);
  SetCounterBlock(&record->incomes[1], 1, 2, 3);
  SetRandomSeed(3);
  SettleInfluencePurses(record.get());
  EXPECT_EQ(GetRandomSeed(), 3u) << "no shuffle of its officers";
  EXPECT_EQ(Purse(1).counter0, 5001);
  EXPECT_EQ(Purse(1).counter1, 2);
  EXPECT_EQ(Purse(1).counter2, 13);
  EXPECT_EQ(GetTurnRecord()->fundsBefore.counter0, 5000);
  EXPECT_EQ(GetTurnRecord()->income.counter1, 2);
}

// Game data may pay officers instead of charging them: a large roll at a
// large negative rate lifts amount 2 to its ceiling, never wraps it.
class SettlementPayingUpkeep : public Settlement {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{kParamUpkeepPerOfficer, -2000000000}});
    record = std::make_unique<MonthStatisticsRecord>();
    ASSERT_TRUE(AllocTurnRecord());
  }
};

TEST_F(SettlementPayingUpkeep, ANegativeUpkeepBeyondTheWordsRangeLeavesAmount2AtItsCeiling) {
  Found(2, 20, 1100);  // 1,101 officers at -2,000,000 each
  SetCounterBlock(&Purse(2), 0, 0, 500);
  SettleInfluencePurses(record.get());
  EXPECT_EQ(Purse(2).counter2, 999999);
}

}  // namespace
