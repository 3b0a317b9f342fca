// Save files: the byte layout and its keystreams, the names by kind and
// slot, whole-file reads that fail cleanly on damaged or cut files, writes
// that never leave a damaged file, and the slot headers of the list.

#include "game/app/save_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/save/system_scramble.h"
#include "game/data/tables/text_tables.h"
#include "platform/testkit/clock.h"
#include "tests/game/app/save_file_world.h"

namespace {

// Reads a little-endian word, low byte first. Indexing is unchecked, so at + 1 must lie inside the
// vector.
uint16_t U16At(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Adds nothing to the shared world but a suite name. The SaveFileLayout tests are plain TESTs
// because they work on images in memory and touch no file.
class SaveFileTest : public SaveFileWorld {};

// ------------------------------------------------------------------ layout

TEST(SaveFileLayout, ChecksumAndKeystreamsCoverTheirBytes) {
  struct Case {
    uint32_t size;
    uint16_t checksum;
  };
  // Payload bytes 1, 2, 3, ...: words 0x0201, 0x0403, 0x0605 (a seventh
  // byte is not counted).
  const Case cases[] = {{0, 0}, {1, 0}, {2, 0x0201}, {7, 0x0201 + 0x0403 + 0x0605}};
  // The sizes pick the edges: 0 has nothing to sum, 1 has no whole checksum word, 2 has one
  // checksum word but no whole keystream word, and 7 has one 32-bit word plus a three-byte tail.
  // The last sum is 0x0C09.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t> payload(c.size);
    for (uint32_t i = 0; i < c.size; ++i) payload[i] = static_cast<uint8_t>(i + 1);
    std::vector<uint8_t> image(c.size + kSaveFileHeaderBytes, 0xEE);
    // BuildSaveImage draws its seed from the shared generator, so the generator is set to a known
    // state here and again below, where the same single step is replayed to learn the seed.
    SetRandomSeed(12345);
    ASSERT_EQ(BuildSaveImage(image.data(), static_cast<uint32_t>(image.size()), payload.data(), c.size, "", 0),
              c.size + kSaveFileHeaderBytes);
    EXPECT_EQ(U16At(image, kSaveFileChecksumOffset), c.checksum);
    // One step of the shared generator gives the seed.
    SetRandomSeed(12345);
    const uint16_t seed = static_cast<uint16_t>(NextRandom());
    EXPECT_EQ(U16At(image, kSaveFileSeedOffset), seed);

    // Whole words on the 32-bit stream, the tail on the 8-bit one.
    uint32_t state = seed;
    // Both streams start from the same seed, the tail from its low byte only. The tail does not
    // continue where the 32-bit stream ended.
    uint8_t tail = static_cast<uint8_t>(seed);
    for (uint32_t i = 0; i < c.size; ++i) {
      uint8_t key;
      if (i < c.size / 4 * 4) {
        // The state steps before its first use, so the bare seed is never a key. One step serves
        // four bytes, lowest byte first: with size 7, bytes 0 to 3 share one state and bytes 4 to
        // 6 take three tail steps.
        if (i % 4 == 0) state = state * kSaveKeystreamMultiplier + kSaveKeystreamIncrement;
        key = static_cast<uint8_t>(state >> (8 * (i % 4)));
      } else {
        // The cast keeps the tail modulo 256. From a low seed byte of 1 the keys run 1 * 109 + 57
        // = 166, then 166 * 109 + 57 = 18151, which leaves 231.
        tail = static_cast<uint8_t>(tail * 109 + 57);
        key = tail;
      }
      EXPECT_EQ(image[kSaveFileHeaderBytes + i], payload[i] ^ key) << "byte " << i;
    }
    // The spare byte keeps the output pointer non-null in the size 0 case; it is cut off again
    // before the comparison.
    std::vector<uint8_t> back(c.size + 1, 0xAB);
    EXPECT_EQ(DecodeSaveImage(image.data(), static_cast<uint32_t>(image.size()), c.size, back.data()), kSaveFileOk);
    back.resize(c.size);
    EXPECT_EQ(back, payload);
  }
}

TEST(SaveFileLayout, TheCaptionIsBoundedAndZeroFilled) {
  struct Case {
    size_t length;
    size_t stored;
  };
  // At 1023 characters a zero still follows the text. From 1024 on the text fills the field and no
  // terminator is stored, so a reader must bound its search by the field's length.
  const Case cases[] = {{0, 0}, {5, 5}, {1023, 1023}, {1024, 1024}, {1500, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string caption(c.length, 'q');
    // The 0xEE fill makes any caption byte that the build fails to clear show up in the loop
    // below.
    std::vector<uint8_t> image(kSaveFileHeaderBytes + 4, 0xEE);
    ASSERT_NE(BuildSaveImage(image.data(), static_cast<uint32_t>(image.size()), nullptr, 0, caption.c_str(),
                             0x0123456789ABCDEFull),
              0u);
    // The time stamp is stored low byte first: 0xEF, the lowest byte of the value passed in, comes
    // at offset 0, and 0x01, the highest, at offset 7.
    EXPECT_EQ(image[0], 0xEF);
    EXPECT_EQ(image[7], 0x01);
    for (size_t i = 0; i < kSaveFileCaptionBytes; ++i) {
      ASSERT_EQ(image[kSaveFileCaptionOffset + i], i < c.stored ? 'q' : 0) << i;
    }
  }
}

TEST(SaveFileLayout, ImagesOfTheWrongLengthOrSumAreRefused) {
  std::vector<uint8_t> payload(64, 0x5A);
  std::vector<uint8_t> image(64 + kSaveFileHeaderBytes);
  ASSERT_NE(BuildSaveImage(image.data(), static_cast<uint32_t>(image.size()), payload.data(), 64, "x", 0), 0u);
  std::vector<uint8_t> out(64, 0x11);
  std::vector<uint8_t> copy = image;
  // The length must equal the payload size plus the header exactly. An image one byte short fails,
  // and so does a full image read as a 60-byte payload; both are I/O failures, not checksum ones.
  EXPECT_EQ(DecodeSaveImage(copy.data(), static_cast<uint32_t>(copy.size() - 1), 64, out.data()), kSaveFileIoFailure);
  EXPECT_EQ(DecodeSaveImage(copy.data(), static_cast<uint32_t>(copy.size()), 60, out.data()), kSaveFileIoFailure);
  // The keystream is XORed in, so flipping a stored bit flips the same payload bit. Byte 10 is the
  // low byte of its word and goes from 0x5A to 0x1A, which lowers the sum by 0x40.
  copy[kSaveFileHeaderBytes + 10] ^= 0x40;
  EXPECT_EQ(DecodeSaveImage(copy.data(), static_cast<uint32_t>(copy.size()), 64, out.data()),
            kSaveFileChecksumMismatch);
  // None of the three refusals may write to the output, so the checksum has to be settled before
  // the caller's buffer is filled.
  EXPECT_EQ(out, std::vector<uint8_t>(64, 0x11));
  // A buffer too small for header and payload gives 0 instead of a partial image.
  EXPECT_EQ(BuildSaveImage(image.data(), 100, payload.data(), 64, "", 0), 0u);
}

// ------------------------------------------------------------------- names

TEST_F(SaveFileTest, NamesByKindAndSlotLieInTheSaveFolder) {
  char folder[pf::os::kMaxPath];
  const uint32_t length = GetSaveFolder(folder, sizeof(folder));
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::string(folder).substr(0, 3), "U:\\");
  // The returned length leaves out the terminator, and the folder ends in a backslash, so a file
  // name can be appended directly. The expected ending is ten characters long.
  EXPECT_EQ(std::string(folder).substr(length - 10), "\\Savedata\\");
  struct Case {
    int32_t kind;
    int32_t slot;
    const char* name;  // null: no file name
  };
  // Kinds 0 and 2 have one file each and need no slot, so -1 is accepted. Kinds 1, 3 and 5 put the
  // slot in two digits and take 0 to 29: 29 is named and 30 is refused, as is -1.
  const Case cases[] = {
      {0, -1, "SystemSave.dat"},         {1, 7, "DominySave07.dat"},       {1, 29, "DominySave29.dat"},
      {2, -1, "QuickSave.dat"},          {3, 0, "EditBushouSave00.dat"},   {5, 12, "EditScenarioSave12.dat"},
      {1, -1, nullptr},                  {1, 30, nullptr},                 {4, 0, nullptr},
      {10, 0, nullptr},                  {-1, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << "/" << c.slot);
    char path[pf::os::kMaxPath];
    const bool named = GetSaveFileName(c.kind, c.slot, path, sizeof(path));
    ASSERT_EQ(named, c.name != nullptr);
    if (named) {
      EXPECT_EQ(std::string(path), std::string(folder) + c.name);
    }
  }
  // Sixteen bytes cannot hold the folder and the name together. The call then fails and leaves an
  // empty string, never a cut path.
  char small[16];
  EXPECT_FALSE(GetSaveFileName(0, 0, small, sizeof(small)));
  EXPECT_EQ(small[0], '\0');
}

TEST_F(SaveFileTest, TheFolderIsFoundAndMadeWithoutMovingTheCurrentDirectory) {
  char before[pf::os::kMaxPath];
  ASSERT_GT(pf::os::GetCurrentDirectory(sizeof(before), before), 0u);
  EXPECT_FALSE(SaveFolderExists());
  EXPECT_TRUE(EnsureSaveFolder());
  EXPECT_TRUE(SaveFolderExists());
  // A second call finds the folder in place and must still report success, so callers can ensure
  // it before each write.
  EXPECT_TRUE(EnsureSaveFolder());
  char after[pf::os::kMaxPath];
  ASSERT_GT(pf::os::GetCurrentDirectory(sizeof(after), after), 0u);
  EXPECT_STREQ(before, after);
  // With no documents folder there is no path to build: the length is 0 and nothing can be made.
  // The checks up to the reset are EXPECTs, so a failure among them cannot leave the folder
  // hidden.
  pf::os::SetDocumentsFolderHidden(true);
  char folder[pf::os::kMaxPath];
  EXPECT_EQ(GetSaveFolder(folder, sizeof(folder)), 0u);
  EXPECT_FALSE(EnsureSaveFolder());
  pf::os::SetDocumentsFolderHidden(false);
}

// ------------------------------------------------------------------- files

TEST_F(SaveFileTest, AFileReadsBackAsTheKindThatWroteIt) {
  // 1001 is 4 * 250 + 1, so the file has a one-byte keystream tail, and as the size is odd that
  // last byte is not in the checksum.
  const std::vector<uint8_t> payload = Payload(1001);
  ASSERT_EQ(WriteSaveFile(1, 4, buffer_.data(), payload.data(), 1001, "caption"), kSaveFileOk);
  EXPECT_EQ(ReadAll(PathOf(1, 4)).size(), 1001u + kSaveFileHeaderBytes);
  EXPECT_FALSE(Exists(PathOf(1, 4) + ".tmp"));

  std::vector<uint8_t> out(1001, 0);
  bool present = false;
  EXPECT_EQ(ReadSaveFile(1, 4, buffer_.data(), out.data(), 1001, &present), kSaveFileOk);
  EXPECT_TRUE(present);
  EXPECT_EQ(out, payload);

  // Read with another size: the length tells, whatever the checksum says.
  for (uint32_t size : {1000u, 1002u, 4u}) {
    // At size 1000 the keystream and the sum would both still agree, because only the uncounted
    // last byte is dropped. The length test alone catches it, and the 0x77 fill shows that the
    // output stays untouched.
    std::vector<uint8_t> other(size, 0x77);
    EXPECT_EQ(ReadSaveFile(1, 4, buffer_.data(), other.data(), size, &present), kSaveFileIoFailure) << size;
    EXPECT_EQ(other, std::vector<uint8_t>(size, 0x77));
  }
}

TEST_F(SaveFileTest, DamagedMissingAndCutFilesLeaveThePayloadAlone) {
  const std::vector<uint8_t> payload = Payload(300);
  ASSERT_EQ(WriteSaveFile(0, 0, buffer_.data(), payload.data(), 300, ""), kSaveFileOk);
  const std::string path = PathOf(0, 0);
  const std::vector<uint8_t> good = ReadAll(path);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;  // empty: no file
    int32_t result;
    bool present;
  };
  std::vector<uint8_t> flipped = good;
  // Byte 299 is the high byte of the last checksum word, so flipping its lowest bit moves the sum
  // by 0x100.
  flipped[kSaveFileHeaderBytes + 299] ^= 0x01;
  std::vector<uint8_t> flippedSeed = good;
  // The seed itself is not summed, but a wrong one changes the keystream, so the payload decodes
  // to other bytes and their sum no longer fits.
  flippedSeed[kSaveFileSeedOffset] ^= 0x80;
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + kSaveFileHeaderBytes);
  std::vector<uint8_t> grown = good;
  grown.push_back(0);
  const Case cases[] = {
      {"a flipped payload byte", flipped, kSaveFileChecksumMismatch, true},
      {"a flipped seed", flippedSeed, kSaveFileChecksumMismatch, true},
      {"a file cut short", cut, kSaveFileIoFailure, true},
      {"the header alone", headerOnly, kSaveFileIoFailure, true},
      {"a file grown", grown, kSaveFileIoFailure, true},
      {"no file", {}, kSaveFileOk, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pf::os::DeleteFile(path.c_str());
    if (!c.file.empty()) WriteAll(path, c.file);
    std::vector<uint8_t> out(300, 0x3C);
    // Starting from the opposite value proves that the call sets the flag in each case. A missing
    // file returns kSaveFileOk, so only this flag tells it from a successful read.
    bool present = !c.present;
    EXPECT_EQ(ReadSaveFile(0, 0, buffer_.data(), out.data(), 300, &present), c.result);
    EXPECT_EQ(present, c.present);
    EXPECT_EQ(out, std::vector<uint8_t>(300, 0x3C));
  }
}

TEST_F(SaveFileTest, KindTenAndTheFixedClockGiveTheirFiles) {
  // The clock is held still so that both writes below carry the same stamp and can differ only
  // through their seeds.
  pf::testkit::Clock::SetMode(pf::ClockMode::kManual);
  ASSERT_TRUE(pf::testkit::Clock::FixDate(2026, 3, 4, 5, 6, 7));
  const std::vector<uint8_t> payload = Payload(104830);
  ASSERT_EQ(WriteSaveFile(2, -1, buffer_.data(), payload.data(), 104830, "same"), kSaveFileOk);
  const std::vector<uint8_t> first = ReadAll(PathOf(2, -1));
  // 104830 payload bytes plus a header of 1036 give 105866.
  ASSERT_EQ(first.size(), 105866u);
  ASSERT_EQ(WriteSaveFile(2, -1, buffer_.data(), payload.data(), 104830, "same"), kSaveFileOk);
  const std::vector<uint8_t> second = ReadAll(PathOf(2, -1));
  // The pinned time is process-wide state, so it is undone before the comparisons, where a failed
  // ASSERT would leave the test early.
  pf::os::SetFixedSystemTime(0);
  pf::testkit::Clock::SetMode(pf::ClockMode::kReal);
  ASSERT_EQ(second.size(), first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.begin() + kSaveFileSeedOffset, second.begin()));
  // Each write takes a fresh seed from the shared generator, so equal content still gives
  // different stored payload bytes. That is why only the bytes before the seed are compared for
  // equality.
  EXPECT_NE(U16At(first, kSaveFileSeedOffset), U16At(second, kSaveFileSeedOffset));
  // The stamp is the pinned UTC time.
  pf::os::SystemTime pinned{2026, 3, 0, 4, 5, 6, 7, 0};
  pf::os::FileTime expected = 0;
  ASSERT_TRUE(pf::os::SystemTimeToFileTime(pinned, &expected));
  uint64_t stamp = 0;
  std::memcpy(&stamp, first.data(), 8);
  EXPECT_EQ(stamp, expected);
}

TEST_F(SaveFileTest, AWriteThatFailsHalfWayLeavesTheOldFile) {
  const std::vector<uint8_t> old = Payload(20000, 1);
  ASSERT_EQ(WriteSaveFile(1, 3, buffer_.data(), old.data(), 20000, "old"), kSaveFileOk);
  const std::vector<uint8_t> before = ReadAll(PathOf(1, 3));

  // The file-size limit cuts the write after 8,000 bytes.
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with an error that WriteSaveFile can report.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = previous;
  // Only the soft limit is lowered; the hard one stays, so the process may raise the soft limit
  // again afterwards. The whole file would need 20000 + 1036 = 21036 bytes.
  limited.rlim_cur = 8000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::vector<uint8_t> fresh = Payload(20000, 2);
  const int32_t result = WriteSaveFile(1, 3, buffer_.data(), fresh.data(), 20000, "new");
  // The limit covers every file the process writes, so it is lifted before any check can report a
  // failure.
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(result, kSaveFileIoFailure);
  // The old file has to survive byte for byte, and the unfinished .tmp file must be gone as well.
  EXPECT_EQ(ReadAll(PathOf(1, 3)), before);
  EXPECT_FALSE(Exists(PathOf(1, 3) + ".tmp"));
}

TEST_F(SaveFileTest, AReadOnlyFileIsReplaced) {
  const std::vector<uint8_t> payload = Payload(40);
  ASSERT_EQ(WriteSaveFile(3, 9, buffer_.data(), payload.data(), 40, "a"), kSaveFileOk);
  // The attribute would stop a plain overwrite of the file, yet the next save must still go
  // through and its content must be what is read back.
  ASSERT_TRUE(pf::os::SetFileAttributes(PathOf(3, 9).c_str(), pf::os::kAttributeReadOnly));
  const std::vector<uint8_t> next = Payload(40, 9);
  ASSERT_EQ(WriteSaveFile(3, 9, buffer_.data(), next.data(), 40, "b"), kSaveFileOk);
  std::vector<uint8_t> out(40);
  bool present = false;
  ASSERT_EQ(ReadSaveFile(3, 9, buffer_.data(), out.data(), 40, &present), kSaveFileOk);
  EXPECT_EQ(out, next);
  // A kind without a file name writes nothing.
  EXPECT_EQ(WriteSaveFile(4, 0, buffer_.data(), next.data(), 40, "b"), kSaveFileIoFailure);
}

// ------------------------------------------------------------------- slots

TEST_F(SaveFileTest, RealmCaptionsGiveTheirWords) {
  struct Case {
    const char* caption;
    const char* name;
    int32_t year, month, counter, rank, mode, level;
  };
  // S523 is rank 0 and S532 rank 9, B46 is mode 0 and B45 mode 1, S14 is level 0 and S423 level 5.
  // Words that match no row give 10, 4 and 6, one past the valid numbers. In the last case the
  // year stops at nine digits, and everything after it falls back to its default.
  const Case cases[] = {
      {"Liu 1190/ 1(1) S523 B46 S14", "Liu", 1190, 1, 1, 0, 0, 0},
      {"Cao 201/12(36) S532 B45 S423", "Cao", 201, 12, 36, 9, 1, 5},
      {"Sun 201/12(36) S522 B44 S19", "Sun", 201, 12, 36, 10, 4, 6},
      {"Zhou", "Zhou", 0, 0, 0, 10, 4, 6},
      {"", "", 0, 0, 0, 10, 4, 6},
      {"Ma 99999999999999/99999(99999999999) S523 B46 S14", "Ma", 999999999, 0, 0, 10, 4, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    std::vector<uint8_t> header(kSaveFilePrefixBytes, 0);
    header[0] = 0x44;
    std::memcpy(header.data() + kSaveFileCaptionOffset, c.caption, std::strlen(c.caption));
    SaveSlotInfo info{};
    char name[kSaveSlotNameBytes];
    // The fill leaves no zero in the buffer, so the name reads correctly only if the parser writes
    // its own terminator.
    std::memset(name, 'z', sizeof(name));
    ParseSaveCaption(1, header.data(), kSaveFilePrefixBytes, &info, name);
    EXPECT_EQ(info.timeLow, 0x44u);
    EXPECT_STREQ(info.name, c.name);
    // The slot points into the caller's buffer and holds no copy, so that buffer must outlive the
    // slot info.
    EXPECT_EQ(info.name, name);
    EXPECT_EQ(info.year, c.year);
    EXPECT_EQ(info.month, c.month);
    EXPECT_EQ(info.monthCounter, c.counter);
    EXPECT_EQ(info.rank, c.rank);
    EXPECT_EQ(info.mode, c.mode);
    EXPECT_EQ(info.level, c.level);
  }
}

TEST_F(SaveFileTest, LongCaptionsAndShortHeadersStayInBounds) {
  // The caption has neither a space nor a zero, so only the size of the name buffer can end the
  // name: 127 characters and a terminator.
  std::vector<uint8_t> header(kSaveFilePrefixBytes, 'w');  // no terminator anywhere
  SaveSlotInfo info{};
  char name[kSaveSlotNameBytes];
  ParseSaveCaption(1, header.data(), kSaveFilePrefixBytes, &info, name);
  EXPECT_EQ(std::strlen(name), 127u);
  ParseSaveCaption(5, header.data(), kSaveFilePrefixBytes, &info, name);
  EXPECT_EQ(std::strlen(name), 127u);
  EXPECT_EQ(info.name, name);

  // The slot is first made to look used. A header one byte short must then clear it completely, to
  // not present, index -1 and an empty name, so stale values cannot survive.
  info.present = 1;
  info.slotIndex = 4;
  ParseSaveCaption(3, header.data(), kSaveFilePrefixBytes - 1, &info, name);
  EXPECT_EQ(info.present, 0);
  EXPECT_EQ(info.slotIndex, -1);
  EXPECT_STREQ(info.name, "");
}

TEST_F(SaveFileTest, AScanFindsTheSlotsThatHaveFiles) {
  const std::vector<uint8_t> payload = Payload(16);
  ASSERT_EQ(WriteSaveFile(1, 3, buffer_.data(), payload.data(), 16, "Liu 1190/ 2(2) S524 B45 S15"), kSaveFileOk);
  ASSERT_EQ(WriteSaveFile(1, 29, buffer_.data(), payload.data(), 16, "Cao 1191/ 2(14) S523 B46 S16"), kSaveFileOk);
  // The table starts zeroed, yet empty slots must end with index -1, so the scan has to write the
  // slots without files too.
  SaveSlotTable table{};
  ScanSaveSlots(1, &table);
  for (int32_t i = 0; i < kSaveSlotCount; ++i) {
    SCOPED_TRACE(i);
    const bool expected = i == 3 || i == 29;
    EXPECT_EQ(table.slots[i].present, expected ? 1 : 0);
    EXPECT_EQ(table.slots[i].slotIndex, expected ? i : -1);
  }
  EXPECT_STREQ(table.slots[3].name, "Liu");
  EXPECT_EQ(table.slots[3].rank, 1);
  EXPECT_EQ(table.slots[3].mode, 1);
  EXPECT_EQ(table.slots[29].level, 2);
  // File times count 100 ns units from 1601, so a present-day stamp always reaches into the high
  // word.
  EXPECT_NE(table.slots[3].timeHigh, 0u);

  // The quick save shows in slot 0 alone.
  ASSERT_EQ(WriteSaveFile(2, -1, buffer_.data(), payload.data(), 16, "Sun 1192/ 3(27) S525 B46 S17"), kSaveFileOk);
  // The same table is used again, so slots 3 and 29 from the scan before must be cleared by this
  // one.
  ScanSaveSlots(2, &table);
  EXPECT_EQ(table.slots[0].present, 1);
  EXPECT_EQ(table.slots[0].slotIndex, 0);
  EXPECT_STREQ(table.slots[0].name, "Sun");
  for (int32_t i = 1; i < kSaveSlotCount; ++i) EXPECT_EQ(table.slots[i].present, 0) << i;
}

}  // namespace

namespace {

// A slot header is read only from a file long enough to be a save: a cut
// file is refused with its own result and shows as an empty slot, its
// header buffer all zeros; a file of exactly the header's length (an empty
// payload) is a save.
TEST_F(SaveFileTest, HeaderReadsRefuseFilesTooShortToBeSaves) {
  const std::vector<uint8_t> payload = Payload(16);
  ASSERT_EQ(WriteSaveFile(1, 6, buffer_.data(), payload.data(), 16, "Liu 1190/ 1(1) S523 B46 S14"), kSaveFileOk);
  const std::vector<uint8_t> whole = ReadAll(PathOf(1, 6));
  struct Case {
    size_t length;  // bytes of the valid file kept; 0 with `none`: no file
    bool none;
    SAVE_HEADER_READ_ID result;
  };
  // A missing file and an empty one give different results. kSaveFilePrefixBytes would fill the
  // header buffer but is still too short, because the limit is the full header.
  const Case cases[] = {
      {0, true, SAVE_HEADER_NO_FILE},
      {0, false, SAVE_HEADER_TOO_SHORT},
      {8, false, SAVE_HEADER_TOO_SHORT},
      {kSaveFilePrefixBytes, false, SAVE_HEADER_TOO_SHORT},
      {kSaveFileHeaderBytes - 1, false, SAVE_HEADER_TOO_SHORT},
      {kSaveFileHeaderBytes, false, SAVE_HEADER_READ_OK},
      {whole.size(), false, SAVE_HEADER_READ_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << (c.none ? " no file" : ""));
    pf::os::DeleteFile(PathOf(1, 6).c_str());
    // Each cut keeps the start of a valid file, so length alone decides. With the header's length
    // the 16 payload bytes are gone, yet the read succeeds: it checks neither the payload nor its
    // sum.
    if (!c.none) WriteAll(PathOf(1, 6), std::vector<uint8_t>(whole.begin(), whole.begin() + c.length));
    // The fill shows that a refused read zeroes the buffer instead of leaving old or partly read
    // bytes in it.
    std::vector<uint8_t> header(kSaveFilePrefixBytes, 0xCD);
    EXPECT_EQ(ReadSaveHeader(1, 6, header.data()), c.result);
    if (c.result == SAVE_HEADER_READ_OK) {
      EXPECT_TRUE(std::equal(header.begin(), header.end(), whole.begin()));
    } else {
      EXPECT_EQ(header, std::vector<uint8_t>(kSaveFilePrefixBytes, 0));
    }
    SaveSlotTable table{};
    ScanSaveSlots(1, &table);
    EXPECT_EQ(table.slots[6].present, c.result == SAVE_HEADER_READ_OK ? 1 : 0);
    EXPECT_EQ(table.slots[6].slotIndex, c.result == SAVE_HEADER_READ_OK ? 6 : -1);
    EXPECT_STREQ(table.slots[6].name, c.result == SAVE_HEADER_READ_OK ? "Liu" : "");
  }
}

// Without the text tables every word row is the empty text; a caption that
// lacks its words must still match none of them.
TEST_F(SaveFileTest, MissingCaptionWordsMatchNoEmptyRow) {
  // A search for an empty text succeeds in any string, so empty rows must be skipped; otherwise
  // this caption would take a row's number in place of the no-match values 10, 4 and 6.
  UnloadTextTables();
  std::vector<uint8_t> header(kSaveFilePrefixBytes, 0);
  std::memcpy(header.data() + kSaveFileCaptionOffset, "Zhou", 4);
  SaveSlotInfo info{};
  char name[kSaveSlotNameBytes];
  ParseSaveCaption(1, header.data(), kSaveFilePrefixBytes, &info, name);
  EXPECT_STREQ(info.name, "Zhou");
  EXPECT_EQ(info.rank, 10);
  EXPECT_EQ(info.mode, 4);
  EXPECT_EQ(info.level, 6);
}

}  // namespace
