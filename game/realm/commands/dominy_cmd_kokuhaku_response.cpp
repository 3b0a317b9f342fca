/*
 * Shows a window of officers on the current frame, waits for the player's pick and ends the
 * command with a follow-up event or as cancelled. Execute attaches the controller, whose OnUpdate
 * runs one state at a time; the report state calls FinishConfessionAnswer, which reads selected
 * and chosenOfficer and detaches the controller. The controller is a member of the command, so the
 * frame must let go of it before the command dies, which the destructor sees to.
 */
#include "game/realm/commands/dominy_cmd_kokuhaku_response.h"

// Sections: the table, the controller, the command.

#include "game/app/frame.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kPositionRuler = 7;
constexpr int32_t kPositionWithoutInfluence = 9;

// Rows by the player's position: 0, 1 | 2..6 | 7 | 9; -1 for another.
int32_t AnswerPlayerGroup(int32_t position) {
  if (position == 0 || position == 1) return 0;
  if (position >= 2 && position <= 6) return 1;
  if (position == kPositionRuler) return 2;
  if (position == kPositionWithoutInfluence) return 3;
  return -1;
}

// Columns by the chosen officer's position: 0, 1 | 2..6 | 7, 8 | 9.
int32_t AnswerChosenGroup(int32_t position) {
  if (position == 0 || position == 1) return 0;
  if (position >= 2 && position <= 6) return 1;
  if (position == kPositionRuler || position == kPositionRuler + 1) return 2;
  if (position == kPositionWithoutInfluence) return 3;
  return -1;
}

// Rows are the player's group, columns the officer's: a player at 3 (row 1) and an officer at 8
// (column 2) give 494. A player at 8 has no row and gets the default 448, though an officer at 8
// has a column.
constexpr int32_t kAnswerEvents[4][4] = {
    {496, 497, 494, 493},
    {497, 497, 494, 493},
    {495, 495, 494, 493},
    {492, 492, 491, 491},
};

}  // namespace

// -------------------------------------------------------------------- the table

int32_t GetConfessionAnswerEvent(int32_t playerPosition, int32_t chosenPosition) {
  const int32_t row = AnswerPlayerGroup(playerPosition);
  const int32_t column = AnswerChosenGroup(chosenPosition);
  return row >= 0 && column >= 0 ? kAnswerEvents[row][column] : kConfessionAnswerEventDefault;
}

// --------------------------------------------------------------- the controller

void CDominyCmdKokuhakuResponseCtrl::SetUp() {
  listWindow.SetUp();
  SetWindowCallback(&listWindow, this,
                    [](void* ctrl) { static_cast<CDominyCmdKokuhakuResponseCtrl*>(ctrl)->CloseListWindow(); });
  if (!IsChild(&listWindow)) AddCtrlChild(&listWindow);
  SetInputChild(&listWindow);
  selected = 0;
  chosenOfficer = -1;
}

void CDominyCmdKokuhakuResponseCtrl::CloseListWindow() {
  // Lets repeated calls do nothing: the listener, the waiting state and FinishConfessionAnswer can
  // all get here for the same window.
  if (windowPending == 0) return;
  listWindow.Open(0, 0, 0);
  listWindow.SetFocusWindow(false);
  windowPending = 0;
}

void CDominyCmdKokuhakuResponseCtrl::OnUpdate() {
  // A state written to nextState takes effect at the following update, so opening, waiting and
  // reporting fall in separate updates; -1 means no change is pending.
  if (nextState >= 0) {
    answerState = nextState;
    nextState = -1;
  }
  switch (answerState) {
    case kAnswerStateOpen:
      listWindow.Open(1, 0, 0);
      // Only the frame's focus window hears the pad.
      listWindow.SetFocusWindow(true);
      windowPending = 1;
      nextState = kAnswerStateWaiting;
      break;
    case kAnswerStateWaiting:
      if (listWindow.finished != 0) {
        listWindow.finished = 0;
        closed = 1;
        decided = listWindow.accepted;
      }
      if (closed == 0) break;
      closed = 0;
      // A cancel has closed the window already; a confirmed answer has not.
      CloseListWindow();
      if (decided != 0) {
        const int32_t officer = listWindow.CurrentOfficer();
        // A confirmation that found no officer under the cursor answers
        // nobody rather than making -1 the second officer.
        if (IsOfficer(officer)) {
          selected = 1;
          chosenOfficer = officer;
        }
      }
      nextState = kAnswerStateReport;
      break;
    case kAnswerStateReport:
      // Set before the call, so a further update goes to the done state instead of reporting
      // twice.
      nextState = kAnswerStateDone;
      owner.Call();
      break;
    default: break;
  }
}

// ------------------------------------------------------------------ the command

CDominyCmdKokuhakuResponse::~CDominyCmdKokuhakuResponse() {
  CFrame* frame = CurrentFrame();
  if (frame != nullptr && frame->FindWindow(&ctrl)) frame->DetachWindow(&ctrl);
}

void CDominyCmdKokuhakuResponse::Execute() {
  ctrl.SetUp();
  CFrame* frame = CurrentFrame();
  // A frame whose child slots are all taken would never step the
  // controller and the command would wait for ever: it ends as without one.
  if (frame == nullptr || frame->AttachWindow(&ctrl) >= kFrameWindowSlots) {
    // SetUp has just cleared selected, so this direct call takes the cancelled branch.
    FinishConfessionAnswer(this);
    return;
  }
  ctrl.owner = WindowHandler{this, &FinishConfessionAnswer};
}

void FinishConfessionAnswer(void* object) {
  auto* command = static_cast<CDominyCmdKokuhakuResponse*>(object);
  if (command == nullptr) return;
  CDominyCmdKokuhakuResponseCtrl& ctrl = command->ctrl;
  if (ctrl.selected != 0) {
    const int32_t chosen = ctrl.chosenOfficer;
    SetSecondOfficer(chosen);
    const int32_t playerPosition = GetOfficerPosition(GetPlayerOfficerIndex());
    // A player at position 9 is never taken to share the officer's influence, even if the two
    // values are equal; the table's last row decides for him.
    const bool sameInfluence =
        playerPosition != kPositionWithoutInfluence && GetPlayerOfficerValue() == GetOfficerInfluence(chosen);
    const int32_t event = sameInfluence ? kConfessionAnswerEventDefault
                                        : GetConfessionAnswerEvent(playerPosition, GetOfficerPosition(chosen));
    ArmFollowUpEvent(command, event, chosen, -1, -1, 0);
    command->ended = 1;
  } else {
    command->ended = 1;
    command->cancelled = 1;
  }
  ctrl.CloseListWindow();
  CFrame* frame = CurrentFrame();
  // The lookup is needed because Execute can call this when the controller did not get a place on
  // the frame.
  if (frame != nullptr && frame->FindWindow(&ctrl)) frame->DetachWindow(&ctrl);
}
