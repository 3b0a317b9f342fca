#pragma once
// The name hash by which creators of named functors (the post-effect
// functors) are registered and looked up. Characters are signed bytes and
// the sum wraps at 32 bits; the first character is counted with weight 1
// before the loop counts it again with weight 31, so "A" gives
// 65 + 65 x 31 = 2,080. Both sides must use this one rule. Model and scene
// node names count at most their first 33 characters (`maxChars`).

#include <cstdint>

constexpr uint32_t HashFunctorName(const char* name, uint32_t maxChars = 0xFFFFFFFFu) {
  if (name == nullptr || name[0] == '\0') return 0;
  uint32_t hash = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[0])));
  uint32_t weight = 1;
  for (const char* c = name; *c != '\0' && maxChars != 0; ++c, --maxChars) {
    weight *= 31u;
    hash += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c))) * weight;
  }
  return hash;
}
