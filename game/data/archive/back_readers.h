#pragma once
// The two background readers, "BackRead" (0) and "BackRead2nd" (1).
//
// Only their stop flags are here so far: a stop raised on either reader
// makes every archive read that is not under way fail and makes a retrying
// read give up. The flags are read without the readers' locks by whichever
// thread is reading.

#include <atomic>
#include <cstdint>

inline constexpr int32_t kBackReaderCount = 2;

struct BackReader {
  // Set when a stop was requested while a job ran; cleared once the
  // reader's worker has been seen idle again.
  std::atomic<uint8_t> stop{0};
};

// Reader 0 or 1; any other index gives reader 0.
BackReader& GetBackReader(int32_t reader);

// The stop flag of either reader is set.
bool IsBackReadStopPending();
