// The start test, the walk of a queue, the command lists with their
// pause, the drains of the opening and begin queues and the frame's
// update of the queues.

#include "game/battle/event/event_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/battle/event/battle_event_services.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

using EventServices = ScopedServices<&GetBattleEventServices, &InstallBattleEventServices>;

// Condition lists with a single condition: the first word is the kind, the rest are its operands.
// The tests use them as fixed answers, so the outcome depends on the other inputs of a case.
const EventWords kHolds = {40, 0};
const EventWords kNeverHolds = {480, 0, 0};

// Sets script variable `var` to `value`.
EventWords SetVariable(int32_t var, int32_t value) { return {220, var, value}; }

TEST(CheckEventReadyTest, StatesOfScriptAndRuntimeEvents) {
  struct Case {
    const char* name;
    uint32_t modeA;
    uint32_t flagWord;
    int32_t phaseOwner;
    uint32_t neverStarts;
    EventWords conditions;
    int32_t state;
  };
  // The block's phase is 2 in each case. An event with phaseOwner 0 starts in that phase as well,
  // 2 matches it, and 3 is refused although its condition holds. An empty condition list counts as
  // holding.
  const Case cases[] = {
      {"holds", 0, 0, 0, 0, kHolds, kEventStartList0},
      {"no conditions", 0, 0, 0, 0, {}, kEventStartList0},
      {"does not hold", 0, 0, 0, 0, kNeverHolds, kEventStartSkip},
      {"disabled", 0, 0, 0, 1, kHolds, kEventStartSkip},
      {"done", 0, 0, 0, 2, kHolds, kEventStartSkip},
      {"other group", 0, 0, 3, 0, kHolds, kEventStartSkip},
      {"active group", 0, 0, 2, 0, kHolds, kEventStartList0},
      {"mode flag 4 waits", 0x4, 0, 0, 0, kHolds, kEventStartSkip},
      {"mode flag 4, marked by kind 80", 0x4, 0, 0, 0, {80, 0}, kEventStartList0},
      {"preparation waits", 0, kEventPreparationRun, 0, 0, kHolds, kEventStartSkip},
      {"preparation, marked by kind 50", 0x8000, kEventPreparationRun, 0, 0, {50, 0}, kEventStartList0},
  };
  for (const Case& c : cases) {
    BattleEventFixture fixture;
    auto event = ScriptEventSpec(100, 0, c.conditions);
    event.phaseOwner = c.phaseOwner;
    event.neverStarts = c.neverStarts;
    ASSERT_TRUE(fixture.LoadScript({{{event}}}));
    fixture.block().phase = 2;
    fixture.block().flagWord = c.flagWord;
    BattleEventFixture::SetModeFlags(c.modeA, 0);
    int32_t state = -1;
    // 9 is none of the expected results, so a skip has to write 0 itself and cannot pass by
    // leaving the output alone.
    uint32_t result = 9;
    CheckEventReady(fixture.system(), &state, &result, LookupScriptEvent(*fixture.system(), 0));
    EXPECT_EQ(state, c.state) << c.name;
    EXPECT_EQ(result, c.state == kEventStartSkip ? 0u : 1u) << c.name;  // one player
  }

  BattleEventFixture fixture;
  // Mode flag 1 turns the expected result from 1 into 3, one bit for each of two player slots.
  BattleEventFixture::SetModeFlags(0x1, 0);
  struct RuntimeCase {
    EventWords second;
    uint32_t flagWord;
    int32_t state;
    uint32_t result;
  };
  // A runtime event carries a second condition list that picks the command list: when it holds or
  // is empty, list 0 runs, and when it fails the event still starts, with list 1. Only the held
  // flag in the block makes it skip, and then the result is 0.
  const RuntimeCase runtimeCases[] = {
      {kHolds, 0, kEventStartList0, 3},
      {{}, 0, kEventStartList0, 3},
      {kNeverHolds, 0, kEventStartList1, 3},
      {kHolds, kEventPostedHeld, kEventStartSkip, 0},
  };
  for (const RuntimeCase& c : runtimeCases) {
    const std::vector<uint8_t> record = RuntimeEventBytes(3000, {}, kHolds, c.second);
    fixture.block().flagWord = c.flagWord;
    int32_t state = -1;
    uint32_t result = 9;
    CheckEventReady(fixture.system(), &state, &result, record.data());
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(result, c.result);
  }
}

TEST(FetchNextEventTest, ModeFlag4LeavesOnlySomeRuntimeEventsAndTheCacheDecidesWhenAsked) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  ASSERT_TRUE(fixture.LoadScript({{{ScriptEventSpec(4000, 0, kNeverHolds)}}}));
  QueueScriptEvents(system);
  // Posted out of order on purpose: both walks below must meet the ids from the highest down, with
  // the script event 4000 sorted in between.
  for (int32_t id : {3500, 2999, 5000, 0}) {
    const std::vector<uint8_t> record = RuntimeEventBytes(id);
    ASSERT_TRUE(PostBattleEvent(system, record.data(), uint32_t(record.size())));
  }
  BattleEventQueue& main = system->queues[kEventQueueMain];
  BattleEventFixture::SetModeFlags(0x4, 0);
  std::vector<int32_t> taken;
  // A walk starts wherever the cursor stands. FetchNextEvent returns false while it has put an
  // event into the runner and true once the queue is used up, which leaves the cursor at
  // kEventListNone.
  main.cursor = FirstEventNode(main.lists);
  BattleEventRunner run;
  while (!FetchNextEvent(system, false, &main, &run)) taken.push_back(ReadEventHeader(run.event).eventId);
  // 2999 stays behind because of mode flag 4 while 3500, 5000 and 0 pass. The script event 4000 is
  // missing as well, since its condition does not hold. Skipped events remain queued, as the
  // second walk shows.
  EXPECT_EQ(taken, (std::vector<int32_t>{5000, 3500, 0}));
  EXPECT_EQ(main.cursor, kEventListNone);

  // With the cache a script event's cached result decides: 0 runs list 0.
  BattleEventFixture::SetModeFlags(0, 0);
  // The first walk ended at kEventListNone, so the cursor has to be put back to the first node
  // before walking again.
  main.cursor = FirstEventNode(main.lists);
  taken.clear();
  while (!FetchNextEvent(system, true, &main, &run)) taken.push_back(ReadEventHeader(run.event).eventId);
  // 4000 is taken now although its condition still fails, because its cached result is used in
  // place of a new test. 2999 returns because the mode flag is gone.
  EXPECT_EQ(taken, (std::vector<int32_t>{5000, 4000, 3500, 2999, 0}));
}

// The holds outside the event system, answered from statics (the
// services take plain function pointers) and noted as they are asked.
struct PauseHolds {
  bool window = false;
  bool demo = false;
  bool fade = false;
  std::vector<std::string> asked;
};
PauseHolds g_holds;

void InstallPauseHolds(EventServices& services) {
  g_holds = PauseHolds{};
  services->messageWindowBusy = [] { return g_holds.asked.push_back("window"), g_holds.window; };
  services->demoType12OrKind014 = [] { return g_holds.asked.push_back("demo"), g_holds.demo; };
  services->fadeRunning = [] { return g_holds.asked.push_back("fade"), g_holds.fade; };
}

TEST(IsEventPausedTest, EachHoldAloneMakesTheScriptWait) {
  struct Case {
    const char* name;
    int32_t waitWord;
    int32_t talkIndex;
    int32_t busyTalk;  // the talk entry made busy, -1 none
    uint32_t modeA;
    uint32_t modeB;
    bool window, demo, fade;
    bool paused;
  };
  // Only a wait word above zero holds: 3 pauses, 0 and -1 do not. A busy talk entry counts only
  // when talkIndex points at it, so entry 1 holds with index 1 but not with index 0.
  const Case cases[] = {
      {"nothing holds", 0, 0, -1, 0, 0, false, false, false, false},
      {"wait word", 3, 0, -1, 0, 0, false, false, false, true},
      {"wait word run down", -1, 0, -1, 0, 0, false, false, false, false},
      {"message window", 0, 0, -1, 0, 0, true, false, false, true},
      {"current talk entry", 0, 0, 0, 0, 0, false, false, false, true},
      {"second talk entry while the first is current", 0, 0, 1, 0, 0, false, false, false, false},
      {"second talk entry current", 0, 1, 1, 0, 0, false, false, false, true},
      {"mode flag 0x100000", 0, 0, -1, 0x100000, 0, false, false, false, true},
      {"mode flag 0x80000", 0, 0, -1, 0x80000, 0, false, false, false, true},
      {"mode flag 0x40000 does not hold", 0, 0, -1, 0x40000, 0, false, false, false, false},
      {"second mode word 0x1000", 0, 0, -1, 0, 0x1000, false, false, false, true},
      {"demo of type 1 or 2 or kind 0, 1 or 4", 0, 0, -1, 0, 0, false, true, false, true},
      {"fade running", 0, 0, -1, 0, 0, false, false, true, true},
  };
  for (const Case& c : cases) {
    BattleEventFixture fixture;
    EventServices services;
    InstallPauseHolds(services);
    g_holds.window = c.window;
    g_holds.demo = c.demo;
    g_holds.fade = c.fade;
    BattleEventSystem* system = fixture.system();
    system->busyCountdown = c.waitWord;
    system->talkIndex = c.talkIndex;
    if (c.busyTalk >= 0) system->talk[c.busyTalk].busy = 1;
    BattleEventFixture::SetModeFlags(c.modeA, c.modeB);
    EXPECT_EQ(IsEventPaused(*system), c.paused) << c.name;
  }
}

TEST(IsEventPausedTest, TheHoldsAreAskedInOrderUntilOneHolds) {
  BattleEventFixture fixture;
  EventServices services;
  InstallPauseHolds(services);
  BattleEventSystem* system = fixture.system();

  system->busyCountdown = 1;  // the wait word answers before any service
  EXPECT_TRUE(IsEventPaused(*system));
  EXPECT_TRUE(g_holds.asked.empty());

  system->busyCountdown = 0;
  g_holds.window = true;
  EXPECT_TRUE(IsEventPaused(*system));
  EXPECT_EQ(g_holds.asked, (std::vector<std::string>{"window"}));

  // A busy talk entry or a mode flag stops the walk before the demo test.
  g_holds = PauseHolds{};
  system->talk[0].busy = 1;
  EXPECT_TRUE(IsEventPaused(*system));
  EXPECT_EQ(g_holds.asked, (std::vector<std::string>{"window"}));
  system->talk[0].busy = 0;

  // Replacing the whole struct clears the answers and the log together, so the names compared next
  // come from a single IsEventPaused call.
  g_holds = PauseHolds{};
  BattleEventFixture::SetModeFlags(0, 0x1000);
  EXPECT_TRUE(IsEventPaused(*system));
  EXPECT_EQ(g_holds.asked, (std::vector<std::string>{"window"}));
  BattleEventFixture::SetModeFlags(0, 0);

  // With nothing holding, every outside hold is asked once, in order.
  g_holds = PauseHolds{};
  EXPECT_FALSE(IsEventPaused(*system));
  EXPECT_EQ(g_holds.asked, (std::vector<std::string>{"window", "demo", "fade"}));

  g_holds = PauseHolds{};
  g_holds.demo = true;
  EXPECT_TRUE(IsEventPaused(*system));
  EXPECT_EQ(g_holds.asked, (std::vector<std::string>{"window", "demo"}));

  g_holds = PauseHolds{};
  g_holds.fade = true;
  EXPECT_TRUE(IsEventPaused(*system));
  EXPECT_EQ(g_holds.asked, (std::vector<std::string>{"window", "demo", "fade"}));
}

TEST(RunEventCommandListTest, APausedListGoesOnAtTheSameCommandWithoutTestingAgain) {
  // The service is a lambda without captures, so it can reach the system and the release switch
  // only through statics. Both are set again before use because statics outlive a run of the test.
  static BattleEventSystem* watched = nullptr;
  static bool released = false;
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  watched = system;
  released = false;
  EventServices services;
  // Busy once the second command started counter 2.
  services->messageWindowBusy = [] { return !released && watched->clock.runFlags[2] != 0; };
  // The first command sets variable 0 to 1, which makes this start condition false from then on.
  // If the list tested again when it resumes, the second RunEventCommandList call would refuse it.
  const EventWords startIfZero = {20, 0, 0, 0, 2};  // variable 0 == 0
  ASSERT_TRUE(fixture.LoadScript(
      {{{ScriptEventSpec(100, 7, startIfZero, {SetVariable(0, 1), {190, 2}, {190, 3}, {190, 4}, {190, 5}})}}}));
  BattleEventRunner run;
  StartEventRunner(system, &run, LookupScriptEvent(*system, 0), 0, 1);
  // True does not mean finished: the call returns true both when it pauses and when it reaches the
  // end. The index tells the two apart, 2 here and 5 below.
  EXPECT_TRUE(RunEventCommandList(system, &run));
  // Commands 0 and 1 have run. The second started counter 2, which makes the window busy, so the
  // list stops before command 2 and counter 3 is not running yet.
  EXPECT_EQ(run.index, 2);
  EXPECT_EQ(system->clock.runFlags[3], 0);
  EXPECT_TRUE(TestEventFlag(system->clock, 7));
  released = true;
  EXPECT_TRUE(RunEventCommandList(system, &run));
  EXPECT_EQ(run.index, 5);
  EXPECT_NE(system->clock.runFlags[5], 0);

  // Started again from the top, the start test now refuses it and its
  // flag is cleared.
  StartEventRunner(system, &run, LookupScriptEvent(*system, 0), 0, 1);
  EXPECT_FALSE(RunEventCommandList(system, &run));
  EXPECT_FALSE(TestEventFlag(system->clock, 7));
}

TEST(RunEventCommandListTest, AScriptEventWithBitThirtyKeepsItsFlagInSetB) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  const EventWords startIfZero = {20, 0, 0, 0, 2};  // variable 0 == 0
  // Bit 30 selects set B, which is flagSets[1]. The remaining 37 is 32 + 5, so the flag is bit 5
  // of word 1 in that set.
  const uint32_t flag = 0x40000000u | 37;
  ASSERT_TRUE(fixture.LoadScript({{{ScriptEventSpec(100, flag, startIfZero, {SetVariable(0, 1)})}}}));
  BattleEventRunner run;
  StartEventRunner(system, &run, LookupScriptEvent(*system, 0), 0, 1);
  // The flag is already set by StartEventRunner, before any command has run.
  EXPECT_EQ(system->clock.flagSets[1][1], 1u << 5);
  EXPECT_EQ(system->clock.flagSets[0][1], 0u);
  EXPECT_TRUE(RunEventCommandList(system, &run));
  EXPECT_TRUE(TestEventFlag(system->clock, static_cast<int32_t>(flag)));
  // Without bit 30 the same number means set A, which the event must not touch.
  EXPECT_FALSE(TestEventFlag(system->clock, 37));

  // Refused on its next start (variable 0 is now 1): set B's bit is
  // cleared, set A was never touched.
  system->clock.flagSets[0][1] = 1u << 5;
  // Starting sets the bit in set B again, and the refusal in the next call has to take back
  // exactly that one. The bit placed by hand in set A is there to catch a clear that goes to the
  // wrong set.
  StartEventRunner(system, &run, LookupScriptEvent(*system, 0), 0, 1);
  EXPECT_FALSE(RunEventCommandList(system, &run));
  EXPECT_EQ(system->clock.flagSets[1][1], 0u);
  EXPECT_EQ(system->clock.flagSets[0][1], 1u << 5);
}

TEST(RunEventCommandListTest, WhichIdsWaitForABusySystem) {
  struct Case {
    int32_t id;
    int32_t ranCommands;
  };
  // Waiting does not follow one threshold: 5999 waits and 6500 does not, then 8500 waits again
  // between 7000 and 9000, which run through. A list that does not wait reaches index 2, the end
  // of its two commands.
  const Case cases[] = {{8500, 0}, {5999, 0}, {6500, 2}, {7000, 2}, {9000, 2}, {10500, 2}};
  for (const Case& c : cases) {
    BattleEventFixture fixture;
    BattleEventSystem* system = fixture.system();
    // A wait word of 1 is enough to make the system paused, and nothing in this test counts it
    // down.
    system->busyCountdown = 1;
    const std::vector<uint8_t> record = RuntimeEventBytes(c.id, {{190, 2}, {190, 3}});
    BattleEventRunner run;
    StartEventRunner(system, &run, record.data(), 0, 1);
    // Waiting is not a refusal, so the call returns true for the ids that wait too, and they stay
    // at index 0.
    EXPECT_TRUE(RunEventCommandList(system, &run)) << c.id;
    EXPECT_EQ(run.index, c.ranCommands) << c.id;
  }
}

TEST(RunEventCommandListTest, HeldRuntimeEventsAndListsOutsideTheirRecord) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  const std::vector<uint8_t> record = RuntimeEventBytes(3000, {{190, 2}, {190, 3}});
  BattleEventRunner run;
  fixture.block().flagWord = kEventPostedHeld;
  StartEventRunner(system, &run, record.data(), 0, 1);
  // At index 0 the start test would already skip a held event. From index 1 the refusal has to
  // come from the running list itself, and counter 3 staying off shows that the second command did
  // not run.
  run.index = 1;  // past the start test
  EXPECT_FALSE(RunEventCommandList(system, &run));
  EXPECT_EQ(system->clock.runFlags[3], 0);

  // A count beyond the records: the run ends where the memory does.
  fixture.block().flagWord = 0;
  std::vector<uint8_t> longer = record;
  // Byte 32 is the low byte of the command count, so only the announced length changes and the
  // record's size stays the same.
  longer[32] = 40;  // 40 commands announced, 2 there
  StartEventRunner(system, &run, longer.data(), 0, 1);
  EXPECT_TRUE(RunEventCommandList(system, &run));
  // The index is moved up to the announced 40 although only two commands could run, so the runner
  // counts as finished and does not try the rest in a later frame.
  EXPECT_EQ(run.index, run.count);
  EXPECT_NE(system->clock.runFlags[3], 0);
}

TEST(EventCommandTest, ScriptStateCommands) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  const std::vector<EventWords> commands = {
      {190, 4}, {190, 20}, {200, 0}, {220, 1, 9}, {230, 1, -20}, {230, 2, 5}, {260, 33, 0x100}, {260, 34, 1},
      {280, 4}, {280, 6}, {290, 1}, {1270, 35, 1}, {12345},
  };
  std::vector<uint8_t> bytes;
  for (const EventWords& command : commands) {
    for (int32_t word : command) {
      // Stores each word with its lowest byte first, giving one packed stream in which a command's
      // length follows only from its kind.
      for (int32_t b = 0; b < 4; ++b) bytes.push_back(uint8_t(uint32_t(word) >> (8 * b)));
    }
  }
  ScopedBattleData data;
  const uint8_t* at = bytes.data();
  const uint8_t* end = bytes.data() + bytes.size();
  for (size_t i = 0; i < commands.size(); ++i) {
    // The returned pointer is where the next command begins, so the checks in this loop also prove
    // the length of each kind: {190, 4} moves on by 8 bytes, {220, 1, 9} by 12.
    const uint8_t* next = ExecuteEventCommand(system, 1, at, end);
    if (commands[i][0] == 12345) {
      EXPECT_EQ(next, at);  // not a command: nothing, no step
      // An unknown kind does not move the pointer, so a caller has to step over it itself or it
      // would read the same word for ever.
      next = at + 4;
    } else {
      EXPECT_EQ(next, at + commands[i].size() * 4) << commands[i][0];
    }
    at = next;
  }
  // The slot handed to ExecuteEventCommand can still be read after the call.
  EXPECT_EQ(GetEventCommandPlayerSlot(), 1);
  const EventTimerBlock& clock = system->clock;
  EXPECT_NE(clock.runFlags[4], 0);
  EXPECT_NE(clock.extraWords[4], 0);
  EXPECT_EQ(clock.runFlags[0], 0);
  EXPECT_EQ(clock.variables[1], 0);  // 9 - 20 clamped
  EXPECT_EQ(clock.variables[2], 5);
  // The switch number is 32 above its bit: 34 sets bit 2. For 33 only the low byte of the operand
  // counts, so 0x100 means off.
  EXPECT_EQ(clock.switchWord, 1u << 2);  // 33: low byte 0 clears bit 1
  // 280 only stores a request; the group itself changes later, in the drains that select one.
  EXPECT_EQ(fixture.block().requestedPhase, 4);  // 6 refused
  EXPECT_EQ(fixture.block().flagWord, kEventPostedHeld);
  EXPECT_EQ(data->eventBits, 1u << 3);
  // A record cut short is not run.
  const uint8_t cut[8] = {0xF6, 0x04, 0, 0, 3, 0, 0, 0};  // 1270 without its second operand
  // The first two bytes make 0x04F6, which is 1270, a kind of three words, but only 8 of its 12
  // bytes are there. The answer is null, unlike an unknown kind, which gives back its own
  // position, and the event bits stay as they were.
  EXPECT_EQ(ExecuteEventCommand(system, 0, cut, cut + sizeof cut), nullptr);
  EXPECT_EQ(data->eventBits, 1u << 3);
}

// 240: a counter takes a draw below n from the shared generator when n is
// 2 or more, else 0 without a draw; a counter past the 46 takes nothing.
// 270: a flag reference (bit 30 set B) joins the deferred queue only while
// its flag is set and the queue has room.
TEST(EventCommandTest, TheRandomCounterAndTheQueuedFlagBit) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  EventTimerBlock& clock = system->clock;
  // True when the command was accepted and used up exactly its own words, which is also the case
  // when it changes nothing.
  const auto run = [system](const EventWords& command) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(command.data());
    return ExecuteEventCommand(system, 0, bytes, bytes + command.size() * 4) == bytes + command.size() * 4;
  };
  // The generator is shared, so its seed is saved here and put back after the loop to keep the
  // forced seeds from reaching later users.
  const uint32_t seedBefore = GetRandomSeed();
  struct RandomCase {
    int32_t counter;
    int32_t n;
    bool draws;
  };
  const RandomCase randoms[] = {{3, 10, true}, {4, 2, true}, {5, 65536, true}, {6, 1, false},
                                {7, 0, false}, {8, -5, false}, {46, 10, false}};
  for (const RandomCase& c : randoms) {
    SetRandomSeed(12345u);
    // 99 makes the 0 of a case without a draw visible. Counter 46 is one past the end of the array
    // and must not be written here either.
    if (c.counter < kEventVariables) clock.variables[c.counter] = 99;
    ASSERT_TRUE(run({240, c.counter, c.n}));
    // One draw steps the seed once, so an unchanged seed proves that no draw was made. From 12345
    // the step gives 3554416254.
    const uint32_t expectedSeed = c.draws ? 12345u * 1103515245u + 12345u : 12345u;
    EXPECT_EQ(GetRandomSeed(), expectedSeed) << c.counter;
    if (c.counter >= kEventVariables) continue;
    // The upper half of the new seed is 54236, so n = 10 gives 6, n = 65536 gives 54236 and n = 2
    // gives 0. In that last case the value looks like no draw at all, and only the seed check
    // tells them apart.
    const int32_t expected = c.draws ? static_cast<int32_t>((expectedSeed >> 16) % static_cast<uint32_t>(c.n)) : 0;
    EXPECT_EQ(clock.variables[c.counter], expected) << c.counter;
  }
  SetRandomSeed(seedBefore);

  constexpr int32_t kSetB = 0x40000000;
  SetEventFlag(&clock, 7, true);
  SetEventFlag(&clock, kSetB | 9, true);
  struct QueueCase {
    int32_t reference;
    bool queued;
  };
  // Flag 7 is set only in set A and flag 9 only in set B, so the same numbers aimed at the other
  // set are refused. -1 is refused as well.
  const QueueCase queues[] = {{7, true}, {8, false}, {kSetB | 9, true}, {9, false}, {kSetB | 7, false}, {-1, false}};
  for (const QueueCase& c : queues) {
    const int32_t before = clock.deferredCount;
    ASSERT_TRUE(run({270, c.reference}));
    ASSERT_EQ(clock.deferredCount, before + (c.queued ? 1 : 0)) << c.reference;
    if (c.queued) {
      // The queue is a ring: a new entry goes to the head plus the old count, wrapped at the
      // capacity.
      EXPECT_EQ(clock.deferred[(clock.deferredHead + before) % clock.deferredCapacity], c.reference);
    }
  }
  // A full queue takes no more.
  clock.deferredCount = clock.deferredCapacity;
  // Flag 7 is still set, so only the missing room can keep it out. The command is used up all the
  // same, and the script goes on.
  ASSERT_TRUE(run({270, 7}));
  EXPECT_EQ(clock.deferredCount, clock.deferredCapacity);
}

TEST(EventCommandTest, TheFadeCommandFadesInOrOutAndTheScriptWaitsTenFrames) {
  static std::vector<int32_t> fades;
  fades.clear();
  EventServices services;
  services->startFade = [](int32_t mode) { fades.push_back(mode); };
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  for (int32_t mode : {1, 0, 2}) {
    const int32_t record[2] = {1290, mode};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
    // Cleared before each mode so that the 10 checked below comes from this command and not from
    // the one before.
    system->busyCountdown = 0;
    EXPECT_EQ(ExecuteEventCommand(system, 0, bytes, bytes + sizeof record), bytes + sizeof record);
    EXPECT_EQ(system->busyCountdown, 10);
  }
  // Mode 2 starts no fade, yet it steps on and sets the ten frames of waiting like the other two.
  EXPECT_EQ(fades, (std::vector<int32_t>{1, 0}));
}

TEST(EventDrainTest, OpeningAndBeginDrainsRunEveryReadyEventAndLeaveTheRest) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  EventGroups groups;
  groups[0] = {ScriptEventSpec(10002, 0, kHolds, {SetVariable(0, 1)}),
               ScriptEventSpec(10001, 1, kNeverHolds, {SetVariable(1, 1)}),
               ScriptEventSpec(10000, 2, {}, {SetVariable(2, 1), {280, 3}}),
               ScriptEventSpec(9000, 3, kHolds, {SetVariable(3, 1)})};
  groups[3] = {ScriptEventSpec(9500, 4, kHolds, {SetVariable(4, 1)})};
  groups[3][0].phaseOwner = 3;
  ASSERT_TRUE(fixture.LoadScript(groups));
  // Only the four events of group 0 are queued. 9500 belongs to group 3 and stays out until that
  // group is selected.
  ASSERT_EQ(QueueScriptEvents(system), 4);
  const std::vector<uint8_t> record = RuntimeEventBytes(10003, {SetVariable(5, 1)});
  ASSERT_TRUE(PostBattleEvent(system, record.data(), uint32_t(record.size())));

  RunOpeningEvents(system);
  const int32_t* vars = system->clock.variables;
  EXPECT_EQ((std::vector<int32_t>{vars[0], vars[1], vars[2], vars[5]}), (std::vector<int32_t>{1, 0, 1, 1}));
  // 10001 does not hold and is left in the queue, while the events that ran are gone from it. The
  // posted 10003 ran in the same drain, and its memory has been given back, hence no used blocks
  // below.
  EXPECT_EQ(fixture.QueueIds(kEventQueueE), std::vector<int32_t>{10001});
  EXPECT_EQ(system->allocator.GetUsedBlockCount(), 0);
  EXPECT_EQ(fixture.block().flagWord, 0u);
  // 10000 has already asked for group 3 at this point.
  EXPECT_EQ(fixture.block().phase, 0);  // the plain drain changes no group

  // The begin drain, then the requested group 3 comes in with its 9500.
  RunBeginEventsAndSelectGroup(system);
  // 9000 was waiting for the begin drain. 9500 arrives only with the change of group after that
  // drain, so it is queued but has not run.
  EXPECT_EQ(vars[3], 1);
  EXPECT_EQ(fixture.block().phase, 3);
  EXPECT_EQ(fixture.QueueIds(kEventQueueD), std::vector<int32_t>{9500});
  // With this mode flag set the drain does nothing and 9500 stays queued, which is why
  // RunBeginEventsMarked can still run it below.
  BattleEventFixture::SetModeFlags(0x20000, 0);
  RunBeginEventsUnlessResuming(system);
  EXPECT_EQ(vars[4], 0);
  BattleEventFixture::SetModeFlags(0, 0);
  RunBeginEventsMarked(system);
  EXPECT_EQ(vars[4], 1);
}

TEST(EventDrainTest, ThePreparationsOpeningRunTakesOnlyEventsMarkedByTheModeFlag) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  EventGroups groups;
  // Condition kind 50 marks the event while mode flag 0x8000 is set. 10001 has a condition that
  // holds but no such mark, so it must be left alone in this run.
  groups[0] = {ScriptEventSpec(10002, 0, {50, 0}, {SetVariable(0, 1), {280, 1}}),
               ScriptEventSpec(10001, 1, kHolds, {SetVariable(1, 1)})};
  groups[1] = {ScriptEventSpec(10500, 2, kHolds)};
  groups[1][0].phaseOwner = 1;
  ASSERT_TRUE(fixture.LoadScript(groups));
  QueueScriptEvents(system);
  BattleEventFixture::SetModeFlags(0x8000, 0);
  RunOpeningEventsForPreparation(system);
  EXPECT_EQ(system->clock.variables[0], 1);
  EXPECT_EQ(system->clock.variables[1], 0);
  // Unlike RunOpeningEvents, this run also brings in the requested group. Its 10500 joins the
  // queue ahead of 10001, highest id first, and is not run.
  EXPECT_EQ(fixture.block().phase, 1);
  EXPECT_EQ(fixture.QueueIds(kEventQueueE), (std::vector<int32_t>{10500, 10001}));
  // The block's flag for the preparation run is down again afterwards; left up, it would keep back
  // unmarked events in later start tests.
  EXPECT_EQ(fixture.block().flagWord & kEventPreparationRun, 0u);
}

TEST(UpdateBattleEventsTest, QueueCRunsOneEventAFrameAndTheMainQueueRunsUntilBusy) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  EventGroups groups;
  // The ids decide the queue: 6200 and 6100 go to queue C, 7100 to queue B and 100 to the main
  // queue.
  groups[0] = {ScriptEventSpec(6200, 0, kHolds, {SetVariable(0, 1)}),
               ScriptEventSpec(6100, 1, kHolds, {SetVariable(1, 1)}),
               ScriptEventSpec(7100, 2, kHolds, {SetVariable(2, 1)}),
               ScriptEventSpec(100, 3, {0, 0, 3, 0}, {SetVariable(3, 1)})};
  ASSERT_TRUE(fixture.LoadScript(groups));
  QueueScriptEvents(system);
  const int32_t* vars = system->clock.variables;

  // Mode flag 8 stops the whole update: no queue runs, and the clock does not step either.
  BattleEventFixture::SetModeFlags(0x8, 0);
  UpdateBattleEvents(system);
  EXPECT_EQ(vars[0] + vars[1] + vars[2] + vars[3], 0);
  BattleEventFixture::SetModeFlags(0, 0);

  UpdateBattleEvents(system);
  // Queue C gives up only its first event, 6200, in this frame, and queue B's 7100 runs beside it.
  EXPECT_EQ((std::vector<int32_t>{vars[0], vars[1], vars[2]}), (std::vector<int32_t>{1, 0, 1}));
  // The C event made the system busy for this frame: the main queue waited.
  EXPECT_EQ(vars[3], 0);
  // The wait is over by the end of the same frame, so only the main queue of that frame is held
  // back.
  EXPECT_EQ(system->busyCountdown, 0);
  EXPECT_EQ(fixture.QueueIds(kEventQueueC), std::vector<int32_t>{6100});
  EXPECT_TRUE(fixture.QueueIds(kEventQueueB).empty());

  // Second frame: 6100 runs and keeps the main queue waiting once more. In the third frame queue C
  // is empty, and 100 gets its turn.
  UpdateBattleEvents(system);
  EXPECT_EQ(vars[1], 1);
  EXPECT_EQ(vars[3], 0);
  UpdateBattleEvents(system);
  EXPECT_EQ(vars[3], 1);
  // The script event stays in the main queue; its flag now keeps it back.
  EXPECT_EQ(fixture.QueueIds(kEventQueueMain), std::vector<int32_t>{100});
  EXPECT_EQ(system->running.event, nullptr);
  // Four updates were made, but the one under mode flag 8 did not count.
  EXPECT_EQ(system->clock.timers[0], 3u);  // the clock stepped each frame it ran
}

TEST(UpdateBattleEventsTest, APlayingTalkEntryHoldsQueueCAndRuntimeMainEventsLeaveWhenDone) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  ASSERT_TRUE(fixture.LoadScript({{{ScriptEventSpec(6100, 0, kHolds, {SetVariable(0, 1)})}}}));
  QueueScriptEvents(system);
  const std::vector<uint8_t> record = RuntimeEventBytes(3000, {SetVariable(1, 1)});
  ASSERT_TRUE(PostBattleEvent(system, record.data(), uint32_t(record.size())));
  // The second entry plays; the current one is free, so the main queue
  // does not wait.
  system->talk[1].busy = kTalkEntryPlaying;
  UpdateBattleEvents(system);
  // Queue C looks at both talk entries, so 6100 waits, while the main queue looks only at the
  // current one and runs 3000.
  EXPECT_EQ(system->clock.variables[0], 0);
  EXPECT_EQ(system->clock.variables[1], 1);
  // A runtime event leaves the main queue once it is done and its block is freed, whereas a script
  // event stays there and is kept back by its flag.
  EXPECT_TRUE(fixture.QueueIds(kEventQueueMain).empty());
  EXPECT_EQ(system->allocator.GetUsedBlockCount(), 0);
  system->talk[1].busy = 0;
  UpdateBattleEvents(system);
  EXPECT_EQ(system->clock.variables[0], 1);
}

TEST(UpdateBattleEventsTest, EitherTalkEntryPlayingHoldsQueueCButAQueuedOneDoesNot) {
  struct Case {
    int32_t talkIndex;
    int32_t entry;
    int32_t busy;
    bool held;
  };
  // Which entry is current makes no difference to queue C; only the value kTalkEntryPlaying does.
  // With {0, 0, 1} the current entry is busy enough to pause waiting scripts, yet 6100 still runs,
  // as 6500 does under a wait word.
  const Case cases[] = {
      {0, 0, kTalkEntryPlaying, true},
      {0, 1, kTalkEntryPlaying, true},
      {1, 0, kTalkEntryPlaying, true},
      {1, 1, kTalkEntryPlaying, true},
      {0, 0, 1, false},
      {0, 1, 1, false},
  };
  for (const Case& c : cases) {
    BattleEventFixture fixture;
    BattleEventSystem* system = fixture.system();
    ASSERT_TRUE(fixture.LoadScript({{{ScriptEventSpec(6100, 0, kHolds, {SetVariable(0, 1)})}}}));
    QueueScriptEvents(system);
    system->talkIndex = c.talkIndex;
    system->talk[c.entry].busy = c.busy;
    UpdateBattleEvents(system);
    EXPECT_EQ(system->clock.variables[0], c.held ? 0 : 1) << c.talkIndex << " " << c.entry << " " << c.busy;
    // The queue empties exactly when the event has run; a held event has to stay in it for a later
    // frame.
    EXPECT_EQ(fixture.QueueIds(kEventQueueC).empty(), !c.held) << c.talkIndex << " " << c.entry << " " << c.busy;
  }
}

}  // namespace
