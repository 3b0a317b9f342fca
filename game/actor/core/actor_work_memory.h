#pragma once
// The actor manager's work-memory block: the arena with the engine
// allocator laid over it, the pool of blocks the actors' model objects
// live in, the value cells, the scale groups and the value records, and
// the work-buffer set. Built once with the manager's set-up, emptied by
// its reset; nothing here is allocated per frame.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/core/memory/memory_allocator.h"
#include "game/actor/core/actor_pool.h"
#include "game/actor/core/actor_work_buffers.h"

struct ActorManager;

inline constexpr uint32_t kActorWorkArenaBytes = 2340896;
// The managed range leaves 64 bytes at the arena's start and 32 at its end.
inline constexpr uint32_t kActorWorkArenaHead = 64;
inline constexpr uint32_t kActorWorkArenaTail = 32;
inline constexpr uint32_t kActorBlockPoolCount = 2700;
inline constexpr uint32_t kActorBlockBytes = 112;  // the least block; see ActorBlockSize
inline constexpr int32_t kActorValueCellCount = 600;
inline constexpr int32_t kActorScaleCellCount = 1150;
inline constexpr int32_t kActorScaleGroupLimit = 20;
inline constexpr int32_t kActorScaleGroupCells = 110;
inline constexpr int32_t kActorScaleGroupRecordSize = 366;
inline constexpr int32_t kActorWorkWordCount = 20;

// A 16-byte value cell; (0, 0, 0, 1.0) when empty.
struct ActorValueCell {
  float values[4];
};

// A run of scale cells that hold one scale: the group's first cell, its
// value in percent, a word and the record size.
struct ActorScaleGroup {
  int32_t firstCell;
  int32_t value;
  int32_t word;
  int32_t recordSize;
};

struct ActorWorkMemory {
  uint8_t* arenaBlock = nullptr;  // the program heap's block (16-aligned); null without an arena
  hxgl::CMemoryAllocator allocator;
  ActorPool blockPool{};  // the model objects' blocks
  uint32_t blockSize = 0;
  uint8_t active = 0;
  ActorValueCell valueCells[kActorValueCellCount];
  ActorValueCell* valueCellTable[kActorValueCellCount] = {};
  hxgl::S_VECTOR4 scaleCells[kActorScaleCellCount];
  ActorScaleGroup scaleGroups[kActorScaleGroupLimit];
  int32_t scaleCellsInUse = 0;
  int32_t scaleGroupCount = 0;
  // c value records of 16 bytes; their user sets c before the set-up.
  ActorValueCell* valueRecords = nullptr;
  uint32_t valueRecordCount = 0;
  int32_t frameWords[kActorWorkWordCount] = {};  // -1 at each frame's start
  ActorWorkBufferSet workBuffers;
};

// The block's state when the manager is constructed: empty cells, scale
// cells (1, 1, 1, 1), groups (-1, 100, -1, 0), the work-buffer set
// released.
void ConstructActorWorkMemory(ActorWorkMemory* block);
// The bytes of a model-object block: the largest model object, at least
// the least block, a multiple of 16.
uint32_t ActorBlockSize();
// The manager's set-up step, after the actor pools: the arena (none when
// the program heap has less than the arena free), the allocator over it,
// the block pool (the release queue takes its free blocks) and the active
// flag, the value-cell table, the nine scale groups, the value records and
// the render state's frame slots. False when the arena, the pool or the
// records could not be had.
bool SetUpActorWorkMemory(ActorManager* manager);
// The manager's reset step: the release queue is flushed, the arena, the
// pool and the value records go back to the program heap, the operation
// value pool, the cells, the groups and the drawable list are emptied.
void ResetActorWorkMemory(ActorManager* manager);

// The free room the work memory must have, beyond this many bytes, before
// an actor short of memory may have its model objects made.
inline constexpr uint32_t kModelMemoryRoom = 0x24000;
// Whether the work memory's allocator has more than kModelMemoryRoom bytes
// free; false for a null manager (exactly that many is short).
bool HasModelMemoryRoom(ActorManager* manager);

// The manager's work-buffer set, set up and handed to the model command
// scheduler; and given back (the scheduler then has no channel).
bool StartActorWorkBuffers(ActorManager* manager);
void StopActorWorkBuffers(ActorManager* manager);
