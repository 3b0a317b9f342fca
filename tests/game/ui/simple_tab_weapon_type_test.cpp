// The editor's weapon category tab: its title by category, and its width,
// which the list it spans takes over from the first refresh on.

#include "game/ui/simple_tab_weapon_type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/ui_index_tmpl.h"
#include "tests/game/data/tables/text_table_fixture.h"

namespace simple_tab_weapon_type_test {

bool KeepAll(int32_t, int32_t) { return true; }

using CategoryList =
    CListMVCTmpl<16, 6, CUiSimpleLineTmpl<int32_t>, CUiSimpleTabWeaponType, CUiIndexTmpl<0>, CListLayout<24>,
                 CFilteringManagerTmpl<CFilterTmpl<&KeepAll, 3, 7, 0>>, CSortingManagerTmpl<>>;

class SimpleTabWeaponTypeTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    // The title cases read the fifth table, which therefore gets its full row count; four rows are
    // enough for the others.
    LoadNumberedTextTables({4, 4, 4, 4, kSystemTextRows, 4, 4, 4, 4});
  }
};

TEST_F(SimpleTabWeaponTypeTest, TheTitleIsTheCategorysRowAndEmptyForNoCategory) {
  struct Case {
    int32_t value;
    const char* title;
  };
  // The row is 171 plus the category, so 3 reads S174 and 3514 reads S3685. 3515 is the first
  // category past the rows, and the extreme values must not wrap round to a valid row.
  const Case cases[] = {{0, "S171"},   {3, "S174"}, {7, "S178"}, {3514, "S3685"}, {3515, ""},
                        {-1, ""},      {INT32_MIN, ""}, {INT32_MAX, ""}};
  // One tab serves all the cases, so the empty titles after S3685 also show that an old title is
  // replaced.
  CUiSimpleTabWeaponType tab;
  for (const Case& c : cases) {
    tab.value = c.value;
    tab.Update();
    ASSERT_NE(tab.title, nullptr) << c.value;
    EXPECT_EQ(std::string(tab.title), c.title) << c.value;
  }
}

TEST_F(SimpleTabWeaponTypeTest, TheListsFirstFilterTitlesTheTabAndItsWidthFollowsTheLines) {
  CategoryList list;
  EXPECT_FLOAT_EQ(list.tab.width, kSimpleTabWeaponTypeWidth);
  EXPECT_EQ(list.tab.value, 0);
  EXPECT_TRUE(list.tab.active);
  EXPECT_EQ(list.tab.title, nullptr);

  // The filter's parameter is the category: UpdateView and Update carry the 5 into the tab, whose
  // title becomes row 171 + 5 = 176. Until then the title is null, not empty.
  list.filteringManager.f0.parameter = 5;
  list.UpdateView();
  list.tab.Update();
  EXPECT_FLOAT_EQ(list.tab.width, 296.0f);
  EXPECT_EQ(list.tab.value, 5);
  EXPECT_EQ(std::string(list.tab.title), "S176");
  // Tab and index both stand 35 above the lines in this layout.
  EXPECT_FLOAT_EQ(list.View()->tabOffsetY, 0.0f);
  EXPECT_FLOAT_EQ(list.View()->listOffsetY, 35.0f);
}

// A plain TEST without the fixture, so no tables are loaded; the title must still be a readable
// empty string.
TEST(SimpleTabWeaponType, WithoutTextTablesEveryTitleIsEmpty) {
  CUiSimpleTabWeaponType tab;
  tab.value = 2;
  tab.Update();
  ASSERT_NE(tab.title, nullptr);
  EXPECT_STREQ(tab.title, "");
}

}  // namespace simple_tab_weapon_type_test
