#pragma once
// The program heap benchmark's mix: one generator and one size rule shared
// by the timed benchmark and the instruction-counting driver, so that both
// measure the same sequence of requests.

#include <cstdint>

namespace bench_heap_mix {

inline constexpr uint32_t kArenaBytes = 64u << 20;

struct XorShift {
  uint32_t state = 2463534242u;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

// 16..512 bytes, the range scene set-up and teardown ask for most.
inline uint32_t RandomSize(XorShift& rng) { return 16 + rng.Next() % 497; }

}  // namespace bench_heap_mix
