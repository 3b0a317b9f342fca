#pragma once
// hxgl::S_DX9_GD_RENDER_STATE_SET: the render states a material or a pass
// applies in one call (CDX9GraphicsDevice::ApplyRenderStateSet), and the
// engine's state codes.
//
// Packed blend word: bits 0-3 colour blend operation, 4-7 alpha blend
// operation, 8-11 source factor, 12-15 alpha source factor, 16-19
// destination factor, 20-23 alpha destination factor (engine codes below).

#include <cstddef>
#include <cstdint>

namespace hxgl {

// Compare codes; the Direct3D value is code + 1.
enum COMPARE_ID : uint32_t {
  COMPARE_NEVER, COMPARE_LESS, COMPARE_EQUAL, COMPARE_LESS_EQUAL,
  COMPARE_GREATER, COMPARE_NOT_EQUAL, COMPARE_GREATER_EQUAL, COMPARE_ALWAYS
};
// Stencil operations.
enum STENCIL_OP_ID : uint32_t {
  STENCIL_OP_KEEP, STENCIL_OP_ZERO, STENCIL_OP_REPLACE, STENCIL_OP_INCR_SAT,
  STENCIL_OP_DECR_SAT, STENCIL_OP_INVERT
};
// Blend operations and factors.
enum BLEND_OP_ID : uint32_t { BLEND_OP_ADD, BLEND_OP_SUBTRACT, BLEND_OP_REV_SUBTRACT,
                              BLEND_OP_MIN, BLEND_OP_MAX };
enum BLEND_ID : uint32_t {
  BLEND_ZERO, BLEND_ONE, BLEND_SRC_COLOR, BLEND_INV_SRC_COLOR, BLEND_SRC_ALPHA,
  BLEND_INV_SRC_ALPHA, BLEND_DEST_COLOR, BLEND_INV_DEST_COLOR, BLEND_DEST_ALPHA,
  BLEND_INV_DEST_ALPHA, BLEND_SRC_ALPHA_SAT
};

// Add / add, source alpha, inverse source alpha for colour and alpha.
inline constexpr uint32_t kDefaultBlendWord = 0x554400u;

constexpr uint32_t MakeBlendWord(uint32_t op, uint32_t alphaOp, uint32_t src, uint32_t alphaSrc,
                                 uint32_t dest, uint32_t alphaDest) {
  return op | alphaOp << 4 | src << 8 | alphaSrc << 12 | dest << 16 | alphaDest << 20;
}

// Direct3D values of the engine codes; out-of-range codes give the first
// entry's value.
uint32_t CompareToD3D(uint32_t code);
uint32_t StencilOpToD3D(uint32_t code);
uint32_t BlendOpToD3D(uint32_t code);
uint32_t BlendFactorToD3D(uint32_t code);
uint32_t TextureAddressToD3D(uint32_t code);
uint32_t MagMinFilterToD3D(uint32_t code);
uint32_t MipFilterToD3D(uint32_t code);
uint32_t AnisotropyOfCode(uint32_t code);
// The Direct3D clip-plane enable bits of an engine clip-plane mask.
uint32_t ClipPlaneEnableBits(uint32_t mask);
// Render state of target index 0..3's colour-write mask.
uint32_t ColorWriteStateOfTarget(uint32_t index);

#pragma pack(push, 1)
struct S_DX9_GD_RENDER_STATE_SET {
  uint32_t cull;          // Direct3D values
  uint32_t fill;
  uint32_t shade;
  uint32_t blend;         // packed blend word
  uint32_t stencilFunc;   // compare code
  uint32_t stencilRef;
  uint32_t stencilMask;
  uint32_t stencilFail;   // stencil operation codes
  uint32_t stencilZFail;
  uint32_t stencilPass;
  uint32_t stencilWriteMask;
  uint32_t alphaFunc;     // compare code
  uint32_t alphaRef;
  uint32_t depthFunc;     // compare code
  uint8_t alphaBlend[4];  // per render target
  uint8_t colorWrite[4];
  uint8_t alphaWrite[4];
  uint8_t stencilEnable;
  uint8_t alphaTest;
  uint8_t depthTest;
  uint8_t depthWrite;
  uint8_t scissorEnable;
  uint8_t reserved;       // stored by the device, never sent
};

// The render-state block of a material record: the same 14 words, then
// the flags in the material's own order.
struct S_DX9_GD_MATERIAL_RENDER_STATES {
  uint32_t words[14];
  uint8_t stencilEnable;
  uint8_t alphaTest;
  uint8_t depthTest;
  uint8_t alphaBlend[4];
  uint8_t colorWrite[4];
  uint8_t alphaWrite[4];
  uint8_t depthWrite;
  uint8_t scissorEnable;
  uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(S_DX9_GD_RENDER_STATE_SET) == 74);
static_assert(offsetof(S_DX9_GD_RENDER_STATE_SET, alphaBlend) == 56);
static_assert(offsetof(S_DX9_GD_RENDER_STATE_SET, reserved) == 73);
static_assert(sizeof(S_DX9_GD_MATERIAL_RENDER_STATES) == 74);

void InitRenderStateSet(S_DX9_GD_RENDER_STATE_SET* set);
void CopyMaterialRenderStates(const S_DX9_GD_MATERIAL_RENDER_STATES* material,
                              S_DX9_GD_RENDER_STATE_SET* set);

}  // namespace hxgl
