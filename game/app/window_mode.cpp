#include "game/app/window_mode.h"

#include "game/app/device_lost_resolver.h"
#include "pf/wnd.h"

bool ToggleWindowMode(CDeviceLostResolver* context) {
  context->windowed = context->windowed != 0 ? 0 : 1;
  context->fullHeightRender = 0;
  context->threeQuarterRender = 0;
  if (context->window) {
    const uint32_t style = context->windowed != 0
                               ? context->windowedStyle
                               : (pf::wnd::kWsPopup | pf::wnd::kWsVisible | pf::wnd::kWsSysMenu);
    pf::wnd::SetStyle(context->window, style);
  }
  return true;
}
