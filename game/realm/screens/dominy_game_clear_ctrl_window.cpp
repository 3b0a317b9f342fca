#include "game/realm/screens/dominy_game_clear_ctrl_window.h"

#include "game/app/save_requests.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_officer_files.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/ui_services.h"

namespace {

constexpr int32_t kClearAnswerYes = 2;
constexpr int32_t kClearAnswerNo = 3;
// A yes/no question of the current frame.
constexpr int32_t kClearYesNoKind = 1;

CDominyGameClearCtrlWindow* AsClearCtrl(void* control) { return static_cast<CDominyGameClearCtrlWindow*>(control); }

void OnClearStoreAnswer(void* control) {
  if (control != nullptr) AsClearCtrl(control)->OnStoreQuestionAnswered();
}
void OnClearSaveAnswer(void* control) {
  if (control != nullptr) AsClearCtrl(control)->OnGameClearSaveAnswer();
}
void OnClearEndAnswer(void* control) {
  if (control != nullptr) AsClearCtrl(control)->OnEndQuestionAnswered();
}
void OnClearStoreEnd(void* control) {
  if (control != nullptr) AsClearCtrl(control)->OnStoreEditBushouEnd();
}

void OnClearSaveEnd(void* control) {
  if (control != nullptr) AsClearCtrl(control)->OnSaveEnded();
}

// The system data save: the shell's request kind and the file slot.
constexpr int32_t kClearSaveRequestKind = 0;
constexpr int32_t kClearSaveSlot = 256;

// The request's own set-up commits the live progress copy at the try that
// starts, so nothing it gained while a start waited is lost.
bool TryStartClearSave() {
  return StartSaveRequest(kClearSaveRequestKind, GetSaveRequest(), kClearSaveSlot, false);
}

bool IsClearEditOfficer(int32_t officer) {
  return officer >= kGameClearEditOfficerFirst && officer <= kGameClearEditOfficerLast;
}

}  // namespace

// ------------------------------------------------------------ the save control

void CDominyGameClearSaveCtrl::SetUp() {
  done = 1;
  starting = 0;
  saved = 0;
}

void CDominyGameClearSaveCtrl::OnUpdate() {
  if (done != 0) return;
  if (starting != 0) {
    if (!TryStartClearSave()) return;
    starting = 0;
  }
  if (StepSaveRequest(GetSaveRequest())) return;
  done = 1;
  saved = GetSaveRequest()->outcome == SAVE_OUTCOME_SUCCEEDED ? 1 : 0;
  // Cleared before the call: the owner may start another save from it.
  void* object = userData;
  void (*function)(void*) = callback;
  ClearWindowCallback(this);
  if (function != nullptr) function(object);
}

void StartGameClearSave(CDominyGameClearSaveCtrl* control) {
  if (control == nullptr) return;
  (void)MergeRealmUnlocks();
  control->done = 0;
  control->saved = 0;
  control->starting = TryStartClearSave() ? 0 : 1;
}

// ------------------------------------------------------------------ the control

void CDominyGameClearCtrlWindow::SetUp() {
  save.SetUp();
  if (!IsChild(&save)) AddCtrlChild(&save);
  store.SetUp();
  if (!IsChild(&store)) AddCtrlChild(&store);
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  const int32_t officer = player != nullptr ? player->playerOfficer : -1;
  pendingPlayer = IsClearEditOfficer(officer) ? officer : -1;
  pending1700 = kRealmOfficer1700;
  askedWord = nullptr;
  askedRecord = -1;
}

void CDominyGameClearCtrlWindow::TearDown() {
  ClearWindowCallback(&store);
  ClearInputChild();
  RemoveChild(&store);
  store.TearDown();
  ClearWindowCallback(&save);
  RemoveChild(&save);
  save.TearDown();
}

void CDominyGameClearCtrlWindow::Ask(int32_t row, void (*answer)(void* control)) {
  const UiServices& ui = GetUiServices();
  // No screen to ask on: registering the answer would leave it waiting on
  // a message that never closes.
  if (!ui.openFrameQuestion(GetSystemText(row), kClearYesNoKind, 0)) return;
  ui.setFrameMessageCallback(this, answer);
}

void CDominyGameClearCtrlWindow::AskNextQuestion() {
  if (IsClearEditOfficer(pendingPlayer)) {
    askedWord = &pendingPlayer;
    askedRecord = kGameClearPlayerRecord;
    Ask(kGameClearStorePlayerRow, &OnClearStoreAnswer);
    ShowEditOfficerPreview(&store.sel.viewerSlot, askedRecord, false);
    return;
  }
  if (pending1700 == kRealmOfficer1700 && IsOfficerInPlay(kRealmOfficer1700)) {
    askedWord = &pending1700;
    askedRecord = kGameClear1700Record;
    Ask(kGameClearStore1700Row, &OnClearStoreAnswer);
    ShowEditOfficerPreview(&store.sel.viewerSlot, askedRecord, false);
    return;
  }
  AskGameClearSave();
}

void CDominyGameClearCtrlWindow::AskGameClearSave() { Ask(kGameClearSaveRow, &OnClearSaveAnswer); }

void CDominyGameClearCtrlWindow::AskGameClearEnd() { Ask(kGameClearEndRow, &OnClearEndAnswer); }

void CDominyGameClearCtrlWindow::OnStoreQuestionAnswered() {
  if (askedWord == nullptr) return;
  const int32_t answer = GetUiServices().frameMessageAnswer();
  if (answer != kClearAnswerYes && answer != kClearAnswerNo) return;
  int32_t* word = askedWord;
  askedWord = nullptr;
  *word = -1;
  if (answer == kClearAnswerNo) {
    ShowEditOfficerPreview(&store.sel.viewerSlot, -1, false);
    AskNextQuestion();
    return;
  }
  store.BeginStoreEditOfficer(askedRecord);
  SetInputChild(&store);
  SetWindowCallback(&store, this, &OnClearStoreEnd);
}

void CDominyGameClearCtrlWindow::OnGameClearSaveAnswer() {
  switch (GetUiServices().frameMessageAnswer()) {
    case kClearAnswerYes:
      // A save still running would report to its first owner only.
      if (save.done == 0) return;
      SetWindowCallback(&save, this, &OnClearSaveEnd);
      StartGameClearSave(&save);
      return;
    case kClearAnswerNo: AskGameClearEnd(); return;
    default: return;
  }
}

void CDominyGameClearCtrlWindow::OnSaveEnded() {
  // Ending the screen after a save that wrote nothing would tell the player
  // the clear data are kept; the question lets him try again or leave.
  if (save.saved == 0) {
    AskGameClearSave();
    return;
  }
  CallWindowCallback(this);
}

void CDominyGameClearCtrlWindow::OnStoreEditBushouEnd() {
  ClearWindowCallback(&store);
  ClearInputChild();
  GetUiServices().releaseCurrentMessage(false);
  AskNextQuestion();
}

void CDominyGameClearCtrlWindow::OnEndQuestionAnswered() {
  switch (GetUiServices().frameMessageAnswer()) {
    case kClearAnswerYes:
      CallWindowCallback(this);
      return;
    case kClearAnswerNo: AskGameClearSave(); return;
    default: return;
  }
}
