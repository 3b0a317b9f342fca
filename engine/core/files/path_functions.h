#pragma once
// Path functions of the file device. Names are CP950 byte strings: every
// function steps by character, so a double-byte character whose trail byte
// is 0x5C ('\\') or 0x3A (':') is never taken for a separator or a colon.
// A control character (below 0x20, or 0x7F) ends a name; the terminating
// zero is one of them.

#include <cstdint>

namespace hxgl {

// Size of every path buffer of the device, terminator included.
inline constexpr uint32_t kPathBytes = 1024;
// Size of a mount name buffer, terminator included.
inline constexpr uint32_t kMountNameBytes = 256;

constexpr bool IsPathControl(char c) {
  const uint8_t byte = static_cast<uint8_t>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Copies `base` into `output` (kPathBytes) with '/' and '\\' turned into
// `separator`, then applies `relative` component by component: "." is
// skipped, ".." removes the last component, anything else is appended
// after a separator. 0; -6 for a control character in the base, an empty
// component or ".." above the root; -15 when the result would not fit.
// A failure may leave a partial output.
int32_t JoinPath(const char* base, const char* relative, char* output, char separator);

// Copies `source` turning '/' and '\\' into `separator`. 0, or -15 when
// `room` bytes are not enough or a control character other than the
// terminator is met.
int32_t CopyPathWithSeparator(const char* source, char* output, uint32_t room, char separator);

// The first ':' before the first control character, or null.
const char* FindDriveColon(const char* name);

// The last single-byte occurrence of `character` before the first control
// character, or null.
const char* FindLastChar(const char* name, char character);

// Bytes before the first control character; 0 for null.
uint32_t PathLength(const char* name);

// Copies exactly `count` bytes and a terminator (`output` needs count + 1).
// -1 when a double-byte character would be cut or a control character lies
// inside the count.
int32_t CopyPathChars(const char* source, char* output, uint32_t count);

// `first` followed by `second` in `output` of `size` bytes, cut to fit;
// false when it had to be cut.
bool ConcatNames(const char* first, const char* second, char* output, uint32_t size);

// Replaces every single-byte `from` by `to` up to the first control
// character.
void ReplacePathChar(char* name, char from, char to);

}  // namespace hxgl
