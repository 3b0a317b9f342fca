/*
 * Keeps a fixed-capacity table of word pairs keyed by node address and searched linearly. Reserve
 * has to come before Set, because no other call obtains memory and a table of capacity zero
 * refuses new nodes. Live entries fill the first count_ slots without gaps, so an Erase may move
 * an entry that Find returned earlier.
 */
#include "engine/effect/attached_point_words.h"

#include <algorithm>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/effect/effect_alloc_tag.h"

namespace hxgl {

bool AttachedPointWords::Reserve(IMemoryAllocator* allocator, uint32_t capacity) {
  Release();
  if (capacity == 0) return true;
  // An entry count within this bound keeps the byte size below 2^31, so the 32-bit multiplication
  // cannot wrap.
  if (allocator == nullptr || capacity > 0x7FFFFFFFu / sizeof(Entry)) return false;
  void* block = allocator->AllocZeroed(capacity * static_cast<uint32_t>(sizeof(Entry)), EffectAllocTag);
  if (block == nullptr) return false;
  // Release frees through this pointer, so the allocator must outlive the table.
  allocator_ = allocator;
  entries_ = static_cast<Entry*>(block);
  capacity_ = capacity;
  return true;
}

void AttachedPointWords::Release() {
  if (entries_ != nullptr && allocator_ != nullptr) allocator_->Free(entries_);
  allocator_ = nullptr;
  entries_ = nullptr;
  count_ = capacity_ = 0;
}

AttachedPointWords::Entry* AttachedPointWords::Find(const EmitterShape* node) const {
  for (uint32_t i = 0; i < count_; ++i) {
    if (entries_[i].node == node) return &entries_[i];
  }
  return nullptr;
}

bool AttachedPointWords::Set(const EmitterShape* node, const uint64_t words[kWordCount]) {
  Entry* entry = Find(node);
  if (entry == nullptr) {
    if (count_ >= capacity_) return false;
    entry = &entries_[count_++];
    entry->node = node;
  }
  std::copy(words, words + kWordCount, entry->words);
  return true;
}

bool AttachedPointWords::Get(const EmitterShape* node, uint64_t out[kWordCount]) const {
  if (const Entry* entry = Find(node)) {
    std::copy(entry->words, entry->words + kWordCount, out);
    return true;
  }
  std::fill(out, out + kWordCount, uint64_t{0});
  return false;
}

void AttachedPointWords::Erase(const EmitterShape* node) {
  Entry* entry = Find(node);
  if (entry == nullptr) return;
  *entry = entries_[--count_];
  // The last entry has filled the hole; its old slot is zeroed, also when it was the one erased.
  entries_[count_] = Entry{};
}

void AttachedPointWords::CopyEntry(const EmitterShape* from, const EmitterShape* to) {
  if (from == to) return;
  uint64_t words[kWordCount];
  if (Get(from, words)) {
    Set(to, words);
  } else {
    Erase(to);
  }
}

void AttachedPointWords::CopyRebased(const AttachedPointWords& source, const void* sourceBase, void* targetBase,
                                     uint64_t size) {
  const auto from = reinterpret_cast<uintptr_t>(sourceBase);
  for (uint32_t i = 0; i < source.count_; ++i) {
    const Entry& entry = source.entries_[i];
    const auto at = reinterpret_cast<uintptr_t>(entry.node);
    // The lower bound is tested first because the unsigned subtraction would wrap. With base
    // 0x1000 and size 0x200, node 0x1080 maps to targetBase + 0x80.
    if (at < from || at - from >= size) continue;
    Set(reinterpret_cast<const EmitterShape*>(static_cast<uint8_t*>(targetBase) + (at - from)), entry.words);
  }
}

}  // namespace hxgl
