#include "game/realm/history_entries.h"

#include <cstring>

#include "game/data/state/player_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kLands = 24;
constexpr int32_t kPositions = 10;

bool IsStamp(int32_t stamp) { return stamp >= 0 && stamp < kHistoryStampLimit; }
bool IsLand(int32_t land) { return land >= 0 && land < kLands; }

PlayerBlock* History() {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  return player != nullptr ? &player->player : nullptr;
}

void StoreStamp(uint16_t* field, int32_t stamp) {
  if (IsStamp(stamp)) *field = static_cast<uint16_t>(stamp);
}

void StoreOfficer(int16_t* field, int32_t officer) {
  if (IsOfficer(officer)) *field = static_cast<int16_t>(officer);
}

// The first entry of an officer list whose officer is none; -1 when every
// entry is used. The entry stays free until an officer is stored in it.
int32_t FirstFreeOfficerEntry(const int16_t* officers, int32_t entries) {
  for (int32_t i = 0; i < entries; ++i) {
    if (!IsOfficer(officers[i])) return i;
  }
  return -1;
}

}  // namespace

void AddLandEventEntry(int32_t stamp, int32_t land) {
  PlayerBlock* block = History();
  if (block == nullptr || !IsLand(land)) return;
  for (int32_t i = 0; i < kPlayerBlockListEntries; ++i) {
    if (IsLand(block->listASecond[i])) continue;
    StoreStamp(&block->listAFirst[i], stamp);
    block->listASecond[i] = static_cast<uint8_t>(land);
    return;
  }
}

void AddOfficerEventEntry(int32_t stamp, const char* name, int32_t officer, int32_t position) {
  PlayerBlock* block = History();
  if (block == nullptr) return;
  const int32_t i = FirstFreeOfficerEntry(block->listAOfficers, kPlayerBlockListEntries);
  if (i < 0) return;
  StoreStamp(&block->listAThird[i], stamp);
  SetPlayerBlockText(block, PLAYER_BLOCK_LIST_A_NAME, name, i);
  StoreOfficer(&block->listAOfficers[i], officer);
  if (position >= -1 && position < kPositions) block->listASixth[i] = static_cast<int8_t>(position);
}

void AddPairRecordEntry(int32_t stamp, const char* name, int32_t officer) {
  PlayerBlock* block = History();
  if (block == nullptr) return;
  const int32_t i = FirstFreeOfficerEntry(block->pairOfficers, kPairRecordEntries);
  if (i < 0) return;
  StoreStamp(&block->pairValues[i], stamp);
  SetPlayerBlockText(block, PLAYER_BLOCK_PAIR_NAME, name, i);
  StoreOfficer(&block->pairOfficers[i], officer);
}

void AddFourRecordEntry(int32_t stamp, const char* name, int32_t officer) {
  PlayerBlock* block = History();
  if (block == nullptr) return;
  const int32_t i = FirstFreeOfficerEntry(block->quadOfficers, kFourRecordEntries);
  if (i < 0) return;
  StoreStamp(&block->quadValues[i], stamp);
  SetPlayerBlockText(block, PLAYER_BLOCK_QUAD_NAME, name, i);
  StoreOfficer(&block->quadOfficers[i], officer);
}

void SetSingleRecord1(int32_t stamp, const char* name, int32_t officer) {
  PlayerBlock* block = History();
  if (block == nullptr) return;
  StoreStamp(&block->valueA, stamp);
  SetPlayerBlockText(block, PLAYER_BLOCK_NAME_A, name);
  StoreOfficer(&block->officerA, officer);
}

void SetSingleRecord2(int32_t stamp, const char* data) {
  PlayerBlock* block = History();
  if (block == nullptr) return;
  StoreStamp(&block->valueB, stamp);
  // The data runs over the name field into the three bytes after it.
  static_assert(sizeof(block->nameB) + sizeof(block->spareB) == kSingleRecord2DataBytes);
  char bytes[kSingleRecord2DataBytes] = {};
  if (data != nullptr) {
    for (int32_t i = 0; i < kSingleRecord2DataBytes && data[i] != '\0'; ++i) bytes[i] = data[i];
  }
  std::memcpy(block->nameB, bytes, sizeof(block->nameB));
  std::memcpy(block->spareB, bytes + sizeof(block->nameB), sizeof(block->spareB));
}

void SetSingleRecord3(int32_t stamp, const char* name, int32_t officer) {
  PlayerBlock* block = History();
  if (block == nullptr) return;
  StoreStamp(&block->valueC, stamp);
  SetPlayerBlockText(block, PLAYER_BLOCK_NAME_C, name);
  StoreOfficer(&block->officerC, officer);
}

void SetValueRowEntry(int32_t index, int32_t value) {
  PlayerBlock* block = History();
  if (block == nullptr || index < 0 || index >= kValueRowEntries || !IsStamp(value)) return;
  block->values256[index] = static_cast<uint16_t>(value);
}
