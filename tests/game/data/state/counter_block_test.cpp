// The three-counter block: adders, scaling, the type mapping and the
// serialised order.

#include "game/data/state/counter_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "game/data/tables/serial_stream.h"

namespace {

// Each adder returns the value it stored. 999990 + 20 would be 1000010 and stops at 999999; the
// large negative amount stops at -999999.
TEST(CounterBlock, AddersKeepEachCounterInBounds) {
  CounterBlock block{999990, -999990, 0};
  EXPECT_EQ(AddClampedCounterFirst(&block, 20), 999999);
  EXPECT_EQ(AddClampedCounterSecond(&block, -2000000000), -999999);
  EXPECT_EQ(AddClampedCounterThird(&block, 7), 7);
  // With no block there is nothing to store, and the result is 0.
  EXPECT_EQ(AddClampedCounterFirst(nullptr, 7), 0);
}

// The amounts pair up by position: 1 + 10 is 11, 2 + 999999 passes the limit and stops at 999999,
// and 3 - 20 is -17.
TEST(CounterBlock, AddWithHistoryAddsEachAmountToItsOwnCounter) {
  CounterBlock block{1, 2, 3};
  const CounterBlock amounts{10, 999999, -20};
  AddWithHistory(&block, &amounts);
  EXPECT_EQ(block.counter0, 11);
  EXPECT_EQ(block.counter1, 999999);
  EXPECT_EQ(block.counter2, -17);
}

// Adding one funds record to another clamps each word on its own, both
// ways, and a missing record changes nothing.
TEST(CounterBlock, AddWithHistoryClampsEachWordAndIgnoresMissingRecords) {
  CounterBlock block{999000, -999000, 0};
  const CounterBlock amounts{5000, -5000, -2000000};
  AddWithHistory(&block, &amounts);
  EXPECT_EQ(block.counter0, 999999);
  EXPECT_EQ(block.counter1, -999999);
  EXPECT_EQ(block.counter2, -999999);
  AddWithHistory(&block, nullptr);
  AddWithHistory(nullptr, &amounts);
  EXPECT_EQ(block.counter0, 999999);
}

// Money moves through one adder: a rise stops at 999,999, a fall (or an
// amount that would wrap) at -999,999, and 0 leaves even a value outside
// the range alone.
TEST(Purse, AddClampedMoneyHoldsBothEnds) {
  // Rows with 1500000 start outside the range: adding 0 keeps the value, while adding 5 pulls it
  // in to 999999. The last row crosses the whole range, from -999999 to 999999, without being cut.
  struct Case {
    int32_t stored;
    int32_t amount;
    int32_t result;
  };
  const Case cases[] = {
      {999999, 1, 999999},          {999990, 20, 999999},    {0, INT32_MAX, 999999},
      {-999998, -5, -999999},       {5, INT32_MIN, -999999}, {-999999, -1, -999999},
      {1500000, 0, 1500000},        {-1500000, 0, -1500000}, {1500000, 5, 999999},
      {-1500000, -5, -999999},      {100, -250, -150},       {-999999, 1999998, 999999},
  };
  for (const Case& c : cases) {
    Purse purse{c.stored, 11, 22};
    EXPECT_EQ(AddClampedMoney(&purse, c.amount), c.result) << c.stored << " + " << c.amount;
    EXPECT_EQ(purse.counter0, c.result) << c.stored << " + " << c.amount;
    // The other two amounts must keep their marker values, since money lives in counter0 alone.
    EXPECT_EQ(purse.counter1, 11);
    EXPECT_EQ(purse.counter2, 22);
  }
  EXPECT_EQ(AddClampedMoney(nullptr, 5), 0);
}

// Both functions take the source first and the target second. 999000 + 5000 stops at 999999,
// -999000 - 5000 stops at -999999, and -3 + 7 gives 4.
TEST(Purse, AddingAPurseOrACostTripleClampsEachAmountAndLeavesTheSource) {
  const Purse source{5000, -5000, 7};
  Purse target{999000, -999000, -3};
  AddPurseTo(&source, &target);
  EXPECT_EQ(target.counter0, 999999);
  EXPECT_EQ(target.counter1, -999999);
  EXPECT_EQ(target.counter2, 4);
  EXPECT_EQ(source.counter0, 5000);
  EXPECT_EQ(source.counter1, -5000);

  const CounterBlock cost{-2000000000, 2000000000, -4};
  AddPurse(&cost, &target);
  // The cost is added to the limits reached above, so each of the first two counters swings from
  // one end to the other, and 4 - 4 leaves 0.
  EXPECT_EQ(target.counter0, -999999);
  EXPECT_EQ(target.counter1, 999999);
  EXPECT_EQ(target.counter2, 0);

  // A null on either side makes the call do nothing, so the totals checked below are still those
  // from the cost.
  AddPurseTo(nullptr, &target);
  AddPurseTo(&source, nullptr);
  AddPurse(nullptr, &target);
  AddPurse(&cost, nullptr);
  EXPECT_EQ(target.counter0, -999999);
  EXPECT_EQ(target.counter2, 0);
}

// An amount equal to the cost is enough. The comparison is signed: -5 is short of a cost of 0 but
// not of -6.
TEST(Purse, APurseIsShortWhenAnyAmountLiesBelowTheCost) {
  struct Case {
    Purse purse;
    CounterBlock cost;
    bool shortOf;
  };
  const Case cases[] = {
      {{100, 200, 300}, {100, 200, 300}, false}, {{99, 200, 300}, {100, 0, 0}, true},
      {{100, 199, 300}, {0, 200, 0}, true},      {{100, 200, 299}, {0, 0, 300}, true},
      {{-5, -5, -5}, {0, 0, 0}, true},           {{-5, -5, -5}, {-5, -6, -999999}, false},
      {{0, 0, 0}, {-1, -1, -1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPurseShortOf(&c.purse, &c.cost), c.shortOf)
        << c.purse.counter0 << "," << c.purse.counter1 << "," << c.purse.counter2;
  }
  const CounterBlock nothing{0, 0, 0};
  // The two nulls differ: a missing purse is short even of a zero cost, while a missing cost can
  // be met by an empty purse.
  EXPECT_TRUE(IsPurseShortOf(nullptr, &nothing)) << "no purse pays nothing";
  const Purse empty{0, 0, 0};
  EXPECT_FALSE(IsPurseShortOf(&empty, nullptr));
}

TEST(CounterBlock, ScalingDropsProductsOutsideTheBounds) {
  CounterBlock block{600000, 10, -600000};
  // Unlike the adders, scaling does not clamp: 600000 * 2 lies outside the bounds, so that counter
  // keeps its old value while 10 becomes 20.
  ScaleCounterBlock(&block, 2.0f);
  EXPECT_EQ(block.counter0, 600000);
  EXPECT_EQ(block.counter1, 20);
  EXPECT_EQ(block.counter2, -600000);
  ScaleCounterBlock(&block, -0.55f);  // truncated toward zero
  EXPECT_EQ(block.counter1, -11);
  CounterBlock nan{5, 6, 7};
  // A NaN product compares false with both bounds and cannot be converted to an integer, so the
  // counter must keep its value.
  ScaleCounterBlock(&nan, __builtin_nanf(""));
  EXPECT_EQ(nan.counter0, 5);
}

// Types 1 and 2 are crossed against the field order: type 1 is counter2 and type 2 is counter1.
// Type 3 has no counter, so setting it does nothing and reading it gives 0.
TEST(CounterBlock, TypeOneIsCounterTwo) {
  CounterBlock block{};
  SetCounterByType(&block, 1, 44);
  SetCounterByType(&block, 2, 55);
  SetCounterByType(&block, 0, 66);
  SetCounterByType(&block, 3, 77);
  SetCounterByType(&block, 0, 1000000);  // outside: ignored
  EXPECT_EQ(block.counter0, 66);
  EXPECT_EQ(block.counter1, 55);
  EXPECT_EQ(block.counter2, 44);
  EXPECT_EQ(GetCounterByType(&block, 1), 44);
  EXPECT_EQ(GetCounterByType(&block, 3), 0);
}

// A value outside the bounds is refused, not clamped: 1000000 leaves the second counter at 0, and
// -5000000 leaves the third at the -999999 set just before.
TEST(CounterBlock, SettersTakeOnlyValuesInsideTheBounds) {
  CounterBlock block{};
  SetCounterFirst(&block, 999999);
  SetCounterSecond(&block, 1000000);
  SetCounterThird(&block, -999999);
  SetCounterThird(&block, -5000000);
  EXPECT_EQ(GetCounterFirst(&block), 999999);
  EXPECT_EQ(GetCounterSecond(&block), 0);
  EXPECT_EQ(GetCounterThird(&block), -999999);
  ClearCounterBlock(&block);
  EXPECT_EQ(GetCounterFirst(&block), 0);
}

// The question is whether the first block is above the second in some counter. Equal counters do
// not count, and a null on either side gives false.
TEST(CounterBlock, AnyCounterExceedsComparesByType) {
  const CounterBlock a{1, 2, 3};
  const CounterBlock b{1, 2, 4};
  const CounterBlock c{1, 3, 3};
  EXPECT_FALSE(AnyCounterExceeds(&a, &b));
  EXPECT_TRUE(AnyCounterExceeds(&c, &a));
  EXPECT_FALSE(AnyCounterExceeds(nullptr, &a));
  EXPECT_FALSE(AnyCounterExceeds(&a, nullptr));
}

TEST(CounterBlock, SerialisedOrderIsFirstThirdSecond) {
  CounterBlock block{1, 2, 3};
  uint8_t bytes[kCounterBlockBytes];
  CArchive archive;
  ASSERT_TRUE(archive.Open(bytes, sizeof(bytes), ARCHIVE_MODE_WRITE));
  ASSERT_TRUE(SerializeCounterBlock(&archive, &block));
  // Each counter takes four bytes, low byte first, and the third is written before the second.
  // Reading must use the same order or the two would change places.
  const uint8_t expected[kCounterBlockBytes] = {1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof(bytes)), 0);

  CounterBlock read{9, 9, 9};
  ASSERT_TRUE(archive.Open(bytes, sizeof(bytes), ARCHIVE_MODE_READ));
  ASSERT_TRUE(SerializeCounterBlock(&archive, &read));
  EXPECT_EQ(read.counter1, 2);
  EXPECT_EQ(read.counter2, 3);

  CounterBlock kept{9, 9, 9};
  // Eight bytes hold two of the three counters. The read fails, and counter0 stays 9 even though
  // its own four bytes were there.
  ASSERT_TRUE(archive.Open(bytes, 8, ARCHIVE_MODE_READ));  // short
  EXPECT_FALSE(SerializeCounterBlock(&archive, &kept));
  EXPECT_EQ(kept.counter0, 9);
}

}  // namespace
