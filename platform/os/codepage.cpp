#include "pf/os/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>

namespace pf::os {

const char* CharNext(const char* p) {
  if (*p == '\0') return p;
  // A lead byte right before the terminator is a broken character: step
  // over the lead byte only, so the caller lands on the terminator.
  if (IsLeadByte(static_cast<uint8_t>(*p)) && p[1] != '\0') return p + 2;
  return p + 1;
}

size_t CopyTextChars(char* out, size_t room, const char* text, char drop) {
  size_t written = 0;
  for (const char* p = text != nullptr ? text : ""; *p != '\0';) {
    const size_t width = IsTextLeadByte(static_cast<uint8_t>(*p)) && p[1] != '\0' ? 2 : 1;
    if (width == 1 && drop != '\0' && *p == drop) {
      ++p;
      continue;
    }
    if (written + width > room) break;
    std::memcpy(out + written, p, width);
    written += width;
    p += width;
  }
  out[written] = '\0';
  return written;
}

namespace {

// One descriptor per direction, opened on first use and kept for the life
// of the process. iconv descriptors carry shift state and must not be used
// by two threads at once, hence the lock; the descriptors are never closed
// so that exit-time destructors elsewhere can still convert.
struct Converter {
  Converter(const char* toCode, const char* fromCode) : to(toCode), from(fromCode) {}
  const char* to;
  const char* from;
  std::mutex lock;
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  bool opened = false;
};

Converter& Cp950ToUtf8Converter() {
  static Converter c{"UTF-8", "CP950"};
  return c;
}

Converter& Utf8ToCp950Converter() {
  static Converter c{"CP950", "UTF-8"};
  return c;
}

// `in` may view `out`'s own bytes: `out` is written only at the end.
bool Convert(Converter& c, std::string_view in, std::string* out) {
  if (in.empty()) {
    out->clear();
    return true;
  }

  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.opened) {
    c.cd = iconv_open(c.to, c.from);
    c.opened = true;
  }
  if (c.cd == reinterpret_cast<iconv_t>(-1)) {
    out->clear();
    return false;
  }
  iconv(c.cd, nullptr, nullptr, nullptr, nullptr);  // initial shift state

  // Big5 to UTF-8 grows by at most half again (two bytes -> three); the
  // other way shrinks. Grow on demand all the same.
  std::string result(in.size() * 2 + 8, '\0');
  char* src = const_cast<char*>(in.data());  // iconv's signature is not const-correct
  size_t srcLeft = in.size();
  size_t written = 0;
  for (;;) {
    char* dst = result.data() + written;
    size_t dstLeft = result.size() - written;
    size_t r = iconv(c.cd, &src, &srcLeft, &dst, &dstLeft);
    written = static_cast<size_t>(dst - result.data());
    if (r != static_cast<size_t>(-1)) break;
    if (errno != E2BIG) {
      // EILSEQ: invalid or unmappable; EINVAL: a sequence cut off at the end.
      iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
      out->clear();
      return false;
    }
    result.resize(result.size() * 2);
  }
  // Flush any pending shift sequence (none for these encodings, but cheap).
  for (;;) {
    char* dst = result.data() + written;
    size_t dstLeft = result.size() - written;
    size_t r = iconv(c.cd, nullptr, nullptr, &dst, &dstLeft);
    written = static_cast<size_t>(dst - result.data());
    if (r != static_cast<size_t>(-1)) break;
    if (errno != E2BIG) {
      out->clear();
      return false;
    }
    result.resize(result.size() * 2);
  }
  result.resize(written);
  *out = std::move(result);
  return true;
}

}  // namespace

bool Cp950ToUtf8(std::string_view cp950, std::string* out) {
  return Convert(Cp950ToUtf8Converter(), cp950, out);
}

bool Utf8ToCp950(std::string_view utf8, std::string* out) {
  return Convert(Utf8ToCp950Converter(), utf8, out);
}

}  // namespace pf::os
