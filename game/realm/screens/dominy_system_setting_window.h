#pragma once
// CDominySystemSettingWindow: the residence's way to the game's display,
// controller and sound settings. A three-item command menu over the front
// end's three settings windows, which the control opens, focuses and takes
// back one at a time. The realm's system window holds one and is told,
// through the control's owner callback, when the player cancels the menu
// (the owner closes it).
//
// While a settings window is open the residence's information strip is
// not drawn; the owner hands the strip over (null: there is none).
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/settings/controller_setting.h"
#include "game/modes/settings/display_setting.h"
#include "game/modes/settings/sound_setting.h"
#include "game/ui/command_menus.h"
#include "game/ui/dominy_window.h"
#include "game/ui/window.h"

// Items: 0 display, 1 controller, 2 sound.
inline constexpr int32_t kSystemSettingItems = 3;
inline constexpr int32_t kSystemSettingGuideEntry = 43;

class CDominySystemSettingWindow : public CCtrlWindow {
 public:
  CDominySystemSettingWindow() = default;

  // Slot 9 (open, a, b): opening shows the menu (kind 0, at once for a menu
  // without animation), focuses it and shows screen guide 43; closing
  // closes the menu (kind 13).
  void Open(int32_t open, int32_t a, int32_t b) override;
  // Slot 14: the menu set up, reporting here and focused; the settings
  // windows reset and reporting here. Safe to call again.
  void SetUp() override;
  // Slot 15: the menu and the settings windows are children no more.
  void TearDown() override;

  // The menu's listener: decide opens the chosen item's settings window
  // over the hidden menu and hides the information strip; cancel tells
  // the owner.
  void OnMenuEvent(int32_t code);
  // A settings window closed: it loses the focus and closes, the menu
  // comes back with the focus and guide 43, the strip is drawn again.
  void OnSettingReturn(CUIWindow* setting);

  CDominySystemSettingMenu menu;
  CDisplaySetting display;
  CControllerSetting controller;
  CSoundSetting sound;
  // The residence's information strip; not owned.
  CDominyWindowBase* infoStrip = nullptr;
  // The settings window open now, null while the menu has the pad.
  CUIWindow* activeSetting = nullptr;
};

void OnSystemSettingMenuEvent(void* window, int32_t code);
