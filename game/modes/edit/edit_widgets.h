#pragma once
// The rows of the designer windows: a select button steps through the
// choices of one edit item, a colour button through its colours, a slider
// through its range, and the completion button ends the page. A widget
// never owns what it edits: it is bound to the item's EditParamDesc (or a
// slider's EditSliderDesc) that the window fills from the edited data and
// reads back after input. The window's button chain (button_manager.h)
// moves the focus with up and down and calls HandleOtherInput on the
// focused row for the other keys.
//
// Sections: layouts, the select button, colour buttons, the text and
// completion buttons, the slider.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_param_desc.h"
#include "game/ui/button.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"

// ================================================================ layouts
// Offsets from the button's position, supplied by the owning window, one
// table per row kind.

// The head every row with a label and two arrows shares.
struct EditRowLayout {
  float frameWidth;
  float labelX, labelY;
  float leftArrowX, leftArrowY;
  float rightArrowX, rightArrowY;
};

// Text and completion buttons.
struct EditButtonLayout {
  EditRowLayout row;
  float valueX, valueY;
  float hintIconX, hintIconY, hintIconW, hintIconH;
  float hintX, hintY;
};

struct EditColourButtonLayout {
  EditRowLayout row;
  float swatchX, swatchY, swatchW, swatchH;
  float hintIconX, hintIconY, hintIconW, hintIconH;
};

// The eye button's arrows follow its target: one pair per target.
inline constexpr int32_t kEditEyeTargets = 3;
struct EditEyeButtonLayout {
  float frameWidth;
  float labelX, labelY;
  struct {
    float leftX, leftY, rightX, rightY;
  } arrows[kEditEyeTargets];
  float unused[2];
  float swatchAX, swatchAY, swatchAW, swatchAH;
  float swatchBX, swatchBY, swatchBW, swatchBH;
};

struct EditSliderLayout {
  float frameWidth;
  float labelX, labelY;
  float barX, barY;
  float lowX, lowY;
  float highX, highY;
};

// Pad bits the rows read besides left and right.
inline constexpr uint32_t kEditPadPageBack = 0x10000;
inline constexpr uint32_t kEditPadPageForward = 0x20000;
inline constexpr uint32_t kEditPadShoulders = 0xF0000;  // both shoulder pairs
// Glyphs of a row's texts.
inline constexpr int32_t kEditRowGlyphs = 32;

// ======================================================== the select button

inline constexpr int32_t kEditValueSlots = 3;
// A colour page: the page keys jump this many colours.
inline constexpr int32_t kEditColourPage = 16;

class CEditSelectButton : public CButton {
 public:
  CEditSelectButton();

  // Binds `value` at index 0..2 (another index does nothing): the id, the
  // position and the transient state cleared (Setup), the index's
  // page-step flag cleared. The owner sets `activeIndex` itself.
  void Bind(EditParamDesc* value, int32_t buttonId, int32_t index);
  // The record of the active index; null for an index outside 0..2.
  EditParamDesc* Active() const;

  // Left or right (see LeftActs) steps the item with StepPrevious or
  // StepNext when the record has a none choice or a count; never taken,
  // so the owner goes on with its own keys.
  bool HandleOtherInput() override;
  void Update() override {}
  void Draw() override {}

  // One item back or forward over the available items; -1 is the none
  // choice where the record has one (it counts as one of `count`). The
  // cursor sound plays every time, even when nothing changed.
  static void StepPrevious(EditParamDesc* value);
  static void StepNext(EditParamDesc* value);
  // One available colour back or forward within the colour count (the
  // record's `range`): backward from the lowest wraps to the range-th
  // available colour, forward past the last to 0. True when it changed.
  static bool StepColourPrevious(const EditParamDesc* value, int32_t* colour);
  static bool StepColourNext(const EditParamDesc* value, int32_t* colour);

  // Left is pressed or repeated this frame, right is not held and no
  // shoulder key is held; RightActs likewise.
  static bool LeftActs();
  static bool RightActs();

  int32_t activeIndex = 0;
  EditParamDesc* values[kEditValueSlots] = {nullptr, nullptr, nullptr};
  // Lets the page keys jump a colour page on the index's record.
  uint8_t pageStep[kEditValueSlots] = {0, 0, 0};
};

// ========================================================== colour buttons

// Colour stepping: left and right step colour A (`number`); the page keys
// step colour B (`secondCurrent`) when it is in use, else jump colour A by
// a page where the index's page-step flag allows it (never for the eye
// kinds 5 and 6).
class CEditSelectColorButton : public CEditSelectButton {
 public:
  // True when a direction or page key was taken.
  bool HandleOtherInput() override;
};

// ================================================== text and completion buttons

// Shared look of the rows with a label and bouncing arrows.
class CEditRowButton : public CEditSelectButton {
 public:
  // Blink counter, the row frame, the label (left aligned at the layout's
  // label position, moved right by 24 with `indent`) and the arrows while
  // focused with at least two items.
  void Update() override;
  void Draw() override;

  const EditRowLayout* row = nullptr;
  int32_t blink = 0;
  CPrimStretch9 frames[3];
  CPrimSprt arrows[2];
  CPrimSprt label[kEditRowGlyphs];
  int32_t labelGlyphs = 0;

 protected:
  // 5 disabled, 0 focused, 4 otherwise.
  int32_t TextColour() const;
  void LayOutLabel(bool centred, bool indented);
};

class CEditSelectTButton : public CEditRowButton {
 public:
  void SetLayout(const EditButtonLayout* table) {
    layout = table;
    row = table != nullptr ? &table->row : nullptr;
  }
  // The row, then the value text centred on its position (alpha 128 when
  // count < 2 with dim single), and while focused on a list item the hint
  // icon and hint text.
  void Update() override;
  void Draw() override;

  const EditButtonLayout* layout = nullptr;
  CPrimSprt value[kEditRowGlyphs];
  int32_t valueGlyphs = 0;
  CPrimSprt hintIcon;
  CPrimSprt hint[kEditRowGlyphs];
  int32_t hintGlyphs = 0;
};

// The label only, centred on its position; no arrows.
class CEditCompletionButton : public CEditRowButton {
 public:
  void Update() override;
};

// The weapon-type row: its head, the weapon-type icon and the value text.
struct EditWeaponTypeButtonLayout {
  EditRowLayout row;
  float iconX, iconY;
  float valueX, valueY;
};

// The weapon type whose icon item kind `kind` shows for the designed
// officer's master row: kind 21 the row's weapon type, kinds 23..26 the
// weapon type its first, second, aerial and awakening move is made for
// (the special-move icon byte of the move). -1, no icon, for any other
// kind, without the row, for a move outside 0..467 and for a type of 125
// or above.
int32_t GetEditWeaponTypeIconCode(int32_t kind);
// Shows weapon type `type`'s icon (types 0..91 have their own, 92..124
// share type 0's) at `at`; hides it for any other value.
void SetEditWeaponTypeIcon(CPrimSprt* icon, int32_t type, Point2D at);

// The weapon type and special move rows of the officer editor.
class CEditSelectWeaponTypeButton : public CEditRowButton {
 public:
  void SetLayout(const EditWeaponTypeButtonLayout* table) {
    layout = table;
    row = table != nullptr ? &table->row : nullptr;
  }
  // The row, then the icon of GetEditWeaponTypeIconCode (hidden without
  // one) and the value text centred on its position, at alpha 128 while
  // the item has fewer than two choices; no text for an item without any.
  void Update() override;
  void Draw() override;

  const EditWeaponTypeButtonLayout* layout = nullptr;
  CPrimSprt icon;
  CPrimSprt value[kEditRowGlyphs];
  int32_t valueGlyphs = 0;
};

// The colour row: label, arrows, a swatch of colour A (the colour slot's
// palette colour of the item's kind) unless the record hides it, has no
// colour count or no colour; the hint icon while focused with `flagB`.
class CEditColorSelectButton : public CEditSelectColorButton {
 public:
  void SetLayout(const EditColourButtonLayout* table) { layout = table; }
  void Update() override;
  void Draw() override;

  const EditColourButtonLayout* layout = nullptr;
  int32_t blink = 0;
  CPrimStretch9 frames[3];
  CPrimSprt swatch;
  CPrimSprt arrows[2];
  CPrimSprt label[kEditRowGlyphs];
  int32_t labelGlyphs = 0;
  CPrimSprt hintIcon;
};

// The two eye colours: the target says which the arrows step (0 both, 1
// colour A, 2 colour B); the eye switch key (0x800000) moves it on.
inline constexpr uint32_t kEditPadEyeSwitch = 0x800000;
class CEditSelectEyeButton : public CEditSelectButton {
 public:
  // Left or right steps the target's colours (both for target 0: A, then
  // B); otherwise the switch key pressed this frame moves the target on.
  // The cursor sound and the answer tell whether the first step or the
  // target changed.
  bool HandleOtherInput() override;
  void Update() override;
  void Draw() override;

  const EditEyeButtonLayout* layout = nullptr;
  int32_t target = 0;
  int32_t blink = 0;
  CPrimStretch9 frames[3];
  CPrimSprt label[kEditRowGlyphs];
  int32_t labelGlyphs = 0;
  CPrimSprt arrows[2];
  CPrimSprt swatchA;
  CPrimSprt swatchB;
};

// The multi-row part button: up to three rows, each bound at its own value
// index; a row without layout is absent.
struct EditPartRowLayout {
  float frameWidth;
  float labelX, labelY;
  float valueX, valueY;
  float swatchX, swatchY, swatchW, swatchH;
  float swatchAX, swatchAY, swatchAW, swatchAH;
  float swatchBX, swatchBY, swatchBW, swatchBH;
};

enum EDIT_PART_ROW_MODE_ID : int32_t {
  EDIT_PART_ROW_ONE_SWATCH = 0,
  EDIT_PART_ROW_NO_SWATCH = 1,
  EDIT_PART_ROW_TWO_SWATCHES = 2,
};

class CEditSelectTypeButton_TypeB : public CEditSelectButton {
 public:
  // The rows' owner steps them; the button takes no keys itself.
  bool HandleOtherInput() override { return false; }
  // The frame, 52, 86 or 120 high for one, two or three rows present from
  // the first; per present row the label, the value text (empty with count
  // 0) and its swatches by mode. Every row greys (colour code 5) when the
  // current part of any bound record is greyed in its thumbnail cell.
  void Update() override;
  void Draw() override;
  // Rows present from the first, 0..3.
  int32_t PresentRows() const;
  // The current part of `value` is greyed in its thumbnail cell (bit 2 of
  // the cell's flag byte) for the designed officer's body row; false for
  // the kinds without thumbnails (5 and those outside 2..13).
  static bool IsGreyedPart(const EditParamDesc* value);

  struct Row {
    int32_t mode = EDIT_PART_ROW_ONE_SWATCH;
    const EditPartRowLayout* layout = nullptr;
    CPrimSprt label[kEditRowGlyphs];
    CPrimSprt value[kEditRowGlyphs];
    CPrimSprt swatches[3];
    int32_t labelGlyphs = 0;
    int32_t valueGlyphs = 0;
  };
  int32_t blink = 0;
  CPrimStretch9 frames[3];
  Row rows[kEditValueSlots];
};

// A plain colour rectangle of `colour` (a palette's sprite colour: c0 in
// the low byte, alpha in the high one; taken as stored), shown.
void SetupEditSwatch(CPrimSprt* sprite, uint32_t colour, float x, float y, float width, float height);

// ============================================================== the slider

class CEditSlider : public CButton {
 public:
  CEditSlider();

  // Binds the slider record: id, position and transient state cleared.
  void Bind(EditSliderDesc* slider, int32_t buttonId);
  // Left (pressed or repeated, right not held) lowers the value above the
  // minimum, right raises it below the maximum, each with the cursor
  // sound; no wrap. True whenever left or right was taken.
  bool HandleOtherInput() override;
  // The frame, the bar and the knob at the value's place along it, the
  // two captions and the label.
  void Update() override;
  void Draw() override;
  // The knob's x offset from the bar: (value - minimum) / (maximum -
  // minimum) of 142, less 3; the left end for an empty range.
  static float KnobOffset(const EditSliderDesc* slider);

  EditSliderDesc* value = nullptr;
  const EditSliderLayout* layout = nullptr;
  int32_t blink = 0;
  CPrimStretch9 frames[3];
  CPrimStretch3 bar;
  CPrimSprt knob;
  CPrimSprt low[kEditRowGlyphs];
  CPrimSprt high[kEditRowGlyphs];
  CPrimSprt label[kEditRowGlyphs];
  int32_t glyphs[3] = {0, 0, 0};
};
