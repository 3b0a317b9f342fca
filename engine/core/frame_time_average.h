#pragma once
// FrameTimeAverage: a stopwatch and the ring of its last 120 measurements,
// whose sum gives the running average frame time. The frame runner resets
// it as a screen starts and adds one sample a step.

#include <cstdint>

#include "engine/core/profile_sample.h"

struct FrameTimeAverage {
  static constexpr int32_t kSamples = 120;

  // The stopwatch's last, longest, total and count, the samples, the ring
  // index, the count of valid samples and their sum back to 0; the start
  // and end counts stay.
  static void Reset(FrameTimeAverage* record);
  // Stops the stopwatch (the caller set its start when the span began) and
  // puts its elapsed microseconds, truncated, into the ring: the oldest of
  // a full ring leaves the sum, the new one enters it.
  static void AddSample(FrameTimeAverage* record);
  // sum / count in microseconds; 0 before the first sample.
  static uint64_t Average(const FrameTimeAverage* record);

  ProfileSample stopwatch{};
  uint32_t samples[kSamples] = {};
  int32_t index = 0;
  int32_t count = 0;
  uint64_t sum = 0;
};
