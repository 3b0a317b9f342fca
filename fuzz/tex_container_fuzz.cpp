// A "GT1G" texture container as its loaders meet it: the header checked,
// the image measured and its textures created on the process's graphics
// device (the recording device), then the context released. A failed load
// and a released context leave the device's allocator, its context list and
// the program heap as they were.
//
// Input: the container image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "fuzz/support/fuzz_world.h"
#include "pf/gfx.h"
#include "pf/wnd.h"
#include "platform/testkit/window_script.h"

namespace {

// The device start-up makes: a window, then a full reset. Made once and
// kept for the life of the process, as the program keeps it.
hxgl::CDX9GraphicsDevice* MakeDevice() {
  fuzz::EnsureWorld();
  const pf::wnd::HWnd window = pf::testkit::MakeTestWindow("FuzzTexContainer", 640, 480);
  if (!window) return nullptr;
  hxgl::S_DX9_GD_CREATE_PARAM param;
  param.focusWindow = window;
  param.reset.deviceWindow = window;
  param.behaviorFlags = pf::gfx::kCreateHardwareVertexProcessing | pf::gfx::kCreateMultithreaded;
  hxgl::CDX9GraphicsDevice* device = hxgl::CDX9GraphicsDevice::Create(&param, nullptr);
  const hxgl::S_DX9_GD_DISPLAY_MODE mode{};
  if (device == nullptr || !device->Reset(&mode, true)) return nullptr;
  return device;
}

hxgl::CDX9GraphicsDevice& Device() {
  static hxgl::CDX9GraphicsDevice* device = MakeDevice();
  if (device == nullptr) {
    std::fprintf(stderr, "fuzz: the graphics device could not be made\n");
    std::abort();
  }
  return *device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  hxgl::CDX9GraphicsDevice& device = Device();
  const fuzz::HeapCheck heapCheck;
  const int32_t blocksBefore = device.GetAllocator()->GetUsedBlockCount();
  const uint32_t bytes = static_cast<uint32_t>(size);
  (void)hxgl::IsTexContainerHeader(data, bytes);
  hxgl::CDX9TexContext* context = hxgl::LoadTexContextFromMemory(data, bytes);
  if (context != nullptr && context->DropRef() == 1) context->Destroy();
  if (device.GetAllocator()->GetUsedBlockCount() != blocksBefore || device.TexContextList() != nullptr) {
    std::fprintf(stderr, "fuzz: the texture container left blocks or contexts on the device\n");
    std::abort();
  }
  return 0;
}
