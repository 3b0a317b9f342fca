/*
 * Plays a demo's camera keys for one time step. Curve table rows become the track's channels, and
 * the keys' start and end frames become fade cues. Keys are scanned in array order and write
 * straight into the track, so the channels keep their last values through a step in which no key
 * is evaluated.
 */
#include "game/event/demo/demo_camera_track.h"

#include <cstdint>

namespace {

bool IsScaledChannel(int32_t channel) {
  return channel == 6 || channel == 7 || (channel >= 13 && channel <= 16);
}

// The step is half-open: with t 10 and s 1, an end of 10 counts, while 11 is left to the step that
// begins there.
bool EndsInStep(const DemoCameraKey& key, float t, float s) { return t <= key.end && key.end < t + s; }

void EvaluateKey(DemoCameraTrack* track, const DemoCurveTable* curves, uint32_t rowCount, const DemoCameraKey& key,
                 float t) {
  const float time = t - key.start;
  for (int32_t r = 0; r < kDemoCameraChannels; ++r) {
    const int32_t channel = kDemoCameraRowChannel[r];
    // The distance scale is chosen by destination channel, not by row: row 2 writes channel 6 and
    // is scaled, row 6 writes channel 3 and is not.
    const float scale = IsScaledChannel(channel) ? kDemoDistanceScale : 1.0f;
    track->channels[channel] = DemoScaledChannel(curves, rowCount, key.rows[r], time, scale);
  }
}

}  // namespace

void UpdateDemoCameraTrack(DemoCameraTrack* track, const DemoCurveTable* curves, float t, float s,
                           IDemoFadeCues* fade, float* cameraScale) {
  if (track == nullptr) return;
  const uint32_t rowCount = DemoRowCount(curves, track->previewFlag);
  for (uint32_t i = 0; i < track->keyCount && track->keys != nullptr; ++i) {
    const DemoCameraKey& key = track->keys[i];
    const bool starting = IsFrameInStep(t, s, key.start);
    if (starting || IsInKeyWindow(key.start, key.end, t, s)) {
      EvaluateKey(track, curves, rowCount, key, t);
      track->currentKey = static_cast<int32_t>(i);
    }
    if (fade != nullptr) {
      if (starting) {
        // Key times count 60 to the second: a key from 30 to 120 fades over 1.5 seconds.
        const float seconds = (key.end - key.start) / 60.0f;
        if (key.fadeFlag == 0) {
          fade->Start(seconds);
        } else if (key.fadeKind == 1) {
          fade->StartFadeIn(seconds);
        }
      } else if (EndsInStep(key, t, s) && key.fadeFlag == 0) {
        fade->StartFadeIn(kDemoCameraFadeBackSeconds);
      }
    }
    if (starting) {
      // The keys after a starting one are not evaluated, but a fade-out
      // key ending in this step still brings the picture back.
      for (uint32_t j = i + 1; j < track->keyCount && fade != nullptr; ++j) {
        if (EndsInStep(track->keys[j], t, s) && track->keys[j].fadeFlag == 0) {
          fade->StartFadeIn(kDemoCameraFadeBackSeconds);
        }
      }
      break;
    }
  }
  if (track->channels[1] <= 0.0f) track->channels[1] = 1.0f;
  if (cameraScale != nullptr) *cameraScale = track->channels[1];
}
