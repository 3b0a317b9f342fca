// The strategy event table and dispatcher: the built context, the phase
// ranges and their gates, the one-time skip, the offering rule's order of
// priorities, forced offers and the turn's selection.

#include "game/realm/events/strategy_event_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_world.h"

namespace {

// Checks how one event is chosen for a turn: handlers planted in the context's slots are run by
// the dispatcher, each offer is weighed against the best so far, and the winner stays in the
// context's state. A typical test builds the context over the fixture's own definitions, registers
// handlers, dispatches or selects, then reads the state and the global g_offers, where the
// handlers note what they did. The state carries over between dispatches, so a test that
// dispatches again must reset it or allow for the priority already reached.
constexpr int32_t kTablePlayer = 30;

// What the handlers of a test did; each handler is a function of its id.
struct Offers {
  std::vector<int32_t> ran;
  int32_t priority[kStrategyEventIds] = {};
  int32_t offeredAs[kStrategyEventIds] = {};  // the id each handler offers
};
// Global because a handler is a plain function pointer that receives only the context, so it has
// no way to reach the fixture.
Offers g_offers;

// Each Id gives a separate function, so a slot's handler knows its own number. Slot 0 is written
// only after an accepted offer, so it names the last handler that won, even when that handler
// offered another id.
template <int Id>
void Handler(StrategyEventContext* context) {
  g_offers.ran.push_back(Id);
  const int32_t id = g_offers.offeredAs[Id];
  if (id >= 0 && OfferStrategyEvent(-1, context, id, false)) context->state.officerSlots[0] = Id;
}

class StrategyEventTableTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    // The record outlives a test, so it is emptied here. An offeredAs of -1 makes a handler run
    // without offering; the zero left by Offers{} would be a real event id.
    g_offers = Offers{};
    for (int32_t& id : g_offers.offeredAs) id = -1;
    for (StrategyEventDefinition& d : definitions) d = {100, 0, 0};
    // The context refers to this same array, so priorities changed after the build still count in
    // the next dispatch.
    tables.definitions = definitions;
    BuildStrategyEventTable(&context, tables);
    Calendar()->monthCount = 5;
  }

  // Handler Id offers event `offered` (its own id by default) at `priority`.
  template <int Id>
  void Register(int16_t priority, int32_t offered = Id) {
    context.handlers[Id] = &Handler<Id>;
    g_offers.offeredAs[Id] = offered;
    // The priority belongs to the offered event, not to the slot: Register<34>(300, 35) fills slot
    // 34 and sets the priority of event 35.
    definitions[offered].priority = priority;
  }
  // One bit per event, 32 to a word: event 21 is bit 21 of word 0, and event 100 would be bit 4 of
  // word 3.
  static void Happened(int32_t id) { Calendar()->happenedSet[id / 32] |= 1u << (id % 32); }
  void PostPlayer(int32_t influence, int32_t position) {
    Serve(kTablePlayer, influence);
    SetOfficerPosition(kTablePlayer, position);
    SetPlayerOfficer(kTablePlayer);
  }

  StrategyEventDefinition definitions[kStrategyEventIds];
  StrategyEventTables tables;
  StrategyEventContext context{};
};

// The list is the exact set of filled slots, so a handler added to or dropped from the built table
// must be changed here too. Ids such as 1, 18 and 35 must stay null.
TEST_F(StrategyEventTableTest, BuildFillsTheRegisteredHandlersAndANoneState) {
  std::vector<int32_t> occupied;
  for (int32_t id = 0; id < kStrategyEventIds; ++id) {
    if (context.handlers[id] != nullptr) occupied.push_back(id);
  }
  EXPECT_EQ(occupied, (std::vector<int32_t>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                            15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                            30, 31, 32, 33, 34, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                                            45, 46, 47, 48, 49, 50, 51, 52, 53, 56, 75, 76, 77, 80,
                                            86, 87, 96, 101, 105, 106, 114, 200, 201, 202,
                                            203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216,
                                            217, 257, 261, 262, 264, 267, 268, 269, 270, 271, 272, 273, 275, 276, 277,
                                            278, 320, 321, 322, 324, 326, 327, 328, 329, 330, 331}));
  EXPECT_EQ(context.runnerState, -1);
  EXPECT_EQ(context.targetInfluence, -1);
  EXPECT_EQ(context.paramSlots[7].words[9], -1);
  EXPECT_EQ(context.state.pendingEvent, kNoPendingEvent);
  EXPECT_EQ(context.state.pendingPhaseType, -1);
  EXPECT_EQ(context.state.indexBuilt, 1) << "built even without a script";
  EXPECT_EQ(context.state.firstStep[0], -1);
  // The empty handlers offer nothing.
  EXPECT_FALSE(DispatchStrategyEvents(&context, 0));
}

TEST_F(StrategyEventTableTest, TheScriptIndexIsBuiltOnceAndSurvivesAReset) {
  const int16_t first[3] = {4, -1, 9};
  StrategyEventScript script;
  script.firstNodes = first;
  script.eventCount = 3;
  tables.script = &script;
  BuildStrategyEventTable(&context, tables);
  EXPECT_EQ(context.state.firstStep[0], 4);
  EXPECT_EQ(context.state.firstStep[2], 9);
  EXPECT_EQ(context.state.firstStep[3], -1);
  // With a count of 1 a second fill would no longer cover event 2. Its step staying 9 shows that
  // neither the repeated build nor the reset touches a finished index.
  script.eventCount = 1;
  BuildEventFirstStepIndex(&context.state, &script);
  InitStrategyEventState(&context.state);
  EXPECT_EQ(context.state.firstStep[2], 9);
}

// A new event starts from a clean state over whatever the last one left,
// except the script index, which is built once per context.
TEST(StrategyEventStateTest, InitialisingClearsTheEventButKeepsTheIndex) {
  StrategyEventState state;
  // The fill pattern makes an uncleared field visible. An entry of firstStep still reading 0x5A5A
  // afterwards proves that the reset passed over the index.
  std::memset(&state, 0x5A, sizeof state);
  state.indexBuilt = 1;
  state.firstStep[575] = 1023;
  EXPECT_EQ(InitStrategyEventState(&state), &state);
  EXPECT_EQ(state.forced, 0);
  EXPECT_EQ(state.pendingPhaseType, -1);
  EXPECT_EQ(state.bestPriority, 0);
  EXPECT_EQ(state.pendingEvent, kNoPendingEvent);
  EXPECT_EQ(state.step, 0);
  EXPECT_EQ(state.actionIndex, 0);
  for (const int32_t officer : state.officerSlots) EXPECT_EQ(officer, -1);
  EXPECT_EQ(state.goldAmount, 0);
  EXPECT_EQ(state.counterAmount, 0);
  EXPECT_EQ(state.indexBuilt, 1);
  EXPECT_EQ(state.firstStep[575], 1023);
  EXPECT_EQ(state.firstStep[0], 0x5A5A);
  EXPECT_EQ(InitStrategyEventState(nullptr), nullptr);
}

// An offer must be strictly higher than the best so far, and slots run in rising order. Event 5
// sets 300, 9 only equals it, and 12 and 200 fall short. Slot 0 still holding 5 shows that the
// later offers were refused.
TEST_F(StrategyEventTableTest, HighestPriorityWinsAndTiesGoToTheLowerId) {
  Register<5>(300);
  Register<9>(300);
  Register<12>(200);
  Register<200>(250);
  ASSERT_TRUE(DispatchStrategyEvents(&context, 0));
  EXPECT_EQ(context.state.pendingEvent, 5);
  EXPECT_EQ(context.state.bestPriority, 300);
  EXPECT_EQ(context.state.pendingPhaseType, 0);
  EXPECT_EQ(g_offers.ran, (std::vector<int32_t>{5, 9, 12, 200})) << "an early take does not stop the loop";
  EXPECT_EQ(context.state.officerSlots[0], 5);
}

TEST_F(StrategyEventTableTest, PriorityComparesUnsigned) {
  Register<7>(0);
  EXPECT_FALSE(DispatchStrategyEvents(&context, 0)) << "priority 0 never beats the starting best of 0";
  Register<8>(500);
  // Read as unsigned, -1 becomes the largest value, so it beats the 500 that event 8 set just
  // before.
  Register<9>(-1);
  ASSERT_TRUE(DispatchStrategyEvents(&context, 0));
  EXPECT_EQ(context.state.pendingEvent, 9) << "a negative priority beats every positive one";
}

TEST_F(StrategyEventTableTest, AHandlerMayOfferAnotherIdWithoutASlot) {
  Register<34>(300, 35);
  ASSERT_TRUE(DispatchStrategyEvents(&context, 0));
  EXPECT_EQ(context.state.pendingEvent, 35);
  EXPECT_EQ(context.handlers[35], nullptr);
}

// The skip needs both the one-time mark and the happened bit. It comes before the call, so handler
// 20 leaves no trace in the record.
TEST_F(StrategyEventTableTest, OneTimeEventsThatHappenedAreSkipped) {
  Register<20>(300);
  Register<21>(200);
  definitions[20].oneTime = 1;
  Happened(20);
  Happened(21);  // not one-time: runs again
  ASSERT_TRUE(DispatchStrategyEvents(&context, 0));
  EXPECT_EQ(g_offers.ran, std::vector<int32_t>{21});
  EXPECT_EQ(context.state.pendingEvent, 21);
}

// The one-time mark and the priority both come from the definitions. Without them event 20 runs
// although it has happened, and its 300 gives way to the default.
TEST_F(StrategyEventTableTest, WithoutDefinitionsEveryHandlerRunsAtTheDefaultPriority) {
  Register<20>(300);
  definitions[20].oneTime = 1;
  Happened(20);
  context.tables.definitions = nullptr;
  ASSERT_TRUE(DispatchStrategyEvents(&context, 0));
  EXPECT_EQ(context.state.bestPriority, kStrategyEventDefaultPriority);
}

// The ids sit on the edges of the ranges: 255 ends phase 0, 256 and 319 bound phase 1, 320 opens
// phase 2 and 384 phase 3, while 448 belongs to none. Phase 1 alone needs a player who serves an
// influence.
TEST_F(StrategyEventTableTest, PhaseRangesAndThePlayerGate) {
  Register<255>(100);
  Register<256>(100);
  Register<319>(100);
  Register<320>(100);
  Register<384>(100);
  Register<448>(100);
  struct Case {
    int32_t phaseType;
    bool playerServes;
    std::vector<int32_t> ran;
  } cases[] = {
      {0, false, {255}},        {1, false, {}}, {1, true, {256, 319}}, {2, false, {320}},
      {3, false, {384}},        {4, true, {}},  {-1, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phaseType);
    PostPlayer(c.playerServes ? 3 : -1, 6);
    // Without the reset the 100 reached in an earlier case would stay as the best, and the equal
    // offers of the next phase would be refused.
    InitStrategyEventState(&context.state);
    g_offers.ran.clear();
    const bool pending = DispatchStrategyEvents(&context, c.phaseType);
    EXPECT_EQ(g_offers.ran, c.ran);
    EXPECT_EQ(pending, !c.ran.empty());
    EXPECT_EQ(context.state.pendingPhaseType, pending ? c.phaseType : -1);
  }
}

// Priorities compete only within a phase: event 10 with 100 wins over 330 with 900, because phase
// 0 already has an event and phase 2 is not tried.
TEST_F(StrategyEventTableTest, SelectionStopsAtTheFirstPhaseWithAnEvent) {
  Register<10>(100);
  Register<330>(900);
  PostPlayer(3, 6);
  Player()->resources.count = 2;  // a plan countdown: phases from 0
  context.state.officerSlots[5] = 77;
  ASSERT_TRUE(SelectStrategyEvent(&context));
  EXPECT_EQ(context.state.pendingEvent, 10);
  EXPECT_EQ(context.runnerState, 0);
  EXPECT_EQ(context.state.officerSlots[5], -1) << "the state is reset first";
  EXPECT_EQ(g_offers.ran, std::vector<int32_t>{10});
  // Without the phase-0 event the later phases run.
  context.handlers[10] = nullptr;
  g_offers.ran.clear();
  ASSERT_TRUE(SelectStrategyEvent(&context));
  EXPECT_EQ(context.state.pendingEvent, 330);
  EXPECT_EQ(context.state.pendingPhaseType, 2);
}

// Event 10 lies in phase 0, so a posted player with a count of 0 never reaches it, and the failed
// selection leaves runnerState at -1. Once the post is gone, the same handler is found.
TEST_F(StrategyEventTableTest, SelectionOfAPostedPlayerWithoutCountdownTriesOnlyPhase3) {
  Register<10>(100);
  PostPlayer(3, 6);
  Player()->resources.count = 0;
  EXPECT_FALSE(SelectStrategyEvent(&context));
  EXPECT_TRUE(g_offers.ran.empty());
  EXPECT_EQ(context.runnerState, -1);
  PostPlayer(-1, 9);  // no post: all phases
  EXPECT_TRUE(SelectStrategyEvent(&context));
}

TEST_F(StrategyEventTableTest, NoSelectionInTheFirstTurnLeavesTheStateAlone) {
  Register<10>(100);
  for (int32_t month : {0, 1}) {
    Calendar()->monthCount = static_cast<uint16_t>(month);
    // Marker values: both surviving shows that the refusal comes before the state is reset.
    context.runnerState = 5;
    context.state.pendingEvent = 44;
    EXPECT_FALSE(SelectStrategyEvent(&context));
    EXPECT_EQ(context.runnerState, 5);
    EXPECT_EQ(context.state.pendingEvent, 44);
  }
  EXPECT_TRUE(g_offers.ran.empty());
}

TEST_F(StrategyEventTableTest, AForcedOfferDiscardsThePendingEventAndIgnoresPriority) {
  Register<10>(900);
  ASSERT_TRUE(DispatchStrategyEvents(&context, 0));
  context.state.officerSlots[3] = 12;
  context.genericMode = 1;
  // A priority of 0 could not win an ordinary offer, least of all against the pending 900. Event
  // 450 also lies outside the phase ranges, so only a direct offer brings it in.
  definitions[450].priority = 0;
  ASSERT_TRUE(OfferStrategyEvent(-1, &context, 450, true));
  EXPECT_EQ(context.state.pendingEvent, 450);
  EXPECT_EQ(context.state.forced, 1);
  EXPECT_EQ(context.state.officerSlots[3], -1);
  EXPECT_EQ(context.genericMode, 0);
  EXPECT_EQ(context.runnerState, 0);
  // Ids 576 and above are refused, forced or not; the forced one resets.
  context.state.pendingEvent = 10;
  EXPECT_FALSE(OfferStrategyEvent(-1, &context, 576, false));
  EXPECT_EQ(context.state.pendingEvent, 10);
  EXPECT_FALSE(OfferStrategyEvent(-1, &context, 600, true));
  EXPECT_EQ(context.state.pendingEvent, kNoPendingEvent);
  EXPECT_FALSE(OfferStrategyEvent(-1, &context, -3, true));
}

TEST_F(StrategyEventTableTest, TheRealmContextLivesOnTheProgramHeap) {
  ASSERT_TRUE(CreateStrategyEventContext(tables));
  StrategyEventContext* realm = GetStrategyEventContext();
  ASSERT_NE(realm, nullptr);
  EXPECT_EQ(realm->runnerState, -1);
  EXPECT_EQ(realm->tables.definitions, definitions);
  EXPECT_FALSE(SelectRealmStrategyEvent()) << "nothing registered offers";
  ReleaseStrategyEventContext();
  EXPECT_EQ(GetStrategyEventContext(), nullptr);
  EXPECT_FALSE(SelectRealmStrategyEvent());
  // A second release finds no context and must simply return.
  ReleaseStrategyEventContext();
}

}  // namespace
