/*
 * Lets a draw callback write its own vertices under a transform that may also fade them. The
 * constructor swaps the transform into the context and unpacks the fade from it, the colour
 * methods fold the fade into alpha, and the destructor puts the old transform back. A caller
 * reserves vertices, takes the command fields, writes the vertices and finishes, in that order,
 * because writing goes through the writer row that taking the fields selects.
 */
#include "engine/effect/callback_draw.h"

#include <cmath>
#include <cstring>

#include "engine/effect/effect_draw_list_builder.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/particle_draw_command.h"
#include "engine/effect/particle_vertex_writer.h"

namespace hxgl {

namespace {

constexpr int kAlphaFactorExponent = 112;

}  // namespace

uint32_t ScaleAlpha(uint32_t colour, float factor) {
  const float scaled = static_cast<float>(colour >> 24) * factor;
  // A NaN fails both comparisons and gives 0. The fraction is cut off: alpha 255 at factor 0.5
  // gives 127, and 200 at 1.5 saturates to 255.
  const uint32_t alpha = scaled >= 255.0f ? 255u : scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
  return (colour & 0x00FFFFFFu) | alpha << 24;
}

CallbackDraw::CallbackDraw(EffectRenderContext* context, const void* command, const S_MATRIX44* transform)
    : context_(context),
      head_(static_cast<const ParticleDrawCommand*>(command)),
      transform_(transform),
      savedTransform_(context->ItemTransform),
      alphaFactor_(transform != nullptr ? std::ldexp(transform->m[1][3], kAlphaFactorExponent) : 1.0f) {
  // The initialiser list has already saved the old matrix. A non-null transform with 0 in m[1][3]
  // fades every scaled colour to alpha 0.
  context->ItemTransform = transform != nullptr ? *transform : kEffectIdentity;
}

CallbackDraw::~CallbackDraw() { context_->ItemTransform = savedTransform_; }

void CallbackDraw::TakeCommandFields(uint32_t colour) { TakeScaledCommandFields(ScaledColour(colour)); }

void CallbackDraw::TakeScaledCommandFields(uint32_t scaledColour) {
  const uint32_t row = head_->ShadingKind < kShadingKindCount ? head_->ShadingKind : 0;
  context_->CmdTexture = head_->TextureWord;
  context_->CmdBlendMode = head_->BlendMode;
  context_->vertexWriterRow = &context_->VertexWriterTable[row];
  context_->CmdShaderMode = context_->ShadingVariantMap[row];
  // Under the alpha test the fade lives in the reference, not in the vertices: a scaled alpha of
  // 64 gives 191.
  context_->CmdAlphaRef =
      (head_->DrawFlags & kDrawFlagAlphaTest) != 0 ? static_cast<uint8_t>(255 - (scaledColour >> 24)) : 0;
}

uint32_t CallbackDraw::ScaledColour(uint32_t colour) const {
  return alphaFactor_ == 1.0f ? colour : ScaleAlpha(colour, alphaFactor_);
}

void CallbackDraw::WriteVertex(float x, float y, float z, uint32_t colour, float u, float v) {
  WriteScaledVertex(x, y, z, ScaledColour(colour), u, v);
}

void CallbackDraw::WriteScaledVertex(float x, float y, float z, uint32_t scaledColour, float u, float v) {
  EffectVertexB vertex{x, y, z, 1.0f, 0, 0, u, v};
  const uint32_t colour = (head_->DrawFlags & kDrawFlagAlphaTest) != 0 ? scaledColour | 0xFF000000u : scaledColour;
  context_->vertexWriterRow->WriteStripVertex(context_, &vertex, colour, head_);
  WriteTransformedVertex(context_, vertex);
}

void CallbackDraw::Finish() {
  context_->WriteCursor = context_->NextWriteCursor;
  AppendFrameCommand(context_);
}

}  // namespace hxgl
