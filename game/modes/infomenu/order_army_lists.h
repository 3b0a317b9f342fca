#pragma once
// The models behind the army-order command's six lists: the five orders,
// and the battle information items (0..249 side 0, 250..499 side 1,
// 500..519 bases) filtered for the armies that can be ordered and for the
// four kinds of target. Each list turns the item under its cursor into the
// value the command works with: an army index (250 none), a base index (20
// none) or an order (-1 none).
//
// Sections: the values, the order line, the headers, the lists.

#include <cstdint>

#include "game/battle/scene/battle_list_predicates.h"
#include "game/modes/infomenu/info_com_battle.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"

// ------------------------------------------------------------------ values

inline constexpr int32_t kOrderArmyOrders = 5;
inline constexpr int32_t kOrderArmyNoBase = 20;

// An army item's army (ArmyOfBattleInfoItem: 250 for anything else).
int32_t OrderArmyItemArmy(int32_t item);
// A base item's base, item - 500; 20 for anything else.
int32_t OrderArmyItemBase(int32_t item);
// An order item as it is (0..4); -1 for anything else.
int32_t OrderArmyItemOrder(int32_t item);

// ----------------------------------------------------------- the order line

// Order k's name, system text 763 + k; the empty text outside 0..4.
const char* GetArmyOrderName(int32_t order);

// One order, centred in the list's 192-wide line; colour 0 on the cursor
// line and 4 elsewhere. An item outside 0..4 queues nothing.
class CUiOrderArmyOrderListElement : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

  CPrimFont text;
};

// ------------------------------------------------------------- the headers

// What a header names: a side's name (GetSideName) or the bases.
enum ORDER_ARMY_INDEX_TITLE : int32_t {
  ORDER_ARMY_INDEX_SIDE0,
  ORDER_ARMY_INDEX_SIDE1,
  ORDER_ARMY_INDEX_BASES,
};
// The title of a header: the side's name for sides 0 and 1, system text
// 786 for the bases.
const char* GetOrderArmyIndexTitle(ORDER_ARMY_INDEX_TITLE title);

// The headers of the target lists: a 268-wide framed head with its title
// centred at (133, 6), fitted to 168. The bases' title never changes, so
// their headers are filled once when the list is built; an army header is
// filled again before every draw, so a side's name that changes during the
// battle shows at once (until its first draw it shows nothing).
class CUiOrderArmyIndexBase : public CUiIndexTmpl<2> {
 protected:
  void FillEntries(ORDER_ARMY_INDEX_TITLE title);
};
class CUiOrderArmyOrderArmyIndex : public CUiOrderArmyIndexBase {
 public:
  void BeforeDraw() override { FillEntries(ORDER_ARMY_INDEX_SIDE0); }
};
class CUiOrderAllyArmyIndex : public CUiOrderArmyIndexBase {
 public:
  void BeforeDraw() override { FillEntries(ORDER_ARMY_INDEX_SIDE0); }
};
class CUiOrderArmyEnemyArmyIndex : public CUiOrderArmyIndexBase {
 public:
  void BeforeDraw() override { FillEntries(ORDER_ARMY_INDEX_SIDE1); }
};
class CUiOrderArmyAllyBaseIndex : public CUiOrderArmyIndexBase {
 public:
  void SetUp() override { FillEntries(ORDER_ARMY_INDEX_BASES); }
};
class CUiOrderArmyEnemyBaseIndex : public CUiOrderArmyIndexBase {
 public:
  void SetUp() override { FillEntries(ORDER_ARMY_INDEX_BASES); }
};

// --------------------------------------------------------------- the lists

using OrderArmyOrderList =
    CListMVCTmpl<kOrderArmyOrders, kOrderArmyOrders, CUiOrderArmyOrderListElement, CUiTabTmpl<int32_t>,
                 CUiIndexTmpl<0>, CListLayout<42>, CFilteringManagerTmpl<>, CSortingManagerTmpl<>>;

template <bool (*Keep)(int32_t, int32_t), class Index>
using OrderArmyTargetList =
    CListMVCTmpl<kBattleListItems, 10, CUiSBattleInfoListElement, CUiTabTmpl<int32_t>, Index, CListLayout<1>,
                 CFilteringManagerTmpl<CFilterTmpl<Keep, 0, 0, 0>>, CSortingManagerTmpl<>,
                 &IsDisableBattleInfoList>;
using OrderArmyArmyList = OrderArmyTargetList<&UiFilteringFunc::OrderArmy::IsOrderArmy, CUiOrderArmyOrderArmyIndex>;
using OrderArmyAllyArmyList =
    OrderArmyTargetList<&UiFilteringFunc::OrderArmy::IsTargetAllyArmy, CUiOrderAllyArmyIndex>;
using OrderArmyEnemyArmyList =
    OrderArmyTargetList<&UiFilteringFunc::OrderArmy::IsTargetEnemyArmy, CUiOrderArmyEnemyArmyIndex>;
using OrderArmyAllyBaseList =
    OrderArmyTargetList<&UiFilteringFunc::OrderArmy::IsTargetAllyBase, CUiOrderArmyAllyBaseIndex>;
using OrderArmyEnemyBaseList =
    OrderArmyTargetList<&UiFilteringFunc::OrderArmy::IsTargetEnemyBase, CUiOrderArmyEnemyBaseIndex>;
