#pragma once
// The operands of an event record: little-endian 32-bit words after the
// kind word, counted from the record's start. The decoder checked the
// record's size, so the commands read them unchecked.

#include <cstddef>
#include <cstdint>

#include "engine/core/files/le_bytes.h"

inline int32_t Operand(const uint8_t* record, int32_t index) {
  return static_cast<int32_t>(LoadLe32(record + 4 * static_cast<size_t>(index)));
}

// A switch operand: on when its low byte is not zero.
inline bool OnOperand(const uint8_t* record, int32_t index) { return (Operand(record, index) & 0xFF) != 0; }
