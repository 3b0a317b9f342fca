/*
 * Makes and frees the realm's tables through the game state catalogue, derives an officer's live
 * values from his level and position, and copies the running realm into the edit-scenario block.
 * The last two check what they need before their first write, so a false result leaves the old
 * data whole. The catalogue walks have no order of their own: they visit the rows as listed and
 * act on those with the matching row number.
 */
#include "game/realm/realm_data_upkeep.h"

#include <algorithm>

#include "game/data/state/edit_scenario_block.h"
#include "game/data/state/game_state_catalogue.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/position_value_hook.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/scenario_officer_export.h"
#include "game/data/state/scenario_source_tables.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kStatMax = 1000;
constexpr int64_t kLevelValueMax = 999999;
constexpr int32_t kPercentMax = 100;
constexpr int32_t kPositionMax = 9;
constexpr uint32_t kScenarioYearLimit = 9999;

// Sums in 64 bits: the increments come from another subsystem's tables.
uint16_t StatWithin(int64_t sum, int64_t low) {
  // The clamp comes before the cast, because a negative sum cast to 16 bits would wrap to a large
  // stat. 980 + 50 gives 1000, and 3 - 10 gives `low`.
  return static_cast<uint16_t>(std::clamp<int64_t>(sum, low, kStatMax));
}

constexpr uint8_t kRealmWorkTableRow = 37;
constexpr uint8_t kRealmBlockRow = 38;

}  // namespace

bool AllocateRealmWorkTables() {
  bool made = true;
  const GameStateCatalogueRow* rows = GetGameStateCatalogue();
  for (int32_t i = 0; i < GetGameStateCatalogueCount(); ++i) {
    if (rows[i].row != kRealmWorkTableRow || rows[i].ops == nullptr) continue;
    if (!rows[i].ops->allocate()) made = false;
  }
  return made;
}

void ReleaseRealmBlocks() {
  const GameStateCatalogueRow* rows = GetGameStateCatalogue();
  for (int32_t i = 0; i < GetGameStateCatalogueCount(); ++i) {
    if (rows[i].row == kRealmBlockRow && rows[i].ops != nullptr) rows[i].ops->release();
  }
}

bool ApplyOfficerLevel(int32_t officer, int32_t level) {
  if (level < 0 || level > kRealmLevelMax) return false;
  OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return false;
  OfficerStateBlock* block = &record->live;
  int32_t position = block->officerClass;
  // The replaced position stays local until the lookup below succeeds, so a failed call does not
  // change the officer's class.
  if (position < 0 || position > kPositionMax) position = kRealmDefaultPosition;

  PositionValueInfo info{};
  if (!FillPositionValueInfo(position, level, &info)) return false;

  const OfficerBaseStats base = GetOfficerBaseStats(officer);

  block->level = static_cast<uint8_t>(level);
  block->officerClass = static_cast<int8_t>(position);
  if (info.value >= 0 && info.value <= kLevelValueMax) block->total = static_cast<uint32_t>(info.value);
  // Stat 1 may rest at 0; stats 2 and 3 never fall below 1.
  block->statW1 = StatWithin(int64_t{base.s3} + info.statAdd[0], 0);
  // Stat and base numbers are shifted: W1 builds on s3, W2 on s1 and W3 on s2, while statAdd runs
  // in plain order. With s1 = 4 and an addition of -6, W2 becomes 1.
  block->statW2 = StatWithin(int64_t{base.s1} + info.statAdd[1], 1);
  block->statW3 = StatWithin(int64_t{base.s2} + info.statAdd[2], 1);
  block->statW4 = static_cast<uint16_t>(std::min<int32_t>(record->master.wordB, kStatMax));
  for (int32_t i = 0; i < 4; ++i) {
    block->percentages[i] =
        static_cast<uint8_t>(std::min<int32_t>(record->master.valueGroup[i], kPercentMax));
  }
  return true;
}

bool StoreRealmInScenario() {
  EditScenarioBlock* scenario = GetEditScenarioBlock();
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  const InfluenceTable* influences = GetInfluenceTable();
  const RealmOfficerSlots* slots = GetRealmOfficerSlotTable();
  const LandTable* lands = GetLandTable();
  const OfficerTable* officers = GetOfficerTable();
  if (scenario == nullptr || calendar == nullptr || influences == nullptr || slots == nullptr ||
      lands == nullptr || officers == nullptr) {
    return false;
  }
  EditScenarioHead* head = &scenario->head;
  if (calendar->baseYear < kScenarioYearLimit) {
    // Only the low half is replaced: a lead word of 0x00050010 and the year 200 (0xC8) give
    // 0x000500C8. A year below the limit fits in 16 bits, so it cannot spill into the high half.
    head->leadWord = (head->leadWord & 0xFFFF0000u) | calendar->baseYear;
  }
  // The store resets each record's purse and state part before it copies;
  // the scenario holds neither, so it works on a copy and the running
  // influences keep theirs.
  InfluenceTable stored = *influences;
  StoreForceTable(&stored, &head->influences);
  for (int32_t i = 0; i < kRealmOfficerSlotCount; ++i) {
    // The setter keeps the scenario's word for a stored value outside
    // 0..2102 and -1.
    SetScenarioSlotOfficer(&head->officerSlots, i, slots->slots[i].officer);
  }
  StoreLandTable(lands, &head->lands);
  // The two calls take their arguments in opposite order, the officer table first here and the
  // entry area first in the next.
  StoreScenarioOfficerEntries(officers, scenario->areas.first);
  StoreEditScenarioOfficerEntries(scenario->areas.second, officers);
  return true;
}
