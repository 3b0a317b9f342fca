/*
 * Settles what becomes of the officers on both sides after a battle and answers the result
 * screen's questions about captives and side names. The battle slots are sorted into empty,
 * fallen, free and captured; captives are held back, ordered, and then settled by the player's
 * stored choices or by the opposing ruler's chances. The results go into the side tables of the
 * shared battle context, which must already name the attacker and the rulers. An offer made on the
 * screen may use the same percent test, while an execution forces a strategy event.
 */
#include "game/realm/battles/captive_fates.h"

#include <algorithm>

#include "engine/core/shared_random.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/battle_result_ctrl.h"
#include "game/realm/battles/realm_battle_context.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_services.h"
#include "game/realm/realm_utility_routines.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kTypeCaptivesSpared = 6;
constexpr int32_t kVirtueLossParam = 77;
constexpr int32_t kUpkeepParam = 176;
constexpr int32_t kBandUpkeepParam = 177;
constexpr int32_t kIncomeMargin = 50;
constexpr int32_t kAffinityLimit = 100;
constexpr int32_t kMiddleBand = 2;
constexpr uint32_t kExecutionSettingBit = 1u;
constexpr int32_t kCaptiveExecutionEvent = 404;

bool IsLowBand(int32_t band) { return band == 0 || band == 1; }
bool IsHighBand(int32_t band) { return band == 3 || band == 4; }
// Draws 0..99, so 0 percent never succeeds and 100 always does, yet both still step the shared
// generator.
bool Chance(int32_t percent) { return static_cast<int32_t>(RandomInt(100)) < percent; }

// The ruler who decides side s's captives: the ruler across the field.
int32_t DecidingRuler(const RealmBattleContext& c, int32_t side) {
  // Sides are 0 and 1, so 1 - side is the other one: with attackerSide 0, the captives of side 1
  // are decided by attackerRuler.
  return 1 - side == c.attackerSide ? c.attackerRuler : c.defenderRuler;
}

int32_t ThirdIncome(int32_t influence) {
  if (!IsRealmInfluence(influence)) return 0;
  static CounterBlock incomes[kInfluenceIncomeEntries];
  ComputeInfluenceIncomes(incomes);
  return incomes[influence].counter2;
}

void WriteEntry(RealmBattleSideTable* table, int32_t* entry, int32_t officer, int32_t status) {
  if (*entry >= kRealmBattleSideEntries) return;
  table->officers[*entry] = officer;
  table->statuses[*entry] = status;
  ++*entry;
}

// The rules' decision for each captive of side s, by the ruler R across
// the field and his influence D.
void DecideByRuler(const RealmBattleContext& c, int32_t side, const int32_t* captives, int32_t count,
                   RealmBattleSideTable* table, int32_t* entry) {
  const int32_t ruler = DecidingRuler(c, side);
  const bool hasRuler = IsOfficer(ruler);
  const int32_t influence = GetOfficerInfluence(ruler);
  const int32_t band = hasRuler ? GetOfficerValueBand(ruler) : kMiddleBand;
  const int32_t upkeep = CountInfluenceOfficers(influence) *
                         GetParameterAInt(IsRulerPosition7(influence) ? kBandUpkeepParam : kUpkeepParam);
  const int32_t income = ThirdIncome(influence);
  const int32_t inPlay = CountInfluenceOfficersInPlay(influence);
  const bool spared = c.battleType == kTypeCaptivesSpared && c.landTaken == 0;
  int32_t recruited = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t captive = captives[i];
    // Without a ruler the affinity counts as 100, which makes the execute chance 0.
    const int32_t affinity =
        hasRuler ? std::clamp(GetRealmServices().officerAffinity(ruler, captive), -kAffinityLimit, kAffinityLimit)
                 : kAffinityLimit;
    // An affinity of 20 gives a recruit chance of (20 + 100) / 2 = 60 percent; with band 4 the
    // execute chance is 80 * 4 / 10 = 32 percent.
    const int32_t recruitChance = (affinity + kAffinityLimit) / 2;
    const int32_t executeChance = (kAffinityLimit - affinity) * band / 10;
    int32_t status = kBattleStatusReleased;
    // The order of the tests fixes the draws: a full influence draws nothing here, while a poor
    // one draws before its income is compared. `recruited` counts those taken in this loop, since
    // inPlay was read before it. A captive who fails can still face the execution draw.
    if (inPlay + recruited < kInfluenceOfficerLimit && Chance(recruitChance) && income > upkeep + kIncomeMargin) {
      // A spared captive who would have been recruited is released and takes no place; the
      // execution branch below stays open to the others.
      if (spared) {
        status = kBattleStatusReleased;
      } else {
        status = kBattleStatusRecruited;
        ++recruited;
      }
    } else if (IsExecutionAllowed() && Chance(executeChance)) {
      status = kBattleStatusExecuted;
      if (OfficerRecord* record = GetRealmPersonOfficer(ruler)) {
        AddClampedScore(&record->live.score, -GetParameterAInt(kVirtueLossParam));
      }
    }
    WriteEntry(table, entry, captive, status);
  }
}

const char* NameOfSide(int32_t side, bool ruler) {
  const RealmBattleContext& c = *GetRealmBattleContext();
  const bool attacker = side == c.attackerSide;
  if (!attacker && side != c.defenderSide) return "";
  if (ruler) {
    const int32_t officer = attacker ? c.attackerRuler : c.defenderRuler;
    return IsOfficer(officer) ? GetOfficerNameAlt(officer) : "";
  }
  const int32_t influence = attacker ? c.attackerInfluence : c.defenderInfluence;
  return IsRealmInfluence(influence) ? FormatInfluenceName(influence) : "";
}

}  // namespace

void DecideCaptiveFates() {
  RealmBattleContext& c = *GetRealmBattleContext();
  const BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return;
  for (int32_t side = 0; side < kRealmBattleSides; ++side) {
    RealmBattleSideTable& table = c.sides[side];
    int32_t entry = 0;
    int32_t captives[kBattleSideSlots];
    int32_t count = 0;
    for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
      const int32_t officer = GetSlotOfficer(setup, side, slot);
      const uint8_t fate = GetBattleSlot(setup, side, slot)->condition;
      if (!IsOfficer(officer)) {
        // An empty slot takes an entry as well, so the side's entries add up to one per slot.
        WriteEntry(&table, &entry, -1, kBattleStatusNone);
      } else if ((fate & kSlotFateFellBit) != 0) {
        // Tested before capture, so a slot with both bits set counts as fallen.
        WriteEntry(&table, &entry, officer, kBattleStatusFell);
      } else if ((fate & kSlotFateCapturedBit) != 0) {
        captives[count++] = officer;
      } else {
        WriteEntry(&table, &entry, officer, kBattleStatusFree);
      }
    }
    if (count == 0) continue;
    // The last pass decides: by position, ties by the officer's group.
    StableSortIds(captives, count, &OfficerGroupAfter, false);
    StableSortIds(captives, count, &OfficerPositionAfter, false);
    // Only side 1 can be left to the player; captives of side 0 go through DecideByRuler.
    if (side == 1 && PlayerDecidesTreatment(setup)) {
      for (int32_t i = 0; i < count; ++i) {
        WriteEntry(&table, &entry, captives[i], GetBattleFate(captives[i]));
        // The choice is used up once read, so it does not linger in the fate table for a later
        // battle.
        SetBattleFate(captives[i], kBattleFateNone);
      }
      continue;
    }
    DecideByRuler(c, side, captives, count, &table, &entry);
  }
}

bool CaptiveAcceptsOffer(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return false;
  const int32_t leader = GetOfficerLinkedOfficer(officer);
  // No draw is spent when the bands oppose, as with 1 against 3. Band 2 belongs to neither side,
  // so it leads to the chance below, as does a leader without a record.
  if (GetRealmPersonOfficer(leader) != nullptr) {
    const int32_t own = GetOfficerStoredValueBand(officer);
    const int32_t theirs = GetOfficerStoredValueBand(leader);
    if ((IsLowBand(own) && IsHighBand(theirs)) || (IsHighBand(own) && IsLowBand(theirs))) return true;
  }
  // Rank 3 gives 55 percent; from rank 8 on the sum passes 100 and the offer is accepted for
  // certain.
  return Chance(10 * record->live.rank + 25);
}

void StartCaptiveExecutionEvent(int32_t officer) {
  StrategyEventContext* context = GetStrategyEventContext();
  if (context == nullptr || !IsOfficer(officer)) return;
  const int32_t priority = GetStrategyEventPriority(context, kCaptiveExecutionEvent);
  (void)OfferStrategyEventAtPriority(context, kCaptiveExecutionEvent, priority, true);
  for (ActionParamSlot& slot : context->paramSlots) {
    for (int32_t& word : slot.words) word = -1;
    slot.words[0] = officer;
  }
  context->genericMode = 1;
}

bool IsExecutionAllowed() {
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  return calendar != nullptr && (calendar->flagWord & kExecutionSettingBit) != 0;
}

const char* GetSideInfluenceTitle(int32_t side) { return NameOfSide(side, false); }
const char* GetSideRulerName(int32_t side) { return NameOfSide(side, true); }
