// The phase the battle scene asks for after the game-mode flags are
// latched: which flag wins in each phase, and the latch's fold of the
// pending words (a pause dropped in the modes that allow none).

#include "game/battle/scene/battle_phase.h"

#include <gtest/gtest.h>

#include "game/battle/mode/game_mode_state.h"

namespace {

// The predicate handed over as &EventType7 takes no arguments, so a test row passes its type 7
// answer through this global, which must be set before the call.
bool g_eventType7 = false;
bool EventType7() { return g_eventType7; }

// Each row is one call on the current phase, the stored request and the two flag words. Priority
// shows in rows with two causes: from phase 5, 0x40000 and 0x80000 together with type 7 give 9,
// not 7.
TEST(BattlePhaseDecision, EachPhaseFollowsItsFlags) {
  struct Case {
    int32_t phase;
    // This differs from phase only in the rows for phases 8, 0, 9 and 10. Phase 8 ignores it and
    // answers itself, while 0, 9 and 10 answer it whatever flags are up.
    int32_t requested;
    uint32_t a;
    uint32_t b;
    bool type7;
    int32_t expected;
    const char* name;
  };
  const Case cases[] = {
      {5, 5, 0, 0, false, 5, "running without flags stays"},
      {5, 5, 0x20 | 0x40000, 0, false, 6, "the menu wins over a stage switch"},
      {5, 5, 0x40 | 0x80000, 0, true, 6, "the menu wins over an event"},
      {5, 5, 0x40000 | 0x80000, 0, true, 9, "a stage switch wins over an event"},
      {5, 5, 0x80000, 0, true, 7, "a demo event of type 7 plays"},
      {5, 5, 0x80000, 0, false, 5, "flag 0x80000 without type 7 and without word B"},
      {5, 5, 0x80000, 0x800, false, 5, "flag 0x80000 without type 7 ignores word B"},
      {7, 7, 0x80000, 0x800, false, 5, "the event phase leaves alike"},
      {5, 5, 0x80000, 0x800, true, 7, "type 7 with word B plays"},
      {5, 5, 0, 0x800, false, 7, "an event scene of word B"},
      {6, 6, 0x80000000u | 0x20, 0, false, 10, "the menu's exit hold"},
      {6, 6, 0, 0, false, 5, "the menu closed"},
      {6, 6, 0x40, 0, false, 6, "the menu open"},
      {7, 7, 0x80000, 0, true, 7, "the type 7 event goes on"},
      {7, 7, 0x80000, 0, false, 5, "the event ended"},
      {7, 7, 0, 0x800, false, 7, "word B's event goes on"},
      {7, 7, 0, 0, false, 5, "word B's event ended"},
      {8, 3, 0x20, 0, false, 8, "held stays held"},
      {0, 1, 0x60, 0x800, true, 1, "loading keeps the stored request"},
      {9, 5, 0x40000, 0, false, 5, "the stage switch keeps the stored request"},
      {10, 5, 0x20, 0, false, 5, "the menu exit keeps the stored request"},
  };
  for (const Case& c : cases) {
    g_eventType7 = c.type7;
    EXPECT_EQ(DecideBattlePhase(c.phase, c.requested, c.a, c.b, &EventType7), c.expected) << c.name;
  }
}

// With the flags unchanged, the phase the running battle goes to asks for
// itself again: the scene never flips between the battle and an event
// scene on consecutive steps.
TEST(BattlePhaseDecision, UnchangedFlagsKeepThePhaseTheyChose) {
  // Of the eight combinations, b = 0x800 alone gives 7 from phase 5 and 7 again from phase 7.
  // Adding 0x80000 without type 7 gives 5 both times, because that flag shuts word B out.
  for (const uint32_t a : {0u, 0x80000u}) {
    for (const uint32_t b : {0u, 0x800u}) {
      for (const bool type7 : {false, true}) {
        g_eventType7 = type7;
        const int32_t first = DecideBattlePhase(5, 5, a, b, &EventType7);
        EXPECT_EQ(DecideBattlePhase(first, first, a, b, &EventType7), first)
            << std::hex << a << " " << b << " " << type7;
      }
    }
  }
}

// The mode words belong to one shared state, so they are zeroed on both sides of a test to keep
// flags from leaking in or out.
class BattleLatchTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    GameModeState* s = GetGameModeState();
    for (auto* word : {&s->flagsA, &s->flagsB, &s->setRequestA, &s->setRequestB, &s->clearRequestA,
                       &s->clearRequestB, &s->previousA, &s->previousB}) {
      word->store(0);
    }
  }
};

TEST_F(BattleLatchTest, ThePendingWordsAreFoldedBeforeThePhaseIsChosen) {
  GameModeState* s = GetGameModeState();
  // Word A starts at 0x100, the pending set adds 0x20 and the pending clear removes 0x100, leaving
  // 0x20. That is a menu bit, so the latch answers 6 in the same call.
  s->flagsA.store(0x100);
  SetGameFlags(0x20, 0);
  RequestClearGameModeFlags(0x100, 0);
  EXPECT_EQ(LatchBattleModeFlags(5, 5, &EventType7), 6);
  EXPECT_EQ(s->flagsA.load(), 0x20u);
  // The previous word keeps the value from before the fold, and both request words are emptied so
  // that the next latch does not apply them again.
  EXPECT_EQ(s->previousA.load(), 0x100u);
  EXPECT_EQ(s->setRequestA.load(), 0u);
  EXPECT_EQ(s->clearRequestA.load(), 0u);
}

TEST_F(BattleLatchTest, APauseCannotOpenInTheModesThatAllowNone) {
  struct Case {
    uint32_t a;
    uint32_t b;
  };
  for (const Case c : {Case{0x2, 0}, Case{0x4, 0}, Case{0, 0x1000}}) {
    Clear();
    GetGameModeState()->flagsA.store(c.a);
    GetGameModeState()->flagsB.store(c.b);
    // 0x60 holds both menu bits, and in the table above either one alone turns phase 5 into 6. An
    // answer of 5 therefore means the request was dropped, and the check below shows it is not
    // left in word A either.
    SetGameFlags(0x60, 0);
    EXPECT_EQ(LatchBattleModeFlags(5, 5, &EventType7), 5) << c.a << " " << c.b;
    EXPECT_EQ(GetGameModeState()->flagsA.load() & 0x60u, 0u);
  }
}

}  // namespace
