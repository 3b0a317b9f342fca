#pragma once
// Current-user registry: keys with DWORD values, kept in one text file,
// <pf::ConfigFolder()>/registry.ini:
//
//   [Software\Maker\Product\Graphic Setting]
//   Width=dword:00000500
//
// A [section] per key path and one "Name=dword:" line per value, the value
// in eight lower-case hex digits as above. Key paths and value names are CP950 bytes
// in the calls and UTF-8 in the file; both compare without regard to ASCII
// case, as the original registry did. A key exists once its section does,
// and only a value write creates the section, so OpenKey fails until the
// first SetDword under that path.
//
// Thread-safe (one lock). Every write rewrites the file through a
// temporary file in the same folder, flushed and renamed over the old one.
// A missing file reads as empty; a damaged one keeps its good lines.

#include <cstdint>

namespace pf::reg {

enum class RootKey : uint32_t { kCurrentUser = 0x80000001u };

inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorInvalidParameter = 87;

// An open key. Zero is never a valid key.
using Key = uint32_t;

// The calls return 0 or a Win32 error: 2 for a missing key or value, 6 for
// a root or key that is not open, 87 for a null pointer or a path or name
// that has no UTF-8 form (or is empty, holds control characters, or, for a
// value name, holds '=' or starts with '['). A failed write returns the
// file system's error and leaves the registry as it was.

// Opens an existing key (never creates): 2 until its first value write.
// `*out` is 0 on failure.
uint32_t OpenKey(RootKey root, const char* path, Key* out);
// Opens the key whether or not it exists yet; its section is written with
// its first value.
uint32_t CreateKey(RootKey root, const char* path, Key* out);
uint32_t QueryDword(Key key, const char* name, uint32_t* value);
uint32_t SetDword(Key key, const char* name, uint32_t value);
uint32_t CloseKey(Key key);

// Forgets the cached contents so the next call rereads the file (pf::Init
// calls it when the configuration, and so the folder, changes). Open keys
// stay valid.
void ResetForTests();

}  // namespace pf::reg
