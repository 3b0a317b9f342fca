#pragma once
// The parallel solve phase: with solver workers the scene's contact pairs
// are split into waves, each wave into blocks that share no dynamic body;
// the blocks of a wave are relaxed at the same time on the solver workers,
// the waves one after another. Prediction and integration run as batches
// of bodies on the integration workers.
//
//   1. The island solver and the integration batch.
//   2. Workers.
//   3. Preparation and partitioning.
//   4. The jobs and the solve.
//
// Every wave is waited for before the next is queued, and two blocks of a
// wave never own the same dynamic body, so the result does not depend on
// the number of workers or on which worker ran which block.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/physics/rigid/phys_array.h"
#include "engine/physics/rigid/phys_integration.h"
#include "engine/physics/rigid/phys_job_dispatcher.h"
#include "engine/physics/rigid/phys_lcp.h"

namespace hxgl {

class CPhysContactGraph;
class CPhysEntity;
class CPhysLcpBlock;
struct PhysGraphNode;
struct S_PHYS_SCENE_DESC;

// --- 1. The island solver and the integration batch ---

inline constexpr int32_t kPhysBatchBodies = 100;
inline constexpr int32_t kPhysNewBlockRows = 230;
inline constexpr int32_t kPhysBlockRowLimit = 270;

struct PhysIslandSolver;

// One allocation: the batch's job record and its bodies.
struct PhysBlockBatch {
  PhysIntegrationBatch job;  // job.bodies points at `entities`
  CPhysEntity* entities[kPhysBatchBodies];
  IMemoryAllocator* allocator;
  PhysIslandSolver* owner;
};

struct PhysIslandSolver {
  PhysIslandSolver(CPhysContactGraph* graph, IMemoryAllocator* allocator)
      : allocator(allocator), graph(graph), dispatcher(allocator) {}

  float* UnbiasedVelocities() const { return velocityBuffer; }
  float* BiasedVelocities() const { return velocityBuffer + kLcpVelocityStride * bodyCount; }

  IMemoryAllocator* allocator;
  CPhysContactGraph* graph;
  // The unbiased then the biased array, 8 floats per body each, indexed by
  // the body's global index.
  float* velocityBuffer = nullptr;
  int32_t bodyCount = 0;
  int32_t waveCount = 0;
  int32_t newBlockRows = kPhysNewBlockRows;  // a new block starts past this
  int32_t blockRowLimit = kPhysBlockRowLimit;
  uint8_t warmStart = 1;
  int32_t iterationCount = 10;
  int32_t unassignedPairCount = 0;
  PhysArray<CPhysLcpBlock*> blocks;
  PhysArray<PhysBlockBatch*> batches;
  PhysArray<PhysGraphNode*> bodies;  // solve order
  PhysArray<PhysGraphNode*> walkQueue;
  PhysJobDispatcher dispatcher;
};

// --- 2. Workers ---

// Both pools with settings.workerCount workers at settings.workerPriority
// and both job queues; false, with nothing left running, when any of it
// fails. The graph's worker count follows.
bool StartSolverWorkers(PhysIslandSolver* solver, const S_PHYS_SCENE_DESC& settings);
void StopSolverWorkers(PhysIslandSolver* solver);
uint32_t SolverWorkerMain(void* record);
uint32_t IntegrationWorkerMain(void* record);

// --- 3. Preparation and partitioning ---

bool PrepareBlockBodies(PhysIslandSolver* solver);
bool AllocateGlobalVelocities(PhysIslandSolver* solver);
bool BuildIntegrationBatches(PhysIslandSolver* solver);
void FreeIntegrationBatches(PhysIslandSolver* solver);
void DestroyBlocks(PhysIslandSolver* solver);
void SetBlockBudgets(PhysIslandSolver* solver);
// Kernel choice 1 partitions by regions, 0 by colouring.
bool PrepareParallelSolve(PhysIslandSolver* solver, uint8_t kernelChoice);
// Waves in which no dynamic body has two pairs.
bool PartitionByColouring(PhysIslandSolver* solver);
// Waves of connected regions grown body by body, a block at a time.
bool PartitionByRegions(PhysIslandSolver* solver);
// Frees blocks, batches, the velocity buffer, the body array and the walk
// queue.
void ReleaseBlockSolverData(PhysIslandSolver* solver);

// --- 4. The jobs and the solve ---

void RunPredictJobs(PhysIslandSolver* solver, const S_VECTOR4& gravity, float dt);
// Every block's work buffer; false when one is refused.
bool SetupBlocks(PhysIslandSolver* solver);
void RunBlockSetupJobs(PhysIslandSolver* solver);
void RunSolverPass(PhysIslandSolver* solver, bool biasedPass);
void EnqueueWave(PhysIslandSolver* solver, int32_t code, int32_t wave, bool biasedPass, bool lastIteration);
void EnqueueIntegrationBatch(PhysIslandSolver* solver, PhysBlockBatch* batch);
// The pool serving the current job code: kicked, then waited for.
void KickWorkers(PhysIslandSolver* solver);
// One sub-step of time step / sub-step count over the whole scene; false
// when preparation or a block's buffer is refused (nothing moved then).
bool SolveParallel(PhysIslandSolver* solver, uint8_t singlePass);

}  // namespace hxgl
