#pragma once
// Falloffs and influence fields: the weights by position of the nodes that
// act on particles.
//
// A falloff maps a distance to a weight (1 near, 0 far). An influence field
// turns a position into a weight: a sphere, cylinder or plane measures a
// distance through its falloff, the combinators multiply, pick or average
// their children, a value field holds one weight taken from its owner.
// Both families are bound: the owner binds the node once (the row is kept
// in the node header) and calls the bound row afterwards.
//
// Layouts (bytes from the node, after the 16-byte header):
//   falloff: +16 A start distance, +20 B width; kind 5 +28 a program;
//   combinators 0-3: +16 child count, +20 self-relative links;
//   sphere 4: +16 current centre, +32 base centre, +48 displacement
//     offset in the owner's data (used when > 0), +64 the falloff;
//   cylinder 5 and plane 6: +16 origin, +32 axis, +48 placement (4x4),
//     +112 local origin offset, +116 local axis offset, +128 the falloff;
//   value 7: +16 current weight, +20 reference level, +32 the falloff.

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {

inline constexpr uint32_t kFalloffKinds = 6;
inline constexpr uint32_t kInfluenceFieldKinds = 8;

enum FALLOFF_KIND_ID : int32_t {
  FALLOFF_STEP,
  FALLOFF_LINEAR,
  FALLOFF_EXPONENTIAL,
  FALLOFF_SMOOTH,
  FALLOFF_INVERSE,
  FALLOFF_PROGRAM,
};

enum INFLUENCE_FIELD_KIND_ID : int32_t {
  INFLUENCE_PRODUCT,
  INFLUENCE_STRONGEST,
  INFLUENCE_WEAKEST,
  INFLUENCE_AVERAGE,
  INFLUENCE_SPHERE,
  INFLUENCE_CYLINDER,
  INFLUENCE_PLANE,
  INFLUENCE_VALUE,
};

// Where each kind keeps its falloff node.
inline constexpr uint32_t kSphereFalloff = 64;
inline constexpr uint32_t kCylinderFalloff = 128;
inline constexpr uint32_t kValueFalloff = 32;
inline constexpr uint32_t kCombinatorCount = 16;
inline constexpr uint32_t kCombinatorLinks = 20;

struct FalloffRow {
  float (*Evaluate)(const uint8_t* node, float x);
  void (*Begin)(uint8_t* node);
  void (*End)(uint8_t* node);
};

struct InfluenceFieldRow {
  float (*Evaluate)(const uint8_t* node, const S_VECTOR4* position);
  void (*Update)(uint8_t* node, const uint8_t* data);
  void (*Bind)(uint8_t* node, const uint8_t* data);
  void (*Unbind)(uint8_t* node);
};

extern const FalloffRow FalloffTable[kFalloffKinds];
extern const InfluenceFieldRow InfluenceFieldTable[kInfluenceFieldKinds];

inline bool IsFalloffSupported(int32_t kind) { return kind >= 0 && kind <= FALLOFF_PROGRAM; }

// The owner's entry points: bind a field tree (its kind's Bind, then the
// row stored), refresh it, weigh a position through the bound row, unbind.
void BindInfluenceField(uint8_t* node, const uint8_t* data);
void UpdateInfluenceField(uint8_t* node, const uint8_t* data);
float EvaluateInfluenceField(const uint8_t* node, const S_VECTOR4* position);
void UnbindInfluenceField(uint8_t* node);

}  // namespace hxgl
