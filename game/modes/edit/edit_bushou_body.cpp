/*
 * Runs a page with a shape button, a column of sliders and a completion button, together with the
 * list of shapes and a small window of three choices. On each update the page window writes its
 * items to the selected officer's record, and its input leaves as events for the controller. The
 * controller opens the shape list, commits, restores or resets. While the list is open, a cursor
 * move writes the shape to both the record and the window's item, which must agree because the
 * write-back copies the item to the record. SetUp has to come before opening, as it attaches the
 * listeners.
 */
#include "game/modes/edit/edit_bushou_body.h"

// Sections: body values, the shape list, the page window, the page
// controller, the gender window.

#include "engine/core/pad_state_block.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_items.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/edit_page_support.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/emit_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

namespace {

constexpr uint16_t kBodyFemaleBit = 0x2;
constexpr uint32_t kBodyPadReset = 0x100000;
constexpr uint32_t kBodyPadJump = 0x8;
constexpr float kBodyRowX = 76.0f;
constexpr float kBodyShapeY = 137.0f;
constexpr float kBodyFirstSliderY = 175.0f;
constexpr float kBodySliderStep = 38.0f;
constexpr float kBodyCompletionGap = 52.0f;
constexpr int32_t kBodyGuide = 138;
constexpr int32_t kBodyHelp = 235;
constexpr int32_t kBodyListHelp = 105;
constexpr int32_t kBodyCameraPreset = 8;
constexpr int32_t kCompletionCaptionRow = 551;
constexpr float kSharedListX = 97.0f;
constexpr float kSharedListY = 136.0f;
constexpr int32_t kListLayer = 1;
constexpr int32_t kPageLayer = 0;
constexpr float kBodyGlyph = 24.0f;
constexpr int32_t kBodyShadow = 14;

void SetBodyHelp(int32_t id, bool immediate) { GetUiServices().setCurrentMessageOwner(id, immediate); }

// A missing record counts as not female.
bool IsEditedOfficerFemale() {
  const EditOfficerRecord* record = GetEditTableOfficer(GetSelectedEditOfficer());
  return record != nullptr && (record->data.flags & kBodyFemaleBit) != 0;
}

void LayOutBodyText(CPrimFont* font, float x, float y, int32_t colour, const char* text) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{kBodyGlyph, kBodyGlyph}, colour, 0, kBodyShadow);
  // Null text is replaced by an empty string, so the font object is still laid out and unhidden.
  font->SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font->SetHidden(false);
}

}  // namespace

// ============================================================ body values

int32_t GetBodyPageHelp(int32_t buttonId) {
  if (buttonId == kBodyShapeButton) return 349;
  if (buttonId == kBodyCompletionButton) return 348;
  return 351;
}

// ========================================================== the shape list

int32_t GetBushouShapeTypeRow(int32_t shape) {
  // Two runs of shapes share their names: 0..4 use rows 196..200 and 6..9 use 196..199, so shapes
  // 3 and 9 both read row 199. Shapes 5 and 11 share row 202, 10 has row 201 to itself, and an
  // unknown shape gives -1.
  if (shape >= 0 && shape <= 4) return 196 + shape;
  if (shape >= 6 && shape <= 9) return 196 + shape - 6;
  if (shape == 10) return 201;
  if (shape == 5 || shape == 11) return 202;
  return -1;
}

void CUiSimpleLineBushouShapeType::Draw() {
  if (!active) return;
  const int32_t row = GetBushouShapeTypeRow(item);
  // A shape without a row draws an empty name; -1 is never passed to the text table.
  LayOutBodyText(&name_, x + 24.0f, y + 14.0f, cursor ? 0 : 4, row >= 0 ? GetEditDataText(row) : "");
  // The two pointers mark a range of one element, the name alone. When the draw list is full the
  // line is left out for this frame.
  if (!Is2DDrawListFull()) PushDrawEntry(&name_, &name_ + 1, kDrawLayerAll);
}

// ======================================================== the page window

CEditBushouBodyWin::CEditBushouBodyWin() : CDominyWindowBase(false) {
  shapeButton.Bind(&shapeItem, kBodyShapeButton, 0);
  // One index ties a slider together: slider i has button id first + i here and item kind first +
  // i in OnActivate. Reordering one without the other would show one value under another's button.
  for (int32_t i = 0; i < kBodySliderCount; ++i) sliders[i].Bind(&sliderValues[i], kBodyFirstSliderButton + i);
  completionButton.Bind(&completionItem, kBodyCompletionButton, 0);
}

// The chain names members of this window; it goes before they do.
CEditBushouBodyWin::~CEditBushouBodyWin() { buttons.Clear(); }

void CEditBushouBodyWin::SetUp() {
  // The buttons are chained only once; a later SetUp skips this block and just puts the focus back
  // on the shape button.
  if (laidOut == 0) {
    buttons.Init();
    shapeButton.x = kBodyRowX;
    shapeButton.y = kBodyShapeY;
    (void)buttons.Append(&shapeButton);
    for (int32_t i = 0; i < kBodySliderCount; ++i) {
      sliders[i].x = kBodyRowX;
      // Sliders sit 38 apart from 175 on, so slider 2 is at 175 + 2 * 38 = 251.
      sliders[i].y = kBodyFirstSliderY + kBodySliderStep * static_cast<float>(i);
      (void)buttons.Append(&sliders[i]);
    }
    completionButton.x = kBodyRowX;
    // Measured from the last slider, so the completion button moves along when the number of
    // sliders changes.
    completionButton.y = sliders[kBodySliderCount - 1].y + kBodyCompletionGap;
    (void)buttons.Append(&completionButton);
    laidOut = 1;
  }
  buttons.SetFocus(&shapeButton, true);
}

void CEditBushouBodyWin::OnActivate() {
  // Undoes the lock set by OnDeactivate; while it is set ReadBodyInput answers with no event.
  buttons.SetLocked(false);
  buttons.inputState = kButtonInputRunning;
  (void)DescribeEditItem(&shapeItem, kBodyShapeItemKind);
  const int32_t officer = GetSelectedEditOfficer();
  // The values are read from the record again on each activation, so a record restored or changed
  // in the meantime is what the sliders start from.
  for (int32_t i = 0; i < kBodySliderCount; ++i) FillAbilitySliderDesc(officer, &sliderValues[i], kBodyFirstSliderKind + i);
  (void)DescribeEditItem(&completionItem, kEditCompletionItem);
  completionItem.label = GetSystemText(kCompletionCaptionRow);
}

void CEditBushouBodyWin::OnDeactivate() {
  buttons.inputState = kButtonInputDone;
  buttons.SetLocked(true);
}

void CEditBushouBodyWin::OnUpdate() {
  buttons.Update();
  // Runs after the buttons' update, so a value changed in this frame reaches the record in the
  // same frame.
  WriteBack();
}

void CEditBushouBodyWin::DrawContents() { buttons.Draw(); }

bool CEditBushouBodyWin::Input() {
  if (frozen != 0 || !IsShown()) return false;
  const int32_t event = ReadBodyInput();
  // The listener is tested after the input was read: without one, the sound and the focus jump
  // still happen, but the input counts as not handled.
  if (event == EDIT_BODY_NONE || eventHandler == nullptr || eventTarget == nullptr) return false;
  eventHandler(eventTarget, event);
  return true;
}

int32_t CEditBushouBodyWin::ReadBodyInput() {
  if (buttons.locked != 0) return EDIT_BODY_NONE;
  (void)DispatchWindowInput(&buttons);
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t fresh = GetPressed(pads, 0);
  // Held keys are merged with the repeat pulses, so a held direction gives its event on every call
  // and not just at the repeat rate.
  const uint32_t repeat = GetRepeat(pads, 0) | GetHeld(pads, 0);
  const uint32_t decideMask = GetButtonMaskA(pads);
  const uint32_t cancelMask = GetButtonMaskB(pads);
  const int32_t focus = FocusedId();
  // Decide is tested first and ends the call even on a slider, so a cancel or direction pressed in
  // the same frame is not looked at.
  if (decideMask != 0 && (fresh & decideMask) != 0) {
    // A slider takes no decide.
    if (focus != kBodyShapeButton && focus != kBodyCompletionButton) return EDIT_BODY_NONE;
    PlayUiSe(kUiSeDecide);
    return EDIT_BODY_DECIDE;
  }
  if (cancelMask != 0 && (fresh & cancelMask) != 0) {
    PlayUiSe(kUiSeCancel);
    return EDIT_BODY_CANCEL;
  }
  if ((repeat & kBodyPadReset) != 0) {
    PlayUiSe(kUiSeDecide);
    return EDIT_BODY_RESET;
  }
  if ((repeat & kPadUp) != 0) return EDIT_BODY_UP;
  if ((repeat & kPadDown) != 0) return EDIT_BODY_DOWN;
  // OnWindowEvent has no case for left and right and lets them pass; the shape list's listener is
  // the one that uses these events.
  if ((repeat & kPadLeft) != 0) return EDIT_BODY_LEFT;
  if ((repeat & kPadRight) != 0) return EDIT_BODY_RIGHT;
  if ((fresh & kBodyPadJump) != 0 && focus != kBodyCompletionButton) {
    // The focus moves before the event is returned, so the controller already finds the completion
    // button focused when it picks the help.
    buttons.SetFocus(&completionButton, true);
    PlayUiSe(kUiSeDecide);
    return EDIT_BODY_FOCUS_JUMP;
  }
  return EDIT_BODY_NONE;
}

void CEditBushouBodyWin::WriteBack() {
  (void)ApplyEditItem(&shapeItem, true);
  for (const EditSliderDesc& slider : sliderValues) ApplyEditSliderItem(&slider);
  // Asked again on every write-back, so the chest slider follows the record's gender without the
  // page being reopened. For a male officer it is both skipped and disabled; for a female one both
  // are undone.
  const bool female = IsEditedOfficerFemale();
  CEditSlider& chest = sliders[kBodyChestSlider];
  if (female) {
    chest.flags &= ~kButtonSkipped;
  } else {
    chest.flags |= kButtonSkipped;
  }
  chest.SetEnabled(female);
  chestStyle = female ? 2 : 1;
}

void CEditBushouBodyWin::ResetToDefaults() {
  // Only the window's items change here; the record receives them through WriteBack on the next
  // update.
  shapeItem.current = kBodyShapeDefault;
  for (EditSliderDesc& slider : sliderValues) ResolveEditParamValue(&slider);
}

int32_t CEditBushouBodyWin::FocusedId() const { return buttons.focused != nullptr ? buttons.focused->id : -1; }

// ====================================================== the page controller

CEditBushouBodyCtrl::CEditBushouBodyCtrl() = default;
CEditBushouBodyCtrl::~CEditBushouBodyCtrl() = default;

void CEditBushouBodyCtrl::SetUp() {
  // The test lets SetUp run again without adding a window twice.
  if (!IsChild(&window)) AddChild(&window);
  if (!IsChild(&shapeList)) AddChild(&shapeList);
  window.depth = kPageLayer;
  shapeList.depth = kPageLayer;
  window.SetUp();
  shapeList.SetUp();
  AttachDominyListener<CEditBushouBodyCtrl, &CEditBushouBodyCtrl::OnWindowEvent>(&window, this);
  AttachDominyListener<CEditBushouBodyCtrl, &CEditBushouBodyCtrl::OnShapeListEvent>(&shapeList, this);
  PlaceDominyWindow(&shapeList, kSharedListX, kSharedListY);
  listOpen = 0;
}

void CEditBushouBodyCtrl::TearDown() {
  RemoveChild(&window);
  RemoveChild(&shapeList);
  ClearInputChild();
}

void CEditBushouBodyCtrl::OpenBodyPage() {
  SetViewerCamera(GetModelViewerContext(), kBodyCameraPreset, 0);
  SetScreenGuide(kBodyGuide, 0, -1);
  SetBodyHelp(kBodyHelp, false);
  window.Activate(kTransitionFadeIn);
  // Each opening starts on the shape button, wherever the focus was left before.
  window.buttons.SetFocus(&window.shapeButton, true);
  SetInputChild(&window);
}

void CEditBushouBodyCtrl::CloseBodyPage() {
  CloseCurFrameScreenGuide(false);
  SetBodyHelp(-1, false);
  window.Deactivate(kTransitionCloseAtOnce);
  // `listOpen` tells whether the list is showing, so a list that was never opened is not
  // deactivated.
  if (listOpen != 0) shapeList.Deactivate(kTransitionCloseAtOnce);
  listOpen = 0;
  ClearInputChild();
}

// 1 on the shape button opens the list of the record's gender with the
// page backup taken; 1 on the completion button commits and 2 restores
// the committed copy, both ending the page; 3 resets; the focus events
// set the help.
void CEditBushouBodyCtrl::OnWindowEvent(int32_t event) {
  const int32_t focus = window.FocusedId();
  switch (event) {
    case EDIT_BODY_DECIDE:
      if (focus == kBodyShapeButton) {
        EditOfficerRecord* record = GetEditTableOfficer(GetSelectedEditOfficer());
        // Leaves before the window fades out, so without a record the page simply stays as it is.
        if (record == nullptr) return;
        const bool female = (record->data.flags & kBodyFemaleBit) != 0;
        window.Deactivate(kTransitionFadeOut);
        CFilteringManagerBase* filtering = GetListModelLinks(shapeList.listObject).filtering;
        if (filtering == nullptr || filtering->filterCount < 2) return;
        // Filter 0 is on for a male officer and filter 1 for a female one. After both assignments
        // exactly one of the two is enabled.
        filtering->filters[0]->enabled = !female;
        shapeList.RebuildList();
        filtering->filters[1]->enabled = female;
        shapeList.RebuildList();
        shapeList.Activate(kTransitionFadeIn);
        shapeList.depth = kListLayer;
        // Has to follow the rebuilds, since they settle which shapes the list holds. The cursor
        // then starts on the officer's present shape.
        UiListBase::SelectId(shapeList.Data(), record->data.selector);
        SetInputChild(&shapeList);
        listOpen = 1;
        SetBodyHelp(kBodyListHelp, false);
        BackupEditRecord();
      } else if (focus == kBodyCompletionButton) {
        CommitEditRecord();
        CallWindowCallback(this);
      }
      return;
    case EDIT_BODY_CANCEL:
      RestoreCommittedEditRecord();
      CallWindowCallback(this);
      return;
    case EDIT_BODY_RESET:
      window.ResetToDefaults();
      return;
    case EDIT_BODY_FOCUS_JUMP:
    case EDIT_BODY_UP:
    case EDIT_BODY_DOWN:
      // `focus` was read when the event arrived, so the help is that of the button the move ended
      // on.
      SetBodyHelp(GetBodyPageHelp(focus), false);
      return;
    default:
      return;
  }
}

// Decide keeps the shape (a new page backup), cancel reverts to the
// backup taken when the list opened; a cursor move shows the shape under
// the cursor at once.
void CEditBushouBodyCtrl::OnShapeListEvent(int32_t event) {
  if (listOpen == 0) return;
  EditOfficerRecord* record = GetEditTableOfficer(GetSelectedEditOfficer());
  // Closing is handled before the record is tested, so the list can be left even when there is no
  // record.
  if (event == EDIT_BODY_DECIDE || event == EDIT_BODY_CANCEL) {
    if (event == EDIT_BODY_DECIDE) {
      BackupEditRecord();
    } else {
      RevertEditRecord();
    }
    shapeList.Deactivate(kTransitionFadeOut);
    shapeList.depth = kPageLayer;
    // From here on the guard at the top ignores list events, including any that arrive while the
    // list fades out.
    listOpen = 0;
    // The window's item follows the record, so the write-back keeps the
    // kept (or restored) shape.
    window.Activate(kTransitionFadeIn);
    SetInputChild(&window);
    SetScreenGuide(kBodyGuide, 0, -1);
    SetBodyHelp(GetBodyPageHelp(window.FocusedId()), false);
    return;
  }
  // A range test: it relies on up, down, left and right being consecutive event values, with up
  // lowest and right highest.
  if (event < EDIT_BODY_UP || event > EDIT_BODY_RIGHT) return;
  if (record == nullptr || window.FocusedId() != kBodyShapeButton) return;
  const int32_t shape = shapeList.GetCurrentItem();
  // Needed before the cast below, which would turn an item of -1 into shape 255.
  if (shape < 0 || shape >= kBushouShapeTypeItems) return;
  record->data.selector = static_cast<uint8_t>(shape);
  // Keeps the window's item equal to the record; with the old shape left in it, the next
  // write-back would undo the cursor's choice.
  window.shapeItem.current = shape;
  RefreshEditLook(EDIT_ITEM_LOOK, false);
}

// ======================================================= the gender window

void CUiEditBushouMixSexSelWin::SetUp() {
  // The base is set up first, and the entries of this window are given to it afterwards.
  CEditBushouLoadSelWin::SetUp();
  // Captions and values pair up by index: rows 580, 581 and 579 stand for the values 0, 1 and 2,
  // so the lowest row belongs to the last choice. Both arrays must be reordered together.
  const char* captions[kMixSexChoices] = {GetSystemText(580), GetSystemText(581), GetSystemText(579)};
  constexpr int32_t kValues[kMixSexChoices] = {0, 1, 2};
  SetEntries(captions, kValues, kMixSexChoices);
}
