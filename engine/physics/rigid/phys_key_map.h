#pragma once
// hxgl::CPhysKeyMap: open addressing by 32-bit key over a block of the
// physics array allocator.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/physics/rigid/phys_array.h"

namespace hxgl {

// Open addressing over `capacity` slots: the key array (its length rounded
// up to 4) and then the value array in one block. Key 0 marks an empty
// slot, so the key 0 itself is held in a slot of its own.
template <typename V>
class CPhysKeyMap {
 public:
  static_assert(std::is_trivially_copyable_v<V>);

  CPhysKeyMap() = default;
  ~CPhysKeyMap() { Reserve(0); }
  CPhysKeyMap(const CPhysKeyMap&) = delete;
  CPhysKeyMap& operator=(const CPhysKeyMap&) = delete;

  int32_t Size() const { return size_; }
  int32_t Capacity() const { return capacity_; }

  bool Find(uint32_t key, V* value) const {
    if (key == 0) {
      if (hasZero_ && value != nullptr) *value = zeroValue_;
      return hasZero_;
    }
    int32_t slot;
    if (Probe(key, &slot) != kFound) return false;
    if (value != nullptr) *value = Values()[slot];
    return true;
  }

  // Refused when the key is present or the table is full.
  bool Insert(uint32_t key, const V& value) {
    if (key == 0) {
      if (hasZero_) return false;
      hasZero_ = true;
      zeroValue_ = value;
      ++size_;
      return true;
    }
    int32_t slot;
    if (Probe(key, &slot) != kAbsent) return false;
    keys_[slot] = key;
    Values()[slot] = value;
    ++size_;
    return true;
  }

  // Insert after growing the table when the size has reached capacity - 1:
  // to twice the size, or 64 slots' worth when empty.
  bool InsertGrowing(uint32_t key, const V& value) {
    if (size_ + 1 >= capacity_ && !Reserve(size_ == 0 ? 64 : 2 * size_)) return false;
    return Insert(key, value);
  }

  // Backward-shift deletion keeps every later key of the probe run
  // reachable from its home slot.
  bool Erase(uint32_t key) {
    if (key == 0) {
      if (!hasZero_) return false;
      hasZero_ = false;
      --size_;
      return true;
    }
    int32_t hole;
    if (Probe(key, &hole) != kFound) return false;
    keys_[hole] = 0;
    --size_;
    int32_t slot = hole;
    for (;;) {
      slot = (slot + 1) % capacity_;
      const uint32_t moving = keys_[slot];
      if (moving == 0) break;
      const int32_t home = static_cast<int32_t>(moving % static_cast<uint32_t>(capacity_));
      // The key stays when its home lies cyclically in (hole, slot].
      const bool stays = hole <= slot ? (home > hole && home <= slot) : (home > hole || home <= slot);
      if (stays) continue;
      keys_[hole] = moving;
      Values()[hole] = Values()[slot];
      keys_[slot] = 0;
      hole = slot;
    }
    return true;
  }

  // A table of n + 11 slots when the capacity is below n, every key
  // re-inserted; Reserve(0) frees the table (the zero key stays).
  bool Reserve(int32_t n) {
    if (n == 0) {
      PhysFreeBlock(keys_);
      keys_ = nullptr;
      size_ = hasZero_ ? 1 : 0;
      capacity_ = 0;
      return true;
    }
    if (capacity_ >= n) return true;
    CPhysKeyMap grown;
    grown.capacity_ = n + 11;
    void* block = nullptr;
    if (!PhysReallocate(&block, grown.BlockBytes())) return false;
    grown.keys_ = static_cast<uint32_t*>(block);
    std::memset(grown.keys_, 0, KeyBytes(grown.capacity_));
    for (int32_t k = 0; k < capacity_; ++k) {
      if (keys_[k] != 0) grown.Insert(keys_[k], Values()[k]);
    }
    PhysFreeBlock(keys_);
    keys_ = grown.keys_;
    capacity_ = grown.capacity_;
    size_ = grown.size_ + (hasZero_ ? 1 : 0);
    grown.keys_ = nullptr;
    grown.capacity_ = 0;
    return true;
  }

  // Calls f(key, value) for every key.
  template <typename F>
  void ForEach(F&& f) const {
    if (hasZero_) f(0u, zeroValue_);
    for (int32_t k = 0; k < capacity_; ++k) {
      if (keys_[k] != 0) f(keys_[k], Values()[k]);
    }
  }

 private:
  enum ProbeResult { kFound, kAbsent, kFull };

  static uint32_t KeyBytes(int32_t capacity) {
    return static_cast<uint32_t>((capacity + 3) & ~3) * sizeof(uint32_t);
  }
  uint32_t BlockBytes() const { return KeyBytes(capacity_) + static_cast<uint32_t>(capacity_) * sizeof(V); }
  V* Values() const {
    return reinterpret_cast<V*>(reinterpret_cast<uint8_t*>(keys_) + KeyBytes(capacity_));
  }
  ProbeResult Probe(uint32_t key, int32_t* slot) const {
    if (capacity_ == 0) return kFull;
    int32_t at = static_cast<int32_t>(key % static_cast<uint32_t>(capacity_));
    for (int32_t n = 0; n < capacity_; ++n) {
      if (keys_[at] == key) {
        *slot = at;
        return kFound;
      }
      if (keys_[at] == 0) {
        *slot = at;
        return kAbsent;
      }
      at = at + 1 == capacity_ ? 0 : at + 1;
    }
    return kFull;
  }

  uint32_t* keys_ = nullptr;
  int32_t capacity_ = 0;
  int32_t size_ = 0;
  bool hasZero_ = false;
  V zeroValue_{};
};

}  // namespace hxgl
