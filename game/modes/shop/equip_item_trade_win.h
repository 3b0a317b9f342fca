#pragma once
// CUiEquipItemTradeWin: the shop's equipment item trade. Its list holds the
// tradable items the player does not own yet; a line the points cannot pay
// (or an owned item, should one still be listed) is refused.
//
// Threads: the thread that steps the options screen.

#include <cstdint>

#include "game/modes/infomenu/equip_item_explain_window.h"
#include "game/modes/shop/goods_trade_win.h"
#include "game/modes/shop/trade_rules.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

inline constexpr int32_t kEquipTradeVisibleLines = 10;
inline constexpr int32_t kEquipTradeQuestionText = 2298;
inline constexpr int32_t kEquipTradeBoughtText = 2302;
inline constexpr int32_t kEquipTradeDeclinedText = 2300;
inline constexpr int32_t kEquipTradeSoldOutText = 2295;
inline constexpr int32_t kTradePriceCaptionText = 986;

// Colour of a trade line's texts: 5 on a refused line, else 0 under the
// cursor and 4 elsewhere.
int32_t TradeLineColour(bool refused, bool cursor);

class CUiLineEquipItemTrade : public CUiLineTmpl<int32_t> {
 public:
  // The item's icon (scale 0.8), its name (fitted to 96) and its price
  // right-aligned 270 in.
  void Draw() override;

  CPrimFont name;
  CPrimFont price;
  CPrimSprt icon;
};

class CUiIndexEquipItemTrade : public CUiIndexTmpl<0> {
 public:
  // A 278 x 36 plate with the price caption 201 in.
  void BeforeDraw() override;

  CPrimStretch9 plate;
  CPrimFont caption;
};

using CEquipItemTradeFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsEuipItemTradable, 0, 0, 1>,
                          CFilterTmpl<&UiFilteringFunc::IsEuipItemTradableFromPossess, 0, 0, 1>>;
using CEquipItemTradeList =
    CListMVCTmpl<kTradeEquipItemCount, kEquipTradeVisibleLines, CUiLineEquipItemTrade, CUiTabTmpl<int32_t>,
                 CUiIndexEquipItemTrade, CListLayout<40>, CEquipItemTradeFiltering, CSortingManagerTmpl<>>;

class CUiEquipItemTradeWin : public CGoodsTradeWin {
 public:
  CUiEquipItemTradeWin();
  // Slot 14: the list at (97, 136) sized 300 x 429, set up and listened
  // to, the explanation at (480, 158) sized 320 x 150, both children,
  // list focused.
  void SetUp() override;
  // Slot 9: opening shows the current item, opens the list with the pad,
  // opens the explanation and takes help line 17; closing closes both.
  void Open(int32_t open, int32_t a, int32_t b) override;
  void TearDown() override {}

  CGoodsTradeListWin<CEquipItemTradeList, &IsEquipItemTradeRefused, false> list;
  // The panel of the item under the cursor (its item -1: none).
  CEquipItemExplainWindow explain;

 protected:
  CDominyWindowBase& ListWindow() override { return list; }
  int32_t CurrentItem() const override { return list.GetCurrentItem(); }
  int32_t ItemCount() const override;
  void RebuildItems() override { list.RebuildList(); }
  int32_t Price(int32_t item) const override { return GetEquipItemTradePrice(item); }
  bool Buy(int32_t item) override { return BuyEquipItem(item); }
  void ShowInformation() override { explain.item = current; }
};
