// The data-link summary panels: the five lines with and without data (and
// with formats that ask for the wrong things), the figures read from the
// game state, the primitives a panel queues, and the window's draw by state.

#include "game/modes/data_jointly_info_base.h"

#include <gtest/gtest.h>

#include <string>

#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/modes/data_jointly_win.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/text_arena.h"
#include "game/ui/window_sheet.h"
#include "pf/os/time.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_time_zone.h"

namespace {

// The rows a panel formats unless a test passes its own to Start. The count row takes %s and not
// %d because the panel hands its counts over as text: 3 officers read "3 items".
constexpr const char* kDateRow = "%d/%d/%d %d:%02d";
constexpr const char* kCountRow = "%s items";
constexpr const char* kPlayRow = "%d h %02d m";

// Table 0 of 30 rows reading "A" + row, with the panel's three formats in
// rows 24..26; the system table of 400 rows reading "S" + row; the text
// arena and the 2D draw list.
class DataJointlyPanelTest : public TextTableFixture {
 protected:
  // Runs after each test, even one that never called Start or allocated the blocks, so these
  // releases are also reached with nothing to release. The pinned clock is process-wide and has to
  // go back to 0 here, or a later test would read the pinned date.
  void TearDown() override {
    DestroyDrawList();
    ReleaseTextArena();
    ReleaseEditDataBlock();
    ReleaseGameProgressData();
    pf::os::SetFixedSystemTime(0);
    TextTableFixture::TearDown();
  }

  // Has to come before anything that reads a text row or queues a draw. The ASSERTs in here only
  // leave this helper, so after a failure the test body still runs on.
  void Start(const char* dateRow = kDateRow, const char* countRow = kCountRow, const char* playRow = kPlayRow) {
    // Table 0 needs 30 rows to reach the format rows 24..26, and table 4 needs 400 to reach row
    // 352, the no-data text. The other tables only have to exist.
    const int32_t rows[kTextTableCount] = {30, 4, 4, 4, 400, 4, 4, 4, 4};
    datawriters::LinkDataContainerWriter entry(0);
    entry.SetAlignment(16);
    for (uint32_t t = 0; t < kTextTableCount; ++t) {
      datawriters::XLTableWriter table({XL_KIND_TEXT});
      for (int32_t r = 0; r < rows[t]; ++r) {
        // Each filler row spells its own place, prefix then row number, so an expected "A18" means
        // row 18 of table 0 and "S352" row 352 of the system table.
        std::string text = kTextTablePrefixes[t] + std::to_string(r);
        if (t == 0 && r == kDataJointlyDateRow) text = dateRow;
        if (t == 0 && r == kDataJointlyCountRow) text = countRow;
        if (t == 0 && r == kDataJointlyPlayTimeRow) text = playRow;
        table.AddRow({text});
      }
      entry.Add(table.Build());
    }
    // The container has to be stored before the archive is opened, and the archive opened before
    // the tables load from it.
    writer_.AddStored(kTextTableFileId, LanguageContainer(entry.Build()));
    OpenArchive();
    ASSERT_TRUE(LoadTextTables());
    ASSERT_TRUE(CreateTextArena());
    ASSERT_TRUE(Create2DDrawList());
  }

  // Only the play time varies between tests. The minute is a single digit so that the date row's
  // %02d shows: 21:05, not 21:5.
  static DataJointlyFigures Figures(uint32_t playSeconds) {
    DataJointlyFigures f;
    f.year = 2026;
    f.month = 12;
    f.day = 20;
    f.hour = 21;
    f.minute = 5;
    f.playSeconds = playSeconds;
    f.editOfficers = 3;
    f.editArmies = 2;
    return f;
  }

  // A std::string may not be built from a null pointer, so a text that was not set reads as empty
  // and fails the comparison instead of crashing the test.
  static std::string Text(const CPrimFont& font) { return font.string != nullptr ? font.string : ""; }
};

TEST_F(DataJointlyPanelTest, ThePanelShowsItsFiguresOrTheNoDataText) {
  Start();
  DataJointlyPanelTexts texts;
  ASSERT_TRUE(GetDataJointlyPanelTexts(false, Figures(7260), &texts));
  const char* labels[] = {"A18", "A14", "A15", "A16", "A17"};
  const char* values[] = {"S352", "2026/12/20 21:05", "2 h 01 m", "3 items", "2 items"};
  for (int32_t i = 0; i < kDataJointlyLines; ++i) {
    EXPECT_STREQ(texts.labels[i], labels[i]) << i;
    EXPECT_STREQ(texts.values[i], values[i]) << i;
  }
  // The figures are passed here too, but the no-data flag wins: all five values become the system
  // text, while the labels after the first stay as they were.
  ASSERT_TRUE(GetDataJointlyPanelTexts(true, Figures(7260), &texts));
  EXPECT_STREQ(texts.labels[0], "A13");
  EXPECT_STREQ(texts.labels[4], "A17");
  for (const char* value : texts.values) EXPECT_STREQ(value, "S352");
  EXPECT_FALSE(GetDataJointlyPanelTexts(false, Figures(0), nullptr));
}

// Seconds are cut off, not rounded: 3599 is still 59 minutes. 3599999 is 999 * 3600 + 59 * 60 +
// 59, the last value shown as it is; one second more would be 1000 hours and stays at 999 h 59 m,
// as does the largest unsigned value.
TEST_F(DataJointlyPanelTest, PlayTimeShowsHoursAndMinutesUpTo999Hours59) {
  Start();
  const struct {
    uint32_t seconds;
    const char* text;
  } cases[] = {{0, "0 h 00 m"},           {59, "0 h 00 m"},          {3599, "0 h 59 m"},
               {3600, "1 h 00 m"},        {3599999, "999 h 59 m"},   {3600000, "999 h 59 m"},
               {0xFFFFFFFFu, "999 h 59 m"}};
  for (const auto& c : cases) {
    DataJointlyPanelTexts texts;
    ASSERT_TRUE(GetDataJointlyPanelTexts(false, Figures(c.seconds), &texts));
    EXPECT_STREQ(texts.values[2], c.text) << c.seconds;
  }
}

// Rows come from the archive: a row that asks for texts where numbers go,
// or for more arguments than the panel has, reads empty texts and zeros.
TEST_F(DataJointlyPanelTest, RowsAskingForTheWrongArgumentsReadNothingHarmful) {
  // Numbers and texts are taken from separate lists, so a specifier of the wrong kind uses nothing
  // up. In the count row %d and %x find no number and read 0, the first %s still gets "3" and the
  // second is empty. In the play-time row %s is empty, 2 and 1 follow, and %*d finds nothing left
  // and reads 0.
  Start("%s%s%s%s%s%s%s%s", "%d %x %s %s", "%s:%d:%d:%*d");
  DataJointlyPanelTexts texts;
  ASSERT_TRUE(GetDataJointlyPanelTexts(false, Figures(7260), &texts));
  EXPECT_STREQ(texts.values[1], "");
  EXPECT_STREQ(texts.values[3], "0 0 3 ");
  EXPECT_STREQ(texts.values[2], ":2:1:0");
}

TEST_F(DataJointlyPanelTest, TheFiguresComeFromTheClockTheProgressAndTheStoredEditBlock) {
  Start();
  // With the zone held at UTC, the pinned 21:05 reads back as 21:05 wherever the test runs.
  ScopedTimeZone utc("UTC");
  const pf::os::SystemTime pinned{2026, 12, 0, 20, 21, 5, 0, 0};
  pf::os::FileTime at = 0;
  ASSERT_TRUE(pf::os::SystemTimeToFileTime(pinned, &at));
  pf::os::SetFixedSystemTime(at);

  // Neither the progress data nor the edit block is allocated yet, and the figures have to come
  // out as zeros rather than read through a missing block.
  DataJointlyFigures empty = GetDataJointlyFigures();
  EXPECT_EQ(empty.playSeconds, 0u);
  EXPECT_EQ(empty.editOfficers, 0u);
  EXPECT_EQ(empty.editArmies, 0u);

  ASSERT_TRUE(AllocateGameProgressData());
  ASSERT_TRUE(AllocateEditDataBlock());
  // The two copies get different times, so 4000 in the result shows that copy 0 was read.
  SetProgressTime(&GetGameProgressData()->copies[0], 4000);
  SetProgressTime(&GetGameProgressData()->copies[1], 9);
  EditDataBlock* block = GetEditDataBlock();
  // The records in use have gaps between them: a count that stopped at the first free record would
  // find 1 officer and no army.
  for (int32_t n : {0, 17, 849}) SetEditOfficerInUse(&block->officers[n].data, true);
  for (int32_t n : {3, 39}) SetEditArmyInUse(&block->armies[n], true);
  // The work area's spare records are not stored records.
  SetEditOfficerInUse(&block->spareOfficer.data, true);
  SetEditArmyInUse(&block->spareArmy, true);

  const DataJointlyFigures f = GetDataJointlyFigures();
  EXPECT_EQ(f.year, 2026);
  EXPECT_EQ(f.month, 12);
  EXPECT_EQ(f.day, 20);
  EXPECT_EQ(f.hour, 21);
  EXPECT_EQ(f.minute, 5);
  EXPECT_EQ(f.playSeconds, 4000u);
  // Counting the spare records as well would give 4 officers and 3 armies.
  EXPECT_EQ(f.editOfficers, 3u);
  EXPECT_EQ(f.editArmies, 2u);
}

TEST_F(DataJointlyPanelTest, AFreshPanelHasNoOwnerAndItsTextsInTheDefaultState) {
  // Built without Start: the constructor needs no text tables, text arena or draw list.
  CDataJointlyInfoBase panel;
  EXPECT_EQ(panel.word, 0);
  EXPECT_EQ(panel.callback, nullptr);
  EXPECT_EQ(panel.userData, nullptr);
  EXPECT_EQ(panel.noData, 0);
  EXPECT_EQ(panel.frame.header & kPrimKindMask, uint32_t{PRIM_STRETCH9});
  for (const CPrimFont* fonts : {panel.labels, panel.values}) {
    for (int32_t i = 0; i < kDataJointlyLines; ++i) {
      EXPECT_EQ(fonts[i].header & 0xFFFFu & kPrimKindMask, uint32_t{PRIM_FONT});
      EXPECT_EQ(fonts[i].header >> 16, 0x4030u);
      EXPECT_EQ(fonts[i].alpha, 255);
      EXPECT_EQ(fonts[i].count, 0);
      EXPECT_EQ(fonts[i].string, nullptr);
    }
  }
  // The block lies back to back: a walk from the frame meets every text.
  const IOverlayPrim* walk = panel.BlockBegin();
  // Eleven steps lead from the frame over five labels and five values to the end. Draw queues this
  // block as one first-to-end range, so a member placed between these primitives, or a change of
  // their order, breaks the walk.
  walk = const_cast<IOverlayPrim*>(walk)->Next();
  EXPECT_EQ(walk, &panel.labels[0]);
  for (int32_t i = 0; i < 2 * kDataJointlyLines; ++i) walk = const_cast<IOverlayPrim*>(walk)->Next();
  EXPECT_EQ(walk, panel.BlockEnd());
  // Opening a panel on its own does nothing.
  panel.Open(1, 1, 1);
  EXPECT_FALSE(panel.IsInTransition());
}

TEST_F(DataJointlyPanelTest, APanelQueuesItsFrameAndTenTextsAsOneRange) {
  Start();
  CDataJointlyInfoBase panel;
  panel.x = 412.0f;
  panel.y = 378.0f;
  panel.Draw();
  ASSERT_EQ(Get2DDrawListCount(), 1);
  // The entry points into the panel itself and holds no copy, so a panel has to outlive its place
  // in the list.
  EXPECT_EQ(Get2DDrawEntry(0)->first, panel.BlockBegin());
  EXPECT_EQ(Get2DDrawEntry(0)->end, panel.BlockEnd());
  EXPECT_FLOAT_EQ(panel.frame.x0, 412.0f);
  EXPECT_FLOAT_EQ(panel.frame.y0, 378.0f);
  EXPECT_FLOAT_EQ(panel.frame.x1, 868.0f);
  EXPECT_FLOAT_EQ(panel.frame.y1, 520.0f);
  EXPECT_FALSE(panel.frame.IsHidden());
  const char* labels[] = {"A18", "A14", "A15", "A16", "A17"};
  for (int32_t i = 0; i < kDataJointlyLines; ++i) {
    const float lineY = 378.0f + kDataJointlyLineY + kDataJointlyLinePitch * static_cast<float>(i);
    EXPECT_EQ(Text(panel.labels[i]), labels[i]) << i;
    // The quads are read below, so a text that produced none has to stop the test here.
    ASSERT_GT(panel.labels[i].count, 0) << i;
    ASSERT_GT(panel.values[i].count, 0) << i;
    EXPECT_FLOAT_EQ(panel.labels[i].quads[0].x0, 420.0f) << i;
    EXPECT_FLOAT_EQ(panel.values[i].quads[0].x0, 640.0f) << i;
    EXPECT_FLOAT_EQ(panel.labels[i].quads[0].y0, lineY) << i;
    EXPECT_FLOAT_EQ(panel.values[i].quads[0].y0, lineY) << i;
    EXPECT_FLOAT_EQ(panel.labels[i].quads[0].y1 - panel.labels[i].quads[0].y0, kDataJointlyGlyph) << i;
    EXPECT_FALSE(panel.values[i].IsHidden()) << i;
  }
  EXPECT_EQ(Text(panel.values[0]), "S352");

  // The flag is read at each Draw: the same panel turns from A18 to A13 without being built again.
  panel.noData = 1;
  Reset2DDrawList();
  panel.Draw();
  EXPECT_EQ(Text(panel.labels[0]), "A13");
  for (const CPrimFont& value : panel.values) EXPECT_EQ(Text(value), "S352");
}

TEST_F(DataJointlyPanelTest, AFullDrawListDropsThePanel) {
  Start();
  CDataJointlyInfoBase filler;
  while (!Is2DDrawListFull()) ASSERT_TRUE(PushDrawEntry(&filler.frame, &filler.labels[0], 0));
  CDataJointlyInfoBase panel;
  panel.Draw();
  // The last entry is still the filler's, so a full list refuses the panel rather than giving up
  // an older entry for it.
  EXPECT_EQ(Get2DDrawListCount(), kDrawListCapacity);
  EXPECT_NE(Get2DDrawEntry(kDrawListCapacity - 1)->first, panel.BlockBegin());
}

// Ending unlinked draws nothing, opening only the waiting icon (still
// hidden), every other state the frame and both panels in that order.
TEST_F(DataJointlyPanelTest, TheWindowDrawsItsFrameAndPanelsByState) {
  Start();
  const struct {
    int32_t state;
    bool drawn;
  } cases[] = {{kDataLinkSetUp, true},          {kDataLinkOpening, false},    {kDataLinkWaiting, true},
               {kDataLinkEndingLinked, true},   {kDataLinkEndLinked, true},   {kDataLinkEndingUnlinked, false},
               {kDataLinkEndUnlinked, false}};
  for (const auto& c : cases) {
    CDataJointlyWin window;
    SetUpDataLinkWindow(&window);
    // The state is forced after the set-up because the set-up puts it back to kDataLinkSetUp.
    window.linkState = c.state;
    Reset2DDrawList();
    window.Draw();
    if (!c.drawn) {
      EXPECT_EQ(Get2DDrawListCount(), 0) << c.state;
      continue;
    }
    ASSERT_EQ(Get2DDrawListCount(), 3) << c.state;
    EXPECT_EQ(Get2DDrawEntry(0)->first, &window.frame) << c.state;
    EXPECT_EQ(Get2DDrawEntry(1)->first, window.panels[0].BlockBegin()) << c.state;
    EXPECT_EQ(Get2DDrawEntry(2)->first, window.panels[1].BlockBegin()) << c.state;
    EXPECT_TRUE(window.icon.IsHidden()) << c.state;
    EXPECT_FLOAT_EQ(window.frame.x0, 376.0f);
    EXPECT_FLOAT_EQ(window.frame.y0, 164.0f);
    EXPECT_FLOAT_EQ(window.frame.x1, 904.0f);
    EXPECT_FLOAT_EQ(window.frame.y1, 556.0f);
    EXPECT_EQ(window.frame.colour.a, 255);
    // A panel is 142 high, so the first spans 200 to 342 and the second 378 to 520. That leaves 36
    // above, between and below them inside the frame's 164 to 556.
    EXPECT_FLOAT_EQ(window.panels[0].frame.y0, 200.0f);
    EXPECT_FLOAT_EQ(window.panels[1].frame.y0, 378.0f);
    EXPECT_EQ(Text(window.panels[0].labels[0]), "A13");
    EXPECT_EQ(Text(window.panels[1].labels[0]), "A18");
  }
}

TEST_F(DataJointlyPanelTest, ALinkedResultPulsesTheFrameWithTheBlinkCounter) {
  Start();
  CDataJointlyWin window;
  SetUpDataLinkWindow(&window);
  window.linkState = kDataLinkWaiting;
  // With a result of 1 the frame's alpha follows the blink counter; with the 0 left by the set-up
  // it stays at 255, as the test above expects.
  window.resultValue = 1;
  for (int32_t blink : {0, 15, 30, 59}) {
    window.blink = blink;
    Reset2DDrawList();
    window.Draw();
    EXPECT_EQ(window.frame.colour.a, PulseAlpha60(blink, 128.0f, 127.0f)) << blink;
  }
  // Without this a pulse that returned one constant would pass the loop above.
  EXPECT_NE(PulseAlpha60(0, 128.0f, 127.0f), PulseAlpha60(30, 128.0f, 127.0f));
}

}  // namespace
