#pragma once
// StageModelSet: slot 5 of a stage set, the stage's models. So far it
// holds its own program-heap block with the binned heap over it and the
// swappable model list: the model records whose models the stage reloads
// in the background (a battle's banners and the model display's model),
// with the job that reloads each.
//
// The model entries, the texture list, the object texture table, the
// model data and the records' dynamic models, draw lists and texture
// overrides belong to the model readers and the stage's draw submission
// and join the set with them.
//
// Written on the stepping thread; the records' job handles under the stage
// lock (stage_job_queue.h), which the background reader's step also takes.

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"
#include "game/stage/stage_job_queue.h"

inline constexpr uint32_t kStageModelHeapBytes = 1572864;
inline constexpr int32_t kSwappableModelCount = 6;
inline constexpr int32_t kSwappableGroupWords = 45;

// Flag word bits of a swappable model record.
inline constexpr uint32_t kSwappableQueued = 0x1;   // its reload is queued
inline constexpr uint32_t kSwappableRequest = 0x2;  // a reload is asked for
inline constexpr uint32_t kSwappableLoaded = 0x8;   // the model display's model is in

struct SwappableModelRecord {
  // The screen frame count when the record was last used.
  uint32_t frameStamp = 0;
  int32_t target = -1;
  int32_t previous = -1;
  uint32_t jobHandle = kStageJobNone;
  uint32_t flags = 0;
};

struct SwappableModelList {
  int32_t groupWords[kSwappableGroupWords] = {};
  SwappableModelRecord* records = nullptr;
  int32_t count = 0;
};

struct StageModelSet {
  // The block (null while not prepared) and the heap over it.
  void* arena = nullptr;
  hxgl::CMemoryAllocator heap;
  // Null: the stage has no swappable models.
  SwappableModelList* swappable = nullptr;
};

// Before a load: ReleaseStageModelSet, then the set's block and heap, and
// the swappable model list with its six records when the stage asks for
// it: a battle stage (IsBattleStage), a screen that shows models without a
// stage, or game-mode flag 0x1000. False, with nothing held, when the
// program heap or the block has no room.
bool PrepareStageModelSet(StageModelSet* set);
// The swappable models released, then the heap detached and the block
// freed. Nothing for a set that was never prepared.
void ReleaseStageModelSet(StageModelSet* set);
// The list's records given back (on a preview screen or with game-mode
// flag 0x1000 only the first one was in use) and the list freed.
void ReleaseSwappableModels(StageModelSet* set);

// `count` records from the allocator, each as made (frame stamp 0, target
// and previous -1, no job, no flags); null when it has no room.
SwappableModelRecord* CreateSwappableModels(int32_t count, hxgl::IMemoryAllocator* allocator);
void DestroySwappableModels(SwappableModelRecord* records, hxgl::IMemoryAllocator* allocator);

// Under the stage lock, on a battle stage or a preview screen only: every
// record of the set's list that asks for a reload (flag bit 1), whose last
// job has left the queue and which was last used at least five screen
// frames ago gets its reload queued (QueueSwappableReload). True always.
bool RefreshStageObjectOwners(StageModelSet* set);
// The reload of one record: its target becomes its previous target, the
// target -1, the flag word kSwappableQueued, and a job of kind 2 carrying
// the previous target is queued, its handle stored. True when a job was
// queued (the record keeps its new state either way).
bool QueueSwappableReload(SwappableModelList* list, int32_t entry);
