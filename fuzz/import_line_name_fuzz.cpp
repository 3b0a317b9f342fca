// The names of the import folder's picture files as the designers' file
// list shows them: each name as the scan stored it (256 bytes, with or
// without its terminator) cut to its first 40 bytes of whole characters.
// A shown name is never longer than 40 bytes and never runs past its
// field, and the soldier designer's image line shows the same name from
// its own buffer.
//
// Input: the names, 256 bytes each (a short last one zero-filled), at
// most 20 of them.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/fuzz_world.h"
#include "game/data/picture/picture_import.h"
#include "game/modes/edit/edit_emblem_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  ImportState* state = GetImportState(nullptr);
  if (state == nullptr) return 0;
  const size_t count = size / kImportNameBytes + (size % kImportNameBytes != 0 ? 1 : 0);
  state->fileCount = static_cast<uint32_t>(count < kImportImageItems ? count : kImportImageItems);
  for (uint32_t i = 0; i < state->fileCount; ++i) {
    const size_t offset = size_t{i} * kImportNameBytes;
    const size_t n = size - offset < kImportNameBytes ? size - offset : kImportNameBytes;
    std::memset(state->names[i], 0, kImportNameBytes);
    std::memcpy(state->names[i], data + offset, n);
  }
  for (int32_t item = -1; item <= kImportImageItems; ++item) {
    const char* name = GetImportLineName(item);
    if (std::strlen(name) > kImportLineNameBytes) {
      std::fprintf(stderr, "fuzz: file %d shows more than 40 bytes\n", item);
      std::abort();
    }
    // The soldier designer's file line keeps its own copy of the name.
    CUiSoldierLineImage line;
    line.item = item;
    line.Update();
    if (std::strlen(line.text) > kImportLineNameBytes || std::strcmp(line.text, item >= 0 ? name : "") != 0) {
      std::fprintf(stderr, "fuzz: the image line of file %d does not show its name\n", item);
      std::abort();
    }
  }
  FreeImportState();
  return 0;
}
