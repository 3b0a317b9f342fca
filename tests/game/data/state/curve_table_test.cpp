// Curve tables: evaluation of rows, building from resources (sound and
// damaged), refused allocations and the table's life.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/memory/alloc_tag.h"
#include "game/data/state/curve_table.h"
#include "tests/support/test_allocator.h"

namespace {

// One row as a test describes it, which BuildResource turns into a CurveRowHeader followed by the
// keys. Aggregate initialisation relies on the field order, so a new field in the middle would
// shift the values in the brace lists below.
struct RowSpec {
  // Written to the header as it stands and independent of keys.size(), so a case can claim 1.9
  // keys while two keys follow in the data. Zero makes the row a constant.
  float keyCount;
  float constant;
  float lower;
  float upper;
  std::vector<CurveKey> keys;
};

// The value initialisation zeroes the key fields not set here, which keeps whole-key byte
// comparisons predictable.
CurveKey Key(float x, float y, float end) {
  CurveKey key{};
  key.x = x;
  key.y = y;
  key.end = end;
  return key;
}

// The default bounds lie far outside the values used in the tables below, so clamping shows only
// where a case passes its own bounds.
RowSpec Keyed(std::vector<CurveKey> keys, float lower = -1000.0f, float upper = 1000.0f) {
  // Braced initialisers run left to right, so keys.size() is read before the vector is moved from
  // in the last field. Moving the keys first would leave the count undependable.
  return RowSpec{static_cast<float>(keys.size()), 0.0f, lower, upper, std::move(keys)};
}

// Row count, row entries, then each row's header and keys back to back.
std::vector<uint8_t> BuildResource(const std::vector<RowSpec>& rows) {
  // The row count and the whole entry table are reserved up front, so the first row's data starts
  // right behind the table. With two rows that is 4 + 2 * 8 = 20.
  std::vector<uint8_t> bytes(kCurveResourceRowsOffset + rows.size() * sizeof(CurveResourceRowEntry));
  const auto rowCount = static_cast<uint32_t>(rows.size());
  std::memcpy(bytes.data(), &rowCount, sizeof(rowCount));
  for (size_t i = 0; i < rows.size(); ++i) {
    // The current end of the buffer is where this row's header will go, so the offset must be
    // taken before the resize below. The second word holds a conspicuous filler, and sound
    // resources still have to load with it there.
    const CurveResourceRowEntry entry{static_cast<uint32_t>(bytes.size()), 0xDEADBEEFu};
    std::memcpy(bytes.data() + kCurveResourceRowsOffset + i * sizeof(entry), &entry, sizeof(entry));
    CurveRowHeader header{};
    header.keyCount = rows[i].keyCount;
    // This value and the one in param5 differ from each other and from zero, so the copy test can
    // tell whether the two fields were carried over or swapped.
    header.param1 = 11.0f;
    header.constant = rows[i].constant;
    header.lower = rows[i].lower;
    header.upper = rows[i].upper;
    header.param5 = 15.0f;
    // Kept as an offset rather than a pointer, because the resize may move the buffer.
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(header) + rows[i].keys.size() * sizeof(CurveKey));
    std::memcpy(bytes.data() + at, &header, sizeof(header));
    // An empty vector may return a null data pointer, and memcpy must not be given one even for
    // zero bytes.
    if (!rows[i].keys.empty()) {
      std::memcpy(bytes.data() + at + sizeof(header), rows[i].keys.data(),
                  rows[i].keys.size() * sizeof(CurveKey));
    }
  }
  return bytes;
}

// Overwrites four bytes in place without growing the buffer, so the caller must keep at + 4 within
// its size. Copying bytes avoids any demand on alignment.
void PutCurveWord(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  std::memcpy(bytes->data() + at, &value, sizeof(value));
}

void PutFloat(std::vector<uint8_t>* bytes, size_t at, float value) {
  std::memcpy(bytes->data() + at, &value, sizeof(value));
}

// Holds an empty table tied to a counting allocator. Tests build through Init, and whatever they
// leave in the table is released when the fixture goes away.
class CurveTableTest : public ::testing::Test {
 protected:
  CurveTableTest() { table_.allocator = &allocator_; }
  // The body runs before the members are destroyed, so the allocator is still alive when the rows
  // go back to it. Tests that have already released the table, or cleared its allocator while it
  // was empty, pass through here as well.
  ~CurveTableTest() override { ReleaseCurveTable(&table_); }

  bool Init(const std::vector<uint8_t>& bytes) {
    return InitCurveTable(&table_, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }

  // The state shared by a failed build, a released table and a table of no rows: null rows, a zero
  // count, no live blocks, and evaluation that gives zero. The allocator pointer is not part of
  // it.
  void ExpectEmpty() {
    EXPECT_EQ(table_.rows, nullptr);
    EXPECT_EQ(table_.rowCount, 0u);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    EXPECT_EQ(GetCurveValue(0, &table_, 1.0f), 0.0f);
  }

  // Declared before the table so that it outlives it, since members are destroyed in reverse
  // order.
  TestAllocator allocator_;
  CurveTable table_;
};

// ------------------------------------------------------------- evaluation

struct EvalCase {
  // Becomes the suffix of the test name, so it must be unique in the array and made of letters,
  // digits or underscores, as googletest requires.
  const char* name;
  RowSpec row;
  float x;
  float expected;
};

// Between two keys the value runs linearly from one y to the next: at 15 in SecondSegment it is
// 100 + (40 - 100) * 0.5 = 70. Before the first key its y holds, and from the last key's x onward
// its end value does. The bounds apply last, the lower before the upper: with 60 and 40 crossed,
// 50 is raised to 60 and then cut to 40.
const EvalCase kEvalCases[] = {
    {"Midway", Keyed({Key(0, 0, 0), Key(10, 100, 100)}), 5.0f, 50.0f},
    {"BeforeFirstKey", Keyed({Key(0, 0, 0), Key(10, 100, 100)}), -3.0f, 0.0f},
    {"AtFirstKey", Keyed({Key(0, 0, 0), Key(10, 100, 100)}), 0.0f, 0.0f},
    {"AtLastKey", Keyed({Key(0, 0, 0), Key(10, 100, 100)}), 10.0f, 100.0f},
    {"PastLastKey", Keyed({Key(0, 0, 0), Key(10, 100, 100)}), 12.0f, 100.0f},
    // Past the last key the end value counts, not the key's y.
    {"EndValueNotY", Keyed({Key(0, 0, 0), Key(10, 100, 70)}), 20.0f, 70.0f},
    {"EndValueAtLastKey", Keyed({Key(0, 0, 0), Key(10, 100, 70)}), 10.0f, 70.0f},
    {"EndOfOtherKeysIgnored", Keyed({Key(0, 0, -500), Key(10, 100, 100)}), 2.5f, 25.0f},
    {"SecondSegment", Keyed({Key(0, 0, 0), Key(10, 100, 0), Key(20, 40, 40)}), 15.0f, 70.0f},
    {"SingleKeyBefore", Keyed({Key(4, 8, 9)}), 3.0f, 8.0f},
    {"SingleKeyAfter", Keyed({Key(4, 8, 9)}), 4.0f, 9.0f},
    {"NanArgumentTakesEnd", Keyed({Key(0, 0, 0), Key(10, 100, 60)}), std::nanf(""), 60.0f},
    {"ClampedAbove", Keyed({Key(0, 0, 0), Key(10, 100, 100)}, 0.0f, 30.0f), 5.0f, 30.0f},
    {"ClampedBelow", Keyed({Key(0, 0, 0), Key(10, 100, 100)}, 20.0f, 90.0f), -1.0f, 20.0f},
    {"CrossedBoundsGiveUpper", Keyed({Key(0, 0, 0), Key(10, 100, 100)}, 60.0f, 40.0f), 5.0f, 40.0f},
    {"ConstantClamped", RowSpec{0.0f, 5.0f, 0.0f, 1.0f, {}}, -7.0f, 1.0f},
    {"ConstantClampedElsewhere", RowSpec{0.0f, 5.0f, 0.0f, 1.0f, {}}, 1e6f, 1.0f},
    {"ConstantInBounds", RowSpec{0.0f, 0.25f, 0.0f, 1.0f, {}}, 3.0f, 0.25f},
    // A fractional count is truncated: only the first key is read.
    {"FractionalCountTruncated", RowSpec{1.9f, 0.0f, -1000.0f, 1000.0f, {Key(0, 3, 6), Key(10, 9, 9)}},
     5.0f, 6.0f},
};

class CurveEvalTest : public CurveTableTest, public ::testing::WithParamInterface<EvalCase> {};

// Every case builds a table of one row, so the index is 0 and a failure points at that row alone.
TEST_P(CurveEvalTest, GivesValue) {
  const EvalCase& c = GetParam();
  ASSERT_TRUE(Init(BuildResource({c.row})));
  EXPECT_FLOAT_EQ(GetCurveValue(0, &table_, c.x), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, CurveEvalTest, ::testing::ValuesIn(kEvalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Mixes a constant row with keyed ones, so the key blocks do not line up with the row indices. The
// constant 5 is clamped to 1, row 1 gives 50 halfway to 100, and row 2 gives 15 halfway from 10 to
// 20.
TEST_F(CurveTableTest, EvaluatesEachRowOnItsOwn) {
  ASSERT_TRUE(Init(BuildResource({RowSpec{0.0f, 5.0f, 0.0f, 1.0f, {}},
                                  Keyed({Key(0, 0, 0), Key(10, 100, 100)}),
                                  Keyed({Key(0, 10, 10), Key(1, 20, 20)})})));
  ASSERT_EQ(table_.rowCount, 3u);
  EXPECT_FLOAT_EQ(GetCurveValue(0, &table_, 5.0f), 1.0f);
  EXPECT_FLOAT_EQ(GetCurveValue(1, &table_, 5.0f), 50.0f);
  EXPECT_FLOAT_EQ(GetCurveValue(2, &table_, 0.5f), 15.0f);
}

// The upper bound of 10 leaves the constant at 5, so a lookup that fell back to row 0 would return
// 5 instead of zero.
TEST_F(CurveTableTest, RowOutsideTableGivesZero) {
  ASSERT_TRUE(Init(BuildResource({RowSpec{0.0f, 5.0f, 0.0f, 10.0f, {}}})));
  for (const float x : {-1.0f, 0.0f, 3.0f}) {
    EXPECT_EQ(GetCurveValue(1, &table_, x), 0.0f);
    EXPECT_EQ(GetCurveValue(-1, &table_, x), 0.0f);
    // The largest index would also expose a bounds check that adds to the index before comparing
    // it.
    EXPECT_EQ(GetCurveValue(std::numeric_limits<int32_t>::max(), &table_, x), 0.0f);
  }
  EXPECT_EQ(GetCurveValue(0, nullptr, 1.0f), 0.0f);
}

// ---------------------------------------------------------------- building

TEST_F(CurveTableTest, CopiesRowsAndKeysWithGameWorkTags) {
  // Sets fields beyond x, y and end, so the byte comparison below covers parts of the key that
  // evaluation results would not reveal.
  CurveKey first = Key(0, 1, 2);
  first.param2[0] = 3.0f;
  first.param5[2] = 7.0f;
  std::vector<uint8_t> bytes = BuildResource({Keyed({first, Key(8, 9, 10)}, -5.0f, 50.0f)});
  ASSERT_TRUE(Init(bytes));
  // The table must not depend on the resource once built.
  std::fill(bytes.begin(), bytes.end(), uint8_t{0xFF});

  ASSERT_EQ(table_.rowCount, 1u);
  const CurveRow& row = table_.rows[0];
  EXPECT_EQ(row.allocator, &allocator_);
  EXPECT_EQ(row.keyCount, 2.0f);
  EXPECT_EQ(row.param1, 11.0f);
  EXPECT_EQ(row.lower, -5.0f);
  EXPECT_EQ(row.upper, 50.0f);
  EXPECT_EQ(row.param5, 15.0f);
  ASSERT_NE(row.keys, nullptr);
  EXPECT_EQ(std::memcmp(&row.keys[0], &first, sizeof(CurveKey)), 0);
  EXPECT_EQ(row.keys[1].end, 10.0f);
  // Halfway between the keys at 0 and 8, so y is halfway from 1 to 9. It also shows that the
  // overwritten resource is no longer read.
  EXPECT_FLOAT_EQ(GetCurveValue(0, &table_, 4.0f), 5.0f);

  // One block for the row array and one for the keys of its single row.
  EXPECT_EQ(allocator_.LiveBlocks(), 2);
  for (const AllocTag& tag : allocator_.Tags()) EXPECT_EQ(tag.kind, ALLOC_KIND_GAME_WORK);
}

// A constant row keeps a null key pointer, so the row array is the one live block.
TEST_F(CurveTableTest, RowWithoutKeysAllocatesNoKeys) {
  ASSERT_TRUE(Init(BuildResource({RowSpec{0.0f, 5.0f, 0.0f, 1.0f, {}}})));
  EXPECT_EQ(table_.rows[0].keys, nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 1);
}

// A resource with a row count of zero is valid: the build succeeds, yet the table looks the same
// as an empty one. Releasing it must keep the allocator, or the table could not be built again.
TEST_F(CurveTableTest, NoRowsAllocatesNothingAndReleaseLeavesIt) {
  ASSERT_TRUE(Init(BuildResource({})));
  ExpectEmpty();
  ReleaseCurveTable(&table_);
  EXPECT_EQ(table_.allocator, &allocator_);
  ExpectEmpty();
  EXPECT_EQ(allocator_.BadFrees(), 0);
}

TEST_F(CurveTableTest, ReleaseFreesEverythingAndAllowsRebuild) {
  const std::vector<uint8_t> bytes =
      BuildResource({Keyed({Key(0, 0, 0), Key(10, 100, 100)}), RowSpec{0.0f, 2.0f, 0.0f, 9.0f, {}}});
  ASSERT_TRUE(Init(bytes));
  ReleaseCurveTable(&table_);
  ExpectEmpty();
  // A second release finds null rows and must not hand the same blocks back again, which BadFrees
  // would count.
  ReleaseCurveTable(&table_);
  EXPECT_EQ(allocator_.BadFrees(), 0);

  ASSERT_TRUE(Init(bytes));
  EXPECT_FLOAT_EQ(GetCurveValue(1, &table_, 0.0f), 2.0f);
}

// A build over live rows would lose the only pointer to them, so it must fail before touching the
// table. Callers have to release first.
TEST_F(CurveTableTest, BuildOverHeldRowsIsRefusedAndKeepsThem) {
  ASSERT_TRUE(Init(BuildResource({Keyed({Key(0, 0, 0), Key(10, 100, 100)})})));
  // Comparing the pointer as well as the values shows that the rows were neither replaced nor
  // copied.
  CurveRow* held = table_.rows;
  EXPECT_FALSE(Init(BuildResource({RowSpec{0.0f, 2.0f, 0.0f, 9.0f, {}}})));
  EXPECT_EQ(table_.rows, held);
  EXPECT_EQ(table_.rowCount, 1u);
  EXPECT_FLOAT_EQ(GetCurveValue(0, &table_, 5.0f), 50.0f);
  EXPECT_EQ(allocator_.LiveBlocks(), 2);
}

TEST_F(CurveTableTest, MissingArgumentsFail) {
  const std::vector<uint8_t> bytes = BuildResource({RowSpec{0.0f, 5.0f, 0.0f, 1.0f, {}}});
  EXPECT_FALSE(InitCurveTable(nullptr, bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_FALSE(InitCurveTable(&table_, nullptr, static_cast<uint32_t>(bytes.size())));
  ExpectEmpty();
  // The table is empty at this point, so no block is left without an allocator to return it to.
  table_.allocator = nullptr;
  EXPECT_FALSE(Init(bytes));
  ExpectEmpty();
}

// A refused allocation at any point gives back everything taken so far and
// leaves no row count behind that evaluation could trust.
TEST_F(CurveTableTest, RefusedAllocationFailsCleanly) {
  const std::vector<uint8_t> bytes =
      BuildResource({Keyed({Key(0, 0, 0), Key(10, 100, 100)}), RowSpec{0.0f, 2.0f, 0.0f, 9.0f, {}},
                     Keyed({Key(0, 1, 1)})});
  // The resource needs three blocks: the row array and the keys of rows 0 and 2, since row 1 has
  // none. Changing the rows above means changing this limit too.
  for (int32_t refuse = 1; refuse <= 3; ++refuse) {
    SCOPED_TRACE(refuse);
    allocator_.RefuseAllocation(refuse);
    EXPECT_FALSE(Init(bytes));
    ExpectEmpty();
    EXPECT_EQ(allocator_.BadFrees(), 0);
  }
  // Zero switches refusal off, and the same table must then build normally after three failed
  // attempts.
  allocator_.RefuseAllocation(0);
  ASSERT_TRUE(Init(bytes));
  EXPECT_FLOAT_EQ(GetCurveValue(2, &table_, 3.0f), 1.0f);
}

// --------------------------------------------------------- damaged resources

struct DamageCase {
  const char* name;
  // Applied to a sound two-row resource; may shrink or rewrite it.
  void (*damage)(std::vector<uint8_t>* bytes);
};

// Offsets in the sound resource: row table at 4, row 0 at 20 with two
// keys (to 116), row 1 at 116 with one key (to 180).
constexpr size_t kRow0 = 20;
// The header and each key take 32 bytes, so row 0 spans 32 + 2 * 32 = 96 bytes and row 1 starts at
// 20 + 96.
constexpr size_t kRow1 = 116;

// Offset 12 is the data offset in row 1's entry, and the first float of a row is its key count.
// Some cases sit right at a limit: size - 31 leaves one byte too few for the 32-byte header, and
// 0xFFFFFFF0 + 32 wraps to 16 in 32 bits, which would look in range. With a count of 3, the third
// entry is read from row 0's header, where the bits of 2.0f give an offset far past the end.
const DamageCase kDamageCases[] = {
    {"Empty", [](std::vector<uint8_t>* b) { b->clear(); }},
    {"CountCut", [](std::vector<uint8_t>* b) { b->resize(3); }},
    {"RowTableCut", [](std::vector<uint8_t>* b) { b->resize(16); }},
    {"RowCountHuge", [](std::vector<uint8_t>* b) { PutCurveWord(b, 0, 0xFFFFFFFFu); }},
    {"RowCountOneTooMany", [](std::vector<uint8_t>* b) { PutCurveWord(b, 0, 3); }},
    {"OffsetPastEnd", [](std::vector<uint8_t>* b) { PutCurveWord(b, 12, 4000); }},
    {"OffsetWraps", [](std::vector<uint8_t>* b) { PutCurveWord(b, 12, 0xFFFFFFF0u); }},
    {"RowHeaderCut", [](std::vector<uint8_t>* b) { PutCurveWord(b, 12, static_cast<uint32_t>(b->size() - 31)); }},
    {"KeysCut", [](std::vector<uint8_t>* b) { b->resize(b->size() - 1); }},
    {"KeyCountOneTooMany", [](std::vector<uint8_t>* b) { PutFloat(b, kRow1, 2.0f); }},
    {"KeyCountHuge", [](std::vector<uint8_t>* b) { PutFloat(b, kRow1, 1e9f); }},
    {"KeyCountBeyondIntegers", [](std::vector<uint8_t>* b) { PutFloat(b, kRow1, 1e30f); }},
    {"KeyCountInfinite", [](std::vector<uint8_t>* b) { PutFloat(b, kRow1, INFINITY); }},
    {"KeyCountNegative", [](std::vector<uint8_t>* b) { PutFloat(b, kRow0, -2.0f); }},
    {"KeyCountNan", [](std::vector<uint8_t>* b) { PutFloat(b, kRow0, std::nanf("")); }},
};

class CurveDamageTest : public CurveTableTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(CurveDamageTest, FailsWithEmptyTable) {
  std::vector<uint8_t> bytes =
      BuildResource({Keyed({Key(0, 0, 0), Key(10, 100, 100)}), Keyed({Key(0, 1, 1)})});
  // Guards the fixed offsets above: if the layout or the rows change, the damage would land in the
  // wrong place.
  ASSERT_EQ(bytes.size(), 180u);
  ASSERT_TRUE(Init(bytes));
  // Without this release the next build would be refused for holding rows, and the test would pass
  // whatever the damage was.
  ReleaseCurveTable(&table_);

  GetParam().damage(&bytes);
  EXPECT_FALSE(Init(bytes));
  ExpectEmpty();
}

INSTANTIATE_TEST_SUITE_P(Resources, CurveDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows may share data and lie anywhere inside the resource, even over the
// row table; only the bounds matter.
TEST_F(CurveTableTest, RowsSharingDataAreAccepted) {
  std::vector<uint8_t> bytes = BuildResource({Keyed({Key(0, 0, 0), Key(10, 100, 100)}),
                                              RowSpec{0.0f, 5.0f, 0.0f, 1.0f, {}}});
  // Points row 1 at row 0's data, so it evaluates to 50 rather than to its own constant clamped to
  // 1.
  PutCurveWord(&bytes, 12, static_cast<uint32_t>(kRow0));
  ASSERT_TRUE(Init(bytes));
  EXPECT_FLOAT_EQ(GetCurveValue(1, &table_, 5.0f), 50.0f);
}

}  // namespace
