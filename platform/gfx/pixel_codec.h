#pragma once
// Reading and writing single pixels of the formats the software raster
// draws with: 8-bit colour formats and the packed 16-bit ones as targets
// and textures, A8 and DXT1/3/5 as textures only. Not part of the
// platform's interface.

#include <cstdint>

#include "platform/gfx/device_impl.h"

namespace pf::gfx::internal {

// Channels in 0..1.
struct Rgba {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// True for the formats ReadTexel reads.
bool TexelFormatReadable(uint32_t format);
// True for the formats WritePixel writes (and ReadPixel reads back).
bool TargetFormatWritable(uint32_t format);

// The texel at (x, y), inside the image; a format without alpha reads 1.
Rgba ReadTexel(const Image& image, uint32_t x, uint32_t y);

// Writes `color` at (x, y) of a writable format, keeping the channels whose
// bit in `writeMask` (1 red, 2 green, 4 blue, 8 alpha) is clear.
void WritePixel(Image& image, uint32_t x, uint32_t y, const Rgba& color, uint32_t writeMask);

// A Direct3D colour word (A<<24 | R<<16 | G<<8 | B) as channels, and back
// with rounding.
Rgba UnpackColor(uint32_t argb);
uint32_t PackColor(const Rgba& color);

}  // namespace pf::gfx::internal
