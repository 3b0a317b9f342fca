// The demo cue file: four item lists read into the height-cue, link-cue,
// further and link-pair lists of every demo id, every row walked, then all
// given back.
//
// Input: the file.

#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/support/capped_allocator.h"
#include "game/event/demo/demo_cue_tables.h"

namespace {

template <typename Row>
int32_t Walk(const DemoCueListTmpl<Row>& list) {
  int32_t sum = 0;
  for (int32_t r = 0; r < list.count; ++r) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&list.rows[r]);
    sum += bytes[0] + bytes[8];  // bytes every kind of row has written
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 20)) return 0;
  std::vector<uint8_t> file(data, data + size);
  fuzz::CappedAllocator allocator;
  auto tables = std::make_unique<DemoCueTables>();
  tables->allocator = &allocator;
  (void)ReadDemoCueTables(file.empty() ? nullptr : file.data(), static_cast<uint32_t>(file.size()), tables.get());
  volatile int32_t sink = 0;
  for (int32_t demo = 0; demo < kDemoIdCount; ++demo) {
    sink = sink + Walk(tables->height[demo]) + Walk(tables->further[demo]) + Walk(tables->linkPairs[demo]);
    for (const DemoCueList& list : tables->link[demo]) sink = sink + Walk(list);
  }
  ReleaseDemoCueTables(tables.get());
  return 0;
}
