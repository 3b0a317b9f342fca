#pragma once
// The particle vertex writers: per shading kind, the functions that fill in
// what depends on how a particle is shaded (the two colour words of every
// vertex, for some kinds w, for two kinds u) after a draw command builder
// has written positions and texture coordinates.
//
// VertexWriterTable has one row per shading kind (0..35) and one column
// per way a command is drawn; an empty cell is a writer that leaves the
// vertices as the builder wrote them, so callers never test for one.
// ShadingVariantMap gives the effect shader's variant for each kind.

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {

struct EffectRenderContext;
struct ParticleDrawCommand;

// The shader path's vertex: position x, y, z, w; colour 0 and colour 1
// (D3DCOLOR: blue in the low byte); texture coordinate u, v.
struct EffectVertexB {
  float x, y, z, w;
  uint32_t colour0;
  uint32_t colour1;
  float u, v;
};
static_assert(sizeof(EffectVertexB) == 32);

// The fixed-function path's view of the same 32 bytes: position x, y, z;
// the blend weight where B keeps w; then the same colours and texture
// coordinate, so either declaration reads one vertex buffer.
struct EffectVertexA {
  float x, y, z;
  float blendWeight;
  uint32_t colour0;
  uint32_t colour1;
  float u, v;
};
static_assert(sizeof(EffectVertexA) == sizeof(EffectVertexB));

inline constexpr uint32_t kShadingKindCount = 36;

// Columns 0..2 fill the four vertices of a quad (top-left, bottom-left,
// top-right, bottom-right); columns 3 and 4 fill one vertex.
struct VertexWriterRow {
  void (*WriteBillboard)(const EffectRenderContext* context, EffectVertexB* quad,
                         const ParticleDrawCommand* command);  // 0
  void (*WriteRotatedBillboard)(const EffectRenderContext* context, EffectVertexB* quad,
                                const ParticleDrawCommand* command, float s, float c);  // 1
  void (*WriteOrientedQuad)(const EffectRenderContext* context, EffectVertexB* quad,
                            const ParticleDrawCommand* command, const S_MATRIX44* matrix);  // 2
  // Column 3 has no caller among the command builders; kept for its rows'
  // contract (a colour word and an unnormalised surface normal).
  void (*WriteNormalVertex)(const EffectRenderContext* context, EffectVertexB* vertex, uint32_t colour,
                            const float* normal);  // 3
  void (*WriteStripVertex)(const EffectRenderContext* context, EffectVertexB* vertex, uint32_t colour,
                           const ParticleDrawCommand* command);  // 4
};

extern const VertexWriterRow VertexWriterTable[kShadingKindCount];
extern const uint16_t ShadingVariantMap[kShadingKindCount];

// A vector already in 0..255 scale, clamped per component and truncated:
// x -> red, y -> green, z -> blue, w -> alpha. A NaN component packs as 0.
uint32_t PackDirectionColour(const S_VECTOR4& v);

}  // namespace hxgl
