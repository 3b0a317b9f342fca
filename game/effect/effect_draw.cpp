#include "engine/core/memory/dx9_critical_section.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_system.h"
#include "engine/effect/hxgl_effect_shader.h"
#include "game/effect/effect_root.h"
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

}  // namespace Effect
