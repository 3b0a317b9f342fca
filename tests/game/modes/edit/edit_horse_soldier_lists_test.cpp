// The horse and soldier lists: what the simple lines of the horse type,
// soldier shape, armour, emblem and import lists show and how wide they
// are, the import name copied as it is, the file lines' mark, colour and
// label, and the geometry of the layouts the lists use.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/dlc/dlc_text_block.h"
#include "game/data/picture/picture_import.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_army_select_windows.h"
#include "game/modes/edit/edit_emblem_catalogue.h"
#include "game/modes/edit/edit_file_ops.h"
#include "game/modes/edit/edit_horse_create_ctrl.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_program_heap.h"

namespace edit_horse_soldier_lists_test {

class HorseSoldierListsTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    LoadEditTexts({{246, "No.%d"}, {214, "Banner %d"}});
    ASSERT_TRUE(Create2DDrawList());
  }
  void TearDown() override {
    DestroyDrawList();
    FreeImportState();
    ReleaseDlcTextBlock();
    EditWorkFixture::TearDown();
  }
};

// ----------------------------------------------------------- the simple lines

TEST_F(HorseSoldierListsTest, HorseTypeLinesNameTheirType) {
  ASSERT_TRUE(CreateDlcTextBlock());
  GetDlcTextBlock()->Set(15, 8, "Bayard");
  GetDlcTextBlock()->Set(15, 57, "Last of them");
  struct Case {
    int32_t type;
    const char* text;
  };
  // Types 0..7 are named by the horse text table, which no data loads:
  // they read empty as an unloaded table does.
  for (const Case& c : {Case{8, "Bayard"}, Case{57, "Last of them"}, Case{3, ""}, Case{58, ""}}) {
    CUiSimpleLineHorseType line;
    line.item = c.type;
    line.fitWidth = 5.0f;
    line.Update();
    EXPECT_STREQ(line.text, c.text) << c.type;
    EXPECT_FLOAT_EQ(line.fitWidth, 0.0f);
    EXPECT_FLOAT_EQ(line.width, 222.0f) << "centred as a simple line";
    EXPECT_EQ(line.colour, -1);
  }
}

TEST_F(HorseSoldierListsTest, SoldierLinesShowTheirEditDataRows) {
  CUiSimpleLineSoldierShapeType shape;
  CUiLineSoldierProtector armour;
  CUiSimpleLineSoldierSymbolType kind;
  CUiSimpleLineSoldierSymbol symbol;
  CUiSimpleLineSoldierLogo logo;
  CUiSimpleLineSoldierImportStill still;
  struct Case {
    CUiSimpleLineTmpl<int32_t>* line;
    int32_t item;
    const char* text;
  };
  const Case cases[] = {
      {&shape, 0, "R236"},  {&shape, 5, "R241"},  {&armour, 59, "R359"}, {&kind, 3, "R213"},
      {&symbol, 7, "R307"}, {&logo, 159, "R459"}, {&still, 7, "R307"},
  };
  for (const Case& c : cases) {
    c.line->item = c.item;
    c.line->Update();
    EXPECT_STREQ(c.line->text, c.text) << c.item;
    EXPECT_FLOAT_EQ(c.line->width, 222.0f);
    EXPECT_FLOAT_EQ(c.line->fitWidth, 0.0f);
  }
}

// The soldier designer's emblem lists show what the banner designer's
// twins show, laid out the same way.
TEST_F(HorseSoldierListsTest, SoldierEmblemLinesMatchTheirBannerTwins) {
  CUiSimpleLineSoldierSymbolType soldierKind;
  CUiSimpleLineFlagSymbolType flagKind;
  CUiSimpleLineSoldierSymbol soldierSymbol;
  CUiSimpleLineFlagSymbol flagSymbol;
  CUiSimpleLineSoldierImportStill soldierStill;
  CUiSimpleLineFlagImportStill flagStill;
  CUiSoldierLineDevice soldierDevice;
  CUiSimpleLineDevice flagDevice;
  struct Pair {
    CUiSimpleLineTmpl<int32_t>* soldier;
    CUiSimpleLineTmpl<int32_t>* flag;
    int32_t item;
  };
  const Pair pairs[] = {{&soldierKind, &flagKind, 2},
                        {&soldierSymbol, &flagSymbol, 119},
                        {&soldierStill, &flagStill, 19},
                        {&soldierDevice, &flagDevice, 0}};
  for (const Pair& p : pairs) {
    p.soldier->item = p.flag->item = p.item;
    p.soldier->Update();
    p.flag->Update();
    EXPECT_STREQ(p.soldier->text, p.flag->text) << p.item;
    EXPECT_FLOAT_EQ(p.soldier->width, p.flag->width) << p.item;
  }
}

// The device line is empty over the device list's width; the image line
// copies the file's name into its own buffer, at most 40 bytes of whole
// characters, with a per cent sign left as it is.
TEST_F(HorseSoldierListsTest, ImportLinesTakeTheirListsWidths) {
  CUiSoldierLineDevice device;
  device.item = 0;
  device.Update();
  EXPECT_STREQ(device.text, "");
  EXPECT_FLOAT_EQ(device.width, 284.0f);

  ImportState* state = GetImportState(nullptr);
  ASSERT_NE(state, nullptr);
  std::snprintf(state->names[0], kImportNameBytes, "%s", "100%s.jpg");
  std::snprintf(state->names[1], kImportNameBytes, "%s", std::string(60, 'n').c_str());
  state->fileCount = 2;
  CUiSoldierLineImage first;
  CUiSoldierLineImage second;
  first.item = 0;
  second.item = 1;
  first.Update();
  second.Update();
  EXPECT_STREQ(first.text, "100%s.jpg");
  EXPECT_EQ(first.text, static_cast<const char*>(first.imageName)) << "each line keeps its own copy";
  EXPECT_EQ(std::string(second.text), std::string(40, 'n'));
  EXPECT_FLOAT_EQ(first.width, 524.0f);
  second.item = 2;
  second.Update();
  EXPECT_STREQ(second.text, "") << "past the files found";
  EXPECT_STREQ(first.text, "100%s.jpg") << "another line's update leaves this one alone";
}

// ------------------------------------------------------------- the file lines

TEST_F(HorseSoldierListsTest, SoldierFileLinesNumberUsedSlotsFromOne) {
  EditSoldierRecord* used = GetEditTableSoldier(0);
  ASSERT_NE(used, nullptr);
  SetEditSoldierInUse(used, true);
  CUiLineEditSoldierFileSel line;
  line.item = 0;
  line.Draw();
  EXPECT_STREQ(line.text, "No.1");
  line.item = 49;
  line.Draw();
  EXPECT_STREQ(line.text, GetSystemText(272)) << "an unused slot";
  EXPECT_TRUE(line.marker.IsHidden());
}

// A used banner slot is numbered from 1 through edit text row 214, marked
// only when it also carries its mark; an empty one shows system text 272
// and no mark, however it is marked.
TEST_F(HorseSoldierListsTest, BannerFileLinesNumberUsedSlotsFromOneAndMarkOnlyUsedMarkedOnes) {
  struct Case {
    int32_t slot;
    bool used;
    bool marked;
    const char* caption;  // null: system text 272
    bool markShown;
  };
  const Case cases[] = {
      {0, true, false, "Banner 1", false},
      {19, true, true, "Banner 20", true},
      {7, false, true, nullptr, false},
  };
  for (const Case& c : cases) {
    EditFlagRecord* record = GetEditTableFlag(c.slot);
    ASSERT_NE(record, nullptr);
    SetEditFlagInUse(record, c.used);
    if (c.marked) {
      ASSERT_TRUE(SetEditFileMark(GetEditTable(), EDIT_KIND_FLAG, c.slot, true, false)) << c.slot;
    }
    CUiLineEditFlagFileSel line;
    line.x = 10.0f;
    line.y = 20.0f;
    line.item = c.slot;
    Reset2DDrawList();
    line.Draw();
    EXPECT_STREQ(line.text, c.caption != nullptr ? c.caption : GetSystemText(272)) << c.slot;
    EXPECT_EQ(!line.marker.IsHidden(), c.markShown) << c.slot;
    if (c.markShown) {
      EXPECT_FLOAT_EQ(line.marker.x0, 26.0f);
      EXPECT_FLOAT_EQ(line.marker.y0, 34.0f);
    }
    ASSERT_EQ(Get2DDrawListCount(), 1) << c.slot;
  }
  for (int32_t slot : {-1, 20}) {
    CUiLineEditFlagFileSel line;
    line.item = slot;
    Reset2DDrawList();
    line.Draw();
    EXPECT_EQ(Get2DDrawListCount(), 0) << slot;
  }
}

TEST_F(HorseSoldierListsTest, HorseFileLinesShowTheNameAsItIs) {
  EditHorseRecord* horse = GetEditTableHorse(149);
  ASSERT_NE(horse, nullptr);
  SetEditHorseInUse(horse, true);
  ASSERT_TRUE(SetHorseName(&horse->look, "50%d"));
  CUiLineEditHorseFileSel line;
  line.item = 149;
  line.Draw();
  EXPECT_STREQ(line.text, "50%d") << "a name is never read as a format";
}

// The mark stands at (+16, +14) for a used slot with its mark; a marked
// slot not in use shows neither mark nor name.
TEST_F(HorseSoldierListsTest, FileLinesMarkUsedMarkedSlotsOnly) {
  struct Case {
    int32_t slot;
    bool used;
    bool marked;
    bool markShown;
  };
  const Case cases[] = {{1, true, true, true}, {2, true, false, false}, {3, false, true, false}};
  for (const Case& c : cases) {
    EditSoldierRecord* record = GetEditTableSoldier(c.slot);
    ASSERT_NE(record, nullptr);
    SetEditSoldierInUse(record, c.used);
    if (c.marked) {
      ASSERT_TRUE(SetEditFileMark(GetEditTable(), EDIT_KIND_SOLDIER, c.slot, true, false));
    }
    CUiLineEditSoldierFileSel line;
    line.x = 100.0f;
    line.y = 200.0f;
    line.item = c.slot;
    Reset2DDrawList();
    line.Draw();
    EXPECT_EQ(!line.marker.IsHidden(), c.markShown) << c.slot;
    if (c.markShown) {
      EXPECT_FLOAT_EQ(line.marker.x0, 116.0f);
      EXPECT_FLOAT_EQ(line.marker.y0, 214.0f);
    }
    if (!c.used) {
      EXPECT_STREQ(line.text, GetSystemText(272)) << c.slot;
    }
    // The mark and the label go as one range, the mark first.
    ASSERT_EQ(Get2DDrawListCount(), 1) << c.slot;
    EXPECT_EQ(Get2DDrawEntry(0)->first, static_cast<const void*>(&line.marker));
    EXPECT_EQ(Get2DDrawEntry(0)->end, static_cast<const void*>(&line.font + 1));
  }
}

TEST_F(HorseSoldierListsTest, FileLineColourFollowsTheDisabledThenTheCursorFlag) {
  struct Case {
    bool cursor;
    bool disabled;
    int32_t colour;
  };
  for (const Case& c : {Case{true, false, 0}, Case{false, false, 4}, Case{true, true, 5}, Case{false, true, 5}}) {
    CUiLineEditHorseFileSel line;
    line.cursor = c.cursor;
    line.disabled = c.disabled;
    EXPECT_EQ(line.LabelColour(), c.colour) << c.cursor << c.disabled;
  }
}

TEST_F(HorseSoldierListsTest, FileLinesOutsideTheTableDrawNothing) {
  for (int32_t slot : {-1, 50}) {
    CUiLineEditSoldierFileSel line;
    line.item = slot;
    Reset2DDrawList();
    line.Draw();
    EXPECT_EQ(Get2DDrawListCount(), 0) << slot;
    EXPECT_TRUE(line.font.IsHidden()) << slot;
  }
}

// ---------------------------------------------------------------- the layouts

// Layout 9 stands the lines 35 below the view once refreshed; the import
// lists' layouts have no tab or index and keep the lines at the top.
TEST_F(HorseSoldierListsTest, ListsTakeTheirLayoutsGeometry) {
  CUiHorseTypeListWin horseTypes;
  CUiHorseAbilityListWin horseAbilities;
  CSoldierShapeTypeListWin shapes;
  SoldierEmblemLists::DeviceList devices;
  SoldierEmblemLists::FileList files;
  struct Case {
    CListViewBase* view;
    float lineWidth;
    float linesY;
  };
  const Case cases[] = {
      {horseTypes.View(), 212.0f, 35.0f}, {horseAbilities.View(), 212.0f, 35.0f}, {shapes.View(), 212.0f, 35.0f},
      {devices.View(), 284.0f, 0.0f},     {files.View(), 524.0f, 0.0f},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.view, nullptr);
    EXPECT_FLOAT_EQ(c.view->lineWidth, c.lineWidth);
    EXPECT_FLOAT_EQ(c.view->linePitch, 38.0f);
    for (int32_t i = 0; i < 2; ++i) {
      c.view->UpdateView();
      EXPECT_FLOAT_EQ(c.view->listOffsetY, c.linesY) << "repeated refreshes do not add up";
      EXPECT_FLOAT_EQ(c.view->tabOffsetY, 0.0f);
      EXPECT_FLOAT_EQ(c.view->indexOffsetY, 0.0f);
    }
  }
}

// ------------------------------------------------------ the horse abilities

// An ability line is a simple line of system text 3617 + its preset: the
// last preset reads the table's last row, a negative one nothing.
class HorseAbilityLinesTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    LoadNumberedTextTables({4, 4, 4, 4, kSystemTextRows, 4, 4, 4, 4});
  }
  ScopedProgramHeap heap_{8u << 20};
};

TEST_F(HorseAbilityLinesTest, LinesNameTheirPresetCentred) {
  struct Case {
    int32_t preset;
    const char* text;
  };
  for (const Case& c : {Case{0, "S3617"}, Case{8, "S3625"}, Case{68, "S3685"}, Case{-1, ""}}) {
    CUiSimpleLineAbilityType line;
    line.item = c.preset;
    line.fitWidth = 5.0f;
    line.Update();
    EXPECT_STREQ(line.text, c.text) << c.preset;
    EXPECT_FLOAT_EQ(line.fitWidth, 0.0f) << c.preset;
    EXPECT_FLOAT_EQ(line.width, 222.0f) << "centred as a simple line";
  }
}

}  // namespace edit_horse_soldier_lists_test
