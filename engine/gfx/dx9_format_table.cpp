/*
 * Maps the engine's texture format and multisample codes to Direct3D 9 values. Format and size
 * lookups scan the same small table, so an unlisted code gives 0 from both. The depth and
 * block-compression tests never consult that table: they keep their own code lists, which also
 * name codes it lacks, so a new format may need adding in both places.
 */
#include "engine/gfx/dx9_format_table.h"

#include "pf/gfx.h"

namespace hxgl {

namespace {

namespace g = pf::gfx;

struct FormatEntry {
  uint8_t code;
  uint8_t bitsPerPixel;
  uint32_t d3dFormat;  // 0 when the code has a size but no format
};

// Codes have gaps, so an entry's position is not its code and lookups must compare the code field.
// Code 22, for example, yields 16 bits per pixel but format 0.
constexpr FormatEntry kFormats[] = {
    {0, 32, g::kFmtA8B8G8R8},        {1, 32, g::kFmtA8R8G8B8},
    {2, 32, g::kFmtR32F},            {3, 64, g::kFmtA16B16G16R16F},
    {4, 128, g::kFmtA32B32G32R32F},  {5, 32, g::kFmtD24S8},
    {6, 4, g::kFmtDxt1},             {7, 8, g::kFmtDxt3},
    {8, 8, g::kFmtDxt5},             {15, 8, g::kFmtA8},
    {20, 16, g::kFmtD16},            {22, 16, 0},
    {23, 16, 0},                     {24, 8, 0},
    {25, 16, g::kFmtR5G6B5},         {26, 16, g::kFmtA1R5G5B5},
    {27, 16, g::kFmtA4R4G4B4},       {28, 16, 0},
    {29, 16, 0},                     {30, 16, 0},
    {31, 32, g::kFmtD24FS8},         {33, 32, g::kFmtX8R8G8B8},
    {35, 32, g::kFmtG16R16},         {64, 32, g::kFmtA2B10G10R10},
    {65, 64, g::kFmtA16B16G16R16},   {76, 64, g::kFmtG32R32F},
};

const FormatEntry* Find(uint32_t code) {
  for (const FormatEntry& e : kFormats) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

}  // namespace

uint32_t TexFormatToD3DFormat(uint32_t code) {
  const FormatEntry* e = Find(code);
  return e != nullptr ? e->d3dFormat : 0;
}

uint32_t TexFormatBitsPerPixel(uint32_t code) {
  const FormatEntry* e = Find(code);
  return e != nullptr ? e->bitsPerPixel : 0;
}

bool IsDepthTexFormat(uint32_t code) {
  // Code 19 counts as depth here although TexFormatToD3DFormat(19) is 0, so a true result does not
  // promise a creatable format.
  switch (code) {
    case 5: case 19: case 20: case 21: case 31: case 32:
    case 47: case 48: case 74: case 75: case 78: case 79:
      return true;
    default:
      return false;
  }
}

bool IsBlockCompressedTexFormat(uint32_t code) {
  if (code == 6 || code == 7 || code == 8 || code == 16 || code == 17 || code == 18) return true;
  if (code == 71 || code == 72) return true;
  return (code >= 80 && code <= 83) || (code >= 86 && code <= 102);
}

uint32_t MultisampleCodeToD3D(uint32_t code) {
  if (code == 1) return g::kMultisample2;
  if (code == 2) return g::kMultisample4;
  return g::kMultisampleNone;
}

}  // namespace hxgl
