#pragma once
// The device's plain set of resource-creation hooks (Direct3D 9 without the
// Ex interface; static resources in the managed pool).

#include <cstdint>

#include "engine/gfx/dx9_graphics_device.h"

namespace hxgl {

// Every user word is `device` (the render-target hooks ask its adapter).
S_DX9_GD_CREATE_HOOKS MakePlainCreateHooks(CDX9GraphicsDevice* device);

// Index format code 1 16-bit, 2 32-bit; 0 for anything else.
uint32_t IndexFormatCodeToD3D(uint32_t code);

}  // namespace hxgl
