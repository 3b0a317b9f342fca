// A realm-event pack: the fixed tables, every sub-file read as a cast
// source table, and the props of the last sub-file, as many as the cast-set
// headers ask for.
//
// Input: the file.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/data/archive/linkdata_container.h"
#include "game/event/realm/realm_event_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 20)) return 0;
  std::vector<uint8_t> file(data, data + size);
  LinkDataContainer pack;
  if (file.empty() || !pack.Attach(0, file.data(), static_cast<uint32_t>(file.size()))) return 0;
  auto tables = std::make_unique<RealmEventPackTables>();
  (void)ReadRealmEventPackTables(pack, tables.get());
  volatile int32_t sink = GetEventCastCapacity(*tables);
  EventCastSource sources[kEventSourceRowsB];
  const uint32_t subFiles = pack.GetSubFileCount() < 64 ? pack.GetSubFileCount() : 64;
  for (uint32_t n = 0; n < subFiles; ++n) {
    sink = sink + ReadCastSourceRows(static_cast<const uint8_t*>(pack.GetSubFile(n)), pack.GetSubFileSize(n),
                                     sources, kEventSourceRowsB);
  }
  // The prop count is a 16-bit header word.
  std::vector<EventPropEntry> props(tables->castSets[63].words[EventCastSetHeader::kPropCount]);
  sink = sink + ReadEventProps(pack, props.data(), static_cast<int32_t>(props.size()));
  return 0;
}
