/*
 * Fills a calendar slot with a request for one land and reads such slots back. The request kind
 * selects a definition record, whose bytes give the grade, a mask of allowed places and the kinds
 * of reward. From these the place is settled first, then the reward, then the shuffled options,
 * each step drawing from the shared generator, so their order affects the outcome. Choices that
 * find nothing leave parts of the slot as they were, so a reader has to check the kind bytes
 * before trusting the words.
 */
#include "game/realm/land_request_assignment.h"

#include <cstring>
#include <utility>

#include "engine/core/shared_random.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/work_record80.h"
#include "game/realm/land_requests.h"
#include "game/realm/realm_accessors.h"

namespace {

// Slot layout: word i, then the bytes after the seven words.
constexpr int32_t kWordRequester = 0;
constexpr int32_t kWordGrade = 1;
constexpr int32_t kWordPlace = 2;
constexpr int32_t kWordRewardId = 3;
// The first of the option words; option i is in word 4 + i.
constexpr int32_t kWordOptions = 4;
// Bytes 0 and 1 are the word no request rule writes.
constexpr int32_t kByteRewardKind = 2;
constexpr int32_t kByteRequestKind = 3;

// The request definitions are the 80-byte records of table 6 of the realm
// master file; the fields the assignment reads, by byte offset.
constexpr size_t kDefinitionOfficerClass = 8;
constexpr size_t kDefinitionGrade = 9;
constexpr size_t kDefinitionPlaceMask = 16;
constexpr size_t kDefinitionRewardFlags = 20;
constexpr size_t kDefinitionMaxRank = 78;
constexpr uint8_t kRewardFlagWeapon = 0x01;
constexpr uint8_t kRewardFlagItem = 0x04;

constexpr int32_t kNeighbourCount = 5;
constexpr int32_t kItemRewardFlag = 1;    // bit of the item's flag byte
constexpr int32_t kWeaponRewardFlag = 3;  // bit of the weapon's flag byte
constexpr int32_t kWeaponRanks = 8;

struct RequestDefinition {
  int32_t grade;
  uint32_t placeMask;
  uint8_t rewardFlags;
  int32_t maxRank;
};

// Works on a byte copy, so fields can be read at offsets without regard to alignment or to the
// record's declared type. The maximum rank is read as signed: a byte of 0xFF gives -1, which lets
// PickWeapon accept just the weapons whose rank is -1.
RequestDefinition ReadDefinition(const StrategyEventRecord* record) {
  uint8_t bytes[sizeof(StrategyEventRecord)];
  std::memcpy(bytes, record, sizeof bytes);
  RequestDefinition definition{};
  definition.grade = bytes[kDefinitionGrade];
  std::memcpy(&definition.placeMask, bytes + kDefinitionPlaceMask, sizeof definition.placeMask);
  definition.rewardFlags = bytes[kDefinitionRewardFlags];
  definition.maxRank = static_cast<int8_t>(bytes[kDefinitionMaxRank]);
  return definition;
}

// Bit n of the mask allows place n; a mask of 0x10000004 allows places 2 and 28. The range test
// comes first because shifting by a negative count or by 32 and more is undefined.
bool MaskAllows(uint32_t mask, int32_t place) { return place >= 0 && place < 32 && (mask >> place & 1u) != 0; }

void StoreWord(RealmCalendarSlot* slot, int32_t word, int32_t value) {
  // Goes through int16_t so that -1 is kept as 0xFFFF, which ReadLandRequest turns back into -1.
  slot->words[word] = static_cast<uint16_t>(static_cast<int16_t>(value));
}

// Fisher-Yates from the top down on the shared generator.
void Shuffle(int32_t* values, int32_t count) {
  // Five values take four draws; a list of one or none takes no draw.
  for (int32_t m = count; m >= 2; --m) {
    const auto j = static_cast<int32_t>(RandomInt(static_cast<uint32_t>(m)));
    std::swap(values[j], values[m - 1]);
  }
}

// count must be above 0; both callers return before this when they have no candidates.
int32_t Draw(const int32_t* values, int32_t count) { return values[RandomInt(static_cast<uint32_t>(count))]; }

// A grade outside 0..7 counts as rank -1 and so passes every limit from -1 up: a weapon of grade 9
// is accepted even with a maximum rank of 0.
int32_t WeaponRank(const WeaponRecord* weapon) {
  return weapon->grade >= 0 && weapon->grade < kWeaponRanks ? weapon->grade : -1;
}

bool PickItem(int32_t* id) {
  const EquipItemTable* table = GetEquipItemTable();
  if (table == nullptr) return false;
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  int32_t candidates[kEquipItemRecordCount];
  int32_t count = 0;
  for (int32_t item = 0; item < kEquipItemRecordCount; ++item) {
    if (!TestEquipItemFlag(GetTable128Entry(table, item), kItemRewardFlag)) continue;
    // Leaves out what the player already has and what a request already offers, so that the same
    // item is not promised twice.
    if (TestOwnedEquipItem(player, item) || IsItemOfferedByRequest(item)) continue;
    candidates[count++] = item;
  }
  // On false, id is untouched and no draw has been made.
  if (count == 0) return false;
  *id = Draw(candidates, count);
  return true;
}

// The listed weapons are those whose flag bit 3 is set, in id order.
bool PickWeapon(int32_t maxRank, int32_t* id) {
  WeaponTable* table = GetWeaponTable();
  if (table == nullptr) return false;
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  int32_t candidates[kWeaponCount];
  int32_t count = 0;
  for (int32_t weapon = 0; weapon < kWeaponCount; ++weapon) {
    const WeaponRecord* record = GetWeaponRecord(table, weapon);
    // The rank limit is inclusive: with maxRank 3, ranks up to 3 are listed.
    if (!TestWeaponRecordFlag(record, kWeaponRewardFlag) || WeaponRank(record) > maxRank) continue;
    if (TestOwnedWeapon(player, weapon) || IsWeaponOfferedByRequest(weapon)) continue;
    candidates[count++] = weapon;
  }
  if (count == 0) return false;
  *id = Draw(candidates, count);
  return true;
}

// Tries the land itself, then its allowed neighbours, then the two fixed places. When the mask
// allows none of them, the place word keeps its earlier value.
void AssignPlace(RealmCalendarSlot* slot, uint32_t mask, int32_t land) {
  // The mask has 32 bits, so an allowed bit alone does not show that the number is a land.
  if (MaskAllows(mask, land) && land < kRealmCalendarLands) {
    StoreWord(slot, kWordPlace, land);
    return;
  }
  int32_t neighbours[kNeighbourCount];
  int32_t count = 0;
  const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
  for (int32_t i = 0; side != nullptr && i < kNeighbourCount; ++i) {
    const int32_t neighbour = side->five[i];
    if (neighbour >= 0 && neighbour < kRealmCalendarLands && MaskAllows(mask, neighbour)) neighbours[count++] = neighbour;
  }
  if (count > 0) {
    // Shuffles the whole list though just its first entry is used. Three neighbours cost two draws
    // here; a single pick would cost one and shift every later result of the shared generator.
    Shuffle(neighbours, count);
    StoreWord(slot, kWordPlace, neighbours[0]);
  } else if (MaskAllows(mask, kLandRequestPlace28)) {
    StoreWord(slot, kWordPlace, kLandRequestPlace28);
  } else if (MaskAllows(mask, kLandRequestPlace29)) {
    StoreWord(slot, kWordPlace, kLandRequestPlace29);
  }
}

// An item goes before a weapon. With both flags set, the weapon is tried just when no item can be
// offered, so at most one reward is stored.
void AssignReward(RealmCalendarSlot* slot, const RequestDefinition& definition) {
  int32_t id = -1;
  if ((definition.rewardFlags & kRewardFlagItem) != 0 && PickItem(&id)) {
    slot->bytes[kByteRewardKind] = kRequestRewardItem;
    StoreWord(slot, kWordRewardId, id);
    return;
  }
  if ((definition.rewardFlags & kRewardFlagWeapon) != 0 && PickWeapon(definition.maxRank, &id)) {
    slot->bytes[kByteRewardKind] = kRequestRewardWeapon;
    StoreWord(slot, kWordRewardId, id);
    return;
  }
  // The reward id word is not cleared here, so it has a meaning only when the reward kind says
  // item or weapon.
  slot->bytes[kByteRewardKind] = kRequestRewardNone;
}

}  // namespace

// ------------------------------------------------------------ the slot's fields

LandRequestFields ReadLandRequest(const RealmCalendarSlot* slot) {
  // A missing slot reads as -1 throughout. For a real slot the two kinds are unsigned bytes, so
  // they come back as 0..255 and never as -1.
  if (slot == nullptr) return {-1, -1, -1, -1, {-1, -1, -1}, -1, -1};
  auto word = [slot](int32_t i) { return static_cast<int32_t>(static_cast<int16_t>(slot->words[i])); };
  LandRequestFields fields{};
  fields.requester = word(kWordRequester);
  fields.grade = word(kWordGrade);
  fields.place = word(kWordPlace);
  fields.rewardId = word(kWordRewardId);
  for (int32_t i = 0; i < kLandRequestOptions; ++i) fields.options[i] = word(kWordOptions + i);
  fields.rewardKind = slot->bytes[kByteRewardKind];
  fields.requestKind = slot->bytes[kByteRequestKind];
  return fields;
}

// False leaves `out` untouched. The record is copied into the other 80-byte layout to reach its
// fields by name, and the size assertion stops the build if the two layouts ever differ in size.
bool ReadRequestKindChanges(int32_t kind, RequestKindChanges* out) {
  const StrategyEventRecord* record = GetRealmRecord64(kind);
  if (record == nullptr || out == nullptr) return false;
  static_assert(sizeof(StrategyEventRecord) == sizeof(WorkRecord80));
  WorkRecord80 row;
  std::memcpy(&row, record, sizeof row);
  std::memcpy(&out->reward, &row.block, sizeof out->reward);
  out->merit = row.valueB;
  out->virtue = row.valueC;
  out->friendship = row.valueD;
  out->landValue = row.valueE;
  return true;
}

// A kind byte at or above kLandRequestKinds marks a slot without a request. The byte is unsigned,
// so 0xFF counts as 255, not -1.
bool IsLandRequestSet(const RealmCalendarSlot* slot) {
  return slot != nullptr && slot->bytes[kByteRequestKind] < kLandRequestKinds;
}

int32_t GetLandRequestOfficerClass(int32_t kind) {
  const StrategyEventRecord* record = GetRealmRecord64(kind);
  if (record == nullptr) return -1;
  uint8_t bytes[sizeof(StrategyEventRecord)];
  std::memcpy(bytes, record, sizeof bytes);
  // Read as signed, so a stored 0xFF gives -1, the same answer as for a kind without a record.
  return static_cast<int8_t>(bytes[kDefinitionOfficerClass]);
}

// ---------------------------------------------------- the offered-reward tests

bool IsWeaponOfferedByRequest(int32_t id) { return FindSlotByTargetKind0(id, nullptr); }

bool IsItemOfferedByRequest(int32_t id) { return FindSlotByTargetKind2(id, nullptr); }

// ------------------------------------------------------------- the assignment

void AssignLandRequest(RealmCalendarSlot* slot, const LandRequestCandidate& candidate, int32_t land) {
  if (slot == nullptr) return;
  // -1 is stored as a requester in its own right; any other number that is no officer leaves the
  // word as it was.
  if (candidate.requester == -1 || IsOfficer(candidate.requester)) {
    StoreWord(slot, kWordRequester, candidate.requester);
  }
  // The requester has been written by this point, so an unknown kind still changes that one word.
  if (candidate.kind < 0 || candidate.kind >= kLandRequestKinds) return;
  // Stored before the definition is looked up: without a record the slot has its new kind, while
  // grade, place, reward and options keep their earlier values.
  slot->bytes[kByteRequestKind] = static_cast<uint8_t>(candidate.kind);
  const StrategyEventRecord* record = GetRealmRecord64(candidate.kind);
  if (record == nullptr) return;
  const RequestDefinition definition = ReadDefinition(record);

  StoreWord(slot, kWordGrade, definition.grade);
  AssignPlace(slot, definition.placeMask, land);
  AssignReward(slot, definition);

  // All five values are shuffled and the first ones stored, so the options differ from each other:
  // an order of 3, 0, 4, 1, 2 stores 3, 0 and 4.
  int32_t options[kLandRequestOptionValues] = {0, 1, 2, 3, 4};
  Shuffle(options, kLandRequestOptionValues);
  for (int32_t i = 0; i < kLandRequestOptions; ++i) StoreWord(slot, kWordOptions + i, options[i]);
}
