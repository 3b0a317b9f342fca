/*
 * Runs the officer check of a direction step through three child windows: the check itself, an
 * online menu and a network window. Confirming the members either commits at once or, when the
 * battle request has its pending flag set, leads to the online menu and from there to the network
 * window. Backing out returns to the menu or the check, and input moves along with the window
 * shown. Commit copies the player marks into the battle setup, releases the input and reports to
 * the owner.
 */
#include "game/realm/direction/strategy_direction_battle_bushou_check.h"

// Sections: the controller, the preparation.

#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/ui/shared_ui_records.h"

namespace {

constexpr int32_t kCheckEventDecide = 1;
constexpr int32_t kCheckEventCancel = 2;
constexpr int32_t kCheckMenuOpen = 1;
constexpr int32_t kCheckWindowClose = 18;
constexpr int32_t kCheckReopenKind = 1;

CStrategyDirectionBattleBushouCheck* CheckSelf(void* object) {
  return static_cast<CStrategyDirectionBattleBushouCheck*>(object);
}

// The windows hold a plain function and an object pointer, so these adapters turn the pointer back
// into the controller. The pointer registered must be the controller itself.
void OnCheckWindowEvent(void* object, int32_t code) {
  if (object != nullptr) CheckSelf(object)->OnCheckEvent(code);
}
void OnOnlineMenuChosen(void* object, int32_t code) {
  if (object != nullptr) CheckSelf(object)->OnMenuChosen(code);
}

}  // namespace

// ---------------------------------------------------------------- the controller

void CStrategyDirectionBattleBushouCheck::SetUp() {
  checkWindow.SetUp();
  checkWindow.eventTarget = this;
  checkWindow.eventHandler = &OnCheckWindowEvent;
  onlineWindow.SetUp();
  // The network window has three ways out: accept goes on to OnNetworkDone, cancel returns to the
  // menu, and the window callback returns to the check.
  onlineWindow.acceptListener = WindowHandler{this, [](void* o) { CheckSelf(o)->OnNetworkDone(); }};
  onlineWindow.cancelListener = WindowHandler{this, [](void* o) { CheckSelf(o)->OnNetworkToMenu(); }};
  SetWindowCallback(&onlineWindow, this, [](void* o) {
    if (o != nullptr) CheckSelf(o)->OnNetworkToCheck();
  });
  onlineMenu.SetUp();
  onlineMenu.eventTarget = this;
  onlineMenu.eventHandler = &OnOnlineMenuChosen;
  menuBack = WindowHandler{this, [](void* o) { CheckSelf(o)->OnMenuBack(); }};
  AddChild(&checkWindow);
  AddCtrlChild(&onlineWindow);
  AddChild(&onlineMenu);
}

void CStrategyDirectionBattleBushouCheck::Open(int32_t kind, int32_t guide, int32_t) {
  checkWindow.Activate(kind);
  SetInputChild(&checkWindow);
  // A check opened again starts without an event left from its last run.
  checkWindow.lastEvent[0] = -1;
  checkWindow.lastEvent[1] = -1;
  // Any nonzero guide counts as 1.
  UpdateScreenGuide(kDirectionCheckGuide, guide != 0 ? 1 : 0);
}

void CStrategyDirectionBattleBushouCheck::OnCheckEvent(int32_t code) {
  // The line goes on only by a confirmation: a direction has no step to
  // go back to.
  if (code == kCheckEventDecide) OnMembersConfirmed();
}

void CStrategyDirectionBattleBushouCheck::OnMembersConfirmed() {
  const BattleRequest* request = GetBattleRequest();
  // A missing request is treated like one with nothing pending, so the check commits directly.
  if (request != nullptr && request->pendingFlag != 0) {
    onlineMenu.Activate(kCheckMenuOpen);
    SetInputChild(&onlineMenu);
  } else {
    Commit();
  }
  // Commit reads the members from this window, so it is closed only afterwards. The owner's
  // callback has already run by then on the direct path and must leave this controller alive.
  checkWindow.Deactivate(kCheckWindowClose);
}

void CStrategyDirectionBattleBushouCheck::Commit() {
  checkWindow.BuildCheckedMembers(&committed);
  // Without a setup, or for a slot it lacks, the marks stay in `committed` alone and the step
  // still finishes.
  if (BattleSetup* setup = GetBattleSetup()) {
    for (int32_t i = 0; i < kDirectionCheckSlots; ++i) {
      if (BattleSlot* slot = GetBattleSlot(setup, 0, i)) slot->kind = committed.slots[i].playerMark;
    }
  }
  ResetScreenGuide();
  // Input is released only if one of these three windows holds it, so another child's input is
  // left alone.
  if (inputChild == &checkWindow || inputChild == &onlineWindow || inputChild == &onlineMenu) ClearInputChild();
  // Called last, so the owner finds the marks written and the input released.
  CallWindowCallback(this);
}

void CStrategyDirectionBattleBushouCheck::OnMenuChosen(int32_t code) {
  if (code == kCheckEventDecide) {
    const int32_t value = onlineMenu.GetCurrentItem();
    // Any other item is ignored and the menu stays open.
    if (value != 0 && value != 1) return;
    onlineMenu.Deactivate(kCheckWindowClose);
    // State and value are set before Open: item 1 starts with the message, item 0 with the waiting
    // display.
    onlineWindow.state = value == 1 ? ONLINE_WINDOW_SHOW_MESSAGE : ONLINE_WINDOW_SHOW_WAITING;
    onlineWindow.value = value;
    SetInputChild(&onlineWindow);
    onlineWindow.Open(1, 0, 0);
    return;
  }
  if (code == kCheckEventCancel) OnMenuBack();
}

void CStrategyDirectionBattleBushouCheck::OnMenuBack() {
  onlineMenu.Deactivate(kCheckWindowClose);
  ReopenCheck();
}

void CStrategyDirectionBattleBushouCheck::OnNetworkToCheck() {
  onlineWindow.Open(0, 0, 0);
  ReopenCheck();
}

// The check window was closed at confirmation and stays closed here, so only the online choice is
// made again.
void CStrategyDirectionBattleBushouCheck::OnNetworkToMenu() {
  onlineWindow.Open(0, 0, 0);
  onlineMenu.Activate(kCheckMenuOpen);
  SetInputChild(&onlineMenu);
}

// Unlike Open, this uses a fixed kind and leaves the last events and the screen guide as they are.
void CStrategyDirectionBattleBushouCheck::ReopenCheck() {
  checkWindow.Activate(kCheckReopenKind);
  SetInputChild(&checkWindow);
}

// ------------------------------------------------------------- the preparation

void PrepareBattleOfficerCheck(CDominyCommandAttackBushouCheckCtrlWindow* check) {
  // When the members can't be read, the total is not updated and ShowMembers is not called.
  if (check == nullptr || !ReadBattleMembersFromSetup(&check->members, 0)) return;
  check->totalStrength = SumMemberScores(check->members);
  check->ShowMembers(check->members);
}
