#pragma once
// hxgl::CDX9FixedFuncEffectShader: the effect shader that draws a frame
// through the fixed-function pipeline (texture stage states and fixed
// transforms, no shader programs); every effect system's render context
// embeds one and draws with it, with vertex declaration A, when it is given
// no shader. It draws the plain (0, 7), additive (1) and tinted (6, 8)
// shading modes; every other mode draws nothing.

#include <cstdint>

#include "engine/effect/i_effect_shader.h"

namespace hxgl {

class CDX9FixedFuncEffectShader : public IEffectShader {
 public:
  CDX9FixedFuncEffectShader() = default;

  // Frames reach it with fog mode 0 and stencil mask 0: it sets no fog and
  // no stencil. Always true.
  bool Begin(EffectRenderContext* context, const void* cameraBlock, const void* fogRecord,
             const void* argument, uint32_t reserved, uint32_t stencilMask) override;
  // Declaration B again, fog off.
  void End(EffectRenderContext* context) override;
  void BeginMode(EffectRenderContext* context, uint32_t mode) override;
  // Nothing to undo: no stencil state is set.
  void EndMode(EffectRenderContext*) override {}
  // Not reference counted: it lives inside its render context.
  int32_t AddRef() override { return 0; }
  int32_t Release() override { return 0; }
  ~CDX9FixedFuncEffectShader() override = default;

  // The draw function of the modes it handles: one frame command (texture
  // on stage 0, blend word, alpha test, its vertices); the second one binds
  // the texture on stage 1 (mode 1). The draw functions carry no shader, so
  // the texture stage is chosen with the function.
  static void DrawPlain(EffectRenderContext* context, const void* command);
  static void DrawPlainOnStage1(EffectRenderContext* context, const void* command);

  uint32_t textureStage = 0;  // 0, or 1 in mode 1
};

}  // namespace hxgl
