// The gallery chronology: the four chronicle records listed, the display
// following the record under the cursor while the record list has the pad,
// decide and cancel moving the pad between the lists, and cancel on the
// record list ending the sub-screen.

#include "game/modes/gallery/screens/gallery_chronology_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/app/frame.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/player_block.h"
#include "game/modes/gallery/screens/gallery_frame.h"
#include "tests/game/modes/gallery/screens/gallery_world.h"

namespace {

// Drives the chronology window without any pad input: a test moves a list cursor, sends an event
// code to the window's event function, then reads back what changed. The fixture writes known
// records into the progress data before the window links its children and opens, so the entry
// count of the display tells which record is shown: one for record 0, three for record 1, none for
// record 2. Focus and message owner are read from the running frame, and the end of the sub-screen
// from a probe set as window callback.
constexpr int32_t kListDecide = 1;
constexpr int32_t kListCancel = 2;
// Sent after a cursor move in either direction, also after OnUp. Moving the cursor and telling the
// window about it are two separate steps.
constexpr int32_t kListDown = 14;

class GalleryChronologyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocateGameProgressData());
    GameProgressCopy& live = GetGameProgressData()->copies[0];
    // Record 0: one entry; record 1: three; records 2 and 3 not in use.
    for (PlayerBlock& block : live.playerBlocks) block.officerD = -1;
    // An officerD other than -1 is what makes a record count as in use.
    live.playerBlocks[0].officerD = 12;
    live.playerBlocks[0].listAFirst[0] = 1;
    live.playerBlocks[1].officerD = 900;
    // Stores 1, 2 and 3, so none of the three entries is zero.
    for (int32_t i = 0; i < 3; ++i) live.playerBlocks[1].listAFirst[i] = static_cast<uint16_t>(i + 1);
    frame_ = std::make_unique<CGalleryFrame>();
    // The frame runs before the window opens, because the tests read the focus window and the
    // message owner from it.
    world_.Run(frame_.get());
    win_->LinkChildren();
    // The probe is connected before Open, so an end signalled from then on is counted.
    SetWindowCallback(win_.get(), &probe_, &EndProbe::Callback);
    win_->Open(true);
  }
  void TearDown() override {
    // The window is torn down while the progress data its lists were built from still exists.
    win_->TearDown();
    ReleaseGameProgressData();
  }
  int32_t Shown() const { return win_->display.listObject.count; }

  // Members are destroyed in reverse order, so the window goes before the frame and the frame
  // before the world that ran it.
  GalleryWorld world_;
  std::unique_ptr<CGalleryFrame> frame_;
  std::unique_ptr<CGalleryChronologyWin> win_ = std::make_unique<CGalleryChronologyWin>();
  EndProbe probe_;
};

TEST_F(GalleryChronologyTest, AllFourRecordsAreListedAndOnlyOfficersCountAsInUse) {
  EXPECT_EQ(win_->recordList.Data()->count, kGalleryChronicleCount);
  EXPECT_EQ(win_->guideRow, 187);
  EXPECT_EQ(GetCurFrameMessageOwner(), kGalleryChronologyListMessage);
  EXPECT_TRUE(HasPlayerBlockOfficerD(GetGalleryChronicle(0)));
  EXPECT_TRUE(HasPlayerBlockOfficerD(GetGalleryChronicle(1)));
  EXPECT_FALSE(HasPlayerBlockOfficerD(GetGalleryChronicle(2)));
  // Records are 0 to 3, so 4 and -1 are the first indices outside on either side.
  EXPECT_EQ(GetGalleryChronicle(4), nullptr);
  EXPECT_EQ(GetGalleryChronicle(-1), nullptr);
  EXPECT_EQ(Shown(), 1) << "the display starts on record 0";
}

TEST_F(GalleryChronologyTest, TheRecordListOpensWithItsCursorShown) {
  EXPECT_FALSE(IsListViewPassiveKind(win_->recordList.showPart.kind));
  OnGalleryChronologyEvent(win_.get(), kListDecide);
  // Compares with >= because the kinds are ordered: anything from the first closing kind on means
  // the cursor is on its way out.
  EXPECT_GE(win_->recordList.showPart.kind, kTransitionFirstClosing);
  OnGalleryChronologyEvent(win_.get(), kListCancel);
  EXPECT_FALSE(IsListViewPassiveKind(win_->recordList.showPart.kind));
}

TEST_F(GalleryChronologyTest, TheDisplayFollowsTheCursorOnlyWhileTheRecordListHasThePad) {
  // The cursor goes from record 0 to record 1, and the event after it rebuilds the display: 1
  // entry becomes 3.
  ASSERT_TRUE(win_->recordList.OnDown(false));
  OnGalleryChronologyEvent(win_.get(), kListDown);
  EXPECT_EQ(Shown(), 3);

  OnGalleryChronologyEvent(win_.get(), kListDecide);
  ASSERT_EQ(win_->displayOpen, 1);
  // Puts the record cursor back on record 0 while the display has the pad. Had the next event
  // rebuilt the display, the count would fall from 3 to 1.
  ASSERT_TRUE(win_->recordList.OnUp(false));
  OnGalleryChronologyEvent(win_.get(), kListDown);
  EXPECT_EQ(Shown(), 3) << "a scroll inside the display rebuilds nothing";
}

TEST_F(GalleryChronologyTest, DecideAndCancelMoveThePadBetweenTheListsAndCancelEnds) {
  OnGalleryChronologyEvent(win_.get(), kListDecide);
  EXPECT_EQ(win_->displayOpen, 1);
  EXPECT_EQ(frame_->focusWindow, &win_->display);
  EXPECT_EQ(GetCurFrameMessageOwner(), kGalleryChronologyDisplayMessage);
  OnGalleryChronologyEvent(win_.get(), kListDecide);
  EXPECT_EQ(win_->displayOpen, 1) << "decide on the display does nothing";

  // The same code means two things depending on displayOpen: at 1 it hands the pad back to the
  // record list, at 0 it ends the sub-screen. Hence the probe still reads 0 here and 1 after the
  // second cancel.
  OnGalleryChronologyEvent(win_.get(), kListCancel);
  EXPECT_EQ(win_->displayOpen, 0);
  EXPECT_EQ(frame_->focusWindow, &win_->recordList);
  EXPECT_EQ(GetCurFrameMessageOwner(), kGalleryChronologyListMessage);
  EXPECT_EQ(probe_.ends, 0);

  OnGalleryChronologyEvent(win_.get(), kListCancel);
  EXPECT_EQ(probe_.ends, 1);
}

TEST_F(GalleryChronologyTest, ARecordNotInUseCanStillBeDecided) {
  // Both moves happen before a single event, so the display goes straight from record 0 to record
  // 2.
  for (int32_t i = 0; i < 2; ++i) ASSERT_TRUE(win_->recordList.OnDown(false));
  OnGalleryChronologyEvent(win_.get(), kListDown);
  EXPECT_EQ(win_->recordList.GetCurrentItem(), 2);
  EXPECT_EQ(Shown(), 0);
  OnGalleryChronologyEvent(win_.get(), kListDecide);
  EXPECT_EQ(win_->displayOpen, 1);
}

TEST_F(GalleryChronologyTest, TheGalleryDisplayAcceptsCancelWhereTheRealmsIgnoresIt) {
  EXPECT_TRUE(win_->display.OnCancel());
  CDominyChronologyDispWindow& realm = win_->display;
  // The qualified name bypasses virtual dispatch, so the base class answer is checked on the very
  // object that has just accepted cancel.
  EXPECT_FALSE(realm.CDominyChronologyDispWindow::OnCancel());
  EXPECT_FALSE(realm.IsDecideRefused());
}

// The three chronology displays' answers: the realm's takes decide and
// ignores cancel, the gallery's takes both, the loading screen's neither.
TEST(ChronologyDisplays, EachDisplayAnswersDecideAndCancelItsWay) {
  auto realm = std::make_unique<CDominyChronologyDispWindow>();
  auto gallery = std::make_unique<CGalleryChronologyDispWindow>();
  auto loading = std::make_unique<CLoadingChronologyDispWindow>();
  // Holds base pointers so that one loop reaches each class's own override; the unique pointers
  // above keep the ownership.
  struct Case {
    const char* name;
    CDominyWindowBase* window;
    bool decide, cancel;
  };
  const Case cases[] = {
      {"realm", realm.get(), true, false},
      {"gallery", gallery.get(), true, true},
      {"loading", loading.get(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.window->IsDecideRefused()) << "not even on an empty list";
    EXPECT_EQ(c.window->OnDecide(), c.decide);
    EXPECT_EQ(c.window->OnCancel(), c.cancel);
  }
}

}  // namespace
