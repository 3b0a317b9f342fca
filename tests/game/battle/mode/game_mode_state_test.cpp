// The game-mode state: initialisers, the commit, marks and getters, the
// saved image, the outcome.

#include "game/battle/mode/game_mode_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "game/battle/mode/game_mode_services.h"
#include "game/data/state/state_services.h"
#include "tests/support/scoped_services.h"

namespace {

// Relaxed order is enough where one thread both writes and reads a field. Loads and stores written
// without an order use the sequentially consistent default.
constexpr auto kRelaxed = std::memory_order_relaxed;

// The state is one record shared by the whole process, so SetUp initialises it again before each
// test to drop what an earlier test left. The fixture only borrows the pointer and never frees it.
class GameModeStateTest : public ::testing::Test {
 protected:
  void SetUp() override { state_ = InitGameModeState(); }
  GameModeState* state_ = nullptr;
};

TEST_F(GameModeStateTest, EveryAccessorReachesTheOneRecord) {
  EXPECT_EQ(GetGameModeState(), state_);
  // Zero masks request nothing; the calls are made only for the record pointer they return.
  EXPECT_EQ(SetGameFlags(0, 0), state_);
  EXPECT_EQ(RequestClearGameModeFlags(0, 0), state_);
}

// ------------------------------------------------------------ initialisers

struct InitCase {
  const char* name;
  // True selects InitGameModeStateRecord, false InitGameModeState.
  bool reset;
  uint32_t timeLimit;
  int32_t id;  // all seven ids
  uint32_t frameMark;
  int32_t situation;
  uint64_t marks;  // starting from 0x3 set before the initialiser
};

// Both initialisers clear the flags, requests, counter, outcome and cues. They differ in the rest:
// first use leaves no time limit, zero ids and no marks, while the reset leaves a limit of 0, ids
// of -1 and the mark bits as they were.
TEST_F(GameModeStateTest, TheTwoInitialisersDifferAsTabled) {
  const InitCase cases[] = {
      {"first use", false, 0xFFFFFFFFu, 0, 0, 0, 0},
      {"reset", true, 0, -1, 0xFFFFFFFFu, -1, 0x3},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameModeState* s = InitGameModeState();
    // The fields are dirtied first, so that a zero found afterwards must have been written by the
    // initialiser under test.
    s->markBits.store(0x3, kRelaxed);
    s->flagsA.store(0x10, kRelaxed);
    s->clearRequestB.store(0x10, kRelaxed);
    s->frameCounter.store(77, kRelaxed);
    s->outcome.store(2, kRelaxed);
    s->sideCue[1].state.store(3, kRelaxed);
    s->sideCue[1].w.store(0.0f, kRelaxed);
    if (c.reset) {
      InitGameModeStateRecord(s);
    } else {
      InitGameModeState();
    }
    EXPECT_EQ(s->timeLimit.load(), c.timeLimit);
    for (const std::atomic<int32_t>* id : {&s->stageId, &s->battleId, &s->modeNumber, &s->effectiveMode,
                                           &s->extraIdA, &s->extraIdB, &s->modeLevel}) {
      EXPECT_EQ(id->load(), c.id);
    }
    EXPECT_EQ(s->frameMark.load(), c.frameMark);
    EXPECT_EQ(s->situation.load(), c.situation);
    EXPECT_EQ(s->markBits.load(), c.marks);
    EXPECT_EQ(s->flagsA.load(), 0u);
    EXPECT_EQ(s->clearRequestB.load(), 0u);
    EXPECT_EQ(s->frameCounter.load(), 0u);
    EXPECT_EQ(s->outcome.load(), kGameModeNoOutcome);
    EXPECT_EQ(s->sideCue[1].state.load(), 0);
    EXPECT_EQ(s->sideCue[1].w.load(), 1.0f);
  }
}

// -------------------------------------------------------------- the commit

struct CommitCase {
  const char* name;
  uint32_t flagsA, flagsB;
  // Requests posted before the commit. Sets are folded in first and clears second, so a bit named
  // in both ends clear.
  uint32_t setA, setB, clearA, clearB;
  uint32_t expectA, expectB;
};

// Each case is read through the record and through game data's test, the
// path the shell installs.
TEST_F(GameModeStateTest, CommitFoldsTheRequestsIntoTheFlags) {
  ScopedServices<&GetStateServices, &InstallStateServices> services;
  services->gameModeFlags = &TestGameModeFlags;
  // The pause bits, A 0x20 and 0x40, are judged against the words after folding, not before. In
  // the last row 0x24 loses 0x4 in the same commit, so nothing forbids the pause any more and 0x20
  // stays; in the row before it, B 0x1000 arrives with the commit and 0x20 goes.
  const CommitCase cases[] = {
      {"set and clear", 0x1, 0x2, 0x8, 0x4, 0x1, 0x2, 0x8, 0x4},
      {"set and cleared at once ends clear", 0, 0, 0x10, 0x200, 0x10, 0x200, 0, 0},
      {"clear of a bit not set", 0x8, 0, 0, 0, 0x4, 0, 0x8, 0},
      {"pause kept", 0x8, 0, 0x60, 0, 0, 0, 0x68, 0},
      {"pause dropped under A 0x4", 0x4, 0, 0x60, 0, 0, 0, 0x4, 0},
      {"pause dropped under A 0x2", 0x2, 0, 0x20, 0, 0, 0, 0x2, 0},
      {"pause dropped under B 0x1000", 0, 0x1000, 0x40, 0, 0, 0, 0, 0x1000},
      {"B 0x1000 set in the same commit", 0x20, 0, 0, 0x1000, 0, 0, 0, 0x1000},
      {"A 0x4 cleared in the same commit", 0x24, 0, 0, 0, 0x4, 0, 0x20, 0},
  };
  for (const CommitCase& c : cases) {
    SCOPED_TRACE(c.name);
    InitGameModeState();
    state_->flagsA.store(c.flagsA, kRelaxed);
    state_->flagsB.store(c.flagsB, kRelaxed);
    SetGameFlags(c.setA, c.setB);
    RequestClearGameModeFlags(c.clearA, c.clearB);
    // Until the commit runs, the masks wait in their own request words.
    EXPECT_EQ(state_->setRequestA.load(), c.setA);
    EXPECT_EQ(state_->clearRequestB.load(), c.clearB);
    CommitGameModeRequests();
    EXPECT_EQ(state_->flagsA.load(), c.expectA);
    EXPECT_EQ(state_->flagsB.load(), c.expectB);
    // The previous words take the flags as they stood before this commit, without the requests
    // folded in.
    EXPECT_EQ(state_->previousA.load(), c.flagsA);
    EXPECT_EQ(state_->previousB.load(), c.flagsB);
    for (const std::atomic<uint32_t>* request : {&state_->setRequestA, &state_->setRequestB,
                                                 &state_->clearRequestA, &state_->clearRequestB}) {
      // The commit must use up its requests, or the next commit would apply them a second time.
      EXPECT_EQ(request->load(), 0u);
    }
    // Walks all 32 single-bit masks; the shift out of the top bit gives 0 and ends the loop.
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
      EXPECT_EQ(HasGameModeFlags(bit, 0), (c.expectA & bit) != 0) << std::hex << bit;
      EXPECT_EQ(HasGameModeFlags(0, bit), (c.expectB & bit) != 0) << std::hex << bit;
    }
  }
}

TEST_F(GameModeStateTest, FlagTestsAnswerFromTheCommittedWordsOnly) {
  state_->flagsA.store(0xFFFFFFFFu, kRelaxed);
  state_->flagsB.store(0xFFFFFFFFu, kRelaxed);
  // A test that names no bits answers false even with every flag set.
  EXPECT_FALSE(TestGameModeFlags(0, 0));
  InitGameModeState();
  SetGameFlags(0x2000800, 0);  // requested, not committed
  EXPECT_FALSE(TestGameModeFlags(0x2000800, 0));
  EXPECT_FALSE(IsGameModeBit11Set());
  struct BitCase {
    uint32_t a;
    bool bit11, bit17, bit23, bit25;
  };
  // Each of the first four masks is exactly the bit in a getter's name, such as 0x800 = 1 << 11.
  // The last, 0x1000, is bit 12, which none of the four getters may answer to.
  const BitCase cases[] = {{0x800, true, false, false, false},
                           {0x20000, false, true, false, false},
                           {0x800000, false, false, true, false},
                           {0x2000000, false, false, false, true},
                           {0x1000, false, false, false, false}};
  for (const BitCase& c : cases) {
    state_->flagsA.store(c.a, kRelaxed);
    EXPECT_EQ(IsGameModeBit11Set(), c.bit11) << std::hex << c.a;
    EXPECT_EQ(IsGameModeBit17Set(), c.bit17) << std::hex << c.a;
    EXPECT_EQ(IsGameModeBit23Set(), c.bit23) << std::hex << c.a;
    EXPECT_EQ(IsGameModeBit25Set(), c.bit25) << std::hex << c.a;
  }
  // Word A is emptied first, so 0x100 is set in B alone and a mix-up of the two words would show.
  state_->flagsA.store(0, kRelaxed);
  state_->flagsB.store(0x100, kRelaxed);
  EXPECT_TRUE(TestGameModeFlags(0, 0x100));
  EXPECT_FALSE(TestGameModeFlags(0x100, 0));
}

// ------------------------------------------------------ marks and getters

TEST_F(GameModeStateTest, OnlyMarks100To149SetTheirBit) {
  // 99 and 150 are the nearest ids on either side of the range; 0 and 0xFFFFFFFF catch a
  // subtraction of 100 that wraps.
  for (uint32_t id : {99u, 150u, 0u, 0xFFFFFFFFu}) SetGameModeMarkBit(id);
  EXPECT_EQ(state_->markBits.load(), 0u);
  SetGameModeMarkBit(100);
  SetGameModeMarkBit(149);
  EXPECT_EQ(state_->markBits.load(), uint64_t{1} | uint64_t{1} << 49);
  uint32_t image[kGameModeSavedWords];
  SaveGameModeState(state_, image);
  EXPECT_EQ(image[6], 1u);
  EXPECT_EQ(image[7], 0x20000u);  // bit 49 in the high word
}

TEST_F(GameModeStateTest, FrameSecondsRoundDown) {
  const struct {
    // A second is 60 frames, and the remainder is dropped: 119 / 60 gives 1. The last case is the
    // highest value the counter reaches, as the timer stops there.
    uint32_t counter, seconds;
  } cases[] = {{0, 0}, {59, 0}, {60, 1}, {119, 1}, {120, 2}, {0xFFFFFFFEu, 71582788}};
  for (const auto& c : cases) {
    state_->frameCounter.store(c.counter, kRelaxed);
    EXPECT_EQ(GetModeFrameCounter(), c.counter);
    EXPECT_EQ(GetModeFrameSeconds(), c.seconds) << c.counter;
  }
  state_->battleId.store(82, kRelaxed);
  state_->modeLevel.store(14, kRelaxed);
  EXPECT_EQ(GetGameModeBattleId(), 82);
  EXPECT_EQ(GetGameModeLevel(), 14);
}

// Counts the time-up calls. The callbacks capture nothing, so the count has to live outside the
// tests, and each test zeroes it before it starts counting.
int g_timeUps = 0;

TEST_F(GameModeStateTest, TheStepCountRoundsAddsSaturatesAndCallsTimeUpOnce) {
  ScopedServices<&GetGameModeServices, &InstallGameModeServices> services;
  services->battleTimeUp = [] { ++g_timeUps; };
  struct Case {
    uint32_t flagsA;
    uint32_t counter;
    uint32_t step;
    uint32_t timeLimit;
    uint32_t expected;
    int timeUps;
    const char* name;
  };
  // The rows run in order on one record, because whether a time-up was already given carries over
  // from row to row. Counting rounds down to a multiple of the step and then adds it: 5 at step 2
  // becomes 4, then 6. One call is made per limit passed; a different limit, or a spell without
  // one, allows another.
  const Case cases[] = {
      {0, 10, 1, kGameModeNoTimeLimit, 11, 0, "one tick"},
      {0, 5, 2, kGameModeNoTimeLimit, 6, 0, "rounded down to the step, then the step"},
      {0, 0xFFFFFFFDu, 2, kGameModeNoTimeLimit, 0xFFFFFFFEu, 0, "saturates"},
      {0, 0xFFFFFFFEu, 1, kGameModeNoTimeLimit, 0xFFFFFFFEu, 0, "stays saturated"},
      {0x4, 10, 1, kGameModeNoTimeLimit, 10, 0, "the battle ended"},
      {0x80000, 10, 1, kGameModeNoTimeLimit, 10, 0, "an event scene"},
      {0x40000000u, 10, 1, 11, 10, 0, "paused"},
      {0, 3599, 1, 3600, 3600, 1, "the limit reached"},
      {0, 3598, 2, 3599, 3600, 1, "the limit passed within one step"},
      {0, 3600, 1, 3599, 3601, 0, "past the limit: no second call"},
      {0, 10, 1, 3599, 11, 0, "below the limit again (the counter reset)"},
      {0, 5000, 1, 3600, 5001, 1, "a counter that starts past the limit"},
      {0, 5001, 1, 3600, 5002, 0, "and only once"},
      {0, 5002, 1, 4000, 5003, 1, "another limit set below the counter"},
      {0, 10, 1, kGameModeNoTimeLimit, 11, 0, "no limit"},
      {0, 5003, 1, 4000, 5004, 1, "the same limit again after none"},
  };
  for (const Case& c : cases) {
    g_timeUps = 0;
    state_->flagsA.store(c.flagsA, kRelaxed);
    state_->frameCounter.store(c.counter, kRelaxed);
    state_->timeLimit.store(c.timeLimit, kRelaxed);
    AdvanceBattleTimerOfState(c.step);
    EXPECT_EQ(state_->frameCounter.load(kRelaxed), c.expected) << c.name;
    EXPECT_EQ(g_timeUps, c.timeUps) << c.name;
  }
  // A restored image that stands past its limit times out again.
  uint32_t image[kGameModeSavedWords] = {};
  SaveGameModeState(state_, image);
  ApplySavedModeState(state_, image);
  g_timeUps = 0;
  // The last row left the counter at 5004, past a limit of 4000 whose call had already been made.
  // Without the restore this step would stay silent.
  AdvanceBattleTimerOfState(1);
  EXPECT_EQ(g_timeUps, 1);
  state_->flagsA.store(0, kRelaxed);
  state_->frameCounter.store(0, kRelaxed);
  state_->timeLimit.store(kGameModeNoTimeLimit, kRelaxed);
  // Stepping once with no limit makes the timer forget the limit it has already called for, so a
  // later test can use the same one.
  AdvanceBattleTimerOfState(1);
}

TEST_F(GameModeStateTest, TheTimerOfAnotherRecordReadsThatRecordsPauseFlags) {
  ScopedServices<&GetGameModeServices, &InstallGameModeServices> services;
  services->battleTimeUp = [] { ++g_timeUps; };
  g_timeUps = 0;
  auto other = std::make_unique<GameModeState>();
  // The reset leaves a limit of 0, so the test must set its own limit before it steps the timer.
  InitGameModeStateRecord(other.get());
  other->timeLimit.store(4, kRelaxed);
  other->frameCounter.store(3, kRelaxed);
  // The singleton paused does not hold another record's timer.
  state_->flagsA.store(0x40000000u, kRelaxed);
  // At step 2 the counter goes from 3 down to 2 and up to 4, which meets the limit.
  AdvanceBattleTimer(other.get(), 2);
  EXPECT_EQ(other->frameCounter.load(kRelaxed), 4u);
  EXPECT_EQ(g_timeUps, 1);
  other->flagsA.store(0x200000u, kRelaxed);
  AdvanceBattleTimer(other.get(), 2);
  EXPECT_EQ(other->frameCounter.load(kRelaxed), 4u);
  // A null record is ignored: the count checked below is still 1.
  AdvanceBattleTimer(nullptr, 1);
  state_->flagsA.store(0, kRelaxed);
  EXPECT_EQ(g_timeUps, 1);
}

TEST_F(GameModeStateTest, EachRecordTimesOutOnceOnItsOwn) {
  ScopedServices<&GetGameModeServices, &InstallGameModeServices> services;
  services->battleTimeUp = [] { ++g_timeUps; };
  g_timeUps = 0;
  auto other = std::make_unique<GameModeState>();
  InitGameModeStateRecord(other.get());
  for (GameModeState* s : {other.get(), state_}) {
    s->flagsA.store(0, kRelaxed);
    s->frameCounter.store(9, kRelaxed);
    s->timeLimit.store(10, kRelaxed);
  }
  // Another record reaching the same limit first does not hold the
  // battle's time-up back.
  AdvanceBattleTimer(other.get(), 1);
  // Both records go from 9 to 10 and meet the same limit, so each owes its own call. A memory of
  // the last time-up shared between records would swallow this one.
  AdvanceBattleTimerOfState(1);
  EXPECT_EQ(g_timeUps, 2);
  // Nor does resetting or restoring another record time the battle out
  // a second time.
  InitGameModeStateRecord(other.get());
  uint32_t image[kGameModeSavedWords] = {};
  SaveGameModeState(other.get(), image);
  ApplySavedModeState(other.get(), image);
  // This record moves to 11, past its limit of 10, and its one call is already spent.
  AdvanceBattleTimerOfState(1);
  EXPECT_EQ(g_timeUps, 2);
  state_->frameCounter.store(0, kRelaxed);
  state_->timeLimit.store(kGameModeNoTimeLimit, kRelaxed);
}

// ------------------------------------------------------- the saved image

TEST_F(GameModeStateTest, SavedImageHoldsNineteenWordsInOrderAndRoundTrips) {
  GameModeState* s = state_;
  s->flagsA.store(0xA0, kRelaxed);
  s->flagsB.store(0xB0, kRelaxed);
  s->setRequestA.store(0xA2, kRelaxed);
  s->setRequestB.store(0xB2, kRelaxed);
  s->clearRequestA.store(0xA4, kRelaxed);
  s->clearRequestB.store(0xB4, kRelaxed);
  // Neither this word nor frameMark is saved. They get values that would stand out if they turned
  // up in the image.
  s->previousA.store(0xDEAD, kRelaxed);
  // The halves differ, so the image shows their order: the low word 5 comes before the high word
  // 7.
  s->markBits.store(0x0000000700000005ull, kRelaxed);
  s->stageId.store(10, kRelaxed);
  s->battleId.store(11, kRelaxed);
  s->extraIdA.store(-2, kRelaxed);
  s->extraIdB.store(-3, kRelaxed);
  s->modeNumber.store(3, kRelaxed);
  s->modeLevel.store(15, kRelaxed);
  s->frameCounter.store(5400, kRelaxed);
  s->timeLimit.store(kGameModeNoTimeLimit, kRelaxed);
  s->frameMark.store(99, kRelaxed);
  s->outcome.store(5, kRelaxed);
  s->outcomeFlag.store(1, kRelaxed);
  s->situation.store(12, kRelaxed);
  uint32_t image[kGameModeSavedWords];
  SaveGameModeState(s, image);
  // Negative ids are stored as their two's complement words: -2 becomes 0xFFFFFFFE and -3 becomes
  // 0xFFFFFFFD.
  const std::vector<uint32_t> expected = {0xA0, 0xB0, 0xA2, 0xB2, 0xA4, 0xB4, 5, 7, 10, 11,
                                          0xFFFFFFFEu, 0xFFFFFFFDu, 3, 15, 5400, 0xFFFFFFFFu, 5, 1, 12};
  EXPECT_EQ(std::vector<uint32_t>(image, image + kGameModeSavedWords), expected);

  // Wiping the record first means that whatever matches afterwards can only have come from the
  // image.
  InitGameModeStateRecord(s);
  ApplySavedModeState(s, image);
  uint32_t again[kGameModeSavedWords];
  SaveGameModeState(s, again);
  EXPECT_EQ(std::vector<uint32_t>(again, again + kGameModeSavedWords), expected);
  EXPECT_EQ(s->effectiveMode.load(), 5);    // derived: mode 3 at level 15
  EXPECT_EQ(s->frameMark.load(), 0xFFFFFFFFu);  // not in the image
  EXPECT_EQ(s->previousA.load(), 0u);
}

TEST_F(GameModeStateTest, RestoreDerivesTheEffectiveMode) {
  const struct {
    // Mode 2 turns into 5 from level 20 on, mode 3 from level 15 on, and mode 4 at either level
    // tried. Modes 0, 1 and 6 keep their number even at high levels.
    int32_t mode, level, effective;
  } cases[] = {{2, 19, 2}, {2, 20, 5}, {3, 14, 3}, {3, 15, 5}, {4, 0, 5}, {4, -1, 5},
               {1, 99, 1}, {0, 20, 0}, {6, 20, 6},
               {2, -1, 5}};  // levels compare unsigned
  for (const auto& c : cases) {
    uint32_t image[kGameModeSavedWords] = {};
    // Words 12 and 13 of the image hold the mode number and the level. The effective mode has no
    // word of its own, so a restore has to work it out from these two.
    image[12] = static_cast<uint32_t>(c.mode);
    image[13] = static_cast<uint32_t>(c.level);
    ApplySavedModeState(state_, image);
    EXPECT_EQ(state_->effectiveMode.load(), c.effective) << c.mode << " " << c.level;
    EXPECT_EQ(DeriveEffectiveMode(c.mode, c.level), c.effective);
  }
}

// -------------------------------------------------------------- the outcome

std::vector<int32_t>& ResultBytes() {
  static std::vector<int32_t> bytes;
  return bytes;
}

TEST_F(GameModeStateTest, OutcomeKeepsTheLowestCodeAndTellsTheResultRecord) {
  ScopedServices<&GetGameModeServices, &InstallGameModeServices> services;
  services->battleResult = [](uint8_t b) { ResultBytes().push_back(b); };
  ResultBytes().clear();
  // The rows build on one another: the stored code only ever falls. The result byte follows the
  // code just passed, not the one kept, so 7 reports 1 while 6 stays stored. The comparison is
  // signed, which lets -1 replace 0.
  const struct {
    int32_t code, stored, resultByte;
  } cases[] = {{6, 6, 3}, {7, 6, 1}, {5, 5, 2}, {8, 5, 255}, {2, 2, 0},
               {0, 0, 1}, {3, 0, 1}, {-1, -1, 255}};
  for (const auto& c : cases) {
    SetBattleOutcome(state_, c.code);
    EXPECT_EQ(state_->outcome.load(), c.stored) << c.code;
    ASSERT_FALSE(ResultBytes().empty());
    EXPECT_EQ(ResultBytes().back(), c.resultByte) << c.code;
  }
}

TEST_F(GameModeStateTest, BattleEndKeepsTheLowestCodeAndFlagsTheEndAtTheCommit) {
  ScopedServices<&GetGameModeServices, &InstallGameModeServices> services;
  services->battleResult = [](uint8_t b) { ResultBytes().push_back(b); };
  ResultBytes().clear();
  GameModeState* s = GetGameModeState();
  s->outcome.store(kGameModeNoOutcome);
  s->flagsA.store(0);
  s->setRequestA.store(0);
  s->clearRequestA.store(0);
  RequestBattleEnd(5);
  RequestBattleEnd(6);  // a higher code does not replace the first end
  EXPECT_EQ(s->outcome.load(), 5);
  // Only requested: readers see the end from the next commit on.
  EXPECT_EQ(s->flagsA.load() & 0x8u, 0u);
  // The end flag, 0x8, waits in the request word like any other requested bit.
  EXPECT_EQ(s->setRequestA.load(), 0x8u);
  CommitGameModeRequests();
  EXPECT_TRUE(TestGameModeFlags(0x8, 0));
  // Both calls reported a result, although the second did not change the stored outcome. Code 5
  // reports byte 2, as in the table of the test above.
  ASSERT_EQ(ResultBytes().size(), 2u);
  EXPECT_EQ(ResultBytes()[0], 2);
}

// ------------------------------------------------- requests from a thread

// Another thread (the battle AI) posts requests while the frame thread
// commits: each request must land in the commit that runs during or after
// it, never be lost. The poster waits for each request to show before the
// next; a lost one would leave it waiting until its bound runs out.
TEST(GameModeStateThreadsTest, RequestsPostedDuringCommitsAreNeverLost) {
  InitGameModeState();
  constexpr int kRounds = 2000;
  // Bounds the waiting of one round, counted in yields, so that a lost request fails the test
  // instead of hanging it.
  constexpr int kPatience = 10'000'000;
  std::atomic<bool> done{false};
  std::atomic<int> lost{0};
  std::thread poster([&] {
    for (int round = 0; round < kRounds && lost.load() == 0; ++round) {
      const uint32_t bit = 1u << (round % 32);
      // Word B is used because the commit's own rule drops bits from word A only; a B bit that
      // goes missing was really lost.
      SetGameFlags(0, bit);
      // One count serves both waits of a round, so the set and the clear share the same bound.
      int waited = 0;
      while (!TestGameModeFlags(0, bit) && ++waited < kPatience) std::this_thread::yield();
      RequestClearGameModeFlags(0, bit);
      while (TestGameModeFlags(0, bit) && ++waited < kPatience) std::this_thread::yield();
      // Stores the round plus one, since 0 means that nothing was lost; the failure message takes
      // the one off again.
      if (waited >= kPatience) lost.store(round + 1);
    }
    // The committing loop below ends only on this flag, so the poster must reach this line even
    // after a lost request.
    done.store(true);
  });
  while (!done.load()) CommitGameModeRequests();
  poster.join();
  EXPECT_EQ(lost.load(), 0) << "a request was lost in round " << lost.load() - 1;
  // Folds in anything still pending. Each round cleared the bit it had set, so word B must end at
  // zero.
  CommitGameModeRequests();
  EXPECT_EQ(GetGameModeState()->flagsB.load(), 0u);
}

// A loading job sets and clears flags directly from its reader thread while
// the frame thread commits: the commit must not write back a word it read
// before the job's write. The job holds each bit over two whole commits
// and looks again; a commit that undid it leaves the bit clear.
TEST(GameModeStateThreadsTest, DirectWritesDuringCommitsAreNeverLost) {
  InitGameModeState();
  constexpr int kRounds = 2000;
  std::atomic<bool> done{false};
  std::atomic<uint32_t> commits{0};
  std::atomic<int> lost{0};
  std::thread job([&] {
    GameModeState* s = GetGameModeState();
    for (int round = 0; round < kRounds && lost.load() == 0; ++round) {
      // Uses bits 16 to 19, apart from the 0x1 that the frame thread requests and from the pause
      // bits that a commit may drop by itself.
      const uint32_t bit = 0x10000u << (round % 4);
      s->flagsA.fetch_or(bit, std::memory_order_relaxed);
      // A commit may already be running when the bit is written, having read the word before.
      // Waiting until the count has risen by two guarantees that at least one commit began after
      // the write as well.
      const uint32_t seen = commits.load();
      while (commits.load() < seen + 2) std::this_thread::yield();
      if ((s->flagsA.load(std::memory_order_relaxed) & bit) == 0) lost.store(round + 1);
      s->flagsA.fetch_and(~bit, std::memory_order_relaxed);
    }
    done.store(true);
  });
  // Each commit also carries a request, so it always has a word to write.
  while (!done.load()) {
    SetGameFlags(0x1u, 0);
    CommitGameModeRequests();
    // Raised only after the commit returns, so the count stands for finished commits, which is
    // what the job's wait relies on.
    commits.fetch_add(1);
    std::this_thread::yield();
  }
  job.join();
  EXPECT_EQ(lost.load(), 0) << "a direct write was undone in round " << lost.load() - 1;
}

}  // namespace
