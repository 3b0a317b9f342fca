/*
 * Hosts the council's parts, opens them on request and takes the input back when they finish.
 * Attaching a part makes it a child and wires its callbacks; OpenPart shows it and gives it the
 * input. A control part is finished as soon as its accept listener runs, while a window part first
 * starts closing in WindowDone and frees the council only when OnUpdate finds it no longer shown.
 * Part numbers list the windows before the controls, so a control's table index is its part number
 * less kCouncilWindowParts.
 */
#include "game/realm/battle/war_council_ctrl_window.h"

namespace {

constexpr int32_t kDecideEvent = 1;

struct WindowPlace {
  float x, y, width, height;
};
// The evaluation window's rectangle, and the level-up window's place.
constexpr WindowPlace kEvaluationPlace{350.0f, 174.0f, 116.0f, 32.0f};
// A width of 0 tells Wire to move the window but keep its own size.
constexpr WindowPlace kLevelUpPlace{363.0f, 171.0f, 0.0f, 0.0f};

bool IsWindowPart(int32_t part) { return part >= 0 && part < kCouncilWindowParts; }
bool IsControlPart(int32_t part) { return part >= kCouncilWindowParts && part < kCouncilHostedParts; }

CWarCouncilCtrlWindow* Council(void* object) { return static_cast<CWarCouncilCtrlWindow*>(object); }

}  // namespace

void CWarCouncilCtrlWindow::SetUp() {
  // The council's own invader policy fills this place only while it is empty, so a repeated SetUp
  // neither sets it up twice nor replaces a control attached earlier.
  if (controlParts[kCouncilPartInvaderPolicy - kCouncilWindowParts] == nullptr) {
    invaderPolicy.SetUp();
    AttachControlPart(kCouncilPartInvaderPolicy, &invaderPolicy);
  }
  // Places that are still empty are skipped here; the attach methods wire a part that arrives
  // later.
  for (int32_t part = 0; part < kCouncilHostedParts; ++part) Wire(part);
  openChild = kCouncilNoPart;
}

void CWarCouncilCtrlWindow::Wire(int32_t part) {
  if (IsWindowPart(part)) {
    CDominyWindowBase* window = windowParts[part];
    if (window == nullptr) return;
    const WindowPlace& place = part == kCouncilPartEvaluation ? kEvaluationPlace : kLevelUpPlace;
    window->x = place.x;
    window->y = place.y;
    if (place.width > 0.0f) {
      window->width = place.width;
      window->height = place.height;
    }
    window->eventTarget = this;
    window->eventHandler = part == kCouncilPartEvaluation ? &EvaluationDone : &LevelUpDone;
    return;
  }
  if (!IsControlPart(part)) return;
  // Indexed by part number less kCouncilWindowParts, so the order must follow the control part
  // numbers; a swapped pair would close the wrong control.
  void (*const done[])(void*) = {&PromotionDone, &PlanDone, &ObjectionDone, &InvaderDone, &TargetDone};
  CCtrlWindow* control = controlParts[part - kCouncilWindowParts];
  if (control != nullptr) control->acceptListener = WindowHandler{this, done[part - kCouncilWindowParts]};
}

void CWarCouncilCtrlWindow::OnUpdate() {
  // A window part reports its close by its show part ending; a part that
  // was detached meanwhile frees the council as well.
  if (!IsWindowPart(openChild)) return;
  const CDominyWindowBase* window = windowParts[openChild];
  // Input stays with a closing window until its show part ends, so a fade-out finishes before the
  // council is freed.
  if (window == nullptr || !window->IsShown()) ChildClosed(this);
}

void CWarCouncilCtrlWindow::AttachWindowPart(int32_t part, CDominyWindowBase* window) {
  if (!IsWindowPart(part) || window == nullptr) return;
  if (!IsChild(window)) AddChild(window);
  windowParts[part] = window;
  Wire(part);
}

void CWarCouncilCtrlWindow::AttachControlPart(int32_t part, CCtrlWindow* control) {
  if (!IsControlPart(part) || control == nullptr) return;
  if (!IsChild(control)) AddCtrlChild(control);
  controlParts[part - kCouncilWindowParts] = control;
  Wire(part);
}

CUIWindow* CWarCouncilCtrlWindow::GetPart(int32_t part) const {
  if (IsWindowPart(part)) return windowParts[part];
  if (IsControlPart(part)) return controlParts[part - kCouncilWindowParts];
  return nullptr;
}

// Returns false for a part that is not attached, before anything has changed. `waiting` is the
// part number kept in `openChild`, which OnUpdate watches; it is passed separately from the part
// that opens.
bool CWarCouncilCtrlWindow::OpenPart(int32_t part, int32_t waiting) {
  CUIWindow* window = GetPart(part);
  if (window == nullptr) return false;
  ClearInputChild();
  // Runs before the window activates, so that its contents are prepared when it first shows.
  if (part == kCouncilPartLevelUp) prepareLevelUp.Call();
  if (IsWindowPart(part)) {
    windowParts[part]->Activate(kTransitionFadeIn);
  } else {
    controlParts[part - kCouncilWindowParts]->Open(1, 0, 0);
  }
  SetInputChild(window);
  SetFocusWindow(true);
  openChild = waiting;
  return true;
}

// Starts the close on a decide and ignores other events. `openChild` and the input child are left
// as they are, for OnUpdate to clear once the window has gone.
void CWarCouncilCtrlWindow::WindowDone(int32_t part, int32_t event) {
  if (event != kDecideEvent) return;
  CDominyWindowBase* window = windowParts[part];
  if (window == nullptr) return;
  window->Deactivate(window->instant != 0 ? kTransitionCloseAtOnce : kTransitionFadeOut);
  CallWindowCallback(window);
  SetFocusWindow(false);
}

void CWarCouncilCtrlWindow::ControlDone(int32_t part) {
  // Unlike a window part, a control frees the council at once, without waiting for OnUpdate.
  openChild = kCouncilNoPart;
  if (CCtrlWindow* control = controlParts[part - kCouncilWindowParts]) control->Open(0, 0, 0);
  ClearInputChild();
  SetFocusWindow(false);
}

// The handlers are static because listeners hold a plain function and an untyped target; each one
// adds the part number that the callback itself does not carry.
void CWarCouncilCtrlWindow::EvaluationDone(void* council, int32_t event) {
  if (council != nullptr) Council(council)->WindowDone(kCouncilPartEvaluation, event);
}

void CWarCouncilCtrlWindow::LevelUpDone(void* council, int32_t event) {
  if (council != nullptr) Council(council)->WindowDone(kCouncilPartLevelUp, event);
}

void CWarCouncilCtrlWindow::PromotionDone(void* council) {
  if (council != nullptr) Council(council)->ControlDone(kCouncilPartPromotion);
}

void CWarCouncilCtrlWindow::PlanDone(void* council) {
  if (council != nullptr) Council(council)->ControlDone(kCouncilPartStrategicPlan);
}

void CWarCouncilCtrlWindow::ObjectionDone(void* council) {
  if (council != nullptr) Council(council)->ControlDone(kCouncilPartObjection);
}

void CWarCouncilCtrlWindow::InvaderDone(void* council) {
  if (council != nullptr) Council(council)->ControlDone(kCouncilPartInvaderPolicy);
}

void CWarCouncilCtrlWindow::TargetDone(void* council) {
  if (council != nullptr) Council(council)->ControlDone(kCouncilPartPoliticalTarget);
}

void CWarCouncilCtrlWindow::ChildClosed(void* council) {
  if (council == nullptr) return;
  CWarCouncilCtrlWindow* c = Council(council);
  // Only the bookkeeping is reset: the window has already ended its show part or been detached, so
  // there is nothing left to close.
  c->openChild = kCouncilNoPart;
  c->ClearInputChild();
}
