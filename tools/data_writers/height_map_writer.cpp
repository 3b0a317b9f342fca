/*
 * Samples a height function over a grid and writes a 32-byte header followed by one 32-bit sample
 * per vertex, `i` varying fastest. A first pass finds the height range, which fixes the step used
 * to quantise in the second. `height` is called several times per vertex, so it must return the
 * same value each time.
 */
#include "tools/data_writers/height_map_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

std::vector<uint8_t> BuildHeightMap(uint16_t w, uint16_t d, float cellSize,
                                    const std::function<float(int i, int j)>& height,
                                    const std::function<bool(int i, int j)>& split,
                                    const std::string& version) {
  float lo = height(0, 0), hi = lo;
  for (int j = 0; j <= d; ++j) {
    for (int i = 0; i <= w; ++i) {
      lo = std::min(lo, height(i, j));
      hi = std::max(hi, height(i, j));
    }
  }
  // The reader's step: one unit above 2^-24 of the range.
  const float step = (hi - lo) * std::bit_cast<float>(uint32_t{0x33800001});
  std::vector<uint8_t> out = {'_', 'M', 'H', 'Q'};
  // A short version is padded with '0' and a long one cut to four characters: "01" becomes "0100".
  for (int k = 0; k < 4; ++k) out.push_back(k < static_cast<int>(version.size()) ? version[k] : '0');
  AppendLe(&out, 0, 4);
  AppendLe(&out, (uint32_t{w} + 1) * (uint32_t{d} + 1) * 4 + 32, 4);
  AppendLe(&out, w, 2);
  AppendLe(&out, d, 2);
  AppendFloatLe(&out, cellSize);
  AppendFloatLe(&out, lo);
  AppendFloatLe(&out, hi);
  for (int j = 0; j <= d; ++j) {
    for (int i = 0; i <= w; ++i) {
      // A flat map has step 0; the test avoids dividing by it and stores code 0 everywhere.
      double q = step > 0.0f ? std::round((height(i, j) - lo) / step) : 0.0;
      q = std::clamp(q, 0.0, double{0xFFFFFF});
      // The code fills the upper 24 bits and the split flag bit 0. With heights from 0 to 1, a
      // split vertex at 1 is stored as 0xFFFFFE01.
      const uint32_t sample = (static_cast<uint32_t>(q) << 8) | (split(i, j) ? 1u : 0u);
      AppendLe(&out, sample, 4);
    }
  }
  return out;
}

}  // namespace datawriters
