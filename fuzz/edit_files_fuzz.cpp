// The edit table's data files as their loaders meet them: a file image
// copied into its part of the table, and the text file's package (a
// program-heap block, as the archive hands it over) attached as the edit
// texts, then released.
//
// Input: a byte picking the file (52 + byte % 13; 59 is the text package),
// then the image.

#include <cstdint>
#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "fuzz/support/fuzz_world.h"
#include "game/app/edit_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const bool created = CreateEditTable();
  if (!created || size < 1 || size > UINT32_MAX) return 0;
  fuzz::HeapCheck heap;
  const int32_t fileId = kEditHorseModelFileId + data[0] % 13;
  const uint32_t bytes = static_cast<uint32_t>(size - 1);
  if (fileId != kEditTextFileId) {
    const fuzz::Bytes image(data + 1, data + size);
    (void)CopyEditFileImage(GetEditTable(), fileId, image.data(), bytes);
    return 0;
  }
  // The archive hands over no package for an empty entry.
  uint8_t* package = bytes == 0 ? nullptr : static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(bytes, 16));
  if (package == nullptr) return 0;
  std::memcpy(package, data + 1, bytes);
  EditTextHolder texts;
  (void)AttachEditTexts(&texts, package, bytes);
  ReleaseEditTexts(&texts);
  return 0;
}
