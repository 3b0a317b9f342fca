// "GT1G" texture containers read into texture contexts by the graphics
// device, with containers built by the project's own writer.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tools/data_writers/gt1g_writer.h"

namespace hxgl::test {
namespace {

using datawriters::Gt1gTexture;
using datawriters::Gt1gWriter;

// Sizes are given as powers of two: Argb(2, 1, 2) is a 4 x 2 texture with two levels. Fields not
// set here keep the defaults of Gt1gTexture, and tests change them on the returned copy.
Gt1gTexture Argb(uint32_t log2w, uint32_t log2h, uint32_t levels) {
  Gt1gTexture t;
  t.formatCode = 1;  // A8R8G8B8
  t.log2Width = log2w;
  t.log2Height = log2h;
  t.levels = levels;
  return t;
}

// The bytes of a locked 2D level (or cube face), rows packed.
std::vector<uint8_t> LevelBytes(const S_DX9_GD_TEX_SLOT* slot, uint32_t level, uint32_t rows,
                                uint32_t rowBytes, uint32_t face = 0) {
  // Cube faces and plain 2D levels are locked through different types, so the slot's kind picks
  // the cast. Volumes need LockBox and must not be passed here; the volume test reads its box
  // itself.
  pf::gfx::LockedRect locked;
  std::vector<uint8_t> out;
  if (slot->Kind() == kTexKindCube) {
    auto* t = static_cast<pf::gfx::CCubeTexture9*>(slot->texture);
    EXPECT_EQ(t->LockRect(face, level, &locked, nullptr, pf::gfx::kLockReadOnly), pf::S_OK);
    for (uint32_t r = 0; r < rows; ++r) {
      // Rows start a pitch apart, and the pitch can be larger than rowBytes, so only the first
      // rowBytes of each row are kept. For block-compressed formats a row is a row of blocks, not
      // of texels.
      const auto* row = static_cast<const uint8_t*>(locked.bits) + size_t{r} * locked.pitch;
      out.insert(out.end(), row, row + rowBytes);
    }
    t->UnlockRect(face, level);
    return out;
  }
  auto* t = static_cast<pf::gfx::CTexture9*>(slot->texture);
  EXPECT_EQ(t->LockRect(level, &locked, nullptr, pf::gfx::kLockReadOnly), pf::S_OK);
  for (uint32_t r = 0; r < rows; ++r) {
    const auto* row = static_cast<const uint8_t*>(locked.bits) + size_t{r} * locked.pitch;
    out.insert(out.end(), row, row + rowBytes);
  }
  t->UnlockRect(level);
  return out;
}

// Bytes [from, from + n) of the image.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& image, size_t from, size_t n) {
  // There is no bounds check: from + n must not pass the end of the image. The casts are there
  // because vector iterators take signed offsets.
  return {image.begin() + static_cast<std::ptrdiff_t>(from),
          image.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

// Feeds container images to the device through streams and checks that the device gives back what
// it took. Tests that load a context have to destroy it before calling ExpectNothingLeft.
class TexContainerTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    // Counted after MakeDevice, so the blocks the device itself holds are part of the starting
    // value and do not look like leaks.
    blocksBefore_ = device_->GetAllocator()->GetUsedBlockCount();
  }

  // drop is the number of largest levels to leave out: 2 on a nine-level texture gives a
  // seven-level one. The stream is a local over the caller's bytes and ends with this call.
  CDX9TexContext* Load(const std::vector<uint8_t>& image, uint32_t drop = 0) {
    CByteArrayInputStream stream;
    stream.Open(image.data(), static_cast<uint32_t>(image.size()));
    return device_->LoadTexContext(&stream, drop);
  }
  // Creates the textures from their words but leaves the level data unread; Reload fills them
  // afterwards.
  CDX9TexContext* LoadHeaders(const std::vector<uint8_t>& image) {
    CByteArrayInputStream stream;
    stream.Open(image.data(), static_cast<uint32_t>(image.size()));
    return device_->LoadTexContextHeaders(&stream);
  }
  // Gives back the same context on success. On failure the result is null and the context passed
  // in has been released, so the caller must neither use nor destroy it again.
  CDX9TexContext* Reload(const std::vector<uint8_t>& image, CDX9TexContext* context) {
    CByteArrayInputStream stream;
    stream.Open(image.data(), static_cast<uint32_t>(image.size()));
    return device_->ReloadTexContext(&stream, context);
  }
  // Every block the device took for containers is back.
  void ExpectNothingLeft() {
    EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), blocksBefore_);
    // The block count alone could balance while a node was still linked, so the device's list has
    // to be empty as well.
    EXPECT_EQ(device_->TexContextList(), nullptr);
  }

  int32_t blocksBefore_ = 0;
};

// Versions: which carry extra data and which read extensions. Every
// texture sets the extension nibble of word 1; only "0600" and "1600"
// have the 12 bytes behind it.
TEST_F(TexContainerTest, VersionsDecideExtraDataAndExtensions) {
  struct Case {
    const char* version;
    bool extraData;
    bool extension;
  };
  const Case cases[] = {
      {"0200", false, false}, {"0400", false, false}, {"0500", true, false},
      {"0600", true, true},   {"1600", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Gt1gTexture t = Argb(2, 1, 2);  // 4 x 2, two levels
    t.addressU = 2;
    t.addressV = 3;
    t.magFilter = 2;
    t.minFilter = 1;
    t.mipFilter = 1;
    t.anisotropy = 3;
    if (c.extension) {
      t.extension = true;
      t.lodBias = -0.5f;
      t.maxMipLevel = 1;
      t.srgb = 1;
    } else {
      // Sets the extension bit without writing the 12 bytes. A reader that went by the bit and not
      // by the version would take 12 bytes of level data for the extension, and the level
      // comparisons below would fail.
      t.word1Bits = 1u << 28;
    }
    Gt1gWriter writer(c.version);
    writer.Add(t).SetExtraData({1, 2, 3, 4, 5, 6, 7, 8});
    const std::vector<uint8_t> image = writer.Build();
    CDX9TexContext* context = Load(image);
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->GetListNode(), nullptr);
    // The writer is given the same eight bytes for each version; a context from a version without
    // extra data must report none.
    EXPECT_EQ(context->GetListNode()->extraBytes, c.extraData ? 8u : 0u);
    const S_DX9_GD_TEX_SLOT* slot = context->GetSlot(0);
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->texture, nullptr);
    EXPECT_EQ(slot->width, 4);
    EXPECT_EQ(slot->height, 2);
    EXPECT_EQ(slot->depth, 1);
    EXPECT_EQ(slot->LevelCount(), 2u);
    EXPECT_EQ(slot->FormatCode(), 1u);
    // Each setting takes one nibble. The address holds U = 2 in the low nibble and V = 3 above it,
    // giving 0x32. The filter holds magnification 2 lowest, with minification and mip, both 1,
    // above it, giving 0x112.
    EXPECT_EQ(slot->sampler.address, 0x32);
    EXPECT_EQ(slot->sampler.filter, 0x112);
    EXPECT_EQ(slot->sampler.anisotropy, 3);
    EXPECT_EQ(slot->sampler.lodBias, c.extension ? -0.5f : 0.0f);
    EXPECT_EQ(slot->sampler.maxMipLevel, c.extension ? 1 : 0);
    EXPECT_EQ(slot->sampler.srgbRead, c.extension ? 1 : 0);
    // Counted from the end of the image, so the sum does not depend on the header, whose length
    // differs between versions. Level 0 is 4 x 2 texels of 4 bytes, level 1 is 2 x 1.
    const size_t data = image.size() - 32 - 8;  // level 0: 32 bytes, level 1: 8
    EXPECT_EQ(LevelBytes(slot, 0, 2, 16), Slice(image, data, 32));
    EXPECT_EQ(LevelBytes(slot, 1, 1, 8), Slice(image, data + 32, 8));
    device_->DestroyTexContext(context);
    ExpectNothingLeft();
  }
}

TEST_F(TexContainerTest, DroppedLevelsAreSkippedInTheFile) {
  Gt1gTexture t;
  t.formatCode = 6;  // DXT1
  t.log2Width = t.log2Height = 8;
  // Nine levels take 256 down to 1. Without the two largest, the texture starts at 64 and has
  // seven left.
  t.levels = 9;
  const std::vector<uint8_t> image = Gt1gWriter("0400").Add(t).Build();
  CDX9TexContext* context = Load(image, 2);
  ASSERT_NE(context, nullptr);
  const S_DX9_GD_TEX_SLOT* slot = context->GetSlot(0);
  EXPECT_EQ(slot->width, 64);
  EXPECT_EQ(slot->height, 64);
  EXPECT_EQ(slot->LevelCount(), 7u);
  EXPECT_EQ(slot->sampler.droppedLevels, 2);
  EXPECT_EQ(slot->texture->GetLevelCount(), 7u);
  // Level 0 of the texture is level 2 of the file: 32,768 + 8,192 bytes in.
  const size_t data = 20 + 4 + 8;
  // DXT1 stores each 4 x 4 block in 8 bytes. Level 0 is 64 x 64 blocks, 32,768 bytes, and level 1
  // is 32 x 32 blocks, 8,192 bytes. The 64 x 64 level compared here has 16 block rows of 16 x 8 =
  // 128 bytes, 2,048 in all. The 32 bytes before the data are the 20-byte header, one offset and
  // the texture's two words.
  EXPECT_EQ(LevelBytes(slot, 0, 16, 128), Slice(image, data + 32768 + 8192, 2048));
  device_->DestroyTexContext(context);
  ExpectNothingLeft();
}

TEST_F(TexContainerTest, UnknownKindIsNeitherCreatedNorFilled) {
  Gt1gTexture odd = Argb(2, 2, 1);
  odd.kind = 3;
  const std::vector<uint8_t> image =
      Gt1gWriter("0600").Add(odd).Add(Argb(1, 1, 1)).Build();
  CDX9TexContext* context = Load(image);
  ASSERT_NE(context, nullptr);
  // An unknown kind does not fail the load: its slot exists with no texture, so code that walks
  // the slots has to expect a null texture.
  EXPECT_EQ(context->GetSlot(0)->texture, nullptr);
  ASSERT_NE(context->GetSlot(1)->texture, nullptr);
  // Kind 3 has no level data, so the next chunk follows its words.
  EXPECT_EQ(LevelBytes(context->GetSlot(1), 0, 2, 8), Slice(image, image.size() - 16, 16));
  device_->DestroyTexContext(context);
}

TEST_F(TexContainerTest, PaddedPitchIsFilledRowByRow) {
  // Padding makes the locked pitch larger than the 8 x 4 = 32 bytes of a row. One copy of all 128
  // bytes would then put every row after the first in the wrong place.
  capture_.SetPitchPadding(12);
  const std::vector<uint8_t> image = Gt1gWriter("0400").Add(Argb(3, 2, 1)).Build();
  CDX9TexContext* context = Load(image);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(LevelBytes(context->GetSlot(0), 0, 4, 32), Slice(image, image.size() - 128, 128));
  device_->DestroyTexContext(context);
}

TEST_F(TexContainerTest, CubeAndVolumeData) {
  Gt1gTexture cube = Argb(1, 1, 2);  // edge 2, two levels: 6 x 16 + 6 x 4 bytes
  cube.kind = 1;
  Gt1gTexture volume;
  volume.kind = 2;
  volume.formatCode = 1;  // A8R8G8B8, yet the file holds one byte per texel
  volume.log2Width = 2;
  volume.log2Height = 1;
  volume.log2Depth = 1;
  volume.levels = 1;  // 4 x 2 x 2 bytes, 4 at the start of each row
  const std::vector<uint8_t> image = Gt1gWriter("0500").Add(cube).Add(volume).Build();
  CDX9TexContext* context = Load(image);
  ASSERT_NE(context, nullptr);
  const S_DX9_GD_TEX_SLOT* c = context->GetSlot(0);
  ASSERT_NE(c->texture, nullptr);
  EXPECT_EQ(c->Kind(), kTexKindCube);
  // For a cube the slot's depth holds the number of faces.
  EXPECT_EQ(c->depth, 6);
  // The 28-byte header of version 0500, two 4-byte offsets, then the cube's own 8 bytes of words.
  const size_t cubeData = 28 + 8 + 8;
  for (uint32_t face = 0; face < 6; ++face) {
    // The data is ordered by level first and by face within it: six faces of 16 bytes make 96, and
    // the 4-byte faces of level 1 follow. Face 2 is thus at 32 for level 0 and at 96 + 8 for level
    // 1.
    EXPECT_EQ(LevelBytes(c, 0, 2, 8, face), Slice(image, cubeData + 16 * face, 16)) << face;
    EXPECT_EQ(LevelBytes(c, 1, 1, 4, face), Slice(image, cubeData + 96 + 4 * face, 4)) << face;
  }
  const S_DX9_GD_TEX_SLOT* v = context->GetSlot(1);
  ASSERT_NE(v->texture, nullptr);
  EXPECT_EQ(v->Kind(), kTexKindVolume);
  EXPECT_EQ(v->depth, 2);
  auto* t = static_cast<pf::gfx::CVolumeTexture9*>(v->texture);
  pf::gfx::LockedBox box;
  ASSERT_EQ(t->LockBox(0, &box, nullptr, pf::gfx::kLockReadOnly), pf::S_OK);
  std::vector<uint8_t> got;
  for (uint32_t s = 0; s < 2; ++s) {
    for (uint32_t r = 0; r < 2; ++r) {
      // A locked row is 4 texels of 4 bytes, but the file supplies just 4 bytes for it, so only
      // the start of each row is compared. Slices and rows are stepped by their own pitches, as
      // either may be padded.
      const auto* row = static_cast<const uint8_t*>(box.bits) + s * box.slicePitch + r * box.rowPitch;
      got.insert(got.end(), row, row + 4);
    }
  }
  t->UnlockBox(0);
  EXPECT_EQ(got, Slice(image, image.size() - 16, 16));
  device_->DestroyTexContext(context);
  ExpectNothingLeft();
}

TEST_F(TexContainerTest, AttributeRecordsAreLinkedWithTheirLastFlags) {
  std::vector<uint8_t> extra;
  // The records take 4 bytes plus 4 for each value: 12, 8 and 4, so they start at 0, 12 and 20.
  // The last arguments given are 1, 1, 0, while the flags expected below are 0, 1, 1: they follow
  // from each texture's attributeCount and not from the file.
  for (const auto& r : {datawriters::Gt1gAttributeRecord(0, {7, 8}, 1),
                        datawriters::Gt1gAttributeRecord(4, {9}, 1),
                        datawriters::Gt1gAttributeRecord(5, {}, 0)}) {
    extra.insert(extra.end(), r.begin(), r.end());
  }
  Gt1gTexture a = Argb(0, 0, 1);
  a.attributeCount = 2;
  Gt1gTexture b = Argb(0, 0, 1);
  b.attributeCount = 1;
  CDX9TexContext* context =
      Load(Gt1gWriter("0600").Add(a).Add(Argb(0, 0, 1)).Add(b).SetExtraData(extra).Build());
  ASSERT_NE(context, nullptr);
  const uint8_t* records = context->GetListNode()->extra;
  EXPECT_EQ(context->GetSlot(0)->attributes, records);
  // The middle texture has no attributes; it gets null and takes no record, so texture 2 goes on
  // where texture 0 stopped.
  EXPECT_EQ(context->GetSlot(1)->attributes, nullptr);
  EXPECT_EQ(context->GetSlot(2)->attributes, records + 20);
  EXPECT_EQ(records[3], 0);       // first of texture 0
  EXPECT_EQ(records[12 + 3], 1);  // last of texture 0
  EXPECT_EQ(records[20 + 3], 1);  // only one of texture 2
  device_->DestroyTexContext(context);
}

TEST_F(TexContainerTest, HeadersThenReload) {
  Gt1gWriter writer("0600");
  writer.Add(Argb(2, 2, 1)).Add(Argb(1, 1, 2));
  const std::vector<uint8_t> image = writer.Build();
  CDX9TexContext* context = LoadHeaders(image);
  ASSERT_NE(context, nullptr);
  ASSERT_NE(context->GetSlot(1)->texture, nullptr);
  EXPECT_EQ(context->GetSlot(1)->width, 2);
  // The headers pass skipped texture 0's data by the offsets: texture 1
  // was created from its own words.
  EXPECT_EQ(context->GetSlot(1)->LevelCount(), 2u);
  // The texture exists after the headers pass, but its 2 x 2 texels of 4 bytes are still zero.
  EXPECT_EQ(LevelBytes(context->GetSlot(1), 0, 2, 8), std::vector<uint8_t>(16, 0));

  ASSERT_EQ(Reload(image, context), context);
  // Texture 1 ends the file with 16 + 4 bytes, so its level 0 starts 20 bytes before the end.
  // Stepping back over its 8 bytes of words and then 64 bytes gives the level of texture 0 checked
  // next.
  EXPECT_EQ(LevelBytes(context->GetSlot(1), 0, 2, 8), Slice(image, image.size() - 20, 16));
  EXPECT_EQ(LevelBytes(context->GetSlot(0), 0, 4, 16),
            Slice(image, image.size() - 20 - 8 - 64, 64));

  // A file of other textures does not fit the context: it is released.
  EXPECT_EQ(Reload(Gt1gWriter("0600").Add(Argb(3, 3, 1)).Add(Argb(1, 1, 2)).Build(), context),
            nullptr);
  // There is no DestroyTexContext before this: the failed reload has already let go of the
  // context, and another call would release it twice.
  ExpectNothingLeft();
}

TEST_F(TexContainerTest, BrokenHeadersAndOffsetsAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    bool headersPass;
  };
  std::vector<uint8_t> badMagic = Gt1gWriter("0400").Add(Argb(1, 1, 1)).Build();
  // Index 3 is the last letter of the magic and index 7, changed below, the last digit of the
  // version, which turns 0400 into 0401.
  badMagic[3] = 'X';
  std::vector<uint8_t> badVersion = Gt1gWriter("0400").Add(Argb(1, 1, 1)).Build();
  badVersion[7] = '1';
  // The broken values sit near the edges of 32-bit arithmetic or of the layout. A count of
  // 0x7FFFFFFF times 4 bytes for each offset does not fit in 32 bits, and 0xFFFFFF00 is -256 when
  // read as signed. With two textures the offsets take 8 bytes and the first chunk's words the
  // next 8, so an offset of 12 points into those words.
  const Case cases[] = {
      {"header size below the fixed header",
       Gt1gWriter("0600").Add(Argb(1, 1, 1)).OverrideHeaderSize(16).Build(), false},
      {"decreasing offsets",
       Gt1gWriter("0600").Add(Argb(2, 2, 1)).Add(Argb(1, 1, 1)).Add(Argb(1, 1, 1))
           .OverrideOffset(2, 0).Build(), true},
      {"an offset inside the chunk words",
       Gt1gWriter("0600").Add(Argb(2, 2, 1)).Add(Argb(1, 1, 1)).OverrideOffset(1, 12).Build(), true},
      {"wrong magic", badMagic, false},
      {"unknown version", badVersion, false},
      {"count far beyond the file", Gt1gWriter("0400").Add(Argb(1, 1, 1)).OverrideCount(0x7FFFFFFF).Build(), false},
      {"extra data beyond the file", Gt1gWriter("0500").Add(Argb(1, 1, 1)).OverrideExtraSize(0xFFFFFF00u).Build(), false},
      {"no levels", Gt1gWriter("0400").Add(Argb(1, 1, 0)).Build(), false},
      {"format without a Direct3D format", [] { Gt1gTexture t = Argb(1, 1, 1); t.formatCode = 22; return Gt1gWriter("0400").Add(t).Build(); }(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.headersPass) {
      // Only the headers pass reads the offsets.
      EXPECT_EQ(LoadHeaders(c.image), nullptr);
    } else {
      EXPECT_EQ(Load(c.image), nullptr);
      // The stream reader and the memory reader must refuse the same images, so each broken image
      // goes through both.
      EXPECT_EQ(LoadTexContextFromMemory(c.image.data(), static_cast<uint32_t>(c.image.size())),
                nullptr);
    }
    ExpectNothingLeft();
  }
}

// Every prefix of a container fails cleanly, whichever reader takes it.
TEST_F(TexContainerTest, CutShortAnywhereGivesNullAndLeaksNothing) {
  // The image combines a 2D texture, a cube with extension and attribute record, a volume, extra
  // data and a lengthened header, so that cutting it at each size ends inside each of these parts
  // in turn.
  Gt1gTexture cube = Argb(0, 0, 1);
  cube.kind = 1;
  cube.extension = true;
  cube.attributeCount = 1;
  Gt1gTexture volume;
  volume.kind = 2;
  volume.log2Width = volume.log2Height = volume.log2Depth = 1;
  const std::vector<uint8_t> image = Gt1gWriter("0600")
                                         .Add(Argb(1, 1, 2))
                                         .Add(cube)
                                         .Add(volume)
                                         .SetExtraData(datawriters::Gt1gAttributeRecord(0, {1, 2}))
                                         .SetExtraHeaderBytes(4)
                                         .Build();
  // Loading the whole image first shows that the failures below come from the cut and not from the
  // image.
  CDX9TexContext* whole = Load(image);
  ASSERT_NE(whole, nullptr);
  device_->DestroyTexContext(whole);
  for (uint32_t size = 0; size < image.size(); ++size) {
    SCOPED_TRACE(size);
    // Each prefix is a vector of exactly its own size, so a read past the cut leaves the vector's
    // range instead of finding the rest of the image.
    const std::vector<uint8_t> cut(image.begin(), image.begin() + size);
    EXPECT_FALSE(MeasureTexContainer(cut.data(), size));
    EXPECT_EQ(LoadTexContextFromMemory(cut.data(), size), nullptr);
    EXPECT_EQ(Load(cut), nullptr);
    ExpectNothingLeft();
  }
  CDX9TexContext* fromMemory =
      LoadTexContextFromMemory(image.data(), static_cast<uint32_t>(image.size()));
  ASSERT_NE(fromMemory, nullptr);
  device_->DestroyTexContext(fromMemory);
  ExpectNothingLeft();
}

TEST_F(TexContainerTest, ContextSlotsAimAtTheNodeByIndex) {
  CDX9TexContext* context = device_->CreateTexContext(3, 2, 16);
  ASSERT_NE(context, nullptr);
  S_DX9_GD_TEX_CTX_LIST* node = context->GetListNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(device_->TexContextList(), node);
  EXPECT_EQ(context->GetSlot(0), &node->slots[0]);
  EXPECT_EQ(context->GetSlot(1), &node->slots[1]);
  EXPECT_EQ(context->GetSlot(2), nullptr);  // more slots than textures
  // Counts the slots that lead to a texture entry: two here, although the context has three slots.
  EXPECT_EQ(context->ResolveEntries(), 2u);
  // Without textures no list node is made, so GetListNode can be null on a valid context and has
  // to be checked before use.
  CDX9TexContext* none = device_->CreateTexContext(2, 0, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetListNode(), nullptr);
  EXPECT_EQ(none->ResolveEntries(), 0u);
  context->AddRef();
  device_->DestroyTexContext(context);
  // DestroyTexContext drops one reference; the node leaves the device's list when the last one
  // goes.
  EXPECT_EQ(device_->TexContextList(), node);  // one reference left
  device_->DestroyTexContext(context);
  device_->DestroyTexContext(none);
  ExpectNothingLeft();
}

// Re-creating one texture of a loaded set from another container: the
// set's own slot takes a new texture with the file's levels, the old one
// is released, the other slots stay, and a slot aimed at another set is
// aimed back at its own.
TEST_F(TexContainerTest, RecreateTextureInSetRemakesOneSlotFromAFile) {
  const std::vector<uint8_t> loaded = Gt1gWriter("0400").Add(Argb(1, 1, 1)).Add(Argb(1, 1, 1)).Build();
  Gt1gTexture first = Argb(2, 1, 1);  // 4 x 2, another size than the slot had
  first.data.assign(32, 0x11);
  Gt1gTexture second = Argb(2, 2, 1);
  second.data.assign(64, 0x5A);
  const std::vector<uint8_t> file = Gt1gWriter("0600").Add(first).Add(second).Build();
  CDX9TexContext* context = Load(loaded);
  CDX9TexContext* other = Load(loaded);
  ASSERT_NE(context, nullptr);
  ASSERT_NE(other, nullptr);
  S_DX9_GD_TEX_SLOT* own1 = context->GetSlot(1);
  pf::gfx::CBaseTexture9* old = own1->texture;
  // Keeps the old texture alive past the rebuild. Release below can then report that no other
  // reference is left, and the new texture cannot get the old one's address, which would spoil the
  // comparison of the pointers.
  old->AddRef();
  const std::vector<uint8_t> slot0Before = LevelBytes(context->GetSlot(0), 0, 2, 8);
  context->SetSlot(1, other->GetSlot(0));  // bound from another set

  // The last three arguments are the slot of the set, the flags and the texture within the file:
  // slot 1 is remade from the file's texture 1, the 4 x 4 one filled with 0x5A.
  ASSERT_TRUE(RecreateTextureInSet(context, file.data(), static_cast<uint32_t>(file.size()), 1, 0, 1));
  EXPECT_EQ(old->Release(), 0u);  // the set gave its texture back
  EXPECT_EQ(context->GetSlot(1), own1);
  EXPECT_NE(own1->texture, old);
  EXPECT_EQ(own1->width, 4);
  EXPECT_EQ(own1->height, 4);
  EXPECT_EQ(LevelBytes(own1, 0, 4, 16), std::vector<uint8_t>(64, 0x5A));
  EXPECT_EQ(LevelBytes(context->GetSlot(0), 0, 2, 8), slot0Before);
  EXPECT_NE(other->GetSlot(0)->texture, nullptr);  // the borrowed slot is not touched

  ASSERT_TRUE(RecreateTextureInSet(context, file.data(), static_cast<uint32_t>(file.size()), 0, 0, 0));
  EXPECT_EQ(context->GetSlot(0)->width, 4);
  EXPECT_EQ(context->GetSlot(0)->height, 2);
  EXPECT_EQ(LevelBytes(context->GetSlot(0), 0, 2, 16), std::vector<uint8_t>(32, 0x11));
  device_->DestroyTexContext(context);
  device_->DestroyTexContext(other);
  ExpectNothingLeft();
}

TEST_F(TexContainerTest, RecreateTextureInSetRefusesWhatItCannotRead) {
  const std::vector<uint8_t> loaded = Gt1gWriter("0400").Add(Argb(1, 1, 1)).Add(Argb(1, 1, 1)).Build();
  Gt1gTexture odd = Argb(1, 1, 1);
  odd.kind = 3;
  const std::vector<uint8_t> file = Gt1gWriter("0400").Add(Argb(1, 1, 1)).Add(odd).Build();
  std::vector<uint8_t> cut = file;
  // The missing byte belongs to the second texture's words, since kind 3 has no level data. The
  // case below asks for texture 0, which is still complete, so a cut image is refused as a whole.
  cut.resize(cut.size() - 1);
  CDX9TexContext* context = Load(loaded);
  ASSERT_NE(context, nullptr);
  CDX9TexContext* bare = device_->CreateTexContext(2, 0, 0);
  ASSERT_NE(bare, nullptr);
  const auto size = static_cast<uint32_t>(file.size());
  struct Case {
    const char* what;
    CDX9TexContext* set;
    const std::vector<uint8_t>* image;
    // index is the slot in the set, source the texture in the file. Each case departs from a good
    // call in one argument; both the set and the file have two textures, so 2 is the first value
    // out of range.
    uint32_t size, index, flags, source;
  } cases[] = {
      {"a flag", context, &file, size, 0, 1, 0},
      {"an index past the set", context, &file, size, 2, 0, 0},
      {"a source past the file", context, &file, size, 0, 0, 2},
      {"a source of an unknown kind", context, &file, size, 0, 0, 1},
      {"a cut image", context, &cut, static_cast<uint32_t>(cut.size()), 0, 0, 0},
      {"a set without textures", bare, &file, size, 0, 0, 0},
      {"no set", nullptr, &file, size, 0, 0, 0},
  };
  pf::gfx::CBaseTexture9* before = context->GetSlot(0)->texture;
  for (const Case& c : cases) {
    EXPECT_FALSE(RecreateTextureInSet(c.set, c.image->data(), c.size, c.index, c.flags, c.source)) << c.what;
    // Checked after each refusal, so a call that fails halfway cannot have replaced or cleared the
    // slot's texture.
    EXPECT_EQ(context->GetSlot(0)->texture, before) << c.what;
  }
  device_->DestroyTexContext(context);
  device_->DestroyTexContext(bare);
  ExpectNothingLeft();
}

// A texture that is made but cannot be filled (its level will not lock)
// is given back: the slot keeps its texture and the set its entry, and the
// next rebuild of the slot goes through. (The sanitized run reports a new
// texture that is not released.)
TEST_F(TexContainerTest, RecreateTextureInSetGivesBackATextureItCannotFill) {
  const std::vector<uint8_t> loaded = Gt1gWriter("0400").Add(Argb(1, 1, 1)).Build();
  Gt1gTexture fresh = Argb(2, 2, 1);
  fresh.data.assign(64, 0x5A);
  const std::vector<uint8_t> file = Gt1gWriter("0400").Add(fresh).Build();
  CDX9TexContext* context = Load(loaded);
  ASSERT_NE(context, nullptr);
  S_DX9_GD_TEX_SLOT* own = context->GetSlot(0);
  pf::gfx::CBaseTexture9* before = own->texture;
  // A copy of the slot's fields, since own points at the live slot and would show a partial update
  // on both sides of the comparison.
  const S_DX9_GD_TEX_SLOT copy = *own;
  const size_t created = Calls("CreateTexture").size();

  // Makes one surface lock fail. The failure is used up by the next call, which lets the rebuild
  // further down succeed without a reset.
  capture_.FailSurfaceLocks(1);
  EXPECT_FALSE(RecreateTextureInSet(context, file.data(), static_cast<uint32_t>(file.size()), 0, 0, 0));
  EXPECT_EQ(Calls("CreateTexture").size(), created + 1);  // made, then the fill failed
  EXPECT_EQ(context->GetSlot(0), own);
  EXPECT_EQ(own->texture, before);
  EXPECT_EQ(own->width, copy.width);
  EXPECT_EQ(own->height, copy.height);
  EXPECT_EQ(own->levelsAndKind, copy.levelsAndKind);
  before->AddRef();
  // The count can be read only from what AddRef and Release return, hence the pair. A result of 1
  // means that the failed call neither dropped nor added a reference.
  EXPECT_EQ(before->Release(), 1u);  // still the set's own reference only

  ASSERT_TRUE(RecreateTextureInSet(context, file.data(), static_cast<uint32_t>(file.size()), 0, 0, 0));
  EXPECT_EQ(own->width, 4);
  EXPECT_EQ(LevelBytes(own, 0, 4, 16), std::vector<uint8_t>(64, 0x5A));
  device_->DestroyTexContext(context);
  ExpectNothingLeft();
}

}  // namespace
}  // namespace hxgl::test
