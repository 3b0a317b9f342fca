/*
 * Times a stage between BeginProfileSample and EndProfileSample, which must be called in that
 * order on the same sample. The end call converts the clock counts to microseconds and folds them
 * into the running statistics.
 */
#include "engine/core/profile_sample.h"

#include <cmath>

#include "engine/core/frame_timer.h"

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1'000'000;

double ElapsedOf(const ProfileSample& sample, int64_t frequency) {
  const double counts = static_cast<double>(sample.end) - static_cast<double>(sample.start);
  // At 10,000,000 counts per second the divisor is 10, so 25,000 counts give 2,500 microseconds.
  const int64_t divisor = frequency / kMicrosecondsPerSecond;
  if (divisor > 0) return counts / static_cast<double>(divisor);
  if (frequency <= 0) return 0.0;
  return counts * static_cast<double>(kMicrosecondsPerSecond) / static_cast<double>(frequency);
}

}  // namespace

int64_t BeginProfileSample(ProfileSample* sample) {
  return SampleTime(sample != nullptr ? &sample->start : nullptr);
}

float ElapsedMicroseconds(const ProfileSample* sample) {
  if (sample == nullptr) return 0.0f;
  return static_cast<float>(ElapsedOf(*sample, GetTimeBase().frequency));
}

int64_t ElapsedMicrosecondsInt(const ProfileSample* sample) {
  const double us = std::trunc(static_cast<double>(ElapsedMicroseconds(sample)));
  // Kept below 2^63, about 9.22e18, because converting an out-of-range double to int64_t is
  // undefined.
  constexpr double kLimit = 9.0e18;
  if (us >= kLimit) return static_cast<int64_t>(kLimit);
  if (us <= -kLimit) return -static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(us);
}

void EndProfileSample(ProfileSample* sample) {
  if (sample == nullptr) return;
  SampleTime(&sample->end);
  const int64_t elapsed = ElapsedMicrosecondsInt(sample);
  // A negative value cast to unsigned would become huge and spoil longest and total.
  const uint64_t last = elapsed > 0 ? static_cast<uint64_t>(elapsed) : 0;
  sample->last = last;
  if (last > sample->longest) sample->longest = last;
  sample->total += last;
  sample->count += 1;
}
