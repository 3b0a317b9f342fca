/*
 * Checks how the edit work records, four contexts and the scenario settings, are set up and
 * released on a small program heap made for each test. Start lays the heap over an arena of a
 * chosen size and notes its free bytes, and later readings are compared with that to show that
 * nothing is allocated twice or left behind. Start has to run before AllocEditWorkRecords.
 */
#include "game/modes/edit/edit_work_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory/program_heap.h"

namespace {

class EditWorkRecordsTest : public ::testing::Test {
 protected:
  void Start(uint32_t bytes) {
    arena_.assign(bytes + 16, 0);
    // Moves the base up to a multiple of 16, by 15 bytes at most, which the 16 spare bytes cover.
    // The outer % 16 turns a shift of 16 into 0 for an address already aligned.
    void* base = arena_.data() + (16 - reinterpret_cast<uintptr_t>(arena_.data()) % 16) % 16;
    ASSERT_TRUE(GetProgramHeap().heap.Init(base, bytes, true));
    free_ = GetProgramHeap().heap.GetFreeBytes();
  }
  void TearDown() override {
    // The records go back while the heap still lies over the arena. A test that has freed them
    // already loses nothing by the second call.
    FreeEditWorkRecords();
    // The arena goes with the fixture: no later test may find the heap over it.
    GetProgramHeap().heap.Init(nullptr, 0);
  }
  std::vector<uint8_t> arena_;
  uint32_t free_ = 0;
};

constexpr EDIT_CONTEXT_ID kContexts[] = {EDIT_CONTEXT_FLAG, EDIT_CONTEXT_HORSE, EDIT_CONTEXT_SOLDIER,
                                         EDIT_CONTEXT_ARMY};

TEST_F(EditWorkRecordsTest, ASecondSetUpKeepsTheBlocksButStartsEveryContextAndTheSettingsAfresh) {
  Start(64u << 10);
  ASSERT_TRUE(AllocEditWorkRecords());
  const uint32_t made = GetProgramHeap().heap.GetFreeBytes();
  for (const EDIT_CONTEXT_ID id : kContexts) {
    ASSERT_NE(GetEditContext(id), nullptr) << id;
    EXPECT_EQ(GetEditContextSlot(id), -1) << id;
    // Each context gets its own number, so a slot written to the wrong context would show.
    SetEditContextSlot(id, 7 + id);
    GetEditContext(id)->words[3] = 9;
  }
  InitialScenarioSettings* settings = GetInitialScenarioSettings();
  ASSERT_NE(settings, nullptr);
  settings->cursorRow = 5;
  settings->settings[4] = 2;
  settings->prepared = 1;
  settings->spare[0] = 0x5A;  // past the state bytes: kept

  EditSelectionRecord* flag = GetEditContext(EDIT_CONTEXT_FLAG);
  ASSERT_TRUE(AllocEditWorkRecords());
  // Unchanged free bytes and the same pointers show that the second set-up reused the blocks.
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), made);
  EXPECT_EQ(GetEditContext(EDIT_CONTEXT_FLAG), flag);
  EXPECT_EQ(GetInitialScenarioSettings(), settings);
  for (const EDIT_CONTEXT_ID id : kContexts) {
    EXPECT_EQ(GetEditContextSlot(id), -1) << id;
    // The second set-up resets a context's slot number only, and its words survive.
    EXPECT_EQ(GetEditContext(id)->words[3], 9) << id;
  }
  EXPECT_EQ(settings->cursorRow, 0);
  EXPECT_EQ(settings->settings[4], 0);
  EXPECT_EQ(settings->prepared, 0);
  EXPECT_EQ(settings->spare[0], 0x5A);

  FreeEditWorkRecords();
  for (const EDIT_CONTEXT_ID id : kContexts) EXPECT_EQ(GetEditContext(id), nullptr) << id;
  EXPECT_EQ(GetInitialScenarioSettings(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), free_);
  FreeEditWorkRecords();  // twice: nothing
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), free_);
}

TEST_F(EditWorkRecordsTest, WithoutRoomTheMissingRecordsStayNullAndTheRestIsMade) {
  // Room for some of the five blocks only.
  Start(200);
  EXPECT_FALSE(AllocEditWorkRecords());
  int32_t made = 0;
  for (const EDIT_CONTEXT_ID id : kContexts) {
    if (GetEditContext(id) == nullptr) {
      EXPECT_EQ(GetEditContextSlot(id), -1) << id;
      // The call must cope with a missing context, and the loop goes on past it.
      SetEditContextSlot(id, 3);  // nothing to write into
      continue;
    }
    ++made;
    EXPECT_EQ(GetEditContextSlot(id), -1) << id;
  }
  EXPECT_GT(made, 0);
  EXPECT_EQ(GetInitialScenarioSettings(), nullptr);
  // Releasing a half-made set has to skip the missing blocks and still give back all the bytes.
  FreeEditWorkRecords();
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), free_);
  // Out-of-range ids answer as missing contexts.
  EXPECT_EQ(GetEditContext(EDIT_CONTEXT_COUNT), nullptr);
  EXPECT_EQ(GetEditContextSlot(static_cast<EDIT_CONTEXT_ID>(-1)), -1);
}

}  // namespace
