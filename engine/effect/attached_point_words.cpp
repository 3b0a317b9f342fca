#include "engine/effect/attached_point_words.h"

#include <algorithm>

namespace hxgl {

void AttachedPointWords::Set(const EmitterShape* node, const uint64_t words[kWordCount]) {
  for (Entry& entry : entries_) {
    if (entry.node == node) {
      std::copy(words, words + kWordCount, entry.words);
      return;
    }
  }
  Entry entry{node, {}};
  std::copy(words, words + kWordCount, entry.words);
  entries_.push_back(entry);
}

bool AttachedPointWords::Get(const EmitterShape* node, uint64_t out[kWordCount]) const {
  for (const Entry& entry : entries_) {
    if (entry.node == node) {
      std::copy(entry.words, entry.words + kWordCount, out);
      return true;
    }
  }
  std::fill(out, out + kWordCount, uint64_t{0});
  return false;
}

void AttachedPointWords::Erase(const EmitterShape* node) {
  std::erase_if(entries_, [node](const Entry& entry) { return entry.node == node; });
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
  for (const Entry& entry : source.entries_) {
    const auto at = reinterpret_cast<uintptr_t>(entry.node);
    if (at < from || at - from >= size) continue;
    Set(reinterpret_cast<const EmitterShape*>(static_cast<uint8_t*>(targetBase) + (at - from)), entry.words);
  }
}

}  // namespace hxgl
