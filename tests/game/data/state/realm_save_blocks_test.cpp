// The realm calendar block and the edit-scenario block in their saved
// forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "game/data/state/edit_scenario_block.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/tables/serial_stream.h"

namespace {

// Sections: fixtures, the calendar block, the edit-scenario block.

// ------------------------------------------------------------------ fixtures

template <typename T>
std::unique_ptr<T> NewPatterned(uint8_t seed) {
  // On the heap because a block can run to many kilobytes. The byte writes below go through a
  // uint8_t pointer and overwrite the value-initialised record from end to end.
  auto record = std::make_unique<T>();
  auto* p = reinterpret_cast<uint8_t*>(record.get());
  // The multiplier is odd, so a value returns only after 256 bytes and neighbours always differ:
  // seed 1 gives 1, 32, 63. Two seeds differ at every offset, so a byte that was not moved between
  // two patterned records shows up.
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(i * 31u + seed);
  return record;
}

template <typename T>
const uint8_t* RecordBytes(const T* record) {
  return reinterpret_cast<const uint8_t*>(record);
}

// A field of `width` bytes at `offset` of the record and of its stream.
struct RealmSaveFieldCase {
  const char* field;
  // One number indexes both the record and the stream, so a case can only describe a field that
  // has the same place in both.
  uint32_t offset;
  uint32_t width;
};

// Checks, in a stream written in mode 2, that each field sits at its
// offset with its bytes reversed (single bytes as they are).
template <typename T>
void ExpectSwappedFields(const std::vector<uint8_t>& stream, const T* record,
                         const RealmSaveFieldCase* cases, size_t count) {
  for (size_t n = 0; n < count; ++n) {
    const RealmSaveFieldCase& c = cases[n];
    for (uint32_t b = 0; b < c.width; ++b) {
      // For width 2 at offset 12, stream[12] must equal record byte 13 and stream[13] record byte
      // 12. Width 1 compares a byte with itself. The index is not range-checked, so callers assert
      // the stream size first.
      EXPECT_EQ(stream[c.offset + b], RecordBytes(record)[c.offset + c.width - 1 - b])
          << c.field << " byte " << b;
    }
  }
}

// Writes `record` with `Serialize` in both writing modes, reads each stream
// back into a record of another pattern, and compares. Returns the mode-2
// stream for the layout checks.
template <typename T, typename Fn>
std::vector<uint8_t> RoundTripBothOrders(const T* record, uint32_t streamBytes, Fn serialize) {
  std::vector<uint8_t> swapped;
  // Each writing mode goes with the reading mode of the same byte order; a mixed pair would bring
  // wide fields back reversed.
  const int32_t pairs[][2] = {{ARCHIVE_MODE_WRITE, ARCHIVE_MODE_READ},
                              {ARCHIVE_MODE_WRITE_SWAPPED, ARCHIVE_MODE_READ_SWAPPED}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[0]);
    std::vector<uint8_t> stream(streamBytes);
    // serialize takes a mutable record because the same function also reads, so the const source
    // is copied for each pass.
    T source = *record;
    CArchive writer;
    // EXPECT rather than ASSERT throughout: the ASSERT macros need a void function, and this one
    // returns the stream.
    EXPECT_TRUE(writer.Open(stream.data(), streamBytes, pair[0]));
    EXPECT_TRUE(serialize(&writer, &source));
    // The buffer starts zeroed, so the position is what shows that the writer went through to its
    // end.
    EXPECT_EQ(writer.GetPosition(), streamBytes);

    // The seed must differ from those of the callers' records (1 and 7); with the same pattern, a
    // field the reader skips would still compare equal.
    auto target = NewPatterned<T>(0x5A);
    CArchive reader;
    EXPECT_TRUE(reader.Open(stream.data(), streamBytes, pair[1]));
    EXPECT_TRUE(serialize(&reader, target.get()));
    EXPECT_EQ(reader.GetPosition(), streamBytes);
    // Fields outside the stream keep the target's own bytes.
    T expected = *record;
    // Compiled for EditScenarioBlock alone, so other record types need no areas member. The stream
    // does not carry the late area, so without this copy the source's pattern would be compared
    // with the target's there.
    if constexpr (std::is_same_v<T, EditScenarioBlock>) {
      std::memcpy(expected.areas.late, target->areas.late, sizeof expected.areas.late);
    }
    // Compares whole objects, so any padding or field that the stream left out would make this
    // fail.
    EXPECT_EQ(std::memcmp(target.get(), &expected, sizeof expected), 0);
    if (pair[0] == ARCHIVE_MODE_WRITE_SWAPPED) swapped = stream;
  }
  return swapped;
}

// A stream one byte short moves nothing.
template <typename T, typename Fn>
void ExpectShortStreamLeavesRecord(uint32_t streamBytes, Fn serialize) {
  std::vector<uint8_t> stream(streamBytes, 0x11);
  for (int32_t mode : {ARCHIVE_MODE_READ, ARCHIVE_MODE_READ_SWAPPED}) {
    auto record = NewPatterned<T>(3);
    // The same seed gives an identical second record, which serves as the image from before the
    // call.
    const auto before = NewPatterned<T>(3);
    CArchive reader;
    // The buffer keeps its full size and only the length given to Open is one short.
    ASSERT_TRUE(reader.Open(stream.data(), streamBytes - 1, mode));
    EXPECT_FALSE(serialize(&reader, record.get()));
    // Catches a reader that moves the fields that still fit and fails only at the last one.
    EXPECT_EQ(std::memcmp(record.get(), before.get(), sizeof(T)), 0) << mode;
  }
  // A full-length stream, so that the null record is the only reason left for refusing.
  CArchive reader;
  ASSERT_TRUE(reader.Open(stream.data(), streamBytes, ARCHIVE_MODE_READ));
  EXPECT_FALSE(serialize(&reader, nullptr));
  EXPECT_FALSE(serialize(nullptr, NewPatterned<T>(3).get()));
}

// -------------------------------------------------------- the calendar block

bool MoveCalendar(CArchive* archive, RealmCalendarBlock* block) {
  return SerializeRealmCalendarBlock(archive, block);
}

TEST(RealmCalendarBlockTest, StreamKeepsTheLayoutAndSwapsEachWideField) {
  const auto block = NewPatterned<RealmCalendarBlock>(1);
  const std::vector<uint8_t> swapped =
      RoundTripBothOrders(block.get(), kRealmCalendarBlockBytes, MoveCalendar);
  // Stops here on a wrong size, since the field checks index the stream directly.
  ASSERT_EQ(swapped.size(), kRealmCalendarBlockBytes);
  // A slot is seven words and six bytes, 20 in all, so 192 slots end at 3840 and used set word 3
  // lies at 3840 + 12. The 64 progress words run from 3952 to 4080, where the 420 tail bytes
  // begin.
  const RealmSaveFieldCase cases[] = {
      {"slot 0 word 0", 0, 2},
      {"slot 0 word 6", 12, 2},
      {"slot 0 byte 0", 14, 1},
      {"slot 191 word 3", 191 * 20 + 6, 2},
      {"slot 191 byte 5", 191 * 20 + 19, 1},
      {"used set word 3", 3852, 4},
      {"used byte 7", 3863, 1},
      {"base year", 3864, 2},
      {"month count", 3866, 2},
      {"word 3868", 3868, 2},
      {"setting", 3870, 1},
      {"weapon slot 2", 3873, 1},
      {"byte 3875", 3875, 1},
      {"happened set word 0", 3876, 4},
      {"happened set word 17", 3944, 4},
      {"flag word", 3948, 4},
      {"progress word 63", 4078, 2},
      {"tail 0", 4080, 1},
      {"tail 419", 4499, 1},
  };
  ExpectSwappedFields(swapped, block.get(), cases, std::size(cases));
}

TEST(RealmCalendarBlockTest, ShortStreamLeavesTheBlockAsItWas) {
  ExpectShortStreamLeavesRecord<RealmCalendarBlock>(kRealmCalendarBlockBytes, MoveCalendar);
}

TEST(RealmCalendarBlockTest, InitFreesEverySlotAndClearsTheRest) {
  // Starts from a pattern, not zeros, so that a field Init leaves alone is noticed.
  const auto block = NewPatterned<RealmCalendarBlock>(1);
  InitRealmCalendarBlock(block.get());
  RealmCalendarBlock expected{};
  for (auto& land : expected.slots) {
    for (RealmCalendarSlot& slot : land) {
      // A free slot is not all zeros, so clearing the block with memset would not free its slots.
      slot = RealmCalendarSlot{{0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 255, 255, 0, 0}};
    }
  }
  expected.word3868 = 0xFFFF;
  expected.setting = 255;
  for (uint8_t& choice : expected.weaponSlots) choice = 255;
  EXPECT_EQ(std::memcmp(block.get(), &expected, sizeof expected), 0);
  // Null must be accepted; these two calls pass by returning.
  InitRealmCalendarBlock(nullptr);
  InitRealmCalendarSlot(nullptr);
}

// --------------------------------------------------- the edit-scenario block

bool MoveScenario(CArchive* archive, EditScenarioBlock* block) {
  return SerializeEditScenarioBlock(archive, block);
}

TEST(RealmCalendarBlockTest, MonthCounterGivesYearMonthAndSeason) {
  // The counter runs from the base year's first month (1); counter 0 is
  // shown as the last month of the base year.
  struct Case {
    int32_t months;
    // Counters from 1 up give base year + (months - 1) / 12: 998 gives 200 + 83 = 283, with
    // remainder 1 as the month index.
    int32_t year;
    int32_t monthIndex;
    // Month indexes 2 to 4 are season 0, 5 to 7 season 1, 8 to 10 season 2; season 3 wraps round
    // the year's end with 11, 0 and 1.
    int32_t season;
  } const cases[] = {
      {0, 200, 11, 3},  {1, 200, 0, 3},  {2, 200, 1, 3},   {3, 200, 2, 0},  {5, 200, 4, 0},
      {6, 200, 5, 1},   {8, 200, 7, 1},  {9, 200, 8, 2},   {11, 200, 10, 2}, {12, 200, 11, 3},
      {13, 201, 0, 3},  {24, 201, 11, 3}, {998, 283, 1, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetRealmYearOfMonth(200, c.months), c.year) << c.months;
    EXPECT_EQ(GetRealmMonthIndex(c.months), c.monthIndex) << c.months;
    // The season is taken from the month index, not the counter: counter 2 is index 1 and season
    // 3, while index 2 is already season 0.
    EXPECT_EQ(GetRealmSeasonOfMonth(GetRealmMonthIndex(c.months)), c.season) << c.months;
  }
}

TEST(EditScenarioBlockTest, StreamHoldsTheHeadAndBothEntryAreasButNotTheLateOne) {
  const auto block = NewPatterned<EditScenarioBlock>(7);
  const std::vector<uint8_t> swapped =
      RoundTripBothOrders(block.get(), kEditScenarioBlockStreamBytes, MoveScenario);
  ASSERT_EQ(swapped.size(), kEditScenarioBlockStreamBytes);
  // The head is 4 bytes, 40 influences of 64, 20 officer slots of 2 and 24 lands of 4, which ends
  // at 2700. The first area's 850 entries of 20 bytes bring the second to 19700. These offsets
  // index the record too, so the late area cannot lie before either of them.
  const RealmSaveFieldCase cases[] = {
      // The lead word is a 16-bit value and two bytes, not a 32-bit value.
      {"lead word low half", 0, 2},
      {"lead word byte 2", 2, 1},
      {"lead word byte 3", 3, 1},
      {"influence 0 leader", 4, 2},
      {"influence 0 scenario value", 4 + 22, 2},
      {"influence 0 relation 0", 4 + 24, 1},
      {"influence 39 relation 39", 4 + 39 * 64 + 63, 1},
      {"officer slot 19", 2564 + 38, 2},
      {"land 23 ruler", 2604 + 23 * 4, 2},
      {"land 23 state byte 1", 2604 + 23 * 4 + 3, 1},
      {"first area entry 0 link", 2700, 2},
      {"first area entry 0 score", 2704, 2},
      {"first area entry 0 state", 2706, 1},
      {"first area entry 849 tail", 2700 + 849 * 20 + 19, 1},
      {"second area entry 0 word 2", 19700 + 2, 2},
      {"second area entry 849 flags", 19700 + 849 * 20 + 17, 1},
  };
  ExpectSwappedFields(swapped, block.get(), cases, std::size(cases));
}

TEST(EditScenarioBlockTest, ShortStreamLeavesTheBlockAsItWas) {
  // The comparison spans the whole block, so here the late area must stay unchanged as well.
  ExpectShortStreamLeavesRecord<EditScenarioBlock>(kEditScenarioBlockStreamBytes, MoveScenario);
}

}  // namespace
