#pragma once
// The realm's stratagem and equipment item shops: a list of the goods on
// sale with an information panel, and the purchase conversation. A
// stratagem is bought for the player's officer, an equipment item for the
// player; both are paid from the player's money (shop_purchases.h).
//
// The conversation is the goods trade's (goods_trade_win.h): a decide on
// a refused line explains a lack of money (system text row 2297); a
// decide asks the confirmation; yes buys and tells so; no tells that
// nothing was bought. Once that notice closes the list takes the input
// again, unless nothing is left: then the sold-out notice comes first,
// and its close closes the shop.
//
// Sections: the conversation, the stratagem shop, the equipment item shop.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/modes/infomenu/equip_item_explain_window.h"
#include "game/modes/infomenu/stratagem_info_window.h"
#include "game/modes/shop/equip_item_trade_win.h"
#include "game/modes/shop/goods_trade_win.h"
#include "game/modes/shop/stratagem_trade_win.h"
#include "game/realm/realm_shop_rules.h"
#include "game/realm/shop_purchases.h"
#include "game/realm/shops/shop_window_base.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

inline constexpr int32_t kShopVisibleLines = 10;
inline constexpr int32_t kShopShortOfMoneyText = 2297;
// The help line of the goods lists.
inline constexpr int32_t kGoodsShopMessageOwner = 17;
inline constexpr int32_t kStratagemShopGuideEntry = 0;
// The stratagem category the tab never stops on.
inline constexpr int32_t kStratagemSkippedCategory = 1;

// ------------------------------------------------------------ the conversation
// The goods conversation (goods_trade_win.h) paid in the player's money:
// the shortage notice is system text row 2297, the end closes the shop to
// its owner.
class CRealmGoodsShopWindow : public CGoodsConversationTmpl<CRealmShopWindow> {
 public:
  // Slot 9: opening rebuilds the list (the money may have changed), shows
  // the current good, activates list and panel with the input to the list
  // and takes help line 17; closing deactivates both.
  void Open(int32_t show, int32_t a, int32_t b) override;

 protected:
  virtual int32_t Price(int32_t item) const = 0;
  // Whether the list's refusal of `item` is explained (its table is there).
  virtual bool Explains(int32_t item) const = 0;
  virtual void ShowPanel(bool show) = 0;
  const char* RefusalNotice(int32_t item) const override;
  void Finish() override { Close(); }
  // The list placed at (97, 136), listened to, set up, rebuilt, made a
  // child and the input child.
  void SetUpList();
  // The panel placed at `place`, set up and made a child.
  void SetUpPanel(CDominyWindowBase& panel, Point2D place, Point2D size);
  static void ShowGoodsPanel(CDominyWindowBase& panel, bool show);
};

// The conversation over a list window of its own.
template <class ListWin>
class CRealmGoodsListShop : public CRealmGoodsShopWindow {
 public:
  ListWin list;

 protected:
  CDominyWindowBase& ListWindow() override { return list; }
  int32_t CurrentItem() const override { return list.GetCurrentItem(); }
  int32_t ItemCount() const override {
    const CUiListBase* data = list.Data();
    return data != nullptr ? data->count : 0;
  }
  void RebuildItems() override { list.RebuildList(); }
};

// ------------------------------------------------------------ the stratagem shop
class CUiLineStratagemBuy : public CUiLineTmpl<int32_t> {
 public:
  // The name and the price for the player, colour 5 on a disabled line,
  // else 0 under the cursor and 4 elsewhere.
  void Draw() override;

  CPrimFont name;
  CPrimFont price;
};

// A 294 x 36 header frame with the caption, system text row 762.
class CUiIndexStratagemBuy : public CUiIndexTmpl<2> {
 public:
  void SetUp() override;
  void BeforeDraw() override;
};

using CStratagemBuyFiltering = CFilteringManagerTmpl<
    CFilterTmpl<&UiFilteringFunc::IsStratagemPurchasable, -1, 7, 0>,
    CFilterTmpl<&UiFilteringFunc::IsStratagemPurchasableFromCommunityData, -1, 7, 1>,
    CFilterTmpl<&UiFilteringFunc::IsStratagemPurchasableFromPossess, -1, 7, 1>>;
using CStratagemBuyList =
    CListMVCTmpl<kShopGoods, kShopVisibleLines, CUiLineStratagemBuy, CUiSimpleTabStratagemBuy, CUiIndexStratagemBuy,
                 CListLayout<41>, CStratagemBuyFiltering, CSortingManagerTmpl<>, &IsStratagemEnoughMoney>;
// The decide is refused on a line the money cannot pay (or a known
// stratagem) by the predicate itself, not only by the disabled bits of
// the last rebuild.
using CStratagemBuyListWin = CGoodsTradeListWin<CStratagemBuyList, &IsStratagemEnoughMoney>;

class CUiStratagemBuyWin : public CRealmGoodsListShop<CStratagemBuyListWin> {
 public:
  CUiStratagemBuyWin();
  // Slot 14: list at (97, 136) listened to, panel at (571, 136) sized
  // (616, 208), both children, the list the input child, category 1
  // skipped by the tab.
  void SetUp() override;
  // Slot 9: the base's, and opening then refreshes the disabled lines and
  // shows screen guide entry 0.
  void Open(int32_t show, int32_t a, int32_t b) override;
  void TearDown() override {}

  CUiStratagemInfoWin panel;

 protected:
  int32_t Price(int32_t item) const override { return GetPlayerStratagemPrice(item); }
  bool Explains(int32_t item) const override;
  bool Buy(int32_t item) override { return BuyShopStratagem(item); }
  void ShowCurrent() override { panel.stratagem = CurrentItem(); }
  void ShowPanel(bool show) override { ShowGoodsPanel(panel, show); }
};

// ----------------------------------------------------- the equipment item shop
class CUiLineEquipItemBuy : public CUiLineTmpl<int32_t> {
 public:
  // The icon (scale 0.8), the name and the price for the player, colour 5
  // when the item is refused, else 0 under the cursor and 4 elsewhere.
  void Draw() override;

  CPrimFont name;
  CPrimFont price;
  CPrimSprt icon;
};

// A 278 x 36 header plate.
class CUiIndexEquipItemBuy : public CUiIndexTmpl<0> {
 public:
  void BeforeDraw() override;

  CPrimStretch9 plate;
};

using CEquipItemBuyFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsEuipItemPurchasable, 0, 0, 1>,
                          CFilterTmpl<&UiFilteringFunc::IsEuipItemPurchasableFromCommunityData, 0, 0, 1>,
                          CFilterTmpl<&UiFilteringFunc::IsEuipItemPurchasableFromPossess, 0, 0, 1>>;
using CEquipItemBuyList =
    CListMVCTmpl<kShopGoods, kShopVisibleLines, CUiLineEquipItemBuy, CUiTabTmpl<int32_t>, CUiIndexEquipItemBuy,
                 CListLayout<40>, CEquipItemBuyFiltering, CSortingManagerTmpl<>>;
using CEquipItemBuyListWin = CGoodsTradeListWin<CEquipItemBuyList, &IsEquipItemDecideRefused, false>;

class CUiEquipItemBuyWin : public CRealmGoodsListShop<CEquipItemBuyListWin> {
 public:
  CUiEquipItemBuyWin();
  // Slot 14: list at (97, 136) sized (300, 429) listened to, panel at
  // (480, 158) sized (320, 150), both children, the list the input child.
  void SetUp() override;
  void TearDown() override {}

  CEquipItemExplainWindow panel;
  // The item the panel shows, -1 none.
  int32_t shownItem = -1;

 protected:
  int32_t Price(int32_t item) const override { return GetPlayerEquipItemPrice(item); }
  bool Explains(int32_t item) const override;
  bool Buy(int32_t item) override { return BuyShopEquipItem(item); }
  void ShowCurrent() override {
    shownItem = CurrentItem();
    panel.item = shownItem;
  }
  void ShowPanel(bool show) override { ShowGoodsPanel(panel, show); }
};
