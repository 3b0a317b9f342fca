// Sections: set-up and release, events, stepping, queries.

#include "engine/effect/particle_set.h"

#include <cstring>
#include <utility>

#include "engine/core/math/matrix44.h"
#include "engine/effect/effect.h"
#include "engine/effect/force_field.h"
#include "engine/effect/nested_particle_group.h"
#include "engine/effect/particle_emitter.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_spawner.h"

namespace hxgl {

namespace {

template <typename Visit>
void ForEachEmitter(ParticleSet* set, Visit&& visit) {
  for (uint32_t i = 0; i < set->CountA; ++i) visit(ParticleSet::Emitter(set, i));
}

template <typename Visit>
void ForEachSpawner(ParticleSet* set, Visit&& visit) {
  for (uint32_t i = 0; i < set->CountB; ++i) visit(ParticleSet::Spawner(set, i));
}

template <typename Visit>
void ForEachField(ParticleSet* set, Visit&& visit) {
  for (uint32_t i = 0; i < set->CountD; ++i) visit(ParticleSet::Field(set, i));
}

// FadeMode and FadeDuration stay as they are: a reset loses the progress of a fade, not its
// settings.
void ResetFade(ParticleSet* set) {
  set->FadeElapsed = 0.0f;
  set->FadeActive = 0;
  set->FadeFactor = 1.0f;
}

template <typename One>
void Address(uint32_t index, uint32_t count, One&& one) {
  AddressParticleElements(index, count, std::forward<One>(one));
}

}  // namespace

// Code 0xFF009406 changes the parameter of a field that takes parameters, while 0x02009406 hands
// the whole code to field 2. With index 255, sub-codes other than 1 and 6 do nothing here.
void ForceFieldListEvent(ForceField* field, uint32_t code, uint64_t argument) {
  const uint32_t subCode = code & 0xFFu;
  if ((code >> 24) != kParticleEventAllElements) {
    ForceField::HandleEvent(field, code, argument);
  } else if (subCode == 1) {
    ForceField::Reset(field);
  } else if (subCode == 6 && ForceField::TakesParameters(field)) {
    ForceField::SetParameter(field, argument);
  }
}

// ---------------------------------------------------- set-up and release ---

void ParticleSet::ForgetFileReferences(ParticleSet* set) {
  // The references are overwritten, not released: bytes from a file stand for no use this set has
  // taken, so there is none to give back. Slot -1 goes with the null resource to mark a group
  // without a registry entry.
  ForEachGroup(set, [](ParticleGroup* group) {
    OpsOf(group).ClearRuntime(group);
    group->MotionCallback = nullptr;
    group->CollisionResource = nullptr;
    group->CollisionSlot = -1;
    if (IsNestedKind(group->Kind)) ForgetNestedFileReferences(group);
  });
  ForEachEmitter(set, [](ParticleEmitter* emitter) { ParticleEmitter::ForgetFileReferences(emitter); });
  ForEachSpawner(set, [](ParticleSpawner* spawner) { ParticleSpawner::ForgetFileReferences(spawner); });
}

uint32_t ParticleSet::CountAttachedPoints(ParticleSet* set) {
  uint32_t count = 0;
  ForEachEmitter(set, [&count](ParticleEmitter* emitter) {
    if (emitter != nullptr) count += ParticleEmitter::CountAttachedPoints(emitter);
  });
  return count;
}

// On failure nothing is rolled back: the groups before the failing one keep what they were given,
// and the ones after it are untouched. The heap is stored before the group's Init runs, so that
// Init can find it on the group.
bool ParticleSet::Init(ParticleSet* set, IMemoryAllocator* allocator, EffectBlockHeader* heap) {
  for (uint32_t i = 0; i < set->CountC; ++i) {
    ParticleGroup* group = Group(set, i);
    group->Heap = heap;
    if (!OpsOf(group).Init(group, allocator)) return false;
  }
  return true;
}

void ParticleSet::Release(ParticleSet* set, IMemoryAllocator* allocator) {
  ForEachEmitter(set, [](ParticleEmitter* emitter) { ParticleEmitter::ReleaseShapeResources(emitter); });
  // The order matters: a group leaves the collision registry while its particles still exist, then
  // returns its storage, and loses its heap pointer last so that the pointer is still there during
  // Release.
  ForEachGroup(set, [&](ParticleGroup* group) {
    ParticleGroup::Unregister(group, true);
    OpsOf(group).Release(group, allocator);
    group->Heap = nullptr;
  });
}

void ParticleSet::Reset(ParticleSet* set) {
  if (set->Started == 0) set->Started = 1;
  ForEachEmitter(set, [](ParticleEmitter* emitter) { ParticleEmitter::Reset(emitter); });
  ForEachSpawner(set, [](ParticleSpawner* spawner) { ParticleSpawner::Reset(spawner); });
  ForEachGroup(set, [](ParticleGroup* group) { ParticleGroup::Reset(group); });
  ForEachField(set, [](ForceField* field) { ForceField::Reset(field); });
  ResetFade(set);
}

// The target must have room for TotalSize bytes and must not overlap the source. The self-relative
// links then lead to the copy's own elements, but absolute pointers still name what the source
// uses, so each list is put right below.
void ParticleSet::Clone(const ParticleSet* source, ParticleSet* target, CEffect* owner) {
  std::memcpy(static_cast<void*>(target), source, source->TotalSize);
  target->Owner = owner;
  ForEachEmitter(target, [](ParticleEmitter* emitter) {
    // The copied shapes hold the source's resources: the copy counts its own.
    ParticleEmitter::AcquireShapeResources(emitter);
    ParticleEmitter::Reset(emitter);
  });
  ForEachSpawner(target, [](ParticleSpawner* spawner) { ParticleSpawner::Reset(spawner); });
  ForEachGroup(target, [](ParticleGroup* group) {
    // The copied collision reference is the source's: the copy takes a use
    // of its own and its own registry entry, so that each releases its own.
    CEffectCollisionResource* resource = group->CollisionResource;
    // The reference is emptied before ClearRuntime and Reset so that neither finds the source's
    // resource or slot and gives up a use the copy does not hold. The saved pointer is handed back
    // last, once the group is in its reset state.
    group->CollisionResource = nullptr;
    group->CollisionSlot = -1;
    OpsOf(group).ClearRuntime(group);
    ParticleGroup::Reset(group);
    if (resource != nullptr) OpsOf(group).SetCollisionResource(group, resource);
  });
  ForEachField(target, [](ForceField* field) { ForceField::Reset(field); });
  ResetFade(target);
}

// ----------------------------------------------------------------- events ---

void ParticleSet::HandleEvent(ParticleSet* set, uint32_t code, uint64_t argument) {
  // Code 0x02009301 splits into index 2, selector 0x93 and sub-code 1, and reaches group 2. The
  // code is passed on whole, as the element decodes the sub-code itself. Since 255 means every
  // element, an element with index 255 cannot be addressed alone.
  const uint32_t index = code >> 24;
  switch ((code >> 8) & 0xFFu) {
    case kParticleSelectorEmitters:
      Address(index, set->CountA, [&](uint32_t i) { ParticleEmitter::HandleEvent(Emitter(set, i), code, argument); });
      break;
    case kParticleSelectorSpawners:
      Address(index, set->CountB,
              [&](uint32_t i) { ParticleSpawner::HandleEvent(Spawner(set, i), code, argument); });
      break;
    case kParticleSelectorGroups:
    case kParticleSelectorGroupsAndParticles:
      Address(index, set->CountC, [&](uint32_t i) {
        ParticleGroup* group = Group(set, i);
        OpsOf(group).HandleEvent(group, code, argument);
      });
      break;
    case kParticleSelectorForceFields:
      Address(index, set->CountD, [&](uint32_t i) { ForceFieldListEvent(Field(set, i), code, argument); });
      break;
    default:
      break;
  }
}

// --------------------------------------------------------------- stepping ---

void ParticleSet::UpdateFade(ParticleSet* set, float dt) {
  if (set->FadeActive == 0) return;
  set->FadeElapsed += dt;
  // The linear fade follows elapsed time: with a duration of 2 and 0.5 elapsed the factor is (2 -
  // 0.5) / 2 = 0.75. Once the duration is reached the factor is 0 and no division takes place.
  if (set->FadeMode == 1) {
    set->FadeFactor = set->FadeElapsed < set->FadeDuration
                          ? (set->FadeDuration - set->FadeElapsed) / set->FadeDuration
                          : 0.0f;
  } else {
    // Each step takes the share 3 * dt / duration of what is left: with dt 0.1 and duration 2, 15
    // percent. In small steps about 5 percent remains after one duration, and the end level is
    // reached after roughly 3.8 durations.
    set->FadeFactor = set->FadeFactor - dt * (3.0f * set->FadeFactor) / set->FadeDuration;
  }
  // The fade stays at its low level while anything still lives.
  if (set->FadeFactor < kFadeEndLevel && !IsAlive(set)) {
    ForEachGroup(set, [](ParticleGroup* group) { ParticleGroup::ReleaseStorage(group); });
    if (set->Owner != nullptr) set->Owner->SetActive(false);
    set->FadeActive = 0;
  }
}

void ParticleSet::AdvanceEmitterTransforms(ParticleSet* set, float dt) {
  CEffectContainer* group = set->Owner != nullptr ? set->Owner->GetOwnerGroup() : nullptr;
  ForEachEmitter(set, [&](ParticleEmitter* emitter) { ParticleEmitter::AdvanceTransform(emitter, group, dt); });
}

// Emitters and fields are brought up to date before the groups that may depend on them. The
// emitters step last, so particles they add are not advanced by the groups until the next step.
void ParticleSet::Step(ParticleSet* set, float dt) {
  UpdateFade(set, dt);
  AdvanceEmitterTransforms(set, dt);
  ForEachField(set, [&](ForceField* field) { ForceField::AdvanceKind(field, dt); });
  ForEachGroup(set, [&](ParticleGroup* group) { ParticleGroup::Advance(group, dt, true); });
  ForEachEmitter(set, [&](ParticleEmitter* emitter) { ParticleEmitter::Step(emitter, dt); });
}

// The steps run back to back within this call: 120 steps of 1/60 second bring the set 2 seconds
// forward, its fade included.
void ParticleSet::StepFixed(ParticleSet* set) {
  for (uint32_t i = 0; i < set->SubStepCount; ++i) Step(set, set->SubStepTime);
}

// StepParticles has to follow with the same dt to complete the step. Fade, transforms and fields
// advance here and not there, so they move once per step. Unlike in Step, the regions of all
// groups are done before any particle moves.
void ParticleSet::StepGroupsOnly(ParticleSet* set, float dt) {
  UpdateFade(set, dt);
  AdvanceEmitterTransforms(set, dt);
  ForEachField(set, [&](ForceField* field) { ForceField::AdvanceKind(field, dt); });
  ForEachGroup(set, [&](ParticleGroup* group) { OpsOf(group).StepRegion(group, dt); });
}

// The false flag keeps Advance from stepping the regions a second time after StepGroupsOnly.
void ParticleSet::StepParticles(ParticleSet* set, float dt) {
  ForEachGroup(set, [&](ParticleGroup* group) { ParticleGroup::Advance(group, dt, false); });
  ForEachEmitter(set, [&](ParticleEmitter* emitter) { ParticleEmitter::Step(emitter, dt); });
}

void ParticleSet::EmitByRate(ParticleSet* set, float dt) {
  ForEachEmitter(set, [&](ParticleEmitter* emitter) { ParticleEmitter::EmitByRate(emitter, dt); });
}

void ParticleSet::EmitOnRequest(ParticleSet* set, const EmitRequest* request) {
  // The pointer travels as an integer because Request also serves events, whose argument is a
  // 64-bit value. Request reads it before it returns, so the caller's record need not outlive this
  // call.
  ForEachSpawner(set, [&](ParticleSpawner* spawner) {
    ParticleSpawner::Request(spawner, reinterpret_cast<uintptr_t>(request));
  });
}

// ---------------------------------------------------------------- queries ---

void ParticleSet::Collect(ParticleSet* set, IEffectEngine* collector, CEffectCamera* camera) {
  ForEachGroup(set, [&](ParticleGroup* group) { OpsOf(group).CullAndCollect(group, collector, camera); });
}

void ParticleSet::CountParticles(ParticleSet* set, uint32_t* live, uint32_t* bytes) {
  ForEachGroup(set, [&](ParticleGroup* group) { ParticleGroup::CountParticles(group, live, bytes); });
}

// A living group keeps the set alive at any fade level, so particles already out can finish.
// Emitters are asked afterwards, and just while the fade is still high enough: in a linear fade of
// 2 seconds they stop counting about 2.4 milliseconds before its end.
bool ParticleSet::IsAlive(ParticleSet* set) {
  for (uint32_t i = 0; i < set->CountC; ++i) {
    ParticleGroup* group = Group(set, i);
    if (OpsOf(group).IsAlive(group)) return true;
  }
  if (set->FadeFactor < kEmitterAliveLevel) return false;
  for (uint32_t i = 0; i < set->CountA; ++i) {
    if (ParticleEmitter::IsAlive(Emitter(set, i))) return true;
  }
  return false;
}

}  // namespace hxgl
