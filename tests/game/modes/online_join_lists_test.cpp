// The online lobby's lists: the officer list's 17 tabs of 50 created
// officers, the room list that admits no room whatever is asked of it, and
// what a room line and its header show; with the matching settings' rows,
// the text rows all of them read.

#include "game/modes/online_join_lists.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "game/modes/online_join_ctrl_win.h"
#include "game/ui/list_data_base.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/game/modes/online_join_lobby_fixture.h"

namespace {

class OnlineJoinListsTest : public OnlineLobbyFixture {
 protected:
  void TearDown() override {
    OnlineJoinRoomCount() = 0;
    OnlineLobbyFixture::TearDown();
  }
};

TEST_F(OnlineJoinListsTest, EachTabListsItsFiftyOfficers) {
  auto window = std::make_unique<COnlineJoinFileListWin>();
  window->SetUp();
  struct Case {
    int32_t tab;
    int32_t first;
    int32_t last;
  };
  for (const Case c : {Case{0, 0, 49}, Case{1, 50, 99}, Case{16, 800, 849}}) {
    window->SetFilterParam(c.tab);
    const CUiListBase* data = window->Data();
    ASSERT_EQ(data->count, 50) << c.tab;
    EXPECT_EQ(data->sequence[0], c.first) << c.tab;
    EXPECT_EQ(data->sequence[49], c.last) << c.tab;
    EXPECT_EQ(window->GetCurrentItem(), c.first) << c.tab;
  }
  // The category keys stop at the last tab.
  window->SetFilterParam(17);
  EXPECT_EQ(window->Data()->sequence[0], 800);
}

// The lobby's group tab spans the officer list as the edit mode's does.
TEST_F(OnlineJoinListsTest, TheGroupTabSpansTheOfficerList) {
  auto window = std::make_unique<COnlineJoinFileListWin>();
  window->SetUp();
  window->OnUpdate();
  EXPECT_FLOAT_EQ(window->listObject.tab.width, 296.0f);
}

// Opening the officer list greys the files not in use, so that a decide
// there is refused by the list itself.
TEST_F(OnlineJoinListsTest, OpeningTheOfficerListGreysTheFilesNotInUse) {
  SetInUse(1, true);
  auto window = std::make_unique<COnlineJoinFileListWin>();
  window->SetUp();
  window->Activate(kTransitionOpenAtOnce);
  struct Case {
    int32_t officer;
    bool refused;
  };
  for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
    UiListBase::SelectId(window->Data(), c.officer);
    ASSERT_EQ(window->GetCurrentItem(), c.officer);
    EXPECT_EQ(window->IsDecideRefused(), c.refused) << c.officer;
  }
  SetInUse(1, false);
  window->Activate(kTransitionOpenAtOnce);
  UiListBase::SelectId(window->Data(), 1);
  EXPECT_TRUE(window->IsDecideRefused()) << "each opening reads the records again";
}

TEST_F(OnlineJoinListsTest, TheRoomListStaysEmpty) {
  for (const int32_t rooms : {0, 1, 20}) {
    OnlineJoinRoomCount() = rooms;
    for (const int32_t room : {0, 1, 19}) {
      EXPECT_FALSE(UiFilteringFunc::RoomSel::IsMatchCategory(room, 0)) << rooms << " " << room;
    }
    EXPECT_EQ(UiFilteringFunc::RoomSel::IsMatchCategory(-1, 0), rooms != 0);
    auto window = std::make_unique<COnlineJoinRoomListWin>();
    window->SetUp();
    window->SetFilterParam(5);
    window->RebuildList();
    EXPECT_EQ(window->Data()->count, 0) << rooms;
    EXPECT_EQ(window->GetCurrentItem(), -1);
    // Nothing to decide on.
    EXPECT_TRUE(window->IsDecideRefused());
  }
}

TEST_F(OnlineJoinListsTest, ARoomLineShowsNoLandOrKindOutsideTheirRanges) {
  // Without the text tables every row is the empty text; what matters is
  // that no value outside the tables is read.
  for (const int32_t land : {-1, 24, 1000}) EXPECT_STREQ(DescribeOnlineJoinRoom("a", land, 0).land, "") << land;
  for (const int32_t kind : {-1, 6, -100}) EXPECT_STREQ(DescribeOnlineJoinRoom("a", 0, kind).kind, "") << kind;
  EXPECT_STREQ(DescribeOnlineJoinRoom(nullptr, 0, 0).owner, "");
  EXPECT_STREQ(DescribeOnlineJoinRoom("host", 0, 0).owner, "host");

  CUiLineOnlineJoinRoomSel line;
  line.land = 3;
  line.kind = 2;
  line.Update();
  EXPECT_EQ(std::string(line.owner), "owner");
  EXPECT_EQ(line.land, -1);
  EXPECT_EQ(line.kind, -1);
}

TEST_F(OnlineJoinListsTest, TheRoomHeaderStandsOverItsThreeColumns) {
  CUiIndexOnlineJoinRoomSel index;
  index.SetUp();
  index.BeforeDraw();
  ASSERT_EQ(index.entryCount, 3);
  const float columns[3] = {36.0f, 283.0f, 500.0f};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(index.entries[i].x, columns[i]);
    EXPECT_FLOAT_EQ(index.entries[i].y, 7.0f);
    EXPECT_FLOAT_EQ(index.entries[i].glyphSize.x, 22.0f);
    ASSERT_NE(index.entries[i].text, nullptr);
  }
}

// Over numbered text tables ("S14" is system row 14, "M22686" main row
// 22686): each text of the room list and of the matching settings is its
// own row, and a value past a range reads no neighbouring row.
class OnlineLobbyTextsTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    LoadNumberedTextTables({4, 4, 4, 4, kSystemTextRows, kMainTextRows, 4, 4, 4});
  }
};

TEST_F(OnlineLobbyTextsTest, EachTextIsItsOwnRow) {
  CUiIndexOnlineJoinRoomSel index;
  index.SetUp();
  index.BeforeDraw();
  struct Case {
    const char* shown;
    const char* row;
  };
  const Case cases[] = {
      {DescribeOnlineJoinRoom("owner", 0, 0).land, "M22686"},
      {DescribeOnlineJoinRoom("owner", 23, 0).land, "M22709"},
      {DescribeOnlineJoinRoom("owner", 24, 0).land, ""},
      {DescribeOnlineJoinRoom("owner", -1, 0).land, ""},
      {DescribeOnlineJoinRoom("owner", 0, 0).kind, "S14"},
      {DescribeOnlineJoinRoom("owner", 0, 4).kind, "S18"},
      {DescribeOnlineJoinRoom("owner", 0, 5).kind, "S423"},
      {DescribeOnlineJoinRoom("owner", 0, 6).kind, ""},
      {index.entries[0].text, "S351"},
      {index.entries[1].text, "S695"},
      {index.entries[2].text, "S103"},
      {DescribeMatchingSettingRow(0, 0).label, "S103"},
      {DescribeMatchingSettingRow(0, 0).value, "S325"},
      {DescribeMatchingSettingRow(0, 5).value, "S330"},
      {DescribeMatchingSettingRow(0, 6).value, ""},
      {DescribeMatchingSettingRow(1, 0).label, "S694"},
      {DescribeMatchingSettingRow(1, 0).value, "S325"},
      {DescribeMatchingSettingRow(1, 1).value, "S458"},
      {DescribeMatchingSettingRow(1, 2).value, ""},
      {DescribeMatchingSettingRow(2, 0).label, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_STREQ(cases[i].shown, cases[i].row) << i;
}

}  // namespace
