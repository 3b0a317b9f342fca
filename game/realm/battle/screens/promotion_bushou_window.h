#pragma once
// CDominyPromotionBushouWindow: the council's promotion window: the
// player's allies in a list, the officers that may be promoted marked, and
// beside it the officer under the cursor; decide or cancel goes to the
// owner, which reads `promoteOfficer`. The promotion rules (who is a
// candidate, what a promotion does) are the realm turn's: they fill
// PromotionCandidates and act on the owner's callback.
//
// Sections: the candidates, the list line, the list, the window.
//
// Threads: the thread that steps the owning screen.

#include <bitset>
#include <cstdint>

#include "game/modes/infomenu/bushou_info_detail.h"
#include "game/realm/realm_list_predicates.h"
#include "game/ui/framed_text_prim.h"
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
#include "game/ui/window.h"

// ----------------------------------------------------------- the candidates ---

inline constexpr int32_t kPromotionOfficers = 2103;

// One bit per officer: set for an officer that may be promoted.
std::bitset<kPromotionOfficers>& PromotionCandidates();
// False for an officer outside 0..2102.
bool IsPromotionCandidate(int32_t officer);
// Officers outside 0..2102 are ignored.
void SetPromotionCandidate(int32_t officer, bool candidate);

// ------------------------------------------------------------ the list line ---

struct PromotionLinePrims {
  CPrimSprt positionIcon;
  CPrimSprt candidateMark;
  CPrimFont name;
  CPrimFont land;
};

// One officer: his name, the name of his land, his position icon (mark
// sheet entry 6 + position 0..9) and, for a promotion candidate, the
// candidate mark (mark sheet entry 4). Colour 5 on a marked line, 4 on a
// disabled one, else 0. Nothing for an id outside 0..2102.
class CUiLineDominyBushouPromotion : public CUiLineTmpl<BUSHOU_ID> {
 public:
  void Draw() override;

  // The colour of the last draw.
  int32_t colour = 0;
  PromotionLinePrims prims;
};

// ----------------------------------------------------------------- the list ---

inline constexpr int32_t kPromotionListLines = 12;
inline constexpr int32_t kPromotionTitleRow = 761;
inline constexpr int32_t kPromotionTitleColour = 7;
inline constexpr float kPromotionTitleWidth = 350.0f;
inline constexpr float kPromotionTitleDx = 17.0f;

using CPromotionBushouFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Bushou::IsAlly, 0, 0, 1>>;
using CPromotionBushouSorting = CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BushouPositionThenIndex, 0>>;
using CPromotionBushouListMVC =
    CListMVCTmpl<kPromotionOfficers, kPromotionListLines, CUiLineDominyBushouPromotion, CUiTabTmpl<int32_t>,
                 CUiIndexTmpl<0>, CListLayout<15>, CPromotionBushouFiltering, CPromotionBushouSorting>;

class CDominyPromotionBushouListWin : public CListWindow<CPromotionBushouListMVC> {
 public:
  // Slot 19: a 350-wide title frame 17 right of the list with system text
  // row 761 in colour 7, then the list.
  void DrawContents() override;

  FramedTextPrim title;
};

// --------------------------------------------------------------- the window ---

inline constexpr float kPromotionListX = 295.0f;
inline constexpr float kPromotionListY = 135.0f;
inline constexpr float kPromotionPanelX = 691.0f;
inline constexpr float kPromotionPanelY = 136.0f;

class CDominyPromotionBushouWindow : public CCtrlWindow {
 public:
  // Slot 14: the list (focused, PromotionInput its listener) and the
  // officer panel set up, placed and added.
  void SetUp() override;
  // Slot 15: both taken out.
  void TearDown() override;
  // Slot 9: with `show` the list opens and is rebuilt, the panel opens,
  // and the officer under the cursor becomes `promoteOfficer`; without it
  // both close.
  void Open(int32_t show, int32_t, int32_t) override;

  // The list's listener: decide (1) and cancel (2) go to the owner's
  // accept listener; cursor moves (13..16) take the officer under the
  // cursor; other codes do nothing.
  static void PromotionInput(void* window, int32_t code);

  CDominyPromotionBushouListWin list;
  CBushouInfoDetail panel;
  int32_t promoteOfficer = -1;

 private:
  void TakeCurrentOfficer();
};
