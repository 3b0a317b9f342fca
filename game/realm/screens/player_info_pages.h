#pragma once
// IPlayerInfoPages: the windows of the info menu that the realm's player
// information control shows and opens but cannot hold itself, since they
// live in the library above the realm screens: the officer detail panel,
// the equipment summary beside it and the five info sub-menus (stratagems,
// weapons, items, actions, life titles). The control asks for one set
// through RealmServices::createPlayerInfoPages at its set-up and gives it
// back through destroyPlayerInfoPages when it goes; without a set it runs
// its menu and its costume list only.
//
// Threads: the thread that steps the screen.

#include <cstdint>

class CDominyWindowBase;
class CUIWindow;

// The info sub-menus by the player information menu's item that opens
// them.
enum PLAYER_INFO_PAGE_ID : int32_t {
  PLAYER_INFO_PAGE_STRATAGEM,
  PLAYER_INFO_PAGE_WEAPON,
  PLAYER_INFO_PAGE_ITEM,
  PLAYER_INFO_PAGE_ACTION,
  PLAYER_INFO_PAGE_LIFE_TITLE,
  PLAYER_INFO_PAGE_COUNT
};

class IPlayerInfoPages {
 public:
  virtual ~IPlayerInfoPages() = default;

  // The officer detail panel and the equipment summary; never null.
  virtual CDominyWindowBase* Detail() = 0;
  virtual CDominyWindowBase* EquipSummary() = 0;
  // The sub-menu of menu item `page`; null for any other value. Opened
  // with Open (open flag, 0, 0); it reports through its owner callback.
  virtual CUIWindow* Page(int32_t page) = 0;
  // The detail on `officer` in the shared mode for pad 0; an officer
  // outside 0..2102 leaves the panel on the officer it showed.
  virtual void BindDetail(int32_t officer) = 0;
  // Each sub-menu's own set-up, run once by the control's set-up.
  virtual void SetUpPages() = 0;
  // What sub-menu `page` needs before each opening from the realm: the
  // weapon page back on its first page with its cursors and lists reset,
  // the item page allowed to change the equipment.
  virtual void PreparePage(int32_t page) = 0;
  // The control's teardown: the weapon page's state reset, the item page's
  // control torn down, the life-title page's windows unchained from it.
  virtual void TearDownPages() = 0;
};
