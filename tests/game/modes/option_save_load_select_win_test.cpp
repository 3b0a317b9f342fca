// The options screen's system-data window: the question, a declined
// question closing the window, a confirmed save and load running through
// the save manager onto the real save file, and a failed load reporting
// itself with system text 12.

#include "game/modes/option_save_load_select_win.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/core/engine_core_services.h"
#include "engine/core/pad_state_block.h"
#include "engine/core/system_message_answer.h"
#include "game/app/brightness.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/app/save_file.h"
#include "game/app/save_requests.h"
#include "game/app/win_save_manager.h"
#include "game/data/save/save_manager.h"
#include "game/data/save/save_services.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/system_option_record.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "game/ui/shared_ui_records.h"
#include "pf/os/file.h"
#include "pf/os/path.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

class OptionScreen : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

class OptionSystemDataTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    RegisterBuiltinTextImages();
    ASSERT_TRUE(ValidateBuiltinTextTables());
    LoadNumberedTextTables({4, 50, 4, 4, 600, 700, 3, 3, 4});
    ASSERT_TRUE(InitGameState());
    ASSERT_TRUE(CreateSaveManager());
    ASSERT_NE(CreateWinSaveManager(), nullptr);
    saveServices_->layer = GetWinSaveManager();
    saveServices_->shell = GetShellSaveServices();
    engineServices_->openSystemMessage = [](const char* text) {
      shownMessage_ = text;
      return 0;
    };
    shownMessage_.clear();
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateScreenFade());
    ASSERT_TRUE(CreateGuideBar());
    ASSERT_TRUE(CreateScreenGuide());
    *GetSaveRequest() = SaveRequest{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
    ClearSystemMessageAnswer();
    GetGameSystem()->currentFrame.store(&screen_);
    window_.settings = &copy_;
  }
  void TearDown() override {
    GetGameSystem()->currentFrame.store(nullptr);
    *GetSaveRequest() = SaveRequest{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
    ClearSystemMessageAnswer();
    DestroyScreenGuide();
    DestroyGuideBar();
    DestroyScreenFade();
    DestroyPadStateBlock();
    DestroySaveManager();
    DestroyWinSaveManager();
    ReleaseGameState();
    TextTableFixture::TearDown();
  }

  static std::string SystemSavePath() {
    char path[pf::os::kMaxPath];
    EXPECT_TRUE(GetSaveFileName(0, 0, path, sizeof(path)));
    return path;
  }

  // Runs the window into its question: open, then the question asked.
  void Ask(int32_t kind) {
    window_.BeginRequest(kind);
    window_.Update();
    ASSERT_EQ(window_.openState, kOptionSelectRunning);
    EXPECT_EQ(window_.menuActive, 0);
    window_.Update();
    EXPECT_STREQ(screen_.CurrentMessageWindow().text, kind == kOptionRequestSave ? "S316" : "S317");
    // Asked once, not again while it waits for the answer.
    const int32_t index = screen_.GetCurrentMessageIndex();
    window_.Update();
    EXPECT_EQ(screen_.GetCurrentMessageIndex(), index);
  }

  void Answer(int32_t answer) { screen_.CurrentMessageWindow().result = answer; }

  // Steps the window until `done` holds; false after a minute (the save
  // worker writes a real file).
  template <typename Done>
  bool StepUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      window_.Update();
      std::this_thread::yield();
    }
    return done();
  }

  bool RunToIdle() {
    return StepUntil([this] { return window_.openState == kOptionSelectIdle; });
  }

  void ExpectClosedToTheMenu() {
    EXPECT_EQ(window_.openState, kOptionSelectIdle);
    EXPECT_EQ(window_.busy, 0);
    EXPECT_EQ(window_.menuActive, 1);
    EXPECT_EQ(screen_.messageOwnerId, 17);
    EXPECT_EQ(GetScreenGuide()->storedValue, -1);
  }

  OptionScreen screen_;
  COptionSaveLoadSelectWin window_;
  SystemOptionRecord copy_{};
  static inline std::string shownMessage_;
  ScopedServices<&GetSaveServices, &InstallSaveServices> saveServices_;
  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> engineServices_;
};

TEST_F(OptionSystemDataTest, ADeclinedQuestionClosesTheWindowWithoutAFile) {
  for (int32_t answer : {3, 4}) {
    for (int32_t kind : {kOptionRequestSave, kOptionRequestLoad}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " answer " << answer);
      pf::os::DeleteFile(SystemSavePath().c_str());
      Ask(kind);
      Answer(answer);
      window_.Update();
      EXPECT_EQ(window_.requestKind, kOptionRequestNone);
      EXPECT_EQ(window_.openState, kOptionSelectClosing);
      EXPECT_EQ(GetCurFrameMessageResult(), 0);
      window_.Update();
      ExpectClosedToTheMenu();
      EXPECT_EQ(GetSaveRequest()->outcome, kSaveOutcomeNone);
      EXPECT_FALSE(SaveData::ReadBusy(GetSaveManager()));
      EXPECT_EQ(pf::os::GetFileAttributes(SystemSavePath().c_str()), pf::os::kInvalidFileAttributes);
    }
  }
}

// A confirmed save writes the system data and brings the settings copy up
// to date; a confirmed load reads it back over changed settings.
TEST_F(OptionSystemDataTest, ASaveAndALoadRunToTheFileAndUpdateTheSettingsCopy) {
  SystemOptionRecord* live = GetSystemOptionRecord();
  ASSERT_NE(live, nullptr);
  SetSystemOption(live, 9, 11);
  Ask(kOptionRequestSave);
  Answer(2);
  window_.Update();
  EXPECT_EQ(window_.requestKind, kOptionRequestSaving);
  EXPECT_EQ(GetCurFrameMessageResult(), 0);
  EXPECT_EQ(GetSaveRequest()->slot, 256);
  ASSERT_TRUE(RunToIdle());
  ExpectClosedToTheMenu();
  EXPECT_EQ(GetSaveRequest()->outcome, static_cast<uint32_t>(SAVE_OUTCOME_SUCCEEDED));
  EXPECT_NE(pf::os::GetFileAttributes(SystemSavePath().c_str()), pf::os::kInvalidFileAttributes);
  EXPECT_EQ(std::memcmp(&copy_, live, sizeof(copy_)), 0);

  SetSystemOption(live, 9, 3);
  copy_ = SystemOptionRecord{};
  // As the shell does: the brightness of the options the load brought.
  saveServices_->systemDataLoaded = [] { ApplyBrightnessSetting(); };
  GetGameSystem()->brightnessPending.store(0);
  Ask(kOptionRequestLoad);
  Answer(2);
  window_.Update();
  EXPECT_EQ(window_.requestKind, kOptionRequestLoading);
  ASSERT_TRUE(RunToIdle());
  ExpectClosedToTheMenu();
  EXPECT_EQ(GetSystemOption(live, 9), 11);
  EXPECT_EQ(std::memcmp(&copy_, live, sizeof(copy_)), 0);
  EXPECT_TRUE(shownMessage_.empty());
  EXPECT_EQ(GetGameSystem()->brightness.load(), 2.5f) << "the loaded option 11, not the 3 before the load";
  EXPECT_EQ(GetGameSystem()->brightnessPending.load(), 1);
  GetGameSystem()->brightness.store(4.0f);
  GetGameSystem()->brightnessPending.store(0);
}

// No file, or a damaged one: the settings stay, the failure message (system
// text 12) shows, and the window closes once the message has gone.
TEST_F(OptionSystemDataTest, AFailedLoadShowsTheFailureMessageThenCloses) {
  struct Case {
    const char* what;
    bool damaged;
  };
  const Case cases[] = {{"no file", false}, {"damaged file", true}};
  SystemOptionRecord* live = GetSystemOptionRecord();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pf::os::DeleteFile(SystemSavePath().c_str());
    if (c.damaged) {
      SaveData::BeginOperation(GetSaveManager(), 0, 0, 0);
      ASSERT_TRUE(StepUntil([] { return !SaveData::IsBusy(); }));
      std::FILE* file = pf::os::FOpen(SystemSavePath().c_str(), "r+b");
      ASSERT_NE(file, nullptr);
      std::fseek(file, kSaveFileHeaderBytes + 40, SEEK_SET);
      std::fputc(0x5A ^ 0xFF, file);
      std::fclose(file);
    }
    SetSystemOption(live, 9, 7);
    const SystemOptionRecord before = *live;
    copy_ = SystemOptionRecord{};
    shownMessage_.clear();
    Ask(kOptionRequestLoad);
    Answer(2);
    window_.Update();
    ASSERT_TRUE(StepUntil([this] { return window_.requestKind == kOptionRequestFailure; }));
    EXPECT_EQ(shownMessage_, "S12");
    EXPECT_EQ(window_.savedKind, kOptionRequestLoading);
    EXPECT_EQ(std::memcmp(live, &before, sizeof(before)), 0);
    const SystemOptionRecord empty{};
    EXPECT_EQ(std::memcmp(&copy_, &empty, sizeof(copy_)), 0);
    // Open until the message goes.
    for (int32_t i = 0; i < 3; ++i) window_.Update();
    EXPECT_EQ(window_.openState, kOptionSelectRunning);
    OnSystemMessageClosed(1);
    window_.Update();
    window_.Update();
    ExpectClosedToTheMenu();
  }
}

// A confirmed save that cannot start yet (the previous request waits for a
// platform message) keeps the answer and tries again each step, without
// asking again; it starts once the message has gone.
TEST_F(OptionSystemDataTest, ARefusedSaveKeepsTheAnswerAndTriesAgain) {
  SaveRequest* record = GetSaveRequest();
  record->outcome = SAVE_OUTCOME_RUNNING;
  record->waitForMessage = 1;
  GetSystemMessageAnswer()->open = 1;
  Ask(kOptionRequestSave);
  const int32_t index = screen_.GetCurrentMessageIndex();
  Answer(2);
  for (int32_t i = 0; i < 3; ++i) {
    window_.Update();
    EXPECT_EQ(window_.requestKind, kOptionRequestSave);
    EXPECT_EQ(GetCurFrameMessageResult(), 2);
    EXPECT_EQ(screen_.GetCurrentMessageIndex(), index);
    EXPECT_EQ(record->slot, 0);
  }
  GetSystemMessageAnswer()->open = 0;
  window_.Update();
  EXPECT_EQ(window_.requestKind, kOptionRequestSaving);
  EXPECT_EQ(GetCurFrameMessageResult(), 0);
  EXPECT_EQ(record->slot, 256);
  ASSERT_TRUE(RunToIdle());
  ExpectClosedToTheMenu();
  EXPECT_EQ(record->outcome, static_cast<uint32_t>(SAVE_OUTCOME_SUCCEEDED));
}

// A sub-window runs in place of the request: reset and shown on opening,
// its input until it answers 1, hidden on closing.
TEST_F(OptionSystemDataTest, ASubWindowRunsUntilItsInputAnswersOne) {
  class SubWindow : public CUIWindow {
   public:
    void Reset() override { ++resets; }
    void Open(int32_t open, int32_t, int32_t) override { shown = open; }
    int32_t HandleInput() override { return answer; }
    int32_t resets = 0;
    int32_t shown = -1;
    int32_t answer = 0;
  } sub;
  window_.subWindow = &sub;
  window_.BeginRequest(kOptionRequestSave);
  window_.Update();
  EXPECT_EQ(sub.resets, 1);
  EXPECT_EQ(sub.shown, 1);
  EXPECT_EQ(window_.shownSubWindow, &sub);
  window_.Update();
  window_.Update();
  EXPECT_EQ(window_.openState, kOptionSelectRunning);
  EXPECT_EQ(screen_.CurrentMessageWindow().text, nullptr);  // no question
  sub.answer = 1;
  window_.Update();
  EXPECT_EQ(sub.shown, 0);
  window_.Update();
  ExpectClosedToTheMenu();
  EXPECT_EQ(window_.subWindow, nullptr);
  EXPECT_EQ(window_.shownSubWindow, nullptr);
}

}  // namespace
