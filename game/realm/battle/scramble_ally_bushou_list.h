#pragma once
// The candidate list of the battle officer selection: the officers of the
// player's influence that may be put into a slot (CUiLineScrambleAllyBushouSelect
// lines under a CUiScrambleAllyBushouListIndex header). The war council's
// leader candidate list shows the same line and index with a filter of its
// own.
//
// The list holds all 2,103 officers. Its filter slots: 0 the influence
// (0..39), 1 the position rule (-1..9), 2 the same rule letting the
// player's circle through (-1..9), 3 officers in play. An officer put into
// a slot is hidden from the list until he leaves it.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/realm_command_routines.h"
#include "game/realm/realm_list_predicates.h"
#include "game/ui/emit_2d.h"
#include "game/ui/list_item_ids.h"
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

inline constexpr int32_t kScrambleListCapacity = 2103;
inline constexpr int32_t kScrambleListLines = 10;
inline constexpr int32_t kScrambleSlotInfluence = 0;
inline constexpr int32_t kScrambleSlotPosition = 1;
inline constexpr int32_t kScrambleSlotPositionOrCircle = 2;
inline constexpr int32_t kScrambleSlotAlive = 3;
// Line colours: the officer already holds a slot; the line is refused.
inline constexpr int32_t kScrambleColourInSlot = 11;
inline constexpr int32_t kScrambleColourDisabled = 4;
inline constexpr int32_t kScrambleColourLine = 0;

// The officer lists' position icon at `at`: mark sheet entry 6 + the
// officer's position 0..9, hidden for any other position. The battle
// officer selection's slots and the battle result's recruit and dismiss
// lines share it.
void PlaceOfficerPositionIcon(CPrimSprt* icon, int32_t officer, Point2D at);

// One officer: position icon (mark sheet entries 6..15), name, his own
// troops, the separator caption and his maximum troops.
class CUiLineScrambleAllyBushouSelect : public CUiLineTmpl<BUSHOU_ID> {
 public:
  // Texts and colour for the item; nothing shown for an id outside
  // 0..2102.
  void Update() override;
  void Draw() override;

  CPrimSprt positionIcon;
  CPrimFont name;
  CPrimFont strength;
  CPrimFont label;
  CPrimFont value;
  // Filled by Update.
  const char* nameText = "";
  int32_t strengthScore = 0;
  int32_t maxTroops = 0;
  int32_t colour = kScrambleColourLine;
};

// The column heads over the lines: a framed title and three captions. The
// single entry keeps its construction values and shows no text.
class CUiScrambleAllyBushouListIndex : public CUiIndexTmpl<1> {
 public:
  void BeforeDraw() override;

  CPrimStretch9 frame;
  CPrimFont title;
  CPrimFont captions[3];
};

using CScrambleAllyBushouFiltering = CFilteringManagerTmpl<
    CFilterTmpl<&UiFilteringFunc::Community::IsInInfluenceNotPlayer, 0, 39, 1>,
    CFilterTmpl<&UiFilteringFunc::IsPositionLowerCheckSuperior, -1, 9, 1>,
    CFilterTmpl<&UiFilteringFunc::IsPositionLowerCheckSuperiorOrPlayerFamiliy, -1, 9, 1>,
    CFilterTmpl<&UiFilteringFunc::IsAliveBushou, 0, 0, 1>>;
using CScrambleAllyBushouSorting = CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BushouPosition, 0>>;
using CScrambleAllyBushouListMVC =
    CListMVCTmpl<kScrambleListCapacity, kScrambleListLines, CUiLineScrambleAllyBushouSelect, CUiTabTmpl<int32_t>,
                 CUiScrambleAllyBushouListIndex, CListLayout<14>, CScrambleAllyBushouFiltering,
                 CScrambleAllyBushouSorting>;

class CScrambleAllyBushouListWindow : public CListWindow<CScrambleAllyBushouListMVC> {
 public:
  // Out of line: the list is built in this unit only.
  CScrambleAllyBushouListWindow();
  ~CScrambleAllyBushouListWindow() override;
  // Only a disabled officer is refused. An empty list is not: its decide
  // reaches the selection as item -1, which empties the slot.
  bool IsDecideRefused() override;
  // Decide marks the current officer, who stays marked, and hides him (the
  // selection puts him into a slot); he stays current, and leaves the list
  // at the next rebuild. Nothing is marked on an empty list.
  bool OnDecide() override;

  // The influence offered, then the list rebuilt. Taken as given, not
  // clamped: -1 (a player without a person) offers the officers without
  // influence rather than influence 0's.
  void SetInfluence(int32_t influence);
  // Filter slot `slot` switched on or off, then the list rebuilt.
  void EnableFilter(int32_t slot, bool enabled);
  // The officer hidden from (or shown again in) the list, then the list
  // rebuilt; ids outside 0..2102 change nothing.
  void SetOfficerHidden(int32_t officer, bool hidden);
  bool IsOfficerHidden(int32_t officer) const;
};
