#pragma once
// hxgl::CPhysPooledList: the physics code's intrusive list over chunks of
// nodes.

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/physics/rigid/phys_array.h"

namespace hxgl {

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

}  // namespace hxgl
