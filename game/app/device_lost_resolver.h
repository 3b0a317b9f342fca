#pragma once
// CDeviceLostResolver: the process-wide record about the game window (and,
// once the graphics device joins, about the device): the window handles
// and styles, the window-mode flags and the reset byte. One instance,
// returned by GetDeviceContext.
//
// The device's creation description, capabilities, display modes, input
// set-up records and the device-loss callbacks join this record with the
// graphics device.

#include <cstdint>

#include "pf/input.h"
#include "pf/wnd.h"

class CDeviceLostResolver {
 public:
  // Set after a device reset; the pump's FinishDeviceReset acts on it and
  // clears it.
  uint8_t resetPending = 0;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  // Top-left of the game picture inside the back buffer.
  int32_t viewportX = 0;
  int32_t viewportY = 0;
  pf::wnd::HInstance instance;
  pf::wnd::HWnd window;
  // WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, stored when the
  // window is created and re-applied when it returns to windowed mode.
  uint32_t windowedStyle = 0;
  uint8_t windowed = 1;  // 1 windowed, 0 full screen
  uint8_t fullHeightRender = 0;
  uint8_t threeQuarterRender = 0;
  uint8_t active = 0;     // 1 while the window is active
  uint8_t destroyed = 0;  // set by WM_DESTROY
  // The input interface (CreateDirectInput), released with the window.
  pf::input::CInput8* input = nullptr;
};

// The one context, built on first use.
CDeviceLostResolver* GetDeviceContext();
// Writes the initial values: everything 0 or null except windowed 1.
void InitDeviceContext(CDeviceLostResolver* context);
