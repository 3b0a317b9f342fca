// The save request layer: operations by kind, the worker made and stopped
// per request, the list path (the slot the list chooses, leaving it, the
// screen it opens over), and what a file job reports to the save manager.

#include "game/app/win_save_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/ui/free_win.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "game/data/state/system_option_record.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/app/save_file_world.h"
#include "tests/support/scoped_services.h"

namespace {

class WinSaveManagerTest : public SaveFileWorld {
 protected:
  void SetUp() override {
    SaveFileWorld::SetUp();
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    manager_ = CreateWinSaveManager();
    ASSERT_NE(manager_, nullptr);
  }
  void TearDown() override {
    DestroyWinSaveManager();
    DestroyPadStateBlock();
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

// The file job applies no brightness: the options it would read are the
// ones from before the load (the payload reaches them later, when the save
// manager is polled), so the brightness waits for that.
TEST_F(WinSaveManagerTest, TheFileJobLeavesTheBrightnessToTheAppliedPayload) {
  struct Case {
    const char* what;
    int32_t type;
    bool options;
    uint8_t pending;
    float brightness;
  };
  const Case cases[] = {{"system data with options", 0, true, 0, 1.0f},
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

// The list path: the first step opens the list (state 5), the list's
// choice or leave closes it (state 6), and the request goes on to the file
// at the chosen slot or ends cancelled.
TEST_F(WinSaveManagerTest, TheListChoosesTheSlotTheFileJobUses) {
  struct Case {
    const char* what;
    int32_t operation;
    int32_t type;
    std::vector<int32_t> present;  // slots with a file before
    bool choose;                    // else leave
    int32_t item;                   // chosen list item
    int32_t result;                 // the result word
    int32_t slotAfter;              // the slot word once ended
    const char* written;            // file name the request writes; null: none
    uint8_t showInfo;               // the realm information panel
  };
  const Case cases[] = {
      {"quick save, new", 2, 2, {}, true, 0, 0, -1, "QuickSave.dat", 1},
      {"quick save over the old one", 2, 2, {-1}, true, 1, 0, -1, "QuickSave.dat", 1},
      {"realm save, new slot", 2, 1, {0, 1, 2, 3, 4, 5, 6, 8}, true, 0, 0, 7, "DominySave07.dat", 1},
      {"realm save, overwrite", 2, 1, {3}, true, 1, 0, 3, "DominySave03.dat", 1},
      {"realm save, left", 2, 1, {3}, false, 0, 1, -1, nullptr, 1},
      {"realm load, left", 3, 1, {3}, false, 0, 1, -1, nullptr, 1},
      {"edit scenario save, overwrite", 2, 5, {12}, true, 1, 0, 12, "EditScenarioSave12.dat", 0},
      {"edit officer save, new slot", 2, 3, {0, 1}, true, 0, 0, 2, "EditBushouSave02.dat", 0},
      {"edit officer load", 3, 3, {4}, true, 0, 0, 4, nullptr, 0},
  };
  // The screen's message window asks, and the player takes the first
  // choice.
  static void* questionObject;
  static void (*questionClose)(void*);
  questionObject = nullptr;
  questionClose = nullptr;
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->openFrameQuestion = [](const char*, int32_t, int32_t) { return true; };
  ui->setFrameMessageCallback = [](void* object, void (*function)(void*)) {
    questionObject = object;
    questionClose = function;
  };
  ui->frameMessageAnswer = []() -> int32_t { return FREE_WIN_DIALOG_FIRST; };
  // The list stays open only over the screen it opened on.
  ScriptedFrame screen;
  GetGameSystem()->currentFrame.store(&screen);
  std::vector<uint8_t> payload = Payload(32);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The quick save has one file; the realm saves one per slot.
    std::vector<int32_t> slots;
    if (c.type == 2) {
      slots.push_back(-1);
    } else {
      for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) slots.push_back(slot);
    }
    for (int32_t slot : slots) pf::os::DeleteFile(PathOf(c.type, slot).c_str());
    for (int32_t slot : c.present) {
      std::vector<uint8_t> old = Payload(32, 9);
      ASSERT_EQ(WriteSaveFile(c.type, slot, buffer_.data(), old.data(), 32, "Old"), kSaveFileOk);
    }
    std::vector<std::vector<uint8_t>> before;
    for (int32_t slot : slots) before.push_back(ReadAll(PathOf(c.type, slot)));

    Begin(c.operation, c.type, &payload);
    EXPECT_FALSE(manager_->IsDone(&request_));
    ASSERT_EQ(manager_->GetState(), 5);
    CSaveLoadCtrlWindow& list = manager_->GetListWindow();
    ASSERT_TRUE(list.IsOpen());
    EXPECT_EQ(list.mode, c.operation == 2 ? kSaveLoadModeSave : kSaveLoadModeLoad);
    EXPECT_EQ(list.showInfo, c.showInfo);  // realm and quick saves only
    // The list stays open until the player acts.
    EXPECT_FALSE(manager_->IsDone(&request_));
    EXPECT_EQ(manager_->GetState(), 5);
    if (c.operation == 2) {
      list.OnSaveListEvent(c.choose ? kListEventDecide : kListEventCancel, c.item);
      if (c.choose) {
        ASSERT_NE(questionClose, nullptr);
        EXPECT_EQ(manager_->GetState(), 5);  // still asking
        questionClose(questionObject);
        questionClose = nullptr;
      }
    } else {
      list.OnLoadListEvent(c.choose ? kListEventDecide : kListEventCancel, c.item);
    }
    EXPECT_EQ(manager_->GetState(), 6);
    EXPECT_FALSE(list.IsOpen());
    EXPECT_EQ(list.showInfo, 0);  // torn down
    ASSERT_TRUE(Finish());
    EXPECT_EQ(GetSaveResult(), c.result);
    EXPECT_EQ(request_.result, c.result == 0 ? kSaveResultSuccess : kSaveResultNothingDone);
    EXPECT_EQ(manager_->GetSlot(), c.slotAfter);
    for (size_t i = 0; i < slots.size(); ++i) {
      const std::string path = PathOf(c.type, slots[i]);
      const bool target = c.written != nullptr && path.size() >= std::strlen(c.written) &&
                          path.compare(path.size() - std::strlen(c.written), std::string::npos, c.written) == 0;
      if (target) {
        std::vector<uint8_t> written = ReadAll(path);
        ASSERT_EQ(written.size(), 32u + kSaveFileHeaderBytes) << path;
        EXPECT_NE(written, before[i]) << path;
      } else {
        EXPECT_EQ(ReadAll(path), before[i]) << path;
      }
    }
    manager_->Reset(&request_);
  }
  GetGameSystem()->currentFrame.store(nullptr);
}

TEST_F(WinSaveManagerTest, TheLoadListReadsTheChosenSlotOrLeavesWhenEmpty) {
  std::vector<uint8_t> stored = Payload(32, 4);
  ASSERT_EQ(WriteSaveFile(1, 7, buffer_.data(), stored.data(), 32, "Liu 1190/ 1(1) S523 B46 S14"), kSaveFileOk);
  std::vector<uint8_t> loaded(32, 0);
  Begin(3, 1, &loaded);
  EXPECT_FALSE(manager_->IsDone(&request_));
  const SaveSlotInfo& first = manager_->GetSlotTable().slots[0];
  ASSERT_EQ(first.slotIndex, 7);  // the only file, first after the sort
  EXPECT_STREQ(first.name, "Liu");
  manager_->GetListWindow().OnLoadListEvent(kListEventDecide, 0);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(request_.result, kSaveResultSuccess);
  EXPECT_EQ(manager_->GetSlot(), 7);
  EXPECT_EQ(loaded, stored);
  manager_->Reset(&request_);

  // Nothing to load: the list leaves as it opens; cancelled, no file read.
  pf::os::DeleteFile(PathOf(1, 7).c_str());
  std::vector<uint8_t> untouched(32, 0x5A);
  Begin(3, 1, &untouched);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(GetSaveResult(), 1);
  EXPECT_EQ(untouched, std::vector<uint8_t>(32, 0x5A));
  EXPECT_FALSE(manager_->IsListOpen());
  manager_->Reset(&request_);
}

// While the list is open it is the screen's focus window, attached to the
// screen, and owns the screen's messages (17); its close gives back what
// was there.
TEST_F(WinSaveManagerTest, TheListBorrowsTheScreensFocusAndMessageOwner) {
  ASSERT_TRUE(CreateGuideBar());
  GameSystem* system = GetGameSystem();
  struct Case {
    const char* what;
    bool owned;
    int32_t owner;
  };
  const Case cases[] = {{"owner 5", true, 5}, {"no owner", false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedFrame screen;
    CUIWindow before;
    screen.focusWindow = &before;
    if (c.owned) screen.SetMessageOwner(c.owner, true);
    GetGuideBar()->state = c.owned ? kUiShown : kUiHidden;
    system->currentFrame.store(&screen);

    std::vector<uint8_t> payload = Payload(16);
    Begin(2, 1, &payload);
    EXPECT_FALSE(manager_->IsDone(&request_));
    CSaveLoadCtrlWindow* list = &manager_->GetListWindow();
    EXPECT_EQ(screen.focusWindow, list);
    EXPECT_TRUE(screen.FindWindow(list));
    EXPECT_EQ(screen.messageOwnerId, 17);
    EXPECT_EQ(screen.owned, 1);

    // The screen's input step reaches the list: cancel leaves it.
    GetPadStateBlock()->pads[0].pressed = GetPadStateBlock()->buttonMaskB;
    screen.DispatchIdleInput();
    GetPadStateBlock()->pads[0].pressed = 0;
    EXPECT_EQ(manager_->GetState(), 6);
    EXPECT_EQ(screen.focusWindow, &before);
    EXPECT_FALSE(screen.FindWindow(list));
    EXPECT_EQ(screen.messageOwnerId, c.owner);
    EXPECT_EQ(screen.owned, c.owned ? 1 : 0);
    // Without an owner before, the speaker panel is told to go.
    EXPECT_EQ(GetGuideBar()->state, c.owned ? kUiShown : kUiClosing);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(GetSaveResult(), 1);
    manager_->Reset(&request_);
    system->currentFrame.store(nullptr);
  }
  DestroyGuideBar();
}

// The list is reached only through the screen it opened over. When that
// screen is no longer current (it ended; another one, or none, runs; or
// none was current at the opening) the request ends as a leave, touches no
// file, and the screen current then keeps its focus, windows and owner.
TEST_F(WinSaveManagerTest, AListWhoseScreenIsGoneEndsAsALeave) {
  enum After { kOtherScreen, kNoScreen, kNewScreenInItsPlace };
  struct Case {
    const char* what;
    bool screenAtOpening;
    After after;
  };
  const Case cases[] = {{"another screen runs", true, kOtherScreen},
                        {"no screen runs", true, kNoScreen},
                        {"a new screen where the old one was", true, kNewScreenInItsPlace},
                        {"no screen at the opening", false, kNoScreen}};
  std::vector<uint8_t> payload = Payload(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) pf::os::DeleteFile(PathOf(1, slot).c_str());
    std::optional<ScriptedFrame> opening;
    opening.emplace();
    GetGameSystem()->currentFrame.store(c.screenAtOpening ? &*opening : nullptr);
    Begin(2, 1, &payload);
    EXPECT_FALSE(manager_->IsDone(&request_));
    ASSERT_TRUE(manager_->IsListOpen());

    ScriptedFrame other;
    CUIWindow otherFocus;
    ScriptedFrame* current = nullptr;
    if (c.after == kOtherScreen) {
      current = &other;
    } else if (c.after == kNewScreenInItsPlace) {
      opening.reset();
      opening.emplace();
      current = &*opening;
    }
    if (current != nullptr) {
      current->focusWindow = &otherFocus;
      current->SetMessageOwner(5, true);
    }
    GetGameSystem()->currentFrame.store(current);

    bool ended = false;
    for (int32_t step = 0; step < 10 && !ended; ++step) ended = manager_->IsDone(&request_);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(manager_->IsListOpen());
    EXPECT_EQ(GetSaveResult(), 1);
    EXPECT_EQ(request_.result, kSaveResultNothingDone);
    for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) EXPECT_FALSE(Exists(PathOf(1, slot))) << slot;
    if (current != nullptr) {
      EXPECT_EQ(current->focusWindow, &otherFocus);
      EXPECT_FALSE(current->FindWindow(&manager_->GetListWindow()));
      EXPECT_EQ(current->messageOwnerId, 5);
      EXPECT_EQ(current->owned, 1);
    }
    manager_->Reset(&request_);
    GetGameSystem()->currentFrame.store(nullptr);
  }
}

// A request reset while its list is open takes the list off the screen.
TEST_F(WinSaveManagerTest, AResetTakesAnOpenListOffTheScreen) {
  ScriptedFrame screen;
  GetGameSystem()->currentFrame.store(&screen);
  std::vector<uint8_t> payload = Payload(16);
  ASSERT_EQ(WriteSaveFile(2, -1, buffer_.data(), payload.data(), 16, "Q"), kSaveFileOk);
  Begin(3, 2, &payload);
  EXPECT_FALSE(manager_->IsDone(&request_));
  ASSERT_TRUE(manager_->IsListOpen());
  manager_->Reset(&request_);
  EXPECT_FALSE(manager_->IsListOpen());
  EXPECT_FALSE(screen.FindWindow(&manager_->GetListWindow()));
  EXPECT_EQ(screen.focusWindow, nullptr);
  GetGameSystem()->currentFrame.store(nullptr);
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
