// The realm-event table file: scene entries and event value rows (taken
// from an allocator), read and given back.
//
// Input: the file.

#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/support/capped_allocator.h"
#include "game/event/realm/realm_event_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 20)) return 0;
  std::vector<uint8_t> file(data, data + size);
  fuzz::CappedAllocator allocator;
  auto table = std::make_unique<RealmEventTable>();
  table->allocator = &allocator;
  (void)ReadRealmEventTableImage(file.empty() ? nullptr : file.data(), static_cast<uint32_t>(file.size()), table.get());
  volatile int32_t sink = table->scenes[255].slot;
  for (int32_t r = 0; r < table->valueRowCount; ++r) sink = sink + table->valueRows[r].values[15];
  ReleaseRealmEventValueRows(table.get());
  return 0;
}
