// The info menu's hand-off with the battle scene: the real CBattleMain held
// in its menu phase while the menu is open and let back to play once the
// close has finished, repeated opens and closes of a menu in the wrong
// state, the wait for the reload jobs, the forced closes and the
// preparation phase's end.

#include "game/modes/infomenu/info_menu_pause.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_actor_services.h"
#include "game/battle/scene/battle_event_services.h"
#include "game/battle/scene/battle_main.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/tutorial_record.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/game/app/frame_world.h"
#include "game/data/state/state_services.h"
#include "game/realm/realm_services.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/sound_manager.h"
#include "tests/support/scoped_hud_parts.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

using ScopedBattleSceneServices = ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices>;

void ClearModeFlags() {
  GameModeState* s = GetGameModeState();
  for (auto* word : {&s->flagsA, &s->flagsB, &s->setRequestA, &s->setRequestB, &s->clearRequestA,
                     &s->clearRequestB}) {
    word->store(0);
  }
}

// The pad block's three logical-input switches, as one value when they
// agree, else -1.
int32_t PadLogicalInput() {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads->bindingsEnabled != pads->analogAxesEnabled || pads->analogAxesEnabled != pads->analogCompanion) {
    return -1;
  }
  return pads->bindingsEnabled;
}

// The reader is not started in these tests: a queued job stays queued until
// the test finishes it, the way the reader's poll would.
int32_t FinishQueuedReads() {
  int32_t finished = 0;
  for (BackReadSlot& slot : GetBackReader(0).slots) {
    if (slot.state.load() == kBackReadQueued || slot.state.load() == kBackReadRunning) {
      slot.state.store(kBackReadDone);
      ++finished;
    }
  }
  return finished;
}

class InfoMenuPauseTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 1u << 20;

  void SetUp() override {
    ASSERT_TRUE(Heap().Init(Arena(), kHeapBytes));
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    // The battle's pads start with their logical input on.
    SetBindingsEnabled(GetPadStateBlock(), 1);
    SetAnalogFlags(GetPadStateBlock(), 1);
    ClearModeFlags();
    menu_ = CreateInfoMenuWin();
    ASSERT_NE(menu_, nullptr);
    FillInfoMenuBattleServices(&*services_);
  }
  void TearDown() override {
    StopBackReaders();
    DeleteInfoMenuWin();
    DestroyPadStateBlock();
    ClearModeFlags();
  }

  // Runs the menu's per-frame update `frames` times.
  void RunMenu(int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) menu_->Update();
  }

  static CBlockHeap& Heap() { return GetProgramHeap().heap; }
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kHeapBytes];
    return arena;
  }

  SystemArena system_;
  ScopedBattleSceneServices services_;
  CInfoMenuWin* menu_ = nullptr;
};

// The pause as the frame runs it: the update (phase change, phase step,
// the menu's close check), then the transition poll. The battle's own step
// is phase 5's; while the scene sits in phase 6 it does not run.
TEST_F(InfoMenuPauseTest, TheBattleStaysInTheMenuPhaseWhileTheMenuIsOpenAndPlaysOnOnceItHasClosed) {
  CBattleMain scene;
  scene.SetSceneState(PhaseWord(BattlePhase::Running));
  SetGameFlags(0x60, 0);
  scene.IsDone();
  ASSERT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::Menu));
  scene.Update();
  ASSERT_EQ(scene.GetPhase(), PhaseWord(BattlePhase::Menu));
  EXPECT_EQ(menu_->open, 1);
  EXPECT_TRUE(menu_->topMenu.IsShown());
  EXPECT_EQ(PadLogicalInput(), 0) << "the battle takes no pad input under the menu";

  for (int32_t frame = 0; frame < 10; ++frame) {
    scene.Update();
    scene.IsDone();
    menu_->Update();
    ASSERT_EQ(scene.GetPhase(), PhaseWord(BattlePhase::Menu)) << frame;
    ASSERT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::Menu)) << frame;
  }

  // The player leaves the menu: the close runs over the menu's updates and
  // the battle keeps waiting until it has finished.
  menu_->lastCommand = kInfoComClose;
  CloseInfoMenu(menu_, false);
  scene.Update();
  scene.IsDone();
  EXPECT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::Menu)) << "the close has not finished yet";
  RunMenu(2);
  EXPECT_EQ(menu_->open, 0);
  EXPECT_EQ(menu_->closeStage, kInfoMenuCloseNone);
  EXPECT_EQ(PadLogicalInput(), 1);
  scene.Update();
  scene.IsDone();
  EXPECT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::Running));
  scene.Hook52(PhaseWord(BattlePhase::Running));
  EXPECT_EQ(scene.GetPhase(), PhaseWord(BattlePhase::Running));
  EXPECT_FALSE(TestGameModeFlags(0x60, 0));
}

TEST_F(InfoMenuPauseTest, OpeningAnOpenMenuAgainChangesNothing) {
  GetBattleSceneServices().openInfoMenu(true);
  ASSERT_EQ(menu_->open, 1);
  // A command window asked for a release while the menu was open; a second
  // open must not present the menu anew and drop the request.
  menu_->reloadB = 1;
  menu_->reloadD = 1;
  GetBattleSceneServices().openInfoMenu(false);
  OpenInfoMenuForPreparation(menu_);
  EXPECT_EQ(menu_->open, 1);
  EXPECT_EQ(menu_->closing, 0);
  EXPECT_EQ(menu_->reloadB, 1);
  EXPECT_EQ(menu_->reloadD, 1);
  EXPECT_EQ(PadLogicalInput(), 0);
  EXPECT_TRUE(GetBattleSceneServices().infoMenuActive());
  // It still closes in one go.
  menu_->reloadB = menu_->reloadD = 0;
  CloseInfoMenu(menu_, false);
  RunMenu(2);
  EXPECT_EQ(menu_->open, 0);
  EXPECT_FALSE(GetBattleSceneServices().infoMenuActive());
}

TEST_F(InfoMenuPauseTest, ClosingAMenuThatIsNotOpenChangesNothing) {
  menu_->reloadC = 1;
  struct Case {
    void (*close)(CInfoMenuWin*);
    const char* name;
  };
  const Case cases[] = {
      {[](CInfoMenuWin* m) { CloseInfoMenu(m, false); }, "two-stage close"},
      {[](CInfoMenuWin* m) { CloseInfoMenu(m, true); }, "immediate two-stage close"},
      {&CloseInfoMenuForEvent, "event close"},
      {[](CInfoMenuWin*) { GetBattleSceneServices().infoMenuCloseCheck(); }, "forbidden check"},
  };
  SetGameFlags(0x80000, 0);
  CommitGameModeRequests();
  for (const Case& c : cases) {
    c.close(menu_);
    RunMenu(3);
    EXPECT_EQ(menu_->open, 0) << c.name;
    EXPECT_EQ(menu_->closeStage, kInfoMenuCloseNone) << c.name;
    EXPECT_EQ(menu_->reloadC, 1) << c.name << ": no reload is queued for a menu that was never open";
    EXPECT_EQ(CountBusyReaders(), 0u) << c.name;
    EXPECT_EQ(PadLogicalInput(), 1) << c.name;
  }
  // No window at all: every entry is a no-op.
  CloseInfoMenu(nullptr, true);
  ForceCloseInfoMenu(nullptr, true);
  OpenInfoMenuForPreparation(nullptr);
  EXPECT_FALSE(QueueInfoMenuReloads(nullptr));
  DeleteInfoMenuWin();
  menu_ = nullptr;
  GetBattleSceneServices().closeInfoMenu();
  GetBattleSceneServices().infoMenuCloseCheck();
  EXPECT_FALSE(GetBattleSceneServices().infoMenuActive());
  EXPECT_TRUE(GetBattleSceneServices().preBattleMenuClosed());
}

TEST_F(InfoMenuPauseTest, ACloseAfterAChangeWaitsForTheReloadsEvenWhenAskedAgain) {
  OpenInfoMenuForPause(menu_);
  menu_->reloadA = 1;
  menu_->reloadC = 1;
  CloseInfoMenu(menu_, false);
  EXPECT_EQ(menu_->closeStage, kInfoMenuCloseWaiting);
  EXPECT_EQ(CountBusyReaders(), 2u);
  EXPECT_EQ(menu_->reloadA + menu_->reloadC, 0);
  EXPECT_FALSE(menu_->topMenu.IsShown());
  EXPECT_EQ(menu_->topMenu.m_cursorState, 24) << "the idle look of the top menu's mode";
  RunMenu(5);
  // A repeated cancel while the jobs run must not skip the wait.
  CloseInfoMenu(menu_, true);
  RunMenu(1);
  EXPECT_EQ(menu_->closeStage, kInfoMenuCloseWaiting);
  EXPECT_EQ(menu_->open, 1);
  EXPECT_TRUE(GetBattleSceneServices().infoMenuActive());
  EXPECT_EQ(PadLogicalInput(), 0);

  EXPECT_EQ(FinishQueuedReads(), 2);
  RunMenu(1);
  EXPECT_EQ(menu_->closeStage, kInfoMenuCloseReloaded);
  RunMenu(1);
  EXPECT_EQ(menu_->open, 0);
  EXPECT_EQ(PadLogicalInput(), 1);
}

TEST_F(InfoMenuPauseTest, TheOfficerReloadIsNotQueuedInThePreparationOrAJoinableOnlineBattle) {
  struct Case {
    uint32_t flagsA;
    uint32_t busy;
  };
  const Case cases[] = {
      {0, 1}, {0x80, 0}, {0x100000 | 0x800000, 0}, {0x100000 | 0x1, 0}, {0x100000, 1}, {0x800000, 1},
  };
  for (const Case& c : cases) {
    StopBackReaders();
    GetGameModeState()->flagsA.store(c.flagsA);
    menu_->reloadA = 1;
    EXPECT_EQ(QueueInfoMenuReloads(menu_), c.busy != 0) << std::hex << c.flagsA;
    EXPECT_EQ(CountBusyReaders(), c.busy) << std::hex << c.flagsA;
    EXPECT_EQ(menu_->reloadA, 0);
  }
}

// A forced close in the middle of a two-stage close ends it: the menu the
// next pause opens stays open when the old reloads finish.
TEST_F(InfoMenuPauseTest, AMenuOpenedAfterAForcedCloseIsNotClosedByTheOldClose) {
  struct Case {
    void (*close)(CInfoMenuWin*);
    const char* name;
  };
  const Case cases[] = {
      {[](CInfoMenuWin* m) { ForceCloseInfoMenu(m, true); }, "forced close"},
      {&CloseInfoMenuForEvent, "event close"},
      {[](CInfoMenuWin*) { GetBattleSceneServices().closeInfoMenu(); }, "restart"},
  };
  for (const Case& c : cases) {
    OpenInfoMenuForPause(menu_);
    menu_->reloadC = 1;
    CloseInfoMenu(menu_, false);
    ASSERT_EQ(menu_->closeStage, kInfoMenuCloseWaiting) << c.name;
    c.close(menu_);
    EXPECT_EQ(menu_->open, 0) << c.name;
    OpenInfoMenuForPause(menu_);
    FinishQueuedReads();
    RunMenu(3);
    EXPECT_EQ(menu_->open, 1) << c.name;
    EXPECT_EQ(menu_->closeStage, kInfoMenuCloseNone) << c.name;
    ForceCloseInfoMenu(menu_, true);
    StopBackReaders();
  }
}

TEST_F(InfoMenuPauseTest, AStateThatForbidsTheMenuClosesItAtOnceAndGivesThePadsBack) {
  struct Case {
    uint32_t flagsA;
    uint32_t flagsB;
    bool closes;
  };
  const Case cases[] = {
      {0, 0, false},          {0x80000, 0, true},  {0x80000 | 0x100, 0, false},
      {0, 0x1, true},         {0x60, 0, false},    {0x100000, 0, false},
  };
  for (const Case& c : cases) {
    ClearModeFlags();
    OpenInfoMenuForPause(menu_);
    ASSERT_EQ(menu_->open, 1);
    GetGameModeState()->flagsA.store(c.flagsA);
    GetGameModeState()->flagsB.store(c.flagsB);
    GetBattleSceneServices().infoMenuCloseCheck();
    EXPECT_EQ(menu_->open, c.closes ? 0 : 1) << std::hex << c.flagsA << " " << c.flagsB;
    EXPECT_EQ(PadLogicalInput(), c.closes ? 1 : 0) << std::hex << c.flagsA << " " << c.flagsB;
    if (!c.closes) ForceCloseInfoMenu(menu_, true);
    EXPECT_EQ(menu_->open, 0);
    SetBindingsEnabled(GetPadStateBlock(), 1);
    SetAnalogFlags(GetPadStateBlock(), 1);
  }
}

TEST_F(InfoMenuPauseTest, ThePreparationEndsOnlyOnceTheMenuClosedWithTheStartCommand) {
  EXPECT_FALSE(GetBattleSceneServices().preBattleMenuClosed());
  GetBattleSceneServices().preparePreBattleMenu(true, true);
  EXPECT_EQ(menu_->twoPads, 1);
  EXPECT_EQ(menu_->open, 1);
  EXPECT_EQ(PadLogicalInput(), 0);
  EXPECT_FALSE(GetBattleSceneServices().preBattleMenuClosed());
  // Start chosen, the close still running.
  menu_->lastCommand = kInfoComStartBattle;
  CloseInfoMenu(menu_, false);
  RunMenu(1);
  EXPECT_FALSE(GetBattleSceneServices().preBattleMenuClosed());
  RunMenu(1);
  EXPECT_TRUE(GetBattleSceneServices().preBattleMenuClosed());
  // An ordinary close does not start the battle.
  OpenInfoMenuForPreparation(menu_);
  menu_->lastCommand = kInfoComClose;
  CloseInfoMenu(menu_, false);
  RunMenu(2);
  EXPECT_FALSE(GetBattleSceneServices().preBattleMenuClosed());
  // The resumed and attract battles prepare it closed.
  GetBattleSceneServices().preparePreBattleMenu(false, false);
  EXPECT_EQ(menu_->twoPads, 0);
  EXPECT_EQ(menu_->open, 0);
}

// The restart from the menu (phase 10) closes an open menu at once and
// gives the pads back, whatever stage its close had reached.
TEST_F(InfoMenuPauseTest, TheRestartClosesTheMenuAtOnce) {
  OpenInfoMenuForPause(menu_);
  menu_->reloadC = 1;
  CloseInfoMenu(menu_, false);
  ASSERT_EQ(menu_->closeStage, kInfoMenuCloseWaiting);
  GetBattleSceneServices().closeInfoMenu();
  EXPECT_EQ(menu_->open, 0);
  EXPECT_EQ(PadLogicalInput(), 1);
  EXPECT_FALSE(GetBattleSceneServices().infoMenuActive());
}

// What the program installs: the window lives from the battle's scene
// entry to its teardown, the event script and the actors reach the menu
// through the battle scene, and no menu opens while no frame runs it (and
// so could not close it again).
TEST_F(InfoMenuPauseTest, TheInstalledMenuLivesWithTheBattleAndAnswersTheEventScriptAndTheActors) {
  // The installer writes the game state's and the realm's sets too.
  ScopedServices<&GetStateServices, &InstallStateServices> state;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  InstallInfoMenu();
  const BattleSceneServices& services = GetBattleSceneServices();
  DeleteInfoMenuWin();
  ASSERT_NE(services.createInfoMenu, nullptr);
  ASSERT_NE(services.deleteInfoMenu, nullptr);
  services.createInfoMenu();
  menu_ = GetInfoMenuWin();
  ASSERT_NE(menu_, nullptr);
  services.createInfoMenu();
  EXPECT_EQ(GetInfoMenuWin(), menu_) << "one window per battle";

  ASSERT_NE(services.openInfoMenu, nullptr);
  services.openInfoMenu(true);
  EXPECT_EQ(menu_->open, 0) << "no running frame to attach the menu to";
  EXPECT_EQ(services.preparePreBattleMenu, nullptr);
  EXPECT_TRUE(services.preBattleMenuClosed());

  InstallSceneEventServices();
  InstallBattleActorServices();
  OpenInfoMenuForPause(menu_);
  EXPECT_TRUE(GetActorServices().isInfoMenuOpen());
  GetBattleEventServices().closeInfoMenu();
  EXPECT_EQ(menu_->open, 0);
  EXPECT_EQ(PadLogicalInput(), 1);
  EXPECT_FALSE(GetActorServices().isInfoMenuOpen());
  RestoreBattleActorServices();
  RestoreSceneEventServices();

  // The teardown leaves the next battle's menu a clean shared state.
  GetInfoMenuState().player = 1;
  GetInfoMenuState().ids[0] = 12;
  services.deleteInfoMenu();
  EXPECT_EQ(GetInfoMenuWin(), nullptr);
  EXPECT_EQ(GetInfoMenuState().player, 0);
  EXPECT_EQ(GetInfoMenuState().ids[0], -1);
  menu_ = nullptr;
}

// With the installed set and no frame to run the menu a pause opens no
// menu, so the battle's menu phase lets play go on at once instead of
// holding it for ever.
TEST_F(InfoMenuPauseTest, AnInstalledPauseWithoutAMenuReturnsToPlay) {
  // The installer writes the game state's and the realm's sets too.
  ScopedServices<&GetStateServices, &InstallStateServices> state;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  InstallInfoMenu();
  CBattleMain scene;
  scene.SetSceneState(PhaseWord(BattlePhase::Running));
  SetGameFlags(0x60, 0);
  scene.IsDone();
  scene.Update();
  ASSERT_EQ(scene.GetPhase(), PhaseWord(BattlePhase::Menu));
  EXPECT_EQ(menu_->open, 0);
  scene.Update();
  scene.IsDone();
  EXPECT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::Running));
}

TEST(InfoMenuTutorialPages, TheOpeningMenuListsTheUnseenPagesOfTheBattleKind) {
  struct Case {
    int32_t kind;
    int32_t lord;
    bool seen101;
    std::vector<int32_t> pages;
  };
  const Case cases[] = {
      {0, 0, false, {100, 101, 105}},
      {0, 2, false, {100, 101}},
      {3, 0, false, {100, 102}},
      {11, 1, false, {100, 101, 105}},
      // Four qualify; the list holds the first three.
      {10, 1, false, {100, 108, 101}},
      {10, 1, true, {100, 108, 105}},
      {4, 1, true, {100, 105}},
      {12, 0, false, {}},
      {-1, 0, false, {}},
  };
  for (const Case& c : cases) {
    int32_t out[kInfoMenuTutorialPages] = {-1, -1, -1};
    bool (*seen)(int32_t) = c.seen101 ? +[](int32_t page) { return page == 101; } : +[](int32_t) { return false; };
    const int32_t count = CollectInfoMenuTutorialPages(c.kind, c.lord, seen, out);
    EXPECT_EQ(std::vector<int32_t>(out, out + count), c.pages) << c.kind << " " << c.lord;
  }
  // A player who has seen every page gets none.
  int32_t out[kInfoMenuTutorialPages];
  EXPECT_EQ(CollectInfoMenuTutorialPages(10, 0, [](int32_t) { return true; }, out), 0);
}

// Opening the menu queues the battle's unseen pages on the running frame's
// tutorial manager: the frame's tutorial request takes the first page and
// the manager's request runs. A battle without tutorial pages (game-mode
// flag 2), an online one, no set-up or no frame queue nothing; seen pages
// are left out.
class InfoMenuTutorialQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    ClearModeFlags();
    menu_ = CreateInfoMenuWin();
    ASSERT_NE(menu_, nullptr);
    // Entry i of the table is page 100 + i's first page.
    TutorialTable* table = GetTutorialTable();
    ASSERT_NE(table, nullptr);
    for (int32_t i = 0; i < 10; ++i) {
      table->records[i].bytes[4] = static_cast<uint8_t>(100 + i);
      table->records[i].bytes[5] = 0;
    }
    frame_ = std::make_unique<ScriptedFrame>();
    world_->system->currentFrame.store(frame_.get());
    ui_->showsTutorialPages = [] { return true; };
  }
  void TearDown() override {
    world_->system->currentFrame.store(nullptr);
    DeleteInfoMenuWin();
    ClearModeFlags();
    frame_.reset();
    world_.reset();
    ReleaseGameState();
  }
  // The frame's tutorial request and the manager's pages after one open
  // and close of the menu over a battle of `kind`.
  std::vector<int32_t> OpenOver(int32_t kind) {
    SystemMessageWindow* manager = GetSystemMessageWindow();
    manager->progressState = kSystemMessageIdle;
    manager->pageCount = 0;
    frame_->overrideMessageId = -1;
    SetBattleType(GetBattleSetup(), static_cast<uint8_t>(kind));
    PresentInfoMenu(menu_, true, true, false, false);
    PresentInfoMenu(menu_, false, true, false, false);
    return std::vector<int32_t>(manager->pages, manager->pages + manager->pageCount);
  }

  ScopedProgramHeap heap_{48u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  std::unique_ptr<FrameWorld> world_;
  std::unique_ptr<ScriptedFrame> frame_;
  CInfoMenuWin* menu_ = nullptr;
};

TEST_F(InfoMenuTutorialQueueTest, TheOpeningMenuQueuesTheUnseenPagesOnTheRunningFrame) {
  SetSetupParamByteA(GetBattleSetup(), 1);
  EXPECT_EQ(OpenOver(0), (std::vector<int32_t>{100, 101, 105}));
  EXPECT_EQ(frame_->overrideMessageId, 100);
  EXPECT_EQ(GetSystemMessageWindow()->progressState, kSystemMessageRunning);
  EXPECT_EQ(GetGuideBar()->ownerId, kSystemMessageSpeaker);

  // Page 100 seen (entry 0's bit): the list starts at 101.
  SetProgressFlag(SelectProgressCopy(GetGameProgressData(), false), PROGRESS_SET_TUTORIAL, 0);
  EXPECT_EQ(OpenOver(3), std::vector<int32_t>{102});
  EXPECT_EQ(frame_->overrideMessageId, 102);

  struct Case {
    const char* what;
    uint32_t flags;
  } const quiet[] = {{"no tutorial pages", 0x2}, {"online", 0x800000}};
  for (const Case& c : quiet) {
    GetGameModeState()->flagsA.store(c.flags);
    EXPECT_TRUE(OpenOver(3).empty()) << c.what;
    EXPECT_EQ(frame_->overrideMessageId, -1) << c.what;
    EXPECT_EQ(GetSystemMessageWindow()->progressState, kSystemMessageIdle) << c.what;
  }
  GetGameModeState()->flagsA.store(0);
  EXPECT_TRUE(OpenOver(12).empty()) << "a battle kind without pages";
  ui_->showsTutorialPages = [] { return false; };
  EXPECT_TRUE(OpenOver(3).empty()) << "nothing draws the pages";
  EXPECT_EQ(frame_->overrideMessageId, -1);
  ui_->showsTutorialPages = [] { return true; };
  world_->system->currentFrame.store(nullptr);
  EXPECT_TRUE(OpenOver(3).empty()) << "no frame to queue on";
}

// The menu and the battle share the scene's map: it comes up with the
// menu and goes with it, unless the menu keeps the map to the battle (its
// sharing byte clear) or the battle is joinable.
class InfoMenuBattleMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(parts_.ok());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ClearModeFlags();
    menu_ = CreateInfoMenuWin();
    ASSERT_NE(menu_, nullptr);
    map_ = GetHudObjectTable()->infoMap;
    ASSERT_NE(map_, nullptr);
  }
  void TearDown() override {
    DeleteInfoMenuWin();
    DestroyPadStateBlock();
    ClearModeFlags();
  }
  void Place(int32_t state) {
    map_->state = state;
    map_->counter = 5;
    map_->duration = 0;
  }

  ScopedProgramHeap heap_{48u << 20};
  ScopedHudParts parts_;
  CInfoMenuWin* menu_ = nullptr;
  CInfoMap* map_ = nullptr;
};

TEST_F(InfoMenuBattleMapTest, OpeningBringsTheMapUpOrTakesItDownWhenNotShared) {
  struct Case {
    const char* what;
    uint8_t sharing;
    uint32_t flags;
    int32_t before;
    bool immediate;
    int32_t state;
    int32_t counter;
    int32_t duration;
  };
  const Case cases[] = {
      {"shared, idle map", 1, 0, kWindowIdle, false, kWindowOpening, 0, kWindowOpenTicks},
      {"shared, closed map, at once", 1, 0, kWindowClosed, true, kWindowOpening, kWindowOpenTicks, kWindowOpenTicks},
      {"shared, map already up", 1, 0, kWindowOpen, false, kWindowOpen, 5, 0},
      {"not shared, map up", 0, 0, kWindowOpen, false, kWindowClosing, 0, kWindowCloseTicks},
      {"not shared, map up, at once", 0, 0, kWindowOpen, true, kWindowClosing, kWindowCloseTicks, kWindowCloseTicks},
      {"not shared, map closed", 0, 0, kWindowClosed, false, kWindowClosed, 5, 0},
      {"joinable battle, map entering", 1, 0x100000, kWindowOpening, false, kWindowClosing, 0, kWindowCloseTicks},
      {"joinable battle, idle map", 1, 0x100000, kWindowIdle, false, kWindowIdle, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    menu_->open = 0;
    menu_->mapSharing = c.sharing;
    GetGameModeState()->flagsA.store(c.flags);
    Place(c.before);
    PresentInfoMenu(menu_, true, c.immediate, false, false);
    EXPECT_EQ(menu_->open, 1);
    EXPECT_EQ(map_->state, c.state);
    EXPECT_EQ(map_->counter, c.counter);
    EXPECT_EQ(map_->duration, c.duration);
    if (c.state == kWindowOpening) {
      EXPECT_EQ(map_->motion, kBattleMapShowMotion);
    }
  }
}

TEST_F(InfoMenuBattleMapTest, ClosingTakesTheMapDownUnlessItIsAlreadyGoneOrGoing) {
  struct Case {
    int32_t before;
    bool immediate;
    int32_t state;
    int32_t counter;
  };
  const Case cases[] = {
      {kWindowOpen, false, kWindowClosing, 0},
      {kWindowOpening, true, kWindowClosing, kWindowCloseTicks},
      {kWindowClosed, false, kWindowClosed, 5},
      {kWindowClosing, true, kWindowClosing, 5},
      {kWindowIdle, false, kWindowIdle, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Place(c.before);
    PresentInfoMenu(menu_, false, c.immediate, false, false);
    EXPECT_EQ(map_->state, c.state);
    EXPECT_EQ(map_->counter, c.counter);
  }
}

// The two-stage close takes the map down at its first stage, while the
// reloads run, not once they are done.
TEST_F(InfoMenuBattleMapTest, TheTwoStageCloseTakesTheMapDownAtOnce) {
  PresentInfoMenu(menu_, true, true, false, false);
  map_->state = kWindowOpen;
  CloseInfoMenu(menu_, false);
  EXPECT_EQ(menu_->closeStage, kInfoMenuCloseWaiting);
  EXPECT_EQ(map_->state, kWindowClosing);
  EXPECT_EQ(map_->counter, 0);
  EXPECT_EQ(map_->duration, kWindowCloseTicks);
}

// A forced close (an event scene, the battle's end) can take the sound
// settings down in the middle of a volume preview, which only their cancel
// undoes: the battle must go on at the stored volumes.
TEST(InfoMenuForcedClose, PutsTheStoredVolumesBackOverAPreview) {
  ScopedProgramHeap heap{8u << 20};
  ASSERT_TRUE(heap.ok());
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  CInfoMenuWin* menu = CreateInfoMenuWin();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(CreateBgmManager());
  PresentInfoMenu(menu, true, true, false, false);
  const float stored = GetBgmVolumeSetting();
  constexpr float kPreview = 0.25f;
  ASSERT_NE(stored, kPreview);
  GetBgmManager()->SetVolume(kPreview);
  ForceCloseInfoMenu(menu, true);
  EXPECT_EQ(menu->open, 0);
  EXPECT_FLOAT_EQ(GetBgmManager()->GetVolumeSetting(), stored);
  DestroyBgmManager();
  DeleteInfoMenuWin();
  DestroyPadStateBlock();
}

}  // namespace
