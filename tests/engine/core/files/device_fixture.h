#pragma once
// DeviceFixture: a file device over a fresh block inside a pf sandbox
// (real clock: the I/O threads wait on events). Files written with
// WriteGameFile appear under drive G:.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/files/file_device.h"
#include "platform/testkit/sandbox.h"

class DeviceFixture : public ::testing::Test {
 protected:
  static FileDeviceConfig Config(int32_t flags = 0x20002, int32_t files = 10, int32_t mounts = 2) {
    return FileDeviceConfig{flags, files, mounts, 1, 0, 0};
  }

  void SetUp() override { CreateDevice(Config(DeviceFlags())); }
  // The configuration flags SetUp builds the device with.
  virtual int32_t DeviceFlags() const { return 0x20002; }

  void CreateDevice(const FileDeviceConfig& config) {
    const uint32_t size = hxgl::CFileDevice::GetRequiredSize(config);
    ASSERT_NE(size, 0u);
    block_ = std::calloc(1, size);
    ASSERT_EQ(hxgl::CFileDevice::Create(block_, size, config, &device_), 0);
  }

  void TearDown() override {
    if (device_ != nullptr) device_->DeleteLock();
    std::free(block_);
  }

  // `relative` below the game folder, '/' separated.
  bool WriteGameFile(const std::string& relative, const std::string& bytes) {
    return sandbox_.WriteFile("data/" + relative, bytes);
  }

  static std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
  }

  pf::testkit::Sandbox sandbox_{pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}};
  void* block_ = nullptr;
  hxgl::CFileDevice* device_ = nullptr;
};
