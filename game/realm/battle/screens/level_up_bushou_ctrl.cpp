/*
 * Announces a level-up: a control opens the officer detail panel on the player's officer, and the
 * panel draws a banner over itself. SetUp ties the window to LevelUpInput and makes it the input
 * child, so it must run before a decide can reach the control. From there the decide fades the
 * window out and goes on to the owner's accept listener.
 */
#include "game/realm/battle/screens/level_up_bushou_ctrl.h"

#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle/battle_window_layout.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kCodeDecide = 1;
// The panel words the level-up view opens with: every stat page, the
// shared mode.
constexpr int32_t kPanelPage = 0;
constexpr int32_t kPanelMode = 2;


}  // namespace

// ------------------------------------------------------------ the banners ---

void PlaceBanner(CPrimSprt* banner, int32_t entry, Point2D at) {
  // The record and context only serve to ask whether the entry exists; SetSheetSprite is given the
  // entry number itself.
  SpriteSheetRecord record;
  const hxgl::CDX9TexContext* context = nullptr;
  // The shared sheets hold records 0..1023 only; a banner they lack stays
  // hidden instead of drawing an empty rectangle.
  if (!GetWindowSheetRecord(WINDOW_SHEET_COMMON, entry, &record, &context)) {
    banner->SetHidden(true);
    return;
  }
  SetSheetSprite(banner, WINDOW_SHEET_COMMON, entry, at, 1.0f);
}

// ------------------------------------------------------------ the window ---

CDominyLevelUpBushouWindow::CDominyLevelUpBushouWindow() {
  SetLevelUpView(true);
  banner.SetHidden(true);
}

void CDominyLevelUpBushouWindow::OnActivate() {
  soundPlayed = 1;
  PlayUiSe(kLevelUpSound);
}

void CDominyLevelUpBushouWindow::DrawContents() {
  CBushouInfoDetail::DrawContents();
  PlaceBanner(&banner, kLevelUpBannerEntry, Point2D{x + kLevelUpBannerDx, y + kLevelUpBannerDy});
  if (!Is2DDrawListFull()) PushDrawEntry(&banner, &banner + 1, kDrawLayerAll);
}

// ----------------------------------------------------------- the control ---

void CDominyLevelUpBushouCtrl::SetUp() {
  window.x = kLevelUpWindowX;
  window.y = kLevelUpWindowY;
  if (!IsChild(&window)) AddChild(&window);
  window.eventTarget = this;
  window.eventHandler = &LevelUpInput;
  SetInputChild(&window);
}

void CDominyLevelUpBushouCtrl::TearDown() {
  RemoveChild(&window);
  ClearInputChild();
  // Cleared so that the window keeps no pointer to a control that has been torn down.
  window.eventTarget = nullptr;
  window.eventHandler = nullptr;
}

void CDominyLevelUpBushouCtrl::Open(int32_t show, int32_t, int32_t) {
  if (show == 0) {
    window.Deactivate(CloseKindOf(window));
    return;
  }
  const int32_t officer = GetPlayerOfficerIndex();
  // The index is checked before it is stored or handed to the panel; outside the range the three
  // stored words keep their last values and the window still opens.
  if (officer >= 0 && officer <= kLastOfficer) {
    shownOfficer = officer;
    panelPage = kPanelPage;
    panelMode = kPanelMode;
    window.SetOfficer(officer, panelMode, panelPage);
  }
  window.Activate(OpenKindOf(window));
  GetUiServices().setCurrentMessageOwner(kLevelUpMessageOwner, false);
}

void CDominyLevelUpBushouCtrl::LevelUpInput(void* object, int32_t code) {
  auto* control = static_cast<CDominyLevelUpBushouCtrl*>(object);
  if (control == nullptr || code != kCodeDecide) return;
  // The fade starts before the listener runs, so a listener that opens the window again is not
  // undone by it. A window already closed is not faded twice, but the listener is still called.
  if (control->window.IsShown()) control->window.Deactivate(kTransitionFadeOut);
  control->acceptListener.Call();
}
