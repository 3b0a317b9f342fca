// Stepping a screen's save request: the system save it starts, the
// outcome it reads from the save manager, the platform message it waits
// for and the shell state it clears when it finishes.

#include "game/data/save/save_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/data/save/save_shell_services.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_catalogue.h"
#include "tests/game/data/save/save_manager_fixture.h"

namespace {

// Stands in for the shell: the test sets whether a message is open, and the counters record which
// cleanup calls a step made.
class RecordingShellServices : public ISaveShellServices {
 public:
  bool IsPlatformMessageOpen() override { return messageOpen; }
  void ClearSaveMessageState() override { ++clears; }
  void CloseScreenMessage() override { ++closes; }

  bool messageOpen = false;
  int32_t clears = 0;
  int32_t closes = 0;
};

class SaveRequestTest : public SaveManagerFixture {
 protected:
  void SetUp() override {
    SaveManagerFixture::SetUp();
    // The manager's services keep a pointer to services_, so tests change that object in place and
    // the pointer stays valid.
    saveServices_->shell = &services_;
  }

  // A record with a request waiting and no outcome yet; the remaining fields are zero.
  static SaveRequest Pending(uint32_t saveKind) {
    SaveRequest record{};
    record.request = 1;
    record.saveKind = saveKind;
    return record;
  }

  // Steps until the record reports an outcome; the number of calls that
  // returned true, or -1 when none came within the limit.
  static int32_t StepToOutcome(SaveRequest* record) {
    // The limit of 16 keeps a request that never finishes from hanging the test. The final call,
    // which returns false, is not counted.
    for (int32_t calls = 0; calls < 16; ++calls) {
      if (!StepSaveRequest(record)) return calls;
    }
    return -1;
  }

  RecordingShellServices services_;
};

TEST_F(SaveRequestTest, StartsTheSystemSaveAndReportsTheManagersOutcome) {
  struct Case {
    const char* name;
    uint32_t request;
    uint32_t saveKind;
    bool doneBefore;
    int32_t layerResult;
    bool breakPayload;
    bool holdSlot;
    uint32_t outcome;
    bool startRan;      // the save was started: root stamped, progress saved
    int32_t kindBegun;  // the manager's kind afterwards; -1 when nothing began
    int32_t starts;     // requests the layer saw
  } const kCases[] = {
      {"kind 7 writes as kind 4", 1, 7, true, 0, false, false, 1, true, 4, 1},
      {"kind 6 writes as kind 4", 2, 6, true, 0, false, false, 1, true, 4, 1},
      {"another kind writes as kind 0", 1, 3, true, 0, false, false, 1, true, 0, 1},
      {"the write fails", 1, 7, true, 7, false, false, 2, true, 4, 1},
      {"the payload cannot be built", 1, 7, true, 0, true, false, 2, true, 4, 0},
      {"a held slot refuses the start", 1, 0, true, 0, false, true, 2, true, -1, 0},
      {"the last operation failed", 1, 7, false, 0, false, false, 2, false, -1, 0},
      {"nothing pending, last save good", 0, 7, true, 0, false, false, 1, false, -1, 0},
      {"nothing pending, last save failed", 0, 7, false, 0, false, false, 2, false, -1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each row needs a fresh manager. The layer and services are reset between TearDown and SetUp,
    // so calls made while the last row is torn down do not count for this one.
    TearDown();
    layer_ = ScriptedSaveLayer();
    services_ = RecordingShellServices();
    SetUp();
    layer_.result = c.layerResult;
    // IsDone answers false twice and true on the third poll.
    layer_.pollsBeforeDone = 2;
    // Without the edit data table the system payload cannot be built, so the manager has begun the
    // operation but the layer sees no start.
    if (c.breakPayload) ReleaseTable(GAME_STATE_TABLE_EDIT_DATA);
    SaveData::SetSlotInUse(0, c.holdSlot);
    Manager()->done = c.doneBefore;
    // Marks the two effects of a start: the progress in copies[0] is copied to copies[1], and
    // freePlayWord goes to 0.
    GetGameProgressData()->copies[0].countB = 9;
    GetGameStateRoot()->freePlayWord = 3;

    SaveRequest record = Pending(c.saveKind);
    record.request = c.request;
    const int32_t calls = StepToOutcome(&record);
    EXPECT_EQ(record.outcome, c.outcome);
    EXPECT_EQ(services_.clears, 1);
    EXPECT_EQ(layer_.starts, c.starts);
    EXPECT_EQ(Manager()->kind, c.kindBegun);
    EXPECT_EQ(Manager()->type, 0);
    // Starting uses up the request even if the manager then refuses it, as in the held slot row.
    // When the last operation failed, nothing starts and the request stays set.
    EXPECT_EQ(record.request, c.startRan ? 0u : c.request);
    EXPECT_EQ(GetGameProgressData()->copies[1].countB == 9, c.startRan);
    EXPECT_EQ(GetGameStateRoot()->freePlayWord == 0, c.startRan);
    // Started writes run while the layer works; everything else ends at once
    // or on the poll after a payload that could not be built.
    EXPECT_EQ(calls, c.starts > 0 ? 3 : c.kindBegun >= 0 ? 1 : 0);
  }
}

TEST_F(SaveRequestTest, ASetOutcomeChangesNothing) {
  for (uint32_t outcome : {1u, 2u}) {
    SaveRequest record = Pending(7);
    record.outcome = outcome;
    record.closeMessage = 1;
    // Compared as a whole afterwards, so even closeMessage must stay set once an outcome is there.
    const SaveRequest before = record;
    Manager()->done = true;
    EXPECT_FALSE(StepSaveRequest(&record));
    EXPECT_EQ(std::memcmp(&record, &before, sizeof(record)), 0);
  }
  EXPECT_EQ(layer_.starts, 0);
  EXPECT_EQ(services_.clears, 0);
  EXPECT_EQ(services_.closes, 0);
  EXPECT_FALSE(StepSaveRequest(nullptr));
}

TEST_F(SaveRequestTest, AMessageOpenWhenTheSaveWasAskedForEndsItFailed) {
  Manager()->done = true;
  SaveRequest record = Pending(7);
  record.waitForMessage = 1;
  record.closeMessage = 1;
  services_.messageOpen = true;
  // While the message is open, each step returns true and leaves the shell state alone, although
  // the manager is idle.
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(StepSaveRequest(&record));
  EXPECT_EQ(services_.clears, 0);
  services_.messageOpen = false;
  // Closing the message does not let the save go ahead: the request ends with outcome 2 and its
  // message is closed once.
  EXPECT_FALSE(StepSaveRequest(&record));
  EXPECT_EQ(record.outcome, 2u);
  EXPECT_EQ(record.waitForMessage, 0);
  EXPECT_EQ(record.closeMessage, 0);
  EXPECT_EQ(record.request, 1u) << "never started";
  EXPECT_EQ(services_.closes, 1);
  EXPECT_EQ(layer_.starts, 0);
}

TEST_F(SaveRequestTest, WaitsWhileTheManagerIsBusy) {
  layer_.pollsBeforeDone = 5;
  SaveData::BeginOperation(Manager(), 1, 4, 0);
  // No request is pending in this record, yet it still waits for an operation that something else
  // began.
  SaveRequest record{};
  EXPECT_TRUE(StepSaveRequest(&record));
  EXPECT_EQ(record.outcome, 0u);
  // Each step polls once. Of the five unfinished polls the step above used one, so four more
  // return true before the sixth poll ends it.
  EXPECT_EQ(StepToOutcome(&record), 4);
  EXPECT_EQ(record.outcome, 2u) << "the read failed: its empty payload does not apply";
}

TEST_F(SaveRequestTest, WithoutServicesOrManagerItStillFinishes) {
  saveServices_->shell = NoSaveShellServices();
  SaveRequest record = Pending(7);
  record.closeMessage = 1;
  record.waitForMessage = 1;  // no services: no message is ever open
  EXPECT_FALSE(StepSaveRequest(&record));
  EXPECT_EQ(record.outcome, 2u);
  EXPECT_EQ(record.closeMessage, 0);

  DestroySaveManager();
  SaveRequest noManager = Pending(7);
  EXPECT_FALSE(StepSaveRequest(&noManager));
  EXPECT_EQ(noManager.outcome, 2u);
  // Creates a manager again so that the fixture's TearDown runs with one in place.
  ASSERT_TRUE(CreateSaveManager());
}

}  // namespace
