/*
 * Turns an emitter record's intensity into particle births and routes events and parameters into
 * the record. Step runs the field operators first, because they may change the intensity it then
 * converts to an amount; EmitAmount adds the carried fraction, samples the shape once per birth
 * and hands the point to the child spawners through EmitInto. Burst places births from a request
 * instead of the shape, unless the request names no placement. Reset must bind the shape before
 * births can happen, since sampling and measuring go through the shape's bound row. Parameters
 * exist as a current and a default set: operators and events change the current one, and Reset
 * copies the defaults over it.
 */
#include "engine/effect/particle_emitter.h"

// Sections: 1. records and the default context; 2. reset, transform,
// steps; 3. births; 4. orientation and batches; 5. bursts; 6. events and
// parameters.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/effect/attached_point_words.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_node_fields.h"
#include "engine/effect/effect_system_services.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/emitter_shape.h"
#include "engine/effect/field_operator.h"
#include "engine/effect/param_block.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/particle_spawner.h"

namespace hxgl {

namespace {

constexpr float kEmitterEpsilon = 1.1920929e-05f;


// The matrix is copied out bytewise; floats 12 to 15 of the placement are its row 3, the position
// that ShapePosition reads alone.
S_MATRIX44 Placement(const EmitterShape* shape) {
  S_MATRIX44 m;
  std::memcpy(&m, shape->placement, sizeof m);
  return m;
}
S_VECTOR4 ShapePosition(const EmitterShape* shape) {
  S_VECTOR4 p;
  std::memcpy(&p, shape->placement + 12, sizeof p);
  return p;
}

ParticleSet* SetHeaderOf(ParticleEmitter* emitter) { return ResolveLink<ParticleSet>(&emitter->SetHeader); }

// Null when the emitter has no set or the set has no owner, so callers must be ready to pass on a
// null group.
CEffectContainer* EmitterGroupOf(ParticleEmitter* emitter) {
  ParticleSet* set = SetHeaderOf(emitter);
  if (set == nullptr || set->Owner == nullptr) return nullptr;
  return set->Owner->GetOwnerGroup();
}

// Both sides must agree: the target group must not forbid inheritance and the spawner must ask for
// it. A spawner without a target group inherits nothing.
bool InheritsVelocity(const ParticleSpawner* child) {
  const ParticleGroup* group = ParticleSpawner::Target(child);
  return group != nullptr && (group->Flags & kGroupNoInheritedVelocity) == 0 &&
         (child->SpawnerFlags & kSpawnerInheritVelocity) != 0;
}


uint8_t* EmitterOperator(ParticleEmitter* emitter, uint32_t i) { return ListElement<uint8_t>(&emitter->Operators, i); }


// The effect that owns the emitter's data keeps the shapes' wide words.
AttachedPointWords* AttachedPointWordsOf(ParticleEmitter* emitter) {
  ParticleSet* set = ResolveLink<ParticleSet>(&emitter->SetHeader);
  return set == nullptr || set->Owner == nullptr ? nullptr : set->Owner->GetAttachedPointWords();
}

// The working shape and, when it is another node, the template: each when
// it is an attached point.
template <typename Visit>
void ForEachAttachedPoint(ParticleEmitter* emitter, Visit&& visit) {
  EmitterShape* shape = ResolveLink<EmitterShape>(&emitter->Shape);
  EmitterShape* pristine = ResolveLink<EmitterShape>(&emitter->ShapeTemplate);
  if (AttachedPointNode* node = AsAttachedPoint(shape)) visit(node);
  // A template link that leads to the working shape is skipped, otherwise its resources would be
  // counted or released twice.
  if (pristine != shape) {
    if (AttachedPointNode* node = AsAttachedPoint(pristine)) visit(node);
  }
}

// Replaces what an attached point holds; everything the binding leaves null falls back to the
// resources' own size and to the system defaults.
void BindAttachedPoint(AttachedPointNode* node, const ShapeResourceBinding& binding) {
  for (uint32_t i = 0; i < 2; ++i) {
    CEffectShapeResource* old = node->resources[i];
    // The new resource is counted before the old one is released, so binding the same resource
    // again cannot drop its last reference in between.
    if (binding.resources[i] != nullptr) binding.resources[i]->AddRef();
    node->resources[i] = binding.resources[i];
    if (old != nullptr) old->Release();
  }
  // The size and the default words follow the first resource that is present, which may be the
  // second slot.
  const CEffectShapeResource* first = node->resources[0] != nullptr ? node->resources[0] : node->resources[1];
  if (binding.rectangle != nullptr) {
    const int32_t* r = binding.rectangle;
    node->rectangle[0] = r[0];
    node->rectangle[1] = r[1];
    // Corners become a position and a size: 10, 20, 110, 70 is stored as 10, 20, 100, 50. The
    // subtraction is done unsigned so that extreme corners wrap instead of overflowing a signed
    // integer.
    node->rectangle[2] = static_cast<int32_t>(static_cast<uint32_t>(r[2]) - static_cast<uint32_t>(r[0]));
    node->rectangle[3] = static_cast<int32_t>(static_cast<uint32_t>(r[3]) - static_cast<uint32_t>(r[1]));
  } else {
    node->rectangle[0] = 0;
    node->rectangle[1] = 0;
    node->rectangle[2] = first != nullptr ? first->GetWidth() : 1;
    node->rectangle[3] = first != nullptr ? first->GetHeight() : 1;
  }
  if (binding.bindWords != nullptr) {
    std::memcpy(node->bindWords, binding.bindWords, sizeof node->bindWords);
  } else {
    // The system defaults count only when a resource is present; without one the first two words
    // are 1. Words 4 and 5 hold the bit patterns of the floats 0.0 and 1.0.
    const uint32_t* defaults = GetEffectSystemServices().attachedPointDefaults;
    node->bindWords[0] = first != nullptr ? defaults[0] : 1;
    node->bindWords[1] = first != nullptr ? defaults[1] : 1;
    node->bindWords[2] = 0;
    node->bindWords[3] = 0;
    const float levels[2] = {0.0f, 1.0f};
    std::memcpy(&node->bindWords[4], levels, sizeof levels);
  }
  // Only bits 0 and 1 are replaced; the node's other flags survive a new binding.
  node->flags = (node->flags & ~3u) | (binding.flags[0] != 0 ? 1u : 0u) | (binding.flags[1] != 0 ? 2u : 0u);
}

}  // namespace

void DefaultEmitterContext(ParticleEmitter* out) {
  std::memset(out, 0, sizeof *out);
  out->NodeWord = kEmitterRecordBytes;
  out->EmitterFlags = 0x19;
  for (uint32_t i = 0; i < kEmitterParamCount; ++i) {
    out->EmitterParams[i] = 1.0f;
    // Defaults 8..10 (bytes 92..100) are left unset.
    if (i < 8 || i > 10) out->EmitterParamDefaults[i] = 1.0f;
  }
  out->Transform.AttachmentA = -1;
  out->Transform.AttachmentB = -1;
}

EmitterShape* ParticleEmitter::ShapeOf(ParticleEmitter* emitter) { return ResolveLink<EmitterShape>(&emitter->Shape); }

// Null past ChildCount, so the birth loops test each result before they use it.
ParticleSpawner* ParticleEmitter::Child(ParticleEmitter* emitter, uint32_t i) {
  if (i >= emitter->ChildCount) return nullptr;
  return ListElement<ParticleSpawner>(&emitter->Children, i);
}

void ParticleEmitter::ForgetFileReferences(ParticleEmitter* emitter) {
  emitter->Transform.NodeSourceA = nullptr;
  emitter->Transform.NodeSourceB = nullptr;
  // The pointers are overwritten without Release: values that came from a file are not references
  // this process has counted.
  ForEachAttachedPoint(emitter, [](AttachedPointNode* node) { node->resources[0] = node->resources[1] = nullptr; });
  // A bound row or begun mark in the file would make the first Reset
  // release through another kind's row.
  for (EmitterShape* shape : {ShapeOf(emitter), ResolveLink<EmitterShape>(&emitter->ShapeTemplate)}) {
    if (shape == nullptr) continue;
    ResetEffectNode(&shape->header);
  }
}

void ParticleEmitter::AcquireShapeResources(ParticleEmitter* emitter) {
  ForEachAttachedPoint(emitter, [](AttachedPointNode* node) {
    // The row is taken from the table by kind, not from the node's binding, so this also works on
    // a copied node that is not bound yet.
    EmitterShapeTable[EMITTER_SHAPE_ATTACHED_POINT].Acquire(reinterpret_cast<EmitterShape*>(node));
  });
}

uint32_t ParticleEmitter::CountAttachedPoints(ParticleEmitter* emitter) {
  uint32_t count = 0;
  ForEachAttachedPoint(emitter, [&count](AttachedPointNode*) { ++count; });
  return count;
}

void ParticleEmitter::ReleaseShapeResources(ParticleEmitter* emitter) {
  // Looked up once for both nodes. Without an owning effect the resources are still released and
  // only the word entries are left alone.
  AttachedPointWords* words = AttachedPointWordsOf(emitter);
  ForEachAttachedPoint(emitter, [words](AttachedPointNode* node) {
    EmitterShape* shape = reinterpret_cast<EmitterShape*>(node);
    EmitterShapeTable[EMITTER_SHAPE_ATTACHED_POINT].Release(shape);
    if (words != nullptr) words->Erase(shape);
  });
}

// --- 2. Reset, transform, steps ---

void ParticleEmitter::Reset(ParticleEmitter* emitter) {
  emitter->Transform.UseCount = 1;
  emitter->Transform.Span = 0.0f;
  emitter->Transform.NodeSourceA = nullptr;
  emitter->Transform.NodeSourceB = nullptr;
  // Set on each Reset and not cleared by the activation event, which touches only the active bit.
  emitter->EmitterFlags |= kEmitterWasReset;

  EmitterShape* shape = ShapeOf(emitter);
  EmitterShape* pristine = ResolveLink<EmitterShape>(&emitter->ShapeTemplate);
  // With a separate template the working shape is rebuilt from it, undoing moves made by events.
  // Without one the shape is only bound again and keeps its present placement.
  if (shape != nullptr && pristine != nullptr && pristine != shape) {
    // The working shape gives up its resources before the copy, because the copy overwrites the
    // pointers needed to release them.
    if (IsEffectNodeBound(&shape->header)) {
      if (const EmitterShapeOps* row = EmitterShapeRow(shape)) row->Release(shape);
    }
    // The template's size decides how many bytes are copied, header included, so the working node
    // must have room for that many.
    std::memmove(shape, pristine, pristine->header.size);
    // The copied header carries the template's binding and the copied pointers are uncounted.
    // Binding comes first because Acquire is reached through the bound row.
    if (BindEmitterShape(shape)) EmitterShapeRow(shape)->Acquire(shape);
    // The wide words live with the effect, keyed by shape, so copying the node does not bring them
    // along.
    if (AttachedPointWords* words = AttachedPointWordsOf(emitter); words != nullptr && AsAttachedPoint(shape)) {
      words->CopyEntry(pristine, shape);
    }
    if (!IsEffectNodeBoundToOwnRow(&pristine->header)) BindEmitterShape(pristine);
  } else if (shape != nullptr) {
    BindEmitterShape(shape);
  }
  for (uint32_t i = 0; i < emitter->OperatorCount; ++i) {
    if (uint8_t* op = EmitterOperator(emitter, i)) BeginFieldOperator(op);
  }

  // Zero elapsed time also tells IsAlive that the emitter has not stepped yet. Clearing the
  // accumulator keeps a fraction from before the restart from causing an early birth.
  emitter->Elapsed = 0.0f;
  emitter->Accumulator = 0.0f;
  std::memcpy(emitter->EmitterParams, emitter->EmitterParamDefaults, sizeof emitter->EmitterParams);
  emitter->Intensity = emitter->IntensityDefault;
  // Attachments are checked last, on the cleared transform, and only when a set exists through
  // which a group can be found.
  if (SetHeaderOf(emitter) != nullptr) {
    AttachmentTransform::CheckAttachments(&emitter->Transform, EmitterGroupOf(emitter));
  }
}

void ParticleEmitter::AdvanceTransform(ParticleEmitter* emitter, CEffectContainer* group, float dt) {
  // A re-attached transform has just advanced with time 0: the jump to the
  // new attachment is no motion its particles should inherit.
  if (AttachmentTransform::CheckAttachments(&emitter->Transform, group)) return;
  AttachmentTransform::Advance(&emitter->Transform, dt);
}

void ParticleEmitter::Step(ParticleEmitter* emitter, float dt) {
  // An inactive emitter stands still: its operators do not run, its carried fraction stays and
  // Elapsed does not grow.
  if ((emitter->EmitterFlags & kEmitterActive) == 0) return;
  uint8_t* record = reinterpret_cast<uint8_t*>(emitter);
  for (uint32_t i = 0; i < emitter->OperatorCount; ++i) {
    uint8_t* op = EmitterOperator(emitter, i);
    if (op != nullptr) FieldOperatorRowOf(op).Update(op, record, record, dt);
  }
  // Read after the operators so that an animated intensity counts in this very step. In per-second
  // mode an intensity of 30 with dt 0.05 gives 1.5: one birth and 0.5 carried, then two births in
  // the next step. Modes other than the two tested below take the intensity as births per step.
  float amount = emitter->Intensity;
  const uint32_t mode = emitter->EmitterFlags & kEmitterModeMask;
  if (mode == kEmitterModePerSecond) {
    amount = amount * dt;
  } else if (mode == kEmitterModePerMeasure) {
    const EmitterShape* shape = ShapeOf(emitter);
    const EmitterShapeOps* row = shape != nullptr ? EmitterShapeRow(shape) : nullptr;
    // Intensity 2, dt 0.5 and measure 3 give an amount of 3. A shape without a row measures 0,
    // which leaves only the carried fraction.
    amount = amount * dt * (row != nullptr ? row->Measure(shape) : 0.0f);
  }
  if ((emitter->EmitterFlags & kEmitterFaded) != 0) {
    const ParticleSet* set = SetHeaderOf(emitter);
    if (set != nullptr) amount = amount * set->FadeFactor;
  }
  EmitAmount(emitter, amount, dt);
  // Advanced after the births, so operators in this step still saw the time at its start.
  emitter->Elapsed += dt;
}

// The rate emission: dt is added to the carried fraction and every whole
// unit fires one birth.
void ParticleEmitter::EmitByRate(ParticleEmitter* emitter, float dt) { EmitAmount(emitter, dt, 0.0f); }

bool ParticleEmitter::IsAlive(ParticleEmitter* emitter) {
  const bool perSecond = (emitter->EmitterFlags & kEmitterModeMask) == kEmitterModePerSecond;
  // The per-second threshold is a hundred times the other one, because that intensity is still to
  // be multiplied by dt.
  const float epsilon = perSecond ? 0.0011920929f : kEmitterEpsilon;
  if (emitter->Intensity > epsilon) return true;
  // Nothing has elapsed since Reset, so an emitter whose intensity starts at zero is kept until it
  // has stepped.
  if (emitter->Elapsed == 0.0f) return true;
  // Still alive while an operator that animates the intensity says so.
  const uint8_t* record = reinterpret_cast<const uint8_t*>(emitter);
  for (uint32_t i = 0; i < emitter->OperatorCount; ++i) {
    const uint8_t* op = EmitterOperator(emitter, i);
    // An operator names its target by byte offset in the record, and only those aimed at Intensity
    // count. The namespace is spelled out because the member NodeWord hides the function of that
    // name here.
    if (op == nullptr || hxgl::NodeWord(op, kFieldOpTarget) != offsetof(ParticleEmitter, Intensity)) continue;
    if (FieldOperatorRowOf(op).IsAlive(op, record, record)) return true;
  }
  return false;
}

// --- 3. Births ---

void ParticleEmitter::EmitAmount(ParticleEmitter* emitter, float amount, float dt) {
  const float a = amount + emitter->Accumulator;
  // A rate from a file can ask for billions of births; no group holds more
  // than this many new particles in one step, so the rest are dropped.
  constexpr int32_t kMaxBirthsPerStep = 65536;
  const int32_t whole = SaturateToInt(a);
  // The carry is taken from the uncapped whole number, so births over the limit are not made up
  // later: 70000.25 gives 65536 births and carries 0.25. It is stored before the early returns
  // below, so a step without a birth keeps its fraction.
  emitter->Accumulator = a - static_cast<float>(whole);
  const int32_t n = std::min(whole, kMaxBirthsPerStep);
  if (n <= 0) return;
  EmitterShape* shape = ShapeOf(emitter);
  const EmitterShapeOps* row = shape != nullptr ? EmitterShapeRow(shape) : nullptr;
  // Without a bound shape there is nowhere to be born, yet the whole units have already been taken
  // from the accumulator.
  if (row == nullptr) return;

  S_MATRIX44 base = kEffectIdentity;
  if ((emitter->EmitterFlags & kEmitterShapeRotation) != 0) {
    const S_MATRIX44 placement = Placement(shape);
    // The rows are normalised so that a scaled placement turns the spawn frame without stretching
    // it. Without the flag the axes stay those of the identity.
    for (int i = 0; i < 3; ++i) SetMatrixRow(&base, i, Normalised3(MatrixRow(placement, i)));
  }
  SetMatrixRow(&base, 3, ShapePosition(shape));

  // Births from the carried fraction alone (an operator may raise it while
  // the step asks for none) have no interval to spread over.
  if ((emitter->EmitterFlags & kEmitterSpread) == 0 || dt <= 0.0f || !(amount > 0.0f)) {
    // Each birth samples one point and all children emit there, so their batches coincide.
    // Position and aim are the same because nothing is moved back in time.
    for (int32_t i = 0; i < n; ++i) {
      S_VECTOR4 q;
      row->RandomPoint(shape, &q);
      for (uint32_t c = 0; c < emitter->ChildCount; ++c) {
        if (ParticleSpawner* child = Child(emitter, c)) EmitInto(child, q, q, emitter, base, 0.0f);
      }
    }
    return;
  }
  // Births spread over the step, the latest first; each point is moved
  // back along the frame's motion by the time it is early.
  const float offset = (emitter->EmitterFlags & kEmitterSpreadLate) != 0 ? dt : 0.0f;
  // The last argument before the callback is what remains after the n births, for instance 0.5 for
  // a sum of 2.5. It equals the stored accumulator unless the limit cut n.
  SpreadBirths(n, dt, amount, a - static_cast<float>(n), [&](float t) {
    S_VECTOR4 q;
    row->RandomPoint(shape, &q);
    const S_VECTOR4 motion = AttachmentTransform::VelocityAt(&emitter->Transform, q);
    for (uint32_t c = 0; c < emitter->ChildCount; ++c) {
      ParticleSpawner* child = Child(emitter, c);
      if (child == nullptr) continue;
      const ParticleGroup* group = ParticleSpawner::Target(child);
      S_VECTOR4 moved = q;
      if (group != nullptr && (group->Flags & kGroupNoInheritedVelocity) == 0) {
        // With t at 0.01 and a motion of 4 along x, the point moves back by 0.04. Groups that
        // refuse inherited velocity keep the sampled point.
        moved = {q.x - t * motion.x, q.y - t * motion.y, q.z - t * motion.z, q.w - t * motion.w};
      }
      // The unmoved point is passed as aim, so orientation and inherited velocity do not depend on
      // how early the birth is. With the late flag, dt 0.05 and t 0.01 hand 0.06 to the spawner.
      EmitInto(child, moved, q, emitter, base, t + offset);
    }
  });
}

// --- 4. Orientation and batches ---

void ParticleEmitter::EmitInto(ParticleSpawner* child, const S_VECTOR4& position, const S_VECTOR4& aim,
                               ParticleEmitter* emitter, const S_MATRIX44& base, float fraction) {
  S_MATRIX44 m = base;
  // The child's mode turns the frame by the direction from the shape's position to the aim.
  // Without a shape there is no such direction and the base is used as it is.
  if (const EmitterShape* shape = ShapeOf(emitter)) {
    m = TurnSpawnFrame(child->SpawnerFlags, base, Sub4(aim, ShapePosition(shape)));
  }
  S_VECTOR4 v = {0.0f, 0.0f, 0.0f, 0.0f};
  // The velocity is taken at the aim rather than at the position, which may have been moved back
  // in time.
  if (InheritsVelocity(child)) v = Scale4(AttachmentTransform::VelocityAt(&emitter->Transform, aim), child->InheritFactor);
  // Must be stored before Emit. It is refreshed for each batch because operators and events can
  // change the parameter between batches.
  child->EmitScale = emitter->EmitterParams[kEmitterEmitScaleParam];
  ParticleSpawner::Emit(child, reinterpret_cast<uint8_t*>(emitter), &m.m[0][0], &position.x, &v.x,
                        &emitter->Transform, fraction);
}

// --- 5. Bursts ---

void ParticleEmitter::Burst(ParticleEmitter* emitter, uint64_t argument) {
  const EmitRequest* request = reinterpret_cast<const EmitRequest*>(static_cast<uintptr_t>(argument));
  if (request == nullptr) return;
  const uint32_t flags = request->flags;
  // With no placement bit the count acts like an ordinary amount: it samples the shape, and a
  // count of 3 on a carried 0.5 gives three births and keeps the 0.5.
  if ((flags & 0xF) == 0) {
    EmitAmount(emitter, static_cast<float>(request->count), 0.0f);
    return;
  }
  S_MATRIX44 inverse;
  // Requests state their placement outside the emitter's frame; this inverse brings it inside.
  std::memcpy(&inverse, emitter->Transform.InverseMatrix, sizeof inverse);
  S_MATRIX44 base = kEffectIdentity;
  if ((flags & kEmitRequestMatrix) != 0) {
    // A matrix request without a matrix does nothing, whereas a point request without a point
    // falls back to the identity base at the origin.
    if (request->transform == nullptr) return;
    S_MATRIX44 given;
    std::memcpy(&given, request->transform, sizeof given);
    MatrixProduct(&base, &given, &inverse);
  } else if ((flags & kEmitRequestOn) != 0 && request->transform != nullptr) {
    S_VECTOR4 p;
    std::memcpy(&p, request->transform, sizeof p);
    S_VECTOR4 local;
    // Only the position is brought into the emitter's frame; the base keeps identity axes.
    Vec4Transform(&local, &inverse, &p);
    SetMatrixRow(&base, 3, local);
  }
  const S_VECTOR4 t = MatrixRow(base, 3);
  if ((flags & (kEmitRequestAtPoint | kEmitRequestAtMatrix)) == 0) {
    for (uint32_t k = 0; k < request->count; ++k) {
      for (uint32_t c = 0; c < emitter->ChildCount; ++c) {
        ParticleSpawner* child = Child(emitter, c);
        if (child == nullptr) continue;
        // Without a matrix the child's mode may still turn the frame, so the batch goes through
        // EmitInto. A given matrix is the wanted orientation, so the code below calls Emit with it
        // directly.
        if ((flags & kEmitRequestMatrix) == 0) {
          EmitInto(child, t, t, emitter, base, 0.0f);
          continue;
        }
        const ParticleGroup* group = ParticleSpawner::Target(child);
        S_VECTOR4 v = {0.0f, 0.0f, 0.0f, 0.0f};
        if ((group != nullptr && (group->Flags & kGroupNoInheritedVelocity) == 0) ||
            (child->SpawnerFlags & kSpawnerInheritVelocity) != 0) {
          v = Scale4(AttachmentTransform::VelocityAt(&emitter->Transform, t), child->InheritFactor);
        }
        ParticleSpawner::Emit(child, reinterpret_cast<uint8_t*>(emitter), &base.m[0][0], &t.x, &v.x,
                              &emitter->Transform, 0.0f);
      }
    }
    return;
  }
  // The remaining two placements need a second operand; without it the burst ends before anything
  // is emitted.
  if (request->point == nullptr) return;
  S_MATRIX44 x = kEffectIdentity;
  MatrixInverseAffine(&base, &x);
  S_VECTOR4 q;
  if ((flags & kEmitRequestAtPoint) != 0) {
    S_VECTOR4 given;
    std::memcpy(&given, request->point, sizeof given);
    Vec3TransformNormal(&q, &x, &given);
  } else {
    S_MATRIX44 given;
    std::memcpy(&given, request->point, sizeof given);
    S_MATRIX44 product;
    MatrixProduct(&product, &given, &x);
    // Only the translation of the given matrix, expressed relative to the base, is used; its axes
    // are dropped.
    q = MatrixRow(product, 3);
  }
  // The point is computed once, so every repetition and every child gets the same q.
  for (uint32_t k = 0; k < request->count; ++k) {
    for (uint32_t c = 0; c < emitter->ChildCount; ++c) {
      if (ParticleSpawner* child = Child(emitter, c)) {
        ParticleSpawner::EmitAtPoint(child, &q.x, &base.m[0][0], emitter);
      }
    }
  }
}

// --- 6. Events and parameters ---

void ParticleEmitter::HandleEvent(ParticleEmitter* emitter, uint32_t code, uint64_t argument) {
  // The argument is an address for some codes and a plain 32-bit value for others, so this pointer
  // may be used only in the cases that expect one.
  const void* at = reinterpret_cast<const void*>(static_cast<uintptr_t>(argument));
  EmitterShape* shape = ShapeOf(emitter);
  // Only the low byte selects the event, so 0x106 acts like 6. Codes without a case are ignored.
  switch (code & 0xFFu) {
    case 0:
      // Switching on does not reset: elapsed time and the carried fraction go on from where they
      // stopped.
      if (static_cast<uint32_t>(argument) != 0) emitter->EmitterFlags |= kEmitterActive;
      else emitter->EmitterFlags &= ~kEmitterActive;
      break;
    case 1: Reset(emitter); break;
    case 2:
      // Moves the working shape only. When a separate template exists, the next Reset puts its
      // placement back.
      if (shape != nullptr && at != nullptr) std::memcpy(shape->placement + 12, at, 4 * sizeof(float));
      break;
    case 3:
      if (shape != nullptr && at != nullptr) std::memcpy(shape->placement, at, 16 * sizeof(float));
      break;
    case 4: {
      float amount;
      const uint32_t word = static_cast<uint32_t>(argument);
      // The amount travels as the bit pattern of a float in the low word: 0x3F800000 is 1.0 and
      // adds one birth to the carried fraction.
      std::memcpy(&amount, &word, sizeof amount);
      EmitAmount(emitter, amount, 0.0f);
      break;
    }
    case 5: Burst(emitter, argument); break;
    case 6: SetParameter(emitter, argument); break;
    case 12: BindShapeResources(emitter, argument); break;
    default: break;
  }
}

void ParticleEmitter::BindShapeResources(ParticleEmitter* emitter, uint64_t argument) {
  const auto* binding = reinterpret_cast<const ShapeResourceBinding*>(static_cast<uintptr_t>(argument));
  // The working shape decides whether the binding applies. The template is bound as well, so that
  // the copy made by Reset carries the same resources.
  if (binding == nullptr || AsAttachedPoint(ShapeOf(emitter)) == nullptr) return;
  AttachedPointWords* words = AttachedPointWordsOf(emitter);
  ForEachAttachedPoint(emitter, [&](AttachedPointNode* node) {
    BindAttachedPoint(node, *binding);
    // Cannot fail: the effect reserved a word entry for every attached point of its emitters.
    if (words != nullptr) words->Set(reinterpret_cast<EmitterShape*>(node), binding->words);
  });
}

void ParticleEmitter::SetParameter(ParticleEmitter* emitter, uint64_t argument) {
  ParamBlock* block = reinterpret_cast<ParamBlock*>(static_cast<uintptr_t>(argument));
  if (block == nullptr) return;
  // Ids 3..7 and 22..26 name the first five parameters in this order.
  static constexpr uint32_t kFirstFive[5] = {3, 1, 0, 2, 4};
  // Ids 2 to 14 set current values and last until the next Reset; ids 21 to 33 set the defaults
  // that Reset copies. Ids 15, 16 and those above 33 match no branch.
  const uint32_t id = block->id;
  EmitterShape* shape = ShapeOf(emitter);
  if (id == 0) {
    if (shape != nullptr) ReadParamVector(block, shape->placement + 12);
  } else if (id == 1) {
    if (shape != nullptr) ReadParamMatrix(block, shape->placement);
  } else if (id == 2) {
    ReadParamFloat(block, &emitter->Intensity);
  } else if (id >= 3 && id <= 7) {
    // Id 3 sets parameter 3, id 4 sets 1, id 5 sets 0, id 6 sets 2 and id 7 sets 4.
    ReadParamFloat(block, &emitter->EmitterParams[kFirstFive[id - 3]]);
  } else if (id >= 8 && id <= 14) {
    // From here the order is straight: id 8 sets parameter 5, the children's EmitScale, and id 14
    // sets parameter 11.
    ReadParamFloat(block, &emitter->EmitterParams[id - 3]);
  } else if (id >= 17 && id <= 20) {
    int32_t value = 0;
    ReadParamInt(block, &value);
    AttachmentTransform& t = emitter->Transform;
    if (id == 17) t.AttachmentA = value;
    if (id == 18) t.NodeA = static_cast<uint32_t>(value);
    if (id == 19) t.AttachmentB = value;
    if (id == 20) t.NodeB = static_cast<uint32_t>(value);
    // The check runs after each of the four ids, so a change that needs several of them passes
    // through intermediate attachments.
    if (SetHeaderOf(emitter) != nullptr) AttachmentTransform::CheckAttachments(&t, EmitterGroupOf(emitter));
  } else if (id == 21) {
    ReadParamFloat(block, &emitter->IntensityDefault);
  } else if (id >= 22 && id <= 26) {
    ReadParamFloat(block, &emitter->EmitterParamDefaults[kFirstFive[id - 22]]);
  } else if (id >= 27 && id <= 33) {
    // Id 27 sets default 5 and id 33 sets default 11, the same order as ids 8 to 14.
    ReadParamFloat(block, &emitter->EmitterParamDefaults[id - 22]);
  }
}

}  // namespace hxgl
