// The device's render-state caches.
//
// Sections: blend, stencil, alpha and depth; write masks and switches; sets
// and defaults; textures and bindings; scissor and clear; the cache's start
// and its restore after a reset.

#include <bit>
#include <cstring>
#include <iterator>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"

namespace hxgl {

namespace {

namespace g = pf::gfx;

// Index 0 is the lowest four bits: Nibble(0x321, 1) shifts right by 4 and gives 2. SetBlendState
// compares old and new words through it.
uint32_t Nibble(uint32_t word, uint32_t index) { return (word >> (4 * index)) & 0xFu; }

// SetRenderState and SetSamplerState take 32-bit integers, so a float state has to travel as its
// bit pattern; 1.0f goes out as 0x3F800000. A plain numeric cast would send 1 instead.
uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

}  // namespace

// --------------------------------------------- blend, stencil, alpha, depth ---

void CDX9GraphicsDevice::SetBlendState(uint32_t word) {
  // The blend word packs one engine code per nibble. An equal word returns before the flush, so
  // repeated calls do not break up a batch.
  if (word == cache_.blend) return;
  // Vertices already batched were meant for the old state, so they must be drawn before Direct3D
  // hears of the new one. The other setters that flush keep the same order: flush first, then
  // cache and device.
  if (BatchPending()) FlushBatch();
  const uint32_t old = cache_.blend;
  struct Field {
    uint32_t nibble, state;
    uint32_t (*convert)(uint32_t);
    bool alpha;
  };
  // Nibbles 0, 2 and 4 hold the colour operation, source and destination; 1, 3 and 5 hold the same
  // three for alpha. The convert pointer picks the operation table or the factor table, since the
  // codes of both are engine codes.
  static constexpr Field kFields[] = {
      {0, g::kRsBlendOp, &BlendOpToD3D, false},
      {2, g::kRsSrcBlend, &BlendFactorToD3D, false},
      {4, g::kRsDestBlend, &BlendFactorToD3D, false},
      {1, g::kRsBlendOpAlpha, &BlendOpToD3D, true},
      {3, g::kRsSrcBlendAlpha, &BlendFactorToD3D, true},
      {5, g::kRsDestBlendAlpha, &BlendFactorToD3D, true},
  };
  // Sends just the nibbles that changed. Going from 0x001 to 0x101 alters nibble 2 alone, so one
  // call for kRsSrcBlend goes out and the other fields stay as they are.
  for (const Field& f : kFields) {
    // Without separate alpha blending the three alpha states are not sent, though their nibbles
    // are still kept in the cached word and come back through GetRenderStateSet.
    if (f.alpha && !separateAlphaBlend_) continue;
    if (Nibble(word, f.nibble) != Nibble(old, f.nibble)) {
      d3dDevice_->SetRenderState(f.state, f.convert(Nibble(word, f.nibble)));
    }
  }
  cache_.blend = word;
}

void CDX9GraphicsDevice::SetStencilFunc(uint32_t code, uint32_t reference, uint32_t mask) {
  // The flush precedes the comparisons, so a pending batch is drawn here even when all three
  // values already match the cache. The comparisons below then save only the redundant Direct3D
  // calls.
  if (BatchPending()) FlushBatch();
  if (code != cache_.stencilFunc) {
    cache_.stencilFunc = code;
    // The cache holds the engine's compare code and the conversion happens at the moment of
    // sending. RestoreDeviceStates converts again from the cached code, so a Direct3D value must
    // not be stored here.
    d3dDevice_->SetRenderState(g::kRsStencilFunc, CompareToD3D(code));
  }
  if (reference != cache_.stencilRef) {
    cache_.stencilRef = reference;
    d3dDevice_->SetRenderState(g::kRsStencilRef, reference);
  }
  if (mask != cache_.stencilMask) {
    cache_.stencilMask = mask;
    d3dDevice_->SetRenderState(g::kRsStencilMask, mask);
  }
}

void CDX9GraphicsDevice::SetStencilOps(uint32_t fail, uint32_t zFail, uint32_t pass) {
  if (BatchPending()) FlushBatch();
  const uint32_t values[3] = {fail, zFail, pass};
  // The three arrays run in parallel: position i must mean the same operation in values, cached
  // and kStates, or a value would be cached under one state and sent to another.
  uint32_t* cached[3] = {&cache_.stencilFail, &cache_.stencilZFail, &cache_.stencilPass};
  static constexpr uint32_t kStates[3] = {g::kRsStencilFail, g::kRsStencilZFail,
                                          g::kRsStencilPass};
  for (int i = 0; i < 3; ++i) {
    if (values[i] == *cached[i]) continue;
    *cached[i] = values[i];
    d3dDevice_->SetRenderState(kStates[i], StencilOpToD3D(values[i]));
  }
}

void CDX9GraphicsDevice::SetAlphaFunc(uint32_t code, uint32_t reference) {
  if (BatchPending()) FlushBatch();
  if (code != cache_.alphaFunc) {
    cache_.alphaFunc = code;
    d3dDevice_->SetRenderState(g::kRsAlphaFunc, CompareToD3D(code));
  }
  if (reference != cache_.alphaRef) {
    cache_.alphaRef = reference;
    d3dDevice_->SetRenderState(g::kRsAlphaRef, reference);
  }
}

void CDX9GraphicsDevice::SetStencilEnable(bool enable) {
  const uint8_t value = enable ? 1 : 0;
  // Tested before the flush, so asking for the current setting leaves a pending batch whole.
  if (value == cache_.stencilEnable) return;
  if (BatchPending()) FlushBatch();
  cache_.stencilEnable = value;
  d3dDevice_->SetRenderState(g::kRsStencilEnable, value);
}

void CDX9GraphicsDevice::SetStencilWriteMask(uint32_t mask) {
  if (mask == cache_.stencilWriteMask) return;
  if (BatchPending()) FlushBatch();
  cache_.stencilWriteMask = mask;
  d3dDevice_->SetRenderState(g::kRsStencilWriteMask, mask);
}

void CDX9GraphicsDevice::SetDepthFunc(uint32_t code) {
  if (code == cache_.depthFunc) return;
  if (BatchPending()) FlushBatch();
  cache_.depthFunc = code;
  d3dDevice_->SetRenderState(g::kRsZFunc, CompareToD3D(code));
}

void CDX9GraphicsDevice::SetZEnable(bool enable) {
  const uint8_t flag = enable ? 1 : 0;
  // While the top entry has no depth surface, the wish is only noted in the cache and the device
  // is left alone. cache_.depthTest is therefore what the caller asked for, and deviceDepthTest_
  // is what was last sent; the two can differ.
  if (top_ != nullptr && top_->depthCount == 0) {
    cache_.depthTest = flag;
    return;
  }
  if (flag == cache_.depthTest) return;
  if (BatchPending()) FlushBatch();
  cache_.depthTest = flag;
  deviceDepthTest_ = flag;
  d3dDevice_->SetRenderState(g::kRsZEnable, flag);
}

void CDX9GraphicsDevice::SetZWriteEnable(bool enable) {
  const uint8_t flag = enable ? 1 : 0;
  // Follows the same split as SetZEnable: with no depth surface on top only cache_.depthWrite
  // moves, and deviceDepthWrite_ goes on describing the device.
  if (top_ != nullptr && top_->depthCount == 0) {
    cache_.depthWrite = flag;
    return;
  }
  if (flag == cache_.depthWrite) return;
  if (BatchPending()) FlushBatch();
  cache_.depthWrite = flag;
  deviceDepthWrite_ = flag;
  d3dDevice_->SetRenderState(g::kRsZWriteEnable, flag);
}

// ------------------------------------------- write masks and switches ---

void CDX9GraphicsDevice::SetAlphaBlendEnable(uint32_t index, bool enable) {
  // The cache keeps four entries, so a higher index is ignored rather than written past the array.
  if (index >= 4) return;
  const uint8_t flag = enable ? 1 : 0;
  if (flag == cache_.alphaBlend[index]) return;
  if (BatchPending()) FlushBatch();
  cache_.alphaBlend[index] = flag;
  // All four indices drive the one Direct3D state.
  d3dDevice_->SetRenderState(g::kRsAlphaBlendEnable, flag);
}

void CDX9GraphicsDevice::SendColorWrite(uint32_t slot, bool color, bool alpha) {
  // Records what the device is about to hold, apart from the caller's wish in cache_. There is no
  // comparison and no flush here, so callers must do both if they need them; RestoreDeviceStates
  // relies on the call being sent regardless.
  deviceColorWrite_[slot] = color ? 1 : 0;
  deviceAlphaWrite_[slot] = alpha ? 1 : 0;
  // Direct3D's write mask has one bit per channel: 7 covers red, green and blue, and 8 is alpha.
  // Colour without alpha sends 7, both send 15, neither sends 0.
  d3dDevice_->SetRenderState(ColorWriteStateOfTarget(slot), (color ? 7u : 0u) | (alpha ? 8u : 0u));
}

void CDX9GraphicsDevice::SetColorWriteEnable(uint32_t index, bool color, bool alpha) {
  if (index >= 4) return;
  const uint8_t c = color ? 1 : 0;
  const uint8_t a = alpha ? 1 : 0;
  // With no colour target on top, the masks are stored for later and nothing is sent, as the depth
  // setters do with no depth surface.
  if (top_ != nullptr && top_->colorCount == 0) {
    cache_.colorWrite[index] = c;
    cache_.alphaWrite[index] = a;
    return;
  }
  if (c == cache_.colorWrite[index] && a == cache_.alphaWrite[index]) return;
  if (BatchPending()) FlushBatch();
  cache_.colorWrite[index] = c;
  cache_.alphaWrite[index] = a;
  // When the device cannot mask targets separately, a change at any index is sent to slot 0; the
  // cache still keeps the four indices apart.
  SendColorWrite(independentWriteMasks_ ? index : 0, color, alpha);
}

void CDX9GraphicsDevice::SetScissorEnable(bool enable) {
  const uint8_t flag = enable ? 1 : 0;
  if (flag == cache_.scissorEnable) return;
  if (BatchPending()) FlushBatch();
  cache_.scissorEnable = flag;
  d3dDevice_->SetRenderState(g::kRsScissorTestEnable, flag);
}

void CDX9GraphicsDevice::SetDepthBias(bool on) {
  const uint8_t flag = on ? 1 : 0;
  // Only the on/off flag is compared, not the two bias values, which is why SetDepthBiasValues
  // should run before the bias is switched on.
  if (flag == cache_.depthBiasOn) return;
  if (BatchPending()) FlushBatch();
  cache_.depthBiasOn = flag;
  // Off is expressed as two zero biases. The configured values stay in the cache, so turning the
  // bias on again brings them back.
  d3dDevice_->SetRenderState(g::kRsSlopeScaleDepthBias, FloatBits(on ? cache_.slopeScaleBias : 0.0f));
  d3dDevice_->SetRenderState(g::kRsDepthBias, FloatBits(on ? cache_.depthBias : 0.0f));
}

void CDX9GraphicsDevice::SetDepthBiasValues(float slopeScale, float bias) {
  // Nothing is sent from here. The values reach the device when SetDepthBias next goes from off to
  // on, or when RestoreDeviceStates runs with the bias on.
  cache_.slopeScaleBias = slopeScale;
  cache_.depthBias = bias;
}

void CDX9GraphicsDevice::SetClipPlaneMask(uint32_t mask) {
  if (mask == cache_.clipPlaneMask) return;
  cache_.clipPlaneMask = mask;
  d3dDevice_->SetRenderState(g::kRsClipPlaneEnable, ClipPlaneEnableBits(mask));
}

void CDX9GraphicsDevice::SetClipPlaneValues(uint32_t index, const float plane[4]) {
  // The comparison is by bytes, not by float value: 0.0f and -0.0f count as different and the
  // plane is sent again, which costs a call but changes nothing on screen.
  if (index >= 6 || std::memcmp(cache_.clipPlanes[index], plane, sizeof(cache_.clipPlanes[index])) == 0) return;
  std::memcpy(cache_.clipPlanes[index], plane, sizeof(cache_.clipPlanes[index]));
  // Without a device the plane is still kept in the cache, and RestoreDeviceStates sends all six
  // planes from there.
  if (d3dDevice_ == nullptr) return;
  if (BatchPending()) FlushBatch();
  d3dDevice_->SetClipPlane(index, plane);
}

// -------------------------------------------------- sets and defaults ---

void CDX9GraphicsDevice::ApplyRenderStateSet(const S_DX9_GD_RENDER_STATE_SET* set) {
  // Brings the device to a whole saved set by running it through the single setters, so unchanged
  // entries cost no Direct3D calls. The rules of those setters hold here too: depth and colour
  // masks may only be cached while the top entry lacks such a surface.
  if (set == nullptr || d3dDevice_ == nullptr) return;
  S_DX9_GD_RENDER_STATE_SET s;
  // Everything below reads this local copy, so the caller's memory is read once and needs no
  // particular alignment.
  std::memcpy(&s, set, sizeof(s));
  if (s.cull != cache_.cull) {
    cache_.cull = s.cull;
    d3dDevice_->SetRenderState(g::kRsCullMode, s.cull);
  }
  // Cull, fill and shade modes are stored and sent as they are, unlike the compare, stencil and
  // blend codes, which are converted on the way out.
  if (s.fill != cache_.fill) {
    if (BatchPending()) FlushBatch();
    cache_.fill = s.fill;
    d3dDevice_->SetRenderState(g::kRsFillMode, s.fill);
  }
  if (s.shade != cache_.shade) {
    if (BatchPending()) FlushBatch();
    cache_.shade = s.shade;
    d3dDevice_->SetRenderState(g::kRsShadeMode, s.shade);
  }
  SetBlendState(s.blend);
  SetStencilFunc(s.stencilFunc, s.stencilRef, s.stencilMask);
  SetStencilOps(s.stencilFail, s.stencilZFail, s.stencilPass);
  SetStencilWriteMask(s.stencilWriteMask);
  SetAlphaFunc(s.alphaFunc, s.alphaRef);
  SetDepthFunc(s.depthFunc);
  for (uint32_t i = 0; i < 4; ++i) SetAlphaBlendEnable(i, s.alphaBlend[i] != 0);
  for (uint32_t i = 0; i < 4; ++i) SetColorWriteEnable(i, s.colorWrite[i] != 0, s.alphaWrite[i] != 0);
  SetStencilEnable(s.stencilEnable != 0);
  SetAlphaTestCached(s.alphaTest != 0);
  SetZEnable(s.depthTest != 0);
  SetZWriteEnable(s.depthWrite != 0);
  SetScissorEnable(s.scissorEnable != 0);
  // Has no device state behind it; it is kept so that a set applied here and read back by
  // GetRenderStateSet returns the same value.
  cache_.reserved = s.reserved;
}

void CDX9GraphicsDevice::GetRenderStateSet(S_DX9_GD_RENDER_STATE_SET* set) const {
  // Reads the cache, not the device, so it returns requested depth and colour masks even where
  // they are not in force. The result can be passed to ApplyRenderStateSet later. Depth bias, clip
  // planes, point sprites and fixed-function states are not carried by either method, so a save
  // and restore around a draw leaves them alone.
  S_DX9_GD_RENDER_STATE_SET s;
  s.cull = cache_.cull;
  s.fill = cache_.fill;
  s.shade = cache_.shade;
  s.blend = cache_.blend;
  s.stencilFunc = cache_.stencilFunc;
  s.stencilRef = cache_.stencilRef;
  s.stencilMask = cache_.stencilMask;
  s.stencilFail = cache_.stencilFail;
  s.stencilZFail = cache_.stencilZFail;
  s.stencilPass = cache_.stencilPass;
  s.stencilWriteMask = cache_.stencilWriteMask;
  s.alphaFunc = cache_.alphaFunc;
  s.alphaRef = cache_.alphaRef;
  s.depthFunc = cache_.depthFunc;
  std::memcpy(s.alphaBlend, cache_.alphaBlend, 4);
  std::memcpy(s.colorWrite, cache_.colorWrite, 4);
  std::memcpy(s.alphaWrite, cache_.alphaWrite, 4);
  s.stencilEnable = cache_.stencilEnable;
  s.alphaTest = cache_.alphaTest;
  s.depthTest = cache_.depthTest;
  s.depthWrite = cache_.depthWrite;
  s.scissorEnable = cache_.scissorEnable;
  s.reserved = cache_.reserved;
  std::memcpy(set, &s, sizeof(s));
}

void CDX9GraphicsDevice::SetAlphaTestCached(bool enable) {
  const uint8_t value = enable ? 1 : 0;
  if (value == cache_.alphaTest) return;
  if (BatchPending()) FlushBatch();
  cache_.alphaTest = value;
  d3dDevice_->SetRenderState(g::kRsAlphaTestEnable, value);
}

void CDX9GraphicsDevice::SetCullMode(uint32_t mode) {
  // With no device the cache is left untouched too, so the same request made once a device exists
  // is still seen as a change and gets sent. The fill, shade and point sprite setters behave
  // alike.
  if (mode == cache_.cull || d3dDevice_ == nullptr) return;
  if (BatchPending()) FlushBatch();
  cache_.cull = mode;
  d3dDevice_->SetRenderState(g::kRsCullMode, mode);
}

void CDX9GraphicsDevice::SetFillMode(uint32_t mode) {
  if (mode == cache_.fill || d3dDevice_ == nullptr) return;
  if (BatchPending()) FlushBatch();
  cache_.fill = mode;
  d3dDevice_->SetRenderState(g::kRsFillMode, mode);
}

void CDX9GraphicsDevice::SetShadeMode(uint32_t mode) {
  if (mode == cache_.shade || d3dDevice_ == nullptr) return;
  if (BatchPending()) FlushBatch();
  cache_.shade = mode;
  d3dDevice_->SetRenderState(g::kRsShadeMode, mode);
}

void CDX9GraphicsDevice::SetPointSpriteEnable(bool enable) {
  const uint32_t value = enable ? 1 : 0;
  if (value == cache_.pointSprite || d3dDevice_ == nullptr) return;
  if (BatchPending()) FlushBatch();
  cache_.pointSprite = value;
  d3dDevice_->SetRenderState(g::kRsPointSpriteEnable, value);
}

// ------------------------------------------- fixed-function states ---

namespace {

// The fixed-function render states the device caches, in cache order.
constexpr uint32_t kFixedStateCodes[] = {g::kRsFogEnable, g::kRsFogTableMode, g::kRsTextureFactor,
                                         g::kRsLighting, g::kRsVertexBlend, g::kRsIndexedVertexBlendEnable};

// The cache index of a fixed-function render state, or -1.
int FixedStateIndex(uint32_t state) {
  // The position found is used both as the index into fixedStates_ and as the bit number in
  // fixedStatesKnown_. kRsTextureFactor is at position 2, so its known bit is 4. Reordering the
  // table changes the meaning of both.
  for (int i = 0; i < static_cast<int>(std::size(kFixedStateCodes)); ++i) {
    if (kFixedStateCodes[i] == state) return i;
  }
  return -1;
}

}  // namespace

void CDX9GraphicsDevice::NoteFixedFunctionState(uint32_t state, uint32_t value) {
  // Records a value without sending it. SetFixedFunctionState calls it after its own send; a state
  // outside the table is ignored.
  const int i = FixedStateIndex(state);
  if (i < 0) return;
  fixedStates_[i] = value;
  fixedStatesKnown_ |= 1u << i;
}

void CDX9GraphicsDevice::SetFixedFunctionState(uint32_t state, uint32_t value) {
  const int i = FixedStateIndex(state);
  if (i < 0 || d3dDevice_ == nullptr) return;
  // A stored value counts only when its known bit is set. After InitStateCache clears the bits, a
  // request for 0 is still sent even if the array happens to hold 0, because the device's real
  // value has not been recorded.
  if ((fixedStatesKnown_ >> i & 1u) != 0 && fixedStates_[i] == value) return;
  if (BatchPending()) FlushBatch();
  d3dDevice_->SetRenderState(state, value);
  NoteFixedFunctionState(state, value);
}

void CDX9GraphicsDevice::SendTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
  if (stage >= g::kTextureStageCount || state >= g::kTextureStageStateCount) return;
  // Sends without a null check, comparison or flush; SetTextureStageState does those before it
  // calls here. The value and its known bit are then recorded so that the setter can skip repeats
  // and RestoreDeviceStates can resend it.
  d3dDevice_->SetTextureStageState(stage, state, value);
  stageStates_[stage][state] = value;
  // The one has to be 64 bits wide: shifting a 32-bit one by 32 or more is undefined, and the mask
  // keeps one bit for each state number up to 63.
  stageStatesKnown_[stage] |= uint64_t{1} << state;
}

void CDX9GraphicsDevice::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
  if (stage >= g::kTextureStageCount || state >= g::kTextureStageStateCount || d3dDevice_ == nullptr) return;
  if ((stageStatesKnown_[stage] >> state & 1u) != 0 && stageStates_[stage][state] == value) return;
  if (BatchPending()) FlushBatch();
  SendTextureStageState(stage, state, value);
}

void CDX9GraphicsDevice::SetTransform(uint32_t transform, const g::Matrix& matrix) {
  if (d3dDevice_ == nullptr) return;
  // Transforms have no cache entry, so each call with a device flushes and sends, equal matrix or
  // not, and RestoreDeviceStates has none to send again.
  if (BatchPending()) FlushBatch();
  d3dDevice_->SetTransform(transform, &matrix);
}

void CDX9GraphicsDevice::SetDefaultStates() {
  // Puts the states the engine draws with back to a known starting point. It goes through the
  // caching setters where it can, so a device already in this state gets few calls. Only index 0
  // of alpha blending and colour writes is touched; indices 1 to 3 keep what they had.
  if (d3dDevice_ == nullptr) return;
  SetAlphaBlendEnable(0, true);
  SetBlendState(kDefaultBlendWord);
  if (cache_.alphaTest != 0) {
    if (BatchPending()) FlushBatch();
    cache_.alphaTest = 0;
    d3dDevice_->SetRenderState(g::kRsAlphaTestEnable, 0);
  }
  // The function and reference are set although the test was just switched off, so a later
  // SetAlphaTestCached(true) starts with a defined comparison against 100.
  SetAlphaFunc(COMPARE_GREATER, 100);
  SetZEnable(true);
  SetDepthFunc(COMPARE_LESS_EQUAL);
  SetStencilEnable(false);
  if (cache_.fill != 3) {
    if (BatchPending()) FlushBatch();
    cache_.fill = 3;
    d3dDevice_->SetRenderState(g::kRsFillMode, 3);
  }
  if (cache_.cull != 1) {  // sent without drawing the batch
    cache_.cull = 1;
    d3dDevice_->SetRenderState(g::kRsCullMode, 1);
  }
  if (cache_.shade != 2) {
    if (BatchPending()) FlushBatch();
    cache_.shade = 2;
    d3dDevice_->SetRenderState(g::kRsShadeMode, 2);
  }
  SetColorWriteEnable(0, true, true);
  SetZWriteEnable(true);
  SetBatchMode(nullptr, 4);
  // Drops the reference that SetScreenSpaceShaders took. The screen vertex shader is not released
  // here.
  ReleaseAndClear(&screenPixelShader_);
  BindPixelShader(nullptr);
}

// ---------------------------------------------- textures and bindings ---

void CDX9GraphicsDevice::SetTexture(uint32_t stage, const S_DX9_GD_TEX_SLOT* slot) {
  if (stage >= g::kSamplerCount) return;
  SamplerEntry& e = samplers_[stage];
  if (slot == nullptr) {
    // A null slot unbinds the stage. A stage that holds no texture is left without a flush or a
    // device call, which keeps UnbindTextures cheap on idle stages.
    if (e.texture != nullptr) {
      if (BatchPending()) FlushBatch();
      d3dDevice_->SetTexture(stage, nullptr);
      e = SamplerEntry{};
    }
    return;
  }
  // The same texture with an equal sampler needs nothing from the device, but the slot pointer may
  // be a different object, so it is refreshed. e.slot is the caller's own pointer, held without a
  // reference.
  if (e.texture == slot->texture && e.desc == slot->sampler) {
    e.slot = slot;
    return;
  }
  if (BatchPending()) FlushBatch();
  d3dDevice_->SetTexture(stage, slot->texture);
  const S_DX9_GD_SAMPLER_DESC& d = slot->sampler;
  if (!(e.desc == d)) {
    // The sampler fields are compared one by one, so a change of filter does not resend
    // addressing. Address modes are packed by nibble: 0x321 gives code 1 for U, 2 for V and 3 for
    // W.
    if (d.address != e.desc.address) {
      d3dDevice_->SetSamplerState(stage, g::kSampAddressU, TextureAddressToD3D(d.address & 0xF));
      d3dDevice_->SetSamplerState(stage, g::kSampAddressV,
                                  TextureAddressToD3D((d.address >> 4) & 0xF));
      if (slot->Kind() == kTexKindVolume) {
        d3dDevice_->SetSamplerState(stage, g::kSampAddressW,
                                    TextureAddressToD3D((d.address >> 8) & 0xF));
      }
    }
    // Packed like the address word, lowest nibble first: magnification, minification, mip. The mip
    // nibble has its own conversion because its codes go through a different table.
    if (d.filter != e.desc.filter) {
      d3dDevice_->SetSamplerState(stage, g::kSampMagFilter, MagMinFilterToD3D(d.filter & 0xF));
      d3dDevice_->SetSamplerState(stage, g::kSampMinFilter,
                                  MagMinFilterToD3D((d.filter >> 4) & 0xF));
      d3dDevice_->SetSamplerState(stage, g::kSampMipFilter, MipFilterToD3D((d.filter >> 8) & 0xF));
    }
    if (d.maxMipLevel != e.desc.maxMipLevel) {
      // Passing through int32_t keeps the sign when the field is widened: a level of -1 is sent as
      // 0xFFFFFFFF.
      d3dDevice_->SetSamplerState(stage, g::kSampMaxMipLevel,
                                  static_cast<uint32_t>(static_cast<int32_t>(d.maxMipLevel)));
    }
    if (d.anisotropy != e.desc.anisotropy) {
      d3dDevice_->SetSamplerState(stage, g::kSampMaxAnisotropy, AnisotropyOfCode(d.anisotropy));
    }
    if (d.lodBias != e.desc.lodBias) {
      d3dDevice_->SetSamplerState(stage, g::kSampMipMapLodBias, FloatBits(d.lodBias));
    }
    if (d.srgbRead != e.desc.srgbRead) {
      // When sRGB reads are disabled 0 is sent, but the descriptor cached below keeps the
      // requested value, so the next comparison is against what the caller asked for.
      d3dDevice_->SetSamplerState(stage, g::kSampSrgbTexture,
                                  srgbReadsDisabled_ ? 0u : d.srgbRead);
    }
    e.desc = d;
  }
  e.texture = slot->texture;
  e.slot = slot;
}

void CDX9GraphicsDevice::UnbindTextures() {
  for (uint32_t stage = 0; stage < g::kSamplerCount; ++stage) SetTexture(stage, nullptr);
}

void CDX9GraphicsDevice::BindPixelShader(CDX9HLPixelShader* shader) {
  if (shader == pixelShader_) return;
  if (BatchPending()) FlushBatch();
  // The old reference goes first and the member is set again only after Direct3D accepts the new
  // shader. If the call fails, or shader is null, pixelShader_ stays null, so a later request for
  // the same shader is tried again. While bound, the device object owns one reference.
  ReleaseAndClear(&pixelShader_);
  if (pf::Succeeded(d3dDevice_->SetPixelShader(shader != nullptr ? shader->shader : nullptr)) &&
      shader != nullptr) {
    shader->AddRef();
    pixelShader_ = shader;
  }
}

void CDX9GraphicsDevice::BindVertexShader(CDX9HLVertexShader* shader) {
  if (shader == vertexShader_) return;
  if (BatchPending()) FlushBatch();
  // The same protocol as BindPixelShader: a failed bind leaves the member null, a successful one
  // holds a reference.
  ReleaseAndClear(&vertexShader_);
  if (pf::Succeeded(d3dDevice_->SetVertexShader(shader != nullptr ? shader->shader : nullptr)) &&
      shader != nullptr) {
    shader->AddRef();
    vertexShader_ = shader;
  }
}

void CDX9GraphicsDevice::SetScreenSpaceShaders(CDX9HLVertexShader* vertex,
                                               CDX9HLPixelShader* pixel) {
  // The new shader is referenced before the old one is released. If both are the same object with
  // a single reference left, the reverse order would destroy it before it was stored. Nothing is
  // bound here; the shaders are only kept.
  if (vertex != nullptr) vertex->AddRef();
  ReleaseAndClear(&screenVertexShader_);
  screenVertexShader_ = vertex;
  if (pixel != nullptr) pixel->AddRef();
  ReleaseAndClear(&screenPixelShader_);
  screenPixelShader_ = pixel;
}

void SetCurrentPixelShaderObject(CDX9HLPixelShader* shader) {
  // Does nothing when there is no graphics device.
  if (CDX9GraphicsDevice* device = GetGraphicsDevice()) device->BindPixelShader(shader);
}

void SetCurrentVertexShaderObject(CDX9HLVertexShader* shader) {
  if (CDX9GraphicsDevice* device = GetGraphicsDevice()) device->BindVertexShader(shader);
}

void CDX9GraphicsDevice::SetIndices(CDX9IndexStream* stream) {
  if (stream == indexStream_) return;
  ReleaseAndClear(&indexStream_);
  // A null stream drops the held reference and stops there; Direct3D is not called.
  if (stream == nullptr) return;
  stream->AddRef();
  indexStream_ = stream;
  d3dDevice_->SetIndices(stream->buffer);
}

void CDX9GraphicsDevice::SetVertexDeclaration(CDX9VertexDeclaration* decl) {
  if (decl == vertexDecl_) return;
  ReleaseDeclaration(&vertexDecl_);
  if (decl == nullptr) return;
  // The count is raised under the lock because FindDeclaration raises the same count when another
  // thread asks for an equal element list.
  EnterLockOrGlobal(lock_);
  ++decl->Count();
  LeaveLockOrGlobal(lock_);
  vertexDecl_ = decl;
  d3dDevice_->SetVertexDeclaration(decl->decl);
}

void CDX9GraphicsDevice::SetStreamSource(uint32_t slot, CDX9VertexStream* stream,
                                         uint32_t stride, uint32_t offset) {
  if (slot >= g::kStreamCount) return;
  StreamSlot& s = streams_[slot];
  // Stride and offset belong to the binding, so the same stream at another offset must be sent
  // again.
  if (s.stream == stream && s.stride == stride && s.offset == offset) return;
  ReleaseAndClear(&s.stream);
  // The slot's bit is cleared for the stream that leaves and set again below only if the new one
  // was created for software processing. UpdateSoftwareVertexProcessing tests this mask before a
  // draw. Slot 3 is bit 8.
  softwareStreamMask_ &= static_cast<uint16_t>(~(1u << slot));
  s.stride = stride;
  s.offset = offset;
  if (stream == nullptr) return;
  stream->AddRef();
  s.stream = stream;
  // The stream remembers the stride of its latest binding, cut to 16 bits; the slot and the
  // Direct3D call use the full value.
  stream->stride = static_cast<uint16_t>(stride);
  if ((stream->kind & kStreamSoftwareProcessing) != 0) {
    softwareStreamMask_ |= static_cast<uint16_t>(1u << slot);
  }
  d3dDevice_->SetStreamSource(slot, stream->buffer, offset, stride);
}

void CDX9GraphicsDevice::SetStreamSourceFreq(uint32_t slot, uint32_t setting) {
  if (slot >= g::kStreamCount || d3dDevice_ == nullptr) return;
  StreamSlot& s = streams_[slot];
  // A zero frequency means that nothing was set yet, which equals Direct3D's default of 1. A fresh
  // slot asked for 1 therefore makes no call.
  if ((s.frequency == 0 ? 1u : s.frequency) == setting) return;
  s.frequency = setting;
  d3dDevice_->SetStreamSourceFreq(slot, setting);
}

// ---------------------------------------------------- scissor and clear ---

void CDX9GraphicsDevice::SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (BatchPending()) FlushBatch();
  if (viewportSurface_ == nullptr) return;
  // The rectangle belongs to the viewport surface and is stored there first. While viewportDirty_
  // is set, that copy and its dirty flag are all that change.
  viewportSurface_->scissor = {x, y, width, height};
  viewportSurface_->scissorDirty = 1;
  if (!viewportDirty_) {
    // Direct3D wants edges, not a size: x 10, y 20, width 100, height 50 becomes left 10, top 20,
    // right 110, bottom 70.
    const g::Rect r{x, y, x + width, y + height};
    d3dDevice_->SetScissorRect(&r);
  }
}

void CDX9GraphicsDevice::Clear(uint32_t flags, S_DX9_GD_COLOR color, float depth,
                               uint32_t stencil) {
  // Pending target changes have to be applied first, or the previous targets would be cleared. The
  // batch is drawn next, since drawn later it would land on top of the cleared surface.
  if (targetsDirty_) ApplyRenderTargets();
  if (BatchPending()) FlushBatch();
  // No rectangles are passed, so the whole viewport is cleared. The engine's flags sit three bits
  // above Direct3D's: 0x38 becomes 7, which asks for target, depth and stencil together.
  d3dDevice_->Clear(0, nullptr, flags >> 3, PackColor(color), depth, stencil);
}

// ---------------------------------------------- start and restore ---

void CDX9GraphicsDevice::InitStateCache() {
  // Only memory changes here; no state is sent. Setters compare against these values, so they have
  // to agree with the device when the first setter runs, otherwise a needed call would be skipped
  // as a repeat.
  StateCache c{};
  c.cull = 1;
  c.fill = 3;
  c.shade = 2;
  c.blend = kDefaultBlendWord;
  c.stencilFunc = COMPARE_ALWAYS;
  c.stencilMask = 0xFFFFFFFFu;
  c.stencilWriteMask = 0xFFFFFFFFu;
  c.alphaFunc = COMPARE_ALWAYS;
  c.depthFunc = COMPARE_ALWAYS;
  c.maxDepth = 1.0f;
  c.multisampleAntialias = 1;
  c.colorWrite[0] = 1;
  c.alphaWrite[0] = 1;
  c.depthWrite = 1;
  c.pointSize = 1.0f;
  cache_ = c;
  // The slots are overwritten without releasing what they hold, so any stream reference must be
  // given up before this runs.
  for (StreamSlot& s : streams_) s = StreamSlot{};
  for (SamplerEntry& e : samplers_) e = SamplerEntry{};
  // Clearing the known bits is enough; old values left in fixedStates_ and stageStates_ are
  // ignored until they are recorded again.
  fixedStatesKnown_ = 0;
  for (uint64_t& known : stageStatesKnown_) known = 0;
}

void CDX9GraphicsDevice::RestoreDeviceStates() {
  // After a reset the device has lost its states while the cache still holds them, so the setters
  // would see no change and send nothing. The values are therefore sent directly, without
  // comparison. A device must exist, as the pointer is used unchecked.
  g::CDevice9* d = d3dDevice_;
  d->SetRenderState(g::kRsMultisampleAntialias, cache_.multisampleAntialias);
  d->SetRenderState(g::kRsSrgbWriteEnable, srgbWrite_);
  if (vertexDecl_ != nullptr) d->SetVertexDeclaration(vertexDecl_->decl);
  if (indexStream_ != nullptr) d->SetIndices(indexStream_->buffer);
  for (uint32_t i = 0; i < g::kStreamCount; ++i) {
    if (streams_[i].stream != nullptr) {
      d->SetStreamSource(i, streams_[i].stream->buffer, streams_[i].offset, streams_[i].stride);
    }
  }
  // Resends the last switch made by UpdateSoftwareVertexProcessing, which would otherwise find
  // softwareProcessing_ unchanged and stay silent. With four or more blend matrices
  // CreateVertexDeclaration marks no declaration for software, as its blend counts stop at 4.
  if ((param_.behaviorFlags & 0x80u) != 0 && maxBlendMatrices_ < 4) {
    d->SetSoftwareVertexProcessing(softwareProcessing_ != 0);
  }
  for (uint32_t stage = 0; stage < g::kSamplerCount; ++stage) {
    const SamplerEntry& e = samplers_[stage];
    // Sampler states are sent for stages without a texture too, because SetTexture later compares
    // new descriptors with e.desc and assumes that the device matches it.
    if (e.texture != nullptr) d->SetTexture(stage, e.texture);
    const S_DX9_GD_SAMPLER_DESC& s = e.desc;
    d->SetSamplerState(stage, g::kSampAddressU, TextureAddressToD3D(s.address & 0xF));
    d->SetSamplerState(stage, g::kSampAddressV, TextureAddressToD3D((s.address >> 4) & 0xF));
    d->SetSamplerState(stage, g::kSampAddressW, TextureAddressToD3D((s.address >> 8) & 0xF));
    d->SetSamplerState(stage, g::kSampMagFilter, MagMinFilterToD3D(s.filter & 0xF));
    d->SetSamplerState(stage, g::kSampMinFilter, MagMinFilterToD3D((s.filter >> 4) & 0xF));
    d->SetSamplerState(stage, g::kSampMipFilter, MipFilterToD3D((s.filter >> 8) & 0xF));
    d->SetSamplerState(stage, g::kSampMaxMipLevel,
                       static_cast<uint32_t>(static_cast<int32_t>(s.maxMipLevel)));
    d->SetSamplerState(stage, g::kSampMaxAnisotropy, AnisotropyOfCode(s.anisotropy));
    d->SetSamplerState(stage, g::kSampMipMapLodBias, FloatBits(s.lodBias));
    d->SetSamplerState(stage, g::kSampSrgbTexture, srgbReadsDisabled_ ? 0u : s.srgbRead);
    d->SetSamplerState(stage, g::kSampBorderColor, 0);
  }
  d->SetVertexShader(vertexShader_ != nullptr ? vertexShader_->shader : nullptr);
  d->SetPixelShader(pixelShader_ != nullptr ? pixelShader_->shader : nullptr);
  // Only states that were once recorded are sent; the rest keep the device's defaults.
  // kFixedStateCount must not exceed the length of kFixedStateCodes, which is indexed here.
  for (uint32_t i = 0; i < kFixedStateCount; ++i) {
    if ((fixedStatesKnown_ >> i & 1u) != 0) d->SetRenderState(kFixedStateCodes[i], fixedStates_[i]);
  }
  for (uint32_t stage = 0; stage < g::kTextureStageCount; ++stage) {
    for (uint32_t state = 0; state < g::kTextureStageStateCount; ++state) {
      if ((stageStatesKnown_[stage] >> state & 1u) != 0) d->SetTextureStageState(stage, state, stageStates_[stage][state]);
    }
  }
  d->SetRenderState(g::kRsCullMode, cache_.cull);
  d->SetRenderState(g::kRsFillMode, cache_.fill);
  d->SetRenderState(g::kRsShadeMode, cache_.shade);
  d->SetRenderState(g::kRsScissorTestEnable, cache_.scissorEnable);
  d->SetRenderState(g::kRsStencilFunc, CompareToD3D(cache_.stencilFunc));
  d->SetRenderState(g::kRsStencilRef, cache_.stencilRef);
  d->SetRenderState(g::kRsStencilMask, cache_.stencilMask);
  d->SetRenderState(g::kRsStencilFail, StencilOpToD3D(cache_.stencilFail));
  d->SetRenderState(g::kRsStencilZFail, StencilOpToD3D(cache_.stencilZFail));
  d->SetRenderState(g::kRsStencilPass, StencilOpToD3D(cache_.stencilPass));
  d->SetRenderState(g::kRsStencilWriteMask, cache_.stencilWriteMask);
  d->SetRenderState(g::kRsStencilEnable, cache_.stencilEnable);
  d->SetRenderState(g::kRsAlphaFunc, CompareToD3D(cache_.alphaFunc));
  d->SetRenderState(g::kRsAlphaRef, cache_.alphaRef);
  d->SetRenderState(g::kRsAlphaTestEnable, cache_.alphaTest);
  d->SetRenderState(g::kRsZFunc, CompareToD3D(cache_.depthFunc));
  // From here the device follows the cache again, so the record of what was sent is brought into
  // line along with the state.
  deviceDepthTest_ = cache_.depthTest;
  d->SetRenderState(g::kRsZEnable, cache_.depthTest);
  d->SetRenderState(g::kRsAlphaBlendEnable, cache_.alphaBlend[0]);
  // Every nibble differs from the inverted word, so the whole word is sent.
  const uint32_t blend = cache_.blend;
  cache_.blend = ~blend;
  SetBlendState(blend);
  deviceDepthWrite_ = cache_.depthWrite;
  d->SetRenderState(g::kRsZWriteEnable, cache_.depthWrite);
  // Goes through SendColorWrite so that the per-slot device records are rebuilt with the masks.
  // The cache has four entries, so simultaneousTargets_ must not be larger.
  for (uint32_t i = 0; i < simultaneousTargets_; ++i) {
    SendColorWrite(i, cache_.colorWrite[i] != 0, cache_.alphaWrite[i] != 0);
  }
  const bool bias = cache_.depthBiasOn != 0;
  d->SetRenderState(g::kRsSlopeScaleDepthBias, FloatBits(bias ? cache_.slopeScaleBias : 0.0f));
  d->SetRenderState(g::kRsDepthBias, FloatBits(bias ? cache_.depthBias : 0.0f));
  d->SetRenderState(g::kRsClipPlaneEnable, ClipPlaneEnableBits(cache_.clipPlaneMask));
  // All six planes are sent whatever the enable mask says, so that a plane enabled later already
  // has its values.
  for (uint32_t i = 0; i < 6; ++i) d->SetClipPlane(i, cache_.clipPlanes[i]);
  d->SetRenderState(g::kRsPointSize, FloatBits(cache_.pointSize));
  d->SetRenderState(g::kRsPointSpriteEnable, cache_.pointSprite);
}

}  // namespace hxgl
