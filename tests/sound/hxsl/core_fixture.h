#pragma once
// A device core in a block of its own over the capture output.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "platform/testkit/audio_capture.h"
#include "platform/testkit/sandbox.h"
#include "sound/hxsl/hxsl_device_core.h"

class CoreFixture : public ::testing::Test {
 protected:
  ~CoreFixture() override {
    Destroy();
    FreeExact();
    std::free(block_);
  }

  static hxsl::DeviceSettings ShellSettings() {
    hxsl::DeviceSettings settings;
    settings.flags = 0x180000;
    settings.channelCount = 2;
    settings.groupCount = 1;
    return settings;
  }
  static uint32_t BlockBytes(const hxsl::DeviceSettings& settings) {
    return static_cast<uint32_t>(sizeof(hxsl::CHxslDeviceCore)) + hxsl::GetEffectMemorySize(settings);
  }
  void* Block() {
    // Room for the core and the largest graph's effects (meters, four
    // groups).
    hxsl::DeviceSettings largest;
    largest.flags = hxsl::kDeviceMainLimiter | hxsl::kDeviceMainParamEq | hxsl::kDeviceLevelMeters;
    largest.groupCount = hxsl::kMaxGroupBuses;
    if (block_ == nullptr) block_ = std::aligned_alloc(16, (BlockBytes(largest) + 15) / 16 * 16);
    return block_;
  }
  int32_t Create(const hxsl::DeviceSettings& settings) {
    Destroy();
    return hxsl::CreateDeviceCore(&settings, Block(), BlockBytes(settings), &core_);
  }
  // A core in a block of exactly the bytes its settings ask for, so a
  // write past what the sizing reserved lands outside the allocation (and
  // AddressSanitizer reports it).
  int32_t CreateExact(const hxsl::DeviceSettings& settings) {
    Destroy();
    FreeExact();
    const uint32_t bytes = BlockBytes(settings);
    exact_ = ::operator new(bytes, std::align_val_t{16});
    return hxsl::CreateDeviceCore(&settings, exact_, bytes, &core_);
  }
  void Destroy() {
    if (core_ != nullptr) hxsl::DestroyDeviceCore(core_);
    core_ = nullptr;
  }

  pf::testkit::Sandbox sandbox_;
  pf::testkit::AudioCapture capture_;
  hxsl::CHxslDeviceCore* core_ = nullptr;

 private:
  void FreeExact() {
    if (exact_ != nullptr) ::operator delete(exact_, std::align_val_t{16});
    exact_ = nullptr;
  }

  void* block_ = nullptr;
  void* exact_ = nullptr;
};
