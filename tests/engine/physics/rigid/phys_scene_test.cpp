/*
 * Checks a physics scene's creation, its fixed object pools, its entity, contact and event
 * bookkeeping, and what remains after something is refused. Most tests get scene_ from MakeScene,
 * then act on it and read its counters directly; the tests of failed creation call CreateScene and
 * look for null. Scenes share one bound graph that receives the world's callbacks, so several
 * tests follow that binding as scenes come and go. RefuseAllocation(n) makes the n-th allocation
 * from then on fail once, and 0 withdraws a refusal still pending.
 */
#include "engine/physics/rigid/phys_scene.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/physics/rigid/phys_fixture.h"

namespace {

using hxgl::CPhysEntity;
using hxgl::CPhysScene;
using hxgl::PhysContactPoint;

class PhysSceneTest : public PhysFixture {};

// Whether the world's row has an entry under the physics key.
bool HasPhysicsCallback(const hxgl::S_CE_WORLD* world, int32_t row) {
  for (int32_t k = 0; k < world->rows[row].count; ++k) {
    if (world->rows[row].entries[k].key == 1) return true;
  }
  return false;
}

TEST_F(PhysSceneTest, CreationHasTheDefaultsAndRegistersBothCallbacks) {
  MakeScene();
  EXPECT_EQ(scene_->GetRefCount(), 1);
  EXPECT_FLOAT_EQ(scene_->gravityMagnitude, -9.8f);
  EXPECT_FLOAT_EQ(scene_->timeStep, 1.0f / 60.0f);
  EXPECT_EQ(scene_->iterationCount, 10);
  EXPECT_EQ(scene_->jointGroupsDirty, 1);
  EXPECT_EQ(scene_->threadedOption, 0);
  EXPECT_EQ(scene_->graph->settings.workerCount, 4);
  EXPECT_EQ(scene_->graph->pairMap.Capacity(), 5000 + 11);
  EXPECT_GE(scene_->events.capacity, 100);
  // One reference is the fixture's and the other the scene's, which keeps the world alive while
  // the scene exists.
  EXPECT_EQ(world_->GetRefCount(), 2);
  EXPECT_TRUE(HasPhysicsCallback(world_, 0));
  EXPECT_TRUE(HasPhysicsCallback(world_, 1));
  EXPECT_EQ(hxgl::GetPhysArrayAllocator(), &physAllocator_);

  scene_->SetGravity(-980.0f);
  EXPECT_FLOAT_EQ(scene_->gravity.x, 0.0f);
  EXPECT_FLOAT_EQ(scene_->gravity.y, -980.0f);
  EXPECT_FLOAT_EQ(scene_->gravity.w, 0.0f);
  // The sign is kept, so this holds the y component and not a length.
  EXPECT_FLOAT_EQ(scene_->gravityMagnitude, -980.0f);
}

TEST_F(PhysSceneTest, PoolsHoldTheirObjectCounts) {
  MakeScene();
  const struct {
    int32_t pool;
    uint32_t bytes;
    int32_t count;
  } cases[] = {
      {CPhysScene::PHYS_POOL_CONTACTS, sizeof(hxgl::CPhysContactConstraint), 1024},
      {CPhysScene::PHYS_POOL_NODES, sizeof(hxgl::PhysGraphNode), 256},
      {CPhysScene::PHYS_POOL_EDGES, sizeof(hxgl::PhysGraphEdge), 385},
      {CPhysScene::PHYS_POOL_JOINTS, CPhysScene::kLargestJointBytes, 1},
  };
  for (const auto& c : cases) {
    hxgl::CMemoryAllocator* pool = scene_->Pool(c.pool);
    std::vector<void*> blocks;
    for (int32_t k = 0; k < c.count; ++k) {
      blocks.push_back(pool->Alloc(c.bytes, hxgl::kPhysicsTag));
      ASSERT_NE(blocks.back(), nullptr) << c.pool << " " << k;
    }
    // The pool is exactly full here, and the count is a hard limit: one more block gives null and
    // the pool does not grow.
    EXPECT_EQ(pool->Alloc(c.bytes, hxgl::kPhysicsTag), nullptr) << c.pool;
    for (void* block : blocks) pool->Free(block);
  }
  hxgl::CMemoryAllocator* entities = scene_->Pool(CPhysScene::PHYS_POOL_ENTITIES);
  std::vector<void*> blocks;
  // Entities come in two block sizes from one pool, so it is filled with a mix: 63 + 193 = 256
  // blocks, after which one more is refused.
  for (int32_t k = 0; k < 63; ++k) blocks.push_back(entities->Alloc(CPhysEntity::AllocationSize(false), hxgl::kPhysicsTag));
  for (int32_t k = 0; k < 193; ++k) blocks.push_back(entities->Alloc(CPhysEntity::AllocationSize(true), hxgl::kPhysicsTag));
  for (void* block : blocks) ASSERT_NE(block, nullptr);
  EXPECT_EQ(entities->Alloc(CPhysEntity::AllocationSize(true), hxgl::kPhysicsTag), nullptr);
  for (void* block : blocks) entities->Free(block);
}

TEST_F(PhysSceneTest, CreationRefusedAtEachAllocationLeavesNothing) {
  int32_t refusals = 0;
  // Each round refuses one allocation later than the last. The first round that yields a scene
  // means creation never reached the k-th allocation, so refusals ends as the number of
  // allocations creation makes; 40 only bounds the loop.
  for (int32_t k = 1; k < 40; ++k) {
    physAllocator_.RefuseAllocation(k);
    scene_ = CreateScene();
    if (scene_ != nullptr) break;
    ++refusals;
    EXPECT_EQ(physAllocator_.LiveBlocks(), 0) << k;
    EXPECT_FALSE(HasPhysicsCallback(world_, 0)) << k;
    EXPECT_FALSE(HasPhysicsCallback(world_, 1)) << k;
    EXPECT_EQ(world_->GetRefCount(), 1) << k;
  }
  ASSERT_NE(scene_, nullptr);
  // The last refusal was never reached and would otherwise hit some later allocation.
  physAllocator_.RefuseAllocation(0);
  // Scene, graph, pair map, two active lists; per worker pool its records
  // and its two arrays; the two job queues' rings; buffer, event buffer
  // and the step thread's record. Every refusal stopped the threads
  // started before it (the pools' destruction joins them).
  EXPECT_EQ(refusals, 16);
}

TEST_F(PhysSceneTest, DestructionTakesBackOnlyItsOwnCallbacks) {
  CPhysScene* first = CreateScene();
  CPhysScene* second = CreateScene();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The second scene's graph now receives the calls; the first one going
  // away must leave them.
  EXPECT_EQ(hxgl::BoundCallbackGraph(), second->graph);
  EXPECT_EQ(first->Release(), 0);
  EXPECT_TRUE(HasPhysicsCallback(world_, 0));
  EXPECT_TRUE(HasPhysicsCallback(world_, 1));
  EXPECT_EQ(second->Release(), 0);
  EXPECT_FALSE(HasPhysicsCallback(world_, 0));
  EXPECT_FALSE(HasPhysicsCallback(world_, 1));
  EXPECT_EQ(hxgl::BoundCallbackGraph(), nullptr);
  // Key 0's built-in entry is untouched.
  EXPECT_EQ(world_->rows[0].count, 1);
  EXPECT_TRUE(world_->Collide());
}

unsigned int IgnoreResult(hxgl::S_CE_BNP_INPUT*, hxgl::S_CE_BNP_OUTPUT*) { return 1; }

// Fills row 1 with entries of keys no object carries, so that the next
// entry has to grow the row.
void FillResultRow(hxgl::S_CE_WORLD* world, hxgl::CeCallback* functor) {
  // The row is full once count reaches capacity. Keys start at 10, clear of 0 and 1, which the
  // tests look at, and rise so that each entry has its own.
  for (uint16_t key = 10; world->rows[1].count < world->rows[1].capacity; ++key) {
    // A fatal assertion returns only from this helper, not from the calling test.
    ASSERT_TRUE(world->SetGroupCallback(1, key, hxgl::CE_GROUP_BOTH, functor));
  }
}

TEST_F(PhysSceneTest, RefusedRegistrationGivesTheRecordsBackToThePreviousScene) {
  gp::LazyConcreteFunctionoid<unsigned int (*)(hxgl::S_CE_BNP_INPUT*, hxgl::S_CE_BNP_OUTPUT*)> ignore(&IgnoreResult);
  FillResultRow(world_, &ignore);
  // Row 1 is full, so registering there needs collision memory, and that request is refused. The
  // entry in row 0 must not stay behind either.
  collisionAllocator_.RefuseAllocation(1);
  EXPECT_EQ(CreateScene(), nullptr);
  EXPECT_FALSE(HasPhysicsCallback(world_, 0));
  EXPECT_FALSE(HasPhysicsCallback(world_, 1));
  EXPECT_EQ(hxgl::BoundCallbackGraph(), nullptr);
  EXPECT_EQ(physAllocator_.LiveBlocks(), 0);

  MakeScene();
  hxgl::S_CE_WORLD* other = hxgl::S_CE_WORLD::Create(system_, nullptr);
  ASSERT_NE(other, nullptr);
  FillResultRow(other, &ignore);
  collisionAllocator_.RefuseAllocation(1);
  const hxgl::S_PHYS_SCENE_DESC settings = {0, -2, 4};
  // This scene would bind its own graph; when its registration fails, the binding must go back to
  // scene_ and not to null, or scene_ would stop receiving pairs.
  EXPECT_EQ(hxgl::CreatePhysScene(&physAllocator_, &physAllocator_, &physAllocator_, other, &settings), nullptr);
  EXPECT_FALSE(HasPhysicsCallback(other, 0));
  EXPECT_EQ(hxgl::BoundCallbackGraph(), scene_->graph);
  // The first scene still hears its world.
  Add(true, 0.0f);
  Add(false, 1.0f);
  ASSERT_TRUE(world_->Collide());
  EXPECT_EQ(scene_->graph->pairs.Count(), 1);
  other->Release();
}

TEST_F(PhysSceneTest, EmptyStepSucceedsAndCounts) {
  MakeScene();
  EXPECT_TRUE(scene_->Simulate());
  EXPECT_TRUE(scene_->Simulate());
  EXPECT_EQ(scene_->stepCounter, 2);
  EXPECT_EQ(scene_->topologyChanged, 0);
  EXPECT_EQ(scene_->jointGroupsDirty, 0);
}

TEST_F(PhysSceneTest, RefusedGrowthFailsTheStepAndTheNextOneSucceeds) {
  MakeScene();
  ASSERT_NE(Add(false), nullptr);
  physAllocator_.RefuseAllocation(1);  // the breadth-first work array
  EXPECT_FALSE(scene_->Simulate());
  // A failed step is counted too, but leaves topologyChanged set, so the next step does the work
  // that was missed.
  EXPECT_EQ(scene_->stepCounter, 1);
  EXPECT_EQ(scene_->topologyChanged, 1);
  EXPECT_TRUE(scene_->Simulate());
  EXPECT_EQ(scene_->stepCounter, 2);
  EXPECT_EQ(scene_->topologyChanged, 0);
}

TEST_F(PhysSceneTest, TwoHundredFiftySeventhEntityIsRefusedLeavingOnlyTheId) {
  MakeScene();
  for (int32_t k = 0; k < 256; ++k) ASSERT_NE(Add(true, 3.0f * k), nullptr) << k;
  hxgl::S_CE_OBJECT* object = Sphere();
  const hxgl::S_PHYS_ENTITY_DESC desc = Desc(object, false);
  EXPECT_EQ(scene_->AddEntity(&desc), nullptr);
  // The id is taken before the pool is asked: 256 entities used 0 to 255 and the refused one used
  // up 256.
  EXPECT_EQ(scene_->nextEntityId, 257);
  EXPECT_EQ(scene_->entities.Count(), 256);
  EXPECT_EQ(scene_->graph->nodes.Count(), 256);
  EXPECT_EQ(object->world, nullptr);
  EXPECT_EQ(object->GetUserPointer(), nullptr);
  EXPECT_EQ(object->GetRefCount(), 2);  // the caller's and the test's
  object->Release();                      // the reference the scene did not take
  EXPECT_EQ(object->GetGroupMask(), 0x2);
  EXPECT_EQ(world_->objects.count, 256u);
}

TEST_F(PhysSceneTest, AnObjectTheWorldRefusesLeavesNoEntityAndGivesItsMemoryBack) {
  MakeScene();
  hxgl::S_CE_OBJECT* object = Sphere();
  // Already in the world: the world will not take it a second time.
  ASSERT_TRUE(world_->AddObject(object));
  const int32_t references = object->GetRefCount();
  const hxgl::S_PHYS_ENTITY_DESC desc = Desc(object, false);
  EXPECT_EQ(scene_->AddEntity(&desc), nullptr);
  EXPECT_EQ(scene_->nextEntityId, 1);
  EXPECT_EQ(scene_->entities.Count(), 0);
  EXPECT_EQ(scene_->graph->nodes.Count(), 0);
  EXPECT_EQ(object->GetUserPointer(), nullptr);
  // No reference is taken or dropped on failure, so the caller still owns the one it came with.
  EXPECT_EQ(object->GetRefCount(), references);
  EXPECT_EQ(object->world, world_);  // the world's own entry stays
  EXPECT_EQ(world_->objects.count, 1u);
  // The refused entity's block went back: the pool still holds 256.
  for (int32_t k = 0; k < 256; ++k) ASSERT_NE(Add(true, 3.0f * (k + 1)), nullptr) << k;
}

TEST_F(PhysSceneTest, RemovingAnEntityDropsThreeReferences) {
  MakeScene();
  hxgl::S_CE_OBJECT* object = Sphere();
  ASSERT_EQ(object->GetRefCount(), 2);
  const hxgl::S_PHYS_ENTITY_DESC desc = Desc(object, false);
  CPhysEntity* entity = scene_->AddEntity(&desc);
  ASSERT_NE(entity, nullptr);
  // The scene takes over the caller's reference and adds two: 2 + 2 = 4. Removal drops those three
  // and leaves the test's own.
  EXPECT_EQ(object->GetRefCount(), 4);
  CPhysEntity* other = Add(false, 1.0f);
  ASSERT_NE(scene_->graph->AddEdge(entity, other), nullptr);
  // Cleared by hand so that the 1 read below can only come from the removal.
  scene_->topologyChanged = 0;
  scene_->RemoveEntity(entity);
  EXPECT_EQ(object->GetRefCount(), 1);
  EXPECT_EQ(object->world, nullptr);
  EXPECT_EQ(scene_->topologyChanged, 1);
  EXPECT_EQ(scene_->entities.Count(), 1);
  EXPECT_EQ(scene_->graph->edges.Count(), 0);
  EXPECT_EQ(other->graphNode->edgeCount, 0);
  // The edge went with the removed entity; a pointer left here would lead to a freed edge.
  EXPECT_EQ(other->graphNode->firstEdge, nullptr);
}

TEST_F(PhysSceneTest, RemoveAllEntitiesResetsTheCounters) {
  MakeScene();
  Add(false);
  Add(true);
  ASSERT_TRUE(scene_->Simulate());
  scene_->solverCounters[0] = 3;
  scene_->RemoveAllEntities();
  EXPECT_EQ(scene_->entities.Count(), 0);
  EXPECT_EQ(scene_->graph->nodes.Count(), 0);
  EXPECT_EQ(scene_->nextEntityId, 0);
  EXPECT_EQ(scene_->stepCounter, 0);
  EXPECT_EQ(scene_->solverCounters[0], 0);
  EXPECT_EQ(scene_->topologyChanged, 1);
  EXPECT_EQ(world_->objects.count, 0u);
  // Numbering starts again, so ids are unique only between two calls of RemoveAllEntities.
  EXPECT_EQ(Add(false)->entityId, 0);
}

TEST_F(PhysSceneTest, TheThousandTwentyFifthContactIsRefusedLeavingNothing) {
  MakeScene();
  CPhysEntity* a = Add(false);
  CPhysEntity* b = Add(false, 1.0f);
  PhysContactPoint points[2] = {};
  points[0].normal = {0.0f, 1.0f, 0.0f, 0.0f};
  points[1] = points[0];
  for (int32_t k = 0; k < 1023; ++k) ASSERT_NE(scene_->AddContactConstraints(a, b, points, 1), nullptr) << k;
  // One place is left of 1024, so the first of these two contacts would fit and the second would
  // not; the call must undo the first and change no count.
  EXPECT_EQ(scene_->AddContactConstraints(a, b, points, 2), nullptr);
  EXPECT_EQ(scene_->constraints.Count(), 1023);
  EXPECT_EQ(a->contactCount, 1023);
  // This takes the last place, which shows that the refused pair kept none.
  ASSERT_NE(scene_->AddContactConstraints(a, b, points, 1), nullptr);
  EXPECT_EQ(scene_->InsertContactConstraint(a, b, nullptr, points), nullptr);
  scene_->DeleteConstraints(scene_->constraints.Begin()->value, 1024);
  EXPECT_EQ(scene_->constraints.Count(), 0);
  EXPECT_EQ(a->contactCount, 0);
  EXPECT_EQ(b->contactCount, 0);
}

TEST_F(PhysSceneTest, InsertedContactsStayBeforeTheirSuccessorAndKeepTheNormalFacingA) {
  MakeScene();
  CPhysEntity* a = Add(false);
  CPhysEntity* b = Add(false, 1.0f);
  PhysContactPoint point = {};
  point.pointA = {0.0f, 1.0f, 0.0f, 1.0f};
  point.pointB = {0.0f, 0.0f, 0.0f, 1.0f};
  point.normal = {0.0f, -1.0f, 0.0f, 0.0f};  // (A - B) . n < 0: turned round
  point.featureA = 7;
  hxgl::CPhysContactConstraint* last = scene_->AddContactConstraints(a, b, &point, 1);
  hxgl::CPhysContactConstraint* first = scene_->InsertContactConstraint(a, b, last, &point);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(scene_->constraints.Begin()->value, first);
  EXPECT_EQ(first->listNode->next->value, last);
  // A - B is (0, 1, 0), whose dot product with the given normal is -1, so the stored normal is the
  // opposite, y = +1.
  EXPECT_FLOAT_EQ(first->normal.y, 1.0f);
  EXPECT_EQ(first->kind, hxgl::PHYS_CONSTRAINT_CONTACT);
  EXPECT_EQ(first->featureA, 7u);
  EXPECT_EQ(first->matched, 1);
  EXPECT_EQ(first->basisValid, 0);
  EXPECT_FALSE(first->IsJoint());
}

class RecordingListener : public hxgl::IPhysEventListener {
 public:
  struct Heard {
    int32_t source;
    CPhysEntity* a;
    CPhysEntity* b;
    int32_t value;
    uint8_t firstByte;
  };
  void OnPhysCollision(int32_t source, CPhysEntity* a, CPhysEntity* b, int32_t value,
                       const uint8_t* payload) override {
    // Copies the byte out at once, so nothing read later depends on the payload outliving the
    // call.
    heard.push_back({source, a, b, value, payload[0]});
  }
  std::vector<Heard> heard;
};

TEST_F(PhysSceneTest, EventsArriveInOrderAfterTheSolveAndTheBufferIsFreed) {
  MakeScene();
  CPhysEntity* a = Add(false);
  CPhysEntity* b = Add(false, 1.0f);
  RecordingListener listener;
  scene_->eventAgent.listeners[3] = &listener;
  hxgl::S_CE_BNP_OUTPUT output{};
  reinterpret_cast<uint8_t*>(&output)[0] = 0x5a;
  // With the one after the loop this makes 131 events, past the 100 places creation is sure to
  // reserve. Swapping the objects on odd n shows that a and b arrive in the order reported.
  for (int32_t n = 0; n < 130; ++n) {
    scene_->eventAgent.OnCollisionEvent(3, n % 2 == 0 ? a->collisionObject : b->collisionObject,
                                        n % 2 == 0 ? b->collisionObject : a->collisionObject, n, &output);
  }
  // An event without output must still reach the listener with a readable payload, whose first
  // byte is 0.
  scene_->eventAgent.OnCollisionEvent(3, a->collisionObject, b->collisionObject, -1, nullptr);
  EXPECT_TRUE(listener.heard.empty());
  EXPECT_EQ(scene_->events.count, 131);
  ASSERT_TRUE(scene_->Simulate());
  ASSERT_EQ(listener.heard.size(), 131u);
  for (int32_t n = 0; n < 130; ++n) {
    EXPECT_EQ(listener.heard[n].value, n);
    EXPECT_EQ(listener.heard[n].a, n % 2 == 0 ? a : b);
    EXPECT_EQ(listener.heard[n].firstByte, 0x5a);
  }
  EXPECT_EQ(listener.heard.back().value, -1);
  EXPECT_EQ(listener.heard.back().firstByte, 0);
  EXPECT_EQ(scene_->events.count, 0);
  // The step gives the buffer's memory back instead of keeping it for the next one.
  EXPECT_EQ(scene_->events.capacity, 0);
  EXPECT_EQ(scene_->events.items, nullptr);
}

TEST_F(PhysSceneTest, ShuffleGeneratorFollowsItsRecurrence) {
  MakeScene();
  EXPECT_EQ(scene_->NextShuffleRandom(), 41);
  EXPECT_EQ(scene_->NextShuffleRandom(), 18467);
  EXPECT_EQ(scene_->NextShuffleRandom(), 6334);
  // Seed 1 restarts the sequence a new scene begins with.
  scene_->SeedShuffleRandom(1);
  EXPECT_EQ(scene_->NextShuffleRandom(), 41);
}

}  // namespace
