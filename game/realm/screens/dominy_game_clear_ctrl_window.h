#pragma once
// The game-clear screen's control: the chain of yes/no questions that
// follows a won realm game. It offers to store the player's edit officer,
// then officer 1700, into an edit officer slot (through the store
// control), then asks the save question; its answer (the save itself is
// not held here) asks whether to end, and a no to that asks the save
// again.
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
  // Row 1354, answered into OnSaveQuestionAnswered.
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
  // Row 1354 closed: yes or no asks AskGameClearEnd (no save is held
  // here to run on a yes); anything else nothing.
  void OnSaveQuestionAnswered();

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
