// The compressed entry: its header checks and the in-memory unpacking.

#include "game/data/archive/linkdata_compressed_entry.h"

#include <gtest/gtest.h>

#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/le_bytes.h"

namespace {

using Option = datawriters::LinkDataBlockOption;
using datawriters::PutLe;

class CompressedEntryTest : public ArchiveFixture {};

// B = 0x8000, N = 3, T = 70,000 with packed sizes 100, 32,768 and 50.
struct Example {
  Bytes data = Bytes(70000, 0);
  Bytes entry;
  Example() {
    for (uint32_t i = 32768; i < 65536; ++i) data[i] = static_cast<uint8_t>(i * 13 + 7);
    entry = datawriters::BuildCompressedEntry(
        data, 0x8000, {{Option::Mode::kZlib, 100}, {Option::Mode::kStored, 0}, {Option::Mode::kZlib, 50}});
  }
};

TEST_F(CompressedEntryTest, ExampleLaysOutBlocksAt128ByteSteps) {
  Example example;
  LinkDataCompressedEntry entry;
  ASSERT_TRUE(ParseLinkDataCompressedEntry(example.entry.data(), static_cast<uint32_t>(example.entry.size()),
                                           static_cast<uint32_t>(example.entry.size()), 70000, &entry));
  EXPECT_EQ(entry.blockCount, 3u);
  EXPECT_EQ(entry.blockOffsets[0], 128u);
  EXPECT_EQ(entry.blockOffsets[1], 256u);
  EXPECT_EQ(entry.blockOffsets[2], 33024u);
  EXPECT_FALSE(entry.IsStored(0));
  EXPECT_TRUE(entry.IsStored(1));
  EXPECT_FALSE(entry.IsStored(2));
  EXPECT_EQ(entry.UnpackedSize(2), 4464u);

  Bytes out(70000, 0xEE);
  ASSERT_TRUE(InflateLinkDataEntry(example.entry.data(), static_cast<uint32_t>(example.entry.size()), out.data(),
                                   70000));
  EXPECT_EQ(out, example.data);
}

TEST_F(CompressedEntryTest, UnpacksEveryBlockSizeAndTail) {
  const uint32_t blockSizes[] = {1, 128, 0x8000, 0x100000};
  const uint32_t totals[] = {1, 1000, 0x8000, 0x8001, 300000};
  for (uint32_t b : blockSizes) {
    for (uint32_t t : totals) {
      if ((uint64_t{t} + b - 1) / b > kLinkDataMaxBlockCount) continue;
      SCOPED_TRACE(testing::Message() << "B " << b << " T " << t);
      const Bytes data = MixedBytes(t, b);
      const Bytes entry = datawriters::BuildCompressedEntry(data, b);
      Bytes out(t);
      ASSERT_TRUE(InflateLinkDataEntry(entry.data(), static_cast<uint32_t>(entry.size()), out.data(), t));
      EXPECT_EQ(out, data);
    }
  }
}

struct BadCase {
  const char* what;
  void (*damage)(Bytes* entry);
  uint32_t unpackedSize;
};

const BadCase kBadCases[] = {
    {"empty entry", [](Bytes* e) { e->clear(); }, 70000},
    {"shorter than the fixed header", [](Bytes* e) { e->resize(11); }, 70000},
    {"truncated inside the last block", [](Bytes* e) { e->resize(33024 + 20); }, 70000},
    {"total differs from the index", [](Bytes*) {}, 69999},
    {"block size 0", [](Bytes* e) { PutLe(e, 0, 0, 4); }, 70000},
    {"block size over 1 MiB", [](Bytes* e) { PutLe(e, 0, 0x100001, 4); }, 70000},
    {"block count 0", [](Bytes* e) { PutLe(e, 4, 0, 4); }, 70000},
    {"block count over 509", [](Bytes* e) { PutLe(e, 4, 510, 4); }, 70000},
    {"block count not covering the total", [](Bytes* e) { PutLe(e, 4, 2, 4); }, 70000},
    {"block count beyond the total", [](Bytes* e) { PutLe(e, 4, 4, 4); }, 70000},
    {"packed size past the stored bytes", [](Bytes* e) { PutLe(e, 20, 0x7FFFFFFF, 4); }, 70000},
    {"packed size 0", [](Bytes* e) { PutLe(e, 12, 0, 4); }, 70000},
    {"zlib block shorter than its length word", [](Bytes* e) { PutLe(e, 12, 3, 4); }, 70000},
    {"zlib stream damaged", [](Bytes* e) { (*e)[128 + 6] ^= 0xFF; }, 70000},
    {"zlib length past the block", [](Bytes* e) { PutLe(e, 128, 200, 4); }, 70000},
    {"block larger than the block size",
     [](Bytes* e) {
       PutLe(e, 20, 0x8000 + 129, 4);
       e->resize(33024 + 0x8000 + 129, 0);
     },
     70000},
};

TEST_F(CompressedEntryTest, RefusesDamagedEntriesInsteadOfReturningGarbage) {
  for (const BadCase& c : kBadCases) {
    SCOPED_TRACE(c.what);
    Example example;
    c.damage(&example.entry);
    Bytes out(c.unpackedSize + 64, 0xEE);
    const uint32_t freeBefore = Heap().GetFreeBytes();
    EXPECT_FALSE(InflateLinkDataEntry(example.entry.data(), static_cast<uint32_t>(example.entry.size()), out.data(),
                                      c.unpackedSize));
    for (uint32_t i = c.unpackedSize; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "wrote past the output";
    EXPECT_EQ(Heap().GetFreeBytes(), freeBefore) << "work memory not returned";
  }
}

TEST_F(CompressedEntryTest, WorkAreaFollowsTheBlockSize) {
  EXPECT_EQ(GetLinkDataWorkSize(0x8000), 0x10000u);
  EXPECT_EQ(GetLinkDataWorkSize(1000), 1000u * 12 / 10 + 10240);
  EXPECT_EQ(GetLinkDataWorkSize(0x100000), 0x200000u);
}

}  // namespace
