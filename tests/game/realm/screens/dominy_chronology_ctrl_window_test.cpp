// The chronology screen's control: the keep question after the display's
// decide, the slot list's store (at once into an empty slot, after a
// question into a used one), the question before dropping the chronology,
// and the screen ending through the owner listener on each way out.

#include "game/realm/screens/dominy_chronology_ctrl_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/data/state/game_progress_data.h"
#include "game/data/state/player_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_services.h"
#include "game/realm/screens/dominy_simple_frames.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_services.h"

namespace chronology_ctrl_test {

// Drives the chronology control through its own handlers while lambdas take the place of the
// question, answer, help and tutorial services. Those lambdas capture nothing, so what they record
// lives in static vectors that SetUp clears before each test. A handler opens a question and
// registers a callback; Answer then sets the reply and runs that callback, which is the only way a
// yes or no reaches the control. Results are read from the player blocks of the live progress
// copy, from which child has the pad, and from the number of times the owner was called.
constexpr int32_t kDecide = 1;
constexpr int32_t kCancel = 2;
// Answers to a question, a separate set from the events above: 2 is cancel when sent as an event
// but yes when given as an answer.
constexpr int32_t kYes = 2;
constexpr int32_t kNo = 3;
constexpr int16_t kPlayerOfficer = 77;
constexpr int16_t kStoredOfficer = 12;
constexpr int32_t kUsedSlot = 1;

// One registered callback with its object and the kind of the question opened last, or -1 if none
// was opened before it.
struct Asked {
  void* object;
  void (*callback)(void*);
  int32_t kind;
};

// Counts how often the control reports its end. Count takes a plain void pointer so that it can be
// handed to SetWindowCallback.
struct Owner {
  int32_t calls = 0;
  static void Count(void* owner) { ++static_cast<Owner*>(owner)->calls; }
};

// Slot 1 starts with officer 12 and the other slots empty, while the player's record has officer
// 77. A store therefore shows as 77 turning up in a slot.
class ChronologyCtrlTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    // The progress data may already exist from an earlier test, so it is allocated only when there
    // is none.
    if (GetGameProgressData() == nullptr) {
      ASSERT_TRUE(AllocateGameProgressData());
    }
    ASSERT_NE(GetRealmPlayerRecord(), nullptr);
    asked_.clear();
    kinds_.clear();
    owners_.clear();
    tutorials_.clear();
    answer_ = 0;
    // The kind is kept here because the callback registration below does not receive it. The
    // pairing holds as long as a question is opened before its callback is registered.
    ui_->openFrameQuestion = [](const char*, int32_t kind, int32_t) {
      kinds_.push_back(kind);
      return true;
    };
    ui_->setFrameMessageCallback = [](void* object, void (*callback)(void*)) {
      asked_.push_back({object, callback, kinds_.empty() ? -1 : kinds_.back()});
    };
    ui_->frameMessageAnswer = [] { return answer_; };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { owners_.push_back(id); };
    realm_->showTutorials = [](int32_t context) {
      tutorials_.push_back(context);
      return true;
    };
    GameProgressCopy& live = GetGameProgressData()->copies[0];
    // An officer of -1 is what makes a slot empty. All blocks are cleared first so that nothing
    // left by another test counts as a stored chronology.
    for (PlayerBlock& block : live.playerBlocks) block.officerD = -1;
    live.playerBlocks[kUsedSlot].officerD = kStoredOfficer;
    PlayerBlock& player = GetRealmPlayerRecord()->player;
    player.officerD = kPlayerOfficer;
    // A second value beside the officer, so that a test can see that the store copies more than
    // the officer's id.
    player.valueD = 5;
    // One entry in the player's own chronology.
    player.listAFirst[0] = 1;
    // The player's record must be filled before this call: the display's list is expected to count
    // its one entry with nothing but SetUp done.
    ctrl_.SetUp();
    SetWindowCallback(&ctrl_, &owner_, &Owner::Count);
  }
  void TearDown() override {
    ctrl_.TearDown();
    EditWorkFixture::TearDown();
  }
  // Closes the newest question with `answer`.
  static void Answer(int32_t answer) {
    // A fatal assert in a helper leaves only the helper, so the calling test still goes on to its
    // own checks.
    ASSERT_FALSE(asked_.empty());
    answer_ = answer;
    // Copied out of the vector, since the callback may ask again, and the push could move the
    // elements while this one is in use.
    const Asked last = asked_.back();
    last.callback(last.object);
  }
  static int16_t SlotOfficer(int32_t slot) { return GetGameProgressData()->copies[0].playerBlocks[slot].officerD; }
  // The keep question answered yes: the slot list has the pad.
  void OpenSlotList() {
    ctrl_.OnChronologyDecided(kDecide);
    Answer(kYes);
    ASSERT_EQ(ctrl_.inputChild, &ctrl_.slotList);
  }
  void MoveToSlot(int32_t slot) {
    // Steps down once per slot from slot 0, so this fits only a list that has just been opened.
    // The assert catches a cursor that began elsewhere.
    for (int32_t i = 0; i < slot; ++i) ctrl_.slotList.OnDown(false);
    ASSERT_EQ(ctrl_.slotList.GetCurrentItem(), slot);
  }

  static inline std::vector<Asked> asked_;
  static inline std::vector<int32_t> kinds_;
  static inline std::vector<int32_t> owners_;
  static inline std::vector<int32_t> tutorials_;
  static inline int32_t answer_ = 0;
  // Declared before the control: members are destroyed in reverse order, so the control goes
  // first, while the replaced services are still there.
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
  Owner owner_;
  CDominyChronologyCtrlWindow ctrl_;
};

TEST_F(ChronologyCtrlTest, SetUpGivesTheDisplayThePadAndPlacesTheFourSlots) {
  EXPECT_TRUE(ctrl_.IsChild(&ctrl_.display));
  EXPECT_TRUE(ctrl_.IsChild(&ctrl_.slotList));
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.display);
  EXPECT_FLOAT_EQ(ctrl_.slotList.x, kChronologySlotListX);
  EXPECT_FLOAT_EQ(ctrl_.slotList.y, kChronologySlotListY);
  EXPECT_EQ(ctrl_.slotList.Data()->count, kChronologySlotCount);
  EXPECT_FALSE(IsChronologySlotInUse(0));
  EXPECT_TRUE(IsChronologySlotInUse(kUsedSlot));
  // The slot count and -1 lie just outside the range 0 to count - 1, and both are answered as not
  // in use.
  EXPECT_FALSE(IsChronologySlotInUse(kChronologySlotCount));
  EXPECT_FALSE(IsChronologySlotInUse(-1));
}

TEST_F(ChronologyCtrlTest, TheDisplayShowsThePlayersOwnChronologyAtItsPlace) {
  EXPECT_EQ(ctrl_.display.listObject.count, 1);
  EXPECT_FLOAT_EQ(ctrl_.display.x, kChronologyDisplayX);
  EXPECT_FLOAT_EQ(ctrl_.display.y, kChronologyDisplayY);
  // Setting up does not claim the help line; the display names itself as its owner once it is
  // activated.
  EXPECT_TRUE(owners_.empty());
  ctrl_.display.Activate(0);
  EXPECT_EQ(owners_, (std::vector<int32_t>{kChronologyDisplayMessage}));
}

TEST_F(ChronologyCtrlTest, StartOpensTheDisplayOnceAndShowsTheChronologyTutorials) {
  ctrl_.Start();
  EXPECT_TRUE(ctrl_.display.IsShown());
  // A second start leaves the display open but shows the tutorials again, which is why two
  // contexts are expected.
  ctrl_.Start();
  EXPECT_TRUE(ctrl_.display.IsShown());
  EXPECT_EQ(tutorials_, (std::vector<int32_t>{kChronologyTutorialContext, kChronologyTutorialContext}));
}

TEST_F(ChronologyCtrlTest, OnlyADecideOnTheDisplayAsksToKeepTheChronology) {
  // Cancel is among these events, so backing out of the display asks nothing.
  for (int32_t event : {0, kCancel, 13, 14}) ctrl_.OnChronologyDecided(event);
  EXPECT_TRUE(asked_.empty());
  ctrl_.OnChronologyDecided(kDecide);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_.back().object, &ctrl_);
  EXPECT_EQ(asked_.back().kind, 1) << "a yes/no question";
}

TEST_F(ChronologyCtrlTest, NoToKeepingEndsTheScreenWithoutTheSlotList) {
  ctrl_.Start();
  // Drops what the start recorded, so that the check below sees only what the answer added.
  owners_.clear();
  ctrl_.OnChronologyDecided(kDecide);
  Answer(kNo);
  EXPECT_EQ(owner_.calls, 1);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.display);
  EXPECT_TRUE(owners_.empty()) << "no slot list help";
  for (int32_t slot = 0; slot < kChronologySlotCount; ++slot) EXPECT_NE(SlotOfficer(slot), kPlayerOfficer) << slot;
}

TEST_F(ChronologyCtrlTest, YesToKeepingHandsThePadToTheSlotList) {
  ctrl_.Start();
  owners_.clear();
  OpenSlotList();
  EXPECT_EQ(owner_.calls, 0);
  EXPECT_EQ(owners_, (std::vector<int32_t>{kChronologySlotListMessage}));
  EXPECT_TRUE(ctrl_.slotList.IsShown());
}

TEST_F(ChronologyCtrlTest, AnAnswerOtherThanYesOrNoLeavesTheDisplay) {
  ctrl_.OnChronologyDecided(kDecide);
  // 0 is neither yes (2) nor no (3): the screen does not end and the display keeps the pad.
  Answer(0);
  EXPECT_EQ(owner_.calls, 0);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.display);
}

TEST_F(ChronologyCtrlTest, AnEmptySlotStoresAtOnceAndEnds) {
  OpenSlotList();
  // The keep question is still in the vector after OpenSlotList and would be taken for a question
  // about the slot.
  asked_.clear();
  ctrl_.OnChronologySlotChosen(kDecide);
  EXPECT_TRUE(asked_.empty()) << "no question for an empty slot";
  // The cursor was not moved, so the choice falls on slot 0, which SetUp left empty.
  EXPECT_EQ(SlotOfficer(0), kPlayerOfficer);
  EXPECT_EQ(GetGameProgressData()->copies[0].playerBlocks[0].valueD, 5);
  EXPECT_EQ(owner_.calls, 1);
}

TEST_F(ChronologyCtrlTest, AUsedSlotIsOverwrittenOnlyAfterAYes) {
  OpenSlotList();
  MoveToSlot(kUsedSlot);
  asked_.clear();
  ctrl_.OnChronologySlotChosen(kDecide);
  ASSERT_EQ(asked_.size(), 1u);
  Answer(kNo);
  EXPECT_EQ(SlotOfficer(kUsedSlot), kStoredOfficer);
  EXPECT_EQ(owner_.calls, 0);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.slotList) << "the list stays";
  // The no left the pad with the list, so the same slot can be chosen again. The vector was not
  // cleared, hence the count of 2 for the second question.
  ctrl_.OnChronologySlotChosen(kDecide);
  ASSERT_EQ(asked_.size(), 2u);
  Answer(kYes);
  EXPECT_EQ(SlotOfficer(kUsedSlot), kPlayerOfficer);
  EXPECT_EQ(owner_.calls, 1);
}

TEST_F(ChronologyCtrlTest, LeavingTheSlotListAsksBeforeDroppingTheChronology) {
  OpenSlotList();
  asked_.clear();
  ctrl_.OnChronologySlotChosen(kCancel);
  ASSERT_EQ(asked_.size(), 1u);
  Answer(kNo);
  EXPECT_EQ(owner_.calls, 0);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.slotList);
  ctrl_.OnChronologySlotChosen(kCancel);
  ASSERT_EQ(asked_.size(), 2u);
  // This question is about dropping the chronology, so yes ends the screen with nothing stored,
  // the reverse of yes to the keep question.
  Answer(kYes);
  EXPECT_EQ(owner_.calls, 1);
  for (int32_t slot = 0; slot < kChronologySlotCount; ++slot) EXPECT_NE(SlotOfficer(slot), kPlayerOfficer) << slot;
}

// A screen that cannot ask registers no answer: nothing is stored and the
// screen does not end behind the player's back.
TEST_F(ChronologyCtrlTest, AQuestionThatCannotOpenLeavesEverythingAsItWas) {
  ui_->openFrameQuestion = [](const char*, int32_t, int32_t) { return false; };
  ctrl_.OnChronologyDecided(kDecide);
  // Sent although the pad never left the display, so that the question asked on leaving the list
  // is refused as well.
  ctrl_.OnChronologySlotChosen(kCancel);
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(owner_.calls, 0);
}

// On the chronology screen each way out of the control finishes the screen.
TEST_F(ChronologyCtrlTest, TheScreenFinishesWhenTheControlEnds) {
  // The frame's start puts its entry into the screen guide, so the guide has to exist before it.
  ASSERT_TRUE(CreateScreenGuide());
  CDominyChronologyFrame frame;
  frame.OnSetUp();
  frame.OnStart();
  EXPECT_TRUE(frame.control.display.IsShown());
  EXPECT_EQ(GetScreenGuide()->entry, kChronologyGuideEntry);
  EXPECT_NE(GetScreenGuide()->state, kUiHidden);
  DestroyScreenGuide();
  EXPECT_EQ(tutorials_, (std::vector<int32_t>{kChronologyTutorialContext}));
  asked_.clear();
  // The frame has a control of its own beside the fixture's; both record into the same static
  // vectors, so Answer works for either.
  frame.control.OnChronologyDecided(kDecide);
  // Asking alone does not finish the screen; the answer below does.
  EXPECT_NE(frame.state, kSimpleFrameFinishing);
  Answer(kNo);
  EXPECT_EQ(frame.state, kSimpleFrameFinishing);
  frame.OnTearDown();
}

}  // namespace chronology_ctrl_test
