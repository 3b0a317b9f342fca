/*
 * Star files are built in memory, loaded through CreateStarField, and the resulting StarField is
 * compared with the bytes it came from; the twinkle table and its rows are then checked without a
 * device. MakeDevice has to run before Load, which passes the fixture's device on. Field
 * allocations go through one counting allocator, so LiveBlocks after a release or a refused load
 * shows whether a block was left behind.
 */
#include "engine/scene/nature/star_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/star_file_writer.h"

namespace {

// Four floats and a 32-bit word make 20 bytes a star. The values differ between fields so that
// swapped or converted members would show in the byte comparison.
const std::vector<datawriters::StarRecord> kStarFileStars = {
    {0.0f, 100.0f, 0.0f, 2.0f, 0xFFFFFFFFu},
    {-50.5f, 20.0f, 30.0f, 1.5f, 0x80C0FF40u},
    {1.0f, -2.0f, 3.0f, 0.25f, 0x01020304u},
};

class StarFieldTest : public hxgl::test::GfxDeviceTest {
 protected:
  // The stream is a local, so the field must have taken what it needs by the time CreateStarField
  // returns. A refused file comes back as null.
  hxgl::StarField* Load(const std::vector<uint8_t>& bytes, hxgl::CDX9TexContext* textures = nullptr) {
    hxgl::CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return hxgl::CreateStarField(&stream, textures, device_, &allocator_);
  }
  TestAllocator allocator_;
};

TEST_F(StarFieldTest, LoadsTheStarsIntoAStaticStream) {
  ASSERT_NE(MakeDevice(), nullptr);
  hxgl::CDX9TexContext* textures = hxgl::CDX9TexContext::Create(&allocator_, 2);
  ASSERT_NE(textures, nullptr);
  const std::vector<uint8_t> file = datawriters::BuildStarFile(kStarFileStars);
  hxgl::StarField* field = Load(file, textures);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->vertexCount, 3u);
  EXPECT_EQ(field->refCount, 1);
  EXPECT_EQ(field->brightness, 1.0f);
  EXPECT_EQ(field->sizeScale, 1.0f);
  EXPECT_EQ(field->sizeBias, 0.0f);
  EXPECT_EQ(field->textures, textures);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(field->rotation.m[r][c], r == c ? 1.0f : 0.0f);
  }
  ASSERT_NE(field->stream, nullptr);
  ASSERT_NE(field->declaration, nullptr);
  // Three stars of 20 bytes each.
  EXPECT_EQ(field->stream->length, 60u);
  void* bytes = nullptr;
  field->stream->Lock(&bytes);
  ASSERT_NE(bytes, nullptr);
  // Star data starts behind the 16-byte header and must reach the vertex stream byte for byte.
  EXPECT_EQ(std::memcmp(bytes, file.data() + 16, 60), 0);
  field->stream->Unlock();
  // The allocator holds the field and the context; the context outlives
  // the field that referenced it.
  EXPECT_EQ(allocator_.Tags()[1].kind, 27u);
  hxgl::ReleaseStarField(field);
  EXPECT_EQ(allocator_.LiveBlocks(), 1);
  // A return of 1 from DropRef marks the last reference; the caller then has to destroy the
  // context itself.
  if (textures->DropRef() == 1) textures->Destroy();
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
}

TEST_F(StarFieldTest, AnEmptyStarListLoadsWithoutAStream) {
  ASSERT_NE(MakeDevice(), nullptr);
  hxgl::StarField* field = Load(datawriters::BuildStarFile({}));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->vertexCount, 0u);
  // A count of zero is a valid file: the load succeeds and simply leaves the stream null, so users
  // of a field must allow for that.
  EXPECT_EQ(field->stream, nullptr);
  // With two references the first release just lowers the count and the second frees the block.
  ++field->refCount;
  hxgl::ReleaseStarField(field);
  EXPECT_EQ(allocator_.LiveBlocks(), 1);
  hxgl::ReleaseStarField(field);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  hxgl::ReleaseStarField(nullptr);
}

TEST_F(StarFieldTest, RefusesBadFilesAndLeavesNothing) {
  ASSERT_NE(MakeDevice(), nullptr);
  std::vector<uint8_t> wrongMagic = datawriters::BuildStarFile(kStarFileStars);
  wrongMagic[1] = 'X';
  std::vector<uint8_t> shortHeader = datawriters::BuildStarFile({});
  // One byte less than the 16-byte header.
  shortHeader.resize(15);
  std::vector<uint8_t> shortStars = datawriters::BuildStarFile(kStarFileStars);
  // The header still promises three stars, but the last one lacks its final byte.
  shortStars.pop_back();
  const std::vector<uint8_t> files[] = {
      {},
      shortHeader,
      wrongMagic,
      datawriters::BuildStarFile(kStarFileStars, "1001"),
      shortStars,
      datawriters::BuildStarFile(kStarFileStars, "1000", 4),
      // More stars than 64 MiB of vertices: a damaged count reserves nothing.
      datawriters::BuildStarFile(kStarFileStars, "1000", (64u << 20) / 20 + 1),
  };
  for (const std::vector<uint8_t>& file : files) {
    EXPECT_EQ(Load(file), nullptr) << file.size();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  uint32_t count = 0;
  // 67108864 / 20 rounds down to 3355443 stars, or 67108860 bytes, which still fits the limit; one
  // more star gives 67108880 and is refused above. The header is read alone here, so no star data
  // is needed.
  const std::vector<uint8_t> largest = datawriters::BuildStarFile({}, "1000", (64u << 20) / 20);
  EXPECT_TRUE(hxgl::ReadStarFileHeader(largest.data(), 16, &count));
  EXPECT_EQ(count, (64u << 20) / 20);
  allocator_.RefuseAllocation(1);
  EXPECT_EQ(Load(datawriters::BuildStarFile(kStarFileStars)), nullptr);
  hxgl::CByteArrayInputStream stream;
  const std::vector<uint8_t> good = datawriters::BuildStarFile(kStarFileStars);
  stream.Open(good.data(), static_cast<uint32_t>(good.size()));
  // Stream, device and allocator are each required. The texture context is optional, as the loads
  // without one show.
  EXPECT_EQ(hxgl::CreateStarField(nullptr, nullptr, device_, &allocator_), nullptr);
  EXPECT_EQ(hxgl::CreateStarField(&stream, nullptr, nullptr, &allocator_), nullptr);
  EXPECT_EQ(hxgl::CreateStarField(&stream, nullptr, device_, nullptr), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
}

TEST(StarTwinkle, TableStartsAtPointEightAndRowsShareTheirEnds) {
  float table[hxgl::kStarTwinkleValues];
  hxgl::BuildStarTwinkleTable(table);
  EXPECT_EQ(table[0], 0.8f);
  EXPECT_EQ(table[48], table[0]);
  for (uint32_t i = 0; i < 48; ++i) {
    // Entry i stands for the angle i * pi / 48. At both ends the sines of the doubled angles
    // vanish, which leaves 0.8 and lets the table repeat without a jump.
    const double a = i * M_PI / 48.0;
    double expected = 0.8;
    // Octave k doubles the frequency k times and shrinks by 0.85 to the power k; the slow factor
    // sin(a) + 2 varies the strength between 2 and 3.
    for (int k = 1; k <= 8; ++k) expected += 0.06 * (std::sin(a) + 2.0) * std::pow(0.85, k) * std::sin(std::ldexp(a, k));
    EXPECT_NEAR(table[i], expected, 1e-4) << i;
  }
  float rows[64];
  hxgl::BuildStarTwinkleRows(table, rows);
  // Row r starts at entry 3r and ends at 3r + 3, so 16 rows of four values cover entries 0 to 48,
  // and the end of one row is the start of the next.
  for (uint32_t r = 0; r < 16; ++r) {
    EXPECT_EQ(rows[r * 4], table[3 * r]);
    EXPECT_EQ(rows[r * 4 + 3], table[3 * r + 3]);
  }
  EXPECT_EQ(rows[63], table[48]);
}

}  // namespace
