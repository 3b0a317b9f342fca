// Tests of the install record: created and removed, never running.

#include "game/data/archive/install_thread.h"

#include <gtest/gtest.h>

#include "engine/core/threads/dx9_simple_thread.h"
#include "tests/game/data/archive/archive_fixture.h"

namespace {

// Takes the install record through start, repeated start, stop and restart, checking that its
// worker is never kicked and that the heap gets its memory back.
class InstallThreadTest : public ArchiveFixture {
 protected:
  // Removes the record when a failed assertion cuts the test short; after a full run there is none
  // left, and stopping again must be harmless.
  void TearDown() override { StopInstallThread(); }
};

TEST_F(InstallThreadTest, TheRecordIsCreatedAndRemovedWithoutEverRunning) {
  // Taken before the first start and compared after the stop, so heap memory taken in between and
  // still held would fail the test.
  const uint32_t freeBefore = Heap().GetFreeBytes();
  StopInstallThread();  // nothing to stop yet
  EXPECT_EQ(GetInstallRecord(), nullptr);

  ASSERT_TRUE(StartInstallThread());
  InstallRecord* record = GetInstallRecord();
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->worker.GetThread(), nullptr);
  EXPECT_STREQ(record->worker.GetThread()->GetName(), "InstallMain");
  EXPECT_EQ(record->totalBytes.load(), 0u);
  EXPECT_EQ(record->remainingBytes.load(), 0u);
  EXPECT_TRUE(record->worker.IsIdle()) << "never kicked";
  EXPECT_FALSE(VerifyInstalledArchive());
  EXPECT_FALSE(IsInstallRunning());

  EXPECT_TRUE(StartInstallThread());
  EXPECT_EQ(GetInstallRecord(), record) << "a second start keeps the record";

  StopInstallThread();
  EXPECT_EQ(GetInstallRecord(), nullptr);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore) << "the record's block is returned";
  // And again, as each pass through the start-up screens does.
  ASSERT_TRUE(StartInstallThread());
  StopInstallThread();
  EXPECT_EQ(GetInstallRecord(), nullptr);
}

}  // namespace
