/*
 * Runs a rigid-body scene over a collision world: it stores entities and constraints in heaps
 * carved from one buffer and advances them step by step. A step detects contacts, solves, removes
 * joints past their break limits and only then hands the buffered collision events to listeners.
 * Entities, graph records, constraints and list nodes point at one another, so removal takes away
 * whatever refers to an object before its memory goes back to its pool. Creation either completes
 * or undoes itself through the same destructor that ends a working scene.
 */
#include "engine/physics/rigid/phys_scene.h"

#include <chrono>
#include <cstring>
#include <new>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_world.h"
#include "engine/physics/rigid/phys_island.h"
#include "engine/physics/rigid/phys_step_thread.h"

namespace hxgl {

// --- Collision events ---

void IPhysEventHandlerAgent::OnCollisionEvent(int32_t slot, S_CE_OBJECT* a, S_CE_OBJECT* b, int32_t n,
                                              S_CE_BNP_OUTPUT* output) {
  // The record starts zeroed, so its payload stays zero when there is no output. The entities come
  // from the user pointers that AddEntity sets and RemoveEntity clears; a null A drops the event,
  // a null B does not.
  PhysCollisionEvent event{};
  event.source = slot;
  event.entityA = a != nullptr ? static_cast<CPhysEntity*>(a->GetUserPointer()) : nullptr;
  event.entityB = b != nullptr ? static_cast<CPhysEntity*>(b->GetUserPointer()) : nullptr;
  event.value = n;
  if (output != nullptr) std::memcpy(event.payload, output, kPhysEventPayloadBytes);
  // Events belong to entity A's scene; an object without an entity has none.
  if (event.entityA == nullptr || event.entityA->scene == nullptr) return;
  event.entityA->scene->BufferEvent(event);
}

void CPhysScene::BufferEvent(const PhysCollisionEvent& event) { events.Push(event); }

void CPhysScene::DispatchEvents() {
  for (int32_t k = 0; k < events.count; ++k) {
    const PhysCollisionEvent& event = events.items[k];
    // The source indexes the listener table, so a value outside 0 to kCeEventSlots - 1 is skipped
    // first. An event whose slot has no listener is dropped.
    if (event.source < 0 || event.source >= kCeEventSlots) continue;
    IPhysEventListener* listener = eventAgent.listeners[event.source];
    if (listener != nullptr) {
      listener->OnPhysCollision(event.source, event.entityA, event.entityB, event.value, event.payload);
    }
  }
  events.Free();
}

// --- Pools ---

namespace {

constexpr uint32_t kBlockHeader = 16;

// Adds 15 and clears the low four bits: 33 becomes 48, while 32 stays 32.
constexpr uint32_t RoundTo16(uint64_t n) { return static_cast<uint32_t>((n + 15u) & ~uint64_t{15}); }

// The bin table at the arena's base, up to the first 16-byte boundary.
constexpr uint32_t kHeapOverhead = RoundTo16(4u * CMemoryAllocator::kBinCount);

// An object of 100 bytes takes 112 + 16 = 128, so 256 of them need 32768 bytes.
constexpr uint32_t Slots(uint32_t count, uint64_t bytes) { return count * (RoundTo16(bytes) + kBlockHeader); }

}  // namespace

// CreatePhysScene uses these sizes twice, summed for the buffer and again to carve it, so a pool
// must give the same figure both times. All of them are multiples of 16, which keeps each arena
// base as well aligned as the buffer, up to 16 bytes.
uint32_t CPhysScene::PoolBytes(int32_t pool) {
  switch (pool) {
    case PHYS_POOL_ENTITIES:
      return kHeapOverhead + Slots(kDynamicEntities, CPhysEntity::AllocationSize(false)) +
             Slots(kStaticEntities, CPhysEntity::AllocationSize(true));
    case PHYS_POOL_JOINTS:
      return kHeapOverhead + Slots(1, kLargestJointBytes);
    case PHYS_POOL_CONTACTS:
      return kHeapOverhead + Slots(kContactConstraints, sizeof(CPhysContactConstraint));
    case PHYS_POOL_NODES:
      return kHeapOverhead + Slots(kGraphNodes, sizeof(PhysGraphNode));
    case PHYS_POOL_EDGES:
      return kHeapOverhead + Slots(kGraphEdges, sizeof(PhysGraphEdge));
    case PHYS_POOL_SOLVER:
      // 28832 bytes with no kHeapOverhead added: the bin table of this heap comes out of the
      // figure itself.
      return kSolverScratchBytes;
    default:
      return 0;
  }
}

uint32_t CPhysScene::BufferBytes() {
  uint32_t total = 0;
  for (int32_t pool = 0; pool < PHYS_POOL_COUNT; ++pool) total += PoolBytes(pool);
  return total;
}

// --- Creation and destruction ---

CPhysScene::CPhysScene(IMemoryAllocator* sceneHeap, IMemoryAllocator* solverHeap, IMemoryAllocator* exclusive)
    : entities(sceneHeap),
      physicsObjects(sceneHeap),
      constraints(sceneHeap),
      firstJoint(constraints.End()),
      sceneAllocator(sceneHeap),
      solverAllocator(solverHeap),
      exclusiveAllocator(exclusive) {}

CPhysScene::~CPhysScene() {
  // The thread stops first because it could still be inside Simulate. Entities go while the graph,
  // the pools and the world are alive, since RemoveEntity uses all three; the pools let go of the
  // buffer before it is freed, and the world reference is dropped after that.
  StopStepThread(this);
  if (graph != nullptr) {
    RemoveAllEntities();
    // The world keeps calling its callbacks after the scene is gone unless
    // they are taken back; a later scene's registration is left alone.
    UnbindCallbacks(graph);
    graph->~CPhysContactGraph();
    sceneAllocator->Free(graph);
    graph = nullptr;
  }
  for (CMemoryAllocator& pool : pools) pool.Detach();
  if (buffer != nullptr) sceneAllocator->Free(buffer);
  buffer = nullptr;
  if (world != nullptr) world->Release();
  world = nullptr;
  events.Free();
}

void CPhysScene::Destroy() {
  // The allocator is copied out because the member holding it ends with the destructor.
  IMemoryAllocator* allocator = sceneAllocator;
  this->~CPhysScene();
  allocator->Free(this);
}

namespace {

bool RegisterCallbacks(S_CE_WORLD* world, CPhysContactGraph* graph) {
  // Read before the binds below replace it, so that a failure can hand the callbacks back to this
  // graph.
  CPhysContactGraph* previous = BoundCallbackGraph();
  if (world->SetGroupCallback(0, 1, CE_GROUP_BOTH, BindBroadPhaseCallback(graph)) &&
      world->SetGroupCallback(1, 1, CE_GROUP_BOTH, BindNarrowPhaseCallback(graph))) {
    return true;
  }
  // If the previous graph is on this same world, binding it again is enough; otherwise the new
  // graph must first be taken off this world.
  if (previous == nullptr || previous->world != world) UnbindCallbacks(graph);
  if (previous != nullptr) {
    BindBroadPhaseCallback(previous);
    BindNarrowPhaseCallback(previous);
  }
  return false;
}

}  // namespace

CPhysScene* CreatePhysScene(IMemoryAllocator* sceneAllocator, IMemoryAllocator* solverAllocator,
                            IMemoryAllocator* exclusiveAllocator, S_CE_WORLD* world,
                            const S_PHYS_SCENE_DESC* settings) {
  if (sceneAllocator == nullptr || solverAllocator == nullptr || exclusiveAllocator == nullptr ||
      world == nullptr || settings == nullptr) {
    return nullptr;
  }
  // Set before anything here grows a physics array; it stays set even if creation then fails.
  SetPhysArrayAllocator(exclusiveAllocator);
  void* memory = sceneAllocator->Alloc(sizeof(CPhysScene), kPhysicsTag);
  if (memory == nullptr) return nullptr;
  CPhysScene* scene = new (memory) CPhysScene(sceneAllocator, solverAllocator, exclusiveAllocator);
  bool ok = false;
  void* graphMemory = sceneAllocator->Alloc(sizeof(CPhysContactGraph), kPhysicsTag);
  if (graphMemory != nullptr) {
    scene->graph = new (graphMemory) CPhysContactGraph(scene, world, sceneAllocator, solverAllocator);
    ok = scene->graph->Init(*settings);
  }
  if (ok) {
    scene->bufferSize = CPhysScene::BufferBytes();
    scene->buffer = sceneAllocator->Alloc(scene->bufferSize, kPhysicsTag);
    ok = scene->buffer != nullptr;
  }
  if (ok) {
    uint8_t* arena = static_cast<uint8_t*>(scene->buffer);
    // Each heap begins where the one before it ended, and the first failure stops the carving.
    for (int32_t pool = 0; pool < CPhysScene::PHYS_POOL_COUNT && ok; ++pool) {
      const uint32_t bytes = CPhysScene::PoolBytes(pool);
      ok = InitBinnedHeap(arena, CMemoryAllocator::kAlignmentShift, &scene->pools[pool], bytes,
                          CMemoryAllocator::kBinShift, CMemoryAllocator::kBinCount);
      arena += bytes;
    }
  }
  ok = ok && scene->events.Reserve(CPhysScene::kReservedEvents);
  ok = ok && StartStepThread(scene, *settings);
  // Registration comes last: binding the process-wide records takes them
  // from the previous scene, which gets them back when this fails.
  if (ok) ok = RegisterCallbacks(world, scene->graph);
  if (!ok) {
    scene->Destroy();
    return nullptr;
  }
  // Set only on success: a failed scene passes through Destroy with a null world, so it never
  // releases a reference it did not take.
  scene->world = world;
  world->AddRef();
  scene->refCount_ = 1;
  return scene;
}

// --- The step ---

bool CPhysScene::Simulate() {
  sceneAllocator->ResetPeakUsedSize();
  solverAllocator->ResetPeakUsedSize();
  exclusiveAllocator->ResetPeakUsedSize();
  const auto start = std::chrono::steady_clock::now();
  threadedOption = graph->workerThreadCount > 0 ? 1 : 0;
  // A failed detection skips the solve. Either failure leaves joints unbroken, and events already
  // buffered wait for the next step that succeeds.
  if (!DetectContacts() || !SolvePhase()) {
    ++stepCounter;
    return false;
  }
  BreakJoints();
  // Measured before the events go out, so time spent in listeners is not counted.
  lastStepSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  DispatchEvents();
  ++stepCounter;
  topologyChanged = 0;
  return true;
}

bool CPhysScene::DetectContacts() {
  const auto start = std::chrono::steady_clock::now();
  graph->UpdateContacts();
  lastContactUpdateSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The flag is cleared only after a successful build, so a step that runs out of memory here
  // tries the groups again next time.
  if (jointGroupsDirty != 0) {
    if (!graph->BuildJointGroups()) return false;
    jointGroupsDirty = 0;
  }
  if (!graph->ComputeDepths()) return false;
  return graph->PropagatePoseLock();
}

bool CPhysScene::SolvePhase() { return SolveAndIntegrate(this); }

void CPhysScene::BreakJoints() {
  CPhysPooledList<CPhysConstraint*>::Node* node = firstJoint;
  // Copied because DeleteConstraints lowers jointCount during the walk. With three joints and the
  // first one broken, the live count would end the loop after the second.
  const int32_t joints = jointCount;
  for (int32_t k = 0; k < joints && node != constraints.End(); ++k) {
    CPhysPooledList<CPhysConstraint*>::Node* next = node->next;
    CPhysConstraint* joint = node->value;
    if (joint->kind == PHYS_CONSTRAINT_BREAKABLE_JOINT && joint->ExceedsBreakLimits()) {
      // The edge leaves the graph while the joint it belongs to still exists; DeleteConstraints
      // does not touch edges.
      if (joint->edge != nullptr) graph->RemoveEdge(joint->edge, false);
      DeleteConstraints(joint, 1);
      jointGroupsDirty = 1;
      topologyChanged = 1;
    }
    node = next;
  }
}

// --- Entities ---

CPhysEntity* CPhysScene::AddEntity(const S_PHYS_ENTITY_DESC* desc) {
  if (desc == nullptr || desc->collisionObject == nullptr) return nullptr;
  const bool isStatic = desc->staticFlag != 0;
  CMemoryAllocator* pool = Pool(PHYS_POOL_ENTITIES);
  void* memory = pool->Alloc(CPhysEntity::AllocationSize(isStatic), kPhysicsTag);
  if (memory == nullptr) return nullptr;
  S_CE_OBJECT* object = desc->collisionObject;
  if (isStatic) {
    object->SetGroupBit(1);
  } else {
    object->ResetGroupMask();
  }
  CPhysEntity* entity = new (memory) CPhysEntity(*desc);
  // The id is used up even when the add fails further down, so ids can have gaps.
  entity->entityId = nextEntityId++;
  entity->scene = this;
  // The pose is written before AddObject, so the world takes the object in at its place.
  object->SetOrientation(&desc->orientation);
  object->SetShapeCenter(&desc->position);

  const bool added = world->AddObject(object);
  if (added) {
    object->AddRef();
    entity->collisionObject = object;
    object->SetUserPointer(entity);
    if (isStatic) entity->SetTransform(&desc->position, &desc->orientation);
    S_CE_AABB bounds;
    object->GetBounds(&bounds);
    // The mean of the three box sides: a 2 by 1 by 3 box gives 6 / 3 = 2.
    entity->meanExtent = ((bounds.max.x - bounds.min.x) + (bounds.max.y - bounds.min.y) +
                          (bounds.max.z - bounds.min.z)) / 3.0f;
    entity->listNode = entities.Append(entity);
  }
  // A null listNode stands for two failures, the world refusing the object and the list having no
  // node. The code below undoes only the steps that were reached.
  if (entity->listNode != nullptr && graph->AddNode(entity) != nullptr) {
    topologyChanged = 1;
    return entity;
  }
  if (entity->listNode != nullptr) entities.Unlink(entity->listNode);
  if (added) {
    world->RemoveObject(object);
    object->SetUserPointer(nullptr);
  }
  entity->~CPhysEntity();
  pool->Free(memory);
  return nullptr;
}

void CPhysScene::RemoveEntity(CPhysEntity* entity) {
  if (entity == nullptr || entity->scene != this) return;
  // A pair record that names the entity would outlive it (and, once ids
  // start again from 0, be found for a new pair): release them now.
  for (auto* node = graph->pairs.Begin(); node != graph->pairs.End();) {
    // Read first, because releasing the pair can relink its node.
    auto* next = node->next;
    if (node->value.entityA == entity || node->value.entityB == entity) graph->ReleasePair(node);
    node = next;
  }
  if (entity->graphNode != nullptr) {
    graph->RemoveNodeEdges(entity->graphNode);
    graph->RemoveNode(entity->graphNode);
  }
  // Kept in a local for the release below. The entity still holds its own reference then, so the
  // object outlives that call and goes no earlier than the entity's destructor.
  S_CE_OBJECT* object = entity->collisionObject;
  if (object != nullptr) {
    world->RemoveObject(object);
    object->SetUserPointer(nullptr);
  }
  entities.Unlink(entity->listNode);
  // The caller's reference passed to the scene at AddEntity; the
  // destructor drops the entity's own.
  if (object != nullptr) object->Release();
  entity->~CPhysEntity();
  Pool(PHYS_POOL_ENTITIES)->Free(entity);
  topologyChanged = 1;
}

void CPhysScene::RemoveAllEntities() {
  // Multi-entity objects go first, so their destructors run while their entities still exist.
  while (physicsObjects.Count() > 0) {
    CPhysMultiObject* object = physicsObjects.Begin()->value;
    physicsObjects.Unlink(physicsObjects.Begin());
    object->~CPhysMultiObject();
    sceneAllocator->Free(object);
  }
  while (entities.Count() > 0) RemoveEntity(entities.Begin()->value);
  if (graph != nullptr) ReleaseSolverData(graph);
  // Ids can restart at 0 because no entity or pair record with an old id is left.
  nextEntityId = 0;
  stepCounter = 0;
  solverCounters[0] = solverCounters[1] = 0;
  topologyChanged = 1;
}

void CPhysScene::SetGravity(float magnitude) { SetStepScale(magnitude); }

void CPhysScene::SetStepScale(float s) {
  gravityMagnitude = s;
  // With the default up vector (0, 1, 0, 0), s = -9.8 gives (0, -9.8, 0, 0): a negative magnitude
  // pulls down.
  gravity = {upVector.x * s, upVector.y * s, upVector.z * s, upVector.w * s};
}

int32_t CPhysScene::NextShuffleRandom() {
  // The unsigned product wraps modulo 2^32. From seed 1 the state becomes 2745024, and the value
  // returned is 41.
  shuffleSeed = shuffleSeed * 214013u + 2531011u;
  return static_cast<int32_t>((shuffleSeed >> 16) & 0x7fffu);
}

// --- Constraint storage ---

CPhysContactConstraint* CPhysScene::MakeContact(CPhysEntity* a, CPhysEntity* b, const PhysContactPoint* point,
                                                CPhysPooledList<CPhysConstraint*>::Node* before) {
  CMemoryAllocator* pool = Pool(PHYS_POOL_CONTACTS);
  void* memory = pool->Alloc(sizeof(CPhysContactConstraint), kPhysicsTag);
  if (memory == nullptr) return nullptr;
  CPhysContactConstraint* contact = new (memory) CPhysContactConstraint(a, point, b);
  // The contact keeps its own list node, which is how DeleteConstraints and
  // InsertContactConstraint find its place without a search.
  contact->listNode = constraints.InsertBefore(before, contact);
  if (contact->listNode == nullptr) {
    contact->~CPhysContactConstraint();
    pool->Free(memory);
    return nullptr;
  }
  return contact;
}

CPhysContactConstraint* CPhysScene::AddContactConstraints(CPhysEntity* a, CPhysEntity* b,
                                                          const PhysContactPoint* points, int32_t count) {
  CPhysContactConstraint* first = nullptr;
  for (int32_t k = 0; k < count; ++k) {
    CPhysContactConstraint* made = MakeContact(a, b, &points[k], constraints.End());
    if (made == nullptr) {
      // At a failure on index k exactly k contacts exist, in a row from first: failing at k = 3
      // deletes contacts 0, 1 and 2. A count of zero also returns null, with nothing made.
      if (first != nullptr) DeleteConstraints(first, k);
      return nullptr;
    }
    if (first == nullptr) first = made;
  }
  return first;
}

CPhysContactConstraint* CPhysScene::InsertContactConstraint(CPhysEntity* a, CPhysEntity* b,
                                                            CPhysConstraint* before,
                                                            const PhysContactPoint* point) {
  return MakeContact(a, b, point, before != nullptr ? before->listNode : constraints.End());
}

void CPhysScene::DestroyConstraint(CPhysConstraint* constraint) {
  // Asked before the destructor ends the object, since the answer picks the pool that gets the
  // memory back.
  const bool joint = constraint->IsJoint();
  constraint->~CPhysConstraint();
  if (joint) {
    Pool(PHYS_POOL_JOINTS)->Free(constraint);
    --jointCount;
  } else {
    Pool(PHYS_POOL_CONTACTS)->Free(constraint);
  }
}

void CPhysScene::DeleteConstraints(CPhysConstraint* first, int32_t count) {
  if (first == nullptr) return;
  CPhysPooledList<CPhysConstraint*>::Node* node = first->listNode;
  for (int32_t k = 0; k < count && node != constraints.End(); ++k) {
    CPhysPooledList<CPhysConstraint*>::Node* next = node->next;
    // Moves firstJoint past a node about to be recycled; when no node follows, it becomes End(),
    // the value it has in a new scene.
    if (node == firstJoint) firstJoint = next;
    DestroyConstraint(node->value);
    constraints.Unlink(node);
    node = next;
  }
}

}  // namespace hxgl
