// The facility list and the resource amount window drawn with the text
// file loaded: which rows and columns they show, in which colours, and
// that each queues itself as one entry.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "game/realm/strategy/plant_select_window.h"
#include "game/realm/strategy/resource_select_window.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "tests/game/realm/realm_text_world.h"

namespace {

// A distinct colour per text colour index.
uint32_t g_costTextColours[40];
const uint32_t* CostTextColours() { return g_costTextColours; }

class CostWindowsDraw : public realm_world::RealmTextWorld {
 protected:
  void SetUp() override {
    RealmTextWorld::SetUp();
    datawriters::MasterArchiveWriter master;
    ASSERT_NO_FATAL_FAILURE(StartWithTexts(&master, realm_world::RealmTextFile({{420, "Done"}})));
    // The draw list is shared, so it is created only when there is none yet. created_ remembers
    // that, and TearDown destroys only a list made here.
    created_ = !Is2DDrawListCreated();
    if (created_) {
      ASSERT_TRUE(Create2DDrawList());
    }
    // The tests count the queued entries, so the list has to start empty.
    Reset2DDrawList();
    // The texts keep their strings in the text arena.
    ASSERT_TRUE(CreateTextArena());
    // 39 * 0x030507 still fits in 24 bits, so the alpha byte stays 0xFF and all 40 colours differ.
    for (uint32_t i = 0; i < 40; ++i) g_costTextColours[i] = 0xFF000000u | (i * 0x030507u);
    ui_->textColours = &CostTextColours;
  }
  void TearDown() override {
    ReleaseTextArena();
    Reset2DDrawList();
    if (created_) DestroyDrawList();
    RealmTextWorld::TearDown();
  }

  bool created_ = false;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(CostWindowsDraw, APlantRowShowsOnlyTheResourcesItCostsInKindOrder) {
  CDominyPlantSelectWindow w;
  w.x = 93.0f;
  w.y = 136.0f;
  w.count = 2;
  // listed maps a row to a facility number, while costs and affordable are indexed by that number:
  // row 0 reads costs[4].
  w.listed[0] = 4;
  w.listed[1] = 6;
  // Facility 4 costs 30 of resource kind 1, which a cost record keeps third.
  w.costs[4] = CounterBlock{0, 0, 30};
  // Places 0, 1 and 2 of a cost record hold kinds 0, 2 and 1, so the 5 goes to column 0, the 7 to
  // column 2, and column 1 is hidden.
  w.costs[6] = CounterBlock{5, 7, 0};
  w.affordable[4] = 1;
  w.cursor = 1;
  w.DrawContents();
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &w.header);

  const PlantRowPrims& only30 = w.rows[0];
  EXPECT_TRUE(only30.costs[0].IsHidden());
  ASSERT_FALSE(only30.costs[1].IsHidden()) << "the kind-1 column";
  EXPECT_STREQ(only30.costs[1].string, "-30");
  EXPECT_TRUE(only30.costs[2].IsHidden());
  EXPECT_STREQ(only30.name.string, "M16155");
  EXPECT_FALSE(only30.frame[0].IsHidden());
  EXPECT_TRUE(only30.frame[1].IsHidden()) << "only the cursor row pulses";

  const PlantRowPrims& both = w.rows[1];
  EXPECT_STREQ(both.costs[0].string, "-5");
  EXPECT_TRUE(both.costs[1].IsHidden());
  EXPECT_STREQ(both.costs[2].string, "-7") << "kind 2 is the record's second amount";
  EXPECT_FALSE(both.frame[1].IsHidden());
  for (int32_t j = 0; j < 3; ++j) EXPECT_FALSE(both.separators[j].IsHidden());
  EXPECT_TRUE(w.rows[2].name.IsHidden()) << "no row past the list";
}

TEST_F(CostWindowsDraw, APlantThePurseCannotPayIsDrawnDisabled) {
  CDominyPlantSelectWindow w;
  w.count = 2;
  w.listed[0] = 1;
  w.listed[1] = 2;
  // Only facility 2 can be paid for, so row 0, facility 1, is the refused row and has the cursor
  // as well.
  w.affordable[2] = 1;
  w.cursor = 0;
  w.DrawContents();
  // The refused row's colour differs from an affordable one's at the same
  // place under the cursor.
  CDominyPlantSelectWindow paid = w;
  // The copy differs from w in this flag alone, so nothing else can explain a different colour.
  paid.affordable[1] = 1;
  Reset2DDrawList();
  paid.DrawContents();
  // quads[0] is meaningful only if the text produced a quad, so the count is asserted before the
  // colours are compared.
  ASSERT_GT(w.rows[0].name.count, 0);
  ASSERT_EQ(w.rows[0].name.count, paid.rows[0].name.count);
  EXPECT_NE(std::memcmp(&w.rows[0].name.quads[0].colour, &paid.rows[0].name.quads[0].colour,
                        sizeof(w.rows[0].name.quads[0].colour)),
            0);
}

TEST_F(CostWindowsDraw, TheResourceWindowDrawsItsRowsAndTheConfirmRowAtItsFixedPlace) {
  CResourceSelectWindow w;
  w.x = 150.0f;
  w.y = 100.0f;
  w.enabled[0] = 0;
  w.BuildResourceRows();
  ASSERT_EQ(w.selectableCount, 2);
  // Amounts are stored by purse index, and index 2 holds kind 1. The 12 therefore appears in the
  // first row and the 3, index 1, in the second.
  w.amounts[2] = 12;
  w.amounts[1] = 3;
  w.DrawContents();
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &w.panel);
  EXPECT_FLOAT_EQ(w.panel.x0, 300.0f) << "not the window's place";
  EXPECT_FLOAT_EQ(w.panel.y0, 200.0f);
  EXPECT_STREQ(w.amountFonts[0].string, "12") << "kind 1 first";
  EXPECT_STREQ(w.amountFonts[1].string, "3");
  EXPECT_TRUE(w.amountFonts[2].IsHidden());
  EXPECT_TRUE(w.rowFrames[2].IsHidden());
  EXPECT_FLOAT_EQ(w.rowFrames[1].y0, 272.0f);
  EXPECT_STREQ(w.confirmFont.string, "Done");
}

}  // namespace
