// The weapon type icon drawn from the mark sheet: a type with a record
// shows it in the first sprite, anything else leaves all three hidden.

#include "game/ui/sheet_gauge.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/data/state/link_tex_set.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/window_sheet.h"
#include "tests/engine/core/program_heap_arena.h"

namespace {

class SheetGaugeTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 256 * 1024;
  void SetUp() override {
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
  }
  void TearDown() override { ReleaseLinkTexSet11(); }

  // Every sprite shown before the call, so a hide is seen.
  static void Draw(CPrimSprt (&sprites)[kSheetGaugeSprites], int32_t type) {
    for (CPrimSprt& sprite : sprites) sprite.SetHidden(false);
    DrawSheetGauge({100.0f, 50.0f}, sprites, WINDOW_SHEET_MARK, type, -1, 1.0f, 0);
  }
};

TEST_F(SheetGaugeTest, ATypeWithARecordShowsItsIconAndOthersHideAll) {
  CPrimSprt sprites[kSheetGaugeSprites];
  Draw(sprites, 20);
  for (const CPrimSprt& sprite : sprites) EXPECT_TRUE(sprite.IsHidden()) << "no sheet loaded";

  ASSERT_TRUE(CreateLinkTexSet11());
  const SpriteSheetRecord icon{0, 0, 1, 2, 30, 40, 64, 64};
  std::memcpy(GetLinkTexSet(LINK_TEX_SET_11)->dataB + 20 * sizeof(SpriteSheetRecord), &icon, sizeof icon);
  Draw(sprites, 20);
  EXPECT_FALSE(sprites[0].IsHidden());
  EXPECT_FLOAT_EQ(sprites[0].x0, 100.0f);
  EXPECT_FLOAT_EQ(sprites[0].x1, 130.0f);
  EXPECT_FLOAT_EQ(sprites[0].y1, 90.0f);
  EXPECT_TRUE(sprites[1].IsHidden());
  EXPECT_TRUE(sprites[2].IsHidden());

  for (int32_t type : {-1, 125, 1000}) {
    Draw(sprites, type);
    for (const CPrimSprt& sprite : sprites) EXPECT_TRUE(sprite.IsHidden()) << "type " << type;
  }
  DrawSheetGauge({}, nullptr, WINDOW_SHEET_MARK, 20, -1, 1.0f, 0);  // no sprites: nothing
}

}  // namespace
