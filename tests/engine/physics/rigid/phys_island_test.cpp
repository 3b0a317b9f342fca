// Island building over hand-made contact graphs: group sizes, static
// bodies shared by islands, sleeping entities, packed entries, the
// shuffle, multi-entity objects; and the solve phase's choice of islands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/physics/rigid/phys_island.h"
#include "tests/engine/physics/rigid/phys_fixture.h"

namespace {

using hxgl::PhysGraphEdge;
using hxgl::PhysGraphNode;
using hxgl::PhysIsland;

// Entities outside the scene's list, in the scene's graph: as many as the
// node pool takes, and no collision objects.
class IslandGraphTest : public PhysFixture {
 protected:
  void SetUp() override {
    PhysFixture::SetUp();
    MakeScene();
    graph_ = scene_->graph;
  }
  void TearDown() override {
    if (graph_ != nullptr) {
      hxgl::ReleaseSolverData(graph_);
      for (hxgl::CPhysEntity* entity : bodies_) {
        graph_->RemoveNodeEdges(entity->graphNode);
        graph_->RemoveNode(entity->graphNode);
        entity->~CPhysEntity();
        ::operator delete(static_cast<void*>(entity), std::align_val_t(16));
      }
    }
    bodies_.clear();
    graph_ = nullptr;
    PhysFixture::TearDown();
  }
  // A fresh scene for the next case of a table.
  void Reset() {
    TearDown();
    SetUp();
  }

  hxgl::CPhysEntity* Body(bool isStatic = false) {
    const hxgl::S_PHYS_ENTITY_DESC desc = Desc(nullptr, isStatic);
    void* memory = ::operator new(hxgl::CPhysEntity::AllocationSize(isStatic), std::align_val_t(16));
    hxgl::CPhysEntity* entity = new (memory) hxgl::CPhysEntity(desc);
    entity->entityId = static_cast<int32_t>(bodies_.size());
    bodies_.push_back(entity);
    EXPECT_NE(graph_->AddNode(entity), nullptr);
    return entity;
  }
  PhysGraphEdge* Link(hxgl::CPhysEntity* a, hxgl::CPhysEntity* b, int32_t contacts = 0) {
    PhysGraphEdge* edge = graph_->AddEdge(a, b);
    EXPECT_NE(edge, nullptr);
    if (contacts > 0) {
      std::vector<hxgl::PhysContactPoint> points(static_cast<size_t>(contacts));
      for (hxgl::PhysContactPoint& p : points) p.normal = {0.0f, 1.0f, 0.0f, 0.0f};
      edge->firstConstraint = scene_->AddContactConstraints(a, b, points.data(), contacts);
      EXPECT_NE(edge->firstConstraint, nullptr);
      edge->constraintCount = contacts;
    }
    return edge;
  }
  // n dynamic bodies in a chain; the first is returned.
  hxgl::CPhysEntity* Chain(int n) {
    hxgl::CPhysEntity* first = Body();
    hxgl::CPhysEntity* previous = first;
    for (int k = 1; k < n; ++k) {
      hxgl::CPhysEntity* next = Body();
      Link(previous, next);
      previous = next;
    }
    return first;
  }
  static bool Holds(const PhysIsland* island, const hxgl::CPhysEntity* entity) {
    for (int32_t k = 0; k < island->bodies.count; ++k) {
      if (island->bodies.items[k]->entity == entity) return true;
    }
    return false;
  }
  PhysIsland* IslandAt(int32_t k) const { return graph_->islands.items[k]; }

  hxgl::CPhysContactGraph* graph_ = nullptr;
  std::vector<hxgl::CPhysEntity*> bodies_;
};

TEST_F(IslandGraphTest, WholeGroupsFillAnIslandUntilItHoldsMoreThanAHundred) {
  struct Case {
    int groups[3];
    int islands;
    int firstIslandBodies;
  };
  // 60 + 60 share one island (60 is not more than 100); the third group
  // opens a new one only once the first holds more than 100.
  const Case cases[] = {
      {{60, 60, 60}, 2, 120},
      {{60, 30, 60}, 1, 150},
      {{50, 50, 10}, 1, 110},  // exactly 100 is not more than 100
  };
  for (const Case& c : cases) {
    Reset();
    for (int n : c.groups) Chain(n);
    ASSERT_TRUE(hxgl::BuildIslands(graph_));
    ASSERT_EQ(graph_->islands.count, c.islands);
    EXPECT_EQ(IslandAt(0)->bodies.count, c.firstIslandBodies);
    EXPECT_EQ(IslandAt(0)->pairs.count, c.firstIslandBodies - (c.islands == 1 ? 3 : 2));
    for (int32_t k = 0; k < graph_->islands.count; ++k) EXPECT_EQ(IslandAt(k)->index, k);
  }
}

TEST_F(IslandGraphTest, StaticBodyTouchingTwoIslandsIsListedInBoth) {
  hxgl::CPhysEntity* ground = Body(true);
  hxgl::CPhysEntity* first = Chain(60);
  Chain(60);
  hxgl::CPhysEntity* third = Chain(10);
  Link(first, ground);
  Link(third, ground);
  ASSERT_TRUE(hxgl::BuildIslands(graph_));
  ASSERT_EQ(graph_->islands.count, 2);
  EXPECT_TRUE(Holds(IslandAt(0), ground));
  EXPECT_TRUE(Holds(IslandAt(1), ground));
  EXPECT_EQ(IslandAt(1)->bodies.count, 11);
  // A static body alone seeds nothing.
  EXPECT_EQ(ground->graphNode->dynamic, 0);
  EXPECT_EQ(ground->globalBodyIndex, -1);
}

TEST_F(IslandGraphTest, SleepingEntityJoinsButLeavesTheIslandSleepable) {
  hxgl::CPhysEntity* a = Body();
  hxgl::CPhysEntity* b = Body();
  hxgl::CPhysEntity* asleep = Body();
  asleep->SetSleeping(true);
  Link(a, b);
  Link(b, asleep);
  for (hxgl::CPhysEntity* e : {a, b}) e->motion->lowEnergyCounter = 6;
  ASSERT_TRUE(hxgl::BuildIslands(graph_));
  ASSERT_EQ(graph_->islands.count, 1);
  EXPECT_TRUE(Holds(IslandAt(0), asleep));
  EXPECT_EQ(IslandAt(0)->sleepable, 1);
  // One body not at rest clears it: rising energy, a force, a momentum.
  struct Case {
    const char* name;
    void (*spoil)(hxgl::PhysMotionState*);
  };
  const Case cases[] = {
      {"low energy short", [](hxgl::PhysMotionState* m) { m->lowEnergyCounter = 5; }},
      {"rising", [](hxgl::PhysMotionState* m) { m->risingEnergyCounter = 6; }},
      {"force", [](hxgl::PhysMotionState* m) { m->force.y = 0.0011920929f; }},
      {"momentum", [](hxgl::PhysMotionState* m) { m->angularMomentum.z = -0.002f; }},
  };
  for (const Case& c : cases) {
    hxgl::PhysMotionState saved = *b->motion;
    c.spoil(b->motion);
    ASSERT_TRUE(hxgl::BuildIslands(graph_));
    EXPECT_EQ(IslandAt(0)->sleepable, 0) << c.name;
    *b->motion = saved;
  }
}

TEST_F(IslandGraphTest, EntriesPackBodiesAndCodeAndRowsFollowTheKinds) {
  hxgl::CPhysEntity* a = Body();
  hxgl::CPhysEntity* b = Body();
  hxgl::CPhysEntity* c = Body();
  Link(a, b, 4);
  PhysGraphEdge* joint = Link(b, c);
  joint->kind = 1;
  scene_->shuffleOption = 0;
  ASSERT_TRUE(hxgl::BuildIslands(graph_));
  const PhysIsland* island = IslandAt(0);
  EXPECT_EQ(hxgl::CountIslandRows(island), 4 * 3 + 6);
  ASSERT_EQ(island->entries.count, 4);
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(island->entries.items[k].BodyA(), a->graphNode->islandLocalIndex);
    EXPECT_EQ(island->entries.items[k].BodyB(), b->graphNode->islandLocalIndex);
    EXPECT_EQ(island->entries.items[k].Code(), 5u);
  }
  // The pointer itself, and signed 14-bit indices.
  const hxgl::PhysIslandEntry top = hxgl::PackIslandEntry(joint->firstConstraint, 8191, 0x2000, 15);
  EXPECT_EQ(top.BodyA(), 8191);
  EXPECT_EQ(top.BodyB(), -8192);
  EXPECT_EQ(top.Code(), 15u);
  EXPECT_EQ(top.packed >> 32, 0u);
}

TEST_F(IslandGraphTest, ShuffleFollowsTheScenesGeneratorAndLeavesOneEntryAlone) {
  hxgl::CPhysEntity* a = Body();
  hxgl::CPhysEntity* b = Body();
  Link(a, b, 4);
  hxgl::CPhysEntity* c = Body();
  hxgl::CPhysEntity* d = Body();
  Link(c, d, 4);
  auto order = [&](uint32_t seed, uint8_t shuffle) {
    scene_->shuffleOption = shuffle;
    scene_->SeedShuffleRandom(seed);
    EXPECT_TRUE(hxgl::BuildIslands(graph_));
    std::vector<hxgl::CPhysConstraint*> out;
    const PhysIsland* island = IslandAt(0);
    for (int32_t k = 0; k < island->entries.count; ++k) out.push_back(island->entries.items[k].constraint);
    return out;
  };
  const std::vector<hxgl::CPhysConstraint*> listed = order(1, 0);
  ASSERT_EQ(listed.size(), 8u);
  // The expected order: entry j swapped with entry r mod j, r drawn from
  // the scene's recurrence.
  std::vector<hxgl::CPhysConstraint*> expected = listed;
  uint32_t x = 7;
  for (size_t j = 1; j < expected.size(); ++j) {
    x = x * 214013u + 2531011u;
    std::swap(expected[j], expected[static_cast<size_t>((x >> 16) & 0x7fffu) % j]);
  }
  EXPECT_EQ(order(7, 1), expected);
  EXPECT_EQ(order(7, 1), expected);
  EXPECT_NE(order(7, 1), listed);

  // One entry: the generator is not even drawn.
  Reset();
  Link(Body(), Body(), 1);
  scene_->shuffleOption = 1;
  scene_->SeedShuffleRandom(99);
  ASSERT_TRUE(hxgl::BuildIslands(graph_));
  EXPECT_EQ(IslandAt(0)->entries.count, 1);
  EXPECT_EQ(scene_->shuffleSeed, 99u);
}

// A two-entity object that records where the islands put its entities.
class IslandPairObject : public hxgl::CPhysMultiObject {
 public:
  explicit IslandPairObject(bool registers) : registers_(registers) {
    islandSlots = slots;
    slotCount = 2;
  }
  bool RegistersWithIslands() const override { return registers_; }
  hxgl::PhysIslandSlot slots[2] = {{-1, -1}, {-1, -1}};

 private:
  bool registers_;
};

TEST_F(IslandGraphTest, MultiEntityObjectsAreListedOnceAndRegisterTheirEntities) {
  for (bool registers : {true, false}) {
    Reset();
    void* memory = physAllocator_.Alloc(sizeof(IslandPairObject), hxgl::kPhysicsTag);
    IslandPairObject* object = new (memory) IslandPairObject(registers);
    ASSERT_NE(scene_->physicsObjects.Append(object), nullptr);
    hxgl::CPhysEntity* loose = Body();
    hxgl::CPhysEntity* a = Body();
    hxgl::CPhysEntity* b = Body();
    Link(loose, a);
    Link(a, b);
    a->physicsObject = object;
    a->physicsObjectSlot = 0;
    b->physicsObject = object;
    b->physicsObjectSlot = 1;
    ASSERT_TRUE(hxgl::BuildIslands(graph_));
    const PhysIsland* island = IslandAt(0);
    ASSERT_EQ(island->objects.count, 1);
    EXPECT_EQ(object->inIsland, 1);
    EXPECT_EQ(island->registeredCount, registers ? 2 : 0);
    if (registers) {
      EXPECT_EQ(island->bodies.items[object->slots[0].bodyIndex]->entity, a);
      EXPECT_EQ(island->bodies.items[object->slots[1].bodyIndex]->entity, b);
      EXPECT_EQ(object->slots[0].registration, 0);
      EXPECT_EQ(object->slots[1].registration, 1);
    } else {
      EXPECT_EQ(object->slots[0].bodyIndex, -1);
    }
    // The scene destroys its objects with its entities.
    scene_->RemoveAllEntities();
    EXPECT_EQ(scene_->physicsObjects.Count(), 0);
  }
}

// The solve phase over scene entities joined by hand-made pairs.
class IslandSolveTest : public PhysFixture {
 protected:
  void SetUp() override {
    PhysFixture::SetUp();
    MakeScene();
    scene_->SetGravity(-980.0f);
    a_ = Add(false, 0.0f, 100.0f, 0.0f);
    b_ = Add(false, 10.0f, 100.0f, 0.0f);
    asleep_ = Add(false, 20.0f, 100.0f, 0.0f);
    ASSERT_NE(asleep_, nullptr);
    asleep_->SetSleeping(true);
    scene_->graph->AddEdge(a_, b_);
    scene_->graph->AddEdge(b_, asleep_);
    for (hxgl::CPhysEntity* e : {a_, b_}) e->motion->lowEnergyCounter = 6;
  }
  static hxgl::S_VECTOR4 ObjectCentre(const hxgl::CPhysEntity* e) {
    hxgl::S_VECTOR4 centre;
    e->collisionObject->GetShapeCenter(&centre);
    return centre;
  }

  hxgl::CPhysEntity* a_ = nullptr;
  hxgl::CPhysEntity* b_ = nullptr;
  hxgl::CPhysEntity* asleep_ = nullptr;
};

TEST_F(IslandSolveTest, SleepingOptionSkipsRestingIslandsAndSleepingEntitiesNeverMove) {
  // Sleeping option on: the resting island is skipped.
  scene_->sleepingOption = 1;
  ASSERT_TRUE(hxgl::SolveAndIntegrate(scene_));
  EXPECT_EQ(a_->linearVelocity.y, 0.0f);
  EXPECT_EQ(a_->GetBodyPosition().y, 100.0f);
  // Off: every island is stepped, whatever its flag.
  scene_->sleepingOption = 0;
  ASSERT_TRUE(hxgl::SolveAndIntegrate(scene_));
  ASSERT_EQ(scene_->graph->islands.count, 1);
  EXPECT_EQ(scene_->graph->islands.items[0]->sleepable, 1);
  EXPECT_EQ(scene_->graph->islands.items[0]->bodies.count, 3);
  EXPECT_LT(a_->linearVelocity.y, 0.0f);
  EXPECT_LT(a_->GetBodyPosition().y, 100.0f);
  // The collision object follows the body.
  EXPECT_EQ(ObjectCentre(a_).y, a_->GetBodyPosition().y);
  // The sleeping entity is neither predicted, integrated nor written back.
  EXPECT_EQ(asleep_->linearVelocity.y, 0.0f);
  EXPECT_EQ(asleep_->GetBodyPosition().y, 100.0f);
  EXPECT_EQ(ObjectCentre(asleep_).y, 100.0f);
}

TEST_F(IslandSolveTest, SubStepsSplitTheTimeStep) {
  scene_->subStepCount = 4;
  ASSERT_TRUE(hxgl::SolveAndIntegrate(scene_));
  // Four sub-steps of gravity: v = 4 x g dt / 4, with the float sums.
  float v = 0.0f;
  for (int k = 0; k < 4; ++k) v += -980.0f * (scene_->timeStep / 4.0f);
  EXPECT_FLOAT_EQ(a_->linearVelocity.y, v);
}

}  // namespace
