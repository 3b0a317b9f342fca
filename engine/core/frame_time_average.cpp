#include "engine/core/frame_time_average.h"

#include <cstring>

void FrameTimeAverage::Reset(FrameTimeAverage* record) {
  if (record == nullptr) return;
  record->stopwatch.last = 0;
  record->stopwatch.longest = 0;
  record->stopwatch.total = 0;
  record->stopwatch.count = 0;
  std::memset(record->samples, 0, sizeof(record->samples));
  record->index = 0;
  record->count = 0;
  record->sum = 0;
}

void FrameTimeAverage::AddSample(FrameTimeAverage* record) {
  if (record == nullptr) return;
  EndProfileSample(&record->stopwatch);
  // A span the clock measured backwards counts as 0, as the stopwatch's
  // own last value does.
  const int64_t elapsed = ElapsedMicrosecondsInt(&record->stopwatch);
  const uint32_t sample =
      elapsed <= 0 ? 0u : (elapsed >= int64_t{UINT32_MAX} ? UINT32_MAX : static_cast<uint32_t>(elapsed));
  // The index stays in the ring even if a caller wrote the record.
  if (record->index < 0 || record->index >= kSamples) record->index = 0;
  if (record->count >= kSamples) {
    record->sum -= record->samples[record->index];
  } else {
    ++record->count;
  }
  record->sum += sample;
  record->samples[record->index] = sample;
  record->index = (record->index + 1) % kSamples;
}

uint64_t FrameTimeAverage::Average(const FrameTimeAverage* record) {
  if (record == nullptr || record->count <= 0) return 0;
  return record->sum / static_cast<uint64_t>(record->count);
}
