#pragma once
// A demo scene entry whose tables come from a TestAllocator, read from a
// file the demo scene writer built; the tables go back at the end.

#include <cstdint>
#include <vector>

#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_scene_file.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/demo_scene_file_writer.h"

class DemoEntryHolder {
 public:
  DemoEntryHolder() { ResetDemoSceneEntry(&entry, &allocator, 1.0f); }
  ~DemoEntryHolder() { FreeDemoSceneTables(&entry); }
  DemoEntryHolder(const DemoEntryHolder&) = delete;
  DemoEntryHolder& operator=(const DemoEntryHolder&) = delete;

  bool Read(const std::vector<uint8_t>& file, int32_t demoId = 0, int16_t battlefield = -1) {
    DemoSceneReadContext context;
    context.demoId = demoId;
    context.battlefieldWord = battlefield;
    context.renderScale = 0.5f;
    return ReadDemoSceneImage(&entry, file.data(), static_cast<uint32_t>(file.size()), context);
  }
  bool Read(const datawriters::DemoSceneSpec& spec, int32_t demoId = 0, int16_t battlefield = -1) {
    return Read(datawriters::BuildDemoSceneFile(spec), demoId, battlefield);
  }

  TestAllocator allocator;
  DemoSceneEntry entry;
};
