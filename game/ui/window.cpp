/*
 * Runs the life of a window: opening, resting, dimming, closing, and the routing of steps, draws
 * and pad input to it. The part-window functions only set a state, a motion and a counter; Update
 * then advances the counters, and Draw shows the pose and ends a finished transition. A window
 * that is stepped but not drawn therefore stays in its transition. Controllers pass each step and
 * draw on to the chains in their child entries, but input to a single chosen child. Pad dispatch
 * works on the focus held in the WindowManager, which is separate from the screen's focus slot
 * that SetFocusWindow writes.
 */
#include "game/ui/window.h"

#include <cmath>
#include <cstdint>

#include "engine/core/pad_state_block.h"
#include "game/ui/dominy_window.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/easing.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

// Sections: the classes, chains and callbacks, part-window state, pad
// dispatch.

// ------------------------------------------------------------- the classes ---

void CWindow::ResetForOpen() {
  counter = 0;
  duration = 0;
  dimCounter = 0;
  // Closed, not idle: from here on RestartFromIdle refuses the window until CloseToIdle has run
  // again.
  state = kWindowClosed;
  motion = kWindowNoMotion;
  dimKind = kNormal;
}

void CWindow::CloseToIdle() {
  // The hook runs first and still sees the old state and counters. Whatever it writes to them is
  // overwritten below.
  OnClose();
  motion = kWindowNoMotion;
  counter = 0;
  duration = 0;
  dimCounter = 0;
  dimKind = kNormal;
  state = kWindowIdle;
}

int32_t CWindow::RestartFromIdle() {
  if (!IsIdle()) return kWindowIdle;
  // The reset comes before OnOpen so that a state or motion set by the hook survives.
  ResetForOpen();
  OnOpen();
  return 0;
}

// Giving up the focus clears the slot only if this window still holds it, so a late release cannot
// take the focus from a window that has claimed it since.
void CUIWindow::SetFocusWindow(bool set) {
  CUIWindow** slot = GetUiServices().currentFocusSlot();
  if (slot == nullptr) return;
  if (set) {
    *slot = this;
  } else if (*slot == this) {
    *slot = nullptr;
  }
}

bool IsCurFrameFocusWindow(const CUIWindow* window) {
  CUIWindow** slot = GetUiServices().currentFocusSlot();
  // A null `window` matches an empty slot and gives true.
  return slot != nullptr && *slot == window;
}

bool CUIWindow::IsFocus() const { return IsCurFrameFocusWindow(this); }

void CPartWindow::Update() {
  if (!IsPartWindowShown(this)) return;
  const int32_t ticks = GetStepTicks();
  if (dimKind == kDimming || dimKind == kBrightening) {
    // Stops at the limit instead of stepping past it: from 7, a step of 2 ticks gives 8. The dim
    // has its own counter, so it can run during a slide.
    dimCounter = dimCounter + ticks < kWindowDimTicks ? dimCounter + ticks : kWindowDimTicks;
  }
  if (state == kWindowOpening || state == kWindowClosing) {
    counter = counter + ticks < duration ? counter + ticks : duration;
  }
  // Runs after both counters have moved, so the hook sees this frame's values. The state is still
  // the old one, since only Draw ends a transition.
  AfterUpdate();
}

bool CPartWindow::IsInTransition() {
  // A dim fade does not count: an open window that is dimming answers false.
  return state == kWindowOpening || state == kWindowClosing || state == kWindowBusy;
}

float CPartWindow::DimAlpha() const {
  switch (dimKind) {
    case kDimming: return std::trunc(EaseInSin(255, 127, dimCounter, kWindowDimTicks));
    case kBrightening: return std::trunc(EaseOutSin(127, 255, dimCounter, kWindowDimTicks));
    case kDim: return 127.0f;
    default: return 255.0f;
  }
}

void CPartWindow::ApplyMotion() {
  // 1.0 for an undimmed window and about 0.498 (127 / 255) for a fully dimmed one.
  const float f = DimAlpha() / 255.0f;
  // Slide distances: in from 64 units, out by 32; every slide fades
  // between 0 and the dim alpha.
  struct Slide {
    float x;
    bool easeOut;
  };
  // Indexed by motion. Even motions ease out from their offset and odd ones ease in; 0 and 1 have
  // no offset and only fade.
  static constexpr Slide kSlides[6] = {{0.0f, true},   {0.0f, false}, {-64.0f, true},
                                       {-32.0f, false}, {64.0f, true}, {32.0f, false}};
  // kWindowNoMotion is 6, so a resting window that is dimmed comes through here and gets the fade
  // alone. The test also keeps the table index in range.
  if (motion < 0 || motion >= 6) {
    transform.enable = 1;
    transform.fade = f;
    transform.offsetX = transform.offsetY = 0.0f;
    return;
  }
  const Slide& slide = kSlides[motion];
  if (slide.easeOut) {
    transform.EaseOut(slide.x, 0.0f, counter, duration, 0.0f, 1.0f, f);
  } else {
    transform.EaseIn(slide.x, 0.0f, counter, duration, 0.0f, 1.0f, f);
  }
}

void CPartWindow::Draw() {
  if (!IsPartWindowShown(this)) return;
  Prepare();
  // A resting, undimmed window draws untransformed.
  bool pushed = false;
  if (motion != kWindowNoMotion || dimKind != kNormal) {
    ApplyMotion();
    // Queues the one transform as a begin/end range. The result decides whether the closing
    // transform is queued too, so a push that failed is not popped.
    pushed = PushDrawEntry(&transform, &transform + 1, kDrawLayerAll);
  }
  QueueContents();
  // The state moves on in the draw, after the end pose was shown once, so
  // an instant open or close still draws one frame of its transition.
  if ((state == kWindowOpening || state == kWindowClosing) && counter >= duration) {
    // ApplyMotion has already used the motion for this frame, so clearing it takes effect from the
    // next draw.
    state = state == kWindowOpening ? kWindowOpen : kWindowClosed;
    motion = kWindowNoMotion;
  }
  // Every pushed transform is popped in the same frame (a pop that the
  // contents left no room for is undone by the flush's unwinding).
  if (pushed) PushDrawEntry(&closeTransform, &closeTransform + 1, kDrawLayerAll);
  // The counter stays at 8 after the fade, but the resting kinds match neither test. A new fade
  // must start through SetPartWindowDim, which sets the counter back to 0; otherwise it would end
  // in its first draw.
  if (dimCounter >= kWindowDimTicks) {
    if (dimKind == kDimming) dimKind = kDim;
    if (dimKind == kBrightening) dimKind = kNormal;
  }
}

namespace {

// Every window of every child slot's chain, slot by slot, each chain in
// order.
template <typename Visit>
void ForEachChildWindow(CWindow* const (&children)[kCtrlChildSlots], Visit visit) {
  for (CWindow* head : children) {
    // `next` is read after the visit, so a window must outlive its own step or draw. A RemoveChild
    // on this controller during the walk moves later entries down, and the one that takes the
    // current place is passed over for that frame.
    for (CWindow* w = head; w != nullptr; w = w->next) visit(w);
  }
}

}  // namespace

CCtrlWindow::CCtrlWindow() {
  // childKind has no initialiser in the class, unlike `children`.
  for (int32_t& kind : childKind) kind = kCtrlChildFree;
}

// The pairs name the controller by its own address, which is this base's:
// every controller derives from CCtrlWindow first.
CCtrlWindow::~CCtrlWindow() { GetUiServices().dropFrameMessageCallbacks(this); }

void CCtrlWindow::Update() {
  if (IsSuspended() || paused != 0) return;
  // The hook comes first, so a child it adds is already stepped in the same frame.
  OnUpdate();
  ForEachChildWindow(children, [](CWindow* w) { w->Update(); });
}

void CCtrlWindow::Draw() {
  if (IsSuspended()) return;
  OnDraw();
  ForEachChildWindow(children, [](CWindow* w) { w->Draw(); });
}

void CCtrlWindow::DrawLate() {
  if (IsSuspended()) return;
  OnDrawLate();
  ForEachChildWindow(children, [](CWindow* w) { w->DrawLate(); });
}

bool CCtrlWindow::Input() {
  // A suspended controller keeps the input from whatever routes it further.
  if (IsSuspended()) return true;
  if (OnInput()) return true;
  // The input child is kept apart from the entries: RemoveChild and ClearChildren do not reset it,
  // so whoever takes that window away must also call ClearInputChild.
  return inputChild != nullptr && inputChild->Input();
}

void CCtrlWindow::SetLayer(int32_t layer) {
  for (int32_t i = 0; i < kCtrlChildSlots; ++i) {
    CWindow* child = children[i];
    if (child == nullptr) continue;
    // The kind says what the entry holds; the cast guards an entry added
    // under the wrong kind.
    if (childKind[i] == kCtrlChildCtrl) {
      // The layer comes from the caller: the deepest one stays put instead
      // of overflowing.
      const int32_t nested = layer < INT32_MAX ? layer + 1 : layer;
      if (auto* ctrl = dynamic_cast<CCtrlWindow*>(child)) ctrl->SetLayer(nested);
    } else if (childKind[i] == kCtrlChildDominy) {
      // With layer 2, menus here get depth 2, while a nested controller is called with 3 and gives
      // its own menus 3.
      if (auto* menu = dynamic_cast<CDominyWindowBase*>(child)) menu->depth = layer;
    }
  }
}

// Duplicates are not refused: a window added twice is stepped and drawn twice a frame. A null
// window leaves its entry free, although the index is returned.
int32_t CCtrlWindow::AddChildOfKind(CWindow* window, int32_t kind) {
  for (int32_t i = 0; i < kCtrlChildSlots; ++i) {
    if (children[i] != nullptr) continue;
    children[i] = window;
    childKind[i] = kind;
    return i;
  }
  return kCtrlChildSlots;
}

bool CCtrlWindow::IsChild(const CWindow* window) const {
  // Compares only the entries themselves, not windows further down their chains. A null `window`
  // matches any free entry.
  for (const CWindow* child : children) {
    if (child == window) return true;
  }
  return false;
}

void CCtrlWindow::RemoveChild(CWindow* window) {
  // Without this, null would match the first free entry.
  if (window == nullptr) return;
  for (int32_t i = 0; i < kCtrlChildSlots; ++i) {
    if (children[i] != window) continue;
    // Closes the gap so the order of the rest is kept: A, B, C without B becomes A, C. Indices
    // returned by earlier adds may be out of date afterwards.
    for (int32_t j = i; j + 1 < kCtrlChildSlots; ++j) {
      children[j] = children[j + 1];
      childKind[j] = childKind[j + 1];
    }
    children[kCtrlChildSlots - 1] = nullptr;
    childKind[kCtrlChildSlots - 1] = kCtrlChildFree;
    return;
  }
}

void CCtrlWindow::ClearChildren() {
  for (CWindow*& child : children) child = nullptr;
}

// ------------------------------------------------------ chains and callbacks ---

bool IsInChain(const CWindow* head, const CWindow* window) {
  for (const CWindow* w = head; w != nullptr; w = w->next) {
    if (w == window) return true;
  }
  return false;
}

void AppendToChain(CWindow* head, CWindow* window) {
  // Refusing a window already in the chain keeps the chain from becoming a ring, on which these
  // walks would never end.
  if (head == nullptr || window == nullptr || IsInChain(head, window)) return;
  CWindow* last = head;
  while (last->next != nullptr) last = last->next;
  // The window's own `next` is kept, so whatever hangs behind it joins the chain too.
  last->next = window;
}

void RemoveFromChain(CWindow* head, CWindow* window) {
  if (head == nullptr || window == nullptr) return;
  for (CWindow* w = head; w != nullptr; w = w->next) {
    // Looks for the window in front of `window`, so the head is never matched. A caller taking the
    // head out has to save its `next` first, because it is cleared below.
    if (w->next == window) {
      w->next = window->next;
      break;
    }
  }
  window->next = nullptr;
}

void CallWindowCallback(CUIWindow* window) {
  // Needs both halves of the pair, unlike WindowHandler::Call, which runs with a null object. A
  // callback that ignores its data must still be registered with a non-null pointer.
  if (window->userData != nullptr && window->callback != nullptr) window->callback(window->userData);
}

void SetWindowCallback(CUIWindow* window, void* data, CUIWindow::Callback function) {
  window->userData = data;
  window->callback = function;
}

void ClearWindowCallback(CUIWindow* window) { SetWindowCallback(window, nullptr, nullptr); }

// ----------------------------------------------------------- part-window state ---

void OpenPartWindow(CWindow* window, int32_t motion, bool immediate) {
  // Makes repeated calls harmless; without it, a call every frame would keep setting the counter
  // back to 0. A window that is closing is accepted and starts its opening from the beginning.
  if (window->state == kWindowOpening) return;
  window->state = kWindowOpening;
  window->motion = motion;
  window->counter = immediate ? kWindowOpenTicks : 0;
  window->duration = kWindowOpenTicks;
  window->dimKind = kNormal;
}

void ClosePartWindow(CWindow* window, int32_t motion, bool immediate) {
  if (window->state == kWindowClosing) return;
  window->state = kWindowClosing;
  window->motion = motion;
  window->counter = immediate ? kWindowCloseTicks : 0;
  // The dim kind is left alone, so a dimmed window fades out from its dimmed alpha.
  window->duration = kWindowCloseTicks;
}

void SetPartWindowDim(CWindow* window, bool dim, bool immediate) {
  window->dimCounter = 0;
  if (dim) {
    window->dimKind = immediate ? kDim : kDimming;
  } else {
    window->dimKind = immediate ? kNormal : kBrightening;
  }
}

void SetPartWindowShown(CWindow* window, bool open) { window->state = open ? kWindowOpen : kWindowClosed; }

bool IsPartWindowActive(const CWindow* window) { return window->state != kWindowIdle; }
bool IsPartWindowOpen(const CWindow* window) { return window->state == kWindowOpen; }
bool IsPartWindowShown(const CWindow* window) {
  return window->state != kWindowIdle && window->state != kWindowClosed;
}

// --------------------------------------------------------------- pad dispatch ---

namespace {

// `from` itself is a candidate, so a caller looking for the following window passes its `next`.
// Plain CWindow links are skipped.
CUIWindow* NextUiWindow(CWindow* from) {
  for (CWindow* w = from; w != nullptr; w = w->next) {
    if (auto* ui = dynamic_cast<CUIWindow*>(w)) return ui;
  }
  return nullptr;
}

}  // namespace

bool MoveWindowFocus(WindowManager* manager, uint32_t, bool forward) {
  CUIWindow* focused = manager->focused;
  if (focused == nullptr) return false;
  CUIWindow* target = nullptr;
  if (forward) {
    target = NextUiWindow(focused->next);
  } else {
    // The last window before the focused one in the manager's chain.
    for (CWindow* w = manager->chainHead; w != nullptr && w != focused; w = w->next) {
      if (auto* ui = dynamic_cast<CUIWindow*>(w)) target = ui;
    }
  }
  if (target == nullptr) return false;
  manager->focused = target;
  return true;
}

bool DispatchWindowInput(WindowManager* manager) {
  // Leaves `result` as it was, unlike the other ways out, which set it to 2.
  if (manager->handled != 0) return false;
  manager->result = 0;
  if (manager->focused == nullptr) {
    manager->result = 2;
    return false;
  }
  const PadStateBlock* pads = GetPadStateBlock();
  // Focus moves follow the repeat state, while decide and cancel use the pressed state below. Up
  // wins when both directions are set.
  const uint32_t cursor = GetRepeat(pads, 0);
  bool handled;
  if ((cursor & kCursorUp) != 0) {
    MoveWindowFocus(manager, kCursorUp, false);
    // The dispatch counts as handled even when the focus was at the end of the chain and did not
    // move.
    handled = true;
  } else if ((cursor & kCursorDown) != 0) {
    MoveWindowFocus(manager, kCursorDown, true);
    handled = true;
  } else {
    handled = HandleDecideCancel(manager->focused, manager, GetPressed(pads, 0));
  }
  manager->result = 2;
  return handled;
}

bool HandleDecideCancel(CUIWindow* window, WindowManager* manager, uint32_t buttons) {
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t decideMask = GetButtonMaskA(pads);
  const uint32_t cancelMask = GetButtonMaskB(pads);
  const bool decided = decideMask != 0 && (buttons & decideMask) != 0;
  if (decided) window->flags |= kWindowFlagDecideA | kWindowFlagDecided;
  // Taken after this press has set its bits but before StepSelection can change them. A selectable
  // window (0x1) that is decided now holds 0xD, which passes the 0x9 test at once.
  const bool selectedBefore =
      (window->flags & (kWindowFlagDecided | kWindowFlagSelectable)) == (kWindowFlagDecided | kWindowFlagSelectable);
  window->StepSelection();
  if (selectedBefore) manager->afterDecide.Call();
  // A decide ends the dispatch here, so with both buttons pressed neither the cancel handler nor
  // HandleInput runs.
  if (decided) return true;
  // Without a cancel function the press is not consumed and goes on to the window's HandleInput.
  if (manager->cancel.function != nullptr && cancelMask != 0 && (buttons & cancelMask) != 0) {
    PlayUiSe(kUiSeCancel);
    manager->cancel.Call();
    return true;
  }
  return window->HandleInput() != 0;
}

bool HandleDecideCancelClearHeld(CUIWindow* window, WindowManager* manager, uint32_t buttons) {
  // Cleared up front so that StepSelection and HandleInput both start with the bit off.
  window->flags &= ~kWindowFlagHeld;
  return HandleDecideCancel(window, manager, buttons);
}
