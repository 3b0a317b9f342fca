// The condition of each achievement, tested on the game data when its event
// arrived. Conditions over realm records that this program does not keep
// yet (the realm progress record, the realm's 40- and 100-entry tables, the
// life-title table, the influence counts) do not hold until those records
// exist.

#include <cstring>

#include "game/app/achievements.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/realm_player_record.h"

namespace {

constexpr int32_t kFirstEditOfficer = 850;
constexpr int32_t kLastEditOfficer = 1699;
constexpr int32_t kLastOfficer = 2102;
constexpr int32_t kFlagBytesRead = 83;

const GameProgressCopy* Progress() { return SelectProgressCopy(GetGameProgressData(), false); }

bool IsEditOfficer(int32_t officer) { return officer >= kFirstEditOfficer && officer <= kLastEditOfficer; }

bool AllFlagBytesHave(int32_t bit) {
  const GameProgressCopy* copy = Progress();
  if (copy == nullptr) return false;
  for (int32_t n = 0; n < kFlagBytesRead; ++n) {
    if (!TestProgressFlagByte(copy, n, bit)) return false;
  }
  return true;
}

bool PlayerIsEditOfficer() {
  const RealmPlayerRecord* realm = GetRealmPlayerRecord();
  return realm != nullptr && IsEditOfficer(realm->playerOfficer);
}

bool TestBit(const uint32_t* words, int32_t n) { return (words[n >> 5] >> (n & 31) & 1u) != 0; }

// Every index 0..last, but the listed ones, set in `set` of the progress data.
template <size_t N>
bool AllSetExcept(PROGRESS_SET_ID set, int32_t last, const int32_t (&skipped)[N]) {
  const GameProgressCopy* copy = Progress();
  if (copy == nullptr) return false;
  for (int32_t n = 0; n <= last; ++n) {
    bool skip = false;
    for (int32_t s : skipped) skip = skip || s == n;
    if (!skip && !TestProgressFlag(copy, set, n)) return false;
  }
  return true;
}

bool EnoughOwnedEquipment() {
  const RealmPlayerRecord* realm = GetRealmPlayerRecord();
  if (realm == nullptr) return false;
  int32_t owned = 0;
  for (int32_t n = 0; n < 46; ++n) owned += TestBit(realm->ownedEquipItems, n) ? 1 : 0;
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
  if (realm == nullptr) return false;
  int32_t listed = 0;
  for (int16_t officer : realm->officerList) listed += officer >= 0 && officer <= kLastOfficer ? 1 : 0;
  return listed >= 3;
}

bool AnyLevelOfSix() {
  const RealmPlayerRecord* realm = GetRealmPlayerRecord();
  if (realm == nullptr) return false;
  for (uint8_t level : realm->counters16) {
    if (level >= 6) return true;
  }
  return false;
}

}  // namespace

bool TestAchievementCondition(int32_t id) {
  const GameProgressCopy* copy = Progress();
  switch (id) {
    case 4: return copy != nullptr && copy->countB >= 100;
    case 5: return EnoughOwnedEquipment();
    case 6: return PlayerIsEditOfficer() && AllFlagBytesHave(1);
    case 7: return copy != nullptr && copy->word36292 >= 10000;
    case 8: {
      static constexpr int32_t kSkipped[] = {27, 46, 58};
      return AllSetExcept(PROGRESS_SET_CALENDAR_100, 70, kSkipped);
    }
    case 9: return copy != nullptr && GetProgressCountA(copy) >= 5;
    case 10: return AllFlagBytesHave(0);
    case 11: {
      static constexpr int32_t kSkipped[] = {16, 17};
      return AllSetExcept(PROGRESS_SET_GALLERY_EVENT, 18, kSkipped);
    }
    case 12: return copy != nullptr && GetProgressCountA(copy) > 0;
    case 13: return PlayerIsEditOfficer();
    case 33: return EveryEditKindUsed();
    case 44: return ThreeListedOfficers();
    case 45: return AnyLevelOfSix();
    // Ids whose event alone unlocks them.
    case 18: case 19: case 20: case 21: case 25: case 27: case 28: case 29: case 30: case 31:
    case 32: case 35: case 36: case 37: case 38: case 40: case 43: case 46: case 47:
      return true;
    // Conditions over records this program does not keep yet, and "COMPLETE",
    // which only the store client sets.
    default: return false;
  }
}
