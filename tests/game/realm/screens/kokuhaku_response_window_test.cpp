// The confession answer's window: the officers it lists, the profile and
// face kept on the cursor officer, the question and its answers (with the
// focus given back after a refusal), the cancel, and the list line.

#include "game/realm/screens/kokuhaku_response_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_list_predicates.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/idle_frame.h"
#include "tests/game/realm/screens/command_draw_world.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stepped_text_colours.h"

namespace command_world::kokuhaku_window_test {

// Drives the confession answer's window by calling its list and answer handlers directly instead
// of going through the pad. The fixture sets up a player officer and four others, and Confessed
// writes which of them are in the realm player's list. That has to happen before OpenWindow, which
// sets the window up, attaches a counting listener and opens it. UseFrame is a separate step
// because some tests need the window to run without a current frame. Results are read from the
// window's finished and accepted flags, its child windows and the focus slot.
class KokuhakuWindow : public CommandDrawWorld {
 protected:
  // gtest constructs the fixture before it calls SetUp, so the row is already in place when the
  // base class's SetUp runs.
  KokuhakuWindow() { systemRows_[kKokuhakuConfirmText] = "answer %s?"; }
  void SetUp() override {
    CommandDrawWorld::SetUp();
    // The window and the tests then look at the same focus slot, the one of the current frame.
    ui_->currentFocusSlot = &GetCurrentFrameFocusSlot;
    Officer(kPlayer, kHome, 4, 2);
    SetPlayerOfficer(kPlayer);
    for (const int32_t officer : {7, 21, 30, 44}) Officer(officer, kOther, 5, 3);
  }
  // The realm player's confession list, -1 past the given officers.
  static void Confessed(const std::vector<int16_t>& officers) {
    RealmPlayerRecord* record = GetRealmPlayerRecord();
    // Every slot is written, so nothing from an earlier call remains; officers beyond the list's
    // size are dropped.
    for (int32_t i = 0; i < kRealmOfficerListSize; ++i) {
      record->officerList[i] = i < static_cast<int32_t>(officers.size()) ? officers[i] : int16_t{-1};
    }
  }
  static std::vector<int32_t> Listed(const CDominyKokuhakuResponseCtrlWindow& window) {
    const CUiListBase* data = window.list.Data();
    // Copies the entries in display order, so comparisons check the order as well as the members.
    return std::vector<int32_t>(data->sequence, data->sequence + data->count);
  }
  void OpenWindow() {
    window_.SetUp();
    SetWindowCallback(&window_, &listenerCalls_, [](void* calls) { ++*static_cast<int32_t*>(calls); });
    window_.Open(1, 0, 0);
  }
  void UseFrame() { GetGameSystem()->currentFrame.store(&screen_); }

  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  IdleFrame screen_;
  CDominyKokuhakuResponseCtrlWindow window_;
  int32_t listenerCalls_ = 0;
};

TEST_F(KokuhakuWindow, OnlyTheConfessedOfficersPass) {
  Confessed({30, 7});
  struct Case {
    int32_t officer;
    bool passes;
  };
  // Officer 21 exists but did not confess. The value -1 equals the unused slots after 30 and 7, so
  // a plain search of the list would wrongly accept it. 2103 is not an officer number.
  for (const Case& c : {Case{30, true}, Case{7, true}, Case{21, false}, Case{-1, false}, Case{2103, false}}) {
    EXPECT_EQ(UiFilteringFunc::IsKokuhakuBushou(c.officer, 0), c.passes) << c.officer;
  }
  Confessed({});
  EXPECT_FALSE(UiFilteringFunc::IsKokuhakuBushou(-1, 0)) << "an empty entry names nobody";
}

TEST_F(KokuhakuWindow, OpeningListsTheConfessedAndShowsTheFirst) {
  // Stored in another order than the one expected below, so a window that copied the record as it
  // stands would fail.
  Confessed({44, 7, 30});
  UseFrame();
  OpenWindow();
  EXPECT_EQ(GetCurFrameMessageOwner(), kKokuhakuHelpOwner);
  EXPECT_EQ(Listed(window_), (std::vector<int32_t>{7, 30, 44})) << "in officer order, no sort key";
  EXPECT_EQ(window_.inputChild, &window_.list);
  EXPECT_TRUE(window_.list.IsShown());
  EXPECT_TRUE(window_.profile.IsShown());
  EXPECT_TRUE(window_.face.IsShown());
  EXPECT_EQ(window_.profile.officer, 7);
  EXPECT_EQ(window_.face.faceOfficer, 7);
  EXPECT_EQ(window_.finished, 0);
  EXPECT_EQ(window_.accepted, 0);

  // A cursor move updates both at once.
  window_.list.OnDown(false);
  // Code 14 reports a cursor move: profile and face take the list's current officer, now the
  // second row, 30.
  window_.OnResponseListCode(14);
  EXPECT_EQ(window_.profile.officer, 30);
  EXPECT_EQ(window_.face.faceOfficer, 30);

  window_.Open(0, 0, 0);
  // These are transition kinds, one for each part; the 14 here is unrelated to the list code 14
  // above.
  EXPECT_EQ(window_.list.showPart.kind, 14);
  EXPECT_EQ(window_.profile.showPart.kind, 15);
  EXPECT_EQ(window_.face.showPart.kind, 13);
}

TEST_F(KokuhakuWindow, AnEmptyListKeepsTheProfileAndShowsNoFace) {
  Confessed({});
  // Set before opening, so that a profile left alone can be told from one that was cleared. The
  // face does take the -1.
  window_.profile.SetOfficer(21);
  OpenWindow();
  EXPECT_EQ(window_.CurrentOfficer(), -1);
  EXPECT_EQ(window_.profile.officer, 21);
  EXPECT_EQ(window_.face.faceOfficer, -1);
}

TEST_F(KokuhakuWindow, DecidingAsksAndOnlyTheYesFinishesAccepted) {
  Confessed({30});
  OpenWindow();
  window_.OnResponseListCode(1);
  EXPECT_EQ(window_.finished, 0) << "no frame: a decide does nothing";

  UseFrame();
  // The window must hold the focus first, otherwise the empty slot after the decide would prove
  // nothing.
  window_.SetFocusWindow(true);
  window_.OnResponseListCode(1);
  EXPECT_EQ(MessageText(), "answer " + Name(30) + "?");
  EXPECT_EQ(*GetCurrentFrameFocusSlot(), nullptr) << "the question holds the pad";

  // An answer other than yes leaves both flags at 0 and hands the focus back, so the player can
  // choose again.
  window_.AnswerConfirmation(3);
  EXPECT_EQ(window_.finished, 0);
  EXPECT_EQ(window_.accepted, 0);
  EXPECT_EQ(*GetCurrentFrameFocusSlot(), &window_) << "the list is the player's again";

  window_.AnswerConfirmation(kKokuhakuAnswerYes);
  EXPECT_EQ(window_.finished, 1);
  EXPECT_EQ(window_.accepted, 1);
  // The chosen officer can still be read after the window has finished.
  EXPECT_EQ(window_.CurrentOfficer(), 30);
  EXPECT_EQ(listenerCalls_, 0) << "the listener hears only the cancel";
}

TEST_F(KokuhakuWindow, CancelCallsTheListenerAndFinishesWithoutAnAnswer) {
  Confessed({30});
  OpenWindow();
  window_.OnResponseListCode(2);
  EXPECT_EQ(listenerCalls_, 1);
  // Finished is 1 after a cancel just as after a yes; only accepted tells the two apart.
  EXPECT_EQ(window_.finished, 1);
  EXPECT_EQ(window_.accepted, 0);
  // Codes the window does not know change nothing.
  window_.finished = 0;
  window_.OnResponseListCode(7);
  EXPECT_EQ(window_.finished, 0);
  EXPECT_EQ(listenerCalls_, 1);
}

TEST_F(KokuhakuWindow, TheLineDrawsNameAndPositionAsOneRange) {
  CUiLineKokuhakuResponse line;
  line.item = static_cast<BUSHOU_ID>(21);
  line.x = 10.0f;
  line.y = 20.0f;
  // The count before the draw is also the index of the entry the draw adds.
  const int32_t before = Get2DDrawListCount();
  line.Draw();
  // Three primitives, the name and two sprites, go in as one entry that starts at the name.
  ASSERT_EQ(Get2DDrawListCount(), before + 1);
  EXPECT_EQ(Get2DDrawEntry(before)->first, &line.prims.name);
  ASSERT_NE(line.prims.name.string, nullptr);
  EXPECT_EQ(std::string(line.prims.name.string), Name(21));
  EXPECT_FALSE(line.prims.positionIcon.IsHidden());
  // The range is walked by the primitives' sizes: no gap between them.
  EXPECT_EQ(sizeof(KokuhakuLinePrims), sizeof(CPrimFont) + 2 * sizeof(CPrimSprt));

  // The same line is drawn again with the position raised from 5 to 10, so the icon's visibility
  // has to be worked out anew at each draw.
  Officer(21, kOther, 10, 3);
  line.Draw();
  EXPECT_TRUE(line.prims.positionIcon.IsHidden()) << "no icon past position 9";

  for (const int32_t outside : {-1, 2103}) {
    line.item = static_cast<BUSHOU_ID>(outside);
    // Taken anew for each value, after the earlier draws have already filled the list.
    const int32_t count = Get2DDrawListCount();
    line.Draw();
    EXPECT_EQ(Get2DDrawListCount(), count) << outside;
  }
}

// The name is grey on a refused line whatever the cursor, else the
// cursor line's colour or the others'.
TEST_F(KokuhakuWindow, TheLinesNameColourFollowsItsState) {
  ui_->textColours = &SteppedTextColours;
  struct Case {
    bool disabled;
    bool cursor;
    int32_t colour;
  };
  for (const Case& c : {Case{false, false, 4}, Case{false, true, 0}, Case{true, true, 5}, Case{true, false, 5}}) {
    CUiLineKokuhakuResponse line;
    line.item = static_cast<BUSHOU_ID>(7);
    line.disabled = c.disabled;
    line.cursor = c.cursor;
    line.Draw();
    // Without a glyph, quads[0] would hold no colour worth comparing.
    ASSERT_GT(line.prims.name.count, 0);
    EXPECT_EQ(line.prims.name.quads[0].colour.r, GetTextColourEntry(c.colour).r) << c.disabled << c.cursor;
  }
}

}  // namespace command_world::kokuhaku_window_test
