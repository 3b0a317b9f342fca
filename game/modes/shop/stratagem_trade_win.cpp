/*
 * Draws the lines of the stratagem trade and sets up, opens and closes its window. The purchase
 * runs in the shared conversation, which takes its four text rows from the constructor and reaches
 * the list through the window's overrides. SetUp comes before Open, because it connects the list's
 * listener and places the children.
 */
#include "game/modes/shop/stratagem_trade_win.h"

#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/select_stratagem_list.h"
#include "game/modes/shop/equip_item_trade_win.h"
#include "game/modes/shop/trade_text.h"
#include "game/ui/prim_font.h"

namespace {

constexpr float kLineGlyph = 24.0f;
constexpr float kLineTextY = 14.0f;
constexpr float kNameX = 77.0f;
constexpr float kNameFit = 180.0f;
constexpr float kPriceX = 270.0f;

}  // namespace

void CUiLineStratagemTrade::Draw() {
  if (item < 0 || item >= kTradeStratagemCount) return;
  // IsStratagemEnoughPoint is true for a refused stratagem: 50 points against a price of 80 gives
  // colour 5, as does one already owned.
  const int32_t colour = TradeLineColour(disabled || IsStratagemEnoughPoint(item), cursor);
  QueueFontText(&name, x + kNameX, y + kLineTextY, kLineGlyph, colour, TEXT_ALIGN_LEFT, GetStratagemName(item),
                kNameFit);
  PlaceTradeNumber(&price, x + kPriceX, y + kLineTextY, kLineGlyph, colour, GetStratagemTradePrice(item));
}

void CUiSimpleTabStratagemBuy::Update() { title = GetStratagemCategoryTabTitle(value); }

CUiStratagemTradeWin::CUiStratagemTradeWin() {
  texts = {kStratagemTradeQuestionText, kStratagemTradeBoughtText, kStratagemTradeDeclinedText,
           kStratagemTradeSoldOutText};
}

int32_t CUiStratagemTradeWin::ItemCount() const {
  const CUiListBase* data = list.Data();
  // A list without data counts as empty, so a decide on it asks nothing.
  return data != nullptr ? data->count : 0;
}

void CUiStratagemTradeWin::SetUp() {
  list.x = 97.0f;
  list.y = 136.0f;
  ListenTo(list);
  list.SetUp();
  list.RebuildList();
  AddChild(&list);
  info.x = 571.0f;
  info.y = 136.0f;
  info.width = kStratagemDetailWidth;
  info.height = kStratagemDetailHeight;
  info.SetUp();
  AddChild(&info);
  SetInputChild(&list);
  ShowCurrent();
  purchases = 0;
}

void CUiStratagemTradeWin::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    // Left at 1, the flag would make OnInput hold back the list's input.
    asking = 0;
    list.RebuildList();
    // Follows the rebuild, which can change the good under the cursor; the panel would otherwise
    // show the earlier one.
    ShowCurrent();
    list.Activate(kTransitionFadeIn);
    info.Activate(kTransitionFadeIn);
    list.SetFocusWindow(true);
    SetCurFrameMessageOwner(kTradeMessageOwner, false);
  } else {
    list.Deactivate(kTransitionFadeOut);
    info.Deactivate(kTransitionFadeOut);
    list.SetFocusWindow(false);
  }
}
