/*
 * Advances a scene by one sub-step on two worker pools, with PhysIslandSolver holding the shared
 * state. SolveParallel drives it from the calling thread: it lists the bodies, splits the pairs
 * into blocks, runs the predict jobs, loads the blocks, relaxes them wave by wave, integrates, and
 * writes poses and impulses back. Each round follows one pattern: set dispatcher.jobCode, queue
 * the jobs, then call KickWorkers, which waits for the pool, so the calling thread may touch
 * blocks and bodies between rounds without a lock. StartSolverWorkers comes before the first
 * solve, and ReleaseBlockSolverData gives back the memory that solves keep between calls.
 */
#include "engine/physics/rigid/phys_block_solver.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "engine/physics/rigid/phys_contact_graph.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_island.h"
#include "engine/physics/rigid/phys_lcp_block.h"
#include "engine/physics/rigid/phys_object.h"
#include "engine/physics/rigid/phys_scene.h"

namespace hxgl {

// --- 2. Workers ---

namespace {

// The queues carry untyped pointers, so the type cast to here must match what is queued:
// solverJobs takes CPhysLcpBlock pointers, integrationJobs takes PhysBlockBatch pointers.
void RunBlockJobAt(void* job) { RunBlockJob(static_cast<CPhysLcpBlock*>(job)); }
void RunBatchJobAt(void* job) { RunIntegrationBatch(&static_cast<PhysBlockBatch*>(job)->job); }

// The thread record's argument must be the dispatcher itself; both worker mains reach their queue
// through it.
PhysJobDispatcher* DispatcherOf(void* record) {
  return static_cast<PhysJobDispatcher*>(static_cast<PhysWorkerThread*>(record)->argument);
}

}  // namespace

uint32_t SolverWorkerMain(void* record) {
  return RunWorkerRounds(static_cast<PhysWorkerThread*>(record), &DispatcherOf(record)->solverJobs, RunBlockJobAt);
}

uint32_t IntegrationWorkerMain(void* record) {
  return RunWorkerRounds(static_cast<PhysWorkerThread*>(record), &DispatcherOf(record)->integrationJobs,
                         RunBatchJobAt);
}

bool StartSolverWorkers(PhysIslandSolver* solver, const S_PHYS_SCENE_DESC& settings) {
  // Zeroed first so that a refused start, or settings asking for no workers, leaves the graph
  // reporting none. A count of zero or less is a success, not a failure.
  solver->graph->workerThreadCount = 0;
  if (settings.workerCount <= 0) return true;
  if (!StartDispatcher(&solver->dispatcher, settings.workerCount, settings.workerPriority, SolverWorkerMain,
                       IntegrationWorkerMain)) {
    return false;
  }
  solver->graph->workerThreadCount = settings.workerCount;
  return true;
}

void StopSolverWorkers(PhysIslandSolver* solver) {
  // The threads stop before the graph's count drops to zero.
  StopDispatcher(&solver->dispatcher);
  solver->graph->workerThreadCount = 0;
}

void KickWorkers(PhysIslandSolver* solver) {
  PhysJobDispatcher& d = solver->dispatcher;
  // The pool is chosen from the dispatcher's job code alone, so the code must be set before this
  // call and the jobs must sit in the matching queue. Predict and integrate go to the integration
  // pool, every other code to the solver pool.
  const bool integration = d.jobCode == PHYS_JOB_PREDICT || d.jobCode == PHYS_JOB_INTEGRATE;
  CPhysWorkerPool* pool = integration ? &d.integrationPool : &d.solverPool;
  KickPool(pool);
  WaitPool(pool);
}

// --- 3. Preparation and partitioning ---

bool PrepareBlockBodies(PhysIslandSolver* solver) {
  CPhysContactGraph* graph = solver->graph;
  CPhysScene* scene = graph->scene;
  // The flag is only read here, because PrepareParallelSolve tests it again after this call to
  // decide whether the velocity buffer and the batches are rebuilt too.
  const bool rebuild = scene->topologyChanged != 0;
  solver->bodyCount = graph->nodes.Count();
  if (rebuild) {
    solver->bodies.count = 0;
    if (!solver->bodies.Reserve(solver->bodyCount)) return false;
    for (auto* node = graph->nodes.Begin(); node != graph->nodes.End(); node = node->next) {
      solver->bodies.items[solver->bodies.count++] = node->value;
    }
  }
  PhysArray<PhysGraphNode*>& bodies = solver->bodies;
  if (scene->shuffleOption != 0) {
    // Element j trades places with an earlier one, r % j being at most j - 1. The array may stay
    // shuffled from earlier solves, since it is refilled only on a rebuild.
    for (int32_t j = 1; j < bodies.count; ++j) {
      const int32_t r = scene->NextShuffleRandom();
      std::swap(bodies.items[j], bodies.items[r % j]);
    }
  }
  for (int32_t i = 0; i < bodies.count; ++i) {
    PhysGraphNode* node = bodies.items[i];
    node->owningBlock = nullptr;
    node->unassignedPairs = node->edgeCount;
    // The index names the body's slot in the velocity buffer and is given out only on a rebuild.
    // Later shuffles reorder the array but leave the slots alone, so a body's index need not equal
    // its position in the array.
    if (rebuild) node->entity->globalBodyIndex = i;
  }
  solver->unassignedPairCount = 0;
  for (auto* node = graph->edges.Begin(); node != graph->edges.End(); node = node->next) {
    PhysGraphEdge* pair = node->value;
    // A pair with no dynamic body has nothing to move, so it is marked assigned at once and left
    // out of the count; otherwise the partition loops would wait for it forever.
    const bool placeable = pair->nodeA->dynamic != 0 || pair->nodeB->dynamic != 0;
    pair->assigned = placeable ? 0 : 1;
    if (placeable) ++solver->unassignedPairCount;
  }
  return true;
}

bool AllocateGlobalVelocities(PhysIslandSolver* solver) {
  // Two arrays of 8 floats per body: 10 bodies need 640 bytes, and body 3 has its unbiased values
  // at float 24 and its biased ones at float 80 + 24 = 104. With no bodies 16 bytes are still
  // requested, so that null can only mean a refusal.
  const uint32_t bytes = 2u * kLcpVelocityStride * sizeof(float) * static_cast<uint32_t>(solver->bodyCount);
  solver->velocityBuffer = static_cast<float*>(solver->allocator->AllocAligned(bytes == 0 ? 16 : bytes, 16, kPhysicsTag));
  return solver->velocityBuffer != nullptr;
}

void FreeIntegrationBatches(PhysIslandSolver* solver) {
  for (int32_t k = 0; k < solver->batches.count; ++k) {
    PhysBlockBatch* batch = solver->batches.items[k];
    // Each batch remembers the allocator it came from. The list keeps its capacity for the next
    // build.
    batch->allocator->Free(batch);
  }
  solver->batches.count = 0;
}

bool BuildIntegrationBatches(PhysIslandSolver* solver) {
  PhysBlockBatch* batch = nullptr;
  CPhysContactGraph* graph = solver->graph;
  for (auto* node = graph->nodes.Begin(); node != graph->nodes.End(); node = node->next) {
    CPhysEntity* entity = node->value->entity;
    if (!entity->IsAwakeDynamic()) continue;
    // A batch is opened only when a body needs it, so none is empty: 250 awake bodies give batches
    // of 100, 100 and 50.
    if (batch == nullptr || batch->job.bodyCount == kPhysBatchBodies) {
      void* memory = solver->allocator->Alloc(sizeof(PhysBlockBatch), kPhysicsTag);
      if (memory == nullptr) return false;
      batch = new (memory) PhysBlockBatch{};
      // The job points into its own allocation, so a batch must not be copied or moved once built.
      batch->job.bodies = batch->entities;
      batch->allocator = solver->allocator;
      batch->owner = solver;
      // The batch joins the list before it is filled, so if a later allocation fails
      // FreeIntegrationBatches can still find it. Only a batch the list refused has to be freed on
      // the spot.
      if (!solver->batches.Push(batch)) {
        solver->allocator->Free(batch);
        return false;
      }
    }
    batch->entities[batch->job.bodyCount++] = entity;
  }
  return true;
}

void DestroyBlocks(PhysIslandSolver* solver) {
  for (int32_t k = 0; k < solver->blocks.count; ++k) {
    CPhysLcpBlock* block = solver->blocks.items[k];
    // Blocks are built by placement new in allocator memory, so the destructor is called by hand
    // before the memory goes back.
    block->~CPhysLcpBlock();
    solver->allocator->Free(block);
  }
  solver->blocks.count = 0;
  solver->waveCount = 0;
}

void SetBlockBudgets(PhysIslandSolver* solver) {
  solver->newBlockRows = kPhysNewBlockRows;
  solver->blockRowLimit = kPhysBlockRowLimit;
}

void ReleaseBlockSolverData(PhysIslandSolver* solver) {
  // Two allocators are involved: blocks and the velocity buffer return to the solver's own, while
  // the arrays' Free uses the global array allocator. The blocks and batches must go before the
  // arrays that list them. Workers are not stopped here.
  DestroyBlocks(solver);
  solver->blocks.Free();
  FreeIntegrationBatches(solver);
  solver->batches.Free();
  if (solver->velocityBuffer != nullptr) solver->allocator->Free(solver->velocityBuffer);
  solver->velocityBuffer = nullptr;
  solver->bodies.Free();
  solver->walkQueue.Free();
  // Whatever comes next starts from a fresh body array.
  if (solver->graph->scene != nullptr) solver->graph->scene->topologyChanged = 1;
}

namespace {

// A new empty block of the wave at the end of the list; the last block is
// dropped first when it holds no body. Null when refused.
CPhysLcpBlock* OpenBlock(PhysIslandSolver* solver, int32_t wave, int32_t* indexInWave) {
  PhysArray<CPhysLcpBlock*>& blocks = solver->blocks;
  // Only an empty block of the same wave is dropped; the index is stepped back so that the
  // replacement takes its number and the wave's numbering has no gap.
  if (blocks.count > 0 && blocks.items[blocks.count - 1]->nodes.count == 0 &&
      blocks.items[blocks.count - 1]->wave == wave) {
    CPhysLcpBlock* empty = blocks.items[--blocks.count];
    empty->~CPhysLcpBlock();
    solver->allocator->Free(empty);
    --*indexInWave;
  }
  void* memory = solver->allocator->Alloc(sizeof(CPhysLcpBlock), kPhysicsTag);
  if (memory == nullptr) return nullptr;
  CPhysLcpBlock* block = new (memory) CPhysLcpBlock(wave, *indexInWave, solver, solver->allocator);
  if (!CreateBlockBodyMap(block) || !blocks.Push(block)) {
    // The constructor has already run, even when the body map or the list was refused, so the
    // destructor is still due.
    block->~CPhysLcpBlock();
    solver->allocator->Free(block);
    return nullptr;
  }
  ++*indexInWave;
  return block;
}

void ClearWaveMarks(PhysIslandSolver* solver) {
  for (int32_t i = 0; i < solver->bodies.count; ++i) solver->bodies.items[i]->waveMark = 0;
}

}  // namespace

bool PartitionByColouring(PhysIslandSolver* solver) {
  SetBlockBudgets(solver);
  if (!solver->walkQueue.Reserve(solver->bodyCount)) return false;
  CPhysContactGraph* graph = solver->graph;
  PhysArray<PhysGraphEdge*> order;
  if (!order.Reserve(graph->edges.Count())) return false;
  for (auto* node = graph->edges.Begin(); node != graph->edges.End(); node = node->next) {
    order.items[order.count++] = node->value;
  }
  // This shuffle runs whether or not shuffleOption is set, so the colouring depends on the state
  // of the scene's random generator.
  for (int32_t j = 1; j < order.count; ++j) {
    const int32_t r = graph->scene->NextShuffleRandom();
    std::swap(order.items[j], order.items[r % j]);
  }
  // The local array has no destructor, so from here on failures clear this flag and fall through
  // to the Free at the end instead of returning.
  bool ok = true;
  while (ok && solver->unassignedPairCount > 0) {
    const int32_t before = solver->unassignedPairCount;
    const int32_t wave = solver->waveCount;
    ClearWaveMarks(solver);
    CPhysLcpBlock* block = nullptr;
    int32_t indexInWave = 0;
    // Takes pairs greedily, skipping any that touch a body already used in this wave. For a chain
    // A-B, B-C, C-D in that order, wave 0 takes A-B and C-D, and B-C waits for wave 1 because B is
    // marked.
    for (int32_t k = 0; k < order.count && ok; ++k) {
      PhysGraphEdge* pair = order.items[k];
      if (pair->assigned != 0 || pair->nodeA->waveMark != 0 || pair->nodeB->waveMark != 0) continue;
      // The budget is tested before a pair is added, so a block standing at exactly 230 rows still
      // accepts one more.
      if (block == nullptr || block->rowCount > solver->newBlockRows) {
        block = OpenBlock(solver, wave, &indexInWave);
        if (block == nullptr) {
          ok = false;
          break;
        }
      }
      ok = AddPairToBlock(block, pair);
      // Non-dynamic bodies stay unmarked, so many pairs resting on the same one can share a wave.
      if (pair->nodeA->dynamic != 0) pair->nodeA->waveMark = 1;
      if (pair->nodeB->dynamic != 0) pair->nodeB->waveMark = 1;
    }
    ++solver->waveCount;
    // Every wave places at least its first pair; a wave that placed none
    // could only repeat.
    if (solver->unassignedPairCount == before) ok = false;
  }
  order.Free();
  return ok;
}

bool PartitionByRegions(PhysIslandSolver* solver) {
  SetBlockBudgets(solver);
  if (!solver->walkQueue.Reserve(solver->bodyCount)) return false;
  PhysArray<PhysGraphNode*>& queue = solver->walkQueue;
  // Nothing in this function lowers the count; the loop relies on AddPairToBlock doing so when it
  // places a pair.
  while (solver->unassignedPairCount > 0) {
    const int32_t before = solver->unassignedPairCount;
    const int32_t wave = solver->waveCount;
    ClearWaveMarks(solver);
    // Numbers the blocks of this wave from 1. A body's waveMark holds the number of the block that
    // owns it, and 0 means it is still free.
    int32_t g = 0;
    int32_t indexInWave = 0;
    CPhysLcpBlock* block = nullptr;
    bool full = false;
    for (int32_t i = 0; i < solver->bodies.count; ++i) {
      PhysGraphNode* seed = solver->bodies.items[i];
      if (seed->dynamic == 0 || seed->waveMark != 0 || seed->unassignedPairs <= 0) continue;
      // At 231 rows the next seed opens a new block. At exactly 230 the block is kept but stays
      // full, so a free seed can still add a pair with a free neighbour, both marks being 0, yet
      // the region no longer spreads.
      if (block == nullptr || block->rowCount > solver->newBlockRows) {
        full = false;
        block = OpenBlock(solver, wave, &indexInWave);
        if (block == nullptr) return false;
        ++g;
      }
      queue.count = 0;
      queue.items[queue.count++] = seed;
      // Breadth-first walk over a queue that grows while it is read. A body is marked as it is
      // queued and so enters at most once per seed, which is why room for bodyCount entries is
      // enough and the pushes need no check.
      for (int32_t head = 0; head < queue.count; ++head) {
        PhysGraphNode* q = queue.items[head];
        PhysGraphEdge* pair = q->firstEdge;
        for (int32_t e = 0; e < q->edgeCount; ++e, pair = pair->NextAt(q)) {
          if (pair->assigned != 0) continue;
          PhysGraphNode* o = pair->Other(q);
          if (full) {
            // Only pairs inside the region: both ends end up in this block,
            // and a body placed here is marked so that no other block of the
            // wave takes it.
            if (o->waveMark != q->waveMark && o->dynamic != 0) continue;
            if (!AddPairToBlock(block, pair)) return false;
            // AddPairToBlock can succeed without taking the pair. Such a pair must not mark its
            // bodies, and it remains for a later wave.
            if (pair->assigned == 0) continue;
            if (q->dynamic != 0) q->waveMark = g;
            if (o->dynamic != 0) o->waveMark = g;
          } else {
            // The neighbour belongs to another block of this wave, so the pair has to wait for a
            // later one.
            if (o->waveMark != 0 && o->waveMark != g) continue;
            if (!AddPairToBlock(block, pair)) return false;
            if (pair->assigned == 0) continue;
            if (q->dynamic != 0) q->waveMark = g;
            if (o->dynamic != 0 && o->waveMark != g) {
              o->waveMark = g;
              queue.items[queue.count++] = o;
            }
          }
          if (block->rowCount >= solver->newBlockRows) full = true;
        }
      }
    }
    ++solver->waveCount;
    // A wave that placed nothing would repeat without end, so it counts as a failure.
    if (solver->unassignedPairCount == before) return false;
  }
  return true;
}

bool PrepareParallelSolve(PhysIslandSolver* solver, uint8_t kernelChoice) {
  if (!PrepareBlockBodies(solver)) return false;
  CPhysScene* scene = solver->graph->scene;
  // The buffer and the batches outlive a solve and are remade only when the body set changed or no
  // buffer exists. Both depend on PrepareBlockBodies having set bodyCount and the indices first.
  if (scene->topologyChanged != 0 || solver->velocityBuffer == nullptr) {
    if (solver->velocityBuffer != nullptr) solver->allocator->Free(solver->velocityBuffer);
    solver->velocityBuffer = nullptr;
    FreeIntegrationBatches(solver);
    if (!AllocateGlobalVelocities(solver) || !BuildIntegrationBatches(solver)) return false;
  }
  // Both velocity arrays start each sub-step at zero, including when the buffer is reused.
  std::fill(solver->velocityBuffer, solver->velocityBuffer + 2 * kLcpVelocityStride * solver->bodyCount, 0.0f);
  // Blocks never carry over: the previous solve's are destroyed here, which also resets waveCount
  // to 0 for the partition to count up from.
  DestroyBlocks(solver);
  if (!(kernelChoice != 0 ? PartitionByRegions(solver) : PartitionByColouring(solver))) return false;
  if (scene->shuffleOption != 0) {
    for (int32_t k = 0; k < solver->blocks.count; ++k) ShuffleBlockEntries(solver->blocks.items[k], scene);
  }
  return true;
}

// --- 4. The jobs and the solve ---

namespace {

// SolveParallel has made room for a whole round in both queues before
// anything moved, so a push here always lands.
void EnqueueJob(CPhysJobQueue* queue, void* job) { queue->Push(job); }

}  // namespace

void EnqueueIntegrationBatch(PhysIslandSolver* solver, PhysBlockBatch* batch) {
  batch->job.jobCode = solver->dispatcher.jobCode;
  // Before integration each body's results are packed into its scratch: six unbiased floats at
  // byte 0, then six biased ones at byte 24. The last two floats of each 8-float slot are not
  // copied. SolveParallel reads the same scratch again once the workers are done, as the body's
  // new placement.
  if (batch->job.jobCode == PHYS_JOB_INTEGRATE) {
    const float* unbiased = solver->UnbiasedVelocities();
    const float* biased = solver->BiasedVelocities();
    constexpr size_t kSix = 6 * sizeof(float);
    for (int32_t i = 0; i < batch->job.bodyCount; ++i) {
      CPhysEntity* entity = batch->entities[i];
      if (entity->motion == nullptr) continue;
      uint8_t* changes = reinterpret_cast<uint8_t*>(entity->motion->scratch);
      const int32_t at = kLcpVelocityStride * entity->globalBodyIndex;
      std::memcpy(changes, unbiased + at, kSix);
      std::memcpy(changes + kSix, biased + at, kSix);
    }
  }
  EnqueueJob(&solver->dispatcher.integrationJobs, batch);
}

void RunPredictJobs(PhysIslandSolver* solver, const S_VECTOR4& gravity, float dt) {
  solver->dispatcher.jobCode = PHYS_JOB_PREDICT;
  for (int32_t k = 0; k < solver->batches.count; ++k) {
    PhysBlockBatch* batch = solver->batches.items[k];
    batch->job.dt = dt;
    batch->job.gravity = gravity;
    EnqueueIntegrationBatch(solver, batch);
  }
  KickWorkers(solver);
}

bool SetupBlocks(PhysIslandSolver* solver) {
  for (int32_t k = 0; k < solver->blocks.count; ++k) {
    if (!SetupBlock(solver->blocks.items[k])) return false;
  }
  return true;
}

void RunBlockSetupJobs(PhysIslandSolver* solver) {
  CPhysScene* scene = solver->graph->scene;
  solver->dispatcher.jobCode = PHYS_JOB_LOAD_BLOCK;
  // Loading queues the blocks of all waves in a single round, unlike relaxation, which goes wave
  // by wave.
  for (int32_t k = 0; k < solver->blocks.count; ++k) {
    CPhysLcpBlock* block = solver->blocks.items[k];
    block->iterationCount = 1;
    block->warmStart = solver->warmStart;
    block->singlePass = scene->singlePassOption;
    SetStepParameters(scene, block);
    block->jobCode = PHYS_JOB_LOAD_BLOCK;
    EnqueueJob(&solver->dispatcher.solverJobs, block);
  }
  KickWorkers(solver);
}

void EnqueueWave(PhysIslandSolver* solver, int32_t code, int32_t wave, bool biasedPass, bool lastIteration) {
  solver->dispatcher.jobCode = code;
  for (int32_t k = 0; k < solver->blocks.count; ++k) {
    CPhysLcpBlock* block = solver->blocks.items[k];
    if (block->wave != wave) continue;
    // The flags can be written without a lock because the previous round was waited for, so no
    // worker holds a block now.
    block->biasedPass = biasedPass ? 1 : 0;
    block->lastIteration = lastIteration ? 1 : 0;
    block->jobCode = code;
    EnqueueJob(&solver->dispatcher.solverJobs, block);
  }
}

void RunSolverPass(PhysIslandSolver* solver, bool biasedPass) {
  // Only the biased pass has this extra round per wave. With 3 waves and 10 iterations it makes 3
  // + 30 = 33 kicks; an unbiased pass of 5 iterations makes 15.
  if (biasedPass) {
    for (int32_t r = 0; r < solver->waveCount; ++r) {
      EnqueueWave(solver, PHYS_JOB_START_BIASED, r, true, false);
      KickWorkers(solver);
    }
  }
  for (int32_t i = 0; i < solver->iterationCount; ++i) {
    for (int32_t r = 0; r < solver->waveCount; ++r) {
      EnqueueWave(solver, PHYS_JOB_RELAX_BLOCK, r, biasedPass, i == solver->iterationCount - 1);
      KickWorkers(solver);
    }
  }
}

bool SolveParallel(PhysIslandSolver* solver, uint8_t singlePass) {
  CPhysContactGraph* graph = solver->graph;
  CPhysScene* scene = graph->scene;
  const float dt = scene->timeStep / static_cast<float>(scene->subStepCount);
  // Everything that can be refused is had before a body moves.
  if (!PrepareParallelSolve(solver, scene->kernelOption) || !SetupBlocks(solver) ||
      !solver->dispatcher.solverJobs.Reserve(solver->blocks.count) ||
      !solver->dispatcher.integrationJobs.Reserve(solver->batches.count)) {
    return false;
  }
  // Must be set before RunBlockSetupJobs, which copies it into each block.
  solver->warmStart = scene->warmStartOption;
  const S_VECTOR4 gravity = {scene->gravity.x, scene->gravity.y, scene->gravity.z, 0.0f};
  RunPredictJobs(solver, gravity, dt);
  RunBlockSetupJobs(solver);
  const int32_t iterations = scene->iterationCount;
  solver->iterationCount = iterations;
  RunSolverPass(solver, true);
  if (singlePass == 0) {
    // The unbiased pass runs half the iterations but at least 4: 10 gives 5, while 6 would give 3
    // and is raised to 4.
    solver->iterationCount = std::max(iterations / 2, 4);
    RunSolverPass(solver, false);
  }
  solver->dispatcher.jobCode = PHYS_JOB_INTEGRATE;
  for (int32_t k = 0; k < solver->batches.count; ++k) {
    PhysBlockBatch* batch = solver->batches.items[k];
    batch->job.singlePass = singlePass;
    EnqueueIntegrationBatch(solver, batch);
  }
  KickWorkers(solver);
  // Poses are applied on the calling thread after the integration round has ended. Bodies that are
  // asleep, locked or without motion state keep their placement.
  for (auto* node = graph->nodes.Begin(); node != graph->nodes.End(); node = node->next) {
    CPhysEntity* entity = node->value->entity;
    if (!entity->IsAwakeDynamic() || entity->poseLocked != 0 || entity->motion == nullptr) continue;
    const PhysMotionState* m = entity->motion;
    PlaceCollisionObject(entity->collisionObject, &m->scratch[0], &m->scratch[1]);
    entity->inverseOrientation = m->scratch[2];
  }
  for (int32_t k = 0; k < solver->blocks.count; ++k) {
    const CPhysLcpBlock* block = solver->blocks.items[k];
    // The blocks stay alive after this and are destroyed by the next preparation or by
    // ReleaseBlockSolverData.
    StoreImpulses(block, block->entries.items, block->entries.count);
  }
  return true;
}

}  // namespace hxgl
