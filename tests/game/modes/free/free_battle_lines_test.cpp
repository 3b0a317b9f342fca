// The free battle lists' lines (lands, event and request battles) are
// simple lines: each name is centred on the line's width, which the event
// and request lines widen to their frame as they update.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/modes/free/free_battle_select.h"
#include "game/modes/free/free_land_select_win.h"
#include "game/modes/free/free_request_battle_select.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stepped_text_colours.h"

namespace {

class FreeBattleLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(Create2DDrawList());
    ASSERT_TRUE(CreateTextArena());
    ui_->textColours = &SteppedTextColours;
  }
  void TearDown() override {
    ReleaseTextArena();
    DestroyDrawList();
  }

  // Updates `line` (no text tables: its own text is empty), gives it a
  // name and draws it at (100, 50); the name must lie where a centred
  // name on `width` lies.
  template <class Line>
  void ExpectCentredOn(Line* line, float width, int32_t item) {
    SCOPED_TRACE(width);
    line->item = static_cast<decltype(line->item)>(item);
    line->active = true;
    line->fitWidth = 5.0f;
    line->Update();
    EXPECT_FLOAT_EQ(line->width, width);
    EXPECT_FLOAT_EQ(line->fitWidth, 0.0f);
    line->text = "ABCD";
    line->x = 100.0f;
    line->y = 50.0f;
    line->Draw();
    CPrimFont expected;
    LayFontText(&expected, 100.0f + width / 2.0f, 64.0f, 24.0f, 4, TEXT_ALIGN_CENTRE, "ABCD");
    ASSERT_GT(expected.count, 0);
    ASSERT_EQ(line->font.count, expected.count);
    EXPECT_FLOAT_EQ(line->font.quads[0].x0, expected.quads[0].x0);
    EXPECT_FLOAT_EQ(line->font.quads[0].y0, expected.quads[0].y0);
    EXPECT_TRUE(IsRangeQueued(&line->font, &line->font + 1));
  }

  ScopedProgramHeap heap_{16u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(FreeBattleLineTest, EachBattleLineCentresItsNameOnItsFrame) {
  CUiLineFreeBattleLand land;
  ExpectCentredOn(&land, 222.0f, 3);
  CUiLineFreeEventBattle event;
  ExpectCentredOn(&event, 260.0f, 12);
  CUiLineFreeRequestBattle request;
  ExpectCentredOn(&request, 260.0f, 40);
}

}  // namespace
