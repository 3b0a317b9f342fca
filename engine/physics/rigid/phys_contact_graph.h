#pragma once
// hxgl::CPhysContactGraph: which entities touch, and the pair bookkeeping
// between the collision world and contact building.
//
//   1. Nodes, edges and pair records.
//   2. The graph: nodes and edges, the collision callbacks, the detection
//      passes, the active-constraint lists.
//
// The collision world's broad phase reports pairs of physics objects to
// OnBroadPhasePair; a pair whose relative pose changed asks the narrow
// phase, whose result comes back through OnNarrowPhaseResult with the
// pair record as the request's extra data. Both run inside the world's
// Collide and DeliverResults, before the step, on the scene's thread.

#include <cstdint>
#include <new>
#include <utility>

#include "engine/collision/narrow_phase.h"
#include "engine/core/lazy_functionoid.h"
#include "engine/core/math/vector4.h"
#include "engine/physics/rigid/phys_array.h"
#include "engine/physics/rigid/phys_block_solver.h"
#include "engine/physics/rigid/phys_key_map.h"
#include "engine/physics/rigid/phys_pooled_list.h"

namespace hxgl {

class CPhysConstraint;
class CPhysEntity;
class CPhysScene;
class S_CE_WORLD;
class CPhysContactGraph;
struct PhysGraphEdge;
struct PhysIsland;

// --- 1. Nodes, edges and pair records ---

struct PhysGraphNode {
  CPhysEntity* entity;
  PhysGraphEdge* firstEdge;  // entry into the node's ring; null when none
  CPhysPooledList<PhysGraphNode*>::Node* listNode;
  int32_t edgeCount;
  int32_t jointGroup;   // -1 until BuildJointGroups gives one
  int32_t islandIndex;
  int32_t entitySize;   // bytes of the entity's block
  uint8_t dynamic;      // neither static nor sleeping
  uint8_t visited;
  int16_t islandLocalIndex;  // position in its island's body list
  int32_t unassignedPairs;   // pairs the block solver has not placed yet
  void* owningBlock;         // the block solver's block; null when none
  int32_t waveMark;          // the block solver's region of this wave; 0 none
  int16_t blockLocalIndex;   // position in its owning block's body list
};

struct PhysPairRecord;

struct PhysGraphEdge {
  int32_t kind;  // 5 contact, 0..4 joints
  CPhysConstraint* firstConstraint;  // the others follow in the scene's list
  int32_t activeStart;  // where its constraints start in the current active list; -1 none
  int32_t constraintCount;
  int32_t rowCount;
  PhysGraphNode* nodeA;
  PhysGraphNode* nodeB;
  PhysGraphEdge* nextA;  // successors in node A's and node B's rings
  PhysGraphEdge* nextB;
  PhysGraphEdge* prevA;
  PhysGraphEdge* prevB;
  CPhysPooledList<PhysGraphEdge*>::Node* listNode;
  PhysPairRecord* pairRecord;
  uint8_t visited;
  uint8_t inIsland;  // already listed by an island of this build
  uint8_t assigned;  // placed in a block of the parallel solver

  PhysGraphEdge* NextAt(const PhysGraphNode* node) const { return node == nodeA ? nextA : nextB; }
  PhysGraphNode* Other(const PhysGraphNode* node) const { return node == nodeA ? nodeB : nodeA; }
};

enum PHYS_PAIR_STATE_ID : int32_t {
  PHYS_PAIR_UNREPORTED = 0,
  PHYS_PAIR_PERSISTING = 1,
  PHYS_PAIR_NEW = 2,
};

struct PhysPairRecord {
  int32_t state;
  CPhysContactGraph* graph;
  PhysGraphEdge* edge;
  // A has the smaller id, unless the other's shape is a height field.
  CPhysEntity* entityA;
  CPhysEntity* entityB;
  S_CE_BNP_OUTPUT* result;
  uint8_t hit;
  uint8_t requested;
  S_VECTOR4 relativeOrientation;
  S_VECTOR4 relativePosition;  // w 0
  uint32_t key;
};

// (smaller id << 16) | (larger id & 0xffff).
uint32_t PhysPairKey(int32_t idA, int32_t idB);

// --- 2. The graph ---

// The settings of scene creation: the step thread's and the workers'
// Windows priorities and the worker count of each of the solver's two
// pools (0: no workers, the sequential island path).
struct S_PHYS_SCENE_DESC {
  int32_t stepThreadPriority;
  int32_t workerPriority;
  int32_t workerCount;
};

class CPhysContactGraph {
 public:
  static constexpr int32_t kReservedPairs = 5000;
  static constexpr int32_t kReservedActive = 5000;

  CPhysContactGraph(CPhysScene* scene, S_CE_WORLD* world, IMemoryAllocator* sceneAllocator,
                    IMemoryAllocator* solverAllocator);
  // Frees lists, maps and queues (the nodes and edges belong to the
  // scene's pools and go with them).
  ~CPhysContactGraph();
  CPhysContactGraph(const CPhysContactGraph&) = delete;
  CPhysContactGraph& operator=(const CPhysContactGraph&) = delete;

  bool Init(const S_PHYS_SCENE_DESC& settings);

  // Nodes and edges: null when a pool or a list is full.
  PhysGraphNode* AddNode(CPhysEntity* entity);
  PhysGraphEdge* AddEdge(CPhysEntity* a, CPhysEntity* b);
  void RemoveEdge(PhysGraphEdge* edge, bool deleteConstraints);
  void FreeEdge(PhysGraphEdge* edge);
  void RemoveNodeEdges(PhysGraphNode* node);
  // Unlinks the node and returns it to the node pool.
  void RemoveNode(PhysGraphNode* node);

  // The collision world's callbacks (rows 0 and 1). The broad-phase one
  // answers 0, so the world queues no push-out job for physics pairs.
  unsigned int OnBroadPhasePair(CCollisionBpPair* pair);
  unsigned int OnNarrowPhaseResult(S_CE_BNP_INPUT* input, S_CE_BNP_OUTPUT* output);
  bool NeedsNarrowPhase(PhysPairRecord* record);

  // The detection passes.
  void UpdateContacts();
  void BuildContacts();
  bool BuildJointGroups();
  bool ComputeDepths();
  bool PropagatePoseLock();

  // The double-buffered active-constraint lists.
  bool SwapActiveLists(int32_t n);
  void AppendActiveConstraints(PhysGraphEdge* edge, CPhysConstraint* const* constraints, int32_t count);
  PhysArray<CPhysConstraint*>& CurrentActiveList() { return activeLists[currentList]; }

  // Releases a pair record: key out of the map, edge (with its
  // constraints) removed.
  void ReleasePair(CPhysPooledList<PhysPairRecord>::Node* node);
  PhysPairRecord* FindPair(uint32_t key) const;

  CPhysScene* scene;
  S_CE_WORLD* world;
  IMemoryAllocator* sceneAllocator;
  IMemoryAllocator* solverAllocator;
  CPhysPooledList<PhysGraphNode*> nodes;
  CPhysPooledList<PhysGraphEdge*> edges;
  CPhysKeyMap<PhysPairRecord*> pairMap;
  CPhysKeyMap<uint8_t> exclusions;  // pairs joined by a joint
  CPhysPooledList<PhysPairRecord> pairs;
  PhysArray<PhysGraphNode*> workArray;
  PhysArray<CPhysConstraint*> activeLists[2];
  int32_t otherList = 0;
  int32_t currentList = 1;
  PhysArray<PhysIsland*> islands;  // rebuilt by every sequential solve
  PhysArray<PhysIsland*> spareIslands;  // the last build's, for reuse
  S_PHYS_SCENE_DESC settings = {0, 0, 0};
  int32_t workerThreadCount = 0;  // solver workers per pool; 0: the island path
  PhysIslandSolver solver;        // the parallel solve's state and workers

 private:
  bool GrowWorkArray();
};

// The process-wide callable records the collision world calls; a second
// scene's graph replaces the first's.
gp::LazyFunctionoid<unsigned int>* BindBroadPhaseCallback(CPhysContactGraph* graph);
gp::LazyFunctionoid<unsigned int>* BindNarrowPhaseCallback(CPhysContactGraph* graph);
// The graph the records are bound to (null when none).
CPhysContactGraph* BoundCallbackGraph();
// Forgets the binding when it is this graph's; true when it was.
bool UnbindCallbacks(CPhysContactGraph* graph);

}  // namespace hxgl
