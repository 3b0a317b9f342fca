#pragma once
// The request choice of the realm commands. CDominyRequestSelWindow shows
// the land map with the lands where the player may take a request (his own
// land and its neighbours, when they hold one), the list of the requests
// of the land under the map cursor and, once a land is decided, the
// information window of the request under the list cursor. Deciding a
// request asks for confirmation; the confirming answer tidies the player
// officer's stratagem slots and calls the accept listener, whose owner
// then reads the request with `list.GetCurrentItem()`. Cancel on the map
// calls the cancel listener.
//
// Request ids are 0..191: land x 8 + slot; the slot holds a request while
// its kind is 0..63.
//
// Sections: the list line and index, the information window, the window.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/realm_list_predicates.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

using REQUESTBTL_ID = int32_t;

inline constexpr int32_t kRequestIds = 192;
inline constexpr int32_t kRequestListLines = 8;
// Help message owners: a land without requests in reach under the map
// cursor, the list open, a land with requests.
inline constexpr int32_t kRequestHelpNoLand = 16;
inline constexpr int32_t kRequestHelpList = 17;
inline constexpr int32_t kRequestHelpLand = 19;
// The question asked before a request is taken.
inline constexpr int32_t kRequestConfirmText = 2202;
// The answer that confirms it.
inline constexpr int32_t kRequestAnswerYes = 2;

// ------------------------------------------------- the list line and index ---

// One request: the requester's position icon (mark sheet entry 6 +
// position) at (x + 21, y + 6), his name at (x + 104, y + 14), the kind's
// name at (x + 264, y + 14) and the reward type at (x + 424, y + 14);
// 24 x 24, colour 0 on the cursor line and 4 elsewhere. Nothing for an id
// outside 0..191 or an empty slot.
struct RequestLinePrims {
  CPrimSprt positionIcon;
  CPrimFont requester;
  CPrimFont kind;
  CPrimFont rewardType;
};

class CUiLineRequest : public CUiLineTmpl<REQUESTBTL_ID> {
 public:
  ~CUiLineRequest() override = default;
  void Draw() override;

  RequestLinePrims prims;
};

// The column heads: system text rows 737, 738 and 726 at x 99, 259, 419.
class CUiRequestIndex : public CUiIndexTmpl<4> {
 public:
  void SetUp() override;
};

// The person who posts request `id`: the person word of the slot's
// officer's (0..2102) master row; without an officer, of master row 2211
// (requester class 4) or 2242 (class 5). -1 when there is none, also for
// a person word outside 0..2269 (the line then shows no name).
int32_t GetRequestRequesterPerson(int32_t id);
// The reward type's text row: 918, 919, 920 for reward kinds 0..2, else 23.
int32_t GetRequestRewardTypeRow(int32_t rewardKind);

using CRequestFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsRequestHappenLand, 0, 23, 1>>;
using CRequestListMVC =
    CListMVCTmpl<kRequestIds, kRequestListLines, CUiLineRequest, CUiTabTmpl<int32_t>, CUiRequestIndex, CListLayout<3>,
                 CRequestFiltering, CSortingManagerTmpl<>, &UiFilteringFunc::IsNotAcceptableRequest>;

// The request list; its cursor is drawn only while `cursorOn`.
class CRequestListWindow : public CListWindow<CRequestListMVC, REQUESTBTL_ID> {
 public:
  void Update() override;

  bool cursorOn = false;
};

// ------------------------------------------------ the information window ---

// What the information window draws (one 2D draw list entry).
struct RequestInfoPrims {
  CPrimStretch9 panel;
  CPrimStretch9 frame;
  CPrimFont title;
  CPrimFont labels[4];
  CPrimFont number;
  CPrimSprt resourceIcons[3];
  CPrimFont amounts[3];
  CPrimSprt rewardIcon;
  // A weapon reward's type icon set, style icon and rank stars.
  CPrimSprt weaponTypeIcon[3];
  CPrimSprt weaponStyleIcon;
  CPrimSprt weaponStars[8];
  CPrimFont rewardName;
  CPrimSprt signIcon;
};

// What the information window shows of request `id`, worked out apart
// from the drawing. `valid` is false (and nothing is drawn) for an id
// outside 0..191, an empty slot or a kind without a definition.
struct RequestInfoContent {
  bool valid = false;
  int32_t titleRow = -1;  // system text row, -1 the empty text
  int32_t shownNumber = 0;
  // In the order resource kinds 0, 1, 2.
  int32_t amounts[3] = {};
  // Sheet entry of the reward icon, its scale and its height below the
  // window's top; -1 no icon.
  int32_t rewardIcon = -1;
  float rewardIconScale = 1.0f;
  float rewardIconY = 203.0f;
  // A weapon reward: its type (-1 when 125 or above), its style 0..2 and
  // its rank (-1 when 8 or above) with the special look of flag bit 3;
  // all -1 for another reward.
  int32_t weaponType = -1;
  int32_t weaponStyle = -1;
  int32_t weaponRank = -1;
  bool weaponSpecial = false;
  const char* rewardName = "";
  // Sheet entry of the sign icon, -1 none.
  int32_t signIcon = -1;
};
RequestInfoContent GetRequestInfoContent(int32_t id);

class CDominyRequestInfoWindow : public CDominyWindowBase {
 public:
  CDominyRequestInfoWindow() : CDominyWindowBase(false) {}
  ~CDominyRequestInfoWindow() override = default;
  void DrawContents() override;

  // Written by the owner; any value outside 0..191 shows nothing.
  int32_t request = -1;
  RequestInfoPrims prims;
};

// ------------------------------------------------------------- the window ---

class CDominyRequestSelWindow : public CCtrlWindow {
 public:
  CDominyRequestSelWindow();
  CDominyRequestSelWindow(const CDominyRequestSelWindow&) = delete;
  CDominyRequestSelWindow& operator=(const CDominyRequestSelWindow&) = delete;

  // The player's land read; map, list and info set up, made children
  // (map focused) and placed; the map's cursor on the player's land.
  void SetUp() override;
  // Opening: the list and map opened (kinds 5 and 9), the map selecting,
  // then the land scan. Closing: both closed (18, 22), the information
  // window as well while shown (19), help owner 17.
  void Open(int32_t open, int32_t a, int32_t b) override;

  // Sets the map's targets: the player's land and its neighbours that hold
  // at least one request; then the list follows the map cursor.
  void ScanLands();
  void OnMapCode(int32_t code);
  void OnListCode(int32_t code);
  // The message callback: the confirming answer tidies the stratagem
  // slots and calls the accept listener; any other leaves all as it was.
  void OnRequestAnswer();

  CCommandSelLandMap map;
  CRequestListWindow list;
  CDominyRequestInfoWindow info;
  int32_t playerLand = -1;

 private:
  // The list on the map's cursor land: shown (help 19) on a target land,
  // hidden (help 16) on any other.
  void FollowMapCursor();
  void ShowCursorRequest();
};
