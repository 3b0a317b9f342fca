// The special-point shop's list of trades: every trade on offer in id
// order, each line named by its trade, ids past the three named as trade
// 0, and the shop opening the trade under the list's cursor.

#include "game/modes/shop/privikege_point_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/modes/shop/privikege_point_window.h"
#include "tests/game/modes/shop/shop_fixture.h"

namespace {

using PrivikegePointListTest = ShopFixture;

TEST_F(PrivikegePointListTest, EachLineNamesItsTradeAndTakesStrayIdsBackToTheFirst) {
  struct Case {
    int32_t item;
    // The id the line must hold after Update: a stray id is written back as 0, not merely
    // displayed as trade 0.
    int32_t shownItem;
    const char* text;
  };
  const Case cases[] = {{0, 0, "S2748"}, {1, 1, "S2749"}, {2, 2, "S2750"},
                        {3, 0, "S2748"}, {-1, 0, "S2748"}, {INT32_MAX, 0, "S2748"}};
  CUiSimpleLinePrivikegePoint line;
  EXPECT_EQ(line.text, nullptr);
  EXPECT_EQ(line.colour, -1);
  EXPECT_FLOAT_EQ(line.width, 222.0f);
  for (const Case& c : cases) {
    line.item = static_cast<OPTION_SP_POINT_ID>(c.item);
    // A nonzero width is planted before each Update to prove that it is reset to 0 along with the
    // text.
    line.fitWidth = 40.0f;
    line.Update();
    EXPECT_EQ(static_cast<int32_t>(line.item), c.shownItem) << c.item;
    ASSERT_NE(line.text, nullptr) << c.item;
    EXPECT_EQ(std::string(line.text), c.text) << c.item;
    EXPECT_FLOAT_EQ(line.fitWidth, 0.0f) << c.item;
  }
}

TEST_F(PrivikegePointListTest, EveryTradeIsOfferedInIdOrderOnFourLineObjects) {
  for (int32_t item : {0, 1, 2, 3, -1}) {
    // The filter accepts every pair tried here, even ids 3 and -1, so the limit of three lines
    // does not come from it.
    for (int32_t parameter : {0, 7}) EXPECT_TRUE(UiFilteringFunc::PrivikegePoint::IsOwn(item, parameter));
  }
  COptPrivikegePointWindow shop;
  shop.SetUp();
  EXPECT_FLOAT_EQ(shop.list.x, 97.0f);
  EXPECT_FLOAT_EQ(shop.list.y, 136.0f);
  CUiListBase* data = shop.list.Data();
  ASSERT_EQ(data->count, 3);
  EXPECT_EQ(std::vector<int32_t>(data->sequence, data->sequence + 3), (std::vector<int32_t>{0, 1, 2}));
  PrivikegePointList& mvc = shop.list.listObject;
  EXPECT_EQ(PrivikegePointList::kLineObjects, 4);
  EXPECT_FLOAT_EQ(mvc.View()->lineWidth, 306.0f);
  mvc.UpdateView();
  for (int32_t i = 0; i < 4; ++i) {
    // There is one line object more than there are trades: the fourth must be inactive and carry
    // item -1.
    EXPECT_EQ(mvc.lines[i].active, i < 3) << i;
    EXPECT_EQ(static_cast<int32_t>(mvc.lines[i].item), i < 3 ? i : -1) << i;
  }
}

TEST_F(PrivikegePointListTest, DecideOpensTheTradeUnderTheCursorAndARefusedDecideNothing) {
  struct Case {
    int32_t cursor;
    int32_t event;
    // Also the index into kShopTradeGuides when it is not -1.
    int32_t trade;  // 0 weapons, 1 equipment, 2 stratagems, -1 none
  };
  const Case cases[] = {{0, 1, 0}, {2, 1, 2}, {1, 0, -1}, {1, 13, -1}};
  for (const Case& c : cases) {
    // A new shop for each case keeps the trade opened by one case from showing up in the next.
    COptPrivikegePointWindow shop;
    shop.SetUp();
    shop.Open(1, 0, 0);
    // The list holds ids 0, 1, 2 in order, so the cursor index equals the trade id. The fixture
    // offers no goods, yet a trade still opens.
    shop.list.Data()->cursor = c.cursor;
    shop.OnListEvent(c.event);
    EXPECT_EQ(shop.trade, c.trade < 0 ? nullptr : shop.TradeOfItem(c.trade)) << c.cursor << " " << c.event;
    // The pad goes to the opened trade, or stays with the list when none opens. The casts give
    // both arms of the conditional one pointer type.
    EXPECT_EQ(shop.inputChild, c.trade < 0 ? static_cast<CUIWindow*>(&shop.list)
                                           : static_cast<CUIWindow*>(shop.TradeOfItem(c.trade)))
        << c.cursor;
    if (c.trade >= 0) {
      EXPECT_EQ(GetCurFrameGuideEntry(), kShopTradeGuides[c.trade]);
    }
  }
}

}  // namespace
