#pragma once
// The free battle's land choice: a list of the stages a free battle can be
// fought on beside the realm map, which highlights the land under the list
// cursor. The main menu opens it for an army battle, and for an event or
// request battle whose scenario leaves the stage open, and reads
// `chosenLand` in its owner callback.
//
// Which stages the list offers: the realm's 24 lands (request battle 71
// leaves out land 16) and the additional-content stages 140..149 that are
// present. The main menu hides the stages 140..179 through the list's
// hidden bits for event and request battles.
//
// Threads: the thread that steps the free menu.

#include <cstdint>

#include "game/realm/strategy/land_map.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

inline constexpr int32_t kFreeLandItems = 180;
inline constexpr int32_t kFreeLandLines = 10;
// The land request battle 71 is not fought on (filter parameter 1). The
// parameter is not locked: the category keys step it between 0 and 1 as
// on every list whose first filter is open, and FilterLandList sets it
// again for the next scenario.
inline constexpr int32_t kFreeLandLeftOut = 16;
inline constexpr int32_t kFreeLandLeavingScenario = 71;
// The additional-content stages the list may offer, and their content
// items (item + stage).
inline constexpr int32_t kFreeContentStageFirst = 140;
inline constexpr int32_t kFreeContentStageLast = 149;
inline constexpr int32_t kFreeContentStageItemBase = 6469;
inline constexpr bool IsFreeContentStage(int32_t id) {
  return id >= kFreeContentStageFirst && id <= kFreeContentStageLast;
}
// The stages an event or request battle never offers.
inline constexpr int32_t kFreeArmyOnlyStageFirst = 140;
inline constexpr int32_t kFreeArmyOnlyStageLast = 179;
// The help owner the land choice shows while it has the guide.
inline constexpr int32_t kFreeLandHelpOwner = 17;
// The events the free mode's lists report to their listeners.
inline constexpr int32_t kFreeListEventDecide = 1;
inline constexpr int32_t kFreeListEventCancel = 2;
inline constexpr int32_t kFreeListEventCostume = 3;

namespace UiFilteringFunc {
namespace Free {
// Lands 0..23 (without land 16 when `parameter` is 1) and the stages
// 140..149 whose content item carries both registration bits.
bool IsFreeLandSelect(int32_t id, int32_t parameter);
}  // namespace Free
}  // namespace UiFilteringFunc

// A land line's text: the land's name for 0..23, the content stage's name
// for 140..149, the empty text otherwise (and while the tables are not
// loaded).
const char* GetFreeLandLineText(int32_t id);

// A simple line: the name centred on the line's 222 width, the width of
// the list's frame.
class CUiLineFreeBattleLand : public CUiSimpleLineTmpl<STAGE_ID> {
 public:
  void Update() override;
};

using CUiFreeBattleLandList =
    CListMVCTmpl<kFreeLandItems, kFreeLandLines, CUiLineFreeBattleLand, CUiTabTmpl<int>, CUiIndexTmpl<0>,
                 CListLayout<0>,
                 CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Free::IsFreeLandSelect, 0, 1, 0>>,
                 CSortingManagerTmpl<>>;
using CUiFreeBattleLandListWin = CListWindow<CUiFreeBattleLandList, STAGE_ID>;

class CUiFreeBattleLandSelectWin : public CCtrlWindow {
 public:
  // Slot 9: `open` opens (list focused and shown, map shown) or closes
  // both; with `guide` the running screen's help owner becomes 17.
  void Open(int32_t open, int32_t guide, int32_t) override;
  // Slot 14: the list and the map set up, attached and placed; the map's
  // highlight on, no land highlighted; nothing chosen.
  void SetUp() override;
  // Slot 15.
  void TearDown() override;
  // Slot 17: the map highlights the land under the list cursor (the one a
  // running scroll carries it to); another stage turns the highlight off.
  void OnUpdate() override;

  CUiFreeBattleLandListWin landList;
  CLandMap landMap;
  // The stage the player decided on, -1 after backing out.
  int32_t chosenLand = -1;
};

// The filter for `scenario` (parameter 1 for request battle 71, else 0),
// the list rebuilt, the cursor kept on the stage it was on.
void FilterLandList(CUiFreeBattleLandSelectWin* window, int32_t scenario);

// The list's listener. Decide (1): the item becomes `chosenLand`, the
// battle set-up's stage (for 0..179) and land byte (the land for 0..23, -1
// otherwise), then the owner callback; cancel (2): `chosenLand` -1 and the
// owner callback; other events change nothing.
void OnLandListEvent(void* window, int32_t event);
