#pragma once
// Field operators: effect nodes that write one field of a record every
// step, from a parameter curve of a time field, from a track of timed
// impulses, from a stored program, or by wrapping another operator. Particle
// groups run them on their particles, force fields and emitters on their
// own records; the same operators answer whether the record may die.
//
// Layout (bytes from the node): the node header, whose word 8 is the
// target's byte offset in the destination record; then by family
//   curve kinds 0-3, 9-12: +16 time offset (source), +20 lifetime offset
//     (destination), +24 scale offset (destination), +28 loop period,
//     +32 a ParamCurve;
//   impulse kinds 5, 14-16: +16 time offset, +20 scale offset, +24 loop
//     period, +28 count, +32 pairs (time, value) in ascending time;
//   wrapper kinds 7, 8, 13, 21-25, 28: +16 the inner operator, whose
//     target word is the outer node's +24;
//   program kinds 4, 6, 17-20, 26: +28 a stored program;
//   kind 27: +16 the bound particle group (eight bytes: the node is 24
//     bytes long).
// The table is dispatched by the kind word on every call.

#include <cstdint>

#include "engine/effect/effect_node.h"

namespace hxgl {

struct ParticleGroup;

inline constexpr uint32_t kFieldOperatorKinds = 29;

enum FIELD_OPERATOR_KIND_ID : int32_t {
  FIELD_OP_CURVE = 0,
  FIELD_OP_CURVE_OF_LIFE = 1,
  FIELD_OP_CURVE_SCALED = 2,
  FIELD_OP_CURVE_OF_LIFE_SCALED = 3,
  FIELD_OP_PROGRAM = 4,
  FIELD_OP_IMPULSES = 5,
  FIELD_OP_PROGRAM_RATE = 6,
  FIELD_OP_BYTE = 7,
  FIELD_OP_BYTE_B = 8,
  FIELD_OP_LOOPED_CURVE = 9,
  FIELD_OP_LOOPED_CURVE_OF_LIFE = 10,
  FIELD_OP_LOOPED_CURVE_SCALED = 11,
  FIELD_OP_LOOPED_CURVE_OF_LIFE_SCALED = 12,
  FIELD_OP_WRAP_ANGLE = 13,
  FIELD_OP_IMPULSES_SCALED = 14,
  FIELD_OP_LOOPED_IMPULSES = 15,
  FIELD_OP_LOOPED_IMPULSES_SCALED = 16,
  FIELD_OP_VECTOR_PROGRAM = 17,
  FIELD_OP_VECTOR_PROGRAM_RATE = 18,
  FIELD_OP_MATRIX_PROGRAM = 19,
  FIELD_OP_MATRIX_PROGRAM_RATE = 20,
  FIELD_OP_MOVE_ALONG_ROW0 = 21,
  FIELD_OP_MOVE_ALONG_ROW1 = 22,
  FIELD_OP_MOVE_ALONG_ROW2 = 23,
  FIELD_OP_LINKED = 24,
  FIELD_OP_LINKED_SHAPE = 25,
  FIELD_OP_VECTOR_MATRIX_RATE = 26,
  FIELD_OP_FADED_COLOUR = 27,
  FIELD_OP_POINTED = 28,
};

// Byte offsets inside an operator.
inline constexpr uint32_t kFieldOpTarget = 8;
inline constexpr uint32_t kFieldOpTime = 16;
inline constexpr uint32_t kFieldOpLifetime = 20;
inline constexpr uint32_t kFieldOpScale = 24;
inline constexpr uint32_t kFieldOpPeriod = 28;
inline constexpr uint32_t kFieldOpCurve = 32;
inline constexpr uint32_t kFieldOpImpulsePeriod = 24;
inline constexpr uint32_t kFieldOpImpulseCount = 28;
inline constexpr uint32_t kFieldOpImpulses = 32;
inline constexpr uint32_t kFieldOpInner = 16;
inline constexpr uint32_t kFieldOpGroup = 16;
inline constexpr uint32_t kFieldOpFadedColourSize = 24;

enum FIELD_OPERATOR_FAMILY_ID : uint32_t {
  FIELD_OP_FAMILY_CURVE,
  FIELD_OP_FAMILY_IMPULSES,
  FIELD_OP_FAMILY_WRAPPER,
  FIELD_OP_FAMILY_PROGRAM,
  FIELD_OP_FAMILY_FADED_COLOUR,
};
FIELD_OPERATOR_FAMILY_ID FieldOperatorFamily(int32_t kind);
// Whether the operator kind runs in this build. (Kind 25 expects its linked
// block to be an emitter shape; the loader lets it, like kind 24, only on
// an emitter's own shape.)
bool IsFieldOperatorSupported(int32_t kind);

struct FieldOperatorRow {
  void (*Update)(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt);
  bool (*IsAlive)(const uint8_t* node, const uint8_t* destination, const uint8_t* source);
  void (*Begin)(uint8_t* node);
  void (*End)(uint8_t* node);
  void (*Bind)(uint8_t* node, ParticleGroup* owner);
};

extern const FieldOperatorRow FieldOperatorTable[kFieldOperatorKinds];

const FieldOperatorRow& FieldOperatorRowOf(const uint8_t* node);

// The owner's protocol: Begin only when not begun (flag set first), End
// only when begun (flag cleared after).
void BeginFieldOperator(uint8_t* node);
void EndFieldOperator(uint8_t* node);

}  // namespace hxgl
