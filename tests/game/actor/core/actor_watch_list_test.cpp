#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "game/actor/core/actor_watch_list.h"

namespace {

// Stand-in actors: only their addresses are kept.
CActDataBase* FakeWatchedActor(int32_t n) {
  alignas(16) static uint8_t storage[1024];
  return reinterpret_cast<CActDataBase*>(&storage[n % 1024]);
}

TEST(ActorWatchListTest, AppendsUntilFullThenDropsAndResets) {
  auto list = std::make_unique<ActorWatchList>();
  EXPECT_FALSE(AddActorToWatchList(list.get(), nullptr));
  for (int32_t i = 0; i < kWatchListCapacity; ++i) ASSERT_TRUE(AddActorToWatchList(list.get(), FakeWatchedActor(i)));
  EXPECT_FALSE(AddActorToWatchList(list.get(), FakeWatchedActor(999)));
  EXPECT_EQ(list->count.load(), kWatchListCapacity);
  EXPECT_EQ(list->entries[0], FakeWatchedActor(0));
  EXPECT_EQ(list->entries[kWatchListCapacity - 1], FakeWatchedActor(kWatchListCapacity - 1));
  ResetActorWatchList(list.get());
  EXPECT_EQ(list->count.load(), 0);
  EXPECT_EQ(list->entries[0], nullptr);
}

TEST(ActorWatchListTest, JobsAppendingAtOnceLoseNoEntryAndNeverOverflow) {
  for (int32_t round = 0; round < 20; ++round) {
    auto list = std::make_unique<ActorWatchList>();
    constexpr int32_t kJobs = 5;
    constexpr int32_t kEach = 70;  // 350 offered for 300 places
    std::vector<std::thread> jobs;
    std::vector<int32_t> kept(kJobs, 0);
    for (int32_t j = 0; j < kJobs; ++j) {
      jobs.emplace_back([&list, &kept, j] {
        for (int32_t i = 0; i < kEach; ++i) {
          if (AddActorToWatchList(list.get(), FakeWatchedActor(j * kEach + i))) ++kept[j];
        }
      });
    }
    for (std::thread& job : jobs) job.join();
    int32_t total = 0;
    for (int32_t k : kept) total += k;
    ASSERT_EQ(total, kWatchListCapacity);
    ASSERT_EQ(list->count.load(), kWatchListCapacity);
    std::set<CActDataBase*> distinct(list->entries, list->entries + kWatchListCapacity);
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kWatchListCapacity));
    EXPECT_EQ(distinct.count(nullptr), 0u);
  }
}

}  // namespace
