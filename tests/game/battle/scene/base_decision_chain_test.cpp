// The bases' decision chain: its order, the placement check, and the
// capture decision with what follows a fall (headquarters, special bases,
// the players' captures, the old garrison, defenders, held-base counters).
// Side 0's base 0 is linked to base 1, which is linked to side 1's base 2.

#include "game/battle/scene/base_decision_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/battle/scene/base_capture.h"
#include "game/battle/scene/base_garrison.h"
#include "game/battle/scene/base_ownership.h"
#include "game/battle/scene/battle_end.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "tests/support/base_ownership_fixture.h"
#include "tests/support/scoped_services.h"

// A named namespace: the test sources build as one unit.
namespace decision_chain_test {

constexpr int32_t kBase = 1;
constexpr int32_t kBaseNode = 10;

// What the capture told through its operations.
struct CaptureTrace {
  int32_t sideByte = -1;
  int32_t milestones = 0;
  std::vector<std::vector<int32_t>> countNotices;
  std::vector<int32_t> achievements;
  std::vector<int32_t> keyBasePlayers;
  std::vector<int32_t> recounts;
  std::vector<std::vector<int32_t>> banners;
  std::vector<std::vector<int32_t>> placementNotices;
  int32_t disarmFrames[kBattleArmies] = {};
};
CaptureTrace* g_trace = nullptr;

class BaseDecisionChainTest : public BaseOwnershipFixture {
 protected:
  void SetUp() override {
    BaseOwnershipFixture::SetUp();
    g_trace = &trace_;
    for (int32_t& frame : trace_.disarmFrames) frame = -1;
    PlaceBase(0, 0);
    PlaceBase(kBase, 1, 0x3u);
    PlaceBase(2, 1);
    LinkBases(0, kBase);
    LinkBases(kBase, 2);
    data_->sides[0].homeBase = 0;
    data_->sides[1].homeBase = 2;
    data_->sides[0].commanderArmy = 0;
    data_->sides[1].commanderArmy = 1;
    data_->bases[kBase].routeNode = kBaseNode;
    data_->bases[kBase].routeNodes[0] = kBaseNode;
    data_->bases[kBase].routeNodeCount = 1;
    data_->routeNodes[kBaseNode].base = kBase;
    // Nothing left to wear down: the base falls to whoever presses on it.
    data_->bases[kBase].strength = 0;
    GetBattleSimBlock()->bases[kBase].owner = 1;

    ops_.sceneSideByte = [] { return g_trace->sideByte; };
    ops_.noteCaptureMilestone = [] { ++g_trace->milestones; };
    ops_.postBaseCountNotice = [](int32_t side, int32_t type, int32_t mode) {
      g_trace->countNotices.push_back({side, type, mode});
    };
    ops_.playerCapturedKeyBase = [](int32_t player) { g_trace->keyBasePlayers.push_back(player); };
    ops_.recountSideBases = [](int32_t side) { g_trace->recounts.push_back(side); };
    ops_.setBaseBanner = [](int32_t base, int32_t banner) { g_trace->banners.push_back({base, banner}); };
    scene_->unlockAchievement = [](int32_t id) { g_trace->achievements.push_back(id); };

    scope_.system = events_.system();
    scope_.ops.capture = ops_;
    scope_.ops.forEachSideArmy = [](int32_t side, void (*visit)(BattleArmyRecord*, void*), void* data) {
      for (BattleArmyRecord& army : GetBattleDataBlock()->armies) {
        if (army.side == side) visit(&army, data);
      }
    };
    scope_.ops.disarmFrame = [](int32_t army) { return g_trace->disarmFrames[army]; };
    scope_.ops.postDisarmNotice = [](int32_t base, int32_t caster, int32_t army) {
      g_trace->placementNotices.push_back({base, caster, army});
    };
  }

  // Player `p` of side 0 with army `army`, its current group on the base.
  BattlePlayerRecord& PlayerOnBase(int32_t p, int32_t army, int32_t group) {
    players_->playerCount = std::max(players_->playerCount, p + 1);
    BattlePlayerRecord& player = players_->players[p];
    player.side = 0;
    player.army = army;
    player.group = group;
    FieldArmy(army, 0, group);
    StandOnBase(group, kBaseNode, kBase);
    return player;
  }

  bool BattleSettled() { return (GetGameModeState()->setRequestA.load() & kModeBattleOver) != 0; }

  CaptureTrace trace_;
  BaseCaptureOps ops_;
  BaseStepScope scope_;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene_;
};

TEST_F(BaseDecisionChainTest, CaptureDecision) {
  struct Case {
    const char* name;
    int32_t strength;
    int32_t pressure[2];
    int32_t kind;
    uint8_t frontConnected;  // base 0, side 0's link to base 1
    int32_t result;
  };
  const Case cases[] = {
      {"the other side presses", 0, {1, 0}, kBaseClassPlain, 0, 0},
      {"only the holder presses", 0, {0, 3}, kBaseClassPlain, 0, -1},
      {"nobody presses", 0, {0, 0}, kBaseClassPlain, 0, -1},
      {"strength left", 40, {2, 0}, kBaseClassPlain, 0, -1},
      {"headquarters without a front link", 0, {2, 0}, kBaseClassHeadquarters, 0, -1},
      {"headquarters with a front link", 0, {2, 0}, kBaseClassHeadquarters, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleBaseRecord& base = data_->bases[kBase];
    base.owner = 1;
    base.kind = c.kind;
    base.strength = c.strength;
    GetBattleSimBlock()->bases[kBase].owner = 1;
    data_->bases[0].connected = c.frontConnected;
    EXPECT_EQ(ResolveBaseCapture(events_.system(), kBase, c.pressure, ops_), c.result);
    EXPECT_EQ(base.owner, c.result < 0 ? 1 : c.result);
    EXPECT_EQ(GetBattleSimBlock()->bases[kBase].owner, c.result < 0 ? 1 : c.result);
    if (c.result >= 0) {
      EXPECT_EQ(base.kind, kBaseClassPlain);
    }
  }
  // A headquarters held by nobody is taken without settling the battle.
  data_->bases[kBase].owner = kBattleNoSide;
  data_->bases[kBase].kind = kBaseClassHeadquarters;
  data_->bases[kBase].strength = 0;
  GetGameModeState()->setRequestA.store(0);
  const int32_t sideOne[2] = {0, 1};
  EXPECT_EQ(ResolveBaseCapture(events_.system(), kBase, sideOne, ops_), 1);
  EXPECT_FALSE(BattleSettled());
  EXPECT_EQ(data_->bases[kBase].kind, kBaseClassPlain);
  data_->bases[kBase].owner = 1;
  EXPECT_EQ(ResolveBaseCapture(events_.system(), kBase, nullptr, ops_), -1);
  const int32_t pressure[2] = {1, 1};
  for (const int32_t bad : {-1, kBattleBases}) EXPECT_EQ(ResolveBaseCapture(events_.system(), bad, pressure, ops_), -1);
}

TEST_F(BaseDecisionChainTest, KeyBaseClassesByBattleType) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t battleType;
    int32_t sideByte;
    bool settled;
    int32_t tallyBefore;
    int32_t tally;
    bool specialMark;
  };
  const Case cases[] = {
      {"headquarters, type 11", kBaseClassHeadquarters, 11, -1, false, 1, 1, false},
      {"headquarters, type 10", kBaseClassHeadquarters, 10, -1, true, 1, 3, false},
      {"headquarters, type 10, tally near its cap", kBaseClassHeadquarters, 10, -1, true, 2, 3, false},
      {"headquarters, type 1", kBaseClassHeadquarters, 1, 0, true, 1, 1, false},
      {"headquarters, even type, one side", kBaseClassHeadquarters, 4, 0, false, 1, 1, false},
      {"headquarters, even type, no side byte", kBaseClassHeadquarters, 4, 2, true, 1, 1, false},
      {"special, type 11", kBaseClassSpecial, 11, -1, false, 1, 1, false},
      {"special, type 2", kBaseClassSpecial, 2, -1, false, 1, 2, true},
      {"special, type 3", kBaseClassSpecial, 3, -1, false, 1, 2, false},
      {"special, tally at its cap", kBaseClassSpecial, 3, -1, false, 3, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameModeState* mode = GetGameModeState();
    mode->setRequestA.store(0);
    mode->setRequestB.store(0);
    mode->markBits.store(0);
    GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.battleType);
    trace_.sideByte = c.sideByte;
    data_->keyBaseTally = c.tallyBefore;
    data_->bases[0].connected = 1;
    BattleBaseRecord& base = data_->bases[kBase];
    base.owner = 1;
    base.kind = c.kind;
    const int32_t pressure[2] = {1, 0};
    ASSERT_EQ(ResolveBaseCapture(events_.system(), kBase, pressure, ops_), 0);
    EXPECT_EQ(base.kind, kBaseClassPlain);
    EXPECT_EQ(BattleSettled(), c.settled);
    EXPECT_EQ(data_->keyBaseTally, c.tally);
    if (c.kind == kBaseClassSpecial) {
      EXPECT_EQ((mode->setRequestB.load() & kModeOutcomeHeld) != 0, c.battleType != 11);
    }
    EXPECT_EQ((mode->markBits.load() >> 17 & 1u) != 0, c.specialMark);
  }
}

TEST_F(BaseDecisionChainTest, PlayersCaptureCounts) {
  struct Case {
    const char* name;
    int32_t oldHolder;
    bool onBase;
    int32_t countBefore;
    int32_t otherCount;  // player 1's
    int32_t battleBefore;
    uint8_t front;
    int32_t countAfter;
    int32_t battleAfter;
    bool frontMark;
    int32_t milestones;
  };
  const Case cases[] = {
      {"taken by the player", 1, true, 0, 0, 0, 0, 1, 1, false, 0},
      {"at the front", 1, true, 0, 0, 0, 1, 1, 1, true, 0},
      {"player count at its cap", 1, true, 10, 0, 9999, 0, 10, 9999, false, 1},
      {"captures add up past nine", 1, true, 5, 4, 3, 0, 6, 4, false, 1},
      {"captures add up to nine", 1, true, 4, 4, 3, 0, 5, 4, false, 0},
      {"player elsewhere", 1, false, 2, 0, 3, 0, 2, 3, false, 0},
      {"taken from side 0", 0, true, 2, 0, 3, 0, 2, 3, false, 0},
      // Counters a damaged record holds come back within their ranges.
      {"counters past their tops", 1, true, INT32_MAX, INT32_MAX, INT32_MAX, 0, 10, 9999, false, 1},
      {"counters below zero", 1, true, -5, 0, -3, 0, 1, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetGameModeState()->markBits.store(0);
    trace_.milestones = 0;
    BattlePlayerRecord& player = PlayerOnBase(0, 5, 50);
    if (!c.onBase) data_->groups[50].node = 0;
    player.captureCount = c.countBefore;
    players_->playerCount = 2;
    players_->players[1].captureCount = c.otherCount;
    data_->playerBaseCaptures = c.battleBefore;
    BattleBaseRecord& base = data_->bases[kBase];
    base.owner = c.oldHolder;
    base.connected = c.front;
    int32_t pressure[2] = {1, 1};
    ASSERT_EQ(ResolveBaseCapture(events_.system(), kBase, pressure, ops_), 1 - c.oldHolder);
    EXPECT_EQ(player.captureCount, c.countAfter);
    EXPECT_EQ(data_->playerBaseCaptures, c.battleAfter);
    EXPECT_EQ((GetGameModeState()->markBits.load() & 1u) != 0, c.frontMark);
    EXPECT_EQ(trace_.milestones, c.milestones);
  }
}

TEST_F(BaseDecisionChainTest, BrokenClaimOfThePlayersCaptureUnlocksTheAchievement) {
  for (const int32_t p : {0, 1}) {
    SCOPED_TRACE(p);
    trace_.achievements.clear();
    players_->players[0].group = kBattleNoGroup;
    PlayerOnBase(p, 5 + p, 50 + p);
    BattleBaseRecord& base = data_->bases[kBase];
    base.owner = 1;
    base.baseFlags |= kBaseFlagOtherStratagem;
    const int32_t pressure[2] = {1, 0};
    ASSERT_EQ(ResolveBaseCapture(events_.system(), kBase, pressure, ops_), 0);
    EXPECT_EQ(trace_.achievements, p == 0 ? std::vector<int32_t>{36} : std::vector<int32_t>{});
    players_->players[p].group = kBattleNoGroup;
  }
  // Without the shell's tracker the capture still goes through.
  scene_->unlockAchievement = nullptr;
  PlayerOnBase(0, 5, 50);
  data_->bases[kBase].owner = 1;
  data_->bases[kBase].baseFlags |= kBaseFlagOtherStratagem;
  const int32_t pressure[2] = {1, 0};
  EXPECT_EQ(ResolveBaseCapture(events_.system(), kBase, pressure, ops_), 0);
  EXPECT_EQ(data_->bases[kBase].owner, 0);
}

// A player's capture from side 1 tells the key base when the player leads
// the side's key army, else the side's bases are counted again; a capture
// without a player does neither. The banner takes the new holder's colour.
TEST_F(BaseDecisionChainTest, PlayersCaptureOfTheKeyArmyAndTheBanner) {
  struct Case {
    const char* name;
    int32_t oldHolder;
    bool player;
    int32_t playerArmy;
    std::vector<int32_t> keyBase;
    std::vector<int32_t> recounts;
    int32_t banner;
  };
  const Case cases[] = {
      {"the key army's player", 1, true, 0, {0}, {}, 0},
      {"another army's player", 1, true, 5, {}, {0}, 0},
      {"no player", 1, false, 5, {}, {}, 0},
      {"taken by side 1", 0, true, 0, {}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace_ = CaptureTrace{};
    players_->players[0].group = kBattleNoGroup;
    if (c.player) PlayerOnBase(0, c.playerArmy, 50);
    BattleBaseRecord& base = data_->bases[kBase];
    base.owner = c.oldHolder;
    const int32_t pressure[2] = {1, 1};
    ASSERT_EQ(ResolveBaseCapture(events_.system(), kBase, pressure, ops_), 1 - c.oldHolder);
    EXPECT_EQ(trace_.keyBasePlayers, c.keyBase);
    EXPECT_EQ(trace_.recounts, c.recounts);
    EXPECT_EQ(trace_.banners, (std::vector<std::vector<int32_t>>{{kBase, c.banner}}));
  }
}

TEST_F(BaseDecisionChainTest, OldGarrisonIsToldToLeaveAndDefendersAreReleased) {
  constexpr int32_t kOldGarrison = 162 + kBase;
  struct Case {
    const char* name;
    uint32_t flagsBefore;
    uint32_t flagsAfter;
    int32_t countdown;
  };
  const Case cases[] = {
      {"in play", 0x0u, 0x8u, 24},
      {"already leaving", 0x8u, 0x8u, 7},
      {"out of play", 0x4u, 0x4u, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldArmy(kOldGarrison, 1, 70);
    data_->armies[kOldGarrison].flags = c.flagsBefore;
    GetArmyAiRecord(kOldGarrison)->stepCountdown = 7;
    FieldArmy(130, 1, 80);
    BattleBaseRecord& base = data_->bases[kBase];
    base.owner = 1;
    base.guardArmy = 130;
    const int32_t pressure[2] = {1, 0};
    ASSERT_EQ(ResolveBaseCapture(events_.system(), kBase, pressure, ops_), 0);
    EXPECT_EQ(data_->armies[kOldGarrison].flags & 0xFu, c.flagsAfter);
    EXPECT_EQ(GetArmyAiRecord(kOldGarrison)->stepCountdown, c.countdown);
    // The defenders never change sides here: they are disbanded.
    EXPECT_EQ(base.guardArmy, kBattleNoArmy);
    EXPECT_EQ(data_->armies[130].side, 1);
  }
}

// Releasing the defenders' first group beats the army (its leader falls):
// the release stops there and the army's other groups stay.
TEST_F(BaseDecisionChainTest, DefendersReleaseStopsWhereTheArmyDropsOutOfPlay) {
  constexpr int32_t kDefenders = 130;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> sim;
  sim->releaseUnit = [](int32_t) { GetBattleDataBlock()->armies[kDefenders].flags |= 0x2u; };
  FieldArmy(kDefenders, 1, 80);
  BattleArmyRecord& defenders = data_->armies[kDefenders];
  defenders.groupList[1] = 81;
  defenders.groupCount = 2;
  data_->groups[81].army = kDefenders;
  BattleGroupRecord& first = data_->groups[80];
  first.indexCount = 1;
  first.indexEntries[0] = 0;
  first.entries[0].words[0] = 9;
  data_->bases[kBase].guardArmy = kDefenders;
  const int32_t pressure[2] = {1, 0};
  ASSERT_EQ(ResolveBaseCapture(events_.system(), kBase, pressure, ops_), 0);
  EXPECT_EQ(data_->bases[kBase].guardArmy, kBattleNoArmy);
  ASSERT_EQ(defenders.groupCount, 1);
  EXPECT_EQ(defenders.groupList[0], 81);
}

// Side 0 lost the base and its garrison was told to leave; taking the base
// back, in the decision chain or handed over, raises a fresh garrison there
// instead of keeping the leaving one.
TEST_F(BaseDecisionChainTest, RetakenBaseRaisesAFreshGarrison) {
  constexpr int32_t kOwnGarrison = 142 + kBase;
  BattleOrderEntry& entry = data_->templates.garrison;
  entry.level = 0;
  entry.holdFlag = 0;
  for (int32_t w = kOrderWordFirstGroup; w < kOrderWordFirstGroup + 2 * kTemplateGroupSlots; ++w) {
    *OrderEntryWordAt(&entry, w) = -1;
  }
  *OrderEntryWordAt(&entry, kOrderWordFirstGroup) = 100;
  *OrderEntryWordAt(&entry, kOrderWordFirstGroup + 1) = 1;
  // The base gathers its garrison at the node of its gathering slot 3.
  constexpr int32_t kGatherNode = 61;
  data_->bases[kBase].area = 3;
  data_->areas[3].code = kGatherNode;
  data_->routeNodes[kGatherNode].base = kBase;
  for (const bool handedOver : {false, true}) {
    SCOPED_TRACE(handedOver);
    data_->bases[kBase].owner = 1;
    // The leaving garrison has two groups; the template raises one.
    FieldArmy(kOwnGarrison, 0, 70);
    data_->armies[kOwnGarrison].groupList[1] = 71;
    data_->armies[kOwnGarrison].groupCount = 2;
    data_->groups[71].army = kOwnGarrison;
    data_->armies[kOwnGarrison].flags = 0x8u;
    const int32_t pressure[2] = {1, 0};
    if (handedOver) {
      CaptureBase(kBase, 0, true);
    } else {
      ASSERT_EQ(ResolveBaseCapture(events_.system(), kBase, pressure, ops_), 0);
    }
    const BattleArmyRecord& garrison = data_->armies[kOwnGarrison];
    EXPECT_EQ(garrison.flags & 0xFu, 0u);
    EXPECT_EQ(garrison.side, 0);
    ASSERT_EQ(garrison.groupCount, 1);
    // The step raises it on the base's node; a hand-over where the base's
    // garrison gathers.
    EXPECT_EQ(data_->groups[garrison.groupList[0]].node, handedOver ? kGatherNode : kBaseNode);
  }
}

TEST_F(BaseDecisionChainTest, HeldBaseCountNotices) {
  struct Case {
    const char* name;
    int32_t oldHolder;
    int32_t sideZeroBefore;
    std::vector<int32_t> notice;  // side, base type, mode; empty: none
    int32_t sideZeroAfter;
  };
  const Case cases[] = {
      {"side 0 reaches five", 1, 4, {0, 4, 1}, 5},
      {"side 0 passes five", 1, 5, {}, 6},
      {"side 0 drops from five", 0, 5, {0, 4, 0}, 4},
      {"side 0 drops from three", 0, 3, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace_.countNotices.clear();
    BattleBaseRecord& base = data_->bases[kBase];
    base.owner = c.oldHolder;
    base.state = kFirstCountedBaseType + 1;
    data_->sides[0].baseKindCounts[1] = c.sideZeroBefore;
    data_->sides[1].baseKindCounts[1] = 3;
    const int32_t pressure[2] = {1, 1};
    ASSERT_EQ(ResolveBaseCapture(events_.system(), kBase, pressure, ops_), 1 - c.oldHolder);
    EXPECT_EQ(data_->sides[0].baseKindCounts[1], c.sideZeroAfter);
    EXPECT_EQ(data_->sides[1].baseKindCounts[1], c.oldHolder == 1 ? 2 : 4);
    if (c.notice.empty()) {
      EXPECT_TRUE(trace_.countNotices.empty());
    } else {
      EXPECT_EQ(trace_.countNotices, std::vector<std::vector<int32_t>>{c.notice});
    }
  }
}

// The first enemy set-up army on the base whose stratagem timer has run
// out cancels the placement, even behind armies without one; with none
// run out the placement is cleared. Either side's armies count out of
// play; an army of no side only in play.
TEST_F(BaseDecisionChainTest, PlacementCheck) {
  struct Stander {
    int32_t army;
    int32_t side;
    uint32_t flags;
    int32_t disarmFrame;
  };
  struct Case {
    const char* name;
    std::vector<Stander> standers;  // in list order
    bool cleared;
    int32_t cancelledBy;  // -1 not cancelled
  };
  const Case cases[] = {
      {"nobody on the base", {}, false, -1},
      {"timer not run out", {{7, 0, 0x0u, 2000}}, true, -1},
      {"no timer", {{7, 0, 0x0u, -1}}, true, -1},
      {"run out behind one that has not", {{7, 0, 0x0u, 2000}, {8, 0, 0x0u, 500}}, false, 8},
      {"out of play, side 0", {{7, 0, 0x1u, -1}}, true, -1},
      {"out of play, no side", {{7, 2, 0x1u, 500}}, false, -1},
      {"in play, no side", {{7, 2, 0x0u, 500}}, false, 7},
      {"not a set-up army", {{60, 0, 0x0u, 500}}, false, -1},
  };
  GetGameModeState()->frameCounter.store(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace_.placementNotices.clear();
    data_->sides[0].regularArmies.count = 0;
    BattleBaseRecord& base = data_->bases[kBase];
    base.boundStratagem = 40;
    base.boundCaster = 30;
    data_->sideSetup[30].itemStates[2].boundBase = kBase;
    int32_t group = 100;
    for (const Stander& s : c.standers) {
      FieldArmy(s.army, s.side, group);
      data_->armies[s.army].flags = s.flags;
      data_->groups[group++].node = kBaseNode;
      data_->sides[0].regularArmies.Add(s.army);
      trace_.disarmFrames[s.army] = s.disarmFrame;
    }
    EXPECT_EQ(CheckBasePlacement(scope_, kBase), c.cleared);
    if (c.cancelledBy >= 0) {
      EXPECT_EQ(trace_.placementNotices, (std::vector<std::vector<int32_t>>{{kBase, 30, c.cancelledBy}}));
      EXPECT_EQ(base.boundStratagem, -1);
      EXPECT_EQ(base.boundCaster, kBattleNoArmy);
      EXPECT_EQ(data_->sideSetup[30].itemStates[2].boundBase, kBattleNoBase);
    } else {
      EXPECT_TRUE(trace_.placementNotices.empty());
    }
    for (const Stander& s : c.standers) data_->armies[s.army].side = kBattleNoSide;
  }
}

// A placement bound to the base (side 1's army 30 bound stratagem 40 to it
// from item slot 2) ends when side 0 takes the base: side 1's armies
// coming back onto their old base do not set it off against themselves.
TEST_F(BaseDecisionChainTest, CaptureGivesUpTheBoundPlacement) {
  BattleBaseRecord& base = data_->bases[kBase];
  base.owner = 1;
  base.boundStratagem = 40;
  base.boundCaster = 30;
  data_->sideSetup[30].itemStates[2].boundBase = kBase;
  data_->sideSetup[30].itemStates[4].boundBase = 2;
  const int32_t pressure[2] = {1, 0};
  ASSERT_EQ(ResolveBaseCapture(events_.system(), kBase, pressure, ops_), 0);
  EXPECT_EQ(base.owner, 0);
  EXPECT_EQ(base.boundStratagem, -1);
  EXPECT_EQ(base.boundCaster, kBattleNoArmy);
  EXPECT_EQ(data_->sideSetup[30].itemStates[2].boundBase, kBattleNoBase);
  EXPECT_EQ(data_->sideSetup[30].itemStates[4].boundBase, 2);  // bound elsewhere

  FieldArmy(7, 1, 100);
  data_->groups[100].node = kBaseNode;
  data_->sides[1].regularArmies.count = 0;
  data_->sides[1].regularArmies.Add(7);
  EXPECT_FALSE(CheckBasePlacement(scope_, kBase));
  EXPECT_TRUE(trace_.placementNotices.empty());
}

// The capture runs before the base's pressure is applied: a base that fell
// is not under attack from the side that took it. A base not under
// decision is left alone whatever the pressure.
TEST_F(BaseDecisionChainTest, ChainCapturesBeforeItAppliesThePressure) {
  for (const uint32_t flags : {0x3u, 0x1u}) {
    SCOPED_TRACE(flags);
    BattleBaseRecord& base = data_->bases[kBase];
    base.owner = 1;
    base.baseFlags = flags;
    FieldArmy(3, 0, 30);
    StandOnBase(30, kBaseNode, kBase);
    RunBaseDecisionChain(scope_, kBase);
    const bool decided = (flags & kBaseFlagStepped) != 0;
    EXPECT_EQ(base.owner, decided ? 0 : 1);
    EXPECT_EQ(base.baseFlags & 0x4u, 0u);
  }
}

}  // namespace decision_chain_test
