// The scene re-initialisation's two parts: the stage's and actors' part
// chooses the actor mode before it applies the budgets (which start the
// loader) and leaves the loading fade at three quarters; the battle
// effects' and events' part makes the work area only for existing records,
// keeps it over a second load, and prepares the events last.

#include "game/app/scene_reinit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/app/mode_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/effect/battle_fx_per_side.h"
#include "game/ui/loading_windows.h"
#include "tests/support/scoped_services.h"

namespace {

std::string g_steps;

class SceneReinitTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kBytes = 2u << 20;
  void SetUp() override {
    arena_.assign(kBytes + 16, 0);
    void* base = arena_.data() + (16 - reinterpret_cast<uintptr_t>(arena_.data()) % 16) % 16;
    ASSERT_TRUE(GetProgramHeap().heap.Init(base, kBytes, true));
    InitGameModeState();
    g_steps.clear();
    mode_->prepareEventSystems = [] { g_steps += "events "; };
    actors_->startCharaRscLoader = [] {
      g_steps += "loader(mode " + std::to_string(GetActorSystemGlobals().frameFlags.load()) + ") ";
    };
  }
  void TearDown() override {
    DestroyBattleFxPerSide();
    CloseLoadingWindow();
    InitGameModeState();
    // The arena goes with the fixture: no later test may find the heap over it.
    GetProgramHeap().heap.Init(nullptr, 0);
  }
  std::vector<uint8_t> arena_;
  ScopedServices<&GetModeServices, &InstallModeServices> mode_;
  ScopedServices<&GetActorServices, &InstallActorServices> actors_;
};

TEST_F(SceneReinitTest, TheStageAndActorsPartChoosesTheModeBeforeTheBudgetsStartTheLoader) {
  struct Case {
    const char* name;
    uint32_t flagsA;
    const char* steps;
  };
  // 0x1000 (a realm event) turns the actors' default mode 0x1 into 0x2.
  const Case cases[] = {
      {"plain", 0, "loader(mode 1) "},
      {"realm event", 0x1000u, "loader(mode 2) "},
  };
  for (const Case& c : cases) {
    InitGameModeState();
    GetGameModeState()->flagsA.store(c.flagsA);
    auto* window = new CLoadingWin();
    SetLoadingWindow(window);
    g_steps.clear();
    ResetSceneStageAndActors();
    EXPECT_EQ(g_steps, c.steps) << c.name;
    EXPECT_FLOAT_EQ(window->target, 0.75f) << c.name;
    CloseLoadingWindow();
  }
}

TEST_F(SceneReinitTest, TheEffectsPartMakesTheWorkAreaOnlyForExistingRecordsAndKeepsIt) {
  PrepareSceneEffectsAndEvents();
  EXPECT_EQ(GetBattleFxPerSide(), nullptr) << "no battle effect records are made here";
  EXPECT_EQ(g_steps, "events ");

  ASSERT_NE(CreateBattleFxPerSide(), nullptr);
  g_steps.clear();
  PrepareSceneEffectsAndEvents();
  ASSERT_TRUE(GetBattleFxPerSide()->HasWorkArea());
  EXPECT_EQ(g_steps, "events ");
  void* const block = GetBattleFxPerSide()->workBlock;
  const uint32_t free = GetProgramHeap().heap.GetFreeBytes();
  PrepareSceneEffectsAndEvents();
  EXPECT_EQ(GetBattleFxPerSide()->workBlock, block) << "a second load keeps the work area it has";
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), free) << "and takes nothing more";
  // Without the sound table file the tables stay empty.
  EXPECT_EQ(GetBattleFxPerSide()->sounds.materialRows, nullptr);
}

}  // namespace
