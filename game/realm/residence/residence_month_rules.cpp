/*
 * Applies the realm's month and turn-end rules to the officer records: friendship decay, merit,
 * level-ups and the bookkeeping of the turn's battle. Both level-up paths use the growth curve and
 * the growth rows, but the player rises in one jump and the other officers level by level. The
 * battle side shares one turn context, which ClearTurnBattleResult resets, RecordTurnBattleOutcome
 * fills and BuildLifeTitleConditions tests. The reset has to come before another battle can be
 * recorded, because a mark in that context blocks a second recording.
 */
#include "game/realm/residence/residence_month_rules.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "engine/core/shared_random.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/growth_curve_block.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/realm/events/event_bookkeeping.h"
#include "game/realm/events/life_title_conditions.h"
#include "game/realm/history_entries.h"
#include "game/realm/month_end_rules.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kPositions = 10;
constexpr int32_t kAbilities = 4;
constexpr int32_t kAbilityMax = 100;
constexpr int32_t kNeutralBand = 2;
constexpr int32_t kBandDistanceMax = 2;
constexpr int32_t kFriendshipLowest = 1;
constexpr int64_t kMeritPercent = 100;
constexpr int64_t kMeritPercentPerTurnLength = 15;
constexpr int32_t kGoalSlots = 3;
constexpr int32_t kLastNamedOfficer = 82;
constexpr int32_t kServedBit = 0;

// What a level brings each position 0..9. The table these rows come from
// holds one more column, after stat 1, that no level-up reads.
constexpr PositionGrowthRow kGrowthRows[kPositions] = {
    {6, 5, 7, 8, 4}, {6, 5, 7, 8, 4}, {8, 6, 7, 7, 4}, {5, 5, 8, 7, 4}, {6, 6, 8, 6, 4},
    {7, 6, 7, 5, 4}, {8, 7, 6, 5, 4}, {7, 7, 7, 5, 4}, {7, 7, 6, 5, 4}, {8, 8, 5, 5, 4},
};

// Battle outcomes as the turn records them.
constexpr int32_t kOutcomeWon = 0;
constexpr int32_t kOutcomeLost = 1;
constexpr int32_t kOutcomeMarked = 7;
constexpr int32_t kOutcomeRealmBattle = 10;
constexpr uint8_t kTookPart = 0;
constexpr uint8_t kTookPartAsSupport = 2;
// The outcomes that enter the land history.
constexpr int32_t kLandOutcomes[] = {2, 4, 6};
// The goal kinds a battle outcome counts down, with their outcome.
constexpr struct {
  int32_t goal;
  int32_t outcome;
} kGoalOutcomes[] = {{6, 0}, {7, 12}, {8, 10}};

// The life titles' context is the turn's record of its battle: byte 0 of
// word 0 says a battle was recorded, byte 1 that it ended with outcome 7,
// word 1 keeps its shortfall.
constexpr uint32_t kRecordedByte = 0x000000FFu;
constexpr uint32_t kRecordedMark = 0x00000001u;
constexpr uint32_t kOutcome7Byte = 0x0000FF00u;
constexpr uint32_t kOutcome7Mark = 0x00000100u;
constexpr int32_t kShortfallWord = 1;

bool IsPosition(int32_t position) { return position >= 0 && position < kPositions; }

// The four stats grown by `levels` times the row. Stat 1 may rest at 0,
// stats 2 and 3 never fall below 1.
void GrowStats(OfficerStateBlock* live, const PositionGrowthRow& row, int32_t levels) {
  AddOfficerStat(&live->statW1, OFFICER_STAT_W1, levels * row.stat1);
  AddOfficerStat(&live->statW2, OFFICER_STAT_W2, levels * row.stat2);
  AddOfficerStat(&live->statW3, OFFICER_STAT_W3, levels * row.stat3);
  AddOfficerStatExtra(&live->statW4, levels * row.stat4);
}

int32_t Potential(const OfficerRecord* record, int32_t i) {
  return std::min<int32_t>(record->master.valueGroup[i], kAbilityMax);
}

// The friendship floor of an officer: the player's own people keep more
// of it while the player leads them.
int32_t FriendshipFloor(int32_t officer, int32_t playerInfluence, bool playerLeads) {
  // The IsRealmInfluence test keeps a player outside the realms from claiming officers who merely
  // hold the same non-realm value.
  const bool own = playerLeads && IsRealmInfluence(playerInfluence) && GetOfficerInfluence(officer) == playerInfluence;
  return GetParameterAInt(own ? kParamFriendshipFloorOwn : kParamFriendshipFloorOther);
}

bool PlayerLeads(int32_t position) { return position == 1 || position == 2 || position == 3 || position == 7; }

bool Exempt(int32_t officer, int32_t player) {
  return officer == player || officer == kRealmOfficer1700 || officer == GetPartnerSlot(0) ||
         officer == GetPartnerSlot(1);
}

int32_t SharedMonthMerit() {
  // In whole hundredths: 1.15 and 1.3 have no exact binary form, and
  // 1.15 x 100 comes out a point short in double, 1.3 x 90 in float.
  const int64_t percent = kMeritPercent + kMeritPercentPerTurnLength * int64_t{GetTurnLengthClass()};
  // The division comes last and drops the fraction: turn length class 1 with a parameter of 90
  // gives 115 * 90 / 100 = 103.
  return static_cast<int32_t>(percent * GetParameterAInt(kParamMonthMerit) / kMeritPercent);
}

void GiveSharedMerit(OfficerStateBlock* live, int32_t merit) {
  // Merit outside 0..kCounterMax is dropped whole, not clamped, and none of the counters is
  // touched.
  if (merit < 0 || merit > kCounterMax) return;
  AddOfficerCounterTotal(&live->total, merit);
  AddOfficerCounterA(&live->counterA, &live->sumA, merit);
  AddOfficerCounterB(&live->counterB, &live->sumB, 0);
}

// One level of an officer that is not the player.
void RiseOneLevel(OfficerRecord* record, const PositionGrowthRow& row) {
  OfficerStateBlock* live = &record->live;
  AddOfficerLevel(&live->level, 1);
  GrowStats(live, row, 1);
  for (int32_t i = 0; i < kAbilities; ++i) {
    const int32_t cap = Potential(record, i);
    // The test keeps an ability already at or above its cap from being lowered by the min. With a
    // cap of 72 and a step of 4, 70 becomes 72 and 75 stays 75.
    if (live->percentages[i] < cap) {
      live->percentages[i] = static_cast<uint8_t>(std::min(live->percentages[i] + row.abilityStep, cap));
    }
  }
}

bool IsOneOf(int32_t outcome, const int32_t* outcomes, int32_t count) {
  return std::find(outcomes, outcomes + count, outcome) != outcomes + count;
}

}  // namespace

// ------------------------------------------------------------ the growth rows

const PositionGrowthRow* GetPositionGrowthRow(int32_t position) {
  // Callers treat null differently: the player still gains the level without stat growth, while
  // another officer is skipped before merit or levels are given.
  return IsPosition(position) ? &kGrowthRows[position] : nullptr;
}

// ----------------------------------------------------- the month's officer rules

void QuarterlyFriendshipDecay() {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t playerInfluence = GetPlayerOfficerValue();
  const bool playerLeads = IsOfficer(player) && PlayerLeads(GetOfficerPosition(player));
  const int32_t base = GetParameterAInt(kParamFriendshipDecayBase);
  const int32_t step = GetParameterAInt(kParamFriendshipDecayStep);
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (Exempt(officer, player) || !IsOfficerInPlay(officer)) continue;
    OfficerRecord* record = GetRealmOfficer(officer);
    // The roll is drawn for each officer in play who is not exempt, even one already at the floor,
    // so moving it below the floor test would shift the shared random sequence.
    const int32_t r = static_cast<int32_t>(NextRandom() % 100u);
    // The chance grows with the distance from band 2 in either direction and stops growing at
    // distance 2. With a base of 10 and a step of 20, band 2 loses on rolls 0..9, band 3 on 0..29
    // and band 4 on 0..49.
    const int32_t m = std::min(std::abs(GetOfficerStoredValueBand(officer) - kNeutralBand), kBandDistanceMax);
    if (r >= m * step + base) continue;
    const int32_t floor = std::max(FriendshipFloor(officer, playerInfluence, playerLeads), kFriendshipLowest);
    // At most one point goes per call, and a rank already below the floor is left there instead of
    // being raised to it.
    if (record->live.rank > floor) --record->live.rank;
  }
}

int32_t PlayerLevelUp() {
  const GrowthCurveBlock* levels = GetGrowthCurveBlock();
  OfficerRecord* record = GetRealmOfficer(GetPlayerOfficerIndex());
  if (levels == nullptr || record == nullptr) return 0;
  OfficerStateBlock* live = &record->live;
  const int32_t current = live->level;
  int32_t reached = current;
  for (int32_t level = current; level <= kLevelMax; ++level) {
    // The comparison is strict, so a total equal to a threshold does not reach that level. From
    // level 5 with a total of 1000 and thresholds of 900 for level 6 and 1000 for level 7, the
    // result is level 6 and one level gained.
    if (GetGrowthCurveThreshold(levels, level) < live->total) reached = level;
  }
  const int32_t gained = reached - current;
  if (gained <= 0) return 0;
  AddOfficerLevel(&live->level, gained);
  if (const PositionGrowthRow* row = GetPositionGrowthRow(live->officerClass)) GrowStats(live, *row, gained);
  // This must follow the level change, since the curve is read at the new level.
  SetSixRange(GetRealmPlayerRecord(), GetGrowthCurveD(levels, live->level));
  // The player's abilities go straight to their potential at any level gain, with no use of the
  // row's ability step that RiseOneLevel applies to the others.
  for (int32_t i = 0; i < kAbilities; ++i) live->percentages[i] = static_cast<uint8_t>(Potential(record, i));
  return gained;
}

void OtherOfficerLevelUps() {
  const GrowthCurveBlock* levels = GetGrowthCurveBlock();
  if (levels == nullptr) return;
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t playerInfluence = GetPlayerOfficerValue();
  const int32_t merit = SharedMonthMerit();
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    OfficerRecord* record = GetRealmPersonOfficer(officer);
    if (officer == player || record == nullptr) continue;
    const PositionGrowthRow* row = GetPositionGrowthRow(record->live.officerClass);
    if (row == nullptr) continue;
    if (IsRealmInfluence(playerInfluence) && GetOfficerInfluence(officer) == playerInfluence) {
      // The merit goes in before the threshold loop, so it can bring a level in the same call.
      GiveSharedMerit(&record->live, merit);
    }
    // Here a total equal to the next threshold is enough, unlike in PlayerLevelUp. Each pass
    // raises the level by one, so a large total can bring several levels, and the level test comes
    // first so that the curve is not asked for a level past kLevelMax.
    while (record->live.level < kLevelMax &&
           record->live.total >= GetGrowthCurveThreshold(levels, record->live.level + 1)) {
      RiseOneLevel(record, *row);
    }
  }
}

// ------------------------------------------------------- the turn's battle result

void ClearTurnBattleResult() {
  *GetTurnBattleResult() = TurnBattleResult{};
  LifeTitleContext* turn = GetLifeTitleContext();
  // Only the two low bytes are cleared; the upper half of the word keeps its content. Clearing the
  // recorded byte is what lets RecordBattleOutcome act again.
  turn->words[0] &= ~(kRecordedByte | kOutcome7Byte);
  turn->words[kShortfallWord] = 0;
}

void RecordBattleOutcome(int32_t outcome, bool counted) {
  LifeTitleContext* turn = GetLifeTitleContext();
  // A frame that resumes twice in one turn finds the same result again.
  if ((turn->words[0] & kRecordedByte) != 0) return;
  // The mark is set before the counted test further down, so even an uncounted battle uses up the
  // turn's one recording.
  turn->words[0] |= kRecordedMark;
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  const TurnBattleResult& result = *GetTurnBattleResult();
  if (result.participation == kTookPart) {
    if (outcome == kOutcomeWon || outcome == kOutcomeLost) IncrementStatisticsPair(player, outcome);
    if (outcome == kOutcomeMarked) turn->words[0] |= kOutcome7Mark;
  }
  if ((outcome == kOutcomeWon || outcome == kOutcomeLost) && result.value < result.mark) {
    // A value of 300 against a mark of 450 stores 150. The subtraction is done in 64 bits so that
    // a negative value under a large mark cannot overflow, and it applies whatever the player's
    // participation was.
    turn->words[kShortfallWord] = static_cast<uint32_t>(int64_t{result.mark} - result.value);
  }
  // From here on only counted battles matter: goals, land history and the top five. The mark and
  // the shortfall above are already stored for the others.
  if (!counted || player == nullptr) return;
  for (int32_t slot = 0; slot < kGoalSlots; ++slot) {
    const int32_t goal = GetResourceChoice(player, slot);
    for (const auto& match : kGoalOutcomes) {
      // Each slot is matched on its own, so two slots with the same goal both count down. A slot
      // holding goal 7 counts down on outcome 12 and ignores outcomes 0 and 10.
      if (goal == match.goal && outcome == match.outcome) DecrementResourceByteE(player, slot);
    }
  }
  const int32_t month = GetMonthCounter();
  if (IsOneOf(outcome, kLandOutcomes, static_cast<int32_t>(std::size(kLandOutcomes)))) {
    AddLandEventEntry(month, GetPlayerLand());
  }
  // The range test has to precede the cast to 16 bits, which would turn a negative month into a
  // large stamp.
  if (outcome == kOutcomeWon && month >= 0 && month < kHistoryStampLimit) {
    RecordTopFive(player, static_cast<uint16_t>(month));
  }
}

void RecordTurnBattleOutcome() {
  const TurnBattleResult& result = *GetTurnBattleResult();
  // The frame also resumes after a scene that fought no battle.
  if (result.outcome < 0) return;
  // Support (2) counts only with outcome 10. Such a battle counts down goal 8 but leaves the won
  // and lost statistics alone, as those ask for participation 0.
  const bool counted = result.participation == kTookPart ||
                       (result.outcome == kOutcomeRealmBattle && result.participation == kTookPartAsSupport);
  RecordBattleOutcome(result.outcome, counted);
}

// ----------------------------------------------------- the turn end's title

bool BuildLifeTitleConditions() {
  LifeTitleContext* summary = GetLifeTitleContext();
  // The summary is updated in the same context that holds the battle's words, and this has to
  // happen before the title is tested against it.
  UpdateLifeTitleSummary(summary);
  return IsLifeTitleConditionMet(kTurnEndLifeTitle, summary);
}

// ------------------------------------------------------------ the unification

void RecordUnification(int32_t month, int32_t ruler) {
  SetSingleRecord3(month, GetOfficerName(GetRealmOfficer(ruler)), ruler);
}

// ------------------------------------------------------- the served officers

void MarkServedOfficers() {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t position = GetOfficerPosition(player);
  // This is narrower than PlayerLeads, which also accepts positions 2 and 3.
  if (position != 1 && position != 7) return;
  GameProgressCopy* progress = SelectProgressCopy(GetGameProgressData(), false);
  if (progress == nullptr) return;
  for (int32_t officer = 0; officer <= kLastNamedOfficer; ++officer) {
    if (GetRealmPersonOfficer(officer) != nullptr && GetOfficerLinkedOfficer(officer) == player) {
      // Marks are only added here; an officer no longer linked to the player is passed over, not
      // unmarked.
      SetProgressFlagByte(progress, officer, kServedBit);
    }
  }
}
