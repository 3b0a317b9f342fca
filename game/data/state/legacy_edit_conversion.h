#pragma once
// Legacy edit officer conversion: created officers of the earlier edition's
// save data, read into a LegacyWorkRecord (legacy_edit_payload.h), become
// EditOfficerRecords of the current format.
//
// Sections: the legacy officer record, the conversion container, the
// conversion.
//
// The legacy appearance values have another numbering and other ranges
// than the current ones. Each is translated through a table of the
// conversion container, through a fixed table of the program, or rescaled
// linearly from its legacy range to the current one. A value that no table
// translates leaves the target's field as it was.

#include <cstddef>
#include <cstdint>

struct EditDataBlock;
struct EditOfficerRecord;
struct LegacyEditOfficer;
struct LegacyWorkRecord;
class LinkDataContainer;

// ------------------------------------------------- the legacy officer record
// Byte positions of the fields the conversion reads in a legacy officer's
// 174 bytes; 16-bit fields are little-endian. Bytes not named here are not
// read.
enum LEGACY_OFFICER_OFFSET : uint32_t {
  LEGACY_OFFICER_FLAGS = 0,         // 16-bit: bit 0 in use, bit 1 body type, bit 2 copied
  LEGACY_OFFICER_NAME = 2,          // 13 bytes
  LEGACY_OFFICER_SELECTOR = 15,
  LEGACY_OFFICER_BODY_VALUES = 16,  // 6 bytes
  LEGACY_OFFICER_PART_SIZES = 22,   // 26 bytes
  LEGACY_OFFICER_BYTE_A = 48,
  LEGACY_OFFICER_INDEX_X = 49,
  LEGACY_OFFICER_KEYS_L = 50,       // 12 x 16-bit, L1..L12
  LEGACY_OFFICER_BYTES_BCD = 75,    // 3 bytes
  LEGACY_OFFICER_INDICES_Y = 79,    // 5 bytes
  LEGACY_OFFICER_BYTE_E = 84,
  LEGACY_OFFICER_KEYS_P1 = 86,      // P1, P2, P3
  LEGACY_OFFICER_KEYS_P4 = 90,      // P4, P5, P6, P7
  LEGACY_OFFICER_BYTES_Q = 94,      // Q1, Q2
  LEGACY_OFFICER_OFFSET_VALUE = 97, // signed
  LEGACY_OFFICER_CLASS_INDEX = 98,  // 0..5
  LEGACY_OFFICER_REFERENCE = 100,   // 16-bit signed: 0..790, -1 for none
  LEGACY_OFFICER_MODEL_KEY = 106,   // 16-bit, the last word of a 6-byte group
  LEGACY_OFFICER_LOOK_KEY_1 = 116,  // 16-bit, 0..143
  LEGACY_OFFICER_LOOK_KEY_2 = 118,  // 16-bit, 0..143
  LEGACY_OFFICER_WEAPON_KIND = 126, // 16-bit, 0..61
  LEGACY_OFFICER_VALUE_KEY = 144,   // 16-bit, 0..98
};

// ------------------------------------------------ the conversion container
// Sub-files of the conversion container, as the conversion uses them:
//   pair tables (4-byte entries: legacy value, current value; the first
//   entry whose legacy value matches decides): 0..13, 15, 17, 18, 20, 25;
//   sub-file 14: 8-byte entries (legacy value, three current values);
//   sub-files 23 and 24: 6-byte entries (legacy value, current value for
//   body variant 0, for body variant 1);
//   indexed tables 16 and 19: byte 2 of 4-byte entry k is the current value
//   of legacy value k;
//   range tables 21 and 22: 8-byte entry i holds the signed 16-bit legacy
//   minimum and maximum of rescaled value i.
// Entries are read little-endian and only inside the sub-file; a sub-file
// that is missing, or too short for an entry, matches nothing.
//
// The container the game uses is the one the game-state root carries.

// ------------------------------------------------------------ the conversion
// Modes: the 200 officers of the system-data variant, or the single officer
// of the edit-data variant.
inline constexpr int32_t kLegacyConvertSystemData = 0;
inline constexpr int32_t kLegacyConvertEditData = 1;

// Mode 0: every legacy officer of `record` whose in-use bit is set, in
// order, goes into the first of the block's 850 created officers whose
// in-use bit is clear; once none is free the rest are skipped (still a
// success). Mode 1: the single legacy officer goes into the block's spare
// officer. `fillReferenceWord` is the save manager's kind-14 flag: only
// while it is set does the conversion translate the reference word.
// False, with nothing changed, for another mode, a null record, a null
// block; a null container only means that no container table matches.
bool ConvertLegacyEditOfficers(EditDataBlock* block, const LinkDataContainer* tables,
                               int32_t mode, const LegacyWorkRecord* record,
                               bool fillReferenceWord);
// The same over the global EditDataBlock and the game-state root's
// container (no container tables without the root).
bool ConvertLegacyEditOfficers(int32_t mode, const LegacyWorkRecord* record,
                               bool fillReferenceWord);

// One legacy officer into `target`, field by field (in-use bit, body
// variant, name, appearance words and bytes, part bytes, colour and style
// bytes, body-shape steps, weapon type and weapon, value 18, look words,
// option byte, appearance model, class). The target is not cleared first:
// whatever no table translates keeps the value it held. Nothing for a null
// target or legacy officer.
void ConvertLegacyEditOfficer(EditOfficerRecord* target, const LegacyEditOfficer* legacy,
                              const LinkDataContainer* tables, bool fillReferenceWord);

// The fixed tables, for the rules that read them: the weapon type of a
// legacy weapon kind (47 outside 0..61); the look value of a look key (0
// outside 0..143); the value 18 of a value key (-1 outside 0..98: no
// value); the class of a class index (-1 outside 0..5: no value).
int32_t GetLegacyWeaponType(int32_t weaponKind);
int32_t GetLegacyLookValue(int32_t lookKey);
int32_t GetLegacyValue18(int32_t valueKey);
int32_t GetLegacyClass(int32_t classIndex);
