/*
 * Turns an emission into a batch of particles in the spawner's target group. Each path ends in
 * Emit: Request builds a base matrix and a default emitter context, then calls Emit directly or by
 * way of EmitAtPoint, which adds a placement override and inherited velocity. The state of a
 * running emission (context, inherited velocity, override, batch index and count) is kept in the
 * spawner, so one spawner cannot serve two emissions at the same time. Reset binds the shapes and
 * prepares the noise table, and so belongs before the first emission. TurnSpawnFrame stands apart
 * and depends on its arguments alone.
 */
#include "engine/effect/particle_spawner.h"

// Sections: 1. fields; 2. reset, events, parameters; 3. batches; 4. requests.

#include <cmath>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/matrix_product.h"
#include "engine/effect/effect_expression.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/emitter_shape.h"
#include "engine/effect/param_block.h"
#include "engine/effect/particle_emitter.h"
#include "engine/effect/particle_group.h"

namespace hxgl {

namespace {

// --- 1. Fields ---

const int32_t* ExprLink(const ParticleSpawner* s, SPAWNER_EXPR_ID expr) {
  // The address of the link field is returned, not its value: a link is relative to its own place,
  // so a copy of it would resolve to somewhere else. An unknown id gives null, which Value answers
  // with a default.
  switch (expr) {
    case SPAWNER_EXPR_COUNT: return &s->CountExpr;
    case SPAWNER_EXPR_ANGLE: return &s->SpawnAngle;
    case SPAWNER_EXPR_DIRECTION_SCALE: return &s->DirectionScale;
    case SPAWNER_EXPR_VALUE_A: return &s->SpawnValueA;
    case SPAWNER_EXPR_VALUE_B: return &s->SpawnValueB;
    case SPAWNER_EXPR_VALUE_C: return &s->SpawnValueC;
    case SPAWNER_EXPR_SCALE: return &s->SpawnScale;
    case SPAWNER_EXPR_VALUE_D: return &s->SpawnValueD;
    case SPAWNER_EXPR_VALUE_E: return &s->SpawnValueE;
    case SPAWNER_EXPR_VALUE_F: return &s->SpawnValueF;
    case SPAWNER_EXPR_RED: return &s->RedFactor;
    case SPAWNER_EXPR_GREEN: return &s->GreenFactor;
    case SPAWNER_EXPR_BLUE: return &s->BlueFactor;
    case SPAWNER_EXPR_ALPHA: return &s->AlphaFactor;
    default: return nullptr;
  }
}

// Scales and colour factors are 1 when no expression is given, so that multiplying by them changes
// nothing. The last test relies on the order of the enum: an id placed after SPAWNER_EXPR_RED also
// starts at 1.
bool IsUnitByDefault(SPAWNER_EXPR_ID expr) {
  return expr == SPAWNER_EXPR_SCALE || expr == SPAWNER_EXPR_DIRECTION_SCALE || expr >= SPAWNER_EXPR_RED;
}

void BindShape(const int32_t* link) {
  EmitterShape* shape = ResolveLink<EmitterShape>(link);
  if (shape != nullptr) BindEmitterShape(shape);
}


}  // namespace

float ParticleSpawner::Value(const ParticleSpawner* spawner, SPAWNER_EXPR_ID expr) {
  const int32_t* link = ExprLink(spawner, expr);
  const void* block = link != nullptr ? ResolveLink<const uint8_t>(link) : nullptr;
  if (block == nullptr) return IsUnitByDefault(expr) ? 1.0f : 0.0f;
  // Outside an emission the expressions read a default context rather than
  // nothing: their variables were checked against an emitter record.
  static const ParticleEmitter kIdleContext = [] {
    ParticleEmitter context;
    DefaultEmitterContext(&context);
    return context;
  }();
  // Emit clears EvalContext when it ends, so null here means a call between emissions.
  uint8_t* context = spawner->EvalContext;
  if (context == nullptr) context = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(&kIdleContext));
  return ExprEvalScalarBlock(block, context);
}

ParticleGroup* ParticleSpawner::Target(const ParticleSpawner* spawner) {
  return ResolveLink<ParticleGroup>(&spawner->TargetGroup);
}

const EmitterShape* ParticleSpawner::VelocityShapeOf(const ParticleSpawner* spawner) {
  // The override is set by EmitAtPoint for the length of one batch and wins over the shape from
  // the block.
  if (spawner->VelocityOverride != nullptr) return spawner->VelocityOverride;
  return ResolveLink<const EmitterShape>(&spawner->VelocityShape);
}
const EmitterShape* ParticleSpawner::AxisShapeOf(const ParticleSpawner* spawner) {
  return ResolveLink<const EmitterShape>(&spawner->AxisNode);
}
const EmitterShape* ParticleSpawner::DirectionShapeOf(const ParticleSpawner* spawner) {
  return ResolveLink<const EmitterShape>(&spawner->DirectionShape);
}

void ParticleSpawner::ForgetFileReferences(ParticleSpawner* spawner) {
  spawner->VelocityOverride = nullptr;
  spawner->EvalContext = nullptr;
  // A spawner's attached point is a place only: nothing binds, counts or
  // gives back its resources, so no address from the file stays there.
  for (int32_t* link : {&spawner->VelocityShape, &spawner->AxisNode, &spawner->DirectionShape}) {
    if (AttachedPointNode* node = AsAttachedPoint(ResolveLink<EmitterShape>(link))) {
      node->resources[0] = node->resources[1] = nullptr;
    }
  }
}

// --- 2. Reset, events, parameters ---

void ParticleSpawner::Reset(ParticleSpawner* spawner) {
  // These fields are cleared on the first reset alone, when they may still hold leftover bytes. A
  // later reset that arrives during an emission leaves its context and override in place.
  if ((spawner->SpawnerFlags & kSpawnerWasReset) == 0) {
    spawner->EvalContext = nullptr;
    spawner->VelocityOverride = nullptr;
    spawner->SpawnerFlags |= kSpawnerWasReset;
    std::memset(spawner->InheritedVelocity, 0, sizeof spawner->InheritedVelocity);
  }
  // Binding is repeated at each reset because a cloned spawner can arrive with the flag already
  // set and still needs its own shapes bound.
  BindShape(&spawner->VelocityShape);
  BindShape(&spawner->AxisNode);
  BindShape(&spawner->DirectionShape);
  EnsureNoiseTable();
  spawner->EmitScale = 1.0f;
}

void ParticleSpawner::HandleEvent(ParticleSpawner* spawner, uint32_t code, uint64_t argument) {
  switch (code & 0xFFu) {
    case 1: Reset(spawner); break;
    case 5: Request(spawner, argument); break;
    case 6: SetParameter(spawner, argument); break;
    default: break;
  }
}

void ParticleSpawner::SetParameter(ParticleSpawner* spawner, uint64_t argument) {
  ParamBlock* block = reinterpret_cast<ParamBlock*>(static_cast<uintptr_t>(argument));
  if (block == nullptr || block->id != kSpawnerParamLifeBase) return;
  int32_t life = 0;
  ReadParamInt(block, &life);
  spawner->LifeBase = static_cast<uint32_t>(life);
  // The range goes to zero with the new base, so that no spread from the earlier settings is left
  // on the given value.
  spawner->LifeRange = 0;
}

// --- 3. Batches ---

uint32_t ParticleSpawner::Emit(ParticleSpawner* spawner, uint8_t* context, const float* matrix,
                               const float* position, const float* velocity, void* owner, float fraction) {
  spawner->EvalContext = context;
  if (velocity != nullptr) std::memcpy(spawner->InheritedVelocity, velocity, sizeof spawner->InheritedVelocity);
  else std::memset(spawner->InheritedVelocity, 0, sizeof spawner->InheritedVelocity);
  const float c = Value(spawner, SPAWNER_EXPR_COUNT);
  int32_t n = SaturateToInt(c);
  // The fraction becomes a chance: a count of 2.3 gives two particles and a third in 30 percent of
  // batches, so the average is kept. The limit test stops the increment from overflowing a
  // saturated count.
  if (EffectRandom01() < c - static_cast<float>(n) && n < INT32_MAX) ++n;
  ParticleGroup* group = Target(spawner);
  const void* transform = ResolveLink<const uint8_t>(&spawner->ParticleTransform);
  uint32_t made = 0;
  if (group != nullptr && n > 0) {
    if (transform == nullptr) {
      // A null Spawn means no storage: every later one would fail too.
      for (int32_t i = 0; i < n; ++i) {
        if (ParticleGroup::Spawn(group, spawner, matrix, position, owner, fraction) == nullptr) break;
        ++made;
      }
    } else {
      S_MATRIX44 m;
      std::memcpy(&m, matrix, sizeof m);
      spawner->BatchCount = static_cast<float>(n);
      for (int32_t i = 0; i < n; ++i) {
        spawner->BatchIndex = static_cast<float>(i);
        // The transform is evaluated with the spawner as its context, not the emitter, so it can
        // read BatchIndex and BatchCount and place each particle of the batch differently.
        const S_MATRIX44 local = ExprEvalMatrixBlock(transform, spawner);
        const float* t = local.m[3];
        float p[4];
        // The local offset is turned by the upper three rows of the matrix and added to the
        // position given. With row 0 equal to (0, 1, 0), an offset of (1, 0, 0) moves the particle
        // by (0, 1, 0). Row 3 of the matrix is left out, since the position stands in for it.
        for (int j = 0; j < 3; ++j) p[j] = position[j] + (t[0] * m.m[0][j] + t[1] * m.m[1][j] + t[2] * m.m[2][j]);
        p[3] = position[3];
        S_MATRIX44 placed;
        MatrixProduct(&placed, &local, &m);
        if (ParticleGroup::Spawn(group, spawner, &placed.m[0][0], p, owner, fraction) == nullptr) break;
        ++made;
      }
    }
  }
  // The scale applies to one batch and returns to 1. The context may live on the caller's stack,
  // as in Request, so its address must not stay behind.
  spawner->EmitScale = 1.0f;
  spawner->EvalContext = nullptr;
  return made;
}

uint32_t ParticleSpawner::EmitAtPoint(ParticleSpawner* spawner, const float* point, const float* matrix,
                                      ParticleEmitter* context, bool contextOwnsParticles) {
  // The point lives on this stack: it reaches the batch as an override,
  // never as a link out of the block.
  EmitterShape shape{};
  shape.header.size = 80;
  shape.header.kind = EMITTER_SHAPE_POINT;
  BindEmitterShape(&shape);
  std::memcpy(shape.placement, &kEffectIdentity, sizeof shape.placement);
  std::memcpy(shape.placement + 12, point, 4 * sizeof(float));
  const EmitterShape* previous = spawner->VelocityOverride;
  spawner->VelocityOverride = &shape;

  float velocity[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const ParticleGroup* group = Target(spawner);
  // Both sides must agree: the spawner has to ask for inherited velocity and the group must not
  // refuse it. The velocity is that of the context's transform at the matrix's translation row,
  // times InheritFactor.
  if (group != nullptr && (group->Flags & kGroupNoInheritedVelocity) == 0 &&
      (spawner->SpawnerFlags & kSpawnerInheritVelocity) != 0) {
    const S_VECTOR4 q = {matrix[12], matrix[13], matrix[14], matrix[15]};
    const S_VECTOR4 v = AttachmentTransform::VelocityAt(&context->Transform, q);
    velocity[0] = v.x * spawner->InheritFactor;
    velocity[1] = v.y * spawner->InheritFactor;
    velocity[2] = v.z * spawner->InheritFactor;
    velocity[3] = v.w * spawner->InheritFactor;
  }
  // A context that ends with the request (a default one on the caller's
  // stack) must not become the particles' owner.
  AttachmentTransform* owner = contextOwnsParticles ? &context->Transform : nullptr;
  const uint32_t made = Emit(spawner, reinterpret_cast<uint8_t*>(context), matrix, matrix + 12, velocity, owner, 0.0f);
  // The override points at a shape on this stack and has to be withdrawn before returning;
  // restoring the earlier one lets calls nest.
  spawner->VelocityOverride = previous;
  return made;
}

// --- 4. Requests ---

void ParticleSpawner::Request(ParticleSpawner* spawner, uint64_t argument) {
  const EmitRequest* request = reinterpret_cast<const EmitRequest*>(static_cast<uintptr_t>(argument));
  if (request == nullptr || (request->flags & (kEmitRequestOn | kEmitRequestMatrix)) == 0) return;
  if (request->transform == nullptr) return;
  ParticleEmitter context;
  DefaultEmitterContext(&context);
  S_MATRIX44 base = kEffectIdentity;
  // With the matrix flag the transform is read as sixteen floats; otherwise it is four floats of
  // position under an identity rotation.
  if ((request->flags & kEmitRequestMatrix) != 0) std::memcpy(&base, request->transform, sizeof base);
  else std::memcpy(base.m[3], request->transform, 4 * sizeof(float));
  const float* point = nullptr;
  if ((request->flags & kEmitRequestAtPoint) != 0) point = request->point;
  else if ((request->flags & kEmitRequestAtMatrix) != 0 && request->point != nullptr) point = request->point + 12;
  const bool atPoint = (request->flags & (kEmitRequestAtPoint | kEmitRequestAtMatrix)) != 0;
  if (atPoint && point == nullptr) return;
  // The count is a number of batches, not of particles: 3 with a count expression of 2 makes 6.
  // The context ends with this function, so neither branch lets it own particles.
  for (uint32_t i = 0; i < request->count; ++i) {
    if (atPoint) {
      EmitAtPoint(spawner, point, &base.m[0][0], &context, false);
    } else {
      Emit(spawner, reinterpret_cast<uint8_t*>(&context), &base.m[0][0], base.m[3], nullptr, nullptr, 0.0f);
    }
  }
}

S_MATRIX44 TurnSpawnFrame(uint32_t spawnerFlags, const S_MATRIX44& base, const S_VECTOR4& d) {
  constexpr float kShortStep = 1.1920929e-05f;
  const uint32_t mode = spawnerFlags & kSpawnerOrientationMask;
  // The limit applies to the squared length, so directions shorter than about 0.0035 keep the base
  // frame. Written as a negated comparison, the test also turns away a NaN.
  if (mode == 0 || !(Dot3(d, d) >= kShortStep)) return base;
  const S_VECTOR4 b0 = MatrixRow(base, 0);
  const S_VECTOR4 b1 = MatrixRow(base, 1);
  const S_VECTOR4 b2 = MatrixRow(base, 2);
  S_VECTOR4 r0;
  S_VECTOR4 r1;
  S_VECTOR4 r2;
  if (mode == 1) {
    r2 = Normalised3(d);
    // Mode 1 points row 2 along d and keeps row 1 as near to the base's as it can: on an identity
    // base, d = (3, 0, 0) gives rows (0, 0, -1), (0, 1, 0), (1, 0, 0). The limit is the cosine of
    // about 2.8 degrees; closer to b1 than that, the cross product with it is too short to give a
    // steady direction.
    if (std::fabs(Dot3(r2, b1)) <= 0.9988079f) {
      r0 = Normalised3(Cross3(b1, r2));
      r1 = Cross3(r2, r0);
    } else {
      // Near b1 the frame is built from b0 instead: on an identity base, d = (0, 1, 0) gives rows
      // (1, 0, 0), (0, 0, -1), (0, 1, 0).
      r1 = Normalised3(Dot3(r2, b2) >= 0.0f ? Cross3(r2, b0) : Cross3(b0, r2));
      r0 = Cross3(r1, r2);
    }
  } else {
    r1 = b1;
    S_VECTOR4 flat;
    // Other modes turn the frame about b1 alone, so the part of d along b1 is dropped: on an
    // identity base, (3, 4, 0) leaves (3, 0, 0) and row 2 becomes (1, 0, 0). When d runs almost
    // along b1 nothing usable remains, and b2 is kept.
    Vec3ProjectOntoPlane(&flat, &b1, &d);
    r2 = Dot3(flat, flat) >= kShortStep ? Normalised3(flat) : b2;
    r0 = Cross3(b1, r2);
  }
  // Starting from the base carries its translation row over unchanged.
  S_MATRIX44 out = base;
  SetMatrixRow(&out, 0, r0);
  SetMatrixRow(&out, 1, r1);
  SetMatrixRow(&out, 2, r2);
  return out;
}

}  // namespace hxgl
