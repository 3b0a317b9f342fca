/*
 * Plays one month for the influences the player does not lead. Poorly standing officers are
 * dismissed first; then up to five passes let each influence with enough lands take one weighted
 * random action, and finally the officers in the month record earn merit. An InfluencePlan per
 * influence carries state between the steps: its candidate lands are gathered anew in each pass,
 * while its action value and recruit count add up over the passes. The merit step reads that
 * action value, so it must run after the passes. The month record is rebuilt last.
 */
#include "game/realm/computer_influence_month.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/core/shared_random.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/influence_month_settlement.h"
#include "game/realm/month_end_rules.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_shop_rules.h"

namespace {

// Also sizes the threshold array in RunPasses: a higher number without a further threshold there
// would add a pass with threshold 0, open to any influence with a candidate land.
constexpr int32_t kPasses = 5;
constexpr int32_t kPoorStanding = -75;
constexpr int32_t kRecruitBase = 150;
constexpr int32_t kRecruitFloor = 10;
// A crowd this large shuts recruiting on any number of lands.
constexpr int64_t kCrowdCap = int64_t{1} << 20;
constexpr int32_t kRaiseOrderCost = 2000;
constexpr int32_t kDevelopmentSpendFactor = 5;
constexpr int32_t kPayFundsFactor = 50;
constexpr int32_t kMeritSpread = 40;
constexpr int32_t kMeritOffset = 20;
constexpr int32_t kPlantKindGuardedFacility = 7;

// The values index the weight arrays, so their order must match kBaseWeights; kSpendDevelopment,
// for example, is 7 and finds the 20 there.
enum Action : int32_t {
  kRecruit = 0,
  kRest = 1,
  kLevyAmounts0And2 = 2,
  kLevyAmount1 = 3,
  kHeavyLevy = 4,
  kBuild = 5,
  kRaiseOrder = 6,
  kSpendDevelopment = 7,
  kPayOfficer = 8,
};

constexpr int32_t kBaseWeights[kInfluenceActions] = {50, 0, 50, 50, 50, 50, 50, 20, 50};
// This table and the next two are indexed by a trait without a range check, so a trait must be
// 0..5.
constexpr int32_t kRecruitTraitWeights[6] = {0, 5, 10, 15, 20, 25};
constexpr int32_t kLevyTraitWeights[6] = {0, 0, 0, 5, 10, 15};
constexpr int32_t kPayTraitWeights[6] = {0, 0, 0, 5, 10, 10};

// Gives 0..n-1. n must be above 0, since the remainder by 0 is undefined; callers make sure of a
// non-empty list or a positive sum first.
uint32_t Draw(int32_t n) { return NextRandom() % static_cast<uint32_t>(n); }

// The shops (1, 2, 3) and the guard facility (7) are built by the player's
// commands only.
bool IsShopOrGuardFacility(int32_t kind) {
  return kind == kFacilityWeaponShop || kind == kFacilityStratagemShop || kind == kFacilityEquipItemShop ||
         kind == kPlantKindGuardedFacility;
}

// The amount that takes `value` away; the lowest word, which has no
// negation, takes away as much as the highest.
int32_t AmountTakenAway(int32_t value) {
  return value == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -value;
}

// Amount `amount` (0..2, in purse order: counter0, counter1, counter2) of
// the purse of the influence that holds `land`; 0 without one. Not the
// counter of a type number, whose 1 and 2 are the other way round.
int32_t HolderAmount(int32_t land, int32_t amount) {
  const CounterBlock* purse = GetInfluencePurse(GetLandHolderInfluence(land));
  if (purse == nullptr) return 0;
  return amount == 0 ? purse->counter0 : amount == 1 ? purse->counter1 : purse->counter2;
}

// Replaces the weights instead of adding to them. Without a valid ruler, or with a personal value
// outside the table, the caller's base weights stay.
void SetTraitWeights(int32_t ruler, int32_t weights[kInfluenceActions]) {
  const int32_t value = GetOfficerPersonalValue(ruler);
  if (!IsOfficer(ruler) || value < 0 || value >= kRealmWayOfLifeRows) return;
  const int32_t recruit = GetWayOfLifeTrait(value, WAY_OF_LIFE_RECRUIT_TRAIT);
  const int32_t ruling = GetWayOfLifeTrait(value, WAY_OF_LIFE_RULING_TRAIT);
  weights[kRecruit] = 50 + kRecruitTraitWeights[recruit];
  // Resting never weighs, whatever the trait.
  weights[kRest] = 0;
  for (const int32_t levy : {kLevyAmounts0And2, kLevyAmount1, kHeavyLevy, kBuild}) {
    weights[levy] = 50 + kLevyTraitWeights[ruling];
  }
  weights[kRaiseOrder] = 50 + kRecruitTraitWeights[ruling];
  weights[kSpendDevelopment] = 20 + 10;
  weights[kPayOfficer] = 50 + kPayTraitWeights[ruling];
  // Example: ruling trait 5 and band 4 give 50 + 15 + 20 = 85 for kHeavyLevy and 50 + 10 + 20 = 80
  // for kPayOfficer, while kLevyAmount1 stays at 65 and kRaiseOrder at 75.
  const int32_t band = GetOfficerValueBand(ruler);
  const int32_t harsh = band == 3 ? 10 : band == 4 ? 20 : 0;
  weights[kLevyAmounts0And2] += harsh;
  weights[kHeavyLevy] += harsh;
  weights[kPayOfficer] += harsh;
  weights[kRaiseOrder] += band == 0 ? 20 : band == 1 ? 10 : 0;
}

// Releases at most one officer per influence, and only when two or more stand at -75 or lower.
// Standings -80, -90, -10 release the second officer; a lone -90 releases nobody. On a tie the
// earlier entry goes.
void Dismiss(MonthStatisticsRecord* record, int32_t player) {
  for (int32_t influence = 0; influence < kMonthStatisticsInfluences; ++influence) {
    const InfluenceMeritList& block = record->influences[influence];
    const int32_t count = MonthMeritEntryCount(block);
    if (influence == player || count < 1) continue;
    int32_t poor = 0;
    int32_t lowest = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (block.entries[i].standing <= kPoorStanding) ++poor;
      if (block.entries[i].standing < block.entries[lowest].standing) lowest = i;
    }
    if (poor >= 2) ReleaseOfficerFromInfluence(block.entries[lowest].officer);
  }
}

void RunPasses(MonthStatisticsRecord* record, InfluencePlan* plans, int32_t player) {
  const int32_t thresholds[kPasses] = {0, GetParameterAInt(kParamFirstPassLands),
                                       GetParameterAInt(kParamFirstPassLands + 1),
                                       GetParameterAInt(kParamFirstPassLands + 2),
                                       GetParameterAInt(kParamFirstPassLands + 3)};
  for (int32_t pass = 0; pass < kPasses; ++pass) {
    // Only the lands start over, because actions of the last pass may have changed who holds what;
    // actionValue and recruitCount must survive.
    for (int32_t i = 0; i < kRealmInfluenceCount; ++i) InitLandCandidateRecord(&plans[i].lands);
    for (int32_t land = 0; land < kLandCount; ++land) {
      if (!IsOfficer(GetLandHolder(land))) continue;
      const int32_t influence = GetLandHolderInfluence(land);
      if (IsRealmInfluence(influence)) CollectLandCandidate(&plans[influence].lands, land);
    }
    bool acted = false;
    for (int32_t i = 0; i < kRealmInfluenceCount; ++i) {
      // The land count must exceed the threshold: with 0 in the first pass, one candidate land is
      // enough to act.
      if (i == player || plans[i].lands.count <= thresholds[pass]) continue;
      ChooseInfluenceAction(&plans[i], MonthMeritEntryCount(record->influences[i]));
      acted = true;
    }
    // The first pass in which no influence qualifies ends the month's actions, even if a later
    // threshold is lower.
    if (!acted) return;
  }
}

bool IsCampaignLand(int32_t land) {
  // A front without a land keeps 255 there, and a damaged record may keep
  // any byte: only a realm land can be a campaign land.
  if (!IsRealmLand(land)) return false;
  const int32_t month = GetMonthCounter();
  for (int32_t i = 0; i < kRealmInfluenceCount; ++i) {
    const InfluenceRecord* influence = GetRealmInfluence(i);
    // An influence counts only once the month in counts[0] has come and while counts[1] is not 0.
    if (influence == nullptr || influence->state.counts[0] > month || influence->state.counts[1] == 0) continue;
    // The casts read the bytes as 0..255, so an empty 255 does not turn into -1.
    const int32_t front = static_cast<uint8_t>(influence->state.landBytes[0]);
    const int32_t target = static_cast<uint8_t>(influence->state.landBytes[1]);
    if (land == front || land == target) return true;
  }
  return false;
}

// Gives each listed officer amount a, which is the plan's default unless he stands in a campaign
// land, and amount b from what his influence did in the passes.
void RewardEvaluatedOfficers(MonthStatisticsRecord* record, const InfluencePlan* plans, int32_t player) {
  const int32_t cap = GetInfluenceActionValue();
  for (int32_t influence = 0; influence < kMonthStatisticsInfluences; ++influence) {
    const InfluenceMeritList& block = record->influences[influence];
    if (influence == player) continue;
    for (int32_t i = 0; i < MonthMeritEntryCount(block); ++i) {
      const int32_t officer = block.entries[i].officer;
      OfficerRecord* evaluated = GetRealmOfficer(officer);
      if (evaluated == nullptr) continue;
      const float f = GetWayOfLifeMeritFlags(GetOfficerPersonalValue(officer)) == 1 ? 0.36f : 0.30f;
      int32_t a = plans[influence].defaultAmountA;
      if (IsCampaignLand(GetOfficerLand(officer))) {
        a = static_cast<int32_t>(std::trunc(static_cast<float>(cap) * f)) - kMeritOffset +
            static_cast<int32_t>(Draw(kMeritSpread));
      }
      // Example: an action value of 200 at 0.30 gives 60, and the draw moves it to 40..79; at 0.36
      // it gives 72, moved to 52..91.
      const int32_t b = static_cast<int32_t>(std::trunc(f * static_cast<float>(plans[influence].actionValue))) -
                        kMeritOffset + static_cast<int32_t>(Draw(kMeritSpread));
      const int32_t top = static_cast<int32_t>(kOfficerCounterMax);
      // Both amounts are checked before anything is added, so the total never grows without its
      // parts. An influence that did nothing has b = draw - 20: draws 0..19 leave the officer
      // without either amount.
      if (a < 0 || a > top || b < 0 || b > top) continue;
      AddOfficerCounterTotal(&evaluated->live.total, a + b);
      AddOfficerCounterA(&evaluated->live.counterA, &evaluated->live.sumA, a);
      AddOfficerCounterB(&evaluated->live.counterB, &evaluated->live.sumB, b);
    }
  }
}

}  // namespace

// ----------------------------------------------------------------- actions

int32_t GetInfluenceActionValue() {
  // Each turn length class adds 15 percent to the parameter, which is kept in thousandths. Class 2
  // with 100500 gives 1.3 * 100.5 = 130.65, cut to 130.
  const float k = 1.0f + 0.15f * static_cast<float>(GetTurnLengthClass());
  const float q = static_cast<float>(GetParameterAThousandths(kParamMonthMerit)) / 1000.0f;
  return static_cast<int32_t>(std::trunc(k * q));
}

// Compacts the list in place and keeps its order; `kept` never passes `i`, so no unread entry is
// overwritten. Entries from the returned count on are leftovers.
int32_t FilterOfficersByAffinity(int32_t* list, int32_t count, int32_t minimum) {
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    const OfficerRecord* record = GetRealmOfficer(list[i]);
    if (record != nullptr && record->live.band >= minimum) list[kept++] = list[i];
  }
  return kept;
}

void BuildFacilityInLand(int32_t land) {
  const int32_t influence = GetLandHolderInfluence(land);
  CounterBlock* purse = GetInfluencePurse(influence);
  const LandRecord* record = GetLandRecord(land);
  const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
  if (!IsRealmInfluence(influence) || purse == nullptr || record == nullptr || side == nullptr) return;
  int32_t kinds[kFacilityKinds];
  CounterBlock costs[kFacilityKinds];
  int32_t count = 0;
  for (int32_t kind = 0; kind < kFacilityKinds; ++kind) {
    // The cost is written to the next free place before the kind is accepted. A rejected kind does
    // not advance `count`, so its cost is overwritten and costs[i] keeps belonging to kinds[i].
    if (IsShopOrGuardFacility(kind) || !GetFacilityCost(kind, &costs[count])) continue;
    const CounterBlock& cost = costs[count];
    if (cost.counter0 > 0 || cost.counter1 > 0 || cost.counter2 > 0) kinds[count++] = kind;
  }
  if (count == 0) return;
  const int32_t slots = std::min<int32_t>(side->byte12, kLandFacilitySlots);
  for (int32_t slot = 0; slot < slots; ++slot) {
    if (record->stateBytes[slot] != 0) continue;
    // The kind is drawn without comparing its price with the purse. Only the first empty slot is
    // filled; with none empty, nothing is paid.
    const int32_t pick = static_cast<int32_t>(Draw(count));
    const CounterBlock& cost = costs[pick];
    AddClampedCounterFirst(purse, AmountTakenAway(cost.counter0));
    AddClampedCounterSecond(purse, AmountTakenAway(cost.counter1));
    AddClampedCounterThird(purse, AmountTakenAway(cost.counter2));
    SetLandFacility(land, slot, kinds[pick]);
    // A facility bought on credit leaves the purse empty, not in debt.
    if (purse->counter0 < 0) purse->counter0 = 0;
    if (purse->counter1 < 0) purse->counter1 = 0;
    if (purse->counter2 < 0) purse->counter2 = 0;
    return;
  }
}

void RecruitOfficerInLand(int32_t land) {
  const int32_t influence = GetLandHolderInfluence(land);
  if (!IsRealmInfluence(influence) || !IsRealmLand(land)) return;
  const int32_t player = GetPlayerOfficerIndex();
  static int32_t candidates[kOfficerCount];
  int32_t count = 0;
  // Free officers in the land come first; the second round searches everywhere and runs only if
  // the first found nobody, so nobody is listed twice.
  for (const bool inLand : {true, false}) {
    for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
      if (officer == player || !IsOfficerInPlay(officer) || GetOfficerInfluence(officer) != -1) continue;
      if (inLand && GetOfficerLand(officer) != land) continue;
      candidates[count++] = officer;
    }
    if (count > 0) break;
  }
  if (count == 0) return;
  ChangeOfficerInfluence(candidates[Draw(count)], influence, -1);
}

bool ChooseInfluenceAction(InfluencePlan* plan, int32_t entries) {
  if (plan == nullptr) return false;
  const LandCandidateRecord& lands = plan->lands;
  const int32_t g = lands.count;
  // Keeps g usable as the bound of Draw and as the divisor below.
  if (g <= 0 || g > kLandCandidateCapacity) return false;
  const int32_t levyLand = lands.lands[Draw(g)];
  // Past the cap no land count leaves recruiting open, and the square of a
  // capped crowd stays far inside 64 bits whatever counts a caller passes.
  const int64_t crowd = std::min<int64_t>(std::llabs(static_cast<int64_t>(entries) + plan->recruitCount), kCrowdCap);
  // Recruiting closes once pressure exceeds 140. With one land, a crowd of 11 gives 121 and leaves
  // 29, still open; 12 gives 144 and leaves 6, below the floor of 10. Four lands carry 23 (529 / 4
  // = 132) but not 24 (144).
  const int64_t pressure = crowd * crowd / g;
  const int32_t recruitLand = kRecruitBase - pressure < kRecruitFloor ? -1 : lands.lands[Draw(g)];
  // A plan holds lands of one influence only, so the first land tells who acts.
  const int32_t acting = GetLandHolderInfluence(lands.lands[0]);
  int32_t payees[kRealmOfficerListLimit];
  const int32_t affinity = GetParameterAInt(kParamPayAffinity);
  const int32_t payCount =
      FilterOfficersByAffinity(payees, ListInfluenceOfficersInPlay(payees, acting), affinity);

  int32_t weights[kInfluenceActions];
  for (int32_t i = 0; i < kInfluenceActions; ++i) weights[i] = kBaseWeights[i];
  SetTraitWeights(GetInfluenceRuler(acting), weights);
  // From here on, an action that lacks its land or funds gets weight 0 and cannot be drawn.
  if (!IsRealmLand(recruitLand)) weights[kRecruit] = 0;
  if (!IsRealmLand(levyLand)) weights[kLevyAmounts0And2] = weights[kLevyAmount1] = weights[kHeavyLevy] = 0;
  if (!IsRealmLand(lands.build)) weights[kBuild] = 0;
  if (!IsRealmLand(lands.weakest) || HolderAmount(lands.weakest, 0) < kRaiseOrderCost) weights[kRaiseOrder] = 0;
  if (!IsRealmLand(lands.counter) ||
      HolderAmount(lands.counter, 2) < kDevelopmentSpendFactor * GetParameterAInt(kParamLandUpkeepRate)) {
    weights[kSpendDevelopment] = 0;
  }
  const CounterBlock* actingPurse = GetInfluencePurse(acting);
  if (payCount == 0 || actingPurse == nullptr || actingPurse->counter0 < kPayFundsFactor * affinity) {
    weights[kPayOfficer] = 0;
  }
  int32_t sum = 0;
  for (const int32_t weight : weights) sum += weight;
  if (sum <= 0) return false;
  // The draw walks along the weights. With 50 each for actions 2, 3 and 4 and 0 elsewhere, r = 120
  // falls to 70, then 20, and stops at 4, kHeavyLevy. A weight of 0 is always stepped over,
  // because r is never negative and stays below the sum.
  int32_t r = static_cast<int32_t>(Draw(sum));
  int32_t action = 0;
  while (action < kInfluenceActions - 1 && r >= weights[action]) r -= weights[action++];
  switch (action) {
    case kRecruit:
      RecruitOfficerInLand(recruitLand);
      // Counts the choice even if no officer was free, and raises the pressure in later passes.
      ++plan->recruitCount;
      break;
    case kLevyAmounts0And2: PlunderLand(levyLand); break;
    case kLevyAmount1: TaxLand(levyLand); break;
    case kHeavyLevy: TaxLandHeavily(levyLand); break;
    case kBuild: BuildFacilityInLand(lands.build); break;
    case kRaiseOrder: InvestInLand(lands.weakest); break;
    case kSpendDevelopment: LandUpkeepFromCounter(lands.counter); break;
    case kPayOfficer: {
      const int32_t officer = payees[payCount < 2 ? 0 : Draw(payCount)];
      ClearDebtFunds(officer);
      // Band 0 keeps him off the payee list in later passes as long as the affinity minimum is
      // above 0.
      if (OfficerRecord* record = GetRealmOfficer(officer)) record->live.band = 0;
      break;
    }
    default: break;
  }
  if (action != kRest) plan->actionValue += GetInfluenceActionValue();
  return true;
}

// --------------------------------------------------------------- the month

void RunComputerInfluenceMonth(MonthStatisticsRecord* record) {
  if (record == nullptr) return;
  const int32_t player = GetPlayerOfficerValue();
  // Static, so last month's values are still there and must be cleared before use.
  static InfluencePlan plans[kRealmInfluenceCount];
  for (InfluencePlan& plan : plans) {
    InitLandCandidateRecord(&plan.lands);
    plan.defaultAmountA = 0;
    plan.actionValue = 0;
    plan.recruitCount = 0;
  }
  Dismiss(record, player);
  RunPasses(record, plans, player);
  RewardEvaluatedOfficers(record, plans, player);
  // The dismissals, recruits and rewards changed who stands where: the
  // rules after this read a fresh record.
  RebuildMonthRecord(record);
}
