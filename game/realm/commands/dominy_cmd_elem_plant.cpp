#include "game/realm/commands/dominy_cmd_elem_plant.h"

#include "game/realm/dominy_cmd_base.h"

namespace {

constexpr float kLocationWindowX = 97.0f;
constexpr float kLocationWindowY = 136.0f;
// Both plant windows open with kind 1 and close to the inactive kind.
constexpr int32_t kPlantWindowOpen = 1;
constexpr int32_t kPlantWindowClosed = 19;
constexpr int32_t kPlantLands = 24;
constexpr int32_t kSlotExtraId = 0;

void OnPlantLocationWindowEvent(void* step, int32_t code) {
  if (step != nullptr) static_cast<CDominyCmdElemPlantLocation*>(step)->OnWindowEvent(code);
}

void OnHandleWindowEvent(void* step, int32_t code) {
  if (step != nullptr) static_cast<CDominyCmdElemHandle*>(step)->OnWindowEvent(code);
}

void OpenPlantStepWindow(CDominyCmdElemBase* step, CDominyWindowBase* window) {
  window->Activate(kPlantWindowOpen);
  step->stepWindow.SetInputChild(window);
}

// Decide and cancel close the window; cancel leaves the step, decide has
// `write` fill the step's result (when the step has one) and confirms.
template <typename Write>
void FinishPlantStepWindow(CDominyCmdElemBase* step, CDominyWindowBase* window, int32_t code, Write write) {
  if (code != kStepEventDecide && code != kStepEventCancel) return;
  window->Deactivate(kPlantWindowClosed);
  if (code == kStepEventCancel) {
    step->BackOutOfStep();
    return;
  }
  if (step->owner != nullptr && step->stepIndex >= 0 && step->stepIndex < kCommandSteps) {
    write(&step->owner->elementResults[step->stepIndex]);
  }
  step->ConfirmStep();
}

}  // namespace

void CDominyCmdElemPlantLocation::SetUp() {
  stepWindow.AddChild(&window);
  window.eventTarget = this;
  window.eventHandler = &OnPlantLocationWindowEvent;
  window.x = kLocationWindowX;
  window.y = kLocationWindowY;
}

void CDominyCmdElemPlantLocation::Enter() {
  if (HasStepOption(kPlantLocationOptionPreviousLand) && owner != nullptr && stepIndex > 0 &&
      stepIndex < kCommandSteps) {
    land = owner->elementResults[stepIndex - 1].land;
  }
  if (land >= 0 && land < kPlantLands) {
    window.land = land;
    window.FillPlantLocations();
  }
}

void CDominyCmdElemPlantLocation::Activate() { OpenPlantStepWindow(this, &window); }

void CDominyCmdElemPlantLocation::OnWindowEvent(int32_t code) {
  FinishPlantStepWindow(this, &window, code, [this](ElementResult* result) {
    result->extraIds[kSlotExtraId] = window.cursor;
    result->value = window.CursorKind();
  });
}

void CDominyCmdElemHandle::SetUp() {
  stepWindow.AddChild(&window);
  window.eventTarget = this;
  window.eventHandler = &OnHandleWindowEvent;
}

void CDominyCmdElemHandle::Activate() { OpenPlantStepWindow(this, &window); }

void CDominyCmdElemHandle::OnWindowEvent(int32_t code) {
  FinishPlantStepWindow(this, &window, code, [this](ElementResult* result) { result->choice = window.CursorOption(); });
}
