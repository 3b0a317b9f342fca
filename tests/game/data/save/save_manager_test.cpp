// The save manager: the flag table of every kind and result, the request
// it hands to the layer, held slots, begins while busy, requests without a
// step, a missing layer, a payload that cannot be written, a read whose
// payload cannot be applied, and a layer that works on its own thread.

#include "game/data/save/save_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "game/data/state/edit_data_block.h"
#include "game/data/state/game_state_catalogue.h"
#include "tests/game/data/save/save_manager_fixture.h"

namespace {

constexpr int32_t kArmyType = 4;  // the smallest payload that moves game state

class SaveManagerTest : public SaveManagerFixture {};

// ---------------------------------------------------------------- flag table

TEST_F(SaveManagerTest, PollSetsTheFlagsByKindAndResult) {
  // Each case runs one operation on the army type. Before the first poll
  // data-valid and file-present are set and data-broken is clear, so that
  // the table shows which flags a result touches.
  struct Case {
    int32_t kind;
    int32_t result;  // the layer's result for a request with a step
    bool done, dataValid, dataBroken, filePresent;
  } const kCases[] = {
      {0, 0, true, true, false, true},      // write, success
      {1, 0, true, true, false, true},      // read, success (the payload applies)
      {2, 0, true, true, false, true},      // confirm, then write
      {3, 0, true, true, false, true},      // confirm, then read
      {0, 1, false, true, false, true},     // write, nothing done: file and data valid
      {1, 1, false, false, false, true},    // read, nothing done: data invalid
      {0, 2, false, true, false, false},    // write: data-valid as it was
      {5, 2, false, false, false, false},   // read
      {8, 3, false, true, false, true},     // result 3 changes nothing
      {0, 4, false, true, true, false},     // broken data
      {1, 5, false, true, true, false},
      {4, 9, false, true, true, false},
      {7, 6, false, true, false, false},    // other failures clear file-present only
      {1, 8, false, true, false, false},
      {0, 12, false, true, false, false},
      {6, 0, false, true, false, true},     // no step: result 1, a write
      {9, 0, false, true, false, true},     // no step, neither read nor write
      {10, 0, false, true, false, true},
      {12, 0, false, true, false, true},
      {16, 0, false, false, false, true},   // no step, a read
      {13, 0, false, true, false, true},    // not handed over, neither
      {14, 0, false, false, false, true},   // not handed over, a read
      // Codes and kinds the manager does not know end as failed.
      {0, 13, false, true, false, false},
      {1, -3, false, true, false, false},
      {19, 0, false, true, false, false},
      {-1, 0, false, true, false, false},
  };
  layer_.readData = WritePayload(kArmyType);
  for (const Case& c : kCases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " result " + std::to_string(c.result));
    layer_.result = c.result;
    layer_.pollsBeforeDone = 1;
    SaveData::BeginOperation(Manager(), c.kind, kArmyType, 0);
    ASSERT_TRUE(SaveData::ReadBusy(Manager()));
    Manager()->dataValid = true;
    Manager()->filePresent = true;
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(SaveData::GetFlag(), c.done);
    EXPECT_EQ(SaveData::IsDataValid(), c.dataValid);
    EXPECT_EQ(SaveData::IsDataBroken(), c.dataBroken);
    EXPECT_EQ(SaveData::IsFilePresent(), c.filePresent);
    EXPECT_FALSE(SaveData::ReadWriteInProgress(Manager()));
    EXPECT_EQ(Manager()->request.step, SAVE_STEP_NONE) << "the request is reset";
  }
}

TEST_F(SaveManagerTest, HandsTheLayerTheRequestOfTheKindAndType) {
  struct Case {
    int32_t kind;
    int32_t type;
    int32_t step;
    int32_t slotCount;
    uint8_t editDataType;
    uint8_t realmType;
    bool writeInProgress;
  } const kCases[] = {
      {0, 0, SAVE_STEP_WRITE, 1, 0, 0, false},
      {1, 1, SAVE_STEP_READ, 30, 0, 1, false},
      {2, 3, SAVE_STEP_CONFIRM, 30, 1, 0, false},
      {3, 5, SAVE_STEP_CONFIRM, 30, 1, 0, false},
      {4, 4, SAVE_STEP_WRITE, 1, 1, 0, true},
      {5, 8, SAVE_STEP_READ, 30, 1, 0, true},
      {6, 4, SAVE_STEP_NONE, 1, 1, 0, true},
      {7, 2, SAVE_STEP_WRITE, 1, 0, 0, true},
      {8, 9, SAVE_STEP_READ, 30, 1, 0, false},
      {11, 7, SAVE_STEP_WRITE, 1, 0, 0, false},  // begun as kind 0
  };
  SetSaveTitleText(Manager(), "title");
  SetSaveTypeText(Manager(), 4, "army");
  for (const Case& c : kCases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " type " + std::to_string(c.type));
    SaveData::BeginOperation(Manager(), c.kind, c.type, 0);
    const PlatformSaveRequest& request = Manager()->request;
    EXPECT_EQ(request.kind, c.kind == 11 ? 0 : c.kind);
    EXPECT_EQ(request.type, c.type);
    EXPECT_EQ(request.step, c.step);
    EXPECT_EQ(request.slotCount, c.slotCount);
    EXPECT_EQ(request.editDataType, c.editDataType);
    EXPECT_EQ(request.realmType, c.realmType);
    EXPECT_EQ(request.size, GetSaveSize(c.type));
    EXPECT_EQ(request.buffer, GetSaveBuffer());
    EXPECT_STREQ(request.directory, GetSaveTypeInfo(c.type)->directory);
    EXPECT_STREQ(request.title, "title");
    EXPECT_STREQ(request.typeText, c.type == 4 ? "army" : "");
    EXPECT_EQ(SaveData::IsImportFlag(), c.kind == 11);
    EXPECT_EQ(SaveData::ReadWriteInProgress(Manager()), c.writeInProgress);
    ASSERT_TRUE(RunToIdle());
  }
  EXPECT_EQ(layer_.starts, static_cast<int32_t>(std::size(kCases)));
  EXPECT_EQ(layer_.resets, layer_.starts);
}

// ------------------------------------------------------------- begin refusals

TEST_F(SaveManagerTest, HeldSlotsRefuseTheWriteKindsOfTheirTypes) {
  struct Case {
    bool first, second;
    int32_t kind, type;
    bool starts;
  } const kCases[] = {
      {true, false, 0, 0, false}, {true, false, 1, 0, true},  {false, true, 0, 0, true},
      {true, false, 2, 1, false}, {false, true, 4, 1, false}, {false, true, 7, 2, false},
      {true, false, 0, 3, true},  {true, true, 6, 0, true},   {true, true, 11, 0, true},
      {true, true, 5, 2, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " type " + std::to_string(c.type));
    SaveData::SetSlotInUse(0, c.first);
    SaveData::SetSlotInUse(1, c.second);
    EXPECT_EQ(SaveData::HasActiveSlot(), c.first || c.second);
    EXPECT_EQ(SaveData::IsFirstSlotInUse(), c.first);
    Manager()->done = true;
    const int32_t startsBefore = layer_.starts;
    SaveData::BeginOperation(Manager(), c.kind, c.type, 3);
    EXPECT_EQ(Manager()->callerFlag, 3);
    EXPECT_EQ(SaveData::ReadBusy(Manager()), c.starts);
    EXPECT_EQ(layer_.starts - startsBefore, c.starts ? 1 : 0);
    // A refused begin leaves the flags of the last operation.
    if (!c.starts) {
      EXPECT_TRUE(SaveData::GetFlag());
    }
    ASSERT_TRUE(RunToIdle());
  }
  SaveData::ClearSecondSlotInUse();
  EXPECT_TRUE(SaveData::IsFirstSlotInUse());
  EXPECT_FALSE(Manager()->slotInUse[1].load());
}

TEST_F(SaveManagerTest, ABeginWhileBusyIsIgnored) {
  layer_.pollsBeforeDone = 3;
  SaveData::BeginOperation(Manager(), 0, kArmyType, 0);
  uint8_t* buffer = GetSaveBuffer();
  EXPECT_TRUE(SaveData::IsBusy());
  SaveData::BeginOperation(Manager(), 1, 3, 7);
  EXPECT_EQ(Manager()->type, kArmyType);
  EXPECT_EQ(Manager()->kind, 0);
  EXPECT_EQ(GetSaveBuffer(), buffer);
  EXPECT_EQ(Manager()->callerFlag, 7);
  EXPECT_EQ(layer_.starts, 1);
  ASSERT_TRUE(RunToIdle());
  EXPECT_TRUE(SaveData::GetFlag());
}

TEST_F(SaveManagerTest, ATypeOutsideTheTableIsRefused) {
  for (int32_t type : {-1, 12, 1000}) {
    SaveData::BeginOperation(Manager(), 1, type, 0);
    EXPECT_FALSE(SaveData::IsBusy()) << type;
  }
  EXPECT_EQ(layer_.starts, 0);
}

// --------------------------------------------------------- requests and sizes

TEST_F(SaveManagerTest, KindNineCompletesWithResultOneAndKeepsDataValid) {
  SaveData::BeginOperation(Manager(), 9, kArmyType, 0);
  SaveData::SetDataValid();
  EXPECT_FALSE(SaveData::IsBusy());
  EXPECT_TRUE(SaveData::IsDataValid());
  EXPECT_FALSE(SaveData::GetFlag());
  EXPECT_EQ(layer_.dones, 0) << "a request without a step is not stepped";
  EXPECT_EQ(layer_.resets, 1);
}

TEST_F(SaveManagerTest, TypeTenAlwaysUses104830Bytes) {
  SaveData::BeginOperation(Manager(), 10, 10, 0);
  EXPECT_EQ(GetCurrentSaveSize(), 104830u);
  EXPECT_EQ(Manager()->request.size, 104830u);
  const std::vector<uint8_t> zero(104830, 0);
  EXPECT_EQ(std::memcmp(GetSaveBuffer(), zero.data(), zero.size()), 0);
  ASSERT_TRUE(RunToIdle());

  Manager()->sizeTable[10] = 500;  // the rule does not read the table
  EXPECT_EQ(GetCurrentSaveSize(), 104830u);
}

TEST_F(SaveManagerTest, WithoutALayerAStepFailsAndAStepLessRequestSucceeds) {
  saveServices_->layer = NoSaveRequestLayer();
  struct Case {
    int32_t kind;
    bool dataValid, filePresent;
  } const kCases[] = {
      {0, false, false}, {1, false, false}, {2, false, false}, {8, false, false},
      {6, true, true},   // no step: result 1 on a write
  };
  for (const Case& c : kCases) {
    SaveData::BeginOperation(Manager(), c.kind, kArmyType, 0);
    EXPECT_FALSE(SaveData::IsBusy()) << c.kind;
    EXPECT_FALSE(SaveData::GetFlag()) << c.kind;
    EXPECT_EQ(SaveData::IsDataValid(), c.dataValid) << c.kind;
    EXPECT_EQ(SaveData::IsFilePresent(), c.filePresent) << c.kind;
  }
  EXPECT_EQ(layer_.starts, 0);
}

TEST_F(SaveManagerTest, APayloadThatCannotBeWrittenIsNotHandedOver) {
  // The army payload reads the edit data block; without it the write fails.
  ReleaseTable(GAME_STATE_TABLE_EDIT_DATA);
  SaveData::BeginOperation(Manager(), 0, kArmyType, 0);
  EXPECT_EQ(layer_.starts, 0);
  EXPECT_FALSE(SaveData::IsBusy());
  EXPECT_FALSE(SaveData::GetFlag());
  EXPECT_FALSE(SaveData::IsDataValid());
  EXPECT_FALSE(SaveData::IsFilePresent());
}

TEST_F(SaveManagerTest, AWriteHandsOverThePayloadAndTheSystemTypeScrambled) {
  layer_.result = 0;
  SaveData::BeginOperation(Manager(), 0, kArmyType, 0);
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(layer_.written, WritePayload(kArmyType));

  SaveData::BeginOperation(Manager(), 0, 0, 0);
  const std::vector<uint8_t> plain = WritePayload(0);
  ASSERT_TRUE(RunToIdle());
  ASSERT_EQ(layer_.written.size(), plain.size());
  EXPECT_NE(layer_.written, plain);
  // As the load path does: the buffer holds the scrambled bytes, the check
  // passes and leaves the payload readable.
  EXPECT_TRUE(VerifySystemPayload());
  EXPECT_EQ(std::memcmp(GetSaveBuffer(), plain.data(), plain.size() - 1), 0);
  ScrambleSystemPayload();
  GetSaveBuffer()[100] ^= 1;
  const std::vector<uint8_t> damaged(GetSaveBuffer(), GetSaveBuffer() + plain.size());
  EXPECT_FALSE(VerifySystemPayload());
  EXPECT_EQ(std::memcmp(GetSaveBuffer(), damaged.data(), damaged.size()), 0);
}

// ---------------------------------------------------------------- reads

TEST_F(SaveManagerTest, ASuccessfulReadAppliesThePayload) {
  EditArmyRecord* army = GetEditSpareArmy(GetEditDataBlock());
  ASSERT_NE(army, nullptr);
  army->officers[0] = 12;
  layer_.readData = WritePayload(kArmyType);
  army->officers[0] = -1;
  SaveData::BeginOperation(Manager(), 1, kArmyType, 0);
  ASSERT_TRUE(RunToIdle());
  EXPECT_TRUE(SaveData::GetFlag());
  EXPECT_EQ(army->officers[0], 12);
}

// Only a system-data read whose payload reached the game state tells the
// shell; writes, other types and reads without a file do not.
int g_systemDataLoads = 0;

TEST_F(SaveManagerTest, OnlyAnAppliedSystemDataReadTellsTheShell) {
  g_systemDataLoads = 0;
  saveServices_->systemDataLoaded = [] { ++g_systemDataLoads; };
  layer_.result = 0;
  SaveData::BeginOperation(Manager(), 0, 0, 0);
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(g_systemDataLoads, 0) << "a write";
  // What the platform layer hands back once its check has unscrambled it.
  const std::vector<uint8_t> systemFile = WritePayload(0);

  layer_.readData = systemFile;
  SaveData::BeginOperation(Manager(), 1, 0, 0);
  ASSERT_TRUE(RunToIdle());
  ASSERT_TRUE(SaveData::GetFlag());
  EXPECT_EQ(g_systemDataLoads, 1);

  layer_.readData = WritePayload(kArmyType);
  SaveData::BeginOperation(Manager(), 1, kArmyType, 0);
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(g_systemDataLoads, 1) << "another type";

  layer_.readData = systemFile;
  layer_.result = 2;
  SaveData::BeginOperation(Manager(), 1, 0, 0);
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(g_systemDataLoads, 1) << "no file";
}

TEST_F(SaveManagerTest, AReadWhosePayloadDoesNotApplyEndsBroken) {
  layer_.readData.assign(68, 0);  // no stamp
  SaveData::BeginOperation(Manager(), 1, kArmyType, 0);
  ASSERT_TRUE(RunToIdle());
  EXPECT_FALSE(SaveData::GetFlag());
  EXPECT_FALSE(SaveData::IsDataValid());
  EXPECT_TRUE(SaveData::IsDataBroken());
  EXPECT_FALSE(SaveData::IsFilePresent());
}

// ----------------------------------------------------------- life and threads

TEST_F(SaveManagerTest, DestroyWhileARequestIsOutResetsTheLayerFirst) {
  layer_.pollsBeforeDone = 100;
  SaveData::BeginOperation(Manager(), 0, kArmyType, 0);
  EXPECT_TRUE(SaveData::IsBusy());
  DestroySaveManager();
  EXPECT_EQ(layer_.resets, 1);
  EXPECT_EQ(layer_.resetsAfterBufferFreed, 0);
  EXPECT_EQ(GetSaveManager(), nullptr);
  EXPECT_FALSE(SaveData::IsBusy());
  EXPECT_EQ(GetSaveBuffer(), nullptr);
  EXPECT_EQ(GetCurrentSaveSize(), 0u);
  SaveData::SetSlotInUse(0, true);  // nothing to hold without a manager
  EXPECT_FALSE(SaveData::HasActiveSlot());
  ASSERT_TRUE(CreateSaveManager());
}

TEST_F(SaveManagerTest, ABeginAfterBusyWasClearedEndsTheOldRequestBeforeItsBufferGoes) {
  // The busy flag can be cleared from outside while the layer still works
  // on the request; the next begin must not free the buffer under it.
  layer_.pollsBeforeDone = 100;
  SaveData::BeginOperation(Manager(), 0, 0, 0);
  ASSERT_TRUE(SaveData::IsBusy());
  SaveData::ClearBusy(Manager());
  layer_.pollsBeforeDone = 0;
  SaveData::BeginOperation(Manager(), 0, kArmyType, 0);
  EXPECT_EQ(layer_.resets, 1);
  EXPECT_EQ(layer_.resetsAfterBufferFreed, 0);
  ASSERT_TRUE(RunToIdle());
  EXPECT_TRUE(SaveData::GetFlag());
  EXPECT_EQ(layer_.written, WritePayload(kArmyType));
}

TEST_F(SaveManagerTest, ALayerThatKeepsItsStateInTheStepWordIsWaitedFor) {
  struct Case {
    int32_t kind;
    int32_t result;
    bool done, dataValid, filePresent;
  } const kCases[] = {
      {0, 7, false, false, false},  // a write that fails stays a failure
      {1, 0, true, true, true},     // a read gets its payload applied
  };
  layer_.readData = WritePayload(kArmyType);
  layer_.stepAsState = true;
  for (const Case& c : kCases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    layer_.pollsBeforeDone = 2;
    layer_.result = c.result;
    const int32_t donesBefore = layer_.dones;
    SaveData::BeginOperation(Manager(), c.kind, kArmyType, 0);
    EXPECT_TRUE(SaveData::IsBusy());
    EXPECT_TRUE(SaveData::IsBusy());
    EXPECT_FALSE(SaveData::IsBusy());
    EXPECT_EQ(layer_.dones - donesBefore, 1);
    EXPECT_EQ(SaveData::GetFlag(), c.done);
    EXPECT_EQ(SaveData::IsDataValid(), c.dataValid);
    EXPECT_EQ(SaveData::IsFilePresent(), c.filePresent);
  }
}

// A layer whose worker copies the buffer on its own thread while the main
// thread polls, as the shell's save thread does.
class ThreadedSaveLayer : public ISaveRequestLayer {
 public:
  void Start(PlatformSaveRequest* request) override {
    request->result = -1;
    finished_.store(false);
    started_ = false;
  }
  bool IsDone(PlatformSaveRequest* request) override {
    if (!started_) {
      started_ = true;
      worker_ = std::thread([this, request] {
        // The worker reads the busy flag under the manager's lock, as the
        // save thread does, while the main thread polls.
        for (int32_t i = 0; i < 20; ++i) busySeen += SaveData::ReadBusy(GetSaveManager()) ? 1 : 0;
        copy.assign(request->buffer, request->buffer + request->size);
        request->result = 0;
        finished_.store(true, std::memory_order_release);
      });
      return false;
    }
    if (!finished_.load(std::memory_order_acquire)) return false;
    worker_.join();
    return true;
  }
  void Reset(PlatformSaveRequest* request) override {
    if (worker_.joinable()) worker_.join();
    request->step = SAVE_STEP_NONE;
  }

  std::vector<uint8_t> copy;
  int32_t busySeen = 0;

 private:
  std::thread worker_;
  std::atomic<bool> finished_{false};
  bool started_ = false;
};

TEST_F(SaveManagerTest, AWorkerThreadSeesTheBufferAndTheBusyFlag) {
  ThreadedSaveLayer threaded;
  saveServices_->layer = &threaded;
  const std::vector<uint8_t> expected = WritePayload(kArmyType);
  for (int32_t round = 0; round < 200; ++round) {
    threaded.busySeen = 0;
    SaveData::BeginOperation(Manager(), 0, kArmyType, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (SaveData::IsBusy()) ASSERT_LT(std::chrono::steady_clock::now(), deadline) << round;
    ASSERT_EQ(threaded.copy, expected) << round;
    ASSERT_EQ(threaded.busySeen, 20) << round;
    ASSERT_TRUE(SaveData::GetFlag()) << round;
  }
}

}  // namespace
