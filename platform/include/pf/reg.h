#pragma once
// Current-user registry: keys with DWORD values, kept in one text file
// (<config folder>/registry.ini, a [section] per key path, lines
// "Name=dword:0000000f"). Thread-safe; every write rewrites the file
// through a temporary file renamed over the old one. A missing or damaged
// file reads as empty.

#include <cstdint>

namespace pf::reg {

enum class RootKey : uint32_t { kCurrentUser = 0x80000001u };

inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;

// An open key. Zero is never a valid key.
using Key = uint32_t;

// Opens an existing key (never creates): 2 until its first write.
uint32_t OpenKey(RootKey root, const char* path, Key* out);
// Opens or creates the key (the section appears at the first value write).
uint32_t CreateKey(RootKey root, const char* path, Key* out);
uint32_t QueryDword(Key key, const char* name, uint32_t* value);
uint32_t SetDword(Key key, const char* name, uint32_t value);
uint32_t CloseKey(Key key);

// Forgets the cached contents so the next call rereads the file (after the
// test kit swaps the configuration).
void ResetForTests();

}  // namespace pf::reg
