/*
 * Keeps the player's own records in step with what happens in the realm. One path recounts the
 * title summary from the officers, influences and lands as they stand. Another books a finished
 * event as counters, then history entries, then achievement reports; that order matters, because
 * the achievement for events 271 and 272 reads counters raised moments earlier. A third turns the
 * player officer's position into a message row, resolves the actors of that row and hands both to
 * the services. Records are reached through the realm accessors, and no changing state is held
 * here between calls.
 */
#include "game/realm/events/event_bookkeeping.h"

#include "game/data/state/achievement_hook.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/realm/event_actor_slots.h"
#include "game/realm/events/life_title_conditions.h"
#include "game/realm/history_entries.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_services.h"

namespace {

constexpr int32_t kLands = 24;
constexpr int32_t kPositionWithoutInfluence = 9;
constexpr int32_t kPositionLord = 4;
constexpr int32_t kMiddleBand = 2;
constexpr int32_t kHighFriendship = 7;
constexpr int32_t kLowFriendship = 2;
constexpr int32_t kHighOrder = 9;
constexpr int32_t kLowOrder = -11;
constexpr int32_t kMonthsCountedA = 0;
constexpr int32_t kMonthsCountedB = 1;
constexpr int32_t kFrontMonth = 0;
constexpr int32_t kFrontFlag = 1;
constexpr int32_t kFrontLand = 0;
constexpr int32_t kTargetLand = 1;

constexpr int32_t kSummaryHighFriendship = 2;
constexpr int32_t kSummaryLowFriendship = 3;
constexpr int32_t kSummaryCampaigns = 5;
constexpr int32_t kSummaryHighOrder = 6;
constexpr int32_t kSummaryLowOrder = 7;

constexpr int32_t kCounterOfEvent404 = 73;
constexpr int32_t kCounterOfEvent470 = 74;
// The pair counters are the title words of the player's battles by
// result, so these two events count among the title counters instead.
constexpr int32_t kCounterOfEvents20And107To113 = 75;
constexpr int32_t kCounterOfEvents14And15 = 76;
// Moves events 267..272 onto counters 67..72, for example 270 to 70, which end just below counter
// 73 of event 404.
constexpr int32_t kEventCounterOffset267 = 200;
constexpr int32_t kAchievementEvents36To52 = 42;
constexpr int32_t kAchievementEvents271And272 = 29;
constexpr int32_t kNoSubKind = 0;
constexpr int32_t kSubKinds = 5;
// The same number is also the first entry of kRowsPost, so a returned 255 does not by itself prove
// that there was no player officer.
constexpr int32_t kRowWithoutPlayer = 255;

bool Within(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// The campaign of an influence with a ruler is under way and touches a land
// of `influence`.
bool IsCampaignAgainst(int32_t other, int32_t influence) {
  if (!IsOfficer(GetInfluenceRuler(other))) return false;
  InfluenceRecord* record = GetRealmInfluence(other);
  const InfluenceState* campaign = record != nullptr ? GetInfluenceState(record) : nullptr;
  // The stored month works as a starting month: with the month counter at 30, a campaign set for
  // month 30 counts and one set for 31 does not yet.
  if (campaign == nullptr || GetInfluenceCount(campaign, kFrontFlag) == 0 ||
      GetInfluenceCount(campaign, kFrontMonth) > GetMonthCounter()) {
    return false;
  }
  for (const int32_t which : {kFrontLand, kTargetLand}) {
    const int32_t land = GetInfluenceLandByte(campaign, which);
    if (Within(land, 0, kLands - 1) && GetLandHolderInfluence(land) == influence) return true;
  }
  return false;
}

// The title counter an event counts in; -1 for none.
int32_t EventCounter(int32_t e) {
  if (Within(e, 3, 11)) return e;
  if (Within(e, 267, 272)) return e - kEventCounterOffset267;
  if (e == 404) return kCounterOfEvent404;
  if (e == 470) return kCounterOfEvent470;
  return -1;
}

void CountEvent(RealmPlayerRecord* player, int32_t e, int32_t finalStep) {
  const int32_t counter = EventCounter(e);
  if (counter >= 0) IncrementStatisticsCounter(player, counter);
  if (finalStep == 1 && Within(e, 4, 6)) SetLifeTitleContextFlag(GetLifeTitleContext(), true);
  if (finalStep == 1 && Within(e, 8, 10)) SetLifeTitleContextFlag(GetLifeTitleContext(), false);
  if (finalStep == 1 && (e == 14 || e == 15)) IncrementStatisticsCounter(player, kCounterOfEvents14And15);
  // Counted at whatever step the event ends, whereas the history entry for the same events is
  // written only for step 3.
  if (e == 20 || Within(e, 107, 113)) IncrementStatisticsCounter(player, kCounterOfEvents20And107To113);
}

const char* OfficerName(int32_t officer) { return GetOfficerName(GetRealmOfficer(officer)); }

bool BooksSecondOfficer(int32_t e, int32_t finalStep) {
  if ((e == 20 || Within(e, 107, 113)) && finalStep == 3) return true;
  if ((e == 448 || Within(e, 491, 497)) && finalStep == 0) return true;
  return e == 561 || Within(e, 564, 570);
}

void WriteHistory(const RealmPlayerRecord* player, int32_t e, int32_t finalStep) {
  const int32_t month = GetMonthCounter();
  if (Within(e, 3, 10) && finalStep == 1) {
    const int32_t ruler = GetInfluenceRuler(GetPlayerOfficerValue());
    AddOfficerEventEntry(month, OfficerName(ruler), ruler, -1);
  }
  if ((e == 19 && finalStep == 1) || e == 563) {
    // FindFreePairEntry answers the first free slot, 2 when both are used.
    const int32_t last = FindFreePairEntry(player) - 1;
    const int32_t partner = last >= 0 ? GetOfficerPairEntry(player, last) : -1;
    if (IsOfficer(partner)) AddPairRecordEntry(month, OfficerName(partner), partner);
  }
  if (BooksSecondOfficer(e, finalStep)) {
    const int32_t second = GetSecondOfficer(player);
    SetSingleRecord1(month, OfficerName(second), second);
  }
  if (e == 21) SetSingleRecord2(month, OfficerName(kRealmOfficer1700));
}

void ReportAchievements(const RealmPlayerRecord* player, int32_t e) {
  if (Within(e, 36, 52)) ReportAchievementEvent(kAchievementEvents36To52);
  // CountEvent has already raised the counter of the current event, so whichever of the two
  // happens second completes the pair at once. Later endings of either event report it again.
  if ((e == 271 || e == 272) && GetStatisticsCounter(player, EventCounter(271)) != 0 &&
      GetStatisticsCounter(player, EventCounter(272)) != 0) {
    ReportAchievementEvent(kAchievementEvents271And272);
  }
}

// One message row for each sub-kind, indexed 0..4. A table must list all five, since a left-out
// entry would be zero and be used as row 0.
struct PositionRows {
  int32_t rows[kSubKinds];
};
constexpr PositionRows kRowsRuler = {{254, 300, 301, 302, 303}};
constexpr PositionRows kRowsPost = {{255, 305, 306, 307, 308}};
constexpr PositionRows kRowsFollower = {{253, 309, 310, 311, 312}};
constexpr PositionRows kRows5UnderLord = {{224, 317, 318, 319, 320}};
constexpr PositionRows kRows6UnderLord = {{225, 321, 322, 323, 324}};
constexpr PositionRows kRowsBand = {{226, 325, 326, 327, 328}};
constexpr PositionRows kRowsFree = {{227, 329, 330, 331, 332}};

// The lord test matters only for positions 5 and 6, which otherwise share one table. A position
// outside 0..9 gives null, which the caller turns into kRowWithoutPlayer.
const PositionRows* RowsOf(int32_t position, bool leaderIsLord) {
  switch (position) {
    case 0:
    case 1: return &kRowsRuler;
    case 2:
    case 3:
    case 4: return &kRowsPost;
    case 5: return leaderIsLord ? &kRows5UnderLord : &kRowsFollower;
    case 6: return leaderIsLord ? &kRows6UnderLord : &kRowsFollower;
    case 7:
    case 8: return &kRowsBand;
    case 9: return &kRowsFree;
    default: return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------- the status summary

void UpdateLifeTitleSummary(LifeTitleContext* summary) {
  if (summary == nullptr) return;
  const int32_t player = GetPlayerOfficerIndex();
  uint32_t high = 0;
  uint32_t low = 0;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (officer == player || !IsOfficerInPlay(officer)) continue;
    // The friendship sits in the rank field. Values 2..7 raise neither count, while 8 is high and
    // 1 is low.
    const int32_t friendship = GetRealmOfficer(officer)->live.rank;
    if (friendship > kHighFriendship) ++high;
    if (friendship < kLowFriendship) ++low;
  }
  summary->words[kSummaryHighFriendship] = high;
  summary->words[kSummaryLowFriendship] = low;

  const int32_t influence = GetPlayerOfficerValue();
  uint32_t campaigns = 0;
  // The influence test in the loop condition keeps the count at zero for a player without
  // influence, and the word is still written, so an older count does not linger. The player's own
  // influence is visited too, so a campaign it starts from its own land counts.
  for (int32_t other = 0; influence >= 0 && other < kRealmInfluenceCount; ++other) {
    if (IsCampaignAgainst(other, influence)) ++campaigns;
  }
  summary->words[kSummaryCampaigns] = campaigns;

  uint32_t ordered = 0;
  uint32_t restless = 0;
  for (int32_t land = 0; influence >= 0 && land < kLands; ++land) {
    const LandRecord* record = GetLandRecord(land);
    if (record == nullptr || GetLandHolderInfluence(land) != influence) continue;
    // The bounds are not symmetrical: 10 and up is ordered, -11 and down is restless, and -10..9
    // is neither.
    if (record->adjustment > kHighOrder) ++ordered;
    if (record->adjustment <= kLowOrder) ++restless;
  }
  summary->words[kSummaryHighOrder] = ordered;
  summary->words[kSummaryLowOrder] = restless;

  RealmPlayerRecord* record = GetRealmPlayerRecord();
  const OfficerRecord* officer = GetRealmOfficer(player);
  if (officer == nullptr) {
    ResetStatisticsLimited(record, kMonthsCountedB);
    return;
  }
  // Nothing here advances the month counts; they are only reset, so a count lasts no longer than
  // its condition holds at each call.
  if (ClassifyByThresholds5(officer->live.score) != kMiddleBand) ResetStatisticsLimited(record, kMonthsCountedA);
  if (officer->live.officerClass != kPositionWithoutInfluence) ResetStatisticsLimited(record, kMonthsCountedB);
}

// ------------------------------------------------------------ the end of an event

void RecordEventOutcome(int32_t eventId, int32_t finalStep) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player != nullptr) {
    CountEvent(player, eventId, finalStep);
    WriteHistory(player, eventId, finalStep);
  }
  ReportAchievements(player, eventId);
}

// ------------------------------------------------------------ the position message

int32_t GetPositionMessageRow(int32_t position, bool leaderIsLord, int32_t k) {
  const PositionRows* rows = RowsOf(position, leaderIsLord);
  if (rows == nullptr) return kRowWithoutPlayer;
  // A sub-kind outside 0..4 falls back to entry 0. Position 5 under a lord gives row 318 for
  // sub-kind 2 and row 224 for sub-kind 7.
  return rows->rows[Within(k, 0, kSubKinds - 1) ? k : kNoSubKind];
}

int32_t ShowPositionMessage(bool atOnce) {
  const RealmServices& services = GetRealmServices();
  const int32_t player = GetPlayerOfficerIndex();
  const OfficerRecord* officer = GetRealmOfficer(player);
  int32_t row = kRowWithoutPlayer;
  if (officer != nullptr) {
    const bool leaderIsLord = GetOfficerPosition(GetOfficerLinkedOfficer(player)) == kPositionLord;
    row = GetPositionMessageRow(officer->live.officerClass, leaderIsLord, services.eventPresentationSubKind());
  }
  int32_t pairs[2 * kEventMessageActors];
  // Without a player officer, row 255 is still resolved and sent, so a missing officer does not
  // suppress the message.
  ResolveEventActorSlots(row, pairs, -1, -1, -1);
  if (atOnce) {
    services.storeEventMessage(row, pairs);
  } else {
    services.queueEventMessage(row, pairs);
  }
  return row;
}

// ------------------------------------------------------------ the start values

float GetStartValueTenth(int32_t n) { return GetByteAreaRatio(GetRealmPlayerRecord(), n); }
