#pragma once
// Objects that carve their arrays out of one allocation keep each part on
// an aligned boundary; these are the one place that rounding is written.

#include <cstdint>

namespace hxgl {

// `n` rounded up to `alignment`, which must be a power of two.
constexpr uint64_t AlignUp(uint64_t n, uint64_t alignment) { return (n + alignment - 1) & ~(alignment - 1); }

// The boundary every block-carved object in the engine uses (SSE loads).
constexpr uint64_t RoundUp16(uint64_t n) { return AlignUp(n, 16); }

}  // namespace hxgl
