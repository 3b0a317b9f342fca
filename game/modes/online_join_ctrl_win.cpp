/*
 * Leads through the lobby's steps: pick an officer, pick a kind of match, set rule and option,
 * then wait. Each step is a control around one window; the window's event leaves a choice in the
 * control, which reports its close through a callback shared by all four. The callback does not
 * say who closed, so the lobby goes by its own state, which has to match the open control. It
 * closes that control, copies the choice into the request, gives the input to the next control and
 * opens it. Without a request, a report goes straight on to the lobby's owner.
 */
#include "game/modes/online_join_ctrl_win.h"

// Sections: the matching settings, the controls, the control window.

#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kOjEventDecide = 1;
constexpr int32_t kOjEventCancel = 2;

constexpr int32_t kOjRuleTexts[kOnlineJoinRuleValues] = {325, 326, 327, 328, 329, 330};
constexpr int32_t kOjOptionTexts[kOnlineJoinOptionValues] = {325, 458};
constexpr int32_t kOjRowLabelTexts[2] = {103, 694};
constexpr int32_t kOjSettingBlinkTicks = 60;
constexpr float kOjSettingX = 440.0f;
constexpr float kOjSettingY = 286.0f;
constexpr float kOjSettingWidth = 400.0f;
constexpr float kOjSettingHeight = 148.0f;
constexpr float kOjSettingRowPitch = 52.0f;
constexpr float kOjSettingRowWidth = 356.0f;
// The row frame stands this far above its texts, centring them in it.
constexpr float kOjSettingRowTextInset = 14.0f;
constexpr float kOjSettingRowX = 22.0f;
constexpr float kOjSettingRowY = 22.0f;
constexpr float kOjSettingValueX = 188.0f;
constexpr float kOjSettingLabelFit = 72.0f;
constexpr float kOjSettingValueFit = 168.0f;
constexpr float kOjSettingGlyph = 24.0f;
constexpr int32_t kOjSettingShadow = 14;
constexpr int32_t kOjCursorColour = 0;
constexpr int32_t kOjOtherColour = 4;

constexpr float kOjFileListX = 97.0f;
constexpr float kOjFileListY = 136.0f;
constexpr float kOjDetailPanelX = 842.0f;
constexpr float kOjDetailPanelY = 122.0f;
constexpr float kOjNetWaitingX = 544.0f;
constexpr float kOjNetWaitingY = 176.0f;
constexpr float kOjRoomListX = 341.0f;
constexpr float kOjRoomListY = 146.0f;
constexpr int32_t kOjFileSelectGuide = 117;
constexpr int32_t kOjMatchingGuide = 226;
constexpr int32_t kOjModelReloadTicks = 16;
// Officer ids the viewer can show a linked officer as.
constexpr int32_t kOjLinkedOfficerEnd = 2103;

bool OjIsOfficerListMoveEvent(int32_t event) { return event == 5 || event == 6 || (event >= 13 && event <= 16); }

const EditOfficerRecord* OjUsedOfficerRecord(int32_t n) {
  // The range is tested before the table is asked. Out of range, missing and unused all come back
  // as nullptr, so callers need a single test.
  if (n < 0 || n >= kOnlineJoinOfficerCount) return nullptr;
  const EditOfficerRecord* record = GetEditTableOfficer(n);
  return record != nullptr && IsEditOfficerInUse(&record->data) ? record : nullptr;
}

void OjShowMenuModel(bool shown) { GetModelViewerContext()->visible = shown ? 1 : 0; }

// `value` stepped by `step` within 0..count - 1: wrapping to the other end
// only on a fresh press; false when it did not move.
bool OjStepWithin(int32_t* value, int32_t step, int32_t count, bool fresh) {
  // With a count of 6, value 5 stepped by 1 gives 6: a fresh press wraps it to 0, a held one
  // leaves 5 and returns false. Stepping 0 by -1 on a fresh press gives 5.
  int32_t next = *value + step;
  if (next < 0 || next >= count) {
    if (!fresh) return false;
    next = next < 0 ? count - 1 : 0;
  }
  // With a count of 1 a wrap lands on the same value, which is reported as no move.
  if (next == *value) return false;
  *value = next;
  return true;
}

void OjLayOutSettingText(CPrimFont* font, float x, float y, float fit, int32_t colour, const char* text) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{kOjSettingGlyph, kOjSettingGlyph}, colour, 0, kOjSettingShadow);
  font->SetString(&context, text != nullptr ? text : "", false, fit);
  font->SetHidden(false);
}

// The show part only: `hidden` stays the detail panel's answer to an
// empty record.
void OjShowWindow(CDominyWindowBase* window, bool shown) {
  if (shown) {
    window->Activate(kTransitionOpenAtOnce);
  } else {
    window->Deactivate(kTransitionCloseAtOnce);
  }
}

void OjReportClose(CCtrlWindow* control) {
  // The input is released before the callback because the lobby may reopen this same control from
  // inside it. Released afterwards, the reopened window would lose the input it had just been
  // given.
  control->ClearInputChild();
  CallWindowCallback(control);
}

// The help line the lobby's controls leave behind them.
void OjClearHelpOwner() { SetCurFrameMessageOwner(-1, false); }

}  // namespace

// ================================================= the matching settings

MatchingSettingRowTexts DescribeMatchingSettingRow(int32_t row, int32_t value) {
  // Both texts start empty, so an unknown row or a value outside its table gives an empty string.
  // Row 0 with value 1 gives label 103 and value text 326.
  MatchingSettingRowTexts texts{"", ""};
  if (row == 0 || row == 1) texts.label = GetSystemText(kOjRowLabelTexts[row]);
  if (row == 0 && value >= 0 && value < kOnlineJoinRuleValues) texts.value = GetSystemText(kOjRuleTexts[value]);
  if (row == 1 && value >= 0 && value < kOnlineJoinOptionValues) texts.value = GetSystemText(kOjOptionTexts[value]);
  return texts;
}

COnlineJoinMatchingSettingWin::COnlineJoinMatchingSettingWin() : CDominyWindowBase(true) {
  width = kOjSettingWidth;
  height = kOjSettingHeight;
}

void COnlineJoinMatchingSettingWin::SetUp() {
  cursorRow = 0;
  values[0] = 0;
  // The option starts at 1, not 0; the lobby puts the same pair, 0 and 1, into the request when it
  // comes from the room list.
  values[1] = 1;
  blink = 0;
  accepted = 0;
}

void COnlineJoinMatchingSettingWin::OnUpdate() { blink = (blink + GetStepTicks()) % kOjSettingBlinkTicks; }

void COnlineJoinMatchingSettingWin::DrawContents() {
  SetupSheetSprite152(&frame, Point2D{x, y}, Point2D{kOjSettingWidth, kOjSettingHeight});
  // For row 1 with the window at y 286 the text line is 286 + 22 + 52 = 360, and the cursor frame
  // starts 14 higher at 346.
  const float cursorY = y + kOjSettingRowY + kOjSettingRowPitch * static_cast<float>(cursorRow);
  SetupCursorFramePair(cursorFrames, blink, Point2D{x + kOjSettingRowX, cursorY - kOjSettingRowTextInset},
                       Point2D{kOjSettingRowWidth, kOjSettingRowPitch});
  // The list can fill up between two pushes, so it is asked again before each one. Frame and
  // cursor are queued ahead of the texts that belong on them.
  if (!Is2DDrawListFull()) PushDrawEntry(&frame, &frame + 1, 0);
  if (!Is2DDrawListFull()) PushDrawEntry(&cursorFrames[0], &cursorFrames[2], 0);
  for (int32_t row = 0; row < 2; ++row) {
    const MatchingSettingRowTexts texts = DescribeMatchingSettingRow(row, values[row]);
    const int32_t colour = row == cursorRow ? kOjCursorColour : kOjOtherColour;
    const float rowY = y + kOjSettingRowY + kOjSettingRowPitch * static_cast<float>(row);
    OjLayOutSettingText(&labels[row], x + kOjSettingRowX, rowY, kOjSettingLabelFit, colour, texts.label);
    OjLayOutSettingText(&valueTexts[row], x + kOjSettingValueX, rowY, kOjSettingValueFit, colour, texts.value);
  }
  if (Is2DDrawListFull()) return;
  PushDrawEntry(&labels[0], &labels[2], 0);
  if (!Is2DDrawListFull()) PushDrawEntry(&valueTexts[0], &valueTexts[2], 0);
}

bool COnlineJoinMatchingSettingWin::OnDecide() {
  // The lobby learns of a decide or a cancel only through this flag, as both events close the
  // window in the same way.
  accepted = 1;
  return true;
}

bool COnlineJoinMatchingSettingWin::OnCancel() {
  accepted = 0;
  return true;
}

bool COnlineJoinMatchingSettingWin::StepRow(int32_t step, bool fresh) { return OjStepWithin(&cursorRow, step, 2, fresh); }

bool COnlineJoinMatchingSettingWin::StepValue(int32_t step, bool fresh) {
  // The row indexes values, so it is checked before use. The number of choices depends on it: the
  // rules for row 0, the options for row 1.
  if (cursorRow != 0 && cursorRow != 1) return false;
  const int32_t count = cursorRow == 0 ? kOnlineJoinRuleValues : kOnlineJoinOptionValues;
  // A value a caller left outside the row's range starts again inside it.
  if (values[cursorRow] < 0 || values[cursorRow] >= count) values[cursorRow] = 0;
  return OjStepWithin(&values[cursorRow], step, count, fresh);
}

// ============================================================ the controls

void COnlineJoinBushouFileSelCtrlWin::SetUp() {
  chosenOfficer = -1;
  // Starts with a reload pending, so the officer under the cursor gets a model without any key
  // being pressed.
  reloadModel = 1;
  reloadTicks = 0;
  // The test lets SetUp run again without adding the list a second time.
  if (!IsChild(&list)) AddChild(&list);
  list.SetUp();
  PlaceDominyWindow(&list, kOjFileListX, kOjFileListY);
  list.eventTarget = this;
  // The lambda captures nothing and so converts to a plain function pointer; the control reaches
  // it through eventTarget, which must be this object.
  list.eventHandler = [](void* self, int32_t event) {
    static_cast<COnlineJoinBushouFileSelCtrlWin*>(self)->OnLobbyFileListEvent(event);
  };
  SetInputChild(&list);
}

void COnlineJoinBushouFileSelCtrlWin::TearDown() {
  OjShowMenuModel(false);
  RemoveChild(&list);
  ClearInputChild();
}

void COnlineJoinBushouFileSelCtrlWin::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    ClearInputChild();
    OjShowWindow(&list, false);
    return;
  }
  SetInputChild(&list);
  OjShowWindow(&list, true);
  SetScreenGuide(kOjFileSelectGuide, 0, -1);
  SetCurFrameMessageOwner(kOnlineJoinHelpOwner, false);
}

void COnlineJoinBushouFileSelCtrlWin::OnUpdate() {
  if (reloadModel == 0) return;
  // Each move onto a used record sets the count back to 0, so a person is loaded only after the
  // cursor has rested for 16 ticks, not for every record passed on the way.
  reloadTicks += GetStepTicks();
  if (reloadTicks < kOjModelReloadTicks) return;
  // Cleared before the checks below, so a record that is unused or has no valid link is given up
  // instead of being tried again at every update.
  reloadModel = 0;
  reloadTicks = 0;
  const EditOfficerRecord* record = OjUsedOfficerRecord(list.GetCurrentItem());
  if (record == nullptr) return;
  const int32_t linked = record->appearance.officer;
  // The link is a stored number and is checked against 0 to 2102 before the viewer gets it.
  if (linked < 0 || linked >= kOjLinkedOfficerEnd) return;
  SetViewerPerson(GetModelViewerContext(), linked, false, false);
  // A reload that comes due after the choice has closed loads the person
  // only: the later states say themselves whether the model shows.
  if (list.IsShown()) OjShowMenuModel(true);
}

void COnlineJoinBushouFileSelCtrlWin::OnLobbyFileListEvent(int32_t event) {
  const int32_t officer = list.GetCurrentItem();
  const bool used = OjUsedOfficerRecord(officer) != nullptr;
  if (event == kOjEventDecide) {
    // An unused record is refused with a sound and the list stays open, so a reported choice
    // always names a used one.
    if (!used) {
      PlayUiSe(kUiSeRefused);
      return;
    }
    // Stored before the report, because the lobby reads it from inside the callback.
    chosenOfficer = officer;
    PlayUiSe(kUiSeDecide);
    OjReportClose(this);
    return;
  }
  if (event == kOjEventCancel) {
    chosenOfficer = -1;
    OjReportClose(this);
    return;
  }
  if (!OjIsOfficerListMoveEvent(event)) return;
  // The model on show belongs to the record the cursor has left.
  OjShowMenuModel(false);
  // On an unused record no new reload is asked for and the model stays hidden. One still pending
  // from an earlier move runs out in OnUpdate, finds no record and shows nothing.
  if (used) {
    reloadModel = 1;
    reloadTicks = 0;
  }
}

void COnlineJoinMatchingMenuCtrl::SetUp() {
  if (!IsChild(&menu)) AddChild(&menu);
  menu.SetUp();
  menu.eventTarget = this;
  menu.eventHandler = [](void* self, int32_t event) { static_cast<COnlineJoinMatchingMenuCtrl*>(self)->OnMenuEvent(event); };
  SetInputChild(&menu);
  // Starts as no choice, so nothing is taken for a kind of match before the menu has decided.
  result = kOnlineJoinNoMatchingKind;
}

void COnlineJoinMatchingMenuCtrl::TearDown() {
  RemoveChild(&menu);
  ClearInputChild();
}

void COnlineJoinMatchingMenuCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    ClearInputChild();
    OjShowWindow(&menu, false);
    // Closing clears the help line's owner and opening sets it, so the lobby must close this menu
    // before it opens the next control, or the new owner would be wiped.
    OjClearHelpOwner();
    return;
  }
  SetInputChild(&menu);
  OjShowWindow(&menu, true);
  SetScreenGuide(kOjMatchingGuide, 0, -1);
  SetCurFrameMessageOwner(kOnlineJoinHelpOwner, false);
}

void COnlineJoinMatchingMenuCtrl::OnMenuEvent(int32_t event) {
  if (event == kOjEventDecide) {
    // Taken over unchecked: a list without a selection may give a value that is no entry, which
    // the lobby sorts out.
    result = menu.GetCurrentItem();
  } else if (event == kOjEventCancel) {
    result = kOnlineJoinNoMatchingKind;
  } else {
    return;
  }
  OjReportClose(this);
}

void COnlineJoinMatchingSettingCtrl::SetUp() {
  if (!IsChild(&window)) AddChild(&window);
  window.SetUp();
  PlaceDominyWindow(&window, kOjSettingX, kOjSettingY);
  window.eventTarget = this;
  window.eventHandler = [](void* self, int32_t event) {
    static_cast<COnlineJoinMatchingSettingCtrl*>(self)->OnSettingEvent(event);
  };
  SetInputChild(&window);
}

void COnlineJoinMatchingSettingCtrl::TearDown() {
  RemoveChild(&window);
  ClearInputChild();
}

void COnlineJoinMatchingSettingCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    ClearInputChild();
    OjShowWindow(&window, false);
    return;
  }
  SetInputChild(&window);
  OjShowWindow(&window, true);
}

void COnlineJoinMatchingSettingCtrl::OnSettingEvent(int32_t event) {
  // Both events report alike; the lobby tells them apart by the window's accepted flag.
  if (event == kOjEventDecide || event == kOjEventCancel) OjReportClose(this);
}

void COnlineJoinRoomSelCtrl::SetUp() {
  // The room chosen last stays readable until the list decides again.
  ctrlState = 0;
  if (!IsChild(&list)) AddChild(&list);
  // Even with every child entry taken the list takes the input.
  SetInputChild(&list);
  list.SetUp();
  PlaceDominyWindow(&list, kOjRoomListX, kOjRoomListY);
  list.eventTarget = this;
  list.eventHandler = [](void* self, int32_t event) { static_cast<COnlineJoinRoomSelCtrl*>(self)->OnRoomListEvent(event); };
}

void COnlineJoinRoomSelCtrl::TearDown() {
  RemoveChild(&list);
  ClearInputChild();
  ctrlState = 0;
}

void COnlineJoinRoomSelCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    ctrlState = 0;
    OjShowWindow(&list, false);
    ClearInputChild();
    OjClearHelpOwner();
    return;
  }
  SetScreenGuide(kOjMatchingGuide, 0, -1);
  // Opening only notes the request. The list is built and shown by the next OnUpdate, and until
  // then the lobby counts this control as busy.
  ctrlState = 1;
}

void COnlineJoinRoomSelCtrl::OnUpdate() {
  // Only the update after the opening shows the list; from then on the
  // control is open (2) until it is closed.
  if (ctrlState != 1) return;
  ctrlState = 2;
  // The old choice is dropped here and not in SetUp or Open, so it can be read up to the moment
  // the new list appears.
  chosenRoom = -1;
  list.ResetFilterParam();
  list.RebuildList();
  OjShowWindow(&list, true);
  SetInputChild(&list);
}

void COnlineJoinRoomSelCtrl::OnRoomListEvent(int32_t event) {
  if (event == kOjEventDecide) {
    // Unlike the other controls, this one does not release the input before it reports.
    chosenRoom = list.GetCurrentItem();
  } else if (event == kOjEventCancel) {
    chosenRoom = -1;
  } else {
    return;
  }
  // The owner closes the room list when it reads the choice; until then
  // the list keeps the input.
  CallWindowCallback(this);
}

// ====================================================== the control window

void COnlineJoinCtrlWin::SetUp() {
  lobbyState = ONLINE_LOBBY_OFFICER;
  cursorOfficer = -1;
  netWaitingShown = 0;
  CCtrlWindow* controls[] = {&fileSelect, &matchingMenu, &matchingSetting, &roomSelect};
  for (CCtrlWindow* control : controls) {
    if (!IsChild(control)) AddCtrlChild(control);
  }
  if (!IsChild(&detailPanel)) AddChild(&detailPanel);
  if (!IsChild(&netWaiting)) AddChild(&netWaiting);
  SetInputChild(&fileSelect);
  for (CCtrlWindow* control : controls) {
    control->SetUp();
    // All four controls share one callback with the lobby as its argument, so ChildClosed depends
    // on lobbyState alone to know which of them has closed.
    SetWindowCallback(control, this, &COnlineJoinCtrlWin::OnLobbyChildClosed);
  }
  detailPanel.SetUp();
  netWaiting.SetUp();
  PlaceDominyWindow(&detailPanel, kOjDetailPanelX, kOjDetailPanelY);
  PlaceDominyWindow(&netWaiting, kOjNetWaitingX, kOjNetWaitingY);
}

void COnlineJoinCtrlWin::TearDown() {
  CCtrlWindow* controls[] = {&fileSelect, &matchingMenu, &matchingSetting, &roomSelect};
  for (CCtrlWindow* control : controls) {
    control->TearDown();
    ClearWindowCallback(control);
    RemoveChild(control);
  }
  RemoveChild(&detailPanel);
  RemoveChild(&netWaiting);
  ClearInputChild();
}

void COnlineJoinCtrlWin::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    fileSelect.Open(0, 0, 0);
    matchingMenu.Open(0, 0, 0);
    matchingSetting.Open(0, 0, 0);
    roomSelect.Open(0, 0, 0);
    OjShowWindow(&detailPanel, false);
    ClearInputChild();
    return;
  }
  const int32_t officer = request != nullptr ? request->officer : -1;
  // Closing leaves lobbyState as it was, so a lobby closed at the matching menu reopens there,
  // provided the request still names a valid officer. Any other state starts again at the officer
  // choice.
  if (lobbyState == ONLINE_LOBBY_MATCHING_MENU && officer >= 0 && officer < kOnlineJoinOfficerCount) {
    cursorOfficer = officer;
    SetInputChild(&matchingMenu);
    matchingMenu.Open(1, 1, 1);
    RefreshDetailPanel();
    OjShowWindow(&detailPanel, true);
    return;
  }
  // An open file select is the officer choice: its close must be read as
  // one, whatever state the lobby was left in.
  lobbyState = ONLINE_LOBBY_OFFICER;
  SetInputChild(&fileSelect);
  fileSelect.Open(1, 0, 0);
  SetCurFrameMessageOwner(kOnlineJoinHelpOwner, false);
  RefreshDetailPanel();
  OjShowWindow(&detailPanel, true);
  OjShowMenuModel(true);
}

void COnlineJoinCtrlWin::RefreshDetailPanel() {
  const int32_t officer = request != nullptr ? request->officer : -1;
  // The panel follows the officer in the request, not the list's cursor. With no request or an
  // invalid officer it is emptied as well as hidden, so it keeps no pointer to an earlier record.
  if (officer < 0 || officer >= kOnlineJoinOfficerCount) {
    detailPanel.SetShownOfficer(nullptr, nullptr);
    detailPanel.hidden = 1;
    return;
  }
  PointEditBushouInfoAtSlot(&detailPanel, officer);
  // An unused slot is still pointed at but hidden, whatever the window's own open or closed state.
  detailPanel.hidden = OjUsedOfficerRecord(officer) != nullptr ? 0 : 1;
}

bool COnlineJoinCtrlWin::IsAnyControlBusy() const {
  // The room list is busy only in state 1, while it waits to be built; once open, in state 2, it
  // no longer counts.
  return fileSelect.ctrlState != 0 || matchingMenu.ctrlState != 0 || matchingSetting.ctrlState != 0 ||
         roomSelect.ctrlState == 1;
}

void COnlineJoinCtrlWin::OnUpdate() {
  if (lobbyState == ONLINE_LOBBY_OFFICER && request != nullptr) {
    const int32_t officer = fileSelect.list.GetCurrentItem();
    // Written before the refresh, which reads the officer from the request. If the list gives -1,
    // the request keeps its last valid officer and the panel is refreshed once with that one.
    if (officer >= 0 && officer < kOnlineJoinOfficerCount) request->officer = officer;
    if (officer != cursorOfficer) {
      cursorOfficer = officer;
      RefreshDetailPanel();
    }
  }
  // Only the changes: the waiting state raises the window itself and keeps
  // it while no control is busy.
  const bool busy = IsAnyControlBusy();
  if (busy && netWaitingShown == 0) {
    netWaitingShown = 1;
    OjShowWindow(&netWaiting, true);
  } else if (!busy && netWaitingShown != 0) {
    netWaitingShown = 0;
    OjShowWindow(&netWaiting, false);
  }
}

void COnlineJoinCtrlWin::OnLobbyChildClosed(void* self) {
  if (self != nullptr) static_cast<COnlineJoinCtrlWin*>(self)->ChildClosed();
}

void COnlineJoinCtrlWin::ChildClosed() {
  if (request == nullptr) {
    CallWindowCallback(this);
    return;
  }
  switch (lobbyState) {
    case ONLINE_LOBBY_OFFICER:
      // Closing a control does not touch its stored choice, so in each of these cases the result
      // can still be read after the close.
      fileSelect.Open(0, 0, 0);
      // A cancel left -1 here, and that ends the lobby as a whole: no control keeps the input and
      // the owner is told.
      if (fileSelect.chosenOfficer < 0 || fileSelect.chosenOfficer >= kOnlineJoinOfficerCount) {
        ClearInputChild();
        CallWindowCallback(this);
        return;
      }
      request->officer = fileSelect.chosenOfficer;
      SetInputChild(&matchingMenu);
      matchingMenu.Open(1, 1, 1);
      lobbyState = ONLINE_LOBBY_MATCHING_MENU;
      return;
    case ONLINE_LOBBY_MATCHING_MENU: {
      matchingMenu.Open(0, 0, 0);
      const int32_t entry = matchingMenu.result;
      if (entry == kOnlineJoinNoMatchingKind) {
        // Only a stand-by value: once the lobby is back at the officer choice, OnUpdate replaces
        // it with the list's current officer if that is valid.
        request->officer = 0;
        SetInputChild(&fileSelect);
        fileSelect.Open(1, 1, 1);
        lobbyState = ONLINE_LOBBY_OFFICER;
        return;
      }
      if (entry < 0 || entry >= kOnlineJoinNoMatchingKind) {
        // A decide without a selection chose nothing: the menu again.
        SetInputChild(&matchingMenu);
        matchingMenu.Open(1, 1, 1);
        return;
      }
      request->matchingKind = entry;
      SetInputChild(&matchingSetting);
      matchingSetting.Open(1, 1, 1);
      OjShowWindow(&detailPanel, false);
      OjShowMenuModel(false);
      lobbyState = ONLINE_LOBBY_MATCHING_SETTINGS;
      return;
    }
    case ONLINE_LOBBY_MATCHING_SETTINGS: {
      matchingSetting.Open(0, 0, 0);
      const COnlineJoinMatchingSettingWin& settings = matchingSetting.window;
      if (settings.accepted != 0) {
        request->rule = settings.values[0];
        request->option = settings.values[1];
        // The battle request counts the rules from 0 without the first entry: rule 3 is stored as
        // 2. Rule 0 leaves its former value as it is.
        if (request->rule >= 1 && request->rule < kOnlineJoinRuleValues) {
          GetBattleRequest()->onlineRule = request->rule - 1;
        }
        ClearInputChild();
        // The flag netWaitingShown is left alone on purpose of the edge test in OnUpdate: set to 1
        // here, the next update without a busy control would hide the window again.
        OjShowWindow(&netWaiting, true);
        lobbyState = ONLINE_LOBBY_WAITING;
        return;
      }
      // A cancel takes back the kind stored on the way in and restores what that step had hidden,
      // the detail panel and the model.
      request->matchingKind = kOnlineJoinNoMatchingKind;
      SetInputChild(&matchingMenu);
      matchingMenu.Open(1, 1, 1);
      RefreshDetailPanel();
      OjShowWindow(&detailPanel, true);
      OjShowMenuModel(true);
      lobbyState = ONLINE_LOBBY_MATCHING_MENU;
      return;
    }
    case ONLINE_LOBBY_ROOM_LIST:
      roomSelect.Open(0, 0, 0);
      // A cancelled list gives -1, and the request then keeps the room it had.
      if (roomSelect.chosenRoom >= 0) request->room = roomSelect.chosenRoom;
      request->rule = 0;
      request->option = 1;
      SetInputChild(&matchingSetting);
      matchingSetting.Open(1, 1, 1);
      lobbyState = ONLINE_LOBBY_MATCHING_SETTINGS;
      return;
    // While waiting, a report changes nothing.
    default: return;
  }
}
