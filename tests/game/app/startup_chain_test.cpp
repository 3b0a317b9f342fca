// The order of the start-up chain and of the shutdown, run with recording
// stand-ins in place of every step.

#include "game/app/startup_chain.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/memory/program_heap.h"
#include "game/app/game_shutdown.h"
#include "game/app/game_system.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/system_option_record.h"

namespace {

// Steps whose stand-ins still run the level below them, so that the nested
// tables are recorded too.
const std::set<std::string> kNestingSteps = {"InitSubsystems", "InitTimeBase", "LoadInitialData",
                                             "ReleaseGameSystems", "ReleaseGlobalManagers", "EngineShutdown"};

// One flat list across nested tables: a step that runs a table of its own stands directly before
// that table's steps, because the recorder notes the name before it calls down.
// ApplyStartupBrightness, for example, ends the table under InitTimeBase, and EnableSoftReset
// after it is back outside that table. Names must stay unique, since Prefix cuts at the first
// match.
const std::vector<std::string> kStartupOrder = {
    "StartEngineModules",
    "InitProgramMemory",
    "StartGraphics",
    "InitSubsystems",
    "InstallGameServices",
    "SetFrameRate",
    "InitProgramSubHeap",
    "ApplyStartupWindowMode",
    "InitInput",
    "ResetTextLanguage",
    "InitFileSystem",
    "CreateRenderTargetTable",
    "Create2DShaderRecord",
    "StartWorkThreadMgr",
    "LoadMainTextTable",
    "LoadParameterTables",
    "Create2DDrawList",
    "CreateFontTextCache",
    "CreateFadeRecord",
    "LoadColourTablesAndSpriteSheets",
    "CreateGlobalMessageWindows",
    "CreateSharedMessageRecord",
    "CreateScreenGuide",
    "CreateItemPictureViewer",
    "CreateSystemMessageWindow",
    "CreateFontSystem",
    "CreateEditSystems",
    "ResetEditSystems",
    "CreateStoreManagers",
    "RunStartupTrophyFrame",
    "CreateSaveData",
    "CreateSoundManagers",
    "PrepareDlcRegistry",
    "CreateUiResourceSlotTable",
    "ResetUiResourceSlotTable",
    "CreateImportAllocator",
    "NameImportFolders",
    "CreateMessageTables",
    "InitTimeBase",
    "StampPlayTime",
    "InitGameState",
    "CreateBonusTable",
    "LoadInitialData",
    "CreateDlcTableArea",
    "LoadMasterData",
    "CreateAchievementProgressBlock",
    "LoadSoundManagers",
    "LoadMessageTables",
    "CreateActorRscSet",
    "LoadBattleParameterBlock",
    "CreateEffectRoot",
    "LoadEffectTable",
    "ApplyStartupBrightness",
    "EnableSoftReset",
    "BuildEditOfficerTable",
    "StartFrameStepWorker",
};

// Flattened the same way, but not the exact reverse of start-up: the sound managers are created
// after the file system is initialised, yet they are released after it is shut down. A change to
// the start-up order therefore can't simply be mirrored here.
const std::vector<std::string> kShutdownOrder = {
    "StopFrameStepWorker",
    "ReleaseGameSystems",
    "DestroyEffectRoot",
    "DestroyActorRscSet",
    "DestroyAchievementProgressBlock",
    "ReleaseGameState",
    "DestroyBonusTable",
    "ReleaseDlcPackTable",
    "ReleaseGlobalManagers",
    "ReleaseMessageTables",
    "ReleaseImportAllocator",
    "ReleaseUiResourceSlotTable",
    "ReleaseDlcTexts",
    "ReleaseSaveData",
    "DestroyStoreManagers",
    "ReleaseEditSystems",
    "DestroyEditSystems",
    "ReleaseFontSystem",
    "ReleaseSystemMessageWindow",
    "ReleaseItemPictureViewer",
    "ReleaseScreenGuide",
    "ReleaseSharedMessageRecord",
    "ReleaseGlobalMessageWindows",
    "ReleaseMessageWindow",
    "ReleaseTextColourTable",
    "ReleaseUiSpriteSheets",
    "ReleaseUiColourTable",
    "ReleaseFadeRecord",
    "ReleaseFontTextCache",
    "Release2DDrawList",
    "ReleaseParameterTables",
    "ReleaseMainTextTable",
    "ReleaseWorkThreadMgr",
    "Release2DShaderRecord",
    "ReleaseRenderTargetTable",
    "ShutdownFileSystem",
    "ReleaseSoundManagers",
    "ReleaseInputState",
    "ReleasePadStateBlock",
    "DestroySaveManager",
    "ReleaseProgramHeapLock",
    "EngineShutdown",
    "ReleaseRenderLock",
    "ReleaseSoundDevice",
    "ReleaseEngineSetB",
    "ReleaseGraphicsDevice",
    "ReleaseEngineSetA",
    "ReleaseEngineSystem",
    "RemoveGameServices",
    "ReleaseProgramMemory",
    "StopEngineModules",
    "DetachBuiltinTexts",
};

// Swaps every step in the process-wide chain tables for a recorder, so a test runs the real chain
// walking code without starting graphics, files or threads. The tables are shared by the whole
// test program, so each test must put them back.
class ChainOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copies taken by value before Record edits the tables in place; taken any later they would
    // save the recorders instead of the real steps.
    savedStartup_ = GetStartupChain();
    savedShutdown_ = GetShutdownChain();
    InitGameSystem(&system_);
    StartupChain& startup = GetStartupChain();
    // Nested tables are listed beside the outer one because the nesting steps still call their
    // originals; a table left out here would run its real steps.
    for (ChainSteps* steps : {&startup.frameStepLoop, &startup.subsystems, &startup.timeBase,
                              &startup.initialData}) {
      Record(steps);
    }
    ShutdownChain& shutdown = GetShutdownChain();
    for (ChainSteps* steps :
         {&shutdown.shutdown, &shutdown.gameSystems, &shutdown.globalManagers, &shutdown.engine}) {
      Record(steps);
    }
  }

  void TearDown() override {
    // The recorders capture this fixture, so leaving them in the shared tables would give later
    // callers a dangling pointer.
    GetStartupChain() = savedStartup_;
    GetShutdownChain() = savedShutdown_;
    // Keeps the step name left by a failing or quitting case from showing up in a later test that
    // expects none.
    ClearFailedChainStep();
  }

  // Every step records its name, raises the quit flag when it is `raiseQuitAt_`
  // and fails when it is `failAt_`.
  void Record(ChainSteps* steps) {
    for (ChainStep& step : *steps) {
      const std::string name = step.name;
      // Copied before the assignment below replaces it; reading step.run from inside the recorder
      // would make a nesting step call itself without end.
      auto original = step.run;
      const bool nesting = kNestingSteps.count(name) != 0;
      // The order inside matters: the name is noted first, so a failing step still appears in
      // ran_, and a nesting step told to fail never enters its own table. failAt_ and raiseQuitAt_
      // are read through the fixture when the step runs, so a test can set them after SetUp has
      // installed the recorders.
      step.run = [this, name, original, nesting](GameSystem& system) {
        ran_.push_back(name);
        if (name == raiseQuitAt_) system.RequestQuit();
        if (name == failAt_) return false;
        return nesting ? original(system) : true;
      };
    }
  }

  // The result includes `last` itself: "StartGraphics" in the start-up order gives three names. A
  // name that isn't in the order gives the whole list.
  std::vector<std::string> Prefix(const std::vector<std::string>& order, const std::string& last) {
    auto end = std::find(order.begin(), order.end(), last);
    return std::vector<std::string>(order.begin(), end == order.end() ? end : end + 1);
  }

  GameSystem system_;
  std::vector<std::string> ran_;
  std::string failAt_;
  std::string raiseQuitAt_;

 private:
  StartupChain savedStartup_;
  ShutdownChain savedShutdown_;
};

TEST_F(ChainOrderTest, StartUpRunsEveryStepInOrder) {
  EXPECT_TRUE(StartFrameStepLoop(&system_));
  EXPECT_EQ(ran_, kStartupOrder);
  EXPECT_STREQ(GetFailedChainStep(), "");
}

TEST_F(ChainOrderTest, ShutdownReleasesInOrder) {
  ShutdownGame(&system_);
  EXPECT_EQ(ran_, kShutdownOrder);
}

// Failing steps in the table cannot stop a shutdown.
TEST_F(ChainOrderTest, ShutdownRunsEveryReleaseEvenWhenOneFails) {
  // Sits well before the end of the order, so a shutdown that stopped at a failure would lose the
  // sound, engine and program memory releases after it.
  failAt_ = "ShutdownFileSystem";
  ShutdownGame(&system_);
  EXPECT_EQ(ran_, kShutdownOrder);
}

// One step made to fail, with whether the chain must stop there.
struct FailCase {
  const char* step;
  bool ends;  // false: a creator whose result the chain does not look at

  // GoogleTest finds this by argument-dependent lookup and prints the step name; without it a
  // failure would show the struct's raw bytes.
  friend void PrintTo(const FailCase& c, std::ostream* os) { *os << c.step; }
};

// Adds only the parameter interface, because ChainOrderTest already derives from testing::Test and
// TestWithParam would bring in a second copy of that base.
class FailingStepTest : public ChainOrderTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailingStepTest, ARequiredStepThatFailsEndsStartUp) {
  const FailCase& c = GetParam();
  failAt_ = c.step;
  const bool started = StartFrameStepLoop(&system_);
  // The failure has to travel up through every nesting level. With InitGameState, ran_ ends at
  // that name and the reported step is InitGameState, not the InitTimeBase above it.
  if (c.ends) {
    EXPECT_FALSE(started);
    EXPECT_EQ(ran_, Prefix(kStartupOrder, c.step));
    EXPECT_STREQ(GetFailedChainStep(), c.step);
    // A failed step and a quit both make the start return false; this flag is what tells them
    // apart.
    EXPECT_FALSE(DidChainStopForQuit());
  } else {
    EXPECT_TRUE(started);
    EXPECT_EQ(ran_, kStartupOrder);
  }
}

// Covers steps of the outer table and of nested ones. The step doubles as the test's name suffix,
// so it must be unique in the list and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Steps, FailingStepTest,
                         ::testing::Values(FailCase{"InitProgramMemory", true}, FailCase{"StartGraphics", true},
                                           FailCase{"InitProgramSubHeap", true},
                                           FailCase{"ApplyStartupWindowMode", true},
                                           FailCase{"InitFileSystem", true}, FailCase{"InitGameState", true},
                                           FailCase{"LoadMasterData", true},
                                           FailCase{"BuildEditOfficerTable", true},
                                           FailCase{"StartFrameStepWorker", true}, FailCase{"InitInput", false},
                                           FailCase{"LoadMainTextTable", false},
                                           FailCase{"LoadParameterTables", false},
                                           FailCase{"PrepareDlcRegistry", false},
                                           FailCase{"LoadMessageTables", false}),
                         [](const auto& info) { return std::string(info.param.step); });

// The step during which quit is requested, paired with the step after which the chain notices it.
struct QuitCase {
  const char* raisedIn;
  const char* stopsAfter;  // null: the chain runs to its end

  friend void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.raisedIn; }
};

class QuitDuringStartupTest : public ChainOrderTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitDuringStartupTest, StopsAtTheNextQuitCheck) {
  const QuitCase& c = GetParam();
  raiseQuitAt_ = c.raisedIn;
  const bool started = StartFrameStepLoop(&system_);
  if (c.stopsAfter == nullptr) {
    // After the last check the chain finishes; WinMain then skips the main
    // loop because the flag is set.
    EXPECT_TRUE(started);
    EXPECT_EQ(ran_, kStartupOrder);
    EXPECT_TRUE(system_.IsQuitting());
    return;
  }
  EXPECT_FALSE(started);
  EXPECT_EQ(ran_, Prefix(kStartupOrder, c.stopsAfter));
  // The step holding the quit check is reported here although it succeeded, so the name alone
  // doesn't mean that the step went wrong.
  EXPECT_STREQ(GetFailedChainStep(), c.stopsAfter);
  EXPECT_TRUE(DidChainStopForQuit());
}

// Quit is noticed only at certain steps. Raised in ApplyStartupWindowMode, it lets eight more
// steps run, InitInput to LoadParameterTables, before the chain stops. Raised in a checking step
// itself, it stops right after that step.
INSTANTIATE_TEST_SUITE_P(
    Steps, QuitDuringStartupTest,
    ::testing::Values(QuitCase{"ApplyStartupWindowMode", "LoadParameterTables"},
                      QuitCase{"InitFileSystem", "LoadParameterTables"},
                      QuitCase{"LoadParameterTables", "LoadParameterTables"},
                      QuitCase{"LoadColourTablesAndSpriteSheets", "LoadColourTablesAndSpriteSheets"},
                      QuitCase{"CreateScreenGuide", "CreateScreenGuide"},
                      QuitCase{"PrepareDlcRegistry", nullptr}),
    [](const auto& info) { return std::string(info.param.raisedIn); });

// The last step of the time base applies the loaded brightness option; it
// waits for the options and never fails the start-up.
TEST(StartupBrightnessTest, TheTimeBaseEndsByApplyingTheBrightnessOptionWhenItExists) {
  const ChainSteps& steps = GetStartupChain().timeBase;
  ASSERT_FALSE(steps.empty());
  const ChainStep& last = steps.back();
  ASSERT_STREQ(last.name, "ApplyStartupBrightness");
  // Drops any record left by an earlier test, so the first run below really meets missing options.
  ReleaseSystemOptionRecord();
  // Static because the global program heap still points into it after the test returns.
  alignas(16) static uint8_t arena[1 << 16];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
  GameSystem* system = GetGameSystem();
  InitGameSystem(system);
  EXPECT_TRUE(last.run(*system));
  // Success with nothing pending: a missing record is skipped, not treated as an error.
  EXPECT_EQ(system->brightnessPending.load(), 0);
  ASSERT_TRUE(AllocateSystemOptionRecord());
  // With option 9 at 0, the step must ask for a brightness of 8.0 and mark it pending.
  SetSystemOption(GetSystemOptionRecord(), 9, 0);
  EXPECT_TRUE(last.run(*system));
  EXPECT_EQ(system->brightnessPending.load(), 1);
  EXPECT_EQ(system->brightness.load(), 8.0f);
  ReleaseSystemOptionRecord();
  // Resets the shared game system so the pending brightness doesn't reach other tests.
  InitGameSystem(system);
}

// The start-up holders: the sprite-sheet step makes the four that live
// until shutdown and no screen's holder, and the global managers' release
// gives every block back to the program heap.
TEST(UiSpriteSheetHolderTest, TheStartUpHoldersLiveFromTheSpriteSheetStepToTheGlobalRelease) {
  alignas(16) static uint8_t arena[1 << 18];
  CBlockHeap& heap = GetProgramHeap().heap;
  ASSERT_TRUE(heap.Init(arena, sizeof(arena)));
  // Baseline taken before the first holder exists; the check after the releases compares against
  // it to catch a leaked block.
  const uint32_t freeBefore = heap.GetFreeBytes();
  GameSystem* system = GetGameSystem();
  auto run = [system](const ChainSteps& steps, const char* name) {
    const auto step = std::find_if(steps.begin(), steps.end(),
                                   [name](const ChainStep& s) { return std::string(s.name) == name; });
    // Leaves only the lambda, which must return void for this macro, and keeps the end iterator
    // from being dereferenced below.
    ASSERT_NE(step, steps.end()) << name;
    step->run(*system);
  };
  // Freshly built chains hold the real steps, so single steps can be run by name without the rest
  // of start-up.
  const StartupChain startup = MakeStartupChain();
  run(startup.subsystems, "LoadColourTablesAndSpriteSheets");
  const std::set<int32_t> startUpHolders = {LINK_TEX_SET_11, LINK_TEX_SET_27, LINK_TEX_SET_SPARE, LINK_TEX_SET_19};
  for (int32_t id = 0; id < LINK_TEX_SET_COUNT; ++id) {
    // Checks both directions: the four listed holders must exist and every other id must still be
    // null.
    EXPECT_EQ(GetLinkTexSet(id) != nullptr, startUpHolders.count(id) != 0) << "holder " << id;
  }
  const ShutdownChain shutdown = MakeShutdownChain();
  // Same relative order as in the full shutdown; together the three must undo the single load
  // step.
  for (const char* name : {"ReleaseTextColourTable", "ReleaseUiSpriteSheets", "ReleaseUiColourTable"}) {
    run(shutdown.globalManagers, name);
  }
  for (int32_t id = 0; id < LINK_TEX_SET_COUNT; ++id) EXPECT_EQ(GetLinkTexSet(id), nullptr) << "holder " << id;
  EXPECT_EQ(heap.GetFreeBytes(), freeBefore);
  EXPECT_TRUE(heap.Verify());
  // Detaches the global heap from the arena, after the byte count and Verify have been read.
  heap.Init(nullptr, 0);
}

}  // namespace
