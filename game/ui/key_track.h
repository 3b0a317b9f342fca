#pragma once
// Key tracks: a short list of keys {time, x, y, scale x, scale y, alpha,
// loop time, event} that a window evaluates at its animation time to pose
// a sprite.
//
// Threads: the thread that steps the screen.

#include <cstdint>

struct KeyTrackKey {
  float time = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float alpha = 0.0f;
  // Where the animation time holds once this key is reached (-1: it runs
  // on), and the event this key raises (0: none).
  float loopTime = -1.0f;
  int32_t event = 0;
};

// Before the first key its values; between two keys x, y, the scales and
// alpha interpolated linearly by time, the loop time and event of the
// earlier one; at or after the last key all of its values. Keys are in
// time order; two keys at one time step at once. Nothing for no keys.
void EvaluateKeyTrack(const KeyTrackKey* keys, int32_t count, float time, KeyTrackKey* output);
// The 3- and 6-key tables the way-of-life display poses its emblem, glow
// and ring with.
inline void LerpKeyframes3(const KeyTrackKey (&keys)[3], KeyTrackKey* out, float x) {
  EvaluateKeyTrack(keys, 3, x, out);
}
inline void LerpKeyframes6(const KeyTrackKey (&keys)[6], KeyTrackKey* out, float x) {
  EvaluateKeyTrack(keys, 6, x, out);
}
