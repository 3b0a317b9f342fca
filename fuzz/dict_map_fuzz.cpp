// The dictionary map table as the map drawer meets it: attached in place,
// then the record and the name of every map id read, with ids on both
// sides of the table's range.
//
// Input: the file.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/modes/dictionary/dict_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  std::vector<uint8_t> image(data, data + size);
  CDictMap map;
  // A refused image stays attached, as the reader would meet it through a
  // map whose load went wrong halfway.
  (void)map.table.Attach(image.data(), static_cast<uint32_t>(image.size()));
  volatile uint32_t sink = 0;
  for (int32_t id = -1; id <= kDictMapCount; ++id) {
    DictMapRecord record;
    sink = sink + (ReadDictMapRecord(&map, &record, id) ? 1u : 0u);
    sink = sink + record.markerShown + static_cast<uint32_t>(record.markerX + record.markerY);
    for (uint32_t region : record.regions) sink = sink + region;
    sink = sink + static_cast<uint32_t>(std::strlen(GetDictMapName(&map, id)));
  }
  map.table.Detach();
  return 0;
}
