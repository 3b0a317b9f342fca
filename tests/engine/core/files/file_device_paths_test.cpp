// Mounts, name resolution, the current directory and path information.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/memory/dx9_system.h"
#include "tests/engine/core/files/device_fixture.h"
#include "tests/engine/core/files/gated_file_backend.h"

namespace hxgl {
namespace {

// Starts each test two folders deep, so relative names have a known base and ".." has a known
// number of levels to climb.
class PathsTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    ASSERT_EQ(device_->SetCurrentDirectory("G:\\Games\\Data"), 0);
  }
};

// One name and what it resolves to from G:\Games\Data. `backslash` picks the separator of the
// result, whatever the name itself uses. A null path stands for a refusal, after which only the
// mount is checked.
struct ResolveCase {
  const char* label;
  const char* name;
  bool backslash;
  int32_t result;
  const char* path;
};

// The results carry no drive, since the mount comes back separately. "G:x" starts from the current
// directory, "g:\Games" from the root. Two levels can be climbed, so the third ".." in above_root
// fails. In the last row 0x5C is also the second byte of a two-byte character, so only the
// backslash between the characters separates.
const ResolveCase kResolveCases[] = {
    {"dot", "./index.bin", false, 0, "/Games/Data/index.bin"},
    {"dot_backslash", "./index.bin", true, 0, "\\Games\\Data\\index.bin"},
    {"parent", "../Save/a.dat", false, 0, "/Games/Save/a.dat"},
    {"above_root", "../../../x", false, kFileUnresolvable, nullptr},
    {"drive_any_case", "g:\\Games", false, 0, "/Games"},
    {"drive_relative", "G:x", false, 0, "/Games/Data/x"},
    {"unknown_drive", "D:\\x", false, kFileUnresolvable, nullptr},
    {"empty_component", "a//b", false, kFileUnresolvable, nullptr},
    {"dot_component", "a/./b", false, 0, "/Games/Data/a/b"},
    {"unc", "\\\\server\\share", false, kFileUnresolvable, nullptr},
    {"big5_trail_0x5c", "\xA5\x5C\\\xB3\x5C.bin", true, 0, "\\Games\\Data\\\xA5\x5C\\\xB3\x5C.bin"},
};

class ResolveTest : public PathsTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolveTest, Resolves) {
  const ResolveCase& c = GetParam();
  char path[kPathBytes];
  MountEntry* mount = nullptr;
  EXPECT_EQ(device_->ResolvePath(c.name, c.backslash, path, &mount), c.result);
  if (c.path != nullptr) {
    EXPECT_STREQ(path, c.path);
    ASSERT_NE(mount, nullptr);
    EXPECT_STREQ(mount->name, "G:");
  } else {
    // A refusal hands back no mount, even when the name held a drive letter.
    EXPECT_EQ(mount, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolveTest, ::testing::ValuesIn(kResolveCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PathsTest, JoinReaching1023BytesIsTooLong) {
  char path[kPathBytes];
  MountEntry* mount = nullptr;
  // "/Games/Data" is 11 bytes; 11 + 1,012 reaches 1,023.
  EXPECT_EQ(device_->ResolvePath(std::string(1011, 'n').c_str(), false, path, &mount), 0);
  // One byte less, 11 + 1,011 = 1,022, still passes above. That call also set the mount, so the
  // null below shows that a failure clears it.
  EXPECT_EQ(device_->ResolvePath(std::string(1012, 'n').c_str(), false, path, &mount), kFileNameTooLong);
  EXPECT_EQ(mount, nullptr);
}

TEST_F(PathsTest, CurrentDirectoryFollowsRelativeChangesAndKeepsItsValueOnFailure) {
  char path[kPathBytes];
  MountEntry* mount = nullptr;
  // The trailing separator is dropped: the next name joins with a single one.
  EXPECT_EQ(device_->SetCurrentDirectory("../Save/"), 0);
  EXPECT_EQ(device_->ResolvePath("a.dat", false, path, &mount), 0);
  EXPECT_STREQ(path, "/Games/Save/a.dat");
  // Four levels up from /Games/Save goes above the root; the refusal must not leave the directory
  // half changed, so the same name resolves as before.
  EXPECT_EQ(device_->SetCurrentDirectory("../../../.."), kFileUnresolvable);
  EXPECT_EQ(device_->ResolvePath("a.dat", false, path, &mount), 0);
  EXPECT_STREQ(path, "/Games/Save/a.dat");
}

struct MountCase {
  const char* label;
  const char* root;
  const char* name;
  int32_t result;
};

// The device has already mounted G:, so "g:" collides whatever its case. A mount name may end in a
// colon but not hold one elsewhere, and the root needs a colon after its drive letter.
const MountCase kMountCases[] = {
    {"documents", "U:", "SAVE", 0},
    {"documents_colon_name", "U:\\Saves", "SAVE_2:", 0},
    {"duplicate_any_case", "U:", "g:", kFileMountNameInUse},
    {"unknown_drive_type", "C:", "CD", kFileNoMountEntry},
    {"root_without_colon", "U", "SAVE", kFileUnresolvable},
    {"root_starting_with_colon", ":x", "SAVE", kFileUnresolvable},
    {"name_too_short", "U:", "S", kFileBadArgument},
    {"name_with_dot", "U:", "SA.VE", kFileBadArgument},
    {"colon_inside_name", "U:", "S:AVE", kFileBadArgument},
    {"root_drive_not_one_letter", "UU:", "SAVE", kFileNoMountEntry},
};

class MountTest : public PathsTest, public ::testing::WithParamInterface<MountCase> {};

TEST_P(MountTest, Mounts) {
  const MountCase& c = GetParam();
  EXPECT_EQ(device_->Mount(c.root, c.name), c.result);
  // The duplicate is the one refused name that is still found, because the lookup returns the
  // entry that already holds it.
  EXPECT_EQ(device_->FindMount(c.name) != nullptr, c.result == 0 || c.result == kFileMountNameInUse);
}

INSTANTIATE_TEST_SUITE_P(Cases, MountTest, ::testing::ValuesIn(kMountCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PathsTest, MountTableRunsOutAndUnmountGivesTheEntryBack) {
  // One entry went to G:, two are configured beyond it.
  EXPECT_EQ(device_->Mount("U:", "A1"), 0);
  EXPECT_EQ(device_->Mount("U:", "A2"), 0);
  EXPECT_EQ(device_->Mount("U:", "A3"), kFileNoMountEntry);
  EXPECT_EQ(device_->Unmount(device_->FindMount("A1")), 0);
  EXPECT_EQ(device_->FindMount("A1"), nullptr);
  // The name refused a moment ago now fits, because unmounting A1 freed its entry for use.
  EXPECT_EQ(device_->Mount("U:", "A3"), 0);
}

TEST_F(PathsTest, MountWithOpenStreamsCannotBeUnmounted) {
  ASSERT_TRUE(WriteGameFile("Games/Data/x.bin", "abc"));
  uint64_t handle = 0;
  ASSERT_EQ(device_->Open("x.bin", kOpenRead, 2, &handle), 0);
  MountEntry* g = device_->FindMount("G:");
  // An open stream counts against its mount; once it is closed the same entry can be unmounted.
  EXPECT_EQ(device_->Unmount(g), kFileBusy);
  EXPECT_EQ(device_->Close(&handle), 0);
  EXPECT_EQ(device_->Unmount(g), 0);
  // Unmounting the current mount leaves no mount for names without drive.
  char path[kPathBytes];
  EXPECT_EQ(device_->ResolvePath("x.bin", false, path, nullptr), kFileUnresolvable);
}

// The device runs with its default flags, so a mount works only if the reported drive type belongs
// to a thread that those flags start. Types 5 and 4 have none here, while 6 is accepted.
TEST_F(PathsTest, DriveTypesChooseTheThread) {
  GatedFileBackend backend;
  backend.SetDriveType('U', 5);  // CD-ROM: no optical thread configured
  ASSERT_EQ(device_->SetBackend(&backend), 0);
  EXPECT_EQ(device_->Mount("U:", "CD"), kFileNoThread);
  backend.SetDriveType('U', 4);
  EXPECT_EQ(device_->Mount("U:", "NET"), kFileNoThread);
  backend.SetDriveType('U', 6);
  EXPECT_EQ(device_->Mount("U:", "RAM"), 0);
  // The backend is a local of this test and is gone before TearDown runs, so the device has to let
  // go of it here.
  ASSERT_EQ(device_->SetBackend(nullptr), 0);
}

TEST_F(PathsTest, PathInfoDescribesFilesAndFolders) {
  ASSERT_TRUE(WriteGameFile("Games/Data/info.bin", "12345"));
  FileInfo info{};
  ASSERT_EQ(device_->GetPathInfo("info.bin", &info), 0);
  EXPECT_EQ(info.entryKind, kEntryFile);
  EXPECT_EQ(info.driveKind, kDriveKindLocal);
  EXPECT_EQ(info.size, 5u);
  // The path comes back complete, with the mount name and forward slashes, although the query used
  // a relative name.
  EXPECT_STREQ(info.path, "G:/Games/Data/info.bin");
  EXPECT_GE(info.lastWrite.year, 2020);

  ASSERT_EQ(device_->GetPathInfo("G:/Games", &info), 0);
  EXPECT_EQ(info.entryKind, kEntryDirectory);

  EXPECT_EQ(device_->GetPathInfo("missing.bin", &info), kFileOsError);
  EXPECT_EQ(device_->GetPathInfo("D:/x", &info), kFileUnresolvable);
  EXPECT_EQ(device_->GetPathInfo("info.bin", nullptr), kFileBadArgument);
}

// The same mount succeeds on an open device, so the code seen here comes from the shutdown and not
// from the arguments. TearDown still deletes the device afterwards.
TEST_F(PathsTest, EveryOperationRefusesAClosedDevice) {
  ASSERT_EQ(device_->Shutdown(), 0);
  EXPECT_EQ(device_->Shutdown(), kFileDeviceNotOpen);
  char path[kPathBytes];
  FileInfo info{};
  EXPECT_EQ(device_->Mount("U:", "SAVE"), kFileDeviceNotOpen);
  EXPECT_EQ(device_->ResolvePath("x", false, path, nullptr), kFileDeviceNotOpen);
  EXPECT_EQ(device_->SetCurrentDirectory("G:/"), kFileDeviceNotOpen);
  EXPECT_EQ(device_->GetPathInfo("x", &info), kFileDeviceNotOpen);
  uint64_t handle = 0;
  EXPECT_EQ(device_->Open("x", kOpenRead, 2, &handle), kFileDeviceNotOpen);
  EXPECT_EQ(device_->GetState(1), -1);
}

// The system object builds its device through the installed entry points
// and makes the process's current directory the current mount's.
TEST(SystemFileDevice, CreateSystemBuildsAndEndsTheDevice) {
  pf::testkit::Sandbox sandbox{pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}};
  ASSERT_TRUE(sandbox.WriteFile("data/Games/a.bin", "xy"));
  // This has to happen before the system is created, as the device takes its starting directory
  // from the process at that point.
  ASSERT_TRUE(pf::os::SetCurrentDirectory("G:\\Games"));
  // The system lives in this block, so it can be freed only after the last release.
  void* arena = std::calloc(1, kSystemArenaSize);
  SystemParams params;
  const FileDeviceConfig config{0x20007, 10, 0, 1, 0, 0};
  CopySystemParams(&params, &config);
  params.fileDevice = hxgl::GetFileDeviceEntryPoints();
  CDX9System* system = CreateSystem(&params, arena);
  ASSERT_NE(system, nullptr);
  CFileDevice* device = system->GetFileDevice();
  ASSERT_NE(device, nullptr);
  char path[kPathBytes];
  MountEntry* mount = nullptr;
  EXPECT_EQ(device->ResolvePath("a.bin", false, path, &mount), 0);
  EXPECT_STREQ(path, "/Games/a.bin");
  uint64_t handle = 0;
  EXPECT_EQ(device->Open("a.bin", kOpenRead, 2, &handle), 0);

  // A second device while the system holds one is refused.
  const uint32_t size = CFileDevice::GetRequiredSize(config);
  void* block = std::calloc(1, size);
  CFileDevice* second = nullptr;
  // Refused although the size and configuration are good; the block stays with the test, which
  // frees it.
  EXPECT_EQ(CFileDevice::Create(block, size, config, &second), kFileDeviceExists);
  std::free(block);

  // Destroying the system shuts the device down with the stream still open.
  while (GetGlobalSystem() != nullptr) GetGlobalSystem()->Release();
  std::free(arena);
  // The current directory belongs to the whole process and would otherwise carry over into later
  // tests.
  pf::os::SetCurrentDirectory("G:\\");
}

TEST(FileDeviceCreate, RefusesBadConfigurationsAndBlocks) {
  struct Case {
    FileDeviceConfig config;
    int32_t result;
  };
  const Case cases[] = {
      {{0x20002, 0, 0, 1, 0, 0}, kFileBadArgument},        // no file records
      {{0x00002, 4, 0, 1, 0, 0}, kFileBadArgument},        // no mount entry at all
      {{0x20000, 4, 0, 1, 0, 0}, kFileBadArgument},        // no thread
      {{0x20002, 4, 0, 3, 0, 0}, kFileBadArgument},        // priority out of range
      {{0x20002 | 0x80000, 4, 0, 1, 0, 0}, kFileBadArgument},  // block cache not provided
      {{0x20002, 70000, 0, 1, 0, 0}, kFileBadArgument},    // index does not fit a handle
  };
  for (const Case& c : cases) {
    // A required size of 0 is how a bad configuration shows before anything is allocated.
    // DeviceFixture relies on this check too.
    EXPECT_EQ(CFileDevice::GetRequiredSize(c.config), 0u);
    CFileDevice* device = nullptr;
    // With no required size to go by, Create gets a small block, and the refusal must leave the
    // device pointer null.
    char block[64];
    EXPECT_EQ(CFileDevice::Create(block, sizeof(block), c.config, &device), c.result);
    EXPECT_EQ(device, nullptr);
  }
  const FileDeviceConfig good{0x20002, 4, 0, 1, 0, 0};
  const uint32_t size = CFileDevice::GetRequiredSize(good);
  void* block = std::calloc(1, size);
  CFileDevice* device = nullptr;
  // One byte below the required size is already refused, so that size is an exact lower bound.
  EXPECT_EQ(CFileDevice::Create(block, size - 1, good, &device), kFileBadArgument);
  EXPECT_EQ(CFileDevice::Create(nullptr, size, good, &device), kFileBadArgument);
  EXPECT_EQ(CFileDevice::Create(block, size, good, nullptr), kFileBadArgument);
  // None of the three calls made a device, so the block is still the test's to free.
  std::free(block);
}

}  // namespace
}  // namespace hxgl
