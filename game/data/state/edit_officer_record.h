#pragma once
// EditOfficerRecord: one created officer of the edit mode, made of its edit
// data (EditOfficerData, also the per-person entry of the realm's edit
// table), the 64-byte appearance block and the 24-byte officer block.
//
// Sections: fixed texts, records, initialisers, data-part fields,
// appearance copies, serialisers.
//
// The meanings of most appearance words and bytes belong to the editors;
// this code keeps their widths, order and defaults. The two 64-bit bit
// fields are held as word pairs so that the edit tables keep their 4-byte
// packing (the block sizes are fixed by the save data); their accessors and
// serialisers move them as one 64-bit value.

#include <cstddef>
#include <cstdint>

#include "game/data/state/character_record.h"
#include "game/data/state/officer_record.h"

class CArchive;

inline constexpr int32_t kEditNameBytes = 13;  // 12 bytes and the terminator
inline constexpr int32_t kEditAppearanceWords = 14;
inline constexpr int32_t kEditAppearanceBytes = 14;
inline constexpr int32_t kEditPartBytes = 5;
inline constexpr int32_t kEditBodySteps = 27;
inline constexpr int32_t kEditColourStyleBytes = 6;
inline constexpr int32_t kEditTrailingBytes = 4;
inline constexpr int32_t kEditOfficerClassCount = 13;  // Table13Record rows

// Serialised sizes.
inline constexpr uint32_t kEditOfficerDataBytes = 128;
inline constexpr uint32_t kEditAppearanceSavedBytes = 48;
inline constexpr uint32_t kEditOfficerBlockSavedBytes = 16;
inline constexpr uint32_t kEditOfficerSavedBytes = 192;
inline constexpr uint32_t kEditOfficerPresetDataBytes = 120;
inline constexpr uint32_t kEditOfficerPresetBytes = 208;

// ------------------------------------------------------------ fixed texts
// A text field of `fieldBytes` bytes holds at most fieldBytes - 1 bytes and
// a terminator. The copy-out stops at the field's end even when a loaded
// field carries no terminator; `out` always ends terminated (nothing for a
// null or empty `out`). Returns the bytes copied, without the terminator.
int32_t CopyEditText(const char* field, int32_t fieldBytes, char* out, int32_t outBytes);
// Clears the whole field, then stores `text`; false, with the field as it
// was, for a null field or text or a text that does not fit.
bool StoreEditText(char* field, int32_t fieldBytes, const char* text);

// A 64-bit bit field held as two little-endian 32-bit words.
struct EditBits64 {
  uint32_t words[2];
};
static_assert(sizeof(EditBits64) == 8 && alignof(EditBits64) == 4);
uint64_t LoadEditBits64(const EditBits64& bits);
void StoreEditBits64(EditBits64& bits, uint64_t value);
// Moves the pair as one 64-bit field of the stream.
void SerializeEditBits64(CArchive& archive, EditBits64& bits);

// ---------------------------------------------------------------- records
struct EditOfficerData {
  uint16_t flags;  // bit 0: slot in use; bit 1: body variant
  char name[kEditNameBytes];
  uint8_t selector;
  int16_t reference;
  int16_t appearanceWords[kEditAppearanceWords];
  uint8_t appearanceBytes[kEditAppearanceBytes];
  uint8_t partBytes1[kEditPartBytes];
  uint8_t partBytes2[kEditPartBytes];
  uint8_t bodySteps[kEditBodySteps];
  uint8_t colourStyle[kEditColourStyleBytes];
  uint8_t option103;
  EditBits64 bitsA;
  EditBits64 bitsB;
  uint8_t officerClass;  // 0..12
  uint8_t option121;
  uint8_t option122;
  uint8_t option123;
  uint8_t trailing[kEditTrailingBytes];
};
static_assert(sizeof(EditOfficerData) == 128);
static_assert(offsetof(EditOfficerData, name) == 2);
static_assert(offsetof(EditOfficerData, selector) == 15);
static_assert(offsetof(EditOfficerData, reference) == 16);
static_assert(offsetof(EditOfficerData, appearanceWords) == 18);
static_assert(offsetof(EditOfficerData, appearanceBytes) == 46);
static_assert(offsetof(EditOfficerData, partBytes1) == 60);
static_assert(offsetof(EditOfficerData, partBytes2) == 65);
static_assert(offsetof(EditOfficerData, bodySteps) == 70);
static_assert(offsetof(EditOfficerData, colourStyle) == 97);
static_assert(offsetof(EditOfficerData, option103) == 103);
static_assert(offsetof(EditOfficerData, bitsA) == 104);
static_assert(offsetof(EditOfficerData, bitsB) == 112);
static_assert(offsetof(EditOfficerData, officerClass) == 120);
static_assert(offsetof(EditOfficerData, option123) == 123);
static_assert(offsetof(EditOfficerData, trailing) == 124);

// The first 64 bytes of a CharacterRecord, field for field.
struct EditAppearanceBlock {
  int16_t person;
  int16_t rank;
  int16_t model;
  int16_t kind;
  int8_t lookBytes[kCharacterLookBytes];
  int16_t typeCode;
  int16_t lookWords[kCharacterLookWords];
  int16_t weaponType;
  int16_t weapon;
  int16_t value18;
  int16_t stats[kCharacterStats];
  int16_t value27;
  int16_t officer;
  int16_t value29;
  int8_t byte30;
  int8_t byte31;
  int8_t byte32;
  int8_t animal;
  int8_t byte34;
  int8_t byte35;
  int8_t byte36;
  int8_t costume;
  uint32_t flags;
};
static_assert(sizeof(EditAppearanceBlock) == kCharacterAppearanceBytes);
#define EDIT_APPEARANCE_SAME_AS_CHARACTER(field) \
  static_assert(offsetof(EditAppearanceBlock, field) == offsetof(CharacterRecord, field))
EDIT_APPEARANCE_SAME_AS_CHARACTER(kind);
EDIT_APPEARANCE_SAME_AS_CHARACTER(lookBytes);
EDIT_APPEARANCE_SAME_AS_CHARACTER(typeCode);
EDIT_APPEARANCE_SAME_AS_CHARACTER(stats);
EDIT_APPEARANCE_SAME_AS_CHARACTER(officer);
EDIT_APPEARANCE_SAME_AS_CHARACTER(byte30);
EDIT_APPEARANCE_SAME_AS_CHARACTER(costume);
EDIT_APPEARANCE_SAME_AS_CHARACTER(flags);
#undef EDIT_APPEARANCE_SAME_AS_CHARACTER

struct EditOfficerRecord {
  EditOfficerData data;
  EditAppearanceBlock appearance;
  OfficerMasterPart officer;
};
static_assert(sizeof(EditOfficerRecord) == 216);
static_assert(offsetof(EditOfficerRecord, appearance) == 128);
static_assert(offsetof(EditOfficerRecord, officer) == 192);

// ----------------------------------------------------------- initialisers
namespace EditOfficer {
// The defaults of one data part: flags 0, empty name, selector 2,
// reference -1, appearance words ten 0 then four -1, the body-shape steps
// and colour bytes at their starting shape, options 121 and 122 at 255,
// everything else 0. Nothing for null.
void Init(EditOfficerData* data);
// The empty record: the data part by Init, the appearance block zero, the
// officer block as a fresh OfficerRecord master part.
void InitWithParts(EditOfficerRecord* record);
// The same empty record, for the file-select control.
void InitForFile(EditOfficerRecord* record);
}  // namespace EditOfficer

// The field-by-field copy of one data part into another; nothing when
// either is null.
void CopyScenarioOfficer(EditOfficerData* destination, const EditOfficerData* source);

// --------------------------------------------------------- data-part fields
// Bit 0 of the flags word is the only mark of a slot in use; clearing it
// drops the officer from every list without touching its data.
bool IsEditOfficerInUse(const EditOfficerData* data);
void SetEditOfficerInUse(EditOfficerData* data, bool on);
bool IsEditOfficerBodyVariant(const EditOfficerData* data);
void SetEditOfficerBodyVariant(EditOfficerData* data, bool on);
// The flags word as stored; 0 for null.
int32_t GetEditOfficerFlags(const EditOfficerData* data);

// Name: copy-out and store as CopyEditText / StoreEditText (0 / false for
// a null record).
int32_t GetEditOfficerName(const EditOfficerData* data, char* out, int32_t outBytes);
bool SetEditOfficerName(EditOfficerData* data, const char* text);

// Getters read a null record or a bad element as the value in brackets;
// setters ignore a value outside the set shown.
enum EDIT_OFFICER_FIELD_ID : uint8_t {
  EDIT_OFFICER_SELECTOR,         // any byte (-1)
  EDIT_OFFICER_REFERENCE,        // any signed 16-bit value (-1)
  EDIT_OFFICER_APPEARANCE_WORD,  // element 0..13; any signed 16-bit value (-1)
  EDIT_OFFICER_APPEARANCE_BYTE,  // element 0..13; any byte (-1)
  EDIT_OFFICER_PART_BYTE_1,      // element 0..4; any byte (-1)
  EDIT_OFFICER_PART_BYTE_2,      // element 0..4; any byte (-1)
  EDIT_OFFICER_OPTION_103,       // any byte (-1)
  EDIT_OFFICER_CLASS,            // set 0..12; read 0 for any other value (0)
  EDIT_OFFICER_OPTION_121,       // any byte (-1)
  EDIT_OFFICER_OPTION_122,       // any byte (-1)
  EDIT_OFFICER_OPTION_123,       // any byte (-1)
  EDIT_OFFICER_TRAILING,         // element 0..3; any byte (-1)
  EDIT_OFFICER_FIELD_COUNT,
};
int32_t GetEditOfficerField(const EditOfficerData* data, EDIT_OFFICER_FIELD_ID id,
                            int32_t element = 0);
void SetEditOfficerField(EditOfficerData* data, EDIT_OFFICER_FIELD_ID id, int32_t value,
                         int32_t element = 0);

// Body-shape step `slot` (0..26) and colour/style byte `slot` (0..5): -1
// for a bad slot or record; a setter takes 0..the slot's maximum (the
// designer's limits: 10, 10, 10, 10, 10, 6, 6, 10, 10, 8, 6, 10, 18, 12,
// 8, 4, 4, 8, then 10; and 4, 20, 20, 4, 4, 4) and ignores other values.
int32_t GetEditOfficerBodyStep(const EditOfficerData* data, int32_t slot);
void SetEditOfficerBodyStep(EditOfficerData* data, int32_t slot, int32_t value);
int32_t GetEditOfficerColourStyle(const EditOfficerData* data, int32_t slot);
void SetEditOfficerColourStyle(EditOfficerData* data, int32_t slot, int32_t value);
int32_t GetEditBodyStepMax(int32_t slot);     // -1 outside 0..26
// Body-shape step `slot` (0..26) := value limited to 0..the slot's maximum;
// returns what was stored. Presets and generated looks go through it, so a
// value from a table never leaves the range the designer offers. -1, nothing
// stored, for a null record or another slot.
int32_t BuildStatCapTable27(EditOfficerData* data, int32_t slot, int32_t value);
int32_t GetEditColourStyleMax(int32_t slot);  // -1 outside 0..5
// Colour/style byte `slot` (0..5) := value limited to 0..the slot's
// maximum, the byte written only when it changes; returns the limited
// value. -1, nothing stored, for a null record or another slot.
int32_t BuildStatCapTable6(EditOfficerData* data, int32_t slot, int32_t value);

// Bit fields A and B as 64-bit values; 0 for null.
uint64_t GetEditOfficerBitsA(const EditOfficerData* data);
void SetEditOfficerBitsA(EditOfficerData* data, uint64_t value);
uint64_t GetEditOfficerBitsB(const EditOfficerData* data);
void SetEditOfficerBitsB(EditOfficerData* data, uint64_t value);

// ------------------------------------------------------ appearance copies
// The appearance block to or from a CharacterRecord's first 64 bytes;
// nothing when either is null.
void CopyEditAppearanceToCharacter(const EditAppearanceBlock* block, CharacterRecord* record);
void CopyEditAppearanceFromCharacter(const CharacterRecord* record, EditAppearanceBlock* block);

// ------------------------------------------------------------ serialisers
// Each moves its part in either direction by the archive's mode and leaves
// the part as it was when the stream does not hold all of it (false).
// The data part, 128 bytes.
bool SerializeEditOfficer(CArchive& archive, EditOfficerData* data);
// The saved fields of the appearance block, 48 bytes; rank, stat 5,
// values 27 and 29, byte 31, animal, bytes 35 and 36 and the flags are not
// saved and keep their values.
bool SerializeAppearanceBlock(CArchive& archive, EditAppearanceBlock* block);
// The saved fields of the officer block, 16 bytes; word A, the value group
// and bytes E and F keep their values.
bool SerializeOfficerBlock(CArchive& archive, OfficerMasterPart* block);
// The three in order, 192 bytes; stops at the first part that fails.
bool SerializeEditOfficerFull(CArchive& archive, EditOfficerRecord* record);
// The 208-byte preset form: a 120-byte data part (bit field B, option 122
// and the trailing bytes are not in it and keep their values; five
// reserved bytes written 0 and skipped when read), the whole appearance
// block (64) and the whole officer block (24). Stops at the first part
// that fails.
bool SerializeEditOfficerPreset(CArchive& archive, EditOfficerRecord* record);
