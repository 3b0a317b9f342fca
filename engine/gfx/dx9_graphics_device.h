#pragma once
// hxgl::CDX9GraphicsDevice: the engine's one Direct3D 9 device object,
// reached through the process-wide device pointer.
//
// Sections:
//   1. Creation hooks and the target set record
//   2. The device: creation, reset and loss, the frame
//   3. Render-state caches
//   4. Render-target stack, screen-space mode and the dynamic batch
//   5. Textures, surfaces and texture contexts ("GT1G" containers)
//   6. Streams, vertex declarations, HL shaders and draws
//   7. Fields
//
// Reset-sensitive objects (standalone surfaces, render-target textures,
// dynamic streams) are kept in lists so that a reset rebuilds their Direct3D
// objects in place while the engine objects, which their owners hold, live
// on. Every state the engine sends passes through a cache in the device, and
// the same caches put everything back on the new device after a reset.

#include <cstdint>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_gd_create_param.h"
#include "engine/gfx/dx9_gd_display_mode.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "pf/gfx.h"

namespace hxgl {

// Primitive codes of the draw calls (the Direct3D type minus 1).
inline constexpr uint32_t kPrimPointList = 0;
inline constexpr uint32_t kPrimTriangleList = 3;
inline constexpr uint32_t kPrimTriangleStrip = 4;

class CDX9CriticalSection;
class CDX9TexContext;
class CDX9Texture;
class CDX9HLPixelShader;
class IInputStream;
struct S_DX9_GD_TEX_CTX_LIST;
struct S_DX9_GD_VERTEX_ELEMENT;
class CDX9HLVertexShader;
class CDX9IndexStream;
class CDX9VertexBuffer28;
class CDX9Surface;
class CDX9VertexDeclaration;
class CDX9VertexStream;
class IMemoryAllocator;
class IDX9DeviceLostResolver;

// ------------------------------------- 1. creation hooks and target sets ---

// The hooks through which the device creates reset-sensitive Direct3D
// objects. Each returns 0 and stores the object in *out, or fails.
struct S_DX9_GD_CREATE_HOOKS {
  using VertexBufferHook = int32_t (*)(pf::gfx::CVertexBuffer9** out, pf::gfx::CDevice9* device,
                                       uint32_t length, uint32_t kind, uintptr_t user);
  using IndexBufferHook = int32_t (*)(pf::gfx::CIndexBuffer9** out, pf::gfx::CDevice9* device,
                                      uint32_t length, uint32_t formatCode, uint32_t kind,
                                      uintptr_t user);
  using SurfaceHook = int32_t (*)(pf::gfx::CSurface9** out, pf::gfx::CDevice9* device,
                                  uint32_t width, uint32_t height, uint32_t formatCode,
                                  uint32_t multisampleCode, uint32_t srgb, uintptr_t user);
  using TextureHook = int32_t (*)(pf::gfx::CTexture9** out, pf::gfx::CDevice9* device,
                                  uint32_t width, uint32_t height, uint32_t levels,
                                  uint32_t formatCode, uintptr_t user);
  using CubeTextureHook = int32_t (*)(pf::gfx::CCubeTexture9** out, pf::gfx::CDevice9* device,
                                      uint32_t edge, uint32_t levels, uint32_t formatCode,
                                      uintptr_t user);
  using VolumeTextureHook = int32_t (*)(pf::gfx::CVolumeTexture9** out,
                                        pf::gfx::CDevice9* device, uint32_t width,
                                        uint32_t height, uint32_t depth, uint32_t levels,
                                        uint32_t formatCode, uintptr_t user);
  using RenderTargetTextureHook = int32_t (*)(pf::gfx::CTexture9** out,
                                              pf::gfx::CDevice9* device, uint32_t width,
                                              uint32_t height, uint32_t levels,
                                              uint32_t formatCode, uint32_t multisampleCode,
                                              uint32_t srgb, uintptr_t user);
  using Buffer28Hook = int32_t (*)(pf::gfx::CVertexBuffer9** out, pf::gfx::CDevice9* device,
                                   uint32_t unused, uint32_t count, uint32_t kind,
                                   uintptr_t user);
  using RenderTargetCubeHook = int32_t (*)(pf::gfx::CCubeTexture9** out,
                                           pf::gfx::CDevice9* device, uint32_t edge,
                                           uint32_t levels, uint32_t formatCode,
                                           uint32_t multisampleCode, uint32_t srgb,
                                           uintptr_t user);

  VertexBufferHook vertexBuffer = nullptr;
  IndexBufferHook indexBuffer = nullptr;
  SurfaceHook surface = nullptr;
  TextureHook texture = nullptr;
  CubeTextureHook cubeTexture = nullptr;
  VolumeTextureHook volumeTexture = nullptr;
  RenderTargetTextureHook renderTargetTexture = nullptr;
  Buffer28Hook buffer28 = nullptr;
  RenderTargetCubeHook renderTargetCube = nullptr;
  uintptr_t user[9] = {};  // in the order of the hooks
};

// A set of render targets: the depth count (0 or 1), the colour count n, the
// depth surface, then n colour surfaces. On the stack every word is pointer
// wide.
struct S_DX9_GD_TARGET_SET {
  uintptr_t depthCount;
  uintptr_t colorCount;
  CDX9Surface* depth;
  // The colour surfaces follow the record.
  CDX9Surface** Colors() { return reinterpret_cast<CDX9Surface**>(this + 1); }
  CDX9Surface* Color(uint32_t i) { return Colors()[i]; }
  CDX9Surface* FirstColorOrDepth() { return colorCount > 0 ? Color(0) : depth; }
};
static_assert(sizeof(S_DX9_GD_TARGET_SET) == 3 * sizeof(uintptr_t));

// Stack capacity in words; each entry takes its set plus one size word.
inline constexpr uint32_t kTargetStackWords = 256;

// Engine clear flags: bits 0-3 the colour targets, 4 depth, 5 stencil.
inline constexpr uint32_t kClearColorTargets = 0xF;
inline constexpr uint32_t kClearDepth = 0x10;
inline constexpr uint32_t kClearStencil = 0x20;

// A colour given as bytes; sent to Direct3D as A<<24 | R<<16 | G<<8 | B.
struct S_DX9_GD_COLOR {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};
constexpr uint32_t PackColor(S_DX9_GD_COLOR c) {
  return uint32_t{c.a} << 24 | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

// A 28-byte batch vertex.
struct S_DX9_GD_BATCH_VERTEX {
  float x, y, z, w;
  uint32_t color;  // A<<24 | R<<16 | G<<8 | B
  float u, v;
};
static_assert(sizeof(S_DX9_GD_BATCH_VERTEX) == 28);

inline constexpr uint32_t kBatchVertexCount = 1024;
inline constexpr uint32_t kBatchIndexCount = 1536;

// --------------------------------------------------------- 2. the device ---

class CDX9GraphicsDevice : public CSafeResource {
 public:
  // Null when the allocator cannot allocate or no Direct3D object can be
  // made. A device that exists (or the record's shared one) is returned
  // with one more reference. A null allocator is the system's.
  static CDX9GraphicsDevice* Create(const S_DX9_GD_CREATE_PARAM* param,
                                    IMemoryAllocator* allocator);

  ~CDX9GraphicsDevice() override;  // slot 0: frees nothing
  bool IsSafe() const override { return true; }  // slot 1
  void Destroy() override;                        // slot 2

  // True when the device is usable. `full` also drops everything the
  // device binds or owns for drawing (first creation, mode switches); loss
  // recovery keeps it.
  bool Reset(const S_DX9_GD_DISPLAY_MODE* mode, bool full);
  void ReadCaps();
  void ReleaseDeviceObjects(bool full);

  // Pushes the default target set (back buffer 0 and the depth surface)
  // and clears it with the engine clear flags.
  bool BeginScene(uint32_t clearFlags, S_DX9_GD_COLOR clearColor, float clearDepth,
                  uint32_t clearStencil);
  void EndScene();
  void Present();
  // Ignored while a scene is open.
  void ReleaseBoundObjects();

  // The reset copy of the creation record's words 7..13, which the shell
  // rewrites before a reset.
  S_DX9_GD_RESET_PARAM& ResetParam() { return resetParam_; }
  const S_DX9_GD_DISPLAY_MODE& GetDisplayMode() const { return mode_; }
  pf::gfx::CDevice9* GetD3DDevice() const { return d3dDevice_; }
  pf::gfx::CD3D9* GetD3D() const { return d3d_; }
  const S_DX9_GD_CREATE_PARAM& GetCreateParam() const { return param_; }
  IMemoryAllocator* GetAllocator() const { return allocator_; }
  CDX9CriticalSection* GetLock() const { return lock_; }
  uint32_t GetDrawCalls() const { return drawCalls_; }
  uint32_t GetBatchFlushes() const { return batchFlushes_; }
  uint32_t GetPreviousDrawCalls() const { return prevDrawCalls_; }
  uint32_t GetPreviousBatchFlushes() const { return prevBatchFlushes_; }
  int64_t GetPresentDuration() const { return presentDuration_; }
  bool ResetFailed() const { return resetFailed_ != 0; }
  bool InScene() const { return inScene_ != 0; }
  uint32_t GetSimultaneousTargets() const { return simultaneousTargets_; }
  bool HasSeparateAlphaBlend() const { return separateAlphaBlend_ != 0; }
  pf::gfx::CIndexBuffer9* GetQuadIndexBuffer() const { return quadIndexBuffer_; }
  uint32_t GetQuadCount() const { return quadCount_; }
  const S_DX9_GD_CREATE_HOOKS& GetHooks() const { return hooks_; }

  // A second listener told after the resolver, or null.
  void SetDeviceLostListener(IDX9DeviceLostResolver* listener) { lostListener_ = listener; }
  // Called by EndScene when `enabled`.
  void SetEndOfFrameHook(void (*hook)(CDX9GraphicsDevice*), bool enabled) {
    endOfFrameHook_ = hook;
    endOfFrameEnabled_ = enabled ? 1 : 0;
  }

  // Wraps a Direct3D surface (its reference taken over) after checking its
  // format against the adapter; on failure the Direct3D surface is released
  // and null returned. `next` links it into a list of the caller's.
  CDX9Surface* WrapSurface(uint32_t formatCode, uint32_t multisampleCode, uint32_t srgb,
                           pf::gfx::CSurface9* surface, CDX9Surface* next);
  // True when the adapter can use `formatCode` as a render target (or a
  // depth surface) of that multisample code, sRGB when asked.
  bool CheckSurfaceFormat(uint32_t formatCode, uint32_t multisampleCode, uint32_t srgb) const;
  // The adapter in use: the record's, the last one for kDX9LastAdapter.
  uint32_t AdapterInUse() const;

  // The default target set (back buffers and depth surface); null before
  // the first reset.
  S_DX9_GD_TARGET_SET* GetDefaultTargets() const { return defaultSet_; }

  // Lists of reset-sensitive objects (heads; the objects link themselves).
  CDX9Surface*& SurfaceList() { return surfaceList_; }
  CDX9VertexStream*& DynamicVertexStreams() { return dynamicVertexStreams_; }
  CDX9IndexStream*& DynamicIndexStreams() { return dynamicIndexStreams_; }
  CDX9VertexBuffer28*& VertexBuffers28() { return buffers28_; }
  CDX9VertexDeclaration*& DeclarationList() { return declarationList_; }
  CDX9Texture*& RenderTargetTextures() { return renderTargetTextures_; }
  CDX9Texture*& RenderTargetCubes() { return renderTargetCubes_; }
  S_DX9_GD_TEX_CTX_LIST*& TexContextList() { return texContextList_; }
  uint32_t GetMaxBlendMatrices() const { return maxBlendMatrices_; }

 private:
  CDX9GraphicsDevice(IMemoryAllocator* allocator, const S_DX9_GD_CREATE_PARAM& param);

  bool CreateBatchObjects();
  void ReleaseBatchObjects();
  bool CreateQuadIndexBuffer(uint32_t quads);
  bool CreateDefaultTargets(const S_DX9_GD_DISPLAY_MODE& mode);
  void ReleaseDefaultTargets();
  void ReleaseDeclaration(CDX9VertexDeclaration** decl);
  // The 16 stream slots lose their streams, strides and offsets.
  void ReleaseBoundStreams();
  void ReleaseListedD3DObjects(bool full);
  bool RebuildListedObjects(bool full);
  void FetchBackBuffers();
  void RecoverLostDevice(bool sawLoss);

 public:
  // ------------------------------------------- 3. render-state caches ---
  // (dx9_graphics_device_states.cpp) A setter sends nothing when the cache
  // already holds the value; most first draw the pending batch, so queued
  // primitives keep the states they were queued under.

  void SetBlendState(uint32_t word);
  // These draw a pending batch even when nothing changes.
  void SetStencilFunc(uint32_t code, uint32_t reference, uint32_t mask);
  void SetStencilOps(uint32_t fail, uint32_t zFail, uint32_t pass);
  void SetAlphaFunc(uint32_t code, uint32_t reference);
  void SetStencilWriteMask(uint32_t mask);
  void SetDepthFunc(uint32_t code);
  void SetAlphaBlendEnable(uint32_t index, bool enable);
  void SetColorWriteEnable(uint32_t index, bool color, bool alpha);
  void SetZEnable(bool enable);
  void SetZWriteEnable(bool enable);
  void SetScissorEnable(bool enable);
  // The stencil test on or off; draws the pending batch before a change.
  void SetStencilEnable(bool enable);
  // Switches the stored depth bias values on or off.
  void SetDepthBias(bool on);
  // The values the depth-bias switch sends; stored only.
  void SetDepthBiasValues(float slopeScale, float bias);
  // Engine clip-plane mask; sent in Direct3D form, without drawing the batch.
  void SetClipPlaneMask(uint32_t mask);
  // Plane `index` (0..5), sent when it changes and again after a reset.
  void SetClipPlaneValues(uint32_t index, const float plane[4]);
  void ApplyRenderStateSet(const S_DX9_GD_RENDER_STATE_SET* set);
  // Alpha testing on or off; draws the pending batch before a change.
  void SetAlphaTestCached(bool enable);
  // Cull mode (Direct3D value: 1 none, 2 clockwise, 3 counter-clockwise);
  // draws the pending batch before a change.
  void SetCullMode(uint32_t mode);
  // Fill mode (Direct3D value: 1 point, 2 wireframe, 3 solid) and shade
  // mode (1 flat, 2 Gouraud), the same way.
  void SetFillMode(uint32_t mode);
  void SetShadeMode(uint32_t mode);
  // Point sprites on or off; draws the pending batch before a change.
  void SetPointSpriteEnable(bool enable);
  bool PointSpriteEnabled() const { return cache_.pointSprite != 0; }
  void SetDefaultStates();
  // Fixed-function states (fog enable and table mode, texture factor,
  // lighting, vertex blend, indexed vertex blend; Direct3D values): sent
  // when they differ from the last value sent, always the first time;
  // other states are ignored.
  void SetFixedFunctionState(uint32_t state, uint32_t value);
  // Texture stage states of stages 0-2, cached the same way; Direct3D
  // codes and values.
  void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
  // A fixed-function transform (view, projection, world); sent every time,
  // after the pending batch is drawn.
  void SetTransform(uint32_t transform, const pf::gfx::Matrix& matrix);
  // Null unbinds the stage.
  void SetTexture(uint32_t stage, const S_DX9_GD_TEX_SLOT* slot);
  void SetIndices(CDX9IndexStream* stream);
  void SetVertexDeclaration(CDX9VertexDeclaration* decl);
  // The declaration bound now, or null.
  CDX9VertexDeclaration* GetVertexDeclaration() const { return vertexDecl_; }
  void SetStreamSource(uint32_t slot, CDX9VertexStream* stream, uint32_t stride, uint32_t offset);
  // The stream bound at `slot`, or null.
  CDX9VertexStream* GetStreamSource(uint32_t slot) const { return slot < 16 ? streams_[slot].stream : nullptr; }
  // Sent only when it differs from the slot's last setting (1 until set).
  void SetStreamSourceFreq(uint32_t slot, uint32_t setting);
  void SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height);
  // Engine clear flags; applies pending targets and draws the batch first.
  void Clear(uint32_t flags, S_DX9_GD_COLOR color, float depth, uint32_t stencil);
  void InitStateCache();
  void RestoreDeviceStates();

  void BindPixelShader(CDX9HLPixelShader* shader);
  void BindVertexShader(CDX9HLVertexShader* shader);
  CDX9HLVertexShader* GetBoundVertexShader() const { return vertexShader_; }
  CDX9HLPixelShader* GetBoundPixelShader() const { return pixelShader_; }
  void SetScreenSpaceShaders(CDX9HLVertexShader* vertex, CDX9HLPixelShader* pixel);

  // A copy of the cache as a render-state set.
  void GetRenderStateSet(S_DX9_GD_RENDER_STATE_SET* set) const;
  uint32_t GetBlendState() const { return cache_.blend; }
  // The stored depth-bias values and whether the switch is on.
  void GetDepthBias(float* slopeScale, float* bias, bool* on) const {
    *slopeScale = cache_.slopeScaleBias;
    *bias = cache_.depthBias;
    *on = cache_.depthBiasOn != 0;
  }
  // Alpha testing or blending on target 0, as last set.
  bool IsAlphaTestOrBlendEnabled() const { return cache_.alphaTest != 0 || cache_.alphaBlend[0] != 0; }
  uint32_t GetCachedCullMode() const { return cache_.cull; }
  uint8_t GetCachedZEnable() const { return cache_.depthTest; }
  uint8_t GetCachedZWriteEnable() const { return cache_.depthWrite; }
  uint8_t GetCachedStencilEnable() const { return cache_.stencilEnable; }
  // The viewport's depth range as last set (0 and 1 unless changed).
  void GetViewportDepthRange(float* minDepth, float* maxDepth) const {
    *minDepth = cache_.minDepth;
    *maxDepth = cache_.maxDepth;
  }
  uint32_t GetBatchMode() const { return batchMode_; }
  // The custom shader the batch mode holds a reference to (null for none).
  CDX9HLPixelShader* GetBatchShader() const { return screenPixelShader_; }

  // ------------------------- 4. target stack, screen space, the batch ---
  // (dx9_graphics_device_targets.cpp) Targets and viewport are applied
  // lazily, before the next clear or draw. Null colours or depth take the
  // top entry's.

  bool PushColorTargets(uint32_t count, CDX9Surface* const* colors, bool resetViewport);
  bool PushDepthStencil(CDX9Surface* depth, bool resetViewport);
  bool PushRenderTargets(CDX9Surface* const* colors, CDX9Surface* depth, uint32_t count,
                         bool resetViewport);
  // A refused push is owed a pop all the same, and an owed pop swallows the
  // next pop whoever makes it. A caller that gives up on a refusal passes
  // the push's answer through here: the owed pop is paid at once, so false
  // leaves nothing to pop. Answers `pushed`.
  bool SettleRefusedPush(bool pushed);
  // `colors` pushed over the top entry's depth-stencil surface (colours
  // alone when it has none); a refusal is settled.
  bool PushColorsOverDepth(uint32_t count, CDX9Surface* const* colors, bool resetViewport);
  // Does nothing on an empty stack.
  void PopRenderTargets();
  // Push with the viewport reset, then clear; refused outside a scene and in
  // screen-space mode. A refused push is settled: false leaves nothing to
  // pop.
  bool SetColorTargets(uint32_t count, CDX9Surface* const* colors, uint32_t clearFlags,
                       S_DX9_GD_COLOR color);
  bool SetDepthTarget(CDX9Surface* depth, uint32_t clearFlags, float clearDepth,
                      uint32_t clearStencil);
  bool SetRenderTargets(CDX9Surface* const* colors, CDX9Surface* depth, uint32_t count,
                        uint32_t clearFlags, S_DX9_GD_COLOR color, float clearDepth,
                        uint32_t clearStencil);
  void ApplyRenderTargets();
  // A render target or depth surface being destroyed leaves the applied
  // set, and the next apply sends every binding again, so that whatever
  // takes its place, even at the same address, is bound. Drawing thread.
  void ForgetAppliedSurface(const CDX9Surface* surface);
  // The current target's viewport and the depth range: a pending batch is
  // drawn first; the viewport goes to Direct3D at once unless a target
  // change is still pending, which then applies it.
  void SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height, float minDepth,
                       float maxDepth);

  bool Begin2D();
  void End2D();
  // Mode 0-4: fixed-function stage 0; mode 5: the shader. The 2D
  // primitives' pixel-shader step: a pending batch is drawn first when the
  // mode changes, or when the shader changes under mode 5; the mode keeps
  // its own reference to the shader (the last release destroys it); the
  // shader is then bound on the device.
  void SetBatchMode(CDX9HLPixelShader* shader, uint32_t mode);
  struct S_DX9_GD_POINT_F {
    float x, y;
  };
  void AddQuad(const S_DX9_GD_POINT_F positions[4], const S_DX9_GD_POINT_F texcoords[4],
               float depth, const uint32_t colors[4]);
  void AddTriangle(const S_DX9_GD_POINT_F positions[3], const S_DX9_GD_POINT_F texcoords[3],
                   float depth, const uint32_t colors[3]);
  void AddLine(float x0, float y0, float x1, float y1, S_DX9_GD_COLOR color, float depth);
  // Rectangles as left, top, right, bottom; texture rectangle as left u,
  // top v, right u, bottom v. Every position is moved by -0.5 so texels
  // land on pixel centres.
  void DrawRectI(const int32_t rect[4], const float texRect[4], S_DX9_GD_COLOR color, float depth);
  void DrawRectF(const float rect[4], const float texRect[4], S_DX9_GD_COLOR color, float depth);
  // Corners top-left, top-right, bottom-left, bottom-right.
  void DrawQuad(const S_DX9_GD_POINT_F corners[4], const S_DX9_GD_POINT_F texcoords[4],
                const S_DX9_GD_COLOR colors[4], float depth);
  void DrawTriangle(const S_DX9_GD_POINT_F corners[3], const S_DX9_GD_POINT_F texcoords[3],
                    const S_DX9_GD_COLOR colors[3], float depth);
  void FlushBatch();
  bool BatchPending() const { return lockedVertices_ != nullptr; }
  // The vertices queued since the last flush (null when none are locked).
  const S_DX9_GD_BATCH_VERTEX* PendingBatchVertices(uint32_t* count) const {
    *count = batchPendingVertices_;
    return lockedVertices_;
  }
  // Needs a colour target on top of the stack.
  bool StretchRect(const pf::gfx::Rect* sourceRect, CDX9Surface* dest,
                   const pf::gfx::Rect* destRect);
  // Unbinds every sampler stage that holds a texture.
  void UnbindTextures();

  // The top entry of the target stack, or null.
  S_DX9_GD_TARGET_SET* GetTopTargets() const { return top_; }
  uint32_t GetTargetStackDepth() const { return stackDepth_; }
  uint32_t GetTargetStackUsed() const { return stackUsed_; }
  bool InScreenSpace() const { return screenSpace_ != 0; }

 private:
  bool PushTargetSet(CDX9Surface* const* colors, uint32_t count, CDX9Surface* depth,
                     bool resetViewport, bool depthOnly);
  // Sends the viewport surface's viewport (and its scissor when dirty).
  void ApplyViewport();
  bool LockBatch();
  bool BeginPrimitive(uint32_t limit, uint32_t type);
  void SendColorWrite(uint32_t slot, bool color, bool alpha);
  void SyncWriteStates();

  // ----------------------------------- 5. textures and texture contexts ---
  // (dx9_graphics_device_textures.cpp)
 public:
  // A managed texture of one level made through the texture hook; the extra
  // word rides along for hooks that want it. Null on failure.
  CDX9Texture* CreateTexture(uint32_t width, uint32_t height, uint32_t formatCode,
                             uint32_t extra = 0);
  // A managed 2D texture of `levels` levels (1..15) made through the
  // texture hook; null on failure or for a level count outside that range.
  CDX9Texture* CreateMipTexture(uint32_t width, uint32_t height, uint32_t levels,
                                uint32_t formatCode);
  // A render-target texture with one engine surface per level, listed for
  // resets. sRGB flag 1 reads and renders as sRGB. Null on failure.
  CDX9Texture* CreateSurfaceTexture(uint32_t width, uint32_t height, uint32_t levels,
                                    uint32_t formatCode, uint32_t multisampleCode,
                                    uint32_t srgb);
  // A render-target cube texture with one engine surface per face and
  // level (level-major: level 0 faces 0..5, then level 1), listed for
  // resets. Null on failure.
  CDX9Texture* CreateSurfaceCubeTexture(uint32_t edge, uint32_t levels, uint32_t formatCode,
                                        uint32_t multisampleCode, uint32_t srgb);
  // A depth surface through the surface hook, wrapped (not listed).
  CDX9Surface* CreateDepthSurface(uint32_t width, uint32_t height, uint32_t formatCode,
                                  uint32_t multisampleCode);

  // A context of `slots` slots aimed at a new list node of `textures`
  // texture slots and `extra` bytes (no node for 0 textures); count 1.
  CDX9TexContext* CreateTexContext(uint32_t slots, uint32_t textures, uint32_t extra);
  // Drops one reference; the last destroys the context and releases its node.
  void DestroyTexContext(CDX9TexContext* context);

  // Reads a container, creates its textures (dropping up to `dropLevels`
  // top levels of each) and fills them. Null on any failure, leaving
  // nothing behind.
  CDX9TexContext* LoadTexContext(IInputStream* stream, uint32_t dropLevels);
  // Creates the container's textures from their headers alone, skipping
  // the level data by the offset table.
  CDX9TexContext* LoadTexContextHeaders(IInputStream* stream);
  // Refills the textures of `context` from the container; on failure the
  // context is released and null returned.
  CDX9TexContext* ReloadTexContext(IInputStream* stream, CDX9TexContext* context);
  // Makes texture `index` of a loaded context anew from texture `source`
  // of a container image held whole in memory (RecreateTextureInSet),
  // dropping up to `dropLevels` top levels as a load at that quality does.
  bool RecreateTextureInSet(CDX9TexContext* set, const void* data, uint32_t size, uint32_t index,
                            uint32_t source, uint32_t dropLevels = 0);

 private:
  enum LoadMode : uint32_t { kLoadCreate = 1, kLoadFill = 2, kLoadBoth = 3 };
  struct ContainerHeader;
  bool ReadContainerHeader(IInputStream* stream, ContainerHeader* header);
  bool LoadTextures(IInputStream* stream, const ContainerHeader& header,
                    S_DX9_GD_TEX_CTX_LIST* node, uint32_t mode, uint32_t dropLevels,
                    const uint32_t* offsets);
  bool CreateContainerTexture(S_DX9_GD_TEX_SLOT* slot, uint32_t word0, uint32_t word1,
                              const uint8_t* extension, uint32_t dropLevels);
  bool FillContainerTexture(IInputStream* stream, S_DX9_GD_TEX_SLOT* slot, uint32_t word0);
  void ReleaseTargetTextures();
  bool RebuildTargetTextures(bool throughHooks);
  // The block, the Direct3D texture made by `make` and the level (or face)
  // surfaces fetched by `surface`, linked at the head of `list`.
  CDX9Texture* CreateTargetTexture(CDX9Texture** list, uint32_t width, uint32_t height,
                                   uint32_t levels, uint32_t surfaces, uint32_t formatCode,
                                   uint32_t multisampleCode, uint32_t srgb,
                                   pf::gfx::CBaseTexture9* d3d,
                                   pf::gfx::CSurface9* (*surface)(pf::gfx::CBaseTexture9*, uint32_t));

  // ------------------------ 6. streams, declarations, shaders, draws ---
  // (dx9_graphics_device_streams.cpp)
 public:
  // Kind word: usage class 0-6 (1 dynamic), bit 7 set here when the device
  // has fewer blend matrices than the blend count in bits 8-15, FVF 16-31.
  // Refused: a blend count of 1 or above 4. `data` null leaves the buffer
  // as created.
  CDX9VertexStream* CreateVertexStream(const void* data, uint32_t length, uint32_t kind);
  // `vertexCount` vertices of 28 bytes through the 28-byte buffer hook,
  // listed with the device; null for no vertices or when creation fails.
  CDX9VertexBuffer28* CreateVertexBuffer28(uint32_t vertexCount, uint32_t kind);
  // Refused: a blend count above 4, index format code 0 or unknown.
  CDX9IndexStream* CreateIndexStream(uint32_t blendCount, const void* data, uint32_t length,
                                     uint32_t formatCode, uint32_t kind);
  // Scans the whole index buffer for the largest index: minimum vertex 0,
  // vertex count largest + 1, and stores `value`. False for index sizes
  // other than 2 and 4, or when the buffer cannot be read.
  bool ComputeIndexRange(CDX9IndexStream* stream, uint32_t value);

  // The shared declaration of `count` elements, with one more reference;
  // null for an unusable type, usage or stream, or when creation fails.
  CDX9VertexDeclaration* CreateVertexDeclaration(const S_DX9_GD_VERTEX_ELEMENT* elements,
                                                 uint32_t count);
  // The declaration's elements in engine codes (255 where a Direct3D type
  // or usage has none), at most `capacity`; returns the element count.
  uint32_t GetVertexElements(const CDX9VertexDeclaration* decl, S_DX9_GD_VERTEX_ELEMENT* out,
                             uint32_t capacity) const;

  CDX9HLVertexShader* CreateHLVertexShader(const void* code, uint32_t bytes);
  CDX9HLPixelShader* CreateHLPixelShader(const void* code, uint32_t bytes);

  // Primitive codes: 0 point list, 1 line list, 2 line strip, 3 triangle
  // list, 4 triangle strip, 5 triangle fan. Nothing is drawn without a
  // bound declaration.
  void DrawPrimitive(uint32_t code, uint32_t vertexCount, uint32_t startVertex);
  void DrawIndexedPrimitive(uint32_t code, uint32_t indexCount, uint32_t minVertexIndex,
                            uint32_t vertexCount, uint32_t startIndex);
  // Draws the bound index stream whole, `instances` times: per-vertex
  // streams get frequency 0x40000000 | instances, per-instance ones
  // 0x80000001, and every one of them 1 again afterwards.
  void DrawIndexedInstanced(uint32_t code, uint32_t instances);
  // Mixed-mode devices only: software vertex processing on while the bound
  // declaration uses a stream slot that holds a software-processing stream.
  void UpdateSoftwareVertexProcessing();
  bool SoftwareProcessingOn() const { return softwareProcessing_ != 0; }
  uint16_t GetSoftwareStreamMask() const { return softwareStreamMask_; }

 private:
  // Both HL shader kinds: the shader object, its Direct3D shader made by
  // `create` and its constant table.
  template <typename Shader, typename D3DShader>
  Shader* CreateHLShader(const void* code, uint32_t bytes,
                         pf::HResult (pf::gfx::CDevice9::*create)(const void*, size_t,
                                                                  D3DShader**));
  // Finds a declaration with these element bytes under the device lock
  // and takes a reference on it; null when there is none.
  CDX9VertexDeclaration* FindDeclaration(uint32_t hash, const S_DX9_GD_VERTEX_ELEMENT* elements,
                                         uint32_t count);

  // ------------------------------------------------------------ 7. fields ---
 private:

  CDX9Surface* viewportSurface_ = nullptr;
  IMemoryAllocator* allocator_;
  pf::gfx::CIndexBuffer9* quadIndexBuffer_ = nullptr;
  pf::gfx::CIndexBuffer9* batchIndices_ = nullptr;
  pf::gfx::CVertexBuffer9* batchVertices_ = nullptr;
  pf::gfx::CVertexDecl9* batchDeclTransformed_ = nullptr;    // pre-transformed
  pf::gfx::CVertexDecl9* batchDeclUntransformed_ = nullptr;

  CDX9Surface* surfaceList_ = nullptr;
  CDX9VertexStream* dynamicVertexStreams_ = nullptr;
  CDX9IndexStream* dynamicIndexStreams_ = nullptr;
  CDX9VertexBuffer28* buffers28_ = nullptr;
  CDX9CriticalSection* lock_ = nullptr;

  // The default set and, in the same block, the applied set.
  S_DX9_GD_TARGET_SET* defaultSet_ = nullptr;
  S_DX9_GD_TARGET_SET* appliedSet_ = nullptr;
  // Set when a destroyed surface left the applied set: the next apply sends
  // every binding again instead of trusting the record.
  uint8_t appliedStale_ = 0;
  S_DX9_GD_TARGET_SET* top_ = nullptr;
  uintptr_t* stack_ = nullptr;  // kTargetStackWords words
  uint32_t stackCursor_ = 0;    // word index of the top entry's size word
  uint32_t stackUsed_ = 0;
  uint32_t stackDepth_ = 0;
  uint32_t failedPushes_ = 0;   // pops still owed to pushes that failed

  uint8_t viewportDirty_ = 0;
  uint8_t targetsDirty_ = 0;
  uint8_t inScene_ = 0;
  // BeginScene's push of the default targets went through: only then does
  // EndScene pop (a refused push is settled at once).
  uint8_t sceneTargetsPushed_ = 0;
  uint8_t resetFailed_ = 0;
  float refreshRate_ = 0.0f;

  // Batch counters.
  uint32_t batchPrimitives_ = 0;
  uint32_t batchVertexPos_ = 0;
  uint32_t batchPendingVertices_ = 0;
  uint32_t batchIndexPos_ = 0;
  uint32_t batchPendingIndices_ = 0;
  uint32_t batchType_ = 0;
  uint8_t screenSpace_ = 0;
  uint8_t bindBatchBuffers_ = 0;
  uint8_t applyScreenTransform_ = 0;
  uint8_t separateAlphaBlend_ = 0;
  uint32_t quadCount_ = 0;
  CDX9HLPixelShader* appliedScreenPixelShader_ = nullptr;
  S_DX9_GD_BATCH_VERTEX* lockedVertices_ = nullptr;
  uint16_t* lockedIndices_ = nullptr;

  S_DX9_GD_DISPLAY_MODE mode_;
  pf::gfx::CDevice9* d3dDevice_ = nullptr;
  uint32_t drawCalls_ = 0, batchFlushes_ = 0, prevDrawCalls_ = 0, prevBatchFlushes_ = 0;
  int64_t presentDuration_ = 0;
  S_DX9_GD_CREATE_PARAM param_;
  S_DX9_GD_RESET_PARAM resetParam_;

  CDX9IndexStream* indexStream_ = nullptr;
  CDX9VertexDeclaration* vertexDecl_ = nullptr;
  CDX9HLVertexShader* vertexShader_ = nullptr;
  CDX9HLVertexShader* screenVertexShader_ = nullptr;
  CDX9HLPixelShader* pixelShader_ = nullptr;
  CDX9HLPixelShader* screenPixelShader_ = nullptr;

  // The render-state cache.
  struct StateCache {
    uint32_t cull, fill, shade;
    uint32_t blend;
    uint32_t stencilFunc, stencilRef, stencilMask;
    uint32_t stencilFail, stencilZFail, stencilPass;
    uint32_t stencilWriteMask;
    uint32_t alphaFunc, alphaRef;
    uint32_t depthFunc;
    float minDepth, maxDepth;
    uint32_t multisampleAntialias;
    uint8_t stencilEnable, alphaTest, depthTest;
    uint8_t alphaBlend[4];
    uint8_t colorWrite[4], alphaWrite[4];
    uint8_t depthWrite;
    uint8_t scissorEnable;
    uint8_t reserved;
    uint8_t depthBiasOn;
    float slopeScaleBias, depthBias;
    uint32_t clipPlaneMask;
    float clipPlanes[6][4];
    uint32_t pointSprite;
    float pointSize;
  };
  struct StreamSlot {
    CDX9VertexStream* stream;
    uint32_t stride;
    uint32_t offset;
    uint32_t frequency;  // 0: never set, which the device holds as 1
  };
  struct SamplerEntry {
    pf::gfx::CBaseTexture9* texture;
    S_DX9_GD_SAMPLER_DESC desc;
    const S_DX9_GD_TEX_SLOT* slot;
  };
  StateCache cache_{};
  // Fixed-function and texture stage states as last sent; a clear bit in
  // the known masks means never sent since the cache started.
  static constexpr uint32_t kFixedStateCount = 6;
  uint32_t fixedStates_[kFixedStateCount] = {};
  uint32_t fixedStatesKnown_ = 0;
  uint32_t stageStates_[pf::gfx::kTextureStageCount][pf::gfx::kTextureStageStateCount] = {};
  uint64_t stageStatesKnown_[pf::gfx::kTextureStageCount] = {};
  // Sends a texture stage state and records it (the screen-space batch
  // sets stage 0 directly).
  void SendTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
  // Records a fixed-function state sent directly (the screen-space batch).
  void NoteFixedFunctionState(uint32_t state, uint32_t value);
  StreamSlot streams_[16] = {};
  SamplerEntry samplers_[16] = {};

  uint32_t simultaneousTargets_ = 1;
  uint8_t independentWriteMasks_ = 0;
  uint8_t srgbWrite_ = 0;        // on the device
  uint8_t exDevice_ = 0;
  uint8_t deviceDepthTest_ = 0;  // device copies
  uint8_t deviceDepthWrite_ = 0;
  uint8_t deviceColorWrite_[4] = {};
  uint8_t deviceAlphaWrite_[4] = {};

  S_DX9_GD_CREATE_HOOKS hooks_;
  IDX9DeviceLostResolver* lostListener_ = nullptr;
  CDX9VertexDeclaration* declarationList_ = nullptr;
  CDX9Texture* renderTargetTextures_ = nullptr;
  CDX9Texture* renderTargetCubes_ = nullptr;
  S_DX9_GD_TEX_CTX_LIST* texContextList_ = nullptr;
  uint32_t adapter_ = 0;
  void (*endOfFrameHook_)(CDX9GraphicsDevice*) = nullptr;
  uint32_t endOfFrameEnabled_ = 0;
  uint8_t srgbReadsDisabled_ = 0;
  uint8_t softwareProcessing_ = 0;
  uint16_t softwareStreamMask_ = 0;
  uint32_t maxBlendMatrices_ = 4;

  pf::gfx::CD3D9* d3d_ = nullptr;
  uint32_t batchMode_ = 0;
};

// The process-wide device, or null.
CDX9GraphicsDevice* GetGraphicsDevice();

// The device's lock held for one scope (the global lock without a device):
// the creation of streams, textures, figures and targets from outside the
// render thread goes under it.
class CDX9DeviceLockScope : public ::LockOrGlobalScope {
 public:
  explicit CDX9DeviceLockScope(CDX9GraphicsDevice* device)
      : LockOrGlobalScope(device != nullptr ? device->GetLock() : nullptr) {}
};

// Takes `node` out of the list at *head (linked through `next`) under the
// device's lock; nothing without a device.
template <typename T>
void UnlinkFromDeviceList(CDX9GraphicsDevice* device, T** head, T* node) {
  if (device == nullptr) return;
  EnterLockOrGlobal(device->GetLock());
  for (T** link = head; *link != nullptr; link = &(*link)->next) {
    if (*link == node) {
      *link = node->next;
      break;
    }
  }
  LeaveLockOrGlobal(device->GetLock());
}

// Bind through the process-wide device's cache; nothing without a device.
void SetCurrentPixelShaderObject(CDX9HLPixelShader* shader);
void SetCurrentVertexShaderObject(CDX9HLVertexShader* shader);

// The record Reset applies: back-buffer format 1 or 33 (else 1), depth
// format 5, one back buffer with the copy swap effect (else at least 1, a
// count below 1 giving 2), the depth size at least the back buffer's.
S_DX9_GD_DISPLAY_MODE NormaliseDisplayMode(const S_DX9_GD_DISPLAY_MODE& mode,
                                           uint32_t swapEffect);
// 1 << (code - 1) modulo 32: code 0 presents immediately.
uint32_t PresentIntervalOfCode(int32_t code);

}  // namespace hxgl
