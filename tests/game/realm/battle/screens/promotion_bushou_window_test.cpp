// The promotion window: the candidate set, the list of allies with their
// candidate marks and colours, and the officer that the cursor and the
// open make the one to promote.

#include "game/realm/battle/screens/promotion_bushou_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "tests/support/pad_press.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// Checks a window that pairs a list of the player's allies with a panel for the officer to
// promote. The helper puts an officer into service by writing the index, person, state, influence
// and position that the list is built from. Opening fills the list and takes the officer under the
// cursor; cursor moves and event codes pass through PromotionInput, which updates the officer and
// panel or calls the owner. Candidate marks live in a set shared by the whole program, separate
// from the list, and a line looks them up when it draws.
void Serve(int32_t officer, int32_t influence, int32_t position) {
  OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  record->index = officer;
  SetRootOfficerPerson(officer, officer);
  record->live.state = 1;
  record->live.influence = static_cast<int8_t>(influence);
  SetOfficerPosition(officer, position);
}

class PromotionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game state is created after the heap is known to be good, and the pad block after that,
    // since the window reads the pad during its steps.
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    // Marks left by another test would show up here, so the shared set is emptied on both sides of
    // each test.
    PromotionCandidates().reset();
    // The player (officer 5, position 1) and two allies; officer 11 serves
    // another influence.
    Serve(5, 3, 1);
    Serve(9, 3, 5);
    Serve(2, 3, 2);
    Serve(11, 4, 1);
    GetRealmPlayerRecord()->playerOfficer = 5;
    window.SetUp();
    window.acceptListener = WindowHandler{&decided, [](void* n) { ++*static_cast<int32_t*>(n); }};
  }
  void TearDown() override {
    PromotionCandidates().reset();
    DestroyPadStateBlock();
    ReleaseGameState();
  }
  // Copies the first count entries of the list's sequence, which is the order the lines appear in.
  std::vector<int32_t> Listed() const {
    const CUiListBase* data = window.list.Data();
    return std::vector<int32_t>(data->sequence, data->sequence + data->count);
  }

  // Declared before the window so that it is destroyed after it, and after TearDown has released
  // the game state.
  ScopedProgramHeap heap_{8u << 20};
  CDominyPromotionBushouWindow window;
  int32_t decided = 0;
};

TEST(PromotionCandidatesTest, OnlyOfficersCanBeCandidates) {
  PromotionCandidates().reset();
  SetPromotionCandidate(7, true);
  SetPromotionCandidate(2103, true);
  SetPromotionCandidate(-1, true);
  EXPECT_TRUE(IsPromotionCandidate(7));
  EXPECT_FALSE(IsPromotionCandidate(8));
  EXPECT_FALSE(IsPromotionCandidate(2103));
  EXPECT_FALSE(IsPromotionCandidate(-1));
  // The count shows that the two refused ids left no entry behind: of three calls just 7 was
  // stored.
  EXPECT_EQ(PromotionCandidates().count(), 1u);
  SetPromotionCandidate(7, false);
  EXPECT_FALSE(IsPromotionCandidate(7));
}

TEST_F(PromotionWindowTest, OpeningListsTheAlliesAndTakesTheOfficerUnderTheCursor) {
  EXPECT_FLOAT_EQ(window.list.x, kPromotionListX);
  EXPECT_FLOAT_EQ(window.list.y, kPromotionListY);
  EXPECT_FLOAT_EQ(window.panel.x, kPromotionPanelX);
  EXPECT_FLOAT_EQ(window.panel.y, kPromotionPanelY);
  EXPECT_EQ(window.inputChild, &window.list);
  window.Open(1, 0, 0);
  // The expected order agrees with positions 1, 2 and 5; it is neither the order of ids (2, 5, 9)
  // nor the order of service (5, 9, 2). Officer 11 has position 1 too but is left out because of
  // its influence.
  EXPECT_EQ(Listed(), (std::vector<int32_t>{5, 2, 9}));
  EXPECT_TRUE(window.list.IsShown());
  EXPECT_TRUE(window.panel.IsShown());
  EXPECT_EQ(window.promoteOfficer, 5);
  EXPECT_EQ(window.panel.officer, 5);
  // A cursor move through the pad takes the next officer.
  RunWithPad0Pressed(window, kPadDown);
  for (int32_t t = 0; t < 16; ++t) RunWithPad0Pressed(window, 0);
  EXPECT_EQ(window.promoteOfficer, 2);
  EXPECT_EQ(window.panel.officer, 2);
  window.Open(0, 0, 0);
  EXPECT_EQ(window.list.showPart.kind, kTransitionFadeOut);
  EXPECT_EQ(window.panel.showPart.kind, kTransitionFadeOut);
}

TEST_F(PromotionWindowTest, DecideAndCancelGoToTheOwnerOtherCodesOnlyFollowTheCursor) {
  window.Open(1, 0, 0);
  for (int32_t code : {0, 3, 5, 6, 12, 17}) CDominyPromotionBushouWindow::PromotionInput(&window, code);
  EXPECT_EQ(decided, 0);
  // Codes 1 and 2 both reach the owner through the one accept listener, which is why the count is
  // 2.
  CDominyPromotionBushouWindow::PromotionInput(&window, 1);
  CDominyPromotionBushouWindow::PromotionInput(&window, 2);
  EXPECT_EQ(decided, 2);
  CDominyPromotionBushouWindow::PromotionInput(nullptr, 1);
  EXPECT_EQ(decided, 2);
}

TEST_F(PromotionWindowTest, AnEmptyListLeavesTheOfficerToPromoteAsItWas) {
  // Without a player officer there is no influence to gather allies from, so the list stays empty.
  GetRealmPlayerRecord()->playerOfficer = -1;
  window.promoteOfficer = -1;
  window.Open(1, 0, 0);
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(window.promoteOfficer, -1);
  // A cursor code on an empty list must not read an entry; the officer to promote keeps its -1.
  CDominyPromotionBushouWindow::PromotionInput(&window, 14);
  EXPECT_EQ(window.promoteOfficer, -1);
}

TEST_F(PromotionWindowTest, ALineMarksCandidatesAndColoursMarkedAndDisabledLines) {
  SetPromotionCandidate(9, true);
  CUiLineDominyBushouPromotion line;
  struct Case {
    int32_t officer;
    bool marked;
    bool disabled;
    int32_t colour;
    bool mark;
  } const cases[] = {
      {9, false, false, 0, true},
      {2, false, false, 0, false},
      {2, false, true, 4, false},
      {2, true, true, 5, false},
      {9, true, false, 5, true},
  };
  for (const Case& c : cases) {
    line.item = static_cast<BUSHOU_ID>(c.officer);
    line.marked = c.marked;
    line.disabled = c.disabled;
    line.Draw();
    EXPECT_EQ(line.colour, c.colour) << c.officer << " " << c.marked << " " << c.disabled;
    EXPECT_EQ(!line.prims.candidateMark.IsHidden(), c.mark) << c.officer;
  }
  // No officer: nothing is laid out.
  line.colour = -7;
  line.item = static_cast<BUSHOU_ID>(2103);
  line.Draw();
  EXPECT_EQ(line.colour, -7);
}

TEST_F(PromotionWindowTest, TearDownTakesBothWindowsOut) {
  window.TearDown();
  EXPECT_FALSE(window.IsChild(&window.list));
  EXPECT_FALSE(window.IsChild(&window.panel));
  EXPECT_EQ(window.inputChild, nullptr);
}

}  // namespace
