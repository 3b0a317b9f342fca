#pragma once
// Nested particle groups (kinds 3 and 8): every particle is itself an
// emitter. A particle carries an attachment transform that follows its
// matrix; the group's nested emitters run once per particle and step and
// their spawners create particles in the group's child groups (ordinary
// groups of any kind), which hold the particle's transform as their owner.
// When a nested particle's record is freed its transform's state becomes 2
// (dying) and the children release the particles it owned.
//
// The nested record keeps the common header to byte 511; from byte 512 its
// own fields replace the common ones there (motion, operators, kill flags,
// region and collision information all lie elsewhere), so no common
// operation that reads those words may run on it: its row replaces each.
//
// Kind 3 particles carry no colour; kind 8 particles a quad-style command
// whose colour parameter events change.

#include <cstddef>
#include <cstdint>

#include "engine/effect/particle_group.h"

namespace hxgl {

struct AttachmentTransform;
struct ForceField;
struct ParticleSpawner;

inline constexpr uint32_t kNestedKind = 3;
inline constexpr uint32_t kNestedQuadKind = 8;
inline bool IsNestedKind(uint32_t kind) { return kind == kNestedKind || kind == kNestedQuadKind; }

// Kill flag of the nested kinds: a particle with no children and no
// emission left is freed whatever its age.
inline constexpr uint8_t kKillWhenIdle = 0x20;

// The nested group's own fields, record bytes 512..575.
struct NestedGroupFields {
  int32_t Motion;  // link: the motion node; 0 = none
  uint32_t OperatorCount;
  int32_t Operators;  // link: table of links to the parameter operators
  uint8_t KillFlags;
  uint8_t reserved525[3];
  int32_t Region;  // link: the region test record; 0 = none
  uint32_t reserved532;
  uint32_t NestedEmitterCount;
  uint32_t SpawnerCount;
  uint32_t ChildCount;
  uint32_t FieldCount;
  int32_t Emitters;  // link: table of links to NestedEmitter records
  int32_t Spawners;  // link: table of links to ParticleSpawner records
  int32_t Children;  // link: table of links to the child groups
  int32_t Fields;    // link: table of links to ForceField records
  int32_t CollisionInfo;  // link
  uint32_t CollisionWord;
};
inline constexpr uint32_t kNestedGroupFields = 512;
inline constexpr uint32_t kNestedGroupBytes = 576;
static_assert(sizeof(NestedGroupFields) == kNestedGroupBytes - kNestedGroupFields);
static_assert(offsetof(NestedGroupFields, KillFlags) == 524 - kNestedGroupFields);
static_assert(offsetof(NestedGroupFields, Region) == 528 - kNestedGroupFields);
static_assert(offsetof(NestedGroupFields, NestedEmitterCount) == 536 - kNestedGroupFields);
static_assert(offsetof(NestedGroupFields, Emitters) == 552 - kNestedGroupFields);
static_assert(offsetof(NestedGroupFields, CollisionInfo) == 568 - kNestedGroupFields);

inline NestedGroupFields* NestedFieldsOf(ParticleGroup* group) {
  return reinterpret_cast<NestedGroupFields*>(reinterpret_cast<uint8_t*>(group) + kNestedGroupFields);
}

// NestedEmitterFlags.
inline constexpr uint32_t kNestedRateMask = 0x7;
inline constexpr uint32_t kNestedRatePerSecond = 1;
inline constexpr uint32_t kNestedRatePerMeasure = 2;
inline constexpr uint32_t kNestedFaded = 0x20;
inline constexpr uint32_t kNestedSpread = 0x40;
inline constexpr uint32_t kNestedShapeRotation = 0x80;
inline constexpr uint32_t kNestedSpreadLate = 0x100;
inline constexpr uint32_t kNestedQuadState = 0x200;

// A nested emitter (effect data, used in place, at a multiple of 8).
struct NestedEmitter {
  uint32_t NodeWord;
  uint32_t Flags;
  uint32_t SpawnerCount;
  uint32_t StateIndex;  // the emission state it uses (kind 3 layout)
  int32_t Shape;        // link: its EmitterShape, in the particle's own space
  int32_t Spawners;     // link: table of links to ParticleSpawner records
  uint32_t reserved24;
  int32_t Group;        // link: the nested group that runs it
  Particle* Served;     // run time: the particle being served
};
static_assert(offsetof(NestedEmitter, Spawners) == 20);
static_assert(offsetof(NestedEmitter, Group) == 28);
static_assert(offsetof(NestedEmitter, Served) == 32);
inline constexpr uint32_t kNestedEmitterBytes = sizeof(NestedEmitter);

// Where the fields of a nested particle lie, by kind.
struct NestedLayout {
  uint32_t matrix;     // 64 bytes, position in row 3
  uint32_t transform;  // the AttachmentTransform up to its second source word
  uint32_t lifetime;
  uint32_t age;
  uint32_t states;  // first emission state: word, rate, accumulator
};
inline constexpr NestedLayout kNestedLayout = {32, 96, 324, 320, 332};
inline constexpr NestedLayout kNestedQuadLayout = {64, 144, 136, 140, 368};
inline constexpr uint32_t kNestedStateCountWord = 328;  // kind 3: m, the states the idle test covers
inline constexpr uint32_t kNestedStateBytes = 12;
// The transform's bytes a particle holds (through its second source word).
inline constexpr uint32_t kNestedTransformBytes = 224;
inline constexpr uint32_t kNestedTransformNodeWord = 224;
inline const NestedLayout& NestedLayoutOf(uint32_t kind) {
  return kind == kNestedQuadKind ? kNestedQuadLayout : kNestedLayout;
}
// The particle bytes of the transform's pointer words (sources A and B).
inline constexpr uint32_t kNestedTransformPointers = 208;
// The transform's head: node word, state and use count, the words the
// children read and count through their owner pointers.
inline constexpr uint32_t kNestedTransformHeadBytes = 16;

// The elements a nested group reaches.
NestedEmitter* NestedEmitterOf(ParticleGroup* group, uint32_t i);
ParticleSpawner* NestedSpawnerOf(ParticleGroup* group, uint32_t i);
ParticleGroup* NestedChildOf(ParticleGroup* group, uint32_t i);
ForceField* NestedFieldOf(ParticleGroup* group, uint32_t i);
AttachmentTransform* NestedTransformOf(ParticleGroup* group, Particle* particle);

// One nested emitter run for one particle over dt (the rate, the
// accumulator, the spawn frame, the emissions and the child spawns).
void RunNestedEmitter(ParticleGroup* group, Particle* particle, NestedEmitter* emitter, float dt);

// The kind operations of kinds 3 and 8.
void UpdateNestedParticle(ParticleGroup* group, Particle* particle, float dt);
void NestedHandleEvent(ParticleGroup* group, uint32_t code, uint64_t argument);
void BeginNestedGroup(ParticleGroup* group);
void AdvanceNestedGroup(ParticleGroup* group, float dt, bool withRegion);
void CullAndCollectNested(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera);
void NestedReleaseDetached(ParticleGroup* group);
void NestedRebindMotion(ParticleGroup* group);
void NestedRunReleaseProgram(ParticleGroup* group, Particle* particle);
void NestedMarkParticle(ParticleGroup* group, Particle* particle);
bool NestedIsAlive(ParticleGroup* group);
uint32_t NestedVerticesPerParticle(ParticleGroup* group);
uint8_t* NestedColourBytes(ParticleGroup* group, uint8_t* record);
uint8_t* NestedGetRegion(ParticleGroup* group);
uint8_t* NestedGetCollisionInfo(ParticleGroup* group);
int32_t NestedGetCollisionInfoWord(ParticleGroup* group);
bool InitNestedGroup(ParticleGroup* group, IMemoryAllocator* allocator);
void ReleaseNestedGroup(ParticleGroup* group, IMemoryAllocator* allocator);
void NestedStepRegion(ParticleGroup* group, float dt);
void NestedSetMeshContainer(ParticleGroup* group, CEffectMeshContainer* container);
void ClearNestedRuntime(ParticleGroup* group);
void NestedSetCollisionResource(ParticleGroup* group, CEffectCollisionResource* resource);
bool NestedIsCollisionActive(ParticleGroup* group);
void NestedSetCollisionArgA(ParticleGroup* group, uint64_t value);
void NestedSetCollisionArgB(ParticleGroup* group, uint64_t value);

// The group functions' nested parts: counting and storage release recurse
// into the children; a file's run-time words (spawner overrides, the
// children's callbacks and collision references) are cleared.
void CountNestedChildren(ParticleGroup* group, uint32_t* live, uint32_t* bytes);
void ReleaseNestedChildStorage(ParticleGroup* group);
void ForgetNestedFileReferences(ParticleGroup* group);

}  // namespace hxgl
