/*
 * Exercises the actor watch list, a fixed array of atomic actor pointers in which null marks an
 * empty entry. Adding claims the lowest empty entry and returns its index, or kWatchListCapacity
 * when nothing was stored; removal empties entries in place, without shifting the rest. The last
 * test has several threads add at once to show that claims stay exclusive.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "game/actor/core/actor_watch_list.h"

namespace {

// Stand-in actors: only their addresses are kept.
CActDataBase* FakeWatchedActor(int32_t n) {
  // Distinct addresses need n values that differ modulo 1024; the tests stay below that, so two
  // actors never share a pointer by accident. The bytes hold no actor, so the result must not be
  // dereferenced.
  alignas(16) static uint8_t storage[1024];
  return reinterpret_cast<CActDataBase*>(&storage[n % 1024]);
}

TEST(ActorWatchListTest, TakesTheFirstEmptyEntryAndAnswersCapacityWhenFull) {
  auto list = std::make_unique<ActorWatchList>();
  // A null actor gets the same answer as a full list and uses no entry: the loop below still
  // starts at index 0.
  EXPECT_EQ(AddActorToWatchList(list.get(), nullptr), kWatchListCapacity);
  for (int32_t i = 0; i < kWatchListCapacity; ++i) {
    ASSERT_EQ(AddActorToWatchList(list.get(), FakeWatchedActor(i)), i);
  }
  EXPECT_EQ(AddActorToWatchList(list.get(), FakeWatchedActor(999)), kWatchListCapacity);
  EXPECT_EQ(list->entries[0].load(), FakeWatchedActor(0));
  EXPECT_EQ(list->entries[kWatchListCapacity - 1].load(), FakeWatchedActor(kWatchListCapacity - 1));
  ResetActorWatchList(list.get());
  EXPECT_EQ(list->entries[0].load(), nullptr);
  EXPECT_EQ(AddActorToWatchList(list.get(), FakeWatchedActor(5)), 0);
}

TEST(ActorWatchListTest, AnEntryEmptiedByRemovalIsTakenAgainFirst) {
  auto list = std::make_unique<ActorWatchList>();
  for (int32_t i = 0; i < kWatchListCapacity; ++i) ASSERT_EQ(AddActorToWatchList(list.get(), FakeWatchedActor(i)), i);
  RemoveActorFromWatchList(list.get(), FakeWatchedActor(7));
  RemoveActorFromWatchList(list.get(), FakeWatchedActor(120));
  EXPECT_EQ(list->entries[7].load(), nullptr);
  EXPECT_EQ(list->entries[8].load(), FakeWatchedActor(8)) << "other entries stay in place";
  EXPECT_EQ(AddActorToWatchList(list.get(), FakeWatchedActor(500)), 7);
  EXPECT_EQ(AddActorToWatchList(list.get(), FakeWatchedActor(501)), 120);
  EXPECT_EQ(AddActorToWatchList(list.get(), FakeWatchedActor(502)), kWatchListCapacity);
  // An actor held twice leaves both entries.
  auto twice = std::make_unique<ActorWatchList>();
  AddActorToWatchList(twice.get(), FakeWatchedActor(1));
  AddActorToWatchList(twice.get(), FakeWatchedActor(2));
  AddActorToWatchList(twice.get(), FakeWatchedActor(1));
  RemoveActorFromWatchList(twice.get(), FakeWatchedActor(1));
  EXPECT_EQ(twice->entries[0].load(), nullptr);
  EXPECT_EQ(twice->entries[1].load(), FakeWatchedActor(2));
  EXPECT_EQ(twice->entries[2].load(), nullptr);
}

TEST(ActorWatchListTest, JobsClaimingAtOnceTakeDistinctEntriesAndNeverOverflow) {
  for (int32_t round = 0; round < 20; ++round) {
    auto list = std::make_unique<ActorWatchList>();
    // A few holes to fill first, as removals leave them.
    for (int32_t i = 0; i < 40; ++i) AddActorToWatchList(list.get(), FakeWatchedActor(900 + i));
    // Empties entries 0, 4, ... 36, ten of the 40, so 30 stay held and the jobs must fill
    // scattered holes as well as the untouched tail.
    for (int32_t i = 0; i < 40; i += 4) RemoveActorFromWatchList(list.get(), FakeWatchedActor(900 + i));
    constexpr int32_t kJobs = 5;
    constexpr int32_t kEach = 70;  // 350 offered for the 270 free places
    std::vector<std::thread> jobs;
    // Sized before the threads start, and each job appends only to its own inner vector, so the
    // results need no lock.
    std::vector<std::vector<int32_t>> taken(kJobs);
    for (int32_t j = 0; j < kJobs; ++j) {
      jobs.emplace_back([&list, &taken, j] {
        for (int32_t i = 0; i < kEach; ++i) {
          const int32_t at = AddActorToWatchList(list.get(), FakeWatchedActor(j * kEach + i));
          if (at != kWatchListCapacity) taken[j].push_back(at);
        }
      });
    }
    for (std::thread& job : jobs) job.join();
    std::set<int32_t> places;
    size_t total = 0;
    for (const std::vector<int32_t>& t : taken) {
      total += t.size();
      places.insert(t.begin(), t.end());
    }
    ASSERT_EQ(total, static_cast<size_t>(kWatchListCapacity - 30));
    EXPECT_EQ(places.size(), total) << "no entry is claimed twice";
    // Jobs use numbers 0 to 349 and the earlier entries 900 to 939, so every pointer is different.
    // A claim that overwrote another would leave fewer distinct pointers than entries.
    std::set<CActDataBase*> distinct;
    for (const std::atomic<CActDataBase*>& entry : list->entries) distinct.insert(entry.load());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kWatchListCapacity));
    EXPECT_EQ(distinct.count(nullptr), 0u);
  }
}

}  // namespace
