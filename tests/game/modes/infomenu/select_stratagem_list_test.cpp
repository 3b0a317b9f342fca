// The stratagem command's list: what a line shows (its name, cost, icon,
// mark and colour), the category tab's titles, the column header, and the
// list window over the owned stratagems with its skipped categories.

#include "game/modes/infomenu/select_stratagem_list.h"

#include "game/modes/infomenu/select_stratagem_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "game/data/state/stratagem_effect_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/text_arena.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_program_heap.h"

namespace select_stratagem_list_test {

class SelectStratagemListTest : public TextTableFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first, since the text tables loaded next are its own. TearDown mirrors
    // this and calls the base last.
    TextTableFixture::SetUp();
    // System rows up to 794 (the last category), main rows past 17,601 + 127.
    LoadNumberedTextTables({4, 4, 4, 4, 800, 17800, 4, 4, 4});
    ASSERT_TRUE(CreateTextArena());
    ASSERT_TRUE(Create2DDrawList());
    ASSERT_TRUE(AllocateStratagemTable());
    ASSERT_TRUE(AllocateStratagemEffectTable());
  }
  void TearDown() override {
    ReleaseStratagemEffectTable();
    ReleaseStratagemTable();
    DestroyDrawList();
    ReleaseTextArena();
    TextTableFixture::TearDown();
  }
  // What a line shows comes from two tables: the cost from the effect record and the category,
  // which picks the icon, from the stratagem record.
  static void Define(int32_t id, int16_t cost, int32_t category) {
    GetStratagemEffectRecord(GetStratagemEffectTable(), id)->pair[0] = cost;
    SetStratagemField(GetStratagemRecord(GetStratagemTable(), id), STRATAGEM_BYTE, category, 0);
  }
  ScopedProgramHeap heap_{32u << 20};
};

TEST_F(SelectStratagemListTest, ALineShowsTheListNameCostIconAndInUseMark) {
  // The name is main text row 17,601 plus the id: stratagem 3 reads row 17,604 and stratagem 111
  // row 17,712.
  Define(3, 45, 2);
  Define(111, 7, 9);  // a category without an icon
  struct Case {
    int32_t id;
    bool marked;
    bool disabled;
    const char* name;
    const char* cost;
    bool iconShown;
    int32_t colour;
  };
  // The third case sets both flags and expects the in-use colour, so being marked wins over being
  // disabled.
  const Case cases[] = {
      {3, false, false, "M17604", "45", true, kSelectStratagemPlainColour},
      {3, true, false, "M17604", "45", true, kSelectStratagemInUseColour},
      {3, true, true, "M17604", "45", true, kSelectStratagemInUseColour},
      {3, false, true, "M17604", "45", true, kSelectStratagemDisabledColour},
      {111, false, false, "M17712", "7", false, kSelectStratagemPlainColour},
  };
  for (const Case& c : cases) {
    CUiSelectStratagemListElement line;
    line.item = static_cast<STRATAGEM_ID>(c.id);
    line.marked = c.marked;
    line.disabled = c.disabled;
    line.x = 100.0f;
    line.y = 50.0f;
    const int32_t before = Get2DDrawListCount();
    line.Draw();
    // The number is 4 in every case, also for stratagem 111 without an icon and for unmarked
    // lines: hidden parts are still queued.
    EXPECT_EQ(Get2DDrawListCount() - before, 4) << c.id << "the four primitives";
    ASSERT_NE(line.name.string, nullptr);
    EXPECT_EQ(std::string(line.name.string), c.name) << c.id;
    ASSERT_NE(line.value.string, nullptr);
    EXPECT_EQ(std::string(line.value.string), c.cost) << c.id;
    EXPECT_EQ(!line.icon.IsHidden(), c.iconShown) << c.id;
    EXPECT_EQ(!line.mark.IsHidden(), c.marked) << c.id << " the mark follows the mark set";
    EXPECT_EQ(line.TextColour(), c.colour) << c.id << "/" << c.marked << c.disabled;
    EXPECT_EQ(line.GetItem(), static_cast<STRATAGEM_ID>(c.id));
  }
}

TEST_F(SelectStratagemListTest, ALineWithoutAStratagemQueuesNothing) {
  // The ids run from 0 to 127, so 128 is the first one past the end; -1 is what an empty line
  // holds.
  for (const int32_t id : {-1, 128, 4000}) {
    CUiSelectStratagemListElement line;
    line.item = static_cast<STRATAGEM_ID>(id);
    const int32_t before = Get2DDrawListCount();
    line.Update();
    line.Draw();
    EXPECT_EQ(Get2DDrawListCount(), before) << id;
  }
}

TEST_F(SelectStratagemListTest, TheTabNamesEveryCategoryOrAllOfThem) {
  const struct {
    int32_t category;
    const char* title;
  } cases[] = {{-1, "S70"}, {0, "S787"}, {7, "S794"}, {8, ""}, {-2, ""}};
  // A category's title is system text row 787 plus its number, so 0 gives 787 and 7 gives 794. The
  // value -1 stands for all categories and has row 70 of its own; anything outside -1 to 7 gives
  // an empty title.
  CUiSelectStratagemTab tab;
  EXPECT_TRUE(CUiSelectStratagemTab::kSpansList);
  for (const auto& c : cases) {
    tab.value = static_cast<STRATAGEM_ID>(c.category);
    tab.Update();
    ASSERT_NE(tab.title, nullptr);
    EXPECT_EQ(std::string(tab.title), c.title) << c.category;
  }
}

TEST_F(SelectStratagemListTest, TheHeaderIsAFramedRowWithTheNameAndCostTitles) {
  CUiSelectStratagemIndex index;
  index.SetUp();
  index.BeforeDraw();
  // One framed background and two titles. The frame is entry 0, and the checks below rely on that
  // order.
  ASSERT_EQ(index.entryCount, 3);
  EXPECT_TRUE(index.entries[0].framed);
  EXPECT_EQ(index.entries[0].width, 294.0f);
  EXPECT_EQ(std::string(index.entries[1].text), "S762");
  EXPECT_EQ(index.entries[1].x, 65.0f);
  EXPECT_EQ(index.entries[1].y, 6.0f);
  EXPECT_EQ(std::string(index.entries[2].text), "S378");
  EXPECT_EQ(index.entries[2].x, 221.0f);
  EXPECT_EQ(index.entries[2].y, 10.0f);
  EXPECT_EQ(index.entries[2].glyphSize.x, 20.0f);
  EXPECT_EQ(index.entries[2].glyphSize.y, 20.0f);
}

// The fixture owns no stratagems: the ids a test lists are forced in.
void ListOnly(CSelectStratagemListWin& win, std::initializer_list<int32_t> ids) {
  CUiListBase* data = win.Data();
  ASSERT_NE(data, nullptr);
  // Clears the forced bits over the whole capacity first, so ids from an earlier call do not stay
  // in the list.
  for (int32_t k = 0; k < data->capacity; ++k) SetListBit(*data, data->forcedBits, k, false);
  for (const int32_t id : ids) SetListBit(*data, data->forcedBits, id, true);
  // The forced bits are put to use when the list is rebuilt; setting them alone does not change
  // the rows.
  win.RebuildList();
}

TEST_F(SelectStratagemListTest, TheWindowSitsBesideTheSlotsAndItsCategoryKeysPassOverOneAndSeven) {
  CSelectStratagemListWin win;
  win.SetUp();
  EXPECT_EQ(win.x, 97.0f);
  EXPECT_EQ(win.y, 136.0f);
  const CFilter* category = win.listObject.filteringManager.GetFilter(0);
  ASSERT_NE(category, nullptr);
  ASSERT_EQ(category->parameter, -1) << "the list opens on every category";
  // From -1 the keys go to 0, skip 1, run from 2 to 6, skip 7 and come round to -1 again. The
  // backward walk is the same path reversed.
  const int32_t forward[] = {0, 2, 3, 4, 5, 6, -1};
  for (const int32_t expected : forward) {
    EXPECT_TRUE(win.OnNextCategory(true));
    EXPECT_EQ(category->parameter, expected);
  }
  const int32_t backward[] = {6, 5, 4, 3, 2, 0, -1};
  for (const int32_t expected : backward) {
    EXPECT_TRUE(win.OnPrevCategory(true));
    EXPECT_EQ(category->parameter, expected);
  }
  // The list stands on -1, one of the two ends, where a held button must not wrap round; a fresh
  // press did so in the loops above.
  EXPECT_FALSE(win.OnPrevCategory(false)) << "the ends hold without a fresh press";

  // The tab runs the list's width less 10 and names the category shown.
  EXPECT_TRUE(win.OnNextCategory(true));
  // The second step from -1 lands on category 2, as 1 is skipped, which makes the title row 787 +
  // 2 = 789.
  EXPECT_TRUE(win.OnNextCategory(true));
  // The tab takes its width and title from the list during the update, so they are checked after
  // it.
  win.OnUpdate();
  EXPECT_EQ(win.listObject.tab.width, 294.0f);
  ASSERT_NE(win.listObject.tab.title, nullptr);
  EXPECT_EQ(std::string(win.listObject.tab.title), "S789");
  EXPECT_TRUE(win.listObject.index.entries[0].framed) << "the header is set up when the list is built";
}

TEST_F(SelectStratagemListTest, TheWindowDrawsItsLinesThroughTheView) {
  Define(3, 45, 2);
  CSelectStratagemListWin win;
  win.SetUp();
  ListOnly(win, {3});
  // Opened at once, so a single Update is enough before the window is drawn.
  win.Activate(kTransitionOpenAtOnce);
  win.Update();
  const int32_t before = Get2DDrawListCount();
  win.Draw();
  EXPECT_GT(Get2DDrawListCount(), before);
  ASSERT_NE(win.listObject.lines[0].name.string, nullptr);
  EXPECT_EQ(std::string(win.listObject.lines[0].name.string), "M17604");
  // Lines past the end of the list hold -1, which makes them draw nothing.
  EXPECT_EQ(win.listObject.lines[1].item, static_cast<STRATAGEM_ID>(-1)) << "one stratagem, one line";
}

TEST_F(SelectStratagemListTest, TheOwnedFilterDecidesWhatTheListHolds) {
  // Nothing is owned, so nothing is listed however the stratagems are defined.
  Define(3, 45, 2);
  // ListOnly is left out here on purpose: forced ids would get past the owned filter this test is
  // about.
  CSelectStratagemListWin win;
  win.SetUp();
  EXPECT_EQ(win.Data()->count, 0);
  EXPECT_EQ(win.CurrentStratagem(), -1);
  EXPECT_TRUE(win.IsDecideRefused()) << "an empty list decides nothing";
}

TEST_F(SelectStratagemListTest, MarkedStratagemsShowTheMarkAndCannotBeDecided) {
  CSelectStratagemListWin win;
  win.SetUp();
  ListOnly(win, {3, 4, 9});
  win.Mark(4, true);
  win.Mark(120, true);  // kept in the set, never listed
  // Mark changes the window's set; the lines pick it up at the next update.
  win.OnUpdate();
  EXPECT_FALSE(win.listObject.lines[0].marked);
  EXPECT_TRUE(win.listObject.lines[1].marked) << "the list's own bits follow the mark set";
  EXPECT_FALSE(win.listObject.lines[2].marked);
  EXPECT_TRUE(win.IsMarked(120));

  struct Case {
    int32_t id;
    bool refused;
  };
  for (const Case c : {Case{3, false}, Case{4, true}, Case{9, false}}) {
    UiListBase::SelectId(win.Data(), c.id);
    ASSERT_EQ(win.CurrentStratagem(), c.id);
    EXPECT_EQ(win.IsDecideRefused(), c.refused) << c.id;
  }
  UiListBase::SelectId(win.Data(), 3);
  // Accepting a decide marks the stratagem under the cursor, so the same call right after it is
  // refused without the cursor having moved.
  EXPECT_TRUE(win.AcceptDecide());
  EXPECT_TRUE(win.IsMarked(3)) << "a decided stratagem is in use";
  EXPECT_FALSE(win.AcceptDecide()) << "and is not decided twice";

  // Empties the whole set, including 120, which was never listed. The update after it is what
  // takes the marks off the lines.
  win.ClearMarks();
  win.OnUpdate();
  EXPECT_EQ(win.marks.count(), 0u);
  for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(win.listObject.lines[i].marked) << i;
}

}  // namespace select_stratagem_list_test
