#pragma once
// PageArena: heap test memory aligned to a page, well past every alignment
// the tests ask for, so that addresses and offsets agree modulo the
// alignment.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

class PageArena {
 public:
  explicit PageArena(uint32_t size)
      : size_(size), memory_(static_cast<uint8_t*>(std::aligned_alloc(kPage, RoundUp(size)))) {}
  ~PageArena() { std::free(memory_); }
  PageArena(const PageArena&) = delete;
  PageArena& operator=(const PageArena&) = delete;
  uint8_t* data() const { return memory_; }
  uint32_t size() const { return size_; }

 private:
  static constexpr size_t kPage = 4096;
  static size_t RoundUp(uint32_t size) { return (size_t{size} + kPage - 1) & ~(kPage - 1); }
  uint32_t size_;
  uint8_t* memory_;
};
