#include "game/ui/key_track.h"

#include <cstdint>

void EvaluateKeyTrack(const KeyTrackKey* keys, int32_t count, float time, KeyTrackKey* output) {
  if (keys == nullptr || output == nullptr || count <= 0) return;
  if (time < keys[0].time) {
    *output = keys[0];
    return;
  }
  for (int32_t i = 0; i + 1 < count; ++i) {
    const KeyTrackKey& a = keys[i];
    const KeyTrackKey& b = keys[i + 1];
    if (time < a.time || time >= b.time) continue;
    // b.time > a.time here: a key pair at one time never holds `time`.
    // Each value is weighted by its distance to the other key, in single
    // precision, so a value held by both keys comes out exactly.
    const float d1 = time - a.time;
    const float d2 = b.time - time;
    const float span = b.time - a.time;
    const auto lerp = [d1, d2, span](float va, float vb) { return (va * d2 + vb * d1) / span; };
    output->time = time;
    output->x = lerp(a.x, b.x);
    output->y = lerp(a.y, b.y);
    output->scaleX = lerp(a.scaleX, b.scaleX);
    output->scaleY = lerp(a.scaleY, b.scaleY);
    output->alpha = lerp(a.alpha, b.alpha);
    output->loopTime = a.loopTime;
    output->event = a.event;
    return;
  }
  *output = keys[count - 1];
}
