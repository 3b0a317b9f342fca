#include "sound/hxsl/hxsl_output_route.h"

#include "sound/hxsl/hxsl_device_core.h"

namespace hxsl {

uint32_t GetOutputRoute(const CHxslDeviceCore* core, uint32_t kind, OutputRoute* route) {
  if (route == nullptr) return 0;
  *route = OutputRoute{};
  if (core == nullptr) return 0;
  auto set = [route](uint32_t count, pf::audio::CVoice* a, pf::audio::CVoice* b, pf::audio::CVoice* c) {
    route->sends[0].output = a;
    route->sends[1].output = b;
    route->sends[2].output = c;
    route->count = count;
    return count;
  };
  switch (kind) {
    case 2:
      return set(core->mainBus != nullptr && core->detectorBus != nullptr ? 3u : 2u, core->mainBus,
                 core->reverb.voiceA, core->mainBus != nullptr ? core->detectorBus : nullptr);
    case 3:
      if (core->groupBuses[0] != nullptr) return set(2, core->groupBuses[0], core->reverb.voiceB, nullptr);
      break;
    case 4:
    case 5:
    case 6:
      if (core->groupBuses[kind - 3] != nullptr) return set(1, core->groupBuses[kind - 3], nullptr, nullptr);
      break;
    default:
      break;
  }
  return set(2, core->mainBus, core->reverb.voiceA, nullptr);
}

uint32_t PresentSends(const OutputRoute& route, pf::audio::SendDescriptor out[kRouteSends]) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < route.count && i < kRouteSends; ++i) {
    if (route.sends[i].output != nullptr) out[n++] = route.sends[i];
  }
  return n;
}

}  // namespace hxsl
