/*
 * Looks up and changes the appearance data that the edit screens share through the edit table.
 * Reading a part runs in steps: a slot gives a record, the record's part number and body row give
 * a cell, and the cell's word 0 is the model number that names are read by. Colours pass through
 * one helper that turns a missing entry into opaque white. Record copies, the armour colour setter
 * and the blend loader write into the table in place and answer whether they did. The blend loader
 * also draws from the shared generator, so the order of its draws is part of its result.
 */
#include "game/modes/edit/edit_appearance_data.h"

// Sections: lookups, parts and cells, part names, colours, record copies,
// armour colours, blend parents.

#include <algorithm>
#include <cstring>

#include "engine/core/shared_random.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/edit_part_cells.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/officer_record.h"
#include "game/modes/edit/edit_bushou_face.h"
#include "game/modes/edit/edit_param_desc.h"

// ================================================================= lookups

namespace {

constexpr hxgl::S_VECTOR4 kUnsetPartColour = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr int32_t kLookPartBytesFirst = 46;
constexpr int32_t kLookPartByteCount = 24;  // record bytes 46..69
constexpr int32_t kLookArmourColourLimit = 8;
// A character row above this gives a blend parent no look block, as if the officer had no row.
constexpr int32_t kBlendLastMasterRow = 2359;
constexpr int32_t kBlendLastVoiceModel = 238;

const char* const kNoPartNameText = "";
constexpr int32_t kEditPartNameLastArmour = 9;

// Record byte 46 + b, b 0..23; -1 outside.
int32_t LookPartByte(const EditOfficerRecord* record, int32_t b) {
  // The byte is reached by its offset from the record's start, so this range check alone keeps the
  // read inside bytes 46..69. For b = 5 it reads byte 51. The -1 passes on to the palette lookup
  // as an entry that no table has.
  if (record == nullptr || b < 0 || b >= kLookPartByteCount) return -1;
  return reinterpret_cast<const uint8_t*>(record)[kLookPartBytesFirst + b];
}

// The cell of part `number` of `partType` in the record's gender; false,
// `out` untouched, past the type's cells.
bool LookPartCell(const EditOfficerRecord* record, int32_t partType, int32_t number, EditPartCell* out) {
  const EditTable* table = GetEditTable();
  // The number may be the -1 of an officer without the part, so the negative test is as needed as
  // the upper bound, which differs by part type.
  if (table == nullptr || record == nullptr || number < 0 || number >= GetEditPartCellCount(partType)) return false;
  return BuildAtlasOffsets(out, number, reinterpret_cast<const uint8_t*>(table->block.partCells),
                           GetEditOfficerBodyRow(record), partType) != nullptr;
}

// Entry `entry` of colour table `table`; the palette reader answers alpha 0
// for an entry it has not.
hxgl::S_VECTOR4 LookTableColour(int32_t table, int32_t entry) {
  // Alpha is the sign of a miss, not the colour: a stored black comes back as (0, 0, 0, 1) and is
  // kept, while an absent entry has alpha 0 and becomes white.
  const hxgl::S_VECTOR4 colour = GetEditPaletteColorF(table, entry);
  return colour.w > 0.0f ? colour : kUnsetPartColour;
}

}  // namespace

// ============================================================ parts and cells

int32_t GetBodyPartModelIdFor(int32_t slot, int32_t partType, bool useSpare) {
  // With the spare record chosen the slot number is not looked at, so a caller may pass any value
  // there.
  const EditOfficerRecord* record = useSpare ? GetEditWorkOfficer(kEditPreviewSlot) : GetEditTableOfficer(slot);
  return record != nullptr ? GetBodyPartModelId(record, partType) : -1;
}

int32_t GetPartCellModelId(int32_t slot, int32_t partType) {
  const EditOfficerRecord* record = GetEditTableOfficer(slot);
  EditPartCell cell{};
  if (!LookPartCell(record, partType, GetBodyPartModelId(record, partType), &cell)) return -1;
  // Word 0 is read as signed, so a stored 0xFFFF comes out as -1, the same answer as a part
  // without a cell.
  return static_cast<int16_t>(cell.Word(0));
}

int32_t GetEditSoldierArmour(int32_t slot) { return GetEditPartIfAvailable(GetEditTableSoldier(slot)); }

// ================================================================ part names

const char* GetEditPartNameText(int32_t partType, int32_t model, int32_t male) {
  // This test must stay ahead of the table index below, which is computed from the part type
  // without another bound.
  if (partType < kEditPartNameFirstType || partType > kEditPartNameLastType) return kNoPartNameText;
  const EditTable* table = GetEditTable();
  if (table == nullptr) return kNoPartNameText;
  if (model < 0) return GetEditDataText(0);
  // Part type 5 reads text table 1 and type 13 table 9: 13 - 5 + 1 = 9.
  const CXLSBinary& names = table->texts.tables[partType - kEditPartNameFirstType + 1];
  // Only the armours (parts 5..9) name by gender; the accessories,
  // mustaches and beards read their first column for everyone.
  const bool byGender = partType <= kEditPartNameLastArmour && male == 0;
  // An armour asked for with male 0 reads column 1 if the table has two columns or more, else
  // column 0. Type 10 with male 0 stays at column 0, since the type test fails first.
  const uint32_t column = byGender && names.GetColumnCount() > 1 ? 1u : 0u;
  return names.GetString(column, static_cast<uint32_t>(model));
}

const char* GetEditPartNumberName(int32_t slot, int32_t partType, int32_t number, int32_t male) {
  if (partType < kEditPartNameFirstType || partType > kEditPartNameLastType) return kNoPartNameText;
  EditPartCell cell{};
  // A failed cell lookup goes on with model -1, so the player sees the default text and not an
  // empty name.
  if (!LookPartCell(GetEditTableOfficer(slot), partType, number, &cell)) return GetEditPartNameText(partType, -1, male);
  return GetEditPartNameText(partType, static_cast<int16_t>(cell.Word(0)), male);
}

const char* GetEditPartName(int32_t slot, int32_t partType, int32_t male) {
  const EditOfficerRecord* record = GetEditTableOfficer(slot);
  // Without a record the number is -1, which the numbered lookup turns into the default text as
  // well.
  return GetEditPartNumberName(slot, partType, record != nullptr ? GetBodyPartModelId(record, partType) : -1, male);
}

// =================================================================== colours

hxgl::S_VECTOR4 GetColourTable1(int32_t entry) { return LookTableColour(1, entry); }
hxgl::S_VECTOR4 GetColourTable2(int32_t entry) { return LookTableColour(2, entry); }

// The colour that a part's own byte names in palette 0. A missing byte is answered with white
// before the armour rule, so -1 is never taken for a stored colour.
hxgl::S_VECTOR4 GetOfficerPartColour(int32_t b, const EditOfficerRecord* record) {
  int32_t entry = LookPartByte(record, b);
  if (entry < 0) return kUnsetPartColour;
  // Armours have 8 usable colours, 0..7. A byte of 12 reads as entry 0 for b = 5, but as entry 12
  // for b = 4. SetEditOfficerArmourColour compares by the same rule, so the two must change
  // together.
  if (b >= 5 && b <= 9 && entry >= kLookArmourColourLimit) entry = 0;
  return LookTableColour(0, entry);
}

hxgl::S_VECTOR4 GetOfficerBaseColour(const EditOfficerRecord* record) {
  return record != nullptr ? LookTableColour(2, LookPartByte(record, 0)) : kUnsetPartColour;
}

hxgl::S_VECTOR4 GetSoldierTintColour(const EditSoldierRecord* soldier) {
  // Byte 10: the last of the bytes from 2 on.
  return soldier != nullptr ? LookTableColour(1, soldier->bytes[8]) : kUnsetPartColour;
}

hxgl::S_VECTOR4 GetHorseCoatColour(const HorseLook* horse) {
  // Byte 23: the ninth of the bytes from 15 on.
  return horse != nullptr ? LookTableColour(0, horse->bytes[8]) : kUnsetPartColour;
}

hxgl::S_VECTOR4 GetFlagBaseColour(const EditFlagRecord* flag) {
  return flag != nullptr ? LookTableColour(1, flag->bytes[0]) : kUnsetPartColour;
}

namespace {

// Chooses between a part's own colour, the colour of part 4, the base colour and white. The cell
// decides for parts 5, 10 and 11, so changing the part number can change the colour with no colour
// byte touched.
hxgl::S_VECTOR4 OfficerCharaPartColour(int32_t part, const EditOfficerRecord* record) {
  switch (part) {
    case 4:
    case 12:
    case 13:
      return GetOfficerPartColour(part, record);
    case 5: {
      EditPartCell cell{};
      // The flag is tested only after the lookup succeeded; a part 5 without a cell falls back to
      // the base colour.
      const bool ofPart4 = LookPartCell(record, 5, GetBodyPartModelId(record, 5), &cell) && (cell.bytes[14] & 0x8) != 0;
      return ofPart4 ? GetOfficerPartColour(4, record) : GetOfficerBaseColour(record);
    }
    case 10:
    case 11: {
      EditPartCell cell{};
      // Here the fallback is white, unlike part 5: such a part is left untinted when its cell is
      // missing or has another mode.
      const bool ofPart4 = LookPartCell(record, part, GetBodyPartModelId(record, part), &cell) && cell.Word(2) == 7;
      return ofPart4 ? GetOfficerPartColour(4, record) : kUnsetPartColour;
    }
    default:
      return GetOfficerBaseColour(record);
  }
}

}  // namespace

// White is written first, so a missing officer or an unknown source still leaves a defined colour
// in the output.
void GetCharaPartColor(int32_t source, int32_t part, int32_t index, hxgl::S_VECTOR4* out) {
  if (out == nullptr) return;
  *out = kUnsetPartColour;
  switch (source) {
    case CHARA_COLOUR_OFFICER:
      if (const EditOfficerRecord* record = GetEditTableOfficer(index)) *out = OfficerCharaPartColour(part, record);
      break;
    case CHARA_COLOUR_SOLDIER:
      *out = GetSoldierTintColour(GetEditTableSoldier(index));
      break;
    case CHARA_COLOUR_HORSE:
      // The same index means two different things: a realm horse design while the realm screen
      // flag is set, otherwise a horse slot of the edit table.
      if (TestGameModeFlags(kGameModeRealmScreen, 0)) {
        *out = GetHorseCoatColour(GetRealmHorseLook(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), index));
      } else {
        // The look is a member of the record, so its address may be formed only after the null
        // test; a null look then gives white.
        const EditHorseRecord* horse = GetEditTableHorse(index);
        *out = GetHorseCoatColour(horse != nullptr ? &horse->look : nullptr);
      }
      break;
    case CHARA_COLOUR_FLAG:
      *out = GetFlagBaseColour(GetEditTableFlag(index));
      break;
    default:
      break;
  }
}

// ============================================================== record copies

void StoreEditOfficerLookOf(EDIT_LOOK_MODE_ID mode, int32_t n) { StoreEditOfficerLook(n, mode); }

namespace {

// Copies the raw bytes of a whole record, so the record types used with it must stay trivially
// copyable. The move form allows source and destination to be the same slot.
template <typename Record>
bool CopyWholeEditRecord(Record* destination, const Record* source) {
  if (destination == nullptr || source == nullptr) return false;
  std::memmove(destination, source, sizeof *destination);
  return true;
}

}  // namespace

// The destination comes first here and last in CopyEditSlot. An officer needs a second step after
// the copy, while the other kinds are done once their bytes are across.
bool CopyEditRecord(int32_t destination, int32_t kind, int32_t source) {
  switch (kind) {
    case EDIT_KIND_OFFICER:
      if (!CopyWholeEditRecord(GetEditTableOfficer(destination), GetEditTableOfficer(source))) return false;
      // Must follow the copy, because the look is taken from the record just written; done
      // earlier, it would restore the old look.
      StoreEditOfficerLook(destination, EDIT_LOOK_RESTORE);
      return true;
    case EDIT_KIND_SOLDIER: return CopyWholeEditRecord(GetEditTableSoldier(destination), GetEditTableSoldier(source));
    case EDIT_KIND_HORSE: return CopyWholeEditRecord(GetEditTableHorse(destination), GetEditTableHorse(source));
    case EDIT_KIND_FLAG: return CopyWholeEditRecord(GetEditTableFlag(destination), GetEditTableFlag(source));
    case EDIT_KIND_ARMY: return CopyWholeEditRecord(GetEditTableArmy(destination), GetEditTableArmy(source));
    default: return false;
  }
}

// Takes the slots in the opposite order. Both are plain integers, so the compiler does not notice
// a call that mixes up the two functions.
bool CopyEditSlot(int32_t source, int32_t kind, int32_t destination) {
  return CopyEditRecord(destination, kind, source);
}

// ============================================================= armour colours

bool SetEditOfficerArmourColour(int32_t value, int32_t kind) {
  // Kinds 16..20 are parts 5, 6, 8, 7 and 9 (record bytes 51..55).
  constexpr int32_t kPartOfKind[5] = {5, 6, 8, 7, 9};
  EditOfficerRecord* record = GetEditTableOfficer(GetSelectedEditOfficer());
  // The kind is checked here because it indexes the five-entry table below; kind 18 gives index 2,
  // which is part 8.
  if (record == nullptr || kind < 16 || kind > 20 || value < 0 || value > 255) return false;
  uint8_t& byte = record->data.appearanceBytes[kPartOfKind[kind - 16]];
  // Compares with the colour as it is shown, not with the raw byte. A stored 12 reads as 0, so
  // asking for 0 changes nothing and answers false, while asking for 3 writes 3.
  const int32_t current = byte < kLookArmourColourLimit ? byte : 0;
  if (current == value) return false;
  byte = static_cast<uint8_t>(value);
  return true;
}

// ============================================================== blend parents

namespace {

constexpr int32_t kBlendLastEditPerson = kFirstCreatedOfficer + kEditWorkOfficerCount - 1;
constexpr int32_t kBlendOfficerTypeCount = 13;
constexpr uint16_t kBlendFemaleBit = 0x2;

// Scales a value of 0..65535 to a pitch and cuts it toward zero: 0 gives -10.5 and so -10, 32768
// gives 0, and 65535 gives about 10.4997 and so 10. The clamp catches larger values.
int32_t BlendVoicePitch(uint32_t value) {
  const float pitch = static_cast<float>(value) * 21.0f / 65536.0f - 10.5f;
  return std::clamp(static_cast<int32_t>(pitch), -10, 10);
}

// Each gender has two runs of ten voices, and the runs alternate: male 149..158 and 169..178,
// female 159..168 and 179..188. For value 32 the remainder is 12, which gives 171 for a male and
// 181 for a female.
int32_t BlendBasicVoice(uint32_t value, bool female) {
  const int32_t f = static_cast<int32_t>(value % 20);
  if (female) return f < 10 ? 159 + f : 169 + f;
  return f < 10 ? 149 + f : 159 + f;
}

}  // namespace

// Fills one parent from either an edit officer's record or a game officer's. The parent index is
// checked before any reference into the blend data is formed, and each failing return comes before
// the first write.
bool LoadBlendParent(int32_t person, int32_t parent) {
  EditTable* table = GetEditTable();
  if (table == nullptr || parent < 0 || parent >= kEditBlendParentCount) return false;
  EditMixSources& blend = table->block.mixSources;
  EditOfficerData& look = blend.cores[parent];

  // Tested before the game officers, because these ids lie inside the range that the other branch
  // accepts. Person 850 is slot 0.
  if (person >= kFirstCreatedOfficer && person <= kBlendLastEditPerson) {
    const EditOfficerRecord* record = GetEditTableOfficer(person - kFirstCreatedOfficer);
    if (record == nullptr) return false;
    look = record->data;
    blend.looks[parent] = record->appearance;
    blend.officerBlocks[parent] = record->officer;
    return true;
  }
  const OfficerRecord* officer = IsOfficer(person) ? GetOfficerRecord(GetOfficerTable(), person) : nullptr;
  if (officer == nullptr) return false;
  blend.officerBlocks[parent] = officer->master;
  const bool female = officer->master.byteD == 1;
  // Changes just the gender bit; the other flag bits stay as the previous load left them.
  look.flags = static_cast<uint16_t>(female ? (look.flags | kBlendFemaleBit) : (look.flags & ~kBlendFemaleBit));
  const int32_t faceTemplate = officer->master.wordC;
  if (faceTemplate >= 0 && faceTemplate < kEditFaceTemplateCount) {
    CopyFaceTemplate(&look, GetEditFaceTemplate(faceTemplate), true);
  }
  // The draws run in a fixed order: class, pitch, then voice if there is a character row.
  // Reordering or adding one changes what every later user of the shared generator receives.
  look.officerClass = static_cast<uint8_t>(NextRandom() % kBlendOfficerTypeCount);
  // The pitch is stored as a signed byte in an unsigned field: -3 is kept as 253 and must be read
  // back as signed.
  look.option103 = static_cast<uint8_t>(static_cast<int8_t>(BlendVoicePitch(NextRandom())));
  const int32_t row = GetRootOfficerCharacter(person);
  const CharacterRecord* master =
      row >= 0 && row <= kBlendLastMasterRow ? GetCharacterRecord(GetCharacterTable(), row) : nullptr;
  if (master != nullptr) {
    // The voice must be set after this copy, since the copy fills the look block that holds the
    // model field.
    CopyEditAppearanceFromCharacter(master, &blend.looks[parent]);
    const int32_t voice = BlendBasicVoice(NextRandom(), female);
    if (voice <= kBlendLastVoiceModel) blend.looks[parent].model = static_cast<int16_t>(voice);
  }
  // An officer without a character row still counts as loaded; the parent's look block then keeps
  // its earlier content.
  return true;
}
