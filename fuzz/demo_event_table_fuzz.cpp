// The demo event table file: a container of three XL tables read as 16-bit
// value streams into the per-demo records, rows and model variants, then
// every lookup asked.
//
// Input: the file.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/event/demo/demo_event_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 20)) return 0;
  // A private copy: the reader must not need more bytes than it was given.
  std::vector<uint8_t> file(data, data + size);
  auto table = std::make_unique<DemoEventTable>();
  (void)ReadDemoEventTableFile(file.empty() ? nullptr : file.data(), static_cast<uint32_t>(file.size()), table.get());
  volatile int32_t sink = 0;
  for (int32_t demo = -1; demo <= kDemoIdCount; ++demo) {
    for (int32_t k = -1; k <= kDemoRecordsPerScene; ++k) {
      if (const DemoEventRecord* record = GetDemoEventRecord(table.get(), demo, k)) sink = sink + record->value8;
    }
    if (const DemoEventRow* row = GetDemoEventRow(table.get(), demo)) sink = sink + row->values[2];
  }
  for (int32_t model = -1; model <= kDemoModelCount; ++model) sink = sink + GetDemoModelVariant(table.get(), model);
  return 0;
}
