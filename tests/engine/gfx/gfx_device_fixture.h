#pragma once
// A sandbox, a system object and a window, with an engine graphics device
// over the recording device made and reset at 640 x 480 on request.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/i_dx9_device_lost_resolver.h"
#include "pf/gfx.h"
#include "pf/wnd.h"
#include "platform/testkit/gfx_capture.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"
#include "tests/engine/core/memory/system_fixture.h"

namespace hxgl::test {


class GfxDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = pf::testkit::MakeTestWindow("EngineGfxTest", 800, 600);
    ASSERT_TRUE(window_);
    param_.focusWindow = window_;
    param_.reset.deviceWindow = window_;
    param_.behaviorFlags = pf::gfx::kCreateHardwareVertexProcessing | pf::gfx::kCreateMultithreaded;
  }

  void TearDown() override {
    while (GetGraphicsDevice() != nullptr) GetGraphicsDevice()->Release();
  }

  // Creates and resets the device (full); fails the test when it cannot.
  CDX9GraphicsDevice* MakeDevice(const S_DX9_GD_DISPLAY_MODE& mode = {}) {
    device_ = CDX9GraphicsDevice::Create(&param_, nullptr);
    EXPECT_NE(device_, nullptr);
    if (device_ != nullptr) {
      EXPECT_TRUE(device_->Reset(&mode, true));
    }
    return device_;
  }

  // Trace lines since the last ClearCalls whose leading words are `filter`.
  std::vector<std::string> Calls(const char* filter = "") { return capture_.Calls(filter); }

  // A render target of the recording device wrapped as an engine surface.
  CDX9Surface* MakeTarget(uint32_t width = 64, uint32_t height = 64) {
    pf::gfx::CSurface9* s = nullptr;
    EXPECT_EQ(device_->GetD3DDevice()->CreateRenderTarget(width, height, pf::gfx::kFmtA8R8G8B8,
                                                          0, 0, false, &s),
              pf::S_OK);
    return device_->WrapSurface(1, 0, 0, s, nullptr);
  }

  pf::testkit::Sandbox sandbox_;
  SystemArena system_;
  pf::testkit::GfxCapture capture_;
  pf::wnd::HWnd window_;
  S_DX9_GD_CREATE_PARAM param_;
  CDX9GraphicsDevice* device_ = nullptr;
};

// Remembers the order of the loss callbacks and how many device resets the
// trace held when each ran.
// Several may share one log; a named one prefixes its entries.
class RecordingResolver : public IDX9DeviceLostResolver {
 public:
  explicit RecordingResolver(pf::testkit::GfxCapture* capture, std::vector<std::string>* log = nullptr,
                             std::string name = "")
      : log(log != nullptr ? *log : ownLog_), capture_(capture), name_(std::move(name)) {}
  void OnDeviceLost(CDX9GraphicsDevice*) override { Note("lost"); }
  void OnDeviceReset(CDX9GraphicsDevice*) override { Note("reset"); }
  std::vector<std::string>& log;

 private:
  void Note(const char* what) {
    log.push_back(name_ + what + " after " + std::to_string(capture_->Calls("Reset").size()) +
                  " resets");
  }
  std::vector<std::string> ownLog_;
  pf::testkit::GfxCapture* capture_;
  std::string name_;
};

}  // namespace hxgl::test
