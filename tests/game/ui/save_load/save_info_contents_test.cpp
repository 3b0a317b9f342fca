// What the save and load lists show of a header and ask with, over text
// tables whose rows read their own numbers ("S930" is system row 930, "B46"
// platform-message row 46, "T330" settings row 330).

#include "game/ui/save_load/save_info_contents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "game/ui/save_load/save_load_ctrl_window.h"
#include "game/ui/ui_services.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/scoped_time_zone.h"

namespace {

class SaveListTextsTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    LoadNumberedTextTables({4, 50, 4, 4, 1000, 4, 3, 3, 400});
  }

  static SaveSlotInfo Header(int32_t file, uint64_t time, const char* name) {
    SaveSlotInfo info{};
    info.present = 1;
    info.name = name;
    info.timeLow = static_cast<uint32_t>(time);
    info.timeHigh = static_cast<uint32_t>(time >> 32);
    info.slotIndex = file;
    return info;
  }

  // The dates are read in a fixed zone.
  ScopedTimeZone zone_{"UTC"};
};

// 2026-12-18 02:13:45 UTC as a FILETIME.
constexpr uint64_t kSavedAt = 116444736000000000ull + 1797560025ull * 10000000ull;

TEST_F(SaveListTextsTest, DatesAreLocalCalendarFieldsOrNothing) {
  char date[kSaveDateBytes];
  ASSERT_TRUE(FormatSaveDate(static_cast<uint32_t>(kSavedAt), static_cast<uint32_t>(kSavedAt >> 32), date,
                             sizeof date));
  EXPECT_STREQ(date, "2026. 12. 18. 02:13");
  // The stored time is UTC; the line shows the player's clock.
  setenv("TZ", "JST-9", 1);
  tzset();
  ASSERT_TRUE(FormatSaveDate(static_cast<uint32_t>(kSavedAt), static_cast<uint32_t>(kSavedAt >> 32), date,
                             sizeof date));
  EXPECT_STREQ(date, "2026. 12. 18. 11:13");
  // A time past the range a clock can hold shows no date.
  EXPECT_FALSE(FormatSaveDate(0, 0x80000000u, date, sizeof date));
  EXPECT_STREQ(date, "");
  // Nor does one that would not fit.
  char small[8];
  EXPECT_FALSE(FormatSaveDate(static_cast<uint32_t>(kSavedAt), static_cast<uint32_t>(kSavedAt >> 32), small,
                              sizeof small));
  EXPECT_STREQ(small, "");
}

TEST_F(SaveListTextsTest, LinesShowTheNewSaveOrTheHeadersNameAndDate) {
  SaveSlotTable table{};
  ResetSaveSlotHeaders(&table);
  table.slots[0] = Header(4, kSavedAt, "Liu");
  SaveListLineTexts line;
  ASSERT_TRUE(GetSaveListLineTexts(table, 0, &line));
  EXPECT_STREQ(line.name, "S930");
  EXPECT_STREQ(line.date, "");
  ASSERT_TRUE(GetSaveListLineTexts(table, 1, &line));
  EXPECT_STREQ(line.name, "Liu");
  EXPECT_STREQ(line.date, "2026. 12. 18. 02:13");
  ASSERT_TRUE(GetLoadListLineTexts(table, 0, &line));
  EXPECT_STREQ(line.name, "Liu");
  EXPECT_STREQ(line.date, "2026. 12. 18. 02:13");
  // Empty headers and items past either list show nothing.
  for (int32_t item : {-1, 2, 31}) {
    EXPECT_FALSE(GetSaveListLineTexts(table, item, &line)) << item;
    EXPECT_STREQ(line.name, "");
    EXPECT_STREQ(line.date, "");
  }
  for (int32_t item : {-1, 1, 30}) EXPECT_FALSE(GetLoadListLineTexts(table, item, &line)) << item;
}

TEST_F(SaveListTextsTest, ThePanelShowsTheSummaryWithItsWords) {
  struct Case {
    int32_t rank, mode, level;
    const char* rankText;
    const char* modeText;
    const char* levelText;
  };
  const Case cases[] = {
      {0, 0, 0, "S523", "B46", "S14"},  {9, 1, 5, "S532", "B45", "S423"}, {4, 0, 4, "S527", "B46", "S18"},
      {10, 4, 6, "", "", ""},           {-1, 2, -1, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rank << " " << c.mode << " " << c.level);
    SaveSlotInfo info = Header(0, kSavedAt, "Cao");
    info.year = 1190;
    info.month = 12;
    info.monthCounter = 36;
    info.rank = c.rank;
    info.mode = c.mode;
    info.level = c.level;
    SaveInfoContents contents;
    GetSaveInfoContents(&info, &contents);
    ASSERT_EQ(contents.count, kSaveInfoTextCount);
    const struct {
      float x, y;
      int32_t style;
      bool right;
      const char* text;
    } expected[] = {
        {116, 26, 1, true, "1190S332"}, {182, 26, 1, true, "12S785"}, {182, 68, 1, true, "36S931"},
        {28, 110, 2, false, "S757"},    {204, 110, 1, true, c.rankText}, {28, 152, 2, false, "S713"},
        {204, 152, 1, true, c.modeText}, {28, 194, 2, false, "S103"},   {204, 194, 1, true, c.levelText},
    };
    for (int32_t i = 0; i < kSaveInfoTextCount; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(contents.texts[i].x, expected[i].x);
      EXPECT_EQ(contents.texts[i].y, expected[i].y);
      EXPECT_EQ(contents.texts[i].style, expected[i].style);
      EXPECT_EQ(contents.texts[i].rightAligned, expected[i].right);
      EXPECT_STREQ(contents.texts[i].text, expected[i].text);
    }
  }
  // The empty look: no slot, or one without a file.
  SaveInfoContents contents;
  GetSaveInfoContents(nullptr, &contents);
  EXPECT_EQ(contents.count, 0);
  SaveSlotInfo empty{};
  ResetSaveSlotHeader(&empty);
  GetSaveInfoContents(&empty, &contents);
  EXPECT_EQ(contents.count, 0);
}

// The lists ask and tell with the settings rows: 330 overwrite, 328 new
// save, 329 nothing to load.
TEST_F(SaveListTextsTest, TheListsAskWithTheirRows) {
  static std::string shown;
  ScopedServices<&GetUiServices, &InstallUiServices> services;
  services->openFrameQuestion = [](const char* text, int32_t, int32_t) {
    shown = text;
    return true;
  };
  services->openFrameNotice = [](const char* text, int32_t) {
    shown = text;
    return true;
  };
  int32_t slot = -1;
  SaveSlotTable table{};
  CSaveLoadCtrlWindow list(&slot, &table);
  list.SetUpSaveLoadCtrl(true);
  list.mode = kSaveLoadModeLoad;
  list.Open(1, 0, 0);
  EXPECT_EQ(shown, "T329");
  list.TearDown();

  table.slots[0] = Header(2, kSavedAt, "Sun");
  list.SetUpSaveLoadCtrl(true);
  list.mode = kSaveLoadModeSave;
  list.Open(1, 0, 0);
  list.OnSaveListEvent(kListEventDecide, 1);
  EXPECT_EQ(shown, "T330");
  list.TearDown();
  list.SetUpSaveLoadCtrl(true);
  list.Open(1, 0, 0);
  list.OnSaveListEvent(kListEventDecide, 0);
  EXPECT_EQ(shown, "T328");
  list.TearDown();
}

}  // namespace
