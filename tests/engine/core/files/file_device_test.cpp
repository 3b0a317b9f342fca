// Opening, reading, writing, seeking and closing through handles.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/core/files/device_fixture.h"
#include "tests/engine/core/files/gated_file_backend.h"

namespace hxgl {
namespace {

// Each test starts with the 1000-byte pattern on disk as d.bin, reached as G:/d.bin, and keeps a
// copy in data_ to compare reads against.
class DeviceTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    data_ = Pattern(1000);
    ASSERT_TRUE(WriteGameFile("d.bin", data_));
  }

  // Opens d.bin with priority 2. A failed open is recorded without ending the test, so the caller
  // goes on with whatever handle Open left.
  uint64_t OpenData(int32_t flags = kOpenRead) {
    uint64_t handle = 0;
    EXPECT_EQ(device_->Open("G:/d.bin", flags, 2, &handle), 0);
    return handle;
  }

  std::string data_;
};

TEST_F(DeviceTest, ReadIsCutAtTheEndOfTheFile) {
  const uint64_t handle = OpenData();
  std::vector<char> buffer(100, '\x55');
  uint64_t done = 0;
  // Only 10 of the 100 bytes asked for lie between 990 and 1000. The buffer is filled with 0x55
  // beforehand, so an untouched buffer[10] shows that nothing was stored past the cut.
  ASSERT_EQ(device_->ReadAt(handle, 990, buffer.data(), 100, &done), 0);
  EXPECT_EQ(done, 10u);
  EXPECT_EQ(std::string(buffer.data(), 10), data_.substr(990));
  EXPECT_EQ(buffer[10], '\x55');
  // ReadAt also moves the stream's position: 990 plus the 10 bytes read gives 1000, which is where
  // the next Read starts.
  EXPECT_EQ(device_->Tell(handle), 1000u);
  // At the end, and beyond it, nothing is read and nothing fails.
  EXPECT_EQ(device_->Read(handle, buffer.data(), 100, &done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(device_->ReadAt(handle, 5000, buffer.data(), 100, &done), 0);
  EXPECT_EQ(done, 0u);
}

TEST_F(DeviceTest, SequentialReadsFollowThePosition) {
  const uint64_t handle = OpenData();
  std::string read(1000, '\0');
  uint64_t done = 0;
  ASSERT_EQ(device_->Read(handle, read.data(), 600, &done), 0);
  // From position 600 only 400 bytes remain. The request is 200 bytes longer than what is left of
  // the string too, so the test relies on the device cutting it.
  ASSERT_EQ(device_->Read(handle, read.data() + 600, 600, &done), 0);
  EXPECT_EQ(done, 400u);
  EXPECT_EQ(read, data_);
}

TEST_F(DeviceTest, SeekClampsToTheFile) {
  const uint64_t handle = OpenData();
  struct Case {
    int64_t offset;
    int32_t origin;
    int32_t result;
    uint64_t position;
  };
  // The rows run in order on one handle, because a kSeekCurrent row counts from where the row
  // before it stopped: -20 from 990 gives 970, and INT64_MAX from 970 must clamp to 1000 instead
  // of overflowing. The last row uses an origin that the device refuses.
  const Case cases[] = {
      {-5, kSeekBegin, 0, 0},        {10, kSeekEnd, 0, 1000},         {-10, kSeekEnd, 0, 990},
      {-20, kSeekCurrent, 0, 970},   {INT64_MAX, kSeekCurrent, 0, 1000}, {INT64_MIN, kSeekEnd, 0, 0},
      {1, 3, kFileBadArgument, 0},
  };
  for (const Case& c : cases) {
    uint64_t position = 0;
    EXPECT_EQ(device_->Seek(handle, c.offset, c.origin, &position), c.result) << c.offset;
    if (c.result == 0) {
      EXPECT_EQ(position, c.position) << c.offset;
      EXPECT_EQ(device_->Tell(handle), c.position);
    }
  }
}

TEST_F(DeviceTest, EleventhOpenFindsNoRecord) {
  std::vector<uint64_t> handles;
  // Ten open handles use up the records of this fixture's device. The eleventh open fails and
  // leaves the handle 0, and closing any one of the ten, here the fourth, makes room again.
  for (int i = 0; i < 10; ++i) handles.push_back(OpenData());
  uint64_t handle = 0;
  EXPECT_EQ(device_->Open("G:/d.bin", kOpenRead, 2, &handle), kFileNoRecord);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(device_->Close(&handles[3]), 0);
  EXPECT_EQ(handles[3], 0u);
  EXPECT_EQ(device_->Open("G:/d.bin", kOpenRead, 2, &handle), 0);
}

TEST_F(DeviceTest, StaleHandlesStayRefusedWhenTheirRecordIsReused) {
  uint64_t first = OpenData();
  // Close zeroes the variable it is given, so the old value is saved first.
  const uint64_t stale = first;
  ASSERT_EQ(device_->Close(&first), 0);
  // Many reuses of the same record: a short generation would repeat.
  for (int i = 0; i < 100; ++i) {
    uint64_t again = OpenData();
    ASSERT_NE(again, stale);
    // The low 16 bits stay equal because the same record is handed out again; the bits above them
    // must differ, or the stale handle would reach the new stream.
    EXPECT_EQ(again & 0xFFFF, stale & 0xFFFF);
    char byte = 0;
    uint64_t done = 0;
    EXPECT_EQ(device_->Read(stale, &byte, 1, &done), kFileStaleHandle);
    // These three calls return plain values, not error codes, so a stale handle gives fixed
    // answers: state 0, position 0 and priority 2.
    EXPECT_EQ(device_->GetState(stale), 0);
    EXPECT_EQ(device_->Tell(stale), 0u);
    EXPECT_EQ(device_->GetPriority(stale), 2);
    uint64_t copy = stale;
    EXPECT_EQ(device_->Close(&copy), kFileStaleHandle);
    ASSERT_EQ(device_->Close(&again), 0);
  }
  EXPECT_EQ(device_->GetState(0), 0);
  // A handle that no open returned, with low bits 9 and every higher bit set, has state 0 just
  // like handle 0.
  EXPECT_EQ(device_->GetState(0xFFFFFFFFFFFF0009ull), 0);
}

TEST_F(DeviceTest, AccessRules) {
  uint64_t handle = 0;
  // Flags with neither read nor write are refused as a bad argument, while priorities 8 and -1
  // fail with kFileIoFailure. Priority 7 is accepted further down.
  EXPECT_EQ(device_->Open("G:/d.bin", 0, 2, &handle), kFileBadArgument);
  EXPECT_EQ(device_->Open("G:/d.bin", kOpenRead, 8, &handle), kFileIoFailure);
  EXPECT_EQ(device_->Open("G:/d.bin", kOpenRead, -1, &handle), kFileIoFailure);
  EXPECT_EQ(device_->Open("G:/none.bin", kOpenRead, 2, &handle), kFileOsError);
  EXPECT_EQ(device_->Open(nullptr, kOpenRead, 2, &handle), kFileBadArgument);

  const uint64_t reader = OpenData();
  uint64_t done = 0;
  EXPECT_EQ(device_->Write(reader, "x", 1, &done), kFileWriteNotAllowed);
  EXPECT_EQ(device_->SetPriority(reader, 9), kFileIoFailure);
  // The refused value 9 must leave the earlier priority in place.
  EXPECT_EQ(device_->GetPriority(reader), 2);
  EXPECT_EQ(device_->SetPriority(reader, 7), 0);
  EXPECT_EQ(device_->GetPriority(reader), 7);

  uint64_t writer = 0;
  ASSERT_EQ(device_->Open("G:/w.bin", kOpenWrite | kOpenCreate, 2, &writer), 0);
  char byte = 0;
  // The two directions fail differently: writing to a read-only stream gives kFileWriteNotAllowed,
  // reading from a write-only one gives kFileAccessMode.
  EXPECT_EQ(device_->Read(writer, &byte, 1, &done), kFileAccessMode);
}

TEST_F(DeviceTest, WrittenFilesReadBack) {
  const std::string text = Pattern(3000);
  uint64_t writer = 0;
  // The part `sub/..` is resolved away, so GetFileInfo below reports G:/w.bin.
  ASSERT_EQ(device_->Open("G:/sub/../w.bin", kOpenWrite | kOpenCreate, 2, &writer), kFileOk);
  uint64_t done = 0;
  ASSERT_EQ(device_->Write(writer, text.data(), text.size(), &done), 0);
  EXPECT_EQ(done, text.size());
  EXPECT_EQ(device_->Tell(writer), text.size());
  FileInfo info{};
  // The size must already include the written bytes while the writer is still open.
  ASSERT_EQ(device_->GetFileInfo(writer, &info), 0);
  EXPECT_EQ(info.size, text.size());
  EXPECT_STREQ(info.path, "G:/w.bin");
  ASSERT_EQ(device_->Close(&writer), 0);

  // Create-or-open keeps what is there; plain create truncates.
  ASSERT_EQ(device_->Open("G:/w.bin", kOpenReadWrite | kOpenCreate | kOpenKeepExisting, 2, &writer), 0);
  ASSERT_EQ(device_->GetFileInfo(writer, &info), 0);
  EXPECT_EQ(info.size, text.size());
  std::string back(text.size(), '\0');
  // A newly opened stream starts at position 0 even when it keeps existing content, so one Read
  // returns the whole text.
  ASSERT_EQ(device_->Read(writer, back.data(), back.size(), &done), 0);
  EXPECT_EQ(back, text);
  ASSERT_EQ(device_->Close(&writer), 0);
  ASSERT_EQ(device_->Open("G:/w.bin", kOpenWrite | kOpenCreate, 2, &writer), 0);
  ASSERT_EQ(device_->GetFileInfo(writer, &info), 0);
  EXPECT_EQ(info.size, 0u);
  ASSERT_EQ(device_->Close(&writer), 0);
  std::string onDisk;
  ASSERT_TRUE(sandbox_.ReadFile("data/w.bin", &onDisk));
  EXPECT_TRUE(onDisk.empty());
}

TEST_F(DeviceTest, RangesReadTheirSliceOnly) {
  uint64_t file = OpenData();
  uint64_t range = 0;
  ASSERT_EQ(device_->OpenRange(file, 100, 50, kOpenRead, 2, &range), 0);
  uint64_t inner = 0;
  // The offset of a nested range counts from its parent: 10 inside a range that starts at 100 is
  // byte 110 of the file, so `inner` covers bytes 110 to 129.
  ASSERT_EQ(device_->OpenRange(range, 10, 20, kOpenRead, 2, &inner), 0);
  std::string read(100, '\0');
  uint64_t done = 0;
  // The request for 100 bytes is cut at the range's own end after 50, although the file goes on.
  ASSERT_EQ(device_->Read(range, read.data(), 100, &done), 0);
  EXPECT_EQ(done, 50u);
  EXPECT_EQ(read.substr(0, 50), data_.substr(100, 50));
  ASSERT_EQ(device_->ReadAt(inner, 0, read.data(), 100, &done), 0);
  EXPECT_EQ(done, 20u);
  EXPECT_EQ(read.substr(0, 20), data_.substr(110, 20));
  FileInfo info{};
  ASSERT_EQ(device_->GetFileInfo(inner, &info), 0);
  EXPECT_EQ(info.size, 20u);
  EXPECT_STREQ(info.path, "");

  struct Case {
    uint64_t parent;
    uint64_t offset;
    uint64_t size;
    int32_t flags;
    int32_t result;
  };
  // The wrapping row adds 1 to the largest 64-bit value, which gives 0, so a plain check of offset
  // plus size against the file size would let it through. The row on `range` ends at 51 in a
  // parent of 50 bytes, although those bytes exist in the file.
  const Case cases[] = {
      {file, 1000, 1, kOpenRead, kFileBadArgument},       // starts at the end
      {file, 990, 11, kOpenRead, kFileBadArgument},       // ends beyond it
      {file, 1, ~uint64_t{0}, kOpenRead, kFileBadArgument},  // wraps
      {range, 40, 11, kOpenRead, kFileBadArgument},       // beyond the parent range
      {file, 0, 10, kOpenWrite, kFileWriteNotAllowed},
      {file, 0, 10, 0, kFileBadArgument},
      {0x12345, 0, 10, kOpenRead, kFileStaleHandle},
  };
  for (const Case& c : cases) {
    // Starting from 7 shows that a refused call writes 0 to the handle itself.
    uint64_t out = 7;
    EXPECT_EQ(device_->OpenRange(c.parent, c.offset, c.size, c.flags, 2, &out), c.result) << c.offset;
    EXPECT_EQ(out, 0u);
  }
  // Closing the whole-file stream leaves the ranges working.
  ASSERT_EQ(device_->Close(&file), 0);
  ASSERT_EQ(device_->ReadAt(range, 0, read.data(), 5, &done), 0);
  EXPECT_EQ(read.substr(0, 5), data_.substr(100, 5));
  EXPECT_EQ(device_->Close(&inner), 0);
  EXPECT_EQ(device_->Close(&range), 0);
}

TEST_F(DeviceTest, RangesNeedAReadOnlyFile) {
  uint64_t both = 0;
  ASSERT_EQ(device_->Open("G:/d.bin", kOpenReadWrite, 2, &both), 0);
  uint64_t range = 0;
  // The file's own mode decides: even a range that asks only for reading is refused when the file
  // is open for writing as well.
  EXPECT_EQ(device_->OpenRange(both, 0, 10, kOpenRead, 2, &range), kFileAccessMode);
}

TEST_F(DeviceTest, ShortReadFailsAndLeavesTheStreamFailedUntilCleared) {
  const uint64_t handle = OpenData();
  // The file shrinks behind the device's back.
  ASSERT_TRUE(WriteGameFile("d.bin", data_.substr(0, 500)));
  std::string read(1000, '\0');
  uint64_t done = 7;
  // The device still goes by the 1000 bytes present at the open, so this is not cut like a read at
  // the end of the file. Getting only 500 counts as a failure, and no partial count is reported.
  EXPECT_EQ(device_->ReadAt(handle, 0, read.data(), 1000, &done), kFileShortRead);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(device_->GetState(handle), kStreamFailed);
  uint64_t position = 0;
  // The stored error is returned by later calls too, even a valid seek, until ClearError removes
  // it.
  EXPECT_EQ(device_->Seek(handle, 0, kSeekBegin, &position), kFileShortRead);
  EXPECT_EQ(device_->ClearError(handle), 0);
  EXPECT_EQ(device_->GetState(handle), kStreamReady);
  // The failure closed the operating-system file: the stream must reopen.
  EXPECT_EQ(device_->ReadAt(handle, 0, read.data(), 10, &done), kFileOsError);
}

TEST_F(DeviceTest, OpticalDrivesAreReadOnlyAndCloseOnTheCaller) {
  // The fixture's device is shut down before its block is freed, and the pointer is cleared before
  // CreateDevice sets up another with a different configuration.
  device_->DeleteLock();
  std::free(block_);
  device_ = nullptr;
  CreateDevice(Config(0x20003));
  GatedFileBackend backend;
  // The drive type chosen here is what makes the device report U: as kDriveKindOptical below.
  backend.SetDriveType('U', 5);
  ASSERT_EQ(device_->SetBackend(&backend), 0);
  std::filesystem::create_directories(sandbox_.Documents());
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // device opens the file.
  std::ofstream(sandbox_.Documents() + "/cd.bin", std::ios::binary) << "abc";
  ASSERT_EQ(device_->Mount("U:", "CD:"), 0);
  uint64_t handle = 0;
  FileInfo info{};
  ASSERT_EQ(device_->GetPathInfo("CD:/cd.bin", &info), 0);
  EXPECT_EQ(info.driveKind, kDriveKindOptical);
  EXPECT_EQ(device_->Open("CD:/cd.bin", kOpenWrite | kOpenCreate, 2, &handle), kFileWriteNotAllowed);
  ASSERT_EQ(device_->Open("CD:/cd.bin", kOpenRead, 2, &handle), 0);
  EXPECT_EQ(device_->Close(&handle), 0);
  // Exactly one close is logged, from the successful open, and it ran on the thread that called
  // Close.
  const auto threads = backend.CloseThreads();
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads[0], std::this_thread::get_id());
  // The backend lives on this function's stack, so the device must let go of it before the test
  // returns.
  EXPECT_EQ(device_->SetBackend(nullptr), 0);
}

TEST_F(DeviceTest, OsPathOpensSkipTheMountTable) {
  uint64_t handle = 0;
  // Without the mount, a plain open of the G: path cannot be resolved. With kOpenOsPath the same
  // name opens, and its path is reported with forward slashes.
  ASSERT_EQ(device_->Unmount(device_->FindMount("G:")), 0);
  EXPECT_EQ(device_->Open("G:\\d.bin", kOpenRead, 2, &handle), kFileUnresolvable);
  ASSERT_EQ(device_->Open("G:\\d.bin", kOpenRead | kOpenOsPath, 2, &handle), 0);
  FileInfo info{};
  ASSERT_EQ(device_->GetFileInfo(handle, &info), 0);
  EXPECT_STREQ(info.path, "G:/d.bin");
  EXPECT_EQ(info.size, 1000u);
  EXPECT_EQ(device_->Open("X:\\d.bin", kOpenRead | kOpenOsPath, 2, &handle), kFileUnresolvable);
}

TEST_F(DeviceTest, MountsOnlyFlagReturnsTheResolutionError) {
  uint64_t handle = 0;
  // The name is 1,103 bytes long. A plain open reports only that it cannot be resolved;
  // kOpenMountsOnly passes on the precise reason.
  const std::string longName = "G:/" + std::string(1100, 'x');
  EXPECT_EQ(device_->Open(longName.c_str(), kOpenRead, 2, &handle), kFileUnresolvable);
  EXPECT_EQ(device_->Open(longName.c_str(), kOpenRead | kOpenMountsOnly, 2, &handle), kFileNameTooLong);
}

}  // namespace
}  // namespace hxgl
