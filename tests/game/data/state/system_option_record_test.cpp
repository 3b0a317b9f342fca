/*
 * Checks the system option record in four respects: its defaults, the range rule of each option
 * byte, the pad maps, and the 224-byte stream form. The fixture installs a sound hook backed by a
 * plain array before it allocates the record, because allocation already pushes the default
 * volumes through that hook. The tests then mix setter and getter calls with direct writes to the
 * record's bytes, so that what is stored and what is read can be told apart. Volume options read
 * the hook while it is present and the record's own byte once it is gone.
 */
#include "game/data/state/system_option_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/data/state/sound_settings_hook.h"
#include "game/data/state/state_services.h"
#include "game/data/tables/serial_stream.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/support/scoped_services.h"

namespace {

// Stands in for the shell's sound settings. Channels 0, 1 and 2 belong to option bytes 5, 6 and 7.
int32_t g_volumes[kSoundVolumeCount];
const SoundSettingsHook kSound = {
    [](int32_t channel) { return g_volumes[channel]; },
    [](int32_t channel, int32_t value) { g_volumes[channel] = value; },
};

const uint32_t kDefaultCodes[kPadCodeCount] = {6, 9, 7, 8, 23, 23, 23, 23,
                                               10, 19, 5, 4, 1, 3, 2, 0};

class SystemOptionRecordTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    // Starts away from the default of 15, so the first test can see that allocation itself wrote
    // the volumes.
    for (int32_t& v : g_volumes) v = 3;
    services_->soundSettings = kSound;
    ASSERT_TRUE(AllocateSystemOptionRecord());
    record_ = GetSystemOptionRecord();
    ASSERT_NE(record_, nullptr);
  }
  void TearDown() override {
    ReleaseSystemOptionRecord();
  }
  SystemOptionRecord* record_ = nullptr;
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

void ExpectDefaultMaps(const SystemOptionRecord* record) {
  for (const PadMap& map : record->padMaps) {
    EXPECT_EQ(std::memcmp(map.codes, kDefaultCodes, sizeof kDefaultCodes), 0);
    for (int8_t byte : map.bytes) EXPECT_EQ(byte, 0);
  }
}

TEST_F(SystemOptionRecordTest, NewRecordHoldsTheDefaultsAndSetsTheVolumes) {
  ExpectDefaultMaps(record_);
  // The entries not listed are zero-initialised, so the memcmp also proves that bytes 10 and up
  // are 0.
  const int8_t kExpected[kSystemOptionByteCount] = {0, 0, 0, 0, 0, 15, 15, 15, 0, 8};
  EXPECT_EQ(std::memcmp(record_->options, kExpected, sizeof kExpected), 0);
  EXPECT_EQ(record_->optionWord, 0u);
  for (int32_t v : g_volumes) EXPECT_EQ(v, 15);
}

TEST_F(SystemOptionRecordTest, ResetKeepsByteThreeAndResetPadMapsKeepsTheVolumes) {
  for (int32_t n = 0; n < kSystemOptionByteCount; ++n) record_->options[n] = 1;
  record_->options[3] = 1;
  record_->optionWord = 5;
  record_->padMaps[1].codes[0] = 99;
  record_->padMaps[0].bytes[31] = 1;

  // Byte 6 is the volume of channel 1, so the 4 must arrive in g_volumes[1] and survive the pad
  // map reset that follows.
  SetSystemOption(record_, 6, 4);
  ResetPadMaps(record_);
  ExpectDefaultMaps(record_);
  EXPECT_EQ(GetSystemOption(record_, 6), 4);
  EXPECT_EQ(g_volumes[1], 4);

  ResetSystemOptions(record_);
  // Byte 3 keeps its 1, while bytes 10 and up, which also held 1, return to 0.
  const int8_t kExpected[kSystemOptionByteCount] = {0, 0, 0, 1, 0, 15, 15, 15, 0, 8};
  EXPECT_EQ(std::memcmp(record_->options, kExpected, sizeof kExpected), 0);
  EXPECT_EQ(record_->optionWord, 0u);
  EXPECT_EQ(g_volumes[1], 15);
  ResetSystemOptions(nullptr);
  ResetPadMaps(nullptr);
}

struct OptionCase {
  int32_t n;
  int32_t value;
  int32_t stored;  // byte afterwards (it starts at 7)
  int32_t read;    // getter afterwards
};

// A stored 7 means the setter refused the value. For byte 0, 3 is refused and the leftover 7 reads
// as 2, while -4 is stored as it is and reads as 0. Byte 9 turns -3 into -1 instead. Values
// outside int8_t, such as 128 and -129, are refused rather than wrapped.
const OptionCase kOptionCases[] = {
    {0, 2, 2, 2},   {0, 3, 7, 2},   {0, -4, -4, 0}, {1, 1, 1, 1},
    {2, 1, 1, 1},   {2, 2, 7, 1},   {4, -1, -1, 0}, {3, 0, 0, 0},
    {5, 15, 15, 15}, {5, 16, 7, 3},  {7, -1, 7, 3}, // volumes read the sound settings (3)
    {8, 0, 0, -1},  {8, 1, 7, -1},  {8, -9, -9, -1},
    {9, 15, 15, 15}, {9, 16, 7, 7}, {9, -3, -1, -1},
    {10, 1, 1, 1},  {14, 2, 7, -1}, {12, -8, -1, -1},
    {15, -100, -100, -100}, {23, 127, 127, 127}, {23, 128, 7, 7},
    {0, -129, 7, 2},
};

TEST_F(SystemOptionRecordTest, OptionBytesFollowTheirOwnRules) {
  for (const OptionCase& c : kOptionCases) {
    SCOPED_TRACE(testing::Message() << "byte " << c.n << " value " << c.value);
    record_->options[c.n] = 7;
    // An accepted volume changes the array: after {5, 15}, the refused {5, 16} would read 15
    // instead of 3 without this.
    for (int32_t& v : g_volumes) v = 3;
    SetSystemOption(record_, c.n, c.value);
    EXPECT_EQ(record_->options[c.n], c.stored);
    EXPECT_EQ(GetSystemOption(record_, c.n), c.read);
  }
  EXPECT_EQ(GetSystemOption(record_, 24), -1);
  EXPECT_EQ(GetSystemOption(nullptr, 0), -1);
  // A negative index must be ignored, since it would address memory in front of the options array.
  SetSystemOption(record_, -1, 0);
  record_->options[0] = 5;
  EXPECT_EQ(GetGradeClamped(record_), 2);
}

TEST_F(SystemOptionRecordTest, VolumeSetterFeedsTheSoundSettingsAndGetterClampsThem) {
  SetSystemOption(record_, 7, 9);
  EXPECT_EQ(g_volumes[2], 9);
  // Written past the setter, so the 0..15 clamp seen here has to happen in the getter.
  g_volumes[0] = 40;
  EXPECT_EQ(GetSystemOption(record_, 5), 15);
  g_volumes[0] = -2;
  EXPECT_EQ(GetSystemOption(record_, 5), 0);
  // Without the shell the record's own byte is the volume.
  services_->soundSettings = {};
  SetSystemOption(record_, 6, 11);
  EXPECT_EQ(GetSystemOption(record_, 6), 11);
}

TEST_F(SystemOptionRecordTest, PadOptionsClampAndPredicatesReadThroughThem) {
  struct Case {
    int32_t b;
    int32_t value;
    int32_t stored;
    int32_t read;
  };
  // Option 0 keeps a negative value as it is, option 5 stores it as -1, and both read it as 0. A 2
  // is refused, and the 7 left behind reads as 1.
  const Case kCases[] = {{0, 1, 1, 1}, {0, 2, 7, 1}, {0, -3, -3, 0}, {4, 1, 1, 1},
                         {5, -3, -1, 0}, {5, 1, 1, 1}};
  for (const Case& c : kCases) {
    record_->padMaps[1].bytes[c.b] = 7;
    SetPadOption(record_, 1, c.b, c.value);
    EXPECT_EQ(record_->padMaps[1].bytes[c.b], c.stored) << c.b << " " << c.value;
    EXPECT_EQ(GetPadOption(record_, 1, c.b), c.read) << c.b << " " << c.value;
  }
  // There are two maps, so pad 2 must be turned away. Option 6 is refused too, although the byte
  // array reaches index 31.
  SetPadOption(record_, 2, 0, 1);
  SetPadOption(record_, 0, 6, 1);
  EXPECT_EQ(record_->padMaps[0].bytes[6], 0);
  EXPECT_EQ(GetPadOption(record_, -1, 0), 0);

  record_->padMaps[0].bytes[0] = 5;  // reads 1
  record_->padMaps[0].bytes[4] = 0;
  EXPECT_TRUE(IsPadOption0On(record_, 0));
  EXPECT_FALSE(IsPadOption0Off(record_, 0));
  EXPECT_FALSE(IsPadOption4On(record_, 0));
  record_->padMaps[0].bytes[0] = -5;  // reads 0
  EXPECT_TRUE(IsPadOption0Off(record_, 0));
  // Both predicates are false for a pad that does not exist, so one is not simply the negation of
  // the other.
  EXPECT_FALSE(IsPadOption0On(record_, 2));
  EXPECT_FALSE(IsPadOption0Off(record_, 2));
  EXPECT_EQ(GetPadMap(record_, 2), nullptr);
  EXPECT_EQ(GetPadMap(record_, 1), &record_->padMaps[1]);
}

// Offsets of the stream form and the width that a swapped mode reverses.
struct OptionFieldCase {
  uint32_t offset;
  uint32_t width;
};
// A map takes 96 bytes, 16 codes of 4 and then 32 single bytes. Two maps end at 192, the 24 option
// bytes at 216, and the 8-byte word at 224.
const OptionFieldCase kOptionFields[] = {{0, 4}, {60, 4}, {64, 1}, {95, 1}, {96, 4}, {160, 1},
                             {192, 1}, {197, 1}, {215, 1}, {216, 8}};

TEST_F(SystemOptionRecordTest, StreamFormIs224BytesInEveryModeAndRoundTrips) {
  SystemOptionRecord source;
  auto* bytes = reinterpret_cast<uint8_t*>(&source);
  // 5 is odd, so the 224 values modulo 256 are all different and a field written to the wrong
  // place cannot match by chance.
  for (uint32_t i = 0; i < sizeof source; ++i) bytes[i] = static_cast<uint8_t>(i * 5 + 1);
  std::vector<uint8_t> buffer(kSystemOptionRecordBytes);
  const int32_t kPairs[][2] = {{ARCHIVE_MODE_WRITE, ARCHIVE_MODE_READ},
                               {ARCHIVE_MODE_WRITE_SWAPPED, ARCHIVE_MODE_READ_SWAPPED}};
  for (const auto& modes : kPairs) {
    SCOPED_TRACE(modes[0]);
    CArchive archive;
    ASSERT_TRUE(archive.Open(buffer.data(), kSystemOptionRecordBytes, modes[0]));
    ASSERT_TRUE(SerializeSystemOptions(&archive, &source));
    EXPECT_EQ(archive.GetPosition(), kSystemOptionRecordBytes);
    for (const OptionFieldCase& f : kOptionFields) {
      for (uint32_t b = 0; b < f.width; ++b) {
        // In the swapped mode a 4-byte code is reversed, so buffer[96] must equal bytes[99].
        // Fields of width 1 are the same in both modes.
        const uint32_t from = modes[0] == ARCHIVE_MODE_WRITE ? b : f.width - 1 - b;
        EXPECT_EQ(buffer[f.offset + b], bytes[f.offset + from]) << f.offset << " " << b;
      }
    }
    SystemOptionRecord back{};
    ASSERT_TRUE(archive.Open(buffer.data(), kSystemOptionRecordBytes, modes[1]));
    ASSERT_TRUE(SerializeSystemOptions(&archive, &back));
    EXPECT_EQ(std::memcmp(&back, &source, sizeof back), 0);

    // A short stream leaves the record as it was.
    ASSERT_TRUE(archive.Open(buffer.data(), kSystemOptionRecordBytes - 1, modes[1]));
    SystemOptionRecord untouched{};
    // The missing byte belongs to the last field, yet even the first code must stay 0, so a failed
    // read may not leave earlier fields filled in.
    EXPECT_FALSE(SerializeSystemOptions(&archive, &untouched));
    EXPECT_EQ(untouched.padMaps[0].codes[0], 0u);
  }
}

TEST_F(SystemOptionRecordTest, SaveRightAfterStartCarriesDefaultMapsAndFullVolumes) {
  std::vector<uint8_t> buffer(kSystemOptionRecordBytes);
  CArchive archive;
  ASSERT_TRUE(archive.Open(buffer.data(), kSystemOptionRecordBytes, ARCHIVE_MODE_WRITE));
  ASSERT_TRUE(SerializeSystemOptions(&archive, record_));
  for (int32_t pad = 0; pad < kPadMapCount; ++pad) {
    EXPECT_EQ(std::memcmp(&buffer[pad * 96], kDefaultCodes, sizeof kDefaultCodes), 0);
  }
  // Stream offsets 197 to 199 are option bytes 5 to 7, as the options start at 192.
  EXPECT_EQ(buffer[197], 15);
  EXPECT_EQ(buffer[198], 15);
  EXPECT_EQ(buffer[199], 15);
}

}  // namespace
