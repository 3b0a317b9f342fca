/*
 * Forwards single render-state changes to the graphics device, looked up anew on each call, and
 * brackets a pass with a saved copy of the state set. The scope keeps the device pointer it found
 * when made, so saving and restoring address the same device.
 */
#include "game/stage/draw/stage_draw_states.h"

#include "engine/gfx/dx9_graphics_device.h"

void SetFillModeState(uint32_t value) {
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->SetFillMode(value);
}

void SetShadeModeState(uint32_t value) {
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->SetShadeMode(value);
}

void SetDepthFuncState(uint32_t index) {
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->SetDepthFunc(index);
}

void SetStencilEnableState(bool enable) {
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->SetStencilEnable(enable);
}

StageRenderStateScope::StageRenderStateScope() : device_(hxgl::GetGraphicsDevice()) {
  hxgl::InitRenderStateSet(&saved_);
  // The device's own set: restoring the bare defaults would leave the
  // depth test off after every pass.
  if (device_ != nullptr) device_->GetRenderStateSet(&saved_);
}

// Scopes can nest: an inner one puts back whatever the outer pass had set by then.
StageRenderStateScope::~StageRenderStateScope() {
  if (device_ != nullptr) device_->ApplyRenderStateSet(&saved_);
}
