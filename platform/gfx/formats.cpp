/*
 * Answers what a pixel format can be used for and how many bytes its pixels take, all from one
 * constant table. FindFormat turns a format code into a table entry, and the size, alignment and
 * multisample functions work from that entry without looking anything up again. Sizes are counted
 * in units, so one formula serves plain and block formats: RowBytes times RowCount is the tightly
 * packed size of a level. Nothing here changes after start-up.
 */
#include "platform/gfx/formats.h"

namespace pf::gfx::internal {

namespace {

// What a DirectX 9 class adapter of the program's era offers for each
// format of the list: 8-bit colour everywhere, float targets without
// filtering at 32 bits per channel, depth formats as depth textures too.
constexpr FormatInfo kFormats[] = {
    //  format             bpp block  depth  stenc  RT     cube   vol    sRGBr  sRGBw  filter blend  MSAA
    {kFmtA8R8G8B8, 32, false, false, false, true, true, true, true, true, true, true, true},
    {kFmtX8R8G8B8, 32, false, false, false, true, true, true, true, true, true, true, true},
    {kFmtR5G6B5, 16, false, false, false, true, true, true, false, false, true, true, true},
    {kFmtA1R5G5B5, 16, false, false, false, true, true, false, false, false, true, true, true},
    {kFmtA4R4G4B4, 16, false, false, false, false, true, false, false, false, true, false, false},
    {kFmtA8, 8, false, false, false, false, false, false, false, false, true, false, false},
    {kFmtA2B10G10R10, 32, false, false, false, true, true, false, false, false, true, true, true},
    {kFmtA8B8G8R8, 32, false, false, false, false, true, false, false, false, true, false, false},
    {kFmtG16R16, 32, false, false, false, true, true, false, false, false, true, false, false},
    {kFmtA16B16G16R16, 64, false, false, false, true, true, false, false, false, true, false, false},
    {kFmtA16B16G16R16F, 64, false, false, false, true, true, true, false, false, true, true, true},
    {kFmtR32F, 32, false, false, false, true, true, false, false, false, false, false, false},
    {kFmtG32R32F, 64, false, false, false, true, true, false, false, false, false, false, false},
    {kFmtA32B32G32R32F, 128, false, false, false, true, true, false, false, false, false, false, false},
    {kFmtD24S8, 32, false, true, true, false, false, false, false, false, false, false, true},
    {kFmtD16, 16, false, true, false, false, false, false, false, false, false, false, true},
    {kFmtD24FS8, 32, false, true, true, false, false, false, false, false, false, false, true},
    {kFmtDxt1, 4, true, false, false, false, true, true, true, false, true, false, false},
    {kFmtDxt3, 8, true, false, false, false, true, true, true, false, true, false, false},
    {kFmtDxt5, 8, true, false, false, false, true, true, true, false, true, false, false},
};

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and is not the
// caller's to free.
const FormatInfo* FindFormat(uint32_t format) {
  for (const FormatInfo& info : kFormats) {
    if (info.format == format) return &info;
  }
  return nullptr;
}

uint32_t UnitEdge(const FormatInfo& info) { return info.block ? 4 : 1; }

// Multiplies before dividing, because DXT1's 4 bits per pixel would round down to zero bytes: 4 *
// 4 * 4 / 8 = 8 bytes a block, and 32 * 1 * 1 / 8 = 4 bytes for A8R8G8B8.
uint32_t UnitBytes(const FormatInfo& info) {
  return info.bitsPerPixel * UnitEdge(info) * UnitEdge(info) / 8;
}

// A partly covered block counts as a whole one: a DXT1 row 5 pixels wide takes (5 + 3) / 4 = 2
// blocks, 16 bytes. No pitch padding is included.
uint32_t RowBytes(const FormatInfo& info, uint32_t width) {
  return (width + UnitEdge(info) - 1) / UnitEdge(info) * UnitBytes(info);
}

// Rounds up as RowBytes does, so a DXT level 1 or 2 pixels high still has one row of blocks.
uint32_t RowCount(const FormatInfo& info, uint32_t height) {
  return (height + UnitEdge(info) - 1) / UnitEdge(info);
}

// Right and bottom are exclusive. The signed tests run first, so both are known to be positive
// before the casts to unsigned.
bool RectInside(const Rect& r, uint32_t width, uint32_t height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         static_cast<uint32_t>(r.right) <= width && static_cast<uint32_t>(r.bottom) <= height;
}

// Looks at alignment only; the range is RectInside's part. In a DXT level 10 wide, a right edge of
// 8 or 10 passes and 6 fails, while the left edge must be a multiple of 4 in any case.
bool RectOnUnits(const FormatInfo& info, const Rect& r, uint32_t width, uint32_t height) {
  const int32_t edge = static_cast<int32_t>(UnitEdge(info));
  const auto end = [edge](int32_t v, uint32_t limit) {
    return v % edge == 0 || static_cast<uint32_t>(v) == limit;
  };
  return r.left % edge == 0 && r.top % edge == 0 && end(r.right, width) && end(r.bottom, height);
}

bool MultisampleSupported(const FormatInfo& info, uint32_t type) {
  // No multisampling is accepted for every format, whatever its table entry says.
  if (type == kMultisampleNone) return true;
  return (type == kMultisample2 || type == kMultisample4) && info.multisample;
}

}  // namespace pf::gfx::internal
