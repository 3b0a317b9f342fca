/*
 * Runs the face editing screens: an overview with one button per face area, the part pages behind
 * those buttons, and the lists and palette the pages open. Windows turn pad input into events; the
 * controller answers them by switching windows and by changing the selected officer's record.
 * Descriptors hold what the widgets show, and a write-back step copies them into the record. The
 * model then follows through RefreshEditLook, after which most paths start a wait that holds input
 * during the reload. Backups are taken per level (committed copy, page, list), so a cancel undoes
 * just the level being left.
 */
#include "game/modes/edit/edit_bushou_face.h"

// Sections: face template parts, part-list previews, the part page
// windows, the overview layout, the overview window, the page controller.

#include <cstring>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/modes/edit/edit_appearance_data.h"
#include "game/modes/edit/edit_items.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/emit_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"

#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"

namespace {

constexpr int32_t kFaceTemplates = 256;

// Reads a signed 16-bit value; `at` is a byte offset into the entry, not a word index. The copy
// through memcpy needs no alignment and takes the bytes in the machine's own order. Nothing checks
// the offset, so callers must stay within the entry.
int16_t FaceTemplateWord(const EditFaceTemplate* entry, int32_t at) {
  int16_t word = 0;
  std::memcpy(&word, entry->bytes + at, sizeof word);
  return word;
}

// Looks the record up again on each call, so it follows a change of selection. The result can be
// null and the callers test it before use.
EditOfficerRecord* EditedRecord() { return GetEditTableOfficer(GetSelectedEditOfficer()); }

constexpr uint16_t kFaceFemaleBit = 0x2;
constexpr uint32_t kFacePadJump = 0x8;
constexpr int32_t kFaceGuide = 164;
constexpr int32_t kTemplateListGuide = 161;
constexpr int32_t kTemplateListHelp = 105;
constexpr int32_t kTemplatePreviewHelp = 374;
constexpr int32_t kFaceCameraPreset = 2;
constexpr uint16_t kFaceCameraFlags = 257;
constexpr int32_t kFaceTemplateKind = 1;
constexpr int32_t kFaceMakeUpKind = 37;
constexpr int32_t kFacePageHelp = 349;
constexpr int32_t kFaceListHelp = 105;
constexpr int32_t kHairPageGuide = 167;
constexpr int32_t kEyePageGuide = 162;
constexpr int32_t kHairColourKind = 30;
constexpr int32_t kEyeColourKind = 36;
// The palette stands beside the page, left of and above the lists' spot.
constexpr float kFacePaletteX = 91.0f;
constexpr float kFacePaletteY = 123.0f;

// A missing record counts as male, so layouts and filters still get a definite answer when no
// officer is selected.
bool IsEditedFemale() {
  const EditOfficerRecord* record = EditedRecord();
  return record != nullptr && (record->data.flags & kFaceFemaleBit) != 0;
}

void SetFaceHelp(int32_t id) { GetUiServices().setCurrentMessageOwner(id, false); }

// The items each overview button shows (indexes into the twelve, -1
// none).
constexpr int32_t kButtonItems[kFacePartButtons][kEditValueSlots] = {
    {0, -1, -1}, {1, 2, 3}, {4, -1, -1}, {5, -1, -1}, {6, -1, -1}, {6, 7, -1}, {8, -1, -1}, {9, -1, -1}, {10, 11, -1},
};
// The items whose part cells can lock each button's decide: every part
// the button shows, except that the female eye button answers for its
// make-up only and the mustache and beard button for its beard only.
constexpr int32_t kButtonLockItems[kFacePartButtons][kEditValueSlots] = {
    {-1, -1, -1}, {1, 2, 3}, {4, -1, -1}, {5, -1, -1}, {6, -1, -1}, {7, -1, -1}, {8, -1, -1}, {9, -1, -1}, {11, -1, -1},
};

// Template t into the record as the face page previews it: its parts, its
// number, and the look shown again.
void PreviewFaceTemplate(int32_t t) {
  // A number outside 0..255, such as -1, leaves the record, its template number and the model as
  // they are. The refresh comes last so that the model is built from a record that already has
  // both the parts and the number.
  if (t < 0 || t >= kFaceTemplates) return;
  ApplyFaceTemplateParts(t);
  SetFaceTemplateNumber(t);
  RefreshEditLook(EDIT_ITEM_LOOK, false);
}

}  // namespace

// ===================================================== face template parts

void CopyFaceTemplate(EditOfficerData* data, const EditFaceTemplate* entry, bool wholeLook) {
  // The null entry is part of the contract: ApplyFaceTemplateParts passes null for a template
  // number out of range and relies on nothing being copied.
  if (data == nullptr || entry == nullptr) return;
  // The entry: byte 2 the body shape; 14 part numbers at 4; the 14 part
  // bytes and then record bytes 60..69 each in the low byte of a
  // half-word, from 32 and from 60; 27 face sliders at 80 and 6 body
  // sliders at 134 (16-bit). The face is parts 0..4 (outline, eye, nose,
  // mouth, hair) and 10..13 (accessories, mustache, beard).
  if (wholeLook) data->selector = entry->bytes[2];
  // Part k takes its number from byte 4 + 2k and its part byte from 32 + 2k, so part 10 reads the
  // word at 24 and the byte at 52. A face-only copy leaves parts 5..9 as the officer had them.
  for (int32_t k = 0; k < kEditAppearanceWords; ++k) {
    if (!wholeLook && k >= 5 && k <= 9) continue;
    data->appearanceWords[k] = FaceTemplateWord(entry, 4 + 2 * k);
    data->appearanceBytes[k] = entry->bytes[32 + 2 * k];
  }
  // The second array's bytes follow the first's in the entry. With ten record bytes in all, five
  // go to each array: partBytes1 reads from 60, 62 and on to 68, partBytes2 from 70 to 78, which
  // ends just before the sliders at 80.
  for (int32_t k = 0; k < kEditPartBytes; ++k) {
    data->partBytes1[k] = entry->bytes[60 + 2 * k];
    data->partBytes2[k] = entry->bytes[60 + 2 * (kEditPartBytes + k)];
  }
  // Here kEditBodySteps bounds the face sliders, and kEditColourStyleBytes further down bounds the
  // body sliders. The last of the 27 face values is the word at 80 + 52 = 132, next to the first
  // body value at 134.
  for (int32_t k = 0; k < kEditBodySteps; ++k) BuildStatCapTable27(data, k, FaceTemplateWord(entry, 80 + 2 * k));
  // A face-only copy ends here, so the officer keeps the body shape and body sliders when a face
  // template is previewed.
  if (!wholeLook) return;
  for (int32_t k = 0; k < kEditColourStyleBytes; ++k) BuildStatCapTable6(data, k, FaceTemplateWord(entry, 134 + 2 * k));
}

// Changes the record's parts and sliders only. Setting the template number and reloading the model
// are left to the caller, as PreviewFaceTemplate does.
void ApplyFaceTemplateParts(int32_t t) {
  EditOfficerRecord* record = EditedRecord();
  const EditFaceTemplate* entry = t >= 0 && t < kFaceTemplates ? GetEditFaceTemplate(t) : nullptr;
  if (record == nullptr) return;
  CopyFaceTemplate(&record->data, entry, false);
}

// ======================================================= part-list previews

void SetEditPartNumber(EditOfficerRecord* record, int32_t part, int32_t value) {
  // The part number is checked because it indexes the array directly. The value is narrowed to 16
  // bits without a check, so callers must bring it into range first; WriteFacePartPreview does so
  // with its limit of 32767.
  if (record == nullptr || part < 0 || part >= kEditAppearanceWords) return;
  record->data.appearanceWords[part] = static_cast<int16_t>(value);
}

namespace {

// Where each part list reads and writes: the part (-1 a byte), the
// partBytes1 index of a byte target, whether the list's first item is
// none, and the list's item count.
struct FacePartTarget {
  int32_t part;
  int32_t byteAt;
  bool noneFirst;
  int32_t items;
};
// Rows are looked up by list id, so their order has to follow the EDIT_FACE_LIST_ values. A row in
// the wrong place would make one list write another list's part.
constexpr FacePartTarget kFacePartTargets[kEditFaceLists] = {
    {4, -1, false, kHairItems},    {10, -1, true, kAccessoryItems}, {11, -1, true, kAccessoryItems},
    {0, -1, false, kOutLineItems}, {-1, 2, false, kEyebrowItems},   {1, -1, false, kEyeItems},
    {2, -1, false, kNoseItems},    {3, -1, false, kMouthItems},     {12, -1, true, kMustacheItems},
    {13, -1, true, kBeardItems},   {-1, 4, false, kMakeUpItems},
};

}  // namespace

// Turns a list item into the stored value. In a list whose first item is none, item 0 stores -1
// and item 3 stores 2; in the other part lists item 3 stores 3. False means that nothing was
// written, which lets ClosePartList skip the reload.
bool WriteFacePartPreview(int32_t list, int32_t item) {
  EditOfficerRecord* record = EditedRecord();
  if (record == nullptr || item < -1 || item > 32767) return false;
  if (list < 0 || list >= kEditFaceLists) return false;
  const FacePartTarget& target = kFacePartTargets[list];
  if (target.part >= 0) {
    SetEditPartNumber(record, target.part, target.noneFirst ? item - 1 : item);
  } else {
    // -1 is the byte's "none" (0xFF); larger items would wrap.
    if (item > 255) return false;
    record->data.partBytes1[target.byteAt] = static_cast<uint8_t>(item);
  }
  return true;
}

// The inverse of WriteFacePartPreview: it finds the item to put the cursor on when a list opens. A
// stored part 2 is item 3 in a list that starts with none and item 2 elsewhere; a negative id
// gives item 0.
int32_t GetFacePartListCursor(int32_t list) {
  const EditOfficerRecord* record = EditedRecord();
  if (record == nullptr || list < 0 || list >= kEditFaceLists) return -1;
  const FacePartTarget& target = kFacePartTargets[list];
  int32_t item = 0;
  if (target.part >= 0) {
    const int32_t id = GetBodyPartModelId(record, target.part);
    item = id < 0 ? 0 : (target.noneFirst ? id + 1 : id);
  } else {
    item = record->data.partBytes1[target.byteAt];
  }
  // A stored value the list has not (a byte's none, a part past the
  // catalogue) must not leave the cursor outside the list.
  return item < target.items ? item : 0;
}

namespace {

constexpr EditFacePageControl FaceButton(int32_t kind, int32_t code) { return {kind, -1, code}; }
// The code of -1 is what keeps a slider from being decided on: ReadPageInput accepts a decide only
// for a control whose code is 0 or more.
constexpr EditFacePageControl FaceSlider(int32_t kind) { return {-1, kind, -1}; }
// The item kind and the code are the same constant. The window uses the kind to fill the caption,
// and the controller recognises the pressed code as the end of the page.
constexpr EditFacePageControl kFaceCompletion = {kEditCompletionItem, -1, kEditCompletionItem};

// A control's position in the array is its id, which also indexes the window's items, sliders and
// controls. `count` includes the completion, and the completion must be the last entry because
// GetFacePageCompletionId returns count - 1.
struct FacePage {
  int32_t count;
  EditFacePageControl controls[kFacePageControlLimit];
};
// The rows are indexed by page id, and each count must match the entries written. The kind names
// the value that is edited, while the code names what a press opens; they can differ, as for the
// accessory button with kind 46 and code 12.
constexpr FacePage kFacePages[kFacePartPages] = {
    {5, {FaceButton(29, 29), FaceButton(30, 30), FaceButton(46, 12), FaceButton(47, 13), kFaceCompletion}},
    {11,
     {FaceButton(31, 31), FaceButton(32, 32), FaceSlider(26), FaceSlider(0), FaceSlider(1), FaceSlider(2),
      FaceSlider(3), FaceSlider(4), FaceSlider(5), FaceSlider(6), kFaceCompletion}},
    {5, {FaceButton(33, 33), FaceButton(34, 34), FaceSlider(7), FaceSlider(8), kFaceCompletion}},
    {14,
     {FaceButton(35, 35), FaceButton(36, 36), FaceSlider(9), FaceSlider(10), FaceSlider(11), FaceSlider(12),
      FaceSlider(13), FaceSlider(14), FaceButton(15, -1), FaceSlider(15), FaceSlider(16), FaceButton(37, 37),
      FaceButton(38, 38), kFaceCompletion}},
    {7,
     {FaceButton(39, 8), FaceSlider(17), FaceSlider(18), FaceSlider(19), FaceSlider(20), FaceSlider(21),
      kFaceCompletion}},
    {7,
     {FaceButton(40, 40), FaceButton(41, 41), FaceSlider(22), FaceSlider(23), FaceSlider(24), FaceSlider(25),
      kFaceCompletion}},
    {5, {FaceButton(42, 42), FaceButton(43, 43), FaceButton(44, 44), FaceButton(45, 45), kFaceCompletion}},
};
constexpr int32_t kEyeMakeUpButton = 11;
constexpr int32_t kEyeMakeUpColourButton = 12;

}  // namespace

// Answers both whether a control exists for this gender and what it is; `out` is written only when
// the result is true. The male eye page leaves out ids 11 and 12 without renumbering, so its
// completion keeps id 13 for both genders.
bool GetFacePageControl(int32_t page, int32_t id, bool female, EditFacePageControl* out) {
  if (out == nullptr || page < 0 || page >= kFacePartPages) return false;
  if (id < 0 || id >= kFacePages[page].count) return false;
  if (page == EDIT_FACE_PAGE_EYE && !female && (id == kEyeMakeUpButton || id == kEyeMakeUpColourButton)) return false;
  *out = kFacePages[page].controls[id];
  return true;
}

int32_t GetFacePageCompletionId(int32_t page) {
  return page >= 0 && page < kFacePartPages ? kFacePages[page].count - 1 : -1;
}

// Changes the descriptors only; the record follows when the window's WriteBack next applies them.
// Controls the gender lacks are passed over, so resetting a male eye page leaves the make-up
// entries alone.
void ResetFacePageToDefaults(int32_t page, bool female, EditParamDesc* items, EditSliderDesc* sliders) {
  if (items == nullptr || sliders == nullptr || page < 0 || page >= kFacePartPages) return;
  for (int32_t id = 0; id < kFacePages[page].count; ++id) {
    EditFacePageControl control;
    if (!GetFacePageControl(page, id, female, &control)) continue;
    if (control.sliderKind >= 0) {
      // ResolveEditParamValue receives nothing but the descriptor, so the slider kind has to be
      // stored in it before the call.
      sliders[id].code = control.sliderKind;
      ResolveEditParamValue(&sliders[id]);
    } else if (control.itemKind != kEditCompletionItem) {
      ResetEditItemToDefault(&items[id], control.itemKind, female);
    }
  }
}

// The rules read the page's descriptors, not the record, so the answer follows a value as soon as
// it changes on the page. Make-up item 0 turns the make-up colour off; on the mustache and beard
// page, colour buttons 1 and 3 go off when their own current value is negative.
bool IsFacePageControlEnabled(int32_t page, int32_t id, bool female, const EditParamDesc* items) {
  EditFacePageControl control;
  if (items == nullptr || !GetFacePageControl(page, id, female, &control)) return false;
  if (page == EDIT_FACE_PAGE_EYE && id == kEyeMakeUpColourButton) return items[kEyeMakeUpButton].current != 0;
  if (page == EDIT_FACE_PAGE_MUSTACHE_AND_BEARD && (id == 1 || id == 3)) return items[id].current >= 0;
  return true;
}

// Maps a pressed control to the list it opens. The accessories are accepted under both their item
// kinds (46, 47) and the codes their buttons send (12, 13). Colour codes and the completion have
// no list and give -1.
int32_t GetFaceCodeList(int32_t code) {
  switch (code) {
    case 29: return EDIT_FACE_LIST_HAIR;
    case 12:
    case 46: return EDIT_FACE_LIST_ACCESSORY1;
    case 13:
    case 47: return EDIT_FACE_LIST_ACCESSORY2;
    case 31: return EDIT_FACE_LIST_OUTLINE;
    case 33: return EDIT_FACE_LIST_EYEBROW;
    case 35: return EDIT_FACE_LIST_EYE;
    case 8: return EDIT_FACE_LIST_NOSE;
    case 40: return EDIT_FACE_LIST_MOUTH;
    case 42: return EDIT_FACE_LIST_MUSTACHE;
    case 44: return EDIT_FACE_LIST_BEARD;
    case 37: return EDIT_FACE_LIST_MAKEUP;
    default: return -1;
  }
}

// These codes open the palette instead of a list. The controller has to ask this before
// GetFaceCodeList, which would answer -1 for them and end the press without effect.
bool IsFaceColourCode(int32_t code) {
  switch (code) {
    case 30:
    case 32:
    case 34:
    case 36:
    case 38:
    case 41:
    case 43:
    case 45: return true;
    default: return false;
  }
}

// The three lists left out belong to controls that one gender alone can use: make-up is on the
// female eye page, and the mustache and beard page is ignored for a female record. The others are
// filtered by gender each time they open.
bool IsFaceListGendered(int32_t list) {
  return list >= 0 && list < kEditFaceLists && list != EDIT_FACE_LIST_MUSTACHE && list != EDIT_FACE_LIST_BEARD &&
         list != EDIT_FACE_LIST_MAKEUP;
}

// -1 means that the screen guide stays as it is while the list or palette is open. A part and its
// colour share a guide, for example 35 and 36 with 113, and OnPaletteEvent uses this to tell which
// page's guide to put back.
int32_t GetFaceCodeGuide(int32_t code) {
  switch (code) {
    case 29:
    case 30: return 123;
    case 12:
    case 46: return 107;
    case 13:
    case 47: return 108;
    case 35:
    case 36: return 113;
    case 37:
    case 38: return 126;
    default: return -1;
  }
}

int32_t GetFacePageHelp(int32_t page, int32_t control) {
  // Per page: the completion id, then the controls that show 349, 350,
  // 352 and 353 (-1 ends a row); any other control shows 351.
  struct PageHelp {
    // Must equal the page's entry count in kFacePages less one, for example 13 for the page with
    // 14 controls. Adding a control to a page means changing both tables.
    int32_t completion;
    int32_t ids[4][3];
  };
  constexpr PageHelp kHelp[kFacePartPages] = {
      {4, {{0, 2, 3}, {-1, -1, -1}, {1, -1, -1}, {-1, -1, -1}}},
      {10, {{0, 1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
      {4, {{0, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {1, -1, -1}}},
      {13, {{0, 11, 12}, {1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
      {6, {{0, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
      {6, {{0, 1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
      {4, {{0, 2, -1}, {-1, -1, -1}, {-1, -1, -1}, {1, 3, -1}}},
  };
  constexpr int32_t kTexts[4] = {349, 350, 352, 353};
  // The test for a negative control matters because -1 also fills the unused places in the table.
  // Without it, a page with no focus would match a filler and show that row's text.
  if (page < 0 || page >= kFacePartPages || control < 0) return -1;
  const PageHelp& help = kHelp[page];
  if (control == help.completion) return 235;
  // The row in which the id is found picks the text. In the first page's entry, control 1 stands
  // in the third row and gives 352, while controls 0, 2 and 3 stand in the first and give 349.
  for (int32_t row = 0; row < 4; ++row) {
    for (const int32_t id : help.ids[row]) {
      if (id == control) return kTexts[row];
    }
  }
  return 351;
}

// ==================================================== the part page windows

namespace {

// A face page's reload wait puts the gallery camera back on the model.
constexpr bool kFaceWaitReframesGallery = true;

constexpr float kEyePageFirstRowY = 134.0f;
constexpr float kCompletionGap = 52.0f;
constexpr uint32_t kFaceSideKeys = kPadLeft | kPadRight;

// Per page: the part items and the colour item each goes with (-1 none).
struct FacePartPair {
  int32_t part;
  int32_t colour;
};
struct FacePageParts {
  // When true, WriteBack applies the part and its colour in one pass and either one asks for a
  // reload. When false, a colour is applied alone, in a pass where no part changed.
  bool paired;  // a part and its colour applied together
  int32_t count;
  FacePartPair pairs[3];
};
// The numbers are control ids of the page. Empty slots hold {0, 0}, which would name control 0, so
// loops must stop at `count` and not run over the whole array.
constexpr FacePageParts kPageParts[kFacePartPages] = {
    {false, 3, {{0, 1}, {2, -1}, {3, -1}}}, {false, 1, {{0, 1}, {}, {}}},         {false, 1, {{0, 1}, {}, {}}},
    {true, 3, {{0, 1}, {8, -1}, {11, 12}}}, {false, 1, {{0, -1}, {}, {}}},        {true, 1, {{0, 1}, {}, {}}},
    {true, 2, {{0, 1}, {2, 3}, {}}},
};

bool IsPage(int32_t page) { return page >= 0 && page < kFacePartPages; }

// The last control before the completion that the gender's page has.
int32_t LastFaceControl(int32_t page, bool female) {
  EditFacePageControl control;
  // The search starts just below the completion and walks down over controls the gender lacks. On
  // the male eye page it passes ids 12 and 11 and stops at 10.
  int32_t last = GetFacePageCompletionId(page) - 1;
  while (last > 0 && !GetFacePageControl(page, last, female, &control)) --last;
  return last;
}

}  // namespace

float GetFacePageControlY(int32_t page, int32_t id, bool female) {
  EditFacePageControl control;
  if (!GetFacePageControl(page, id, female, &control)) return -1.0f;
  const float first = page == EDIT_FACE_PAGE_EYE ? kEyePageFirstRowY : kEditPageFirstRowY;
  // The completion stands below the last control that is present, not below its own id's row. On
  // the eye page that is row 10 for a male and row 12 for a female, with the extra gap of 52
  // added, so the male page has no hole where the make-up would be.
  const int32_t row = id == GetFacePageCompletionId(page) ? LastFaceControl(page, female) : id;
  const float y = first + kEditPageRowStep * static_cast<float>(row);
  return id == GetFacePageCompletionId(page) ? y + kCompletionGap : y;
}

// Ties the button to the descriptor with the same id and stores a pointer to it. The page
// constructors pass their own members, so the pointers last as long as the window. The id given
// here must be the control's position in kFacePages.
void CEditFacePartWin::BindControl(int32_t id, CEditSelectButton* button) {
  if (id < 0 || id >= kFacePageControlLimit) return;
  button->Bind(&items[id], id, 0);
  controls[id] = button;
}

void CEditFacePartWin::BindControl(int32_t id, CEditSlider* slider) {
  if (id < 0 || id >= kFacePageControlLimit) return;
  slider->Bind(&sliders[id], id);
  controls[id] = slider;
}

// A control counts when it is bound and the gender has it. The test uses the gender stored by the
// last LayOut, so after a change of officer or gender LayOut has to run before this is asked.
bool CEditFacePartWin::HasControl(int32_t id) const {
  EditFacePageControl control;
  return id >= 0 && id < kFacePageControlLimit && controls[id] != nullptr &&
         GetFacePageControl(page, id, female_, &control);
}

void CEditFacePartWin::SetUp() {
  refreshRequested = 0;
  pressedCode = -1;
  wait = EditModelWait{};
  // A repeated SetUp keeps the existing chain. That is enough because OnActivate lays the page out
  // again for the gender the record has by then.
  if (buttons.head == nullptr) LayOut(IsEditedFemale());
}

// Rebuilds the button chain for one gender. The focused id is read first because clearing the
// chain takes the ids away. The chain is unlocked for the rebuild and gets its earlier lock state
// back at the end.
void CEditFacePartWin::LayOut(bool female) {
  const int32_t focus = FocusedId();
  const bool wasLocked = buttons.locked != 0;
  female_ = female;
  buttons.SetLocked(false);
  buttons.Clear();
  buttons.Init();
  CButton* keep = nullptr;
  for (int32_t id = 0; id < kFacePageControlLimit; ++id) {
    if (!HasControl(id)) continue;
    CButton* button = controls[id];
    // Leaving a chain takes a button's id with it.
    button->id = id;
    button->x = kEditPageRowX;
    button->y = GetFacePageControlY(page, id, female);
    (void)buttons.Link(button);
    if (id == focus) keep = button;
  }
  // The focused control may be missing in the new layout, for example a make-up button when the
  // record is now male. The focus then goes to the first control.
  if (keep == nullptr) keep = controls[0];
  if (keep != nullptr) buttons.SetFocus(keep, true);
  buttons.SetLocked(wasLocked);
}

void CEditFacePartWin::OnActivate() {
  // Must come first: it stores the gender that the loop below uses to decide which descriptors to
  // fill.
  LayOut(IsEditedFemale());
  RunPageButtons(&buttons, true);
  // WriteBack copies these descriptors into the record, so they are filled afresh at each
  // activation. Values left over from another officer would otherwise be written over the one now
  // being edited.
  for (int32_t id = 0; id < kFacePageControlLimit; ++id) {
    EditFacePageControl control;
    if (!GetFacePageControl(page, id, female_, &control)) continue;
    if (control.sliderKind >= 0) {
      FillAbilitySliderDesc(GetSelectedEditOfficer(), &sliders[id], control.sliderKind);
    } else if (control.itemKind == kEditCompletionItem) {
      DescribePageCompletion(&items[id]);
    } else {
      (void)DescribeEditItem(&items[id], control.itemKind);
    }
  }
  pressedCode = -1;
}

void CEditFacePartWin::OnDeactivate() {
  CEditPageWin::OnDeactivate();
  // A closed page gets no further steps of its own, so a reload still waiting for a key release is
  // done here. Without it the model would keep showing the look from before the last change.
  if (refreshRequested == 0) return;
  RefreshEditLook(EDIT_ITEM_LOOK, false);
  refreshRequested = 0;
  refreshHeld = 0;
}

int32_t CEditFacePartWin::ReadPageInput() {
  // Input is dropped while the model reloads or the chain is locked. The dispatch below comes
  // before the focus is read, so the rest of the method acts on the control the player has just
  // moved to.
  if (wait.waiting != 0 || buttons.locked != 0) return EDIT_PAGE_NONE;
  (void)DispatchWindowInput(&buttons);
  const EditPageKeys keys = ReadEditPageKeys();
  const int32_t focus = FocusedId();
  const int32_t completion = GetFacePageCompletionId(page);
  EditFacePageControl control{-1, -1, -1};
  const bool onControl = GetFacePageControl(page, focus, female_, &control);
  int32_t event = EDIT_PAGE_NONE;
  if (keys.Decided()) {
    // A slider and the eye page's item-15 button take no decide, nor does
    // a control its rules disable this frame.
    if (onControl && control.code >= 0 && controls[focus]->IsEnabled()) {
      // The event carries no control id, so the code is kept here until the controller fetches it
      // with TakePressedCode.
      pressedCode = control.code;
      PlayUiSe(kUiSeDecide);
      event = EDIT_PAGE_DECIDE;
    }
  } else if (keys.Cancelled()) {
    PlayUiSe(kUiSeCancel);
    event = EDIT_PAGE_CANCEL;
  } else if ((keys.fresh & kEditPadExtra) != 0) {
    event = EDIT_PAGE_EXTRA;
  } else if ((keys.fresh & kEditPadExtra2) != 0 && onControl && IsFaceColourCode(control.code) &&
             (page == EDIT_FACE_PAGE_EYEBROW || page == EDIT_FACE_PAGE_MUSTACHE_AND_BEARD)) {
    // Only the eyebrow page and the mustache and beard page offer this key, and only with a colour
    // button focused. The controller answers it by copying the hair colour.
    event = EDIT_PAGE_EXTRA2;
  } else if ((keys.fresh & kEditPadJump) != 0 && focus != completion && completion >= 0) {
    // The jump is handled entirely in the window: the focus moves with a sound, but no event is
    // returned. The help text set below therefore asks for the focused id again instead of using
    // the earlier one.
    buttons.SetFocus(controls[completion], true);
    PlayUiSe(kUiSeDecide);
  }
  SetFaceHelp(GetFacePageHelp(page, FocusedId()));
  return event;
}

// Gives the code out once and clears it, so a later decide event cannot act on an old press.
int32_t CEditFacePartWin::TakePressedCode() {
  const int32_t code = pressedCode;
  pressedCode = -1;
  return code;
}

void CEditFacePartWin::RequestRefresh(uint32_t held) {
  refreshRequested = 1;
  // The keys held at the moment of the change are kept so that StepLookRefresh can tell whether
  // the same side key is still down.
  refreshHeld = held;
  // Without a side key the change came from elsewhere (a reset, the copy
  // key): it goes to the model at once.
  if ((held & (kFaceSideKeys | kEditPadExtra)) == 0) refreshHeld |= kEditPadExtra;
}

// Moves the page's descriptors into the record in a fixed order: parts and colours, sliders,
// enabled states, then the reload. During a reload wait it does nothing, and changes stay in the
// descriptors until it is over.
void CEditFacePartWin::WriteBack() {
  if (wait.waiting != 0 || !IsPage(page)) return;
  const uint32_t held = GetEditPageHeldKeys();
  const FacePageParts& parts = kPageParts[page];
  bool partChanged = false;
  for (int32_t i = 0; i < parts.count; ++i) {
    const FacePartPair& pair = parts.pairs[i];
    if (!HasControl(pair.part)) continue;
    EditParamDesc* part = &items[pair.part];
    EditParamDesc* colour = pair.colour >= 0 && HasControl(pair.colour) ? &items[pair.colour] : nullptr;
    bool changed = ApplyEditItem(part, false);
    // The call stands on the left of the || so that the colour is applied even when the part has
    // already changed. With the operands swapped, a changed part would skip its colour.
    if (parts.paired && colour != nullptr) changed = ApplyEditItem(colour, false) || changed;
    if (!changed) continue;
    partChanged = true;
    // After a change these descriptors are filled again through their own codes, so the page goes
    // on from what the record now gives for the part and its colour.
    if (parts.paired || page == EDIT_FACE_PAGE_OUTLINE) {
      (void)DescribeEditItem(part, part->code);
      if (colour != nullptr) (void)DescribeEditItem(colour, colour->code);
    }
  }
  if (partChanged) {
    RequestRefresh(held);
  } else if (!parts.paired) {
    // Reached on an unpaired page when no part changed in this pass. The colour is applied with a
    // second argument of true, and no reload is requested for it here, unlike a part change.
    for (int32_t i = 0; i < parts.count; ++i) {
      const int32_t colour = parts.pairs[i].colour;
      if (colour < 0 || !HasControl(colour) || !ApplyEditItem(&items[colour], true)) continue;
      if (page == EDIT_FACE_PAGE_OUTLINE) {
        (void)DescribeEditItem(&items[parts.pairs[i].part], items[parts.pairs[i].part].code);
        (void)DescribeEditItem(&items[colour], items[colour].code);
      }
    }
  }
  for (int32_t id = 0; id < kFacePageControlLimit; ++id) {
    EditFacePageControl control;
    if (GetFacePageControl(page, id, female_, &control) && control.sliderKind >= 0) ApplyEditSliderItem(&sliders[id]);
  }
  // Runs after the items were applied because the rules depend on their current values: choosing
  // make-up item 0 turns the make-up colour button off in the same pass.
  for (int32_t id = 0; id < kFacePageControlLimit; ++id) {
    if (HasControl(id)) controls[id]->SetEnabled(IsFacePageControlEnabled(page, id, female_, items));
  }
  // Last, so that a reload started now sees the parts, colours and sliders written in this pass.
  StepLookRefresh(held);
}

void CEditFacePartWin::StepLookRefresh(uint32_t held) {
  if (refreshRequested == 0) return;
  // Stepping through values under a held side key changes the record
  // only; the model follows once the key is let go.
  const uint32_t side = refreshHeld & kFaceSideKeys;
  // If right was held when the value changed, the reload waits for as long as right stays down and
  // runs in the first step after it is let go. A stored extra bit skips this wait.
  if ((refreshHeld & kEditPadExtra) == 0 && side != 0 && (held & side) != 0) return;
  GetModelViewerContext()->visible = 1;
  // The request stays set while the viewer is busy, so each later step tries again until the
  // reload can run. It is cleared only after RefreshEditLook, and the wait started then blocks
  // further write-backs.
  if (IsEditViewerBusy()) return;
  RefreshEditLook(EDIT_ITEM_LOOK, false);
  refreshRequested = 0;
  refreshHeld = 0;
  wait.Start();
}

// The ids in these constructors must agree with the page's row in kFacePages: the table says what
// kind of control an id is, and the binding says which widget shows it.
CEditBushouHairAndAccessoryWin::CEditBushouHairAndAccessoryWin() : CEditFacePartWin(EDIT_FACE_PAGE_HAIR_AND_ACCESSORY) {
  BindControl(0, &hairButton);
  BindControl(1, &hairColourButton);
  BindControl(2, &accessoryButtons[0]);
  BindControl(3, &accessoryButtons[1]);
  BindControl(4, &completionButton);
}

CEditBushouOutLineWin::CEditBushouOutLineWin() : CEditFacePartWin(EDIT_FACE_PAGE_OUTLINE) {
  BindControl(0, &outlineButton);
  BindControl(1, &skinColourButton);
  // Slider i takes id 2 + i. The page's table gives id 2 kind 26 and ids 3..9 kinds 0..6, so the
  // first slider is not the lowest kind.
  for (int32_t i = 0; i < 8; ++i) BindControl(2 + i, &shapeSliders[i]);
  BindControl(10, &completionButton);
}

CEditBushouEyebrowWin::CEditBushouEyebrowWin() : CEditFacePartWin(EDIT_FACE_PAGE_EYEBROW) {
  BindControl(0, &eyebrowButton);
  BindControl(1, &colourButton);
  BindControl(2, &shapeSliders[0]);
  BindControl(3, &shapeSliders[1]);
  BindControl(4, &completionButton);
}

CEditBushouEyeWin::CEditBushouEyeWin() : CEditFacePartWin(EDIT_FACE_PAGE_EYE) {
  BindControl(0, &eyeButton);
  BindControl(1, &eyeColourButton);
  for (int32_t i = 0; i < 6; ++i) BindControl(2 + i, &shapeSliders[i]);
  BindControl(8, &item15Button);
  BindControl(9, &lowerSliders[0]);
  BindControl(10, &lowerSliders[1]);
  // The make-up buttons are bound whatever the gender. For a male record HasControl reports them
  // as absent, so they stay out of the chain and are neither written nor enabled.
  BindControl(11, &makeUpButton);
  BindControl(12, &makeUpColourButton);
  BindControl(13, &completionButton);
}

CEditBushouNoseWin::CEditBushouNoseWin() : CEditFacePartWin(EDIT_FACE_PAGE_NOSE) {
  BindControl(0, &noseButton);
  for (int32_t i = 0; i < 5; ++i) BindControl(1 + i, &shapeSliders[i]);
  BindControl(6, &completionButton);
}

CEditBushouMouthWin::CEditBushouMouthWin() : CEditFacePartWin(EDIT_FACE_PAGE_MOUTH) {
  BindControl(0, &mouthButton);
  BindControl(1, &colourButton);
  for (int32_t i = 0; i < 4; ++i) BindControl(2 + i, &shapeSliders[i]);
  BindControl(6, &completionButton);
}

CEditBushouMustacheAndBeardWin::CEditBushouMustacheAndBeardWin()
    : CEditFacePartWin(EDIT_FACE_PAGE_MUSTACHE_AND_BEARD) {
  BindControl(0, &mustacheButton);
  BindControl(1, &mustacheColourButton);
  BindControl(2, &beardButton);
  BindControl(3, &beardColourButton);
  BindControl(4, &completionButton);
}

// ===================================================== the overview layout

float GetFaceOverviewButtonY(int32_t button, bool female) {
  // -1 marks a button the gender's overview does not have: button 5 for a male, buttons 4 and 8
  // for a female. LayOut leaves such buttons out of the chain.
  constexpr float kMale[kFaceOverviewButtons] = {137, 175, 281, 319, 357, -1, 395, 433, 470, 557};
  constexpr float kFemale[kFaceOverviewButtons] = {137, 175, 281, 319, -1, 357, 429, 467, -1, 519};
  if (button < 0 || button >= kFaceOverviewButtons) return -1.0f;
  return female ? kFemale[button] : kMale[button];
}

int32_t GetFaceOverviewHelp(int32_t button) { return button == 0 ? 349 : 235; }

// ====================================================== the overview window

int32_t GetFaceOverviewItemKind(int32_t index) {
  // An item's index and its kind differ at the start, index 2 being kind 12, but agree from 6 on.
  // ResetOverviewItems depends on this when it uses kinds 10 and 11 directly as indexes, so the
  // order must keep them equal.
  constexpr int32_t kKinds[kFaceOverviewItems] = {1, 2, 12, 13, 3, 4, 6, 7, 8, 9, 10, 11};
  return index >= 0 && index < kFaceOverviewItems ? kKinds[index] : -1;
}

CEditBushouGenderFaceWin::CEditBushouGenderFaceWin() : CDominyWindowBase(false) {
  // Several buttons can show the same descriptor: item 6 is bound to buttons 4 and 5, the male and
  // female eye buttons. Filling the descriptor once serves whichever of them is laid out.
  for (int32_t b = 0; b < kFacePartButtons; ++b) {
    for (int32_t slot = 0; slot < kEditValueSlots; ++slot) {
      const int32_t item = kButtonItems[b][slot];
      if (item >= 0) partButtons[b].Bind(&items[item], b, slot);
    }
  }
  completionButton.Bind(&completionItem, kFaceOverviewCompletion, 0);
}

// The chain names members of this window; it goes before they do.
CEditBushouGenderFaceWin::~CEditBushouGenderFaceWin() { buttons.Clear(); }

void CEditBushouGenderFaceWin::OnActivate() {
  for (int32_t i = 0; i < kFaceOverviewItems; ++i) (void)DescribeEditItem(&items[i], GetFaceOverviewItemKind(i));
  (void)DescribeEditItem(&completionItem, kEditCompletionItem);
  LayOut(IsEditedFemale());
  buttons.SetLocked(false);
  buttons.inputState = kButtonInputRunning;
}

void CEditBushouGenderFaceWin::OnDeactivate() {
  // A reset the player left at once still reaches the model.
  if (refreshScheduled != 0) {
    RefreshEditLook(EDIT_ITEM_LOOK, false);
    refreshScheduled = 0;
    wait.Start();
  }
  buttons.inputState = kButtonInputDone;
  buttons.SetLocked(true);
}

// Puts the twelve overview items back to their defaults and writes them to the record at once, but
// leaves the reload to StepLookRefresh. A second reset is refused until the first one's reload has
// been done and waited for.
bool CEditBushouGenderFaceWin::ResetOverviewItems() {
  if (refreshScheduled != 0 || wait.waiting != 0 || EditedRecord() == nullptr) return false;
  const bool female = IsEditedFemale();
  bool changed = false;
  for (int32_t i = 0; i < kFaceOverviewItems; ++i) {
    const int32_t kind = GetFaceOverviewItemKind(i);
    (void)ResetEditItemToDefault(&items[i], kind, female);
    // ApplyEditItem comes first in the || so that it runs for each item; after the first change
    // the other order would skip the rest.
    changed = ApplyEditItem(&items[i], false) || changed;
  }
  for (int32_t i = 0; i < kFaceOverviewItems; ++i) (void)DescribeEditItem(&items[i], GetFaceOverviewItemKind(i));
  // A mustache or beard of none shows no colour.
  for (const int32_t kind : {10, 11}) items[kind].number = -1;
  if (changed) refreshScheduled = 1;
  return changed;
}

void CEditBushouGenderFaceWin::StepLookRefresh() {
  if (refreshScheduled == 0 || wait.waiting != 0) return;
  GetModelViewerContext()->visible = 1;
  // A busy viewer leaves the schedule set, so the reload is tried again at the next step instead
  // of being lost.
  if (IsEditViewerBusy()) return;
  RefreshEditLook(EDIT_ITEM_LOOK, false);
  refreshScheduled = 0;
  wait.Start();
}

void CEditBushouGenderFaceWin::LayOut(bool female) {
  const int32_t focus = FocusedId();
  const bool wasLocked = buttons.locked != 0;
  buttons.SetLocked(false);
  buttons.Clear();
  buttons.Init();
  CButton* keep = nullptr;
  for (int32_t b = 0; b < kFaceOverviewButtons; ++b) {
    const float y = GetFaceOverviewButtonY(b, female);
    if (y < 0.0f) continue;
    CButton* button = b == kFaceOverviewCompletion ? static_cast<CButton*>(&completionButton) : &partButtons[b];
    // Leaving a chain takes a button's id with it.
    button->id = b;
    button->x = kFaceOverviewX;
    button->y = y;
    (void)buttons.Link(button);
    if (b == focus) keep = button;
  }
  // If the focused button has no place in the new gender's layout, such as button 4 once the
  // record is female, the focus returns to the template button, which both layouts have.
  buttons.SetFocus(keep != nullptr ? keep : &partButtons[0], true);
  buttons.SetLocked(wasLocked);
}

// One greyed part is enough to lock the button. The template button lists no items, and the
// completion's id lies past the table, so neither is locked here.
bool CEditBushouGenderFaceWin::IsButtonLocked(int32_t button) const {
  if (button < 0 || button >= kFacePartButtons) return false;
  for (const int32_t item : kButtonLockItems[button]) {
    if (item >= 0 && CEditSelectTypeButton_TypeB::IsGreyedPart(&items[item])) return true;
  }
  return false;
}

int32_t CEditBushouGenderFaceWin::FocusedId() const { return buttons.focused != nullptr ? buttons.focused->id : -1; }

bool CEditBushouGenderFaceWin::Input() {
  if (frozen != 0 || !IsShown()) return false;
  // The input is read before the listener is checked, so focus moves, resets and sounds take
  // effect even with no listener attached. True is returned only when an event was delivered.
  const int32_t event = ReadOverviewInput();
  if (event == EDIT_FACE_NONE || eventHandler == nullptr || eventTarget == nullptr) return false;
  eventHandler(eventTarget, event);
  return true;
}

int32_t CEditBushouGenderFaceWin::ReadOverviewInput() {
  // The reload wait advances here, in the input step, and swallows the pad until it ends.
  if (wait.Step(kFaceWaitReframesGallery) || buttons.locked != 0) return EDIT_FACE_NONE;
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t fresh = GetPressed(pads, 0);
  // The reset is taken before the other keys and returns no event, so the controller is not told
  // of it. A decide pressed in the same frame is ignored.
  if ((fresh & kEditPadExtra) != 0) {
    (void)ResetOverviewItems();
    return EDIT_FACE_NONE;
  }
  const uint32_t repeat = GetRepeat(pads, 0);
  const uint32_t decideMask = GetButtonMaskA(pads);
  const uint32_t cancelMask = GetButtonMaskB(pads);
  // Moves use the repeating key state, so a held key keeps stepping, while decide, cancel and jump
  // need a fresh press. A move ends the frame's input, and with both directions down the event is
  // up.
  if ((repeat & (kPadUp | kPadDown)) != 0) {
    (void)DispatchWindowInput(&buttons);
    return (repeat & kPadUp) != 0 ? EDIT_FACE_UP : EDIT_FACE_DOWN;
  }
  const int32_t focus = FocusedId();
  if (decideMask != 0 && (fresh & decideMask) != 0) {
    // A locked button gives the refusal sound and no event, so the controller does not have to
    // check the lock again before opening a page.
    if (IsButtonLocked(focus)) {
      PlayUiSe(kUiSeRefused);
      return EDIT_FACE_NONE;
    }
    PlayUiSe(kUiSeDecide);
    return EDIT_FACE_DECIDE;
  }
  if (cancelMask != 0 && (fresh & cancelMask) != 0) {
    PlayUiSe(kUiSeCancel);
    return EDIT_FACE_CANCEL;
  }
  if ((fresh & kFacePadJump) != 0 && focus != kFaceOverviewCompletion) {
    buttons.SetFocus(&completionButton, true);
    PlayUiSe(kUiSeDecide);
    return EDIT_FACE_FOCUS_JUMP;
  }
  return EDIT_FACE_NONE;
}

// ====================================================== the page controller

namespace {

// A face list line's one text at `x`, 14 below the line's top, in the
// cursor's colour on the cursor line.
void DrawFaceListLine(CPrimFont* font, float x, float y, bool cursor, const char* text) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y + 14.0f}, TextPoint{24.0f, 24.0f}, cursor ? 0 : 4, 0, 14);
  font->SetString(&context, text, false, 0.0f);
  font->SetHidden(false);
  // When the 2D draw list is full, this line's text is left out for the frame.
  if (!Is2DDrawListFull()) PushDrawEntry(font, font + 1, kDrawLayerAll);
}

}  // namespace

// A line without an item (negative) shows an empty text. Item 0 is text row 300.
const char* GetHairTypeLineText(int32_t item) { return item >= 0 ? GetEditDataText(300 + item) : ""; }

void CUiSimpleLineHairType::Draw() {
  if (active) DrawFaceListLine(&name_, x + 24.0f, y, cursor, GetHairTypeLineText(item));
}

const char* GetFacePartNameLineText(int32_t partType, int32_t item) {
  // Item 0 is row -1 of the names: the none text.
  return item >= 0 ? GetEditPartNameText(partType, item - 1, 1) : "";
}

const char* GetMakeUpLineText(int32_t item) { return item >= 0 ? GetEditItemValueText(item, kFaceMakeUpKind) : ""; }

template <int32_t PartType>
void CUiSimpleLinePartNameType<PartType>::Draw() {
  if (active) DrawFaceListLine(&name_, x + 24.0f, y, cursor, GetFacePartNameLineText(PartType, item));
}
// The Draw template is defined in this source file, so each part type used elsewhere needs its
// instantiation here or the program does not link. The numbers are the part numbers of the
// accessories, mustache and beard.
template class CUiSimpleLinePartNameType<10>;
template class CUiSimpleLinePartNameType<11>;
template class CUiSimpleLinePartNameType<12>;
template class CUiSimpleLinePartNameType<13>;

void CUiSimpleLineMakeUpType::Draw() {
  if (active) DrawFaceListLine(&name_, x + 24.0f, y, cursor, GetMakeUpLineText(item));
}

void CUiSimpleLinePresetEditBushouSel::Draw() {
  if (active) DrawFaceListLine(&name_, x + 153.0f, y, cursor, GetEditItemValueText(item, kFaceTemplateKind));
}

// Buttons 4 and 5 lead to the same eye page because each gender's overview shows just one of them.
// The template button and the completion give -1, as they open no part page.
int32_t GetFaceButtonPage(int32_t button) {
  constexpr int32_t kPages[kFacePartButtons] = {
      -1,
      EDIT_FACE_PAGE_HAIR_AND_ACCESSORY,
      EDIT_FACE_PAGE_OUTLINE,
      EDIT_FACE_PAGE_EYEBROW,
      EDIT_FACE_PAGE_EYE,
      EDIT_FACE_PAGE_EYE,
      EDIT_FACE_PAGE_NOSE,
      EDIT_FACE_PAGE_MOUTH,
      EDIT_FACE_PAGE_MUSTACHE_AND_BEARD,
  };
  return button >= 0 && button < kFacePartButtons ? kPages[button] : -1;
}

// The guide is chosen by button and not by page because the two eye buttons differ: 113 for button
// 4 and 162 for button 5, though both open the eye page.
int32_t GetFaceButtonGuide(int32_t button) {
  constexpr int32_t kGuides[kFacePartButtons] = {-1, 167, 115, 114, 113, 162, 136, 128, 163};
  return button >= 0 && button < kFacePartButtons ? kGuides[button] : -1;
}

// An id that names no page, such as the -1 in openPage while the overview is shown, gives null.
// The controller uses this as its test for an open page.
CEditFacePartWin* CEditBushouGenderFaceCtrl::Page(int32_t page) {
  switch (page) {
    case EDIT_FACE_PAGE_HAIR_AND_ACCESSORY: return &hairPage;
    case EDIT_FACE_PAGE_OUTLINE: return &outlinePage;
    case EDIT_FACE_PAGE_EYEBROW: return &eyebrowPage;
    case EDIT_FACE_PAGE_EYE: return &eyePage;
    case EDIT_FACE_PAGE_NOSE: return &nosePage;
    case EDIT_FACE_PAGE_MOUTH: return &mouthPage;
    case EDIT_FACE_PAGE_MUSTACHE_AND_BEARD: return &mustachePage;
    default: return nullptr;
  }
}

CEditBushouGenderFaceCtrl::FaceList CEditBushouGenderFaceCtrl::List(int32_t list) {
  // Each list window is a different template type, so a generic lambda reduces it to the two base
  // pointers the controller works with: the window to show and the list data to filter and move.
  const auto of = [](auto& window) { return FaceList{&window, window.Data()}; };
  switch (list) {
    case EDIT_FACE_LIST_HAIR: return of(hairList);
    case EDIT_FACE_LIST_OUTLINE: return of(outlineList);
    case EDIT_FACE_LIST_EYEBROW: return of(eyebrowList);
    case EDIT_FACE_LIST_EYE: return of(eyeList);
    case EDIT_FACE_LIST_NOSE: return of(noseList);
    case EDIT_FACE_LIST_MOUTH: return of(mouthList);
    case EDIT_FACE_LIST_ACCESSORY1: return of(accessory1List);
    case EDIT_FACE_LIST_ACCESSORY2: return of(accessory2List);
    case EDIT_FACE_LIST_MUSTACHE: return of(mustacheList);
    case EDIT_FACE_LIST_BEARD: return of(beardList);
    case EDIT_FACE_LIST_MAKEUP: return of(makeUpList);
    default: return FaceList{};
  }
}

CEditBushouGenderFaceCtrl::CEditBushouGenderFaceCtrl() = default;
CEditBushouGenderFaceCtrl::~CEditBushouGenderFaceCtrl() = default;

void CEditBushouGenderFaceCtrl::SetUp() {
  // The child checks let SetUp run again without adding a window twice.
  if (!IsChild(&overview)) AddChild(&overview);
  if (!IsChild(&templateList)) AddChild(&templateList);
  for (int32_t p = 0; p < kFacePartPages; ++p) {
    if (!IsChild(Page(p))) AddChild(Page(p));
  }
  // The hair and accessory lists, and the mustache and beard lists, join
  // the children only while their page is the last one opened.
  for (const int32_t list : {EDIT_FACE_LIST_OUTLINE, EDIT_FACE_LIST_EYEBROW, EDIT_FACE_LIST_EYE, EDIT_FACE_LIST_NOSE,
                             EDIT_FACE_LIST_MOUTH, EDIT_FACE_LIST_MAKEUP}) {
    if (!IsChild(ListWindow(list))) AddChild(ListWindow(list));
  }
  overview.SetUp();
  templateList.SetUp();
  for (int32_t p = 0; p < kFacePartPages; ++p) {
    Page(p)->SetUp();
    AttachDominyListener<CEditBushouGenderFaceCtrl, &CEditBushouGenderFaceCtrl::OnPartPageEvent>(Page(p), this);
  }
  // Every list gets its set-up, listener and position here, including those that are not children
  // yet. OpenPartPage therefore has only to add or remove them.
  for (int32_t list = 0; list < kEditFaceLists; ++list) {
    CDominyWindowBase* window = ListWindow(list);
    if (window == nullptr) continue;
    window->SetUp();
    AttachDominyListener<CEditBushouGenderFaceCtrl, &CEditBushouGenderFaceCtrl::OnPartListEvent>(window, this);
    PlaceDominyWindow(window, kEditPageListX, kEditPageListY);
  }
  if (!IsChild(&palette)) AddChild(&palette);
  palette.SetUp();
  AttachDominyListener<CEditBushouGenderFaceCtrl, &CEditBushouGenderFaceCtrl::OnPaletteEvent>(&palette, this);
  PlaceDominyWindow(&palette, kFacePaletteX, kFacePaletteY);
  paletteOpen = 0;
  openPage = -1;
  openList = -1;
  previewPending = 0;
  applyAtOnce = 0;
  previewHeld = 0;
  overview.eventTarget = this;
  // The handler is a plain function pointer, so the lambda captures nothing and gets the
  // controller back through the target stored in the line before.
  overview.eventHandler = [](void* target, int32_t event) {
    static_cast<CEditBushouGenderFaceCtrl*>(target)->OnOverviewEvent(event);
  };
  templateList.eventTarget = this;
  templateList.eventHandler = [](void* target, int32_t event) {
    static_cast<CEditBushouGenderFaceCtrl*>(target)->OnTemplateListEvent(event);
  };
  PlaceDominyWindow(&templateList, 97.0f, 136.0f);
  listOpen = 0;
}

void CEditBushouGenderFaceCtrl::TearDown() {
  RemoveChild(&overview);
  RemoveChild(&templateList);
  for (int32_t p = 0; p < kFacePartPages; ++p) RemoveChild(Page(p));
  for (int32_t list = 0; list < kEditFaceLists; ++list) {
    // The hair, accessory, mustache and beard lists may or may not be children at this point,
    // depending on the last page opened, hence the check before removal.
    if (ListWindow(list) != nullptr && IsChild(ListWindow(list))) RemoveChild(ListWindow(list));
  }
  ClearInputChild();
}

void CEditBushouGenderFaceCtrl::OnUpdate() {
  CEditFacePartWin* page = Page(openPage);
  // While the open page waits for a reload, a pending preview stays pending and is looked at again
  // when the wait is over.
  if (page != nullptr && page->wait.Step(kFaceWaitReframesGallery)) return;
  if (previewPending == 0 || openList < 0) return;
  // Holding a cursor key scrolls the list without reloading the model.
  constexpr uint32_t kPreviewKeys = kPadLeft | kPadRight | kPadUp | kPadDown | 0x40000 | 0x80000;
  const uint32_t stored = previewHeld & kPreviewKeys;
  // With down held when the cursor moved, the preview waits for as long as down stays held. If two
  // cursor keys were down, letting go of either one ends the wait.
  if (applyAtOnce == 0 && stored != 0 && (GetEditPageHeldKeys() & stored) == stored) return;
  previewPending = 0;
  GetModelViewerContext()->visible = 1;
  // The pending flag is already cleared, so a preview that meets a busy viewer is not tried again.
  // It is noted as dropped, and ClosePartList writes the item under the cursor if the player then
  // keeps the choice.
  if (IsEditViewerBusy()) {
    previewDropped = 1;
  } else {
    (void)WriteFacePartPreview(openList, GetListCursorItem(ListData(openList)));
    RefreshEditLook(EDIT_ITEM_LOOK, false);
    if (applyAtOnce == 0 && page != nullptr) page->wait.Start();
    previewDropped = 0;
  }
  previewHeld = 0;
  applyAtOnce = 0;
}

void CEditBushouGenderFaceCtrl::OpenGenderFacePage() {
  // Nothing of a preview the page was left with carries into this visit:
  // a stale apply-at-once would skip the wait for released cursor keys.
  previewPending = 0;
  previewDropped = 0;
  applyAtOnce = 0;
  previewHeld = 0;
  SetViewerCamera(GetModelViewerContext(), kFaceCameraPreset, kFaceCameraFlags);
  overview.Activate(kTransitionFadeIn);
  // Comes after the activation because activating lays the buttons out again and keeps the earlier
  // focus. Set before it, the focus would rely on surviving that rebuild. The help text further
  // down then reads the new focus.
  overview.buttons.SetFocus(&overview.partButtons[0], true);
  SetInputChild(&overview);
  SetScreenGuide(kFaceGuide, 0, -1);
  SetFaceHelp(GetFaceOverviewHelp(overview.FocusedId()));
}

void CEditBushouGenderFaceCtrl::CloseGenderFacePage() {
  CloseCurFrameScreenGuide(false);
  SetFaceHelp(-1);
  overview.Deactivate(kTransitionCloseAtOnce);
  if (listOpen != 0) templateList.Deactivate(kTransitionCloseAtOnce);
  listOpen = 0;
  // Both lookups give null for an id of -1, so nothing is deactivated when no list or page is
  // open. The ids are cleared only after they have been used.
  if (ListWindow(openList) != nullptr) ListWindow(openList)->Deactivate(kTransitionCloseAtOnce);
  if (Page(openPage) != nullptr) Page(openPage)->Deactivate(kTransitionCloseAtOnce);
  openList = -1;
  openPage = -1;
  previewPending = 0;
  ClearInputChild();
}

// Button 0 opens the face-template list of the record's gender on its
// template, with the page backup taken and the template under the cursor
// shown at once; button 9 commits and cancel restores the committed copy,
// both ending the page. Nothing while the viewer still loads or the
// shown officer's resources are not ready.
void CEditBushouGenderFaceCtrl::OnOverviewEvent(int32_t event) {
  const int32_t focus = overview.FocusedId();
  switch (event) {
    case EDIT_FACE_DECIDE:
      // Until the viewer has built its model and a shown officer's
      // resources are ready, a decide would act on a model on its way.
      if (!IsViewerListMoveAllowed()) return;
      if (focus == 0) {
        if (EditedRecord() == nullptr) return;
        // The gender filter, the rebuild and the selection must run in this order: the template is
        // looked for in the list as filtered for this gender, not in the one from the last visit.
        templateList.SetSecondFilterParam(IsEditedFemale() ? 1 : 0);
        templateList.RebuildList();
        UiListBase::SelectId(templateList.Data(), GetFaceTemplateNumber());
        // Taken before the first preview writes to the record, so cancelling the list brings back
        // the face the officer had when it opened.
        BackupEditRecord();
        PreviewFaceTemplate(templateList.GetCurrentItem());
        overview.Deactivate(kTransitionCloseAtOnce);
        templateList.Activate(kTransitionFadeIn);
        SetInputChild(&templateList);
        listOpen = 1;
        SetScreenGuide(kTemplateListGuide, 0, -1);
        SetFaceHelp(kTemplateListHelp);
      } else if (focus == kFaceOverviewCompletion) {
        CommitEditRecord();
        CallWindowCallback(this);
      } else {
        OpenPartPage(focus);
      }
      return;
    case EDIT_FACE_CANCEL:
      RestoreCommittedEditRecord();
      CallWindowCallback(this);
      return;
    case EDIT_FACE_FOCUS_JUMP:
    case EDIT_FACE_UP:
    case EDIT_FACE_DOWN:
      // The window has already moved the focus when these events arrive; only the help text is
      // left to follow it.
      SetFaceHelp(GetFaceOverviewHelp(focus));
      return;
    default:
      return;
  }
}

// Decide keeps the template (a new page backup), cancel reverts to the
// backup taken when the list opened; a cursor, page or tab move shows the
// template under the cursor. Nothing while the viewer still loads or the
// shown officer's resources are not ready.
void CEditBushouGenderFaceCtrl::OnTemplateListEvent(int32_t event) {
  if (listOpen == 0 || !IsViewerListMoveAllowed()) return;
  if (event == 1 || event == 2) {
    if (event == 1) {
      PlayUiSe(kUiSeDecide);
      BackupEditRecord();
    } else {
      PlayUiSe(kUiSeCancel);
      RevertEditRecord();
    }
    templateList.Deactivate(kTransitionCloseAtOnce);
    listOpen = 0;
    overview.Activate(kTransitionFadeIn);
    SetInputChild(&overview);
    SetScreenGuide(kFaceGuide, 0, -1);
    SetFaceHelp(GetFaceOverviewHelp(overview.FocusedId()));
    return;
  }
  const bool move = event == 5 || event == 6 || (event >= 13 && event <= 16);
  if (!move || overview.FocusedId() != 0) return;
  PreviewFaceTemplate(templateList.GetCurrentItem());
  SetFaceHelp(kTemplatePreviewHelp);
}

void CEditBushouGenderFaceCtrl::OpenPartPage(int32_t button) {
  const int32_t id = GetFaceButtonPage(button);
  CEditFacePartWin* page = Page(id);
  if (page == nullptr || EditedRecord() == nullptr) return;
  // Only these two pages exchange their lists. Opening any other page leaves the children as the
  // last of the two set them.
  if (id == EDIT_FACE_PAGE_HAIR_AND_ACCESSORY || id == EDIT_FACE_PAGE_MUSTACHE_AND_BEARD) {
    const bool hair = id == EDIT_FACE_PAGE_HAIR_AND_ACCESSORY;
    for (const int32_t list : {EDIT_FACE_LIST_HAIR, EDIT_FACE_LIST_ACCESSORY1, EDIT_FACE_LIST_ACCESSORY2,
                               EDIT_FACE_LIST_MUSTACHE, EDIT_FACE_LIST_BEARD}) {
      CDominyWindowBase* window = ListWindow(list);
      // True when the list belongs to the page being opened. For the hair page the hair list gives
      // false != true, so it is added, and the beard list gives true != true, so it is removed.
      const bool ofThisPage = (list == EDIT_FACE_LIST_MUSTACHE || list == EDIT_FACE_LIST_BEARD) != hair;
      if (ofThisPage && !IsChild(window)) AddChild(window);
      if (!ofThisPage && IsChild(window)) RemoveChild(window);
    }
  }
  overview.Deactivate(kTransitionCloseAtOnce);
  page->Activate(kTransitionFadeIn);
  SetInputChild(page);
  openPage = id;
  SetScreenGuide(GetFaceButtonGuide(button), 0, -1);
  SetFaceHelp(button == 4 ? GetFacePageHelp(id, page->FocusedId()) : kFacePageHelp);
  // This page backup is what a cancel on the part page goes back to. Overview changes made before
  // the page was opened are part of it and survive that cancel.
  BackupEditRecord();
}

// The callers settle the record first, by a backup or a revert. This matters because deactivating
// the page may reload the model from the record, and activating the overview fills its items from
// it.
void CEditBushouGenderFaceCtrl::BackToOverview() {
  if (CEditFacePartWin* page = Page(openPage)) page->Deactivate(kTransitionCloseAtOnce);
  openPage = -1;
  overview.Activate(kTransitionFadeIn);
  SetInputChild(&overview);
  SetScreenGuide(kFaceGuide, 0, -1);
  SetFaceHelp(GetFaceOverviewHelp(overview.FocusedId()));
}

void CEditBushouGenderFaceCtrl::OnPartPageEvent(int32_t event) {
  CEditFacePartWin* page = Page(openPage);
  // Events are ignored while the page waits for its reload, so no list opens and no revert happens
  // in the middle of it.
  if (page == nullptr || page->wait.waiting != 0) return;
  const bool female = IsEditedFemale();
  if (openPage == EDIT_FACE_PAGE_MUSTACHE_AND_BEARD && female) return;
  switch (event) {
    case EDIT_PAGE_DECIDE: {
      const int32_t code = page->TakePressedCode();
      if (code == kEditCompletionItem) {
        BackupEditRecord();
        BackToOverview();
        return;
      }
      if (IsFaceColourCode(code)) {
        OpenPalette(page, code);
        return;
      }
      const int32_t list = GetFaceCodeList(code);
      CUiListBase* data = ListData(list);
      // A code without a list ends here, before any window is changed or a backup taken.
      if (data == nullptr) return;
      if (IsFaceListGendered(list)) (void)SetListFilterParam(data, 0, female ? 1 : 0);
      // The filter is set before the rebuild and the cursor is placed after it, because the stored
      // part has to be found among the items that passed the filter.
      UiListBase::Rebuild(data);
      UiListBase::SelectId(data, GetFacePartListCursor(list));
      ShowPageList(this, page, ListWindow(list));
      openList = list;
      previewDropped = 0;
      // A separate copy from the page backup: cancelling the list undoes the list's previews and
      // keeps what was changed on the page before it opened.
      BackupEditRecordForList();
      SetFaceHelp(kFaceListHelp);
      if (GetFaceCodeGuide(code) >= 0) SetScreenGuide(GetFaceCodeGuide(code), 0, -1);
      return;
    }
    case EDIT_PAGE_CANCEL:
      RevertEditRecord();
      BackToOverview();
      return;
    case EDIT_PAGE_EXTRA:
      if (IsEditViewerBusy()) return;
      // The write-back of the next frame applies the defaults and, with
      // no side key held, reloads the model at once.
      ResetFacePageToDefaults(openPage, female, page->items, page->sliders);
      SetFaceHelp(GetFacePageHelp(openPage, page->FocusedId()));
      return;
    case EDIT_PAGE_EXTRA2: {
      // The hair colour goes to the eyebrow colour (control 1) from the eyebrow page, and
      // otherwise to the focused colour button, 1 for the mustache or 3 for the beard. Only the
      // descriptor's number is set; the page's next write-back carries it into the record.
      const int32_t target = openPage == EDIT_FACE_PAGE_EYEBROW ? 1 : page->FocusedId();
      if (target != 1 && target != 3) return;
      EditParamDesc hair;
      (void)DescribeEditItem(&hair, kHairColourKind);
      page->items[target].number = hair.number;
      return;
    }
    default:
      return;
  }
}

void CEditBushouGenderFaceCtrl::OnPartListEvent(int32_t event) {
  CEditFacePartWin* page = Page(openPage);
  if (openList < 0 || page == nullptr) return;
  if (event == EDIT_PAGE_DECIDE || event == EDIT_PAGE_CANCEL) {
    // Closing has to wait until the last cursor move has been dealt with and its reload is over.
    // Otherwise the record could still hold the item shown before the move.
    if (page->wait.waiting != 0 || previewPending != 0) return;
    ClosePartList(event == EDIT_PAGE_DECIDE);
    return;
  }
  if (event >= EDIT_PAGE_UP && event <= EDIT_PAGE_RIGHT) {
    // Records the move without touching the record. OnUpdate writes the item later, and the keys
    // stored here tell it whether the player is still scrolling.
    previewHeld = GetEditPageHeldKeys();
    previewPending = 1;
    SetFaceHelp(kTemplatePreviewHelp);
  }
}

void CEditBushouGenderFaceCtrl::OpenPalette(CEditFacePartWin* page, int32_t code) {
  // The palette is set up again for each colour, before its kind, target and value are filled in,
  // so that nothing from the previous colour is carried over.
  palette.SetUp();
  palette.colourKind = code;
  // The eye colour button edits one or both eye colours: the palette
  // writes the ones the button's target names.
  palette.target = code == kEyeColourKind ? eyePage.eyeColourButton.target : EDIT_PALETTE_TARGET_BOTH;
  (void)DescribeEditItem(&palette.value, code);
  BackupEditRecordForList();
  ShowPageList(this, page, &palette);
  paletteOpen = 1;
  SetFaceHelp(kFaceListHelp);
  if (GetFaceCodeGuide(code) >= 0) SetScreenGuide(GetFaceCodeGuide(code), 0, -1);
}

void CEditBushouGenderFaceCtrl::OnPaletteEvent(int32_t event) {
  CEditFacePartWin* page = Page(openPage);
  if (paletteOpen == 0 || page == nullptr) return;
  if (event != EDIT_PAGE_DECIDE && event != EDIT_PAGE_CANCEL) return;
  if (event == EDIT_PAGE_DECIDE) {
    // Accepting makes the chosen colour the new list-level copy. The page backup is not touched,
    // so cancelling the page later still undoes the colour.
    BackupEditRecordForList();
  } else {
    RevertEditRecordForList();
    // The preview shows the colour the palette last applied; the page
    // waits for the reload as after any other.
    RefreshEditLook(EDIT_ITEM_LOOK, false);
    page->wait.Start();
  }
  const int32_t guide = GetFaceCodeGuide(palette.colourKind);
  // Comparing guides instead of codes groups the colours by page: the hair colour puts back the
  // hair page's guide, the eye and make-up colours the eye page's. Other colours have no guide of
  // their own, so there is nothing to put back.
  if (guide == GetFaceCodeGuide(kHairColourKind)) {
    SetScreenGuide(kHairPageGuide, 0, -1);
  } else if (guide >= 0) {
    SetScreenGuide(kEyePageGuide, 0, -1);
  }
  HidePageList(this, page, &palette);
  paletteOpen = 0;
  SetFaceHelp(GetFacePageHelp(openPage, page->FocusedId()));
}

void CEditBushouGenderFaceCtrl::ClosePartList(bool keep) {
  if (openList == EDIT_FACE_LIST_HAIR || openList == EDIT_FACE_LIST_ACCESSORY1 ||
      openList == EDIT_FACE_LIST_ACCESSORY2) {
    SetScreenGuide(kHairPageGuide, 0, -1);
  } else if (openList == EDIT_FACE_LIST_EYE || openList == EDIT_FACE_LIST_MAKEUP) {
    SetScreenGuide(kEyePageGuide, 0, -1);
  }
  if (keep) {
    PlayUiSe(kUiSeDecide);
    // A move whose preview the loading viewer dropped left the record
    // behind the cursor: the choice is the item the list shows.
    if (previewDropped != 0 && WriteFacePartPreview(openList, GetListCursorItem(ListData(openList)))) {
      // Reached only when a dropped preview was written just now. In the usual case the model
      // already shows the chosen item, and no second reload is needed.
      RefreshEditLook(EDIT_ITEM_LOOK, false);
      if (CEditFacePartWin* page = Page(openPage)) page->wait.Start();
    }
    previewDropped = 0;
    BackupEditRecordForList();
  } else {
    PlayUiSe(kUiSeCancel);
    // Always back to the list backup: an item the preview applied before
    // a later move was dropped (the viewer still loading) must not stay.
    RevertEditRecordForList();
  }
  HidePageList(this, Page(openPage), ListWindow(openList));
  // Cleared only after the list window has been looked up and hidden through it. From here on
  // OnUpdate and OnPartListEvent ignore lists until the next one is opened.
  openList = -1;
  SetFaceHelp(kFacePageHelp);
}
