#include "game/app/ui_colour_tables.h"

#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/linkdata_container.h"

namespace {

constexpr uint32_t kUiColourBytes = kUiColourCount * 4;          // 1,792
constexpr uint32_t kTextColourBlockBytes = kTextColourBlock * 4;  // 160

uint32_t* g_uiColours = nullptr;
uint32_t* g_textColours = nullptr;

uint32_t* AllocZeroedTable(uint32_t bytes) {
  void* block = GetProgramHeap().heap.AllocObject(bytes);
  if (block != nullptr) std::memset(block, 0, bytes);
  return static_cast<uint32_t*>(block);
}

void FreeTable(uint32_t** table) {
  if (*table == nullptr) return;
  GetProgramHeap().heap.Free(*table);
  *table = nullptr;
}

// Copies one 160-byte block from sub-file `n` of the container when the
// sub-file holds that many bytes inside the file read.
void CopyTextColourBlock(const LinkDataContainer& container, uint32_t n, uint32_t* destination) {
  uint32_t offset = 0;
  uint32_t size = 0;
  if (!container.GetSubFileRange(n, &offset, &size) || size < kTextColourBlockBytes) return;
  std::memcpy(destination, static_cast<const uint8_t*>(container.GetBuffer()) + offset, kTextColourBlockBytes);
}

}  // namespace

bool LoadUiColourTable() {
  if (g_uiColours != nullptr) return true;
  uint32_t* table = AllocZeroedTable(kUiColourBytes);
  if (table == nullptr) return false;
  g_uiColours = table;
  const uint32_t size = GetLinkDataFileSize(kUiColourFileId);
  if (size == 0) return true;
  void* file = LoadLinkDataFile(kUiColourFileId, nullptr, 0, 0);
  if (file == nullptr) return true;
  // A short file fills what it has; the rest stays transparent black.
  std::memcpy(table, file, size < kUiColourBytes ? size : kUiColourBytes);
  GetProgramHeap().heap.Free(file);
  return true;
}

bool LoadTextColourTable() {
  if (g_textColours != nullptr) return true;
  // Cleared, unlike the table it stands in for: a file that cannot be read
  // must not leave colours made of whatever the heap held.
  uint32_t* table = AllocZeroedTable(kTextColourCount * 4);
  if (table == nullptr) return false;
  g_textColours = table;
  LinkDataContainer container;
  if (!container.Load(kTextColourFileId, 0)) return true;
  CopyTextColourBlock(container, 0, table + kTextColourBlock);
  CopyTextColourBlock(container, 1, table);
  container.Release();
  return true;
}

const uint32_t* GetUiColourTable() { return g_uiColours; }
const uint32_t* GetTextColourTable() { return g_textColours; }

uint32_t GetUiColour(int32_t index) {
  if (g_uiColours == nullptr || index < 0 || static_cast<uint32_t>(index) >= kUiColourCount) return 0;
  return g_uiColours[index];
}

uint32_t GetTextColour(int32_t index) {
  if (g_textColours == nullptr || index < 0 || static_cast<uint32_t>(index) >= kTextColourCount) {
    return kOpaqueBlack;
  }
  return g_textColours[index];
}

void ReleaseUiColourTable() { FreeTable(&g_uiColours); }
void ReleaseTextColourTable() { FreeTable(&g_textColours); }
