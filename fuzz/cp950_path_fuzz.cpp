// An engine path of CP950 bytes as the file layer meets it: stepped through
// by character, made canonical, turned into a native path (converting
// components with double-byte characters), expanded as GetFullPathName
// does, and the text converted to UTF-8 and back.
//
// Input: the path (a NUL ends it for the calls that take a C string).

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_world.h"
#include "pf/os/codepage.h"
#include "pf/os/path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text(bytes);  // NUL-terminated copy

  volatile size_t sink = 0;
  for (const char* p = text.c_str(); *p != '\0'; p = pf::os::CharNext(p)) sink = sink + 1;

  std::string canonical;
  std::string native;
  sink = sink + pf::os::CanonicalPath(bytes, &canonical) + pf::os::NativePath(bytes, &native);

  std::string slashes = text;
  pf::os::ToSlashes(slashes.data());
  pf::os::ToBackslashes(slashes.data());

  char full[pf::os::kMaxPath];
  char* filePart = nullptr;
  const uint32_t length = pf::os::GetFullPathName(text.c_str(), sizeof(full), full, &filePart);
  if (length != 0 && length < sizeof(full) &&
      (std::strlen(full) != length || (filePart != nullptr && (filePart < full || filePart > full + length)))) {
    __builtin_trap();  // the length and file part must describe the buffer
  }

  std::string utf8;
  std::string back;
  if (pf::os::Cp950ToUtf8(bytes, &utf8)) (void)pf::os::Utf8ToCp950(utf8, &back);
  if (pf::os::Utf8ToCp950(bytes, &back)) (void)pf::os::Cp950ToUtf8(back, &utf8);
  return 0;
}
