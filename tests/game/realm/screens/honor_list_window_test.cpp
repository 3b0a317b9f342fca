// The life-title list: which titles a rank lists, in which order, the row
// count of five titles a row, and the state set-up and a rank change leave.

#include "game/realm/screens/honor_list_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/game_singletons.h"
#include "game/data/state/work_record28.h"
#include "tests/game/data/state/singleton_heap_fixture.h"

namespace {

class HonourListTest : public SingletonHeapTest {
 protected:
  void SetUp() override {
    SingletonHeapTest::SetUp();
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_WORK_RECORD28_TABLE));
    // Every title starts outside every rank.
    for (WorkRecord28& record : GetWorkRecord28Table()->records) record.kind = -1;
  }
  void TearDown() override { ReleaseGameSingleton(GAME_SINGLETON_WORK_RECORD28_TABLE); }

  static void Rank(int32_t title, int16_t rank) { GetWorkRecord28Table()->records[title].kind = rank; }

  static std::vector<int32_t> Listed(const CDominyHonorListWindow& w) {
    return std::vector<int32_t>(w.items, w.items + w.itemCount);
  }
  // Every item past the count is empty.
  static void ExpectTailEmpty(const CDominyHonorListWindow& w) {
    for (int32_t i = w.itemCount; i < kHonourListItems; ++i) EXPECT_EQ(w.items[i], -1) << i;
  }
};

TEST_F(HonourListTest, RowCountIsTheTitlesInRowsOfFive) {
  struct Case {
    int32_t titles, rows;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {5, 1}, {6, 2}, {10, 2}, {11, 3}, {130, 26}};
  CDominyHonorListWindow w;
  for (const Case& c : cases) {
    for (int32_t t = 0; t < kHonourListItems; ++t) Rank(t, t < c.titles ? 2 : 0);
    w.FilterHonourList(2);
    EXPECT_EQ(w.itemCount, c.titles);
    EXPECT_EQ(w.rowCount, c.rows) << c.titles << " titles";
    ExpectTailEmpty(w);
  }
}

TEST_F(HonourListTest, ListsTheTitlesOfTheRankInOrderAndNoneBeyond129) {
  Rank(3, 1);
  Rank(4, 4);
  Rank(17, 1);
  Rank(129, 1);
  Rank(130, 1);  // past the list
  Rank(255, 1);
  Rank(40, 5);   // no rank: off every list
  Rank(41, -2);
  CDominyHonorListWindow w;
  // A longer list first, so that the filter must clear what it leaves.
  for (int32_t t = 50; t < 60; ++t) Rank(t, 3);
  w.FilterHonourList(3);
  ASSERT_EQ(w.itemCount, 10);

  w.positionWords[0] = 7;
  w.positionWords[3] = 2;
  w.FilterHonourList(1);
  EXPECT_EQ(Listed(w), (std::vector<int32_t>{3, 17, 129}));
  EXPECT_EQ(w.rowCount, 1);
  ExpectTailEmpty(w);
  for (int32_t word : w.positionWords) EXPECT_EQ(word, 0);

  w.FilterHonourList(4);
  EXPECT_EQ(Listed(w), std::vector<int32_t>{4});
  w.FilterHonourList(7);
  EXPECT_EQ(w.itemCount, 0);
  EXPECT_EQ(w.rowCount, 0);
  ExpectTailEmpty(w);
}

// The item under the cursor word: the listed title, -1 for an empty item
// and for a cursor off the item array.
TEST_F(HonourListTest, CursorItemIsTheTitleAtTheCursorWord) {
  for (int32_t t : {6, 60, 129}) Rank(t, 2);
  CDominyHonorListWindow w;
  w.FilterHonourList(2);
  struct Case {
    int32_t cursor, item;
  };
  const Case cases[] = {{0, 6}, {1, 60}, {2, 129}, {3, -1}, {129, -1}, {130, -1}, {-1, -1}, {INT32_MIN, -1}};
  for (const Case& c : cases) {
    w.positionWords[kHonourListCursorWord] = c.cursor;
    EXPECT_EQ(w.CursorItem(), c.item) << "cursor " << c.cursor;
  }
}

TEST_F(HonourListTest, WithoutTheTableEveryTitleHasNoRank) {
  ReleaseGameSingleton(GAME_SINGLETON_WORK_RECORD28_TABLE);
  CDominyHonorListWindow w;
  w.FilterHonourList(0);
  EXPECT_EQ(w.itemCount, 0);
  EXPECT_EQ(w.rowCount, 0);
  ExpectTailEmpty(w);
}

TEST_F(HonourListTest, SetUpRestsOnRankZeroAndShowRankTakesTheWantedOne) {
  for (int32_t t : {0, 8, 9}) Rank(t, 0);
  for (int32_t t : {1, 2}) Rank(t, 3);
  CDominyHonorListWindow w;
  w.wantedRank = 3;
  w.shownRank = 3;
  w.positionWords[1] = 15;
  w.SetUp();
  EXPECT_FLOAT_EQ(w.textSize, 16.0f);
  EXPECT_EQ(w.visibleRows, 6);
  EXPECT_EQ(w.refresh, 1);
  EXPECT_EQ(w.wantedRank, 0);
  EXPECT_EQ(w.shownRank, 0);
  for (int32_t word : w.positionWords) EXPECT_EQ(word, 0);
  EXPECT_EQ(Listed(w), (std::vector<int32_t>{0, 8, 9}));

  w.refresh = 0;
  w.wantedRank = 3;
  w.ShowRank();
  EXPECT_EQ(w.refresh, 1);
  EXPECT_EQ(w.shownRank, 3);
  EXPECT_EQ(Listed(w), (std::vector<int32_t>{1, 2}));
}

}  // namespace
