/*
 * Leads the player through life titles as a chain of windows: the title's report, then the change
 * of way of life if there was one, then the stratagem if one was granted. Each confirmation closes
 * its window and either opens the following one or goes back to ShowNextReport, which looks for
 * another title. The chain ends when no title in range is found. SetUp must run first, because it
 * installs the listeners that carry the chain forward.
 */
#include "game/realm/screens/lifetitle_ctrl_window.h"

#include <cstdint>

#include "game/data/state/realm_player_record.h"
#include "game/realm/events/life_title_conditions.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_refresh_flags.h"
#include "game/realm/realm_services.h"
#include "game/realm/screens/life_title_rules.h"
#include "game/realm/screens/stratagem_get_window.h"

namespace {

constexpr int32_t kStratagems = 128;

int32_t CurrentWayoflife() { return GetOfficerPersonalValue(GetPlayerOfficerIndex()); }

void Place(CDominyWindowBase* window, float x, float y) {
  window->x = x;
  window->y = y;
}

// Makes a plain function out of each member handler, so it can be stored beside a void pointer.
// The target must be the control window.
template <void (CDominyLifetitleCtrlWindow::*Listener)(int32_t)>
void Forward(void* target, int32_t code) {
  (static_cast<CDominyLifetitleCtrlWindow*>(target)->*Listener)(code);
}

}  // namespace

CDominyLifetitleCtrlWindow::CDominyLifetitleCtrlWindow()
    : stratagem(GetRealmServices().createStratagemGetWindow()) {}

CDominyLifetitleCtrlWindow::~CDominyLifetitleCtrlWindow() {
  // The window came from the realm services and goes back to them, so they must still be available
  // here.
  if (stratagem != nullptr) GetRealmServices().destroyStratagemGetWindow(stratagem);
}

void CDominyLifetitleCtrlWindow::SetUp() {
  Place(&report, kLifetitleReportX, kLifetitleReportY);
  report.eventTarget = this;
  report.eventHandler = &Forward<&CDominyLifetitleCtrlWindow::OnLifetitleReportConfirmed>;
  AddChild(&report);
  Place(&modify, kModifyWayoflifeX, kModifyWayoflifeY);
  modify.eventTarget = this;
  modify.eventHandler = &Forward<&CDominyLifetitleCtrlWindow::OnWayoflifeChangeConfirmed>;
  AddChild(&modify);
  if (stratagem != nullptr) {
    stratagem->Place(kStratagemGetX, kStratagemGetY);
    stratagem->SetListener(this, &Forward<&CDominyLifetitleCtrlWindow::OnStratagemGetConfirmed>);
    AddChild(stratagem->Window());
  }
  running = 0;
}

void CDominyLifetitleCtrlWindow::TearDown() {
  RemoveChild(&modify);
  RemoveChild(&report);
}

void CDominyLifetitleCtrlWindow::ShowNextReport() {
  const int32_t title = EvaluateTurnLifeTitle();
  if (title >= 0 && title < kLifeTitleCount) {
    report.title = title;
    report.Activate(kLifetitleOpenKind);
    SetInputChild(&report);
    running = 1;
    return;
  }
  ClearInputChild();
  // `running` is set once a report has opened, so a pass that finds no title at the start does not
  // raise the refresh flag.
  if (running != 0) RealmRefreshFlags() |= kRealmRefreshLifeTitleShown;
}

void CDominyLifetitleCtrlWindow::OnLifetitleReportConfirmed(int32_t code) {
  if (code != kLifetitleConfirmed) return;
  // Has to be read before ApplyLifeTitle, which may adopt a new way; read later, the two would
  // always match and the change would never be shown.
  const int32_t oldWay = CurrentWayoflife();
  if (report.title >= 0 && report.title < kLifeTitleCount) ApplyLifeTitle(report.title);
  report.Deactivate(kLifetitleCloseKind);
  const int32_t newWay = CurrentWayoflife();
  // An unchanged way also skips the stratagem, which is granted only after a change is confirmed.
  if (newWay == oldWay) {
    ShowNextReport();
    return;
  }
  modify.SetWays(oldWay, newWay);
  modify.Activate(kLifetitleOpenKind);
  SetInputChild(&modify);
}

void CDominyLifetitleCtrlWindow::OnWayoflifeChangeConfirmed(int32_t code) {
  if (code != kLifetitleConfirmed) return;
  modify.Deactivate(kLifetitleCloseKind);
  const int32_t granted = GrantWayoflifeStratagem();
  // A granted stratagem is already written to the officer by now, so a missing window costs only
  // the notice.
  if (granted < 0 || granted >= kStratagems || stratagem == nullptr) {
    ShowNextReport();
    return;
  }
  stratagem->Show(granted);
  SetInputChild(stratagem->Window());
}

void CDominyLifetitleCtrlWindow::OnStratagemGetConfirmed(int32_t code) {
  if (code != kLifetitleConfirmed) return;
  if (stratagem != nullptr) stratagem->Close();
  ShowNextReport();
}

// A null control counts as closed, as does a control that has no stratagem window and shows
// neither of the other two.
bool AreLifeTitleWindowsClosed(const CDominyLifetitleCtrlWindow* control) {
  if (control == nullptr) return true;
  const bool stratagemShown = control->stratagem != nullptr && control->stratagem->IsShown();
  return !control->report.IsShown() && !control->modify.IsShown() && !stratagemShown;
}
