#pragma once
// Simulation islands and the sequential solve phase: the bodies of the
// contact graph grouped into islands, islands whose bodies all rest left
// asleep, and each awake island stepped on the calling thread (prediction,
// one solver per island, integration, the new poses handed to the
// collision objects).
//
//   1. The island record.
//   2. Building islands.
//   3. Stepping islands and the solve phase.

#include <cstdint>

#include "engine/physics/rigid/phys_array.h"
#include "engine/physics/rigid/phys_lcp.h"

namespace hxgl {

class CPhysContactGraph;
class CPhysEntity;
class CPhysMultiObject;
class CPhysScene;
struct PhysGraphEdge;
struct PhysGraphNode;

// --- 1. The island record ---

// A group that crosses this many bodies closes its island; the next group
// opens a new one.
inline constexpr int32_t kPhysIslandBodyTarget = 100;
// Packed entries address bodies with signed 14-bit indices.
inline constexpr int32_t kPhysIslandMaxBodies = 8191;

struct PhysIsland {
  explicit PhysIsland(IMemoryAllocator* solverAllocator) : solver(solverAllocator) {}

  CPhysContactGraph* context = nullptr;
  int32_t index = 0;
  int32_t registeredCount = 0;  // entities of multi-entity objects registered here
  uint8_t sleepable = 1;        // every body so far at rest
  PhysArray<PhysGraphNode*> bodies;
  // The bodies' entities in the same order, as the solver reads them.
  PhysArray<CPhysEntity*> bodyEntities;
  PhysArray<PhysGraphEdge*> pairs;
  PhysArray<PhysIslandEntry> entries;
  PhysArray<CPhysMultiObject*> objects;
  CPhysLcp solver;

  PhysSolverIsland SolverView() const {
    return {bodyEntities.items, bodyEntities.count, entries.items, entries.count};
  }
};

// An empty island of the graph at `index` (arrays keep their capacity).
void InitIsland(PhysIsland* island, CPhysContactGraph* context, int32_t index);
// Appends the node unless it is already in this island; false when an
// array cannot grow.
bool AddBodyToIsland(PhysIsland* island, PhysGraphNode* node);
// Lists the object the first time; when it registers, records where the
// node went. False when an array cannot grow.
bool AddObjectToIsland(PhysIsland* island, CPhysMultiObject* object, const CPhysEntity* entity);
// Frees the solver's buffer and the arrays (the record stays).
void DestroyIsland(PhysIsland* island);

// --- 2. Building islands ---

// 6 rows for a joint pair, 3 per contact point of a contact pair.
int32_t PairRowCount(const PhysGraphEdge* edge);
// One packed entry per constraint of the pair (constraintCount of them, in
// the scene's list order; none when it has no constraint) into `out`.
void PackPairEntries(const PhysGraphEdge* edge, int32_t bodyA, int32_t bodyB, PhysIslandEntry* out);
// The sum over the island's pairs.
int32_t CountIslandRows(const PhysIsland* island);
// Numbers the bodies and packs one entry per constraint; shuffled with the
// scene's generator when its shuffle option is on. False when the entry
// array cannot grow.
bool BuildIslandConstraintList(PhysIsland* island);
// Groups the graph's bodies anew, in the old island records where there
// are enough. False on an allocation failure (the island being built is
// gone; earlier ones stay).
bool BuildIslands(CPhysContactGraph* graph);
// Destroys every island, kept ones included, and frees the lists and the
// graph's scratch.
void ReleaseSolverData(CPhysContactGraph* graph);

// --- 3. Stepping ---

// One sub-step of one island; false when its solver's buffer is refused
// (nothing of the island moved then).
bool StepIsland(PhysIsland* island, CPhysScene* scene, uint8_t singlePass);
// The solve phase of a step: islands built, awake ones stepped sub-step
// count times. False when the islands or a solver's buffer could not be
// had; the scene stays usable and the next step starts over.
bool SolveAndIntegrate(CPhysScene* scene);

}  // namespace hxgl
