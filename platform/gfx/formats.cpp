#include "platform/gfx/formats.h"

#include "pf/gfx.h"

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

const FormatInfo* FindFormat(uint32_t format) {
  for (const FormatInfo& info : kFormats) {
    if (info.format == format) return &info;
  }
  return nullptr;
}

uint32_t RowBytes(const FormatInfo& info, uint32_t width) {
  if (info.block) return (width + 3) / 4 * (info.bitsPerPixel * 16 / 8);
  return width * (info.bitsPerPixel / 8);
}

uint32_t RowCount(const FormatInfo& info, uint32_t height) {
  return info.block ? (height + 3) / 4 : height;
}

}  // namespace pf::gfx::internal
