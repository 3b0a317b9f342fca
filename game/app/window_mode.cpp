/*
 * Applies display settings to the window and the Direct3D 9 device, and draws 2D shapes given in
 * 1280 by 720 design coordinates. A mode change stores the setting, works out client size, window
 * style and viewport in the shared device context, resets the device between the resolver's lost
 * and reset calls, and then clears to black. The detail functions keep two copies in step, the
 * window's DetailChoice and the global settings, and reset the device only when the post effect is
 * switched on or off. The drawing functions scale their points to the current screen width and
 * render height, clamp the depth and pass the result to the device.
 */
#include "game/app/window_mode.h"

#include <algorithm>
#include <atomic>

#include "engine/core/frame_timer.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/display_modes.h"
#include "game/app/game_settings.h"
#include "game/app/main_window.h"
#include "game/ui/draw_list_2d.h"
#include "pf/wnd.h"

namespace g = pf::gfx;
namespace wnd = pf::wnd;

namespace {

constexpr uint32_t kFullScreenStyle = wnd::kWsPopup | wnd::kWsVisible | wnd::kWsSysMenu;
constexpr uint32_t kClearEverything = 0x3F;  // engine flags: four colour targets, depth, stencil
constexpr uint32_t kD3DClearTargetDepthStencil = 0x7;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr float kDesignWidth = 1280.0f;
constexpr float kDesignHeight = 720.0f;
constexpr float kMaxDesignDepth = 0.9999f;

void StoreResolution(int32_t type) { GetGameSettings().resolution.store(type, std::memory_order_relaxed); }

void SetWindowStyle(CDeviceLostResolver* context, uint32_t style) {
  if (context->window) wnd::SetStyle(context->window, style);
}

// The letterbox of a full-screen picture: a 4:3 or 5:4 resolution on a 4:3
// or 5:4 desktop shows its own render height centred; a 16:9 resolution on
// a 4:3 desktop shows three quarters of the screen height centred (its
// top eighth black); every other pairing fills the screen.
void ApplyLetterbox(CDeviceLostResolver* context) {
  const int32_t d = context->desktopAspect;
  const int32_t r = GetResolutionAspectClass();
  const bool squareResolution = r == kAspect4x3 || r == kAspect5x4;
  context->viewportX = 0;
  if ((d == kAspect4x3 || d == kAspect5x4) && squareResolution) {
    context->fullHeightRender = 0;
    context->threeQuarterRender = 0;
    // Half of the unused height goes above the picture: a client height of 1024 with a render
    // height of 960 gives 32.
    context->viewportY = (context->clientHeight - GetRenderHeight()) / 2;
  } else if (d == kAspect4x3 && r == kAspect16x9) {
    context->threeQuarterRender = 1;
    context->fullHeightRender = 0;
    // With a client height of 1200 the picture starts at 150 and takes 900 rows, leaving another
    // 150 below.
    context->viewportY = context->clientHeight / 8;
  } else {
    context->fullHeightRender = 1;
    context->threeQuarterRender = 0;
    context->viewportY = 0;
  }
}

// The application's reset with the resolver's calls around it; false when
// the reset failed.
bool ResetAroundResolver(CDeviceLostResolver* context, hxgl::CDX9GraphicsDevice* device) {
  // Direct3D 9 refuses a reset while default-pool resources are still held, so the lost call goes
  // first. The matching OnDeviceReset is left to the caller, which makes it only after a
  // successful reset.
  context->OnDeviceLost(device);
  return ResetDeviceForDisplayMode(context);
}

// Steps 4 and 5 of a mode switch: the device forgets what it had bound and
// shows one black picture with the game viewport set.
void ClearToBlack(hxgl::CDX9GraphicsDevice* device) {
  if (device == nullptr) return;
  device->UnbindTextures();
  device->ReleaseBoundObjects();
  if (!device->BeginScene(kClearEverything, hxgl::S_DX9_GD_COLOR{0, 0, 0, 0xFF}, 1.0f, 0)) return;
  device->ApplyRenderTargets();
  // The Clear below goes straight to the Direct3D device, so drawing still queued in the batch is
  // sent first to keep the order.
  if (device->BatchPending()) device->FlushBatch();
  if (g::CDevice9* d3dDevice = device->GetD3DDevice()) {
    d3dDevice->Clear(0, nullptr, kD3DClearTargetDepthStencil, kOpaqueBlack, 1.0f, 0);
  }
  // Follows the clear because Direct3D 9 limits Clear to the current viewport; set earlier, it
  // would leave the letterbox bars out.
  ApplyGameViewport();
  device->EndScene();
}

bool UseNativeCoordinates() { return Is2DNativeCoordinates(); }

// Maps design points to pixels: (640, 360) becomes (960, 540) at 1920 by 1080. The height is the
// render height, the same one ApplyGameViewport uses, so letterbox bars do not stretch the
// picture.
DesignPoint Scale(DesignPoint p) {
  return DesignPoint{p.x * static_cast<float>(GetScreenWidth()) / kDesignWidth,
                     p.y * static_cast<float>(GetRenderHeight()) / kDesignHeight};
}

float ClampDepth(float depth) { return std::clamp(depth, 0.0f, kMaxDesignDepth); }

}  // namespace

// ------------------------------------------------------------- window modes ---

int32_t SetWindowMode(CDeviceLostResolver* context) {
  if (context->windowed != 0) {
    EnumerateDisplayModes(context);
    const wnd::Size desktop = wnd::GetDesktopSize();
    if (desktop.width < GetScreenWidth() || desktop.height < GetRenderHeight()) {
      // Looks for a resolution that fits the desktop, from the highest type down to 1. Each
      // available type is stored before its size is tested, so if none fits, the last one tried
      // stays stored; with none available the setting is unchanged.
      for (int32_t type = kResolutionTypeCount - 1; type >= 1; --type) {
        if (context->modeTable[type].available == 0) continue;
        StoreResolution(type);
        if (GetScreenWidthForType(type) <= desktop.width && GetRenderHeightForType(type) <= desktop.height) break;
      }
    }
    context->clientWidth = GetScreenWidth();
    context->clientHeight = GetRenderHeight();
    ResizeAndCentreWindow(context->clientWidth, context->clientHeight, wnd::kSwpNoMove);
    SetWindowStyle(context, context->windowedStyle);
    context->viewportX = 0;
    context->viewportY = 0;
    return 0;
  }
  context->clientWidth = GetScreenWidth();
  // Full screen takes the whole screen height, while windowed mode takes the render height.
  // ApplyLetterbox works from this client height, so it has to be set before that call.
  context->clientHeight = GetScreenHeight();
  SetWindowStyle(context, kFullScreenStyle);
  ApplyLetterbox(context);
  return 0;
}

// Applies the stored resolution in the current mode. The window and viewport values are set first,
// so the reset and the black picture work with the new ones; a failed reset returns before
// resetPending is cleared.
bool ApplyDisplayMode(CDeviceLostResolver* context) {
  SetWindowMode(context);
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (!ResetAroundResolver(context, device)) return false;
  context->OnDeviceReset(device);
  context->resetPending = 0;
  ClearToBlack(device);
  if (context->windowed != 0) ResizeAndCentreWindow(GetScreenWidth(), GetRenderHeight(), wnd::kSwpShowWindow);
  return true;
}

bool ToggleWindowMode(CDeviceLostResolver* context) {
  // Flipped first, because SetWindowMode and the reset parameters below both read the new value.
  context->windowed = context->windowed != 0 ? 0 : 1;
  context->fullHeightRender = 0;
  context->threeQuarterRender = 0;
  // Kept because the SetWindowMode call after the reset may pick a smaller resolution to fit the
  // desktop, which the width comparison further down detects.
  const int32_t widthBefore = GetScreenWidth();
  // Only the way to full screen prepares the window before the reset; the way to windowed mode
  // does it afterwards, once the device has left full screen.
  if (context->windowed == 0) SetWindowMode(context);
  context->creation.reset.windowed = context->windowed;
  context->creation.reset.swapEffect = g::kSwapEffectDiscard;
  context->creation.presentWindow = wnd::HWnd{};

  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (!ResetAroundResolver(context, device)) return false;
  // A null rectangle lifts any limit on where the mouse cursor may move.
  wnd::ClipCursor(nullptr);
  context->OnDeviceReset(device);
  context->resetPending = 0;
  ClearToBlack(device);

  if (context->windowed != 0) {
    SetWindowMode(context);
    context->clientWidth = GetScreenWidth();
    context->clientHeight = GetRenderHeight();
    const wnd::Size desktop = wnd::GetDesktopSize();
    // Signed: a window larger than the desktop starts above and left of it.
    if (context->window) {
      // A client width of 2560 on a 1920 desktop gives a left edge of (1920 - 2560) / 2 = -320, so
      // the overhang is shared by both sides.
      wnd::SetWindowPos(context->window, wnd::InsertAfter::kNoTopMost, (desktop.width - context->clientWidth) / 2,
                        (desktop.height - context->clientHeight) / 2, context->clientWidth, context->clientHeight,
                        wnd::kSwpShowWindow);
    }
    // The device was reset for the old width, so a changed width needs a second reset with its own
    // lost and reset calls.
    if (GetScreenWidth() != widthBefore) {
      if (!ResetAroundResolver(context, device)) return false;
      if (g::CDevice9* d3dDevice = device->GetD3DDevice()) d3dDevice->ShowCursor(true);
      wnd::ClipCursor(nullptr);
      context->OnDeviceReset(device);
    }
  }
  return true;
}

// ---------------------------------------------------------- settings changes ---

void SetWindowModeSetting(int32_t value) {
  ToggleWindowMode(GetDeviceContext());
  GetGameSettings().windowMode.store(value, std::memory_order_relaxed);
}

// Does nothing for the current type or one past the table. Otherwise the old type moves to
// choice->previous, which leaves exactly one step to go back.
void ChangeResolution(int32_t type, ResolutionChoice* choice) {
  if (type == choice->current || type >= kResolutionTypeCount) return;
  StoreResolution(type);
  ApplyDisplayMode(GetDeviceContext());
  choice->previous = choice->current;
  choice->current = type;
}

bool SetVsyncSetting(int32_t value) {
  GetGameSettings().vsync.store(value, std::memory_order_relaxed);
  // Only value 2 selects frame rate argument 2; 0 and 1 both pass 1.
  SetFrameRate(value == 2 ? 2 : 1);
  return ResetDeviceForDisplayMode(GetDeviceContext());
}

void SetPostEffectLevel(DetailChoice* choice, int32_t value) {
  if (choice->postEffect == value) return;
  // True only when the level moves between 0 and non-zero: 0 to 1 gives true != false and resets
  // the device, while 1 to 2 gives false != false and only stores. It has to be worked out before
  // choice->postEffect is overwritten.
  const bool switchesFloatTargets = (choice->postEffect == 0) != (value == 0);
  choice->postEffect = value;
  GetGameSettings().postEffect.store(value, std::memory_order_relaxed);
  if (switchesFloatTargets) ResetDeviceForDisplayMode(GetDeviceContext());
}

// Writes a full set of levels to the choice and the settings together. The preset number is stored
// unconditionally; a detail is stored only if it differs from the choice, so the choice must match
// the settings beforehand.
void ApplyDetailSettings(DetailChoice* choice, int32_t level, int32_t character, int32_t fog, int32_t lod,
                         int32_t texture, int32_t shadow, int32_t shader, int32_t postEffect) {
  GameSettings& settings = GetGameSettings();
  choice->setting = level;
  settings.setting.store(level, std::memory_order_relaxed);
  struct Detail {
    int32_t* chosen;
    std::atomic<int32_t>* setting;
    int32_t value;
  };
  const Detail details[] = {
      {&choice->character, &settings.character, character}, {&choice->fog, &settings.fog, fog},
      {&choice->lod, &settings.lod, lod},                   {&choice->texture, &settings.texture, texture},
      {&choice->shadow, &settings.shadow, shadow},          {&choice->shader, &settings.shader, shader},
  };
  for (const Detail& d : details) {
    if (*d.chosen == d.value) continue;
    *d.chosen = d.value;
    d.setting->store(d.value, std::memory_order_relaxed);
  }
  // Comes last because it may reset the device, and by then the other levels are in place.
  SetPostEffectLevel(choice, postEffect);
}

void ApplyQualityPresetFromWindow(DetailChoice* choice, int32_t level) {
  switch (level) {
    case 0:
      ApplyDetailSettings(choice, 0, 0, 0, 0, 0, 0, 0, 0);
      break;
    case 1:
      // The arguments after the choice are the preset, character, fog, lod, texture, shadow,
      // shader and post effect. Shadow has only levels 0 and 1, so the middle preset gives it 0.
      ApplyDetailSettings(choice, 1, 1, 1, 1, 1, 0, 1, 1);
      break;
    case 2:
      ApplyDetailSettings(choice, 2, 2, 2, 2, 2, 1, 2, 2);
      break;
    case kQualityPresetCustom:
      // Custom changes the preset number alone; the seven levels stay as they were, as a starting
      // point for single changes.
      choice->setting = kQualityPresetCustom;
      GetGameSettings().setting.store(kQualityPresetCustom, std::memory_order_relaxed);
      break;
    default:
      break;
  }
}

// -------------------------------------------------------------- the viewport ---

void ApplyGameViewport() {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return;
  const CDeviceLostResolver* context = GetDeviceContext();
  // Uses the offsets SetWindowMode left in the context, so it must run after that call to match a
  // new mode.
  device->SetViewportRect(context->viewportX, context->viewportY, GetScreenWidth(), GetRenderHeight(), 0.0f, 1.0f);
}

bool RenderTargetMatchesScreen(const hxgl::CDX9Texture* texture) {
  const hxgl::CDX9Surface* surface = texture != nullptr ? texture->LevelSurface(0) : nullptr;
  if (surface == nullptr) return false;
  const int32_t width = static_cast<int32_t>(surface->width);
  const int32_t height = static_cast<int32_t>(surface->height);
  // Either height counts, since a target may cover just the picture or the whole screen with its
  // bars. A missing texture or surface has already returned false.
  return width == GetScreenWidth() && (height == GetRenderHeight() || height == GetScreenHeight());
}

// ---------------------------------------------------- design-space drawing ---

void DrawLine2DScaled(float x1, float y1, float x2, float y2, hxgl::S_DX9_GD_COLOR color, float depth) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return;
  DesignPoint a{x1, y1};
  DesignPoint b{x2, y2};
  // Points are taken as pixels already when native 2D coordinates are on; otherwise both ends are
  // scaled.
  if (!UseNativeCoordinates()) {
    a = Scale(a);
    b = Scale(b);
  }
  device->AddLine(a.x, a.y, b.x, b.y, color, ClampDepth(depth));
}

void DrawTriangle2DScaled(const DesignPoint points[3], hxgl::S_DX9_GD_COLOR color, float depth) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return;
  DesignPoint corners[3];
  const DesignPoint texcoords[3] = {};
  const hxgl::S_DX9_GD_COLOR colors[3] = {color, color, color};
  for (int i = 0; i < 3; ++i) corners[i] = UseNativeCoordinates() ? points[i] : Scale(points[i]);
  device->DrawTriangle(corners, texcoords, colors, ClampDepth(depth));
}

void DrawTexturedQuadScaled(const DesignPoint corners[4], hxgl::CDX9Texture* texture, const DesignPoint texcoords[4],
                            const hxgl::S_DX9_GD_COLOR colors[4], float depth) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return;
  // Scaling depends on the texture being drawn: only one the size of the screen has its corners
  // scaled. With another size, or no texture, the corners are used exactly as given.
  const bool scale = !UseNativeCoordinates() && RenderTargetMatchesScreen(texture);
  DesignPoint placed[4];
  for (int i = 0; i < 4; ++i) placed[i] = scale ? Scale(corners[i]) : corners[i];
  device->SetTexture(0, texture != nullptr ? &texture->slot : nullptr);
  device->DrawQuad(placed, texcoords, colors, ClampDepth(depth));
}

void DrawTexturedQuadOneColour(const DesignPoint corners[4], hxgl::CDX9Texture* texture,
                               const DesignPoint texcoords[4], hxgl::S_DX9_GD_COLOR color, float depth) {
  const hxgl::S_DX9_GD_COLOR colors[4] = {color, color, color, color};
  DrawTexturedQuadScaled(corners, texture, texcoords, colors, depth);
}

void DrawTexturedRectScaled(const float rect[4], hxgl::CDX9Texture* texture, const float texRect[4],
                            hxgl::S_DX9_GD_COLOR color, float depth) {
  // The rectangle holds two opposite corners, x and y each, and expands row by row: {10, 20, 110,
  // 70} becomes (10, 20), (110, 20), (10, 70), (110, 70). The texture coordinates below must keep
  // this order or the picture would be twisted.
  const DesignPoint corners[4] = {{rect[0], rect[1]}, {rect[2], rect[1]}, {rect[0], rect[3]}, {rect[2], rect[3]}};
  const DesignPoint texcoords[4] = {
      {texRect[0], texRect[1]}, {texRect[2], texRect[1]}, {texRect[0], texRect[3]}, {texRect[2], texRect[3]}};
  DrawTexturedQuadOneColour(corners, texture, texcoords, color, depth);
}
