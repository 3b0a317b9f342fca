#pragma once
// A demo scene entry whose tables come from a TestAllocator, read from a
// file the demo scene writer built; the tables go back at the end.

#include <cstdint>
#include <vector>

#include "game/event/demo/demo_event_table.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_scene_file.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/demo_scene_file_writer.h"

// An actor code that resolves without a cast (a fixed character); the
// reader keeps only actors whose code resolves.
inline constexpr int32_t kFixedCharacterCode = 64;

class DemoEntryHolder {
 public:
  // Every demo's row lets its actors be read unless a test says otherwise.
  DemoEntryHolder() {
    ResetDemoSceneEntry(&entry, &allocator, 1.0f);
    for (DemoEventRow& row : table.rows) row.values[2] = 1;
  }
  ~DemoEntryHolder() { FreeDemoSceneTables(&entry); }
  DemoEntryHolder(const DemoEntryHolder&) = delete;
  DemoEntryHolder& operator=(const DemoEntryHolder&) = delete;

  bool Read(const std::vector<uint8_t>& file, int32_t demoId = 0, int16_t battlefield = -1) {
    DemoSceneReadContext context;
    context.demoId = demoId;
    context.battlefieldWord = battlefield;
    context.renderScale = 0.5f;
    for (int32_t s = 0; s < 9; ++s) context.castOfficers[s] = cast[s];
    context.eventTable = &table;
    return ReadDemoSceneImage(&entry, file.data(), static_cast<uint32_t>(file.size()), context);
  }
  bool Read(const datawriters::DemoSceneSpec& spec, int32_t demoId = 0, int16_t battlefield = -1) {
    return Read(datawriters::BuildDemoSceneFile(spec), demoId, battlefield);
  }

  TestAllocator allocator;
  DemoSceneEntry entry;
  DemoEventTable table;
  int32_t cast[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
};
