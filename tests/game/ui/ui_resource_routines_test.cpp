/*
 * Checks the routines through which the UI asks for pictures and changes primitives. A request
 * writes a resource id into a slot of the texture slot table and clears the slot's ready byte; no
 * loader runs here, so the tests set that byte themselves. For glyphs, a two-byte text is decoded
 * to a page, the page gives a sheet id, and that id goes into the glyph page slot unless the
 * holder of the pages exists. The primitive routines use no table and work directly on the objects
 * passed in.
 */
#include "game/ui/ui_resource_routines.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/glyph_pages.h"
#include "game/ui/prim_line.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"
#include "tests/game/ui/sheet_context.h"
#include "tests/game/ui/slot_table_device_fixture.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// ----------------------------------------------------------- resource slots ---

class UiResourceSlotRequests : public SlotTableDeviceTest {};

// n selects slot 32 + n, and pictures 0 to 99 are added to 29708, so picture 99 gives 29807. A
// picture outside that range counts as 0.
TEST_F(UiResourceSlotRequests, SlotPicturesAskForTheirIdsOnlyInSetUpSlots) {
  ASSERT_TRUE(LoadTextureSlot(1, &table_, 32, 64, 32, 64, 32));
  ASSERT_TRUE(LoadTextureSlot(1, &table_, 33, 64, 32, 64, 32));
  struct Case {
    int32_t n, picture;
    int32_t slot, id;
  };
  const Case cases[] = {
      {0, 0, 32, 29708}, {0, 99, 32, 29807}, {0, 100, 32, 29708}, {1, 5, 33, 29713}, {1, -1, 33, 29708},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.picture);
    // Id 1 is none of the expected ids and the slot starts out ready, so both the new id and the
    // cleared byte are visible.
    table_.slots[c.slot].resourceId = 1;
    table_.slots[c.slot].ready = 1;
    RequestSlotPicture(&table_, c.n, c.picture);
    EXPECT_EQ(table_.slots[c.slot].resourceId, c.id);
    EXPECT_EQ(table_.slots[c.slot].ready, 0);
  }
  // The same id again keeps a ready picture.
  table_.slots[32].ready = 1;
  // Picture 100 counts as 0 and gives 29708, the id the loop left in slot 32, so the request
  // changes nothing and the picture need not be loaded again.
  RequestSlotPicture(&table_, 0, 100);
  EXPECT_EQ(table_.slots[32].ready, 1);

  // Another n, or a slot without its texture, asks for nothing.
  RequestSlotPicture(&table_, 2, 1);
  // By 32 + n, the values 2 and -1 would land on slots 34 and 31, which belong to other requests;
  // both must stay at -1.
  RequestSlotPicture(&table_, -1, 1);
  EXPECT_EQ(table_.slots[34].resourceId, -1);
  EXPECT_EQ(table_.slots[31].resourceId, -1);
  ReleaseTextureSlot(33, &table_);
  // The release has reset the id to -1, and without a texture the request must not write a new
  // one.
  RequestSlotPicture(&table_, 1, 7);
  EXPECT_EQ(table_.slots[33].resourceId, -1);
  RequestSlotPicture(nullptr, 0, 1);
}

TEST_F(UiResourceSlotRequests, Slot31NeedsNoTextureAndSlot34ReadsItsReadyByte) {
  struct Case {
    int32_t picture, id;
  };
  // Ids run from 29452 for picture 0 to 29707 for picture 255; a picture outside 0 to 255 counts
  // as 0. No texture was loaded into the slot, unlike for slots 32 and 33.
  for (const Case& c : {Case{0, 29452}, Case{255, 29707}, Case{256, 29452}, Case{-3, 29452}}) {
    RequestSlot31Picture(&table_, c.picture);
    EXPECT_EQ(table_.slots[31].resourceId, c.id) << c.picture;
  }
  RequestSlot31Picture(nullptr, 1);

  EXPECT_FALSE(IsResourceSlot34Ready(&table_));
  table_.slots[34].ready = 1;
  EXPECT_TRUE(IsResourceSlot34Ready(&table_));
  EXPECT_FALSE(IsResourceSlot34Ready(nullptr));
}

// -------------------------------------------------------------- glyph pages ---

TEST(UiGlyphPages, DecodingTakesExactlyTwoNonZeroBytes) {
  struct Case {
    const char* text;
    bool ok;
    int32_t page, row, column;
  };
  // The page is 4 x (lead - 0x81), plus 2 for the trail's bit 7 and 1 for its bit 3; bits 4 to 6
  // are the row and bits 0 to 2 the column. For FC B7, the lead gives 4 x 123, and B7 (1011 0111)
  // adds 2 + 0, with row 3 and column 7.
  const Case cases[] = {
      {"\xA1\x48", true, 129, 4, 0},
      {"\x81\x40", true, 0, 4, 0},
      {"\x81\xFF", true, 3, 7, 7},
      {"\xFC\xB7", true, 4 * 123 + 2 + 0, 3, 7},
      {"\xA1", false, 0, 0, 0},
      {"\xA1\x48\x40", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {nullptr, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "null");
    int32_t page = -9, row = -9, column = -9;
    EXPECT_EQ(DecodeGlyphCell(c.text, &page, &row, &column), c.ok);
    if (!c.ok) {
      EXPECT_EQ(page, -9) << "the outputs are left alone";
      continue;
    }
    EXPECT_EQ(page, c.page);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
  }
}

TEST(UiGlyphPages, PageIdsComeFromTheLeadsGroup) {
  struct Case {
    int32_t page, id;
  };
  // The id is 29808 + 4 x group + the page's low two bits. Those bits are kept when the group is
  // missing: page -7 gives picture 1, where the C++ remainder -7 % 4 would be -3.
  const Case cases[] = {
      {129, 29808 + 4 * 0 + 1},   // lead 0xA1: group 0
      {4 * 0x22 + 2, 29808 + 4 * 2 + 2},  // lead 0xA3: group 2
      {4 * 121 + 3, 29808 + 4 * 89 + 3},  // lead 0xFA: the last group
      {4 * 122, 29808},                   // lead 0xFB: no group, counts as 0
      {0, 29808},                         // lead 0x81: no group
      {4 * 124, 29808},                   // past the table
      {-4 * 2 + 1, 29808 + 1},            // a lead below 0x81
  };
  for (const Case& c : cases) EXPECT_EQ(GetGlyphPageSheetId(c.page), c.id) << c.page;
  EXPECT_EQ(GetGlyphPageGroup(0x20), 0);
  EXPECT_EQ(GetGlyphPageGroup(0x79), 89);  // lead 0xFA
  EXPECT_EQ(GetGlyphPageGroup(0x7A), -1);
  EXPECT_EQ(GetGlyphPageGroup(-1), -1);
}

class UiGlyphPageSlots : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 1u << 20;
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ClearTextureSlotTable(&table_);
  }
  void TearDown() override {
    // The context belongs to a SheetContext local to the test, which is gone by now, so the
    // pointer is dropped before the set is released.
    if (LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_36)) set->textureA = nullptr;
    ReleaseLinkTexSet36();
    // The loader state is shared by the whole program, so it is put back to idle for the next
    // test.
    GetResourceLoaderState().loadingSlot = kNoLoadingSlot;
    GetResourceLoaderState().loadingId.store(-1);
  }
  ScopedProgramHeap heap_{kArenaBytes};
  TextureSlotTable table_{};
};

TEST_F(UiGlyphPageSlots, RequestsAskSlot11OnlyWhileThePageHolderIsAbsent) {
  const char* text = "\xA4\x48";  // page 4 x 35 + 1: group 3, picture 1
  const int32_t id = 29808 + 4 * 3 + 1;
  RequestGlyphPage(&table_, "\xA4");
  EXPECT_EQ(table_.slots[kGlyphPageSlot].resourceId, -1) << "a text that does not decode";
  RequestGlyphPage(&table_, text);
  EXPECT_EQ(table_.slots[kGlyphPageSlot].resourceId, id);

  EXPECT_FALSE(IsGlyphPageReady(&table_, text));
  EXPECT_FALSE(IsGlyphPageReady(&table_, nullptr));
  table_.slots[kGlyphPageSlot].ready = 1;
  EXPECT_TRUE(IsGlyphPageReady(&table_, text));
  // 4F differs from 48 only in the column bits, so the page is still 141; 40 lacks bit 3 and means
  // page 140, whose id is not the one in the slot.
  EXPECT_TRUE(IsGlyphPageReady(&table_, "\xA4\x4F")) << "another trail byte of the same picture";
  EXPECT_FALSE(IsGlyphPageReady(&table_, "\xA4\x40")) << "another page";
  EXPECT_FALSE(IsGlyphPageReady(&table_, "\xA4"));
  EXPECT_TRUE(IsGlyphPageReady(&table_, nullptr)) << "no text: the slot's ready byte";
  EXPECT_FALSE(IsGlyphPageReady(nullptr, text));

  // With the holder there, even without its texture set, nothing is asked.
  EXPECT_FALSE(IsLinkTexSet36Ready());
  ASSERT_TRUE(CreateLinkTexSet36());
  EXPECT_FALSE(IsLinkTexSet36Ready()) << "no texture set loaded";
  // This text would ask for 29808, so the unchanged id shows that the request was dropped.
  RequestGlyphPage(&table_, "\xA1\x40");
  EXPECT_EQ(table_.slots[kGlyphPageSlot].resourceId, id);
  SheetContext pages(1);
  GetLinkTexSet(LINK_TEX_SET_36)->textureA = pages.context;
  EXPECT_TRUE(IsLinkTexSet36Ready());
}

// --------------------------------------------------------------- primitives ---

TEST(UiPrimitiveRoutines, SpansAndBlocksHideTheirPrimitivesOnly) {
  CPrimSprt sprites[10];
  for (CPrimSprt& s : sprites) s.SetHidden(false);
  HidePrimsSpan56(&sprites[2]);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(sprites[i].IsHidden(), i == 2) << i;
  // Eight sprites from index 1 on are hidden; 0 and 9 stay shown and guard both ends.
  HidePrims8(&sprites[1]);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(sprites[i].IsHidden(), i >= 1 && i <= 8) << i;
  HidePrimsSpan56(nullptr);
  HidePrims8(nullptr);

  // Smaller primitives are hidden as far as a sprite's span reaches.
  struct Lines {
    CPrimLine lines[4];
  } block;
  for (CPrimLine& line : block.lines) line.SetHidden(false);
  HidePrimsSpan56(&block.lines[0]);
  // Whole lines that fit into one sprite's size; the division drops a line that fits only in part.
  const size_t within = sizeof(CPrimSprt) / sizeof(CPrimLine);
  ASSERT_GE(within, 1u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(block.lines[i].IsHidden(), i < within) << i;
}

TEST(UiPrimitiveRoutines, ChannelsTintInLinearLightKeepingAlpha) {
  struct Case {
    int32_t channel;
    uint8_t r, g, b;
  };
  // The chosen channel gets the linear value of 255 and the other two that of 128; a channel
  // outside 0 to 2 leaves all three at the lower value.
  const PrimColor full = ToLinearColor(255, 255, 255, 0);
  const PrimColor half = ToLinearColor(128, 128, 128, 0);
  const Case cases[] = {
      {0, full.r, half.g, half.b}, {1, half.r, full.g, half.b}, {2, half.r, half.g, full.b},
      {3, half.r, half.g, half.b}, {-1, half.r, half.g, half.b},
  };
  for (const Case& c : cases) {
    CPrimSprt sprite;
    // An alpha of 77 differs from the 0 in both reference colours, so copying a whole colour would
    // be noticed.
    sprite.colour = {1, 2, 3, 77};
    TintSpriteByChannel(c.channel, &sprite);
    EXPECT_EQ(sprite.colour.r, c.r) << c.channel;
    EXPECT_EQ(sprite.colour.g, c.g) << c.channel;
    EXPECT_EQ(sprite.colour.b, c.b) << c.channel;
    EXPECT_EQ(sprite.colour.a, 77) << c.channel;
  }
  EXPECT_LT(half.r, 128) << "128 is darker in linear light";
  TintSpriteByChannel(0, nullptr);
}

}  // namespace
