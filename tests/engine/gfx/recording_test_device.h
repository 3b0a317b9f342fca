#pragma once
// A graphics device over the recording backend for tests whose fixtures
// cannot derive from the device fixture: a fresh test window, the device
// made and reset; null when either cannot be made.

#include <cstdint>

#include "engine/gfx/dx9_graphics_device.h"
#include "pf/gfx.h"
#include "pf/wnd.h"
#include "platform/testkit/window_script.h"

inline hxgl::CDX9GraphicsDevice* MakeRecordingTestDevice(const char* windowName, int32_t width = 800,
                                                         int32_t height = 600) {
  const pf::wnd::HWnd window = pf::testkit::MakeTestWindow(windowName, width, height);
  if (!window) return nullptr;
  hxgl::S_DX9_GD_CREATE_PARAM param;
  param.focusWindow = window;
  param.reset.deviceWindow = window;
  param.behaviorFlags = pf::gfx::kCreateHardwareVertexProcessing | pf::gfx::kCreateMultithreaded;
  hxgl::CDX9GraphicsDevice* device = hxgl::CDX9GraphicsDevice::Create(&param, nullptr);
  if (device == nullptr) return nullptr;
  const hxgl::S_DX9_GD_DISPLAY_MODE mode = {};
  if (!device->Reset(&mode, true)) {
    device->Release();
    return nullptr;
  }
  return device;
}
