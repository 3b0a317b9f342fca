/*
 * Connects the soldier designer's rules to the menu window, its two pages, the model viewer and
 * the save. Menu events, answers, page endings and updates are passed to the rule functions
 * together with `state`, and those call back through the owner methods to change what is shown.
 * Input goes to one child at a time, either the menu or the open page. ClosePages depends on
 * `state.page`, so it has to run before that field is changed.
 */
#include "game/modes/edit/edit_soldier_create_ctrl.h"

#include "game/actor/core/actor_lead_links.h"
#include "game/app/frame.h"
#include "game/modes/edit/edit_flag_create.h"
#include "game/modes/edit/edit_page_support.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

namespace {

constexpr int32_t kSoldierMenuLayer = 1;

}  // namespace

void CEditSoldierMenuCtrl::SetUp() {
  state = EditSoldierCreate{};
  saving = 0;
  saved = 0;
  // The child checks let SetUp run again without adding a window twice.
  if (!IsChild(&menu)) AddChild(&menu);
  menu.depth = kSoldierMenuLayer;
  menu.SetUp();
  PlaceDominyWindow(&menu, kEditSoldierMenuX, kEditSoldierMenuY);
  CCtrlWindow* pages[] = {&protector, &body};
  for (CCtrlWindow* page : pages) {
    if (!IsChild(page)) AddCtrlChild(page);
    page->SetUp();
  }
  protector.owner = this;
  body.owner = this;
  menu.eventTarget = this;
  // The handler casts the untyped target straight back to this class. The target must therefore be
  // set from a pointer of exactly this type: the class has several bases, and a pointer to one of
  // the later ones could hold another address.
  menu.eventHandler = [](void* target, int32_t event) {
    static_cast<CEditSoldierMenuCtrl*>(target)->OnMenuEvent(event);
  };
}

void CEditSoldierMenuCtrl::TearDown() {
  CCtrlWindow* pages[] = {&protector, &body};
  for (CCtrlWindow* page : pages) {
    page->TearDown();
    RemoveChild(page);
  }
  RemoveChild(&menu);
  ClearInputChild();
}

// Showing the menu also shows the viewer, but hiding it does not hide the viewer, because the
// soldier stays in view behind a page or a save. Code that ends the designer clears `visible`
// itself.
void CEditSoldierMenuCtrl::MenuInFront(bool shown) {
  menu.SetFocusWindow(shown);
  menu.SetCursorLook(shown);
  if (shown) {
    GetModelViewerContext()->visible = 1;
    menu.Activate(kTransitionOpenAtOnce);
    SetInputChild(&menu);
  } else {
    menu.Deactivate(kTransitionCloseAtOnce);
    ClearInputChild();
  }
}

void CEditSoldierMenuCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    // Comes before `page` is set to closed, or the open page would no longer be found. This path
    // does not run the window callback.
    ClosePages();
    MenuInFront(false);
    GetModelViewerContext()->visible = 0;
    state.page = EDIT_SOLDIER_PAGE_CLOSED;
    return;
  }
  saving = 0;
  saved = 0;
  if (!OpenEditSoldierCreate(&state, this)) {
    // Nothing to design: the list that opened the designer takes control
    // back rather than waiting on a designer that never shows.
    CallWindowCallback(this);
    return;
  }
  menu.m_cursor[0] = kEditSoldierMenuProtector;
  menu.m_cursor[1] = kEditSoldierMenuProtector;
  MenuInFront(true);
}

// The step's ticks serve as the frame count for the redraw delay.
void CEditSoldierMenuCtrl::OnUpdate() { UpdateEditSoldierCreate(&state, this, GetStepTicks()); }

void CEditSoldierMenuCtrl::OnMenuEvent(int32_t event) {
  OnEditSoldierMenuEvent(&state, this, event, menu.GetCurrentItem());
}

void CEditSoldierMenuCtrl::OnMessageAnswer(int32_t answer) { OnEditSoldierAnswer(&state, this, answer); }

void CEditSoldierMenuCtrl::SetSoldierGuide(int32_t guide) { SetScreenGuide(guide, 0, -1); }

void CEditSoldierMenuCtrl::SetSoldierMessageOwner(int32_t owner) {
  GetUiServices().setCurrentMessageOwner(owner, false);
}

void CEditSoldierMenuCtrl::AskSoldierQuestion(int32_t row) { AskDesignerQuestion(this, row); }

bool CEditSoldierMenuCtrl::OpenSoldierPage(int32_t page) {
  CCtrlWindow* ctrl = page == EDIT_SOLDIER_PAGE_PROTECTOR ? static_cast<CCtrlWindow*>(&protector)
                      : page == EDIT_SOLDIER_PAGE_BODY    ? static_cast<CCtrlWindow*>(&body)
                                                          : nullptr;
  // An unknown page is refused before the menu is put away, so the menu keeps the input.
  if (ctrl == nullptr) return false;
  MenuInFront(false);
  ctrl->Open(1, 0, 0);
  // Must follow MenuInFront(false), which clears the input child.
  SetInputChild(ctrl);
  return true;
}

// Does nothing while the menu itself is the current page, as when it returns after a failed save.
void CEditSoldierMenuCtrl::ClosePages() {
  if (state.page == EDIT_SOLDIER_PAGE_PROTECTOR) protector.Open(0, 0, 0);
  if (state.page == EDIT_SOLDIER_PAGE_BODY) body.Open(0, 0, 0);
}

void CEditSoldierMenuCtrl::ShowSoldierMenu() {
  ClosePages();
  MenuInFront(true);
}

void CEditSoldierMenuCtrl::RequestSoldierRefresh() { RequestEditSoldierRefresh(&state); }

// The rules call back into ShowSoldierMenu, so the page is already closed when this returns.
void CEditSoldierMenuCtrl::OnSoldierPageEnded(bool completed) { OnEditSoldierPageEnded(&state, this, completed); }

void CEditSoldierMenuCtrl::SetSoldierMenuCursor(int32_t item) {
  menu.m_cursor[0] = item;
  menu.m_cursor[1] = item;
}

bool CEditSoldierMenuCtrl::StartSoldierSave() {
  // Set even if the save cannot start yet. The rules call this again on each update until it does,
  // so the lines here must stand being repeated.
  saving = 1;
  MenuInFront(false);
  return StartEditFlagSave();
}

int32_t CEditSoldierMenuCtrl::StepSoldierSave() {
  const int32_t step = StepEditFlagSave();
  if (step == EDIT_FLAG_SAVE_DONE) saved = 1;
  // Done and failed both end the save; only done sets `saved`.
  if (step != EDIT_FLAG_SAVE_RUNNING) saving = 0;
  return step;
}

bool CEditSoldierMenuCtrl::RedrawSoldier() {
  // Answering false keeps the request pending, and the rules ask again on the next update.
  if (IsViewerContentLoading(GetModelViewerContext())) return false;
  MarkFocusActor();
  return true;
}

void CEditSoldierMenuCtrl::CloseSoldierDesigner(int32_t) {
  MenuInFront(false);
  CloseCurFrameScreenGuide(false);
  SetSoldierMessageOwner(-1);
  GetModelViewerContext()->visible = 0;
  // The callback comes last, after the menu, guide, message owner and viewer have been put away,
  // so the opener takes over a cleared screen.
  CallWindowCallback(this);
}
