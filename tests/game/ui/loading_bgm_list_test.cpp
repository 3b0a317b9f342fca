// The loading-music list's pieces: the source tab's caption rows, the list
// window's cancel and the reset of its nine rows.

#include "game/ui/loading_bgm_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/game/data/tables/text_table_fixture.h"

namespace {

TEST(LoadingBgmTab, WithoutTextTablesTheCaptionIsEmpty) {
  CDMYLoadingBgmTab tab;
  tab.value = static_cast<BGM_SOURCE_ID>(2);
  tab.Update();
  ASSERT_NE(tab.title, nullptr);
  EXPECT_STREQ(tab.title, "");
}

// System rows read "S" + their number, so the caption names the row taken.
class LoadingBgmTabRows : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    LoadNumberedTextTables({4, 4, 4, 4, kSystemTextRows, 4, 4, 4, 4});
  }
};

TEST_F(LoadingBgmTabRows, CaptionIsTheSourceRowAfter881UpToTheLastRow) {
  struct Case {
    int32_t source;
    std::string caption;
  };
  const Case cases[] = {
      {0, "S881"},
      {17, "S898"},
      {2804, "S3685"},  // the last row of the table
      {2805, ""},       // one past it
      {-1, "S880"},
      {-882, ""},
      {INT32_MAX, ""},  // no wrap round into the table
  };
  CDMYLoadingBgmTab tab;
  for (const Case& c : cases) {
    tab.title = nullptr;
    tab.value = static_cast<BGM_SOURCE_ID>(c.source);
    tab.Update();
    ASSERT_NE(tab.title, nullptr) << c.source;
    EXPECT_EQ(std::string(tab.title), c.caption) << c.source;
  }
}

int g_cancelCalls = 0;
void* g_cancelData = nullptr;
void CountCancel(void* data) {
  ++g_cancelCalls;
  g_cancelData = data;
}

TEST(LoadingBgmListWin, CancelIsAcceptedAndCallsTheCallbackOnlyWhenSet) {
  CDMYLoadingBgmListWin window;
  g_cancelCalls = 0;
  EXPECT_TRUE(window.OnCancel());
  EXPECT_EQ(g_cancelCalls, 0);

  int owner = 0;
  SetWindowCallback(&window, &owner, &CountCancel);
  EXPECT_TRUE(window.OnCancel());
  EXPECT_EQ(g_cancelCalls, 1);
  EXPECT_EQ(g_cancelData, &owner);
}

TEST(LoadingBgmListWin, RowResetHidesEveryPrimitiveAndSetsEachRowSize) {
  CDMYLoadingBgmListWin window;
  window.row = 5;
  for (LoadingBgmRow& row : window.rows) {
    row.size = 40;
    for (CPrimSprt& prim : row.prims) prim.SetHidden(false);
  }
  ResetLoadingBgmRows(&window);
  EXPECT_EQ(window.row, 0);
  for (int32_t r = 0; r < kLoadingBgmRows; ++r) {
    EXPECT_EQ(window.rows[r].size, kLoadingBgmRowReset) << r;
    for (int32_t p = 0; p < kLoadingBgmRowPrims; ++p) EXPECT_TRUE(window.rows[r].prims[p].IsHidden()) << r << "/" << p;
  }
  ResetLoadingBgmRows(nullptr);
}

}  // namespace
