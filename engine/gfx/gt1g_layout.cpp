/*
 * Decodes the header and the packed chunk words of a texture container and computes how much data
 * each mip level holds. The functions keep no state: words loaded from a chunk go into LevelBytes,
 * and both LevelsBytes and LevelRows build on its result. Only ParseFixedHeader is told how many
 * bytes are available, so callers of the other loading functions must check the range themselves.
 */
#include "engine/gfx/gt1g_layout.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_tex_slot.h"

namespace hxgl::gt1g {

uint32_t LoadWord(const uint8_t* at) {
  uint32_t v;
  // Copying the bytes allows a word at an unaligned address.
  std::memcpy(&v, at, 4);
  return v;
}

ChunkWords LoadChunkWords(const uint8_t* at) { return ChunkWords{LoadWord(at), LoadWord(at + 4)}; }

uint32_t LevelSide(uint32_t log2, uint32_t level) {
  // A shift by 32 or more would be undefined. With log2 3 the sides run 8, 4, 2, 1 and then stay
  // 1.
  return level >= 32 ? 1u : std::max(1u, (1u << log2) >> level);
}

uint32_t FixedHeaderBytes(const uint8_t* bytes) {
  if (std::memcmp(bytes, "GT1G", 4) != 0) return 0;
  static const char* const kShort[] = {"0200", "0300", "0400"};
  static const char* const kLong[] = {"0500", "0600", "1600"};
  for (const char* v : kShort) {
    if (std::memcmp(bytes + 4, v, 4) == 0) return kShortHeaderBytes;
  }
  for (const char* v : kLong) {
    if (std::memcmp(bytes + 4, v, 4) == 0) return kLongHeaderBytes;
  }
  return 0;
}

bool ParseFixedHeader(const uint8_t* bytes, uint32_t available, Header* out) {
  if (bytes == nullptr || available < kShortHeaderBytes) return false;
  Header h;
  h.fixedBytes = FixedHeaderBytes(bytes);
  if (h.fixedBytes == 0 || available < h.fixedBytes) return false;
  h.headerBytes = LoadWord(bytes + 12);
  h.count = LoadWord(bytes + 16);
  h.extraBytes = h.fixedBytes == kLongHeaderBytes ? LoadWord(bytes + 24) : 0;
  h.extensions = std::memcmp(bytes + 4, "0600", 4) == 0 || std::memcmp(bytes + 4, "1600", 4) == 0;
  *out = h;
  return true;
}

uint64_t LevelBytes(const ChunkWords& words, uint32_t level) {
  // A cube's faces are squares of its edge, the log2 width.
  const bool cube = words.Kind() == kTexKindCube;
  const uint64_t w = LevelSide(words.Log2Width(), level);
  const uint64_t h = cube ? w : LevelSide(words.Log2Height(), level);
  const uint32_t format = words.FormatCode();
  if (words.Kind() == kTexKindVolume) {
    const uint64_t texels = w * h * LevelSide(words.Log2Depth(), level);
    return IsBlockCompressedTexFormat(format) ? texels / 4 : texels;
  }
  // At 4 bits per pixel a 256 by 256 face takes 32768 bytes, and a cube level six times that,
  // 196608.
  const uint64_t face = w * h * TexFormatBitsPerPixel(format) / 8;
  return cube ? 6 * face : face;
}

uint64_t LevelsBytes(const ChunkWords& words, uint32_t levels) {
  uint64_t total = 0;
  for (uint32_t level = 0; level < levels; ++level) total += LevelBytes(words, level);
  return total;
}

void LevelRows(const ChunkWords& words, uint32_t level, uint32_t* rows, uint32_t* rowBytes) {
  // One face of a cube is laid out as a square 2D level of its edge.
  const bool cube = words.Kind() == kTexKindCube;
  ChunkWords face = words;
  // Clearing the kind makes LevelBytes treat the level as 2D and return one face instead of six. A
  // cube's height bits are then replaced by its width, the only side that counts for it.
  face.word0 &= ~0xFu;
  if (cube) face.word0 = (face.word0 & ~0xF00000u) | words.Log2Width() << 20;
  const auto bytes = static_cast<uint32_t>(LevelBytes(face, level));
  // A block-compressed 64 by 64 level at 4 bits per pixel has 2048 bytes, so it becomes 16 rows of
  // 128 bytes.
  const uint32_t h = LevelSide(face.Log2Height(), level);
  *rows = IsBlockCompressedTexFormat(words.FormatCode()) ? std::max(1u, h / 4) : h;
  *rowBytes = bytes / *rows;
}

}  // namespace hxgl::gt1g
