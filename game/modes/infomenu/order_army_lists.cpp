/*
 * Supplies the parts that the army-order lists need: conversions from a list item to an army, base
 * or order, the drawing of an order line, and the header titles. Values outside a range turn into
 * a "none" value, and the naming and drawing code tests for it before it uses an order.
 */
#include "game/modes/infomenu/order_army_lists.h"

#include "game/battle/mode/battle_setup_queries.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"

namespace {

constexpr int32_t kFirstOrderText = 763;
constexpr int32_t kBasesText = 786;
constexpr float kOrderLineWidth = 192.0f;
constexpr float kOrderGlyph = 24.0f;
constexpr int32_t kOrderShadow = 14;
constexpr int32_t kOrderCursorColour = 0;
constexpr int32_t kOrderColour = 4;

}  // namespace

int32_t OrderArmyItemArmy(int32_t item) { return ArmyOfBattleInfoItem(item); }

int32_t OrderArmyItemBase(int32_t item) {
  // kOrderArmyNoBase is both the limit and the "none" value: with the first base at 500, item 519
  // gives 19, while 520 and 499 both give 20.
  const int32_t base = item - kBattleListFirstBase;
  return base >= 0 && base < kOrderArmyNoBase ? base : kOrderArmyNoBase;
}

int32_t OrderArmyItemOrder(int32_t item) { return item >= 0 && item < kOrderArmyOrders ? item : -1; }

const char* GetArmyOrderName(int32_t order) {
  // Order 2 reads system text 765.
  return OrderArmyItemOrder(order) >= 0 ? GetSystemText(kFirstOrderText + order) : "";
}

void CUiOrderArmyOrderListElement::Draw() {
  if (OrderArmyItemOrder(item) < 0) return;
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + kOrderLineWidth * 0.5f, y + 14.0f}, TextPoint{kOrderGlyph, kOrderGlyph},
               cursor ? kOrderCursorColour : kOrderColour, 0, kOrderShadow);
  context.alignment = TEXT_ALIGN_CENTRE;
  text.SetString(&context, GetArmyOrderName(item), false, 0.0f);
  text.SetHidden(false);
  // With a full draw list the line is left out for this frame.
  if (!Is2DDrawListFull()) PushDrawEntry(&text, &text + 1, 0);
}

const char* GetOrderArmyIndexTitle(ORDER_ARMY_INDEX_TITLE title) {
  switch (title) {
    case ORDER_ARMY_INDEX_SIDE0:
      return GetSideName(0);
    case ORDER_ARMY_INDEX_SIDE1:
      return GetSideName(1);
    // Any value other than the two sides also gets the bases' title.
    default:
      return GetSystemText(kBasesText);
  }
}

void CUiOrderArmyIndexBase::FillEntries(ORDER_ARMY_INDEX_TITLE title) {
  ListIndexEntry& head = entryStore[0];
  head.framed = true;
  head.width = 268.0f;
  ListIndexEntry& label = entryStore[1];
  label.x = 133.0f;
  label.y = 6.0f;
  label.width = 168.0f;
  label.alignment = TEXT_ALIGN_CENTRE;
  label.text = GetOrderArmyIndexTitle(title);
}
