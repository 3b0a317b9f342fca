#pragma once
// AttachedPointWords: the two pointer-sized words an emitter binds into an
// attached-point shape besides its counted resources. The node lies in
// effect data with 4-byte places for them (bytes 96 and 104, its flags word
// follows at 108), too small for a 64-bit word, so the effect that owns the
// data keeps them here, keyed by the node. The entries go with the effect;
// a clone copies them to its own nodes.
//
// The table is reserved once, when the effect is built, from the effect's
// own allocator: one entry for each attached point its emitters bind (the
// loader lets no two emitters share one), so binding never allocates.

#include <cstddef>
#include <cstdint>

namespace hxgl {

class IMemoryAllocator;
struct EmitterShape;

class AttachedPointWords {
 public:
  static constexpr uint32_t kWordCount = 2;

  AttachedPointWords() = default;
  AttachedPointWords(const AttachedPointWords&) = delete;
  AttachedPointWords& operator=(const AttachedPointWords&) = delete;
  ~AttachedPointWords() { Release(); }

  // Room for `capacity` entries from `allocator` (nothing for 0); false
  // when the allocator has none. A second reserve gives the first back.
  bool Reserve(IMemoryAllocator* allocator, uint32_t capacity);
  // The entries and their room back to the allocator.
  void Release();

  // False, with nothing stored, when the table is full.
  bool Set(const EmitterShape* node, const uint64_t words[kWordCount]);
  // False, and zero words, when the node holds none.
  bool Get(const EmitterShape* node, uint64_t out[kWordCount]) const;
  void Erase(const EmitterShape* node);
  // `to` takes the words of `from`, or loses its own when `from` has none.
  void CopyEntry(const EmitterShape* from, const EmitterShape* to);
  // The entries of `source` whose nodes lie in the `size` bytes at
  // `sourceBase` become entries of the nodes at the same offsets from
  // `targetBase` (a clone's copy of the same data).
  void CopyRebased(const AttachedPointWords& source, const void* sourceBase, void* targetBase, uint64_t size);
  size_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }

 private:
  struct Entry {
    const EmitterShape* node;
    uint64_t words[kWordCount];
  };
  Entry* Find(const EmitterShape* node) const;

  IMemoryAllocator* allocator_ = nullptr;
  Entry* entries_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace hxgl
