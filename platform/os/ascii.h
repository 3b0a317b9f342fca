#pragma once
// Byte-wise ASCII helpers shared by the parts of pf that compare names
// without regard to case (paths, registry keys, window classes). Only the
// 26 ASCII letters fold; every other byte, including each byte of a
// multi-byte character, compares as it is. Not part of the interface.

#include <cstdint>
#include <string_view>

namespace pf::os::internal {

inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool EqualsAsciiFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

inline bool HasHighByte(std::string_view s) {
  for (char c : s) {
    if (static_cast<uint8_t>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace pf::os::internal
