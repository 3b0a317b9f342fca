#pragma once
// BuildAttackRow: the 160 bytes of one attack row (a shot table row, as the
// attack parameter files 23052 and 23053 hold them back to back;
// little-endian). Only the fields the attack emission and the shot read
// are named; every other byte is 0. BuildAttackRowFile: the rows back to
// back, the file image.

#include <cstdint>
#include <vector>

namespace datawriters {

inline constexpr uint32_t kAttackRowFileBytes = 160;

struct AttackRowSpec {
  uint32_t word0 = 0;  // byte 0
  uint32_t word1 = 0;  // byte 4
  // A shot ends when it reaches any of these, so a row fit for play names
  // real ones: two seconds of flight, one hit, a battle-field throw.
  uint16_t flightFrames = 120;  // byte 14
  int8_t hitLimit = 1;          // byte 27; negative: no limit
  uint16_t range = 6000;        // byte 36
  uint8_t minRange = 0;    // byte 42, units of 50
  uint8_t maxRange = 0;    // byte 43, units of 50
  uint8_t halfAngle = 0;   // byte 44, units of 15 degrees
  uint8_t maxTargets = 0;  // byte 46
  uint8_t shotCount = 0;   // byte 50
  uint8_t fanDegrees = 0;  // byte 51
  int16_t offset[3] = {0, 0, 0};  // bytes 52, 54, 56
  int16_t turnPitch = 0;   // byte 58, degrees
  int16_t turnYaw = 0;     // byte 60, degrees
  uint32_t word2 = 0;      // byte 80
  uint16_t sizes[3] = {0, 0, 0};  // bytes 84, 86, 114
  uint8_t hitShapeKind = 0;  // byte 88
  int16_t weaponSlot = -1;   // byte 94
  uint8_t lifetime = 0;      // byte 116; 0 means 60
  int8_t variantKey = -1;    // byte 126
  uint16_t word3 = 0;        // byte 148
  uint8_t fanRadius = 0;     // byte 150
  uint8_t fanLength = 0;     // byte 151
  // What a node event reads besides (every default is the zero byte).
  int8_t loweringA = 0;        // byte 8
  uint16_t startFrame = 0;     // byte 10; 0xFFFF: never fires
  uint16_t endFrame = 0;       // byte 12; 0xFFFF: fires once
  uint8_t interval = 0;        // byte 28
  int16_t framePitchTurn = 0;  // byte 30, degrees
  int16_t frameYawTurn = 0;    // byte 32, degrees
  int8_t eventKind = 0;        // byte 45; 0..42 other than 21 never fire
  int8_t loweringB = 0;        // byte 47
  uint8_t launchSpeed = 0;     // byte 89
  int8_t groundHeight = 0;     // byte 100
  int8_t slotHook = 0;         // byte 107; negative: none
  uint8_t aimOffset[3] = {0, 0, 0};  // bytes 117..119, steps of 50
};

std::vector<uint8_t> BuildAttackRow(const AttackRowSpec& spec);
std::vector<uint8_t> BuildAttackRowFile(const std::vector<AttackRowSpec>& rows);

}  // namespace datawriters
