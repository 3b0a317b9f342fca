/*
 * Steps and draws the rows of the edit menus. Each widget points at a descriptor it is given:
 * input handlers write the new choice into it, Update lays out sprites from it at the widget's
 * position, and Draw pushes those sprites. Bind comes first, and Update must run before Draw,
 * which relies on the glyph counts and hidden flags that Update leaves behind. Input comes from
 * pad 0, where the repeating state triggers a step and the held state can block it. The colour and
 * eye rows share the colour stepping helpers and, with the type rows, the swatch set-up.
 */
#include "game/modes/edit/edit_widgets.h"

// Sections: the select button, colour buttons, the text and completion
// buttons, the slider.

#include "engine/core/pad_state_block.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/edit_part_cells.h"
#include "game/modes/edit/edit_bushou_action.h"
#include "game/modes/edit/edit_palette_colors.h"
#include "game/ui/prim.h"
#include "game/ui/button_manager.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/sprite_text.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "game/ui/widget_marks.h"
#include "game/ui/window_sheet.h"

namespace {

// The constructors' flags: active in the chain, both decide sounds, enabled.
constexpr uint32_t kEditRowFlags = 0x10000302u;
constexpr int32_t kBlinkTicks = 60;
constexpr float kRowHeight = 52.0f;
constexpr float kIndent = 24.0f;
constexpr float kGlyphSize = 24.0f;
constexpr int32_t kTextStyle = 14;
constexpr int32_t kArrowLeft = 10;
constexpr int32_t kArrowRight = 11;
constexpr uint8_t kDimAlpha = 128;
constexpr uint8_t kFullAlpha = 255;
// The eye kinds, whose colour A never jumps a page.
constexpr int32_t kEyeKindA = 5;
constexpr int32_t kEyeKindB = 6;
constexpr float kBarLength = 158.0f;
constexpr float kKnobTravel = 142.0f;
constexpr float kKnobInset = 3.0f;

uint32_t Held() { return GetHeld(GetPadStateBlock(), 0); }
uint32_t Repeat() { return GetRepeat(GetPadStateBlock(), 0); }

// An index outside the limit counts as not offered, so the searches may pass a count that exceeds
// it.
bool Available(const uint8_t* offered, int32_t i) { return i >= 0 && i < kEditParamChoiceLimit && offered[i] != 0; }

// Lays `text` out into `glyphs` at `position` in the row's text style.
int32_t LayOutText(CPrimSprt* glyphs, const char* text, Point2D position, int32_t colour, int32_t alignment) {
  TextLayoutContext local{};
  TextLayoutContext* context = SharedTextStyleOr(&local);
  SetTextStyle(context, {position.x, position.y}, {kGlyphSize, kGlyphSize}, colour, 0, kTextStyle);
  context->mainColour = colour;
  context->mainColourDefault = colour;
  context->alignment = alignment;
  // The glyphs array must have room for kEditRowGlyphs sprites, the limit passed here. Null text
  // is laid out as empty. The returned count has to reach PushGlyphs, which draws only that many.
  return SetStringToPrims(context, glyphs, text != nullptr ? text : "", kEditRowGlyphs, true, 0.0f);
}

// Text colour code: 5 disabled, 0 focused, 4 otherwise.
int32_t RowTextColour(const CButton& button) {
  if ((button.flags & kPadEventDisabled) != 0) return 5;
  return button.HasFocus() ? 0 : 4;
}

// The bouncing arrows while `shown`, else hidden.
void PlaceArrows(CPrimSprt arrows[2], bool shown, Point2D left, Point2D right, int32_t blink) {
  if (!shown) {
    // The Draw methods push both arrows each time, so a row without choices has to hide them here.
    HideSprites(arrows, 2);
    return;
  }
  SetupBouncingMark(&arrows[0], kArrowLeft, left, blink);
  SetupBouncingMark(&arrows[1], kArrowRight, right, blink);
}

void PushGlyphs(CPrimSprt* glyphs, int32_t count) {
  // Skipping a zero count keeps glyphs of an earlier layout off the screen. The end pointer is one
  // past the last glyph.
  if (count > 0) PushDrawEntry(&glyphs[0], &glyphs[count], kDrawLayerAll);
}

}  // namespace

// ======================================================== the select button

CEditSelectButton::CEditSelectButton() { flags = kEditRowFlags; }

// The pointer is kept, so the descriptor must stay alive while the widget uses it. A bad index
// skips everything, Setup included. Binding also switches off the page jump for that slot, so a
// non-zero pageStep has to be set after this call.
void CEditSelectButton::Bind(EditParamDesc* value, int32_t buttonId, int32_t index) {
  if (index < 0 || index >= kEditValueSlots) return;
  values[index] = value;
  Setup(buttonId);
  pageStep[index] = 0;
}

// Null stands both for an index out of range and for a slot bound to nothing, so callers need one
// test.
EditParamDesc* CEditSelectButton::Active() const {
  return activeIndex >= 0 && activeIndex < kEditValueSlots ? values[activeIndex] : nullptr;
}

// Left acts on its repeat only while right and the shoulder buttons are up. Holding both
// directions therefore moves nothing.
bool CEditSelectButton::LeftActs() {
  return (Repeat() & kPadLeft) != 0 && (Held() & kPadRight) == 0 && (Held() & kEditPadShoulders) == 0;
}

bool CEditSelectButton::RightActs() {
  return (Repeat() & kPadRight) != 0 && (Held() & kPadLeft) == 0 && (Held() & kEditPadShoulders) == 0;
}

bool CEditSelectButton::HandleOtherInput() {
  EditParamDesc* value = Active();
  if (value == nullptr || (value->flagA == 0 && value->count == 0)) return false;
  if (LeftActs()) {
    StepPrevious(value);
  } else if (RightActs()) {
    StepNext(value);
  }
  // The result is false even after a step, unlike CEditSelectColorButton, which returns true for a
  // direction it takes.
  return false;
}

// With flagA set, -1 is one more choice and count includes it, so the numbered choices end at
// count - 2. Going back runs from a choice to the next lower offered one, from the first to -1,
// and from -1 to the last. With count 4 and all offered: 2, 1, 0, -1, 2. Without flagA, 0 wraps to
// 3.
void CEditSelectButton::StepPrevious(EditParamDesc* value) {
  if (value == nullptr) return;
  int32_t limit = value->count;
  int32_t first = 0;
  for (int32_t i = 0; i < value->count && i < kEditParamChoiceLimit; ++i) {
    if (value->offered[i] != 0) {
      first = i;
      break;
    }
  }
  if (value->current == first) {
    if (value->flagA != 0) {
      value->current = -1;
      PlayUiSe(kUiSeCursor);
      return;
    }
  } else if (value->flagA != 0) {
    limit = value->count - 1;
  }
  int32_t found = -1;
  // The nearest lower choice is tried first; the second search runs only when this one finds
  // nothing, and wraps from the top.
  for (int32_t i = value->current - 1; i >= 0 && found < 0; --i) {
    if (Available(value->offered, i)) found = i;
  }
  for (int32_t i = limit - 1; i >= 0 && found < 0; --i) {
    if (Available(value->offered, i)) found = i;
  }
  value->current = found >= 0 ? found : 0;
  PlayUiSe(kUiSeCursor);
}

void CEditSelectButton::StepNext(EditParamDesc* value) {
  if (value == nullptr) return;
  // Mirrors StepPrevious: with flagA and count 4 the limit is 3, so from 2 the search finds
  // nothing and gives -1, and from -1 it starts again at 0.
  const int32_t limit = value->flagA != 0 ? value->count - 1 : value->count;
  int32_t first = -1;
  for (int32_t i = 0; i < kEditParamChoiceLimit && first < 0; ++i) {
    if (value->offered[i] != 0) first = i;
  }
  int32_t found = -1;
  for (int32_t i = value->current + 1; i < kEditParamChoiceLimit && i < limit && found < 0; ++i) {
    if (i >= 0 && value->offered[i] != 0) found = i;
  }
  if (found < 0) found = value->flagA != 0 ? -1 : first;
  value->current = found;
  PlayUiSe(kUiSeCursor);
}

// Works on whichever colour index it is handed, so the same code steps number and secondCurrent.
// It plays no sound but reports a change, so that a caller stepping two colours can play one.
bool CEditSelectButton::StepColourPrevious(const EditParamDesc* value, int32_t* colour) {
  if (value == nullptr || colour == nullptr) return false;
  int32_t found = -1;
  for (int32_t i = *colour - 1; i >= 0 && found < 0; --i) {
    if (Available(value->secondOffered, i)) found = i;
  }
  if (found < 0) {
    // The range-th available colour from 0: the last one when all are.
    int32_t seen = 0;
    for (int32_t i = 0; i < kEditParamChoiceLimit; ++i) {
      if (value->secondOffered[i] == 0) continue;
      if (++seen == value->range) {
        found = i;
        break;
      }
    }
    if (found < 0) found = 0;
  }
  const bool changed = found != *colour;
  *colour = found;
  return changed;
}

// The result starts as 0, so running off the end wraps there. With range 3, colour 2 has no
// successor below the limit and becomes 0, which counts as a change.
bool CEditSelectButton::StepColourNext(const EditParamDesc* value, int32_t* colour) {
  if (value == nullptr || colour == nullptr) return false;
  int32_t found = 0;
  for (int32_t i = *colour + 1; i < kEditParamChoiceLimit && i < value->range; ++i) {
    if (i >= 0 && value->secondOffered[i] != 0) {
      found = i;
      break;
    }
  }
  const bool changed = found != *colour;
  *colour = found;
  return changed;
}

// ========================================================== colour buttons

bool CEditSelectColorButton::HandleOtherInput() {
  EditParamDesc* value = Active();
  if (value == nullptr) return false;
  const uint32_t held = Held();
  const uint32_t repeat = Repeat();
  // A direction that is held but not repeating at this moment still blocks the page buttons below.
  const bool sideways = (held & (kPadLeft | kPadRight)) != 0;

  if (LeftActs() || RightActs()) {
    if (value->number >= 0) {
      const bool changed = LeftActs() ? StepColourPrevious(value, &value->number) : StepColourNext(value, &value->number);
      if (changed) PlayUiSe(kUiSeCursor);
    }
    return true;
  }

  // The mask is every shoulder button but the one acting, so a second shoulder button held down
  // cancels the jump.
  const bool back = (repeat & kEditPadPageBack) != 0 && (held & (kEditPadShoulders & ~kEditPadPageBack)) == 0;
  const bool forward = (repeat & kEditPadPageForward) != 0 && (held & (kEditPadShoulders & ~kEditPadPageForward)) == 0;
  if (sideways || (!back && !forward)) return false;

  bool changed = false;
  // When a second colour is in use, the page buttons step it by one instead of jumping the first
  // by a page.
  if (value->secondCurrent >= 0) {
    changed = back ? StepColourPrevious(value, &value->secondCurrent) : StepColourNext(value, &value->secondCurrent);
  } else {
    if (value->code == kEyeKindA || value->code == kEyeKindB) return false;
    // The page jump needs a colour count: a modulo by zero would fault.
    if (pageStep[activeIndex] != 0 && value->number >= 0 && value->range > 0) {
      // Going back is done as a forward step, which keeps the sum from turning negative before the
      // modulo. If the page were 8 and the range 20, back would add 12, taking colour 3 to 15.
      // When the page is a multiple of the range, the colour stays put and no sound plays.
      const int32_t step = back ? value->range - kEditColourPage % value->range : kEditColourPage;
      const int32_t next = (value->number + step) % value->range;
      changed = next != value->number;
      value->number = next;
    }
  }
  if (changed) PlayUiSe(kUiSeCursor);
  return true;
}

// ================================================== text and completion buttons

int32_t CEditRowButton::TextColour() const { return RowTextColour(*this); }

// The row layout must be set, which the calling Update methods check first. A missing descriptor
// gives an empty label.
void CEditRowButton::LayOutLabel(bool centred, bool indented) {
  const EditParamDesc* value = Active();
  const float dx = indented ? kIndent : 0.0f;
  labelGlyphs = LayOutText(label, value != nullptr ? value->label : "", {x + row->labelX + dx, y + row->labelY},
                           TextColour(), centred ? TEXT_ALIGN_CENTRE : TEXT_ALIGN_LEFT);
}

void CEditRowButton::Update() {
  if (row == nullptr) return;
  blink = StepPhase(blink, kBlinkTicks);
  DrawBlinkRowFrame(frames, blink, {x, y}, {row->frameWidth, kRowHeight}, HasFocus());
  const EditParamDesc* value = Active();
  LayOutLabel(false, value != nullptr && value->flagB != 0);
  PlaceArrows(arrows, HasFocus() && value != nullptr && value->count >= 2, {x + row->leftArrowX, y + row->leftArrowY},
              {x + row->rightArrowX, y + row->rightArrowY}, blink);
}

void CEditRowButton::Draw() {
  PushDrawEntry(&frames[0], &frames[3], kDrawLayerAll);
  PushDrawEntry(&arrows[0], &arrows[2], kDrawLayerAll);
  PushGlyphs(label, labelGlyphs);
}

void CEditSelectTButton::Update() {
  CEditRowButton::Update();
  const EditParamDesc* item = Active();
  if (layout == nullptr || item == nullptr) {
    // Draw uses these counts, so zeroing them keeps the previous value and hint text from being
    // pushed.
    valueGlyphs = 0;
    hintGlyphs = 0;
    return;
  }
  valueGlyphs =
      LayOutText(value, item->valueText, {x + layout->valueX, y + layout->valueY}, TextColour(), TEXT_ALIGN_CENTRE);
  // A row with fewer than two choices is dimmed only if flagC is set as well; the weapon-type row
  // dims on the count alone.
  const bool dim = item->count < 2 && item->flagC != 0;
  if (valueGlyphs > 0) SetSpriteAlpha(value, static_cast<uint32_t>(valueGlyphs), dim ? kDimAlpha : kFullAlpha);
  if (HasFocus() && item->active != 0) {
    SetupIconSprite(&hintIcon, 0, {x + layout->hintIconX, y + layout->hintIconY}, true);
    hintGlyphs = LayOutText(hint, item->note, {x + layout->hintX, y + layout->hintY}, TextColour(), TEXT_ALIGN_LEFT);
  } else {
    HideSprites(&hintIcon, 1);
    hintGlyphs = 0;
  }
}

void CEditSelectTButton::Draw() {
  CEditRowButton::Draw();
  PushGlyphs(value, valueGlyphs);
  PushDrawEntry(&hintIcon, &hintIcon + 1, kDrawLayerAll);
  PushGlyphs(hint, hintGlyphs);
}

// Replaces the row's Update instead of extending it: the label is centred without indent, and no
// arrows appear even when the descriptor has several choices.
void CEditCompletionButton::Update() {
  if (row == nullptr) return;
  blink = StepPhase(blink, kBlinkTicks);
  DrawBlinkRowFrame(frames, blink, {x, y}, {row->frameWidth, kRowHeight}, HasFocus());
  LayOutLabel(true, false);
  HideSprites(arrows, 2);
}

// ====================================================== the weapon-type row

namespace {

constexpr int32_t kWeaponRowTypeKind = 21;
// Kinds 23..26 show the moves of the action page's lists 0..3 (first,
// second, aerial, awakening).
constexpr int32_t kWeaponRowFirstMoveKind = 23;
constexpr int32_t kWeaponRowLastMoveKind = 26;
constexpr int32_t kWeaponRowIconTypes = 125;
// Sheet records of the type icons: the first 92 types have their own, the
// others share type 0's.
constexpr int32_t kWeaponRowIconRecord = 76;
constexpr int32_t kWeaponRowOwnIcons = 92;

int32_t WeaponRowIconType(int32_t type) { return type >= 0 && type < kWeaponRowIconTypes ? type : -1; }

}  // namespace

// Kind 21 takes the type from GetActionWeaponType; kinds 23..26 map to move lists 0..3, so 24
// reads list 1. Other kinds, 22 included, give -1, which hides the icon in SetEditWeaponTypeIcon.
int32_t GetEditWeaponTypeIconCode(int32_t kind) {
  if (kind == kWeaponRowTypeKind) return GetActionWeaponType();
  if (kind < kWeaponRowFirstMoveKind || kind > kWeaponRowLastMoveKind) return -1;
  return GetRanbuLineIconType(GetActionMove(kind - kWeaponRowFirstMoveKind));
}

void SetEditWeaponTypeIcon(CPrimSprt* icon, int32_t type, Point2D at) {
  if (icon == nullptr) return;
  if (WeaponRowIconType(type) < 0) {
    icon->SetHidden(true);
    return;
  }
  // Type 5 takes record 81, while type 100 has no icon of its own and takes record 76.
  const int32_t record = kWeaponRowIconRecord + (type < kWeaponRowOwnIcons ? type : 0);
  SetSheetSprite(icon, WINDOW_SHEET_COMMON, record, at, 1.0f);
}

void CEditSelectWeaponTypeButton::Update() {
  CEditRowButton::Update();
  const EditParamDesc* item = Active();
  if (layout == nullptr || item == nullptr) {
    icon.SetHidden(true);
    valueGlyphs = 0;
    return;
  }
  SetEditWeaponTypeIcon(&icon, GetEditWeaponTypeIconCode(item->code), {x + layout->iconX, y + layout->iconY});
  const char* text = item->count != 0 && item->valueText != nullptr ? item->valueText : "";
  valueGlyphs = LayOutText(value, text, {x + layout->valueX, y + layout->valueY}, TextColour(), TEXT_ALIGN_CENTRE);
  if (valueGlyphs > 0) {
    SetSpriteAlpha(value, static_cast<uint32_t>(valueGlyphs), item->count < 2 ? kDimAlpha : kFullAlpha);
  }
}

void CEditSelectWeaponTypeButton::Draw() {
  CEditRowButton::Draw();
  PushDrawEntry(&icon, &icon + 1, kDrawLayerAll);
  PushGlyphs(value, valueGlyphs);
}

// Does not use the row pointer of the text buttons: its own layout carries the row part, so only
// layout has to be set.
void CEditColorSelectButton::Update() {
  if (layout == nullptr) return;
  const EditRowLayout& head = layout->row;
  blink = StepPhase(blink, kBlinkTicks);
  DrawBlinkRowFrame(frames, blink, {x, y}, {head.frameWidth, kRowHeight}, HasFocus());
  const EditParamDesc* item = Active();
  const int32_t colour = RowTextColour(*this);
  labelGlyphs = LayOutText(label, item != nullptr ? item->label : "", {x + head.labelX, y + head.labelY}, colour,
                           TEXT_ALIGN_LEFT);
  PlaceArrows(arrows, HasFocus() && item != nullptr && item->count >= 2, {x + head.leftArrowX, y + head.leftArrowY},
              {x + head.rightArrowX, y + head.rightArrowY}, blink);
  if (HasFocus() && item != nullptr && item->flagB != 0) {
    SetupIconSprite(&hintIcon, 0, {x + layout->hintIconX, y + layout->hintIconY}, true);
  } else {
    HideSprites(&hintIcon, 1);
  }
  // The swatch needs flagD clear, at least one colour and an index that is not negative. Otherwise
  // it is hidden, because Draw pushes it regardless.
  if (item != nullptr && item->flagD == 0 && item->range >= 1 && item->number >= 0) {
    SetupEditSwatch(&swatch, GetEditColorSlotColor(item->code, item->number), x + layout->swatchX,
                    y + layout->swatchY, layout->swatchW, layout->swatchH);
  } else {
    HideSprites(&swatch, 1);
  }
}

void CEditColorSelectButton::Draw() {
  PushDrawEntry(&frames[0], &frames[3], kDrawLayerAll);
  PushDrawEntry(&swatch, &swatch + 1, kDrawLayerAll);
  PushDrawEntry(&arrows[0], &arrows[2], kDrawLayerAll);
  PushGlyphs(label, labelGlyphs);
  PushDrawEntry(&hintIcon, &hintIcon + 1, kDrawLayerAll);
}

bool CEditSelectEyeButton::HandleOtherInput() {
  EditParamDesc* value = Active();
  if (value == nullptr) return false;
  const bool left = LeftActs();
  const bool right = !left && RightActs();
  bool changed = false;
  if ((left || right) && (value->flagA != 0 || value->range != 0)) {
    auto step = [&](int32_t* colour) {
      return left ? StepColourPrevious(value, colour) : StepColourNext(value, colour);
    };
    // Target 0 moves both colours, each from its own place: with colours 0..9 all offered and a
    // range of 10, a right step takes 2 and 5 to 3 and 6. Target 1 moves number alone, and other
    // targets secondCurrent.
    if (target == 0) {
      changed = step(&value->number);
      step(&value->secondCurrent);
    } else {
      changed = step(target == 1 ? &value->number : &value->secondCurrent);
    }
  } else if (!left && !right && (GetPressed(GetPadStateBlock(), 0) & kEditPadEyeSwitch) != 0) {
    target = (target + 1) % kEditEyeTargets;
    changed = true;
  }
  if (changed) PlayUiSe(kUiSeCursor);
  return changed;
}

void CEditSelectEyeButton::Update() {
  if (layout == nullptr) return;
  blink = StepPhase(blink, kBlinkTicks);
  DrawBlinkRowFrame(frames, blink, {x, y}, {layout->frameWidth, kRowHeight}, HasFocus());
  const EditParamDesc* item = Active();
  const int32_t colour = RowTextColour(*this);
  labelGlyphs = LayOutText(label, item != nullptr ? item->label : "", {x + layout->labelX, y + layout->labelY},
                           colour, TEXT_ALIGN_LEFT);
  // Each target has its own arrow positions, so the arrows show which colour a step will move. An
  // out-of-range target falls back to the first pair.
  const auto& pair = layout->arrows[target >= 0 && target < kEditEyeTargets ? target : 0];
  PlaceArrows(arrows, HasFocus() && item != nullptr && item->count >= 2, {x + pair.leftX, y + pair.leftY},
              {x + pair.rightX, y + pair.rightY}, blink);
  const bool colours = item != nullptr && item->range >= 1;
  if (colours && item->number >= 0) {
    SetupEditSwatch(&swatchA, GetEditColorSlotColor(item->code, item->number), x + layout->swatchAX,
                    y + layout->swatchAY, layout->swatchAW, layout->swatchAH);
  } else {
    HideSprites(&swatchA, 1);
  }
  if (colours && item->secondCurrent >= 0) {
    SetupEditSwatch(&swatchB, GetEditColorSlotColor(item->code, item->secondCurrent), x + layout->swatchBX,
                    y + layout->swatchBY, layout->swatchBW, layout->swatchBH);
  } else {
    HideSprites(&swatchB, 1);
  }
}

void CEditSelectEyeButton::Draw() {
  PushDrawEntry(&frames[0], &frames[3], kDrawLayerAll);
  PushGlyphs(label, labelGlyphs);
  PushDrawEntry(&arrows[0], &arrows[2], kDrawLayerAll);
  PushDrawEntry(&swatchA, &swatchA + 1, kDrawLayerAll);
  PushDrawEntry(&swatchB, &swatchB + 1, kDrawLayerAll);
}

namespace {

// Part kinds 2..13 with thumbnails: the atlas part type and the number of
// parts; -1 for kind 5, which has none.
struct ThumbnailKind {
  int32_t partType;
  int32_t parts;
};
constexpr int32_t kFirstThumbnailKind = 2;
// Indexed by kind minus 2, so the order is part of the meaning: kind 4 is entry 2, part type 15
// with 32 parts.
constexpr ThumbnailKind kThumbnailKinds[] = {
    {4, 125}, {0, 10}, {15, 32}, {-1, 0}, {1, 92}, {17, 10}, {2, 54}, {3, 54}, {12, 50}, {13, 50}, {10, 70}, {11, 70},
};
constexpr uint8_t kCellGreyed = 0x4;
constexpr int32_t kCellFlagByte = 14;
constexpr float kRowStep = 34.0f;  // 52, 86, 120

}  // namespace

// Looks up the atlas cell of the chosen part for the selected officer's body row and tests one
// flag bit in it. Whatever cannot be resolved, from an unlisted kind to a missing table, counts as
// not greyed.
bool CEditSelectTypeButton_TypeB::IsGreyedPart(const EditParamDesc* value) {
  if (value == nullptr) return false;
  const int32_t k = value->code - kFirstThumbnailKind;
  if (k < 0 || k >= static_cast<int32_t>(sizeof kThumbnailKinds / sizeof kThumbnailKinds[0])) return false;
  const ThumbnailKind& kind = kThumbnailKinds[k];
  if (kind.partType < 0 || value->current < 0 || value->current >= kind.parts) return false;
  const EditTable* table = GetEditTable();
  if (table == nullptr) return false;
  EditPartCell cell{};
  const int32_t bodyRow = GetEditOfficerBodyRow(GetEditTableOfficer(GetSelectedEditOfficer()));
  const uint8_t* cells = reinterpret_cast<const uint8_t*>(table->block.partCells);
  if (BuildAtlasOffsets(&cell, value->current, cells, bodyRow, kind.partType) == nullptr) return false;
  return (cell.bytes[kCellFlagByte] & kCellGreyed) != 0;
}

// Rows have to be laid out from 0 without gaps, as the count stops at the first one with no
// layout.
int32_t CEditSelectTypeButton_TypeB::PresentRows() const {
  int32_t n = 0;
  while (n < kEditValueSlots && rows[n].layout != nullptr) ++n;
  return n;
}

void CEditSelectTypeButton_TypeB::Update() {
  const int32_t present = PresentRows();
  if (present == 0) return;
  blink = StepPhase(blink, kBlinkTicks);
  const float height = kRowHeight + kRowStep * static_cast<float>(present - 1);
  DrawBlinkRowFrame(frames, blink, {x, y}, {rows[0].layout->frameWidth, height}, HasFocus());

  bool greyed = false;
  // One greyed part gives all present rows the disabled colour. This is worked out before any text
  // is laid out, since the first row needs to know about the last.
  for (int32_t r = 0; r < present; ++r) greyed = greyed || IsGreyedPart(values[r]);
  const int32_t colour = greyed ? 5 : RowTextColour(*this);
  for (int32_t r = 0; r < present; ++r) {
    Row& row = rows[r];
    const EditPartRowLayout& at = *row.layout;
    const EditParamDesc* item = values[r];
    row.labelGlyphs =
        LayOutText(row.label, item != nullptr ? item->label : "", {x + at.labelX, y + at.labelY}, colour, TEXT_ALIGN_LEFT);
    const char* text = item != nullptr && item->count != 0 ? item->valueText : "";
    row.valueGlyphs = LayOutText(row.value, text, {x + at.valueX, y + at.valueY}, colour, TEXT_ALIGN_CENTRE);
    // Hidden first, so that a row with no colours, or one whose swatch mode has changed, shows
    // none of the old ones; the cases below unhide what they need.
    HideSprites(row.swatches, 3);
    if (item == nullptr || item->range < 1) continue;
    if (row.mode == EDIT_PART_ROW_ONE_SWATCH && item->flagD == 0 && item->number >= 0) {
      SetupEditSwatch(&row.swatches[0], GetEditColorSlotColor(item->code, item->number), x + at.swatchX,
                      y + at.swatchY, at.swatchW, at.swatchH);
    } else if (row.mode == EDIT_PART_ROW_TWO_SWATCHES) {
      if (item->number >= 0) {
        SetupEditSwatch(&row.swatches[1], GetEditColorSlotColor(item->code, item->number), x + at.swatchAX,
                        y + at.swatchAY, at.swatchAW, at.swatchAH);
      }
      if (item->secondCurrent >= 0) {
        SetupEditSwatch(&row.swatches[2], GetEditColorSlotColor(item->code, item->secondCurrent), x + at.swatchBX,
                        y + at.swatchBY, at.swatchBW, at.swatchBH);
      }
    }
  }
}

void CEditSelectTypeButton_TypeB::Draw() {
  PushDrawEntry(&frames[0], &frames[3], kDrawLayerAll);
  const int32_t present = PresentRows();
  for (int32_t r = 0; r < present; ++r) {
    PushGlyphs(rows[r].label, rows[r].labelGlyphs);
    PushGlyphs(rows[r].value, rows[r].valueGlyphs);
    PushDrawEntry(&rows[r].swatches[0], &rows[r].swatches[3], kDrawLayerAll);
  }
}

// Turns a sprite into a plain coloured rectangle. The colour's lowest byte goes to the first
// component: 0x80402010 gives 0x10, 0x20, 0x40, 0x80. The sprite is unhidden last, as an earlier
// pass may have hidden it.
void SetupEditSwatch(CPrimSprt* sprite, uint32_t colour, float x, float y, float width, float height) {
  if (sprite == nullptr) return;
  sprite->header = WithShaderMode(sprite->header, kPrimShaderModeUntextured);
  sprite->texture = nullptr;
  sprite->colour = PrimColor{static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                             static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
  sprite->x0 = x;
  sprite->y0 = y;
  sprite->x1 = x + width;
  sprite->y1 = y + height;
  sprite->SetHidden(false);
}

// ============================================================== the slider

CEditSlider::CEditSlider() { flags = kEditRowFlags; }

void CEditSlider::Bind(EditSliderDesc* slider, int32_t buttonId) {
  value = slider;
  Setup(buttonId);
}

bool CEditSlider::HandleOtherInput() {
  if (value == nullptr) return false;
  const uint32_t held = Held();
  const uint32_t repeat = Repeat();
  if ((repeat & kPadLeft) != 0 && (held & kPadRight) == 0) {
    // At either end the value stays and no sound plays, but the input still counts as handled. The
    // shoulder buttons play no part here.
    if (value->value > value->minimum) {
      --value->value;
      PlayUiSe(kUiSeCursor);
    }
    return true;
  }
  if ((repeat & kPadRight) != 0 && (held & kPadLeft) == 0) {
    if (value->value < value->maximum) {
      ++value->value;
      PlayUiSe(kUiSeCursor);
    }
    return true;
  }
  return false;
}

// The knob runs from -3 at the minimum to 139 at the maximum: 50 in 0..100 gives 0.5 x 142 - 3 =
// 68. An empty or reversed range rests at -3, which also avoids a division by zero.
float CEditSlider::KnobOffset(const EditSliderDesc* slider) {
  if (slider == nullptr || slider->maximum <= slider->minimum) return -kKnobInset;
  const float share = static_cast<float>(slider->value - slider->minimum) /
                      static_cast<float>(slider->maximum - slider->minimum);
  return share * kKnobTravel - kKnobInset;
}

void CEditSlider::Update() {
  if (layout == nullptr || value == nullptr) return;
  blink = StepPhase(blink, kBlinkTicks);
  DrawBlinkRowFrame(frames, blink, {x, y}, {layout->frameWidth, kRowHeight}, HasFocus());
  const Point2D barAt{x + layout->barX, y + layout->barY};
  SetupSheetBar211(&bar, barAt, kBarLength);
  SetupMarkSprite16(&knob, 0, 0, {barAt.x + KnobOffset(value), barAt.y}, kFullAlpha);
  const int32_t colour = RowTextColour(*this);
  // The counts keep the order low, high, label, and Draw reads them by the same indexes.
  glyphs[0] = LayOutText(low, value->lowCaption, {x + layout->lowX, y + layout->lowY}, colour, TEXT_ALIGN_LEFT);
  glyphs[1] = LayOutText(high, value->highCaption, {x + layout->highX, y + layout->highY}, colour, TEXT_ALIGN_LEFT);
  glyphs[2] = LayOutText(label, value->label, {x + layout->labelX, y + layout->labelY}, colour, TEXT_ALIGN_LEFT);
}

void CEditSlider::Draw() {
  PushDrawEntry(&frames[0], &frames[3], kDrawLayerAll);
  PushDrawEntry(&bar, &bar + 1, kDrawLayerAll);
  PushDrawEntry(&knob, &knob + 1, kDrawLayerAll);
  PushGlyphs(low, glyphs[0]);
  PushGlyphs(high, glyphs[1]);
  PushGlyphs(label, glyphs[2]);
}
