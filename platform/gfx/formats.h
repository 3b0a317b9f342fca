#pragma once
// The closed format list: sizes and what each format can be used for.
// Not part of the platform's interface.

#include <cstdint>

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

// Bytes of one row of pixels (block formats: of one row of blocks) and the
// number of such rows.
uint32_t RowBytes(const FormatInfo& info, uint32_t width);
uint32_t RowCount(const FormatInfo& info, uint32_t height);

}  // namespace pf::gfx::internal
