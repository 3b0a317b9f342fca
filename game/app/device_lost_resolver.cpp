#include "game/app/device_lost_resolver.h"

void InitDeviceContext(CDeviceLostResolver* context) { *context = CDeviceLostResolver{}; }

CDeviceLostResolver* GetDeviceContext() {
  static CDeviceLostResolver context;
  return &context;
}
