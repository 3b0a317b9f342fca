// The officer list: the tab strip's fixed placement and sizes, the list
// taking its own tab on reset, and the lines naming the officer of their
// record in the colour of the line under the cursor.

#include "game/modes/infomenu/bushou_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/list_ctrl.h"
#include "game/ui/text_arena.h"
#include "tests/game/modes/infomenu/info_menu_list_fixture.h"

namespace {

// Checks the officer list in three parts: the tab strip's geometry, the list's reset, and the text
// and colour of its lines. The shared fixture supplies the text rows and the officer-to-person
// mapping, so an expected string such as M532 names the row a line looked up. Lines are tested on
// their own, without a list: the test sets position and flags, passes a record to SetData and
// reads back the glyphs it laid out.
class BushouListTest : public InfoMenuListFixture {
 protected:
  void SetUp() override {
    // Officer 7 is person 20 (main row 532); officer 8 has none.
    SetUpListScreens(600, [](int32_t officer) { return officer == 7 ? 20 : (officer == 8 ? 2270 : -1); }, 64);
  }
};

TEST_F(BushouListTest, TheTabStandsAboveTheListWithItsFixedSizes) {
  CBushouListTab tab;
  EXPECT_EQ(tab.GetTabSize().x, 222.0f);
  EXPECT_EQ(tab.GetTabSize().y, 36.0f);
  EXPECT_EQ(tab.GetStripSize().x, 222.0f);
  EXPECT_EQ(tab.GetStripSize().y, 40.0f);
  EXPECT_EQ(tab.GetTabWidth(), 162.0f);
  CListCtrl list;
  list.areaLeft = 100;
  list.areaTop = 200;
  // The frame lands 19 right of the list's left edge and 40 above its top: 100 + 19 = 119 and 200
  // - 40 = 160. The strip shares that x but sits 7 lower, at 167.
  tab.PlaceAgainstList(&list);
  EXPECT_EQ(tab.frameX, 119.0f);
  EXPECT_EQ(tab.frameY, 160.0f);
  EXPECT_EQ(tab.frameWidth, 222.0f);
  EXPECT_EQ(tab.frameHeight, 36.0f);
  EXPECT_EQ(tab.stripX, 119.0f);
  EXPECT_EQ(tab.stripY, 167.0f);
  EXPECT_FALSE(tab.frames[0].IsHidden());
  tab.PlaceAgainstList(nullptr);
}

TEST_F(BushouListTest, ResetTakesTheMemberTabWithItsColumnsCleared) {
  CBushouList list;
  // A leftover tab and an enabled bit give the set-up something to clear; on a fresh tab control
  // the zero checks below would prove nothing.
  ASSERT_TRUE(ListTabAdd(&list.ownTab, "old"));
  list.ownTab.enabledTabs = 1;
  ListCtrlSetup(&list, 4);
  EXPECT_EQ(list.tab, &list.ownTab);
  EXPECT_EQ(list.ownTab.tabCount, 0);
  EXPECT_EQ(list.ownTab.enabledTabs, 0u);
  ListCtrlReset(&list);
}

TEST_F(BushouListTest, LinesNameTheirOfficerInTheCursorColour) {
  CBushouListLine line;
  EXPECT_EQ(line.flags, 0x10000302u);
  EXPECT_EQ(line.id, -1);
  EXPECT_EQ(line.GetSize().x, 260.0f);
  EXPECT_EQ(line.GetSize().y, 32.0f);
  struct Case {
    const char* name;
    int32_t officer;
    uint32_t flags;
    const char* text;
    int32_t colour;
  };
  // A name's row is 512 plus the person, so person 20 gives 532. Officers without a person use -1
  // and land on row 511.
  const Case cases[] = {
      {"officer with a person", 7, 0, "M532", 1},
      {"under the cursor", 7, kListLineFocused, "M532", 14},
      {"no person: person -1's text", 8, 0, "M511", 1},
      {"officer out of range", 2103, 0, "M511", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line.x = 10.0f;
    line.y = 20.0f;
    // The flags go in before SetData, because the colour is checked on the glyphs that SetData
    // lays out, with no draw in between.
    line.flags = kPadEventDefaultFlags | c.flags;
    int32_t record = c.officer;
    line.SetData(&record);
    ASSERT_NE(line.name.string, nullptr);
    EXPECT_EQ(std::string(line.name.string), c.text);
    // The colour checks read quads[0], which is only meaningful once at least one glyph has been
    // laid out.
    ASSERT_GT(line.name.count, 0);
    const PrimColor expected = GetTextColourEntry(c.colour);
    EXPECT_EQ(line.name.quads[0].colour.r, expected.r);
    EXPECT_EQ(line.name.quads[0].colour.g, expected.g);
    EXPECT_EQ(line.name.quads[0].colour.b, expected.b);
    EXPECT_GE(line.name.quads[0].x0, 51.0f) << "41 in from the line";
  }
  const int32_t before = Get2DDrawListCount();
  line.Draw();
  EXPECT_EQ(Get2DDrawListCount(), before + 2) << "the pieces, then the name";
  line.SetData(nullptr);
}

}  // namespace
