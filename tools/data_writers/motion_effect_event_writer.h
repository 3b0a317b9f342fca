#pragma once
// BuildMotionEffectEvent: the 40 bytes of one motion effect event record as
// a motion node's effect event list holds it (little-endian): rotation
// (four i16, quaternion times 10,000), scale (three i16), effect number
// (i16), offset (three i16 in hundredths), start and end frame (u16), fade
// (i8), one unread byte, node (i8), event kind (i8, -1 for effects), type
// (u8, 1 for an end event), one unread byte, pair keys A and B (i16) and
// end-match keys A and B (i16).

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

struct MotionEffectEventSpec {
  std::array<int16_t, 4> rotation{0, 0, 0, 10000};
  std::array<int16_t, 3> scale{1, 1, 1};
  int16_t effect = 0;
  std::array<int16_t, 3> offset{0, 0, 0};
  uint16_t startFrame = 0;
  uint16_t endFrame = 0;
  int8_t fade = 0;
  int8_t node = 0;
  int8_t kind = -1;
  uint8_t type = 0;
  int16_t pairKeyA = 32767;
  int16_t pairKeyB = 32767;
  int16_t endKeyA = 32767;
  int16_t endKeyB = 32767;
};

std::vector<uint8_t> BuildMotionEffectEvent(const MotionEffectEventSpec& spec);

}  // namespace datawriters
