// The entry point of a harness built into the sanitized test build: it hands
// the harness every input once, as libFuzzer does with -runs=0, without
// libFuzzer. The test build has already compiled every library under
// AddressSanitizer and UndefinedBehaviorSanitizer, so `make test` replays the
// seeds and kept crashes there instead of compiling the whole tree a third
// time with clang; the fuzz build keeps libFuzzer for the fuzzing itself.
//
//   fuzz_<name> <file or folder>...
//
// Like libFuzzer, the empty input runs first, then each file given and each
// regular file of each folder given (in name order, so a failure names the
// same input on every run), each copied into a buffer of exactly its size
// so that a read past its end is reported. A crash, a sanitizer report or a
// leak ends the process with a failure; reading an input that is there but
// cannot be read fails the run too.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool RunFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot open %s\n", path.c_str());
    return false;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  const size_t size = bytes.size();
  std::unique_ptr<uint8_t[]> input(new uint8_t[size == 0 ? 1 : size]);
  std::copy(bytes.begin(), bytes.end(), input.get());
  LLVMFuzzerTestOneInput(input.get(), size);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  {
    std::unique_ptr<uint8_t[]> empty(new uint8_t[1]);
    LLVMFuzzerTestOneInput(empty.get(), 0);
  }
  size_t runs = 1;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg = argv[i];
    std::error_code error;
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(arg, error)) {
      for (std::filesystem::directory_iterator it(arg, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error)) files.push_back(it->path());
      }
      if (error) {
        std::fprintf(stderr, "replay: cannot list %s\n", arg.c_str());
        return 1;
      }
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(arg);
    }
    for (const auto& file : files) {
      if (!RunFile(file)) return 1;
      ++runs;
    }
  }
  std::printf("replay: %zu inputs ran\n", runs);
  return 0;
}
