// The action queries other code asks: the projectile record of a flying
// object and its flag bits, the owner-side chain, the character class
// codes and model entries, the parallel test with its tolerances and the
// pose layer clearing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_shared_ops.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_pose_layers.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/status/act_module_status_object.h"
#include "game/data/state/character_record.h"
#include "game/data/state/weapon_record.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// A status whose state code (the 15th operation) a test sets.
class StateStatus : public AnswerStatus {
 public:
  // Answers with the plain field, so a row of a test picks the state code by assigning `state`; it
  // is -1 until then.
  int32_t GetCharaTypeId() override { return state; }
  int32_t state = -1;
};

using OwnerActor = CActDataTmpl<ChosenConditionAction, FakeCollision, RecordingInput, AnswerModel, RecordingMotion,
                                FakePosition, FakeEffect, RecordingBehavior, StateStatus>;
using ShotActor = CActDataTmpl<CActModuleActionAAD, FakeCollision, RecordingInput, AnswerModel, RecordingMotion,
                               FakePosition, FakeEffect, RecordingBehavior, CActModuleStatusObject>;

// Kinds 94..122 are built as shots (an object status, the shot action),
// every other kind as a motion-node actor.
class ActionQueriesTest : public ActionTest {
 protected:
  // Replaces the base set-up instead of calling it, because the base installs the size and
  // constructor of a single actor class. The order is the same as there: heap first, then the
  // three services, then the manager, which is created and set up with those answers in place. The
  // base tear-down still applies.
  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    services_->kindSize = [](int32_t) -> uint32_t {
      // The size is asked without regard to the kind, so it must be large enough for whichever of
      // the two classes the constructor below puts into the block.
      return static_cast<uint32_t>(std::max(sizeof(OwnerActor), sizeof(ShotActor)));
    };
    services_->constructKind = [](int32_t kind, void* block) -> CActDataBase* {
      // This range decides the real type of the object. PlaceOwner and PlaceShot cast to match it
      // without a check, so a change here must be carried to the kinds the tests pass to them.
      if (kind >= 94 && kind <= 122) return new (block) ShotActor();
      return new (block) OwnerActor();
    };
    services_->addedStateSize = [] { return AddedStateBlockSize(); };
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
    // The tests write just bytes 17 and 63 of the row; clearing the rest here keeps the other
    // bytes the same from test to test.
    memset(row_, 0, sizeof row_);
    rows_[0] = row_;
  }

  // The kind must lie outside 94..122, or the cast names the wrong class. Of the action's module
  // pointers just the status is wired, fewer than Place sets. The flags go into the first status
  // word, where 0x1 marks player 1, 0x2 player 2 and 0 a computer's actor.
  OwnerActor* PlaceOwner(int32_t kind, int32_t index, uint32_t flags) {
    auto* actor = static_cast<OwnerActor*>(PlaceTestActor(manager_, kind, index));
    if (actor == nullptr) return nullptr;
    actor->action.status = &actor->status;
    actor->status.SetFlags(flags, 0);
    return actor;
  }

  // The kind must lie in 94..122 for the cast to hold. The shot comes back with row 0 of the
  // fixture's table bound.
  ShotActor* PlaceShot(int32_t kind, int32_t index) {
    auto* actor = static_cast<ShotActor*>(PlaceTestActor(manager_, kind, index));
    if (actor == nullptr) return nullptr;
    actor->action.status = &actor->status;
    // All shots share the one row, and tests rewrite its bytes after placing a shot. A row byte
    // must therefore be set before the query that depends on it, and it stays set for later
    // queries.
    actor->action.BindParamRecord(rows_, 0);
    return actor;
  }

  uint8_t row_[160];
  const uint8_t* rows_[1];
};

ProjectileInfo Untouched() {
  ProjectileInfo info{};
  // Every byte gets the same non-zero value, so even a stray write of zero to a field shows in a
  // byte-wise compare.
  memset(&info, 0xA5, sizeof info);
  return info;
}

// The accepted kinds are probed at both ends: 106 and 122 are refused, 107 and 121 answer. The two
// refusals for another reason use kind 110, which lies inside the range, so the kind cannot be
// what refuses them.
TEST_F(ActionQueriesTest, OnlyABoundShotOfTheObjectKindsIsAProjectile) {
  struct Case {
    const char* name;
    int32_t kind;
    bool bind;
    uint8_t byte63;
    bool answers;
  } const cases[] = {
      {"kind 106 is no object", 106, true, 0, false},
      {"kind 122 is no object", 122, true, 0, false},
      {"no row bound", 110, false, 0, false},
      {"row byte 63 bit 3", 110, true, 0x8, false},
      {"kind 107", 107, true, 0x7, true},
      {"kind 121", 121, true, 0x10, true},
  };
  // A fresh slot for each row, 1252 to 1257, so no row meets the shot of an earlier one.
  int32_t index = 1252;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShotActor* shot = PlaceShot(c.kind, index);
    ASSERT_NE(shot, nullptr);
    // Undoes the binding PlaceShot has just made, leaving a shot of a good kind without a row.
    if (!c.bind) shot->action.BindParamRecord(nullptr, 0);
    // Bit 3 alone refuses: 0x8 does, while 0x7 and 0x10, which hold the bits on either side of it,
    // still answer.
    row_[63] = c.byte63;
    ProjectileInfo info = Untouched();
    const ProjectileInfo before = info;
    EXPECT_EQ(GetProjectileInfo(index, &info), c.answers);
    if (!c.answers) {
      EXPECT_EQ(memcmp(&info, &before, sizeof info), 0) << "a refusal leaves the record alone";
    }
    ++index;
  }
  ProjectileInfo info = Untouched();
  // The indices just outside either end of the slot array are refused, as is a valid index with no
  // actor in it.
  EXPECT_FALSE(GetProjectileInfo(-1, &info));
  EXPECT_FALSE(GetProjectileInfo(kActorSlotCount, &info));
  EXPECT_FALSE(GetProjectileInfo(1700, &info)) << "an empty slot";
}

// The velocity is the position minus the previous one, divided by the frame step. With step 2, x
// gives (10 - 4) / 2 = 3 and z gives (4 - 1) / 2 = 1.5. A step of 0 gives a zero velocity instead
// of a division by zero.
TEST_F(ActionQueriesTest, ProjectileVelocityIsTheLastMoveOverTheFrameStep) {
  ShotActor* shot = PlaceShot(110, 1260);
  ASSERT_NE(shot, nullptr);
  shot->position.Position = {10.0f, 2.0f, 4.0f, 1.0f};
  // Both points carry w = 1, so their difference has w = 0, which is what the rows expect of the
  // velocity.
  shot->position.PreviousPosition = {4.0f, 2.0f, 1.0f, 1.0f};
  struct Case {
    float step;
    hxgl::S_VECTOR4 velocity;
  } const cases[] = {{2.0f, {3.0f, 0.0f, 1.5f, 0.0f}}, {1.0f, {6.0f, 0.0f, 3.0f, 0.0f}}, {0.0f, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    shot->action.frameStep = c.step;
    ProjectileInfo info{};
    // The row is still all zero, so bit 3 of byte 63 is clear and the query answers although the
    // shot has no owner.
    ASSERT_TRUE(GetProjectileInfo(1260, &info));
    EXPECT_EQ(info.position.x, 10.0f);
    EXPECT_EQ(info.position.z, 4.0f);
    EXPECT_EQ(info.velocity.x, c.velocity.x);
    EXPECT_EQ(info.velocity.y, c.velocity.y);
    EXPECT_EQ(info.velocity.z, c.velocity.z);
    EXPECT_EQ(info.velocity.w, c.velocity.w);
  }
}

// The rows vary the owner and two row bytes together. An owner with a player flag gives the side,
// doubles the range and lets the mark kind through; without an owner the object status's side code
// picks the flag bit instead.
TEST_F(ActionQueriesTest, ProjectileSideRangeAndFlagsFollowOwnerAndRow) {
  struct Case {
    const char* name;
    int32_t ownerKind;     // -1: no owner
    uint32_t ownerFlags;   // 0x1 player 1, 0x2 player 2
    int32_t ownerState;
    bool ownerState58;     // the owner holds added state 58
    int32_t sideCode;      // the object status's side code
    // The range as a whole number, before any doubling: 40 becomes 40.0 for a computer's shot and
    // 80.0 for a player's, and 255, the largest byte, becomes 255.0.
    uint8_t byte17;
    // For a player's shot the low three bits are the mark kind: 0x05 gives 5, and 0x03 with the
    // owner in state 73 gives 3 + 4 = 7. A computer's shot with 0x07 has mark kind 0. Bit 0x10
    // makes the range unlimited.
    uint8_t byte63;
    int32_t ownerSide;
    int32_t side;
    // 99999 is the ceiling as well as the unlimited value: a player's unlimited shot stays at
    // 99999 and does not become 199998.
    float range;
    // Bit 0x1 goes with a player's owner, and an owner of kind 13 adds 0x2, making 0x3. Without an
    // owner, side codes 1, 2 and 3 give 0x2, 0x4 and 0x8, and code 0 gives no bit.
    uint8_t flags;
    uint8_t markKind;
  } const cases[] = {
      {"player 1's shot doubles its range", 1, 0x1, -1, false, -1, 40, 0x05, 3, 0, 80.0f, 0x1, 5},
      {"player 2's owner in state 73 adds 4", 2, 0x2, 73, false, -1, 100, 0x03, 3, 1, 200.0f, 0x1, 7},
      {"an unlimited range doubles to exactly the limit", 1, 0x1, -1, false, -1, 40, 0x10, 3, 0, 99999.0f, 0x1, 0},
      {"an owner in the sub kind set", 13, 0x1, -1, false, -1, 40, 0, 3, 0, 80.0f, 0x3, 0},
      {"a computer's owner keeps the row's range", 1, 0, -1, false, -1, 40, 0x07, 3, -1, 40.0f, 0x0, 0},
      {"added state 58 makes the range unlimited", 1, 0, -1, true, -1, 40, 0, 3, -1, 99999.0f, 0x0, 0},
      {"no owner, side code 1", -1, 0, -1, false, 1, 40, 0, 2, -1, 40.0f, 0x2, 0},
      {"no owner, side code 2", -1, 0, -1, false, 2, 40, 0, 2, -1, 40.0f, 0x4, 0},
      {"no owner, side code 3", -1, 0, -1, false, 3, 40, 0, 2, -1, 40.0f, 0x8, 0},
      {"no owner, side code 0", -1, 0, -1, false, 0, 255, 0, 2, -1, 255.0f, 0x0, 0},
  };
  int32_t index = 1300;
  // Owners take slots from 10 upward, well apart from the shots at 1300, and both indices advance
  // on every row so that slots are not reused.
  int32_t ownerIndex = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShotActor* shot = PlaceShot(112, index);
    ASSERT_NE(shot, nullptr);
    shot->status.sideCode = c.sideCode;
    if (c.ownerKind >= 0) {
      OwnerActor* owner = PlaceOwner(c.ownerKind, ownerIndex, c.ownerFlags);
      ASSERT_NE(owner, nullptr);
      // A value unlike the 2 expected of the ownerless rows, so the reported owner side can be
      // told to come from the owner.
      owner->status.side = 3;
      owner->status.state = c.ownerState;
      if (c.ownerState58) GiveTimedKind(&owner->action, 58, 100.0f, 0.0f);
      // Checked for every owner, not just the one given the state: an owner that held state 58 by
      // accident would get an unlimited range and spoil the row.
      ASSERT_EQ(HasAddState(&owner->action, 58), c.ownerState58);
      // Rows with owner kind -1 skip this and leave the link as the shot was built.
      shot->status.ownerLink.Remember(owner);
    }
    row_[17] = c.byte17;
    row_[63] = c.byte63;
    ProjectileInfo info{};
    ASSERT_TRUE(GetProjectileInfo(index, &info));
    EXPECT_EQ(info.ownerSide, c.ownerSide);
    EXPECT_EQ(info.side, c.side);
    EXPECT_EQ(info.range, c.range);
    EXPECT_EQ(info.flags, c.flags);
    EXPECT_EQ(info.markKind, c.markKind);
    ++index;
    ++ownerIndex;
  }
}

// Each kind of actor passes the question on through a different link: a mount through its rider,
// kind 44 through its held link if the flag is set, a shot through its remembered owner. The walk
// succeeds when it reaches an actor with a player flag and otherwise reports -1.
TEST_F(ActionQueriesTest, OwnerSideFollowsTheOwnerChainToAPlayer) {
  OwnerActor* player1 = PlaceOwner(1, 0, 0x1);
  OwnerActor* player2 = PlaceOwner(1, 1, 0x2);
  OwnerActor* computer = PlaceOwner(5, 20, 0);
  OwnerActor* riddenMount = PlaceOwner(46, 21, 0);
  OwnerActor* emptyMount = PlaceOwner(90, 22, 0);
  OwnerActor* heldArms = PlaceOwner(44, 23, 0);
  OwnerActor* idleArms = PlaceOwner(44, 24, 0);
  ShotActor* playerShot = PlaceShot(110, 1300);
  ShotActor* mountShot = PlaceShot(111, 1301);
  ShotActor* linkedObject = PlaceShot(100, 1302);
  ShotActor* loopA = PlaceShot(95, 1303);
  ShotActor* loopB = PlaceShot(96, 1304);
  ShotActor* ownerless = PlaceShot(110, 1305);
  ASSERT_NE(loopB, nullptr);
  riddenMount->status.rider = player2;
  // For kind 44 the held link counts only while this bit is set; the idle arms below have the same
  // link without the bit and find nobody.
  heldArms->status.objectFlags = 0x1;
  heldArms->status.heldLink = player1;
  idleArms->status.heldLink = player1;  // the link flag is clear
  playerShot->status.ownerLink.Remember(player1);
  // Two steps: the shot leads to the mount, and the mount's rider is player 2, so the side is 1.
  mountShot->status.ownerLink.Remember(riddenMount);
  // Two held links in a row: kind 100 leads to the arms, and the arms lead to player 1. This test
  // sets the link flag on the arms but not on the object.
  linkedObject->status.heldLink = heldArms;
  // The two shots point at each other, so a walk that simply followed links would not end.
  loopA->status.heldLink = loopB;
  loopB->status.heldLink = loopA;
  (void)emptyMount;
  (void)ownerless;

  struct Case {
    const char* name;
    int32_t index;
    bool found;
    int32_t side;
  } const cases[] = {
      {"player 1's actor", 0, true, 0},
      {"player 2's actor", 1, true, 1},
      {"a computer's unit", 20, false, -1},
      {"a mount through its rider", 21, true, 1},
      {"a mount nobody rides", 22, false, -1},
      {"kind 44 through its held link", 23, true, 0},
      {"kind 44 with the link flag clear", 24, false, -1},
      {"a shot through its owner", 1300, true, 0},
      {"a shot through its owner's rider", 1301, true, 1},
      {"an object through its held link and the arms'", 1302, true, 0},
      {"links that loop end the walk", 1303, false, -1},
      {"a shot without an owner", 1305, false, -1},
  };
  (void)computer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at 7, neither a side nor the failure value, so the check also proves that a failed
    // walk writes -1 to the output. The null actor below is held to the same rule.
    int32_t side = 7;
    EXPECT_EQ(GetOwnerSide(manager_->actors[c.index], &side), c.found);
    EXPECT_EQ(side, c.side);
  }
  int32_t side = 7;
  EXPECT_FALSE(GetOwnerSide(nullptr, &side));
  EXPECT_EQ(side, -1);
}

// One actor serves for all the checks: its kind, links and flag words are rewritten in place, so
// the order of the steps matters and each check builds on the state left by the one before.
TEST_F(ActionQueriesTest, StatusKindAndLinkTests) {
  OwnerActor* player = PlaceOwner(1, 0, 0x1);
  OwnerActor* computer = PlaceOwner(1, 20, 0);
  OwnerActor* subject = PlaceOwner(44, 21, 0);
  ASSERT_NE(subject, nullptr);
  CActModuleStatusBase* status = &subject->status;
  struct Case {
    int32_t kind;
    bool unit;
    bool mount;
  } const kinds[] = {{0, true, false},   {42, true, false},  {43, false, false}, {46, false, true},
                     {48, false, true},  {49, true, false},  {66, true, false},  {67, false, false},
                     {90, false, true},  {-1, false, false}};
  for (const Case& c : kinds) {
    SCOPED_TRACE(c.kind);
    // The kind is written straight into the status, without placing a new actor. The rows sit at
    // range edges: 42 is a unit and 43 is not, 48 is a mount and 49 a unit, 66 is a unit and 67 is
    // not.
    status->kind = c.kind;
    EXPECT_EQ(IsUnitKind(status), c.unit);
    EXPECT_EQ(IsMountKind(status), c.mount);
  }
  status->heldLink = player;
  EXPECT_FALSE(HasOwnerLink(status)) << "the link flag is clear";
  status->objectFlags = 0x1;
  EXPECT_TRUE(HasOwnerLink(status));
  // The flag is still set from the step above, so the refusal now comes from the linked actor not
  // being a player's.
  status->heldLink = computer;
  EXPECT_FALSE(HasOwnerLink(status));
  subject->status.rider = computer;
  EXPECT_FALSE(IsRiderPlayer(status));
  subject->status.rider = player;
  EXPECT_TRUE(IsRiderPlayer(status));
  // PlaceOwner gave the subject a first word of 0, so the test starts from a clear flag.
  EXPECT_TRUE(IsStatusFlagClear(status));
  status->SetFlags(0, 0x10);
  EXPECT_TRUE(IsStatusFlagClear(status)) << "only the first word counts";
  status->SetFlags(0x100, 0);
  EXPECT_FALSE(IsStatusFlagClear(status));
  // The cast fixes the pointer type of the argument. A null status is no unit.
  EXPECT_FALSE(IsUnitKind(static_cast<const CActModuleStatusBase*>(nullptr)));
}

class CharacterClassTest : public ActionTest {
 protected:
  // The character table is allocated after the base set-up and released before the base tear-down,
  // so it lives inside the lifetime of the heap and the actors.
  void SetUp() override {
    ActionTest::SetUp();
    ASSERT_TRUE(AllocateCharacterTable());
  }
  void TearDown() override {
    ReleaseCharacterTable();
    ActionTest::TearDown();
  }
  // Sets both the officer and the flags each time, so an id used by several rows, such as 2308,
  // keeps nothing from the row before.
  void Write(int32_t id, int16_t officer, uint32_t flags) {
    CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), id);
    ASSERT_NE(record, nullptr);
    SetCharacterIndex(record, id);
    record->officer = officer;
    record->flags = flags;
  }
};

// Ids 2308 and 2309 are the special ones; flag 7 is bit 0x80. With the flag, a special id with an
// officer gives 127, but without an officer it gives 129 like an ordinary id. Without the flag,
// 2308 with officer 50 gives 128. For ordinary id 10 the officer decides as well: with the flag,
// 50 gives 130, while 100 and -1 give 129. Flags 0x7F, every bit below bit 7, still give 130.
TEST_F(CharacterClassTest, ClassCodesBySpecialCharacterOfficerAndFlag7) {
  struct Case {
    int32_t id;
    int16_t officer;
    uint32_t flags;
    int32_t code;
  } const cases[] = {
      {2308, 50, 0x80, 127},   {2308, 50, 0, 128},      {2309, 500, 0x80, 127}, {2309, 500, 0, 130},
      {2309, 2102, 0x81, 127}, {2308, -1, 0x80, 129},   {2308, -1, 0, 130},     {10, 50, 0x80, 130},
      {10, 99, 0, 130},        {10, 100, 0x80, 129},    {10, 500, 0x7F, 130},   {10, -1, 0x80, 129},
      {2307, 50, 0x80, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " officer " << c.officer << " flags " << c.flags);
    Write(c.id, c.officer, c.flags);
    EXPECT_EQ(GetCharacterClassCode(c.id), c.code);
  }
  // Ids outside the table get 130, the same code as a character that fits no class.
  EXPECT_EQ(GetCharacterClassCode(-1), 130);
  EXPECT_EQ(GetCharacterClassCode(kCharacterCount), 130);
}

// The rows stand on the edges of 0..99, 149..188 and 189..228. The last two ranges touch, so 188
// and 189 are both known.
TEST_F(CharacterClassTest, KnownModelEntriesAreTheThreeModelRanges) {
  struct Case {
    int16_t model;
    bool known;
  } const cases[] = {{0, true},    {99, true},   {100, false}, {148, false}, {149, true},
                     {188, true},  {189, true},  {228, true},  {229, false}, {238, false}};
  CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), 30);
  ASSERT_NE(record, nullptr);
  SetCharacterIndex(record, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    SetCharacterField(record, CHARACTER_MODEL, c.model);
    EXPECT_EQ(IsKnownModelEntry(30), c.known);
  }
  // Assigned directly, not through SetCharacterField, so that the out-of-range number itself is in
  // the record when the query reads it.
  record->model = 300;  // outside the field's range: no model
  EXPECT_FALSE(IsKnownModelEntry(30));
  EXPECT_FALSE(IsKnownModelEntry(-1));
  EXPECT_FALSE(IsKnownModelEntry(kCharacterCount));
}

// The node id picks the table unless the selector names one: id 1550 gives table 1, but with
// selector 3 it gives table 3. The motion pack follows the table except while the restart is held,
// when it is pack 5 whatever the id.
TEST_F(ActionQueriesTest, CurrentNodeTableAndMotionPackFollowTheNodeId) {
  OwnerActor* actor = PlaceOwner(1, 30, 0);
  ASSERT_NE(actor, nullptr);
  CActModuleActionMotNode& action = actor->action;
  MotNodeTable tables[kMotNodeTableCount];
  // The contents of the tables and packs do not matter; the results are compared by address, and
  // each array element has its own.
  const int32_t packs[kMotNodeTableCount] = {};
  for (int32_t t = 0; t < kMotNodeTableCount; ++t) {
    action.nodeTables[t] = &tables[t];
    action.actionRequest.tableMotionPacks[t] = &packs[t];
  }
  EXPECT_EQ(GetCurrentNodeTable(&action), nullptr) << "no current node";
  EXPECT_EQ(GetCurrentMotionPack(&action), nullptr);
  MotNodeRecord node;
  action.currentNode = &node;
  struct Case {
    int32_t id;
    int32_t selector;
    bool held;  // action state 31 (the held restart)
    int32_t table;
    int32_t pack;
  } const cases[] = {
      {100, -1, false, 0, 0},   {1580, -1, false, 2, 2}, {1550, -1, false, 1, 1}, {1550, 3, false, 3, 3},
      {1650, -1, false, 4, 4},  {3100, -1, false, 5, 5}, {1580, -1, true, 2, 5},  {100, -1, true, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " selector " << c.selector << " held " << c.held);
    node.nodeId = c.id;
    // Written on every row, -1 included, because the selector 3 of one row would otherwise
    // override the ids of the rows after it.
    action.nodeTableSelector = c.selector;
    action.actionFlags = c.held ? kActRestartHeld : 0;
    // Confirms that the flag just written is what action state 31 reads, so a held row really
    // tests the held case.
    ASSERT_EQ(action.TestActionState(31), c.held);
    EXPECT_EQ(GetCurrentNodeTable(&action), &tables[c.table]);
    EXPECT_EQ(GetCurrentMotionPack(&action), &packs[c.pack]);
  }
}

// The tolerance is pinned from both sides. The cosine of 0.004 radians is about 0.000008 below 1
// and passes; that of 0.0056 is about 0.0000157 below and fails. Opposite vectors have cosine -1
// and fail, so the sign counts.
TEST(ParallelVectorsTest, CosineWithinTheToleranceOfOne) {
  // Builds a vector in the xz plane, turned from the z axis. The tolerance rows give it length 3,
  // so they also need the length divided out before the cosine is compared.
  const auto turned = [](float angle, float length) {
    return hxgl::S_VECTOR4{length * std::sin(angle), 0.0f, length * std::cos(angle), 0.0f};
  };
  struct Case {
    const char* name;
    hxgl::S_VECTOR4 a;
    hxgl::S_VECTOR4 b;
    bool parallel;
  } const cases[] = {
      {"a vector with itself", {0.6f, 0.0f, 0.8f, 0.0f}, {0.6f, 0.0f, 0.8f, 0.0f}, true},
      {"opposite vectors", {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, false},
      {"lengths other than 1", {2.0f, 0.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f, 0.0f}, true},
      {"a right angle", {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, false},
      {"an angle inside the tolerance", turned(0.0f, 1.0f), turned(0.004f, 3.0f), true},
      {"an angle just outside", turned(0.0f, 1.0f), turned(0.0056f, 3.0f), false},
      {"a zero vector", {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, false},
      {"a vector within the zero length", {1.0f, 0.0f, 0.0f, 0.0f}, {1e-5f, 0.0f, 0.0f, 0.0f}, false},
      {"w is not part of the direction", {1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AreParallelUnitVectors(c.a, c.b), c.parallel);
    // Asked again with the arguments swapped: the answer must not depend on which vector comes
    // first, even when one of them has no usable length.
    EXPECT_EQ(AreParallelUnitVectors(c.b, c.a), c.parallel);
  }
}

// Each layer i has two places in the arrays, i for group 1 and 6 + i for group 2. The test clears
// one layer and then checks both of its places, every other place and the mask bytes against a
// copy taken before.
TEST(PoseLayerTest, ClearPoseLayerKeepsAndMovesTheLayerValues) {
  struct Case {
    int32_t layer;
    uint8_t current;
    // The cleared layer's number if it was the current one, otherwise 255.
    uint8_t remembered;  // after
  } const cases[] = {{0, 0, 0}, {3, 1, 255}, {5, 5, 5}, {2, 255, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    MotNodePoseLayers layers;
    static const PoseLayerRecord kRecords[2 * kPoseLayerCount] = {};
    for (int32_t k = 0; k < 2 * kPoseLayerCount; ++k) {
      layers.layers[k] = &kRecords[k];
      // Every place gets its own time and weight, so a value taken from the wrong place shows.
      // Clearing layer 3 must put 203 into weight 9, which held 209.
      layers.times[k] = 100.0f + static_cast<float>(k);
      layers.weights[k] = 200.0f + static_cast<float>(k);
    }
    layers.heightFactor = 3.0f;
    layers.maskGroup[MotNodePoseLayers::kActive] = 0x3F;
    layers.maskGroup[MotNodePoseLayers::kFirst] = 0x3F;
    // The masks start out different so that both set and clear bits are met. Clearing layer 3
    // turns 0x3F into 0x37, 0x2A into 0x22 and the kept mask 0x01 into 0x09. Clearing layer 0
    // leaves 0x2A and 0x01 as they are.
    layers.maskGroup[MotNodePoseLayers::kSecond] = 0x2A;
    layers.maskGroup[MotNodePoseLayers::kKept] = 0x01;
    layers.maskGroup[MotNodePoseLayers::kCurrent] = c.current;
    const MotNodePoseLayers before = layers;
    const int32_t i = c.layer;
    const uint8_t bit = static_cast<uint8_t>(1u << i);
    ClearPoseLayer(&layers, i);
    // The layer moves to group 2 with its weight; its group-1 place and
    // both times are emptied.
    EXPECT_EQ(layers.weights[6 + i], before.weights[i]);
    EXPECT_EQ(layers.layers[6 + i], before.layers[i]);
    EXPECT_EQ(layers.layers[i], nullptr);
    EXPECT_EQ(layers.times[i], 0.0f);
    EXPECT_EQ(layers.times[6 + i], 0.0f);
    EXPECT_EQ(layers.weights[i], 0.0f);
    EXPECT_EQ(layers.heightFactor, before.heightFactor);
    for (int32_t k = 0; k < 2 * kPoseLayerCount; ++k) {
      if (k == i || k == 6 + i) continue;
      EXPECT_EQ(layers.layers[k], before.layers[k]) << "layer " << k << " belongs to another layer";
      EXPECT_EQ(layers.times[k], before.times[k]) << "time " << k << " belongs to another layer";
      EXPECT_EQ(layers.weights[k], before.weights[k]) << "weight " << k << " belongs to another layer";
    }
    EXPECT_EQ(layers.maskGroup[MotNodePoseLayers::kKept], before.maskGroup[MotNodePoseLayers::kKept] | bit);
    EXPECT_EQ(layers.maskGroup[MotNodePoseLayers::kActive], before.maskGroup[MotNodePoseLayers::kActive] & ~bit);
    EXPECT_EQ(layers.maskGroup[MotNodePoseLayers::kFirst], before.maskGroup[MotNodePoseLayers::kFirst] & ~bit);
    EXPECT_EQ(layers.maskGroup[MotNodePoseLayers::kSecond], before.maskGroup[MotNodePoseLayers::kSecond] & ~bit);
    // A current value of 255 equals none of the layers, so that row expects it to stay 255.
    const bool wasCurrent = c.current == i;
    EXPECT_EQ(layers.maskGroup[MotNodePoseLayers::kCurrent], wasCurrent ? 255 : c.current);
    EXPECT_EQ(layers.maskGroup[MotNodePoseLayers::kRemembered], c.remembered);
  }
  // Layers outside 0..5 change nothing.
  for (int32_t i : {-1, kPoseLayerCount}) {
    MotNodePoseLayers layers;
    layers.times[0] = 7.0f;
    layers.weights[0] = 8.0f;
    layers.maskGroup[MotNodePoseLayers::kActive] = 0x3F;
    const MotNodePoseLayers before = layers;
    ClearPoseLayer(&layers, i);
    EXPECT_EQ(layers.times[0], 7.0f) << i;
    EXPECT_EQ(layers.weights[0], 8.0f) << i;
    // Compares the whole mask array, so the current and remembered bytes are covered along with
    // the bit masks.
    EXPECT_EQ(memcmp(layers.maskGroup, before.maskGroup, sizeof layers.maskGroup), 0) << i;
  }
}

}  // namespace

// Runs the same rows through both functions, so a change to one that is not made to the other
// fails here. The sign-bit row catches a signed comparison: 0x80000000 is negative as a signed
// number, and a test for greater than zero would take it for clear.
TEST_F(ActionQueriesTest, SecondFlagClearTestAnswersAsTheFirst) {
  OwnerActor* subject = PlaceOwner(4, 20, 0);
  ASSERT_NE(subject, nullptr);
  CActModuleStatusBase* status = &subject->status;
  struct Case {
    const char* name;
    uint32_t first;
    uint32_t second;
    bool clear;
  } const cases[] = {
      {"both words 0", 0, 0, true},
      {"only the second word set", 0, 0x10, true},
      {"the first word set", 0x100, 0, false},
      {"the sign bit of the first word", 0x80000000u, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status->SetFlags(c.first, c.second);
    EXPECT_EQ(IsStatusFlagClear(status), c.clear);
    EXPECT_EQ(IsStatusFlagClearB(status), c.clear);
  }
  // A null status answers false, that is, not clear.
  EXPECT_FALSE(IsStatusFlagClearB(nullptr));
}

TEST(ScaleRecordTest, InitLeavesOnlyTheScaleWordAndTenTimesReadsWordFour) {
  // One word longer than the record, as a guard: the 7.5 in it must survive the call, and a 7.5
  // left in any earlier word shows that the word was not initialised.
  float record[kScaleRecordWords + 1];
  std::fill(std::begin(record), std::end(record), 7.5f);
  InitScaleRecord(record);
  for (int32_t i = 0; i < kScaleRecordWords - 1; ++i) EXPECT_EQ(record[i], 0.0f) << "word " << i;
  EXPECT_EQ(record[kScaleRecordWords - 1], 1.0f);
  EXPECT_EQ(record[kScaleRecordWords], 7.5f) << "the word after the record is left alone";
  // Has no expectation of its own; the call just has to return.
  InitScaleRecord(nullptr);

  struct Case {
    float word4;
    float tenTimes;
  } const cases[] = {{0.0f, 0.0f}, {0.25f, 2.5f}, {-3.0f, -30.0f}, {1.5e37f, 1.5e38f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word4);
    // The other words are 9, so reading the wrong one would give 90, which no row expects. The
    // largest row, 1.5e38, still fits in a float.
    float values[kScaleRecordWords] = {9.0f, 9.0f, 9.0f, 9.0f, c.word4, 9.0f, 9.0f, 9.0f};
    EXPECT_FLOAT_EQ(GetTenTimes(values), c.tenTimes);
  }
  EXPECT_EQ(GetTenTimes(nullptr), 0.0f);
}

namespace {
// At namespace scope because the service lambda that returns its address captures nothing, and so
// cannot reach a local of the test.
WeaponRecord g_heldWeapon{};
}  // namespace

TEST_F(ActionQueriesTest, PlayerWeaponEntriesComeFromTheHeldWeapon) {
  // The object outlives the test body, so it is reset before use.
  g_heldWeapon = WeaponRecord{};
  g_heldWeapon.type = 17;
  // One slot for each outcome: 7, 42, 0 and 49 come back as they are, -1 is already unset, and 60
  // is past the skill ids and is reported as -1.
  const int16_t skills[kWeaponSkillSlots] = {7, 42, -1, 60, 0, 49};
  std::copy(std::begin(skills), std::end(skills), g_heldWeapon.skills);
  // Player side 0 holds the weapon, side 1 holds none.
  services_->playerWeaponRecord = [](int32_t player) -> const WeaponRecord* {
    // Any side other than 0 gets no weapon from this service, so sides 1, 2 and -1 all end in -1.
    return player == 0 ? &g_heldWeapon : nullptr;
  };
  // The row is the weapon's type, passed through unchanged while it is in range.
  EXPECT_EQ(GetPlayerWeaponSkillRow(0), 17);
  struct Case {
    const char* name;
    int32_t player;
    int32_t column;
    int32_t skill;
  } const cases[] = {
      {"the first slot", 0, 0, 7},      {"a later slot", 0, 1, 42},        {"an unset slot", 0, 2, -1},
      {"an id past the skills", 0, 3, -1}, {"skill 0", 0, 4, 0},          {"the last slot", 0, 5, 49},
      {"a column past the slots", 0, 6, -1}, {"a negative column", 0, -1, -1}, {"a player without a weapon", 1, 0, -1},
      {"a side that is no player's", 2, 0, -1}, {"a negative side", -1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetPlayerWeaponSkill(c.player, c.column), c.skill);
  }
  EXPECT_EQ(GetPlayerWeaponSkillRow(1), -1);
  EXPECT_EQ(GetPlayerWeaponSkillRow(2), -1);
  // The service hands out the address of this object, so the new type is seen by the next query
  // without installing anything again.
  g_heldWeapon.type = 125;
  EXPECT_EQ(GetPlayerWeaponSkillRow(0), -1) << "a type past the weapon types is unset";
}
