#pragma once
// The camera track of a demo scene entry: seventeen camera channels from
// the curve table and the fade cues the keys carry.

#include <cstdint>

#include "game/event/demo/demo_scene_entry.h"

// The fade the camera keys cue: a fade to black and a fade back, of a
// length in seconds. The demo's fade answers them (it refuses a start in
// the direction already running or reached).
class IDemoFadeCues {
 public:
  virtual void Start(float seconds) = 0;
  virtual void StartFadeIn(float seconds) = 0;

 protected:
  ~IDemoFadeCues() = default;
};

// The channel each of a camera key's seventeen rows writes, in key order.
inline constexpr int32_t kDemoCameraRowChannel[kDemoCameraChannels] = {0,  1,  6,  7, 8,  2,  3,  4, 5,
                                                                       15, 16, 13, 14, 9, 10, 11, 12};
// Seconds of the fade back at the end of a fade-out key.
inline constexpr float kDemoCameraFadeBackSeconds = 0.5f;

// Evaluates `track` for the step [t, t + s): the channels of the starting
// or active keys (the last wins, a starting key ends the scan), the fade
// cues of every key scanned, then channel 1 (raised to 1.0 when 0 or
// below) into *cameraScale, the scene camera's scale word. `fade` and
// `cameraScale` may be null.
void UpdateDemoCameraTrack(DemoCameraTrack* track, const DemoCurveTable* curves, float t, float s,
                           IDemoFadeCues* fade, float* cameraScale);
