// Sections: record access, the emitter run, the particle step, the kind
// operations, events, the group functions' nested parts.

#include "engine/effect/nested_particle_group.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/effect/attachment_transform.h"
#include "engine/effect/collision_shape.h"
#include "engine/effect/effect_heap.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_node.h"
#include "engine/effect/effect_node_fields.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/emitter_shape.h"
#include "engine/effect/field_operator.h"
#include "engine/effect/force_field.h"
#include "engine/effect/param_block.h"
#include "engine/effect/particle_init_program.h"
#include "engine/effect/particle_motion.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/particle_spawner.h"
#include "engine/effect/region_test.h"

namespace hxgl {

namespace {

// Runs particle groups whose particles act as moving emitters for child groups. Each particle
// carries an attachment transform, which owns the children it spawns, and emission states holding
// a rate and a carried fraction of a birth. AdvanceNestedGroup steps the particles, which move,
// age and spawn through RunNestedEmitter, then lets the children drop what belonged to dead
// owners, and advances the children last. The transform's kind word doubles as the owner state the
// children read, so it must be set to dying before they are asked to release. Most remaining
// operations do the group's own part and pass the call down to the children.
constexpr float kIdleRate = 0.0011920929f;
// Lets a summed age that rounding left just short still reach the lifetime: for a lifetime of 1,
// an age of 0.99999 times this factor is about 1.000002, so the particle ends in this step and not
// one later.
constexpr double kLifeSlack = 1.000011920928955;
// This is 2/256, close to the quad kind's test of an alpha byte below 2.
constexpr float kTransparentLevel = 0.0078125f;
constexpr uint32_t kSlotEmitScale = 41;
constexpr uint32_t kSlotAlphaLevel = 39;
// No particle makes more children than this in one emitter run: a rate
// from a file could ask for billions.
constexpr int32_t kMaxEmissionsPerRun = 65536;

constexpr uint32_t kParameterColour = 15;

// Values written over the transform's kind word. ReleaseOwnDetached treats an owner state of 0 or
// 1 as living and any other as gone, so 2 is what makes children let go.
constexpr int16_t kStateActive = 1;
constexpr int16_t kStateDying = 2;

uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }

const NestedLayout& LayoutOf(const ParticleGroup* group) { return NestedLayoutOf(group->Kind); }

void SetState(ParticleGroup* group, Particle* particle, int16_t state) {
  NestedTransformOf(group, particle)->TransformKind = state;
}

uint32_t UseCountOf(ParticleGroup* group, Particle* particle) { return NestedTransformOf(group, particle)->UseCount; }

// The emission state an emitter uses for a particle.
uint8_t* EmissionState(Particle* particle, const NestedEmitter* emitter) {
  // The quad kind has a single state at a fixed place; the other kind has an array of them, picked
  // by the emitter's StateIndex. In a state, the float at +4 is the rate and the one at +8 is the
  // fraction carried between runs.
  if ((emitter->Flags & kNestedQuadState) != 0) return Bytes(particle) + kNestedQuadLayout.states;
  return Bytes(particle) + kNestedLayout.states + kNestedStateBytes * uint64_t{emitter->StateIndex};
}

template <typename Visit>
void ForEachChild(ParticleGroup* group, Visit&& visit) {
  const NestedGroupFields* fields = NestedFieldsOf(group);
  for (uint32_t i = 0; i < fields->ChildCount; ++i) {
    // Entries that resolve to null are skipped, so visitors need not test their child.
    if (ParticleGroup* child = NestedChildOf(group, i)) visit(child);
  }
}

// ---------------------------------------------------------- the emitter run ---

S_MATRIX44 ShapePlacement(const EmitterShape* shape) {
  S_MATRIX44 m;
  std::memcpy(&m, shape->placement, sizeof m);
  return m;
}

bool KeepsItsPoint(const ParticleSpawner* spawner) {
  // For a target with this flag the birth point is not moved back along the particle's motion, and
  // no velocity is passed on.
  const ParticleGroup* target = ParticleSpawner::Target(spawner);
  return target != nullptr && (target->Flags & kGroupNoInheritedVelocity) != 0;
}

// One child spawn: frame, inherited velocity and scale, then the batch
// owned by the particle's transform.
void SpawnChild(ParticleGroup* group, Particle* particle, ParticleSpawner* spawner, const S_MATRIX44& frame,
                const S_VECTOR4& position, const S_VECTOR4& aim, const S_VECTOR4& from, float fraction) {
  AttachmentTransform* transform = NestedTransformOf(group, particle);
  // The frame is turned by the direction from the shape's centre to the aim point, as the
  // spawner's flags ask.
  const S_MATRIX44 f = TurnSpawnFrame(spawner->SpawnerFlags, frame, Sub4(aim, from));
  S_VECTOR4 v = {0.0f, 0.0f, 0.0f, 0.0f};
  if (!KeepsItsPoint(spawner) && ParticleSpawner::Target(spawner) != nullptr &&
      (spawner->SpawnerFlags & kSpawnerInheritVelocity) != 0) {
    // The velocity is taken at the aim point, so a rotating particle can give different births
    // different velocities. It stays zero without a target, without the inherit flag, or when the
    // target refuses inherited velocity.
    v = Scale4(AttachmentTransform::VelocityAt(transform, aim), spawner->InheritFactor);
  }
  const uint8_t* scale = SlotField(group, particle, kSlotEmitScale);
  // The spawner is shared by all particles of the group, so its scale is written again before each
  // Emit; without the slot it returns to 1 instead of keeping the last particle's value.
  spawner->EmitScale = scale != nullptr ? LoadFieldFloat(scale) : 1.0f;
  ParticleSpawner::Emit(spawner, Bytes(particle), &f.m[0][0], &position.x, &v.x, transform, fraction);
}

}  // namespace

// ------------------------------------------------------------ record access ---

NestedEmitter* NestedEmitterOf(ParticleGroup* group, uint32_t i) {
  // This and the accessors below can give null for an entry, and their callers test for it.
  return ListElement<NestedEmitter>(&NestedFieldsOf(group)->Emitters, i);
}
ParticleSpawner* NestedSpawnerOf(ParticleGroup* group, uint32_t i) {
  return ListElement<ParticleSpawner>(&NestedFieldsOf(group)->Spawners, i);
}
ParticleGroup* NestedChildOf(ParticleGroup* group, uint32_t i) {
  return ListElement<ParticleGroup>(&NestedFieldsOf(group)->Children, i);
}
ForceField* NestedFieldOf(ParticleGroup* group, uint32_t i) {
  return ListElement<ForceField>(&NestedFieldsOf(group)->Fields, i);
}
AttachmentTransform* NestedTransformOf(ParticleGroup* group, Particle* particle) {
  // The transform's offset differs between the two nested kinds, so it has to come from the
  // layout.
  return reinterpret_cast<AttachmentTransform*>(Bytes(particle) + LayoutOf(group).transform);
}

// Turns the particle's emission rate into a whole number of births, keeps the remainder in the
// particle, and spawns the births either together or spread over the step. Each birth takes one
// random point of the shape and gives it to every spawner of the emitter.
void RunNestedEmitter(ParticleGroup* group, Particle* particle, NestedEmitter* emitter, float dt) {
  emitter->Served = particle;
  uint8_t* state = EmissionState(particle, emitter);
  const float rate = LoadFieldFloat(state + 4);
  const EmitterShape* shape = ResolveLink<const EmitterShape>(&emitter->Shape);
  const EmitterShapeOps* row = shape != nullptr ? EmitterShapeRow(shape) : nullptr;
  float amount = rate;
  // Rate modes: per second, per second and unit of the shape's measure, or, by default, the rate
  // itself as the amount for each run whatever dt is. Without a shape the measured mode adds
  // nothing.
  switch (emitter->Flags & kNestedRateMask) {
    case kNestedRatePerSecond: amount = rate * dt; break;
    case kNestedRatePerMeasure: amount = rate * dt * (row != nullptr ? row->Measure(shape) : 0.0f); break;
    default: break;
  }
  if ((emitter->Flags & kNestedFaded) != 0) {
    if (const ParticleSet* set = SetOf(group)) amount = amount * set->FadeFactor;
  }
  // With 0.3 carried and an amount of 2.5, a is 2.8: two births now and 0.8 kept. The next equal
  // step reaches 3.3 and gives three, so the long-run rate does not depend on the step length.
  const float a = LoadFieldFloat(state + 8) + amount;
  const int32_t whole = SaturateToInt(a);
  const float rest = a - static_cast<float>(whole);
  StoreFieldFloat(state + 8, rest);
  // The limit applies after the remainder is taken from the full count, so the excess is dropped
  // and not carried: of 100000 births due, 65536 are made and 34464 are lost.
  const int32_t k = std::min(whole, kMaxEmissionsPerRun);
  // The remainder is already stored at this point, so steps too short for a whole birth still add
  // up.
  if (k <= 0 || row == nullptr) return;

  const S_MATRIX44 placement = ShapePlacement(shape);
  const S_VECTOR4 from = MatrixRow(placement, 3);
  // The frame keeps the shape's position in any case, but takes its rotation only with the flag.
  // The axis rows are normalised so that the shape's scale does not reach the children.
  S_MATRIX44 frame = kEffectIdentity;
  if ((emitter->Flags & kNestedShapeRotation) != 0) {
    for (uint32_t i = 0; i < 3; ++i) SetMatrixRow(&frame, i, Normalised3(MatrixRow(placement, i)));
  }
  SetMatrixRow(&frame, 3, from);
  // Added to every birth's delay. In the branch that does not spread, it is the whole delay: 0 or
  // the full step.
  const float offset = (emitter->Flags & kNestedSpreadLate) != 0 ? dt : 0.0f;

  // A carried fraction can still yield births when this step adds none:
  // with no amount to spread them over they all come at the step's end.
  if ((emitter->Flags & kNestedSpread) == 0 || dt <= 0.0f || !(amount > 0.0f)) {
    for (int32_t j = 0; j < k; ++j) {
      S_VECTOR4 q;
      row->RandomPoint(shape, &q);
      for (uint32_t s = 0; s < emitter->SpawnerCount; ++s) {
        ParticleSpawner* spawner = ListElement<ParticleSpawner>(&emitter->Spawners, s);
        if (spawner != nullptr) SpawnChild(group, particle, spawner, frame, q, q, from, offset);
      }
    }
    return;
  }
  // Spread over the step, the latest first; each point moved back along
  // the particle's motion by the time it is early.
  const AttachmentTransform* transform = NestedTransformOf(group, particle);
  SpreadBirths(k, dt, amount, rest, [&](float delay) {
    S_VECTOR4 q;
    row->RandomPoint(shape, &q);
    const S_VECTOR4 motion = AttachmentTransform::VelocityAt(transform, q);
    for (uint32_t s = 0; s < emitter->SpawnerCount; ++s) {
      ParticleSpawner* spawner = ListElement<ParticleSpawner>(&emitter->Spawners, s);
      if (spawner == nullptr) continue;
      // Only the birth position moves back; the aim stays at q, so turning and inherited velocity
      // still use the unmoved point. With a motion of 10 along x and a delay of 0.05, the birth
      // lies 0.5 behind q.
      const S_VECTOR4 moved = KeepsItsPoint(spawner) ? q : Sub4(q, Scale4(motion, delay));
      SpawnChild(group, particle, spawner, frame, moved, q, from, delay + offset);
    }
  });
}

// ------------------------------------------------------- the particle step ---

namespace {

// Kill rules, operators, motion, the transform's follow, the region test
// and the age; dt counts only for a marked particle. True while the
// particle lives.
bool StepNestedParticle(ParticleGroup* group, Particle* particle, float dt) {
  NestedGroupFields* fields = NestedFieldsOf(group);
  const NestedLayout& at = LayoutOf(group);
  uint8_t* bytes = Bytes(particle);
  if ((particle->state & kParticleMarked) != 0) {
    const float age = LoadFieldFloat(bytes + at.age);
    // The test looks ahead to the age at the end of this step, so an expiring particle is killed
    // before its operators, motion and emitters run again.
    if ((fields->KillFlags & kKillAtLifeEnd) != 0 &&
        static_cast<double>(LoadFieldFloat(bytes + at.lifetime)) <=
            static_cast<double>(age + dt) * kLifeSlack) {
      ParticleGroup::Kill(group, particle);
      return false;
    }
    // Operators run before the transparency test, so that it sees the alpha they have just
    // written.
    for (uint32_t i = 0; i < fields->OperatorCount; ++i) {
      uint8_t* op = ListElement(&fields->Operators, i);
      if (op != nullptr) FieldOperatorRowOf(op).Update(op, bytes, bytes, dt);
    }
    if ((fields->KillFlags & kKillWhenTransparent) != 0) {
      bool transparent = false;
      if (group->Kind == kNestedQuadKind) {
        transparent = bytes[kParticleAlpha] < 2;
      } else if (const uint8_t* level = SlotField(group, particle, kSlotAlphaLevel)) {
        transparent = LoadFieldFloat(level) < kTransparentLevel;
      }
      if (transparent) {
        ParticleGroup::Kill(group, particle);
        return false;
      }
    }
  } else {
    // An unmarked particle still goes through motion, follow and region test below, but with no
    // time passing, and its age stays put.
    dt = 0.0f;
  }
  if (const uint8_t* motion = ResolveLink(&fields->Motion); motion != nullptr) {
    // The no-motion bit stops only the integration; the proxy is still updated.
    if ((particle->state & kParticleNoMotion) == 0) IntegrateMotionNode(motion, group, particle, dt);
    ParticleGroup::UpdateProxy(group, particle);
  }
  // Follows after the motion, because it reads the matrix the motion may have changed.
  AttachmentTransform::Follow(NestedTransformOf(group, particle), reinterpret_cast<const float*>(bytes + at.matrix),
                              dt);
  if (auto* region = ResolveLink<RegionTest>(&fields->Region); region != nullptr) {
    RunRegionTest(group, particle, region);
    // The region test can kill the particle. Its record is then free, and the age must not be
    // written into it.
    if (particle->state == kEffectRecordFree) return false;
  }
  // The age grows last, so it is still zero throughout a particle's first step, which
  // UpdateNestedParticle relies on.
  StoreFieldFloat(bytes + at.age, LoadFieldFloat(bytes + at.age) + dt);
  return true;
}

// Idle: no child holds the particle, no emission rate is left and no
// operator still animates one.
bool IsIdle(ParticleGroup* group, Particle* particle) {
  // The count starts at 1 in the template, so anything above 1 means a child still holds this
  // transform.
  if (UseCountOf(group, particle) > 1) return false;
  NestedGroupFields* fields = NestedFieldsOf(group);
  const uint8_t* bytes = Bytes(particle);
  // The range from..to covers the bytes of the particle's emission states. An operator keeps the
  // particle busy only if its target offset falls inside it, since only such an operator can raise
  // a rate again.
  uint32_t from = kNestedQuadLayout.states;
  uint32_t to = from + kNestedStateBytes;
  if (group->Kind == kNestedQuadKind) {
    if (LoadFieldFloat(bytes + from + 4) > kIdleRate) return false;
  } else {
    from = kNestedLayout.states;
    for (uint32_t i = 0; i < fields->NestedEmitterCount; ++i) {
      // One emitter with a rate above the threshold is enough to keep the particle; the rate sits
      // 4 bytes into each state.
      if (LoadFieldFloat(bytes + from + kNestedStateBytes * uint64_t{i} + 4) > kIdleRate) return false;
    }
    const uint64_t m = LoadFieldWord(bytes + kNestedStateCountWord);
    // The end of the range is computed in 64 bits and capped, so a large state count cannot wrap
    // it to a value below the start.
    to = static_cast<uint32_t>(std::min<uint64_t>(from + kNestedStateBytes * m, 0xFFFFFFFFu));
  }
  for (uint32_t i = 0; i < fields->OperatorCount; ++i) {
    const uint8_t* op = ListElement(&fields->Operators, i);
    if (op == nullptr) continue;
    const uint32_t target = NodeWord(op, kFieldOpTarget);
    if (target < from || target >= to) continue;
    // The operator is asked for this particle: one that has finished here no longer counts, even
    // if it still runs for others.
    if (FieldOperatorRowOf(op).IsAlive(op, bytes, bytes)) return false;
  }
  return true;
}

// The common release rule on the group's own particles; a released
// particle's state becomes 2. True when any was released.
bool ReleaseOwnDetached(ParticleGroup* group) {
  // Without an owner slot the group's particles belong to nobody, and no owner's death can release
  // them.
  if (group->SlotOffset[PARTICLE_SLOT_OWNER] < 0) return false;
  bool released = false;
  ForEachParticle(group, [&](Particle* particle) {
    void* owner = nullptr;
    std::memcpy(&owner, SlotField(group, particle, PARTICLE_SLOT_OWNER), sizeof(owner));
    // A null owner marks a particle that stands on its own and is left alone.
    if (owner == nullptr) return;
    int16_t state;
    std::memcpy(&state, Bytes(owner) + kOwnerState, sizeof(state));
    if (state >= 0 && state <= 1) return;
    ParticleGroup::Kill(group, particle);
    // The dying mark comes after the kill because NestedRunReleaseProgram ends by writing active;
    // a mark made earlier would be lost wherever a kill runs that program.
    SetState(group, particle, kStateDying);
    released = true;
  });
  return released;
}

}  // namespace

// ------------------------------------------------------- the kind operations ---

void UpdateNestedParticle(ParticleGroup* group, Particle* particle, float dt) {
  const NestedLayout& at = LayoutOf(group);
  uint8_t* bytes = Bytes(particle);
  // At age zero the transform still holds the identity matrix copied from the template. Following
  // once with no time places it on the particle's own matrix, so the timed follow in the step
  // starts from there.
  if (LoadFieldFloat(bytes + at.age) == 0.0f) {
    AttachmentTransform::Follow(NestedTransformOf(group, particle), reinterpret_cast<const float*>(bytes + at.matrix),
                                0.0f);
  }
  if (!StepNestedParticle(group, particle, dt)) return;
  // Unmarked particles are kept in place by the step but spawn nothing.
  if ((particle->state & kParticleMarked) == 0) return;
  const NestedGroupFields* fields = NestedFieldsOf(group);
  for (uint32_t i = 0; i < fields->NestedEmitterCount; ++i) {
    if (NestedEmitter* emitter = NestedEmitterOf(group, i)) RunNestedEmitter(group, particle, emitter, dt);
  }
}

// Prepares the template record and everything linked to the group before particles are made. The
// template comes first because its transform is what each new particle starts with.
void BeginNestedGroup(ParticleGroup* group) {
  NestedGroupFields* fields = NestedFieldsOf(group);
  // The template's transform follows the particle's matrix from the first
  // step: every particle's is copied from it.
  auto* transform =
      reinterpret_cast<AttachmentTransform*>(const_cast<uint8_t*>(TemplateOf(group)) + LayoutOf(group).transform);
  transform->NodeWord = kNestedTransformNodeWord;
  transform->TransformKind = ATTACHMENT_FOLLOW_MATRIX;
  // The particle's own hold on its transform; IsIdle counts children as anything beyond it.
  transform->UseCount = 1;
  transform->Span = 0.0f;
  std::memcpy(transform->CurrentMatrix, &kEffectIdentity, sizeof transform->CurrentMatrix);
  std::memcpy(transform->InverseMatrix, &kEffectIdentity, sizeof transform->InverseMatrix);
  std::memset(transform->VelocityMatrix, 0, sizeof transform->VelocityMatrix);
  transform->NodeSourceA = nullptr;

  BeginGroupLinks(group, &fields->Motion, &fields->Region, &fields->CollisionInfo, &fields->Operators,
                  fields->OperatorCount);
  for (uint32_t i = 0; i < fields->NestedEmitterCount; ++i) {
    NestedEmitter* emitter = NestedEmitterOf(group, i);
    if (emitter == nullptr) continue;
    // Served points at a particle of an earlier run and would be stale after a restart. The shape
    // is bound here because RunNestedEmitter later calls its Measure and RandomPoint.
    emitter->Served = nullptr;
    if (auto* shape = ResolveLink<EmitterShape>(&emitter->Shape)) BindEmitterShape(shape);
  }
  for (uint32_t i = 0; i < fields->SpawnerCount; ++i) {
    if (ParticleSpawner* spawner = NestedSpawnerOf(group, i)) ParticleSpawner::Reset(spawner);
  }
  ForEachChild(group, [](ParticleGroup* child) { ParticleGroup::Reset(child); });
  for (uint32_t i = 0; i < fields->FieldCount; ++i) {
    if (ForceField* field = NestedFieldOf(group, i)) ForceField::Reset(field);
  }
}

// One step of the group and everything below it, in a fixed order: idle kills, region, own
// particles, release of orphaned children, then the children's own step.
void AdvanceNestedGroup(ParticleGroup* group, float dt, bool withRegion) {
  NestedGroupFields* fields = NestedFieldsOf(group);
  const ParticleGroupOpsRow& ops = OpsOf(group);
  if ((fields->KillFlags & kKillWhenIdle) != 0) {
    ForEachParticle(group, [&](Particle* particle) {
      // No dying mark is needed for these kills, because IsIdle has already ruled out that a child
      // holds the transform.
      if (IsIdle(group, particle)) ParticleGroup::Kill(group, particle);
    });
  }
  RegionTest* region = ResolveLink<RegionTest>(&fields->Region);
  // With withRegion false the region is left to NestedStepRegion; doing both for one step would
  // advance it twice.
  if (withRegion && region != nullptr) StepRegion(group, region, dt);
  // A record freed in this pass, by a kill in its step or for losing its
  // live bit, becomes dying before the children look at their owners.
  bool freed = false;
  ForEachParticle(group, [&](Particle* particle) {
    if ((particle->state & kParticleLive) != 0) ops.UpdateParticle(group, particle, dt);
    else ParticleGroup::Kill(group, particle);
    // The state is checked after the update because the kill may have happened deep inside it, by
    // age, transparency or the region test.
    if (particle->state == kEffectRecordFree) {
      SetState(group, particle, kStateDying);
      freed = true;
    }
  });
  // Runs before the children advance, so they do not first step particles whose owner has just
  // died.
  if (freed) ForEachChild(group, [](ParticleGroup* child) { OpsOf(child).ReleaseDetached(child); });
  // The children come last, when the transforms that own their particles already stand at this
  // step's position.
  ForEachChild(group, [&](ParticleGroup* child) { ParticleGroup::Advance(child, dt, withRegion); });
}

// The group registers nothing of its own for drawing; only its children reach the collector.
// NestedVerticesPerParticle returns 0 to match.
void CullAndCollectNested(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera) {
  ForEachChild(group, [&](ParticleGroup* child) { OpsOf(child).CullAndCollect(child, collector, camera); });
}

void NestedReleaseDetached(ParticleGroup* group) {
  // If no particle here was released, no owner state changed for the children, so the walk down
  // the tree can stop.
  if (!ReleaseOwnDetached(group)) return;
  ForEachChild(group, [](ParticleGroup* child) { OpsOf(child).ReleaseDetached(child); });
}

void NestedRebindMotion(ParticleGroup* group) {
  uint8_t* motion = ResolveLink(&NestedFieldsOf(group)->Motion);
  // Rebinding is done only for a group that was reset and has a motion node; the node is told
  // whether a motion callback is installed.
  if ((group->Flags & kGroupWasReset) == 0 || motion == nullptr) return;
  RebindMotionNode(motion, group->MotionCallback != nullptr);
}

// Detaches the children of a single particle. Every child group checks all its particles, but only
// those owned by this transform find it dying. The state goes back to active before the particle's
// own release program runs.
void NestedRunReleaseProgram(ParticleGroup* group, Particle* particle) {
  SetState(group, particle, kStateDying);
  ForEachChild(group, [](ParticleGroup* child) { OpsOf(child).ReleaseDetached(child); });
  SetState(group, particle, kStateActive);
  RunReleaseProgram(group, particle);
}

void NestedMarkParticle(ParticleGroup* group, Particle* particle) {
  particle->state |= kParticleMarked;
  SetState(group, particle, kStateActive);
}

bool NestedIsAlive(ParticleGroup* group) {
  const ParticleSet* set = SetOf(group);
  // The group's own particles keep it alive only while its set has not faded out. Once the fade
  // factor falls below the threshold, or with no set at all, the answer rests on the children
  // alone.
  if (set != nullptr && set->FadeFactor >= kIdleRate && kCommonParticleGroupOps.IsAlive(group)) return true;
  bool alive = false;
  // After the first child that is alive, the others are no longer asked.
  ForEachChild(group, [&](ParticleGroup* child) { alive = alive || OpsOf(child).IsAlive(child); });
  return alive;
}

uint32_t NestedVerticesPerParticle(ParticleGroup*) { return 0; }

uint8_t* NestedColourBytes(ParticleGroup* group, uint8_t* record) {
  // Only quad particles have colour bytes in their record; callers get null for the other kind.
  return group->Kind == kNestedQuadKind ? record + kParticleColour : nullptr;
}

uint8_t* NestedGetRegion(ParticleGroup* group) { return ResolveLink(&NestedFieldsOf(group)->Region); }

uint8_t* NestedGetCollisionInfo(ParticleGroup* group) { return ResolveLink(&NestedFieldsOf(group)->CollisionInfo); }

int32_t NestedGetCollisionInfoWord(ParticleGroup* group) {
  // -1 stands for a group without collision info, so the stored word is not read in that case.
  if (NestedGetCollisionInfo(group) == nullptr) return -1;
  return static_cast<int32_t>(NestedFieldsOf(group)->CollisionWord);
}

bool InitNestedGroup(ParticleGroup* group, IMemoryAllocator* allocator) {
  if (!kCommonParticleGroupOps.Init(group, allocator)) return false;
  bool ok = true;
  ForEachChild(group, [&](ParticleGroup* child) {
    if (!ok) return;
    // The child shares its parent's heap, which must be set before its Init runs. The first
    // failure skips the remaining children and is returned; children already initialised are left
    // as they are.
    child->Heap = group->Heap;
    ok = OpsOf(child).Init(child, allocator);
  });
  return ok;
}

void ReleaseNestedGroup(ParticleGroup* group, IMemoryAllocator* allocator) {
  kCommonParticleGroupOps.Release(group, allocator);
  ForEachChild(group, [&](ParticleGroup* child) {
    // Each child is unregistered, then released, and loses its heap pointer only afterwards, the
    // reverse of InitNestedGroup.
    ParticleGroup::Unregister(child, true);
    OpsOf(child).Release(child, allocator);
    child->Heap = nullptr;
  });
}

// Steps the region and force fields apart from the particles, for the whole tree, for callers that
// advance with withRegion false.
void NestedStepRegion(ParticleGroup* group, float dt) {
  NestedGroupFields* fields = NestedFieldsOf(group);
  if (auto* region = ResolveLink<RegionTest>(&fields->Region); region != nullptr) StepRegion(group, region, dt);
  for (uint32_t i = 0; i < fields->FieldCount; ++i) {
    if (ForceField* field = NestedFieldOf(group, i)) ForceField::AdvanceKind(field, dt);
  }
  ForEachChild(group, [&](ParticleGroup* child) { OpsOf(child).StepRegion(child, dt); });
}

void NestedSetMeshContainer(ParticleGroup* group, CEffectMeshContainer* container) {
  // Only this kind passes the container on; for a quad group the call does nothing.
  if (group->Kind != kNestedKind) return;
  ForEachChild(group, [&](ParticleGroup* child) { OpsOf(child).SetMeshContainer(child, container); });
}

void ClearNestedRuntime(ParticleGroup* group) {
  ClearRuntimeWords(group);
  // The region's references are forgotten and not released, as a copied record holds the source's
  // pointers without a count of its own.
  if (auto* region = ResolveLink<RegionTest>(&NestedFieldsOf(group)->Region); region != nullptr) {
    ForgetRegionReferences(region);
  }
  ForEachChild(group, [](ParticleGroup* child) {
    // A child's collision reference is taken through its parent's: a copy
    // holds none of its source's until the parent's is set again.
    child->CollisionResource = nullptr;
    child->CollisionSlot = -1;
    OpsOf(child).ClearRuntime(child);
  });
}

// The group takes the resource itself first, then every child gets the same one through its own
// operation, so each group handles its own reference. The two argument setters below pass down in
// the same way.
void NestedSetCollisionResource(ParticleGroup* group, CEffectCollisionResource* resource) {
  kCommonParticleGroupOps.SetCollisionResource(group, resource);
  ForEachChild(group, [&](ParticleGroup* child) { OpsOf(child).SetCollisionResource(child, resource); });
}

// One active group anywhere in the tree is enough; children are asked only while the answer is
// still false.
bool NestedIsCollisionActive(ParticleGroup* group) {
  bool active = kCommonParticleGroupOps.IsCollisionActive(group);
  ForEachChild(group, [&](ParticleGroup* child) { active = active || OpsOf(child).IsCollisionActive(child); });
  return active;
}

void NestedSetCollisionArgA(ParticleGroup* group, uint64_t value) {
  kCommonParticleGroupOps.SetCollisionArgA(group, value);
  ForEachChild(group, [&](ParticleGroup* child) { OpsOf(child).SetCollisionArgA(child, value); });
}

void NestedSetCollisionArgB(ParticleGroup* group, uint64_t value) {
  kCommonParticleGroupOps.SetCollisionArgB(group, value);
  ForEachChild(group, [&](ParticleGroup* child) { OpsOf(child).SetCollisionArgB(child, value); });
}

// ------------------------------------------------------------------- events ---

namespace {

// Id 15 under 0x95: the colour levels of every live particle from the new
// word's channels.
void SetNestedColourLevels(ParticleGroup* group, ParamBlock* block) {
  uint32_t word = 0;
  ReadParamWord(block, &word);
  ForEachParticle(group, [&](Particle* particle) {
    for (uint32_t channel = 0; channel < 4; ++channel) {
      uint8_t* level = SlotField(group, particle, PARTICLE_SLOT_RED_LEVEL + channel);
      if (level == nullptr) continue;
      // The table says which byte of the word holds each channel. For the word 0x44332211 and a
      // table entry of 2, the shift is 16 and the byte is 0x33.
      const auto byte = static_cast<uint8_t>(word >> (8 * kColourChannelByte[channel]));
      StoreFieldFloat(level, LevelFromColourByte(byte));
    }
  });
}

// Sub-code 7: an inner event for the group's own lists, by the particle
// set's rules (255 = every element).
void ForwardInnerEvent(ParticleGroup* group, const uint64_t* words) {
  // The low 32 bits of the first word hold the inner code: element index in the top byte, selector
  // in bits 8 to 15, sub-code in the low byte. 0x03000201 means element 3, selector 2, sub-code 1.
  // The argument is the third word; the second is not read here.
  const auto code = static_cast<uint32_t>(words[0]);
  const uint64_t argument = words[2];
  const uint32_t index = code >> 24;
  const uint32_t subCode = code & 0xFFu;
  const bool all = index == kParticleEventAllElements;
  NestedGroupFields* fields = NestedFieldsOf(group);
  auto address = [&](uint32_t count, auto&& one) { AddressParticleElements(index, count, one); };
  switch ((code >> 8) & 0xFFu) {
    case kParticleSelectorSpawners:
      address(fields->SpawnerCount, [&](uint32_t i) {
        ParticleSpawner* spawner = NestedSpawnerOf(group, i);
        if (spawner == nullptr) return;
        // A broadcast reaches spawners only for sub-codes 1, 5 and 6; the others must name a
        // single spawner.
        if (all && subCode != 1 && subCode != 5 && subCode != 6) return;
        ParticleSpawner::HandleEvent(spawner, code, argument);
      });
      break;
    case kParticleSelectorGroups:
    case kParticleSelectorGroupsAndParticles:
      address(fields->ChildCount, [&](uint32_t i) {
        // The child gets the code unchanged, index byte included, and decodes it by its own kind's
        // rules.
        if (ParticleGroup* child = NestedChildOf(group, i)) OpsOf(child).HandleEvent(child, code, argument);
      });
      break;
    case kParticleSelectorForceFields:
      address(fields->FieldCount, [&](uint32_t i) {
        if (ForceField* field = NestedFieldOf(group, i)) ForceFieldListEvent(field, code, argument);
      });
      break;
    default:
      break;
  }
}

}  // namespace

void NestedHandleEvent(ParticleGroup* group, uint32_t code, uint64_t argument) {
  auto* block = reinterpret_cast<ParamBlock*>(static_cast<uintptr_t>(argument));
  const uint32_t selector = (code >> 8) & 0xFFu;
  switch (code & 0xFFu) {
    case 6:
      // A parameter event without a block, or addressed to the groups selector, ends here and does
      // not reach the common handler.
      if (selector == kParticleSelectorGroups || block == nullptr) return;
      // Colour needs its own path because it goes to the level slots of each particle; other
      // parameters fall through to the common handler.
      if (selector == kParticleSelectorGroupsAndParticles && block->id == kParameterColour) {
        SetNestedColourLevels(group, block);
        return;
      }
      break;
    case 7:
      // For this sub-code the argument points at an array of 64-bit words and not at a parameter
      // block, so it is read through another type.
      if (block != nullptr) ForwardInnerEvent(group, reinterpret_cast<const uint64_t*>(block));
      return;
    default:
      break;
  }
  kCommonParticleGroupOps.HandleEvent(group, code, argument);
}

// -------------------------------------------- the group functions' nested parts ---

void CountNestedChildren(ParticleGroup* group, uint32_t* live, uint32_t* bytes) {
  ForEachChild(group, [&](ParticleGroup* child) { ParticleGroup::CountParticles(child, live, bytes); });
}

void ReleaseNestedChildStorage(ParticleGroup* group) {
  // The records in the blocks about to be freed become dying first, and the
  // children release what they owned while those owner words can still be
  // read: a child kept in a stand-alone pool outlives the heap blocks.
  EffectRecordPool* pool = group->FirstBlock;
  while (pool != nullptr && (pool->flags & kEffectBlockOwnsAllocation) != 0) pool = pool->Next();
  bool dying = false;
  for (; pool != nullptr; pool = pool->Next()) {
    // Walks the used list only, since free records own no children. Nothing is unlinked here, so
    // following next stays valid.
    for (Particle* particle = pool->UsedHead(); particle != nullptr; particle = particle->next) {
      SetState(group, particle, kStateDying);
      dying = true;
    }
  }
  // Must come before ReleaseStorage, while the children can still look up their owners. It is
  // skipped when no record was marked, as no child then has a reason to let go.
  if (dying) ForEachChild(group, [](ParticleGroup* child) { OpsOf(child).ReleaseDetached(child); });
  ForEachChild(group, [](ParticleGroup* child) { ParticleGroup::ReleaseStorage(child); });
}

// Drops pointers that came along with copied or loaded data, without releasing what they point at,
// and goes down through nested children.
void ForgetNestedFileReferences(ParticleGroup* group) {
  NestedGroupFields* fields = NestedFieldsOf(group);
  for (uint32_t i = 0; i < fields->SpawnerCount; ++i) {
    if (ParticleSpawner* spawner = NestedSpawnerOf(group, i)) ParticleSpawner::ForgetFileReferences(spawner);
  }
  for (uint32_t i = 0; i < fields->NestedEmitterCount; ++i) {
    if (NestedEmitter* emitter = NestedEmitterOf(group, i)) emitter->Served = nullptr;
  }
  // The children's run-time words were cleared with the group's own (a
  // second clear would take a second use of a mesh child's container).
  ForEachChild(group, [](ParticleGroup* child) {
    child->MotionCallback = nullptr;
    child->CollisionResource = nullptr;
    child->CollisionSlot = -1;
    // Only the nested kinds have these lists, so the recursion stops at any other child.
    if (IsNestedKind(child->Kind)) ForgetNestedFileReferences(child);
  });
}

}  // namespace hxgl
