/*
 * Checks small battle helpers that clamp values, store fields, advance gauges and timers, or look
 * up table entries. Most of the inputs sit on a limit or just past it, and the expected results
 * fix what a refused or overflowing input gives. Many helpers change the value they are handed, so
 * consecutive checks on one variable build on each other and their order matters. The countdown is
 * the exception: it works on a record attached beforehand, which has to be detached again.
 */
#include "game/battle/mode/battle_value_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(BattleValueHelpersTest, ClampedAddsStayInTheirRanges) {
  int32_t v = 140;
  EXPECT_EQ(AddClamped0To150(&v, 20), 150);
  EXPECT_EQ(AddClamped0To150(&v, -200), 0);
  v = 2147483000;
  EXPECT_EQ(AddClamped0To1000(&v, 2000000), 1000);  // no wrap past 2^31

  ClampedField field{10, 50};
  EXPECT_EQ(AddClampedToField(&field, 100), 50);
  // Starts from the 50 stored by the line before: 50 - 5000 is raised to -1000.
  EXPECT_EQ(AddClampedMinus1000ToMax(&field, -5000), -1000);

  // The value is unsigned and the step signed: 5 - 6 must stop at 0. A wrapped result would be
  // huge and end up at the limit of 100.
  BoundedValue bounded{5, 100};
  AddClampedToMax(-6, &bounded);
  EXPECT_EQ(bounded.value, 0u);
  // The true sum 6147483647 does not fit in 32 bits; wrapped it would be 1852516351, below the
  // limit and wrong.
  bounded = {4000000000u, 4294967295u};
  AddClampedToMax(2147483647, &bounded);
  EXPECT_EQ(bounded.value, 4294967295u);

  uint32_t count = 9998;
  EXPECT_EQ(IncrementCapped9999(&count), 9999u);
  EXPECT_EQ(IncrementCapped9999(&count), 9999u);
  Capped100Counters c{99, 0, 100};
  EXPECT_EQ(IncrementCapped100A(&c), 100u);
  EXPECT_EQ(IncrementCapped100A(&c), 100u);
  EXPECT_EQ(IncrementCapped100B(&c), 1u);
  EXPECT_EQ(IncrementCapped100C(&c), 100u);
}

TEST(BattleValueHelpersTest, ByteFieldsAndIds) {
  uint8_t b = 7;
  // A refused value is not ignored: the byte becomes 255, its form of -1.
  EXPECT_EQ(SetByteUpTo2(&b, 3), -1);
  EXPECT_EQ(b, 255);
  EXPECT_EQ(SetByteUpTo2(&b, 2), 2);
  EXPECT_EQ(SetByteUpTo2(&b, -1), -1);  // negative is not "up to 2"
  EXPECT_EQ(b, 255);
  uint8_t zero = 0;
  EXPECT_EQ(DecrementByteToZero(&zero), 0);

  // The refused ids are single gaps, not the ends of a range: 1701 fails while 1700 and 1702 are
  // stored. A refused id leaves the field at 55.
  struct Case {
    int32_t id;
    bool stores;
  } cases[] = {{0, true}, {1700, true}, {1701, false}, {1702, true}, {2007, true},
               {2008, false}, {2049, true}, {2048, false}, {-1, true}, {-2, false}};
  for (const Case& k : cases) {
    int32_t field = 55;
    SetIdIfAllowed(&field, k.id);
    EXPECT_EQ(field, k.stores ? k.id : 55) << k.id;
  }
  // ClampField0To12 lets -1 through unchanged but raises other negatives to 0; ClampFieldB0To12
  // raises -1 as well.
  EXPECT_EQ(ClampField0To12(-1), -1);
  EXPECT_EQ(ClampField0To12(-5), 0);
  EXPECT_EQ(ClampFieldB0To12(-1), 0);
  EXPECT_EQ(ClampRowField(5000), 2359);

  // The cached row starts at -1, out of range, so the refresh fills the cache and cuts 9000 to
  // 2359. Once the cached row is in range, a later change of firstWord is not picked up.
  CachedRowRecord row{77, 9000, -1, 0};
  RefreshCachedRow(&row);
  EXPECT_EQ(row.cachedRow, 2359);
  EXPECT_EQ(row.cachedFirstWord, 77);
  row.firstWord = 1;
  RefreshCachedRow(&row);  // in range: kept
  EXPECT_EQ(row.cachedFirstWord, 77);
}

TEST(BattleValueHelpersTest, MaskPairAndAngle) {
  MaskAngleRecord r{0, 0, 0.0f};
  SetMaskPair(&r, 1, true);
  // The value is stored twice, at bit 0 and at bit 23.
  EXPECT_EQ(r.mask, (1ull << 23) | 1ull);
  EXPECT_EQ(r.flags, kMaskPairFlag);
  // Cleared so that a second write would show by setting the flag again.
  r.flags = 0;
  SetMaskPair(&r, 1, true);  // already shares the high half: unchanged
  EXPECT_EQ(r.flags, 0u);
  SetMaskPair(&r, 2, false);
  EXPECT_EQ(r.mask, (2ull << 23) | 2ull);

  r = {kMaskAngleOnly, 0, 0.0f};
  SetMaskAngle(&r, 1.5f);
  EXPECT_EQ(r.flags, kMaskAngleFlag);
  EXPECT_EQ(r.angle, 1.5f);
  // With a mask other than kMaskAngleOnly the angle is refused: angle and mask go to their
  // defaults, and the pair flag replaces the angle flag.
  r = {4, kMaskAngleFlag, 0.0f};
  SetMaskAngle(&r, 1.5f);
  EXPECT_EQ(r.angle, kNoMaskAngle);
  EXPECT_EQ(r.mask, kMaskAngleDefault);
  EXPECT_EQ(r.flags, kMaskPairFlag);
}

// A step of 1.0 is worth 100 units of fraction. The result is the bar count before the limits
// apply: 2 bars and 50 plus 3.0 make 550 units, so it is 5, while the gauge stops at 3 bars with
// no fraction. Going below zero gives -1 and an empty gauge.
TEST(BattleValueHelpersTest, GaugeCarriesBarsAndTakesItsLimits) {
  struct Case {
    BarGauge start;
    float x;
    int32_t result;
    int32_t bars;
    int32_t fraction;
  } cases[] = {
      {{50, 100, 2, 5}, -1.0f, 1, 1, 50},
      {{50, 100, 2, 3}, 3.0f, 5, 3, 0},
      {{50, 100, 2, 5}, 0.75f, 3, 3, 25},
      {{0, 100, 0, 5}, -0.5f, -1, 0, 0},
      // A huge step is carried at once, not bar by bar.
      {{0, 1, 0, 5}, 1.0e30f, 2147483647, 5, 0},
      // Without a bar size nothing is carried (no endless loop).
      {{0, 0, 1, 5}, 2.0f, 1, 1, 200},
  };
  for (const Case& k : cases) {
    BarGauge g = k.start;
    EXPECT_EQ(AdvanceGauge(&g, k.x), k.result) << k.x;
    EXPECT_EQ(g.bars, k.bars) << k.x;
    EXPECT_EQ(g.fraction, k.fraction) << k.x;
  }
  BarGauge g{40, 100, 2, 3};
  // Reaching the limit of 3 bars drops the fraction; taking a bar away below keeps it.
  AddGaugeBars(&g, 1);
  EXPECT_EQ(g.bars, 3);
  EXPECT_EQ(g.fraction, 0);
  g = {40, 100, 2, 3};
  AddGaugeBars(&g, -1);
  EXPECT_EQ(g.bars, 1);
  EXPECT_EQ(g.fraction, 40);
}

TEST(BattleValueHelpersTest, HundredthsAndCountdown) {
  Fixed100Value v{7, 0};
  SetFixed100(&v, 2.5f);
  EXPECT_EQ(v.cleared, 0u);
  EXPECT_EQ(v.hundredths, 250u);
  // The value comes back with its hundredths, not cut to a whole number.
  EXPECT_EQ(GetFixed100(&v), 2.5f);
  SetFixed100(&v, 0.07f);
  EXPECT_FLOAT_EQ(GetFixed100(&v), 0.07f);

  EXPECT_EQ(SetCountdownSeconds(3.0f), 0);  // no countdown record
  SceneCountdown countdown{0, 9, 9, 4, 5};
  AttachSceneCountdown(&countdown);
  // Seconds turn into 60 ticks each: 0.5 gives 30.
  EXPECT_EQ(SetCountdownSeconds(0.5f), 30);
  EXPECT_EQ(countdown.running, 1);
  EXPECT_EQ(countdown.total, 30);
  EXPECT_EQ(countdown.counterA, 0);
  // 0.01 * 60 = 0.6 is cut to 0, so the countdown stops, yet total is kept at 1.
  EXPECT_EQ(SetCountdownSeconds(0.01f), 0);
  EXPECT_EQ(countdown.running, 0);
  EXPECT_EQ(countdown.remaining, 0);
  EXPECT_EQ(countdown.total, 1);
  // The countdown is a local variable, so it must be detached before it goes out of scope.
  AttachSceneCountdown(nullptr);

  ResetTimer t{2, 5, 500, 3};
  DecrementTimerWithReset(&t);
  EXPECT_EQ(t.current, 180);
  EXPECT_EQ(t.phase, 0);
  DecrementTimerWithReset(&t);
  EXPECT_EQ(t.current, 0);
  // Set by hand, because the earlier calls left phase at 0 and another reset would not be visible.
  t.phase = 9;
  DecrementTimerWithReset(&t);  // count 0: nothing
  EXPECT_EQ(t.phase, 9);
}

TEST(BattleValueHelpersTest, SmallLookups) {
  EXPECT_EQ(HexDigitChar(10), 'A');
  EXPECT_EQ(HexDigitChar(9), '9');
  EXPECT_TRUE(CompareByOp(1, 1, 1));
  EXPECT_TRUE(CompareByOp(1, 1, 3));
  EXPECT_FALSE(CompareByOp(1, 1, 0));
  EXPECT_FALSE(CompareByOp(1, 1, 4));
  EXPECT_FALSE(CompareByOp(1, 1, 5));
  EXPECT_TRUE(TestThresholdByKind(900, 1, 100));
  EXPECT_FALSE(TestThresholdByKind(900, 3, 100));
  EXPECT_TRUE(TestThresholdByKind(0, 5, 0));
  EXPECT_FALSE(TestThresholdByKind(0, 6, 0));

  // The first two bytes are the keys, and bytes 8 to 11 hold two choices for each. Key 7 with
  // choice 1 gives byte 11, so 41. An unknown key or choice gives 20.
  uint8_t data[12] = {4, 7, 0, 0, 0, 0, 0, 0, 30, 31, 40, 41};
  EXPECT_EQ(PickFromPair(7, 1, data), 41);
  EXPECT_EQ(PickFromPair(4, 0, data), 30);
  EXPECT_EQ(PickFromPair(0, 0, data), 20);
  EXPECT_EQ(PickFromPair(128, 0, data), 20);
  EXPECT_EQ(PickFromPair(4, 2, data), 20);

  int32_t values[26] = {};
  values[25] = 9;
  EXPECT_EQ(GetSlotValue26A(values, 25), 9);
  EXPECT_EQ(GetSlotValue26B(values, 26), 0);
  EXPECT_EQ(GetSlotValue26A(values, -1), 0);
  // Two entries are of kind 6 and the first one's index is returned. Index 9 is outside and
  // answers 6, not the last entry's 8.
  int32_t kinds[9] = {0, 1, 2, 3, 4, 5, 6, 6, 8};
  EXPECT_EQ(FindNineEntryOfKind6(kinds), 6);
  EXPECT_EQ(GetNineEntryKind(kinds, 9), 6);
  // Items 0 and 1 tie at 5, and the one listed first wins. The item number is returned, not its
  // place in the list, which would be 1.
  uint8_t items[3] = {2, 0, 1};
  uint32_t itemValues[3] = {5, 5, 7};
  EXPECT_EQ(PickLowestValuedItem(items, 3, itemValues, 3), 0);
  EXPECT_EQ(PickLowestValuedItem(items, 0, itemValues, 3), 20);
  uint8_t bad[1] = {200};
  EXPECT_EQ(PickLowestValuedItem(bad, 1, itemValues, 3), 20);

  EXPECT_EQ(GetByteTableEntry(125, 0, nullptr), 2);
  EXPECT_EQ(GetAveragePerStep(10, 1), 0u);
  // Divides by the steps minus one, 10 / 2 = 5, so a single step has to answer 0 instead of
  // dividing by zero.
  EXPECT_EQ(GetAveragePerStep(10, 3), 5u);
  EXPECT_FALSE(TestLowBitOfPair(0xFF, 2));
  EXPECT_TRUE(TestLowBitOfPair(0x2, 1));
  float corners[8];
  // Takes x, y, width and height: 10 + 1 = 11 and 20 + 2 = 22.
  SetRectCorners(corners, 10, 20, 1, 2);
  EXPECT_EQ(corners[2], 11.0f);
  EXPECT_EQ(corners[7], 22.0f);
}

TEST(BattleValueHelpersTest, RangeIsRaisedToItsLeast) {
  // The second word of each entry is the range; the others are not read.
  const int16_t table[4][4] = {{9, 1200, 9, 9}, {9, 599, 9, 9}, {9, 600, 9, 9}, {9, -5, 9, 9}};
  EXPECT_EQ(GetRangeAtLeast600(table, 4, 0), 1200.0f);
  // 599 and 600 test both sides of the limit. An index outside the table or a null table also
  // answers 600, so the result does not tell a missing entry from a low one.
  EXPECT_EQ(GetRangeAtLeast600(table, 4, 1), 600.0f);
  EXPECT_EQ(GetRangeAtLeast600(table, 4, 2), 600.0f);
  EXPECT_EQ(GetRangeAtLeast600(table, 4, 3), 600.0f);  // a negative word is below the least
  EXPECT_EQ(GetRangeAtLeast600(table, 4, 4), 600.0f);
  EXPECT_EQ(GetRangeAtLeast600(table, 4, -1), 600.0f);
  EXPECT_EQ(GetRangeAtLeast600(nullptr, 4, 0), 600.0f);
}

}  // namespace
