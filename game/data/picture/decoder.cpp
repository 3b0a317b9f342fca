/*
 * Picks one of the holder's decoders from the spelling of a path's extension; the file itself is
 * not opened.
 */
#include "game/data/picture/decoder.h"

#include <cstring>

namespace {

enum class Kind { kNone, kJpeg, kBmp };

Kind KindOf(const char* path) {
  if (path == nullptr) return Kind::kNone;
  // A dot in a folder name can be the last one: "a.bmp/pic" gives "bmp/pic", which matches no
  // extension.
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return Kind::kNone;
  const char* ext = dot + 1;
  static const char* const kJpeg[] = {"jpg", "JPG", "jpeg", "JPEG", "jpe", "JPE"};
  for (const char* e : kJpeg) {
    if (std::strcmp(ext, e) == 0) return Kind::kJpeg;
  }
  if (std::strcmp(ext, "bmp") == 0 || std::strcmp(ext, "BMP") == 0) return Kind::kBmp;
  return Kind::kNone;
}

}  // namespace

bool IsImportExtension(const char* name) { return KindOf(name) != Kind::kNone; }

CDecoderBase* GetDecoderFor(CDecoder* holder, const char* path) {
  if (holder == nullptr) return nullptr;
  switch (KindOf(path)) {
    case Kind::kJpeg:
      // The decoder stays part of the holder, so the pointer is valid only as long as the holder
      // lives.
      return &holder->Jpg();
    case Kind::kBmp:
      return &holder->Bmp();
    case Kind::kNone:
      break;
  }
  return nullptr;
}
