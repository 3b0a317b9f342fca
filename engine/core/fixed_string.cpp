/*
 * Deletes one byte from a length-counted string in place.
 */
#include "engine/core/fixed_string.h"

void EraseCharAt(FixedString* string, uint32_t position) {
  if (string == nullptr || position >= string->length) return;
  if (string->buffer != nullptr) {
    const uint32_t end =
        string->length < string->capacity ? string->length : string->capacity;
    // Erasing position 1 of "abcd" leaves "acdd" in the buffer with length 3.
    for (uint32_t i = position; i + 1 < end; ++i) {
      string->buffer[i] = string->buffer[i + 1];
    }
  }
  --string->length;
}
