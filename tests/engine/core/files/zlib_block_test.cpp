// Blocks are made with zlib's own compress2(); the reader only inflates.

#include "engine/core/files/zlib_block.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes that compress well (words from a small set) or not at all.
Bytes MakeData(uint32_t size, bool compressible, uint32_t seed = 1) {
  static const char* const kWords[] = {"sword ", "spear ", "bow ", "horse ", "gate "};
  Bytes data;
  data.reserve(size);
  uint32_t x = seed;
  while (data.size() < size) {
    // A linear congruential generator, so the same seed gives the same bytes on every run. The
    // code below uses its higher bits, because the low bits of such a generator repeat after short
    // periods.
    x = x * 1103515245u + 12345u;
    if (compressible) {
      for (const char* w = kWords[(x >> 16) % 5]; *w != 0 && data.size() < size; ++w) {
        data.push_back(static_cast<uint8_t>(*w));
      }
    } else {
      data.push_back(static_cast<uint8_t>(x >> 23));
    }
  }
  return data;
}

Bytes Compress(const Bytes& data) {
  // compressBound gives the worst-case size. compress2 replaces `size` with the real one, and the
  // buffer is then trimmed to it.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

void AppendLength(Bytes* out, uint32_t length) {
  // Lowest byte first: a length of 300 is stored as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(length >> (8 * i)));
}

// Length field and zlib stream, appended to `out`.
void AppendBlock(Bytes* out, const Bytes& data) {
  const Bytes packed = Compress(data);
  AppendLength(out, static_cast<uint32_t>(packed.size()));
  out->insert(out->end(), packed.begin(), packed.end());
}

Bytes Block(const Bytes& data) {
  Bytes out;
  AppendBlock(&out, data);
  return out;
}

// Enough for any block below plus the inflate state; no window needed.
constexpr uint32_t kWorkSize = 300000;

// What one call returned, along with the two counts it wrote back: bytes inflated and bytes taken
// from the stream.
struct Result {
  bool ok;
  uint32_t size;
  uint32_t consumed;
};

Result Inflate(hxgl::IInputStream* stream, Bytes* output, uint8_t* work, uint32_t workSize) {
  Result r{};
  r.size = static_cast<uint32_t>(output->size());
  // Starts from a value no test expects, so a call that forgets to set the count is noticed.
  r.consumed = 0xDEADBEEF;
  r.ok = hxgl::ReadZlibBlock(output->data(), &r.size, stream, &r.consumed, work, workSize);
  return r;
}

// Runs one block through a fresh stream and a work area of exactly `workSize` bytes. Tests that
// look at the stream's position or read several blocks call Inflate instead.
Result InflateBytes(const Bytes& block, Bytes* output, uint32_t workSize = kWorkSize) {
  hxgl::CByteArrayInputStream stream;
  EXPECT_TRUE(stream.Open(block.data(), static_cast<uint32_t>(block.size())));
  Bytes work(workSize);
  return Inflate(&stream, output, work.data(), workSize);
}

TEST(ReadZlibBlock, RoundTrips) {
  struct Case {
    const char* name;
    uint32_t size;
    bool compressible;
    uint32_t spare;  // output capacity beyond the data
  };
  const Case cases[] = {
      {"one byte", 1, true, 0},
      {"text, exact output", 5000, true, 0},
      {"text, larger output", 5000, true, 100},
      {"large text", 1u << 20, true, 7},
      {"incompressible", 65536, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes data = MakeData(c.size, c.compressible);
    const Bytes block = Block(data);
    Bytes output(c.size + c.spare, 0xEE);
    const Result r = InflateBytes(block, &output);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.size, c.size);
    // The count covers the four length bytes as well as the zlib stream.
    EXPECT_EQ(r.consumed, block.size());
    output.resize(r.size);
    EXPECT_TRUE(output == data);
  }
}

TEST(ReadZlibBlock, ConsecutiveBlocksReadFromOneStream) {
  const Bytes first = MakeData(3000, true, 7);
  const Bytes second = MakeData(777, false, 8);
  Bytes blocks;
  AppendBlock(&blocks, first);
  // A zero length between two real blocks is a valid empty block and must not end the sequence.
  AppendLength(&blocks, 0);
  AppendBlock(&blocks, second);
  hxgl::CByteArrayInputStream stream;
  ASSERT_TRUE(stream.Open(blocks.data(), static_cast<uint32_t>(blocks.size())));
  Bytes work(kWorkSize);
  uint32_t total = 0;
  // The null entry stands for the empty block. The cast is needed because the elements of the list
  // must share one type.
  for (const Bytes* expected : {&first, static_cast<const Bytes*>(nullptr), &second}) {
    Bytes output(4000);
    const Result r = Inflate(&stream, &output, work.data(), kWorkSize);
    ASSERT_TRUE(r.ok);
    total += r.consumed;
    output.resize(r.size);
    if (expected == nullptr) {
      EXPECT_EQ(r.size, 0u);
      EXPECT_EQ(r.consumed, 4u);
    } else {
      EXPECT_TRUE(output == *expected);
    }
  }
  EXPECT_EQ(total, blocks.size());
  EXPECT_EQ(stream.GetPosition(), blocks.size());
}

TEST(ReadZlibBlock, EmptyBlockNeedsNoWorkArea) {
  Bytes block;
  AppendLength(&block, 0);
  block.push_back(0x78);  // the next record, left unread
  hxgl::CByteArrayInputStream stream;
  ASSERT_TRUE(stream.Open(block.data(), static_cast<uint32_t>(block.size())));
  Bytes output(16);
  // With nothing to inflate, a null work area of size 0 is accepted, and only the four length
  // bytes are taken from the stream.
  const Result r = Inflate(&stream, &output, nullptr, 0);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.size, 0u);
  EXPECT_EQ(r.consumed, 4u);
  EXPECT_EQ(stream.GetPosition(), 4u);
}

TEST(ReadZlibBlock, OutputTooSmallFailsWithSizeZero) {
  const Bytes data = MakeData(5000, true);
  const Bytes block = Block(data);
  for (uint32_t capacity : {4999u, 1u, 0u}) {
    // Allocating one byte more and then shrinking keeps data() non-null when the capacity is 0, so
    // that case tests a lack of room and not a missing buffer.
    Bytes output(capacity + 1);
    output.resize(capacity);
    const Result r = InflateBytes(block, &output);
    EXPECT_FALSE(r.ok) << capacity;
    EXPECT_EQ(r.size, 0u);
    // The compressed bytes are read in before inflating, so a block that fails here still leaves
    // the stream at the next one.
    EXPECT_EQ(r.consumed, block.size());
  }
}

// The smallest work area that inflates `block`, found by trying every size.
uint32_t SmallestWorkArea(const Bytes& block, uint32_t outputSize) {
  hxgl::CByteArrayInputStream stream;
  Bytes output(outputSize);
  Bytes work(kWorkSize);
  for (uint32_t size = 0; size < kWorkSize; ++size) {
    // Reopened for every size, because each attempt moves the stream's position, even one that
    // fails.
    stream.Open(block.data(), static_cast<uint32_t>(block.size()));
    if (Inflate(&stream, &output, work.data(), size).ok) return size;
  }
  return kWorkSize;
}

TEST(ReadZlibBlock, WorkAreaHoldsDataAndStateButNoWindow) {
  const Bytes data = MakeData(100000, true);
  const Bytes block = Block(data);
  // Leaves out the four bytes of the length field, which do not go into the work area.
  const uint32_t length = static_cast<uint32_t>(block.size()) - 4;
  const uint32_t smallest = SmallestWorkArea(block, 100000);
  // The compressed data and zlib's state share the work area, so room for the data alone is not
  // enough.
  EXPECT_GT(smallest, length);
  // One call with the whole output at hand never needs zlib's 32 KiB window.
  EXPECT_LT(smallest, length + 32768);

  Bytes output(100000);
  const Result tooSmall = InflateBytes(block, &output, smallest - 1);
  EXPECT_FALSE(tooSmall.ok);
  EXPECT_EQ(tooSmall.size, 0u);
  // One byte less than the minimum still holds all the compressed data, so the block is read in
  // full and the failure comes only when zlib's state does not fit.
  EXPECT_EQ(tooSmall.consumed, block.size());
}

TEST(ReadZlibBlock, WorkAreaAtAnyAlignment) {
  // Odd lengths of compressed data and odd work-area starts both shift where
  // zlib's state lands behind the data; each must still inflate cleanly.
  Bytes work(kWorkSize + 16);
  for (uint32_t size : {1u, 2u, 3u, 5000u, 5001u}) {
    const Bytes data = MakeData(size, true, size);
    const Bytes block = Block(data);
    for (uint32_t shift = 0; shift < 8; ++shift) {
      hxgl::CByteArrayInputStream stream;
      ASSERT_TRUE(stream.Open(block.data(), static_cast<uint32_t>(block.size())));
      Bytes output(size);
      // The vector has 16 spare bytes, so a start shifted by up to 7 still has kWorkSize bytes
      // behind it.
      const Result r = Inflate(&stream, &output, work.data() + shift, kWorkSize);
      ASSERT_TRUE(r.ok) << size << " at +" << shift;
      EXPECT_TRUE(output == data);
    }
  }
}

TEST(ReadZlibBlock, BlockLongerThanWorkAreaIsNotRead) {
  const Bytes block = Block(MakeData(5000, false));
  const uint32_t length = static_cast<uint32_t>(block.size()) - 4;
  struct Case {
    uint32_t workSize;
    bool nullWork;
  };
  // The first three areas are too small for the compressed data, the first by a single byte. The
  // last claims plenty of room but passes a null pointer.
  const Case cases[] = {{length - 1, false}, {1, false}, {0, false}, {kWorkSize, true}};
  for (const Case& c : cases) {
    hxgl::CByteArrayInputStream stream;
    ASSERT_TRUE(stream.Open(block.data(), static_cast<uint32_t>(block.size())));
    Bytes work(kWorkSize);
    Bytes output(5000);
    const Result r = Inflate(&stream, &output, c.nullWork ? nullptr : work.data(), c.workSize);
    EXPECT_FALSE(r.ok) << c.workSize;
    EXPECT_EQ(r.size, 0u);
    // The length is checked before any data is read, so the stream stops just after the length
    // field.
    EXPECT_EQ(r.consumed, 4u);
    EXPECT_EQ(stream.GetPosition(), 4u);
  }
}

TEST(ReadZlibBlock, OversizedLengthFailsWithoutReading) {
  // The extremes would slip through a signed comparison or a sum that wraps; the last value is
  // just one byte more than the work area holds.
  for (uint32_t length : {0xFFFFFFFFu, 0x80000000u, kWorkSize + 1}) {
    Bytes block;
    AppendLength(&block, length);
    const Bytes packed = Compress(MakeData(100, true));
    block.insert(block.end(), packed.begin(), packed.end());
    Bytes output(100);
    const Result r = InflateBytes(block, &output);
    EXPECT_FALSE(r.ok) << length;
    EXPECT_EQ(r.size, 0u);
    EXPECT_EQ(r.consumed, 4u);
  }
}

TEST(ReadZlibBlock, TruncatedBlockFails) {
  const Bytes block = Block(MakeData(5000, true));
  struct Case {
    uint32_t keep;  // bytes of the block the stream still holds
  };
  // The first three end inside the length field, 4 ends right after it, 5 leaves one byte of data,
  // and the last lacks only the final byte.
  const Case cases[] = {{0}, {2}, {3}, {4}, {5}, {static_cast<uint32_t>(block.size()) - 1}};
  Bytes work(kWorkSize);
  for (const Case& c : cases) {
    hxgl::CByteArrayInputStream stream;
    ASSERT_TRUE(stream.Open(block.data(), c.keep));
    Bytes output(5000);
    const Result r = Inflate(&stream, &output, work.data(), kWorkSize);
    EXPECT_FALSE(r.ok) << c.keep;
    EXPECT_EQ(r.size, 0u);
    // Bytes that did arrive are counted even when the block is incomplete, including part of a
    // length field.
    EXPECT_EQ(r.consumed, c.keep);
  }
}

TEST(ReadZlibBlock, CorruptBlockFails) {
  const Bytes data = MakeData(5000, true);
  const Bytes good = Block(data);
  struct Case {
    const char* name;
    uint32_t at;  // from the start of the block, or from its end when negative
    bool fromEnd;
    uint8_t value;
  };
  const Case cases[] = {
      {"header: not deflate", 4, false, 0x79},
      {"header: bad check bits", 5, false, 0x00},
      {"deflate data", 12, false, 0xFF},
      {"Adler-32", 1, true, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes block = good;
    // Offset 4 is the first byte after the length field, where the zlib header starts. Counted
    // from the end, 1 is the last byte of the checksum.
    uint8_t& byte = block[c.fromEnd ? block.size() - c.at : c.at];
    // If the byte already has the chosen value, a different one is stored, so that every case
    // really damages the block.
    byte = byte == c.value ? static_cast<uint8_t>(c.value ^ 0x55) : c.value;
    Bytes output(5000);
    const Result r = InflateBytes(block, &output);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.size, 0u);
    EXPECT_EQ(r.consumed, block.size());
  }
  // A length field that cuts the zlib stream short inside a longer buffer.
  Bytes shortLength = good;
  shortLength[0] = static_cast<uint8_t>(shortLength[0] - 1);
  Bytes output(5000);
  EXPECT_FALSE(InflateBytes(shortLength, &output).ok);
  // Random bytes are not a zlib stream.
  Bytes noise;
  const Bytes random = MakeData(300, false, 99);
  // The length matches the 300 bytes that follow, so the failure comes from their content and not
  // from missing data.
  AppendLength(&noise, 300);
  noise.insert(noise.end(), random.begin(), random.end());
  EXPECT_FALSE(InflateBytes(noise, &output).ok);
}

TEST(ReadZlibBlock, MissingArgumentsFail) {
  const Bytes block = Block(MakeData(100, true));
  hxgl::CByteArrayInputStream stream;
  ASSERT_TRUE(stream.Open(block.data(), static_cast<uint32_t>(block.size())));
  Bytes work(kWorkSize);
  Bytes output(100);
  uint32_t consumed = 7;
  uint32_t size = 100;
  EXPECT_FALSE(hxgl::ReadZlibBlock(output.data(), nullptr, &stream, &consumed, work.data(), kWorkSize));
  // Without a size pointer the call fails before touching the stream, yet still sets the count to
  // 0.
  EXPECT_EQ(consumed, 0u);
  EXPECT_FALSE(hxgl::ReadZlibBlock(output.data(), &size, nullptr, &consumed, work.data(), kWorkSize));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(stream.GetPosition(), 0u);
  size = 100;
  EXPECT_FALSE(hxgl::ReadZlibBlock(nullptr, &size, &stream, &consumed, work.data(), kWorkSize));
  EXPECT_EQ(size, 0u);
  // A null output is treated like one that is too small: the block is read from the stream and
  // counted, and then the call fails.
  EXPECT_EQ(consumed, block.size());
  // The consumed count is optional.
  ASSERT_TRUE(stream.Open(block.data(), static_cast<uint32_t>(block.size())));
  // The failed call above set the size to 0 and used up the block, so the size is set again and
  // the stream reopened.
  size = 100;
  EXPECT_TRUE(hxgl::ReadZlibBlock(output.data(), &size, &stream, nullptr, work.data(), kWorkSize));
  EXPECT_EQ(size, 100u);
}

}  // namespace
