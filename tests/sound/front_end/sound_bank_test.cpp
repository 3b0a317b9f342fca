/*
 * Builds small bank files in memory, reads them through a byte array stream and checks the objects
 * that come out. The first test follows a good header and data pair from file bytes through Create
 * to the last Release. The second feeds damaged header files and then a null stream, and expects a
 * null result with no block left in the allocator.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "sound/front_end/sound_bank.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/se_bank_writer.h"

namespace {

void OpenOver(hxgl::CByteArrayInputStream& stream, const std::vector<uint8_t>& bytes) {
  stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(SoundBankFiles, BothHalvesLoadTheirContentBehindTheObject) {
  TestAllocator allocator;
  const std::vector<uint8_t> header = {'Q', 'W', 'B', '2', 1, 2, 3};
  const std::vector<uint8_t> waves = datawriters::Pcm16Bytes({1, 2, 3});
  const std::vector<uint8_t> headerFile = datawriters::BuildSeBankFile("_HBW", header);
  const std::vector<uint8_t> dataFile = datawriters::BuildSeBankFile("_DBW", waves);
  hxgl::CByteArrayInputStream headerStream;
  OpenOver(headerStream, headerFile);
  hxgl::CByteArrayInputStream dataStream;
  OpenOver(dataStream, dataFile);
  hxgl::CSoundBankHeaderData* h = hxgl::CSoundBankHeaderData::Create(nullptr, &headerStream, &allocator);
  hxgl::CSoundBankData* d = hxgl::CSoundBankData::Create(nullptr, &dataStream, &allocator);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(h->GetRefCount(), 1);
  // The content size leaves out the file header: seven bytes went into the builder and seven are
  // reported.
  ASSERT_EQ(h->GetContentSize(), header.size());
  EXPECT_EQ(std::memcmp(h->GetContent(), header.data(), header.size()), 0);
  ASSERT_EQ(d->GetContentSize(), waves.size());
  EXPECT_EQ(std::memcmp(d->GetContent(), waves.data(), waves.size()), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d->GetContent()) % 16, 0u);
  // Two tags for two creations: each object shares one block with its content, so the final
  // Release frees both together.
  ASSERT_EQ(allocator.Tags().size(), 2u);
  EXPECT_EQ(allocator.Tags()[0].kind, 15u);
  // AddRef and Release return the count after the change, here 2, 1 and 0. The block goes back to
  // the allocator at 0, so neither pointer may be used after its last Release.
  EXPECT_EQ(h->AddRef(), 2);
  EXPECT_EQ(h->Release(), 1);
  EXPECT_EQ(h->Release(), 0);
  EXPECT_EQ(d->Release(), 0);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(SoundBankFiles, AWrongHeaderOrAShortFileLeavesNothingAllocated) {
  const std::vector<uint8_t> content(40, 7);
  std::vector<uint8_t> wrongVersion = datawriters::BuildSeBankFile("_HBW", content);
  wrongVersion[7] = '1';
  std::vector<uint8_t> tooLong = datawriters::BuildSeBankFile("_HBW", content);
  tooLong[8] += 1;  // one byte more than the stream holds
  std::vector<uint8_t> tooSmall = datawriters::BuildSeBankFile("_HBW", content);
  // The size is a little-endian value in bytes 8 to 11, so this makes it 11, too small to cover
  // even the file header.
  tooSmall[8] = 11;
  tooSmall[9] = tooSmall[10] = tooSmall[11] = 0;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a data file", datawriters::BuildSeBankFile("_DBW", content)},
      {"version", wrongVersion},
      {"size past the stream", tooLong},
      {"size below the file header", tooSmall},
      {"eleven bytes", std::vector<uint8_t>(11, '_')},
  };
  for (const auto& c : cases) {
    // A fresh allocator for each case keeps a leak in one from showing up in the next.
    TestAllocator allocator;
    hxgl::CByteArrayInputStream stream;
  OpenOver(stream, c.bytes);
    EXPECT_EQ(hxgl::CSoundBankHeaderData::Create(nullptr, &stream, &allocator), nullptr) << c.name;
    EXPECT_EQ(allocator.LiveBlocks(), 0) << c.name;
  }
  TestAllocator allocator;
  EXPECT_EQ(hxgl::CSoundBankData::Create(nullptr, nullptr, &allocator), nullptr);
}

}  // namespace
