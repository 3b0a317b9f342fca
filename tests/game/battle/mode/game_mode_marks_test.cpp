// The game-mode state's army mark bits and the players' cue words as the
// battle scene tests them.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/mode/game_mode_state.h"

namespace {

TEST(GameModeMarksTest, ArmyBitsCoverArmies100To149) {
  GameModeState* state = InitGameModeState();
  state->markBits.store((uint64_t{1} << 0) | (uint64_t{1} << 49) | (uint64_t{1} << 63));
  struct Case {
    int32_t army;
    bool set;
  };
  // Bit 63 lies past army 149: no army reads it.
  const Case cases[] = {{100, true}, {101, false}, {149, true}, {150, false}, {99, false},
                        {163, false}, {-1, false}, {INT32_MIN, false}};
  for (const Case& c : cases) EXPECT_EQ(TestModeArmyBit(c.army), c.set) << c.army;
  state->markBits.store(0);
}

TEST(GameModeMarksTest, PlayerFlagsReadTheCueOfPlayers0And1) {
  GameModeState* state = InitGameModeState();
  state->sideCue[1].state.store(3);
  struct Case {
    int32_t player;
    bool set;
  };
  const Case cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}};
  for (const Case& c : cases) EXPECT_EQ(TestModePlayerFlag(c.player), c.set) << c.player;
  ResetGameModeSideCues(state);
  EXPECT_FALSE(TestModePlayerFlag(1));
}

}  // namespace
