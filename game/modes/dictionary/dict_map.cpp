#include "game/modes/dictionary/dict_map.h"

#include "engine/core/memory/program_heap.h"
#include "game/data/archive/whole_link_data_file.h"

namespace {

CDictMap* g_dictMap = nullptr;

}  // namespace

CDictMap::~CDictMap() {
  table.Detach();
  if (buffer != nullptr) GetProgramHeap().heap.Free(buffer);
  buffer = nullptr;
}

bool CDictMap::Load() {
  WholeLinkDataFile file(kDictMapFile);
  if (file.data() == nullptr) return false;
  const uint32_t size = file.size();
  if (!table.Attach(file.data(), size)) {
    table.Detach();
    return false;
  }
  buffer = file.Take();
  return true;
}

bool LoadDictMap() {
  if (g_dictMap != nullptr) return true;
  CDictMap* map = NewOnProgramHeap<CDictMap>();
  if (map == nullptr) return false;
  if (!map->Load()) {
    DeleteOnProgramHeap(map);
    return false;
  }
  g_dictMap = map;
  return true;
}

void ReleaseDictMap() {
  DeleteOnProgramHeap(g_dictMap);
  g_dictMap = nullptr;
}

CDictMap* GetDictMap() { return g_dictMap; }
