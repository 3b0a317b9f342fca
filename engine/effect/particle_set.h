#pragma once
// ParticleSet: the particle block of a particle effect, copied from the
// effect file behind the particle effect's own object and used in place. It
// holds four lists of elements (A particle emitters, B spawners, C particle
// groups, D force fields), the fade-out state and the fixed-step settings,
// and is the one place through which the effect reaches its elements.
//
// Every link inside the block is self-relative, so a copy works at its new
// address.

#include <cstddef>
#include <cstdint>

#include "engine/effect/effect_link.h"
#include "engine/effect/xf1g_records.h"

namespace hxgl {

class CEffect;
class CEffectCamera;
class IEffectEngine;
class IMemoryAllocator;
struct EffectBlockHeader;
struct EmitRequest;
struct ForceField;
struct ParticleEmitter;
struct ParticleGroup;
struct ParticleSpawner;

enum PARTICLE_LIST_ID : uint32_t {
  PARTICLE_LIST_EMITTERS,
  PARTICLE_LIST_SPAWNERS,
  PARTICLE_LIST_GROUPS,
  PARTICLE_LIST_FORCE_FIELDS,
};

// Event code: element index in bits 24..31 (255 every element), list
// selector in bits 8..15, sub-code in bits 0..7.
inline constexpr uint32_t kParticleEventAllElements = 0xFF;
inline constexpr uint32_t kParticleSelectorEmitters = 0x91;
inline constexpr uint32_t kParticleSelectorSpawners = 0x92;
inline constexpr uint32_t kParticleSelectorGroups = 0x93;
inline constexpr uint32_t kParticleSelectorForceFields = 0x94;
// Groups again; their particles take parameter changes too.
inline constexpr uint32_t kParticleSelectorGroupsAndParticles = 0x95;

// Runs `one` on element `index` of a list of `count`, or on every element
// for index 255; an index past the count reaches nothing.
template <typename One>
void AddressParticleElements(uint32_t index, uint32_t count, One&& one) {
  if (index == kParticleEventAllElements) {
    for (uint32_t i = 0; i < count; ++i) one(i);
  } else if (index < count) {
    one(index);
  }
}

struct ForceField;
// An event for one force field of a list: addressed alone it takes the
// event; addressed with every element only a reset (sub-code 1) or a
// parameter change (6) for a field whose parameter is not fixed.
void ForceFieldListEvent(ForceField* field, uint32_t code, uint64_t argument);

struct ParticleSet {
  uint32_t TotalSize;
  uint32_t Started;
  uint32_t CountA;  // particle emitters
  uint32_t CountB;  // particle spawners
  uint32_t CountC;  // particle groups
  uint32_t CountD;  // force fields
  int32_t TableA;
  int32_t TableB;
  int32_t TableC;
  int32_t TableD;
  uint16_t FadeActive;
  uint16_t FadeMode;  // 0 none, 1 linear, other proportional
  float FadeDuration;
  float FadeElapsed;
  float FadeFactor;
  CEffect* Owner;  // written when the effect is built or cloned
  uint32_t SubStepCount;
  float SubStepTime;

  // Below this level a fade counts as run out.
  static constexpr float kFadeEndLevel = 1.1920929e-5f;
  // Emitters keep a set alive only while the level is at least this.
  static constexpr float kEmitterAliveLevel = 0.0011920929f;

  static ParticleEmitter* Emitter(ParticleSet* set, uint32_t i) { return ListElement<ParticleEmitter>(&set->TableA, i); }
  static ParticleSpawner* Spawner(ParticleSet* set, uint32_t i) { return ListElement<ParticleSpawner>(&set->TableB, i); }
  static ParticleGroup* Group(ParticleSet* set, uint32_t i) { return ListElement<ParticleGroup>(&set->TableC, i); }
  static ForceField* Field(ParticleSet* set, uint32_t i) { return ListElement<ForceField>(&set->TableD, i); }

  // Run-time references a block copied from the file may hold as bytes are
  // cleared before the set is first used.
  static void ForgetFileReferences(ParticleSet* set);
  // The attached points the set's emitters hold in their shapes and
  // templates: the words the effect reserves for them.
  static uint32_t CountAttachedPoints(ParticleSet* set);
  // Gives every particle group the heap and its storage; false at the first
  // group that fails.
  static bool Init(ParticleSet* set, IMemoryAllocator* allocator, EffectBlockHeader* heap);
  // Withdraws every group from collisions and returns its storage.
  static void Release(ParticleSet* set, IMemoryAllocator* allocator);
  // Started set; every element reset; fade elapsed 0, inactive, level 1.
  static void Reset(ParticleSet* set);
  // Copies `source` into `target` (TotalSize bytes) owned by `owner`, with
  // every element reset and no particle storage shared.
  static void Clone(const ParticleSet* source, ParticleSet* target, CEffect* owner);
  static void HandleEvent(ParticleSet* set, uint32_t code, uint64_t argument);
  // The most fixed steps a set may ask of StepFixed: a minute of warm-up at
  // sixty steps a second. The loader refuses more, so a start cannot be
  // held for hours by one file.
  static constexpr uint32_t kMaxFixedSteps = 3600;
  // SubStepCount steps of SubStepTime.
  static void StepFixed(ParticleSet* set);
  // Fade, emitter transforms, force fields, groups (with their regions),
  // then the emitters.
  static void Step(ParticleSet* set, float dt);
  // The first phase of a step on the work channels: fade, emitter
  // transforms, force fields and the groups' regions; no particle moves.
  static void StepGroupsOnly(ParticleSet* set, float dt);
  // The second phase: the groups without their regions, then the emitters.
  static void StepParticles(ParticleSet* set, float dt);
  static void Collect(ParticleSet* set, IEffectEngine* collector, CEffectCamera* camera);
  static void CountParticles(ParticleSet* set, uint32_t* live, uint32_t* bytes);
  static void EmitByRate(ParticleSet* set, float dt);
  static void EmitOnRequest(ParticleSet* set, const EmitRequest* request);
  static bool IsAlive(ParticleSet* set);

  template <typename Visit>
  static void ForEachGroup(ParticleSet* set, Visit&& visit) {
    for (uint32_t i = 0; i < set->CountC; ++i) visit(Group(set, i));
  }

 private:
  static void UpdateFade(ParticleSet* set, float dt);
  static void AdvanceEmitterTransforms(ParticleSet* set, float dt);
};
static_assert(sizeof(ParticleSet) == sizeof(Xf1gSetHeader));
static_assert(offsetof(ParticleSet, FadeActive) == offsetof(Xf1gSetHeader, fadeActive));
static_assert(offsetof(ParticleSet, Owner) == offsetof(Xf1gSetHeader, owner));
static_assert(offsetof(ParticleSet, SubStepCount) == offsetof(Xf1gSetHeader, subStepCount));

}  // namespace hxgl
