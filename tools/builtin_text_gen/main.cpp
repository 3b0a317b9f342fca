// builtin_text_gen LIST OUTPUT
//
// Reads the list of built-in texts and writes the C++ source holding the
// two built-in XL text table images. From the repository root:
//
//   build/<dir>/tools/builtin_text_gen/builtin_text_gen
//       game/data/tables/builtin_texts.txt
//       game/data/tables/builtin_text_images.cpp
//
// (one command line). Exit status 0 when the output was written, 1 on a bad
// list or a file that cannot be read or written, 2 on a wrong command line.
// A bad list leaves the output file untouched.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/builtin_text_gen/builtin_text_generator.h"

namespace {

bool ReadWhole(const char* path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *out = buffer.str();
  return !in.bad();
}

// Written beside the target and renamed over it, so that a failed write
// never leaves half a source file behind.
bool WriteWhole(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: builtin_text_gen LIST OUTPUT\n");
    return 2;
  }
  std::string list;
  if (!ReadWhole(argv[1], &list)) {
    std::fprintf(stderr, "builtin_text_gen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string source, error;
  if (!builtin_text_gen::GenerateBuiltinTextImagesSource(list, &source, &error)) {
    std::fprintf(stderr, "builtin_text_gen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!WriteWhole(argv[2], source)) {
    std::fprintf(stderr, "builtin_text_gen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
