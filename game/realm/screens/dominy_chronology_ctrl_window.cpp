/*
 * Leads the player through storing a chronology as a chain of events and answers. A decide on the
 * display raises a question, whose answer either ends the screen or hands the input to the slot
 * list; the slot chosen there is written at once or after a second question. The answer handlers
 * get no answer as an argument: they read it from the UI services when the message calls back.
 */
#include "game/realm/screens/dominy_chronology_ctrl_window.h"

#include "game/data/tables/text_tables.h"
#include "game/realm/realm_command_routines.h"
#include "game/realm/realm_services.h"
#include "game/ui/ui_services.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kAnswerYes = 2;
constexpr int32_t kAnswerNo = 3;
constexpr int32_t kYesNoKind = 1;
// Show-part kinds: the plain opening, the slot list's opening after the
// display, and the display's closing.
constexpr int32_t kOpenKind = 0;
constexpr int32_t kSlotListOpenKind = 1;
constexpr int32_t kCloseKind = 13;

void OnDisplayEvent(void* control, int32_t event) {
  static_cast<CDominyChronologyCtrlWindow*>(control)->OnChronologyDecided(event);
}
void OnSlotListEvent(void* control, int32_t event) {
  static_cast<CDominyChronologyCtrlWindow*>(control)->OnChronologySlotChosen(event);
}
void OnStoreAnswer(void* control) { static_cast<CDominyChronologyCtrlWindow*>(control)->OnChronologyStoreAnswered(); }
void OnOverwriteAnswer(void* control) {
  static_cast<CDominyChronologyCtrlWindow*>(control)->OnChronologyOverwriteAnswered();
}
void OnDiscardAnswer(void* control) {
  static_cast<CDominyChronologyCtrlWindow*>(control)->OnChronologyDiscardAnswered();
}

}  // namespace

void CDominyChronologyCtrlWindow::SetUp() {
  display.SetUp();
  display.eventTarget = this;
  display.eventHandler = &OnDisplayEvent;
  if (!IsChild(&display)) AddChild(&display);
  // The display has the input first; the slot list is added but gets it only once the player
  // agrees to store.
  SetInputChild(&display);
  slotList.SetUp();
  PlaceDominyWindow(&slotList, kChronologySlotListX, kChronologySlotListY);
  slotList.eventTarget = this;
  slotList.eventHandler = &OnSlotListEvent;
  slotList.RebuildList();
  if (!IsChild(&slotList)) AddChild(&slotList);
}

// The input is released before the children go, and their listeners are cleared so that neither
// keeps a pointer to this control.
void CDominyChronologyCtrlWindow::TearDown() {
  ClearInputChild();
  RemoveChild(&slotList);
  slotList.eventTarget = nullptr;
  slotList.eventHandler = nullptr;
  RemoveChild(&display);
  display.eventTarget = nullptr;
  display.eventHandler = nullptr;
}

void CDominyChronologyCtrlWindow::Start() {
  // A second call while the display is shown does not restart its opening, but the tutorials are
  // requested again.
  if (!display.IsShown()) display.Activate(kOpenKind);
  GetRealmServices().showTutorials(kChronologyTutorialContext);
}

void CDominyChronologyCtrlWindow::Ask(int32_t row, void (*answer)(void* control)) {
  const UiServices& ui = GetUiServices();
  // No screen to ask on: registering the answer would leave it waiting on
  // a message that never closes.
  if (!ui.openFrameQuestion(GetSystemText(row), kYesNoKind, 0)) return;
  ui.setFrameMessageCallback(this, answer);
}

void CDominyChronologyCtrlWindow::EndScreen() { CallWindowCallback(this); }

void CDominyChronologyCtrlWindow::OnChronologyDecided(int32_t event) {
  if (event == kEventDecide) Ask(kChronologyStoreRow, &OnStoreAnswer);
}

// Yes swaps the display for the slot list, and no ends the screen with nothing stored. Any other
// answer changes nothing, so the display keeps the input and its next decide asks again.
void CDominyChronologyCtrlWindow::OnChronologyStoreAnswered() {
  const int32_t answer = GetUiServices().frameMessageAnswer();
  if (answer == kAnswerYes) {
    display.Deactivate(kCloseKind);
    slotList.Activate(kSlotListOpenKind);
    GetUiServices().setCurrentMessageOwner(kChronologySlotListMessage, false);
    SetInputChild(&slotList);
    return;
  }
  if (answer == kAnswerNo) {
    display.Deactivate(kCloseKind);
    EndScreen();
  }
}

void CDominyChronologyCtrlWindow::OnChronologySlotChosen(int32_t event) {
  if (event == kEventDecide) {
    // Only the question is opened for a used slot; the slot number is not saved.
    // OnChronologyOverwriteAnswered reads the list's current item again, so the cursor must not
    // move while the question is open.
    const int32_t slot = slotList.GetCurrentItem();
    if (IsChronologySlotInUse(slot)) {
      Ask(kChronologyOverwriteRow, &OnOverwriteAnswer);
      return;
    }
    CopyPlayerRecordToSlot(slot);
    EndScreen();
    return;
  }
  if (event == kEventCancel) Ask(kChronologyDiscardRow, &OnDiscardAnswer);
}

void CDominyChronologyCtrlWindow::OnChronologyOverwriteAnswered() {
  // Anything but yes leaves the slot list open with the input, so the player can pick another
  // slot.
  if (GetUiServices().frameMessageAnswer() != kAnswerYes) return;
  CopyPlayerRecordToSlot(slotList.GetCurrentItem());
  EndScreen();
}

void CDominyChronologyCtrlWindow::OnChronologyDiscardAnswered() {
  if (GetUiServices().frameMessageAnswer() == kAnswerYes) EndScreen();
}
