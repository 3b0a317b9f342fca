/*
 * Switches the pad between a settings menu and the display, controller and sound windows it leads
 * to. Deciding an item closes the menu and opens its window; that window's callback comes back
 * through OnSettingReturn, which restores the menu. Cancelling goes to the owner, which does the
 * closing. SetUp must run first, as it connects the menu and the three callbacks, and
 * activeSetting is null whenever no settings window is open.
 */
#include "game/realm/screens/dominy_system_setting_window.h"

#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"

namespace {

constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeCancel = 2;

bool IsScreenRunning() { return GetUiServices().currentFocusSlot() != nullptr; }

void ShowMenuGuide() {
  // The guide is set only while some window slot holds the focus, which is taken as the sign of a
  // running screen.
  if (IsScreenRunning()) SetScreenGuideEntry(0, kSystemSettingGuideEntry, -1);
}

// Each settings window reports through its own callback, so the control
// knows which one came back.
void OnDisplayReturn(void* window) {
  auto* control = static_cast<CDominySystemSettingWindow*>(window);
  if (control != nullptr) control->OnSettingReturn(&control->display);
}
void OnControllerReturn(void* window) {
  auto* control = static_cast<CDominySystemSettingWindow*>(window);
  if (control != nullptr) control->OnSettingReturn(&control->controller);
}
void OnSoundReturn(void* window) {
  auto* control = static_cast<CDominySystemSettingWindow*>(window);
  if (control != nullptr) control->OnSettingReturn(&control->sound);
}

}  // namespace

// Both directions act on the menu alone; the settings windows are opened in OnMenuEvent and closed
// in OnSettingReturn.
void CDominySystemSettingWindow::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    menu.OnOpen();
    menu.Activate(kTransitionFadeIn);
    menu.SetFocusWindow(true);
    SetInputChild(&menu);
    ShowMenuGuide();
  } else {
    menu.OnClose();
    menu.Deactivate(kTransitionFadeOut);
  }
}

void CDominySystemSettingWindow::SetUp() {
  menu.SetUp();
  display.Reset();
  controller.Reset();
  sound.Reset();
  // Checking for each child first keeps a repeated SetUp from adding it twice, while the handlers
  // below are simply set again.
  if (!IsChild(&menu)) AddChild(&menu);
  if (!IsChild(&display)) AddOtherChild(&display);
  if (!IsChild(&controller)) AddOtherChild(&controller);
  if (!IsChild(&sound)) AddOtherChild(&sound);
  SetInputChild(&menu);
  menu.eventTarget = this;
  menu.eventHandler = OnSystemSettingMenuEvent;
  SetWindowCallback(&display, this, OnDisplayReturn);
  SetWindowCallback(&controller, this, OnControllerReturn);
  SetWindowCallback(&sound, this, OnSoundReturn);
  activeSetting = nullptr;
}

void CDominySystemSettingWindow::TearDown() {
  RemoveChild(&menu);
  RemoveChild(&display);
  RemoveChild(&controller);
  RemoveChild(&sound);
  ClearInputChild();
  activeSetting = nullptr;
}

void CDominySystemSettingWindow::OnMenuEvent(int32_t code) {
  if (code == kCodeCancel) {
    // The menu is left open here, because closing it is the owner's part.
    CallWindowCallback(this);
    return;
  }
  if (code != kCodeDecide) return;
  menu.OnClose();
  menu.Deactivate(kTransitionFadeOut);
  CUIWindow* setting = nullptr;
  // The item is read after the menu has closed, so OnClose and Deactivate must leave the current
  // item alone. Item 1, for example, opens the controller window, which later returns through
  // OnControllerReturn.
  switch (menu.GetCurrentItem()) {
    case DOMINY_SYSTEM_SETTING_MENU_0: setting = &display; break;
    case DOMINY_SYSTEM_SETTING_MENU_1: setting = &controller; break;
    case DOMINY_SYSTEM_SETTING_MENU_2: setting = &sound; break;
    default: return;
  }
  // Reset again on each opening, so a window used earlier in the same visit does not start from
  // its old state.
  setting->Reset();
  setting->Open(1, 0, 1);
  setting->SetFocusWindow(true);
  SetInputChild(setting);
  activeSetting = setting;
  if (infoStrip != nullptr) infoStrip->hidden = 1;
}

void CDominySystemSettingWindow::OnSettingReturn(CUIWindow* setting) {
  if (setting == nullptr) return;
  // The window gives up the focus and closes before the menu takes the focus and the input back,
  // so the two do not hold the pad together.
  setting->SetFocusWindow(false);
  setting->Open(0, 0, 0);
  menu.OnOpen();
  menu.Activate(kTransitionFadeIn);
  menu.SetFocusWindow(true);
  SetInputChild(&menu);
  activeSetting = nullptr;
  ShowMenuGuide();
  if (infoStrip != nullptr) infoStrip->hidden = 0;
}

void OnSystemSettingMenuEvent(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominySystemSettingWindow*>(window)->OnMenuEvent(code);
}
