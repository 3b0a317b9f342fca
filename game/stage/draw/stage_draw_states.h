#pragma once
// The device states the stage's draw passes set, and the bracket every
// pass runs in. Each setter goes through the process-wide device's state
// cache: a value reaches Direct3D only when it changes, after the pending
// batch is drawn. Without a device they do nothing.

#include <cstdint>

#include "engine/gfx/dx9_render_state_set.h"

namespace hxgl {
class CDX9GraphicsDevice;
}

// Render state 8 (1 point, 2 wireframe, 3 solid).
void SetFillModeState(uint32_t value);
// Render state 9 (1 flat, 2 Gouraud).
void SetShadeModeState(uint32_t value);
// Render state 23 with the device's compare function of engine code
// `index` (0 never .. 7 always).
void SetDepthFuncState(uint32_t index);
// Render state 52.
void SetStencilEnableState(bool enable);

// Saves the device's render-state set when made and applies it back when
// it ends, so a pass leaves the states as it found them. Nothing without
// a device.
class StageRenderStateScope {
 public:
  StageRenderStateScope();
  ~StageRenderStateScope();
  StageRenderStateScope(const StageRenderStateScope&) = delete;
  StageRenderStateScope& operator=(const StageRenderStateScope&) = delete;

  hxgl::CDX9GraphicsDevice* device() const { return device_; }

 private:
  hxgl::CDX9GraphicsDevice* device_;
  hxgl::S_DX9_GD_RENDER_STATE_SET saved_{};
};
