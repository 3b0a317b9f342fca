/*
 * Builds TOD2, PAC0 and curve motion images in memory. TOD2 and curve motions store offsets in
 * 16-byte units, so their blocks must start on 16-byte boundaries, and PadTo16 keeps them there.
 * BuildTod2 collects its data separately and puts the header in front, whereas BuildCurveMotion
 * reserves tables in the output and patches them as the blocks are appended.
 */
#include "tools/data_writers/face_writer.h"

#include <bit>
#include <cstring>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {
namespace {

void PadTo16(std::vector<uint8_t>* out) {
  while (out->size() % 16 != 0) out->push_back(0);
}

// Writes exactly four characters: longer text is cut, and shorter text is filled with the
// character '0', not a zero byte.
void AppendText(std::vector<uint8_t>* out, const std::string& text) {
  for (size_t i = 0; i < 4; ++i) out->push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : '0');
}

}  // namespace

std::vector<uint8_t> BuildTod2(const Tod2File& file) {
  const uint32_t n = static_cast<uint32_t>(file.expressions.size());
  std::vector<uint8_t> data;
  std::vector<uint32_t> offsets;
  // The 32-byte header and n offsets, rounded up to 16-byte units. Three expressions take 44
  // bytes, so the data starts at unit 3, byte 48.
  const uint32_t dataStart = (32 + 4 * n + 15) / 16;
  for (const Tod2Expression& e : file.expressions) {
    offsets.push_back(dataStart + static_cast<uint32_t>(data.size() / 16));
    AppendLe(&data, 0, 4);
    AppendLe(&data, e.entries.size(), 4);
    AppendLe(&data, 0, 8);
    for (const Tod2Entry& entry : e.entries) {
      // The node takes the low 16 bits and the kind the top byte: node 5 of kind 13 gives
      // 0x0D000005. The word fills the fourth slot of the entry's first vector.
      const uint32_t word = entry.node | uint32_t{e.kind} << 24;
      auto vector3 = [&](const std::array<float, 3>& v, bool withWord) {
        for (float f : v) AppendFloatLe(&data, f);
        if (withWord) {
          AppendLe(&data, word, 4);
        } else {
          AppendFloatLe(&data, 0.0f);
        }
      };
      if (e.kind == 12) {
        vector3(entry.scale, true);
        vector3(entry.translation, false);
      } else {
        vector3(entry.translation, true);
      }
      for (float f : entry.rotation) AppendFloatLe(&data, f);
    }
  }
  // Applied after the real offsets are computed, so the data and the total size stay unchanged.
  // Indices past the last expression are ignored, and the last override of an index wins.
  for (const auto& [index, value] : file.offsetOverrides) {
    if (index < offsets.size()) offsets[index] = value;
  }
  std::vector<uint8_t> out;
  AppendText(&out, "TOD2");
  AppendText(&out, file.version);
  AppendLe(&out, dataStart + data.size() / 16, 4);
  AppendLe(&out, dataStart, 4);
  AppendLe(&out, 0, 8);
  AppendLe(&out, 0, 4);
  AppendLe(&out, n, 4);
  for (uint32_t o : offsets) AppendLe(&out, o, 4);
  // Must bring the header to the same length dataStart was computed from, or the stored offsets
  // would miss the data.
  PadTo16(&out);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint8_t> BuildPac0(const Pac0File& file) {
  std::vector<uint8_t> out;
  AppendText(&out, "PAC0");
  AppendText(&out, file.version);
  AppendLe(&out, 0, 8);
  for (const auto& channel : file.channels) AppendLe(&out, channel.size(), 2);
  AppendLe(&out, file.frameRateCode, 2);
  AppendLe(&out, 0, 4);
  for (uint8_t b : file.baseExpressions) out.push_back(b);
  out.push_back(0);
  // Keys follow the 32-byte header at 3 bytes each, without padding, so a channel's start follows
  // from the counts before it. With counts 2, 1 and 0, channel 1 starts at 32 + 3 * 2 = 38.
  for (const auto& channel : file.channels) {
    for (const Pac0Key& k : channel) out.insert(out.end(), {k.expression, k.weight, k.duration});
  }
  return out;
}

std::vector<uint8_t> BuildCurveMotion(const CurveMotionImage& image) {
  std::vector<uint8_t> out(32, 0);
  out[13] = image.flags;
  PutLe(&out, 16, std::bit_cast<uint32_t>(image.length), 4);
  const size_t table = out.size();
  for (size_t s = 0; s < image.sets.size(); ++s) AppendLe(&out, 0, 4);
  PadTo16(&out);
  for (size_t s = 0; s < image.sets.size(); ++s) {
    const std::vector<CurveMotionItem>& items = image.sets[s];
    const size_t setStart = out.size();
    // Each level has its own base: set offsets count from byte 32, track offsets from their set,
    // and key offsets from their track. With two sets the table is padded to byte 48, so the first
    // set gets offset 1.
    PutLe(&out, table + 4 * s, (setStart - 32) / 16, 4);
    AppendLe(&out, items.size(), 2);
    AppendLe(&out, 0, 2);
    const size_t itemTable = out.size();
    for (size_t i = 0; i < items.size(); ++i) AppendLe(&out, 0, 8);
    PadTo16(&out);
    for (size_t i = 0; i < items.size(); ++i) {
      const CurveMotionTrack& track = items[i].track;
      const size_t trackStart = out.size();
      PutLe(&out, itemTable + 8 * i, items[i].node, 4);
      PutLe(&out, itemTable + 8 * i + 4, (trackStart - setStart) / 16, 4);
      AppendLe(&out, track.layout, 4);
      const size_t pairs = out.size();
      for (size_t c = 0; c < track.components.size(); ++c) AppendLe(&out, 0, 8);
      PadTo16(&out);
      for (size_t c = 0; c < track.components.size(); ++c) {
        const auto& keys = track.components[c];
        PutLe(&out, pairs + 8 * c, keys.size(), 4);
        PutLe(&out, pairs + 8 * c + 4, (out.size() - trackStart) / 16, 4);
        for (const CurveMotionKey& k : keys) {
          for (float f : k.abcd) AppendFloatLe(&out, f);
        }
        // End times follow as a separate run after all the coefficients of the component. One key
        // takes 16 + 4 bytes, padded to 32.
        for (const CurveMotionKey& k : keys) AppendFloatLe(&out, k.end);
        PadTo16(&out);
      }
    }
  }
  return out;
}

std::vector<CurveMotionKey> ConstantCurve(float v, float end) { return {{{0, 0, 0, v}, end}}; }

// With u running from 0 to 1 over the segment, c = b - a and d = a give a at the start and b at
// the end. LinearCurve(2, 5) stores {0, 0, 3, 2}.
std::vector<CurveMotionKey> LinearCurve(float a, float b, float end) { return {{{0, 0, b - a, a}, end}}; }

}  // namespace datawriters
