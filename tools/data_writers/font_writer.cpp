/*
 * Builds a font container: one all-0xFF texture sized for a 64 by 128 grid, with the code table
 * attached as extra data. The setters only record state, and the codes keep the order in which
 * they were added.
 */
#include "tools/data_writers/font_writer.h"

#include <cstring>

#include "tools/data_writers/gt1g_writer.h"

namespace datawriters {

namespace {

constexpr uint32_t kColumns = 64;
constexpr uint32_t kRows = 128;
constexpr uint32_t kA8R8G8B8 = 1;

// Rounds up: 64 gives 6 and 100 gives 7.
uint32_t Log2(uint32_t v) {
  uint32_t n = 0;
  while ((1u << n) < v) ++n;
  return n;
}

}  // namespace

FontWriter& FontWriter::AddCode(uint16_t code) {
  codes_.push_back(code);
  return *this;
}

FontWriter& FontWriter::AddCodes(uint16_t first, uint16_t last) {
  for (uint32_t c = first; c <= last; ++c) {
    const uint32_t trail = c & 0xFFu;
    // Skips codes whose low byte is outside the two ranges, so 0xA140 to 0xA1FE adds 63 + 94 = 157
    // codes. The high byte is not checked.
    if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE)) codes_.push_back(static_cast<uint16_t>(c));
  }
  return *this;
}

FontWriter& FontWriter::SetCellPixels(uint32_t pixels) {
  cellPixels_ = pixels == 0 ? 1 : pixels;
  return *this;
}

FontWriter& FontWriter::OverrideCount(uint32_t count) {
  overrideCount_ = true;
  count_ = count;
  return *this;
}

FontWriter& FontWriter::OverrideTag(std::string tag) {
  tag_ = std::move(tag);
  return *this;
}

std::vector<uint8_t> FontWriter::BuildCodeTable() const {
  std::vector<uint8_t> out(8 + 2 * codes_.size());
  for (size_t i = 0; i < 4; ++i) out[i] = i < tag_.size() ? static_cast<uint8_t>(tag_[i]) : 0;
  // An override changes only the stored number; the table still holds all the added codes.
  const uint32_t count = overrideCount_ ? count_ : static_cast<uint32_t>(codes_.size());
  std::memcpy(&out[4], &count, 4);
  if (!codes_.empty()) std::memcpy(&out[8], codes_.data(), 2 * codes_.size());
  return out;
}

std::vector<uint8_t> FontWriter::BuildContainer() const {
  const uint32_t width = kColumns * cellPixels_;
  const uint32_t height = kRows * cellPixels_;
  Gt1gTexture texture;
  texture.formatCode = kA8R8G8B8;
  texture.log2Width = Log2(width);
  texture.log2Height = Log2(height);
  texture.levels = 1;
  texture.magFilter = texture.minFilter = texture.mipFilter = 0;
  // Four bytes per pixel: at one pixel per cell, 64 * 128 * 4 = 32768. The size_t cast makes the
  // product use size_t arithmetic.
  texture.data.assign(size_t{width} * height * 4, 0xFF);
  Gt1gWriter writer("0600");
  writer.Add(texture);
  writer.SetExtraData(BuildCodeTable());
  return writer.Build();
}

}  // namespace datawriters
