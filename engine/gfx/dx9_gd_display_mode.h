#pragma once
// hxgl::S_DX9_GD_DISPLAY_MODE: the argument of the device's Reset and the
// mode the device keeps as current. Twelve signed 32-bit words; format codes
// are the engine's texture format codes.

#include <cstdint>

namespace hxgl {

struct S_DX9_GD_DISPLAY_MODE {
  int32_t width = 640;
  int32_t height = 480;
  int32_t backBufferCount = 2;
  int32_t backBufferFormat = 0;   // only 1 and 33 are applied; anything else is 1
  int32_t depthFormat = 5;        // always applied as 5 (D24S8)
  // The interval is 1 << (code - 1) modulo 32: 0 immediate, 1 one, 2 two,
  // 3 three (0x4), 4 four (0x8).
  int32_t intervalCode = 1;
  int32_t unused6 = 9;            // not read; the applied copy always holds 9
  int32_t multisample = 0;        // 0 none, 1 two samples, 2 four samples
  int32_t depthWidth = 640;       // raised to at least width
  int32_t depthHeight = 480;      // raised to at least height
  int32_t unused10 = 0;
  int32_t srgbBackBuffer = 1;     // the back buffers are treated as sRGB targets
};
static_assert(sizeof(S_DX9_GD_DISPLAY_MODE) == 48);

}  // namespace hxgl
