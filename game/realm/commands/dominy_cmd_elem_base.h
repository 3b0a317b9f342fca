#pragma once
// CDominyCmdElemBase: the base of every selection step of a selection
// command (choose an officer, an influence, a land, amounts, battle
// officers...): its owner and place in the selection, its panels, the three
// callbacks to the selection and its control window with the key help.
//
// Sections: callbacks, the step.
//
// The selection builds each step in one of its own 512 KiB areas, sets it
// up once and then, each time the step becomes current, calls Enter (going
// forward only) and Activate. The step tells the selection through
// ConfirmStep and BackOutOfStep.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/ui/help_message_windows.h"
#include "game/ui/window.h"

class CDominyCmdBase;

inline constexpr int32_t kStepPanels = 3;
// Panel kinds outside 0..7 are no panel.
inline constexpr int32_t kLastPanelKind = 7;
// The list events a step's window reports (the list windows' codes).
inline constexpr int32_t kStepEventDecideCheck = 0;
inline constexpr int32_t kStepEventDecide = 1;
inline constexpr int32_t kStepEventCancel = 2;
inline constexpr int32_t kStepEventPanelButton = 3;
inline constexpr int32_t kStepEventCursorFirst = 13;
inline constexpr int32_t kStepEventCursorLast = 16;
// The text an empty list shows before the player goes back.
inline constexpr int32_t kStepEmptyListText = 2380;
// Screen-guide entries: at most one panel, panels with the panel button.
inline constexpr int32_t kStepGuideSinglePanel = 19;
inline constexpr int32_t kStepGuidePanels = 289;
// Where the key-help window stands.
inline constexpr float kKeyHelpX = 88.0f;
inline constexpr float kKeyHelpY = 599.0f;
// The key help's cursor goes inactive when its step is left.
inline constexpr int32_t kKeyHelpInactive = 19;

class CDominyCmdElemBase {
 public:
  explicit CDominyCmdElemBase(int32_t stepClassKind_) : stepClassKind(stepClassKind_) {}
  virtual ~CDominyCmdElemBase() = default;
  CDominyCmdElemBase(const CDominyCmdElemBase&) = delete;
  CDominyCmdElemBase& operator=(const CDominyCmdElemBase&) = delete;

  // Once after construction: the step's windows registered and placed.
  virtual void SetUp() {}
  virtual void End() {}
  // Each time the step becomes current going forward.
  virtual void Enter() {}
  // Each time the step becomes current, forward or back.
  virtual void Activate() {}

  // SetUp, then the key-help window placed and added to stepWindow.
  void SetUpStep();
  // The decided callback, then the key help let go.
  void ConfirmStep();
  // The cancelled callback, then the key help let go.
  void BackOutOfStep();
  // Bit n of the step's option mask in the command's definition; false
  // without the row or for a step index above 2.
  bool HasStepOption(int32_t n) const;
  // The panel kinds in 0..7 counted into panelCount, and the screen guide
  // that goes with that count.
  void CountPanels();

  // The common reaction to an event of the step's window: a refused line's
  // reason on the decide check; decide and cancel hide the window and the
  // panel, decide stores the choice first, then the step is confirmed or
  // left; the panel button shows the next panel; a cursor move stores the
  // line's choice, refreshes the panels and the rate.
  void HandleStepEvent(int32_t code);
  // An empty list: system text 2380 shown, and its confirmation takes the
  // player back out of the step.
  void ReportEmptyList();

  // --- what each step class answers for the common protocol
  // The step's list or select window; null when it has none.
  virtual CDominyWindowBase* StepListWindow() { return nullptr; }
  // The choice under the cursor written into the step's element result.
  virtual void StoreChoice() {}
  // The system text row of why the line under the cursor is refused; -1
  // when it is not.
  virtual int32_t RefusalText() const { return -1; }
  // The panel of kind panelKinds[currentPanel] shown or hidden.
  virtual void ShowPanel(bool /*show*/) {}
  // The panels brought up to date with the choice under the cursor.
  virtual void RefreshPanels() {}

  CDominyCmdBase* owner = nullptr;
  int32_t commandId = -1;
  int32_t stepIndex = -1;
  int32_t helpMessage = -1;
  int32_t panelKinds[kStepPanels] = {-1, -1, -1};
  int32_t currentPanel = 0;
  int32_t panelCount = 0;
  int32_t stepClassKind;
  WindowHandler decided;
  WindowHandler cancelled;
  WindowHandler rateChanged;
  CCtrlWindow stepWindow;
  CSubKeyHelpMessageWindow keyHelpWindow;
};
