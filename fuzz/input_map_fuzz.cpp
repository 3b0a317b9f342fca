// An input-map file as start-up meets it: map n loaded from its file in
// the documents folder, then read by one frame's pad records, which is
// where the file's bindings and device indices are used.
//
// Input: a byte picking the map (0 pad 1, 1 pad 2, 2 keyboard map), then
// the file.

#include <cstdint>

#include "fuzz/support/fuzz_world.h"
#include "game/app/input_maps.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "pf/os/path.h"

namespace {

// The files' folder words are built-in texts.
bool LoadBuiltinTexts() {
  RegisterBuiltinTextImages();
  return ValidateBuiltinTextTables();
}

bool WriteMapFile(int32_t n, const uint8_t* data, size_t size) {
  char path[pf::os::kMaxPath];
  return InputMapFilePath(n, path, sizeof(path)) && fuzz::WriteEngineFile(path, data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const bool texts = LoadBuiltinTexts();
  if (!texts || size < 1) return 0;
  const int32_t n = data[0] % 3;
  if (!WriteMapFile(n, data + 1, size - 1)) return 0;
  InitInputMaps();
  (void)LoadInputMap(n);
  for (int32_t pad = 0; pad < 2; ++pad) {
    RawPadRecord record{};
    BuildPadRecord(pad, &record);
  }
  return 0;
}
