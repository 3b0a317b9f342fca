/*
 * Passes the window's accept and cancel to the step: an accept stores the request id and confirms,
 * a cancel closes the window and backs out. SetUp wires both listeners, so it must run before
 * Activate opens the window.
 */
#include "game/realm/commands/dominy_cmd_elem_request.h"

#include "game/realm/dominy_cmd_base.h"

namespace {

void OnRequestAccepted(void* step) {
  if (step != nullptr) static_cast<CDominyCmdElemRequest*>(step)->OnAccept();
}

void OnRequestCancelled(void* step) {
  if (step != nullptr) static_cast<CDominyCmdElemRequest*>(step)->OnCancel();
}

}  // namespace

void CDominyCmdElemRequest::SetUp() {
  stepWindow.AddCtrlChild(&window);
  window.SetUp();
  window.acceptListener = WindowHandler{this, &OnRequestAccepted};
  window.cancelListener = WindowHandler{this, &OnRequestCancelled};
}

void CDominyCmdElemRequest::Activate() {
  window.Open(1, 0, 0);
  stepWindow.SetInputChild(&window);
}

void CDominyCmdElemRequest::OnAccept() {
  const int32_t request = window.list.GetCurrentItem();
  // A list that lost its item under the message has nothing to take.
  if (request < 0 || request >= kRequestIds) return;
  window.Open(0, 0, 0);
  // Without an owner or a valid step index the id is not stored, yet the step is still confirmed.
  if (owner != nullptr && stepIndex >= 0 && stepIndex < kCommandSteps) {
    owner->elementResults[stepIndex].extraIds[kRequestExtraId] = request;
  }
  ConfirmStep();
}

void CDominyCmdElemRequest::OnCancel() {
  window.Open(0, 0, 0);
  BackOutOfStep();
}
