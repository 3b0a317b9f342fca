// The game-clear question chain: the store offer, the store control's
// end going on with the chain, the save and end questions alternating,
// the save a yes starts ending the screen once it is over, and an end
// answered yes reaching the owner only when one is set.

#include "game/realm/screens/dominy_game_clear_ctrl_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/app/save_requests.h"
#include "game/data/save/save_services.h"
#include "game/data/state/game_progress_data.h"
#include "game/realm/screens/dominy_simple_frames.h"
#include "game/ui/ui_services.h"
#include "game/ui/window.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace game_clear_test {

struct Asked {
  void* object;
  void (*callback)(void*);
};

struct Owner {
  int32_t calls = 0;
  static void Count(void* owner) { ++static_cast<Owner*>(owner)->calls; }
};

class GameClearCtrlTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    asked_.clear();
    releases_.clear();
    answer_ = 0;
    ui_->openFrameQuestion = [](const char*, int32_t, int32_t) { return true; };
    ui_->setFrameMessageCallback = [](void* object, void (*callback)(void*)) { asked_.push_back({object, callback}); };
    ui_->frameMessageAnswer = [] { return answer_; };
    ui_->releaseCurrentMessage = [](bool immediate) { releases_.push_back(immediate); };
    ctrl_.SetUp();
  }
  void TearDown() override {
    ctrl_.TearDown();
    EditWorkFixture::TearDown();
  }
  // Closes the newest question with `answer`.
  static void Answer(int32_t answer) {
    ASSERT_FALSE(asked_.empty());
    answer_ = answer;
    const Asked last = asked_.back();
    last.callback(last.object);
  }

  static inline std::vector<Asked> asked_;
  static inline std::vector<bool> releases_;
  static inline int32_t answer_ = 0;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  CDominyGameClearCtrlWindow ctrl_;
};

// The save's own world: a shell whose platform message is closed unless a
// case opens it, and the shell's request reset around each case.
class GameClearSaveTest : public GameClearCtrlTest {
 protected:
  class QuietShell : public ISaveShellServices {
   public:
    bool IsPlatformMessageOpen() override { return messageOpen; }
    void ClearSaveMessageState() override {}
    void CloseScreenMessage() override {}
    bool messageOpen = false;
  };
  void SetUp() override {
    *GetSaveRequest() = SaveRequest{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
    saveServices_->shell = &shell_;
    GameClearCtrlTest::SetUp();
  }
  void TearDown() override {
    GameClearCtrlTest::TearDown();
    *GetSaveRequest() = SaveRequest{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
  }

  QuietShell shell_;
  ScopedServices<&GetSaveServices, &InstallSaveServices> saveServices_;
};

// No to the player's store offer: it is not offered again, and with 1700
// not in play the save question follows; a no to the save asks the end,
// a no to the end asks the save again, any number of times.
TEST_F(GameClearCtrlTest, NoAnswersWalkTheChainAndSaveAndEndAlternate) {
  ctrl_.pendingPlayer = 900;
  ctrl_.AskNextQuestion();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].object, &ctrl_);
  EXPECT_EQ(ctrl_.store.sel.viewerSlot, kGameClearPlayerRecord) << "the offered record on the preview";
  Answer(3);
  EXPECT_EQ(ctrl_.pendingPlayer, -1);
  EXPECT_EQ(ctrl_.store.sel.viewerSlot, -1) << "the preview closed";
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_NE(asked_[1].callback, asked_[0].callback) << "the save question, not the store offer again";
  const auto save = asked_[1].callback;
  Answer(3);
  ASSERT_EQ(asked_.size(), 3u);
  const auto end = asked_[2].callback;
  EXPECT_NE(end, save);
  for (int round = 0; round < 3; ++round) {
    Answer(3);
    EXPECT_EQ(asked_.back().callback, save);
    Answer(3);
    EXPECT_EQ(asked_.back().callback, end);
  }
}

// A yes to the save starts the system data save from the live progress
// copy, asks nothing more, and the save's end (stepped by the control's
// update) reaches the owner once; a second yes while it runs starts no
// other save.
TEST_F(GameClearSaveTest, AYesToTheSaveSavesAndItsEndEndsTheScreen) {
  GameProgressData* progress = GetGameProgressData();
  ASSERT_NE(progress, nullptr);
  progress->copies[0].count999999 = 500;
  progress->copies[1].count999999 = 100;
  Owner owner;
  SetWindowCallback(&ctrl_, &owner, &Owner::Count);
  ctrl_.AskGameClearSave();
  ASSERT_EQ(asked_.size(), 1u);
  Answer(2);
  EXPECT_EQ(asked_.size(), 1u) << "no question follows the yes";
  EXPECT_EQ(ctrl_.save.done, 0);
  EXPECT_EQ(ctrl_.save.userData, &ctrl_);
  const SaveRequest* request = GetSaveRequest();
  EXPECT_EQ(request->requestKind, 0);
  EXPECT_EQ(request->slot, 256);
  EXPECT_EQ(request->outcome, SAVE_OUTCOME_RUNNING);
  EXPECT_EQ(progress->copies[0].count999999, 500u) << "the live copy is what is saved";
  EXPECT_EQ(progress->copies[1].count999999, 500u);
  // A mark the start would overwrite.
  GetSaveRequest()->requestKind = 5;
  Answer(2);
  EXPECT_EQ(GetSaveRequest()->requestKind, 5) << "a yes while the save runs starts none";
  EXPECT_EQ(owner.calls, 0) << "not before the save is over";
  GetSaveRequest()->outcome = SAVE_OUTCOME_SUCCEEDED;
  ctrl_.Update();
  EXPECT_EQ(owner.calls, 1) << "the save over and written";
  EXPECT_EQ(ctrl_.save.done, 1);
  EXPECT_EQ(ctrl_.save.callback, nullptr);
  ctrl_.Update();
  EXPECT_EQ(owner.calls, 1) << "reported once";
  EXPECT_EQ(asked_.size(), 1u);
}

// On the game-clear screen a yes to the save finishes the screen once the
// save is over, not before.
TEST_F(GameClearSaveTest, TheScreenEndsWhenTheSaveIsOver) {
  CDominyGameClearFrame frame;
  frame.OnSetUp();
  asked_.clear();
  frame.OnStart();
  ASSERT_EQ(asked_.size(), 1u) << "the save question first";
  Answer(2);
  EXPECT_NE(frame.state, kSimpleFrameFinishing);
  GetSaveRequest()->outcome = SAVE_OUTCOME_SUCCEEDED;
  frame.control.Update();
  EXPECT_EQ(frame.state, kSimpleFrameFinishing);
  frame.OnTearDown();
}

// A save that fails (here: no save manager to write it, or a start the
// manager refuses) does not end the screen as if it had been written: the
// save question comes back, so the player may try again or leave through
// the end question. The next yes saves again.
TEST_F(GameClearSaveTest, AFailedSaveAsksTheSaveAgain) {
  Owner owner;
  SetWindowCallback(&ctrl_, &owner, &Owner::Count);
  ctrl_.AskGameClearSave();
  const auto saveAnswer = asked_[0].callback;
  Answer(2);
  ASSERT_EQ(ctrl_.save.done, 0);
  ctrl_.Update();
  EXPECT_EQ(ctrl_.save.done, 1);
  EXPECT_EQ(owner.calls, 0) << "nothing was written: the screen stays";
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[1].callback, saveAnswer) << "the save question again";
  Answer(2);
  EXPECT_EQ(ctrl_.save.done, 0) << "the yes starts another save";
  GetSaveRequest()->outcome = SAVE_OUTCOME_SUCCEEDED;
  ctrl_.Update();
  EXPECT_EQ(owner.calls, 1);
  EXPECT_EQ(asked_.size(), 2u);
}

// A start the shell cannot take yet (the previous request waits on a
// platform message) is tried again by the update; what the live copy
// gained in between is saved, not overwritten by the older saved copy.
TEST_F(GameClearSaveTest, ALateStartKeepsTheLiveCopy) {
  GameProgressData* progress = GetGameProgressData();
  ASSERT_NE(progress, nullptr);
  SaveRequest* request = GetSaveRequest();
  request->outcome = SAVE_OUTCOME_RUNNING;
  request->waitForMessage = 1;
  shell_.messageOpen = true;
  progress->copies[0].count999999 = 500;
  ctrl_.AskGameClearSave();
  Answer(2);
  ASSERT_EQ(ctrl_.save.starting, 1) << "the shell could not take the start";
  ctrl_.Update();
  ASSERT_EQ(ctrl_.save.starting, 1);
  progress->copies[0].count999999 = 700;
  shell_.messageOpen = false;
  ctrl_.Update();
  EXPECT_EQ(ctrl_.save.starting, 0);
  EXPECT_EQ(request->slot, 256) << "the game-clear save was started";
  EXPECT_EQ(progress->copies[0].count999999, 700u) << "the live copy kept";
  EXPECT_EQ(progress->copies[1].count999999, 700u) << "and committed";
}

// Without an owner the save's end reaches nobody; a save control started
// on its own reports to its own owner pair.
TEST_F(GameClearSaveTest, TheSaveControlReportsToWhoeverOwnsIt) {
  ctrl_.AskGameClearSave();
  Answer(2);
  ctrl_.Update();
  EXPECT_EQ(ctrl_.save.done, 1);
  Owner owner;
  CDominyGameClearSaveCtrl save;
  save.SetUp();
  save.OnUpdate();
  SetWindowCallback(&save, &owner, &Owner::Count);
  save.OnUpdate();
  EXPECT_EQ(owner.calls, 0) << "an idle control reports nothing";
  StartGameClearSave(&save);
  StartGameClearSave(nullptr);
  EXPECT_EQ(save.done, 0);
  save.OnUpdate();
  EXPECT_EQ(owner.calls, 1);
}

// Yes to the end reaches the owner listener once; without an owner, with
// an answer of 0 (no screen) or a cancelled message nothing happens.
TEST_F(GameClearCtrlTest, OnlyAYesToTheEndWithAnOwnerEndsTheScreen) {
  ctrl_.AskGameClearEnd();
  const size_t asked = asked_.size();
  Answer(2);
  EXPECT_EQ(asked_.size(), asked) << "no owner: nothing, no new question";
  Owner owner;
  SetWindowCallback(&ctrl_, &owner, &Owner::Count);
  for (int32_t answer : {0, 4}) {
    Answer(answer);
    EXPECT_EQ(owner.calls, 0) << answer;
  }
  Answer(2);
  EXPECT_EQ(owner.calls, 1);
  EXPECT_EQ(asked_.size(), asked);
}

// Yes to the store offer hands the input to the store control with the
// control as its listener; the store's end gives it back, releases the
// help message (not at once) and asks what comes next.
TEST_F(GameClearCtrlTest, TheStoreControlsEndGoesOnWithTheChain) {
  ctrl_.pendingPlayer = 850;
  ctrl_.AskNextQuestion();
  Answer(2);
  EXPECT_EQ(ctrl_.pendingPlayer, -1);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.store);
  EXPECT_EQ(ctrl_.store.userData, &ctrl_);
  EXPECT_NE(ctrl_.store.callback, nullptr);
  const size_t asked = asked_.size();
  CallWindowCallback(&ctrl_.store);
  EXPECT_EQ(ctrl_.store.userData, nullptr);
  EXPECT_EQ(ctrl_.store.callback, nullptr);
  EXPECT_EQ(ctrl_.inputChild, nullptr);
  EXPECT_EQ(releases_, std::vector<bool>{false});
  ASSERT_EQ(asked_.size(), asked + 1);
  EXPECT_NE(asked_.back().callback, asked_[0].callback) << "the store offer is asked once";
}

// A player officer outside 850..2049 is never offered.
TEST_F(GameClearCtrlTest, OnlyEditOfficersAreOffered) {
  for (int32_t officer : {849, 2050, -1}) {
    asked_.clear();
    ctrl_.pendingPlayer = officer;
    ctrl_.AskNextQuestion();
    ASSERT_EQ(asked_.size(), 1u);
    answer_ = 2;
    asked_[0].callback(asked_[0].object);
    EXPECT_EQ(ctrl_.inputChild, nullptr) << officer << ": the save question, no store";
  }
}

// Without a screen to ask on no answer is registered, so nothing waits on
// a message that was never shown.
TEST_F(GameClearCtrlTest, NoScreenNoQuestionRegistered) {
  ui_->openFrameQuestion = [](const char*, int32_t, int32_t) { return false; };
  ctrl_.AskNextQuestion();
  ctrl_.AskGameClearEnd();
  EXPECT_TRUE(asked_.empty());
}

// The game-clear screen asks the chain's first question when it starts,
// and a yes to the end finishes the screen.
TEST_F(GameClearCtrlTest, TheScreenEndsOnAYesToTheEnd) {
  CDominyGameClearFrame frame;
  frame.OnSetUp();
  EXPECT_EQ(frame.control.userData, &frame);
  asked_.clear();
  frame.OnStart();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].object, &frame.control);
  Answer(3);
  Answer(2);
  EXPECT_EQ(frame.state, kSimpleFrameFinishing);
  frame.OnTearDown();
}

// Over a realm: the player officer is offered only as an edit officer,
// and officer 1700 only while in play, each with its own record on the
// preview; otherwise the save question comes first.
class GameClearRealmTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    ui_->openFrameQuestion = [](const char*, int32_t, int32_t) { return true; };
  }
  // The preview slot once the chain's first question is asked (1198 the
  // player's offer, 1199 officer 1700's, -1 the save question).
  static int32_t FirstOffer(int32_t player) {
    SetPlayerOfficer(player);
    CDominyGameClearCtrlWindow ctrl;
    ctrl.SetUp();
    ctrl.AskNextQuestion();
    const int32_t shown = ctrl.store.sel.viewerSlot;
    ctrl.TearDown();
    return shown;
  }

  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(GameClearRealmTest, TheStoreOffersFollowTheRealm) {
  Serve(10, 0);
  Serve(900, 0);
  EXPECT_EQ(FirstOffer(900), kGameClearPlayerRecord);
  EXPECT_EQ(FirstOffer(10), -1) << "not an edit officer, 1700 not in play";
  Serve(kRealmOfficer1700, 0);
  EXPECT_EQ(FirstOffer(10), kGameClear1700Record);
  EXPECT_EQ(FirstOffer(900), kGameClearPlayerRecord) << "the player's offer first";
}

}  // namespace game_clear_test
