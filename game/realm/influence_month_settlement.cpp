/*
 * Settles the month's money in one pass over the influences, changing each purse in place. The
 * order of steps matters: funds are exchanged first, judged by the purse before the income, and
 * upkeep comes last, so the new income can help to pay it. ExchangeInfluenceFunds is run from that
 * pass for influences other than the player's.
 */
#include "game/realm/influence_month_settlement.h"

#include <algorithm>

#include "game/data/state/counter_block.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_utility_routines.h"

namespace {

constexpr int32_t kPaidOfficers = 8;
constexpr int32_t kExchangeStep = 5000;
constexpr int32_t kExchangeFromThird = 6500;
constexpr int64_t kPurseAmountMost = 999999;

}  // namespace

void SettleInfluencePurses(MonthStatisticsRecord* record) {
  if (record == nullptr) return;
  // Compared with influence numbers below, so it serves here as the number of the player's
  // influence.
  const int32_t player = GetPlayerOfficerValue();
  ResidenceTurnRecord* turn = GetTurnRecord();
  for (int32_t influence = 0; influence < kRealmInfluenceCount; ++influence) {
    CounterBlock* purse = GetInfluencePurse(influence);
    if (purse == nullptr || !IsOfficer(GetInfluenceRuler(influence))) continue;
    const bool own = influence == player;
    if (own) {
      if (turn != nullptr) turn->fundsBefore = *purse;
    } else {
      ExchangeInfluenceFunds(influence);
    }
    const CounterBlock& income = record->incomes[influence];
    AddClampedCounterFirst(purse, income.counter0);
    AddClampedCounterSecond(purse, income.counter1);
    AddClampedCounterThird(purse, income.counter2);
    if (own && turn != nullptr) turn->income = income;
    const int32_t rate = GetParameterAInt(IsRulerPosition7(influence) ? kParamUpkeepPerBandOfficer : kParamUpkeepPerOfficer);
    const int64_t upkeep = static_cast<int64_t>(CountInfluenceOfficers(influence)) * rate;
    // No debt is carried over: 40 officers at a rate of 10 cost 400, so 300 becomes 0 while 500
    // becomes 100.
    if (purse->counter2 < upkeep) {
      purse->counter2 = 0;
    } else {
      // A negative rate pays the officers; the product can pass the word's
      // range, so the result is kept within the purse's bounds here.
      purse->counter2 = static_cast<int32_t>(std::min<int64_t>(purse->counter2 - upkeep, kPurseAmountMost));
    }
  }
}

void ExchangeInfluenceFunds(int32_t influence) {
  CounterBlock* purse = GetInfluencePurse(influence);
  if (purse == nullptr || CountInfluenceLands(influence) < 1) return;
  int32_t officers[kRealmOfficerListLimit];
  const int32_t count = ListInfluenceOfficersInPlay(officers, influence);
  ShuffleIndexList(officers, officers, count);
  int32_t need = 0;
  // With more than eight officers the shuffle decides whose need counts; with eight or fewer the
  // sum covers them all.
  for (int32_t i = 0; i < count && i < kPaidOfficers; ++i) {
    if (const OfficerRecord* record = GetRealmOfficer(officers[i])) need += record->live.statW4;
  }
  if (purse->counter1 >= need) return;
  // At most one exchange is made per call. With a need of 4,000, an amount 1 of 1,000 and an
  // amount 0 of 5,000, the amounts become 6,000 and 0. A larger gap can remain.
  if (purse->counter0 >= kExchangeStep) {
    AddClampedCounterFirst(purse, -kExchangeStep);
    AddClampedCounterSecond(purse, kExchangeStep);
  } else if (purse->counter2 >= kExchangeStep) {
    AddClampedCounterThird(purse, -kExchangeStep);
    AddClampedCounterSecond(purse, kExchangeFromThird);
  }
}
