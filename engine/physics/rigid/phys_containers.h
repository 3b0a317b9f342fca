#pragma once
// The physics code's own containers.
//
//   1. The process-wide array allocator and the growable array.
//   2. hxgl::CPhysPooledList: intrusive list over chunks of nodes.
//   3. hxgl::CPhysKeyMap: open addressing by 32-bit key.
//   4. hxgl::CPhysRingQueue: first-in first-out ring of values.
//
// Growable arrays, key maps and queues take their memory from the array
// allocator that scene creation installs (the engine's exclusive
// allocator), every block tagged as physics. Nothing here locks: the scene
// and its graph are used from one thread at a time.

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

inline constexpr AllocTag kPhysicsTag = MakeAllocTag(ALLOC_KIND_PHYSICS);

// --- 1. The array allocator and the growable array ---

// The allocator every growable physics array uses; a new scene replaces it.
IMemoryAllocator* GetPhysArrayAllocator();
void SetPhysArrayAllocator(IMemoryAllocator* allocator);

// Moves *block to `bytes` bytes of the array allocator (a first block when
// null). False, with *block untouched, when there is no allocator or it
// refuses.
bool PhysReallocate(void** block, uint32_t bytes);
void PhysFreeBlock(void* block);

// Count, capacity and items of a trivially copyable value; grows by
// reallocation, doubling from 64.
template <typename T>
struct PhysArray {
  static_assert(std::is_trivially_copyable_v<T>);
  static constexpr int32_t kFirstCapacity = 64;

  int32_t count = 0;
  int32_t capacity = 0;
  T* items = nullptr;

  // Capacity at least n, doubling from the current capacity (64 when none).
  bool Reserve(int32_t n) {
    if (capacity >= n) return true;
    int32_t grown = capacity == 0 ? kFirstCapacity : capacity;
    while (grown < n) grown *= 2;
    void* block = items;
    if (!PhysReallocate(&block, static_cast<uint32_t>(grown) * sizeof(T))) return false;
    items = static_cast<T*>(block);
    capacity = grown;
    return true;
  }
  bool Push(const T& value) {
    if (count == capacity && !Reserve(count + 1)) return false;
    items[count++] = value;
    return true;
  }
  void Free() {
    PhysFreeBlock(items);
    items = nullptr;
    count = capacity = 0;
  }
};

// --- 2. The pooled list ---

// A doubly linked list whose nodes come from chunks of 200, 400, 800 ...
// nodes; unlinked nodes go to a free list and are reused before a new
// chunk is made. A node is the value followed by its two links, so a
// record kept in the list (the contact graph's pair records) lives in the
// node itself. Chunks come from the list's allocator, or the C heap when
// it has none; the chunk array grows one entry at a time.
template <typename T>
class CPhysPooledList {
 public:
  static constexpr int32_t kBaseChunk = 200;

  struct Node {
    T value;
    Node* prev;
    Node* next;
  };

  explicit CPhysPooledList(IMemoryAllocator* allocator = nullptr) : allocator_(allocator) {
    used_.prev = used_.next = &used_;
    free_.prev = free_.next = &free_;
  }
  ~CPhysPooledList() { Clear(); }
  CPhysPooledList(const CPhysPooledList&) = delete;
  CPhysPooledList& operator=(const CPhysPooledList&) = delete;

  // Null when a chunk is needed and cannot be had.
  Node* Append(const T& value) { return InsertBefore(&used_, value); }
  // Links a node with the value directly before `before` (End() appends).
  Node* InsertBefore(Node* before, const T& value) {
    Node* node = TakeFree();
    if (node == nullptr) return nullptr;
    node->value = value;
    Link(node, before->prev, before);
    ++count_;
    return node;
  }
  // Returns the node to the free nodes.
  void Unlink(Node* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    Link(node, free_.prev, &free_);
    --count_;
  }

  Node* Begin() { return used_.next; }
  Node* End() { return &used_; }
  int32_t Count() const { return count_; }
  int32_t ChunkCount() const { return chunkCount_; }
  int32_t ChunkNodes(int32_t k) const { return kBaseChunk << k; }

  // Frees every chunk: every node, used or free, is gone.
  void Clear() {
    for (int32_t k = 0; k < chunkCount_; ++k) Release(chunks_[k]);
    Release(chunks_);
    chunks_ = nullptr;
    chunkCount_ = 0;
    count_ = 0;
    used_.prev = used_.next = &used_;
    free_.prev = free_.next = &free_;
  }

 private:
  static void Link(Node* node, Node* prev, Node* next) {
    node->prev = prev;
    node->next = next;
    prev->next = node;
    next->prev = node;
  }
  void* Acquire(uint32_t bytes) {
    return allocator_ != nullptr ? allocator_->Alloc(bytes, kPhysicsTag) : ::operator new(bytes, std::nothrow);
  }
  void Release(void* block) {
    if (block == nullptr) return;
    if (allocator_ != nullptr) {
      allocator_->Free(block);
    } else {
      ::operator delete(block);
    }
  }
  Node* TakeFree() {
    if (free_.next == &free_ && !AddChunk()) return nullptr;
    Node* node = free_.next;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    return node;
  }
  bool AddChunk() {
    const int32_t nodes = ChunkNodes(chunkCount_);
    void** grown = static_cast<void**>(Acquire(static_cast<uint32_t>(sizeof(void*) * (chunkCount_ + 1))));
    if (grown == nullptr) return false;
    Node* chunk = static_cast<Node*>(Acquire(static_cast<uint32_t>(sizeof(Node)) * nodes));
    if (chunk == nullptr) {
      Release(grown);
      return false;
    }
    if (chunkCount_ > 0) std::memcpy(grown, chunks_, sizeof(void*) * chunkCount_);
    Release(chunks_);
    chunks_ = grown;
    chunks_[chunkCount_++] = chunk;
    for (int32_t k = 0; k < nodes; ++k) Link(&chunk[k], free_.prev, &free_);
    return true;
  }

  Node used_{};
  Node free_{};
  int32_t count_ = 0;
  IMemoryAllocator* allocator_;
  void** chunks_ = nullptr;
  int32_t chunkCount_ = 0;
};

// --- 3. The key map ---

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

// --- 4. The ring queue ---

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
