// The 2D layer's shader file as start-up reads it: the table parsed, the
// eight shaders made on the device with their constants looked up (all or
// nothing), then a 2D and a 3D transform pushed and popped through them.
//
// Input: the file's bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/gfx/dx9_graphics_device.h"
#include "fuzz/support/fuzz_world.h"
#include "game/ui/draw_list_2d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  fuzz::EnsureWorld();
  hxgl::CDX9GraphicsDevice& device = fuzz::GraphicsDevice("UiShaderFileFuzz");
  UiShaderFileView view;
  const bool parsed = ParseUiShaderFile(data, static_cast<uint32_t>(size), &view);
  if (parsed) {
    for (uint32_t i = 0; i < kUiShaderFileEntries; ++i) {
      if (view.shaders[i] < data || view.shaders[i] + view.sizes[i] > data + size) {
        std::fprintf(stderr, "fuzz: a shader of the file lies outside it\n");
        std::abort();
      }
    }
  }
  Create2DDrawList();
  const bool loaded = LoadDrawListShadersFromBytes(data, static_cast<uint32_t>(size));
  if (loaded && !parsed) {
    std::fprintf(stderr, "fuzz: shaders loaded from a file the table refuses\n");
    std::abort();
  }
  if (loaded && device.BeginScene(0, {}, 1.0f, 0)) {
    if (device.Begin2D()) {
      DrawList* list = GetDrawList();
      Push2DTransform(&device, list, 0.5f, 1.2f, 8.0f, -4.0f);
      Push3DTransform(&device, list, Transform3DParams{});
      Pop3DTransform(&device, list);
      Pop2DTransform(&device, list);
      if (list->transformDepth != 0 || device.GetBoundVertexShader() != nullptr) {
        std::fprintf(stderr, "fuzz: the transform stack did not come back to its base\n");
        std::abort();
      }
      device.End2D();
    }
    device.EndScene();
  }
  DestroyDrawList();
  if (HasDrawListShaders()) {
    std::fprintf(stderr, "fuzz: the shaders outlived the list\n");
    std::abort();
  }
  return 0;
}
