#pragma once
// A device core in a block of its own over the capture output.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/testkit/audio_capture.h"
#include "platform/testkit/sandbox.h"
#include "sound/hxsl/hxsl_device_core.h"

class CoreFixture : public ::testing::Test {
 protected:
  ~CoreFixture() override {
    Destroy();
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
  void Destroy() {
    if (core_ != nullptr) hxsl::DestroyDeviceCore(core_);
    core_ = nullptr;
  }

  pf::testkit::Sandbox sandbox_;
  pf::testkit::AudioCapture capture_;
  hxsl::CHxslDeviceCore* core_ = nullptr;

 private:
  void* block_ = nullptr;
};
