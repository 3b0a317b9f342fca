// CFileReader and CFileChecker over the real file device.

#include "game/data/archive/file_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "game/data/archive/file_checker.h"
#include "tests/game/data/archive/archive_fixture.h"

namespace {

// Runs single readers and checkers against a 1000-byte file that is written before each test,
// judging them by their results and by the open count, which shows whether a reader tried again,
// gave up or never started. Read buffers are filled with a marker or compared in full, so stray or
// missing bytes show. The failing backend, the stop flag and the quit hook live outside the reader
// and would affect later reads, so the tests that set them put them back before they end.
class FileReaderTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    file_ = MixedBytes(1000);
    ASSERT_TRUE(WriteGameFile("plain.bin", file_));
  }
  Bytes file_;
};

struct RangeCase {
  const char* what;
  uint64_t position;
  uint64_t size;
  bool read;
  // Also the index of the first byte that must stay untouched in the 1200-byte output, so it has
  // to stay below 1200.
  uint64_t expectedBytes;  // from `position`
};

// Size 0 and an oversized request both become the file's full 1000 bytes, not what is left after
// the position. Position 200 with size 0 therefore asks for 200 to 1200 and fails, and position 1
// with size 5000 misses by a single byte.
const RangeCase kRangeCases[] = {
    {"size 0 reads the whole file", 0, 0, true, 1000},
    {"size past the file is cut to the file", 0, 5000, true, 1000},
    {"inner range", 100, 200, true, 200},
    {"range ending at the end", 900, 100, true, 100},
    {"size 0 from inside runs past the end", 200, 0, false, 0},
    {"cut size from inside runs past the end", 1, 5000, false, 0},
    {"position past the end", 1001, 1, false, 0},
};

TEST_F(FileReaderTest, ReadsExactRangesAndRefusesImpossibleOnesAtOnce) {
  for (const RangeCase& c : kRangeCases) {
    SCOPED_TRACE(c.what);
    CFileReader reader;
    reader.SetPath("plain.bin", false);
    // The 200 bytes beyond the file's length keep a marker to check even after a whole read.
    Bytes out(1200, 0xEE);
    EXPECT_EQ(reader.Read(out.data(), c.position, c.size), c.read);
    // An impossible range is not retried: the file was opened once.
    EXPECT_EQ(reader.GetOpenCount(), 1u);
    if (c.read) {
      EXPECT_EQ(std::memcmp(out.data(), file_.data() + c.position, c.expectedBytes), 0);
      EXPECT_EQ(out[c.expectedBytes], 0xEE) << "read past the asked range";
      EXPECT_EQ(reader.GetCurrentPosition(), c.position + c.expectedBytes);
    }
  }
}

TEST_F(FileReaderTest, KeepsTheFileOpenAcrossReadsAndWholeReadsStayWhole) {
  CFileReader reader;
  reader.SetPath("plain.bin", false);
  Bytes part(10);
  ASSERT_TRUE(reader.Read(part.data(), 40, 10));
  Bytes whole(1000);
  // The first read left the position at 50, so ReadAll has to go back to 0 on the file that is
  // already open.
  ASSERT_TRUE(reader.ReadAll(whole.data()));
  EXPECT_EQ(whole, file_);
  EXPECT_EQ(reader.GetOpenCount(), 1u);
  EXPECT_TRUE(reader.IsOpen());
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.GetCurrentPosition(), 0u);
}

// The device has 10 file records: readers made for one read each (as the
// additional-content reads are) must give their file back as they go.
TEST_F(FileReaderTest, AReaderGoingOutOfScopeGivesItsFileBack) {
  // If readers kept their files, ten of them would use up the records and the eleventh, i = 10,
  // could not open.
  for (int32_t i = 0; i < 25; ++i) {
    CFileReader reader;
    reader.SetPath("plain.bin", false);
    Bytes part(10);
    ASSERT_TRUE(reader.Read(part.data(), 10 * i, 10)) << "read " << i;
  }
  // A reader that never opened its file has nothing to give back.
  { const CFileReader idle; }
  CFileReader last;
  last.SetPath("plain.bin", false);
  Bytes whole(1000);
  EXPECT_TRUE(last.ReadAll(whole.data()));
}

TEST_F(FileReaderTest, MissingFileFailsWithoutRetrying) {
  CFileReader reader;
  reader.SetPath("missing.bin", false);
  Bytes out(10);
  EXPECT_FALSE(reader.Read(out.data(), 0, 0));
  // Failed opens count too: the total is 1 although nothing is open.
  EXPECT_EQ(reader.GetOpenCount(), 1u);
  EXPECT_FALSE(reader.IsOpen());

  CFileReader empty;
  empty.SetPath(nullptr, false);
  EXPECT_FALSE(empty.Read(out.data(), 0, 0));
  // A null path is turned down before any open is tried.
  EXPECT_EQ(empty.GetOpenCount(), 0u);
}

TEST_F(FileReaderTest, PathIsCutTo259Characters) {
  CFileReader reader;
  std::string longPath(400, 'a');
  reader.SetPath(longPath.c_str(), true);
  EXPECT_EQ(std::strlen(reader.GetPath()), 259u);
  EXPECT_TRUE(reader.GetAnnounce());
  EXPECT_FALSE(reader.IsOpen());
}

struct FlakyCase {
  int32_t failures;
  bool read;
};

TEST_F(FileReaderTest, RetriesTransientFailuresABoundedNumberOfTimes) {
  FlakyBackend backend;
  ASSERT_EQ(device()->SetBackend(&backend), 0);
  // With kReadAttempts - 1 failures the last attempt still succeeds; one failure more uses them
  // all up.
  const FlakyCase cases[] = {{0, true}, {1, true}, {CFileReader::kReadAttempts - 1, true},
                             {CFileReader::kReadAttempts, false}, {1000, false}};
  for (const FlakyCase& c : cases) {
    SCOPED_TRACE(c.failures);
    // Set anew for each case, because a read that gives up early leaves failures unspent, as with
    // 1000.
    backend.failReads.store(c.failures);
    CFileReader reader;
    reader.SetPath("plain.bin", false);
    Bytes out(1000);
    EXPECT_EQ(reader.Read(out.data(), 0, 0), c.read);
    if (c.read) {
      EXPECT_EQ(out, file_);
    }
    EXPECT_LE(reader.GetOpenCount(), static_cast<uint32_t>(CFileReader::kReadAttempts));
    reader.Close();
  }
  backend.failReads.store(0);
  // The backend is a local, so the device must let go of it before the test returns.
  ASSERT_EQ(device()->SetBackend(nullptr), 0);
}

TEST_F(FileReaderTest, GivesUpOnAStopOrAQuit) {
  CFileReader reader;
  reader.SetPath("plain.bin", false);
  Bytes out(1000);
  GetBackReader(1).stop.store(1);
  EXPECT_FALSE(reader.Read(out.data(), 0, 0));
  // The stop is seen before the first open, unlike the quit below, which lets one attempt through.
  EXPECT_EQ(reader.GetOpenCount(), 0u);
  GetBackReader(1).stop.store(0);

  FlakyBackend backend;
  ASSERT_EQ(device()->SetBackend(&backend), 0);
  // One failure alone would be overcome by a retry, so the false result below comes from the quit.
  backend.failReads.store(1);
  archiveServices_->quitRequested = [] { return true; };
  EXPECT_FALSE(reader.Read(out.data(), 0, 0));
  EXPECT_EQ(reader.GetOpenCount(), 1u) << "a quit ends the retries";
  archiveServices_->quitRequested = nullptr;
  reader.Close();
  backend.failReads.store(0);
  ASSERT_EQ(device()->SetBackend(nullptr), 0);
}

std::atomic<int32_t> g_readsInProgress{0};
std::atomic<int32_t> g_announced{0};

TEST_F(FileReaderTest, AnnouncingReaderCountsItsReadsInProgress) {
  g_readsInProgress = 0;
  g_announced = 0;
  archiveServices_->fileReadAnnounce = [](int32_t delta) {
    // A start and its end must cancel out here, while the line below counts starts only.
    g_readsInProgress += delta;
    if (delta > 0) ++g_announced;
  };
  CFileReader quiet;
  quiet.SetPath("plain.bin", false);
  CFileReader loud;
  loud.SetPath("plain.bin", true);
  Bytes out(1000);
  ASSERT_TRUE(quiet.ReadAll(out.data()));
  EXPECT_EQ(g_announced.load(), 0);
  ASSERT_TRUE(loud.ReadAll(out.data()));
  // Size 0 from 500 asks for 500 to 1500 and fails, yet the read must still be announced and
  // ended.
  EXPECT_FALSE(loud.Read(out.data(), 500, 0));
  EXPECT_EQ(g_announced.load(), 2);
  EXPECT_EQ(g_readsInProgress.load(), 0) << "every announced read is ended, failed or not";
}

TEST_F(FileReaderTest, CheckerAnswersExistenceAndSize) {
  CFileChecker checker;
  checker.SetPath("plain.bin");
  EXPECT_TRUE(checker.Exists());
  EXPECT_EQ(checker.GetSize(), 1000u);
  // The checker is reused, so the size of the earlier path must not carry over.
  checker.SetPath("missing.bin");
  EXPECT_FALSE(checker.Exists());
  EXPECT_EQ(checker.GetSize(), 0u);
  checker.SetPath(nullptr);
  EXPECT_FALSE(checker.Exists());
  EXPECT_EQ(checker.GetSize(), 0u);
}

}  // namespace
