#pragma once
// The two result lists a direction scene shows on the strategy map: the
// officers whose friendship level the turn changed, and the officers who
// gained merit, both as the command tally noted them. Each is a list of
// all 2,103 officers narrowed to the valid, living and noted ones, ordered
// by position, seven lines shown.
//
// Sections: the lines, the indexes, the compositions.

#include <cstdint>

#include "game/realm/realm_list_predicates.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

inline constexpr int32_t kDirectionListOfficers = 2103;
inline constexpr int32_t kDirectionListLines = 7;
inline constexpr int32_t kDirectionLevelTextBytes = 8;

// ------------------------------------------------------------------ the lines

// One officer: his position icon, the arrow between the level noted before
// the turn and his friendship level now, and his name. Nothing for an id
// outside 0..2102.
class CUiLineDominyBushouChangeFriendship : public CUiLineTmpl<BUSHOU_ID> {
 public:
  void Update() override;
  void Draw() override;

  // Drawing order.
  CPrimSprt positionIcon;
  CPrimSprt arrow;
  CPrimFont earlierLevel;
  CPrimFont currentLevel;
  CPrimFont name;
  // Set by Update.
  const char* nameText = "";
  const char* earlierLevelText = "";
  const char* currentLevelText = "";
  char earlierDigits[kDirectionLevelTextBytes] = {};
  char currentDigits[kDirectionLevelTextBytes] = {};
};

// One officer: his position icon, name and the merit he gained.
class CUiLineDominyBushouGainMerit : public CUiLineTmpl<BUSHOU_ID> {
 public:
  void Update() override;
  void Draw() override;

  CPrimSprt positionIcon;
  CPrimFont name;
  CPrimFont merit;
  const char* nameText = "";
  int32_t meritGained = 0;
  char meritDigits[16] = {};
};

// ---------------------------------------------------------------- the indexes

// One column head each: the friendship (system text row 795, 72 wide at
// (280, 6)) and the merit gained (row 717, 72 wide at (308, 6)); the
// second entry stays empty.
class CUiIndexDominyBushouChangeFriendship : public CUiIndexTmpl<2> {
 public:
  void SetUp() override;
};
class CUiIndexDominyBushouGainMerit : public CUiIndexTmpl<2> {
 public:
  void SetUp() override;
};

// ----------------------------------------------------------- the compositions

using CDirectionFriendshipFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsValidBushou, 0, 0, 1>,
                          CFilterTmpl<&UiFilteringFunc::IsAliveBushou, 0, 0, 1>,
                          CFilterTmpl<&UiFilteringFunc::ForUiMes::IsChangeFriendship, 0, 0, 1>>;
using CDirectionMeritFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsValidBushou, 0, 0, 1>,
                          CFilterTmpl<&UiFilteringFunc::IsAliveBushou, 0, 0, 1>,
                          CFilterTmpl<&UiFilteringFunc::ForUiMes::IsGainMerit, 0, 0, 1>>;
using CDirectionListSorting = CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BushouPosition, 0>>;

using CDirectionFriendshipListMVC =
    CListMVCTmpl<kDirectionListOfficers, kDirectionListLines, CUiLineDominyBushouChangeFriendship, CUiTabTmpl<int32_t>,
                 CUiIndexDominyBushouChangeFriendship, CListLayout<18>, CDirectionFriendshipFiltering,
                 CDirectionListSorting>;
using CDirectionMeritListMVC =
    CListMVCTmpl<kDirectionListOfficers, kDirectionListLines, CUiLineDominyBushouGainMerit, CUiTabTmpl<int32_t>,
                 CUiIndexDominyBushouGainMerit, CListLayout<19>, CDirectionMeritFiltering, CDirectionListSorting>;
