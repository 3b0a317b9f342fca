#pragma once
// CPrim: the base of every 2D primitive, its header word, colours and the
// state steps every drawing kind begins with.
//
// Sections: the header word, colours, the base class, range operations.
//
// Primitives lie back to back in their owners' memory and are walked by
// Next (or by the return value of Draw) from a range's first primitive up
// to its end address. A primitive owns nothing: the textures it points at
// belong to texture contexts and texture slots. The base is the render
// queue's overlay primitive, so a screen whose pictures pass through the
// queue hands it clones of its ranges.

#include <cstdint>

#include "game/render/frame/overlay_prim.h"

namespace hxgl {
class CDX9GraphicsDevice;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

struct DrawList;

// ------------------------------------------------------------ the header word ---
// PrimHeader, one 32-bit word after the vtable:
//   bits 0-6   kind (0 sprite, 1 quad, 3 line, 4 font, 5 three-slice,
//              6 nine-slice, 7 transform, 8 scissor, 9 begin-scene,
//              10 end-scene)
//   bit  7     hidden
//   bits 8-15  shader mode (0-3 built-in, 4-9 the draw list's custom
//              pixel shaders, 10 and above leave the binding alone)
//   bits 16-19 output preset (write mask, alpha test, blend word)
//   bits 20-23 depth preset (compare function)
//   bits 24-28 outline style (sprites and quads)
//   bits 29-30 scale mode, bit 31 centred (stored only: every draw scales
//              by 1.0)
using PrimHeader = uint32_t;

inline constexpr uint32_t kPrimKindMask = 0x7Fu;
inline constexpr uint32_t kPrimHidden = 0x80u;
inline constexpr uint32_t kPrimShaderModeShift = 8;
// The shader mode drawing the vertex colour alone (no texture needed).
inline constexpr uint32_t kPrimShaderModeUntextured = 3;
inline constexpr uint32_t kPrimOutputPresetShift = 16;
inline constexpr uint32_t kPrimDepthPresetShift = 20;
inline constexpr uint32_t kPrimOutlineShift = 24;
inline constexpr uint32_t kPrimScaleModeShift = 29;
inline constexpr uint32_t kPrimCentred = 0x80000000u;
// What every constructor starts from: depth preset 3, scale mode 1.
inline constexpr uint32_t kPrimConstructedBits = 0x20300000u;

enum PRIM_KIND_ID : uint32_t {
  PRIM_SPRITE = 0,
  PRIM_QUAD = 1,
  PRIM_LINE = 3,
  PRIM_FONT = 4,
  PRIM_STRETCH3 = 5,
  PRIM_STRETCH9 = 6,
  PRIM_TRANSFORM = 7,
  PRIM_SCISSOR = 8,
  PRIM_BEGIN_SCENE = 9,
  PRIM_END_SCENE = 10,
};

constexpr uint32_t PrimShaderMode(PrimHeader h) { return (h >> kPrimShaderModeShift) & 0xFFu; }
constexpr uint32_t PrimOutputPreset(PrimHeader h) { return (h >> kPrimOutputPresetShift) & 0xFu; }
constexpr uint32_t PrimDepthPreset(PrimHeader h) { return (h >> kPrimDepthPresetShift) & 0xFu; }
constexpr uint32_t PrimOutlineStyle(PrimHeader h) { return (h >> kPrimOutlineShift) & 0x1Fu; }
constexpr uint32_t PrimScaleMode(PrimHeader h) { return (h >> kPrimScaleModeShift) & 0x3u; }
constexpr PrimHeader WithOutputPreset(PrimHeader h, uint32_t preset) {
  return (h & ~(0xFu << kPrimOutputPresetShift)) | ((preset & 0xFu) << kPrimOutputPresetShift);
}
constexpr PrimHeader WithDepthPreset(PrimHeader h, uint32_t preset) {
  return (h & ~(0xFu << kPrimDepthPresetShift)) | ((preset & 0xFu) << kPrimDepthPresetShift);
}
constexpr PrimHeader WithShaderMode(PrimHeader h, uint32_t mode) {
  return (h & ~(0xFFu << kPrimShaderModeShift)) | ((mode & 0xFFu) << kPrimShaderModeShift);
}
constexpr PrimHeader WithOutlineStyle(PrimHeader h, uint32_t style) {
  return (h & ~(0x1Fu << kPrimOutlineShift)) | ((style & 0x1Fu) << kPrimOutlineShift);
}
constexpr PrimHeader WithScaleMode(PrimHeader h, uint32_t mode) {
  return (h & ~(0x3u << kPrimScaleModeShift)) | ((mode & 0x3u) << kPrimScaleModeShift);
}

// ------------------------------------------------------------------ colours ---

// Red, green, blue, alpha as stored in a primitive: linear-light values.
struct PrimColor {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Red, green and blue from 8-bit sRGB to linear light: trunc((v / 255)^2.2
// x 255) in single precision; alpha unchanged. Every colour setter of the
// user interface goes through it.
PrimColor ToLinearColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// ------------------------------------------------------------ the base class ---

class CPrim : public IOverlayPrim {
 public:
  // Slot 0: restores nothing but the base (a primitive owns nothing).
  ~CPrim() override = default;
  // Slot 1: draws the primitive unless it is hidden and returns the one
  // that follows it. `list` is the 2D draw list whose state cache the
  // drawing consults (the process-wide one for any other source).
  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) override = 0;
  // Slot 2: the address just past this primitive.
  IOverlayPrim* Next() override = 0;
  // Slot 3: drops what the primitive holds for one frame; every kind but
  // the font holds nothing.
  void Reset() override {}
  // The same, answering Next.
  IOverlayPrim* Clear() {
    Reset();
    return Next();
  }

  bool IsHidden() const { return (header & kPrimHidden) != 0; }
  void SetHidden(bool hidden) { header = hidden ? (header | kPrimHidden) : (header & ~kPrimHidden); }

  PrimHeader header = kPrimConstructedBits;

 protected:
  explicit CPrim(uint32_t kind) noexcept : header(kPrimConstructedBits | (kind & kPrimKindMask)) {}
  CPrim(const CPrim&) = default;
  CPrim& operator=(const CPrim&) = default;

  // The draw list whose cache a draw through `list` uses.
  static DrawList* CacheOf(IOverlaySource* list);
  // The common prologue of the drawing kinds after the hidden test: shader
  // mode, output preset and depth preset through the draw list's cache,
  // then the texture when the primitive has one and it is not the bound
  // one. Each step reaches the device only on a change.
  void ApplyDrawStates(hxgl::CDX9GraphicsDevice* device, DrawList* drawList,
                       const hxgl::S_DX9_GD_TEX_SLOT* texture) const;
};

// --------------------------------------------------------- range operations ---

// Set or clear the hidden bit of every primitive from `first` up to
// `first` + `bytes`, walking with Next; a primitive that would end past
// that address is left alone and ends the walk.
void HidePrimRange(CPrim* first, uint32_t bytes);
void ShowPrimRange(CPrim* first, uint32_t bytes);
// Reset (each primitive lets go of what it holds for the frame) for every
// primitive wholly inside the same range: the tear-down of a window's
// primitive set, which the set's owner runs before it goes.
void ResetPrimRange(CPrim* first, uint32_t bytes);
// The primitive at `address` (a range's first or next one).
inline CPrim* AsPrim(IOverlayPrim* p) { return static_cast<CPrim*>(p); }
void HidePrim(CPrim* prim);
