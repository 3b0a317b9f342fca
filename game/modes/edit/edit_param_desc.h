#pragma once
// The designers' row descriptors: EditParamDesc describes a row with
// choices (its label, how many choices, which may be taken, the current one
// and its text) or a numeric row (range and number); EditSliderDesc a
// slider (label, two end captions, minimum, maximum, value). The builders
// fill them from the edit work table for the soldier, banner and horse
// rows, the soldier and horse sliders and the officer ability sliders; the
// officer designer's part rows get their offered choices from the choice
// lists below. Also the texts the rows show and the kinds' default values.
//
// Sections: descriptors, texts, choice rows, sliders, officer choice
// lists, defaults and small steps.
//
// Texts are looked up at every call: the edit texts are released and read
// again whenever the edit table is reset, so a kept pointer could outlive
// its table. A builder given a null descriptor, a code outside its rows or
// a slot without a record leaves the descriptor as it was.

#include <cstdint>

struct EditFlagRecord;
struct EditSoldierRecord;

// ============================================================ descriptors

// Choices a row may have: every model-part number of the part tables.
inline constexpr int32_t kEditParamChoiceLimit = 468;

struct EditParamDesc {
  int32_t code = -1;  // officer rows 0..57, soldier 59..65, banner 66..72, horse 73..75
  const char* label = "";
  int32_t count = 0;  // 0: no choices
  int32_t current = 0;
  const char* valueText = "";
  int32_t range = -1;   // numeric rows: how many values
  int32_t number = -1;  // numeric rows: the value
  int32_t secondCurrent = -1;
  uint8_t active = 0;
  const char* note = "";
  uint8_t flagA = 0;
  uint8_t flagB = 0;
  uint8_t flagC = 1;  // cleared for the rows whose value is the mark text
  uint8_t flagD = 0;  // a fixed row: no choices, range 0
  uint8_t offered[kEditParamChoiceLimit];
  uint8_t secondOffered[kEditParamChoiceLimit];

  // Every choice offered.
  EditParamDesc();
};

struct EditSliderDesc {
  int32_t code = -1;  // the row number, or the officer ability kind
  const char* label = "";
  const char* lowCaption = "";
  const char* highCaption = "";
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t value = 0;
};

// ================================================================== texts
// Edit text n (the edit data text table) and character data text n; the
// empty text for a missing table or a row outside it. For a negative n
// the first is empty and the second reads row 0.
const char* GetEditDataTableText(int32_t n);
const char* GetEditDataText(int32_t n);
// Horse model n (0..57): models 8..57 are named by their additional
// content's name texts, 0..7 by the horse text table of the game state
// (not loaded by anything yet, so they read empty as an unloaded table
// does); the empty text for any other n.
const char* GetHorseTypeName(int32_t model);

// ============================================================ choice rows
// Soldier rows 59..65 of soldier slot `slot`, banner rows 66..72 of banner
// slot `slot`, horse rows 73..75 of horse slot `slot`.
void BuildSoldierParamDesc(int32_t slot, EditParamDesc* desc, int32_t code);
void BuildFlagParamDesc(int32_t slot, EditParamDesc* desc, int32_t code);
void BuildHorseParamDesc(int32_t slot, EditParamDesc* desc, int32_t code);

// ================================================================ sliders
// Soldier rows 41..45 and horse rows 34..40 (minimum 0; the value is the
// record's signed byte).
void BuildSoldierSliderDesc(int32_t slot, EditSliderDesc* desc, int32_t row);
void BuildHorseSliderDesc(int32_t slot, EditSliderDesc* desc, int32_t row);
// The record byte (2..6) and maximum of soldier slider row `row`
// (41..45); false, nothing written, for another row.
bool GetSoldierSliderByte(int32_t row, int32_t* byte, int32_t* maximum);
// Ability kind 0..33 of edit officer `officer`: kinds 0..26 the body steps
// (bytes 70..96), 27..32 the colour and style bytes (97..102, in the order
// 0, 2, 1, 3, 4, 5), 33 the signed voice byte (103, -10..10).
void FillAbilitySliderDesc(int32_t officer, EditSliderDesc* desc, int32_t kind);

// ==================================================== officer choice lists
// Part list 0..55 of the officer designer: clears the offered array, marks
// the choices the list offers a female or male officer and returns the
// count. The lists of the parts that have no choice list answer 0 and
// leave the array as it was; so does any other list or a null descriptor.
int32_t FillOfficerPartChoices(bool female, int32_t list, EditParamDesc* desc);
// The second value of part list 0..36: lists 0, 1, 30, 31 offer 0..18,
// lists 4, 35, 36 offer 0..29 (the second offered array cleared first);
// the others have none (0, the array as it was).
int32_t FillOfficerSecondChoices(EditParamDesc* desc, int32_t list, bool female);

// ================================================= defaults and small steps
// The default value of slider kind k: kinds 0..26 (GetEditParamChoiceCount),
// 27..32 (GetEditParamStepA), 33 (0); -1 for another kind.
int32_t GetEditParamChoiceCount(int32_t kind);
int32_t GetEditParamStepA(int32_t kind);
// Horse slider rows 34..40: 1, 1, 1, 2, 2, 2, 2; -1 for another row.
int32_t GetEditParamStepB(int32_t row);
// Stores the default of the descriptor's kind (its code, 0..33) as its
// value; another kind leaves it as it was.
void ResolveEditParamValue(EditSliderDesc* desc);
// The kind byte of a banner (byte 9) or soldier (byte 14) as stored; -1 for
// null.
int32_t GetEditPartKind9(const EditFlagRecord* flag);
int32_t GetEditPartKind14(const EditSoldierRecord* soldier);
// A counter 0..5 one down or up, 5 after 0 and 0 after 5.
int32_t StepCycle6Down(int32_t value);
int32_t StepCycle6Up(int32_t value);
