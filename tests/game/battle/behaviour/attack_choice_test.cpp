#include "game/battle/behaviour/attack_choice.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/record_sync.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/sim/sim_list.h"
#include "tests/support/battle_target_fixture.h"

namespace {

// The generator's state after `draws` steps from `seed`.
uint32_t AttackSeedAfter(uint32_t seed, int32_t draws) {
  SetRandomSeed(seed);
  for (int32_t i = 0; i < draws; ++i) NextRandom();
  return GetRandomSeed();
}

// A seed whose next draws (value >> 16) satisfy the predicates in order.
template <typename... Predicates>
uint32_t AttackSeedWithDraws(Predicates... wanted) {
  for (uint32_t seed = 1;; ++seed) {
    SetRandomSeed(seed);
    if ((wanted(NextRandom()) && ...)) return seed;
  }
}

bool g_attackReady = false;
bool g_attackWeightTest = false;

AttackChoiceOps AttackTestOps() {
  AttackChoiceOps ops;
  ops.isAttackReady = [](const UnitRuntimeRecord&) { return g_attackReady; };
  ops.passesWeightTest = [](int32_t, int32_t) { return g_attackWeightTest; };
  return ops;
}

class AttackChoiceTest : public BattleTargetTest {
 protected:
  void SetUp() override {
    BattleTargetTest::SetUp();
    g_attackReady = false;
    g_attackWeightTest = false;
    unit_->role = 5;
    target_->role = 3;
    unit_->reactionInterval = 100;
    SetWeights(kCategory, {10, 20, 30, 40});
  }
  void TearDown() override {
    SetModeFlags(0, 0);
    BattleTargetTest::TearDown();
  }
  // The four attack weights (reaction bytes 0, 1, 2 and 11) at every level.
  void SetWeights(int32_t category, std::array<uint8_t, 4> w) {
    SetReactionByte(category, 0, {w[0], w[0], w[0], w[0]});
    SetReactionByte(category, 1, {w[1], w[1], w[1], w[1]});
    SetReactionByte(category, 2, {w[2], w[2], w[2], w[2]});
    SetReactionByte(category, 11, {w[3], w[3], w[3], w[3]});
  }
  // The kind ChooseCloseAttack gives from `seed`, and the draws it took.
  int32_t Close(uint32_t seed, int32_t* draws) {
    SetRandomSeed(seed);
    const int32_t kind = ChooseCloseAttack(unit_, AttackTestOps());
    *draws = CountDraws(seed, GetRandomSeed());
    return kind;
  }
  int32_t Ranged(uint32_t seed, int32_t* draws) {
    SetRandomSeed(seed);
    const int32_t kind = ChooseRangedAttack(unit_, AttackTestOps());
    *draws = CountDraws(seed, GetRandomSeed());
    return kind;
  }
  static int32_t CountDraws(uint32_t seed, uint32_t end) {
    for (int32_t n = 0; n < 8; ++n) {
      if (AttackSeedAfter(seed, n) == end) return n;
    }
    return -1;
  }
};

// RollModeTable draws mod 800 at selector 0 without a bonus.
TEST_F(AttackChoiceTest, CloseAttackFollowsTheWeightShares) {
  struct Case {
    uint32_t low;
    uint32_t high;
    bool ready;
    int32_t kind;
  };
  const Case cases[] = {
      {0, 10, false, 76},  {10, 30, false, 77}, {30, 60, true, 79},
      {30, 60, false, 76}, {60, 100, false, 81}, {100, 800, false, 137},
  };
  for (const Case& c : cases) {
    g_attackReady = c.ready;
    const uint32_t seed = AttackSeedWithDraws([&](uint32_t r) { return r % 800 >= c.low && r % 800 < c.high; });
    int32_t draws = 0;
    EXPECT_EQ(Close(seed, &draws), c.kind) << c.low << " ready " << c.ready;
    EXPECT_EQ(draws, 1) << c.low;
  }
}

TEST_F(AttackChoiceTest, CloseAttackRefusalsTakeNoDraw) {
  const uint32_t seed = AttackSeedWithDraws([](uint32_t r) { return r % 800 < 10; });
  int32_t draws = 0;
  const char* const names[] = {"no target",  "inactive target", "reactions held", "untouchable bound target",
                               "bound target down", "unit out of range"};
  for (int32_t i = 0; i < 6; ++i) {
    TearDown();
    SetUp();
    switch (i) {
      case 0:
        unit_->target = nullptr;
        break;
      case 1:
        target_->flags &= ~kUnitRuntimeActive;
        break;
      case 2:
        SetModeFlags(kModeReactionsHeld, 0);
        break;
      case 3:
        Bind(target_);
        Accept(kTarget, kActorEventUntouchable);
        break;
      case 4:
        Bind(target_);
        Accept(kTarget, kActorEventDown);
        break;
      default:
        unit_->unit = 150;
        break;
    }
    EXPECT_EQ(Close(seed, &draws), 137) << names[i];
    EXPECT_EQ(draws, 0) << names[i];
  }
  EXPECT_EQ(ChooseCloseAttack(nullptr), 137);
  // An elite unit may strike a bound target that is down.
  TearDown();
  SetUp();
  Bind(target_);
  Accept(kTarget, kActorEventDown);
  unit_->flags2 |= kUnitElite;
  EXPECT_EQ(Close(seed, &draws), 76);
  EXPECT_EQ(draws, 1);
}

TEST_F(AttackChoiceTest, HarderModesRedrawAMissOnABoundTarget) {
  Bind(target_);
  unit_->flags2 |= kUnitElite;  // keeps the weights whole
  SetModeWords(0, 5);
  const uint32_t missMissHit =
      AttackSeedWithDraws([](uint32_t r) { return r % 800 >= 100; }, [](uint32_t r) { return r % 800 >= 100; },
                          [](uint32_t r) { return r % 800 < 10; });
  int32_t draws = 0;
  // Role 5: one redraw only.
  EXPECT_EQ(Close(missMissHit, &draws), 137);
  EXPECT_EQ(draws, 2);
  // Role 0 against a target that holds without its special, looking away:
  // a second redraw.
  unit_->role = 0;
  Accept(kTarget, kActorEventHolding);
  target_->heading = 0.0f;
  EXPECT_EQ(Close(missMissHit, &draws), 77);  // a held target turns the plain attack heavy for an elite
  EXPECT_EQ(draws, 3);
  // Facing the unit, the second redraw is not taken.
  target_->heading = hxgl::kPi;
  EXPECT_EQ(Close(missMissHit, &draws), 137);
  EXPECT_EQ(draws, 2);
  // In the easiest words nothing is redrawn.
  SetModeWords(0, 0);
  EXPECT_EQ(Close(missMissHit, &draws), 137);
  EXPECT_EQ(draws, 1);
}

TEST_F(AttackChoiceTest, AHeldBoundTargetCutsTheWeightsOfOrdinaryUnits) {
  Bind(target_);
  Accept(kTarget, kActorEventHolding);
  // 15 lies in the heavy share of (10, 20, 30, 40) and in the high share
  // of (2, 4, 6, 8).
  const uint32_t seed = AttackSeedWithDraws([](uint32_t r) { return r % 800 == 15; });
  int32_t draws = 0;
  EXPECT_EQ(Close(seed, &draws), 81);
  unit_->flags2 |= kUnitElite;
  EXPECT_EQ(Close(seed, &draws), 77);
  unit_->flags2 &= ~kUnitElite;
  SetModeWords(3, 0);  // n = 200 at selector 3: 15 still
  const uint32_t seed3 = AttackSeedWithDraws([](uint32_t r) { return r % 200 == 15; });
  EXPECT_EQ(Close(seed3, &draws), 77);
}

TEST_F(AttackChoiceTest, ArmyFlagsForceQuickOrPlainAttacks) {
  ArmyAiRecord* army = GetUnitArmyAiRecord(unit_);
  ASSERT_NE(army, nullptr);
  army->flags |= 1u << 21;
  int32_t draws = 0;
  // The 30 percent roll holds: a plain attack after one draw.
  const uint32_t quick = AttackSeedWithDraws([](uint32_t r) { return r % 100 < 30; });
  EXPECT_EQ(Close(quick, &draws), 76);
  EXPECT_EQ(draws, 1);
  // It fails: the weights decide with a second draw.
  const uint32_t onToHeavy =
      AttackSeedWithDraws([](uint32_t r) { return r % 100 >= 30; }, [](uint32_t r) { return r % 800 == 20; });
  EXPECT_EQ(Close(onToHeavy, &draws), 77);
  EXPECT_EQ(draws, 2);
  army->flags = (army->flags & ~(1u << 21)) | (1u << 22);
  const uint32_t heavy = AttackSeedWithDraws([](uint32_t r) { return r % 800 == 20; });
  EXPECT_EQ(Close(heavy, &draws), 76);
  const uint32_t none = AttackSeedWithDraws([](uint32_t r) { return r % 800 >= 100; });
  EXPECT_EQ(Close(none, &draws), 137);
}

TEST_F(AttackChoiceTest, TargetsWithAttackerListsAdmitByRank) {
  std::array<int32_t, 2> storage{};
  ClearSimList(&target_->list);
  UseSimListStorage(&target_->list, storage.data(), 2);
  target_->flags2 |= kUnitRuntimeKeepsAttackers;
  const uint32_t plain = AttackSeedWithDraws([](uint32_t r) { return r % 800 < 10; });
  int32_t draws = 0;
  EXPECT_EQ(Close(plain, &draws), 76);
  ASSERT_EQ(target_->list.count, 1);
  EXPECT_EQ(storage[0], kUnit);  // rank 0 for category 2
  // Full of two other rank-0 attackers: an ordinary unit is refused.
  storage = {20, 21};
  target_->list.count = 2;
  EXPECT_EQ(Close(plain, &draws), 137);
  // Category 15 ranks 1 and takes the first rank-0 place.
  unit_->officerCategory = 15;
  SetWeights(15, {10, 20, 30, 40});
  EXPECT_EQ(Close(plain, &draws), 76);
  EXPECT_EQ(storage[0], 21);
  EXPECT_EQ(storage[1], (1 << 16) | kUnit);
  // A unit that keeps attackers itself is not entered.
  storage = {20, 21};
  unit_->flags2 |= kUnitRuntimeKeepsAttackers;
  unit_->officerCategory = kCategory;
  EXPECT_EQ(Close(plain, &draws), 76);
  EXPECT_EQ(storage[0], 20);
  ClearSimList(&target_->list);
}

TEST_F(AttackChoiceTest, HighAttackNeedsTheWeightTestAndATargetAbove) {
  g_attackWeightTest = true;
  const uint32_t seed = AttackSeedWithDraws([](uint32_t r) { return r % 800 < 10; },
                                            [](uint32_t r) { return r % 100 >= 50; });
  int32_t draws = 0;
  // Level ground: no high attack after the coin of an unbound target.
  EXPECT_EQ(Close(seed, &draws), 76);
  EXPECT_EQ(draws, 2);
  // 1000 ahead and 600 up is above 30 degrees.
  target_->position.y = 600.0f;
  EXPECT_EQ(Close(seed, &draws), 81);
  // A mounted target counts only its height.
  Accept(kTarget, kActorEventMounted);
  EXPECT_EQ(Close(seed, &draws), 81);
  target_->position.y = -100.0f;
  EXPECT_EQ(Close(seed, &draws), 76);
  // The coin's lower half refuses.
  target_->position.y = 600.0f;
  const uint32_t coinLow = AttackSeedWithDraws([](uint32_t r) { return r % 800 < 10; },
                                               [](uint32_t r) { return r % 100 < 50; });
  EXPECT_EQ(Close(coinLow, &draws), 76);
  // A bound target in the hardest words skips the coin but must face a
  // non-elite unit.
  Bind(target_);
  SetModeWords(0, 5);
  const uint32_t oneDraw = AttackSeedWithDraws([](uint32_t r) { return r % 800 < 10; });
  EXPECT_EQ(Close(oneDraw, &draws), 81);
  EXPECT_EQ(draws, 1);
  target_->heading = 0.0f;
  EXPECT_FALSE(AllowsHighAttack(unit_));
  EXPECT_FALSE(AllowsHighAttack(nullptr));
}

TEST_F(AttackChoiceTest, PointAttackRollsAtTheTopLevel) {
  unit_->targetPoint = 3;
  unit_->aiLevel = 0;
  SetReactionByte(kCategory, 0, {0, 0, 0, 40});  // only the top band has weight
  SetReactionByte(kCategory, 1, {0, 0, 0, 0});
  SetReactionByte(kCategory, 2, {0, 0, 0, 0});
  SetReactionByte(kCategory, 11, {0, 0, 0, 0});
  int32_t draws = 0;
  // Bonus 5 takes n = 100.
  EXPECT_EQ(Close(AttackSeedWithDraws([](uint32_t r) { return r % 100 < 40; }), &draws), 76);
  EXPECT_EQ(draws, 1);
  const uint32_t missHit =
      AttackSeedWithDraws([](uint32_t r) { return r % 100 >= 40; }, [](uint32_t r) { return r % 100 < 40; });
  EXPECT_EQ(Close(missHit, &draws), 137);
  EXPECT_EQ(draws, 1);
  SetModeWords(3, 0);
  EXPECT_EQ(Close(missHit, &draws), 76);
  EXPECT_EQ(draws, 2);
  SetModeFlags(kModeReactionsHeld, 0);
  EXPECT_EQ(Close(missHit, &draws), 137);
}

TEST_F(AttackChoiceTest, RangedAttackFollowsTheThreeShares) {
  struct Case {
    uint32_t low;
    uint32_t high;
    bool ready;
    int32_t kind;
  };
  const Case cases[] = {{0, 10, false, 103}, {10, 30, false, 104}, {30, 60, true, 105},
                        {30, 60, false, 103}, {60, 100, false, 137}};
  int32_t draws = 0;
  for (const Case& c : cases) {
    g_attackReady = c.ready;
    const uint32_t seed = AttackSeedWithDraws([&](uint32_t r) { return r % 100 >= c.low && r % 100 < c.high; });
    EXPECT_EQ(Ranged(seed, &draws), c.kind) << c.low;
    EXPECT_EQ(draws, 1);
  }
  // An interval below 2 takes x = 0 without a draw.
  unit_->reactionInterval = 1;
  EXPECT_EQ(Ranged(1, &draws), 103);
  EXPECT_EQ(draws, 0);
  unit_->reactionInterval = 100;
  // A held bound target divides the three weights: 15 misses (2, 4, 6).
  Bind(target_);
  Accept(kTarget, kActorEventHolding);
  const uint32_t fifteen = AttackSeedWithDraws([](uint32_t r) { return r % 100 == 15; });
  EXPECT_EQ(Ranged(fifteen, &draws), 137);
  unit_->flags2 |= kUnitElite;
  EXPECT_EQ(Ranged(fifteen, &draws), 104);
  // Refusals take no draw.
  unit_->flags2 &= ~kUnitElite;
  target_->heading = 0.0f;  // looking away from a non-elite unit
  EXPECT_EQ(Ranged(fifteen, &draws), 137);
  EXPECT_EQ(draws, 0);
  target_->heading = hxgl::kPi;
  Accept(kTarget, kActorEventUntouchable);
  EXPECT_EQ(Ranged(fifteen, &draws), 137);
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(ChooseRangedAttack(nullptr), 137);
}

TEST_F(AttackChoiceTest, ReactionsOfCloseAndRangedRoles) {
  const uint32_t seed = AttackSeedWithDraws([](uint32_t r) { return r % 800 < 10 && r % 100 < 10; });
  struct Case {
    uint8_t role;
    int32_t kind;
  };
  for (const Case c : {Case{0, 76}, Case{5, 76}, Case{8, 76}, Case{10, 76}, Case{11, 76}, Case{7, 103},
                       Case{12, 103}, Case{2, 137}}) {
    unit_->role = c.role;
    SetRandomSeed(seed);
    EXPECT_EQ(ChooseReaction(unit_), c.kind) << int{c.role};
  }
}

TEST(AttackerListTest, FullListsMakeRoomOnlyForHigherRanks) {
  auto entry = [](int32_t unit, int32_t rank) { return (rank << 16) | unit; };
  struct Case {
    const char* name;
    std::array<int32_t, 4> ranks;  // -1: empty
    int32_t capacity;
    int32_t rank;
    bool added;
    int32_t removed;  // unit index taken out, -1 none
  };
  const Case cases[] = {
      {"free place", {0, -1, -1, -1}, 4, 0, true, -1},
      {"full rank 0", {0, 0, 0, 0}, 4, 0, false, -1},
      {"rank 1 over 1 1 1 0", {1, 1, 1, 0}, 4, 1, true, 3},
      {"rank 1 without rank 0", {1, 1, 1, 1}, 4, 1, false, -1},
      {"rank 2 over 2 2 2", {2, 2, 2, -1}, 3, 2, false, -1},
      {"rank 2 over 2 1 2", {2, 1, 2, -1}, 3, 2, true, 1},
      {"rank 3", {-1, -1, -1, -1}, 4, 3, false, -1},
  };
  for (const Case& c : cases) {
    std::array<int32_t, 4> storage{};
    SimList list{};
    UseSimListStorage(&list, storage.data(), c.capacity);
    for (int32_t i = 0; i < 4; ++i) {
      if (c.ranks[i] >= 0) PushSimList(&list, entry(i, c.ranks[i]));
    }
    const int32_t before = list.count;
    EXPECT_EQ(AddToAttackerList(&list, 40, c.rank), c.added) << c.name;
    if (!c.added) {
      EXPECT_EQ(list.count, before) << c.name;
      continue;
    }
    EXPECT_EQ(list.elements[list.count - 1], entry(40, c.rank)) << c.name;
    for (int32_t i = 0; i < list.count; ++i) EXPECT_NE(list.elements[i] & 0xFFFF, c.removed) << c.name;
  }
  // Already present: true and unchanged, whatever the rank.
  std::array<int32_t, 2> storage{};
  SimList list{};
  UseSimListStorage(&list, storage.data(), 2);
  PushSimList(&list, entry(7, 0));
  PushSimList(&list, entry(8, 0));
  EXPECT_TRUE(AddToAttackerList(&list, 7, 5));
  EXPECT_EQ(list.count, 2);
  EXPECT_FALSE(AddToAttackerList(nullptr, 7, 0));
}

TEST(AttackerListTest, RankOneIsRefusedWhenRankZeroIsScarce) {
  // Capacity 7 holding six rank 1 and one rank 0: 1 < 6 / 3 and 6 > 3.
  std::array<int32_t, 7> storage{};
  SimList list{};
  UseSimListStorage(&list, storage.data(), 7);
  for (int32_t i = 0; i < 6; ++i) PushSimList(&list, (1 << 16) | i);
  PushSimList(&list, 6);
  EXPECT_FALSE(AddToAttackerList(&list, 40, 1));
  // Rank 2 takes the first entry below rank 2.
  EXPECT_TRUE(AddToAttackerList(&list, 41, 2));
  EXPECT_EQ(storage[0], (1 << 16) | 1);
  EXPECT_EQ(storage[6], (2 << 16) | 41);
}

}  // namespace
