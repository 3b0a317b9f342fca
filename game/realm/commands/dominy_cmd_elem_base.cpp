#include "game/realm/commands/dominy_cmd_elem_base.h"

#include "game/realm/command_definition.h"

namespace {

// The key help's cursor goes inactive when its step is left.
constexpr int32_t kKeyHelpInactive = 19;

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
  return (ReadStepDescriptor(row, stepIndex).options >> n & 1u) != 0;
}

void CDominyCmdElemBase::CountPanels() {
  panelCount = 0;
  for (const int32_t kind : panelKinds) {
    if (kind >= 0 && kind <= kLastPanelKind) ++panelCount;
  }
}
