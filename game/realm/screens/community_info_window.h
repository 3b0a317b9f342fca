#pragma once
// CDominyInfoCommunityWindow: the information menu's land browser. The
// player moves the land map's cursor; beside the map the window shows
// either the two region pages of the land under the cursor (view 0: the
// land page and the items page) or the officers in that land (view 1).
// Button 20 switches the view, the category buttons turn the officer
// list's pages. Nothing in the realm changes.
//
// The region pages and the land officer list are not members yet: the
// window keeps what it hands them (the land page's land, the items page's
// equipment items, stratagems and their icons, the officer list's land)
// so that they only have to be hooked in where they open and close.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/realm/strategy/land_map.h"
#include "game/ui/window.h"

inline constexpr int32_t kCommunityInfoGuide = 2;
inline constexpr int32_t kCommunityInfoMessageOwner = 256;
inline constexpr int32_t kCommunityInfoItems = 2;
inline constexpr int32_t kCommunityInfoStratagems = 4;
// The icon code of a stratagem slot without a stratagem.
inline constexpr int32_t kCommunityInfoNoIcon = 255;

enum COMMUNITY_INFO_VIEW_ID : int32_t {
  COMMUNITY_INFO_VIEW_REGION = 0,
  COMMUNITY_INFO_VIEW_OFFICERS = 1,
  COMMUNITY_INFO_VIEW_COUNT = 2,
};

// What the region pages show of the selected land.
struct CommunityRegionData {
  // The land page's land, -1 before the first selection.
  int32_t land = -1;
  // The items page: the land's two equipment items (signed bytes), its four
  // stratagems and each stratagem's icon code.
  int32_t equipmentItems[kCommunityInfoItems] = {-1, -1};
  int32_t stratagems[kCommunityInfoStratagems] = {-1, -1, -1, -1};
  int32_t stratagemIcons[kCommunityInfoStratagems] = {-1, -1, -1, -1};
};

class CDominyInfoCommunityWindow : public CCtrlWindow {
 public:
  CDominyInfoCommunityWindow() = default;
  CDominyInfoCommunityWindow(const CDominyInfoCommunityWindow&) = delete;
  CDominyInfoCommunityWindow& operator=(const CDominyInfoCommunityWindow&) = delete;

  // Slot 9 (open, a, guide; a is not read). Opening: the map shown (kind
  // 0) with every land a target and the influences' attack arrows, and the
  // selection taken from its cursor;
  // in the officer view the officer list is filled afresh. Closing: no land
  // a target and the map closes (13). With
  // `guide` and a running screen, screen guide 2 and help owner 256 either
  // way.
  void Open(int32_t open, int32_t a, int32_t guide) override;
  // Slot 14: the map set up at (536, 131) and added with the focus,
  // reporting here, its button 20 on; the region view.
  void SetUp() override;
  // Slot 15: the map removed.
  void TearDown() override;
  // Slot 16: in the officer view a fresh press of a category button is the
  // officer list's page turn and goes no further; otherwise false.
  bool OnInput() override;

  // The map's listener: 2 tells the owner, 3 switches the view, 13..16 (the
  // cursor moved) take the new land.
  void OnCommunityMapEvent(int32_t code);
  // The land under the map's cursor into the pages' data; the officer
  // list's land changes (and its list is filled afresh) only when the land
  // differs from the one it shows.
  void RefreshSelectedLand();

  CLandMap landMap;
  CommunityRegionData region;
  // The land the officer list shows, -1 none (a cursor above 23 too).
  int32_t officerLand = -1;
  // COMMUNITY_INFO_VIEW_ID, -1 before the set-up.
  int32_t view = -1;
};
