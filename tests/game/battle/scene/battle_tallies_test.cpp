// The free-battle tallies: counted only while counting and for an index
// word 0..28, capped at 999, and reached through the state library's
// battle data hook once the battle's services are installed.

#include "game/battle/scene/battle_tallies.h"

#include <gtest/gtest.h>

#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_data_hook.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// Each row starts from zeroed tallies with one id and one starting count, then checks the index
// lookup and the count separately, because a valid index does not promise a count.
TEST(BattleTalliesTest, CountsTheNamedTallyWhileCountingUpToItsCap) {
  BattleTallies tallies{};
  struct Case {
    int32_t id;
    bool counting;
    int32_t before;
    int32_t index;
    bool counted;
  };
  // From 998 one more step reaches 999 and succeeds. At 999 the index is still 5, but the count is
  // refused and the counter stays put.
  for (const Case& c : {Case{5, true, 0, 5, true}, Case{28, true, 998, 28, true}, Case{5, true, 999, 5, false},
                        Case{5, false, 0, -1, false}, Case{-1, true, 0, -1, false}, Case{29, true, 0, -1, false}}) {
    SCOPED_TRACE(c.id);
    tallies = BattleTallies{};
    tallies.id = c.id;
    // An expected index of -1 means there is no counter to fill or compare, so the array is left
    // alone for ids such as -1 and 29.
    if (c.index >= 0) tallies.counters[c.index] = c.before;
    EXPECT_EQ(BattleTallyIndexOf(&tallies, c.counting), c.index);
    EXPECT_EQ(CountBattleTally(&tallies, c.counting), c.counted);
    if (c.index >= 0) {
      EXPECT_EQ(tallies.counters[c.index], c.before + (c.counted ? 1 : 0));
    }
  }
  EXPECT_EQ(BattleTallyIndexOf(nullptr, true), -1);
  EXPECT_FALSE(CountBattleTally(nullptr, true));
}

TEST(BattleTalliesTest, StateHookReachesTheCurrentBattlesTallies) {
  ScopedBattleData data;
  data->tallies.id = 3;
  GameModeState* mode = GetGameModeState();
  // The mode flags are shared state, so the old word is kept and stored back after the hook calls.
  const uint32_t flagsA = mode->flagsA.load();
  mode->flagsA.store(flagsA | kModeTalliesCount);
  InstallBattleTallyServices();
  EXPECT_EQ(GetBattleTallyIndex(), 3);
  EXPECT_TRUE(IncrementBattleTally());
  RestoreBattleTallyServices();
  mode->flagsA.store(flagsA);
  EXPECT_EQ(data->tallies.counters[3], 1);
  EXPECT_EQ(GetBattleTallyIndex(), -1);
}

}  // namespace
