#pragma once
// hxgl::CDX9FixedFuncEffectShader: the effect shader that draws a frame
// through the fixed-function pipeline; every effect system's render context
// embeds one and draws with it when it is given no shader.
//
// Its texture stage set-up and draw function are not built yet: Begin
// refuses, so a frame drawn with it draws nothing and the device states are
// left as they were.

#include <cstdint>

#include "engine/effect/i_effect_shader.h"

namespace hxgl {

class CDX9FixedFuncEffectShader : public IEffectShader {
 public:
  CDX9FixedFuncEffectShader() = default;

  bool Begin(EffectRenderContext* context, const void* cameraBlock, const void* fogRecord,
             const void* argument, uint32_t reserved, uint32_t stencilMask) override;
  void End(EffectRenderContext*) override {}
  void BeginMode(EffectRenderContext*, uint32_t) override {}
  void EndMode(EffectRenderContext*) override {}
  // Not reference counted: it lives inside its render context.
  int32_t AddRef() override { return 0; }
  int32_t Release() override { return 0; }
  ~CDX9FixedFuncEffectShader() override = default;

  uint32_t textureStage = 0;  // 0, or 1 in mode 1
};

}  // namespace hxgl
