// Requests held mid-transfer by a gated backend: busy streams, cancels,
// priorities, chunking and turns by drive kind, and many callers at once.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/core/files/device_fixture.h"
#include "tests/engine/core/files/gated_file_backend.h"

namespace hxgl {
namespace {

// Puts a gated backend under the device, so that a test can stop a transfer midway, arrange other
// requests around it and then let everything run. The backend also logs each chunk, which shows
// the order of service.
class ConcurrencyTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    ASSERT_EQ(device_->SetBackend(&backend_), 0);
  }
  void TearDown() override {
    // The gate is opened before the device goes away; a test that ended early could otherwise
    // leave an I/O thread held in the backend during the teardown.
    backend_.Release();
    DeviceFixture::TearDown();
  }

  // Failures here are reported without stopping the test, and the returned handle is then 0.
  uint64_t OpenFile(const std::string& name, size_t size, int32_t priority = 2) {
    EXPECT_TRUE(WriteGameFile(name, Pattern(size)));
    uint64_t handle = 0;
    EXPECT_EQ(device_->Open(("G:/" + name).c_str(), kOpenRead, priority, &handle), 0);
    return handle;
  }

  // Polls until the stream reaches `state`; false after about 20 s.
  bool WaitForState(uint64_t handle, int32_t state) {
    for (int i = 0; i < 20000; ++i) {
      if (device_->GetState(handle) == state) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Sizes the buffer before the other thread starts, because the transfer writes straight into it.
  // The string must outlive the future and is not to be touched until get() returns.
  std::future<int32_t> ReadAsync(uint64_t handle, std::string* into, uint64_t count) {
    into->assign(count, '\0');
    return std::async(std::launch::async, [this, handle, into, count] {
      uint64_t done = 0;
      return device_->ReadAt(handle, 0, into->data(), count, &done);
    });
  }

  // The device keeps using this object until it is torn down; TearDown runs before members are
  // destroyed, so the backend lives long enough.
  GatedFileBackend backend_;
};

TEST_F(ConcurrencyTest, CloseDuringAReadIsBusyAndTellShowsTheEnd) {
  const uint64_t handle = OpenFile("a.bin", 4096);
  backend_.Hold();
  std::string read;
  auto reader = ReadAsync(handle, &read, 100);
  // Without this wait Close could run before the read has reached the backend and would not find
  // the stream busy.
  ASSERT_TRUE(backend_.WaitForTransfers(1));
  uint64_t copy = handle;
  EXPECT_EQ(device_->Close(&copy), kFileBusy);
  // A refused Close leaves the caller's handle as it was, so the same variable can close the
  // stream later.
  EXPECT_EQ(copy, handle);
  // The position already stands at the end of the request, 0 + 100, although the transfer is still
  // held.
  EXPECT_EQ(device_->Tell(handle), 100u);
  uint64_t position = 0;
  EXPECT_EQ(device_->Seek(handle, 0, kSeekBegin, &position), kFileBusy);
  EXPECT_EQ(device_->GetState(handle), kStreamReading);
  backend_.Release();
  EXPECT_EQ(reader.get(), 0);
  EXPECT_EQ(read, Pattern(100));
  EXPECT_EQ(device_->Close(&copy), 0);
}

TEST_F(ConcurrencyTest, CancelAndCloseEndsTheReadWithCancelledThenCloses) {
  for (int round = 0; round < 20; ++round) {
    // Four chunks' worth of data: with the first one held, three are still to come when the cancel
    // arrives, so the read cannot simply finish.
    const uint64_t handle = OpenFile("a.bin", 4 * 524288);
    backend_.Hold();
    std::string read;
    auto reader = ReadAsync(handle, &read, 4 * 524288);
    // The backend's count runs on across the rounds, so round 0 waits for 1 transfer and round 19
    // for 20.
    ASSERT_TRUE(backend_.WaitForTransfers(static_cast<uint32_t>(round + 1)));
    auto canceller = std::async(std::launch::async, [&] { return device_->CancelAndClose(handle); });
    // The gate may open only once the cancel is registered; opened earlier, the read could
    // complete with 0 instead of kFileCancelled.
    ASSERT_TRUE(WaitForState(handle, kStreamCancelling));
    backend_.Release();
    EXPECT_EQ(reader.get(), kFileCancelled);
    EXPECT_EQ(canceller.get(), 0);
    EXPECT_EQ(device_->GetState(handle), 0);
    // The handle went stale with the first close, so a second one is refused instead of reaching
    // whatever stream uses the record next.
    EXPECT_EQ(device_->CancelAndClose(handle), kFileStaleHandle);
  }
  // Every record came back: all ten can be opened again.
  std::vector<uint64_t> handles;
  // The device has ten file records and the loop ran twenty rounds, so losing even one record
  // would make one of these opens fail inside OpenFile.
  for (int i = 0; i < 10; ++i) handles.push_back(OpenFile("b.bin", 10));
}

TEST_F(ConcurrencyTest, RaisedPriorityIsServedFirst) {
  const uint64_t first = OpenFile("first.bin", 100);
  const uint64_t low = OpenFile("low.bin", 100, 2);
  const uint64_t raised = OpenFile("raised.bin", 100, 1);
  // The first read occupies the thread so that the other two have to queue, which makes the order
  // of service depend on priority and not on timing.
  backend_.Hold();
  std::string a, b, c;
  auto holder = ReadAsync(first, &a, 100);
  ASSERT_TRUE(backend_.WaitForTransfers(1));
  auto lowRead = ReadAsync(low, &b, 100);
  auto raisedRead = ReadAsync(raised, &c, 100);
  ASSERT_TRUE(WaitForState(low, kStreamReading));
  ASSERT_TRUE(WaitForState(raised, kStreamReading));
  // The change comes while the request is already waiting: queued at 1 it would follow the read at
  // 2, raised to 3 it must overtake it.
  EXPECT_EQ(device_->SetPriority(raised, 3), 0);
  backend_.Release();
  EXPECT_EQ(holder.get(), 0);
  EXPECT_EQ(lowRead.get(), 0);
  EXPECT_EQ(raisedRead.get(), 0);
  const auto chunks = backend_.Chunks();
  // Each 100-byte read fits in one chunk; index 0 is the read that held the thread.
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[1].name, "G:\\raised.bin");
  EXPECT_EQ(chunks[2].name, "G:\\low.bin");
}

TEST_F(ConcurrencyTest, LargeReadsGoIn512KiBChunks) {
  const uint64_t handle = OpenFile("big.bin", 2 * 1024 * 1024 + 5);
  std::string read(2 * 1024 * 1024 + 5, '\0');
  uint64_t done = 0;
  ASSERT_EQ(device_->Read(handle, read.data(), read.size(), &done), 0);
  EXPECT_EQ(read, Pattern(read.size()));
  const auto chunks = backend_.Chunks();
  // 2 MiB + 5 is 4 * 524288 + 5, so four full chunks and a rest of 5 bytes.
  ASSERT_EQ(chunks.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(chunks[i].bytes, 524288u);
    EXPECT_EQ(chunks[i].offset, i * 524288u);
  }
  EXPECT_EQ(chunks[4].bytes, 5u);
}

TEST_F(ConcurrencyTest, WaitingRequestGetsInAfterTheTurnLimit) {
  // Twelve chunks exceed the ten that may run in a row while another request of the same priority
  // waits.
  const uint64_t size = 12 * 524288;
  const uint64_t big = OpenFile("big.bin", size);
  const uint64_t small = OpenFile("small.bin", 10);
  backend_.Hold();
  std::string a, b;
  auto bigRead = ReadAsync(big, &a, size);
  ASSERT_TRUE(backend_.WaitForTransfers(1));
  auto smallRead = ReadAsync(small, &b, 10);
  // The small read must be queued before the gate opens, or the long one could finish without ever
  // giving way.
  ASSERT_TRUE(WaitForState(small, kStreamReading));
  backend_.Release();
  EXPECT_EQ(bigRead.get(), 0);
  EXPECT_EQ(smallRead.get(), 0);
  EXPECT_EQ(a, Pattern(size));
  const auto chunks = backend_.Chunks();
  ASSERT_EQ(chunks.size(), 13u);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(chunks[i].name, "G:\\big.bin") << i;
  EXPECT_EQ(chunks[10].name, "G:\\small.bin");
  // The long read resumes with its eleventh chunk, at 10 * 524288, so the interruption neither
  // skips nor repeats data.
  EXPECT_EQ(chunks[11].offset, 10u * 524288u);
}

TEST_F(ConcurrencyTest, ReadFailureClosesTheFileForLaterReads) {
  const uint64_t handle = OpenFile("a.bin", 100);
  backend_.FailReads(true);
  char byte = 0;
  uint64_t done = 0;
  EXPECT_EQ(device_->Read(handle, &byte, 1, &done), kFileOsError);
  backend_.FailReads(false);
  EXPECT_EQ(device_->ClearError(handle), 0);
  // Clearing the error succeeds but does not reopen the file, so the read fails again although the
  // backend would now allow it. The stream can still be closed, which gives its record back.
  EXPECT_EQ(device_->Read(handle, &byte, 1, &done), kFileOsError);
  uint64_t copy = handle;
  EXPECT_EQ(device_->Close(&copy), 0);
}

// Eight threads share one file, each through its own handles. They only count failures in an
// atomic, and the single assertion comes after all of them have joined.
TEST_F(ConcurrencyTest, ManyCallersOpenReadAndClose) {
  const std::string expected = Pattern(70000);
  ASSERT_TRUE(WriteGameFile("shared.bin", expected));
  std::atomic<int> failures{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 8; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        uint64_t handle = 0;
        const int32_t opened = device_->Open("G:/shared.bin", kOpenRead, t % 8, &handle);
        if (opened == kFileNoRecord) continue;  // ten records for eight callers and their ranges
        if (opened != 0) {
          ++failures;
          continue;
        }
        std::string read(1000, '\0');
        uint64_t done = 0;
        // The largest offset is 7 * 977 + 39 * 131 = 11948, so the 1000 bytes lie well within the
        // 70000 and a full read is expected each time.
        const uint64_t at = static_cast<uint64_t>((t * 977 + i * 131) % 69000);
        if (device_->ReadAt(handle, at, read.data(), read.size(), &done) != 0 || done != 1000 ||
            read != expected.substr(at, 1000)) {
          ++failures;
        }
        // Every fourth pass closes through the cancelling path, so both ways of ending a stream
        // mix with the other callers' requests. Its result is not counted.
        if ((i & 3) == 0) device_->CancelAndClose(handle);
        else if (device_->Close(&handle) != 0) ++failures;
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(ConcurrencyTest, ShutdownEndsOpenStreams) {
  const uint64_t handle = OpenFile("a.bin", 100);
  EXPECT_EQ(device_->Shutdown(), 0);
  // A device that is shut down answers -1, unlike the 0 that an open device gives for a closed
  // stream.
  EXPECT_EQ(device_->GetState(handle), -1);
  // The one file left open was closed through the backend exactly once.
  EXPECT_EQ(backend_.CloseThreads().size(), 1u);
}

// --- chunks, continuation and turns of each drive kind's thread ---

struct DriveCase {
  const char* name;
  uint32_t driveType;  // what the operating system reports for the drive
  int32_t driveKind;
  uint32_t firstRead;
  uint32_t nextRead;
  uint32_t readTurns;
  uint32_t write;  // first and continued write chunk; 0: the thread never writes
  uint32_t writeTurns;
};

// Only the optical row has different first and next sizes, so only there do the chunk sizes tell a
// continued read from a new start; the other rows check the size and the turns.
const DriveCase kDriveCases[] = {
    {"Optical", 5, kDriveKindOptical, 131072, 262144, 30, 0, 0},
    {"Local", 3, kDriveKindLocal, 524288, 524288, 10, 524288, 10},
    {"Network", 4, kDriveKindNetwork, 524288, 524288, 10, 524288, 10},
};

// The test framework finds this by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const DriveCase& c, std::ostream* out) { *out << c.name; }

using Sizes = std::vector<uint32_t>;

class DriveKindTest : public ConcurrencyTest, public testing::WithParamInterface<DriveCase> {
 protected:
  // SetUp asks for these flags when it creates the device, since a mount on a drive whose kind has
  // no thread is refused.
  int32_t DeviceFlags() const override { return 0x20007; }  // all three threads

  void SetUp() override {
    ConcurrencyTest::SetUp();
    // The drive type has to be set before the mount, because mounting picks the drive's kind and
    // thread from what the backend reports. From then on "D:" is a mount name for U:, whose files
    // lie in the sandbox's documents folder.
    backend_.SetDriveType('U', GetParam().driveType);
    std::filesystem::create_directories(sandbox_.Documents());
    ASSERT_EQ(device_->Mount("U:", "D:"), 0);
  }

  uint64_t OpenOnDrive(const std::string& name, const std::string& bytes, int32_t flags) {
    // The temporary stream is destroyed at the end of this statement, so the bytes are on disk
    // before the device opens the file.
    std::ofstream(sandbox_.Documents() + "/" + name, std::ios::binary) << bytes;
    uint64_t handle = 0;
    EXPECT_EQ(device_->Open(("D:/" + name).c_str(), flags, 2, &handle), 0);
    return handle;
  }

  // The backend's log keeps growing over a test, so callers note its length first and this takes
  // the sizes added since.
  Sizes SizesFrom(size_t first) {
    Sizes sizes;
    const auto chunks = backend_.Chunks();
    for (size_t i = first; i < chunks.size(); ++i) sizes.push_back(chunks[i].bytes);
    return sizes;
  }

  // The chunks one read of `data_` took; the bytes are checked too.
  Sizes ReadSizes(uint64_t handle, uint64_t position, uint64_t count) {
    const size_t first = backend_.Chunks().size();
    std::string read(count, '\0');
    uint64_t done = 0;
    EXPECT_EQ(device_->ReadAt(handle, position, read.data(), count, &done), 0);
    EXPECT_TRUE(read == data_.substr(position, count)) << "bytes read differ";
    return SizesFrom(first);
  }

  // Writes the start of data_ at the stream's current position, so a caller that wants to begin at
  // 0 has to seek first.
  Sizes WriteSizes(uint64_t handle, uint64_t count) {
    const size_t first = backend_.Chunks().size();
    uint64_t done = 0;
    EXPECT_EQ(device_->Write(handle, data_.data(), count, &done), 0);
    return SizesFrom(first);
  }

  // Holds `transfer` in its first chunk, queues a 10-byte read of `other`
  // behind it at the same priority, lets both run and returns the chunks
  // of both in the order served; `otherAt` is where the read of `other`
  // came.
  Sizes SizesWithAWaitingRead(const std::function<int32_t()>& transfer, uint64_t other, size_t* otherAt) {
    const size_t first = backend_.Chunks().size();
    backend_.Hold();
    auto running = std::async(std::launch::async, transfer);
    // Transfers are counted from the start of the test, so the one being waited for is number
    // first + 1.
    EXPECT_TRUE(backend_.WaitForTransfers(static_cast<uint32_t>(first + 1)));
    std::string small;
    auto waiting = ReadAsync(other, &small, 10);
    // The second read must be in the queue before the gate opens, or the turn limit would have
    // nobody to give way to.
    EXPECT_TRUE(WaitForState(other, kStreamReading));
    backend_.Release();
    EXPECT_EQ(running.get(), 0);
    EXPECT_EQ(waiting.get(), 0);
    const auto chunks = backend_.Chunks();
    *otherAt = 0;
    for (size_t i = first; i < chunks.size(); ++i) {
      // Counted from the first chunk of this run, so the index equals the number of chunks served
      // before the waiting read.
      if (chunks[i].name.find("other.bin") != std::string::npos) *otherAt = i - first;
    }
    return SizesFrom(first);
  }

  std::string data_;
};

TEST_P(DriveKindTest, ReadChunksContinueOnlyTheLastServedHandleWhereItsLastChunkEnded) {
  const DriveCase& c = GetParam();
  const uint32_t f = c.firstRead;
  const uint32_t n = c.nextRead;
  // Sized so the interrupted read at the end takes one first chunk, readTurns - 1 next chunks,
  // another first chunk and 3 bytes. For the optical drive that is 2 * 131072 + 29 * 262144 + 3 =
  // 7864323.
  data_ = Pattern(2 * uint64_t{f} + uint64_t{c.readTurns - 1} * n + 3);
  const uint64_t a = OpenOnDrive("a.bin", data_, kOpenRead);
  FileInfo info{};
  ASSERT_EQ(device_->GetFileInfo(a, &info), 0);
  EXPECT_EQ(info.driveKind, c.driveKind);

  // The open leaves the thread at this handle's position 0, so a read from
  // the start continues it.
  EXPECT_EQ(ReadSizes(a, 0, 2 * uint64_t{n} + 5), (Sizes{n, n, 5}));
  // The same handle elsewhere starts over; where its last chunk ended it
  // continues.
  EXPECT_EQ(ReadSizes(a, 7, uint64_t{f} + n + 1), (Sizes{f, n, 1}));
  // The read above began at 7 and took f + n + 1 bytes, so it ended at f + n + 8; for the optical
  // drive that is 393224.
  EXPECT_EQ(ReadSizes(a, uint64_t{f} + n + 8, uint64_t{n} + 1), (Sizes{n, 1}));
  // Another handle served in between (an open, ending at position 0)
  // makes even position 0 a new start.
  const uint64_t other = OpenOnDrive("other.bin", Pattern(10), kOpenRead);
  EXPECT_EQ(ReadSizes(a, 0, uint64_t{f} + 1), (Sizes{f, 1}));

  // After the turn limit of chunks in a row, a read waiting at the same
  // priority gets in; the long read then starts over with a first chunk.
  std::string whole(data_.size(), '\0');
  size_t otherAt = 0;
  const Sizes sizes = SizesWithAWaitingRead(
      [&] {
        uint64_t done = 0;
        return device_->ReadAt(a, 0, whole.data(), whole.size(), &done);
      },
      other, &otherAt);
  // The read before this ended at f + 1, so starting at 0 is a new start with a first chunk.
  Sizes expected{f};
  expected.insert(expected.end(), c.readTurns - 1, n);
  expected.insert(expected.end(), {10, f, 3});
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(otherAt, c.readTurns);
  EXPECT_TRUE(whole == data_) << "bytes read differ";
}

TEST_P(DriveKindTest, WriteChunksAndTurnsFollowTheDrive) {
  const DriveCase& c = GetParam();
  uint64_t handle = 0;
  if (c.write == 0) {
    // A drive whose thread never writes refuses at the open already, so no write request can reach
    // it and nothing more is left to test.
    EXPECT_EQ(device_->Open("D:/w.bin", kOpenWrite | kOpenCreate, 2, &handle), kFileWriteNotAllowed);
    return;
  }
  const uint32_t w = c.write;
  // One full chunk more than the turn limit and 3 bytes, so the write has to give way once and
  // still has data left: 11 * 524288 + 3 = 5767171 for ten turns.
  data_ = Pattern(uint64_t{c.writeTurns + 1} * w + 3);
  const uint64_t other = OpenOnDrive("other.bin", Pattern(10), kOpenRead);
  ASSERT_EQ(device_->Open("D:/w.bin", kOpenWrite | kOpenCreate, 2, &handle), 0);
  EXPECT_EQ(WriteSizes(handle, 2 * uint64_t{w} + 5), (Sizes{w, w, 5}));
  uint64_t position = 0;
  ASSERT_EQ(device_->Seek(handle, 0, kSeekBegin, &position), 0);
  EXPECT_EQ(WriteSizes(handle, uint64_t{w} + 1), (Sizes{w, 1}));

  // Going back to 0 lets the long write cover everything written before, so the finished file must
  // equal data_ exactly.
  ASSERT_EQ(device_->Seek(handle, 0, kSeekBegin, &position), 0);
  size_t otherAt = 0;
  const Sizes sizes = SizesWithAWaitingRead(
      [&] {
        uint64_t done = 0;
        return device_->Write(handle, data_.data(), data_.size(), &done);
      },
      other, &otherAt);
  Sizes expected(c.writeTurns, w);
  expected.insert(expected.end(), {10, w, 3});
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(otherAt, c.writeTurns);
  EXPECT_EQ(device_->Close(&handle), 0);
  std::string written;
  std::ifstream in(sandbox_.Documents() + "/w.bin", std::ios::binary);
  written.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Comparing the whole file shows that the write went on at the right offset after the waiting
  // read had its turn.
  EXPECT_TRUE(written == data_) << "bytes written differ";
}

INSTANTIATE_TEST_SUITE_P(Kinds, DriveKindTest, testing::ValuesIn(kDriveCases),
                         [](const testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hxgl
