#pragma once
// Self-relative links: every link inside effect data is a signed 32-bit
// offset from the link word's own address, 0 for none, so a data block
// copied byte for byte works at its new address. A list is a count and a
// link to a table of links; element i is reached through table entry i.
//
// These resolve without checks: the effect file's loader has checked every
// link of an image once, and copies keep the same relative layout.

#include <cstdint>
#include <cstring>

namespace hxgl {

template <typename T = uint8_t>
T* ResolveLink(const void* linkWord) {
  int32_t offset = 0;
  std::memcpy(&offset, linkWord, sizeof(offset));
  if (offset == 0) return nullptr;
  // Through an integer: the target lies outside the object that holds the
  // link word, which the compiler's object-size checks would take it for.
  const uintptr_t target = reinterpret_cast<uintptr_t>(linkWord) + static_cast<uintptr_t>(static_cast<intptr_t>(offset));
  return reinterpret_cast<T*>(target);
}

// Element i of the list whose table link is at `tableLink`.
template <typename T = uint8_t>
T* ListElement(const void* tableLink, uint32_t i) {
  uint8_t* table = ResolveLink(tableLink);
  if (table == nullptr) return nullptr;
  return ResolveLink<T>(table + 4 * static_cast<uint64_t>(i));
}

}  // namespace hxgl
