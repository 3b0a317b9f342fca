#pragma once
// CDeviceLostResolver: the process-wide record about the game window and
// its graphics device (the device context): the device's creation record,
// the probed capabilities, the table of display modes, the window handles
// and styles, the letterbox geometry and the window-mode flags. It is also
// the resolver the device layer calls around the reset that recovers a lost
// device. One instance, returned by GetDeviceContext.
//
// Sections: the record, the probe, the resolver, the application-driven
// reset and the 2D layer's targets around it.

#include <cstdint>

#include "engine/gfx/dx9_gd_create_param.h"
#include "engine/gfx/dx9_gd_display_mode.h"
#include "engine/gfx/i_dx9_device_lost_resolver.h"
#include "pf/gfx.h"
#include "pf/input.h"
#include "pf/result.h"
#include "pf/wnd.h"

inline constexpr int32_t kResolutionTypeCount = 11;
inline constexpr int32_t kSavedTargetCount = 5;

// One resolution type's entry of the supported-mode table.
struct DisplayModeEntry {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t available = 0;
};

// ---------------------------------------------------------------- the record ---

class CDeviceLostResolver : public hxgl::IDX9DeviceLostResolver {
 public:
  CDeviceLostResolver();
  ~CDeviceLostResolver() = default;
  CDeviceLostResolver(const CDeviceLostResolver&) = default;
  CDeviceLostResolver& operator=(const CDeviceLostResolver&) = default;

  // Unbinds every texture stage that holds a texture (the pending 2D batch
  // is drawn first), so the reset finds nothing of the old pool bound.
  void OnDeviceLost(hxgl::CDX9GraphicsDevice* device) override;
  // In full screen the brightness option is applied again (a reset loses
  // the gamma ramp); then resetPending := 1 and the input states cleared.
  void OnDeviceReset(hxgl::CDX9GraphicsDevice* device) override;

  // Set after a device reset; the pump's FinishDeviceReset acts on it and
  // clears it.
  uint8_t resetPending = 0;
  // The device layer's creation record. Until the device exists it is the
  // initial one; afterwards the device's own copy, which holds the
  // Direct3D object used for mode lists and format checks.
  hxgl::S_DX9_GD_CREATE_PARAM creation;
  // Capabilities of the default adapter's HAL device (the probe's).
  pf::gfx::Caps caps{};
  DisplayModeEntry modeTable[kResolutionTypeCount] = {};
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  // Top-left of the game picture inside the back buffer.
  int32_t viewportX = 0;
  int32_t viewportY = 0;
  // Aspect class of the desktop, from the probe.
  int32_t desktopAspect = 0;
  pf::wnd::HInstance instance;
  pf::wnd::HWnd window;
  // WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, stored when the
  // window is created and re-applied when it returns to windowed mode.
  uint32_t windowedStyle = 0;
  // System-memory copies of the 2D layer's five targets, made when the
  // window loses the device; FinishDeviceReset puts them back.
  pf::gfx::CSurface9* savedTargets[kSavedTargetCount] = {};
  uint8_t windowed = 1;  // 1 windowed, 0 full screen
  uint8_t fullHeightRender = 0;
  uint8_t threeQuarterRender = 0;
  uint8_t active = 0;     // 1 while the window is active
  uint8_t destroyed = 0;  // set by WM_DESTROY
  uint8_t hardwareVertexProcessing = 0;
  // The input interface (CreateDirectInput), released with the window.
  pf::input::CInput8* input = nullptr;
};

// The one context, built on first use.
CDeviceLostResolver* GetDeviceContext();
// Writes the initial values: adapter 0, HAL, hardware vertex processing,
// windowed, discard, 256 quads in the creation record; everything else 0 or
// null except windowed 1.
void InitDeviceContext(CDeviceLostResolver* context);

// ----------------------------------------------------------------- the probe ---

// Makes a throw-away device on the context's window to learn the
// capabilities (hardware vertex processing, else software) and the
// desktop's aspect class. S_OK, or E_FAIL when no device could be made.
pf::HResult CreateD3DDevice(CDeviceLostResolver* context);
// A 4:3 desktop starts at resolution type 5 (1280 x 960) before the
// registry is read.
void AdjustResolutionForDesktop(CDeviceLostResolver* context);
// True when the adapter renders to 16-bit float targets and the PostEffect
// setting is 0 (the level that uses them).
bool IsFloat16TargetSupported(const CDeviceLostResolver* context);

// --------------------------------------------------- the application's reset ---

// The display-mode record of the current settings for a back buffer of
// width x height (below 1 passed as 0): three back buffers, 16-bit float
// when IsFloat16TargetSupported, D24S8, the interval of Vsync.
hxgl::S_DX9_GD_DISPLAY_MODE MakeDisplayModeRecord(const CDeviceLostResolver* context, int32_t width,
                                                  int32_t height);
// Resets the device for the current settings: mode check, release of the
// dependent targets, the reset, their restoration, the default states and
// the samplers' anisotropy. False when the mode is not available or the
// reset failed; after a failed reset the device object still exists.
bool ResetDeviceForDisplayMode(CDeviceLostResolver* context);
// Step 3 of the reset on its own: the dependent subsystems' default-pool
// targets, in release order.
void ReleaseDeviceTargets(CDeviceLostResolver* context);
// Re-creates what ReleaseDeviceTargets released, in the opposite order.
void RestoreDeviceTargets(CDeviceLostResolver* context);
// Copies the 2D layer's targets into savedTargets (under the render lock).
void SaveRenderTargetContents(CDeviceLostResolver* context);
// The pause snapshot: the back buffer's picture (viewport origin, screen
// width x render height) stretched with point filtering into the 2D
// layer's scene-copy target (entry 3), under the render lock. False, with
// nothing copied, without a device holding a back buffer or without that
// target.
bool TakePauseSnapshot(const CDeviceLostResolver* context);
// Clears the 2D layer's targets to opaque white.
void ClearRenderTargetTable(CDeviceLostResolver* context);
// Puts the saved copies back into the 2D layer's targets and releases them;
// false (keeping them) while there is no Direct3D device.
bool RestoreSavedTargets(CDeviceLostResolver* context);
// Releases the saved copies that are left.
void ReleaseSavedTargets(CDeviceLostResolver* context);
