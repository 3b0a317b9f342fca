/*
 * Runs three steps of building a facility: choosing a location on a land, choosing an option, and
 * choosing the facility itself. Each step owns a window, opens it through OpenPlantStepWindow and
 * gets its events back through a small forwarding function. The steps pass data on through the
 * owner's elementResults: the location step reads the land one place back, and the facility step
 * reads the location one place back and the land two places back. The first two steps finish
 * through FinishPlantStepWindow; the facility step has its own ending because it closes two
 * windows and records a cost.
 */
#include "game/realm/commands/dominy_cmd_elem_plant.h"

#include "game/realm/commands/dominy_cmd_select.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/realm_front_lists.h"

namespace {

constexpr float kLocationWindowX = 97.0f;
constexpr float kLocationWindowY = 136.0f;
// Both plant windows open with kind 1 and close to the inactive kind.
constexpr int32_t kPlantWindowOpen = 1;
constexpr int32_t kPlantWindowClosed = 19;
constexpr int32_t kPlantLands = 24;
constexpr int32_t kSlotExtraId = 0;
constexpr int32_t kPlantExtraId = 1;
constexpr float kPlantWindowX = 93.0f;
constexpr float kPlantWindowY = 136.0f;
constexpr float kExplainWindowX = 667.0f;
constexpr float kExplainWindowY = 136.0f;
// The facility list closes with kind 18, its explanation with the
// inactive kind.
constexpr int32_t kPlantListClosed = 18;

void OnPlantLocationWindowEvent(void* step, int32_t code) {
  if (step != nullptr) static_cast<CDominyCmdElemPlantLocation*>(step)->OnWindowEvent(code);
}

void OnHandleWindowEvent(void* step, int32_t code) {
  if (step != nullptr) static_cast<CDominyCmdElemHandle*>(step)->OnWindowEvent(code);
}

void OnPlantWindowEvent(void* step, int32_t code) {
  if (step != nullptr) static_cast<CDominyCmdElemPlant*>(step)->OnWindowEvent(code);
}

void OpenPlantStepWindow(CDominyCmdElemBase* step, CDominyWindowBase* window) {
  window->Activate(kPlantWindowOpen);
  step->stepWindow.SetInputChild(window);
}

// Decide and cancel close the window; cancel leaves the step, decide has
// `write` fill the step's result (when the step has one) and confirms.
template <typename Write>
void FinishPlantStepWindow(CDominyCmdElemBase* step, CDominyWindowBase* window, int32_t code, Write write) {
  // Other codes, cursor moves included, are ignored by the steps that end here.
  if (code != kStepEventDecide && code != kStepEventCancel) return;
  window->Deactivate(kPlantWindowClosed);
  if (code == kStepEventCancel) {
    step->BackOutOfStep();
    return;
  }
  // Without an owner or a valid index nothing is written, yet the step is still confirmed. The
  // write comes first so that the result is complete when ConfirmStep runs.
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
  // Without the option, or as the first step, the step keeps the land it already had. An index of
  // 0 must not get through, since it would read elementResults[-1].
  if (HasStepOption(kPlantLocationOptionPreviousLand) && owner != nullptr && stepIndex > 0 &&
      stepIndex < kCommandSteps) {
    land = owner->elementResults[stepIndex - 1].land;
  }
  // A land outside 0..23 leaves the window with its former land and locations.
  if (land >= 0 && land < kPlantLands) {
    window.land = land;
    window.FillPlantLocations();
  }
}

void CDominyCmdElemPlantLocation::Activate() { OpenPlantStepWindow(this, &window); }

void CDominyCmdElemPlantLocation::OnWindowEvent(int32_t code) {
  FinishPlantStepWindow(this, &window, code, [this](ElementResult* result) {
    // The facility step's Enter reads these two back as locationSlot and locationValue, so both
    // sides must use the same fields.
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

void CDominyCmdElemPlant::SetUp() {
  window.x = kPlantWindowX;
  window.y = kPlantWindowY;
  window.eventTarget = this;
  window.eventHandler = &OnPlantWindowEvent;
  explainWindow.x = kExplainWindowX;
  explainWindow.y = kExplainWindowY;
  stepWindow.AddChild(&window);
  stepWindow.AddChild(&explainWindow);
}

void CDominyCmdElemPlant::Enter() {
  // Reset on every entry so that values from an earlier pass do not survive when there is no
  // previous step to read.
  locationSlot = -1;
  locationValue = -1;
  landUnderAttack = false;
  if (owner != nullptr && stepIndex > 0 && stepIndex < kCommandSteps) {
    const ElementResult& location = owner->elementResults[stepIndex - 1];
    locationSlot = location.extraIds[kSlotExtraId];
    locationValue = location.value;
    // At stepIndex 2 the location comes from result 1 and the land from result 0. At stepIndex 1
    // there is no result two places back, so landUnderAttack stays false.
    if (stepIndex > 1) {
      const int32_t land = owner->elementResults[stepIndex - 2].land;
      landUnderAttack = land >= 0 && land < kPlantLands && IsFrontAgainstLandOpen(land);
    }
  }
  // Must be set before BuildPlantList for the list to be built with the current refusal, and the
  // explanation follows because it depends on the cursor in the new list.
  window.kind7Refused = landUnderAttack ? 1 : 0;
  window.BuildPlantList();
  ExplainCursorPlant();
}

void CDominyCmdElemPlant::Activate() {
  // Without a facility to build there is nothing to explain; the row
  // before the first explanation belongs to another table.
  if (window.CursorPlant() >= 0) explainWindow.Activate(kPlantWindowOpen);
  OpenPlantStepWindow(this, &window);
}

void CDominyCmdElemPlant::ExplainCursorPlant() {
  const int32_t plant = window.CursorPlant();
  // On a negative plant the explanation keeps its last valid row.
  if (plant >= 0) explainWindow.plant = plant;
}

void CDominyCmdElemPlant::OnWindowEvent(int32_t code) {
  // Cursor codes only move the explanation along; the choice itself is read when decide arrives.
  if (code >= kStepEventCursorFirst && code <= kStepEventCursorLast) {
    ExplainCursorPlant();
    return;
  }
  if (code != kStepEventDecide && code != kStepEventCancel) return;
  window.Deactivate(kPlantListClosed);
  explainWindow.Deactivate(kPlantWindowClosed);
  if (code == kStepEventCancel) {
    BackOutOfStep();
    return;
  }
  const int32_t plant = window.CursorPlant();
  // A plant outside 0..kPlantKinds - 1 costs three zeros, which keeps the index into window.costs
  // in range.
  const CounterBlock cost = plant >= 0 && plant < kPlantKinds ? window.costs[plant] : CounterBlock{0, 0, 0};
  const int32_t amounts[kCommandPurseAmounts] = {cost.counter0, cost.counter1, cost.counter2};
  // The owner is cast to CDominyCmdSelect without a runtime check, so the kind 0 test has to come
  // first. The cost is assigned, not added, so deciding again replaces the earlier facility's
  // cost.
  if (owner != nullptr && owner->kind == 0) {
    CDominyCmdSelect* selection = static_cast<CDominyCmdSelect*>(owner);
    for (int32_t i = 0; i < kCommandPurseAmounts; ++i) selection->selectionCost[i] = amounts[i];
  }
  if (owner != nullptr && stepIndex >= 0 && stepIndex < kCommandSteps) {
    ElementResult& result = owner->elementResults[stepIndex];
    // The plant takes extra id 1, while the location step uses extra id 0 of its own result. The
    // amounts repeat the selection's cost, so the step's result carries it even when the owner is
    // of another kind.
    result.extraIds[kPlantExtraId] = plant;
    for (int32_t i = 0; i < kCommandPurseAmounts; ++i) result.amounts[i] = amounts[i];
  }
  ConfirmStep();
}
