#pragma once
// CStatusCtrlWindow: the residence's information screen, a controller
// over a six-item command menu and the information windows that its items
// open. Here in its least form: what the hand-over between the menu and a
// sub-window needs. The command menu's class, the six windows and the
// controller's set-up come with the residence screens; until then the owner
// stores the menu, the menu's selection, the mode table and the map part's
// flag here.
//
// The sub-windows are the controller's child entries: menu item a opens
// entry a + 1 (entry 0 holds the menu), a sub-controller (kind 0) through
// its Open, a window (kind 1) through Activate.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/command_menus.h"
#include "game/ui/dominy_window.h"
#include "game/ui/window.h"

inline constexpr int32_t kStatusMenuItems = 6;
// The screen-guide entry of the menu itself.
inline constexpr int32_t kStatusMenuGuideEntry = 7;
// The help message owner while the menu has the pad.
inline constexpr int32_t kStatusMenuMessageOwner = 8;

class CStatusCtrlWindow : public CCtrlWindow {
 public:
  // The command menu; nothing of it is touched while null.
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

// The menu item chosen: -1 without a selection or for a negative cursor.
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

// The status screen's command menu, the item the selection names.
using CDominyInfoMenu = CCommandMenuWindow<DOMINY_INFO_ID, kStatusMenuItems>;
