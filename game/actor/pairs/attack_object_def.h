#pragma once
// AttackObjectDef: a record of the game's attack data, reached by the
// pairs that read it as table[row] of the table a creation request passes
// (a table of record pointers). Only the fields the pairs read are named.

#include <cstdint>

// Let-go turn bits of a grab: the grabbed body turns by +90, -90 or 180
// degrees when let go (the first bit set wins).
inline constexpr uint32_t kGrabTurnLeft = 0x40;
inline constexpr uint32_t kGrabTurnRight = 0x80;
inline constexpr uint32_t kGrabTurnAround = 0x100;

struct AttackObjectDef {
  int8_t group = -1;              // -1: none; one group's objects count against one limit
  int16_t translation[3] = {};    // of the grabbed body, along x, y, z
  int16_t rotation[3] = {};       // of the grabbed body, degrees about x, y, z
  uint32_t turnFlags = 0;         // kGrabTurn... bits
  uint8_t seatStep = 0;           // seats skipped from the first when seating
  // The placement of an attack object by its owner: side, up and forward
  // offsets in steps of 50 units, and the number of live objects of the
  // group an owner may keep (0: no limit).
  int8_t sideOffset = 0;
  int8_t upOffset = 0;
  int8_t forwardOffset = 0;
  uint8_t maxCount = 0;
};
