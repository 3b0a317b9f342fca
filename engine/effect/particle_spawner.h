#pragma once
// ParticleSpawner: an element of a particle set's list B. It turns one
// emission into a batch of new particles of one particle group: how many
// (a count expression, its fraction completed by a random draw), where (the
// emission's matrix, or a per-particle matrix program) and with what
// values (the expressions, shapes and life and frame ranges the group's
// init program asks for). Expressions run against the emission's
// evaluation context: the emitter that fired, or a default context for a
// direct request.
//
// The record lies in effect data at a multiple of 8 and is used in place;
// its links are self-relative, expression links designate program blocks.

#include <cstddef>
#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

struct EmitterShape;
struct ParamBlock;
struct ParticleEmitter;
struct ParticleGroup;

// A burst request for every spawner of a particle set.
struct EmitRequest {
  uint32_t count;  // batches per spawner
  uint8_t flags;   // kEmitRequest...
  uint8_t reserved[3];
  // A 4 x 4 matrix (kEmitRequestMatrix) or a position (four floats).
  const float* transform;
  // With kEmitRequestAtPoint: the point (four floats); with
  // kEmitRequestAtMatrix: a matrix whose translation row is the point.
  const float* point;
};

inline constexpr uint8_t kEmitRequestOn = 0x1;
inline constexpr uint8_t kEmitRequestMatrix = 0x2;
inline constexpr uint8_t kEmitRequestAtPoint = 0x4;
inline constexpr uint8_t kEmitRequestAtMatrix = 0x8;

inline constexpr uint32_t kSpawnerOrientationMask = 0xF;
inline constexpr uint32_t kSpawnerInheritVelocity = 0x10;
inline constexpr uint32_t kSpawnerWasReset = 0x20;

// The expressions of a spawner, by field.
enum SPAWNER_EXPR_ID : uint32_t {
  SPAWNER_EXPR_COUNT,
  SPAWNER_EXPR_ANGLE,
  SPAWNER_EXPR_DIRECTION_SCALE,
  SPAWNER_EXPR_VALUE_A,
  SPAWNER_EXPR_VALUE_B,
  SPAWNER_EXPR_VALUE_C,
  SPAWNER_EXPR_SCALE,
  SPAWNER_EXPR_VALUE_D,
  SPAWNER_EXPR_VALUE_E,
  SPAWNER_EXPR_VALUE_F,
  SPAWNER_EXPR_RED,
  SPAWNER_EXPR_GREEN,
  SPAWNER_EXPR_BLUE,
  SPAWNER_EXPR_ALPHA,
  SPAWNER_EXPR_FIELD_COUNT,
};

// The spawner parameter id SetParameter handles.
inline constexpr uint32_t kSpawnerParamLifeBase = 16;

struct ParticleSpawner {
  uint32_t NodeWord;
  uint32_t SpawnerFlags;
  uint32_t LifeBase;
  uint32_t LifeRange;
  // Run time: the velocity shape of the batch EmitAtPoint is making (a
  // Point node on its stack); null otherwise.
  const EmitterShape* VelocityOverride;
  uint32_t FrameBase;
  uint32_t FrameRange;
  int32_t TargetGroup;        // link
  int32_t CountExpr;          // program block link
  int32_t ParticleTransform;  // program block link (matrix program), 0 none
  int32_t VelocityShape;      // link: emitter shape
  int32_t AxisNode;           // link: emitter shape
  int32_t SpawnAngle;         // program block link
  int32_t DirectionShape;     // link: emitter shape
  int32_t DirectionScale;     // program block link
  // Program block links of the values the init program asks for.
  int32_t SpawnValueA;
  int32_t SpawnValueB;
  int32_t SpawnValueC;
  int32_t SpawnScale;
  int32_t SpawnValueD;
  int32_t SpawnValueE;
  int32_t SpawnValueF;
  // Program block links of the colour factors.
  int32_t RedFactor;
  int32_t GreenFactor;
  int32_t BlueFactor;
  int32_t AlphaFactor;
  int32_t SetHeader;          // link
  float InheritFactor;
  uint32_t reserved116[2];
  float EmitScale;             // run time; 1.0 outside an emission
  float InheritedVelocity[4];  // run time
  uint8_t* EvalContext;        // run time: the emission's context
  float BatchCount;
  float BatchIndex;

  // Clears the run-time state once, binds the shapes, builds the noise
  // table; EmitScale 1.
  static void Reset(ParticleSpawner* spawner);
  // Sub-code 1 Reset, 5 Request, 6 SetParameter; others nothing.
  static void HandleEvent(ParticleSpawner* spawner, uint32_t code, uint64_t argument);
  // `argument` is the address of an EmitRequest.
  static void Request(ParticleSpawner* spawner, uint64_t argument);
  // `argument` is the address of a ParamBlock; only id 16 (LifeBase, range
  // cleared) is handled.
  static void SetParameter(ParticleSpawner* spawner, uint64_t argument);
  // One batch at matrix M (16 floats) and position p with velocity v (four
  // floats, may be null for zero) for `owner` (a counted AttachmentTransform
  // or null), each particle advanced by `fraction`. Returns the particles
  // made.
  static uint32_t Emit(ParticleSpawner* spawner, uint8_t* context, const float* matrix, const float* position,
                       const float* velocity, void* owner, float fraction);
  // One batch whose velocity shape is a point; the owner is the context's
  // transform unless the context does not outlive the call.
  static uint32_t EmitAtPoint(ParticleSpawner* spawner, const float* point, const float* matrix,
                              ParticleEmitter* context, bool contextOwnsParticles = true);

  // The value of one expression under EvalContext (a fresh evaluation each
  // call). An absent expression gives 1.0 for the scales and colour factors
  // and 0.0 for the others.
  static float Value(const ParticleSpawner* spawner, SPAWNER_EXPR_ID expr);
  static ParticleGroup* Target(const ParticleSpawner* spawner);
  // The shape the batch takes its velocities from (the override while
  // EmitAtPoint runs).
  static const EmitterShape* VelocityShapeOf(const ParticleSpawner* spawner);
  static const EmitterShape* AxisShapeOf(const ParticleSpawner* spawner);
  static const EmitterShape* DirectionShapeOf(const ParticleSpawner* spawner);
  // Run-time words copied from a file are cleared.
  static void ForgetFileReferences(ParticleSpawner* spawner);
};
static_assert(offsetof(ParticleSpawner, LifeRange) == 12);
static_assert(offsetof(ParticleSpawner, FrameBase) == 24);
static_assert(offsetof(ParticleSpawner, TargetGroup) == 32);
static_assert(offsetof(ParticleSpawner, SpawnValueA) == 64);
static_assert(offsetof(ParticleSpawner, SpawnScale) == 76);
static_assert(offsetof(ParticleSpawner, SpawnValueF) == 88);
static_assert(offsetof(ParticleSpawner, RedFactor) == 92);
static_assert(offsetof(ParticleSpawner, AlphaFactor) == 104);
static_assert(offsetof(ParticleSpawner, SetHeader) == 108);
static_assert(offsetof(ParticleSpawner, EmitScale) == 124);
static_assert(offsetof(ParticleSpawner, EvalContext) == 144);
static_assert(offsetof(ParticleSpawner, BatchIndex) == 156);
static_assert(sizeof(ParticleSpawner) == 160);

// The frame a spawner's batch gets: `base` turned by the spawner's
// orientation mode towards `d`, the step from the shape's place to the
// new point (mode 1: z along d; mode 2: y kept, z along d's part across
// y); unturned for mode 0 or a step too short to give a direction.
S_MATRIX44 TurnSpawnFrame(uint32_t spawnerFlags, const S_MATRIX44& base, const S_VECTOR4& d);

// Births spread over a step of `dt` holding `amount` of them, the latest
// first: `birth(delay)` for each of `count`, the latest `rest` of a birth
// interval early (amount > 0).
template <typename Birth>
void SpreadBirths(int32_t count, float dt, float amount, float rest, Birth&& birth) {
  const float interval = dt / amount;
  const float late = rest * interval;
  for (int32_t i = count - 1; i >= 0; --i) birth(static_cast<float>(i) * interval + late);
}

}  // namespace hxgl
