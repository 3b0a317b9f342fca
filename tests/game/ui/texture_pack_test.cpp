// The front-end texture pack: its file table against the file's size, the
// pictures made from their bytes, a failed picture leaving nothing held,
// the draw of the first picture while the pack is visible, and the
// front-end sprite sheets made from the pack's second and third pictures.

#include "game/ui/texture_pack.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/dx9_texture.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/texture_pack_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// MakeContext is installed as a plain function pointer and cannot reach the fixture, so SetUp
// leaves the current test's allocator here before anything is loaded.
TestAllocator* g_allocator = nullptr;
// Holds the bytes of each picture handed to MakeContext in call order, including a picture it then
// refuses.
std::vector<Bytes> g_made;
// All tiles of the contexts made here point at this one slot, so a size set on it becomes the size
// of every tile.
hxgl::S_DX9_GD_TEX_SLOT g_slot{};

// A context of as many tiles as the picture's first byte says; a first
// byte of 0 fails.
hxgl::CDX9TexContext* MakeContext(const void* data, uint32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  g_made.emplace_back(bytes, bytes + size);
  if (bytes[0] == 0) return nullptr;
  hxgl::CDX9TexContext* context = hxgl::CDX9TexContext::Create(g_allocator, bytes[0]);
  for (uint32_t i = 0; i < bytes[0]; ++i) context->SetSlot(i, &g_slot);
  return context;
}

// TearDown releases pack_ even when the test has already done so, which means a release has to
// accept an empty pack.
class TexturePackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_allocator = &allocator_;
    g_made.clear();
    ui_->createTexContext = &MakeContext;
  }
  void TearDown() override { ReleaseTexturePack(&pack_); }

  TestAllocator allocator_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  TexturePack pack_;
};

// Overwrites four bytes in little-endian order, so 0xFFFFFFF0 at 4 puts F0 FF FF FF into bytes 4
// to 7. The vector is taken by value, which leaves the caller's good file intact for the next
// case; at + 4 must not pass its end.
Bytes Word(Bytes bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

TEST_F(TexturePackTest, TheTableIsCheckedAgainstTheFile) {
  const Bytes good = datawriters::WriteTexturePack({{15, 1, 2}, {3, 9}});
  struct Case {
    const char* what;
    Bytes file;
    int32_t count;
  };
  // A pack without pictures is valid and gives 0, so -1 alone marks a refused file. The last cases
  // aim at 32-bit arithmetic: 0xFFFFFFFF reads as -1 if the count is taken as signed, and as a
  // size it wraps when added to an offset, so 23 + 0xFFFFFFFF would come out as 22, inside the
  // file.
  const Case cases[] = {
      {"valid", good, 2},
      {"empty pack", datawriters::WriteTexturePack({}), 0},
      {"empty file", {}, -1},
      {"short count", {1, 0}, -1},
      {"truncated table", Bytes(good.begin(), good.begin() + 10), -1},
      {"truncated picture", Bytes(good.begin(), good.end() - 1), -1},
      {"count over the maximum", Word(good, 0, kTexturePackMaxPictures + 1), -1},
      {"huge count", Word(good, 0, 0xFFFFFFFFu), -1},
      {"offset past the end", Word(good, 4, 0xFFFFFFF0u), -1},
      {"size past the end", Word(good, 16, 0xFFFFFFFFu), -1},
  };
  for (const Case& c : cases) {
    TexturePackEntry entries[kTexturePackMaxPictures];
    EXPECT_EQ(ParseTexturePackTable(c.file.data(), static_cast<uint32_t>(c.file.size()), entries), c.count)
        << c.what;
  }
}

TEST_F(TexturePackTest, EachPictureBecomesAContextOfItsOwnBytes) {
  const Bytes file = datawriters::WriteTexturePack({{15, 1, 2}, {3, 9}});
  ASSERT_TRUE(LoadTexturePack(file.data(), static_cast<uint32_t>(file.size()), &pack_));
  EXPECT_EQ(pack_.count, 2);
  EXPECT_EQ(g_made, (std::vector<Bytes>{{15, 1, 2}, {3, 9}}));
  EXPECT_EQ(pack_.pictures[0]->GetSlotCount(), 15u);
  EXPECT_EQ(pack_.pictures[1]->GetSlotCount(), 3u);

  ReleaseTexturePack(&pack_);
  EXPECT_EQ(pack_.count, 0);
  EXPECT_EQ(pack_.pictures[0], nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
}

// The first picture is made before the second fails on its 0 byte, so the load has to give back a
// context it already holds.
TEST_F(TexturePackTest, APictureThatCannotBeMadeLeavesNothingHeld) {
  const Bytes file = datawriters::WriteTexturePack({{4}, {0}, {5}});
  EXPECT_FALSE(LoadTexturePack(file.data(), static_cast<uint32_t>(file.size()), &pack_));
  EXPECT_EQ(pack_.count, 0);
  EXPECT_EQ(pack_.pictures[0], nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  // A count of 9 with no table behind it: the load has to pass on the table check's failure.
  const Bytes broken = {9, 0, 0, 0};
  EXPECT_FALSE(LoadTexturePack(broken.data(), 4, &pack_));
}

TEST_F(TexturePackTest, OnlyAVisiblePackQueuesItsFirstPicture) {
  Create2DDrawList();
  const Bytes file = datawriters::WriteTexturePack({{6}});
  ASSERT_TRUE(LoadTexturePack(file.data(), static_cast<uint32_t>(file.size()), &pack_));
  const int32_t before = Get2DDrawListCount();
  DrawTexturePack(&pack_);
  EXPECT_EQ(Get2DDrawListCount(), before);
  // Loading alone does not make the pack visible, as the unchanged count above shows, so the test
  // sets the flags itself.
  pack_.flags = kTexturePackInUse | kTexturePackVisible | kTexturePackLoaded;
  DrawTexturePack(&pack_);
  EXPECT_EQ(Get2DDrawListCount(), before + 1);
  // The picture's first byte is 6, so tiles 0 to 5 show and the remaining ones stay hidden.
  for (int32_t i = 0; i < kPictureTiles; ++i) EXPECT_EQ(pack_.tiles[i].IsHidden(), i >= 6) << i;
  ReleaseTexturePack(&pack_);
  for (const CPrimSprt& tile : pack_.tiles) EXPECT_TRUE(tile.IsHidden());
  DestroyDrawList();
}

TEST_F(TexturePackTest, TheFrontSheetsAreThePicturesAfterTheBackground) {
  g_slot.width = 128;
  g_slot.height = 64;
  // This pack is not the fixture's pack_, so TearDown does not release it and the test does so at
  // its end.
  TexturePack* front = GetFrontTexturePack();
  struct Case {
    const char* what;
    Bytes file;
    int32_t firstEntries;
    int32_t secondEntries;
  };
  const Case cases[] = {
      {"background and both sheets", datawriters::WriteTexturePack({{15}, {3}, {2}}), 3, 2},
      {"no second sheet", datawriters::WriteTexturePack({{15}, {3}}), 3, 0},
      {"background only", datawriters::WriteTexturePack({{15}}), 0, 0},
      {"more textures than a sheet holds", datawriters::WriteTexturePack({{1}, {200}, {1}}), kFrontSheetMaxEntries,
       1},
  };
  for (const Case& c : cases) {
    // Each pass loads over the pack of the pass before without a release between; the live block
    // count at the end covers the contexts of all passes.
    ASSERT_TRUE(LoadTexturePack(c.file.data(), static_cast<uint32_t>(c.file.size()), front)) << c.what;
    const SheetSpriteRecord* record = CreateFrontSpriteSheets();
    ASSERT_NE(record, nullptr) << c.what;
    EXPECT_EQ(GetFrontSpriteSheets(), record) << c.what;
    const int32_t counts[2] = {c.firstEntries, c.secondEntries};
    for (int32_t s = 0; s < 2; ++s) {
      const SheetSpriteSheet& sheet = record->sheets[s];
      EXPECT_EQ(sheet.entryCount, counts[s]) << c.what << " sheet " << s;
      // Sheet s draws from picture s + 1, because picture 0 is the background. With two pictures,
      // sheet 1 would need picture 2 and holds null instead.
      EXPECT_EQ(sheet.textures, s + 1 < front->count ? front->pictures[s + 1] : nullptr) << c.what << " sheet " << s;
      for (int32_t i = 0; i < sheet.entryCount; ++i) {
        const SpriteSheetRecord& entry = sheet.entries[i];
        EXPECT_EQ(entry.textureIndex, i);
        EXPECT_EQ(entry.x, 0);
        EXPECT_EQ(entry.width, 128);
        EXPECT_EQ(entry.height, 64);
        EXPECT_EQ(entry.textureWidth, 128);
      }
    }
    // An entry past the sheet gives no sprite.
    CPrimSprt sprite;
    // Shown first, so that the hidden state below can only come from the call. In the first case
    // index 2 is past the second sheet's two entries but within the first sheet's three, which
    // tells the two sheets apart.
    sprite.SetHidden(false);
    SetSheetSpriteB(counts[1], &sprite, Point2D{0.0f, 0.0f}, record, Point2D{0.0f, 0.0f});
    EXPECT_TRUE(sprite.IsHidden()) << c.what;
  }
  // The sheets point at the pack's pictures, so they go before the pack does.
  ReleaseFrontSpriteSheets();
  EXPECT_EQ(GetFrontSpriteSheets(), nullptr);
  ReleaseTexturePack(front);
  g_slot = hxgl::S_DX9_GD_TEX_SLOT{};
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
}

}  // namespace
