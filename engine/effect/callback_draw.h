#pragma once
// What the trail and chain draw functions share: they are called through a
// callback command (code 5) and write their own vertices. A CallbackDraw
// puts the command's transform (or the identity) into the context for
// WriteTransformedVertex, knows the transform's alpha factor and restores
// the context's transform when it ends.

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {

struct CallbackDrawCommand;
struct EffectRenderContext;
struct EffectVertexB;
struct ParticleDrawCommand;

class CallbackDraw {
 public:
  CallbackDraw(EffectRenderContext* context, const void* command, const S_MATRIX44* transform);
  ~CallbackDraw();
  CallbackDraw(const CallbackDraw&) = delete;
  CallbackDraw& operator=(const CallbackDraw&) = delete;

  // After a reservation: the command's blend mode, texture word, shading
  // row and alpha reference become the pending frame command's.
  void TakeCommandFields(uint32_t colour);
  // The same for a colour whose alpha already carries the alpha factor.
  void TakeScaledCommandFields(uint32_t scaledColour);
  // The alpha scaled by the alpha factor only.
  uint32_t ScaledColour(uint32_t colour) const;
  // Coloured by the current writer's strip operation, then written through
  // ItemTransform. The vertex gets the colour with its alpha scaled by the
  // transform's alpha factor, or 255 under the command's alpha test.
  void WriteVertex(float x, float y, float z, uint32_t colour, float u, float v);
  // The same for a colour already scaled by the alpha factor (colours
  // interpolated between scaled ends): only the alpha test applies.
  void WriteScaledVertex(float x, float y, float z, uint32_t scaledColour, float u, float v);
  // Sets WriteCursor to the reservation's end and appends the frame command.
  void Finish();

  const S_MATRIX44* transform() const { return transform_; }
  const ParticleDrawCommand* head() const { return head_; }

 private:
  EffectRenderContext* context_;
  const ParticleDrawCommand* head_;
  const S_MATRIX44* transform_;
  S_MATRIX44 savedTransform_;
  float alphaFactor_;
};

// The alpha byte of `colour` times `factor`, saturated to 0..255.
uint32_t ScaleAlpha(uint32_t colour, float factor);

}  // namespace hxgl
