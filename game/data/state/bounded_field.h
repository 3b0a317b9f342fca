#pragma once
// The rule behind the record getters and setters: a stored value is
// reported only when it lies in its valid set, and a setter stores only a
// value of its accepted set. Getters return a stated fallback otherwise.

#include <cstdint>

inline int32_t BoundedValue(int32_t value, int32_t lo, int32_t hi, int32_t fallback = -1) {
  return value >= lo && value <= hi ? value : fallback;
}

// An id field: lo..hi, or -1 for "none".
inline bool IsIdOrNone(int32_t value, int32_t lo, int32_t hi) {
  return value == -1 || (value >= lo && value <= hi);
}
