/*
 * Works out where a mono voice lands on the 8-channel bus and which voices a sound sends to.
 * PlaceOnSpeaker and PanOnBus each fill a bus row and a left and right pair for the reverb, one
 * for a single speaker and one for a panned position. GetOutputRoute picks buses and reverb by
 * kind, and ToSends packs that route for the engine.
 */
#include "sound/hxsl/hxsl_output_route.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "sound/hxsl/hxsl_device_core.h"

namespace hxsl {

namespace {
constexpr float kRouteQuarterPi = 0.78539816f;
constexpr float kRouteHalfPi = 1.57079633f;
constexpr float kRouteHalfRoot = 0.70710677f;
}  // namespace

bool PlaceOnSpeaker(uint32_t bit, float lowFrequencyLevel, float row[8], float* left, float* right) {
  const uint32_t* at = std::find(std::begin(kSpeakerBits), std::end(kSpeakerBits), bit);
  if (at == std::end(kSpeakerBits)) return false;
  std::fill(row, row + 8, 0.0f);
  // Bit 0x200 is entry 6 of the table, so row[6] becomes 1 and the pair below (1, 0).
  row[at - kSpeakerBits] = bit == 0x8 ? lowFrequencyLevel : 1.0f;
  switch (bit) {
    case 0x1: case 0x10: case 0x200: *left = 1.0f, *right = 0.0f; break;
    case 0x2: case 0x20: case 0x400: *left = 0.0f, *right = 1.0f; break;
    case 0x4: *left = kRouteHalfRoot, *right = kRouteHalfRoot; break;
    // Only 0x8 gets here, so the low-frequency speaker feeds no reverb.
    default: *left = 0.0f, *right = 0.0f; break;
  }
  return true;
}

void PanOnBus(float x, float y, float s, float lowFrequencyLevel, float row[8], float* left, float* right) {
  // Maps -1..1 to 0..pi/2, so l and r keep constant power: x = 0 gives about 0.707 each.
  const float a = (x + 1.0f) * kRouteQuarterPi;
  const float l = std::cos(a);
  const float r = std::sin(a);
  const float b = (y + 1.0f) * kRouteQuarterPi;
  const float front = std::cos(b);
  const float back = std::sin(b);
  float fl = 0.0f;
  float fr = 0.0f;
  float fc = 0.0f;
  if (s <= 0.0f) {
    fl = front * l;
    fr = front * r;
  } else {
    const float cs = std::cos(s * kRouteHalfPi);
    const float ss = std::sin(s * kRouteHalfPi);
    if (x > 0.0f) {
      const float cx = std::cos(x * kRouteHalfPi);
      const float sx = std::sin(x * kRouteHalfPi);
      if (s >= 1.0f) {
        fr = sx * front;
        fc = cx * front;
      } else {
        fl = front * l * cs;
        // Summed as powers, so the squares of the three front gains still add up to front squared.
        fr = front * std::sqrt((ss * sx) * (ss * sx) + (cs * r) * (cs * r));
        fc = front * cx * ss;
      }
    } else {
      // Runs from 0 at hard left to pi/2 in the middle, where the centre takes over.
      const float t = (x + 1.0f) * kRouteHalfPi;
      const float ct = std::cos(t);
      const float st = std::sin(t);
      if (s >= 1.0f) {
        fl = ct * front;
        fc = st * front;
      } else {
        fl = front * std::sqrt((ss * ct) * (ss * ct) + (cs * l) * (cs * l));
        fr = front * r * cs;
        fc = front * st * ss;
      }
    }
  }
  const float out[8] = {fl, fr, fc, lowFrequencyLevel, 0.0f, 0.0f, back * l, back * r};
  std::copy(std::begin(out), std::end(out), row);
  *left = l;
  *right = r;
}

uint32_t OutputRoute::ToSends(pf::audio::SendDescriptor out[3]) const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < count && i < 3; ++i) {
    // Null voices are closed up, so a position in out need not match the send number.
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
      // Kind 5 takes groupBuses[2], without reverb. A missing group bus falls through to the main
      // route.
      if (groupBuses[kind - 3] != nullptr) return set(1, groupBuses[kind - 3], nullptr, nullptr);
      break;
    default:
      break;
  }
  return set(2, mainBus, reverb.voiceA, nullptr);
}

}  // namespace hxsl
