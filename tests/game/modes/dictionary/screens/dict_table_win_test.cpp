// The chronological table: which rows each pair of tab values lists, what
// opening resets, and the related button's round trip.

#include "game/modes/dictionary/screens/dict_table_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/modes/dictionary/screens/dict_menu_win.h"
#include "game/ui/list_element.h"
#include "game/ui/list_tab.h"
#include "tests/game/modes/dictionary/screens/dict_window_world.h"

namespace {

using datawriters::DictionaryDataWriter;

constexpr uint16_t kEvent1 = 0x1, kEvent2 = 0x2, kEvent3 = 0x4;
constexpr uint16_t kKingdom1 = 0x8, kKingdom3 = 0x20, kKingdom5 = 0x80;
constexpr uint32_t kRelatedBit = 0x100000;

// Rows 0..4 carry bits; every other row has none (shown only under all).
DictionaryDataWriter TableWriter() {
  DictionaryDataWriter writer;
  const uint16_t bits[] = {kEvent1 | kKingdom1, kEvent2, kKingdom3, kEvent1 | kEvent3 | kKingdom5, kEvent3 | kKingdom1};
  for (uint32_t row = 0; row < 5; ++row) {
    writer.Entry(DICT_SECTION_TABLE, row).fields16 = {{kDictTableBitsField, bits[row]},
                                                      {kDictTableYearField, static_cast<uint16_t>(184 + row)}};
  }
  writer.Entry(DICT_SECTION_TABLE, 3).links = {{1, 7}};
  return writer;
}

std::vector<int32_t> Rows(const CDictTableList& list) {
  std::vector<int32_t> rows;
  const DictEntry* first = GetDictEntry(DICT_SECTION_TABLE, 0);
  for (uint32_t i = 0; i < list.visibleCount; ++i) {
    rows.push_back(static_cast<int32_t>(static_cast<const DictEntry*>(list.items[i].visible) - first));
  }
  return rows;
}

TEST(DictTableTest, FiltersByEventAndKingdomInFileOrder) {
  DictWindowWorld world(TableWriter());
  CDictTableList& list = world.frame->menuWin.tableWin.list;
  SetUpDictTableList(&list);
  EXPECT_EQ(list.lineCount, kDictTableLines) << "a set-up again keeps its eleven lines";
  ASSERT_EQ(list.visibleCount, 228u) << "all and all: every row";
  EXPECT_EQ(Rows(list)[227], 227);

  struct Case {
    int32_t event, kingdom;
    std::vector<int32_t> rows;
  };
  const Case cases[] = {
      {0, -1, {0, 3}},
      {2, -1, {3, 4}},
      {-1, 0, {0, 4}},
      {-1, 2, {2}},
      {-1, 4, {3}},
      {0, 0, {0}},
      {1, 4, {}},
  };
  for (const Case& c : cases) {
    FilterDictTableList(&list, c.event, c.kingdom);
    EXPECT_EQ(Rows(list), c.rows) << c.event << "/" << c.kingdom;
    EXPECT_EQ(list.cursor, 0u);
  }
}

TEST(DictTableTest, ATabChangeKeepsTheOtherTabsValue) {
  DictWindowWorld world(TableWriter());
  CDictTableList& list = world.frame->menuWin.tableWin.list;
  CListTabCtrl eventTab;
  CListTabCtrl kingdomTab;
  list.firstTab = &eventTab;
  list.secondTab = &kingdomTab;
  SetUpDictTableList(&list);
  kingdomTab.current = 1;  // kingdom 1
  list.OnFirstTabChanged(3);  // event 3
  EXPECT_EQ(Rows(list), (std::vector<int32_t>{4}));
  eventTab.current = 0;
  list.OnSecondTabChanged(5);
  EXPECT_EQ(Rows(list), (std::vector<int32_t>{3}));

  // Opening goes back to all on both rows with the cursor at the top.
  CDictTableWin& window = world.frame->menuWin.tableWin;
  window.OpenClose(true, true);
  EXPECT_EQ(eventTab.current, 0);
  EXPECT_EQ(kingdomTab.current, 0);
  EXPECT_EQ(list.visibleCount, 228u);
  EXPECT_EQ(list.cursor, 0u);
  EXPECT_EQ(world.Focus(), &window);
  list.firstTab = list.secondTab = nullptr;
}

TEST(DictTableTest, TheMenusSetUpSetsTheWindowUpOnceAndItsTearDownTakesTheBlockBack) {
  DictWindowWorld world(TableWriter());
  CDictMenuWin& menu = world.frame->menuWin;
  CDictTableWin& window = menu.tableWin;
  // The menu's set-up set the table up behind the pool it lent.
  ASSERT_EQ(window.state, kWindowClosed);
  EXPECT_EQ(window.list.items, &menu.pool[3229]);
  EXPECT_EQ(window.list.lineCount, kDictTableLines);
  EXPECT_EQ(window.list.visibleCount, 228u);
  // Opening does not set it up again.
  window.OpenClose(true, false);
  EXPECT_EQ(window.state, kWindowOpening);
  EXPECT_EQ(window.list.items, &menu.pool[3229]);
  EXPECT_EQ(window.list.lineCount, kDictTableLines);

  // The menu's tear-down takes the block back; its next set-up lends the
  // pool from the same fill level and the table takes that block again.
  menu.CloseToIdle();
  EXPECT_TRUE(window.IsIdle());
  EXPECT_EQ(window.list.items, nullptr);
  EXPECT_EQ(window.list.lineCount, 0u);
  ASSERT_EQ(menu.RestartFromIdle(), 0);
  EXPECT_EQ(window.state, kWindowClosed);
  EXPECT_EQ(window.list.items, &menu.pool[3229]);
  EXPECT_EQ(window.list.lineCount, kDictTableLines);
  EXPECT_EQ(window.list.visibleCount, 228u);
  EXPECT_EQ(AllocateListElements(1), &menu.pool[3229 + 228]) << "no block is handed out twice";
}

TEST(DictTableTest, TheRelatedButtonNeedsLinksAndAWindowAndReturnsToTheTable) {
  DictWindowWorld world(TableWriter());
  CDictTableWin& window = world.frame->menuWin.tableWin;
  ProbeRelated related;
  world.frame->menuWin.SetRelatedWindow(&related);
  window.OpenClose(true, true);
  FilterDictTableList(&window.list, 0, -1);  // rows 0 and 3; row 0 has no links

  EXPECT_FALSE(world.Press(&window, kRelatedBit));
  EXPECT_EQ(related.opens, 0);
  EXPECT_EQ(world.Owner(), kDictMessagePlain);

  ListSetCursor(&window.list, 1);  // row 3
  EXPECT_FALSE(world.Press(&window, 0));
  EXPECT_EQ(world.Owner(), kDictMessageRelated);
  world.frame->menuWin.SetRelatedWindow(nullptr);
  EXPECT_FALSE(world.Press(&window, kRelatedBit)) << "no related-entries window: nothing";
  world.frame->menuWin.SetRelatedWindow(&related);

  EXPECT_TRUE(world.Press(&window, kRelatedBit));
  EXPECT_EQ(related.opens, 1);
  EXPECT_TRUE(related.lastImmediate);
  EXPECT_EQ(related.state, kWindowOpen);
  EXPECT_EQ(related.callback, &ReopenDictTableWin);
  EXPECT_EQ(related.userData, &window);
  EXPECT_EQ(window.busy, 1);
  EXPECT_EQ(window.state, kWindowClosing);
  EXPECT_EQ(GetCurrentDictPair(DICT_SECTION_TABLE).entry, GetDictEntry(DICT_SECTION_TABLE, 3));

  related.GoBack();
  EXPECT_EQ(window.busy, 0);
  EXPECT_EQ(window.state, kWindowOpening);
  world.frame->menuWin.SetRelatedWindow(nullptr);
}

TEST(DictTableTest, CancelGoesBackToTheMenuAndKeysMoveTheCursor) {
  DictWindowWorld world(TableWriter());
  CDictMenuWin& menu = world.frame->menuWin;
  CDictTableWin& window = menu.tableWin;
  window.OpenClose(true, true);
  EXPECT_TRUE(world.Press(&window, 0x40, 0x40));
  EXPECT_EQ(window.list.cursor, 1u);
  EXPECT_TRUE(world.Press(&window, 0x10, 0x10));
  EXPECT_EQ(window.list.cursor, 0u);
  EXPECT_FALSE(world.Press(&window, 0, 0x80)) << "no page up from the first row";

  menu.current = &window;
  EXPECT_TRUE(world.Press(&window, world.Cancel()));
  EXPECT_EQ(menu.current, nullptr);
  EXPECT_EQ(window.state, kWindowClosing);
}

TEST(DictTableTest, WithoutDataTheTableIsEmptyAndTheButtonsSafe) {
  DictWindowWorld world(DictionaryDataWriter{});
  CDictTableWin& window = world.frame->menuWin.tableWin;
  UnloadDictionaryData();
  window.OpenClose(true, true);
  EXPECT_EQ(window.list.visibleCount, 0u);
  EXPECT_FALSE(world.Press(&window, kRelatedBit | 0x40, 0x40));
  EXPECT_EQ(world.Owner(), kDictMessagePlain);
  window.AfterUpdate();
}

}  // namespace

namespace {

TEST(DictTableTest, LinesShowTheirRowsAndTheCursorLineInStyleZero) {
  DictWindowWorld world(TableWriter());
  CDictTableWin& window = world.frame->menuWin.tableWin;
  window.OpenClose(true, true);
  for (int32_t frame = 0; frame < 3; ++frame) {
    window.Update();
    window.Draw();
  }
  const CDictTableListLine& first = window.list.lines[0];
  EXPECT_EQ(first.row, GetDictEntry(DICT_SECTION_TABLE, 0));
  EXPECT_NE(first.flags & kListLineFocused, 0u);
  EXPECT_FALSE(first.yearCells[0].IsHidden());
  EXPECT_EQ(window.list.lines[1].row, GetDictEntry(DICT_SECTION_TABLE, 1));
  EXPECT_EQ(window.list.lines[1].flags & kListLineFocused, 0u);
}

}  // namespace
