/*
 * Checks the limits that field descriptors put on reads and writes of a plain struct. The
 * descriptors are built once from offsets into Sample and applied to zeroed local copies, so a
 * write that strays shows in a neighbouring member. Refused writes leave the old value, and reads
 * the rules reject answer -1. Packed bits follow the same bounds and also travel through a
 * CArchive in both directions.
 */
#include "game/data/state/master_field.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Sample {
  // Two elements fill bytes 0 to 3, so a write to element 2 would land on capped at byte 4; keep
  // these two members adjacent.
  int16_t ranged[2];
  uint8_t capped;
  int8_t below;
  uint32_t wide;
  uint8_t bits[2];
};

constexpr MasterField kRanged = MasterRange<int16_t>(offsetof(Sample, ranged), 0, 9, 2);
constexpr MasterField kCapped = MasterCap<uint8_t>(offsetof(Sample, capped), 100, 100);
constexpr MasterField kBelow =
    MasterRange<int8_t>(offsetof(Sample, below), 0, 63, 1, MASTER_WRITE_UP_TO);
constexpr MasterField kWide = MasterStored<uint32_t>(offsetof(Sample, wide));
constexpr MasterField kNarrowStored = MasterStored<uint8_t>(offsetof(Sample, capped));
constexpr MasterBits kBits = {offsetof(Sample, bits), 12};

TEST(MasterFieldTest, ElementsOutsideTheFieldNeverReachMemory) {
  Sample s{};
  WriteMasterField(&s, kRanged, 5, 2);
  WriteMasterField(&s, kRanged, 5, -1);
  EXPECT_EQ(s.capped, 0);
  EXPECT_EQ(ReadMasterField(&s, kRanged, 2), -1);
  EXPECT_EQ(ReadMasterField(nullptr, kRanged, 0), -1);
  WriteMasterField(nullptr, kRanged, 1, 0);  // ignored
}

TEST(MasterFieldTest, WriteRulesAcceptOnlyTheirSet) {
  Sample s{};
  WriteMasterField(&s, kRanged, 10, 0);
  EXPECT_EQ(s.ranged[0], 0);
  WriteMasterField(&s, kRanged, -1, 0);
  EXPECT_EQ(s.ranged[0], -1);
  WriteMasterField(&s, kBelow, -100, 0);  // negatives are taken
  EXPECT_EQ(s.below, -100);
  // The write rule checks only the upper limit, but the read still applies 0 to 63, so the stored
  // -100 answers -1.
  EXPECT_EQ(ReadMasterField(&s, kBelow, 0), -1);
  WriteMasterField(&s, kBelow, 64, 0);
  EXPECT_EQ(s.below, -100);
  // A narrow as-stored field refuses what its width cannot hold.
  WriteMasterField(&s, kNarrowStored, 256, 0);
  EXPECT_EQ(s.capped, 0);
  WriteMasterField(&s, kWide, -2, 0);
  EXPECT_EQ(s.wide, 0xFFFFFFFEu);
}

TEST(MasterFieldTest, CappedReadAndBits) {
  Sample s{};
  s.capped = 200;
  EXPECT_EQ(ReadMasterField(&s, kCapped, 0), 100);
  SetMasterBit(&s, kBits, 11, true);
  SetMasterBit(&s, kBits, 12, true);  // outside the set
  SetMasterBit(&s, kBits, -1, true);
  EXPECT_EQ(s.bits[0], 0);
  // Bit 11 is bit 3 of byte 1, hence 0x08; bit 12 would have added 0x10.
  EXPECT_EQ(s.bits[1], 0x08);
  EXPECT_TRUE(TestMasterBit(&s, kBits, 11));
  EXPECT_FALSE(TestMasterBit(&s, kBits, 12));
  EXPECT_FALSE(TestMasterBit(nullptr, kBits, 11));
}

TEST(MasterFieldTest, FlagBitsTravelAsBytes) {
  uint8_t bits[2] = {0x05, 0x00};
  std::vector<uint8_t> buffer(10, 0xEE);
  CArchive out;
  ASSERT_TRUE(out.Open(buffer.data(), 10, ARCHIVE_MODE_WRITE));
  SerializeFlagBits(out, bits, 0, 10);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 0, 1, 0, 0, 0, 0, 0, 0, 0}));

  buffer = {0, 7, 0, 0, 0, 0, 0, 0, 0, 1};
  CArchive in;
  ASSERT_TRUE(in.Open(buffer.data(), 10, ARCHIVE_MODE_READ));
  SerializeFlagBits(in, bits, 0, 10);
  EXPECT_EQ(bits[0], 0x02);  // bits 0 and 2 cleared, 1 set by a non-zero byte
  EXPECT_EQ(bits[1], 0x02);
}

}  // namespace
