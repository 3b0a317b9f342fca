// Sprite sheets (texture rectangles, cells, strips, quads, lookups past the
// context) and the texture-slot table on the recording device (the
// start-up textures, slot sheets, releases, the character slots).

#include "game/ui/sprite_sheet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/core/memory/heap_arenas.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/picture_slot_setup.h"
#include "game/ui/texture_slots.h"
#include "game/ui/tiled_background.h"
#include "game/ui/ui_services.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/game/ui/sheet_context.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

using ScopedUiForSheets = ScopedServices<&GetUiServices, &InstallUiServices>;

// Texture 3, with a 64 x 32 rectangle at (16, 32) in a 256 x 128 texture. The far corner is
// therefore (80, 64), which gives u1 = 80 / 256 and v1 = 64 / 128 throughout the tests below.
constexpr SpriteSheetRecord kSheet{3, 0, 16, 32, 64, 32, 256, 128};

TEST(SpriteSheets, ASheetGivesItsTextureItsRectangleAndOneUnitPerTexel) {
  SheetContext holder(4);
  CPrimSprt sprite;
  // With no size passed in, the rectangle's own 64 x 32 is used: 100 + 64 = 164 and 50 + 32 = 82.
  sprite.SetSprite(holder.context, kSheet, 100.0f, 50.0f);
  EXPECT_EQ(sprite.texture, &holder.slots[3]);
  EXPECT_FLOAT_EQ(sprite.u0, 16.0f / 256.0f);
  EXPECT_FLOAT_EQ(sprite.v0, 32.0f / 128.0f);
  EXPECT_FLOAT_EQ(sprite.u1, 80.0f / 256.0f);
  EXPECT_FLOAT_EQ(sprite.v1, 64.0f / 128.0f);
  EXPECT_EQ(sprite.x0, 100.0f);
  EXPECT_EQ(sprite.y0, 50.0f);
  EXPECT_EQ(sprite.x1, 164.0f);
  EXPECT_EQ(sprite.y1, 82.0f);

  // An index equal to the count, or no context: no texture, the rest set.
  SheetContext small(3);
  sprite.SetSprite(small.context, kSheet, 0.0f, 0.0f);
  EXPECT_EQ(sprite.texture, nullptr);
  EXPECT_FLOAT_EQ(sprite.u1, 80.0f / 256.0f);
  SetSpriteTextureAndUV(kSheet, &sprite, nullptr);
  EXPECT_EQ(sprite.texture, nullptr);
  // The flip swaps v0 and v1 and needs no texture, which is null at this point.
  FlipSpriteV(&sprite);
  EXPECT_FLOAT_EQ(sprite.v0, 64.0f / 128.0f);
  EXPECT_FLOAT_EQ(sprite.v1, 32.0f / 128.0f);

  // A record without a texture size describes nothing rather than dividing
  // by zero.
  const SheetUV none = CalcSheetUV(SpriteSheetRecord{0, 0, 4, 4, 8, 8, 0, 0});
  EXPECT_EQ(none.u0, 0.0f);
  EXPECT_EQ(none.v1, 0.0f);
}

TEST(SpriteSheets, StretchesTakeTheSheetsTextureAndRectangleAtTheirOwnSize) {
  SheetContext holder(4);
  CPrimStretch3 three;
  // The size comes from the last argument and not from the sheet's 64 x 32: 10 + 200 = 210 and 20
  // + 24 = 44. Only the texture coordinates follow the record.
  SetStretchFromSheet(kSheet, &three, holder.context, Point2D{10.0f, 20.0f}, Point2D{200.0f, 24.0f});
  EXPECT_EQ(three.texture, &holder.slots[3]);
  EXPECT_FLOAT_EQ(three.u0, 16.0f / 256.0f);
  EXPECT_FLOAT_EQ(three.v0, 32.0f / 128.0f);
  EXPECT_FLOAT_EQ(three.u1, 80.0f / 256.0f);
  EXPECT_FLOAT_EQ(three.v1, 64.0f / 128.0f);
  EXPECT_EQ(three.x0, 10.0f);
  EXPECT_EQ(three.y0, 20.0f);
  EXPECT_EQ(three.x1, 210.0f);
  EXPECT_EQ(three.y1, 44.0f);

  CPrimStretch9 nine;
  SetStretchFromSheet(kSheet, &nine, holder.context, Point2D{-4.0f, 8.0f}, Point2D{96.0f, 48.0f});
  EXPECT_EQ(nine.texture, &holder.slots[3]);
  EXPECT_FLOAT_EQ(nine.u0, 16.0f / 256.0f) << "the texture origin";
  EXPECT_FLOAT_EQ(nine.v0, 32.0f / 128.0f);
  EXPECT_EQ(nine.x0, -4.0f);
  EXPECT_EQ(nine.y1, 56.0f);
  EXPECT_EQ(nine.x1, 92.0f);

  // Only the texture rectangle: the origin and the far corner in the
  // stored-only pair; texture and rectangle untouched.
  CPrimStretch9 bare;
  CalcSpriteUVFromSheet(kSheet, &bare);
  EXPECT_FLOAT_EQ(bare.u0, 16.0f / 256.0f);
  EXPECT_FLOAT_EQ(bare.v0, 32.0f / 128.0f);
  EXPECT_FLOAT_EQ(bare.unusedScale[0], 80.0f / 256.0f);
  EXPECT_FLOAT_EQ(bare.unusedScale[1], 64.0f / 128.0f);
  EXPECT_EQ(bare.texture, nullptr);
  EXPECT_EQ(bare.x1, CPrimStretch9{}.x1);

  SheetContext small(3);
  // Both stretches still hold a texture from the calls above, so the null results show that a
  // failed lookup clears the old pointer instead of leaving it.
  SetStretchFromSheet(kSheet, &nine, small.context, Point2D{}, Point2D{});
  EXPECT_EQ(nine.texture, nullptr) << "an index past the count";
  SetStretchFromSheet(kSheet, &three, nullptr, Point2D{}, Point2D{});
  EXPECT_EQ(three.texture, nullptr);
}

TEST(SpriteSheets, CellsStripsAndSizedRectangles) {
  // 100 x 40 at (10, 20) in a 200 x 100 texture; 3 columns after trimming
  // 10: cells 30 x 40.
  const SpriteSheetRecord sheet{0, 0, 10, 20, 100, 40, 200, 100};
  struct Case {
    int32_t cell;
    float u0, v0;
  };
  // Cells count along the row first and then down. Cell 2 starts at 10 + 2 * 30 = 70; cell 4 is
  // column 1 of row 1, so it starts at 10 + 30 = 40 across and 20 + 40 = 60 down.
  const Case cases[] = {{0, 10.0f / 200, 20.0f / 100}, {2, 70.0f / 200, 20.0f / 100}, {4, 40.0f / 200, 60.0f / 100}};
  for (const Case& c : cases) {
    const SheetUV uv = CalcSheetCellUV(sheet, 3, c.cell, 10, 0);
    EXPECT_FLOAT_EQ(uv.u0, c.u0) << c.cell;
    EXPECT_FLOAT_EQ(uv.v0, c.v0) << c.cell;
    EXPECT_FLOAT_EQ(uv.u1 - uv.u0, 30.0f / 200) << c.cell;
    EXPECT_FLOAT_EQ(uv.v1 - uv.v0, 40.0f / 100) << c.cell;
  }
  SheetContext holder(1);
  CPrimSprt sprite;
  // Four columns with nothing trimmed make each cell 100 / 4 = 25 wide, and the sprite takes the
  // cell's own size of 25 x 40.
  SetSpriteCellSized(sheet, holder.context, &sprite, 4, 1, 0, 0, Point2D{5, 6});
  EXPECT_EQ(sprite.texture, &holder.slots[0]);
  EXPECT_EQ(sprite.x1, 5.0f + 25.0f);
  EXPECT_EQ(sprite.y1, 6.0f + 40.0f);
  // Here the caller gives the size, so the edges are 1 + 7 = 8 and 2 + 8 = 10 whatever the cell
  // measures; only the texture coordinates come from the cell.
  SetSpriteCellAt(sheet, holder.context, &sprite, 1, 10, 0, Point2D{1, 2}, Point2D{7, 8});
  EXPECT_FLOAT_EQ(sprite.u0, 40.0f / 200);
  EXPECT_EQ(sprite.x1, 8.0f);
  EXPECT_EQ(sprite.y1, 10.0f);
  SetSpriteRectFromSheetStrip(Point2D{0, 0}, &sprite, sheet, 3);
  EXPECT_EQ(sprite.x1, 33.0f);  // 100 div 3
  // A strip of zero parts keeps the whole width of 100 and must not divide by zero.
  SetSpriteRectFromSheetStrip(Point2D{0, 0}, &sprite, sheet, 0);
  EXPECT_EQ(sprite.x1, 100.0f);
  // The drawn size leaves the texture coordinates alone: the sprite ends at 2 + 10 = 12, yet u1
  // still covers the full rectangle, (10 + 100) / 200.
  SetSpriteFromSheetSized(sheet, &sprite, Point2D{2, 2}, holder.context, Point2D{10, 10});
  EXPECT_EQ(sprite.x1, 12.0f);
  EXPECT_FLOAT_EQ(sprite.u1, 110.0f / 200);
}

TEST(SpriteSheets, QuadsTakeTheSheetsCornersAndCoordinates) {
  SheetContext holder(4);
  CPrimQuad quad;
  SetSpriteFromSheet(&quad, holder.context, Point2D{100, 50}, kSheet);
  EXPECT_EQ(quad.texture, &holder.slots[3]);
  // Corner order is top left, top right, bottom left, bottom right. The texture coordinates use
  // the same order, so a change to one has to be made to the other or the picture is drawn
  // twisted.
  const Point2D corners[4] = {{100, 50}, {164, 50}, {100, 82}, {164, 82}};
  const Point2D uv[4] = {{16.0f / 256, 32.0f / 128}, {80.0f / 256, 32.0f / 128}, {16.0f / 256, 64.0f / 128},
                         {80.0f / 256, 64.0f / 128}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quad.positions[i].x, corners[i].x) << i;
    EXPECT_EQ(quad.positions[i].y, corners[i].y) << i;
    EXPECT_FLOAT_EQ(quad.texcoords[i].x, uv[i].x) << i;
    EXPECT_FLOAT_EQ(quad.texcoords[i].y, uv[i].y) << i;
  }
  // Texture and corner coordinates only: the corners stay put.
  CPrimQuad textured;
  const Point2D before = textured.positions[3];
  SetSpriteTextureFromSheet(kSheet, &textured, holder.context);
  EXPECT_EQ(textured.texture, &holder.slots[3]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(textured.texcoords[i].x, uv[i].x) << i;
    EXPECT_FLOAT_EQ(textured.texcoords[i].y, uv[i].y) << i;
  }
  EXPECT_EQ(textured.positions[3].x, before.x);
  EXPECT_EQ(textured.positions[3].y, before.y);
  SheetContext small(3);
  SetSpriteTextureFromSheet(kSheet, &textured, small.context);
  EXPECT_EQ(textured.texture, nullptr) << "an index equal to the count";
  SetSpriteTextureFromSheet(kSheet, &textured, nullptr);
  EXPECT_EQ(textured.texture, nullptr);

  // Without a context the texture is cleared but the corners are still placed, at the given 10 x
  // 20 and not at the sheet's 64 x 32.
  SetQuadFromSheetSized(&quad, kSheet, nullptr, Point2D{0, 0}, Point2D{10, 20});
  EXPECT_EQ(quad.texture, nullptr);
  EXPECT_EQ(quad.positions[3].x, 10.0f);
  EXPECT_EQ(quad.positions[3].y, 20.0f);
}

TEST(SpriteSheets, TexturesFromMemoryGoThroughTheFilteredCreator) {
  ScopedUiForSheets ui;
  // Static so that the lambda below can count without capturing anything. It is set to zero
  // separately because the initialiser runs only once in the process, even if the test is
  // repeated.
  static int calls = 0;
  calls = 0;
  ui->createTexContext = [](const void*, uint32_t size) -> hxgl::CDX9TexContext* {
    // A request of zero bytes that got this far would add 100, so it could not pass for a proper
    // call. The count stays at 1, which shows that the empty block is turned down before the
    // creator is asked.
    calls += size > 0 ? 1 : 100;
    return nullptr;
  };
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(CreateTexContextFromMemory(bytes, 4), nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(CreateTexContextFromMemory(bytes, 0), nullptr);
  // No archive holds the file here: nothing is asked of the creator.
  EXPECT_EQ(LoadTextureFromMemory(26341), nullptr);
  EXPECT_EQ(calls, 1);
}

TEST(SpriteSheets, AMenuBackgroundWithoutItsPictureHidesItsTilesInBlendModeThree) {
  CPrimSprt tiles[kTiledBackgroundTiles];
  // The tiles start with 0xC in the four blend bits, so finding 3 there afterwards proves that the
  // mode was written even though no picture was loaded.
  for (CPrimSprt& tile : tiles) tile.header = 0x00C00000u;  // another blend mode
  hxgl::CDX9TexContext* held = nullptr;
  LoadMenuBackground(tiles, &held, 26392);
  EXPECT_EQ(held, nullptr);
  for (const CPrimSprt& tile : tiles) {
    EXPECT_EQ(tile.header & 0x00F00000u, 0x00300000u);
    EXPECT_TRUE(tile.IsHidden());
  }
}

// Gives each slot test a live device and a program heap of 4 MiB. The table itself is left to the
// test, since several check what happens before it exists.
class TextureSlotTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr uint32_t kArenaBytes = 4u << 20;
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(heap_.ok());
  }
  // The table goes first, while the device that made its textures is still there. The heap is a
  // member and is destroyed only after TearDown, so the table's memory can still be given back to
  // it.
  void TearDown() override {
    FreeTextureSlotTableObject();
    GfxDeviceTest::TearDown();
  }
  ScopedProgramHeap heap_{kArenaBytes};
};

// The slot table beside a render queue whose blocks capture the 2D list.
class TextureSlotQueueTest : public TextureSlotTest {
 protected:
  // Order matters here. The draw list must exist before it is installed as the overlay that the
  // queue captures, and the slot heap is set up on the work block before the queue is created and
  // allocates its buffers. The textures come last, on a complete set of services.
  void SetUp() override {
    TextureSlotTest::SetUp();
    ASSERT_TRUE(Create2DDrawList());
    renderFrame_->overlay = GetDrawList();
    work_ = std::make_unique<uint8_t[]>(kWorkArenaSize);
    ASSERT_TRUE(GetProgramHeap().slot.Setup(work_.get(), &GetProgramHeap().heap));
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    queue_->AllocBuffers();
    ASSERT_TRUE(CreateTextureSlotTableObject());
    ASSERT_TRUE(SetupTextureSlotTextures());
  }
  // Undoes SetUp in reverse: the table first, then the queue, the draw list and the slot heap.
  // Some tests have already freed the table or the queue themselves, and the base class frees the
  // table once more, so these calls have to accept that nothing is left.
  void TearDown() override {
    FreeTextureSlotTableObject();
    DestroyRenderQueue();
    DestroyDrawList();
    GetProgramHeap().slot.Release();
    TextureSlotTest::TearDown();
  }
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> renderFrame_;
  // Backs the program heap's slot part, so it has to outlive the Release call in TearDown; as a
  // member it does.
  std::unique_ptr<uint8_t[]> work_;
  RenderQueue* queue_ = nullptr;
};

// Each picture slot set makes its slots' textures with their sizes; the
// way-of-life set makes as many as asked, never past the last slot.
TEST_F(TextureSlotTest, PictureSlotSetsMakeTheirSlots) {
  EXPECT_FALSE(SetupPictureSlots(PICTURE_SLOT_SET_CASTLE)) << "no table";
  ASSERT_TRUE(CreateTextureSlotTableObject());
  const TextureSlotTable* table = GetTextureSlotTable();
  struct Case {
    PICTURE_SLOT_SET_ID set;
    int32_t count;
    int32_t first, last;
    uint32_t imageWidth, imageHeight, textureWidth, textureHeight;
  };
  // The slot range is inclusive. The count matters only for the way-of-life set: 3 gives slots 32
  // to 34, 40 and INT32_MAX stop at slot 46, and 0 makes none, written as a last slot before the
  // first. The other sets pass 0 and still make all their slots.
  const Case cases[] = {
      {PICTURE_SLOT_SET_WIDE_PANEL, 0, 14, 14, 480, 236, 512, 256},
      {PICTURE_SLOT_SET_PORTRAITS, 0, 14, 25, 128, 180, 128, 256},
      {PICTURE_SLOT_SET_RESIDENCE, 0, 30, 30, 344, 268, 512, 512},
      {PICTURE_SLOT_SET_LIFE_TITLE, 0, 31, 31, 556, 96, 1024, 128},
      {PICTURE_SLOT_SET_WAY_OF_LIFE, 3, 32, 34, 600, 128, 1024, 128},
      {PICTURE_SLOT_SET_WAY_OF_LIFE, 40, 32, 46, 600, 128, 1024, 128},
      {PICTURE_SLOT_SET_WAY_OF_LIFE, INT32_MAX, 32, 46, 600, 128, 1024, 128},
      {PICTURE_SLOT_SET_WAY_OF_LIFE, 0, 32, 31, 600, 128, 1024, 128},
      {PICTURE_SLOT_SET_SMALL_PICTURE, 0, 34, 34, 256, 128, 256, 128},
      {PICTURE_SLOT_SET_CASTLE, 0, 35, 35, 512, 320, 512, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << c.set << " count " << c.count);
    // Empties the slots of the case before, or they would be taken for slots made by this set. The
    // first fourteen belong to the start-up textures and are not touched by the picture sets.
    for (int32_t slot = kTextureSlotsWithTextures; slot < kTextureSlotCount; ++slot) ReleaseTextureSlot(slot);
    ASSERT_TRUE(SetupPictureSlots(c.set, c.count));
    for (int32_t slot = kTextureSlotsWithTextures; slot < kTextureSlotCount; ++slot) {
      const TextureSlot& s = table->slots[slot];
      const bool made = slot >= c.first && slot <= c.last;
      EXPECT_EQ(s.texture != nullptr && s.context != nullptr, made) << slot;
      if (!made) continue;
      EXPECT_EQ(s.imageWidth, c.imageWidth);
      EXPECT_EQ(s.imageHeight, c.imageHeight);
      EXPECT_EQ(s.textureWidth, c.textureWidth);
      EXPECT_EQ(s.textureHeight, c.textureHeight);
    }
  }
  EXPECT_FALSE(SetupPictureSlots(PICTURE_SLOT_SET_COUNT));
}

// The life-title and way-of-life pictures are asked for by id in their
// slots; a way-of-life slot without its texture asks for nothing, and the
// release gives back only the two way-of-life slots that hold a texture.
TEST_F(TextureSlotTest, LifeTitleAndWayOfLifePicturesUseTheirSlots) {
  ASSERT_TRUE(CreateTextureSlotTableObject());
  TextureSlotTable* table = GetTextureSlotTable();
  SetLifeTitlePicture(7);
  EXPECT_EQ(table->slots[kLifeTitlePictureSlot].resourceId, 29452 + 7);
  // 256 is out of range and falls back to the first picture. Added to the base it would give 29452
  // + 256 = 29708, which is already the first way-of-life picture.
  SetLifeTitlePicture(256);
  EXPECT_EQ(table->slots[kLifeTitlePictureSlot].resourceId, 29452);
  // Unlike the life title, which took its id above without having a texture, a way-of-life slot
  // accepts a request only once its texture exists.
  SetWayoflifePicture(0, 5);
  EXPECT_EQ(table->slots[32].resourceId, -1) << "no texture yet";

  // Three slots are made although only 32 and 33 are used, so that slot 34 can show that index 2
  // is refused and that the release passes it by.
  ASSERT_TRUE(SetupPictureSlots(PICTURE_SLOT_SET_WAY_OF_LIFE, 3));
  SetWayoflifePicture(0, 5);
  SetWayoflifePicture(1, 100);
  SetWayoflifePicture(2, 9);
  SetWayoflifePicture(-1, 9);
  EXPECT_EQ(table->slots[32].resourceId, 29708 + 5);
  EXPECT_EQ(table->slots[33].resourceId, 29708) << "past the last way of life: the first picture";
  EXPECT_EQ(table->slots[34].resourceId, -1) << "only two slots belong to the ways of life";
  ReleaseWayoflifePictures();
  EXPECT_FALSE(IsTextureSlotFilled(32));
  EXPECT_FALSE(IsTextureSlotFilled(33));
  EXPECT_EQ(table->slots[32].resourceId, -1);
  EXPECT_TRUE(IsTextureSlotFilled(34));
  ReleaseWayoflifePictures();  // nothing left to give back
  EXPECT_TRUE(IsTextureSlotFilled(34));
}

TEST_F(TextureSlotTest, StartUpMakesTheFirstFourteenSlotsAndTheStagingBlock) {
  EXPECT_EQ(GetTextureSlotTable(), nullptr);
  EXPECT_FALSE(IsTextureSlotFilled(0)) << "no table";
  // Creating the table only clears the slots, with -1 for no resource and no character. The
  // textures and the staging block come from the separate set-up call.
  ASSERT_TRUE(CreateTextureSlotTableObject());
  TextureSlotTable* table = GetTextureSlotTable();
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(IsTextureSlotFilled(0)) << "slots are cleared, textures come next";
  ASSERT_TRUE(SetupTextureSlotTextures());
  for (int32_t slot = 0; slot < kTextureSlotCount; ++slot) {
    EXPECT_EQ(IsTextureSlotFilled(slot), slot < kTextureSlotsWithTextures) << slot;
    EXPECT_EQ(table->slots[slot].resourceId, -1) << slot;
    EXPECT_EQ(table->slots[slot].characterId, -1) << slot;
  }
  EXPECT_EQ(table->stagingCapacity, kTextureStagingBytes);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table->staging) % 16, 0u);
  EXPECT_EQ(table->slots[12].imageWidth, 320u);
  EXPECT_EQ(table->slots[12].textureHeight, 256u);

  SpriteSheetRecord sheet;
  hxgl::CDX9TexContext* context = GetTextureSlotSheet(&sheet, 0);
  ASSERT_NE(context, nullptr);
  // A slot's context has the texture's embedded slot as its entry 0, which is how sprites built
  // from the slot's sheet find their texture.
  EXPECT_EQ(context->GetSlot(0), &table->slots[0].texture->slot);
  // The sheet covers the image and not the whole texture: 388 texels of a 512 wide texture, so u1
  // is 388 / 512 and the unused margin is never drawn.
  EXPECT_EQ(sheet.width, 388);
  EXPECT_EQ(sheet.height, 64);
  EXPECT_FLOAT_EQ(CalcSheetUV(sheet).u1, 388.0f / 512.0f);
  EXPECT_EQ(GetTextureSlotSheet(&sheet, 20), nullptr) << "no texture past slot 13";
  EXPECT_EQ(GetTextureSlotSheet(&sheet, kTextureSlotCount), nullptr);
  EXPECT_TRUE(CreateTextureSlotTableObject()) << "a second call keeps the table";
  EXPECT_EQ(GetTextureSlotTable(), table);
}

TEST_F(TextureSlotTest, ReleasingASlotKeepsItsCharacterAndCharacterSlotsShowTheRenderer) {
  ASSERT_TRUE(CreateTextureSlotTableObject());
  ASSERT_TRUE(SetupTextureSlotTextures());
  TextureSlotTable* table = GetTextureSlotTable();
  ScopedUiForSheets ui;
  // Static because the lambda installed below captures nothing and can reach the context only this
  // way.
  static hxgl::CDX9TexContext* renderer = nullptr;
  SheetContext rendered(1);
  renderer = rendered.context;
  ui->characterImageContext = []() { return renderer; };

  // A character id in slot 4 redirects its sheet to the renderer's context, with the image size
  // standing in for the texture size. Slot 2 gets the same id and keeps its own context.
  table->slots[4].characterId = 12;
  SpriteSheetRecord sheet;
  EXPECT_EQ(GetTextureSlotSheet(&sheet, 4), renderer);
  EXPECT_EQ(sheet.textureWidth, 196) << "the renderer draws at the image's size";
  EXPECT_EQ(sheet.textureHeight, 256);
  table->slots[2].characterId = 12;
  EXPECT_EQ(GetTextureSlotSheet(&sheet, 2), table->slots[2].context) << "only slots 4 and 5";

  table->slots[4].resourceId = 26700;
  table->slots[4].ready = 1;
  hxgl::CDX9Texture* pinned = table->slots[4].texture;
  // The extra reference keeps the texture alive for the check. Release returns the references
  // left, so 0 after the slot's release means that the slot had let go and this was the last one.
  // The later tests count in the same way.
  pinned->AddRef();
  ReleaseTextureSlot(4);
  EXPECT_EQ(pinned->Release(), 0) << "the slot's texture reference was dropped";
  EXPECT_EQ(table->slots[4].characterId, 12);
  EXPECT_EQ(table->slots[4].resourceId, -1);
  EXPECT_EQ(table->slots[4].imageWidth, 0u);
  EXPECT_EQ(table->slots[4].textureWidth, 0u);
  EXPECT_EQ(table->slots[4].ready, 0);
  EXPECT_FALSE(IsTextureSlotFilled(4));

  // A slot can be given a texture of its own later.
  EXPECT_TRUE(LoadTextureSlot(1, 20, 64, 32, 64, 32));
  EXPECT_TRUE(IsTextureSlotFilled(20));
  EXPECT_FALSE(LoadTextureSlot(1, kTextureSlotCount, 64, 32, 64, 32));
  FreeTextureSlotTableObject();
  EXPECT_EQ(GetTextureSlotTable(), nullptr);
  EXPECT_FALSE(LoadTextureSlot(1, 20, 64, 32, 64, 32)) << "no table";
}

TEST_F(TextureSlotTest, ReleasedTexturesGoAndAHeldContextNoLongerReachesThem) {
  ASSERT_TRUE(CreateTextureSlotTableObject());
  ASSERT_TRUE(SetupTextureSlotTextures());
  TextureSlotTable* table = GetTextureSlotTable();
  SpriteSheetRecord sheet;
  hxgl::CDX9TexContext* held = GetTextureSlotSheet(&sheet, 3);
  ASSERT_NE(held, nullptr);
  // Stands for a user that still holds the context after the slot is released. The release has to
  // empty the context's entry as well, or the holder would follow a pointer into a freed texture.
  held->AddRef();
  hxgl::CDX9Texture* pinned = table->slots[3].texture;
  pinned->AddRef();
  ReleaseTextureSlot(3);
  EXPECT_EQ(held->GetSlot(0), nullptr) << "the held context pointed into a released texture";
  EXPECT_EQ(SheetTexture(held, sheet), nullptr);
  // DropRef returns the count from before the drop, unlike the texture's Release, so 1 means that
  // the last reference is gone and the caller must destroy the context.
  if (held->DropRef() == 1) held->Destroy();
  EXPECT_EQ(pinned->Release(), 0) << "the slot's reference was dropped";
}

TEST_F(TextureSlotQueueTest, ASlotTextureStaysWhileQueuedCopiesOfItsSpritesCanBeDrawn) {
  RenderQueue* queue = queue_;
  TextureSlotTable* table = GetTextureSlotTable();

  // A picture whose 2D layer shows a sprite of slot 3, held by the drawer.
  CPrimSprt sprite;
  SpriteSheetRecord sheet;
  sprite.SetSprite(GetTextureSlotSheet(&sheet, 3), sheet, 0, 0);
  hxgl::CDX9Texture* texture = table->slots[3].texture;
  ASSERT_EQ(sprite.texture, &texture->slot);
  // One frame's path: open a block, put the sprite in the 2D list, copy the list into the block,
  // close the block, and let the drawer take the finished picture. From here the block holds a
  // copy of the sprite with its raw texture pointer.
  ASSERT_TRUE(queue->BeginFrameBuffer());
  ASSERT_TRUE(PushDrawEntry(&sprite, &sprite + 1, 0));
  queue->CaptureOverlay();
  queue->EndFrameBuffer();
  ASSERT_TRUE(queue->TryAcquirePicture());

  texture->AddRef();
  // The slot is empty at once, but its reference moves to the retired list because the copy can
  // still be drawn. With the test's reference gone, the 1 that Release reports is the list's.
  ReleaseTextureSlot(3);
  EXPECT_FALSE(IsTextureSlotFilled(3));
  EXPECT_EQ(texture->Release(), 1) << "the queued copy's texture went with its slot";
  EXPECT_EQ(CountRetiredSlotTextures(), 1);
  queue->ReleasePicture();
  // The picture can still be taken again after a hand-over; the texture
  // goes once every block has been written again.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(queue->BeginFrameBuffer());
    queue->EndFrameBuffer();
    ASSERT_TRUE(queue->TryAcquirePicture());
    queue->ReleasePicture();
    CollectRetiredSlotTextures();
    EXPECT_EQ(CountRetiredSlotTextures(), 1) << i;
  }
  // The third block written since the release. The two in the loop left the texture retired; this
  // one overwrites the last block that could still hold the copy, so the next collection frees it.
  ASSERT_TRUE(queue->BeginFrameBuffer());
  queue->EndFrameBuffer();
  CollectRetiredSlotTextures();
  EXPECT_EQ(CountRetiredSlotTextures(), 0);

  // Without a render queue nothing can hold a copy: a texture goes at once.
  DestroyRenderQueue();
  hxgl::CDX9Texture* other = table->slots[2].texture;
  other->AddRef();
  ReleaseTextureSlot(2);
  EXPECT_EQ(CountRetiredSlotTextures(), 0);
  EXPECT_EQ(other->Release(), 0);
}

// Retired while no block is open: the next block may still capture a
// sprite queued before, and keeps the texture until it is written again.
TEST_F(TextureSlotQueueTest, ATextureRetiredBetweenBlocksStaysForTheNextBlocksCapture) {
  RenderQueue* queue = queue_;
  CPrimSprt sprite;
  SpriteSheetRecord sheet;
  sprite.SetSprite(GetTextureSlotSheet(&sheet, 3), sheet, 0, 0);
  hxgl::CDX9Texture* texture = GetTextureSlotTable()->slots[3].texture;
  texture->AddRef();
  // The sprite is queued before any block is open, so at the time of the release no block contains
  // it yet. Judging only by the blocks already written would free the texture just before the
  // capture below copies its pointer.
  ASSERT_TRUE(PushDrawEntry(&sprite, &sprite + 1, 0));
  ReleaseTextureSlot(3);
  ASSERT_TRUE(queue->BeginFrameBuffer());
  queue->CaptureOverlay();
  queue->EndFrameBuffer();
  CollectRetiredSlotTextures();
  EXPECT_EQ(CountRetiredSlotTextures(), 1);
  EXPECT_EQ(texture->Release(), 1) << "the captured copy's texture went";
}

TEST_F(TextureSlotQueueTest, ShutdownLetsGoOfTexturesStillRetired) {
  RenderQueue* queue = queue_;
  CPrimSprt sprite;
  ASSERT_TRUE(queue->BeginFrameBuffer());
  ASSERT_TRUE(PushDrawEntry(&sprite, &sprite + 1, 0));
  queue->CaptureOverlay();
  queue->EndFrameBuffer();
  hxgl::CDX9Texture* texture = GetTextureSlotTable()->slots[0].texture;
  texture->AddRef();
  // More releases than the list keeps: the copies no picture holds go, and
  // with them the textures only they could reach.
  for (int32_t i = 0; i < kRetiredSlotTextureCapacity + 3; ++i) {
    ASSERT_TRUE(LoadTextureSlot(1, 0, 8, 8, 8, 8));
  }
  EXPECT_LE(CountRetiredSlotTextures(), kRetiredSlotTextureCapacity);
  EXPECT_EQ(texture->Release(), 0) << "the first texture waited for no one any more";
  EXPECT_GT(CountRetiredSlotTextures(), 0);
  // Freeing the table also empties the retired list, whatever the blocks still contain, so no
  // texture is left over after shutdown.
  FreeTextureSlotTableObject();
  EXPECT_EQ(CountRetiredSlotTextures(), 0);
}

// The list full while the drawer holds a picture whose copies reach every
// kept texture: the stepping thread waits for the picture to go back
// instead of freeing a texture that may be drawn at that moment; the
// drawing thread itself (not drawing while it retires) lets the oldest go.
TEST_F(TextureSlotQueueTest, AFullRetireListWaitsForThePictureTheDrawerHolds) {
  RenderQueue* queue = queue_;
  TextureSlotTable* table = GetTextureSlotTable();

  // Publishes one picture whose only sprite shows the texture that slot 0 has at the time of the
  // call. A failed ASSERT leaves just this lambda, and the test goes on.
  const auto publishSpriteOfSlot0 = [&]() {
    CPrimSprt sprite;
    SpriteSheetRecord sheet;
    sprite.SetSprite(GetTextureSlotSheet(&sheet, 0), sheet, 0, 0);
    ASSERT_TRUE(queue->BeginFrameBuffer());
    ASSERT_TRUE(PushDrawEntry(&sprite, &sprite + 1, 0));
    queue->CaptureOverlay();
    queue->EndFrameBuffer();
  };
  publishSpriteOfSlot0();
  hxgl::CDX9Texture* texture = table->slots[0].texture;
  texture->AddRef();
  // The picture stays taken until ReleasePicture, and this thread counts as the drawing one. The
  // loads therefore run on a second thread, which is the one expected to wait.
  ASSERT_TRUE(queue->TryAcquirePicture()) << "this thread draws";

  std::atomic<int32_t> loads{0};
  std::atomic<bool> done{false};
  std::thread stepper([&]() {
    // Each load retires one texture, so the first kRetiredSlotTextureCapacity loads fill the list
    // and the next one has to wait for room.
    for (int32_t i = 0; i < kRetiredSlotTextureCapacity + 3; ++i) {
      if (LoadTextureSlot(1, 0, 8, 8, 8, 8)) loads.fetch_add(1);
    }
    done.store(true);
  });
  // The deadline ends the polling if the loads never get that far, so the test fails on the checks
  // below instead of looping forever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done.load() && loads.load() < kRetiredSlotTextureCapacity && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Gives the second thread time to go on wrongly; checked at once, a load that did not wait could
  // look the same as one that does.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load()) << "the step went on while the held picture could reach every kept texture";
  EXPECT_EQ(loads.load(), kRetiredSlotTextureCapacity);
  EXPECT_EQ(CountRetiredSlotTextures(), kRetiredSlotTextureCapacity);
  texture->AddRef();
  // Three references at this point: the retired list's and two of the test's. Dropping one leaves
  // 2; a result of 1 would mean that the list had let go of a texture still being drawn.
  EXPECT_EQ(texture->Release(), 2) << "the drawn picture's texture was freed";
  // Has to come before the join, because the second thread is waiting for exactly this and would
  // otherwise never finish.
  queue->ReleasePicture();
  stepper.join();
  EXPECT_EQ(loads.load(), kRetiredSlotTextureCapacity + 3);
  EXPECT_LT(CountRetiredSlotTextures(), kRetiredSlotTextureCapacity);
  EXPECT_EQ(texture->Release(), 0) << "once given back, the picture's copies no longer keep it";

  // On the drawing thread the held picture is not being drawn while it
  // retires: the oldest entry goes and nothing waits.
  publishSpriteOfSlot0();
  // The same thread now holds the picture and retires the textures. Waiting would be waiting for
  // itself, so the full list drops its oldest entry each time and stays at its capacity.
  ASSERT_TRUE(queue->TryAcquirePicture());
  for (int32_t i = 0; i < kRetiredSlotTextureCapacity + 3; ++i) {
    ASSERT_TRUE(LoadTextureSlot(1, 0, 8, 8, 8, 8));
  }
  EXPECT_EQ(CountRetiredSlotTextures(), kRetiredSlotTextureCapacity);
  queue->ReleasePicture();
  FreeTextureSlotTableObject();
  EXPECT_EQ(CountRetiredSlotTextures(), 0);
}

TEST_F(TextureSlotTest, ASecondSetUpReplacesTheFirstsTexturesAndBlock) {
  ASSERT_TRUE(CreateTextureSlotTableObject());
  ASSERT_TRUE(SetupTextureSlotTextures());
  TextureSlotTable* table = GetTextureSlotTable();
  // Taken after the first set-up, so an equal figure after the second shows that the old staging
  // block was returned when the new one was allocated.
  const uint32_t freeAfterFirst = GetProgramHeap().heap.GetFreeBytes();
  hxgl::CDX9Texture* first = table->slots[0].texture;
  hxgl::CDX9TexContext* firstContext = table->slots[0].context;
  // The references also keep the old objects from being freed, so the new texture cannot come to
  // lie at the same address and the pointer comparison below means something.
  first->AddRef();
  firstContext->AddRef();
  ASSERT_TRUE(SetupTextureSlotTextures());
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeAfterFirst) << "the first staging block leaked";
  EXPECT_NE(table->slots[0].texture, first);
  EXPECT_EQ(firstContext->DropRef(), 1) << "the first context leaked";
  firstContext->Destroy();
  EXPECT_EQ(first->Release(), 0) << "the first texture leaked";
}

TEST_F(TextureSlotTest, ATextureMadeForASlotKeepsTheRequestWaitingInIt) {
  ASSERT_TRUE(CreateTextureSlotTableObject());
  TextureSlotTable* table = GetTextureSlotTable();
  // A request can be in the slot before its texture is made. Making the texture must leave the
  // request alone, unlike ReleaseTextureSlot, which sets the resource id back to -1.
  table->slots[30].resourceId = 26700;
  table->slots[30].characterId = 5;
  table->slots[30].state = 1;
  ASSERT_TRUE(LoadTextureSlot(1, 30, 64, 32, 64, 32));
  EXPECT_EQ(table->slots[30].resourceId, 26700);
  EXPECT_EQ(table->slots[30].characterId, 5);
  EXPECT_EQ(table->slots[30].state, 1);
  ASSERT_TRUE(LoadTextureSlot(1, 30, 128, 32, 128, 32)) << "and again, over its own texture";
  EXPECT_EQ(table->slots[30].resourceId, 26700);
  EXPECT_EQ(table->slots[30].imageWidth, 128u);
}

TEST_F(TextureSlotTest, ARenderTextureRecordGetsOneFreshTarget) {
  hxgl::CDX9Texture* record[kRenderTextureReferences] = {};
  // Every entry starts with a texture of its own, so the test can see that the call releases them
  // all and fills only entry 0.
  for (hxgl::CDX9Texture*& texture : record) texture = device_->CreateTexture(4, 4, 1);
  hxgl::CDX9Texture* kept = record[2];
  kept->AddRef();
  ASSERT_TRUE(CreateRenderTexture(record, 1, 32, 16));
  ASSERT_NE(record[0], nullptr);
  EXPECT_NE(record[0]->LevelSurface(0), nullptr) << "a render target";
  for (int32_t i = 1; i < kRenderTextureReferences; ++i) EXPECT_EQ(record[i], nullptr) << i;
  EXPECT_EQ(kept->Release(), 0) << "the record's reference was dropped";
  // The failing call still clears the record: the 32 x 16 target made above is released too, so a
  // caller cannot count on keeping the old target when this returns false.
  EXPECT_FALSE(CreateRenderTexture(record, 1, 0, 0)) << "no texture of no size";
  EXPECT_EQ(record[0], nullptr);
}

}  // namespace
