/*
 * Keeps a window's buttons in a chain, steps and draws them in chain order, and turns pad input
 * into focus moves, decides and cancels. Link ties a button to the manager through `owner` and
 * `link`, and Clear undoes that. Pad input enters at DispatchWindowInput: cursor bits go through
 * StepFocus, FindNextFocus and MoveFocus to SetFocus, everything else to HandleButtonDecide. The
 * lock stops both input and focus moves, while the update and draw passes go on.
 */
#include "game/ui/button_manager.h"

#include "engine/core/pad_state_block.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

// Sections: the manager, focus, pad input.

namespace {

bool IsFocusable(const CButton* button) { return (button->flags & kButtonSkipped) == 0; }

// The cast holds because Link, which builds the chain, takes only CButton objects.
CButton* NextButton(const CButton* button) { return static_cast<CButton*>(button->next); }

// The first focusable button from `from` on, or null.
CButton* FirstFocusableFrom(CButton* from) {
  for (CButton* b = from; b != nullptr; b = NextButton(b)) {
    if (IsFocusable(b)) return b;
  }
  return nullptr;
}

// The last focusable button from `from` up to, not including, `stop`.
CButton* LastFocusableBefore(CButton* from, const CButton* stop) {
  // The chain has no back pointers, so the previous button is found by walking from the front and
  // keeping the latest match. A null `stop` searches to the tail.
  CButton* found = nullptr;
  for (CButton* b = from; b != nullptr && b != stop; b = NextButton(b)) {
    if (IsFocusable(b)) found = b;
  }
  return found;
}

void MarkFocusArrived(CButton* button, bool silent) {
  button->flags |= kButtonFocused | kPadEventFocusArrived;
  // Clearing the bit, rather than just not setting it, also removes one left from an earlier
  // arrival.
  if (silent) button->flags &= ~kPadEventFocusArrived;
}

}  // namespace

// ---------------------------------------------------------------- the manager ---

void CButtonManagerBase::Init() {
  // Only forgets the chain: buttons still on it keep their `owner`, and Link would refuse them.
  // Clear is what detaches them.
  head = nullptr;
  frameCounter = 0;
  inputState = kButtonInputDone;
  built = 1;
  keepDecided = 0;
  focused = nullptr;
  locked = 0;
}

bool CButtonManagerBase::Link(CButton* button) {
  // A tail has no `next`, so only its owner tells that it sits in another
  // manager's chain.
  if (button == nullptr || button->next != nullptr || button->owner != nullptr) return false;
  CButton* tail = nullptr;
  for (CButton* b = head; b != nullptr; b = NextButton(b)) {
    // Catches a tail whose `owner` was cleared by CButton::Setup while it was still chained;
    // linking it again would point it at itself.
    if (b == button) return false;
    tail = b;
  }
  if (tail == nullptr) {
    head = button;
  } else {
    tail->next = button;
  }
  // Points at the slot, not at a copy of the pair, so a handler registered later with SetHandler
  // still reaches buttons linked earlier.
  button->link = &handlers[kButtonNotifyPair];
  button->owner = this;
  return true;
}

bool CButtonManagerBase::Append(CButton* button) {
  if (!Link(button)) return false;
  // The head equals `button` only when the chain was empty before. SetFocus does not look at the
  // skipped bit, so a first button with that bit gets the focus as well.
  if (head == button && locked == 0) SetFocus(button, true);
  return true;
}

void CButtonManagerBase::Clear() {
  CButton* b = head;
  while (b != nullptr) {
    // Read first, because ResetHeader sets `next` to null.
    CButton* following = NextButton(b);
    b->ResetHeader();
    b = following;
  }
  head = nullptr;
  focused = nullptr;
}

int32_t CButtonManagerBase::CountButtons() const {
  int32_t count = 0;
  for (const CButton* b = head; b != nullptr; b = NextButton(b)) ++count;
  return count;
}

bool CButtonManagerBase::SetHandler(int32_t index, void* object, void (*function)(void*)) {
  if (index < 0 || index >= kButtonHandlerPairs) return false;
  handlers[index].object = object;
  handlers[index].function = function;
  return true;
}

void CButtonManagerBase::SetLocked(bool value) {
  locked = value ? 1 : 0;
  // SetFocus does nothing while locked, so the focus cannot move on and leave a frozen button
  // behind.
  if (focused != nullptr) focused->paused = locked;
}

void CButtonManagerBase::UpdateButton(CButton* button) {
  if ((button->flags & kPadEventActive) == 0) return;
  button->Update();
  button->updated = 1;
}

void CButtonManagerBase::DrawButton(CButton* button) {
  // A button made active after the update pass waits for the next one, so it is not drawn before
  // its look is laid out.
  if ((button->flags & kPadEventActive) != 0 && button->updated != 0) button->Draw();
  button->updated = 0;
}

void CButtonManager::Update() {
  // Advanced before the pass, so every button updated in it reads the same blink clock.
  frameCounter += static_cast<uint32_t>(GetStepTicks());
  // `next` is read after the button's update, so an Update that detached its own button would end
  // the pass there.
  for (CButton* b = head; b != nullptr; b = NextButton(b)) UpdateButton(b);
}

void CButtonManager::Draw() {
  for (CButton* b = head; b != nullptr; b = NextButton(b)) DrawButton(b);
}

// ---------------------------------------------------------------------- focus ---

void CButtonManagerBase::SetFocus(CButton* button, bool silent) {
  if (locked != 0) return;
  // The old button is marked before the new one's notification, whose
  // handlers may look at it.
  if (focused != nullptr) focused->changed = 1;
  // While the notification runs, `focused` still names the old button.
  SetButtonFocus(focused, button, silent, keepDecided != 0);
  if (button != nullptr) button->changed = 1;
  focused = button;
}

void SetButtonFocus(CButton* from, CButton* to, bool silent, bool keep) {
  // Clearing comes before marking, so a call with the same button on both sides leaves it focused.
  if (from != nullptr) from->flags &= ~(kButtonFocused | kPadEventFocusArrived);
  if (to == nullptr) return;
  MarkFocusArrived(to, silent);
  to->Notify(keep);
}

CButton* CButtonManagerBase::FindNextFocus(uint32_t mask, CButton* current, uint32_t fresh, uint32_t repeat,
                                           bool forward) const {
  if (current == nullptr) return nullptr;
  const bool pressed = (fresh & mask) != 0;
  if (!pressed && (repeat & mask) == 0) return nullptr;
  // In a chain A, B, C with C focused, a fresh down finds nothing after C and wraps to A, while a
  // repeat returns C, which MoveFocus then turns down.
  CButton* found = forward ? FirstFocusableFrom(NextButton(current)) : LastFocusableBefore(head, current);
  if (found != nullptr) return found;
  if (!pressed) return current;
  return forward ? FirstFocusableFrom(head) : LastFocusableBefore(head, nullptr);
}

bool CButtonManagerBase::MoveFocus(CButton* target) {
  if (target == nullptr || !IsFocusable(target) || target->HasFocus()) return false;
  // SetFocus does nothing while locked, which is what a locked move wants.
  SetFocus(target, false);
  return true;
}

bool CButtonManagerBase::StepFocus(uint32_t mask, uint32_t fresh, uint32_t repeat, bool forward) {
  return MoveFocus(FindNextFocus(mask, focused, fresh, repeat, forward));
}

// ------------------------------------------------------------------ pad input ---

bool DispatchWindowInput(CButtonManagerBase* manager) {
  if (manager == nullptr || manager->locked != 0) return false;
  manager->inputState = kButtonInputRunning;
  bool taken = false;
  if (manager->focused != nullptr) {
    const PadStateBlock* pads = GetPadStateBlock();
    const uint32_t fresh = GetPressed(pads, 0);
    const uint32_t repeat = GetRepeat(pads, 0);
    // Up is tested first and wins when both are held. The input counts as taken even if the focus
    // could not move.
    if ((repeat & kCursorUp) != 0) {
      manager->StepFocus(kCursorUp, fresh, repeat, false);
      taken = true;
    } else if ((repeat & kCursorDown) != 0) {
      manager->StepFocus(kCursorDown, fresh, repeat, true);
      taken = true;
    } else {
      // Only fresh presses are passed on, so holding the decide button does not decide again.
      taken = HandleButtonDecide(manager->focused, manager, fresh);
    }
  }
  manager->inputState = kButtonInputDone;
  return taken;
}

bool HandleButtonDecide(CButton* button, CButtonManagerBase* manager, uint32_t fresh) {
  if (button == nullptr || manager == nullptr) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t decideMask = GetButtonMaskA(pads);
  const uint32_t cancelMask = GetButtonMaskB(pads);
  if (decideMask != 0 && (fresh & decideMask) != 0) button->flags |= kButtonDecided | kPadEventDecidePending;
  // Sampled before Notify, which clears the pending bit. A decide left pending from elsewhere
  // counts as well.
  const bool decided = (button->flags & kPadEventDecidePending) != 0;
  button->Notify(false);
  if (decided) {
    // A disabled button skips the handler but still takes the input, so cancel is not tried in the
    // same step.
    if (button->IsEnabled()) manager->handlers[kButtonDecidePair].Call();
    return true;
  }
  const WindowHandler& cancel = manager->handlers[kButtonCancelPair];
  // Without a registered cancel object the press falls through to the button's own input.
  if (cancel.object != nullptr && cancelMask != 0 && (fresh & cancelMask) != 0) {
    PlayUiSe(kUiSeCancel);
    cancel.Call();
    return true;
  }
  return button->HandleOtherInput();
}
