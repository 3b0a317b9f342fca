/*
 * These tests run a collision world through Collide and DeliverResults and check which jobs,
 * callbacks and events a pair of spheres produces. Collide offers a pair to the callbacks in row
 * 0, then queues and runs a push-out or overlap job in queue 0, while contact requests made in a
 * callback go to queue 1. DeliverResults passes hits to the subscribed event slots and to the
 * callbacks in row 1. Fake sphere routines take the place of the real geometry, so the objects'
 * user words decide whether a job hits. Job records stay readable after Collide, and many checks
 * read them directly.
 */
#include "engine/collision/narrow_phase.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_world.h"
#include "tests/engine/collision/collision_fixture.h"

namespace {

using hxgl::CCollisionBpPair;
using hxgl::S_CE_BNP_INPUT;
using hxgl::S_CE_BNP_OUTPUT;
using hxgl::S_CE_OBJECT;
using hxgl::S_CE_WORLD;

// User words the fake sphere pair reads: no push-out hit, no contacts.
constexpr uint32_t kMiss = 98;
constexpr uint32_t kNoContacts = 99;

// Points and vector are written even on a miss, so only the return value tells the two apart. The
// 0.5 in the vector is what tests look for in a job's output to see that this routine ran.
int32_t FakePushOut(hxgl::S_VECTOR4* pointFirst, hxgl::S_VECTOR4* pointSecond,
                    const S_CE_OBJECT* first, const S_CE_OBJECT* second, hxgl::S_VECTOR4* vector) {
  *pointFirst = V(1, 1, 1, 1);
  *pointSecond = V(2, 2, 2, 1);
  *vector = V(0.5f, 0, 0);
  return first->userWord == kMiss || second->userWord == kMiss ? 0 : 1;
}

// No contact fields are filled in; only the count matters. One object with the word is enough to
// give an empty set, whichever side of the pair it is on.
int32_t FakeContacts(hxgl::S_CE_CONTACT_SET* set, const S_CE_OBJECT* first,
                     const S_CE_OBJECT* second, int32_t swapped) {
  const int32_t count = first->userWord == kNoContacts || second->userWord == kNoContacts ? 0 : 2;
  return hxgl::FinishContactSet(set, count, swapped);
}

// Starts from a copy of the current tables, so pairs other than sphere against sphere keep their
// usual routines.
hxgl::S_CE_PAIR_TABLES FakeTables() {
  hxgl::S_CE_PAIR_TABLES tables = hxgl::PairTables();
  const int32_t pair = hxgl::FindPairIndex(hxgl::CE_SHAPE_SPHERE, hxgl::CE_SHAPE_SPHERE);
  tables.pushOut[pair] = FakePushOut;
  tables.contacts[pair] = FakeContacts;
  return tables;
}

// Records the pairs it sees; answers `answer`; may ask for contacts.
struct PairWatcher {
  // The offered kind is recorded before the mark is written, so a later watcher's record shows
  // what an earlier one left on the pair. The mark also comes before the contact request, which
  // copies the kind into its job. With requestContacts on, world must be set.
  unsigned int OnPair(CCollisionBpPair* pair) {
    seen.push_back({pair->objectA, pair->objectB});
    offeredKinds.push_back(pair->queryKind);
    if (mark != hxgl::kCePairUnmarked) pair->queryKind = mark;
    if (requestContacts) world->RequestContacts(pair);
    return answer;
  }
  // The output is copied, not pointed to, so the tests can read it after the queue's records have
  // been reused.
  unsigned int OnResult(S_CE_BNP_INPUT* input, S_CE_BNP_OUTPUT* output) {
    results.push_back({input->objectA, input->objectB});
    outputs.push_back(*output);
    return 1;
  }
  S_CE_WORLD* world = nullptr;
  unsigned int answer = 1;
  bool requestContacts = false;
  int32_t mark = hxgl::kCePairUnmarked;  // the job kind it marks the pair with
  std::vector<int32_t> offeredKinds;
  std::vector<std::pair<S_CE_OBJECT*, S_CE_OBJECT*>> seen;
  std::vector<std::pair<S_CE_OBJECT*, S_CE_OBJECT*>> results;
  std::vector<S_CE_BNP_OUTPUT> outputs;
};

using PairFunctor = gp::LazyConcreteFunctionoid<unsigned int (PairWatcher::*)(CCollisionBpPair*)>;
using ResultFunctor =
    gp::LazyConcreteFunctionoid<unsigned int (PairWatcher::*)(S_CE_BNP_INPUT*, S_CE_BNP_OUTPUT*)>;

class NarrowPhaseTest : public CollisionFixture {
 protected:
  void SetUp() override {
    CollisionFixture::SetUp();
    world_ = S_CE_WORLD::Create(system_, nullptr);
    ASSERT_NE(world_, nullptr);
    watcher_.world = world_;
    a_ = Sphere(0, 0, 0, 2);
    b_ = Sphere(1, 0, 0, 2);
    // The order of these two adds is relied on throughout: swapping them would swap A and B in
    // every check that names the pair's objects.
    world_->AddObject(a_);  // index 0: B of the pair
    world_->AddObject(b_);  // index 1: A of the pair
  }
  void TearDown() override {
    // The world was made from the fixture's system and holds references to the spheres, so it goes
    // before the base fixture's own teardown.
    world_->Release();
    CollisionFixture::TearDown();
  }
  // The count still stands after the jobs have run and starts afresh with each Collide, so it
  // reads as the jobs of the latest pass.
  int32_t Jobs(int queue) { return world_->queues[queue].jobCount.load(); }

  // As a member it is built before SetUp and destroyed after TearDown, so the fakes are in place
  // for every world call of a test.
  hxgl::CPairTablesOverride tables_{FakeTables()};
  S_CE_WORLD* world_ = nullptr;
  PairWatcher watcher_;
  // The functors hold the watcher's address and the world is given the functors' addresses. They
  // are declared after the watcher and outlive the world, which TearDown releases first.
  PairFunctor pairFunctor_{&watcher_, &PairWatcher::OnPair};
  ResultFunctor resultFunctor_{&watcher_, &PairWatcher::OnResult};
  S_CE_OBJECT* a_ = nullptr;
  S_CE_OBJECT* b_ = nullptr;
};

TEST_F(NarrowPhaseTest, PairWithPartnerMaskAgainstCategoryNeverGetsAJob) {
  struct Case {
    bool userOnA;  // which object carries user bit 4; the other has category bit 4
  };
  for (const Case c : {Case{true}, Case{false}}) {
    S_CE_OBJECT* user = c.userOnA ? a_ : b_;
    S_CE_OBJECT* other = c.userOnA ? b_ : a_;
    // The user id is a bit mask while the category is a bit number: 1 << 4 on one object meets
    // category 4 on the other. Both directions are tried because either one must block the pair.
    user->SetUserId(1u << 4);
    other->SetCategory(4);
    ASSERT_TRUE(world_->Collide());
    EXPECT_EQ(Jobs(0), 0) << c.userOnA;
    user->SetUserId(0);
    other->SetUserId(0);
    user->SetCategory(0);
    other->SetCategory(0);
    a_->SetShapeCenter(&a_->data.sphere.centre);  // moved again for the next pass
  }
  // With both fields back at 0 the same pair gets its job, so the masks alone were what kept it
  // out above.
  ASSERT_TRUE(world_->Collide());
  EXPECT_EQ(Jobs(0), 1);
}

TEST_F(NarrowPhaseTest, GroupModesDecideWhichEntriesAreCalled) {
  struct Case {
    int32_t mode;
    uint16_t groupA, groupB;
    bool called;
  };
  // The entry has key 3, so it looks at group bit 8. Mode 0 needs the bit on both objects, mode 1
  // on at least one, mode 2 on exactly one, and mode 3 is not called even when both have it.
  const Case cases[] = {
      {0, 8, 8, true},  {0, 8, 2, false}, {1, 8, 2, true},  {1, 2, 2, false},
      {2, 8, 2, true},  {2, 8, 8, false}, {2, 2, 2, false}, {3, 8, 8, false},
  };
  for (const Case& c : cases) {
    // Setting key 3 again must replace the earlier entry: if a mode 0 or mode 1 entry were left in
    // place, the later case of mode 2 with 8 and 8 would still be called.
    ASSERT_TRUE(world_->SetGroupCallback(0, 3, c.mode, &pairFunctor_));
    b_->groupMask = c.groupA;  // b has the larger index: it is A
    a_->groupMask = c.groupB;
    watcher_.seen.clear();
    // Writing back the same centre changes no geometry but counts as a move, so the next Collide
    // takes the pair up again.
    a_->SetShapeCenter(&a_->data.sphere.centre);
    ASSERT_TRUE(world_->Collide());
    EXPECT_EQ(!watcher_.seen.empty(), c.called) << c.mode << " " << c.groupA << " " << c.groupB;
    if (!watcher_.seen.empty()) {
      EXPECT_EQ(watcher_.seen[0].first, b_);
      EXPECT_EQ(watcher_.seen[0].second, a_);
    }
    EXPECT_EQ(Jobs(0), 1);  // with no group-0 object no entry drops it
  }
}

TEST_F(NarrowPhaseTest, ACallbackReturningZeroDropsThePair) {
  watcher_.answer = 0;
  // No group mask is set in this test, so the call also relies on new objects carrying group bit
  // 0.
  ASSERT_TRUE(world_->SetGroupCallback(0, 0, hxgl::CE_GROUP_BOTH, &pairFunctor_));
  ASSERT_TRUE(world_->Collide());
  EXPECT_EQ(watcher_.seen.size(), 1u);
  EXPECT_EQ(Jobs(0), 0);
}

TEST_F(NarrowPhaseTest, AMarkedPairGetsTheMarkedJobWhateverTheAnswers) {
  // A second entry (key 1) after the first (key 0): both hear the pair on
  // one record, so the second sees the first's mark.
  struct Case {
    int32_t firstMark;
    unsigned int firstAnswer, secondAnswer;
    int32_t jobs;
    int32_t kind;
  };
  // Unmarked pairs need a nonzero answer from both entries and then get a push-out job. A mark
  // overrides the answers: in the fourth case the first entry marks overlap and answers 0, the
  // second is offered overlap and answers 0 too, and one overlap job is still queued.
  const Case cases[] = {
      {hxgl::kCePairUnmarked, 1, 1, 1, hxgl::CE_JOB_PUSHOUT},
      {hxgl::kCePairUnmarked, 0, 1, 0, 0},
      {hxgl::kCePairUnmarked, 1, 0, 0, 0},
      {hxgl::CE_JOB_OVERLAP, 0, 0, 1, hxgl::CE_JOB_OVERLAP},
      {hxgl::CE_JOB_PUSHOUT, 0, 0, 1, hxgl::CE_JOB_PUSHOUT},
  };
  PairWatcher second;
  PairFunctor secondFunctor{&second, &PairWatcher::OnPair};
  ASSERT_TRUE(world_->SetGroupCallback(0, 0, hxgl::CE_GROUP_BOTH, &pairFunctor_));
  ASSERT_TRUE(world_->SetGroupCallback(0, 1, hxgl::CE_GROUP_EITHER, &secondFunctor));
  // 3 sets group bits 0 and 1, so the entries with keys 0 and 1 both apply.
  a_->groupMask = 3;
  b_->groupMask = 3;
  for (const Case& c : cases) {
    watcher_.mark = c.firstMark;
    watcher_.answer = c.firstAnswer;
    second.answer = c.secondAnswer;
    watcher_.offeredKinds.clear();
    second.offeredKinds.clear();
    a_->SetShapeCenter(&a_->data.sphere.centre);
    ASSERT_TRUE(world_->Collide());
    // A fatal check, because element 0 is read on the next line.
    ASSERT_EQ(watcher_.offeredKinds.size(), 1u);
    EXPECT_EQ(watcher_.offeredKinds[0], hxgl::kCePairUnmarked);
    // An entry answering 0 does not keep the later ones from hearing it.
    ASSERT_EQ(second.offeredKinds.size(), 1u) << c.firstMark << " " << c.firstAnswer;
    EXPECT_EQ(second.offeredKinds[0], c.firstMark);
    ASSERT_EQ(Jobs(0), c.jobs) << c.firstMark << " " << c.firstAnswer << " " << c.secondAnswer;
    // Without a job in this pass, record 0 holds nothing that belongs to it.
    if (c.jobs == 0) continue;
    const hxgl::S_CE_JOB_RECORD& job = world_->queues[0].records[0];
    EXPECT_EQ(job.input.queryKind, c.kind);
    EXPECT_EQ(world_->queues[0].functions[0],
              c.kind == hxgl::CE_JOB_OVERLAP ? &hxgl::RunOverlapJob : &hxgl::RunPushOutJob);
  }
}

TEST_F(NarrowPhaseTest, EveryPairGetsOnePushOutJobWithoutApplyingEntries) {
  a_->groupMask = 2;
  b_->groupMask = 2;
  // The third sphere overlaps the other two, giving 3 * 2 / 2 = 3 pairs. No callback is registered
  // anywhere in this test.
  world_->AddObject(Sphere(0, 1, 0, 2));
  ASSERT_TRUE(world_->Collide());
  ASSERT_EQ(Jobs(0), 3);
  for (int k = 0; k < 3; ++k) {
    const hxgl::S_CE_JOB_RECORD& job = world_->queues[0].records[k];
    EXPECT_EQ(job.input.queryKind, hxgl::CE_JOB_PUSHOUT);
    EXPECT_EQ(job.input.extraData, nullptr);
    EXPECT_GT(job.input.objectA->index, job.input.objectB->index);
    // A filled output shows that the job has already run inside Collide; nothing here runs the
    // queue by hand.
    EXPECT_EQ(job.output.pair.result, 1);
    EXPECT_EQ(job.output.pair.pushOut[0], 0.5f);
  }
  EXPECT_EQ(world_->queues[0].executed, 3);
}

TEST_F(NarrowPhaseTest, ContactsRequestedInACallbackRunInTheSameCollideAndAreDelivered) {
  watcher_.requestContacts = true;
  ASSERT_TRUE(world_->SetGroupCallback(0, 0, hxgl::CE_GROUP_BOTH, &pairFunctor_));
  ASSERT_TRUE(world_->SetGroupCallback(1, 0, hxgl::CE_GROUP_BOTH, &resultFunctor_));
  ASSERT_TRUE(world_->Collide());
  ASSERT_EQ(Jobs(1), 1);
  // The request is made while Collide is still offering pairs, yet its job has run by the time
  // Collide returns. No second pass is needed before delivery.
  EXPECT_EQ(world_->queues[1].executed, 1);
  EXPECT_EQ(world_->queues[1].records[0].output.contacts.hasContacts, 2);
  EXPECT_EQ(world_->DeliverResults(), 1);
  // The push-out result, then the contact set.
  ASSERT_EQ(watcher_.results.size(), 2u);
  EXPECT_EQ(watcher_.outputs[0].pair.result, 1);
  EXPECT_EQ(watcher_.outputs[1].contacts.count, 2);
}

TEST_F(NarrowPhaseTest, MissesAndEmptyContactSetsReachNoResultCallback) {
  watcher_.requestContacts = true;
  // Each word affects only one fake: a_ makes the push-out miss and b_ empties the contact set.
  // Both jobs are still queued and run, so it is their results that keep them from the callback.
  a_->SetUserWord(kMiss);
  b_->SetUserWord(kNoContacts);
  ASSERT_TRUE(world_->SetGroupCallback(0, 0, hxgl::CE_GROUP_BOTH, &pairFunctor_));
  ASSERT_TRUE(world_->SetGroupCallback(1, 0, hxgl::CE_GROUP_BOTH, &resultFunctor_));
  ASSERT_TRUE(world_->Collide());
  EXPECT_EQ(Jobs(0), 1);
  EXPECT_EQ(Jobs(1), 1);
  world_->DeliverResults();
  EXPECT_TRUE(watcher_.results.empty());
}

TEST_F(NarrowPhaseTest, QueuesGrowFromTheLargerQueueWordThenInItsSteps) {
  struct Case {
    int32_t queueCapacity, queueGrowth;
    int32_t jobs;
    int32_t capacity;
  };
  // The first capacity is the larger word and later growth adds the growth word. For 2 and 3 it
  // goes 3, 6, 9, so 4 jobs need 6 and 7 need 9. For 5 and 2 the sixth job takes it from 5 to 7,
  // and for 5 and 0 from 5 to 10.
  const Case cases[] = {
      {2, 3, 1, 3}, {2, 3, 3, 3}, {2, 3, 4, 6}, {2, 3, 7, 9},
      {5, 2, 5, 5}, {5, 2, 6, 7}, {5, 0, 6, 10},  // growth 0 takes the capacity word
  };
  for (const Case& c : cases) {
    const hxgl::S_CE_WORLD_PARAMETERS p = {0, 0, c.queueCapacity, c.queueGrowth, nullptr, nullptr, 0, 0};
    S_CE_WORLD* world = S_CE_WORLD::Create(system_, &p);
    ASSERT_NE(world, nullptr);
    hxgl::S_CE_JOB_QUEUE& queue = world->queues[0];
    // Nothing is allocated until the first Enqueue.
    EXPECT_EQ(queue.capacity, 0);
    hxgl::S_CE_JOB_RECORD record = {};
    for (int32_t k = 0; k < c.jobs; ++k) {
      // The kind serves as a serial number here, so the loop after the growth can tell that every
      // record was carried over in order.
      record.input.queryKind = k;
      ASSERT_TRUE(queue.Enqueue(record, &hxgl::RunOverlapJob));
    }
    EXPECT_EQ(queue.jobCount.load(), c.jobs);
    EXPECT_EQ(queue.capacity, c.capacity) << c.queueCapacity << " " << c.queueGrowth << " " << c.jobs;
    for (int32_t k = 0; k < c.jobs; ++k) EXPECT_EQ(queue.records[k].input.queryKind, k);
    // A growth that fails loses the job and keeps the ones queued.
    while (queue.jobCount.load() < queue.capacity) ASSERT_TRUE(queue.Enqueue(record, &hxgl::RunOverlapJob));
    const int32_t full = queue.capacity;
    // The queue is exactly full at this point, so the next Enqueue has to grow, and 1 refuses the
    // very next allocation.
    allocator_.RefuseAllocation(1);
    EXPECT_FALSE(queue.Enqueue(record, &hxgl::RunOverlapJob));
    EXPECT_EQ(queue.jobCount.load(), full);
    EXPECT_EQ(queue.capacity, full);
    EXPECT_EQ(queue.records[c.jobs - 1].input.queryKind, c.jobs - 1);
    world->Release();
  }
}

TEST_F(NarrowPhaseTest, ContactRequestsCarryThePairAndStartFromAClearedSet) {
  // A capturing pair table stands in for the contacts routine, so the set
  // the job hands it is seen as the request left it.
  static hxgl::S_CE_CONTACT_SET handed;
  auto capture = [](hxgl::S_CE_CONTACT_SET* set, const S_CE_OBJECT*, const S_CE_OBJECT*,
                    int32_t) -> int32_t {
    handed = *set;
    return 0;
  };
  hxgl::S_CE_PAIR_TABLES tables = FakeTables();
  tables.contacts[hxgl::FindPairIndex(hxgl::CE_SHAPE_SPHERE, hxgl::CE_SHAPE_SPHERE)] = capture;
  // This override is laid over the fixture's own one and ends with the test body, before the
  // fixture's members are destroyed.
  hxgl::CPairTablesOverride capturing{tables};
  int32_t requester = 7;
  // The address and the 42 are arbitrary; the request must carry them over without interpreting
  // them.
  CCollisionBpPair pair = {b_, a_, &requester, 42};
  ASSERT_TRUE(world_->RequestContacts(&pair));
  const hxgl::S_CE_JOB_RECORD& job = world_->queues[1].records[0];
  EXPECT_EQ(job.input.objectA, b_);
  EXPECT_EQ(job.input.objectB, a_);
  EXPECT_EQ(job.input.extraData, &requester);
  EXPECT_EQ(job.input.queryKind, 42);
  // Run by hand, as the request was made outside a Collide.
  world_->queues[1].RunAll();
  for (const hxgl::S_CE_CONTACT& contact : handed.contacts) {
    // A cleared contact has its points at the origin with w = 1 and a zero normal. It is not all
    // zero bytes, so plain zeroing would fail here.
    EXPECT_TRUE(VecEq(contact.pointA, {0, 0, 0, 1}));
    EXPECT_TRUE(VecEq(contact.pointB, {0, 0, 0, 1}));
    EXPECT_TRUE(VecEq(contact.normal, {0, 0, 0, 0}));
  }
  EXPECT_EQ(handed.count, 0);
  EXPECT_EQ(world_->queues[1].records[0].output.contacts.hasContacts, 0);
}

TEST_F(NarrowPhaseTest, AnUnqueueableJobMakesCollideFalse) {
  // The pass's scratch array, then the queue's first records.
  allocator_.RefuseAllocation(2);
  EXPECT_FALSE(world_->Collide());
  EXPECT_EQ(Jobs(0), 0);
  // The failed pass lost the pair's job, so the sphere is moved to have the pair offered again.
  // The world must be usable after the failure.
  a_->SetShapeCenter(&a_->data.sphere.centre);
  EXPECT_TRUE(world_->Collide());
  EXPECT_EQ(Jobs(0), 1);
}

}  // namespace

namespace {

struct EventLog : hxgl::ICollisionEventHandler {
  // Here n is 0 on the first frame in contact, goes up by one on each further frame, and is -1
  // when the contact ends. Only the presence of an output is noted, so no pointer is kept past the
  // call.
  void OnCollisionEvent(int32_t slot, S_CE_OBJECT* a, S_CE_OBJECT* b, int32_t n,
                        S_CE_BNP_OUTPUT* output) override {
    events.push_back({slot, n, output != nullptr});
    objects.push_back({a, b});
  }
  struct Event {
    int32_t slot, n;
    bool hasOutput;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> events;
  std::vector<std::pair<S_CE_OBJECT*, S_CE_OBJECT*>> objects;  // as each event named them
};

class EventTest : public NarrowPhaseTest {
 protected:
  // One frame with the pair in contact (or apart), delivered.
  void Frame(bool touching) {
    // With radius 2 the spheres overlap at distance 1 and are far apart at 100. Both are set on
    // every frame, even at unchanged places, so the pair is taken up each time. A fatal failure in
    // here ends only this helper, not the test that called it.
    const hxgl::S_VECTOR4 at = touching ? V(1, 0, 0, 1) : V(100, 0, 0, 1);
    b_->SetShapeCenter(&at);
    a_->SetShapeCenter(&a_->data.sphere.centre);
    ASSERT_TRUE(world_->Collide());
    world_->DeliverResults();
  }
  std::vector<int32_t> Fired() const {
    std::vector<int32_t> n;
    for (const EventLog::Event& e : log_.events) n.push_back(e.n);
    return n;
  }
  // Removing an object takes it out of the slot, so tests that remove and re-add the spheres have
  // to call this again before the next case.
  void Watch(int32_t threshold, uint32_t flags) {
    ASSERT_TRUE(world_->SetEventHandler(kSlot, &log_, threshold, flags));
    ASSERT_TRUE(world_->SubscribeEventObject(kSlot, a_));
    ASSERT_TRUE(world_->SubscribeEventObject(kSlot, b_));
    ASSERT_TRUE(world_->SetGroupCallback(1, 0, hxgl::CE_GROUP_BOTH, &resultFunctor_));
  }
  static constexpr int32_t kSlot = 5;
  EventLog log_;
};

TEST_F(EventTest, ThresholdAndFlagsChooseTheFramesThatFire) {
  struct Case {
    int32_t threshold;
    uint32_t flags;
    std::vector<int32_t> fired;  // over six frames in contact, then one apart
  };
  // The six frames give n = 0 to 5 and the last gives -1. Without range, only n equal to the
  // threshold fires. Range fires from 0 up to the threshold, and with above it fires from the
  // threshold onward: 3, 4, 5. The end is reported only on request or when the threshold itself is
  // -1.
  const Case cases[] = {
      {0, hxgl::CE_EVENT_PASS_ON, {0}},
      {-1, 0, {-1}},  // no begin, an end
      {3, hxgl::CE_EVENT_RANGE, {0, 1, 2, 3}},
      {3, hxgl::CE_EVENT_RANGE | hxgl::CE_EVENT_ABOVE, {3, 4, 5}},
      {1, hxgl::CE_EVENT_REPORT_END, {1, -1}},
  };
  for (const Case& c : cases) {
    log_.events.clear();
    Watch(c.threshold, c.flags);
    for (int frame = 0; frame < 6; ++frame) Frame(true);
    Frame(false);
    EXPECT_EQ(Fired(), c.fired) << c.threshold << " flags " << c.flags;
    world_->RemoveObject(a_);  // leaves the slot; comes back for the next case
    world_->RemoveObject(b_);
    ASSERT_TRUE(world_->AddObject(a_));
    ASSERT_TRUE(world_->AddObject(b_));
  }
}

TEST_F(EventTest, PassOnLetsTheResultReachTheResultCallbacks) {
  for (const uint32_t flags : {uint32_t{hxgl::CE_EVENT_PASS_ON}, 0u}) {
    watcher_.results.clear();
    // At threshold 0 the handler fires on the first frame only. Pass-on must still deliver the
    // second frame's result, so passing on does not depend on the event having fired.
    Watch(0, flags);
    Frame(true);
    Frame(true);
    // Every frame in contact reaches the handlers' slot; with pass-on the
    // callbacks still hear every result.
    EXPECT_EQ(watcher_.results.size(), flags != 0 ? 2u : 0u);
    world_->RemoveObject(a_);
    world_->RemoveObject(b_);
    ASSERT_TRUE(world_->AddObject(a_));
    ASSERT_TRUE(world_->AddObject(b_));
    log_.events.clear();
  }
}

TEST_F(EventTest, AContactSetWithoutContactsReachesNothing) {
  Watch(0, hxgl::CE_EVENT_RANGE);
  // Contacts are requested so that both kinds of job run and come back empty. The spheres do
  // overlap, so it is the results, not the broad phase, that keep the log clear.
  watcher_.requestContacts = true;
  ASSERT_TRUE(world_->SetGroupCallback(0, 0, hxgl::CE_GROUP_BOTH, &pairFunctor_));
  a_->SetUserWord(kMiss);         // the push-out misses too
  b_->SetUserWord(kNoContacts);
  Frame(true);
  EXPECT_TRUE(log_.events.empty());
  EXPECT_TRUE(watcher_.results.empty());
}

TEST_F(EventTest, ExclusiveWordsAndMasksChooseWhetherAndWhichSlotsHearAPair) {
  // Slots 5 and 6 share the log; b_ (the larger index) is A of the pair.
  constexpr uint32_t k5 = 1u << 5, k6 = 1u << 6;
  struct Case {
    const char* name;
    uint32_t exclusiveA, exclusiveB, handlersA, handlersB, eventMaskA, wordA, wordB;
    std::vector<int32_t> slots;  // the slots that fire, in order
  };
  // Without exclusive words, only slots in both handler masks count, and they fire if A's event
  // mask has them or the event words differ. One differing bit is enough for all shared slots: in
  // the third case the words differ at slot 5 only, yet 6 fires too. With one exclusive object,
  // its own slots fire, shared or not.
  const Case cases[] = {
      {"shared slot in A's event mask", 0, 0, k5 | k6, k5, k5, 0, 0, {5}},
      {"no shared slot", 0, 0, k5, k6, k5 | k6, 0, 0, {}},
      {"words differ on the shared slots", 0, 0, k5 | k6, k5 | k6, 0, k5, 0, {5, 6}},
      {"words agree", 0, 0, k5 | k6, k5 | k6, 0, k5, k5, {}},
      {"only B exclusive: B's slots", 0, 1, k5, k6, 0, 0, 0, {6}},
      {"only A exclusive: A's slots", 1, 0, k5, k6, 0, 0, 0, {5}},
      {"both exclusive, same slots", 1, 1, k5, k5, k5, 0, 0, {}},
      {"both exclusive, slots differ", 1, 1, k5 | k6, k5, 0, 0, 0, {5, 6}},
  };
  // Threshold 0 makes each chosen slot fire once, on the first frame in contact, so the log holds
  // one entry per slot.
  ASSERT_TRUE(world_->SetEventHandler(5, &log_, 0, hxgl::CE_EVENT_PASS_ON));
  ASSERT_TRUE(world_->SetEventHandler(6, &log_, 0, hxgl::CE_EVENT_PASS_ON));
  for (const Case& c : cases) {
    // The masks are written straight into the objects instead of subscribing them, so each case
    // sets every input of the choice itself.
    b_->eventExclusive = c.exclusiveA;
    a_->eventExclusive = c.exclusiveB;
    b_->handlerMask = c.handlersA;
    a_->handlerMask = c.handlersB;
    b_->eventMask = c.eventMaskA;
    a_->eventMask = 0;
    b_->eventWord = c.wordA;
    a_->eventWord = c.wordB;
    log_.events.clear();
    Frame(true);
    std::vector<int32_t> fired;
    for (const EventLog::Event& e : log_.events) fired.push_back(e.slot);
    EXPECT_EQ(fired, c.slots) << c.name;
    Frame(false);  // the pair's states end, so the next case begins afresh
  }
}

TEST_F(EventTest, EndsNameTheObjectsByAddressWithoutAnOutput) {
  Watch(-1, 0);
  Frame(true);
  Frame(false);
  ASSERT_EQ(log_.events.size(), 1u);
  EXPECT_EQ(log_.events[0], (EventLog::Event{kSlot, -1, false}));
  // An end comes from a pair that no longer has a job, so there is no job order to follow and the
  // lower address is named first. The test therefore works out the order at run time.
  S_CE_OBJECT* lower = a_ < b_ ? a_ : b_;
  EXPECT_EQ(log_.objects[0].first, lower);
  EXPECT_EQ(log_.objects[0].second, lower == a_ ? b_ : a_);
  // Begins name the pair as the job does: A the larger index.
  log_.events.clear();
  log_.objects.clear();
  // Only the threshold changes; the subscriptions made by Watch stay. The earlier state ended with
  // the last frame, so the next contact starts again at n = 0.
  ASSERT_TRUE(world_->SetEventHandler(kSlot, &log_, 0, 0));
  Frame(true);
  ASSERT_EQ(log_.objects.size(), 1u);
  EXPECT_EQ(log_.objects[0].first, b_);
  EXPECT_EQ(log_.objects[0].second, a_);
  EXPECT_TRUE(log_.events[0].hasOutput);
}

TEST_F(EventTest, PairStatesOutgrowOneBlockOfRecordsWithoutLosingAny) {
  // Twelve spheres in one place: 66 pairs, past the first 64 records.
  std::vector<S_CE_OBJECT*> spheres = {a_, b_};
  for (int k = 0; k < 10; ++k) {
    S_CE_OBJECT* o = Sphere(0.1f * static_cast<float>(k), 0, 0, 2);
    ASSERT_TRUE(world_->AddObject(o));
    spheres.push_back(o);
  }
  ASSERT_TRUE(world_->SetEventHandler(kSlot, &log_, 0, hxgl::CE_EVENT_REPORT_END));
  for (S_CE_OBJECT* o : spheres) ASSERT_TRUE(world_->SubscribeEventObject(kSlot, o));
  auto frame = [&](bool together) {
    for (size_t k = 0; k < spheres.size(); ++k) {
      // Together, the twelve centres span 11 * 0.1 = 1.1, well within two radii, so all 12 * 11 /
      // 2 = 66 pairs touch. Spread out by 100 units, none do.
      const float x = static_cast<float>(k) * (together ? 0.1f : 100.0f);
      const hxgl::S_VECTOR4 at = V(x, 0, 0, 1);
      spheres[k]->SetShapeCenter(&at);
    }
    ASSERT_TRUE(world_->Collide());
    world_->DeliverResults();
  };
  frame(true);
  EXPECT_EQ(log_.events.size(), 66u);  // every pair begins once
  EXPECT_EQ(world_->events->lists[kSlot].count, 66);
  // The 65th record needs a second block of 64.
  EXPECT_EQ(world_->events->lists[kSlot].capacity, 128);
  log_.events.clear();
  frame(true);
  // A pair whose record was lost in the growth would start over at n = 0 and fire here.
  EXPECT_TRUE(log_.events.empty());  // n = 1 for all: none lost its count
  frame(false);
  EXPECT_EQ(log_.events.size(), 66u);
  for (const EventLog::Event& e : log_.events) EXPECT_EQ(e.n, -1);
  EXPECT_EQ(world_->events->lists[kSlot].count, 0);
}

TEST_F(EventTest, RemovingEveryObjectClearsTheTable) {
  Watch(0, 0);
  Frame(true);
  // The AddRef here and the Release below form a pair: Release returns the count that is left,
  // which reads it without changing it.
  a_->AddRef();
  world_->RemoveAllObjects();
  EXPECT_EQ(a_->Release(), 1);  // neither the world nor the slot holds it
  for (S_CE_OBJECT* o : {a_, b_}) {
    EXPECT_EQ(o->handlerMask, 0u);
    EXPECT_EQ(o->eventMask, 0u);
    EXPECT_EQ(o->eventExclusive, 0u);
    EXPECT_EQ(o->world, nullptr);
  }
  const hxgl::S_CE_EVENT_TABLE& table = *world_->events;
  EXPECT_EQ(table.activeMask, 0u);
  EXPECT_EQ(table.activeCount, 0);
  EXPECT_EQ(table.slots[kSlot].subscribedCount, 0);
  // The slot's array is given up along with its last subscriber, not just emptied.
  EXPECT_EQ(table.slots[kSlot].subscribed, nullptr);
  // Both callback rows are gone with the objects.
  EXPECT_EQ(world_->rows[0].count, 0);
  EXPECT_EQ(world_->rows[1].count, 0);
  EXPECT_EQ(world_->rows[1].entries, nullptr);
}

TEST_F(EventTest, RemovingAnObjectDetachesItAndDropsTheSlotsReference) {
  Watch(0, 0);
  Frame(true);
  a_->AddRef();
  const int32_t held = a_->Release();  // world + slot + fixture
  EXPECT_EQ(held, 3);
  world_->RemoveObject(a_);
  EXPECT_EQ(a_->handlerMask & (1u << kSlot), 0u);
  EXPECT_EQ(a_->eventMask & (1u << kSlot), 0u);
  // b_ stays subscribed: removing one object must not clear the slot for the others.
  EXPECT_EQ(world_->events->slots[kSlot].subscribedCount, 1);
  a_->AddRef();
  EXPECT_EQ(a_->Release(), 1);  // the fixture's alone
}

}  // namespace
