#pragma once
// What the timer window's tests share: a program heap, the 2D draw list,
// the window sheet's holder with the records the clock and gauge use, a
// frame rate, and a clean game-mode state afterwards.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/sprite_sheet.h"

class HudTimerTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 512 * 1024;
  // Window sheet records 225 (gauge base) and 226 (gauge fill).
  static constexpr SpriteSheetRecord kGaugeBase{0, 0, 4, 8, 268, 12, 512, 256};
  static constexpr SpriteSheetRecord kGaugeFill{0, 0, 100, 50, 200, 10, 512, 256};

  void SetUp() override {
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
    ASSERT_TRUE(Create2DDrawList());
    Reset2DDrawList();
    ASSERT_TRUE(SetFrameRate(1));
    ASSERT_TRUE(CreateLinkTexSet11());
    LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_11);
    std::memcpy(set->dataA + 225 * sizeof(SpriteSheetRecord), &kGaugeBase, sizeof kGaugeBase);
    std::memcpy(set->dataA + 226 * sizeof(SpriteSheetRecord), &kGaugeFill, sizeof kGaugeFill);
    InitGameModeState();
  }

  void TearDown() override {
    InitGameModeState();
    ReleaseLinkTexSet11();
    Reset2DDrawList();
    DestroyDrawList();
    SetFrameRate(1);
  }

  static void SetClock(uint32_t limit, uint32_t elapsed, int32_t mode) {
    GameModeState* state = GetGameModeState();
    state->timeLimit.store(limit);
    state->frameCounter.store(elapsed);
    state->timerMode.store(mode);
  }
};
