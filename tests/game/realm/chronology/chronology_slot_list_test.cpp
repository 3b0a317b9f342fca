// The chronology slots: which slots count as in use (an officer of the
// officer table only), and the slot line drawing only such a slot, in
// colour 0 on the cursor line and 4 on the others.

#include "game/realm/chronology/chronology_slot_list.h"

#include <gtest/gtest.h>

#include "game/data/state/game_progress_data.h"
#include "game/data/state/player_block.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "game/data/tables/text_tables.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stepped_text_colours.h"

namespace {

class ChronologySlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(AllocateGameProgressData());
    ASSERT_TRUE(Create2DDrawList());
    ASSERT_TRUE(CreateTextArena());
    ui_->textColours = &SteppedTextColours;
    for (PlayerBlock& block : Slots()) block.officerD = -1;
  }
  void TearDown() override {
    ReleaseTextArena();
    DestroyDrawList();
    ReleaseGameProgressData();
  }
  ScopedProgramHeap heap_{16u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  static PlayerBlock (&Slots())[kChronologySlotCount] { return GetGameProgressData()->copies[0].playerBlocks; }
};

TEST_F(ChronologySlotTest, OnlyAnOfficerOfTheTableMakesASlotUsed) {
  struct Case {
    int16_t officer;
    bool used;
  };
  const Case cases[] = {{-1, false}, {-2, false}, {0, true}, {2102, true}, {2103, false}, {32767, false}};
  for (const Case& c : cases) {
    Slots()[2].officerD = c.officer;
    EXPECT_EQ(IsChronologySlotInUse(2), c.used) << c.officer;
  }
}

TEST_F(ChronologySlotTest, SlotsOutsideTheFourAndMissingProgressDataAreNeverUsed) {
  for (PlayerBlock& block : Slots()) block.officerD = 5;
  EXPECT_EQ(GetChronologySlot(-1), nullptr);
  EXPECT_EQ(GetChronologySlot(kChronologySlotCount), nullptr);
  EXPECT_FALSE(IsChronologySlotInUse(-1));
  EXPECT_FALSE(IsChronologySlotInUse(kChronologySlotCount));
  for (int32_t slot = 0; slot < kChronologySlotCount; ++slot) EXPECT_TRUE(IsChronologySlotInUse(slot)) << slot;
  ReleaseGameProgressData();
  EXPECT_FALSE(IsChronologySlotInUse(0));
  ASSERT_TRUE(AllocateGameProgressData());
}

TEST_F(ChronologySlotTest, TheLineDrawsItsThreeTextsOnlyForAUsedSlot) {
  Slots()[0].officerD = 40;
  Slots()[0].valueD = 5;
  Slots()[1].officerD = 2103;
  struct Case {
    int32_t item;
    int32_t queued;
  };
  const Case cases[] = {{0, 1}, {1, 0}, {2, 0}, {-1, 0}, {kChronologySlotCount, 0}};
  for (const Case& c : cases) {
    Reset2DDrawList();
    CUiLineChronology line;
    line.item = c.item;
    line.Draw();
    EXPECT_EQ(Get2DDrawListCount(), c.queued) << c.item;
  }
}

TEST_F(ChronologySlotTest, TheCursorLineIsDrawnInColourZeroAndTheOthersInFour) {
  Slots()[0].officerD = 40;
  SetPlayerBlockText(&Slots()[0], PLAYER_BLOCK_NAME_D, "AB");
  for (const bool cursor : {true, false}) {
    CUiLineChronology line;
    line.item = 0;
    line.cursor = cursor;
    line.Draw();
    const PrimColor expected = GetTextColourEntry(cursor ? 0 : 4);
    // The title's text table is not loaded here: the name and the count
    // carry the colour.
    for (const CPrimFont* text : {&line.texts[0], &line.texts[2]}) {
      ASSERT_GT(text->count, 0) << cursor;
      EXPECT_EQ(text->quads[0].colour.r, expected.r) << cursor;
    }
  }
}

}  // namespace

namespace {

// The heading's frame is the full 562 by 36 plate at the index's place,
// not a text-high strip.
TEST_F(ChronologySlotTest, TheHeadingFrameIs562By36AtTheIndexPlace) {
  CUiIndexChronology index;
  index.x = 10.0f;
  index.y = 20.0f;
  index.SetUp();
  Reset2DDrawList();
  DrawListIndex(&index);
  const CPrimStretch9& frame = index.entryStore[0].frame;
  EXPECT_FLOAT_EQ(frame.x0, 10.0f);
  EXPECT_FLOAT_EQ(frame.y0, 20.0f);
  EXPECT_FLOAT_EQ(frame.x1 - frame.x0, 562.0f);
  EXPECT_FLOAT_EQ(frame.y1 - frame.y0, 36.0f);
}

}  // namespace

namespace {

// The headings with the text tables of the project's own writers: system
// row r reads "S" + r.
class ChronologyHeadingTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    ASSERT_TRUE(Create2DDrawList());
    ASSERT_TRUE(CreateTextArena());
  }
  void TearDown() override {
    ReleaseTextArena();
    DestroyDrawList();
    TextTableFixture::TearDown();
  }
};

// Built before the text tables are loaded, the headings still show rows
// 232, 577 and 913 once they are; after the tables go they read empty
// rather than pointing into the released table.
TEST_F(ChronologyHeadingTest, TheHeadingsAreReadAtEachDraw) {
  CUiIndexChronology index;
  index.SetUp();
  LoadNumberedTextTables({4, 4, 4, 4, kSystemTextRows, 4, 4, 4, 4});
  DrawListIndex(&index);
  const char* const expected[3] = {"S232", "S577", "S913"};
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_NE(index.entryStore[i + 1].text, nullptr) << i;
    EXPECT_STREQ(index.entryStore[i + 1].text, expected[i]) << i;
    EXPECT_GT(index.entryStore[i + 1].label.count, 0) << i;
  }
  UnloadTextTables();
  DrawListIndex(&index);
  for (int32_t i = 0; i < 3; ++i) EXPECT_STREQ(index.entryStore[i + 1].text, "") << i;
}

// The headings are laid out whole, with no width to fit into; the frame
// keeps its own width.
TEST_F(ChronologyHeadingTest, TheHeadingsHaveNoFitWidth) {
  CUiIndexChronology index;
  index.SetUp();
  EXPECT_FLOAT_EQ(index.entryStore[0].width, 562.0f);
  for (int32_t i = 1; i < 4; ++i) EXPECT_FLOAT_EQ(index.entryStore[i].width, 0.0f) << i;
}

}  // namespace
