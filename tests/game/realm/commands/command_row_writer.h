#pragma once
// RowWriter: writes into a command definition row at the byte offsets the
// commands read.

#include <cstdint>
#include <cstring>

#include "game/data/state/work_record220.h"

namespace command_rows {

struct RowWriter {
  WorkRecord220* row;
  uint8_t* Bytes() const { return reinterpret_cast<uint8_t*>(row); }
  RowWriter& Byte(int32_t at, int32_t v) {
    Bytes()[at] = static_cast<uint8_t>(v);
    return *this;
  }
  RowWriter& Half(int32_t at, int32_t v) {
    const int16_t h = static_cast<int16_t>(v);
    std::memcpy(Bytes() + at, &h, sizeof(h));
    return *this;
  }
  RowWriter& Word(int32_t at, int32_t v) {
    std::memcpy(Bytes() + at, &v, sizeof(v));
    return *this;
  }
  RowWriter& Cost(int32_t a, int32_t b, int32_t c) { return Word(8, a).Word(12, b).Word(16, c); }
  RowWriter& Reward(int32_t a, int32_t b, int32_t c) { return Word(120, a).Word(124, b).Word(128, c); }
};

// Row k of the definition table.
inline RowWriter Row(int32_t k) { return RowWriter{GetWorkRecord220(GetWorkRecord220Table(), k)}; }

// Every row unlocked by some trait only, usable at no position, of success
// kind 0 and with an availability condition that always holds.
inline void GateEveryRow() {
  for (int32_t k = 0; k < 100; ++k) Row(k).Half(4, 0).Byte(20, -1).Byte(24, 1).Byte(1, 0);
}

}  // namespace command_rows
