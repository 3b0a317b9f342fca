// The dictionary's screen: what the menu opens, how an entry's back
// callback and a cancel in the menu move the windows and the phases, and
// the screen the modes get.

#include "game/modes/dictionary/screens/dictionary_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/state_services.h"
#include "game/app/mode_services.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/dictionary/screens/dictionary_screens.h"
#include "game/ui/list_element.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/modes/dictionary/screens/dict_picture_holder.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/dictionary_data_writer.h"

namespace {

// Gives each test a fresh program heap, a frame world and installed UI services for as long as it
// lives. A test declares it first and its frame afterwards, so the frame is destroyed while the
// heap and the services still exist.
class DictionaryWorld {
 public:
  static constexpr uint32_t kArenaBytes = 4u << 20;

  // Init runs over the same static arena for each world, so a new test starts on an emptied heap
  // and nothing allocated under an earlier world may still be in use. The result is kept in a
  // member because the heap has to be ready before world_ is built; the body can only report it.
  DictionaryWorld() : heapReady_(GetProgramHeap().heap.Init(Arena(), kArenaBytes)), world_(FrameWorld::Heap::kCallers) {
    EXPECT_TRUE(heapReady_);
    ui_->currentFocusSlot = &GetCurrentFrameFocusSlot;
  }
  // The frames are locals or owned pointers declared after the world, so they are already gone
  // when this runs and the stored pointer is stale. The destructor body runs before the members
  // are destroyed, so world_ and ui_ are torn down with no current frame set.
  ~DictionaryWorld() { world_.system->currentFrame.store(nullptr); }

  void Run(CFrame* frame) { world_.system->currentFrame.store(frame); }

  // A function-local static keeps the 4 MiB (4 << 20 = 4,194,304 bytes) off the stack, shares them
  // among all worlds of the program and aligns them to 16 bytes.
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

 private:
  // Must stay the first member: members are initialised in declaration order, and this initialiser
  // is what sets up the heap that the ones below may draw on.
  bool heapReady_;
  FrameWorld world_;
  // Declared last, so it is destroyed first, while world_ is still there.
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

// An entry window that records its opens and closes.
class ProbeEntry : public CDictBaseWindow {
 public:
  // Counts the call and then forwards it, so the probe goes through the real state changes and the
  // tests can check counters and window state together.
  void OpenClose(bool open, bool immediate) override {
    ++(open ? opens : closes);
    CDictBaseWindow::OpenClose(open, immediate);
  }
  int32_t opens = 0;
  int32_t closes = 0;
};

// The second argument of OnDictMenuItem: 1 opens the entry under the cursor, 2 leaves the menu and
// with it the screen.
constexpr int32_t kDecide = 1;
constexpr int32_t kCancel = 2;

// The frame as its load has just finished: windows restarted, attached and
// opening (the state phase 0 leaves once the pictures are in).
std::unique_ptr<CDictionaryFrame> RunningFrame(DictionaryWorld* world, ProbeEntry* words) {
  auto frame = std::make_unique<CDictionaryFrame>();
  // The world keeps a plain pointer. The caller owns the returned frame and calls OnLeave before
  // dropping it, which unlinks the probe, a local of the test.
  world->Run(frame.get());
  // Goes in before the menu is restarted, so that the set-up links the probe in the way it links
  // the menu's own entry windows.
  frame->menuWin.SetEntryWindow(kDictItemWords, words);
  frame->bgWin.RestartFromIdle();
  frame->AttachWindow(&frame->bgWin);
  frame->menuWin.RestartFromIdle();
  // A cancel in the menu reaches the frame through this callback, with the frame as its user data.
  // Without it the closing test could not get from OnDictMenuItem to the frame's phase.
  SetWindowCallback(&frame->menuWin, frame.get(), &CloseDictionaryMenu);
  frame->AttachWindow(&frame->menuWin);
  frame->phase = kDictPhaseRunning;
  frame->menuWin.OpenClose(true, true);
  OpenPartWindow(&frame->bgWin, 0, true);
  return frame;
}

TEST(DictionaryMenuTest, SetUpLendsThePoolAndLinksTheEntriesWithTheMenuAsOwner) {
  DictionaryWorld world;
  ProbeEntry words;
  auto frame = RunningFrame(&world, &words);
  EXPECT_EQ(words.userData, &frame->menuWin);
  EXPECT_EQ(words.callback, &ReturnToDictionaryMenu);
  EXPECT_TRUE(IsInChain(&frame->menuWin, &words));
  // The pool is lent from the shared fill level on; the entry windows were
  // set up behind it, the table taking its 228 rows first.
  EXPECT_EQ(frame->menuWin.tableWin.state, kWindowClosed);
  // The shared fill level stands at 3229 when the pool is lent, so the table's rows are
  // 3229..3456.
  EXPECT_EQ(frame->menuWin.tableWin.list.items, &frame->menuWin.pool[3229]);
  EXPECT_EQ(frame->menuWin.storyWin.state, kWindowClosed);
  EXPECT_EQ(frame->menuWin.warWin.state, kWindowClosed);
  // 3229 + 228 = 3457 is the first element behind the table's rows.
  EXPECT_EQ(AllocateListElements(1), &frame->menuWin.pool[3229 + 228]);
  EXPECT_EQ(AllocateListElements(kDictListPoolSize), nullptr) << "more than is left: nothing taken";
  // Follows directly on the element taken two lines above: the refused request for the whole pool
  // did not move the fill level.
  EXPECT_EQ(AllocateListElements(1), &frame->menuWin.pool[3229 + 229]);
  frame->OnLeave();
  EXPECT_EQ(AllocateListElements(1), nullptr) << "the pool went with the menu";
  // The menu does not own the probe, so leaving has to detach it; a callback left behind would
  // still point back at the menu.
  EXPECT_EQ(words.callback, nullptr);
  EXPECT_FALSE(frame->FindWindow(&frame->menuWin));
  EXPECT_EQ(frame->menuWin.state, kWindowIdle);
  EXPECT_TRUE(frame->menuWin.tableWin.IsIdle()) << "torn down with the menu";
  EXPECT_EQ(frame->menuWin.tableWin.list.items, nullptr);
  EXPECT_TRUE(frame->menuWin.storyWin.IsIdle());
}

TEST(DictionaryMenuTest, AnItemWithoutAWindowKeepsTheMenuInFront) {
  DictionaryWorld world;
  ProbeEntry words;
  auto frame = RunningFrame(&world, &words);
  frame->menuWin.Update();
  // The test takes away the window of the item under the cursor, so it holds only if the cursor
  // really stands on this item after the update.
  ASSERT_EQ(frame->menuWin.menu.GetCurrentItem(), kDictItemStories);
  frame->menuWin.SetEntryWindow(kDictItemStories, nullptr);
  OnDictMenuItem(&frame->menuWin, kDecide);
  EXPECT_EQ(frame->menuWin.current, nullptr);
  // The menu must not start closing when there is nothing to show in its place. The probe sits
  // under another item and stays unopened.
  EXPECT_NE(frame->menuWin.state, kWindowClosing);
  EXPECT_EQ(words.opens, 0);
  frame->OnLeave();
}

TEST(DictionaryMenuTest, AnEntryOpensOverTheMenuAndItsBackCallbackReturns) {
  DictionaryWorld world;
  ProbeEntry words;
  auto frame = RunningFrame(&world, &words);
  frame->menuWin.current = nullptr;
  // Written straight into the table, since the menu is already set up. RunningFrame has linked the
  // probe under the words item, so its back callback is in place and GoBack works below.
  frame->menuWin.entries[kDictItemStories] = &words;  // the item under the cursor
  OnDictMenuItem(&frame->menuWin, kDecide);
  EXPECT_EQ(frame->menuWin.current, &words);
  EXPECT_EQ(words.opens, 1);
  EXPECT_EQ(words.state, kWindowOpening);
  EXPECT_EQ(frame->menuWin.state, kWindowClosing);

  // Runs ReturnToDictionaryMenu with the menu as user data: the entry closes, current is cleared
  // and the menu opens again with the focus and its help text.
  words.GoBack();
  EXPECT_EQ(words.closes, 1);
  EXPECT_EQ(frame->menuWin.current, nullptr);
  EXPECT_EQ(frame->menuWin.state, kWindowOpening);
  EXPECT_EQ(frame->focusWindow, &frame->menuWin);
  EXPECT_EQ(frame->messageOwnerId, kDictMenuMessage);
  frame->OnLeave();
}

TEST(DictionaryMenuTest, TheWordWindowOpensOverTheMenuAndCancelBringsTheMenuBack) {
  DictionaryWorld world;
  auto frame = std::make_unique<CDictionaryFrame>();
  world.Run(frame.get());
  CDictMenuWin& menu = frame->menuWin;
  menu.RestartFromIdle();
  frame->AttachWindow(&menu);
  menu.OpenClose(true, true);
  ASSERT_TRUE(IsInChain(&menu, &menu.wordWin));
  EXPECT_EQ(menu.wordWin.callback, &ReturnToDictionaryMenu);
  ASSERT_TRUE(IsInChain(&menu, &menu.wordWin.list)) << "set up with the menu, the list follows its window";

  // The window is opened directly and not through a menu item, so current is set by hand; the
  // return callback is then seen to clear it.
  menu.current = &menu.wordWin;
  menu.wordWin.OpenClose(true, true);
  EXPECT_EQ(frame->focusWindow, &menu.wordWin);
  EXPECT_EQ(menu.wordWin.panelHidden, 0);
  // Without a related-entries window the related button does nothing and
  // the help text follows the entry (no data: no links).
  PadStateBlock* pads = GetPadStateBlock();
  // Input reads the pressed mask from the shared pad block, which keeps its value until the test
  // writes it again.
  pads->pads[0].pressed = kDictRelatedButton;
  EXPECT_FALSE(menu.wordWin.Input());
  EXPECT_EQ(menu.wordWin.busy, 0);
  EXPECT_EQ(frame->messageOwnerId, kDictMessagePlain);

  pads->pads[0].pressed = GetButtonMaskB(pads);
  // True means that the window handled the press: the cancel has run the callback and the menu is
  // back in front.
  EXPECT_TRUE(menu.wordWin.Input());
  // Must be cleared before the window is reopened, or the next Input would take the same cancel
  // again.
  pads->pads[0].pressed = 0;
  EXPECT_EQ(menu.current, nullptr);
  EXPECT_EQ(menu.state, kWindowOpening);
  EXPECT_EQ(frame->focusWindow, &menu);
  EXPECT_EQ(frame->messageOwnerId, kDictMenuMessage);
  menu.wordWin.OpenClose(true, true);
  EXPECT_FALSE(menu.wordWin.Input());
  EXPECT_EQ(frame->messageOwnerId, kDictMessagePlain) << "reopened, the entry's help text comes back";
  frame->OnLeave();
  EXPECT_FALSE(IsInChain(&menu, &menu.wordWin.list)) << "torn down, the list goes with its window";
  EXPECT_EQ(menu.wordWin.next, nullptr);
}

TEST(DictionaryFrameTest, CancelInTheMenuClosesBothWindowsAndEndsWithOne) {
  DictionaryWorld world;
  ProbeEntry words;
  auto frame = RunningFrame(&world, &words);
  // Goes through CloseDictionaryMenu, set in RunningFrame, which puts the frame into its closing
  // phase and starts both windows closing.
  OnDictMenuItem(&frame->menuWin, kCancel);
  EXPECT_EQ(frame->phase, kDictPhaseClosing);
  EXPECT_EQ(frame->bgWin.state, kWindowClosing);
  EXPECT_EQ(frame->menuWin.state, kWindowClosing);
  frame->Update();
  EXPECT_EQ(frame->phase, kDictPhaseClosing) << "the windows are still closing";
  // Steps the windows by hand and leaves the frame alone, so the phase can only change at the next
  // frame Update. Eight ticks are enough for both windows to finish closing.
  for (int32_t tick = 0; tick < 8; ++tick) {
    frame->bgWin.Update();
    frame->menuWin.Update();
    frame->bgWin.Draw();
    frame->menuWin.Draw();
  }
  frame->Update();
  EXPECT_EQ(frame->phase, kDictPhaseEnded);
  EXPECT_FALSE(frame->IsDone());
  // Ending takes two updates: the one before found the windows closed and moved to the ended
  // phase, this one sets the result code that makes IsDone true.
  frame->Update();
  EXPECT_EQ(frame->resultCode.load(), kDictEndedToMenu);
  EXPECT_TRUE(frame->IsDone());
  frame->OnLeave();
}

TEST(DictionaryFrameTest, TheScreenWaitsForTheWholeLoadAndEndsWithTwoWhenItLeftNoPictures) {
  DictionaryWorld world;
  PictureHolder pictures;
  std::vector<uint8_t> image = datawriters::DictionaryDataWriter().Build();
  {
    CDictionaryFrame frame;
    world.Run(&frame);
    frame.OnEnter();
    // OnEnter only queues the load, and nothing runs the queue here. The test makes the pictures
    // and the data itself, and cancelling the request stands for the end of the load.
    ASSERT_TRUE(HasBackReadRequest(0, &LoadDictionaryResources));
    pictures.Make();
    ASSERT_NE(LoadDictionaryData(), nullptr);
    ASSERT_TRUE(ParseDictionaryImage(GetDictionaryData(), image.data(), static_cast<uint32_t>(image.size())));
    EXPECT_FALSE(frame.IsDictionaryLoaded()) << "pictures and data are in, but the rest of the load has not run";
    frame.Update();
    EXPECT_EQ(frame.phase, kDictPhaseLoading);
    CancelBackRead(0, &LoadDictionaryResources);  // the load is over
    EXPECT_TRUE(frame.IsDictionaryLoaded());
    EXPECT_EQ(frame.resultCode.load(), kFrameRunning);
    frame.OnLeave();
  }
  {
    // The pictures came but the data file was refused: an empty dictionary
    // is not shown.
    CDictionaryFrame frame;
    world.Run(&frame);
    frame.OnEnter();
    pictures.Make();
    ASSERT_NE(LoadDictionaryData(), nullptr);
    // Cuts off the second half, so the parser refuses the image. The last block does not parse, so
    // the shortened image can stay.
    image.resize(image.size() / 2);
    EXPECT_FALSE(ParseDictionaryImage(GetDictionaryData(), image.data(), static_cast<uint32_t>(image.size())));
    CancelBackRead(0, &LoadDictionaryResources);
    EXPECT_FALSE(frame.IsDictionaryLoaded());
    // No Update has run since OnEnter, so it is the IsDictionaryLoaded query itself that ends the
    // screen once the load is over with something missing.
    EXPECT_EQ(frame.resultCode.load(), kDictEndedLoadFailed);
    frame.OnLeave();
  }
  {
    // The request never ran (dropped, or the readers were stopped): no
    // pictures will come, so the screen ends instead of waiting for ever.
    CDictionaryFrame frame;
    world.Run(&frame);
    frame.OnEnter();
    CancelBackRead(0, &LoadDictionaryResources);
    EXPECT_FALSE(frame.IsDictionaryLoaded());
    EXPECT_EQ(frame.resultCode.load(), kDictEndedLoadFailed);
    frame.OnLeave();
  }
}

// Step 0 counts the ticks it waits and, once the load is over with
// everything in, opens both windows as the screen's children; step 1 runs
// them with the count cleared.
TEST(DictionaryFrameTest, TheFinishedLoadOpensBothWindowsAndTheRunningStepClearsTheWait) {
  DictionaryWorld world;
  PictureHolder pictures;
  std::vector<uint8_t> image = datawriters::DictionaryDataWriter().Build();
  CDictionaryFrame frame;
  world.Run(&frame);
  frame.OnEnter();
  EXPECT_EQ(frame.elapsedTicks, 0);
  frame.Update();
  frame.Update();
  EXPECT_EQ(frame.phase, kDictPhaseLoading) << "the load is still queued";
  EXPECT_GE(frame.elapsedTicks, 2) << "each waiting step counts its ticks";
  EXPECT_FALSE(frame.FindWindow(&frame.menuWin));

  pictures.Make();
  ASSERT_NE(LoadDictionaryData(), nullptr);
  ASSERT_TRUE(ParseDictionaryImage(GetDictionaryData(), image.data(), static_cast<uint32_t>(image.size())));
  CancelBackRead(0, &LoadDictionaryResources);  // the load is over
  // A single update after the request is gone takes the frame from loading to running and attaches
  // both windows.
  frame.Update();
  EXPECT_EQ(frame.phase, kDictPhaseRunning);
  EXPECT_EQ(frame.resultCode.load(), kFrameRunning);
  EXPECT_TRUE(frame.FindWindow(&frame.bgWin));
  EXPECT_TRUE(frame.FindWindow(&frame.menuWin));
  EXPECT_EQ(frame.bgWin.state, kWindowOpening);
  EXPECT_EQ(frame.bgWin.counter, 0) << "opened with its motion, not at once";
  EXPECT_EQ(frame.menuWin.state, kWindowOpening);
  EXPECT_EQ(frame.menuWin.userData, &frame);
  EXPECT_EQ(frame.menuWin.callback, &CloseDictionaryMenu);

  // The wait count is cleared by the first running step, not by the step that opens the windows,
  // hence one more update before the check.
  frame.Update();
  EXPECT_EQ(frame.phase, kDictPhaseRunning);
  EXPECT_EQ(frame.elapsedTicks, 0) << "the windows run; the wait is over";
  frame.OnLeave();
  EXPECT_FALSE(frame.FindWindow(&frame.menuWin));
  EXPECT_FALSE(frame.FindWindow(&frame.bgWin));
}

TEST(DictionaryScreensTest, TheModesGetTheDictionaryScreen) {
  DictionaryWorld world;
  ScopedServices<&GetModeServices, &InstallModeServices> modes;
  // Static, so that the lambda can count without a capture. It outlives a run of the test, so it
  // is set back to 0 below in case the test is repeated in one process.
  static int32_t othersAsked = 0;
  othersAsked = 0;
  modes->createScreen = [](SCREEN_ID) -> CFrame* {
    ++othersAsked;
    return nullptr;
  };
  // Has to come after the counting creator is in place, because the installer keeps the creator it
  // finds and passes on the screens that are not its own.
  InstallDictionaryScreens();
  const ModeServices& services = GetModeServices();
  EXPECT_EQ(services.createScreen(SCREEN_GALLERY), nullptr);
  EXPECT_EQ(othersAsked, 1) << "other screens go to the creator installed before";
  CFrame* frame = services.createScreen(SCREEN_DICTIONARY);
  ASSERT_NE(frame, nullptr);
  auto* dictionary = dynamic_cast<CDictionaryFrame*>(frame);
  ASSERT_NE(dictionary, nullptr);
  EXPECT_EQ(dictionary->phase, kDictPhaseConstructed);
  // Gives the frame back to the services that made it; neither pointer may be used afterwards. The
  // count still at 1 shows that the dictionary request never reached the earlier creator.
  services.destroyScreen(frame);
  EXPECT_EQ(othersAsked, 1);
}

}  // namespace
