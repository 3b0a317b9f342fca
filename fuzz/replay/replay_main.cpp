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
// so that a read past its end is reported. Unlike libFuzzer's -runs=0, a
// seed runs whole, never cut to a maximum length. A crash, a sanitizer
// report, a leak or a harness that exits the process ends the run with a
// failure; reading an input that is there but cannot be read fails it too.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Set while the harness runs: a harness that exits the process midway has
// not replayed the rest, which libFuzzer reports as a failure too.
bool inHarness = false;

void RefuseExitFromHarness() {
  if (inHarness) {
    std::fprintf(stderr, "replay: the harness exited the process\n");
    std::_Exit(1);
  }
}

// The harness on `size` bytes in a buffer of exactly that size (none for
// the empty input), so that any read past the end is reported.
void Run(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> input(new uint8_t[size]);
  std::copy(data, data + size, input.get());
  inHarness = true;
  LLVMFuzzerTestOneInput(input.get(), size);
  inHarness = false;
}

bool RunFile(const std::filesystem::path& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  std::ifstream in(path, std::ios::binary);
  if (error || !in) {
    std::fprintf(stderr, "replay: cannot open %s\n", path.c_str());
    return false;
  }
  std::vector<char> bytes(static_cast<size_t>(size));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<uintmax_t>(in.gcount()) != size) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::atexit(RefuseExitFromHarness);
  Run(nullptr, 0);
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
