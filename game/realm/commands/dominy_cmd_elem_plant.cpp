#include "game/realm/commands/dominy_cmd_elem_plant.h"

#include "game/realm/dominy_cmd_base.h"

namespace {

constexpr float kLocationWindowX = 97.0f;
constexpr float kLocationWindowY = 136.0f;
// Both plant windows open with kind 1 and close to the inactive kind.
constexpr int32_t kLocationOpen = 1;
constexpr int32_t kLocationClosed = 19;
constexpr int32_t kPlantLands = 24;
constexpr int32_t kSlotExtraId = 0;

void OnPlantLocationWindowEvent(void* step, int32_t code) {
  if (step != nullptr) static_cast<CDominyCmdElemPlantLocation*>(step)->OnWindowEvent(code);
}

void OnHandleWindowEvent(void* step, int32_t code) {
  if (step != nullptr) static_cast<CDominyCmdElemHandle*>(step)->OnWindowEvent(code);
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

void CDominyCmdElemPlantLocation::Activate() {
  window.Activate(kLocationOpen);
  stepWindow.SetInputChild(&window);
}

void CDominyCmdElemPlantLocation::OnWindowEvent(int32_t code) {
  if (code != kStepEventDecide && code != kStepEventCancel) return;
  window.Deactivate(kLocationClosed);
  if (code == kStepEventCancel) {
    BackOutOfStep();
    return;
  }
  if (owner != nullptr && stepIndex >= 0 && stepIndex < kCommandSteps) {
    ElementResult& result = owner->elementResults[stepIndex];
    result.extraIds[kSlotExtraId] = window.cursor;
    result.value = window.CursorKind();
  }
  ConfirmStep();
}

void CDominyCmdElemHandle::SetUp() {
  stepWindow.AddChild(&window);
  window.eventTarget = this;
  window.eventHandler = &OnHandleWindowEvent;
}

void CDominyCmdElemHandle::Activate() {
  window.Activate(kLocationOpen);
  stepWindow.SetInputChild(&window);
}

void CDominyCmdElemHandle::OnWindowEvent(int32_t code) {
  if (code != kStepEventDecide && code != kStepEventCancel) return;
  window.Deactivate(kLocationClosed);
  if (code == kStepEventCancel) {
    BackOutOfStep();
    return;
  }
  if (owner != nullptr && stepIndex >= 0 && stepIndex < kCommandSteps) {
    owner->elementResults[stepIndex].choice = window.CursorOption();
  }
  ConfirmStep();
}
