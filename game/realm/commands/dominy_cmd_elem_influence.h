#pragma once
// CDominyCmdElemInfluence (step kinds 4 and 13): the player chooses an
// influence from a list of the 40, with a land map that marks the lands
// the mode is about and shows the lands of the influence under the
// cursor, and the influence panel beside it.
//
// Modes (the step argument, the list's choice type): 0 the influence
// holding the player's land; 1 that one and those holding a land next to
// it; 2 the player's influence; 3 every other influence; 4 every
// influence; 6 as 3 with the holder of the player's campaign target
// refused while that campaign has not set out. Mode 5 marks the lands of
// the influences the player's is related to, but its choice type lists
// none. Option 6 lets the vagabond bands in.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/commands/dominy_cmd_elem_base.h"
#include "game/realm/realm_list_predicates.h"
#include "game/realm/screens/influence_info_panel.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

inline constexpr int32_t kInfluenceStepClassKind = 4;
inline constexpr int32_t kInfluenceListLines = 10;
// The reason a refused influence gives.
inline constexpr int32_t kInfluenceRefused = 2385;
// The screen guide while the step is active.
inline constexpr int32_t kInfluenceStepGuide = 8;

using CInfluenceStepFilters =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsMatchInfluenceChoiseType, 0, 6, 1>,
                          CFilterTmpl<&UiFilteringFunc::IsNotVagavondInfluence, 0, 0, 1>>;
using CInfluenceStepListMVC =
    CListMVCTmpl<40, kInfluenceListLines, CUiLineInfluence, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>, CListLayout<12>,
                 CInfluenceStepFilters, CSortingManagerTmpl<>>;

class CDominyCmdElemInfluence : public CDominyCmdElemBase {
 public:
  class CInfluenceListWindow : public CListWindow<CInfluenceStepListMVC> {};

  explicit CDominyCmdElemInfluence(int32_t mode) : CDominyCmdElemBase(kInfluenceStepClassKind), influenceMode(mode) {}

  // The list, the land map and the panel registered and placed.
  void SetUp() override;
  // The list by the mode and option 6, the mode's lands marked, the first
  // influence taken as the choice.
  void Enter() override;
  // The choice stored again; map, list (focused) and panel opened, or the
  // empty-list message and back.
  void Activate() override;

  CDominyWindowBase* StepListWindow() override { return &list; }
  void StoreChoice() override;
  int32_t RefusalText() const override { return kInfluenceRefused; }
  // The lands of the influence under the cursor and the panel.
  void RefreshPanels() override;
  // Decide and cancel close the map and the panel with the list.
  void OnListEvent(int32_t code);

  // The influence under the cursor; -1 on an empty list.
  int32_t CursorInfluence() const { return list.GetCurrentItem(); }

  int32_t chosenInfluence = -1;
  int32_t influenceMode;
  CCommandSelLandMap landMap;
  CInfluenceListWindow list;
  CDominyInfluenceInfo influencePanel;

 private:
  void MarkModeLands();
};
