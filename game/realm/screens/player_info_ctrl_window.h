#pragma once
// CDominyPlayerInfoCtrlWindow: the player information entry of the status
// control. The player's own officer on the officer detail panel with the
// equipment summary beside it, a five-item menu that opens the info menu's
// stratagem, weapon, item, action and life-title pages for him, and, on
// button 20 for officers 0..99, the costume list.
//
// The detail, the summary and the five pages belong to the info menu's
// library above this one and come as one IPlayerInfoPages set through
// RealmServices; without a set the menu still runs, its items open nothing
// and the costume button still works.
//
// Three states: the menu (the menu has the focus, detail and summary
// shown), a page open (the active child; detail and summary closed) and
// the costume list open. The menu's listener leaves the menu; the pages'
// and the costume list's listeners come back to it.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/realm/screens/change_costume_list_window.h"
#include "game/realm/screens/player_info_pages.h"
#include "game/ui/command_menus.h"
#include "game/ui/window.h"

// Where the set-up places its windows.
inline constexpr float kPlayerInfoDetailX = 437.0f;
inline constexpr float kPlayerInfoDetailY = 136.0f;
inline constexpr float kPlayerInfoDetailWidth = 750.0f;
inline constexpr float kPlayerInfoSummaryX = 991.0f;
inline constexpr float kPlayerInfoSummaryY = 136.0f;
inline constexpr float kPlayerInfoSummaryWidth = 196.0f;
inline constexpr float kPlayerInfoPanelHeight = 456.0f;
inline constexpr float kPlayerInfoCostumeX = 97.0f;
inline constexpr float kPlayerInfoCostumeY = 136.0f;
// The open and close kinds of the detail and the summary, and the costume
// list's.
inline constexpr int32_t kPlayerInfoPanelOpenKind = 6;
inline constexpr int32_t kPlayerInfoPanelCloseKind = 19;
inline constexpr int32_t kPlayerInfoCostumeOpenKind = 5;
inline constexpr int32_t kPlayerInfoCostumeCloseKind = 18;
// Help message owners: the menu of a player with a costume choice (officers
// 0..99), the menu of any other player, the item and action pages.
inline constexpr int32_t kPlayerInfoHelpCostume = 95;
inline constexpr int32_t kPlayerInfoHelp = 17;
inline constexpr int32_t kPlayerInfoHelpItems = 321;
inline constexpr int32_t kPlayerInfoHelpActions = 14;
inline constexpr int32_t kPlayerInfoGuide = 11;
// The viewed-actor word of the scene block: the preview actor while the
// costume list runs, the resting value after it.
inline constexpr int32_t kPlayerInfoViewedPreview = 0;
inline constexpr int32_t kPlayerInfoViewedResting = 150;

class CDominyPlayerInfoCtrlWindow : public CCtrlWindow {
 public:
  CDominyPlayerInfoCtrlWindow() = default;
  // Gives the pages back to the services that made them.
  ~CDominyPlayerInfoCtrlWindow() override;
  CDominyPlayerInfoCtrlWindow(const CDominyPlayerInfoCtrlWindow&) = delete;
  CDominyPlayerInfoCtrlWindow& operator=(const CDominyPlayerInfoCtrlWindow&) = delete;

  // Slot 9 (open, a, b; a and b unused). Opening: the menu shown and
  // focused, the detail bound to the player's officer and both panels
  // opened (kind 6), help owner 95 for officers 0..99, else 17. Closing:
  // the menu (13) and both panels (19) closed, help owner 17.
  void Open(int32_t open, int32_t a, int32_t b) override;
  // Slot 14: the children in their order (menu, detail, summary as
  // windows; the five pages passed over by the layer; the costume list
  // last), set up, placed and reporting here; the menu has the focus.
  void SetUp() override;
  // Slot 15: the costume list, the panels, the menu and the pages let go.
  void TearDown() override;

  // The menu's listener: 1 opens the item's page, 2 tells the owner, 3
  // (button 20) opens the costume list.
  void OnMenuEvent(int32_t code);
  // A page came back: it closes, the menu and the panels come back.
  void OnPageReturn();
  // The costume list has finished: the preview goes, the menu and the
  // panels come back.
  void OnCostumeReturn();

  // The page open now, null while none is.
  CUIWindow* activeChild = nullptr;
  CDominyPlayerInfoMenuWindow menu;
  CUiDominyChangeCostumeListWindow costumeList;
  // The info menu's pages, null without them.
  IPlayerInfoPages* pages = nullptr;
  // The release of the services that made `pages`.
  void (*releasePages)(IPlayerInfoPages* pages) = nullptr;
  // The residence's information strip, hidden while a page or the costume
  // list is open; not owned, null without one.
  CDominyWindowBase* infoStrip = nullptr;

 private:
  // The detail and the summary, null without pages.
  CDominyWindowBase* Detail() const;
  CDominyWindowBase* Summary() const;
  void BindDetailToPlayer();
  void OpenPanels();
  void ClosePanels();
  // Steps 2 to 4 of a return: the menu back with the focus, the panels
  // back on the player, screen guide 11.
  void ReturnToMenu();
};

// Whether the player's officer has a costume choice (0..99).
bool PlayerInfoHasCostume();
