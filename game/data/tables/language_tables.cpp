#include "game/data/tables/language_tables.h"

#include <new>

#include "engine/core/memory/dx9_system.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/tables/language_index.h"
#include "game/data/tables/xls_binary.h"

uint8_t* ReadLanguageEntry(int32_t fileId, uint32_t* bytes) {
  LinkDataContainer offsets;
  uint8_t* entry = nullptr;
  const uint32_t language = GetLanguageIndex();
  if (offsets.LoadOffsetTable(fileId, hxgl::GetSystemAllocator()) && offsets.GetCount() == 1 &&
      language < offsets.GetCount()) {
    *bytes = offsets.GetSubFileSize(language);
    if (*bytes != 0) entry = static_cast<uint8_t*>(offsets.ReadSubFile(language, nullptr, 0));
  }
  offsets.Release();
  return entry;
}

bool AttachLanguageTables(LinkDataContainer* container, uint8_t* entry, uint32_t bytes, CXLSBinary* tables,
                          uint32_t count) {
  bool sound = container->Attach(0, entry, bytes) && container->GetSubFileCount() == count;
  for (uint32_t i = 0; sound && i < count; ++i) {
    // A sub-file that is no XL table would leave its getters reading
    // garbage rows; refuse the whole language instead.
    const void* image = container->GetSubFile(i);
    sound = image != nullptr && tables[i].Attach(image, container->GetSubFileSize(i));
  }
  if (!sound) DetachLanguageTables(container, tables, count);
  return sound;
}

void DetachLanguageTables(LinkDataContainer* container, CXLSBinary* tables, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) tables[i].Detach();
  // Release leaves a buffer the container does not own attached; the view
  // over the entry must not outlive the entry, so start afresh.
  container->Release();
  container->~LinkDataContainer();
  new (container) LinkDataContainer();
}
