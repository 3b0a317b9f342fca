#pragma once
// hxgl::CPhysLcpBlock: one block of the parallel solver: a few contact
// pairs whose dynamic bodies no other block of the same wave touches. It
// solves its rows with the island solver's row layout on local copies of
// its bodies' velocities, gathered from and scattered back to the island
// solver's scene-wide velocity arrays (by the bodies' global indices).
//
//   1. Job codes and the block.
//   2. Building a block.
//   3. The block's work: gather, scatter, warm start, relaxation.

#include <cstdint>

#include "engine/physics/rigid/phys_array.h"
#include "engine/physics/rigid/phys_lcp.h"

namespace hxgl {

class CPhysEntity;
class CPhysScene;
struct PhysGraphEdge;
struct PhysGraphNode;
struct PhysIslandSolver;

// --- 1. Job codes and the block ---

enum PHYS_BLOCK_JOB_ID : int32_t {
  PHYS_JOB_LOAD_BLOCK = 0,    // the block's rows built
  PHYS_JOB_START_BIASED = 1,  // the biased pass's starting velocities
  PHYS_JOB_RELAX_BLOCK = 2,   // one relaxation of the block's rows
  PHYS_JOB_NONE = 5,          // the code of a block just made
};

inline constexpr int32_t kPhysBlockReservedBodies = 100;
inline constexpr int32_t kPhysBlockReservedPairs = 200;

class CPhysLcpBlock : public CPhysLcpBase {
 public:
  CPhysLcpBlock(int32_t wave, int32_t indexInWave, PhysIslandSolver* owner, IMemoryAllocator* allocator);
  // Frees the body map and the entries (the base frees the work buffer).
  ~CPhysLcpBlock() override;

  PhysIslandSolver* owner;
  int32_t jobCode = PHYS_JOB_NONE;
  int32_t wave;
  int32_t indexInWave;
  int32_t paddedBodyCount = 0;
  // The body map: the block's body nodes in local order, their entities
  // (as the row builders read them) and global indices, and its pairs.
  PhysArray<PhysGraphNode*> nodes;
  PhysArray<CPhysEntity*> entities;
  PhysArray<int32_t> globalIndices;
  PhysArray<PhysGraphEdge*> pairs;
  // One entry per constraint point, with block-local body indices.
  PhysArray<PhysIslandEntry> entries;

  // The work buffer for the block's counts.
  bool AllocateBlockWork() { return AllocateWork(rowCount, bodyCount, constraintCount); }
  PhysSolverIsland View() const { return {entities.items, entities.count, entries.items, entries.count}; }
};

// --- 2. Building a block ---

// Reserves the body map (100 bodies, 200 pairs) and the entries (the row
// limit / 3 + 10); false when refused.
bool CreateBlockBodyMap(CPhysLcpBlock* block);
// Places the pair in the block unless it would pass the row limit; a pair
// larger than the limit still goes into an empty block, so that every pair
// can be placed. False only when the body map cannot grow.
bool AddPairToBlock(CPhysLcpBlock* block, PhysGraphEdge* pair);
// Sizes and allocates the work buffer (the previous one freed); false when
// refused.
bool SetupBlock(CPhysLcpBlock* block);
// Swaps entry j with entry (r mod j) for j = 1 .. count - 1, r from the
// scene's generator.
void ShuffleBlockEntries(CPhysLcpBlock* block, CPhysScene* scene);

// --- 3. The block's work ---

// The six used floats of each body between the local array of the current
// pass and the scene-wide array of the same pass. Scatter writes dynamic
// bodies only: blocks of one wave may share a static body.
void GatherBlockVelocities(CPhysLcpBlock* block);
void ScatterBlockVelocities(CPhysLcpBlock* block);
// Gather, add the full stored impulse of every row, scatter.
void ApplyBlockWarmStart(CPhysLcpBlock* block);
// Gather, iteration count sweeps that keep the rows' retention share of
// their impulses, scatter; at the end of the biased pass the result also
// starts the unbiased pass.
void IterateBlock(CPhysLcpBlock* block);
// What a solver worker does with a block: its job code decides.
void RunBlockJob(CPhysLcpBlock* block);

}  // namespace hxgl
