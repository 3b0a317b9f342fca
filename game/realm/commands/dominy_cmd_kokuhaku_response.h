#pragma once
// The confession answer: the player picks one of the officers who have
// confessed to him from the answer window, which his controller runs;
// the chosen officer becomes the player's second officer and the answer
// event, chosen by both positions, follows. Cancelling (or a realm
// without a frame to show the window on) ends the command cancelled.
//
// Sections: the table, the controller, the command.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

#include "game/realm/dominy_cmd_base.h"
#include "game/realm/screens/kokuhaku_response_window.h"
#include "game/ui/window.h"

inline constexpr int32_t kCommandKindKokuhakuResponse = 14;
// The answer's event when the two serve one influence, and for a pair of
// positions the table does not hold.
inline constexpr int32_t kConfessionAnswerEventDefault = 448;

// -------------------------------------------------------------------- the table
// The event of an answer by a player of position `playerPosition` to an
// officer of position `chosenPosition` (448 for any other pair).
int32_t GetConfessionAnswerEvent(int32_t playerPosition, int32_t chosenPosition);

// --------------------------------------------------------------- the controller
// States: 0 open the window, 1 wait for it to finish, 3 report to the
// owner, 4 done.
inline constexpr int32_t kAnswerStateOpen = 0;
inline constexpr int32_t kAnswerStateWaiting = 1;
inline constexpr int32_t kAnswerStateReport = 3;
inline constexpr int32_t kAnswerStateDone = 4;

class CDominyCmdKokuhakuResponseCtrl : public CCtrlWindow {
 public:
  CDominyCmdKokuhakuResponseCtrl() = default;
  CDominyCmdKokuhakuResponseCtrl(const CDominyCmdKokuhakuResponseCtrl&) = delete;
  CDominyCmdKokuhakuResponseCtrl& operator=(const CDominyCmdKokuhakuResponseCtrl&) = delete;

  // Slot 14: the window set up, its listener (the cancel) closing it, the
  // window the child and the input child; nothing selected.
  void SetUp() override;
  // Slot 17: a pending state taken first, then one step of the states.
  void OnUpdate() override;
  void OnDraw() override {}
  void OnDrawLate() override {}
  // The window's listener: the window closed and no longer pending.
  void CloseListWindow();

  CDominyKokuhakuResponseCtrlWindow listWindow;
  uint8_t closed = 0;
  uint8_t decided = 0;
  int32_t answerState = kAnswerStateOpen;
  int32_t nextState = -1;
  uint8_t selected = 0;
  int32_t chosenOfficer = -1;
  // Called in state 3: the command and FinishConfessionAnswer.
  WindowHandler owner;
  // The window is open and its end not yet seen.
  uint8_t windowPending = 0;
};

// ------------------------------------------------------------------ the command
class CDominyCmdKokuhakuResponse : public CDominyCmdBase {
 public:
  CDominyCmdKokuhakuResponse() : CDominyCmdBase(kCommandKindKokuhakuResponse) {}
  ~CDominyCmdKokuhakuResponse() override;
  CDominyCmdKokuhakuResponse(const CDominyCmdKokuhakuResponse&) = delete;
  CDominyCmdKokuhakuResponse& operator=(const CDominyCmdKokuhakuResponse&) = delete;

  // The controller set up and put on the current frame with the answer as
  // its owner; without a frame the answer is taken at once (nothing
  // chosen: cancelled).
  void Execute() override;

  CDominyCmdKokuhakuResponseCtrl ctrl;
};

// The controller's owner callback (object = the command). With an officer
// chosen: he becomes the second officer and the answer event is armed
// (the chosen officer, flag 0), the command ended; without: ended and
// cancelled. Then the controller leaves the frame.
void FinishConfessionAnswer(void* command);
