#pragma once
// Start values of the actors' contact and collision slot records: points
// at the origin, rotations the identity quaternion (0, 0, 0, 1), scales
// and factors at 1.0, an unused slot's index -1.

#include <cstdint>

#include "engine/core/math/vector4.h"

inline constexpr int32_t kContactFactorCount = 7;

// Two point and rotation pairs, eight cleared words, seven factors
// (1, 1, 1, 0, 1, 0.2, 0.2), a cleared flag, no link and an enabled flag.
struct ContactRecord {
  hxgl::S_VECTOR4 pointA;
  hxgl::S_VECTOR4 rotationA;
  hxgl::S_VECTOR4 pointB;
  hxgl::S_VECTOR4 rotationB;
  int32_t cleared[8];
  float factors[kContactFactorCount];
  uint8_t flag;
  const void* link;
  uint8_t enabled;
};

// A rotation, seven cleared words, a scale, six cleared words and the
// index of the object in the slot (-1: empty).
struct CollisionSlotRecord {
  hxgl::S_VECTOR4 rotation;
  int32_t cleared[7];
  float scale;
  int32_t cleared2[6];
  int32_t index;
};

// Nothing for null in either.
void InitContactRecord(ContactRecord* record);
void InitCollisionSlot(CollisionSlotRecord* record);
