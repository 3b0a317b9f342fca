#pragma once
// FontWriter: builds the font's glyph texture container: a "GT1G"
// container ("0600") holding one A8R8G8B8 texture of the 64 x 128 glyph
// grid and, as its extra data, the glyph code table ("FGCT", a count, the
// ascending CP950 codes). Also the code table alone, for the table reader's
// tests and fuzz seeds.
//
//   datawriters::FontWriter font;
//   font.AddCodes(0xA140, 0xA1FE).AddCode(0xA440);   // glyph indices in order
//   font.SetCellPixels(4);                           // a 256 x 512 texture
//   std::vector<uint8_t> container = font.BuildContainer();
//
// Every texel is opaque white: the laid-out text draws in its vertex
// colours. Broken tables are made with the
// overrides (count word, tag) or by cutting the result.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datawriters {

class FontWriter {
 public:
  FontWriter& AddCode(uint16_t code);
  // Every code from `first` to `last` whose trail byte is a Big5 trail
  // (0x40..0x7E, 0xA1..0xFE).
  FontWriter& AddCodes(uint16_t first, uint16_t last);
  // Pixels per glyph cell side (1 by default); the texture is 64 x 128
  // cells.
  FontWriter& SetCellPixels(uint32_t pixels);
  FontWriter& OverrideCount(uint32_t count);
  FontWriter& OverrideTag(std::string tag);

  const std::vector<uint16_t>& Codes() const { return codes_; }
  // The table bytes: tag, count, codes.
  std::vector<uint8_t> BuildCodeTable() const;
  // The container with the table as its extra data.
  std::vector<uint8_t> BuildContainer() const;

 private:
  std::vector<uint16_t> codes_;
  uint32_t cellPixels_ = 1;
  bool overrideCount_ = false;
  uint32_t count_ = 0;
  std::string tag_ = "FGCT";
};

}  // namespace datawriters
