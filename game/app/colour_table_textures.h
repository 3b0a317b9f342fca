#pragma once
// The two 256-texel colour textures of the character model scenes: A, a
// 256 x 1 render target the scenes draw a colour row into and sample with
// wrapping, as sRGB data, through a one-entry texture context; B, a
// 256 x 5 texture beside it. What the rows hold is the model scenes'
// business; this record only owns the textures.
//
// Threads: the thread that sets the model scene up, while nothing draws.

#include <cstdint>

namespace hxgl {
class CDX9Texture;
class CDX9TexContext;
}  // namespace hxgl

inline constexpr uint32_t kColourTableWidth = 256;
inline constexpr uint32_t kColourTableRowsA = 1;
inline constexpr uint32_t kColourTableRowsB = 5;
// The texture format code both textures are asked for. The engine's format
// table gives it no Direct3D format, so on this engine the creation fails
// and the record stays empty and not valid.
inline constexpr uint32_t kColourTableFormatCode = 196;
inline constexpr int32_t kColourTableCurrentIds = 3;

struct ColourTableTextures {
  hxgl::CDX9Texture* target = nullptr;      // A, one reference
  hxgl::CDX9Texture* table = nullptr;       // B, one reference
  hxgl::CDX9TexContext* context = nullptr;  // one entry, aimed at A
  int32_t currentIds[kColourTableCurrentIds] = {-1, -1, -1};
  uint8_t valid = 0;
};

// The record's textures made afresh (what it held before is released
// first) on the current graphics device: A as a render target of one
// level, B as a texture of one level, both of `formatCode`; A's address
// modes cleared to wrap (the low 12 bits of its address word) and its sRGB
// read byte set; a context of one entry aimed at A. The three current ids
// become -1 and the valid byte 0 either way. True when all three were
// made; false without a record, without a device, or when any part cannot
// be made, and then the record holds nothing.
bool CreateColourTableTextures(ColourTableTextures* record, uint32_t formatCode = kColourTableFormatCode);
// The context, B and A released and cleared; ids -1, not valid. Nothing
// without a record.
void ReleaseColourTableTextures(ColourTableTextures* record);
