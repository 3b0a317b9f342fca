/*
 * Creates sound devices from a parameter record and follows them through the global current
 * device, the reference count and the core they drive. CreateSoundDevice either makes a new
 * device, adds a reference to the current one, or takes over a device or a core named in the
 * record. The current device is shared by the whole process, so each test has to release every
 * reference it took before the next one starts. The allocator and the list of live engines show
 * whether a release or a failed creation left something behind.
 */
#include <gtest/gtest.h>

#include "engine/core/memory/dx9_system.h"
#include "platform/testkit/audio_capture.h"
#include "platform/testkit/sandbox.h"
#include "sound/front_end/sound_device.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::CSoundDevice;

// The device asks for an allocator that other threads may share.
class SharedTestAllocator : public TestAllocator {
 public:
  bool IsThreadSafe() override { return threadSafe; }
  // Tests clear this to present an allocator that the device must refuse.
  bool threadSafe = true;
};

// The record most tests start from: a stereo device with one group and no outside device, core or
// allocator in it. Tests change a single field of it to isolate one case.
hxgl::SoundDeviceCreateParam ShellRecord() {
  hxgl::SoundDeviceCreateParam param;
  param.flags = 0x180000;
  param.deviceIndex = 0;
  param.channelCount = 2;
  param.groupCount = 1;
  return param;
}

class SoundDeviceTest : public ::testing::Test {
 protected:
  pf::testkit::Sandbox sandbox_;
  pf::testkit::AudioCapture capture_;
  // Declared last, so it is destroyed first, while the sandbox and the capture output still exist.
  SharedTestAllocator allocator_;
};

TEST_F(SoundDeviceTest, TheShellsRecordMakesADeviceOwningAStartedCore) {
  const hxgl::SoundDeviceCreateParam param = ShellRecord();
  CSoundDevice* device = hxgl::CreateSoundDevice(&param, &allocator_);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetRefCount(), 1);
  EXPECT_EQ(hxgl::GetCurrentSoundDevice(), device);
  EXPECT_TRUE(device->OwnsCore());
  ASSERT_NE(device->GetCore(), nullptr);
  EXPECT_TRUE(device->GetCore()->IsStarted());
  EXPECT_EQ(device->GetCore()->settings.flags, 0x180000u);
  EXPECT_EQ(device->GetCore()->settings.groupCount, 1);
  // The core sits inside the device's own block, so its 16-byte alignment has to come from the
  // layout of that block.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(device->GetCore()) % 16, 0u);
  EXPECT_EQ(device->GetAllocator(), &allocator_);
  ASSERT_EQ(allocator_.Tags().size(), 1u) << "one block holds the object and the core";
  EXPECT_EQ(allocator_.Tags()[0].kind, 15u);
  EXPECT_EQ(allocator_.Tags()[0].detail, 0u);
  EXPECT_EQ(device->StreamSettings().bufferSize, 0x80000u);
  EXPECT_EQ(device->StreamSettings().routeKind, 1u);
  EXPECT_EQ(device->MemoryStreamSettings().playerCount, 4u);
  EXPECT_EQ(device->MemoryStreamSettings().bufferSize, 0u);

  // The last release stops the core, clears the current device and frees the single block, in one
  // call. The pointer is dead afterwards, so the checks below look only at global state and the
  // allocator.
  EXPECT_EQ(device->Release(), 0);
  EXPECT_EQ(hxgl::GetCurrentSoundDevice(), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  EXPECT_TRUE(pf::audio::LiveEngines().empty()) << "the core stopped with the device";
}

TEST_F(SoundDeviceTest, ASecondCreationReferencesTheCurrentDevice) {
  const hxgl::SoundDeviceCreateParam param = ShellRecord();
  CSoundDevice* first = hxgl::CreateSoundDevice(&param, &allocator_);
  ASSERT_NE(first, nullptr);
  // A separate allocator shows that the second call takes no memory: with a current device
  // present, the passed allocator stays unused.
  SharedTestAllocator other;
  CSoundDevice* second = hxgl::CreateSoundDevice(&param, &other);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->GetRefCount(), 2);
  EXPECT_EQ(other.LiveBlocks(), 0);
  EXPECT_EQ(pf::audio::LiveEngines().size(), 1u);
  EXPECT_EQ(second->Release(), 1);
  EXPECT_EQ(hxgl::GetCurrentSoundDevice(), first);
  EXPECT_EQ(first->Release(), 0);
}

TEST_F(SoundDeviceTest, AnAcquiredDeviceOutlivesItsOwnersRelease) {
  EXPECT_EQ(hxgl::AcquireCurrentSoundDevice(), nullptr);
  const hxgl::SoundDeviceCreateParam param = ShellRecord();
  CSoundDevice* device = hxgl::CreateSoundDevice(&param, &allocator_);
  ASSERT_NE(device, nullptr);
  // Acquiring adds a reference, 1 to 2, so the owner's release below brings the count to 1 and
  // destroys nothing.
  CSoundDevice* stepping = hxgl::AcquireCurrentSoundDevice();
  ASSERT_EQ(stepping, device);
  EXPECT_EQ(device->GetRefCount(), 2);
  EXPECT_EQ(device->Release(), 1);
  // The frame step still holds it: the core runs on.
  EXPECT_EQ(hxsl::ProcessFrame(stepping->GetCore(), 0), hxsl::kHxslOk);
  EXPECT_EQ(stepping->Release(), 0);
  EXPECT_EQ(hxgl::AcquireCurrentSoundDevice(), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
}

TEST_F(SoundDeviceTest, FailuresLeaveNothingAllocated) {
  const hxgl::SoundDeviceCreateParam param = ShellRecord();
  allocator_.threadSafe = false;
  EXPECT_EQ(hxgl::CreateSoundDevice(&param, &allocator_), nullptr) << "a private allocator is refused";
  // No tags means the refusal comes before the first allocation, not after one that was undone.
  EXPECT_TRUE(allocator_.Tags().empty());
  allocator_.threadSafe = true;

  allocator_.RefuseAllocation(1);
  EXPECT_EQ(hxgl::CreateSoundDevice(&param, &allocator_), nullptr);

  // Here the block is obtained first and the core fails to start in it, so this case covers the
  // path that has to give the block back exactly once.
  capture_.RemoveDevice();
  EXPECT_EQ(hxgl::CreateSoundDevice(&param, &allocator_), nullptr) << "the core could not start";
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  EXPECT_EQ(allocator_.BadFrees(), 0);
  EXPECT_EQ(hxgl::GetCurrentSoundDevice(), nullptr);

  hxgl::SoundDeviceCreateParam fourChannels = ShellRecord();
  // The output is put back first, so that the channel count is the only reason left for the
  // creation to fail.
  capture_.SetDevice(2, 0x3);
  fourChannels.channelCount = 4;
  EXPECT_EQ(hxgl::CreateSoundDevice(&fourChannels, &allocator_), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);

  // Without an allocator and without a system object there is none to use.
  ASSERT_EQ(hxgl::GetSystemAllocator(), nullptr);
  EXPECT_EQ(hxgl::CreateSoundDevice(&param, nullptr), nullptr);
  EXPECT_EQ(hxgl::CreateSoundDevice(nullptr, &allocator_), nullptr);
}

TEST_F(SoundDeviceTest, AnExternalCoreIsUsedAndLeftRunning) {
  hxsl::DeviceSettings settings;
  settings.channelCount = 2;
  // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
  // 16: 100 bytes would become (100 + 15) / 16 * 16 = 112.
  void* block = std::aligned_alloc(16, (sizeof(hxsl::CHxslDeviceCore) + 15) / 16 * 16);
  hxsl::CHxslDeviceCore* core = nullptr;
  ASSERT_EQ(hxsl::CreateDeviceCore(&settings, block, sizeof(hxsl::CHxslDeviceCore), &core), hxsl::kHxslOk);
  hxgl::SoundDeviceCreateParam param = ShellRecord();
  param.externalCore = core;
  CSoundDevice* device = hxgl::CreateSoundDevice(&param, &allocator_);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetCore(), core);
  EXPECT_FALSE(device->OwnsCore());
  EXPECT_EQ(device->Release(), 0);
  EXPECT_TRUE(core->IsStarted());
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  // The test still owns the outside core after the device is gone. It must be destroyed before its
  // memory is freed, since it lives inside the block.
  hxsl::DestroyDeviceCore(core);
  std::free(block);
}

TEST_F(SoundDeviceTest, AnExistingDeviceInTheRecordBecomesCurrent) {
  const hxgl::SoundDeviceCreateParam param = ShellRecord();
  CSoundDevice* device = hxgl::CreateSoundDevice(&param, &allocator_);
  ASSERT_NE(device, nullptr);
  hxgl::SoundDeviceCreateParam again = ShellRecord();
  again.existingDevice = device;
  // A null allocator is enough here because nothing is allocated: the device in the record gets
  // one more reference and is returned.
  EXPECT_EQ(hxgl::CreateSoundDevice(&again, nullptr), device);
  EXPECT_EQ(device->GetRefCount(), 2);
  EXPECT_EQ(hxgl::GetCurrentSoundDevice(), device);
  // Two references were taken, one by each CreateSoundDevice call, so two releases are needed.
  device->Release();
  device->Release();
}

}  // namespace
