#pragma once
// The options screen: COptionFrame over its background window COptionBGWin,
// which holds the top menu of seven items and the windows they open, and
// the controller selection COptionControllerSelectWin.
//
// Top menu items: 0 display, 1 controller selection, 2 sound, 3 officer
// acceptance, 4 system data, 5 special-point shop, 6 graphics. The system
// data's window runs its own request cycle rather than the sub-window
// cycle, so its item is refused until that cycle joins the menu.
//
// Frame states: 0 loading, 1 opening, 2 fading in, 3 interactive, 4 saving,
// 5 waiting for the save, 6 fading out, 7 done (result 2, back to the main
// menu).
//
// Sections: the save decision, the controller selection, the background
// window, the frame.
//
// Threads: the thread that steps the screen.

#include <array>
#include <cstdint>

#include "game/app/frame.h"
#include "game/app/win_ui_graphic_setting.h"
#include "game/data/state/system_option_record.h"
#include "game/modes/option_save_load_select_win.h"
#include "game/modes/settings/accept_bushou_setting.h"
#include "game/modes/settings/controller_setting.h"
#include "game/modes/settings/display_setting.h"
#include "game/modes/settings/sound_setting.h"
#include "game/modes/shop/privikege_point_window.h"
#include "game/ui/command_menus.h"
#include "game/ui/list_element.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/tiled_background.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// ------------------------------------------------------- the save decision ---

// What leaving the options compares: the special-point value against its
// snapshot, the pad layer's settings-changed byte, the option block against
// its copy, the background window's changed byte.
struct OptionChanges {
  bool pointsChanged = false;
  bool padSettingsChanged = false;
  bool blockChanged = false;
  bool windowChanged = false;
};
// True when any of them asks for the system data to be saved.
bool OptionsNeedSave(const OptionChanges& changes);

inline constexpr int32_t kOptionTopItems = 7;
inline constexpr int32_t kOptionMessageOwner = 17;
inline constexpr int32_t kOptionGuide = 215;
inline constexpr int32_t kOptionControllerGuide = 211;
inline constexpr float kOptionFadeSeconds = 0.25f;
// The list elements the option lists draw from while the screen runs.
inline constexpr uint32_t kOptionListElements = 5500;
// The options screen's background picture.
inline constexpr int32_t kOptionBackgroundFile = 26391;

// Sub-window cycle states of the background window and of the controller
// selection.
inline constexpr int32_t kOptionSubMenu = 0;
inline constexpr int32_t kOptionSubOpening = 1;
inline constexpr int32_t kOptionSubRunning = 2;
inline constexpr int32_t kOptionSubClosing = 3;

// -------------------------------------------------- the controller selection ---

class COptionControllerSelectWin : public CUIWindow {
 public:
  // Slot 13: state 0, cursor 0.
  void SetUp();
  // Slot 7, once a frame while it has the pad: 1 when it closed.
  int32_t HandleInput() override;
  // The menu step on this frame's trigger and repeat words with the second
  // pad's presence: up and down toggle only while it is there, decide opens
  // the chosen pad's settings, cancel reports 1.
  int32_t StepMenu(uint32_t trigger, uint32_t repeat, uint32_t decide, uint32_t cancel, bool secondPad);

  int32_t state = kOptionSubMenu;
  int32_t cursor = 0;
  uint8_t secondPad = 0;
  // The pad whose settings the controller window shows (0 or 1).
  int32_t chosenPad = 0;
  CControllerSetting controller;
};

// ------------------------------------------------------ the background window ---

class COptionFrame;

class COptionBGWin : public CUIWindow {
 public:
  COptionBGWin() = default;
  ~COptionBGWin() override;
  COptionBGWin(const COptionBGWin&) = delete;
  COptionBGWin& operator=(const COptionBGWin&) = delete;
  // Slot 13: the option block copied, the settings windows set up, the
  // changed byte cleared, sub-window state 0.
  void SetUp();
  // Slot 9: opening activates the top menu at the remembered cursor, takes
  // message owner 17 and shows guide 215; closing releases the message and
  // deactivates the menu.
  void Open(int32_t show, int32_t instant, int32_t notify) override;
  // Slot 6, the focus window's step (the frame hands it the pad): the top
  // menu or the sub-window cycle.
  bool Input() override;
  // Slot 2: the background picture's 15 tiles.
  void Draw() override;
  // The top menu's reports.
  void OnMenuEvent(int32_t event);
  // The top menu and the windows it opens follow this window in its chain
  // once it has joined the screen, so the screen steps and draws them.
  void LinkHeldWindows();
  void UnlinkHeldWindows();
  std::array<CWindow*, 7> HeldWindows();
  // The window item `item` opens; null for an item without one here.
  CUIWindow* WindowOfItem(int32_t item);
  // Whether the option block differs from the copy taken at set-up.
  bool BlockChanged() const;

  COptionComMenu topMenu;
  int32_t subState = kOptionSubMenu;
  CUIWindow* chosen = nullptr;
  int32_t rememberedCursor = 0;
  SystemOptionRecord settingsCopy{};
  uint8_t changed = 0;
  COptionFrame* owner = nullptr;
  CDisplaySetting display;
  COptionControllerSelectWin controllerSelect;
  CSoundSetting sound;
  CAcceptBushouSetting acceptBushou;
  COptionSaveLoadSelectWin systemData;
  COptPrivikegePointWindow shop;
  CWINUIGraphicSetting graphics;
  // The background picture (archive file 26391), laid over the 15 tiles
  // from OnEnter to OnLeave.
  CPrimSprt backgroundTiles[kTiledBackgroundTiles];
  hxgl::CDX9TexContext* backgroundTexture = nullptr;
  // The special points at set-up: a purchase makes leaving save (a free
  // one is seen through the shop's own count).
  int32_t pointsCopy = 0;
};

// ---------------------------------------------------------------- the frame ---

class COptionFrame : public CFrame {
 public:
  // The message state, the game-mode state record, the list-element pool,
  // the background picture and the resource job.
  void OnEnter() override;
  void OnLeave() override;
  void Update() override;
  void PrepareDraw() override {}
  bool IsDone() override { return resultCode.load() != 0; }
  void Draw() override {}

  // The background window's close report: state 4 when something changed,
  // else the fade-out at once (state 6).
  void OnMenuClosed();

  int32_t state = 0;
  COptionBGWin background;
  CListElement listElements[kOptionListElements];
};
