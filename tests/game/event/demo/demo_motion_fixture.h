#pragma once
// Motion files from the motion writer, and a registry whose motions are
// made with a TestAllocator.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/event/demo/demo_resource_registry.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/a2g_writer.h"

// A one-track motion of `frames` frames.
inline std::vector<uint8_t> DemoMotionFile(uint16_t frames) {
  datawriters::A2gFile file;
  file.frameRate = 30.0f;
  file.frameCount = frames;
  datawriters::A2gTrack bone;
  bone.node = 0;
  bone.curves.push_back({1, {0}, {datawriters::A2gConstantKey(1.0f, 2.0f, 3.0f)}});
  file.tracks.push_back(bone);
  return datawriters::BuildA2g(file);
}

inline DemoTimedItem DemoItem(float time, int32_t id, int32_t secondId = -1) {
  DemoTimedItem item;
  item.time = time;
  item.id = id;
  item.secondId = secondId;
  return item;
}

struct DemoRegistryHolder {
  DemoRegistryHolder() : registry(std::make_unique<DemoResourceRegistry>()) {
    registry->loadAllocator = &motions;
  }
  ~DemoRegistryHolder() { registry.reset(); }

  TestAllocator motions;
  std::unique_ptr<DemoResourceRegistry> registry;
};
