// The render-target stack, screen-space mode and the dynamic batch.
//
// Sections: the stack; applying the top entry; pushing with a clear;
// screen-space mode; the batch.
//
// Stack layout: word 0 is a zero sentinel; each entry is its target set
// followed by one word holding the entry's size in words, and the cursor
// points at the top entry's size word.

#include <algorithm>
#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"

namespace hxgl {

namespace {

namespace g = pf::gfx;

// Depth test and write hold this in the cache while screen-space mode has
// switched them off on the device.
constexpr uint8_t kScreenSpaceMarker = 19;

// Vertices after which the next lock starts the buffers over with discard.
constexpr uint32_t kNoOverwriteLimit = 960;
// Highest buffer positions at which a quad, triangle or line may still start. A quad at 1018 takes
// 1018 to 1021, a triangle at 1021 takes 1021 to 1023 and a line at 1022 takes 1022 and 1023, so
// no primitive reaches vertex 1024.
constexpr uint32_t kQuadLimit = 1018;
constexpr uint32_t kTriangleLimit = 1021;
constexpr uint32_t kLineLimit = 1022;

using PointF = CDX9GraphicsDevice::S_DX9_GD_POINT_F;

// Corners moved by -0.5 so texels land on pixel centres, colours packed.
template <size_t N>
void ToPixelCentres(const PointF* corners, const S_DX9_GD_COLOR* colors, PointF (&out)[N],
                    uint32_t (&packed)[N]) {
  for (size_t k = 0; k < N; ++k) {
    out[k] = {corners[k].x - 0.5f, corners[k].y - 0.5f};
    packed[k] = PackColor(colors[k]);
  }
}
}  // namespace

// ------------------------------------------------------------ the stack ---

bool CDX9GraphicsDevice::PushTargetSet(CDX9Surface* const* colors, uint32_t count,
                                       CDX9Surface* depth, bool resetViewport,
                                       bool depthOnly) {
  CDX9Surface* copied[g::kMaxRenderTargets] = {};
  // Three header words (depth count, colour count, depth pointer), the colours, and the closing
  // size word. Two colours give 6 words.
  const uint32_t size = count + 3 + 1;
  // A refusal leaves the stack alone but is counted, so that the caller's matching pop cancels the
  // count instead of removing somebody else's entry.
  if (stack_ == nullptr || count > simultaneousTargets_ || stackUsed_ + size > kTargetStackWords) {
    ++failedPushes_;
    return false;
  }
  // The colours may lie in the entry below, which stays where it is, but
  // copy them first all the same.
  for (uint32_t i = 0; i < count; ++i) copied[i] = colors[i];
  // Read before top_ moves, because the test below must compare against the entry being covered.
  CDX9Surface* previousFirst = top_ != nullptr ? top_->FirstColorOrDepth() : nullptr;

  auto* set = reinterpret_cast<S_DX9_GD_TARGET_SET*>(stack_ + stackUsed_);
  set->depthCount = depth != nullptr ? 1 : 0;
  set->colorCount = count;
  set->depth = depth;
  // The entry owns a reference on its depth and on each non-null colour until PopRenderTargets
  // releases them.
  if (depth != nullptr) depth->AddRef();
  for (uint32_t i = 0; i < count; ++i) {
    set->Colors()[i] = copied[i];
    if (copied[i] != nullptr) copied[i]->AddRef();
  }
  // With only the sentinel in place stackUsed_ is 1. Pushing two colours (size 6) puts the cursor
  // at word 6 and stackUsed_ at 7, and a one-colour entry (size 5) on top of that gives 11 and 12.
  stackCursor_ = stackUsed_ + size - 1;
  stack_[stackCursor_] = size;
  stackUsed_ += size;

  CDX9Surface* first = set->FirstColorOrDepth();
  // The viewport rectangle belongs to the surface, so without a reset the surface comes back with
  // the rectangle it last had. The device then needs it again only when the leading surface
  // changes or the push is depth-only.
  if (resetViewport && first != nullptr) {
    first->ResetViewport();
    viewportDirty_ = 1;
  } else if (depthOnly || first != previousFirst) {
    viewportDirty_ = 1;
  }
  top_ = set;
  ++stackDepth_;
  // SetViewportRect and ApplyViewport work on this surface, so it has to follow the top entry on
  // every push and pop.
  viewportSurface_ = first;
  targetsDirty_ = 1;
  return true;
}

// Null colours repeat those of the top entry and override count; on an empty stack that gives an
// entry with no targets. The new entry has no depth surface even if the one below has, so applying
// it switches depth test and write off. A false return still has to be matched by a pop.
bool CDX9GraphicsDevice::PushColorTargets(uint32_t count, CDX9Surface* const* colors,
                                          bool resetViewport) {
  if (colors == nullptr) {
    colors = top_ != nullptr ? top_->Colors() : nullptr;
    count = top_ != nullptr ? static_cast<uint32_t>(top_->colorCount) : 0;
  }
  return PushTargetSet(colors, count, nullptr, resetViewport, false);
}

// The entry has no colours, so applying it masks colour writes. A null depth repeats the depth of
// the top entry.
bool CDX9GraphicsDevice::PushDepthStencil(CDX9Surface* depth, bool resetViewport) {
  if (depth == nullptr && top_ != nullptr) depth = top_->depth;
  return PushTargetSet(nullptr, 0, depth, resetViewport, true);
}

// Colours and depth fall back to the top entry independently of each other, and count is replaced
// only when colours is null. There is no way to ask for "no depth" here while the top entry has
// one; PushColorTargets does that.
bool CDX9GraphicsDevice::PushRenderTargets(CDX9Surface* const* colors, CDX9Surface* depth,
                                           uint32_t count, bool resetViewport) {
  if (colors == nullptr) {
    colors = top_ != nullptr ? top_->Colors() : nullptr;
    count = top_ != nullptr ? static_cast<uint32_t>(top_->colorCount) : 0;
  }
  if (depth == nullptr && top_ != nullptr) depth = top_->depth;
  return PushTargetSet(colors, count, depth, resetViewport, false);
}

// Swaps the colours and keeps the current depth surface. A refused push is already settled on
// return, so the caller pops only after true.
bool CDX9GraphicsDevice::PushColorsOverDepth(uint32_t count, CDX9Surface* const* colors,
                                             bool resetViewport) {
  CDX9Surface* depth = top_ != nullptr ? top_->depth : nullptr;
  return SettleRefusedPush(depth != nullptr ? PushRenderTargets(colors, depth, count, resetViewport)
                                            : PushColorTargets(count, colors, resetViewport));
}

bool CDX9GraphicsDevice::SettleRefusedPush(bool pushed) {
  // PushTargetSet has just raised failedPushes_, so this pop only lowers it again. Without it the
  // caller, who sees false and does not pop, would leave a count that swallows a later, genuine
  // pop.
  if (!pushed) PopRenderTargets();
  return pushed;
}

void CDX9GraphicsDevice::PopRenderTargets() {
  // A pop that matches a failed push, or finds only the sentinel, changes
  // nothing.
  if (failedPushes_ > 0) {
    --failedPushes_;
    return;
  }
  if (top_ == nullptr || stackCursor_ == 0) return;
  // Releases mirror the AddRef calls in PushTargetSet. The applied record may still name these
  // surfaces, since it holds plain pointers without references.
  if (top_->depthCount > 0 && top_->depth != nullptr) top_->depth->Release();
  for (uint32_t i = 0; i < top_->colorCount; ++i) {
    if (top_->Color(i) != nullptr) top_->Color(i)->Release();
  }
  const auto size = static_cast<uint32_t>(stack_[stackCursor_]);
  // Both offsets drop by the same amount, which keeps stackUsed_ one past the cursor.
  stackUsed_ -= size;
  stackCursor_ -= size;
  if (stackCursor_ == 0) {
    top_ = nullptr;
  } else {
    // The size word leads back to the start of its entry. With the cursor at 6 and a size of 6 the
    // set starts at word 6 + 1 - 6 = 1, just after the sentinel.
    top_ = reinterpret_cast<S_DX9_GD_TARGET_SET*>(stack_ + stackCursor_ + 1 -
                                                  stack_[stackCursor_]);
  }
  viewportSurface_ = top_ != nullptr ? top_->FirstColorOrDepth() : nullptr;
  --stackDepth_;
  // Set without comparing surfaces; ApplyRenderTargets works out which bindings really differ.
  viewportDirty_ = 1;
  targetsDirty_ = 1;
}

// ------------------------------------------------- applying the top entry ---

// Depth test and write are on the device only with a depth surface, colour
// writes only with a colour target; the cache keeps what was asked.
void CDX9GraphicsDevice::SyncWriteStates() {
  // The device members record what was last sent and cache_ what was requested, so a state is sent
  // only where the two differ. The caller must make sure that top_ is not null.
  S_DX9_GD_TARGET_SET* t = top_;
  if (t->depthCount == 0) {
    if (deviceDepthTest_) {
      deviceDepthTest_ = 0;
      d3dDevice_->SetRenderState(g::kRsZEnable, 0);
    }
    if (deviceDepthWrite_) {
      deviceDepthWrite_ = 0;
      d3dDevice_->SetRenderState(g::kRsZWriteEnable, 0);
    }
  } else {
    // The marker counts as off here. Otherwise a target change during screen-space mode would send
    // 19 to the device and bring the depth test back in the middle of the batch.
    const uint8_t test = cache_.depthTest == kScreenSpaceMarker ? 0 : cache_.depthTest;
    const uint8_t write = cache_.depthWrite == kScreenSpaceMarker ? 0 : cache_.depthWrite;
    if (test != deviceDepthTest_) {
      deviceDepthTest_ = test;
      d3dDevice_->SetRenderState(g::kRsZEnable, test);
    }
    if (write != deviceDepthWrite_) {
      deviceDepthWrite_ = write;
      d3dDevice_->SetRenderState(g::kRsZWriteEnable, write);
    }
  }
  if (t->colorCount > 0) {
    for (uint32_t i = 0; i < t->colorCount; ++i) {
      // Without independent masks the device has a single colour write state, so every target is
      // compared with slot 0 and sent to it.
      const uint32_t slot = independentWriteMasks_ ? i : 0;
      if (cache_.colorWrite[i] != deviceColorWrite_[slot] ||
          cache_.alphaWrite[i] != deviceAlphaWrite_[slot]) {
        SendColorWrite(slot, cache_.colorWrite[i] != 0, cache_.alphaWrite[i] != 0);
      }
    }
  } else if (deviceColorWrite_[0] || deviceAlphaWrite_[0]) {
    // Index 0 stays bound to the previous colour surface under a depth-only entry, so masking its
    // writes is what keeps draws from changing that surface.
    SendColorWrite(0, false, false);
  }
}

// Brings the device to the top entry by comparing it with appliedSet_, the record of what is
// bound, and sending just the differences. With an empty stack nothing is sent, and the last
// bindings stay in force.
void CDX9GraphicsDevice::ApplyRenderTargets() {
  S_DX9_GD_TARGET_SET* t = top_;
  if (t == nullptr || appliedSet_ == nullptr) {
    targetsDirty_ = 0;
    return;
  }
  SyncWriteStates();
  S_DX9_GD_TARGET_SET* a = appliedSet_;
  if (appliedStale_) {
    // The record no longer says what Direct3D holds: unbind every colour
    // index above 0 and send the depth surface and index 0 below.
    for (uint32_t k = static_cast<uint32_t>(a->colorCount); k-- > 1;) {
      // The loop test reads k before lowering it: a count of 3 unbinds 2 and then 1, while counts
      // of 0 and 1 skip the body.
      d3dDevice_->SetRenderTarget(k, nullptr);
      a->Colors()[k] = nullptr;
    }
    if (a->colorCount > 1) a->colorCount = 1;
    // Clearing the record makes any non-null surface at index 0 look different, which forces the
    // loop below to bind it again.
    if (a->colorCount > 0) a->Colors()[0] = nullptr;
    // Sent without a comparison. ForgetAppliedSurface may have set the recorded depth to null, and
    // a new entry without depth would then seem to match while the device still held the old
    // surface.
    d3dDevice_->SetDepthStencilSurface(t->depth != nullptr ? t->depth->d3d : nullptr);
    a->depth = t->depth;
    appliedStale_ = 0;
  }
  if (t->depth != a->depth) {
    d3dDevice_->SetDepthStencilSurface(t->depth != nullptr ? t->depth->d3d : nullptr);
    a->depth = t->depth;
  }
  // One past the highest index treated as bound. It shrinks when targets are unbound early and
  // grows as new ones are set.
  uint32_t bound = static_cast<uint32_t>(a->colorCount);
  for (uint32_t i = 0; i < t->colorCount; ++i) {
    CDX9Surface* s = t->Color(i);
    if (i < bound && a->Color(i) == s) continue;
    // No surface may be bound twice: unbind from the last applied index
    // down to a later one that holds it.
    for (uint32_t j = i + 1; j < bound; ++j) {
      if (a->Color(j) != s) continue;
      // Going from {A, B} to {B, A}: B is found at index 1, so index 1 is unbound and bound drops
      // to 1. B then goes to index 0, and in the next round A goes to index 1, with neither bound
      // twice at any moment.
      for (uint32_t k = bound; k-- > j;) {
        d3dDevice_->SetRenderTarget(k, nullptr);
        a->Colors()[k] = nullptr;
      }
      bound = j;
      break;
    }
    d3dDevice_->SetRenderTarget(i, s != nullptr ? s->d3d : nullptr);
    a->Colors()[i] = s;
    bound = std::max(bound, i + 1);
  }
  // Index 0 is never set to null.
  for (uint32_t k = std::max<uint32_t>(static_cast<uint32_t>(t->colorCount), 1); k < bound; ++k) {
    // Clears leftovers above the new set. From {A, B, C} to {A} this unbinds 1 and 2.
    d3dDevice_->SetRenderTarget(k, nullptr);
    a->Colors()[k] = nullptr;
  }
  // A depth-only entry still records index 0, because that surface remains bound. From {A, B} the
  // count becomes min(2, 1) = 1 and keeps A, so returning to A needs no call.
  a->colorCount = std::min<uint32_t>(bound, std::max<uint32_t>(static_cast<uint32_t>(t->colorCount), 1));
  a->depthCount = t->depthCount;
  // Direct3D 9 has one sRGB write switch for the whole device, so target 0 decides for all. With
  // no colour at index 0 the previous setting stays.
  if (t->colorCount > 0 && t->Color(0) != nullptr && t->Color(0)->srgbTarget != srgbWrite_) {
    srgbWrite_ = t->Color(0)->srgbTarget;
    d3dDevice_->SetRenderState(g::kRsSrgbWriteEnable, srgbWrite_);
  }
  // Has to follow the binds, because setting render target 0 resets the Direct3D viewport to the
  // full surface.
  if (viewportDirty_ && viewportSurface_ != nullptr) ApplyViewport();
  targetsDirty_ = 0;
}

// The record compares surfaces by address, so a new surface placed at the address of a destroyed
// one would pass for already bound. Clearing the pointer and marking the record stale makes the
// next ApplyRenderTargets bind again.
void CDX9GraphicsDevice::ForgetAppliedSurface(const CDX9Surface* surface) {
  S_DX9_GD_TARGET_SET* a = appliedSet_;
  if (a == nullptr || surface == nullptr) return;
  if (a->depth == surface) {
    a->depth = nullptr;
    appliedStale_ = 1;
  }
  for (uint32_t i = 0; i < a->colorCount; ++i) {
    if (a->Color(i) != surface) continue;
    a->Colors()[i] = nullptr;
    appliedStale_ = 1;
  }
}

void CDX9GraphicsDevice::ApplyViewport() {
  // The caller must have checked that viewportSurface_ is not null.
  CDX9Surface* v = viewportSurface_;
  g::Viewport vp;
  vp.x = static_cast<uint32_t>(v->viewport.x);
  vp.y = static_cast<uint32_t>(v->viewport.y);
  vp.width = static_cast<uint32_t>(v->viewport.width);
  vp.height = static_cast<uint32_t>(v->viewport.height);
  vp.minZ = cache_.minDepth;
  vp.maxZ = cache_.maxDepth;
  d3dDevice_->SetViewport(&vp);
  if (v->scissorDirty) {
    // Direct3D wants edges, not a size: x 10, y 20, width 100, height 50 becomes 10, 20, 110, 70.
    const g::Rect r{v->scissor.x, v->scissor.y, v->scissor.x + v->scissor.width,
                    v->scissor.y + v->scissor.height};
    d3dDevice_->SetScissorRect(&r);
    v->scissorDirty = 0;
  }
  viewportDirty_ = 0;
  // Without a screen vertex shader the batch picks its vertex declaration and matrices from the
  // viewport, so a new viewport makes FlushBatch choose again.
  if (screenVertexShader_ == nullptr) applyScreenTransform_ = 1;
}

void CDX9GraphicsDevice::SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                         float minDepth, float maxDepth) {
  // Queued primitives were meant for the old viewport and must be drawn before it changes.
  if (BatchPending()) FlushBatch();
  cache_.minDepth = minDepth;
  cache_.maxDepth = maxDepth;
  // The depth range is kept even without a surface and goes out with the next ApplyViewport; the
  // rectangle has nowhere to be stored and is dropped.
  if (viewportSurface_ == nullptr) return;
  viewportSurface_->viewport = {x, y, width, height};
  viewportDirty_ = 1;
  // A pending target change applies the viewport with the targets.
  if (!targetsDirty_) ApplyViewport();
}

// -------------------------------------------------- pushing with a clear ---

bool CDX9GraphicsDevice::SetColorTargets(uint32_t count, CDX9Surface* const* colors,
                                         uint32_t clearFlags, S_DX9_GD_COLOR color) {
  // Targets cannot be changed this way outside a scene or in screen-space mode. Such a refusal
  // pushes nothing and counts nothing, so as with any false return here no pop is due.
  if (!inScene_ || screenSpace_) return false;
  if (!SettleRefusedPush(PushColorTargets(count, colors, true))) return false;
  if ((clearFlags & kClearColorTargets) != 0) {
    // The new entry has no depth surface, so depth and stencil bits are stripped from the clear.
    Clear(clearFlags & kClearColorTargets, color, 1.0f, 0);
  }
  return true;
}

bool CDX9GraphicsDevice::SetDepthTarget(CDX9Surface* depth, uint32_t clearFlags,
                                        float clearDepth, uint32_t clearStencil) {
  if (!inScene_ || screenSpace_) return false;
  if (!SettleRefusedPush(PushDepthStencil(depth, true))) return false;
  if ((clearFlags & (kClearDepth | kClearStencil)) != 0) {
    // Only depth and stencil bits pass, since this entry has no colour target to clear.
    Clear(clearFlags & (kClearDepth | kClearStencil), S_DX9_GD_COLOR{}, clearDepth, clearStencil);
  }
  return true;
}

bool CDX9GraphicsDevice::SetRenderTargets(CDX9Surface* const* colors, CDX9Surface* depth,
                                          uint32_t count, uint32_t clearFlags,
                                          S_DX9_GD_COLOR color, float clearDepth,
                                          uint32_t clearStencil) {
  if (!inScene_ || screenSpace_) return false;
  // When the caller gives no colours and the top entry has none to repeat, the push is depth-only
  // in effect. The shorter path also drops the colour bits from the clear; the next test does the
  // same for a missing depth.
  if (colors == nullptr && top_ != nullptr && top_->colorCount == 0) {
    return SetDepthTarget(depth, clearFlags, clearDepth, clearStencil);
  }
  if (depth == nullptr && top_ != nullptr && top_->depthCount == 0) {
    return SetColorTargets(count, colors, clearFlags, color);
  }
  if (!SettleRefusedPush(PushRenderTargets(colors, depth, count, true))) return false;
  if (clearFlags != 0) Clear(clearFlags, color, clearDepth, clearStencil);
  return true;
}

// -------------------------------------------------- screen-space mode ---

bool CDX9GraphicsDevice::Begin2D() {
  if (top_ == nullptr || screenSpace_) return false;
  // Position 0 sends the first LockBatch down its discard path.
  batchVertexPos_ = 0;
  batchIndexPos_ = 0;
  screenSpace_ = 1;
  bindBatchBuffers_ = 1;
  BindPixelShader(nullptr);
  appliedScreenPixelShader_ = nullptr;
  if (top_->depthCount > 0) {
    // Only a value of exactly 1 is replaced by the marker, so End2D can tell a test it must
    // restore from one that was already off.
    if (cache_.depthTest == 1) {
      d3dDevice_->SetRenderState(g::kRsZEnable, 0);
      deviceDepthTest_ = 0;
      cache_.depthTest = kScreenSpaceMarker;
    }
    if (cache_.depthWrite == 1) {
      d3dDevice_->SetRenderState(g::kRsZWriteEnable, 0);
      deviceDepthWrite_ = 0;
      cache_.depthWrite = kScreenSpaceMarker;
    }
  }
  // Culling and clip planes are changed on the device alone. The cache keeps the caller's values,
  // from which End2D restores them.
  if (cache_.cull != 1) d3dDevice_->SetRenderState(g::kRsCullMode, 1);
  if (cache_.clipPlaneMask != 0) d3dDevice_->SetRenderState(g::kRsClipPlaneEnable, 0);
  SendTextureStageState(0, g::kTssColorArg1, g::kTaTexture);
  SendTextureStageState(0, g::kTssColorArg2, g::kTaDiffuse);
  SendTextureStageState(0, g::kTssAlphaArg1, g::kTaTexture);
  SendTextureStageState(0, g::kTssAlphaArg2, g::kTaDiffuse);
  BindVertexShader(screenVertexShader_);
  if (screenVertexShader_ != nullptr) {
    // A vertex shader does the positioning itself, so FlushBatch must not set up its
    // fixed-function transform.
    d3dDevice_->SetVertexDeclaration(batchDeclUntransformed_);
    applyScreenTransform_ = 0;
  } else {
    applyScreenTransform_ = 1;
  }
  if (softwareProcessing_) {
    d3dDevice_->SetSoftwareVertexProcessing(false);
    softwareProcessing_ = 0;
  }
  return true;
}

void CDX9GraphicsDevice::End2D() {
  if (!screenSpace_) return;
  // Must come first, while the device still has the screen-space states the queued primitives rely
  // on.
  if (BatchPending()) FlushBatch();
  if (cache_.clipPlaneMask != 0) {
    d3dDevice_->SetRenderState(g::kRsClipPlaneEnable, ClipPlaneEnableBits(cache_.clipPlaneMask));
  }
  if (cache_.depthTest == kScreenSpaceMarker) {
    cache_.depthTest = 1;
    // The top entry may have changed since Begin2D. If it has no depth surface only the cache is
    // restored, and SyncWriteStates sends the test once an entry with depth is applied.
    if (top_ != nullptr && top_->depthCount > 0) {
      d3dDevice_->SetRenderState(g::kRsZEnable, 1);
      deviceDepthTest_ = 1;
    }
  }
  if (cache_.depthWrite == kScreenSpaceMarker) SetZWriteEnable(true);
  if (cache_.cull != 1) d3dDevice_->SetRenderState(g::kRsCullMode, cache_.cull);
  d3dDevice_->SetVertexDeclaration(vertexDecl_ != nullptr ? vertexDecl_->decl : nullptr);
  // Flushing put the batch buffers on stream 0 and the index slot, so the caller's own bindings
  // are sent again.
  const StreamSlot& s0 = streams_[0];
  d3dDevice_->SetStreamSource(0, s0.stream != nullptr ? s0.stream->buffer : nullptr, s0.offset,
                              s0.stride);
  d3dDevice_->SetIndices(indexStream_ != nullptr ? indexStream_->buffer : nullptr);
  screenSpace_ = 0;
  BindVertexShader(nullptr);
  BindPixelShader(nullptr);
}

void CDX9GraphicsDevice::SetBatchMode(CDX9HLPixelShader* shader, uint32_t mode) {
  if (mode != batchMode_) {
    // The mode is read when the batch is flushed, not when a primitive is added, so what is queued
    // must go out under the old mode.
    if (BatchPending()) FlushBatch();
    batchMode_ = mode;
  }
  if (shader != screenPixelShader_) {
    // FlushBatch uses this shader in mode 5 only; in other modes queued primitives do not depend
    // on it and can stay.
    if (batchMode_ == 5 && BatchPending()) FlushBatch();
    // The new shader is referenced before the old one is released, and the member owns that
    // reference.
    if (shader != nullptr) shader->AddRef();
    ReleaseAndClear(&screenPixelShader_);
    screenPixelShader_ = shader;
  }
  BindPixelShader(shader);
}

// ------------------------------------------------------------ the batch ---

bool CDX9GraphicsDevice::LockBatch() {
  // One lock serves many primitives; it stays open until FlushBatch unlocks the buffers.
  if (lockedVertices_ != nullptr) return true;
  if (batchVertices_ == nullptr || batchIndices_ == nullptr) return false;
  void* vertices = nullptr;
  void* indices = nullptr;
  pf::HResult hv;
  pf::HResult hi;
  if (batchVertexPos_ >= 1 && batchVertexPos_ < kNoOverwriteLimit) {
    // Appending with no-overwrite promises Direct3D that vertices already handed to earlier draws
    // are left alone, so it need not wait for them. Offsets are in bytes: index position 150 locks
    // from byte 300.
    hv = batchVertices_->Lock(batchVertexPos_ * sizeof(S_DX9_GD_BATCH_VERTEX), 0, &vertices,
                              g::kLockNoOverwrite);
    hi = batchIndices_->Lock(batchIndexPos_ * 2, 0, &indices, g::kLockNoOverwrite);
  } else {
    batchVertexPos_ = 0;
    batchIndexPos_ = 0;
    // Discard gives fresh memory while earlier draws may still read the old, so both positions can
    // return to 0.
    hv = batchVertices_->Lock(0, 0, &vertices, g::kLockDiscard);
    hi = batchIndices_->Lock(0, 0, &indices, g::kLockDiscard);
  }
  if (pf::Failed(hv) || pf::Failed(hi)) {
    // Both locks must hold. If just one succeeds it is undone, and the locked pointers stay null
    // so the next call tries again.
    if (pf::Succeeded(hv)) batchVertices_->Unlock();
    if (pf::Succeeded(hi)) batchIndices_->Unlock();
    return false;
  }
  lockedVertices_ = static_cast<S_DX9_GD_BATCH_VERTEX*>(vertices);
  lockedIndices_ = static_cast<uint16_t*>(indices);
  return true;
}

bool CDX9GraphicsDevice::BeginPrimitive(uint32_t limit, uint32_t type) {
  // With position 900 and 120 pending, a quad sees 1020 > 1018 and flushes. The position is then
  // 1020, past the no-overwrite limit, so LockBatch starts again at 0.
  if (BatchPending() &&
      (batchVertexPos_ + batchPendingVertices_ > limit || batchType_ != type)) {
    FlushBatch();
  }
  // Assigned after the flush, because FlushBatch draws the queued primitives with the old type. A
  // false result means that the primitive is dropped.
  batchType_ = type;
  return LockBatch();
}

void CDX9GraphicsDevice::AddQuad(const S_DX9_GD_POINT_F positions[4],
                                 const S_DX9_GD_POINT_F texcoords[4], float depth,
                                 const uint32_t colors[4]) {
  if (!BeginPrimitive(kQuadLimit, g::kPtTriangleList)) return;
  // The lock already begins at batchVertexPos_, so the write offset counts pending vertices only,
  // whereas the indices below count from the start of the buffer.
  S_DX9_GD_BATCH_VERTEX* v = lockedVertices_ + batchPendingVertices_;
  for (int k = 0; k < 4; ++k) {
    v[k] = {positions[k].x, positions[k].y, depth, 1.0f, colors[k], texcoords[k].x,
            texcoords[k].y};
  }
  const auto b = static_cast<uint16_t>(batchVertexPos_ + batchPendingVertices_);
  // Corners come in the order top left, top right, bottom left, bottom right. With 100 vertices
  // used and 4 pending, b is 104 and the triangles are 104, 106, 107 and 104, 107, 105.
  const uint16_t six[6] = {b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3),
                           b, static_cast<uint16_t>(b + 3), static_cast<uint16_t>(b + 1)};
  std::memcpy(lockedIndices_ + batchPendingIndices_, six, sizeof(six));
  batchPendingVertices_ += 4;
  batchPendingIndices_ += 6;
  batchPrimitives_ += 2;
}

void CDX9GraphicsDevice::AddTriangle(const S_DX9_GD_POINT_F positions[3],
                                     const S_DX9_GD_POINT_F texcoords[3], float depth,
                                     const uint32_t colors[3]) {
  // Triangles and quads are both triangle lists, so they can share a batch without a flush between
  // them.
  if (!BeginPrimitive(kTriangleLimit, g::kPtTriangleList)) return;
  S_DX9_GD_BATCH_VERTEX* v = lockedVertices_ + batchPendingVertices_;
  for (int k = 0; k < 3; ++k) {
    v[k] = {positions[k].x, positions[k].y, depth, 1.0f, colors[k], texcoords[k].x,
            texcoords[k].y};
  }
  const auto b = static_cast<uint16_t>(batchVertexPos_ + batchPendingVertices_);
  const uint16_t three[3] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2)};
  std::memcpy(lockedIndices_ + batchPendingIndices_, three, sizeof(three));
  batchPendingVertices_ += 3;
  batchPendingIndices_ += 3;
  batchPrimitives_ += 1;
}

void CDX9GraphicsDevice::AddLine(float x0, float y0, float x1, float y1, S_DX9_GD_COLOR color,
                                 float depth) {
  // Switching between lines and triangles flushes each time, so mixing them costs extra draws.
  // Unlike the rectangle and quad calls, the coordinates are used without the half-pixel shift.
  if (!BeginPrimitive(kLineLimit, g::kPtLineList)) return;
  S_DX9_GD_BATCH_VERTEX* v = lockedVertices_ + batchPendingVertices_;
  // Lines draw untextured, so their texture coordinates are left as they are.
  const uint32_t packed = PackColor(color);
  v[0].x = x0; v[0].y = y0; v[0].z = depth; v[0].w = 1.0f; v[0].color = packed;
  v[1].x = x1; v[1].y = y1; v[1].z = depth; v[1].w = 1.0f; v[1].color = packed;
  const auto b = static_cast<uint16_t>(batchVertexPos_ + batchPendingVertices_);
  const uint16_t two[2] = {b, static_cast<uint16_t>(b + 1)};
  std::memcpy(lockedIndices_ + batchPendingIndices_, two, sizeof(two));
  batchPendingVertices_ += 2;
  batchPendingIndices_ += 2;
  batchPrimitives_ += 1;
}

void CDX9GraphicsDevice::DrawRectF(const float rect[4], const float texRect[4],
                                   S_DX9_GD_COLOR color, float depth) {
  // The rectangle holds edges, not a size: {10, 20, 110, 70} becomes 9.5, 19.5, 109.5, 69.5.
  const float l = rect[0] - 0.5f, t = rect[1] - 0.5f, r = rect[2] - 0.5f, b = rect[3] - 0.5f;
  const S_DX9_GD_POINT_F positions[4] = {{l, t}, {r, t}, {l, b}, {r, b}};
  const float zero[4] = {0, 0, 0, 0};
  // Without a texture rectangle all four corners sample texture coordinate (0, 0).
  const float* tr = texRect != nullptr ? texRect : zero;
  const S_DX9_GD_POINT_F tex[4] = {{tr[0], tr[1]}, {tr[2], tr[1]}, {tr[0], tr[3]}, {tr[2], tr[3]}};
  const uint32_t packed = PackColor(color);
  const uint32_t colors[4] = {packed, packed, packed, packed};
  AddQuad(positions, tex, depth, colors);
}

void CDX9GraphicsDevice::DrawRectI(const int32_t rect[4], const float texRect[4],
                                   S_DX9_GD_COLOR color, float depth) {
  const float f[4] = {static_cast<float>(rect[0]), static_cast<float>(rect[1]),
                      static_cast<float>(rect[2]), static_cast<float>(rect[3])};
  DrawRectF(f, texRect, color, depth);
}

// Corners 0 and 3 must be opposite each other, since AddQuad splits the quad along that diagonal;
// giving them in order around the edge would fold it.
void CDX9GraphicsDevice::DrawQuad(const S_DX9_GD_POINT_F corners[4],
                                  const S_DX9_GD_POINT_F texcoords[4],
                                  const S_DX9_GD_COLOR colors[4], float depth) {
  S_DX9_GD_POINT_F p[4];
  uint32_t packed[4];
  ToPixelCentres(corners, colors, p, packed);
  AddQuad(p, texcoords, depth, packed);
}

void CDX9GraphicsDevice::DrawTriangle(const S_DX9_GD_POINT_F corners[3],
                                      const S_DX9_GD_POINT_F texcoords[3],
                                      const S_DX9_GD_COLOR colors[3], float depth) {
  S_DX9_GD_POINT_F p[3];
  uint32_t packed[3];
  ToPixelCentres(corners, colors, p, packed);
  AddTriangle(p, texcoords, depth, packed);
}

void CDX9GraphicsDevice::FlushBatch() {
  if (!BatchPending()) return;
  // Goes before the transform step, because applying the viewport can change the rectangle it
  // reads and request the step again.
  if (targetsDirty_ || viewportDirty_) ApplyRenderTargets();
  // Lines use row 0, which disables texture stage 0 and leaves the vertex colour. batchMode_
  // itself is kept for the triangles that follow.
  const uint32_t mode = batchType_ == g::kPtLineList ? 0 : batchMode_;
  if (mode == 5) {
    if (appliedScreenPixelShader_ != screenPixelShader_) {
      d3dDevice_->SetPixelShader(screenPixelShader_ != nullptr ? screenPixelShader_->shader
                                                               : nullptr);
      appliedScreenPixelShader_ = screenPixelShader_;
    }
  } else {
    if (appliedScreenPixelShader_ != nullptr) {
      d3dDevice_->SetPixelShader(nullptr);
      appliedScreenPixelShader_ = nullptr;
    }
    static constexpr uint32_t kStageOps[5][2] = {
        {g::kTopDisable, g::kTopDisable},     {g::kTopModulate, g::kTopDisable},
        {g::kTopModulate2x, g::kTopDisable},     {g::kTopModulate, g::kTopModulate},
        {g::kTopModulate2x, g::kTopModulate2x}};
    // Mode 5 was handled above; a mode of 6 or more falls back to row 4.
    const uint32_t row = std::min<uint32_t>(mode, 4);
    SendTextureStageState(0, g::kTssColorOp, kStageOps[row][0]);
    SendTextureStageState(0, g::kTssAlphaOp, kStageOps[row][1]);
  }
  // Direct3D cannot draw from a locked buffer, so both are unlocked before the draw call.
  batchVertices_->Unlock();
  batchIndices_->Unlock();
  lockedVertices_ = nullptr;
  lockedIndices_ = nullptr;
  if (applyScreenTransform_) {
    const S_DX9_GD_RECT32 vp = viewportSurface_ != nullptr ? viewportSurface_->viewport
                                                           : S_DX9_GD_RECT32{};
    // Pre-transformed vertices are in render-target pixels and ignore the viewport's offset, so
    // they fit only a viewport at the origin. Elsewhere a matrix takes them to clip space and the
    // viewport adds its offset.
    if (vp.x == 0 && vp.y == 0) {
      d3dDevice_->SetVertexDeclaration(batchDeclTransformed_);
    } else {
      d3dDevice_->SetVertexDeclaration(batchDeclUntransformed_);
      const g::Matrix identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
      const float w = static_cast<float>(vp.width);
      const float h = static_cast<float>(vp.height);
      // Maps pixels to clip space with y pointing up. For 800 by 600, (0, 0) goes to (-1, 1),
      // (400, 300) to (0, 0) and (800, 600) to (1, -1).
      const g::Matrix world{{{2.0f / w, 0, 0, 0}, {0, -2.0f / h, 0, 0}, {0, 0, 1, 0}, {-1, 1, 0, 1}}};
      d3dDevice_->SetTransform(g::kTsView, &identity);
      d3dDevice_->SetTransform(g::kTsProjection, &identity);
      d3dDevice_->SetTransform(g::kTsWorld, &world);
      d3dDevice_->SetRenderState(g::kRsVertexBlend, 0);
      d3dDevice_->SetRenderState(g::kRsLighting, 0);
      NoteFixedFunctionState(g::kRsVertexBlend, 0);
      NoteFixedFunctionState(g::kRsLighting, 0);
      d3dDevice_->SetRenderState(g::kRsColorVertex, 1);
    }
    applyScreenTransform_ = 0;
  }
  if (bindBatchBuffers_) {
    d3dDevice_->SetIndices(batchIndices_);
    d3dDevice_->SetStreamSource(0, batchVertices_, 0, sizeof(S_DX9_GD_BATCH_VERTEX));
    bindBatchBuffers_ = 0;
  }
  // The base vertex is 0 because the indices already include batchVertexPos_. Two quads at
  // position 100 pass 8 vertices and 4 primitives and read 12 indices from batchIndexPos_.
  d3dDevice_->DrawIndexedPrimitive(batchType_, 0, batchVertexPos_, batchPendingVertices_,
                                   batchIndexPos_, batchPrimitives_);
  // Moves past the vertices just submitted, so the next no-overwrite lock cannot touch what the
  // GPU may still be reading.
  batchVertexPos_ += batchPendingVertices_;
  batchIndexPos_ += batchPendingIndices_;
  ++batchFlushes_;
  batchPendingVertices_ = 0;
  batchPendingIndices_ = 0;
  batchPrimitives_ = 0;
}

bool CDX9GraphicsDevice::StretchRect(const g::Rect* sourceRect, CDX9Surface* dest,
                                     const g::Rect* destRect) {
  // The source is colour 0 of the top entry, so queued primitives must reach it before it is
  // copied. The flush happens even if the call then returns false.
  if (BatchPending()) FlushBatch();
  if (top_ == nullptr || top_->colorCount == 0 || top_->Color(0) == nullptr || dest == nullptr) {
    return false;
  }
  return pf::Succeeded(d3dDevice_->StretchRect(top_->Color(0)->d3d, sourceRect, dest->d3d,
                                               destRect, g::kTexfPoint));
}

}  // namespace hxgl
