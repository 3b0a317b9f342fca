// The condition of each achievement, tested on the game data when its event
// arrived: the progress data, the edit data and the realm's records (read
// through the realm's accessors). A record that does not exist makes its
// condition fail.

#include <cstring>
#include <utility>

#include "game/app/achievements.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/running_mode_hook.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_record28.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_progress.h"

namespace {

constexpr int32_t kFirstEditOfficer = 850;
constexpr int32_t kLastEditOfficer = 1699;
constexpr int32_t kFlagBytesRead = 83;

const GameProgressCopy* Progress() { return SelectProgressCopy(GetGameProgressData(), false); }

bool IsEditOfficer(int32_t officer) { return officer >= kFirstEditOfficer && officer <= kLastEditOfficer; }
bool RealmRunning() { return GetRunningMode() == kRunningModeRealm; }

bool AllFlagBytesHave(int32_t bit) {
  const GameProgressCopy* copy = Progress();
  if (copy == nullptr) return false;
  for (int32_t n = 0; n < kFlagBytesRead; ++n) {
    if (!TestProgressFlagByte(copy, n, bit)) return false;
  }
  return true;
}

bool PlayerIsEditOfficer() { return GetRealmPlayerRecord() != nullptr && IsEditOfficer(GetPlayerOfficerIndex()); }

// Every index 0..last, but the listed ones, set in `set` of the progress
// data or found by `realmSide`.
template <size_t N, typename RealmSide>
bool AllSetExcept(PROGRESS_SET_ID set, int32_t last, const int32_t (&skipped)[N], RealmSide realmSide) {
  const GameProgressCopy* copy = Progress();
  if (copy == nullptr) return false;
  for (int32_t n = 0; n <= last; ++n) {
    bool skip = false;
    for (int32_t s : skipped) skip = skip || s == n;
    if (!skip && !TestProgressFlag(copy, set, n) && !realmSide(n)) return false;
  }
  return true;
}

// Every row 0..rows-1 that some position may take (its position mask is not
// 0) is unlocked in `set` of the progress data or, while the realm runs, in
// the realm player record's own set. False without the progress data, and
// false when no row is takable: a table that exists but holds no data (the
// realm master file not loaded, or loading it failed) proves nothing, and a
// store cannot take an achievement back.
template <typename PositionMask, typename RealmSide>
bool AllTakableRowsUnlocked(PROGRESS_SET_ID set, int32_t rows, PositionMask positionMask, RealmSide realmSide) {
  const GameProgressCopy* copy = Progress();
  if (copy == nullptr) return false;
  const RealmPlayerRecord* realm = RealmRunning() ? GetRealmPlayerRecord() : nullptr;
  int32_t takable = 0;
  for (int32_t n = 0; n < rows; ++n) {
    if (positionMask(n) == 0) continue;
    ++takable;
    if (TestProgressFlag(copy, set, n)) continue;
    if (realm == nullptr || !realmSide(realm, n)) return false;
  }
  return takable > 0;
}

bool AllTraitsUnlocked() {
  if (GetRealmTable0() == nullptr) return false;
  return AllTakableRowsUnlocked(PROGRESS_SET_REALM_100, kRealmWayOfLifeRows, &GetWayOfLifePositionMask,
                                &TestValueBlockFlag);
}

bool AllLifeTitlesUnlocked() {
  if (GetWorkRecord28Table() == nullptr) return false;
  return AllTakableRowsUnlocked(PROGRESS_SET_REALM_256, kRealmLifeTitleRows, &GetLifeTitlePositionMask,
                                &TestPlayerFlag256);
}

// The player's family holds the player's influence: officer 1700 and the
// first two of the player's three partner slots serve it, and the
// influence counts exactly them and the player (and the third partner when
// there is one).
bool FamilyInfluence() {
  const RealmPlayerRecord* realm = GetRealmPlayerRecord();
  if (realm == nullptr) return false;
  const int32_t first = GetSecondOfficer(realm);
  if (!HasPartnerInPlay() && !IsOfficerInPlay(first) && !IsOfficer1700InPlay()) return false;
  const int32_t influence = GetPlayerOfficerValue();
  if (influence < 0) return false;
  int32_t family[4] = {kRealmOfficer1700, first, GetPartnerSlot(0), GetPartnerSlot(1)};
  if (!IsOfficer(family[2]) && IsOfficer(family[3])) std::swap(family[2], family[3]);
  for (int32_t n = 0; n < 3; ++n) {
    if (!IsOfficer(family[n]) || GetOfficerInfluence(family[n]) != influence) return false;
  }
  return CountInfluenceOfficers(influence) == (IsOfficer(family[3]) ? 5 : 4);
}

// The player officer's stored value band equals `band`, read as stored.
bool PlayerValueBandIs(int32_t band) {
  return GetRealmPlayerRecord() != nullptr && GetOfficerStoredValueBand(GetPlayerOfficerIndex()) == band;
}

bool LargeInfluence() {
  const int32_t influence = GetPlayerOfficerValue();
  return influence >= 0 && CountInfluenceOfficers(influence) >= 20;
}

bool EnoughOwnedEquipment() {
  const RealmPlayerRecord* realm = GetRealmPlayerRecord();
  if (realm == nullptr) return false;
  int32_t owned = 0;
  for (int32_t n = 0; n < 46; ++n) owned += TestOwnedEquipItem(realm, n) ? 1 : 0;
  return owned >= 30;
}

// Byte 0, bit 0 of a record marks it used.
template <typename Record>
bool AnyUsed(const Record* (*get)(const EditDataBlock*, int32_t), const EditDataBlock* block,
             int32_t count) {
  for (int32_t n = 0; n < count; ++n) {
    const Record* record = get(block, n);
    uint8_t first = 0;
    if (record != nullptr) std::memcpy(&first, record, 1);
    if ((first & 1u) != 0) return true;
  }
  return false;
}

bool EveryEditKindUsed() {
  const EditDataBlock* block = GetEditDataBlock();
  if (block == nullptr) return false;
  const EditOfficerRecord* (*officer)(const EditDataBlock*, int32_t) = &GetEditOfficerRecord;
  const EditHorseRecord* (*horse)(const EditDataBlock*, int32_t) = &GetEditHorse;
  const EditSoldierRecord* (*soldier)(const EditDataBlock*, int32_t) = &GetEditSoldier;
  const EditFlagRecord* (*flag)(const EditDataBlock*, int32_t) = &GetEditFlag;
  return AnyUsed(officer, block, 850) && AnyUsed(horse, block, 150) && AnyUsed(soldier, block, 50) &&
         AnyUsed(flag, block, 20);
}

bool ThreeListedOfficers() {
  const RealmPlayerRecord* realm = GetRealmPlayerRecord();
  int32_t listed = 0;
  for (int32_t k = 0; k < kRealmOfficerListSize; ++k) listed += IsOfficer(GetOfficerListEntry(realm, k)) ? 1 : 0;
  return listed >= 3;
}

bool AnyLevelOfSix() {
  const RealmPlayerRecord* realm = GetRealmPlayerRecord();
  for (int32_t k = 0; k < 16; ++k) {
    if (GetCounter16(realm, k) >= 6) return true;
  }
  return false;
}

}  // namespace

bool TestAchievementCondition(int32_t id) {
  const GameProgressCopy* copy = Progress();
  switch (id) {
    case 1: return GetRealmDifficulty() == 4;
    case 2: return AllTraitsUnlocked();
    case 3: return AllLifeTitlesUnlocked();
    case 4: return copy != nullptr && copy->countB >= 100;
    case 5: return EnoughOwnedEquipment();
    case 6: return PlayerIsEditOfficer() && AllFlagBytesHave(1);
    case 7: return copy != nullptr && copy->word36292 >= 10000;
    case 8: {
      static constexpr int32_t kSkipped[] = {27, 46, 58};
      return AllSetExcept(PROGRESS_SET_CALENDAR_100, 70, kSkipped, &TestRealmCategory);
    }
    case 9: return copy != nullptr && GetProgressCountA(copy) >= 5;
    case 10: return AllFlagBytesHave(0);
    case 11: {
      static constexpr int32_t kSkipped[] = {16, 17};
      const bool realm = RealmRunning();
      return AllSetExcept(PROGRESS_SET_GALLERY_EVENT, 18, kSkipped,
                          [realm](int32_t n) { return realm && IsUnlockRecordSet(n); });
    }
    case 12: return copy != nullptr && GetProgressCountA(copy) > 0;
    case 13: return PlayerIsEditOfficer();
    case 14: return IsUnlockRecordSet(3);
    case 15: return IsUnlockRecordSet(5);
    case 16: return IsUnlockRecordSet(4);
    case 17: return IsUnlockRecordSet(2);
    case 22: return FamilyInfluence();
    case 23: return TestRealmProgressBit(REALM_PROGRESS_B1, 0);
    case 24: return GetRealmProgressByte(REALM_PROGRESS_B2) > 0;
    case 26: return (GetRealmProgressByte(REALM_PROGRESS_B3) & 0x0F) == 0x0F;
    case 33: return EveryEditKindUsed();
    case 34: return GetRealmProgressByte(REALM_PROGRESS_B4) >= 100;
    case 39: return LargeInfluence();
    case 41: return PlayerValueBandIs(0);
    case 42: return PlayerValueBandIs(4);
    case 44: return ThreeListedOfficers();
    case 45: return AnyLevelOfSix();
    // Ids whose event alone unlocks them.
    case 18: case 19: case 20: case 21: case 25: case 27: case 28: case 29: case 30: case 31:
    case 32: case 35: case 36: case 37: case 38: case 40: case 43: case 46: case 47:
      return true;
    // "COMPLETE", which only the store client sets, and ids outside the table.
    default: return false;
  }
}
