#pragma once
// Face files: "TOD2" expression sets and "PAC0" face sequences, and the
// curve motion images the actor data holds, each built from its content
// with every count, offset and size computed.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datawriters {

// ---------------------------------------------------------------- TOD2 ---

struct Tod2Entry {
  uint16_t node = 0;
  std::array<float, 3> scale = {1, 1, 1};  // written in kind 12 only
  std::array<float, 3> translation = {0, 0, 0};
  std::array<float, 4> rotation = {0, 0, 0, 1};
};

struct Tod2Expression {
  uint8_t kind = 13;  // 12: scale, translation, rotation; 13: translation, rotation
  std::vector<Tod2Entry> entries;
};

struct Tod2File {
  std::string version = "0053";
  std::vector<Tod2Expression> expressions;
  // Written in place of the computed offset of expression i (16-byte units).
  std::vector<std::pair<uint32_t, uint32_t>> offsetOverrides;
};

std::vector<uint8_t> BuildTod2(const Tod2File& file);

// ---------------------------------------------------------------- PAC0 ---

struct Pac0Key {
  uint8_t expression = 0;
  uint8_t weight = 127;
  uint8_t duration = 0;
};

struct Pac0File {
  std::string version = "2_00";
  uint16_t frameRateCode = 30;
  std::array<uint8_t, 3> baseExpressions = {0, 0, 0};
  std::array<std::vector<Pac0Key>, 3> channels;
};

std::vector<uint8_t> BuildPac0(const Pac0File& file);

// -------------------------------------------------------- curve motions ---

struct CurveMotionKey {
  std::array<float, 4> abcd = {0, 0, 0, 0};  // ((a u + b) u + c) u + d
  float end = 1.0f;                          // the segment's end time
};

struct CurveMotionTrack {
  uint32_t layout = 0;  // 0..8
  std::vector<std::vector<CurveMotionKey>> components;
};

struct CurveMotionItem {
  uint32_t node = 0;
  CurveMotionTrack track;
};

struct CurveMotionImage {
  uint8_t flags = 0;  // 0x20 quaternion rotations, 0x10 scale
  float length = 1.0f;
  std::vector<std::vector<CurveMotionItem>> sets;
};

std::vector<uint8_t> BuildCurveMotion(const CurveMotionImage& image);

// A constant component: one segment of value v ending at `end`.
std::vector<CurveMotionKey> ConstantCurve(float v, float end = 1.0f);
// One segment from a at t = 0 to b at t = end, linear.
std::vector<CurveMotionKey> LinearCurve(float a, float b, float end = 1.0f);

}  // namespace datawriters
