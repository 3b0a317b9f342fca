#pragma once
// hxgl::IEffectShader: what the drawing of an effect frame calls. The
// programmable effect shader and the fixed-function effect shader implement
// it. Every shader carries the draw function its BeginMode chose, called
// once per frame draw command.

#include <cstdint>

namespace hxgl {

struct EffectRenderContext;

class IEffectShader {
 public:
  using DrawFunction = void (*)(EffectRenderContext* context, const void* command);

  // Slot 1. The camera block, fog record and shader argument come from the
  // frame; `reserved` is 0. False: the frame is not drawn.
  virtual bool Begin(EffectRenderContext* context, const void* cameraBlock, const void* fogRecord,
                     const void* argument, uint32_t reserved, uint32_t stencilMask) = 0;
  virtual void End(EffectRenderContext* context) = 0;                     // slot 2
  virtual void BeginMode(EffectRenderContext* context, uint32_t mode) = 0;  // slot 3
  virtual void EndMode(EffectRenderContext* context) = 0;                 // slot 4
  virtual int32_t AddRef() = 0;                                           // slot 5
  virtual int32_t Release() = 0;                                          // slot 6
  virtual ~IEffectShader() = default;                                     // slot 7
  // Slot 8: no implementation answers true.
  virtual bool QueryOption() { return false; }

  DrawFunction draw = nullptr;

 protected:
  IEffectShader() = default;
  IEffectShader(const IEffectShader&) = default;
  IEffectShader& operator=(const IEffectShader&) = default;
};

}  // namespace hxgl
