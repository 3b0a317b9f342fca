// A save file as the save layer meets it: read back as the payload of its
// kind, and its header shown in the slot list.
//
// Input: a byte picking the kind (0, 1, 2, 3 or 5), a byte picking the
// payload size the reader expects (0: the file's own, 1: one byte less,
// 2: one byte more), then the file.

#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "game/app/save_file.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "pf/os/path.h"

namespace {

// The save folder's words are built-in texts.
bool LoadBuiltinTexts() {
  RegisterBuiltinTextImages();
  return ValidateBuiltinTextTables();
}

bool WriteSave(int32_t kind, int32_t slot, const uint8_t* data, size_t size) {
  char path[pf::os::kMaxPath];
  return GetSaveFileName(kind, slot, path, sizeof(path)) && fuzz::WriteEngineFile(path, data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const bool texts = LoadBuiltinTexts();
  static std::vector<uint8_t> buffer(kSaveFileBufferBytes);
  if (!texts || size < 2 || size - 2 > kSaveFileBufferBytes) return 0;
  static constexpr int32_t kKinds[] = {0, 1, 2, 3, 5};
  const int32_t kind = kKinds[data[0] % 5];
  const int32_t slot = kind == 1 || kind == 3 || kind == 5 ? 1 : 0;
  if (!WriteSave(kind, slot, data + 2, size - 2)) return 0;

  const uint32_t fileBytes = static_cast<uint32_t>(size - 2);
  uint32_t payloadBytes = fileBytes > kSaveFileHeaderBytes ? fileBytes - kSaveFileHeaderBytes : 0;
  if (data[1] % 3 == 1 && payloadBytes > 0) --payloadBytes;
  if (data[1] % 3 == 2) ++payloadBytes;
  std::vector<uint8_t> payload(payloadBytes, 0xA5);
  bool present = false;
  const int32_t result = ReadSaveFile(kind, slot, buffer.data(), payload.data(), payloadBytes, &present);
  // A failed read never touches the payload.
  if (result != kSaveFileOk) {
    for (uint8_t byte : payload) {
      if (byte != 0xA5) __builtin_trap();
    }
  }
  SaveSlotTable table{};
  ScanSaveSlots(kind, &table);
  // A file too short to be a save is never shown as one, and one long
  // enough always is: the list shows a slot exactly when it can be loaded
  // far enough to be judged.
  const int32_t scanned = kind == 2 ? 0 : slot;
  const bool longEnough = fileBytes >= kSaveFileHeaderBytes;
  if (kind != 0 && (table.slots[scanned].present != 0) != longEnough) __builtin_trap();
  if (table.slots[scanned].present != 0 && table.slots[scanned].slotIndex != scanned) __builtin_trap();
  return 0;
}
