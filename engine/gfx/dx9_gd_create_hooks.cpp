// The plain set of resource-creation hooks: Direct3D 9 without the Ex
// interface, where static resources live in the managed pool. The user word
// of every hook is the graphics device.

#include "engine/gfx/dx9_gd_create_hooks.h"

#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_vertex_stream.h"

namespace hxgl {

namespace {

namespace g = pf::gfx;

// The usage is a field inside kind, so it is masked out before the comparison; other bits, such as
// software processing, may be set without changing the answer.
bool DynamicKind(uint32_t kind) { return (kind & kStreamUsageMask) == kStreamUsageDynamic; }
uint32_t SoftwareUsage(uint32_t kind) {
  return (kind & kStreamSoftwareProcessing) != 0 ? g::kUsageSoftwareProcessing : 0;
}
constexpr uint32_t kDynamicWriteOnly = g::kUsageDynamic | g::kUsageWriteOnly;

CDX9GraphicsDevice* DeviceOf(uintptr_t user) {
  return reinterpret_cast<CDX9GraphicsDevice*>(user);
}

// Direct3D 9 does not allow dynamic usage in the managed pool, so dynamic buffers go to the
// default pool and must be released before a device reset, while managed ones survive it. The
// upper 16 bits of kind are passed as the buffer's vertex format (FVF) argument, so kind
// 0x01120000 would pass 0x0112.
int32_t CreateVertexBufferPlain(g::CVertexBuffer9** out, g::CDevice9* device, uint32_t length,
                                uint32_t kind, uintptr_t) {
  const bool dynamic = DynamicKind(kind);
  const uint32_t usage = (dynamic ? kDynamicWriteOnly : 0) | SoftwareUsage(kind);
  return device->CreateVertexBuffer(length, usage, kind >> 16,
                                    dynamic ? g::kPoolDefault : g::kPoolManaged, out);
}

// Chooses pool and usage by the same rule as the vertex buffer hook, but the element format comes
// from its own code through IndexFormatCodeToD3D rather than from the upper bits of kind.
int32_t CreateIndexBufferPlain(g::CIndexBuffer9** out, g::CDevice9* device, uint32_t length,
                               uint32_t formatCode, uint32_t kind, uintptr_t) {
  const bool dynamic = DynamicKind(kind);
  const uint32_t usage =
      g::kUsagePoints | (dynamic ? kDynamicWriteOnly : 0) | SoftwareUsage(kind);
  return device->CreateIndexBuffer(length, usage, IndexFormatCodeToD3D(formatCode),
                                   dynamic ? g::kPoolDefault : g::kPoolManaged, out);
}

int32_t CreateSurfacePlain(g::CSurface9** out, g::CDevice9* device, uint32_t width,
                           uint32_t height, uint32_t formatCode, uint32_t multisampleCode,
                           uint32_t, uintptr_t) {
  const uint32_t format = TexFormatToD3DFormat(formatCode);
  const uint32_t ms = MultisampleCodeToD3D(multisampleCode);
  // Direct3D 9 creates depth surfaces and colour targets through different calls, so the engine
  // code decides the branch. Format code 5 with multisample code 2, for instance, becomes a D24S8
  // depth surface with four samples. Quality level 0 is used in both cases, and the false argument
  // means no discard for depth and not lockable for colour.
  if (IsDepthTexFormat(formatCode)) {
    return device->CreateDepthStencilSurface(width, height, format, ms, 0, false, out);
  }
  return device->CreateRenderTarget(width, height, format, ms, 0, false, out);
}

// Usage 0 with the managed pool lets the runtime keep a system-memory copy and restore the texture
// after a reset. A levels value of 0 asks Direct3D for the full mip chain.
int32_t CreateTexturePlain(g::CTexture9** out, g::CDevice9* device, uint32_t width,
                           uint32_t height, uint32_t levels, uint32_t formatCode, uintptr_t) {
  return device->CreateTexture(width, height, levels, 0, TexFormatToD3DFormat(formatCode),
                               g::kPoolManaged, out);
}

int32_t CreateCubeTexturePlain(g::CCubeTexture9** out, g::CDevice9* device, uint32_t edge,
                               uint32_t levels, uint32_t formatCode, uintptr_t) {
  return device->CreateCubeTexture(edge, levels, 0, TexFormatToD3DFormat(formatCode),
                                   g::kPoolManaged, out);
}

int32_t CreateVolumeTexturePlain(g::CVolumeTexture9** out, g::CDevice9* device, uint32_t width,
                                 uint32_t height, uint32_t depth, uint32_t levels,
                                 uint32_t formatCode, uintptr_t) {
  return device->CreateVolumeTexture(width, height, depth, levels, 0,
                                     TexFormatToD3DFormat(formatCode), g::kPoolManaged, out);
}

// The usage a render-target texture of `formatCode` asks the adapter for.
uint32_t TargetUsage(uint32_t formatCode, uint32_t srgb) {
  // The sRGB-write bit is a query flag meant for CheckDeviceFormat, not for resource creation.
  // That is why the render-target hooks work out their creation usage separately instead of
  // reusing this value.
  return (IsDepthTexFormat(formatCode) ? g::kUsageDepthStencil : g::kUsageRenderTarget) |
         (srgb == 1 ? g::kUsageQuerySrgbWrite : 0);
}

// Asks the adapter whether the format can serve as a target of this resource type, so that an
// unsupported request fails before any creation call. Codes without a Direct3D format, a null
// owner or an owner without its Direct3D interface give false at once.
bool TargetFormatUsable(CDX9GraphicsDevice* owner, uint32_t formatCode, uint32_t srgb,
                        uint32_t resourceType) {
  const uint32_t format = TexFormatToD3DFormat(formatCode);
  if (format == 0 || owner == nullptr || owner->GetD3D() == nullptr) return false;
  g::DisplayMode adapterMode;
  const uint32_t adapter = owner->AdapterInUse();
  // CheckDeviceFormat needs an adapter format to test against; X8R8G8B8 stands in when the current
  // display mode cannot be read.
  uint32_t adapterFormat = g::kFmtX8R8G8B8;
  if (pf::Succeeded(owner->GetD3D()->GetAdapterDisplayMode(adapter, &adapterMode))) {
    adapterFormat = adapterMode.format;
  }
  return pf::Succeeded(owner->GetD3D()->CheckDeviceFormat(
      adapter, owner->GetCreateParam().deviceType, adapterFormat,
      TargetUsage(formatCode, srgb), resourceType, format));
}

// Returns E_FAIL without touching out when the format check fails; otherwise the device's own
// result is passed on. Direct3D 9 requires render-target and depth-stencil textures to be in the
// default pool, so they must be released before a device reset and created again afterwards.
int32_t CreateRenderTargetTexturePlain(g::CTexture9** out, g::CDevice9* device, uint32_t width,
                                       uint32_t height, uint32_t levels, uint32_t formatCode,
                                       uint32_t, uint32_t srgb, uintptr_t user) {
  if (!TargetFormatUsable(DeviceOf(user), formatCode, srgb, g::kRtypeTexture)) return pf::E_FAIL;
  const uint32_t usage = IsDepthTexFormat(formatCode) ? g::kUsageDepthStencil
                                                      : g::kUsageRenderTarget;
  return device->CreateTexture(width, height, levels, usage, TexFormatToD3DFormat(formatCode),
                               g::kPoolDefault, out);
}

int32_t CreateRenderTargetCubePlain(g::CCubeTexture9** out, g::CDevice9* device, uint32_t edge,
                                    uint32_t levels, uint32_t formatCode, uint32_t,
                                    uint32_t srgb, uintptr_t user) {
  // Support is checked for cube textures specifically, since an adapter may accept a format as a
  // 2D target but not as a cube.
  if (!TargetFormatUsable(DeviceOf(user), formatCode, srgb, g::kRtypeCubeTexture)) {
    return pf::E_FAIL;
  }
  const uint32_t usage = IsDepthTexFormat(formatCode) ? g::kUsageDepthStencil
                                                      : g::kUsageRenderTarget;
  return device->CreateCubeTexture(edge, levels, usage, TexFormatToD3DFormat(formatCode),
                                   g::kPoolDefault, out);
}

int32_t CreateBuffer28Plain(g::CVertexBuffer9** out, g::CDevice9* device, uint32_t,
                            uint32_t count, uint32_t kind, uintptr_t) {
  const bool dynamic = kind == kStreamUsageDynamic;
  // Elements are 28 bytes each, so a count of 100 asks for 2800 bytes. The zero vertex format
  // (FVF) leaves the layout to be described elsewhere.
  return device->CreateVertexBuffer(count * 28, dynamic ? kDynamicWriteOnly : 0, 0,
                                    dynamic ? g::kPoolDefault : g::kPoolManaged, out);
}

}  // namespace

// Index codes are separate from the texture format codes: 1 here means 16-bit indices, whereas
// texture code 1 is A8R8G8B8.
uint32_t IndexFormatCodeToD3D(uint32_t code) {
  if (code == 1) return g::kFmtIndex16;
  if (code == 2) return g::kFmtIndex32;
  return 0;
}

S_DX9_GD_CREATE_HOOKS MakePlainCreateHooks(CDX9GraphicsDevice* device) {
  S_DX9_GD_CREATE_HOOKS hooks;
  hooks.vertexBuffer = &CreateVertexBufferPlain;
  hooks.indexBuffer = &CreateIndexBufferPlain;
  hooks.surface = &CreateSurfacePlain;
  hooks.texture = &CreateTexturePlain;
  hooks.cubeTexture = &CreateCubeTexturePlain;
  hooks.volumeTexture = &CreateVolumeTexturePlain;
  hooks.renderTargetTexture = &CreateRenderTargetTexturePlain;
  hooks.buffer28 = &CreateBuffer28Plain;
  hooks.renderTargetCube = &CreateRenderTargetCubePlain;
  // Every hook gets the same word, but only the two render-target hooks turn it back into a
  // graphics device, to reach the adapter for their format check. The pointer is stored without a
  // reference taken here, so the device has to outlive the use of these hooks.
  for (uintptr_t& word : hooks.user) word = reinterpret_cast<uintptr_t>(device);
  return hooks;
}

}  // namespace hxgl
