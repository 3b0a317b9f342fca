// The result routines of a finished command: the message row by outcome,
// the participants a result script names by code, the result and
// follow-up events prepared from the result scripts, the booking of a
// finished command and the two month scenes.

#include "game/realm/command_results.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <vector>

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/player_block.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_record220.h"
#include "game/data/state/work_record24.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/events/command_result_events.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_progress.h"
#include "tests/game/realm/commands/command_row_writer.h"
#include "tests/game/realm/commands/command_world.h"
#include "tests/game/realm/realm_world.h"

namespace command_results {

// Checks the routines that run once a command is finished, in a small realm where officer 50
// serves influence 6. The base fixture holds blank element results; the event fixture gives them
// numbers that tell their source and creates an event context, while the booking fixture adds a
// ruler, a month and three goals. The tests write definition rows and script lines straight into
// shared tables, call a routine and read back the context, the counters or the unlock records.
// What a routine depends on therefore has to be written before the call. The month scenes run in a
// different world with a player officer of its own.
constexpr int32_t kPlayer = 50;
constexpr int32_t kInfluence = 6;

class CommandResults : public realm_world::RealmWorld {
 protected:
  // The realm is set up before Serve and SetPlayerOfficer change it. InitElementResult then gives
  // the results their defaults, so a test assigns just the fields it is about.
  void SetUp() override {
    RealmWorld::SetUp();
    Serve(kPlayer, kInfluence);
    SetPlayerOfficer(kPlayer);
    for (ElementResult& r : results_) InitElementResult(&r);
  }
  // Changes the leader field alone. It does not make the ruler a member of the influence; where
  // that matters, Serve has to be called too, as the booking fixture does for officer 70.
  static void SetRuler(int32_t influence, int32_t ruler) {
    GetInfluenceRecord(GetInfluenceTable(), influence)->leader = static_cast<int16_t>(ruler);
  }
  ElementResult results_[kCommandSteps];
};

TEST_F(CommandResults, TheMessageRowFollowsTheOutcome) {
  // The two message ids are written as raw 16-bit values at bytes 192 and 194 of row 8. The
  // failure id is 300 because it does not fit in one byte: a reader that took a single byte would
  // not return it.
  auto* bytes = reinterpret_cast<uint8_t*>(GetWorkRecord220(GetWorkRecord220Table(), 8));
  const int16_t success = 17;
  const int16_t failure = 300;
  std::memcpy(bytes + 192, &success, sizeof(success));
  std::memcpy(bytes + 194, &failure, sizeof(failure));
  EXPECT_EQ(GetCommandResultMessage(8, true), 17);
  EXPECT_EQ(GetCommandResultMessage(8, false), 300);
  // Ids on both sides of the table give -1 whatever the outcome.
  EXPECT_EQ(GetCommandResultMessage(100, true), -1);
  EXPECT_EQ(GetCommandResultMessage(-1, false), -1);
}

TEST_F(CommandResults, ParticipantCodesNameTheElementResults) {
  // Officers, influences and rulers get separate number ranges (100, 10 and 200 upwards), so a
  // returned id shows both the result and the route it came from.
  results_[0].officer = 100;
  results_[1].officer = 101;
  results_[2].officer = 102;
  results_[0].influence = 10;
  results_[1].influence = 11;
  results_[2].influence = 12;
  SetRuler(10, 200);
  SetRuler(11, 201);
  SetRuler(12, 202);
  struct Case {
    int32_t code;
    int32_t officer;
  };
  // Codes 1, 2 and 3 mean the officers of results 1, 2 and 0, in that order, with result 0 last.
  // Codes 4, 5 and 6 repeat the order for the rulers: code 5 takes result 2, its influence 12 and
  // from there ruler 202. Code 7 is missing because its answer is drawn from several officers.
  for (const Case& c : {Case{0, kPlayer}, Case{1, 101}, Case{2, 102}, Case{3, 100}, Case{4, 201}, Case{5, 202},
                        Case{6, 200}, Case{8, -1}, Case{-1, -1}, Case{100, -1}}) {
    EXPECT_EQ(ResolveResultParticipant(c.code, results_), c.officer) << "code " << c.code;
  }
  EXPECT_EQ(ResolveResultParticipant(2, nullptr), -1);
  // Code 0 needs no element result, so it still resolves when there is no result array.
  EXPECT_EQ(ResolveResultParticipant(0, nullptr), kPlayer);
  results_[1].influence = -1;
  EXPECT_EQ(ResolveResultParticipant(4, results_), -1) << "no influence, no ruler";
}

TEST_F(CommandResults, CodeSevenIsAnotherOfficerOfThePlayersInfluence) {
  EXPECT_EQ(ResolveResultParticipant(7, results_), -1) << "the player alone";
  // Officers 60 and 61 become candidates. Officer 70 serves the neighbouring influence and would
  // fail the check below if he were drawn.
  Serve(60, kInfluence);
  Serve(61, kInfluence);
  Serve(70, kInfluence + 1);
  // The choice may differ from call to call, so the test repeats it and accepts either candidate.
  // It does not demand that both turn up.
  for (int32_t draw = 0; draw < 20; ++draw) {
    const int32_t officer = ResolveResultParticipant(7, results_);
    EXPECT_TRUE(officer == 60 || officer == 61) << officer;
  }
}

// ------------------------------------------------------ result and follow-up events

constexpr int32_t kNoCode = 255;

// One script line in the order in which the tests write it. The brace lists are positional, so
// moving a field here silently changes the meaning of the calls to Line.
struct LineSpec {
  int32_t at;
  int16_t event;
  uint8_t participants[3];
  uint8_t landsAndFurther[4];  // two land codes, two further participant codes
  uint16_t words[2];
  uint8_t valueCode;
};

class CommandResultEvents : public CommandResults {
 protected:
  // Fills the results so that a word in a slot can be traced back: officers start at 100,
  // influences at 10, lands at 20, values at 30 and rulers at 200, each plus the step index.
  void SetUp() override {
    CommandResults::SetUp();
    ASSERT_TRUE(CreateStrategyEventContext(StrategyEventTables{}));
    // A run is a stretch of neighbouring lines with the same event id. Blanking the table first
    // makes a run end where the test stops writing.
    for (EventRunEntry& line : GetEventRunTable()->entries) line.event = kNoFollowUpEvent;
    for (int32_t i = 0; i < kCommandSteps; ++i) {
      results_[i].officer = 100 + i;
      results_[i].influence = 10 + i;
      results_[i].land = 20 + i;
      results_[i].value = 30 + i;
      SetRuler(10 + i, 200 + i);
    }
  }
  // The context goes before the realm, in the reverse order of SetUp.
  void TearDown() override {
    ReleaseStrategyEventContext();
    CommandResults::TearDown();
  }
  // Copies a spec into the table at its index and replaces the fields an earlier call wrote there.
  // Of bytes16 just the first byte, the value code, is written.
  static void Line(const LineSpec& l) {
    EventRunEntry& line = GetEventRunTable()->entries[l.at];
    line.event = l.event;
    for (int32_t i = 0; i < 3; ++i) line.bytes4[i] = l.participants[i];
    for (int32_t i = 0; i < 4; ++i) line.bytes8[i] = l.landsAndFurther[i];
    line.word12 = l.words[0];
    line.word14 = l.words[1];
    line.bytes16[0] = l.valueCode;
  }
  static StrategyEventContext* Context() { return GetStrategyEventContext(); }
  // Copies a slot into a vector, so that one comparison covers the whole slot and a failure prints
  // its words.
  static std::vector<int32_t> Words(int32_t slot) {
    const int32_t* w = Context()->paramSlots[slot].words;
    return std::vector<int32_t>(w, w + kActionParamWords);
  }
  // The contents of a slot that no line filled: -1 in each word.
  static const std::vector<int32_t>& Empty() {
    static const std::vector<int32_t> empty(kActionParamWords, -1);
    return empty;
  }
};

TEST_F(CommandResultEvents, AResultRowFillsOneSlotPerLineOfItsRun) {
  Line({20, 300, {0, 1, 6}, {0, 1, 2, 5}, {7, 8}, 2});
  Line({21, 300, {kNoCode, 3, 2}, {3, 4, 0, 7}, {9, 10}, 3});
  Line({22, 301, {0, 0, 0}, {0, 0, 0, 0}, {1, 1}, 0});
  ASSERT_EQ(StartCommandResultEvent(Context(), 20, results_), 300);
  EXPECT_EQ(Context()->state.pendingEvent, 300);
  EXPECT_EQ(Context()->state.forced, 1);
  EXPECT_EQ(Context()->genericMode, 1);
  // Participants, the officers of results 0 and 1, the words, the value of
  // the coded result, the two further participants.
  EXPECT_EQ(Words(0), (std::vector<int32_t>{kPlayer, 101, 200, 100, 101, 7, 8, 32, 102, 202}));
  EXPECT_EQ(Words(1), (std::vector<int32_t>{-1, 100, 102, 100, 101, 9, 10, -1, kPlayer, -1}));
  for (int32_t slot = 2; slot < kActionParamSlots; ++slot) EXPECT_EQ(Words(slot), Empty()) << slot;

  // The run ends at the next event id; line 255 is a run of its own.
  ASSERT_EQ(StartCommandResultEvent(Context(), 22, results_), 301);
  // The shorter run has to clear slot 1, which the previous start had filled.
  EXPECT_EQ(Words(1), Empty());
  Line({255, 302, {0, 0, 0}, {0, 0, 0, 0}, {0, 0}, 0});
  EXPECT_EQ(StartCommandResultEvent(Context(), 255, results_), 302);
  EXPECT_EQ(StartCommandResultEvent(nullptr, 20, results_), -1);
}

TEST_F(CommandResultEvents, ARowWithoutAnEventOnlySetsTheGenericFlag) {
  Line({40, 576, {0, 0, 0}, {0, 0, 0, 0}, {0, 0}, 0});  // a run, but no event id
  // Four ways to have no event: a negative row, a blank line, a line whose event id is not
  // accepted, and a row just past the last line, 255.
  for (const int32_t row : {-1, 30, 40, 256}) {
    StartCommandResultEvent(Context(), 20, results_);  // something pending before
    Line({20, 300, {0, 0, 0}, {0, 0, 0, 0}, {0, 0}, 0});
    ASSERT_EQ(StartCommandResultEvent(Context(), 20, results_), 300);
    // Set to 0 so that the 1 checked below can come only from the refused call.
    Context()->genericMode = 0;
    EXPECT_EQ(StartCommandResultEvent(Context(), row, results_), -1) << row;
    EXPECT_EQ(Context()->state.pendingEvent, kNoPendingEvent) << row;
    EXPECT_EQ(Context()->runnerState, -1) << "nothing is left to play, row " << row;
    EXPECT_EQ(Context()->genericMode, 1) << row;
  }
}

TEST_F(CommandResultEvents, AFollowUpSlotNamesLandsByCodeAndTheCodedValue) {
  OfficerRecord* player = GetRealmOfficer(kPlayer);
  player->live.extra = 4;  // the player's land
  struct Case {
    uint8_t landA;
    uint8_t landB;
    uint8_t valueCode;
    int32_t expectedA;
    int32_t expectedB;
    int32_t value;
  };
  // Land code 0 is the player's land, codes 1 and 2 are the lands of results 1 and 2, and code 3
  // is that of result 0. Value codes count straight from result 0: value code 1 gives 31 while
  // land code 1 gives 21. The two numberings must not be mixed up.
  for (const Case& c : {Case{0, 1, 0, 4, 21, 30}, Case{2, 3, 1, 22, 20, 31}, Case{4, kNoCode, 2, -1, -1, 32},
                        Case{1, 0, 3, 21, 4, -1}}) {
    // The participant codes 3, 0 and 7 stay the same for the cases. The two trailing codes 1 and 1
    // would name further participants, but a follow-up slot ends in -1, -1 and so does not use
    // them.
    const LineSpec spec{0, 300, {3, 0, 7}, {c.landA, c.landB, 1, 1}, {5, 6}, c.valueCode};
    Line(spec);
    ActionParamSlot slot;
    FillFollowUpActionSlot(GetEventRunTable()->entries[0], &slot, results_);
    const std::vector<int32_t> words(slot.words, slot.words + kActionParamWords);
    // Code 7 stands alone in the player's influence: nobody.
    EXPECT_EQ(words, (std::vector<int32_t>{100, kPlayer, -1, c.expectedA, c.expectedB, 5, 6, c.value, -1, -1}))
        << int{c.landA} << " " << int{c.valueCode};
  }
  ActionParamSlot untouched{};
  // Without results, code 3 resolves to -1 while code 0 still gives the player, so the slot is
  // filled as far as it can be.
  FillFollowUpActionSlot(GetEventRunTable()->entries[0], &untouched, nullptr);
  EXPECT_EQ(untouched.words[0], -1) << "code 3 without results";
  EXPECT_EQ(untouched.words[1], kPlayer);
  FillFollowUpActionSlot(GetEventRunTable()->entries[0], nullptr, results_);
}

TEST_F(CommandResultEvents, TheArmedEventComesFirstAndFillsEverySlotAlike) {
  CDominyCmdBase command(6);
  command.commandId = 8;
  // Event 42 with officers 60 and 61, the value 5 and a last field of 0, which ends up as the
  // generic mode.
  command.followUp = FollowUpEvent{42, 60, 61, 5, 0};
  ASSERT_EQ(StartCommandFollowUpEvent(Context(), &command, true), 42);
  EXPECT_EQ(Context()->state.pendingEvent, 42);
  EXPECT_EQ(Context()->genericMode, 0) << "the armed flag";
  // Officer 60 appears twice, in the first and the fourth word. The fifth word is the player here,
  // which is where the finishing step differs.
  const std::vector<int32_t> armed{60, 61, 5, 60, kPlayer, -1, -1, -1, -1, -1};
  for (int32_t slot = 0; slot < kActionParamSlots; ++slot) EXPECT_EQ(Words(slot), armed) << slot;

  // The finishing step names officer B in the fifth word when B is one.
  ASSERT_EQ(PrepareArmedFollowUpEvent(Context(), &command, true), 42);
  EXPECT_EQ(Words(7)[4], 61);
  command.followUp.officerB = -1;
  ASSERT_EQ(PrepareArmedFollowUpEvent(Context(), &command, true), 42);
  EXPECT_EQ(Words(7)[4], kPlayer);
  // These ids count as no armed event, so the call reports -1 instead of preparing anything.
  for (const int32_t id : {-1, 576, kNoFollowUpEvent}) {
    command.followUp.eventId = id;
    EXPECT_EQ(PrepareArmedFollowUpEvent(Context(), &command, true), -1) << id;
  }
  // Puts a valid id back, so the -1 below comes from the null context and not from the id.
  command.followUp.eventId = 42;
  EXPECT_EQ(StartCommandFollowUpEvent(nullptr, &command, true), -1);
}

TEST_F(CommandResultEvents, WithoutAnArmedEventTheDefinitionRowOfTheOutcomeFollows) {
  Line({20, 310, {1, 0, kNoCode}, {3, 0, 0, 0}, {11, 12}, 1});
  Line({21, 310, {2, 0, kNoCode}, {0, 0, 0, 0}, {13, 14}, 0});
  // Byte 140 of the definition row holds the script line for success and byte 142 the one for
  // failure. 256 lies past the last line, 255, and asks for the result to be shown again.
  command_rows::Row(8).Half(140, 20).Half(142, 256);
  CDominyCmdBase command(6);
  command.commandId = 8;
  // The follow-up routine takes the results from the command itself, so the fixture's array has to
  // be copied in.
  for (int32_t i = 0; i < kCommandSteps; ++i) command.elementResults[i] = results_[i];
  ASSERT_EQ(StartCommandFollowUpEvent(Context(), &command, true), 310);
  EXPECT_EQ(Context()->genericMode, 1) << "the follow-up flag's default";
  EXPECT_EQ(Words(0), (std::vector<int32_t>{101, kPlayer, -1, 20, -1, 11, 12, 31, -1, -1}));
  EXPECT_EQ(Words(1)[0], 102);
  EXPECT_EQ(Words(2), Empty());
  EXPECT_EQ(command.showResultAgain, 0);

  // A failure row of 256 shows the result again instead, context or not.
  EXPECT_EQ(StartCommandFollowUpEvent(Context(), &command, false), -1);
  EXPECT_EQ(command.showResultAgain, 1);
  EXPECT_EQ(Context()->state.pendingEvent, 310) << "nothing was prepared";
  // Cleared so that the next call has to set it again. That call has no context, which shows that
  // the 256 case is decided without one.
  command.showResultAgain = 0;
  EXPECT_EQ(StartCommandFollowUpEvent(nullptr, &command, false), -1);
  EXPECT_EQ(command.showResultAgain, 1);
  command.commandId = 100;
  command.showResultAgain = 0;
  EXPECT_EQ(StartCommandFollowUpEvent(Context(), &command, false), -1) << "no definition row";
  EXPECT_EQ(command.showResultAgain, 0);
  EXPECT_EQ(StartCommandFollowUpEvent(Context(), nullptr, true), -1);
}

// A run longer than the context's eight slots fills those eight with its
// first lines; what follows the slots in the context stays as it was.
TEST_F(CommandResultEvents, ARunLongerThanTheSlotsFillsOnlyTheSlots) {
  constexpr int32_t kFirst = 100;
  constexpr int32_t kLines = 12;
  // Twelve lines carry the words 500 to 511, so the sixth word of a slot tells which line filled
  // it. The last four lines have no slot to go to.
  for (int32_t i = 0; i < kLines; ++i) {
    const uint16_t word = static_cast<uint16_t>(500 + i);
    Line({kFirst + i, 320, {0, 0, 0}, {0, 0, 0, 0}, {word, word}, 0});
  }
  command_rows::Row(8).Half(140, kFirst);
  CDominyCmdBase command(6);
  command.commandId = 8;
  struct Case {
    const char* name;
    int32_t (*start)(StrategyEventContext*, int32_t, CDominyCmdBase*);
  };
  // Both ways in are run through one signature. The first takes the script row directly and gets
  // by without results, as participant code 0 needs none; the second finds the same row through
  // definition row 8.
  const Case cases[] = {
      {"result", [](StrategyEventContext* c, int32_t row, CDominyCmdBase*) {
         return StartCommandResultEvent(c, row, nullptr);
       }},
      {"follow-up", [](StrategyEventContext* c, int32_t, CDominyCmdBase* k) {
         return StartCommandFollowUpEvent(c, k, true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A byte copy of the handlers taken before the start. A ninth slot written past the end would
    // show up as a difference afterwards.
    StrategyEventHandler handlers[4];
    std::memcpy(handlers, Context()->handlers, sizeof(handlers));
    ASSERT_EQ(c.start(Context(), kFirst, &command), 320);
    for (int32_t slot = 0; slot < kActionParamSlots; ++slot) EXPECT_EQ(Words(slot)[5], 500 + slot) << slot;
    EXPECT_EQ(std::memcmp(handlers, Context()->handlers, sizeof(handlers)), 0) << "past the slots";
  }
}

// ------------------------------------------------------------------ booking

class CommandBooking : public CommandResults {
 protected:
  void SetUp() override {
    CommandResults::SetUp();
    // The ruler is someone other than the player, so the history test can tell whether the ruler
    // or the acting officer was entered.
    SetRuler(kInfluence, 70);
    Serve(70, kInfluence);
    Calendar()->monthCount = 33;
    WorkRecord24* goal = GetWorkRecord24(GetWorkRecord24Table(), 12);
    // Command 8 stands in link 3 with the other links emptied, so counting it requires a search
    // through the links and not just a look at the first.
    for (int16_t& link : goal->links) link = -1;
    goal->links[3] = 8;
    RealmPlayerResources& resources = Player()->resources;
    resources.choices[0] = 12;  // counts command 8
    resources.choices[1] = 9;   // counts deeds of detail 1 only
    resources.choices[2] = 13;  // lists nothing
    for (int8_t& count : resources.bytesE) count = 2;
  }
  static void Category(int32_t k, int32_t category) { command_rows::Row(k).Byte(1, category); }
  static std::vector<int32_t> Countdowns() {
    const int8_t* e = Player()->resources.bytesE;
    return {e[0], e[1], e[2]};
  }
};

TEST_F(CommandBooking, AFailedCommandBooksOnlyItsCategory) {
  Category(8, 41);
  // The failure comes first while the category is still unused: it marks the category and posts
  // the event but leaves goals and statistics alone.
  RecordCommandDone(8, false);
  EXPECT_TRUE(TestRealmCategory(41));
  EXPECT_EQ(realm_world::PostedEvents(), (std::vector<int32_t>{kRealmCategoryEvent}));
  EXPECT_EQ(Countdowns(), (std::vector<int32_t>{2, 2, 2})) << "no goal counts a failure";
  EXPECT_EQ(GetStatisticsCounter(Player(), 41), 0);

  RecordCommandDone(8, true);
  EXPECT_EQ(realm_world::PostedEvents(), (std::vector<int32_t>{kRealmCategoryEvent})) << "first use only";
  EXPECT_EQ(Countdowns(), (std::vector<int32_t>{1, 2, 2}));
  EXPECT_EQ(GetStatisticsCounter(Player(), 41), 1);
  // Two more successes for a countdown that stands at 1. The second one must leave it at 0, while
  // the statistics counter goes on to 3.
  RecordCommandDone(8, true);
  RecordCommandDone(8, true);
  EXPECT_EQ(Countdowns(), (std::vector<int32_t>{0, 2, 2})) << "not below 0";
  RecordCommandDone(100, true);
  RecordCommandDone(-1, true);
  EXPECT_EQ(GetStatisticsCounter(Player(), 41), 3);
}

TEST_F(CommandBooking, CategoriesCountTheirOwnAndSomeASharedCounterHistoryOrEvent) {
  struct Case {
    int32_t category;
    int32_t own;
    int32_t shared;
    bool history;
    std::vector<int32_t> events;
  };
  // Categories 22, 23 and 25 add to counter 22, and 21 and 26 mark the limits of that range.
  // Category 22 is its own shared counter and must still read 1, not 2. Category 120 has no
  // counter but posts the event, and 19 posts a second event.
  const Case cases[] = {
      {22, 1, 1, false, {kRealmCategoryEvent}}, {23, 1, 1, false, {kRealmCategoryEvent}},
      {25, 1, 1, false, {kRealmCategoryEvent}}, {26, 1, 0, false, {kRealmCategoryEvent}},
      {21, 1, 0, false, {kRealmCategoryEvent}}, {0, 1, 0, true, {kRealmCategoryEvent}},
      {5, 1, 0, true, {kRealmCategoryEvent}},   {19, 1, 0, false, {kRealmCategoryEvent, 23}},
      {120, 0, 0, false, {kRealmCategoryEvent}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    // The cases share one player record, one event list and one used set. They are reset here so
    // that a count of 1 or a first-use event belongs to the current case.
    InitRealmPlayerRecord(Player());
    SetPlayerOfficer(kPlayer);
    for (int16_t& officer : Player()->player.listAOfficers) officer = -1;
    realm_world::PostedEvents().clear();
    std::memset(Calendar()->usedSet, 0, sizeof(Calendar()->usedSet));
    Category(9, c.category);
    RecordCommandDone(9, true);
    EXPECT_EQ(GetStatisticsCounter(Player(), c.category), c.own);
    EXPECT_EQ(GetStatisticsCounter(Player(), 22), c.shared) << "once for each of 22..25";
    EXPECT_EQ(Player()->player.listAOfficers[0], c.history ? 70 : -1) << "the ruler's officer event";
    if (c.history) {
      EXPECT_EQ(Player()->player.listAThird[0], 33) << "stamped with the month";
      EXPECT_EQ(Player()->player.listASixth[0], -1) << "without a position";
    }
    EXPECT_EQ(realm_world::PostedEvents(), c.events);
  }
}

// ------------------------------------------------------------------ the month scenes

using command_world::kHome;
using command_world::kOther;

class MonthScenes : public command_world::CommandWorld {
 protected:
  // Hides the constant 50 of the enclosing namespace. Without it the unqualified name would mean
  // an officer who is not the player of this world.
  static constexpr int32_t kPlayer = command_world::kPlayer;
  // The constructor runs before SetUp, so the entry is already there when the world is set up.
  MonthScenes() { parameters_.push_back({128, 5000}); }
  // Both state slots of the land get the kind, so one land counts twice: three lands make the six
  // slots the court scene asks of a kind.
  static void Furnish(int32_t land, int32_t kind) {
    Hold(land, kPlayer);
    SetLandState(GetLandRecord(land), 0, kind);
    SetLandState(GetLandRecord(land), 1, kind);
  }
  void SetUp() override {
    CommandWorld::SetUp();
    ClearLandsForShops();
    Rule(kHome, kPlayer, 0);
    SetPlayerOfficer(kPlayer);
    // Kinds 0, 1 and 2 fill six slots each over lands 0..8.
    for (int32_t land = 0; land < 9; ++land) Furnish(land, land / 3);
  }
};

TEST_F(MonthScenes, TheCourtSceneNeedsThreeFurnishedKindsAndASettledPlayer) {
  ASSERT_FALSE(IsUnlockRecordSet(kMonthSceneCourt));
  EXPECT_TRUE(IsScene14Due());
  // Takes one slot from kind 2, which leaves kinds 0 and 1 as the only full ones. Six slots of
  // kind 8 do not make up for it; six of kind 7 do.
  SetLandState(GetLandRecord(8), 1, 5);
  EXPECT_FALSE(IsScene14Due()) << "kind 2 holds five slots, kind 5 one";
  for (int32_t land : {9, 10, 11}) Furnish(land, 8);
  EXPECT_FALSE(IsScene14Due()) << "kind 8 is not a furnishing";
  for (int32_t land : {9, 10, 11}) Furnish(land, 7);
  EXPECT_TRUE(IsScene14Due()) << "kind 7 is";
  for (const int8_t position : {7, 8, 9}) {
    Rec(kPlayer)->live.officerClass = position;
    EXPECT_FALSE(IsScene14Due()) << int{position};
  }
  Rec(kPlayer)->live.officerClass = 6;
  EXPECT_TRUE(IsScene14Due()) << "any settled position";
  Officer(kPlayer, -1, 9, 0);
  EXPECT_FALSE(IsScene14Due()) << "without an influence";
  // Restores the influence and a settled position, so the refusal that follows is due to the
  // unlock record alone.
  Officer(kPlayer, kHome, 1, 0);
  MarkUnlockRecord(kMonthSceneCourt);
  EXPECT_FALSE(IsScene14Due()) << "shown once";
}

TEST_F(MonthScenes, TheTreasurySceneNeedsARulerWithBothAmounts) {
  CounterBlock* purse = GetPlayerPurse();
  ASSERT_NE(purse, nullptr);
  struct Case {
    int32_t gold;
    int32_t money;
    int8_t position;
    bool due;
  };
  // Five of each amount is enough and four of either is not. The last case has plenty of both but
  // position 2.
  for (const Case& c : {Case{5, 5, 1, true}, Case{4, 9, 1, false}, Case{9, 4, 1, false}, Case{9, 9, 2, false}}) {
    *purse = CounterBlock{c.gold, 0, c.money};
    Rec(kPlayer)->live.officerClass = c.position;
    EXPECT_EQ(IsScene15Due(), c.due) << c.gold << " " << c.money << " " << int{c.position};
  }
  Rec(kPlayer)->live.officerClass = 1;
  *purse = CounterBlock{5, 0, 5};
  MarkUnlockRecord(kMonthSceneTreasury);
  EXPECT_FALSE(IsScene15Due());
}

TEST_F(MonthScenes, ThePartnerIsAnOfficerOfPositionThreeElseTheLowestPosition) {
  EXPECT_EQ(FindMonthScenePartner(), -1) << "the player alone";
  // Two officers tie at position 3. Officer 42 has a lower position but must wait, and officer 45
  // has the right position in the wrong influence.
  Officer(41, kHome, 6, 0);
  Officer(42, kHome, 2, 0);
  Officer(43, kHome, 3, 0);
  Officer(44, kHome, 3, 0);
  Officer(45, kOther, 3, 0);
  bool seen[2] = {false, false};
  // If both were equally likely, twenty draws would miss one of them about twice in a million
  // runs. The ASSERT also keeps the index into seen within 0 and 1.
  for (int32_t draw = 0; draw < 20; ++draw) {
    const int32_t partner = FindMonthScenePartner();
    ASSERT_TRUE(partner == 43 || partner == 44) << partner;
    seen[partner - 43] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]) << "the shuffle decides between equals";
  Rec(43)->live.officerClass = 6;
  Rec(44)->live.officerClass = 6;
  for (int32_t draw = 0; draw < 5; ++draw) EXPECT_EQ(FindMonthScenePartner(), 42);
}

TEST_F(MonthScenes, EachSceneIsPreparedOnceCourtFirst) {
  *GetPlayerPurse() = CounterBlock{9, 0, 9};
  int32_t pairs[kMonthSceneActorWords];
  // Both scenes are due. Preparing one marks it as shown, so the next call moves on to the
  // treasury scene and the third finds nothing.
  EXPECT_EQ(PrepareMonthScene(pairs), kMonthSceneCourt);
  EXPECT_TRUE(IsUnlockRecordSet(kMonthSceneCourt));
  EXPECT_EQ(PrepareMonthScene(pairs), kMonthSceneTreasury);
  EXPECT_TRUE(IsUnlockRecordSet(kMonthSceneTreasury));
  // A recognisable filler, so that any write to the buffer would show.
  for (int32_t& word : pairs) word = 77;
  EXPECT_EQ(PrepareMonthScene(pairs), kMonthSceneNone);
  for (const int32_t word : pairs) EXPECT_EQ(word, 77) << "untouched";
  EXPECT_EQ(PrepareMonthScene(nullptr), kMonthSceneNone);
}

}  // namespace command_results
