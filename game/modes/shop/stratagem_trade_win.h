#pragma once
// CUiStratagemTradeWin: the shop's stratagem trade. Its list holds the
// tradable stratagems the player does not possess, one category per tab
// (-1 all, 0..7); a line the points cannot pay is shown refused.
//
// Threads: the thread that steps the options screen.

#include <cstdint>

#include "game/modes/infomenu/stratagem_info_window.h"
#include "game/modes/shop/goods_trade_win.h"
#include "game/modes/shop/trade_rules.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"

inline constexpr int32_t kStratagemTradeVisibleLines = 10;
inline constexpr int32_t kStratagemTradeQuestionText = 2299;
inline constexpr int32_t kStratagemTradeBoughtText = 2303;
inline constexpr int32_t kStratagemTradeDeclinedText = 2301;
inline constexpr int32_t kStratagemTradeSoldOutText = 2296;
inline constexpr int32_t kStratagemTradeFirstTab = -1;
inline constexpr int32_t kStratagemTradeLastTab = 7;

class CUiLineStratagemTrade : public CUiLineTmpl<int32_t> {
 public:
  // The stratagem's name and its price, refused lines in colour 5.
  void Draw() override;

  CPrimFont name;
  CPrimFont price;
};

// The category tab of the trade list, titled as the stratagem command's
// (GetStratagemCategoryTabTitle).
class CUiSimpleTabStratagemBuy : public CUiSimpleTabTmpl<int32_t> {
 public:
  void Update() override;
};
class CUiIndexStratagemTrade : public CUiIndexTmpl<0> {};

// The tab steps the category of the first filter; the possession filter
// keeps every category.
using CStratagemTradeFiltering = CFilteringManagerTmpl<
    CFilterTmpl<&UiFilteringFunc::IsStratagemTradable, kStratagemTradeFirstTab, kStratagemTradeLastTab, 0>,
    CFilterTmpl<&UiFilteringFunc::IsStratagemTradableFromPossess, kStratagemTradeFirstTab, kStratagemTradeFirstTab,
                1>>;
using CStratagemTradeList =
    CListMVCTmpl<kTradeStratagemCount, kStratagemTradeVisibleLines, CUiLineStratagemTrade, CUiSimpleTabStratagemBuy,
                 CUiIndexStratagemTrade, CListLayout<41>, CStratagemTradeFiltering, CSortingManagerTmpl<>,
                 &IsStratagemEnoughPoint>;

class CUiStratagemTradeWin : public CGoodsTradeWin {
 public:
  CUiStratagemTradeWin();
  // Slot 14: the list set up and listened to, a child with the pad; the
  // information panel at (571, 136), 616 x 208, a child beside it.
  void SetUp() override;
  // Slot 9: opening rebuilds the list (the points may have changed) and
  // opens it with the pad and help line 17, the panel showing the current
  // stratagem; closing closes both.
  void Open(int32_t open, int32_t a, int32_t b) override;

  CGoodsTradeListWin<CStratagemTradeList, &IsStratagemEnoughPoint> list;
  CUiStratagemInfoWin info;

 protected:
  CDominyWindowBase& ListWindow() override { return list; }
  int32_t CurrentItem() const override { return list.GetCurrentItem(); }
  int32_t ItemCount() const override;
  void RebuildItems() override { list.RebuildList(); }
  int32_t Price(int32_t item) const override { return GetStratagemTradePrice(item); }
  bool Buy(int32_t item) override { return BuyStratagem(item); }
  void ShowInformation() override { info.stratagem = current; }
};
