/*
 * Checks CHxslStrFile over a caller's byte buffer, over a file on a sandboxed drive, and through
 * the use-count helpers. Each test keeps one object through a chain of calls, so later checks rely
 * on the state left by earlier ones, refused opens included. A memory read that leaves the buffer
 * is refused as a bad argument, while a drive read past the end comes back as a failed read with
 * its own error value.
 */
#include "sound/hxsl/hxsl_str_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/testkit/sandbox.h"

namespace {

using hxsl::CHxslStrFile;

TEST(StreamFile, MemoryFilesOpenOnceAndReadOnlyInsideTheirBytes) {
  std::vector<uint8_t> bytes(100);
  // Each byte holds its own index, so the first byte read must equal the offset asked for.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  CHxslStrFile file;
  uint8_t out[16] = {};
  EXPECT_EQ(file.Read(out, 4, 0, nullptr), hxsl::kStrFileNotOpen);
  EXPECT_EQ(file.OpenMemory(nullptr, 10), hxsl::kStrFileBadArgument);
  ASSERT_EQ(file.OpenMemory(bytes.data(), bytes.size()), hxsl::kStrFileOk);
  EXPECT_EQ(file.OpenMemory(out, sizeof(out)), hxsl::kStrFileAlreadyOpen);
  EXPECT_EQ(file.GetPointer(0), bytes.data());  // unchanged by the refused open
  EXPECT_EQ(file.GetKind(), hxsl::kStrFileMemory);
  EXPECT_TRUE(file.IsMemory());
  EXPECT_EQ(file.GetSize(), 100u);

  struct Case {
    uint32_t size;
    uint64_t offset;
    bool nullBuffer;
    int32_t result;
  };
  // With 100 bytes, 95 + 10 = 105 is refused and 90 + 10 = 100 just fits. Size 0 succeeds whatever
  // the offset or buffer. In the last row a plain sum would wrap to 0 and look in range.
  const Case cases[] = {
      {10, 95, false, hxsl::kStrFileBadArgument},
      {10, 90, false, hxsl::kStrFileOk},
      {0, 500, true, hxsl::kStrFileOk},  // nothing to read
      {4, 0, true, hxsl::kStrFileBadArgument},
      {1, ~uint64_t{0}, false, hxsl::kStrFileBadArgument},  // offset + size wraps
  };
  for (const Case& c : cases) {
    std::memset(out, 0xEE, sizeof(out));
    // Starts at a nonzero value so that the 0 below proves Read writes the error even when it
    // refuses the arguments.
    uint32_t error = 77;
    EXPECT_EQ(file.Read(c.nullBuffer ? nullptr : out, c.size, c.offset, &error), c.result) << c.offset;
    EXPECT_EQ(error, 0u);
    if (c.result == hxsl::kStrFileOk && c.size != 0) {
      EXPECT_EQ(out[0], static_cast<uint8_t>(c.offset));
    }
  }
  // The position one past the last byte still yields a pointer; the next one gives null.
  EXPECT_EQ(file.GetPointer(100), bytes.data() + 100);
  EXPECT_EQ(file.GetPointer(101), nullptr);
  EXPECT_EQ(file.Close(), hxsl::kStrFileOk);
  EXPECT_FALSE(file.IsOpen());
}

TEST(StreamFile, DriveFilesReadAtOffsetsAndFailShortReadsClearly) {
  pf::testkit::Sandbox sandbox;
  ASSERT_TRUE(sandbox.WriteFile("data/stream.bin", "0123456789"));
  CHxslStrFile file;
  uint32_t error = 0;
  EXPECT_EQ(file.OpenFile("G:\\missing.bin", &error), hxsl::kStrFileOpenFailed);
  EXPECT_EQ(error, 2u);  // ERROR_FILE_NOT_FOUND
  EXPECT_FALSE(file.IsOpen());
  ASSERT_EQ(file.OpenByName("G:\\stream.bin", &error), hxsl::kStrFileOk);
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(file.GetKind(), hxsl::kStrFileFixedDrive);
  EXPECT_EQ(file.GetSize(), 10u);
  EXPECT_EQ(file.GetPointer(0), nullptr);
  EXPECT_EQ(file.OpenFile("G:\\stream.bin", &error), hxsl::kStrFileAlreadyOpen);
  char out[4] = {};
  ASSERT_EQ(file.Read(out, 3, 6, &error), hxsl::kStrFileOk);
  EXPECT_EQ(std::string(out, 3), "678");
  // Only 2 of the 4 bytes asked for remain after offset 8.
  EXPECT_EQ(file.Read(out, 4, 8, &error), hxsl::kStrFileReadFailed);
  EXPECT_EQ(error, hxsl::kStrFileShortReadError);
  EXPECT_EQ(file.GetDeviceState(), 2);
  EXPECT_EQ(file.SetDeviceOption(0), hxsl::kStrFileNotSupported);
}

class HookedStreamFile : public CHxslStrFile {
 public:
  void OnFirstUse() override { ++firstUses; }
  void OnLastUse() override { ++lastUses; }
  int firstUses = 0;
  int lastUses = 0;
};

TEST(StreamFile, UsesCallTheHooksOnTheFirstAndLastUseOnly) {
  HookedStreamFile file;
  hxsl::StreamFileUnuse(&file);  // nothing held: nothing happens
  EXPECT_EQ(file.lastUses, 0);
  EXPECT_FALSE(file.IsInUse());
  hxsl::StreamFileUse(&file);
  hxsl::StreamFileUse(&file);
  EXPECT_TRUE(file.IsInUse());
  // Two uses need two releases: going from 2 to 1 calls no hook, going from 1 to 0 calls
  // OnLastUse.
  hxsl::StreamFileUnuse(&file);
  EXPECT_EQ(file.lastUses, 0);
  hxsl::StreamFileUnuse(&file);
  EXPECT_EQ(file.firstUses, 1);
  EXPECT_EQ(file.lastUses, 1);
  EXPECT_FALSE(file.IsInUse());
  hxsl::StreamFileUse(nullptr);
  hxsl::StreamFileUnuse(nullptr);
}

}  // namespace
