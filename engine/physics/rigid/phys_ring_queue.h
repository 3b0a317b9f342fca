#pragma once
// hxgl::CPhysRingQueue: a first-in first-out ring of values over a block
// of the physics array allocator.

#include <cstdint>
#include <type_traits>

#include "engine/physics/rigid/phys_array.h"

namespace hxgl {

// An item lives at index (counter mod capacity). Both counters start at
// capacity + capacity / 2, and a regrow re-centres the live items, so the
// counters never wrap in practice.
template <typename T>
class CPhysRingQueue {
 public:
  static_assert(std::is_trivially_copyable_v<T>);

  CPhysRingQueue() = default;
  ~CPhysRingQueue() { Free(); }
  CPhysRingQueue(const CPhysRingQueue&) = delete;
  CPhysRingQueue& operator=(const CPhysRingQueue&) = delete;

  int32_t Count() const { return static_cast<int32_t>(tail_ - head_); }
  int32_t Capacity() const { return capacity_; }
  bool Empty() const { return tail_ == head_; }

  // Capacity at least n; false when the array cannot be had.
  bool Reserve(int32_t n) { return capacity_ >= n || Regrow(n); }

  // Appends at the tail, doubling the capacity when full (64 when none).
  bool Push(const T& value) {
    if (Count() == capacity_ && !Regrow(capacity_ == 0 ? 64 : 2 * capacity_)) return false;
    items_[tail_ % static_cast<uint32_t>(capacity_)] = value;
    ++tail_;
    return true;
  }
  // Takes from the head; false when empty.
  bool Pop(T* value) {
    if (Empty()) return false;
    *value = items_[head_ % static_cast<uint32_t>(capacity_)];
    ++head_;
    return true;
  }
  void Free() {
    PhysFreeBlock(items_);
    items_ = nullptr;
    capacity_ = 0;
    head_ = tail_ = 0;
  }

 private:
  bool Regrow(int32_t n) {
    void* block = nullptr;
    if (!PhysReallocate(&block, static_cast<uint32_t>(n) * sizeof(T))) return false;
    T* grown = static_cast<T*>(block);
    const int32_t count = Count();
    uint32_t head = static_cast<uint32_t>(n + n / 2);
    if (count > 0) {
      const int32_t start = n / 2 - count / 2;
      for (int32_t k = 0; k < count; ++k) grown[start + k] = items_[(head_ + k) % static_cast<uint32_t>(capacity_)];
      head = static_cast<uint32_t>(start + n);
    }
    PhysFreeBlock(items_);
    items_ = grown;
    capacity_ = n;
    head_ = head;
    tail_ = head + static_cast<uint32_t>(count);
    return true;
  }

  T* items_ = nullptr;
  int32_t capacity_ = 0;
  uint32_t head_ = 0;
  uint32_t tail_ = 0;
};

}  // namespace hxgl
