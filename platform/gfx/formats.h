#pragma once
// The closed format list: sizes and what each format can be used for.
// Not part of the platform's interface.

#include <cstdint>

#include "pf/gfx.h"

namespace pf::gfx::internal {

struct FormatInfo {
  uint32_t format;
  uint8_t bitsPerPixel;   // per pixel; block formats: per pixel of a 4x4 block
  bool block;             // 4x4 blocks (DXT)
  bool depth;
  bool stencil;
  bool renderTarget;      // colour render target (surface, texture, cube)
  bool cube;              // cube textures (plain textures: every colour format)
  bool volume;
  bool srgbRead;
  bool srgbWrite;
  bool filter;            // linear filtering
  bool blend;             // post-pixel-shader blending
  bool multisample;       // 2 and 4 samples
};

// Null for a format outside the list.
const FormatInfo* FindFormat(uint32_t format);

// A format's unit is a pixel, or a 4x4 block for block formats: its edge in
// pixels and its size in bytes.
uint32_t UnitEdge(const FormatInfo& info);
uint32_t UnitBytes(const FormatInfo& info);

// Bytes of one row of units and the number of such rows.
uint32_t RowBytes(const FormatInfo& info, uint32_t width);
uint32_t RowCount(const FormatInfo& info, uint32_t height);

// Non-empty and inside a width x height level.
bool RectInside(const Rect& r, uint32_t width, uint32_t height);
// Covers whole units: block formats need edges on block boundaries or on
// the level's edge.
bool RectOnUnits(const FormatInfo& info, const Rect& r, uint32_t width, uint32_t height);

// None, or 2 and 4 samples where the format takes them.
bool MultisampleSupported(const FormatInfo& info, uint32_t type);

}  // namespace pf::gfx::internal
