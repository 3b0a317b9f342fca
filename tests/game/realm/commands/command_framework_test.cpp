// The command framework: the life of a command in the one pool slot (made
// by the factory, listed, taken and run, refused while one is listed), the
// factory's requests, the success roll, the default resolution with its
// cost step and success effects, and the definition rows' availability
// and condition tests.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_record220.h"
#include "game/realm/command_definition.h"
#include "game/realm/command_pool.h"
#include "game/realm/commands/command_factory.h"
#include "game/realm/command_selection_rules.h"
#include "game/realm/command_tally.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "game/realm/realm_turn_commands.h"
#include "tests/game/data/state/singleton_heap_fixture.h"
#include "tests/game/realm/commands/command_row_writer.h"
#include "tests/game/realm/commands/random_draw.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace {

// Officer 50 plays for influence 6 in these tests. Request 6 happens to share that number, but it
// belongs to the factory's request numbering, where it also maps to kind 6.
constexpr int32_t kPlayer = 50;
constexpr int32_t kInfluence = 6;
constexpr int32_t kMessageRequest = 6;

using command_rows::RowWriter;

// The list sits behind a function so that the effect hook, a lambda without captures, can reach
// it. It outlives a single test, so SetUp and the resolution loop have to clear it before they
// compare.
std::vector<int32_t>& AppliedEffects() {
  static std::vector<int32_t> effects;
  return effects;
}

using command_draws::SeedForDraw;

// The fixture creates no pool: a test that needs one calls CreateCommandPool itself, which lets
// the first test check creation without it. Effects are recorded by the hook instead of being
// applied, so a Resolve here shows which effects ran and in what order, not what they change.
class CommandFramework : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    Serve(kPlayer, kInfluence);
    SetPlayerOfficer(kPlayer);
    SetOfficerPosition(kPlayer, 9);
    AppliedEffects().clear();
    realm_->applyCommandEffect = [](CDominyCmdBase*, int32_t effect) { AppliedEffects().push_back(effect); };
  }
  // The pool goes before the world is torn down, in the reverse order of setting up. Some tests
  // never create a pool, so this call also has to cope with there being none.
  void TearDown() override {
    DestroyCommandPool();
    RealmWorld::TearDown();
  }
  static RowWriter Row(int32_t k) { return RowWriter{GetWorkRecord220(GetWorkRecord220Table(), k)}; }
  // The purse is looked up by kPlayer and not by the current player officer, so it can still be
  // read after a test has made somebody else the player.
  static CounterBlock* Purse() {
    return GetOfficerCounters(GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), kPlayer)));
  }
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
};

// ------------------------------------------------------------ the life of a command

TEST_F(CommandFramework, ACommandIsBuiltListedTakenAndItsSlotReusedZeroed) {
  // Byte 25 of a row holds the request and word 28 the parameter. Row 30 therefore builds a
  // message command that carries 77.
  Row(30).Byte(25, kMessageRequest).Word(28, 77);
  EXPECT_EQ(CreateCommandById(30), nullptr) << "no pool yet";
  CreateCommandPool();
  CommandPool* pool = GetCommandPool();
  ASSERT_NE(pool, nullptr);
  // Commands are built inside the raw bytes of the slot, so the slot itself must meet the 16-byte
  // alignment.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pool->slot) % 16, 0u);

  CDominyCmdBase* command = CreateCommandById(30);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(static_cast<void*>(command), static_cast<void*>(pool->slot));
  EXPECT_EQ(command->kind, kCommandKindMessage);
  EXPECT_EQ(command->commandId, 30);
  EXPECT_EQ(command->parameter, 77);
  EXPECT_EQ(command->issuerInfluence, kInfluence);
  EXPECT_EQ(command->succeeded, 1);
  EXPECT_EQ(command->ended, 0);
  EXPECT_EQ(command->followUp.eventId, kNoFollowUpEvent);
  EXPECT_EQ(command->followUp.officerA, -1);
  EXPECT_EQ(command->followUp.flag, 1);
  // In a fresh command -1 stands for no officer, land, influence or choice, while amounts start at
  // 0. A zeroed slot alone would not give this, since 0 is a usable id; construction has to write
  // the -1 values after the slot is cleared.
  for (const ElementResult& r : command->elementResults) {
    EXPECT_EQ(r.officer, -1);
    EXPECT_EQ(r.land, -1);
    EXPECT_EQ(r.influence, -1);
    EXPECT_EQ(r.extraIds[2], -1);
    EXPECT_EQ(r.choice, -1);
    EXPECT_EQ(r.amounts[0], 0);
    EXPECT_EQ(r.members.slots[0].officer, -1);
  }
  EXPECT_EQ(pool->count, 1);

  // The listed command blocks both ways of creating one, by row and by request. The refusal must
  // leave the count at 1 and the listed command in place.
  EXPECT_EQ(CreateCommandById(30), nullptr) << "one command at a time";
  EXPECT_EQ(CommandFactory(kTurnEndRequest, pool, 0), nullptr);
  EXPECT_EQ(pool->count, 1);

  // Two places are made dirty for the reuse check further down: a field that construction sets
  // back to -1, and the last byte of the slot, which shows whether the clearing reaches the end.
  command->elementResults[0].officer = 12;
  pool->slot[kCommandSlotBytes - 1] = 0x5a;
  // Taking lowers the count to 0 and runs the command, yet the object stays in the slot. The
  // pointer can be read until the next creation overwrites it, which is why the checks on it come
  // before that.
  EXPECT_EQ(TakeNextCommand(pool), command);
  EXPECT_EQ(pool->count, 0);
  EXPECT_EQ(command->ended, 1) << "taking runs Execute";
  EXPECT_EQ(command->wantsFollowUpWindow, 1);
  EXPECT_EQ(TakeNextCommand(pool), nullptr) << "nothing listed";

  CDominyCmdBase* next = CommandFactory(kTurnEndRequest, pool, 0);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(pool->slot[kCommandSlotBytes - 1], 0) << "the slot is zeroed for the next command";
  EXPECT_EQ(next->elementResults[0].officer, -1);
  EXPECT_EQ(next->kind, kCommandKindTurnEnd);
  EXPECT_EQ(next->commandId, kTurnEndCommandId);
}

// The influence is found through the player's officer and that officer's person. If either is
// missing the result is -1, even though the officer's record was set up to serve influence 6.
TEST_F(CommandFramework, TheIssuerInfluenceIsThePlayerOfficersOrNone) {
  struct Case {
    const char* name;
    int32_t playerOfficer;
    bool hasPerson;
    int32_t want;
  };
  const Case cases[] = {
      {"the player's officer", kPlayer, true, kInfluence},
      {"an officer without a person", kPlayer, false, -1},
      {"past the last officer", 2103, true, -1},
      {"no player officer", -1, true, -1},
  };
  // Written as a save would hold it: the setter refuses such ids.
  auto playerOfficer = [](int32_t officer) { GetRealmPlayerRecord()->playerOfficer = static_cast<int16_t>(officer); };
  CreateCommandPool();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The person is set again in each case because the second one removes it. In the last two
    // cases the person is present, so only the officer id can be the cause of -1.
    SetRootOfficerPerson(kPlayer, c.hasPerson ? kPlayer : -1);
    playerOfficer(c.playerOfficer);
    CDominyCmdBase* command = CommandFactory(kMessageRequest, GetCommandPool(), 0);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->issuerInfluence, c.want);
    // Taken at once, so the next case can build in the slot.
    ASSERT_EQ(TakeNextCommand(GetCommandPool()), command);
  }
  // Asked again, it follows the player's officer of that moment.
  SetRootOfficerPerson(kPlayer, kPlayer);
  SetPlayerOfficer(kPlayer);
  CDominyCmdBase* command = CommandFactory(kMessageRequest, GetCommandPool(), 0);
  ASSERT_NE(command, nullptr);
  playerOfficer(-1);
  command->SetIssuerInfluence();
  EXPECT_EQ(command->issuerInfluence, -1);
}

TEST_F(CommandFramework, TheFactoryTurnsRequestsIntoKinds) {
  struct Case {
    int32_t request;
    int32_t kind;
  };
  // Request and kind are separate numberings: request 0 gives kind 4 and request 15 gives kind 18.
  // Requests outside 0 to 15 give -1, and the factory answers those with null.
  for (const Case& c : {Case{0, 4}, Case{1, 10}, Case{2, 1}, Case{6, 6}, Case{7, 11}, Case{8, 12}, Case{9, 13},
                        Case{12, 3}, Case{15, 18}, Case{16, -1}, Case{-1, -1}}) {
    EXPECT_EQ(GetRequestKind(c.request), c.kind) << c.request;
  }
  CreateCommandPool();
  CommandPool* pool = GetCommandPool();
  EXPECT_EQ(CommandFactory(16, pool, 0), nullptr);
  EXPECT_EQ(CommandFactory(-1, pool, 0), nullptr);
  EXPECT_EQ(CommandFactory(kTurnEndRequest, nullptr, 0), nullptr);

  // Every request has its class: each builds its kind in the slot, listed.
  for (int32_t request = 0; request <= kLastCommandRequest; ++request) {
    CDominyCmdBase* command = CommandFactory(request, pool, 0);
    ASSERT_NE(command, nullptr) << request;
    EXPECT_EQ(command->kind, GetRequestKind(request)) << request;
    EXPECT_EQ(pool->count, 1) << request;
    // Each command must be taken before the loop goes on, or the occupied slot would make the
    // factory refuse the next request.
    EXPECT_EQ(TakeNextCommand(pool), command) << request;
  }
}

TEST_F(CommandFramework, CreationByIdRefusesBadRowsAndRequests) {
  CreateCommandPool();
  EXPECT_EQ(CreateCommandById(100), nullptr);
  EXPECT_EQ(CreateCommandById(-1), nullptr);
  // The row exists this time, but its request lies just past the last one, 15. A row id in range
  // is not enough; the request byte is checked as well, and -1 in it is refused too.
  Row(5).Byte(25, 16);
  EXPECT_EQ(CreateCommandById(5), nullptr) << "a request above 15";
  Row(5).Byte(25, -1);
  EXPECT_EQ(CreateCommandById(5), nullptr);
  EXPECT_EQ(GetCommandPool()->count, 0);
  CreateCommandPool();
  EXPECT_EQ(GetCommandPool()->count, 0) << "a second creation keeps the pool";
}

TEST_F(CommandFramework, TheTurnEndEndsAtOnceAndResolvesToNothing) {
  CreateCommandPool();
  // Success kind 0 makes the default resolution pay even for a failed command, and the row has a
  // cost of 5 each. The purse staying at 100 therefore shows that the turn end skips the default
  // resolution, not that its row was free.
  Row(kTurnEndCommandId).Byte(1, 0).Cost(5, 5, 5);
  Purse()->counter0 = 100;
  CDominyCmdBase* command = CreateCommand(kTurnEndRequest, GetCommandPool());
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(TakeNextCommand(GetCommandPool()), command);
  EXPECT_EQ(command->ended, 1);
  EXPECT_EQ(command->wantsFollowUpWindow, 0);
  command->Resolve();
  EXPECT_EQ(Purse()->counter0, 100);
  EXPECT_TRUE(AppliedEffects().empty());
}

// ---------------------------------------------------------------- the success roll

TEST_F(CommandFramework, TheRollClampsAndTruncatesTheRate) {
  // The turn start command serves as a plain command on the stack: it needs no pool and uses the
  // default roll and resolution.
  CDominyCmdTurnStart command;
  struct Case {
    float rate;
    uint32_t draw;
    bool succeeded;
  };
  // The rate is held to 0 to 100, cut to a whole number, and the roll succeeds when the draw is
  // below it. So 50.9 becomes 50: draw 49 succeeds and draw 50 fails, though 50 is below 50.9.
  // Rate 250 becomes 100 and beats the highest draw, 99; NAN counts as 0.
  for (const Case& c : {Case{-5.0f, 0, false}, Case{0.0f, 0, false}, Case{100.0f, 99, true}, Case{250.0f, 99, true},
                        Case{50.9f, 49, true}, Case{50.9f, 50, false}, Case{1.0f, 0, true}, Case{NAN, 0, false}}) {
    const uint32_t seed = SeedForDraw(c.draw);
    SetRandomSeed(seed);
    EXPECT_EQ(command.RollSuccess(c.rate), c.succeeded) << c.rate << " against " << c.draw;
    EXPECT_EQ(command.IsSucceeded(), c.succeeded);
    // The seed is replayed to compare one plain draw with one roll. Rates of 0 and 100 must use up
    // a draw too, although their outcome is settled, so that the random sequence does not depend
    // on the rate.
    SetRandomSeed(seed);
    (void)NextRandom();
    const uint32_t after = GetRandomSeed();
    SetRandomSeed(seed);
    (void)command.RollSuccess(c.rate);
    EXPECT_EQ(GetRandomSeed(), after) << "one step per roll";
  }
}

// ------------------------------------------------------------------ resolution

TEST_F(CommandFramework, ResolutionPaysAndRunsTheEffectsBySuccessKind) {
  struct Case {
    int32_t successKind;
    bool succeeded;
    uint32_t draw;  // the failure follow-up's draw
    bool paid;
    std::vector<int32_t> effects;
  };
  // The vectors are compared whole, so the order of the effects counts as well as which ones ran.
  const std::vector<int32_t> all = {kCommandEffectMembership, kCommandEffectReward, kCommandEffectCounter,
                                    kCommandEffectFollowUp, kCommandEffectLand};
  const std::vector<int32_t> followUp = {kCommandEffectFollowUp};
  const Case cases[] = {
      {0, false, 0, true, {}},      {0, true, 0, true, all},       {2, false, 0, false, {}},
      {2, true, 0, true, all},      {1, false, 32, false, followUp}, {1, false, 33, false, {}},
      {3, false, 0, false, followUp}, {3, true, 0, true, all},     {4, false, 0, true, {}},
  };
  // On success the listed kinds 0, 2 and 3 pay and run all effects. On failure kinds 0 and 4 still
  // pay and run nothing, kind 2 does neither, kind 3 runs only the follow-up, and kind 1 runs the
  // follow-up only when the draw allows it.
  for (const Case& c : cases) {
    Row(40).Byte(1, c.successKind).Byte(108, 0).Cost(10, 20, 30);
    *Purse() = CounterBlock{1000, 1000, 1000};
    AppliedEffects().clear();
    CDominyCmdTurnStart command;
    command.commandId = 40;
    command.succeeded = c.succeeded ? 1 : 0;
    // The seed is picked so that the next draw is the wanted one. For a failed command of kind 1,
    // draw 32 runs the follow-up and draw 33 does not, which puts the limit at 33.
    SetRandomSeed(SeedForDraw(c.draw));
    command.Resolve();
    const CounterBlock expected = c.paid ? CounterBlock{990, 980, 970} : CounterBlock{1000, 1000, 1000};
    EXPECT_EQ(Purse()->counter0, expected.counter0) << c.successKind << " " << c.succeeded;
    EXPECT_EQ(Purse()->counter1, expected.counter1);
    EXPECT_EQ(Purse()->counter2, expected.counter2);
    EXPECT_EQ(AppliedEffects(), c.effects) << c.successKind << " " << c.succeeded << " draw " << c.draw;
  }
}

TEST_F(CommandFramework, TheCostModeChoosesWhatIsPaid) {
  struct Case {
    int32_t mode;
    int32_t element;
    CounterBlock left;
  };
  // Mode 0 pays the row's 10, 20, 30; mode 1 pays the amounts of the step named in byte 109; mode
  // 2 pays both, so 1000 - 10 - 1 leaves 989. Only step 1 is filled, so mode 1 with step 3 takes
  // nothing, and mode 2 with step -1 takes the row's cost alone. Mode 3 pays nothing.
  for (const Case& c : {Case{0, 1, {990, 980, 970}}, Case{1, 1, {999, 998, 997}}, Case{2, 1, {989, 978, 967}},
                        Case{1, 3, {1000, 1000, 1000}}, Case{2, -1, {990, 980, 970}},
                        Case{3, 1, {1000, 1000, 1000}}}) {
    Row(41).Byte(1, 0).Byte(108, c.mode).Byte(109, c.element).Cost(10, 20, 30);
    *Purse() = CounterBlock{1000, 1000, 1000};
    CDominyCmdTurnStart command;
    command.commandId = 41;
    command.elementResults[1].amounts[0] = 1;
    command.elementResults[1].amounts[1] = 2;
    command.elementResults[1].amounts[2] = 3;
    PayCommandCost(&command);
    EXPECT_EQ(Purse()->counter0, c.left.counter0) << "mode " << c.mode << " step " << c.element;
    EXPECT_EQ(Purse()->counter1, c.left.counter1);
    EXPECT_EQ(Purse()->counter2, c.left.counter2);
  }
  // A cost that would take the purse below the range stops at its end.
  Row(41).Byte(108, 0).Cost(999999, 0, 0);
  *Purse() = CounterBlock{-999000, 0, 0};
  CDominyCmdTurnStart command;
  command.commandId = 41;
  PayCommandCost(&command);
  // The plain result would be -999000 - 999999 = -1998999, so the counter stops at the lower end,
  // -999999.
  EXPECT_EQ(Purse()->counter0, -999999);
  // No command pays nothing, as the effect steps do.
  PayCommandCost(nullptr);
  EXPECT_EQ(Purse()->counter0, -999999);
}

TEST_F(CommandFramework, TheTallyKeepsWhatTheLastCommandChanged) {
  // Constructing a command resets the tally, so this one comes before the notes. Any command built
  // later wipes the noted marks again.
  CDominyCmdTurnStart first;
  NoteOfficerLevel(12, 4);
  NoteOfficerMerit(13, 250);
  NoteOfficerLevel(2103, 1);
  EXPECT_TRUE(IsOfficerLevelNoted(12));
  EXPECT_EQ(GetNotedOfficerMerit(13), 250);
  EXPECT_FALSE(IsOfficerLevelNoted(2103));

  // Paying records the triple paid last, negated, and rebuilds the total.
  Row(42).Byte(1, 0).Byte(108, 2).Byte(109, 0).Cost(10, 20, 30);
  *Purse() = CounterBlock{1000, 1000, 1000};
  CDominyCmdTurnStart paying;
  // The reward is recorded after the paying command is built, because its constructor would clear
  // the reward, and before the payment, so that the total takes in both.
  const int32_t reward[3] = {5, 0, 7};
  RecordCommandReward(reward);
  paying.commandId = 42;
  paying.elementResults[0].amounts[0] = 1;
  PayCommandCost(&paying);
  const CommandPurseChange* change = GetCommandPurseChange();
  // Mode 2 pays two triples, the step's 1, 0, 0 and the row's 10, 20, 30. The purse loses 11, but
  // the cost part keeps only the row's triple, paid last. The total is reward plus cost part: 5 -
  // 10 = -5 and 7 - 30 = -23.
  EXPECT_EQ(change->costPart.counter0, -10);
  EXPECT_EQ(change->costPart.counter2, -30);
  EXPECT_EQ(change->total.counter0, -5);
  EXPECT_EQ(change->total.counter2, -23);
  // Without a purse nothing is taken, but the tally still names the cost.
  CDominyCmdTurnStart purseless;
  purseless.commandId = 42;
  purseless.elementResults[0].amounts[0] = 1;
  // An officer without a person or an influence: the player has no purse.
  SetPlayerOfficer(1999);
  ASSERT_EQ(GetPlayerPurse(), nullptr);
  PayCommandCost(&purseless);
  // These values are not left over from the earlier payment: building the purseless command
  // cleared the purse change, so this payment wrote them anew.
  EXPECT_EQ(change->costPart.counter0, -10);
  EXPECT_EQ(change->costPart.counter1, -20);
  EXPECT_EQ(change->costPart.counter2, -30);
  SetPlayerOfficer(kPlayer);
  EXPECT_EQ(Purse()->counter0, 989) << "the purse was not touched";

  // Each entry is judged on its own. INT32_MIN has no positive counterpart in 32 bits and 1000000
  // is one past the range, so both keep the earlier -10 and -20, while 3 is stored as -3.
  const int32_t huge[3] = {INT32_MIN, 1000000, 3};
  RecordCommandCost(huge);
  EXPECT_EQ(change->costPart.counter0, -10) << "an amount beyond the range keeps its entry";
  EXPECT_EQ(change->costPart.counter1, -20);
  EXPECT_EQ(change->costPart.counter2, -3);

  // A new command clears the noted sets and the purse change, not the
  // values behind them.
  CDominyCmdTurnStart next;
  EXPECT_FALSE(IsOfficerLevelNoted(12));
  EXPECT_FALSE(IsOfficerMeritNoted(13));
  // The old level and merit are still in the arrays after the reset. A reader must ask whether an
  // officer is noted before using the value, or it picks up one from an earlier command.
  EXPECT_EQ(GetCommandTally()->levelBefore[12], 4);
  EXPECT_EQ(GetCommandTally()->meritGiven[13], 250);
  EXPECT_EQ(change->total.counter2, 0);
  EXPECT_EQ(change->rewardPart.counter0, 0);
}

// ------------------------------------------------------- availability and conditions

TEST_F(CommandFramework, AvailabilityNeedsTheRowThePositionAndItsCondition) {
  // The half word at 4 is a mask with one bit per position, and byte 20 is the condition, with -1
  // for none. The player starts at position 9, so bit 9 lets him in.
  Row(20).Half(4, 1 << 9).Byte(20, -1);
  EXPECT_TRUE(IsCommandAvailable(20));
  EXPECT_FALSE(IsCommandAvailable(100));
  EXPECT_FALSE(IsCommandAvailable(-1));
  SetOfficerPosition(kPlayer, 3);
  EXPECT_FALSE(IsCommandAvailable(20)) << "position 3 is not in the mask";
  Row(20).Half(4, 1 << 3);
  EXPECT_TRUE(IsCommandAvailable(20));
  struct Case {
    int32_t condition;
    bool available;
  };
  // The player (position 3) rules no influence and has no companion.
  for (const Case& c : {Case{0, false}, Case{5, false}, Case{12, false}, Case{13, true}, Case{14, true},
                        Case{2, false}, Case{9, false}}) {
    // The mask already admits position 3, so from here on the condition alone decides the answer.
    Row(20).Byte(20, c.condition);
    EXPECT_EQ(IsCommandAvailable(20), c.available) << "condition " << c.condition;
  }
  SetOfficerPosition(kPlayer, 1);
  Row(20).Half(4, 1 << 1).Byte(20, 0);
  EXPECT_TRUE(IsCommandAvailable(20)) << "condition 0 holds for a ruler";
}

TEST_F(CommandFramework, CommandConditionsOutsideTheTableHold) {
  SetOfficerPosition(kPlayer, 3);
  // An id outside the condition table counts as met, which is how a row with -1 in its condition
  // byte stays open.
  for (int32_t kind : {-1, 15, 100, 127}) EXPECT_TRUE(CheckCommandCondition(kind)) << kind;
  for (int32_t kind : {1, 3}) EXPECT_FALSE(CheckCommandCondition(kind)) << "no land to border or aim at: " << kind;
  EXPECT_TRUE(CheckCommandCondition(4)) << "no campaign, no target";
  EXPECT_TRUE(CheckCommandCondition(14)) << "room in the player's influence";
  EXPECT_FALSE(CheckCommandCondition(11)) << "no follower, no companion";
  Serve(60, kInfluence);
  SetOfficerLink(GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), 60)), kPlayer);
  EXPECT_TRUE(CheckCommandCondition(11)) << "an officer follows the player";
  EXPECT_TRUE(CheckCommandCondition(2)) << "another officer outside the circle";

  // A land of the player's influence whose holder stands elsewhere.
  SetLandHolder(4, 60);
  // Condition 13 fails while officer 60 stands in the land he holds, land 4. It passes again once
  // he is in land 5 or in no land.
  SetOfficerLand(60, 4);
  EXPECT_FALSE(CheckCommandCondition(13));
  SetOfficerLand(60, 5);
  EXPECT_TRUE(CheckCommandCondition(13));
  SetOfficerLand(60, -1);
  EXPECT_TRUE(CheckCommandCondition(13)) << "a holder in no land";

  // The companion list: event condition 9.
  EXPECT_FALSE(CheckEventCondition(9));
  Player()->officerList[3] = 2103;
  EXPECT_FALSE(CheckEventCondition(9)) << "not an officer";
  // The bad entry in slot 3 is left in place, so this also shows that the search passes over it
  // and goes on to slot 5.
  Player()->officerList[5] = 70;
  EXPECT_TRUE(CheckEventCondition(9));
  for (int32_t kind : {-1, 14, 99}) EXPECT_TRUE(CheckEventCondition(kind)) << kind;

  // Event condition 8: without the parameter file the least level is 0,
  // so any officer in play of the player's influence passes; a player of
  // no influence and without a companion does not.
  EXPECT_TRUE(CheckEventCondition(8));
  GetRealmOfficer(kPlayer)->live.influence = -1;
  EXPECT_FALSE(CheckEventCondition(8));
}

TEST_F(CommandFramework, TheSidesTraitsUnlockGatedCommands) {
  Row(33).Byte(24, 0);
  EXPECT_TRUE(IsCommandUnlocked(33, nullptr, 0)) << "an ungated row is open to all";
  Row(33).Byte(24, 1);
  EXPECT_FALSE(IsCommandUnlocked(33, nullptr, 0));
  EXPECT_FALSE(IsCommandUnlocked(100, nullptr, 0));
  // The last three bytes of a trait's record name the commands it unlocks. The wanted row, 33, is
  // put in the third so that all three have to be searched.
  StrategyEventRecord* way = &GetRealmTable0()->records[12];
  way->tail[0] = 5;
  way->tail[1] = 6;
  way->tail[2] = 33;
  // The count limits the search: with 3 it reaches trait 12, with 2 it ends after -1 and 140,
  // neither of which unlocks anything.
  const int32_t traits[] = {-1, 140, 12};
  EXPECT_TRUE(IsCommandUnlocked(33, traits, 3)) << "the third command byte of trait 12";
  EXPECT_FALSE(IsCommandUnlocked(33, traits, 2));

  // The player's side: the player alone, then its influence's officers.
  SetRootOfficerPerson(kPlayer, kPlayer);
  GetRealmOfficer(kPlayer)->live.influence = -1;
  Player()->valueByte = 11;
  EXPECT_FALSE(IsCommandUnlockedForPlayer(33));
  Player()->valueByte = 12;
  EXPECT_TRUE(IsCommandUnlockedForPlayer(33));
  // The player's own trait goes back to 11, which does not unlock the row, so the pass below can
  // only come from officer 61, who shares influence 6.
  Player()->valueByte = 11;
  GetRealmOfficer(kPlayer)->live.influence = kInfluence;
  Serve(61, kInfluence);
  GetRealmOfficer(61)->master.byteG = 12;
  EXPECT_TRUE(IsCommandUnlockedForPlayer(33)) << "an officer of the player's influence";

  // This flag opens every gated row even with no traits given. It is set last because it would
  // hide the result of the gate checks above.
  Calendar()->flagWord |= 1u << 1;
  EXPECT_TRUE(IsCommandUnlocked(33, nullptr, 0)) << "every command open";
}

// ------------------------------------------------------------------ no room

class CommandPoolWithoutRoom : public SingletonHeapTest {};

TEST_F(CommandPoolWithoutRoom, AHeapWithoutRoomLeavesNoPool) {
  // The heap has to shrink before the pool is asked for. Creation then fails quietly and leaves a
  // null pool, which both ways of making a command must answer with null.
  ShrinkHeap(64 * 1024);
  CreateCommandPool();
  EXPECT_EQ(GetCommandPool(), nullptr);
  EXPECT_EQ(CommandFactory(kTurnEndRequest, GetCommandPool(), 0), nullptr);
  EXPECT_EQ(CreateCommandById(0), nullptr);
}

}  // namespace
