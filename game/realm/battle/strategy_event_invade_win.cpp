/*
 * Shows three child windows as one notice that stays busy until the player confirms it. SetUp
 * places them and routes the prediction's events to NoticeInput; a decide or cancel there ends the
 * busy state and calls the accept listener, but the windows stay up until Open without `show` or
 * HideAtOnce closes them. SetUp resets the per-land arrays, so they must be filled after it, and
 * `selectedLand` must be set before Open.
 */
#include "game/realm/battle/strategy_event_invade_win.h"

#include <initializer_list>

#include "game/realm/battle/battle_window_layout.h"

namespace {

constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeCancel = 2;
// Closed at once: kind 17 for a window with animation, 24 without.
constexpr int32_t kCloseAtOnceAnimated = 17;

void ClearArrays(CDominyStrategyEventInvadeWin* w) {
  for (int32_t i = 0; i < kInvadeLands; ++i) {
    w->landFlags[i] = -1;
    w->landValuesA[i] = 0;
    w->landValuesB[i] = 0;
  }
}


}  // namespace

CDominyStrategyEventInvadeWin::CDominyStrategyEventInvadeWin() { ClearArrays(this); }

void CDominyStrategyEventInvadeWin::SetUp() {
  landMap.SetUp();
  landMap.x = kInvadeMapX;
  landMap.y = kInvadeMapY;
  prediction.SetUp();
  prediction.y = kInvadePredictionY;
  landInfo.y = kInvadeLandInfoY;
  for (CWindow* child : {static_cast<CWindow*>(&landMap), static_cast<CWindow*>(&prediction),
                         static_cast<CWindow*>(&landInfo)}) {
    // The test lets SetUp run again without adding a child twice.
    if (!IsChild(child)) AddChild(child);
  }
  prediction.eventTarget = this;
  prediction.eventHandler = &NoticeInput;
  ClearArrays(this);
  state = 0;
}

void CDominyStrategyEventInvadeWin::TearDown() {
  RemoveChild(&landMap);
  RemoveChild(&prediction);
  RemoveChild(&landInfo);
  ClearInputChild();
  prediction.eventTarget = nullptr;
  prediction.eventHandler = nullptr;
}

void CDominyStrategyEventInvadeWin::Open(int32_t show, int32_t, int32_t) {
  CDominyWindowBase* const windows[] = {&landMap, &prediction, &landInfo};
  if (show == 0) {
    for (CDominyWindowBase* w : windows) w->Deactivate(CloseKindOf(*w));
    ClearInputChild();
    state = 0;
    return;
  }
  // The land is handed over before the windows activate, so the information opens on the right
  // one.
  landInfo.SetLand(selectedLand);
  for (CDominyWindowBase* w : windows) w->Activate(OpenKindOf(*w));
  SetInputChild(&prediction);
  state = kInvadeShown;
}

void CDominyStrategyEventInvadeWin::HideAtOnce() {
  CDominyWindowBase* const windows[] = {&landMap, &prediction, &landInfo};
  for (CDominyWindowBase* w : windows) {
    w->OnClose();
    w->Deactivate(w->instant != 0 ? kTransitionCloseAtOnce : kCloseAtOnceAnimated);
  }
  ClearInputChild();
  state = 0;
}

void CDominyStrategyEventInvadeWin::NoticeInput(void* object, int32_t code) {
  auto* notice = static_cast<CDominyStrategyEventInvadeWin*>(object);
  if (notice == nullptr || (code != kCodeDecide && code != kCodeCancel) || !notice->IsBusy()) return;
  // Cleared before the call, so the owner finds the notice idle and a reopening from inside the
  // callback is not undone. A second decide then fails the busy test and is dropped.
  notice->state = 0;
  notice->acceptListener.Call();
}
