// Path functions of the file device: join, copy, search.

#include "engine/core/files/path_functions.h"

#include <cstring>

#include "engine/core/files/file_device_error.h"
#include "pf/os/codepage.h"

namespace hxgl {

namespace {

constexpr bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Width of the character at `p`: 2 for a lead byte with a trail byte
// after it, else 1.
uint32_t CharWidth(const char* p) {
  return static_cast<uint32_t>(pf::os::CharNext(p) - p);
}

}  // namespace

// With base "/data/maps", relative "../a.txt" and a backslash as separator, the base is copied as
// "\data\maps", ".." cuts it to "\data", and the result is "\data\a.txt".
int32_t JoinPath(const char* base, const char* relative, char* output, char separator) {
  if (output == nullptr) return kFileBadArgument;
  uint32_t length = 0;
  output[0] = '\0';
  if (base != nullptr) {
    for (const char* p = base; *p != '\0';) {
      if (IsPathControl(*p)) return kFileUnresolvable;
      const uint32_t width = CharWidth(p);
      // A width of zero would leave p in place and never end the loop.
      if (width == 0) break;
      if (length + width > kPathBytes - 1) break;
      if (width == 1 && IsSeparator(*p)) {
        output[length++] = separator;
      } else {
        std::memcpy(output + length, p, width);
        length += width;
      }
      p += width;
    }
    output[length] = '\0';
  }
  // An empty relative part returns the base alone, which is how a bare "G:" resolves to its
  // current directory.
  if (relative == nullptr || relative[0] == '\0') return kFileOk;

  const char* p = relative;
  while (*p != '\0') {
    const char* const start = p;
    while (*p != '\0' && !IsSeparator(*p)) {
      if (IsPathControl(*p)) return kFileUnresolvable;
      p += CharWidth(p);
    }
    const uint32_t componentLength = static_cast<uint32_t>(p - start);
    // Two separators in a row or a leading one give an empty component, so callers strip the
    // leading separator first.
    if (componentLength == 0) return kFileUnresolvable;
    if (componentLength == 1 && start[0] == '.') {
      // The current folder: nothing to add.
    } else if (componentLength == 2 && start[0] == '.' && start[1] == '.') {
      // The search can rely on separator because the base was converted to it above. "/a/b" is cut
      // at index 2 to "/a"; an empty output has nothing left to remove.
      const char* last = FindLastChar(output, separator);
      if (last == nullptr) return kFileUnresolvable;
      length = static_cast<uint32_t>(last - output);
      output[length] = '\0';
    } else {
      // The separator and the terminator need one byte each, so length plus component may reach
      // 1022 of the 1024 bytes.
      if (length + componentLength >= kPathBytes - 1) return kFileNameTooLong;
      output[length++] = separator;
      std::memcpy(output + length, start, componentLength);
      length += componentLength;
      output[length] = '\0';
    }
    if (*p != '\0') {
      ++p;
      // A separator closing the relative part is kept: it marks a folder.
      if (*p == '\0') {
        if (length >= kPathBytes - 1) return kFileNameTooLong;
        output[length++] = separator;
        output[length] = '\0';
      }
    }
  }
  return kFileOk;
}

int32_t CopyPathWithSeparator(const char* source, char* output, uint32_t room, char separator) {
  if (source == nullptr || output == nullptr) return kFileBadArgument;
  uint32_t length = 0;
  for (const char* p = source;;) {
    if (*p == '\0') {
      // Reached only when room is 0, as the check below keeps length under room after each
      // character.
      if (length >= room) return kFileNameTooLong;
      output[length] = '\0';
      return kFileOk;
    }
    if (IsPathControl(*p)) return kFileNameTooLong;
    const uint32_t width = CharWidth(p);
    // Strictly less than room, to keep a byte for the terminator: a room of 4 holds "G:\" and no
    // more.
    if (length + width >= room) return kFileNameTooLong;
    if (width == 1 && IsSeparator(*p)) {
      output[length++] = separator;
    } else {
      std::memcpy(output + length, p, width);
      length += width;
    }
    p += width;
  }
}

const char* FindDriveColon(const char* name) {
  if (name == nullptr) return nullptr;
  for (const char* p = name; !IsPathControl(*p); p += CharWidth(p)) {
    // No width test is needed, since the first byte of a double-byte character is a lead byte and
    // never ':'.
    if (*p == ':') return p;
  }
  return nullptr;
}

const char* FindLastChar(const char* name, char character) {
  if (name == nullptr) return nullptr;
  const char* found = nullptr;
  // Scans forward and remembers the latest match, because stepping backward could not tell a trail
  // byte from a single-byte character.
  for (const char* p = name; !IsPathControl(*p);) {
    const uint32_t width = CharWidth(p);
    if (width == 1 && *p == character) found = p;
    p += width;
  }
  return found;
}

uint32_t PathLength(const char* name) {
  if (name == nullptr) return 0;
  const char* p = name;
  while (!IsPathControl(*p)) p += CharWidth(p);
  return static_cast<uint32_t>(p - name);
}

// The whole range is checked before anything is written, so a failure leaves output unchanged.
// With a letter followed by a double-byte character, a count of 2 fails because 1 + 2 exceeds it.
int32_t CopyPathChars(const char* source, char* output, uint32_t count) {
  if (source == nullptr || output == nullptr) return kFileBadArgument;
  uint32_t copied = 0;
  while (copied < count) {
    if (IsPathControl(source[copied])) return kFileBadArgument;
    const uint32_t width = CharWidth(source + copied);
    if (copied + width > count) return kFileBadArgument;
    copied += width;
  }
  std::memcpy(output, source, count);
  output[count] = '\0';
  return kFileOk;
}

// No separator is inserted, so second must bring its own. A null part counts as empty, and output
// is terminated even when cut: size 8 keeps seven characters.
bool ConcatNames(const char* first, const char* second, char* output, uint32_t size) {
  if (output == nullptr || size == 0) return false;
  uint32_t length = 0;
  for (const char* part : {first, second}) {
    if (part == nullptr) continue;
    for (const char* p = part; *p != '\0'; ++p) {
      if (length + 1 >= size) {
        output[length] = '\0';
        return false;
      }
      output[length++] = *p;
    }
  }
  output[length] = '\0';
  return true;
}

// One byte replaces one byte in place, so the length stays the same.
void ReplacePathChar(char* name, char from, char to) {
  if (name == nullptr) return;
  for (char* p = name; !IsPathControl(*p);) {
    const uint32_t width = CharWidth(p);
    if (width == 1 && *p == from) *p = to;
    p += width;
  }
}

}  // namespace hxgl
