// A base changing hands: holder, strength, held-base counters, the key
// bases' tally, the old garrison and the defenders, the stratagem claim;
// the per-base capture step deciding that a base falls and what follows,
// up to the battle's end when a main base falls.

#include "game/battle/scene/base_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/battle/event/battle_notices.h"
#include "game/battle/scene/base_garrison.h"
#include "game/battle/scene/base_ownership.h"
#include "game/battle/scene/battle_end.h"
#include "game/battle/scene/battle_layout_loading.h"
#include "game/battle/scene/battle_request_setup.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/opening_deployment.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_side_change.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/stratagem/stratagem_activation.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/data/state/stratagem_effect_record.h"
#include "tests/support/base_ownership_fixture.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/queued_events.h"
#include "tests/support/scoped_services.h"

namespace {

class BaseCaptureTest : public BaseOwnershipFixture {
 protected:
  // Side 0's main base 0 linked to base 1, linked to side 1's main base 2.
  void BuildLine(int32_t middleOwner) {
    PlaceBase(0, 0);
    PlaceBase(1, middleOwner);
    PlaceBase(2, 1);
    LinkBases(0, 1);
    LinkBases(1, 2);
    data_->sides[0].homeBase = 0;
    data_->sides[1].homeBase = 2;
    data_->sides[0].commanderArmy = 0;
    data_->sides[1].commanderArmy = 1;
  }
};

TEST_F(BaseCaptureTest, OwnershipChangeTable) {
  struct Case {
    const char* name;
    int32_t battleType;
    int32_t oldOwner;
    int32_t newOwner;
    int32_t type;
    int32_t kind;
    bool specialFellBefore;
    bool changed;
    int32_t counts0;  // side 0's count of the base's type afterwards (5 before)
    int32_t counts1;  // side 1's (2 before)
    int32_t kindAfter;
    int32_t tally;  // 1 before
  };
  const Case cases[] = {
      {"already held", 0, 1, 1, 3, 0, false, false, 5, 2, 0, 1},
      {"type 3 from side 0", 0, 0, 1, 3, 0, false, true, 4, 3, 0, 1},
      {"type 5 from nobody", 0, kBattleNoSide, 0, 5, 0, false, true, 6, 2, 0, 1},
      {"type 4 to nobody", 0, 1, kBattleNoSide, 4, 0, false, true, 5, 1, 0, 1},
      {"uncounted type", 0, 0, 1, 2, 0, false, true, 5, 2, 0, 1},
      {"headquarters in type 10", 10, 1, 0, 2, kBaseClassHeadquarters, false, true, 5, 2, kBaseClassPlain, 3},
      {"headquarters in type 11", 11, 1, 0, 2, kBaseClassHeadquarters, false, true, 5, 2, kBaseClassPlain, 1},
      {"special base", 0, 1, 0, 2, kBaseClassSpecial, false, true, 5, 2, kBaseClassPlain, 2},
      {"second special base", 0, 1, 0, 2, kBaseClassSpecial, true, true, 5, 2, kBaseClassPlain, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildLine(c.oldOwner);
    GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.battleType);
    BattleEventFixture::SetModeFlags(0, c.specialFellBefore ? kModeOutcomeHeld : 0);
    GetGameModeState()->setRequestB.store(0);
    GetBattleSimBlock()->bases[1].owner = 2;
    BattleBaseRecord& base = data_->bases[1];
    base.state = c.type;
    base.kind = c.kind;
    base.strength = 0;
    base.strengthMax = 900;
    data_->keyBaseTally = 1;
    for (int32_t t = 0; t < kCountedBaseTypes; ++t) {
      data_->sides[0].baseKindCounts[t] = 5;
      data_->sides[1].baseKindCounts[t] = 2;
    }
    EXPECT_FALSE(CaptureBase(1, c.newOwner, false));
    const int32_t expectedOwner = c.newOwner == kBattleNoSide ? kBattleNoSide : c.newOwner;
    EXPECT_EQ(base.owner, c.changed ? expectedOwner : c.oldOwner);
    EXPECT_EQ(GetBattleSimBlock()->bases[1].owner, c.changed ? expectedOwner : 2);
    EXPECT_EQ(base.strength, c.changed ? 900 : 0);
    const int32_t t = c.type - kFirstCountedBaseType;
    const int32_t slot = t >= 0 && t < kCountedBaseTypes ? t : 0;
    EXPECT_EQ(data_->sides[0].baseKindCounts[slot], c.counts0);
    EXPECT_EQ(data_->sides[1].baseKindCounts[slot], c.counts1);
    EXPECT_EQ(base.kind, c.kindAfter);
    EXPECT_EQ(data_->keyBaseTally, c.tally);
    EXPECT_EQ((GetGameModeState()->setRequestB.load() & kModeOutcomeHeld) != 0, c.kind == kBaseClassSpecial);
    for (BattleBaseRecord& b : data_->bases) b = data_->bases[19];
  }
}

// CaptureBase tells the running battle's event system: one made for the
// test's scope.
struct RunningBattleEvents {
  RunningBattleEvents() : system(AllocBattleEventSystem()) {}
  ~RunningBattleEvents() { ReleaseBattleEventSystem(); }
  RunningBattleEvents(const RunningBattleEvents&) = delete;
  RunningBattleEvents& operator=(const RunningBattleEvents&) = delete;
  BattleEventSystem* system;
};

struct BannerCall {
  int32_t base;
  int32_t banner;
};
std::vector<BannerCall> g_banners;
void NoteBanner(int32_t base, int32_t banner) { g_banners.push_back({base, banner}); }

// One change of hands carries everything over: the old garrison's group
// released, the defenders moved into the new holder's list, the links and
// flags made again, side 0 told of its fifth base of the type and the
// stage banner turned; a second change with the release flag disbands the
// defenders instead.
TEST_F(BaseCaptureTest, BaseChangingSideCarriesEverythingOver) {
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->setBaseBanner = &NoteBanner;
  g_banners.clear();
  RunningBattleEvents running;
  ASSERT_NE(running.system, nullptr);
  BuildLine(1);
  BattleBaseRecord& base = data_->bases[1];
  base.state = kFirstCountedBaseType;
  data_->sides[0].baseKindCounts[0] = 4;
  data_->sides[1].baseKindCounts[0] = 1;
  const int32_t garrison = GarrisonArmyOf(1, 1);
  FieldArmy(garrison, 1, 70);
  data_->armies[garrison].group = 70;
  FieldArmy(125, 1, 80);
  data_->armies[125].flagsB |= kArmyOnRegularList;
  data_->sides[1].regularArmies.Add(125);
  base.guardArmy = 125;
  const int32_t freeBefore = data_->freeGroups.count;

  EXPECT_FALSE(CaptureBase(1, 0, false));
  EXPECT_EQ(base.owner, 0);
  EXPECT_EQ(data_->armies[garrison].groupCount, 0);
  EXPECT_EQ(data_->groups[70].army, kBattleNoArmy);
  EXPECT_EQ(data_->freeGroups.count, freeBefore + 1);
  EXPECT_EQ(data_->armies[125].side, 0);
  EXPECT_TRUE(data_->sides[0].regularArmies.Contains(125));
  EXPECT_FALSE(data_->sides[1].regularArmies.Contains(125));
  EXPECT_EQ(base.guardArmy, 125);
  EXPECT_EQ(base.connected, 1);  // joined to side 0's main base
  EXPECT_NE(base.baseFlags & kBaseFlagExposed, 0u);
  EXPECT_EQ(data_->sides[0].baseKindCounts[0], 5);
  EXPECT_EQ(data_->sides[1].baseKindCounts[0], 0);
  EXPECT_EQ(QueuedEventCommands(running.system, kOfficerReportEventId).size(), 1u);
  ASSERT_EQ(g_banners.size(), 1u);
  EXPECT_EQ(g_banners[0].base, 1);
  EXPECT_EQ(g_banners[0].banner, 0);

  EXPECT_FALSE(CaptureBase(1, 0, false));  // held already: no banner, nothing
  EXPECT_EQ(g_banners.size(), 1u);

  EXPECT_FALSE(CaptureBase(1, 1, true));
  EXPECT_EQ(base.guardArmy, kBattleNoArmy);
  EXPECT_NE(data_->armies[125].flags & 0x1u, 0u);
  EXPECT_EQ(data_->armies[125].groupCount, 0);
  EXPECT_EQ(data_->sides[0].baseKindCounts[0], 4);
  ASSERT_EQ(g_banners.size(), 2u);
  EXPECT_EQ(g_banners[1].banner, 2);

  EXPECT_FALSE(CaptureBase(1, kBattleNoSide, false));  // nobody's: the other banner
  ASSERT_EQ(g_banners.size(), 3u);
  EXPECT_EQ(g_banners[2].banner, 2);
}

// The capture step turns the banner through its ops, which the running
// battle's scope takes from the scene services.
TEST_F(BaseCaptureTest, CaptureStepTurnsTheBannerThroughTheScope) {
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->setBaseBanner = &NoteBanner;
  g_banners.clear();
  const BaseStepScope scope = CurrentBaseStepScope();
  ASSERT_EQ(scope.ops.capture.setBaseBanner, &NoteBanner);
  BuildLine(1);
  data_->bases[1].strength = 0;
  const int32_t counts[2] = {1, 0};
  EXPECT_EQ(ResolveBaseCapture(events_.system(), 1, counts, scope.ops.capture), 0);
  ASSERT_EQ(g_banners.size(), 1u);
  EXPECT_EQ(g_banners[0].base, 1);
  EXPECT_EQ(g_banners[0].banner, 0);
}

TEST_F(BaseCaptureTest, CapturedHeadquartersRaisesTheTallyOnce) {
  BuildLine(1);
  GetBattleSetup()->params.battleType = 10;
  data_->bases[1].kind = kBaseClassHeadquarters;
  data_->keyBaseTally = 2;
  CaptureBase(1, 0, false);
  EXPECT_EQ(data_->keyBaseTally, 3);  // kept at 3
  CaptureBase(1, 1, false);
  CaptureBase(1, 0, false);
  EXPECT_EQ(data_->keyBaseTally, 3);
  EXPECT_EQ(data_->bases[1].kind, kBaseClassPlain);
}

TEST_F(BaseCaptureTest, BaseBecomingItsNewHoldersMainBaseIsItsHeadquarters) {
  BuildLine(1);
  data_->sides[0].homeBase = 1;
  CaptureBase(1, 0, false);
  EXPECT_EQ(data_->bases[1].kind, kBaseClassHeadquarters);
}

TEST_F(BaseCaptureTest, CaptureCutsOffTheBasesBehindIt) {
  BuildLine(0);
  PlaceBase(3, 0);
  LinkBases(1, 3);
  RefreshBaseOwnershipFlags();
  ASSERT_EQ(data_->bases[3].connected, 1);
  CaptureBase(1, 1, true);
  EXPECT_EQ(data_->bases[1].connected, 1);  // joined to side 1's main base
  EXPECT_EQ(data_->bases[3].connected, 0);  // side 0's, cut off
  EXPECT_EQ(data_->bases[3].baseFlags & kBaseFlagExposed, 0u);
  EXPECT_NE(data_->bases[0].baseFlags & kBaseFlagExposed, 0u);
}

TEST_F(BaseCaptureTest, StrengthFromTheKindTable) {
  BuildLine(1);
  BaseKindRow kinds[kBaseKinds] = {};
  kinds[0].strengthBase = 300;
  data_->bases[1].level = 2;
  CaptureBase(1, 0, false, kinds);
  EXPECT_EQ(data_->bases[1].strength, 300 + 40 * 2);
  EXPECT_EQ(data_->bases[1].strengthMax, 300 + 40 * 2);
}

TEST_F(BaseCaptureTest, OldGarrisonDisbandedAndClaimsGivenUp) {
  BuildLine(1);
  const int32_t garrison = GarrisonArmyOf(1, 1);
  EXPECT_EQ(garrison, 163);
  FieldArmy(garrison, 1, 70);
  data_->armies[garrison].group = 70;
  data_->armies[33].side = 1;
  data_->armies[33].targetBase = 1;
  data_->armies[34].side = 0;
  data_->armies[34].targetBase = 1;
  // The pending placement of army 5 is given up with its slots bound to
  // the base; the army's own target and its other slots stay.
  data_->bases[1].boundStratagem = 40;
  data_->bases[1].boundCaster = 5;
  data_->sideSetup[5].target = 1;
  data_->sideSetup[5].itemStates[3].boundBase = 1;
  data_->sideSetup[5].itemStates[4].boundBase = 2;
  const int32_t freeBefore = data_->freeGroups.count;
  data_->bases[1].captureCounters[1] = 7;
  CaptureBase(1, 0, false);
  EXPECT_NE(data_->armies[garrison].flags & 0x1u, 0u);
  EXPECT_EQ(data_->armies[garrison].groupCount, 0);
  EXPECT_EQ(data_->freeGroups.count, freeBefore + 1);
  EXPECT_EQ(data_->armies[33].targetBase, kBattleNoBase);
  EXPECT_EQ(data_->armies[34].targetBase, 1);  // not the old holder's
  EXPECT_EQ(data_->sideSetup[5].target, 1);
  EXPECT_EQ(data_->sideSetup[5].itemStates[3].boundBase, kBattleNoBase);
  EXPECT_EQ(data_->sideSetup[5].itemStates[4].boundBase, 2);
  EXPECT_EQ(data_->bases[1].boundStratagem, -1);
  EXPECT_EQ(data_->bases[1].boundCaster, kBattleNoArmy);
  EXPECT_EQ(data_->bases[1].captureCounters[1], 0);
}

// The new holder's garrison is raised only when it is gone, at the node of
// the base's gathering slot; one still in play keeps its own groups.
TEST_F(BaseCaptureTest, NewHoldersGarrisonRaisedAtItsGatheringSlotOnlyWhenGone) {
  // Soldier type 1 has three members for this test only.
  struct TypeLevelScope {
    int32_t& level = GetBattleTables().groupTypes[1].words[kGroupTypeLevel];
    const int32_t before = level;
    ~TypeLevelScope() { level = before; }
  } typeLevel;
  typeLevel.level = 3;
  // The garrison template: three groups of soldier type 1.
  BattleOrderEntry& entry = data_->templates.garrison;
  entry.side = 0;
  entry.level = 0;
  entry.holdFlag = 0;
  for (int32_t w = kOrderWordFirstGroup; w < kOrderWordFirstGroup + 2 * kTemplateGroupSlots; ++w) {
    *OrderEntryWordAt(&entry, w) = -1;
  }
  for (int32_t i = 0; i < 3; ++i) {
    *OrderEntryWordAt(&entry, kOrderWordFirstGroup + 2 * i) = 100 + i;
    *OrderEntryWordAt(&entry, kOrderWordFirstGroup + 2 * i + 1) = 1;
  }
  ResetFreeGroupRing(data_.get());
  QueueUnitIndices(&data_->unitQueues, kBattleUnits);
  BuildLine(1);
  // Gathering slot 2 names node 30.
  data_->bases[1].area = 2;
  data_->areas[2].code = 30;
  BattleRouteMap(data_.get()).Node(30, 40, 40).Cell(40, 40, kBattleNoRouteNode, 30);
  const int32_t army = GarrisonArmyOf(1, 0);
  ASSERT_EQ(army, 143);
  BattleArmyRecord& garrison = data_->armies[army];

  // In play already: left as it stands.
  FieldArmy(army, 0, 90);
  ASSERT_FALSE(CaptureBase(1, 0, false));
  EXPECT_EQ(garrison.groupCount, 1);
  EXPECT_EQ(garrison.groupList[0], 90);

  // Gone: raised anew at the gathering slot's node.
  data_->bases[1].owner = 1;
  SetupBattleArmyRecord(army, &garrison);
  garrison.side = 0;
  garrison.flags = kArmyFlagNoGroups;
  ASSERT_FALSE(CaptureBase(1, 0, false));
  EXPECT_EQ(garrison.flags & kArmyOutOfPlay, 0u);
  ASSERT_EQ(garrison.groupCount, 3);
  EXPECT_EQ(data_->groups[garrison.groupList[0]].node, 30);
  EXPECT_NEAR(data_->groups[garrison.groupList[0]].position[0], 40500.0f, 1000.0f);
}

// A special base's fall is told for the side that did not lose it.
TEST_F(BaseCaptureTest, SpecialBaseFallToldForTheSideThatDidNotLoseIt) {
  struct Case {
    int32_t oldOwner;
    int32_t newOwner;
    int32_t notice;
  };
  for (const Case& c : {Case{0, 1, kNoticeMainBaseSideOne}, Case{1, 0, kNoticeMainBaseSideZero},
                        Case{kBattleNoSide, 1, kNoticeMainBaseSideZero}}) {
    SCOPED_TRACE(c.oldOwner);
    RunningBattleEvents events;
    ASSERT_NE(events.system, nullptr);
    BuildLine(c.oldOwner);
    data_->bases[1].kind = kBaseClassSpecial;
    ASSERT_FALSE(CaptureBase(1, c.newOwner, false));
    EXPECT_EQ(data_->bases[1].kind, kBaseClassPlain);
    const ActiveEventLists& lists = events.system->queues[int32_t(EventQueueOfId(uint32_t(kNoticeIdPlayer)))].lists;
    const int32_t node = FirstEventNode(lists);
    ASSERT_NE(node, kEventListNone);
    EXPECT_EQ(NextEventNode(lists, node), kEventListNone);
    int32_t words[2] = {};
    std::memcpy(words, lists.activeList[node] + kBattleEventHeaderBytes, sizeof words);
    EXPECT_EQ(words[1], c.notice);
    for (BattleBaseRecord& b : data_->bases) b = data_->bases[19];
  }
}

TEST_F(BaseCaptureTest, DefendersReleasedOnlyWithTheFlag) {
  for (const bool release : {true, false}) {
    SCOPED_TRACE(release);
    BuildLine(1);
    FieldArmy(125, 1, 80);
    data_->bases[1].guardArmy = 125;
    CaptureBase(1, 0, release);
    EXPECT_EQ(data_->bases[1].guardArmy, release ? kBattleNoArmy : 125);
    EXPECT_EQ(data_->armies[125].flags & 0x1u, release ? 0x1u : 0u);
    for (BattleBaseRecord& b : data_->bases) b = data_->bases[19];
  }
}

TEST_F(BaseCaptureTest, BoundStratagemOfTheOldHolderIsReported) {
  struct Case {
    int32_t oldOwner;
    uint32_t flags;
    bool reported;
  };
  for (const Case& c : {Case{0, kBaseFlagSideZeroStratagem, true}, Case{0, kBaseFlagOtherStratagem, false},
                        Case{1, kBaseFlagOtherStratagem, true}, Case{1, kBaseFlagSideZeroStratagem, false}}) {
    BuildLine(c.oldOwner);
    data_->bases[1].baseFlags |= c.flags;
    EXPECT_EQ(CaptureBase(1, 1 - c.oldOwner, false), c.reported);
    for (BattleBaseRecord& b : data_->bases) b = data_->bases[19];
  }
}

TEST_F(BaseCaptureTest, CaptureStepFallsOnlyWithoutStrengthAndWithAttackers) {
  struct Case {
    const char* name;
    int32_t owner;
    int32_t strength;
    int32_t counts[2];
    int32_t fellTo;
  };
  const Case cases[] = {
      {"strength left", 1, 10, {3, 0}, -1},
      {"no attackers", 1, 0, {0, 4}, -1},
      {"falls to side 0", 1, 0, {2, 4}, 0},
      {"falls to side 1", 0, -5, {0, 1}, 1},
      {"nobody's base to side 0 first", kBattleNoSide, 0, {1, 1}, 0},
      {"nobody's base to side 1", kBattleNoSide, 0, {0, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildLine(c.owner);
    data_->bases[1].strength = c.strength;
    data_->bases[1].strengthMax = 500;
    EXPECT_EQ(ResolveBaseCapture(events_.system(), 1, c.counts), c.fellTo);
    EXPECT_EQ(data_->bases[1].owner, c.fellTo < 0 ? c.owner : c.fellTo);
    if (c.fellTo >= 0) {
      // Taken into the new holder's front: in play, facing the enemy.
      EXPECT_EQ(data_->bases[1].connected, 1);
      EXPECT_NE(data_->bases[1].baseFlags & kBaseFlagExposed, 0u);
      EXPECT_EQ(data_->bases[1].strength, 500);
    }
    for (BattleBaseRecord& b : data_->bases) b = data_->bases[19];
  }
}

// The step weighs the base's strength total: its durability with the
// holder's armies standing in it.
TEST_F(BaseCaptureTest, CaptureStepWeighsTheHoldersArmiesInTheBase) {
  BuildLine(1);
  data_->bases[1].strength = 0;
  data_->bases[1].strengthMax = 500;
  FieldArmy(30, 1, 70);
  data_->armies[30].currentBase = 1;
  data_->groups[70].unitCount = 5;
  const int32_t counts[2] = {2, 1};
  EXPECT_EQ(ResolveBaseCapture(events_.system(), 1, counts), -1);
  EXPECT_EQ(data_->bases[1].strengthTotal, 35);
  data_->armies[30].currentBase = kBattleNoBase;
  EXPECT_EQ(ResolveBaseCapture(events_.system(), 1, counts), 0);
}

TEST_F(BaseCaptureTest, MarkedBaseCancelsItsSidesGatheringAndDefendersChangeSide) {
  ASSERT_TRUE(AllocateStratagemEffectTable());
  StratagemBoard* board = AllocStratagemBoard();
  ASSERT_NE(board, nullptr);
  GetStratagemEffectRecord(GetStratagemEffectTable(), 9)->values18[3] = 0;  // a gathering
  ActiveStratagem& record = board->records[4];
  record.state = kStratagemWaiting;
  record.stratagem = 9;
  record.side = 0;
  BuildLine(0);
  data_->bases[1].baseFlags |= kBaseGatherMarkSideZero;
  FieldArmy(125, 0, 80);
  data_->bases[1].guardArmy = 125;

  EXPECT_TRUE(CaptureBase(1, 1, false));
  EXPECT_EQ(record.failed, 1);
  EXPECT_EQ(data_->bases[1].baseFlags & kBaseGatherMarkSideZero, 0u);
  EXPECT_EQ(data_->armies[125].side, 1);
  ReleaseStratagemBoard();
  ReleaseStratagemEffectTable();
}

TEST_F(BaseCaptureTest, CaptureStepPostsTheNoticeAndSettlesCommands) {
  BuildLine(1);
  data_->bases[1].strength = 0;
  players_->playerCount = 1;
  BattlePlayerRecord& player = players_->players[0];
  player.side = 0;
  player.army = 3;
  player.group = 44;
  player.orderKind = 1;
  player.targetBase = 1;
  FieldArmy(3, 0, 44);
  StandOnBase(44, 20, 1);
  const int32_t counts[2] = {1, 0};
  ASSERT_EQ(ResolveBaseCapture(events_.system(), 1, counts), 0);
  EXPECT_EQ(QueuedIds(kNoticeIdPlayer), (std::vector<int32_t>{kNoticeIdPlayer}));
  EXPECT_EQ(FirstEventWords(kNoticeIdPlayer)[1], 0);  // player 0's tag
  EXPECT_EQ(player.orderKind, -1);
  EXPECT_EQ(data_->completedBaseCommands, 1);
  // No main base fell: the battle goes on.
  EXPECT_EQ(GetGameModeState()->setRequestA.load() & kModeBattleOver, 0u);
}

TEST_F(BaseCaptureTest, MainBaseFallEndsTheBattle) {
  struct Case {
    const char* name;
    int32_t fallen;
    int32_t taker;
    int32_t outcome;
    int32_t eventId;
  };
  for (const Case& c : {Case{"side 1 loses its main base", 2, 0, kBattleOutcomeWon, kResultEventWon},
                        Case{"side 0 loses its main base", 0, 1, kBattleOutcomeLost, kResultEventOther}}) {
    SCOPED_TRACE(c.name);
    BattleEventFixture events;
    GetGameModeState()->setRequestA.store(0);
    // A headquarters falls only to a side holding a linked base joined to
    // its lines.
    BuildLine(c.taker);
    data_->bases[1].connected = 1;
    data_->bases[c.fallen].kind = kBaseClassHeadquarters;
    data_->bases[c.fallen].strength = 0;
    int32_t counts[2] = {0, 0};
    counts[c.taker] = 1;
    ASSERT_EQ(ResolveBaseCapture(events.system(), c.fallen, counts), c.taker);
    EXPECT_NE(GetGameModeState()->setRequestA.load() & kModeBattleOver, 0u);
    const std::vector<int32_t> ids = events.QueueIds(int32_t(EventQueueOfId(uint32_t(c.eventId))));
    EXPECT_NE(std::find(ids.begin(), ids.end(), c.eventId), ids.end());
    for (BattleBaseRecord& b : data_->bases) b = data_->bases[19];
  }
}

TEST_F(BaseCaptureTest, ChangeOfOwnerOutsideTheStepTellsTheMainBaseFall) {
  BuildLine(0);
  EXPECT_FALSE(ChangeBaseOwner(events_.system(), 2, 1));
  ASSERT_TRUE(ChangeBaseOwner(events_.system(), 2, 0));
  EXPECT_EQ(data_->bases[2].owner, 0);
  EXPECT_EQ(data_->bases[2].connected, 1);
  std::vector<int32_t> words = FirstEventWords(kNoticeIdPlayer);
  ASSERT_FALSE(words.empty());
  // Told for the taker, as the fall of side 1's special base is.
  EXPECT_EQ(words[1], kNoticeMainBaseSideZero);
  EXPECT_EQ(words[5], data_->sides[0].commanderArmy);
  // Side 0's main base given to side 1: side 1's notice.
  BattleEventFixture events;
  data_->sides[1].commanderArmy = 8;
  ASSERT_TRUE(ChangeBaseOwner(events.system(), 0, 1));
  const ActiveEventLists& lists = events.system()->queues[int32_t(EventQueueOfId(uint32_t(kNoticeIdPlayer)))].lists;
  const int32_t node = FirstEventNode(lists);
  ASSERT_NE(node, kEventListNone);
  words.assign(11, 0);
  std::memcpy(words.data(), lists.activeList[node] + kBattleEventHeaderBytes, words.size() * 4);
  EXPECT_EQ(words[1], kNoticeMainBaseSideOne);
  EXPECT_EQ(words[5], 8);
}

// Side 0 coming to hold five bases of a counted type, and falling back to
// four, is side 0's report on that type: in full (text 28, then the type's
// own text) on reaching five, plain (text 86) on falling back. Other
// counts tell nothing.
TEST_F(BaseCaptureTest, HeldBaseCountsAreSideZerosReport) {
  struct Case {
    const char* name;
    int32_t newOwner;
    int32_t type;
    int32_t sideZeroBefore;
    std::vector<int32_t> texts;  // the report's message texts; empty: none
  };
  const Case cases[] = {
      {"side 0 takes its fifth of type 3", 0, 3, 4, {kOfficerReportHeadText, 87}},
      {"side 0 takes its fifth of type 5", 0, 5, 4, {kOfficerReportHeadText, 91}},
      {"side 0 takes its sixth", 0, 4, 5, {}},
      {"side 0 loses its fifth", 1, 4, 5, {kOfficerReportText}},
      {"side 0 loses its third", 1, 4, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleEventFixture events;
    BuildLine(1 - c.newOwner);
    data_->sides[0].commanderArmy = 7;
    BattleBaseRecord& base = data_->bases[1];
    base.state = c.type;
    const int32_t t = c.type - kFirstCountedBaseType;
    data_->sides[0].baseKindCounts[t] = c.sideZeroBefore;
    data_->sides[1].baseKindCounts[t] = 3;
    ASSERT_TRUE(ChangeBaseOwner(events.system(), 1, c.newOwner));
    const std::vector<std::vector<int32_t>> reports = QueuedEventCommands(events.system(), kOfficerReportEventId);
    if (c.texts.empty()) {
      EXPECT_TRUE(reports.empty());
      continue;
    }
    ASSERT_EQ(reports.size(), 1u);
    // Each message record: command, text, three tag kinds, three values,
    // three colours.
    const std::vector<int32_t>& words = reports[0];
    ASSERT_EQ(words.size(), c.texts.size() * 11);
    for (size_t m = 0; m < c.texts.size(); ++m) {
      const int32_t* record = words.data() + m * 11;
      EXPECT_EQ(record[1], c.texts[m]);
      EXPECT_EQ(record[5], 7);  // side 0's leader
      EXPECT_EQ(record[8], 0);  // side 0's colour
    }
    // The first message names the type as the report kind.
    EXPECT_EQ(words[3], kNoticeTagReportKind);
    EXPECT_EQ(words[6], c.type);
  }
}

TEST_F(BaseCaptureTest, BaseCountNoticeOnlyForTheCountedTypesOfASide) {
  struct Case {
    int32_t side;
    int32_t type;
    bool posted;
  };
  const Case cases[] = {{0, 3, true}, {1, 5, true}, {0, 2, false}, {0, 6, false}, {kBattleNoSide, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    BattleEventFixture events;
    EXPECT_EQ(PostBaseCountNotice(events.system(), c.side, c.type, 1), c.posted);
  }
}

// The sides' held-base counters as counted from the bases and as a capture
// keeps them are the same counters: a recount after a base changed hands
// finds what the capture left. A base's class (its kind) is not a counted
// type: the special forward base here is counted by its state alone.
TEST_F(BaseCaptureTest, HeldBaseCountsAreTheStatesACaptureMoves) {
  BuildLine(1);
  data_->bases[0].kind = kBaseClassHeadquarters;
  data_->bases[0].state = 0;
  data_->bases[1].kind = kBaseClassSpecial;
  data_->bases[1].state = kFirstCountedBaseType + 2;
  data_->bases[2].kind = kBaseClassHeadquarters;
  data_->bases[2].state = kFirstCountedBaseType;
  auto counts = [&](int32_t side) {
    const int32_t* c = data_->sides[side].baseKindCounts;
    return std::vector<int32_t>(c, c + kCountedBaseTypes);
  };
  CountSideBaseKinds(data_.get(), 0);
  CountSideBaseKinds(data_.get(), 1);
  EXPECT_EQ(counts(0), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(counts(1), (std::vector<int32_t>{1, 0, 1}));
  ASSERT_TRUE(ChangeBaseOwner(events_.system(), 1, 0));
  const std::vector<int32_t> kept[2] = {counts(0), counts(1)};
  EXPECT_EQ(kept[0], (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(kept[1], (std::vector<int32_t>{1, 0, 0}));
  for (int32_t side = 0; side < 2; ++side) {
    CountSideBaseKinds(data_.get(), side);
    EXPECT_EQ(counts(side), kept[side]) << "side " << side;
  }
}

// A saved battle brings the held-base counters and the key bases' tally
// back as they were written: counters at the ends of their range must
// neither wrap nor trap when a capture moves them, on either way a base
// changes hands.
TEST_F(BaseCaptureTest, CountersAtTheEndsOfTheirRangeSaturate) {
  struct Case {
    const char* name;
    bool step;  // through the capture step, else a change of owner
    int32_t tally;
    int32_t loserCount;
    int32_t takerCount;
    int32_t tallyAfter;
    int32_t loserAfter;
    int32_t takerAfter;
  };
  constexpr int32_t kMost = INT32_MAX;
  constexpr int32_t kLeast = INT32_MIN;
  const Case cases[] = {
      {"highest, change of owner", false, kMost, 2, kMost, kMostKeyBaseTally, 1, kMost},
      {"lowest, change of owner", false, kLeast, kLeast, 0, 2, 0, 1},
      {"highest, capture step", true, kMost, 2, kMost, kMostKeyBaseTally, 1, kMost},
      {"lowest, capture step", true, kLeast, kLeast, 0, 2, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleEventFixture events;
    BuildLine(0);  // side 1's headquarters 2 behind side 0's front base 1
    data_->bases[1].connected = 1;
    GetBattleSetup()->params.battleType = kBattleTypeTallyRaised;
    BattleBaseRecord& base = data_->bases[2];
    base.kind = kBaseClassHeadquarters;
    base.state = kFirstCountedBaseType;
    base.strength = 0;
    data_->keyBaseTally = c.tally;
    data_->sides[1].baseKindCounts[0] = c.loserCount;
    data_->sides[0].baseKindCounts[0] = c.takerCount;
    if (c.step) {
      const int32_t pressure[2] = {1, 0};
      ASSERT_EQ(ResolveBaseCapture(events.system(), 2, pressure), 0);
    } else {
      ASSERT_TRUE(ChangeBaseOwner(events.system(), 2, 0));
    }
    EXPECT_EQ(data_->keyBaseTally, c.tallyAfter);
    EXPECT_EQ(data_->sides[1].baseKindCounts[0], c.loserAfter);
    EXPECT_EQ(data_->sides[0].baseKindCounts[0], c.takerAfter);
    for (BattleBaseRecord& b : data_->bases) b = data_->bases[19];
  }
}

TEST_F(BaseCaptureTest, CapturingArmyWithADamagedGroupListIsPassedOver) {
  BuildLine(1);
  data_->bases[1].strength = 0;
  // No player takes the base: the side's armies are searched for the taker.
  FieldArmy(30, 0, 60);
  data_->armies[30].officer = 5;
  data_->armies[30].groupList[0] = -100000000;
  FieldArmy(31, 0, 61);
  data_->armies[31].officer = 77;
  data_->armies[31].masterRow = 77;
  StandOnBase(61, 21, 1);
  const int32_t counts[2] = {2, 0};
  ASSERT_EQ(ResolveBaseCapture(events_.system(), 1, counts), 0);
  const std::vector<int32_t> words = FirstEventWords(kNoticeIdSide);
  ASSERT_EQ(words.size(), 14u);
  EXPECT_EQ(words[4], kNoticeBaseTakenByArmy);
  EXPECT_EQ(words[8], 77) << "the army whose group stands on the base";
}

// Only an army whose officer row names an officer takes the credit: one
// earlier in the armies that stands on the base with a row past the
// officers, or an officer past the last one, is passed over.
TEST_F(BaseCaptureTest, CapturingArmyMustHaveAnOfficer) {
  struct Case {
    const char* name;
    int32_t masterRow;
    int32_t officer;
  };
  const Case cases[] = {
      {"no master row", -1, 5},
      {"row past the officers' rows", kArmyMostMasterRow + 1, 5},
      {"officer past the last officer", 5, kArmyMostOfficer + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleEventFixture events;
    BuildLine(1);
    data_->bases[1].strength = 0;
    FieldArmy(30, 0, 60);
    data_->armies[30].masterRow = c.masterRow;
    data_->armies[30].officer = c.officer;
    StandOnBase(60, 20, 1);
    FieldArmy(31, 0, 61);
    data_->armies[31].masterRow = 90;
    data_->armies[31].officer = 77;
    StandOnBase(61, 21, 1);
    const int32_t counts[2] = {2, 0};
    ASSERT_EQ(ResolveBaseCapture(events.system(), 1, counts), 0);
    const std::vector<std::vector<int32_t>> notices = QueuedEventCommands(events.system(), kNoticeIdSide);
    ASSERT_EQ(notices.size(), 1u);
    ASSERT_EQ(notices[0].size(), 14u);
    EXPECT_EQ(notices[0][4], kNoticeBaseTakenByArmy);
    EXPECT_EQ(notices[0][8], 77);
    for (BattleBaseRecord& b : data_->bases) b = data_->bases[19];
  }
}

TEST_F(BaseCaptureTest, BadBaseIndexIsRefused) {
  BuildLine(1);
  const int32_t counts[2] = {1, 1};
  for (const int32_t bad : {-1, kBattleBases, 200}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(CaptureBase(bad, 0, true));
    EXPECT_EQ(ResolveBaseCapture(events_.system(), bad, counts), -1);
    EXPECT_FALSE(ChangeBaseOwner(events_.system(), bad, 0));
  }
  EXPECT_EQ(ResolveBaseCapture(events_.system(), 1, nullptr), -1);
  EXPECT_EQ(data_->bases[1].owner, 1);
}

// Without a table from the caller (a stratagem's seizure, an event's hand-
// over, the step's scope) the taken base still gets its class's strength,
// from the table the battle's set-up used, rather than its old maximum.
TEST_F(BaseCaptureTest, StrengthFromTheScenesKindTableWhenTheCallerGivesNone) {
  static BaseKindRow kinds[kBaseKinds] = {};
  kinds[0].strengthBase = 300;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->baseKindRows = [] { return static_cast<const BaseKindRow*>(kinds); };
  BuildLine(1);
  data_->bases[1].level = 2;
  data_->bases[1].strengthMax = 900;
  CaptureBase(1, 0, false);
  EXPECT_EQ(data_->bases[1].strength, 380);
  EXPECT_EQ(data_->bases[1].strengthMax, 380);

  data_->bases[1].strength = 0;
  const int32_t counts[2] = {0, 1};
  ASSERT_EQ(ResolveBaseCapture(events_.system(), 1, counts), 1);
  EXPECT_EQ(data_->bases[1].strengthMax, 380);
}

// The sides' base lists, which the side-base point pickers draw from,
// follow the base on either path of a change of hands.
TEST_F(BaseCaptureTest, SideBaseListsFollowTheChangeOfHands) {
  const auto list = [&](int32_t side) {
    const BattleSideBaseList& l = data_->requestSetup.sideBases[side];
    return std::vector<int32_t>(l.entries, l.entries + l.count);
  };
  BuildLine(1);
  data_->bases[0].kind = kBaseClassHeadquarters;
  data_->bases[2].kind = kBaseClassHeadquarters;
  CollectSideBases(data_.get());
  ASSERT_EQ(list(1), (std::vector<int32_t>{2, 1}));
  CaptureBase(1, 0, false);
  EXPECT_EQ(list(0), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(list(1), (std::vector<int32_t>{2}));

  data_->bases[1].strength = 0;
  const int32_t counts[2] = {0, 1};
  ASSERT_EQ(ResolveBaseCapture(events_.system(), 1, counts), 1);
  EXPECT_EQ(list(0), (std::vector<int32_t>{0}));
  EXPECT_EQ(list(1), (std::vector<int32_t>{2, 1}));
}

// Base 1 taken by side 0 is one of the bases the key base 2 guards: the
// rear threat is raised only in the even key battles fought from one side
// with the battle's event bit 0, and only for a guarded base side 0 keeps
// joined to its lines.
TEST_F(BaseCaptureTest, KeyBaseEventTable) {
  struct Case {
    const char* name;
    int32_t battleType;
    int32_t sideByte;  // -2: no scene record
    uint32_t eventBits;
    int32_t keyBase;
    bool cutOff;
    bool raised;
  };
  const Case cases[] = {
      {"raised", 4, 0, 0x1u, 2, false, true},
      {"fought from side 1", 10, 1, 0x3u, 2, false, true},
      {"no scene record", 4, -2, 0x1u, 2, false, false},
      {"scene side byte of no side", 4, 2, 0x1u, 2, false, false},
      {"odd battle type", 3, 0, 0x1u, 2, false, false},
      {"battle type 11", 11, 0, 0x1u, 2, false, false},
      {"event bit 0 clear", 4, 0, 0x2u, 2, false, false},
      {"no key base", 4, 0, 0x1u, kBattleNoBase, false, false},
      {"guarded base cut off", 4, 0, 0x1u, 2, true, false},
  };
  static int32_t g_sideByte = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleEventFixture events;
    BuildLine(1);
    FieldArmy(21, 1, 50);
    GetBattleSetup()->params.battleType = c.battleType;
    data_->eventBits = c.eventBits;
    data_->keyBase = c.keyBase;
    // Base 1 cut off from side 0's main base.
    if (c.cutOff) {
      data_->bases[0].neighbours[0] = kBattleNoBase;
      data_->bases[1].neighbours[0] = kBattleNoBase;
    }
    data_->bases[1].strength = 0;
    g_sideByte = c.sideByte;
    BaseCaptureOps ops;
    if (c.sideByte != -2) ops.sceneSideByte = [] { return g_sideByte; };
    const int32_t counts[2] = {1, 0};
    ASSERT_EQ(ResolveBaseCapture(events.system(), 1, counts, ops), 0);
    const std::vector<int32_t> ids = events.QueueIds(int32_t(EventQueueOfId(uint32_t(kNoticeIdRearThreat))));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kNoticeIdRearThreat), c.raised ? 1 : 0);
    for (BattleBaseRecord& b : data_->bases) b = data_->bases[19];
  }
}

// CaptureBase reads the scene record's side byte from the scene services.
TEST_F(BaseCaptureTest, KeyBaseEventOfAChangeOutsideTheStep) {
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  BuildLine(1);
  FieldArmy(21, 1, 50);
  data_->eventBits = 0x1u;
  data_->keyBase = 2;
  ASSERT_TRUE(ChangeBaseOwner(events_.system(), 1, 0));
  EXPECT_TRUE(QueuedIds(kNoticeIdRearThreat).empty());  // no scene record
  services->sceneSideByte = [] { return 0; };
  ASSERT_TRUE(ChangeBaseOwner(events_.system(), 1, 1));
  ASSERT_TRUE(ChangeBaseOwner(events_.system(), 1, 0));
  EXPECT_EQ(QueuedIds(kNoticeIdRearThreat), (std::vector<int32_t>{kNoticeIdRearThreat}));
}

}  // namespace
