#pragma once
// ProfileSample: the measured time of one stage of the frame, with its last,
// longest and total durations in microseconds.

#include <cstddef>
#include <cstdint>

struct ProfileSample {
  int64_t start;     // time sample at the stage's start
  int64_t end;       // time sample at its end
  uint64_t last;     // microseconds of the last measurement
  uint64_t longest;  // the longest measurement so far
  uint64_t total;    // sum of every measurement
  uint64_t count;    // number of measurements
};
static_assert(sizeof(ProfileSample) == 48);
static_assert(offsetof(ProfileSample, end) == 8);
static_assert(offsetof(ProfileSample, last) == 16);
static_assert(offsetof(ProfileSample, count) == 40);

// start := now; returns it.
int64_t BeginProfileSample(ProfileSample* sample);

// (end - start) / (frequency / 1,000,000) with the divisor an integer
// division, for the clock in force now. A clock slower than one count per
// microsecond (the millisecond fallback) would make that divisor 0, so there
// the counts are scaled up instead: (end - start) x 1,000,000 / frequency.
// 0 for a null sample.
float ElapsedMicroseconds(const ProfileSample* sample);
// The same value rounded toward zero.
int64_t ElapsedMicrosecondsInt(const ProfileSample* sample);

// end := now; last := the elapsed microseconds rounded toward zero (0 when
// the clock went backwards); longest := max(longest, last); total += last;
// count += 1. A null sample is ignored.
void EndProfileSample(ProfileSample* sample);
