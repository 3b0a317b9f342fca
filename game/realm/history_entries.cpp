/*
 * Records events for the chronology straight into the player block of the realm player record,
 * which every writer fetches anew through History(). List writers look for a free entry, through
 * AddNamedEntry or a like scan for the lands, and the single records are overwritten in place. In
 * the lists the officer or land field doubles as the mark of a used entry, so it takes only a
 * valid value. Nothing here removes or moves an entry, so a list that is full stays full as far as
 * these writers go.
 */
#include "game/realm/history_entries.h"

#include <cstring>

#include "game/data/state/officer_record.h"
#include "game/data/state/player_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kLands = 24;
constexpr int32_t kPositions = 10;

bool IsStamp(int32_t stamp) { return stamp >= 0 && stamp < kHistoryStampLimit; }
bool IsLand(int32_t land) { return land >= 0 && land < kLands; }

// Null without a realm player record; each public writer tests for that before it touches a field.
PlayerBlock* History() {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  return player != nullptr ? &player->player : nullptr;
}

void StoreStamp(uint16_t* field, int32_t stamp) {
  // The range is tested before the value is narrowed to 16 bits, so 65,536 is refused instead of
  // being stored as 0.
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

// An entry of (stamp, name, officer) in the first free entry of a list;
// the entry taken, -1 when the list is full. Without an officer the entry
// would stay free yet show its stamp in the chronology, so nothing is
// written.
int32_t AddNamedEntry(PlayerBlock* block, int16_t* officers, uint16_t* stamps, int32_t entries, PLAYER_BLOCK_TEXT_ID text,
                   int32_t stamp, const char* name, int32_t officer) {
  // Tested before the search, so a refused officer changes neither the stamp nor the name of the
  // free entry.
  if (!IsOfficer(officer)) return -1;
  const int32_t i = FirstFreeOfficerEntry(officers, entries);
  if (i < 0) return -1;
  StoreStamp(&stamps[i], stamp);
  // The name goes to text entry i, which keeps the texts parallel to the stamps and officers of
  // the list.
  SetPlayerBlockText(block, text, name, i);
  // Storing the officer is what marks the entry as used. He passed the test above, so the next
  // call moves on to a later free entry.
  officers[i] = static_cast<int16_t>(officer);
  return i;
}

// A single record of (stamp, name, officer), overwritten.
void SetNamedRecord(PlayerBlock* block, uint16_t* stamps, int16_t* officers, PLAYER_BLOCK_TEXT_ID text, int32_t stamp,
                    const char* name, int32_t officer) {
  // Stamp and officer are each tested on their own. A call with a valid stamp but no valid officer
  // renews the stamp and the name and keeps the officer already held.
  StoreStamp(stamps, stamp);
  SetPlayerBlockText(block, text, name);
  StoreOfficer(officers, officer);
}

}  // namespace

void AddLandEventEntry(int32_t stamp, int32_t land) {
  PlayerBlock* block = History();
  if (block == nullptr || !IsLand(land)) return;
  for (int32_t i = 0; i < kPlayerBlockListEntries; ++i) {
    // Any value outside 0..23 marks a free entry. A land already listed is not looked for, so two
    // events in one land take two entries.
    if (IsLand(block->listASecond[i])) continue;
    StoreStamp(&block->listAFirst[i], stamp);
    block->listASecond[i] = static_cast<uint8_t>(land);
    return;
  }
}

void AddOfficerEventEntry(int32_t stamp, const char* name, int32_t officer, int32_t position) {
  PlayerBlock* block = History();
  if (block == nullptr) return;
  const int32_t i = AddNamedEntry(block, block->listAOfficers, block->listAThird, kPlayerBlockListEntries,
                                  PLAYER_BLOCK_LIST_A_NAME, stamp, name, officer);
  // The test of i matters because a full list gives -1, which would index before the array.
  // Position 9 or -1 is stored; 10 leaves the byte as it was, and the entry stays taken.
  if (i >= 0 && position >= -1 && position < kPositions) block->listASixth[i] = static_cast<int8_t>(position);
}

void AddOfficerLandEventEntry(int32_t stamp, const char* name, int32_t officer, int32_t land) {
  PlayerBlock* block = History();
  if (block == nullptr) return;
  const int32_t i = AddNamedEntry(block, block->listBOfficers, block->listBFirst, kPlayerBlockListEntries,
                                  PLAYER_BLOCK_LIST_B_NAME, stamp, name, officer);
  // The entry is already taken at this point, so an invalid land does not undo it.
  if (i >= 0 && IsLand(land)) block->listBFourth[i] = static_cast<uint8_t>(land);
}

void AddPairRecordEntry(int32_t stamp, const char* name, int32_t officer) {
  if (PlayerBlock* block = History()) {
    // Once both entries hold an officer, a third call is dropped; it does not push out the first.
    AddNamedEntry(block, block->pairOfficers, block->pairValues, kPairRecordEntries, PLAYER_BLOCK_PAIR_NAME, stamp, name,
                  officer);
  }
}

void AddFourRecordEntry(int32_t stamp, const char* name, int32_t officer) {
  if (PlayerBlock* block = History()) {
    AddNamedEntry(block, block->quadOfficers, block->quadValues, kFourRecordEntries, PLAYER_BLOCK_QUAD_NAME, stamp, name,
                  officer);
  }
}

void SetSingleRecord1(int32_t stamp, const char* name, int32_t officer) {
  if (PlayerBlock* block = History()) SetNamedRecord(block, &block->valueA, &block->officerA, PLAYER_BLOCK_NAME_A, stamp, name, officer);
}

void SetSingleRecord2(int32_t stamp, const char* data) {
  PlayerBlock* block = History();
  if (block == nullptr) return;
  StoreStamp(&block->valueB, stamp);
  // The data runs over the name field into the three bytes after it.
  static_assert(sizeof(block->nameB) + sizeof(block->spareB) == kSingleRecord2DataBytes);
  // Zeroed first so that a short name clears what the record held before: three letters are
  // followed by thirteen zero bytes.
  char bytes[kSingleRecord2DataBytes] = {};
  if (data != nullptr) {
    // A text of sixteen or more characters fills the whole buffer and leaves no terminator in it.
    for (int32_t i = 0; i < kSingleRecord2DataBytes && data[i] != '\0'; ++i) bytes[i] = data[i];
  }
  // The buffer is split over two fields, so it takes two copies. The assertion above ties their
  // sizes to the buffer, so the second copy ends exactly at its last byte.
  std::memcpy(block->nameB, bytes, sizeof(block->nameB));
  std::memcpy(block->spareB, bytes + sizeof(block->nameB), sizeof(block->spareB));
}

void SetSingleRecord3(int32_t stamp, const char* name, int32_t officer) {
  if (PlayerBlock* block = History()) SetNamedRecord(block, &block->valueC, &block->officerC, PLAYER_BLOCK_NAME_C, stamp, name, officer);
}

void SetValueRowEntry(int32_t index, int32_t value) {
  PlayerBlock* block = History();
  // The value must pass the same range test as a stamp: 999 is stored, 1,000 leaves the entry
  // unchanged.
  if (block == nullptr || index < 0 || index >= kValueRowEntries || !IsStamp(value)) return;
  block->values256[index] = static_cast<uint16_t>(value);
}
