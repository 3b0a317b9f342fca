/*
 * Serialises textures into one container image. Add collects textures and the setters and
 * overrides store header values; nothing is laid out until Build, which can run repeatedly because
 * it changes no member. Build packs each texture's fields through Word0 and Word1 and, when no
 * data was given, takes the length of a generated pattern from DataBytes. The version chosen at
 * construction decides the header length and whether extra data and extensions exist.
 */
#include "tools/data_writers/gt1g_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

// Bits per pixel of the format codes the writer knows; 32 for the rest.
uint32_t BitsPerPixel(uint32_t code) {
  switch (code) {
    case 3: case 65: case 76: return 64;
    case 4: return 128;
    case 6: return 4;
    case 7: case 8: case 15: case 24: return 8;
    case 20: case 22: case 23: case 25: case 26: case 27: case 28: case 29: case 30: return 16;
    default: return 32;
  }
}

// Consulted only for volume levels; 2D and cube sizes come from BitsPerPixel alone.
bool BlockCompressed(uint32_t code) {
  return code == 6 || code == 7 || code == 8 || code == 16 || code == 17 || code == 18 ||
         code == 71 || code == 72 || (code >= 80 && code <= 83) || (code >= 86 && code <= 102);
}

}  // namespace

// The accepted versions all have four characters, which keeps the version field at its fixed
// width. The error text uses `version_` because the parameter has already been moved from.
Gt1gWriter::Gt1gWriter(std::string version) : version_(std::move(version)) {
  static const char* const kVersions[] = {"0200", "0300", "0400", "0500", "0600", "1600"};
  if (std::none_of(std::begin(kVersions), std::end(kVersions),
                   [&](const char* v) { return version_ == v; })) {
    throw std::invalid_argument("Gt1gWriter: unknown version " + version_);
  }
}

bool Gt1gWriter::LongHeader() const {
  return version_ == "0500" || version_ == "0600" || version_ == "1600";
}

// "0500" has the long header but no extension, so LongHeader cannot serve as this test. The throw
// comes before the push, so a refused texture leaves the list unchanged.
Gt1gWriter& Gt1gWriter::Add(Gt1gTexture texture) {
  if (texture.extension && version_ != "0600" && version_ != "1600") {
    throw std::invalid_argument("Gt1gWriter: version " + version_ + " has no extensions");
  }
  textures_.push_back(std::move(texture));
  return *this;
}

Gt1gWriter& Gt1gWriter::SetExtraData(std::vector<uint8_t> bytes) {
  extra_ = std::move(bytes);
  return *this;
}
Gt1gWriter& Gt1gWriter::SetExtraHeaderBytes(uint32_t bytes) {
  extraHeaderBytes_ = bytes;
  return *this;
}
Gt1gWriter& Gt1gWriter::OverrideHeaderSize(uint32_t value) {
  headerSize_ = value;
  return *this;
}
// Changes only the header word; Build still writes a table slot and a chunk for each added
// texture.
Gt1gWriter& Gt1gWriter::OverrideCount(uint32_t value) {
  count_ = value;
  return *this;
}
Gt1gWriter& Gt1gWriter::OverrideExtraSize(uint32_t value) {
  extraSize_ = value;
  return *this;
}
// Build looks overrides up by texture index, so an index with no texture has no effect, and a
// second call for the same index replaces the first.
Gt1gWriter& Gt1gWriter::OverrideOffset(uint32_t index, uint32_t value) {
  offsets_[index] = value;
  return *this;
}

// Fields are masked to their width, so 16 levels are stored as 0. A 256 x 256 texture of format 6
// with 9 levels gives 0x00880690.
uint32_t Gt1gWriter::Word0(const Gt1gTexture& t) {
  return (t.kind & 0xF) | (t.levels & 0xF) << 4 | (t.formatCode & 0xFF) << 8 |
         (t.log2Width & 0xF) << 16 | (t.log2Height & 0xF) << 20 | (t.log2Depth & 0xF) << 24 |
         (t.attributeCount & 0xF) << 28;
}

// `word1Bits` is OR'd in last and unmasked, so it can set bits in any field but clear none. The
// default texture gives 0x00211000.
uint32_t Gt1gWriter::Word1(const Gt1gTexture& t) {
  return (t.addressU & 0xF) | (t.addressV & 0xF) << 4 | (t.magFilter & 0xF) << 12 |
         (t.minFilter & 0xF) << 16 | (t.mipFilter & 0xF) << 20 | (t.anisotropy & 0xF) << 24 |
         (t.extension ? 1u : 0u) << 28 | t.word1Bits;
}

// The log2 sizes and `level` must stay below 32 for the shifts to be defined. Divisions round
// down: at 4 bits per pixel a 2 x 2 level has 2 bytes and a 1 x 1 level has none. A volume counts
// one byte per texel whatever its bit depth, so 8 x 8 x 8 gives 512, or 128 when block-compressed.
uint32_t Gt1gWriter::LevelBytes(const Gt1gTexture& t, uint32_t level) {
  const uint32_t w = std::max(1u, (1u << t.log2Width) >> level);
  const uint32_t h = std::max(1u, (1u << t.log2Height) >> level);
  if (t.kind == 2) {
    const uint32_t d = std::max(1u, (1u << t.log2Depth) >> level);
    const uint32_t bytes = w * h * d;
    return BlockCompressed(t.formatCode) ? bytes / 4 : bytes;
  }
  const uint32_t face = w * h * BitsPerPixel(t.formatCode) / 8;
  return t.kind == 1 ? 6 * face : face;
}

// Kinds above 2 have no size rule, so without explicit data their chunk is just the words and any
// extension.
uint32_t Gt1gWriter::DataBytes(const Gt1gTexture& t) {
  if (t.kind > 2) return 0;
  uint32_t total = 0;
  for (uint32_t level = 0; level < t.levels; ++level) total += LevelBytes(t, level);
  return total;
}

std::vector<uint8_t> Gt1gWriter::Build() const {
  const uint32_t fixed = LongHeader() ? 28 : 20;
  const uint32_t count = static_cast<uint32_t>(textures_.size());
  const uint32_t extraSize = LongHeader() ? static_cast<uint32_t>(extra_.size()) : 0;
  // Built byte by byte: GCC 12 at -O3 takes a range insert into the empty
  // vector for an overflow.
  std::vector<uint8_t> out{'G', 'T', '1', 'G'};
  for (const char c : version_) out.push_back(static_cast<uint8_t>(c));
  AppendLe(&out, 0, 4);
  AppendLe(&out, headerSize_.value_or(fixed + extraHeaderBytes_), 4);
  AppendLe(&out, count_.value_or(count), 4);
  if (LongHeader()) {
    AppendLe(&out, 0, 4);
    AppendLe(&out, extraSize_.value_or(extraSize), 4);
  }
  out.resize(out.size() + extraHeaderBytes_, 0);

  // Chunk offsets are measured from here, so they include the table and the extra data: two
  // textures and 16 extra bytes put the first chunk at 24.
  const size_t table = out.size();
  out.resize(out.size() + 4 * size_t{count}, 0);
  if (LongHeader()) out.insert(out.end(), extra_.begin(), extra_.end());
  for (uint32_t i = 0; i < count; ++i) {
    const Gt1gTexture& t = textures_[i];
    auto found = offsets_.find(i);
    // Runs before the chunk is appended, while the end of `out` is still the chunk's start.
    PutLe(&out, table + 4 * size_t{i}, found != offsets_.end() ? found->second : out.size() - table, 4);
    AppendLe(&out, Word0(t), 4);
    AppendLe(&out, Word1(t), 4);
    if (t.extension) {
      AppendLe(&out, 12, 4);
      uint32_t bias;
      std::memcpy(&bias, &t.lodBias, 4);
      AppendLe(&out, bias, 4);
      out.insert(out.end(), {static_cast<uint8_t>(t.maxMipLevel & 0xF), 0, 0, t.srgb});
    }
    // Given data is written as is, without comparing its length to DataBytes.
    if (!t.data.empty()) {
      out.insert(out.end(), t.data.begin(), t.data.end());
    } else {
      const uint32_t bytes = DataBytes(t);
      // `b` runs on across all levels and the value wraps at 256: texture 1 starts 1, 8, 15.
      for (uint32_t b = 0; b < bytes; ++b) out.push_back(static_cast<uint8_t>(b * 7 + i));
    }
  }
  return out;
}

// `levels` may be at most log2 + 1, or the shift count wraps below zero. With log2 2, three levels
// and fill 10, the data is 64 bytes of 10, 16 of 11 and 4 of 12.
std::vector<uint8_t> BuildFilledGt1gPicture(const char* version, uint32_t log2, uint32_t levels,
                                            bool extension, uint8_t fill) {
  Gt1gTexture t;
  t.formatCode = 1;
  t.log2Width = t.log2Height = log2;
  t.levels = levels;
  t.extension = extension;
  for (uint32_t level = 0; level < levels; ++level) {
    const uint32_t side = 1u << (log2 - level);
    t.data.insert(t.data.end(), side * side * 4, static_cast<uint8_t>(fill + level));
  }
  return Gt1gWriter(version).Add(t).Build();
}

// The count field is one byte, so it can represent at most 255 words. Two words make a 12-byte
// record.
std::vector<uint8_t> Gt1gAttributeRecord(uint16_t tag, const std::vector<uint32_t>& words,
                                         uint8_t lastFlag) {
  std::vector<uint8_t> out;
  AppendLe(&out, tag, 2);
  out.push_back(static_cast<uint8_t>(words.size()));
  out.push_back(lastFlag);
  for (uint32_t w : words) AppendLe(&out, w, 4);
  return out;
}

}  // namespace datawriters
