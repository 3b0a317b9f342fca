#pragma once
// The special-point shop's list of the three trades: item 0 weapons, 1
// equipment items, 2 stratagems, each line named by its system text. The
// list keeps every item; its window reports decide and cancel to the shop.
//
// Threads: the thread that steps the options screen.

#include <cstdint>

#include "game/ui/command_menus.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

inline constexpr int32_t kPrivikegePointItems = 3;
// System text row of item 0's name.
inline constexpr int32_t kPrivikegePointTextRow = 2748;

namespace UiFilteringFunc {
namespace PrivikegePoint {
// Every trade is on offer.
bool IsOwn(int32_t item, int32_t parameter);
}  // namespace PrivikegePoint
}  // namespace UiFilteringFunc

// The name of trade `item` (0..2); an item outside them names trade 0.
const char* GetPrivikegePointText(int32_t item);

class CUiSimpleLinePrivikegePoint : public CUiSimpleLineTmpl<OPTION_SP_POINT_ID> {
 public:
  // An item outside 0..2 is taken back to 0; the text is its trade's name,
  // never shrunk.
  // The simple line's centred text draws it.
  void Update() override;
};

using PrivikegePointFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::PrivikegePoint::IsOwn, 0, 0, 0>>;
using PrivikegePointList =
    CListMVCTmpl<kPrivikegePointItems, kPrivikegePointItems, CUiSimpleLinePrivikegePoint, CUiTabTmpl<int32_t>,
                 CUiIndexTmpl<0>, CListLayout<24>, PrivikegePointFiltering, CSortingManagerTmpl<>>;
using CPrivikegePointListWin = CListWindow<PrivikegePointList, OPTION_SP_POINT_ID>;
