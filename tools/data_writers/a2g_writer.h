#pragma once
// The "_A2G" motion file writer: tracks of curves of cubic keys, written
// with the track word, the curve area size, the key count and every
// curve's first key and offset computed from the content. The header
// fields can be overridden to build files whose promises are wrong.
//
// A key is four words (constant, linear, quadratic, cubic), each three
// signed 20-bit components x, y, z with a shared 4-bit exponent e: value =
// integer x 2^(e - 15).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datawriters {

// One coefficient word from its integers and exponent.
uint64_t A2gPackWord(int32_t x, int32_t y, int32_t z, uint32_t exponent);
// The closest word to (x, y, z): the smallest exponent at which all three
// fit in 20 bits; values of magnitude 2^19 or more are clamped.
uint64_t A2gEncodeWord(float x, float y, float z);

struct A2gKey {
  std::array<uint64_t, 4> words = {};
};
// A key whose value is constant.
A2gKey A2gConstantKey(float x, float y, float z);
// c0 + c1 u: from `from` at u = 0 to `to` at u = 1.
A2gKey A2gLinearKey(const std::array<float, 3>& from, const std::array<float, 3>& to);

struct A2gCurve {
  uint16_t kind = 1;  // 0 rotation (axis-angle), 1 translation, 2 scale
  std::vector<uint16_t> starts;  // one start frame per key
  std::vector<A2gKey> keys;
};

struct A2gTrack {
  uint16_t node = 0;  // bone index, or node id when the mapping flags are set
  std::vector<A2gCurve> curves;
  std::optional<uint32_t> curveCount;  // written in place of curves.size()
};

struct A2gFile {
  std::string version = "0300";  // "0100", "0200", "0300" or "0400"
  float frameRate = 30.0f;
  uint16_t frameCount = 30;
  uint16_t mappingFlags = 0;  // written in versions "0300" and "0400"
  uint8_t flagByte = 0;       // written in version "0400"
  std::vector<A2gTrack> tracks;
  // Overrides of the computed header fields.
  std::optional<uint16_t> trackWord;
  std::optional<uint32_t> curveAreaSize;
  std::optional<uint32_t> keyCount;
};

std::vector<uint8_t> BuildA2g(const A2gFile& file);

// Two tracks: bone 0 rotating about y over 30 frames and bone 1 (the root
// track) moving along x, with a scale curve on bone 0.
A2gFile SampleA2g();

}  // namespace datawriters
