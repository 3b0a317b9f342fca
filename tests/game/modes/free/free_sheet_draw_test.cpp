// The free battle sheets' drawing and the free lists' texts: which table
// row each text comes from, and which colour and highlight the cursor, the
// current choice and the start rule give.

#include "game/modes/free/free_sheet_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/link_tex_set.h"
#include "game/modes/free/free_chara_select_list.h"
#include "game/modes/free/free_land_select_win.h"
#include "game/ui/sprite_sheet.h"
#include "tests/game/data/tables/text_table_fixture.h"

namespace {

// Row counts handed to the numbered loader. Every text it makes reads as a letter and a row
// number, so an expected string such as S697 or M22686 names the very row a getter or sheet must
// read.
constexpr int32_t kRows[kTextTableCount] = {100, 100, 100, 512, kSystemTextRows, kMainTextRows, 3, 3, 400};

// The defaulted comparison lets whole lists of shown texts be compared in one expectation, text
// and colour together.
struct Shown {
  std::string text;
  int32_t colour;
  bool operator==(const Shown&) const = default;
};

// Copies the texts in the order they were laid out, stopping at textCount because entries past it
// are not part of the sheet. The order matters to the army sheet test, which indexes into the
// result.
std::vector<Shown> Texts(const FreeSheetLayout& layout) {
  std::vector<Shown> shown;
  for (int32_t i = 0; i < layout.textCount; ++i) shown.push_back({layout.texts[i].text, layout.texts[i].colour});
  return shown;
}

// The first shown text equal to `text`, or a colour of -1.
Shown Find(const FreeSheetLayout& layout, const std::string& text) {
  for (const Shown& s : Texts(layout)) {
    if (s.text == text) return s;
  }
  // Giving back the sought text with -1 lets a caller test for absence by colour, and a failed
  // comparison still prints which text was looked for.
  return {text, -1};
}

class FreeSheetTextTest : public TextTableFixture {
 protected:
  // The base fixture is set up first, then the numbered tables are loaded on top of it.
  void SetUp() override {
    TextTableFixture::SetUp();
    LoadNumberedTextTables(kRows);
  }
};

void ListTextsComeFromTheirRows() {
  struct Case {
    std::string got, expected;
  };
  // One buffer serves all the number labels. Case keeps std::string copies, so a later call that
  // writes to the buffer cannot change an earlier result. Level 6 is a table text and is asked for
  // without a buffer.
  char buffer[8];
  const Case cases[] = {
      {GetFreeLandLineText(0), "M22686"},      {GetFreeLandLineText(23), "M22709"},
      {GetFreeLandLineText(24), ""},           {GetFreeLandLineText(139), ""},
      {GetFreeCharaCategoryTitle(0), "S8"},    {GetFreeCharaCategoryTitle(4), "S12"},
      {GetFreeCharaCategoryTitle(5), "S71"},   {GetFreeCharaCategoryTitle(23), ""},
      {GetFreeDifficultyLabel(0), "S14"},      {GetFreeDifficultyLabel(4), "S18"},
      {GetFreeDifficultyLabel(5), ""},         {GetFreeBalanceLabel(0), "S697"},
      {GetFreeBalanceLabel(4), "S701"},        {GetFreeBalanceLabel(-1), ""},
      {GetFreeLevelLabel(0, buffer, 8), "1"},  {GetFreeLevelLabel(4, buffer, 8), "55"},
      {GetFreeLevelLabel(5, buffer, 8), "99"}, {GetFreeLevelLabel(6, nullptr, 0), "S473"},
      {GetFreeLevelLabel(7, buffer, 8), ""},   {GetFreeOfficerLabel(-1, buffer, 8), "S23"},
      {GetFreeOfficerLabel(2103, buffer, 8), "S23"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Colour 0 marks the cursor row's title and the current choice in each row, colour 4 everything
// else. The cursor is on row 2, so S805 is lit; difficulty 3 lights S14 + 3 = S17; balance 4
// lights S701; stage 5 shows row 22686 + 5 = 22691.
void TheArmySheetShowsItsRowsChoicesAndStart() {
  FreeArmySheetValues values;
  values.row = 2;
  values.difficulty = 3;
  values.allyLevel = 6;
  values.enemyLevel = 0;
  values.forceBalance = 4;
  values.stageId = 5;
  values.canStart = true;
  FreeSheetLayout layout;
  LayOutFreeArmySettings(&layout, values, 0.0f, 0.0f);
  const std::vector<Shown> expected = {
      {"S103", 4}, {"S804", 4}, {"S805", 0}, {"S806", 4}, {"S695", 4}, {"S807", 4}, {"S808", 4},  // rows, start
      {"S14", 4},  {"S15", 4},  {"S16", 4},  {"S17", 0},  {"S18", 4},                            // difficulty
  };
  const std::vector<Shown> shown = Texts(layout);
  // Guards the twelve-element slice below. A failed ASSERT returns from this helper only, so the
  // sections after it in the test still run.
  ASSERT_GE(shown.size(), expected.size());
  // The first twelve texts are seven row titles and five difficulties. Seven ally levels follow at
  // 12 to 18 and seven enemy levels at 19 to 25, which is where the indices below come from.
  EXPECT_EQ(std::vector<Shown>(shown.begin(), shown.begin() + 12), expected);
  // The two level rows: the ally's random choice and the enemy's first.
  EXPECT_EQ(shown[12 + 6], (Shown{"S473", 0}));
  EXPECT_EQ(shown[12], (Shown{"1", 4}));
  EXPECT_EQ(shown[19], (Shown{"1", 0}));
  EXPECT_EQ(shown[19 + 6], (Shown{"S473", 4}));
  EXPECT_EQ(Find(layout, "S701"), (Shown{"S701", 0}));
  EXPECT_EQ(Find(layout, "M22691"), (Shown{"M22691", 4}));  // the stage
  // Each army panel carries its title.
  EXPECT_EQ(Find(layout, "S802"), (Shown{"S802", 4}));
  EXPECT_EQ(Find(layout, "S803"), (Shown{"S803", 4}));
  // Frames: six rows with the cursor row highlighted, the start row, two
  // army panels.
  ASSERT_EQ(layout.frameCount, 9);
  // Frames 0 to 6 are the rows, with the start row last; frames 7 and 8 are the panels of army A
  // and army B.
  for (int32_t row = 0; row < 7; ++row) EXPECT_EQ(layout.frames[row].highlighted, row == 2) << row;
  EXPECT_FLOAT_EQ(layout.frames[0].width, 972.0f);
  EXPECT_FLOAT_EQ(layout.frames[6].width, 312.0f);
  EXPECT_FLOAT_EQ(layout.frames[1].y - layout.frames[0].y, 38.0f);
}

// A battle that cannot start gives its label colour 5 wherever the cursor is; only when it can
// start does the cursor decide between 0 and 4.
void TheStartLabelFollowsTheCursorUnlessTheBattleCannotStart() {
  struct Case {
    int32_t row;
    bool canStart;
    int32_t colour;
  };
  const Case cases[] = {{6, true, 0}, {0, true, 4}, {6, false, 5}, {0, false, 5}};
  for (const Case& c : cases) {
    FreeArmySheetValues army;
    army.row = c.row;
    army.canStart = c.canStart;
    FreeSheetLayout layout;
    LayOutFreeArmySettings(&layout, army, 0.0f, 0.0f);
    EXPECT_EQ(Find(layout, "S808").colour, c.colour) << c.row << " " << c.canStart;
    FreeEventSheetValues event;
    // The event sheet has no balance row, so its start row is 5 where the army sheet's is 6. The
    // cases are written for the army sheet and translated here.
    event.row = c.row == 6 ? 5 : c.row;
    event.canStart = c.canStart;
    LayOutFreeEventSettings(&layout, event, 0.0f, 0.0f);
    EXPECT_EQ(Find(layout, "S808").colour, c.colour) << c.row << " " << c.canStart;
  }
}

// One officer in sixteen slots leaves fifteen empty labels. The marks come out in a fixed order:
// the general first, then player 1, then player 2.
void TheArmiesShowTheirOfficersGeneralsAndPlayers() {
  FreeArmySheetValues values;
  values.generalA = 1;
  values.generalB = 0;  // an empty slot gets no mark
  // This fills the slot generalA points at, which is what earns army A its general's mark. Slot 0
  // of army B stays empty, so the total is one general and two players.
  values.armyA[1] = 7;
  values.playerInArmyA = false;
  values.twoPlayers = true;
  FreeSheetLayout layout;
  LayOutFreeArmySettings(&layout, values, 0.0f, 0.0f);
  int32_t empty = 0;
  for (const Shown& s : Texts(layout)) empty += s.text == "S23" ? 1 : 0;
  EXPECT_EQ(empty, 15);
  ASSERT_EQ(layout.markCount, 3);
  EXPECT_EQ(layout.marks[0].kind, kFreeMarkGeneral);
  EXPECT_EQ(layout.marks[1].kind, kFreeMarkPlayer1);
  EXPECT_EQ(layout.marks[2].kind, kFreeMarkPlayer2);
  // The players' marks stand on army B's panel.
  EXPECT_GT(layout.marks[1].x, layout.frames[8].x);
}

// The cursor is on row 4, the officer row, so both its title S2236 and the label for having no
// officer take the cursor colour. The six frames are all rows: this sheet has no army panels and
// no marks.
void TheEventSheetShowsTheChosenOfficerOrTheEmptyLabel() {
  FreeEventSheetValues values;
  values.row = 4;
  values.stageId = 0;
  FreeSheetLayout layout;
  LayOutFreeEventSettings(&layout, values, 0.0f, 0.0f);
  EXPECT_EQ(Find(layout, "S2236"), (Shown{"S2236", 0}));
  EXPECT_EQ(Find(layout, "S23"), (Shown{"S23", 0}));
  EXPECT_EQ(Find(layout, "M22686"), (Shown{"M22686", 4}));
  EXPECT_EQ(Find(layout, "S806").colour, -1);  // no balance row
  EXPECT_EQ(layout.frameCount, 6);
  EXPECT_EQ(layout.markCount, 0);
}

// Only the column holding the players gets marks, one for each player. The general gets the text
// S784 here instead of a mark, which is why the last case has a general in slot 3 and still
// expects no marks.
void PositionColumnsMarkTheGeneralAndThePlayers() {
  struct Case {
    bool playerColumn, twoPlayers;
    int32_t marks;
  };
  const Case cases[] = {{true, true, 2}, {true, false, 1}, {false, true, 0}};
  for (const Case& c : cases) {
    FreePositionColumnValues values;
    values.titleRow = kFreeArmyTitles[1];
    values.playerColumn = c.playerColumn;
    values.twoPlayers = c.twoPlayers;
    values.officers[3] = 12;
    values.generalSlot = 3;
    values.cursorRow = 3;
    FreeSheetLayout layout;
    LayOutFreePositions(&layout, values, 0.0f, 0.0f);
    EXPECT_EQ(layout.markCount, c.marks);
    EXPECT_EQ(Find(layout, "S803").colour, 4);
    EXPECT_EQ(Find(layout, "S784"), (Shown{"S784", 0}));  // the general's label on the cursor line
    ASSERT_EQ(layout.frameCount, 9);
    // Frame 0 is not one of the lines; the eight officer lines are frames 1 to 8, hence the offset
    // of one.
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(layout.frames[1 + i].highlighted, i == 3) << i;
    EXPECT_FLOAT_EQ(layout.frames[1].width, 318.0f);
    // The seven empty slots show nothing, not the sheets' empty-slot label.
    int32_t blank = 0;
    // Eight slots less the one filled above leaves seven blank texts. They still count as texts of
    // the layout.
    for (const Shown& s : Texts(layout)) blank += s.text.empty() ? 1 : 0;
    EXPECT_EQ(blank, 7);
    EXPECT_EQ(Find(layout, "S23").colour, -1);
    // Without a general the label is not shown.
    values.generalSlot = 4;
    LayOutFreePositions(&layout, values, 0.0f, 0.0f);
    EXPECT_EQ(Find(layout, "S784").colour, -1);
  }
}

// The tables take a while to build: the lists and sheets share one load.
TEST_F(FreeSheetTextTest, ListsAndSheetsShowTheirTextsColoursAndMarks) {
  {
    // The trace names the section in any failure message, and the braces end it before the next
    // section begins.
    SCOPED_TRACE("ListTextsComeFromTheirRows");
    ListTextsComeFromTheirRows();
  }
  {
    SCOPED_TRACE("TheArmySheetShowsItsRowsChoicesAndStart");
    TheArmySheetShowsItsRowsChoicesAndStart();
  }
  {
    SCOPED_TRACE("TheStartLabelFollowsTheCursorUnlessTheBattleCannotStart");
    TheStartLabelFollowsTheCursorUnlessTheBattleCannotStart();
  }
  {
    SCOPED_TRACE("TheArmiesShowTheirOfficersGeneralsAndPlayers");
    TheArmiesShowTheirOfficersGeneralsAndPlayers();
  }
  {
    SCOPED_TRACE("TheEventSheetShowsTheChosenOfficerOrTheEmptyLabel");
    TheEventSheetShowsTheChosenOfficerOrTheEmptyLabel();
  }
  {
    SCOPED_TRACE("PositionColumnsMarkTheGeneralAndThePlayers");
    PositionColumnsMarkTheGeneralAndThePlayers();
  }
}

}  // namespace

#include "game/modes/free/free_setting_attack_win.h"
#include "game/modes/free/free_setting_event_win.h"

namespace {

// Goes through the windows' own DrawContents instead of calling the layout functions, so it shows
// that the window fields reach the sheet. It loads no text tables and checks only frames and
// marks.
TEST(FreeSheetDrawing, TheSheetsDrawFromTheirOwnValues) {
  CUiFreeGameSettingAttackWin army;
  army.cursorRow = 3;
  army.forceBalance = 1;
  army.armyA[0] = 5;
  army.generalA = 0;
  army.DrawContents();
  // The layout stays inside the window after drawing, so the window must outlive this reference.
  const FreeSheetLayout& a = army.sheetPrims.layout;
  ASSERT_EQ(a.frameCount, 9);
  for (int32_t row = 0; row < 7; ++row) EXPECT_EQ(a.frames[row].highlighted, row == 3) << row;
  ASSERT_GE(a.markCount, 2);
  EXPECT_EQ(a.marks[0].kind, kFreeMarkGeneral);
  CUiFreeGameSettingEventWin event;
  event.cursorRow = 4;
  event.DrawContents();
  const FreeSheetLayout& e = event.sheetPrims.layout;
  ASSERT_EQ(e.frameCount, 6);
  for (int32_t row = 0; row < 6; ++row) EXPECT_EQ(e.frames[row].highlighted, row == 4) << row;
}

// The general's mark stands half its own width right of its point: the
// width is the mark sheet's, so a sheet with a wider mark moves it further.
class FreeGeneralMarkTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 256 * 1024;
  void SetUp() override {
    // The arena is static so that it outlives each test object. The heap is initialised on it
    // before the texture set is created.
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
    ASSERT_TRUE(CreateLinkTexSet11());
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the set is released while the heap still has its arena, and only
    // then is the heap detached.
    ReleaseLinkTexSet11();
    GetProgramHeap().heap.Init(nullptr, 0);
  }
  // Mark sheet record 3, the general's mark, `width` x 20.
  static void SetGeneralMarkWidth(uint16_t width) {
    const SpriteSheetRecord mark{0, 0, 4, 8, width, 20, 64, 64};
    // The offset is counted in bytes, so record 3 starts three record sizes into the data. The set
    // must already exist, which SetUp sees to.
    std::memcpy(GetLinkTexSet(LINK_TEX_SET_11)->dataB + 3 * sizeof(SpriteSheetRecord), &mark, sizeof mark);
  }
};

TEST_F(FreeGeneralMarkTest, TheMarkStandsHalfItsWidthRightOfItsPoint) {
  struct Case {
    uint16_t width;
    float x0, x1;
  };
  // With the point at x = 100, a width of 24 gives a left edge of 100 + 12 = 112 and a right edge
  // of 112 + 24 = 136. A width of 0 collapses both edges onto the point.
  const Case cases[] = {{24, 112.0f, 136.0f}, {30, 115.0f, 145.0f}, {0, 100.0f, 100.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    SetGeneralMarkWidth(c.width);
    CPrimSprt mark;
    // Hidden beforehand, so that the check below proves the setup itself shows the sprite.
    mark.SetHidden(true);
    SetupGeneralMark(&mark, 100.0f, 50.0f);
    EXPECT_FLOAT_EQ(mark.x0, c.x0);
    EXPECT_FLOAT_EQ(mark.x1, c.x1);
    EXPECT_FLOAT_EQ(mark.y0, 50.0f);
    EXPECT_FLOAT_EQ(mark.y1, 70.0f);
    EXPECT_FALSE(mark.IsHidden());
  }
  SetupGeneralMark(nullptr, 0.0f, 0.0f);  // no sprite, nothing done
}

// The same rule through the whole sheet: at width 40 the sprite runs from 20 to 60 right of the
// layout's point. Sprite and layout mark share the index 0.
TEST_F(FreeGeneralMarkTest, TheArmySheetDrawsTheGeneralsMarkFromItsPoint) {
  SetGeneralMarkWidth(40);
  FreeSheetPrims prims;
  FreeArmySheetValues values;
  values.armyA[2] = 5;
  values.generalA = 2;
  DrawFreeArmySettings(&prims, values, 0.0f, 0.0f);
  const FreeSheetLayout& layout = prims.layout;
  ASSERT_GE(layout.markCount, 1);
  ASSERT_EQ(layout.marks[0].kind, kFreeMarkGeneral);
  EXPECT_FLOAT_EQ(prims.marks[0].x0, layout.marks[0].x + 20.0f);
  EXPECT_FLOAT_EQ(prims.marks[0].x1, layout.marks[0].x + 60.0f);
}

}  // namespace
