// The command menu's column: row placement, the opening's lift, slide and
// fade, the turn of the empty rows, the highlight with its pulse, greyed
// and missing pictures, the two pads' marks and the single draw-list
// entry; and the item pictures by code over synthetic icon sheets.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/command_menu_window.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/menu_item_icon.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

enum DRAW_TEST_MENU_ID : int32_t { DRAW_A, DRAW_B, DRAW_C, DRAW_D };
enum DRAW_WIDE_MENU_ID : int32_t { DRAW_WIDE_FIRST };

// A: a sheet 1 picture, B: a sheet 3 one, C: none, D: the code no sheet has.
int32_t MenuIconCodes(DRAW_TEST_MENU_ID item) {
  constexpr int32_t kCodes[] = {7, 84, kMenuIconNone, 26};
  return kCodes[item];
}
// Every item of the wide menu shows picture code item (sheet 1).
int32_t MenuIconCodes(DRAW_WIDE_MENU_ID item) { return static_cast<int32_t>(item); }

namespace {

constexpr float kDeg = 0.017453292f;

// Icon record p of sheet s: x = 100 s + p, so the picture drawn is known
// by the sprite's width and texture origin; 40 wide, 30 high.
SpriteSheetRecord IconRecord(int32_t sheet, int32_t picture) {
  return SpriteSheetRecord{0, 0, static_cast<uint16_t>(100 * sheet + picture), 0, 40, 30, 1024, 1024};
}
int32_t PictureOf(const CPrimSprt& s, int32_t sheet) {
  return static_cast<int32_t>(std::lround(s.u0 * 1024.0f)) - 100 * sheet;
}

using FourMenu = CCommandMenuWindow<DRAW_TEST_MENU_ID, 4>;
using MarkMenu = CCommandMenuWindow<DRAW_TEST_MENU_ID, 4, 1>;
using WideMenu = CCommandMenuWindow<DRAW_WIDE_MENU_ID, 16>;

class CommandMenuDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alignas(16) static uint8_t arena[512 * 1024];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
    ASSERT_TRUE(CreateLinkTexSet11());
    LinkTexSet* window = GetLinkTexSet(LINK_TEX_SET_11);
    for (int32_t e = 0; e < kWindowSheetRecords; ++e) {
      const SpriteSheetRecord r{0, 0, static_cast<uint16_t>(e), 0, 64, 32, 1024, 1024};
      std::memcpy(window->dataA + e * sizeof r, &r, sizeof r);
      std::memcpy(window->dataB + e * sizeof r, &r, sizeof r);
    }
    for (int32_t sheet = 1; sheet <= 3; ++sheet) CreateIconSheet(sheet);
    ASSERT_TRUE(Create2DDrawList());
    Reset2DDrawList();
  }
  void TearDown() override {
    Reset2DDrawList();
    ReleaseLinkTexSet11();
    ReleaseLinkTexSet19();
    ReleaseLinkTexSet21();
    ReleaseLinkTexSet23();
  }
  static void CreateIconSheet(int32_t sheet) {
    const int32_t id = sheet == 1 ? LINK_TEX_SET_19 : sheet == 2 ? LINK_TEX_SET_21 : LINK_TEX_SET_23;
    ASSERT_TRUE(CreateLinkTexSet(id));
    LinkTexSet* set = GetLinkTexSet(id);
    for (int32_t p = 0; p < 210; ++p) {
      const SpriteSheetRecord r = IconRecord(sheet, p);
      std::memcpy(set->dataA + p * sizeof r, &r, sizeof r);
    }
  }
  // A set-up menu at rest (open, blink at its peak) with pad 0 on `cursor`.
  template <class Menu>
  static void Prepare(Menu* menu, int32_t cursor, int32_t open = 50, int32_t blink = 60) {
    menu->SetUp();
    menu->m_cursor[0] = cursor;
    menu->m_openTimer = open;
    menu->m_blinkTimer = blink;
  }
  static float Degrees(const CPrimVSTrans2D& t) { return t.angleA / kDeg; }
  // The bar a row should carry, laid out the way the widgets lay it.
  static CPrimStretch3 ExpectedBar(float x, float y, float length, bool highlighted) {
    CPrimStretch3 bar;
    CPrimStretch3 glow;
    SetupListRowBar(&bar, &glow, 60, {x, y}, length, highlighted);
    return bar;
  }
  static void ExpectBar(const CPrimStretch3& bar, const CPrimStretch3& want) {
    EXPECT_FLOAT_EQ(bar.x0, want.x0);
    EXPECT_FLOAT_EQ(bar.y0, want.y0);
    EXPECT_FLOAT_EQ(bar.x1, want.x1);
    EXPECT_FLOAT_EQ(bar.u0, want.u0);
    EXPECT_FALSE(bar.IsHidden());
    EXPECT_EQ(bar.colour.a, 192);
  }
};

TEST_F(CommandMenuDrawingTest, AtRestItemRowsLieFlatAndEmptyRowsTurnByTheirDistanceFromTheCursor) {
  FourMenu menu;
  Prepare(&menu, 1);
  menu.DrawContents();
  const float x = menu.x;
  for (int32_t i = 0; i < kCommandMenuRows; ++i) {
    SCOPED_TRACE(i);
    const CommandMenuItemPrims& row = menu.m_itemPrims[i];
    const float y = 50.0f * i - 78.0f;
    EXPECT_FLOAT_EQ(row.transform.pivotX, x);
    EXPECT_FLOAT_EQ(row.transform.pivotY, y);
    EXPECT_FLOAT_EQ(row.transform.pivotWidth, 240.0f);
    EXPECT_EQ(row.transform.enable, 1);
    EXPECT_EQ(row.transform.alignX, 1);
    EXPECT_EQ(row.transform.is3D, 1);
    EXPECT_FALSE(row.transform.IsHidden());
    EXPECT_EQ(row.closeTransform.enable, 0);
    EXPECT_EQ(row.closeTransform.is3D, 1);
    EXPECT_FALSE(row.closeTransform.IsHidden());
    EXPECT_TRUE(row.marks[0].IsHidden());
    EXPECT_TRUE(row.marks[1].IsHidden());
    // Rows 5 and 6 carry A and B; C (no code) and D (code 26) look empty.
    const bool item = i == 5 || i == 6;
    const float progress = std::clamp(1.5f * ((50.0f - 2.0f * i) / 25.0f), 0.0f, 1.0f);
    EXPECT_NEAR(Degrees(row.transform), item ? 0.0f : 10.0f * (1 - (i - 5)), 1e-3f);
    EXPECT_FLOAT_EQ(row.transform.fade, item ? progress : 0.5f * progress);
    EXPECT_EQ(row.label.IsHidden(), !item);
    const bool highlighted = i == 6;
    ExpectBar(row.bar, ExpectedBar(highlighted ? x - 10.0f : x, y, highlighted ? 260.0f : 240.0f, highlighted));
    EXPECT_EQ(row.glow.IsHidden(), !highlighted);
  }
  EXPECT_EQ(menu.m_itemPrims[6].glow.colour.a, 253);
  // Rows 17 to 19 never arrive: they stay short of their place and faded.
  EXPECT_NEAR(menu.m_itemPrims[19].transform.offsetX, -108.8f, 0.1f);
  EXPECT_NEAR(menu.m_itemPrims[18].transform.offsetX, -37.1f, 0.1f);
  EXPECT_FLOAT_EQ(menu.m_itemPrims[16].transform.offsetX, 0.0f);
  // The pictures: A from sheet 1 (code 7), B highlighted from sheet 3
  // (code 84 is picture 30, highlighted 131), both 160 left of the middle.
  const CPrimSprt& a = menu.m_itemPrims[5].label;
  EXPECT_EQ(PictureOf(a, 1), 7);
  EXPECT_FLOAT_EQ(a.x0, x + 120.0f - 160.0f);
  EXPECT_FLOAT_EQ(a.y0, 172.0f - 18.0f);
  EXPECT_EQ(PictureOf(menu.m_itemPrims[6].label, 3), 131);
  EXPECT_EQ(PrimShaderMode(a.header), 0u);

  // One entry covers every row.
  const DrawList& list = *GetDrawList();
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.entries[0].first, &menu.m_itemPrims[0].transform);
  EXPECT_EQ(list.entries[0].end, &menu.m_itemPrims[kCommandMenuRows - 1].closeTransform + 1);
  EXPECT_EQ(list.entries[0].layer, kDrawLayerAll);
}

TEST_F(CommandMenuDrawingTest, OpeningStartsLowTransparentAndFarLeft) {
  FourMenu menu;
  Prepare(&menu, 0, 0, 0);
  menu.DrawContents();
  for (int32_t i = 0; i < kCommandMenuRows; ++i) {
    SCOPED_TRACE(i);
    const CPrimVSTrans2D& t = menu.m_itemPrims[i].transform;
    EXPECT_FLOAT_EQ(t.fade, 0.0f);
    EXPECT_FLOAT_EQ(t.offsetX, -600.0f);
    EXPECT_FLOAT_EQ(t.pivotY, 50.0f * i + 22.0f);
  }
  // Blink 0: the highlighted bar's glow is fully transparent.
  EXPECT_FALSE(menu.m_itemPrims[5].glow.IsHidden());
  EXPECT_EQ(menu.m_itemPrims[5].glow.colour.a, 0);
  // Half way the column is half lifted.
  menu.m_openTimer = 25;
  menu.DrawContents();
  EXPECT_NEAR(menu.m_itemPrims[0].transform.pivotY, -78.0f + 50.0f, 1e-3f);
}

TEST_F(CommandMenuDrawingTest, HighlightFollowsAcceptedPadsAndSkipsItemsWithoutAPicture) {
  struct Case {
    const char* name;
    int32_t cursor0, cursor1;
    bool pad1;
    int32_t rowA, rowB;  // the highlighted rows, -1 none
  };
  const Case cases[] = {
      {"both cursors on one item: one highlight", 1, 1, true, 6, -1},
      {"each accepted pad highlights its item", 0, 1, true, 5, 6},
      {"second cursor ignored while its pad is not accepted", 2, 0, false, -1, -1},
      {"second cursor alone highlights when accepted", 2, 1, true, 6, -1},
      {"an item whose code has no sheet is never highlighted", 3, 3, true, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FourMenu menu;
    Prepare(&menu, c.cursor0);
    menu.m_cursor[1] = c.cursor1;
    menu.padEnabled[1] = c.pad1 ? 1 : 0;
    menu.DrawContents();
    for (int32_t i = 0; i < kCommandMenuRows; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(menu.m_itemPrims[i].glow.IsHidden(), i != c.rowA && i != c.rowB);
    }
    // Empty rows turn by their distance from pad 0's cursor only.
    EXPECT_NEAR(Degrees(menu.m_itemPrims[0].transform), 10.0f * (c.cursor0 + 5), 1e-3f);
  }
}

TEST_F(CommandMenuDrawingTest, GreyedAndMissingPicturesAndAnEmptyMenu) {
  FourMenu menu;
  Prepare(&menu, 0);
  menu.m_greyed[DRAW_A] = 1;
  menu.DrawContents();
  const CommandMenuItemPrims& a = menu.m_itemPrims[5];
  EXPECT_EQ(PrimShaderMode(a.label.header), 4u);
  EXPECT_FALSE(a.glow.IsHidden());
  EXPECT_FLOAT_EQ(a.transform.fade, 1.0f);
  menu.m_greyed[DRAW_A] = 0;
  menu.DrawContents();
  EXPECT_EQ(PrimShaderMode(a.label.header), 0u);

  // Without sheet 3, B keeps its bar but loses its picture and its look.
  ReleaseLinkTexSet23();
  menu.m_cursor[0] = 1;
  menu.DrawContents();
  const CommandMenuItemPrims& b = menu.m_itemPrims[6];
  EXPECT_TRUE(b.label.IsHidden());
  EXPECT_TRUE(b.glow.IsHidden());
  EXPECT_FALSE(b.bar.IsHidden());
  EXPECT_NEAR(Degrees(b.transform), 0.0f + 10.0f * (1 - 1), 1e-3f);
  EXPECT_FLOAT_EQ(b.transform.fade, 0.5f);

  // Nothing shown: twenty empty rows, turned from position 0.
  FourMenu empty;
  Prepare(&empty, 0);
  empty.m_visibleCount = 0;
  empty.DrawContents();
  for (int32_t i = 0; i < kCommandMenuRows; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(empty.m_itemPrims[i].label.IsHidden());
    EXPECT_TRUE(empty.m_itemPrims[i].glow.IsHidden());
  }
  for (int32_t i = 0; i < 5; ++i) EXPECT_NEAR(Degrees(empty.m_itemPrims[i].transform), 50.0f - 10.0f * i, 1e-3f);
}

TEST_F(CommandMenuDrawingTest, SixteenItemsShowFifteenRows) {
  WideMenu menu;
  Prepare(&menu, 14);
  menu.DrawContents();
  EXPECT_FALSE(menu.m_itemPrims[19].label.IsHidden());
  EXPECT_EQ(PictureOf(menu.m_itemPrims[19].label, 1), 14 + 27);
  EXPECT_FALSE(menu.m_itemPrims[19].glow.IsHidden());
  // The sixteenth item has no row, so a cursor on it highlights nothing.
  menu.m_cursor[0] = 15;
  menu.DrawContents();
  for (int32_t i = 0; i < kCommandMenuRows; ++i) EXPECT_TRUE(menu.m_itemPrims[i].glow.IsHidden()) << i;
}

TEST_F(CommandMenuDrawingTest, TwoPadMenuMarksEachPadAndDimsALockedOne) {
  MarkMenu menu;
  Prepare(&menu, 1);
  menu.m_cursor[1] = 1;
  menu.padEnabled[1] = 1;
  menu.m_padLocked[1] = 1;
  menu.DrawContents();
  const CommandMenuItemPrims& row = menu.m_itemPrims[6];
  const float markX = menu.x + 240.0f + 10.0f - 16.0f;
  ASSERT_FALSE(row.marks[0].IsHidden());
  ASSERT_FALSE(row.marks[1].IsHidden());
  EXPECT_FLOAT_EQ(row.marks[0].u0 * 1024.0f, 18.0f);
  EXPECT_FLOAT_EQ(row.marks[1].u0 * 1024.0f, 19.0f);
  EXPECT_FLOAT_EQ(row.marks[0].x0, markX);
  EXPECT_FLOAT_EQ(row.marks[0].y0, 222.0f - 6.0f);
  EXPECT_FLOAT_EQ(row.marks[1].y0, 222.0f + 13.0f);
  EXPECT_EQ(row.marks[0].colour.a, 255);
  EXPECT_EQ(row.marks[1].colour.a, 125);

  // A menu without marks never shows them; a mark follows only its pad.
  FourMenu plain;
  Prepare(&plain, 1);
  plain.DrawContents();
  EXPECT_TRUE(plain.m_itemPrims[6].marks[0].IsHidden());
  menu.m_cursor[1] = 0;
  menu.padEnabled[1] = 0;
  menu.DrawContents();
  EXPECT_TRUE(menu.m_itemPrims[5].marks[1].IsHidden());
  EXPECT_TRUE(menu.m_itemPrims[6].marks[1].IsHidden());
  EXPECT_FALSE(menu.m_itemPrims[6].marks[0].IsHidden());
}

TEST_F(CommandMenuDrawingTest, AFullDrawListDropsTheColumn) {
  FourMenu menu;
  Prepare(&menu, 0);
  static CPrimSprt filler;
  while (PushDrawEntry(&filler, &filler + 1, kDrawLayerAll)) {
  }
  const int32_t full = GetDrawList()->count;
  menu.DrawContents();
  EXPECT_EQ(GetDrawList()->count, full);
}

// ------------------------------------------------------------- the pictures ---

TEST_F(CommandMenuDrawingTest, PictureCodesPickTheirSheetAndPicture) {
  struct Case {
    int32_t code;
    bool highlighted;
    int32_t sheet;    // 0: nothing drawn
    int32_t picture;
  };
  const Case cases[] = {
      {0, false, 1, 0},    {0, true, 1, 27},    {25, false, 1, 25},  {26, false, 0, 0},  {27, false, 2, 0},
      {55, true, 2, 57},   {56, true, 3, 101},  {84, false, 3, 30},  {85, false, 3, 28}, {86, false, 3, 29},
      {147, false, 3, 100}, {148, false, 3, 91}, {156, false, 3, 99}, {157, false, 0, 0}, {-1, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " highlighted " << c.highlighted);
    CPrimSprt sprite;
    sprite.x0 = -5.0f;
    const bool drawn = DrawIconByCode(c.code, {300.0f, 50.0f}, &sprite, c.highlighted, true);
    EXPECT_EQ(drawn, c.sheet != 0);
    if (!drawn) {
      EXPECT_FLOAT_EQ(sprite.x0, -5.0f);  // untouched
      continue;
    }
    EXPECT_EQ(PictureOf(sprite, c.sheet), c.picture);
    EXPECT_FLOAT_EQ(sprite.x0, 140.0f);
    EXPECT_FLOAT_EQ(sprite.y0, 50.0f);
    EXPECT_FLOAT_EQ(sprite.x1, 180.0f);
    EXPECT_FALSE(sprite.IsHidden());
  }
  // Every highlighted picture follows its normal one by the sheet's count.
  for (int32_t code = 0; code < kMenuIconCodes; ++code) {
    const int32_t count = code < 27 ? 27 : code < 56 ? 29 : 101;
    EXPECT_EQ(IconCodeTable()[code].highlighted, IconCodeTable()[code].normal + count) << code;
  }
}

TEST_F(CommandMenuDrawingTest, APerSheetBodyHidesTheSpriteForACodeOutsideTheTable) {
  CPrimSprt sprite;
  EXPECT_FALSE(SetIconFromSheet3(157, *GetLinkTexSet(LINK_TEX_SET_23), &sprite, false, true, {0.0f, 0.0f}));
  EXPECT_TRUE(sprite.IsHidden());
  // A negative code is refused the same way instead of reading before the
  // code table.
  sprite.SetHidden(false);
  EXPECT_FALSE(SetIconFromSheet1(-1, *GetLinkTexSet(LINK_TEX_SET_19), &sprite, true, true, {0.0f, 0.0f}));
  EXPECT_TRUE(sprite.IsHidden());
  EXPECT_TRUE(SetIconFromSheet3(100, *GetLinkTexSet(LINK_TEX_SET_23), &sprite, false, false, {0.0f, 0.0f}));
  EXPECT_FALSE(sprite.IsHidden());
  EXPECT_EQ(PrimShaderMode(sprite.header), 4u);
  ReleaseLinkTexSet19();
  EXPECT_FALSE(DrawIconByCode(3, {0.0f, 0.0f}, &sprite, false, true));
  EXPECT_TRUE(DrawIconByCode(60, {0.0f, 0.0f}, &sprite, false, true));
}

}  // namespace
