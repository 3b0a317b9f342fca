// The chronological table: which rows each pair of tab values lists, what
// opening resets, and the related button's round trip.

#include "game/modes/dictionary/screens/dict_table_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <vector>

#include "game/modes/dictionary/screens/dict_menu_win.h"
#include "game/ui/list_element.h"
#include "game/ui/list_tab.h"
#include "tests/game/ui/queued_range.h"
#include "tests/game/modes/dictionary/screens/dict_window_world.h"

namespace {

using datawriters::DictionaryDataWriter;

// An event filter value e picks bit 1 << e and a kingdom value k picks bit 8 << k, so one 16-bit
// field holds both groups: events from bit 0, kingdoms from bit 3. Kingdom value 4, for example,
// gives 8 << 4 = 0x80, which is kKingdom5.
constexpr uint16_t kEvent1 = 0x1, kEvent2 = 0x2, kEvent3 = 0x4;
constexpr uint16_t kKingdom1 = 0x8, kKingdom3 = 0x20, kKingdom5 = 0x80;
constexpr uint32_t kRelatedBit = 0x100000;

// Rows 0..4 carry bits; every other row has none (shown only under all).
DictionaryDataWriter TableWriter() {
  DictionaryDataWriter writer;
  // Row 1 has an event but no kingdom and row 2 a kingdom but no event, so each drops out as soon
  // as the other tab row leaves "all". Row 3 carries two events and must appear under both.
  const uint16_t bits[] = {kEvent1 | kKingdom1, kEvent2, kKingdom3, kEvent1 | kEvent3 | kKingdom5, kEvent3 | kKingdom1};
  for (uint32_t row = 0; row < 5; ++row) {
    writer.Entry(DICT_SECTION_TABLE, row).fields16 = {{kDictTableBitsField, bits[row]},
                                                      {kDictTableYearField, static_cast<uint16_t>(184 + row)}};
  }
  // The related button test depends on this: row 3 gets a link here while row 0 gets none, and
  // both pass the filter for event value 0.
  writer.Entry(DICT_SECTION_TABLE, 3).links = {{1, 7}};
  return writer;
}

// Turns the list's entry pointers back into row numbers by their distance from entry 0. This holds
// only while the dictionary data is loaded and the section's entries lie in one array, as pointer
// subtraction demands.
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
  // The world's menu set-up has already prepared this list, so this call is a second one on the
  // same object.
  SetUpDictTableList(&list);
  EXPECT_EQ(list.lineCount, kDictTableLines) << "a set-up again keeps its eleven lines";
  // Fatal on failure, because the next check indexes row 227, the last of 228.
  ASSERT_EQ(list.visibleCount, 228u) << "all and all: every row";
  EXPECT_EQ(Rows(list)[227], 227);

  struct Case {
    int32_t event, kingdom;
    std::vector<int32_t> rows;
  };
  // A value of -1 means "all" for that tab row, and the two conditions must both hold. Event 0
  // alone gives rows 0 and 3; adding kingdom 0 leaves row 0, since row 3 has kingdom bit 0x80
  // instead of 0x8. Event 1 with kingdom 4 gives nothing, as row 1 has no kingdom bit.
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

TEST(DictTableTest, TheSetUpPlacesAndLinksBothTabRows) {
  DictWindowWorld world(TableWriter());
  CDictTableList& list = world.frame->menuWin.tableWin.list;
  ASSERT_EQ(list.firstTab, &list.eventTab);
  ASSERT_EQ(list.secondTab, &list.kingdomTab);
  struct Case {
    const CDictListTabCtrl* tab;
    int32_t columns;
    float originY;
  };
  // Column 0 of each tab row stands for "all", so three events make 4 columns and five kingdoms
  // make 6.
  const Case cases[] = {{&list.eventTab, 4, 169.0f}, {&list.kingdomTab, 6, 137.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.tab->tabCount, c.columns);
    EXPECT_EQ(c.tab->originX, 514.0f);
    EXPECT_EQ(c.tab->originY, c.originY);
    EXPECT_EQ(c.tab->tabWidth, 252.0f);
    EXPECT_EQ(c.tab->columnWidth, 132.0f);
    EXPECT_EQ(c.tab->ownColumns[0].width, 132.0f);
    EXPECT_EQ(c.tab->arrowWidth, 192.0f) << "laid out again after the labels";
    EXPECT_EQ(c.tab->arrowsActive, 1);
    EXPECT_EQ(c.tab->arrowsLaidOut, 1);
  }
  EXPECT_EQ(list.eventTab.current, 0);
  EXPECT_EQ(list.kingdomTab.current, 0);
}

TEST(DictTableTest, TheTabKeysFilterTheRowsAndKeepTheOtherRowsValue) {
  DictWindowWorld world(TableWriter());
  CDictTableWin& window = world.frame->menuWin.tableWin;
  CDictTableList& list = window.list;
  window.OpenClose(true, true);
  // Twelve frames pass after the opening and after each key, so that the next key meets a window
  // that has had time to finish the last move.
  const auto settle = [&] {
    for (int32_t frame = 0; frame < 12; ++frame) window.Update();
  };
  settle();
  struct Step {
    uint32_t key;
    int32_t event, kingdom;
    std::vector<int32_t> rows;
  };
  // Tab n filters by value n - 1, with tab 0 as "all". 0x20000 and 0x10000 step the event row
  // forward and back, 0x80000 and 0x40000 the kingdom row. The sixth step goes back from kingdom
  // tab 0 and wraps to 5, which with event tab 3 leaves only row 3. The last step pairs event 2
  // with kingdom 5, and no row has both.
  const Step steps[] = {
      {0x20000, 1, 0, {0, 3}},
      {0x80000, 1, 1, {0}},
      {0x20000, 2, 1, {}},
      {0x20000, 3, 1, {4}},
      {0x40000, 3, 0, {3, 4}},
      {0x40000, 3, 5, {3}},
      {0x10000, 2, 5, {}},
  };
  for (const Step& step : steps) {
    EXPECT_TRUE(world.Press(&window, step.key, step.key)) << std::hex << step.key;
    EXPECT_EQ(list.eventTab.current, step.event);
    EXPECT_EQ(list.kingdomTab.current, step.kingdom);
    EXPECT_EQ(Rows(list), step.rows) << step.event << "/" << step.kingdom;
    settle();
  }

  // Opening goes back to all on both rows with the cursor at the top.
  window.OpenClose(true, true);
  // The steps above ended on tabs 2 and 5 with no rows listed, so these values can only come from
  // the opening.
  EXPECT_EQ(list.eventTab.current, 0);
  EXPECT_EQ(list.kingdomTab.current, 0);
  EXPECT_EQ(list.visibleCount, 228u);
  EXPECT_EQ(list.cursor, 0u);
  EXPECT_EQ(world.Focus(), &window);

  // While the related entries are open the table is busy: no tab moves.
  window.busy = 1;
  window.Update();
  EXPECT_FALSE(world.Press(&window, 0x20000, 0x20000));
  EXPECT_EQ(list.eventTab.current, 0);
  EXPECT_EQ(list.eventTab.busy, 1) << "the busy byte reaches the tab rows";
  window.busy = 0;
}

TEST(DictTableTest, TheMenusSetUpSetsTheWindowUpOnceAndItsTearDownTakesTheBlockBack) {
  DictWindowWorld world(TableWriter());
  CDictMenuWin& menu = world.frame->menuWin;
  CDictTableWin& window = menu.tableWin;
  // The menu's set-up set the table up behind the pool it lent.
  ASSERT_EQ(window.state, kWindowClosed);
  // The list elements come from the menu's shared pool, and 3229 is the index where the table's
  // block begins. It moves if the blocks taken before it change in size or order.
  EXPECT_EQ(window.list.items, &menu.pool[3229]);
  EXPECT_EQ(window.list.lineCount, kDictTableLines);
  EXPECT_EQ(window.list.visibleCount, 228u);
  // Opening does not set it up again.
  window.OpenClose(true, false);
  EXPECT_EQ(window.state, kWindowOpening);
  // An unchanged block address shows that opening took no second block from the pool.
  EXPECT_EQ(window.list.items, &menu.pool[3229]);
  EXPECT_EQ(window.list.lineCount, kDictTableLines);

  // The menu's tear-down takes the block back; its next set-up lends the
  // pool from the same fill level and the table takes that block again.
  menu.CloseToIdle();
  EXPECT_TRUE(window.IsIdle());
  EXPECT_EQ(window.list.items, nullptr);
  EXPECT_EQ(window.list.lineCount, 0u);
  // Goes through the same set-up call the world's constructor used, so the checks below repeat
  // those at the top of the test.
  ASSERT_EQ(menu.RestartFromIdle(), 0);
  EXPECT_EQ(window.state, kWindowClosed);
  EXPECT_EQ(window.list.items, &menu.pool[3229]);
  EXPECT_EQ(window.list.lineCount, kDictTableLines);
  EXPECT_EQ(window.list.visibleCount, 228u);
  // The table's 228 elements fill 3229 to 3456, so the next free one is 3457. This call really
  // takes an element from the pool, which is why it comes last.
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

  // The cursor counts places in the filtered list, not rows of the section: place 1 is row 3 here
  // because rows 1 and 2 are filtered out.
  ListSetCursor(&window.list, 1);  // row 3
  // An input step without keys is enough to refresh the help text for the new cursor place, and it
  // reports no key as used.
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
  // The table marks itself busy and closes while the related window is up, unlike the word and war
  // windows, which stay and hide their panel.
  EXPECT_EQ(window.busy, 1);
  EXPECT_EQ(window.state, kWindowClosing);
  EXPECT_EQ(GetCurrentDictPair(DICT_SECTION_TABLE).entry, GetDictEntry(DICT_SECTION_TABLE, 3));

  // Going back runs the stored callback with the window as its user data; that ends the wait and
  // starts a normal opening, hence kWindowOpening and not kWindowOpen.
  related.GoBack();
  EXPECT_EQ(window.busy, 0);
  EXPECT_EQ(window.state, kWindowOpening);
  // The probe is declared after the world and so is destroyed first; the menu must let go of it
  // before the world's destructor runs the screen's OnLeave.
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
  // Only the repeat word carries the key here, and a page up that cannot move the cursor counts as
  // unused.
  EXPECT_FALSE(world.Press(&window, 0, 0x80)) << "no page up from the first row";

  // The test opened the window directly and not through the menu, so it sets the menu's current
  // window itself; otherwise the null check after cancel would prove nothing.
  menu.current = &window;
  EXPECT_TRUE(world.Press(&window, world.Cancel()));
  EXPECT_EQ(menu.current, nullptr);
  EXPECT_EQ(window.state, kWindowClosing);
}

TEST(DictTableTest, WithoutDataTheTableIsEmptyAndTheButtonsSafe) {
  DictWindowWorld world(DictionaryDataWriter{});
  CDictTableWin& window = world.frame->menuWin.tableWin;
  // The set-up needs the data, so it is dropped only afterwards. The list held every row until
  // then, and the opening has to filter again to reach zero.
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
  // The range is given as first and one-past-last addresses, so this covers one background and the
  // next check covers both arrows.
  EXPECT_TRUE(IsRangeQueued(&window.list.eventTab.background, &window.list.eventTab.background + 1));
  EXPECT_TRUE(IsRangeQueued(&window.list.kingdomTab.arrows[0], &window.list.kingdomTab.arrows[2]));
  // Lines follow 32 + 6 apart, each 7 above its place.
  EXPECT_EQ(window.list.lines[1].y - window.list.lines[0].y, 38.0f);
  const CDictTableListLine& first = window.list.lines[0];
  EXPECT_EQ(first.row, GetDictEntry(DICT_SECTION_TABLE, 0));
  EXPECT_NE(first.flags & kListLineFocused, 0u);
  EXPECT_FALSE(first.yearCells[0].IsHidden());
  EXPECT_EQ(window.list.lines[1].row, GetDictEntry(DICT_SECTION_TABLE, 1));
  EXPECT_EQ(window.list.lines[1].flags & kListLineFocused, 0u);
}

}  // namespace
