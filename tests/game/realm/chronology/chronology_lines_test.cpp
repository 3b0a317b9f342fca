// The chronology's lines and tab with the text file loaded: the format and
// the two texts of every kind of entry, the officer name rule (stored names
// for edit officers), the entries the lines take from the visible ids, a
// line's date and text, and the tab's way of life.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "game/data/state/game_state_root.h"
#include "game/data/state/player_block.h"
#include "game/realm/chronology/chronology_build.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_data_base.h"
#include "game/ui/list_model/list_model_steps.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/text_arena.h"
#include "tests/game/realm/realm_text_world.h"

namespace {

using namespace dominy::chronology;

class ChronologyLinesTest : public realm_world::RealmTextWorld {
 protected:
  void SetUp() override {
    RealmTextWorld::SetUp();
    datawriters::MasterArchiveWriter master;
    ASSERT_NO_FATAL_FAILURE(StartWithTexts(&master, realm_world::RealmTextFile(SystemRows())));
    ASSERT_TRUE(CreateTextArena());
    ASSERT_TRUE(Create2DDrawList());
    InitPlayerBlock(&block_);
    BindListManagers(model_->list, model_->filtering, model_->sorting, nullptr);
  }
  void TearDown() override {
    DestroyDrawList();
    ReleaseTextArena();
    RealmTextWorld::TearDown();
  }

  virtual std::map<int32_t, std::string> SystemRows() const {
    return {{1772, "%s came to %s"}, {1775, "%s became %s"}, {332, "y"}, {785, "m"}};
  }

  ChronologyEntryTexts Texts(int32_t i) const { return GetChronologyEntryTexts(&block_, model_->items[i]); }

  PlayerBlock block_{};
  std::unique_ptr<list::CMVC> model_ = std::make_unique<list::CMVC>();
};

TEST_F(ChronologyLinesTest, EveryStreamShowsItsFormatAndItsTexts) {
  SetRootOfficerPerson(5, 600);   // M1112
  SetRootOfficerPerson(30, 700);  // M1212
  block_.officerD = 5;
  block_.listAFirst[0] = 1;
  block_.listASecond[0] = 3;
  block_.listAFirst[1] = 2;
  block_.listASecond[1] = 23;
  block_.listAThird[0] = 3;
  block_.listAOfficers[0] = 900;  // an edit officer: its stored name
  SetPlayerBlockText(&block_, PLAYER_BLOCK_LIST_A_NAME, "Kai", 0);
  block_.listASixth[0] = 2;
  block_.listAThird[1] = 4;
  block_.listAOfficers[1] = 30;
  block_.listASixth[1] = -1;
  block_.valueB = 5;
  SetPlayerBlockText(&block_, PLAYER_BLOCK_NAME_B, "Ren");
  block_.values256[9] = 6;
  block_.listBFirst[0] = 7;
  block_.listBOfficers[0] = 30;
  block_.listBFourth[0] = 255;  // no land
  block_.valueC = 8;
  block_.officerC = 2500;  // no officer
  ASSERT_EQ(BuildChronology(&block_, model_.get()), 8);
  EXPECT_EQ(model_->block, &block_);

  struct Case {
    const char* name;
    const char* format;
    const char* first;
    const char* second;
  } cases[] = {
      {"the start: the chronology's officer and the land", "%s came to %s", "M1112", "M22689"},
      {"a later land", "S1773", "M22709", ""},
      {"an appointment of an edit officer", "%s became %s", "Kai", "S525"},
      {"a leave", "S1774", "M1212", ""},
      {"stream C: the stored name", "S1778", "Ren", ""},
      {"a title", "S1779", "M21783", ""},
      {"stream E without a land", "S1781", "M1212", ""},
      {"stream F without an officer", "S1782", "", ""},
  };
  for (int32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(cases[i].name);
    const ChronologyEntryTexts t = Texts(i);
    EXPECT_STREQ(t.format, cases[i].format);
    EXPECT_STREQ(t.first, cases[i].first);
    EXPECT_STREQ(t.second, cases[i].second);
  }
}

TEST_F(ChronologyLinesTest, TheOfficerNameRuleAndBadEntries) {
  SetRootOfficerPerson(5, 600);
  EXPECT_STREQ(GetChronologyOfficerName(850, "Aki"), "Aki");
  EXPECT_STREQ(GetChronologyOfficerName(2049, "Aki"), "Aki");
  EXPECT_STREQ(GetChronologyOfficerName(2049, nullptr), "");
  EXPECT_STREQ(GetChronologyOfficerName(5, "Aki"), "M1112") << "others by their person";
  EXPECT_STREQ(GetChronologyOfficerName(-1, "Aki"), "");
  EXPECT_STREQ(GetChronologyOfficerName(2103, "Aki"), "");

  // A stored name that fills its field without a terminator reads empty.
  block_.quadValues[0] = 1;
  block_.quadOfficers[0] = 1000;
  std::memset(block_.quadNames[0], 'x', sizeof block_.quadNames[0]);
  ASSERT_EQ(BuildChronology(&block_, model_.get()), 1);
  EXPECT_STREQ(Texts(0).first, "");

  list::ChronologyItem bad{{5, 1776, 2, 2}};  // stream A has two entries
  EXPECT_STREQ(GetChronologyEntryTexts(&block_, bad).format, "");
  bad = list::ChronologyItem{{5, 1776, 99, 0}};
  EXPECT_STREQ(GetChronologyEntryTexts(&block_, bad).first, "");
  EXPECT_STREQ(GetChronologyEntryTexts(nullptr, model_->items[0]).format, "");
}

TEST_F(ChronologyLinesTest, LinesTakeTheVisibleEntriesAndDrawTheDateAndText) {
  SetRootOfficerPerson(5, 600);
  block_.valueD = 190;
  block_.officerD = 5;
  block_.listAFirst[0] = 14;  // 190 x 12 + 13: year 191, month 2
  block_.listASecond[0] = 0;
  ASSERT_EQ(BuildChronology(&block_, model_.get()), 1);
  list::CViewer& viewer = model_->viewer;
  viewer.lines[2].entry = &model_->items[5];
  viewer.UpdateLines();
  EXPECT_EQ(viewer.lines[0].entry, &model_->items[0]);
  EXPECT_EQ(viewer.lines[0].block, &block_);
  EXPECT_EQ(viewer.lines[1].entry, nullptr) << "an empty line has no entry";
  EXPECT_EQ(viewer.lines[2].entry, nullptr) << "nor keeps an old one";

  list::CLine& line = viewer.lines[0];
  line.x = 100.0f;
  line.y = 50.0f;
  line.cursor = true;
  line.Draw();
  EXPECT_STREQ(line.texts[0].string, "191");
  EXPECT_STREQ(line.texts[1].string, "y");
  EXPECT_STREQ(line.texts[2].string, "2");
  EXPECT_STREQ(line.texts[3].string, "m");
  EXPECT_STREQ(line.texts[4].string, "M1112 came to M22686");

  viewer.lines[1].Draw();
  for (const CPrimFont& font : viewer.lines[1].texts) EXPECT_TRUE(font.IsHidden());
}

// The viewer is the list window's view: laid out by layout 59, it gives
// the lines their entries and shows exactly the lines that show an entry,
// and its draw queues them.
TEST_F(ChronologyLinesTest, TheViewerIsTheListsViewAndDrawsTheShownLines) {
  block_.valueD = 190;
  block_.listAFirst[0] = 1;
  block_.listASecond[0] = 0;
  block_.listAFirst[1] = 2;
  block_.listASecond[1] = 0;
  ASSERT_EQ(BuildChronology(&block_, model_.get()), 2);
  list::CViewer& viewer = model_->viewer;
  ASSERT_EQ(GetListObjectView(*model_), &viewer);
  EXPECT_FLOAT_EQ(viewer.linePitch, GetListLayout(list::kLayoutNumber).linePitch);
  EXPECT_FLOAT_EQ(viewer.lineWidth, GetListLayout(list::kLayoutNumber).lineWidth);
  UiListBase::CopyVisibleIds(model_->list);
  viewer.Update();
  EXPECT_EQ(viewer.lines[0].entry, &model_->items[0]);
  EXPECT_EQ(viewer.lines[1].entry, &model_->items[1]);
  EXPECT_TRUE(viewer.lines[0].active);
  EXPECT_TRUE(viewer.lines[1].active);
  EXPECT_FALSE(viewer.lines[2].active) << "no third entry";
  const int32_t before = Get2DDrawListCount();
  viewer.Draw();
  EXPECT_GT(Get2DDrawListCount(), before);
}

// A line with an entry and the tab queue what they laid out, one range
// each; a line without an entry queues nothing.
TEST_F(ChronologyLinesTest, TheLineAndTheTabQueueWhatTheyLayOut) {
  block_.listAFirst[0] = 1;
  ASSERT_EQ(BuildChronology(&block_, model_.get()), 1);
  list::CViewer& viewer = model_->viewer;
  viewer.UpdateLines();
  Reset2DDrawList();
  viewer.lines[0].Draw();
  EXPECT_EQ(Get2DDrawListCount(), 1);
  Reset2DDrawList();
  viewer.lines[1].Draw();
  EXPECT_EQ(Get2DDrawListCount(), 0);
  Reset2DDrawList();
  viewer.tab.word = 7;
  viewer.tab.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 1);
}

// A text table row is outside data: a format that asks for numbers or a
// count reads nothing from the line's texts.
class ChronologyNumberFormatTest : public ChronologyLinesTest {
 protected:
  std::map<int32_t, std::string> SystemRows() const override { return {{1773, "%d %s %n %s %s"}}; }
};

TEST_F(ChronologyNumberFormatTest, AFormatAskingForANumberReadsNothingFromTheTexts) {
  block_.listAFirst[0] = 1;
  block_.listAFirst[1] = 2;
  block_.listASecond[1] = 1;
  ASSERT_EQ(BuildChronology(&block_, model_.get()), 2);
  model_->viewer.UpdateLines();
  list::CLine& line = model_->viewer.lines[1];
  line.Draw();
  EXPECT_FALSE(line.texts[4].IsHidden());
  EXPECT_EQ(std::string(line.text).find("M22687"), 2u) << line.text;
}

TEST_F(ChronologyLinesTest, TheTabNamesTheWayOfLife) {
  list::CTab& tab = model_->viewer.tab;
  tab.word = 7;
  tab.Draw();
  EXPECT_STREQ(tab.texts[0].string, "S577");
  EXPECT_STREQ(tab.texts[1].string, "M22293");
  EXPECT_FALSE(tab.frame.IsHidden());
  for (int32_t word : {-1, 100}) {
    tab.word = word;
    tab.Draw();
    EXPECT_TRUE(tab.texts[1].IsHidden()) << word;
  }
}

}  // namespace
