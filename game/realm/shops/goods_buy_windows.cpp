/*
 * Lays out and runs the two goods shops on one shared base. SetUp places the list and the panel,
 * fills the list and makes both children; Open then refills the list, hands the current good to
 * the panel and fades both in or out. A line's Draw asks shop_purchases for the price and the
 * refusal each time, so neither is stored here. The steps of a purchase come from the conversation
 * base, which the shops supply with their texts and tests.
 */
#include "game/realm/shops/goods_buy_windows.h"

// Sections: the conversation, the stratagem shop, the equipment item shop.

#include "game/app/frame.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/shop/equip_item_trade_win.h"
#include "game/modes/shop/trade_text.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_data_base.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr float kGoodsListX = 97.0f;
constexpr float kGoodsListY = 136.0f;
constexpr float kItemListWidth = 300.0f;
constexpr float kItemListHeight = 429.0f;
constexpr float kItemPanelX = 480.0f;
constexpr float kItemPanelY = 158.0f;
constexpr float kItemPanelWidth = 320.0f;
constexpr float kItemPanelHeight = 150.0f;
constexpr float kStratagemPanelX = 571.0f;
constexpr float kStratagemPanelY = 136.0f;

constexpr float kGoodsLineGlyph = 24.0f;
constexpr float kGoodsLineTextY = 14.0f;
constexpr float kGoodsNameX = 77.0f;
// Measured from the name's start: 77 + 180 = 257, so a fitted stratagem name stops short of the
// price position at 270. A fit above 193 would pass it.
constexpr float kStratagemNameFit = 180.0f;
constexpr float kItemNameFit = 96.0f;
constexpr int32_t kStratagemShopCaptionText = 762;
constexpr float kStratagemHeaderWidth = 294.0f;
constexpr float kStratagemHeaderHeight = 36.0f;
constexpr float kStratagemCaptionX = 44.0f;
constexpr float kStratagemCaptionY = 6.0f;
constexpr float kStratagemCaptionFit = 144.0f;
constexpr float kItemHeaderWidth = 278.0f;
constexpr float kItemHeaderHeight = 36.0f;
constexpr float kGoodsPriceX = 270.0f;
constexpr float kGoodsIconX = 36.0f;
constexpr float kGoodsIconY = 6.0f;
constexpr float kGoodsIconScale = 0.8f;

// A goods line's name (fitted to `fit`) and its price.
void QueueGoodsLineTexts(CPrimFont* name, CPrimFont* price, Point2D line, int32_t colour, const char* text, float fit,
                         int32_t amount) {
  QueueFontText(name, line.x + kGoodsNameX, line.y + kGoodsLineTextY, kGoodsLineGlyph, colour, TEXT_ALIGN_LEFT, text,
                fit);
  PlaceTradeNumber(price, line.x + kGoodsPriceX, line.y + kGoodsLineTextY, kGoodsLineGlyph, colour, amount);
}

}  // namespace

// ------------------------------------------------------------ the conversation

void CRealmGoodsShopWindow::SetUpList() {
  CDominyWindowBase& list = ListWindow();
  list.x = kGoodsListX;
  list.y = kGoodsListY;
  ListenTo(list);
  list.SetUp();
  RebuildItems();
  if (!IsChild(&list)) (void)AddChild(&list);
  SetInputChild(&list);
  asking = 0;
}

void CRealmGoodsShopWindow::SetUpPanel(CDominyWindowBase& panel, Point2D place, Point2D size) {
  panel.x = place.x;
  panel.y = place.y;
  panel.width = size.x;
  panel.height = size.y;
  panel.SetUp();
  if (!IsChild(&panel)) (void)AddChild(&panel);
}

// Both shops' ShowPanel end here, which keeps the panel's fades the same as those Open gives the
// list.
void CRealmGoodsShopWindow::ShowGoodsPanel(CDominyWindowBase& panel, bool show) {
  if (show) {
    panel.Activate(kTransitionFadeIn);
  } else {
    panel.Deactivate(kTransitionFadeOut);
  }
}

void CRealmGoodsShopWindow::Open(int32_t show, int32_t a, int32_t b) {
  CRealmShopWindow::Open(show, a, b);
  CDominyWindowBase& list = ListWindow();
  if (show != 0) {
    asking = 0;
    // The refill comes before ShowCurrent, which reads the list's current item: the other way
    // round the panel could show a good that the refill then filters out.
    RebuildItems();
    ShowCurrent();
    list.Activate(kTransitionFadeIn);
    list.SetFocusWindow(true);
    ShowPanel(true);
    SetCurFrameMessageOwner(kGoodsShopMessageOwner, false);
  } else {
    list.Deactivate(kTransitionFadeOut);
    list.SetFocusWindow(false);
    ShowPanel(false);
  }
}

// A known or owned good is refused without a word.
const char* CRealmGoodsShopWindow::RefusalNotice(int32_t item) const {
  // Explains is tested first, so an id it rejects is not priced here. The comparison is strict:
  // with money 500 a price of 500 gives no notice and 501 gives the shortage text. Null means the
  // refusal stays silent.
  return Explains(item) && Price(item) > GetPlayerShopMoney() ? GetSystemText(kShopShortOfMoneyText) : nullptr;
}

// ------------------------------------------------------------ the stratagem shop

void CUiLineStratagemBuy::Draw() {
  if (item < 0 || item >= kShopGoods || GetStratagemTable() == nullptr) return;
  // The disabled mark dates from the last refresh, while the predicate is asked now: a good that
  // became too dear or known in between turns to the refused colour at once.
  const int32_t colour = TradeLineColour(disabled || IsStratagemEnoughMoney(item), cursor);
  QueueGoodsLineTexts(&name, &price, Point2D{x, y}, colour, GetStratagemName(item), kStratagemNameFit,
                      GetPlayerStratagemPrice(item));
}

void CUiIndexStratagemBuy::SetUp() {
  // Entry 0 is the frame and entry 1 the caption, whose text is left to BeforeDraw. The frame's
  // height of 36 is passed as its glyph size.
  ListIndexEntry& frame = entryStore[0];
  frame.framed = true;
  frame.width = kStratagemHeaderWidth;
  frame.glyphSize = TextPoint{kStratagemHeaderHeight, kStratagemHeaderHeight};
  ListIndexEntry& caption = entryStore[1];
  caption.x = kStratagemCaptionX;
  caption.y = kStratagemCaptionY;
  caption.width = kStratagemCaptionFit;
}

// Read at every draw: the text tables may load after the list is built.
void CUiIndexStratagemBuy::BeforeDraw() { entryStore[1].text = GetSystemText(kStratagemShopCaptionText); }

CUiStratagemBuyWin::CUiStratagemBuyWin() {
  texts = {kStratagemTradeQuestionText, kStratagemTradeBoughtText, kStratagemTradeDeclinedText,
           kStratagemTradeSoldOutText};
}

bool CUiStratagemBuyWin::Explains(int32_t item) const { return item >= 0 && item < kShopGoods; }

void CUiStratagemBuyWin::SetUp() {
  CFilter* category = list.listObject.filteringManager.GetFilter(0);
  // Filter 0 is the category filter, whose values start at -1, and the skip bits count from that
  // minimum: category 1 is bit 1 - (-1) = 2, mask 4. The bit is set before SetUpList, which
  // already sets up and fills the list.
  category->skipValues[0] |= 1u << (kStratagemSkippedCategory - category->minimum);
  SetUpList();
  SetUpPanel(panel, Point2D{kStratagemPanelX, kStratagemPanelY},
             Point2D{kStratagemDetailWidth, kStratagemDetailHeight});
}

void CUiStratagemBuyWin::Open(int32_t show, int32_t a, int32_t b) {
  CRealmGoodsShopWindow::Open(show, a, b);
  if (show == 0) return;
  UiListBase::UpdateDisabledFlags(list.Data());
  ShowScreenGuideEntry(kStratagemShopGuideEntry);
}

// ----------------------------------------------------- the equipment item shop

void CUiLineEquipItemBuy::Draw() {
  if (item < 0 || item >= kShopGoods || GetEquipItemTable() == nullptr) return;
  // The item list type is given no disable predicate, so the colour rests on this question alone
  // and not on a disabled mark.
  const int32_t colour = TradeLineColour(IsEquipItemDecideRefused(item), cursor);
  PlaceEquipItemIcon(&icon, item, Point2D{x + kGoodsIconX, y + kGoodsIconY}, kGoodsIconScale);
  PushDrawEntry(&icon, &icon + 1, 0);
  QueueGoodsLineTexts(&name, &price, Point2D{x, y}, colour, GetEquipItemName(item), kItemNameFit,
                      GetPlayerEquipItemPrice(item));
}

void CUiIndexEquipItemBuy::BeforeDraw() {
  SetupSheetSprite152(&plate, {x, y}, {kItemHeaderWidth, kItemHeaderHeight});
  PushDrawEntry(&plate, &plate + 1, 0);
}

CUiEquipItemBuyWin::CUiEquipItemBuyWin() {
  texts = {kEquipTradeQuestionText, kEquipTradeBoughtText, kEquipTradeDeclinedText, kEquipTradeSoldOutText};
}

bool CUiEquipItemBuyWin::Explains(int32_t item) const {
  return item >= 0 && item < kShopGoods && GetEquipItemTable() != nullptr;
}

void CUiEquipItemBuyWin::SetUp() {
  // Set before SetUpList, because that call runs the list's own SetUp and its first fill.
  list.width = kItemListWidth;
  list.height = kItemListHeight;
  SetUpList();
  SetUpPanel(panel, Point2D{kItemPanelX, kItemPanelY}, Point2D{kItemPanelWidth, kItemPanelHeight});
}
