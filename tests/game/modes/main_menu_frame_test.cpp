// The main menu: the ring of items from the remembered item, its turns
// (one per 10 ticks at either frame rate), the drawing positions and the
// pulse, the preview following the ring, the start window's cursor, and
// the frame from entry to the decided item.

#include "game/modes/main_menu_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/engine_core_services.h"
#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "engine/core/system_message_answer.h"
#include "game/app/gameflow.h"
#include "game/data/save/save_manager.h"
#include "game/data/save/save_request_layer.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/sheet_sprites.h"
#include "game/ui/sprite_sheet.h"
#include "platform/testkit/sandbox.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/modes/front_end_world.h"
#include "tests/support/scoped_services.h"

namespace {

std::vector<int32_t> Ring(const CMainMenuCmdWindow& w) { return {w.ring, w.ring + w.count}; }

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { GetFrontEndState() = FrontEndState{}; }
  void TearDown() override { SetFrameRate(1); }

  pf::testkit::Sandbox sandbox_{pf::testkit::Sandbox::Options{pf::ClockMode::kFast}};
  FrameWorld world_;
};

TEST_F(MainMenuTest, TheRingStartsAtTheRememberedItem) {
  struct Case {
    int32_t remembered;
    std::vector<int32_t> ring;
  };
  const Case cases[] = {
      {0, {0, 1, 2, 3, 4, 5, 6}}, {5, {5, 6, 0, 1, 2, 3, 4}}, {6, {6, 0, 1, 2, 3, 4, 5}},
      {7, {0, 1, 2, 3, 4, 5, 6}}, {-1, {0, 1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    CMainMenuCmdWindow ring;
    ring.ResetContents(c.remembered);
    EXPECT_EQ(Ring(ring), c.ring) << c.remembered;
    EXPECT_EQ(ring.cursor, 0);
  }
}

TEST_F(MainMenuTest, TheRingTurnsOncePerTenTicksAtEitherRate) {
  for (int32_t rate : {1, 2}) {
    SCOPED_TRACE(rate);
    SetFrameRate(rate);
    CMainMenuCmdWindow ring;
    ring.ResetContents(0);
    ring.active = 1;
    ring.OnActivate();
    ASSERT_TRUE(ring.OnUp(true));  // the last item comes to the front
    EXPECT_EQ(Ring(ring), (std::vector<int32_t>{6, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ring.direction, MAIN_MENU_TURN_BACK);
    int32_t updates = 0;
    while (ring.direction != MAIN_MENU_AT_REST && updates < 100) {
      EXPECT_FALSE(ring.OnDown(true)) << "refused while turning";
      EXPECT_FALSE(ring.OnUp(true));
      ring.OnUpdate();
      ++updates;
    }
    EXPECT_EQ(updates, 10 / rate);
    EXPECT_EQ(ring.blink, kMainMenuSettledBlink);
    EXPECT_EQ(ring.FrontAlpha(), 254);
    ASSERT_TRUE(ring.OnDown(true));
    ASSERT_TRUE((ring.OnUpdate(), ring.direction == MAIN_MENU_TURN_FORWARD));
    EXPECT_EQ(Ring(ring), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  }
}

TEST_F(MainMenuTest, ThePulseRunsOnlyAtRestWhileActive) {
  CMainMenuCmdWindow ring;
  ring.ResetContents(0);
  ring.OnActivate();
  EXPECT_EQ(ring.FrontAlpha(), 255);  // inactive
  ring.active = 1;
  EXPECT_EQ(ring.FrontAlpha(), kMainMenuPulseFloor);
  for (int32_t i = 0; i < 50; ++i) ring.OnUpdate();
  EXPECT_EQ(ring.FrontAlpha(), 255);
  EXPECT_EQ(ring.idleCycle, 50);
  for (int32_t i = 0; i < 350; ++i) ring.OnUpdate();
  EXPECT_EQ(ring.idleCycle, 0);  // the 400-tick glint cycle wrapped
  ring.OnDown(true);
  EXPECT_EQ(ring.FrontAlpha(), 255);
}

TEST_F(MainMenuTest, PositionsShowTheWrapCopiesAndMoveFromTheirSources) {
  CMainMenuCmdWindow ring;
  ring.ResetContents(2);
  const int32_t expected[kMainMenuDrawPositions] = {2, 3, 4, 5, 6, 0, 1, 5, 2};
  for (int32_t i = 0; i < kMainMenuDrawPositions; ++i) EXPECT_EQ(ring.ItemAtPosition(i), expected[i]) << i;
  EXPECT_EQ(ring.ItemAtPosition(9), -1);

  struct Case {
    int32_t position;
    uint8_t direction;
    float atStart;
  };
  const Case cases[] = {
      {0, MAIN_MENU_TURN_BACK, 547.0f},    {3, MAIN_MENU_TURN_BACK, -221.0f},   {7, MAIN_MENU_TURN_BACK, -21.0f},
      {0, MAIN_MENU_TURN_FORWARD, -121.0f}, {7, MAIN_MENU_TURN_FORWARD, 747.0f}, {6, MAIN_MENU_TURN_FORWARD, 298.0f},
  };
  for (const Case& c : cases) {
    ring.direction = c.direction;
    ring.step = 0;
    EXPECT_FLOAT_EQ(ring.CurrentOffset(c.position), c.atStart) << c.position;
    ring.step = 5;
    const float settled = CMainMenuCmdWindow::PositionOffset(c.position);
    EXPECT_FLOAT_EQ(ring.CurrentOffset(c.position), (c.atStart + settled) / 2.0f) << c.position;
  }
  EXPECT_FLOAT_EQ(CMainMenuCmdWindow::PositionTilt(3), -80.0f);
}

TEST_F(MainMenuTest, ThePreviewFollowsTheRingAndScalesItsPanels) {
  CMainMenuCmdWindow ring;
  ring.ResetContents(0);
  ring.OnUp(true);  // 6 0 1 2 3 4 5
  CMainMenuImageWindow image;
  image.FollowRing(ring, true);
  EXPECT_EQ(std::vector<int32_t>(image.items, image.items + 4), (std::vector<int32_t>{1, 0, 6, 5}));
  EXPECT_FLOAT_EQ(image.PanelScale(0), 1.0f);
  EXPECT_FLOAT_EQ(image.PanelScale(3), 0.0f);
  for (int32_t i = 0; i < 5; ++i) image.OnUpdate();
  EXPECT_FLOAT_EQ(image.PanelScale(0), 0.8f);
  image.FollowRing(ring, false);
  EXPECT_FLOAT_EQ(image.PanelScale(0), 0.6f);
  EXPECT_FLOAT_EQ(image.PanelScale(3), 1.0f);
  for (int32_t i = 0; i < 20; ++i) image.OnUpdate();
  EXPECT_EQ(image.step, kMainMenuTurnTicks);
  const float rest[4] = {0.6f, 0.8f, 1.0f, 0.0f};
  for (int32_t p = 0; p < 4; ++p) EXPECT_FLOAT_EQ(image.PanelScale(p), rest[p]) << p;

  CMainMenuCmdWindow empty;
  image.FollowRing(empty, false);
  for (int32_t item : image.items) EXPECT_EQ(item, kMainMenuCancelItem);
}

TEST_F(MainMenuTest, TheCategoryButtonsDoNothingOnTheRing) {
  CMainMenuCmdWindow ring;
  ring.ResetContents(0);
  ring.active = 1;
  ring.OnActivate();
  int32_t events = 0;
  ring.eventTarget = &events;
  ring.eventHandler = [](void* count, int32_t) { ++*static_cast<int32_t*>(count); };
  PadStateBlock* pads = GetPadStateBlock();
  ASSERT_NE(pads, nullptr);
  // Pressed afresh and only repeating, previous and next.
  for (const bool fresh : {true, false}) {
    for (const uint32_t bit : {0x40000u, 0x80000u}) {
      pads->pads[0].pressed = fresh ? bit : 0;
      pads->pads[0].repeat = bit;
      EXPECT_FALSE(ring.DispatchPadInput()) << bit << " " << fresh;
      EXPECT_FALSE(ring.OnPrevCategory(fresh));
      EXPECT_FALSE(ring.OnNextCategory(fresh));
    }
  }
  EXPECT_EQ(events, 0);
  EXPECT_EQ(Ring(ring), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  // The same dispatch reports a button the ring takes.
  pads->pads[0].pressed = kPadUp;
  pads->pads[0].repeat = 0;
  EXPECT_TRUE(ring.DispatchPadInput());
  EXPECT_EQ(events, 1);
  pads->pads[0].pressed = 0;
}

TEST_F(MainMenuTest, TheStartCursorWrapsOnlyOnAFreshPress) {
  struct Case {
    int32_t from;
    bool up;
    bool fresh;
    bool taken;
    int32_t to;
  };
  const Case cases[] = {
      {0, true, true, true, 2},   {0, true, false, false, 0}, {2, false, true, true, 0},
      {2, false, false, false, 2}, {1, true, false, true, 0},  {1, false, false, true, 2},
  };
  for (const Case& c : cases) {
    CMainMenuDmyStartSelWindow start;
    start.cursor = c.from;
    EXPECT_EQ(c.up ? start.OnUp(c.fresh) : start.OnDown(c.fresh), c.taken) << c.from << c.up << c.fresh;
    EXPECT_EQ(start.cursor, c.to);
  }
}

class MainMenuFrameTest : public FrontEndWorld {
 protected:
  void SetUp() override {
    SetUpWorld();
    GetFrontEndState() = FrontEndState{};
    ui_->currentFocusSlot = &GetCurrentFrameFocusSlot;
  }
  void TearDown() override {
    world_->system->currentFrame.store(nullptr);
    FrontEndWorld::TearDown();
  }

  // The menu is the running screen (its focus slot is the frame's); its
  // pictures are read, it fades in and takes input.
  void Enter(CMainMenuFrame* menu) {
    world_->system->currentFrame.store(menu);
    menu->OnEnter();
    ASSERT_TRUE(WaitFor([&] {
      PollBackReaders();
      menu->UpdateStep();
      return menu->nextState != 0;
    }));
    for (int32_t i = 0; i < 100 && menu->nextState != 2; ++i) menu->UpdateStep();
    ASSERT_EQ(menu->nextState, 2);
    menu->UpdateStep();
  }
  // Steps until the result is set; the result.
  static int32_t RunOut(CMainMenuFrame* menu) {
    for (int32_t i = 0; i < 10 && menu->resultCode.load() == 0; ++i) menu->UpdateStep();
    return menu->resultCode.load();
  }
};

TEST_F(MainMenuFrameTest, DecidingAnItemEndsTheMenuAndIsRemembered) {
  struct Case {
    int32_t remembered;
    int32_t turns;  // downward turns before deciding
    int32_t event;
    int32_t item;
  };
  const Case cases[] = {{0, 0, 1, -1}, {0, 5, 1, 5}, {5, 1, 1, 6}, {3, 0, 1, 3}, {4, 0, 2, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    GetFrontEndState().mainMenuSelection = c.remembered;
    CMainMenuFrame menu;
    Enter(&menu);
    EXPECT_EQ(menu.ctrl.cmdWindow.ring[0], c.remembered);
    EXPECT_EQ(menu.ctrl.cmdWindow.active, 1);
    for (int32_t t = 0; t < c.turns; ++t) {
      ASSERT_TRUE(menu.ctrl.cmdWindow.OnDown(true));
      menu.ctrl.OnRingEvent(14);
      for (int32_t i = 0; i < kMainMenuTurnTicks; ++i) menu.UpdateStep();
    }
    menu.ctrl.OnRingEvent(c.event);
    if (c.item < 0) {
      // The realm item opens the start window first.
      EXPECT_EQ(menu.ctrl.cmdWindow.active, 0);
      EXPECT_EQ(menu.focusWindow, &menu.ctrl.startWindow);
      menu.ctrl.startWindow.cursor = 0;
      menu.ctrl.OnStartEvent(1);
      EXPECT_EQ(RunOut(&menu), 1);
      EXPECT_EQ(menu.selection[0], 0);
      EXPECT_EQ(GetFrontEndState().continueFromSave, 0);
      continue;
    }
    EXPECT_EQ(RunOut(&menu), 1);
    EXPECT_EQ(menu.selection[0], c.item);
    EXPECT_EQ(GetFrontEndState().mainMenuSelection, c.event == 2 ? c.remembered : c.item);
    menu.OnLeave();
  }
}

TEST_F(MainMenuFrameTest, ThePackIsDrawnOnceReadAndReleasedOnLeaving) {
  CMainMenuFrame menu;
  Enter(&menu);
  EXPECT_TRUE(IsMainMenuResourceFlagSet());
  EXPECT_EQ(GetFrontTexturePack()->count, 1);
  EXPECT_NE(GetFrontTexturePack()->flags & kTexturePackVisible, 0);
  menu.OnLeave();
  EXPECT_FALSE(IsMainMenuResourceFlagSet());
  EXPECT_EQ(GetFrontTexturePack()->count, 0);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
}

class MainMenuWithoutPicturesTest : public FrontEndWorld {
 protected:
  void SetUp() override { SetUpWorld(kMainMenuPackFiles[1]); }
};

TEST_F(MainMenuWithoutPicturesTest, AMenuWhosePicturesFailEndsWithQuit) {
  CMainMenuFrame menu;
  menu.OnEnter();
  ASSERT_TRUE(WaitFor([&] {
    PollBackReaders();
    menu.UpdateStep();
    return menu.resultCode.load() != 0;
  }));
  EXPECT_EQ(menu.resultCode.load(), kFrameQuit);
  EXPECT_EQ(menu.nextState, 0);
  menu.OnLeave();
}

TEST_F(MainMenuFrameTest, CancellingTheStartWindowGivesTheRingItsFocusAndPulseBack) {
  CMainMenuFrame menu;
  Enter(&menu);
  menu.ctrl.OnRingEvent(1);
  ASSERT_EQ(menu.ctrl.cmdWindow.active, 0);
  menu.ctrl.OnStartEvent(2);
  EXPECT_EQ(menu.ctrl.cmdWindow.active, 1);
  EXPECT_EQ(menu.focusWindow, &menu.ctrl.cmdWindow);
  menu.UpdateStep();
  EXPECT_NE(menu.ctrl.cmdWindow.blink, 0);  // the pulse runs again
  EXPECT_EQ(menu.resultCode.load(), 0);
  menu.OnLeave();
}

// A layer that never ends its request: the manager stays busy until the
// test ends the operation by hand.
class MainMenuEndlessSaveLayer : public ISaveRequestLayer {
 public:
  void Start(PlatformSaveRequest*) override {}
  bool IsDone(PlatformSaveRequest*) override { return false; }
  void Reset(PlatformSaveRequest*) override {}
};

// The running operation ended by hand with `loaded` as its done flag.
void EndMainMenuLoad(SaveManager* manager, bool loaded) {
  manager->busy = false;
  manager->handover = SAVE_HANDOVER_NONE;
  manager->layer = nullptr;
  manager->done = loaded;
}

class MainMenuContinueTest : public MainMenuFrameTest {
 protected:
  void SetUp() override {
    MainMenuFrameTest::SetUp();
    engine_->openSystemMessage = [](const char*) {
      ++shownMessages_;
      return 0;
    };
    shownMessages_ = 0;
    ClearSystemMessageAnswer();
  }
  void TearDown() override {
    DestroySaveManager();
    ClearSystemMessageAnswer();
    MainMenuFrameTest::TearDown();
  }
  // The realm item decided and the start window's continue line chosen.
  static void ChooseContinue(CMainMenuFrame* menu, int32_t cursor) {
    menu->ctrl.OnRingEvent(1);
    ASSERT_EQ(menu->focusWindow, &menu->ctrl.startWindow);
    menu->ctrl.startWindow.cursor = cursor;
    menu->ctrl.OnStartEvent(1);
  }
  // The start window came back with the focus, the busy sign cleared and
  // the menu still running.
  static void ExpectStartWindowBack(CMainMenuFrame* menu) {
    EXPECT_EQ(menu->ctrl.waitingForLoad, 0);
    EXPECT_EQ(menu->focusWindow, &menu->ctrl.startWindow);
    EXPECT_EQ(GetScreenFade()->busySignKind, kDimNone);
    EXPECT_EQ(GetScreenFade()->busyCounterA, 0);
    EXPECT_EQ(menu->resultCode.load(), 0);
    EXPECT_EQ(GetFrontEndState().continueFromSave, 0);
  }

  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> engine_;
  static inline int32_t shownMessages_ = 0;
};

TEST_F(MainMenuContinueTest, WithoutASaveManagerTheStartWindowComesBack) {
  CMainMenuFrame menu;
  Enter(&menu);
  ASSERT_EQ(GetSaveManager(), nullptr);
  ChooseContinue(&menu, 1);
  EXPECT_EQ(menu.ctrl.waitingForLoad, 1);
  EXPECT_NE(menu.focusWindow, &menu.ctrl.startWindow);
  EXPECT_EQ(GetScreenFade()->busySignKind, kDimmed);
  GetScreenFade()->busyCounterA = 4;
  menu.UpdateStep();
  ExpectStartWindowBack(&menu);
  menu.OnLeave();
}

// Each continue line reads its own save type; only that read ending well
// continues the realm. A read that fails, or another operation that kept
// it from starting, brings the start window back; a second decide while
// the read runs is ignored.
TEST_F(MainMenuContinueTest, OnlyTheChosenSavesGoodReadContinuesTheRealm) {
  ASSERT_TRUE(CreateSaveManager());
  SaveManager* manager = GetSaveManager();
  MainMenuEndlessSaveLayer layer;
  struct Case {
    const char* what;
    int32_t cursor;
    bool busyBefore;  // another operation runs when the line is chosen
    bool loaded;
    bool heldSlot;
  };
  const Case cases[] = {
      {"realm saves, good read", 1, false, true, false},
      {"quick save, good read with a held slot", 2, false, true, true},
      {"realm saves, failed read", 1, false, false, false},
      {"another operation ran instead", 2, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GetFrontEndState() = FrontEndState{};
    shownMessages_ = 0;
    ClearSystemMessageAnswer();
    manager->slotInUse[0].store(c.heldSlot);
    manager->kind = -1;
    manager->type = 0;
    if (c.busyBefore) {
      manager->busy = true;
      manager->kind = 1;
      manager->handover = SAVE_HANDOVER_PLATFORM;
      manager->layer = &layer;
    }
    CMainMenuFrame menu;
    Enter(&menu);
    ChooseContinue(&menu, c.cursor);
    ASSERT_EQ(menu.ctrl.waitingForLoad, 1);
    if (!c.busyBefore) {
      EXPECT_EQ(manager->kind, 3);
      EXPECT_EQ(manager->type, c.cursor);
    } else {
      EXPECT_EQ(manager->kind, 1) << "a busy manager starts nothing";
    }
    // While the manager works the menu waits, and a second decide starts
    // nothing.
    manager->busy = true;
    manager->handover = SAVE_HANDOVER_PLATFORM;
    manager->layer = &layer;
    menu.ctrl.OnStartEvent(1);
    menu.UpdateStep();
    EXPECT_EQ(menu.ctrl.waitingForLoad, 1);
    EXPECT_EQ(menu.resultCode.load(), 0);
    EndMainMenuLoad(manager, c.loaded);
    menu.UpdateStep();
    if (c.loaded && !c.busyBefore) {
      EXPECT_EQ(RunOut(&menu), 1);
      EXPECT_EQ(menu.selection[0], 0);
      EXPECT_EQ(GetFrontEndState().continueFromSave, 1);
      EXPECT_EQ(shownMessages_, c.heldSlot ? 1 : 0);
    } else {
      ExpectStartWindowBack(&menu);
      EXPECT_EQ(shownMessages_, 0);
    }
    menu.OnLeave();
  }
  manager->slotInUse[0].store(false);
}

// A new game after a load that ended well must not start as a loaded one.
TEST_F(MainMenuContinueTest, ANewGameClearsTheLoadedMark) {
  ASSERT_TRUE(CreateSaveManager());
  GetSaveManager()->done = true;
  GetFrontEndState().continueFromSave = 1;
  CMainMenuFrame menu;
  Enter(&menu);
  ChooseContinue(&menu, 0);
  EXPECT_EQ(RunOut(&menu), 1);
  EXPECT_FALSE(SaveData::GetFlag());
  EXPECT_EQ(GetFrontEndState().continueFromSave, 0);
  EXPECT_EQ(menu.ctrl.waitingForLoad, 0);
  menu.OnLeave();
}

// A sprite record of the test's own: no textures, each entry told by where
// it starts on its texture (100 + entry on the first sheet, 200 + entry on
// the second), and exactly the entries the ring, the panels and the glint
// ask for: 19 on the first sheet, 21 on the second.
class MainMenuDrawTest : public MainMenuTest {
 protected:
  static constexpr int32_t kFirstEntries = kMainMenuReducedUnderlayEntry + 1;
  static constexpr int32_t kSecondEntries = kMainMenuItemCount * kMainMenuPictureVariants;
  void SetUp() override {
    MainMenuTest::SetUp();
    for (int32_t sheet = 0; sheet < 2; ++sheet) {
      for (int32_t e = 0; e < 32; ++e) {
        SpriteSheetRecord& entry = entries_[sheet][e];
        entry.x = static_cast<uint16_t>((sheet == 0 ? 100 : 200) + e);
        entry.width = 40;
        entry.height = 10;
        entry.textureWidth = 1024;
        entry.textureHeight = 1024;
      }
      record_.sheets[sheet].entries = entries_[sheet];
      record_.sheets[sheet].entryCount = sheet == 0 ? kFirstEntries : kSecondEntries;
    }
  }
  // The entry a shown sprite was set from on `sheet`; -1 when hidden.
  static int32_t EntryOf(const CPrimSprt& sprite, int32_t sheet) {
    if (sprite.IsHidden()) return -1;
    return static_cast<int32_t>(std::lround(sprite.u0 * 1024.0f)) - (sheet == 0 ? 100 : 200);
  }

  SpriteSheetRecord entries_[2][32] = {};
  SheetSpriteRecord record_{};
};

// Each place shows its item's picture in its variant: the front place the
// front picture at the pulse's alpha, the others their other picture, the
// second pass the reduced ones at alpha 125; places past the wrap copies
// are hidden.
TEST_F(MainMenuDrawTest, TheRingPlacesShowTheirItemsPictures) {
  CMainMenuCmdWindow ring;
  ring.ResetContents(3);
  ring.active = 1;
  ring.OnActivate();
  ring.blink = 50;
  ring.LayoutRing(&record_);
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t position = 0; position < kMainMenuDrawPositions; ++position) {
      SCOPED_TRACE(pass * 100 + position);
      const MainMenuRingSlot& slot = ring.slots[pass * kMainMenuDrawPositions + position];
      const int32_t item = ring.ItemAtPosition(position);
      if (item < 0) {
        EXPECT_TRUE(slot.transform.IsHidden());
        EXPECT_TRUE(slot.picture.IsHidden());
        EXPECT_TRUE(slot.pop.IsHidden());
        continue;
      }
      const int32_t variant = pass == 1 ? MAIN_MENU_PICTURE_REDUCED
                                        : (position == 0 ? MAIN_MENU_PICTURE_FRONT : MAIN_MENU_PICTURE_OTHER);
      EXPECT_EQ(EntryOf(slot.picture, 1), item * kMainMenuPictureVariants + variant);
      EXPECT_EQ(EntryOf(slot.underlay, 0), pass == 1 ? kMainMenuReducedUnderlayEntry : kMainMenuUnderlayEntry);
      EXPECT_FALSE(slot.transform.IsHidden());
      EXPECT_EQ(slot.transform.enable, 1);
      EXPECT_EQ(slot.pop.enable, 0);
      EXPECT_FLOAT_EQ(slot.transform.offsetY, CMainMenuCmdWindow::PositionOffset(position));
      EXPECT_EQ(slot.picture.colour.a, pass == 1 ? 125 : 255);
      EXPECT_EQ(slot.underlay.colour.a, pass == 1 ? 125 : 255);
    }
  }
  // A record short of an item's pictures hides them instead of showing
  // another's.
  record_.sheets[1].entryCount = kSecondEntries - 1;
  ring.LayoutRing(&record_);
  const int32_t lastItemPlace = 6 - 3;  // the ring from 3: item 6 at place 3
  EXPECT_TRUE(ring.slots[kMainMenuDrawPositions + lastItemPlace].picture.IsHidden());
  EXPECT_FALSE(ring.slots[lastItemPlace].picture.IsHidden());
  record_.sheets[1].entryCount = kSecondEntries;
  // Seven items and their two wrap copies fill all nine places.
  EXPECT_EQ(ring.ItemAtPosition(7), 6);
  EXPECT_EQ(ring.ItemAtPosition(8), 3);
  // Away from the curve's peak the front picture is dimmer.
  ring.blink = 0;
  ring.LayoutRing(&record_);
  EXPECT_EQ(ring.slots[0].picture.colour.a, kMainMenuPulseFloor);
  EXPECT_EQ(ring.slots[1].picture.colour.a, 255);
}

// Half-way through a turn a place stands half-way between where its item
// came from and where it goes, offset and tilt alike.
TEST_F(MainMenuDrawTest, ATurningPlaceMovesAndTiltsFromItsSource) {
  for (bool back : {true, false}) {
    SCOPED_TRACE(back);
    CMainMenuCmdWindow ring;
    ring.ResetContents(0);
    ring.active = 1;
    ASSERT_TRUE(back ? ring.OnUp(true) : ring.OnDown(true));
    ring.step = kMainMenuTurnTicks / 2;
    ring.LayoutRing(&record_);
    for (int32_t position = 0; position < kMainMenuDrawPositions; ++position) {
      const int32_t from = CMainMenuCmdWindow::TurnSource(position, ring.direction);
      const float offset =
          (CMainMenuCmdWindow::PositionOffset(from) + CMainMenuCmdWindow::PositionOffset(position)) / 2.0f;
      const float tilt = (CMainMenuCmdWindow::PositionTilt(from) + CMainMenuCmdWindow::PositionTilt(position)) / 2.0f;
      EXPECT_FLOAT_EQ(ring.slots[position].transform.offsetY, offset) << position;
      EXPECT_NEAR(ring.slots[position].transform.angleA, tilt * 3.14159265f / 180.0f, 1e-5f) << position;
    }
    // While turning the front picture does not pulse.
    EXPECT_EQ(ring.slots[0].picture.colour.a, 255);
  }
}

// The glint crosses the front picture during ticks 200..220 of the idle
// cycle, 66.56 pixels a tick, only while the ring rests and is active.
TEST_F(MainMenuDrawTest, TheGlintSweepsOnlyInItsTicks) {
  struct Case {
    int32_t idle;
    uint8_t active;
    bool turning;
    float offset;  // negative: not shown
  };
  const Case cases[] = {{199, 1, false, -1.0f}, {200, 1, false, 0.0f},   {210, 1, false, 665.6f},
                        {220, 1, false, 1331.2f}, {221, 1, false, -1.0f}, {210, 0, false, -1.0f},
                        {210, 1, true, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idle);
    CMainMenuCmdWindow ring;
    ring.ResetContents(0);
    ring.active = c.active;
    if (c.turning) {
      ASSERT_TRUE(ring.OnDown(true));
    }
    ring.idleCycle = c.idle;
    if (c.offset < 0.0f) {
      EXPECT_LT(ring.GlintOffset(), 0.0f);
    } else {
      EXPECT_NEAR(ring.GlintOffset(), c.offset, 1e-3f);
    }
    ring.LayoutRing(&record_);
    for (int32_t slot = 1; slot < 2 * kMainMenuDrawPositions; ++slot) EXPECT_TRUE(ring.slots[slot].glint.IsHidden());
    const CPrimSprt& glint = ring.slots[0].glint;
    if (c.offset < 0.0f) {
      EXPECT_TRUE(glint.IsHidden());
    } else {
      EXPECT_EQ(EntryOf(glint, 0), kMainMenuGlintEntry);
      EXPECT_NEAR(glint.x0 - ring.slots[0].picture.x0, c.offset, 1e-3f);
    }
  }
}

// Panels 0 and 1 show the items behind (entry item + 7), 2 and 3 the front
// ones (entry item), each 652 x 512 at the window; at rest panel 3 is
// gone, and during a turn the panels slide the turn's way.
TEST_F(MainMenuDrawTest, ThePreviewPanelsFollowTheRing) {
  CMainMenuCmdWindow ring;
  ring.ResetContents(2);
  CMainMenuImageWindow image;
  image.x = 570.0f;
  image.y = 74.0f;
  image.FollowRing(ring, false);
  image.step = kMainMenuTurnTicks;
  image.LayoutPanels(&record_);
  const int32_t expected[4] = {4 + 7, 3 + 7, 2, -1};
  for (int32_t panel = 0; panel < 4; ++panel) {
    SCOPED_TRACE(panel);
    const MainMenuPanel& p = image.panels[panel];
    if (expected[panel] < 0) {
      EXPECT_TRUE(p.picture.IsHidden());
      EXPECT_TRUE(p.transform.IsHidden());
      continue;
    }
    EXPECT_EQ(EntryOf(p.picture, 0), expected[panel]);
    EXPECT_FLOAT_EQ(p.picture.x0, 570.0f);
    EXPECT_FLOAT_EQ(p.picture.x1 - p.picture.x0, kMainMenuPanelWidth);
    EXPECT_FLOAT_EQ(p.picture.y1 - p.picture.y0, kMainMenuPanelHeight);
    EXPECT_FLOAT_EQ(p.transform.scale, image.PanelScale(panel));
    EXPECT_FLOAT_EQ(p.transform.offsetX, 0.0f);
  }
  // A turn forward: panel 3 shrinks from full size and every panel slides.
  image.FollowRing(ring, false);
  image.step = kMainMenuTurnTicks / 2;
  image.LayoutPanels(&record_);
  EXPECT_FALSE(image.panels[3].picture.IsHidden());
  EXPECT_FLOAT_EQ(image.panels[3].transform.scale, 0.5f);
  EXPECT_FLOAT_EQ(image.panels[2].transform.offsetX, kMainMenuPanelSlide / 2.0f);
  image.FollowRing(ring, true);
  image.step = kMainMenuTurnTicks / 2;
  image.LayoutPanels(&record_);
  EXPECT_FLOAT_EQ(image.panels[2].transform.offsetX, -kMainMenuPanelSlide / 2.0f);
  EXPECT_FLOAT_EQ(image.panels[0].transform.scale, 0.8f);
  // Items past the cancel show nothing.
  image.items[1] = 8;
  image.LayoutPanels(&record_);
  EXPECT_TRUE(image.panels[1].picture.IsHidden());
}

TEST_F(MainMenuDrawTest, TheStartWindowMarksTheCursorLine) {
  CMainMenuDmyStartSelWindow start;
  start.x = 512.0f;
  start.y = 288.0f;
  for (int32_t cursor = 0; cursor < kMainMenuStartLines; ++cursor) {
    start.cursor = cursor;
    start.LayoutLines();
    for (int32_t line = 0; line < kMainMenuStartLines; ++line) {
      EXPECT_FALSE(start.lines[line].IsHidden());
      EXPECT_EQ(start.LineColour(line), line == cursor ? 0 : 4) << cursor << line;
    }
  }
}

}  // namespace
