#pragma once
// The "GT1G" texture container's layout, shared by its reader and its
// measuring pass: the header, the two words of each texture chunk and the
// size of each level's data.
//
// Header (little-endian): magic "GT1G"; version, four ASCII digits ("0200",
// "0300", "0400": 20-byte fixed header; "0500", "0600", "1600": 28 bytes);
// a word not read; the header size (the reader skips header size minus the
// fixed header); the texture count; for the long header a word not read
// and the extra-data size. Then one 32-bit chunk offset per texture, the
// extra data, and the chunks.
//
// Chunk word 0: bits 0-3 kind (0 2D, 1 cube, 2 volume), 4-7 level count,
// 8-15 format code, 16-19 log2 width, 20-23 log2 height, 24-27 log2 depth,
// 28-31 attribute records. Word 1: 0-3 address U, 4-7 address V, 12-15
// magnification, 16-19 minification, 20-23 mip filter, 24-27 anisotropy,
// 28-31 non-zero: a 12-byte extension follows ("0600" and "1600").

#include <cstdint>

namespace hxgl::gt1g {

inline constexpr uint32_t kShortHeaderBytes = 20;
inline constexpr uint32_t kLongHeaderBytes = 28;
inline constexpr uint32_t kChunkWordBytes = 8;
inline constexpr uint32_t kExtensionBytes = 12;

struct Header {
  uint32_t fixedBytes = 0;   // 20 or 28
  uint32_t headerBytes = 0;  // the header-size field
  uint32_t count = 0;
  uint32_t extraBytes = 0;
  bool extensions = false;   // versions whose chunks may carry one
};

// A little-endian 32-bit word of the file.
uint32_t LoadWord(const uint8_t* at);

// The fixed header's size told by the magic and version in the first 8
// bytes: 20 or 28; 0 for a wrong magic or an unknown version.
uint32_t FixedHeaderBytes(const uint8_t* bytes);

// Reads the fixed header from `bytes` (at least 20 bytes; 28 for the long
// versions, which `available` must allow). False for a wrong magic, an
// unknown version or a short header; the header size is not checked here.
bool ParseFixedHeader(const uint8_t* bytes, uint32_t available, Header* out);

// A header-size field below the fixed header would ask a reader to skip
// backwards; such a file is refused.
inline bool HeaderSizeUsable(const Header& h) { return h.headerBytes >= h.fixedBytes; }

struct ChunkWords {
  uint32_t word0 = 0, word1 = 0;
  uint32_t Kind() const { return word0 & 0xF; }
  uint32_t Levels() const { return (word0 >> 4) & 0xF; }
  uint32_t FormatCode() const { return (word0 >> 8) & 0xFF; }
  uint32_t Log2Width() const { return (word0 >> 16) & 0xF; }
  uint32_t Log2Height() const { return (word0 >> 20) & 0xF; }
  uint32_t Log2Depth() const { return (word0 >> 24) & 0xF; }
  uint32_t AttributeCount() const { return word0 >> 28; }
  bool HasExtension(const Header& h) const { return h.extensions && (word1 >> 28) != 0; }
};

ChunkWords LoadChunkWords(const uint8_t* at);

// A side of 2^log2 texels at level `level`: halved per level, at least 1.
uint32_t LevelSide(uint32_t log2, uint32_t level);

// Bytes of level `level` of a texture whose level 0 is given by `words`
// (a cube level: all six faces). 64-bit, so no size wraps.
uint64_t LevelBytes(const ChunkWords& words, uint32_t level);
// Bytes of the first `levels` levels.
uint64_t LevelsBytes(const ChunkWords& words, uint32_t levels);

// Rows of one 2D level (or face) as the file stores them: `rows` rows of
// `rowBytes` bytes. Block-compressed levels hold rows of 4-pixel blocks;
// one smaller than a block is a single row of its whole size.
void LevelRows(const ChunkWords& words, uint32_t level, uint32_t* rows, uint32_t* rowBytes);

}  // namespace hxgl::gt1g
