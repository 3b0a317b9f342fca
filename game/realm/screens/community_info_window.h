#pragma once
// CDominyInfoCommunityWindow: the information menu's land browser. The
// player moves the land map's cursor; beside the map the window shows
// either the two region pages of the land under the cursor (view 0: the
// land page and the items page) or the officers in that land (view 1).
// Button 20 switches the view, the category buttons turn the officer
// list's pages. Nothing in the realm changes.
//
// The four children are members; SetUp adds them and TearDown removes
// them. The view is remembered across closing and reopening. The officer
// list is refilled when the land under the cursor changes, when the
// officer view is entered and when the window opens in the officer view.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/realm/strategy/kingdom_land_bushou_win.h"
#include "game/realm/strategy/land_info_a_window.h"
#include "game/realm/strategy/land_info_c_window.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/window.h"

inline constexpr int32_t kCommunityInfoGuide = 2;
inline constexpr int32_t kCommunityInfoMessageOwner = 256;
// Where SetUp places the map and the officer list (the region pages keep
// their own places).
inline constexpr float kCommunityMapX = 536.0f;
inline constexpr float kCommunityMapY = 131.0f;
inline constexpr float kCommunityOfficersX = 91.0f;
inline constexpr float kCommunityOfficersY = 151.0f;
// The kinds the views open and close with.
inline constexpr int32_t kCommunityOfficersOpen = 1;
inline constexpr int32_t kCommunityOfficersClose = 14;
inline constexpr int32_t kCommunityPagesOpen = 5;
inline constexpr int32_t kCommunityPagesClose = 18;

enum COMMUNITY_INFO_VIEW_ID : int32_t {
  COMMUNITY_INFO_VIEW_REGION = 0,
  COMMUNITY_INFO_VIEW_OFFICERS = 1,
  COMMUNITY_INFO_VIEW_COUNT = 2,
};

class CDominyInfoCommunityWindow : public CCtrlWindow {
 public:
  CDominyInfoCommunityWindow() = default;
  CDominyInfoCommunityWindow(const CDominyInfoCommunityWindow&) = delete;
  CDominyInfoCommunityWindow& operator=(const CDominyInfoCommunityWindow&) = delete;

  // Slot 9 (open, a, guide; a is not read). Opening: the map shown (kind
  // 0) and the selection taken from its cursor, every land a target with
  // the influences' attack arrows, then the current view: the officer list
  // (kind 1, filled afresh) or both region pages (kind 5). Closing: no
  // land a target, the map closes (13) and so does the current view (the
  // list 14, the pages 18). With `guide` and a running screen, screen
  // guide 2 and help owner 256 either way.
  void Open(int32_t open, int32_t a, int32_t guide) override;
  // Slot 14: the map set up at (536, 131), the officer list at (91, 151),
  // both pages set up; the four added as windows in that order, the map
  // with the focus and reporting here, its button 20 on; the region view.
  void SetUp() override;
  // Slot 15: the four children removed.
  void TearDown() override;
  // Slot 16: in the officer view a fresh press of a category button turns
  // the officer list's page and goes no further; otherwise false.
  bool OnInput() override;

  // The map's listener: 2 tells the owner, 3 switches the view, 13..16 (the
  // cursor moved) take the new land.
  void OnCommunityMapEvent(int32_t code);
  // The land under the map's cursor into both pages; the officer list's
  // land changes (and its list is filled afresh, from its first page) only
  // when the land differs from the one it shows.
  void RefreshSelectedLand();

  CLandMap landMap;
  CKingdomLandBushouAnotherWin officerList;
  CDominyRegionInfoWindow_A landPage;
  CDominyRegionInfoWindow_C itemsPage;
  // COMMUNITY_INFO_VIEW_ID, -1 before the set-up.
  int32_t view = -1;
};
