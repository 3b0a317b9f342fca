/*
 * Checks the fixed-capacity containers over storage that the tests hold themselves, so a case can
 * look at the raw elements as well as at the container's own size. It covers byte strings, word
 * arrays, rings, paired priority lists, slot tables and bit sets, mainly at their limits: full,
 * empty, or given an index or count past the end. Steps within a test build on the state left by
 * earlier steps, so their order matters. Where random choice is involved, the shared seed is
 * compared before and after a call to tell whether a draw took place.
 */
#include "game/battle/mode/fixed_containers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/shared_random.h"

namespace {

TEST(FixedContainersTest, ByteInsertShiftsOrExtendsWithinTheCapacity) {
  char bytes[4] = {1, 2, 7, 7};
  FixedString s{bytes, 4, 2};
  InsertCharAt(&s, 0, 9);
  EXPECT_EQ(s.length, 3u);
  EXPECT_EQ(std::vector<char>(bytes, bytes + 3), (std::vector<char>{9, 1, 2}));
  char bytes2[4] = {1, 2, 7, 7};
  FixedString t{bytes2, 4, 2};
  InsertCharAt(&t, 3, 9);
  EXPECT_EQ(t.length, 4u);
  EXPECT_EQ(bytes2[2], 7);  // between the old size and i: left as it was
  EXPECT_EQ(bytes2[3], 9);
  InsertCharAt(&t, 0, 5);  // full
  EXPECT_EQ(bytes2[0], 1);
  // The 2 is a value, not a position: {1, 2, 7, 9} becomes {1, 7, 9}, so position 1 reads 7 below.
  // Erasing position 2 would have left the 2 there.
  EraseFirstChar(&t, 2);
  EXPECT_EQ(t.length, 3u);
  EXPECT_EQ(GetCharAt(&t, 1), 7);
  EXPECT_EQ(GetCharAt(&t, 3), 0);

  const uint32_t seed = GetRandomSeed();
  char one[1] = {42};
  FixedString single{one, 1, 1};
  EXPECT_EQ(PickRandomChar(&single), 42);
  EXPECT_EQ(GetRandomSeed(), seed);  // no draw for one byte
}

TEST(FixedContainersTest, WordArraysInsertAndErase) {
  int32_t storage[4] = {};
  PointerArray<int32_t> a{};
  ASSERT_TRUE(InitPointerArrayB(storage, &a, 4));
  EXPECT_FALSE(a.ownsBuffer);
  InsertAt<int32_t>(&a, 0, 5);
  InsertAt<int32_t>(&a, 0, 4);
  EraseIntAt(&a, 2);  // at the size: nothing
  EXPECT_EQ(a.size, 2u);
  EraseIntAt(&a, 0);
  EXPECT_EQ(a.size, 1u);
  EXPECT_EQ(storage[0], 5);
  InsertAt<int32_t>(&a, 9, 1);  // past the capacity: ignored
  EXPECT_EQ(a.size, 1u);
  ClearIntArray(&a);
  EXPECT_EQ(a.size, 0u);
  EXPECT_EQ(storage[0], 0);

  ShortPair pairs[3];
  PointerArray<ShortPair> p{pairs, 3, 2, 0, false};
  // The fill covers the whole capacity of 3, not just the 2 elements in use, and leaves the array
  // empty.
  FillPairArray(&p, ShortPair{7, -1});
  EXPECT_EQ(p.size, 0u);
  EXPECT_EQ(pairs[2].high, -1);
}

TEST(FixedContainersTest, RingsWrapAndAnswerTheirEmptyValues) {
  int16_t slots[3] = {11, 0, 0};
  PointerArray<int16_t> ring{slots, 3, 0, 0, false};
  EXPECT_EQ(RingPopShort(&ring), 11);  // empty: the head element, nothing taken
  EXPECT_EQ(ring.size, 0u);
  EXPECT_EQ(ring.head, 0u);
  EXPECT_EQ(RingPopShortOr60(&ring), 60);
  for (int16_t v = 1; v <= 4; ++v) RingPushShort(&ring, v);  // the fourth is refused
  EXPECT_EQ(RingPopShort(&ring), 1);
  // The slot freed by popping 1 is the only one open, so 5 wraps round behind 2 and 3.
  RingPushShort(&ring, 5);
  EXPECT_EQ(RingPopShort(&ring), 2);
  EXPECT_EQ(RingPopShort(&ring), 3);
  EXPECT_EQ(RingPopShort(&ring), 5);
  PointerArray<int32_t> none{nullptr, 0, 0, 0, false};
  EXPECT_EQ(RingPopIntOrNone(&none), -1);
  uint8_t b[2] = {};
  PointerArray<uint8_t> bytes{b, 2, 0, 1, false};
  EXPECT_EQ(RingPopCharOrNone(&bytes), -1);
}

// Dividing by ten gives 20 and 21 the same priority, 2, while the values stay distinct, so the
// test can see which of them came first.
int32_t PriorityOf(PooledList::Value v) { return static_cast<int32_t>(v / 10); }

TEST(FixedContainersTest, PriorityPairKeepsArrivalOrderForEqualPriorities) {
  PooledListNode n1[4], n2[4];
  uint32_t r1[4], r2[4];
  PooledList items, tags;
  items.Init(n1, r1, 4);
  tags.Init(n2, r2, 4);
  InsertByPriorityPair(&items, &tags, 20, 1, PriorityOf);
  InsertByPriorityPair(&items, &tags, 30, 2, PriorityOf);
  InsertByPriorityPair(&items, &tags, 21, 3, PriorityOf);
  InsertByPriorityPair(&items, &tags, 10, 4, PriorityOf);
  EXPECT_EQ(items.GetAt(0), 30u);
  EXPECT_EQ(items.GetAt(1), 20u);
  EXPECT_EQ(items.GetAt(2), 21u);
  EXPECT_EQ(items.GetAt(3), 10u);
  EXPECT_EQ(tags.GetAt(2), 3u);
  InsertByPriorityPair(&items, &tags, 99, 5, PriorityOf);  // full
  EXPECT_EQ(tags.count, 4u);

  // A full tag list beside a list with room: nothing is inserted.
  PooledListNode n3[5];
  uint32_t r3[5];
  PooledList roomy;
  roomy.Init(n3, r3, 5);
  InsertByPriorityPair(&roomy, &tags, 40, 6, PriorityOf);
  EXPECT_EQ(roomy.count, 0u);
}

TEST(FixedContainersTest, ShuffleOfOneRecordDrawsNothing) {
  const uint32_t seed = GetRandomSeed();
  WordQuad r[2] = {{{1, 1, 1, 1}}, {{2, 2, 2, 2}}};
  ShuffleRecords16(1, r);
  EXPECT_EQ(GetRandomSeed(), seed);
  ShuffleRecords16(2, r);
  EXPECT_NE(GetRandomSeed(), seed);
  // Either order sums to 1 + 2, so this holds whatever was drawn and fails if one record
  // overwrites the other.
  EXPECT_EQ(r[0].words[0] + r[1].words[0], 3);
}

TEST(FixedContainersTest, SlotTables) {
  int32_t four[4] = {1, 250, 250, 2};
  // 250 marks a free entry and the result is the index filled. The third call finds none and
  // answers 4, the table's size.
  EXPECT_EQ(PutInFirstFreeOfFour(four, 7), 1);
  EXPECT_EQ(PutInFirstFreeOfFour(four, 8), 2);
  EXPECT_EQ(PutInFirstFreeOfFour(four, 9), 4);
  uint8_t ten[10][4] = {};
  ten[0][0] = 1;
  EXPECT_EQ(AddToFirstFreeOfTen(ten, 5, 6, 7, 8), 1);
  EXPECT_EQ(ten[1][3], 8);
  KeyedValueEntry keyed[4] = {{600, 0, 0}, {3, 1, 4}, {600, 0, 0}, {5, 0, 5}};
  // Key 3 is updated in place although a free entry, marked by 600, stands before it.
  EXPECT_TRUE(SetKeyedValueOfFour(keyed, 3, 4, 9));
  EXPECT_EQ(keyed[1].value, 9);
  EXPECT_TRUE(SetKeyedValueOfFour(keyed, 8, 8, 2));
  EXPECT_EQ(keyed[2].key, 8);  // the last free entry seen
  // Entry 0 is the last one free, so key 9 takes it and key 10 finds neither a match nor room.
  EXPECT_TRUE(SetKeyedValueOfFour(keyed, 9, 9, 2));
  EXPECT_FALSE(SetKeyedValueOfFour(keyed, 10, 10, 2));
  MarkedKeySlots22 marked{};
  marked.keys[21] = 4;
  MarkMatchingOfTwentyTwo(&marked, 4);
  EXPECT_EQ(marked.marks[21], 1);
  EXPECT_TRUE(FindInTwentyTwo(&marked, 4));
  int32_t keys[3] = {1, 2, 3};
  // Key 3 sits at index 2, just past the two keys that each of these searches may look at.
  EXPECT_FALSE(FindKeyIndex(keys, 2, 3, 3));
  EXPECT_FALSE(FindKeyIndex(keys, 99, 2, 3));  // a count past the keys is cut
}

TEST(FixedContainersTest, KeyFoundThroughAnIndexList) {
  const int32_t keys[6] = {10, 20, 30, 40, 50, 20};
  // The list names entries 4, 9 (past the keys), 5 and 1; a stale byte
  // past the length is never read.
  char bytes[5] = {4, 9, 5, 1, 0};
  FixedString list{bytes, 5, 4};
  int32_t position = 7;
  EXPECT_TRUE(FindKeyInIndexList(&list, keys, 6, 20, &position));
  EXPECT_EQ(position, 2);  // entry 5 comes before entry 1 in the list
  EXPECT_TRUE(FindKeyInIndexList(&list, keys, 6, 50, &position));
  EXPECT_EQ(position, 0);
  EXPECT_FALSE(FindKeyInIndexList(&list, keys, 6, 10, &position));  // entry 0 only in the stale byte
  EXPECT_EQ(position, -1);
  EXPECT_FALSE(FindKeyInIndexList(&list, keys, 6, 30, nullptr));
  // A length past the capacity is cut to it.
  char high[2] = {static_cast<char>(200), 3};
  FixedString bad{high, 2, 50};
  EXPECT_TRUE(FindKeyInIndexList(&bad, keys, 6, 40, &position));
  EXPECT_EQ(position, 1);
  EXPECT_FALSE(FindKeyInIndexList(nullptr, keys, 6, 40, &position));
  EXPECT_EQ(position, -1);
}

TEST(FixedContainersTest, BitSets) {
  uint64_t set[2] = {};
  SetBit128(set, 127, true);
  EXPECT_TRUE(TestBit128(set, 127));
  EXPECT_FALSE(TestBit128(set, 128));
  SetBit128(set, 128, true);
  // Bit 128 must not wrap round to bit 0; bit 127 went to the top of the second word, so the first
  // is still zero.
  EXPECT_EQ(set[0], 0u);
  SetBit64Set(set, 2, 200);  // past the set: ignored
  SetBit64Set(set, 2, 3);
  EXPECT_EQ(set[0], 8u);
  uint32_t block[kFlagBlockWords];
  InitFlagBlock(block);
  EXPECT_EQ(block[0], 0x80000000u);
  EXPECT_EQ(block[4], 1536u);
  uint16_t shorts[2] = {0, 0x8000};
  EXPECT_TRUE(TestBitInShorts(shorts, 2, 31));
  EXPECT_FALSE(TestBitInShorts(shorts, 2, 32));
  // The answer is 1 for a bit in both masks, 2 for one in the first mask only, and 0 when the
  // first mask lacks it.
  EXPECT_EQ(TestBitTwoMasks(0x4, 0x4, 2), 1);
  EXPECT_EQ(TestBitTwoMasks(0x4, 0x0, 2), 2);
  EXPECT_EQ(TestBitTwoMasks(0x0, 0x4, 2), 0);
}

}  // namespace
