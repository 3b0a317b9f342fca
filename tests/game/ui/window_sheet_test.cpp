// The window sprite sheet's records and the window frame set from it.

#include "game/ui/window_sheet.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/data/state/link_tex_set.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "tests/game/ui/sheet_context.h"
#include "tests/engine/core/program_heap_arena.h"

namespace {

// Tests create holder 11 themselves, so a test can also look at the state before it exists.
// TearDown runs even after a failed ASSERT, so the next test starts without a holder again.
class WindowSheetTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 256 * 1024;
  void SetUp() override {
    // Static because the heap goes on using these bytes after SetUp returns; each test initialises
    // the heap over the same arena.
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
  }
  void TearDown() override { ReleaseLinkTexSet11(); }
};

TEST_F(WindowSheetTest, RecordsComeFromHolder11AndOutOfRangeGivesNone) {
  SpriteSheetRecord record;
  const hxgl::CDX9TexContext* context = nullptr;
  // No holder yet.
  EXPECT_FALSE(GetWindowSheetRecord(WINDOW_SHEET_COMMON, 152, &record, &context));
  ASSERT_TRUE(CreateLinkTexSet11());
  LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_11);
  const SpriteSheetRecord frame{0, 0, 10, 20, 30, 40, 256, 128};
  const SpriteSheetRecord mark{0, 0, 1, 2, 3, 4, 64, 64};
  // The common sheet reads dataA and the mark sheet dataB. Both offsets are in bytes, so the
  // record index is multiplied by the record size.
  std::memcpy(set->dataA + 152 * sizeof(SpriteSheetRecord), &frame, sizeof frame);
  std::memcpy(set->dataB + 20 * sizeof(SpriteSheetRecord), &mark, sizeof mark);

  struct Case {
    int32_t sheet, index;
    bool found;
    uint16_t x;
  };
  // Mark 152 was never filled yet counts as found with x 0: the lookup checks sheet and index, not
  // the record's content.
  const Case cases[] = {
      {WINDOW_SHEET_COMMON, 152, true, 10}, {WINDOW_SHEET_MARK, 20, true, 1},  {WINDOW_SHEET_MARK, 152, true, 0},
      {WINDOW_SHEET_COMMON, -1, false, 0},  {WINDOW_SHEET_COMMON, 1024, false, 0}, {2, 152, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sheet << "/" << c.index);
    // A value no record holds, so the expected 0 after a failed lookup proves that the record was
    // cleared, not left alone.
    record.x = 999;
    EXPECT_EQ(GetWindowSheetRecord(c.sheet, c.index, &record, &context), c.found);
    EXPECT_EQ(record.x, c.x);
  }

  CPrimStretch9 stretch;
  stretch.SetHidden(true);
  // The corner plus the size gives the far edges, 786 + 129 = 915 and 64 + 36 = 100; texture
  // coordinates are the record's position over its texture size.
  SetupSheetSprite152(&stretch, Point2D{786, 64}, Point2D{129, 36});
  EXPECT_FALSE(stretch.IsHidden());
  EXPECT_FLOAT_EQ(stretch.x0, 786);
  EXPECT_FLOAT_EQ(stretch.y1, 100);
  EXPECT_FLOAT_EQ(stretch.x1, 915);
  EXPECT_FLOAT_EQ(stretch.u0, 10 / 256.0f);
  EXPECT_FLOAT_EQ(stretch.v0, 20 / 128.0f);
  EXPECT_FLOAT_EQ(stretch.textureWidth, 256);
}

// The pulse rises from its base at phase 0 to base + 0.99 x range at 30
// and falls back by 60; the cursor pair's second frame carries it.
TEST_F(WindowSheetTest, CursorFramesPulseOverSixtyTicks) {
  struct Case {
    int32_t phase;
    int32_t alpha;
  };
  // The peak is 0.99 x 255 = 252.45, cut to 252, and half of it at 15 and 45 gives 126. Phases 90
  // and -30 land on the peak as well.
  const Case cases[] = {{0, 0}, {30, 252}, {60, 0}, {15, 126}, {45, 126}, {90, 252}, {-30, 252}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    EXPECT_EQ(PulseAlpha60(c.phase, 0.0f, 255.0f), c.alpha);
  }
  // 64 + 0.99 x 192 = 254.08, cut to 254.
  EXPECT_EQ(PulseAlpha60(30, 64.0f, 192.0f), 254);

  ASSERT_TRUE(CreateLinkTexSet11());
  const SpriteSheetRecord cursor{0, 0, 8, 16, 48, 48, 256, 128};
  std::memcpy(GetLinkTexSet(LINK_TEX_SET_11)->dataA + kCursorFrameRecord * sizeof(SpriteSheetRecord), &cursor,
              sizeof cursor);
  CPrimStretch9 frames[2];
  frames[0].SetHidden(true);
  frames[0].colour.a = 77;
  // Phase 30 is the peak, so the second frame's alpha must be 252, clearly apart from the 77
  // preset on the first.
  SetupCursorFramePair(frames, 30, Point2D{100.0f, 200.0f}, Point2D{48.0f, 48.0f});
  for (const CPrimStretch9& f : frames) {
    EXPECT_FALSE(f.IsHidden());
    EXPECT_FLOAT_EQ(f.x0, 100.0f);
    EXPECT_FLOAT_EQ(f.y1, 248.0f);
    EXPECT_FLOAT_EQ(f.textureWidth, 256.0f);
    for (float slice : f.slices) EXPECT_FLOAT_EQ(slice, 16.0f);
  }
  EXPECT_EQ(frames[0].colour.a, 77) << "the first frame keeps its colour";
  EXPECT_EQ(frames[1].colour.a, 252);
}

// An item icon's sprite: the entry's rectangle from the given corner,
// scaled, shown; the entry's texture only while its index is below the
// sheet's texture count.
TEST_F(WindowSheetTest, ScaledSheetSpritesTakeTheEntrysTextureOnlyWhileItExists) {
  ASSERT_TRUE(CreateLinkTexSet11());
  LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_11);
  // Two textures make 0 and 1 the valid indices; the records below start with texture index 1 and
  // 2, either side of that limit.
  SheetContext textures(2);
  hxgl::HoldTexContext(&set->textureA, textures.context);
  const SpriteSheetRecord inRange{1, 0, 64, 32, 40, 20, 256, 128};
  const SpriteSheetRecord pastCount{2, 0, 0, 0, 40, 20, 256, 128};
  std::memcpy(set->dataA + 7 * sizeof(SpriteSheetRecord), &inRange, sizeof inRange);
  std::memcpy(set->dataA + 8 * sizeof(SpriteSheetRecord), &pastCount, sizeof pastCount);

  CPrimSprt sprite;
  sprite.SetHidden(true);
  // Scale applies to the size only: 40 x 0.8 = 32 and 20 x 0.8 = 16 are added to the corner, while
  // v1 stays (32 + 20) / 128.
  PlaceSheetSpriteScaled(&sprite, WINDOW_SHEET_COMMON, Point2D{100.0f, 50.0f}, 7, 0.8f);
  EXPECT_FALSE(sprite.IsHidden());
  EXPECT_EQ(sprite.texture, &textures.slots[1]);
  EXPECT_FLOAT_EQ(sprite.x0, 100.0f);
  EXPECT_FLOAT_EQ(sprite.y0, 50.0f);
  EXPECT_FLOAT_EQ(sprite.x1, 132.0f);
  EXPECT_FLOAT_EQ(sprite.y1, 66.0f);
  EXPECT_FLOAT_EQ(sprite.u0, 64.0f / 256.0f);
  EXPECT_FLOAT_EQ(sprite.v1, 52.0f / 128.0f);

  // The sprite still holds slot 1 from the call above, so a null texture shows that the old one is
  // dropped, while the rectangle is still set.
  PlaceSheetSpriteScaled(&sprite, WINDOW_SHEET_COMMON, Point2D{0.0f, 0.0f}, 8, 1.0f);
  EXPECT_EQ(sprite.texture, nullptr) << "texture index 2 is past a count of 2";
  EXPECT_FLOAT_EQ(sprite.x1, 40.0f);
  PlaceSheetSpriteScaled(nullptr, WINDOW_SHEET_COMMON, Point2D{}, 7, 1.0f);
  // Must come before the body ends, since the local textures context is destroyed there, ahead of
  // TearDown.
  ReleaseLinkTexSetEntries(LINK_TEX_SET_11);
}

}  // namespace
