// The realm system window: the items its menu offers, the information
// strip while it is open, the settings and the tutorial opening over the
// menu and coming back, the return-to-title question and its answers, one
// save at a time, and a load that waits for a busy save manager and is
// taken over only when it succeeded.

#include "game/realm/screens/dominy_info_system_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/app/save_requests.h"
#include "game/data/save/save_manager.h"
#include "game/data/save/save_request_layer.h"
#include "game/data/state/game_state_root.h"
#include "game/realm/realm_services.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/pad_press.h"

namespace system_window_test {

class PlainFrame : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return resultCode.load() != 0; }
  void Draw() override {}
  void HandleInput() override {}
  void OnEnter() override {}
  void OnLeave() override {}
};

// A save layer whose request never ends: the manager stays busy.
class EndlessLayer : public ISaveRequestLayer {
 public:
  void Start(PlatformSaveRequest*) override {}
  bool IsDone(PlatformSaveRequest*) override { return false; }
  void Reset(PlatformSaveRequest*) override {}
};

struct Question {
  std::string text;
  int32_t kind;
  void* object;
  void (*callback)(void*);
};

class SystemWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateScreenGuide());
    focus_ = nullptr;
    owners_.clear();
    questions_.clear();
    answer_ = 0;
    takeOvers_ = 0;
    *GetSaveRequest() = SaveRequest{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
    ui_->currentFocusSlot = []() -> CUIWindow** { return &focus_; };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { owners_.push_back(id); };
    ui_->openFrameQuestion = [](const char* text, int32_t kind, int32_t) {
      questions_.push_back({text != nullptr ? text : "", kind, nullptr, nullptr});
      return true;
    };
    ui_->setFrameMessageCallback = [](void* object, void (*callback)(void*)) {
      if (questions_.empty()) return;
      questions_.back().object = object;
      questions_.back().callback = callback;
    };
    ui_->frameMessageAnswer = [] { return answer_; };
    realm_->takeOverLoadedRealm = [] { ++takeOvers_; };

    window_.infoStrip = &strip_;
    window_.SetUp();
    SetWindowCallback(&window_, &cancelled_, [](void* count) { ++*static_cast<int32_t*>(count); });
    window_.Open(1, 0, 0);
  }
  void TearDown() override {
    window_.TearDown();
    GetGameSystem()->currentFrame.store(nullptr);
    DestroySaveManager();
    *GetSaveRequest() = SaveRequest{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
    DestroyScreenGuide();
    DestroyPadStateBlock();
    ReleaseGameState();
  }

  void Step(uint32_t bits) {
    RunWithPad0Pressed(window_, bits);
  }
  // Decide with the menu's cursor on item `item`.
  void Choose(int32_t item) {
    for (int32_t position = 0; position < window_.menu.m_visibleCount; ++position) {
      window_.menu.m_cursor[0] = position;
      if (window_.menu.GetCurrentItem() == item) break;
    }
    ASSERT_EQ(window_.menu.GetCurrentItem(), item);
    Step(GetButtonMaskA(GetPadStateBlock()));
  }
  static uint32_t Cancel() { return GetButtonMaskB(GetPadStateBlock()); }

  static inline CUIWindow* focus_ = nullptr;
  static inline std::vector<int32_t> owners_;
  static inline std::vector<Question> questions_;
  static inline int32_t answer_ = 0;
  static inline int32_t takeOvers_ = 0;
  ScopedProgramHeap heap_{64u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
  CDominyWindowBase strip_;
  CDominyInfoSystemWindow window_;
  int32_t cancelled_ = 0;
};

// The cursor walks the offered items 0..4 and 7; 5 and 6 are never under
// it.
TEST_F(SystemWindowTest, TheMenuNeverOffersItems5And6) {
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 8; ++i) {
    seen.push_back(window_.menu.GetCurrentItem());
    Step(kPadDown);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 7, 0, 1}));
}

TEST_F(SystemWindowTest, TheStripIsHiddenWhileTheWindowIsOpen) {
  EXPECT_EQ(strip_.hidden, 1);
  EXPECT_TRUE(window_.menu.IsShown());
  EXPECT_EQ(focus_, &window_.menu);
  EXPECT_EQ(window_.inputChild, &window_.menu);
  EXPECT_EQ(GetScreenGuide()->entry, kSystemWindowGuideEntry);
  EXPECT_EQ(owners_, std::vector<int32_t>{kSystemWindowMessageOwner});

  Step(Cancel());
  EXPECT_EQ(cancelled_, 1);
  window_.Open(0, 0, 0);
  EXPECT_EQ(strip_.hidden, 0);
  EXPECT_FALSE(window_.menu.IsShown());
}

// Items 3 and 4 close the menu and open their controller, which takes the
// pad; its cancel brings the menu back with guide 24 and owner 8.
TEST_F(SystemWindowTest, SettingsAndTutorialOpenOverTheMenuAndComeBack) {
  Choose(DOMINY_SYSTEM_MENU_3);
  EXPECT_FALSE(window_.menu.IsShown());
  EXPECT_EQ(window_.inputChild, &window_.systemSettings);
  EXPECT_TRUE(window_.systemSettings.menu.IsShown());
  EXPECT_EQ(GetScreenGuide()->entry, kSystemSettingGuideEntry);

  // A settings window of its own opens and closes: the strip stays
  // hidden, the system window being still open.
  window_.systemSettings.menu.m_cursor[0] = 0;
  window_.systemSettings.OnMenuEvent(1);
  ASSERT_EQ(window_.systemSettings.activeSetting, &window_.systemSettings.display);
  window_.systemSettings.OnSettingReturn(&window_.systemSettings.display);
  EXPECT_EQ(strip_.hidden, 1);

  owners_.clear();
  Step(Cancel());  // the settings menu's cancel
  EXPECT_FALSE(window_.systemSettings.menu.IsShown());
  EXPECT_TRUE(window_.menu.IsShown());
  EXPECT_EQ(window_.inputChild, &window_.menu);
  EXPECT_EQ(focus_, &window_.menu);
  EXPECT_EQ(GetScreenGuide()->entry, kSystemWindowGuideEntry);
  EXPECT_EQ(owners_, std::vector<int32_t>{kSystemWindowMessageOwner});
  EXPECT_EQ(cancelled_, 0);

  Choose(DOMINY_SYSTEM_MENU_4);
  EXPECT_FALSE(window_.menu.IsShown());
  EXPECT_EQ(window_.inputChild, &window_.tutorial);
  EXPECT_TRUE(window_.tutorial.list.IsShown());
  for (int32_t t = 0; t < 16; ++t) window_.Update();  // the tutorial opens
  Step(Cancel());
  EXPECT_TRUE(window_.menu.IsShown());
  EXPECT_EQ(window_.inputChild, &window_.menu);
  EXPECT_EQ(window_.tutorial.list.showPart.kind, 14);
  EXPECT_EQ(cancelled_, 0);
  EXPECT_EQ(strip_.hidden, 1);
}

// Item 7 asks; only a yes ends the screen with result 3.
TEST_F(SystemWindowTest, ReturnToTitleAsksAndOnlyAYesLeaves) {
  PlainFrame frame;
  GetGameSystem()->currentFrame.store(&frame);
  Choose(DOMINY_SYSTEM_MENU_7);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].kind, 1);
  ASSERT_NE(questions_[0].callback, nullptr);
  for (int32_t answer : {3, 4, 0}) {
    answer_ = answer;
    questions_[0].callback(questions_[0].object);
    EXPECT_EQ(frame.resultCode.load(), kFrameRunning) << answer;
  }
  EXPECT_TRUE(window_.menu.IsShown());
  EXPECT_EQ(window_.inputChild, &window_.menu);
  answer_ = 2;
  questions_[0].callback(questions_[0].object);
  EXPECT_EQ(frame.resultCode.load(), kReturnToTitleResult);

  // Without a screen a yes changes nothing and does not fail.
  GetGameSystem()->currentFrame.store(nullptr);
  OnReturnToTitleAnswer(&window_);
}

// A second save while one runs starts nothing; the menu is frozen until
// the request has ended.
TEST_F(SystemWindowTest, OnlyOneSaveRunsAtATime) {
  Choose(DOMINY_SYSTEM_MENU_0);
  EXPECT_EQ(window_.saving, 1);
  EXPECT_EQ(window_.menu.frozen, 1);
  EXPECT_NE(focus_, &window_.menu);
  SaveRequest* record = GetSaveRequest();
  EXPECT_EQ(record->requestKind, kRealmSaveRequestKind);
  EXPECT_EQ(record->slot, kRealmSaveSlot);
  EXPECT_EQ(record->messageKind, 7);

  record->slot = 99;
  record->requestKind = 5;
  window_.StartRealmSave();
  EXPECT_EQ(record->slot, 99);
  EXPECT_EQ(record->requestKind, 5);

  // Without a save manager the request ends at its next step.
  window_.Update();
  EXPECT_EQ(window_.saving, 0);
  EXPECT_EQ(window_.menu.frozen, 0);
  EXPECT_EQ(focus_, &window_.menu);
}

// A busy manager starts no load, but the menu waits for it; a load that
// did not succeed is not taken over.
TEST_F(SystemWindowTest, ALoadWaitsForTheManagerAndIsTakenOverOnlyOnSuccess) {
  ASSERT_TRUE(CreateSaveManager());
  SaveManager* manager = GetSaveManager();
  EndlessLayer layer;
  // The manager is busy with a read of its own.
  constexpr int32_t kOtherRead = 1;
  manager->busy = true;
  manager->kind = kOtherRead;
  manager->handover = SAVE_HANDOVER_PLATFORM;
  manager->layer = &layer;
  Choose(DOMINY_SYSTEM_MENU_2);
  EXPECT_EQ(window_.loading, 1);
  EXPECT_EQ(window_.menu.frozen, 1);
  EXPECT_EQ(manager->kind, kOtherRead);  // nothing begun
  window_.Update();
  EXPECT_EQ(window_.loading, 1);
  EXPECT_EQ(window_.menu.frozen, 1);

  // The manager ends idle after its own read succeeded: the menu comes
  // back, but nothing of this window was loaded, so nothing is taken over.
  manager->busy = false;
  manager->handover = SAVE_HANDOVER_NONE;
  manager->layer = nullptr;
  manager->done = true;
  window_.Update();
  EXPECT_EQ(window_.loading, 0);
  EXPECT_EQ(window_.menu.frozen, 0);
  EXPECT_EQ(focus_, &window_.menu);
  EXPECT_EQ(takeOvers_, 0);

  // On an idle manager the read of saved game 1 begins; without a save
  // layer it fails, and a failed read is not taken over.
  Choose(DOMINY_SYSTEM_MENU_1);
  EXPECT_EQ(manager->kind, kRealmLoadOperation);
  EXPECT_EQ(manager->type, 1);
  window_.Update();
  EXPECT_EQ(window_.loading, 0);
  EXPECT_EQ(window_.menu.frozen, 0);
  EXPECT_EQ(takeOvers_, 0);

  // A read of saved game 2 that ends well is taken over once.
  Choose(DOMINY_SYSTEM_MENU_2);
  ASSERT_EQ(manager->type, 2);
  manager->busy = false;
  manager->handover = SAVE_HANDOVER_NONE;
  manager->done = true;
  window_.Update();
  EXPECT_EQ(window_.loading, 0);
  EXPECT_EQ(takeOvers_, 1);
  window_.Update();
  EXPECT_EQ(takeOvers_, 1);
}

}  // namespace system_window_test
