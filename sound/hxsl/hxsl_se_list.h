#pragma once
// Helpers the sound-effect manager, scheduler and memory stream manager
// share: the rounding of carved work memory (the mastering graph's effect
// memory too) and their counted doubly linked lists.

#include <cstdint>

namespace hxsl::impl {

// `n` rounded up to the 16-byte boundary every carved part starts on.
constexpr uint64_t RoundUp16(uint64_t n) { return (n + 15) / 16 * 16; }

// A counted doubly linked list over records that carry their own `next`
// and `prev`.
template <typename T>
struct IntrusiveList {
  T* head = nullptr;
  T* tail = nullptr;
  uint32_t count = 0;

  void Append(T* s) {
    s->next = nullptr;
    s->prev = tail;
    if (tail != nullptr) tail->next = s;
    else head = s;
    tail = s;
    ++count;
  }
  void Unlink(T* s) {
    if (s->prev != nullptr) s->prev->next = s->next;
    else head = s->next;
    if (s->next != nullptr) s->next->prev = s->prev;
    else tail = s->prev;
    s->next = s->prev = nullptr;
    --count;
  }
};

}  // namespace hxsl::impl
