// The save request layer: operations by kind, the worker made and stopped
// per request, the list path with a slot chosen or not, and what a file job
// reports to the save manager.

#include "game/app/win_save_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "game/app/game_system.h"
#include "game/data/state/system_option_record.h"
#include "tests/game/app/save_file_world.h"

namespace {

class WinSaveManagerTest : public SaveFileWorld {
 protected:
  void SetUp() override {
    SaveFileWorld::SetUp();
    manager_ = CreateWinSaveManager();
    ASSERT_NE(manager_, nullptr);
  }
  void TearDown() override {
    DestroyWinSaveManager();
    SaveFileWorld::TearDown();
  }

  // A request as the save manager hands it over: Start, then its words.
  PlatformSaveRequest* Begin(int32_t operation, int32_t type, std::vector<uint8_t>* payload,
                             const char* caption = "") {
    manager_->Start(&request_);
    request_.kind = operation;
    request_.type = type;
    request_.buffer = payload->data();
    request_.size = static_cast<uint32_t>(payload->size());
    request_.caption = caption;
    return &request_;
  }

  // Steps until the request ends; false when it has not ended after a
  // minute, however busy the machine (a count of polls ran out under load).
  bool Finish() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
      if (manager_->IsDone(&request_)) return true;
      std::this_thread::yield();
    }
    return false;
  }

  CWINSaveManager* manager_ = nullptr;
  PlatformSaveRequest request_{};
};

TEST_F(WinSaveManagerTest, OperationsWriteReadOrEndAtOnce) {
  struct Case {
    int32_t operation;
    bool writes;
    bool reads;
  };
  const Case cases[] = {{0, true, false}, {4, true, false}, {7, true, false}, {1, false, true},
                        {5, false, true}, {8, false, true}, {6, false, false}, {9, false, false},
                        {12, false, false}, {-1, false, false}};
  const std::string path = PathOf(2, -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    pf::os::DeleteFile(path.c_str());
    if (c.reads) {
      std::vector<uint8_t> stored = Payload(200, 5);
      ASSERT_EQ(WriteSaveFile(2, -1, buffer_.data(), stored.data(), 200, "x"), kSaveFileOk);
    }
    std::vector<uint8_t> payload(200, 0);
    Begin(c.operation, 2, &payload);
    EXPECT_TRUE(manager_->HasFileBuffer());
    ASSERT_TRUE(Finish());
    EXPECT_EQ(GetSaveOperation(), c.operation);
    const bool fileJob = c.writes || c.reads;
    EXPECT_EQ(GetSaveResult(), fileJob ? 0 : 1);
    EXPECT_EQ(request_.result, fileJob ? kSaveResultSuccess : kSaveResultNothingDone);
    EXPECT_EQ(Exists(path), c.writes || c.reads);
    if (c.reads) {
      EXPECT_EQ(payload, Payload(200, 5));
    }
    manager_->Reset(&request_);
    EXPECT_FALSE(manager_->HasFileBuffer());
    EXPECT_EQ(GetSaveResult(), -1);
    EXPECT_EQ(request_.result, -1);
  }
}

TEST_F(WinSaveManagerTest, FailedJobsReachTheSaveManagerAsTheirCodes) {
  const std::string path = PathOf(1, 6);
  std::vector<uint8_t> stored = Payload(64);
  ASSERT_EQ(WriteSaveFile(1, 6, buffer_.data(), stored.data(), 64, "x"), kSaveFileOk);
  std::vector<uint8_t> good = ReadAll(path);
  std::vector<uint8_t> flipped = good;
  flipped[kSaveFileHeaderBytes + 3] ^= 0x10;
  std::vector<uint8_t> cut(good.begin(), good.begin() + 1000);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int32_t code;
  };
  const Case cases[] = {{"no file", {}, 2}, {"damaged", flipped, 4}, {"cut short", cut, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pf::os::DeleteFile(path.c_str());
    if (!c.file.empty()) WriteAll(path, c.file);
    std::vector<uint8_t> payload(64, 0xC3);
    Begin(1, 1, &payload);
    manager_->SetSlot(6);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(GetSaveResult(), 0);
    EXPECT_EQ(request_.result, c.code);
    EXPECT_EQ(payload, std::vector<uint8_t>(64, 0xC3));
    manager_->Reset(&request_);
  }
  // A slot kind written without a slot has no file to go to.
  std::vector<uint8_t> payload(64, 1);
  Begin(0, 1, &payload);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(request_.result, 6);
  manager_->Reset(&request_);
}

// A system-data read re-applies the brightness option when the options
// exist, whatever the file gave; other reads leave the brightness alone.
TEST_F(WinSaveManagerTest, ASystemDataReadAppliesTheBrightnessOptionWhenTheOptionsExist) {
  struct Case {
    const char* what;
    int32_t type;
    bool options;
    uint8_t pending;
    float brightness;
  };
  const Case cases[] = {{"system data with options", 0, true, 1, 0.5f},
                        {"system data without options", 0, false, 0, 1.0f},
                        {"other data with options", 2, true, 0, 1.0f}};
  GameSystem* system = GetGameSystem();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.options) {
      ASSERT_TRUE(AllocateSystemOptionRecord());
      SetSystemOption(GetSystemOptionRecord(), 9, 15);
    }
    system->brightness.store(1.0f);
    system->brightnessPending.store(0);
    std::vector<uint8_t> payload(64, 0);
    Begin(1, c.type, &payload);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(system->brightnessPending.load(), c.pending);
    EXPECT_EQ(system->brightness.load(), c.brightness);
    manager_->Reset(&request_);
    ReleaseSystemOptionRecord();
  }
  InitGameSystem(system);
}

TEST_F(WinSaveManagerTest, TheListPathWritesAtTheChosenSlotOrEndsCancelled) {
  // A quick save through the list: its slot word goes back to -1 and the
  // file is the quick save.
  std::vector<uint8_t> payload = Payload(32);
  Begin(2, 2, &payload);
  manager_->SetSlot(0);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(GetSaveResult(), 0);
  EXPECT_EQ(manager_->GetSlot(), -1);
  EXPECT_EQ(ReadAll(PathOf(2, -1)).size(), 32u + kSaveFileHeaderBytes);
  manager_->Reset(&request_);

  // A realm save read back through the list at slot 7.
  ASSERT_EQ(WriteSaveFile(1, 7, buffer_.data(), payload.data(), 32, "Liu 1190/ 1(1) S523 B46 S14"), kSaveFileOk);
  std::vector<uint8_t> loaded(32, 0);
  Begin(3, 1, &loaded);
  manager_->SetSlot(7);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(request_.result, kSaveResultSuccess);
  EXPECT_EQ(loaded, payload);
  EXPECT_EQ(manager_->GetSlotTable().slots[7].present, 1);
  EXPECT_STREQ(manager_->GetSlotTable().slots[7].name, "Liu");
  manager_->Reset(&request_);

  // No slot chosen: cancelled, no file touched.
  pf::os::DeleteFile(PathOf(1, 7).c_str());
  Begin(2, 1, &payload);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(GetSaveResult(), 1);
  EXPECT_EQ(request_.result, kSaveResultNothingDone);
  for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) EXPECT_FALSE(Exists(PathOf(1, slot))) << slot;
  manager_->Reset(&request_);
}

// The worker is made and stopped per request; a reset while a job may
// still run waits for it, and a new start ends a request never reset.
TEST_F(WinSaveManagerTest, RequestsStartAndStopTheirWorkerRepeatedly) {
  std::vector<uint8_t> payload = Payload(4096);
  for (int32_t round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Begin(round % 2 == 0 ? 0 : 1, 2, &payload);
    const int32_t steps = round % 4;
    bool ended = false;
    for (int32_t s = 0; s < steps && !ended; ++s) ended = manager_->IsDone(&request_);
    if (round % 3 == 0) continue;  // the next Start stops this one
    manager_->Reset(&request_);
  }
  manager_->Reset(&request_);
  std::vector<uint8_t> out(4096, 0);
  Begin(1, 2, &out);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(request_.result, kSaveResultSuccess);
  EXPECT_EQ(out, payload);
  manager_->Reset(&request_);
}

}  // namespace
