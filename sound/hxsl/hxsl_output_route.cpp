#include "sound/hxsl/hxsl_output_route.h"

#include "sound/hxsl/hxsl_device_core.h"

namespace hxsl {

uint32_t OutputRoute::ToSends(pf::audio::SendDescriptor out[3]) const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < count && i < 3; ++i) {
    if (sends[i].voice != nullptr) out[n++] = {sends[i].flags, sends[i].voice};
  }
  return n;
}

uint32_t CHxslDeviceCore::GetOutputRoute(uint32_t kind, OutputRoute* route) const {
  *route = OutputRoute{};
  auto set = [route](uint32_t count, pf::audio::CVoice* a, pf::audio::CVoice* b, pf::audio::CVoice* c) {
    route->sends[0].voice = a;
    route->sends[1].voice = b;
    route->sends[2].voice = c;
    route->count = count;
    return count;
  };
  switch (kind) {
    case 2:
      // Without a main bus there is no output, and no detector send either.
      if (mainBus == nullptr) return set(2, nullptr, reverb.voiceA, nullptr);
      return set(detectorBus != nullptr ? 3 : 2, mainBus, reverb.voiceA, detectorBus);
    case 3:
      if (groupBuses[0] != nullptr) return set(2, groupBuses[0], reverb.voiceB, nullptr);
      break;
    case 4:
    case 5:
    case 6:
      if (groupBuses[kind - 3] != nullptr) return set(1, groupBuses[kind - 3], nullptr, nullptr);
      break;
    default:
      break;
  }
  return set(2, mainBus, reverb.voiceA, nullptr);
}

}  // namespace hxsl
