/*
 * Translates the engine's small state codes into Direct3D values and fills render-state sets,
 * either with defaults or from a material's block. Nearly all code translations go through
 * constant tables read by one bounds-checked lookup. Both set builders finish a local set first
 * and copy it to the destination as bytes in one step.
 */
#include "engine/gfx/dx9_render_state_set.h"

#include <cstring>

#include "pf/gfx.h"

namespace hxgl {

namespace {

template <size_t N>
uint32_t Lookup(const uint32_t (&table)[N], uint32_t code) {
  return code < N ? table[code] : table[0];
}

}  // namespace

uint32_t CompareToD3D(uint32_t code) { return code < 8 ? code + 1 : 1; }

uint32_t StencilOpToD3D(uint32_t code) {
  static constexpr uint32_t kTable[] = {1, 2, 3, 4, 5, 6};  // keep .. invert
  return Lookup(kTable, code);
}

uint32_t BlendOpToD3D(uint32_t code) {
  static constexpr uint32_t kTable[] = {1, 2, 3, 4, 5};  // add .. max
  return Lookup(kTable, code);
}

uint32_t BlendFactorToD3D(uint32_t code) {
  // The order departs from code + 1 after the sixth entry: codes 6 and 7 (destination colour and
  // its inverse) give 9 and 10, while 8 and 9 (destination alpha and its inverse) give 7 and 8.
  static constexpr uint32_t kTable[] = {1, 2, 3, 4, 5, 6, 9, 10, 7, 8, 11};
  return Lookup(kTable, code);
}

uint32_t TextureAddressToD3D(uint32_t code) {
  // Clamp and mirror trade places: code 1 gives 3 and code 2 gives 2.
  static constexpr uint32_t kTable[] = {1, 3, 2, 4};  // wrap, clamp, mirror, border
  return Lookup(kTable, code);
}

uint32_t MagMinFilterToD3D(uint32_t code) {
  static constexpr uint32_t kTable[] = {pf::gfx::kTexfPoint, pf::gfx::kTexfLinear,
                                        pf::gfx::kTexfAnisotropic};
  return Lookup(kTable, code);
}

uint32_t MipFilterToD3D(uint32_t code) {
  static constexpr uint32_t kTable[] = {pf::gfx::kTexfNone, pf::gfx::kTexfPoint,
                                        pf::gfx::kTexfLinear};
  return Lookup(kTable, code);
}

uint32_t AnisotropyOfCode(uint32_t code) {
  static constexpr uint32_t kTable[] = {1, 2, 4, 6, 8, 10, 12, 16};
  return Lookup(kTable, code);
}

uint32_t ColorWriteStateOfTarget(uint32_t index) {
  static constexpr uint32_t kTable[] = {pf::gfx::kRsColorWriteEnable, pf::gfx::kRsColorWriteEnable1,
                                        pf::gfx::kRsColorWriteEnable2,
                                        pf::gfx::kRsColorWriteEnable3};
  return Lookup(kTable, index);
}

uint32_t ClipPlaneEnableBits(uint32_t mask) {
  // Each group of four mask bits, counted from 0 as n, moves down by 3n + 1 places and the results
  // are ORed together. Thus 0x10 gives 1, 0x100 gives 2 and 0x1000 gives 4; bit 0 is shifted out.
  return ((mask >> 1) & 0x7u) | ((mask >> 4) & 0xFu) | ((mask >> 7) & 0x1Eu) |
         ((mask >> 10) & 0x3Cu) | ((mask >> 13) & 0x78u) | ((mask >> 16) & 0xF0u);
}

void InitRenderStateSet(S_DX9_GD_RENDER_STATE_SET* set) {
  // Everything not assigned below stays 0, so the stencil, alpha and depth tests start off, and
  // only target 0 has colour and alpha writes on.
  S_DX9_GD_RENDER_STATE_SET s{};
  s.cull = 1;
  s.fill = 3;
  s.shade = 2;
  s.blend = kDefaultBlendWord;
  s.stencilFunc = COMPARE_ALWAYS;
  s.stencilMask = 255;
  s.stencilWriteMask = 255;
  s.alphaFunc = COMPARE_ALWAYS;
  s.depthFunc = COMPARE_LESS_EQUAL;
  s.colorWrite[0] = 1;
  s.alphaWrite[0] = 1;
  s.depthWrite = 1;
  std::memcpy(set, &s, sizeof(s));
}

void CopyMaterialRenderStates(const S_DX9_GD_MATERIAL_RENDER_STATES* material,
                              S_DX9_GD_RENDER_STATE_SET* set) {
  S_DX9_GD_MATERIAL_RENDER_STATES m;
  // The whole source is read before the destination is written, so both pointers may name the same
  // memory.
  std::memcpy(&m, material, sizeof(m));
  S_DX9_GD_RENDER_STATE_SET s;
  // The word block can be copied in one piece only while the set's flags begin right behind its 14
  // words, at byte 56. The flags stand in a different order in the two structures and are
  // therefore copied field by field.
  static_assert(offsetof(S_DX9_GD_RENDER_STATE_SET, alphaBlend) == sizeof(m.words));
  std::memcpy(&s, m.words, sizeof(m.words));
  std::memcpy(s.alphaBlend, m.alphaBlend, 4);
  std::memcpy(s.colorWrite, m.colorWrite, 4);
  std::memcpy(s.alphaWrite, m.alphaWrite, 4);
  s.stencilEnable = m.stencilEnable;
  s.alphaTest = m.alphaTest;
  s.depthTest = m.depthTest;
  s.depthWrite = m.depthWrite;
  s.scissorEnable = m.scissorEnable;
  s.reserved = m.reserved;
  std::memcpy(set, &s, sizeof(s));
}

}  // namespace hxgl
