// The stratagem command's list: what a line shows (its name, cost, icon,
// mark and colour), the category tab's titles, the column header, and the
// list window over the owned stratagems with its skipped categories.

#include "game/modes/infomenu/select_stratagem_list.h"

#include <gtest/gtest.h>

#include <cstdint>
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
    Release2DDrawList();
    ReleaseTextArena();
    TextTableFixture::TearDown();
  }
  static void Define(int32_t id, int16_t cost, int32_t category) {
    GetStratagemEffectRecord(GetStratagemEffectTable(), id)->pair[0] = cost;
    SetStratagemField(GetStratagemRecord(GetStratagemTable(), id), STRATAGEM_BYTE, category, 0);
  }
  ScopedProgramHeap heap_{32u << 20};
};

TEST_F(SelectStratagemListTest, ALineShowsTheListNameCostIconAndInUseMark) {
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

}  // namespace select_stratagem_list_test
