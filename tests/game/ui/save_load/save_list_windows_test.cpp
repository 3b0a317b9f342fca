// The windows of the save and load lists over a small header table: the
// lines' name and date, the header lines' titles, the summary panel's
// texts and empty look, the background's picture life, and a full 2D
// draw list taking nothing more.

#include <gtest/gtest.h>

#include <string>

#include "game/ui/draw_list_2d.h"
#include "game/ui/save_load/save_info_window.h"
#include "game/ui/save_load/save_list_lines.h"
#include "game/ui/save_load/save_load_bg_win.h"
#include "tests/game/ui/text_window_fixture.h"
#include "tests/support/scoped_time_zone.h"

namespace {

// 2026-12-18 02:13:45 UTC as a FILETIME.
constexpr uint64_t kLineSavedAt = 116444736000000000ull + 1797560025ull * 10000000ull;

class SaveListWindowsTest : public TextWindowFixture {
 protected:
  void SetUp() override {
    TextWindowFixture::SetUp();
    ResetSaveSlotHeaders(&table_);
    SaveSlotInfo& info = table_.slots[0];
    info.present = 1;
    info.name = "Alpha";
    info.timeLow = static_cast<uint32_t>(kLineSavedAt);
    info.timeHigh = static_cast<uint32_t>(kLineSavedAt >> 32);
    info.year = 190;
    info.month = 3;
    info.monthCounter = 12;
    info.rank = 2;
    info.mode = 4;
    info.level = 6;
    info.slotIndex = 7;
  }
  // Pushes entries until the 2D draw list is full.
  void FillDrawList() {
    static const int32_t dummy[2] = {};
    while (!Is2DDrawListFull()) {
      if (!PushDrawEntry(&dummy[0], &dummy[1], 0)) break;
    }
    ASSERT_TRUE(Is2DDrawListFull());
  }

  SaveSlotTable table_{};
  // The dates are read in a fixed zone.
  ScopedTimeZone zone_{"UTC"};
};

TEST_F(SaveListWindowsTest, LinesShowTheirItemsNameAndDate) {
  Start();
  struct Case {
    const char* what;
    bool load;
    bool withTable;
    uint32_t item;
    bool shown;
    const char* name;
    const char* date;  // "" hidden
  } const cases[] = {
      {"save item 0 is the new save, undated", false, true, 0, true, "S930", ""},
      {"save item 1 is header 0", false, true, 1, true, "Alpha", "2026. 12. 18. 02:13"},
      {"save item 2: an empty header", false, true, 2, false, "", ""},
      {"save item 31 is past the list", false, true, 31, false, "", ""},
      {"load item 0 is header 0", true, true, 0, true, "Alpha", "2026. 12. 18. 02:13"},
      {"load item 1: an empty header", true, true, 1, false, "", ""},
      {"load item 30 is past the list", true, true, 30, false, "", ""},
      {"no table", false, false, 1, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CUiSaveListLine saveLine;
    CUiLoadListLine loadLine;
    CUiSaveLoadLineBase* line = c.load ? static_cast<CUiSaveLoadLineBase*>(&loadLine) : &saveLine;
    line->table = c.withTable ? &table_ : nullptr;
    line->item = c.item;
    line->x = 100.0f;
    line->y = 40.0f;
    Reset2DDrawList();
    line->Draw();
    EXPECT_EQ(!line->texts[0].IsHidden(), c.shown);
    if (c.shown) {
      EXPECT_EQ(Text(line->texts[0]), c.name);
    }
    const bool dated = c.date[0] != '\0';
    EXPECT_EQ(!line->texts[1].IsHidden(), dated);
    if (dated) {
      EXPECT_EQ(Text(line->texts[1]), c.date);
    }
    EXPECT_EQ(QueuedRange(&line->texts[0], &line->texts[2]), c.shown);
  }
}

TEST_F(SaveListWindowsTest, HeaderLinesCarryTheListsTitleOverAPlate) {
  Start();
  CUiSaveListIndex save;
  CUiLoadListIndex load;
  save.SetUp();
  load.SetUp();
  for (CUiIndexBase* index : {static_cast<CUiIndexBase*>(&save), static_cast<CUiIndexBase*>(&load)}) {
    ASSERT_EQ(index->entryCount, 2);
    const ListIndexEntry& plate = index->entries[0];
    EXPECT_TRUE(plate.framed);
    EXPECT_EQ(plate.x, 5.0f);
    EXPECT_EQ(plate.y, 0.0f);
    EXPECT_EQ(plate.width, 678.0f);
    const ListIndexEntry& title = index->entries[1];
    EXPECT_FALSE(title.framed);
    EXPECT_EQ(title.x, 278.0f);
    EXPECT_EQ(title.y, 7.0f);
    EXPECT_EQ(title.width, 132.0f);
  }
  EXPECT_STREQ(save.entries[1].text, "S541");
  EXPECT_STREQ(load.entries[1].text, "S540");
}

// A header with a file fills the panel; the new-save line, an empty slot
// or no slot leave the frames alone. Words out of their range show an
// empty value rather than a neighbouring text.
TEST_F(SaveListWindowsTest, ThePanelSumsUpItsHeaderOrShowsItsEmptyLook) {
  Start();
  CSaveInfoWindow panel;
  PlaceDominyWindow(&panel, 942.0f, 239.0f);
  panel.header = &table_.slots[0];
  Reset2DDrawList();
  panel.DrawContents();
  EXPECT_TRUE(QueuedRange(&panel.frame, &panel.texts[kSaveInfoTextCount]));
  EXPECT_FALSE(panel.frame.IsHidden());
  for (const CPrimStretch9& row : panel.rows) EXPECT_FALSE(row.IsHidden());
  EXPECT_EQ(Text(panel.texts[0]), "190S332");
  EXPECT_EQ(Text(panel.texts[1]), "3S785");
  EXPECT_EQ(Text(panel.texts[2]), "12S931");
  EXPECT_EQ(Text(panel.texts[3]), "S757");
  EXPECT_EQ(Text(panel.texts[4]), "S525") << "rank 2";
  EXPECT_EQ(Text(panel.texts[5]), "S713");
  EXPECT_EQ(Text(panel.texts[6]), "") << "mode 4 has no text";
  EXPECT_EQ(Text(panel.texts[7]), "S103");
  EXPECT_EQ(Text(panel.texts[8]), "") << "level 6 has no text";

  for (const SaveSlotInfo* header : {static_cast<const SaveSlotInfo*>(nullptr), static_cast<const SaveSlotInfo*>(&table_.slots[1])}) {
    panel.header = header;
    Reset2DDrawList();
    panel.DrawContents();
    EXPECT_FALSE(panel.frame.IsHidden());
    for (const CPrimFont& text : panel.texts) EXPECT_TRUE(text.IsHidden());
    EXPECT_TRUE(QueuedRange(&panel.frame, &panel.texts[kSaveInfoTextCount]));
  }
}

TEST_F(SaveListWindowsTest, AFullDrawListTakesNoLineNoPanelNoBackground) {
  Start();
  CUiSaveListLine line;
  line.table = &table_;
  line.item = 1;
  CSaveInfoWindow panel;
  panel.header = &table_.slots[0];
  CSaveLoadBgWin background;
  Reset2DDrawList();
  FillDrawList();
  const int32_t count = Get2DDrawListCount();
  line.Draw();
  panel.DrawContents();
  background.Prepare();
  EXPECT_EQ(Get2DDrawListCount(), count);
  EXPECT_FALSE(line.texts[0].IsHidden()) << "laid out all the same";
}

// The background loads its picture when restarted from idle and releases
// it on the way back to idle; a picture the archive does not hold leaves
// the tiles hidden rather than drawing a missing texture. It enters over
// 12 ticks and leaves over 8 with its own slide.
TEST_F(SaveListWindowsTest, TheBackgroundEntersAndLeavesWithItsPicture) {
  Start();
  CSaveLoadBgWin background;
  EXPECT_TRUE(background.IsIdle());
  EXPECT_EQ(background.RestartFromIdle(), 0);
  EXPECT_EQ(background.state, kWindowClosed);
  EXPECT_EQ(background.dimKind, kNormal);
  EXPECT_EQ(background.picture, nullptr) << "no picture in this archive";
  for (const CPrimSprt& tile : background.tiles) EXPECT_TRUE(tile.IsHidden());
  background.Open(1, 0, 0);
  EXPECT_EQ(background.state, kWindowOpening);
  EXPECT_EQ(background.motion, kSaveLoadBgMotion);
  EXPECT_EQ(background.duration, kWindowOpenTicks);
  background.Open(0, 0, 0);
  EXPECT_EQ(background.state, kWindowClosing);
  EXPECT_EQ(background.duration, kWindowCloseTicks);
  background.CloseToIdle();
  EXPECT_TRUE(background.IsIdle());
  EXPECT_EQ(background.picture, nullptr);
}

}  // namespace
