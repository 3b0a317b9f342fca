// The influence panel and the influence selection line of the realm
// commands, and the influence name they and the overview show.

#include "game/realm/screens/influence_info_panel.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/influence_record.h"
#include "game/data/tables/tables_services.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/flushed_2d_entries.h"
#include "tests/support/scoped_text_arena.h"

namespace {

// Checks how an influence gets its name and how the panel and the selection line present it. The
// fixture makes officer 30 the leader of influence 3 and swaps the force-name service for one that
// knows a single force. Tests store a name id through Name, then read the result from
// FormatInfluenceName or from a line after Update. The panel is filled by SetData first and drawn
// afterwards, and the checks read its fields, its glyph quads or the number of queued draw
// entries.
class InfluencePanelTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    // The tests store name id 16 and expect this text, so id 16 has to arrive here as force 0.
    tables_->userForceName = [](int32_t force) -> const char* { return force == 0 ? "Force sixteen" : nullptr; };
    Serve(30, 3);
    GetInfluenceRecord(GetInfluenceTable(), 3)->leader = 30;
  }
  static void Name(int32_t influence, int16_t nameId) {
    GetInfluenceRecord(GetInfluenceTable(), influence)->nameId = nameId;
  }
  ScopedServices<&GetTablesServices, &InstallTablesServices> tables_;
};

TEST_F(InfluencePanelTest, AnInfluenceIsNamedByItsNameIdElseByItsRuler) {
  Name(3, 16);
  EXPECT_STREQ(FormatInfluenceName(3), "Force sixteen");
  // Neither id yields a force name, so both fall back to officer 30, the leader.
  for (int16_t id : {58, -1}) {
    Name(3, id);
    EXPECT_EQ(FormatInfluenceName(3), GetOfficerNameAlt(30)) << id;
  }
  EXPECT_EQ(FormatInfluenceName(40), GetSystemText(23));
  EXPECT_EQ(FormatInfluenceName(-1), GetSystemText(23));
}

TEST_F(InfluencePanelTest, ThePanelDrawsWhatItsOwnerStoredAndNothingWithoutAnInfluence) {
  CDominyInfluenceInfo panel;
  EXPECT_EQ(panel.x, 496.0f);
  EXPECT_EQ(panel.y, 148.0f);
  EXPECT_EQ(panel.officerCount, 0);
  EXPECT_EQ(panel.allianceTerm, 0);
  EXPECT_STREQ(panel.rulerName, "");
  panel.SetData(3, CounterBlock{12345, 2, 3}, "Ruler", 7, 0);
  EXPECT_EQ(panel.influence, 3);
  EXPECT_EQ(panel.funds.counter0, 12345);
  EXPECT_EQ(panel.funds.counter2, 3);
  EXPECT_STREQ(panel.rulerName, "Ruler");
  EXPECT_EQ(panel.officerCount, 7);
  // A null name has to replace "Ruler" with an empty string, so the field stays readable as text.
  panel.SetData(3, CounterBlock{}, nullptr, 0, 0);
  EXPECT_STREQ(panel.rulerName, "");

  ASSERT_TRUE(Create2DDrawList());
  panel.DrawContents();
  // Counting also empties the list, so the 0 further down belongs to the second draw alone.
  EXPECT_EQ(CountFlushed2DEntries(), 2 + 4 + 3 + 3 + 4);
  panel.influence = -1;
  panel.DrawContents();
  EXPECT_EQ(CountFlushed2DEntries(), 0);
  DestroyDrawList();
}

// "%4d" pads short amounts on the left and never cuts long ones; "%2d"
// puts a blank before a one-digit term.
TEST_F(InfluencePanelTest, AmountsAreDrawnWholeAndShortValuesArePaddedOnTheLeft) {
  ScopedTextArena arena;
  ASSERT_TRUE(arena.ok());
  CDominyInfluenceInfo panel;
  panel.SetData(3, CounterBlock{12345, 0, 0}, "Ruler", 7, 0);
  panel.DrawInfluenceInfoPanel();
  // Five digits exceed the four of the format, and each still gets its quad.
  ASSERT_EQ(panel.amounts[0].count, 5);
  const float wideStart = panel.amounts[0].quads[0].x0;
  ASSERT_GE(panel.officers.count, 1);
  ASSERT_GE(panel.term.count, 1);
  // The officer count ("7") and the term (" 0") start at the same place.
  EXPECT_GT(panel.term.quads[panel.term.count - 1].x0, panel.officers.quads[0].x0);

  panel.funds.counter0 = 7;
  panel.DrawInfluenceInfoPanel();
  // The last quad is the digit 7, behind the padding. The check on the count keeps the index count
  // - 1 from going below 0.
  ASSERT_GE(panel.amounts[0].count, 1);
  EXPECT_GT(panel.amounts[0].quads[panel.amounts[0].count - 1].x0, wideStart);
}

TEST_F(InfluencePanelTest, TheSelectionLineNamesInfluencesAndGreysDisabledOnes) {
  Name(3, 16);
  CUiLineInfluence line;
  line.item = 3;
  line.disabled = true;
  // A leftover width that Update has to put back to 0.
  line.fitWidth = 3.0f;
  line.Update();
  EXPECT_STREQ(line.text, "Force sixteen");
  // The line's own buffer, unfitted.
  EXPECT_EQ(line.text, line.name);
  EXPECT_FLOAT_EQ(line.fitWidth, 0.0f);
  EXPECT_EQ(line.colour, 5);
  line.disabled = false;
  line.Update();
  EXPECT_EQ(line.colour, -1);

  const char* kept = "kept";
  line.text = kept;
  // Neither 5 nor -1, so a colour written by Update for the bad item 40 would show.
  line.colour = 9;
  line.item = 40;
  line.Update();
  EXPECT_EQ(line.text, kept);
  EXPECT_EQ(line.colour, 9);
}

}  // namespace
