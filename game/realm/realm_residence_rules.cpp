/*
 * Applies the residence's rules for promotion, land orders, land candidates and virtue bands, and
 * owns the records they share. AddOfficerToBlock fills the month's merit lists, which
 * PromoteByMerit later sorts and walks. The land orders reach their money through the land's
 * holder and do nothing when the land has no holder with a purse. A candidate record must go
 * through InitLandCandidateRecord before CollectLandCandidate is called for each land, because
 * every call compares with the best land so far. The month statistics and the battle result last
 * for the whole program, while the turn record exists between AllocTurnRecord and
 * ReleaseTurnRecord.
 */
#include "game/realm/realm_residence_rules.h"

#include <cstdint>
#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/threshold_block.h"
#include "game/realm/month_appointments.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kPositionHighRuler = 0;
constexpr int32_t kPositionRuler = 1;
constexpr int32_t kPositionPost2 = 2;
constexpr int32_t kPositionPost3 = 3;
constexpr int32_t kPositionGovernor = 4;
constexpr int32_t kPositionSenior = 5;
constexpr int32_t kPositionJunior = 6;
constexpr int32_t kLastPositionInCouncil = 6;
constexpr int32_t kBandCount = 5;
constexpr int32_t kMiddleBand = 2;
constexpr int32_t kInvestCost = 2000;
constexpr int32_t kLandValueStep = 20;
constexpr int32_t kLandValueFloor = -30;
constexpr int32_t kLandValueTop = 29;
constexpr int32_t kInvestRaiseBelow = 10;
constexpr int32_t kInvestLowest = -50;
constexpr int32_t kLandValueKept = 50;
constexpr int32_t kWeakLandValue = -11;
constexpr int32_t kUpkeepCounterCap = 5;
constexpr int32_t kFacilitySlotsLooked = 2;
constexpr uint32_t kKeepOldBuildDraw = 50;

bool IsLand(int32_t land) { return static_cast<uint32_t>(land) < static_cast<uint32_t>(kLandCount); }
bool IsInfluence(int32_t influence) {
  return static_cast<uint32_t>(influence) < static_cast<uint32_t>(kRealmInfluenceCount);
}

int32_t Param(int32_t row) { return GetParameterAInt(row); }

// The purse of the influence that holds the land; null without one. The
// holder's stored influence byte decides, as the computer's step reads it.
CounterBlock* HolderPurse(int32_t land) {
  const OfficerRecord* holder = GetRealmOfficer(GetLandHolder(land));
  return holder != nullptr ? GetInfluencePurse(holder->live.influence) : nullptr;
}

// Both tax forms lower the land's value by 20 down to -30; the value can
// only be 50 or more through a damaged save, and such a land is left.
void LowerLandValue(LandRecord* record) {
  const int32_t value = record->adjustment;
  if (value >= kLandValueKept) return;
  const int32_t lowered = value - kLandValueStep;
  record->adjustment = static_cast<int8_t>(lowered < kLandValueFloor ? kLandValueFloor : lowered);
}

// The count must not exceed kMonthMeritEntries, the size of both stack arrays; PromoteByMerit
// clamps it before the call. The entries are copied as raw bytes, so MonthMeritEntry has to keep
// the size and layout that the comparison expects of a SortRecord32.
void SortMeritList(InfluenceMeritList* list, int32_t count) {
  // The sort takes an inclusive last index, so a count of 0 would turn count - 1 into a huge
  // unsigned number without this return.
  if (count < 2) return;
  SortRecord32 records[kMonthMeritEntries];
  SortRecord32 work[kMonthMeritEntries];
  std::memcpy(records, list->entries, sizeof(MonthMeritEntry) * static_cast<size_t>(count));
  // The appointments' order: the highest merit first, ties by the tie key,
  // then the player, then a draw.
  MergeSortRecords32(0, static_cast<uint32_t>(count - 1), records, work, &CompareEntriesByScoreSum, false);
  std::memcpy(list->entries, records, sizeof(MonthMeritEntry) * static_cast<size_t>(count));
}

ResidenceTurnRecord* g_turnRecord = nullptr;

}  // namespace

// ------------------------------------------------------ promotion by merit

MonthStatisticsRecord* GetMonthStatisticsRecord() {
  // The initialiser runs once, on the first call. Zeroed storage is not yet an empty record,
  // because 0 is a valid officer and none is written as -1.
  static MonthStatisticsRecord* const record = [] {
    static MonthStatisticsRecord storage{};
    ClearMonthStatistics(&storage);
    return &storage;
  }();
  return record;
}

// Empties the incomes, merit lists and free officers but leaves the position change words alone;
// ClearMonthStatistics resets those as well.
void ResetMonthRecord(MonthStatisticsRecord* record) {
  if (record == nullptr) return;
  for (CounterBlock& income : record->incomes) income = CounterBlock{};
  for (InfluenceMeritList& list : record->influences) {
    list = InfluenceMeritList{};
    list.headOfficer = list.position3Holder = list.position2Holder = -1;
    for (int32_t& lord : list.lordSlots) lord = -1;
  }
  for (int32_t& officer : record->freeOfficers) officer = -1;
  record->freeOfficerCount = 0;
}

void ClearMonthStatistics(MonthStatisticsRecord* record) {
  if (record == nullptr) return;
  ResetMonthRecord(record);
  for (int32_t& word : record->positionChange) word = -1;
  record->positionChangeRecorded = 0;
}

void AddOfficerToBlock(MonthStatisticsRecord* record, int32_t influence, int32_t officer, int32_t position) {
  if (record == nullptr || !IsOfficer(officer) || influence < 0 || influence >= kMonthStatisticsInfluences) return;
  InfluenceMeritList& list = record->influences[influence];
  if (list.count < 0) list.count = 0;
  // A full list drops the officer's merit entry, yet the post below is still recorded. Nothing
  // looks for duplicates, so adding an officer twice makes two entries.
  if (list.count < kMonthMeritEntries) {
    MonthMeritEntry& entry = list.entries[list.count++];
    entry = MonthMeritEntry{};
    entry.officer = officer;
    // This is not the position argument: it stays -1 until PromoteByMerit writes the new position
    // here.
    entry.position = -1;
  }
  switch (position) {
    case kPositionHighRuler:
    case kPositionRuler: list.headOfficer = officer; break;
    case kPositionPost2: list.position2Holder = officer; break;
    case kPositionPost3: list.position3Holder = officer; break;
    case kPositionGovernor:
      if (list.lordCount < 0) list.lordCount = 0;
      if (list.lordCount >= kMonthLordSlots) break;
      // The governor goes into the first slot that holds no officer. The inner break ends only
      // this loop; the one after it ends the case.
      for (int32_t& slot : list.lordSlots) {
        if (IsOfficer(slot)) continue;
        slot = officer;
        ++list.lordCount;
        break;
      }
      break;
    default: break;
  }
}

// Raises officers from position 6 to 5 when their merit reaches the threshold. With checkOnly
// nothing changes, and the result tells whether the player would be promoted; setting sparePlayer
// as well then always gives false.
bool PromoteByMerit(MonthStatisticsRecord* statistics, bool ownInfluence, bool checkOnly, bool sparePlayer) {
  if (statistics == nullptr) return false;
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t playerInfluence = GetPlayerOfficerValue();
  const uint32_t threshold = static_cast<uint32_t>(Param(kParamPromotionMerit));
  bool promoted = false;
  for (int32_t influence = 0; influence < kMonthStatisticsInfluences; ++influence) {
    // With ownInfluence only the player's influence passes; without it, every influence but that
    // one.
    if ((influence == playerInfluence) != ownInfluence) continue;
    if (!IsOfficer(GetInfluenceRuler(influence))) continue;
    // A check must leave the statistics as they are, so it walks a copy.
    InfluenceMeritList copy;
    InfluenceMeritList* list = &statistics->influences[influence];
    if (checkOnly) {
      copy = *list;
      list = &copy;
    }
    int32_t count = list->count;
    if (count < 0) count = 0;
    if (count > kMonthMeritEntries) count = kMonthMeritEntries;
    // The sort also reorders the stored statistics unless this is a check.
    SortMeritList(list, count);
    for (int32_t i = 0; i < count; ++i) {
      MonthMeritEntry* entry = &list->entries[i];
      // The list runs from the highest merit down, so the first entry below the threshold ends the
      // walk. With a threshold of 500, sums of 700, 500 and 480 leave two entries to look at.
      if (entry->meritA + entry->meritB < threshold) break;
      const int32_t officer = entry->officer;
      if (checkOnly && officer != player) continue;
      if (sparePlayer && officer == player) continue;
      if (!IsOfficerInPlay(officer) || GetOfficerPosition(officer) != kPositionJunior) continue;
      promoted = true;
      if (checkOnly) continue;
      SetOfficerPosition(officer, kPositionSenior);
      // The result is kept in the entry too, so later readers of the statistics can tell who rose
      // and to which position.
      entry->position = kPositionSenior;
      entry->promoted = 1;
    }
  }
  return promoted;
}

// ----------------------------------------------------------- land policies

void ClearDebtFunds(int32_t officer) {
  if (!IsOfficerInPlay(officer)) return;
  CounterBlock* purse = GetInfluencePurse(GetOfficerInfluence(officer));
  if (purse != nullptr) purse->counter0 = 0;
}

void LandUpkeepFromCounter(int32_t land) {
  LandRecord* record = GetLandRecord(land);
  CounterBlock* purse = HolderPurse(land);
  if (record == nullptr || purse == nullptr) return;
  // At most 5 points are settled per call and the rest stays on the land. With a counter of 8 and
  // a rate of 30, the purse's third counter is charged 150 and the land keeps 3.
  int32_t spent = GetLandTrailingByte(record);
  if (spent > kUpkeepCounterCap) spent = kUpkeepCounterCap;
  AddClampedCounterThird(purse, -Param(kParamLandUpkeepRate) * spent);
  SetLandTrailingByte(record, GetLandTrailingByte(record) - spent);
}

void InvestInLand(int32_t land) {
  LandRecord* record = GetLandRecord(land);
  CounterBlock* purse = HolderPurse(land);
  if (record == nullptr || purse == nullptr) return;
  AddClampedCounterFirst(purse, -kInvestCost);
  const int32_t value = record->adjustment;
  // Adding 20 to 9 gives exactly 29, the top, so from 10 upward the top is stored directly instead
  // of overshooting it.
  if (value >= kInvestRaiseBelow) {
    record->adjustment = kLandValueTop;
  } else if (value >= kInvestLowest) {
    AddClampedSmall(&record->adjustment, kLandValueStep);
  }
}

void TaxLandHeavily(int32_t land) {
  LandRecord* record = GetLandRecord(land);
  CounterBlock* purse = HolderPurse(land);
  if (record == nullptr || purse == nullptr) return;
  // Twice the ordinary yield, paid for with the land's value: a value of 5 drops to -15, and the
  // next time to -30 instead of -35.
  AddClampedCounterSecond(purse, 2 * Param(kParamTaxYield));
  LowerLandValue(record);
}

// Brings in a single yield and leaves the land's value as it is; the land record is fetched only
// to turn away a land without one.
void TaxLand(int32_t land) {
  CounterBlock* purse = HolderPurse(land);
  if (GetLandRecord(land) == nullptr || purse == nullptr) return;
  AddClampedCounterSecond(purse, Param(kParamTaxYield));
}

void PlunderLand(int32_t land) {
  LandRecord* record = GetLandRecord(land);
  CounterBlock* purse = HolderPurse(land);
  if (record == nullptr || purse == nullptr) return;
  const int32_t yield = Param(kParamPlunderYield);
  // The same yield is added twice, to the first and the third counter, and the land's value then
  // falls as it does under heavy tax.
  AddClampedCounterFirst(purse, yield);
  AddClampedCounterThird(purse, yield);
  LowerLandValue(record);
}

// --------------------------------------------------------- land candidates

void InitLandCandidateRecord(LandCandidateRecord* record) {
  if (record == nullptr) return;
  for (int32_t& land : record->lands) land = -1;
  record->count = 0;
  record->build = -1;
  record->weakest = -1;
  record->counter = -1;
}

void CollectLandCandidate(LandCandidateRecord* record, int32_t land) {
  LandRecord* current = GetLandRecord(land);
  if (record == nullptr || current == nullptr) return;
  // A full list no longer takes the land, but the three picks below still consider it.
  if (record->count >= 0 && record->count < kLandCandidateCapacity) record->lands[record->count++] = land;

  const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
  int32_t slots = side != nullptr ? side->byte12 : 0;
  if (slots > kFacilitySlotsLooked) slots = kFacilitySlotsLooked;
  for (int32_t slot = 0; slot < slots; ++slot) {
    if (current->stateBytes[slot] != 0) continue;
    // Only the first empty slot counts, and it draws at most once.
    if (!IsLand(record->build) || NextRandom() % 100 < kKeepOldBuildDraw) record->build = land;
    break;
  }

  const int32_t value = current->adjustment;
  if (value <= kWeakLandValue) {
    const LandRecord* weakest = GetLandRecord(record->weakest);
    // The strict comparison keeps the earlier land on a tie. A pick of -1 has no record, so the
    // first land at -11 or below is taken as it is.
    if (weakest == nullptr || value < weakest->adjustment) record->weakest = land;
  }

  const int32_t counter = GetLandTrailingByte(current);
  if (counter >= Param(kParamLandCounterCandidate)) {
    const LandRecord* pick = GetLandRecord(record->counter);
    // Here the highest counter wins, and again the earlier land stays on a tie.
    if (pick == nullptr || GetLandTrailingByte(pick) < counter) record->counter = land;
  }
}

// ------------------------------------------------------------ virtue bands

int32_t ClassifyByThresholds5(int32_t value) {
  const ThresholdBlock* block = GetThresholdBlock();
  if (block == nullptr) return kMiddleBand;
  for (int32_t band = 0; band < kBandCount; ++band) {
    // Both bounds belong to the band, and the first match wins if bands overlap. With bands 0..19
    // and 20..39, a value of 20 falls into the second. A value that fits no band gets the middle
    // one, as does a missing block.
    if (GetThresholdA(block, band) <= value && value <= GetThresholdB(block, band)) return band;
  }
  return kMiddleBand;
}

int32_t GetOfficerValueBand(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? ClassifyByThresholds5(record->live.score) : kMiddleBand;
}

// --------------------------------------------------------------- accessors

OfficerRecord* GetPlayerRealmOfficer() {
  if (GetRealmPlayerRecord() == nullptr) return nullptr;
  return GetRealmOfficer(GetPlayerOfficerIndex());
}

bool IsCouncilDue() {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  const int32_t officer = GetPlayerOfficerIndex();
  if (player == nullptr || !IsOfficer(officer)) return false;
  const int32_t position = GetOfficerPosition(officer);
  if (position < 0 || position > kLastPositionInCouncil || !IsInfluence(GetOfficerInfluence(officer))) return false;
  // Membership of an influence and a position of 0..6 are not enough: the council is due only once
  // the player's resource count is down to 0.
  return GetResourceCount(player) == 0;
}

int32_t GetHeldLandOfGovernor(int32_t officer) {
  if (!IsOfficer(officer) || GetOfficerPosition(officer) != kPositionGovernor) return -1;
  // The lands are searched upward, so a governor holding several gets the lowest index.
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (GetLandHolder(land) == officer) return land;
  }
  return -1;
}

// ---------------------------------------------------------- the turn record

bool AllocTurnRecord() {
  // A second call keeps the existing record with its contents, so a fresh one needs
  // ReleaseTurnRecord first.
  if (g_turnRecord != nullptr) return true;
  g_turnRecord = NewOnProgramHeap<ResidenceTurnRecord>();
  return g_turnRecord != nullptr;
}

// Null before AllocTurnRecord has succeeded and after ReleaseTurnRecord; pointers taken earlier
// end with the release.
ResidenceTurnRecord* GetTurnRecord() { return g_turnRecord; }

void ReleaseTurnRecord() {
  DeleteOnProgramHeap(g_turnRecord);
  // Without this, AllocTurnRecord would report success and GetTurnRecord would hand out the freed
  // record.
  g_turnRecord = nullptr;
}

// The result is separate from the turn record, so it outlives ReleaseTurnRecord and keeps its last
// contents until a caller overwrites them.
TurnBattleResult* GetTurnBattleResult() {
  static TurnBattleResult result;
  return &result;
}
