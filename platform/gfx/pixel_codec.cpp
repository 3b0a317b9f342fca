/*
 * Converts single pixels between their stored bytes and float channels. ReadTexel decodes by the
 * image's format and hands DXT formats to a block decoder, which finds the 4x4 block and rebuilds
 * the texel from its endpoints and codes. WritePixel encodes the uncompressed colour formats, and
 * goes through ReadTexel first when some channels must be kept. No state is held between calls,
 * and coordinates are not checked against the image.
 */
#include "platform/gfx/pixel_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pf::gfx::internal {

namespace {

// Builds the value byte by byte, lowest byte first, so neither the host's byte order nor the
// pointer's alignment matters. The other load and store helpers do the same.
uint32_t Load16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }

uint32_t Load32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Store16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Maps the full range of `bits` onto 0..1, so 16 in 5 bits gives 16 / 31. `bits` must be from 1 to
// 31: zero would divide by zero, and a shift by 32 is undefined.
float Channel(uint32_t value, uint32_t bits) {
  return static_cast<float>(value) * (1.0f / static_cast<float>((1u << bits) - 1));
}

// Rounds to nearest; the clamp keeps NaN and out-of-range values inside.
uint32_t Quantise(float v, uint32_t bits) {
  const float max = static_cast<float>((1u << bits) - 1);
  // The added half turns the truncating cast into rounding: 0.5 in 8 bits gives 127.5 + 0.5 = 128.
  const float scaled = std::clamp(v, 0.0f, 1.0f) * max + 0.5f;
  // NaN passes through the clamp, fails this comparison and becomes 0; casting it to an integer
  // would be undefined.
  return scaled >= 0.5f ? static_cast<uint32_t>(scaled) : 0u;
}

// One colour of a DXT colour block's palette, as 5:6:5 expanded to 0..1.
Rgba From565(uint32_t c) {
  return {Channel(c >> 11 & 31, 5), Channel(c >> 5 & 63, 6), Channel(c & 31, 5), 1.0f};
}

// `sum` must equal wa + wb. Alpha is set to 1, which the DXT3 and DXT5 path replaces afterwards.
Rgba Mix(const Rgba& a, const Rgba& b, float wa, float wb, float sum) {
  return {(a.r * wa + b.r * wb) / sum, (a.g * wa + b.g * wb) / sum,
          (a.b * wa + b.b * wb) / sum, 1.0f};
}

// The colour of texel `index` (0..15) of a DXT colour block; `dxt1` allows
// the three-colour mode with transparent black.
Rgba DxtColor(const uint8_t* block, uint32_t index, bool dxt1) {
  const uint32_t c0 = Load16(block), c1 = Load16(block + 2);
  // Two bits per texel, with texel 0 in the lowest: texel 5 uses bits 10 and 11.
  const uint32_t code = Load32(block + 4) >> (2 * index) & 3;
  const Rgba p0 = From565(c0), p1 = From565(c1);
  // In DXT1 the order of the raw endpoint words selects the mode, so equal endpoints fall to the
  // three-colour one. DXT3 and DXT5 use four colours whatever the order.
  if (!dxt1 || c0 > c1) {
    switch (code) {
      case 0: return p0;
      case 1: return p1;
      case 2: return Mix(p0, p1, 2, 1, 3);
      default: return Mix(p0, p1, 1, 2, 3);
    }
  }
  switch (code) {
    case 0: return p0;
    case 1: return p1;
    case 2: return Mix(p0, p1, 1, 1, 2);
    default: return {0.0f, 0.0f, 0.0f, 0.0f};
  }
}

// DXT5's interpolated alpha of texel `index`.
float Dxt5Alpha(const uint8_t* block, uint32_t index) {
  // Two endpoint bytes are followed by 48 bits of 3-bit codes, gathered into one word because a
  // code can straddle two bytes.
  const uint32_t a0 = block[0], a1 = block[1];
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= uint64_t{block[2 + i]} << (8 * i);
  const uint32_t code = static_cast<uint32_t>(bits >> (3 * index)) & 7;
  if (code == 0) return Channel(a0, 8);
  if (code == 1) return Channel(a1, 8);
  // Eight-value mode, weights adding up to 7: with endpoints 200 and 60, code 2 gives (6 * 200 +
  // 60) / 7 = 180, then divided by 255.
  if (a0 > a1) return static_cast<float>((8 - code) * a0 + (code - 1) * a1) / (7.0f * 255.0f);
  if (code == 6) return 0.0f;
  if (code == 7) return 1.0f;
  // Six-value mode, weights adding up to 5: with endpoints 60 and 200, code 2 gives (4 * 60 + 200)
  // / 5 = 88. Codes 6 and 7 were taken above as plain 0 and 1.
  return static_cast<float>((6 - code) * a0 + (code - 1) * a1) / (5.0f * 255.0f);
}

Rgba ReadBlockTexel(const Image& image, uint32_t x, uint32_t y) {
  const uint32_t blockBytes = image.format == kFmtDxt1 ? 8 : 16;
  // A row of a block image is a row of blocks. Texel (6, 9) lies in block 1 of row 2, at index 1 *
  // 4 + 2 = 6.
  const uint8_t* block = image.Row(y / 4) + size_t{x / 4} * blockBytes;
  const uint32_t index = (y % 4) * 4 + x % 4;
  if (image.format == kFmtDxt1) return DxtColor(block, index, true);
  // DXT3 and DXT5 blocks hold 8 bytes of alpha first and the colour block after them.
  Rgba c = DxtColor(block + 8, index, false);
  if (image.format == kFmtDxt3) {
    // Four bits per texel, two bytes per texel row: index 6 reads the word at byte 2 and shifts it
    // by 8.
    c.a = Channel(Load16(block + 2 * (index / 4)) >> (4 * (index % 4)) & 15, 4);
  } else {
    c.a = Dxt5Alpha(block, index);
  }
  return c;
}

}  // namespace

// Must list the same formats as the switch in WritePixel, which silently drops a write to any
// other.
bool TargetFormatWritable(uint32_t format) {
  switch (format) {
    case kFmtA8R8G8B8:
    case kFmtX8R8G8B8:
    case kFmtA8B8G8R8:
    case kFmtR5G6B5:
    case kFmtA1R5G5B5:
    case kFmtA4R4G4B4:
      return true;
    default:
      return false;
  }
}

bool TexelFormatReadable(uint32_t format) {
  return TargetFormatWritable(format) || format == kFmtA8 || format == kFmtDxt1 ||
         format == kFmtDxt3 || format == kFmtDxt5;
}

Rgba UnpackColor(uint32_t argb) {
  return {Channel(argb >> 16 & 255, 8), Channel(argb >> 8 & 255, 8), Channel(argb & 255, 8),
          Channel(argb >> 24, 8)};
}

uint32_t PackColor(const Rgba& c) {
  return Quantise(c.a, 8) << 24 | Quantise(c.r, 8) << 16 | Quantise(c.g, 8) << 8 |
         Quantise(c.b, 8);
}

Rgba ReadTexel(const Image& image, uint32_t x, uint32_t y) {
  const uint8_t* row = image.Row(y);
  switch (image.format) {
    case kFmtA8R8G8B8: return UnpackColor(Load32(row + size_t{x} * 4));
    // The unused top byte may hold anything, so alpha is forced to 1.
    case kFmtX8R8G8B8: return UnpackColor(Load32(row + size_t{x} * 4) | 0xFF000000u);
    case kFmtA8B8G8R8: {
      const uint32_t v = Load32(row + size_t{x} * 4);
      return {Channel(v & 255, 8), Channel(v >> 8 & 255, 8), Channel(v >> 16 & 255, 8),
              Channel(v >> 24, 8)};
    }
    case kFmtR5G6B5: return From565(Load16(row + size_t{x} * 2));
    case kFmtA1R5G5B5: {
      const uint32_t v = Load16(row + size_t{x} * 2);
      return {Channel(v >> 10 & 31, 5), Channel(v >> 5 & 31, 5), Channel(v & 31, 5),
              static_cast<float>(v >> 15)};
    }
    case kFmtA4R4G4B4: {
      const uint32_t v = Load16(row + size_t{x} * 2);
      return {Channel(v >> 8 & 15, 4), Channel(v >> 4 & 15, 4), Channel(v & 15, 4),
              Channel(v >> 12, 4)};
    }
    case kFmtA8: return {0.0f, 0.0f, 0.0f, Channel(row[x], 8)};
    case kFmtDxt1:
    case kFmtDxt3:
    case kFmtDxt5: return ReadBlockTexel(image, x, y);
    // An unreadable format gives zero in all four channels, alpha included.
    default: return {};
  }
}

void WritePixel(Image& image, uint32_t x, uint32_t y, const Rgba& color, uint32_t writeMask) {
  // Only the low four mask bits count; with none of them set the image is not touched.
  if ((writeMask & 0xF) == 0) return;
  Rgba c = color;
  if ((writeMask & 0xF) != 0xF) {
    // Kept channels are decoded here and encoded again below; rounding to nearest brings back
    // their stored value.
    const Rgba old = ReadTexel(image, x, y);
    if (!(writeMask & 1)) c.r = old.r;
    if (!(writeMask & 2)) c.g = old.g;
    if (!(writeMask & 4)) c.b = old.b;
    if (!(writeMask & 8)) c.a = old.a;
  }
  uint8_t* row = image.Row(y);
  switch (image.format) {
    case kFmtA8R8G8B8: Store32(row + size_t{x} * 4, PackColor(c)); break;
    case kFmtX8R8G8B8: Store32(row + size_t{x} * 4, PackColor(c) | 0xFF000000u); break;
    case kFmtA8B8G8R8:
      Store32(row + size_t{x} * 4, Quantise(c.a, 8) << 24 | Quantise(c.b, 8) << 16 |
                                       Quantise(c.g, 8) << 8 | Quantise(c.r, 8));
      break;
    case kFmtR5G6B5:
      Store16(row + size_t{x} * 2, Quantise(c.r, 5) << 11 | Quantise(c.g, 6) << 5 | Quantise(c.b, 5));
      break;
    case kFmtA1R5G5B5:
      // One bit of alpha rounds at the middle: 0.5 is stored as 1, anything lower as 0.
      Store16(row + size_t{x} * 2, Quantise(c.a, 1) << 15 | Quantise(c.r, 5) << 10 |
                                       Quantise(c.g, 5) << 5 | Quantise(c.b, 5));
      break;
    case kFmtA4R4G4B4:
      Store16(row + size_t{x} * 2, Quantise(c.a, 4) << 12 | Quantise(c.r, 4) << 8 |
                                       Quantise(c.g, 4) << 4 | Quantise(c.b, 4));
      break;
    default: break;
  }
}

}  // namespace pf::gfx::internal
