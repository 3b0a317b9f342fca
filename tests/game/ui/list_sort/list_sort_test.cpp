/*
 * Checks the shuffle, the merge sorts for ids and for whole records, the stable sort, and the
 * comparators they are given. A comparator answers true when its left argument belongs after its
 * right one, and a separate flag asks for descending order. Merge ranges are given by first and
 * last index, both inclusive, and a ranking by several keys runs one pass per key with the
 * deciding key last. The shuffle tests share the global random seed, which their fixture saves and
 * restores; the merge tests share a call counter that is zeroed before it is read.
 */
#include "game/ui/list_sort/list_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/ui/list_sort/sorting_manager.h"

namespace {

// The shared generator's step, written out so the expected order does not
// come from the code under test.
uint32_t Step(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  // The seed keeps all 32 bits, wrapping as unsigned arithmetic does, and the draw is its upper
  // half, 0 to 65535. Seed 1 becomes 1103527590 and draws 16838.
  return *seed >> 16;
}

class ShuffleIdsTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = GetRandomSeed(); }
  void TearDown() override { SetRandomSeed(saved_); }
  uint32_t saved_ = 0;
};

// An unchanged seed shows more than an unchanged array: the refused calls made no draw either.
TEST_F(ShuffleIdsTest, ShortListsAndNullLeaveArrayAndSeedAlone) {
  SetRandomSeed(77u);
  int32_t one[1] = {5};
  ShuffleIds(0, one);
  ShuffleIds(1, one);
  ShuffleIds(5, nullptr);
  EXPECT_EQ(one[0], 5);
  EXPECT_EQ(GetRandomSeed(), 77u);
}

TEST_F(ShuffleIdsTest, FollowsTheTopDownSwapsOfTheSharedGenerator) {
  struct Case {
    uint32_t seed;
    int32_t count;
  };
  for (const Case& c : {Case{1u, 2}, Case{12345u, 5}, Case{0xDEADBEEFu, 9}, Case{42u, 20}}) {
    std::vector<int32_t> ids(static_cast<size_t>(c.count));
    for (int32_t i = 0; i < c.count; ++i) ids[static_cast<size_t>(i)] = 100 + i;
    std::vector<int32_t> expected = ids;
    uint32_t seed = c.seed;
    // n is the length still to be settled: position n - 1 swaps with one of the first n, itself
    // included, down to n = 2. Seed 1 with two ids draws 16838, 16838 % 2 is 0, and the result is
    // 101, 100.
    for (int32_t n = c.count; n >= 2; --n) {
      std::swap(expected[static_cast<size_t>(n - 1)], expected[Step(&seed) % static_cast<uint32_t>(n)]);
    }
    SetRandomSeed(c.seed);
    ShuffleIds(c.count, ids.data());
    EXPECT_EQ(ids, expected) << c.seed;
    // The generator moved count - 1 steps: the next draw is the count-th.
    EXPECT_EQ(NextRandom(), Step(&seed)) << c.seed;
    std::sort(ids.begin(), ids.end());
    for (int32_t i = 0; i < c.count; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], 100 + i);
  }
}

// ------------------------------------------------------ the shared merges

// Elements are (key, tag) pairs packed as key * 100 + tag; the comparator
// looks at the key only, so the tags show where equal keys went.
int g_idCalls = 0;
bool KeyAbove(const int32_t* left, const int32_t* right) {
  ++g_idCalls;
  return *left / 100 > *right / 100;
}

// The last index is inclusive, so ids must not be empty: size - 1 would wrap. The work array
// starts at -7, a value no case contains, so an entry taken from it unwritten would show.
std::vector<int32_t> SortedIds(std::vector<int32_t> ids, bool descending) {
  std::vector<int32_t> work(ids.size(), -7);
  MergeSortIds(0, static_cast<uint32_t>(ids.size() - 1), ids.data(), work.data(), &KeyAbove, descending);
  return ids;
}

// The merge is not stable: four equal keys ascending come out with the last two exchanged, and two
// equal keys descending swap. The order is fixed all the same, and pinned here.
TEST(MergeSortIdsTest, KeysInOrderAndTiesAsTheMergeLeavesThem) {
  struct Case {
    const char* name;
    std::vector<int32_t> in;
    bool descending;
    std::vector<int32_t> out;
  };
  const Case cases[] = {
      {"four equal ascending: A B D C", {500, 501, 502, 503}, false, {500, 501, 503, 502}},
      {"four equal descending: D C A B", {500, 501, 502, 503}, true, {503, 502, 500, 501}},
      {"two equal ascending: A B", {500, 501}, false, {500, 501}},
      {"two equal descending: B A", {500, 501}, true, {501, 500}},
      {"3 5 5' ascending", {300, 500, 501}, false, {300, 500, 501}},
      {"mixed ascending", {900, 100, 400, 200, 300, 101}, false, {100, 101, 200, 300, 400, 900}},
      {"mixed descending", {900, 100, 400, 200, 300}, true, {900, 400, 300, 200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SortedIds(c.in, c.descending), c.out);
  }
}

// Indices 1 to 4 are sorted; 900 and 0 outside them would move if the range were overrun. Eight
// calls mean the comparator is asked for each element placed, even when one half has run out; a
// merge of four that stopped asking there would need at most three.
TEST(MergeSortIdsTest, SortsOnlyTheRangeAndAsksOncePerMergedElement) {
  std::vector<int32_t> ids = {900, 400, 300, 200, 100, 0};
  std::vector<int32_t> work(ids.size());
  g_idCalls = 0;
  MergeSortIds(1, 4, ids.data(), work.data(), &KeyAbove, false);
  EXPECT_EQ(ids, (std::vector<int32_t>{900, 100, 200, 300, 400, 0}));
  EXPECT_EQ(g_idCalls, 2 + 2 + 4);  // two merges of two, one of four
}

TEST(MergeSortIdsTest, DegenerateCallsChangeNothingAndAskNothing) {
  std::vector<int32_t> ids = {300, 200, 100};
  std::vector<int32_t> work(ids.size());
  g_idCalls = 0;
  MergeSortIds(1, 1, ids.data(), work.data(), &KeyAbove, false);
  MergeSortIds(2, 0, ids.data(), work.data(), &KeyAbove, false);
  MergeSortIds(0, 2, nullptr, work.data(), &KeyAbove, false);
  MergeSortIds(0, 2, ids.data(), nullptr, &KeyAbove, false);
  MergeSortIds(0, 2, ids.data(), work.data(), nullptr, false);
  // An empty list's count - 1 wraps to the largest index: refused, not walked.
  MergeSortIds(0, UINT32_MAX, ids.data(), work.data(), &KeyAbove, false);
  std::vector<SortRecord20> records(2);
  std::vector<SortRecord20> recordWork(2);
  MergeSortRecords20(0, UINT32_MAX, records.data(), recordWork.data(), &CompareRecordLowerScore, false);
  EXPECT_EQ(g_idCalls, 0);
  EXPECT_EQ(ids, (std::vector<int32_t>{300, 200, 100}));
}

// Ranking by two keys, one pass a key, the last deciding first: the first
// pass's order must survive among the second key's equals, which the shared
// merge would reorder (A B D C).
TEST(StableSortIdsTest, ChainedKeysRankByTheLastKeyThenTheEarlierOnes) {
  // key * 100 + tag; the tags are the first key.
  std::vector<int32_t> ids = {503, 502, 501, 500, 100};
  auto tagBelow = [](const int32_t* left, const int32_t* right) { return *left % 100 > *right % 100; };
  StableSortIds(ids.data(), static_cast<int32_t>(ids.size()), tagBelow, false);
  EXPECT_EQ(ids, (std::vector<int32_t>{500, 100, 501, 502, 503}));
  StableSortIds(ids.data(), static_cast<int32_t>(ids.size()), &KeyAbove, false);
  EXPECT_EQ(ids, (std::vector<int32_t>{100, 500, 501, 502, 503}));
  // Descending reverses the keys but not the ties: 500 to 503 stay in tag order.
  StableSortIds(ids.data(), static_cast<int32_t>(ids.size()), &KeyAbove, true);
  EXPECT_EQ(ids, (std::vector<int32_t>{500, 501, 502, 503, 100}));

  std::vector<int32_t> pair = {200, 100};
  StableSortIds(pair.data(), 1, &KeyAbove, false);
  StableSortIds(nullptr, 2, &KeyAbove, false);
  StableSortIds(pair.data(), 2, nullptr, false);
  EXPECT_EQ(pair, (std::vector<int32_t>{200, 100}));
}

// The tag goes into word 1 and only identifies the record, so Tags can show the order after a
// pass.
SortRecord20 Record(uint32_t kind, uint32_t flagWord, uint32_t score, uint32_t tag) {
  return SortRecord20{{kind, tag, flagWord, score, 0}};
}
std::vector<uint32_t> Tags(const std::vector<SortRecord20>& records) {
  std::vector<uint32_t> tags;
  for (const SortRecord20& r : records) tags.push_back(r.words[1]);
  return tags;
}

TEST(MergeSortRecordsTest, RecordsMoveWholeAndTheRealmRanksByKindLast) {
  // The realm rule's three passes: score, then flag, then kind rank.
  std::vector<SortRecord20> records = {
      Record(0, 0, 10, 0), Record(3, 0x100, 5, 1),  // a flag outside the low byte is no flag
      Record(7, 0, 99, 2), Record(3, 1, 50, 3),     Record(2, 0, 1, 4),
      Record(15, 0, 7, 5), Record(3, 0, 20, 6),
  };
  std::vector<SortRecord20> work(records.size());
  const uint32_t last = static_cast<uint32_t>(records.size() - 1);
  MergeSortRecords20(0, last, records.data(), work.data(), &CompareRecordLowerScore, false);
  EXPECT_EQ(Tags(records), (std::vector<uint32_t>{2, 3, 6, 0, 5, 1, 4}));
  // Only tag 3 has its flag in the low byte, so it alone moves behind the rest.
  MergeSortRecords20(0, last, records.data(), work.data(), &CompareRecordFlagged, false);
  EXPECT_EQ(Tags(records).back(), 3u);
  // Kind 3 ranks 0, kind 2 ranks 1, kind 0 ranks 3, and 7 and 15 share 100, so this pass decides
  // first and the earlier ones show only among equal ranks.
  MergeSortRecords20(0, last, records.data(), work.data(), &CompareRecordKindRank, false);
  // Kind 3 first (unflagged before flagged), then 2, then 0, then 7 and 15.
  EXPECT_EQ(Tags(records), (std::vector<uint32_t>{6, 1, 3, 4, 0, 2, 5}));
  EXPECT_EQ(records[0].words[3], 20u);  // the whole record moved

  std::vector<SortRecord32> wide(3);
  for (uint32_t i = 0; i < 3; ++i) wide[i].words[7] = 3 - i;
  std::vector<SortRecord32> wideWork(3);
  MergeSortRecords32(0, 2, wide.data(), wideWork.data(),
                     [](const SortRecord32* l, const SortRecord32* r) { return l->words[7] > r->words[7]; }, false);
  EXPECT_EQ(wide[0].words[7], 1u);
  EXPECT_EQ(wide[2].words[7], 3u);
}

// Ids 0 to 99 are class 0, 850 to 2049 class 1, and the rest, negative ones included, class 2; the
// cases sit on both sides of each border.
TEST(SharedComparatorsTest, OfficerClassesAndKindRanks) {
  struct ClassCase {
    int32_t officer;
    int32_t cls;
  };
  for (const ClassCase& c : {ClassCase{0, 0}, ClassCase{99, 0}, ClassCase{100, 2}, ClassCase{849, 2},
                             ClassCase{850, 1}, ClassCase{2049, 1}, ClassCase{2050, 2}, ClassCase{-1, 2}}) {
    EXPECT_EQ(OfficerIdClass(c.officer), c.cls) << c.officer;
  }
  std::vector<int32_t> ids = {2102, 850, 5, 300, 2049, 99};
  std::vector<int32_t> work(ids.size());
  MergeSortIds(0, 5, ids.data(), work.data(), &CompareOfficerIdClass, false);
  // Class alone decides: 2102 may stand before 300 because both are class 2 and the ids are not
  // compared.
  EXPECT_EQ(ids, (std::vector<int32_t>{5, 99, 850, 2049, 2102, 300}));
  const int32_t a = 1000;
  const int32_t b = 10;
  EXPECT_TRUE(CompareOfficerIdClassB(&a, &b));
  EXPECT_FALSE(CompareOfficerIdClassB(&b, &a));

  const int32_t ranks[16] = {3, 2, 1, 0, 4, 5, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
  for (uint32_t kind = 0; kind < 16; ++kind) EXPECT_EQ(RecordKindRank(kind), ranks[kind]) << kind;
  EXPECT_EQ(RecordKindRank(16), 100);          // past the table: with the rest
  EXPECT_EQ(RecordKindRank(0xFFFFFFFFu), 100);  // a negative kind too
  const SortRecord20 six = Record(6, 0, 0, 0);
  const SortRecord20 fifteen = Record(15, 0, 0, 0);
  EXPECT_FALSE(CompareRecordKindRank(&six, &fifteen));
  EXPECT_FALSE(CompareRecordKindRank(&fifteen, &six));
  const SortRecord20 flagged = Record(0, 0xFF01, 0, 0);
  // A flagged record ranks after even itself. That is not the strict ordering std::sort requires,
  // so this comparator cannot be handed to it.
  EXPECT_TRUE(CompareRecordFlagged(&flagged, &flagged));
}

// Ids 850 to 2049 come first, rising. 849 and 2050 each answer false against the other, so neither
// outranks the other and their ids are not compared.
TEST(ListSortKeysTest, BushouRubyPutsTheCreatedOfficersFirstInIdOrder) {
  std::vector<int32_t> ids = {900, 12, 850, 30};
  MergeSortItems(0, 3, ids.data(), &CUiSortFunc::BushouRuby, false);
  EXPECT_EQ(ids, (std::vector<int32_t>{850, 900, 12, 30}));
  struct Case {
    int32_t a, b;
    bool after;
  };
  for (const Case& c : {Case{12, 850, true}, Case{850, 12, false}, Case{2049, 850, true}, Case{850, 2049, false},
                        Case{2050, 849, false}, Case{849, 2050, false}, Case{2102, 2049, true}, Case{-1, 900, true}}) {
    EXPECT_EQ(CUiSortFunc::BushouRuby(c.a, c.b), c.after) << c.a << " " << c.b;
  }
}

}  // namespace
