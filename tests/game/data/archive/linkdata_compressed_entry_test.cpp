// The compressed entry: its header checks, the in-memory unpacking, and
// its block inflate against the engine's zlib block reader.

#include "game/data/archive/linkdata_compressed_entry.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/files/zlib_block.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/le_bytes.h"

namespace {

using Option = datawriters::LinkDataBlockOption;
using datawriters::PutLe;

class CompressedEntryTest : public ArchiveFixture {};

// B = 0x8000, N = 3, T = 70,000 with packed sizes 100, 32,768 and 50.
struct Example {
  // Blocks 0 and 2 keep these zeros, which deflate easily into the 100 and 50 bytes asked for
  // them.
  Bytes data = Bytes(70000, 0);
  Bytes entry;
  Example() {
    // Only bytes 32,768 to 65,535, exactly block 1, get a changing pattern. Without it a stored
    // block that was skipped or copied to the wrong place would look like the zeros around it.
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
  // The size words end at 12 + 3 * 4 = 24, which rounds up to 128. Block 0 ends at 228, so block 1
  // starts at 256; its 32,768 bytes fill whole steps, so block 2 starts at 256 + 32,768 = 33,024.
  EXPECT_EQ(entry.blockOffsets[0], 128u);
  EXPECT_EQ(entry.blockOffsets[1], 256u);
  EXPECT_EQ(entry.blockOffsets[2], 33024u);
  EXPECT_FALSE(entry.IsStored(0));
  EXPECT_TRUE(entry.IsStored(1));
  EXPECT_FALSE(entry.IsStored(2));
  // The tail is what two full blocks leave: 70,000 - 2 * 32,768 = 4,464.
  EXPECT_EQ(entry.UnpackedSize(2), 4464u);

  // The fill differs from the zeros of blocks 0 and 2, so a block reported as unpacked but not
  // written fails the comparison.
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
      // Rounds the block count up and skips pairs the header cannot list. T 0x8001 with B 128
      // gives 257 blocks and runs; T 300,000 with B 128 would need 2,344 and is skipped.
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
  // The size the caller expects, which has to match the total in the entry; one case passes 69,999
  // with an undamaged entry.
  uint32_t unpackedSize;
};

// Offsets follow the Example layout: block size at 0, block count at 4, packed sizes at 12, 16 and
// 20, block 0 at 128. A zlib block opens with a 4-byte stream length, so 128 + 6 is the first byte
// after the 2-byte zlib header. Two blocks cover only 65,536 of the 70,000 bytes, and four would
// start the last one at 98,304.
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
       // The entry is grown along with the size word, so the block lies wholly inside the stored
       // bytes and has to be refused for its size alone.
       PutLe(e, 20, 0x8000 + 129, 4);
       e->resize(33024 + 0x8000 + 129, 0);
     },
     70000},
};

TEST_F(CompressedEntryTest, RefusesDamagedEntriesInsteadOfReturningGarbage) {
  for (const BadCase& c : kBadCases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, because the damage is done in place.
    Example example;
    c.damage(&example.entry);
    // The 64 extra bytes are a guard zone. Bytes below unpackedSize are not checked after a
    // refusal, since earlier blocks may already have been unpacked there.
    Bytes out(c.unpackedSize + 64, 0xEE);
    const uint32_t freeBefore = Heap().GetFreeBytes();
    EXPECT_FALSE(InflateLinkDataEntry(example.entry.data(), static_cast<uint32_t>(example.entry.size()), out.data(),
                                      c.unpackedSize));
    for (uint32_t i = c.unpackedSize; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "wrote past the output";
    EXPECT_EQ(Heap().GetFreeBytes(), freeBefore) << "work memory not returned";
  }
}

// --- the block inflate against zlib ---

// Block `block` through hxgl::ReadZlibBlock (zlib, with the work area its
// size calls for), as UnpackLinkDataBlock fills it: true and the bytes when
// the block inflates to exactly its unpacked size.
bool InflateWithZlib(const LinkDataCompressedEntry& entry, uint32_t block, const uint8_t* packed, Bytes* out) {
  const uint32_t unpacked = entry.UnpackedSize(block);
  out->assign(unpacked, 0);
  // Sized from the block size of the entry, so a shorter last block gets the same work area as a
  // full one.
  Bytes work(GetLinkDataWorkSize(entry.blockSize));
  hxgl::CByteArrayInputStream stream;
  if (!stream.Open(packed, entry.packedSizes[block])) return false;
  // Passed in as the room in out and compared afterwards as the count produced, so a stream that
  // ends early counts as a failure.
  uint32_t size = unpacked;
  return hxgl::ReadZlibBlock(out->data(), &size, &stream, nullptr, work.data(), static_cast<uint32_t>(work.size())) &&
         size == unpacked;
}

bool InflateWithArchive(const LinkDataCompressedEntry& entry, uint32_t block, const uint8_t* packed, Bytes* out) {
  // UnpackLinkDataBlock takes the start of the whole output and places the block at block *
  // blockSize itself. The buffer therefore reaches from 0 to the end of this block: for block 2 of
  // Example, 65,536 + 4,464 bytes, of which the last 4,464 are handed back.
  Bytes whole(uint64_t{block} * entry.blockSize + entry.UnpackedSize(block), 0);
  const bool ok = UnpackLinkDataBlock(entry, block, packed, whole.data());
  out->assign(whole.begin() + uint64_t{block} * entry.blockSize, whole.end());
  return ok;
}

// Both inflate the block, or neither does; when they do, to the same bytes.
void ExpectInflatersAgree(const LinkDataCompressedEntry& entry, uint32_t block, const uint8_t* packed,
                          const char* what) {
  Bytes byZlib, byArchive;
  const bool zlibOk = InflateWithZlib(entry, block, packed, &byZlib);
  const bool archiveOk = InflateWithArchive(entry, block, packed, &byArchive);
  ASSERT_EQ(zlibOk, archiveOk) << what << ", block " << block;
  // After a shared failure the outputs are not compared, as each side may have stopped at a
  // different byte.
  if (zlibOk) {
    ASSERT_TRUE(byZlib == byArchive) << what << ", block " << block;
  }
}

// A single-block entry of `data` as one zlib stream made with `level` and
// `strategy`, padded by `slack` bytes after the stream.
struct OneBlock {
  LinkDataCompressedEntry entry{};
  Bytes packed;
  OneBlock(const Bytes& data, int level, int strategy, uint32_t slack) {
    // Zeroed allocator fields make zlib use its default allocation functions.
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy);
    // The bound is taken after deflateInit2 because it depends on the chosen settings; with that
    // much room a single Z_FINISH call completes the stream.
    Bytes stream(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = stream.data();
    z.avail_out = static_cast<uInt>(stream.size());
    deflate(&z, Z_FINISH);
    stream.resize(z.total_out);
    deflateEnd(&z);
    packed.assign(4, 0);
    // The length word counts the stream only, while packedSizes below also counts the word and the
    // slack. A 1,000-byte stream with slack 9 gives 1,000 here and 1,013 there.
    PutLe(&packed, 0, stream.size(), 4);
    packed.insert(packed.end(), stream.begin(), stream.end());
    packed.resize(packed.size() + slack, 0x5A);
    // The block size equals the data size, so one block covers everything and UnpackedSize(0) is
    // the full length.
    entry.blockSize = static_cast<uint32_t>(data.size());
    entry.blockCount = 1;
    entry.totalSize = entry.blockSize;
    entry.packedSizes[0] = static_cast<uint32_t>(packed.size());
    entry.blockOffsets[0] = 0;
  }
};

TEST_F(CompressedEntryTest, BlockInflateAgreesWithZlibOnEveryBlockWholeOrDamaged) {
  // Every block of entries the archive writer lays out, over block sizes and
  // kinds of data.
  Bytes text(300000);
  // The phrase is 20 characters long and shifts by 0, 1 or 2 every 997 bytes, so matches are
  // plentiful but break off now and then.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("the quick brown fox "[i % 20] + (i / 997) % 3);
  const Bytes datas[] = {MixedBytes(300000, 7), Bytes(300000, 0), text};
  uint32_t checked = 0;
  for (const Bytes& data : datas) {
    for (uint32_t b : {0x400u, 0x1000u, 0x8000u, 0x40000u}) {
      const Bytes stored = datawriters::BuildCompressedEntry(data, b);
      LinkDataCompressedEntry entry;
      ASSERT_TRUE(ParseLinkDataCompressedEntry(stored.data(), static_cast<uint32_t>(stored.size()),
                                               static_cast<uint32_t>(stored.size()), static_cast<uint32_t>(data.size()),
                                               &entry));
      for (uint32_t i = 0; i < entry.blockCount; ++i) {
        // A stored block holds no zlib stream for the two inflaters to disagree on.
        if (entry.IsStored(i)) continue;
        const uint8_t* packed = stored.data() + entry.blockOffsets[i];
        Bytes out;
        ASSERT_TRUE(InflateWithArchive(entry, i, packed, &out));
        // Agreement alone would also hold if both were wrong in the same way, so the bytes are
        // first checked against the source.
        ASSERT_TRUE(std::equal(out.begin(), out.end(), data.begin() + uint64_t{i} * b)) << "block " << i;
        ExpectInflatersAgree(entry, i, packed, "whole");
        ++checked;
      }
    }
  }
  // The four block sizes give 293 + 74 + 10 + 2 = 379 blocks per kind of data, 1,137 in total. The
  // floor fails the test if more than 136 of them were skipped as stored.
  EXPECT_GT(checked, 1000u) << "blocks compared";

  // Streams of every deflate block kind (stored, fixed and dynamic codes),
  // with bytes after the stream, whole and with one byte changed at places
  // that matter: the length word, the stream header, the first code bits,
  // the middle, the last code byte and the checksum.
  const Bytes mixed = MixedBytes(5000, 3);
  // Noise that only a stored deflate block holds, then zeros.
  Bytes noiseThenZeros(40000, 0);
  uint32_t seed = 99;
  // The top byte is used because the low bits of such a generator repeat after short periods.
  for (size_t i = 0; i < 3000; ++i) noiseThenZeros[i] = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  const struct {
    const Bytes* data;
    int level;
    int strategy;
  } kinds[] = {{&noiseThenZeros, 6, Z_DEFAULT_STRATEGY}, {&mixed, 1, Z_DEFAULT_STRATEGY},
               {&mixed, 9, Z_DEFAULT_STRATEGY},          {&mixed, 6, Z_FIXED},
               {&mixed, 6, Z_HUFFMAN_ONLY},              {&mixed, 6, Z_RLE}};
  for (const auto& kind : kinds) {
    const Bytes& data = *kind.data;
    for (uint32_t slack : {0u, 9u}) {
      const OneBlock whole(data, kind.level, kind.strategy, slack);
      // Otherwise the block would be copied and the damage below would not reach the inflate.
      ASSERT_FALSE(whole.entry.IsStored(0));
      Bytes out;
      ASSERT_TRUE(InflateWithArchive(whole.entry, 0, whole.packed.data(), &out));
      ASSERT_TRUE(out == data);
      const size_t end = whole.packed.size() - slack;
      // The stream starts at 4: bytes 4 and 5 are the zlib header, 6 is the first deflate byte,
      // end - 5 the last one, and the final four bytes are the Adler-32 checksum. Slack lies
      // beyond end and stays untouched.
      for (size_t at : {size_t{0}, size_t{4}, size_t{5}, size_t{6}, end / 2, end - 5, end - 1}) {
        for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
          // A fresh copy keeps the flips from adding up. A flip need not make the block fail; both
          // sides only have to judge it alike.
          OneBlock damaged = whole;
          damaged.packed[at] ^= flip;
          ExpectInflatersAgree(damaged.entry, 0, damaged.packed.data(), "damaged");
        }
      }
      // A stream cut short, and an entry expecting one byte more or less.
      OneBlock cut = whole;
      // The stream is end - 4 bytes long, so taking off 3 more leaves the deflate data whole and
      // only one byte of the checksum.
      PutLe(&cut.packed, 0, end - 4 - 3, 4);
      ExpectInflatersAgree(cut.entry, 0, cut.packed.data(), "cut");
      for (uint32_t size : {whole.entry.blockSize - 1, whole.entry.blockSize + 1}) {
        OneBlock other = whole;
        // Both sizes move together so that the entry still describes one block. One byte less
        // leaves the stream too long for the output, one more leaves it short.
        other.entry.blockSize = other.entry.totalSize = size;
        ExpectInflatersAgree(other.entry, 0, other.packed.data(), "other size");
      }
    }
  }
}

TEST_F(CompressedEntryTest, WorkAreaFollowsTheBlockSize) {
  EXPECT_EQ(GetLinkDataWorkSize(0x8000), 0x10000u);
  // Multiplying before dividing matters in integers: 12,000 / 10 + 10,240 = 11,440. The other two
  // sizes get exactly twice their block size.
  EXPECT_EQ(GetLinkDataWorkSize(1000), 1000u * 12 / 10 + 10240);
  EXPECT_EQ(GetLinkDataWorkSize(0x100000), 0x200000u);
}

}  // namespace
