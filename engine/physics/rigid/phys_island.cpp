/*
 * Groups the contact graph's bodies into islands and steps the awake ones in turn on the calling
 * thread. Unless the parallel solver takes the step, SolveAndIntegrate has BuildIslands spread
 * outward from dynamic nodes and pack the pairs it meets into entries, then calls StepIsland once
 * per sub-step. The graph holds the shared state: the island lists, the work queue and the marks
 * on nodes and edges, which have to be reset before a group grows. Old island records wait in a
 * spare list for the next build.
 */
#include "engine/physics/rigid/phys_island.h"

#include <cassert>
#include <cstring>
#include <new>
#include <utility>

#include "engine/physics/rigid/phys_constraint.h"
#include "engine/physics/rigid/phys_contact_graph.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_integration.h"
#include "engine/physics/rigid/phys_object.h"
#include "engine/physics/rigid/phys_scene.h"

namespace hxgl {

namespace {

constexpr int32_t kJointPairRows = 6;
constexpr int32_t kContactPointRows = 3;

// A body at rest for island sleeping: low energy for the full count, no
// rise for as long, and no force or momentum left to speak of.
bool AtRest(const CPhysEntity* entity) {
  const PhysMotionState* m = entity->motion;
  if (m == nullptr) return true;
  // With the limit of 6, counters of 6 and 5 pass, while 6 and 6 keep the body awake: energy that
  // has also been rising that long is not rest.
  return m->lowEnergyCounter >= kPhysRestSteps && m->risingEnergyCounter < kPhysRestSteps &&
         Vec3IsWithin(&m->force, kPhysRestTolerance) && Vec3IsWithin(&m->angularMomentum, kPhysRestTolerance);
}

// The record was built by placement new in sceneAllocator memory, so its destructor is called by
// hand before the memory goes back. DestroyIsland comes first because it needs the solver and
// arrays still alive.
void FreeIsland(CPhysContactGraph* graph, PhysIsland* island) {
  DestroyIsland(island);
  island->~PhysIsland();
  graph->sceneAllocator->Free(island);
}

void DestroyAllIslands(CPhysContactGraph* graph) {
  for (int32_t k = 0; k < graph->islands.count; ++k) FreeIsland(graph, graph->islands.items[k]);
  graph->islands.count = 0;
  for (int32_t k = 0; k < graph->spareIslands.count; ++k) FreeIsland(graph, graph->spareIslands.items[k]);
  graph->spareIslands.count = 0;
}

// The old islands are kept, arrays and solver buffer included, for the
// next build to reuse: a steady scene's steps then allocate nothing.
void RetireIslands(CPhysContactGraph* graph) {
  for (int32_t k = 0; k < graph->islands.count; ++k) {
    PhysIsland* island = graph->islands.items[k];
    if (!graph->spareIslands.Push(island)) FreeIsland(graph, island);
  }
  graph->islands.count = 0;
}

// A new empty island at the end of the list; null when refused.
PhysIsland* OpenIsland(CPhysContactGraph* graph) {
  PhysIsland* island = nullptr;
  if (graph->spareIslands.count > 0) {
    island = graph->spareIslands.items[--graph->spareIslands.count];
  } else {
    void* memory = graph->sceneAllocator->Alloc(sizeof(PhysIsland), kPhysicsTag);
    if (memory == nullptr) return nullptr;
    island = new (memory) PhysIsland(graph->solverAllocator);
  }
  InitIsland(island, graph, graph->islands.count);
  if (!graph->islands.Push(island)) {
    FreeIsland(graph, island);
    return nullptr;
  }
  return island;
}

// Breadth-first from the seed: every node reached joins the island, every
// pair of a dynamic node too. Static nodes are reached but not passed
// through, so two groups meeting only at a static body stay apart.
bool GrowGroup(CPhysContactGraph* graph, PhysIsland* island, PhysGraphNode* seed) {
  PhysArray<PhysGraphNode*>& queue = graph->workArray;
  // The queue is shared by the whole build, so a group starts at the current tail; what lies
  // before it was handled by earlier groups.
  int32_t head = queue.count;
  seed->visited = 1;
  queue.items[queue.count++] = seed;
  while (head < queue.count) {
    PhysGraphNode* node = queue.items[head++];
    if (!AddBodyToIsland(island, node)) return false;
    if (node->dynamic == 0) continue;
    const CPhysEntity* entity = node->entity;
    if (island->sleepable != 0 && !entity->IsStatic() && entity->sleeping == 0 && !AtRest(entity)) {
      island->sleepable = 0;
    }
    PhysGraphEdge* edge = node->firstEdge;
    for (int32_t k = 0; k < node->edgeCount; ++k, edge = edge->NextAt(node)) {
      PhysGraphNode* other = edge->Other(node);
      // Each node is queued once per build, and the queue holds every
      // node, so it never overflows.
      if (other->visited == 0) {
        other->visited = 1;
        queue.items[queue.count++] = other;
      }
      if (edge->inIsland != 0) continue;
      // Both ends are added along with the pair: a static node visited by an earlier island is not
      // queued again, yet this island needs its own listing of it.
      if (!island->pairs.Push(edge) || !AddBodyToIsland(island, edge->nodeA) ||
          !AddBodyToIsland(island, edge->nodeB)) {
        return false;
      }
      edge->inIsland = 1;
    }
  }
  return true;
}

}  // namespace

// --- 1. The island record ---

void InitIsland(PhysIsland* island, CPhysContactGraph* context, int32_t index) {
  island->context = context;
  island->index = index;
  island->registeredCount = 0;
  island->sleepable = 1;
  island->bodies.count = 0;
  island->bodyEntities.count = 0;
  island->pairs.count = 0;
  island->entries.count = 0;
  island->objects.count = 0;
}

// Membership is the node's islandIndex, so a static body shared by two islands passes the test in
// the second one and is listed in both.
bool AddBodyToIsland(PhysIsland* island, PhysGraphNode* node) {
  if (node->islandIndex == island->index) return true;
  assert(island->bodies.count < kPhysIslandMaxBodies && "an island addresses at most 8,191 bodies");
  if (!island->bodies.Push(node)) return false;
  if (!island->bodyEntities.Push(node->entity)) {
    // The push above is undone so that bodies and bodyEntities keep equal length and an index
    // means the same body in both.
    --island->bodies.count;
    return false;
  }
  node->islandIndex = island->index;
  CPhysEntity* entity = node->entity;
  if (entity->physicsObject != nullptr) return AddObjectToIsland(island, entity->physicsObject, entity);
  return true;
}

bool AddObjectToIsland(PhysIsland* island, CPhysMultiObject* object, const CPhysEntity* entity) {
  if (object->inIsland == 0) {
    if (!island->objects.Push(object)) return false;
    object->inIsland = 1;
  }
  if (!object->RegistersWithIslands()) return true;
  const int32_t slot = entity->physicsObjectSlot;
  if (slot >= 0 && slot < object->slotCount && object->islandSlots != nullptr) {
    // AddBodyToIsland has just pushed the node, so bodies.count - 1 is its place. Calling this
    // before that push would record the wrong body.
    object->islandSlots[slot] = {island->bodies.count - 1, island->registeredCount};
  }
  ++island->registeredCount;
  return true;
}

void DestroyIsland(PhysIsland* island) {
  CPhysLcp& solver = island->solver;
  if (solver.buffer != nullptr) solver.allocator->Free(solver.buffer);
  solver.buffer = nullptr;
  island->objects.Free();
  island->entries.Free();
  island->pairs.Free();
  island->bodyEntities.Free();
  island->bodies.Free();
}

// --- 2. Building islands ---

int32_t PairRowCount(const PhysGraphEdge* edge) {
  // Kinds 0 to 4 give 6 rows whatever their constraintCount; a contact pair with 4 points gives 3
  // * 4 = 12, and other kinds give none.
  if (edge->kind >= 0 && edge->kind <= 4) return kJointPairRows;
  return edge->kind == PHYS_CONSTRAINT_CONTACT ? kContactPointRows * edge->constraintCount : 0;
}

void PackPairEntries(const PhysGraphEdge* edge, int32_t bodyA, int32_t bodyB, PhysIslandEntry* out) {
  if (edge->firstConstraint == nullptr) return;
  const uint32_t code = static_cast<uint32_t>(edge->kind) & 0xfu;
  CPhysPooledList<CPhysConstraint*>::Node* node = edge->firstConstraint->listNode;
  for (int32_t k = 0; k < edge->constraintCount; ++k, node = node->next) {
    out[k] = PackIslandEntry(node->value, bodyA, bodyB, code);
  }
}

int32_t CountIslandRows(const PhysIsland* island) {
  int32_t rows = 0;
  for (int32_t k = 0; k < island->pairs.count; ++k) rows += PairRowCount(island->pairs.items[k]);
  return rows;
}

bool BuildIslandConstraintList(PhysIsland* island) {
  int32_t points = 0;
  for (int32_t k = 0; k < island->pairs.count; ++k) points += island->pairs.items[k]->constraintCount;
  const int32_t rows = CountIslandRows(island);
  // PackPairEntries writes through a raw pointer without a bounds check, so the room must exist
  // first. A joint with one constraint plus a contact pair of 4 points makes 18 rows and 5 points,
  // so 18 are reserved.
  if (!island->entries.Reserve(rows > points ? rows : points)) return false;
  // A static body can sit in several islands with a different number in each, so an island is
  // numbered and packed in one go, before the next one overwrites islandLocalIndex.
  for (int32_t i = 0; i < island->bodies.count; ++i) island->bodies.items[i]->islandLocalIndex = static_cast<int16_t>(i);
  PhysArray<PhysIslandEntry>& entries = island->entries;
  entries.count = 0;
  for (int32_t k = 0; k < island->pairs.count; ++k) {
    const PhysGraphEdge* edge = island->pairs.items[k];
    PackPairEntries(edge, edge->nodeA->islandLocalIndex, edge->nodeB->islandLocalIndex, entries.items + entries.count);
    entries.count += edge->firstConstraint != nullptr ? edge->constraintCount : 0;
  }
  CPhysScene* scene = island->context->scene;
  if (scene->shuffleOption != 0) {
    // r mod j < j: entry j never stays put by swapping with itself.
    for (int32_t j = 1; j < entries.count; ++j) {
      const int32_t r = scene->NextShuffleRandom();
      std::swap(entries.items[j], entries.items[r % j]);
    }
  }
  return true;
}

bool BuildIslands(CPhysContactGraph* graph) {
  RetireIslands(graph);
  for (auto* node = graph->edges.Begin(); node != graph->edges.End(); node = node->next) node->value->inIsland = 0;
  CPhysScene* scene = graph->scene;
  for (auto* node = scene->physicsObjects.Begin(); node != scene->physicsObjects.End(); node = node->next) {
    node->value->inIsland = 0;
  }
  for (auto* node = graph->nodes.Begin(); node != graph->nodes.End(); node = node->next) {
    node->value->visited = 0;
    // Island indices start at 0, so -1 matches none; a leftover index could make AddBodyToIsland
    // take the node for a member and skip it.
    node->value->islandIndex = -1;
  }
  graph->workArray.count = 0;
  if (!graph->workArray.Reserve(graph->nodes.Count())) return false;
  PhysIsland* island = nullptr;
  for (auto* listNode = graph->nodes.Begin(); listNode != graph->nodes.End(); listNode = listNode->next) {
    PhysGraphNode* node = listNode->value;
    node->entity->globalBodyIndex = -1;
    node->owningBlock = nullptr;
    node->unassignedPairs = node->edgeCount;
    // Static nodes never seed a group, so one without a dynamic neighbour ends up in no island.
    if (node->visited != 0 || node->dynamic == 0) continue;
    // A whole group goes into one island: an island passes the target only
    // by the group that crosses it.
    if (island == nullptr || island->bodies.count > kPhysIslandBodyTarget) {
      island = OpenIsland(graph);
      if (island == nullptr) return false;
    }
    if (!GrowGroup(graph, island, node)) {
      // The island being grown is the last in the list, so lowering the count drops it before it
      // is freed; otherwise the next RetireIslands would reach a dead record.
      --graph->islands.count;
      FreeIsland(graph, island);
      return false;
    }
  }
  for (int32_t k = 0; k < graph->islands.count; ++k) {
    if (!BuildIslandConstraintList(graph->islands.items[k])) return false;
  }
  return true;
}

void ReleaseSolverData(CPhysContactGraph* graph) {
  ReleaseBlockSolverData(&graph->solver);
  DestroyAllIslands(graph);
  graph->islands.Free();
  graph->spareIslands.Free();
  graph->workArray.Free();
}

// --- 3. Stepping ---

bool StepIsland(PhysIsland* island, CPhysScene* scene, uint8_t singlePass) {
  // A time step of 0.02 with 4 sub-steps gives 0.005. With a count of zero SolveAndIntegrate never
  // gets here, as its loop does not run.
  const float dt = scene->timeStep / static_cast<float>(scene->subStepCount);
  CPhysLcp& solver = island->solver;
  solver.singlePass = singlePass;
  const PhysSolverIsland view = island->SolverView();
  // The buffer is had before anything moves, so a refusal leaves the
  // island's bodies exactly as they were.
  if (!solver.Setup(view)) return false;
  const S_VECTOR4 gravity = {scene->gravity.x, scene->gravity.y, scene->gravity.z, 0.0f};
  PredictIslandBodies(island, dt, &gravity);
  SetStepParameters(scene, &solver);
  if (view.entryCount > 0) LoadBodiesAndRows(&solver, view);
  SolvePasses(&solver, view, scene->iterationCount, scene->warmStartOption);
  for (int32_t i = 0; i < view.bodyCount; ++i) {
    CPhysEntity* entity = island->bodyEntities.items[i];
    if (!entity->IsAwakeDynamic() || entity->motion == nullptr) continue;
    // The scratch block: unbiased change (six floats), then biased change.
    uint8_t* changes = reinterpret_cast<uint8_t*>(entity->motion->scratch);
    constexpr size_t kSix = 6 * sizeof(float);
    if (singlePass != 0) {
      // A change is six floats, 24 bytes, so the biased one starts at byte 24. The single pass
      // needs only that one.
      std::memcpy(changes + kSix, solver.BiasedVelocity(i), kSix);
      IntegrateSinglePass(entity, dt);
    } else {
      std::memcpy(changes, solver.Velocity(i), kSix);
      std::memcpy(changes + kSix, solver.BiasedVelocity(i), kSix);
      IntegrateTwoPass(entity, dt);
    }
  }
  for (int32_t i = 0; i < view.bodyCount; ++i) {
    CPhysEntity* entity = island->bodyEntities.items[i];
    // The scratch block now has to hold the integrated pose instead of the copied changes.
    // IntegratePose does nothing for a pose-locked body, so its scratch must not be read as a
    // pose.
    if (!entity->IsAwakeDynamic() || entity->poseLocked != 0 || entity->motion == nullptr) continue;
    const PhysMotionState* m = entity->motion;
    PlaceCollisionObject(entity->collisionObject, &m->scratch[0], &m->scratch[1]);
    entity->inverseOrientation = m->scratch[2];
  }
  return true;
}

bool SolveAndIntegrate(CPhysScene* scene) {
  CPhysContactGraph* graph = scene->graph;
  if (scene->threadedOption != 0) return SolveParallel(&graph->solver, scene->singlePassOption);
  DestroyBlocks(&graph->solver);
  if (!BuildIslands(graph)) return false;
  bool stepped = true;
  for (int32_t k = 0; k < graph->islands.count; ++k) {
    PhysIsland* island = graph->islands.items[k];
    if (island->bodies.count == 0 || (scene->sleepingOption != 0 && island->sleepable != 0)) continue;
    for (int32_t sub = 0; sub < scene->subStepCount; ++sub) {
      if (!StepIsland(island, scene, scene->singlePassOption)) {
        // A refused buffer ends only this island's sub-steps; those already done stay, and the
        // remaining islands are still stepped before false is returned.
        stepped = false;
        break;
      }
    }
  }
  return stepped;
}

}  // namespace hxgl
