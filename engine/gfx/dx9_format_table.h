#pragma once
// The engine's texture format codes (8 bits; shared by texture containers,
// display modes and render-target requests) and multisample codes, and their
// Direct3D values.

#include <cstdint>

namespace hxgl {

inline constexpr uint32_t kTexFormatCodeCount = 96;

// Common codes by name.
inline constexpr uint32_t kTexFormatA8R8G8B8 = 1;
inline constexpr uint32_t kTexFormatD24S8 = 5;
inline constexpr uint32_t kTexFormatX8R8G8B8 = 33;

// The Direct3D format of a code; 0 (unknown) when it has none or is out of
// range, and creation with it fails.
uint32_t TexFormatToD3DFormat(uint32_t code);
// Bits per pixel; 0 for codes without a size.
uint32_t TexFormatBitsPerPixel(uint32_t code);
bool IsDepthTexFormat(uint32_t code);
bool IsBlockCompressedTexFormat(uint32_t code);

// Multisample code 0 none, 1 two samples, 2 four samples; other codes none.
uint32_t MultisampleCodeToD3D(uint32_t code);

}  // namespace hxgl
