/*
 * Runs the appointment screen as a small state machine: `step` says which child has the input, and
 * each child's events come back through the listeners set in SetUp and are dropped when they don't
 * fit the step. Choices change the realm at once, through the appointment rules, not when the
 * player confirms. Cancelling therefore depends on `snapshots[0]`, which holds the posts from the
 * start of the command, while `prefect` keeps what is needed to take back a single member post
 * change. BackToPosts is the shared way back to the post list, and Finish reports the end to the
 * owner.
 */
#include "game/realm/screens/dominy_command_appointment_ctrl_window.h"

#include "engine/core/format_text.h"
#include "game/app/frame.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/shared_ui_records.h"

namespace {

constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodeRemove = 3;
constexpr int32_t kCodeMinions = 4;
constexpr int32_t kCodeDone = 11;
constexpr int32_t kCodeFirstMove = 13;
constexpr int32_t kCodeLastMove = 16;
constexpr int32_t kAnswerYes = 2;
constexpr int32_t kMessageChoice = 1;

// The children keep an untyped target beside a function pointer. The cast back holds only because
// SetUp registers `this` as exactly this class.
void OnPostListEvent(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominyCommandAppointmentCtrlWindow*>(window)->OnPostEvent(code);
}
void OnCandidateListEvent(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominyCommandAppointmentCtrlWindow*>(window)->OnCandidateEvent(code);
}
void OnMinionsEnded(void* window) {
  if (window != nullptr) static_cast<CDominyCommandAppointmentCtrlWindow*>(window)->OnMinionsClosed();
}
void OnLandMapEvent(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominyCommandAppointmentCtrlWindow*>(window)->OnLandEvent(code);
}

}  // namespace

// Clears the influence in `prefect` and the first snapshot as well, so the owner must fill both
// after SetUp and before Open, which reads the influence for its rows.
void CDominyCommandAppointmentCtrlWindow::SetUp() {
  opened = 0;
  cancelled = 0;
  step = kAppointmentStepNone;
  prefect = PrefectAppointment{};
  snapshots[0] = AppointmentSnapshot{};
  snapshots[1] = AppointmentSnapshot{};
  postRows = AppointmentPostRows{};

  positionSel.SetUp();
  positionSel.rows = &postRows;
  positionSel.help = &helpWindow;
  positionSel.eventTarget = this;
  positionSel.eventHandler = &OnPostListEvent;
  PlaceDominyWindow(&positionSel, kAppointmentPostListX, kAppointmentPostListY);
  postSel.help = &helpWindow;
  // The selections take their listeners before their own SetUp, because that is where they hand
  // them on to their lists.
  postSel.SetListener(this, &OnCandidateListEvent);
  postSel.SetUp();
  prefectWindow.help = &helpWindow;
  prefectWindow.selection.SetListener(this, &OnCandidateListEvent);
  prefectWindow.landSel.SetListener(this, &OnLandMapEvent);
  prefectWindow.SetUp();
  minionSel.help = &helpWindow;
  minionSel.SetUp();
  SetWindowCallback(&minionSel, this, &OnMinionsEnded);
  helpWindow.x = kAppointmentHelpX;
  // The IsChild tests let SetUp run again without adding a child twice.
  for (CWindow* child : {static_cast<CWindow*>(&positionSel), static_cast<CWindow*>(&helpWindow)}) {
    if (!IsChild(child)) AddChild(child);
  }
  for (CWindow* child : {static_cast<CWindow*>(&postSel), static_cast<CWindow*>(&prefectWindow),
                         static_cast<CWindow*>(&minionSel)}) {
    if (!IsChild(child)) AddCtrlChild(child);
  }
  SetInputChild(&positionSel);
}

// Only the current snapshot is retaken here. `snapshots[0]` must stay untouched, since cancelling
// and the rules for a removed officer's position rest on it.
void CDominyCommandAppointmentCtrlWindow::Refresh() {
  FillAppointmentPostRows(&postRows, prefect.influence);
  TakeAppointmentSnapshot(&snapshots[1], prefect.influence);
}

void CDominyCommandAppointmentCtrlWindow::Open(int32_t show, int32_t, int32_t) {
  opened = show != 0 ? 1 : 0;
  if (show == 0) {
    positionSel.Deactivate(kAppointmentPostListCloseKind);
    ClearInputChild();
    return;
  }
  positionSel.Activate(kAppointmentPostListOpenKind);
  SetInputChild(&positionSel);
  Refresh();
  // The step is set before the help is asked for, because ShowStepHelp does nothing while the step
  // is still -1 from SetUp.
  step = kAppointmentStepPosts;
  ShowStepHelp();
}

void CDominyCommandAppointmentCtrlWindow::ShowStepHelp() {
  // The cancel question and the closed window keep the line they have.
  if (step < kAppointmentStepPosts || step > kAppointmentStepMinions) return;
  int32_t help = kAppointmentHelpChoose;
  if (step == kAppointmentStepPosts) {
    // Vacancy is tested before the kind of row: an empty member post shows 333, not 259.
    help = positionSel.CursorOfficer() < 0                          ? kAppointmentHelpVacant
           : positionSel.cursorRow < kAppointmentFirstPrefectRow ? kAppointmentHelpPost
                                                                   : kAppointmentHelpMemberPost;
  } else if (step == kAppointmentStepMinions) {
    help = kAppointmentHelpPost;
  }
  ShowGuideBar(help, true);
}

// `opened` drops before the callback runs, so a second Finish, even one made from inside the
// callback, returns without calling the owner again. `cancelled` is stored first so that the owner
// can read it there.
void CDominyCommandAppointmentCtrlWindow::Finish(bool cancelledByPlayer) {
  cancelled = cancelledByPlayer ? 1 : 0;
  if (opened == 0) return;
  opened = 0;
  CallWindowCallback(this);
}

void CDominyCommandAppointmentCtrlWindow::AnswerCancelMessage(int32_t answer) {
  if (answer != kAnswerYes) return;
  ApplyRealmLayout(snapshots[0]);
  Finish(true);
}

void CDominyCommandAppointmentCtrlWindow::OnCancelMessage(void* window) {
  if (window == nullptr) return;
  static_cast<CDominyCommandAppointmentCtrlWindow*>(window)->AnswerCancelMessage(GetCurFrameMessageResult());
}

// Ties a candidate event to the list that is open. Marshal and strategist share `postSel`, so only
// `step` tells them apart; null at other steps makes OnCandidateEvent ignore late events.
CDominyCommandAppointmentBushouSel* CDominyCommandAppointmentCtrlWindow::CandidateSelection() {
  if (step == kAppointmentStepPrefect) return &prefectWindow.selection;
  if (step == kAppointmentStepMarshal || step == kAppointmentStepStrategist) return &postSel;
  return nullptr;
}

void CDominyCommandAppointmentCtrlWindow::OnMinionsClosed() {
  if (step == kAppointmentStepMinions) BackToPosts();
}

// Closes whichever child belongs to the step being left, so `step` may change only after these
// branches. The land and member post steps are caught earlier, which leaves CandidateSelection to
// answer only for marshal and strategist here.
void CDominyCommandAppointmentCtrlWindow::BackToPosts() {
  if (step == kAppointmentStepMinions) {
    minionSel.Open(0, 0, 0);
  } else if (step == kAppointmentStepLand) {
    prefectWindow.landSel.Open(0, 0, 0);
  } else if (step == kAppointmentStepPrefect) {
    prefectWindow.Open(0, 0, 0);
  } else if (CDominyCommandAppointmentBushouSel* selection = CandidateSelection()) {
    selection->Open(0, 0, 0);
  }
  positionSel.Activate(kAppointmentPostListOpenKind);
  SetInputChild(&positionSel);
  Refresh();
  step = kAppointmentStepPosts;
  ShowStepHelp();
}

void CDominyCommandAppointmentCtrlWindow::OnPostEvent(int32_t code) {
  if (step != kAppointmentStepPosts) return;
  const int32_t row = positionSel.cursorRow;
  const int32_t officer = positionSel.CursorOfficer();
  if (code == kCodeDecide) {
    // Only rows the cursor can reach: a member post beyond what the
    // influence's lands allow stays empty.
    if (row < 0 || row >= positionSel.ReachableRows()) return;
    CDominyCommandAppointmentBushouSel* selection = &postSel;
    if (row == kAppointmentMarshalRow) {
      // Each of the two posts leaves out the holder of the other, while its own holder is not
      // filtered out.
      ConfigureAppointmentList(&postSel, false, true, -1);
    } else if (row == kAppointmentStrategistRow) {
      ConfigureAppointmentList(&postSel, true, false, -1);
    } else {
      // Member posts count from 0 at the first member row. The position comes from the first
      // snapshot, not the live record, so earlier changes in this command don't alter it.
      prefect.post = row - kAppointmentFirstPrefectRow;
      prefect.postMode = GetSnapshotPosition(snapshots[0], officer);
      prefectWindow.SetPrefectTarget(officer, prefect.postMode);
      selection = &prefectWindow.selection;
    }
    // Tested before anything closes: with no candidates the post list stays active at step 0 under
    // the message. The values written to `prefect` above do no harm, as the next member row chosen
    // overwrites them.
    const CUiListBase* data = selection->list.Data();
    if (data == nullptr || data->count <= 0) {
      OpenFrameMessage(GetSystemText(kAppointmentNoCandidateText), 0, 0, nullptr);
      return;
    }
    positionSel.Deactivate(kAppointmentPostListCloseKind);
    // Set before the selection opens, so that CandidateSelection already finds the right list for
    // its events.
    step = row == kAppointmentMarshalRow      ? kAppointmentStepMarshal
           : row == kAppointmentStrategistRow ? kAppointmentStepStrategist
                                              : kAppointmentStepPrefect;
    if (step == kAppointmentStepPrefect) {
      prefectWindow.Open(1, 0, 0);
      SetInputChild(&prefectWindow);
    } else {
      postSel.Open(1, 0, 0);
      SetInputChild(&postSel);
    }
    return;
  }
  if (code == kCodeCancel) {
    // Cancelling keeps nothing of the appointment: the first snapshot
    // puts every post back.
    AnswerCancelMessage(kAnswerYes);
    return;
  }
  if (code == kCodeRemove) {
    if (officer < 0) return;
    // The row is table text: only its "%s" may take the name.
    const char* name = GetOfficerName(GetOfficerRecord(GetOfficerTable(), officer));
    const char* texts[] = {name != nullptr ? name : ""};
    // The question is built in a member buffer because the message is still showing it after this
    // function returns.
    FormatTextWithTexts(removeQuestion, sizeof(removeQuestion), GetSystemText(kAppointmentRemoveQuestionText), texts,
                        1);
    OpenFrameMessage(removeQuestion, kMessageChoice, 0, nullptr);
    SetCurFrameMessageCallback(this, &OnRemoveMessage);
    return;
  }
  if (code == kCodeMinions) {
    // Only member post holders have followers to show, so the marshal and strategist rows and
    // vacant rows are ignored.
    if (row < kAppointmentFirstPrefectRow || officer < 0) return;
    positionSel.Deactivate(kAppointmentPostListCloseKind);
    minionSel.SetSuperior(officer);
    minionSel.Open(1, 0, 0);
    SetInputChild(&minionSel);
    step = kAppointmentStepMinions;
    return;
  }
  if (code == kCodeDone) {
    ConfirmAppointmentList(prefect.influence);
    Finish(false);
    return;
  }
  if (code >= kCodeFirstMove && code <= kCodeLastMove) ShowStepHelp();
}

void CDominyCommandAppointmentCtrlWindow::AnswerRemoveMessage(int32_t answer) {
  // The answer arrives after OnPostEvent has returned, so the step and the cursor's officer are
  // read afresh rather than carried over from the question.
  if (answer != kAnswerYes || step != kAppointmentStepPosts) return;
  const int32_t officer = positionSel.CursorOfficer();
  if (officer < 0) return;
  (void)UnassignOfficerPost(officer, this);
}

void CDominyCommandAppointmentCtrlWindow::OnRemoveMessage(void* window) {
  if (window == nullptr) return;
  static_cast<CDominyCommandAppointmentCtrlWindow*>(window)->AnswerRemoveMessage(GetCurFrameMessageResult());
}

void CDominyCommandAppointmentCtrlWindow::OnCandidateEvent(int32_t code) {
  CDominyCommandAppointmentBushouSel* selection = CandidateSelection();
  if (selection == nullptr) return;
  if (code == kCodeDecide) {
    const int32_t chosen = selection->list.GetCurrentItem();
    // AppointPrefect records its change in `prefect` so that OnLandEvent can undo it. The other
    // two posts need no such record, as no further step follows them.
    const bool taken = step == kAppointmentStepPrefect
                           ? AppointPrefect(&prefect, chosen)
                           : AppointMarshalOrStrategist(prefect.influence,
                                                        step == kAppointmentStepMarshal ? kAppointmentMarshalRow
                                                                                        : kAppointmentStrategistRow,
                                                        chosen, snapshots[0]);
    if (!taken) return;
    if (step != kAppointmentStepPrefect) {
      BackToPosts();
      return;
    }
    prefectWindow.Open(0, 0, 0);
    // Both the land states and `placedOfficer` must be in place before the land selection opens:
    // its Open reads them to mark the selectable lands and find the officer's present land.
    FillAppointLandStates(prefectWindow.landStates, prefect.influence, chosen);
    prefectWindow.landSel.placedOfficer = chosen;
    prefectWindow.landSel.Open(1, 0, 0);
    SetInputChild(&prefectWindow.landSel);
    step = kAppointmentStepLand;
    return;
  }
  if (code == kCodeCancel) {
    BackToPosts();
    return;
  }
  if (code >= kCodeFirstMove && code <= kCodeLastMove) {
    // The detail keeps its present mode and changes only the officer.
    selection->detail.Show(selection->list.GetCurrentItem(), selection->detail.mode);
  }
}

void CDominyCommandAppointmentCtrlWindow::OnLandEvent(int32_t code) {
  if (step != kAppointmentStepLand) return;
  if (code == kCodeDecide) {
    if (PlaceAppointedOfficer(prefect.influence, prefect.appointed, prefectWindow.landSel.map.cursorLand)) {
      BackToPosts();
    }
    return;
  }
  if (code != kCodeCancel) return;
  // Stepping back undoes the appointment before the candidates are configured again, so the list
  // is built on the restored posts. SetPrefectTarget gets the window's own stored values, which
  // still describe the post as it was chosen.
  prefectWindow.landSel.Open(0, 0, 0);
  (void)UndoPrefectAppointment(&prefect);
  prefectWindow.SetPrefectTarget(prefectWindow.prefectOfficer, prefectWindow.startPosition);
  prefectWindow.Open(1, 0, 0);
  SetInputChild(&prefectWindow);
  step = kAppointmentStepPrefect;
}

// Refills the rows alone; unlike Refresh, it leaves the current snapshot as it was.
void RefreshInfluenceMemberList(CDominyCommandAppointmentCtrlWindow* window) {
  if (window == nullptr) return;
  FillAppointmentPostRows(&window->postRows, window->prefect.influence);
}

bool UnassignOfficerPost(int32_t officer, CDominyCommandAppointmentCtrlWindow* window) {
  if (window == nullptr || !RemoveOfficerFromPost(window->prefect.influence, officer, window->snapshots[0])) {
    return false;
  }
  RefreshInfluenceMemberList(window);
  return true;
}
