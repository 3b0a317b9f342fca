/*
 * Checks the per-player HUD panels: score counters, unit panel, title box and number box. The
 * tests take the panels from the fixture's table, set their fields directly and then call the draw
 * or reset function. What comes out is read either from the primitives' corners or from the count
 * on the 2D draw list, which is reset before each counted draw. Anchors and table entries are also
 * checked through the small functions that choose them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/battle/hud/number_box.h"
#include "game/battle/hud/score_counter.h"
#include "game/battle/hud/title_box.h"
#include "game/battle/hud/unit_panel.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/hud_fixture.h"

namespace {

class PlayerPanelsTest : public HudFixture {};

// The score is held between 0 and 9999: 123456 becomes 9999 with four digits in use, and -7
// becomes 0, which still uses one digit. With one view both counters share a place; with two the
// second lies 312 pixels lower.
TEST_F(PlayerPanelsTest, ScoreCountersTakeTheCappedScoreAtTheirViewsPlace) {
  ASSERT_TRUE(EnsureHudSheets());
  hud_->playerScore = [](int32_t player) { return player == 0 ? 123456 : -7; };
  ScoreCounter* const* counters = Table().scoreCounters;
  struct Case {
    bool two;
    float x0, y0, x1, y1;
  } const cases[] = {{false, 1053, 646, 1053, 646}, {true, 1047, 337, 1047, 649}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.two);
    ResetScoreCounters(counters, kHudViews, c.two);
    EXPECT_EQ(counters[0]->number, 9999);
    EXPECT_EQ(counters[0]->used, 4);
    EXPECT_EQ(counters[1]->number, 0);
    EXPECT_EQ(counters[1]->used, 1);
    EXPECT_EQ(counters[0]->flag, 1);
    EXPECT_FLOAT_EQ(counters[0]->base.x0, c.x0);
    EXPECT_FLOAT_EQ(counters[0]->base.y0, c.y0);
    EXPECT_FLOAT_EQ(counters[1]->base.x0, c.x1);
    EXPECT_FLOAT_EQ(counters[1]->base.y0, c.y1);
  }
}

// A set unit draws the panel whatever hold and id say. Units 150 and 200 count as none, and then
// the panel needs an id other than -1 and hold at 0.
TEST_F(PlayerPanelsTest, UnitPanelDrawsWhileAUnitIsSetOrAnUnheldIdAndCapsItsCount) {
  struct Case {
    int32_t unit;
    uint8_t hold;
    int32_t id;
    bool drawn;
  } const cases[] = {
      {3, 1, -1, true}, {150, 0, 5, true}, {150, 1, 5, false}, {150, 0, -1, false}, {200, 1, -1, false},
  };
  UnitPanel* p = Table().unitPanels[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit * 10 + c.hold);
    p->unit = c.unit;
    p->hold = c.hold;
    p->id = c.id;
    Reset2DDrawList();
    DrawUnitPanel(p);
    EXPECT_EQ(Get2DDrawListCount(), c.drawn ? 1 : 0);
  }
  // The entry is 22 plus the count, held at 27 from a count of 5 upwards; a count of 0 or less has
  // no entry, given as -1.
  const int32_t entries[][2] = {{0, -1}, {-2, -1}, {1, 23}, {5, 27}, {9, 27}};
  for (const auto& e : entries) EXPECT_EQ(UnitPanelCountEntry(e[0]), e[1]) << e[0];
  // Only the second player in split view is moved, by 320 pixels down.
  EXPECT_FLOAT_EQ(UnitPanelAnchor(true, 1).y, 362.0f);
  EXPECT_FLOAT_EQ(UnitPanelAnchor(true, 0).y, 42.0f);
  EXPECT_FLOAT_EQ(UnitPanelAnchor(false, 1).y, 42.0f);
  // The gauge's fill stays within its back for any values.
  p->unit = 0;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each row is value, maximum and the expected share of the back's width. A ratio that is not a
  // number, such as infinity over infinity, and a maximum of 0 both give an empty bar; 300 of 100
  // is cut to a full one.
  const float gauges[][3] = {{50, 100, 0.5f}, {300, 100, 1.0f}, {-5, 100, 0.0f}, {5, 0, 0.0f},
                             {nan, 100, 0.0f}, {5, nan, 0.0f}, {inf, 100, 1.0f}, {inf, inf, 0.0f}};
  for (const auto& g : gauges) {
    p->gauge[0] = g[0];
    p->gauge[1] = g[1];
    DrawUnitPanel(p);
    EXPECT_FLOAT_EQ(p->gaugeFill.x1 - p->gaugeFill.x0, (p->gaugeBack.x1 - p->gaugeBack.x0) * g[2]) << g[0];
  }
}

TEST_F(PlayerPanelsTest, TitleBeyondIndex127IsEmptyAndNumberBoxNeedsABattleOfKind0To11) {
  EXPECT_STREQ(TitleBoxText(128), "");
  EXPECT_STREQ(TitleBoxText(-1), "");
  TitleBox* title = Table().titleBoxes[1];
  title->shown = 1;
  title->splitView = 1;
  title->title = 128;
  Reset2DDrawList();
  DrawTitleBox(title);
  // An empty title still queues its box, so only the text is missing.
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_FLOAT_EQ(title->prims[0].y0, 564.0f);
  EXPECT_FLOAT_EQ(title->prims[0].x1 - title->prims[0].x0, 516.0f);

  NumberBox* box = Table().numberBoxes[0];
  ResetNumberBox(box);
  EXPECT_EQ(box->view, 0);
  // Columns are changed, mode and entry. The changed flag lowers the entry by 2, and mode 1 lies
  // one above mode 3.
  const int32_t icons[][3] = {{0, 3, 44}, {1, 3, 42}, {0, 1, 45}, {1, 1, 43}};
  for (const auto& i : icons) {
    box->changed = static_cast<uint8_t>(i[0]);
    box->mode = i[1];
    EXPECT_EQ(NumberBoxIconEntry(*box), i[2]);
  }
  struct Case {
    int32_t kind;
    int32_t queued;
  } const kinds[] = {{-1, 0}, {0, 1}, {11, 1}, {12, 0}, {255, 0}};
  for (const Case& c : kinds) {
    SCOPED_TRACE(c.kind);
    // For -1 no battle setup is created, which tests the box with no battle at all.
    if (c.kind >= 0) {
      ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
      GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.kind);
    }
    Reset2DDrawList();
    DrawNumberBox(box);
    EXPECT_EQ(Get2DDrawListCount(), c.queued);
    // Released in each round, so the next case starts from a new setup.
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  }
  EXPECT_FLOAT_EQ(NumberBoxAnchor(true, 1).y, 359.0f);
  EXPECT_FLOAT_EQ(NumberBoxAnchor(false, 0).x, 578.0f);
}

}  // namespace
