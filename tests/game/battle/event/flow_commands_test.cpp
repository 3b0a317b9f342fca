// The script's state and flow commands: the players' tally, the switch
// achievement, the setting word, the map image set, the stage object
// table's entries, the stage objects and gimmicks, the gimmick slots, the
// stage environment, the event scene, the tutorial and the special
// entries.

#include "game/battle/event/flow_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/event_runner.h"
#include "game/battle/script/battle_tables.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

using EventServices = ScopedServices<&GetBattleEventServices, &InstallBattleEventServices>;

// What the services were asked, one line per call.
std::vector<std::string> g_flowCalls;

void NoteFlow(const std::string& call) { g_flowCalls.push_back(call); }
std::string FlowArgs(std::initializer_list<int32_t> values) {
  std::string out;
  // The separator is chosen from what is already collected, so no comma leads: {3, 1} gives "3,1"
  // and a single value stands alone.
  for (int32_t v : values) out += (out.empty() ? "" : ",") + std::to_string(v);
  return out;
}

// Runs one command record; returns the decoder's step in bytes.
long RunFlow(BattleEventSystem* system, const EventWords& command, int32_t slot = 0) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(command.data());
  const uint8_t* next = ExecuteEventCommand(system, slot, bytes, bytes + command.size() * 4);
  // A refused record comes back as null and is turned into -1, which cannot be taken for a step of
  // 0, the answer for a kind that is not a command.
  return next == nullptr ? -1 : next - bytes;
}

// A service set that notes every flow call; two players.
void InstallFlowServices(EventServices& services) {
  // The notes live in a global list, so what an earlier test left must go before the new services
  // begin to write.
  g_flowCalls.clear();
  services->playerCount = [] { return int32_t{2}; };
  services->playerTallyWord = [](int32_t p) { return p == 0 ? int32_t{5} : int32_t{7}; };
  services->unlockAchievement = [](int32_t id) { NoteFlow("achievement " + FlowArgs({id})); };
  services->requestMapImageSet = [](int32_t set) { NoteFlow("map set " + FlowArgs({set})); };
  // The float is cut to int32_t for the note, which suits small values such as 25; the check of
  // 2^32 - 1 puts in its own service and keeps the float.
  services->stageObjectValue = [](int32_t o, float v) { NoteFlow("value " + FlowArgs({o, int32_t(v)})); };
  services->stageObjectState = [](int32_t o, int32_t s) { NoteFlow("state " + FlowArgs({o, s})); };
  services->triggerStageObject = [](int32_t o) { NoteFlow("trigger " + FlowArgs({o})); };
  services->stageGimmickState = [](int32_t g) { return g; };  // gimmick g is in state g
  services->callStageGimmick = [](int32_t g, int32_t v) { NoteFlow("gimmick " + FlowArgs({g, v})); };
  services->closeGimmickSlot = [](int32_t s, bool f) {
    NoteFlow("close " + FlowArgs({s, f ? 1 : 0}));
    return true;
  };
  services->openGimmickSlot = [](int32_t s) {
    NoteFlow("open " + FlowArgs({s}));
    return true;
  };
  // Row and column stay readable in the result: row 0, column 5 gives 5, a preset, while row 1,
  // column 2 gives 102, which lies outside the presets.
  services->environmentTransition = [](int32_t current, int32_t column) { return current * 100 + column; };
  services->applyStageEnvironment = [](int32_t level) { NoteFlow("environment " + FlowArgs({level})); };
  services->closeInfoMenu = [] { NoteFlow("close menu"); };
  services->startBattleEventScene = [](int32_t scene, bool close, bool resuming) {
    NoteFlow("scene " + FlowArgs({scene, close ? 1 : 0, resuming ? 1 : 0}));
  };
  services->showHelpTexts = [](int32_t a, int32_t b) { NoteFlow("help " + FlowArgs({a, b})); };
  services->setHelpWindowMode = [](int32_t mode) { NoteFlow("help mode " + FlowArgs({mode})); };
  services->changePlayerFlags = [](int32_t p, uint32_t bits, bool on) {
    NoteFlow("player flags " + FlowArgs({p, int32_t(bits), on ? 1 : 0}));
  };
  services->fillPlayerGauge = [](int32_t p) { NoteFlow("fill " + FlowArgs({p})); };
  services->emptyPlayerGauge = [](int32_t p) { NoteFlow("empty " + FlowArgs({p})); };
  services->keepPlayerMeter = [](int32_t p, bool on) { NoteFlow("meter " + FlowArgs({p, on ? 1 : 0})); };
  services->setSpecialEntryWords = [](int32_t e, int32_t a, int32_t b) { NoteFlow("entry " + FlowArgs({e, a, b})); };
  services->markSpecialEntryDone = [](int32_t e) { NoteFlow("entry done " + FlowArgs({e})); };
}

TEST(FlowCommandTest, TallySwitchAchievementSettingWordAndMapImageSet) {
  EventServices services;
  InstallFlowServices(services);
  // Function-local statics keep their value across runs of the test
  // (--gtest_repeat): each run sets them itself.
  static int32_t scenario;
  scenario = 16;
  // The lambda captures nothing and can read scenario only because it is static; the later change
  // to 15 is seen without installing the service again.
  services->scenarioWord = [] { return scenario; };
  BattleEventFixture fixture;
  ScopedBattleData data;
  BattleEventSystem* system = fixture.system();

  // Two words make the step of 8. The command adds the players' tallies, 5 + 7, and writes 12 to
  // variable 3.
  EXPECT_EQ(RunFlow(system, {250, 3}), 8);
  EXPECT_EQ(system->clock.variables[3], 12);
  EXPECT_EQ(RunFlow(system, {250, 46}), 8);  // no such variable: nothing

  // Bit 0 (and 32, the same bit) turned on in scenario 16; off or another
  // bit or scenario unlocks nothing.
  RunFlow(system, {260, 0, 1});
  // 32 wraps round to bit 0, and of the switch word just the low byte counts: 0x101 is on, 0x100
  // below is off.
  RunFlow(system, {260, 32, 0x101});
  RunFlow(system, {260, 0, 0x100});
  RunFlow(system, {260, 1, 1});
  scenario = 15;
  RunFlow(system, {260, 0, 1});
  EXPECT_EQ(g_flowCalls, (std::vector<std::string>{"achievement 39", "achievement 39"}));

  struct Case {
    int32_t value;
    int32_t stored;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 0}, Case{-1, 0}}) {
    // The 7 is neither an accepted value nor the fallback, so each case shows that the command
    // wrote: 1 and 2 are kept, 3 and -1 are stored as 0.
    data->settingWord = 7;
    RunFlow(system, {1090, c.value});
    EXPECT_EQ(data->settingWord, c.stored) << c.value;
  }

  g_flowCalls.clear();
  RunFlow(system, {1200, 5});
  RunFlow(system, {1200, 300});
  RunFlow(system, {1200, -1});
  EXPECT_EQ(data->mapImageSet, 5);
  EXPECT_EQ(g_flowCalls, std::vector<std::string>{"map set 5"});
}

TEST(FlowCommandTest, StageObjectEntriesObjectsAndGimmicks) {
  EventServices services;
  InstallFlowServices(services);
  BattleEventFixture fixture;
  ScopedBattleData data;
  BattleEventSystem* system = fixture.system();
  StageObjectTable& table = GetBattleTables().stageObjects;
  ClearStageObjectTable(&table);
  table.entries[0][3].object = 7;
  // 36 - 32 = 4, the bit entry 4 names too. Entry 3 therefore turns on the very bit that entry 4
  // turns off again further down.
  table.entries[0][3].eventBit = 36;  // bit 4
  table.entries[0][3].on = 1;
  table.entries[0][4].eventBit = 4;  // no object: only the bit
  table.entries[0][4].on = 0;

  // While the battle is being prepared the entry only becomes pending.
  BattleEventFixture::SetModeFlags(0x8000, 0);
  RunFlow(system, {750, 3});
  // The entry's index becomes a bit of the pending mask, 1 << 3 = 8 here; the object is not
  // triggered and the event bit stays off.
  EXPECT_EQ(table.pending[0], uint64_t{1} << 3);
  EXPECT_TRUE(g_flowCalls.empty());
  EXPECT_EQ(data->eventBits, 0u);
  BattleEventFixture::SetModeFlags(0, 0);
  table.pending[0] = 0;

  RunFlow(system, {750, 3});
  EXPECT_EQ(data->eventBits, 1u << 4);
  RunFlow(system, {750, 4});
  EXPECT_EQ(data->eventBits, 0u);
  RunFlow(system, {750, 200});
  RunFlow(system, {750, -1});
  // One trigger in all: entry 4 changed only its bit, and the ids 200 and -1 lie outside the table
  // and did nothing.
  EXPECT_EQ(g_flowCalls, std::vector<std::string>{"trigger 7"});

  g_flowCalls.clear();
  RunFlow(system, {760, 3, 25});
  RunFlow(system, {760, 4, 25});  // the entry names no object
  RunFlow(system, {770, 3, 99});
  RunFlow(system, {770, 3, 100});
  RunFlow(system, {770, 3, -1});
  // The fake answers with the gimmick's own number as its state. State 3 is called with 1, state 1
  // with 0, and state 2 gets no call.
  RunFlow(system, {970, 3, 0});
  RunFlow(system, {970, 1, 0});
  RunFlow(system, {970, 2, 0});
  EXPECT_EQ(g_flowCalls, (std::vector<std::string>{"value 7,25", "state 7,99", "gimmick 3,1", "gimmick 1,0"}));
  // The value word is unsigned: -1 reaches the object as 2^32 - 1.
  static float lastValue = 0.0f;
  services->stageObjectValue = [](int32_t, float v) { lastValue = v; };
  RunFlow(system, {760, 3, -1});
  // A float cannot hold 4294967295, so both the literal and the converted value round to
  // 4294967296 and compare equal.
  EXPECT_FLOAT_EQ(lastValue, 4294967295.0f);
  ClearStageObjectTable(&table);
}

TEST(FlowCommandTest, GimmickSlotsByIndexAndByBase) {
  EventServices services;
  InstallFlowServices(services);
  BattleEventFixture fixture;
  ScopedBattleData data;
  BattleEventSystem* system = fixture.system();
  const int32_t entrances[4] = {3, 64, 10, -1};
  // Base 2 gets two usable entrances, 3 and 10; 64 is one past the last slot and -1 is none, so
  // both are passed over.
  for (int32_t i = 0; i < 4; ++i) data->bases[2].entrances[i] = entrances[i];
  RunFlow(system, {660, 5});
  RunFlow(system, {670, 63});
  RunFlow(system, {660, 64});
  // By base, the slots are handled in the order of the entrance list: 680 closes 3 then 10, 690
  // opens them the same way. Base 20 does not exist and opens nothing.
  RunFlow(system, {680, 2});
  RunFlow(system, {690, 2});
  RunFlow(system, {690, 20});
  EXPECT_EQ(g_flowCalls,
            (std::vector<std::string>{"close 5,0", "open 63", "close 3,0", "close 10,0", "open 3", "open 10"}));
}

TEST(FlowCommandTest, StageEnvironmentPresetsAndTheirTransitions) {
  EventServices services;
  InstallFlowServices(services);
  BattleEventFixture fixture;
  ScopedBattleData data;
  BattleEventSystem* system = fixture.system();
  struct Case {
    int32_t current;
    EventWords command;
    int32_t weather;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {0, {1440, 4, 0}, 4, {"environment 2"}},
      {0, {1440, 12, 0}, 12, {}},  // a preset without a level
      {0, {1440, 18, 0}, 18, {"environment 1"}},
      {0, {1440, 3, 0}, 0, {}},  // not a preset the script may set
      {0, {1440, 5, 1}, 5, {"environment 2"}},     // row 0, column 5
      {0, {1440, 20, 1}, 20, {"environment 1"}},   // row 0, column 20
      {1, {1440, 2, 1}, 1, {}},                    // 102: outside the presets
  };
  for (const Case& c : cases) {
    g_flowCalls.clear();
    // The current preset picks the row when the last operand is 1; with 0 the named preset is set
    // directly. A result that is refused must leave this value as it was, as 102 does with preset
    // 1.
    data->weather = c.current;
    RunFlow(system, c.command);
    EXPECT_EQ(data->weather, c.weather) << c.command[1];
    EXPECT_EQ(g_flowCalls, c.calls) << c.command[1];
  }
  EXPECT_EQ(StageEnvironmentLevel(16), 2);
  EXPECT_EQ(StageEnvironmentLevel(17), -1);
  EXPECT_EQ(StageEnvironmentLevel(21), -1);
}

TEST(FlowCommandTest, TheEventSceneWaitsForTheBattleAndHoldsTheScript) {
  EventServices services;
  InstallFlowServices(services);
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  struct Case {
    uint32_t modeA;
    uint32_t flagWord;
    std::vector<std::string> calls;
    int32_t countdown;
  };
  const Case cases[] = {
      {0, 0, {"close menu", "scene 9,1,0"}, 1},
      {0x8000, 0, {}, 0},                          // preparing, not the begin run
      {0x8000, kEventBeginRun, {"scene 9,1,1"}, 0},  // the begin run resumes it
      {0x20000, 0, {}, 0},
      {0x2, 0, {}, 0},
      {0x200, 0, {}, 0},
  };
  for (const Case& c : cases) {
    g_flowCalls.clear();
    // The countdown is zeroed so that a hold from the case before cannot pass for this one's. Only
    // the first case holds the script: it closes the menu, starts scene 9 and leaves 1.
    system->busyCountdown = 0;
    BattleEventFixture::SetModeFlags(c.modeA, 0);
    fixture.block().flagWord = c.flagWord;
    RunFlow(system, {2000, 9, 1});
    EXPECT_EQ(g_flowCalls, c.calls) << c.modeA;
    EXPECT_EQ(system->busyCountdown, c.countdown) << c.modeA;
  }
  BattleEventFixture::SetModeFlags(0, 0);
}

TEST(FlowCommandTest, TutorialCommandsOnlyInTutorialBattles) {
  EventServices services;
  InstallFlowServices(services);
  BattleEventFixture fixture;
  ScopedBattleData data;
  BattleEventSystem* system = fixture.system();
  const std::vector<EventWords> commands = {
      {4000, 3}, {4060, 29, 5, 6}, {4010, 1, 1}, {4010, 3, 1}, {4020, 0, 4}, {4020, 1, 0}, {4020, 2, 1},
      {4050, 0, 0, 1}, {4050, 1, 0, 0}, {4050, 1, 1, 1}, {4050, 0, 3, 1}, {4050, 1, 2, 0}, {4050, 2, 0, 1},
  };
  // Without the tutorial flag every command of the list does nothing, so the page keeps its -1
  // although 4000 named page 3.
  for (const EventWords& command : commands) RunFlow(system, command);
  EXPECT_TRUE(g_flowCalls.empty());
  EXPECT_EQ(data->tutorialPage, -1);

  BattleEventFixture::SetModeFlags(0x2000000, 0);
  for (const EventWords& command : commands) {
    RunFlow(system, command);
    // The page must be read right after 4000, since 4060, the next command, overwrites it with -1.
    if (command[0] == 4000) {
      EXPECT_EQ(data->tutorialPage, 3);
    }
  }
  EXPECT_EQ(data->tutorialPage, -1);  // 29 reads as none
  EXPECT_EQ(data->tutorialBits, 0x2u);
  // Text ids are 1400 plus the operand and, for 4000, 1429 plus the page: 3 gives 1403 and 1432.
  // 4050 takes player, choice and switch; player 2 does not take part, so the last command adds no
  // call.
  EXPECT_EQ(g_flowCalls, (std::vector<std::string>{"help 1403,1432", "help 1405,1406", "player flags 0,8,1",
                                               "help mode 4", "player flags 0,32,0", "fill 0", "empty 1",
                                               "player flags 1,64,1", "fill 1", "player flags 0,128,1",
                                               "meter 0,1", "meter 1,0"}));

  // A page past 28 or below 0 reads as none; 4060's texts are its own.
  struct PageCase {
    EventWords command;
    int32_t page;
    std::string help;
  };
  // A page of -1 still goes through the sums, 1400 - 1 and 1429 - 1, giving 1399 and 1428. 4060
  // adds 1400 to its own two operands, whatever its page.
  const PageCase pages[] = {
      {{4000, 28}, 28, "help 1428,1457"},      {{4000, 29}, -1, "help 1399,1428"},
      {{4000, -3}, -1, "help 1399,1428"},      {{4060, -2, 5, 6}, -1, "help 1405,1406"},
      {{4060, 0, 1, 2}, 0, "help 1401,1402"},
  };
  for (const PageCase& c : pages) {
    g_flowCalls.clear();
    RunFlow(system, c.command);
    EXPECT_EQ(data->tutorialPage, c.page) << c.command[0] << " " << c.command[1];
    EXPECT_EQ(g_flowCalls, std::vector<std::string>{c.help}) << c.command[0] << " " << c.command[1];
  }
  BattleEventFixture::SetModeFlags(0, 0);
}

TEST(FlowCommandTest, SpecialEntriesOnlyInSpecialBattles) {
  EventServices services;
  InstallFlowServices(services);
  static int32_t kind;
  kind = 10;
  services->realmBattleKind = [] { return kind; };
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  // Kind 10 must leave no trace; because the notes are not cleared before the second pair, the
  // final list would show any call made here.
  RunFlow(system, {1390, 2, 7, 8});
  RunFlow(system, {1400, 2});
  kind = 11;
  EXPECT_EQ(RunFlow(system, {1390, 2, 7, 8}), 16);
  EXPECT_EQ(RunFlow(system, {1400, 2}), 8);
  EXPECT_EQ(g_flowCalls, (std::vector<std::string>{"entry 2,7,8", "entry done 2"}));
}

}  // namespace
