// The kind choice tests of computer-steered units, alone and as the action
// choice chain asks them: the shared routines, each test's kind in the
// chain's order, the fields the tests write, and the services they join.

#include "game/battle/behaviour/kind_choice.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/behaviour/engagement_decisions.h"
#include "game/battle/behaviour/leader_action_choice.h"
#include "game/battle/behaviour/simulation_step.h"
#include "game/battle/behaviour/target_validity.h"
#include "game/battle/behaviour/unit_targeting.h"
#include "game/data/state/character_record.h"
#include "tests/support/battle_unit_step_fixture.h"

namespace {

constexpr int32_t kChoiceUnit = 5;
constexpr int32_t kChoiceGroup = 7;
constexpr int32_t kChoiceArmy = 3;
constexpr int32_t kChoicePlayerUnit = 20;
constexpr int32_t kChoiceTargetUnit = 9;
constexpr int32_t kChoiceRow = 120;
constexpr uint8_t kChoiceArea = 3;

// The values the shared generator gives from `seed`, first draw first.
std::array<uint32_t, 6> DrawsFrom(uint32_t seed) {
  std::array<uint32_t, 6> draws{};
  for (uint32_t& draw : draws) {
    seed = seed * 1103515245u + 12345u;
    draw = seed >> 16;
  }
  return draws;
}

// The first seed whose draws (each mod 100) satisfy `wanted`.
uint32_t SeedWhere(const std::function<bool(const std::array<uint32_t, 6>&)>& wanted) {
  for (uint32_t seed = 1; seed < 1000000u; ++seed) {
    std::array<uint32_t, 6> draws = DrawsFrom(seed);
    for (uint32_t& draw : draws) draw %= 100u;
    if (wanted(draws)) return seed;
  }
  ADD_FAILURE() << "no seed found";
  return 0;
}

// The test doubles of the owners the tests ask.
struct ChoiceAnswers {
  bool state5 = false;
  bool liveEntry = false;
  bool nearGround = false;
  float ground = 0.0f;
  bool nodeNear = false;
  bool ready = false;
  int32_t rate = 0;
  bool engageNow = false;
  int32_t ridden = -1;
  bool status = false;
  int32_t affinity = -1;
  int32_t relation = 2;
  int32_t statusValue = 100;
  bool weaponUsable = false;
  int32_t garrisonAreas[2] = {128, 128};
  bool entersEnemyBase = false;
  float standOffset = 0.0f;
};
ChoiceAnswers& Answers() {
  static ChoiceAnswers answers;
  return answers;
}
KindChoiceOps AnsweringOps() {
  KindChoiceOps ops;
  ops.isCellInState5Area = [](int32_t, int32_t) { return Answers().state5; };
  ops.findLiveEntryByIndex = [](int32_t) { return Answers().liveEntry; };
  ops.isUnitNearGround = [](const UnitRuntimeRecord&) { return Answers().nearGround; };
  ops.groundHeightUnder = [](const hxgl::S_VECTOR4&) { return Answers().ground; };
  ops.isNodeNear = [](int32_t, int32_t) { return Answers().nodeNear; };
  ops.isAttackReady = [](const UnitRuntimeRecord&) { return Answers().ready; };
  ops.attackRate = [](int32_t, int32_t) { return Answers().rate; };
  ops.canEngageNow = [](const UnitRuntimeRecord&) { return Answers().engageNow; };
  ops.getRiddenActor = [](int32_t) { return Answers().ridden; };
  ops.queryActorStatus = [](int32_t) { return Answers().status; };
  ops.getUnitAffinityClass = [](int32_t) { return Answers().affinity; };
  ops.getSideRelationValue = [](int32_t, int32_t) { return Answers().relation; };
  ops.getActorStatusValue = [](int32_t) { return Answers().statusValue; };
  ops.isWeaponClassUsable = [](int32_t) { return Answers().weaponUsable; };
  ops.getBaseOfGarrisonArmy = [](int32_t, int32_t* a, int32_t* b) {
    *a = Answers().garrisonAreas[0];
    *b = Answers().garrisonAreas[1];
  };
  ops.routeEntersEnemyBase = [](int32_t, int32_t, int32_t) { return Answers().entersEnemyBase; };
  ops.getMapSlotStandPoint = [](int32_t, hxgl::S_VECTOR4* point) {
    *point = hxgl::S_VECTOR4{10500.0f + Answers().standOffset, 0.0f, 10500.0f, 1.0f};
    return int32_t{9};
  };
  return ops;
}

// Player services a case may set.
struct ChoicePlayers {
  bool available = false;
  int32_t counter = 0;
  int32_t linked = 150;
};
ChoicePlayers& Players() {
  static ChoicePlayers players;
  return players;
}

// The stage object a case has broken (state 2 or 3); every other object of
// the stage set stands.
int32_t& ChoiceBrokenStageObject() {
  static int32_t object = -1;
  return object;
}

// A seed under which the chain's own draws (kinds 3, 26, 20, 30) all miss.
uint32_t QuietSeed() {
  static const uint32_t seed =
      SeedWhere([](const auto& d) { return d[0] >= 50 && d[1] < 95 && d[2] < 80 && d[3] < 95; });
  return seed;
}

class KindChoiceTest : public BattleBehaviourTest {
 public:
  using BattleBehaviourTest::Accept;
  using BattleBehaviourTest::Group;
  using BattleBehaviourTest::Unit;
  using BattleBehaviourTest::UnitActor;
  using BattleBehaviourTest::block_;
  using BattleBehaviourTest::data_;

 protected:
  void SetUp() override {
    BattleBehaviourTest::SetUp();
    Answers() = ChoiceAnswers{};
    Players() = ChoicePlayers{};
    ASSERT_TRUE(AllocateCharacterTable());
    savedMode_ = GetGameModeState()->modeNumber.load();
    GetGameModeState()->modeNumber.store(0);
    simServices_->isPlayerAvailable = [](int32_t) { return Players().available; };
    simServices_->playerCounter = [](int32_t) { return Players().counter; };
    simServices_->playerLinkedUnit = [](int32_t) { return Players().linked; };
    ChoiceBrokenStageObject() = -1;
    simServices_->isStageObjectLive = [](int32_t object) {
      return object >= 0 && object < kSimSpawnSpots && object != ChoiceBrokenStageObject();
    };
    Group(kChoiceArmy, kChoiceGroup);
    unit_ = &Unit(kChoiceUnit, kChoiceGroup, kUnitControllerComputer);
    unit_->destinationArea = kChoiceArea;
    unit_->node = kChoiceArea;
    data_->units[kChoiceUnit].masterRow = kChoiceRow;
    context_ = &block_->behaviour;
    context_->current = unit_;
    SetRandomSeed(QuietSeed());
  }
  void TearDown() override {
    GetGameModeState()->modeNumber.store(savedMode_);
    ReleaseCharacterTable();
    BattleBehaviourTest::TearDown();
  }

 public:
  static CharacterRecord* Row() { return GetCharacterRecord(GetCharacterTable(), kChoiceRow); }
  // A player's unit on side 1 at (x, z) from the unit.
  UnitRuntimeRecord& Player(float dx, float dz = 0.0f) {
    Group(141, 40, 1);
    UnitRuntimeRecord& player = Unit(kChoicePlayerUnit, 40, kUnitControllerAttached, 10500.0f + dx, 10500.0f + dz);
    SetPlayers(kChoicePlayerUnit);
    return player;
  }
  UnitRuntimeRecord& Target(float dx, float y = 0.0f) {
    Group(4, 8, 1);
    UnitRuntimeRecord& target = Unit(kChoiceTargetUnit, 8, kUnitControllerComputer, 10500.0f + dx);
    target.position.y = y;
    unit_->target = &target;
    return target;
  }
  // The chain with the answering services; no guard points, so the
  // hold-range rule (kind 39) stays out of the way. The fixture's route
  // nodes hold a crowd of 24, so the open-cell rule (kind 61) does too.
  int32_t Choose() { return ChooseLeaderActionKind(context_, AnsweringOps(), UnitTargetOps{}); }
  // The counter byte of the route node the unit stands on, which the
  // open-cell rule reads.
  uint8_t& NodeCounter() { return data_->routeNodes[unit_->node].area; }
  // The unit's own grid cell.
  BattleGridCell& Cell() {
    const float point[4] = {unit_->position.x, unit_->position.y, unit_->position.z, unit_->position.w};
    BattleGridCell* cell = GetGridCellAt(point);
    EXPECT_NE(cell, nullptr);
    return cell != nullptr ? *cell : data_->grid[0];
  }
  // Kind 3's unit (AI level 15, second flag 0x8, event 25) that would also
  // take kind 34, with the first draw below its chance or not.
  void SetUpKind3(bool rollHolds) {
    unit_->aiLevel = 15;
    unit_->flags2 |= 0x8u;
    unit_->flags |= kChoiceLeaveArea;
    Accept(kChoiceUnit, 25);
    SetRandomSeed(SeedWhere([rollHolds](const auto& d) { return (d[0] < 50) == rollHolds; }));
  }
  // A flagged row of army 105, whose escort record is taken at `progress`.
  void SetUpEscort(int32_t progress) {
    Group(105, kChoiceGroup);
    Row()->flags |= 0x8u << 24;
    block_->escorts.records[5].kind = 1;
    block_->escorts.records[5].progress = progress;
  }
  // A horse of army 140 that would also take kind 34, 5,000 from its
  // player's unit, which accepts `busyEvent` (-1 none).
  void SetUpHorse(int32_t busyEvent) {
    Group(140, kChoiceGroup);
    data_->units[kChoiceUnit].flags |= kUnitFlagHorseArmy;
    unit_->flags |= kChoiceLeaveArea;
    Player(5000.0f);
    if (busyEvent >= 0) Accept(kChoicePlayerUnit, busyEvent);
  }
  // A gimmick seeker whose group stands 1,500 away on ground at `ground`
  // below a collision height of 0, with a spot 500 from the group.
  void SetUpHighGroup(float ground) {
    unit_->flags2 |= 0x80u;
    block_->groups[kChoiceGroup].position = hxgl::S_VECTOR4{12000.0f, 0.0f, 10500.0f, 1.0f};
    Answers().ground = ground;
    SpawnSpot& spot = block_->spawnSpots[0];
    spot.stageObject = 3;
    spot.area = 9;
    spot.position = hxgl::S_VECTOR4{12500.0f, 0.0f, 10500.0f, 1.0f};
  }
  // A side-1 officer on selector 3, ready, with events 10 and 23 and an
  // active target; its weapon class usable or not.
  void SetUpSecondCharge(bool weaponUsable) {
    GetGameModeState()->modeNumber.store(3);
    Group(kChoiceArmy, kChoiceGroup, 1);
    data_->units[kChoiceUnit].side = 1;
    Row()->officer = 50;
    Target(800.0f);
    Accept(kChoiceUnit, 10);
    Accept(kChoiceUnit, 23);
    Answers().ready = true;
    Answers().weaponUsable = weaponUsable;
    Answers().rate = 200;
  }
  // A garrison-bound unit whose route enters an enemy base; its base's
  // second area is `area`.
  void SetUpGarrison(int32_t area) {
    unit_->flags2 |= 0x20u;
    Answers().garrisonAreas[0] = 8;
    Answers().garrisonAreas[1] = area;
    Answers().entersEnemyBase = true;
  }
  // A map-slot-bound unit whose route enters an enemy base, `offset` from
  // its army's stand point.
  void SetUpMapSlot(float offset) {
    unit_->flags2 |= 0x40u;
    data_->armies[kChoiceArmy].mapSlot = 5;
    Answers().standOffset = offset;
    Answers().entersEnemyBase = true;
  }
  // A side-1 unit at half strength, player 0's linked unit, whose target
  // is player 0's bound unit; the player's relation to the unit's class is
  // `relation`, and the percent roll (the fourth draw) holds.
  void SetUpKind89(int32_t relation) {
    GetGameModeState()->modeNumber.store(2);
    Group(kChoiceArmy, kChoiceGroup, 1);
    data_->units[kChoiceUnit].side = 1;
    data_->units[kChoiceUnit].strength = 50.0f;
    unit_->flags2 |= 0x8u;
    UnitRuntimeRecord& player = Player(800.0f);
    player.flags |= kUnitRuntimeActorBound;
    unit_->target = &player;
    Accept(kChoiceUnit, 10);
    Players().linked = kChoiceUnit;
    Answers().affinity = 1;
    Answers().relation = relation;
    SetRandomSeed(SeedWhere([](const auto& d) { return d[3] < 10; }));
  }

  // Kind 10 asked for by the army, with the extra rules or not.
  void SetUpKind10(bool extraRules) {
    block_->armies[kChoiceArmy].flags |= 1u << 14;
    if (extraRules) unit_->flags2 |= kUnitExtraRules;
  }
  // A player's unit 4,000 away on a side that does not count the unit's,
  // its counter at 300; with the extra rules or not.
  void SetUpKind35(bool extraRules) {
    Player(4000.0f);
    unit_->nearestPlayerUnit = kChoicePlayerUnit;
    Players().counter = 300;
    if (extraRules) unit_->flags2 |= kUnitExtraRules;
  }
  // The group's combat lock, with the extra rules or not.
  void SetUpKind11(bool extraRules) {
    block_->groups[kChoiceGroup].flags |= 0x2000u;
    if (extraRules) unit_->flags2 |= kUnitExtraRules;
  }
  // A class-1 unit 1,500 from its unbound target, accepting event 51.
  void SetUpKind64() {
    Row()->byte32 = 1;
    Target(1500.0f);
    Accept(kChoiceUnit, 51);
  }

  UnitRuntimeRecord* unit_ = nullptr;
  BehaviourContext* context_ = nullptr;

 private:
  int32_t savedMode_ = 0;
};

// A situation of the action choice chain and the kind it gives.
struct ChoiceCase {
  const char* name;
  void (*setup)(KindChoiceTest& t);
  int32_t kind;
};

class KindChoiceOrderTest : public KindChoiceTest, public ::testing::WithParamInterface<ChoiceCase> {
};

// ------------------------------------------------------------- shared routines

TEST(KindChoiceRoutines, KindThreeChanceInterpolatesBetweenItsSteps) {
  struct Case {
    int32_t level;
    int32_t chance;
  };
  for (const Case& c : {Case{0, 0}, Case{4, 9}, Case{5, 12}, Case{7, 17}, Case{10, 25}, Case{14, 45}, Case{15, 50},
                        Case{20, 50}}) {
    EXPECT_EQ(KindThreeChance(c.level), c.chance) << "level " << c.level;
  }
}

TEST_F(KindChoiceTest, RollModeTableClampsItsRowAndTakesOneDraw) {
  GetGameModeState()->modeNumber.store(4);
  SetRandomSeed(77);
  const uint32_t expected = DrawsFrom(77)[0] % 100u;  // row 5 (4 + 4 clamped): 100
  EXPECT_EQ(RollModeTable(4), static_cast<int32_t>(expected));
  GetGameModeState()->modeNumber.store(0);
  SetRandomSeed(77);
  EXPECT_EQ(RollModeTable(0), static_cast<int32_t>(DrawsFrom(77)[0] % 800u));
}

TEST_F(KindChoiceTest, FindStageObjectSlotNearTakesTheFirstLiveSpotInItsAreaAndReach) {
  SpawnSpot* spots = block_->spawnSpots;
  spots[0].stageObject = -1;  // names no object: not live
  spots[0].area = kChoiceArea;
  spots[0].position = hxgl::S_VECTOR4{100.0f, 0.0f, 0.0f, 1.0f};
  spots[1].stageObject = 11;
  spots[1].area = 9;
  spots[1].position = hxgl::S_VECTOR4{200.0f, 0.0f, 0.0f, 1.0f};
  spots[2].stageObject = 12;
  spots[2].area = kChoiceArea;
  spots[2].position = hxgl::S_VECTOR4{1000.0f, 0.0f, 0.0f, 1.0f};
  const hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(FindStageObjectSlotNear(spots, kChoiceArea, origin, 1000.0f), 12);
  EXPECT_EQ(FindStageObjectSlotNear(spots, kChoiceArea, origin, 999.0f), -1);
  EXPECT_EQ(FindStageObjectSlotNear(spots, 128, origin, 1000.0f), 11);
  EXPECT_EQ(FindStageObjectSlotNear(nullptr, 128, origin, 1000.0f), -1);
  // A spot out of use (area 128) is never taken, even by a search of any
  // area, and neither is a spot whose stage object has broken.
  spots[1].area = 128;
  EXPECT_EQ(FindStageObjectSlotNear(spots, 128, origin, 1000.0f), 12);
  ChoiceBrokenStageObject() = 12;
  EXPECT_EQ(FindStageObjectSlotNear(spots, 128, origin, 1000.0f), -1);
  EXPECT_EQ(FindStageObjectSlotNear(spots, kChoiceArea, origin, 1000.0f), -1);
  spots[3].stageObject = 13;
  spots[3].area = kChoiceArea;
  spots[3].position = hxgl::S_VECTOR4{0.0f, 0.0f, 900.0f, 1.0f};
  EXPECT_EQ(FindStageObjectSlotNear(spots, kChoiceArea, origin, 1000.0f), 13) << "the next live spot";
}

TEST(KindChoiceRoutines, CollisionHeightIsZeroOutsideTheBattleWorld) {
  EXPECT_EQ(GetCollisionHeightAtPoint(hxgl::S_VECTOR4{-1.0f, 0.0f, 100.0f, 1.0f}), 0.0f);
  EXPECT_EQ(GetCollisionHeightAtPoint(hxgl::S_VECTOR4{100.0f, 0.0f, 128000.0f, 1.0f}), 0.0f);
}

// ------------------------------------------------------- in the chain's order

const ChoiceCase kChoiceCases[] = {
  {"nothing holds", [](KindChoiceTest&) {}, 137},
  {"kind 3 before kind 34", [](KindChoiceTest& t) { t.SetUpKind3(true); }, 3},
  {"kind 3's failed roll falls to kind 34", [](KindChoiceTest& t) { t.SetUpKind3(false); }, 34},
  {"kind 38: an escort to wait for", [](KindChoiceTest& t) { t.SetUpEscort(50); }, 38},
  {"kind 38's escort at full progress", [](KindChoiceTest& t) { t.SetUpEscort(100); }, 137},
  {"kind 52: a horse far from its player", [](KindChoiceTest& t) { t.SetUpHorse(-1); }, 52},
  {"kind 52's player busy: kind 34", [](KindChoiceTest& t) { t.SetUpHorse(7); }, 34},
  {"kind 34: an unusable destination", [](KindChoiceTest& t) { t.unit_->destinationArea = 0; }, 34},
  {"kind 26: a player in the face",
   [](KindChoiceTest& t) {
     t.Accept(kChoiceUnit, 15);
     t.Player(300.0f);
     SetRandomSeed(SeedWhere([](const auto& d) { return d[1] >= 95; }));
   },
   26},
  {"kind 25: a cell of a state-5 area",
   [](KindChoiceTest&) {
     GetGameModeState()->flagsA.store(0x4000u);
     Answers().state5 = true;
   },
   25},
  {"kind 20: a gimmick in a gate area",
   [](KindChoiceTest& t) {
     t.data_->routeNodes[kChoiceArea].state = 3;
     t.Accept(kChoiceUnit, 0);
     SpawnSpot& spot = t.block_->spawnSpots[4];
     spot.stageObject = 7;
     spot.area = kChoiceArea;
     spot.position = t.unit_->position;
     SetRandomSeed(SeedWhere([](const auto& d) { return d[2] >= 80; }));
   },
   20},
  {"kind 40: a flagged gimmick",
   [](KindChoiceTest& t) {
     t.unit_->flags |= kChoiceFlaggedGimmick;
     t.unit_->kindParameter = 9;
     Answers().liveEntry = true;
   },
   40},
  {"kind 14: a gimmick at a high group", [](KindChoiceTest& t) { t.SetUpHighGroup(-500.0f); }, 14},
  {"kind 14 with the group 499 above the ground", [](KindChoiceTest& t) { t.SetUpHighGroup(-499.0f); }, 137},
  {"kind 57: role 4 of an army under order 21 without a bound target",
   [](KindChoiceTest& t) {
     t.unit_->role = 4;
     t.block_->armies[kChoiceArmy].order = 21;
   },
   57},
  {"kind 79: an officer's charge",
   [](KindChoiceTest& t) {
     GetGameModeState()->modeNumber.store(5);
     KindChoiceTest::Row()->officer = 50;
     t.Target(800.0f);
     t.Accept(kChoiceUnit, 10);
     t.Accept(kChoiceUnit, 22);
     t.unit_->reactionInterval = 100;
     Answers().ready = true;
     Answers().rate = 100;
   },
   79},
  {"kind 79: the second form on a hard selector", [](KindChoiceTest& t) { t.SetUpSecondCharge(true); }, 79},
  {"kind 79's second form without a usable weapon", [](KindChoiceTest& t) { t.SetUpSecondCharge(false); }, 137},
  {"kind 89: a weak linked unit facing its player",
   [](KindChoiceTest& t) { t.SetUpKind89(1); },
   89},
  {"kind 89 with a relation of 2",
   [](KindChoiceTest& t) { t.SetUpKind89(2); },
   137},
  {"kind 66: escort an available player",
   [](KindChoiceTest& t) {
     t.Player(1500.0f);
     Players().available = true;
   },
   66},
  {"kind 9: a group in state 3",
   [](KindChoiceTest& t) { t.block_->groups[kChoiceGroup].state = 3; },
   9},
  {"kind 9: a garrison unit whose way crosses an enemy base", [](KindChoiceTest& t) { t.SetUpGarrison(7); }, 9},
  {"kind 9's garrison unit heading for its own base", [](KindChoiceTest& t) { t.SetUpGarrison(kChoiceArea); }, 137},
  {"kind 9: a map-slot unit far from its stand point", [](KindChoiceTest& t) { t.SetUpMapSlot(2500.0f); }, 9},
  {"kind 9's map-slot unit near its stand point", [](KindChoiceTest& t) { t.SetUpMapSlot(2499.0f); }, 137},
  {"kind 9's map-slot unit whose army holds no map slot",
   [](KindChoiceTest& t) {
     t.SetUpMapSlot(2500.0f);
     t.data_->armies[kChoiceArmy].mapSlot = kBattleMapSlots;
   },
   137},
  // Kinds 10, 35 and 11 are asked only of a unit with the extra rules.
  {"kind 10: asked by the army", [](KindChoiceTest& t) { t.SetUpKind10(true); }, 10},
  {"kind 10 asked by the army without the extra rules", [](KindChoiceTest& t) { t.SetUpKind10(false); }, 137},
  {"kind 35: challenge a player", [](KindChoiceTest& t) { t.SetUpKind35(true); }, 35},
  {"kind 35's challenge without the extra rules", [](KindChoiceTest& t) { t.SetUpKind35(false); }, 137},
  {"kind 11: the group's combat lock", [](KindChoiceTest& t) { t.SetUpKind11(true); }, 11},
  {"kind 11's combat lock without the extra rules", [](KindChoiceTest& t) { t.SetUpKind11(false); }, 137},
  {"kind 17: a gimmick below a high target",
   [](KindChoiceTest& t) {
     t.Target(300.0f, 600.0f);
     Answers().nearGround = true;
     SpawnSpot& spot = t.block_->spawnSpots[1];
     spot.stageObject = 5;
     spot.area = 9;
     spot.position = t.unit_->target->position;
   },
   17},
  {"kind 47: a player with a target close by",
   [](KindChoiceTest& t) {
     UnitRuntimeRecord& player = t.Player(400.0f);
     player.flags |= kUnitRuntimeHasTarget;
     t.unit_->nearestPlayerUnit = kChoicePlayerUnit;
   },
   47},
  {"kind 30: a player close by an army under order 4",
   [](KindChoiceTest& t) {
     t.Player(400.0f);
     t.unit_->nearestPlayerUnit = kChoicePlayerUnit;
     t.block_->armies[kChoiceArmy].order = 4;
     SetRandomSeed(SeedWhere([](const auto& d) { return d[3] >= 95; }));
   },
   30},
  {"kind 64: class 1 far from its target", [](KindChoiceTest& t) { t.SetUpKind64(); }, 64},
  {"kind 64's unit in an open cell takes kind 61 first",
   [](KindChoiceTest& t) {
     t.SetUpKind64();
     t.NodeCounter() = 23;
   },
   61},
  {"kind 65: class 14 without the status",
   [](KindChoiceTest&) { KindChoiceTest::Row()->byte32 = 14; },
   65},
  // The army rules read the army's order; an AI state of the same number
  // does not count, and order 34 (march to a node) keeps kind 47 off.
  {"no kind 57 for an army merely in AI state 21",
   [](KindChoiceTest& t) {
     t.unit_->role = 4;
     t.block_->armies[kChoiceArmy].state = 21;
   },
   137},
  {"no kind 47 for an army under order 34",
   [](KindChoiceTest& t) {
     UnitRuntimeRecord& player = t.Player(400.0f);
     player.flags |= kUnitRuntimeHasTarget;
     t.unit_->nearestPlayerUnit = kChoicePlayerUnit;
     t.block_->armies[kChoiceArmy].order = 34;
   },
   137},
  {"no kind 65 for a retreating army (order 9)",
   [](KindChoiceTest& t) {
     KindChoiceTest::Row()->byte32 = 14;
     t.block_->armies[kChoiceArmy].order = 9;
     t.unit_->flags |= kUnitNoNextArea;  // not the retreat kind 6 either
   },
   137},
  {"kind 65 for an army merely in AI state 9",
   [](KindChoiceTest& t) {
     KindChoiceTest::Row()->byte32 = 14;
     t.block_->armies[kChoiceArmy].state = 9;
   },
   65},
};

// The chain's own rules, one situation each, most of them with a later
// rule holding as well so that the earlier one is seen to come first.
ArmyAiRecord& ChoiceArmy(KindChoiceTest& t) { return t.block_->armies[kChoiceArmy]; }
// The unit running `kind` while its actor accepts action event `event`.
void KindWithEvent(KindChoiceTest& t, int32_t kind, int32_t event) {
  t.unit_->kind = kind;
  t.Accept(kChoiceUnit, event);
}
void RoleUnderOrder(KindChoiceTest& t, int32_t role, int32_t order) {
  t.unit_->role = static_cast<uint8_t>(role);
  ChoiceArmy(t).order = order;
}

const ChoiceCase kRuleCases[] = {
  {"rule 1: role 23 over a downed actor",
   [](KindChoiceTest& t) {
     t.unit_->role = 23;
     t.unit_->kind = 1;
     t.Accept(kChoiceUnit, 9);
   },
   0},
  {"rule 2: kind 1 over a downed actor",
   [](KindChoiceTest& t) { KindWithEvent(t, 1, 9); },
   1},
  {"rule 2: role 22 on flagged arms of a halted army",
   [](KindChoiceTest& t) {
     RoleUnderOrder(t, 22, 17);
     t.UnitActor(kChoiceUnit)->GetStatus()->kind = 43;
     t.UnitActor(kChoiceUnit)->GetStatus()->SetFlags(0x1000u, 0);
   },
   1},
  {"rule 2's role 22 on arms without the status flag",
   [](KindChoiceTest& t) {
     RoleUnderOrder(t, 22, 17);
     t.UnitActor(kChoiceUnit)->GetStatus()->kind = 43;
   },
   36},
  {"rule 3: state 9 over state 7",
   [](KindChoiceTest& t) {
     t.Accept(kChoiceUnit, 9);
     t.Accept(kChoiceUnit, 7);
   },
   2},
  {"rule 5: state 7 over state 37",
   [](KindChoiceTest& t) {
     t.Accept(kChoiceUnit, 7);
     t.Accept(kChoiceUnit, 37);
   },
   4},
  {"rule 6: state 37 over a stop request",
   [](KindChoiceTest& t) {
     t.Accept(kChoiceUnit, 37);
     t.unit_->flags |= kUnitStopRequest;
   },
   5},
  {"rule 7: a rider on another unit's mount",
   [](KindChoiceTest& t) {
     t.Accept(kChoiceUnit, 15);
     t.unit_->flags2 |= 0x4u;
     t.block_->mounts[10].ownerUnit = 33;
     Answers().ridden = 160;
   },
   13},
  {"rule 9: kind 56 goes on before the stop request",
   [](KindChoiceTest& t) {
     t.unit_->kind = 56;
     t.unit_->flags |= kUnitStopRequest;
   },
   kChoiceNone},
  {"rule 10: a halting mode over the stop request",
   [](KindChoiceTest& t) {
     GetGameModeState()->flagsB.store(0x1000u);
     t.unit_->flags |= kUnitStopRequest;
   },
   0},
  {"rule 10: a side-0 unit of a held army",
   [](KindChoiceTest& t) { t.data_->armies[kChoiceArmy].flagsB |= 0x40002u; },
   0},
  {"rule 11: the stop request over a forced move",
   [](KindChoiceTest& t) {
     t.unit_->flags |= kUnitStopRequest | kChoiceMoveTurnHeld;
     t.unit_->turnLimit = 1.0f;
   },
   56},
  {"rule 11's stop request under game-mode flag 4",
   [](KindChoiceTest& t) {
     GetGameModeState()->flagsA.store(4u);
     t.unit_->flags |= kUnitStopRequest;
   },
   kChoiceNone},
  {"rule 14: a forced move over state 8",
   [](KindChoiceTest& t) {
     t.unit_->flags |= kChoiceMoveTurnHeld;
     t.unit_->turnLimit = -1.0f;
     t.Accept(kChoiceUnit, 8);
   },
   33},
  {"rule 15: kind 25 goes on before state 8",
   [](KindChoiceTest& t) { KindWithEvent(t, 25, 8); },
   kChoiceNone},
  {"rule 15: kind 107 goes on only with the alternate rules",
   [](KindChoiceTest& t) { KindWithEvent(t, 107, 8); },
   8},
  {"rule 16: state 8 over a halted army's role",
   [](KindChoiceTest& t) {
     t.Accept(kChoiceUnit, 8);
     RoleUnderOrder(t, 13, 17);
   },
   8},
  {"rule 17: roles 13..22 of a halted army",
   [](KindChoiceTest& t) { RoleUnderOrder(t, 21, 17); },
   36},
  {"rule 17 leaves role 12",
   [](KindChoiceTest& t) { RoleUnderOrder(t, 12, 17); },
   kChoiceNone},
  {"rule 18: an army taking position", [](KindChoiceTest& t) { ChoiceArmy(t).order = 20; }, 53},
  {"rule 19: role 11 of an army with the alternate rules",
   [](KindChoiceTest& t) {
     t.unit_->role = 11;
     ChoiceArmy(t).flags |= kArmyAiAlternateRules;
   },
   83},
  {"rule 19: mounted, kind 107",
   [](KindChoiceTest& t) {
     t.unit_->role = 12;
     ChoiceArmy(t).flags |= kArmyAiAlternateRules;
     t.Accept(kChoiceUnit, 15);
   },
   107},
  {"rule 24: a fixed army over the retreat",
   [](KindChoiceTest& t) {
     ChoiceArmy(t).flags |= kArmyAiFixed;
     ChoiceArmy(t).order = 9;
   },
   60},
  {"rule 25: kind 6 goes on",
   [](KindChoiceTest& t) {
     t.unit_->kind = 6;
     ChoiceArmy(t).order = 9;
   },
   kChoiceNone},
  {"rule 26: a retreating army over role 3",
   [](KindChoiceTest& t) { RoleUnderOrder(t, 3, 9); },
   6},
  {"rule 27: kind 58 goes on before role 3",
   [](KindChoiceTest& t) {
     t.unit_->kind = 58;
     t.unit_->role = 3;
   },
   kChoiceNone},
  {"rule 29: role 3", [](KindChoiceTest& t) { t.unit_->role = 3; }, 37},
  {"rule 29's role 3 of a guarding army",
   [](KindChoiceTest& t) {
     t.unit_->role = 3;
     ChoiceArmy(t).state = 10;
   },
   kChoiceNone},
  {"rule 29: role 3 of a guarding escorted army",
   [](KindChoiceTest& t) {
     t.Group(105, kChoiceGroup);
     t.unit_->role = 3;
     t.block_->armies[105].state = 10;
   },
   37},
  {"rule 30: role 22 of a marching army",
   [](KindChoiceTest& t) { RoleUnderOrder(t, 22, 16); },
   45},
  {"rule 34: kind 136 goes on before state 0",
   [](KindChoiceTest& t) { KindWithEvent(t, 136, 0); },
   kChoiceNone},
  {"rule 37: state 0 over the open cell",
   [](KindChoiceTest& t) {
     t.Accept(kChoiceUnit, 0);
     t.NodeCounter() = 0;
   },
   7},
  {"rule 38: kind 12 goes on with the extra rules",
   [](KindChoiceTest& t) {
     t.SetUpKind10(true);
     t.unit_->kind = 12;
   },
   kChoiceNone},
  {"rule 38's kind 12 without the extra rules",
   [](KindChoiceTest& t) {
     t.unit_->kind = 12;
     t.NodeCounter() = 0;
   },
   61},
  {"rule 42: kind 85 goes on before the open cell",
   [](KindChoiceTest& t) {
     t.unit_->kind = 85;
     t.NodeCounter() = 0;
   },
   kChoiceNone},
  {"rule 47: the open cell over kind 65",
   [](KindChoiceTest& t) {
     t.NodeCounter() = 23;
     KindChoiceTest::Row()->byte32 = 14;
   },
   61},
  {"rule 47's cell with a crowd of 24", [](KindChoiceTest& t) { t.NodeCounter() = 24; }, kChoiceNone},
};

TEST_P(KindChoiceOrderTest, TheFirstRuleThatHoldsDecidesInTheChainsOrder) {
  const ChoiceCase& c = GetParam();
  c.setup(*this);
  EXPECT_EQ(Choose(), c.kind) << c.name;
}

std::string ChoiceCaseName(const ::testing::TestParamInfo<ChoiceCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p != '\0'; ++p) {
    if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) {
      name += *p;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Situations, KindChoiceOrderTest, ::testing::ValuesIn(kChoiceCases), ChoiceCaseName);
INSTANTIATE_TEST_SUITE_P(Rules, KindChoiceOrderTest, ::testing::ValuesIn(kRuleCases), ChoiceCaseName);

// ------------------------------------------------------------ single tests

TEST_F(KindChoiceTest, TheChosenGimmickBecomesTheUnitsGimmickIndex) {
  unit_->flags |= kChoiceFlaggedGimmick;
  unit_->kindParameter = 9;
  Answers().liveEntry = true;
  EXPECT_EQ(Choose(), 40);
  EXPECT_EQ(unit_->gimmickIndex, 9);
  EXPECT_EQ(unit_->kindParameter, -1);
  EXPECT_EQ(unit_->flags & kChoiceFlaggedGimmick, 0u);
}

TEST_F(KindChoiceTest, KindFortyWithoutALiveSpotStillConsumesItsRequest) {
  unit_->flags |= kChoiceFlaggedGimmick;
  unit_->kindParameter = 9;
  EXPECT_FALSE(WantsKind40(context_, AnsweringOps()));
  EXPECT_EQ(unit_->kindParameter, -1);
  EXPECT_EQ(unit_->flags & kChoiceFlaggedGimmick, 0u);
  EXPECT_EQ(unit_->gimmickIndex, -1);
}

TEST_F(KindChoiceTest, KindThirteenKeepsTheOwnMountFlagOnlyOnce) {
  struct Case {
    int32_t ridden;
    int32_t owner;
    bool flagSet;
    bool holds;
  };
  for (const Case& c : {Case{-1, kChoiceUnit, true, false}, Case{160, 33, false, true},
                        Case{160, kChoiceUnit, true, true}, Case{160, kChoiceUnit, false, false}}) {
    SCOPED_TRACE(c.ridden * 1000 + c.owner);
    Accept(kChoiceUnit, 15);
    unit_->flags2 |= 0x4u;
    block_->mounts[10].ownerUnit = c.owner;
    Answers().ridden = c.ridden;
    if (c.flagSet) unit_->flags |= kChoiceMountOwned;
    EXPECT_EQ(WantsKind13(context_, AnsweringOps()), c.holds);
    EXPECT_EQ(unit_->flags & kChoiceMountOwned, 0u);
  }
}

TEST_F(KindChoiceTest, AnAcceptedEventTwentyOneClearsTheStuckFlag) {
  unit_->turnLimit = 1.0f;
  unit_->flags |= kChoiceStuck;
  EXPECT_TRUE(WantsKind34(context_));
  Accept(kChoiceUnit, 21);
  EXPECT_FALSE(WantsKind34(context_));
  EXPECT_EQ(unit_->flags & kChoiceStuck, 0u);
}

TEST_F(KindChoiceTest, KindSixtyFourMeasuresItsTargetByTheStatusQuery) {
  KindChoiceTest::Row()->byte32 = 1;
  Accept(kChoiceUnit, 51);
  struct Case {
    float distance;
    bool status;
    bool holds;
  };
  for (const Case& c : {Case{1000.0f, true, true}, Case{1001.0f, true, false}, Case{1499.0f, false, false},
                        Case{1500.0f, false, true}}) {
    SCOPED_TRACE(c.distance);
    Target(c.distance);
    Answers().status = c.status;
    EXPECT_EQ(WantsKind64(context_, AnsweringOps()), c.holds);
  }
}

TEST_F(KindChoiceTest, KindElevenSpreadsTheFocusWaitByUnit) {
  block_->groups[kChoiceGroup].flags |= 0x2000u;
  block_->groups[kChoiceGroup].workByte = 20;
  EXPECT_TRUE(WantsKind11(context_));
  EXPECT_EQ(unit_->kindScratch, 20 + kChoiceUnit % 17);
  unit_->flags2 |= 0x4u;
  block_->groups[kChoiceGroup].workByte = 3;
  EXPECT_TRUE(WantsKind11(context_));
  EXPECT_EQ(unit_->kindScratch, 16 + kChoiceUnit % 3);
  block_->armies[kChoiceArmy].flags |= 0x10u;
  EXPECT_FALSE(WantsKind11(context_));
  unit_->flags |= kChoiceFaceFocus;
  EXPECT_TRUE(WantsKind11(context_));
  EXPECT_EQ(unit_->flags & kChoiceFaceFocus, 0u);
}

TEST_F(KindChoiceTest, KindEightyFiveNeverHoldsButItsUnitsDrawOnce) {
  Player(4000.0f);
  unit_->nearestPlayerUnit = kChoicePlayerUnit;
  SetRandomSeed(99);
  EXPECT_FALSE(WantsKind85(context_, AnsweringOps()));
  EXPECT_EQ(GetRandomSeed(), 99u);
  Answers().engageNow = true;
  EXPECT_FALSE(WantsKind85(context_, AnsweringOps()));
  EXPECT_EQ(GetRandomSeed(), 99u * 1103515245u + 12345u);
}

TEST_F(KindChoiceTest, WithoutTheOwnersServicesTheirTestsDoNotHold) {
  // Each would hold with its owner's answer (see the ordered table).
  unit_->flags |= kChoiceFlaggedGimmick;
  unit_->kindParameter = 9;
  unit_->role = 4;
  block_->armies[kChoiceArmy].order = 21;
  Target(300.0f, 600.0f).flags |= kUnitRuntimeActorBound;
  EXPECT_FALSE(WantsKind40(context_, KindChoiceOps{}));
  EXPECT_FALSE(WantsKind57(context_, KindChoiceOps{}));
  EXPECT_FALSE(WantsKind17(context_, KindChoiceOps{}));
}

TEST_F(KindChoiceTest, KindFiftySevenAsksTheJoinedNodeNearTest) {
  unit_->role = 4;
  block_->armies[kChoiceArmy].order = 21;
  block_->armies[kChoiceArmy].position = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  UnitRuntimeRecord& target = Target(800.0f);
  target.flags |= kUnitRuntimeActorBound;
  target.node = kChoiceArea;  // the unit's own node is near
  EXPECT_EQ(ChooseLeaderActionKind(context_), 57);
  block_->armies[kChoiceArmy].flags |= 1u << 24;
  EXPECT_EQ(ChooseLeaderActionKind(context_), 137);
  block_->armies[kChoiceArmy].flags &= ~(1u << 24);
  block_->armies[kChoiceArmy].position = unit_->position;
  EXPECT_EQ(ChooseLeaderActionKind(context_), 137) << "the army within 5,000";
}

TEST_F(KindChoiceTest, KindEightyNineAsksTheJoinedAffinityAndRelation) {
  // Player 0's weapon class is 0: unit class 0 meets it with relation 1,
  // class 2 with relation 2, and a colour past 2 has no class.
  struct Case {
    uint8_t colour;
    int32_t kind;
  };
  for (const Case& c : {Case{0, 89}, Case{2, 137}, Case{3, 137}}) {
    SetUpKind89(1);
    data_->units[kChoiceUnit].colour = c.colour;
    EXPECT_EQ(ChooseLeaderActionKind(context_), c.kind) << int{c.colour};
  }
}

TEST_F(KindChoiceTest, KindTwentyFiveAsksTheJoinedClosedAreaTest) {
  // Area 9 is the second area of the unit's grid cell and has its
  // reference point there; with stage surfaces on, a closed area 9 sends
  // the unit off the cell.
  Cell().routeNodes[1] = 9;
  data_->routeNodes[9].position[0] = unit_->position.x;
  data_->routeNodes[9].position[2] = unit_->position.z;
  data_->routeNodes[9].state = 5;
  GetGameModeState()->flagsA.store(0x4000u);
  EXPECT_EQ(ChooseLeaderActionKind(context_), 25);
  data_->routeNodes[9].state = 0;
  SetRandomSeed(QuietSeed());
  EXPECT_EQ(ChooseLeaderActionKind(context_), 137) << "an open area";
  data_->routeNodes[9].state = 5;
  GetGameModeState()->flagsA.store(0);
  SetRandomSeed(QuietSeed());
  EXPECT_EQ(ChooseLeaderActionKind(context_), 137) << "without stage surfaces";
}

TEST_F(KindChoiceTest, TheChoiceJoinsTheServicesBuiltBesideIt) {
  const KindChoiceOps& ops = GetKindChoiceOps();
  ASSERT_NE(ops.getRiddenActor, nullptr);
  EXPECT_EQ(ops.getRiddenActor(kChoiceUnit), -1) << "a unit without an actor rides nothing";
  ASSERT_NE(ops.isUnitNearGround, nullptr);
  ASSERT_NE(ops.groundHeightUnder, nullptr);
  ASSERT_NE(ops.canEngageNow, nullptr);
  ASSERT_NE(ops.getUnitAffinityClass, nullptr);
  ASSERT_NE(ops.getSideRelationValue, nullptr);
  ASSERT_NE(ops.queryActorStatus, nullptr);
  EXPECT_TRUE(ops.queryActorStatus(148)) << "an absent actor answers yes";
  EXPECT_EQ(GetSimulationStepOps().units.queryActorStatus, ops.queryActorStatus) << "the unit step asks the same";
  data_->units[kChoiceUnit].colour = 1;
  EXPECT_EQ(ops.getUnitAffinityClass(kChoiceUnit), 1);
  EXPECT_EQ(ops.getUnitAffinityClass(150), -1);
  EXPECT_EQ(ops.getSideRelationValue(0, 2), 2);
  EXPECT_EQ(ops.getSideRelationValue(0, 1), 0);
  // No stage: the ground is at 0 under any point.
  EXPECT_EQ(ops.groundHeightUnder(unit_->position), 0.0f);
  EXPECT_TRUE(ops.isUnitNearGround(*unit_));
  unit_->position.y = 500.0f;
  EXPECT_FALSE(ops.isUnitNearGround(*unit_));
  unit_->position.y = 0.0f;
  // The engage-now gate is the engagement decisions': an army that holds
  // its fire (flag bit 7) keeps its units back.
  EXPECT_EQ(ops.canEngageNow(*unit_), CanEngageNow(unit_));
  block_->armies[kChoiceArmy].flags |= 1u << 7;
  EXPECT_FALSE(ops.canEngageNow(*unit_));
}

TEST_F(KindChoiceTest, TheJoinedGarrisonSpawnSpotAndStatusServicesAnswerForTheUnit) {
  const KindChoiceOps& ops = GetKindChoiceOps();
  ASSERT_NE(ops.getActorStatusValue, nullptr);
  EXPECT_EQ(ops.getActorStatusValue, &GetActorStatusValue50) << "the Status module's value";
  EXPECT_EQ(ops.getActorStatusValue(kChoiceUnit), 0) << "no actor has no value";

  // Base 0 stands on node 2 and its retreat slot 3 names node 4.
  ASSERT_NE(ops.getBaseOfGarrisonArmy, nullptr);
  data_->bases[0].routeNode = 2;
  data_->bases[0].area = 3;
  data_->areas[3].code = 4;
  int32_t areas[2] = {0, 0};
  ops.getBaseOfGarrisonArmy(162, &areas[0], &areas[1]);
  EXPECT_EQ(areas[0], 4);
  EXPECT_EQ(areas[1], 2);
  ops.getBaseOfGarrisonArmy(kChoiceArmy, &areas[0], &areas[1]);
  EXPECT_EQ(areas[0], 128) << "not a garrison";
  EXPECT_EQ(areas[1], 128);

  // Two live spots in the unit's area: the nearer one's stage object is
  // the answer; a spot of no stage object and a spot off the areas never.
  ASSERT_NE(ops.findNearestSpawnSpot, nullptr);
  simServices_->isStageObjectLive = [](int32_t object) { return object >= 11 && object <= 13; };
  for (SpawnSpot& spot : block_->spawnSpots) spot.area = 128;
  EXPECT_EQ(ops.findNearestSpawnSpot(*unit_), -1) << "no spot";
  // The unit's area reaches itself at no cost in table B.
  unit_->destinationArea = kChoiceArea;
  data_->routeNodes[kChoiceArea].rows[1][kChoiceArea] = 0;
  data_->routeNodes[kChoiceArea].backupRows[1][kChoiceArea] = 0;
  const auto place = [&](int32_t index, float dx, int32_t object, uint8_t area) {
    SpawnSpot& spot = block_->spawnSpots[index];
    spot.position = unit_->position;
    spot.position.x += dx;
    spot.stageObject = object;
    spot.area = area;
  };
  place(1, 3000.0f, 11, kChoiceArea);
  place(2, 800.0f, -1, kChoiceArea);
  place(3, 1500.0f, 12, kChoiceArea);
  place(4, 100.0f, 13, 128);
  EXPECT_EQ(ops.findNearestSpawnSpot(*unit_), 12);
  // A spot whose stage object is broken or gone does not stand.
  simServices_->isStageObjectLive = [](int32_t object) { return object == 11; };
  EXPECT_EQ(ops.findNearestSpawnSpot(*unit_), 11);
}

// ------------------------------------------------------- in the product step

TEST_F(KindChoiceTest, AComputerUnitChoosesItsKindInTheSimulationPhase) {
  // The timed action is one of the extra rules (second flag bit 18).
  unit_->flags |= kChoiceTimedAction;
  unit_->flags2 |= 1u << 18;
  unit_->kind = 0;
  unit_->waitTimer = 0;
  // The group stands in the unit's area: the unit is on its route.
  Cell().routeNodes[1] = kChoiceArea;
  UpdateSimulationMainThread(block_, 1, GetSimulationStepOps());
  EXPECT_EQ(unit_->kind, 10);
  EXPECT_EQ(unit_->waitTimer, 36u) << "the step went on to the wait";
}

}  // namespace
