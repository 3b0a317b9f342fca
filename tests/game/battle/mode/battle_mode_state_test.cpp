// The battle's words of the game-mode state filled from the request, the
// HUD clock, and a whole battle's timer run to its time-up.

#include "game/battle/mode/battle_mode_state.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/mode/game_mode_services.h"
#include "game/data/state/battle_request.h"
#include "tests/support/scoped_services.h"

namespace {

// Relaxed order is enough because these tests read and write the atomics from a single thread.
constexpr auto kModeRelaxed = std::memory_order_relaxed;

// The battle request and the mode state are shared by the whole program. The request is copied
// before each test and put back afterwards; state_ is the shared record itself, which the
// functions without a state argument read too, and the fixture does not own it.
class BattleModeStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = InitGameModeState();
    saved_ = *GetBattleRequest();
  }
  void TearDown() override { *GetBattleRequest() = saved_; }
  GameModeState* state_ = nullptr;
  BattleRequest saved_{};
};

// The fields up to `second` are the input: the request's words, then the flag handed to
// InitBattleModeState. The rest are the words expected in the state.
struct RequestCase {
  const char* name;
  int16_t kind;
  uint8_t continued;
  uint16_t players;
  int32_t seconds;
  int16_t stage;
  int16_t battle;
  int16_t level;
  uint16_t basis;
  bool second;
  uint32_t flagsA;
  uint32_t flagsB;
  uint32_t limit;
  int32_t stageWord;
  int32_t mode;       // word 12
  int32_t effective;  // word 13
};

TEST_F(BattleModeStateTest, RequestFillsTheBattleWords) {
  // Level and basis together give the effective mode. Level 3 becomes 5 from basis 15 on, level 2
  // from basis 20 on, level 4 is 5 even at basis 0, and level 1 stays 1. Seconds are multiplied by
  // 60, so 120 gives 7200, and a negative number means no limit. In flagsA the kind picks 0x800 or
  // 0x200, a second player adds 0x1 and the second scene adds 0x2.
  const RequestCase cases[] = {
      {"realm battle, two minutes", 2, 0, 1, 120, 5, 30, 3, 14, false, 0x200 | 0x8000, 0x2000, 7200, 5, 3, 3},
      {"level 3 at basis 15 fights hardest", 2, 0, 1, -1, 5, 30, 3, 15, false, 0x8200, 0x2000,
       kGameModeNoTimeLimit, 5, 3, 5},
      {"level 2 at basis 20", 0, 0, 1, -1, 3, 1, 2, 20, false, 0x8800, 0x2000, kGameModeNoTimeLimit, 3, 2, 5},
      {"level 2 at basis 19 keeps 2", 0, 0, 1, -1, 3, 1, 2, 19, false, 0x8800, 0x2000, kGameModeNoTimeLimit, 3, 2,
       2},
      {"level 4", 2, 0, 1, -1, 3, 1, 4, 0, false, 0x8200, 0x2000, kGameModeNoTimeLimit, 3, 4, 5},
      {"stages 90..109 load stage 0", 2, 0, 1, -1, 95, 1, 1, 0, false, 0x8200, 0x2000, kGameModeNoTimeLimit, 0,
       1, 1},
      {"stage 110 is its own", 2, 0, 1, -1, 110, 1, 1, 0, false, 0x8200, 0x2000, kGameModeNoTimeLimit, 110, 1,
       1},
      {"two players, second scene, edit test", 2, 0, 2, -1, 3, 82, 2, 16, true, 0x8200 | 0x1 | 0x2,
       0x2000 | 0x400, kGameModeNoTimeLimit, 3, 2, 2},
      {"continued with two players", 2, 1, 2, -1, 3, 1, 1, 0, false, 0x8200 | 0x1 | 0x800000, 0x2000,
       kGameModeNoTimeLimit, 3, 1, 1},
      {"a negative limit other than -1 is none too", 2, 0, 1, -5, 3, 1, 1, 0, false, 0x8200, 0x2000,
       kGameModeNoTimeLimit, 3, 1, 1},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    BattleRequest* r = GetBattleRequest();
    r->requestKind = c.kind;
    r->secondPlayerHeld = c.continued;
    r->playerCount = c.players;
    r->timeLimitSeconds = c.seconds;
    r->stageId = c.stage;
    r->battleId = c.battle;
    r->battleLevel = c.level;
    r->levelBasis = c.basis;
    // These are leftovers of an earlier battle. The 0x40 has to disappear from flagsA, the pending
    // set request has to be dropped, and the outcome and the cue's w have to return to their start
    // values.
    state_->flagsA.store(0x40, kModeRelaxed);
    state_->setRequestA.store(0x4, kModeRelaxed);
    state_->outcome.store(2, kModeRelaxed);
    state_->sideCue[1].w.store(0.0f, kModeRelaxed);
    InitBattleModeState(state_, false, c.second);
    EXPECT_EQ(state_->flagsA.load(kModeRelaxed), c.flagsA);
    EXPECT_EQ(state_->flagsB.load(kModeRelaxed), c.flagsB);
    EXPECT_EQ(state_->setRequestA.load(kModeRelaxed), 0u);
    EXPECT_EQ(state_->timeLimit.load(kModeRelaxed), c.limit);
    EXPECT_EQ(state_->stageId.load(kModeRelaxed), c.stageWord);
    EXPECT_EQ(state_->battleId.load(kModeRelaxed), c.battle);
    EXPECT_EQ(state_->modeNumber.load(kModeRelaxed), c.mode);
    EXPECT_EQ(state_->effectiveMode.load(kModeRelaxed), c.effective);
    // The mode level word takes the request's basis; the level itself goes to the mode number.
    EXPECT_EQ(state_->modeLevel.load(kModeRelaxed), static_cast<int32_t>(c.basis));
    EXPECT_EQ(state_->extraIdA.load(kModeRelaxed), -1);
    EXPECT_EQ(state_->outcome.load(kModeRelaxed), kGameModeNoOutcome);
    EXPECT_EQ(state_->frameMark.load(kModeRelaxed), 0xFFFFFFFFu);
    EXPECT_EQ(state_->sideCue[1].w.load(kModeRelaxed), 1.0f);
  }
}

// A request no flow filled: the other kinds' mode bit, no time limit and
// no second player.
TEST_F(BattleModeStateTest, AnUnfilledRequestStartsAOnePlayerBattleWithoutALimit) {
  const BattleRequest* request = ResetBattleRequest();
  ASSERT_EQ(request->requestKind, kBattleRequestKindNone);
  InitBattleModeState(state_, false, false);
  // A request without a kind takes the same 0x200 bit as kind 2.
  EXPECT_EQ(state_->flagsA.load(kModeRelaxed), 0x200u | 0x8000u);
  EXPECT_EQ(state_->timeLimit.load(kModeRelaxed), kGameModeNoTimeLimit);
  EXPECT_EQ(state_->battleId.load(kModeRelaxed), -1);
}

TEST_F(BattleModeStateTest, KindOneKeepsTheLevelWordsAndResumeKeepsTheBattle) {
  BattleRequest* r = GetBattleRequest();
  r->requestKind = 1;
  r->battleLevel = 3;
  r->timeLimitSeconds = 10;
  // The values differ from what level 3 would give, so they show that a fresh start of kind 1
  // leaves both mode words and the extra id alone. The time limit is still taken from the request:
  // 10 * 60 = 600.
  state_->modeNumber.store(4, kModeRelaxed);
  state_->effectiveMode.store(5, kModeRelaxed);
  state_->extraIdA.store(7, kModeRelaxed);
  InitBattleModeState(state_, false, false);
  EXPECT_EQ(state_->flagsA.load(kModeRelaxed), 0x1000u | 0x8000u);
  EXPECT_EQ(state_->modeNumber.load(kModeRelaxed), 4);
  EXPECT_EQ(state_->effectiveMode.load(kModeRelaxed), 5);
  EXPECT_EQ(state_->extraIdA.load(kModeRelaxed), 7);
  EXPECT_EQ(state_->timeLimit.load(kModeRelaxed), 600u);

  // A resume reads the saved image back and only moves the resume flags.
  GameModeState other{};
  // Of these bits the resume clears 0x60 and 0x10000, keeps 0x4 and adds 0x20000 and 0x8000. The
  // request's kind bit 0x1000 is not added.
  other.flagsA.store(0x60 | 0x10000 | 0x4, kModeRelaxed);
  other.flagsB.store(0x77, kModeRelaxed);
  other.frameCounter.store(1234, kModeRelaxed);
  // 3000 differs from the 600 the request would give, so the check below shows that the limit
  // comes from the image.
  other.timeLimit.store(3000, kModeRelaxed);
  other.outcome.store(8, kModeRelaxed);
  uint32_t image[kGameModeSavedWords] = {};
  // The state is flattened into plain words here, and the resume call takes them as its last
  // argument.
  SaveGameModeState(&other, image);
  InitBattleModeState(state_, true, false, image);
  EXPECT_EQ(state_->flagsA.load(kModeRelaxed), 0x4u | 0x20000u | 0x8000u);
  EXPECT_EQ(state_->flagsB.load(kModeRelaxed), 0x77u);
  // The previous pair is the restored pair, before the resume's changes.
  EXPECT_EQ(state_->previousA.load(kModeRelaxed), 0x60u | 0x10000u | 0x4u);
  EXPECT_EQ(state_->previousB.load(kModeRelaxed), 0x77u);
  EXPECT_EQ(state_->frameCounter.load(kModeRelaxed), 1234u);
  EXPECT_EQ(state_->timeLimit.load(kModeRelaxed), 3000u);
}

TEST_F(BattleModeStateTest, RestartRefillsTheFlagsFromTheRequest) {
  struct Case {
    const char* name;
    int16_t kind;
    uint8_t continued;
    uint16_t players;
    int32_t seconds;
    int16_t level;
    uint16_t basis;
    uint32_t flagsA;
    uint32_t limit;
    int32_t effective;
  };
  // 0x48000 is expected in each row on top of the bits from the request. Two rules differ from
  // InitBattleModeState: kind 1 now refills the mode words, so level 3 at basis 15 gives 5, and a
  // continued battle with two players gets 0x800000 without 0x1, where the first start sets both.
  const Case cases[] = {
      {"kind 0, one player, 90 s", 0, 0, 1, 90, 3, 14, 0x800 | 0x48000, 5400, 3},
      {"kind 1 takes the level words too", 1, 0, 1, -1, 3, 15, 0x1000 | 0x48000, kGameModeNoTimeLimit, 5},
      {"other kind, two players", 2, 0, 2, -1, 4, 0, 0x200 | 0x1 | 0x48000, kGameModeNoTimeLimit, 5},
      {"a continued battle is not also two players", 2, 1, 2, -1, 1, 0, 0x200 | 0x800000 | 0x48000,
       kGameModeNoTimeLimit, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleRequest* r = GetBattleRequest();
    r->requestKind = c.kind;
    r->secondPlayerHeld = c.continued;
    r->playerCount = c.players;
    r->timeLimitSeconds = c.seconds;
    r->battleLevel = c.level;
    r->levelBasis = c.basis;
    r->battleId = 1;
    // None of these bits is expected afterwards: a restart builds the flag words anew instead of
    // merging into them. The requests, the previous pair, the marks and the frame counter are
    // filled so that clearing them can be seen.
    state_->flagsA.store(0x8 | 0x4 | 0x40, kModeRelaxed);
    state_->flagsB.store(0x400, kModeRelaxed);
    state_->setRequestA.store(0x10, kModeRelaxed);
    state_->clearRequestB.store(0x1, kModeRelaxed);
    state_->previousA.store(0x20, kModeRelaxed);
    state_->markBits.store(0x3, kModeRelaxed);
    state_->frameCounter.store(777, kModeRelaxed);
    state_->outcome.store(2, kModeRelaxed);
    // The request names battle 1, so a 30 that survives shows that the restart does not read the
    // id again.
    state_->battleId.store(30, kModeRelaxed);
    RestartBattleGameMode(state_);
    EXPECT_EQ(state_->flagsA.load(kModeRelaxed), c.flagsA);
    EXPECT_EQ(state_->flagsB.load(kModeRelaxed), 0u);
    EXPECT_EQ(state_->setRequestA.load(kModeRelaxed), 0u);
    EXPECT_EQ(state_->clearRequestB.load(kModeRelaxed), 0u);
    EXPECT_EQ(state_->previousA.load(kModeRelaxed), 0u);
    EXPECT_EQ(state_->markBits.load(kModeRelaxed), 0u);
    EXPECT_EQ(state_->frameCounter.load(kModeRelaxed), 0u);
    EXPECT_EQ(state_->outcome.load(kModeRelaxed), kGameModeNoOutcome);
    EXPECT_EQ(state_->timeLimit.load(kModeRelaxed), c.limit);
    EXPECT_EQ(state_->modeNumber.load(kModeRelaxed), c.level);
    EXPECT_EQ(state_->modeLevel.load(kModeRelaxed), static_cast<int32_t>(c.basis));
    EXPECT_EQ(state_->effectiveMode.load(kModeRelaxed), c.effective);
    EXPECT_EQ(state_->battleId.load(kModeRelaxed), 30);  // the ids stay
  }
  RestartBattleGameMode(nullptr);
}

TEST_F(BattleModeStateTest, TheClockShowsElapsedOrRemainingFrames) {
  struct Case {
    int32_t mode;
    int32_t outcomeFlag;
    uint32_t counter;
    uint32_t limit;
    uint32_t expected;
  };
  // Mode 1 shows the elapsed frames, and mode 3 does so once the outcome flag is set; the other
  // rows show what remains, 7200 - 100 = 7100. The words are unsigned, so a counter of 7300
  // against 7200 must be held at 0 instead of wrapping to a huge number. Without a limit the
  // remaining time is 0.
  const Case cases[] = {
      {1, 0, 100, 7200, 100},  {0, 0, 100, 7200, 7100},  {2, 1, 100, 7200, 7100},
      {3, 1, 100, 7200, 100},  {3, 0, 100, 7200, 7100},  {0, 0, 7300, 7200, 0},
      {0, 0, 100, kGameModeNoTimeLimit, 0},
  };
  for (const Case& c : cases) {
    state_->outcomeFlag.store(c.outcomeFlag, kModeRelaxed);
    state_->frameCounter.store(c.counter, kModeRelaxed);
    state_->timeLimit.store(c.limit, kModeRelaxed);
    EXPECT_EQ(GetBattleTimeValue(c.mode), c.expected) << c.mode << " " << c.counter << " " << c.limit;
  }
}

// The service callback captures nothing and counts here, so each test sets the count to 0 before
// it runs the timer.
int g_battleTimeUps = 0;

TEST_F(BattleModeStateTest, ABattleOfTwoMinutesTimesOutOnceAtEitherFrameRate) {
  ScopedServices<&GetGameModeServices, &InstallGameModeServices> services;
  services->battleTimeUp = [] { ++g_battleTimeUps; };
  for (uint32_t step : {1u, 2u}) {
    SCOPED_TRACE(step);
    // The second pass reuses the same record, whose clock has already run out, so it is set up
    // afresh for each step.
    InitGameModeStateRecord(state_);
    GetBattleRequest()->requestKind = 2;
    GetBattleRequest()->timeLimitSeconds = 120;
    InitBattleModeState(state_, false, false);
    g_battleTimeUps = 0;
    // 0 stands for not seen yet, which works because the time-up cannot come on frame 0.
    uint32_t firstUp = 0;
    // The loop gives 8000 or 4000 calls, well past the expected 7300 or 3700, so a time-up raised
    // twice would be counted.
    for (uint32_t frame = 0; frame < 8000 / step; ++frame) {
      // A pause of 100 frames in the middle holds the clock.
      const bool paused = frame >= 1000 && frame < 1100;
      // Bit 0x40000000 holds the clock. The store replaces the whole word, so the timer is shown
      // to run without the flags the start had set.
      state_->flagsA.store(paused ? 0x40000000u : 0u, kModeRelaxed);
      AdvanceBattleTimerOfState(step);
      if (g_battleTimeUps == 1 && firstUp == 0) firstUp = frame;
    }
    EXPECT_EQ(g_battleTimeUps, 1);
    // Step 1 needs 7200 running calls and step 2 needs 3600. Frames count from 0, hence the minus
    // 1, and the pause costs 100 calls at either step: 7299 and 3699.
    EXPECT_EQ(firstUp, 7200 / step - 1 + 100);
    EXPECT_EQ(GetBattleTimeValue(0), 0u);
  }
}

TEST_F(BattleModeStateTest, ARestartedBattleTimesOutAgain) {
  ScopedServices<&GetGameModeServices, &InstallGameModeServices> services;
  services->battleTimeUp = [] { ++g_battleTimeUps; };
  InitGameModeStateRecord(state_);
  GetBattleRequest()->requestKind = 2;
  GetBattleRequest()->secondPlayerHeld = 0;
  // One second is 60 frames, so the 80 calls below pass the limit and go on for a while, where a
  // repeated time-up would show.
  GetBattleRequest()->timeLimitSeconds = 1;
  InitBattleModeState(state_, false, false);
  g_battleTimeUps = 0;
  for (int frame = 0; frame < 80; ++frame) AdvanceBattleTimerOfState(1);
  EXPECT_EQ(g_battleTimeUps, 1);
  // The same limit after the restart: the counter starts at 0 and the
  // time-up is due once more.
  RestartBattleGameMode(state_);
  EXPECT_EQ(state_->frameCounter.load(kModeRelaxed), 0u);
  // The total of 2 needs both effects of the restart: the counter back at 0 and the time-up able
  // to fire again. The limit is read from the request once more.
  for (int frame = 0; frame < 80; ++frame) AdvanceBattleTimerOfState(1);
  EXPECT_EQ(g_battleTimeUps, 2);
}

TEST_F(BattleModeStateTest, TheBannerShowsUnlessTheSecondSceneRuns) {
  ResultBannerRecord banner;
  // A leftover timer shows that opening the banner starts its time again at 0.
  banner.timer = 40;
  ShowResultBanner(&banner, 3);
  EXPECT_EQ(banner.shown, 1);
  EXPECT_EQ(banner.value, 3);
  EXPECT_EQ(banner.timer, 0);
  // Bit 0x2 is the flag InitBattleModeState sets for the second scene. While it is set the call
  // changes nothing, so the value stays 3 and does not become 1.
  state_->flagsA.store(0x2, kModeRelaxed);
  ShowResultBanner(&banner, 1);
  EXPECT_EQ(banner.value, 3);
  ShowResultBanner(nullptr, 1);
  state_->outcome.store(2, kModeRelaxed);
  EXPECT_TRUE(IsBattleResultKind2());
  state_->outcome.store(5, kModeRelaxed);
  EXPECT_FALSE(IsBattleResultKind2());
}

}  // namespace
