/*
 * Applies a life title's effects to the player's record and officer, and works out the numbers a
 * report displays for it. Both the grant and the report read the bonuses from the same title
 * record. GetLifeTitleReportValues takes its starting value from the live officer, so it must run
 * before ApplyLifeTitle if it is to show the stat as it was. GrantWayoflifeStratagem looks at the
 * current way of life, so it belongs after ApplyLifeTitle, which may change it.
 */
#include "game/realm/screens/life_title_rules.h"

#include <algorithm>
#include <cstdint>

#include "game/data/state/officer_record.h"
#include "game/data/state/player_block.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_record28.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_routines.h"
#include "game/realm/realm_command_rules.h"
#include "game/realm/realm_utility_routines.h"

namespace {

constexpr int32_t kLifeTitles = 256;
constexpr int32_t kWaysOfLife = 100;
constexpr int32_t kStratagems = 128;

const WorkRecord28* LifeTitleRecord(int32_t title) {
  return GetWorkRecord28(static_cast<const WorkRecord28Table*>(GetWorkRecord28Table()), title);
}

OfficerRecord* PlayerOfficer() { return GetRealmOfficer(GetPlayerOfficerIndex()); }

// The sum is formed as a signed int and clamped before it is narrowed, so it cannot wrap: 990 + 30
// gives 1000, and 5 - 10 stops at `low`.
void AddAbility(uint16_t* ability, int32_t bonus, int32_t low) {
  // A zero bonus leaves the stat exactly as it is, without pulling it into the range.
  if (bonus == 0) return;
  *ability = static_cast<uint16_t>(std::clamp(*ability + bonus, low, kAbilityCap));
}

struct ReportColumn {
  LIFETITLE_BONUS_ID bonus;
  int32_t label;
};
// The order the report looks for a bonus in, with each one's label.
constexpr ReportColumn kReportColumns[] = {
    {LIFETITLE_BONUS_ABILITY1, 160}, {LIFETITLE_BONUS_ABILITY2, 161}, {LIFETITLE_BONUS_ABILITY3, 162},
    {LIFETITLE_BONUS_LEVEL, 163},    {LIFETITLE_BONUS_ABILITY4, 400},
};

int32_t OfficerValue(const OfficerStateBlock& live, LIFETITLE_BONUS_ID bonus) {
  switch (bonus) {
    case LIFETITLE_BONUS_ABILITY1: return live.statW1;
    case LIFETITLE_BONUS_ABILITY2: return live.statW2;
    case LIFETITLE_BONUS_ABILITY3: return live.statW3;
    case LIFETITLE_BONUS_ABILITY4: return live.statW4;
    // Reached for the level bonus, whose value is derived from the officer's state instead of
    // being read from one stat.
    default: return GetOfficerLevelRankPoints(&live);
  }
}

}  // namespace

void ApplyLifeTitle(int32_t title) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  // The bonuses are added into the stored stats, so the earned test is what keeps a second call
  // from adding them again.
  if (player == nullptr || title < 0 || title >= kLifeTitles || TestPlayerFlag256(player, title)) return;
  SetStatisticsFlag(player, title);
  const WorkRecord28* record = LifeTitleRecord(title);
  // Without an officer or a record only the bonuses are skipped; the title still counts as earned
  // and the steps below still run.
  if (OfficerRecord* officer = PlayerOfficer(); officer != nullptr && record != nullptr) {
    OfficerStateBlock& live = officer->live;
    AddAbility(&live.statW1, record->values[LIFETITLE_BONUS_ABILITY1], 0);
    AddAbility(&live.statW2, record->values[LIFETITLE_BONUS_ABILITY2], 1);
    AddAbility(&live.statW3, record->values[LIFETITLE_BONUS_ABILITY3], 1);
    AddAbility(&live.statW4, record->values[LIFETITLE_BONUS_ABILITY4], 0);
  }
  // A result outside 0..99 leaves the current way of life in place.
  const int32_t way = PickNextWayOfLife();
  if (way >= 0 && way < kWaysOfLife) AdoptPlayerWayoflife(way);
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar != nullptr && calendar->monthCount <= kTitleMonthLimit) {
    SetPlayerBlockField(&player->player, PLAYER_BLOCK_VALUES_256, calendar->monthCount, title);
  }
}

int32_t GrantWayoflifeStratagem() {
  const StrategyEventRecord* way = GetPersonalValueRecord(GetOfficerPersonalValue(GetPlayerOfficerIndex()));
  OfficerRecord* officer = PlayerOfficer();
  if (way == nullptr || officer == nullptr) return -1;
  const int32_t stratagem = way->byteF;
  // The range is checked first, so the flag test never gets an index outside 0..127.
  if (stratagem < 0 || stratagem >= kStratagems || TestOfficerFlag128(&officer->live, stratagem)) return -1;
  SetOfficerFlag128(&officer->live, stratagem, true);
  return stratagem;
}

LifeTitleReportValues GetLifeTitleReportValues(int32_t title) {
  LifeTitleReportValues values;
  const WorkRecord28* record = LifeTitleRecord(title);
  const OfficerRecord* officer = PlayerOfficer();
  if (record == nullptr || officer == nullptr) return values;
  for (const ReportColumn& column : kReportColumns) {
    const int32_t bonus = record->values[column.bonus];
    if (bonus == 0) continue;
    values.before = OfficerValue(officer->live, column.bonus);
    // The gain is cut to the room left: an ability of 990 with a bonus of 30 shows 10, which is
    // what AddAbility really adds. A level value of 1,500 gives max(0, 500 - 1500) = 0.
    values.cap = column.bonus == LIFETITLE_BONUS_LEVEL ? kLevelValueCap : kAbilityCap;
    // A value already past the cap (the level-derived value reaches 1,500
    // against its cap of 500) shows no gain rather than a loss.
    values.bonus = values.before + bonus > values.cap ? std::max(0, values.cap - values.before) : bonus;
    values.label = column.label;
    break;
  }
  return values;
}
