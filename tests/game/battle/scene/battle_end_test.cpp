// The battle's end: the outcome codes by selector and battle type, the
// result message of each side's loss, and the end's bookkeeping (armies
// stood down, the battle-over flag, objectives settled by kind, also
// against the clock).

#include "game/battle/scene/battle_end.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "tests/support/base_ownership_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// These tests drive the functions that end a battle through process-wide state: the battle data
// block, the set-up singleton, the game mode flags and, where a result is posted, an event system.
// They first check how a selector, battle type and held flag give an outcome code, then that
// posting queues this code as raw event words and raises the battle-over flag. The rest check the
// booking: objectives, armies and base counts. Since that state outlives a table row, each loop
// pass sets again whatever the row depends on before calling.
class BattleEndTest : public BaseOwnershipFixture {};

TEST_F(BattleEndTest, OutcomeBySelectorAndBattleType) {
  struct Case {
    int32_t selector;
    int32_t type;  // -1: no set-up record
    bool held;
    int32_t outcome;
  };
  // The same selector and type can give different codes by the held flag: selector 0 with type 3
  // gives 2, or 6 once held. Selector 0 with type 12 gives 3 although it is held, so the flag does
  // not count for every type.
  const Case cases[] = {
      {0, -1, false, 3}, {0, 3, false, 2},  {0, 3, true, 6},   {0, 12, true, 3}, {0, 4, false, 3},
      {0, 4, true, 5},   {1, 0, false, 2},  {1, 11, false, 2}, {1, 5, false, 3}, {1, -1, false, 3},
      {2, 5, true, 3},   {2, 6, false, 3},  {2, 6, true, 5},   {3, 8, true, 5},  {3, 9, false, 2},
      {3, 9, true, 6},   {3, 12, false, 4}, {3, -1, true, 4},  {4, 0, true, 3},  {-1, 3, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.selector << " type " << c.type << " held " << c.held);
    if (c.type < 0) {
      ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    } else {
      // An earlier row may have released the record, so it has to exist before its battle type is
      // written through the pointer.
      CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
      GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.type);
    }
    // Zero is passed for rows that are not held, so the flag of an earlier held row cannot change
    // their code.
    BattleEventFixture::SetModeFlags(0, c.held ? kModeOutcomeHeld : 0);
    EXPECT_EQ(ClassifyBattleOutcome(c.selector), c.outcome);
  }
  // Leaves a set-up record behind whichever row ran last, as other tests here write through
  // GetBattleSetup() without creating one.
  CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

TEST_F(BattleEndTest, EachSidesLossPostsItsResult) {
  struct Case {
    const char* name;
    int32_t type;
    // False means side 0 won, but that alone does not decide the outcome: types 0 and 1 then count
    // as won, type 10 as held and type 12 as lost. The type 10 row also pairs the won text with
    // the other event id.
    bool sideOneWon;
    int32_t outcome;
    int32_t eventId;
    int32_t text;
  };
  const Case cases[] = {
      {"attack battle won", 0, false, kBattleOutcomeWon, kResultEventWon, kResultTextWon},
      {"attack battle lost", 0, true, kBattleOutcomeLost, kResultEventOther, kResultTextLost},
      {"defence battle held", 1, false, kBattleOutcomeWon, kResultEventWon, kResultTextWon},
      {"defence battle lost", 1, true, kBattleOutcomeLost, kResultEventOther, kResultTextLost},
      {"type 10 win is a hold", 10, false, kBattleOutcomeHeld, kResultEventOther, kResultTextWon},
      {"other battle", 12, false, kBattleOutcomeLost, kResultEventOther, kResultTextLost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new event system for each row, so the first node read below is the result this row posted.
    BattleEventFixture events;
    GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.type);
    GameModeState* mode = GetGameModeState();
    // Both request words start at zero, so bits found in them afterwards come from this call.
    mode->setRequestA.store(0);
    mode->setRequestB.store(0);
    data_->sides[0].commanderArmy = 4;
    data_->sides[1].commanderArmy = 9;
    data_->tallies.counters[0] = 120;
    data_->tallies.counters[1] = 80;
    EXPECT_EQ(PostBattleResult(events.system(), c.sideOneWon), c.outcome);
    EXPECT_NE(mode->setRequestA.load() & kModeBattleOver, 0u);
    // The bit is expected in all six rows: in the type 10 row because of its type, in the others
    // because their outcome is not the held one.
    EXPECT_EQ((mode->setRequestB.load() & kModeOutcomeHeld) != 0, c.type == 10 || c.outcome != kBattleOutcomeHeld);
    // The queue depends on the event id, so the won event and the other one are each looked up
    // through their own id.
    const ActiveEventLists& lists = events.system()->queues[int32_t(EventQueueOfId(uint32_t(c.eventId)))].lists;
    const int32_t node = FirstEventNode(lists);
    // Has to stop the test here, because the node is used as an index into the active list on the
    // next lines.
    ASSERT_NE(node, kEventListNone);
    ASSERT_EQ(ReadEventHeader(lists.activeList[node]).eventId, c.eventId);
    // The payload follows the header as plain bytes, so 26 words are copied out before they are
    // compared; the last two, 24 and 25, carry the outcome.
    std::vector<int32_t> words(26);
    std::memcpy(words.data(), lists.activeList[node] + kBattleEventHeaderBytes, words.size() * 4);
    EXPECT_EQ(words[0], 300);
    EXPECT_EQ(words[1], c.sideOneWon ? 1 : 0);
    // The winner is named first.
    EXPECT_EQ(words[3], kResultTextSides);
    // With side 1 as winner the words read 9 then 4, otherwise 4 then 9. The two commander armies
    // differ so that a swapped order shows.
    EXPECT_EQ(words[7], c.sideOneWon ? 9 : 4);
    EXPECT_EQ(words[8], c.sideOneWon ? 4 : 9);
    EXPECT_EQ(words[14], c.text);
    // This word is the first tally, 120, whichever side won; the second tally is 80, so a mix-up
    // would show.
    EXPECT_EQ(words[18], 120);
    EXPECT_EQ(std::vector<int32_t>(words.begin() + 24, words.end()), (std::vector<int32_t>{310, c.outcome}));
  }
}

TEST_F(BattleEndTest, TimeUpBooksTheEndThenPostsItsOutcome) {
  struct Case {
    int32_t type;
    bool held;
    int32_t outcome;
    int32_t objective;  // the reached defeat objective: 1 settled, 0 left open by a loss
  };
  const Case cases[] = {
      {3, false, kBattleOutcomeWon, 1}, {3, true, kBattleOutcomeLostHeld, 0}, {4, true, kBattleOutcomeHeld, 1},
      {12, true, kBattleOutcomeDrawn, 1}, {0, false, kBattleOutcomeDrawn, 1},
  };
  data_->sides[0].commanderArmy = 0;
  // Army 5 is on side 0 and is the one checked for standing down in each pass.
  FieldArmy(5, 0, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " held " << c.held);
    BattleEventFixture events;
    GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.type);
    BattleEventFixture::SetModeFlags(0, c.held ? kModeOutcomeHeld : 0);
    GameModeState* mode = GetGameModeState();
    mode->setRequestA.store(0);
    // Cleared in each pass, otherwise the stand-down of the pass before would satisfy the check.
    GetArmyAiRecord(5)->flags = 0;
    data_->tallies.counters[0] = 50;
    BattleMissionEntry& entry = data_->map.missions[0];
    entry.kind = 8;
    entry.state = 0;
    // The target equals the tally of 50, so the objective is just reached. It settles as 1 except
    // in the type 3 held row, where the outcome is a loss and it stays 0.
    entry.target = 50;
    ASSERT_TRUE(PostBattleTimeUp(events.system()));
    EXPECT_NE(mode->setRequestA.load() & kModeBattleOver, 0u);
    // Compares with the whole constant rather than testing for non-zero, so every bit in it has to
    // be set.
    EXPECT_EQ(GetArmyAiRecord(5)->flags & kArmyAiStoodDown, kArmyAiStoodDown);
    EXPECT_EQ(entry.state, c.objective);
    const ActiveEventLists& lists = events.system()->queues[int32_t(EventQueueOfId(kBattleTimeUpEventId))].lists;
    const int32_t node = FirstEventNode(lists);
    ASSERT_NE(node, kEventListNone);
    int32_t words[2] = {};
    std::memcpy(words, lists.activeList[node] + kBattleEventHeaderBytes, sizeof words);
    EXPECT_EQ(words[0], kNoticeCommandEndBattle);
    EXPECT_EQ(words[1], c.outcome);
  }
  // Without an event system the end is still booked.
  GetGameModeState()->setRequestA.store(0);
  // The return value tells only whether the notice was posted; the battle-over flag is raised even
  // when it is false.
  EXPECT_FALSE(PostBattleTimeUp(nullptr));
  EXPECT_NE(GetGameModeState()->setRequestA.load() & kModeBattleOver, 0u);
}

TEST_F(BattleEndTest, ObjectivesSettledByKindAndClock) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t state;
    // Kind 8 is met once the tally reaches the threshold, 50 against 50. Kind 9 is met only while
    // its tally stays below, so 7 against 8 passes and 7 against 7 fails. Kind 10 is the reverse,
    // met at 7 against 7.
    int32_t threshold;
    // Kind 11 is met up to and including the limit: 100 seconds passes a limit of 100 and fails
    // 99, and the held flag fails it even with time left. Kind 13 needs the clock past the limit,
    // 100 against 99, and is met for type 1 but not type 0.
    int32_t seconds;
    int32_t type;
    bool held;
    // The state after booking: 0 still open, 1 met, 2 failed. An objective already at 2 stays
    // there even when its threshold is reached.
    int32_t settled;
  };
  // The clock stands at 100 seconds; the first tally at 50, map tallies
  // 17 and 18 at 7.
  const Case cases[] = {
      {"defeats reached", 8, 0, 50, 0, 0, false, 1},
      {"defeats short", 20, 0, 51, 0, 0, false, 2},
      {"losses kept below", 9, 0, 8, 0, 0, false, 1},
      {"losses reached", 9, 0, 7, 0, 0, false, 2},
      {"escapes below", 10, 0, 8, 0, 0, false, 2},
      {"escapes reached", 10, 0, 7, 0, 0, false, 1},
      {"in time", 11, 0, 0, 100, 0, false, 1},
      {"in time but held", 11, 0, 0, 120, 0, true, 2},
      {"time out", 11, 0, 0, 99, 0, false, 2},
      {"outlasted in a defence", 13, 0, 0, 99, 1, false, 1},
      {"outlasted in an attack", 13, 0, 0, 99, 0, false, 2},
      {"not yet outlasted", 13, 0, 0, 100, 1, false, 2},
      {"kind left open", 12, 0, 0, 0, 0, false, 0},
      {"already failed", 8, 2, 0, 0, 0, false, 2},
      {"no objective", -1, 0, 0, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock is kept in frames, 60 to the second, so 6,000 frames make the 100 seconds the
    // limits are compared with.
    GetGameModeState()->frameCounter.store(100 * 60);
    GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.type);
    BattleEventFixture::SetModeFlags(0, c.held ? kModeOutcomeHeld : 0);
    data_->tallies.counters[0] = 50;
    data_->map.missionCounters[17] = 7;
    data_->map.missionCounters[18] = 7;
    BattleMissionEntry& entry = data_->map.missions[0];
    entry.kind = c.kind;
    entry.state = c.state;
    entry.target = c.threshold;
    entry.timeLimit = c.seconds;
    // The return value counts met objectives only, so a failed or open one gives 0.
    EXPECT_EQ(BookBattleEnd(false), c.settled == 1 ? 1 : 0);
    EXPECT_EQ(entry.state, c.settled);
  }
}

TEST_F(BattleEndTest, DefeatLeavesObjectivesOpenAndStandsArmiesDown) {
  BattleMissionEntry& entry = data_->map.missions[0];
  entry.kind = 8;
  entry.state = 0;
  // A target of 0 is reached by any tally, so the state staying 0 shows that a defeat skips the
  // settling, not that the objective fell short.
  entry.target = 0;
  data_->sides[0].commanderArmy = 0;
  data_->sides[1].commanderArmy = 60;  // not a side that takes part
  FieldArmy(5, 0, 10);
  FieldArmy(6, 0, 11);
  data_->armies[6].flagsB |= 0x100u;  // a player's army
  FieldArmy(7, 0, 12);
  data_->armies[7].flags |= 0x4u;  // out of play
  FieldArmy(8, 0, 13);
  // Army 8 belongs to a player through the player record instead of the army flag used for army 6;
  // either one keeps an army from being stood down.
  players_->players[1].army = 8;
  FieldArmy(9, 1, 14);
  EXPECT_EQ(BookBattleEnd(true), 0);
  EXPECT_EQ(entry.state, 0);
  // Indexed from army 5. Only that one stands down: 6 and 8 are players' armies, 7 is out of play
  // and 9 is on side 1, whose commander army is 60.
  const std::vector<bool> expected = {true, false, false, false, false};
  for (int32_t a = 5; a <= 9; ++a) {
    SCOPED_TRACE(a);
    EXPECT_EQ((GetArmyAiRecord(a)->flags & kArmyAiStoodDown) == kArmyAiStoodDown, expected[a - 5]);
  }
  EXPECT_NE(GetGameModeState()->setRequestA.load() & kModeBattleOver, 0u);
}

TEST_F(BattleEndTest, EndCountsTheResultBasesIntoTheRequest) {
  struct Case {
    const char* name;
    float x, y, z;
    uint32_t flags;
    int32_t owner;
    bool counted;
  };
  // A base counts when flag 0x2 is set, 0x20 is clear and it lies inside the world: 127,999 is
  // still in, 128,000 is out, and a height of 0 is in but -1 is not. The owner does not matter for
  // the total.
  const Case cases[] = {
      {"side 0's base", 1000.0f, 0.0f, 1000.0f, 0x2u, 0, true},
      {"side 1's base", 5000.0f, 10.0f, 127999.0f, 0x2u | 0x1u, 1, true},
      {"no owner", 200.0f, 0.0f, 200.0f, 0x2u, 2, true},
      {"excluded by flag 0x20", 1000.0f, 0.0f, 1000.0f, 0x22u, 0, false},
      {"without flag 0x2", 1000.0f, 0.0f, 1000.0f, 0x1u, 0, false},
      {"x at the world's edge", 128000.0f, 0.0f, 1000.0f, 0x2u, 0, false},
      {"below the ground", 1000.0f, -1.0f, 1000.0f, 0x2u, 0, false},
  };
  constexpr int32_t kCases = static_cast<int32_t>(sizeof cases / sizeof cases[0]);
  // Fills the whole base array, so nothing but the table's rows can add to the counts.
  for (int32_t b = 0; b < kBattleBases; ++b) {
    BattleBaseRecord& base = data_->bases[b];
    // The bases no case names stand outside the world.
    const Case c = b < kCases ? cases[b] : Case{"unused", -1.0f, 0.0f, -1.0f, 0x2u, 0, false};
    base.position[0] = c.x;
    base.position[1] = c.y;
    base.position[2] = c.z;
    base.baseFlags = c.flags;
    base.owner = c.owner;
  }
  BattleRequest request{};
  // Starting at 99 shows that the counts are overwritten and not added to.
  request.resultBaseCount = request.resultBaseCountSide0 = 99;
  CountBattleResultBases(*data_.get(), &request);
  EXPECT_EQ(request.resultBaseCount, 3);
  // Three bases count in total, owned by 0, 1 and 2, but only the first belongs to side 0.
  EXPECT_EQ(request.resultBaseCountSide0, 1);
  // A null request has to be accepted; the call only needs to return.
  CountBattleResultBases(*data_.get(), nullptr);

  // The booking writes the same counts into the process-wide request, on a
  // defeat too.
  BattleRequest* shared = ResetBattleRequest();
  BookBattleEnd(true);
  EXPECT_EQ(shared->resultBaseCount, 3);
  EXPECT_EQ(shared->resultBaseCountSide0, 1);
  // Clears the shared request again so that these counts do not reach later tests.
  ResetBattleRequest();
}

TEST_F(BattleEndTest, FinishedBattleHandsItsOutcomeBackAndLetsTheHeldPlayerGo) {
  struct Case {
    uint8_t held;
    uint16_t players;
    uint16_t playersAfter;
  };
  // A held second player is taken off the count, 2 to 1, but a count of 1 does not drop to 0.
  // Without the held flag the count stays as it was.
  const Case cases[] = {{1, 2, 1}, {1, 1, 1}, {0, 2, 2}, {0, 1, 1}};
  const int32_t outcomeBefore = GetGameModeState()->outcome.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.held} << " " << c.players);
    BattleRequest request{};
    request.secondPlayerHeld = c.held;
    request.playerCount = c.players;
    GetGameModeState()->outcome.store(5);
    StoreBattleEndResults(&request);
    EXPECT_EQ(request.outcome, 5);
    EXPECT_EQ(request.secondPlayerHeld, 0);
    EXPECT_EQ(request.playerCount, c.playersAfter);
  }
  StoreBattleEndResults(nullptr);
  // The outcome is process-wide, so the value read before the loop is put back.
  GetGameModeState()->outcome.store(outcomeBefore);
}

// Without the battle sound manager no speech is busy, so only the battle
// info record blocks the victory.
TEST(BattleVictoryBlockWithoutSoundTest, WithoutTheSoundManagerOnlyTheInfoRecordBlocks) {
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  // The voice is reported busy on purpose: the first check still expects no block, since this
  // answer does not count without the sound manager.
  services->eventSceneVoiceBusy = [] { return true; };
  EXPECT_FALSE(IsBattleVictoryMusicBlocked());
  services->battleInfoBlocksResult = [] { return true; };
  EXPECT_TRUE(IsBattleVictoryMusicBlocked());
}

}  // namespace
