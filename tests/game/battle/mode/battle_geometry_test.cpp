// The battle's geometry: cell conversions and centres, angle wrapping and
// headings, vector and scalar helpers, distances to records, formation
// offsets, and the random draws through the shared generator.

#include "game/battle/mode/battle_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/data/state/character_record.h"
#include "tests/support/character_table_fixture.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// NaN fails every ordered comparison, so how a condition is phrased decides which answer a helper
// gives for it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Builds a point: w is 1, unlike the offsets further down, which have w 0.
hxgl::S_VECTOR4 At(float x, float y, float z) { return hxgl::S_VECTOR4{x, y, z, 1.0f}; }

// --------------------------------------------------------------- cells

TEST(BattleGeometryTest, CellConversionsTruncateThenDivideUnsigned) {
  // The cell sizes are 1000 for grid, 250 for coarse, 4000 for region and 500 for half. For
  // example 999.9 truncates to 999, which gives cells 0, 3, 0 and 1.
  struct Case {
    float x;
    float z;
    int32_t grid[2];
    int32_t coarse[2];
    int32_t region[2];
    int32_t half[2];
  };
  // The order matters: truncate to int32, read as unsigned, then divide. So -1.0 becomes
  // 4294967295, and divided by 1000 gives 4294967. NaN becomes 2147483648 unsigned, which gives
  // 2147483.
  const Case cases[] = {
      {999.9f, 1000.0f, {0, 1}, {3, 4}, {0, 0}, {1, 2}},
      {127999.9f, 0.0f, {127, 0}, {511, 0}, {31, 0}, {255, 0}},
      // Truncation toward zero: -0.5 is cell 0.
      {-0.5f, 3999.0f, {0, 3}, {0, 15}, {0, 0}, {0, 7}},
      // A negative coordinate wraps to a large unsigned index.
      {-1.0f, 4000.0f, {4294967, 4}, {17179869, 16}, {1073741, 1}, {8589934, 8}},
      // NaN and a value no int32 holds read as INT32_MIN: far past every
      // grid, never the field's corner cell.
      {kNaN, 250.0f, {2147483, 0}, {8589934, 1}, {536870, 0}, {4294967, 0}},
      {3.0e9f, -3.0e9f, {2147483, 2147483}, {8589934, 8589934}, {536870, 536870}, {4294967, 4294967}},
  };
  for (const Case& c : cases) {
    // No case expects -1, so an output left unwritten would fail.
    int32_t x = -1;
    int32_t z = -1;
    WorldXZToGridCell(c.x, c.z, &x, &z);
    EXPECT_EQ(x, c.grid[0]) << c.x;
    EXPECT_EQ(z, c.grid[1]) << c.z;
    WorldToCoarseCell(At(c.x, 0.0f, c.z), &x, &z);
    EXPECT_EQ(x, c.coarse[0]) << c.x;
    EXPECT_EQ(z, c.coarse[1]) << c.z;
    int32_t pair[2] = {-1, -1};
    WorldToCell4000(At(c.x, 0.0f, c.z), pair);
    EXPECT_EQ(pair[0], c.region[0]) << c.x;
    EXPECT_EQ(pair[1], c.region[1]) << c.z;
    WorldXZToCell500(c.x, c.z, &x, &z);
    EXPECT_EQ(x, c.half[0]) << c.x;
    EXPECT_EQ(z, c.half[1]) << c.z;
  }
  // Null out-arguments are skipped.
  WorldXZToGridCell(5.0f, 5.0f, nullptr, nullptr);
  WorldToCell4000(At(5.0f, 0.0f, 5.0f), nullptr);
}

TEST(BattleGeometryTest, CellCentres) {
  // The centre is the index times the cell size plus half a cell: 127 * 1000 + 500 = 127500. For
  // coarse cells it is 511 * 250 + 125 = 127875.
  const hxgl::S_VECTOR4 grid = GridCellCenter(0, 127);
  EXPECT_EQ(grid.x, 500.0f);
  EXPECT_EQ(grid.y, 0.0f);
  EXPECT_EQ(grid.z, 127500.0f);
  EXPECT_EQ(grid.w, 1.0f);
  const hxgl::S_VECTOR4 coarse = CoarseCellCenter(511, 2);
  EXPECT_EQ(coarse.x, 127875.0f);
  EXPECT_EQ(coarse.z, 625.0f);
  // The integer centre is read unsigned: cell -1 is far away, not -500.
  EXPECT_GT(GridCellCenter(-1, 0).x, 4.0e9f);
}

// Each edge holds a, b, c and d of a plane. A point is inside when a*x + c*z + d is at least minus
// the tolerance for all three edges.
TEST(BattleGeometryTest, InsideThreeEdges) {
  // The triangle x >= 0, z >= 0, x + z <= 1000.
  const float edges[3][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {-1, 0, -1, 1000}};
  EXPECT_TRUE(IsInsideThreeEdgesXZ(edges, At(100, 0, 100), 0.0f));
  // This corner gives 0 - 1000 + 1000 = 0 on the third edge, and a point exactly on an edge counts
  // as inside.
  EXPECT_TRUE(IsInsideThreeEdgesXZ(edges, At(0, 0, 1000), 0.0f));
  EXPECT_FALSE(IsInsideThreeEdgesXZ(edges, At(-1, 0, 100), 0.0f));
  // The first edge gives -1, which just meets a tolerance of 1.
  EXPECT_TRUE(IsInsideThreeEdgesXZ(edges, At(-1, 0, 100), 1.0f));
  // The third edge gives 1000 - 1200 = -200, far below the allowed -10.
  EXPECT_FALSE(IsInsideThreeEdgesXZ(edges, At(600, 0, 600), 10.0f));
  // NaN counts as outside, whatever the tolerance.
  EXPECT_FALSE(IsInsideThreeEdgesXZ(edges, At(kNaN, 0, 0), 10.0f));
}

// -------------------------------------------------------------- angles

TEST(BattleGeometryTest, AngleWrapping) {
  struct Case {
    float a;
    float wrapped;
  };
  // The result range leaves out -pi and includes pi. At most one full turn is added or taken away,
  // so 10 becomes about 3.717, still above pi; callers must pass angles within one turn of the
  // range.
  const Case cases[] = {
      {0.5f, 0.5f},
      {hxgl::kPi, hxgl::kPi},
      {-hxgl::kPi, hxgl::kPi},  // -pi becomes pi
      {4.0f, 4.0f - hxgl::kTwoPi},
      {-4.0f, -4.0f + hxgl::kTwoPi},
      {10.0f, 10.0f - hxgl::kTwoPi},  // one step only
  };
  for (const Case& c : cases) {
    float field = 99.0f;
    WrapAngleToPi(&field, c.a);
    EXPECT_EQ(field, c.wrapped) << c.a;
  }
  WrapAngleToPi(nullptr, 1.0f);
  // The difference is the second angle minus the first: -3 - 3 = -6, and one turn added gives
  // about 0.283, the short way round.
  EXPECT_NEAR(WrappedAngleDifference(3.0f, -3.0f), 0.2831853f, 1e-6f);
  EXPECT_NEAR(WrappedAngleDifference(-3.0f, 3.0f), -0.2831853f, 1e-6f);
  EXPECT_EQ(WrappedAngleDifference(0.25f, 1.0f), 0.75f);
}

TEST(BattleGeometryTest, DirectionDegrees) {
  struct Case {
    int32_t d;
    int32_t stored;
  };
  // Values outside 0 to 360 are held at the ends, not wrapped: 400 acts as 360 and gives 0, not
  // 40. After that anything above 180 loses 360, so 181 becomes -179.
  const Case cases[] = {{-30, 0}, {0, 0}, {180, 180}, {181, -179}, {359, -1}, {360, 0}, {400, 0}, {90, 90}};
  for (const Case& c : cases) {
    int32_t field = 12345;
    EXPECT_EQ(SetDirectionDegrees(&field, c.d), c.stored) << c.d;
    EXPECT_EQ(field, c.stored) << c.d;
  }
  // The result is still worked out and returned when there is no field to store it in.
  EXPECT_EQ(SetDirectionDegrees(nullptr, 270), -90);
}

TEST(BattleGeometryTest, HeadingsOnTheGround) {
  const hxgl::S_VECTOR4 origin = At(0, 0, 0);
  // Two equal points have no direction, and the answer for them is 0.
  EXPECT_EQ(WrappedAngleTo(origin, origin), 0.0f);
  // Heading 0 is +z and the angle grows toward +x. The height of 50 plays no part.
  EXPECT_EQ(WrappedAngleTo(At(0, 50, 1000), origin), 0.0f);
  EXPECT_FLOAT_EQ(WrappedAngleTo(At(1000, 0, 0), origin), hxgl::kHalfPi);
  // Straight behind is pi, never -pi.
  EXPECT_FLOAT_EQ(WrappedAngleTo(At(-0.0f, 0, -1000), origin), hxgl::kPi);
  EXPECT_GT(WrappedAngleTo(At(-0.0f, 0, -1000), origin), 0.0f);

  const hxgl::S_VECTOR4 from = At(1000, 250, 1000);
  // The first argument is the target and the second the start. The distance is measured from the
  // start, so z is 1000 + 300, and the height is the start's 250, not the target's 0.
  const hxgl::S_VECTOR4 p = PointAtDistanceToward(At(1000, 0, 5000), from, 300.0f);
  EXPECT_NEAR(p.x, 1000.0f, 1e-3f);
  EXPECT_EQ(p.y, 250.0f);
  EXPECT_NEAR(p.z, 1300.0f, 1e-3f);
  EXPECT_EQ(p.w, 1.0f);
  const hxgl::S_VECTOR4 q = PointAtDistanceToward(At(0, 0, 1000), from, 100.0f);
  EXPECT_NEAR(q.x, 900.0f, 1e-3f);
  EXPECT_NEAR(q.z, 1000.0f, 1e-3f);
}

// ---------------------------------------------------- vectors, scalars

TEST(BattleGeometryTest, NormalizeByXyzScalesW) {
  // The length comes from x, y and z only, here 5, and w is divided by it as well: 10 / 5 = 2. A
  // caller with a point must expect its w to change.
  hxgl::S_VECTOR4 v{3.0f, 0.0f, 4.0f, 10.0f};
  ASSERT_TRUE(NormalizeVec4ByXyz(&v));
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  EXPECT_FLOAT_EQ(v.w, 2.0f);
  // A zero (x, y, z) is left alone rather than turned into NaNs.
  hxgl::S_VECTOR4 zero{0.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_FALSE(NormalizeVec4ByXyz(&zero));
  EXPECT_EQ(zero.w, 1.0f);
  EXPECT_FALSE(NormalizeVec4ByXyz(nullptr));
}

TEST(BattleGeometryTest, VectorDifferenceAndMinimum) {
  const hxgl::S_VECTOR4 a{1, 2, 3, 4};
  EXPECT_FALSE(IsVec4Different(a, a));
  EXPECT_TRUE(IsVec4Different(a, hxgl::S_VECTOR4{1, 2, 3, 5}));
  // NaN is not equal to itself, so a vector that holds one differs even from its own copy.
  const hxgl::S_VECTOR4 n{1, kNaN, 3, 4};
  EXPECT_TRUE(IsVec4Different(n, n));

  const float x = 2.0f;
  const float y = 2.0f;
  // The function returns a reference to one of its arguments, so the addresses show which one was
  // picked where the values cannot. Being a reference, it must not outlive the arguments.
  EXPECT_EQ(&MinFloatRef(x, y), &y);  // ties give the second
  const float small = 1.0f;
  EXPECT_EQ(&MinFloatRef(small, y), &small);
  EXPECT_EQ(&MinFloatRef(y, small), &small);
}

TEST(BattleGeometryTest, IntegerPowers) {
  struct Case {
    float x;
    int32_t n;
    float expected;
  };
  // A negative power gives the reciprocal, 1 / 8 = 0.125, and a power of 0 gives 1 even for a base
  // of 0.
  const Case cases[] = {{2.0f, -3, 0.125f}, {7.5f, 0, 1.0f}, {0.0f, 0, 1.0f}, {3.0f, 5, 243.0f},
                        {-2.0f, 3, -8.0f},  {10.0f, 1, 10.0f}, {2.0f, 31, 2147483648.0f}};
  for (const Case& c : cases) EXPECT_EQ(PowInt(c.x, c.n), c.expected) << c.x << "^" << c.n;
  // The most negative power has a magnitude too.
  EXPECT_EQ(PowInt(1.0f, std::numeric_limits<int32_t>::min()), 1.0f);
  // The magnitude 2147483648 does not fit in int32, so a plain negation would overflow. The true
  // result is far below the smallest float and comes out as 0.
  EXPECT_EQ(PowInt(2.0f, std::numeric_limits<int32_t>::min()), 0.0f);
}

TEST(BattleGeometryTest, ScalesAllFourComponents) {
  hxgl::S_VECTOR4 v{1.0f, -2.0f, 3.0f, 1.0f};
  hxgl::S_VECTOR4 out{};
  ScaleVec4(&out, &v, 2.5f);
  EXPECT_EQ(out.x, 2.5f);
  EXPECT_EQ(out.y, -5.0f);
  EXPECT_EQ(out.z, 7.5f);
  EXPECT_EQ(out.w, 2.5f);  // w is scaled too, not kept at 1
  // Input and output may be the same vector.
  ScaleVec4(&v, &v, -1.0f);  // in place
  EXPECT_EQ(v.x, -1.0f);
  EXPECT_EQ(v.w, -1.0f);
  // A null on either side makes the call do nothing, so out keeps the 2.5 from the first scaling.
  ScaleVec4(nullptr, &v, 2.0f);
  ScaleVec4(&out, nullptr, 2.0f);
  EXPECT_EQ(out.x, 2.5f);
}

TEST(BattleGeometryTest, OutsideToleranceIsStrict) {
  struct Case {
    float a;
    float b;
    float t;
    bool outside;
  };
  // The test is |a - b| > t. A difference equal to the tolerance is still within it, and a
  // negative tolerance puts even equal values outside, since 0 > -1.
  const Case cases[] = {{10.0f, 10.0f, 0.0f, false}, {9.0f, 10.0f, 1.0f, false}, {11.0f, 10.0f, 1.0f, false},
                        {8.9f, 10.0f, 1.0f, true},   {11.1f, 10.0f, 1.0f, true}, {5.0f, 0.0f, -1.0f, true},
                        {0.0f, 0.0f, -1.0f, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsOutsideTolerance(c.a, c.b, c.t), c.outside) << c.a << " " << c.b << " " << c.t;
  }
  // With NaN the comparison is false, so the answer is not outside. IsFarFromStoredPoint below
  // answers the other way for NaN.
  EXPECT_FALSE(IsOutsideTolerance(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f));
}

// ----------------------------------------------------------- distances

TEST(BattleGeometryTest, DistancesToRecords) {
  EXPECT_EQ(PlanarDistance(0.0f, 0.0f, 3.0f, 4.0f), 5.0f);
  // The distance helpers take only an index and read the records from the battle data, so the data
  // has to be in place before they are called.
  ScopedBattleData data;
  data->armies[7].position[0] = 1000.0f;
  data->armies[7].position[2] = 4000.0f;
  data->groups[599].position[0] = 4000.0f;
  data->groups[599].position[2] = 5000.0f;
  const float from[4] = {1000.0f, 900.0f, 1000.0f, 1.0f};
  // The height of 900 is ignored: only z differs, 4000 - 1000 = 3000. For the group the sides are
  // 3000 and 4000, hence 5000.
  EXPECT_EQ(DistanceToArmy(from, 7), 3000.0f);
  EXPECT_EQ(DistanceToGroup(from, 599), 5000.0f);
  // An index outside the table gives infinity, so an army or group that does not exist is never
  // the nearest.
  EXPECT_TRUE(std::isinf(DistanceToArmy(from, 250)));
  EXPECT_TRUE(std::isinf(DistanceToGroup(from, 600)));
  EXPECT_TRUE(std::isinf(DistanceToGroup(from, -1)));

  const float stored[4] = {1000.0f, 0.0f, 5999.0f, 1.0f};
  // The stored point is 4999 away here and exactly 5000 in the next check, which already counts as
  // far.
  EXPECT_FALSE(IsFarFromStoredPoint(from, stored));
  const float edge[4] = {1000.0f, 0.0f, 6000.0f, 1.0f};
  EXPECT_TRUE(IsFarFromStoredPoint(from, edge));
  const float lost[4] = {kNaN, 0.0f, 0.0f, 1.0f};
  // NaN counts as far, so the condition has to be written as not being closer than 5000; a plain
  // "at least 5000" would call the lost point near.
  EXPECT_TRUE(IsFarFromStoredPoint(from, lost));
}

TEST(BattleGeometryTest, FormationSlots) {
  struct Case {
    int32_t slot;
    float x;
    float z;
  };
  const Case unturned[] = {{0, 0, 0}, {1, -100, 50}, {8, 400, 0}, {13, 0, 100}, {21, 300, 150}};
  for (const Case& c : unturned) {
    const hxgl::S_VECTOR4 v = SlotOffsetPosition(c.slot, 0.0f);
    EXPECT_FLOAT_EQ(v.x, c.x) << c.slot;
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, c.z) << c.slot;
    // The w of 0 marks an offset, so adding it to a position leaves that position's w at 1.
    EXPECT_EQ(v.w, 0.0f);
  }
  // A quarter turn takes +z toward +x.
  const hxgl::S_VECTOR4 turned = SlotOffsetPosition(13, hxgl::kHalfPi);
  EXPECT_NEAR(turned.x, 100.0f, 1e-3f);
  EXPECT_NEAR(turned.z, 0.0f, 1e-3f);
  // Valid slots run from 0 to 21. On either side of that the offset is zero.
  for (int32_t slot : {-1, 22}) {
    const hxgl::S_VECTOR4 none = SlotOffsetPosition(slot, 1.0f);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
  }
}

// -------------------------------------------------------- random draws

TEST(BattleGeometryTest, PickRandomEntry) {
  int32_t out[2] = {-1, -1};
  SetRandomSeed(77);
  // An empty list writes 0 to both outputs and leaves the seed alone, so the numbers drawn later
  // do not shift.
  PickRandomEntry(RandomEntryList{}, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(GetRandomSeed(), 77u);

  // An entry packs two values: the low 7 bits go to the first output and the rest to the second.
  // Here 5 * 128 + 35 = 675 comes apart as 35 and 5.
  const uint16_t one[] = {static_cast<uint16_t>((5 << 7) | 0x23)};
  PickRandomEntry(RandomEntryList{one, 1}, out);
  EXPECT_EQ(out[0], 0x23);
  EXPECT_EQ(out[1], 5);
  EXPECT_EQ(GetRandomSeed(), 77u);  // one entry: no draw

  const uint16_t three[] = {1, static_cast<uint16_t>((2 << 7) | 9), 0xFFFF};
  SetRandomSeed(1);
  // One draw steps the seed and uses the bits above the low 16. From seed 1 the draw is 16838, and
  // 16838 % 3 = 2 picks the last entry, 0xFFFF, which unpacks to 127 and 511.
  const uint32_t draw = (1u * 1103515245u + 12345u) >> 16;
  PickRandomEntry(RandomEntryList{three, 3}, out);
  const uint16_t v = three[draw % 3];
  EXPECT_EQ(out[0], v & 0x7F);
  EXPECT_EQ(out[1], v >> 7);
  EXPECT_EQ(GetRandomSeed(), 1u * 1103515245u + 12345u);
}

class RandomRowTest : public CharacterTableFixture {
 protected:
  // Writes into the fixture's character table, where the picker looks up the weapon of each row on
  // offer.
  static void SetWeapon(int32_t row, int16_t weapon) {
    GetCharacterRecord(GetCharacterTable(), row)->weapon = weapon;
  }
};

TEST_F(RandomRowTest, PickMasterRowForClass) {
  // The weapons decide whether a row is offered as itself. Row 302's weapon fails the check, and
  // kRandomRowPlain takes its place instead of the offer being dropped.
  SetWeapon(300, 4933);
  SetWeapon(301, 4943);
  SetWeapon(302, 4944);
  RandomRowEntry table[kRandomRowEntries] = {
      {0, 300, 0}, {1, 301, 0}, {1, 302, 0}, {2, 301, 0}, {5, 300, 0}, {2, 302, 0}, {3, 300, 0},
  };
  SetRandomSeed(9);
  // The second argument is not the class itself: 0 and 1 both ask for class 0, and 3 asks for
  // class 1.
  EXPECT_EQ(PickMasterRowForClass(table, 0), 300);  // one offer, no draw
  EXPECT_EQ(PickMasterRowForClass(table, 1), 300);  // class 0 too
  EXPECT_EQ(GetRandomSeed(), 9u);
  // Class 1 offers row 301 and 2070 (row 302's weapon is not its own).
  const uint32_t draw = (9u * 1103515245u + 12345u) >> 16;
  // From seed 9 the draw is 20472, which is even, so row 301 is picked from the two offers.
  EXPECT_EQ(PickMasterRowForClass(table, 3), draw % 2 == 0 ? 301 : kRandomRowPlain);
  // Large values and values above 5 ask for class 2.
  SetRandomSeed(9);
  EXPECT_EQ(PickMasterRowForClass(table, 0xFFFFFFFFu), draw % 2 == 0 ? 301 : kRandomRowPlain);
  // This takes away the only entry of class 0, and a class without offers gives kRandomRowNone, as
  // a null table does.
  table[0].classNumber = 4;
  EXPECT_EQ(PickMasterRowForClass(table, 0), kRandomRowNone);
  EXPECT_EQ(PickMasterRowForClass(nullptr, 0), kRandomRowNone);
}

TEST(BattleGeometryTest, RandomTriggerWaitAndFiring) {
  RandomTriggerRecord trigger{{0, 1000}, 0, 500, 0};
  SetRandomSeed(3);
  // The counter grows by 180 a step until it passes the drawn wait.
  uint32_t x = 3;
  int32_t steps = 0;
  // The wait is 240 plus two draws of 0 to 179, so 598 at most. The counter reads 720 at the start
  // of the fifth step, so the trigger has fired by then; the limit of 20 only stops an endless
  // loop.
  while (trigger.fireCount == 0 && steps < 20) {
    const uint32_t before = trigger.counter.value;
    x = x * 1103515245u + 12345u;
    const uint32_t first = (x >> 16) % 180;
    x = x * 1103515245u + 12345u;
    const uint32_t second = (x >> 16) % 180;
    StepRandomTrigger(&trigger);
    // The record's 500 leaves room for the full 180. Further down, a record with 20 in that place
    // ends with 20.
    EXPECT_EQ(trigger.current, 180u);
    // The wait is compared with the counter as it was before this step's growth, and it is drawn
    // anew each step. Firing sets the counter back to 0.
    if (before > 240 + first + second) {
      EXPECT_EQ(trigger.fireCount, 1u);
      EXPECT_EQ(trigger.counter.value, 0u);
    } else {
      EXPECT_EQ(trigger.counter.value, before + 180 > 1000 ? 1000 : before + 180);
    }
    EXPECT_EQ(GetRandomSeed(), x);  // two draws per step
    ++steps;
  }
  EXPECT_EQ(trigger.fireCount, 1u);

  // From the fourth firing on no draw is made and the counter only grows,
  // held at its maximum.
  RandomTriggerRecord done{{950, 1000}, 0, 20, 4};
  SetRandomSeed(5);
  StepRandomTrigger(&done);
  EXPECT_EQ(done.current, 20u);
  // The counter grows by 180, not by the 20 in current: 950 + 180 = 1130, held at 1000.
  EXPECT_EQ(done.counter.value, 1000u);
  EXPECT_EQ(done.fireCount, 4u);
  EXPECT_EQ(GetRandomSeed(), 5u);
  StepRandomTrigger(nullptr);
}

}  // namespace
