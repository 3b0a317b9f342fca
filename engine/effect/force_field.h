#pragma once
// ForceField: an element of a particle set's list D, a vector field that
// particle forces sample at a particle's position: uniform wind, point
// attractors, dipoles, line sources, vortices, turbulence, whirls. A
// top-level field is a compound that sums child fields, optionally in the
// frame of an attachment transform. Kinds 0..9 are plain; kinds 10..19 are
// the same fields weighed by an influence field (`Weight`). Fields keep
// current values, which their field operators animate, and defaults that
// Reset restores; each counts its own time, which turbulence reads as a
// fourth noise coordinate.
//
// Kind layouts, byte offsets in the field (vectors four floats; current
// values first, defaults after):
//   0 compound: 32 transform link, 36 set header link, 40 fixed word,
//     44 child count, 48 child links;
//   1 uniform: 32 V | 48;
//   2 point: 32 C, 64 R, 68 S | 48 C, 72 R, 76 S;
//   3 dipole: 32 C, 48 m, 96 R, 100 S | 64 C, 80 m, 104 R, 108 S;
//   4 line, 6 vortex: 32 C, 48 a, 96 R, 100 S | 64 C, 80 a, 104 R, 108 S;
//   5 line dipole: 32 C, 48 a, 64 m, 128 R, 132 S | 80, 96, 112, 136, 140;
//   7, 8 turbulence: 32 F, 48 O, 96 A, 100 T, 104 octaves, 108 axis mask |
//     64 F, 80 O, 112 A, 116 T;
//   9 whirl: 32 C, 48 a, 96 R, 100 S, 104 P, 108 Q | 64, 80, 112..124.
//
// A compound's frame record holds its current matrix at byte 16 and the
// inverse at byte 80 (an attachment transform, or a particle's owner that
// a vector source passes in).

#include <cstddef>
#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {

struct ForceField {
  uint32_t NodeWord;
  uint32_t FieldKind;  // 0..19
  uint32_t Begun;
  uint32_t reserved12;
  float Elapsed;
  uint32_t OperatorCount;
  int32_t Operators;  // link: table of links to field operators
  int32_t Weight;     // link: an influence field (kinds 10..19)

  // Compound record words: a compound takes parameters from events only
  // while it has a transform and the word at byte 40 is clear (see
  // TakesParameters).
  static constexpr uint32_t kFixedWord = 40;
  static constexpr uint32_t kTransform = 32;
  static constexpr uint32_t kSetHeader = 36;
  static constexpr uint32_t kChildCount = 44;
  static constexpr uint32_t kChildren = 48;

  static void Reset(ForceField* field);
  static void Advance(ForceField* field, float dt);
  // Only the kind's advance: the set moves its top-level compounds so.
  static void AdvanceKind(ForceField* field, float dt);
  static void HandleEvent(ForceField* field, uint32_t code, uint64_t argument);
  static void SetParameter(ForceField* field, uint64_t argument);
  // Only a compound (kinds 0 and 10) holds a transform link at byte 32; in
  // every other kind those bytes are a vector, whose bits must never be
  // followed as a link.
  static bool TakesParameters(const ForceField* field);
  // The force at `position`. `frame` (null: the compound's own transform)
  // is the frame record a compound evaluates its children in.
  static void Evaluate(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* position,
                       const uint8_t* frame = nullptr);
};
static_assert(sizeof(ForceField) == 32);
static_assert(offsetof(ForceField, FieldKind) == 4);
static_assert(offsetof(ForceField, Begun) == 8);
static_assert(offsetof(ForceField, Elapsed) == 16);
static_assert(offsetof(ForceField, OperatorCount) == 20);
static_assert(offsetof(ForceField, Operators) == 24);
static_assert(offsetof(ForceField, Weight) == 28);

inline constexpr uint32_t kForceFieldKinds = 20;
inline constexpr uint32_t kWeightedFieldKinds = 10;

enum FORCE_FIELD_KIND_ID : uint32_t {
  FORCE_FIELD_COMPOUND,
  FORCE_FIELD_UNIFORM,
  FORCE_FIELD_POINT,
  FORCE_FIELD_DIPOLE,
  FORCE_FIELD_LINE,
  FORCE_FIELD_LINE_DIPOLE,
  FORCE_FIELD_VORTEX,
  FORCE_FIELD_TURBULENCE,
  FORCE_FIELD_FRACTAL_TURBULENCE,
  FORCE_FIELD_WHIRL,
};

// Bytes of the current values and defaults each plain kind reads (0..9).
extern const uint32_t kForceFieldKindBytes[kWeightedFieldKinds];

struct ForceFieldRow {
  void (*Evaluate)(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* position, const uint8_t* frame);
  void (*Reset)(ForceField* field);
  void (*Advance)(ForceField* field, float dt);
};

extern const ForceFieldRow ForceFieldTable[kForceFieldKinds];

}  // namespace hxgl
