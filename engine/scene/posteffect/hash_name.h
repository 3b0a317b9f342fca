#pragma once
// HashName: the 32-bit name hash by which post-effect files, parameter
// containers, texture lists and functor creators find names. Names are
// compared by hash only, so two names with one hash are one name.

#include <cstdint>

namespace hxgl {

// h = c0 + c0*31 + c1*31^2 + ... + c(n-1)*31^n over the characters taken as
// signed bytes, wrapping at 32 bits: the first character weighs 32 in all.
// Null and "" give 0. Header-only so that the file writers under tools/
// store exactly what the readers compare.
inline uint32_t HashName(const char* name) {
  if (name == nullptr || name[0] == '\0') return 0;
  uint32_t hash = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[0])));
  uint32_t power = 1;
  for (const char* c = name; *c != '\0'; ++c) {
    power *= 31u;
    hash += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c))) * power;
  }
  return hash;
}

}  // namespace hxgl
