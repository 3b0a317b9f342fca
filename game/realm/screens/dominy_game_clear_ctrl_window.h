#pragma once
// The game-clear screen's control: the chain of yes/no questions that
// follows a won realm game. It offers to store the player's edit officer,
// then officer 1700, into an edit officer slot (through the store
// control), then asks the save question: a yes saves the system data
// (the save control) and ends the screen once the save is written (a
// failed save asks the save question again); a no asks whether to end,
// and a no to that asks the save again.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/realm/screens/dominy_store_edit_bushou_ctrl.h"
#include "game/ui/window.h"

// System text rows of the chain's questions.
inline constexpr int32_t kGameClearStorePlayerRow = 1348;
inline constexpr int32_t kGameClearStore1700Row = 1353;
inline constexpr int32_t kGameClearSaveRow = 1354;
inline constexpr int32_t kGameClearEndRow = 1355;
// The edit-officer table entries that carry the two offered officers.
inline constexpr int32_t kGameClearPlayerRecord = 1198;
inline constexpr int32_t kGameClear1700Record = 1199;
// Player-made officers of the realm.
inline constexpr int32_t kGameClearEditOfficerFirst = 850;
inline constexpr int32_t kGameClearEditOfficerLast = 2049;

// The system data save of a cleared game. Its owner pair
// (userData/callback) is called once when the save is over, whatever its
// outcome, and then cleared.
class CDominyGameClearSaveCtrl : public CCtrlWindow {
 public:
  // Slot 14: idle (done).
  void SetUp() override;
  // Slot 17: a start the shell refused is tried again; a running save is
  // stepped (StepSaveRequest) and, once over, reported to the owner.
  void OnUpdate() override;

  // 1 while no save runs.
  uint8_t done = 1;
  // 1 while the start waits for the shell to take it.
  uint8_t starting = 0;
  // 1 once the last save is over and written; 0 while none has ended
  // or when it failed.
  uint8_t saved = 0;
};

// The save of the cleared game: the realm's unlocks merged into the live
// progress copy (MergeRealmUnlocks), then the system data save started
// through the shell's save request (kind 0, slot 256), the live copy
// committed as the saved one just before. When the shell cannot take it on
// this step, the control's update tries again, committing the live copy
// again. Nothing for null.
void StartGameClearSave(CDominyGameClearSaveCtrl* control);

class CDominyGameClearCtrlWindow : public CCtrlWindow {
 public:
  // The store control set up and added; the pending words from the realm:
  // the player officer when it is an edit officer (else -1), and 1700.
  void SetUp() override;
  void TearDown() override;

  // Asks the first question still due: row 1348 while the player officer
  // is pending, row 1353 while 1700 is pending and in play (each with its
  // record on the store control's preview), else row 1354.
  void AskNextQuestion();
  // Row 1354, answered into OnGameClearSaveAnswer.
  void AskGameClearSave();
  // Row 1355, answered into OnEndQuestionAnswered.
  void AskGameClearEnd();

  // The store control's listener: the control gives up the store control,
  // releases the help message and goes on with the chain.
  void OnStoreEditBushouEnd();
  // Row 1355 closed: yes ends the screen through the owner listener
  // (userData/callback), no asks the save again, anything else nothing.
  void OnEndQuestionAnswered();
  // Rows 1348 and 1353 closed: yes opens the store control on the
  // officer's record, no closes the preview and goes on with the chain;
  // either way the question is not asked again.
  void OnStoreQuestionAnswered();
  // Row 1354 closed: yes starts the save (StartGameClearSave) with this
  // control as the save control's owner (OnSaveEnded); no asks
  // AskGameClearEnd; anything else nothing.
  void OnGameClearSaveAnswer();
  // The save control's end: a written save reaches this control's own
  // owner listener when one is set; a failed one asks row 1354 again.
  void OnSaveEnded();

  CDominyGameClearSaveCtrl save;
  CDominyStoreEditBushouCtrl store;
  // The officers still to offer for the store, -1 once asked.
  int32_t pendingPlayer = -1;
  int32_t pending1700 = -1;

 private:
  // Opens system text `row` as a yes/no question answered into `answer`.
  void Ask(int32_t row, void (*answer)(void* control));
  // The pending word that the open store question is about, and its record.
  int32_t* askedWord = nullptr;
  int32_t askedRecord = -1;
};
