#pragma once
// Output routes: the sends a playing voice is created with to join the
// mixing graph. By convention send 0 is an 8-channel bus, send 1 the
// 2-channel reverb voice and send 2 the 1-channel detector bus; a send
// whose voice is absent is left out of the voice's send list and skipped
// by every matrix operation.

#include <cstdint>

#include "pf/audio.h"

namespace hxsl {

class CHxslDeviceCore;

inline constexpr uint32_t kRouteSends = 3;

struct OutputRoute {
  pf::audio::SendDescriptor sends[kRouteSends];
  uint32_t count = 0;
};

// The route of a route kind: 2 the main bus, reverb voice A and the
// detector bus (3 sends with the detector, else 2); 3 group bus 0 and
// reverb voice B; 4, 5, 6 group bus 1, 2, 3 alone; kinds 3-6 whose bus does
// not exist, and every other kind: the main bus and reverb voice A. Returns
// the number of sends (0 for a null core or route).
uint32_t GetOutputRoute(const CHxslDeviceCore* core, uint32_t kind, OutputRoute* route);

// The sends of a route whose voice exists, in route order, for creating a
// voice; returns their count.
uint32_t PresentSends(const OutputRoute& route, pf::audio::SendDescriptor out[kRouteSends]);

}  // namespace hxsl
