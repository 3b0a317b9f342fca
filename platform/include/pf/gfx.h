#pragma once
// pf::gfx: the Direct3D-9-shaped device. Call shapes, object kinds and every
// number (formats, pools, usages, states, flags, results) are Direct3D 9's
// public ones; only the subset the program calls exists.
//
// Sections:
//   1. Numbers: formats, pools, usages, locks, states, flags
//   2. Records: display modes, present parameters, caps, descriptions
//   3. Objects: the resource bases, surfaces, textures, buffers,
//      declarations and shaders
//   4. The device
//   5. The Direct3D object
//
// Model. Every resource lives in system memory: a lock hands out the plain
// bytes, copies between surfaces of one format move bytes, and managed
// resources survive Reset because nothing is lost. No one resource may be
// larger than 1 GiB (D3DERR_OUTOFVIDEOMEMORY, or E_OUTOFMEMORY outside the
// default pool). Default-pool objects do
// not survive it: Reset refuses with D3DERR_INVALIDCALL while one created by
// the caller is alive or a back buffer is still held, which is Direct3D 9's
// own rule. Strict mode (on in every test sandbox) enforces it; with strict
// mode off Reset lets such objects live on, which hides missing
// release-before-reset code and so is only the production default.
//
// Backends. PF_VIDEO selects one; every value (headless, gl, the empty
// default) gives the headless software raster until another backend
// exists. The device keeps all state itself; a backend only sees clears,
// draws, stretches, read-backs and presents. The raster draws the
// screen-space path into the targets' memory: triangles and lines without
// shaders, texture stage 0, alpha test, blending, scissor and colour write
// into 8-bit and packed 16-bit colour targets, clears, and scaled or
// converting stretches between those formats. Shader draws, points and
// draws into other targets are recorded only: no pixels change there.
// Shader bytecode never runs.
//
// Recording. Per-frame records count the draws, batch flushes, clears,
// copies and state calls between presents. While the full trace is on
// (pf::testkit::GfxCapture), every device call that changes state, draws,
// copies, creates or presents is also written as one line of text:
//   - the call's name, then its arguments in call order, one space apart;
//   - integers in decimal (colours and flags too), floats in their
//     shortest exact decimal form ("1", "0.5", "1e-05");
//   - an object as "#<id>" (ids count up from 1 in creation order, per
//     process), a null pointer as "-";
//   - a rectangle as "l,t,r,b", a point as "x,y", a list of rectangles
//     joined with ";", a vertex element as "stream,offset,type,method,
//     usage,index";
//   - a creation ends with " -> #<id>", a failed call with
//     " -> 0x<8 upper-case hex digits>".
// Examples: "SetRenderState 20 6", "SetTexture 0 #5", "Present - - 0 -".
//
// Threads. Creation, locking and release of resources are safe from any
// thread (loaders). State, draw, copy and present calls belong to the one
// thread that holds the program's render lock; a debug build asserts when
// two threads are inside them at once.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pf/com.h"
#include "pf/result.h"
#include "pf/wnd.h"

namespace pf::gfx {

namespace internal {
struct DeviceCore;
struct DeviceImpl;
struct Image;
struct Volume;
}  // namespace internal

// --- 1. Numbers ---

inline constexpr uint32_t kSdkVersion = 32;

// Formats (the closed list; DXT as FOURCC).
inline constexpr uint32_t kFmtUnknown = 0;
inline constexpr uint32_t kFmtA8R8G8B8 = 21;
inline constexpr uint32_t kFmtX8R8G8B8 = 22;
inline constexpr uint32_t kFmtR5G6B5 = 23;
inline constexpr uint32_t kFmtA1R5G5B5 = 25;
inline constexpr uint32_t kFmtA4R4G4B4 = 26;
inline constexpr uint32_t kFmtA8 = 28;
inline constexpr uint32_t kFmtA2B10G10R10 = 31;
inline constexpr uint32_t kFmtA8B8G8R8 = 32;
inline constexpr uint32_t kFmtG16R16 = 34;
inline constexpr uint32_t kFmtA16B16G16R16 = 36;
inline constexpr uint32_t kFmtD24S8 = 75;
inline constexpr uint32_t kFmtD16 = 80;
inline constexpr uint32_t kFmtD24FS8 = 83;
inline constexpr uint32_t kFmtVertexData = 100;
inline constexpr uint32_t kFmtIndex16 = 101;
inline constexpr uint32_t kFmtIndex32 = 102;
inline constexpr uint32_t kFmtA16B16G16R16F = 113;
inline constexpr uint32_t kFmtR32F = 114;
inline constexpr uint32_t kFmtG32R32F = 115;
inline constexpr uint32_t kFmtA32B32G32R32F = 116;
inline constexpr uint32_t kFmtDxt1 = 0x31545844;  // 'D' 'X' 'T' '1'
inline constexpr uint32_t kFmtDxt3 = 0x33545844;
inline constexpr uint32_t kFmtDxt5 = 0x35545844;

// Pools.
inline constexpr uint32_t kPoolDefault = 0;
inline constexpr uint32_t kPoolManaged = 1;
inline constexpr uint32_t kPoolSystemMem = 2;
inline constexpr uint32_t kPoolScratch = 3;

// Usages, and the query usages of CheckDeviceFormat.
inline constexpr uint32_t kUsageRenderTarget = 0x1;
inline constexpr uint32_t kUsageDepthStencil = 0x2;
inline constexpr uint32_t kUsageWriteOnly = 0x8;
inline constexpr uint32_t kUsageSoftwareProcessing = 0x10;
inline constexpr uint32_t kUsagePoints = 0x40;
inline constexpr uint32_t kUsageDynamic = 0x200;
inline constexpr uint32_t kUsageQuerySrgbRead = 0x10000;
inline constexpr uint32_t kUsageQueryFilter = 0x20000;
inline constexpr uint32_t kUsageQuerySrgbWrite = 0x40000;
inline constexpr uint32_t kUsageQueryPostPixelShaderBlending = 0x80000;

// Lock flags.
inline constexpr uint32_t kLockReadOnly = 0x10;
inline constexpr uint32_t kLockNoSysLock = 0x800;
inline constexpr uint32_t kLockNoOverwrite = 0x1000;
inline constexpr uint32_t kLockDiscard = 0x2000;
inline constexpr uint32_t kLockDoNotWait = 0x4000;
inline constexpr uint32_t kLockNoDirtyUpdate = 0x8000;

// Resource types.
inline constexpr uint32_t kRtypeSurface = 1;
inline constexpr uint32_t kRtypeVolume = 2;
inline constexpr uint32_t kRtypeTexture = 3;
inline constexpr uint32_t kRtypeVolumeTexture = 4;
inline constexpr uint32_t kRtypeCubeTexture = 5;
inline constexpr uint32_t kRtypeVertexBuffer = 6;
inline constexpr uint32_t kRtypeIndexBuffer = 7;

// Primitive types.
inline constexpr uint32_t kPtPointList = 1;
inline constexpr uint32_t kPtLineList = 2;
inline constexpr uint32_t kPtLineStrip = 3;
inline constexpr uint32_t kPtTriangleList = 4;
inline constexpr uint32_t kPtTriangleStrip = 5;
inline constexpr uint32_t kPtTriangleFan = 6;

// Multisample types accepted: none, 2 and 4 samples.
inline constexpr uint32_t kMultisampleNone = 0;
inline constexpr uint32_t kMultisample2 = 2;
inline constexpr uint32_t kMultisample4 = 4;

// Device types, creation flags, swap effects.
inline constexpr uint32_t kDevTypeHal = 1;
inline constexpr uint32_t kDevTypeRef = 2;
inline constexpr uint32_t kCreateMultithreaded = 0x4;
inline constexpr uint32_t kCreateSoftwareVertexProcessing = 0x20;
inline constexpr uint32_t kCreateHardwareVertexProcessing = 0x40;
inline constexpr uint32_t kCreateMixedVertexProcessing = 0x80;
inline constexpr uint32_t kSwapEffectDiscard = 1;
inline constexpr uint32_t kSwapEffectFlip = 2;
inline constexpr uint32_t kSwapEffectCopy = 3;
inline constexpr uint32_t kBackBuffersMax = 3;

// Present parameters: intervals and flags.
inline constexpr uint32_t kPresentIntervalDefault = 0;
inline constexpr uint32_t kPresentIntervalOne = 0x1;
inline constexpr uint32_t kPresentIntervalTwo = 0x2;
inline constexpr uint32_t kPresentIntervalThree = 0x4;
inline constexpr uint32_t kPresentIntervalFour = 0x8;
inline constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;
inline constexpr uint32_t kPresentFlagLockableBackBuffer = 0x1;
inline constexpr uint32_t kPresentFlagDiscardDepthStencil = 0x2;
inline constexpr uint32_t kPresentFlagDeviceClip = 0x4;
inline constexpr uint32_t kPresentFlagVideo = 0x10;

// Clear flags.
inline constexpr uint32_t kClearTarget = 0x1;
inline constexpr uint32_t kClearZBuffer = 0x2;
inline constexpr uint32_t kClearStencil = 0x4;

// Render states (the accepted list is in the device's comment).
inline constexpr uint32_t kRsZEnable = 7;
inline constexpr uint32_t kRsFillMode = 8;
inline constexpr uint32_t kRsShadeMode = 9;
inline constexpr uint32_t kRsZWriteEnable = 14;
inline constexpr uint32_t kRsAlphaTestEnable = 15;
inline constexpr uint32_t kRsSrcBlend = 19;
inline constexpr uint32_t kRsDestBlend = 20;
inline constexpr uint32_t kRsCullMode = 22;
inline constexpr uint32_t kRsZFunc = 23;
inline constexpr uint32_t kRsAlphaRef = 24;
inline constexpr uint32_t kRsAlphaFunc = 25;
inline constexpr uint32_t kRsDitherEnable = 26;
inline constexpr uint32_t kRsAlphaBlendEnable = 27;
inline constexpr uint32_t kRsFogEnable = 28;
inline constexpr uint32_t kRsFogTableMode = 35;
inline constexpr uint32_t kRsStencilEnable = 52;
inline constexpr uint32_t kRsStencilFail = 53;
inline constexpr uint32_t kRsStencilZFail = 54;
inline constexpr uint32_t kRsStencilPass = 55;
inline constexpr uint32_t kRsStencilFunc = 56;
inline constexpr uint32_t kRsStencilRef = 57;
inline constexpr uint32_t kRsStencilMask = 58;
inline constexpr uint32_t kRsStencilWriteMask = 59;
inline constexpr uint32_t kRsTextureFactor = 60;
inline constexpr uint32_t kRsLighting = 137;
inline constexpr uint32_t kRsColorVertex = 141;
inline constexpr uint32_t kRsVertexBlend = 151;
inline constexpr uint32_t kRsClipPlaneEnable = 152;
inline constexpr uint32_t kRsPointSize = 154;
inline constexpr uint32_t kRsPointSpriteEnable = 156;
inline constexpr uint32_t kRsMultisampleAntialias = 161;
inline constexpr uint32_t kRsIndexedVertexBlendEnable = 167;
inline constexpr uint32_t kRsColorWriteEnable = 168;
inline constexpr uint32_t kRsBlendOp = 171;
inline constexpr uint32_t kRsScissorTestEnable = 174;
inline constexpr uint32_t kRsSlopeScaleDepthBias = 175;
inline constexpr uint32_t kRsColorWriteEnable1 = 190;
inline constexpr uint32_t kRsColorWriteEnable2 = 191;
inline constexpr uint32_t kRsColorWriteEnable3 = 192;
inline constexpr uint32_t kRsBlendFactor = 193;
inline constexpr uint32_t kRsSrgbWriteEnable = 194;
inline constexpr uint32_t kRsDepthBias = 195;
inline constexpr uint32_t kRsSeparateAlphaBlendEnable = 206;
inline constexpr uint32_t kRsSrcBlendAlpha = 207;
inline constexpr uint32_t kRsDestBlendAlpha = 208;
inline constexpr uint32_t kRsBlendOpAlpha = 209;
inline constexpr uint32_t kRenderStateCount = 210;

// Sampler states.
inline constexpr uint32_t kSampAddressU = 1;
inline constexpr uint32_t kSampAddressV = 2;
inline constexpr uint32_t kSampAddressW = 3;
inline constexpr uint32_t kSampBorderColor = 4;
inline constexpr uint32_t kSampMagFilter = 5;
inline constexpr uint32_t kSampMinFilter = 6;
inline constexpr uint32_t kSampMipFilter = 7;
inline constexpr uint32_t kSampMipMapLodBias = 8;
inline constexpr uint32_t kSampMaxMipLevel = 9;
inline constexpr uint32_t kSampMaxAnisotropy = 10;
inline constexpr uint32_t kSampSrgbTexture = 11;
inline constexpr uint32_t kSamplerStateCount = 12;
inline constexpr uint32_t kSamplerCount = 16;

// Texture stage states (stages 0-2).
inline constexpr uint32_t kTssColorOp = 1;
inline constexpr uint32_t kTssColorArg1 = 2;
inline constexpr uint32_t kTssColorArg2 = 3;
inline constexpr uint32_t kTssAlphaOp = 4;
inline constexpr uint32_t kTssAlphaArg1 = 5;
inline constexpr uint32_t kTssAlphaArg2 = 6;
inline constexpr uint32_t kTssTexCoordIndex = 11;
inline constexpr uint32_t kTssTextureTransformFlags = 24;
inline constexpr uint32_t kTssColorArg0 = 26;
inline constexpr uint32_t kTssAlphaArg0 = 27;
inline constexpr uint32_t kTssResultArg = 28;
inline constexpr uint32_t kTssConstant = 32;
inline constexpr uint32_t kTextureStageStateCount = 33;
inline constexpr uint32_t kTextureStageCount = 3;

// Texture operations, arguments and argument modifiers.
inline constexpr uint32_t kTopDisable = 1;
inline constexpr uint32_t kTopSelectArg1 = 2;
inline constexpr uint32_t kTopSelectArg2 = 3;
inline constexpr uint32_t kTopModulate = 4;
inline constexpr uint32_t kTopModulate2x = 5;
inline constexpr uint32_t kTopModulate4x = 6;
inline constexpr uint32_t kTopAdd = 7;
inline constexpr uint32_t kTopAddSigned = 8;
inline constexpr uint32_t kTopAddSigned2x = 9;
inline constexpr uint32_t kTopSubtract = 10;
inline constexpr uint32_t kTopAddSmooth = 11;
inline constexpr uint32_t kTopLerp = 26;
inline constexpr uint32_t kTaDiffuse = 0;
inline constexpr uint32_t kTaCurrent = 1;
inline constexpr uint32_t kTaTexture = 2;
inline constexpr uint32_t kTaTFactor = 3;
inline constexpr uint32_t kTaSpecular = 4;
inline constexpr uint32_t kTaTemp = 5;
inline constexpr uint32_t kTaConstant = 6;
inline constexpr uint32_t kTaSelectMask = 0xF;
inline constexpr uint32_t kTaComplement = 0x10;
inline constexpr uint32_t kTaAlphaReplicate = 0x20;

// Cull modes and the solid fill mode.
inline constexpr uint32_t kCullNone = 1;
inline constexpr uint32_t kCullClockwise = 2;
inline constexpr uint32_t kCullCounterClockwise = 3;
inline constexpr uint32_t kFillSolid = 3;

// Transforms.
inline constexpr uint32_t kTsView = 2;
inline constexpr uint32_t kTsProjection = 3;
inline constexpr uint32_t kTsTexture0 = 16;  // .. 23
inline constexpr uint32_t kTsWorld = 256;    // .. 259: the blend matrices

// Stream frequencies.
inline constexpr uint32_t kStreamSourceIndexedData = 0x40000000u;
inline constexpr uint32_t kStreamSourceInstanceData = 0x80000000u;
inline constexpr uint32_t kStreamCount = 16;
inline constexpr uint32_t kMaxStreamStride = 508;

// Cube faces 0..5 (+X, -X, +Y, -Y, +Z, -Z).
inline constexpr uint32_t kCubeFaceCount = 6;

// Texture filters (StretchRect, sampler filters).
inline constexpr uint32_t kTexfNone = 0;
inline constexpr uint32_t kTexfPoint = 1;
inline constexpr uint32_t kTexfLinear = 2;
inline constexpr uint32_t kTexfAnisotropic = 3;

// Back-buffer type; gamma ramp flags.
inline constexpr uint32_t kBackBufferTypeMono = 0;
inline constexpr uint32_t kSgrNoCalibration = 0;
inline constexpr uint32_t kSgrCalibrate = 1;

// Vertex declarations.
inline constexpr uint8_t kDeclTypeFloat1 = 0;
inline constexpr uint8_t kDeclTypeFloat2 = 1;
inline constexpr uint8_t kDeclTypeFloat3 = 2;
inline constexpr uint8_t kDeclTypeFloat4 = 3;
inline constexpr uint8_t kDeclTypeColor = 4;
inline constexpr uint8_t kDeclTypeUByte4 = 5;
inline constexpr uint8_t kDeclTypeShort2 = 6;
inline constexpr uint8_t kDeclTypeShort4 = 7;
inline constexpr uint8_t kDeclTypeUByte4N = 8;
inline constexpr uint8_t kDeclTypeFloat16x2 = 15;
inline constexpr uint8_t kDeclTypeFloat16x4 = 16;
inline constexpr uint8_t kDeclTypeUnused = 17;
inline constexpr uint8_t kDeclUsagePosition = 0;
inline constexpr uint8_t kDeclUsageBlendWeight = 1;
inline constexpr uint8_t kDeclUsageBlendIndices = 2;
inline constexpr uint8_t kDeclUsageNormal = 3;
inline constexpr uint8_t kDeclUsageTexCoord = 5;
inline constexpr uint8_t kDeclUsagePositionT = 9;
inline constexpr uint8_t kDeclUsageColor = 10;
inline constexpr uint8_t kDeclUsageSample = 13;
inline constexpr uint16_t kDeclEndStream = 0xFF;
inline constexpr uint32_t kMaxDeclElements = 64;  // without the end marker

// Shader register files of the device.
inline constexpr uint32_t kVertexShaderFloatRegisters = 256;
inline constexpr uint32_t kPixelShaderFloatRegisters = 224;
inline constexpr uint32_t kShaderIntRegisters = 16;
inline constexpr uint32_t kShaderBoolRegisters = 16;

inline constexpr uint32_t kMaxRenderTargets = 4;
inline constexpr uint32_t kMaxClipPlanes = 6;

// --- 2. Records ---

using Rect = wnd::Rect;

struct Point {
  int32_t x = 0, y = 0;
};

// m[row][column]; row vectors, so row 3 is the translation.
struct Matrix {
  float m[4][4];
};
static_assert(sizeof(Matrix) == 64);

struct DisplayMode {
  uint32_t width = 0, height = 0, refreshRate = 0, format = kFmtUnknown;
};

struct PresentParams {
  uint32_t backBufferWidth = 0;   // 0 in a window: the window's client size
  uint32_t backBufferHeight = 0;
  uint32_t backBufferFormat = kFmtUnknown;  // unknown in a window: the desktop's
  uint32_t backBufferCount = 0;   // 0 means 1
  uint32_t multiSampleType = kMultisampleNone;
  uint32_t multiSampleQuality = 0;
  uint32_t swapEffect = kSwapEffectDiscard;
  wnd::HWnd deviceWindow;         // null: the focus window
  bool windowed = true;
  bool enableAutoDepthStencil = false;
  uint32_t autoDepthStencilFormat = kFmtUnknown;
  uint32_t flags = 0;
  uint32_t fullScreenRefreshRateInHz = 0;
  uint32_t presentationInterval = kPresentIntervalDefault;
};

struct VertexShaderCaps2 {
  uint32_t caps;
  int32_t dynamicFlowControlDepth, numTemps, staticFlowControlDepth;
};
struct PixelShaderCaps2 {
  uint32_t caps;
  int32_t dynamicFlowControlDepth, numTemps, staticFlowControlDepth, numInstructionSlots;
};

// The public D3DCAPS9 layout, field for field (callers keep a copy of the
// record).
struct Caps {
  uint32_t deviceType, adapterOrdinal;
  uint32_t caps, caps2, caps3, presentationIntervals;
  uint32_t cursorCaps, devCaps;
  uint32_t primitiveMiscCaps, rasterCaps, zCmpCaps, srcBlendCaps, destBlendCaps, alphaCmpCaps,
      shadeCaps, textureCaps, textureFilterCaps, cubeTextureFilterCaps,
      volumeTextureFilterCaps, textureAddressCaps, volumeTextureAddressCaps;
  uint32_t lineCaps;
  uint32_t maxTextureWidth, maxTextureHeight, maxVolumeExtent;
  uint32_t maxTextureRepeat, maxTextureAspectRatio, maxAnisotropy;
  float maxVertexW;
  float guardBandLeft, guardBandTop, guardBandRight, guardBandBottom;
  float extentsAdjust;
  uint32_t stencilCaps;
  uint32_t fvfCaps, textureOpCaps, maxTextureBlendStages, maxSimultaneousTextures;
  uint32_t vertexProcessingCaps, maxActiveLights, maxUserClipPlanes, maxVertexBlendMatrices,
      maxVertexBlendMatrixIndex;
  float maxPointSize;
  uint32_t maxPrimitiveCount, maxVertexIndex, maxStreams, maxStreamStride;
  uint32_t vertexShaderVersion, maxVertexShaderConst;
  uint32_t pixelShaderVersion;
  float pixelShader1xMaxValue;
  uint32_t devCaps2;
  float maxNpatchTessellationLevel;
  uint32_t reserved5;
  uint32_t masterAdapterOrdinal, adapterOrdinalInGroup, numberOfAdaptersInGroup;
  uint32_t declTypes, numSimultaneousRTs, stretchRectFilterCaps;
  VertexShaderCaps2 vs20Caps;
  PixelShaderCaps2 ps20Caps;
  uint32_t vertexTextureFilterCaps, maxVShaderInstructionsExecuted,
      maxPShaderInstructionsExecuted, maxVertexShader30InstructionSlots,
      maxPixelShader30InstructionSlots;
};
static_assert(sizeof(Caps) == 304);
static_assert(offsetof(Caps, maxAnisotropy) == 0x6C);
static_assert(offsetof(Caps, maxVertexBlendMatrices) == 0xA8);
static_assert(offsetof(Caps, numSimultaneousRTs) == 0xF0);

// Caps bits the program reads.
inline constexpr uint32_t kPmiscCapsIndependentWriteMasks = 1u << 14;
inline constexpr uint32_t kPmiscCapsSeparateAlphaBlend = 1u << 17;
inline constexpr uint32_t kPtextureCapsPow2 = 0x2;
inline constexpr uint32_t kPtextureCapsNonPow2Conditional = 0x100;
inline constexpr uint32_t kPtfilterCapsMinfAnisotropic = 0x400;
inline constexpr uint32_t kPtfilterCapsMagfAnisotropic = 0x4000000;
inline constexpr uint32_t kDevCapsHwTransformAndLight = 0x10000;

struct SurfaceDesc {
  uint32_t format = 0, type = 0, usage = 0, pool = 0;
  uint32_t multiSampleType = 0, multiSampleQuality = 0;
  uint32_t width = 0, height = 0;
};

struct VolumeDesc {
  uint32_t format = 0, type = 0, usage = 0, pool = 0;
  uint32_t width = 0, height = 0, depth = 0;
};

struct VertexBufferDesc {
  uint32_t format = 0, type = 0, usage = 0, pool = 0, size = 0, fvf = 0;
};

struct IndexBufferDesc {
  uint32_t format = 0, type = 0, usage = 0, pool = 0, size = 0;
};

struct LockedRect {
  int32_t pitch = 0;
  void* bits = nullptr;
};

struct Box {
  uint32_t left = 0, top = 0, right = 0, bottom = 0, front = 0, back = 0;
};

struct LockedBox {
  int32_t rowPitch = 0, slicePitch = 0;
  void* bits = nullptr;
};

struct Viewport {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0.0f, maxZ = 1.0f;
};

struct VertexElement {
  uint16_t stream;
  uint16_t offset;
  uint8_t type;
  uint8_t method;
  uint8_t usage;
  uint8_t usageIndex;
};
static_assert(sizeof(VertexElement) == 8);
inline constexpr VertexElement kDeclEnd = {kDeclEndStream, 0, kDeclTypeUnused, 0, 0, 0};

struct GammaRamp {
  uint16_t red[256], green[256], blue[256];
};
static_assert(sizeof(GammaRamp) == 1536);

// --- 3. Objects ---

class CDevice9;

// What every object a device makes carries: its id in the trace and the
// device bookkeeping it outlives the device with.
class CDeviceChild9 : public com::CUnknown {
 public:
  uint32_t Id() const { return id_; }

 protected:
  explicit CDeviceChild9(std::shared_ptr<internal::DeviceCore> core);
  ~CDeviceChild9() override;

  std::shared_ptr<internal::DeviceCore> core_;

 private:
  uint32_t id_;
};

// Surfaces, textures and buffers. Default-pool resources made by the
// caller are counted for the reset rule.
class CResource9 : public CDeviceChild9 {
 public:
  uint32_t GetType() const { return type_; }
  uint32_t Usage() const { return usage_; }
  uint32_t Pool() const { return pool_; }

 protected:
  CResource9(std::shared_ptr<internal::DeviceCore> core, uint32_t type, uint32_t usage,
             uint32_t pool, bool deviceOwned);
  ~CResource9() override;

 private:
  uint32_t type_, usage_, pool_;
  bool counted_;
};

class CSurface9 final : public CResource9 {
 public:
  HResult GetDesc(SurfaceDesc* desc) const;
  // `rect` null locks the whole surface. Flags: read-only, discard
  // (dynamic textures only), no-syslock, do-not-wait, no-dirty-update.
  HResult LockRect(LockedRect* locked, const Rect* rect, uint32_t flags);
  HResult UnlockRect();

  // Not Direct3D's: the storage, for the device and its backends.
  internal::Image& Pixels() const { return *image_; }
  uint32_t MultiSampleType() const { return multiSample_; }
  bool Lockable() const { return lockable_; }

  struct Init {
    uint32_t usage = 0, pool = kPoolDefault;
    uint32_t multiSample = kMultisampleNone, quality = 0;
    bool lockable = true;
    bool dynamic = false;      // a dynamic texture's level: discard locks allowed
    bool deviceOwned = false;  // back buffers and the automatic depth surface
  };
  CSurface9(std::shared_ptr<internal::DeviceCore> core, std::shared_ptr<internal::Image> image,
            const Init& init);

 private:
  ~CSurface9() override;

  std::shared_ptr<internal::Image> image_;
  uint32_t multiSample_, quality_;
  bool lockable_, dynamic_;
  std::atomic<bool> locked_{false};
};

// Textures of every kind (SetTexture takes this base).
class CBaseTexture9 : public CResource9 {
 public:
  uint32_t GetLevelCount() const { return levels_; }

 protected:
  CBaseTexture9(std::shared_ptr<internal::DeviceCore> core, uint32_t type, uint32_t usage,
                uint32_t pool, uint32_t levels);

  uint32_t levels_;
};

class CTexture9 final : public CBaseTexture9 {
 public:
  HResult GetLevelDesc(uint32_t level, SurfaceDesc* desc) const;
  // The level's surface with one more reference.
  HResult GetSurfaceLevel(uint32_t level, CSurface9** surface);
  HResult LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
  HResult UnlockRect(uint32_t level);

  // Not Direct3D's: the level's surface (no reference taken), null when out of range.
  CSurface9* Level(uint32_t level) const;

  // Takes over the level surfaces' references.
  CTexture9(std::shared_ptr<internal::DeviceCore> core, uint32_t usage, uint32_t pool,
            std::vector<CSurface9*> levels);

 private:
  ~CTexture9() override;
  std::vector<CSurface9*> surfaces_;
};

class CCubeTexture9 final : public CBaseTexture9 {
 public:
  HResult GetLevelDesc(uint32_t level, SurfaceDesc* desc) const;
  HResult GetCubeMapSurface(uint32_t face, uint32_t level, CSurface9** surface);
  HResult LockRect(uint32_t face, uint32_t level, LockedRect* locked, const Rect* rect,
                   uint32_t flags);
  HResult UnlockRect(uint32_t face, uint32_t level);

  CSurface9* Face(uint32_t face, uint32_t level) const;

  // Faces in level-major order: level 0 faces 0..5, then level 1, ...
  CCubeTexture9(std::shared_ptr<internal::DeviceCore> core, uint32_t usage, uint32_t pool,
                uint32_t levels, std::vector<CSurface9*> faces);

 private:
  ~CCubeTexture9() override;
  std::vector<CSurface9*> faces_;
};

class CVolumeTexture9 final : public CBaseTexture9 {
 public:
  HResult GetLevelDesc(uint32_t level, VolumeDesc* desc) const;
  // `box` null locks the whole level.
  HResult LockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t flags);
  HResult UnlockBox(uint32_t level);

  internal::Volume* LevelVolume(uint32_t level) const;

  CVolumeTexture9(std::shared_ptr<internal::DeviceCore> core, uint32_t usage, uint32_t pool,
                  std::vector<std::unique_ptr<internal::Volume>> levels);

 private:
  ~CVolumeTexture9() override;
  std::vector<std::unique_ptr<internal::Volume>> volumes_;
};

// Vertex and index buffers: plain bytes with counted locks. Discard and
// no-overwrite locks need a dynamic buffer; a discard leaves the old bytes
// behind as 0xDD (the memory a renamed buffer would hand out holds
// anything), a no-overwrite keeps them.
class CBuffer9 : public CResource9 {
 public:
  // `bytes` 0 locks from `offset` to the end.
  HResult Lock(uint32_t offset, uint32_t bytes, void** data, uint32_t flags);
  HResult Unlock();

  const uint8_t* Data() const { return data_.get(); }
  uint32_t Size() const { return size_; }

 protected:
  CBuffer9(std::shared_ptr<internal::DeviceCore> core, uint32_t type, uint32_t usage,
           uint32_t pool, std::unique_ptr<uint8_t[]> data, uint32_t size);

 private:
  std::unique_ptr<uint8_t[]> data_;
  uint32_t size_;
  std::atomic<uint32_t> locks_{0};
};

class CVertexBuffer9 final : public CBuffer9 {
 public:
  HResult GetDesc(VertexBufferDesc* desc) const;

  CVertexBuffer9(std::shared_ptr<internal::DeviceCore> core, uint32_t usage, uint32_t pool,
                 uint32_t fvf, std::unique_ptr<uint8_t[]> data, uint32_t size);

 private:
  ~CVertexBuffer9() override = default;
  uint32_t fvf_;
};

class CIndexBuffer9 final : public CBuffer9 {
 public:
  HResult GetDesc(IndexBufferDesc* desc) const;
  uint32_t Format() const { return format_; }
  uint32_t IndexSize() const { return format_ == kFmtIndex32 ? 4 : 2; }

  CIndexBuffer9(std::shared_ptr<internal::DeviceCore> core, uint32_t usage, uint32_t pool,
                uint32_t format, std::unique_ptr<uint8_t[]> data, uint32_t size);

 private:
  ~CIndexBuffer9() override = default;
  uint32_t format_;
};

class CVertexDecl9 final : public CDeviceChild9 {
 public:
  // Copies the elements and the end marker; `count` in: room, out: the
  // number with the end marker. Null `elements` only asks the count.
  HResult GetDeclaration(VertexElement* elements, uint32_t* count) const;
  const std::vector<VertexElement>& Elements() const { return elements_; }  // no end marker

  CVertexDecl9(std::shared_ptr<internal::DeviceCore> core, std::vector<VertexElement> elements);

 private:
  ~CVertexDecl9() override = default;
  std::vector<VertexElement> elements_;
};

// A shader keeps its blob; the parts the layer reads are taken out once.
class CShader9 : public CDeviceChild9 {
 public:
  // `bytes` in: room, out: the blob size. Null `data` only asks the size.
  HResult GetFunction(void* data, uint32_t* bytes) const;
  uint32_t Version() const { return version_; }
  // The 'GLSL' comment's source and the 'PFRS' reference program's name;
  // empty when the blob has none.
  const std::string& Glsl() const { return glsl_; }
  const std::string& ReferenceProgram() const { return referenceProgram_; }

  CShader9(std::shared_ptr<internal::DeviceCore> core, std::vector<uint8_t> blob,
           uint32_t version, std::string glsl, std::string referenceProgram);

 private:
  std::vector<uint8_t> blob_;
  uint32_t version_;
  std::string glsl_, referenceProgram_;
};

class CVertexShader9 final : public CShader9 {
 public:
  using CShader9::CShader9;

 private:
  ~CVertexShader9() override = default;
};

class CPixelShader9 final : public CShader9 {
 public:
  using CShader9::CShader9;

 private:
  ~CPixelShader9() override = default;
};

// --- 4. The device ---

class CD3D9;

// Accepted states. Render states: 7-9, 14, 15, 19, 20, 22-28, 35, 52-60,
// 137, 141, 151, 152, 154, 156, 161, 167, 168, 171, 174, 175, 190-195,
// 206-209. Sampler states 1-11 of samplers 0-15; texture stage states of
// stages 0-2; transforms view, projection, texture 0-7 and world 0-3;
// streams 0-15; clip planes 0-5; render targets 0-3. Anything else is
// refused with D3DERR_INVALIDCALL and changes nothing.
class CDevice9 final : public com::CUnknown {
 public:
  // The Direct3D object that made the device, with one more reference.
  HResult GetDirect3D(CD3D9** d3d);
  HResult GetDeviceCaps(Caps* caps) const;
  HResult GetDisplayMode(uint32_t swapChain, DisplayMode* mode) const;

  // Device loss. TestCooperativeLevel: S_OK, D3DERR_DEVICELOST (lost, not
  // yet resettable) or D3DERR_DEVICENOTRESET. Reset: the present
  // parameters are completed as in CreateDevice; every binding goes back to
  // its default; the back buffers are new objects.
  HResult TestCooperativeLevel();
  HResult Reset(PresentParams* params);
  // An empty source rectangle (left == right) presents nothing and still
  // closes the frame. D3DERR_DEVICELOST while the device is lost.
  HResult Present(const Rect* source, const Rect* dest, wnd::HWnd window, const void* dirtyRegion);
  HResult GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, CSurface9** surface);
  HResult SetGammaRamp(uint32_t swapChain, uint32_t flags, const GammaRamp* ramp);
  // The device cursor's previous visibility.
  bool ShowCursor(bool show);

  // Resources. `sharedHandle` must be null.
  HResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                        uint32_t format, uint32_t pool, CTexture9** texture,
                        void* sharedHandle = nullptr);
  HResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                            uint32_t pool, CCubeTexture9** texture, void* sharedHandle = nullptr);
  HResult CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                              uint32_t usage, uint32_t format, uint32_t pool,
                              CVolumeTexture9** texture, void* sharedHandle = nullptr);
  HResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                             CVertexBuffer9** buffer, void* sharedHandle = nullptr);
  HResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                            CIndexBuffer9** buffer, void* sharedHandle = nullptr);
  HResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format,
                             uint32_t multiSample, uint32_t quality, bool lockable,
                             CSurface9** surface, void* sharedHandle = nullptr);
  HResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                    uint32_t multiSample, uint32_t quality, bool discard,
                                    CSurface9** surface, void* sharedHandle = nullptr);
  HResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                      uint32_t pool, CSurface9** surface,
                                      void* sharedHandle = nullptr);
  // Elements up to the end marker; at most kMaxDeclElements before it.
  HResult CreateVertexDeclaration(const VertexElement* elements, CVertexDecl9** decl);
  // The blob and its size: the size bounds every read of it.
  HResult CreateVertexShader(const void* blob, size_t bytes, CVertexShader9** shader);
  HResult CreatePixelShader(const void* blob, size_t bytes, CPixelShader9** shader);

  // Frame.
  HResult BeginScene();
  HResult EndScene();
  HResult Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                uint32_t stencil);

  // State.
  HResult SetRenderState(uint32_t state, uint32_t value);
  HResult SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value);
  HResult SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
  HResult SetTexture(uint32_t sampler, CBaseTexture9* texture);
  HResult SetTransform(uint32_t transform, const Matrix* matrix);
  HResult SetStreamSource(uint32_t stream, CVertexBuffer9* buffer, uint32_t offset,
                          uint32_t stride);
  HResult SetStreamSourceFreq(uint32_t stream, uint32_t setting);
  HResult SetIndices(CIndexBuffer9* buffer);
  HResult SetVertexDeclaration(CVertexDecl9* decl);
  HResult SetVertexShader(CVertexShader9* shader);
  HResult SetPixelShader(CPixelShader9* shader);
  // Counts are registers: float4, int4 or one BOOL each.
  HResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
  HResult SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
  HResult SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
  HResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
  HResult SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
  HResult SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
  // Must lie inside render target 0.
  HResult SetViewport(const Viewport* viewport);
  HResult SetScissorRect(const Rect* rect);
  HResult SetClipPlane(uint32_t index, const float* plane);
  // Target 0 cannot be null; a new target 0 resets the viewport to its size.
  HResult SetRenderTarget(uint32_t index, CSurface9* surface);
  HResult SetDepthStencilSurface(CSurface9* surface);
  // Only a device made with software or mixed vertex processing may switch
  // it on; only a mixed one may switch it off.
  HResult SetSoftwareVertexProcessing(bool software);

  // Draws (inside a scene, with a declaration and its streams bound and
  // the ranges inside the buffers).
  HResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitives);
  HResult DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex,
                               uint32_t vertices, uint32_t startIndex, uint32_t primitives);

  // Copies. StretchRect: between default-pool surfaces (point or linear
  // filter); an unscaled copy of one format moves bytes. GetRenderTargetData:
  // a render target into a system-memory surface of its size and format.
  // UpdateSurface: a system-memory surface into a default-pool one.
  HResult StretchRect(CSurface9* source, const Rect* sourceRect, CSurface9* dest,
                      const Rect* destRect, uint32_t filter);
  HResult GetRenderTargetData(CSurface9* renderTarget, CSurface9* dest);
  HResult UpdateSurface(CSurface9* source, const Rect* sourceRect, CSurface9* dest,
                        const Point* destPoint);

  // Not Direct3D's: what the backends read.
  internal::DeviceImpl& Impl() const { return *impl_; }

  explicit CDevice9(std::unique_ptr<internal::DeviceImpl> impl);

 private:
  ~CDevice9() override;
  std::unique_ptr<internal::DeviceImpl> impl_;
};

// --- 5. The Direct3D object ---

// One adapter (0), the HAL device type. The adapter's current mode is the
// desktop (pf::wnd::GetDesktopSize) in X8R8G8B8 at 60 Hz; its mode list holds
// the common monitor sizes that fit the desktop, unless the test kit
// replaced it.
class CD3D9 final : public com::CUnknown {
 public:
  // There is no Ex object: always E_NOINTERFACE, *out null.
  HResult QueryEx(void** out);

  uint32_t GetAdapterCount() const { return 1; }
  HResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) const;
  // Modes of one format; only X8R8G8B8 has any.
  uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) const;
  HResult EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index,
                           DisplayMode* mode) const;
  // S_OK, D3DERR_NOTAVAILABLE for a combination the device lacks, or
  // D3DERR_INVALIDCALL for arguments outside the list (usages other than
  // render target, depth, dynamic and the sRGB, filter and blending queries).
  HResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                            uint32_t usage, uint32_t resourceType, uint32_t format) const;
  HResult CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t format,
                                     bool windowed, uint32_t multiSample,
                                     uint32_t* qualityLevels) const;
  HResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* caps) const;
  // Behaviour flags: hardware (0x40), software (0x20) or mixed (0x80)
  // vertex processing, optionally multithreaded (0x04); nothing else. A
  // mixed device starts with hardware processing.
  HResult CreateDevice(uint32_t adapter, uint32_t deviceType, wnd::HWnd focusWindow,
                       uint32_t behaviourFlags, PresentParams* params, CDevice9** device);

  CD3D9() = default;

 private:
  ~CD3D9() override = default;
};

// Null unless `sdkVersion` is kSdkVersion.
CD3D9* Direct3DCreate9(uint32_t sdkVersion);

}  // namespace pf::gfx
