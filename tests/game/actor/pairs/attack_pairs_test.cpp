// The attack pairs of kinds 4, 5 and 7: the owner's list and counter kept
// by set-up and release under the group's limit, the spawn point, the
// launch speeds and damage pairs of kind 5, the enclosure registration and
// the blown object's throttle, carrier start and end; the placed object of
// kind 3 with its mount offsets, let-go, placement and carried weight.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_pair_steps.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/pairs/act_pair_ss_attack.h"
#include "game/actor/pairs/actor_pair_factory.h"
#include "game/actor/pairs/attack_object_def.h"
#include "game/actor/pairs/attack_objects.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/status/act_module_status_clone_unit.h"
#include "game/actor/status/act_module_status_object.h"
#include "game/battle/mode/battle_mode_state.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/pairs/human_pair_fixture.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/pooled_actor_manager_test.h"

namespace {

// Stands in for the position module and records the calls it gets instead of acting on them. A
// test reads back which speed factors, velocity and ground height a pair handed over. The members
// that are not overridden, such as Position and Rotation, keep their base behaviour.
class AttackPosition : public CActModulePositionBase {
 public:
  // Logs the factor without touching `velocity`, so the length of `scales` is the number of calls.
  // A pair that scales twice, or scales by 1 where it should not scale, therefore shows up.
  void ScaleVelocity(float factor) override { scales.push_back(factor); }
  void SetVelocity(const hxgl::S_VECTOR4* v) override { velocity = *v; }
  float GetGroundHeight() override { return ground; }
  // Counts the stores beside keeping the value, because storing the same height a second time
  // would leave `ground` unchanged and pass unnoticed.
  void SetGroundHeight(float height) override {
    ground = height;
    ++groundStores;
  }
  int32_t groundStores = 0;
  std::vector<float> scales;
  hxgl::S_VECTOR4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
  float ground = 0.0f;
};

// Answers the status queries from plain fields, so a test sets the owner's or mount's situation by
// assignment. The defaults are no model, no target and not heavy.
class AttackStatus : public CActModuleStatusObject {
 public:
  // The model id selects the mount's row in the resource table: the riding tests write their
  // offsets at id * 22 bytes and set the same id here.
  int32_t GetModelId() override { return modelId; }
  int32_t modelId = -1;
  // Derived from the pointer, so the yes/no answer and the target itself cannot disagree. Setting
  // `target` to null switches both.
  bool HasRushTarget() override { return target != nullptr; }
  CActDataBase* GetRushTarget() override { return target; }
  CActDataBase* target = nullptr;
  bool CanCarryHeavy() override { return heavy; }
  bool heavy = false;
};

using AttackActor = CActDataTmpl<GrabAction, CActModuleCollisionBase, CActModuleInputBase, CActModuleModelBase,
                                 CActModuleMotionBase, AttackPosition, CActModuleEffectBase, CActModuleBehaviorBase,
                                 AttackStatus>;

// An owner whose action runs motion nodes, placed as kind 1.
using MotNodeAttackActor =
    CActDataTmpl<CActModuleActionMotNode, CActModuleCollisionBase, CActModuleInputBase, CActModuleModelBase,
                 CActModuleMotionBase, AttackPosition, CActModuleEffectBase, CActModuleBehaviorBase, AttackStatus>;
// Both callbacks given to StartManager compare against this kind, one for the block size and one
// for the constructor. An actor placed with it has to be cast to MotNodeAttackActor.
constexpr int32_t kMotNodeOwnerKind = 1;
// A clone owner (kinds 67..86) that names its master in its Status.
using CloneLinkOwnerActor =
    CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase, CActModuleModelBase,
                 CActModuleMotionBase, AttackPosition, CActModuleEffectBase, CActModuleBehaviorBase,
                 CActModuleStatusCloneUnit>;
// Any kind in the clone range would do as long as both manager callbacks and the cast in the clone
// test use the same one.
constexpr int32_t kCloneLinkOwnerKind = 70;

// Actor index for each of the two players, -1 for none. It lives at namespace scope because the
// service lambdas that read it capture nothing. It outlasts a single test, so SetUp resets it.
int32_t g_players[2] = {-1, -1};
// The records handed out by the battlePlayerRecord service, index 0 for player 1 and 1 for player
// 2. The weight test fills them before it calls the code that looks them up.
ActorBattlePlayerRecord g_playerRecords[2];

// Supplies one owner, four definition rows and helpers that create a bound pair. Nothing advances
// by itself: a test calls StepAction, StepPrePhysics and PostUpdate by hand, in the order it wants
// to examine. The owner's list, its counter and the manager's damage record accumulate through one
// test, so later expectations include what earlier binds left there.
class AttackPairTest : public PooledActorManagerTest {
 protected:
  // Installs the pair services first and then replaces two of them, so the replacements are what
  // the pairs see. The manager starts after that, and the owner is placed last because it needs
  // the manager.
  void SetUp() override {
    g_players[0] = g_players[1] = -1;
    InstallActorPairServices(&*services_);
    // Any number other than 0 or 1 is answered with -1 before the array is touched, which keeps
    // the index in range.
    services_->playerActorIndex = [](int32_t player) { return player == 0 || player == 1 ? g_players[player] : -1; };
    g_playerRecords[0] = g_playerRecords[1] = ActorBattlePlayerRecord{};
    // A false return leaves `out` unwritten, so a caller may use the record only after true.
    services_->battlePlayerRecord = [](int32_t player, ActorBattlePlayerRecord* out) {
      if (player != 0 && player != 1) return false;
      *out = g_playerRecords[player];
      return true;
    };
    // The first callback gives the size of the block, the second constructs the actor in it with
    // placement new. Both must choose the same type for a kind; a new actor type needs a branch in
    // each, or the object could be larger than its block.
    StartManager(
        [](int32_t kind) -> uint32_t {
          if (kind == kCloneLinkOwnerKind) return static_cast<uint32_t>(sizeof(CloneLinkOwnerActor));
          return static_cast<uint32_t>(kind == kMotNodeOwnerKind ? sizeof(MotNodeAttackActor) : sizeof(AttackActor));
        },
        [](int32_t kind, void* block) -> CActDataBase* {
          if (kind == kCloneLinkOwnerKind) return new (block) CloneLinkOwnerActor();
          if (kind == kMotNodeOwnerKind) return new (block) MotNodeAttackActor();
          return new (block) AttackActor();
        });
    // Index 3 is relied on later: the enclosure test expects the word 4, which is 3 + 1, and the
    // test of the departed owner clears slot 3.
    owner_ = Actor(3);
    ASSERT_NE(owner_, nullptr);
    // The table holds pointers to the rows, not copies. A test can therefore edit a row of `defs_`
    // after binding and see the change in the pair's next step, as the riding test does with the
    // category.
    for (int32_t i = 0; i < 4; ++i) table_[i] = &defs_[i];
  }

  // Places an actor of kind 0, the kind for which the manager constructs an AttackActor; the cast
  // depends on that. Owners of the other two kinds are placed with PlaceTestActor directly and
  // cast to their own type.
  AttackActor* Actor(int32_t index) { return static_cast<AttackActor*>(PlaceTestActor(manager_, 0, index)); }
  // An object at `index` bound to the owner by a pair of `kind` with
  // definition row `row`, made as the creation drain makes it.
  template <typename Pair>
  Pair* Bind(int32_t kind, int32_t index, uint16_t row, uint16_t subRow = 0) {
    // `Pair` and `kind` have to name the same pair class, since the result of CreateActorPair is
    // cast without a check. A failed placement or creation gives null, which the callers assert
    // on.
    AttackActor* object = Actor(index);
    if (object == nullptr) return nullptr;
    CActDataBase* by = bindOwner_ != nullptr ? bindOwner_ : owner_;
    auto* pair = static_cast<Pair*>(CreateActorPair(manager_, by, object, kind));
    if (pair == nullptr) return nullptr;
    // Both rows go in before Setup, because Setup already uses them: it lists the object by the
    // row's group and limit and marks it by the sub-definition's flags.
    pair->SetDefinition(table_, row);
    pair->SetSubDefinition(subRow);
    pair->Setup();
    return pair;
  }
  // The object is the pair's partner side. The cast holds for pairs made on actors from Actor(),
  // as Bind does.
  AttackActor* Object(CActPairBase* pair) { return static_cast<AttackActor*>(pair->partner); }
  // A deleted actor is only flagged at first and keeps its slot, so tests can still read it
  // through `manager_->actors` or a saved pointer after the deletion was requested.
  static bool Queued(CActDataBase* actor) { return (actor->GetStatus()->FirstFlags() & kStatusLeavingPlay) != 0; }
  // Copies the whole list with its unused entries, which hold -1. Comparing all ten entries also
  // checks that removals close the gap and that nothing stays behind at the end.
  std::vector<int32_t> Listed() {
    const int32_t* list = owner_->action.attackObjects;
    return std::vector<int32_t>(list, list + kAttackObjectSlots);
  }
  // Pairs of actor indices, object first, in the order they were recorded. The record is not
  // cleared between launches in a test, so the newest launch is found with back().
  std::vector<std::pair<int32_t, int32_t>> DamagePairs() {
    std::vector<std::pair<int32_t, int32_t>> out;
    const DamageRecord& record = manager_->contacts.damage;
    for (int32_t i = 0; i < record.pairCount; ++i) out.emplace_back(record.pairs[i][0], record.pairs[i][1]);
    return out;
  }

  // Owned by the manager's pool, not by the fixture.
  AttackActor* owner_ = nullptr;
  CActDataBase* bindOwner_ = nullptr;  // another owner for Bind; null: owner_
  AttackObjectDef defs_[4];
  const AttackObjectDef* table_[4] = {};
};

}  // namespace

// Mixes kinds 5 and 7 in group 1 to show that the limit goes by the definition's group and not by
// the pair's class. The list stays in order of binding, which is how the oldest is found.
TEST_F(AttackPairTest, GroupLimitDeletesTheOldestOfItsGroupOnly) {
  defs_[0].group = 1;
  defs_[0].maxCount = 3;
  // Only this row carries the counted bit, so 1301 from row 1 is listed but does not raise the
  // counter. After five binds the counter is 4: 1300, 1302, 1303 and 1304.
  defs_[0].flags = kAttackDefCounted;
  defs_[1].group = 2;
  defs_[1].maxCount = 3;
  CActPairBase* a1 = Bind<CActPairLv1SimpleSSAttack>(kSimpleSSAttackPairKind, 1300, 0);
  CActPairBase* b1 = Bind<CActPairLv1SSAttack>(kSSAttackPairKind, 1301, 1);
  CActPairBase* a2 = Bind<CActPairLv1SimpleSSAttack>(kSimpleSSAttackPairKind, 1302, 0);
  CActPairBase* a3 = Bind<CActPairLv1SSAttack>(kSSAttackPairKind, 1303, 0);
  ASSERT_TRUE(a1 && b1 && a2 && a3);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{1300, 1301, 1302, 1303, -1, -1, -1, -1, -1, -1}));
  EXPECT_FALSE(Queued(Object(a1)));
  // Group 1 already has three listed objects, 1300, 1302 and 1303. The new one reaches past the
  // limit of 3, so 1300 is queued and taken out, the rest move up and 1304 goes to the end.
  CActPairBase* a4 = Bind<CActPairLv1SimpleSSAttack>(kSimpleSSAttackPairKind, 1304, 0);
  ASSERT_NE(a4, nullptr);
  EXPECT_TRUE(Queued(Object(a1))) << "the fourth of group 1 takes the oldest";
  EXPECT_FALSE(Queued(Object(b1))) << "another group's object stays";
  EXPECT_FALSE(Queued(Object(a2)));
  EXPECT_EQ(Listed(), (std::vector<int32_t>{1301, 1302, 1303, 1304, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(owner_->action.attackObjectCounter, 4) << "until its pair ends, the oldest still counts";

  // Ending the pair directly is the other way out: it queues the object, closes its gap in the
  // list and lowers the counter from 4 to 3.
  DissolvePair(&manager_->pairs, a2);
  EXPECT_TRUE(Queued(manager_->actors[1302])) << "the pair's end takes its object";
  EXPECT_EQ(Listed(), (std::vector<int32_t>{1301, 1303, 1304, -1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(owner_->action.attackObjectCounter, 3);
  // The limit had already taken 1300 off the list, but its count is given back only here, when the
  // pair ends: 3 becomes 2 and the list stays as it was.
  DissolvePair(&manager_->pairs, a1);
  EXPECT_EQ(owner_->action.attackObjectCounter, 2) << "the object already going is not deleted twice";
  EXPECT_EQ(Listed(), (std::vector<int32_t>{1301, 1303, 1304, -1, -1, -1, -1, -1, -1, -1}));
}

// The limit applies on Setup for this pair class too. With a limit of 1, every bind replaces the
// one before it.
TEST_F(AttackPairTest, BlownObjectsCountAgainstTheirGroupsLimit) {
  defs_[0].group = 1;
  defs_[0].maxCount = 1;
  CActPairBase* first = Bind<CActPairLv1PairBlowObject>(kBlowObjectPairKind, 1300, 0);
  CActPairBase* second = Bind<CActPairLv1PairBlowObject>(kBlowObjectPairKind, 1301, 0);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(Queued(Object(first))) << "the second of a group of one takes the first";
  EXPECT_EQ(Listed(), (std::vector<int32_t>{1301, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST_F(AttackPairTest, AnObjectTakenWithItsOwnerLeavesNoPairBehind) {
  CActPairBase* thrown = Bind<CActPairLv1SimpleSSAttack>(kSimpleSSAttackPairKind, 1300, 0);
  ASSERT_NE(thrown, nullptr);
  AttackActor* object = Object(thrown);
  AttackActor* holder = Actor(60);
  // Gives the object a second pair, in which it is the partner of another actor. That pair has no
  // tie to the owner and can end only through the object's own deletion.
  ASSERT_NE(PlaceTestPair(manager_, holder, object, 1, 0), nullptr);
  ASSERT_EQ(object->status.passLane, owner_->status.passLane) << "the object's request joins the lane in work";
  // Starts a chain that one call of ProcessPairRemovalRequests has to finish: the owner's request
  // ends its pair, the release queues the object, and the object's request then ends the holder's
  // pair. It works in one pass because both actors have the same pass lane, as asserted above.
  DeleteActor(owner_, false, false);
  ProcessPairRemovalRequests(manager_, &manager_->pairs);
  EXPECT_TRUE(Queued(object)) << "the owner's pair took its object";
  EXPECT_EQ(manager_->pairs.allPairs[0], nullptr) << "so the object's other pair ended with it";
}

// The first two rows each break one condition for listing: group -1 with a limit of 3, and group 1
// with a limit of 0. Either one is enough to keep the object out of the list.
TEST_F(AttackPairTest, UnlimitedGroupsStayUnlistedAndAFullListTakesNoMore) {
  defs_[0].group = -1;
  defs_[0].maxCount = 3;
  defs_[1].group = 1;
  defs_[1].maxCount = 0;
  ASSERT_NE(Bind<CActPairLv1SSAttack>(kSSAttackPairKind, 1300, 0), nullptr);
  ASSERT_NE(Bind<CActPairLv1SSAttack>(kSSAttackPairKind, 1301, 1), nullptr);
  EXPECT_EQ(Listed()[0], -1) << "no group or no limit: not listed";

  defs_[2].group = 0;
  // Set above the number of slots, so the group limit cannot trigger and the size of the list is
  // what stops the eleventh object.
  defs_[2].maxCount = 20;
  // Binds 1310 to 1320. The first ten fill the list up to 1319; 1320 finds no room, and none of
  // the listed objects is pushed out for it.
  for (int32_t i = 0; i < kAttackObjectSlots + 1; ++i) {
    ASSERT_NE(Bind<CActPairLv1SSAttack>(kSSAttackPairKind, 1310 + i, 2), nullptr);
  }
  EXPECT_EQ(Listed().back(), 1319);
  EXPECT_FALSE(Queued(manager_->actors[1320])) << "the eleventh lives on unlisted";
}

TEST_F(AttackPairTest, SimpleAttackMarksItsObjectAndKeepsItAtTheSpawnPoint) {
  defs_[0].flagsWord = kAttackDefSpawnEveryStep | kAttackDefCollisionFlag;
  defs_[0].forwardOffset = 2;
  defs_[0].upOffset = 1;
  defs_[1].flagsWord = kAttackDefMarksObject;
  // Main row 0 lacks the marking bit and sub-definition row 1 has it, so the mark proves that the
  // pair looks at the second row for it.
  auto* pair = Bind<CActPairLv1SimpleSSAttack>(kSimpleSSAttackPairKind, 1300, 0, 1);
  ASSERT_NE(pair, nullptr);
  AttackActor* object = Object(pair);
  EXPECT_NE(object->action.actionFlags & 0x80, 0u) << "the sub-definition row marks the object";
  // The offsets count in units of 50. With the owner facing +z at (10, 0, 20), up 1 gives y = 0 +
  // 50 and forward 2 gives z = 20 + 100.
  owner_->position.Position = {10.0f, 0.0f, 20.0f, 1.0f};
  pair->StepPrePhysics();
  EXPECT_FLOAT_EQ(object->status.point[0], 10.0f);
  EXPECT_FLOAT_EQ(object->status.point[1], 50.0f);
  EXPECT_FLOAT_EQ(object->status.point[2], 120.0f);
  EXPECT_EQ(object->collision.flags, 0x2u);
  // Cleared by hand so that a second setting would be visible; moving the owner in the same way
  // shows that the spawn point is written again.
  object->collision.flags = 0;
  owner_->position.Position.x = 40.0f;
  pair->StepPrePhysics();
  EXPECT_FLOAT_EQ(object->status.point[0], 40.0f) << "every step";
  EXPECT_EQ(object->collision.flags, 0u) << "the collision flag only on the first step";

  // Rows 2 and 3 are left at their defaults, so neither the mark nor the spawn point has a bit
  // asking for it.
  auto* plain = Bind<CActPairLv1SimpleSSAttack>(kSimpleSSAttackPairKind, 1301, 2, 3);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Object(plain)->action.actionFlags & 0x80, 0u);
  plain->StepPrePhysics();
  EXPECT_FLOAT_EQ(Object(plain)->status.point[0], 0.0f) << "no spawn point without its bit";
}

TEST_F(AttackPairTest, LaunchScalesTheObjectsSpeedForLobsAndArcs) {
  struct Case {
    uint32_t flags, flagsWord;
    float targetX, targetY;
    // The factors expected in order. An empty vector means that ScaleVelocity is not called at
    // all, which is stricter than a factor of 1.
    std::vector<float> scales;
  } cases[] = {
      // Speed 10 from the ground reaches 100: a target at 400 needs twice the speed.
      {kAttackDefLob, 0, 400.0f, 0.0f, {2.0f}},
      {kAttackDefLob, 0, 60.0f, 0.0f, {}},  // nearer than the reach: the base speed
      {0, kAttackDefArc, 500.0f, 0.0f, {5.0f}},  // speed 50 at 500 over base 10
      {0, 0, 400.0f, 0.0f, {}},
  };
  int32_t index = 1300;
  // Every case binds a new object, since a pair launches once, on its first step. Row 0 is shared
  // and has to be filled before that step.
  for (const Case& c : cases) {
    defs_[0].speed = 10;
    defs_[0].flags = c.flags;
    defs_[0].flagsWord = c.flagsWord;
    auto* pair = Bind<CActPairLv1SSAttack>(kSSAttackPairKind, index++, 0);
    ASSERT_NE(pair, nullptr);
    AttackActor* object = Object(pair);
    object->status.point[0] = c.targetX;
    object->status.point[1] = c.targetY;
    pair->StepPrePhysics();
    // The repeated step would add a second factor if the launch were not limited to the first one.
    pair->StepPrePhysics();
    ASSERT_EQ(object->position.scales.size(), c.scales.size()) << c.targetX << ": once, on the first step";
    for (size_t i = 0; i < c.scales.size(); ++i) EXPECT_NEAR(object->position.scales[i], c.scales[i], 1e-4f);
  }
}

TEST_F(AttackPairTest, LaunchPairsTheObjectWithTheTargetOrTheHeldAndTheNearerPlayer) {
  AttackActor* target = Actor(40);
  AttackActor* p1 = Actor(0);
  AttackActor* p2 = Actor(1);
  g_players[0] = 0;
  g_players[1] = 1;
  defs_[0].word0 = kAttackDefPairWithTarget;
  defs_[1].secondFlags = kAttackDefNearerPlayer;
  // The rush target comes first. The held humans are looked at only when there is none, which the
  // next block reaches by clearing it.
  owner_->status.target = target;
  auto* aimed = Bind<CActPairLv1SSAttack>(kSSAttackPairKind, 1300, 0);
  ASSERT_NE(aimed, nullptr);
  aimed->StepPrePhysics();
  EXPECT_EQ(DamagePairs(), (std::vector<std::pair<int32_t, int32_t>>{{1300, 40}}));

  // Without a target: the humans the owner holds.
  owner_->status.target = nullptr;
  AttackActor* held = Actor(41);
  // Pair kind 2 makes actor 41 the one the owner holds, so the launch pairs 1301 with 41 instead
  // of a target.
  ASSERT_NE(PlaceTestPair(manager_, owner_, held, 2, 0), nullptr);
  auto* grabbing = Bind<CActPairLv1SSAttack>(kSSAttackPairKind, 1301, 0);
  ASSERT_NE(grabbing, nullptr);
  grabbing->StepPrePhysics();
  EXPECT_EQ(DamagePairs().back(), (std::pair<int32_t, int32_t>{1301, 41}));

  // Equal distances give player 1; only a two-player battle offers player
  // 2, and then only when it is strictly nearer.
  p1->position.Position = {100.0f, 0.0f, 0.0f, 1.0f};
  p2->position.Position = {0.0f, 0.0f, 50.0f, 1.0f};
  // Player 2 is nearer here, 50 against 100 from the owner, and is still passed over because the
  // battle flag is not set.
  auto* near = Bind<CActPairLv1SSAttack>(kSSAttackPairKind, 1302, 1);
  ASSERT_NE(near, nullptr);
  near->StepPrePhysics();
  EXPECT_EQ(DamagePairs().back(), (std::pair<int32_t, int32_t>{1302, 0})) << "one player in the battle";
  GameModeState* mode = GetGameModeState();
  // The mode state is shared beyond this fixture, so its flags are kept here and written back at
  // the end of the test.
  const uint32_t savedFlags = mode->flagsA.load();
  mode->flagsA.fetch_or(kModeTwoPlayerBattle);
  struct Case {
    float secondZ;
    // Actor index of the expected player. Player 1 stays at distance 100, so 50 chooses player 2,
    // while the tie at 100 and the farther 150 stay with player 1.
    int32_t chosen;
  } cases[] = {{50.0f, 1}, {100.0f, 0}, {150.0f, 0}};
  int32_t index = 1303;
  for (const Case& c : cases) {
    p2->position.Position.z = c.secondZ;
    auto* pair = Bind<CActPairLv1SSAttack>(kSSAttackPairKind, index, 1);
    ASSERT_NE(pair, nullptr);
    pair->StepPrePhysics();
    EXPECT_EQ(DamagePairs().back(), (std::pair<int32_t, int32_t>{index, c.chosen})) << c.secondZ;
    ++index;
  }
  mode->flagsA.store(savedFlags);
}

TEST_F(AttackPairTest, LaunchFromAMountStartsAtTheMountsOffsets) {
  // The resource set has to exist before the row pointer below is taken from its tables.
  ASSERT_TRUE(CreateActorRscSet());
  AttackActor* mount = Actor(160);
  mount->status.modelId = 7;
  // Table 2 has rows of 22 bytes, addressed by model id: model 7 starts 154 bytes into the table.
  // The upward offset is the 16-bit value at byte 6, the forward one at byte 8.
  uint8_t* row = GetActorRscSet()->tables.bytes + GetActorRscTableLayout(2).offset + 7 * 22;
  const int16_t up = 30;
  const int16_t ahead = -40;
  // The row is raw bytes, so the values are copied in rather than stored through an int16_t
  // pointer, which would depend on alignment and break aliasing rules.
  std::memcpy(row + 6, &up, sizeof up);
  std::memcpy(row + 8, &ahead, sizeof ahead);
  ASSERT_NE(PlaceTestPair(manager_, owner_, mount, 6, owner_->status.category), nullptr);
  owner_->position.Rotation.y = hxgl::kPi / 2.0f;
  // The mount pair exists in both rounds; what differs is action state 15 on the owner. Without it
  // the object stays where it was, so the mount pair alone does not count as riding.
  for (bool riding : {false, true}) {
    if (riding) owner_->action.states.insert(15);
    auto* pair = Bind<CActPairLv1SSAttack>(kSSAttackPairKind, riding ? 1301 : 1300, 0);
    ASSERT_NE(pair, nullptr);
    AttackActor* object = Object(pair);
    object->position.Position = {100.0f, 10.0f, 100.0f, 1.0f};
    pair->StepPrePhysics();
    // Checks that the offset is added once. A heading of pi/2 makes ahead +x, so -40 takes x from
    // 100 to 60 and +30 takes y from 10 to 40; a repeat would give 20 and 70.
    pair->StepPrePhysics();
    EXPECT_NEAR(object->position.Position.x, riding ? 60.0f : 100.0f, 1e-3f) << riding;
    EXPECT_NEAR(object->position.Position.y, riding ? 40.0f : 10.0f, 1e-3f) << riding;
    EXPECT_NEAR(object->position.Position.z, 100.0f, 1e-3f) << riding;
  }
  DestroyActorRscSet();
}

TEST_F(AttackPairTest, EnclosureFamiliesByTheSecondFlags) {
  defs_[0].secondFlags = kAttackDefEnclosureA;
  defs_[1].secondFlags = kAttackDefEnclosureB;
  auto* a = Bind<CActPairLv1SSAttack>(kSSAttackPairKind, 1300, 0);
  auto* b5 = Bind<CActPairLv1SSAttack>(kSSAttackPairKind, 1301, 1);
  auto* b7 = Bind<CActPairLv1SimpleSSAttack>(kSimpleSSAttackPairKind, 1302, 1);
  ASSERT_TRUE(a && b5 && b7);
  // Registration happens in PostUpdate, and false means that the pair goes on. The order of the
  // calls matters: kind 5 has to be checked against family B before `b7` registers there, because
  // both would write the same word.
  EXPECT_FALSE(a->PostUpdate());
  EXPECT_FALSE(b5->PostUpdate());
  const UnitGroupBlock& block = manager_->unitGroups;
  EXPECT_EQ(block.kinds[0].current[0].word, 4) << "family A holds the owner (index + 1)";
  EXPECT_EQ(block.kinds[1].current[0].word, 0) << "kind 5 registers into family A only";
  EXPECT_FALSE(b7->PostUpdate());
  EXPECT_EQ(block.kinds[1].current[0].word, 4) << "kind 7 registers into family B";
}

// Runs the throttle on bare counters. `budget` counts the active objects of the frame and `rest`
// the frames an object still has to sit out.
TEST(BlowThrottle, AtMostTheBudgetIsActiveAndEachActiveOneRestsTwoFrames) {
  struct Case {
    uint32_t rest, budget;
    bool resting;
    uint32_t restAfter, budgetAfter;
  } cases[] = {
      {0, 0, false, 2, 1},    {0, 33, false, 2, 34},  {0, 34, true, 0, 34},
      {2, 0, true, 1, 0},     {1, 10, true, 0, 10},
  };
  for (const Case& c : cases) {
    uint32_t rest = c.rest;
    uint32_t budget = c.budget;
    EXPECT_EQ(StepBlowThrottle(&rest, &budget), c.resting) << c.rest << " " << c.budget;
    EXPECT_EQ(rest, c.restAfter) << c.rest << " " << c.budget;
    EXPECT_EQ(budget, c.budgetAfter) << c.rest << " " << c.budget;
  }
  // One object over frames with a fresh budget: active, rest, rest, active.
  uint32_t rest = 0;
  // Follows `rest` over four frames: 0 becomes 2 while active, then 1, then 0, and the fourth
  // frame is active again. One object alone is thus active every third frame.
  std::vector<bool> resting;
  for (int32_t frame = 0; frame < 4; ++frame) {
    uint32_t budget = 0;
    resting.push_back(StepBlowThrottle(&rest, &budget));
  }
  EXPECT_EQ(resting, (std::vector<bool>{false, true, true, false}));
}

TEST_F(AttackPairTest, BlownObjectRestsByTheFramesBudget) {
  auto* pair = Bind<CActPairLv1PairBlowObject>(kBlowObjectPairKind, 1300, 0);
  ASSERT_NE(pair, nullptr);
  // Makes the frame look full before the pair steps. The object rests, shown by 0x1000 in its
  // first status flags, and keeps a rest count of 0; otherwise it could not become active in the
  // very next step below.
  manager_->blowCounter = kBlowBudgetPerFrame;
  pair->StepAction();
  EXPECT_NE(Object(pair)->status.FirstFlags() & 0x1000u, 0u) << "the budget is spent";
  manager_->blowCounter = 0;
  pair->StepAction();
  EXPECT_EQ(Object(pair)->status.FirstFlags() & 0x1000u, 0u);
  EXPECT_EQ(manager_->blowCounter, 1u);
  EXPECT_EQ(pair->restFrames, kBlowRestFrames);
}

TEST_F(AttackPairTest, BlownObjectStartsOnItsCarrierAndEndsWhenItFallsOrIsLetGo) {
  AttackActor* carrier = Actor(50);
  carrier->position.Position = {10.0f, 5.0f, 20.0f, 1.0f};
  // State 11 is what tells the pair that the carrier is carrying. Without it PostUpdate ends the
  // pair, as the later cases check.
  carrier->action.states.insert(11);
  defs_[0].lift = 30;
  auto* pair = Bind<CActPairLv1PairBlowObject>(kBlowObjectPairKind, 1300, 0);
  ASSERT_NE(pair, nullptr);
  AttackActor* object = Object(pair);
  // Setup does not provide the carrier in this test, so the link is set by hand before the first
  // step needs it.
  object->status.carrier.Remember(carrier);
  object->position.Position = {0.0f, 0.0f, 0.0f, 1.0f};
  owner_->action.frameStep = 2.0f;
  EXPECT_TRUE(pair->IsHeldBy(carrier));
  EXPECT_FALSE(pair->IsHeldBy(owner_));
  // Before the first step only the owner's presence decides. The object is still at height 0,
  // below the lift of 30, so the fall check would already end the pair if it were applied here.
  EXPECT_FALSE(pair->PostUpdate()) << "the owner is in the table";
  // Moves the object from the origin to (10, 95, 20). Over the owner's frame step of 2 that gives
  // the velocity (5, 47.5, 10).
  pair->StepPrePhysics();
  EXPECT_FLOAT_EQ(object->position.Position.y, 95.0f);
  EXPECT_FLOAT_EQ(object->position.velocity.x, 5.0f) << "the move over the owner's step";
  EXPECT_FLOAT_EQ(object->position.velocity.y, 47.5f);
  EXPECT_FLOAT_EQ(object->position.velocity.z, 10.0f);
  object->position.Position.y = 100.0f;
  pair->StepPrePhysics();
  EXPECT_FLOAT_EQ(object->position.Position.y, 100.0f) << "only on the first step";

  // Ends when the object's height above the carrier's ground is less than the lift: 100 - 80 = 20
  // is under 30 and ends, 100 - 70 = 30 is not and goes on.
  struct Case {
    float height, carrierGround;
    bool carrying, ends;
  } cases[] = {
      {100.0f, 0.0f, true, false},
      {100.0f, 80.0f, true, true},   // lift 30 above a height of 20
      {100.0f, 70.0f, true, false},  // exactly the lift
      {100.0f, 0.0f, false, true},   // the carrier let go
  };
  for (const Case& c : cases) {
    object->position.Position.y = c.height;
    carrier->position.ground = c.carrierGround;
    // Sets or clears the state for every row, so a row does not depend on the one before it.
    if (c.carrying) {
      carrier->action.states.insert(11);
    } else {
      carrier->action.states.erase(11);
    }
    EXPECT_EQ(pair->PostUpdate(), c.ends) << c.carrierGround << " " << c.carrying;
  }
  // Restores a carrier that would let the pair go on, so that the forgotten link is the sole
  // reason left for it to end.
  carrier->action.states.insert(11);
  carrier->position.ground = 0.0f;
  object->status.carrier.Forget();
  EXPECT_TRUE(pair->PostUpdate()) << "no carrier";
}

TEST_F(AttackPairTest, BlownObjectOfAnOwnerThatLeftForgetsIt) {
  AttackActor* carrier = Actor(50);
  auto* pair = Bind<CActPairLv1PairBlowObject>(kBlowObjectPairKind, 1300, 0);
  ASSERT_NE(pair, nullptr);
  AttackActor* object = Object(pair);
  object->status.carrier.Remember(carrier);
  object->status.ownerLink.Remember(owner_);
  // Empties the table slot without destroying the actor, so `owner_` stays usable. The pair has to
  // notice the loss by looking at the table, since its own pointer is still set.
  manager_->actors[3] = nullptr;  // the owner left the table
  EXPECT_TRUE(pair->PostUpdate()) << "the first frame ends without an owner in the table";
  // The step drops both references to the departed owner, the pair's pointer and the object's
  // link, so later code does not follow them.
  pair->StepPrePhysics();
  EXPECT_EQ(pair->owner, nullptr);
  EXPECT_EQ(object->status.ownerLink.Get(), nullptr);
  // Puts the owner back so that the manager is complete again before the test ends.
  manager_->actors[3] = owner_;
}

// ------------------------------------------------------------- kind 3

TEST_F(AttackPairTest, PlacedObjectIsMarkedAndListedAndKeepsItsDistance) {
  defs_[0].group = 1;
  defs_[0].maxCount = 2;
  defs_[0].flags = kAttackDefCounted;
  owner_->action.frameStep = 0.5f;
  AttackActor* object = Actor(1300);
  ASSERT_NE(object, nullptr);
  object->action.frameStep = 2.0f;
  // Made by hand instead of through Bind, because the test looks at the fresh pair before Setup
  // and has to set the distance between the definition and Setup.
  auto* pair = static_cast<CActPairLv1PairObject*>(CreateActorPair(manager_, owner_, object, kObjectPairKind));
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->partnerHandle, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(pair->distance, 0.0f);
  pair->SetDefinition(table_, 0);
  pair->SetDistance(120.0f);
  pair->Setup();
  // Setup must keep the distance it was given and not reset it to the 0 of a new pair.
  EXPECT_FLOAT_EQ(pair->distance, 120.0f);
  EXPECT_NE(object->status.FirstFlags() & 0x200u, 0u);
  // Setup saves the object's own step of 2 before it overwrites it with the owner's 0.5; in the
  // other order the saved value would be lost.
  EXPECT_FLOAT_EQ(object->action.previousStep, 2.0f);
  EXPECT_FLOAT_EQ(object->action.frameStep, 0.5f) << "on its owner's clock";
  EXPECT_EQ(Listed()[0], 1300);
  EXPECT_EQ(owner_->action.attackObjectCounter, 1);
  EXPECT_EQ(pair->mountOffsetY, 0) << "an owner that is not riding";
  EXPECT_EQ(pair->mountOffsetZ, 0);
  EXPECT_FALSE(pair->PostUpdate());

  // Release undoes what Setup did for the owner, the list entry and the count, and also takes the
  // object out of play.
  DissolvePair(&manager_->pairs, pair);
  EXPECT_TRUE(Queued(object));
  EXPECT_EQ(Listed()[0], -1);
  EXPECT_EQ(owner_->action.attackObjectCounter, 0);
}

TEST_F(AttackPairTest, PlacedObjectOfARidingOwnerTakesTheMountsOffsets) {
  ASSERT_TRUE(CreateActorRscSet());
  AttackActor* mount = Actor(160);
  mount->status.modelId = 9;
  uint8_t* row = GetActorRscSet()->tables.bytes + GetActorRscTableLayout(2).offset + 9 * 22;
  const int16_t up = 25;
  const int16_t ahead = 60;
  std::memcpy(row + 6, &up, sizeof up);
  std::memcpy(row + 8, &ahead, sizeof ahead);
  ASSERT_NE(PlaceTestPair(manager_, owner_, mount, 6, owner_->status.category), nullptr);
  // Has to be in place before Bind, because Setup is where the mount's offsets are read, as the
  // two checks ahead of the first step show.
  owner_->action.states.insert(15);
  defs_[0].placeOffset[0] = 10;  // side, up, ahead
  defs_[0].placeOffset[1] = 5;
  defs_[0].placeOffset[2] = 20;
  auto* pair = Bind<CActPairLv1PairObject>(kObjectPairKind, 1300, 0);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->mountOffsetY, 25);
  EXPECT_EQ(pair->mountOffsetZ, 60);

  // Facing +x: ahead is +x and the right side -z.
  owner_->position.Position = {1000.0f, 50.0f, 2000.0f, 1.0f};
  owner_->position.Rotation.y = hxgl::kPi / 2.0f;
  owner_->action.frameStep = 2.0f;
  AttackActor* object = Object(pair);
  object->position.Position = {900.0f, 0.0f, 2000.0f, 1.0f};
  // Sums the definition's offsets and the mount's in the owner's heading: x = 1000 + 20 + 60, y =
  // 50 + 5 + 25 and z = 2000 - 10. From (900, 0) the move is 180 in x and 80 in y, so a step time
  // of 2 gives velocities of 90 and 40.
  pair->StepPrePhysics();
  EXPECT_NEAR(object->position.Position.x, 1080.0f, 1e-3f);
  EXPECT_NEAR(object->position.Position.y, 80.0f, 1e-3f);
  EXPECT_NEAR(object->position.Position.z, 1990.0f, 1e-3f);
  EXPECT_NEAR(object->position.PreviousPosition.x, 900.0f, 1e-3f);
  EXPECT_NEAR(object->position.velocity.x, 90.0f, 1e-3f) << "the move over the owner's step time";
  EXPECT_NEAR(object->position.velocity.y, 40.0f, 1e-3f);
  EXPECT_NEAR(object->position.Rotation.y, hxgl::kPi / 2.0f, 1e-6f) << "takes the owner's heading";

  // A carried object keeps no offsets of its own; the mount's stay.
  defs_[0].category = kAttackDefCarried;
  pair->StepPrePhysics();
  EXPECT_NEAR(object->position.Position.x, 1060.0f, 1e-3f);
  EXPECT_NEAR(object->position.Position.y, 75.0f, 1e-3f);
  EXPECT_NEAR(object->position.Position.z, 2000.0f, 1e-3f);

  // Release clears the stored mount offsets. The pair's memory is still read after the call here.
  DissolvePair(&manager_->pairs, pair);
  EXPECT_EQ(pair->mountOffsetY, 0);
  DestroyActorRscSet();
}

TEST_F(AttackPairTest, PlacedObjectHeadingByItsDefinition) {
  // The expected heading after one step, starting from an object that faces 1.25 and an owner
  // beyond pi. The wrap takes pi + 0.5 to -pi + 0.5, one full turn less.
  struct Case {
    uint32_t word0;
    uint8_t headingByte;
    float want;
  } const cases[] = {
      {0, 0, -hxgl::kPi + 0.5f},          // the owner's heading, wrapped
      {kAttackDefOrbit, 0, 0.0f},          // an orbiting object faces 0
      {0, 7, 1.25f},                       // a heading byte keeps its own
  };
  owner_->position.Rotation.y = hxgl::kPi + 0.5f;
  int32_t index = 1300;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    defs_[0].word0 = c.word0;
    defs_[0].headingBytes[1] = c.headingByte;
    auto* pair = Bind<CActPairLv1PairObject>(kObjectPairKind, index++, 0);
    ASSERT_NE(pair, nullptr);
    // Set after Bind so that the step, and not Setup, is what changes it. 1.25 matches none of the
    // other results, so an untouched heading is easy to tell.
    Object(pair)->position.Rotation.y = 1.25f;
    pair->StepPrePhysics();
    EXPECT_NEAR(Object(pair)->position.Rotation.y, c.want, 1e-5f);
  }
}

// What the ground services answer, and where they were asked. Assigning a list of three values
// sets `probedAt` back to -1, so a height left over from the previous case cannot pass for a new
// probe.
struct GroundProbe {
  bool inside = true;
  float terrain = 0.0f;
  float collision = 0.0f;
  float probedAt = -1.0f;  // the probe point's height
};
// At namespace scope because the three service lambdas capture nothing.
GroundProbe g_ground;

// A placed object that stands on the ground takes the higher of terrain
// and collision height probed from 100 above its first place (0 outside
// the stage, at most 30,000), stores it, and keeps it on later steps; its
// height is that ground plus its ground offset. A carried object stands
// on nothing.
TEST_F(AttackPairTest, PlacedObjectStandsOnTheGroundItFirstProbed) {
  // Notes the height it is asked about before answering, which is how the test sees where the
  // probe starts.
  services_->isInsideStageArea = [](const hxgl::S_VECTOR4* p) {
    g_ground.probedAt = p->y;
    return g_ground.inside;
  };
  services_->terrainHeightAt = [](const hxgl::S_VECTOR4*) { return g_ground.terrain; };
  services_->collisionHeightAt = [](const hxgl::S_VECTOR4*) { return g_ground.collision; };
  owner_->position.Position = {0.0f, 20.0f, 0.0f, 1.0f};
  // The carried case at the end keeps this bit and the ground offset, so the change of category
  // alone takes the object off the ground.
  defs_[0].flagsWord = kAttackDefCollisionFlag;
  defs_[0].groundOffset = -5;
  struct Case {
    bool inside;
    float terrain, collision;
    float ground;
  } const cases[] = {
      {true, 40.0f, 70.0f, 70.0f}, {true, 90.0f, 70.0f, 90.0f},         {false, 40.0f, 70.0f, 0.0f},
      {true, -50.0f, -20.0f, 0.0f}, {true, 40000.0f, 0.0f, 30000.0f},
  };
  int32_t index = 1300;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    g_ground = {c.inside, c.terrain, c.collision};
    auto* pair = Bind<CActPairLv1PairObject>(kObjectPairKind, index++, 0);
    ASSERT_NE(pair, nullptr);
    pair->StepPrePhysics();
    AttackPosition& at = Object(pair)->position;
    EXPECT_FLOAT_EQ(at.ground, c.ground);
    // The offset of -5 is added after the ground was limited, so an object on ground 0 ends at -5.
    EXPECT_FLOAT_EQ(at.Position.y, c.ground - 5.0f);
    EXPECT_FLOAT_EQ(g_ground.probedAt, 120.0f) << "from 100 above the placed point";
    // Raises both heights before the second step. A new probe would store 500, so the unchanged
    // height and the single store show that the first result is kept.
    g_ground = {true, 500.0f, 500.0f};
    pair->StepPrePhysics();
    EXPECT_EQ(at.groundStores, 1) << "probed once";
    EXPECT_FLOAT_EQ(at.Position.y, c.ground - 5.0f);
  }

  defs_[0].category = kAttackDefCarried;
  auto* carried = Bind<CActPairLv1PairObject>(kObjectPairKind, index++, 0);
  ASSERT_NE(carried, nullptr);
  carried->StepPrePhysics();
  EXPECT_EQ(Object(carried)->position.groundStores, 0);
  EXPECT_FLOAT_EQ(Object(carried)->position.Position.y, 20.0f) << "at its owner's height";
}

TEST_F(AttackPairTest, PlacedObjectIsLetGoByTheOwnersRule) {
  // Bit 0x200 in the second flags chooses between two rules. Without it, the owner's action state
  // 10 lets the object go; with it, bit 0x8000 of the upper half of the owner's action flags does.
  // Rows three and five give each rule the other one's trigger and expect no effect.
  struct Case {
    uint16_t secondFlags;
    int32_t ownerState;
    uint64_t ownerFlags;
    bool letGo;
  } const cases[] = {
      {0, 10, 0, true},
      {0, 3, 0, false},
      {0x200, 10, 0, false},
      {0x200, 3, uint64_t{0x8000} << 32, true},
      {0, 3, uint64_t{0x8000} << 32, false},
  };
  int32_t index = 1300;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    // Replaces the whole set, so no state from an earlier case remains.
    owner_->action.states = {c.ownerState};
    owner_->action.actionFlags = c.ownerFlags;
    defs_[0].secondFlags = c.secondFlags;
    auto* pair = Bind<CActPairLv1PairObject>(kObjectPairKind, index++, 0);
    ASSERT_NE(pair, nullptr);
    pair->StepAction();
    AttackActor* object = Object(pair);
    // Letting go shows in two places that have to agree: 0x8 in the object's action flags and
    // 0x1000 in its first status flags.
    EXPECT_EQ((object->action.actionFlags & 0x8) != 0, c.letGo);
    EXPECT_EQ((object->status.FirstFlags() & 0x1000u) != 0, c.letGo);
  }
}

// 3 for a heavy owner, 4 for a player with entry 7, times the entry-5
// percentage, doubled by the definition and capped at 3 when carried.
TEST_F(AttackPairTest, CarriedObjectWeightByOwnerAndPlayerRecord) {
  // `playerFlag` 0x1 stands for player 1, 0x2 for player 2 and 0 for a computer owner. `weight` is
  // the value before the definition and the cap, `carried` the value after both.
  struct Case {
    bool heavy;
    uint32_t playerFlag;
    bool entry7;
    int32_t entry5;  // -1 none
    bool doubled;
    float weight;
    float carried;
  } const cases[] = {
      {false, 0, false, -1, false, 1.0f, 1.0f},
      {true, 0, true, 50, false, 3.0f, 3.0f},     // a computer's record is not read
      {true, 0x1, false, -1, false, 3.0f, 3.0f},
      {true, 0x1, true, -1, false, 4.0f, 3.0f},
      {true, 0x2, true, -1, false, 4.0f, 3.0f},
      {false, 0x1, true, -1, false, 1.0f, 1.0f},  // entry 7 only for a heavy owner
      {false, 0x2, false, 20, false, 1.2f, 1.2f},
      {false, 0x2, false, 20, true, 1.2f, 2.4f},
      {true, 0x1, true, 10, false, 4.4f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    owner_->status.heavy = c.heavy;
    // Clears both player bits first, because SetFlags adds to what the previous case left.
    owner_->status.ClearFlags(0x3, 0);
    owner_->status.SetFlags(c.playerFlag, 0);
    // The weight functions receive only the action and reach the heavy flag and the player bits
    // through this pointer.
    owner_->action.status = &owner_->status;
    ActorBattlePlayerRecord& record = g_playerRecords[c.playerFlag == 0x2 ? 1 : 0];
    record.hasEntryKind7 = c.entry7;
    record.hasEntryKind5 = c.entry5 >= 0;
    record.entryKind5Percent = c.entry5;
    // Fills both records for a computer owner, so reading either one would show: entry 7 with 50
    // percent would give 4 * 1.5 = 6 instead of 3.
    if (c.playerFlag == 0) g_playerRecords[0] = g_playerRecords[1] = record;
    EXPECT_NEAR(ComputeObjectWeight(&owner_->action), c.weight, 1e-5f);
    defs_[0].flagsWord = c.doubled ? kAttackDefDoubleWeight : 0;
    // The doubling comes before the cap: 1 * 1.2 * 2 = 2.4 stays, while 4 * 1.1 = 4.4 is cut to 3.
    EXPECT_NEAR(CarriedObjectWeight(&owner_->action, &defs_[0]), c.carried, 1e-5f);
    g_playerRecords[0] = g_playerRecords[1] = ActorBattlePlayerRecord{};
  }
  // Without an action the weight falls back to the neutral factor 1.
  EXPECT_FLOAT_EQ(ComputeObjectWeight(nullptr), 1.0f);

  // Placed every frame: the carried object's collision takes the weight.
  owner_->status.ClearFlags(0x3, 0);
  owner_->status.heavy = true;
  defs_[0].category = kAttackDefCarried;
  defs_[0].flagsWord = 0;
  auto* pair = Bind<CActPairLv1PairObject>(kObjectPairKind, 1300, 0);
  ASSERT_NE(pair, nullptr);
  // A heavy owner without a player bit weighs 3, and the step passes that on to the object's
  // collision module.
  pair->StepPrePhysics();
  EXPECT_FLOAT_EQ(Object(pair)->collision.carryWeight, 3.0f);
}

// Uses a bare action and status without an actor or manager. The weight returns to 1 once the
// state is unlinked, so it is worked out from the linked states at every call and not stored.
TEST(ObjectWeightTest, TheOwnersWeightStateScalesIt) {
  CActModuleActionMotNode action;
  CActModuleStatusBase status;
  action.status = &status;
  EXPECT_FLOAT_EQ(ComputeObjectWeight(&action), 1.0f);
  CActAddStateConst state;
  // Adds a state of kind 17 with the value 1.5, which multiplies the base weight of 1.
  state.InitFloat(17, 1.5f);
  CountAddStateKind(&action, &state);
  EXPECT_FLOAT_EQ(ComputeObjectWeight(&action), 1.5f);
  UnlinkAddState(&action, &state);
  EXPECT_FLOAT_EQ(ComputeObjectWeight(&action), 1.0f);
}

TEST(OrbitTest, FractionAndOffsetOfTheTurn) {
  AttackObjectDef def;
  // Speed is in degrees per unit of progress and phase in degrees, so the fraction is (progress *
  // speed + phase) / 360 without its whole turns.
  def.speed = 10;
  def.phase = 90;
  def.radii[0] = 100;
  def.radii[2] = 50;
  struct Case {
    float progress;
    float fraction;
  } const fractions[] = {{0.0f, 0.25f}, {9.0f, 0.5f}, {-36.0f, 0.75f}, {27.0f, 0.0f}, {1000.0f, 0.027777778f}};
  for (const Case& c : fractions) EXPECT_NEAR(ComputeOrbitFraction(&def, c.progress), c.fraction, 1e-5f) << c.progress;
  EXPECT_FLOAT_EQ(ComputeOrbitFraction(nullptr, 3.0f), 0.0f);

  struct Offset {
    float fraction;
    bool clockwise;
    int16_t radiusY;
    float objectYaw, ownerYaw;
    float x, y, z;
  } const offsets[] = {
      {0.25f, false, 0, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f},
      {0.5f, false, 0, 0.0f, 0.0f, 0.0f, 0.0f, -50.0f},
      {0.25f, true, 0, 0.0f, 0.0f, -100.0f, 0.0f, 0.0f},
      {0.25f, false, 0, hxgl::kPi / 2.0f, 1.0f, 0.0f, 0.0f, -100.0f},  // the owner's heading only with radius y
      {0.0f, false, 30, 0.0f, hxgl::kPi / 2.0f, 50.0f, 30.0f, 0.0f},   // (0, 30, 50) turned by the owner
  };
  for (const Offset& c : offsets) {
    SCOPED_TRACE(static_cast<int>(&c - offsets));
    // The definition is shared by all rows, so both fields are written every time.
    def.flagsWord = c.clockwise ? kAttackDefOrbitClockwise : 0;
    def.radii[1] = c.radiusY;
    const hxgl::S_VECTOR4 at = ComputeOrbitOffset(&def, c.fraction, c.objectYaw, c.ownerYaw);
    EXPECT_NEAR(at.x, c.x, 1e-3f);
    EXPECT_NEAR(at.y, c.y, 1e-3f);
    EXPECT_NEAR(at.z, c.z, 1e-3f);
  }
}

// Three evenly spread orbiters share the circle in list order; a fourth
// that orbits alone keeps its own turn.
TEST_F(AttackPairTest, EvenOrbitersShareTheCircle) {
  defs_[0].word0 = kAttackDefOrbit;
  defs_[0].flagsWord = kAttackDefOrbitEven;
  defs_[0].radii[0] = 100;
  defs_[0].radii[2] = 100;
  // Copies the finished row first and then clears the even bit, so the two definitions differ in
  // that bit alone.
  defs_[1] = defs_[0];
  defs_[1].flagsWord = 0;
  std::vector<CActPairLv1PairObject*> pairs;
  // All the pairs are bound before the first one steps, so each step already finds three objects
  // to divide the circle by.
  for (int32_t i = 0; i < 3; ++i) pairs.push_back(Bind<CActPairLv1PairObject>(kObjectPairKind, 1300 + i, 0));
  pairs.push_back(Bind<CActPairLv1PairObject>(kObjectPairKind, 1303, 1));
  // Thirds of a turn on radius 100 give 0, 120 and 240 degrees: (0, 100), (86.6, -50) and (-86.6,
  // -50). The lone orbiter starts its own turn at 0 and so shares the first one's place.
  const float want[4][2] = {{0.0f, 100.0f}, {86.60254f, -50.0f}, {-86.60254f, -50.0f}, {0.0f, 100.0f}};
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_NE(pairs[i], nullptr);
    pairs[i]->StepPrePhysics();
    const hxgl::S_VECTOR4& at = Object(pairs[i])->position.Position;
    EXPECT_NEAR(at.x, want[i][0], 1e-3f) << i;
    EXPECT_NEAR(at.z, want[i][1], 1e-3f) << i;
  }
}

// A match needs both halves: the node's number in the action's list and the wanted group in the
// node's record. The search has to go on past unknown numbers and empty entries, and an action
// that has no motion nodes, or a null one, counts as having no link.
TEST(LinkedNodeTest, TheListedNodeThatCarriesTheGroup) {
  CActModuleActionMotNode action;
  MotNodeRecord node;
  node.nodeId = 9;
  node.linkGroup = 2;
  action.currentNode = &node;
  EXPECT_FALSE(HasLinkedNode(&action, 2)) << "an empty list links nothing";
  action.linkedNodes[0] = 7;  // a number the tables do not know
  action.linkedNodes[2] = 9;  // after an empty entry
  EXPECT_TRUE(HasLinkedNode(&action, 2));
  EXPECT_EQ(FindLinkedNode(2, &action), 9);
  EXPECT_FALSE(HasLinkedNode(&action, 3));
  EXPECT_EQ(FindLinkedNode(3, &action), -1);
  // Gives the node the same value as the requested group. A plain comparison would now match, so
  // -1 has to be turned away as a request.
  node.linkGroup = -1;
  EXPECT_EQ(FindLinkedNode(-1, &action), -1) << "no group matches the empty link byte";
  CActModuleActionBase plain;
  EXPECT_FALSE(HasLinkedNode(&plain, 2));
  EXPECT_FALSE(HasLinkedNode(nullptr, 2));
}

TEST_F(AttackPairTest, ObjectsFollowTheOwnersNodeOfTheirGroup) {
  auto* mover = static_cast<MotNodeAttackActor*>(PlaceTestActor(manager_, kMotNodeOwnerKind, 5));
  ASSERT_NE(mover, nullptr);
  // Makes Bind use the node-running actor as owner for the rest of the test. The pairs look at
  // this actor's nodes, not at `owner_`.
  bindOwner_ = mover;
  MotNodeRecord node;
  node.nodeId = 40;
  node.linkGroup = 1;
  mover->action.currentNode = &node;
  // Both are needed for the link: the record says that node 40 belongs to group 1, and the list
  // entry says that the node is linked.
  mover->action.linkedNodes[0] = 40;
  defs_[0].group = 1;
  defs_[1].group = 2;
  defs_[2].group = 1;
  defs_[2].secondFlags = kAttackDefEnclosureA;
  auto* simple = Bind<CActPairLv1SimpleSSAttack>(kSimpleSSAttackPairKind, 1300, 0);
  auto* launched = Bind<CActPairLv1SSAttack>(kSSAttackPairKind, 1301, 0);
  auto* placed = Bind<CActPairLv1PairObject>(kObjectPairKind, 1302, 0);
  auto* blown = Bind<CActPairLv1PairBlowObject>(kBlowObjectPairKind, 1303, 0);
  auto* other = Bind<CActPairLv1SimpleSSAttack>(kSimpleSSAttackPairKind, 1304, 1);
  auto* enclosed = Bind<CActPairLv1SSAttack>(kSSAttackPairKind, 1305, 2);
  ASSERT_TRUE(simple && launched && placed && blown && other && enclosed);
  // StepAction is where an object takes over the link. It sets 0x10 in the object's action flags
  // and stores the node's number, and the four pair classes in the next loop do so alike.
  for (CActPairBase* pair : std::initializer_list<CActPairBase*>{simple, launched, placed, blown, other, enclosed}) {
    pair->StepAction();
  }
  for (CActPairBase* pair : std::initializer_list<CActPairBase*>{simple, launched, placed, blown}) {
    EXPECT_NE(Object(pair)->action.actionFlags & 0x10u, 0u);
    EXPECT_EQ(Object(pair)->action.linkedNode, 40);
  }
  EXPECT_EQ(Object(other)->action.actionFlags & 0x10u, 0u) << "group 2 has no linked node";
  // -1 means that no node is followed, and it goes together with the cleared flag bit.
  EXPECT_EQ(Object(other)->action.linkedNode, -1);
  EXPECT_EQ(Object(enclosed)->action.actionFlags & 0x10u, 0u)
      << "an enclosing launch follows only after an enclosure in the previous frame";
}

// The clone's own action runs no motion nodes, so a link can be found only by going through its
// status to the master.
TEST_F(AttackPairTest, ACloneOwnersObjectsFollowItsMastersNode) {
  auto* master = static_cast<MotNodeAttackActor*>(PlaceTestActor(manager_, kMotNodeOwnerKind, 5));
  auto* clone = static_cast<CloneLinkOwnerActor*>(PlaceTestActor(manager_, kCloneLinkOwnerKind, 6));
  ASSERT_TRUE(master != nullptr && clone != nullptr);
  MotNodeRecord node;
  node.nodeId = 41;
  node.linkGroup = 1;
  master->action.currentNode = &node;
  master->action.linkedNodes[3] = 41;
  // Set before the pair steps, because StepAction looks the master up through this link. The node
  // sits in the fourth entry of the master's list, behind three empty ones.
  clone->status.master.Remember(master);
  bindOwner_ = clone;
  defs_[0].group = 1;
  auto* pair = Bind<CActPairLv1SimpleSSAttack>(kSimpleSSAttackPairKind, 1306, 0);
  ASSERT_NE(pair, nullptr);
  pair->StepAction();
  EXPECT_NE(Object(pair)->action.actionFlags & 0x10u, 0u) << "the master's node carries the group";
  EXPECT_EQ(Object(pair)->action.linkedNode, 41);
}
