/*
 * Fills the descriptors that the edit rows and sliders show from the soldier, banner, horse and
 * officer records of the edit table. A Build function, or FillAbilitySliderDesc, looks up its
 * record by slot, leaves the descriptor alone when either is missing, and then picks caption,
 * range and value by row code. The officer choice lists work from constant tables instead: they
 * set the offered flags and return the count for the caller to use. ResolveEditParamValue puts the
 * default into a slider and goes by its code, so the descriptor has to be filled first. The
 * records are only read here.
 */
#include "game/modes/edit/edit_param_desc.h"

// Sections: descriptors, texts, choice rows (soldier, banner, horse),
// sliders, officer choice lists, defaults and small steps.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/data/dlc/dlc_text_block.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/tables/text_tables.h"

// ============================================================ descriptors

EditParamDesc::EditParamDesc() {
  // Everything is offered to begin with. Most soldier and banner rows never touch these flags and
  // so rely on this state; the mark rows and the officer lists set their own.
  std::fill(std::begin(offered), std::end(offered), uint8_t{1});
  std::fill(std::begin(secondOffered), std::end(secondOffered), uint8_t{1});
}

// ================================================================== texts

namespace {

// Handed out by pointer, so it needs static storage.
constexpr char kEmptyText[] = "";
// The additional-content name field of horse models 8..57.
constexpr int32_t kDlcHorseNameField = 15;
constexpr int32_t kFirstDlcHorseModel = 8;
constexpr int32_t kHorseModelCount = 58;

}  // namespace

// Passes a negative row on as it is, unlike GetEditDataText, which reads the same table.
const char* GetEditDataTableText(int32_t n) { return GetEditDataRowText(GetEditDataTextTable(), n); }

// The character data's text block is the edit data text table the edit
// table holds. A negative row reads row 0.
const char* GetEditDataText(int32_t n) { return GetEditDataRowText(GetEditDataTextTable(), n < 0 ? 0 : n); }

const char* GetHorseTypeName(int32_t model) {
  // Models 0..7 have no name in the additional content, so they give the empty text just as a
  // number out of range or a missing block does.
  if (model < kFirstDlcHorseModel || model >= kHorseModelCount) return kEmptyText;
  const DlcTextBlock* block = GetDlcTextBlock();
  return block != nullptr ? block->Get(kDlcHorseNameField, model) : kEmptyText;
}

// ============================================================ choice rows

namespace {

// The part kinds of soldier and banner marks: 0 a text mark, 1..3 the
// picture marks of their ranges.
constexpr int32_t kPartKindCount = 4;
constexpr int32_t kPartCountWide = 160;
constexpr int32_t kPartCountNarrow = 20;
// Splits the 160 wide picture numbers: 0..119 belong to kind 1 and 120..159 to kind 2.
constexpr int32_t kFirstSecondBand = 120;

// Leaves range alone. GetPageRowValue takes current only while range is negative, so a choice row
// needs a descriptor that SetNumeric or SetFixed has not filled before.
void SetChoices(EditParamDesc* desc, int32_t code, const char* label, int32_t count, int32_t current) {
  desc->code = code;
  desc->label = label;
  desc->count = count;
  desc->current = current;
}

// A range of 0 or more is what makes GetPageRowValue return number instead of current.
void SetNumeric(EditParamDesc* desc, int32_t code, const char* label, int32_t range, int32_t number) {
  desc->code = code;
  desc->label = label;
  desc->count = range;
  desc->range = range;
  desc->number = number;
  desc->valueText = kEmptyText;
}

// Both ends are included, hence the + 1 for std::fill: 0 and 119 mark 120 entries. The caller
// keeps last inside the array.
void OfferOnly(EditParamDesc* desc, int32_t first, int32_t last) {
  std::fill(std::begin(desc->offered), std::end(desc->offered), uint8_t{0});
  std::fill(desc->offered + first, desc->offered + last + 1, uint8_t{1});
}

// Undoes an earlier OfferOnly on the same descriptor. After kind 2 only 120..159 are offered, and
// a change to kind 3 with its 20 choices would otherwise find none of them on offer.
void OfferAll(EditParamDesc* desc) { std::fill(std::begin(desc->offered), std::end(desc->offered), uint8_t{1}); }

// The mark row of a soldier (63) or banner (70) of part kind `kind`, whose
// picture number is `part`; `markText` is the record's own mark.
void BuildMarkRow(EditParamDesc* desc, int32_t code, const char* label, int32_t kind, int32_t part,
                  const char* markText) {
  // Set before the kind is looked at, so a row of unknown kind still gets it while the rest of its
  // descriptor stays as it was.
  desc->active = 1;
  switch (kind) {
    case 0:
      SetChoices(desc, code, label, 0, 0);
      OfferAll(desc);
      desc->flagC = 0;
      desc->valueText = markText;
      return;
    case 1:
      SetChoices(desc, code, label, kPartCountWide, part);
      OfferOnly(desc, 0, kFirstSecondBand - 1);
      break;
    case 2:
      // The picture number is not shifted to the start of the band: number 130 stays choice 130 of
      // 160, and only the offered flags shut out 0..119.
      SetChoices(desc, code, label, kPartCountWide, part);
      OfferOnly(desc, kFirstSecondBand, kPartCountWide - 1);
      break;
    case 3:
      SetChoices(desc, code, label, kPartCountNarrow, part);
      OfferAll(desc);
      break;
    default: return;
  }
  // Picture 5 shows text row 305. A part of -1 would read row 299, which is why BuildFlagParamDesc
  // replaces the text afterwards.
  desc->valueText = GetEditDataText(300 + part);
}

// Call it after SetNumeric, whose count and range it overwrites. The number is kept, and a range
// of 0 still counts as numeric for GetPageRowValue.
void SetFixed(EditParamDesc* desc) {
  desc->count = 0;
  desc->range = 0;
  desc->flagD = 1;
}

// A record's two-byte mark as a text; the empty text when its field holds
// no terminator.
const char* MarkText(const char* field) {
  // The search stops at the end of the field, so a mark without a terminator is never read as a
  // string.
  return std::memchr(field, 0, kEditShortTextBytes) != nullptr ? field : kEmptyText;
}

// A kind outside 0..3 becomes 0, which keeps the kind row's choice and its text, row 210 + kind,
// within the four that exist.
int32_t PartKind(int32_t kind) { return kind >= 0 && kind < kPartKindCount ? kind : 0; }

}  // namespace

void BuildSoldierParamDesc(int32_t slot, EditParamDesc* desc, int32_t code) {
  // The builder reads only bytes 7..10 and 14..16. Bytes 11..13 lie in neither array, so the
  // lookup below must not be asked for them.
  const EditSoldierRecord* soldier = GetEditTableSoldier(slot);
  if (desc == nullptr || soldier == nullptr) return;
  // Byte k of the record: bytes[k - 2] for 2..10, tail[k - 14] for 14..19.
  auto byte = [soldier](int32_t k) -> int32_t { return k < 11 ? soldier->bytes[k - 2] : soldier->tail[k - 14]; };
  // For bytes that can be negative: a stored 0xFF reads as -1 here and as 255 through byte().
  auto signedByte = [&byte](int32_t k) -> int32_t { return static_cast<int8_t>(byte(k)); };
  // Rows 62, 63 and 64 all depend on this kind, so a change of it means describing all three
  // again.
  const int32_t kind = byte(14);
  switch (code) {
    case 59:
      SetChoices(desc, code, GetEditDataTableText(68), 60, byte(7));
      desc->valueText = GetEditDataText(300 + byte(7));
      return;
    case 60: SetNumeric(desc, code, GetEditDataTableText(69), 9, signedByte(8)); return;
    case 61: SetNumeric(desc, code, GetEditDataTableText(70), 256, byte(10)); return;
    case 62:
      SetChoices(desc, code, GetEditDataTableText(71), kPartKindCount, PartKind(kind));
      desc->valueText = GetEditDataText(210 + PartKind(kind));
      return;
    case 63:
      BuildMarkRow(desc, code, GetEditDataTableText(72), kind, byte(15), MarkText(soldier->text));
      return;
    case 64:
      desc->active = 1;
      if (kind > 3) return;
      SetNumeric(desc, code, GetEditDataTableText(73), 256, byte(16));
      // A page describes the row again in place when the kind changes: a
      // logo's or picture's fixed row must not outlive it.
      desc->flagD = 0;
      // Comes after SetNumeric, so that the row ends with range 0 and not 256.
      if (kind == 2) SetFixed(desc);
      if (kind == 3) {
        SetFixed(desc);
        desc->label = GetEditDataText(73);
      }
      return;
    case 65: {
      const int32_t shape = signedByte(9);
      SetChoices(desc, code, GetEditDataText(230), 6, shape);
      // Shapes 0..5 take text rows 236..241. A value outside them shows no text, though current
      // still holds it as stored.
      desc->valueText = shape >= 0 && shape < 6 ? GetEditDataTableText(236 + shape) : kEmptyText;
      return;
    }
    default: return;
  }
}

void BuildFlagParamDesc(int32_t slot, EditParamDesc* desc, int32_t code) {
  const EditFlagRecord* flag = GetEditTableFlag(slot);
  if (desc == nullptr || flag == nullptr || code < 66 || code > 72) return;
  // Byte k (5..15) of the record; the choice rows read theirs signed, and a
  // negative choice has no text.
  auto byte = [flag](int32_t k) -> int32_t { return flag->bytes[k - 5]; };
  auto signedByte = [flag](int32_t k) -> int32_t { return static_cast<int8_t>(flag->bytes[k - 5]); };
  // The sign has to be tested on the value itself: GetEditDataText only catches a negative row,
  // and 300 + -1 is row 299, a valid row with an unrelated text.
  auto choiceText = [](int32_t first, int32_t v) { return v >= 0 ? GetEditDataText(first + v) : kEmptyText; };
  // Read signed, so a stored byte of 128 or more is negative and matches none of the kinds below.
  const int32_t kind = signedByte(9);
  switch (code) {
    case 66:
      SetChoices(desc, code, GetEditDataTableText(85), 7, signedByte(8));
      desc->valueText = choiceText(300, signedByte(8));
      desc->active = 1;
      return;
    case 67:
      SetChoices(desc, code, GetEditDataTableText(86), 22, signedByte(7));
      desc->valueText = choiceText(300, signedByte(7));
      desc->active = 1;
      return;
    case 68:
      SetNumeric(desc, code, GetEditDataTableText(64), 256, byte(5));
      desc->active = 1;
      return;
    case 69:
      SetChoices(desc, code, GetEditDataTableText(87), kPartKindCount, PartKind(kind));
      desc->valueText = choiceText(210, PartKind(kind));
      return;
    case 70: {
      // The picture number is a whole byte (logos run up to 159); one past
      // the pictures has no choice and no text.
      const int32_t part = byte(10) < kPartCountWide ? byte(10) : -1;
      BuildMarkRow(desc, code, GetEditDataTableText(89), kind, part, MarkText(flag->text));
      // Kind 0 is left out because its text is the record's own mark, which does not depend on the
      // picture number.
      if (kind >= 1 && kind <= 3 && part < 0) desc->valueText = kEmptyText;
      return;
    }
    case 71:
      desc->active = 1;
      desc->flagB = 1;
      switch (kind) {
        case 0:
          SetNumeric(desc, code, GetEditDataTableText(65), 256, byte(6));
          // Kinds 0 and 1 clear flagD because the same descriptor may have been fixed earlier,
          // when the banner was of kind 2 or 3.
          desc->flagC = 0;
          desc->flagD = 0;
          return;
        case 1:
          SetNumeric(desc, code, GetEditDataTableText(65), 256, byte(6));
          desc->flagD = 0;
          return;
        case 2:
          SetNumeric(desc, code, GetEditDataTableText(65), 256, byte(6));
          SetFixed(desc);
          return;
        case 3:
          SetNumeric(desc, code, GetEditDataText(65), 256, byte(6));
          SetFixed(desc);
          return;
        default: return;
      }
    case 72:
      SetNumeric(desc, code, GetEditDataText(209), 10, byte(11));
      desc->flagB = 1;
      return;
    default: return;
  }
}

void BuildHorseParamDesc(int32_t slot, EditParamDesc* desc, int32_t code) {
  const EditHorseRecord* horse = GetEditTableHorse(slot);
  if (desc == nullptr || horse == nullptr) return;
  // Byte k (15..27) of the record's look.
  auto byte = [horse](int32_t k) -> int32_t { return horse->look.bytes[k - 15]; };
  switch (code) {
    case 73: {
      const int32_t model = byte(15);
      // The byte is unsigned, so only the upper end needs a test. A model of 58 or more leaves the
      // descriptor untouched.
      if (model >= kHorseModelCount) return;
      SetChoices(desc, code, GetEditDataTableText(67), kHorseModelCount, model);
      desc->valueText = GetHorseTypeName(model);
      return;
    }
    case 74:
      // Sets the same fields as SetNumeric except valueText, which keeps what it held.
      desc->code = code;
      desc->label = GetEditDataTableText(66);
      desc->count = 256;
      desc->range = 256;
      desc->number = byte(23);
      return;
    case 75:
      SetChoices(desc, code, GetEditDataTableText(63), 9, byte(24));
      // Choices 0..8 take system texts 3617..3625.
      desc->valueText = GetSystemText(3617 + byte(24));
      return;
    default: return;
  }
}

// ================================================================ sliders

namespace {

// The label and the two captions are text rows. The byte is counted from the start of the record,
// not of the array, so a reader subtracts the array's first byte: 2 for a soldier, 15 for a
// horse's look.
struct SliderRow {
  int32_t label;
  int32_t low;
  int32_t high;
  int32_t maximum;
  int32_t byte;  // the record byte of the value
};

constexpr int32_t kFirstSoldierSlider = 41;
// Rows 41..45 in order, but the bytes do not follow them: row 42 uses byte 4 and row 43 byte 3.
constexpr SliderRow kSoldierSliders[] = {
    {231, 124, 126, 4, 2}, {232, 129, 130, 20, 4}, {233, 114, 115, 20, 3},
    {234, 116, 117, 4, 5}, {235, 129, 130, 4, 6},
};
constexpr int32_t kFirstHorseSlider = 34;
// Rows 34..40, on bytes 16..22 in the same order.
constexpr SliderRow kHorseSliders[] = {
    {216, 124, 126, 4, 16}, {217, 124, 126, 4, 17}, {218, 116, 117, 4, 18}, {219, 116, 117, 4, 19},
    {220, 116, 117, 4, 20}, {221, 116, 117, 4, 21}, {222, 133, 134, 4, 22},
};

// The value is taken as stored and not held to the maximum. The code is the row number, 34 or more
// for these sliders, which keeps ResolveEditParamValue from treating them as ability kinds.
void FillSlider(EditSliderDesc* desc, int32_t code, const SliderRow& row, int32_t value) {
  desc->code = code;
  desc->label = GetEditDataTableText(row.label);
  desc->lowCaption = GetEditDataTableText(row.low);
  desc->highCaption = GetEditDataTableText(row.high);
  desc->minimum = 0;
  desc->maximum = row.maximum;
  desc->value = value;
}

// The body step maxima, then the colour and style maxima by entry.
constexpr int32_t kColourStyleOrder[6] = {0, 2, 1, 3, 4, 5};
// Kinds 27..32 are the six colour and style entries, between the body steps and the voice.
constexpr int32_t kFirstColourStyleKind = 27;
constexpr int32_t kVoiceKind = 33;

// Caption pair of ability kind k (0..33): row of the low caption, the high
// one follows (rows 124 and 126 are the one pair with a gap).
constexpr int16_t kAbilityLowCaption[34] = {
    114, 114, 116, 118, 120, 122, 118, 122, 122, 124, 124,  // 0..10
    122, 127, 122, 127, 120, 122, 124, 122, 114, 129, 122,  // 11..21
    124, 131, 122, 122, 129, 124, 129, 114, 116, 129, 124,  // 22..32
    129,                                                    // 33
};

// Low row 114 pairs with 115, but 124 pairs with 126.
int32_t HighCaptionOf(int32_t low) { return low == 124 ? 126 : low + 1; }

}  // namespace

void BuildSoldierSliderDesc(int32_t slot, EditSliderDesc* desc, int32_t row) {
  const EditSoldierRecord* soldier = GetEditTableSoldier(slot);
  const int32_t i = row - kFirstSoldierSlider;
  if (desc == nullptr || soldier == nullptr || i < 0 || i >= static_cast<int32_t>(std::size(kSoldierSliders))) return;
  const SliderRow& r = kSoldierSliders[i];
  // Row 42 is entry 1, whose record byte 4 is bytes[2].
  FillSlider(desc, row, r, static_cast<int8_t>(soldier->bytes[r.byte - 2]));
}

// Gives the byte's number in the record, not its index in bytes: row 43 gives byte 3 with maximum
// 20. On false neither output is written.
bool GetSoldierSliderByte(int32_t row, int32_t* byte, int32_t* maximum) {
  const int32_t i = row - kFirstSoldierSlider;
  if (i < 0 || i >= static_cast<int32_t>(std::size(kSoldierSliders))) return false;
  *byte = kSoldierSliders[i].byte;
  *maximum = kSoldierSliders[i].maximum;
  return true;
}

void BuildHorseSliderDesc(int32_t slot, EditSliderDesc* desc, int32_t row) {
  const EditHorseRecord* horse = GetEditTableHorse(slot);
  const int32_t i = row - kFirstHorseSlider;
  if (desc == nullptr || horse == nullptr || i < 0 || i >= static_cast<int32_t>(std::size(kHorseSliders))) return;
  const SliderRow& r = kHorseSliders[i];
  // The look starts at record byte 15, so row 34 with byte 16 reads look.bytes[1].
  FillSlider(desc, row, r, static_cast<int8_t>(horse->look.bytes[r.byte - 15]));
}

void FillAbilitySliderDesc(int32_t officer, EditSliderDesc* desc, int32_t kind) {
  const EditOfficerRecord* record = GetEditTableOfficer(officer);
  // The limits on kind also keep the caption table, with its 34 entries, in bounds.
  if (desc == nullptr || record == nullptr || kind < 0 || kind > kVoiceKind) return;
  const EditOfficerData& data = record->data;
  desc->code = kind;
  // Kinds 0..25 take rows 163..188, kind 26 goes back to row 162, and kinds 27..33 take rows
  // 189..195.
  desc->label = GetEditDataTableText(kind < 26 ? 163 + kind : 162 + (kind == 26 ? 0 : kind));
  // Kinds 0..10 take their captions from the edit texts, the others from
  // the character data texts.
  const int32_t low = kAbilityLowCaption[kind];
  const char* (*text)(int32_t) = kind <= 10 ? &GetEditDataTableText : &GetEditDataText;
  desc->lowCaption = text(low);
  desc->highCaption = text(HighCaptionOf(low));
  if (kind < kFirstColourStyleKind) {
    desc->minimum = 0;
    desc->maximum = GetEditBodyStepMax(kind);
    desc->value = data.bodySteps[kind];
  } else if (kind < kVoiceKind) {
    // The sliders and the record order these entries differently: kind 28 reads entry 2 and kind
    // 29 entry 1. Both the maximum and the value must use the mapped entry.
    const int32_t entry = kColourStyleOrder[kind - kFirstColourStyleKind];
    desc->minimum = 0;
    desc->maximum = GetEditColourStyleMax(entry);
    desc->value = data.colourStyle[entry];
  } else {
    desc->minimum = -10;
    desc->maximum = 10;
    // The one slider that goes below zero; the cast turns a stored 0xFB into -5.
    desc->value = static_cast<int8_t>(data.option103);
  }
}

// ==================================================== officer choice lists

namespace {

// How a list's kind offers its choices: the count, then the offered runs
// of a female and of a male officer (first..last, up to two runs each;
// last < first: no run).
struct PartChoiceKind {
  // The length of the whole list, whether offered or not. Kind 0 counts 257 choices but offers 60
  // to each sex, 160..219 or 100..159.
  int16_t count;
  int16_t female[2][2];
  int16_t male[2][2];
};

// The second run is the empty one, 0 to -1, which MarkRuns skips.
#define EDIT_ONE_RUN(a, b) {{a, b}, {0, -1}}
#define EDIT_TWO_RUNS(a, b, c, d) {{a, b}, {c, d}}
constexpr PartChoiceKind kPartChoiceKinds[] = {
    {257, EDIT_ONE_RUN(160, 219), EDIT_ONE_RUN(100, 159)},                  // 0
    {125, EDIT_ONE_RUN(0, 124), EDIT_ONE_RUN(0, 124)},                      // 1
    {10, EDIT_ONE_RUN(0, 9), EDIT_ONE_RUN(0, 9)},                           // 2
    {32, EDIT_ONE_RUN(0, 31), EDIT_ONE_RUN(0, 31)},                         // 3
    {92, EDIT_ONE_RUN(0, 91), EDIT_ONE_RUN(0, 91)},                         // 4
    {10, EDIT_ONE_RUN(0, 9), EDIT_ONE_RUN(0, 9)},                           // 5
    {92, EDIT_ONE_RUN(0, 91), EDIT_ONE_RUN(0, 91)},                         // 6
    {92, EDIT_ONE_RUN(0, 91), EDIT_ONE_RUN(0, 91)},                         // 7
    {51, EDIT_ONE_RUN(0, 49), EDIT_ONE_RUN(0, 49)},                         // 8
    {51, EDIT_ONE_RUN(0, 49), EDIT_ONE_RUN(0, 49)},                         // 9
    {71, EDIT_ONE_RUN(0, 69), EDIT_TWO_RUNS(0, 44, 47, 69)},                // 10
    {71, EDIT_ONE_RUN(0, 69), EDIT_TWO_RUNS(0, 14, 27, 69)},                // 11
    {200, EDIT_ONE_RUN(0, 199), EDIT_TWO_RUNS(0, 65, 68, 199)},             // 12
    {200, EDIT_ONE_RUN(0, 199), EDIT_TWO_RUNS(0, 65, 68, 199)},             // 13
    {200, EDIT_ONE_RUN(0, 199), EDIT_TWO_RUNS(0, 65, 68, 199)},             // 14
    {200, EDIT_ONE_RUN(0, 199), EDIT_TWO_RUNS(0, 65, 68, 199)},             // 15
    {200, EDIT_ONE_RUN(0, 199), EDIT_TWO_RUNS(0, 65, 68, 199)},             // 16
    {468, EDIT_TWO_RUNS(0, 101, 194, 290), EDIT_TWO_RUNS(0, 101, 194, 290)},  // 17
    {468, EDIT_ONE_RUN(102, 193), EDIT_ONE_RUN(102, 193)},                  // 18
    {468, EDIT_ONE_RUN(291, 387), EDIT_ONE_RUN(291, 387)},                  // 19
    {40, EDIT_ONE_RUN(0, 39), EDIT_ONE_RUN(0, 39)},                         // 20
};
#undef EDIT_ONE_RUN
#undef EDIT_TWO_RUNS

// The kind of each list 0..55; -1: the list has no choices (the parts
// whose values the designer offers otherwise).
constexpr int8_t kKindOfList[56] = {
    0,  1,  2,  3,  4,  4,  5,  6,  7,  8,  9,  10, 11, -1,  // 0..13
    -1, 12, 13, 14, 15, 16, -1, -1, 17, 17, 18, 19, 20, -1,  // 14..27
    1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  7,  7,  8,   // 28..41
    8,  9,  9,  10, 11, 12, -1, 13, -1, 14, -1, 15, -1, 16,  // 42..55
};

// Only adds marks and never clears any, so the caller has to empty the flags first.
void MarkRuns(uint8_t* offered, const int16_t (&runs)[2][2]) {
  for (const auto& run : runs) {
    if (run[1] >= run[0]) std::fill(offered + run[0], offered + run[1] + 1, uint8_t{1});
  }
}

}  // namespace

int32_t FillOfficerPartChoices(bool female, int32_t list, EditParamDesc* desc) {
  if (desc == nullptr || list < 0 || list >= static_cast<int32_t>(std::size(kKindOfList))) return 0;
  // Several lists may share a kind, and kinds may share one numbering: lists 22 to 25 use kinds 17
  // to 19, which offer different parts of the same 468 choices. List 24 gives kind 18 and so
  // offers 102..193.
  const int32_t kind = kKindOfList[list];
  // A list without choices returns 0 and leaves the flags as they were, so the caller must go by
  // the count.
  if (kind < 0) return 0;
  const PartChoiceKind& choices = kPartChoiceKinds[kind];
  // Without this, choices of the list or sex shown before would stay on offer. For list 11 a male
  // officer must lose 45 and 46, which a female one has.
  std::fill(std::begin(desc->offered), std::end(desc->offered), uint8_t{0});
  MarkRuns(desc->offered, female ? choices.female : choices.male);
  return choices.count;
}

int32_t FillOfficerSecondChoices(EditParamDesc* desc, int32_t list, bool /*female*/) {
  if (desc == nullptr) return 0;
  int32_t count = 0;
  // Lists 0, 1, 30 and 31 offer second choices 0..18, lists 4, 35 and 36 offer 0..29. Any other
  // list returns 0 with its flags unchanged.
  switch (list) {
    case 0: case 1: case 30: case 31: count = 19; break;
    case 4: case 35: case 36: count = 30; break;
    default: return 0;
  }
  std::fill(std::begin(desc->secondOffered), std::end(desc->secondOffered), uint8_t{0});
  std::fill(desc->secondOffered, desc->secondOffered + count, uint8_t{1});
  return count;
}

// ================================================= defaults and small steps

namespace {

// One default for each body kind 0..26, so its length has to agree with kEditBodySteps, the bound
// used by the lookup.
constexpr int8_t kBodyStepDefaults[27] = {5, 5, 5, 5, 3, 3, 3, 3, 3, 5, 6, 5, 10, 6,
                                          5, 2, 2, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0};
constexpr int8_t kColourStyleDefaults[6] = {1, 10, 10, 1, 4, 2};
constexpr int8_t kHorseSliderDefaults[7] = {1, 1, 1, 2, 2, 2, 2};

}  // namespace

// What comes back is the default step of a body kind, which ResolveEditParamValue stores as the
// value; -1 means the kind has none.
int32_t GetEditParamChoiceCount(int32_t kind) {
  return kind >= 0 && kind < kEditBodySteps ? kBodyStepDefaults[kind] : -1;
}

int32_t GetEditParamStepA(int32_t kind) {
  // Indexed by kind directly and not through kColourStyleOrder. The two entries which that order
  // swaps, 1 and 2, both default to 10, so the result is the same; giving them different defaults
  // would make the order matter.
  const int32_t entry = kind - kFirstColourStyleKind;
  return entry >= 0 && entry < 6 ? kColourStyleDefaults[entry] : -1;
}

// Takes a horse slider's row, 34..40, not an ability kind. ResolveEditParamValue does not use it
// and leaves those rows alone.
int32_t GetEditParamStepB(int32_t row) {
  const int32_t i = row - kFirstHorseSlider;
  return i >= 0 && i < 7 ? kHorseSliderDefaults[i] : -1;
}

// Replaces the value alone; minimum and maximum stay as filled. A code outside 0..33 changes
// nothing.
void ResolveEditParamValue(EditSliderDesc* desc) {
  if (desc == nullptr) return;
  const int32_t kind = desc->code;
  if (kind >= 0 && kind < kEditBodySteps) {
    desc->value = GetEditParamChoiceCount(kind);
  } else if (kind >= kFirstColourStyleKind && kind < kVoiceKind) {
    desc->value = GetEditParamStepA(kind);
  } else if (kind == kVoiceKind) {
    // The middle of the voice's range of -10..10.
    desc->value = 0;
  }
}

// The record's array starts at byte 5, so byte 9 is bytes[4]. It is read unsigned, so -1 can only
// mean that there is no record.
int32_t GetEditPartKind9(const EditFlagRecord* flag) { return flag != nullptr ? flag->bytes[9 - 5] : -1; }

// Byte 14 is the first of the tail; this is the same kind that BuildSoldierParamDesc reads.
int32_t GetEditPartKind14(const EditSoldierRecord* soldier) { return soldier != nullptr ? soldier->tail[14 - 14] : -1; }

// Steps round 0..5: 0 goes to 5, and so does any negative value.
int32_t StepCycle6Down(int32_t value) { return value <= 0 ? 5 : value - 1; }

// The counterpart upwards: 5 goes to 0, and so does anything above it.
int32_t StepCycle6Up(int32_t value) { return value >= 5 ? 0 : value + 1; }
