#include "game/ui/prim_scissor.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "game/ui/draw_list_2d.h"

namespace {

constexpr uint32_t kMaskOutputPreset = 11;  // nothing written to the colour target
constexpr uint32_t kMaskDepthPreset = 0;    // always passes
constexpr uint32_t kStencilInside = 255;

}  // namespace

CPrimScissor::CPrimScissor() noexcept : CPrim(PRIM_SCISSOR) { header = WithScaleMode(header, 2); }

IOverlayPrim* CPrimScissor::Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) {
  if (IsHidden() || device == nullptr) return Next();
  if (enable == 0) {
    // Ending a clip that was never started sends nothing.
    device->SetStencilEnable(false);
    return Next();
  }
  device->ApplyRenderTargets();
  if (device->BatchPending()) device->FlushBatch();
  device->Clear(hxgl::kClearStencil, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0);
  device->SetStencilFunc(hxgl::COMPARE_ALWAYS, kStencilInside, 0xFF);
  device->SetStencilWriteMask(0xFF);
  device->SetStencilEnable(true);
  device->SetStencilOps(hxgl::STENCIL_OP_REPLACE, hxgl::STENCIL_OP_REPLACE, hxgl::STENCIL_OP_REPLACE);
  // The flush draws queued ranges as constant: the rectangle is set up in
  // a copy, the scissor itself stays as queued.
  CPrimSprt quad = mask;
  quad.x0 = static_cast<float>(x);
  quad.y0 = static_cast<float>(y);
  quad.x1 = static_cast<float>(x) + static_cast<float>(width);
  quad.y1 = static_cast<float>(y) + static_cast<float>(height);
  quad.depth = 0.0f;
  PrimHeader h = WithShaderMode(quad.header & ~kPrimHidden, kPrimShaderModeUntextured);
  h = WithOutputPreset(h, kMaskOutputPreset);
  h = WithDepthPreset(h, kMaskDepthPreset);
  quad.header = h;
  quad.Draw(device, list);
  // From here on a pixel is drawn only where the mask wrote 255 (0 < stored).
  device->SetStencilFunc(hxgl::COMPARE_LESS, 0, 0xFF);
  device->SetStencilOps(hxgl::STENCIL_OP_KEEP, hxgl::STENCIL_OP_KEEP, hxgl::STENCIL_OP_KEEP);
  return Next();
}
