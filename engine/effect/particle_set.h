#pragma once
// ParticleSet: the particle block of a particle effect, copied from the
// effect file behind the particle effect's own object and used in place. It
// holds four lists of elements (particle emitters, spawners, groups and
// force fields), the fade-out state and the fixed-step settings.
//
// The elements of the four lists are not built yet: the effect file loader
// refuses any block with a non-empty list (IsListSupported), so every set
// that runs here is empty and its operations cover the set's own state (the
// fade-out and the owner's active bit).

#include <cstddef>
#include <cstdint>

#include "engine/effect/xf1g_records.h"

namespace hxgl {

class CEffect;
class IMemoryAllocator;
struct EffectBlockHeader;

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
  CEffect* Owner;  // written when the effect is built
  uint32_t SubStepCount;
  float SubStepTime;

  // Below this level a fade counts as run out.
  static constexpr float kFadeEndLevel = 1.1920929e-5f;
  // Emitters keep a set alive only while the level is at least this.
  static constexpr float kEmitterAliveLevel = 0.0011920929f;

  // Whether the elements of list 0..3 (A..D) can be run by this build.
  static bool IsListSupported(uint32_t list);

  // Started set; every element reset; fade elapsed 0, inactive, level 1.
  static void Reset(ParticleSet* set);
  // Gives every particle group its storage; false at the first that fails.
  static bool Init(ParticleSet* set, IMemoryAllocator* allocator, EffectBlockHeader* heap);
  // Returns every particle group's storage.
  static void Release(ParticleSet* set, IMemoryAllocator* allocator);
  // One step of dt: the fade update, then the elements.
  static void Step(ParticleSet* set, float dt);
  // SubStepCount steps of SubStepTime.
  static void StepFixed(ParticleSet* set);
  static bool IsAlive(const ParticleSet* set);

 private:
  static void UpdateFade(ParticleSet* set, float dt);
};
static_assert(sizeof(ParticleSet) == sizeof(Xf1gSetHeader));
static_assert(offsetof(ParticleSet, FadeActive) == offsetof(Xf1gSetHeader, fadeActive));
static_assert(offsetof(ParticleSet, Owner) == offsetof(Xf1gSetHeader, owner));
static_assert(offsetof(ParticleSet, SubStepCount) == offsetof(Xf1gSetHeader, subStepCount));

}  // namespace hxgl
