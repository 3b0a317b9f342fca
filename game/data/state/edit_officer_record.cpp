/*
 * Builds the empty state of an edit officer, guards access to its fields, and moves it through an
 * archive in a full and a preset form. Plain fields go through a constant field table; the flag
 * bits, name, body steps, colour styles and bit pairs have their own accessors. An officer record
 * has three parts (data, appearance, officer), which are initialised and serialised in that order.
 * The part serialisers use SerializeThroughCopy, so a part is replaced only once it has moved
 * whole. The text helpers also serve the design records.
 */
#include "game/data/state/edit_officer_record.h"

// Sections: fixed texts and bit pairs, field tables, initialisers,
// data-part fields, appearance copies, serialisers.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/data/state/appearance_fields.h"
#include "game/data/state/master_field.h"
#include "game/data/tables/serial_stream.h"

namespace {

constexpr uint16_t kInUseBit = 1u << 0;
constexpr uint16_t kBodyVariantBit = 1u << 1;

// Each default lies within the maximum of its slot in kBodyStepMax, for example 10 of 18 in slot
// 12 and 6 of 6 in slot 10. Init copies them unchecked, so a change to either table has to keep
// this true; the same goes for the two colour style tables.
constexpr uint8_t kDefaultBodySteps[kEditBodySteps] = {
    5, 5, 5, 5, 3, 3, 3, 3, 3, 5, 6, 5, 10, 6, 5, 2, 2, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0};
constexpr uint8_t kDefaultColourStyle[kEditColourStyleBytes] = {1, 10, 10, 1, 4, 2};
constexpr uint8_t kBodyStepMax[kEditBodySteps] = {
    10, 10, 10, 10, 10, 6, 6, 10, 10, 8, 6, 10, 18, 12, 8, 4, 4, 8, 10, 10, 10, 10, 10, 10, 10, 10,
    10};
constexpr uint8_t kColourStyleMax[kEditColourStyleBytes] = {4, 20, 20, 4, 4, 4};
constexpr uint32_t kPresetReservedBytes = 5;

// ------------------------------------------------------------ field tables
using D = EditOfficerData;

// The entries carry no id, so their position is the only link to EDIT_OFFICER_FIELD_ID: a new or
// moved entry needs the same change in the enumeration. CLASS is the one entry declared with a
// range, 0 to kEditOfficerClassCount - 1.
constexpr MasterField kEditOfficerFields[EDIT_OFFICER_FIELD_COUNT] = {
    /* SELECTOR */ MasterStored<uint8_t>(offsetof(D, selector)),
    /* REFERENCE */ MasterStored<int16_t>(offsetof(D, reference)),
    /* APPEARANCE_WORD */ MasterStored<int16_t>(offsetof(D, appearanceWords), kEditAppearanceWords),
    /* APPEARANCE_BYTE */ MasterStored<uint8_t>(offsetof(D, appearanceBytes), kEditAppearanceBytes),
    /* PART_BYTE_1 */ MasterStored<uint8_t>(offsetof(D, partBytes1), kEditPartBytes),
    /* PART_BYTE_2 */ MasterStored<uint8_t>(offsetof(D, partBytes2), kEditPartBytes),
    /* OPTION_103 */ MasterStored<uint8_t>(offsetof(D, option103)),
    /* CLASS */
    MasterRange<uint8_t>(offsetof(D, officerClass), 0, kEditOfficerClassCount - 1, 1,
                         MASTER_WRITE_RANGE, 0),
    /* OPTION_121 */ MasterStored<uint8_t>(offsetof(D, option121)),
    /* OPTION_122 */ MasterStored<uint8_t>(offsetof(D, option122)),
    /* OPTION_123 */ MasterStored<uint8_t>(offsetof(D, option123)),
    /* TRAILING */ MasterStored<uint8_t>(offsetof(D, trailing), kEditTrailingBytes),
};

constexpr MasterFieldTable<EditOfficerData, EDIT_OFFICER_FIELD_ID, EDIT_OFFICER_FIELD_COUNT>
    kEditOfficerTable{kEditOfficerFields};

// EditOfficerData positions 0..102, common to the full and preset forms.
void MoveDataHead(CArchive& archive, EditOfficerData& data) {
  // A change of order or width here alters the full and the preset stream alike, and data already
  // saved in either form would no longer line up.
  archive.SerializeU16(&data.flags);
  archive.SerializeArray(data.name);
  archive.SerializeByte(&data.selector);
  archive.SerializeU16(&data.reference);
  archive.SerializeArray(data.appearanceWords);
  archive.SerializeArray(data.appearanceBytes);
  archive.SerializeArray(data.partBytes1);
  archive.SerializeArray(data.partBytes2);
  archive.SerializeArray(data.bodySteps);
  archive.SerializeArray(data.colourStyle);
}

}  // namespace

// ---------------------------------------------------- fixed texts and bits

int32_t CopyEditText(const char* field, int32_t fieldBytes, char* out, int32_t outBytes) {
  if (out == nullptr || outBytes <= 0) return 0;
  // Done before the field is looked at, so a caller with any room at all gets a terminated string
  // even for a null field.
  out[0] = '\0';
  if (field == nullptr || fieldBytes <= 0) return 0;
  int32_t length = 0;
  while (length < fieldBytes && field[length] != '\0') ++length;
  // The scan above stops at the field's end, so a field without a terminator is fine. One byte of
  // the output is kept for the terminator: "abcdef" into 4 bytes gives "abc" and returns 3.
  length = std::min(length, outBytes - 1);
  std::memcpy(out, field, static_cast<size_t>(length));
  out[length] = '\0';
  return length;
}

bool StoreEditText(char* field, int32_t fieldBytes, const char* text) {
  if (field == nullptr || text == nullptr || fieldBytes <= 0) return false;
  // Looks at no more than fieldBytes characters. A result equal to fieldBytes means there is no
  // room for the terminator, and the text is refused whole, not cut, before the field is touched.
  const size_t length = strnlen(text, static_cast<size_t>(fieldBytes));
  if (length >= static_cast<size_t>(fieldBytes)) return false;
  // Clearing the whole field supplies the terminator and removes the rest of a longer old text,
  // which would otherwise be saved with the record. The text must not lie inside the field, since
  // it would be wiped before the copy.
  std::memset(field, 0, static_cast<size_t>(fieldBytes));
  std::memcpy(field, text, length);
  return true;
}

uint64_t LoadEditBits64(const EditBits64& bits) {
  // Word 0 is the low half: words {2, 1} give 0x100000002. The widening comes before the shift
  // because shifting a 32-bit value by 32 is undefined.
  return static_cast<uint64_t>(bits.words[0]) | (static_cast<uint64_t>(bits.words[1]) << 32);
}

void StoreEditBits64(EditBits64& bits, uint64_t value) {
  bits.words[0] = static_cast<uint32_t>(value);
  bits.words[1] = static_cast<uint32_t>(value >> 32);
}

void SerializeEditBits64(CArchive& archive, EditBits64& bits) {
  uint64_t value = LoadEditBits64(bits);
  // The pair is written back only after a load that moved something; on saving, or when the read
  // fails, it keeps its value.
  if (archive.SerializeQword(&value) != 0 && archive.IsLoading()) StoreEditBits64(bits, value);
}

// ------------------------------------------------------------ initialisers

void EditOfficer::Init(EditOfficerData* data) {
  if (data == nullptr) return;
  *data = EditOfficerData{};
  // The assignment above has already reset every field, so only those whose empty value differs
  // are set from here on. Running it later would undo them.
  data->selector = 2;
  data->reference = -1;
  // The first ten words keep the value from the reset; only those from index 10 on use -1.
  std::fill(std::begin(data->appearanceWords) + 10, std::end(data->appearanceWords), int16_t{-1});
  std::copy(std::begin(kDefaultBodySteps), std::end(kDefaultBodySteps), data->bodySteps);
  std::copy(std::begin(kDefaultColourStyle), std::end(kDefaultColourStyle), data->colourStyle);
  data->option121 = 255;
  data->option122 = 255;
}

void EditOfficer::InitWithParts(EditOfficerRecord* record) {
  if (record == nullptr) return;
  // All three parts are reset, so nothing of an earlier officer remains in the record. Init alone
  // would leave the appearance and officer parts standing.
  Init(&record->data);
  record->appearance = EditAppearanceBlock{};
  InitOfficerMasterPart(&record->officer);
}

void EditOfficer::InitForFile(EditOfficerRecord* record) { InitWithParts(record); }

void CopyScenarioOfficer(EditOfficerData* destination, const EditOfficerData* source) {
  // Only the data part is copied; the appearance and officer parts of a surrounding record are not
  // touched.
  if (destination == nullptr || source == nullptr || destination == source) return;
  *destination = *source;
}

// --------------------------------------------------------- data-part fields

bool IsEditOfficerInUse(const EditOfficerData* data) {
  return data != nullptr && (data->flags & kInUseBit) != 0;
}

void SetEditOfficerInUse(EditOfficerData* data, bool on) {
  if (data == nullptr) return;
  // Only bit 0 changes, so the body variant in bit 1 survives marking and unmarking.
  data->flags = static_cast<uint16_t>(on ? (data->flags | kInUseBit) : (data->flags & ~kInUseBit));
}

bool IsEditOfficerBodyVariant(const EditOfficerData* data) {
  return data != nullptr && (data->flags & kBodyVariantBit) != 0;
}

void SetEditOfficerBodyVariant(EditOfficerData* data, bool on) {
  if (data == nullptr) return;
  data->flags = static_cast<uint16_t>(on ? (data->flags | kBodyVariantBit)
                                         : (data->flags & ~kBodyVariantBit));
}

int32_t GetEditOfficerFlags(const EditOfficerData* data) {
  return data != nullptr ? data->flags : 0;
}

int32_t GetEditOfficerName(const EditOfficerData* data, char* out, int32_t outBytes) {
  return CopyEditText(data != nullptr ? data->name : nullptr, kEditNameBytes, out, outBytes);
}

bool SetEditOfficerName(EditOfficerData* data, const char* text) {
  return data != nullptr && StoreEditText(data->name, kEditNameBytes, text);
}

int32_t GetEditOfficerField(const EditOfficerData* data, EDIT_OFFICER_FIELD_ID id,
                            int32_t element) {
  return kEditOfficerTable.Get(data, id, element);
}

void SetEditOfficerField(EditOfficerData* data, EDIT_OFFICER_FIELD_ID id, int32_t value,
                         int32_t element) {
  kEditOfficerTable.Set(data, id, value, element);
}

int32_t GetEditBodyStepMax(int32_t slot) {
  // The -1 for a slot outside the table is what the body step accessors rely on as their bounds
  // check.
  return (slot >= 0 && slot < kEditBodySteps) ? kBodyStepMax[slot] : -1;
}

int32_t GetEditColourStyleMax(int32_t slot) {
  return (slot >= 0 && slot < kEditColourStyleBytes) ? kColourStyleMax[slot] : -1;
}

int32_t GetEditOfficerBodyStep(const EditOfficerData* data, int32_t slot) {
  if (data == nullptr || GetEditBodyStepMax(slot) < 0) return -1;
  return data->bodySteps[slot];
}

void SetEditOfficerBodyStep(EditOfficerData* data, int32_t slot, int32_t value) {
  // This also catches a bad slot: its maximum is -1, so any value that passed the first test is
  // greater. A value out of range is dropped, not clamped: 5 for slot 15, whose maximum is 4,
  // leaves the old step.
  if (data == nullptr || value < 0 || value > GetEditBodyStepMax(slot)) return;
  data->bodySteps[slot] = static_cast<uint8_t>(value);
}

int32_t BuildStatCapTable27(EditOfficerData* data, int32_t slot, int32_t value) {
  // Unlike SetEditOfficerBodyStep, this clamps and reports what was stored: 9 for slot 15 stores
  // and returns 4. The slot has to be checked first, since std::clamp is undefined when the upper
  // bound is below the lower one.
  const int32_t max = GetEditBodyStepMax(slot);
  if (data == nullptr || max < 0) return -1;
  const int32_t stored = std::clamp(value, 0, max);
  data->bodySteps[slot] = static_cast<uint8_t>(stored);
  return stored;
}

int32_t BuildStatCapTable6(EditOfficerData* data, int32_t slot, int32_t value) {
  const int32_t max = GetEditColourStyleMax(slot);
  if (data == nullptr || max < 0) return -1;
  const uint8_t stored = static_cast<uint8_t>(std::clamp(value, 0, max));
  // The byte is written only when it changes; the returned value is the same either way. For slot
  // 1, 25 becomes 20.
  if (data->colourStyle[slot] != stored) data->colourStyle[slot] = stored;
  return stored;
}

int32_t GetEditOfficerColourStyle(const EditOfficerData* data, int32_t slot) {
  if (data == nullptr || GetEditColourStyleMax(slot) < 0) return -1;
  return data->colourStyle[slot];
}

void SetEditOfficerColourStyle(EditOfficerData* data, int32_t slot, int32_t value) {
  // Rejects as the body step setter does, a bad slot included; BuildStatCapTable6 is the one that
  // clamps.
  if (data == nullptr || value < 0 || value > GetEditColourStyleMax(slot)) return;
  data->colourStyle[slot] = static_cast<uint8_t>(value);
}

uint64_t GetEditOfficerBitsA(const EditOfficerData* data) {
  // 0 stands both for null data and for a pair with no bit set, so a caller that must tell them
  // apart checks the pointer itself.
  return data != nullptr ? LoadEditBits64(data->bitsA) : 0;
}
void SetEditOfficerBitsA(EditOfficerData* data, uint64_t value) {
  if (data != nullptr) StoreEditBits64(data->bitsA, value);
}
uint64_t GetEditOfficerBitsB(const EditOfficerData* data) {
  return data != nullptr ? LoadEditBits64(data->bitsB) : 0;
}
void SetEditOfficerBitsB(EditOfficerData* data, uint64_t value) {
  if (data != nullptr) StoreEditBits64(data->bitsB, value);
}

// ------------------------------------------------------- appearance copies

void CopyEditAppearanceToCharacter(const EditAppearanceBlock* block, CharacterRecord* record) {
  if (block == nullptr || record == nullptr) return;
  // A raw copy over the start of the character record, which relies on that record beginning with
  // the same layout as EditAppearanceBlock. Whatever follows the block's size in the character is
  // kept.
  std::memcpy(static_cast<void*>(record), block, sizeof(EditAppearanceBlock));
}

void CopyEditAppearanceFromCharacter(const CharacterRecord* record, EditAppearanceBlock* block) {
  if (block == nullptr || record == nullptr) return;
  std::memcpy(block, static_cast<const void*>(record), sizeof(EditAppearanceBlock));
}

// ------------------------------------------------------------- serialisers

bool SerializeEditOfficer(CArchive& archive, EditOfficerData* data) {
  return SerializeThroughCopy(archive, data, [&](EditOfficerData& moved) {
    MoveDataHead(archive, moved);
    archive.SerializeByte(&moved.option103);
    SerializeEditBits64(archive, moved.bitsA);
    SerializeEditBits64(archive, moved.bitsB);
    archive.SerializeByte(&moved.officerClass);
    archive.SerializeByte(&moved.option121);
    archive.SerializeByte(&moved.option122);
    archive.SerializeByte(&moved.option123);
    archive.SerializeArray(moved.trailing);
  });
}

bool SerializeAppearanceBlock(CArchive& archive, EditAppearanceBlock* block) {
  return SerializeThroughCopy(archive, block, [&](EditAppearanceBlock& moved) {
    archive.SerializeU16(&moved.person);
    MoveAppearanceLook(archive, moved);
    // The first four stats are followed by 5, 6 and 7; stats[4] does not travel in this form.
    archive.SerializeU16Array(moved.stats, 4);
    archive.SerializeU16(&moved.stats[5]);
    archive.SerializeU16(&moved.stats[6]);
    archive.SerializeU16(&moved.stats[7]);
    archive.SerializeU16(&moved.officer);
    archive.SerializeByte(&moved.byte30);
    archive.SerializeByte(&moved.byte32);
    archive.SerializeByte(&moved.byte34);
    archive.SerializeByte(&moved.costume);
  });
}

bool SerializeOfficerBlock(CArchive& archive, OfficerMasterPart* block) {
  return SerializeThroughCopy(archive, block, [&](OfficerMasterPart& moved) {
    // wordA, valueGroup, byteE and byteF are not part of the full form; only the preset form moves
    // them.
    archive.SerializeU16(&moved.wordB);
    archive.SerializeU16(&moved.wordC);
    archive.SerializeArray(moved.byteGroup2);
    archive.SerializeArray(moved.byteGroup1);
    archive.SerializeArray(moved.byteGroup3);
    archive.SerializeByte(&moved.byteD);
    archive.SerializeByte(&moved.byteG);
    archive.SerializeByte(&moved.byteH);
  });
}

bool SerializeEditOfficerFull(CArchive& archive, EditOfficerRecord* record) {
  if (record == nullptr) return false;
  // Stops at the first part that fails. Each part is all or nothing by itself, but those moved
  // before the failure keep their new contents.
  return SerializeEditOfficer(archive, &record->data) &&
         SerializeAppearanceBlock(archive, &record->appearance) &&
         SerializeOfficerBlock(archive, &record->officer);
}

bool SerializeEditOfficerPreset(CArchive& archive, EditOfficerRecord* record) {
  if (record == nullptr) return false;
  const bool data = SerializeThroughCopy(archive, &record->data, [&](EditOfficerData& moved) {
    MoveDataHead(archive, moved);
    archive.SerializeByte(&moved.option103);
    // The layout leaves the full form here: bitsB, option122 and the trailing bytes are not moved,
    // and reserved bytes close the data part.
    SerializeEditBits64(archive, moved.bitsA);
    archive.SerializeByte(&moved.officerClass);
    archive.SerializeByte(&moved.option121);
    archive.SerializeByte(&moved.option123);
    uint8_t reserved[kPresetReservedBytes] = {};
    archive.SerializeArray(reserved);
  });
  if (!data) return false;
  const bool appearance = SerializeThroughCopy(archive, &record->appearance, [&](EditAppearanceBlock& moved) {
    MoveAppearanceRow(archive, moved);
    // The flag word as its four bytes, not one byte per bit as the
    // character rows hold it.
    uint8_t flagBytes[4];
    // Filled before the move so that saving writes the current flags, and copied back afterwards
    // so that loading takes effect; on saving the copy back changes nothing. The bytes travel in
    // the order they have in memory.
    std::memcpy(flagBytes, &moved.flags, sizeof(flagBytes));
    archive.SerializeArray(flagBytes);
    std::memcpy(&moved.flags, flagBytes, sizeof(flagBytes));
  });
  if (!appearance) return false;
  return SerializeThroughCopy(archive, &record->officer, [&](OfficerMasterPart& moved) {
    // This form also carries wordA, valueGroup, byteE and byteF, placed among the others, so the
    // two officer layouts cannot be read in each other's place.
    archive.SerializeU16(&moved.wordA);
    archive.SerializeU16(&moved.wordB);
    archive.SerializeU16(&moved.wordC);
    archive.SerializeArray(moved.byteGroup2);
    archive.SerializeArray(moved.byteGroup1);
    archive.SerializeArray(moved.valueGroup);
    archive.SerializeArray(moved.byteGroup3);
    archive.SerializeByte(&moved.byteD);
    archive.SerializeByte(&moved.byteE);
    archive.SerializeByte(&moved.byteF);
    archive.SerializeByte(&moved.byteG);
    archive.SerializeByte(&moved.byteH);
  });
}
