// The gallery's main window, its sub-screen base, its request block and
// its screen: which menu item opens what and posts which achievement, how
// a sub-screen's end brings the menu back or ends the screen, and how a
// rebuilt screen reopens the sub-screen a played request came from.

#include "game/modes/gallery/screens/gallery_main_win.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>

#include "engine/core/memory/program_heap.h"
#include "game/app/edit_table.h"
#include "game/app/mode_services.h"
#include "game/app/save_requests.h"
#include "game/app/scene_menu_model.h"
#include "game/data/save/save_services.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/gallery_event_table.h"
#include "game/data/state/game_progress_data.h"
#include "game/modes/gallery/screens/gallery_event_cast.h"
#include "game/modes/gallery/screens/gallery_frame.h"
#include "game/modes/gallery/screens/gallery_request.h"
#include "game/modes/gallery/screens/gallery_screens.h"
#include "game/modes/gallery/screens/gallery_tables.h"
#include "game/ui/shared_ui_records.h"
#include "tests/game/modes/gallery/screens/gallery_world.h"
#include "tests/support/scoped_services.h"

namespace {

// Drives the gallery's request block, window base, main window and frame, with probe screens in
// the sub-screen slots. In the main window tests a decide event opens a probe, the probe's end
// event either brings the menu back or starts the fade-out, and the frame's Update turns a
// finished fade into a result code. The request block is shared state reached through
// GetGalleryRequest, so posting to it changes what opening and ending the window do. The later
// tests cover the save on leaving, the scene data built and released by each visit, and the mode
// services.
uint64_t Bit(int32_t n) { return uint64_t{1} << n; }

// ---------------------------------------------------------- the request ---

TEST(GalleryRequestTest, CreationClearsTheWordsAndKeepsOneBlock) {
  GalleryWorld world;
  GalleryRequest* request = CreateGalleryRequest();
  ASSERT_NE(request, nullptr);
  for (int32_t id : request->sceneIds) EXPECT_EQ(id, -1);
  EXPECT_EQ(request->movieId, -1);
  EXPECT_EQ(request->kind, -1);
  EXPECT_EQ(request->pending, 0);
  // A second create hands back the existing block. The tests below count on this when they pass
  // CreateGalleryRequest() straight to PostGalleryRequest.
  EXPECT_EQ(CreateGalleryRequest(), request);
  EXPECT_FALSE(IsGalleryRequestPending());

  request->casts[0][3] = 77;
  PostGalleryRequest(request, kGalleryRequestEvent);
  EXPECT_TRUE(IsGalleryRequestPending());
  EXPECT_EQ(GetPendingGalleryRequestKind(), kGalleryRequestEvent);
  request->sceneFlag = 1;
  ClearGalleryRequest(request);
  EXPECT_FALSE(IsGalleryRequestPending());
  EXPECT_EQ(request->kind, -1);
  EXPECT_EQ(request->sceneFlag, 0);
  EXPECT_EQ(request->casts[0][3], 77) << "clearing leaves the casts";

  // With no block at all the pending kind reads 0, while a cleared block holds -1. Neither value
  // names a sub-screen to reopen.
  ReleaseGalleryRequest();
  EXPECT_EQ(GetGalleryRequest(), nullptr);
  EXPECT_EQ(GetPendingGalleryRequestKind(), 0);
}

TEST(GalleryRequestTest, CastIdsOutsideTheOfficerRangeArePlayedAsZero) {
  GalleryWorld world;
  GalleryRequest* request = CreateGalleryRequest();
  ASSERT_NE(request, nullptr);
  // The values sit on both edges of the accepted range: 2102 passes and 2103 becomes 0. The -2102
  // shows that an id is not taken by its magnitude, and INT_MIN and INT_MAX that the extremes are
  // handled too.
  const int32_t given[kGalleryRequestCastSize] = {-1, 0, 1, 2102, 2103, INT_MIN, INT_MAX, 850, -2102};
  const int32_t played[kGalleryRequestCastSize] = {0, 0, 1, 2102, 0, 0, 0, 850, 0};
  for (int32_t i = 0; i < kGalleryRequestCastSize; ++i) request->casts[0][i] = given[i];
  request->casts[1][0] = 5;  // only the first scene's cast is read
  int32_t out[kGalleryRequestCastSize];
  CopyGalleryEventCast(request, out);
  for (int32_t i = 0; i < kGalleryRequestCastSize; ++i) EXPECT_EQ(out[i], played[i]) << "cast " << i;
  // A null request still fills the whole output. The array holds 1, 2102 and 850 from the call
  // before, so the zeros can only come from this one.
  CopyGalleryEventCast(nullptr, out);
  for (int32_t id : out) EXPECT_EQ(id, 0);
}

// ------------------------------------------------------- the window base ---

TEST(GallerySubMenuWinTest, OpenAndCloseSlideByTheSlideKind) {
  // The closing motion is the opening one plus one: 0 and 1 for the fade, 2 and 3 for the side, 4
  // and 5 for the plate. An immediate call starts the counter at the full duration, 12 for opening
  // and 8 for closing, so no movement is left to run.
  struct Case {
    int32_t slide;
    bool immediate;
    int32_t openMotion, openCounter, closeMotion, closeCounter;
  };
  const Case cases[] = {
      {kGallerySlideFade, false, 0, 0, 1, 0},
      {kGallerySlideSide, false, 2, 0, 3, 0},
      {kGallerySlidePlate, true, 4, 12, 5, 8},
  };
  for (const Case& c : cases) {
    CGallerySubMenuWin window;
    // The slide kind must be set before Open, which picks the motion from it.
    window.slideKind = c.slide;
    window.Open(c.immediate);
    EXPECT_EQ(window.state, kWindowOpening);
    EXPECT_EQ(window.motion, c.openMotion);
    EXPECT_EQ(window.counter, c.openCounter);
    EXPECT_EQ(window.duration, 12);
    // The window is still opening here, so this also shows that a close does not wait for the
    // opening to finish.
    window.Close(c.immediate);
    EXPECT_EQ(window.state, kWindowClosing);
    EXPECT_EQ(window.motion, c.closeMotion);
    EXPECT_EQ(window.counter, c.closeCounter);
    EXPECT_EQ(window.duration, 8);
  }
}

TEST(GallerySubMenuWinTest, ClosingAgainLeavesTheRunningCloseAlone) {
  CGallerySubMenuWin window;
  window.slideKind = kGallerySlideSide;
  window.Close(false);
  // A counter of 5 marks a close that is under way. An immediate close that took effect would set
  // it to 8, as in the table above, so an unchanged 5 means the second call did nothing.
  window.counter = 5;
  window.Close(true);
  EXPECT_EQ(window.counter, 5);
}

// --------------------------------------------------------- the main window ---

class GalleryMainWinTest : public ::testing::Test {
 protected:
  // The probes go into their slots before LinkChildren, because linking chains the sub-screens and
  // gives each its end callback. The main window's own callback is set last and hands its end to
  // the frame.
  void SetUp() override {
    frame_ = std::make_unique<CGalleryFrame>();
    world_.Run(frame_.get());
    for (int32_t item = 0; item < kGallerySubScreenCount; ++item) win().SetSubScreen(item, &probes_[item]);
    win().LinkChildren();
    SetWindowCallback(&win(), frame_.get(), &OnGalleryMainWinEnd);
  }
  // Members are destroyed in reverse order, the probes first and then the frame that holds the
  // window. The window is therefore torn down here, while the probes it is linked to still exist.
  void TearDown() override { win().TearDown(); }

  CGalleryMainWin& win() { return frame_->mainWin; }
  // Moves the cursor to `item`; false when the menu does not show it.
  bool PointAt(int32_t item) {
    win().menu.SetUp();
    // The cursor is checked before each step, so the first item needs no move. The limit of one
    // step per sub-screen is enough for a full menu and ends the search for an item that is not
    // shown.
    for (int32_t step = 0; step < kGallerySubScreenCount; ++step) {
      if (win().menu.GetCurrentItem() == item) return true;
      win().menu.OnDown(false);
    }
    return false;
  }

  // Declared first, so the world is built before the frame and outlives it.
  GalleryWorld world_;
  std::unique_ptr<CGalleryFrame> frame_;
  ProbeScreen probes_[kGallerySubScreenCount];
};

TEST_F(GalleryMainWinTest, LinkingChainsEverySubScreenWithTheEndCallback) {
  for (ProbeScreen& probe : probes_) {
    EXPECT_TRUE(IsInChain(&win(), &probe));
    EXPECT_EQ(probe.callback, &OnGallerySubScreenEnd);
    EXPECT_EQ(probe.userData, &win());
    EXPECT_EQ(probe.links, 1);
  }
  EXPECT_TRUE(IsInChain(&win(), &win().menu));
  EXPECT_EQ(win().current, nullptr);
}

TEST_F(GalleryMainWinTest, EachItemOpensItsSubScreenAndPostsItsAchievement) {
  // An entry of -1 means the item posts nothing. Item 1 has 12, so after it opens the posted
  // events must equal Bit(12), which is 4096, with no other bit set.
  const int32_t expected[kGallerySubScreenCount] = {-1, 12, 13, -1, 10, 14, -1};
  for (int32_t item = 0; item < kGallerySubScreenCount; ++item) {
    EXPECT_EQ(GalleryItemAchievement(item), expected[item]);
    if (!PointAt(item)) continue;  // an item the menu's own rule leaves out
    // Without this reset the bits of the items opened earlier would still be in the mask, and the
    // exact comparison below would fail.
    ResetAchievementProgressBlock();
    OpenGalleryMainWin(&win());
    OnGalleryMenuDecide(&win(), 1);
    EXPECT_EQ(win().current, &probes_[item]) << "item " << item;
    EXPECT_EQ(probes_[item].opens, 1);
    EXPECT_EQ(probes_[item].state, kWindowOpening);
    EXPECT_EQ(frame_->focusWindow, &probes_[item]);
    EXPECT_EQ(win().state, kWindowClosing);
    EXPECT_EQ(world_.Events(), expected[item] >= 0 ? Bit(expected[item]) : 0u) << "item " << item;
    // Ending the probe clears the current sub-screen, so the next item starts from the menu again.
    OnGallerySubScreenEnd(&win());
  }
  // One index below the first item and one past the last: both answer that there is no
  // achievement.
  EXPECT_EQ(GalleryItemAchievement(-1), -1);
  EXPECT_EQ(GalleryItemAchievement(7), -1);
}

TEST_F(GalleryMainWinTest, AnItemWithoutASubScreenIsRefused) {
  win().SetSubScreen(kGalleryItemMovies, nullptr);
  ASSERT_TRUE(PointAt(kGalleryItemMovies));
  OpenGalleryMainWin(&win());
  OnGalleryMenuDecide(&win(), 1);
  EXPECT_EQ(win().current, nullptr);
  // The window keeps opening instead of closing, so the player still has the menu to choose from.
  EXPECT_EQ(win().state, kWindowOpening);
  EXPECT_EQ(world_.Events(), 0u) << "no achievement for a screen that did not open";
}

TEST_F(GalleryMainWinTest, ASubScreensEndBringsTheMenuBack) {
  ASSERT_TRUE(PointAt(kGalleryItemWeapons));
  OnGalleryMenuDecide(&win(), 1);
  // The callback takes the main window, the pointer that linking stored as each probe's user data,
  // and closes whichever sub-screen is current.
  OnGallerySubScreenEnd(&win());
  EXPECT_EQ(probes_[kGalleryItemWeapons].closes, 1);
  EXPECT_EQ(win().current, nullptr);
  EXPECT_EQ(win().state, kWindowOpening);
  EXPECT_EQ(frame_->focusWindow, &win());
  EXPECT_EQ(frame_->galleryState, kGalleryStateFadeIn) << "the screen goes on";
}

TEST_F(GalleryMainWinTest, AnEndWithARequestPendingEndsTheScreenForTheMode) {
  ASSERT_TRUE(PointAt(kGalleryItemEvents));
  OnGalleryMenuDecide(&win(), 1);
  // The request has to be posted before the sub-screen ends, because the end callback decides by
  // the pending flag whether the menu returns or the screen fades out.
  PostGalleryRequest(CreateGalleryRequest(), kGalleryRequestEvent);
  OnGallerySubScreenEnd(&win());
  EXPECT_EQ(frame_->galleryState, kGalleryStateFadeOut);
  SetFadeIn(0.0f);  // the fade ends at once
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kGalleryEndedForRequest);
}

TEST_F(GalleryMainWinTest, CancelEndsTheScreenTowardsTheMainMenu) {
  OpenGalleryMainWin(&win());
  // Event 2 is the cancel, where 1 is the decide. With no request pending, the fade-out ends in
  // the result for the main menu.
  OnGalleryMenuDecide(&win(), 2);
  EXPECT_EQ(frame_->galleryState, kGalleryStateFadeOut);
  EXPECT_EQ(win().state, kWindowClosing);
  SetFadeIn(0.0f);
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kGalleryEndedToMenu);
}

TEST_F(GalleryMainWinTest, ARebuiltScreenReopensTheSubScreenOfThePlayedRequest) {
  struct Case {
    int32_t kind;
    int32_t reopened;  // -1: the menu opens
  };
  const Case cases[] = {
      {kGalleryRequestMovie, kGalleryItemMovies}, {kGalleryRequestEvent, kGalleryItemEvents},
      {kGalleryRequestEnding, kGalleryItemEndings}, {0, -1}, {4, -1}, {-1, -1},
  };
  GalleryRequest* request = CreateGalleryRequest();
  ASSERT_NE(request, nullptr);
  for (const Case& c : cases) {
    // Each case starts from a closed window with nothing current. The closed state also lets the
    // last check tell a menu that was never opened from one that was opened and closed.
    win().ResetWindowState(kWindowClosed);
    win().current = nullptr;
    for (ProbeScreen& probe : probes_) probe.opens = 0;
    // The fields are written directly so that kinds with no sub-screen, 0, 4 and -1, can be tried
    // as well.
    request->kind = c.kind;
    request->pending = 1;
    OpenGalleryMainWin(&win());
    if (c.reopened < 0) {
      EXPECT_EQ(win().current, nullptr) << "kind " << c.kind;
      EXPECT_EQ(win().state, kWindowOpening) << "kind " << c.kind;
      EXPECT_FALSE(IsGalleryRequestPending()) << "kind " << c.kind << ": nothing left to clear it";
      continue;
    }
    EXPECT_TRUE(IsGalleryRequestPending()) << "the reopened sub-screen clears it when left";
    EXPECT_EQ(win().current, &probes_[c.reopened]) << "kind " << c.kind;
    EXPECT_EQ(probes_[c.reopened].opens, 1);
    EXPECT_EQ(frame_->focusWindow, &probes_[c.reopened]);
    EXPECT_EQ(win().state, kWindowClosed) << "the menu stays closed";
  }
}

// A stale request must not end the rebuilt screen for the mode again:
// leaving the menu then goes back to the main menu.
TEST_F(GalleryMainWinTest, ARequestForASubScreenNotBuiltOpensTheMenuAndLetsThePlayerLeave) {
  win().SetSubScreen(kGalleryItemEndings, nullptr);
  PostGalleryRequest(CreateGalleryRequest(), kGalleryRequestEnding);
  OpenGalleryMainWin(&win());
  EXPECT_EQ(win().current, nullptr);
  EXPECT_EQ(win().state, kWindowOpening);
  OnGalleryMenuDecide(&win(), 2);
  SetFadeIn(0.0f);
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kGalleryEndedToMenu);
}

// ------------------------------------------------------------- the screen ---

TEST_F(GalleryMainWinTest, LeavingWithAChangedProgressSavesFirst) {
  ASSERT_TRUE(AllocateGameProgressData());
  GameProgressData* progress = GetGameProgressData();
  // Makes the two progress copies equal, so the comparison finds no change until a byte is altered
  // below.
  BackupProgressCopy(progress);  // as after the last load or save
  EXPECT_FALSE(HasGalleryProgressChanged());
  OnGalleryMainWinEnd(frame_.get());
  EXPECT_EQ(frame_->galleryState, kGalleryStateFadeOut) << "nothing changed: no save";

  // Put back by hand so that the same frame can be ended again.
  frame_->galleryState = kGalleryStateRunning;
  // Flips a single bit of the first copy, which is enough to count as a change.
  reinterpret_cast<uint8_t*>(&progress->copies[0])[100] ^= 1;
  EXPECT_TRUE(HasGalleryProgressChanged());
  OnGalleryMainWinEnd(frame_.get());
  EXPECT_EQ(frame_->galleryState, kGalleryStateSaving);
  // The end callback only enters the saving state. The request itself is started by a later
  // Update, as the next save test shows.
  EXPECT_EQ(frame_->saveStarted, 0);

  // The progress still differs from its backup here, so it is the pending request alone that skips
  // the save.
  frame_->galleryState = kGalleryStateRunning;
  PostGalleryRequest(CreateGalleryRequest(), kGalleryRequestMovie);
  OnGalleryMainWinEnd(frame_.get());
  EXPECT_EQ(frame_->galleryState, kGalleryStateFadeOut) << "a request leaves without a save";
  ReleaseGameProgressData();
  // With the progress data released, the check answers false.
  EXPECT_FALSE(HasGalleryProgressChanged());
}

// Reports that no platform message is open and ignores the other two calls, so the save below has
// no dialog to wait for.
class QuietShell : public ISaveShellServices {
 public:
  bool IsPlatformMessageOpen() override { return false; }
  void ClearSaveMessageState() override {}
  void CloseScreenMessage() override {}
};

// The system-data request writes the saved copy: a costume chosen in the
// gallery must reach it and stay live.
TEST_F(GalleryMainWinTest, TheSaveKeepsWhatTheVisitChanged) {
  // Declared before the scoped services that point to it, so it is destroyed after them.
  QuietShell shell;
  ScopedServices<&GetSaveServices, &InstallSaveServices> saveServices;
  saveServices->shell = &shell;
  *GetSaveRequest() = SaveRequest{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
  ASSERT_TRUE(AllocateGameProgressData());
  GameProgressData* progress = GetGameProgressData();
  BackupProgressCopy(progress);
  uint8_t* live = reinterpret_cast<uint8_t*>(&progress->copies[0]);
  live[100] ^= 1;
  // Taken after the flip. If the save put the backup back over the live copy, the byte would no
  // longer match this value.
  const uint8_t changed = live[100];
  OnGalleryMainWinEnd(frame_.get());
  ASSERT_EQ(frame_->galleryState, kGalleryStateSaving);
  frame_->Update();
  EXPECT_NE(frame_->saveIndicator.state, kUiHidden) << "the request shows its indicator";
  // The limit of 50 updates turns a save that never finishes into a failed check instead of an
  // endless loop.
  for (int32_t step = 0; step < 50 && frame_->galleryState == kGalleryStateSaving; ++step) frame_->Update();
  EXPECT_EQ(frame_->galleryState, kGalleryStateFadeOut);
  EXPECT_EQ(frame_->saveStarted, 1);
  EXPECT_EQ(GetSaveRequest()->requestKind, 0);
  EXPECT_EQ(live[100], changed);
  EXPECT_FALSE(HasGalleryProgressChanged()) << "both copies hold the change";
  EXPECT_EQ(frame_->saveIndicator.state, kUiHidden) << "the save's indicator goes before the fade-out";
  EXPECT_EQ(frame_->saveIndicator.counter, 0);
  *GetSaveRequest() = SaveRequest{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
  ReleaseGameProgressData();
}

TEST(GalleryFrameTest, TheScreenWaitsForTheFadeBeforeItRuns) {
  GalleryWorld world;
  auto frame = std::make_unique<CGalleryFrame>();
  world.Run(frame.get());
  frame->OnEnter();
  EXPECT_TRUE(frame->FindWindow(&frame->mainWin));
  EXPECT_EQ(frame->mainWin.state, kWindowOpening);
  EXPECT_EQ(frame->galleryState, kGalleryStateFadeIn);
  frame->Update();
  EXPECT_EQ(frame->galleryState, kGalleryStateFadeIn) << "15 ticks of fade-in remain";
  SetFadeIn(0.0f);
  // Once the fade is over the frame moves one state per Update, first to focus and then to
  // running. By the second step the main window has the focus.
  frame->Update();
  EXPECT_EQ(frame->galleryState, kGalleryStateFocus);
  frame->Update();
  EXPECT_EQ(frame->galleryState, kGalleryStateRunning);
  EXPECT_EQ(frame->focusWindow, &frame->mainWin);
  EXPECT_FALSE(frame->IsDone());
  frame->OnLeave();
  EXPECT_FALSE(frame->FindWindow(&frame->mainWin));
  EXPECT_EQ(frame->mainWin.state, kWindowIdle);
}

// The set-up makes the model scene's record, the voice tables and the
// picture list only when absent, and the release gives each back: a second
// visit builds them again from nothing and leaves the heap as the first
// left it.
TEST(GalleryFrameTest, EachVisitBuildsItsSceneAndTablesOnceAndEachExitGivesThemBack) {
  GalleryWorld world;
  uint32_t freeAfterVisit[2] = {};
  for (int32_t visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    auto frame = std::make_unique<CGalleryFrame>();
    world.Run(frame.get());
    frame->OnEnter();
    CModelDispMgr* record = GetModelDispMgr();
    GalleryTables* voices = GetGalleryTables();
    GalleryEventTable* pictures = GetGalleryEventTable();
    ASSERT_NE(record, nullptr);
    ASSERT_NE(voices, nullptr);
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(record->sceneKind, kMenuSceneNoStage);
    // What the set-up asks for again while it is there is the same object.
    EXPECT_EQ(CreateModelDispMgr(kMenuSceneStaged), record);
    EXPECT_EQ(record->sceneKind, kMenuSceneNoStage) << "an existing record keeps its scene";
    EXPECT_EQ(CreateGalleryTables(), voices);
    EXPECT_EQ(CreateGalleryEventTable(), pictures);
    frame->OnLeave();
    EXPECT_EQ(GetModelDispMgr(), nullptr);
    EXPECT_EQ(GetGalleryTables(), nullptr);
    EXPECT_EQ(GetGalleryEventTable(), nullptr);
    // The second visit is compared with the first, not with the heap before it, so memory that the
    // first visit sets up once for good does not count against either.
    freeAfterVisit[visit] = GetProgramHeap().heap.GetFreeBytes();
    // The frame is destroyed at the end of this pass, so the world must let go of it first.
    world.Run(nullptr);
  }
  EXPECT_EQ(freeAfterVisit[1], freeAfterVisit[0]) << "the second visit keeps nothing of its own";
}

TEST(GalleryFrameTest, TheScreensSetUpShowsTheSavedEditOfficers) {
  GalleryWorld world;
  ASSERT_TRUE(CreateEditTable());
  ASSERT_TRUE(AllocateEditDataBlock());
  EditTable* table = GetEditTable();
  // The two flag values differ in one bit. Reading 0x1 from the table after OnEnter therefore
  // shows that the saved officer replaced the one in the table.
  GetEditDataBlock()->officers[7].data.flags = 0x1;
  table->block.officers[7].data.flags = 0x3;
  table->block.current[EDIT_CURRENT_EXTRA] = 1;  // built for a realm
  auto frame = std::make_unique<CGalleryFrame>();
  world.Run(frame.get());
  frame->OnEnter();
  EXPECT_EQ(table->block.officers[7].data.flags, 0x1);
  EXPECT_EQ(table->block.current[EDIT_CURRENT_EXTRA], 0);
  frame->OnLeave();
  ReleaseEditDataBlock();
  DestroyEditTable();
}

// ---------------------------------------------------------- the services ---

TEST(GalleryScreensTest, TheModesGetTheGalleryScreenAndItsRequest) {
  GalleryWorld world;
  ScopedServices<&GetModeServices, &InstallModeServices> modes;
  // The creator is a lambda without captures, so its counter has to be static. It is set to zero
  // separately because a static keeps its value if the test runs again in the same process.
  static int32_t othersAsked = 0;
  othersAsked = 0;
  modes->createScreen = [](SCREEN_ID) -> CFrame* {
    ++othersAsked;
    return nullptr;
  };
  // Must follow the counting creator, since the gallery's creator passes other screens on to the
  // one it finds installed.
  InstallGalleryScreens();
  const ModeServices& services = GetModeServices();
  EXPECT_EQ(services.createScreen(SCREEN_TITLE_CREDIT), nullptr);
  EXPECT_EQ(othersAsked, 1) << "other screens go to the creator installed before";
  CFrame* frame = services.createScreen(SCREEN_GALLERY);
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(dynamic_cast<CGalleryFrame*>(frame), nullptr);
  services.destroyScreen(frame);
  EXPECT_EQ(othersAsked, 1);

  services.prepareGallery();
  ASSERT_NE(GetGalleryRequest(), nullptr);
  EXPECT_EQ(services.galleryRequestKind(), -1);
  // Only the kind is set, not the pending flag, and the service reports it all the same.
  GetGalleryRequest()->kind = kGalleryRequestEnding;
  EXPECT_EQ(services.galleryRequestKind(), kGalleryRequestEnding);
  // The casts of the visit are built afresh on the next visit.
  GetGalleryEventCastTables()->built = true;
  GetGalleryEndingCastTables()->built = true;
  services.releaseGallery();
  EXPECT_EQ(GetGalleryRequest(), nullptr);
  EXPECT_EQ(services.galleryRequestKind(), 0);
  EXPECT_FALSE(GetGalleryEventCastTables()->built);
  EXPECT_FALSE(GetGalleryEndingCastTables()->built);
}

}  // namespace
