/*
 * Keeps a graph of physics entities joined by contacts and joints, and turns the collision world's
 * pair reports into contact constraints. A broad-phase report creates or renews a pair record; if
 * the pair's relative pose changed, the narrow phase is asked and its answer is parked on the
 * record. UpdateContacts then drops the stale records and BuildContacts converts the rest, so both
 * must run after the collision callbacks. BuildContacts sets the records it handles back to
 * unreported, so a pair lives on only if the broad phase reports it again. The later passes flood
 * the graph from node to node and share the nodes' visited flags, so one must finish before the
 * next begins.
 */
#include "engine/physics/rigid/phys_contact_graph.h"

#include <cmath>
#include <optional>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_world.h"
#include "engine/core/math/quaternion.h"
#include "engine/physics/rigid/phys_constraint.h"
#include "engine/physics/rigid/phys_contact_building.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_island.h"
#include "engine/physics/rigid/phys_ring_queue.h"
#include "engine/physics/rigid/phys_scene.h"

namespace hxgl {

// --- The callable records ---

namespace {

using BroadPhaseRecord = gp::LazyConcreteFunctionoid<unsigned int (CPhysContactGraph::*)(CCollisionBpPair*)>;
using NarrowPhaseRecord =
    gp::LazyConcreteFunctionoid<unsigned int (CPhysContactGraph::*)(S_CE_BNP_INPUT*, S_CE_BNP_OUTPUT*)>;

// The collision world is handed pointers to these records, so they have static storage and outlast
// any single graph.
std::optional<BroadPhaseRecord> g_broadPhaseRecord;
std::optional<NarrowPhaseRecord> g_narrowPhaseRecord;
CPhysContactGraph* g_boundGraph = nullptr;

// For unit quaternions 1 - dot is 1 - cos(half the angle between them), so this limit allows a
// half angle of about 0.0049 rad, a turn of roughly 0.56 degrees.
constexpr float kOrientationTolerance = 0.000011920929f;

}  // namespace

// emplace rebuilds the record in the same storage, so a pointer handed out for an earlier graph
// now calls this one.
gp::LazyFunctionoid<unsigned int>* BindBroadPhaseCallback(CPhysContactGraph* graph) {
  g_broadPhaseRecord.emplace(graph, &CPhysContactGraph::OnBroadPhasePair);
  g_boundGraph = graph;
  return &*g_broadPhaseRecord;
}

gp::LazyFunctionoid<unsigned int>* BindNarrowPhaseCallback(CPhysContactGraph* graph) {
  g_narrowPhaseRecord.emplace(graph, &CPhysContactGraph::OnNarrowPhaseResult);
  g_boundGraph = graph;
  return &*g_narrowPhaseRecord;
}

CPhysContactGraph* BoundCallbackGraph() { return g_boundGraph; }

// A graph whose binding was replaced by a newer one gets false and changes nothing, so tearing it
// down cannot remove the newer graph's callbacks. The records themselves stay constructed; just
// the binding is cleared.
bool UnbindCallbacks(CPhysContactGraph* graph) {
  if (graph == nullptr || g_boundGraph != graph) return false;
  if (graph->world != nullptr) {
    if (g_broadPhaseRecord) graph->world->RemoveGroupCallback(0, 1, &*g_broadPhaseRecord);
    if (g_narrowPhaseRecord) graph->world->RemoveGroupCallback(1, 1, &*g_narrowPhaseRecord);
  }
  g_boundGraph = nullptr;
  return true;
}

// The order of the arguments does not matter: ids 7 and 3 give 0x00030007 either way. Only the low
// 16 bits of an id take part, so the ids of live entities must differ in those bits.
uint32_t PhysPairKey(int32_t idA, int32_t idB) {
  const uint32_t a = static_cast<uint32_t>(idA) & 0xffffu;
  const uint32_t b = static_cast<uint32_t>(idB) & 0xffffu;
  return a < b ? (a << 16) | b : (b << 16) | a;
}

// --- Construction ---

CPhysContactGraph::CPhysContactGraph(CPhysScene* owner, S_CE_WORLD* collisionWorld,
                                     IMemoryAllocator* sceneHeap, IMemoryAllocator* solverHeap)
    : scene(owner),
      world(collisionWorld),
      sceneAllocator(sceneHeap),
      solverAllocator(solverHeap),
      nodes(sceneHeap),
      edges(sceneHeap),
      pairs(sceneHeap),
      solver(this, solverHeap) {}

// The workers stop first, so that none is running while the solver data, maps and arrays below are
// released.
CPhysContactGraph::~CPhysContactGraph() {
  StopSolverWorkers(&solver);
  ReleaseSolverData(this);
  pairMap.Reserve(0);
  exclusions.Reserve(0);
  workArray.Free();
  activeLists[0].Free();
  activeLists[1].Free();
}

// The chain stops at the first failure, so workers start only once the reservations have
// succeeded. Reservations made before a failure are kept until the destructor.
bool CPhysContactGraph::Init(const S_PHYS_SCENE_DESC& desc) {
  settings = desc;
  return pairMap.Reserve(kReservedPairs) && activeLists[0].Reserve(kReservedActive) &&
         activeLists[1].Reserve(kReservedActive) && StartSolverWorkers(&solver, desc);
}

// --- Nodes and edges ---

PhysGraphNode* CPhysContactGraph::AddNode(CPhysEntity* entity) {
  CMemoryAllocator* pool = scene->Pool(CPhysScene::PHYS_POOL_NODES);
  void* memory = pool->Alloc(sizeof(PhysGraphNode), kPhysicsTag);
  if (memory == nullptr) return nullptr;
  PhysGraphNode* node = new (memory) PhysGraphNode{};
  node->entity = entity;
  node->jointGroup = -1;
  node->entitySize = static_cast<int32_t>(CPhysEntity::AllocationSize(entity->IsStatic()));
  // A snapshot of the entity's state: the passes below read this flag instead of asking the entity
  // again.
  node->dynamic = entity->IsAwakeDynamic() ? 1 : 0;
  node->listNode = nodes.Append(node);
  // The entity is pointed at its node only after this check, so on failure handing the memory back
  // undoes everything.
  if (node->listNode == nullptr) {
    pool->Free(memory);
    return nullptr;
  }
  entity->graphNode = node;
  return node;
}

// Edges hold plain pointers to their nodes, so the node's edges must be gone before this call;
// RemoveNodeEdges does that.
void CPhysContactGraph::RemoveNode(PhysGraphNode* node) {
  nodes.Unlink(node->listNode);
  if (node->entity != nullptr) node->entity->graphNode = nullptr;
  scene->Pool(CPhysScene::PHYS_POOL_NODES)->Free(node);
}

namespace {

// Puts the edge into the node's ring, just before the node's first edge.
void LinkIntoRing(PhysGraphEdge* edge, PhysGraphNode* node) {
  // An edge sits in two rings at once, one per end, and which link fields belong to this ring
  // depends on the end the node is at. The two ends must therefore be different nodes.
  PhysGraphEdge*& next = node == edge->nodeA ? edge->nextA : edge->nextB;
  PhysGraphEdge*& prev = node == edge->nodeA ? edge->prevA : edge->prevB;
  PhysGraphEdge* first = node->firstEdge;
  if (first == nullptr) {
    next = prev = edge;
    node->firstEdge = edge;
  } else {
    // Neighbours in a ring may have this node at either end, so the side is looked up for each of
    // them. With a ring e1, e2 entered at e1, adding e3 gives e1, e2, e3: the entry stays and
    // walks follow insertion order. In a ring of one, first and last are the same edge and both
    // its links are set.
    PhysGraphEdge* last = node == first->nodeA ? first->prevA : first->prevB;
    next = first;
    prev = last;
    (node == last->nodeA ? last->nextA : last->nextB) = edge;
    (node == first->nodeA ? first->prevA : first->prevB) = edge;
  }
  ++node->edgeCount;
}

// An edge that is its own successor is the last one, and the ring becomes empty. Otherwise the
// neighbours are joined and the entry moves on if it pointed here. The edge's own links are left
// stale, so it must be freed or linked again.
void UnlinkFromRing(PhysGraphEdge* edge, PhysGraphNode* node) {
  PhysGraphEdge* next = node == edge->nodeA ? edge->nextA : edge->nextB;
  PhysGraphEdge* prev = node == edge->nodeA ? edge->prevA : edge->prevB;
  if (next == edge) {
    node->firstEdge = nullptr;
  } else {
    (node == prev->nodeA ? prev->nextA : prev->nextB) = next;
    (node == next->nodeA ? next->prevA : next->prevB) = prev;
    if (node->firstEdge == edge) node->firstEdge = next;
  }
  --node->edgeCount;
}

}  // namespace

// Both entities need a graph node already. The edge starts as a contact without constraints or
// pair record, which the caller fills in.
PhysGraphEdge* CPhysContactGraph::AddEdge(CPhysEntity* a, CPhysEntity* b) {
  CMemoryAllocator* pool = scene->Pool(CPhysScene::PHYS_POOL_EDGES);
  void* memory = pool->Alloc(sizeof(PhysGraphEdge), kPhysicsTag);
  if (memory == nullptr) return nullptr;
  PhysGraphEdge* edge = new (memory) PhysGraphEdge{};
  edge->activeStart = -1;
  edge->kind = PHYS_CONSTRAINT_CONTACT;
  edge->nodeA = a->graphNode;
  edge->nodeB = b->graphNode;
  edge->listNode = edges.Append(edge);
  // Joining the edge list comes before the rings, so a failure here has no ring links to undo.
  if (edge->listNode == nullptr) {
    pool->Free(memory);
    return nullptr;
  }
  LinkIntoRing(edge, edge->nodeA);
  LinkIntoRing(edge, edge->nodeB);
  return edge;
}

// Undoes just the rings and the memory. The edge list, the constraints and the pair record must
// have let go of the edge first, as RemoveEdge sees to.
void CPhysContactGraph::FreeEdge(PhysGraphEdge* edge) {
  UnlinkFromRing(edge, edge->nodeA);
  UnlinkFromRing(edge, edge->nodeB);
  scene->Pool(CPhysScene::PHYS_POOL_EDGES)->Free(edge);
}

void CPhysContactGraph::RemoveEdge(PhysGraphEdge* edge, bool deleteConstraints) {
  if (deleteConstraints && edge->constraintCount > 0) {
    scene->DeleteConstraints(edge->firstConstraint, edge->constraintCount);
    edge->firstConstraint = nullptr;
    edge->constraintCount = 0;
  }
  // A joint's edge keeps its pair excluded from contacts; erasing the key lets OnBroadPhasePair
  // accept the pair again. The key is built from both entities' ids, so nodes and entities must
  // still be alive here.
  if (edge->kind != PHYS_CONSTRAINT_CONTACT) {
    exclusions.Erase(PhysPairKey(edge->nodeA->entity->entityId, edge->nodeB->entity->entityId));
  }
  edges.Unlink(edge->listNode);
  // The record outlives its edge when a manifold runs empty; clearing the pointer makes the next
  // hit build a new edge.
  if (edge->pairRecord != nullptr && edge->pairRecord->edge == edge) edge->pairRecord->edge = nullptr;
  FreeEdge(edge);
}

// Removing an edge unlinks it from the ring and moves firstEdge on, or sets it to null after the
// last one, which ends the loop.
void CPhysContactGraph::RemoveNodeEdges(PhysGraphNode* node) {
  while (node->firstEdge != nullptr) RemoveEdge(node->firstEdge, true);
}

// --- Pairs ---

PhysPairRecord* CPhysContactGraph::FindPair(uint32_t key) const {
  PhysPairRecord* record = nullptr;
  return pairMap.Find(key, &record) ? record : nullptr;
}

// Unlink comes last because the record lives inside the list node, and RemoveEdge still writes to
// the record through the edge.
void CPhysContactGraph::ReleasePair(CPhysPooledList<PhysPairRecord>::Node* node) {
  PhysPairRecord& record = node->value;
  pairMap.Erase(record.key);
  if (record.edge != nullptr) RemoveEdge(record.edge, true);
  pairs.Unlink(node);
}

// A pair turned away by the checks is not renewed: a record it already has stays unreported, and
// UpdateContacts then releases it with its contacts.
unsigned int CPhysContactGraph::OnBroadPhasePair(CCollisionBpPair* pair) {
  CPhysEntity* a = static_cast<CPhysEntity*>(pair->objectA->GetUserPointer());
  CPhysEntity* b = static_cast<CPhysEntity*>(pair->objectB->GetUserPointer());
  if (a == nullptr || b == nullptr || a->disabled != 0 || b->disabled != 0) return 0;
  if (!a->IsAwakeDynamic() && !b->IsAwakeDynamic()) return 0;
  // Group numbers come from the latest BuildJointGroups. Bodies linked through a chain of joints
  // share one, so overlapping masks stop them colliding even when no joint connects them directly.
  if (a->graphNode != nullptr && b->graphNode != nullptr &&
      a->graphNode->jointGroup == b->graphNode->jointGroup && (a->collisionMask & b->collisionMask) != 0) {
    return 0;
  }
  const uint32_t key = PhysPairKey(a->entityId, b->entityId);
  if (exclusions.Find(key, nullptr)) return 0;

  PhysPairRecord* record = FindPair(key);
  if (record != nullptr) {
    record->state = PHYS_PAIR_PERSISTING;
  } else {
    // Compares the same 16 bits as the key, so entity A is the one in the key's upper half.
    if ((b->entityId & 0xffff) < (a->entityId & 0xffff)) std::swap(a, b);
    PhysPairRecord fresh{};
    fresh.state = PHYS_PAIR_NEW;
    fresh.graph = this;
    fresh.entityA = a;
    fresh.entityB = b;
    fresh.key = key;
    CPhysPooledList<PhysPairRecord>::Node* node = pairs.Append(fresh);
    if (node == nullptr) return 0;
    // The map stores the address of the value inside the list node, so a record must stay in its
    // node as long as its key is mapped. If the key cannot be stored, the record is taken out
    // again.
    if (!pairMap.InsertGrowing(key, &node->value)) {
      pairs.Unlink(node);
      return 0;
    }
    record = &node->value;
  }
  if (NeedsNarrowPhase(record)) {
    // Height-field contacts are derived with the cell as A. The swap falls between the first
    // report, which stores no pose, and the first stored pose, so later comparisons use one
    // consistent order.
    if (record->entityB->collisionObject->shapeType == CE_SHAPE_HEIGHTFIELD) {
      std::swap(record->entityA, record->entityB);
    }
    const CCollisionBpPair request = {record->entityA->collisionObject, record->entityB->collisionObject,
                                      record, 0};
    world->RequestContacts(&request);
    // Marks that an answer is owed: UpdateContacts releases a pair that was asked and got no hit.
    record->requested = 1;
  }
  return 0;
}

namespace {

// Every constraint of the edge, in list order.
template <typename F>
void ForEachConstraint(PhysGraphEdge* edge, F&& f) {
  // Relies on an edge's constraints standing side by side in the scene's list, beginning with
  // firstConstraint. The callback must not unlink the constraint, because its node is still needed
  // to step on.
  if (edge == nullptr || edge->firstConstraint == nullptr) return;
  CPhysPooledList<CPhysConstraint*>::Node* node = edge->firstConstraint->listNode;
  for (int32_t k = 0; k < edge->constraintCount; ++k, node = node->next) f(node->value);
}

void SetBasisValid(PhysGraphEdge* edge, uint8_t value) {
  ForEachConstraint(edge, [value](CPhysConstraint* constraint) {
    if (constraint->kind == PHYS_CONSTRAINT_CONTACT) {
      static_cast<CPhysContactConstraint*>(constraint)->basisValid = value;
    }
  });
}

}  // namespace

// Besides deciding, this clears the last hit and result, so an old output is never read again. A
// new pair is always asked. Its stored orientation is still all zero, so the dot product below
// gives 0 and a second report asks again, this time storing a pose.
bool CPhysContactGraph::NeedsNarrowPhase(PhysPairRecord* record) {
  record->hit = 0;
  record->result = nullptr;
  if (record->state == PHYS_PAIR_UNREPORTED) return false;
  if (record->state == PHYS_PAIR_NEW) return true;
  const CPhysEntity* a = record->entityA;
  const CPhysEntity* b = record->entityB;
  // The pose of B is taken in A's frame, so two bodies moving together, such as a crate resting on
  // a moving lift, count as unmoved.
  const S_VECTOR4 inverseA = a->GetInverseOrientation();
  const S_VECTOR4 positionA = a->GetBodyPosition();
  const S_VECTOR4 positionB = b->GetBodyPosition();
  const S_VECTOR4 apart = {positionB.x - positionA.x, positionB.y - positionA.y, positionB.z - positionA.z, 0.0f};
  S_VECTOR4 relativePosition;
  QuatRotateVec3(&relativePosition, &apart, &inverseA);
  relativePosition.w = 0.0f;
  const S_VECTOR4 orientationB = b->GetBodyOrientation();
  S_VECTOR4 relativeOrientation;
  QuatMul(&relativeOrientation, &inverseA, &orientationB);
  const S_VECTOR4 moved = {relativePosition.x - record->relativePosition.x,
                           relativePosition.y - record->relativePosition.y,
                           relativePosition.z - record->relativePosition.z, 0.0f};
  // A quaternion and its negative describe the same rotation but give a dot product near -1, so
  // turned is about 2 and the pair is merely asked once more.
  const float turned = 1.0f - Vec4Dot(&relativeOrientation, &record->relativeOrientation);
  // The distance is compared squared: a poseTolerance of 0.0001 would allow a move of just under
  // 0.01 units. The stored pose is the one last asked about, not last step's, so slow drift adds
  // up until it crosses a limit.
  if (Vec3Dot(&moved, &moved) < scene->poseTolerance && std::fabs(turned) < kOrientationTolerance) {
    SetBasisValid(record->edge, 1);
    return false;
  }
  record->relativePosition = relativePosition;
  record->relativeOrientation = relativeOrientation;
  SetBasisValid(record->edge, 0);
  return true;
}

// Just the pointer is kept, so the output must stay valid until BuildContacts has read its points.
unsigned int CPhysContactGraph::OnNarrowPhaseResult(S_CE_BNP_INPUT* input, S_CE_BNP_OUTPUT* output) {
  PhysPairRecord* record = static_cast<PhysPairRecord*>(input->extraData);
  if (record == nullptr) return 1;
  record->hit = 1;
  record->result = output;
  return 1;
}

// --- The detection passes ---

void CPhysContactGraph::UpdateContacts() {
  scene->livePairCount = 0;
  for (CPhysPooledList<PhysPairRecord>::Node* node = pairs.Begin(); node != pairs.End();) {
    // Taken before the body runs, because ReleasePair unlinks the current node.
    CPhysPooledList<PhysPairRecord>::Node* next = node->next;
    const PhysPairRecord& record = node->value;
    // Two cases end a pair: the broad phase did not renew it, or the narrow phase was asked and
    // delivered nothing. A renewed pair that was not asked passes and keeps its contacts.
    if (record.state == PHYS_PAIR_UNREPORTED || (record.requested != 0 && record.hit == 0)) {
      ReleasePair(node);
    } else {
      ++scene->livePairCount;
    }
    node = next;
  }
  BuildContacts();
  for (auto* node = nodes.Begin(); node != nodes.End(); node = node->next) {
    CPhysEntity* entity = node->value->entity;
    // The flag is used up here and must be set again for each pass. Set for two passes and then
    // not, the streak runs 1, 2, 0.
    if (entity->farContact != 0) {
      ++entity->farContactStreak;
      entity->farContact = 0;
    } else {
      entity->farContactStreak = 0;
    }
  }
}

namespace {

// The narrow phase's points of a hit pair, expanded where a face or two
// parallel rounded edges stand behind them.
int32_t CollectPoints(const PhysPairRecord& record, float tolerance, PhysContactPoint* scratch) {
  const S_CE_CONTACT_SET& set = record.result->contacts;
  const S_CE_OBJECT* a = record.entityA->collisionObject;
  const S_CE_OBJECT* b = record.entityB->collisionObject;
  // Constraints the pair already has decide below whether expanding a point is still worth it.
  const int32_t held = record.edge != nullptr ? record.edge->constraintCount : 0;
  const int32_t reported = set.count < 4 ? set.count : 4;
  int32_t count = 0;
  for (int32_t i = 0; i < reported; ++i) {
    const PhysContactPoint& p = set.contacts[i];
    const S_VECTOR4 apart = {p.pointA.x - p.pointB.x, p.pointA.y - p.pointB.y, p.pointA.z - p.pointB.z, 0.0f};
    // Drops separated points: with normal (0, 1, 0), A at height 1.00 and B at 0.98 give 0.02 and
    // stay, while B at 1.01 gives -0.01 and goes. Written as a negation so that a NaN is dropped
    // too.
    if (!(Vec3Dot(&apart, &p.normal) >= 0.0f)) continue;
    const uint32_t ka = PhysFeatureKind(p.featureA), kb = PhysFeatureKind(p.featureB);
    const bool face = (ka == PHYS_FEATURE_FACE && kb <= PHYS_FEATURE_EDGE) ||
                      (ka == PHYS_FEATURE_EDGE && kb == PHYS_FEATURE_FACE);
    const int32_t room = kPhysScratchPoints - count;
    if (face) {
      // With four or more constraints held, the point is skipped and the manifold lives on through
      // RefreshManifold, which re-derives the constraints from their features.
      if (held < 4) count += ClipFaceContact(a, b, &p, tolerance, scratch + count, room);
      continue;
    }
    S_CE_SHAPEDESC descA, descB;
    if (!IsParallelRoundedEdgePair(a, b, p.featureA, p.featureB, &descA, &descB)) {
      // Points that are neither face-type nor from parallel rounded edges are taken as they come.
      if (room > 0) scratch[count++] = p;
    } else if (held < 2 && room >= 2) {
      // ClipParallelEdges is given no capacity and may write two points, hence the check for room
      // for two.
      count += ClipParallelEdges(&descA, &descB, tolerance, scratch + count);
    }
  }
  return count;
}

}  // namespace

void CPhysContactGraph::BuildContacts() {
  // The swap must come first: it turns the last step's list into the other one, which the edges'
  // activeStart values still index.
  if (!SwapActiveLists(4 * pairs.Count())) {
    for (auto* node = pairs.Begin(); node != pairs.End(); node = node->next) node->value.state = PHYS_PAIR_UNREPORTED;
    return;
  }
  const PhysArray<CPhysConstraint*>& previous = activeLists[otherList];
  PhysContactPoint scratch[kPhysScratchPoints];
  for (auto* node = pairs.Begin(); node != pairs.End(); node = node->next) {
    PhysPairRecord& record = node->value;
    PhysGraphEdge* edge = record.edge;
    if (record.hit == 0) {
      // Not asked again: its contacts stay as they are.
      if (edge != nullptr && record.state == PHYS_PAIR_PERSISTING && edge->activeStart >= 0) {
        // Copies the edge's run from the last list into the current one and moves activeStart to
        // the new place. The source address is worked out before the call overwrites activeStart.
        AppendActiveConstraints(edge, previous.items + edge->activeStart, edge->constraintCount);
      }
    } else if (record.entityA->staticFlag != 2 && record.entityB->staticFlag != 2) {
      int32_t count = CollectPoints(record, scene->contactTolerance, scratch);
      if (count > 0) count = RemoveDuplicateContacts(scratch, count);
      if (edge == nullptr) {
        if (count > 0) {
          edge = AddEdge(record.entityA, record.entityB);
          CPhysContactConstraint* first =
              edge != nullptr ? scene->AddContactConstraints(record.entityA, record.entityB, scratch, count) : nullptr;
          if (first == nullptr) {
            // Out of pool room: this pair loses its contacts and the rest of
            // the step's pairs are left unprocessed.
            if (edge != nullptr) RemoveEdge(edge, false);
            for (auto* rest = node; rest != pairs.End(); rest = rest->next) rest->value.state = PHYS_PAIR_UNREPORTED;
            return;
          }
          edge->pairRecord = &record;
          record.edge = edge;
          edge->firstConstraint = first;
          edge->constraintCount = count;
          // Three solver rows per contact point, so four points give 12.
          edge->rowCount = 3 * count;
          CPhysPooledList<CPhysConstraint*>::Node* c = first->listNode;
          for (int32_t k = 0; k < count; ++k, c = c->next) c->value->edge = edge;
        }
      } else {
        // Runs even with no points: constraints without a match are then re-derived by
        // RefreshManifold, and ReduceManifold decides what remains.
        UpdateManifold(edge, scratch, count);
        RefreshManifold(edge, scene->contactTolerance);
      }
      // ReduceManifold also puts the kept constraints on the active list. With none left the edge
      // goes, but the pair record stays.
      if (edge != nullptr && ReduceManifold(edge) == 0) RemoveEdge(edge, true);
    }
    record.state = PHYS_PAIR_UNREPORTED;
    record.requested = 0;
  }
}

// Numbers the clusters of bodies connected by joints with a breadth-first walk over edges. With
// joints A-B and B-C and a free dynamic body D touching C, the first three get group 0 and D gets
// 1. The walk also passes through static nodes, so bodies jointed to the same static one share a
// group.
bool CPhysContactGraph::BuildJointGroups() {
  CPhysRingQueue<PhysGraphEdge*> queue;
  // An edge is marked visited as it is pushed and so enters at most once; room for every edge is
  // enough.
  queue.Reserve(edges.Count());
  for (auto* node = edges.Begin(); node != edges.End(); node = node->next) node->value->visited = 0;
  for (auto* node = nodes.Begin(); node != nodes.End(); node = node->next) {
    node->value->visited = 0;
    node->value->jointGroup = -1;
  }
  int32_t group = -1;
  for (auto* start = edges.Begin(); start != edges.End(); start = start->next) {
    PhysGraphEdge* first = start->value;
    if (first->visited != 0 || first->kind == PHYS_CONSTRAINT_CONTACT) continue;
    ++group;
    first->visited = 1;
    queue.Push(first);
    PhysGraphEdge* edge;
    while (queue.Pop(&edge)) {
      for (PhysGraphNode* node : {edge->nodeA, edge->nodeB}) {
        if (node->visited != 0) continue;
        PhysGraphEdge* ring = node->firstEdge;
        for (int32_t k = 0; k < node->edgeCount; ++k, ring = ring->NextAt(node)) {
          if (ring->visited != 0 || ring->kind == PHYS_CONSTRAINT_CONTACT) continue;
          // A queue that cannot grow still marks the edge; the pass goes on.
          ring->visited = 1;
          queue.Push(ring);
        }
        node->visited = 1;
        node->jointGroup = group;
      }
    }
  }
  // Dynamic nodes without joints each get a group of their own, so they never match one another in
  // OnBroadPhasePair. The other unvisited nodes keep -1.
  for (auto* node = nodes.Begin(); node != nodes.End(); node = node->next) {
    if (node->value->visited == 0 && node->value->dynamic != 0) node->value->jointGroup = ++group;
  }
  queue.Free();
  return true;
}

// Room for every node lets the passes write items without a bounds check, as the visited flag lets
// a node in only once.
bool CPhysContactGraph::GrowWorkArray() {
  workArray.count = 0;
  return workArray.Reserve(nodes.Count());
}

// Finds each body's distance in edges, contacts and joints alike, from the nearest static or
// sleeping one: ground 0, a box on it 1, a box on that 2. Bodies that cannot be reached keep
// 0x7fff. If the work array cannot grow, the old depths stay.
bool CPhysContactGraph::ComputeDepths() {
  if (!GrowWorkArray()) return false;
  for (auto* node = nodes.Begin(); node != nodes.End(); node = node->next) {
    PhysGraphNode* n = node->value;
    if (n->dynamic == 0) {
      n->entity->contactDepth = 0;
      n->visited = 1;
      workArray.items[workArray.count++] = n;
    } else {
      n->entity->contactDepth = 0x7fff;
      n->visited = 0;
    }
  }
  // The array doubles as the queue: count grows while the loop runs, and taking nodes in order
  // reaches the nearest ones first.
  for (int32_t taken = 0; taken < workArray.count; ++taken) {
    PhysGraphNode* n = workArray.items[taken];
    PhysGraphEdge* edge = n->firstEdge;
    for (int32_t k = 0; k < n->edgeCount; ++k, edge = edge->NextAt(n)) {
      PhysGraphNode* other = edge->Other(n);
      const int16_t depth = static_cast<int16_t>(n->entity->contactDepth + 1);
      if (depth < other->entity->contactDepth) other->entity->contactDepth = depth;
      if (other->visited == 0) {
        other->visited = 1;
        workArray.items[workArray.count++] = other;
      }
    }
  }
  return true;
}

// Static and sleeping bodies start out locked, and the lock spreads along breakable joints that
// report LocksPose. In a chain wall, plank, lamp with two such joints, all three end up locked.
bool CPhysContactGraph::PropagatePoseLock() {
  if (!GrowWorkArray()) return false;
  for (auto* node = nodes.Begin(); node != nodes.End(); node = node->next) {
    PhysGraphNode* n = node->value;
    n->entity->poseLocked = n->dynamic == 0 ? 1 : 0;
    n->visited = n->dynamic == 0 ? 1 : 0;
    if (n->dynamic == 0) workArray.items[workArray.count++] = n;
  }
  for (int32_t taken = 0; taken < workArray.count; ++taken) {
    PhysGraphNode* n = workArray.items[taken];
    PhysGraphEdge* edge = n->firstEdge;
    for (int32_t k = 0; k < n->edgeCount; ++k, edge = edge->NextAt(n)) {
      const CPhysConstraint* first = edge->firstConstraint;
      // Only the edge's first constraint is asked; contacts, other joints and edges without
      // constraints stop the spread.
      if (first == nullptr || first->kind != PHYS_CONSTRAINT_BREAKABLE_JOINT || !first->LocksPose()) continue;
      PhysGraphNode* other = edge->Other(n);
      if (other->visited != 0) continue;
      other->entity->poseLocked = 1;
      other->visited = 1;
      workArray.items[workArray.count++] = other;
    }
  }
  return true;
}

// --- The active-constraint lists ---

bool CPhysContactGraph::SwapActiveLists(int32_t n) {
  // Swaps the indices, not the arrays, so the last list stays readable until the next call. The
  // swap stands even if Reserve then fails.
  std::swap(otherList, currentList);
  PhysArray<CPhysConstraint*>& current = activeLists[currentList];
  current.count = 0;
  return current.Reserve(n);
}

void CPhysContactGraph::AppendActiveConstraints(PhysGraphEdge* edge, CPhysConstraint* const* constraints,
                                                int32_t count) {
  // BuildContacts passes pointers into the other list, so growth of the current one does not move
  // the source during the copy.
  PhysArray<CPhysConstraint*>& current = activeLists[currentList];
  const int32_t start = current.count;
  for (int32_t k = 0; k < count; ++k) current.Push(constraints[k]);
  // An index, not a pointer: the list may move while later edges append.
  edge->activeStart = start;
}

}  // namespace hxgl
