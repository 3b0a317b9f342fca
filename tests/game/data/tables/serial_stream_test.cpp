// The serialisation stream: modes, the two reversal rules, byte runs,
// arrays, and a buffer that is too small.

#include "game/data/tables/serial_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// ------------------------------------------------------ stream control ---

TEST(ArchiveControl, ModesAndTheirPredicates) {
  struct Case {
    int32_t mode;
    bool loading, storing, swapped;
  };
  // Odd modes load and even ones store; 2 and 3 are 0 and 1 with the bytes reversed.
  const Case cases[] = {
      {0, false, true, false}, {1, true, false, false}, {2, false, true, true},
      {3, true, false, true},
  };
  uint8_t buffer[4];
  for (const Case& c : cases) {
    CArchive archive;
    ASSERT_TRUE(archive.Open(buffer, sizeof(buffer), c.mode));
    EXPECT_EQ(archive.IsLoading(), c.loading) << c.mode;
    EXPECT_EQ(archive.IsStoring(), c.storing) << c.mode;
    EXPECT_EQ(archive.IsByteSwapped(), c.swapped) << c.mode;
  }
  // A stream that was not opened is neither loading nor storing, so "not loading" must not be
  // taken to mean "storing".
  const CArchive fresh;
  EXPECT_EQ(fresh.GetMode(), ARCHIVE_MODE_NONE);
  EXPECT_FALSE(fresh.IsLoading() || fresh.IsStoring() || fresh.IsByteSwapped());
}

TEST(ArchiveControl, SetModeTakesOnlyZeroToThree) {
  CArchive archive;
  archive.SetMode(2);
  EXPECT_EQ(archive.GetMode(), 2);
  // A bad mode is ignored and the mode set before stays in force.
  for (int32_t bad : {4, 5, -1}) {
    archive.SetMode(bad);
    EXPECT_EQ(archive.GetMode(), 2) << bad;
  }
}

TEST(ArchiveControl, OpeningForWritingClearsTheWholeBuffer) {
  struct Case {
    int32_t mode;
    uint8_t after;
  };
  // The read modes have to leave the 0xAA bytes alone, since they are the data to be read. The
  // write modes clear all 16 bytes at once, so a part that is not written later holds zeros.
  for (const Case c : {Case{0, 0x00}, Case{2, 0x00}, Case{1, 0xAA}, Case{3, 0xAA}}) {
    Bytes buffer(16, 0xAA);
    CArchive archive;
    ASSERT_TRUE(archive.Open(buffer.data(), 16, c.mode));
    EXPECT_EQ(buffer, Bytes(16, c.after)) << c.mode;
  }
}

TEST(ArchiveControl, OpenRefusesNoBufferAndUnknownModes) {
  uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CArchive archive;
  EXPECT_FALSE(archive.Open(nullptr, 8, 0));
  EXPECT_FALSE(archive.Open(buffer, 8, 4));
  EXPECT_FALSE(archive.Open(buffer, 8, 7));
  EXPECT_EQ(archive.GetMode(), ARCHIVE_MODE_NONE);
  // The refusal comes before the clearing: mode 4 left the caller's bytes as they were.
  EXPECT_EQ(buffer[0], 1);
  // A stream without a buffer moves nothing; in mode 4 fields are read, so
  // they come back zero.
  uint32_t field = 0xDEADBEEF;
  EXPECT_EQ(archive.SerializeDword(&field), 0u);
  EXPECT_EQ(field, 0u);
  EXPECT_TRUE(archive.HasFailed());
}

TEST(ArchiveControl, PositionRewindAndReset) {
  uint8_t buffer[8];
  CArchive archive;
  ASSERT_TRUE(archive.Open(buffer, 8, 0));
  uint16_t value = 1;
  archive.SerializeU16(&value);
  archive.SerializeU16(&value);
  EXPECT_EQ(archive.GetPosition(), 4u);
  // Rewind only goes back to the start and keeps the buffer and mode; Reset below also lets go of
  // the buffer.
  archive.Rewind();
  EXPECT_EQ(archive.GetPosition(), 0u);
  archive.Reset();
  EXPECT_EQ(archive.GetMode(), ARCHIVE_MODE_NONE);
  EXPECT_EQ(archive.GetBuffer(), nullptr);
  EXPECT_EQ(archive.GetSize(), 0u);
}

// --------------------------------------------------- field byte order ---

TEST(ArchiveFields, EachFieldIsReversedOverItsWholeWidthInModesTwoAndThree) {
  struct Case {
    const char* name;
    int32_t mode;
    Bytes expected;
  };
  // Reversal covers the whole field, not pairs of bytes: 0x12345678 is 78 56 34 12 in mode 0 and
  // 12 34 56 78 in mode 2. The fields take 2 + 4 + 8 + 1 = 15 bytes and fill the buffer exactly;
  // the single byte is the same in both modes.
  const Case cases[] = {
      {"LittleEndian", 0, {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x08, 0x07, 0x06, 0x05,
                           0x04, 0x03, 0x02, 0x01, 0x9A}},
      {"BigEndian", 2, {0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 0x01, 0x02, 0x03, 0x04,
                        0x05, 0x06, 0x07, 0x08, 0x9A}},
  };
  for (const Case& c : cases) {
    Bytes buffer(15);
    CArchive archive;
    ASSERT_TRUE(archive.Open(buffer.data(), 15, c.mode));
    uint16_t u16 = 0x1234;
    uint32_t u32 = 0x12345678;
    uint64_t u64 = 0x0102030405060708;
    uint8_t byte = 0x9A;
    EXPECT_EQ(archive.SerializeU16(&u16), 2u);
    EXPECT_EQ(archive.SerializeDword(&u32), 4u);
    EXPECT_EQ(archive.SerializeQword(&u64), 8u);
    EXPECT_EQ(archive.SerializeByte(&byte), 1u);
    EXPECT_EQ(buffer, c.expected) << c.name;
    EXPECT_FALSE(archive.HasFailed());
  }
}

TEST(ArchiveFields, ReadingBackInEachReadMode) {
  uint8_t buffer[2];
  CArchive archive;
  ASSERT_TRUE(archive.Open(buffer, 2, 2));
  uint16_t value = 0x1234;
  archive.SerializeU16(&value);
  EXPECT_EQ(buffer[0], 0x12);

  struct Case {
    int32_t mode;
    uint16_t expected;
  };
  // The buffer holds 12 34. Mode 3 reverses it back to 0x1234, while mode 1 takes the first byte
  // as the low one and gets 0x3412. Opening for reading does not clear, so one buffer serves both
  // cases.
  for (const Case c : {Case{3, 0x1234}, Case{1, 0x3412}}) {
    ASSERT_TRUE(archive.Open(buffer, 2, c.mode));
    uint16_t read = 0;
    EXPECT_EQ(archive.SerializeU16(&read), 2u);
    EXPECT_EQ(read, c.expected) << c.mode;
  }
}

// A record with a field of every width and the arrays record serialisers
// use, for round trips in both byte orders.
struct Record {
  int8_t small;
  int16_t half;
  float real;
  int64_t wide;
  uint8_t bytes[3];
  int16_t halves[5];
  uint32_t words[4];
  uint8_t flagBit;  // a bit of a bit set travels as one byte
  // Compares member by member, so padding in the record does not count as it would with memcmp.
  bool operator==(const Record&) const = default;
};

// One function writes and reads: the archive's mode decides whether the record is the source or
// the target. The result is the number of bytes moved, which shows a field that was dropped.
uint32_t Serialize(CArchive* archive, Record* record) {
  return archive->SerializeByte(&record->small) + archive->SerializeU16(&record->half) +
         archive->SerializeDword(&record->real) + archive->SerializeQword(&record->wide) +
         archive->SerializeArray(record->bytes) + archive->SerializeArray(record->halves) +
         archive->SerializeDwordArray(record->words, 4) + archive->SerializeByte(&record->flagBit);
}

// The sum of the field widths, 45, and not sizeof(Record), because padding does not travel. A new
// field has to be added here, in Record and in Serialize.
constexpr uint32_t kRecordBytes = 1 + 2 + 4 + 8 + 3 + 10 + 16 + 1;

TEST(ArchiveFields, ARecordRoundTripsInBothByteOrders) {
  // Negative values in the signed fields show that the sign survives both byte orders.
  Record record{-5, -300, 2.5f, -1234567890123, {1, 2, 3}, {-1, 2, -3, 4, -5}, {9, 8, 7, 6}, 1};
  for (const int32_t storing : {0, 2}) {
    Bytes buffer(kRecordBytes);
    CArchive archive;
    ASSERT_TRUE(archive.Open(buffer.data(), kRecordBytes, storing));
    EXPECT_EQ(Serialize(&archive, &record), kRecordBytes);

    Record back{};
    // storing + 1 is the read mode of the same byte order: 0 goes with 1 and 2 with 3.
    ASSERT_TRUE(archive.Open(buffer.data(), kRecordBytes, storing + 1));
    EXPECT_EQ(Serialize(&archive, &back), kRecordBytes);
    EXPECT_TRUE(back == record) << storing;
    EXPECT_EQ(archive.GetPosition(), kRecordBytes);
  }
}

// ------------------------------------------------------------ byte runs ---

TEST(ArchiveRuns, AnArrayIsReversedPerElementAByteRunAsAWhole) {
  // In memory the values are 01 00 02 00 03 00. The array call turns each pair, giving 00 01 00 02
  // 00 03; the run turns all six bytes end to end, giving 00 03 00 02 00 01, which also reverses
  // the order of the elements. Data written one way therefore has to be read the same way.
  const uint16_t values[3] = {1, 2, 3};
  uint16_t elements[3] = {1, 2, 3};

  Bytes viaArray(6);
  CArchive archive;
  ASSERT_TRUE(archive.Open(viaArray.data(), 6, 2));
  EXPECT_EQ(archive.SerializeU16Array(elements, 3), 6u);
  EXPECT_EQ(viaArray, (Bytes{0x00, 0x01, 0x00, 0x02, 0x00, 0x03}));

  Bytes viaRun(6);
  ASSERT_TRUE(archive.Open(viaRun.data(), 6, 2));
  EXPECT_EQ(archive.WriteBytes(values, 6), 6u);
  EXPECT_EQ(viaRun, (Bytes{0x00, 0x03, 0x00, 0x02, 0x00, 0x01}));

  // Read back in mode 3, the run lands in its first order again.
  uint16_t back[3] = {};
  ASSERT_TRUE(archive.Open(viaRun.data(), 6, 3));
  EXPECT_EQ(archive.ReadBytes(back, 6), 6u);
  EXPECT_EQ(std::memcmp(back, values, 6), 0);
}

TEST(ArchiveRuns, RunsTakeTheCallersDirectionSerializeBytesTheModes) {
  uint8_t buffer[3] = {7, 8, 9};
  uint8_t data[3] = {1, 2, 3};
  CArchive archive;
  ASSERT_TRUE(archive.Open(buffer, 3, 1));
  // WriteBytes writes even in a read mode.
  EXPECT_EQ(archive.WriteBytes(data, 3), 3u);
  EXPECT_EQ(buffer[2], 3);

  struct Case {
    int32_t mode;
    uint8_t buffer[3];
    uint8_t data[3];
  };
  // Each row holds both sides after the call: storing changes only the buffer and loading only the
  // data. In mode 2 the run 1 2 3 lands as 3 2 1.
  const Case cases[] = {
      {0, {1, 2, 3}, {1, 2, 3}},
      {1, {7, 8, 9}, {7, 8, 9}},
      {2, {3, 2, 1}, {1, 2, 3}},
      {3, {7, 8, 9}, {9, 8, 7}},
  };
  for (const Case& c : cases) {
    uint8_t b[3] = {7, 8, 9};
    uint8_t d[3] = {1, 2, 3};
    ASSERT_TRUE(archive.Open(b, 3, c.mode));
    EXPECT_EQ(archive.SerializeBytes(d, 3), 3u);
    EXPECT_EQ(std::memcmp(b, c.buffer, 3), 0) << c.mode;
    EXPECT_EQ(std::memcmp(d, c.data, 3), 0) << c.mode;
  }
}

// ------------------------------------------------- a buffer too small ---

TEST(ArchiveBounds, WritesPastTheEndAreDroppedAndFail) {
  uint8_t storage[8];
  std::memset(storage, 0xEE, sizeof(storage));
  CArchive archive;
  // The archive is told of 5 of the 8 bytes, so the other three can show a write past the end.
  ASSERT_TRUE(archive.Open(storage, 5, 0));
  uint32_t word = 0x11223344;
  uint16_t half = 0x5566;
  uint8_t byte = 0x77;
  EXPECT_EQ(archive.SerializeDword(&word), 4u);
  // One byte is left and two are needed. The field is refused whole, and the position stays at 4.
  EXPECT_EQ(archive.SerializeU16(&half), 0u);
  EXPECT_TRUE(archive.HasFailed());
  // The failure sticks: a byte that would fit is not written either.
  EXPECT_EQ(archive.SerializeByte(&byte), 0u);
  EXPECT_EQ(archive.WriteBytes(&half, 1), 0u);
  EXPECT_EQ(archive.GetPosition(), 4u);
  EXPECT_EQ(storage[4], 0x00);  // cleared by Open, never written
  EXPECT_EQ(storage[5], 0xEE);  // past the buffer: untouched

  // Rewind clears the failure as well as the position, so the 4 + 1 bytes that fit exactly can be
  // written.
  archive.Rewind();
  EXPECT_FALSE(archive.HasFailed());
  EXPECT_EQ(archive.SerializeDword(&word), 4u);
  EXPECT_EQ(archive.SerializeByte(&byte), 1u);
}

TEST(ArchiveBounds, ReadsPastTheEndGiveZeros) {
  struct Case {
    const char* name;
    uint32_t size;         // bytes in the buffer
    uint32_t moved;        // what the call returns
    uint16_t expected[3];  // the elements after the call
  };
  // Three 16-bit elements read in one array call.
  const Case cases[] = {
      {"Fits", 6, 6, {1, 2, 3}},
      {"LastElementCut", 5, 0, {1, 2, 0}},
      {"Empty", 0, 0, {0, 0, 0}},
  };
  const uint8_t source[6] = {1, 0, 2, 0, 3, 0};
  for (const Case& c : cases) {
    uint8_t buffer[6];
    std::memcpy(buffer, source, 6);
    CArchive archive;
    ASSERT_TRUE(archive.Open(buffer, c.size, 1));
    // Filled with other values first, so that the zeros must come from the call.
    uint16_t elements[3] = {0xBEEF, 0xBEEF, 0xBEEF};
    EXPECT_EQ(archive.SerializeArray(elements), c.moved) << c.name;
    EXPECT_EQ(std::memcmp(elements, c.expected, 6), 0) << c.name;
    EXPECT_EQ(archive.HasFailed(), c.moved == 0) << c.name;
  }

  uint8_t buffer[4] = {1, 2, 3, 4};
  CArchive archive;
  ASSERT_TRUE(archive.Open(buffer, 4, 3));
  // Eight bytes are asked of four: the field becomes zero as a whole, with no part of the buffer
  // in it. The run after it is zeroed too, so a caller does not go on with stale data.
  uint64_t wide = ~uint64_t{0};
  EXPECT_EQ(archive.SerializeQword(&wide), 0u);
  EXPECT_EQ(wide, 0u);
  uint8_t run[5] = {9, 9, 9, 9, 9};
  EXPECT_EQ(archive.ReadBytes(run, 5), 0u);
  EXPECT_EQ(run[0], 0);
  EXPECT_EQ(run[4], 0);
}

TEST(ArchiveBounds, NullFieldsFailInsteadOfCrashing) {
  uint8_t buffer[8];
  CArchive archive;
  ASSERT_TRUE(archive.Open(buffer, 8, 1));
  EXPECT_EQ(archive.SerializeDword(static_cast<uint32_t*>(nullptr)), 0u);
  EXPECT_TRUE(archive.HasFailed());
  // Each Rewind clears the failure, so the next null is tested by itself and not hidden by the one
  // before.
  archive.Rewind();
  EXPECT_EQ(archive.ReadBytes(nullptr, 4), 0u);
  EXPECT_TRUE(archive.HasFailed());
  archive.Rewind();
  EXPECT_EQ(archive.SerializeU16Array(static_cast<uint16_t*>(nullptr), 2), 0u);
  EXPECT_TRUE(archive.HasFailed());
  archive.Rewind();
  // A run of no bytes needs no pointer, so this null is not a failure.
  EXPECT_EQ(archive.WriteBytes(nullptr, 0), 0u);
  EXPECT_FALSE(archive.HasFailed());
}

}  // namespace
