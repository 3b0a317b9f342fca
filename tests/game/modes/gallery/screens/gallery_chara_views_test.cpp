// The character menu's views: the model viewer's list and camera modes
// and its help texts, the costume change, the picture pages' files and
// their background loads (one at a time, cancelled without waiting for
// nothing, a late job loading nothing), and the end of a view back to the
// character menu.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/archive/back_readers.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/modes/gallery/screens/gallery_chara.h"
#include "game/modes/gallery/screens/gallery_chara_look_win.h"
#include "game/modes/gallery/screens/gallery_chara_model_win.h"
#include "game/modes/gallery/screens/gallery_frame.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_slots.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/list_model/list_model_steps.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "tests/game/modes/gallery/screens/gallery_world.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stepped_text_colours.h"

namespace {

// Event codes passed straight to the list and menu callbacks, so a test can decide or cancel
// without going through the pad.
constexpr int32_t kDecide = 1;
constexpr int32_t kCancel = 2;

// ---------------------------------------------------------- the model viewer ---

TEST(GalleryModelListTest, CameraModeFreezesTheCursorAndTheDecide) {
  auto list = std::make_unique<CUiModelAppreciateListWin>();
  list->SetUp();
  list->SetFilterParam(12);
  list->RebuildList();
  ASSERT_EQ(list->Data()->count, kModelAppreciateMotions);

  // No window owns this list, so the test sets the flag that the model window otherwise keeps in
  // step with its mode. With it at 0 the moves and the decide report false and the cursor stays on
  // item 0.
  list->listActive = 0;
  EXPECT_FALSE(list->OnDown(false));
  EXPECT_FALSE(list->OnRight(false));
  EXPECT_FALSE(list->OnDecide());
  EXPECT_EQ(list->GetCurrentItem(), 0) << "the cursor stays while the camera has the stick";

  // The same calls now succeed on the same filled list, which shows that the flag alone held them
  // back before.
  list->listActive = 1;
  EXPECT_TRUE(list->OnDown(false));
  EXPECT_TRUE(list->OnDecide());
  EXPECT_EQ(list->GetCurrentItem(), 1);

  // Category steps are refused even while the list is active, for a fresh press and for
  // auto-repeat alike, so filter 0 still holds the character 12 set above.
  for (bool fresh : {true, false}) {
    EXPECT_FALSE(list->OnPrevCategory(fresh));
    EXPECT_FALSE(list->OnNextCategory(fresh));
  }
  EXPECT_EQ(list->Data()->filtering->filters[0]->parameter, 12) << "the character stays";
}

TEST(GalleryModelListTest, TheCharacterSlotStepsEightyThreeCharacters) {
  CModelAppreciateFiltering filtering;
  CFilter* slot = filtering.GetFilter(0);
  ASSERT_NE(slot, nullptr);
  EXPECT_FALSE(slot->fixed);
  EXPECT_EQ(slot->parameter, 0);
  // 82 is the last value of the slot, which runs from 0 to 82. The last argument of the step
  // functions tells a fresh press from auto-repeat: a held key stops at the edge, while a fresh
  // press goes from 82 to 0 and a fresh step back returns to 82.
  slot->SetParameter(82);
  EXPECT_FALSE(StepFilterForward(&filtering, 0, false)) << "auto-repeat stops at 82";
  EXPECT_EQ(slot->parameter, 82);
  EXPECT_TRUE(StepFilterForward(&filtering, 0, true)) << "a fresh press wraps";
  EXPECT_EQ(slot->parameter, 0);
  EXPECT_TRUE(StepFilterBack(&filtering, 0, true));
  EXPECT_EQ(slot->parameter, 82);
}

TEST(GalleryModelListTest, EveryMotionIsListedForEveryCharacter) {
  // 99 and -5 lie outside the slot's 0 to 82, yet the list is as long as for the others: the
  // character parameter never removes a motion.
  for (int32_t character : {0, 41, 82, 99, -5}) {
    auto list = std::make_unique<CUiModelAppreciateListWin>();
    list->SetUp();
    list->SetFilterParam(character);
    list->RebuildList();
    EXPECT_EQ(list->Data()->count, kModelAppreciateMotions) << "character " << character;
  }
  EXPECT_FALSE(UiFilteringFunc::ModelAppreciate::IsMatchCategory(22, 0));
}

TEST(GalleryModelListTest, TheHelpTextFollowsTheCameraAndTheListMode) {
  struct Case {
    bool alternate, listActive;
    int32_t message;
  };
  // The number is 97, plus 1 in the camera's alternate mode, plus 2 when the list is inactive.
  // Alternate mode with an inactive list therefore gives 97 + 1 + 2 = 100.
  const Case cases[] = {{false, true, 97}, {false, false, 99}, {true, true, 98}, {true, false, 100}};
  for (const Case& c : cases) EXPECT_EQ(GalleryModelMessage(c.alternate, c.listActive), c.message);
}

// A character window linked under a running gallery frame, its end
// callback probed; Press runs one step with buttons of pad 0 pressed.
template <class Window>
class GalleryCharaWinTest : public ::testing::Test {
 protected:
  // The frame must run before the window is linked under it. BeforeLink comes in between so that a
  // derived fixture can choose the character or build the camera before the window links and
  // opens.
  void SetUp() override {
    frame_ = std::make_unique<CGalleryFrame>();
    world_.Run(frame_.get());
    BeforeLink();
    win_->LinkChildren();
    SetWindowCallback(win_.get(), &probe_, &EndProbe::Callback);
  }
  // The window is torn down before AfterTearDown removes the view slots or stops the readers it
  // works with. The selected character is global state, so it goes back to -1 for the next test.
  void TearDown() override {
    win_->TearDown();
    AfterTearDown();
    SetSelectedGalleryCharacter(-1);
  }
  virtual void BeforeLink() {}
  virtual void AfterTearDown() {}
  // Runs the window's input once and clears the bits afterwards, so a press lasts exactly one
  // step. Press(0) is a step without a button. UpdateContents is not run here; tests that need it
  // call it themselves.
  void Press(uint32_t bits) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[0].pressed = bits;
    win_->Input();
    pads->pads[0].pressed = 0;
  }

  // Members are destroyed in reverse order, so the window goes before the frame and the frame
  // before the world. The window is also constructed before SetUp runs, while frame_ is still
  // null.
  GalleryWorld world_;
  std::unique_ptr<CGalleryFrame> frame_;
  std::unique_ptr<Window> win_ = std::make_unique<Window>();
  EndProbe probe_;
};

class GalleryModelWinTest : public GalleryCharaWinTest<CGalleryCharaModelWin> {
 protected:
  // Character 30 differs from the default -1 and from the 12 that a test leaves in the id list, so
  // finding 30 after Open shows that the window read the selection.
  void BeforeLink() override { SetSelectedGalleryCharacter(30); }
};

TEST_F(GalleryModelWinTest, OpeningStartsInListModeAndTheToggleSwitchesBothListBytes) {
  EXPECT_EQ(win_->guideRow, 185);
  EXPECT_EQ(win_->list.eventHandler, &OnMotionListEvent);
  win_->Open(false);
  EXPECT_TRUE(win_->IsListActive());
  EXPECT_EQ(win_->list.listActive, 1);
  EXPECT_EQ(win_->list.Data()->filtering->filters[0]->parameter, 30);

  // Open(false) leaves the window in its opening state, where presses are ignored, so the test
  // moves it to open by hand instead of playing the transition.
  win_->state = kWindowOpen;
  Press(kGalleryModelToggleBit);
  EXPECT_FALSE(win_->IsListActive());
  EXPECT_EQ(win_->list.listActive, 0);
  EXPECT_EQ(GetCurFrameMessageOwner(), 99);
  // A step without a button must keep the camera text: the message is chosen from the current mode
  // and not from the press that changed it.
  Press(0);
  EXPECT_EQ(GetCurFrameMessageOwner(), 99);
  Press(kGalleryModelToggleBit);
  EXPECT_TRUE(win_->IsListActive());
  EXPECT_EQ(GetCurFrameMessageOwner(), 97);
  Press(kGalleryModelResetBit);
  EXPECT_TRUE(win_->IsListActive()) << "the reset leaves the mode";
}

// Opening for a character drops the model ids gathered for the last one.
TEST_F(GalleryModelWinTest, OpeningClearsTheModelIdsForTheSelectedCharacter) {
  // The list is filled with another character's data first, so each check below fails if Open
  // leaves that field alone.
  ModelIdList& ids = win_->modelIds;
  ids.character = 12;
  ids.selected = 4;
  ids.count = kModelIdListEntries;
  for (int32_t& model : ids.models) model = 700;
  win_->Open(false);
  EXPECT_EQ(ids.character, 30);
  EXPECT_EQ(ids.selected, -1);
  EXPECT_EQ(ids.count, 0);
  for (int32_t model : ids.models) EXPECT_EQ(model, -1);
  // A null list must be accepted; the call passes by returning.
  ClearModelIdList(nullptr);
}

TEST_F(GalleryModelWinTest, TheListShowsItsCursorInListModeOnly) {
  win_->Open(false);
  EXPECT_FALSE(IsListViewPassiveKind(win_->list.showPart.kind)) << "list mode opens with the cursor shown";
  win_->state = kWindowOpen;
  Press(kGalleryModelToggleBit);
  // Kinds from kTransitionFirstClosing upward count as closing here, so the check accepts
  // whichever closing transition the cursor is given.
  EXPECT_GE(win_->list.showPart.kind, kTransitionFirstClosing);
  Press(kGalleryModelToggleBit);
  EXPECT_FALSE(IsListViewPassiveKind(win_->list.showPart.kind)) << "back in list mode the cursor shows again";
}

TEST_F(GalleryModelWinTest, NoInputIsReadDuringTheOpening) {
  // The state stays at opening here, unlike in the tests that force it to open, so the toggle
  // press is dropped and list mode remains.
  win_->Open(false);
  ASSERT_EQ(win_->state, kWindowOpening);
  Press(kGalleryModelToggleBit);
  EXPECT_TRUE(win_->IsListActive());
}

TEST_F(GalleryModelWinTest, CancelEndsTheWindowAndClosingClearsTheListMode) {
  win_->Open(false);
  // The events go directly to the callback, so they work although the window is still opening. A
  // decide in the motion list leaves the window running; a cancel reports its end once.
  OnMotionListEvent(win_.get(), kDecide);
  EXPECT_EQ(probe_.ends, 0);
  OnMotionListEvent(win_.get(), kCancel);
  EXPECT_EQ(probe_.ends, 1);
  // List mode is already off when Close returns, while the window is still in its closing
  // transition.
  win_->Close(false);
  EXPECT_FALSE(win_->IsListActive());
  EXPECT_EQ(win_->list.listActive, 0);
  EXPECT_EQ(win_->state, kWindowClosing);
}

TEST(GalleryCostumeTest, TheSameCostumeChangesNothingAndAnotherIsStored) {
  ModelViewerContext viewer;
  viewer.officerId = -1;  // no officer: nothing is spawned
  viewer.costume = 3;
  SetGalleryCostume(&viewer, 3);
  EXPECT_EQ(viewer.costume, 3);
  SetGalleryCostume(&viewer, 5);
  EXPECT_EQ(viewer.costume, 5);
  // A null viewer must be accepted as well; there is nothing to check afterwards.
  SetGalleryCostume(nullptr, 5);
}

// A kind-4 gallery camera in slot 0, turned away from its defaults and in
// its alternate (fixed-distance) mode, as the player leaves it.
class GalleryModelCameraTest : public GalleryModelWinTest {
 protected:
  // The slot storage has to exist before a module is created in slot 0, and the cast confirms that
  // kind 4 yields the gallery camera. The base call comes first to keep character 30 selected.
  void BeforeLink() override {
    GalleryModelWinTest::BeforeLink();
    slots_ = CreateViewModuleSlots();
    ASSERT_NE(slots_, nullptr);
    slots_->AllocateStorage();
    CreateViewModule(0, slots_, 4, &view_);
    gallery_ = dynamic_cast<CViewModuleGallery*>(slots_->active[0]);
    ASSERT_NE(gallery_, nullptr);
    // The values in current are the defaults a reset returns to, and their angles are in degrees,
    // while the live yaw and pitch are in radians. 30 degrees is about 0.524, well away from the
    // 2.0 set by TurnAway.
    gallery_->current.yawDegrees = 30.0f;
    gallery_->current.pitchDegrees = -10.0f;
    gallery_->current.defaultDistance = 900.0f;
    TurnAway();
  }
  // This runs after the window's teardown, since the window switches this camera's input and
  // resets it. From here on slots_ and gallery_ point to destroyed objects.
  void AfterTearDown() override { DestroyViewModuleSlots(); }
  // All four values differ from the defaults, so a reset that forgets one of them fails in
  // ExpectDefaults.
  void TurnAway() {
    gallery_->yaw = 2.0f;
    gallery_->pitch = 0.5f;
    gallery_->distance = 1400.0f;
    gallery_->fixedDistance = 1;
  }
  void ExpectDefaults() const {
    // The angles pass through a degree to radian conversion and need a tolerance. The distance
    // takes no conversion and is compared exactly.
    EXPECT_NEAR(gallery_->yaw, 30.0f * kDegreesToRadians, 1e-5f);
    EXPECT_NEAR(gallery_->pitch, -10.0f * kDegreesToRadians, 1e-5f);
    EXPECT_EQ(gallery_->distance, 900.0f);
    EXPECT_EQ(gallery_->fixedDistance, 0);
  }
  static constexpr float kDegreesToRadians = 0.017453292f;

  // view_ is passed by address to CreateViewModule and, as a fixture member, outlives the slots,
  // which are destroyed during TearDown.
  CView view_;
  ViewModuleSlots* slots_ = nullptr;
  CViewModuleGallery* gallery_ = nullptr;
};

TEST_F(GalleryModelCameraTest, TheCameraIsTheWindowsWhileItIsOpenAndClosingPutsItBack) {
  // Input is switched off first, so the 1 seen after Open must come from the window.
  gallery_->inputEnabled = 0;
  win_->Open(false);
  EXPECT_EQ(gallery_->inputEnabled, 1);
  win_->state = kWindowOpen;

  // The help text follows the camera's alternate mode in both list modes.
  Press(0);
  // TurnAway left fixedDistance at 1, so list mode shows 98 and camera mode 100. Clearing the flag
  // brings the camera text down to 99.
  EXPECT_EQ(GetCurFrameMessageOwner(), 98);
  Press(kGalleryModelToggleBit);
  EXPECT_EQ(GetCurFrameMessageOwner(), 100);
  gallery_->fixedDistance = 0;
  Press(0);
  EXPECT_EQ(GetCurFrameMessageOwner(), 99);

  // The reset works in camera mode too and leaves camera mode on.
  TurnAway();
  Press(kGalleryModelResetBit);
  EXPECT_FALSE(win_->IsListActive());
  EXPECT_EQ(gallery_->inputEnabled, 1);

  // The camera is turned away again because the reset came just before; otherwise the defaults
  // after Close would prove nothing about closing.
  TurnAway();
  win_->Close(false);
  EXPECT_EQ(gallery_->inputEnabled, 0);
  ExpectDefaults();
}

TEST_F(GalleryModelCameraTest, OnlyANewCostumePutsTheCameraBack) {
  ModelViewerContext viewer;
  viewer.officerId = -1;
  viewer.costume = 3;
  SetGalleryCostume(&viewer, 3);
  EXPECT_EQ(gallery_->yaw, 2.0f) << "the same costume keeps the camera where it is";
  EXPECT_EQ(gallery_->distance, 1400.0f);
  EXPECT_EQ(gallery_->fixedDistance, 1);
  // The viewer has no officer, so no model is spawned, yet the costume is stored and the camera
  // reset: the reset does not depend on a model.
  SetGalleryCostume(&viewer, 4);
  EXPECT_EQ(viewer.costume, 4);
  ExpectDefaults();
}

// ---------------------------------------------------------- the picture pages ---

TEST(GalleryCharaPagesTest, PageFilesAndTabsByCharacter) {
  struct Case {
    int32_t character;
    bool tabs;
    int32_t base0, base1, label0, label1;
  };
  // First pages lie six files apart by character: character 46 starts at 28668 + 46 * 6 = 28944.
  // Second pages begin at 29166, right after the 83 characters, again six apart. Label rows follow
  // no such rule: 65 has its pair reversed and 75 shares the rows of 52.
  const Case cases[] = {
      {0, true, 28668, 29166, 1522, 1523},  {46, true, 28944, 29172, 1524, 1525},
      {52, true, 28980, 29178, 1526, 1527}, {65, true, 29058, 29184, 1529, 1528},
      {75, true, 29118, 29190, 1526, 1527}, {1, false, 28674, kNoCharaPageFile, -1, -1},
      {82, false, 29160, kNoCharaPageFile, -1, -1},
  };
  for (const Case& c : cases) {
    const CharaPageSet set = GetCharaPageSet(c.character);
    EXPECT_EQ(set.hasTabs != 0, c.tabs) << c.character;
    EXPECT_EQ(set.bases[0], c.base0) << c.character;
    EXPECT_EQ(set.bases[1], c.base1) << c.character;
    EXPECT_EQ(set.labelRows[0], c.label0) << c.character;
    EXPECT_EQ(set.labelRows[1], c.label1) << c.character;
  }
  for (int32_t none : {-1, 100, 5000}) EXPECT_EQ(GetCharaPageSet(none).bases[0], kNoCharaPageFile) << none;
}

// Without reader threads a request stays queued, so every step is seen.
class GalleryCharaLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StopBackReaders();
    loads_ = std::make_unique<CharaPageLoads>();
  }
  // The global reading slot points into loads_, so the cancel has to clear it before loads_ is
  // freed. The stop then drops a job still queued.
  void TearDown() override {
    CancelCharaPageLoads(loads_.get());
    StopBackReaders();
  }
  int32_t State(int32_t i) const { return loads_->slots[i].state.load(); }

  std::unique_ptr<CharaPageLoads> loads_;
};

TEST_F(GalleryCharaLoadTest, OnePictureIsReadAtATimeInPanelOrder) {
  RequestCharaPageFiles(loads_.get(), 29000);
  for (int32_t i = 0; i < kCharaPagePictures; ++i) {
    EXPECT_EQ(State(i), kCharaSlotRequested);
    EXPECT_EQ(loads_->slots[i].fileId.load(), 29000 + i);
  }
  StepCharaPageLoad(loads_.get());
  EXPECT_EQ(State(0), kCharaSlotReading);
  EXPECT_EQ(GetReadingCharaPageSlot(), &loads_->slots[0]);
  // Reading means that the job was handed to the reader, not that it has begun: the slot is in
  // that state while the request is still queued.
  EXPECT_EQ(GetBackReadResult(kCharaPageReader, &LoadCharaPagePicture), kBackReadQueued);
  StepCharaPageLoad(loads_.get());
  EXPECT_EQ(State(1), kCharaSlotRequested) << "the next waits for the first";
}

TEST_F(GalleryCharaLoadTest, ACancelledPageLeavesALateJobNothingToLoad) {
  RequestCharaPageFiles(loads_.get(), 29000);
  StepCharaPageLoad(loads_.get());
  ASSERT_EQ(State(0), kCharaSlotReading);
  // The pointer is taken before the cancel, because the cancel clears the global and the slot must
  // still be inspected after the late job.
  CharaPageSlot* reading = GetReadingCharaPageSlot();
  // True tells the caller that a job is still outstanding, even though the slots are already idle
  // and hold no file.
  EXPECT_TRUE(CancelCharaPageLoads(loads_.get())) << "the queued job is still waited for";
  for (int32_t i = 0; i < kCharaPagePictures; ++i) {
    EXPECT_EQ(State(i), kCharaSlotIdle);
    EXPECT_EQ(loads_->slots[i].fileId.load(), kNoCharaPageFile);
  }
  EXPECT_EQ(GetReadingCharaPageSlot(), nullptr);
  // With no reading slot set, the job finds no target, so it leaves both the texture and the state
  // of the cancelled slot as they were.
  LoadCharaPagePicture();  // the job, starting late
  EXPECT_EQ(reading->texture.load(), nullptr);
  EXPECT_EQ(reading->state.load(), kCharaSlotIdle);
}

TEST_F(GalleryCharaLoadTest, AReadAStopTookAwayIsAskedForAgain) {
  RequestCharaPageFiles(loads_.get(), 29000);
  StepCharaPageLoad(loads_.get());
  ASSERT_EQ(State(0), kCharaSlotReading);
  StopBackReaders();  // another screen's stop drops the request
  // Recovery takes two steps. This one finds a slot marked reading without a request behind it and
  // puts it back to requested; the next one queues the job again.
  StepCharaPageLoad(loads_.get());
  EXPECT_EQ(State(0), kCharaSlotRequested);
  StepCharaPageLoad(loads_.get());
  EXPECT_EQ(State(0), kCharaSlotReading);
  EXPECT_EQ(GetBackReadResult(kCharaPageReader, &LoadCharaPagePicture), kBackReadQueued);
}

TEST_F(GalleryCharaLoadTest, APageWithoutAFileAsksForNothing) {
  RequestCharaPageFiles(loads_.get(), kNoCharaPageFile);
  StepCharaPageLoad(loads_.get());
  EXPECT_EQ(State(0), kCharaSlotIdle);
  // A result of 0 means that the reader holds no request for this job.
  EXPECT_EQ(GetBackReadResult(kCharaPageReader, &LoadCharaPagePicture), 0u);
}

class GalleryCharaLookWinTest : public GalleryCharaWinTest<CGalleryCharaLookWin> {
 protected:
  // The readers stop before the window is set up, so its picture requests stay queued and no
  // thread changes the slots during a test.
  void SetUp() override {
    StopBackReaders();
    GalleryCharaWinTest::SetUp();
  }
  void AfterTearDown() override { StopBackReaders(); }
};

TEST_F(GalleryCharaLookWinTest, ACharacterWithoutTabsIgnoresTheTabKeys) {
  SetSelectedGalleryCharacter(3);
  win_->Open(false);
  EXPECT_EQ(win_->hasTabs, 0);
  // Character 3 starts at 28668 + 3 * 6 = 28686.
  EXPECT_EQ(win_->loads.slots[0].fileId.load(), 28686);
  Press(kCharaPageNextTabBit);
  // -1 means that no page request is pending. The key also leaves the requested page in place
  // instead of dropping it.
  EXPECT_EQ(win_->countdown, -1);
  EXPECT_EQ(win_->loads.slots[0].state.load(), kCharaSlotRequested);
}

TEST_F(GalleryCharaLookWinTest, TwoTabKeysWithinThreeFramesAskOnlyForTheLastPage) {
  SetSelectedGalleryCharacter(46);
  win_->Open(false);
  ASSERT_EQ(win_->hasTabs, 1);
  Press(kCharaPageNextTabBit);
  EXPECT_EQ(win_->countdown, kCharaPageRequestDelay);
  EXPECT_EQ(win_->loads.slots[0].state.load(), kCharaSlotIdle) << "the old page is dropped at once";
  win_->UpdateContents();
  // The tab is put at rest by hand, in place of the end of its move, before the next key.
  win_->tabs.tabState = kTabIdle;
  Press(kCharaPageNextTabBit);
  // The second key starts the full delay again although a frame has passed since the first, so the
  // page of the first key is never asked for.
  EXPECT_EQ(win_->countdown, kCharaPageRequestDelay);
  for (int32_t frame = 0; frame < kCharaPageRequestDelay; ++frame) win_->UpdateContents();
  EXPECT_EQ(win_->currentTab, win_->tabs.current);
  // The expected file is derived from the tab the window ended on, so the test does not depend on
  // how two steps move between two tabs. Slot 1 must hold the second file of that page, 29173 or
  // 28945.
  const int32_t base = win_->currentTab == 1 ? 29172 : 28944;
  EXPECT_EQ(win_->loads.slots[1].fileId.load(), base + 1);
}

TEST_F(GalleryCharaLookWinTest, CancelLeavesOnceNoReadRuns) {
  SetSelectedGalleryCharacter(3);
  win_->Open(false);
  // This step hands the first picture to the reader, so the cancel below meets a queued read and
  // not just an idle page.
  win_->UpdateContents();
  Press(GetButtonMaskB(GetPadStateBlock()));
  EXPECT_EQ(probe_.ends, 1) << "the stop left no read running";
  EXPECT_EQ(win_->loads.slots[0].state.load(), kCharaSlotIdle);
  // A further step must not report the end a second time.
  Press(0);
  EXPECT_EQ(probe_.ends, 1);
}

TEST_F(GalleryCharaLookWinTest, TearingDownLeavesNoPictureJobBehind) {
  SetSelectedGalleryCharacter(3);
  win_->Open(false);
  win_->UpdateContents();
  ASSERT_EQ(GetBackReadResult(kCharaPageReader, &LoadCharaPagePicture), kBackReadQueued);
  win_->TearDown();
  EXPECT_EQ(GetBackReadResult(kCharaPageReader, &LoadCharaPagePicture), 0u)
      << "the window leaves no picture job in the reader";
  // The fixture's TearDown will tear the window down again, so its children are linked once more
  // for that call.
  win_->LinkChildren();
}

// ----------------------------------------------------------- the view's end ---

class GalleryCharaMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StopBackReaders();
    frame_ = std::make_unique<CGalleryFrame>();
    world_.Run(frame_.get());
    SetSelectedGalleryCharacter(3);
    menu_->LinkChildren();
    SetWindowCallback(menu_.get(), &probe_, &EndProbe::Callback);
    menu_->Open(true);
    menu_->state = kWindowOpen;
  }
  void TearDown() override {
    menu_->TearDown();
    StopBackReaders();
    SetSelectedGalleryCharacter(-1);
  }
  // The item is compared before each move, so the starting item and the next two are covered. The
  // cursor moves only downward, which means that an item above it is reached only if the menu
  // wraps.
  bool PointAt(int32_t item) {
    for (int32_t step = 0; step < 3; ++step) {
      if (menu_->menu.GetCurrentItem() == item) return true;
      menu_->menu.OnDown(true);
    }
    return false;
  }

  GalleryWorld world_;
  std::unique_ptr<CGalleryFrame> frame_;
  std::unique_ptr<CGalleryCharaMenuWin> menu_ = std::make_unique<CGalleryCharaMenuWin>();
  EndProbe probe_;
};

TEST_F(GalleryCharaMenuTest, TheViewsEndThroughOnCharaViewEnd) {
  EXPECT_EQ(menu_->modelWin.callback, &OnCharaViewEnd);
  EXPECT_EQ(menu_->lookWin.callback, &OnCharaViewEnd);
  // OnCharaViewEnd takes the menu as its argument, so each view has to carry the menu as user
  // data.
  EXPECT_EQ(menu_->modelWin.userData, menu_.get());
}

TEST_F(GalleryCharaMenuTest, ThePicturesHideTheModelAndTheirEndBringsTheMenuBack) {
  // The model is made visible first, so that both the hiding and the later return can be seen.
  GetModelViewerContext()->visible = 1;
  ASSERT_TRUE(PointAt(kCharaMenuPictures));
  OnCharaMenuEvent(menu_.get(), kDecide);
  EXPECT_EQ(menu_->current, &menu_->lookWin);
  EXPECT_EQ(GetModelViewerContext()->visible, 0);
  EXPECT_EQ(menu_->menuActive, 0);
  EXPECT_EQ(frame_->focusWindow, &menu_->lookWin);

  OnCharaViewEnd(menu_.get());
  EXPECT_EQ(menu_->current, nullptr);
  EXPECT_EQ(menu_->lookWin.state, kWindowClosing);
  EXPECT_EQ(menu_->menuActive, 1);
  EXPECT_EQ(frame_->focusWindow, menu_.get());
  EXPECT_EQ(GetModelViewerContext()->visible, 1);
  // The screen guide may not exist in this setup, so its row is checked only when there is one.
  const ScreenGuide* guide = GetScreenGuide();
  if (guide != nullptr) {
    EXPECT_EQ(guide->entry, kGalleryCharaGuideRow);
  }
}

TEST_F(GalleryCharaMenuTest, EachItemOpensItsViewAndTheViewsEndBringsTheMenuBack) {
  const struct {
    int32_t item;
    CGallerySubMenuWin* view;
  } cases[] = {
      {kCharaMenuModel, &menu_->modelWin},
      {kCharaMenuPictures, &menu_->lookWin},
      {kCharaMenuVoices, &menu_->voiceWin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_TRUE(PointAt(c.item));
    OnCharaMenuEvent(menu_.get(), kDecide);
    EXPECT_EQ(menu_->current, c.view);
    EXPECT_EQ(menu_->menuActive, 0);
    OnCharaViewEnd(menu_.get());
    EXPECT_EQ(menu_->current, nullptr);
    EXPECT_EQ(menu_->menuActive, 1);
  }
  // The model view is opened a second time to check that ending it through the menu also closes
  // it, which switches its list mode off.
  ASSERT_TRUE(PointAt(kCharaMenuModel));
  OnCharaMenuEvent(menu_.get(), kDecide);
  EXPECT_TRUE(menu_->modelWin.IsListActive());
  OnCharaViewEnd(menu_.get());
  EXPECT_FALSE(menu_->modelWin.IsListActive());
}

TEST_F(GalleryCharaMenuTest, LeavingTheVoicesPutsTheSavedMusicLevelBack) {
  ASSERT_TRUE(PointAt(kCharaMenuVoices));
  // No view is opened in this test; only the item under the cursor differs between the two halves.
  // The level is therefore restored according to the cursor, and 0 marks that no saved level is
  // left.
  menu_->savedMusicVolume = 0.8f;
  OnCharaViewEnd(menu_.get());
  EXPECT_EQ(menu_->savedMusicVolume, 0.0f);
  ASSERT_TRUE(PointAt(kCharaMenuModel));
  menu_->savedMusicVolume = 0.8f;
  OnCharaViewEnd(menu_.get());
  EXPECT_EQ(menu_->savedMusicVolume, 0.8f) << "only the voices' end restores it";
}

TEST_F(GalleryCharaMenuTest, EventsAreIgnoredWhileTheMenuIsInactiveAndCancelEndsIt) {
  // An inactive menu must ignore even a cancel, which would otherwise end the menu while one of
  // its views has the focus.
  menu_->menuActive = 0;
  OnCharaMenuEvent(menu_.get(), kCancel);
  EXPECT_EQ(probe_.ends, 0);
  menu_->menuActive = 1;
  OnCharaMenuEvent(menu_.get(), kCancel);
  EXPECT_EQ(probe_.ends, 1);
}

// A motion's name is centred on x + 163 like the voice titles, and a
// motion past the table keeps the line's text.
TEST(GalleryModelLineTest, TheNameIsCentredAndAMotionPastTheTableKeepsItsText) {
  // The 16 MiB heap comes before the draw list and the text arena, and its scope outlasts the
  // release of both at the end.
  ScopedProgramHeap heap{16u << 20};
  ASSERT_TRUE(heap.ok());
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->textColours = &SteppedTextColours;
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(CreateTextArena());
  {
    CUiSimpleLineModelAppreciate line;
    // The motion count is one past the last valid motion, so Update must leave the text alone.
    line.item = kModelAppreciateMotions;
    line.text = "ABCD";
    line.Update();
    EXPECT_STREQ(line.text, "ABCD");
    line.x = 100.0f;
    line.y = 50.0f;
    line.Draw();
    CPrimFont expected;
    // The expected text is laid out at x = 100 + 163 = 263 and y = 50 + 14 = 64. Comparing the
    // first quad then checks the centring without fixed glyph widths.
    LayFontText(&expected, 263.0f, 64.0f, 24.0f, 4, TEXT_ALIGN_CENTRE, "ABCD");
    ASSERT_GT(expected.count, 0);
    ASSERT_EQ(line.font.count, expected.count);
    EXPECT_FLOAT_EQ(line.font.quads[0].x0, expected.quads[0].x0);
    // A motion inside the table does replace the text, even when the looked-up row is empty.
    line.item = 3;
    line.Update();
    EXPECT_STREQ(line.text, "");  // row 1503 without the text tables
  }
  // The line and its fonts went out of scope above, so they are gone before the arena and the draw
  // list are released, in reverse order of creation.
  ReleaseTextArena();
  DestroyDrawList();
}

}  // namespace
