#pragma once
// Small steps several screens share while they run: option values that
// wrap around, and the piecewise-linear layout keyframes the way-of-life
// display animates its panels with.
//
// Threads: the thread that steps the calling screen.

#include <cstdint>

// Option steppers over a value the calling window owns. Each answers true
// when the value changed.
// Above 0 lowers by one; anything else becomes 4. Always true.
bool StepDownWrap5(int32_t& value);
// Below 4 raises by one; anything else becomes 0. Always true.
bool StepUpWrap5(int32_t& value);
// Above 0 lowers by one; at or below 0 becomes 8 with `wrap` and stays
// (answering false) without it.
bool StepDownWrap9(int32_t& value, bool wrap);

// One layout keyframe (32 bytes): the key it holds at, five values that
// are interpolated, and a sixth value and a word taken from the keyframe
// at or below x.
struct LayoutKeyframe {
  float key;
  float values[5];
  float sixth;
  uint32_t word;
};
static_assert(sizeof(LayoutKeyframe) == 32);

// What a keyframe table gives at x: the keyframe without its key.
struct LayoutFrame {
  float values[5];
  float sixth;
  uint32_t word;
};
static_assert(sizeof(LayoutFrame) == 28);

// Interpolate a table of 3 or 6 keyframes in ascending key order at x.
// Below the first key the first keyframe holds, at or past the last key
// the last one; between two keys the five values are mixed linearly in
// single precision. Null tables or outputs leave everything untouched.
void LerpKeyframes3(const LayoutKeyframe* keyframes, LayoutFrame* out, float x);
void LerpKeyframes6(const LayoutKeyframe* keyframes, LayoutFrame* out, float x);
