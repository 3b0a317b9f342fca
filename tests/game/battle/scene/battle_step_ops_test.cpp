// The battle step operations over small battles: the army, base and node
// queries with indices out of range, the requests queued for armies, the
// players' orders, the officer mission target and the route tables' build
// with each node's nearest bases.

#include "game/battle/scene/battle_step_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/runtime_battle_events.h"
#include "game/battle/mode/field_object_settings.h"
#include "game/battle/event/base_area_messages.h"
#include "game/battle/scene/base_ownership.h"
#include "game/battle/scene/battle_event_services.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/script/battle_event_script.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/stratagem_effect_record.h"
#include "tests/support/army_ai_fixture.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/queued_events.h"
#include "tests/support/scoped_services.h"

namespace {

// Shared ground for the tests below. SetUp builds on ArmyAiFixture, gives the tests one
// taking-part player and a small tuning table, and TearDown undoes it. The helpers keep one
// convention that the tests rely on: an army made by Army() owns the group of its own number, so
// groups[5] is army 5's first group.
class BattleStepOpsTest : public ArmyAiFixture {
 protected:
  // The base fixture comes first because the lines after it build on what it prepares. The player
  // block is static and so outlives a test, which is why its records are reset here rather than
  // trusted to be empty. With a player count of 1 the record of player 1 exists but takes no part
  // in the battle; the stratagem cast test depends on that.
  void SetUp() override {
    ArmyAiFixture::SetUp();
    players_ = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players_, false);
    players_->playerCount = 1;
    // The tuning values are held in thousandths. Entries 22 and 84 are the reaches of 5,000 and
    // 9,000 units in the defender test, and entry 73 is 30 seconds. Entry 74 carries a fraction on
    // purpose: 45,500 has to give 45 * 60 frames, so the half second must be dropped. A test that
    // assigns its own function replaces the whole table, including these entries.
    ai_->tuningParameter = [](int32_t entry, int32_t* out) {
      switch (entry) {
        case 22:
          *out = 5000000;
          break;
        case 73:
          *out = 30000;
          break;
        case 74:
          *out = 45500;
          break;
        case 84:
          *out = 9000000;
          break;
        // An entry the table doesn't know still answers true with zero, so the code under test
        // takes zero as a real setting and doesn't fall back to a default of its own. The relief
        // tests use this: with entry 72 at zero there is no first wait.
        default:
          *out = 0;
      }
      return true;
    };
  }
  void TearDown() override {
    // The player block is let go before the base fixture tears down, the reverse of the order in
    // SetUp.
    ClearCurrentBattlePlayerBlock();
    ArmyAiFixture::TearDown();
  }

  // Army `army` of side `side` (listed on it) at (x, z) with its one group
  // on route node `node`.
  BattleArmyRecord& Army(int32_t army, int32_t side, int32_t node, float x, float z) {
    // The group count is put back to zero before the one group is added, so calling this again for
    // the same army rebuilds it with a single group instead of adding another. Many case loops
    // call it once per case to get a fresh army under the same number.
    ActivateArmy(army, side, static_cast<uint8_t>(node), x, z);
    battle_->armies[army].groupCount = 0;
    AddGroup(army, army);
    battle_->groups[army].node = node;
    BattleArmyRecord& record = battle_->armies[army];
    record.position[0] = x;
    record.position[2] = z;
    record.position[3] = 1.0f;
    // Zero flags mean an army in play that is neither held nor waiting. Tests that want another
    // state set flags through the returned reference after this call; setting them before it would
    // be lost here.
    record.flags = 0;
    record.groupPosition = 0;
    // The side's list is searched first so that repeated calls for one army leave a single entry.
    // A duplicate would make the walks over the side's armies visit it twice and upset the
    // expected sequences and counts.
    BattleByteList<kSideRegularListCapacity>& list = battle_->sides[side].regularArmies;
    bool listed = false;
    for (int32_t i = 0; i < list.Size(); ++i) listed = listed || list.entries[i] == army;
    if (!listed) list.Add(army);
    return record;
  }
  // The route distance the scene's readers see without a build state: the
  // copies of the last complete build.
  void Distance(int32_t from, int32_t to, int32_t cost) {
    // The cost goes both into the live route and into the backup row, because the scene's readers
    // take the backup while no build state exists. Costs are stored as 16-bit values, so 0x7FFF,
    // which some tests use as the starting cost, is the largest that can be given.
    SetRoute(from, to, cost);
    battle_->routeNodes[from].backupRows[kRouteTableA][to] = static_cast<int16_t>(cost);
  }
  // The request queued for `army`: its own entries (armies below 100),
  // else an open one.
  const AiRequestRecord* OpenRequest(int32_t army) const {
    // Armies below the keyed limit have two entries of their own, looked at first; the open list
    // is the fallback for them and the only place for the others. Null means nothing is queued,
    // which the refusal tests use as proof that a refused request left no trace.
    const AiRequestArea& area = sim_->requests;
    if (army < kReserveKeyedArmies) {
      for (const AiRequestRecord* keyed : {&area.firstSecondary[army], &area.secondSecondary[army]}) {
        if (keyed->status != kAiRequestEmpty && keyed->army == army) return keyed;
      }
    }
    for (const AiRequestRecord& request : area.requests) {
      if (request.status != kAiRequestEmpty && request.army == army) return &request;
    }
    return nullptr;
  }

  BattlePlayerBlock* players_ = nullptr;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai_;
};

// ------------------------------------------------------------------ queries

TEST_F(BattleStepOpsTest, QueriesAnswerNeutrallyForIndicesOutOfRange) {
  // Each call goes past one limit at a time where it can: side 2, base 20 and army 250 are the
  // first numbers beyond their ranges, and -1 is the one below. The answer has to be false or the
  // matching "none" value, never a read outside the records.
  const float point[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_FALSE(SideHasArmyAtBase(2, 0));
  EXPECT_FALSE(SideHasArmyAtBase(0, 20));
  EXPECT_FALSE(SideHasArmyAtBase(-1, -1));
  EXPECT_EQ(NearestArmyToBase(0, 20), kBattleNoArmy);
  EXPECT_EQ(NearestArmyToBase(5, 0), kBattleNoArmy);
  EXPECT_FALSE(ArmyNearPlayer(250));
  EXPECT_FALSE(ArmyNearPlayer(-1));
  EXPECT_FALSE(NodeControlledBy(250, false, false));
  EXPECT_FALSE(PositionNearSideArmy(nullptr));
  // The point itself is valid here; the answer is false because this test has placed no army for
  // the player, so there is nothing to be near.
  EXPECT_FALSE(PositionNearSideArmy(point));
  EXPECT_FALSE(PlayerOrderExpired(2));
  EXPECT_FALSE(AssignPlayerOrder(2, 0));
  EXPECT_FALSE(AssignPlayerOrder(0, 250));
}

TEST_F(BattleStepOpsTest, ArmyAtBaseCountsOnlySetupArmiesInPlayOnTheBasesNodes) {
  // The army counts as standing at base 3 because its node belongs to that base. Its position
  // plays no part in the set-up: no base position is given at all.
  battle_->routeNodes[5].base = 3;
  Army(4, 0, 5, 1000.0f, 1000.0f);
  EXPECT_TRUE(SideHasArmyAtBase(0, 3));
  EXPECT_FALSE(SideHasArmyAtBase(1, 3));
  EXPECT_FALSE(SideHasArmyAtBase(0, 2));
  // Flag 0x2 takes army 4 out of play and stays set to the end of the test. The last check
  // therefore rests on army 120 alone, which is in play on the right node and is left out only for
  // its number.
  battle_->armies[4].flags = 0x2u;
  EXPECT_FALSE(SideHasArmyAtBase(0, 3));
  // Armies past the set-up range do not count.
  Army(120, 0, 5, 1000.0f, 1000.0f);
  EXPECT_FALSE(SideHasArmyAtBase(0, 3));
}

TEST_F(BattleStepOpsTest, NearestArmyToBaseSkipsArmiesThatMayNotAct) {
  // Cell 10 has its centre at 10,500, so the base stands at (10500, 10500). Army 3 is exactly on
  // it, army 2 is 100 units off on each axis and army 1 is 1,500 off on each. Taking away the
  // nearest candidate one at a time shows that the search goes on to the next one instead of
  // giving up.
  BattleRouteMap(battle_.get()).Base(2, 10, 10, 0, 0, {1});
  Army(1, 0, 1, 9000.0f, 9000.0f);
  Army(2, 0, 1, 10400.0f, 10600.0f);
  Army(3, 0, 1, 10500.0f, 10500.0f);
  sim_->armies[3].order = 21;  // busy with a task of its own
  EXPECT_EQ(NearestArmyToBase(0, 2), 2);
  battle_->armies[2].flagsB |= 0x100u;  // a player's army
  EXPECT_EQ(NearestArmyToBase(0, 2), 1);
  EXPECT_EQ(NearestArmyToBase(1, 2), kBattleNoArmy);
}

TEST_F(BattleStepOpsTest, NearnessToThePlayerAndToAPoint) {
  Army(0, 0, 1, 1000.0f, 1000.0f);
  players_->players[0].army = 0;
  struct Case {
    float x, z;
    uint32_t flags;
    bool nearPlayer;
  };
  // The player's army stands at (1000, 1000), so z = 3000 is exactly 2,000 units away and still
  // near, while 3001 is not. Flag 0x4 rules an army out even when it is close, but flag 0x2
  // doesn't: this query is more lenient than the base query above, and the two must not be given
  // one shared in-play test.
  const Case cases[] = {
      {1000.0f, 3000.0f, 0, true},
      {1000.0f, 3001.0f, 0, false},
      {2000.0f, 2000.0f, 0x4u, false},
      {2000.0f, 2000.0f, 0x2u, true},
  };
  for (const Case& c : cases) {
    BattleArmyRecord& army = Army(7, 1, 2, c.x, c.z);
    army.flags = c.flags;
    EXPECT_EQ(ArmyNearPlayer(7), c.nearPlayer) << c.x << "," << c.z;
  }
  // The run-time events' near-player gate reads it once the scene is set
  // up.
  InstallSceneEventServices();
  EXPECT_TRUE(GetBattleEventServices().armyNearPlayer(7));
  battle_->armies[7].position[2] = 9000.0f;
  EXPECT_FALSE(GetBattleEventServices().armyNearPlayer(7));
  RestoreSceneEventServices();
  // This query works per axis and not by straight distance. The first point is 999 units off on
  // both axes, about 1,413 units away, and counts as near. The second is only 1,000 units away,
  // all of it along x, and doesn't. The limit of 1,000 is itself excluded.
  const float inside[4] = {1999.0f, 0.0f, 1.0f, 1.0f};
  const float edge[4] = {2000.0f, 0.0f, 1000.0f, 1.0f};
  EXPECT_TRUE(PositionNearSideArmy(inside));
  EXPECT_FALSE(PositionNearSideArmy(edge));
}

// Once the scene is set up the event script's messages get their
// parameters put in: a number in double-byte digits, an unused one empty.
TEST_F(BattleStepOpsTest, SceneMessagesExpandTheirParameters) {
  InstallSceneEventServices();
  // Kind 4 turns its value into digits and kind 10 gives an empty text, so the second place in the
  // message vanishes between the bar and the closing bracket. Three parameters are passed though
  // the message has two places; the third leaves nothing behind in the output.
  const int32_t kinds[3] = {4, 10, 10};
  const int32_t values[3] = {12, 0, 0};
  char out[32];
  GetBattleEventServices().expandMessageTags("<%s|%s>", kinds, values, out, sizeof out);
  EXPECT_STREQ(out, "<\xA2\xB0\xA2\xB1|>");
  RestoreSceneEventServices();
}

TEST_F(BattleStepOpsTest, NodeControlRangesFollowTheSideAndTheEnemyFlag) {
  struct Case {
    int32_t side;
    int32_t control;
    bool enemy;
    bool strongOnly;
    bool held;
  };
  // Control is positive for side 0 and negative for side 1. Held means 20 to 100 in the side's own
  // direction, and 85 to 100 when only strong control counts; 19, 84 and 101 probe the edges. The
  // enemy flag turns the direction round: side 0 asking for the enemy with -90 is true, with +90
  // false.
  const Case cases[] = {
      {0, 85, false, true, true},   {0, 84, false, true, false},  {0, 84, false, false, true},
      {0, 20, false, false, true},  {0, 19, false, false, false}, {0, 101, false, false, false},
      {0, -90, true, true, true},   {0, 90, true, false, false},  {1, -100, false, true, true},
      {1, -20, false, false, true}, {1, 90, true, true, true},    {1, -50, true, false, false},
  };
  for (const Case& c : cases) {
    Army(9, c.side, 4, 0.0f, 0.0f);
    battle_->routeNodes[4].control = c.control;
    EXPECT_EQ(NodeControlledBy(9, c.enemy, c.strongOnly), c.held)
        << c.side << " " << c.control << " " << c.enemy << " " << c.strongOnly;
  }
  battle_->armies[9].side = 0;
  battle_->routeNodes[4].control = 90;
  EXPECT_TRUE(NodeHeldByOwnSide(9));
  EXPECT_FALSE(NodeHeldByEnemy(9));
  // Only the node in the army's AI record is cleared here, while its battle group still names node
  // 4. The answer turns false, so the AI record is the one these queries read.
  sim_->armies[9].node = kBattleNoRouteNode;
  EXPECT_FALSE(NodeHeldByOwnSide(9));
}

TEST_F(BattleStepOpsTest, AvailableOfficerSkipsBusyBlockedKeyAndPlayersArmies) {
  // The officer and master row make the army a named one that passes every test. That baseline is
  // checked once before the cases, so each case below changes a single thing and a false answer
  // can only come from that change.
  const auto Named = [&](int32_t army) -> BattleArmyRecord& {
    BattleArmyRecord& record = Army(army, 1, 1, 0.0f, 0.0f);
    record.masterRow = 10;
    record.officer = 20;
    return record;
  };
  Named(10);
  EXPECT_TRUE(SideHasAvailableOfficer(10));
  EXPECT_FALSE(SideHasAvailableOfficer(250));
  struct Case {
    const char* what;
    int32_t order;
    uint32_t flags;
    uint32_t flagsB;
    int32_t officer;
    int32_t keySlot;  // the army in its side's key slot 2
  };
  // Value 250 in the last column means the key slot names no army, and officer 2103 is the number
  // of an unnamed one. In the last row the army is fit in every other way and is refused only
  // because it sits in its side's key slot.
  const Case cases[] = {
      {"busy", 15, 0, 0, 20, 250},          {"order 7", 7, 0, 0, 20, 250},       {"blocked", 0, 0x40000u, 0, 20, 250},
      {"out of play", 0, 0x4u, 0, 20, 250}, {"player's", 0, 0, 0x100u, 20, 250}, {"unnamed", 0, 0, 0, 2103, 250},
      {"key army", 0, 0, 0, 20, 10},
  };
  // The army is rebuilt for each case, and the order, both flag words and the key slot are all
  // written again, so nothing a former case set can be the reason for the refusal of a later one.
  for (const Case& c : cases) {
    BattleArmyRecord& army = Named(10);
    army.flags = c.flags;
    army.flagsB = c.flagsB;
    army.officer = c.officer;
    sim_->armies[10].order = c.order;
    battle_->sides[1].keyArmies[2] = c.keySlot;
    EXPECT_FALSE(SideHasAvailableOfficer(10)) << c.what;
  }
}

TEST_F(BattleStepOpsTest, NearestDefenderGroupIsTheNearestLiveGroupOfTheNearestDefenderInReach) {
  // From x = 11,000 armies 121 and 125 are both exactly 1,000 units away, and the answer comes
  // from 121: on equal distance the first one keeps its place. Army 20 is nearer than either at
  // 900 units and would win if all armies of the side were looked at.
  Army(121, 1, 1, 10000.0f, 10000.0f);
  Army(125, 1, 1, 12000.0f, 10000.0f);
  Army(126, 0, 1, 10500.0f, 10000.0f);
  Army(20, 1, 1, 10100.0f, 10000.0f);  // not a defender
  // Army 121's groups: its own (at its point) and two more.
  AddGroup(121, 300);
  AddGroup(121, 301);
  // The search has two stages. The army is chosen by its own position, then the group by the
  // groups' positions. From x = 11,000 group 300 is 100 units away, 301 is 150 and army 121's
  // first group 3,000. Moving that first group to 8,000 doesn't make army 121 lose the first
  // stage.
  battle_->groups[300].position[0] = 10900.0f;
  battle_->groups[300].position[2] = 10000.0f;
  battle_->groups[301].position[0] = 10850.0f;
  battle_->groups[301].position[2] = 10000.0f;
  battle_->groups[121].position[0] = 8000.0f;
  battle_->groups[121].position[2] = 10000.0f;
  EXPECT_EQ(NearestDefenderGroup(0, 11000.0f, 10000.0f, 1), 300);
  battle_->groups[300].flags = kGroupLeaderless;
  EXPECT_EQ(NearestDefenderGroup(0, 11000.0f, 10000.0f, 1), 301);
  EXPECT_EQ(NearestDefenderGroup(0, 10400.0f, 10000.0f, 0), 126);
  // Out of the 5,000-unit reach, but within the special 9,000.
  EXPECT_EQ(NearestDefenderGroup(0, 17500.0f, 10000.0f, 1), kBattleNoGroup);
  // From x = 17,500 army 125 is 5,500 units away and army 121 is 7,500. A first argument of 0
  // limits the reach to 5,000 and finds neither; 1 widens it to 9,000 and gives the nearer one.
  EXPECT_EQ(NearestDefenderGroup(1, 17500.0f, 10000.0f, 1), 125);
  EXPECT_EQ(NearestDefenderGroup(0, 11000.0f, 10000.0f, 2), kBattleNoGroup);
  // With its only group empty, army 125 has nothing to offer, and the answer is no group at all
  // although army 121 is within the 9,000 units. The nearest army is fixed first, and the search
  // doesn't go on to the next army when that one has no live group.
  battle_->groups[125].flags = kGroupEmpty;
  EXPECT_EQ(NearestDefenderGroup(1, 17500.0f, 10000.0f, 1), kBattleNoGroup);
}

TEST_F(BattleStepOpsTest, UnitGroupFlagNeedsTheArmysActiveGroupAndAMemberUnit) {
  Army(12, 0, 1, 0.0f, 0.0f);
  AddGroup(12, 40);
  BattleUnitRecord& unit = battle_->units[7];
  unit.group = 12;
  unit.detached = 0;
  // Both groups of army 12 carry the flag from the start, so the changes that follow test the
  // membership rules and not the flag. The flag itself is only taken away at the end, from group
  // 40 while it is the active one.
  sim_->groups[12].flags |= kGroupAiFlagTested;
  sim_->groups[40].flags |= kGroupAiFlagTested;
  EXPECT_TRUE(UnitGroupHasFlag(7));
  unit.detached = 1;
  EXPECT_FALSE(UnitGroupHasFlag(7));
  unit.detached = 0;
  unit.group = 40;  // not the active group
  EXPECT_FALSE(UnitGroupHasFlag(7));
  // Position 1 in the army's group list is group 40, which makes the unit's group the active one.
  // Before this, position 0 named group 12 and the same unit was refused.
  battle_->armies[12].groupPosition = 1;
  EXPECT_TRUE(UnitGroupHasFlag(7));
  sim_->groups[40].flags &= ~kGroupAiFlagTested;
  EXPECT_FALSE(UnitGroupHasFlag(7));
  EXPECT_FALSE(UnitGroupHasFlag(150));
  EXPECT_FALSE(UnitGroupHasFlag(-1));
}

TEST_F(BattleStepOpsTest, TrackerFollowsTheNearestArmyOfEachSideOneArmyAFrame) {
  Army(0, 0, 1, 0.0f, 0.0f);
  players_->players[0].army = 0;
  Army(3, 0, 1, 5000.0f, 0.0f);
  Army(4, 0, 1, 3000.0f, 0.0f);
  Army(9, 1, 1, 9000.0f, 0.0f);
  // At 8,500 units this army is nearer than army 9 at 9,000 and would be side 1's tracked army.
  // Its held flag is the only thing that keeps it out.
  Army(12, 1, 1, 0.0f, 8500.0f).flags = 0x8u;  // held: not tracked
  NearestArmyTracker tracker;
  // Each call looks at one army and moves the cursor on, so a full round takes as many calls as
  // there are armies and brings the cursor back to 0. Fewer calls would leave armies unseen, and
  // the tracked result would depend on where the cursor stopped.
  for (int32_t frame = 0; frame < kBattleArmies; ++frame) TrackNearestArmies(0, &tracker);
  EXPECT_EQ(tracker.cursor, 0);
  // Army 0 carries no player's-army flag here, so it is side 0's nearest
  // at distance 0.
  EXPECT_EQ(tracker.tracked[0], 0);
  EXPECT_EQ(tracker.tracked[1], 9);
  EXPECT_EQ(tracker.focusSide, 0);

  // Side 0's tracked army leaves play: the next one the cursor meets takes
  // its place, and while none is within 8,000 units the nearer side has
  // the focus.
  battle_->armies[0].flagsB = 0x100u;
  tracker = NearestArmyTracker{};
  battle_->armies[3].position[0] = 9500.0f;
  battle_->armies[4].position[0] = 9200.0f;
  for (int32_t frame = 0; frame < kBattleArmies; ++frame) TrackNearestArmies(0, &tracker);
  EXPECT_EQ(tracker.tracked[0], 4);
  EXPECT_EQ(tracker.tracked[1], 9);
  EXPECT_EQ(tracker.focusSide, 1);
  // The cursor stands at army 0 again after the full round, yet one single call is enough to drop
  // army 9 from the focus. The tracked armies are thus checked on each call, not only when the
  // cursor comes round to them.
  battle_->armies[9].flags = 0x1u;
  TrackNearestArmies(0, &tracker);
  EXPECT_EQ(tracker.focusSide, 0);

  // Without the player's army nothing is tracked; the cursor moves on.
  players_->players[0].army = kBattleNoArmy;
  tracker = NearestArmyTracker{};
  // Army 249 is the last one, so the next step has to wrap to 0. The cursor moves although no
  // player's army exists, while both tracked entries keep their "none" value.
  tracker.cursor = 249;
  TrackNearestArmies(0, &tracker);
  EXPECT_EQ(tracker.cursor, 0);
  EXPECT_EQ(tracker.tracked[0], kBattleNoArmy);
  TrackNearestArmies(0, nullptr);
}

// ----------------------------------------------------------------- requests

TEST_F(BattleStepOpsTest, RequestsCarryTheirOrderAndLifetimeAndSetTheOrderWord) {
  // The side's commander army decides whether its armies may be given requests: the next test
  // shows 48 accepted and both -1 and 49 refused. The order word starts at 9 so that the 4 and the
  // 0 written by the two kinds of request can be told from an untouched word.
  battle_->sides[0].commanderArmy = 3;
  Army(5, 0, 1, 0.0f, 0.0f).orderWords[0] = 9;
  // Target 40 is accepted by the move request but not recorded: the queued record names no army,
  // side, base or node. The order request further down is given the same number and does keep it
  // as its target, which is the main difference between the two.
  ASSERT_TRUE(RequestArmyMove(5, 40));
  const AiRequestRecord* move = OpenRequest(5);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->order, kMoveRequestOrder);
  EXPECT_EQ(move->policy, 10);
  EXPECT_EQ(move->targetArmy, kBattleNoArmy);
  EXPECT_EQ(move->side, kBattleNoSide);
  EXPECT_EQ(move->targetBase, kBattleNoBase);
  EXPECT_EQ(move->targetNode, kBattleNoRouteNode);
  // The lifetime is counted in frames; at the 60 frames a second used for the deadlines in these
  // tests, 18,000 is five minutes.
  EXPECT_EQ(move->lifetime, 18000);
  EXPECT_EQ(battle_->armies[5].orderWords[0], 4);

  Army(6, 0, 1, 0.0f, 0.0f).orderWords[0] = 9;
  ASSERT_TRUE(RequestArmyOrder(6, 40));
  const AiRequestRecord* order = OpenRequest(6);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->order, kOrderRequestOrder);
  EXPECT_EQ(order->targetArmy, 40);
  EXPECT_EQ(order->lifetime, 18000);
  EXPECT_EQ(battle_->armies[6].orderWords[0], 0);
}

TEST_F(BattleStepOpsTest, RequestsAreRefusedWithoutInfluenceOrWhenTheArmyMayNotAct) {
  Army(5, 0, 1, 0.0f, 0.0f).orderWords[0] = 9;
  battle_->sides[0].commanderArmy = -1;
  EXPECT_FALSE(RequestArmyMove(5, 1));
  // Commander army 49 is the first one refused and 48 the last one accepted. After 48 is set, the
  // following refusals must come from the other arguments: a target army or an acting army out of
  // range.
  battle_->sides[0].commanderArmy = 49;
  EXPECT_FALSE(RequestArmyMove(5, 1));
  battle_->sides[0].commanderArmy = 48;
  EXPECT_FALSE(RequestArmyMove(5, 250));
  EXPECT_FALSE(RequestArmyMove(250, 1));
  sim_->armies[5].order = 7;
  EXPECT_FALSE(RequestArmyOrder(5, 1));
  // All the refusals so far are checked together here. No request is queued and the order word
  // still holds 9, so a refusal has to happen before either of them is written.
  EXPECT_EQ(OpenRequest(5), nullptr);
  EXPECT_EQ(battle_->armies[5].orderWords[0], 9);
  // Order 7 stops only the order request.
  EXPECT_TRUE(RequestArmyMove(5, 1));
}

TEST_F(BattleStepOpsTest, RequestAllArmiesMovesEveryArmyThatMayActAndClearsThePlayersTarget) {
  Army(1, 1, 1, 0.0f, 0.0f);
  Army(2, 1, 1, 0.0f, 0.0f);
  // Held armies are passed over: army 3 gets no request, isn't in the returned count and keeps its
  // order word at 0, while armies 1 and 2 have theirs set to 4. Army 4 is on the other side and is
  // untouched too.
  Army(3, 1, 1, 0.0f, 0.0f).flags = 0x8u;
  Army(4, 0, 1, 0.0f, 0.0f);
  players_->players[0].targetArmy = 2;
  EXPECT_EQ(RequestAllArmies(1), 2);
  EXPECT_NE(OpenRequest(1), nullptr);
  EXPECT_NE(OpenRequest(2), nullptr);
  EXPECT_EQ(OpenRequest(3), nullptr);
  EXPECT_EQ(OpenRequest(4), nullptr);
  EXPECT_EQ(battle_->armies[1].orderWords[0], 4);
  EXPECT_EQ(battle_->armies[3].orderWords[0], 0);
  EXPECT_EQ(players_->players[0].targetArmy, kBattleNoArmy);
  EXPECT_EQ(RequestAllArmies(2), 0);
}

// -------------------------------------------------------- the players' orders

TEST_F(BattleStepOpsTest, AssignPlayerOrderFollowsTheArmysAiOrder) {
  // The clock starts at 600 and not at zero, so a deadline stored as a bare duration would be
  // noticed. Thirty seconds from here end at 600 + 1,800 = 2,400, and the 45 seconds of the other
  // kind at 3,300.
  GetGameModeState()->frameCounter.store(600);
  Army(0, 0, 1, 1000.0f, 1000.0f);
  players_->players[0].army = 0;
  // The player's army stands on node 1, which makes base 4 the base it is already at. An order to
  // go there is refused, while the same order for base 5 is taken.
  battle_->routeNodes[1].base = 4;
  Army(8, 1, 2, 2500.0f, 1000.0f);
  Army(9, 1, 2, 9000.0f, 1000.0f);
  // Measured from the player at (1000, 1000), object 12 is 4,000 units away and object 13 only
  // 500. Object 200 gets the same good point as object 12, so the distance can't be what refuses
  // it; only a check of the index before the call can.
  ai_->battleObjectPoint = [](int32_t object, hxgl::S_VECTOR4* out) {
    // Object 200 stands for a damaged index that the services would read.
    if (object != 12 && object != 13 && object != 200) return false;
    *out = object != 13 ? hxgl::S_VECTOR4{5000.0f, 0.0f, 1000.0f, 1.0f} : hxgl::S_VECTOR4{1500.0f, 0.0f, 1000.0f, 1.0f};
    return true;
  };
  BattleRouteMap(battle_.get()).Base(6, 20, 20, 0, 0, {});
  // Base 6 belongs to side 0 and is made a neighbour of base 7. AI order 6 is handed to the player
  // only for a base that touches the player's side, so base 7 qualifies and base 5 doesn't.
  battle_->bases[7].neighbours[0] = 6;
  struct Case {
    int32_t order;
    int32_t targetBase;
    int32_t targetArmy;
    int32_t object;
    int32_t kind;  // -1: no order
    int32_t base;
    int32_t army;
    int32_t word;
    uint32_t deadline;
  };
  // The AI order picks the kind of player order: 1 and 4 give kind 1 with a base, 3 gives kind 0
  // with an army, 6 gives kind 2 with a base and 36 gives kind 3 with a battle object in the order
  // word. Order 2 gives none even though base, army and object are all filled in.
  const Case cases[] = {
      {1, 5, 250, 40, 1, 5, 250, -1, 600 + 30 * 60},
      {4, 5, 250, 40, 1, 5, 250, -1, 600 + 30 * 60},
      {1, 4, 250, 40, -1, 0, 0, 0, 0},  // the base of the player's own node
      {1, 20, 250, 40, -1, 0, 0, 0, 0},
      {3, 20, 8, 40, 0, 20, 8, -1, 600 + 30 * 60},
      {3, 20, 9, 40, -1, 0, 0, 0, 0},  // too far away
      {6, 7, 250, 40, 2, 7, 250, -1, 600 + 45 * 60},
      {6, 5, 250, 40, -1, 0, 0, 0, 0},  // no neighbour of the player's side
      {36, 20, 250, 12, 3, 20, 250, 12, 600 + 30 * 60},
      {36, 20, 250, 13, -1, 0, 0, 0, 0},  // too near
      {36, 20, 250, 14, -1, 0, 0, 0, 0},  // not in use
      {36, 20, 250, 200, -1, 0, 0, 0, 0},  // past the battle objects
      {2, 5, 8, 12, -1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The player's record is emptied before each case. Otherwise an order accepted earlier would
    // still be there after a refusal, and the check that a refused call leaves kind -1 and no army
    // would test the wrong thing.
    ResetBattlePlayerRecords(players_, false);
    players_->players[0].army = 0;
    ArmyAiRecord& ai = sim_->armies[20];
    ai.order = c.order;
    ai.orderTargetBase = static_cast<uint8_t>(c.targetBase);
    ai.orderTargetArmy = c.targetArmy;
    ai.orderBattleObject = static_cast<uint8_t>(c.object);
    const BattlePlayerRecord& p = players_->players[0];
    EXPECT_EQ(AssignPlayerOrder(0, 20), c.kind >= 0) << c.order << " " << c.targetBase;
    if (c.kind < 0) {
      EXPECT_EQ(p.orderKind, -1);
      EXPECT_EQ(p.orderArmy, kBattleNoArmy);
      continue;
    }
    EXPECT_EQ(p.orderKind, c.kind);
    EXPECT_EQ(p.orderArmy, 20);
    EXPECT_EQ(p.targetBase, c.base);
    EXPECT_EQ(p.targetArmy, c.army);
    EXPECT_EQ(p.orderWord, c.word);
    EXPECT_EQ(p.orderEndTick, c.deadline);
    EXPECT_EQ(p.orderFlags & 0x1u, 0x1u);
  }
}

TEST_F(BattleStepOpsTest, PlayerOrderExpiresOnlyWithoutAnOrderOnceTheDeadlineIsReached) {
  BattlePlayerRecord& p = players_->players[0];
  p.orderEndTick = 100;
  struct Case {
    int32_t kind;
    uint32_t clock;
    bool expired;
  };
  // Kinds 0 and 3 are running orders and don't expire here even at 500, long after the deadline of
  // 100. Kind -1 is no order, and 4 is past the known kinds and treated the same way. For those
  // the deadline frame itself already counts: 99 is too early, 100 is enough.
  const Case cases[] = {{0, 500, false}, {3, 500, false}, {-1, 99, false}, {-1, 100, true}, {4, 100, true}};
  for (const Case& c : cases) {
    p.orderKind = c.kind;
    GetGameModeState()->frameCounter.store(c.clock);
    EXPECT_EQ(PlayerOrderExpired(0), c.expired) << c.kind << " " << c.clock;
  }
}

// ---------------------------------------------------------- mission targets

TEST_F(BattleStepOpsTest, OfficerMissionTargetsTheNearestNamedEnemyByRoute) {
  Army(0, 0, 1, 1000.0f, 1000.0f);
  players_->players[0].army = 0;
  const auto Named = [&](int32_t army, int32_t node, float x) {
    BattleArmyRecord& record = Army(army, 1, node, x, 1000.0f);
    record.masterRow = 100 + army;
    record.officer = 500;
    // Each new enemy starts at the largest cost the table can hold, and the real distances are
    // written after all of them are placed. No stale cost can thus make an army look near.
    Distance(1, node, 0x7FFF);
    return &record;
  };
  MissionTarget target;
  // No enemy has been placed yet, so this is the empty answer: false, with the target's kind still
  // at the -1 it was constructed with.
  EXPECT_FALSE(MissionTargetOfficer(0, &target));
  EXPECT_EQ(target.kind, -1);

  Named(30, 10, 9000.0f);
  Named(31, 11, 9000.0f);
  Named(32, 12, 2500.0f);                  // within 2,000 units
  Named(33, 13, 9000.0f)->officer = 2103;  // not named
  Named(34, 14, 9000.0f);
  battle_->routeNodes[14].control = 85;
  // The armies that must be rejected are given the shortest route of 10, far below the 300 and 700
  // of the two good ones. If one of the filters for closeness, name or strongly held ground were
  // lost, the wrong army would win at once. Of the two that remain, 31 at 300 beats 30 at 700.
  Distance(1, 10, 700);
  Distance(1, 11, 300);
  Distance(1, 12, 10);
  Distance(1, 13, 10);
  Distance(1, 14, 10);
  ASSERT_TRUE(MissionTargetOfficer(0, &target));
  EXPECT_EQ(target.kind, 0);
  EXPECT_EQ(target.army, 31);
  EXPECT_EQ(target.timeLimit, 30 * 60);
  // With the best candidate out of play the same call must find the second best, so the search
  // reads the armies anew and doesn't keep its former answer.
  battle_->armies[31].flags = 0x1u;
  ASSERT_TRUE(MissionTargetOfficer(0, &target));
  EXPECT_EQ(target.army, 30);
  EXPECT_FALSE(MissionTargetOfficer(1, &target));
  EXPECT_FALSE(MissionTargetOfficer(0, nullptr));
}

TEST_F(BattleStepOpsTest, UnitMissionTargetsTheNearestStrongKind189EnemyNearThePlayersSide) {
  // The candidates are judged by the type code of their character row, so the table has to exist
  // before a row is written. It is released on the last line, outside what the fixture cleans up.
  ASSERT_TRUE(AllocateCharacterTable());
  constexpr int32_t kKindRow = 900;
  constexpr int32_t kOtherRow = 901;
  GetCharacterRecord(GetCharacterTable(), kKindRow)->typeCode = 189;
  GetCharacterRecord(GetCharacterTable(), kOtherRow)->typeCode = 190;
  ai_->tuningParameter = [](int32_t entry, int32_t* out) {
    *out = entry == 88 ? 3000000 : (entry == 73 ? 30000 : 0);  // reach 3,000 units
    return true;
  };
  Army(0, 0, 1, 1000.0f, 1000.0f);
  players_->players[0].army = 0;
  Army(5, 0, 2, 50000.0f, 50000.0f);  // a second army of the player's side
  const auto Candidate = [&](int32_t army, int32_t node, float x, float z) {
    // A candidate made here passes every test: the right type code and a strength word of 100,
    // which is the lowest that counts. The tests below spoil one property at a time, such as 99 in
    // place of 100.
    BattleArmyRecord& record = Army(army, 1, node, x, z);
    record.masterRow = kKindRow;
    record.strengthWords[1] = 100;
    Distance(1, node, 0x7FFF);
    return &record;
  };
  MissionTarget target;
  EXPECT_FALSE(MissionTargetUnit(0, &target));

  // The reach of 3,000 units is measured to the armies of the player's side. Army 30 is 2,000
  // units from army 5 and army 31 is 2,500 from the player's own army, so both count. Army 32 is
  // near neither, and armies 33 and 34 fail on type and strength despite being only 1,000 units
  // from the player.
  Candidate(30, 10, 52000.0f, 50000.0f);  // near army 5
  Candidate(31, 11, 3500.0f, 1000.0f);    // near the player's own army
  Candidate(32, 12, 20000.0f, 20000.0f);  // near no army of the side
  Candidate(33, 13, 1000.0f, 2000.0f)->masterRow = kOtherRow;
  Candidate(34, 14, 1000.0f, 2000.0f)->strengthWords[1] = 99;
  Distance(1, 10, 700);
  Distance(1, 11, 300);
  Distance(1, 12, 10);
  Distance(1, 13, 10);
  Distance(1, 14, 10);
  ASSERT_TRUE(MissionTargetUnit(0, &target));
  EXPECT_EQ(target.kind, 0);
  EXPECT_EQ(target.army, 31);
  EXPECT_EQ(target.base, 20);
  EXPECT_EQ(target.timeLimit, 30 * 60);
  battle_->armies[31].flags = 0x4u;
  ASSERT_TRUE(MissionTargetUnit(0, &target));
  EXPECT_EQ(target.army, 30);
  // Army 5 out of play: nothing stands near army 30 any more.
  battle_->armies[5].flags = 0x1u;
  // The target is made anew because the former call filled it with army 30. Only then does the
  // check for 250 show that a failed search leaves no army behind in it.
  target = MissionTarget{};
  EXPECT_FALSE(MissionTargetUnit(0, &target));
  EXPECT_EQ(target.army, 250);
  EXPECT_FALSE(MissionTargetUnit(1, &target));
  EXPECT_FALSE(MissionTargetUnit(0, nullptr));
  ReleaseCharacterTable();
}

TEST_F(BattleStepOpsTest, UnitMissionReachOfTheSpecialArmiesHoldsInKindOneBattles) {
  ASSERT_TRUE(AllocateCharacterTable());
  GetCharacterRecord(GetCharacterTable(), 900)->typeCode = 189;
  // The tuned reach is set to 100 units, far less than the 300 between the candidate and army 242.
  // When the candidate is found nonetheless, it has to be by a reach that doesn't come from this
  // parameter, and that holds only for battle kind 1.
  ai_->tuningParameter = [](int32_t entry, int32_t* out) {
    *out = entry == 88 ? 100000 : 0;  // reach 100 units
    return true;
  };
  // The battle kind is read from the set-up singleton, which needn't exist yet in this fixture. It
  // is created only when missing, and released before the character table at the end.
  if (GetBattleSetup() == nullptr) {
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  }
  Army(0, 0, 1, 1000.0f, 1000.0f);
  players_->players[0].army = 0;
  Army(242, 0, 2, 50000.0f, 50000.0f);
  BattleArmyRecord& candidate = Army(30, 1, 10, 50300.0f, 50000.0f);  // 300 units from army 242
  candidate.masterRow = 900;
  candidate.strengthWords[1] = 500;
  Distance(1, 10, 40);
  MissionTarget target;
  struct Case {
    int32_t battleKind;
    bool found;
  };
  for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, false}}) {
    SCOPED_TRACE(c.battleKind);
    GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.battleKind);
    EXPECT_EQ(MissionTargetUnit(0, &target), c.found);
  }
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  ReleaseCharacterTable();
}

TEST_F(BattleStepOpsTest, BaseMissionTargetsTheNearestMarkedActiveBaseByRoute) {
  // The player's army on node 1; bases 2, 3 and 4 on nodes 20, 30 and 40,
  // each marked, active and beside base 9.
  Army(0, 0, 1, 1000.0f, 1000.0f);
  players_->players[0].army = 0;
  BattleRouteMap map(battle_.get());
  for (int32_t b : {2, 3, 4}) {
    map.Base(b, 10 * b, 10, 0, kBattleNoSide, {10 * b});
    battle_->bases[b].baseFlags = kBaseFlagInWorld | kBaseFlagLinkable;
    // All the neighbour slots are first set to "none", then slot 1 names base 9. Having one real
    // neighbour is part of what qualifies a base, and putting it behind an empty slot shows that
    // the first slot isn't the only one read.
    std::fill(std::begin(battle_->bases[b].neighbours), std::end(battle_->bases[b].neighbours),
              static_cast<uint8_t>(kBattleNoBase));
    battle_->bases[b].neighbours[1] = 9;
    battle_->routeNodes[10 * b].base = b;
  }
  // The route costs run against the base numbers: base 3 costs 300, base 4 costs 600 and base 2
  // costs 900. A search that merely took the first base that fits would answer 2, so the expected
  // 3 and then 4 can only come from comparing costs.
  Distance(1, 20, 900);
  Distance(1, 30, 300);
  Distance(1, 40, 600);
  struct Case {
    const char* what;
    // The change is a plain function pointer, so the lambdas in the table can't capture anything
    // and get the battle data as their argument.
    void (*change)(BattleDataBlock* block);
    int32_t base;  // kBattleNoBase: none qualifies
    int32_t other;
  };
  const Case cases[] = {
      {"the nearest neutral base; no side 1 army anywhere", [](BattleDataBlock*) {}, 3, kBattleNoBase},
      {"owned by side 1: the next nearest", [](BattleDataBlock* b) { b->bases[3].owner = 1; }, 4, kBattleNoBase},
      {"owned by side 0: the next nearest", [](BattleDataBlock* b) { b->bases[3].owner = 0; }, 4, kBattleNoBase},
      {"not marked", [](BattleDataBlock* b) { b->bases[3].baseFlags &= ~kBaseFlagLinkable; }, 4, kBattleNoBase},
      {"under attack", [](BattleDataBlock* b) { b->bases[3].baseFlags |= 0x4u; }, 4, kBattleNoBase},
      {"closed", [](BattleDataBlock* b) { b->bases[3].baseFlags |= 0x8u; }, 4, kBattleNoBase},
      {"not in the world", [](BattleDataBlock* b) { b->bases[3].baseFlags &= ~kBaseFlagInWorld; }, 4, kBattleNoBase},
      {"without a neighbour", [](BattleDataBlock* b) { b->bases[3].neighbours[1] = kBattleNoBase; }, 4,
       kBattleNoBase},
      {"nothing qualifies",
       [](BattleDataBlock* b) {
         for (int32_t i : {2, 3, 4}) b->bases[i].baseFlags = 0;
       },
       kBattleNoBase, kBattleNoBase},
  };
  for (const Case& c : cases) {
    // Each case starts from three equally good bases. The changes touch owner, flags and neighbour
    // slot 1, and exactly those are put back here; a case that changes another field needs it
    // added to this reset.
    for (int32_t b : {2, 3, 4}) {
      battle_->bases[b].owner = kBattleNoSide;
      battle_->bases[b].baseFlags = kBaseFlagInWorld | kBaseFlagLinkable;
      battle_->bases[b].neighbours[1] = 9;
    }
    c.change(battle_.get());
    MissionTarget target;
    EXPECT_EQ(MissionTargetBase(0, &target), c.base != kBattleNoBase) << c.what;
    EXPECT_EQ(target.base, c.base) << c.what;
    if (c.base != kBattleNoBase) {
      EXPECT_EQ(target.kind, 1) << c.what;
      EXPECT_EQ(target.army, kBattleNoArmy) << c.what;
      EXPECT_EQ(target.timeLimit, 30 * 60) << c.what;
    }
    // The second search asks for a base where an army of side 1 stands. None has been placed while
    // the table runs, so its column is "none" in each row, even for bases the first search
    // accepts.
    MissionTarget other;
    EXPECT_EQ(MissionTargetBaseOther(0, &other), c.other != kBattleNoBase) << c.what;
  }

  // Side 0 standing on the nearest base takes it out of both; side 1 there
  // alone makes it the other target, whoever owns it.
  for (int32_t b : {2, 3, 4}) battle_->bases[b].baseFlags = kBaseFlagInWorld | kBaseFlagLinkable;
  Army(5, 0, 30, 20000.0f, 20000.0f);
  MissionTarget target;
  ASSERT_TRUE(MissionTargetBase(0, &target));
  EXPECT_EQ(target.base, 4);
  EXPECT_FALSE(MissionTargetBaseOther(0, &target));
  // Both sides now stand at base 3, which is on the cheaper route, while side 1 is alone at base
  // 4. The contested base is passed over and 4 is the answer, although it has just been given to
  // the player's own side.
  Army(6, 1, 40, 30000.0f, 20000.0f);
  Army(7, 1, 30, 30000.0f, 20000.0f);
  battle_->bases[4].owner = 0;
  ASSERT_TRUE(MissionTargetBaseOther(0, &target));
  EXPECT_EQ(target.base, 4);
  EXPECT_EQ(target.kind, 1);
  // Once side 0 has left, side 1 is alone at base 3 as well, and its cost of 300 beats the 600 of
  // base 4.
  battle_->armies[5].flags = 0x1u;  // side 0 leaves base 3
  ASSERT_TRUE(MissionTargetBaseOther(0, &target));
  EXPECT_EQ(target.base, 3);

  // No player's army, or none on a node: nothing.
  EXPECT_FALSE(MissionTargetBase(1, &target));
  EXPECT_FALSE(MissionTargetBase(0, nullptr));
  // The start of the route is the node of the player's group. Taking away just that node leaves
  // the army otherwise intact, and still nothing can be found.
  battle_->groups[0].node = kBattleNoRouteNode;
  EXPECT_FALSE(MissionTargetBaseOther(0, &target));
}

// ------------------------------------------------------- main-base threats

TEST_F(BattleStepOpsTest, MainBaseIsThreatenedByAnAttackOrAMarkedEnemyNeighbour) {
  // Side 0's main base 2 beside bases 5 and 6 (past an empty slot, which
  // does not end the list); army 1 of side 0.
  Army(1, 0, 1, 1000.0f, 1000.0f);
  // The two queries start from different places: one is given an army and looks up its side, the
  // other reads the side of the first player. Both are pointed at side 0 here, so that the cases
  // can compare them on the same main base.
  players_->players[0].army = 1;
  players_->players[0].side = 0;
  battle_->sides[0].homeBase = 2;
  std::fill(std::begin(battle_->bases[2].neighbours), std::end(battle_->bases[2].neighbours),
            static_cast<uint8_t>(kBattleNoBase));
  battle_->bases[2].neighbours[0] = 5;
  battle_->bases[2].neighbours[2] = 6;
  struct Case {
    const char* what;
    uint32_t mainFlags;
    int32_t owner6;
    uint32_t flags6;
    bool side, player;
  };
  // A neighbour is a threat only if it is owned by the other side and marked; being owned by
  // nobody is not enough. An attack on the main base itself counts for the side's query but not
  // for the player's, so the two answers differ in the second row.
  const Case cases[] = {
      {"quiet", 0, 0, kBaseFlagLinkable, false, false},
      {"main base attacked: the side's test only", kBaseFlagUnderAttack, 0, kBaseFlagLinkable, true, false},
      {"marked enemy neighbour", 0, 1, kBaseFlagLinkable, true, true},
      {"unmarked enemy neighbour", 0, 1, 0, false, false},
      {"marked neighbour owned by nobody", 0, kBattleNoSide, kBaseFlagLinkable, false, false},
  };
  for (const Case& c : cases) {
    battle_->bases[2].baseFlags = c.mainFlags;
    battle_->bases[5].owner = 0;
    battle_->bases[5].baseFlags = kBaseFlagLinkable;
    battle_->bases[6].owner = c.owner6;
    battle_->bases[6].baseFlags = c.flags6;
    EXPECT_EQ(SideMainBaseThreatened(1), c.side) << c.what;
    EXPECT_EQ(PlayerMainBaseThreatened(), c.player) << c.what;
  }
  // Without a main base, an army or a side: false.
  battle_->sides[0].homeBase = kBattleNoBase;
  EXPECT_FALSE(SideMainBaseThreatened(1));
  EXPECT_FALSE(PlayerMainBaseThreatened());
  battle_->sides[0].homeBase = 2;
  EXPECT_FALSE(SideMainBaseThreatened(250));
  battle_->armies[1].side = kBattleNoSide;
  EXPECT_FALSE(SideMainBaseThreatened(1));
}

TEST_F(BattleStepOpsTest, SideAreaComesFromTheClaimableBaseOfTheHighestPriority) {
  // Bases 1, 2, 3 of the side on areas 4, 5, 6 (area nodes 40, 50, 60);
  // the side's own area 7 (node 70). The priority is the base index: side
  // 0 takes the highest, side 1 (priority XOR 0xFFFF) the lowest.
  for (int32_t side : {0, 1}) {
    for (int32_t b : {1, 2, 3}) {
      BattleBaseRecord& base = battle_->bases[b];
      base.position[0] = base.position[2] = 5000.0f * static_cast<float>(b);
      base.position[1] = 0.0f;
      base.owner = side;
      base.baseFlags = kBaseFlagInWorld;
      base.area = static_cast<uint8_t>(b + 3);
      // Area b + 3 is tied to base b and to node 10 b + 30, so the expected node tells which base
      // was picked: 40 for base 1, 50 for base 2 and 60 for base 3. The two trailing bytes hold
      // one claim for each side.
      battle_->areas[b + 3] = BattleAreaEntry{static_cast<uint8_t>(10 * b + 30), static_cast<uint8_t>(b), {0, 0}};
    }
    battle_->areas[7] = BattleAreaEntry{70, 9, {0, 0}};
    battle_->sides[side].homeArea = 7;
    // The two sides rank the same three bases in opposite order, so side 0 begins with base 3 and
    // side 1 with base 1. For both of them base 2 is the next one, giving node 50 whenever the
    // first base is ruled out.
    const int32_t first = side == 0 ? 3 : 1;   // the base the side ranks first
    const int32_t second = side == 0 ? 2 : 2;  // the one it falls back to
    struct Case {
      const char* what;
      uint32_t flags;
      uint8_t claim;
      int32_t owner;
      float x;
      int32_t area;
    };
    const Case cases[] = {
        {"the highest priority", kBaseFlagInWorld, 0, side, 1000.0f, 10 * first + 30},
        {"claim 1 counts", kBaseFlagInWorld, 1, side, 1000.0f, 10 * first + 30},
        {"claim 2 does not", kBaseFlagInWorld, 2, side, 1000.0f, 10 * second + 30},
        {"attacked (0x4)", kBaseFlagInWorld | 0x4u, 0, side, 1000.0f, 10 * second + 30},
        {"closed (0x8)", kBaseFlagInWorld | 0x8u, 0, side, 1000.0f, 10 * second + 30},
        {"outside the world", 0, 0, side, 1000.0f, 10 * second + 30},
        {"another owner", kBaseFlagInWorld, 0, 1 - side, 1000.0f, 10 * second + 30},
        {"no valid position", kBaseFlagInWorld, 0, side, 128000.0f, 10 * second + 30},
    };
    for (const Case& c : cases) {
      // Only the base ranked first is changed, and each case writes all of its tested fields
      // again, so the cases don't build on each other. Base 2 stays good throughout and catches
      // the fallback.
      BattleBaseRecord& base = battle_->bases[first];
      base.baseFlags = c.flags;
      base.owner = c.owner;
      base.position[0] = c.x;
      // The claim is written to the byte of the side that asks. Values 0 and 1 leave the base
      // available and 2 takes it away.
      battle_->areas[first + 3].bytes[side] = c.claim;
      EXPECT_EQ(PickSideArea(side), c.area) << side << " " << c.what;
    }
    // No base qualifies: the own area's node; without one, none.
    for (int32_t b : {1, 2, 3}) battle_->bases[b].baseFlags = 0;
    EXPECT_EQ(PickSideArea(side), 70) << side;
    // The fallback has conditions of its own. An own area whose code is 0x80 gives no node, and
    // neither does 24, which lies past the areas. In both cases the answer is "no node" and not a
    // leftover 70.
    battle_->areas[7].code = 0x80;
    EXPECT_EQ(PickSideArea(side), kBattleNoRouteNode) << side;
    battle_->sides[side].homeArea = 24;
    EXPECT_EQ(PickSideArea(side), kBattleNoRouteNode) << side;
    for (int32_t b : {1, 2, 3}) battle_->bases[b].owner = kBattleNoSide;
  }
  EXPECT_EQ(PickSideArea(2), kBattleNoRouteNode);
  EXPECT_EQ(PickSideArea(-1), kBattleNoRouteNode);
}

// An army whose counter pair cannot step (side 0 on ground side 1 holds),
// so only the modifiers move its mood.
TEST_F(BattleStepOpsTest, ArmyMoodAddsTheRunningModifiersAndReachesAnEndOnlyByTheStrongestPush) {
  struct Case {
    const char* name;
    int32_t stored;
    int32_t modifiers[5];
    int32_t shown;
  };
  // The rows fit pushes of +2, +1, -1, -1 and -2 for the five modifiers, whatever their remaining
  // time. From 2, the last two weak pushes give 2 - 2 = 0, but the bottom is only reached with the
  // last modifier running, so 1 is shown. From 0, the first two give 3. The top likewise needs the
  // first modifier.
  const Case cases[] = {
      {"at rest", 2, {0, 0, 0, 0, 0}, 2},
      {"first modifier lifts to the top", 2, {5, 0, 0, 0, 0}, 4},
      {"second alone stops below the top", 3, {0, 1, 0, 0, 0}, 3},
      {"pushes cancel", 2, {0, 1, 1, 0, 0}, 2},
      {"last modifier sinks to the bottom", 2, {0, 0, 0, 0, 3}, 0},
      {"a weak push stops above the bottom", 1, {0, 0, 1, 0, 0}, 1},
      {"resting at the bottom stays", 0, {0, 0, 0, 0, 0}, 0},
      {"resting at the top stays", 4, {0, 0, 0, 0, 0}, 4},
      {"two weak pushes down", 4, {0, 0, 1, 1, 0}, 2},
      {"both pushes up", 0, {1, 1, 0, 0, 0}, 3},
      {"held at the top", 4, {1, 1, 0, 0, 0}, 4},
      {"held at the bottom", 0, {0, 0, 0, 1, 1}, 0},
      {"the bottom without the last", 2, {0, 0, 2, 2, 0}, 1},
  };
  battle_->sides[0].sideIndex = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleArmyRecord& army = Army(40, 0, 5, 1000.0f, 1000.0f);
    // Control -50 is ground of side 1, on which the counter of a side 0 army doesn't step. Without
    // this the counter could start the fourth modifier on its own and disturb the expected pushes.
    battle_->routeNodes[5].control = -50;
    army.mood = {};
    army.mood.stored = c.stored;
    for (int32_t m = 0; m < 5; ++m) army.mood.modifiers[m] = c.modifiers[m];
    // The returned mood is also kept as the displayed one, while the stored mood must not change:
    // the pushes are laid over it anew each time and would otherwise pile up. Each running
    // modifier loses one frame and stops at zero.
    EXPECT_EQ(StepArmyMood(40), c.shown);
    EXPECT_EQ(army.mood.displayed, c.shown);
    EXPECT_EQ(army.mood.stored, c.stored);
    for (int32_t m = 0; m < 5; ++m) EXPECT_EQ(army.mood.modifiers[m], std::max(c.modifiers[m] - 1, 0)) << m;
  }
}

TEST_F(BattleStepOpsTest, ArmyMoodCounterStepsOnOwnOrNeutralGroundAndRestartsTheFourthModifier) {
  battle_->sides[0].sideIndex = 0;
  battle_->sides[1].sideIndex = 1;
  struct Case {
    const char* name;
    int32_t side;
    int32_t control;
    bool steps;
  };
  const Case cases[] = {
      {"neutral ground", 0, 0, true},           {"own ground of side 0", 0, 40, true},
      {"side 1's ground for side 0", 0, -40, false}, {"own ground of side 1", 1, -40, true},
      {"side 0's ground for side 1", 1, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleArmyRecord& army = Army(40, c.side, 5, 1000.0f, 1000.0f);
    battle_->routeNodes[5].control = c.control;
    // The army is marked as engaged because an idle army that has lost no strength has its counter
    // cleared, as the next test shows. Without the flag the first part of the pair would stay at 0
    // on any ground.
    sim_->armies[40].flags |= kArmyAiEngaged;
    army.mood = {};
    army.mood.stored = 2;
    // The first part of the pair counts up to the second. Two steps give 2 of 3 and change nothing
    // yet; the third reaches 3 and starts the fourth modifier, which pushes the mood from 2 down
    // to 1 in the same call.
    army.mood.counterPair[1] = 3;
    // A length of 500 is more than the modifier may run. It ends the third step at 179, which is a
    // restart held to 180 less the frame that has just been counted.
    army.mood.length = 500;
    StepArmyMood(40);
    StepArmyMood(40);
    EXPECT_EQ(army.mood.counterPair[0], c.steps ? 2 : 0);
    EXPECT_EQ(army.mood.modifiers[3], 0);
    EXPECT_EQ(StepArmyMood(40), c.steps ? 1 : 2);
    // The third step makes the pair equal: the fourth modifier restarts at
    // its longest and runs this frame.
    EXPECT_EQ(army.mood.modifiers[3], c.steps ? 179 : 0);
  }
}

TEST_F(BattleStepOpsTest, ArmyMoodCounterClearsWhenLiftedOrWhenTheArmyIsIdleAndUnhurt) {
  battle_->sides[0].sideIndex = 0;
  BattleArmyRecord& army = Army(40, 0, 5, 1000.0f, 1000.0f);
  battle_->routeNodes[5].control = 0;
  // The army has one group of 40 units, to be compared with the stored sum in each case. A stored
  // 40 means no loss, while 90 means that 50 have gone, and that loss alone lets the counter step
  // for an idle army.
  battle_->groups[40].unitCount = 40;
  const auto Reset = [&](bool engaged, int32_t storedSum) {
    sim_->armies[40].flags = engaged ? kArmyAiEngaged : 0u;
    army.mood = {};
    army.mood.counterPair[1] = 10;
    army.mood.groupSum = storedSum;
  };
  Reset(false, 40);  // idle and the groups as strong as stored
  StepArmyMood(40);
  EXPECT_EQ(army.mood.counterPair[0], 0);
  Reset(false, 90);  // idle but the groups have lost strength
  StepArmyMood(40);
  EXPECT_EQ(army.mood.counterPair[0], 1);
  Reset(true, 40);  // fighting
  StepArmyMood(40);
  EXPECT_EQ(army.mood.counterPair[0], 1);
  for (int32_t lift : {0, 1}) {
    Reset(true, 90);
    // Either of the two lifting modifiers keeps the counter at zero, even though the army is
    // engaged and has losses and would step otherwise.
    army.mood.modifiers[lift] = 2;
    StepArmyMood(40);
    EXPECT_EQ(army.mood.counterPair[0], 0) << lift;
  }
  // An army held (flag 0x8) or out of play is not stepped; it answers the
  // mood it shows.
  for (uint32_t flag : {0x1u, 0x2u, 0x4u, 0x8u}) {
    Reset(true, 90);
    // Displayed mood and last modifier are set to values that a normal step would change: the
    // answer would be pushed down and 5 would become 4. Getting 3 and 5 back shows that the whole
    // step was left out, the countdown included.
    army.mood.displayed = 3;
    army.mood.modifiers[4] = 5;
    army.flags = flag;
    EXPECT_EQ(StepArmyMood(40), 3) << flag;
    EXPECT_EQ(army.mood.modifiers[4], 5);
    EXPECT_EQ(army.mood.counterPair[0], 0);
  }
  // Nor is an army without a side, whatever its flags.
  Reset(true, 90);
  army.mood.displayed = 3;
  army.mood.modifiers[4] = 5;
  army.flags = 0;
  army.side = 2;
  EXPECT_EQ(StepArmyMood(40), 3);
  EXPECT_EQ(army.mood.modifiers[4], 5);
  // For an army number out of range the answer is -1, which no real mood can be, as they run from
  // 0 to 4.
  EXPECT_EQ(StepArmyMood(-1), -1);
  EXPECT_EQ(StepArmyMood(250), -1);
}

TEST_F(BattleStepOpsTest, UnitRuntimeStateIsOneForAMemberOfALiveGroup) {
  // Unit 4 of army 3's group 3.
  Army(3, 0, 1, 1000.0f, 1000.0f);
  BattleUnitRecord& unit = battle_->units[4];
  UnitRuntimeRecord& runtime = sim_->units[4];
  unit.group = 3;
  struct Case {
    const char* what;
    int32_t detached;
    uint8_t groupFlags;
    int32_t groupArmy;
    int32_t before;
    int32_t state;
    bool changed;
    int32_t after;
  };
  // A member of a live group is controlled with its group, so its state is forced to 1. The
  // request counts only for a unit that is detached, has no usable group or has no group at all,
  // and then only states 1 to 3 are stored. The answer is true only if the stored state really
  // changed.
  const Case cases[] = {
      {"member of a live group: 1 whatever is asked", 0, 0, 3, 2, 2, true, 1},
      {"already 1: nothing", 0, 0, 3, 1, 3, false, 1},
      {"detached: the state asked", 1, 0, 3, 1, 2, true, 2},
      {"group out of play: the state asked", 0, kGroupOut, 3, 0, 3, true, 3},
      {"group empty: the state asked", 0, kGroupEmpty, 3, 0, 2, true, 2},
      {"group of no army: the state asked", 0, 0, kBattleNoArmy, 1, 2, true, 2},
      {"same state: nothing", 1, 0, 3, 2, 2, false, 2},
      {"state 0 is not stored", 1, 0, 3, 2, 0, false, 2},
      {"state 4 is not stored", 1, 0, 3, 2, 4, false, 2},
  };
  for (const Case& c : cases) {
    unit.detached = c.detached;
    battle_->groups[3].flags = c.groupFlags;
    battle_->groups[3].army = c.groupArmy;
    runtime.controller = c.before;
    // The 17 is a marker. A real change has to clear the timer, while a call that changes nothing
    // has to leave it running.
    runtime.waitTimer = 17;
    EXPECT_EQ(SetUnitRuntimeState(c.state, 4), c.changed) << c.what;
    EXPECT_EQ(runtime.controller, c.after) << c.what;
    EXPECT_EQ(runtime.waitTimer, c.changed ? 0u : 17u) << c.what;
  }
  // A unit without a group takes the state asked.
  unit.group = kBattleNoGroup;
  unit.detached = 0;
  EXPECT_TRUE(SetUnitRuntimeState(3, 4));
  EXPECT_EQ(runtime.controller, 3);
  EXPECT_FALSE(SetUnitRuntimeState(1, 150));
  EXPECT_FALSE(SetUnitRuntimeState(1, -1));
}

TEST_F(BattleStepOpsTest, NearestBaseOfSideTakesClaimableActiveBasesOrTheOwnArea) {
  // Bases 1, 2, 3 of side 0 on areas 4, 5, 6 (area nodes 40, 50, 60);
  // the side's own area 7 (node 70, base 9).
  BattleRouteMap map(battle_.get());
  for (int32_t b : {1, 2, 3}) {
    map.Base(b, 10 * b, 10, 0, 0, {b});
    battle_->bases[b].baseFlags = kBaseFlagInWorld;
    battle_->bases[b].area = static_cast<uint8_t>(b + 3);
    battle_->areas[b + 3] = BattleAreaEntry{static_cast<uint8_t>(10 * b + 30), static_cast<uint8_t>(b), {0, 0}};
  }
  battle_->areas[7] = BattleAreaEntry{70, 9, {0, 0}};
  battle_->sides[0].homeArea = 7;
  // From node 5 the costs are 400 to base 2's area, 500 to the side's own area, 600 to base 3's
  // and 900 to base 1's. The own area competes by its cost like the others. When base 2 drops out,
  // the answer is therefore node 70 with base 9 and not base 3.
  Distance(5, 40, 900);
  Distance(5, 50, 400);
  Distance(5, 60, 600);
  Distance(5, 70, 500);
  struct Case {
    const char* what;
    int32_t base2Flags;
    uint8_t base2Claim;
    int32_t area, base;
  };
  const Case cases[] = {
      {"nearest claimable base", kBaseFlagInWorld, 0, 50, 2},
      {"claim 1 is claimable too", kBaseFlagInWorld, 1, 50, 2},
      {"claim 2 is not: the own area is nearer", kBaseFlagInWorld, 2, 70, 9},
      {"inactive (0x4): the own area", kBaseFlagInWorld | 0x4, 0, 70, 9},
      {"closed (0x8): the own area", kBaseFlagInWorld | 0x8, 0, 70, 9},
      {"not stepped: the own area", 0, 0, 70, 9},
  };
  for (const Case& c : cases) {
    battle_->bases[2].baseFlags = static_cast<uint32_t>(c.base2Flags);
    battle_->areas[5].bytes[0] = c.base2Claim;
    int32_t base = -1;
    EXPECT_EQ(NearestBaseOfSide(0, 5, &base), c.area) << c.what;
    EXPECT_EQ(base, c.base) << c.what;
  }
  // Without an own area the nearest qualifying base stays.
  battle_->sides[0].homeArea = 24;
  int32_t base = -1;
  EXPECT_EQ(NearestBaseOfSide(0, 5, &base), 60);
  EXPECT_EQ(base, 3);
  // Out of range: none.
  EXPECT_EQ(NearestBaseOfSide(2, 5, &base), kBattleNoRouteNode);
  EXPECT_EQ(base, kBattleNoBase);
  EXPECT_EQ(NearestBaseOfSide(0, 128, nullptr), kBattleNoRouteNode);
  EXPECT_EQ(NearestBaseOfSide(1, 5, &base), kBattleNoRouteNode);
  EXPECT_EQ(base, kBattleNoBase);
}

// ------------------------------------------------------------- route tables

TEST_F(BattleStepOpsTest, RouteBuildRecordsEachNodesFourNearestBases) {
  // Nodes 0..6 on a line; bases on nodes 0, 2, 3, 5 and 6, base 4 outside
  // the world, base 5 with the same distance from node 1 as base 0.
  BattleRouteMap map(battle_.get());
  for (int32_t n = 0; n < 7; ++n) map.Node(n, n * 2, 0);
  map.Chain({0, 1, 2, 3, 4, 5, 6});
  map.Base(0, 0, 0, 0, 0, {0}).Base(1, 4, 0, 0, 0, {2}).Base(2, 6, 0, 0, 0, {3});
  map.Base(3, 10, 0, 0, 0, {5}).Base(4, 12, 0, 0, 0, {6}).Base(5, 12, 0, 0, 0, {2});
  battle_->bases[4].position[0] = 128000.0f;
  // Bytes 4 and 5 of each used link are set, and the copy below has to bring them into bytes 2 and
  // 3. Byte 2 is the one that marks a link as open. Slots without a target node are passed over.
  for (int32_t n = 0; n < kBattleRouteNodes; ++n) {
    for (auto& link : battle_->routeNodes[n].links) {
      if (link[0] < kBattleNoRouteNode) link[4] = link[5] = 1;
    }
  }
  // The copy belongs before the table build, since the build should already see the links with
  // their bytes in place.
  CopyNodeLinkBytes(battle_.get());
  EXPECT_EQ(battle_->routeNodes[0].links[0][2], 1);
  EXPECT_EQ(battle_->routeNodes[0].links[0][3], 1);

  RouteBuildState state{};
  BuildRouteTablesNow(battle_.get(), &state);
  EXPECT_TRUE(IsRouteTableBuildComplete(&state));
  const auto Nearest = [&](int32_t node) {
    const uint8_t* b = battle_->routeNodes[node].linkedBases;
    return std::vector<int32_t>{b[0], b[1], b[2], b[3]};
  };
  // Node 1 is one link away from nodes 0 and 2. Base 0 is on the first, bases 1 and 5 on the
  // second, so all three tie and are listed by number; base 2 on node 3 comes last. For node 6 the
  // order is 3, 2, then 1 and 5. Base 4 stands right on it but is outside the world.
  EXPECT_EQ(Nearest(1), (std::vector<int32_t>{0, 1, 5, 2}));
  EXPECT_EQ(Nearest(6), (std::vector<int32_t>{3, 2, 1, 5}));
  // A node nothing reaches keeps no base.
  EXPECT_EQ(Nearest(100), (std::vector<int32_t>{20, 20, 20, 20}));
  BuildRouteTablesNow(nullptr, &state);
  BuildRouteTablesNow(battle_.get(), nullptr);
}

TEST_F(BattleStepOpsTest, DepthFloodCountsLinksUpToEightAndStopsAtClosedNodesAndLinks) {
  // A chain 0..11, a shortcut 0 - 10, node 20 behind a closed node and
  // node 21 behind a link whose open byte is clear.
  BattleRouteMap map(battle_.get());
  map.Chain({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}).Link(0, 10).Link(3, 30).Link(30, 20).Link(4, 21);
  battle_->routeNodes[30].mapByte = 3;
  // Only the direction from 4 to 21 is closed. The flood comes from node 0 and could reach 21 by
  // no other way, so this one byte is enough to keep it unmarked.
  for (auto& link : battle_->routeNodes[4].links) {
    if (link[0] == 21) link[2] = 0;
  }
  map.Link(5, 22);
  battle_->routeNodes[22].state = 6;
  // Marks start at 8, which means "not reached", and a node takes a smaller number when one is
  // found. Over the shortcut node 10 gets 1, 9 gets 2, 8 gets 3, 7 gets 4 and 6 gets 5. Node 6
  // would have had 6 along the chain, so the better way has to replace the worse.
  FloodNodeDepth(1, 0, 0);
  const auto Mark = [&](int32_t index, int32_t node) {
    return static_cast<int32_t>(battle_->routeNodes[node].depthMarks[index]);
  };
  struct Case {
    int32_t node;
    int32_t mark;
  };
  // 6 and 7 are nearer through the shortcut; the closed node, the node
  // behind it, the node behind the closed link and the node of state 6
  // keep no mark.
  const Case cases[] = {{0, 0},  {1, 1},  {5, 5},  {6, 5},  {7, 4},  {9, 2}, {10, 1},
                        {11, 2}, {30, 8}, {20, 8}, {21, 8}, {22, 8}, {40, 8}};
  for (const Case& c : cases) EXPECT_EQ(Mark(1, c.node), c.mark) << c.node;
  // The first argument picks one of two sets of marks. The flood ran on set 1, so set 0 must still
  // be untouched.
  EXPECT_EQ(Mark(0, 5), 8);
  // A start no nearer than a node's mark changes nothing; out-of-range
  // arguments are ignored.
  FloodNodeDepth(1, 5, 5);
  FloodNodeDepth(2, 5, 0);
  FloodNodeDepth(1, 128, 0);
  FloodNodeDepth(1, 5, 8);
  FloodNodeDepth(1, -1, 0);
  EXPECT_EQ(Mark(1, 5), 5);
  EXPECT_EQ(Mark(1, 6), 5);
  ClearNodeDepthMarks(1);
  EXPECT_EQ(Mark(1, 0), 8);
  // Marks stop below 8: along a chain of eleven nodes the last three keep
  // none.
  map.Chain({40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50});
  FloodNodeDepth(0, 40, 0);
  EXPECT_EQ(Mark(0, 47), 7);
  EXPECT_EQ(Mark(0, 48), 8);
  EXPECT_EQ(Mark(0, 50), 8);
  EXPECT_EQ(Mark(1, 41), 8);
}

TEST_F(BattleStepOpsTest, ReleasedUnitGoesBackToTheQueue) {
  // All unit numbers are queued, so the first one taken is 0 and one place becomes free. Giving
  // the unit back fills that place again; with no free place the second release has to be refused
  // rather than overwrite an entry.
  QueueUnitIndices(&battle_->unitQueues, kBattleUnits);
  EXPECT_EQ(PopUnitRing(&battle_->unitQueues), 0);
  battle_->units[0].side = 1;
  EXPECT_TRUE(ReleaseUnitIndex(0));
  EXPECT_EQ(battle_->units[0].side, kBattleNoSide);
  EXPECT_EQ(CountFreeUnits(&battle_->unitQueues), kBattleUnits);
  EXPECT_FALSE(ReleaseUnitIndex(0));  // the queue is full
  EXPECT_FALSE(ReleaseUnitIndex(150));
}

// ------------------------------------------------------------------ the stage

TEST(BattleStageNumberTest, StagesMapThroughTheirTableAndBands) {
  struct Case {
    int32_t stage;
    int32_t number;
    int32_t band;
  };
  // Stages 0 and 23 are the first and last of the lower range, and 140 and 149 mark the upper one.
  // Just past them, 24 and 150 have no number and fall into band 1, as -1 does. The second output
  // is the same for each of these stages, found or not, and may be left out.
  const Case cases[] = {{0, 110, 2},   {2, 115, 2},   {14, 117, 2},  {23, 119, 2}, {24, -1, 1},
                        {140, 113, 2}, {141, 114, 2}, {149, 113, 2}, {150, -1, 1}, {-1, -1, 1}};
  for (const Case& c : cases) {
    int32_t second = 0;
    EXPECT_EQ(MapStageNumber(c.stage, &second), c.number) << c.stage;
    EXPECT_EQ(second, 114);
    EXPECT_EQ(GetStageBand(c.stage), c.band) << c.stage;
  }
  EXPECT_EQ(MapStageNumber(3, nullptr), 111);
}

}  // namespace

namespace {

// ------------------------------------------------------------ bases and sides

TEST_F(BattleStepOpsTest, BasesOutsideTheWorldLoseTheirFlagAndTheOthersSyncTheirAiRecords) {
  BattleRouteMap map(battle_.get());
  map.Base(0, 3, 3, 0, 1, {7, 8}).Base(1, 5, 5, 0, 0, {9});
  battle_->bases[0].baseFlags = battle_->bases[1].baseFlags = 0x3u;
  // A negative z puts base 1 outside the world. Of its flags 0x3 only bit 0x2 is taken away, and
  // bit 0x1 stays.
  battle_->bases[1].position[2] = -1.0f;
  // The AI record of base 1 gets a node and an owner that differ from the battle record, to show
  // whether it is overwritten. The flags have to be cleared first: the sync leaves bases outside
  // the world alone, so 44 and owner 1 survive, while base 0 takes its first node, 7, and its
  // owner.
  sim_->bases[1].node = 44;
  sim_->bases[1].owner = 1;
  ClearOutOfWorldBases(battle_.get());
  SyncBaseAiRecords(battle_.get());
  EXPECT_EQ(battle_->bases[0].baseFlags, 0x3u);
  EXPECT_EQ(battle_->bases[1].baseFlags, 0x1u);
  EXPECT_EQ(sim_->bases[0].node, 7);
  EXPECT_EQ(sim_->bases[0].owner, 1);
  EXPECT_EQ(sim_->bases[1].node, 44);
  EXPECT_EQ(sim_->bases[1].owner, 1);
  ClearOutOfWorldBases(nullptr);
  SyncBaseAiRecords(nullptr);
}

TEST_F(BattleStepOpsTest, StratagemTotalsAddTheRowsOfTheSetupArmiesSlotsWithinTheirBounds) {
  ASSERT_TRUE(AllocateStratagemEffectTable());
  StratagemEffectTable* table = GetStratagemEffectTable();
  // Row 5 adds 1 to 21 across the levels, row 6 adds a large amount and row 111 takes 100 away.
  // Together they show that each level is summed on its own and in the order of the slots.
  for (int32_t i = 0; i < kSideStratagemLevels; ++i) {
    GetStratagemEffectRecord(table, 5)->values21[i] = static_cast<int16_t>(i + 1);
    GetStratagemEffectRecord(table, 6)->values21[i] = 20000;
    GetStratagemEffectRecord(table, 111)->values21[i] = -100;
  }
  Army(3, 1, 1, 0.0f, 0.0f);
  Army(100, 1, 1, 0.0f, 0.0f);  // not a set-up army
  Army(4, 0, 1, 0.0f, 0.0f);    // the other side
  const int16_t slots3[6] = {5, 6, 6, -1, 111, 112};
  for (int32_t s = 0; s < 6; ++s) {
    battle_->sideSetup[3].itemSlots[s] = slots3[s];
    battle_->sideSetup[4].itemSlots[s] = 5;
  }
  battle_->sides[1].stratagemLevels[0] = 7;
  SumSideStratagemTotals(1);
  // 7 + 1 + 20,000 + 20,000 is held at 30,000 before row 111 lowers it;
  // row 112 is past the rows and the empty slot adds nothing.
  EXPECT_EQ(battle_->sides[1].stratagemLevels[0], 30000 - 100);
  EXPECT_EQ(battle_->sides[1].stratagemLevels[20], 30000 - 100);
  // Without the two large rows the bound isn't reached and the plain sum shows: 0 + 1 - 100 = -99.
  // The level is set to 0 first because the totals are added to what is already there.
  battle_->sideSetup[3].itemSlots[1] = battle_->sideSetup[3].itemSlots[2] = -1;
  battle_->sides[1].stratagemLevels[0] = 0;
  SumSideStratagemTotals(1);
  EXPECT_EQ(battle_->sides[1].stratagemLevels[0], 1 - 100);
  EXPECT_EQ(battle_->sides[0].stratagemLevels[0], 0);
  SumSideStratagemTotals(2);
  ReleaseStratagemEffectTable();
}

TEST_F(BattleStepOpsTest, SideEntryPointsComeFromTheFlaggedBasesAndTheirNodes) {
  BattleRouteMap map(battle_.get());
  map.Node(30, 40, 40).Node(31, 41, 41);
  map.Base(2, 10, 10, 0, 1, {30}).Base(5, 20, 20, 0, 1, {30, 31}).Base(7, 30, 30, 0, 0, {30});
  battle_->bases[2].direction = 90.0f;
  battle_->bases[2].baseFlags = battle_->bases[5].baseFlags = kBaseFlagExposed;
  // The random generator is shared by the whole program, so its state is kept here and put back at
  // the end. In between, setting the same seed twice lets the test make the expected draw itself
  // and then compare the function's own.
  const uint32_t seed = GetRandomSeed();
  float point[4] = {};

  // Choice 0: base 2, one node only: 500 units along its facing, no draw.
  SetRandomSeed(77);
  EXPECT_EQ(PickSideEntryPoint(1, 0, point), 2);
  // Cell 10 is centred on 10,500, and a facing of 90 degrees points along x, so 500 units ahead is
  // x = 11,000 with z unchanged. The seed is compared afterwards because a needless draw would
  // shift later random results.
  EXPECT_FLOAT_EQ(point[0], 10500.0f + 500.0f);
  EXPECT_NEAR(point[2], 10500.0f, 0.01f);
  EXPECT_EQ(GetRandomSeed(), 77u);

  // Choice 1: base 5 and one draw among its two nodes.
  SetRandomSeed(77);
  const uint32_t node = RandomInt(2);
  SetRandomSeed(77);
  EXPECT_EQ(PickSideEntryPoint(1, 1, point), 5);
  // The draw picks between two places. A 1 is the base's second node, number 31 in cell 41, with x
  // = 41,500. A 0 leaves x at the 20,500 of the base itself.
  EXPECT_FLOAT_EQ(point[0], node == 1 ? 41500.0f : 20500.0f);
  EXPECT_FLOAT_EQ(point[3], 1.0f);

  // Choice 2: a draw among the flagged bases first.
  SetRandomSeed(91);
  const int32_t expected = RandomInt(2) == 0 ? 2 : 5;
  SetRandomSeed(91);
  EXPECT_EQ(PickSideEntryPoint(1, 2, point), expected);

  // No flagged base: one the side owns.
  EXPECT_EQ(PickSideEntryPoint(0, 0, point), 7);
  point[0] = -3.0f;
  EXPECT_EQ(PickSideEntryPoint(2, 0, point), kBattleNoBase);
  battle_->bases[7].owner = 1;
  // Bases 2 and 5 keep their flags but no longer belong to side 1, so the flag alone doesn't
  // qualify a base. The point still holds the -3 set above: when no base is found it isn't
  // written.
  battle_->bases[2].owner = battle_->bases[5].owner = battle_->bases[7].owner = 2;
  EXPECT_EQ(PickSideEntryPoint(1, 0, point), kBattleNoBase);
  EXPECT_FLOAT_EQ(point[0], -3.0f);
  EXPECT_EQ(PickSideEntryPoint(1, 0, nullptr), kBattleNoBase);
  SetRandomSeed(seed);
}

TEST(BattlePositionBoundsTest, BoundsOfTheTwoPointsTurnWithTheRecord) {
  struct Case {
    float angle;
    float min[3];
    float max[3];
  };
  // The rows fit two points at (-500, 0) and (500, 300) from the position. A quarter turn swaps
  // their axes, so z now spans the 1,000 units, and a half turn puts the 300 on the lower side of
  // z. Low and high must be sorted after turning. The height isn't touched, and the tolerance
  // covers the rounding of the angles.
  const Case cases[] = {
      {0.0f, {500.0f, 7.0f, 2000.0f}, {1500.0f, 7.0f, 2300.0f}},
      {1.5707964f, {1000.0f, 7.0f, 1500.0f}, {1300.0f, 7.0f, 2500.0f}},
      {3.1415927f, {500.0f, 7.0f, 1700.0f}, {1500.0f, 7.0f, 2000.0f}},
  };
  const float position[4] = {1000.0f, 7.0f, 2000.0f, 1.0f};
  for (const Case& c : cases) {
    float low[3];
    float high[3];
    PositionBounds(position, c.angle, low, high);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(low[i], c.min[i], 0.05f) << c.angle << " " << i;
      EXPECT_NEAR(high[i], c.max[i], 0.05f) << c.angle << " " << i;
    }
  }
}

// ------------------------------------------------------------------ lines

TEST_F(BattleStepOpsTest, StandardLinesWaitWhileRunTimeEventsAreHeld) {
  EXPECT_FALSE(PostStandardLine(0, 0));  // no event system
  ASSERT_NE(AllocBattleEventSystem(), nullptr);
  BattleEventSystem* system = GetBattleEventSystem();
  ASSERT_NE(system->script, nullptr);
  // The flag word is kept and put back, so that the two last refusals, kinds 4 and -1, come from
  // the kind being out of range and not from events being held.
  const uint32_t flags = system->script->flagWord;
  system->script->flagWord |= kEventFlagSkipLowScriptEvents;
  for (int32_t kind = 0; kind < 4; ++kind) EXPECT_FALSE(PostStandardLine(0, kind)) << kind;
  system->script->flagWord = flags;
  EXPECT_FALSE(PostStandardLine(0, 4));
  EXPECT_FALSE(PostStandardLine(0, -1));
  ReleaseBattleEventSystem();
}

TEST_F(BattleStepOpsTest, StandardLinesPostTheirLineOfTheArmysOfficer) {
  ASSERT_NE(AllocBattleEventSystem(), nullptr);
  BattleEventSystem* system = GetBattleEventSystem();
  BattleArmyRecord& army = Army(5, 1, 1, 0.0f, 0.0f);
  army.masterRow = 300;
  army.officer = 300;
  constexpr int32_t kSituationLine = 50002;
  struct Case {
    int32_t kind;
    int32_t line;
  };
  const Case cases[] = {{0, 29}, {2, 30}, {3, 32}};
  for (const Case& c : cases) {
    ASSERT_TRUE(PostStandardLine(5, c.kind)) << c.kind;
    const std::vector<std::vector<int32_t>> posted = QueuedEventCommands(system, kStandardLineEventId);
    // Commands are matched as a run of words within the newest event, so what the event holds
    // before or after them doesn't matter here. The expected run is the line command, the line
    // number, side 1 and the officer's row 300.
    ASSERT_FALSE(posted.empty());
    // The line command of the army's officer (side 1, row 300), no army
    // entry before it.
    const std::vector<int32_t>& words = posted.back();
    const std::vector<int32_t> line = {kSituationLine, c.line, 1, 300};
    EXPECT_NE(std::search(words.begin(), words.end(), line.begin(), line.end()), words.end()) << c.kind;
  }
  EXPECT_TRUE(PostStandardLine(5, 1));
  ReleaseBattleEventSystem();
}

// ------------------------------------------------- reinforcements and relief

class BattleReliefTest : public BattleStepOpsTest {
 protected:
  // The relief step reads the battle kind from the set-up singleton and posts into the event
  // system, so both must exist before a test runs it. Kind 0 is one that has relief. The request
  // word belongs to the game-mode state and is cleared before and after, so a wave flag can't pass
  // from one test to the next.
  void SetUp() override {
    BattleStepOpsTest::SetUp();
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
    GetBattleSetup()->params.battleType = 0;
    ASSERT_NE(AllocBattleEventSystem(), nullptr);
    GetGameModeState()->setRequestA.store(0);
  }
  void TearDown() override {
    ReleaseBattleEventSystem();
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    GetGameModeState()->setRequestA.store(0);
    BattleStepOpsTest::TearDown();
  }
  // Army `army` of side `side` waiting to be called (first flag 0x1).
  void Waiting(int32_t army, int32_t side) {
    Army(army, side, 1, 0.0f, 0.0f).flags = 0x1u;
    battle_->armies[army].masterRow = 300;
  }
  // The armies the army events queued release, in order.
  std::vector<int32_t> Released() const {
    // The queued events are scanned for the release command followed by a valid army number. They
    // aren't taken out of the queue, so the list grows over a test: a later check contains the
    // earlier releases as well, unless the event system is made anew.
    constexpr int32_t kReleaseArmy = 390;
    std::vector<int32_t> armies;
    for (const std::vector<int32_t>& words : QueuedEventCommands(GetBattleEventSystem(), kArmyEventId)) {
      for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == kReleaseArmy && words[i + 1] >= 0 && words[i + 1] < kBattleArmies) armies.push_back(words[i + 1]);
      }
    }
    return armies;
  }
};

TEST_F(BattleReliefTest, ReliefCountersClimbOnlyInBattlesThatHaveRelief) {
  struct Case {
    int32_t battleKind;
    bool setup;
    int32_t counter;
  };
  // A step adds 3, so the second side goes from 59 to 62 and isn't cut to 60. Kinds 11 and 255
  // have no relief, and neither has a battle without its set-up; there both counters must stay as
  // they were.
  const Case cases[] = {{0, true, 3}, {11, true, 0}, {255, true, 0}, {0, false, 0}};
  for (const Case& c : cases) {
    battle_->sides[0].reliefCounter = 0;
    battle_->sides[1].reliefCounter = 59;
    if (c.setup) {
      if (GetBattleSetup() == nullptr) {
        ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
      }
      GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.battleKind);
    } else {
      ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    }
    StepSideRelief();
    EXPECT_EQ(battle_->sides[0].reliefCounter, c.counter) << c.battleKind;
    // A counter is not raised past the top once it stands at 60 or more.
    EXPECT_EQ(battle_->sides[1].reliefCounter, c.counter == 0 ? 59 : 62) << c.battleKind;
  }
}

// Only one side is served in a call, but the counters of both sides are emptied. Side 0, which was
// just as full, has to fill up again before its own relief armies can come.
TEST_F(BattleReliefTest, AFullSideCallsItsWaitingReliefArmiesAndClearsBothCounters) {
  Waiting(9, 0);
  Waiting(10, 0);
  Waiting(29, 1);
  battle_->sides[0].reliefCounter = kReliefCounterFull;
  battle_->sides[1].reliefCounter = kReliefCounterFull;
  players_->players[0].side = 1;  // the players' side is looked at first
  StepSideRelief();
  EXPECT_EQ(Released(), (std::vector<int32_t>{29}));
  EXPECT_EQ(battle_->sides[0].reliefCounter, 0);
  EXPECT_EQ(battle_->sides[1].reliefCounter, 0);
  // Next time round side 0 is the players': both its relief armies come.
  ReleaseBattleEventSystem();
  ASSERT_NE(AllocBattleEventSystem(), nullptr);
  players_->players[0].side = 0;
  battle_->sides[0].reliefCounter = kReliefCounterFull;
  StepSideRelief();
  EXPECT_EQ(Released(), (std::vector<int32_t>{9, 10}));
  EXPECT_EQ(battle_->sides[0].reliefCounter, 0);
}

TEST_F(BattleReliefTest, ReliefWaitsForTheClockAndForHeldEvents) {
  Waiting(9, 0);
  battle_->sides[0].reliefCounter = kReliefCounterFull;
  // Parameter 72 (the first wait, 30 seconds here) plus a minute per level
  // band.
  ai_->tuningParameter = [](int32_t entry, int32_t* out) {
    *out = entry == kReliefWaitParameter ? 30000 : 0;
    return true;
  };
  battle_->requestSetup.levelBands[0] = 1;
  // The wait is 30 seconds plus 60 for level band 1, so 90 seconds or 90 * 60 frames. One second
  // less is too early, and the frame itself is enough.
  GetGameModeState()->frameCounter.store(89 * 60);
  StepSideRelief();
  EXPECT_TRUE(Released().empty());
  EXPECT_FALSE(SideReliefWaitPassed(0));
  GetGameModeState()->frameCounter.store(90 * 60);
  EXPECT_TRUE(SideReliefWaitPassed(0));
  GetBattleEventSystem()->script->flagWord |= kEventFlagSkipLowScriptEvents;
  StepSideRelief();
  EXPECT_TRUE(Released().empty());
  // Held events only delay the relief. The counter stays full, neither spent nor raised further,
  // so the armies come with the first step after the hold ends.
  EXPECT_EQ(battle_->sides[0].reliefCounter, kReliefCounterFull);
  GetBattleEventSystem()->script->flagWord &= ~kEventFlagSkipLowScriptEvents;
  StepSideRelief();
  EXPECT_EQ(Released(), (std::vector<int32_t>{9}));
}

TEST_F(BattleReliefTest, WithoutReliefArmiesTheSideWithFewerArmiesCallsAWave) {
  // Side 0: two armies in play (value 2 x 2 + 1 for the players' side);
  // side 1: three (value 6). Both counters full: side 0 is tried first.
  for (int32_t army : {0, 1}) Army(army, 0, 1, 0.0f, 0.0f);
  for (int32_t army : {21, 22, 23}) Army(army, 1, 1, 0.0f, 0.0f);
  Waiting(12, 0);
  Waiting(13, 0);
  Waiting(31, 1);
  battle_->sides[0].reliefCounter = kReliefCounterFull;
  battle_->sides[1].reliefCounter = kReliefCounterFull;
  // Armies 12 and 13 aren't among the relief armies, so the relief step has nobody to call and
  // goes over to the wave. The side with the lower value is served: 5 against 6. It releases its
  // first waiting army only, and unlike relief it empties just its own counter.
  StepSideRelief();
  EXPECT_EQ(Released(), (std::vector<int32_t>{12}));
  EXPECT_EQ(battle_->sides[0].reliefCounter, 0);
  EXPECT_EQ(battle_->sides[1].reliefCounter, kReliefCounterFull);
  EXPECT_NE(GetGameModeState()->setRequestA.load() & kReinforcementWaveFlag, 0u);
  // Side 0's counter is empty now: side 1 calls its wave.
  EXPECT_TRUE(StepReinforcements());
  EXPECT_EQ(Released(), (std::vector<int32_t>{12, 31}));
  // No side ready: nothing.
  EXPECT_FALSE(StepReinforcements());
}

TEST_F(BattleReliefTest, ArmiesStillToComeKeepASideFromCallingAWave) {
  // Ten armies still to come on side 1 (value 20): no wave, whatever the
  // counter. In play, fallen without a follow-up, waiting outside the wave
  // range all count; a fallen army with a follow-up does not.
  for (int32_t army = 21; army < 29; ++army) Army(army, 1, 1, 0.0f, 0.0f);
  Army(29, 1, 1, 0.0f, 0.0f).flags = 0x4u;
  Waiting(30, 1);
  Waiting(31, 1);
  battle_->sides[1].reliefCounter = kReliefCounterFull;
  players_->players[0].side = 0;
  // 29 and 30 are relief armies too: keep the relief step out of it.
  EXPECT_FALSE(StepReinforcements());
  battle_->sideSetup[29].followUp = 5;
  EXPECT_TRUE(StepReinforcements());
  EXPECT_EQ(Released(), (std::vector<int32_t>{31}));
  EXPECT_FALSE(CallReinforcementWave(2));
  EXPECT_FALSE(CallReinforcementWave(0));  // side 0 has no army waiting
}

TEST_F(BattleReliefTest, SideEventsForManyHeldBasesOfAState) {
  // The list is static because the hook is a plain function pointer and its lambda can't capture a
  // local. It therefore outlives the test and has to be emptied at the start.
  static std::vector<std::vector<int32_t>> raised;
  raised.clear();
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene;
  scene->raiseSideEvent = [](int32_t kind, int32_t side, int32_t event, int32_t value) {
    raised.push_back({kind, side, event, value});
  };
  // Under index 0 a count of 5 raises event 3, and under index 2 a count of 7 raises event 5.
  // Neither count under index 1 raises anything, not even the 9 of side 1, so that index isn't one
  // that triggers an event.
  battle_->sides[0].baseKindCounts[0] = 5;
  battle_->sides[0].baseKindCounts[1] = 4;
  battle_->sides[0].baseKindCounts[2] = 7;
  battle_->sides[1].baseKindCounts[1] = 9;
  StepSides(battle_.get());
  EXPECT_EQ(raised, (std::vector<std::vector<int32_t>>{{1, 0, 3, 1}, {1, 0, 5, 1}}));
  StepSides(nullptr);
  EXPECT_EQ(raised.size(), 2u);
}

TEST_F(BattleStepOpsTest, UnitGroupsAreSteppedOncePerUnitInPlay) {
  static std::vector<int32_t> stepped;
  stepped.clear();
  StepUnitGroups(battle_.get());  // no group step installed: nothing runs
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene;
  scene->stepGroup = [](int32_t group) { stepped.push_back(group); };
  // All units are first made unused and put on no side, so only the units in the table can cause a
  // step.
  for (BattleUnitRecord& unit : battle_->units) {
    unit.index = kBattleNoUnit;
    unit.side = 2;
  }
  struct Case {
    int32_t unit, side, group;
    uint8_t flags;
    int32_t detached;
    bool inUse;
  };
  const Case cases[] = {
      {0, 0, 7, 0, 0, true},         // stepped
      {1, 1, 7, 0, 0, true},         // the same group again, for its second unit
      {2, 2, 8, 0, 0, true},         // on no side
      {3, 0, 9, kUnitFlagDefeated, 0, true},
      {4, 1, 10, 0, 1, true},        // not counted with its group
      {5, 0, 11, 0, 0, false},       // record not in use
      {6, 0, kBattleGroups, 0, 0, true},  // names no group
      {149, 1, 599, kUnitFlagHeld, 0, true},  // other flags do not matter
  };
  for (const Case& c : cases) {
    BattleUnitRecord& unit = battle_->units[c.unit];
    unit.index = c.inUse ? c.unit : kBattleNoUnit;
    unit.side = c.side;
    unit.group = c.group;
    unit.flags = c.flags;
    unit.detached = c.detached;
  }
  // The groups are stepped in the order of the units, and group 7 twice since two of its units are
  // in play. Nothing removes the repetition, so whatever a group step does happens once for each
  // unit and not once a frame.
  StepUnitGroups(battle_.get());
  EXPECT_EQ(stepped, (std::vector<int32_t>{7, 7, 599}));
  StepUnitGroups(nullptr);
  EXPECT_EQ(stepped.size(), 3u);
}

// ---------------------------------------------------------- armies and groups

TEST_F(BattleStepOpsTest, WaitingEntryArmyIsAFallenSetupArmyWithoutFollowUp) {
  Army(3, 0, 1, 0.0f, 0.0f);
  Army(4, 0, 1, 0.0f, 0.0f).flags = 0x4u;
  // The argument is an army, and the search covers its side: army 3 is itself in play, and the
  // answer comes from the fallen army 4. A follow-up or flag 0x10000 each take that army out
  // again.
  EXPECT_TRUE(SideHasWaitingEntryArmy(3));
  battle_->sideSetup[4].followUp = 7;
  EXPECT_FALSE(SideHasWaitingEntryArmy(3));
  battle_->sideSetup[4].followUp = 0;
  battle_->armies[4].flags |= 0x10000u;
  EXPECT_FALSE(SideHasWaitingEntryArmy(3));
  battle_->armies[4].flags = 0x4u;
  EXPECT_FALSE(SideHasWaitingEntryArmy(250));
  Army(50, 1, 1, 0.0f, 0.0f).flags = 0x4u;  // not a set-up army
  EXPECT_FALSE(SideHasWaitingEntryArmy(50));
}

TEST_F(BattleStepOpsTest, SideArmyListsAreWalkedByMaskSkippingArmiesOutOfPlay) {
  static std::vector<int32_t> seen;
  seen.clear();
  Army(1, 0, 1, 0.0f, 0.0f);
  Army(2, 0, 1, 0.0f, 0.0f).flags = 0x2u;
  Army(3, 0, 1, 0.0f, 0.0f);
  battle_->sides[0].specialArmies.Add(105);
  Army(105, 0, 1, 0.0f, 0.0f);
  // The helper lists each army it makes among the regular ones. Army 105 is removed there so that
  // it can only be visited through the special list.
  battle_->sides[0].regularArmies.Remove(105);
  battle_->sides[0].secondArmies.Add(140);
  battle_->sides[0].regularArmies.Add(250);  // an entry naming no army
  const auto visit = [](int32_t army, int32_t value) { seen.push_back(army * 10 + value); };
  WalkSideArmyLists(0, visit, 7, kWalkRegularList | kWalkSpecialList | kWalkSecondList | 0x4u);
  // Each visit is kept as army * 10 + value, so army 105 with 7 becomes 1057. The regular list
  // comes first, then the special and the second one. Army 2 is out of play, the entry 250 names
  // no army, and the extra mask bit 0x4 adds no visit.
  EXPECT_EQ(seen, (std::vector<int32_t>{17, 37, 1057, 1407}));
  seen.clear();
  WalkSideArmyLists(0, visit, 1, kWalkSpecialList);
  EXPECT_EQ(seen, (std::vector<int32_t>{1051}));
  seen.clear();
  WalkSideArmyLists(2, visit, 1, 0xFFFFFFFFu);
  WalkSideArmyLists(0, nullptr, 1, 0xFFFFFFFFu);
  EXPECT_TRUE(seen.empty());
}

TEST_F(BattleStepOpsTest, ArmyHoldMarksTheCurrentGroupOfAnArmyInPlay) {
  Army(6, 0, 1, 0.0f, 0.0f);
  EXPECT_TRUE(SetArmyHold(6, true));
  EXPECT_NE(battle_->groups[6].flags & kGroupHeld, 0);
  EXPECT_TRUE(SetArmyHold(6, false));
  EXPECT_EQ(battle_->groups[6].flags & kGroupHeld, 0);
  battle_->armies[6].flags = 0x4u;
  EXPECT_FALSE(SetArmyHold(6, true));
  EXPECT_EQ(battle_->groups[6].flags & kGroupHeld, 0);
  EXPECT_FALSE(SetArmyHold(250, true));
}

TEST_F(BattleStepOpsTest, ArmyHoldHoldsTheLeaderUnitOnlyWhileItsSlotIsOccupiedAndBound) {
  struct Case {
    uint32_t occupied, bound;
    bool leaderHeld;
  };
  // The leader uses slot 0, so bit 0 must be set in both masks. In the last case slots 1 and 2 are
  // occupied and bound, which does nothing for the leader.
  for (const Case& c : {Case{0x1u, 0x1u, true}, Case{0x1u, 0x0u, false}, Case{0x0u, 0x1u, false},
                        Case{0x6u, 0x6u, false}}) {
    SCOPED_TRACE(testing::Message() << c.occupied << " " << c.bound);
    Army(6, 0, 1, 0.0f, 0.0f);
    BattleGroupRecord& group = battle_->groups[6];
    group.unit = 12;
    group.occupiedMask = c.occupied;
    group.boundMask = c.bound;
    battle_->units[12].flags = 0x10u;
    EXPECT_TRUE(SetArmyHold(6, true));
    EXPECT_EQ(battle_->units[12].flags, c.leaderHeld ? 0x12u : 0x10u);
    // The held bit is set by hand so that the release has something to clear. It is cleared under
    // the same condition as it is set: a leader whose slot isn't both occupied and bound keeps the
    // bit and ends at 0x12.
    battle_->units[12].flags |= kUnitFlagHeld;
    EXPECT_TRUE(SetArmyHold(6, false));
    EXPECT_EQ(battle_->units[12].flags, c.leaderHeld ? 0x10u : 0x12u);
  }
  // A leader slot naming no unit holds nothing and breaks nothing.
  battle_->groups[6].unit = 150;
  battle_->groups[6].occupiedMask = battle_->groups[6].boundMask = 0x1u;
  EXPECT_TRUE(SetArmyHold(6, true));
  EXPECT_NE(battle_->groups[6].flags & kGroupHeld, 0);
}

TEST_F(BattleStepOpsTest, BlockedGroupIsSkippedForTheNextGroupWithMembers) {
  BattleArmyRecord& army = Army(8, 0, 1, 100.0f, 100.0f);
  AddGroup(8, 20);
  AddGroup(8, 21);
  // The army's groups are 8, 20 and 21 at positions 0, 1 and 2. With the first two empty the
  // search has to pass over more than one group, ending at position 2, and the army takes over
  // that group's place on the map.
  battle_->groups[8].flags = kGroupEmpty;
  battle_->groups[20].flags = kGroupEmpty;
  battle_->groups[21].position[0] = 4000.0f;
  battle_->groups[21].position[2] = 5000.0f;
  EXPECT_FALSE(SkipBlockedGroup(8));  // without the army's flag 0x10
  army.flags = kArmySkipsBlockedGroups;
  ASSERT_TRUE(SkipBlockedGroup(8));
  EXPECT_EQ(army.groupPosition, 2);
  EXPECT_EQ(army.position[0], 4000.0f);
  EXPECT_EQ(army.position[2], 5000.0f);
  // The current group has members now: nothing moves.
  EXPECT_FALSE(SkipBlockedGroup(8));
  // With no group left that has members, the answer is false and the position stays at 2 instead
  // of wrapping or running off the list.
  battle_->groups[21].flags = kGroupEmpty;
  EXPECT_FALSE(SkipBlockedGroup(8));
  EXPECT_EQ(army.groupPosition, 2);
}

TEST_F(BattleStepOpsTest, GroupStrengthPermilleFollowsTheLeader) {
  struct Case {
    float strength, maximum;
    uint8_t flags;
    int32_t permille;
  };
  // Strength over maximum times 1,000: 50 of 200 gives 250. The result is cut and not rounded, so
  // 199.9 of 200 is 999, and it is held at 1,000. A maximum of zero gives 0 without dividing. A
  // fixed unit gives 999 even with no strength.
  const Case cases[] = {
      {50.0f, 200.0f, 0, 250}, {300.0f, 200.0f, 0, 1000}, {10.0f, 0.0f, 0, 0},
      {0.0f, 200.0f, 0, 0},    {199.9f, 200.0f, 0, 999},  {0.0f, 200.0f, kUnitFlagFixed, 999},
  };
  battle_->groups[30].unit = 12;
  for (const Case& c : cases) {
    battle_->units[12].strength = c.strength;
    battle_->units[12].maximumStrength = c.maximum;
    battle_->units[12].flags = c.flags;
    EXPECT_EQ(UpdateGroupStrengthPermille(30), c.permille) << c.strength;
    EXPECT_EQ(battle_->groups[30].leaderFactor, c.permille) << c.strength;
  }
  battle_->groups[30].unit = kBattleNoUnit;
  // For a group without a leader the answer and the stored value differ: 0 is returned but 999 is
  // kept in the group. Callers that read the stored factor see an almost full group.
  EXPECT_EQ(UpdateGroupStrengthPermille(30), 0);
  EXPECT_EQ(battle_->groups[30].leaderFactor, 999);
  EXPECT_EQ(UpdateGroupStrengthPermille(600), 0);
}

TEST_F(BattleStepOpsTest, RandomStrengthValueLiesBetweenTheSidesTroopsAndTheParameter) {
  Army(3, 0, 1, 0.0f, 0.0f);
  ai_->tuningParameter = [](int32_t entry, int32_t* out) {
    *out = entry == kStrengthValueParameter ? 2000000 : 0;  // S = 2,000
    return true;
  };
  struct Case {
    uint32_t troops;
    int32_t low, high;  // the value's range, high excluded unless equal
  };
  // In the first two rows the low end is a hundredth of the troops: 100,000 gives 1,000 and
  // 149,900 gives 1,499. A draw only takes place if there is room between the two ends; otherwise
  // the value is fixed, and the check asks for exact equality.
  const Case cases[] = {
      {100000, 1000, 1500},  // low 1,000, high 1,500: drawn
      {149900, 1499, 1499},  // high - low = 1: low
      {160000, 1500, 1500},  // high - low = 0: low
      {300000, 1500, 1500},  // low 2,000 above high: high
  };
  for (const Case& c : cases) {
    battle_->sides[0].troops = c.troops;
    // The value is drawn, so a single call could lie within the range by luck. Twenty calls make a
    // wrong bound more likely to show.
    for (int32_t i = 0; i < 20; ++i) {
      const int32_t value = RandomStrengthValue(3);
      EXPECT_GE(value, c.low) << c.troops;
      if (c.low == c.high) {
        EXPECT_EQ(value, c.low) << c.troops;
      } else {
        EXPECT_LT(value, c.high) << c.troops;
      }
    }
  }
  // The draw comes from the shared generator: the same state, the same value.
  battle_->sides[0].troops = 100000;
  const uint32_t state = GetRandomSeed();
  const int32_t first = RandomStrengthValue(3);
  SetRandomSeed(state);
  EXPECT_EQ(RandomStrengthValue(3), first);
  EXPECT_EQ(RandomStrengthValue(250), 0);
}

TEST_F(BattleStepOpsTest, PlayerRetryRestoresTheUnitAndPaysFromThePool) {
  players_->players[0].unit = 5;
  players_->players[0].army = 2;
  Army(2, 0, 1, 0.0f, 0.0f);
  battle_->units[5].strength = 10.0f;
  battle_->units[5].maximumStrength = 400.0f;
  ai_->tuningParameter = [](int32_t entry, int32_t* out) {
    *out = entry == kRetryCostParameter ? 30000 : 0;
    return true;
  };
  struct Case {
    int32_t pool, poolMax, after;
  };
  // The cost of 30,000 thousandths is 30. From 100 that leaves 70, from 20 it stops at 0 instead
  // of going negative, and from 500 the remaining 470 is cut to the maximum of 200. The retry is
  // granted even when the pool can't cover the cost.
  const Case cases[] = {{100, 200, 70}, {20, 200, 0}, {500, 200, 200}};
  for (const Case& c : cases) {
    battle_->sideSetup[2].pool = c.pool;
    battle_->sideSetup[2].poolMax = c.poolMax;
    ASSERT_EQ(RestorePlayerUnitForRetry(0), kRetryAnswer);
    EXPECT_EQ(battle_->sideSetup[2].pool, c.after) << c.pool;
  }
  EXPECT_EQ(battle_->units[5].strength, 400.0f);
  EXPECT_EQ(battle_->sideSetup[2].followUp, -1);
  EXPECT_EQ(battle_->armies[2].followUp, -1);
  EXPECT_NE(players_->players[0].flagWord & kPlayerRetried, 0);
  players_->players[1].unit = kBattleNoUnit;
  EXPECT_FALSE(RestorePlayerUnit(1));
  EXPECT_EQ(RestorePlayerUnitForRetry(2), 0);
}

TEST_F(BattleStepOpsTest, SlotProgressRunsFromItsLastUseToItsReadyFrame) {
  struct Case {
    int32_t use, ready;
    uint32_t now;
    int32_t progress;
  };
  // Progress is the part of the way from last use to ready frame, in whole percent: at frame 900
  // it is 300 of 600, so 50, and at 1,199 it is 99 because the fraction is dropped. Anything that
  // isn't a running wait answers 100, and so do army 42 and slot 6, the first numbers out of
  // range.
  const Case cases[] = {
      {0, 600, 300, 100},     // never used
      {600, 600, 300, 100},   // ready at once
      {600, 1200, 900, 50},   {600, 1200, 600, 0}, {600, 1200, 1199, 99},
      {600, 1200, 1300, 100}, // past its ready frame
      {600, 1200, 500, 100},  // before its use: out of range
      {600, -1, 900, 100},    // never again
  };
  for (const Case& c : cases) {
    battle_->sideSetup[7].itemStates[2].useFrame = c.use;
    battle_->sideSetup[7].itemStates[2].readyFrame = c.ready;
    GetGameModeState()->frameCounter.store(c.now);
    EXPECT_EQ(BaseCaptureProgress(7, 2), c.progress) << c.use << " " << c.ready << " " << c.now;
  }
  EXPECT_EQ(BaseCaptureProgress(42, 2), 100);
  EXPECT_EQ(BaseCaptureProgress(7, 6), 100);
  EXPECT_EQ(BaseCaptureProgress(-1, 0), 100);
}

TEST_F(BattleStepOpsTest, SideArmiesGetThePositionAndValue) {
  static std::vector<int32_t> seen;
  seen.clear();
  Army(4, 1, 1, 0.0f, 0.0f);
  Army(6, 1, 1, 0.0f, 0.0f).flags = 0x4u;  // out of play still counts
  battle_->sides[1].regularArmies.Add(250);
  const float point[4] = {3.0f, 0.0f, 5.0f, 1.0f};
  WalkSideArmies(1, point, 9, [](int32_t army, const float position[4], int32_t value) {
    seen.push_back(army * 100 + static_cast<int32_t>(position[2]) * 10 + value);
  });
  // Each visit is packed as army * 100 + z * 10 + value, so army 4 with z = 5 and value 9 becomes
  // 459. That proves that the point and the value both arrive. Army 6 is included although it is
  // out of play, so this walk filters less than the one by list mask.
  EXPECT_EQ(seen, (std::vector<int32_t>{459, 659}));
  WalkSideArmies(1, point, 9, nullptr);
  WalkSideArmies(2, point, 9, [](int32_t, const float*, int32_t) { seen.push_back(-1); });
  EXPECT_EQ(seen.size(), 2u);
}

// ---------------------------------------------------------- stratagem casts

TEST_F(BattleStepOpsTest, PlayerCastsFromItsUnitAtAPointOrWhereItsActorStands) {
  // The first three refusals and casts build up what is needed one piece at a time: first no unit,
  // then a unit but no board, and with both the cast works. The answer is the number of the record
  // used, 0 and then 1.
  EXPECT_EQ(CreatePlayerStratagemInstance(0, 40, nullptr), -1);  // no unit
  Army(2, 0, 1, 0.0f, 0.0f);
  battle_->units[5].group = 2;
  players_->players[0].unit = 5;
  EXPECT_EQ(CreatePlayerStratagemInstance(0, 40, nullptr), -1);  // no board
  StratagemBoard* board = AllocStratagemBoard();
  ASSERT_NE(board, nullptr);
  const float point[4] = {100.0f, 5.0f, 200.0f, 1.0f};
  ASSERT_EQ(CreatePlayerStratagemInstance(0, 40, point), 0);
  EXPECT_EQ(board->records[0].caster, 2);
  EXPECT_EQ(board->records[0].unit, 5);
  EXPECT_EQ(board->records[0].point.z, 200.0f);
  // No actor: the zero point.
  ASSERT_EQ(CreatePlayerStratagemInstance(0, 41, nullptr), 1);
  EXPECT_EQ(board->records[1].point.x, 0.0f);
  EXPECT_EQ(board->records[1].point.w, 1.0f);
  // Player 1 takes no part.
  players_->players[1].unit = 5;
  EXPECT_EQ(CreatePlayerStratagemInstance(1, 40, point), -1);
  EXPECT_EQ(CreatePlayerStratagemInstance(2, 40, point), -1);
  ReleaseStratagemBoard();
}

// ------------------------------------------------------------ announcements

TEST_F(BattleStepOpsTest, AnnouncementsByKindPostTheirTextTagsAndPing) {
  constexpr int32_t kCommonText = 50000;
  constexpr int32_t kPingCell = 70;
  EXPECT_FALSE(PostBattleAnnouncement(0));  // no event system
  ASSERT_NE(AllocBattleEventSystem(), nullptr);
  GetGameModeState()->situation.store(12);
  Army(1, 1, 1, 5500.0f, 7200.0f);
  players_->players[0].army = 1;
  players_->players[0].side = 1;
  BattleRouteMap(battle_.get()).Base(4, 3, 9, 1, 0, {2});
  battle_->sides[1].homeBase = 4;
  struct Case {
    int32_t kind;
    std::vector<int32_t> words;
  };
  // The text number is 64 plus the kind. Kinds 0 and 1 also carry the current situation, 12. Kinds
  // 6 and 7 put a ping before the text, given in cells: the main base's cell (3, 9), and for the
  // army at (5500, 7200) the cell (5, 7).
  const Case cases[] = {
      {0, {kCommonText, 64, 8, 10, 10, 12, 0, 0, 3, 3, 3}},
      {1, {kCommonText, 65, 8, 10, 10, 12, 0, 0, 3, 3, 3}},
      {2, {kCommonText, 66, 10, 10, 10, 0, 0, 0, 3, 3, 3}},
      {8, {kCommonText, 72, 10, 10, 10, 0, 0, 0, 3, 3, 3}},
      {9, {kCommonText, 73, 10, 10, 10, 0, 0, 0, 3, 3, 3}},
      {6, {kPingCell, 3, 9, kCommonText, 70, 0, 10, 10, 0, 0, 0, 3, 3, 3}},
      {7, {kPingCell, 5, 7, kCommonText, 71, 0, 10, 10, 0, 0, 0, 1, 3, 3}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(PostBattleAnnouncement(c.kind)) << c.kind;
    const std::vector<std::vector<int32_t>> posted = QueuedEventCommands(GetBattleEventSystem(), 0);
    ASSERT_FALSE(posted.empty());
    const std::vector<int32_t>& words = posted.back();
    EXPECT_NE(std::search(words.begin(), words.end(), c.words.begin(), c.words.end()), words.end()) << c.kind;
  }
  for (int32_t kind : {5, 10, -1}) EXPECT_FALSE(PostBattleAnnouncement(kind)) << kind;
  battle_->sides[1].homeBase = kBattleNoBase;
  // These four kinds need a place to ping. With it gone the whole announcement has to be dropped,
  // not posted without its ping.
  players_->players[0].army = kBattleNoArmy;
  // No key base (20 from construction), no main base, no army: nothing.
  for (int32_t kind : {3, 4, 6, 7}) EXPECT_FALSE(PostBattleAnnouncement(kind)) << kind;
  GetGameModeState()->situation.store(0);
  ReleaseBattleEventSystem();
}

TEST_F(BattleStepOpsTest, SceneKindAndKeyBaseAnnouncements) {
  constexpr int32_t kCommonText = 50000;
  constexpr int32_t kPingCell = 70;
  static int32_t sideByte = -1;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene;
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  ASSERT_NE(AllocBattleEventSystem(), nullptr);
  GameModeState* state = GetGameModeState();
  // The flag word is shared state of which the cases change a single bit, so it is kept whole and
  // written back at the end.
  const uint32_t flags = state->flagsA.load();
  players_->players[0].side = 1;
  BattleRouteMap(battle_.get()).Base(4, 3, 9, 1, 1, {2}).Base(11, 6, 2, 0, 0, {3});
  battle_->sides[1].homeBase = 4;
  battle_->keyBase = 11;
  // The scene kind's text: the odd kinds 1..9, then the two-player battle
  // fought from one side, else the plain text of kind 3.
  struct Case {
    int32_t battleKind;
    bool twoPlayers;
    int32_t sideByte;  // -2: no scene services' member
    int32_t text;
  };
  // The odd kinds are tested first: kind 9 gives 96 even in a two-player battle with a valid side
  // byte. Text 128 needs both the two-player flag and a side byte of 0 or 1; a byte of 2 or -1, or
  // no function to ask, falls back to 67.
  const Case cases[] = {
      {1, false, -1, 96}, {9, true, 0, 96},   {3, false, -2, 96},  {0, true, 0, 128}, {10, true, 1, 128},
      {11, true, 2, 67},  {12, true, -1, 67}, {2, false, 0, 67},   {4, true, -2, 67}, {255, false, 1, 67},
  };
  for (const Case& c : cases) {
    GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.battleKind);
    state->flagsA.store(c.twoPlayers ? (flags | kModeTwoPlayers) : (flags & ~kModeTwoPlayers));
    sideByte = c.sideByte;
    // The plus sign turns the lambda into a function pointer, so that both branches of the choice
    // have a common type. It reads the static variable, as a lambda with captures couldn't be
    // converted.
    scene->sceneSideByte = c.sideByte == -2 ? nullptr : +[] { return sideByte; };
    EXPECT_EQ(SceneKindAnnouncementText(), c.text) << c.battleKind << " " << c.sideByte;
    ASSERT_TRUE(PostBattleAnnouncement(3)) << c.battleKind;
    const std::vector<int32_t> expected = {kPingCell, 3, 9, kCommonText, c.text, 10, 10, 10, 0, 0, 0, 3, 3, 3};
    const std::vector<int32_t> words = QueuedEventCommands(GetBattleEventSystem(), 0).back();
    EXPECT_NE(std::search(words.begin(), words.end(), expected.begin(), expected.end()), words.end())
        << c.battleKind << " " << c.sideByte;
  }
  // Kind 4 at the key base, whoever holds it.
  ASSERT_TRUE(PostBattleAnnouncement(4));
  // The ping is at the key base's cell (6, 2). That base belongs to side 0 while the player is on
  // side 1, so ownership isn't looked at.
  const std::vector<int32_t> keyBase = {kPingCell, 6, 2, kCommonText, 68, 0, 10, 10, 0, 0, 0, 3, 3, 3};
  const std::vector<int32_t> words = QueuedEventCommands(GetBattleEventSystem(), 0).back();
  EXPECT_NE(std::search(words.begin(), words.end(), keyBase.begin(), keyBase.end()), words.end());
  for (const int32_t bad : {-1, kBattleBases, 250}) {
    battle_->keyBase = bad;
    EXPECT_FALSE(PostBattleAnnouncement(4)) << bad;
  }
  state->flagsA.store(flags);
  ReleaseBattleEventSystem();
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

// ---------------------------------------------------------- game-mode tests

TEST_F(BattleStepOpsTest, GameModeTests) {
  GameModeState* state = GetGameModeState();
  state->outcomeFlag.store(0);
  EXPECT_FALSE(IsModeOutcomeFlagSet());
  state->outcomeFlag.store(1);
  EXPECT_TRUE(IsModeOutcomeFlagSet());
  state->outcomeFlag.store(0);
  state->frameCounter.store(59);
  EXPECT_TRUE(IsBattleClockStarting());
  state->frameCounter.store(60);
  EXPECT_FALSE(IsBattleClockStarting());

  BattleRouteMap(battle_.get()).Base(2, 10, 10, 0, 0, {1});
  struct Case {
    int32_t mode;
    int32_t startSide;
    bool placed;
  };
  // Two things must come together: a situation that uses placed bases, such as 1, 12, 18 or 20,
  // and a base with a start side. Situation 3 fails although the base has one, and a start side of
  // -1 counts as none.
  const Case cases[] = {{1, 0, true},  {20, 1, true},  {12, 0, true}, {18, 1, true},
                        {3, 0, false}, {0, 0, false}, {4, -1, false}};
  for (const Case& c : cases) {
    state->situation.store(c.mode);
    battle_->bases[2].startSide = c.startSide;
    EXPECT_EQ(BattleModeHasPlacedBase(), c.placed) << c.mode;
  }
  // A base outside the world does not count.
  state->situation.store(1);
  battle_->bases[2].startSide = 0;
  battle_->bases[2].position[0] = 128000.0f;
  EXPECT_FALSE(BattleModeHasPlacedBase());
  state->situation.store(0);
}

TEST_F(BattleStepOpsTest, MaximumWordsRiseToTheClockStampedValueOnly) {
  GetGameModeState()->frameCounter.store(600);
  // The answer is the clock plus the value, 600 + 40 = 640, and the word keeps the largest such
  // sum so far. With -100 the sum is 500, which is returned even though the word stays at 640, so
  // the return value isn't always what is stored.
  EXPECT_EQ(SideMaxValue(1, 40), 640);
  EXPECT_EQ(battle_->sides[1].maximumWord, 640);
  // A smaller sum is answered but does not lower the word.
  EXPECT_EQ(SideMaxValue(1, -100), 500);
  EXPECT_EQ(battle_->sides[1].maximumWord, 640);
  EXPECT_EQ(battle_->sides[0].maximumWord, 0);
  EXPECT_EQ(ArmyMaxValue(17, 5), 605);
  EXPECT_EQ(battle_->armies[17].maximumWord, 605);
  // Out of range: the sum, nothing stored anywhere.
  EXPECT_EQ(SideMaxValue(2, 1), 601);
  EXPECT_EQ(ArmyMaxValue(250, 1), 601);
  EXPECT_EQ(ArmyMaxValue(-1, 1), 601);
  // The sum is held at the largest word rather than wrapping negative.
  EXPECT_EQ(ArmyMaxValue(17, INT32_MAX), INT32_MAX);
  EXPECT_EQ(battle_->armies[17].maximumWord, INT32_MAX);
  GetGameModeState()->frameCounter.store(0);
}

TEST(BattleFieldObjectTest, RateWearsDownOtherSidesByWholeUnitsAndAChance) {
  FieldObjectSettings settings;
  ConstructFieldObjectSettings(&settings);
  struct Case {
    int32_t type, objectSide, side;
    float rate;
    bool answer;
    int32_t wholeDrop;  // before the chance
    int32_t chance;     // of 6,000
    bool draws;
  };
  // In these rows the rate times 60 is split by 6,000 into whole units and a rest, and the rest is
  // the chance of one more. Rate 250 gives 15,000: two units and a chance of 3,000 in 6,000. Rate
  // 1 gives no whole unit and 60 in 6,000.
  const Case cases[] = {
      {4, 0, 1, 1.0f, true, 0, 60, true},       // 1% a frame
      {5, 1, 0, 250.0f, true, 2, 3000, true},   // 15,000 / 6,000
      {4, 1, 1, 100.0f, true, 0, 0, false},     // its own side: untouched
      {5, 0, 1, 200.0f, true, 2, 0, true},      // whole units: still one draw
      {4, 0, 1, -50.0f, true, 0, 0, true},      // a negative rate takes nothing
      {3, 0, 1, 100.0f, true, 0, 0, false},     // another type: untouched
      {-1, 0, 1, 100.0f, false, 0, 0, false},   // no object
  };
  for (const Case& c : cases) {
    if (c.type >= 0) settings.types[c.type].rates[0] = c.rate;
    SetRandomSeed(77);
    // The draw is made here with the same seed that the function will start from, so the test
    // knows beforehand whether the extra unit is lost and can compare the exact result.
    const int32_t draw = static_cast<int32_t>(RandomInt(6000));
    SetRandomSeed(77);
    int32_t values[3] = {10, 1000, 3};
    EXPECT_EQ(ApplyFieldObjectRate(&settings, c.type, c.objectSide, c.side, values), c.answer) << c.type;
    const int32_t drop = c.wholeDrop + (c.chance > 0 && draw < c.chance ? 1 : 0);
    EXPECT_EQ(values[1], 1000 - drop) << c.type << " " << c.rate;
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(values[2], 3);
    // The generator moves by one draw for every wearing object.
    SetRandomSeed(77);
    if (c.draws) (void)RandomInt(6000);
    // The next random number is compared with the one expected after one draw or none. This
    // catches a draw that is skipped when the rest is zero, which would leave the values right but
    // shift everything drawn later.
    const uint32_t expectedNext = RandomInt(1u << 30);
    SetRandomSeed(77);
    values[1] = 1000;
    (void)ApplyFieldObjectRate(&settings, c.type, c.objectSide, c.side, values);
    EXPECT_EQ(RandomInt(1u << 30), expectedNext) << c.type << " " << c.rate;
  }
  int32_t values[3] = {0, 0, 0};
  EXPECT_FALSE(ApplyFieldObjectRate(nullptr, 4, 0, 1, values));
  EXPECT_FALSE(ApplyFieldObjectRate(&settings, 4, 0, 1, nullptr));
}

TEST(BattleFieldObjectTest, EffectRaisesOwnSideLowersOthersAndCountsTypeSix) {
  FieldObjectSettings settings;
  ConstructFieldObjectSettings(&settings);
  struct Case {
    int32_t type, objectSide, side;
    bool exempt;
    float rate;
    bool answer;
    int32_t value, third;  // after, from {500, 12000, 7}
  };
  // The change is the rate times the second value over 6,000, so with 12,000 it is twice the rate:
  // 3 adds 6 and 5 takes 10. Type 6 adds its rate unscaled to the third value, 7 + 4 = 11.
  // Exemption shields from the lowering type 3 but doesn't stop type 1 from raising its own side.
  const Case cases[] = {
      {0, 0, 0, false, 3.0f, true, 506, 7},    // 3 x 12,000 / 6,000
      {1, 1, 1, true, 1.0f, true, 502, 7},     // exempt does not matter
      {1, 1, 0, false, 1.0f, true, 500, 7},    // another side: untouched
      {2, 0, 1, false, 5.0f, true, 490, 7},
      {3, 0, 1, true, 5.0f, true, 500, 7},     // exempt
      {3, 1, 1, false, 5.0f, true, 500, 7},    // its own side
      {6, 0, 1, false, 4.0f, true, 500, 11},
      {6, 0, 0, false, -4.0f, true, 500, 7},   // a negative rate adds nothing
      {5, 0, 1, false, 9.0f, true, 500, 7},    // other types: untouched
      {16, 0, 1, false, 0.0f, true, 500, 7},   // past the table
      {-1, 0, 0, false, 0.0f, false, 500, 7},  // no object
  };
  for (const Case& c : cases) {
    // Type 16 lies past the table, so it has no rate to set; writing one would go outside the
    // array. The function has to answer true for it and change nothing.
    if (c.type >= 0 && c.type < kFieldObjectTypes) settings.types[c.type].rates[0] = c.rate;
    int32_t values[3] = {500, 12000, 7};
    EXPECT_EQ(ApplyFieldObjectEffect(&settings, c.type, c.objectSide, values, c.side, c.exempt), c.answer) << c.type;
    EXPECT_EQ(values[0], c.value) << c.type << " " << c.side;
    EXPECT_EQ(values[1], 12000);
    EXPECT_EQ(values[2], c.third) << c.type;
  }
  // A huge rate saturates rather than wrapping the value around.
  settings.types[6].rates[0] = 1.0e20f;
  int32_t values[3] = {0, 0, 5};
  EXPECT_TRUE(ApplyFieldObjectEffect(&settings, 6, 0, values, 0, false));
  EXPECT_EQ(values[2], INT32_MAX);
  EXPECT_FALSE(ApplyFieldObjectEffect(nullptr, 0, 0, values, 0, false));
}

TEST_F(BattleStepOpsTest, TargetMarkIsClearedOnlyForFlaggedOfficerRowsAndTheWordLetGo) {
  ASSERT_TRUE(AllocateCharacterTable());
  constexpr int32_t kRow = 812;
  struct Case {
    const char* name;
    int32_t army;
    int32_t masterRow;
    uint32_t rowFlags;
    bool cleared;
  };
  const Case cases[] = {
      {"flagged row", 30, kRow, 0x80u, true},
      {"row with other flags", 30, kRow, 0x7Fu, false},
      {"no officer row", 30, -1, 0x80u, false},
      {"row past the table", 30, 2360, 0x80u, false},
      {"no army", 250, kRow, 0x80u, false},
      {"negative army", -1, kRow, 0x80u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetCharacterRecord(GetCharacterTable(), kRow)->flags = c.rowFlags;
    battle_->armies[30].masterRow = c.masterRow;
    // Flag 0x400 is the mark and 0x1 a neighbour that must survive. Clearing leaves 0x1, and a
    // refusal leaves the whole 0x401.
    battle_->armies[30].flagsB = 0x401u;
    int32_t word = c.army;
    EXPECT_EQ(ClearArmyTargetMark(&word), c.cleared);
    // The caller's word is let go in each case, even when the mark wasn't cleared or the word
    // named no army. Only the answer tells whether a mark was really taken away.
    EXPECT_EQ(word, 250);
    EXPECT_EQ(battle_->armies[30].flagsB, c.cleared ? 0x1u : 0x401u);
  }
  EXPECT_FALSE(ClearArmyTargetMark(nullptr));
  ReleaseCharacterTable();
}

}  // namespace
