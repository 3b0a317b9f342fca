// The army-order lists' texts: the five order names, the headers' titles
// and what an order line outside the five queues.

#include "game/modes/infomenu/order_army_lists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "game/ui/draw_list_2d.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_program_heap.h"

namespace order_army_lists_test {

class OrderArmyListsTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    LoadNumberedTextTables({4, 4, 4, 4, 800, 4, 4, 4, 4});
    ASSERT_TRUE(Create2DDrawList());
  }
  void TearDown() override {
    DestroyDrawList();
    TextTableFixture::TearDown();
  }
  ScopedProgramHeap heap_{8u << 20};
};

TEST_F(OrderArmyListsTest, EachOrderLineNamesItsOrderAndOthersQueueNothing) {
  struct Case {
    int32_t order;
    const char* name;
    int32_t queued;
  };
  const Case cases[] = {{0, "S763", 1}, {4, "S767", 1}, {5, "", 0}, {-1, "", 0}};
  CUiOrderArmyOrderListElement line;
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(GetArmyOrderName(c.order)), c.name) << c.order;
    const int32_t before = Get2DDrawListCount();
    line.item = c.order;
    line.Draw();
    EXPECT_EQ(Get2DDrawListCount() - before, c.queued) << c.order;
  }
}

TEST_F(OrderArmyListsTest, TheBaseHeadersNameTheBasesAndEveryHeaderIsAFramedHeadWithACentredTitle) {
  CUiOrderArmyAllyBaseIndex ally;
  CUiOrderArmyEnemyBaseIndex enemy;
  CUiOrderArmyEnemyArmyIndex side1;
  for (CUiIndexBase* index : {static_cast<CUiIndexBase*>(&ally), static_cast<CUiIndexBase*>(&enemy),
                              static_cast<CUiIndexBase*>(&side1)}) {
    index->SetUp();
    index->BeforeDraw();
    ASSERT_EQ(index->entryCount, 2);
    EXPECT_TRUE(index->entries[0].framed);
    EXPECT_EQ(index->entries[0].width, 268.0f);
    EXPECT_EQ(index->entries[1].x, 133.0f);
    EXPECT_EQ(index->entries[1].y, 6.0f);
    EXPECT_EQ(index->entries[1].width, 168.0f);
    EXPECT_EQ(index->entries[1].alignment, TEXT_ALIGN_CENTRE);
    ASSERT_NE(index->entries[1].text, nullptr);
  }
  EXPECT_EQ(std::string(ally.entries[1].text), "S786");
  EXPECT_EQ(std::string(enemy.entries[1].text), "S786");
  // Without a battle set-up a side has no name.
  EXPECT_EQ(std::string(side1.entries[1].text), "");
}

// The bases' headers are filled once, when their list is built; the army
// headers wait for their first draw and are refilled before every one.
TEST_F(OrderArmyListsTest, BaseHeadersAreFilledWhenBuiltAndArmyHeadersBeforeEachDraw) {
  OrderArmyAllyBaseList allyBases;
  OrderArmyEnemyBaseList enemyBases;
  for (CUiIndexBase* index : {static_cast<CUiIndexBase*>(&allyBases.index), static_cast<CUiIndexBase*>(&enemyBases.index)}) {
    ASSERT_NE(index->entries[1].text, nullptr);
    EXPECT_EQ(std::string(index->entries[1].text), "S786");
    EXPECT_TRUE(index->entries[0].framed);
    // The draw leaves a filled base header as it is.
    const char* const kept = "kept";
    index->entries[1].text = kept;
    index->BeforeDraw();
    EXPECT_EQ(index->entries[1].text, kept);
  }

  OrderArmyArmyList armies;
  OrderArmyAllyArmyList allyArmies;
  OrderArmyEnemyArmyList enemyArmies;
  for (CUiIndexBase* index : {static_cast<CUiIndexBase*>(&armies.index), static_cast<CUiIndexBase*>(&allyArmies.index),
                              static_cast<CUiIndexBase*>(&enemyArmies.index)}) {
    EXPECT_EQ(index->entries[1].text, nullptr);
    EXPECT_FALSE(index->entries[0].framed);
    EXPECT_FLOAT_EQ(index->entries[1].width, 200.0f);
    index->SetUp();
    EXPECT_EQ(index->entries[1].text, nullptr);
    index->BeforeDraw();
    ASSERT_NE(index->entries[1].text, nullptr);
    EXPECT_TRUE(index->entries[0].framed);
    EXPECT_FLOAT_EQ(index->entries[1].width, 168.0f);
    index->entries[1].text = "stale";
    index->BeforeDraw();
    EXPECT_EQ(std::string(index->entries[1].text), "");
  }
}

// The order list shows all five orders at once yet still holds a sixth
// line object; the five target lists differ only in their header, so their
// lines are built and chained alike.
TEST_F(OrderArmyListsTest, TheListsHoldOneLineObjectMoreThanTheyShow) {
  OrderArmyOrderList orders;
  EXPECT_EQ(std::size(orders.lines), 6u);
  EXPECT_EQ(std::size(orders.linePushStore), 6u);
  OrderArmyArmyList armies;
  OrderArmyAllyArmyList allies;
  OrderArmyEnemyArmyList enemies;
  OrderArmyAllyBaseList allyBases;
  OrderArmyEnemyBaseList enemyBases;
  EXPECT_EQ(std::size(armies.lines), 11u);
  EXPECT_EQ(std::size(allies.lines), 11u);
  EXPECT_EQ(std::size(enemies.lines), 11u);
  EXPECT_EQ(std::size(allyBases.lines), 11u);
  EXPECT_EQ(std::size(enemyBases.lines), 11u);
  for (const auto* chain : {&armies.lines[0], &allies.lines[0], &enemies.lines[0], &allyBases.lines[0],
                            &enemyBases.lines[0]}) {
    int32_t linked = 1;
    for (const CUiLineBase* at = chain; at->next != nullptr; at = at->next) ++linked;
    EXPECT_EQ(linked, 11);
  }
}

}  // namespace order_army_lists_test
