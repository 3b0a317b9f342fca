/*
 * Encodes motion keys into 64-bit words and lays out a complete file image: header, track entries,
 * curve area, key table. Curves name their keys by running index and track entries name their
 * curves by offset, so BuildA2g fills those areas in memory before it writes the header. Overrides
 * replace single written values and leave the content as it is.
 */
#include "tools/data_writers/a2g_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

// From the low end: z, y, x, then the exponent in the top four bits. The mask cuts the sign bits
// off a negative value, which would otherwise spill into the next field: x = 1, y = 0, z = -1
// gives 0x100000FFFFF.
uint64_t A2gPackWord(int32_t x, int32_t y, int32_t z, uint32_t exponent) {
  auto field = [](int32_t v) { return static_cast<uint64_t>(static_cast<uint32_t>(v) & 0xFFFFFu); };
  return field(z) | field(y) << 20 | field(x) << 40 | uint64_t{exponent & 0xFu} << 60;
}

uint64_t A2gEncodeWord(float x, float y, float z) {
  const float largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
  // The largest component picks the exponent for all three. 1.0 scales to 32768 and keeps e = 0;
  // 16.0 would scale to 524288, so it takes e = 1 and is stored as 262144.
  uint32_t e = 0;
  while (e < 15 && std::ldexp(largest, 15 - static_cast<int>(e)) >= 524287.0f) ++e;
  auto quantise = [e](float v) {
    const float scaled = std::round(std::ldexp(v, 15 - static_cast<int>(e)));
    return static_cast<int32_t>(std::clamp(scaled, -524288.0f, 524287.0f));
  };
  return A2gPackWord(quantise(x), quantise(y), quantise(z), e);
}

A2gKey A2gConstantKey(float x, float y, float z) {
  A2gKey key;
  key.words = {A2gEncodeWord(x, y, z), 0, 0, 0};
  return key;
}

A2gKey A2gLinearKey(const std::array<float, 3>& from, const std::array<float, 3>& to) {
  A2gKey key;
  // The linear word holds the difference, not the end value, because the reader adds it to the
  // constant word.
  key.words = {A2gEncodeWord(from[0], from[1], from[2]),
               A2gEncodeWord(to[0] - from[0], to[1] - from[1], to[2] - from[2]), 0, 0};
  return key;
}

std::vector<uint8_t> BuildA2g(const A2gFile& file) {
  const bool packed = file.version == "0300" || file.version == "0400";
  // Curve area and key table first, so the track entries can name them.
  std::vector<uint8_t> curves;
  std::vector<uint8_t> keys;
  std::vector<uint32_t> entries;
  uint32_t keyTotal = 0;
  for (const A2gTrack& track : file.tracks) {
    const uint32_t count = track.curveCount.value_or(static_cast<uint32_t>(track.curves.size()));
    // Curve count in bits 0 to 3, node in 4 to 15, curve offset in 4-byte units from 16. In
    // SampleA2g the first track fills 24 bytes, so the second track's entry is 0x00060011.
    entries.push_back((count & 0xFu) | (uint32_t{track.node} & 0xFFFu) << 4 |
                      static_cast<uint32_t>(curves.size() / 4) << 16);
    for (const A2gCurve& curve : track.curves) {
      AppendLe(&curves, curve.kind, 2);
      AppendLe(&curves, curve.starts.size(), 2);
      // Index of the curve's first key in the table shared by all tracks, hence written before the
      // total grows.
      AppendLe(&curves, keyTotal, 4);
      for (uint16_t s : curve.starts) AppendLe(&curves, s, 2);
      // An odd number of 2-byte starts is padded, which keeps each curve on the 4-byte boundary
      // that the track offsets count in.
      if (curve.starts.size() % 2 != 0) AppendLe(&curves, 0, 2);
      for (const A2gKey& key : curve.keys) {
        for (uint64_t w : key.words) AppendLe(&keys, w, 8);
      }
      keyTotal += static_cast<uint32_t>(curve.keys.size());
    }
  }
  std::vector<uint8_t> out(file.version.begin(), file.version.end());
  out.insert(out.begin(), {'_', 'A', '2', 'G'});
  // Makes the tag and version exactly 8 bytes: a short version is filled up with '0', a long one
  // is cut.
  out.resize(8, '0');
  AppendLe(&out, 0, 4);
  AppendFloatLe(&out, file.frameRate);
  AppendLe(&out, file.frameCount, 2);
  const uint32_t trackCount = static_cast<uint32_t>(file.tracks.size());
  // Packed versions keep the mapping flags in the low four bits, so two tracks without flags give
  // 0x20 instead of 2.
  const uint16_t word = packed ? static_cast<uint16_t>(trackCount << 4 | (file.mappingFlags & 0xFu))
                               : static_cast<uint16_t>(trackCount);
  AppendLe(&out, file.trackWord.value_or(word), 2);
  AppendLe(&out, file.curveAreaSize.value_or(static_cast<uint32_t>(curves.size())), 4);
  AppendLe(&out, file.keyCount.value_or(keyTotal), 4);
  if (file.version == "0400") AppendLe(&out, file.flagByte, 4);
  for (uint32_t e : entries) AppendLe(&out, e, 4);
  out.insert(out.end(), curves.begin(), curves.end());
  out.insert(out.end(), keys.begin(), keys.end());
  return out;
}

A2gFile SampleA2g() {
  A2gFile file;
  file.frameRate = 30.0f;
  file.frameCount = 30;
  A2gTrack bone0;
  bone0.node = 0;
  bone0.curves.push_back({0, {0, 15}, {A2gLinearKey({0, 0, 0}, {0, 0.5f, 0}), A2gLinearKey({0, 0.5f, 0}, {0, 1.0f, 0})}});
  bone0.curves.push_back({2, {0}, {A2gConstantKey(1.0f, 2.0f, 1.0f)}});
  A2gTrack bone1;
  bone1.node = 1;
  bone1.curves.push_back({1, {0}, {A2gLinearKey({0, 0, 0}, {3.0f, 0, 0})}});
  file.tracks = {bone0, bone1};
  return file;
}

}  // namespace datawriters
