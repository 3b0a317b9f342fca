/*
 * Checks the contact graph's bookkeeping: which pairs get a record, when a pair asks the narrow
 * phase for contacts, and when records, edges and constraints are released. A typical frame is
 * Collide, which reports pairs and queues contact jobs, then Hit where a result should arrive,
 * then UpdateContacts, which drops requested pairs without a hit and pairs that were not reported
 * again. Hit and GiveContacts share output_, whose address the record keeps. The last cases build
 * edges directly to check depths, groups, pose locks and active lists.
 */
#include "engine/physics/rigid/phys_contact_graph.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/physics/rigid/phys_fixture.h"

namespace {

using hxgl::CPhysContactGraph;
using hxgl::CPhysEntity;
using hxgl::PhysGraphEdge;
using hxgl::PhysPairRecord;

class PhysGraphTest : public PhysFixture {
 protected:
  void SetUp() override {
    PhysFixture::SetUp();
    MakeScene();
    graph_ = scene_->graph;
  }

  // The world's collision pass. The broad phase reports the pairs of moved
  // objects, and the step's write-back re-places every body each frame:
  // every object is placed again where it is first.
  void Collide() {
    for (uint32_t k = 0; k < world_->objects.count; ++k) {
      hxgl::S_CE_OBJECT* object = world_->objects.objects[k];
      hxgl::S_VECTOR4 centre;
      object->GetShapeCenter(&centre);
      object->SetShapeCenter(&centre);
    }
    ASSERT_TRUE(world_->Collide());
  }
  // The contact jobs the world queued for physics pairs.
  std::vector<PhysPairRecord*> Requests() const {
    std::vector<PhysPairRecord*> out;
    // Queue 1 holds the contact jobs and queue 0 the push-out jobs. Each contact job carries its
    // pair record in extraData, which is how a result finds its way back to the record.
    const hxgl::S_CE_JOB_QUEUE& queue = world_->queues[1];
    for (int32_t k = 0; k < queue.jobCount.load(); ++k) {
      out.push_back(static_cast<PhysPairRecord*>(queue.records[k].input.extraData));
    }
    return out;
  }
  // Acts as the narrow phase reporting contacts for the record. The record then points at output_,
  // so a case that needs contact points there must fill it first, as GiveContacts does.
  void Hit(PhysPairRecord* record) {
    hxgl::S_CE_BNP_INPUT input = {record->entityA->collisionObject, record->entityB->collisionObject, record, 0};
    EXPECT_EQ(graph_->OnNarrowPhaseResult(&input, &output_), 1u);
  }
  // An edge with two contacts for the record, as contact building makes;
  // the narrow phase reports the same two points (spheres at x = 0 and 1).
  PhysGraphEdge* GiveContacts(PhysPairRecord* record) {
    PhysGraphEdge* edge = graph_->AddEdge(record->entityA, record->entityB);
    hxgl::PhysContactPoint points[2] = {};
    for (int k = 0; k < 2; ++k) {
      points[k].pointA = {1.0f, 0.1f * static_cast<float>(k), 0.0f, 1.0f};
      points[k].pointB = {0.0f, 0.1f * static_cast<float>(k), 0.0f, 1.0f};
      points[k].normal = {1.0f, 0.0f, 0.0f, 0.0f};
      points[k].featureA = 2;
      points[k].featureB = 2u | (static_cast<uint32_t>(k) << 3);
      output_.contacts.contacts[k] = points[k];
    }
    output_.contacts.count = 2;
    edge->firstConstraint = scene_->AddContactConstraints(record->entityA, record->entityB, points, 2);
    edge->constraintCount = 2;
    // Runs from the first new constraint to the end of the scene's list, so it relies on these two
    // having been appended last.
    for (auto* c = edge->firstConstraint->listNode; c != scene_->constraints.End(); c = c->next) c->value->edge = edge;
    edge->pairRecord = record;
    record->edge = edge;
    return edge;
  }
  // k counts from the edge's first constraint and must stay below constraintCount; past that the
  // walk leaves this edge's constraints.
  static uint8_t BasisValid(PhysGraphEdge* edge, int32_t k) {
    auto* node = edge->firstConstraint->listNode;
    while (k-- > 0) node = node->next;
    return static_cast<hxgl::CPhysContactConstraint*>(node->value)->basisValid;
  }

  CPhysContactGraph* graph_ = nullptr;
  hxgl::S_CE_BNP_OUTPUT output_{};
};

TEST(PhysPairKey, SmallerIdGoesHigh) {
  // The key is (smaller id << 16) | larger id: for 3 and 5, 3 x 65536 + 5 = 196613 in either
  // order. Ids are cut to 16 bits before they are compared: 0x10001 becomes 1, which is smaller
  // than 2, giving 0x00010002 rather than 0x00020001.
  const struct {
    int32_t a, b;
    uint32_t key;
  } cases[] = {{5, 3, 196613u}, {3, 5, 196613u}, {0, 0, 0u}, {0x10001, 2, 0x00010002u}};
  for (const auto& c : cases) EXPECT_EQ(hxgl::PhysPairKey(c.a, c.b), c.key) << c.a << " " << c.b;
}

TEST_F(PhysGraphTest, NewPairRequestsContactsWithItsRecordAndNoPushOut) {
  CPhysEntity* fixed = Add(true, 0.0f);
  CPhysEntity* moving = Add(false, 1.0f);
  Collide();
  ASSERT_EQ(graph_->pairs.Count(), 1);
  PhysPairRecord* record = &graph_->pairs.Begin()->value;
  EXPECT_EQ(record->state, hxgl::PHYS_PAIR_NEW);
  EXPECT_EQ(record->entityA, fixed);
  EXPECT_EQ(record->entityB, moving);
  EXPECT_EQ(record->key, hxgl::PhysPairKey(0, 1));
  EXPECT_EQ(record->requested, 1);
  EXPECT_EQ(graph_->FindPair(record->key), record);
  EXPECT_EQ(Requests(), std::vector<PhysPairRecord*>{record});
  EXPECT_EQ(world_->queues[0].jobCount.load(), 0);  // no push-out job

  Hit(record);
  EXPECT_EQ(record->hit, 1);
  EXPECT_EQ(record->result, &output_);
  ASSERT_TRUE(scene_->Simulate());
  EXPECT_EQ(scene_->livePairCount, 1);
  // The step sets the pair back to unreported and clears the request, so the next pass has to
  // report it again for it to survive.
  EXPECT_EQ(record->state, hxgl::PHYS_PAIR_UNREPORTED);
  EXPECT_EQ(record->requested, 0);
}

TEST_F(PhysGraphTest, StaticAndSleepingPairsGetNoRecord) {
  Add(true, 0.0f);
  Add(true, 1.0f);
  CPhysEntity* a = Add(false, 0.5f, 5.0f);
  CPhysEntity* b = Add(false, 1.5f, 5.0f);
  a->SetSleeping(true);
  b->SetSleeping(true);
  Collide();
  EXPECT_EQ(graph_->pairs.Count(), 0);
  EXPECT_TRUE(Requests().empty());
  b->SetSleeping(false);
  Collide();
  EXPECT_EQ(graph_->pairs.Count(), 1);
}

TEST_F(PhysGraphTest, DisabledMaskedAndExcludedPairsAreIgnored) {
  CPhysEntity* a = Add(false, 0.0f);
  CPhysEntity* b = Add(false, 1.0f);
  a->disabled = 1;
  Collide();
  EXPECT_EQ(graph_->pairs.Count(), 0);
  a->disabled = 0;
  ASSERT_TRUE(graph_->exclusions.InsertGrowing(hxgl::PhysPairKey(0, 1), 1));
  Collide();
  EXPECT_EQ(graph_->pairs.Count(), 0);
  graph_->exclusions.Erase(hxgl::PhysPairKey(0, 1));
  // With both nodes in group 4, the masks decide: 0x6 & 0x2 = 0x2 shares a bit and the pair is
  // ignored, while 0x6 & 0x1 = 0 lets it through.
  a->graphNode->jointGroup = b->graphNode->jointGroup = 4;
  a->collisionMask = 0x6;
  b->collisionMask = 0x2;
  Collide();
  EXPECT_EQ(graph_->pairs.Count(), 0);
  b->collisionMask = 0x1;
  Collide();
  EXPECT_EQ(graph_->pairs.Count(), 1);
}

TEST_F(PhysGraphTest, PersistingPairWithinThePoseToleranceMakesNoRequest) {
  Add(true, 0.0f);
  CPhysEntity* moving = Add(false, 1.0f);
  Collide();
  PhysPairRecord* record = &graph_->pairs.Begin()->value;
  Hit(record);
  PhysGraphEdge* edge = GiveContacts(record);
  graph_->UpdateContacts();

  // First report as a persisting pair: the stored relative pose is still
  // the zero one, so the narrow phase runs and the pose is kept.
  Collide();
  EXPECT_EQ(record->state, hxgl::PHYS_PAIR_PERSISTING);
  EXPECT_EQ(Requests().size(), 1u);
  EXPECT_FLOAT_EQ(record->relativePosition.x, 1.0f);
  EXPECT_EQ(BasisValid(edge, 0), 0);
  // Answers the request just made; without a hit the update below would release the pair together
  // with its edge.
  Hit(record);
  graph_->UpdateContacts();

  // Unmoved: no request, and the constraints keep their basis.
  Collide();
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(record->requested, 0);
  EXPECT_EQ(BasisValid(edge, 0), 1);
  EXPECT_EQ(BasisValid(edge, 1), 1);
  graph_->UpdateContacts();
  EXPECT_EQ(scene_->livePairCount, 1);

  // Moved by more than the tolerance: asked again, basis dropped.
  const hxgl::S_VECTOR4 moved = {1.01f, 0.0f, 0.0f, 1.0f};
  moving->SetPosition(&moved);
  Collide();
  EXPECT_EQ(Requests().size(), 1u);
  EXPECT_EQ(BasisValid(edge, 0), 0);
}

TEST_F(PhysGraphTest, RequestedPairWithoutAHitIsReleasedWithItsEdgeAndConstraints) {
  // The spheres' boxes overlap, the spheres do not.
  CPhysEntity* fixed = Add(true, 0.0f);
  // The centres differ by 1.8 on each of two axes, but the straight distance is 1.8 x 1.414, about
  // 2.55, which is too far for the spheres to touch.
  CPhysEntity* moving = Add(false, 1.8f, 1.8f);
  Collide();
  PhysPairRecord* record = &graph_->pairs.Begin()->value;
  // Copied out because UpdateContacts releases the record, after which it must not be read.
  const uint32_t key = record->key;
  GiveContacts(record);
  EXPECT_EQ(moving->contactCount, 2);
  // The world ran the contact job in Collide; it found nothing to deliver.
  EXPECT_EQ(world_->DeliverResults(), 1);
  EXPECT_EQ(record->hit, 0);
  graph_->UpdateContacts();
  EXPECT_EQ(graph_->pairs.Count(), 0);
  EXPECT_EQ(graph_->FindPair(key), nullptr);
  EXPECT_EQ(graph_->edges.Count(), 0);
  EXPECT_EQ(scene_->constraints.Count(), 0);
  EXPECT_EQ(moving->contactCount, 0);
  EXPECT_EQ(fixed->graphNode->edgeCount, 0);
  EXPECT_EQ(scene_->livePairCount, 0);
}

TEST_F(PhysGraphTest, UnreportedPairIsReleasedAtTheNextUpdate) {
  Add(true, 0.0f);
  CPhysEntity* moving = Add(false, 1.0f);
  Collide();
  Hit(&graph_->pairs.Begin()->value);
  // This update uses up the hit and leaves the pair alive but unreported. The pass after the move
  // does not report it, so the second update releases it.
  graph_->UpdateContacts();
  ASSERT_EQ(graph_->pairs.Count(), 1);
  const hxgl::S_VECTOR4 away = {50.0f, 0.0f, 0.0f, 1.0f};
  moving->SetPosition(&away);
  Collide();
  graph_->UpdateContacts();
  EXPECT_EQ(graph_->pairs.Count(), 0);
  EXPECT_EQ(graph_->pairMap.Size(), 0);
}

TEST_F(PhysGraphTest, HeightFieldObjectBecomesA) {
  CPhysEntity* low = Add(false, 0.0f);
  CPhysEntity* high = Add(false, 1.0f);
  // Only the pair order reads the shape type here; the job is queued, not run.
  high->collisionObject->shapeType = hxgl::CE_SHAPE_HEIGHTFIELD;
  // Handed to the graph directly with the plain sphere first, so that the swap putting the height
  // field in A shows. The queued job must use the same swapped order.
  hxgl::CCollisionBpPair pair = {low->collisionObject, high->collisionObject, nullptr, 0};
  EXPECT_EQ(graph_->OnBroadPhasePair(&pair), 0u);
  high->collisionObject->shapeType = hxgl::CE_SHAPE_SPHERE;
  ASSERT_EQ(graph_->pairs.Count(), 1);
  const PhysPairRecord& record = graph_->pairs.Begin()->value;
  EXPECT_EQ(record.entityA, high);
  EXPECT_EQ(record.entityB, low);
  ASSERT_EQ(world_->queues[1].jobCount.load(), 1);
  EXPECT_EQ(world_->queues[1].records[0].input.objectA, high->collisionObject);
}

TEST_F(PhysGraphTest, RemovingAnEntityReleasesItsPairRecords) {
  Add(true, 0.0f);
  CPhysEntity* moving = Add(false, 1.0f);
  Collide();
  ASSERT_EQ(graph_->pairs.Count(), 1);
  // The records go at once, with no UpdateContacts in between, since they hold pointers to the
  // removed entity.
  scene_->RemoveEntity(moving);
  EXPECT_EQ(graph_->pairs.Count(), 0);
  EXPECT_EQ(graph_->pairMap.Size(), 0);
}

TEST_F(PhysGraphTest, JointGroupsDepthsAndPoseLocksFollowTheGraph) {
  // static S - A - B - C, D alone, E asleep touching nothing.
  CPhysEntity* s = Add(true, 0.0f);
  CPhysEntity* a = Add(false, 10.0f);
  CPhysEntity* b = Add(false, 20.0f);
  CPhysEntity* c = Add(false, 30.0f);
  CPhysEntity* d = Add(false, 40.0f);
  CPhysEntity* e = Add(false, 50.0f);
  e->SetSleeping(true);
  ASSERT_NE(graph_->AddEdge(s, a), nullptr);
  // Here the body farther from the static one comes first, while the edge above names the static
  // one first. Depths must come out the same whichever end is A.
  ASSERT_NE(graph_->AddEdge(b, a), nullptr);
  ASSERT_NE(graph_->AddEdge(c, b), nullptr);
  EXPECT_EQ(a->graphNode->edgeCount, 2);

  ASSERT_TRUE(graph_->BuildJointGroups());
  // Awake moving bodies get group numbers in order of creation; contact edges alone do not join
  // them. Depth counts edges from the static body, and 0x7fff marks a body that no path reaches.
  // The static and the sleeping body both have group -1, depth 0 and a locked pose.
  const struct {
    CPhysEntity* entity;
    int32_t group;
    int16_t depth;
    uint8_t locked;
  } expected[] = {{s, -1, 0, 1}, {a, 0, 1, 0}, {b, 1, 2, 0}, {c, 2, 3, 0}, {d, 3, 0x7fff, 0}, {e, -1, 0, 1}};
  ASSERT_TRUE(graph_->ComputeDepths());
  ASSERT_TRUE(graph_->PropagatePoseLock());
  for (const auto& x : expected) {
    EXPECT_EQ(x.entity->graphNode->jointGroup, x.group) << x.entity->entityId;
    EXPECT_EQ(x.entity->contactDepth, x.depth) << x.entity->entityId;
    EXPECT_EQ(x.entity->poseLocked, x.locked) << x.entity->entityId;
  }

  // Removing B's edges splits the chain: C is now unreached.
  graph_->RemoveNodeEdges(b->graphNode);
  EXPECT_EQ(a->graphNode->edgeCount, 1);
  // Depths are worked out afresh: C's earlier 3 has to go back to 0x7fff, while A keeps 1 through
  // its edge to S.
  ASSERT_TRUE(graph_->ComputeDepths());
  EXPECT_EQ(c->contactDepth, 0x7fff);
  EXPECT_EQ(a->contactDepth, 1);
}

TEST_F(PhysGraphTest, ActiveListsSwapAndEdgesRememberWhereTheirConstraintsStart) {
  CPhysEntity* a = Add(false, 0.0f);
  CPhysEntity* b = Add(false, 1.0f);
  PhysGraphEdge* first = graph_->AddEdge(a, b);
  PhysGraphEdge* second = graph_->AddEdge(b, a);
  hxgl::PhysContactPoint points[3] = {};
  hxgl::CPhysConstraint* made[3];
  for (auto*& m : made) m = scene_->AddContactConstraints(a, b, points, 1);
  const int32_t before = graph_->currentList;
  ASSERT_TRUE(graph_->SwapActiveLists(6000));
  EXPECT_NE(graph_->currentList, before);
  EXPECT_GE(graph_->CurrentActiveList().capacity, 6000);
  graph_->AppendActiveConstraints(first, made, 2);
  graph_->AppendActiveConstraints(second, made + 2, 1);
  // An edge's start is the list's count before its own append: 0 for the first, then 2 once two
  // items are in.
  EXPECT_EQ(first->activeStart, 0);
  EXPECT_EQ(second->activeStart, 2);
  EXPECT_EQ(graph_->CurrentActiveList().count, 3);
  EXPECT_EQ(graph_->CurrentActiveList().items[2], made[2]);
  // There are two lists, so a second swap returns to the starting index, and that list is emptied
  // for refilling.
  ASSERT_TRUE(graph_->SwapActiveLists(1));
  EXPECT_EQ(graph_->currentList, before);
  EXPECT_EQ(graph_->CurrentActiveList().count, 0);
}

}  // namespace
