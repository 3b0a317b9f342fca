#pragma once
// CDominyCommandAppointmentCtrlWindow: the appointment command's screen.
// It owns the post list, the marshal and strategist candidates, the
// prefect window and the shared help line, and runs the steps between
// them: the post list (step 0), a post's candidates (1 strategist, 2
// marshal, 3 a member post, 4 the land of a member post's new holder),
// 5 a member post holder's followers, and the end, done or cancelled, which runs
// the command's callback pair once. The changes go through the
// appointment rules (game/realm/prefect_appointment.h); the first
// snapshot, taken as the command began, puts everything back when the
// player cancels.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/realm/prefect_appointment.h"
#include "game/realm/screens/dominy_command_appoint_minion_sel.h"
#include "game/realm/screens/dominy_command_appointment_bushou_sel.h"
#include "game/realm/screens/dominy_command_appointment_position_sel.h"
#include "game/ui/help_message_windows.h"
#include "game/ui/window.h"

// Steps of the window.
inline constexpr int32_t kAppointmentStepNone = -1;
inline constexpr int32_t kAppointmentStepPosts = 0;
inline constexpr int32_t kAppointmentStepStrategist = 1;
inline constexpr int32_t kAppointmentStepMarshal = 2;
inline constexpr int32_t kAppointmentStepPrefect = 3;
inline constexpr int32_t kAppointmentStepLand = 4;
inline constexpr int32_t kAppointmentStepMinions = 5;
inline constexpr int32_t kAppointmentStepCancelQuestion = 7;
// Texts and help messages of the post list.
inline constexpr int32_t kAppointmentNoCandidateText = 2380;
inline constexpr int32_t kAppointmentRemoveQuestionText = 2368;
inline constexpr int32_t kAppointmentHelpVacant = 333;
inline constexpr int32_t kAppointmentHelpPost = 261;
inline constexpr int32_t kAppointmentHelpMemberPost = 259;
inline constexpr int32_t kAppointmentHelpChoose = 260;
// Where the post list and the help line stand, and the list's kinds.
inline constexpr float kAppointmentPostListX = 97.0f;
inline constexpr float kAppointmentPostListY = 136.0f;
inline constexpr float kAppointmentHelpX = 96.0f;
inline constexpr int32_t kAppointmentPostListOpenKind = 5;
inline constexpr int32_t kAppointmentPostListCloseKind = 18;

class CDominyCommandAppointmentCtrlWindow : public CCtrlWindow {
 public:
  // Slot 14: not open, not cancelled, no prefect change recorded, both
  // snapshots empty; the children set up, added and placed, reporting to
  // this window, the post list the input child.
  void SetUp() override;
  // Slot 9: open with `show`: the post list opens on fresh rows and a
  // fresh current snapshot, step 0 and its help. Closed without. The
  // callback pair is not run.
  void Open(int32_t show, int32_t, int32_t) override;
  // The player leaves the window: `cancelled` kept for the owner, then the
  // owner's callback pair (once while open; a pair without an object is
  // not called).
  void Finish(bool cancelledByPlayer);
  // The answer to the window's cancel question: 2 (yes) puts the realm
  // back as the first snapshot holds it and finishes the window
  // cancelled, so nothing of the appointment stays and nothing is paid;
  // any other answer changes nothing.
  void AnswerCancelMessage(int32_t answer);
  // The frame's message callback of that question (object = the window).
  static void OnCancelMessage(void* window);
  bool IsOpen() const { return opened != 0; }
  bool IsCancelled() const { return cancelled != 0; }

  // The post list's events: 1 the cursor row's candidates (or system
  // text 2380 when there are none), 2 cancel (the first snapshot put
  // back and the window finished at once, without a question), 3 the
  // row's officer removed after question 2368, 4 the followers of the
  // row's member post holder, 11 done (the member posts confirmed into
  // the lord table), 13 and 14 the help follows the cursor.
  void OnPostEvent(int32_t code);
  // A post's candidate list: 1 the officer under its cursor takes the
  // post (a refused choice leaves the list open), 2 back to the posts,
  // 13..16 the detail follows the cursor.
  void OnCandidateEvent(int32_t code);
  // The land of a member post's new holder: 1 places him on the map's
  // cursor land when the rules allow it (else the map stays), 2 takes
  // the post change back and returns to the post's candidates.
  void OnLandEvent(int32_t code);
  // The followers window has ended: back to the posts.
  void OnMinionsClosed();
  // The answer to question 2368: 2 removes the cursor row's officer.
  void AnswerRemoveMessage(int32_t answer);
  static void OnRemoveMessage(void* window);
  // Step 0's help for the cursor row, 261 in the followers step, 260 while
  // a candidate list or the land map is open; other steps keep the line.
  void ShowStepHelp();
  // The rows and the current snapshot taken again.
  void Refresh();

  uint8_t opened = 0;
  uint8_t cancelled = 0;
  int32_t step = kAppointmentStepNone;
  PrefectAppointment prefect;
  // [0] as the command began, [1] as the post list last opened.
  AppointmentSnapshot snapshots[2];
  AppointmentPostRows postRows;
  CDominyCommandAppointmentPositionSel positionSel;
  CDominyCommandAppointmentPrefectWindow prefectWindow;
  CDominyCommandAppointmentBushouSel postSel;
  CDominyCommandAppointMinionSel minionSel;
  CSubStrKeyHelpMessageWindow helpWindow;
  // Question 2368 with the officer's name, kept while the message shows it.
  char removeQuestion[256] = {};

 private:
  void BackToPosts();
  CDominyCommandAppointmentBushouSel* CandidateSelection();
};

// The window's post list filled again for its influence (the player's, as
// the command set it; -1, every row vacant, without one). Nothing for null.
void RefreshInfluenceMemberList(CDominyCommandAppointmentCtrlWindow* window);
// Takes officer `officer` off his post in the window's influence by the
// appointment rules (RemoveOfficerFromPost): his new position is 6 when
// the snapshot the window took as the command began lists him at 6, else
// 5; then the window's post list is refreshed. False, nothing changed and
// nothing refreshed, for null or when he holds no post there.
bool UnassignOfficerPost(int32_t officer, CDominyCommandAppointmentCtrlWindow* window);
