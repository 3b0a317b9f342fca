/*
 * Shows the shop's equipment for trade as a list of lines under a price caption, beside an
 * explanation panel. Each line works out its colour and price when drawn, so a change in what can
 * be traded shows without rebuilding it. The window owns the list and the panel, and keeps current
 * in step with the list's selected item.
 */
#include "game/modes/shop/equip_item_trade_win.h"

#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/shop/trade_text.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr float kLineGlyph = 24.0f;
constexpr float kLineTextY = 14.0f;
constexpr float kNameX = 77.0f;
constexpr float kNameFit = 96.0f;
constexpr float kPriceX = 270.0f;
constexpr float kIconX = 36.0f;
constexpr float kIconY = 6.0f;
constexpr float kIconScale = 0.8f;
constexpr float kPlateWidth = 278.0f;
constexpr float kPlateHeight = 36.0f;
constexpr float kCaptionX = 201.0f;
constexpr float kCaptionY = 6.0f;

}  // namespace

// Refusal outranks the cursor, so a refused item under the cursor keeps colour 5.
int32_t TradeLineColour(bool refused, bool cursor) {
  if (refused) return 5;
  return cursor ? 0 : 4;
}

// ---------------------------------------------------------------- the line ---

void CUiLineEquipItemTrade::Draw() {
  // A line without a valid item draws nothing, which also keeps a bad number from the lookups
  // below.
  if (item < 0 || item >= kTradeEquipItemCount) return;
  const int32_t colour = TradeLineColour(IsEquipItemTradeRefused(item), cursor);
  PlaceEquipItemIcon(&icon, item, Point2D{x + kIconX, y + kIconY}, kIconScale);
  PushDrawEntry(&icon, &icon + 1, 0);
  QueueFontText(&name, x + kNameX, y + kLineTextY, kLineGlyph, colour, TEXT_ALIGN_LEFT, GetEquipItemName(item),
                kNameFit);
  PlaceTradeNumber(&price, x + kPriceX, y + kLineTextY, kLineGlyph, colour, GetEquipItemTradePrice(item));
}

void CUiIndexEquipItemTrade::BeforeDraw() {
  SetupSheetSprite152(&plate, {x, y}, {kPlateWidth, kPlateHeight});
  // The plate is queued before its caption.
  PushDrawEntry(&plate, &plate + 1, 0);
  QueueFontText(&caption, x + kCaptionX, y + kCaptionY, kLineGlyph, 1, TEXT_ALIGN_LEFT,
                GetSystemText(kTradePriceCaptionText), 0.0f);
}

// ---------------------------------------------------------- the trade window ---

CUiEquipItemTradeWin::CUiEquipItemTradeWin() {
  texts = {kEquipTradeQuestionText, kEquipTradeBoughtText, kEquipTradeDeclinedText, kEquipTradeSoldOutText};
}

int32_t CUiEquipItemTradeWin::ItemCount() const {
  // A list without data counts as empty.
  const CUiListBase* data = list.Data();
  return data != nullptr ? data->count : 0;
}

void CUiEquipItemTradeWin::SetUp() {
  list.x = 97.0f;
  list.y = 136.0f;
  list.width = 300.0f;
  list.height = 429.0f;
  ListenTo(list);
  list.SetUp();
  list.RebuildList();
  AddChild(&list);
  explain.x = 480.0f;
  explain.y = 158.0f;
  explain.width = 320.0f;
  explain.height = 150.0f;
  explain.SetUp();
  AddChild(&explain);
  // Input goes to the list; the panel only displays.
  SetInputChild(&list);
  current = list.GetCurrentItem();
  ShowCurrent();
  // Cleared here and not in Open, so reopening the window keeps the count.
  purchases = 0;
}

void CUiEquipItemTradeWin::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    // A question left over from the last visit is dropped.
    asking = 0;
    list.RebuildList();
    // Read after the rebuild, because the item under the cursor may have changed.
    current = list.GetCurrentItem();
    ShowCurrent();
    list.Activate(kTransitionFadeIn);
    explain.Activate(kTransitionFadeIn);
    list.SetFocusWindow(true);
    SetCurFrameMessageOwner(kTradeMessageOwner, false);
  } else {
    list.Deactivate(kTransitionFadeOut);
    explain.Deactivate(kTransitionFadeOut);
    list.SetFocusWindow(false);
  }
}
