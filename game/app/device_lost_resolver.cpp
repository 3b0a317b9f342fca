/*
 * Probes the adapter and carries the render targets across device resets. CreateD3DDevice fills
 * the context with the caps and desktop aspect that later steps read. ResetDeviceForDisplayMode
 * releases the targets, resets the device and, on success, restores and clears them. Pictures are
 * kept separately: SaveRenderTargetContents copies them into the context's savedTargets, and
 * RestoreSavedTargets writes them back once the targets exist again. The two resolver methods
 * cover the moments of loss and reset, unbinding textures before and renewing brightness and input
 * state after.
 */
#include "game/app/device_lost_resolver.h"

// Sections: the record, the probe, the resolver, the application's reset,
// the 2D layer's targets.

#include <atomic>

#include "engine/core/memory/render_lock.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "game/app/brightness.h"
#include "game/app/display_modes.h"
#include "game/app/game_settings.h"
#include "game/app/input_devices.h"
#include "game/data/state/system_option_record.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/stage/stage_render_targets.h"
#include "game/ui/screen_render_textures.h"

namespace g = pf::gfx;

namespace {

constexpr int32_t kBackBufferCount = 3;
constexpr int32_t kBackBufferFormatPlain = 1;
constexpr int32_t kBackBufferFormatFloat16 = 3;
constexpr int32_t kDepthFormatD24S8 = 5;
constexpr uint32_t kMinAnisotropyAtBestFilter = 4;

// The surface of a table entry's texture, or null.
hxgl::CDX9Surface* EntrySurface(const ScreenRenderTexture& entry) {
  if (entry.texture == nullptr) return nullptr;
  hxgl::CDX9Surface* surface = entry.texture->LevelSurface(0);
  // A surface object without its Direct3D surface counts as none, so callers can pass surface->d3d
  // on without testing it.
  return surface != nullptr && surface->d3d != nullptr ? surface : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the record ---

CDeviceLostResolver::CDeviceLostResolver() = default;

void InitDeviceContext(CDeviceLostResolver* context) { *context = CDeviceLostResolver{}; }

CDeviceLostResolver* GetDeviceContext() {
  // Built on the first call and shared by the whole process; later calls return the same address.
  static CDeviceLostResolver context;
  return &context;
}

// ----------------------------------------------------------------- the probe ---

pf::HResult CreateD3DDevice(CDeviceLostResolver* context) {
  // The device made here is temporary: it exists to read the caps and is released before
  // returning. The caps are cleared first so that a failed probe leaves zeros and not the values
  // of an earlier one.
  context->caps = g::Caps{};
  g::CD3D9* d3d = g::Direct3DCreate9(g::kSdkVersion);
  if (d3d == nullptr) return pf::E_FAIL;
  g::DisplayMode desktop;
  if (d3d->GetAdapterDisplayMode(0, &desktop) != pf::S_OK) {
    d3d->Release();
    return pf::E_FAIL;
  }
  g::PresentParams params;
  params.backBufferWidth = desktop.width;
  params.backBufferHeight = desktop.height;
  params.backBufferFormat = g::kFmtUnknown;
  params.swapEffect = g::kSwapEffectDiscard;
  // Windowed at the desktop's size, so the probe does not switch the display mode.
  params.windowed = true;
  g::CDevice9* device = nullptr;
  context->hardwareVertexProcessing = 1;
  // CreateDevice may write to the parameters it is given, so each attempt works on its own copy
  // and the second starts from the same values as the first.
  g::PresentParams attempt = params;
  if (d3d->CreateDevice(0, g::kDevTypeHal, context->window, g::kCreateHardwareVertexProcessing, &attempt,
                        &device) != pf::S_OK) {
    // The flag ends up naming the mode that worked: 1 for hardware vertex processing, 0 for
    // software. It is also 0 when both attempts fail.
    context->hardwareVertexProcessing = 0;
    attempt = params;
    if (d3d->CreateDevice(0, g::kDevTypeHal, context->window, g::kCreateSoftwareVertexProcessing, &attempt,
                          &device) != pf::S_OK) {
      d3d->Release();
      return pf::E_FAIL;
    }
  }
  device->GetDeviceCaps(&context->caps);
  device->Release();
  d3d->Release();
  // Set on success only, and read by AdjustResolutionForDesktop, so the probe has to run before
  // that call.
  context->desktopAspect = GetScreenAspectClass();
  return pf::S_OK;
}

void AdjustResolutionForDesktop(CDeviceLostResolver* context) {
  if (context->desktopAspect == kAspect4x3) GetGameSettings().resolution.store(5, std::memory_order_relaxed);
}

bool IsFloat16TargetSupported(const CDeviceLostResolver* context) {
  // This is the interface kept in the creation record, not the one CreateD3DDevice made and
  // released. Until it is set the answer is false.
  const g::CD3D9* d3d = context->creation.d3d;
  if (d3d == nullptr) return false;
  if (d3d->CheckDeviceFormat(0, g::kDevTypeHal, g::kFmtX8R8G8B8, g::kUsageRenderTarget, g::kRtypeSurface,
                             g::kFmtA16B16G16R16F) != pf::S_OK) {
    return false;
  }
  // Hardware support alone is not enough: the post-effect setting must also be 0. The back buffer
  // format, the rebuilt targets and the saved copies all follow this answer, so a change of the
  // setting between those steps would make them disagree.
  return GetPostEffectSetting() == 0;
}

// -------------------------------------------------------------- the resolver ---

void CDeviceLostResolver::OnDeviceLost(hxgl::CDX9GraphicsDevice* device) {
  // SetTexture draws a pending batch before it unbinds and leaves empty
  // stages alone.
  if (device != nullptr) device->UnbindTextures();
}

void CDeviceLostResolver::OnDeviceReset(hxgl::CDX9GraphicsDevice*) {
  if (GetGameSettings().windowMode.load(std::memory_order_relaxed) == 0 && GetSystemOptionRecord() != nullptr) {
    // This only stores the value and raises the pending flag; ApplyPendingBrightness sets the ramp
    // later. The record test above matters because without a record the default option 8 would
    // replace the current brightness with 4.0.
    ApplyBrightnessSetting();
  }
  resetPending = 1;
  ClearInputStates();
}

// --------------------------------------------------- the application's reset ---

hxgl::S_DX9_GD_DISPLAY_MODE MakeDisplayModeRecord(const CDeviceLostResolver* context, int32_t width,
                                                  int32_t height) {
  hxgl::S_DX9_GD_DISPLAY_MODE mode;
  // A negative size becomes 0, and the depth size below copies the corrected values, so colour and
  // depth agree.
  mode.width = width > 0 ? width : 0;
  mode.height = height > 0 ? height : 0;
  mode.backBufferCount = kBackBufferCount;
  mode.backBufferFormat = IsFloat16TargetSupported(context) ? kBackBufferFormatFloat16 : kBackBufferFormatPlain;
  mode.depthFormat = kDepthFormatD24S8;
  mode.intervalCode = GetGameSettings().vsync.load(std::memory_order_relaxed) != 0 ? 1 : 0;
  mode.unused6 = 9;
  mode.multisample = 0;
  mode.depthWidth = mode.width;
  mode.depthHeight = mode.height;
  mode.unused10 = 0;
  mode.srgbBackBuffer = 1;
  return mode;
}

bool ResetDeviceForDisplayMode(CDeviceLostResolver* context) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  const int32_t width = GetScreenWidth();
  int32_t height = GetScreenHeight();
  // The height goes before the width here. The check uses the full screen height; only afterwards
  // does a windowed context switch to the render height.
  if (!IsDisplayModeAvailable(context, height, width)) return false;
  if (context->windowed != 0) height = GetRenderHeight();

  // Direct3D 9 refuses a reset while default-pool resources such as render targets are still held,
  // so this has to come before Reset.
  ReleaseDeviceTargets(context);
  // Starts from the parameters kept at creation, so nothing left from an earlier reset carries
  // over.
  device->ResetParam() = context->creation.reset;

  const hxgl::S_DX9_GD_DISPLAY_MODE mode = MakeDisplayModeRecord(context, width, height);
  // A failed reset keeps the device object and the system reference: the
  // callers go on using the process-wide device, and the next reset (or
  // the device layer's own recovery) can still bring it back.
  if (!device->Reset(&mode, true)) return false;

  // Reached only after a successful reset. After a failed one the targets released above stay
  // absent until a later reset succeeds.
  RestoreDeviceTargets(context);
  ClearRenderTargetTable(context);
  // A reset puts the device's states back to Direct3D's defaults, so the engine's own are set
  // again, and the anisotropy follows so that it has the last word.
  device->SetDefaultStates();
  // With filter 0, caps of 16 give 16, while caps of 2 give the floor of 4. Other filter settings
  // give 1.
  const uint32_t anisotropy =
      GetGameSettings().filter.load(std::memory_order_relaxed) == 0
          ? (context->caps.maxAnisotropy > kMinAnisotropyAtBestFilter ? context->caps.maxAnisotropy
                                                                      : kMinAnisotropyAtBestFilter)
          : 1;
  if (g::CDevice9* d3dDevice = device->GetD3DDevice()) {
    for (uint32_t sampler = 0; sampler < g::kSamplerCount; ++sampler) {
      d3dDevice->SetSamplerState(sampler, g::kSampMaxAnisotropy, anisotropy);
    }
  }
  return true;
}

void ReleaseDeviceTargets(CDeviceLostResolver*) {
  // The post effects, the stage and the deferred lighting let go of what
  // they hold (the managers' borrowed 2D targets among it) before the 2D
  // table drops its own. Each step does nothing while its owner is absent.
  ReleasePostEffectTargets();
  ReleaseStageRenderTargets();
  ReleaseDeferredLightingTargets();
  if (ScreenRenderTextures* table = GetScreenRenderTextures()) ReleaseRenderTargets(table);
}

// Mirrors ReleaseDeviceTargets: the table, released last, comes back first, and the managers
// return in the opposite order.
void RestoreDeviceTargets(CDeviceLostResolver* context) {
  if (ScreenRenderTextures* table = GetScreenRenderTextures()) {
    RecreateRenderTargets(table, GetScreenWidth(), GetRenderHeight(), IsFloat16TargetSupported(context));
  }
  // Then the managers that borrow the table's targets: the deferred
  // lighting, the stage's render targets and the post effects over the
  // engine's default allocator. A manager that cannot rebuild stays without
  // its targets and the scene is drawn without that pass.
  RecreateDeferredLightingTargets();
  RecreateStageRenderTargets();
  RecreatePostEffectTargets();
}

// ---------------------------------------------------------- the 2D layer's targets ---

void SaveRenderTargetContents(CDeviceLostResolver* context) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  ScreenRenderTextures* table = GetScreenRenderTextures();
  if (device == nullptr || table == nullptr || device->GetD3DDevice() == nullptr) return;
  // Taken after the early returns, so no path leaves the function with the lock held; inside the
  // loop, failures only skip or drop one entry.
  LockRender();
  g::CDevice9* d3dDevice = device->GetD3DDevice();
  const bool float16 = IsFloat16TargetSupported(context);
  for (int32_t i = 0; i < kScreenRenderTextureCount; ++i) {
    hxgl::CDX9Surface* surface = EntrySurface(table->entries[i]);
    if (surface == nullptr) continue;
    const bool floatEntry = i == kFloatRenderTargetEntry;
    // GetRenderTargetData needs a system-memory surface of the same size and format as the target.
    // The float entry is therefore copied only while float targets are in use.
    if (floatEntry && !float16) continue;
    g::CSurface9* copy = nullptr;
    if (d3dDevice->CreateOffscreenPlainSurface(surface->width, surface->height,
                                               floatEntry ? g::kFmtA16B16G16R16F : g::kFmtA8R8G8B8,
                                               g::kPoolSystemMem, &copy) != pf::S_OK) {
      continue;
    }
    if (d3dDevice->GetRenderTargetData(surface->d3d, copy) == pf::S_OK) {
      // The older copy is released only once the new one has been read, so a failed read keeps the
      // previous picture. The new reference now belongs to savedTargets.
      if (context->savedTargets[i] != nullptr) context->savedTargets[i]->Release();
      context->savedTargets[i] = copy;
    } else {
      copy->Release();
    }
  }
  UnlockRender();
}

bool TakePauseSnapshot(const CDeviceLostResolver* context) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  ScreenRenderTextures* table = GetScreenRenderTextures();
  if (device == nullptr || table == nullptr || device->GetD3DDevice() == nullptr) return false;
  hxgl::S_DX9_GD_TARGET_SET* defaults = device->GetDefaultTargets();
  if (defaults == nullptr || defaults->colorCount == 0) return false;
  hxgl::CDX9Surface* back = defaults->Color(0);
  hxgl::CDX9Surface* target = EntrySurface(table->entries[kSceneCopyRenderTargetEntry]);
  if (back == nullptr || back->d3d == nullptr || target == nullptr) return false;
  // The visible part of the back buffer. A viewport at (0, 60) with a 1280 x 720 picture gives the
  // corners (0, 60) and (1280, 780).
  g::Rect source;
  source.left = context->viewportX;
  source.top = context->viewportY;
  source.right = context->viewportX + GetScreenWidth();
  source.bottom = context->viewportY + GetRenderHeight();
  LockRender();
  const bool copied =
      device->GetD3DDevice()->StretchRect(back->d3d, &source, target->d3d, nullptr, g::kTexfPoint) == pf::S_OK;
  UnlockRender();
  return copied;
}

void ClearRenderTargetTable(CDeviceLostResolver*) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  ScreenRenderTextures* table = GetScreenRenderTextures();
  if (device == nullptr || table == nullptr) return;
  for (const ScreenRenderTexture& entry : table->entries) {
    hxgl::CDX9Surface* surface = EntrySurface(entry);
    if (surface == nullptr) continue;
    if (!device->BeginScene(hxgl::kClearColorTargets, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0)) continue;
    if (!device->InScreenSpace()) {
      hxgl::S_DX9_GD_TARGET_SET* top = device->GetTopTargets();
      const bool hasDepth = top != nullptr && top->depth != nullptr;
      // The pop stays inside this branch because a refused push leaves nothing of this entry's to
      // take off.
      if (device->SettleRefusedPush(device->PushColorTargets(1, &surface, true))) {
        device->Clear(hxgl::kClearColorTargets, hxgl::S_DX9_GD_COLOR{0xFF, 0xFF, 0xFF, 0xFF}, hasDepth ? 1.0f : 0.0f,
                      0);
        device->PopRenderTargets();
      }
    }
    // Pairs with the BeginScene that succeeded, also when the clear was skipped or the push
    // refused.
    device->EndScene();
  }
}

bool RestoreSavedTargets(CDeviceLostResolver* context) {
  ScreenRenderTextures* table = GetScreenRenderTextures();
  if (table == nullptr) return true;
  // The device layer's own recovery has rebuilt the table's targets (they
  // are listed render-target textures); only their pictures are missing.
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  g::CDevice9* d3dDevice = device != nullptr ? device->GetD3DDevice() : nullptr;
  // The saved pictures stay in the context here, so a later call can still restore them.
  if (d3dDevice == nullptr) return false;
  for (int32_t i = 0; i < kScreenRenderTextureCount; ++i) {
    hxgl::CDX9Surface* surface = EntrySurface(table->entries[i]);
    // A picture whose target is missing keeps its slot; ReleaseSavedTargets drops what is left
    // over.
    if (context->savedTargets[i] == nullptr || surface == nullptr) continue;
    // Null rectangle and null point copy the whole surface from system memory to the target.
    d3dDevice->UpdateSurface(context->savedTargets[i], nullptr, surface->d3d, nullptr);
    context->savedTargets[i]->Release();
    // Cleared with the release, so a second call neither writes the picture again nor releases it
    // twice.
    context->savedTargets[i] = nullptr;
  }
  return true;
}

void ReleaseSavedTargets(CDeviceLostResolver* context) {
  // Taken by reference so that the slot itself becomes null; a repeated call then finds nothing to
  // release.
  for (g::CSurface9*& saved : context->savedTargets) {
    if (saved != nullptr) saved->Release();
    saved = nullptr;
  }
}
