#pragma once
// CInfoComConfig: the info menu's configuration command. A five-item menu
// (display, controller, sound, tutorial, leave the battle) over the shared
// settings windows and the tutorial window, which it owns as members and
// runs one at a time through a sub-state:
//   0 the menu takes the pad, 1 the chosen window is reset and opened,
//   2 it runs until it has finished, 3 the menu takes over again.
//
// The menu is the command menu CConfigMenu, driven by the deciding pad
// only; it reports decide, cancel and the leave button to OnConfigMenuEvent
// through the window base's listener. It never offers the tutorial item,
// but the command still runs the tutorial window for an owner that shows
// it.

#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"
#include "game/modes/settings/controller_setting.h"
#include "game/modes/settings/display_setting.h"
#include "game/modes/settings/sound_setting.h"
#include "game/realm/screens/dominy_tutorial_window.h"
#include "game/ui/command_menus.h"

// What each of the menu's items opens.
inline constexpr CONFIG_COM_ID kConfigDisplay = CONFIG_COM_0;
inline constexpr CONFIG_COM_ID kConfigController = CONFIG_COM_1;
inline constexpr CONFIG_COM_ID kConfigSound = CONFIG_COM_2;
inline constexpr CONFIG_COM_ID kConfigTutorial = CONFIG_COM_3;
inline constexpr CONFIG_COM_ID kConfigLeave = CONFIG_COM_4;

inline constexpr int32_t kConfigGuide = 245;
inline constexpr int32_t kConfigHelp = 17;
inline constexpr int32_t kConfigLeaveQuestionText = 1006;
// How the menu goes while a settings window covers it and comes back
// after (the menu itself closes and opens at once).
inline constexpr int32_t kConfigMenuCoveredLook = 14;
inline constexpr int32_t kConfigMenuActiveLook = 1;

// Sub-states.
inline constexpr int32_t kConfigMenuInput = 0;
inline constexpr int32_t kConfigStartWindow = 1;
inline constexpr int32_t kConfigRunWindow = 2;
inline constexpr int32_t kConfigEndWindow = 3;

class CInfoComConfig : public CIMSubMenu {
 public:
  CInfoComConfig() = default;

  // Slot 1: opening and closing end at once; then the menu's update.
  void Update() override;
  // Slot 2: the menu's draw.
  void Draw() override;
  void DrawLate() override {}
  // Slot 4: the command itself never moves.
  bool IsInTransition() override { return false; }
  // Slot 6, while the command is not closed: the menu's input in sub-state
  // 0, the settings step in 1..3.
  bool Input() override;
  // Slot 9 (show, animated, notify).
  void Open(int32_t show, int32_t animated, int32_t notify) override;
  // Slot 10: help 17 and screen guide 245, or the message released.
  void OnMessageState(int32_t show, int32_t flag) override;
  // Slot 13: everything back to the menu, the settings windows reset, the
  // tutorial window set up and told to report back here.
  void SetUp() override;

  int32_t subState = kConfigMenuInput;
  CUIWindow* activeWindow = nullptr;
  CConfigMenu menu;
  CDisplaySetting display;
  CControllerSetting controller;
  CSoundSetting sound;
  CDominyTutorialWindow tutorial;

 private:
  void StepSettings();
  void ResetSettingsWindows();
  // Back to the menu's input with the menu set up and reporting here, and
  // the settings windows reset: what both a reset and an opening do.
  void ResetMenu();
  friend void OpenInfoComConfig(CInfoComConfig* config, int32_t pad);
  friend void OnConfigMenuEvent(void* config, int32_t code);
};

// How the info menu opens the command for the deciding pad: the menu
// linked, reset and enabled for that pad only, the menu events routed here,
// the settings windows reset. The tutorial window is left as it is.
void OpenInfoComConfig(CInfoComConfig* config, int32_t pad);
// The menu's events (`config` is the command): 1 decide an item, 2 cancel
// back to the top menu, 11 leave the whole info menu (outside the
// preparation phase).
void OnConfigMenuEvent(void* config, int32_t code);
// The leave item: the frame's message window reset and the leave question
// (system text 1006) put to the command's pad, its answer routed to
// OnConfigLeaveAnswer. Nothing without a frame.
void AskLeaveFromConfig(CInfoComConfig* config);
// The answer to the leave question: yes ends the battle's frame (result 4,
// a quarter-second fade, the music faded out); no gives the menu back.
void OnConfigLeaveAnswer(void* config);
// The tutorial window's report that the player left it.
void OnConfigTutorialClosed(void* config);
