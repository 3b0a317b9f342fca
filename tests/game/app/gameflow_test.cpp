// The modes and the mode sequence, with scripted screens in place of the
// screens above the shell (no graphics device: nothing is presented).

#include "game/app/gameflow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/app/edit_table.h"
#include "game/app/main_loop.h"
#include "game/app/mode_services.h"
#include "game/data/state/edit_data_block.h"
#include "platform/testkit/clock.h"
#include "platform/testkit/sandbox.h"
#include "tests/game/app/frame_world.h"
#include "tests/support/scoped_services.h"

namespace {

struct Movie {
  int32_t number;
  bool skippable;
  bool operator==(const Movie&) const = default;
};

// What the fake screens do and what the modes asked for.
struct Script {
  int32_t results[SCREEN_COUNT] = {};  // each screen ends with this in its first step
  int32_t selection = -1;
  bool moviesEnd = true;
  bool resultPending = false;
  std::vector<SCREEN_ID> screens;
  std::vector<Movie> movies;
  int32_t attractBattles = 0;
  int32_t live = 0;  // screens not yet destroyed
};

Script* g_script = nullptr;

class FakeScreen : public ScriptedFrame {
 public:
  explicit FakeScreen(int32_t result) {
    onUpdate = [this, result](int32_t) { resultCode.store(result); };
  }
};

class GameflowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script = &script_;
    GetFrontEndState() = FrontEndState{};
    services_->createScreen = [](SCREEN_ID id) -> CFrame* {
      g_script->screens.push_back(id);
      ++g_script->live;
      return new FakeScreen(g_script->results[id]);
    };
    services_->destroyScreen = [](CFrame* frame) {
      --g_script->live;
      delete frame;
    };
    services_->mainMenuSelection = [](CFrame*) { return g_script->selection; };
    services_->playMovie = [](int32_t number, bool skippable, bool) {
      g_script->movies.push_back({number, skippable});
      return g_script->moviesEnd;
    };
    services_->runAttractBattle = [] { ++g_script->attractBattles; };
    services_->onlineResultPending = [] { return g_script->resultPending; };
  }
  void TearDown() override {
    EXPECT_EQ(script_.live, 0);
    g_script = nullptr;
  }

  // Runs one mode from `index`; the next index it leaves.
  int32_t RunMode(int32_t index) {
    world_.system->nextModeIndex = index;
    RunModeSequence(world_.system);
    return world_.system->nextModeIndex;
  }

  pf::testkit::Sandbox sandbox_{pf::testkit::Sandbox::Options{pf::ClockMode::kFast}};
  FrameWorld world_;
  Script script_;
  ScopedServices<&GetModeServices, &InstallModeServices> services_;
};

TEST_F(GameflowTest, TheTitleLeadsToTheMainMenuOrBackToTheOpening) {
  struct Case {
    int32_t result;
    int32_t next;
  };
  for (const Case& c : {Case{1, kModeMainMenu}, Case{2, kModeOpening}, Case{kFrameSoftReset, kModeOpening},
                        Case{3, kModeEnd}}) {
    SCOPED_TRACE(c.result);
    script_.results[SCREEN_TITLE_CREDIT] = c.result;
    GetFrontEndState().mainMenuSelection = 5;
    EXPECT_EQ(RunMode(kModeTitle), c.next);
    EXPECT_EQ(GetFrontEndState().mainMenuSelection, c.next == kModeMainMenu ? 0 : 5);
    EXPECT_EQ(world_.system->previousModeIndex, kModeTitle);
    EXPECT_EQ(world_.system->runningMode, nullptr);
  }
}

TEST_F(GameflowTest, MainMenuSelectionsChooseTheNextMode) {
  struct Case {
    int32_t selection;
    int32_t next;
    bool movie;
  };
  const Case cases[] = {{0, kModeDominy, false},  {1, kModeFree, false},       {2, kModeEdit, false},
                        {3, kModeEnd, true},      {4, kModeGallery, false},    {5, kModeDictionary, false},
                        {6, kModeOption, false},  {7, kModeTitle, false},      {-1, kModeTitle, false}};
  script_.results[SCREEN_MAIN_MENU] = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    script_.selection = c.selection;
    script_.movies.clear();
    EXPECT_EQ(RunMode(kModeMainMenu), c.next);
    if (c.movie) {
      EXPECT_EQ(script_.movies, (std::vector<Movie>{{0, false}}));
    } else {
      EXPECT_TRUE(script_.movies.empty());
    }
  }
}

TEST_F(GameflowTest, OpeningsAlternateMoviesAndTheAttractBattleAndOnlyTheFirstCannotBeSkipped) {
  EXPECT_EQ(RunMode(kModeOpening), kModeTitle);
  EXPECT_EQ(script_.movies, (std::vector<Movie>{{0, false}, {1, true}, {2, true}}));
  EXPECT_EQ(script_.attractBattles, 0);
  EXPECT_EQ(RunMode(kModeOpening), kModeTitle);
  EXPECT_EQ(script_.attractBattles, 1);
  script_.movies.clear();
  script_.moviesEnd = false;  // skipped: the rest is not played
  EXPECT_EQ(RunMode(kModeOpening), kModeTitle);
  EXPECT_EQ(script_.movies, (std::vector<Movie>{{0, true}}));
  EXPECT_TRUE(IsCombinationEnabled(world_.pads));
}

TEST_F(GameflowTest, TheLoopEndsOutsideZeroToTen) {
  for (int32_t next : {-1, 11, 12}) {
    world_.system->nextModeIndex = next;
    EXPECT_TRUE(RunModeSequence(world_.system));
    EXPECT_TRUE(script_.screens.empty());
  }
}

// The main menu leaves 10 when its screen ends other than with 1, 4 or 5;
// the loop must not spin on it without a screen (and so without a message
// pass): it runs the main menu again.
TEST_F(GameflowTest, NextModeTenRunsTheMainMenuAgain) {
  script_.results[SCREEN_MAIN_MENU] = 2;
  EXPECT_EQ(RunMode(kModeMainMenu), kModeNone);
  world_.system->nextModeIndex = kModeNone;
  EXPECT_FALSE(RunModeSequence(world_.system));
  EXPECT_EQ(script_.screens, (std::vector<SCREEN_ID>{SCREEN_MAIN_MENU, SCREEN_MAIN_MENU}));
  EXPECT_EQ(world_.system->previousModeIndex, kModeMainMenu);
  script_.results[SCREEN_MAIN_MENU] = 1;
  script_.selection = 6;
  EXPECT_EQ(RunMode(kModeNone), kModeOption);
}

TEST_F(GameflowTest, ASoftResetInTheOnlineResultScreenLeadsToTheMainMenu) {
  script_.results[SCREEN_ONLINE_JOIN] = 1;
  script_.results[SCREEN_ONLINE_BATTLE] = 1;
  script_.results[SCREEN_FREE_BATTLE_RESULT] = kFrameSoftReset;
  script_.resultPending = true;
  EXPECT_EQ(RunMode(kModeOnlineJoin), kModeMainMenu);
  EXPECT_EQ(script_.screens,
            (std::vector<SCREEN_ID>{SCREEN_ONLINE_JOIN, SCREEN_ONLINE_BATTLE, SCREEN_FREE_BATTLE_RESULT}));
}

// Every visit of the lobby starts from the first officer with nothing
// chosen, whatever the visit before left in the request.
TEST_F(GameflowTest, EachLobbyVisitGetsAFreshRequest) {
  static std::vector<OnlineJoinRequest> seen;
  seen.clear();
  services_->prepareOnlineLobby = [](CFrame*, OnlineJoinRequest* request) {
    ASSERT_NE(request, nullptr);
    seen.push_back(*request);
    *request = OnlineJoinRequest{12, 1, 4, 0, 3};
    // The second visit goes back to the main menu.
    g_script->results[SCREEN_ONLINE_JOIN] = 2;
  };
  script_.results[SCREEN_ONLINE_JOIN] = 1;
  script_.results[SCREEN_ONLINE_BATTLE] = 1;
  EXPECT_EQ(RunMode(kModeOnlineJoin), kModeMainMenu);
  ASSERT_EQ(seen.size(), 2u);
  for (const OnlineJoinRequest& r : seen) {
    EXPECT_EQ(r.officer, 0);
    EXPECT_EQ(r.matchingKind, 3);
    EXPECT_EQ(r.rule, 0);
    EXPECT_EQ(r.option, 1);
    EXPECT_EQ(r.room, -1);
  }
}

// Each lobby visit shows the created officers as they were saved, not what
// a realm left in the work table.
TEST_F(GameflowTest, TheLobbyRebuildsTheEditOfficersFromTheStoredBlock) {
  ASSERT_TRUE(AllocateEditDataBlock());
  ASSERT_TRUE(CreateEditTable());
  EditDataBlock* stored = GetEditDataBlock();
  EditTable* edit = GetEditTable();
  ASSERT_NE(stored, nullptr);
  ASSERT_NE(edit, nullptr);
  std::memset(&stored->officers[0], 0x5A, sizeof stored->officers[0]);
  std::memset(&edit->block.officers[0], 0x11, sizeof edit->block.officers[0]);
  script_.results[SCREEN_ONLINE_JOIN] = 2;
  EXPECT_EQ(RunMode(kModeOnlineJoin), kModeMainMenu);
  EXPECT_EQ(std::memcmp(&edit->block.officers[0], &stored->officers[0], sizeof stored->officers[0]), 0);
  DestroyEditTable();
  ReleaseEditDataBlock();
}

TEST_F(GameflowTest, QuitInAModeScreenEndsTheLoop) {
  script_.results[SCREEN_OPTION] = 1;  // the options would run again
  GameSystem* system = world_.system;
  services_->createScreen = [](SCREEN_ID id) -> CFrame* {
    g_script->screens.push_back(id);
    ++g_script->live;
    auto* frame = new FakeScreen(0);
    frame->onUpdate = [](int32_t) { GetGameSystem()->RequestQuit(); };
    return frame;
  };
  system->nextModeIndex = kModeOption;
  EXPECT_TRUE(RunModeSequence(system));
  EXPECT_EQ(system->nextModeIndex, kModeEnd);
}

// The edit mode: an edit screen that asks for a test battle hands its
// officer to the battle, whose 1 builds a fresh edit screen, 2 leaves for
// the main menu and any other answer ends the mode; the edit screen's own
// 2 leaves for the main menu and its other answers end the mode.
std::vector<int32_t> g_testBattles;
int32_t g_testBattleResult = 0;

TEST_F(GameflowTest, TheEditModeAlternatesItsScreenAndTheTestBattleAsTheirResultsSay) {
  services_->editWords = [](CFrame*, int32_t* selection) -> const int32_t* {
    static int32_t words[kEditTestPlayWordCount] = {};
    words[6] = 1;
    words[77] = 321;
    *selection = 0;
    return words;
  };
  services_->runEditBattleScene = [](int32_t battle) {
    g_testBattles.push_back(battle);
    // The edit screen after the battle goes back to the main menu.
    g_script->results[SCREEN_EDIT] = 2;
    return g_testBattleResult;
  };
  struct Case {
    int32_t screen;
    int32_t battle;
    int32_t next;
    size_t screens;
    size_t battles;
  };
  for (const Case c : {Case{1, 1, kModeMainMenu, 2, 1}, Case{1, 2, kModeMainMenu, 1, 1}, Case{1, 5, kModeEnd, 1, 1},
                       Case{1, 0, kModeEnd, 1, 1}, Case{2, 1, kModeMainMenu, 1, 0}, Case{5, 1, kModeEnd, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.screen << " " << c.battle);
    script_.screens.clear();
    script_.results[SCREEN_EDIT] = c.screen;
    g_testBattles.clear();
    g_testBattleResult = c.battle;
    EXPECT_EQ(RunMode(kModeEdit), c.next);
    EXPECT_EQ(script_.screens, std::vector<SCREEN_ID>(c.screens, SCREEN_EDIT));
    EXPECT_EQ(g_testBattles, std::vector<int32_t>(c.battles, 321));
    EXPECT_EQ(script_.live, 0);
  }
}

TEST(EditTestPlay, TheBattleOfTheChosenSlotWhenItsStateWordIsClear) {
  struct Case {
    int32_t testPlay;
    int32_t selection;
    int32_t slotState;
    int32_t battle;
  };
  for (const Case& c : {Case{0, 0, 0, -1}, Case{1, 0, 0, 42}, Case{1, 1, 0, 42}, Case{1, 7, 0, 42},
                        Case{1, 0, 1, -1}}) {
    int32_t words[kEditTestPlayWordCount] = {};
    words[6] = c.testPlay;
    words[7] = 20;  // selection 0 (and any other value) names slot 20
    words[8] = 30;
    words[c.selection == 1 ? 30 : 20] = c.slotState;
    words[77] = 42;
    EXPECT_EQ(GetEditTestPlayBattle(words, c.selection), c.battle);
  }
  EXPECT_EQ(GetEditTestPlayBattle(nullptr, 0), -1);
}

}  // namespace
