/*
 * Checks the pulse curve, sprites placed from either sheet of a two-sheet record, and a picture
 * laid out in tiles. The sheets are built by hand over SheetContext, whose slots have known
 * addresses, so a texture is checked by comparing pointers and no graphics device is needed.
 */
#include "game/ui/sheet_sprites.h"

#include <gtest/gtest.h>

#include "game/ui/prim_sprt.h"
#include "tests/game/ui/sheet_context.h"

namespace {

TEST(PulseAlphaTest, CurveRisesToFullAndFallsBackToTheFloor) {
  struct Case {
    int32_t t;
    int32_t floor;
    int32_t expected;
  };
  // The curve repeats every 100 steps: 150 and -50 both land on the peak at 50. A floor of 125
  // lifts the ends to 125 and leaves the peak at 255.
  const Case cases[] = {
      {0, 0, 0},     {48, 0, 254},  {49, 0, 254},  {50, 0, 255},   {99, 0, 0},
      {0, 125, 125}, {50, 125, 255}, {99, 125, 125}, {49, 125, 254}, {100, 0, 0},
      {150, 0, 255}, {-50, 0, 255},  {25, 0, 131},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PulseAlpha(c.t, c.floor), c.expected) << "t " << c.t << " floor " << c.floor;
  }
}

TEST(PulseAlphaTest, SymmetricAroundThePeak) {
  // Stops at 48 because the middle pair differs by one: 49 gives 254, 50 gives 255.
  for (int32_t t = 1; t <= 48; ++t) EXPECT_EQ(PulseAlpha(t, 0), PulseAlpha(99 - t, 0)) << t;
}

TEST(SheetSpriteTest, EachSheetPlacesItsEntryAtPositionPlusOffset) {
  SheetContext first(4);
  SheetContext second(4);
  SpriteSheetRecord a[2] = {};
  a[1] = {2, 0, 8, 16, 40, 20, 64, 64};
  SpriteSheetRecord b[1] = {};
  b[0] = {3, 0, 0, 0, 10, 30, 32, 32};
  SheetSpriteRecord record;
  record.sheets[0] = {first.context, a, 2};
  record.sheets[1] = {second.context, b, 1};

  CPrimSprt sprite;
  // Left edge 100 + 4 = 104, right edge 104 + 40 = 144; top 50 - 2 = 48, bottom 48 + 20 = 68.
  SetSheetSprite(1, &sprite, {100.0f, 50.0f}, &record, {4.0f, -2.0f});
  EXPECT_FALSE(sprite.IsHidden());
  EXPECT_EQ(sprite.texture, &first.slots[2]);
  EXPECT_FLOAT_EQ(sprite.x0, 104.0f);
  EXPECT_FLOAT_EQ(sprite.y0, 48.0f);
  EXPECT_FLOAT_EQ(sprite.x1, 144.0f);
  EXPECT_FLOAT_EQ(sprite.y1, 68.0f);

  SetSheetSpriteB(0, &sprite, {0.0f, 0.0f}, &record, {1.0f, 1.0f});
  EXPECT_EQ(sprite.texture, &second.slots[3]);
  EXPECT_FLOAT_EQ(sprite.x1, 11.0f);
  EXPECT_FLOAT_EQ(sprite.y1, 31.0f);
}

TEST(SheetSpriteTest, MissingRecordEntryOrTextureGivesNoData) {
  SheetContext textures(2);
  SpriteSheetRecord entries[1] = {};
  entries[0] = {7, 0, 0, 0, 10, 10, 16, 16};  // texture index past the table
  SheetSpriteRecord record;
  record.sheets[0] = {textures.context, entries, 1};

  CPrimSprt sprite;
  SetSheetSprite(0, &sprite, {}, &record, {});
  EXPECT_EQ(sprite.texture, nullptr);

  for (int32_t entry : {-1, 1, 1000}) {
    CPrimSprt missing;
    SetSheetSprite(entry, &missing, {}, &record, {});
    EXPECT_TRUE(missing.IsHidden()) << entry;
  }
  // Only sheets[0] was filled in, so the second sheet has no entry to show.
  CPrimSprt noSheet;
  SetSheetSpriteB(0, &noSheet, {}, &record, {});
  EXPECT_TRUE(noSheet.IsHidden());
  CPrimSprt noRecord;
  SetSheetSprite(0, &noRecord, {}, nullptr, {});
  EXPECT_TRUE(noRecord.IsHidden());
}

TEST(PictureTilesTest, TilesFollowTheGridAndHideBeyondThePicture) {
  SheetContext picture(7);
  CPrimSprt tiles[kPictureTiles];
  LayoutPictureTiles(tiles, picture.context);
  for (int32_t i = 0; i < kPictureTiles; ++i) {
    EXPECT_EQ(tiles[i].IsHidden(), i >= 7) << i;
  }
  EXPECT_EQ(tiles[6].texture, &picture.slots[6]);
  // Five tiles of 256 make a row: tile 6 is row 1, column 1, and tile 4 ends row 0 at 4 * 256 =
  // 1024.
  EXPECT_FLOAT_EQ(tiles[6].x0, 256.0f);
  EXPECT_FLOAT_EQ(tiles[6].y0, 256.0f);
  EXPECT_FLOAT_EQ(tiles[4].x0, 1024.0f);
  EXPECT_FLOAT_EQ(tiles[4].y1, 256.0f);

  LayoutPictureTiles(tiles, nullptr);
  for (const CPrimSprt& tile : tiles) EXPECT_TRUE(tile.IsHidden());
}

}  // namespace
