#pragma once
// Gt1gWriter: builds the exact bytes of a "GT1G" texture container of any
// version, with 2D, cube and volume textures (test fixtures, fuzz seeds,
// tools).
//
//   datawriters::Gt1gWriter writer("0600");
//   datawriters::Gt1gTexture t;
//   t.formatCode = 6; t.log2Width = t.log2Height = 8; t.levels = 9;
//   writer.Add(t);                          // level data filled with a pattern
//   std::vector<uint8_t> image = writer.Build();
//
// Layout written: the fixed header (20 bytes for "0200", "0300", "0400";
// 28 for "0500", "0600", "1600"), any extra header bytes, the offset table
// (one word per texture: the chunk's offset from the table's start), the extra
// data, then one chunk per texture: word 0, word 1, the 12-byte extension
// when the texture has one, and the level data.
//
// Level sizes follow the reader's rules: a 2D level is w x h x bpp / 8 bytes
// (w, h halving to 1), a cube level six such faces, a volume level
// w x h x d bytes, a quarter of that for block-compressed formats.
//
// Broken images: the header size, count and extra size words and any
// offset can be overridden; a truncated image is made by shortening the
// result. Misuse (an unknown version, an extension on a version without
// them) throws std::invalid_argument.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace datawriters {

struct Gt1gTexture {
  uint32_t kind = 0;          // 0 2D, 1 cube, 2 volume (others allowed for broken files)
  uint32_t levels = 1;
  uint32_t formatCode = 1;
  uint32_t log2Width = 0, log2Height = 0, log2Depth = 0;
  uint32_t attributeCount = 0;  // word 0 bits 28-31
  // Word 1 without its extension nibble.
  uint32_t addressU = 0, addressV = 0;
  uint32_t magFilter = 1, minFilter = 1, mipFilter = 2, anisotropy = 0;
  // OR'd into word 1 as written (an extension nibble without an extension,
  // for versions that must ignore it).
  uint32_t word1Bits = 0;
  // The 12-byte extension ("0600" and "1600" only).
  bool extension = false;
  float lodBias = 0.0f;
  uint8_t maxMipLevel = 0;
  uint8_t srgb = 0;
  // The level data; empty: a pattern of the right size (byte i = i * 7 + texture).
  std::vector<uint8_t> data;
};

class Gt1gWriter {
 public:
  explicit Gt1gWriter(std::string version);

  Gt1gWriter& Add(Gt1gTexture texture);
  // The extra data (attribute records); kept only by the long versions.
  Gt1gWriter& SetExtraData(std::vector<uint8_t> bytes);
  // Bytes between the fixed header and the offset table (header size grows).
  Gt1gWriter& SetExtraHeaderBytes(uint32_t bytes);

  Gt1gWriter& OverrideHeaderSize(uint32_t value);
  Gt1gWriter& OverrideCount(uint32_t value);
  Gt1gWriter& OverrideExtraSize(uint32_t value);
  Gt1gWriter& OverrideOffset(uint32_t index, uint32_t value);

  std::vector<uint8_t> Build() const;

  // Word 0 and word 1 of a texture as written.
  static uint32_t Word0(const Gt1gTexture& t);
  static uint32_t Word1(const Gt1gTexture& t);
  // Bytes of one level of the texture (a cube level: all six faces).
  static uint32_t LevelBytes(const Gt1gTexture& t, uint32_t level);
  static uint32_t DataBytes(const Gt1gTexture& t);

 private:
  bool LongHeader() const;

  std::string version_;
  std::vector<Gt1gTexture> textures_;
  std::vector<uint8_t> extra_;
  uint32_t extraHeaderBytes_ = 0;
  std::optional<uint32_t> headerSize_, count_, extraSize_;
  std::map<uint32_t, uint32_t> offsets_;
};

// A whole file of one square 2D A8R8G8B8 texture of side 1 << log2 with
// `levels` levels, every byte of level l equal to fill + l.
std::vector<uint8_t> BuildFilledGt1gPicture(const char* version, uint32_t log2, uint32_t levels,
                                            bool extension, uint8_t fill);

// One attribute record: tag, word count, last flag (written as given), words.
std::vector<uint8_t> Gt1gAttributeRecord(uint16_t tag, const std::vector<uint32_t>& words,
                                         uint8_t lastFlag = 0);

}  // namespace datawriters
