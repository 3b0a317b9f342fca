// The sorting manager's keys and the shared merge with its tie rules.

#include "game/ui/list_sort/sorting_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// Items are indices into a key table; a comparator says item a goes after
// item b when its key is greater. Calls are counted.
std::vector<int32_t> g_sortKeys;
int g_sortCalls = 0;
bool KeyAfter(int32_t a, int32_t b) {
  ++g_sortCalls;
  return g_sortKeys[a] > g_sortKeys[b];
}
bool ByParity(int32_t a, int32_t b) {
  ++g_sortCalls;
  return (a & 1) > (b & 1);
}

std::vector<int32_t> Merged(std::vector<int32_t> keys, bool descending) {
  g_sortKeys = std::move(keys);
  std::vector<int32_t> ids(g_sortKeys.size());
  std::iota(ids.begin(), ids.end(), 0);
  MergeSortItems(0, static_cast<uint32_t>(ids.size() - 1), ids.data(), &KeyAfter, descending);
  return ids;
}

struct TieCase {
  const char* name;
  std::vector<int32_t> keys;
  bool descending;
  std::vector<int32_t> order;
};

TEST(MergeSortItemsTest, EqualItemsComeOutInTheMergesTieOrder) {
  const TieCase cases[] = {
      {"four equal ascending: A B D C", {0, 0, 0, 0}, false, {0, 1, 3, 2}},
      {"five equal ascending: A B C E D", {0, 0, 0, 0, 0}, false, {0, 1, 2, 4, 3}},
      {"four equal descending: D C A B", {0, 0, 0, 0}, true, {3, 2, 0, 1}},
      {"two equal descending: B A", {0, 0}, true, {1, 0}},
      {"different keys ascending", {5, 1, 4, 2, 3}, false, {1, 3, 4, 2, 0}},
      {"different keys descending", {5, 1, 4, 2, 3}, true, {0, 2, 4, 3, 1}},
  };
  for (const TieCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Merged(c.keys, c.descending), c.order);
  }
}

TEST(MergeSortItemsTest, EachMergeAsksTheComparatorOncePerItem) {
  // 4 items: two merges of 2 and one of 4.
  g_sortCalls = 0;
  Merged({3, 2, 1, 0}, false);
  EXPECT_EQ(g_sortCalls, 2 + 2 + 4);
}

TEST(MergeSortItemsTest, DegenerateRangesAreLeftAlone) {
  g_sortKeys = {2, 1, 0};
  std::vector<int32_t> ids = {0, 1, 2};
  g_sortCalls = 0;
  MergeSortItems(1, 1, ids.data(), &KeyAfter, false);
  MergeSortItems(2, 0, ids.data(), &KeyAfter, false);
  MergeSortItems(0, 2, nullptr, &KeyAfter, false);
  MergeSortItems(0, 2, ids.data(), nullptr, false);
  EXPECT_EQ(g_sortCalls, 0);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2}));
}

TEST(MergeSortItemsTest, RangesPastTheWorkAreaAreRefusedNotOverrun) {
  std::vector<int32_t> ids(kSortWorkAreaIds + 4);
  std::iota(ids.rbegin(), ids.rend(), 0);
  const std::vector<int32_t> before = ids;
  MergeSortItems(0, kSortWorkAreaIds, ids.data(), &ByParity, false);
  EXPECT_EQ(ids, before);
  // The largest list fits whole.
  g_sortKeys.assign(kSortWorkAreaIds, 0);
  for (uint32_t i = 0; i < kSortWorkAreaIds; ++i) g_sortKeys[i] = static_cast<int32_t>((i * 7919u) % 1000u);
  std::vector<int32_t> all(kSortWorkAreaIds);
  std::iota(all.begin(), all.end(), 0);
  MergeSortItems(0, kSortWorkAreaIds - 1, all.data(), &KeyAfter, false);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](int32_t a, int32_t b) { return g_sortKeys[a] < g_sortKeys[b]; }));
}

TEST(SortingManagerTest, EnabledKeysApplyInOrderAndTheLastDecides) {
  g_sortKeys = {3, 0, 2, 1, 3, 0};
  CUiSort byKey(&KeyAfter, false);
  CUiSort byParity(&ByParity, false);
  CUiSort unused(&KeyAfter, true);
  byKey.enabled = byParity.enabled = true;
  CSortingManagerBase manager;
  manager.keys[0] = &byKey;
  manager.keys[1] = &unused;  // disabled: passed over
  manager.keys[2] = &byParity;
  manager.keyCount = 3;
  std::vector<int32_t> ids = {0, 1, 2, 3, 4, 5};
  manager.Sort(ids.data(), 6);
  // The key pass gives 1 5 3 2 0 4; the parity pass then puts the even ids
  // first. Equal parities keep the key order in the left run (2 0 4) but
  // the right run's tail comes out last-first (1 5 3): no stability.
  EXPECT_EQ(ids, (std::vector<int32_t>{2, 0, 4, 1, 5, 3}));
}

TEST(SortingManagerTest, NothingIsAskedWithoutWorkToDo) {
  CUiSort key(&KeyAfter, false);
  CSortingManagerBase manager;
  manager.keys[0] = &key;
  manager.keyCount = 1;
  g_sortKeys = {1, 0};
  std::vector<int32_t> ids = {0, 1};
  g_sortCalls = 0;
  manager.Sort(ids.data(), 2);  // the key is not enabled
  key.enabled = true;
  manager.Sort(ids.data(), 1);
  manager.Sort(nullptr, 2);
  manager.keyCount = 0;
  manager.Sort(ids.data(), 2);
  EXPECT_EQ(g_sortCalls, 0);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1}));
}

}  // namespace
