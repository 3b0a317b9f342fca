// The additional-content files' operating-system open, checker and
// one-shot reader, over the real file device.

#include "game/data/dlc/dlc_file_readers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pf/os/file.h"
#include "tests/game/data/archive/archive_fixture.h"

namespace {

// Has a leading "./" that the name passed to WriteGameFile lacks, yet both must reach the same
// file, so change the two together.
constexpr const char* kPackFile = "./RES/D00100T.bin";

// Each test gets a fresh pack file on disk and a cleared error byte.
class DlcFileReadersTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    // The offsets and sizes in kReadCases are worked out against this length of 1000.
    file_ = MixedBytes(1000);
    ASSERT_TRUE(WriteGameFile("RES/D00100T.bin", file_));
    // The error byte is read through free functions and outlives a single reader, so it is cleared
    // before and after each test to keep one test's failure from showing up in the next.
    ClearDlcReadError();
  }
  void TearDown() override { ClearDlcReadError(); }
  Bytes file_;
};

TEST_F(DlcFileReadersTest, OpenFileForReadTakesEitherSeparator) {
  for (const char* path : {kPackFile, ".\\RES\\D00100T.bin"}) {
    pf::os::CFile* file = OpenFileForRead(path);
    ASSERT_NE(file, nullptr) << path;
    uint64_t size = 0;
    EXPECT_TRUE(file->Size(&size));
    EXPECT_EQ(size, 1000u);
    // The caller owns the file OpenFileForRead returns and has to delete it.
    delete file;
  }
  EXPECT_EQ(OpenFileForRead("./RES/D00101T.bin"), nullptr);
  EXPECT_EQ(OpenFileForRead(nullptr), nullptr);
}

TEST_F(DlcFileReadersTest, CheckerSizesWithOneOpenAndForgetsOnANewPath) {
  CWINDlcChecker checker;
  checker.SetPath(kPackFile);
  EXPECT_EQ(checker.GetSize(), 0u) << "nothing is known before Exists";
  EXPECT_TRUE(checker.Exists());
  EXPECT_EQ(checker.GetSize(), 1000u);
  checker.SetPath("./RES/D00101T.bin");
  EXPECT_EQ(checker.GetSize(), 0u);
  EXPECT_FALSE(checker.Exists());
  checker.SetPath(nullptr);
  EXPECT_FALSE(checker.Exists());
  EXPECT_EQ(GetDlcReadError(), 0) << "only the reader marks failures";
}

struct ReadCase {
  const char* what;
  uint64_t position;
  uint64_t size;
  bool read;
  // Looked at only when `read` is true; the failing rows leave it 0.
  uint64_t expectedBytes;  // from `position`
};

// Size 0 stands for the length of the whole file, not for what is left after `position`. From
// position 200 it asks for 1000 bytes where 800 remain, so the read fails, while 900 + 100 = 1000
// just fits.
const ReadCase kReadCases[] = {
    {"size 0 reads the whole file", 0, 0, true, 1000},
    {"a size past the file reads only the file", 0, 5000, true, 1000},
    {"inner range", 100, 200, true, 200},
    {"range ending at the end", 900, 100, true, 100},
    {"size 0 from inside runs short", 200, 0, false, 0},
    {"position past the end", 1001, 1, false, 0},
};

TEST_F(DlcFileReadersTest, ReaderReadsOnceAndClosesAfterEveryRead) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.what);
    ClearDlcReadError();
    CWINDlcReader reader;
    reader.SetPath(kPackFile, false);
    // Longer than the file, so that out[expectedBytes] is still inside the buffer after a full
    // read of 1000. The 0xEE filler shows whether the reader wrote beyond the range.
    Bytes out(1200, 0xEE);
    EXPECT_EQ(reader.Read(out.data(), c.position, c.size), c.read);
    EXPECT_EQ(reader.GetOpenCount(), 1u) << "no retry";
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.GetCurrentPosition(), 0u);
    EXPECT_EQ(GetDlcReadError(), c.read ? 0 : 1);
    if (c.read) {
      EXPECT_EQ(std::memcmp(out.data(), file_.data() + c.position, c.expectedBytes), 0);
      EXPECT_EQ(out[c.expectedBytes], 0xEE) << "read past the asked range";
    }
  }
}

TEST_F(DlcFileReadersTest, ReaderOpensAnewForEveryRead) {
  CWINDlcReader reader;
  reader.SetPath(kPackFile, false);
  Bytes out(1000);
  ASSERT_TRUE(reader.ReadAll(out.data()));
  EXPECT_EQ(out, file_);
  // The file changes between two reads: the second sees the new bytes.
  const Bytes shorter = MixedBytes(10, 7);
  ASSERT_TRUE(WriteGameFile("RES/D00100T.bin", shorter));
  Bytes again(10);
  ASSERT_TRUE(reader.ReadAll(again.data()));
  EXPECT_EQ(again, shorter);
  // The request size follows the latest read: 10 for the shorter file, no longer 1000.
  EXPECT_EQ(reader.GetRequestSize(), 10u);
  EXPECT_EQ(reader.GetOpenCount(), 2u);
  // A handle left open is closed before the next open.
  ASSERT_TRUE(reader.Open());
  EXPECT_TRUE(reader.Open());
  // Two ReadAll calls and two Open calls make four; the second Open counts although the reader was
  // already open.
  EXPECT_EQ(reader.GetOpenCount(), 4u);
  reader.Close();
  EXPECT_EQ(GetDlcReadError(), 0);
}

TEST_F(DlcFileReadersTest, FailuresSetTheErrorByte) {
  Bytes out(16);
  CWINDlcReader missing;
  missing.SetPath("./RES/D00101T.bin", false);
  EXPECT_FALSE(missing.Read(out.data(), 0, 0));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(GetDlcReadError(), 1);
  // Cleared between the steps, since a byte left at 1 would let the next check pass without a new
  // failure.
  ClearDlcReadError();
  EXPECT_FALSE(missing.Open());
  EXPECT_EQ(GetDlcReadError(), 1);
  ClearDlcReadError();

  CWINDlcReader noBuffer;
  noBuffer.SetPath(kPackFile, false);
  EXPECT_FALSE(noBuffer.Read(nullptr, 0, 0));
  EXPECT_EQ(GetDlcReadError(), 1);
  ClearDlcReadError();

  // This reader never gets a SetPath call, so the read has to fail on the absent path alone.
  CWINDlcReader noPath;
  EXPECT_FALSE(noPath.ReadAll(out.data()));
  EXPECT_EQ(GetDlcReadError(), 1);
}

}  // namespace
