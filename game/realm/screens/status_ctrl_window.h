#pragma once
// CStatusCtrlWindow: the residence's information screen, a controller
// over a six-item command menu and the information windows that its items
// open: 0 the player information, 1 the allied officers, 2 the lands, 3
// the influences, 4 the various settings, 5 the system window. The
// strategy control holds one, opens it through Open and is told through
// the owner callback when the player cancels the menu (the owner closes
// it).
//
// The sub-windows are the controller's child entries: menu item a opens
// entry a + 1 (entry 0 holds the menu), a sub-controller (kind 0) through
// its Open, a window (kind 1) through Activate. SetUp fills the entries
// with the control's own menu and windows; an entry left empty (an owner
// that fills the entries itself may leave one) makes its item only close
// the menu. An owner that drives the hand-over itself (without SetUp)
// stores the menu, the menu's selection, the mode table and the map
// part's flag here instead.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/realm/screens/community_info_window.h"
#include "game/realm/screens/influence_info_windows.h"
#include "game/realm/screens/dominy_info_ally_window.h"
#include "game/realm/screens/dominy_info_system_window.h"
#include "game/realm/screens/player_info_ctrl_window.h"
#include "game/realm/screens/select_protector_win.h"
#include "game/realm/screens/various_setting_window.h"
#include "game/ui/command_menus.h"
#include "game/ui/dominy_window.h"
#include "game/ui/window.h"

inline constexpr int32_t kStatusMenuItems = 6;
// The screen-guide entry of the menu itself.
inline constexpr int32_t kStatusMenuGuideEntry = 7;
// The help message owner while the menu has the pad.
inline constexpr int32_t kStatusMenuMessageOwner = 8;

// The status screen's command menu.
using CDominyInfoMenu = CCommandMenuWindow<DOMINY_INFO_ID, kStatusMenuItems>;

class CStatusCtrlWindow : public CCtrlWindow {
 public:
  CStatusCtrlWindow() = default;
  CStatusCtrlWindow(const CStatusCtrlWindow&) = delete;
  CStatusCtrlWindow& operator=(const CStatusCtrlWindow&) = delete;

  // Slot 9 (open, a, b; a and b unused): the menu shown (kind 0, at once
  // for the instant menu) or closed (kind 13).
  void Open(int32_t open, int32_t a, int32_t b) override;
  // Slot 14: the menu and the information windows set up; the menu in
  // entry 0 (a window) with the focus, the windows in entries 1..6 (sub-
  // controllers); the menu reports to OpenStatusSubWindow and every window
  // to CloseStatusSubWindow; no child open.
  void SetUp() override;
  // Slot 15: only the various-settings window has anything to let go.
  void TearDown() override;

  // The information window that menu item `item` opens; null for any
  // value that is not a menu item.
  CCtrlWindow* InfoWindow(int32_t item);

  CDominyInfoMenu infoMenu;
  CDominyPlayerInfoCtrlWindow playerInfo;
  CDominyInfoAllyWindow allyInfo;
  CDominyInfoCommunityWindow communityInfo;
  CDominyInfoAllianceWindow allianceInfo;
  CDominyVariousSettingWindow variousSetting;
  CDominyInfoSystemWindow systemInfo;

  // The command menu; nothing of it is touched while null. SetUp makes it
  // the control's own menu, whose cursor then gives the chosen item.
  CDominyWindowBase* menu = nullptr;
  // The menu's selection: the item ids of its first two cursor positions,
  // and the item that every later position stands for.
  uint8_t hasSelection = 0;
  int32_t cursor = 0;
  int32_t cursorItems[2] = {-1, -1};
  int32_t fixedItem = -1;
  // By item: the realm screen's map mode while that item's window is up;
  // modes 1..3 hide the screen's own map (they show one themselves).
  int32_t modeTable[kCtrlChildSlots] = {};
  // The realm screen map part's flag byte; null while there is no map.
  uint8_t* mapFlag = nullptr;
  // The sub-window open now and its kind (-1 none).
  CWindow* activeChild = nullptr;
  int32_t activeKind = -1;
};

// The menu item chosen: with the control's own menu the item under its
// cursor (-1 while it lists nothing); else -1 without a selection or for a
// negative cursor.
int32_t GetStatusChosenItem(const CStatusCtrlWindow* window);

// The listener of the sub-windows: the menu comes back (screen guide 7,
// activated, focused), the open sub-window closes, the map part learns the
// chosen item's mode and, while a screen runs, the guide's pad mode is
// cleared and the menu takes the help message.
void CloseStatusSubWindow(CStatusCtrlWindow* window);
// The listener of the menu by the kind of call: 2 (cancelled) tells the
// controller's owner; 1 (decided) closes the menu and opens the chosen
// item's sub-window with its screen guide (a menu without a selection is
// activated and focused again at once; an item without a window only
// closes it); any other kind does nothing. `event` is not read.
void OpenStatusSubWindow(CStatusCtrlWindow* window, int32_t event, int32_t call);
