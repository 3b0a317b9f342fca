#pragma once
// hxgl::S_DX9_GD_CREATE_PARAM: what the shell hands the graphics device when
// it creates it, and hxgl::S_DX9_GD_RESET_PARAM, the part of it the shell may
// rewrite before each reset (window, windowed flag, swap effect, ...).
//
// The record holds handles and pointers, so it is a struct of named fields in
// the order of its 32-bit original, not an array of words; the reset part is
// one member so that "copy words 7..13" is one assignment.

#include <cstdint>

#include "pf/gfx.h"
#include "pf/wnd.h"

namespace hxgl {

class CDX9GraphicsDevice;
class IDX9DeviceLostResolver;

// Adapter ordinal meaning "the last adapter".
inline constexpr uint32_t kDX9LastAdapter = 0xFFFFFFFFu;
// Creation flag: rebuild reset-sensitive resources through the creation
// hooks instead of direct Direct3D calls.
inline constexpr uint32_t kDX9RebuildThroughHooks = 0x1u;

struct S_DX9_GD_RESET_PARAM {
  uint32_t refreshRate = 0;      // full screen only
  pf::wnd::HWnd deviceWindow;
  uint32_t windowed = 1;         // 1 windowed, 0 full screen
  uint32_t swapEffect = pf::gfx::kSwapEffectDiscard;  // 1 discard, 3 copy
  uint32_t quadCount = 256;      // quads of the shared quad index buffer
  IDX9DeviceLostResolver* resolver = nullptr;
  uint32_t presentFlags = 0;
};

struct S_DX9_GD_CREATE_PARAM {
  uint32_t adapter = 0;          // kDX9LastAdapter: adapter count - 1
  pf::wnd::HWnd focusWindow;
  uint32_t deviceType = pf::gfx::kDevTypeHal;
  uint32_t behaviorFlags = pf::gfx::kCreateHardwareVertexProcessing;
  pf::gfx::CD3D9* d3d = nullptr;               // supplied by the caller, or null
  CDX9GraphicsDevice* sharedDevice = nullptr;  // an existing device to share
  uint32_t createFlags = 0;                    // kDX9RebuildThroughHooks
  S_DX9_GD_RESET_PARAM reset;
  const pf::gfx::Rect* presentSource = nullptr;  // left == right presents nothing
  const pf::gfx::Rect* presentDest = nullptr;
  pf::wnd::HWnd presentWindow;                 // destination window override
};

}  // namespace hxgl
