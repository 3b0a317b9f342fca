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
    const float t = (time - a.time) / (b.time - a.time);
    output->time = time;
    output->x = a.x + (b.x - a.x) * t;
    output->y = a.y + (b.y - a.y) * t;
    output->scaleX = a.scaleX + (b.scaleX - a.scaleX) * t;
    output->scaleY = a.scaleY + (b.scaleY - a.scaleY) * t;
    output->alpha = a.alpha + (b.alpha - a.alpha) * t;
    output->loopTime = a.loopTime;
    output->event = a.event;
    return;
  }
  *output = keys[count - 1];
}
