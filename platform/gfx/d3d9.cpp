// The Direct3D object: the adapter, its modes and formats, the caps, device
// creation, and the completion of present parameters that Reset shares.
//
//   1. Caps
//   2. Adapter modes
//   3. Present parameters
//   4. The Direct3D object

#include <algorithm>
#include <cmath>

#include "pf/gfx.h"
#include "platform/gfx/device_impl.h"
#include "platform/gfx/formats.h"
#include "platform/gfx/recording_backend.h"

namespace pf::gfx {

namespace internal {

namespace {

// One limit for two things: the texture sizes the caps report and the largest back buffer
// CompletePresentParams accepts. Changing it moves both.
constexpr uint32_t kMaxTextureSize = 8192;
// The rate given to each mode built from the desktop or the size table. A full-screen request must
// ask for this rate, or for 0, to match such a mode.
constexpr uint32_t kRefreshRate = 60;

}  // namespace

// --- 1. Caps ---

Caps AdapterCaps() {
  // The overrides are read afresh on every call, so a changed override shows up in the next caps
  // query. In the numeric overrides used below, 0 means that the normal value stays.
  const CapsOverrides o = Recording().GetCapsOverrides();
  Caps c{};
  c.deviceType = kDevTypeHal;
  c.adapterOrdinal = 0;
  c.caps = 0x20000;        // reads the scan line
  c.caps2 = 0x20120000;    // full-screen gamma, calibrated gamma, dynamic textures
  c.caps3 = 0x320;         // alpha flip/discard, copies to video and system memory
  c.presentationIntervals = kPresentIntervalImmediate | kPresentIntervalOne |
                            kPresentIntervalTwo | kPresentIntervalThree | kPresentIntervalFour;
  c.cursorCaps = 0x1;
  // The transform-and-light bit is added apart from the constant so that the override can withhold
  // it. CreateDevice reads the same override and then refuses pure hardware vertex processing, so
  // the caps and device creation agree.
  c.devCaps = 0x8AFF0 | (o.noHardwareVertexProcessing ? 0 : kDevCapsHwTransformAndLight);
  // The mask is applied last, so an override can also take away the two bits named here.
  c.primitiveMiscCaps = (0x1FCDF2 | kPmiscCapsIndependentWriteMasks | kPmiscCapsSeparateAlphaBlend) &
                        ~o.primitiveMiscCapsRemoved;
  c.rasterCaps = 0x0F022191;
  c.zCmpCaps = 0xFF;
  c.alphaCmpCaps = 0xFF;
  c.srcBlendCaps = 0x3FFF;
  c.destBlendCaps = 0x3FFF;
  c.shadeCaps = 0x84208;
  // Perspective, alpha, projected, cube, volume and mipmapped kinds; without
  // the override every size is allowed.
  c.textureCaps = 0x1EC05;
  // Unlike most caps bits, the power-of-two bit states a restriction, which is why the override
  // adds bits here where others remove them.
  if (o.pow2TexturesOnly) c.textureCaps |= kPtextureCapsPow2 | 0x60000;
  c.textureFilterCaps = 0x07030300 | kPtfilterCapsMinfAnisotropic | kPtfilterCapsMagfAnisotropic;
  c.cubeTextureFilterCaps = 0x03030300;
  c.volumeTextureFilterCaps = 0x03030300;
  c.textureAddressCaps = 0x3F;
  c.volumeTextureAddressCaps = 0x3F;
  c.lineCaps = 0x1F;
  c.maxTextureWidth = kMaxTextureSize;
  c.maxTextureHeight = kMaxTextureSize;
  c.maxVolumeExtent = 2048;
  c.maxTextureRepeat = kMaxTextureSize;
  c.maxTextureAspectRatio = kMaxTextureSize;
  c.maxAnisotropy = o.maxAnisotropy ? o.maxAnisotropy : 16;
  c.maxVertexW = 1e10f;
  c.guardBandLeft = -1e8f;
  c.guardBandTop = -1e8f;
  c.guardBandRight = 1e8f;
  c.guardBandBottom = 1e8f;
  c.stencilCaps = 0x1FF;
  c.fvfCaps = 0x100008;
  c.textureOpCaps = 0x03FFFFFF;
  c.maxTextureBlendStages = 8;
  c.maxSimultaneousTextures = 8;
  c.vertexProcessingCaps = 0x7B;
  c.maxActiveLights = 8;
  // SetClipPlane refuses indices from this same constant upwards, so the reported limit and the
  // enforced one stay equal.
  c.maxUserClipPlanes = kMaxClipPlanes;
  c.maxVertexBlendMatrices = o.maxVertexBlendMatrices ? o.maxVertexBlendMatrices : 4;
  c.maxPointSize = 256.0f;
  c.maxPrimitiveCount = 0xFFFFF;
  c.maxVertexIndex = 0xFFFFFF;
  // The stream count and the stride below come from the constants that SetStreamSource checks
  // against.
  c.maxStreams = kStreamCount;
  c.maxStreamStride = kMaxStreamStride;
  c.vertexShaderVersion = 0xFFFE0300;
  c.maxVertexShaderConst = kVertexShaderFloatRegisters;
  c.pixelShaderVersion = 0xFFFF0300;
  c.pixelShader1xMaxValue = 65504.0f;
  c.devCaps2 = 0x51;
  c.numberOfAdaptersInGroup = 1;
  c.declTypes = 0x3FF;
  // The override changes only the number reported here; SetRenderTarget checks its index against
  // kMaxRenderTargets.
  c.numSimultaneousRTs = o.simultaneousRTs ? o.simultaneousRTs : kMaxRenderTargets;
  c.stretchRectFilterCaps = 0x03000300;
  c.vs20Caps = {1, 24, 32, 4};
  c.ps20Caps = {0x1F, 24, 32, 4, 512};
  c.vertexTextureFilterCaps = 0x01000100;
  c.maxVShaderInstructionsExecuted = 65535;
  c.maxPShaderInstructionsExecuted = 65535;
  c.maxVertexShader30InstructionSlots = 512;
  c.maxPixelShader30InstructionSlots = 512;
  return c;
}

// --- 2. Adapter modes ---

DisplayMode CurrentAdapterMode() {
  // The size is asked of the window layer on every call, so a desktop change is seen at once. The
  // format is fixed: it is the one adapter format that mode enumeration and CheckDeviceFormat
  // accept.
  const wnd::Size desktop = wnd::GetDesktopSize();
  return {static_cast<uint32_t>(desktop.width), static_cast<uint32_t>(desktop.height),
          kRefreshRate, kFmtX8R8G8B8};
}

// A list supplied by the recording backend is returned exactly as it is, neither filtered nor
// sorted. Otherwise the list is built from the common sizes that fit the desktop plus the
// desktop's own size. It is rebuilt on every call, so an index into it holds only as long as its
// sources do not change.
std::vector<DisplayMode> AdapterModeList() {
  std::vector<DisplayMode> modes;
  if (Recording().AdapterModes(&modes)) return modes;
  // The sizes monitors of the era report, up to the desktop's own size.
  static constexpr uint32_t kCommonSizes[][2] = {
      {640, 480},   {720, 480},   {720, 576},   {800, 600},   {1024, 768},  {1152, 864},
      {1280, 720},  {1280, 768},  {1280, 800},  {1280, 960},  {1280, 1024}, {1360, 768},
      {1366, 768},  {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080},
      {1920, 1200}, {2560, 1440}, {2560, 1600}};
  const DisplayMode desktop = CurrentAdapterMode();
  bool haveDesktop = false;
  for (const auto& size : kCommonSizes) {
    // Both sides must fit. On a 1920x1080 desktop, 1600x1200 is dropped because 1200 exceeds 1080,
    // while 1680x1050 stays.
    if (size[0] > desktop.width || size[1] > desktop.height) continue;
    modes.push_back({size[0], size[1], kRefreshRate, kFmtX8R8G8B8});
    haveDesktop |= size[0] == desktop.width && size[1] == desktop.height;
  }
  // A desktop size missing from the table, such as 3440x1440, is added so that full screen at the
  // desktop's own size can be requested. A desktop reported as 0x0 adds nothing, and since no
  // table size fits it either, the list is then empty.
  if (!haveDesktop && desktop.width > 0 && desktop.height > 0) modes.push_back(desktop);
  // Ascending width, then height, fixes the order in which EnumAdapterModes numbers the modes:
  // 1280x720 comes before 1280x1024, and both before 1360x768.
  std::sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
    return a.width != b.width ? a.width < b.width : a.height < b.height;
  });
  return modes;
}

// --- 3. Present parameters ---

namespace {

// The whole value is compared, not single bits. The caps report the intervals or-ed together, but
// a request must name exactly one, so a combination of two is refused.
bool KnownInterval(uint32_t interval) {
  switch (interval) {
    case kPresentIntervalDefault:
    case kPresentIntervalOne:
    case kPresentIntervalTwo:
    case kPresentIntervalThree:
    case kPresentIntervalFour:
    case kPresentIntervalImmediate:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Checks the parameters and fills in what the caller left at zero, working on a copy. The copy is
// written back only after the last check, so a refused request leaves the caller's structure
// untouched. The order matters: defaults are filled in before the checks that depend on them.
HResult CompletePresentParams(PresentParams* params, wnd::HWnd focusWindow) {
  if (!params) return D3DERR_INVALIDCALL;
  PresentParams p = *params;
  constexpr uint32_t kKnownFlags = kPresentFlagLockableBackBuffer |
                                   kPresentFlagDiscardDepthStencil | kPresentFlagDeviceClip |
                                   kPresentFlagVideo;
  if (p.swapEffect < kSwapEffectDiscard || p.swapEffect > kSwapEffectCopy) {
    return D3DERR_INVALIDCALL;
  }
  // Zero asks for the default of one buffer. This must come before the copy-effect check below,
  // which would otherwise refuse a count of 0.
  if (p.backBufferCount == 0) p.backBufferCount = 1;
  if (p.backBufferCount > kBackBuffersMax) return D3DERR_INVALIDCALL;
  if (p.swapEffect == kSwapEffectCopy && p.backBufferCount != 1) return D3DERR_INVALIDCALL;
  // Unknown flag bits are refused instead of ignored, so a caller learns that a flag has no effect
  // here.
  if ((p.flags & ~kKnownFlags) || !KnownInterval(p.presentationInterval)) {
    return D3DERR_INVALIDCALL;
  }
  // Multisampling needs the discard effect, back buffers that cannot be locked, and quality 0.
  // CheckDeviceMultiSampleType reports one quality level, so 0 is the only valid index.
  if (p.multiSampleType != kMultisampleNone &&
      (p.swapEffect != kSwapEffectDiscard || (p.flags & kPresentFlagLockableBackBuffer) ||
       p.multiSampleQuality != 0)) {
    return D3DERR_INVALIDCALL;
  }
  // The device window wins over the focus window. Both may be null here: a windowed request with
  // both sizes given never needs a window, while full screen always does.
  const wnd::HWnd window = p.deviceWindow ? p.deviceWindow : focusWindow;
  if (p.windowed) {
    if (p.fullScreenRefreshRateInHz != 0) return D3DERR_INVALIDCALL;
    // Only the side left at zero is taken from the client area. With a client area of 1024x768, a
    // request for 800x0 becomes 800x768.
    if (p.backBufferWidth == 0 || p.backBufferHeight == 0) {
      wnd::Rect client;
      if (!window || !wnd::GetClientRect(window, &client)) return D3DERR_INVALIDCALL;
      // An empty client area would give a side of 0, so the size is raised to at least 1 and an
      // image can still be made.
      if (p.backBufferWidth == 0) p.backBufferWidth = std::max(1, client.right - client.left);
      if (p.backBufferHeight == 0) p.backBufferHeight = std::max(1, client.bottom - client.top);
    }
    // The unknown format is resolved for windowed mode only. A full-screen request must name its
    // format, or the format check below refuses it.
    if (p.backBufferFormat == kFmtUnknown) p.backBufferFormat = CurrentAdapterMode().format;
  } else {
    if (!window) return D3DERR_INVALIDCALL;
    bool listed = false;
    for (const DisplayMode& m : AdapterModeList()) {
      // The size must equal a listed mode exactly; a refresh rate of 0 matches any rate. Sizes are
      // not filled in for full screen, so 0x0 matches none of the built-in modes.
      listed |= m.width == p.backBufferWidth && m.height == p.backBufferHeight &&
                (p.fullScreenRefreshRateInHz == 0 || p.fullScreenRefreshRateInHz == m.refreshRate);
    }
    if (!listed) return D3DERR_INVALIDCALL;
  }
  if (p.backBufferFormat != kFmtA8R8G8B8 && p.backBufferFormat != kFmtX8R8G8B8) {
    return D3DERR_INVALIDCALL;
  }
  // Tested after both branches because a windowed size comes from the caller or the client area
  // and has been compared with no mode list.
  if (p.backBufferWidth > kMaxTextureSize || p.backBufferHeight > kMaxTextureSize) {
    return D3DERR_INVALIDCALL;
  }
  // The lookup result is dereferenced without a null test. That relies on the format check above,
  // which lets only two formats through, so the two checks must keep this order.
  if (!MultisampleSupported(*FindFormat(p.backBufferFormat), p.multiSampleType)) {
    return D3DERR_INVALIDCALL;
  }
  if (p.enableAutoDepthStencil) {
    const FormatInfo* depth = FindFormat(p.autoDepthStencilFormat);
    // The depth format comes straight from the caller, so here an unknown one has to be caught. It
    // must support the same sample type as the back buffer, because BuildSwapChain gives both
    // surfaces that one type.
    if (!depth || !depth->depth || !MultisampleSupported(*depth, p.multiSampleType)) {
      return D3DERR_INVALIDCALL;
    }
  }
  *params = p;
  return S_OK;
}

}  // namespace internal

// --- 4. The Direct3D object ---

namespace {

using internal::FindFormat;
using internal::FormatInfo;

bool KnownAdapter(uint32_t adapter) { return adapter == 0; }

// HAL is the device; the reference rasteriser exists nowhere here.
HResult CheckDeviceType(uint32_t deviceType) {
  if (deviceType == kDevTypeHal) return S_OK;
  // The reference type is a proper request that cannot be met, any other type is a bad argument;
  // the two get different codes so that callers can tell them apart.
  return deviceType == kDevTypeRef ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
}

}  // namespace

// A version mismatch is reported by a null result, as there is no error code to carry it. The
// caller must test for null.
CD3D9* Direct3DCreate9(uint32_t sdkVersion) {
  if (sdkVersion != kSdkVersion) return nullptr;
  return new CD3D9;
}

// No other interface is offered. The output is cleared first so that a caller ignoring the error
// does not go on with a stale pointer.
HResult CD3D9::QueryEx(void** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

HResult CD3D9::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) const {
  if (!KnownAdapter(adapter) || !mode) return D3DERR_INVALIDCALL;
  *mode = internal::CurrentAdapterMode();
  return S_OK;
}

// Builds the same list that EnumAdapterModes indexes, so the valid indices run from 0 to this
// count minus 1. An adapter format other than X8R8G8B8 has no modes, which is a count of 0 and not
// an error.
uint32_t CD3D9::GetAdapterModeCount(uint32_t adapter, uint32_t format) const {
  if (!KnownAdapter(adapter) || format != kFmtX8R8G8B8) return 0;
  return static_cast<uint32_t>(internal::AdapterModeList().size());
}

HResult CD3D9::EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index,
                                DisplayMode* mode) const {
  if (!KnownAdapter(adapter) || !mode) return D3DERR_INVALIDCALL;
  // The format is tested before the index, so another format answers D3DERR_NOTAVAILABLE whatever
  // the index is.
  if (format != kFmtX8R8G8B8) return D3DERR_NOTAVAILABLE;
  const std::vector<DisplayMode> modes = internal::AdapterModeList();
  if (index >= modes.size()) return D3DERR_INVALIDCALL;
  *mode = modes[index];
  return S_OK;
}

// Answers in two stages. Malformed arguments give D3DERR_INVALIDCALL; after that, each requested
// usage and the resource type narrow the flag ok, and a well-formed combination that is not
// supported gives D3DERR_NOTAVAILABLE. Usages are cumulative: one unmet usage fails the whole
// query.
HResult CD3D9::CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                 uint32_t usage, uint32_t resourceType, uint32_t format) const {
  if (!KnownAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (const HResult hr = CheckDeviceType(deviceType); hr != S_OK) return hr;
  constexpr uint32_t kKnownUsages = kUsageRenderTarget | kUsageDepthStencil | kUsageDynamic |
                                    kUsageQuerySrgbRead | kUsageQueryFilter |
                                    kUsageQuerySrgbWrite | kUsageQueryPostPixelShaderBlending;
  const FormatInfo* info = FindFormat(format);
  const bool knownType = resourceType == kRtypeSurface || resourceType == kRtypeTexture ||
                         resourceType == kRtypeCubeTexture ||
                         resourceType == kRtypeVolumeTexture;
  if (adapterFormat != kFmtX8R8G8B8 || (usage & ~kKnownUsages) || !info || !knownType) {
    return D3DERR_INVALIDCALL;
  }
  const bool renderTarget = (usage & kUsageRenderTarget) != 0;
  const bool depth = (usage & kUsageDepthStencil) != 0;
  // The equality works both ways: a colour format asked for as depth fails, and so does a depth
  // format asked for without the depth usage. One surface cannot be both render target and depth.
  bool ok = !(renderTarget && depth) && depth == info->depth;
  if (renderTarget) ok = ok && info->renderTarget && resourceType != kRtypeVolumeTexture;
  if (depth) ok = ok && (resourceType == kRtypeSurface || resourceType == kRtypeTexture);
  if (resourceType == kRtypeCubeTexture) ok = ok && info->cube;
  if (resourceType == kRtypeVolumeTexture) ok = ok && info->volume;
  if (usage & kUsageDynamic) ok = ok && resourceType != kRtypeSurface && !renderTarget && !depth;
  // An sRGB read happens when a texture is sampled, so it is refused for plain surfaces.
  if (usage & kUsageQuerySrgbRead) ok = ok && info->srgbRead && resourceType != kRtypeSurface;
  // The sRGB write query and the blending query below make sense only for a target, so the caller
  // must pass kUsageRenderTarget in the same call. Either query alone answers D3DERR_NOTAVAILABLE.
  if (usage & kUsageQuerySrgbWrite) ok = ok && info->srgbWrite && renderTarget;
  if (usage & kUsageQueryFilter) ok = ok && info->filter;
  if (usage & kUsageQueryPostPixelShaderBlending) ok = ok && info->blend && renderTarget;
  return ok ? S_OK : D3DERR_NOTAVAILABLE;
}

HResult CD3D9::CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t format,
                                          bool, uint32_t multiSample,
                                          uint32_t* qualityLevels) const {
  // Cleared before any check, so every refused call that passes a pointer leaves 0 levels behind.
  // The unnamed parameter has no influence on the answer.
  if (qualityLevels) *qualityLevels = 0;
  if (!KnownAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (const HResult hr = CheckDeviceType(deviceType); hr != S_OK) return hr;
  const FormatInfo* info = FindFormat(format);
  // A sample type above 16 is malformed; one within the range that the format does not support is
  // merely not available.
  if (!info || multiSample > 16) return D3DERR_INVALIDCALL;
  if (!internal::MultisampleSupported(*info, multiSample)) return D3DERR_NOTAVAILABLE;
  // One level means that quality 0 is the only choice, which is what CompletePresentParams demands
  // of multisampled parameters.
  if (qualityLevels) *qualityLevels = 1;
  return S_OK;
}

HResult CD3D9::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* caps) const {
  if (!KnownAdapter(adapter) || !caps) return D3DERR_INVALIDCALL;
  if (const HResult hr = CheckDeviceType(deviceType); hr != S_OK) return hr;
  *caps = internal::AdapterCaps();
  return S_OK;
}

// Checks everything, then builds the whole device state in a DeviceImpl and hands it to a new
// CDevice9. The caller's parameters and device pointer receive their results only after the swap
// chain exists. Every way out passes through the trace line, so refused calls are recorded with
// their answer.
HResult CD3D9::CreateDevice(uint32_t adapter, uint32_t deviceType, wnd::HWnd focusWindow,
                            uint32_t behaviourFlags, PresentParams* params, CDevice9** device) {
  internal::TraceLine t("CreateDevice");
  t.U(adapter).U(deviceType).U(focusWindow.value).U(behaviourFlags);
  if (!device) return t.Done(D3DERR_INVALIDCALL);
  *device = nullptr;
  if (!KnownAdapter(adapter)) return t.Done(D3DERR_INVALIDCALL);
  if (const HResult hr = CheckDeviceType(deviceType); hr != S_OK) return t.Done(hr);
  const uint32_t processing =
      behaviourFlags & (kCreateSoftwareVertexProcessing | kCreateHardwareVertexProcessing |
                        kCreateMixedVertexProcessing);
  // Exactly one of the three processing flags must be set. Testing for equality refuses both none
  // and a mix: software and hardware together equal none of the three values.
  if ((behaviourFlags & ~(kCreateMultithreaded | processing)) ||
      (processing != kCreateSoftwareVertexProcessing &&
       processing != kCreateHardwareVertexProcessing &&
       processing != kCreateMixedVertexProcessing)) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  // Only pure hardware processing is refused under the override; a mixed device can still be
  // created, since it can run in software.
  if (processing == kCreateHardwareVertexProcessing &&
      internal::Recording().GetCapsOverrides().noHardwareVertexProcessing) {
    return t.Done(D3DERR_NOTAVAILABLE);
  }
  if (!params || (!focusWindow && !params->deviceWindow)) return t.Done(D3DERR_INVALIDCALL);
  // A copy, because building the swap chain can still fail after the parameters were completed,
  // and the caller's structure must then be unchanged.
  PresentParams completed = *params;
  if (const HResult hr = internal::CompletePresentParams(&completed, focusWindow); hr != S_OK) {
    return t.Done(hr);
  }
  auto impl = std::make_unique<internal::DeviceImpl>();
  // The flags and the parameters must be set before BuildSwapChain runs: it sizes the buffers from
  // the parameters, and the default states it sets read the flags.
  impl->behaviourFlags = behaviourFlags;
  impl->focusWindow = focusWindow;
  impl->params = completed;
  impl->state.softwareVertexProcessing = processing == kCreateSoftwareVertexProcessing;
  if (const HResult hr = internal::BuildSwapChain(*impl); hr != S_OK) return t.Done(hr);
  // The device's reference on this object is taken only when nothing can fail any more, so the
  // error returns above have nothing to undo. The destructor of CDevice9 releases it.
  AddRef();
  impl->d3d = this;
  *params = completed;
  *device = new CDevice9(std::move(impl));
  return t.Done(S_OK);
}

}  // namespace pf::gfx
