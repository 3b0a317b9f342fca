// The file stream over the real file device, on files in a sandbox.

#include "engine/core/files/simple_file_input_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/files/file_device.h"
#include "engine/core/files/pf_file_backend.h"
#include "engine/core/files/zlib_block.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/heap_arenas.h"
#include "platform/testkit/sandbox.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The real backend, except that reads fail while `failReads` is set.
class FailingReadBackend : public hxgl::CPfFileBackend {
 public:
  // A simulated failure reports zero bytes and never reaches the real file. The flag is atomic, so
  // the test may switch it while a transfer runs on another thread.
  bool ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t bytes, uint32_t* done) override {
    if (failReads.load()) {
      *done = 0;
      return false;
    }
    return CPfFileBackend::ReadAt(file, offset, buffer, bytes, done);
  }
  std::atomic<bool> failReads{false};
};

Bytes Pattern(uint32_t size) {
  Bytes data(size);
  // Adding i >> 8 makes neighbouring 256-byte blocks differ: byte 0 is 0, but byte 256 is 1. Data
  // shifted by one whole block therefore does not compare equal.
  for (uint32_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  return data;
}

// Builds a complete system with a real file device in a zeroed arena for each test. sandbox_ is
// the first member, so it is created before the device and destroyed after it.
class SimpleFileInputStreamTest : public ::testing::Test {
 protected:
  SimpleFileInputStreamTest()
      : sandbox_(pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}),
        arena_(std::calloc(1, kSystemArenaSize)) {
    SystemParams params;
    // The local thread only, with the current drive mounted.
    const FileDeviceConfig config{0x20002, 4, 0, 0, 0, 0};
    CopySystemParams(&params, &config);
    params.fileDevice = hxgl::GetFileDeviceEntryPoints();
    system_ = CreateSystem(&params, arena_);
  }
  // Releases until no global system is left, whatever references a test still holds. Only then may
  // the arena that the system was created in be freed.
  ~SimpleFileInputStreamTest() override {
    while (hxgl::GetGlobalSystem() != nullptr) hxgl::GetGlobalSystem()->Release();
    std::free(arena_);
  }

  // The checks are here because a fatal assertion cannot be used in a constructor.
  void SetUp() override {
    ASSERT_NE(system_, nullptr);
    device_ = system_->GetFileDevice();
    ASSERT_NE(device_, nullptr);
  }

  // Writes `bytes` to the game folder and opens it into `stream`.
  void OpenFile(const char* name, const Bytes& bytes, hxgl::CSimpleFileInputStream* stream) {
    // A fatal assertion leaves only this helper, not the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. The device stores the new handle straight into the stream's slot.
    ASSERT_TRUE(sandbox_.WriteFile(std::string("data/") + name,
                                   std::string(bytes.begin(), bytes.end())));
    const std::string path = std::string("G:\\") + name;
    ASSERT_EQ(device_->Open(path.c_str(), hxgl::kOpenRead | hxgl::kOpenOsPath, 2,
                            stream->GetHandleSlot()),
              0);
    ASSERT_NE(stream->GetHandle(), 0u);
  }

  pf::testkit::Sandbox sandbox_;
  void* arena_;
  hxgl::CDX9System* system_ = nullptr;
  hxgl::CFileDevice* device_ = nullptr;
};

TEST_F(SimpleFileInputStreamTest, ReadsInOrderAndStopsAtTheEnd) {
  const Bytes data = Pattern(300);
  hxgl::CSimpleFileInputStream stream;
  ASSERT_NO_FATAL_FAILURE(OpenFile("a.bin", data, &stream));

  Bytes buffer(120, 0xEE);
  // The second argument is an offset into the buffer, so bytes 0 to 19 must keep their filler.
  EXPECT_EQ(stream.Read(buffer.data(), 20, 100), 100u);
  EXPECT_EQ(buffer[19], 0xEE);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 100, buffer.begin() + 20));

  uint8_t b = 0;
  EXPECT_EQ(stream.ReadByte(&b), 1u);
  EXPECT_EQ(b, data[100]);
  // 100 bytes read, 1 byte read and 99 skipped leave the stream at 200 of 300.
  EXPECT_EQ(stream.Skip(99), 99u);

  // 100 bytes left: a read of 120 is cut there.
  EXPECT_EQ(stream.Read(buffer.data(), 0, 120), 100u);
  EXPECT_TRUE(std::equal(data.begin() + 200, data.end(), buffer.begin()));
  EXPECT_EQ(stream.ReadByte(&b), 0u);
  EXPECT_EQ(stream.Read(buffer.data(), 0, 1), 0u);
  stream.Close();
}

TEST_F(SimpleFileInputStreamTest, SkipPastTheEndMovesOnlyToTheEnd) {
  struct Case {
    uint32_t start, skip, expected;
  };
  // Every row ends at byte 50, for example 40 + 10, so ReadByte finds nothing afterwards. The
  // largest 32-bit skip must stop there too, without wrapping round.
  const Case cases[] = {{0, 50, 50}, {40, 50, 10}, {50, 1, 0}, {0, 0xFFFFFFFFu, 50}};
  const Bytes data = Pattern(50);
  for (const Case& c : cases) {
    hxgl::CSimpleFileInputStream stream;
    ASSERT_NO_FATAL_FAILURE(OpenFile("s.bin", data, &stream));
    ASSERT_EQ(stream.Skip(c.start), c.start);
    EXPECT_EQ(stream.Skip(c.skip), c.expected) << "at " << c.start << " skip " << c.skip;
    uint8_t b = 0;
    EXPECT_EQ(stream.ReadByte(&b), c.start + c.expected < 50 ? 1u : 0u);
    stream.Close();
  }
}

TEST_F(SimpleFileInputStreamTest, ReadLargerThanTheDeviceChunks) {
  // Several of the local thread's 512 KiB chunks in one call.
  const Bytes data = Pattern(1300000);
  hxgl::CSimpleFileInputStream stream;
  ASSERT_NO_FATAL_FAILURE(OpenFile("big.bin", data, &stream));
  Bytes buffer(data.size());
  // 1,300,000 bytes take at least three chunks, since two cover only 1,048,576. The caller must
  // still see a single complete read.
  EXPECT_EQ(stream.Read(buffer.data(), 0, static_cast<uint32_t>(buffer.size())), data.size());
  EXPECT_TRUE(buffer == data);
  stream.Close();
}

TEST_F(SimpleFileInputStreamTest, CloseEndsTheHandleButDestroyingDoesNot) {
  const Bytes data = Pattern(10);
  uint64_t kept = 0;
  {
    hxgl::CSimpleFileInputStream stream;
    ASSERT_NO_FATAL_FAILURE(OpenFile("c.bin", data, &stream));
    // Destroying the stream does not close the file, so this copy is the only way left to reach
    // the open handle. The second stream below takes it over and closes it.
    kept = stream.GetHandle();
  }
  EXPECT_EQ(device_->GetState(kept), 1);  // still open and ready

  hxgl::CSimpleFileInputStream stream;
  *stream.GetHandleSlot() = kept;
  stream.Close();
  EXPECT_EQ(stream.GetHandle(), 0u);
  EXPECT_EQ(device_->GetState(kept), 0);  // stale now
  stream.Close();                          // nothing left to close
  uint8_t b = 0;
  EXPECT_EQ(stream.ReadByte(&b), 0u);
  EXPECT_EQ(stream.Skip(1), 0u);
}

TEST_F(SimpleFileInputStreamTest, FailuresReadAsZero) {
  const Bytes data = Pattern(64);
  uint8_t buffer[8] = {};

  // A handle the device no longer knows.
  hxgl::CSimpleFileInputStream stale;
  ASSERT_NO_FATAL_FAILURE(OpenFile("f.bin", data, &stale));
  // Closing through a copy leaves the stream's own slot unchanged, so the stream now holds a
  // handle the device refuses.
  uint64_t copy = stale.GetHandle();
  ASSERT_EQ(device_->Close(&copy), 0);
  EXPECT_EQ(stale.Read(buffer, 0, 8), 0u);
  EXPECT_EQ(stale.ReadByte(buffer), 0u);
  EXPECT_EQ(stale.Skip(4), 0u);
  stale.Close();
  // Close clears the slot even though the device no longer knows the handle.
  EXPECT_EQ(stale.GetHandle(), 0u);

  // No buffer.
  hxgl::CSimpleFileInputStream stream;
  ASSERT_NO_FATAL_FAILURE(OpenFile("f.bin", data, &stream));
  EXPECT_EQ(stream.Read(nullptr, 0, 8), 0u);
  EXPECT_EQ(stream.ReadByte(nullptr), 0u);
  stream.Close();
}

TEST_F(SimpleFileInputStreamTest, FailedDeviceReadGivesZero) {
  FailingReadBackend backend;
  ASSERT_EQ(device_->SetBackend(&backend), 0);
  hxgl::CSimpleFileInputStream stream;
  ASSERT_NO_FATAL_FAILURE(OpenFile("r.bin", Pattern(64), &stream));
  // Set only after the open, so just the reads below fail.
  backend.failReads = true;
  uint8_t buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, 0, 8), 0u);
  EXPECT_EQ(stream.ReadByte(buffer), 0u);
  stream.Close();
  // The device outlives this function's local backend, so it must be detached here, after the
  // stream that was opened through it is closed.
  EXPECT_EQ(device_->SetBackend(nullptr), 0);
}

TEST_F(SimpleFileInputStreamTest, ZlibBlocksFromAFile) {
  const Bytes first = Pattern(40000);
  const Bytes second(5000, 'x');
  Bytes file;
  for (const Bytes* data : {&first, &second}) {
    uLongf size = compressBound(static_cast<uLong>(data->size()));
    Bytes packed(size);
    ASSERT_EQ(compress(packed.data(), &size, data->data(), static_cast<uLong>(data->size())), Z_OK);
    // Each block is a four-byte length of the compressed data, lowest byte first, followed by the
    // zlib stream.
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(size >> (8 * i)));
    file.insert(file.end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(size));
  }
  hxgl::CSimpleFileInputStream stream;
  ASSERT_NO_FATAL_FAILURE(OpenFile("z.bin", file, &stream));
  Bytes work(200000);
  uint32_t total = 0;
  for (const Bytes* expected : {&first, &second}) {
    Bytes output(expected->size());
    // `size` goes in as the room in the output and comes back as the number of bytes inflated.
    uint32_t size = static_cast<uint32_t>(output.size());
    uint32_t consumed = 0;
    ASSERT_TRUE(hxgl::ReadZlibBlock(output.data(), &size, &stream, &consumed, work.data(),
                                    static_cast<uint32_t>(work.size())));
    EXPECT_EQ(size, expected->size());
    EXPECT_TRUE(output == *expected);
    total += consumed;
  }
  // The reader must take nothing beyond its own block, otherwise the second one would start at the
  // wrong byte.
  EXPECT_EQ(total, file.size());
  // The file is used up: a third block has no length field.
  Bytes output(16);
  uint32_t size = 16;
  // Starts at 9 to show that the failing call sets the count to 0.
  uint32_t consumed = 9;
  EXPECT_FALSE(hxgl::ReadZlibBlock(output.data(), &size, &stream, &consumed, work.data(),
                                   static_cast<uint32_t>(work.size())));
  EXPECT_EQ(consumed, 0u);
  stream.Close();
}

TEST(SimpleFileInputStreamWithoutDevice, ReadsNothing) {
  // The handle below must meet a process without any system, so one left over from an earlier test
  // would make the checks meaningless.
  ASSERT_EQ(hxgl::GetGlobalSystem(), nullptr);
  hxgl::CSimpleFileInputStream stream;
  *stream.GetHandleSlot() = 0x1234;
  uint8_t buffer[4] = {};
  EXPECT_EQ(stream.Read(buffer, 0, 4), 0u);
  EXPECT_EQ(stream.ReadByte(buffer), 0u);
  EXPECT_EQ(stream.Skip(4), 0u);
  stream.Close();
  // Close clears the slot even with no device to pass the handle to.
  EXPECT_EQ(stream.GetHandle(), 0u);
}

}  // namespace
