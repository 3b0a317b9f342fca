// The texture level helpers over in-memory "GT1G" images built by the
// project's writer.

#include "engine/gfx/texture_level_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/engine_core_services.h"
#include "engine/gfx/dx9_texture.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/gt1g_writer.h"

namespace hxgl::test {
namespace {

using datawriters::Gt1gTexture;
using datawriters::Gt1gWriter;

// Packs a format word: levels from bit 4, format code from bit 8, and the log2 sizes from bits 16,
// 20 and 24. FormatWord(2, 1, 3, 3) is 0x330120, an 8 x 8 texture of two levels. The fields are
// not masked, so a value too large for its place would spill into the next.
constexpr uint32_t FormatWord(uint32_t levels, uint32_t code, uint32_t log2w, uint32_t log2h,
                              uint32_t log2d = 0) {
  return levels << 4 | code << 8 | log2w << 16 | log2h << 20 | log2d << 24;
}

// At least one level must remain, so the skip is cut to the level count minus 1: asking for 3 of 2
// levels skips 1, and a single level skips none.
TEST(TextureLevels, SkipIsCutToTheLevelsBelowTheTop) {
  struct Case {
    uint32_t word, skip, applied, after;
  };
  // Each skipped level takes 1 from the level count and from each log2 size that is not yet 0. In
  // the third case the sizes 8, 1, 1 become 6, 0, 0 after two levels. The last case sets bits
  // outside these fields to show that they come through unchanged.
  const Case cases[] = {
      {FormatWord(2, 1, 3, 3), 3, 1, FormatWord(1, 1, 2, 2)},
      {FormatWord(1, 1, 3, 3), 2, 0, FormatWord(1, 1, 3, 3)},
      {FormatWord(9, 6, 8, 1, 1), 2, 2, FormatWord(7, 6, 6, 0, 0)},  // sizes stop at 0
      {FormatWord(4, 8, 5, 5) | 0x30000003u, 1, 1, FormatWord(3, 8, 4, 4) | 0x30000003u},
  };
  for (const Case& c : cases) {
    // SkipTopLevels rewrites the word in place, so it works on a copy and the case stays whole for
    // the message.
    uint32_t word = c.word;
    EXPECT_EQ(SkipTopLevels(&word, c.skip), c.applied) << std::hex << c.word;
    EXPECT_EQ(word, c.after) << std::hex << c.word;
  }
}

// Codes 6 and 8 are stored in blocks of 4 x 4 texels, of 8 and 16 bytes, so the rows counted are
// rows of blocks.
TEST(TextureLevels, RowSizesByFormat) {
  struct Case {
    uint32_t word, level, rowBytes, rows;
  };
  // A 256 wide level of code 6 has 64 blocks in a row, 64 * 8 = 512 bytes, and 64 rows. Its level
  // 7 is 2 x 2 and still takes one whole block of 8 bytes. Code 1 has 4 bytes per texel: a 16 x 8
  // texture has an 8 x 4 level 1, so 32 bytes and 4 rows.
  const Case cases[] = {
      {FormatWord(9, 6, 8, 8), 0, 512, 64}, {FormatWord(9, 6, 8, 8), 1, 256, 32},
      {FormatWord(9, 6, 8, 8), 7, 8, 1},    {FormatWord(3, 1, 4, 3), 1, 32, 4},
      {FormatWord(3, 8, 4, 4), 0, 64, 4},   {FormatWord(3, 8, 4, 4), 3, 16, 1},
  };
  for (const Case& c : cases) {
    uint32_t rowBytes = 0;
    uint32_t rows = 0;
    TextureLevelRows(c.word, c.level, &rowBytes, &rows);
    EXPECT_EQ(rowBytes, c.rowBytes) << std::hex << c.word << " level " << c.level;
    EXPECT_EQ(rows, c.rows) << std::hex << c.word << " level " << c.level;
  }
}

// Describes a square texture of edge 1 << log2 in format code 1, four bytes per texel. The pixel
// data is not set here, yet the built images have room for it: 16 bytes for a 2 x 2 level.
Gt1gTexture Entry(uint32_t log2, uint32_t levels, uint32_t headers = 0) {
  Gt1gTexture t;
  t.formatCode = 1;
  t.log2Width = t.log2Height = log2;
  t.levels = levels;
  t.extension = true;  // entry + 8 then holds 12: the data follows the extension
  t.attributeCount = headers;
  return t;
}

TEST(TextureLevels, EntriesOfAnImageAndItsBounds) {
  // The image is a header of 28 bytes, two offsets of 4 bytes, 4 bytes of extra data and then the
  // entries. The positions expected below are sums of these parts.
  const std::vector<uint8_t> image =
      Gt1gWriter("0600").Add(Entry(1, 1)).Add(Entry(2, 1, 1)).SetExtraData({0, 0, 0, 0}).Build();
  const auto size = static_cast<uint32_t>(image.size());
  const uint8_t* p = image.data();
  EXPECT_EQ(GetTextureEntryCount(p, size), 2u);
  EXPECT_EQ(GetTextureHeaderWord6(p, size), 4u);
  EXPECT_EQ(GetTextureTableEnd(p, size), p + 28 + 8);
  EXPECT_TRUE(IsVersion0600(p, size));
  const uint8_t* first = GetTextureEntry(p, size, 0);
  EXPECT_EQ(first, p + 28 + 8 + 4);
  EXPECT_EQ(GetEntryOffsetWord(p, size, 0), first + 8);
  // The data begins 8 + 12 = 20 bytes into the entry, as the word at entry + 8 holds 12 and counts
  // from its own place.
  EXPECT_EQ(GetEntryData(p, size, 0), first + 20);
  // The first entry takes 20 bytes and its 2 x 2 pixels another 16, and the second follows
  // directly.
  EXPECT_EQ(GetTextureEntry(p, size, 1), first + 20 + 16);
  EXPECT_EQ(GetEntryHeaderCount(p, size, 1), 1u);
  // The index equals the entry count, one past the last entry.
  EXPECT_EQ(GetTextureEntry(p, size, 2), nullptr);

  // Offsets past the image give nothing.
  std::vector<uint8_t> bad = image;
  // Byte 28 is the low byte of the first offset in the table, right after the header.
  bad[28] = 0xF0;  // entry 0 far away
  EXPECT_EQ(GetTextureEntry(bad.data(), size, 0), nullptr);
  EXPECT_EQ(GetEntryData(bad.data(), size, 0), nullptr);
  std::vector<uint8_t> table = image;
  // Byte 12 belongs to the header word that places the table, so now no entry can be found through
  // it.
  table[12] = 0xF0;  // the table itself outside
  EXPECT_EQ(GetTextureEntry(table.data(), size, 0), nullptr);
  EXPECT_EQ(GetTextureTableEnd(table.data(), size), nullptr);
  // 19 bytes are too few for the header, so the count is 0 instead of a value read past the end.
  EXPECT_EQ(GetTextureEntryCount(p, 19), 0u);
  // An image without entries is just its 28 byte header. The temporary vector lives until the call
  // has returned, so its pointer is good for that long.
  EXPECT_FALSE(IsVersion0600(Gt1gWriter("0500").Build().data(), 28));
}

// The word at entry + 8 leads past the extension only when the entry has
// one; without it (any version) the pixels start at entry + 8.
TEST(TextureLevels, EntryDataFollowsTheExtensionOnlyWhenThereIsOne) {
  struct Case {
    const char* version;
    bool extension;
    uint32_t dataAt;  // from the entry
  };
  const Case cases[] = {
      {"0600", true, 20}, {"1600", true, 20}, {"0600", false, 8},
      {"1600", false, 8}, {"0500", false, 8}, {"0400", false, 8},
  };
  for (const Case& c : cases) {
    Gt1gTexture t = Entry(1, 1);
    t.extension = c.extension;
    // 16 bytes are exactly the 2 x 2 texels of four bytes that the entry describes.
    t.data.assign(16, 0x5A);
    const std::vector<uint8_t> image = Gt1gWriter(c.version).Add(t).Build();
    const auto size = static_cast<uint32_t>(image.size());
    const uint8_t* entry = GetTextureEntry(image.data(), size, 0);
    ASSERT_NE(entry, nullptr) << c.version;
    EXPECT_EQ(GetEntryData(image.data(), size, 0), entry + c.dataAt)
        << c.version << " extension " << c.extension;
    // The pixels end where the image ends, so the expected start is checked from both sides.
    EXPECT_EQ(entry + c.dataAt + 16, image.data() + size) << c.version;
  }
}

class PrepareTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
  }
  // Makes a plain Direct3D texture, which the caller must release. The managed pool allows it to
  // be locked, so the tests can read back what was uploaded; four bytes per texel agree with
  // format code 1.
  pf::gfx::CTexture9* Texture(uint32_t edge, uint32_t levels) {
    pf::gfx::CTexture9* t = nullptr;
    EXPECT_EQ(device_->GetD3DDevice()->CreateTexture(edge, edge, levels, 0, pf::gfx::kFmtA8R8G8B8,
                                                     pf::gfx::kPoolManaged, &t),
              pf::S_OK);
    return t;
  }
  // Being a member, this is constructed before SetUp runs, so the services are in place when the
  // device is made.
  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> services_;
};

TEST_F(PrepareTest, QualityDecidesTheSkipAndLevelsAreUploaded) {
  std::vector<uint8_t> image = Gt1gWriter("0600").Add(Entry(2, 2)).Build();  // 4 x 4, 2 levels
  const auto size = static_cast<uint32_t>(image.size());
  // The two levels take 64 and 16 bytes at the end of the image, so level 0 starts 80 bytes before
  // the end and level 1 starts 64 after that.
  const size_t data = image.size() - 64 - 16;
  // Every case asks to skip one level. Settings 0 and 1 are below the level count of 2, so the
  // skip holds and the 2 x 2 level comes first.
  struct Case {
    int32_t setting;
    uint16_t width;
    size_t uploaded;  // where level 0 of the texture comes from
  };
  // Quality 2 is not below the 2 levels: no skip whatever the caller asks.
  const Case cases[] = {{0, 2, data + 64}, {1, 2, data + 64}, {2, 4, data}, {7, 4, data}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // The lambda below must convert to a function pointer and so cannot capture; a static can be
    // used without capture. It is assigned separately because an initializer would run just once,
    // not on each turn of the loop.
    static int32_t setting;
    setting = c.setting;
    services_->textureSetting = [] { return setting; };
    S_TEXTURE_ENTRY_DESC desc;
    // The texture must already have the size that is left after the skip.
    desc.texture = Texture(c.width, 1);
    ASSERT_TRUE(PrepareTextureEntry(image.data(), size, 0, &desc, 1, nullptr));
    EXPECT_EQ(desc.width, c.width);
    // The level count sits from bit 11 up. It counts what the entry has left after the skip, not
    // the levels of the texture, which has one in each case.
    EXPECT_EQ(desc.levelsAndFormat >> 11, c.width == 4 ? 2 : 1);
    EXPECT_EQ(desc.formatCode, 1);
    pf::gfx::LockedRect locked;
    ASSERT_EQ(desc.texture->LockRect(0, &locked, nullptr, pf::gfx::kLockReadOnly), pf::S_OK);
    // Compares the first row, four bytes per texel. Later rows may be spaced by the pitch of the
    // lock, so one run of bytes could not cover them.
    EXPECT_EQ(std::memcmp(locked.bits, image.data() + c.uploaded, 4u * c.width), 0);
    desc.texture->UnlockRect(0);
    desc.texture->Release();
  }
}

TEST_F(PrepareTest, HeadersGetTheirLastFlagsAndBadImagesPrepareNothing) {
  std::vector<uint8_t> extra;
  // The last flag is written the wrong way round, 1 on the first record and 0 on the second, so
  // the checks below pass only if the call sets both.
  for (const auto& r : {datawriters::Gt1gAttributeRecord(0, {1, 2}, 1),
                        datawriters::Gt1gAttributeRecord(1, {}, 0)}) {
    extra.insert(extra.end(), r.begin(), r.end());
  }
  std::vector<uint8_t> image = Gt1gWriter("0600").Add(Entry(1, 1, 2)).SetExtraData(extra).Build();
  const auto size = static_cast<uint32_t>(image.size());
  // The records follow the 28 byte header and the single 4 byte offset.
  uint8_t* records = image.data() + 28 + 4;
  uint8_t* cursor = records;
  S_TEXTURE_ENTRY_DESC desc;
  // With this flag the descriptor needs no texture, so the records can be tested alone.
  desc.flags = kTextureEntryNoUpload;
  ASSERT_TRUE(PrepareTextureEntry(image.data(), size, 0, &desc, 0, &cursor));
  // The cursor moves past both records: 12 bytes for the one with two values and 4 for the one
  // with none. The next entry's records would start there.
  EXPECT_EQ(cursor, records + 16);
  EXPECT_EQ(records[3], 0);
  // The flag is byte 3 of a record, and the second record starts at 12.
  EXPECT_EQ(records[12 + 3], 1);

  // A cursor that would leave the image, or data past it, prepares nothing.
  uint8_t* outside = image.data() + size - 2;
  EXPECT_FALSE(PrepareTextureEntry(image.data(), size, 0, &desc, 0, &outside));
  // Uploading is on again, so the pixel data must now lie within the given size; 4 bytes less cuts
  // off the end of the 16.
  desc.flags = 0;
  desc.texture = Texture(2, 1);
  EXPECT_FALSE(PrepareTextureEntry(image.data(), size - 4, 0, &desc, 0, nullptr));
  desc.texture->Release();
}

// An existing texture takes an entry's levels after the skip, and only when
// its size and format are what the entry then has.
TEST_F(PrepareTest, ImageCopiesIntoAMatchingTextureOnly) {
  std::vector<uint8_t> image = Gt1gWriter("0600").Add(Entry(2, 2)).Build();  // 4 x 4, 2 levels
  // Fills both levels, 64 + 16 = 80 bytes, with values that are all different, so a copy from the
  // wrong level or place would show.
  for (size_t i = image.size() - 80; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i);
  const auto size = static_cast<uint32_t>(image.size());
  services_->textureSetting = [] { return 0; };  // quality 0: the skip holds
  CDX9Texture* small = device_->CreateTexture(2, 2, 1, 0);
  CDX9Texture* full = device_->CreateTexture(4, 4, 1, 0);
  CDX9Texture* otherFormat = device_->CreateTexture(2, 2, 6, 0);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(otherFormat, nullptr);
  EXPECT_TRUE(LoadGt1gTextureImage(image.data(), size, 0, small, 1));
  pf::gfx::LockedRect locked;
  auto* d3d = static_cast<pf::gfx::CTexture9*>(small->slot.texture);
  ASSERT_EQ(d3d->LockRect(0, &locked, nullptr, pf::gfx::kLockReadOnly), pf::S_OK);
  // Level 1 is the last 16 bytes of the image, and its first row is two texels, 8 bytes.
  EXPECT_EQ(std::memcmp(locked.bits, image.data() + size - 16, 8), 0);  // level 1, row 0
  d3d->UnlockRect(0);

  EXPECT_FALSE(LoadGt1gTextureImage(image.data(), size, 0, full, 1));  // 2 x 2 after the skip
  // Without a skip the 4 x 4 entry fits. The texture has one level against the entry's two, and
  // that does not prevent the copy.
  EXPECT_TRUE(LoadGt1gTextureImage(image.data(), size, 0, full, 0));
  // The size is right after the skip, but format code 6 is not the entry's code 1.
  EXPECT_FALSE(LoadGt1gTextureImage(image.data(), size, 0, otherFormat, 1));
  EXPECT_FALSE(LoadGt1gTextureImage(image.data(), size, 1, small, 1));  // no such entry
  EXPECT_FALSE(LoadGt1gTextureImage(image.data(), size - 8, 0, small, 1));  // cut short
  EXPECT_FALSE(LoadGt1gTextureImage(image.data(), size, 0, nullptr, 1));
  small->Release();
  full->Release();
  otherFormat->Release();
}

// A staged picture goes into a slot's texture whole, whatever the quality
// setting, with the container's sampler; a failed copy keeps the sampler.
TEST_F(PrepareTest, UploadContainerTextureCopiesPixelsAndSampler) {
  datawriters::Gt1gTexture picture;
  picture.log2Width = picture.log2Height = 2;
  picture.levels = 2;
  picture.addressU = 1;
  picture.addressV = 3;
  picture.magFilter = 0;
  picture.minFilter = 1;
  picture.mipFilter = 2;
  picture.anisotropy = 4;
  picture.extension = true;
  picture.lodBias = -0.5f;
  picture.maxMipLevel = 1;
  picture.srgb = 1;
  std::vector<uint8_t> image = Gt1gWriter("0600").Add(picture).Build();
  const auto size = static_cast<uint32_t>(image.size());
  services_->textureSetting = [] { return 0; };  // the lowest quality: the copy still drops nothing
  CDX9Texture* full = device_->CreateTexture(4, 4, 1, 0);
  CDX9Texture* half = device_->CreateTexture(2, 2, 1, 0);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(half, nullptr);
  // A copy, not a reference, so it still holds the old sampler when the refused call has returned.
  const S_DX9_GD_SAMPLER_DESC before = half->slot.sampler;

  // The picture is 4 x 4 and no level is dropped, so it does not fit the 2 x 2 texture even at
  // quality 0, where LoadGt1gTextureImage would skip one.
  EXPECT_FALSE(UploadContainerTexture(half, image.data(), size, 0));
  EXPECT_TRUE(half->slot.sampler == before);
  // The pixels take the last 80 bytes, so 40 less ends the image in the middle of level 0.
  EXPECT_FALSE(UploadContainerTexture(full, image.data(), size - 40, 0));  // cut short
  EXPECT_FALSE(UploadContainerTexture(full, image.data(), size, 1));        // no such texture
  // An entry of no levels copies nothing: refused, the sampler kept.
  datawriters::Gt1gTexture empty = picture;
  empty.levels = 0;
  // The copied description may carry pixel data, and an entry without levels must have none.
  empty.data.clear();
  std::vector<uint8_t> emptyImage = Gt1gWriter("0600").Add(empty).Build();
  const S_DX9_GD_SAMPLER_DESC fullBefore = full->slot.sampler;
  EXPECT_FALSE(UploadContainerTexture(full, emptyImage.data(), static_cast<uint32_t>(emptyImage.size()), 0));
  EXPECT_TRUE(full->slot.sampler == fullBefore);
  ASSERT_TRUE(UploadContainerTexture(full, image.data(), size, 0));
  const S_DX9_GD_SAMPLER_DESC& sampler = full->slot.sampler;
  // The U mode is in the low four bits and the V mode in the next four: 1 | 3 << 4 is 49.
  EXPECT_EQ(sampler.address, 1 | 3 << 4);
  // Packed the same way, magnification 0 and minification 1 give 16. The picture's mip filter of 2
  // does not appear.
  EXPECT_EQ(sampler.filter, 0 | 1 << 4);  // one level in the texture: no mip filter
  EXPECT_EQ(sampler.anisotropy, 4);
  EXPECT_EQ(sampler.lodBias, -0.5f);
  EXPECT_EQ(sampler.maxMipLevel, 1);
  EXPECT_EQ(sampler.srgbRead, 1);
  // Stays 0 at the lowest quality, as the staged picture was copied from its top level.
  EXPECT_EQ(sampler.droppedLevels, 0);
  full->Release();
  half->Release();
}

}  // namespace
}  // namespace hxgl::test
