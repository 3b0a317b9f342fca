#pragma once
// The headless pixel backend: draws the engine's screen-space path into
// the system-memory render targets, behind the recording backend which
// still sees every call first. Not part of the platform's interface.
//
// What it draws:
//   - triangles (lists, strips, fans) and lines (lists, strips) of
//     pre-transformed vertices, or of untransformed ones through world 0,
//     view and projection (the screen matrix of the dynamic batch), with
//     neither a vertex nor a pixel shader bound;
//   - texture stage 0 only: colour and alpha operations disable, select,
//     modulate (1x, 2x, 4x), add, add signed and subtract over diffuse,
//     current, texture and texture factor, with complement and alpha
//     replicate; level 0 of a plain texture, point or linear sampling,
//     wrap, mirror, clamp and border addressing;
//   - alpha test, blending with separate alpha, cull mode, scissor and
//     colour write masks into render target 0 of an 8-bit or packed
//     16-bit colour format;
//   - clears of colour targets and of D24S8 / D16 depth surfaces, and
//     scaled or converting StretchRect copies between those formats.
// What it records only: shader draws, points, draws into float or other
// targets, and anything behind a vertex that leaves the near plane. There
// is no depth test: the screen-space path switches it off.

#include "platform/gfx/backend.h"

namespace pf::gfx::internal {

class CSoftwareRaster final : public IBackend {
 public:
  void Clear(const DeviceImpl& device, uint32_t count, const Rect* rects, uint32_t flags,
             uint32_t color, float z, uint32_t stencil) override;
  void Draw(const DeviceImpl& device, const DrawCall& draw) override;
  bool StretchRect(CSurface9* source, const Rect& sourceRect, CSurface9* dest,
                   const Rect& destRect, uint32_t filter) override;
  // Targets are drawn in place: their memory is always up to date.
  void ReadBack(CSurface9* surface) override;
  void Present(const DeviceImpl& device, CSurface9* backBuffer, const Rect* source,
               const Rect* dest) override;
};

CSoftwareRaster& SoftwareRaster();

}  // namespace pf::gfx::internal
