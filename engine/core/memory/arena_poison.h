#pragma once
// Arena poisoning: how the engine allocators show AddressSanitizer which
// bytes of their arenas a caller may touch.
//
// An allocator that hands out pieces of one large arena looks like a single
// live object to the sanitizer, so a read past a block into the next header
// or into free space would go unseen. Under the sanitizer the allocators
// mark their headers, their bookkeeping and their free bytes unaddressable,
// open exactly the bytes a caller asked for, and read and write their own
// headers through the unchecked word accessors below. Without the sanitizer
// every function here is a plain load, a plain store or nothing.
//
// The sanitizer tracks addressability in 8-byte granules and can only
// describe "the first k bytes of a granule are addressable", so a boundary
// inside a granule is enforced on the safe side: a caller's bytes are never
// marked unaddressable, a few allocator bytes may stay open.
//
// Memory given back to the C heap needs nothing: the heap makes it
// addressable again when it hands it out. An owner that reuses an arena's
// memory in any other way re-initialises or detaches the allocator over it
// first.

#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define HX_ARENA_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HX_ARENA_POISONING 1
#endif
#endif

#if defined(HX_ARENA_POISONING)
#include <sanitizer/asan_interface.h>
#define HX_UNCHECKED_ARENA_ACCESS __attribute__((no_sanitize_address, noinline))
#else
#define HX_UNCHECKED_ARENA_ACCESS
#endif

namespace hxgl {

// True when the build poisons arenas.
#if defined(HX_ARENA_POISONING)
inline constexpr bool kArenaPoisoning = true;
#else
inline constexpr bool kArenaPoisoning = false;
#endif

inline void PoisonArenaBytes([[maybe_unused]] const void* p, [[maybe_unused]] uint64_t bytes) {
#if defined(HX_ARENA_POISONING)
  if (bytes != 0) ASAN_POISON_MEMORY_REGION(p, bytes);
#endif
}

inline void UnpoisonArenaBytes([[maybe_unused]] const void* p, [[maybe_unused]] uint64_t bytes) {
#if defined(HX_ARENA_POISONING)
  if (bytes != 0) ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
}

// A 32-bit word of allocator bookkeeping at any byte address, poisoned or
// not. Byte by byte under the sanitizer: a library memcpy would be checked.
HX_UNCHECKED_ARENA_ACCESS inline uint32_t LoadArenaWord(const uint8_t* p) {
#if defined(HX_ARENA_POISONING)
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
#else
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
#endif
}

HX_UNCHECKED_ARENA_ACCESS inline void StoreArenaWord(uint8_t* p, uint32_t v) {
#if defined(HX_ARENA_POISONING)
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
#else
  std::memcpy(p, &v, sizeof v);
#endif
}

}  // namespace hxgl
