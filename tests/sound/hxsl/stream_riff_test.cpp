#include "sound/hxsl/hxsl_str_riff.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

void PutRiffWord(std::vector<uint8_t>* bytes, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutChunk(std::vector<uint8_t>* bytes, const char* id, uint32_t size, uint32_t bodyBytes) {
  bytes->insert(bytes->end(), id, id + 4);
  PutRiffWord(bytes, size);
  bytes->insert(bytes->end(), bodyBytes, 0xAB);
}

// A form of `prefix` junk bytes, then "RIFF" with the chunks given; the
// form size counts what follows it.
std::vector<uint8_t> RiffForm(size_t prefix, const char* form, const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> bytes(prefix, 0x55);
  const char riff[] = "RIFF";
  bytes.insert(bytes.end(), riff, riff + 4);
  PutRiffWord(&bytes, static_cast<uint32_t>(4 + chunks.size()));
  bytes.insert(bytes.end(), form, form + 4);
  bytes.insert(bytes.end(), chunks.begin(), chunks.end());
  return bytes;
}

std::string WalkIds(hxsl::RiffChunkWalk* walk, std::vector<hxsl::RiffChunk>* seen) {
  std::string ids;
  hxsl::RiffChunk chunk;
  while (walk->Next(&chunk)) {
    ids.append(chunk.id, 4).append(chunk.inside ? "+" : "-");
    seen->push_back(chunk);
  }
  return ids;
}

// Chunks are found in order at a non-zero offset, odd sizes padded, a body
// running past the file marked, and a header cut by the file's end ends the
// walk; other forms and short files are refused.
TEST(RiffChunkWalkTest, ChunksAreWalkedInOrderWithTheirBoundsChecked) {
  std::vector<uint8_t> chunks;
  PutChunk(&chunks, "fmt ", 3, 3);
  chunks.push_back(0);  // the pad byte of an odd chunk
  PutChunk(&chunks, "data", 100, 8);  // says 100, the file holds 8
  const std::vector<uint8_t> bytes = RiffForm(7, "WAVE", chunks);
  hxsl::CHxslStrFile file;
  ASSERT_EQ(file.OpenMemory(bytes.data(), bytes.size()), hxsl::kStrFileOk);

  hxsl::RiffChunkWalk walk;
  EXPECT_EQ(walk.Open(&file, 7, "XWMA"), pf::E_UNSUPPORTED_TYPE);
  EXPECT_EQ(walk.Open(&file, 0, "WAVE"), pf::E_UNSUPPORTED_TYPE);  // junk where "RIFF" should be
  EXPECT_EQ(walk.Open(&file, bytes.size() - 4, "WAVE"), pf::E_FAIL);
  ASSERT_EQ(walk.Open(&file, 7, "WAVE"), pf::S_OK);
  std::vector<hxsl::RiffChunk> seen;
  EXPECT_EQ(WalkIds(&walk, &seen), "fmt +data-");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].body, 7u + 12 + 8);
  EXPECT_EQ(seen[1].body, 7u + 12 + 8 + 4 + 8);
  EXPECT_EQ(seen[1].bytes, 100u);

  // A header that the file cuts short ends the walk.
  std::vector<uint8_t> cut = RiffForm(0, "WAVE", chunks);
  cut.resize(12 + 8 + 4 + 4);
  hxsl::CHxslStrFile cutFile;
  ASSERT_EQ(cutFile.OpenMemory(cut.data(), cut.size()), hxsl::kStrFileOk);
  ASSERT_EQ(walk.Open(&cutFile, 0, "WAVE"), pf::S_OK);
  seen.clear();
  EXPECT_EQ(WalkIds(&walk, &seen), "fmt +");

  // A form size of 4 or less holds no chunk.
  std::vector<uint8_t> empty = RiffForm(0, "WAVE", {});
  hxsl::CHxslStrFile emptyFile;
  ASSERT_EQ(emptyFile.OpenMemory(empty.data(), empty.size()), hxsl::kStrFileOk);
  EXPECT_EQ(walk.Open(&emptyFile, 0, "WAVE"), pf::E_FAIL);
}

}  // namespace
