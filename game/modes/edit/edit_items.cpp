/*
 * Carries values between the officer selected in the editor and the items, sliders and texts that
 * present them. The officer is looked up again on each access and has two homes: parts, colours
 * and body values live in the edit record, while weapon type, Ex type, moves and voice live in the
 * character row. Two constant tables turn an item kind into the bytes it concerns, so describing,
 * naming and applying share one mapping. An item has to be described before it is applied, because
 * applying takes the kind, count and colour range from it. Applying writes only differences,
 * rebuilds the value text from the stored state and, on request, sends the new look to the model
 * viewer.
 */
#include "game/modes/edit/edit_items.h"

// Sections: the edited officer, the item rows, items (readings, describe,
// value texts, apply), sliders, parts, gender, face template, voice, weapon
// types.

#include <algorithm>
#include <iterator>

#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/data/dlc/dlc_text_block.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_appearance_data.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/edit_record_ops.h"
#include "game/modes/edit/model_viewer_context.h"
#include "sound/managers/se_manager.h"

// ====================================================== the edited officer

namespace {

constexpr char kEmptyText[] = "";
constexpr uint16_t kFemaleBit = 0x2;
// Slots outside 0..849 get no look stored and no viewer update in RefreshEditLook.
constexpr int32_t kSavedOfficerSlots = 850;

constexpr int32_t kMoveLimit = 468;
constexpr int32_t kWeaponTypeLimit = 125;
constexpr int32_t kExTypeLimit = 140;
constexpr int32_t kVoiceBankLimit = 239;
constexpr int32_t kFirstEditVoice = 149;
constexpr int32_t kLastEditVoice = 228;
// Banks 149..228 hold 40 voices for each gender. Index 20 of a male officer is bank 149 + 20 + 20
// = 189, so the upper twenty voices of both genders take their names from the content text block.
constexpr int32_t kFirstContentVoice = 189;
constexpr int32_t kVoicesPerGender = 40;
constexpr int32_t kVoiceBlock = 10;
constexpr int32_t kOfficerTypeCount = 13;
constexpr int32_t kDlcVoiceNameField = 14;

int32_t Slot() { return GetSelectedEditOfficer(); }
EditOfficerRecord* Record() { return GetEditTableOfficer(Slot()); }

CharacterRecord* Row() { return GetEditOfficerRow(Slot()); }

// A missing record counts as male, so callers may ask before they have checked the record.
bool IsFemale(const EditOfficerRecord* record) {
  return record != nullptr && (record->data.flags & kFemaleBit) != 0;
}

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }
// The limit itself is excluded: with 468 moves, 467 passes and 468 becomes -1, the value used for
// none.
int32_t ValidOrNone(int32_t value, int32_t limit) { return InRange(value, 0, limit - 1) ? value : -1; }

// Record byte 15, 46..69, 103, 120 or 121 of the data part.
uint8_t* RecordByte(EditOfficerRecord* record, int32_t byte) {
  EditOfficerData& data = record->data;
  if (byte == 15) return &data.selector;
  if (InRange(byte, 46, 59)) return &data.appearanceBytes[byte - 46];
  if (InRange(byte, 60, 64)) return &data.partBytes1[byte - 60];
  if (InRange(byte, 65, 69)) return &data.partBytes2[byte - 65];
  if (byte == 103) return &data.option103;
  if (byte == 120) return &data.officerClass;
  if (byte == 121) return &data.option121;
  return nullptr;
}
// RecordByte answers null for a number it does not list and the result is dereferenced here, so
// pass only the byte numbers named above it. The same holds for the two helpers that follow.
int32_t ReadByte(EditOfficerRecord* record, int32_t byte) { return *RecordByte(record, byte); }
// Sign extension turns a stored 0xFF into -1, which is how a byte says "none".
int32_t ReadSignedByte(EditOfficerRecord* record, int32_t byte) {
  return static_cast<int8_t>(*RecordByte(record, byte));
}
// Writes the byte when it changes; true when it did.
bool WriteByte(EditOfficerRecord* record, int32_t byte, int32_t value) {
  uint8_t* field = RecordByte(record, byte);
  // Narrowing comes before the comparison, so writing -1 over a stored 0xFF counts as no change.
  const uint8_t stored = static_cast<uint8_t>(value);
  if (*field == stored) return false;
  *field = stored;
  return true;
}

int32_t MoveWordOf(int32_t kind) {
  // Kinds 23..26: the first, second, aerial and awakening moves, row
  // half-words 16, 20, 18 and 22.
  constexpr int32_t kWords[4] = {0, 2, 1, 3};
  // Kind must be 23..26, the four move rows of kItemKinds. The words are not in item order: kind
  // 24 uses word 2 and kind 25 uses word 1.
  return kWords[kind - 23];
}

int32_t RowWeaponType(const CharacterRecord* row) {
  return row != nullptr ? ValidOrNone(row->weaponType, kWeaponTypeLimit) : -1;
}
// The weapon type item offers 0..92; a row's type past it, or none, shows
// as the nearest of them.
constexpr int32_t kLastItemWeaponType = 92;
// A row type of 100 shows as 92 and a missing type (-1) as 0.
int32_t ItemWeaponType(int32_t type) { return std::clamp(type, 0, kLastItemWeaponType); }

// ============================================================ the item rows
// Most kinds are a part (or a byte) with a colour byte: the main kind
// shows both, the split kinds 29..57 one of them.

enum ItemRole : uint8_t { kBoth, kPartOnly, kColourOnly };

enum ItemGroup : uint8_t {
  kGender, kFace, kHair, kBase, kBrow, kEye, kEye2, kMakeUp, kPart2, kPart3, kMustache, kBeard,
  kAccessory1, kAccessory2, kShape, kByte66, kArmour5, kArmour6, kArmour8, kArmour7, kArmour9,
  kWeaponType, kExType, kMove, kVoice, kAbility, kCompletion,
};

struct ItemKind {
  ItemGroup group;
  ItemRole role;
  int16_t label;  // edit text row
};

// The position in this table is the item kind. Rows cannot be moved freely, since ChoiceListOf,
// MoveWordOf, the value texts and ResetEditItemToDefault all work with the kind numbers
// themselves.
constexpr ItemKind kItemKinds[kEditOfficerItemKinds] = {
    {kGender, kBoth, 135},      {kFace, kBoth, 299},        {kHair, kBoth, 136},
    {kBase, kBoth, 137},        {kBrow, kBoth, 138},        {kEye, kBoth, 139},
    {kEye2, kBoth, 139},        {kMakeUp, kBoth, 140},      {kPart2, kBoth, 141},
    {kPart3, kBoth, 142},       {kMustache, kBoth, 143},    {kBeard, kBoth, 144},
    {kAccessory1, kBoth, 145},  {kAccessory2, kBoth, 146},  {kShape, kBoth, 147},
    {kByte66, kBoth, 148},      {kArmour5, kPartOnly, 149}, {kArmour6, kPartOnly, 150},
    {kArmour8, kPartOnly, 151}, {kArmour7, kPartOnly, 152}, {kArmour9, kPartOnly, 153},
    {kWeaponType, kBoth, 154},  {kExType, kBoth, 155},      {kMove, kBoth, 156},
    {kMove, kBoth, 157},        {kMove, kBoth, 158},        {kMove, kBoth, 159},
    {kVoice, kBoth, 62},        {kAbility, kBoth, 63},                                   // 27, 28
    {kHair, kPartOnly, 41},     {kHair, kColourOnly, 42},   {kBase, kPartOnly, 45},      // 29..31
    {kBase, kColourOnly, 46},   {kBrow, kPartOnly, 47},     {kBrow, kColourOnly, 48},    // 32..34
    {kEye, kPartOnly, 49},      {kEye, kColourOnly, 50},    {kMakeUp, kPartOnly, 52},    // 35..37
    {kMakeUp, kColourOnly, 53}, {kPart2, kPartOnly, 54},    {kPart3, kPartOnly, 55},     // 38..40
    {kPart3, kColourOnly, 56},  {kMustache, kPartOnly, 57}, {kMustache, kColourOnly, 58},  // 41..43
    {kBeard, kPartOnly, 59},    {kBeard, kColourOnly, 60},  {kAccessory1, kPartOnly, 43},  // 44..46
    {kAccessory2, kPartOnly, 44}, {kArmour5, kPartOnly, 149}, {kArmour5, kColourOnly, 92},  // 47..49
    {kArmour6, kPartOnly, 150}, {kArmour6, kColourOnly, 93}, {kArmour8, kPartOnly, 151},   // 50..52
    {kArmour8, kColourOnly, 94}, {kArmour7, kPartOnly, 152}, {kArmour7, kColourOnly, 95},  // 53..55
    {kArmour9, kPartOnly, 153}, {kArmour9, kColourOnly, 96}, {kCompletion, kBoth, 90},     // 56..58
};

// The part-and-colour groups: the value is part number `part` of the
// record or, with part -1, the signed record byte `valueByte`; the colour
// A is record byte `colourByte` (-1: none) with `colourCount` colours, or
// with colour count 0 the colour-style counter's count; colour B is record
// byte `colourByteB` (-1: none). A colour change reports `colourCode`.
struct PartRow {
  ItemGroup group;
  int8_t part;
  int8_t valueByte;
  int8_t colourByte;
  int16_t colourCount;
  int8_t colourByteB;
  int8_t colourCode;
};

// Rows are found by group, so their order does not matter. A colour count of 256 accepts any byte
// value, and the count of -1 is never read because those rows have no colour byte either.
constexpr PartRow kPartRows[] = {
    {kHair, 4, -1, 50, 256, -1, EDIT_ITEM_UNCHANGED},
    {kBase, 0, -1, 46, 15, -1, EDIT_ITEM_UNCHANGED},
    {kBrow, -1, 62, 67, 256, -1, EDIT_ITEM_UNCHANGED},
    {kEye, 1, -1, 61, 0, 60, EDIT_ITEM_LOOK},
    {kEye2, 1, -1, 61, 0, 60, EDIT_ITEM_LOOK},
    {kPart2, 2, -1, -1, -1, -1, EDIT_ITEM_UNCHANGED},
    {kPart3, 3, -1, 68, 0, -1, EDIT_ITEM_LOOK},
    {kMustache, 12, -1, 58, 256, -1, EDIT_ITEM_UNCHANGED},
    {kBeard, 13, -1, 59, 256, -1, EDIT_ITEM_UNCHANGED},
    {kAccessory1, 10, -1, -1, -1, -1, EDIT_ITEM_UNCHANGED},
    {kAccessory2, 11, -1, -1, -1, -1, EDIT_ITEM_UNCHANGED},
    {kArmour5, 5, -1, 51, 8, -1, EDIT_ITEM_LOOK},
    {kArmour6, 6, -1, 52, 8, -1, EDIT_ITEM_LOOK},
    {kArmour8, 8, -1, 54, 8, -1, EDIT_ITEM_LOOK},
    {kArmour7, 7, -1, 53, 8, -1, EDIT_ITEM_LOOK},
    {kArmour9, 9, -1, 55, 8, -1, EDIT_ITEM_LOOK},
};

// Null means the group has its own handling. DescribePartRow and ApplyPartRow dereference the
// answer unchecked, so their callers test it first.
const PartRow* PartRowOf(ItemGroup group) {
  for (const PartRow& row : kPartRows) {
    if (row.group == group) return &row;
  }
  return nullptr;
}

// This range test holds only while the five armour groups stay next to each other in ItemGroup.
bool IsArmour(ItemGroup group) { return group >= kArmour5 && group <= kArmour9; }
bool IsBeardGroup(ItemGroup group) { return group == kMustache || group == kBeard; }
// ResetEditItemToDefault puts each of these groups to -1, so a group added here needs a matching
// case there.
bool HasNone(ItemGroup group) { return group == kFace || IsBeardGroup(group) || group == kAccessory1 || group == kAccessory2; }

// The choice list of the availability builder: the one before the kind;
// the armour colour rows share their part's list.
int32_t ChoiceListOf(int32_t kind) {
  const ItemKind& k = kItemKinds[kind];
  // Each armour colour kind directly follows its part kind: 48 is a part and 49 its colour, and 48
  // - 1 and 49 - 2 both give list 47.
  return IsArmour(k.group) && k.role == kColourOnly ? kind - 2 : kind - 1;
}

// ===================================================================== items
// ------------------------------------------------------------- readings

// The value a row shows, as DescribeEditItem reads it.
int32_t ReadPartRowValue(const PartRow& row, EditOfficerRecord* record) {
  // A female officer's stored beard is hidden here and not erased; the bytes stay as they are.
  if (IsBeardGroup(row.group) && IsFemale(record)) return -1;
  if (row.part < 0) return ReadSignedByte(record, row.valueByte);
  return GetBodyPartModelId(record, row.part);
}

int32_t ReadColour(EditOfficerRecord* record, int32_t byte, bool armour) {
  // Armour colours are the variations of parts 5..9, 0..7; a larger
  // stored byte reads as 0.
  return armour ? GetBodyPartNumber(byte - 46, 0, record) : ReadByte(record, byte);
}

int32_t ReadMove(const CharacterRecord* row, int32_t kind) {
  return row != nullptr ? ValidOrNone(row->lookWords[MoveWordOf(kind)], kMoveLimit) : -1;
}

// The row's model field is where the voice bank is kept; ApplyVoice writes it through
// CHARACTER_MODEL.
int32_t ReadVoiceBank(const CharacterRecord* row) { return row != nullptr ? ValidOrNone(row->model, kVoiceBankLimit) : -1; }

// Words 1..5 of the weapon type's entry up to the first that is no Ex
// type.
int32_t CountLeadingExTypes(int32_t type) {
  // Stopping at the first gap guarantees that each index below the count leads to a valid Ex type,
  // which the item needs because its value is such an index.
  int32_t count = 0;
  while (count < kEditExTypeCount && InRange(GetEditExType(type, count), 0, kExTypeLimit - 1)) ++count;
  return count;
}

// ------------------------------------------------------------- describe

void Offer(uint8_t* offered) { std::fill(offered, offered + kEditParamChoiceLimit, uint8_t{1}); }

// The role is not looked at here, so a split kind is described with both its part and its colour.
// ApplyPartRow is where the role decides which half is written.
void DescribePartRow(EditParamDesc* item, int32_t kind, EditOfficerRecord* record) {
  const ItemGroup group = kItemKinds[kind].group;
  const PartRow& row = *PartRowOf(group);
  const bool female = IsFemale(record);
  item->flagA = HasNone(group) ? 1 : 0;
  if (IsBeardGroup(group) && female) {
    item->count = 0;
    item->current = -1;
  } else {
    item->count = FillOfficerPartChoices(female, ChoiceListOf(kind), item);
    item->current = ReadPartRowValue(row, record);
  }
  // Range, number and second colour keep the -1 that DescribeEditItem gave them, which marks an
  // item without colours.
  if (row.colourByte < 0) return;
  if (row.colourCount > 0) {
    item->range = row.colourCount;
  } else {
    // The eye colours and the style of part 3 count with the colour-style
    // counter, whose tables are numbered five below the kinds.
    item->range = FillOfficerSecondChoices(item, kind - 5, female);
  }
  item->number = ReadColour(record, row.colourByte, IsArmour(group));
  if (row.colourByteB >= 0) item->secondCurrent = ReadByte(record, row.colourByteB);
  // Only a mustache or beard at -1 raises flagD, and a female officer's is -1 at all times.
  if (IsBeardGroup(group) && item->current == -1) item->flagD = 1;
}

void DescribeFighting(EditParamDesc* item, int32_t kind, const EditOfficerRecord* record, const CharacterRecord* row) {
  const bool female = IsFemale(record);
  // Fighting items are the ones that become active; the other kinds keep the 0 set by
  // DescribeEditItem.
  item->active = 1;
  item->note = GetEditDataText(3);
  switch (kItemKinds[kind].group) {
    case kWeaponType:
      item->count = kLastItemWeaponType;
      item->current = ItemWeaponType(RowWeaponType(row));
      return;
    case kExType: {
      const int32_t type = RowWeaponType(row);
      item->count = CountLeadingExTypes(type);
      // With one Ex type or none there is nothing to choose, so the item is inactive.
      item->active = item->count > 1 ? 1 : 0;
      // Index 0 stands when the row's Ex type is not among those of its weapon type. If the same
      // Ex type is listed twice, the later index wins because the loop runs on.
      item->current = 0;
      for (int32_t i = 0; i < item->count; ++i) {
        if (row != nullptr && GetEditExType(type, i) == row->value18) item->current = i;
      }
      return;
    }
    default:
      item->count = FillOfficerPartChoices(female, ChoiceListOf(kind), item);
      item->current = ReadMove(row, kind);
      return;
  }
}

}  // namespace

// Code, label and value text are set for any item that is not null. Without a record, or for the
// completion or an unknown kind, the remaining fields keep what the caller had in them.
const char* DescribeEditItem(EditParamDesc* item, int32_t kind) {
  if (item == nullptr) return kEmptyText;
  // ApplyEditItem has no kind parameter and reads it back from this field.
  item->code = kind;
  const bool known = InRange(kind, 0, kEditOfficerItemKinds - 1);
  item->label = known ? GetEditDataText(kItemKinds[kind].label) : kEmptyText;
  EditOfficerRecord* record = Record();
  if (known && kind != kEditCompletionItem && record != nullptr) {
    const CharacterRecord* row = Row();
    const bool female = IsFemale(record);
    // Items are reused for different kinds, so the optional fields are cleared first. Count and
    // current are not cleared, which means a newly added group must set both itself.
    item->active = 0;
    item->note = kEmptyText;
    item->flagA = 0;
    item->flagD = 0;
    item->range = -1;
    item->number = -1;
    item->secondCurrent = -1;
    // Every choice starts out offered. Kinds that do not pass the item to one of the choice
    // builders keep it that way.
    Offer(item->offered);
    Offer(item->secondOffered);
    switch (const ItemGroup group = kItemKinds[kind].group) {
      case kGender:
        item->count = 2;
        item->current = female ? 1 : 0;
        break;
      case kFace:
        item->count = FillOfficerPartChoices(female, ChoiceListOf(kind), item);
        item->current = GetFaceTemplateNumber();
        item->flagA = 1;
        break;
      case kMakeUp:
        if (female) {
          item->count = FillOfficerPartChoices(female, ChoiceListOf(kind), item);
          item->current = ReadSignedByte(record, 64);
          // Value 0 is no make-up, so it gets an empty colour range and number -1; any other value
          // gets the ten colours of byte 69.
          item->range = item->current != 0 ? 10 : 0;
          item->number = item->current != 0 ? ReadByte(record, 69) : -1;
        } else {
          // A count and range of 0 leave a male officer nothing to pick.
          item->count = 0;
          item->current = -1;
          item->range = 0;
          item->number = 0;
          item->flagA = 1;
        }
        break;
      case kShape:
        item->count = 6;
        // Byte 15 holds 0..5 for male and 6..11 for female officers. A stored 8 shows as 8 % 6 =
        // 2, and ApplyEditItem adds the 6 again.
        item->current = ReadByte(record, 15) % 6;
        break;
      case kByte66:
        item->count = 2;
        item->current = ReadByte(record, 66);
        break;
      case kWeaponType:
      case kExType:
      case kMove: DescribeFighting(item, kind, record, row); break;
      case kVoice:
        item->count = FillOfficerPartChoices(female, ChoiceListOf(kind), item);
        item->current = GetEditVoiceIndex();
        break;
      case kAbility:
        item->count = kOfficerTypeCount;
        item->current = ReadByte(record, 120);
        break;
      default:
        if (PartRowOf(group) != nullptr) DescribePartRow(item, kind, record);
        break;
    }
  }
  // This has to follow the switch, since it names the current value just read.
  item->valueText = GetEditItemValueText(item->current, kind);
  return item->valueText;
}

// ----------------------------------------------------------- value texts

const char* GetEditItemValueText(int32_t value, int32_t kind) {
  // -1 is let through because several kinds have a text for "none"; anything lower has no text.
  if (value < -1 || !InRange(kind, 0, kEditOfficerItemKinds - 1)) return kEmptyText;
  const ItemGroup group = kItemKinds[kind].group;
  switch (group) {
    case kGender: return GetEditDataText(value == 0 ? 204 : 205);
    case kFace:
      // The three ranges share rows 300..366. Values 100..159 give 300..359 and 227..233 continue
      // with 360..366, while 160..226 cover all of 300..366 on their own.
      if (InRange(value, 100, 159)) return GetEditDataText(value + 200);
      if (InRange(value, 160, 226)) return GetEditDataText(value + 140);
      if (InRange(value, 227, 233)) return GetEditDataText(value + 133);
      return GetEditDataText(value == -1 ? 0 : 300);
    case kHair: case kBase: case kBrow: case kEye: case kEye2: case kPart2: case kPart3:
    case kMustache: case kBeard:
      // The colours alone of the eyes and of part 3 have no text.
      if (kind == 36 || kind == 41) return kEmptyText;
      // Row 0 is the text for none; value 0 is a real choice here and gives row 300.
      return GetEditDataText(value == -1 ? 0 : value + 300);
    case kMakeUp:
      if (kItemKinds[kind].role == kColourOnly) return kEmptyText;
      // Make-up differs from the other parts in that 0 already means none, so value 1 is the first
      // to reach row 300.
      return GetEditDataText(value <= 0 ? 0 : value + 299);
    case kShape: {
      constexpr int16_t kMale[6] = {196, 197, 198, 199, 200, 202};
      // The two lists differ only at value 4: row 200 for male, 201 for female.
      constexpr int16_t kFemale[6] = {196, 197, 198, 199, 201, 202};
      if (!InRange(value, 0, 5)) return kEmptyText;
      return GetEditDataText(IsFemale(Record()) ? kFemale[value] : kMale[value]);
    }
    case kByte66:
      if (value == 0) return GetEditDataText(126);
      return value == 1 ? GetEditDataText(124) : kEmptyText;
    // The name comes from the row and not from the value passed in. A type past 92 therefore shows
    // its own name even though the item's value is clamped.
    case kWeaponType: return GetWeaponTypeNameOfRecord(RowWeaponType(Row()));
    case kExType: {
      // The value is an index into the Ex types of the row's present weapon type, so the same
      // value names something else after the weapon type changes.
      const int32_t ex = GetEditExType(RowWeaponType(Row()), value);
      return InRange(ex, 0, kExTypeLimit - 1) ? GetMainTextRow18069(ex) : kEmptyText;
    }
    case kMove: return InRange(value, 0, kMoveLimit - 1) ? GetMainTextRow16665(value) : kEmptyText;
    case kVoice: {
      // An index outside 0..39 converts to bank -1 and ends up with the empty text.
      const int32_t bank = VoiceIndexToBank(value);
      return bank >= kFirstEditVoice ? GetEditVoiceName(bank) : kEmptyText;
    }
    case kAbility: return value >= 0 ? GetSystemText(3341 + value) : kEmptyText;
    // The accessory and armour rows name the record's part by its part
    // name; the armour names differ by gender, the accessories' do not.
    case kAccessory1: return GetEditPartName(Slot(), 10, 1);
    case kAccessory2: return GetEditPartName(Slot(), 11, 1);
    case kArmour5: case kArmour6: case kArmour8: case kArmour7: case kArmour9: {
      if (kItemKinds[kind].role == kColourOnly) return kEmptyText;
      // Indexed by the distance from kArmour5, so the order must follow ItemGroup, where part 8
      // comes before part 7.
      constexpr int32_t kArmourPart[5] = {5, 6, 8, 7, 9};
      return GetEditPartName(Slot(), kArmourPart[group - kArmour5], IsFemale(Record()) ? 0 : 1);
    }
    default: break;
  }
  // The completion has no text.
  return kEmptyText;
}

// ----------------------------------------------------------------- apply

namespace {

struct ApplyState {
  int32_t code = EDIT_ITEM_UNCHANGED;
  bool genderChanged = false;
  // A later "unchanged" never wipes out an earlier change: a new hair part stays reported although
  // hair colours report nothing.
  void Report(int32_t change) {
    if (change != EDIT_ITEM_UNCHANGED) code = change;
  }
};

void ApplyPartRow(const EditParamDesc* item, int32_t kind, EditOfficerRecord* record, ApplyState& state) {
  const ItemKind& k = kItemKinds[kind];
  const PartRow& row = *PartRowOf(k.group);
  if (k.role != kColourOnly) {
    const int32_t value = item->current;
    // For a female officer the item's -1 is only what is shown. Skipping the write keeps it from
    // replacing the stored beard.
    const bool beardOfFemale = IsBeardGroup(k.group) && IsFemale(record);
    if (!beardOfFemale && value != ReadPartRowValue(row, record)) {
      if (row.part >= 0) {
        SetEditPartNumber(row.part, value);
      } else {
        WriteByte(record, row.valueByte, value);
      }
      state.Report(EDIT_ITEM_LOOK);
    }
  }
  // A part-only kind still carries a described colour; leaving here keeps it from being written.
  if (row.colourByte < 0 || k.role == kPartOnly) return;
  const int32_t colour = item->number;
  bool changed = false;
  // The range is the one set when the item was described. Armour with range 8 accepts 0..7, and a
  // range of 0 or -1 accepts nothing.
  if (InRange(colour, 0, item->range - 1) && colour != ReadColour(record, row.colourByte, IsArmour(k.group))) {
    WriteByte(record, row.colourByte, colour);
    // The style of part 3 goes into both its bytes.
    if (k.group == kPart3) WriteByte(record, 63, colour);
    changed = true;
  }
  if (row.colourByteB >= 0 && InRange(item->secondCurrent, 0, item->range - 1)) {
    // WriteByte stands on the left of the || on purpose: with changed first, a new first colour
    // would keep the second from being written.
    changed = WriteByte(record, row.colourByteB, item->secondCurrent) || changed;
  }
  // For rows whose code is EDIT_ITEM_UNCHANGED the colour is stored but not reported, so a colour
  // change alone makes ApplyEditItem return false and refresh nothing.
  if (changed) state.Report(row.colourCode);
}

void ApplyMakeUp(const EditParamDesc* item, int32_t kind, EditOfficerRecord* record, ApplyState& state) {
  if (!IsFemale(record)) {
    // A male officer wears none.
    WriteByte(record, 64, 0xFF);
    WriteByte(record, 69, 0);
    return;
  }
  const ItemRole role = kItemKinds[kind].role;
  const int32_t value = item->current;
  // The range test must stay in front of WriteByte, which stores as a side effect of being
  // evaluated.
  if (role != kColourOnly && InRange(value, -1, item->count - 1) && WriteByte(record, 64, value)) {
    state.Report(EDIT_ITEM_LOOK);
  }
  // The colour is skipped when there is no make-up to carry it, and a change of it is not
  // reported.
  if (role != kPartOnly && value != 0 && InRange(item->number, 0, 9)) WriteByte(record, 69, item->number);
}

void ApplyWeaponType(EditParamDesc* item, CharacterRecord* row, EditParamDesc* exTypeItem, ApplyState& state) {
  // With type 100 in the row the item shows 92; applying that 92 back compares equal below and the
  // 100 stays.
  const int32_t type = ItemWeaponType(item->current);
  item->current = type;
  // Compared as the item shows the row's type: the shown value applied
  // back must not replace a type the item cannot offer.
  if (row == nullptr || type == ItemWeaponType(RowWeaponType(row))) return;
  SetPreviewNeutralStance();
  row->weaponType = static_cast<int16_t>(type);
  // A new type brings its own default weapon along, replacing the weapon chosen for the old type.
  SetCharacterField(row, CHARACTER_WEAPON, GetEditDefaultWeapon(type));
  // The caller may pass the Ex type item that is on screen beside this one. It is brought in line
  // here without being described again, and its index 0 matches the first Ex type stored in the
  // row below.
  if (exTypeItem != nullptr) {
    exTypeItem->count = CountWeaponTypeExTypes(type);
    exTypeItem->active = exTypeItem->count > 1 ? 1 : 0;
    exTypeItem->current = 0;
  }
  row->value18 = static_cast<int16_t>(GetEditExType(type, 0));
  state.Report(EDIT_ITEM_FIGHTING);
}

void ApplyExType(const EditParamDesc* item, CharacterRecord* row, ApplyState& state) {
  if (row == nullptr) return;
  // The item holds an index, the row the Ex type itself, so the index is looked up before
  // comparing.
  const int32_t ex = GetEditExType(RowWeaponType(row), item->current);
  if (!InRange(ex, 0, kExTypeLimit - 1) || ex == row->value18) return;
  row->value18 = static_cast<int16_t>(ex);
  state.Report(EDIT_ITEM_FIGHTING);
}

void ApplyMove(const EditParamDesc* item, int32_t kind, CharacterRecord* row, ApplyState& state) {
  const int32_t move = item->current;
  // -1 is a valid choice and clears the move. A stored word outside 0..467 also reads as -1, so
  // applying -1 to it changes nothing.
  if (row == nullptr || move == ReadMove(row, kind) || !InRange(move, -1, kMoveLimit - 1)) return;
  SetPreviewNeutralStance();
  row->lookWords[MoveWordOf(kind)] = static_cast<int16_t>(move);
  state.Report(EDIT_ITEM_FIGHTING);
}

// A voice change is never reported: the model does not change with it.
void ApplyVoice(const EditParamDesc* item, CharacterRecord* row) {
  const int32_t bank = VoiceIndexToBank(item->current);
  // ReadVoiceBank copes with a missing row, which is why the null test can come after it.
  const int32_t old = ReadVoiceBank(row);
  if (row == nullptr || bank == old) return;
  // The sound banks are exchanged only when the old and new voice both lie in 149..228 and the
  // sound manager exists; the row is updated whether or not that happens.
  if (GetSeManager() != nullptr && InRange(old, kFirstEditVoice, kLastEditVoice) &&
      InRange(bank, kFirstEditVoice, kLastEditVoice)) {
    ReleaseVoiceTypeBank(old);
    RequestVoiceTypeBank(bank);
  }
  SetCharacterField(row, CHARACTER_MODEL, bank);
}

}  // namespace

// True means that a change was reported, not that something was stored: voice, officer type and
// some colour changes are written and still return false. The optional exTypeItem is touched only
// when the weapon type changes.
bool ApplyEditItem(EditParamDesc* item, bool refresh, EditParamDesc* exTypeItem) {
  if (item == nullptr) return false;
  const int32_t kind = item->code;
  EditOfficerRecord* record = Record();
  ApplyState state;
  if (record != nullptr && InRange(kind, 0, kEditCompletionItem - 1)) {
    CharacterRecord* row = Row();
    switch (const ItemGroup group = kItemKinds[kind].group) {
      case kGender:
        // Setting the gender also resets voice, make-up and shape, so it must run only when the
        // gender really differs.
        if ((item->current != 0) != IsFemale(record)) {
          SetEditCharaGender(item->current == 0);
          state.Report(EDIT_ITEM_LOOK);
          state.genderChanged = true;
        }
        break;
      case kFace:
        if (item->current != GetFaceTemplateNumber()) {
          SetFaceTemplateNumber(item->current);
          // Templates 100..219 also apply their preset; 220..233 and -1 only change the stored
          // template.
          if (InRange(item->current, 100, 219)) ApplyOfficerPreset(item->current);
          state.Report(EDIT_ITEM_LOOK);
        }
        break;
      case kMakeUp: ApplyMakeUp(item, kind, record, state); break;
      case kShape:
        // A female officer's choice 2 is stored as 2 + 6 = 8. The gender is read from the record,
        // so it must already be up to date.
        if (InRange(item->current, 0, 5) && WriteByte(record, 15, item->current + (IsFemale(record) ? 6 : 0))) {
          state.Report(EDIT_ITEM_QUIET);
        }
        break;
      case kByte66:
        // The value goes into both bytes 66 and 65; byte 66 is the one
        // shown.
        if (InRange(item->current, 0, 255) && WriteByte(record, 66, item->current)) {
          // Byte 65 is written only along with a change of byte 66, so a difference between the
          // two stays until the value changes.
          WriteByte(record, 65, item->current);
          state.Report(EDIT_ITEM_LOOK);
        }
        break;
      case kWeaponType: ApplyWeaponType(item, row, exTypeItem, state); break;
      case kExType: ApplyExType(item, row, state); break;
      case kMove: ApplyMove(item, kind, row, state); break;
      case kVoice: ApplyVoice(item, row); break;
      case kAbility:
        if (InRange(item->current, 0, kOfficerTypeCount - 1) && item->current != ReadByte(record, 120)) {
          ApplyOfficerTypePreset(item->current);
        }
        break;
      default:
        if (PartRowOf(group) != nullptr) ApplyPartRow(item, kind, record, state);
        break;
    }
  }
  // Built after the write because the weapon type, Ex type, accessory and armour texts read the
  // stored officer and would otherwise name the old choice.
  item->valueText = GetEditItemValueText(item->current, kind);
  // EDIT_ITEM_QUIET, used by the shape, counts as a change for the caller but does not reload the
  // model.
  if (refresh && (state.code == EDIT_ITEM_LOOK || state.code == EDIT_ITEM_FIGHTING)) {
    RefreshEditLook(state.code, state.genderChanged);
  }
  return state.code != EDIT_ITEM_UNCHANGED;
}

void RefreshEditLook(int32_t code, bool genderChanged) {
  const int32_t n = Slot();
  if ((code != EDIT_ITEM_LOOK && code != EDIT_ITEM_FIGHTING) || n < 0 || n >= kSavedOfficerSlots) return;
  // The viewer receives only a person number, so the look is stored first and the number handed
  // over afterwards.
  StoreEditOfficerLook(n, EDIT_LOOK_STORE);
  SetViewerPerson(GetModelViewerContext(), kCreatedCharacterFirst + n, true, genderChanged);
}

void DescribeAnyEditItem(int32_t kind, EditItemOwner* owner, int32_t extra) {
  if (owner == nullptr) return;
  // Kinds 0..58 are officer items, 59..65 soldier items and 66..72 flag items. Any other kind
  // leaves the owner as it was.
  if (InRange(kind, 0, 72)) {
    owner->kind = kind;
    owner->extra = extra;
  }
  if (InRange(kind, 0, kEditCompletionItem)) {
    DescribeEditItem(&owner->item, kind);
  } else if (InRange(kind, 59, 65)) {
    BuildSoldierParamDesc(GetEditCurrent(EDIT_CURRENT_SOLDIER), &owner->item, kind);
  } else if (InRange(kind, 66, 72)) {
    BuildFlagParamDesc(GetEditCurrent(EDIT_CURRENT_FLAG), &owner->item, kind);
  }
}

// Changes only the item; the officer keeps the old value until ApplyEditItem is called. Weapon
// type, Ex type, moves, voice and officer type (21..28) and the kinds above 47 have no default
// here and return false.
bool ResetEditItemToDefault(EditParamDesc* item, int32_t kind, bool female) {
  if (item == nullptr || kind < 0 || kind > 47 || (kind >= 21 && kind <= 28)) return false;
  switch (kind) {
    case 0:
    case 8:
    case 15:
    case 39:
      item->current = 0;
      break;
    case 1:
    case 12:
    case 13:
    case 46:
    case 47:
      item->current = -1;
      break;
    case 6:
    case 35:
    case 36:
      item->current = 0;
      item->number = 0;
      item->secondCurrent = 0;
      break;
    case 7:
    case 37:
    case 38:
      // These pairs equal what DescribeEditItem gives for no make-up: 0 with colour -1 for female,
      // -1 with colour 0 for male.
      item->current = female ? 0 : -1;
      item->number = female ? -1 : 0;
      break;
    case 10:
    case 11:
    case 42:
    case 43:
    case 44:
    case 45:
      item->current = -1;
      item->number = 0;
      break;
    case 14:
      // Agrees with SetEditCharaGender, whose byte 15 of 2 or 8 also shows as shape 2.
      item->current = 2;
      break;
    default:
      item->current = 0;
      item->number = 0;
      break;
  }
  return true;
}

// ================================================================ sliders

void ApplyEditSliderItem(const EditSliderDesc* slider) {
  EditOfficerRecord* record = Record();
  if (slider == nullptr || record == nullptr) return;
  // Slider codes are numbered apart from the item kinds: 28 is a stat slider here but the officer
  // type among the items.
  const int32_t kind = slider->code;
  if (InRange(kind, 0, kEditBodySteps - 1)) {
    const int32_t cap = GetEditBodyStepMax(kind);
    // Comparing the clamped value means that pushing a slider past its cap does not rebuild
    // anything when the step is already at the cap.
    if (std::clamp(slider->value, 0, cap) != record->data.bodySteps[kind]) {
      BuildStatCapTable27(&record->data, kind, slider->value);
    }
  } else if (InRange(kind, 27, 32)) {
    // The slots are not in slider order: code 28 goes to slot 2 and code 29 to slot 1.
    constexpr int32_t kSlotOfKind[6] = {0, 2, 1, 3, 4, 5};
    BuildStatCapTable6(&record->data, kSlotOfKind[kind - 27], slider->value);
  } else if (kind == 33) {
    // Negative values are stored in an unsigned byte, -10 as 246, so a reader of byte 103 has to
    // treat it as signed.
    WriteByte(record, 103, std::clamp(slider->value, -10, 10));
  }
}

// ================================================================== parts

void SetEditPartNumber(int32_t p, int32_t v) {
  if (Record() != nullptr) SetEditTableOfficerPart(Slot(), p, v);
}

// ================================================================= gender

void SetEditCharaGender(bool male) {
  // Besides the flag this replaces everything that depends on gender. The gender is kept twice, in
  // the flag bit and in byteD, and both must change together.
  EditOfficerRecord* record = Record();
  if (record == nullptr) return;
  if (male) {
    record->data.flags = static_cast<uint16_t>(record->data.flags & ~kFemaleBit);
  } else {
    record->data.flags = static_cast<uint16_t>(record->data.flags | kFemaleBit);
  }
  // Banks 149 and 159 are voice index 0 of each gender. The old bank would belong to the other
  // gender's block, which GetEditVoiceIndex reads as 0 anyway.
  if (CharacterRecord* row = Row()) row->model = static_cast<int16_t>(male ? 149 : 159);
  // 0xFF reads back as -1 for a male officer; 0 is a female officer without make-up.
  WriteByte(record, 64, male ? 0xFF : 0);
  WriteByte(record, 15, male ? 2 : 8);
  record->officer.byteD = male ? 0 : 1;
}

// ========================================================== face template

int32_t GetFaceTemplateNumber() { return Record() != nullptr ? GetEditOfficerMappedId(Slot()) : -1; }

void StoreFaceTemplateByte(EditOfficerRecord* record, int32_t value) {
  if (record == nullptr) return;
  // The byte alone does not identify a template: 100 and 160 both store 0, and 226 and 233 both
  // store 66. -1 is stored as 255, and a value outside all ranges falls back to 0.
  int32_t code = 0;
  if (InRange(value, 100, 159)) {
    code = value - 100;
  } else if (InRange(value, 160, 226)) {
    code = value - 160;
  } else if (InRange(value, 227, 233)) {
    code = value - 167;
  } else if (value == -1) {
    code = -1;
  }
  WriteByte(record, 121, code);
}

void SetFaceTemplateNumber(int32_t value) { StoreFaceTemplateByte(Record(), value); }

// ================================================================== voice

int32_t VoiceIndexToBank(int32_t index) {
  // Index 25 gives 149 + 25 + 20 = 194 for a male officer and 204 for a female one; the 20 skips
  // the two blocks of the other gender passed on the way.
  const EditOfficerRecord* record = Record();
  if (record == nullptr || !InRange(index, 0, kVoicesPerGender - 1)) return -1;
  // Each block of ten of the gender is followed by one of the other.
  return kFirstEditVoice + index + (index / kVoiceBlock) * kVoiceBlock + (IsFemale(record) ? kVoiceBlock : 0);
}

int32_t GetEditVoiceIndex() {
  const EditOfficerRecord* record = Record();
  const int32_t bank = ReadVoiceBank(Row());
  if (record == nullptr || !InRange(bank, kFirstEditVoice, kLastEditVoice)) return 0;
  // Reverses VoiceIndexToBank. Bank 204 is 55 past the first, so block 5, which is odd and
  // therefore female; 5 / 2 * 10 + 5 gives index 25 again.
  const int32_t block = (bank - kFirstEditVoice) / kVoiceBlock;
  const bool femaleBlock = block % 2 == 1;
  // A bank of the other gender has no index for this officer and shows as the first voice.
  if (femaleBlock != IsFemale(record)) return 0;
  return block / 2 * kVoiceBlock + (bank - kFirstEditVoice) % kVoiceBlock;
}

float GetEditVoicePitch() { return GetEditOfficerVoiceValue(Slot(), false); }

const char* GetEditVoiceName(int32_t bank) {
  if (InRange(bank, kFirstContentVoice, kLastEditVoice)) {
    const DlcTextBlock* block = GetDlcTextBlock();
    return block != nullptr ? block->Get(kDlcVoiceNameField, bank) : kEmptyText;
  }
  // Banks 149..188 map to edit text rows 247..286.
  return GetEditDataText(bank + 98);
}

// =========================================================== weapon types

int32_t CountWeaponTypeExTypes(int32_t type) {
  int32_t count = 0;
  for (int32_t i = 0; i < kEditExTypeCount; ++i) {
    // Goes on past a gap, unlike CountLeadingExTypes: the words 5, -1, 7 count as 2 here and as 1
    // there.
    if (InRange(GetEditExType(type, i), 0, kExTypeLimit - 1)) ++count;
  }
  return count;
}
