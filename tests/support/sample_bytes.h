#pragma once
// Sample contents for the fixture and seed files: bytes that compress
// somewhat but not entirely (runs mixed with noise), and uncompressed BMP
// files as any paint program writes them.

#include <cstdint>
#include <vector>

#include "tools/data_writers/le_bytes.h"

// Runs of a byte mixed with noise, the same for the same size and seed.
inline std::vector<uint8_t> MixedBytes(uint32_t size, uint32_t seed = 1) {
  std::vector<uint8_t> data(size);
  uint32_t state = seed * 2654435761u + 1;
  for (uint32_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    data[i] = (i / 64) % 3 == 0 ? static_cast<uint8_t>(state >> 24) : static_cast<uint8_t>(i / 64);
  }
  return data;
}

// An uncompressed BMP of w x h pixels of `bits` (8, 24 or 32) bits,
// bottom-up unless `topDown`: the file and information headers, then the
// palette (8-bit only, 256 entries) and the rows, all zero for the caller
// to fill. Rows are BmpRowPitch bytes apart from BmpPixelOffset.
inline uint32_t BmpRowPitch(int32_t w, uint32_t bits) {
  return bits == 8    ? ((static_cast<uint32_t>(w) + 3u) & ~3u)
         : bits == 24 ? ((3u * static_cast<uint32_t>(w) + 3u) & ~3u)
                      : 4u * static_cast<uint32_t>(w);
}
inline uint32_t BmpPixelOffset(uint32_t bits) { return bits == 8 ? 1078u : 54u; }

inline std::vector<uint8_t> MakeBmpFile(int32_t w, int32_t h, uint32_t bits, bool topDown) {
  using datawriters::PutLe;
  const uint32_t offset = BmpPixelOffset(bits);
  std::vector<uint8_t> b(offset + BmpRowPitch(w, bits) * static_cast<uint32_t>(h), 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLe(&b, 2, b.size(), 4);
  PutLe(&b, 10, offset, 4);
  PutLe(&b, 14, 40, 4);
  PutLe(&b, 18, static_cast<uint32_t>(w), 4);
  PutLe(&b, 22, static_cast<uint32_t>(topDown ? -h : h), 4);
  PutLe(&b, 26, 1, 2);
  PutLe(&b, 28, bits, 2);
  return b;
}
