#pragma once
// ActorManager: the one object that owns every actor of the running 3D
// scene: the table of 1,803 actor slots that the whole game reads, the
// eleven pools, the lists the frame phases walk, the spawn queues, the
// deferred-deletion table, the pair registry, the lock and the embedded
// blocks of the other actor parts.
//
// Sections: the embedded blocks, the manager, the actor system's globals,
// life cycle, lists and queues, handles and deletion.
//
// The table, the generations and the lock are a shared contract: the code
// above reads them directly by actor index. Everything runs on the thread
// that steps the scene except the parallel passes' actor steps, which write
// only per-lane tables or go through the manager lock.

#include <atomic>
#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/memory_allocator.h"
#include "game/actor/core/act_act_seq_base.h"
#include "game/actor/core/actor_contact_lists.h"
#include "game/actor/core/actor_draw_set.h"
#include "game/actor/core/actor_event_lists.h"
#include "game/actor/core/actor_frame_block.h"
#include "game/actor/core/actor_link.h"
#include "game/actor/core/actor_link_table.h"
#include "game/actor/core/fb_ik_pool.h"
#include "game/actor/core/fb_ik_work_area.h"
#include "game/actor/core/actor_timed_effects.h"
#include "game/actor/core/actor_work_memory.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/core/player_link_records.h"
#include "game/actor/core/unit_group_block.h"
#include "game/actor/core/actor_watch_list.h"
#include "game/actor/core/actor_bucket_lists.h"
#include "game/actor/core/actor_mark_drops.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_pool.h"
#include "game/actor/core/actor_pose_slots.h"
#include "game/actor/core/actor_rope_pool.h"
#include "game/actor/core/adjust_delta_slots.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/spawn_request.h"

class CActDataBase;

inline constexpr int32_t kActorSlotCount = 1803;
inline constexpr int32_t kLastActorIndex = kActorSlotCount - 1;
inline constexpr int32_t kUnitActorLimit = 150;  // indices below are unit actors
inline constexpr int32_t kActorCategoryCount = 4;
inline constexpr int32_t kCategoryListLimits[kActorCategoryCount] = {300, 105, 172, 1226};
inline constexpr int32_t kUnitListLimit = 300;
inline constexpr int32_t kSpawnQueueCapacity = 127;
inline constexpr int32_t kObjectSpawnQueueCapacity = 100;
inline constexpr int32_t kStageIdCount = 20;
inline constexpr int32_t kStageIdEmpty = 0x10000;
inline constexpr int32_t kPassBucketCount = 5;
inline constexpr int32_t kTraceGroupCount = 2;
inline constexpr int32_t kTraceRecordCount = 20;
inline constexpr uint32_t kAddedStateBlocks = 300;
// A shot's do-not-hit row: one bit per actor index 0..159.
inline constexpr int32_t kExclusionRowWords = 5;
// The shots' actor indices; one bit per shot index that registered its
// owner.
inline constexpr int32_t kFirstShotIndex = 1252;
inline constexpr int32_t kLastShotIndex = 1701;
inline constexpr int32_t kOwnedShotWords = 8;

// ------------------------------------------------------- the embedded blocks

// A trace sample of the action code; valid while word 4 is 0..4,499.
struct TraceRecord {
  int32_t words[6];
};

// One pass bucket's job record.
struct PassBucketHeader {
  int32_t count;
  int32_t job;  // -1: none
};

// ---------------------------------------------------------------- the manager

struct ActorManager {
  ActorManager();
  ~ActorManager();
  ActorManager(const ActorManager&) = delete;
  ActorManager& operator=(const ActorManager&) = delete;

  ActorPool pools[kActorPoolCount];                          // 1
  uint32_t poolBlockSizes[kActorPoolCount];                  // 2
  CActDataBase* actors[kActorSlotCount];                     // 3
  CActDataBase* registered[kActorSlotCount + 1];             // 4
  CActDataBase* category0[301];                              // 5
  CActDataBase* category1[106];
  CActDataBase* category2[173];
  CActDataBase* category3[1227];
  CActDataBase* deferredDeletions[kActorSlotCount + 1];      // 6
  CActDataBase* unitActors[kUnitListLimit + 1];              // 7
  ActorIndexRing indexRings[kActorIndexRingCount];           // 8
  uint16_t holdFlags[kActorSlotCount];                       // 9
  uint8_t generations[kActorSlotCount];                      // 10
  uint8_t unitListFreeze;                                    // 11
  SpawnRequest spawnQueue[kSpawnQueueCapacity];              // 12
  int32_t spawnCount;
  ObjectSpawnRequest objectSpawnQueue[kObjectSpawnQueueCapacity];  // 13
  int32_t objectSpawnCount;
  int32_t stageIds[kStageIdCount];                           // 14
  float stageIdTimers[kStageIdCount];
  CActDataBase* passBuckets[kPassBucketCount][kActorSlotCount + 1];  // 15
  PassBucketHeader passHeaders[kPassBucketCount];
  hxgl::CDX9CriticalSection* lock;                           // 16
  uint32_t blowCounter;                                      // 17
  TraceRecord traceRecords[kTraceGroupCount][kTraceRecordCount];  // 18
  uint8_t traceWritten[kTraceGroupCount];
  std::atomic<uint8_t> passRunning;  // read by the lanes' threads
  // The model data's own allocator; nothing in the actor system lays it
  // over an arena yet, so it stays not set up and every request fails.
  hxgl::CMemoryAllocator modelDataAllocator;                 // 19
  ModelObjectReleaseQueue releaseQueue;                      // 20: in the work memory
  ActorWorkMemory workMemory;                                // 20
  ActorDrawSet drawSet;                                      // 21
  ActorPairRegistry pairs;                                   // 22
  // 23: the rig block's context lives in `frame.rig`, its frame records
  // in `frame.damageRecords`.
  FbIkWorkArea fbIk;                                         // 24
  FbIkPool fbIkPool;  // lends the trees and the work area's poses
  ActorContactLists contacts;                                // 25
  ActorPool addedStatePool;                                  // 26
  uint32_t addedStateBlockSize;
  hxgl::CDX9CriticalSection* addedStateLock;
  ActorTimedEffects timedEffects;                            // 27
  PlayerLinkRecords playerLinks;                             // 28
  // The summon area's links of spawned actors to their owners, under the
  // manager's lock.
  ActorLinkTable links;
  UnitGroupBlock unitGroups;                                 // 29
  CActActSeqBase* actionSequences[3];                        // 30: null-terminated, two at most
  // Two sequences of each kind, built in this storage when the manager is
  // made (through the services' constructActionSequence) and destroyed in
  // place with it; null where none was built.
  alignas(16) uint8_t actionSequenceStorage[kActSeqCount][kActSeqStorageBytes];
  CActActSeqBase* actionSequenceObjects[kActSeqCount];
  // The frame phases' own state: frame index, drawables, model scheduler,
  // pass jobs, damage frame records, rig join, follow lights.
  ActorFrameBlock frame;
  // The attachment rotations of the frame (AddActorAttachment); the frame
  // phases empty it.
  ActorOperationPool operations;
  // Actors the battle watches, appended by the actions' node entries.
  ActorWatchList watchList;
  // Other actors' mark drops asked for during the action pass.
  ActorMarkDrops markDrops;
  // The shots' exclusion rows: per actor index the actors the shot there
  // may not hit, each row written only by its own shot during the action
  // pass and read by the damage code after it. The owner table: the
  // owner's actor index per shot index (-1 none), and the bit set of the
  // shots that registered one, set from the parallel pass. A slot's
  // entries are cleared when its actor is released.
  uint32_t exclusionRows[kActorSlotCount][kExclusionRowWords];
  int16_t shotOwners[kActorSlotCount];
  std::atomic<uint64_t> ownedShots[kOwnedShotWords];
  // The actions' events, the player markers and the bucket notices.
  ActorEventLists events;
  // The weapon ropes' previous-frame poses.
  ActorRopePool ropes;
  // The parked, frozen and pair-event lists of the five pass buckets.
  ActorBucketLists bucketLists;
  // The frame's actor bit set: bit i of word i / 32 for the actor indices
  // 0..149 the collision hand-over marks, set from the parallel pass.
  std::atomic<uint32_t> frameActorBits[5];
  // The pose adjusters' pose-difference slots.
  AdjustDeltaSlots deltaSlots;
  // The copy actors' stored poses.
  ActorPoseSlots poseSlots;

  CActDataBase** CategoryList(int32_t category);
};

// ------------------------------------------------- the actor system's globals

// The actor system's per-scene globals besides the manager.
struct ActorSystemGlobals {
  std::atomic<uint32_t> requestedFlags{0};  // SetActorFlags / ClearActorFlags
  std::atomic<uint32_t> frameFlags{0};      // copied from requestedFlags each frame
  std::atomic<uint8_t> modeFourRequest{0};  // asks for flag 0x4 at the next set-up
  std::atomic<uint8_t> viewActive[2]{};
  uint64_t frameCounter = 0;
  float clock = 0.0f;
  float stepFactor = 1.0f;
  float previousStepFactor = 1.0f;
  float requestedStepFactor = 1.0f;
  std::atomic<uint8_t> latch{0};  // SetActorFrameLatch; cleared by ResetActorFrameGlobals
};
ActorSystemGlobals& GetActorSystemGlobals();
// The frame's step in ticks: the ticks per frame times the step factor.
float ActorFrameStep();

// The scene bits of the actor flag word, chosen when a scene is set up.
inline constexpr uint32_t kActorModeBattle = 0x1;
inline constexpr uint32_t kActorModeEvent = 0x2;        // event and talk scenes
inline constexpr uint32_t kActorModeGallery = 0x4;      // the gallery's model display
inline constexpr uint32_t kActorModeEditGallery = 0x8;  // the edit screens' model display

// The requested actor flag word, which BeginActorFrame makes the frame's.
void SetActorFlags(uint32_t bits);
void ClearActorFlags(uint32_t bits);
// True when the frame's flag word has any of the bits.
bool TestActorFlags(uint32_t bits);
void SetActorFrameLatch();
// Every global to its start value: step factors 1.0, counters, clock and
// flag words 0, view bytes 0, latch clear.
void ResetActorFrameGlobals();

// The global manager pointer; null before CreateActorManager and after
// DestroyActorSystem.
ActorManager* GetActorManager();

// The actor in slot `index` of `manager`; null for no manager, an index
// outside 0..kLastActorIndex or an empty slot.
inline CActDataBase* ActorAtIndex(const ActorManager* manager, int32_t index) {
  if (manager == nullptr || index < 0 || index > kLastActorIndex) return nullptr;
  return manager->actors[index];
}

// The current screen's frame count (0 when none is current).
uint64_t GetSharedFrameCounter();

// ------------------------------------------------------------------ life cycle

// Allocates and constructs the manager on the program heap when the heap
// has room for it, and stores it in the global pointer; null (stored too)
// when it has not.
ActorManager* CreateActorManager();
// Builds the pools, rings and lock, the pair pool, the added-state pool and
// its lock, and the unit group block. False when a buffer could not be had
// (what was built stays; the reset frees it).
bool SetUpActorManager(ActorManager* manager);
// Computes the actor flag word of the scene being set up.
void SelectActorMode();
// The per-frame globals: step factor, flag word, view bytes.
void BeginActorFrame();
// Resets the loader, the resource set and the manager; the manager's actors
// are destroyed first. Returns 0.
int32_t ResetActorSystem();
// Takes every actor and pair out of play and releases queued resources;
// the spawn queues stay.
void FlushActorSystem();
// Destroys the loader and the manager and clears both pointers.
void DestroyActorSystem();

// ------------------------------------------------------------ lists and queues

void RegisterActor(ActorManager* manager, int32_t category, CActDataBase* actor);
void UnregisterActor(int32_t category, CActDataBase* actor, ActorManager* manager);
// Also known as DrainDeferredDeletions.
void ProcessDeferredDeletions(ActorManager* manager);
void DestroyAllActors(ActorManager* manager);
void DestroyActorNow(CActDataBase* actor, ActorManager* manager);
void RemoveFromUnitList(CActDataBase* actor);
void SetUnitActorHoldFlags(ActorManager* manager, uint16_t bits);
void ClearSpawnQueues(ActorManager* manager);
void ClearAllActors();
void AppendSpawnRequest(ActorManager* manager, const SpawnRequest& request);
void AppendObjectSpawnRequest(ActorManager* manager, const ObjectSpawnRequest& request);
// Puts the handle into the first free of the 20 effect slots with 120.0
// frames to run, under the manager's lock (the action pass calls it from
// every bucket); a full table drops it.
void StoreStageId(ActorManager* manager, int32_t id);
void StoreTraceRecord(int32_t group, const TraceRecord& record, ActorManager* manager);
bool ReadTraceRecord(int32_t group, int32_t entry, const ActorManager* manager, TraceRecord* out);

// For the first running sequence whose actor is on `side` (0: status flag
// 0x1, 1: flag 0x2) calls its OnEnd with `out`; nothing when none is.
void CallSideActionSequence(CActActSeqBase* const* list, int32_t side, hxgl::S_VECTOR4* out);

// Returns an index to its pool's ring by the kind's pool; indices outside
// the ring's range (pool 1: 150-153, pool 0: all) are not entered.
void ReturnActorIndex(ActorManager* manager, int32_t kind, int32_t index);
// A refused spawn's index goes back to its ring only while its slot is still
// empty: an index whose slot is taken belongs to that actor.
void ReturnRefusedIndex(ActorManager* manager, int32_t kind, int32_t index);

// --------------------------------------------------------- handles and deletion

// generation << 24 | index; -1 for an actor whose index is not 0..1,802.
uint32_t MakeActorHandle(const CActDataBase* actor);
// The form that writes the handle and the actor into a caller's record.
void MakeActorHandle(CActDataBase* actor, ActorLink* out);
bool IsActorHandleAlive(uint32_t handle);
// Clears a link whose actor is set and whose handle has died.
void ValidateOwnerLink(ActorLink* link);
// The shot tables' entries of a slot being released: its exclusion row, its
// owner (-1) and, for a shot index, its owned bit; the next actor in the
// slot inherits none of them. Nothing for an index outside the table.
void ClearShotTableEntries(ActorManager* manager, int32_t index);
// Queues the actor in the deferred-deletion table under the manager lock and
// marks it 0xD484. An actor already queued (0x4, or the unlocked mark) is
// left alone.
void QueueActorDeletion(CActDataBase* actor, ActorManager* manager);
// The lock-free form for serial callers: marks 0xD480 and second word 0x8.
void QueueActorDeletionUnlocked(CActDataBase* actor, ActorManager* manager);
// Starts a new actor (also known as SetupActorModules): slot 1 of the
// Status, Position, Action, Collision, Input, Model, Motion, Effect and
// Behavior modules in this order, then the Action module places itself
// with the Position module.
void StartActorModules(CActDataBase* actor);
