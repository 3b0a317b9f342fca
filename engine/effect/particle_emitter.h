#pragma once
// ParticleEmitter: an element of a particle set's list A. It decides when
// and where particles are born: every step it turns its intensity into a
// number of births (per step, per second, or per second and unit of shape
// measure), carries the fraction to the next step, and for each birth
// samples a point of its shape and lets every child spawner emit a batch
// there. Twelve parameters (animated by field operators) and an attachment
// transform (which gives the births a velocity to inherit) belong to it.
//
// The record lies in effect data at a multiple of 8 and is used in place.

#include <cstddef>
#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/effect/attachment_transform.h"

namespace hxgl {

class CEffectContainer;
struct EmitterShape;
struct ParticleSpawner;

inline constexpr uint32_t kEmitterModeMask = 0x7;
inline constexpr uint32_t kEmitterModePerSecond = 1;
inline constexpr uint32_t kEmitterModePerMeasure = 2;
inline constexpr uint32_t kEmitterWasReset = 0x8;
inline constexpr uint32_t kEmitterActive = 0x10;
inline constexpr uint32_t kEmitterFaded = 0x20;
inline constexpr uint32_t kEmitterSpread = 0x40;
inline constexpr uint32_t kEmitterShapeRotation = 0x80;
inline constexpr uint32_t kEmitterSpreadLate = 0x100;

inline constexpr uint32_t kEmitterParamCount = 12;
inline constexpr uint32_t kEmitterRecordBytes = 416;
// The current parameter handed to the children as their EmitScale.
inline constexpr uint32_t kEmitterEmitScaleParam = 5;
// Byte offset of Intensity: field operators aimed at it keep an emitter alive.
inline constexpr uint32_t kEmitterIntensityByte = 108;

class CEffectShapeResource;

// The argument of event 12: what an attached-point shape takes.
struct ShapeResourceBinding {
  CEffectShapeResource* resources[2];  // counted by the shape; either may be null
  uint64_t words[2];                   // kept aside by the owning effect
  const int32_t* rectangle;            // x0, y0, x1, y1; null: the first resource's size
  const uint32_t* bindWords;           // six words; null: the defaults
  uint8_t flags[2];                    // non-zero sets node flag bits 0 and 1
};

struct ParticleEmitter {
  uint32_t NodeWord;
  uint32_t EmitterFlags;
  float Elapsed;
  float EmitterParams[kEmitterParamCount];
  float EmitterParamDefaults[kEmitterParamCount];
  float Intensity;
  float IntensityDefault;
  float Accumulator;
  uint32_t ChildCount;
  uint32_t OperatorCount;
  int32_t Shape;          // link: the working emitter shape
  int32_t ShapeTemplate;  // link: a pristine copy, or 0
  int32_t Children;       // link: table of links to the child spawners
  uint32_t reserved140;
  int32_t Operators;  // link: table of links to the field operators
  int32_t SetHeader;  // link
  uint32_t reserved152[2];
  AttachmentTransform Transform;
  uint32_t reserved400[4];

  static void Reset(ParticleEmitter* emitter);
  // The set's transform advance: the re-attach check against the emitter
  // group, then AttachmentTransform::Advance.
  static void AdvanceTransform(ParticleEmitter* emitter, CEffectContainer* group, float dt);
  // Only while active: operators, then the step's amount.
  static void Step(ParticleEmitter* emitter, float dt);
  // The set's rate emission; the amount of the step without the operators.
  static void EmitByRate(ParticleEmitter* emitter, float dt);
  // Births for `amount` (plus the carried fraction) over a step of dt.
  static void EmitAmount(ParticleEmitter* emitter, float amount, float dt);
  // One batch of one child at `position`, oriented by the child's mode
  // toward `aim` from base matrix B.
  static void EmitInto(ParticleSpawner* child, const S_VECTOR4& position, const S_VECTOR4& aim,
                       ParticleEmitter* emitter, const S_MATRIX44& base, float fraction);
  // `argument` is the address of an EmitRequest.
  static void Burst(ParticleEmitter* emitter, uint64_t argument);
  static bool IsAlive(ParticleEmitter* emitter);
  static void HandleEvent(ParticleEmitter* emitter, uint32_t code, uint64_t argument);
  // `argument` is the address of a ParamBlock.
  static void SetParameter(ParticleEmitter* emitter, uint64_t argument);
  // `argument` is the address of a ShapeResourceBinding; acts only on an
  // attached-point shape (and its template).
  static void BindShapeResources(ParticleEmitter* emitter, uint64_t argument);
  // A copied emitter counts the resources its copied shapes hold; a dropped
  // one gives them back.
  static void AcquireShapeResources(ParticleEmitter* emitter);
  static void ReleaseShapeResources(ParticleEmitter* emitter);
  // The attached points the emitter binds words into (its shape and, when
  // another node, its template): 0 to 2.
  static uint32_t CountAttachedPoints(ParticleEmitter* emitter);

  static EmitterShape* ShapeOf(ParticleEmitter* emitter);
  static ParticleSpawner* Child(ParticleEmitter* emitter, uint32_t i);
  // Run-time words copied from a file are cleared (the shapes' resources
  // too).
  static void ForgetFileReferences(ParticleEmitter* emitter);
};
static_assert(offsetof(ParticleEmitter, EmitterParams) == 12);
static_assert(offsetof(ParticleEmitter, EmitterParamDefaults) == 60);
static_assert(offsetof(ParticleEmitter, Intensity) == kEmitterIntensityByte);
static_assert(offsetof(ParticleEmitter, ChildCount) == 120);
static_assert(offsetof(ParticleEmitter, Shape) == 128);
static_assert(offsetof(ParticleEmitter, Operators) == 144);
static_assert(offsetof(ParticleEmitter, SetHeader) == 148);
static_assert(offsetof(ParticleEmitter, Transform) == 160);
static_assert(sizeof(ParticleEmitter) == kEmitterRecordBytes);

// The evaluation context of a direct request: an emitter record with mode
// 1, bits 3 and 4, parameters and defaults 1.0 (defaults 8..10 not set), no
// shape, children or set, and a transform whose velocity matrix is zero.
void DefaultEmitterContext(ParticleEmitter* out);

}  // namespace hxgl
