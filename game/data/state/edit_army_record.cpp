/*
 * Sets up, reads, changes and streams the two army forms and the exchange package, keeping no
 * state of its own. Accessors check the pointer, slot and value range on both reading and writing,
 * because records also arrive through the serialisers, which store what the stream holds. Empty
 * officer slots are -1 and empty design indices are 255, and both read back as -1. The serialisers
 * fix the stream order, field by field, so a change there changes the saved form.
 */
#include "game/data/state/edit_army_record.h"

// Sections: the edit army, the realm army, serialisers.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/serial_stream.h"

namespace {

// Lower than what the 16-bit slot can hold, so a stored 850 or more reads as an empty slot.
constexpr int32_t kEditOfficerSlotLimit = 850;  // created officers 0..849

bool IsSlot(int32_t slot) { return slot >= 0 && slot < kArmyOfficerSlots; }

// Each kind of index has its own limit: a stored 100 is a valid horse (limit 200) but reads as -1
// for a soldier (limit 100). The empty marker 255 needs no test of its own, since it lies above
// all three limits.
int32_t ReadIndex(uint8_t stored, int32_t limit) {
  return stored < limit ? stored : -1;
}

// An index outside the range matches neither branch and leaves the field as it was, so a flag
// index of 42 changes nothing while -1 stores 255. The limits must stay at 255 or below, or a real
// index would collide with the empty marker.
void WriteIndex(uint8_t* field, int32_t index, int32_t limit) {
  if (index == -1) {
    *field = kArmyNoIndex;
  } else if (index >= 0 && index < limit) {
    *field = static_cast<uint8_t>(index);
  }
}


}  // namespace

// ---------------------------------------------------------- the edit army

void InitEditArmyRecord(EditArmyRecord* army) {
  if (army == nullptr) return;
  std::fill(std::begin(army->officers), std::end(army->officers), int16_t{-1});
  // Clears the whole word, so the in-use bit goes off together with the other fifteen.
  army->armyWord = 0;
  std::memset(army->name, 0, sizeof(army->name));
  army->flagIndex = kArmyNoIndex;
  army->horseIndex = kArmyNoIndex;
  army->soldierIndex = kArmyNoIndex;
}

void InitEditArmyPackage(EditArmyPackage* package) {
  if (package == nullptr) return;
  InitEditArmyRecord(&package->army);
  // Officers, flag, horse and soldier are reset by their own modules; only the army part is
  // handled here.
  for (EditOfficerRecord& officer : package->officers) EditOfficer::InitWithParts(&officer);
  ResetEditFlag(&package->flag);
  InitEditSlotRecord(&package->horse);
  ResetEditSoldier(&package->soldier);
}

bool IsEditArmyInUse(const EditArmyRecord* army) {
  return army != nullptr && (army->armyWord & 1u) != 0;
}

void SetEditArmyInUse(EditArmyRecord* army, bool on) {
  if (army == nullptr) return;
  // Only bit 0 changes: 0x0006 switched on becomes 0x0007, and switched off again it returns to
  // 0x0006. The cast brings the promoted result back to 16 bits.
  army->armyWord = static_cast<uint16_t>(on ? (army->armyWord | 1u) : (army->armyWord & ~1u));
}

int32_t GetEditArmyOfficer(const EditArmyRecord* army, int32_t slot) {
  if (army == nullptr || !IsSlot(slot)) return -1;
  const int32_t officer = army->officers[slot];
  // The setter's range check does not cover words that came from a stream, so the range is tested
  // again here. The result is therefore either -1 or usable as a created officer's number.
  return (officer >= 0 && officer < kEditOfficerSlotLimit) ? officer : -1;
}

void SetEditArmyOfficer(EditArmyRecord* army, int32_t slot, int32_t officer) {
  if (army == nullptr || !IsSlot(slot)) return;
  // -1 passes on purpose, as it empties the slot; anything else outside the range leaves the slot
  // unchanged.
  if (officer < -1 || officer >= kEditOfficerSlotLimit) return;
  army->officers[slot] = static_cast<int16_t>(officer);
}

int32_t GetEditArmyFlag(const EditArmyRecord* army) {
  return army != nullptr ? ReadIndex(army->flagIndex, kArmyFlagIndexLimit) : -1;
}
void SetEditArmyFlag(EditArmyRecord* army, int32_t index) {
  if (army != nullptr) WriteIndex(&army->flagIndex, index, kArmyFlagIndexLimit);
}
int32_t GetEditArmyHorse(const EditArmyRecord* army) {
  return army != nullptr ? ReadIndex(army->horseIndex, kArmyHorseIndexLimit) : -1;
}
void SetEditArmyHorse(EditArmyRecord* army, int32_t index) {
  if (army != nullptr) WriteIndex(&army->horseIndex, index, kArmyHorseIndexLimit);
}
int32_t GetEditArmySoldier(const EditArmyRecord* army) {
  return army != nullptr ? ReadIndex(army->soldierIndex, kArmySoldierIndexLimit) : -1;
}
void SetEditArmySoldier(EditArmyRecord* army, int32_t index) {
  if (army != nullptr) WriteIndex(&army->soldierIndex, index, kArmySoldierIndexLimit);
}

int32_t GetEditArmyName(const EditArmyRecord* army, char* out, int32_t outBytes) {
  return CopyEditText(army != nullptr ? army->name : nullptr, kArmyNameBytes, out, outBytes);
}
bool SetEditArmyName(EditArmyRecord* army, const char* text) {
  return army != nullptr && StoreEditText(army->name, kArmyNameBytes, text);
}

uint64_t GetEditArmyBits(const EditArmyRecord* army, int32_t field) {
  if (army == nullptr || (field != 0 && field != 1)) return 0;
  // Another field number has already returned 0, so the choice here is between exactly two fields.
  // A result of 0 can thus mean a stored zero, a null army or a wrong field number.
  return LoadEditBits64(field == 0 ? army->bits40 : army->bits48);
}
void SetEditArmyBits(EditArmyRecord* army, int32_t field, uint64_t value) {
  if (army == nullptr || (field != 0 && field != 1)) return;
  StoreEditBits64(field == 0 ? army->bits40 : army->bits48, value);
}

// --------------------------------------------------------- the realm army

void InitRealmArmyRecord(RealmArmyRecord* army) {
  if (army == nullptr) return;
  *army = RealmArmyRecord{};
  // Must follow the zeroing assignment above, which would otherwise turn the empty markers into
  // officer 0 and design 0. Unlike the edit army's initialiser, this one keeps nothing of the old
  // record.
  std::fill(std::begin(army->officers), std::end(army->officers), int16_t{-1});
  army->flagIndex = kArmyNoIndex;
  army->horseIndex = kArmyNoIndex;
  army->soldierIndex = kArmyNoIndex;
  army->byte31 = 0xFF;
}

uint64_t GetRealmArmyBits(const RealmArmyRecord* army, int32_t field) {
  if (army == nullptr || (field != 0 && field != 1)) return 0;
  return LoadEditBits64(field == 0 ? army->bits0 : army->bits32);
}
void SetRealmArmyBits(RealmArmyRecord* army, int32_t field, uint64_t value) {
  if (army == nullptr || (field != 0 && field != 1)) return;
  StoreEditBits64(field == 0 ? army->bits0 : army->bits32, value);
}

bool TestRealmArmyFlag(const RealmArmyRecord* army, int32_t bit) {
  // The shift below relies on this guard; the other six bits of the byte cannot be read or changed
  // through these two functions.
  if (army == nullptr || (bit != 0 && bit != 1)) return false;
  return (army->flags & (1u << bit)) != 0;
}
void SetRealmArmyFlag(RealmArmyRecord* army, int32_t bit, bool on) {
  if (army == nullptr || (bit != 0 && bit != 1)) return;
  const uint8_t mask = static_cast<uint8_t>(1u << bit);
  // With both bits set (3), clearing bit 1 keeps 3 & ~2 = 1, so the other flag survives.
  army->flags = static_cast<uint8_t>(on ? (army->flags | mask) : (army->flags & ~mask));
}

int32_t GetRealmArmyByte31(const RealmArmyRecord* army) {
  return army != nullptr ? army->byte31 : -1;
}
void SetRealmArmyByte31(RealmArmyRecord* army, int32_t value) {
  // A value outside a byte's range is dropped rather than truncated; 256 would otherwise be stored
  // as 0.
  if (army != nullptr && value >= 0 && value <= 255) army->byte31 = static_cast<uint8_t>(value);
}

int32_t GetRealmArmyOfficer(const RealmArmyRecord* army, int32_t slot) {
  if (army == nullptr || !IsSlot(slot)) return -1;
  const int32_t officer = army->officers[slot];
  // The realm army draws on the full officer table, so its limit is kOfficerCount instead of the
  // created officers' 850.
  return (officer >= 0 && officer < kOfficerCount) ? officer : -1;
}
void SetRealmArmyOfficer(RealmArmyRecord* army, int32_t slot, int32_t officer) {
  if (army == nullptr || !IsSlot(slot) || officer < -1 || officer >= kOfficerCount) return;
  army->officers[slot] = static_cast<int16_t>(officer);
}
void ResetRealmArmyOfficer(RealmArmyRecord* army, int32_t slot) {
  SetRealmArmyOfficer(army, slot, -1);
}

// ------------------------------------------------------------- serialisers

bool SerializeEditArmyRecord(CArchive& archive, EditArmyRecord* army) {
  // The fields go in memory order and add up to 64 bytes: 20 + 2 + 2 + 13 + 3 + 8 + 8 + 8. Words
  // and 64-bit fields have their own calls instead of one raw block, and the lambda works on a
  // copy so that a failure cannot leave a half-filled army.
  return SerializeThroughCopy(archive, army, [&](EditArmyRecord& moved) {
    archive.SerializeArray(moved.officers);
    archive.SerializeU16(&moved.armyWord);
    archive.SerializeArray(moved.armyBytes);
    archive.SerializeArray(moved.name);
    archive.SerializeByte(&moved.flagIndex);
    archive.SerializeByte(&moved.horseIndex);
    archive.SerializeByte(&moved.soldierIndex);
    SerializeEditBits64(archive, moved.bits40);
    SerializeEditBits64(archive, moved.bits48);
    archive.SerializeArray(moved.tail);
  });
}

bool SerializeRealmArmyRecord(CArchive& archive, RealmArmyRecord* army) {
  // Same scheme as the edit army: 8 + 20 + 4 + 8 + 1 + 15 = 56 bytes. A new field has to be taken
  // out of the tail to keep that size.
  return SerializeThroughCopy(archive, army, [&](RealmArmyRecord& moved) {
    SerializeEditBits64(archive, moved.bits0);
    archive.SerializeArray(moved.officers);
    archive.SerializeByte(&moved.flagIndex);
    archive.SerializeByte(&moved.horseIndex);
    archive.SerializeByte(&moved.soldierIndex);
    archive.SerializeByte(&moved.byte31);
    SerializeEditBits64(archive, moved.bits32);
    archive.SerializeByte(&moved.flags);
    archive.SerializeArray(moved.tail);
  });
}

uint32_t SerializeEditArmy(CArchive& archive, EditArmyPackage* package) {
  if (package == nullptr) return 0;
  // The result is not tested here or below; the returned position is the only report, so a caller
  // has to compare it with the start position.
  SerializeEditArmyRecord(archive, &package->army);
  // An officer that fails part-way keeps what it had; the stream's failure
  // then stops every later part, so the position tells how far it got.
  for (EditOfficerRecord& officer : package->officers) SerializeEditOfficerFull(archive, &officer);
  SerializeEditFlag(archive, &package->flag);
  SerializeEditHorse(archive, &package->horse);
  SerializeEditSoldier(archive, &package->soldier);
  // The advance is smaller than the package in memory: 2,096 against 2,336 bytes. The ten officers
  // make the difference, each 216 bytes in memory and 192 in the stream.
  return archive.GetPosition();
}
