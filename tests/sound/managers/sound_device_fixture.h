#pragma once
// The sound managers over a real sound device on the capture output: the
// archive fixture (program heap, file system) plus the engine sound device
// the managers find as the current one. Sounds do not advance unless a test
// renders passes, so a started sound stays playing.

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "platform/testkit/audio_capture.h"
#include "sound/front_end/sound_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/sound/managers/registered_items.h"
#include "tests/support/locked_test_allocator.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/se_bank_writer.h"

class SoundThreadSafeAllocator : public LockedTestAllocator {
 public:
  // Allocations on `thread` wait while the gate is closed (a test holds a
  // bank build there); `held` tells that one is waiting.
  void CloseGate(std::thread::id thread) {
    gated_.store(thread);
    open_.store(false);
  }
  void OpenGate() { open_.store(true); }
  bool Held() const { return held_.load(); }
  // The gate is waited at before the lock is taken, so a held thread never
  // keeps the others (and the one that opens the gate) from allocating.
  void* AllocAligned(uint32_t size, uint32_t alignment, AllocTag tag) override {
    WaitAtGate();
    return LockedTestAllocator::AllocAligned(size, alignment, tag);
  }
  void* ReallocAligned(void* pointer, uint32_t size, uint32_t alignment, AllocTag tag) override {
    WaitAtGate();
    return LockedTestAllocator::ReallocAligned(pointer, size, alignment, tag);
  }

 private:
  void WaitAtGate() {
    if (open_.load() || gated_.load() != std::this_thread::get_id()) return;
    held_.store(true);
    while (!open_.load()) std::this_thread::yield();
  }
  std::atomic<std::thread::id> gated_{};
  std::atomic<bool> open_{true};
  std::atomic<bool> held_{false};
};

class SoundDeviceFixture : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    InstallRegisteredItemsQuery(*soundServices_);
    hxgl::SoundDeviceCreateParam param;
    param.flags = 0x180000;
    param.groupCount = 1;
    device_ = hxgl::CreateSoundDevice(&param, &allocator_);
    ASSERT_NE(device_, nullptr);
  }
  void TearDown() override {
    if (device_ != nullptr) device_->Release();
    device_ = nullptr;
    ArchiveFixture::TearDown();
  }

  // A bank file (a container of the "_HBW" and "_DBW" files) of `cues`
  // cues, each one layer of a steady 16-bit wave.
  // Every case's archive holds the same few banks: each is built once.
  static const Bytes& SoundBankFile(int cues) {
    static std::map<int, Bytes> built;
    if (const auto found = built.find(cues); found != built.end()) return found->second;
    datawriters::SeBankImage image;
    for (int i = 0; i < cues; ++i) {
      datawriters::SeCueImage cue;
      datawriters::SeWaveImage wave;
      wave.data = datawriters::Pcm16Bytes(std::vector<int16_t>(4800, 8000));
      cue.layers = {wave};
      image.cues.push_back(cue);
    }
    const datawriters::SeBankBlocks blocks = datawriters::BuildSeBank(image);
    datawriters::LinkDataContainerWriter writer(0);
    writer.Add(datawriters::BuildSeBankFile("_HBW", blocks.header))
        .Add(datawriters::BuildSeBankFile("_DBW", blocks.data));
    return built.emplace(cues, writer.Build()).first->second;
  }

  ScopedSoundServices soundServices_;
  pf::testkit::AudioCapture capture_;
  SoundThreadSafeAllocator allocator_;
  hxgl::CSoundDevice* device_ = nullptr;
};
