/*
 * Runs the part of a selection step that does not depend on what is being chosen: window events
 * come in as codes and end as stored choices, panel changes or calls back to the selection.
 * Derived steps supply the virtual hooks, and HandleStepEvent decides when they run. CountPanels
 * has to run before panel events arrive, since panelCount gates both the hiding and the cycling of
 * panels.
 */
#include "game/realm/commands/dominy_cmd_elem_base.h"

#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/command_definition.h"

namespace {

// The step's window closes with this kind on a decide or a cancel.
constexpr int32_t kStepWindowClose = 18;

CDominyCmdElemBase* Self(void* step) { return static_cast<CDominyCmdElemBase*>(step); }

}  // namespace

void CDominyCmdElemBase::SetUpStep() {
  SetUp();
  keyHelpWindow.x = kKeyHelpX;
  keyHelpWindow.y = kKeyHelpY;
  stepWindow.AddChild(&keyHelpWindow);
}

void CDominyCmdElemBase::ConfirmStep() {
  if (decided.object != nullptr) decided.Call();
  keyHelpWindow.Deactivate(kKeyHelpInactive);
}

void CDominyCmdElemBase::BackOutOfStep() {
  if (cancelled.object != nullptr) cancelled.Call();
  keyHelpWindow.Deactivate(kKeyHelpInactive);
}

bool CDominyCmdElemBase::HasStepOption(int32_t n) const {
  const WorkRecord220* row = GetCommandDefinition(commandId);
  if (row == nullptr || stepIndex < 0 || stepIndex > 2 || n < 0 || n > 31) return false;
  // The shift is done before the mask: n = 4 with options 0x10 gives 0x10 >> 4 = 1, so true.
  return (ReadStepDescriptor(row, stepIndex).options >> n & 1u) != 0;
}

void CDominyCmdElemBase::CountPanels() {
  panelCount = 0;
  for (const int32_t kind : panelKinds) {
    if (kind >= 0 && kind <= kLastPanelKind) ++panelCount;
  }
  SetScreenGuide(panelCount > 1 ? kStepGuidePanels : kStepGuideSinglePanel, 0, -1);
}

void CDominyCmdElemBase::HandleStepEvent(int32_t code) {
  if (code == kStepEventDecideCheck) {
    const int32_t text = RefusalText();
    if (text >= 0) (void)OpenFrameMessageAndWait(GetSystemText(text), 0, 0, nullptr);
    return;
  }
  if (code == kStepEventDecide || code == kStepEventCancel) {
    if (CDominyWindowBase* window = StepListWindow()) window->Deactivate(kStepWindowClose);
    if (panelCount > 0) ShowPanel(false);
    if (code == kStepEventDecide) {
      // The choice is written before the decided callback runs, so the selection finds it in place
      // when it is told.
      StoreChoice();
      ConfirmStep();
    } else {
      BackOutOfStep();
    }
    return;
  }
  if (code == kStepEventPanelButton) {
    if (panelCount <= 1) return;
    ShowPanel(false);
    // With two panels the index goes 0, 1, 0. The old panel is hidden before the index moves,
    // because ShowPanel works from currentPanel.
    currentPanel = (currentPanel + 1) % panelCount;
    ShowPanel(true);
    return;
  }
  if (code >= kStepEventCursorFirst && code <= kStepEventCursorLast) {
    StoreChoice();
    RefreshPanels();
    if (rateChanged.object != nullptr) rateChanged.Call();
  }
}

void CDominyCmdElemBase::ReportEmptyList() {
  (void)OpenFrameMessageAndWait(GetSystemText(kStepEmptyListText), 0, 0, nullptr);
  SetCurFrameMessageCallback(this, [](void* step) { Self(step)->BackOutOfStep(); });
}
