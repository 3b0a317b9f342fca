#pragma once
// ParticleGroup: the element of a particle set (list C) that owns
// particles. The record is plain data inside the set's block; its
// behaviour comes from ParticleGroupOps[kind], one row of 28 operations per
// kind, so a block copied byte for byte works unchanged.
//
// Particles live in fixed-stride records of record pools (storage blocks)
// chained from FirstBlock: the first block comes from Init (a stand-alone
// pool) or from the effect heap at the first Spawn; Flags bits 7 and 8 let
// the chain grow. A particle's fields are found through SlotOffset; the
// init program (particle_init_program.h) lays a new particle out.
//
// Every row starts as the common row; each kind replaces some operations
// with its own (quads 0-2, nested groups 3 and 8, trails 4-6, meshes 7,
// chains 9, the parameter kinds 10 and 11). The effect file loader accepts
// kinds 0-11 and refuses any other.
//
// Sections: the record, the operation table, the group functions.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/effect/effect_record_pool.h"

namespace hxgl {

class CEffectCamera;
class CEffectCollisionResource;
class CEffectMeshContainer;
class IEffectEngine;
class IMemoryAllocator;
struct ParticleGroup;
struct ParticleSet;

// A particle: the pool's 32-byte record header (state word = the particle's
// flags, live-list links), then the kind's fields and the slot fields.
using Particle = EffectRecordHeader;

// Particle flags (the record state word at byte 6).
inline constexpr uint16_t kParticleMarked = 0x1;
inline constexpr uint16_t kParticleLive = 0x4;
inline constexpr uint16_t kParticleNoMotion = 0x10;
inline constexpr uint16_t kParticleDropProxy = 0x20;

// Group Flags.
inline constexpr uint32_t kGroupNoInheritedVelocity = 0x2;
inline constexpr uint32_t kGroupWasReset = 0x10;
inline constexpr uint32_t kGroupRunning = 0x20;
inline constexpr uint32_t kGroupDeferStorage = 0x40;
inline constexpr uint32_t kGroupGrowPools = 0x80;
inline constexpr uint32_t kGroupGrowHeap = 0x100;
// Motion nodes that place particles in a frame also scale their sizes.
inline constexpr uint32_t kGroupScaleFrameSizes = 0x10000;
inline constexpr uint32_t kGroupUnscaledSpawn = 0x20000;
inline constexpr uint32_t kGroupUnscaledOffset = 0x40000;

// KillFlags.
inline constexpr uint8_t kKillAtLifeEnd = 0x1;
inline constexpr uint8_t kKillWhenTransparent = 0x2;
inline constexpr uint8_t kKillOffScreen = 0x8;
inline constexpr uint8_t kKillByOwner = 0x10;

inline constexpr uint32_t kParticleSlotCount = 76;
inline constexpr uint32_t kParticleGroupKinds = 12;
inline constexpr uint32_t kParameterSlotCount = 34;

// Slots the group itself reads or writes.
enum PARTICLE_SLOT_ID : uint32_t {
  PARTICLE_SLOT_COLOUR = 1,
  PARTICLE_SLOT_MATRIX = 5,
  PARTICLE_SLOT_POSITION = 6,
  PARTICLE_SLOT_OWNER = 27,
  PARTICLE_SLOT_RED_LEVEL = 36,  // then green, blue, alpha
  PARTICLE_SLOT_RED_LEVEL_B = 51,
  PARTICLE_SLOT_SEED = 57,
  PARTICLE_SLOT_PROXY = 58,
  PARTICLE_SLOT_PROXY_A = 59,
  PARTICLE_SLOT_PROXY_B = 60,
};

// The byte of a colour word that holds channel 0..3 (red, green, blue,
// alpha).
inline constexpr uint32_t kColourChannelByte[4] = {2, 1, 0, 3};

// A particle's owner: a counted record (an attachment transform) with its
// 16-bit state at byte 4, its use count at byte 8 and its matrix at 16.
inline constexpr uint32_t kOwnerState = 4;
inline constexpr uint32_t kOwnerUseCount = 8;
inline constexpr uint32_t kOwnerMatrix = 16;

// Byte offsets in the particles of the quad kinds 0 and 1 (the common row).
inline constexpr uint32_t kParticleTextureWord = 44;
inline constexpr uint32_t kParticleTextureRect = 64;  // four floats
inline constexpr uint32_t kParticleFrameState = 96;   // start cell, frame, lifetime, age
inline constexpr uint32_t kParticleColour = 48;
inline constexpr uint32_t kParticleAlpha = 51;
inline constexpr uint32_t kParticleLifetime = 104;
inline constexpr uint32_t kParticleAge = 108;
// The common row touches particle bytes below this.
inline constexpr uint32_t kCommonParticleBytes = 112;

// The game's function run after the motion node's step.
using ParticleMotionCallback = void (*)(ParticleGroup* group, Particle* particle, float dt);

// ------------------------------------------------------------ the record ---

// The part common to every kind (bytes 0..559); each kind's own fields
// follow from byte 560.
struct ParticleGroup {
  uint32_t NodeWord;
  uint32_t Kind;  // 0..11, the row of ParticleGroupOps
  uint32_t Flags;
  uint32_t CapacityPerBlock;
  uint32_t CapacityScale;
  int32_t Template;     // link: the particle template, stride at +0
  int32_t SetHeader;    // link: the header of the set that holds the group
  int32_t InitProgram;  // link
  int32_t SlotOffset[kParticleSlotCount];  // -1: no such slot
  uint32_t TemplateGapStart;
  uint32_t TemplateGapSize;
  int32_t CollisionSlot;  // -1: not in the collision registry
  uint32_t reserved348;
  // Run-time references, each in an 8-byte slot.
  EffectBlockHeader* Heap;
  EffectRecordPool* FirstBlock;
  EffectRecordPool* CurrentBlock;
  uint32_t ResetWord;  // cleared by Reset
  uint32_t reserved380;
  ParticleMotionCallback MotionCallback;
  uint32_t MotionCallbackArgs[2];
  // Words 0, 2 and 3 of the parameter block of event sub-code 9, kept for
  // the game to read back; word 1 is not kept. The group never reads them.
  uint32_t ExtraArgs[4];
  CEffectCollisionResource* CollisionResource;
  uint64_t CollisionArgA;
  uint64_t CollisionArgB;
  uint8_t Runtime[56];  // bytes 440..495, the kinds' run-time words
  uint8_t reserved496[16];
  int32_t Appearance;  // link: the UV frame table; 0 = none
  int32_t Motion;      // link: the motion node; 0 = none
  uint32_t OperatorCount;
  int32_t Operators;  // link: table of links to the parameter operators
  uint8_t KillFlags;
  uint8_t reserved529[11];
  int32_t Region;         // link: the region test record; 0 = none
  int32_t CollisionInfo;  // link (kinds 3 and 8: their child count)
  uint8_t reserved548[12];

  // The group functions the set and the spawners call (see below).

  // A particle from the group's storage, laid out by the init program and
  // advanced by dt; null when no record can be had. `spawner` and `owner`
  // may be null; `owner` is a counted reference (use count at byte 8).
  static Particle* Spawn(ParticleGroup* group, void* spawner, const float* matrix, const float* position,
                         void* owner, float dt);
  // Kind operation 3 while running, then the storage shrink.
  static void Advance(ParticleGroup* group, float dt, bool withRegion);
  static void Reset(ParticleGroup* group);
  // Frees the chain from its first heap block on (a fade-out that ended).
  static void ReleaseStorage(ParticleGroup* group);
  // Owner use, proxy, then the record back to CurrentBlock.
  static void Kill(ParticleGroup* group, Particle* particle);
  static void Unregister(ParticleGroup* group, bool removeFromRegistry);
  static void CountParticles(ParticleGroup* group, uint32_t* live, uint32_t* bytes);
  static void CreateProxy(ParticleGroup* group, Particle* particle);
  static void UpdateProxy(ParticleGroup* group, Particle* particle);
};
static_assert(sizeof(ParticleGroup) == 560);
static_assert(offsetof(ParticleGroup, Template) == 20);
static_assert(offsetof(ParticleGroup, InitProgram) == 28);
static_assert(offsetof(ParticleGroup, SlotOffset) == 32);
static_assert(offsetof(ParticleGroup, TemplateGapStart) == 336);
static_assert(offsetof(ParticleGroup, CollisionSlot) == 344);
static_assert(offsetof(ParticleGroup, Heap) == 352);
static_assert(offsetof(ParticleGroup, FirstBlock) == 360);
static_assert(offsetof(ParticleGroup, CurrentBlock) == 368);
static_assert(offsetof(ParticleGroup, ResetWord) == 376);
static_assert(offsetof(ParticleGroup, MotionCallback) == 384);
static_assert(offsetof(ParticleGroup, MotionCallbackArgs) == 392);
static_assert(offsetof(ParticleGroup, ExtraArgs) == 400);
static_assert(offsetof(ParticleGroup, CollisionResource) == 416);
static_assert(offsetof(ParticleGroup, CollisionArgA) == 424);
static_assert(offsetof(ParticleGroup, CollisionArgB) == 432);
static_assert(offsetof(ParticleGroup, Runtime) == 440);
static_assert(offsetof(ParticleGroup, Appearance) == 512);
static_assert(offsetof(ParticleGroup, OperatorCount) == 520);
static_assert(offsetof(ParticleGroup, KillFlags) == 528);
static_assert(offsetof(ParticleGroup, Region) == 540);
static_assert(offsetof(ParticleGroup, CollisionInfo) == 544);

// Parameter id -> slot (-1: the id has no slot), ids 0..33.
extern const int32_t ParameterSlot[kParameterSlotCount];

// --------------------------------------------------- the operation table ---

struct ParticleGroupOpsRow {
  void (*UpdateParticle)(ParticleGroup* group, Particle* particle, float dt);             // 0
  void (*HandleEvent)(ParticleGroup* group, uint32_t code, uint64_t argument);           // 1
  void (*Begin)(ParticleGroup* group);                                                   // 2
  void (*Advance)(ParticleGroup* group, float dt, bool withRegion);                      // 3
  void (*CullAndCollect)(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera);  // 4
  void (*ReleaseDetached)(ParticleGroup* group);                                         // 5
  void (*RebindMotion)(ParticleGroup* group);                                            // 6
  void (*RunReleaseProgram)(ParticleGroup* group, Particle* particle);                   // 7
  void (*MarkParticle)(ParticleGroup* group, Particle* particle);                        // 8
  bool (*IsAlive)(ParticleGroup* group);                                                 // 9
  uint32_t (*VerticesPerParticle)(ParticleGroup* group);                                 // 10
  uint8_t* (*ColourBytes)(ParticleGroup* group, uint8_t* record);                        // 11
  uint8_t* (*GetRegion)(ParticleGroup* group);                                           // 12
  uint8_t* (*GetCollisionInfo)(ParticleGroup* group);                                    // 13
  int32_t (*GetCollisionInfoWord)(ParticleGroup* group);                                 // 14
  bool (*Init)(ParticleGroup* group, IMemoryAllocator* allocator);                       // 15
  void (*Release)(ParticleGroup* group, IMemoryAllocator* allocator);                    // 16
  void* (*SetDrawCallback)(ParticleGroup* group, void* list);                            // 17
  void (*StepRegion)(ParticleGroup* group, float dt);                                    // 18
  void (*SetMeshContainer)(ParticleGroup* group, CEffectMeshContainer* container);      // 19
  void (*ClearRuntime)(ParticleGroup* group);                                            // 20
  void (*SetCollisionResource)(ParticleGroup* group, CEffectCollisionResource* resource);  // 21
  bool (*IsCollisionActive)(ParticleGroup* group);                                       // 22
  void (*SetCollisionArgA)(ParticleGroup* group, uint64_t value);                        // 23
  void (*SetCollisionArgB)(ParticleGroup* group, uint64_t value);                        // 24
  bool (*Spare25)(ParticleGroup* group);                                                 // 25
  void* (*Spare26)(ParticleGroup* group, void* argument);                                // 26
  void (*Spare27)(ParticleGroup* group);                                                 // 27
};
static_assert(sizeof(ParticleGroupOpsRow) == 28 * sizeof(void*));

// By kind. Rows of kinds whose own operations are not built hold the
// common row.
extern const ParticleGroupOpsRow ParticleGroupOps[kParticleGroupKinds];
// The operations every kind starts from.
extern const ParticleGroupOpsRow kCommonParticleGroupOps;

inline const ParticleGroupOpsRow& OpsOf(const ParticleGroup* group) { return ParticleGroupOps[group->Kind]; }

// --------------------------------------------------- the group functions ---

// Particle and template fields lie at data-given offsets: read and written
// by copy, whatever their alignment.
inline float LoadFieldFloat(const uint8_t* at) {
  float value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}
inline void StoreFieldFloat(uint8_t* at, float value) { std::memcpy(at, &value, sizeof(value)); }
inline uint32_t LoadFieldWord(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}
inline void StoreFieldWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof(value)); }

// Where a group's slot, template and owning set lie.
uint8_t* SlotField(const ParticleGroup* group, Particle* particle, uint32_t slot);  // null: no slot
const uint8_t* TemplateOf(const ParticleGroup* group);
uint32_t StrideOf(const ParticleGroup* group);
// The template byte that holds the default of the slot at particle byte
// `offset`: past TemplateGapStart the template leaves TemplateGapSize bytes
// out.
uint32_t TemplateByteFor(const ParticleGroup* group, uint32_t offset);
ParticleSet* SetOf(const ParticleGroup* group);

// Every live-list particle of every block, the next one read before `visit`
// runs (it may kill the particle); CurrentBlock follows the walk and ends
// null.
template <typename Visit>
void ForEachParticle(ParticleGroup* group, Visit&& visit) {
  for (EffectRecordPool* pool = group->FirstBlock; pool != nullptr; pool = pool->Next()) {
    group->CurrentBlock = pool;
    for (Particle* particle = pool->UsedHead(); particle != nullptr;) {
      Particle* next = particle->next;
      visit(particle);
      particle = next;
    }
  }
  group->CurrentBlock = nullptr;
}

// The common particle step (age, kill rules, operators, motion, frame)
// for a layout whose frame state (start cell, frame, lifetime, age) lies
// at `frameState`.
void UpdateParticleAt(ParticleGroup* group, Particle* particle, float dt, uint32_t frameState);

// The storage and run-time words a copy of a group record must not share
// with its source (heap, blocks, reset word, run-time bytes 440..471 and
// 480..495): cleared.
void ClearRuntimeWords(ParticleGroup* group);

// Binds the motion node, sets the region up, binds the collision shape and
// begins and binds the parameter operators, from the group's own links or
// a nested record's moved copies of them.
void BeginGroupLinks(ParticleGroup* group, int32_t* motionLink, int32_t* regionLink, int32_t* collisionLink,
                     int32_t* operatorsLink, uint32_t operatorCount);



}  // namespace hxgl
