// The local store's files as the store meets them when it opens a user or
// a board: the achievements file, a leaderboard file, a shared file and a
// shared file's name in its folder.
//
// Input: a byte picking the file (0 achievements, 1 leaderboard, 2 shared
// file, 3 shared file's name), then the file's bytes.

#include <cstdint>
#include <string_view>

#include "platform/store/local_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  namespace local = pf::store::local;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
      (void)local::ParseAchievements(bytes);
      break;
    case 1:
      (void)local::ParseBoard(bytes);
      break;
    case 2: {
      local::UgcFile file;
      (void)local::ParseUgcFile(bytes, &file);
      break;
    }
    default: {
      pf::store::UgcHandle handle = 0;
      (void)local::ParseUgcFileName(bytes, &handle);
      break;
    }
  }
  return 0;
}
