#pragma once
// The officer lists of the command officer steps: their lines (the
// friendship step shows the allied officers' line), their filter sets and
// their position order. Each
// list holds every officer 0..2102; the step that owns it switches the
// filters on and off for its mode and options.
//
// Filter numbers as the steps name them (slot n - 1 of the manager):
//  1 IsValidBushou        2 IsAliveBushou       3 IsFreeOfficer
//  4 IsInLand (0..23)     5 IsInInfluence (0..39)
//  6 IsRuler              7 IsMarshalOrStrategistOrPrefect
//  8 IsNotPlayerBushou    9 IsSameInfluence (officer)
// 10 IsFollowerAndMyself (officer)             11 IsNotCommonOfficerOrLieunant
// 12 IsEnableKokuhaku    13 IsEnableAdoptedBrother  (the officer step only)
//
// Sections: names, lines, filter sets, list windows.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/data/state/officer_record.h"
#include "game/realm/realm_list_predicates.h"
#include "game/realm/screens/dominy_info_ally_window.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

inline constexpr int32_t kOfficerListCapacity = kOfficerCount;
inline constexpr int32_t kOfficerListLines = 10;
// Filter numbers (1-based, as above).
inline constexpr int32_t kOfficerFilterValid = 1;
inline constexpr int32_t kOfficerFilterAlive = 2;
inline constexpr int32_t kOfficerFilterFree = 3;
inline constexpr int32_t kOfficerFilterLand = 4;
inline constexpr int32_t kOfficerFilterInfluence = 5;
inline constexpr int32_t kOfficerFilterRuler = 6;
inline constexpr int32_t kOfficerFilterPosts = 7;
inline constexpr int32_t kOfficerFilterNotPlayer = 8;
inline constexpr int32_t kOfficerFilterSameInfluence = 9;
inline constexpr int32_t kOfficerFilterFollowers = 10;
inline constexpr int32_t kOfficerFilterNotCommon = 11;
inline constexpr int32_t kOfficerFilterKokuhaku = 12;
inline constexpr int32_t kOfficerFilterAdoptedBrother = 13;

// ------------------------------------------------------------------- names

// The name an officer line shows: created officers (850..2049) by their
// created record, the others by their own; the empty text outside
// 0..2102.
const char* GetCommandOfficerName(int32_t officer);

// ------------------------------------------------------------------- lines

// The send list's line, all read at draw time: the position icon (x + 37,
// y + 6), the name (x + 120, y + 14), the level mark (x + 281, y + 15), the
// level + 1 right-aligned at (x + 354, y + 15), the virtue band icon
// (x + 370, y + 12) and its number (2, 1, -, 1, 2) at (x + 397, y + 15).
// Colour 5 on a disabled line, else 0 on the cursor line and 4 elsewhere;
// the name is 5 on a marked line as well. Nothing for an id outside
// 0..2102. The texts come first in the range, the icons after them.
struct SendDiploLinePrims {
  CPrimFont name;
  CPrimFont level;
  CPrimFont bandNumber;
  CPrimSprt positionIcon;
  CPrimSprt levelMark;
  CPrimSprt bandIcon;
};

class CUiLineDominyBushouSendDiplo : public CUiLineTmpl<BUSHOU_ID> {
 public:
  void Draw() override;

  // The band number drawn last, 0 when none.
  int32_t bandNumber = 0;
  SendDiploLinePrims prims;
  // The texts the fonts show, kept while they show them.
  char levelText[16] = {};
  char bandText[16] = {};
};

// The officer-cost list's line: the position icon (x + 37, y + 6), the
// name (x + 120, y + 14), how he stands with the player (x + 297, y + 14;
// empty for the player's own officer) and his hire cost by the current
// cost mode right-aligned at (x + 453, y + 14). Colours as the send line.
struct FriendshipAndCostLinePrims {
  CPrimSprt positionIcon;
  CPrimFont name;
  CPrimFont standing;
  CPrimFont cost;
};

class CUiLineDominyBushouFriendshipAndCost : public CUiLineTmpl<BUSHOU_ID> {
 public:
  // The name (officers 850..1699 by their edit record), the standing and
  // the cost; all empty (cost 0) for an id outside 0..2102.
  void Update() override;
  void Draw() override;

  const char* name = "";
  const char* standing = "";
  int32_t cost = 0;
  FriendshipAndCostLinePrims prims;
  char costText[16] = {};
};

// ------------------------------------------------------------- filter sets

using COfficerStepFilter1 = CFilterTmpl<&UiFilteringFunc::IsValidBushou, 0, 0, 1>;
using COfficerStepFilter2 = CFilterTmpl<&UiFilteringFunc::IsAliveBushou, 0, 0, 1>;
using COfficerStepFilter3 = CFilterTmpl<&UiFilteringFunc::IsFreeOfficer, 0, 0, 1>;
using COfficerStepFilter4 = CFilterTmpl<&UiFilteringFunc::IsInLand, 0, 23, 1>;
using COfficerStepFilter5 = CFilterTmpl<&UiFilteringFunc::IsInInfluence, 0, 39, 1>;
using COfficerStepFilter6 = CFilterTmpl<&UiFilteringFunc::IsRuler, 0, 0, 1>;
using COfficerStepFilter7 = CFilterTmpl<&UiFilteringFunc::IsMarshalOrStrategistOrPrefect, 0, 0, 1>;
using COfficerStepFilter8 = CFilterTmpl<&UiFilteringFunc::IsNotPlayerBushou, 0, 0, 1>;
using COfficerStepFilter9 = CFilterTmpl<&UiFilteringFunc::IsSameInfluence, 0, kLastOfficer, 1>;
using COfficerStepFilter10 = CFilterTmpl<&UiFilteringFunc::IsFollowerAndMyself, 0, kLastOfficer, 1>;
using COfficerStepFilter11 = CFilterTmpl<&UiFilteringFunc::IsNotCommonOfficerOrLieunant, 0, 0, 1>;
using COfficerStepFilter12 = CFilterTmpl<&UiFilteringFunc::IsEnableKokuhaku, 0, 0, 1>;
using COfficerStepFilter13 = CFilterTmpl<&UiFilteringFunc::IsEnableAdoptedBrother, 0, 0, 1>;

// Filters 1..11.
using COfficerStepFilters =
    CFilteringManagerTmpl<COfficerStepFilter1, COfficerStepFilter2, COfficerStepFilter3, COfficerStepFilter4,
                          COfficerStepFilter5, COfficerStepFilter6, COfficerStepFilter7, COfficerStepFilter8,
                          COfficerStepFilter9, COfficerStepFilter10, COfficerStepFilter11>;
// Filters 1..13.
using COfficerStepFiltersWithTalks =
    CFilteringManagerTmpl<COfficerStepFilter1, COfficerStepFilter2, COfficerStepFilter3, COfficerStepFilter4,
                          COfficerStepFilter5, COfficerStepFilter6, COfficerStepFilter7, COfficerStepFilter8,
                          COfficerStepFilter9, COfficerStepFilter10, COfficerStepFilter11, COfficerStepFilter12,
                          COfficerStepFilter13>;
using COfficerStepSorting = CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BushouPosition, 0>>;

// ------------------------------------------------------------ list windows

// The officer list window of a step: decide, cancel and the cursor moves
// as the window it builds on; the panel button (pad bit 20) reports event
// 3 on a fresh press while the step has switched it on, and is silent
// otherwise.
template <class TWindow>
class COfficerStepListWindow : public TWindow {
 public:
  bool OnPadBit20(bool fresh) override { return padBit20Enabled != 0 && fresh; }

  uint8_t padBit20Enabled = 0;
};

using CSendDiploListMVC =
    CListMVCTmpl<kOfficerListCapacity, kOfficerListLines, CUiLineDominyBushouSendDiplo, CUiTabTmpl<int32_t>,
                 CUiIndexTmpl<0>, CListLayout<6>, COfficerStepFiltersWithTalks, COfficerStepSorting,
                 &UiFilteringFunc::IsDisableYuutai>;
using CVirtueAndFriendshipListMVC =
    CListMVCTmpl<kOfficerListCapacity, kOfficerListLines, CUiLineDominyBushouVirtueAndFriendship,
                 CUiTabTmpl<int32_t>, CUiIndexDominyBushouVirtueAndFriendship, CListLayout<16>, COfficerStepFilters, COfficerStepSorting,
                 &UiFilteringFunc::IsDisableYuutai>;
using CFriendshipAndCostListMVC =
    CListMVCTmpl<kOfficerListCapacity, kOfficerListLines, CUiLineDominyBushouFriendshipAndCost, CUiTabTmpl<int32_t>,
                 CUiIndexTmpl<0>, CListLayout<17>, COfficerStepFilters, COfficerStepSorting>;

// The plain officer list of the commands that send someone: no panel
// button.
class CDominyCommandSelBushouWindow : public CListWindow<CSendDiploListMVC> {};

// The officer-cost list. Which of the two hire costs it prices officers
// by (GetOfficerCostMode: 1 parameter row 193, 0 row 192) is the step's to
// set.
class CDominyCommandSelBushouCostWindow : public COfficerStepListWindow<CListWindow<CFriendshipAndCostListMVC>> {
 public:
  // The hire cost of the officer under the cursor; 0 on an empty list.
  int32_t GetLineCost() const;
};
