#pragma once
// A sandbox with a record window and a windowed 640 x 480 graphics device,
// for the device, stress and constant-table tests.

#include <gtest/gtest.h>

#include "pf/gfx.h"
#include "pf/wnd.h"
#include "platform/testkit/gfx_capture.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"

namespace pf::gfx::test {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = testkit::MakeTestWindow("PfGfxTest", 800, 600);
    ASSERT_TRUE(window_);
    d3d_ = Direct3DCreate9(kSdkVersion);
    ASSERT_NE(d3d_, nullptr);
  }

  void TearDown() override {
    DropDevice();
    if (d3d_) {
      EXPECT_EQ(d3d_->Release(), 0u);
    }
  }

  static PresentParams Windowed(uint32_t width = 640, uint32_t height = 480) {
    PresentParams p;
    p.backBufferWidth = width;
    p.backBufferHeight = height;
    p.backBufferFormat = kFmtX8R8G8B8;
    p.windowed = true;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = kFmtD24S8;
    return p;
  }

  // Makes the test's device (dropping one made before).
  HResult MakeDevice(uint32_t flags = kCreateHardwareVertexProcessing | kCreateMultithreaded,
                     PresentParams params = Windowed()) {
    DropDevice();
    return d3d_->CreateDevice(0, kDevTypeHal, window_, flags, &params, &device_);
  }

  void DropDevice() {
    if (device_) {
      EXPECT_EQ(device_->Release(), 0u);
    }
    device_ = nullptr;
  }

  testkit::Sandbox sandbox_;
  testkit::GfxCapture capture_;
  wnd::HWnd window_;
  CD3D9* d3d_ = nullptr;
  CDevice9* device_ = nullptr;
};

}  // namespace pf::gfx::test
