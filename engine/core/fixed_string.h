#pragma once
// A byte string of fixed capacity over a caller's buffer. The length is kept
// beside the bytes; nothing here relies on a terminating zero.

#include <cstdint>

struct FixedString {
  char* buffer;
  uint32_t capacity;  // bytes
  uint32_t length;
};

// Removes the byte at `position`: the bytes after it move one place left and
// the length drops by 1. Nothing happens when position >= length. Bytes are
// only read and stored below the capacity, so a length that overruns the
// capacity cannot take the move outside the buffer.
void EraseCharAt(FixedString* string, uint32_t position);
