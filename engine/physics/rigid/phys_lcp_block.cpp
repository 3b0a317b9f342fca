/*
 * Builds and solves one block of contact pairs on private copies of its bodies' velocities.
 * CreateBlockBodyMap reserves the arrays, AddPairToBlock fills them pair by pair, and SetupBlock
 * sizes the work buffer from the result, which has to happen before any job runs. RunBlockJob then
 * loads the rows, seeds the biased pass or relaxes, depending on jobCode. Blocks exchange results
 * only through the owner's scene-wide velocity arrays: each relaxation gathers from them, sweeps
 * locally and scatters back.
 */
#include "engine/physics/rigid/phys_lcp_block.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/physics/rigid/phys_block_solver.h"
#include "engine/physics/rigid/phys_contact_graph.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_island.h"
#include "engine/physics/rigid/phys_scene.h"

namespace hxgl {

namespace {

constexpr float kBlockWarmCut = 1.4210855e-10f;
constexpr size_t kUsedVelocityBytes = 6 * sizeof(float);

// The scene-wide array of the block's current pass.
float* PassArray(const CPhysLcpBlock* block) {
  return block->biasedPass != 0 ? block->owner->BiasedVelocities() : block->owner->UnbiasedVelocities();
}

void AddScaledSix(float* record, float s, const float* response) {
  for (int32_t k = 0; k < 6; ++k) record[k] += s * response[k];
}

// Local records of dynamic bodies into `global`.
void ScatterInto(const CPhysLcpBlock* block, const float* local, float* global) {
  for (int32_t i = 0; i < block->nodes.count; ++i) {
    if (block->nodes.items[i]->dynamic == 0) continue;
    std::memcpy(global + kLcpVelocityStride * block->globalIndices.items[i], local + kLcpVelocityStride * i,
                kUsedVelocityBytes);
  }
}

}  // namespace

// --- 1. The block ---

CPhysLcpBlock::CPhysLcpBlock(int32_t waveNumber, int32_t index, PhysIslandSolver* solver,
                             IMemoryAllocator* blockAllocator)
    : CPhysLcpBase(blockAllocator), owner(solver), wave(waveNumber), indexInWave(index) {
  iterationCount = 10;
  warmStart = 1;
}

CPhysLcpBlock::~CPhysLcpBlock() {
  nodes.Free();
  entities.Free();
  globalIndices.Free();
  pairs.Free();
  entries.Free();
}

// --- 2. Building a block ---

bool CreateBlockBodyMap(CPhysLcpBlock* block) {
  // The entry estimate assumes three rows per contact point: a row limit of 300 reserves 110
  // entries. These are starting sizes, as AddPairToBlock reserves more when needed.
  return block->nodes.Reserve(kPhysBlockReservedBodies) && block->entities.Reserve(kPhysBlockReservedBodies) &&
         block->globalIndices.Reserve(kPhysBlockReservedBodies) && block->pairs.Reserve(kPhysBlockReservedPairs) &&
         block->entries.Reserve(block->owner->blockRowLimit / 3 + 10);
}

bool AddPairToBlock(CPhysLcpBlock* block, PhysGraphEdge* pair) {
  // Room for two new bodies, the pair and its entries is secured before anything is recorded, so a
  // refusal leaves the counts and the pair's assignment untouched.
  const int32_t bodies = block->nodes.count + 2;
  if (!block->nodes.Reserve(bodies) || !block->entities.Reserve(bodies) || !block->globalIndices.Reserve(bodies) ||
      !block->pairs.Reserve(block->pairs.count + 1) ||
      !block->entries.Reserve(block->entries.count + pair->constraintCount)) {
    return false;
  }
  const int32_t rows = PairRowCount(pair);
  // A pair larger than the limit would never fit anywhere: it takes an
  // empty block of its own.
  if (block->rowCount + rows > block->owner->blockRowLimit && block->rowCount > 0) return true;
  PhysGraphNode* ends[2] = {pair->nodeA, pair->nodeB};
  int32_t local[2] = {0, 0};
  for (int32_t k = 0; k < 2; ++k) {
    PhysGraphNode* node = ends[k];
    // The node itself records which block took it last and at which local index, so a body shared
    // by several pairs is added once. It remembers one block only, so going back to an earlier
    // block after another has claimed the node would add it there again.
    if (node->owningBlock != block) {
      node->owningBlock = block;
      node->blockLocalIndex = static_cast<int16_t>(block->nodes.count);
      block->nodes.items[block->nodes.count++] = node;
      block->entities.items[block->entities.count++] = node->entity;
      block->globalIndices.items[block->globalIndices.count++] = node->entity->globalBodyIndex;
      ++block->bodyCount;
    }
    local[k] = node->blockLocalIndex;
  }
  block->pairs.items[block->pairs.count++] = pair;
  // A pair without a first constraint adds no entries, whatever its constraintCount says.
  const int32_t points = pair->firstConstraint != nullptr ? pair->constraintCount : 0;
  PackPairEntries(pair, local[0], local[1], block->entries.items + block->entries.count);
  block->entries.count += points;
  block->constraintCount += points;
  block->rowCount += rows;
  --pair->nodeA->unassignedPairs;
  --pair->nodeB->unassignedPairs;
  pair->assigned = 1;
  --block->owner->unassignedPairCount;
  return true;
}

bool SetupBlock(CPhysLcpBlock* block) {
  // Clearing the pointer as well makes AllocateWork request a new block instead of carving the old
  // one again.
  if (block->buffer != nullptr) block->allocator->Free(block->buffer);
  block->buffer = nullptr;
  block->bufferCapacity = 0;
  int32_t rows = 0;
  for (int32_t k = 0; k < block->entries.count; ++k) rows += ConstraintRowCount(block->entries.items[k].constraint);
  block->rowCount = rows;
  block->constraintCount = block->entries.count;
  block->bodyCount = block->nodes.count;
  // Rounded up to a multiple of 4, so 5 bodies give 8.
  block->paddedBodyCount = (block->nodes.count + 3) & ~3;
  block->rowCursor = 0;
  return block->AllocateBlockWork();
}

void ShuffleBlockEntries(CPhysLcpBlock* block, CPhysScene* scene) {
  PhysArray<PhysIslandEntry>& entries = block->entries;
  for (int32_t j = 1; j < entries.count; ++j) {
    // The remainder is below j, so an entry never swaps with itself: at j = 2, r = 7 picks entry
    // 1. Rows are built in entry order, so a shuffle changes the sweep order only once the block
    // is loaded again.
    const int32_t r = scene->NextShuffleRandom();
    std::swap(entries.items[j], entries.items[r % j]);
  }
}

// --- 3. The block's work ---

void GatherBlockVelocities(CPhysLcpBlock* block) {
  float* local = block->PassVelocities();
  const float* global = PassArray(block);
  for (int32_t i = 0; i < block->nodes.count; ++i) {
    std::memcpy(local + kLcpVelocityStride * i, global + kLcpVelocityStride * block->globalIndices.items[i],
                kUsedVelocityBytes);
  }
}

void ScatterBlockVelocities(CPhysLcpBlock* block) { ScatterInto(block, block->PassVelocities(), PassArray(block)); }

void ApplyBlockWarmStart(CPhysLcpBlock* block) {
  // Gathering fills the array of the current pass while the loop adds to the biased one, so this
  // must run with biasedPass set. Starting from the shared values keeps what other blocks have
  // already added to the same bodies.
  GatherBlockVelocities(block);
  for (int32_t i = 0; i < block->rowCount; ++i) {
    const LcpRow& row = block->rows[i];
    float w = block->impulses[i];
    if (-kBlockWarmCut < w && w < kBlockWarmCut) w = 0.0f;
    AddScaledSix(block->BiasedVelocity(row.bodyA), w, row.response);
    AddScaledSix(block->BiasedVelocity(row.bodyB), w, row.response + 6);
  }
  ScatterBlockVelocities(block);
}

void IterateBlock(CPhysLcpBlock* block) {
  float* v = block->PassVelocities();
  GatherBlockVelocities(block);
  // Each row starts from its retained share: with D = 3 and cfm = 1 the retention is 0.75, so an
  // impulse of 4 enters as 3. The delta is still taken from the full 4.
  for (int32_t sweep = 0; sweep < block->iterationCount; ++sweep) SweepRows(block, v, true);
  ScatterBlockVelocities(block);
  // Both flags must be set before the last biased relaxation, or the unbiased array would not
  // receive this block's result.
  if (block->biasedPass != 0 && block->lastIteration != 0) {
    ScatterInto(block, block->biasedVelocities, block->owner->UnbiasedVelocities());
  }
}

void RunBlockJob(CPhysLcpBlock* block) {
  switch (block->jobCode) {
    case PHYS_JOB_LOAD_BLOCK:
      for (int32_t i = 0; i < block->nodes.count; ++i) {
        // The indices taken when the pairs were added are replaced by the entities' present ones,
        // since gather and scatter use them to address the scene-wide arrays.
        block->globalIndices.items[i] = block->entities.items[i]->globalBodyIndex;
      }
      LoadBodiesAndRows(block, block->View());
      break;
    case PHYS_JOB_START_BIASED:
      if (block->biasedPass == 0) break;
      if (block->warmStart != 0) {
        ApplyBlockWarmStart(block);
      } else {
        // Impulses and local velocities are zeroed together, and the scatter clears the scene-wide
        // records of the block's dynamic bodies too, so the first gather starts from zero for
        // them.
        std::fill(block->impulses, block->impulses + block->rowCount, 0.0f);
        std::fill(block->biasedVelocities, block->biasedVelocities + kLcpVelocityStride * block->bodyCount, 0.0f);
        ScatterBlockVelocities(block);
      }
      break;
    case PHYS_JOB_RELAX_BLOCK:
      IterateBlock(block);
      break;
    // Other codes, including the initial PHYS_JOB_NONE, do no work.
    default:
      break;
  }
}

}  // namespace hxgl
