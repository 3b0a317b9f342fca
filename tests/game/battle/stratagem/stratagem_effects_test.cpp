// The effect handlers of a firing stratagem: fire on bases, buffs and
// timers, orders to enemy armies, conversion, weather and objects, base
// and side timed values, the rout and the player's gauge.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/event/battle_notices.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/summon_pool.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/battle/stratagem/stratagem_activation.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/stratagem/stratagem_conditions.h"
#include "game/battle/stratagem/stratagem_effects.h"
#include "game/battle/stratagem/stratagem_runner.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/realm_player_record.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stratagem_fixture.h"

namespace {

using ScopedStratagemServices = ScopedServices<&GetStratagemServices, &InstallStratagemServices>;
using ScopedAiServices = ScopedServices<&GetBattleAiServices, &InstallBattleAiServices>;

std::vector<AiRequestRecord> g_fxRequests;
std::vector<int32_t> g_fxFireNotices;
int32_t g_fxTuning = 0;
int32_t g_fxGauge[3] = {0, 0, 0};  // value, maximum, blocked
int32_t g_fxObjectSide[2] = {-1, -1};
std::vector<int32_t> g_fxCalls;  // what the base services were asked
float g_fxWarp[3] = {0.0f, 0.0f, 0.0f};

class StratagemEffectsTest : public StratagemFixture {
 protected:
  // Summons through the battle data block's own pool and records, of a
  // one-group template living 10 s.
  void UseTheBattleSummonPool() {
    services_->allocSummonSlot = [] { return AllocSummonSlot(GetBattleDataBlock(), GetModeFrameCounter()); };
    services_->storeSummonRecord = [](const StratagemSummonRecord& summon) {
      const BattleSummonRecord record{summon.side, summon.value, summon.slot, summon.army, summon.lifetimeTicks, 0,
                                      {summon.point.x, summon.point.y, summon.point.z, summon.point.w}};
      StoreSummonRecord(GetBattleDataBlock(), record, GetModeFrameCounter());
    };
    services_->summonTemplate = [](int32_t, BattleOrderEntry* out) {
      *out = BattleOrderEntry{};
      out->side = 0;
      *OrderEntryWordAt(out, kOrderWordFirstGroup + 2) = -1;  // one group
      return true;
    };
    ai_->tuningParameter = [](int32_t entry, int32_t* out) {
      *out = entry == 21 ? 10000 : 0;  // a lifetime of 10 s
      return entry == 21;
    };
  }

  void SetUp() override {
    StratagemFixture::SetUp();
    g_fxRequests.clear();
    g_fxFireNotices.clear();
    g_fxTuning = 0;
    g_fxObjectSide[0] = g_fxObjectSide[1] = -1;
    g_fxCalls.clear();
    services_->storeAiRequest = [](const AiRequestRecord& request) {
      g_fxRequests.push_back(request);
      return true;
    };
    services_->placeFire = [](const float* point) { return static_cast<int32_t>(point[0] / 1000.0f); };
    services_->postFireNotice = [](int32_t code, int32_t a, int32_t b) { g_fxFireNotices = {code, a, b}; };
    services_->playerArmy = [](int32_t player) { return player == 1 ? int32_t{3} : int32_t{250}; };
    services_->playerStratagemGauge = [](int32_t player, int32_t* value, int32_t* maximum, bool* blocked) {
      if (player != 1) return false;
      *value = g_fxGauge[0];
      *maximum = g_fxGauge[1];
      *blocked = g_fxGauge[2] != 0;
      return true;
    };
    services_->setPlayerStratagemGauge = [](int32_t, int32_t value) { g_fxGauge[0] = value; };
    services_->changeBattleObjectSide = [](int32_t side, int32_t object) {
      g_fxObjectSide[0] = side;
      g_fxObjectSide[1] = object;
    };
    ai_->tuningParameter = [](int32_t, int32_t* out) {
      *out = g_fxTuning;
      return true;
    };
  }

  // Record 0 cast by `caster` (side `side`) with stratagem `id` at (x, z).
  ActiveStratagem& Cast(int32_t id, int32_t caster, int32_t side, float x = 0.0f, float z = 0.0f) {
    ActiveStratagem& record = board_.records[0];
    record.state = kStratagemNew;
    record.stratagem = id;
    record.caster = caster;
    record.side = side;
    record.itemSlot = 0;
    record.point = {x, 0.0f, z, 1.0f};
    return record;
  }
  // Runs entry 0 of record 0 through its kind's handler.
  bool Run(int32_t kind) {
    const StratagemEffectHandler handler = StratagemEffectHandlerOf(kind);
    EXPECT_NE(handler, nullptr) << kind;
    return handler != nullptr && handler(&board_, 0, 0);
  }
  // The texts of the messages queued for `id`.
  std::vector<int32_t> Texts(int32_t id) {
    std::vector<int32_t> texts;
    for (const auto& words : EventWords(id)) {
      for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == kNoticeCommandMessage) texts.push_back(words[i + 1]);
      }
    }
    return texts;
  }
  // Puts army `army`'s current group on route node `node` owned by base
  // `base`.
  void StandOnBase(int32_t army, int32_t group, int32_t node, int32_t base) {
    data_->armies[army].groupList[0] = group;
    data_->armies[army].groupCount = 1;
    data_->armies[army].groupPosition = 0;
    data_->groups[group].army = army;
    data_->groups[group].node = node;
    data_->routeNodes[node].base = static_cast<uint8_t>(base);
  }

  ScopedStratagemServices services_;
  ScopedAiServices ai_;
};

TEST_F(StratagemEffectsTest, EveryHandledKindHasItsHandlerAndOthersNone) {
  for (const int32_t kind : {4, 5, 11, 15, 19, 20, 22, 23, 24, 29, 31, 33, 34, 35, 37, 39, 40, 45, 46, 49, 51, 53, 55, 57,
                             58, 59, 60, 61, 65, 66, 67, 68}) {
    EXPECT_NE(StratagemEffectHandlerOf(kind), nullptr) << kind;
  }
  // Kind 10 is read by the strength bonus, never run; kind 42 has no rule
  // yet; the rest have no handler or are out of range.
  for (const int32_t kind : {-1, 0, 10, 42, 69, 70, 1000}) EXPECT_EQ(StratagemEffectHandlerOf(kind), nullptr) << kind;
}

TEST_F(StratagemEffectsTest, RowWithoutEffectsFiresNothingAndConcludes) {
  Row(9, 4, 30);  // a duration, but no effect leaves a timed one
  FieldArmy(2, 0, 1000.0f, 1000.0f);
  Cast(9, 2, 0);
  ExecuteStratagem(&board_, 0);
  EXPECT_EQ(board_.records[0].state, kStratagemCleared);
  EXPECT_TRUE(g_fxRequests.empty());
}

// Whether a fired stratagem holds for its duration: only when it lasts a
// second or more and one of its three entries, in any place, left a timed
// effect (kind 58 does, kind 55 does not, kind 42 has no handler). Without
// a handler that reports its own outcome, the general notice goes out in
// every case.
TEST_F(StratagemEffectsTest, FiringHoldsOnlyWhenADurationMeetsAnEntryThatTookHold) {
  struct Case {
    int16_t duration;
    int16_t kinds[3];
    bool holds;
  } const cases[] = {
      {10, {58, 0, 0}, true},   {10, {55, 42, 58}, true}, {10, {42, 58, 55}, true},
      {0, {58, 0, 0}, false},   {-3, {58, 0, 0}, false},  {10, {55, 42, 0}, false},
      {10, {0, 0, 0}, false},   {1, {58, 58, 58}, true},
  };
  FieldArmy(2, 0, 0.0f, 0.0f);
  Row(9, 58, 2);  // notice mode 2: always told
  SetNow(100);
  for (const Case& c : cases) {
    for (int32_t e = 0; e < 3; ++e) Effect(9, e, c.kinds[e]);
    Row(9, 4, c.duration);
    ClearBattleEventSystem(GetBattleEventSystem());
    Cast(9, 2, 0);
    ExecuteStratagem(&board_, 0);
    const ActiveStratagem& record = board_.records[0];
    EXPECT_EQ(record.state, c.holds ? kStratagemTimed : kStratagemCleared) << c.duration << " " << c.kinds[0];
    if (c.holds) {
      EXPECT_EQ(record.timer, c.duration * 60) << c.duration;
    }
    // The general notice (text 6); a concluded weather adds a weather
    // notice of its own under the same id.
    const std::vector<int32_t> texts = Texts(kStratagemNoticeEventId);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), 6), 1) << c.duration << " " << c.kinds[0];
    // A finished record is free again once the frame's step is over.
    board_.records[0].state = kStratagemCleared;
    StepStratagemInstances(&board_, 1);
    EXPECT_EQ(board_.records[0].state, kStratagemEmpty);
  }
}

TEST_F(StratagemEffectsTest, FireOnEveryEnemyBaseIsTimedAndPutOutAtTheEnd) {
  Row(9, 4, 2);
  Row(9, 46, 5);  // fire mode: every enemy base
  Effect(9, 0, 5);
  FieldArmy(2, 0, 1000.0f, 1000.0f);
  PlaceBase(3, 1, 3000.0f, 3000.0f);
  PlaceBase(7, 1, 7000.0f, 7000.0f);
  PlaceBase(8, 0, 8000.0f, 8000.0f);
  PlaceBase(9, 1, -1.0f, 7000.0f);  // outside the world
  Cast(9, 2, 0);
  ExecuteStratagem(&board_, 0);
  EXPECT_EQ(board_.records[0].state, kStratagemTimed);
  EXPECT_EQ(board_.records[0].fireApplied, 1);
  EXPECT_EQ(g_fxFireNotices, (std::vector<int32_t>{2, 2, 1}));
  EXPECT_EQ(board_.fireIds[3], 3);
  EXPECT_EQ(board_.fireIds[7], 7);
  EXPECT_EQ(board_.fireIds[8], -1);
  EXPECT_EQ(board_.fireIds[9], -1);
  EXPECT_EQ(data_->bases[7].fireEffect, 7);  // MarkBaseArea's own entry

  for (int32_t frame = 0; frame < 120; ++frame) StepStratagemInstances(&board_, 1);
  EXPECT_EQ(board_.records[0].state, kStratagemEmpty);
  EXPECT_EQ(board_.fireIds[3], -1);
  EXPECT_EQ(g_fxFireNotices, (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(StratagemEffectsTest, OneEffectEntryRunsThroughItsKindsHandler) {
  Row(9, 46, 5);
  Effect(9, 1, 5);  // the fire in entry 1, nothing in entries 0 and 2
  FieldArmy(2, 0, 1000.0f, 1000.0f);
  PlaceBase(3, 1, 3000.0f, 3000.0f);
  Cast(9, 2, 0);
  EXPECT_FALSE(RunStratagemEffect(&board_, 0, 0));
  EXPECT_EQ(board_.fireIds[3], -1);
  EXPECT_TRUE(RunStratagemEffect(&board_, 0, 1));
  EXPECT_EQ(board_.fireIds[3], 3);
  for (const int32_t entry : {-1, 2, 3}) EXPECT_FALSE(RunStratagemEffect(&board_, 0, entry)) << entry;
  // A record past the board or naming no row runs nothing.
  EXPECT_FALSE(RunStratagemEffect(&board_, 20, 1));
  board_.records[0].stratagem = -1;
  EXPECT_FALSE(RunStratagemEffect(&board_, 0, 1));
}

TEST_F(StratagemEffectsTest, FireOnOneBaseWithoutEnemyBaseLeavesTheBaseNone) {
  Row(9, 46, 0);
  Effect(9, 0, 5);
  FieldArmy(2, 0, 1000.0f, 1000.0f);
  PlaceBase(8, 0, 8000.0f, 8000.0f);
  Cast(9, 2, 0);
  EXPECT_TRUE(Run(5));
  EXPECT_EQ(board_.records[0].base, kBattleNoBase);
  EXPECT_EQ(data_->bases[8].fireEffect, -1);
  // Another fire mode does nothing.
  Row(9, 46, 3);
  board_.records[0].fireApplied = 0;
  EXPECT_FALSE(Run(5));
  EXPECT_EQ(board_.records[0].fireApplied, 0);
}

TEST_F(StratagemEffectsTest, BuffsFollowTheTargetSelectionAndSpareThePlayersGauge) {
  Row(9, 4, 20);      // duration
  Row(9, 44, 0);      // the caster's camp
  Row(9, 52, 2000);   // radius
  FieldArmy(2, 0, 1000.0f, 1000.0f);   // caster
  FieldArmy(3, 0, 2500.0f, 1000.0f);   // within the radius, a player's army
  FieldArmy(4, 0, 9000.0f, 1000.0f);   // outside it
  FieldArmy(5, 1, 1500.0f, 1000.0f);   // other camp
  data_->sides[1].camp = 1;
  data_->armies[3].flagsB |= kPlayersArmy;
  data_->armies[4].flags |= 0x8u;
  for (int32_t a = 2; a <= 5; ++a) data_->armies[a].gauges[1] = {3, 15};
  SetNow(100);
  struct Case {
    int32_t selection;
    int32_t buff, gauge;
    std::vector<int32_t> buffed;
    std::vector<int32_t> gauged;
  } cases[] = {
      {0, 2, 1, {2}, {2}},
      {1, 2, 1, {2, 3}, {2}},
      {2, 2, 1, {2, 3, 4}, {2, 4}},
      {3, 2, 1, {4}, {4}},
      {4, 2, 1, {}, {}},
      {2, 6, 5, {}, {}},  // neither slot exists
  };
  for (const Case& c : cases) {
    for (int32_t a = 2; a <= 5; ++a) {
      for (BattleArmyTimer& timer : data_->armies[a].timers) timer = {-1, 0};
      data_->armies[a].gauges[1] = {3, 15};
    }
    Row(9, 50, static_cast<int16_t>(c.selection));
    Effect(9, 0, 15, static_cast<int16_t>(c.buff), 40, static_cast<int16_t>(c.gauge));
    Cast(9, 2, 0, 1000.0f, 1000.0f);
    EXPECT_FALSE(Run(15));
    std::vector<int32_t> buffed;
    std::vector<int32_t> gauged;
    for (int32_t a = 2; a <= 5; ++a) {
      if (data_->armies[a].timers[2].deadline == 100 + 20 * 60 && data_->armies[a].timers[2].value == 40) {
        buffed.push_back(a);
      }
      if (data_->armies[a].gauges[1].current == 15) gauged.push_back(a);
    }
    EXPECT_EQ(buffed, c.buffed) << c.selection;
    EXPECT_EQ(gauged, c.gauged) << c.selection;
  }
}

TEST_F(StratagemEffectsTest, IdleEnemyTimersClearUnlessTheCasterLeadsAUnit) {
  FieldArmy(2, 0, 0.0f, 0.0f, 10);
  FieldArmy(20, 1, 0.0f, 0.0f, 20);
  FieldArmy(21, 1, 0.0f, 0.0f, 21);
  data_->groups[21].unit = 5;  // a bound unit keeps its timer
  data_->armies[20].stratagemTimers[0] = data_->armies[21].stratagemTimers[0] = 900;
  Cast(9, 2, 0);
  data_->groups[10].unit = 7;
  Run(11);
  EXPECT_EQ(data_->armies[20].stratagemTimers[0], 900u);
  data_->groups[10].unit = kBattleNoUnit;
  Run(11);
  EXPECT_EQ(data_->armies[20].stratagemTimers[0], 0u);
  EXPECT_EQ(data_->armies[21].stratagemTimers[0], 900u);
}

TEST_F(StratagemEffectsTest, FarthestEnemyIsOrderedAgainstTheCasterWhenTheRollHolds) {
  Row(9, 4, 10);
  FieldArmy(2, 0, 0.0f, 0.0f);
  FieldArmy(20, 1, 1000.0f, 0.0f);
  FieldArmy(21, 1, 5000.0f, 0.0f);
  FieldArmy(22, 1, 9000.0f, 0.0f);
  data_->armies[22].flagsB |= kPlayersArmy;  // never a candidate
  FieldArmy(50, 1, 20000.0f, 0.0f);          // no set-up entry
  Cast(9, 2, 0);
  g_fxTuning = 100000;  // a roll of 100 always holds
  EXPECT_FALSE(Run(65));
  EXPECT_EQ(board_.noticePosted, 1);
  ASSERT_EQ(g_fxRequests.size(), 1u);
  EXPECT_EQ(g_fxRequests[0].army, 21);
  EXPECT_EQ(g_fxRequests[0].order, 13);
  EXPECT_EQ(g_fxRequests[0].targetArmy, 2);
  EXPECT_EQ(g_fxRequests[0].policy, kArmyAiNoPolicy);
  EXPECT_EQ(g_fxRequests[0].delay, 600);
  EXPECT_EQ(g_fxRequests[0].lifetime, 18000);
  EXPECT_EQ(Texts(3000), (std::vector<int32_t>{6, 14}));

  // A failed roll orders nobody but still names the target, failed.
  g_fxRequests.clear();
  g_fxTuning = 0;
  Run(65);
  EXPECT_TRUE(g_fxRequests.empty());
  EXPECT_EQ(Texts(3000), (std::vector<int32_t>{6, 14, 6, 19}));
}

TEST_F(StratagemEffectsTest, NearestEnemyIsSentToAFreeCellNearTheCaster) {
  Row(9, 4, 5);
  FieldArmy(2, 0, 3400.0f, 4600.0f, 10, 7);
  FieldArmy(20, 1, 9000.0f, 9000.0f);
  FieldArmy(21, 1, 6000.0f, 6000.0f);
  data_->armies[21].angle = 7.0f;
  // Cell (3, 4) is node 7's but marked blocked; (3, 5) is free.
  BattleGridCell* cell = GetGridCell(4, 3);
  ASSERT_NE(cell, nullptr);
  cell->routeNodes[1] = 7;
  GetGridCell(5, 3)->routeNodes[1] = 7;
  const int32_t bit = 4 * 128 + 3;
  GetBattleSimBlock()->cellSets[0][bit / 8] |= uint8_t(1u << (bit % 8));
  Cast(9, 2, 0);
  g_fxTuning = 100000;
  Run(23);
  ASSERT_EQ(g_fxRequests.size(), 1u);
  const AiRequestRecord& request = g_fxRequests[0];
  EXPECT_EQ(request.army, 21);
  EXPECT_EQ(request.order, 15);
  EXPECT_EQ(request.targetNode, 7);
  EXPECT_EQ(request.position.x, 3500.0f);
  EXPECT_EQ(request.position.z, 5500.0f);
  EXPECT_NEAR(request.heading, 7.0f - 2.0f * 3.14159265f, 1e-4f);
  EXPECT_EQ(request.delay, 300);
  EXPECT_EQ(request.targetArmy, kBattleNoArmy);

  // No free cell anywhere: no order, the failure wording.
  g_fxRequests.clear();
  GetGridCell(5, 3)->routeNodes[1] = 128;
  Run(23);
  EXPECT_TRUE(g_fxRequests.empty());
  EXPECT_EQ(Texts(3000).back(), 19);
}

TEST_F(StratagemEffectsTest, ConversionTakesANearerSpecialArmyElseTheObject) {
  FieldArmy(2, 0, 0.0f, 0.0f);
  ai_->sideBattleObject = [](int32_t side, int32_t position) {
    return side == 1 && position == 0 ? int32_t{12} : int32_t{40};
  };
  ai_->battleObjectPoint = [](int32_t, hxgl::S_VECTOR4* out) {
    *out = {3000.0f, 0.0f, 0.0f, 1.0f};
    return true;
  };
  data_->armies[245].index = 245;
  data_->armies[245].side = 1;
  data_->armies[245].position[0] = 5000.0f;
  data_->sides[1].specialArmies.Add(245);
  Cast(9, 2, 0);
  Run(24);
  EXPECT_EQ(g_fxObjectSide[1], 12);  // the object is nearer
  EXPECT_EQ(g_fxObjectSide[0], 0);
  EXPECT_EQ(data_->armies[245].side, 1);

  g_fxObjectSide[0] = g_fxObjectSide[1] = -1;
  data_->armies[245].position[0] = 1000.0f;
  Run(24);
  EXPECT_EQ(data_->armies[245].side, 0);
  EXPECT_EQ(g_fxObjectSide[1], -1);
}

TEST_F(StratagemEffectsTest, WeatherAndObjectsChangeTheWeatherAsTheirParametersSay) {
  FieldArmy(2, 0, 0.0f, 0.0f);
  services_->weatherTransition = [](int32_t, int32_t requested) { return requested + 1; };
  services_->createBattleObject = [](int32_t army, int32_t kind, const float* point, int32_t choice) {
    return army * 100 + kind * 10 + choice + static_cast<int32_t>(point[0]);
  };
  Cast(9, 2, 0);
  data_->weather = 0;
  Effect(9, 0, 33, 4, 0);
  Run(33);
  EXPECT_EQ(data_->weather, 4);
  Effect(9, 0, 33, 6, 1);  // through the table
  Run(33);
  EXPECT_EQ(data_->weather, 7);

  board_.records[0].objectCounterChoice = 1;
  Effect(9, 0, 34, 3, 9);
  Run(34);
  EXPECT_EQ(board_.records[0].battleObject, 231);
  EXPECT_EQ(data_->weather, 7);
  Effect(9, 0, 34, 6, 9);  // the weather object
  Run(34);
  EXPECT_EQ(data_->weather, 10);
}

TEST_F(StratagemEffectsTest, BindingMovesTheItemSlotsBaseToTheCurrentBase) {
  FieldArmy(2, 0, 0.0f, 0.0f);
  PlaceBase(4, 0, 4000.0f, 4000.0f);
  PlaceBase(6, 0, 6000.0f, 6000.0f);
  StandOnBase(2, 10, 5, 6);
  data_->sideSetup[2].itemStates[0].boundBase = 4;
  data_->bases[4].boundStratagem = 31;
  data_->bases[4].boundCaster = 2;
  Cast(31, 2, 0);
  Run(39);
  EXPECT_EQ(data_->bases[4].boundStratagem, -1);
  EXPECT_EQ(data_->bases[4].boundCaster, kBattleNoArmy);
  EXPECT_EQ(data_->bases[6].boundStratagem, 31);
  EXPECT_EQ(data_->bases[6].boundCaster, 2);
  EXPECT_EQ(data_->sideSetup[2].itemStates[0].boundBase, 6);
  // An enemy base is never bound.
  data_->bases[6].owner = 1;
  data_->bases[6].boundStratagem = -1;
  Run(39);
  EXPECT_EQ(data_->bases[6].boundStratagem, -1);
}

TEST_F(StratagemEffectsTest, CurrentBaseDrainAndTimedValues) {
  Row(9, 4, 10);
  FieldArmy(2, 0, 0.0f, 0.0f);
  PlaceBase(6, 0, 6000.0f, 6000.0f);
  StandOnBase(2, 10, 5, 6);
  BattleBaseRecord& base = data_->bases[6];
  SetNow(50);
  struct Case {
    int32_t percent, durability, total, maximum, expected;
  } cases[] = {
      {100, 300, 700, 800, -400},
      {100, -800, 700, 800, -1000},  // never below -1000
      {50, 300, 100, 800, 250},
      {-100, 700, 400, 800, 800},  // a negative drain stops at the maximum
  };
  for (const Case& c : cases) {
    base.strength = c.durability;
    base.strengthTotal = c.total;
    base.strengthMax = c.maximum;
    Effect(9, 0, 46, static_cast<int16_t>(c.percent));
    Cast(9, 2, 0);
    Run(46);
    EXPECT_EQ(base.strength, c.expected) << c.percent << " " << c.durability;
    EXPECT_EQ(board_.records[0].base, 6);
  }
  Effect(9, 0, 53, 12, 34);
  Run(53);
  EXPECT_EQ(base.reliefValue, 12);
  EXPECT_EQ(base.reliefSecondValue, 34);
  EXPECT_EQ(base.reliefUntilTick, 50u + 600u);

  // A base the caster's side does not hold: the record's base is none.
  base.owner = 1;
  base.strength = 300;
  Effect(9, 0, 46, 100);
  Run(46);
  EXPECT_EQ(base.strength, 300);
  EXPECT_EQ(board_.records[0].base, kBattleNoBase);
}

TEST_F(StratagemEffectsTest, SideTimedValuesFallOnTheEnemyAndTheSideValueConcludesTheWeather) {
  Row(9, 4, 10);
  FieldArmy(0, 0, 0.0f, 0.0f);
  SetNow(40);
  Effect(9, 0, 55, 3, 60, 70);
  Cast(9, 0, 0);
  EXPECT_FALSE(Run(55));
  EXPECT_EQ(data_->sides[1].attritionOrder.amount, 3.0f);
  EXPECT_EQ(data_->sides[1].attritionOrder.officerFloorPercent, 60);
  EXPECT_EQ(data_->sides[1].attritionOrder.soldierFloorPercent, 70);
  EXPECT_EQ(data_->sides[1].attritionOrder.untilTick, 640u);
  EXPECT_EQ(data_->sides[0].attritionOrder.untilTick, 0u);

  Effect(9, 0, 58, 25);
  data_->weather = 9;
  ExecuteStratagem(&board_, 0);
  EXPECT_EQ(data_->sides[1].basePenalty.value, 25);
  EXPECT_EQ(data_->sides[1].basePenalty.untilTick, 640u);
  EXPECT_EQ(board_.records[0].state, kStratagemTimed);
  for (int32_t frame = 0; frame < 600; ++frame) StepStratagemInstances(&board_, 1);
  EXPECT_EQ(board_.records[0].state, kStratagemEmpty);
  EXPECT_EQ(data_->weather, kConcludedWeather);
}

TEST_F(StratagemEffectsTest, BoostsGrowByTheWeatherBonusAndStopAtTheLimit) {
  FieldArmy(2, 0, 0.0f, 0.0f);
  PlaceBase(4, 0, 4000.0f, 4000.0f);
  PlaceBase(6, 0, 6000.0f, 6000.0f);
  PlaceBase(8, 1, 8000.0f, 8000.0f);
  StandOnBase(2, 10, 5, 6);
  Row(9, 76 + 2 * 3, 50);  // weather 3: +50 percent
  data_->weather = 3;
  const auto reset = [&] {
    for (const int32_t b : {4, 6, 8}) {
      data_->bases[b].strength = 500;
      data_->bases[b].strengthMax = 900;
    }
  };
  reset();
  Effect(9, 0, 66, 100, 40);
  Cast(9, 2, 0);
  Run(66);
  EXPECT_EQ(data_->bases[6].strengthMax, 1000);  // 900 + 150 stops at 1000
  EXPECT_EQ(data_->bases[6].strength, 560);
  EXPECT_EQ(data_->bases[4].strengthMax, 900);
  EXPECT_EQ(board_.records[0].base, 6);

  reset();
  data_->weather = 0;
  Effect(9, 0, 61, 40, 600);
  Run(61);
  for (const int32_t b : {4, 6}) {
    EXPECT_EQ(data_->bases[b].strengthMax, 940) << b;
    EXPECT_EQ(data_->bases[b].strength, 940) << b;  // within the new maximum
  }
  EXPECT_EQ(data_->bases[8].strengthMax, 900);

  reset();
  Effect(9, 0, 61, -100, -100);  // a negative boost lowers nothing
  Run(61);
  EXPECT_EQ(data_->bases[4].strengthMax, 900);
  EXPECT_EQ(data_->bases[4].strength, 500);
}

TEST_F(StratagemEffectsTest, RoutTakesThreeTenthsOrLowersTheEnemyPool) {
  FieldArmy(2, 0, 0.0f, 0.0f);
  FieldArmy(20, 1, 5000.0f, 7000.0f, 40);
  data_->sideSetup[20].poolMax = 100;
  data_->sideSetup[20].pool = 50;
  data_->sides[1].poolTotal = 50;
  Effect(9, 0, 40, 0);
  Cast(9, 2, 0);

  // One enemy army: three tenths of one is none, so the pool pays.
  Run(40);
  EXPECT_EQ(data_->sideSetup[20].pool, 35);
  EXPECT_EQ(data_->armies[20].routed, 0);
  EXPECT_EQ(Texts(1000), (std::vector<int32_t>{50}));

  // Under weather 18 one more may go.
  data_->weather = 18;
  Run(40);
  EXPECT_EQ(data_->armies[20].routed, 1);
  EXPECT_EQ(data_->sideSetup[20].routed, 1);
  EXPECT_EQ(data_->sideSetup[20].pool, 0);
  EXPECT_EQ(data_->armies[20].groupCount, 0);
  EXPECT_EQ(Texts(1000), (std::vector<int32_t>{50, 49}));

  // A first parameter other than 0 does nothing.
  Effect(9, 0, 40, 1);
  Run(40);
  EXPECT_EQ(Texts(1000).size(), 2u);
}

TEST_F(StratagemEffectsTest, RoutableArmiesSkipLeadersPlayersAndBusyOrders) {
  FieldArmy(2, 0, 0.0f, 0.0f);
  for (int32_t a = 20; a < 30; ++a) FieldArmy(a, 1, 0.0f, 0.0f);
  data_->sides[1].keyArmies[0] = 20;
  data_->armies[21].flagsB |= kPlayersArmy;
  data_->armies[22].flags |= 0x40000u;
  data_->armies[23].flags |= 0x1u | 0x10000u;  // out and withdrawn: not even counted
  GetArmyAiRecord(24)->order = 15;
  int32_t out[kBattleArmies];
  int32_t cap = -1;
  const int32_t n = CollectRoutableArmies(2, out, &cap);
  EXPECT_EQ(std::vector<int32_t>(out, out + n), (std::vector<int32_t>{25, 26, 27, 28, 29}));
  EXPECT_EQ(cap, 2);  // trunc(0.3 x 9)
}

TEST_F(StratagemEffectsTest, PlayersGaugeFillsByPercentUnlessBlocked) {
  FieldArmy(3, 0, 0.0f, 0.0f);
  data_->armies[3].flagsB |= kPlayersArmy;
  Cast(9, 3, 0);
  struct Case {
    int32_t value, maximum, blocked, percent, expected;
  } cases[] = {
      {100, 1000, 0, 25, 350},
      {900, 1000, 0, 25, 1000},
      {100, 1000, 1, 25, 100},
      {100, 1000, 0, -50, 0},
  };
  for (const Case& c : cases) {
    g_fxGauge[0] = c.value;
    g_fxGauge[1] = c.maximum;
    g_fxGauge[2] = c.blocked;
    Effect(9, 0, 45, static_cast<int16_t>(c.percent));
    Run(45);
    EXPECT_EQ(g_fxGauge[0], c.expected) << c.value << " " << c.percent;
  }
  // Not a player's army: nothing.
  data_->armies[3].flagsB &= ~kPlayersArmy;
  g_fxGauge[0] = 100;
  g_fxGauge[2] = 0;
  Effect(9, 0, 45, 25);
  Run(45);
  EXPECT_EQ(g_fxGauge[0], 100);
}

TEST_F(StratagemEffectsTest, ReturnToBaseMovesTheCasterToAFreeCellOfItsMainBase) {
  PlaceBase(4, 0, 4300.0f, 6200.0f);
  data_->bases[4].routeNode = 5;
  data_->bases[4].direction = 90.0f;
  data_->sides[0].homeBase = 4;
  BattleRouteNodeRecord& node = data_->routeNodes[5];
  node.position[0] = 4300.0f;
  node.position[2] = 6200.0f;
  GetGridCell(6, 4)->routeNodes[1] = 5;
  FieldArmy(2, 0, 20000.0f, 20000.0f);
  Cast(9, 2, 0);
  Run(22);
  EXPECT_EQ(data_->armies[2].position[0], 4500.0f);
  EXPECT_EQ(data_->armies[2].position[2], 6500.0f);

  // A player's army is warped, off the base's own cell along its facing.
  services_->warpPlayerArmy = [](int32_t player, const float* point) {
    g_fxCalls.push_back(player);
    g_fxWarp[0] = point[0];
    g_fxWarp[2] = point[2];
  };
  FieldArmy(3, 0, 20000.0f, 20000.0f);
  data_->armies[3].flagsB |= kPlayersArmy;
  Cast(9, 3, 0);
  Run(22);
  EXPECT_EQ(g_fxCalls, (std::vector<int32_t>{1}));
  EXPECT_NEAR(g_fxWarp[0], 5000.0f, 1e-3f);
  EXPECT_NEAR(g_fxWarp[2], 6500.0f, 1e-3f);
  EXPECT_EQ(data_->armies[3].position[0], 20000.0f);

  // Without a main base nobody moves.
  data_->sides[0].homeBase = kBattleNoBase;
  Cast(9, 2, 0);
  data_->armies[2].position[0] = 1.0f;
  Run(22);
  EXPECT_EQ(data_->armies[2].position[0], 1.0f);
}

TEST_F(StratagemEffectsTest, SeizingCapturesThePickedBaseAndTellsAPlayersCancel) {
  services_->pickStratagemBase = [](int32_t kind, int32_t side) {
    g_fxCalls.push_back(kind * 10 + side);
    return g_fxCalls.size() == 1 ? int32_t{7} : int32_t{20};
  };
  services_->captureBase = [](int32_t base, int32_t side, bool release) {
    g_fxCalls.push_back(base * 100 + side * 10 + (release ? 1 : 0));
    return true;
  };
  services_->unlockAchievement = [](int32_t id) { g_fxCalls.push_back(-id); };
  services_->settleSeizedBase = [](int32_t base, int32_t side, int32_t caster) {
    g_fxCalls.push_back(100000 + base * 1000 + side * 100 + caster);
  };
  services_->playerArmy = [](int32_t player) { return player == 0 ? int32_t{2} : int32_t{250}; };
  FieldArmy(2, 1, 0.0f, 0.0f);
  Cast(9, 2, 1);
  Run(59);
  // Captured, the achievement, then the players' commands on the base.
  EXPECT_EQ(g_fxCalls, (std::vector<int32_t>{591, 711, -36, 107102}));
  EXPECT_EQ(board_.records[0].base, 7);
  // Nothing picked: nothing captured, the record's base kept.
  g_fxCalls.clear();
  g_fxCalls.push_back(0);
  Run(60);
  EXPECT_EQ(g_fxCalls, (std::vector<int32_t>{0, 601}));
  EXPECT_EQ(board_.records[0].base, 7);
}

TEST_F(StratagemEffectsTest, GarrisonRevivalRestoresTheLeftGroupOfTheCurrentBasesDefenders) {
  FieldArmy(2, 0, 0.0f, 0.0f);
  PlaceBase(6, 0, 6000.0f, 6000.0f);
  StandOnBase(2, 10, 5, 6);
  BattleArmyRecord& defenders = data_->armies[126];
  defenders.side = 0;
  defenders.groupList[0] = 30;
  defenders.groupList[1] = 31;
  defenders.groupList[2] = 32;
  defenders.groupCount = 3;
  const auto leave = [&](int32_t group) {
    data_->groups[group].flags = 0x4u;
    data_->groups[group].strength = 10;
    data_->groups[group].strengthMax = 400;
  };
  Cast(9, 2, 0);
  // Whatever group the search starts at, the one left group comes back at
  // full strength and the others are not touched.
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    leave(31);
    data_->groups[30].strength = data_->groups[32].strength = 7;
    SetRandomSeed(seed);
    Run(35);
    EXPECT_EQ(data_->groups[31].flags & 0x7u, 0u) << seed;
    EXPECT_EQ(data_->groups[31].strength, 400) << seed;
    EXPECT_EQ(data_->groups[30].strength, 7) << seed;
    EXPECT_EQ(data_->groups[32].strength, 7) << seed;
  }
  // An enemy-held base, or defenders without a side: nothing.
  leave(31);
  data_->bases[6].owner = 1;
  Run(35);
  data_->bases[6].owner = 0;
  defenders.side = kBattleNoSide;
  Run(35);
  EXPECT_EQ(data_->groups[31].flags, 0x4u);
}

// A choice with a single candidate takes it without drawing: the shared
// generator's next value is the one it would give had the effect not run.
TEST_F(StratagemEffectsTest, SingleCandidateChoicesLeaveTheGeneratorAlone) {
  FieldArmy(2, 0, 0.0f, 0.0f);
  // The garrison revival: the current base's defenders have one group,
  // which has left.
  PlaceBase(6, 0, 6000.0f, 6000.0f);
  StandOnBase(2, 10, 5, 6);
  BattleArmyRecord& defenders = data_->armies[126];
  defenders.side = 0;
  defenders.groupList[0] = 31;
  defenders.groupCount = 1;
  data_->groups[31].flags = 0x4u;
  // The frontier move: one enemy front base (3) beside an own one (2).
  PlaceBase(2, 0, 2500.0f, 9500.0f);
  PlaceBase(3, 1, 3500.0f, 9500.0f);
  data_->bases[2].connected = data_->bases[3].connected = 1;
  data_->bases[3].neighbours[0] = 2;
  data_->bases[3].routeNode = 3;
  data_->routeNodes[3].position[0] = 3500.0f;
  data_->routeNodes[3].position[2] = 9500.0f;
  GetGridCell(9, 3)->routeNodes[1] = 3;
  data_->requestSetup.sideBases[1] = {{3}, 1};
  Cast(9, 2, 0);

  struct Case {
    int32_t kind;
  };
  for (const Case& k : {Case{35}, Case{19}}) {
    SetRandomSeed(77);
    const uint32_t expected = RandomInt(1u << 30);
    SetRandomSeed(77);
    Run(k.kind);
    EXPECT_EQ(RandomInt(1u << 30), expected) << k.kind;
  }
  EXPECT_EQ(data_->groups[31].flags, 0u);
  EXPECT_EQ(data_->armies[2].position[0], 3500.0f);
}

TEST_F(StratagemEffectsTest, ReinforcementOfOneBaseAsksForItsPick) {
  services_->pickStratagemBase = [](int32_t kind, int32_t side) {
    g_fxCalls.push_back(kind * 10 + side);
    return int32_t{20};
  };
  FieldArmy(2, 1, 0.0f, 0.0f);
  Effect(9, 0, 29, 3);
  Cast(9, 2, 1);
  for (const int16_t mode : {2, 0, 4}) {
    Row(9, 46, mode);
    Run(29);
  }
  EXPECT_EQ(g_fxCalls, (std::vector<int32_t>{291}));
}

TEST_F(StratagemEffectsTest, ArmyTimersFollowTheScopeTheLimitWordAndTheDuration) {
  FieldArmy(2, 0, 0.0f, 0.0f);     // caster
  FieldArmy(3, 0, 1500.0f, 0.0f);  // near
  FieldArmy(4, 0, 9000.0f, 0.0f);  // far
  FieldArmy(5, 1, 100.0f, 0.0f);   // the enemy
  data_->armies[3].masterRow = -1;  // no officer row: never in scope 1
  FieldArmy(6, 0, 1000.0f, 0.0f);
  FieldArmy(7, 0, 500.0f, 0.0f);   // near, but its row names no officer
  data_->armies[7].officer = 2103;
  struct Case {
    int32_t stratagem;  // 9: timer 3; 73: timer 22 (side-wide); 50: timer 19 (none)
    int32_t scope, limit, duration;
    std::vector<int32_t> expected;
  } cases[] = {
      {9, 0, 0, 10, {2}},
      {9, 5, 0, 10, {2}},
      {9, 1, 0, 10, {2, 6}},
      {9, 1, 2, 10, {}},
      {9, 2, 0, 10, {}},
      {9, 0, 0, 0, {}},  // no duration, no timer
      {73, 3, 0, 10, {2, 3, 4, 6, 7}},
      {50, 0, 0, 10, {}},
  };
  for (const Case& c : cases) {
    Row(c.stratagem, 4, static_cast<int16_t>(c.duration));
    Row(c.stratagem, 48, static_cast<int16_t>(c.limit));
    Row(c.stratagem, 50, static_cast<int16_t>(c.scope));
    Row(c.stratagem, 52, 2000);
    for (int32_t a = 2; a <= 7; ++a) std::fill(std::begin(data_->armies[a].stratagemTimers),
                                               std::end(data_->armies[a].stratagemTimers), 0u);
    Cast(c.stratagem, 2, 0);
    ExecuteStratagem(&board_, 0);
    std::vector<int32_t> timed;
    for (int32_t a = 2; a <= 7; ++a) {
      for (const uint32_t end : data_->armies[a].stratagemTimers) {
        if (end != 0) {
          timed.push_back(a);
          EXPECT_EQ(end, 600u) << a;
          break;
        }
      }
    }
    EXPECT_EQ(timed, c.expected) << c.stratagem << " scope " << c.scope << " limit " << c.limit;
  }
}

TEST_F(StratagemEffectsTest, FiringShowsTheCastAndCountsAPlayersUse) {
  services_->playStratagemOnOfficer = [](int32_t unit, int32_t stratagem) { g_fxCalls.push_back(unit * 1000 + stratagem); };
  services_->playStratagemAtArmy = [](int32_t stratagem, int32_t army) { g_fxCalls.push_back(-(army * 1000 + stratagem)); };
  services_->countPlayerStratagem = [](int32_t caster, int32_t stratagem, bool gathering) {
    g_fxCalls.push_back(100000 + caster * 1000 + stratagem * 10 + (gathering ? 1 : 0));
  };
  FieldArmy(2, 0, 0.0f, 0.0f, 10);
  data_->groups[10].unit = 7;
  Cast(9, 2, 0);
  ExecuteStratagem(&board_, 0);
  EXPECT_EQ(g_fxCalls, (std::vector<int32_t>{7009}));

  g_fxCalls.clear();
  data_->groups[10].unit = kBattleNoUnit;
  data_->armies[2].flagsB |= kPlayersArmy;
  Row(9, 36, 0);  // a gathering row
  Cast(9, 2, 0);
  ExecuteStratagem(&board_, 0);
  EXPECT_EQ(g_fxCalls, (std::vector<int32_t>{-2009, 102091}));
}

// The battle's tally counts the players' gathering casts only and stops at
// 9999.
TEST_F(StratagemEffectsTest, ThePlayersGatheringCastsAreTalliedUpTo9999) {
  FieldArmy(2, 0, 0.0f, 0.0f, 10);
  FieldArmy(3, 0, 0.0f, 0.0f, 11);
  data_->armies[2].flagsB |= kPlayersArmy;
  struct Case {
    int32_t caster;
    int16_t mode;
    int32_t before, after;
  } cases[] = {
      {2, 0, 0, 1},        // a player's gathering
      {2, -1, 5, 5},       // a player's immediate cast
      {3, 0, 5, 5},        // a computer army's gathering
      {2, 0, 9998, 9999},
      {2, 0, 9999, 9999},  // the cap
  };
  for (const Case& c : cases) {
    Row(9, 36, c.mode);
    data_->playerStratagemCasts = c.before;
    Cast(9, c.caster, 0);
    ExecuteStratagem(&board_, 0);
    EXPECT_EQ(data_->playerStratagemCasts, c.after) << c.caster << " mode " << c.mode << " from " << c.before;
  }
}

// Any cast of a player's army counts in the realm player's use count of
// the stratagem when the set-up slot of the caster's role (the first
// player's for army 0, the second's otherwise) holds the realm player's
// officer; the count stops at 255.
TEST_F(StratagemEffectsTest, APlayersCastCountsInTheRealmPlayersUseCount) {
  constexpr int16_t kRealmOfficer = 12;
  constexpr int16_t kOtherOfficer = 40;
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
  BattleSetup* setup = GetBattleSetup();
  RealmPlayerRecord* realm = GetRealmPlayerRecord();
  SetRealmPlayerOfficer(realm, kRealmOfficer);
  SetSlotKind(setup, 0, 3, 1);
  SetSlotKind(setup, 0, 5, 2);
  FieldArmy(0, 0, 0.0f, 0.0f, 10);
  FieldArmy(2, 0, 0.0f, 0.0f, 11);
  data_->armies[0].flagsB |= kPlayersArmy;
  struct Case {
    int32_t caster;
    bool players;
    int16_t firstSlot, secondSlot;  // the officers of the kind-1 and kind-2 slots
    int32_t before, after;
  } const cases[] = {
      {0, true, kRealmOfficer, kOtherOfficer, 0, 1},
      {0, true, kOtherOfficer, kRealmOfficer, 5, 5},
      {2, true, kOtherOfficer, kRealmOfficer, 5, 6},
      {2, true, kRealmOfficer, kOtherOfficer, 5, 5},
      {2, false, kRealmOfficer, kRealmOfficer, 5, 5},  // a computer army
      {0, true, kRealmOfficer, kOtherOfficer, 255, 255},
  };
  for (const Case& c : cases) {
    SetSlotOfficer(setup, 0, 3, c.firstSlot);
    SetSlotOfficer(setup, 0, 5, c.secondSlot);
    data_->armies[2].flagsB = c.players ? (data_->armies[2].flagsB | kPlayersArmy) : (data_->armies[2].flagsB & ~kPlayersArmy);
    SetCounter128(realm, 9, c.before);
    Cast(9, c.caster, 0);
    ExecuteStratagem(&board_, 0);
    EXPECT_EQ(GetCounter128(realm, 9), c.after) << "caster " << c.caster << " from " << c.before;
    EXPECT_EQ(GetCounter128(realm, 8), 0);
  }
  // Without the realm player record nothing is counted.
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  SetSlotOfficer(setup, 0, 3, -1);
  Cast(9, 0, 0);
  ExecuteStratagem(&board_, 0);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

TEST_F(StratagemEffectsTest, ARunningRecordWithoutAStratagemIsNotStepped) {
  ActiveStratagem& record = board_.records[5];
  record.state = kStratagemTimed;
  record.stratagem = 128;
  record.timer = 1;
  StepStratagemInstances(&board_, 1);
  EXPECT_EQ(record.state, kStratagemTimed);
  EXPECT_EQ(record.timer, 1);
  record.state = kStratagemCleared;
  StepStratagemInstances(&board_, 1);
  EXPECT_EQ(record.state, kStratagemEmpty);
}

TEST_F(StratagemEffectsTest, OrdersSkipEnemiesBusyWithATaskOfTheirOwn) {
  FieldArmy(2, 0, 0.0f, 0.0f);
  FieldArmy(20, 1, 1000.0f, 0.0f);
  FieldArmy(21, 1, 5000.0f, 0.0f);
  GetArmyAiRecord(21)->order = 16;
  data_->armies[20].flags |= 0x8u;
  Cast(9, 2, 0);
  g_fxTuning = 100000;
  Run(65);
  EXPECT_TRUE(g_fxRequests.empty());
  EXPECT_EQ(Texts(3000), (std::vector<int32_t>{6}));  // no target to name
  GetArmyAiRecord(21)->order = 7;  // order 7 is busy too
  Run(65);
  EXPECT_TRUE(g_fxRequests.empty());
  GetArmyAiRecord(21)->order = 3;
  Run(65);
  ASSERT_EQ(g_fxRequests.size(), 1u);
  EXPECT_EQ(g_fxRequests[0].army, 21);
}

// A side's leader armies (its five leader slots) are never sent by an
// enemy's order, however far or near they stand; the next candidate is.
TEST_F(StratagemEffectsTest, OrdersPassOverTheEnemysLeaderArmies) {
  FieldArmy(2, 0, 0.0f, 0.0f);
  FieldArmy(20, 1, 1000.0f, 0.0f);
  FieldArmy(21, 1, 9000.0f, 0.0f);  // farthest, but a leader
  data_->sides[1].keyArmies[3] = 21;
  Cast(9, 2, 0);
  g_fxTuning = 100000;
  Run(65);
  ASSERT_EQ(g_fxRequests.size(), 1u);
  EXPECT_EQ(g_fxRequests[0].army, 20);
  // With every candidate a leader, nobody is ordered.
  data_->sides[1].keyArmies[0] = 20;
  g_fxRequests.clear();
  Run(65);
  EXPECT_TRUE(g_fxRequests.empty());
}

TEST_F(StratagemEffectsTest, FrontierMoveTakesAnEnemyFrontBaseBesideAnOwnOneElseTheEnemysMainBase) {
  // Enemy bases 3 (front, beside own front base 2), 4 (front, beside an own
  // base that is not), 5 (main base); each on its own route node.
  PlaceBase(2, 0, 2500.0f, 9500.0f);
  PlaceBase(3, 1, 3500.0f, 9500.0f);
  PlaceBase(4, 1, 4500.0f, 9500.0f);
  PlaceBase(5, 1, 5500.0f, 9500.0f);
  PlaceBase(6, 0, 6500.0f, 9500.0f);
  // Front: joined to the holder's lines. Base 6 carries the flag word's
  // 0x200, which does not make it a front base.
  data_->bases[2].connected = data_->bases[3].connected = data_->bases[4].connected = 1;
  data_->bases[6].baseFlags = 0x200u;
  data_->bases[3].neighbours[0] = 2;
  data_->bases[4].neighbours[0] = 6;
  data_->sides[1].homeBase = 5;
  // The enemy's base list, its main base first.
  data_->requestSetup.sideBases[1] = {{5, 3, 4}, 3};
  for (const int32_t b : {3, 5}) {
    data_->bases[b].routeNode = static_cast<uint8_t>(b);
    data_->routeNodes[b].position[0] = data_->bases[b].position[0];
    data_->routeNodes[b].position[2] = data_->bases[b].position[2];
    GetGridCell(9, b)->routeNodes[1] = static_cast<uint8_t>(b);
  }
  FieldArmy(2, 0, 20000.0f, 20000.0f);
  Cast(9, 2, 0);
  Run(19);
  EXPECT_EQ(data_->armies[2].position[0], 3500.0f);
  EXPECT_EQ(data_->armies[2].position[2], 9500.0f);
  // No front pair: the enemy's main base, even with the flag word's 0x200
  // on the own base beside the enemy's front base.
  data_->bases[2].connected = 0;
  data_->bases[2].baseFlags = 0x200u;
  Run(19);
  EXPECT_EQ(data_->armies[2].position[0], 5500.0f);
  // And without one, nobody moves.
  data_->sides[1].homeBase = kBattleNoBase;
  data_->armies[2].position[0] = 1.0f;
  Run(19);
  EXPECT_EQ(data_->armies[2].position[0], 1.0f);
}

// The front bases are drawn from in the order of the enemy's base list,
// not by base index, so that one draw picks the same base as the list
// says; a base the list names that the enemy no longer holds is passed
// over.
TEST_F(StratagemEffectsTest, FrontierMoveDrawsInTheOrderOfTheEnemysBaseList) {
  PlaceBase(2, 0, 2500.0f, 9500.0f);
  PlaceBase(3, 1, 3500.0f, 9500.0f);
  PlaceBase(7, 1, 7500.0f, 9500.0f);
  PlaceBase(8, 0, 8500.0f, 9500.0f);  // own, yet still on the enemy's list
  for (const int32_t b : {2, 3, 7, 8}) data_->bases[b].connected = 1;
  data_->bases[3].neighbours[0] = 2;
  data_->bases[7].neighbours[0] = 2;
  data_->bases[8].neighbours[0] = 2;
  for (const int32_t b : {3, 7}) {
    data_->bases[b].routeNode = static_cast<uint8_t>(b);
    data_->routeNodes[b].position[0] = data_->bases[b].position[0];
    data_->routeNodes[b].position[2] = data_->bases[b].position[2];
    GetGridCell(9, b)->routeNodes[1] = static_cast<uint8_t>(b);
  }
  data_->requestSetup.sideBases[1] = {{8, 7, 3}, 3};
  FieldArmy(2, 0, 20000.0f, 20000.0f);
  Cast(9, 2, 0);
  for (const uint32_t seed : {1u, 2u, 3u, 4u, 77u, 1234u}) {
    SetRandomSeed(seed);
    const uint32_t draw = RandomInt(2);
    SetRandomSeed(seed);
    Run(19);
    const float expected = draw == 0 ? 7500.0f : 3500.0f;
    EXPECT_EQ(data_->armies[2].position[0], expected) << seed;
    // One draw for the two candidates, none more.
    SetRandomSeed(seed);
    RandomInt(2);
    const uint32_t after = GetRandomSeed();
    SetRandomSeed(seed);
    Run(19);
    EXPECT_EQ(GetRandomSeed(), after) << seed;
  }
}

// The allies' tests: a caster of side 0 whose group 10 stands on route
// node 5, the one node of grid cell (4, 6), so that its rally point is that
// cell's centre (4500, 6500).
class StratagemAllyEffectsTest : public StratagemEffectsTest {
 protected:
  void SetUp() override {
    StratagemEffectsTest::SetUp();
    GetGridCell(6, 4)->routeNodes[1] = 5;
    data_->routeNodes[5].position[0] = 4500.0f;
    data_->routeNodes[5].position[2] = 6500.0f;
    FieldArmy(2, 0, 4500.0f, 6500.0f, 10, 5);
  }
  void TearDown() override {
    ReleaseCharacterTable();
    StratagemEffectsTest::TearDown();
  }
  static uint32_t AiFlags(int32_t army) { return GetArmyAiRecord(army)->flags; }
};

TEST_F(StratagemAllyEffectsTest, CallSetsOneEligibleAllyAtTheRallyPoint) {
  // Only army 4 is eligible: 3 has no officer, 5 is a player's, 6 is off
  // the field, 7 is the enemy's.
  FieldArmy(3, 0, 30000.0f, 30000.0f);
  data_->armies[3].officer = -1;
  FieldArmy(4, 0, 30000.0f, 30000.0f);
  FieldArmy(5, 0, 30000.0f, 30000.0f);
  data_->armies[5].flagsB |= kPlayersArmy;
  FieldArmy(6, 0, 30000.0f, 30000.0f);
  data_->armies[6].flags = 0x1u;
  FieldArmy(7, 1, 30000.0f, 30000.0f);
  GetArmyAiRecord(4)->resetTime = 99;
  Cast(9, 2, 0);
  EXPECT_FALSE(Run(49));
  EXPECT_EQ(data_->armies[4].position[0], 4500.0f);
  EXPECT_EQ(data_->armies[4].position[2], 6500.0f);
  EXPECT_NE(AiFlags(4) & 0x40u, 0u);
  EXPECT_EQ(GetArmyAiRecord(4)->resetTime, 0u);
  EXPECT_EQ(board_.records[0].targetArmy, 4);
  EXPECT_EQ(board_.noticePosted, 0);
  for (const int32_t a : {3, 5, 6, 7}) EXPECT_EQ(data_->armies[a].position[0], 30000.0f) << a;

  // Nobody eligible: nothing moves and the general notice is held back.
  data_->armies[4].flags = 0x1u;
  board_.records[0].targetArmy = kBattleNoArmy;
  EXPECT_FALSE(Run(49));
  EXPECT_EQ(board_.noticePosted, 1);
  EXPECT_EQ(board_.records[0].targetArmy, kBattleNoArmy);
}

TEST_F(StratagemAllyEffectsTest, RecallRedeploysLeftSetupArmiesWithAnIdleEntry) {
  // Army 3 left the field; 4 left but its entry is busy; 5 was withdrawn
  // by a gathering; 6 is on the field; 7 left on the other side.
  struct Case {
    int32_t army;
    int32_t side;
    uint32_t flags;
    int32_t busy;
    bool recalled;
  };
  const Case cases[] = {
      {3, 0, 0x4u, 0, true},
      {4, 0, 0x4u, 1, false},
      {5, 0, 0x4u | 0x10000u, 0, false},
      {6, 0, 0x0u, 0, false},
      {7, 1, 0x4u, 0, false},
  };
  const auto place = [&] {
    data_->freeGroups.count = 10;
    for (const Case& k : cases) {
      FieldArmy(k.army, k.side, 30000.0f, 30000.0f);
      data_->armies[k.army].flags = k.flags;
      data_->sideSetup[k.army].busy = k.busy;
      data_->sideSetup[k.army].target = 7;
      data_->sideSetup[k.army].gathering = 2;
    }
  };
  place();
  Cast(9, 2, 0);
  Run(20);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.army);
    EXPECT_EQ(data_->armies[k.army].position[0] == 4500.0f, k.recalled);
    EXPECT_EQ(data_->sideSetup[k.army].target == kBattleNoBase, k.recalled);
    EXPECT_EQ(data_->sideSetup[k.army].gathering == 0, k.recalled);
    EXPECT_EQ((AiFlags(k.army) & 0x40u) != 0, k.recalled);
  }

  // One of two recallable armies at a time, and none without free groups.
  place();
  data_->armies[4].flags = 0x4u;
  data_->sideSetup[4].busy = 0;
  Run(51);
  const bool three = data_->armies[3].position[0] == 4500.0f;
  const bool four = data_->armies[4].position[0] == 4500.0f;
  EXPECT_NE(three, four);
  place();
  data_->freeGroups.count = 0;
  data_->armies[3].position[0] = 30000.0f;
  Run(20);
  EXPECT_EQ(data_->armies[3].position[0], 30000.0f);
}

TEST_F(StratagemAllyEffectsTest, WithoutACasterNobodyIsCalledOrRecalledToTheCorner) {
  // A record naming no army (a damaged save) has no rally point: the
  // allies stay where they are instead of going to the world's origin.
  for (const int32_t kind : {49, 20, 51}) {
    SCOPED_TRACE(kind);
    FieldArmy(4, 0, 30000.0f, 30000.0f);
    FieldArmy(3, 0, 30000.0f, 30000.0f);
    data_->armies[3].flags = 0x4u;
    data_->sideSetup[3].busy = 0;
    data_->freeGroups.count = 10;
    Cast(9, kBattleNoArmy, 0);
    Run(kind);
    EXPECT_EQ(data_->armies[2].position[0], 4500.0f);
    EXPECT_EQ(data_->armies[4].position[0], 30000.0f);
    EXPECT_EQ(data_->armies[3].position[0], 30000.0f);
    for (const int32_t a : {2, 3, 4}) EXPECT_EQ(AiFlags(a) & 0x40u, 0u) << a;
  }
}

std::vector<int32_t> g_fxTargetBases;

TEST_F(StratagemAllyEffectsTest, AssaultsSendAlliesToTheTargetBasesWithTheCaptureOrder) {
  services_->collectTargetBases = [](int32_t side, int32_t* out, int32_t capacity) {
    g_fxCalls.push_back(side);
    int32_t n = 0;
    for (const int32_t b : g_fxTargetBases) {
      if (n < capacity) out[n++] = b;
    }
    return n;
  };
  // Target bases 6 and 8, each with one route node of one cell in its
  // route list; base 30 is no base and is passed over. Node 9, linked to
  // node 6, carries base 6 in its base byte and node 6 another's: only the
  // base's own list counts.
  for (const int32_t b : {6, 8}) {
    PlaceBase(b, 1, 1000.0f * b + 500.0f, 9500.0f);
    data_->bases[b].routeNodes[0] = static_cast<uint8_t>(b);
    data_->bases[b].routeNodeCount = 1;
    data_->routeNodes[b].base = static_cast<uint8_t>(b);
    data_->routeNodes[b].position[0] = data_->bases[b].position[0];
    data_->routeNodes[b].position[2] = data_->bases[b].position[2];
    GetGridCell(9, b)->routeNodes[1] = static_cast<uint8_t>(b);
  }
  data_->routeNodes[6].base = 8;
  data_->routeNodes[9].base = 6;
  data_->routeNodes[9].position[0] = 20500.0f;
  data_->routeNodes[9].position[2] = 9500.0f;
  g_fxTargetBases = {6, 30, 8};
  for (int32_t a = 3; a < 11; ++a) FieldArmy(a, 0, 30000.0f, 30000.0f);
  SetNow(1000);
  Row(9, 4, 20);  // 20 seconds
  Cast(9, 2, 0);

  Run(68);
  ASSERT_EQ(g_fxRequests.size(), 1u);
  const int32_t sent = g_fxRequests[0].army;
  EXPECT_EQ(g_fxRequests[0].order, 4);
  const int32_t base = g_fxRequests[0].targetBase;
  EXPECT_TRUE(base == 6 || base == 8) << base;
  EXPECT_EQ(data_->armies[sent].position[0], 1000.0f * base + 500.0f);
  EXPECT_EQ(g_fxRequests[0].delay, 3600);
  EXPECT_EQ(g_fxCalls, (std::vector<int32_t>{0}));

  // Eight allies, two bases: six go, three to each, until the duration.
  g_fxRequests.clear();
  Run(67);
  ASSERT_EQ(g_fxRequests.size(), 6u);
  int32_t perBase[20] = {};
  for (const AiRequestRecord& request : g_fxRequests) {
    ++perBase[request.targetBase];
    EXPECT_EQ(request.delay, 1200);
    EXPECT_EQ(data_->armies[request.army].position[0], 1000.0f * request.targetBase + 500.0f) << request.army;
  }
  EXPECT_EQ(perBase[6], 3);
  EXPECT_EQ(perBase[8], 3);

  // No target base: nobody goes.
  g_fxRequests.clear();
  g_fxTargetBases.clear();
  Run(67);
  Run(68);
  EXPECT_TRUE(g_fxRequests.empty());
}

TEST_F(StratagemAllyEffectsTest, AmbushHoldsCaughtEnemiesUnlessOneIsAlert) {
  services_->reportAmbushNoticed = [](int32_t caster, const hxgl::S_VECTOR4&, int32_t army) {
    g_fxCalls.push_back(caster * 1000 + army);
  };
  services_->addUnitStrength = [](int32_t unit, float amount) {
    g_fxCalls.push_back(unit * 1000 + static_cast<int32_t>(amount));
  };
  services_->holdPlayerArmy = [](int32_t army, uint32_t until) {
    g_fxCalls.push_back(-(army * 100000 + static_cast<int32_t>(until)));
  };
  // Enemies: 3 on the trap's node with officer unit 40 (strength 50); 4 on
  // it with unit 41 at strength 3 (hurt to 1 only); 5 a player's army on
  // it; 6 too far; 7 on a node not joined to it.
  struct Enemy {
    int32_t army;
    float x;
    int32_t node;
    int32_t unit;
    float strength;
  };
  const Enemy enemies[] = {
      {3, 4600.0f, 5, 40, 50.0f}, {4, 4700.0f, 5, 41, 3.0f}, {5, 4800.0f, 5, 150, 0.0f},
      {6, 9000.0f, 5, 150, 0.0f}, {7, 4600.0f, 9, 150, 0.0f},
  };
  for (const Enemy& e : enemies) {
    FieldArmy(e.army, 1, e.x, 6500.0f, 20 + e.army, e.node);
    data_->groups[20 + e.army].unit = e.unit;
    if (e.unit < 150) data_->units[e.unit].strength = e.strength;
  }
  data_->armies[5].flagsB |= kPlayersArmy;
  data_->groups[25].leaderFactor = 4;  // army 5 has no officer unit: its morale falls to 1
  // Army 4's group is already locked longer than the ambush holds.
  GetGroupAiRecord(24)->combatLockCounter = 9;
  Effect(9, 0, 31, 3, 10);
  Row(9, 4, 5);     // 5 seconds
  Row(9, 52, 1000);  // radius: 3000 with the reach
  SetNow(600);
  Cast(9, 2, 0, 4500.0f, 6500.0f);
  Run(31);
  EXPECT_EQ(g_fxCalls, (std::vector<int32_t>{40000 - 10, 41000 - 2, -(5 * 100000 + 900)}));
  for (const int32_t a : {3, 4}) {
    EXPECT_NE(AiFlags(a) & 0x8u, 0u) << a;
    EXPECT_EQ(GetArmyAiRecord(a)->minuteCountdown, 60) << a;
    EXPECT_NE(GetGroupAiRecord(20 + a)->flags & 0x2000u, 0u) << a;
  }
  // The groups' lock lasts at least the duration (5 seconds).
  EXPECT_EQ(GetGroupAiRecord(23)->combatLockCounter, 5);
  EXPECT_EQ(GetGroupAiRecord(24)->combatLockCounter, 9);
  EXPECT_EQ(GetGroupAiRecord(26)->combatLockCounter, 0);
  for (const int32_t a : {6, 7}) EXPECT_EQ(AiFlags(a) & 0x8u, 0u) << a;
  EXPECT_EQ(data_->groups[25].leaderFactor, 1);
  EXPECT_EQ(data_->groups[26].leaderFactor, 1000);
  EXPECT_EQ(board_.records[0].targetArmy, 3);
  EXPECT_EQ(board_.noticePosted, 0);

  // One alert army among the caught: reported, nobody held.
  g_fxCalls.clear();
  for (const int32_t a : {3, 4}) GetArmyAiRecord(a)->flags = 0;
  services_->isArmyAlert = [](int32_t army) { return army == 4; };
  Run(31);
  EXPECT_EQ(g_fxCalls, (std::vector<int32_t>{2004}));
  EXPECT_EQ(AiFlags(3) & 0x8u, 0u);
  EXPECT_EQ(board_.noticePosted, 1);

  // Nobody near: the target army is none.
  services_->isArmyAlert = [](int32_t) { return false; };
  Cast(9, 2, 0, 60000.0f, 60000.0f);
  board_.records[0].targetArmy = 3;
  Run(31);
  EXPECT_EQ(board_.records[0].targetArmy, kBattleNoArmy);
}

// The lock of the caught groups: a group that has left and the groups of a
// player's army are not locked, and a hold longer than the byte can count
// locks for as long as it can (255), not for the wrapped remainder.
TEST_F(StratagemAllyEffectsTest, AmbushLocksOnlyGroupsInPlayOfComputerArmies) {
  FieldArmy(3, 1, 4600.0f, 6500.0f, 23, 5);
  BattleArmyRecord& army = data_->armies[3];
  army.groupList[1] = 33;
  army.groupCount = 2;
  data_->groups[33].army = 3;
  data_->groups[33].flags = 0x4u;  // left
  FieldArmy(5, 1, 4700.0f, 6500.0f, 25, 5);
  data_->armies[5].flagsB |= kPlayersArmy;
  Effect(9, 0, 31, 3, 0);
  Row(9, 4, 300);  // 300 seconds
  Row(9, 52, 1000);
  Cast(9, 2, 0, 4500.0f, 6500.0f);
  Run(31);
  EXPECT_NE(GetGroupAiRecord(23)->flags & 0x2000u, 0u);
  EXPECT_EQ(GetGroupAiRecord(23)->combatLockCounter, 255);
  for (const int32_t g : {33, 25}) {
    EXPECT_EQ(GetGroupAiRecord(g)->flags & 0x2000u, 0u) << g;
    EXPECT_EQ(GetGroupAiRecord(g)->combatLockCounter, 0) << g;
  }
}

TEST_F(StratagemAllyEffectsTest, RestoreStrengthByScope) {
  services_->applyStratagemToUnit = [](int32_t unit, int32_t stratagem) { g_fxCalls.push_back(unit * 1000 + stratagem); };
  // The effect is started where the unit stands: a pure translation to
  // its position, that of the unit just restored (each stands at x 4600,
  // far unit 45 at x 40000, and at z 6500).
  services_->playGameEffect = [](int32_t effect, const hxgl::S_MATRIX44& m) {
    const float x = !g_fxCalls.empty() && g_fxCalls.back() / 1000 == 45 ? 40000.0f : 4600.0f;
    const bool translation = m.m[0][0] == 1.0f && m.m[1][1] == 1.0f && m.m[2][2] == 1.0f && m.m[3][3] == 1.0f &&
                             m.m[0][1] == 0.0f && m.m[3][0] == x && m.m[3][1] == 0.0f && m.m[3][2] == 6500.0f;
    g_fxCalls.push_back(translation ? -effect : effect);
    return true;
  };
  // Units of side 0 near the point (4500, 6500): 40 and 47 take it (47's
  // high row links an officer); 41 is the caster's officer unit, 42 fixed,
  // 43 and 48 soldiers (48's row is a low one), 44 of the enemy, 45 far.
  ASSERT_TRUE(AllocateCharacterTable());
  const int32_t links[][2] = {{7, 7}, {2308, 12}, {2200, -1}, {8, -1}};
  for (const auto& link : links) {
    GetCharacterRecord(GetCharacterTable(), link[0])->officer = static_cast<int16_t>(link[1]);
  }
  struct Unit {
    int32_t unit;
    int32_t side;
    uint8_t flags;
    int32_t row;
    float x;
  };
  const Unit units[] = {{40, 0, 0, 7, 4600.0f},    {41, 0, 0, 7, 4600.0f},  {42, 0, 0x8u, 7, 4600.0f},
                        {43, 0, 0, 2200, 4600.0f}, {44, 1, 0, 7, 4600.0f},  {45, 0, 0, 7, 40000.0f},
                        {47, 0, 0, 2308, 4600.0f}, {48, 0, 0, 8, 4600.0f}};
  for (const Unit& u : units) {
    BattleUnitRecord& unit = data_->units[u.unit];
    unit.side = u.side;
    unit.group = 50;
    unit.flags = u.flags;
    unit.masterRow = u.row;
    GetUnitRuntimeRecord(u.unit)->position = {u.x, 0.0f, 6500.0f, 1.0f};
  }
  // Armies of side 0 without an officer unit: 3 near, 4 far, 5 near with a
  // leaderless group; 6 near with its officer unit.
  FieldArmy(3, 0, 4600.0f, 6500.0f, 13);
  FieldArmy(4, 0, 40000.0f, 6500.0f, 14);
  FieldArmy(5, 0, 4600.0f, 6500.0f, 15);
  data_->groups[15].flags = 0x2u;
  FieldArmy(6, 0, 4600.0f, 6500.0f, 16);
  data_->groups[16].unit = 46;
  for (const int32_t g : {10, 13, 14, 15, 16}) data_->groups[g].leaderFactor = 500;
  data_->groups[13].leaderFactor = 990;
  Effect(9, 0, 4, 3);
  Row(9, 52, 1000);
  Cast(9, 2, 0, 4500.0f, 6500.0f);

  struct Case {
    int16_t scope;
    int32_t caster;  // the caster's group's morale after
    int32_t near;    // army 3's
    int32_t far;     // army 4's
    std::vector<int32_t> calls;
  };
  // The caster's own group counts among the side's armies near the point,
  // so selection 0 raises it twice.
  const Case cases[] = {
      {0, 560, 1000, 500, {40009, -83, 41009, -83, 47009, -83}},
      {1, 530, 1000, 500, {40009, -83, 41009, -83, 47009, -83}},
      {2, 530, 1000, 530, {40009, -83, 41009, -83, 45009, -83, 47009, -83}},
      {3, 500, 990, 500, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.scope);
    for (const int32_t g : {10, 14, 15, 16}) data_->groups[g].leaderFactor = 500;
    data_->groups[13].leaderFactor = 990;
    data_->groups[10].unit = 150;
    g_fxCalls.clear();
    Row(9, 50, k.scope);
    Run(4);
    EXPECT_EQ(data_->groups[10].leaderFactor, k.caster);
    EXPECT_EQ(data_->groups[13].leaderFactor, k.near);
    EXPECT_EQ(data_->groups[14].leaderFactor, k.far);
    EXPECT_EQ(data_->groups[15].leaderFactor, 500);
    EXPECT_EQ(data_->groups[16].leaderFactor, 500);
    EXPECT_EQ(g_fxCalls, k.calls);
  }
  // The caster leading its officer unit 41: that unit is left out.
  data_->groups[10].unit = 41;
  g_fxCalls.clear();
  Row(9, 50, 1);
  Run(4);
  EXPECT_EQ(g_fxCalls, (std::vector<int32_t>{40009, -83, 47009, -83}));
}

int32_t g_fxSources = 0;

TEST_F(StratagemEffectsTest, VisionSourcePicksFreeSourcesAndPruneSecondListArmies) {
  services_->visionSourceCount = [](int32_t side) { return side == 1 ? g_fxSources : int32_t{0}; };
  services_->freeVisionSource = [](int32_t side, int32_t nth) {
    EXPECT_EQ(side, 1);
    EXPECT_LT(nth, g_fxSources);
    --g_fxSources;
    g_fxCalls.push_back(-1);
  };
  services_->pruneArmyGroup = [](int32_t army) { g_fxCalls.push_back(army); };
  FieldArmy(2, 0, 0.0f, 0.0f);
  GetGameModeState()->situation.store(4);
  Row(9, 76 + 2 * 4, 100);  // the bonus at situation 4 doubles the picks
  struct Case {
    int16_t value;
    int32_t sources;
    std::vector<int32_t> second;
    int32_t frees;
    size_t pruned;
  };
  const Case cases[] = {
      {1, 1, {}, 1, 0},               // two picks, one source: it is freed, then nothing is left
      {2, 3, {}, 3, 0},               // four picks over three sources
      {3, 0, {200, 201, 202}, 0, 3},  // six picks: each army once
      {0, 3, {200}, 0, 0},            // no picks
      {1, 0, {}, 0, 0},               // nothing to pick from
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    data_->sides[1].specialArmies = {};
    for (const int32_t a : k.second) data_->sides[1].specialArmies.Add(a);
    g_fxSources = k.sources;
    g_fxCalls.clear();
    Effect(9, 0, 57, k.value);
    Cast(9, 2, 0);
    EXPECT_FALSE(Run(57));
    EXPECT_EQ(std::count(g_fxCalls.begin(), g_fxCalls.end(), -1), k.frees);
    std::vector<int32_t> pruned;
    for (const int32_t call : g_fxCalls) {
      if (call >= 0) pruned.push_back(call);
    }
    ASSERT_EQ(pruned.size(), k.pruned);
    std::sort(pruned.begin(), pruned.end());
    EXPECT_TRUE(std::adjacent_find(pruned.begin(), pruned.end()) == pruned.end());
  }
  // A mixed pool: the sources are freed as they are picked, the army is
  // pruned after every pick.
  data_->sides[1].specialArmies = {};
  data_->sides[1].specialArmies.Add(210);
  g_fxSources = 2;
  g_fxCalls.clear();
  Effect(9, 0, 57, 2);
  Run(57);
  EXPECT_EQ(g_fxCalls, (std::vector<int32_t>{-1, -1, 210}));
  GetGameModeState()->situation.store(0);
}

TEST_F(StratagemAllyEffectsTest, FiredCallPostsItsNoticeOnlyWhenAnAllyAnswers) {
  Effect(9, 0, 49);
  Row(9, 58, 3);  // general notice
  Row(9, 64, 104);
  for (const bool ally : {false, true}) {
    SCOPED_TRACE(ally);
    if (ally) FieldArmy(4, 0, 30000.0f, 30000.0f);
    Cast(9, 2, 0);
    board_.records[0].targetArmy = kBattleNoArmy;
    ExecuteStratagem(&board_, 0);
    EXPECT_EQ(QueuedIds(kStratagemNoticeEventId).size(), ally ? 1u : 0u);
    EXPECT_EQ(board_.records[0].state, kStratagemCleared);
  }
}

std::vector<StratagemSummonRecord> g_fxSummons;
int32_t g_fxSummonSlot = -1;
int32_t g_fxSummonAsks = 0;
bool g_fxSummonTemplate = false;
bool g_fxSummonNoGroups = false;

TEST_F(StratagemEffectsTest, SummonDeploysAnArmyOfThePoolAtThePointFacingTheCaster) {
  g_fxSummons.clear();
  g_fxSummonAsks = 0;
  services_->allocSummonSlot = [] {
    ++g_fxSummonAsks;
    return g_fxSummonSlot;
  };
  services_->summonTemplate = [](int32_t value, BattleOrderEntry* out) {
    if (!g_fxSummonTemplate || value != 7) return false;
    *out = BattleOrderEntry{};
    out->side = 0;
    // One group: master row 0, soldier type 0, then the end of the slots;
    // or the end of the slots at once.
    *OrderEntryWordAt(out, kOrderWordFirstGroup + (g_fxSummonNoGroups ? 0 : 2)) = -1;
    return true;
  };
  services_->storeSummonRecord = [](const StratagemSummonRecord& record) { g_fxSummons.push_back(record); };
  // Parameter 21 only: a lifetime of 30.5 s, cut to 30.
  ai_->tuningParameter = [](int32_t entry, int32_t* out) {
    if (entry != 21) return false;
    *out = 30500;
    return true;
  };
  Row(9, 4, 0);
  Effect(9, 0, 37, 7);
  FieldArmy(2, 0, 1000.0f, 1000.0f);
  data_->armies[2].angle = 1.5707964f;  // facing +x
  const int32_t army = kFirstSummonedArmy + 3;

  // Without a template the pool is not even asked; without a free slot
  // nothing is deployed.
  g_fxSummonTemplate = false;
  g_fxSummonSlot = 3;
  Cast(9, 2, 0, 20500.0f, 40500.0f);
  EXPECT_FALSE(Run(37));
  EXPECT_EQ(g_fxSummonAsks, 0);
  g_fxSummonTemplate = true;
  g_fxSummonSlot = -1;
  data_->freeGroups.count = 10;
  EXPECT_FALSE(Run(37));
  EXPECT_EQ(g_fxSummonAsks, 1);
  EXPECT_TRUE(g_fxSummons.empty());
  EXPECT_NE(data_->armies[army].side, 0);

  // Nor with no free group for its soldiers, nor from a template that
  // names no group.
  g_fxSummonSlot = 3;
  data_->freeGroups.count = 0;
  EXPECT_FALSE(Run(37));
  data_->freeGroups.count = 10;
  g_fxSummonNoGroups = true;
  EXPECT_FALSE(Run(37));
  g_fxSummonNoGroups = false;
  EXPECT_EQ(g_fxSummonAsks, 1);
  EXPECT_TRUE(g_fxSummons.empty());
  EXPECT_NE(data_->armies[army].side, 0);

  data_->freeGroups.count = 10;
  EXPECT_FALSE(Run(37));
  const BattleArmyRecord& summoned = data_->armies[army];
  EXPECT_EQ(summoned.groupCount, 1);
  EXPECT_EQ(summoned.side, 0);
  EXPECT_EQ(summoned.position[0], 20500.0f);
  EXPECT_EQ(summoned.position[2], 40500.0f);
  EXPECT_NEAR(summoned.angle, 1.5707964f, 0.02f);  // whole degrees
  // Flagged for the special list, and in play.
  EXPECT_NE(summoned.flagsB & 0x2u, 0u);
  EXPECT_EQ(summoned.flags & 0x7u, 0u);
  ASSERT_EQ(g_fxSummons.size(), 1u);
  EXPECT_EQ(g_fxSummons[0].side, 0);
  EXPECT_EQ(g_fxSummons[0].value, 7);
  EXPECT_EQ(g_fxSummons[0].slot, 3);
  EXPECT_EQ(g_fxSummons[0].army, army);
  EXPECT_EQ(g_fxSummons[0].lifetimeTicks, 30 * 60);
  EXPECT_EQ(g_fxSummons[0].point.x, 20500.0f);
  EXPECT_EQ(board_.records[0].battleObject, kFirstSummonedArmy + 0);

  // The same slot summoned again is listed once among the special armies.
  EXPECT_FALSE(Run(37));
  const BattleByteList<kSideSpecialListCapacity>& list = data_->sides[0].specialArmies;
  EXPECT_EQ(std::count(list.entries, list.entries + list.Size(), static_cast<uint8_t>(army)), 1);
  EXPECT_EQ(g_fxSummons.size(), 2u);
}

// Summons through the battle data's own pool: each takes the next slot
// while the earlier summons live, and a slot comes back once its army has
// left the field or its lifetime has run out.
TEST_F(StratagemEffectsTest, SummonsFillThePoolAndTakeASlotBackOnlyOnceItsSummonIsOver) {
  UseTheBattleSummonPool();
  Row(9, 4, 0);
  Effect(9, 0, 37, 2);
  FieldArmy(2, 0, 1000.0f, 1000.0f);
  Cast(9, 2, 0, 20500.0f, 40500.0f);
  // The army slot `slot` summons, as the next cast deploys it.
  const auto summonAt = [&](uint32_t now) {
    SetNow(now);
    data_->freeGroups.count = 10;
    const int32_t slot = AllocSummonSlot(data_.get(), now);
    Run(37);
    return slot;
  };
  EXPECT_EQ(summonAt(100), 0);
  EXPECT_EQ(data_->summons.records[0].army, kFirstSummonedArmy);
  EXPECT_EQ(data_->summons.records[0].lifetimeTicks, 600);
  EXPECT_EQ(data_->summons.records[0].summonTick, 100u);
  EXPECT_EQ(data_->armies[kFirstSummonedArmy].side, 0);
  EXPECT_EQ(summonAt(200), 1);
  EXPECT_EQ(data_->armies[kFirstSummonedArmy + 1].side, 0);
  // Slot 1's army is beaten: its slot is the next one taken.
  data_->armies[kFirstSummonedArmy + 1].flags |= 0x1u;
  EXPECT_EQ(summonAt(300), 1);
  EXPECT_EQ(data_->summons.records[1].summonTick, 300u);
  EXPECT_EQ(data_->armies[kFirstSummonedArmy + 1].flags & 0x7u, 0u);
  EXPECT_EQ(summonAt(400), 2);
  // Slot 0's ten seconds are over at tick 700.
  EXPECT_EQ(summonAt(699), 3);
  EXPECT_EQ(summonAt(700), 0);
  EXPECT_EQ(data_->summons.records[0].summonTick, 700u);
}

// A slot whose summon's lifetime is over while its army still fights is
// taken by the next summon of either side. Summoned for the other side,
// the army leaves the special list of the side it fought for: left on
// both, it would be counted for both sides, and the side it left would
// see its former enemy's summon as its own (and the new side's armies
// would see their own summon as an enemy).
TEST_F(StratagemEffectsTest, ASlotTakenOverByTheOtherSideMovesItsArmyBetweenTheSpecialLists) {
  UseTheBattleSummonPool();
  constexpr int32_t kId = 9;
  Row(kId, 4, 0);
  Row(kId, 66, 1000);  // the range of the trigger conditions
  Effect(kId, 0, 37, 2);
  FieldArmy(2, 0, 1000.0f, 1000.0f);
  FieldArmy(5, 1, 20000.0f, 40000.0f);
  const int32_t army = kFirstSummonedArmy;
  const auto listed = [&](int32_t side) {
    const BattleByteList<kSideSpecialListCapacity>& list = data_->sides[side].specialArmies;
    return std::count(list.entries, list.entries + list.Size(), static_cast<uint8_t>(army));
  };
  // Each summon at (20500, 40500), by caster `caster` of `side`, at `now`.
  const auto summonFor = [&](int32_t caster, int32_t side, uint32_t now) {
    SetNow(now);
    data_->freeGroups.count = 10;
    Cast(kId, caster, side, 20500.0f, 40500.0f);
    Run(37);
  };

  summonFor(2, 0, 100);
  ASSERT_EQ(data_->armies[army].side, 0);
  EXPECT_EQ(listed(0), 1);
  EXPECT_EQ(listed(1), 0);
  // Side 0's summon outlives its slot; side 1 takes the slot over.
  summonFor(5, 1, 700);
  ASSERT_EQ(data_->summons.records[0].summonTick, 700u);
  ASSERT_EQ(data_->armies[army].side, 1);
  EXPECT_EQ(data_->armies[army].flags & 0x7u, 0u);
  EXPECT_EQ(listed(0), 0);
  EXPECT_EQ(listed(1), 1);
  // Side 1's army beside it has no enemy summon within the range.
  EXPECT_FALSE(EnemyPointInRange(5, kId));
  // And back again.
  summonFor(2, 0, 1300);
  ASSERT_EQ(data_->armies[army].side, 0);
  EXPECT_EQ(listed(0), 1);
  EXPECT_EQ(listed(1), 0);
}

}  // namespace
