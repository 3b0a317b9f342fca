/*
 * Holds the rules for reading and changing one large block of realm player state, and moves that
 * block to and from a save. Most of the work is done on a record the caller passes in; a few
 * wrappers fetch the singleton and forward it. A null record makes readers return a fallback and
 * writers do nothing. Range-checked setters drop a bad value and keep the old one, while the
 * additive counters stop at their cap. InitRealmPlayerRecord has to run on fresh storage first,
 * since zeroed id fields would name entry 0 instead of none.
 */
#include "game/data/state/realm_player_record.h"

// Sections: bit sets, the singleton and its initial state, resources,
// value block and statistics, officers, owned sets, small lists and
// counters, serialisation.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/data/state/achievement_hook.h"
#include "game/data/state/bounded_field.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/serial_stream.h"

namespace {

// Serves two rules: setters reject a value above it, adders stop at it. SetResourceCount with 1000
// changes nothing, but AddStatisticsSum of 5 on 998 leaves 999.
constexpr int32_t kCounterCap = 999;
constexpr int32_t kLimitedCap = 600;

// ----------------------------------------------------------------- bit sets
// Bit n of a set is bit n mod 32 of its word n / 32.
using R = RealmPlayerRecord;
// Each set is described by the offset of its words in the record and its number of bits, so the
// shared bit helpers need only the record, the description and n. Bit 35, for example, is bit 3 of
// word 1.
constexpr MasterBits kValueBits = {offsetof(R, valueBits), 100};
constexpr MasterBits kStatisticsFlags = {offsetof(R, statistics.flags), 256};
constexpr MasterBits kOwnedWeapons = {offsetof(R, ownedWeapons), kRealmWeaponIds};
constexpr MasterBits kOwnedEquipItems = {offsetof(R, ownedEquipItems), kRealmEquipItems};
constexpr MasterBits kBits81 = {offsetof(R, bits81), 81};

// The upper bound is exclusive: a count of 3 admits 0, 1 and 2.
bool InRange(int32_t i, int32_t count) { return i >= 0 && i < count; }

}  // namespace

// ------------------------------------------ the singleton and its initial state

RealmPlayerRecord* GetRealmPlayerRecord() {
  return static_cast<RealmPlayerRecord*>(GetGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
}

void InitRealmPlayerRecord(RealmPlayerRecord* record) {
  if (record == nullptr) return;
  // The wipe has to come first, because it would erase what the two nested initialisers and the -1
  // fills below put in place. Fields not named after it start at zero.
  std::memset(record, 0, sizeof *record);
  InitPlayerBlock(&record->player);
  InitRealmPlayerResources(&record->resources);
  record->valueByte = 255;
  record->playerOfficer = -1;
  record->secondOfficer = -1;
  // In the id fields 0 is a usable id, so empty entries need -1; FindFreePairEntry and the gap
  // closing in RemoveFromOfficerList look for exactly that value.
  std::fill(std::begin(record->officerPair), std::end(record->officerPair), int16_t{-1});
  std::fill(std::begin(record->officerList), std::end(record->officerList), int16_t{-1});
  record->idByte = -1;
  std::fill(std::begin(record->byteList), std::end(record->byteList), int8_t{-1});
  // Entries 0 and 2 are the ones with setters below, and they start at -1; the other four keep the
  // zero from the wipe.
  record->sixBytes[0] = -1;
  record->sixBytes[2] = -1;
}

void InitRealmPlayerRecordBlock(void* block) {
  // The cast is unchecked: the block must be aligned for a RealmPlayerRecord and at least as
  // large.
  InitRealmPlayerRecord(static_cast<RealmPlayerRecord*>(block));
}

// ---------------------------------------------------------------- resources

void InitRealmPlayerResources(RealmPlayerResources* resources) {
  if (resources == nullptr) return;
  ClearRealmPlayerResources(resources);
  // This fill is the difference from a plain clear. After ClearRealmPlayerResources alone the
  // three choices read 0, which is a valid choice, and not -1 for none.
  std::fill(std::begin(resources->choices), std::end(resources->choices), int8_t{-1});
}

void ClearRealmPlayerResources(RealmPlayerResources* resources) {
  if (resources != nullptr) std::memset(resources, 0, sizeof *resources);
}

CounterBlock* GetRealmPlayerCounters(RealmPlayerRecord* record) {
  return record != nullptr ? &record->resources.counters : nullptr;
}

int32_t GetResourceValueA(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr && InRange(i, 3) ? record->resources.valuesA[i] : 0;
}

void SetResourceValueA(RealmPlayerRecord* record, int32_t i, int32_t value) {
  if (record != nullptr && InRange(i, 3)) record->resources.valuesA[i] = value;
}

int32_t GetResourceValueB(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr && InRange(i, 3) ? record->resources.valuesB[i] : 0;
}

void SetResourceValueB(RealmPlayerRecord* record, int32_t i, int32_t value) {
  if (record != nullptr && InRange(i, 3)) record->resources.valuesB[i] = value;
}

int32_t GetResourceCount(const RealmPlayerRecord* record) {
  return record != nullptr ? record->resources.count : 0;
}

void SetResourceCount(RealmPlayerRecord* record, int32_t value) {
  if (record != nullptr && value >= 0 && value <= kCounterCap) {
    record->resources.count = static_cast<uint16_t>(value);
  }
}

void DecrementResourceCount(RealmPlayerRecord* record) {
  // The count is unsigned, so without the test a decrement at 0 would wrap to 65535.
  if (record != nullptr && record->resources.count >= 1) --record->resources.count;
}

int32_t GetResourceByte(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr && InRange(i, 4) ? record->resources.bytes[i] : 0;
}

void SetResourceByte(RealmPlayerRecord* record, int32_t i, uint8_t value) {
  if (record != nullptr && InRange(i, 4)) record->resources.bytes[i] = value;
}

int32_t GetResourceChoice(const RealmPlayerRecord* record, int32_t i) {
  // The fallback is -1, unlike the 0 of the neighbouring getters, because 0 is a real choice here.
  return record != nullptr && InRange(i, 3) ? record->resources.choices[i] : -1;
}

void SetResourceChoice(RealmPlayerRecord* record, int32_t i, int32_t value) {
  if (record != nullptr && InRange(i, 3) && IsIdOrNone(value, 0, 31)) {
    record->resources.choices[i] = static_cast<int8_t>(value);
  }
}

namespace {

// A negative value is raised to 0 and not merely left alone: 3 becomes 2, 1 becomes 0 and -5
// becomes 0. The setters for bytesD and bytesE accept negative values, so that case can occur.
void DecrementToZero(int8_t* value) { *value = *value > 0 ? static_cast<int8_t>(*value - 1) : 0; }

}  // namespace

int32_t GetResourceByteD(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr && InRange(i, 3) ? record->resources.bytesD[i] : 0;
}

void SetResourceByteD(RealmPlayerRecord* record, int32_t i, int8_t value) {
  if (record != nullptr && InRange(i, 3)) record->resources.bytesD[i] = value;
}

void DecrementResourceByteD(RealmPlayerRecord* record, int32_t i) {
  if (record != nullptr && InRange(i, 3)) DecrementToZero(&record->resources.bytesD[i]);
}

int32_t GetResourceByteE(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr && InRange(i, 3) ? record->resources.bytesE[i] : 0;
}

void SetResourceByteE(RealmPlayerRecord* record, int32_t i, int8_t value) {
  if (record != nullptr && InRange(i, 3)) record->resources.bytesE[i] = value;
}

void DecrementResourceByteE(RealmPlayerRecord* record, int32_t i) {
  if (record != nullptr && InRange(i, 3)) DecrementToZero(&record->resources.bytesE[i]);
}

// ------------------------------------------------- value block and statistics

void SetValueBlockFlag(RealmPlayerRecord* record, int32_t n, bool set) {
  // The checks stand before the report so that a null record or a bad index does not raise an
  // achievement event.
  if (record == nullptr || !InRange(n, 100)) return;
  // Only setting reports, and it does so even when the bit is already set. The report precedes the
  // store, so during it the record still shows the old bit.
  if (set) ReportAchievementEvent(kAchievementValueFlag);
  SetMasterBit(record, kValueBits, n, set);
}

bool TestValueBlockFlag(const RealmPlayerRecord* record, int32_t n) {
  return TestMasterBit(record, kValueBits, n);
}

void ClearRealmPlayerStatistics(RealmPlayerStatistics* statistics) {
  // Takes the statistics block itself, so the rest of the record, including the value flags, is
  // untouched. Counters, flags, scores and the five best values all go to zero together.
  if (statistics != nullptr) std::memset(statistics, 0, sizeof *statistics);
}

void IncrementStatisticsCounter(RealmPlayerRecord* record, int32_t i) {
  if (record != nullptr && InRange(i, 100)) {
    AddClampedUInt16(&record->statistics.counters[i], 1, 0, kCounterCap);
  }
}

int32_t GetStatisticsCounter(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr && InRange(i, 100) ? record->statistics.counters[i] : 0;
}

void SetStatisticsFlag(RealmPlayerRecord* record, int32_t n) {
  // There is no parameter to clear a flag; ClearRealmPlayerStatistics or a full initialisation
  // resets them all at once. The range check again comes before the report.
  if (record == nullptr || !InRange(n, 256)) return;
  ReportAchievementEvent(kAchievementStatisticsFlag);
  SetMasterBit(record, kStatisticsFlags, n, true);
}

bool TestPlayerFlag256(const RealmPlayerRecord* record, int32_t n) {
  return TestMasterBit(record, kStatisticsFlags, n);
}

int32_t GetStatisticsScore(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr && InRange(i, 2) ? record->statistics.scores[i] : 0;
}

void SetStatisticsScore(RealmPlayerRecord* record, int32_t i, int32_t value) {
  // The bounds are symmetric and a score beyond them is ignored, so the previous score stays in
  // place.
  if (record != nullptr && InRange(i, 2) && value >= -kScoreLimit && value <= kScoreLimit) {
    record->statistics.scores[i] = static_cast<int16_t>(value);
  }
}

void IncrementStatisticsPair(RealmPlayerRecord* record, int32_t i) {
  if (record != nullptr && InRange(i, 2)) {
    AddClampedUInt16(&record->statistics.pairCounters[i], 1, 0, kCounterCap);
  }
}

// Only entry 1 is ever read back; entry 0 is counted but reads as 0.
int32_t GetStatisticsPair(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr && i == 1 ? record->statistics.pairCounters[1] : 0;
}

namespace {

// Taking the array by reference lets N follow its declaration, so the index check stays right if
// an array is resized. The amount may be negative, with 0 as the floor: 3 plus -5 leaves 0. A bad
// index returns 0, which a caller can't tell from a counter that stands at 0.
template <size_t N>
int32_t AddCapped(uint16_t (&counters)[N], int32_t i, int32_t amount, int32_t cap) {
  if (!InRange(i, static_cast<int32_t>(N))) return 0;
  return AddClampedUInt16(&counters[i], amount, 0, cap);
}

template <size_t N>
int32_t ReadCounter(const uint16_t (&counters)[N], int32_t i) {
  return InRange(i, static_cast<int32_t>(N)) ? counters[i] : 0;
}

}  // namespace

int32_t AddStatisticsSum(RealmPlayerRecord* record, int32_t i, int32_t amount) {
  return record != nullptr ? AddCapped(record->statistics.sums, i, amount, kCounterCap) : 0;
}

int32_t GetStatisticsSum(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr ? ReadCounter(record->statistics.sums, i) : 0;
}

int32_t AddStatisticsTally(RealmPlayerRecord* record, int32_t i, int32_t amount) {
  return record != nullptr ? AddCapped(record->statistics.tallies, i, amount, kCounterCap) : 0;
}

int32_t GetStatisticsTally(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr ? ReadCounter(record->statistics.tallies, i) : 0;
}

int32_t AddStatisticsLimited(RealmPlayerRecord* record, int32_t i, int32_t amount) {
  // Same path as the sums and tallies but with the lower cap: 590 plus 20 stops at 600.
  return record != nullptr ? AddCapped(record->statistics.limited, i, amount, kLimitedCap) : 0;
}

int32_t GetStatisticsLimited(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr ? ReadCounter(record->statistics.limited, i) : 0;
}

void ResetStatisticsLimited(RealmPlayerRecord* record, int32_t i) {
  if (record != nullptr && InRange(i, 3)) record->statistics.limited[i] = 0;
}

// Keeps the five largest values seen, in no order. With 50, 20, 40, 20, 30 stored, a 25 replaces
// the first 20 and gives 50, 25, 40, 20, 30.
void RecordTopFive(RealmPlayerRecord* record, uint16_t v) {
  if (record == nullptr) return;
  uint16_t* best = record->statistics.bestFive;
  uint16_t* smallest = std::min_element(best, best + 5);  // the first of equal ones
  // The comparison is strict, so a value equal to the smallest changes nothing and a 0 is never
  // recorded over the initial zeros. A value equal to a larger entry is stored again, as
  // duplicates are not looked for.
  if (*smallest < v) *smallest = v;
}

int32_t GetTopFive(const RealmPlayerRecord* record, int32_t i) {
  // The index is a storage position, not a rank: entry 0 need not be the largest, because
  // RecordTopFive overwrites in place.
  return record != nullptr ? ReadCounter(record->statistics.bestFive, i) : 0;
}

int32_t GetStatisticsStage(const RealmPlayerRecord* record) {
  return record != nullptr ? record->statistics.stage : 0;
}

void SetStatisticsStage(RealmPlayerRecord* record, int32_t value) {
  if (record != nullptr && value >= 0 && value <= 24) {
    record->statistics.stage = static_cast<uint8_t>(value);
  }
}

// ----------------------------------------------------------------- officers

int32_t GetRealmPlayerOfficer(const RealmPlayerRecord* record) {
  return record != nullptr ? record->playerOfficer : -1;
}

void SetRealmPlayerOfficer(RealmPlayerRecord* record, int32_t officer) {
  // Here -1 is refused, unlike in the officer pair, so this setter can replace the player officer
  // but cannot remove it.
  if (record != nullptr && officer >= 0 && officer <= kLastOfficer) {
    record->playerOfficer = static_cast<int16_t>(officer);
  }
}

// A missing singleton needs no test of its own: the null record passes through and comes back as
// -1.
int32_t GetPlayerOfficerIndex() { return GetRealmPlayerOfficer(GetRealmPlayerRecord()); }

int32_t GetSecondOfficer(const RealmPlayerRecord* record) {
  return record != nullptr ? record->secondOfficer : -1;
}

void SetSecondOfficer(RealmPlayerRecord* record, int16_t officer) {
  // Stored as given, without a range check, so the caller decides what is valid and
  // GetSecondOfficer returns the same value.
  if (record != nullptr) record->secondOfficer = officer;
}

void SetOfficerPairEntry(int32_t officer, int32_t index, RealmPlayerRecord* record) {
  if (record == nullptr || !InRange(index, 2) || !IsIdOrNone(officer, 0, kLastOfficer)) return;
  // Reported for each accepted write, also when officer is -1 and the entry is being emptied;
  // rejected arguments have already returned.
  ReportAchievementEvent(kAchievementOfficerPair);
  record->officerPair[index] = static_cast<int16_t>(officer);
}

int32_t GetOfficerPairEntry(const RealmPlayerRecord* record, int32_t index) {
  return record != nullptr && InRange(index, 2) ? record->officerPair[index] : -1;
}

int32_t FindFreePairEntry(const RealmPlayerRecord* record) {
  // 2 is one past the last entry and stands for no free entry, also for a null record.
  // SetOfficerPairEntry rejects index 2, so the result can be handed to it directly. Only -1
  // counts as free, not other negative values.
  if (record == nullptr) return 2;
  if (record->officerPair[0] == -1) return 0;
  if (record->officerPair[1] == -1) return 1;
  return 2;
}

int32_t GetOfficerListEntry(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr && InRange(i, kRealmOfficerListSize) ? record->officerList[i] : -1;
}

void SetOfficerListEntry(RealmPlayerRecord* record, int32_t i, int16_t officer) {
  // The value is not checked here, which is why RemoveFromOfficerList has to tell valid ids from
  // other entries.
  if (record != nullptr && InRange(i, kRealmOfficerListSize)) record->officerList[i] = officer;
}

// Works in two passes: the first blanks every copy of the officer, the second moves later ids
// forward and keeps their order. Removing 5 from 5, 7, 5, 9 gives -1, 7, -1, 9 and then 7, 9, -1,
// -1. Gaps that were there before are closed too, even when the officer is not found.
void RemoveFromOfficerList(int32_t officer, RealmPlayerRecord* record) {
  // An officer outside the valid ids ends the call before the second pass, so the list is not
  // compacted either.
  if (record == nullptr || officer < 0 || officer > kLastOfficer) return;
  int16_t* list = record->officerList;
  for (int32_t i = 0; i < kRealmOfficerListSize; ++i) {
    if (list[i] == officer) list[i] = -1;
  }
  // Entries that are neither an officer nor -1 stay where they are; only
  // valid ids move forward into the gaps.
  for (int32_t i = 0; i < kRealmOfficerListSize; ++i) {
    if (list[i] != -1) continue;
    for (int32_t j = i + 1; j < kRealmOfficerListSize; ++j) {
      // For the entries -1, 3000, 8 the search passes over 3000 and takes 8, which gives 8, 3000,
      // -1.
      if (list[j] >= 0 && list[j] <= kLastOfficer) {
        list[i] = list[j];
        list[j] = -1;
        // One id per gap: without the break the next valid id would overwrite list[i] and the one
        // just moved would be lost.
        break;
      }
    }
  }
}

// --------------------------------------------------------------- owned sets

void SetWeaponFlag(int32_t weaponId, RealmPlayerRecord* record, bool set) {
  if (record == nullptr || !InRange(weaponId, kRealmWeaponIds)) return;
  // Gaining a weapon is reported, losing one is not; the index has been checked by then, so the
  // event belongs to a real weapon id.
  if (set) ReportAchievementEvent(kAchievementOwnedWeapon);
  SetMasterBit(record, kOwnedWeapons, weaponId, set);
}

bool TestOwnedWeapon(const RealmPlayerRecord* record, int32_t weaponId) {
  return TestMasterBit(record, kOwnedWeapons, weaponId);
}

void SetEquipmentItemFlag(int32_t item, RealmPlayerRecord* record, bool set) {
  if (record == nullptr || !InRange(item, kRealmEquipItems)) return;
  // Follows the same order as SetWeaponFlag: check, report on setting only, then store.
  if (set) ReportAchievementEvent(kAchievementOwnedEquipItem);
  SetMasterBit(record, kOwnedEquipItems, item, set);
}

bool TestOwnedEquipItem(const RealmPlayerRecord* record, int32_t item) {
  return TestMasterBit(record, kOwnedEquipItems, item);
}

void SetBit81(RealmPlayerRecord* record, int32_t n) {
  SetMasterBit(record, kBits81, n, true);
}

bool TestBit81(const RealmPlayerRecord* record, int32_t n) {
  return TestMasterBit(record, kBits81, n);
}

// -------------------------------------------------- small lists and counters

int32_t GetSmallValue(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr && InRange(i, 5) ? record->smallValues[i] : 0;
}

void SetSmallValue(RealmPlayerRecord* record, int32_t i, int32_t value) {
  if (record != nullptr && InRange(i, 5) && value >= 0 && value <= kCounterCap) {
    record->smallValues[i] = static_cast<uint16_t>(value);
  }
}

void ClearSmallBlock(RealmPlayerRecord* record) {
  if (record == nullptr) return;
  // Only the two small arrays are emptied; the neighbouring single fields such as word and
  // sixRange keep their values.
  std::fill(std::begin(record->smallValues), std::end(record->smallValues), uint16_t{0});
  std::fill(std::begin(record->smallBytes), std::end(record->smallBytes), uint8_t{0});
}

int32_t GetRealmWord(const RealmPlayerRecord* record) { return record != nullptr ? record->word : 0; }

void SetRealmWord(RealmPlayerRecord* record, uint16_t value) {
  if (record != nullptr) record->word = value;
}

int32_t GetSixRange(const RealmPlayerRecord* record) {
  return record != nullptr ? record->sixRange : 0;
}

void SetSixRange(RealmPlayerRecord* record, int32_t value) {
  if (record != nullptr && value >= 0 && value <= 6) record->sixRange = static_cast<uint8_t>(value);
}

int32_t GetIdByte(const RealmPlayerRecord* record) { return record != nullptr ? record->idByte : -1; }

void SetIdByte(RealmPlayerRecord* record, int32_t value) {
  // The limit of 127 is the largest int8_t, so the narrowing cast loses nothing, and -1 empties
  // the field.
  if (record != nullptr && IsIdOrNone(value, 0, 127)) record->idByte = static_cast<int8_t>(value);
}

int32_t GetByteListEntry(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr && InRange(i, kRealmByteListSize) ? record->byteList[i] : -1;
}

void SetByteListEntry(RealmPlayerRecord* record, int32_t i, int32_t value) {
  if (record != nullptr && InRange(i, kRealmByteListSize) && IsIdOrNone(value, 0, 127)) {
    record->byteList[i] = static_cast<int8_t>(value);
  }
}

bool IsInByteList(int32_t value, const RealmPlayerRecord* record) {
  if (record == nullptr) return false;
  for (int8_t entry : record->byteList) {
    // Each entry is compared both as signed and as unsigned, so a byte held as -56 is found by -56
    // and by 200. An empty entry is -1 and therefore matches both -1 and 255; a caller asking for
    // a real id should not pass those.
    if (entry == value || static_cast<uint8_t>(entry) == value) return true;
  }
  return false;
}

void SetPlayerSupportAnimalItem(int32_t value) { SetIdByte(GetRealmPlayerRecord(), value); }

// The argument order is swapped on the way: callers give value then place, SetByteListEntry takes
// the index first.
void SetPlayerEquipItem(int32_t value, int32_t place) { SetByteListEntry(GetRealmPlayerRecord(), place, value); }

float GetByteAreaRatio(const RealmPlayerRecord* record, int32_t i) {
  if (record == nullptr || !InRange(i, 100)) return 0.0f;
  // The bytes are tenths: 15 reads as 1.5 and the largest byte, 255, as 25.5. SetByteAreaByte
  // takes the raw byte, so a caller must scale by ten before storing.
  return static_cast<float>(static_cast<double>(record->byteArea[i]) / 10.0);
}

void SetByteAreaByte(RealmPlayerRecord* record, int32_t i, uint8_t value) {
  if (record != nullptr && InRange(i, 100)) record->byteArea[i] = value;
}

namespace {

template <size_t N>
void SetByteCounter(uint8_t (&counters)[N], int32_t i, int32_t value) {
  // The value is tested before the cast, since 256 would otherwise be stored as 0. Out-of-range
  // input leaves the counter as it was.
  if (InRange(i, static_cast<int32_t>(N)) && value >= 0 && value <= 255) {
    counters[i] = static_cast<uint8_t>(value);
  }
}

template <size_t N>
int32_t GetByteCounter(const uint8_t (&counters)[N], int32_t i) {
  return InRange(i, static_cast<int32_t>(N)) ? counters[i] : 0;
}

}  // namespace

int32_t GetCounter128(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr ? GetByteCounter(record->counters128, i) : 0;
}

void SetCounter128(RealmPlayerRecord* record, int32_t i, int32_t value) {
  if (record != nullptr) SetByteCounter(record->counters128, i, value);
}

int32_t IncrementCounter128(RealmPlayerRecord* record, int32_t i) {
  if (record == nullptr) return 0;
  // Only null is handled here; the index goes on together with the array's length, so both must
  // come from the same array.
  return IncrementSaturating(record->counters128, std::size(record->counters128), i);
}

int32_t GetCounter16(const RealmPlayerRecord* record, int32_t i) {
  return record != nullptr ? GetByteCounter(record->counters16, i) : 0;
}

void SetCounter16(RealmPlayerRecord* record, int32_t i, int32_t value) {
  if (record != nullptr) SetByteCounter(record->counters16, i, value);
}

int32_t IncrementCounter16(RealmPlayerRecord* record, int32_t i) {
  if (record == nullptr) return 0;
  return IncrementSaturating(record->counters16, std::size(record->counters16), i);
}

int32_t GetSixByte(const RealmPlayerRecord* record, int32_t i) {
  // All six entries can be read, though only 0 and 2 have setters. A bad index gives 0, while
  // those two entries start at -1.
  return record != nullptr && InRange(i, 6) ? record->sixBytes[i] : 0;
}

void SetSixByteFirst(RealmPlayerRecord* record, int32_t value) {
  // The lower bound is just what an int8_t can hold, so negative values besides -1 are accepted
  // too. The upper bound is exclusive: 99 is stored and 100 is ignored.
  if (record != nullptr && value >= INT8_MIN && value < 100) {
    record->sixBytes[0] = static_cast<int8_t>(value);
  }
}

void SetSixByteThird(RealmPlayerRecord* record, int32_t value) {
  // Same shape as the first entry with a tighter top: 19 is the largest value stored.
  if (record != nullptr && value >= INT8_MIN && value < 20) {
    record->sixBytes[2] = static_cast<int8_t>(value);
  }
}

int32_t GetLastWord(const RealmPlayerRecord* record) {
  return record != nullptr ? record->lastWord : -1;
}

void SetLastWord(RealmPlayerRecord* record, int32_t value) {
  // Accepts 0 to 849, or -1 for none; 850 leaves the old word in place.
  if (record != nullptr && IsIdOrNone(value, 0, 849)) record->lastWord = static_cast<int16_t>(value);
}

// ------------------------------------------------------------ serialisation

namespace {

void SerializeResources(CArchive* archive, RealmPlayerResources* r) {
  // The counter block keeps its own order (0, 2, 1) and its own
  // all-or-nothing rule; the sticky failure flag carries a short stream to
  // the caller's single check.
  SerializeCounterBlock(archive, &r->counters);
  archive->SerializeArray(r->valuesA);
  archive->SerializeArray(r->valuesB);
  archive->SerializeU16(&r->count);
  archive->SerializeArray(r->bytes);
  archive->SerializeArray(r->choices);
  archive->SerializeArray(r->bytesD);
  archive->SerializeArray(r->bytesE);
  archive->SerializeByte(&r->lastByte);
}

// The order of these calls is the byte order of the save. Swapping two of them would still move
// the same number of bytes, but existing saves would then load into the wrong fields.
void SerializeStatistics(CArchive* archive, RealmPlayerStatistics* s) {
  archive->SerializeArray(s->counters);
  archive->SerializeArray(s->flags);
  archive->SerializeArray(s->scores);
  archive->SerializeArray(s->pairCounters);
  archive->SerializeArray(s->sums);
  archive->SerializeArray(s->bestFive);
  archive->SerializeArray(s->tallies);
  archive->SerializeArray(s->limited);
  archive->SerializeByte(&s->stage);
  archive->SerializeArray(s->spare);
}

}  // namespace

bool SerializeRealmPlayerRecord(CArchive* archive, RealmPlayerRecord* record) {
  // Has to precede the next statement, which dereferences the archive.
  if (archive == nullptr) return false;
  // Moved through a copy: a save cut short must not leave half a record.
  return SerializeThroughCopy(*archive, record, [&](RealmPlayerRecord& m) {
    // Everything in this body must go through m: a call that used record directly would bypass the
    // copy and could leave a partly loaded field behind. The sequence is the save layout, so it
    // must not follow a reordering of the struct.
    SerializePlayerBlock(archive, &m.player);
    SerializeResources(archive, &m.resources);
    archive->SerializeArray(m.valueBits);
    archive->SerializeByte(&m.valueByte);
    archive->SerializeArray(m.valueSpare);
    SerializeStatistics(archive, &m.statistics);
    archive->SerializeU16(&m.playerOfficer);
    archive->SerializeU16(&m.secondOfficer);
    archive->SerializeArray(m.officerPair);
    archive->SerializeArray(m.ownedWeapons);
    archive->SerializeArray(m.bits81);
    archive->SerializeArray(m.ownedEquipItems);
    archive->SerializeArray(m.officerList);
    archive->SerializeU16(&m.word);
    archive->SerializeByte(&m.sixRange);
    archive->SerializeByte(&m.idByte);
    archive->SerializeArray(m.byteList);
    archive->SerializeArray(m.byteArea);
    archive->SerializeArray(m.counters128);
    archive->SerializeArray(m.counters16);
    // The small block lies before the player officer in memory, but the save
    // has always carried it here.
    archive->SerializeArray(m.smallValues);
    archive->SerializeArray(m.smallBytes);
    archive->SerializeArray(m.sixBytes);
    archive->SerializeU16(&m.lastWord);
    // The tail has no accessor here but still travels, so its bytes survive a save and load and
    // the stream length stays fixed.
    archive->SerializeArray(m.tail);
  });
}
