#pragma once
// BenchGfxDevice: a sandbox with the real clock, a system object, a window
// and an engine graphics device over the recording device, reset at the
// default mode, for the length of one benchmark. Everything is given back
// at the end, so the next benchmark starts from nothing.

#include <cstdlib>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "pf/gfx.h"
#include "pf/wnd.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"

class BenchGfxDevice {
 public:
  explicit BenchGfxDevice(const char* windowName) : arena_(std::calloc(1, kSystemArenaSize)) {
    SystemParams params;
    FileDeviceConfig noDevice{};
    CopySystemParams(&params, &noDevice);
    system_ = CreateSystem(&params, arena_);
    window_ = pf::testkit::MakeTestWindow(windowName, 640, 480);
    hxgl::S_DX9_GD_CREATE_PARAM param;
    param.focusWindow = window_;
    param.reset.deviceWindow = window_;
    param.behaviorFlags = pf::gfx::kCreateHardwareVertexProcessing;
    device_ = hxgl::CDX9GraphicsDevice::Create(&param, nullptr);
    const hxgl::S_DX9_GD_DISPLAY_MODE mode{};
    if (device_ != nullptr && !device_->Reset(&mode, true)) device_ = nullptr;
  }
  // Owners release what they made on the device first.
  ~BenchGfxDevice() {
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
    while (hxgl::GetGlobalSystem() != nullptr) hxgl::GetGlobalSystem()->Release();
    std::free(arena_);
  }
  BenchGfxDevice(const BenchGfxDevice&) = delete;
  BenchGfxDevice& operator=(const BenchGfxDevice&) = delete;

  // Null when the device could not be made or reset.
  hxgl::CDX9GraphicsDevice* device() const { return device_; }

 private:
  pf::testkit::Sandbox sandbox_{pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}};
  void* arena_;
  hxgl::CDX9System* system_ = nullptr;
  pf::wnd::HWnd window_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
};
