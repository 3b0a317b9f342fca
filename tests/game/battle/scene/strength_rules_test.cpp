// The strength rules over a real battle data block and character table:
// the attrition table by unit class and state, the once-a-second striding
// at 60 and 30 frames per second, relief, side orders, the map layers'
// effects, the groups' pools, the bases' changes and bounds, the players'
// per-frame rule and the flags that hold it all.

#include "game/battle/scene/strength_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/data/state/character_record.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// Character rows of the three classes.
constexpr int32_t kSoldierRow = 10;
constexpr int32_t kOfficerRow = 11;
constexpr int32_t kSpecialRow = 12;
// The route node every placed thing stands on, and its position's cell.
constexpr int32_t kStrengthNode = 5;
constexpr float kStrengthX = 2500.0f;
constexpr float kStrengthZ = 3500.0f;

// What the fake operations saw.
struct StrengthOpsLog {
  std::vector<int32_t> defeated;
  std::vector<std::pair<int32_t, float>> actorDamage;
  std::vector<std::vector<int32_t>> groupDamage;  // group, amount, ticks
  std::vector<int32_t> refreshedBases;
  std::vector<int32_t> unitEffects;  // emplacement index per call
  uint64_t influence = 0;
  uint64_t emplacements = 0;
  float effectPerEmplacement = 0.0f;
  bool takesEvent = false;
  // Emplacement entries by index: type, side, effect value.
  int32_t entries[kEmplacementLayerBits][3] = {};
};
StrengthOpsLog* g_strengthLog = nullptr;

StrengthRuleOps FakeStrengthOps() {
  StrengthRuleOps ops;
  ops.actorPosition = [](int32_t, hxgl::S_VECTOR4* out) {
    *out = hxgl::S_VECTOR4{kStrengthX, 0.0f, kStrengthZ, 1.0f};
    return true;
  };
  ops.influenceCell = [](const hxgl::S_VECTOR4&) { return g_strengthLog->influence; };
  ops.emplacementCell = [](const hxgl::S_VECTOR4&) { return g_strengthLog->emplacements; };
  ops.unitEmplacementEffect = [](int32_t i, int32_t, int32_t, float* amount) {
    g_strengthLog->unitEffects.push_back(i);
    *amount += g_strengthLog->effectPerEmplacement;
  };
  ops.groupEmplacementEffect = [](int32_t, int32_t, int32_t, float* gain) {
    *gain += g_strengthLog->effectPerEmplacement;
  };
  ops.baseEmplacementEffect = [](int32_t, int32_t, int32_t, float* change) {
    *change += g_strengthLog->effectPerEmplacement;
  };
  ops.emplacementEntry = [](int32_t i, int32_t* type, int32_t* side, int32_t* value) {
    *type = g_strengthLog->entries[i][0];
    *side = g_strengthLog->entries[i][1];
    *value = g_strengthLog->entries[i][2];
    return true;
  };
  ops.defeatUnit = [](int32_t unit) { g_strengthLog->defeated.push_back(unit); };
  ops.damageActor = [](int32_t actor, float amount) { g_strengthLog->actorDamage.emplace_back(actor, amount); };
  ops.damageGroup = [](int32_t group, int32_t amount, int32_t ticks) {
    g_strengthLog->groupDamage.push_back({group, amount, ticks});
  };
  ops.refreshBase = [](int32_t base) { g_strengthLog->refreshedBases.push_back(base); };
  ops.postActorEvent = [](int32_t, int32_t code) { return code == 20 && g_strengthLog->takesEvent; };
  return ops;
}

void ClearStrengthModeFlags() {
  GameModeState* s = GetGameModeState();
  s->flagsA.store(0);
  s->flagsB.store(0);
}

class StrengthRulesTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 4u << 20;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(AllocateCharacterTable());
    CharacterTable* table = GetCharacterTable();
    const int32_t rows[][3] = {{kSoldierRow, 0, -1}, {kOfficerRow, 0, 40}, {kSpecialRow, 190, -1}};
    for (const auto& row : rows) {
      CharacterRecord* record = GetCharacterRecord(table, row[0]);
      SetCharacterIndex(record, row[0]);
      record->typeCode = static_cast<int16_t>(row[1]);
      record->officer = static_cast<int16_t>(row[2]);
    }
    ClearStrengthModeFlags();
    ClearCurrentBattlePlayerBlock();
    g_strengthLog = &log_;
    // The node the fake actors stand on: its cell names it whole.
    battle_->grid[GridCell()].routeNodes[1] = kStrengthNode;
    battle_->grid[GridCell()].kind = 0;
  }
  void TearDown() override {
    g_strengthLog = nullptr;
    ClearCurrentBattlePlayerBlock();
    ReleaseCharacterTable();
    ClearStrengthModeFlags();
  }

  static int32_t GridCell() {
    return static_cast<int32_t>(kStrengthZ / 1000.0f) * kBattleGridSide + static_cast<int32_t>(kStrengthX / 1000.0f);
  }
  BattleRouteNodeRecord& Node() { return battle_->routeNodes[kStrengthNode]; }
  void SetCellBase(int32_t side, uint8_t base) { battle_->grid[GridCell()].spread[2 + side] = base; }

  BattleUnitRecord& PlaceUnit(int32_t u, int32_t side, int32_t row, float strength, float maximum = 1000.0f) {
    BattleUnitRecord& unit = battle_->units[u];
    unit.index = u;
    unit.side = side;
    unit.group = 3;
    unit.masterRow = row;
    unit.strength = strength;
    unit.maximumStrength = maximum;
    battle_->groups[3].army = 1;
    return unit;
  }
  // A base of `owner` on the node, with its relief until `until`.
  BattleBaseRecord& PlaceBase(int32_t b, int32_t owner, uint32_t until, int32_t relief) {
    BattleBaseRecord& base = battle_->bases[b];
    base.position[0] = kStrengthX;
    base.position[1] = 0.0f;
    base.position[2] = kStrengthZ;
    base.owner = owner;
    base.reliefUntilTick = until;
    base.reliefValue = relief;
    base.baseFlags = 0x2u;
    Node().base = static_cast<uint8_t>(b);
    return base;
  }

  // `turns` turns of the record at index 0: ticks 0, 60, 120, ...
  void RunTurns(int32_t turns, float factor = 1.0f) {
    for (int32_t i = 0; i < turns; ++i) {
      StrengthRuleFrame frame;
      frame.tick = static_cast<uint32_t>(i) * 60u;
      frame.factor = factor;
      RunUnitStrengthRules(frame, ops_);
    }
  }

  SystemArena system_;
  ScopedProgramHeap heap_{kHeapBytes};
  ScopedBattleData battle_;
  StrengthOpsLog log_;
  StrengthRuleOps ops_ = FakeStrengthOps();
};

TEST_F(StrengthRulesTest, HostileGroundWearsUnitsDownToTheirClassFloor) {
  struct Case {
    const char* name;
    int32_t row;
    uint8_t state;
    uint8_t cellBase;  // the cell's base for the unit's node and side
    float factor;
    int32_t turns;
    float strength;
  };
  const Case cases[] = {
      {"soldier, state 0: 20 a second", kSoldierRow, 0, 20, 1.0f, 1, 980.0f},
      {"soldier, state 0: stops at 30 percent", kSoldierRow, 0, 20, 1.0f, 40, 300.0f},
      {"soldier, state 1", kSoldierRow, 1, 20, 1.0f, 2, 940.0f},
      {"soldier, state 1: stops at 20 percent", kSoldierRow, 1, 20, 1.0f, 40, 200.0f},
      {"soldier, state 2: stops at 10 percent", kSoldierRow, 2, 20, 1.0f, 30, 100.0f},
      {"officer, state 0: stops at 70 percent", kOfficerRow, 0, 20, 1.0f, 40, 700.0f},
      {"officer, state 2: stops at 50 percent", kOfficerRow, 2, 20, 1.0f, 40, 500.0f},
      {"half the loss at a raised attrition level", kSoldierRow, 0, 20, 0.5f, 2, 980.0f},
      {"state 3 is no hostile ground", kSoldierRow, 3, 20, 1.0f, 5, 1000.0f},
      {"state 3 in a base's cell wears as state 1", kSoldierRow, 3, 4, 1.0f, 1, 970.0f},
      {"state 0 in a base's cell wears as state 1", kSoldierRow, 0, 4, 1.0f, 1, 970.0f},
      {"state 2 keeps its own rate in a base's cell", kSoldierRow, 2, 4, 1.0f, 1, 960.0f},
      {"special rows wear by the battle constant to 0", kSpecialRow, 2, 20, 1.0f, 1, 950.0f},
      {"special rows have no floor", kSpecialRow, 0, 20, 1.0f, 25, 0.0f},
  };
  battle_->specialUnitLoss = 5000;  // 5 percent of the maximum a second
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BattleUnitRecord& unit = PlaceUnit(0, 0, c.row, 1000.0f);
    Node().attrition[0] = c.state;
    SetCellBase(0, c.cellBase);
    RunTurns(c.turns, c.factor);
    EXPECT_FLOAT_EQ(unit.strength, c.strength);
  }
}

TEST_F(StrengthRulesTest, AConstructedBattleHasNoHostileGround) {
  // Nothing has given the route nodes an attrition level: units and
  // groups keep their strength.
  BattleUnitRecord& unit = PlaceUnit(0, 0, kSoldierRow, 1000.0f);
  BattleUnitRecord& officer = PlaceUnit(60, 1, kOfficerRow, 1000.0f);
  // Army 60 is handled with units 0 and 60, at ticks 0, 60 and 120.
  BattleGroupRecord& group = battle_->groups[3];
  group.army = 60;
  group.node = kStrengthNode;
  group.strength = group.strengthMax = 1000;
  battle_->armies[60].side = 0;
  battle_->armies[60].group = 3;
  battle_->groups[4] = group;
  battle_->groups[4].node = kBattleNoRouteNode;
  RunTurns(3);
  EXPECT_FLOAT_EQ(unit.strength, 1000.0f);
  EXPECT_FLOAT_EQ(officer.strength, 1000.0f);
  EXPECT_EQ(group.strength, 1000);
  EXPECT_EQ(battle_->groups[4].strength, 1000);
}

TEST_F(StrengthRulesTest, EveryRecordIsHandledOnceASecondAtSixtyAndThirtyFramesPerSecond) {
  for (int32_t ticks : {1, 2}) {
    SCOPED_TRACE(ticks);
    for (int32_t u = 0; u < kBattleUnits; ++u) PlaceUnit(u, u % 2, kSoldierRow, 1000.0f);
    Node().attrition[0] = Node().attrition[1] = 0;
    // One second of frames, starting mid-second.
    for (uint32_t t = 30; t < 90; t += static_cast<uint32_t>(ticks)) {
      StrengthRuleFrame frame;
      frame.tick = t;
      frame.frameTicks = ticks;
      RunUnitStrengthRules(frame, ops_);
    }
    for (int32_t u = 0; u < kBattleUnits; ++u) EXPECT_FLOAT_EQ(battle_->units[u].strength, 980.0f) << u;
  }
  // At 30 frames per second unit 35 is handled with unit 5 (every 30th
  // from (T mod 60) / 2), not at tick 70.
  PlaceUnit(35, 0, kSoldierRow, 1000.0f);
  PlaceUnit(5, 0, kSoldierRow, 1000.0f);
  StrengthRuleFrame frame;
  frame.tick = 70;
  frame.frameTicks = 2;
  RunUnitStrengthRules(frame, ops_);
  EXPECT_FLOAT_EQ(battle_->units[35].strength, 980.0f);
  EXPECT_FLOAT_EQ(battle_->units[5].strength, 980.0f);
}

TEST_F(StrengthRulesTest, UnitsTheRulesPassOver) {
  struct Case {
    const char* name;
    int32_t side;
    int32_t group;
    uint8_t flags;
    int32_t nodeState;
  };
  const Case cases[] = {
      {"defeated", 0, 3, kUnitFlagDefeated, 0},
      {"fixed: a player's own", 0, 3, kUnitFlagFixed, 0},
      {"no side", 2, 3, 0, 0},
      {"no group", 0, kBattleNoGroup, 0, 0},
      {"on a closed node", 0, 3, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ground, an order and the influence layer would all change it.
    BattleUnitRecord& unit = PlaceUnit(0, c.side, kSoldierRow, 500.0f);
    unit.group = c.group;
    unit.flags = c.flags;
    Node().state = c.nodeState;
    Node().attrition[0] = 0;
    battle_->sides[0].attritionOrder = {50.0f, 10, 10, 1000};
    log_.influence = kInfluenceSide0 | kInfluenceHealLarge;
    RunTurns(1);
    EXPECT_FLOAT_EQ(unit.strength, 500.0f);
  }
}

TEST_F(StrengthRulesTest, BaseReliefReplacesTheGroundsWearWhileItRuns) {
  BattleUnitRecord& unit = PlaceUnit(0, 0, kSoldierRow, 500.0f);
  Node().attrition[0] = 2;
  PlaceBase(4, 0, 120, 3);
  // Ticks 0 and 60: relief (3 percent of 1,000); tick 120: the relief has
  // ended and the ground wears again.
  RunTurns(2);
  EXPECT_FLOAT_EQ(unit.strength, 560.0f);
  StrengthRuleFrame frame;
  frame.tick = 120;
  RunUnitStrengthRules(frame, ops_);
  EXPECT_FLOAT_EQ(unit.strength, 520.0f);

  // The other side's base gives no relief.
  battle_->bases[4].owner = 1;
  battle_->bases[4].reliefUntilTick = 10000;
  unit.strength = 500.0f;
  RunTurns(1);
  EXPECT_FLOAT_EQ(unit.strength, 460.0f);
}

TEST_F(StrengthRulesTest, SideOrdersWearUnitsToTheOrdersFloorUntilTheyEnd) {
  struct Case {
    const char* name;
    int32_t row;
    uint32_t until;
    float start;
    float strength;
  };
  const Case cases[] = {
      {"soldier", kSoldierRow, 100, 1000.0f, 950.0f},
      {"soldier stops at the order's floor", kSoldierRow, 100, 920.0f, 900.0f},
      {"officer reads the officer floor", kOfficerRow, 100, 1000.0f, 980.0f},
      {"an ended order wears nothing", kSoldierRow, 0, 1000.0f, 1000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleUnitRecord& unit = PlaceUnit(0, 1, c.row, c.start);
    Node().attrition[1] = 3;
    battle_->sides[1].attritionOrder = {50.0f, 98, 90, c.until};
    StrengthRuleFrame frame;
    frame.tick = 60;
    RunUnitStrengthRules(frame, ops_);
    EXPECT_FLOAT_EQ(unit.strength, c.strength);
  }
  // The order takes a unit to 0: it is defeated.
  PlaceUnit(0, 1, kSoldierRow, 30.0f);
  battle_->sides[1].attritionOrder = {50.0f, 0, 0, 100};
  RunTurns(1);
  EXPECT_EQ(log_.defeated, std::vector<int32_t>{0});
}

TEST_F(StrengthRulesTest, AUnitAtZeroOnHostileGroundIsDefeated) {
  PlaceUnit(0, 0, kSpecialRow, 0.0f);
  Node().attrition[0] = 0;
  RunTurns(1);
  EXPECT_EQ(log_.defeated, std::vector<int32_t>{0});
  // Above its floor a unit is only worn.
  log_.defeated.clear();
  PlaceUnit(0, 0, kSoldierRow, 20.0f, 100.0f);
  RunTurns(1);
  EXPECT_TRUE(log_.defeated.empty());
}

TEST_F(StrengthRulesTest, TheMapLayersMoveAUnitsStrength) {
  Node().attrition[0] = 3;
  BattleUnitRecord& unit = PlaceUnit(0, 0, kSoldierRow, 500.0f);
  // Emplacements 0 and 5 cover the cell (bit 40 is past the layer).
  log_.emplacements = (1ull << 0) | (1ull << 5) | (1ull << 40);
  log_.effectPerEmplacement = -7.0f;
  // Both heals, both strikes, for side 0.
  log_.influence = kInfluenceSide0 | kInfluenceHealSmall | kInfluenceHealLarge | kInfluenceStrikeHeavy |
                   kInfluenceStrikeLight;
  RunTurns(1);
  EXPECT_EQ(log_.unitEffects, (std::vector<int32_t>{0, 5}));
  EXPECT_FLOAT_EQ(unit.strength, 500.0f - 14.0f + 3.0f);
  // Army 1 is not special: no damage.
  EXPECT_TRUE(log_.actorDamage.empty());

  // A special army's unit takes both strikes on its actor.
  battle_->groups[3].army = 120;
  RunTurns(1);
  ASSERT_EQ(log_.actorDamage.size(), 2u);
  EXPECT_EQ(log_.actorDamage[0], (std::pair<int32_t, float>{0, 200.0f}));
  EXPECT_EQ(log_.actorDamage[1], (std::pair<int32_t, float>{0, 100.0f}));

  // The other side's bit: the effect bits are not for this unit.
  log_.actorDamage.clear();
  log_.emplacements = 0;
  log_.influence = kInfluenceSide1 | kInfluenceHealLarge | kInfluenceStrikeHeavy;
  unit.strength = 500.0f;
  RunTurns(1);
  EXPECT_FLOAT_EQ(unit.strength, 500.0f);
  EXPECT_TRUE(log_.actorDamage.empty());

  // An actor outside the battle world reads no layer.
  ops_.actorPosition = [](int32_t, hxgl::S_VECTOR4* out) {
    *out = hxgl::S_VECTOR4{-10.0f, 0.0f, kStrengthZ, 1.0f};
    return true;
  };
  log_.influence = kInfluenceSide0 | kInfluenceHealLarge;
  battle_->routeNodes[0].attrition[0] = 3;
  RunTurns(1);
  EXPECT_FLOAT_EQ(unit.strength, 500.0f);
}

class GroupStrengthTest : public StrengthRulesTest {
 protected:
  BattleGroupRecord& PlaceGroup(int32_t g, int32_t army, int32_t row, int32_t strength, int32_t maximum = 1000) {
    BattleGroupRecord& group = battle_->groups[g];
    group.army = army;
    group.node = kStrengthNode;
    group.masterRow = row;
    group.strength = strength;
    group.strengthMax = maximum;
    group.flags = 0;
    group.position[0] = kStrengthX;
    group.position[2] = kStrengthZ;
    BattleArmyRecord& record = battle_->armies[army];
    record.side = 0;
    // The army's steps walk its group list.
    bool listed = false;
    for (int32_t i = 0; i < record.groupCount; ++i) listed = listed || record.groupList[i] == g;
    if (!listed && record.groupCount < kArmyGroupListCapacity) record.groupList[record.groupCount++] = g;
    return group;
  }
  void Step(int32_t g, int32_t state, float factor = 1.0f) {
    StrengthRuleFrame frame;
    frame.tick = 60;
    frame.factor = factor;
    SideAttritionOrder orders[2] = {ReadSideAttritionOrder(battle_->sides[0], 60),
                                    ReadSideAttritionOrder(battle_->sides[1], 60)};
    GroupStrengthStep(g, state, frame, orders, ops_);
  }
};

TEST_F(GroupStrengthTest, GroupPoolsWearByAHundredthOfTheirMaximumToTheSoldierFloor) {
  struct Case {
    const char* name;
    int32_t row;
    int32_t state;
    uint8_t cellBase;
    float factor;
    int32_t start;
    int32_t strength;
  };
  const Case cases[] = {
      {"state 0", kSoldierRow, 0, 20, 1.0f, 1000, 990},
      {"state 0 at the floor", kSoldierRow, 0, 20, 1.0f, 300, 300},
      {"state 0 just above the floor", kSoldierRow, 0, 20, 1.0f, 305, 300},
      {"state 2 floor", kSoldierRow, 2, 20, 1.0f, 105, 100},
      {"half at a raised level", kSoldierRow, 0, 20, 0.5f, 1000, 995},
      {"state 3: no rule", kSoldierRow, 3, 20, 1.0f, 1000, 1000},
      {"state 3 in a base's cell: state 1", kSoldierRow, 3, 2, 1.0f, 205, 200},
      {"a state above 3: no rule", kSoldierRow, 7, 20, 1.0f, 1000, 1000},
      {"special rows by the constant", kSpecialRow, 1, 20, 1.0f, 1000, 980},
      {"special rows not below 0", kSpecialRow, 1, 20, 1.0f, 15, 0},
      {"a pool above its maximum comes down to it", kSoldierRow, 3, 20, 1.0f, 1200, 1000},
  };
  battle_->specialGroupLoss = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BattleGroupRecord& group = PlaceGroup(8, 30, c.row, c.start);
    SetCellBase(0, c.cellBase);
    Step(8, c.state, c.factor);
    EXPECT_EQ(group.strength, c.strength);
  }
}

TEST_F(GroupStrengthTest, OrdersReliefAndTheMapLayersMoveAGroupsPool) {
  BattleGroupRecord& group = PlaceGroup(8, 30, kSoldierRow, 900);
  // An order: a hundredth of the maximum down to its floor.
  battle_->sides[0].attritionOrder = {5.0f, 0, 85, 1000};
  Step(8, 3);
  EXPECT_EQ(group.strength, 890);
  group.strength = 855;
  Step(8, 3);
  EXPECT_EQ(group.strength, 850);
  battle_->sides[0].attritionOrder = {};

  // Relief (a tick's percentage, so 60 times it a turn) instead of the
  // ground, up to the maximum.
  PlaceBase(2, 0, 1000, 1);
  group.strength = 100;
  Step(8, 2);
  EXPECT_EQ(group.strength, 700);
  Step(8, 2);
  EXPECT_EQ(group.strength, 1000);
  battle_->bases[2].reliefUntilTick = 0;
  Node().base = kBattleNoBase;

  // Emplacement gains a tick (60 a turn), then the influence heals and the
  // damage requests.
  group.strength = 500;
  log_.emplacements = 0x3;
  log_.effectPerEmplacement = -1.5f;
  log_.influence = kInfluenceSide0 | kInfluenceHealSmall | kInfluenceHealLarge | kInfluenceStrikeHeavy |
                   kInfluenceStrikeLight;
  Step(8, 3);
  EXPECT_EQ(group.strength, 500 - 180 + 3);
  const std::vector<std::vector<int32_t>> requests = {{8, 2000, 600}, {8, 1000, 600}};
  EXPECT_EQ(log_.groupDamage, requests);
  // The gains never take a pool below 0.
  log_.effectPerEmplacement = -100.0f;
  log_.influence = 0;
  Step(8, 3);
  EXPECT_EQ(group.strength, 0);

  // A group off the battle world reads no layer cell.
  group.strength = 500;
  group.position[0] = -5.0f;
  log_.influence = kInfluenceSide0 | kInfluenceHealLarge | kInfluenceStrikeHeavy;
  log_.groupDamage.clear();
  Step(8, 3);
  EXPECT_EQ(group.strength, 500);
  EXPECT_TRUE(log_.groupDamage.empty());
}

TEST_F(GroupStrengthTest, GroupsOutOfPlayAndArmiesThatCannotWearAreLeftAlone) {
  for (uint8_t flags : {uint8_t{0x1}, uint8_t{0x2}, uint8_t{0x4}}) {
    SCOPED_TRACE(flags);
    BattleGroupRecord& group = PlaceGroup(8, 30, kSoldierRow, 1000);
    group.flags = flags;
    Step(8, 0);
    EXPECT_EQ(group.strength, 1000);
  }

  // The army step: every group of the army with the lead group's node's
  // state for the army's side.
  // Army 60 is handled at ticks 0, 60, ...
  PlaceGroup(8, 60, kSoldierRow, 1000);
  PlaceGroup(9, 60, kSoldierRow, 1000);
  battle_->groups[9].node = 6;  // its own node is not what decides
  battle_->armies[60].group = 8;
  Node().attrition[0] = 0;
  battle_->routeNodes[6].attrition[0] = 3;
  RunTurns(1);
  EXPECT_EQ(battle_->groups[8].strength, 990);
  EXPECT_EQ(battle_->groups[9].strength, 990);
  struct ArmyCase {
    const char* name;
    uint32_t flags;
    int32_t side;
    int32_t nodeState;
    int32_t lead;
  };
  const ArmyCase cases[] = {
      {"out of play", 0x1, 0, 0, 8},
      {"withdrawn", 0x4, 0, 0, 8},
      {"held", 0x8, 0, 0, 8},
      {"no side", 0, 2, 0, 8},
      {"the lead group's node is closed", 0, 0, 6, 8},
      {"no lead group", 0, 0, 0, kBattleNoGroup},
  };
  for (const ArmyCase& c : cases) {
    SCOPED_TRACE(c.name);
    battle_->groups[8].strength = battle_->groups[9].strength = 1000;
    battle_->armies[60].flags = c.flags;
    battle_->armies[60].side = c.side;
    battle_->armies[60].group = c.lead;
    Node().state = c.nodeState;
    RunTurns(1);
    EXPECT_EQ(battle_->groups[8].strength, 1000);
    EXPECT_EQ(battle_->groups[9].strength, 1000);
  }
}

TEST_F(StrengthRulesTest, BasesChangeByTheirEmplacementsAndPenaltiesWithinTheirBounds) {
  struct Case {
    const char* name;
    float effect;  // per covering emplacement; two cover the base
    int32_t penalty;
    uint32_t penaltyUntil;
    uint32_t reliefUntil;
    int32_t start;
    int32_t strength;
    bool refreshed;
  };
  const Case cases[] = {
      {"emplacements, cut toward zero", -1.4f, 0, 0, 0, 100, 98, true},
      {"a penalty while it runs", 0.0f, 30, 1000, 0, 100, 70, true},
      {"an ended penalty", 0.0f, 30, 10, 0, 100, 100, false},
      {"relief spares the penalty", 0.0f, 30, 1000, 1000, 100, 100, false},
      {"relief keeps the emplacements", 2.0f, 30, 1000, 1000, 100, 104, true},
      {"never below -1,000", 0.0f, 500, 1000, 0, -800, -1000, true},
      {"never above the maximum", 400.0f, 0, 0, 0, 1900, 2000, true},
      {"changes smaller than 1 change nothing", 0.3f, 0, 0, 0, 100, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.refreshedBases.clear();
    BattleBaseRecord& base = PlaceBase(0, 1, c.reliefUntil, 0);
    base.strength = c.start;
    base.strengthMax = 2000;
    battle_->sides[1].basePenalty = {c.penalty, c.penaltyUntil};
    log_.emplacements = 0x6;
    log_.effectPerEmplacement = c.effect;
    StrengthRuleFrame frame;
    frame.tick = 60;
    RunUnitStrengthRules(frame, ops_);
    EXPECT_EQ(base.strength, c.strength);
    EXPECT_EQ(log_.refreshedBases, c.refreshed ? std::vector<int32_t>{0} : std::vector<int32_t>{});
  }
  // Bases outside the world, without the preparation's flag or without an
  // owner are not touched.
  BattleBaseRecord& base = PlaceBase(0, 1, 0, 0);
  battle_->sides[1].basePenalty = {30, 1000};
  for (int32_t variant = 0; variant < 3; ++variant) {
    base.strength = 100;
    base.baseFlags = variant == 1 ? 0x1u : 0x2u;
    base.owner = variant == 2 ? 2 : 1;
    base.position[1] = variant == 0 ? -1.0f : 0.0f;
    StrengthRuleFrame frame;
    frame.tick = 60;
    RunUnitStrengthRules(frame, ops_);
    EXPECT_EQ(base.strength, 100) << variant;
  }
}

class PlayerStrengthTest : public StrengthRulesTest {
 protected:
  void SetUp() override {
    StrengthRulesTest::SetUp();
    players_ = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players_, false);
    players_->playerCount = 1;
    players_->players[0].unit = 2;
    players_->players[0].side = 0;
    // The player's unit is kept out of the staggered rule.
    PlaceUnit(2, 0, kOfficerRow, 900.0f).flags = kUnitFlagFixed;
  }
  // One frame at a tick that strides past unit 2.
  void Frame() {
    StrengthRuleFrame frame;
    frame.tick = 61;
    RunUnitStrengthRules(frame, ops_);
  }
  BattleUnitRecord& Unit() { return battle_->units[2]; }
  BattlePlayerBlock* players_ = nullptr;
};

TEST_F(PlayerStrengthTest, APlayersUnitWearsEveryFrameByTheOfficerTable) {
  struct Case {
    const char* name;
    uint8_t state;
    uint8_t cellBase;  // side 0's base of the cell
    float start;
    float strength;
  };
  const Case cases[] = {
      {"state 0: 20 a second", 0, 20, 900.0f, 900.0f - 20.0f / 60.0f},
      {"state 2: 40 a second", 2, 20, 900.0f, 900.0f - 40.0f / 60.0f},
      {"at the floor", 0, 20, 700.0f, 700.0f},
      {"state 3: nothing", 3, 20, 900.0f, 900.0f},
      {"state 3 in a base's cell: state 1", 3, 7, 900.0f, 900.0f - 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node().attrition[0] = c.state;
    SetCellBase(0, c.cellBase);
    Unit().strength = c.start;
    Frame();
    EXPECT_FLOAT_EQ(Unit().strength, c.strength);
  }
  // An action that takes event 20 keeps the unit out of the frame.
  Node().attrition[0] = 2;
  SetCellBase(0, 20);
  Unit().strength = 900.0f;
  log_.takesEvent = true;
  Frame();
  EXPECT_FLOAT_EQ(Unit().strength, 900.0f);
  log_.takesEvent = false;
  // Only players up to the player count.
  players_->playerCount = 0;
  Frame();
  EXPECT_FLOAT_EQ(Unit().strength, 900.0f);
}

TEST_F(PlayerStrengthTest, OrdersReliefEmplacementsAndTheStockGaugeOfAPlayer) {
  Node().attrition[0] = 3;
  battle_->sides[0].attritionOrder = {120.0f, 80, 10, 1000};
  Frame();
  EXPECT_FLOAT_EQ(Unit().strength, 898.0f);
  Unit().strength = 720.0f;
  Frame();
  EXPECT_FLOAT_EQ(Unit().strength, 720.0f);
  battle_->sides[0].attritionOrder = {};

  // Relief of a base of side 0: a sixtieth of its percentage a frame.
  PlaceBase(3, 0, 1000, 6);
  Node().attrition[0] = 2;
  Unit().strength = 600.0f;
  Frame();
  EXPECT_FLOAT_EQ(Unit().strength, 601.0f);
  Node().base = kBattleNoBase;

  // Emplacements: types 0 and 1 of side 0 heal, type 6 fills the stock
  // gauge; other types, sides and unused entries add nothing.
  Node().attrition[0] = 3;
  log_.emplacements = 0x3F;
  const int32_t entries[6][3] = {{0, 0, 30}, {1, 0, 30}, {1, 1, 500}, {6, 1, 300}, {3, 0, 500}, {-1, 0, 500}};
  for (int32_t i = 0; i < 6; ++i) {
    for (int32_t w = 0; w < 3; ++w) log_.entries[i][w] = entries[i][w];
  }
  players_->players[0].stock = {0, 1000, 0, 2};
  Unit().strength = 600.0f;
  Frame();
  EXPECT_FLOAT_EQ(Unit().strength, 600.0f + (30.0f + 30.0f) * 1000.0f / 6000.0f / 60.0f);
  EXPECT_EQ(players_->players[0].stock.fill, 500);
  Frame();
  EXPECT_EQ(players_->players[0].stock.count, 1);
  EXPECT_EQ(players_->players[0].stock.fill, 0);
}

TEST(BattleStockGaugeTest, FillCarriesWholeStocksUpToTheLimit) {
  struct Case {
    const char* name;
    BattlePlayerRecord::StockGauge start;
    int32_t add;
    BattlePlayerRecord::StockGauge end;
  };
  const Case cases[] = {
      {"fills", {100, 1000, 0, 3}, 250, {350, 1000, 0, 3}},
      {"carries one", {900, 1000, 0, 3}, 250, {150, 1000, 1, 3}},
      {"carries several", {0, 1000, 0, 5}, 3500, {500, 1000, 3, 5}},
      {"at the limit the fill is 0", {900, 1000, 2, 3}, 250, {0, 1000, 3, 3}},
      {"stays full at the limit", {0, 1000, 3, 3}, 250, {0, 1000, 3, 3}},
      {"a gauge without a size only fills", {0, 0, 0, 3}, 250, {250, 0, 0, 3}},
      {"a fill near the top does not wrap", {2147483000, 1000, 0, 2}, 1000, {0, 1000, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattlePlayerRecord::StockGauge gauge = c.start;
    AddStockGauge(&gauge, c.add);
    EXPECT_EQ(gauge.fill, c.end.fill);
    EXPECT_EQ(gauge.count, c.end.count);
    EXPECT_EQ(gauge.limit, c.end.limit);
  }
}

TEST_F(StrengthRulesTest, TheFlagsThatHoldTheRules) {
  struct Case {
    const char* name;
    uint32_t a;
    uint32_t b;
    bool held;
  };
  const Case cases[] = {
      {"none", 0, 0, false},       {"A 0x4", 0x4, 0, true},           {"A 0x80000", 0x80000, 0, true},
      {"A 0x100000", 0x100000, 0, true}, {"A 0x400000", 0x400000, 0, true}, {"B 0x1000", 0, 0x1000, true},
      {"A 0x8", 0x8, 0, false},    {"B 0x800", 0, 0x800, false},
  };
  Node().attrition[0] = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BattleUnitRecord& unit = PlaceUnit(0, 0, kSoldierRow, 1000.0f);
    GetGameModeState()->flagsA.store(c.a);
    GetGameModeState()->flagsB.store(c.b);
    RunTurns(1);
    EXPECT_FLOAT_EQ(unit.strength, c.held ? 1000.0f : 980.0f);
  }
  ClearStrengthModeFlags();
  // No battle data: nothing to do, nothing touched.
  SetBattleDataBlock(nullptr);
  RunTurns(1);
  SetBattleDataBlock(battle_.get());
}

}  // namespace
