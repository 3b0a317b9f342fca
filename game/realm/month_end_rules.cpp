/*
 * Applies a month's changes to the realm's officers, influences, lands and player record, all of
 * them edited in place in shared tables. An officer's state decides which rules see him, and free
 * officers are the pool that links them: MakeFreeOfficer puts an officer into it for
 * ReplenishFreeOfficers and RefillSmallInfluence, and FreeOfficersJoinInfluences takes officers
 * out. Random choices step one shared generator, so adding, dropping or reordering a draw changes
 * the later results. UpdatePlayerMonthRecord compares against values it stored on its previous
 * run, so it has to run once per month. Several working lists are static, which makes those
 * functions unfit for concurrent calls.
 */
#include "game/realm/month_end_rules.h"

#include <cmath>
#include <cstring>

#include "engine/core/shared_random.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/player_block.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/realm/history_entries.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_officer_lists.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kPositionBandRuler = 7;
constexpr int32_t kPositionFree = 9;
constexpr int32_t kStateOut = 0;
constexpr int32_t kStateInPlay = 1;
constexpr int32_t kStateLeft = 2;
constexpr int32_t kBandMinimumOfficers = 2;
constexpr int32_t kBandJoinLimit = 8;
// MakeFreeOfficer accepts ids from both this range and the late one, while ReplenishFreeOfficers
// picks candidates from this range alone.
constexpr int32_t kSupplyFirst = 100;
constexpr int32_t kSupplyLast = 837;
constexpr int32_t kLateFirst = 2053;
constexpr int32_t kLateLast = 2102;
constexpr int32_t kFreeOfficerFriendship = 5;
constexpr int32_t kStartBytes = 3;
constexpr int32_t kMeritBonusFactor = 5;
constexpr int32_t kMeritDrawOffset = 50;
constexpr int32_t kUsableBand = 9999;
constexpr int32_t kWayOfLifeRows = 100;
constexpr uint32_t kPercent = 100;
constexpr int32_t kCounterBLimit = 1000000;
// The player record's statistics slots of the month record.
constexpr int32_t kScoreBandAtStart = 0;
constexpr int32_t kScoreBandAtYearStart = 1;
constexpr int32_t kLimitedMonthsA = 0;
constexpr int32_t kLimitedMonthsB = 1;
constexpr int32_t kLimitedWithoutLandLoss = 2;

// n must be above 0, since the remainder by zero is undefined; callers test their list count or
// spread first. The result lies in 0..n-1.
uint32_t Draw(int32_t n) { return NextRandom() % static_cast<uint32_t>(n); }

// A list entry drawn without a step for fewer than two entries, and taken
// out of the list with the order of the others kept.
int32_t TakeRandom(int32_t* list, int32_t* count) {
  // The list must hold at least one entry, because a count of 0 would make the length of the move
  // below wrap to a huge value. With 5 entries and a drawn index of 1, the 3 entries behind it
  // move down and the count becomes 4.
  const int32_t at = *count < 2 ? 0 : static_cast<int32_t>(Draw(*count));
  const int32_t officer = list[at];
  std::memmove(list + at, list + at + 1, sizeof(int32_t) * static_cast<size_t>(*count - at - 1));
  --*count;
  return officer;
}

bool IsFreeOfficer(int32_t officer) { return IsOfficerInPlay(officer) && GetOfficerPosition(officer) == kPositionFree; }

// The player's influence when the player's officer is in play there and
// the influence has a ruler; -1 otherwise.
int32_t ServedPlayerInfluence() {
  const int32_t player = GetPlayerOfficerIndex();
  if (!IsOfficerInPlay(player)) return -1;
  const int32_t influence = GetOfficerInfluence(player);
  // The -1 also works as "exclude nothing" for FreeOfficersJoinInfluences, whose loop over
  // influences starts at 0 and so never matches it.
  return IsRealmInfluence(influence) && IsOfficer(GetInfluenceRuler(influence)) ? influence : -1;
}

// Officers in play without influence, standing in a land held for
// `landsOf` when that is an influence (-1: anywhere); never the player's.
int32_t ListUnattached(int32_t* out, int32_t landsOf) {
  // `out` needs room for kOfficerCount ids. They are written in ascending order, so the same draw
  // on the same realm state picks the same officer.
  const int32_t player = GetPlayerOfficerIndex();
  int32_t count = 0;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (officer == player || !IsOfficerInPlay(officer) || GetOfficerInfluence(officer) != -1) continue;
    if (landsOf >= 0 && GetLandHolderInfluence(GetOfficerLand(officer)) != landsOf) continue;
    out[count++] = officer;
  }
  return count;
}

// The caller's buffer must hold the whole range, 837 - 100 + 1 = 738 ids.
int32_t ListStateRange(int32_t* out, int32_t state) {
  int32_t count = 0;
  for (int32_t officer = kSupplyFirst; officer <= kSupplyLast; ++officer) {
    const OfficerRecord* record = GetRealmOfficer(officer);
    if (record != nullptr && record->live.state == state) out[count++] = officer;
  }
  return count;
}

// The share of the month's merit every officer grows by: trunc(3 x q x k)
// with q = row 138 / 1000 (not truncated) and k = 1 + 0.15 x the turn
// length class, both single precision.
int32_t MonthMeritBase() {
  // The fraction of the row counts here. A row of 2500 with turn length class 2 gives q = 2.5 and
  // k = 1.3, so 3 x 2.5 x 1.3 = 9.75 and the base is 9.
  const float q = static_cast<float>(GetParameterAThousandths(kParamMonthMerit)) / 1000.0f;
  const float k = 1.0f + 0.15f * static_cast<float>(GetTurnLengthClass());
  return static_cast<int32_t>(std::trunc(3.0 * static_cast<double>(q) * static_cast<double>(k)));
}

// The chance in 100 that the month's merit goes to counter A.
uint32_t CounterAThreshold(int32_t personalValue) {
  // The flags matter only when exactly one of the two is set; both or neither leave an even
  // chance. GrowOfficerMerit compares a draw of 0..99 with the result, so 70 sends the draws 0..69
  // to counter A.
  const int32_t flags = GetWayOfLifeMeritFlags(personalValue);
  const bool bit2 = (flags & 0x4) != 0;
  const bool bit3 = (flags & 0x8) != 0;
  if (bit2 && !bit3) return 70;
  if (bit3 && !bit2) return 30;
  return 50;
}

bool InFourRecord(const PlayerBlock* block, int32_t officer) {
  for (int32_t i = 0; i < kFourRecordEntries; ++i) {
    const int32_t entry = block->quadOfficers[i];
    // The first entry that names no officer ends the search, so entries have to be filled from the
    // front without gaps.
    if (!IsOfficer(entry)) return false;
    if (entry == officer) return true;
  }
  return false;
}

void RecordIfDeparted(const PlayerBlock* block, int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  // The check against the existing entries keeps a companion who stays departed from being written
  // again on the next run while his entry is still there.
  if (record == nullptr || record->live.state != kStateLeft || InFourRecord(block, officer)) return;
  AddFourRecordEntry(GetMonthCounter(), GetOfficerName(record), officer);
}

}  // namespace

int32_t GetTurnLengthClass() {
  constexpr int32_t kDefaultTurnLengthClass = 2;
  constexpr int32_t kLastTurnLengthClass = 5;
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  // The class sets the merit factor in MonthMeritBase: 0 gives 1.0, the default 2 gives 1.3 and 5
  // gives 1.75.
  if (calendar == nullptr || calendar->setting > kLastTurnLengthClass) return kDefaultTurnLengthClass;
  return calendar->setting;
}

// --------------------------------------------------------------- the calendar

void AdvanceMonthCounter() {
  if (RealmCalendarBlock* calendar = GetRealmCalendarBlock()) IncrementCapped999(&calendar->monthCount);
  if (RealmPlayerRecord* player = GetRealmPlayerRecord()) DecrementResourceCount(player);
}

// ---------------------------------------------------------------- influences

void DissolveWeakInfluences() {
  int32_t officers[kRealmOfficerListLimit];
  for (int32_t influence = 0; influence < kRealmInfluenceCount; ++influence) {
    const int32_t ruler = GetInfluenceRuler(influence);
    if (!IsOfficer(ruler) || GetOfficerPosition(ruler) != kPositionBandRuler) continue;
    const int32_t count = ListInfluenceOfficersInPlay(officers, influence);
    // Both conditions are needed to survive: a band with many officers still falls when its ruler
    // is out of play.
    if (IsOfficerInPlay(ruler) && count >= kBandMinimumOfficers) continue;
    // The ids were collected before the first release, so the releases cannot disturb the list
    // being walked. The influence itself goes last.
    for (int32_t i = 0; i < count; ++i) ReleaseOfficerFromInfluence(officers[i]);
    DestroyInfluence(influence);
  }
}

void RefillSmallInfluence(int32_t influence) {
  if (!IsRealmInfluence(influence)) return;
  const int32_t ruler = GetInfluenceRuler(influence);
  // This counts the influence's officers with a different function from the in-play count the band
  // rules use, so the two limits are not interchangeable.
  if (!IsOfficer(ruler) || CountInfluenceOfficers(influence) > 1) return;
  static int32_t list[kOfficerCount];
  int32_t count = ListUnattached(list, influence);
  // The search widens in steps: unattached officers in the influence's own lands, then in any
  // land, then officers out of play. A later group is looked at only when the one before it is
  // empty.
  if (count == 0) count = ListUnattached(list, -1);
  int32_t officer = -1;
  if (count > 0) {
    // Unlike TakeRandom, this uses a generator step even when the list has a single entry.
    officer = list[Draw(count)];
  } else {
    count = ListOfficersByState(list, kStateLeft);
    if (count == 0) count = ListOfficersByState(list, kStateOut);
    if (count == 0) return;
    officer = list[Draw(count)];
    // The officer must be put in play before he can join. MakeFreeOfficer refuses ids outside its
    // two ranges and lands outside the realm, and reports neither, hence the state test that
    // follows.
    MakeFreeOfficer(officer, GetOfficerLand(ruler));
    // An officer the supply rule does not take stays out of play and must
    // not be counted into the influence.
    if (!IsOfficerInPlay(officer)) return;
  }
  ChangeOfficerInfluence(officer, influence, -1);
}

// ------------------------------------------------------------- free officers

void FreeOfficersJoinInfluences() {
  // Subtracting the truncated negative quotient adds the second row. With 30 from the first row
  // and 2500 thousandths in the second, trunc(-2.5) is -2 and the spread is 32.
  const int32_t spread =
      GetParameterAInt(kParamBandJoinSpread) -
      static_cast<int32_t>(std::trunc(static_cast<float>(GetParameterAThousandths(kParamBandJoinSpreadLow)) / -1000.0f));
  const int32_t excluded = ServedPlayerInfluence();
  const int32_t player = GetPlayerOfficerIndex();
  static int32_t candidates[kOfficerCount];
  int32_t count = 0;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    // The pool is built once and shared by all bands; TakeRandom removes whoever joins, so nobody
    // can be taken twice, and bands with lower numbers get their chance first.
    if (officer != player && IsFreeOfficer(officer)) candidates[count++] = officer;
  }
  if (count == 0) return;
  const int32_t counterB = GetParameterAInt(kParamBandJoinCounterB);
  for (int32_t influence = 0; influence < kRealmInfluenceCount; ++influence) {
    if (!IsOfficer(GetInfluenceRuler(influence)) || !IsRulerPosition7(influence) || influence == excluded) continue;
    // This draw comes before the spread test, so an eligible band uses one generator step even
    // when the spread is too small for anyone to join.
    const uint32_t r1 = Draw(static_cast<int32_t>(kPercent));
    if (spread < 2) continue;
    const uint32_t r2 = Draw(spread);
    // A band succeeds when r1, from 0..99, is below r2, from 0..spread-1. For a spread of 32 that
    // is 496 of 3200 pairs, or 15.5 percent. The size limit is tested after both draws, so a full
    // band uses the same two steps.
    if (r1 >= r2 || CountInfluenceOfficersInPlay(influence) >= kBandJoinLimit) continue;
    const int32_t officer = TakeRandom(candidates, &count);
    ChangeOfficerInfluence(officer, influence, -1);
    // A row value outside 0..999999 leaves the officer's counter B as it was; he still joins.
    if (counterB >= 0 && counterB < kCounterBLimit) {
      if (OfficerRecord* record = GetRealmOfficer(officer)) record->live.counterB = static_cast<uint32_t>(counterB);
    }
    if (count == 0) return;
  }
}

void ReplenishFreeOfficers() {
  int32_t free = 0;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    // The player's officer counts towards the target too if he is free, although
    // FreeOfficersJoinInfluences never offers him to a band.
    if (IsFreeOfficer(officer)) ++free;
  }
  const int32_t target = GetParameterAInt(kParamFreeOfficerTarget);
  if (free >= target) return;
  static int32_t listA[kSupplyLast - kSupplyFirst + 1];
  static int32_t listB[kSupplyLast - kSupplyFirst + 1];
  int32_t countA = ListStateRange(listA, kStateOut);
  int32_t countB = ListStateRange(listB, kStateLeft);
  // Shuffling up front lets the loop take officers from the end of each list without a further
  // draw per officer.
  ShuffleIds(countA, listA);
  ShuffleIds(countB, listB);
  for (int32_t n = target - free; n > 0; --n) {
    // The land is drawn before a candidate is looked for, so when both lists run out the function
    // returns with that round's step already used. A target of 40 with 37 free officers asks for
    // three rounds.
    const int32_t land = static_cast<int32_t>(Draw(kLandCount));
    int32_t officer = -1;
    if (countA > 0) {
      officer = listA[--countA];
    } else if (countB > 0) {
      officer = listB[--countB];
    } else {
      return;
    }
    MakeFreeOfficer(officer, land);
  }
}

void MakeFreeOfficer(int32_t officer, int32_t land) {
  const bool supplied = (officer >= kSupplyFirst && officer <= kSupplyLast) || (officer >= kLateFirst && officer <= kLateLast);
  OfficerRecord* record = GetRealmOfficer(officer);
  if (!supplied || record == nullptr || !IsRealmLand(land)) return;
  // Officers already in play are refused, so a call cannot strip one of his influence. All checks
  // stand before the first write, which leaves a refused record unchanged.
  if (record->live.state != kStateOut && record->live.state != kStateLeft) return;
  // The land is kept in `extra`; the range check above guarantees that it fits the signed byte.
  record->live.extra = static_cast<int8_t>(land);
  record->live.state = kStateInPlay;
  record->live.officerClass = kPositionFree;
  record->live.influence = -1;
  record->live.link = -1;
  for (int32_t i = 0; i < kStartBytes; ++i) record->live.styles[i] = -1;
  record->live.rank = kFreeOfficerFriendship;
}

// --------------------------------------------------------------------- merit

void GrowOfficerMerit() {
  const int32_t base = MonthMeritBase();
  const int32_t player = GetPlayerOfficerIndex();
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (officer == player || !IsOfficerInPlay(officer)) continue;
    OfficerRecord* record = GetRealmOfficer(officer);
    const int32_t value = GetOfficerPersonalValue(officer);
    // A personal value outside 0..99 has no way-of-life row, so such an officer gets no bonus and
    // an even chance between the counters.
    const bool known = value >= 0 && value < kWayOfLifeRows;
    const int32_t bonus = known ? kMeritBonusFactor * GetWayOfLifeGrowthBonus(value) : 0;
    // The offset makes growth uncertain. With no bonus and a base of 9, a draw of 30 gives -11 and
    // is dropped below, while a draw of 60 gives 19; draws under 41 bring nothing.
    const int32_t amount = bonus + static_cast<int32_t>(Draw(static_cast<int32_t>(kPercent))) + base - kMeritDrawOffset;
    // Drawn before the amount is tested, so every officer handled here uses two steps whether or
    // not he gains merit.
    const uint32_t lean = Draw(static_cast<int32_t>(kPercent));
    if (amount < 0 || amount > static_cast<int32_t>(kOfficerCounterMax)) continue;
    const bool toA = lean < (known ? CounterAThreshold(value) : 50u);
    AddOfficerCounterTotal(&record->live.total, amount);
    // The amount is not split: one counter receives all of it and the other 0, while the total
    // grows in either case.
    AddOfficerCounterA(&record->live.counterA, &record->live.sumA, toA ? amount : 0);
    AddOfficerCounterB(&record->live.counterB, &record->live.sumB, toA ? 0 : amount);
  }
}

// --------------------------------------------------------------------- lands

void DecayLandDevelopment() {
  for (int32_t land = 0; land < kLandCount; ++land) {
    LandRecord* record = GetLandRecord(land);
    if (record != nullptr && GetLandTrailingByte(record) > 0) SetLandTrailingByte(record, GetLandTrailingByte(record) - 1);
  }
}

void AddLandDevelopment(int32_t land) {
  LandRecord* record = GetLandRecord(land);
  // The level is stored in one byte, so the step stops at 255 instead of wrapping to 0.
  if (record != nullptr && GetLandTrailingByte(record) < 255) SetLandTrailingByte(record, GetLandTrailingByte(record) + 1);
}

// ---------------------------------------------------- the player's records

void UpdatePlayerMonthRecord(int32_t monthReport[kMonthReportWords]) {
  // Clearing comes before the player check, so the caller reads zeros rather than old values when
  // there is no player record.
  if (monthReport != nullptr) {
    for (int32_t i = 0; i < kMonthReportWords; ++i) monthReport[i] = 0;
  }
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr) return;
  const OfficerRecord* officer = GetRealmOfficer(GetPlayerOfficerIndex());
  const int32_t band = officer != nullptr ? officer->live.score : 0;
  // A value beyond 9999 either way is not stored, and the earlier score stays in its slot.
  const bool usable = band >= -kUsableBand && band <= kUsableBand;
  const int32_t month = GetMonthCounter();
  if (month <= 1) {
    if (usable) SetStatisticsScore(player, kScoreBandAtYearStart, band);
  } else if (month % 12 == 1) {
    if (monthReport != nullptr) {
      monthReport[kMonthReportYearlyBandChange] = band - GetStatisticsScore(player, kScoreBandAtYearStart);
    }
    if (usable) SetStatisticsScore(player, kScoreBandAtYearStart, band);
  }
  // This has to stand before the month counts rise below, because a first count of 0 marks a
  // record whose starting score is not yet set.
  if ((month < 2 || GetStatisticsLimited(player, kLimitedMonthsA) == 0) && usable) {
    SetStatisticsScore(player, kScoreBandAtStart, band);
  }
  AddStatisticsLimited(player, kLimitedMonthsA, 1);
  AddStatisticsLimited(player, kLimitedMonthsB, 1);
  AddStatisticsLimited(player, kLimitedWithoutLandLoss, 1);
  const int32_t influence = GetPlayerOfficerValue();
  const int32_t lands = influence >= 0 ? CountInfluenceLands(influence) : 0;
  if (month > 1) {
    // The stored stage still holds the land count of the previous run. Going from 5 lands to 4
    // resets the count just raised, going from 4 to 4 keeps it, and holding no land resets it
    // every time.
    if (lands < GetStatisticsStage(player) || lands == 0) ResetStatisticsLimited(player, kLimitedWithoutLandLoss);
  } else {
    ResetStatisticsLimited(player, kLimitedWithoutLandLoss);
  }
  // Stored last, as the comparison above needs the old value; this one serves the next month.
  SetStatisticsStage(player, lands);
}

void RecordDepartedCompanions() {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr) return;
  // The second officer is handled before the partners, so he comes first when several have left in
  // the same month.
  RecordIfDeparted(&player->player, GetSecondOfficer(player));
  for (int32_t slot = 0; slot < kRealmPartnerSlots; ++slot) RecordIfDeparted(&player->player, GetPartnerSlot(slot));
}
