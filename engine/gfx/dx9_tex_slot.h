#pragma once
// hxgl::S_DX9_GD_TEX_SLOT: one texture as samplers bind it, and its sampler
// description, the part the device caches per sampler stage and compares
// whole before sending anything.

#include <cstddef>
#include <cstdint>

namespace pf::gfx {
class CBaseTexture9;
}

namespace hxgl {

// Address codes 0 wrap, 1 clamp, 2 mirror, 3 border; filter codes 0 point,
// 1 linear, 2 anisotropic (mip: 0 none, 1 point, 2 linear).
struct S_DX9_GD_SAMPLER_DESC {
  uint16_t address = 0;        // U bits 0-3, V 4-7, W 8-11
  uint16_t filter = 0;         // magnification 0-3, minification 4-7, mip 8-11
  uint8_t anisotropy = 0;      // code 0..7
  int8_t maxMipLevel = 0;
  uint8_t droppedLevels = 0;   // top levels skipped at load; never sent
  uint8_t srgbRead = 0;
  float lodBias = 0.0f;
  uint32_t reserved = 0;       // compared, never sent

  friend bool operator==(const S_DX9_GD_SAMPLER_DESC&, const S_DX9_GD_SAMPLER_DESC&) = default;
};
static_assert(sizeof(S_DX9_GD_SAMPLER_DESC) == 16);

// Texture kinds in bits 8-10 of levelsAndKind.
inline constexpr uint32_t kTexKind2D = 0;
inline constexpr uint32_t kTexKindCube = 1;
inline constexpr uint32_t kTexKindVolume = 2;

struct S_DX9_GD_TEX_SLOT {
  pf::gfx::CBaseTexture9* texture = nullptr;
  const void* attributes = nullptr;  // first attribute record in the container, or null
  S_DX9_GD_SAMPLER_DESC sampler;
  uint16_t width = 0, height = 0;    // level 0 after dropped levels
  uint16_t depth = 1;                // 1 for 2D, 6 for a cube, the depth of a volume
  uint16_t levelsAndKind = 0;        // format code 0-7, kind 8-10, level count 11-15

  uint32_t FormatCode() const { return levelsAndKind & 0xFFu; }
  uint32_t Kind() const { return (levelsAndKind >> 8) & 0x7u; }
  uint32_t LevelCount() const { return (levelsAndKind >> 11) & 0x1Fu; }
};
// Two pointers wide at the front; the rest keeps its 32-bit layout.
static_assert(offsetof(S_DX9_GD_TEX_SLOT, sampler) == 2 * sizeof(void*));
static_assert(sizeof(S_DX9_GD_TEX_SLOT) == 2 * sizeof(void*) + 24);

}  // namespace hxgl
