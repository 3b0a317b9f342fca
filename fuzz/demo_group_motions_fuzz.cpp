// A group container of a demo resource pack as the demo resource load job
// meets it: its motion count, every item it claims and one past them
// looked up, and each item found made into a motion and given back.
//
// Input: the group container.

#include <cstdint>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/scene/motion_data.h"
#include "game/event/demo/demo_resource_load_job.h"
#include "tests/support/test_allocator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (16u << 20)) return 0;
  std::vector<uint8_t> group(data, data + size);
  const uint32_t bytes = static_cast<uint32_t>(group.size());
  void* base = group.empty() ? nullptr : group.data();
  const uint32_t count = CountDemoGroupMotions(base, bytes);
  TestAllocator allocator;
  for (uint32_t i = 0; i <= count && i < 4096; ++i) {
    uint32_t itemBytes = 0;
    void* item = FindDemoGroupMotion(base, bytes, i, &itemBytes);
    if (item == nullptr) continue;
    if (i >= count) __builtin_trap();
    const auto* begin = static_cast<const uint8_t*>(item);
    if (begin < group.data() || begin + itemBytes > group.data() + group.size()) __builtin_trap();
    hxgl::CByteArrayInputStream stream;
    if (!stream.Open(item, itemBytes)) continue;
    if (hxgl::CMotionData2* motion = hxgl::CMotionData2::CreateFromStream(&allocator, &stream)) motion->Release();
  }
  if (allocator.LiveBlocks() != 0) __builtin_trap();
  return 0;
}
