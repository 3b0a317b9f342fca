#pragma once
// hxgl::CPhysScene: the rigid-body world bound to one collision world.
//
//   1. Collision events and the scene's event agent.
//   2. The scene: fields, creation, the step, entities, constraint storage.
//
// One buffer, carved into six binned heaps, holds every fixed-size object
// (entities, joints, contact constraints, graph nodes and edges, solver
// scratch), so a step allocates nothing but the growth of its arrays. The
// scene takes no lock: everything, the collision world's callbacks
// included, runs on the thread that steps it (the caller's, or the scene's
// step thread when kicked); only the parallel solver's jobs run on its
// worker pools, while that thread waits for them.

#include <cstdint>

#include "engine/collision/collision_events.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/memory/resource.h"
#include "engine/physics/rigid/phys_constraint.h"
#include "engine/physics/rigid/phys_contact_graph.h"
#include "engine/physics/rigid/phys_entity.h"

namespace hxgl {

class S_CE_WORLD;
class CPhysScene;
struct PhysWorkerThread;

// --- 1. Collision events ---

inline constexpr int32_t kPhysEventPayloadBytes = 48;

struct PhysCollisionEvent {
  int32_t source;  // the collision world's handler slot
  CPhysEntity* entityA;
  CPhysEntity* entityB;
  int32_t value;   // deliveries in contact; -1 reports an end
  uint8_t payload[kPhysEventPayloadBytes];  // the head of the world's result
};

// Who hears the events of one source.
class IPhysEventListener {
 public:
  virtual ~IPhysEventListener() = default;
  // Slot 0 of the listener.
  virtual void OnPhysCollision(int32_t source, CPhysEntity* a, CPhysEntity* b, int32_t value,
                               const uint8_t* payload) = 0;
};

// The scene's collision event handler: buffers what the collision world
// reports into the scene of entity A, for delivery after the solve.
class IPhysEventHandlerAgent : public ICollisionEventHandler {
 public:
  ~IPhysEventHandlerAgent() override = default;
  void OnCollisionEvent(int32_t slot, S_CE_OBJECT* a, S_CE_OBJECT* b, int32_t n,
                        S_CE_BNP_OUTPUT* output) override;

  // The listener that hears the events of a handler slot.
  IPhysEventListener* listeners[kCeEventSlots] = {};
};

// --- 2. The scene ---

class CPhysScene : public CResource {
 public:
  // Pool sizes: object counts, not byte sizes. Each heap is the binned
  // heap's bin table plus, per object, its size rounded to 16 and the
  // 16-byte block header.
  static constexpr int32_t kDynamicEntities = 63;
  static constexpr int32_t kStaticEntities = 193;
  static constexpr int32_t kContactConstraints = 1024;
  static constexpr int32_t kGraphNodes = 256;
  static constexpr int32_t kGraphEdges = 385;
  static constexpr uint32_t kLargestJointBytes = 256;
  static constexpr uint32_t kSolverScratchBytes = 2 * 14416;
  static constexpr int32_t kReservedEvents = 100;

  enum PHYS_POOL_ID : int32_t {
    PHYS_POOL_ENTITIES = 0,
    PHYS_POOL_JOINTS = 1,
    PHYS_POOL_CONTACTS = 2,
    PHYS_POOL_NODES = 3,
    PHYS_POOL_EDGES = 4,
    PHYS_POOL_SOLVER = 5,
    PHYS_POOL_COUNT = 6,
  };
  static uint32_t PoolBytes(int32_t pool);
  static uint32_t BufferBytes();

  // Slot 2: the destructor, then the memory goes back to the scene
  // allocator.
  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // One step; false when detection or the solve ran out of memory (the
  // step still counts and the next one starts over).
  bool Simulate();
  bool DetectContacts();
  void BreakJoints();
  // Hands the buffered events to their listeners, then frees the buffer.
  void DispatchEvents();
  // Appends an event to the buffer (growing it); dropped when it cannot.
  void BufferEvent(const PhysCollisionEvent& event);

  CPhysEntity* AddEntity(const S_PHYS_ENTITY_DESC* desc);
  void RemoveEntity(CPhysEntity* entity);
  void RemoveAllEntities();

  // Gravity vector = up vector x magnitude (four components).
  void SetGravity(float magnitude);
  // Step value = s; scaled vector = base vector x s.
  void SetStepScale(float s);

  // Constraint storage. Null when the pool or the list runs out; a failed
  // batch leaves nothing behind.
  CPhysContactConstraint* AddContactConstraints(CPhysEntity* a, CPhysEntity* b,
                                                const PhysContactPoint* points, int32_t count);
  CPhysContactConstraint* InsertContactConstraint(CPhysEntity* a, CPhysEntity* b, CPhysConstraint* before,
                                                  const PhysContactPoint* point);
  void DeleteConstraints(CPhysConstraint* first, int32_t count);

  // The solver's shuffle generator: x = x * 214013 + 2531011, output
  // (x >> 16) & 0x7fff; seeded 1 at creation.
  int32_t NextShuffleRandom();
  void SeedShuffleRandom(uint32_t seed) { shuffleSeed = seed; }

  CMemoryAllocator* Pool(int32_t pool) { return &pools[pool]; }

  S_VECTOR4 upVector = {0.0f, 1.0f, 0.0f, 0.0f};
  S_VECTOR4 gravity = {0.0f, -9.8f, 0.0f, 0.0f};
  S_VECTOR4 spareVector = {};
  float gravityMagnitude = -9.8f;
  float lengthScale = 1.0f;
  CPhysPooledList<CPhysEntity*> entities;
  // Multi-entity objects, made from the scene allocator by their owner.
  CPhysPooledList<CPhysMultiObject*> physicsObjects;
  CPhysPooledList<CPhysConstraint*> constraints;
  CPhysPooledList<CPhysConstraint*>::Node* firstJoint;
  int32_t jointCount = 0;
  IPhysEventHandlerAgent eventAgent;
  PhysArray<PhysCollisionEvent> events;
  IMemoryAllocator* sceneAllocator;
  IMemoryAllocator* solverAllocator;
  IMemoryAllocator* exclusiveAllocator;
  void* buffer = nullptr;
  S_CE_WORLD* world = nullptr;  // counted reference
  CPhysContactGraph* graph = nullptr;
  PhysWorkerThread* stepThread = nullptr;  // runs a Simulate per kick
  CMemoryAllocator pools[PHYS_POOL_COUNT];
  float contactTolerance = 0.0005f;
  float poseTolerance = 0.00000025f;
  float timeStep = 1.0f / 60.0f;
  float errorReduction = 0.8f;
  float allowedPenetration = 0.005f;
  float spareFloat = 0.0f;
  uint32_t bufferSize = 0;
  int32_t iterationCount = 10;
  int32_t subStepCount = 1;
  uint8_t sleepingOption = 0;
  uint8_t singlePassOption = 0;
  uint8_t threadedOption = 0;
  uint8_t jointGroupsDirty = 1;
  uint8_t topologyChanged = 1;
  int32_t nextEntityId = 0;
  int32_t stepCounter = 0;
  int32_t solverCounters[2] = {0, 0};
  int32_t livePairCount = 0;
  uint8_t optionByte = 0;
  uint8_t warmStartOption = 1;
  uint8_t penetrationOption = 1;
  uint8_t shuffleOption = 1;
  uint8_t massWeightingOption = 1;
  uint8_t basisReuseOption = 1;
  uint8_t kernelOption = 1;
  uint32_t shuffleSeed = 1;
  // Statistics, for profiling only.
  double lastStepSeconds = 0.0;
  double lastContactUpdateSeconds = 0.0;

 private:
  friend CPhysScene* CreatePhysScene(IMemoryAllocator*, IMemoryAllocator*, IMemoryAllocator*, S_CE_WORLD*,
                                     const S_PHYS_SCENE_DESC*);
  CPhysScene(IMemoryAllocator* sceneAllocator, IMemoryAllocator* solverAllocator,
             IMemoryAllocator* exclusiveAllocator);
  ~CPhysScene() override;
  bool SolvePhase();
  CPhysContactConstraint* MakeContact(CPhysEntity* a, CPhysEntity* b, const PhysContactPoint* point,
                                      CPhysPooledList<CPhysConstraint*>::Node* before);
  void DestroyConstraint(CPhysConstraint* constraint);
};

// A scene over the collision world with reference count 1, or null with
// nothing left behind. The exclusive allocator becomes the physics array
// allocator of the process.
CPhysScene* CreatePhysScene(IMemoryAllocator* sceneAllocator, IMemoryAllocator* solverAllocator,
                            IMemoryAllocator* exclusiveAllocator, S_CE_WORLD* world,
                            const S_PHYS_SCENE_DESC* settings);

}  // namespace hxgl
