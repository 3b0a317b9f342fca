// Handles and deferred deletion as one life cycle: marked, drained, reused;
// deletion by handle; the flag set under concurrent marking.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "game/actor/core/actor_contact_lists.h"
#include "game/actor/core/actor_handle_deletion.h"
#include "game/actor/core/actor_manager.h"
#include "tests/game/actor/core/actor_fixture.h"

namespace {

using ActorHandleCycleTest = ActorCoreTest;

// Counts up to the first null, so it relies on entries being packed from the front. The bound
// includes the closing entry after the last slot; a list without a null would answer
// kActorSlotCount + 1.
int HandleCycleQueued(const ActorManager* manager) {
  int n = 0;
  while (n <= kActorSlotCount && manager->deferredDeletions[n] != nullptr) ++n;
  return n;
}

TEST_F(ActorHandleCycleTest, QueuedDrainedAndReusedSlots) {
  CActDataBase* actor = PlaceTestActor(manager_, 49, 310);
  ASSERT_NE(actor, nullptr);
  // Taken while the actor is still generation 0, so it can be tried again after the slot has been
  // reused.
  const uint32_t handle = MakeActorHandle(actor);

  QueueActorDeletion(actor, manager_);
  QueueActorDeletion(actor, manager_);  // once only
  EXPECT_FALSE(IsActorHandleAlive(handle));
  EXPECT_EQ(manager_->actors[310], actor);  // dead to handles, still in its slot
  EXPECT_EQ(actor->GetStatus()->FirstFlags(), kStatusDeletionSet);
  EXPECT_EQ(HandleCycleQueued(manager_), 1);

  ProcessDeferredDeletions(manager_);
  EXPECT_EQ(manager_->actors[310], nullptr);
  // Emptying the slot raises its generation from 0 to 1. That alone keeps the old handle from
  // matching the next actor placed there.
  EXPECT_EQ(manager_->generations[310], 1);
  EXPECT_EQ(HandleCycleQueued(manager_), 0);

  // Same kind and same slot as before, so only the generation tells the two actors apart.
  CActDataBase* reused = PlaceTestActor(manager_, 49, 310);
  ASSERT_NE(reused, nullptr);
  EXPECT_FALSE(IsActorHandleAlive(handle));
  EXPECT_TRUE(IsActorHandleAlive(MakeActorHandle(reused)));
  // The stale handle names the reused slot: deleting by it touches nothing.
  DeleteActorByHandle(handle);
  EXPECT_EQ(reused->GetStatus()->FirstFlags(), 0u);
  EXPECT_EQ(HandleCycleQueued(manager_), 0);
  // A stale handle must not post a pair release either, as that would part the new actor from its
  // pairs.
  EXPECT_EQ(manager_->pairs.removalCounts[0], 0u);

  // Generation 254 wraps to 0, never 255.
  manager_->generations[310] = 254;
  DestroyActorNow(reused, manager_);
  EXPECT_EQ(manager_->generations[310], 0);
  EXPECT_FALSE(IsActorHandleAlive(kNoActorHandle));
}

TEST_F(ActorHandleCycleTest, DeleteByHandleQueuesAndPostsThePairRelease) {
  CActDataBase* actor = PlaceTestActor(manager_, 49, 320);
  ASSERT_NE(actor, nullptr);
  // The lane selects the list that receives the pair release, so the request is expected in list
  // 3.
  actor->GetStatus()->passLane = 3;
  const uint32_t handle = MakeActorHandle(actor);
  DeleteActorByHandle(handle);
  EXPECT_EQ(HandleCycleQueued(manager_), 1);
  EXPECT_EQ(actor->GetStatus()->FirstFlags(), kStatusDeletionSet);
  ASSERT_EQ(manager_->pairs.removalCounts[3], 1u);
  EXPECT_EQ(manager_->pairs.removalRequests[3][0].actorIndex, 320);
  EXPECT_EQ(manager_->pairs.removalRequests[3][0].kind, 255);
  // The handle stopped being alive when the actor was marked, so a repeated deletion adds no
  // second request.
  DeleteActorByHandle(handle);  // already marked: dead to its handle
  EXPECT_EQ(manager_->pairs.removalCounts[3], 1u);
  // Neither value names a living actor; both calls simply have to return.
  DeleteActorByHandle(kNoActorHandle);
  DeleteActorByHandle(0x00FFFFFFu);
}

TEST_F(ActorHandleCycleTest, FullTableMarksWithoutStoring) {
  CActDataBase* filler = PlaceTestActor(manager_, 49, 330);
  CActDataBase* actor = PlaceTestActor(manager_, 49, 331);
  ASSERT_NE(actor, nullptr);
  // Occupies all the usable entries, leaving no room for the actor queued next.
  for (int32_t i = 0; i < kActorSlotCount; ++i) manager_->deferredDeletions[i] = filler;
  QueueActorDeletion(actor, manager_);
  EXPECT_EQ(actor->GetStatus()->FirstFlags(), kStatusDeletionSet);
  EXPECT_FALSE(IsActorHandleAlive(MakeActorHandle(actor)));
  // The entry after the last slot has to stay null, because it ends the list for whoever walks it.
  EXPECT_EQ(manager_->deferredDeletions[kActorSlotCount], nullptr);
  for (int32_t i = 0; i < kActorSlotCount; ++i) ASSERT_NE(manager_->deferredDeletions[i], actor) << i;
  // Takes the filler out again; it was never marked for deletion, and a drain would meet it once
  // per entry.
  for (int32_t i = 0; i < kActorSlotCount; ++i) manager_->deferredDeletions[i] = nullptr;
}

TEST_F(ActorHandleCycleTest, ReactionEntriesOfVictimsOnly) {
  DamageRecord& record = manager_->contacts.damage;
  // 149 is the last index with an entry and 150 the first without. The vector's x, y, z and w come
  // back as a, b, angle and scale.
  record.reactions[149] = hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 4.0f};
  float a = -1.0f, b = -1.0f, angle = -1.0f, scale = -1.0f;
  ASSERT_TRUE(GetReactionEntry(&record, 149, &a, &b, &angle, &scale));
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 2.0f);
  EXPECT_EQ(angle, 3.0f);
  EXPECT_EQ(scale, 4.0f);
  float untouched = 7.0f;
  EXPECT_FALSE(GetReactionEntry(&record, 150, &untouched, &untouched, &untouched, &untouched));
  EXPECT_FALSE(GetReactionEntry(&record, -1, &untouched, &untouched, &untouched, &untouched));
  // A refused lookup returns false and leaves the caller's values as they were.
  EXPECT_EQ(untouched, 7.0f);
}

// Eight jobs each flip a bit of their own in both words while another job
// queues the actor for deletion; no change of any of them may be lost.
TEST_F(ActorHandleCycleTest, OwnBitsSurviveConcurrentDeletionMarks) {
  // A lost update depends on timing, so the race is repeated; each round places a new actor in the
  // slot the last one gave back.
  for (int round = 0; round < 20; ++round) {
    CActDataBase* actor = PlaceTestActor(manager_, 49, 340);
    ASSERT_NE(actor, nullptr);
    CActModuleStatusBase* status = actor->GetStatus();
    // Holds all threads until the last one exists, so that their work really overlaps.
    std::atomic<bool> go{false};
    std::vector<std::thread> jobs;
    for (uint32_t j = 0; j < 8; ++j) {
      jobs.emplace_back([&, j] {
        while (!go.load()) std::this_thread::yield();
        // The battle-state bits, and second-word bits clear of the
        // unlocked queueing mark (0x8).
        const uint32_t first = 0x100000u << j;
        const uint32_t second = 0x10000u << j;
        for (int i = 0; i < 200; ++i) {
          status->SetFlags(first, second);
          status->ClearFlags(first, second);
          // The loop ends on a set, so a bit missing at the end can only be a lost change.
          status->SetFlags(first, second);
        }
      });
    }
    std::thread deleter([&] {
      while (!go.load()) std::this_thread::yield();
      QueueActorDeletion(actor, manager_);
    });
    go = true;
    for (std::thread& job : jobs) job.join();
    deleter.join();
    EXPECT_EQ(status->FirstFlags(), kStatusDeletionSet | 0x0FF00000u) << round;
    // An exact compare: the queueing mark 0x8 has to be gone as well once the deletion is queued.
    EXPECT_EQ(status->SecondFlags(), 0xFF0000u) << round;
    EXPECT_TRUE(TestStatusFlags(status, kStatusLeavingPlay, 0));
    EXPECT_TRUE(TestStatusFlags(status, 0, 0x800000));
    EXPECT_FALSE(TestStatusFlags(status, 0x1, 0x100));
    // Draining waits until all threads are joined, since they work on the actor's status until
    // then.
    ProcessDeferredDeletions(manager_);
    ASSERT_EQ(manager_->actors[340], nullptr);
  }
}

}  // namespace
