#pragma once
// CInfoComConfig: the info menu's configuration command. A five-item menu
// (display, controller, sound, tutorial, leave the battle) over the shared
// settings windows and the tutorial window, which it owns as members and
// runs one at a time through a sub-state:
//   0 the menu takes the pad, 1 the chosen window is reset and opened,
//   2 it runs until it has finished, 3 the menu takes over again.
//
// CConfigMenu is the menu's own small form of a command menu (cursor over
// the items, per-pad enable bytes, the cursor looks); it reports decide,
// cancel and the leave button to OnConfigMenuEvent through the window
// base's dispatcher.

#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"
#include "game/modes/settings/controller_setting.h"
#include "game/modes/settings/display_setting.h"
#include "game/modes/settings/sound_setting.h"
#include "game/realm/screens/dominy_tutorial_window.h"
#include "game/ui/dominy_window.h"

// The menu items in menu order.
enum CONFIG_COM_ID : int32_t {
  CONFIG_COM_DISPLAY = 0,
  CONFIG_COM_CONTROLLER = 1,
  CONFIG_COM_SOUND = 2,
  CONFIG_COM_TUTORIAL = 3,
  CONFIG_COM_LEAVE = 4,
  CONFIG_COM_COUNT = 5,
};

inline constexpr int32_t kConfigGuide = 245;
inline constexpr int32_t kConfigHelp = 17;
inline constexpr int32_t kConfigLeaveQuestionText = 1006;
// The looks the menu takes while a settings window covers it and after.
inline constexpr int32_t kConfigMenuCoveredLook = 14;
inline constexpr int32_t kConfigMenuActiveLook = 1;

// Sub-states.
inline constexpr int32_t kConfigMenuInput = 0;
inline constexpr int32_t kConfigStartWindow = 1;
inline constexpr int32_t kConfigRunWindow = 2;
inline constexpr int32_t kConfigEndWindow = 3;

class CConfigMenu : public CDominyWindowBase {
 public:
  CConfigMenu() = default;

  // Slot 14 (ResetMenu): cursor on the first item.
  void SetUp() override { cursor = 0; }
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  // The cursor moves on a repeat and wraps between the ends only on a
  // fresh press.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  // The leave-the-menu button (0x8).
  bool OnButton3() override { return true; }

  // The opening animation starts again from its first frame.
  void ClearOpenTimer() { showPart.frame = 0; }
  void SetCursorLook(bool active);

  int32_t cursor = 0;
  uint8_t mode = 1;
  int32_t cursorState = 0;
  uint16_t cursorColour = 0;
  uint8_t cursorShown = 0;
};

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
  bool Run() override;
  // Slot 9 (show, animated, notify).
  void Open(int32_t show, int32_t animated, int32_t notify) override;
  // Slot 10: help 17 and screen guide 245, or the message released.
  void OnMessageState(int32_t show, int32_t flag) override;
  // Slot 13: everything back to the menu, the settings windows reset, the
  // tutorial window set up and told to report back here.
  void Prepare();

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
  friend void OpenInfoComConfig(CInfoComConfig* config, int32_t pad);
};

// How the info menu opens the command for the deciding pad: the menu
// linked, reset and enabled for that pad only, the menu events routed here,
// the settings windows reset. The tutorial window is left as it is.
void OpenInfoComConfig(CInfoComConfig* config, int32_t pad);
// The menu's events (`config` is the command): 1 decide an item, 2 cancel
// back to the top menu, 11 leave the whole info menu (outside the
// preparation phase).
void OnConfigMenuEvent(void* config, int32_t code);
// The answer to the leave question: yes ends the battle's frame (result 4,
// a quarter-second fade, the music faded out); no gives the menu back.
void OnConfigLeaveAnswer(void* config);
// The tutorial window's report that the player left it.
void OnConfigTutorialClosed(void* config);
