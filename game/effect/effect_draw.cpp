#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/render_lock.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_system.h"
#include "engine/effect/hxgl_effect_shader.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "game/render/frame/render_queue.h"

namespace Effect {

namespace {

// The blend words the effect passes draw with, and the words 0 and 1 the
// lists are left with for their other users.
constexpr uint32_t kPassBlend0 = 0x550400;
constexpr uint32_t kPassBlend1 = 0x110400;
constexpr uint32_t kPassBlend6 = 0x551100;
constexpr uint32_t kPassBlend7 = 0x111100;
constexpr uint32_t kRestBlend0 = 0x554400;
constexpr uint32_t kRestBlend1 = 0x114400;

// The screen effect target's clear: every target, depth and stencil.
constexpr uint32_t kScreenTargetClear = hxgl::kClearColorTargets | hxgl::kClearDepth | hxgl::kClearStencil;
// The screen-space batch mode whose colour is the texture times the
// vertex colour (its alpha stage off).
constexpr uint32_t kTextureTimesColour = 1;

// The cull mode the scene's draws after an effect class rely on
// (clockwise faces culled).
constexpr uint32_t kSceneCullMode = 2;

uint32_t ReadBlock() {
  const RenderQueue* queue = GetRenderQueue();
  return queue != nullptr ? queue->GetReadIndex() % kRenderQueueBlocks : 0;
}

}  // namespace

bool SEffectRoot::DrawClassList(uint32_t view, uint32_t drawClass, const void* lights) {
  RenderQueue* queue = GetRenderQueue();
  if (queue == nullptr || engineSystem == nullptr || drawClass >= kEffectDrawClassCount || view >= 2) return false;
  // The stepping thread may still be closing this block's list.
  if (lock != nullptr) lock->Enter();
  queue->WaitEffectBuffer(drawClass, view);
  if (lock != nullptr) lock->Leave();
  hxgl::CDX9EffectDisplayList* list = queue->GetReadEffectBuffer(view, drawClass);
  if (list == nullptr) return false;
  // The effects draw over the scene from the device's default states,
  // testing depth without writing it, so one effect never hides another.
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device != nullptr) {
    device->SetDefaultStates();
    device->SetZWriteEnable(false);
  }
  uint32_t* words = list->BlendWords();
  words[0] = kPassBlend0;
  words[1] = kPassBlend1;
  words[6] = kPassBlend6;
  words[7] = kPassBlend7;
  // The list draws with the camera block it keeps per frame. The effect
  // system's camera is not touched: the object pass sets it for the next
  // frame on the stepping thread while this one is drawn, and the groups
  // bound to it advance with it in the channels.
  const bool drawn = list->Draw(engineSystem->GetRenderContext(), resources.EffectShader, lights);
  words[0] = kRestBlend0;
  words[1] = kRestBlend1;
  if (device != nullptr) {
    // The final pass after the overlay class expects depth writes back;
    // the scene's later draws cull clockwise faces.
    if (drawClass == EDC_OVERLAY) device->SetZWriteEnable(true);
    if (device->GetCachedCullMode() != kSceneCullMode) device->SetCullMode(kSceneCullMode);
  }
  return drawn;
}

void SEffectRoot::SetEffectShaderSources(hxgl::CDX9Texture* source, hxgl::CDX9Texture* lighting) {
  hxgl::CHXGLEffectShader* shader = resources.EffectShader;
  if (shader == nullptr) return;
  shader->SetSourceTexture(source);
  shader->SetLightingSource(lighting);
}

bool SEffectRoot::DrawOverlayEffects(uint32_t view, const void* lights) {
  return drawReady[EDC_OVERLAY][ReadBlock()] != 0 && DrawClassList(view, EDC_OVERLAY, lights);
}

bool SEffectRoot::DrawScreenEffects(uint32_t view, const void* lights) {
  return drawReady[EDC_SCREEN][ReadBlock()] != 0 && DrawClassList(view, EDC_SCREEN, lights);
}

bool SEffectRoot::DrawScreenEffectPass(hxgl::CDX9Texture* target, const void* lights) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || target == nullptr) return false;
  hxgl::CDX9Surface* surface = target->LevelSurface(0);
  if (surface == nullptr || !device->SettleRefusedPush(device->PushColorTargets(1, &surface, true))) return false;
  device->Clear(kScreenTargetClear, hxgl::S_DX9_GD_COLOR{0, 0, 0, 255}, 1.0f, 0);
  {
    RenderLockScope lock;
    DrawScreenEffects(0, lights);
  }
  const EffectServices& services = GetEffectServices();
  if (services.splitViewActive() && !services.viewHidden(1)) {
    RenderLockScope lock;
    DrawScreenEffects(1, lights);
  }
  device->PopRenderTargets();
  if (!device->Begin2D()) return false;
  const float rect[4] = {0.0f, 0.0f, static_cast<float>(target->slot.width), static_cast<float>(target->slot.height)};
  static constexpr float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  device->SetBatchMode(nullptr, kTextureTimesColour);
  device->SetTexture(0, &target->slot);
  device->DrawRectF(rect, kWhole, hxgl::S_DX9_GD_COLOR{255, 255, 255, 255}, 0.0f);
  device->FlushBatch();
  device->SetTexture(0, nullptr);
  device->End2D();
  return true;
}

}  // namespace Effect
