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
  // Word 0 (bit 31: the object is paired with the owner's target) and the
  // flag words that steer the object (kAttackDef... bits below).
  uint32_t word0 = 0;
  uint32_t flags = 0;
  uint32_t flagsWord = 0;
  uint16_t secondFlags = 0;
  uint16_t lift = 0;   // height above its carrier's ground a blown object keeps
  uint8_t speed = 0;   // the base launch speed
  // The placed object (kind 3): its category (3 a carried object), its
  // offsets along x, y, z, the three bytes that all 0 let it take the
  // owner's heading, and the column of the weapon collision table.
  uint8_t category = 0;
  int16_t placeOffset[3] = {};
  uint8_t headingBytes[3] = {};
  int8_t collisionColumn = 0;
  // Added to the ground height of a placed object that stands on the
  // ground (steering flag kAttackDefCollisionFlag).
  int8_t groundOffset = 0;
  // The orbit of a placed object (word 0 kAttackDefOrbit): its phase in
  // degrees and its radii along x, y and z; speed is degrees per frame.
  int16_t phase = 0;
  int16_t radii[3] = {};
};

// Word 0.
inline constexpr uint32_t kAttackDefPairWithTarget = 0x80000000u;
inline constexpr uint32_t kAttackDefOrbit = 0x10000000u;
inline constexpr uint8_t kAttackDefCarried = 3;  // the category of a carried object
// The flags word of the definition.
inline constexpr uint32_t kAttackDefCounted = 0x80;    // in the owner's action counter
inline constexpr uint32_t kAttackDefLob = 0x1000;      // lob launch
// The steering flag word.
// Object collision flag 0x2 at first; a placed object (not carried) stands
// on the ground.
inline constexpr uint32_t kAttackDefCollisionFlag = 0x1;
inline constexpr uint32_t kAttackDefDoubleWeight = 0x400;
inline constexpr uint32_t kAttackDefOrbitClockwise = 0x100000;
inline constexpr uint32_t kAttackDefOrbitEven = 0x400000;     // spread evenly with the owner's others
inline constexpr uint32_t kAttackDefMarksObject = 0x100;       // read from the sub-definition
inline constexpr uint32_t kAttackDefSpawnEveryStep = 0x2000;
inline constexpr uint32_t kAttackDefArc = 0x20000000;
// The second flag word.
inline constexpr uint16_t kAttackDefNearerPlayer = 0x80;
inline constexpr uint16_t kAttackDefEnclosureA = 0x400;
inline constexpr uint16_t kAttackDefMarker = 0x1000;
inline constexpr uint16_t kAttackDefEnclosureCD = 0x2000;
inline constexpr uint16_t kAttackDefEnclosureB = 0x8000;
