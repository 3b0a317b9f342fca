// Index-based actor queries and commands: the one-step angle wrap, the
// none answers of empty slots, the column table, the arms type map, the
// added-state values and the attachment pool's limits.

#include "game/actor/core/actor_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/core/scripted_actor.h"

namespace {

class ActorQueriesTest : public ScriptedActorTest {};

TEST(ActorDirectionQuadrant, BordersBelongToTheSidesAndTheBack) {
  // Quadrant 0 is the front, 1 the back, 2 the side of positive angles and 3 that of negative
  // ones. The borders are a quarter and three quarters of pi: 0.78 is still front and 0.7853982
  // already side 2, while 2.35 is still side 2 and 2.3561945 already back.
  struct Case {
    float angle;
    int32_t quadrant;
  } const cases[] = {
      {0.0f, 0}, {0.78f, 0}, {-0.78f, 0}, {0.7853982f, 2}, {-0.7853982f, 3}, {1.5f, 2}, {-1.5f, 3},
      {2.35f, 2}, {-2.35f, 3}, {2.3561945f, 1}, {-2.3561945f, 1}, {3.1415927f, 1}, {-3.1415927f, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetDirectionQuadrant(c.angle), c.quadrant) << c.angle;
}

TEST_F(ActorQueriesTest, APlayersSideIsFoundInALinkListUpToItsEnd) {
  ScriptedActor* soldier = Put(3, 20);
  ScriptedActor* second = Put(4, 20);
  ScriptedActor* first = Put(5, 20);
  // Bit 0x2 of the first word puts an actor on player 1's side, bit 0x1 on player 0's. The soldier
  // has neither.
  second->status.SetFlags(0x2, 0);
  first->status.SetFlags(0x1, 0);
  const ActorLink none{kNoActorHandle, nullptr};
  const ActorLink a{3, soldier};
  const ActorLink b{4, second};
  const ActorLink c{5, first};
  // A null pointer ends the list, but a link without an actor does not: the first entry is one and
  // the search goes on past it.
  const ActorLink* const list[] = {&none, &a, &b, nullptr, &c};
  EXPECT_TRUE(FindActorSideInList(list, 1));
  // Side -1 asks for either player, and the link to player 1's actor is enough.
  EXPECT_TRUE(FindActorSideInList(list, -1));
  // Player 1's link lies past the end of the list.
  EXPECT_FALSE(FindActorSideInList(list, 0));
  // A link whose actor left play, or whose slot went to another actor, no
  // longer names it.
  const ActorLink stale{(1u << 24) | 5u, first};
  // The top byte of a handle is the generation and the rest the slot. This one names slot 5 in
  // generation 1, which is not the generation of the actor there, so the pointer kept beside it
  // does not count.
  const ActorLink* const staleList[] = {&stale, nullptr};
  EXPECT_FALSE(FindActorSideInList(staleList, 0));
  const ActorLink* const empty[] = {nullptr};
  EXPECT_FALSE(FindActorSideInList(empty, 1));
  EXPECT_FALSE(FindActorSideInList(nullptr, 0));
}

TEST_F(ActorQueriesTest, DirectionIsWrappedOnceAndVehiclesAreResettled) {
  struct Case {
    // One full turn at most is added or taken off: 3.5 becomes -2.7831855, but 10 only comes down
    // to 3.7168145, still above pi. Exactly -pi turns into +pi, so the two names of the same
    // direction compare equal.
    float in, out;
  } const cases[] = {
      {3.5f, -2.7831855f}, {-3.1415927f, 3.1415927f}, {3.1415927f, 3.1415927f}, {10.0f, 3.7168145f},
      {-10.0f, -3.7168145f}, {0.25f, 0.25f},
  };
  ScriptedActor* walker = Put(3, 20);
  ScriptedActor* cart = Put(4, 47);
  const hxgl::S_VECTOR4 at{10.0f, 2.0f, -4.0f, 1.0f};
  for (const Case& c : cases) {
    EXPECT_EQ(WrapAngleOnce(c.in), c.out) << c.in;
    SetActorDirection(manager_, 3, c.in, &at);
    EXPECT_EQ(walker->position.Rotation.y, c.out);
  }
  EXPECT_EQ(walker->position.Position.x, 10.0f);
  // The previous position is set along with the current one, so the move does not look like motion
  // over one frame.
  EXPECT_EQ(walker->position.PreviousPosition.z, -4.0f);
  EXPECT_EQ(walker->position.heightClears, 0);
  SetActorDirection(manager_, 4, 1.0f, &at);
  // Kind 47 has its height cleared so that it settles again at the new place. The walker of kind
  // 20 keeps its height.
  EXPECT_EQ(cart->position.heightClears, 1);
  SetActorDirection(manager_, 9, 1.0f, &at);  // empty slot: nothing
}

// The percent factor and the facing every record and emitter share.
TEST(ActorQueryHelpersTest, PercentFactorAndFacingOfYaw) {
  // The factor is 1 plus a hundredth of the percentage: 20 gives 1.2 and -50 gives 0.5. There is
  // no upper limit at these values, since 250 gives 3.5.
  struct PercentCase {
    float percent, factor;
  } const percents[] = {{20.0f, 1.2f}, {-50.0f, 0.5f}, {0.0f, 1.0f}, {-100.0f, 0.0f}, {250.0f, 3.5f}};
  for (const PercentCase& c : percents) EXPECT_FLOAT_EQ(PercentFactor(c.percent), c.factor) << c.percent;
  struct FacingCase {
    float yaw, x, z;
  } const facings[] = {
      {0.0f, 0.0f, 1.0f}, {hxgl::kHalfPi, 1.0f, 0.0f}, {-hxgl::kHalfPi, -1.0f, 0.0f}, {hxgl::kPi, 0.0f, -1.0f}};
  for (const FacingCase& c : facings) {
    // A yaw of 0 faces along +z and a quarter turn along +x, so x is the sine and z the cosine.
    // The small tolerance is there for the trigonometry.
    const hxgl::S_VECTOR4 facing = FacingOfYaw(c.yaw);
    EXPECT_NEAR(facing.x, c.x, 1e-6f) << c.yaw;
    EXPECT_NEAR(facing.y, 0.0f, 1e-6f) << c.yaw;
    EXPECT_NEAR(facing.z, c.z, 1e-6f) << c.yaw;
    EXPECT_EQ(facing.w, 0.0f) << c.yaw;
  }
}

// A mount slot is the first empty one after the units' 150; 300 once all
// 150 are taken (the units' own slots never count).
TEST_F(ActorQueriesTest, TheFreeMountSlotIsTheFirstEmptyOneAfterTheUnits) {
  EXPECT_EQ(FindFreeActorIndex(), 150);
  Put(3, 20);
  Put(150, 20);
  Put(151, 20);
  EXPECT_EQ(FindFreeActorIndex(), 152);
  for (int32_t i = 152; i < 300; ++i) {
    // Slot 260 is left as the one gap, so the search has to run past more than a hundred taken
    // slots to find it.
    if (i != 260) Put(i, 20);
  }
  EXPECT_EQ(FindFreeActorIndex(), 260);
  Put(260, 20);
  // A full range answers 300 and not -1, so a caller has to compare with 300 before using the
  // index.
  EXPECT_EQ(FindFreeActorIndex(), 300);
}

TEST_F(ActorQueriesTest, EmptySlotsAnswerNone) {
  // The answer is the address of one shared zero point and not null, so callers can read it
  // without a check. An empty slot, a negative index and one past the table are treated alike.
  EXPECT_EQ(GetActorPosition(12), ActorZeroPoint());
  EXPECT_EQ(GetActorPosition(-1), ActorZeroPoint());
  EXPECT_EQ(GetActorPosition(5000), ActorZeroPoint());
  const hxgl::S_VECTOR4& zero = *ActorZeroPoint();
  EXPECT_EQ(zero.w, 1.0f);
  EXPECT_EQ(zero.x + zero.y + zero.z, 0.0f);
  EXPECT_FALSE(IsActorCode22Ready(12));
  EXPECT_EQ(GetActorType6Partner(12), -1);
  EXPECT_FALSE(HasActorType6Partner(12));
  EXPECT_EQ(GetPlayerArmsPartnerType(0), -1);
  EXPECT_EQ(GetPlayerArmsPartnerType(7), -1);
  uint32_t handle = 0;
  EXPECT_FALSE(MakeActorHandle(1803, &handle));
  // A handle can be made for an empty slot, since it needs just an index inside the table. Its low
  // 24 bits are that index.
  ASSERT_TRUE(MakeActorHandle(12, &handle));
  EXPECT_EQ(handle & 0xFFFFFFu, 12u);
  ScriptedActor* actor = Put(12, 20, 5.0f, 6.0f);
  // For a live actor the pointer leads into the actor itself, so it follows later moves and must
  // not outlive the actor.
  EXPECT_EQ(GetActorPosition(12), &actor->position.Position);
}

TEST_F(ActorQueriesTest, ReadinessNeedsCode22NotCode3StockAndVisibility) {
  ScriptedActor* actor = Put(3, 20);
  struct Case {
    // The accepted actions are a bit mask by code. Ready means that bit 22 is set, bit 3 is clear,
    // the status has stock and flag 0x10000 is off. Each false case breaks one of these.
    uint64_t accepted;
    bool stock;
    uint32_t flags;
    bool ready;
  } const cases[] = {
      {1u << 22, true, 0, true},
      {(1u << 22) | (1u << 3), true, 0, false},
      {0, true, 0, false},
      {1u << 22, false, 0, false},
      {1u << 22, true, 0x10000, false},
  };
  for (const Case& c : cases) {
    actor->action.accepted = c.accepted;
    actor->status.ready = c.stock;
    // SetFlags adds bits to those already there, so the first word is cleared before each case.
    actor->status.ClearFlags(0xFFFFFFFFu, 0);
    actor->status.SetFlags(c.flags, 0);
    EXPECT_EQ(IsActorCode22Ready(3), c.ready) << c.accepted << " " << c.stock << " " << c.flags;
  }
  // Kinds 49..56 are never asked.
  ScriptedActor* plain = Put(4, 50);
  plain->action.accepted = ~uint64_t{0};
  // All 64 codes are accepted here and the answer is still false, so it is the kind that decides
  // before the action is asked.
  EXPECT_FALSE(QueryActorActionState(4, 22));
}

// The service functions capture nothing, so the type they answer is kept in a global.
int16_t g_queriesEntryType = 0;

TEST_F(ActorQueriesTest, EntryColumnsFollowTheTypeTable) {
  services_->animalEntryType = [](int32_t entry, int16_t* type) {
    // Entry 279 is let through to the service, which refuses it. That keeps the case of a missing
    // entry apart from the range check on 280.
    if (entry == 279) return false;
    *type = g_queriesEntryType;
    return true;
  };
  // Packs the answers for the 28 columns into one word, so a whole row of the table is compared at
  // once. Bit c stands for column c.
  const auto enabled = [](int16_t type) {
    g_queriesEntryType = type;
    uint32_t bits = 0;
    for (int32_t c = 0; c < 28; ++c) bits |= IsEntryColumnEnabled(5, c) ? 1u << c : 0u;
    return bits;
  };
  EXPECT_EQ(enabled(210), (1u << 0) | (1u << 1) | (1u << 22) | (1u << 23) | (1u << 27));
  EXPECT_EQ(enabled(217), enabled(208));
  EXPECT_EQ(enabled(198), (1u << 0) | (1u << 1) | (1u << 22));
  EXPECT_EQ(enabled(201), (1u << 0) | (1u << 1) | (1u << 22) | (1u << 23) | (1u << 26) | (1u << 27));
  EXPECT_EQ(enabled(204), (1u << 0) | (1u << 1) | (1u << 23));
  // These two masks are the column runs 4 to 10 and 13 to 24.
  EXPECT_EQ(enabled(205), 0x7F0u | 0x1FFE000u);
  EXPECT_EQ(enabled(206), 0u);
  // 197 and 218 lie just outside the types that have columns, and 206 lies inside but has none.
  EXPECT_EQ(enabled(197), 0u);
  EXPECT_EQ(enabled(218), 0u);
  EXPECT_EQ(enabled(-1), 0u);
  // Type 210 has column 0, so the refusals below come from the entry or the column and not from
  // the type.
  g_queriesEntryType = 210;
  EXPECT_FALSE(IsEntryColumnEnabled(280, 0));
  EXPECT_FALSE(IsEntryColumnEnabled(-1, 0));
  EXPECT_FALSE(IsEntryColumnEnabled(279, 0));  // no such entry
  EXPECT_FALSE(IsEntryColumnEnabled(5, 28));
}

int32_t g_queriesPlayerActor = -1;

TEST_F(ActorQueriesTest, ArmsTypesMapAndThePlayersPartnerIsRead) {
  // The first element belongs to type 123 and the last to 130. Types 127 and 130 share the value
  // 2, while 124, 125 and 129 have no mapping.
  const int32_t want[] = {0, -1, -1, 1, 2, 3, -1, 2};
  for (int32_t t = 123; t <= 130; ++t) EXPECT_EQ(MapArmsType(t), want[t - 123]) << t;
  EXPECT_EQ(MapArmsType(122), -1);
  EXPECT_EQ(MapArmsType(131), -1);
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? g_queriesPlayerActor : -1; };
  g_queriesPlayerActor = 3;
  ScriptedActor* player = Put(3, 5);
  ScriptedActor* arms = Put(160, 44);
  EXPECT_EQ(GetPlayerArmsPartnerType(0), -1);  // no partner yet
  // The pair of type 6 is what ties the arms to the player. Before it exists the reader has no
  // partner to look at.
  ASSERT_NE(PlaceTestPair(manager_, player, arms, 6, 0), nullptr);
  arms->status.armsType = 127;
  EXPECT_EQ(GetPlayerArmsPartnerType(0), 2);
  arms->status.armsType = 129;
  EXPECT_EQ(GetPlayerArmsPartnerType(0), -1);
  arms->status.kind = 47;  // not arms
  // Type 123 would map to 0, so the -1 below shows that the partner's kind is checked before its
  // type.
  arms->status.armsType = 123;
  EXPECT_EQ(GetPlayerArmsPartnerType(0), -1);
}

struct QueriesAddedState {
  int32_t kind;
  float duration, value;
};
QueriesAddedState g_queriesAddedState;

TEST_F(ActorQueriesTest, AddedStatesPassTheAmountOrItsPercentRate) {
  // The last call is kept in a global, because the service function captures nothing.
  services_->startActorAddedState = [](CActModuleActionBase*, int32_t kind, float duration, float value) {
    g_queriesAddedState = QueriesAddedState{kind, duration, value};
  };
  CActModuleActionBase action;
  // With the last argument true the amount is a percentage: -50 becomes the factor 0.5. With
  // false, as in the next call, -50 is passed on as it is.
  StartActorAddedState49(&action, 300, -50, true);
  EXPECT_EQ(g_queriesAddedState.kind, 49);
  EXPECT_EQ(g_queriesAddedState.duration, 300.0f);
  EXPECT_EQ(g_queriesAddedState.value, 0.5f);
  StartActorAddedState49(&action, 30, -50, false);
  EXPECT_EQ(g_queriesAddedState.value, -50.0f);
  // The duration of -1 reaches the service unchanged and is not taken for a count to convert.
  StartActorAddedState50(&action, -1, 20, true);
  EXPECT_EQ(g_queriesAddedState.kind, 50);
  EXPECT_EQ(g_queriesAddedState.duration, -1.0f);
  EXPECT_FLOAT_EQ(g_queriesAddedState.value, 1.2f);
}

TEST_F(ActorQueriesTest, AttachmentsFillTheListUntilThePoolOrTheListIsFull) {
  ActorOperationPool* pool = &manager_->operations;
  EXPECT_EQ(pool->used, 0);
  hxgl::S_MATRIX44 rotation;
  hxgl::MatrixRotationY(&rotation, 1.0f);
  // Ten lists of ten slots use up the pool of 100 entries. The eleventh is there for the request
  // that finds the pool full.
  ActorOperationList lists[11] = {};
  for (int32_t i = 0; i < 100; ++i) {
    ASSERT_TRUE(AddActorAttachment(pool, &lists[i / 10], &rotation, static_cast<uint8_t>(i)));
  }
  const ActorOperationEntry* first = lists[0].slots[0];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->operation, 9);
  // The matrix is stored as a quaternion, which holds half the angle: a turn of 1 radian about y
  // gives a sine of about 0.479 and a cosine of about 0.878.
  EXPECT_NEAR(first->value->y, std::sin(0.5f), 1e-5f);  // the builder's fast trig
  EXPECT_NEAR(std::fabs(first->value->w), std::cos(0.5f), 1e-5f);
  // Attachment i goes to list i / 10, so number 99 is the last slot of the last full list and
  // still carries its own argument.
  EXPECT_EQ(lists[9].slots[9]->argument, 99);
  // The 101st: the pool is full, the slot gets null.
  EXPECT_FALSE(AddActorAttachment(pool, &lists[10], &rotation, 0));
  EXPECT_EQ(lists[10].slots[0], nullptr);
  // A list with ten slots taken is left alone, even with room in the pool.
  ClearActorOperationPool(pool);
  EXPECT_EQ(pool->used, 0);
  // Clearing also resets the entries: no value, and 0xFF as the operation.
  EXPECT_EQ(pool->entries[0].value, nullptr);
  EXPECT_EQ(pool->entries[0].operation, 0xFF);
  // The copy still has its ten slot pointers from before the pool was cleared. Those slots decide
  // that the list is full, whatever the pool holds now.
  ActorOperationList full = lists[0];
  EXPECT_FALSE(AddActorAttachment(pool, &full, &rotation, 0));
  // The refusal comes before an entry is taken, so a full list does not use up the pool.
  EXPECT_EQ(pool->used, 0);
  for (int32_t s = 0; s < kOperationListSlots; ++s) EXPECT_EQ(full.slots[s], lists[0].slots[s]);
}

}  // namespace

namespace {

TEST_F(ActorQueriesTest, FlagAndModuleReadersAnswerByKind) {
  ScriptedActor* unit = Put(3, 20);
  ScriptedActor* arms = Put(4, 43);
  ScriptedActor* still = Put(5, 23);
  // The bits are 28, 12 and 8. Bit 12 is there so that the arms reader has something to refuse on
  // an actor that is not arms.
  unit->status.SetFlags(0x10000000u | 0x1000u | 0x100u, 0);
  arms->status.SetFlags(0x1000u, 0);
  still->status.SetFlags(0x10000000u, 0);
  EXPECT_TRUE(IsActorStatusBit8Set(3));
  EXPECT_FALSE(IsActorStatusBit8Set(4));
  // This reader answers true for an empty slot, unlike HasStatusFlagBit24, so a true answer does
  // not prove that there is an actor.
  EXPECT_TRUE(IsActorStatusBit8Set(40));  // empty slot
  EXPECT_TRUE(IsActorStatusBit28Set(3));
  EXPECT_TRUE(IsActorStatusBit28Set(5));
  // The second argument goes to the second flag word, where the same mask stands for bit 56 of the
  // whole set.
  still->status.SetFlags(0, 0x1000000u);  // the same bit of the second word does not count
  EXPECT_FALSE(HasStatusFlagBit24(5));
  arms->status.SetFlags(0x1000000u, 0);
  EXPECT_TRUE(HasStatusFlagBit24(4));
  EXPECT_FALSE(HasStatusFlagBit24(3));
  EXPECT_FALSE(HasStatusFlagBit24(40));  // empty slot
  EXPECT_FALSE(IsArmsStatusBit12Set(3));  // not arms
  EXPECT_TRUE(IsArmsStatusBit12Set(4));
  // The action keeps the pointer and not the byte, so the entry has to outlive the call. Its first
  // byte is the mode that is read.
  static const uint8_t kModeTwo[1] = {2};
  unit->action.currentEntry = kModeTwo;
  still->action.currentEntry = kModeTwo;
  EXPECT_TRUE(IsActorActionMode2(3));
  EXPECT_FALSE(IsActorActionMode2(5));  // kind 23 never
  EXPECT_FALSE(IsActorActionMode2(4));  // no entry
  unit->status.spirit = 6;
  // The stored 6 stays hidden until the status says that it uses the value.
  EXPECT_EQ(GetActorStatusValue50(3), 0);
  unit->status.usesAffinity = true;
  EXPECT_EQ(GetActorStatusValue50(3), 6);
  EXPECT_TRUE(IsActorStatus65OrGone(40));
  EXPECT_FALSE(IsActorStatus65OrGone(3));
  unit->action.actionValue = 77;
  EXPECT_EQ(GetActorActionValue(3), 77);
  EXPECT_EQ(GetActorActionValue(40), 0);
  // Without a drawable skeleton the anchor is the position.
  EXPECT_EQ(GetActorAnchorPoint(3), &unit->position.Position);
  // The low 24 bits of the handle are the slot, here 3, and the byte above them is the generation.
  EXPECT_EQ(GetHandleActorAnchorPoint(0x05000003u), &unit->position.Position);
  EXPECT_EQ(GetActorNode12Point(40), ActorZeroPoint());
  // Commands.
  SetActorStatusBit44(3);
  // Status bits are numbered across both words, so bit 44 is bit 12 of the second one, which is
  // 0x1000.
  EXPECT_EQ(unit->status.SecondFlags() & 0x1000u, 0x1000u);
  SetActorStatusBit44(40);
}

float g_queriesMaxStrength = 0.0f;
std::vector<int32_t> g_queriesReported;

TEST_F(ActorQueriesTest, StrengthAndGaugeChangesRaiseOrLower) {
  // The service supplies the maximum that the percentage form works on. Without it a percentage
  // has nothing to be taken of.
  services_->unitStatusRecord = [](int32_t, ActorUnitStatusRecord* out) {
    out->maxStrength = g_queriesMaxStrength;
    return true;
  };
  services_->reportUnit = [](int32_t unit) { g_queriesReported.push_back(unit); };
  g_queriesReported.clear();
  g_queriesMaxStrength = 400.0f;
  ScriptedActor* unit = Put(3, 20);
  ScriptedActor* far = Put(300, 20);
  ChangeActorStrength(&unit->status, 25, true);
  ChangeActorStrength(&unit->status, -30, false);
  ChangeActorStrength(&unit->status, 0, false);
  ChangeActorStrength(&far->status, 50, true);  // no unit: a change of 0 lowers by 0
  // True means percent of the maximum: 25 percent of 400 is 100. False passes the amount itself,
  // here -30.
  EXPECT_EQ(unit->status.changes, (std::vector<float>{100.0f, -30.0f, 0.0f}));
  EXPECT_EQ(far->status.changes, (std::vector<float>{0.0f}));
  ChangeActorGauge(&unit->status, 10, true);
  ChangeActorGauge(&unit->status, -7, false);
  // The gauge takes 10 percent as 50, so its full value here is 500. The absolute form passes -7
  // unchanged.
  EXPECT_EQ(unit->status.gauge, (std::vector<float>{50.0f, -7.0f}));
  // The status decides whether the damage has a further effect. While it answers false, the unit
  // is not reported.
  DamageActorStrength(manager_, 3, 5.0f);
  EXPECT_TRUE(g_queriesReported.empty());
  unit->status.damageAnswer = true;
  DamageActorStrength(manager_, 3, 5.0f);
  EXPECT_EQ(g_queriesReported, std::vector<int32_t>{3});
  // Once the status answers true, the damage also sets bit 8 of the first flag word, the same bit
  // that makes the input setters ignore an actor.
  EXPECT_EQ(unit->status.FirstFlags() & 0x100u, 0x100u);
  DamageActorStrength(manager_, 40, 5.0f);  // empty slot
  EXPECT_EQ(g_queriesReported.size(), 1u);
  // The forms on the global manager reach the same actor.
  ASSERT_EQ(GetActorManager(), manager_);
  DamageActorStrength(3, 5.0f);
  DamageActorStrength(40, 5.0f);
  // The call on the empty slot 40 adds nothing, so there is one more report than before.
  EXPECT_EQ(g_queriesReported, (std::vector<int32_t>{3, 3}));
}

ActorCameraSlot g_queriesCamera;

TEST_F(ActorQueriesTest, PlayerQueriesReadTheCameraSlotsInTheCameraMode) {
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? 3 : 4; };
  // Player 1 alone gets a camera slot. That leaves player 0 as the case of a player with an actor
  // but no camera.
  services_->cameraSlot = [](int32_t player) -> const ActorCameraSlot* { return player == 1 ? &g_queriesCamera : nullptr; };
  g_queriesCamera.position = hxgl::S_VECTOR4{7.0f, 8.0f, 9.0f, 1.0f};
  g_queriesCamera.facing = 0.5f;
  ScriptedActor* player = Put(3, 5, 11.0f, 12.0f);
  ScriptedActor* other = Put(4, 5, 21.0f, 22.0f);
  player->position.Rotation.y = 1.25f;
  EXPECT_EQ(GetBoundActorPosition(0), &player->position.Position);
  EXPECT_EQ(GetBoundActorDirection(0), 1.25f);
  EXPECT_EQ(GetBoundActorPosition(1), &other->position.Position);
  EXPECT_EQ(GetBoundActorRotation(0), &player->position.Rotation);
  GameModeState* mode = GetGameModeState();
  // The mode state is shared by the tests in this process, so its flags are saved here and put
  // back below. The checks in between do not abort the test, so the restore is reached even after
  // a failure.
  const uint32_t savedB = mode->flagsB.load();
  // This bit of the second flag word turns on the mode in which the player readers take the camera
  // slot and not the actor.
  mode->flagsB.store(0x100);
  EXPECT_TRUE(IsPlayerCameraMode());
  EXPECT_EQ(GetBoundActorPosition(1), &g_queriesCamera.position);
  EXPECT_EQ(GetBoundActorDirection(1), 0.5f);
  EXPECT_EQ(GetBoundActorRotation(1), &g_queriesCamera.rotation);
  // Player 0's actor is still in play, but in this mode the reader does not fall back to it.
  EXPECT_EQ(GetBoundActorPosition(0), ActorZeroPoint());  // no camera slot
  mode->flagsB.store(savedB);
  // Player 0's live target is player 1's actor; the hold flag of player 0.
  EXPECT_FALSE(IsPlayer0LinkedToPlayer1());
  // The target must be the actor of player 1, slot 4. A handle to slot 3, player 0's own actor, is
  // alive too but does not count as a link.
  ASSERT_TRUE(MakeActorHandle(4, &manager_->playerLinks.targetHandle[0]));
  EXPECT_TRUE(IsPlayer0LinkedToPlayer1());
  ASSERT_TRUE(MakeActorHandle(3, &manager_->playerLinks.targetHandle[0]));
  EXPECT_FALSE(IsPlayer0LinkedToPlayer1());
  EXPECT_EQ(HoldPlayer0Actor(), 3);
  // The call answers the actor's index and leaves bit 0x2 in the hold flags of that slot.
  EXPECT_EQ(manager_->holdFlags[3] & 0x2, 0x2);
}

}  // namespace

namespace {

TEST_F(ActorQueriesTest, InputCommandsAndPlayerReadersForwardToTheModules) {
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? 3 : -1; };
  ScriptedActor* player = Put(3, 5);
  // Bit 9 stands for action code 9, so asking for code 8 is refused on the same actor.
  player->action.accepted = uint64_t{1} << 9;
  EXPECT_TRUE(TestPlayerActorAction(0, 9));
  EXPECT_FALSE(TestPlayerActorAction(0, 8));
  EXPECT_FALSE(TestPlayerActorAction(1, 9));
  // Player 0 has an actor but its model is not ready, and player 1 has no actor. Both give the
  // same answer, so false does not tell them apart.
  EXPECT_FALSE(IsPlayerActorModelReady(0));
  EXPECT_FALSE(IsPlayerActorModelReady(1));
  EXPECT_EQ(GetPlayerActorNode11Point(0), ActorZeroPoint());
  EXPECT_EQ(GetPlayerActorAnchorPoint(0), &player->position.Position);
  SetActorInputParam(3, 0.75f);
  SetActorInputParam(40, 0.75f);
  ASSERT_EQ(player->input.subDirections.size(), 1u);
  // The setter adds the constant 14400 to the value it forwards. The call on the empty slot 40
  // leaves no second entry.
  EXPECT_EQ(player->input.subDirections[0].second, 14400u);
  SetActorInputValue(3, 0.5f, 30);
  player->status.SetFlags(0x100, 0);
  SetActorInputValue(3, 0.25f, 30);  // bit 8: ignored
  ASSERT_EQ(player->input.directions.size(), 1u);
  EXPECT_EQ(player->input.directions[0].first, 0.5f);
}

}  // namespace

namespace {

TEST_F(ActorQueriesTest, PlacementRequestsRunSixtyFramesAndHoldTheActor) {
  ScriptedActor* walker = Put(3, 20);
  EXPECT_TRUE(IsActorStationary(3));  // fresh: all three timers at -1
  EXPECT_FALSE(IsActorStationary(12));
  EXPECT_FALSE(IsActorStationary(-1));
  EXPECT_FALSE(IsActorStationary(1803));

  // The actor's own height differs from the target's 40, so the checks can tell which of the two
  // ends up in the request.
  walker->position.Position.y = 7.5f;
  const hxgl::S_VECTOR4 target{100.0f, 40.0f, -20.0f, 1.0f};
  MoveActorToPoint(3, &target, 3.5f);
  EXPECT_EQ(walker->position.FacePoint[0], 100.0f);
  EXPECT_EQ(walker->position.FacePoint[1], 7.5f);  // the motion position's height, not the target's
  EXPECT_EQ(walker->position.FacePoint[2], -20.0f);
  // The angle is wrapped once before it is stored: 3.5 less a full turn is -2.7831855.
  EXPECT_EQ(walker->position.FaceRequestAngle, -2.7831855f);
  EXPECT_EQ(walker->position.FacePointTime, 60.0f);
  EXPECT_EQ(walker->position.FaceRequestTime, 60.0f);
  // The 60 frames set by the request are above 0, so the actor counts as moving right away.
  EXPECT_FALSE(IsActorStationary(3));

  SetActorTargetPlacement(manager_, 3, &target, -3.1415927f);
  // This form takes the height from the target, where MoveActorToPoint kept the actor's own. The
  // angle is wrapped here too, from -pi to +pi.
  EXPECT_EQ(walker->position.FacePoint[1], 40.0f);
  EXPECT_EQ(walker->position.FaceRequestAngle, 3.1415927f);

  // Any one timer above 0 keeps the actor moving; 0 counts as done.
  struct Case {
    float turn, face, point;
    bool stationary;
  } const cases[] = {
      {0.0f, 0.0f, 0.0f, true},   {0.5f, 0.0f, 0.0f, false}, {0.0f, 0.5f, -1.0f, false},
      {-1.0f, -1.0f, 0.5f, false}, {-1.0f, -1.0f, -1.0f, true},
  };
  for (const Case& c : cases) {
    walker->position.TurnRequestTime = c.turn;
    walker->position.FaceRequestTime = c.face;
    walker->position.FacePointTime = c.point;
    EXPECT_EQ(IsActorStationary(3), c.stationary) << c.turn << " " << c.face << " " << c.point;
  }

  // Set back to -1, so a request that reached the walker by mistake would show as 60.
  walker->position.FacePointTime = -1.0f;
  MoveActorToPoint(12, &target, 1.0f);  // empty slots: nothing
  SetActorTargetPlacement(manager_, 1803, &target, 1.0f);
  EXPECT_EQ(walker->position.FacePointTime, -1.0f);
}

int32_t g_queriesArmsPlayer = -1;

TEST_F(ActorQueriesTest, ArmsTargetsAndEventsGoToTheArmsBehaviour) {
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? g_queriesArmsPlayer : -1; };
  g_queriesArmsPlayer = 3;
  ScriptedActor* player = Put(3, 5);
  ScriptedActor* arms = Put(160, 44);
  ScriptedActor* walker = Put(4, 20);
  // The aim target is set before the pair exists, so the zero point below comes from the missing
  // partner and not from an empty target.
  arms->behaviour.aimTarget = hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f};
  EXPECT_EQ(GetPlayerArmsTarget(0).x, 0.0f);  // no partner yet: the zero point
  EXPECT_EQ(GetPlayerArmsTarget(0).w, 1.0f);
  ASSERT_NE(PlaceTestPair(manager_, player, arms, 6, 0), nullptr);
  EXPECT_EQ(GetPlayerArmsTarget(0).z, 3.0f);
  EXPECT_EQ(GetPlayerArmsTarget(1).z, 0.0f);  // player 1 has no actor
  EXPECT_EQ(GetPlayerArmsTarget(5).z, 0.0f);
  // The pair stays as it is and just the kind changes, so the reader has to check the kind of the
  // partner each time.
  arms->status.kind = 43;  // only kind 44 keeps a target point
  EXPECT_EQ(GetPlayerArmsTarget(0).z, 0.0f);

  // Both arms kinds take the event, with the mapped arms type.
  const hxgl::S_VECTOR4 aim{50.0f, 0.0f, 60.0f, 1.0f};
  struct Case {
    // The command is the mapped arms type: 123 gives 0, 126 gives 1 and 130 gives 2. Type 129 has
    // no mapping, yet the event is still posted, with -1.
    int32_t kind, armsType, command;
  } const cases[] = {{43, 123, 0}, {44, 126, 1}, {44, 129, -1}, {43, 130, 2}};
  for (const Case& c : cases) {
    arms->status.kind = c.kind;
    arms->status.armsType = c.armsType;
    // The list is emptied for each case, so the size of 1 below means one event per call.
    arms->behaviour.aimCommands.clear();
    PostKind43BehaviorEvent(manager_, 160, &aim);
    ASSERT_EQ(arms->behaviour.aimCommands.size(), 1u) << c.armsType;
    EXPECT_EQ(arms->behaviour.aimCommands[0], c.command) << c.armsType;
    EXPECT_EQ(arms->behaviour.aimTarget.x, 50.0f);
  }
  PostKind43BehaviorEvent(manager_, 4, &aim);  // not arms
  EXPECT_TRUE(walker->behaviour.aimCommands.empty());
  EXPECT_EQ(walker->behaviour.aimTarget.x, 0.0f);
  PostKind43BehaviorEvent(manager_, 12, &aim);  // empty and out-of-range slots
  PostKind43BehaviorEvent(manager_, -3, &aim);
}

TEST_F(ActorQueriesTest, StatusModelAndLeadActorCommandsSkipEmptySlots) {
  EXPECT_FALSE(IsLeadActorActionBitSet());
  SetLeadActorActionBit(true, true);  // no lead actor: nothing, not even the hold flag
  EXPECT_EQ(manager_->holdFlags[0], 0);

  ScriptedActor* lead = Put(0, 5);
  // A bit that is already set must survive both calls: 0x1 becomes 0x4001 and then 0x1 again.
  lead->action.actionFlags = 0x1;
  SetLeadActorActionBit(true, false);
  EXPECT_EQ(lead->action.actionFlags, 0x4001u);
  EXPECT_TRUE(IsLeadActorActionBitSet());
  // The second argument decides about the hold flag, separately from the action bit, so false
  // leaves it at 0.
  EXPECT_EQ(manager_->holdFlags[0], 0);
  SetLeadActorActionBit(false, true);
  EXPECT_EQ(lead->action.actionFlags, 0x1u);
  EXPECT_FALSE(IsLeadActorActionBitSet());
  // Clearing the action bit with the second argument true still sets hold bit 0x4. The hold does
  // not depend on which way the action bit goes.
  EXPECT_EQ(manager_->holdFlags[0], 0x4);

  ScriptedActor* walker = Put(3, 20);
  walker->status.moveSpeed = 2.5f;
  // The value comes from the status' move speed. An empty slot and an index past the table both
  // give 0.
  EXPECT_EQ(CallActorStatus132(3), 2.5f);
  EXPECT_EQ(CallActorStatus132(12), 0.0f);
  EXPECT_EQ(CallActorStatus132(1803), 0.0f);
  const hxgl::S_VECTOR4 point{4.0f, 5.0f, 6.0f, 1.0f};
  CallActorStatus91(3, &point);
  CallActorStatus91(12, &point);
  CallActorStatus91(-1, &point);
  ASSERT_EQ(walker->status.targetPoints.size(), 1u);
  EXPECT_EQ(walker->status.targetPoints[0].y, 5.0f);

  // The nines mark the vector as unwritten, so the failed calls can be seen to leave it alone.
  hxgl::S_VECTOR4 out{9.0f, 9.0f, 9.0f, 9.0f};
  EXPECT_FALSE(GetActorModelPoint(12, &out));
  EXPECT_FALSE(GetActorModelPoint(1803, &out));
  EXPECT_EQ(out.x, 9.0f);  // untouched
  EXPECT_TRUE(GetActorModelPoint(3, &out));
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.w, 1.0f);
}

}  // namespace

namespace {

TEST_F(ActorQueriesTest, LinkedIndexReadsTheLinkOfVehiclesAndHeldObjects) {
  ScriptedActor* rider = Put(7, 5);
  ScriptedActor* far = Put(200, 20);
  // Kinds 44, 47, 48 and 90 answer the index of the linked actor, which may lie beyond the 150
  // units, as 200 does. Kinds 43 and 20 have a link in these cases and still answer none.
  struct Case {
    int32_t kind;
    ScriptedActor* link;
    int32_t index;
    bool answer;
  } const cases[] = {
      {47, rider, 7, true},   {90, rider, 7, true},   {46, nullptr, -1, false}, {44, rider, 7, true},
      {44, nullptr, -1, false}, {43, rider, -1, false}, {20, rider, -1, false},  {48, far, 200, false},
  };
  ScriptedActor* held = Put(300, 47);
  for (const Case& c : cases) {
    held->status.kind = c.kind;
    held->status.rider = c.link;
    // The 99 shows that a refused call writes -1 and does not leave the caller's old value in
    // place.
    int32_t out = 99;
    EXPECT_EQ(GetActorLinkedIndex(300, &out), c.answer) << c.kind;
    EXPECT_EQ(out, c.index) << c.kind;
  }
  held->status.rider = nullptr;
  for (int32_t index : {12, -1, 1803}) {
    int32_t out = 99;
    EXPECT_FALSE(GetActorLinkedIndex(index, &out));
    EXPECT_EQ(out, -1);
  }
}

TEST_F(ActorQueriesTest, NearestPartnerIsTheClosestCountingCandidate) {
  ScriptedActor* hit = Put(5, 20, 0.0f, 0.0f);
  ScriptedActor* nearPartner = Put(6, 20, 300.0f, 0.0f);
  ScriptedActor* farPartner = Put(7, 20, 0.0f, -900.0f);
  // It is the nearest of the four, at a distance of 10, so picking by distance alone would choose
  // it.
  ScriptedActor* stranger = Put(8, 20, 10.0f, 0.0f);   // counts nothing for actor 5
  ScriptedActor* tooFar = Put(9, 20, 100000.0f, 0.0f);  // exactly 100,000 away
  EXPECT_EQ(PickNearestPartnerActor(manager_, hit), nullptr);  // not listed yet
  // Subtracting 5 packs the actors from the front of the category list in index order. The search
  // reads this list, so the actors do not count before this line even though their slots are
  // filled.
  for (ScriptedActor* a : {hit, stranger, tooFar, farPartner, nearPartner}) manager_->category0[a->status.index - 5] = a;
  // The actor that was hit would pass the partner test and lies at distance 0, so it has to be
  // left out by identity.
  hit->action.partnerOf = 5;  // itself never counts
  stranger->action.partnerOf = 6;
  tooFar->action.partnerOf = 5;
  farPartner->action.partnerOf = 5;
  nearPartner->action.partnerOf = 5;

  EXPECT_EQ(PickNearestPartnerActor(manager_, hit), nearPartner);
  // The pick also has a side effect: the chosen partner's action is told the index of the actor
  // that was hit, and the others hear nothing.
  EXPECT_EQ(nearPartner->action.processed, std::vector<int32_t>{5});
  EXPECT_TRUE(farPartner->action.processed.empty());
  EXPECT_TRUE(hit->action.processed.empty());

  nearPartner->action.partnerOf = -1;
  EXPECT_EQ(PickNearestPartnerActor(manager_, hit), farPartner);
  farPartner->action.partnerOf = -1;
  // The limit is exclusive. At exactly 100,000 the last candidate is refused although it counts as
  // a partner.
  EXPECT_EQ(PickNearestPartnerActor(manager_, hit), nullptr);  // only the one at 100,000 is left
  EXPECT_TRUE(tooFar->action.processed.empty());
  EXPECT_EQ(PickNearestPartnerActor(nullptr, hit), nullptr);
  EXPECT_EQ(PickNearestPartnerActor(manager_, nullptr), nullptr);
  // The test wrote these list entries itself, so it takes them out again.
  for (int32_t i = 0; i < 5; ++i) manager_->category0[i] = nullptr;
}

struct QueriesAbilityWorld {
  int32_t levels[50];
  std::vector<int32_t> items;
};
QueriesAbilityWorld g_queriesAbility;

TEST_F(ActorQueriesTest, AbilityItemsFollowTheWeaponSkillsInOrder) {
  services_->playerActorIndex = [](int32_t player) { return player == 1 ? 4 : -1; };
  services_->playerWeaponSkillLevel = [](int32_t player, int32_t skill) {
    return player == 1 && skill >= 0 && skill < 50 ? g_queriesAbility.levels[skill] : 0;
  };
  services_->applyItemToActor = [](CActDataBase* actor, CActModuleActionBase* action, int32_t item) {
    // The entry joins the actor's index and the item: 407 is item 7 on actor 4. The comparison
    // makes sure the action handed over belongs to that actor.
    if (actor->GetAction() == action) g_queriesAbility.items.push_back(actor->GetStatus()->index * 100 + item);
  };
  struct Case {
    // Skill 45 gives item 7, skill 46 item 8 and skill 47 item 9. A level above 0 is enough, and a
    // higher one does not repeat the item: levels 3 and 10 give 408 and 409 once each.
    int32_t l45, l46, l47;
    std::vector<int32_t> items;
  } const cases[] = {
      {0, 0, 0, {}}, {1, 0, 0, {407}}, {0, 3, 10, {408, 409}}, {2, 2, 2, {407, 408, 409}},
  };
  ApplyPlayerAbilityItems(1);  // no actor yet: nothing
  EXPECT_TRUE(g_queriesAbility.items.empty());
  Put(4, 6);
  for (const Case& c : cases) {
    // Clears the recorded items and the 50 levels together, so nothing carries over from the case
    // before.
    g_queriesAbility = {};
    g_queriesAbility.levels[45] = c.l45;
    g_queriesAbility.levels[46] = c.l46;
    g_queriesAbility.levels[47] = c.l47;
    g_queriesAbility.levels[44] = 5;  // a neighbouring skill gives nothing
    ApplyPlayerAbilityItems(1);
    EXPECT_EQ(g_queriesAbility.items, c.items) << c.l45 << c.l46 << c.l47;
  }
  g_queriesAbility.items.clear();
  ApplyPlayerAbilityItems(0);  // player 0 has no actor
  ApplyPlayerAbilityItems(2);
  EXPECT_TRUE(g_queriesAbility.items.empty());
}

TEST_F(ActorQueriesTest, AimDirectionAddsTheArmsYawWrappedOnce) {
  // For kinds 43 and 44 the yaw is added to the facing and the sum wrapped once: 3.0 and 0.5 make
  // 3.5, which becomes -2.7831855, while 3.1 and 6.9 make 10, which stays at 3.7168145. Other
  // kinds answer their facing and ignore the yaw.
  struct Case {
    int32_t kind;
    float facing, yaw, out;
  } const cases[] = {
      {44, 1.0f, 0.5f, 1.5f},          {43, 3.0f, 0.5f, -2.7831855f},  {44, -3.0f, -0.1415927f, 3.1415927f},
      {44, 3.1f, 6.9f, 3.7168145f},    {20, 3.0f, 0.5f, 3.0f},         {46, 1.0f, 0.5f, 1.0f},
  };
  ScriptedActor* actor = Put(5, 44);
  for (const Case& c : cases) {
    actor->status.kind = c.kind;
    actor->position.Rotation.y = c.facing;
    actor->behaviour.aimYaw = c.yaw;
    EXPECT_FLOAT_EQ(GetActorAimDirection(5), c.out) << c.kind << " " << c.facing << " " << c.yaw;
  }
  EXPECT_EQ(GetActorAimDirection(12), 0.0f);
  EXPECT_EQ(GetActorAimDirection(-1), 0.0f);
  EXPECT_EQ(GetActorAimDirection(1803), 0.0f);
}

TEST_F(ActorQueriesTest, HeadTurnLimitsFollowTheStateCode) {
  constexpr float kHalf = 1.5707964f;
  constexpr float kQuarter = 0.7853982f;
  // Codes 178 and 180 narrow the upper limit to a quarter of pi. Codes 177 and 180 take the shared
  // lower limit. The codes around them, such as 0 and 181, get half of pi both ways.
  struct Case {
    int32_t index, stateCode;
    float upper, lower;
    int32_t refreshes;
  } const cases[] = {
      {5, 177, kHalf, kHeadTurnSharedLowerLimit, 0},   {5, 178, kQuarter, -kHalf, 0},
      {5, 179, kHalf, -kHalf, 0},                      {5, 180, kQuarter, kHeadTurnSharedLowerLimit, 0},
      {5, 0, kHalf, -kHalf, 0},                        {5, 181, kHalf, -kHalf, 0},
      {300, 178, kQuarter, -kHalf, 1},                 {449, 179, kHalf, -kHalf, 1},
      {450, 180, kQuarter, kHeadTurnSharedLowerLimit, 0}, {299, 177, kHalf, kHeadTurnSharedLowerLimit, 0},
  };
  for (const Case& c : cases) {
    ScriptedActor* actor = Put(c.index, 60);
    actor->status.stateCode = c.stateCode;
    SetActorHeadTurnLimits(c.index, 42.0f);
    SCOPED_TRACE(testing::Message() << c.index << " " << c.stateCode);
    ASSERT_EQ(actor->model.partFlags, std::vector<int32_t>{8});
    ASSERT_EQ(actor->model.effectors.size(), 1u);
    const ScriptedModel::Effector& e = actor->model.effectors[0];
    EXPECT_EQ(e.kind, 8);
    // One vector carries four unrelated values to the model: the actor's index, the angle passed
    // in, the upper limit and the lower limit.
    EXPECT_EQ(e.target.x, static_cast<float>(c.index));
    EXPECT_EQ(e.target.y, 42.0f);
    EXPECT_EQ(e.target.z, c.upper);
    EXPECT_EQ(e.target.w, c.lower);
    EXPECT_EQ(e.extra.x + e.extra.y + e.extra.z + e.extra.w, 0.0f);
    // The extra refresh belongs to the slots 300 to 449. The cases at 299 and 450 stand just
    // outside and get none.
    EXPECT_EQ(actor->model.refreshes, c.refreshes);
    // The slot is emptied so that the next case can put a fresh actor there. Slot 5 is used six
    // times, and an old model would still hold the earlier calls.
    manager_->actors[c.index] = nullptr;
  }
  SetActorHeadTurnLimits(12, 1.0f);  // empty and out-of-range slots: nothing
  SetActorHeadTurnLimits(-1, 1.0f);
  SetActorHeadTurnLimits(1803, 1.0f);
}

TEST_F(ActorQueriesTest, EyeLineTargetsNameTheActorOrNone) {
  ScriptedActor* actor = Put(7, 20);
  CallActorModel118(7, 33);
  ClearActorEyeLineTarget(7);
  CallActorModel118(12, 1);
  ClearActorEyeLineTarget(-4);
  CallActorModel118(1803, 1);
  // Setting passes the actor's own index and the value, and clearing passes -1 for both. The calls
  // on slots 12, -4 and 1803 leave no row.
  const std::vector<std::vector<int32_t>> expected = {{0, 1, 7, 33}, {0, 0, -1, -1}};
  EXPECT_EQ(actor->model.eyeLines, expected);
}

struct QueriesMountWorld {
  bool used[2] = {true, true};
  int32_t mountWord[2] = {0, 0};
};

// The record lives in a function static, which the service function can reach without a capture.
// It outlasts the test, so the test sets it afresh at its start.
QueriesMountWorld& QueriesMounts() {
  static QueriesMountWorld world;
  return world;
}

TEST_F(ActorQueriesTest, MountIdsAreTheOtherPlayersInTheMountMode) {
  QueriesMounts() = QueriesMountWorld{};
  QueriesMounts().mountWord[0] = 3;
  QueriesMounts().mountWord[1] = 149;
  services_->battlePlayerRecord = [](int32_t player, ActorBattlePlayerRecord* out) {
    if (player < 0 || player > 1 || !QueriesMounts().used[player]) return false;
    out->mountWord = QueriesMounts().mountWord[player];
    return true;
  };
  GameModeState* mode = GetGameModeState();
  const uint32_t savedA = mode->flagsA.load();
  // A mount's id is 150 plus the mount word: word 3 of player 0 gives 153 and word 149 of player 1
  // gives 299. A player asks about the other one's mount, so 153 is true for player 1 and false
  // for player 0. Bit 0x800000 must be set, and other bits beside it do not matter.
  struct Case {
    uint32_t flagsA;
    int32_t player, id;
    bool out;
  } const cases[] = {
      {0x800000, 1, 153, true},  {0x800000, 0, 299, true},  {0x800000, 0, 153, false}, {0x800000, 1, 299, false},
      {0x800000, 1, 3, false},   {0x800000, 2, 153, false}, {0x800000, -1, 299, false}, {0x800000, 0, 300, false},
      {0x800000 | 0x1, 1, 153, true}, {0x400000, 1, 153, false}, {0, 0, 299, false},
  };
  for (const Case& c : cases) {
    mode->flagsA.store(c.flagsA);
    EXPECT_EQ(IsOtherPlayerMountId(c.player, c.id), c.out) << c.flagsA << " " << c.player << " " << c.id;
  }
  // A mount word below the range: id 149 is outside 150..299 and never
  // matches, even when the word says so.
  QueriesMounts().mountWord[0] = -1;
  mode->flagsA.store(0x800000);
  EXPECT_FALSE(IsOtherPlayerMountId(1, 149));
  // The word is valid again on the next line, so the refusal comes from the missing record alone.
  QueriesMounts().used[0] = false;  // player 0 not in use: no record to match
  QueriesMounts().mountWord[0] = 3;
  EXPECT_FALSE(IsOtherPlayerMountId(1, 153));
  mode->flagsA.store(savedA);
}

TEST_F(ActorQueriesTest, SideFlourishPicksThePlayerOfTheSideAndOneTypePerDraw) {
  ScriptedActor* actor = Put(40, 20);
  // The value -5 is not a possible answer, so it shows that a refused call leaves the choice
  // alone.
  SideFlourishChoice choice{-5, -5};
  SetRandomSeed(77);
  EXPECT_FALSE(ChooseSideFlourish(actor, &choice));  // no side bit: nothing, no draw
  EXPECT_FALSE(ChooseSideFlourish(nullptr, &choice));
  // The random sequence is shared, so a call that chooses nothing must not move it on. Otherwise
  // later draws elsewhere would change.
  EXPECT_EQ(GetRandomSeed(), 77u);
  EXPECT_EQ(choice.pickedActor, -5);
  // With both side bits set player 0 comes first, so 0x3 picks 0.
  struct Case {
    uint32_t sides;
    int32_t picked;
  } const cases[] = {{0x1, 0}, {0x2, 1}, {0x3, 0}};
  for (const Case& c : cases) {
    actor->status.ClearFlags(0x3, 0);
    actor->status.SetFlags(c.sides, 0);
    bool seen[4] = {};
    for (uint32_t seed = 0; seed < 64; ++seed) {
      SetRandomSeed(seed);
      ASSERT_TRUE(ChooseSideFlourish(actor, &choice));
      // One step of the generator, repeated here by hand. Bits 16 and 17 of the new state pick the
      // type: seed 0 gives 12345, so index 0 and type 4, and seed 1 gives 1103527590, so index 2
      // and type 8.
      const uint32_t state = seed * 1103515245u + 12345u;
      EXPECT_EQ(GetRandomSeed(), state);  // one draw
      static constexpr int32_t kTypes[4] = {4, 7, 8, 9};
      EXPECT_EQ(choice.objectType, kTypes[(state >> 16) & 0x3u]);
      EXPECT_EQ(choice.pickedActor, c.picked);
      seen[(state >> 16) & 0x3u] = true;
    }
    // Without this the loop could pass although some type had not come up. The 64 seeds do reach
    // the four of them.
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
  }
}

TEST_F(ActorQueriesTest, SideFlourishSpawnsTypeZeroAndTheChosenTypeAtThePickedActor) {
  Put(0, 20, 3.0f, 4.0f);
  Put(1, 20, -6.0f, 8.0f);
  ScriptedActor* actor = Put(40, 20);
  SetRandomSeed(5);
  EXPECT_FALSE(SpawnSideFlourish(actor));  // no side bit
  EXPECT_EQ(manager_->objectSpawnCount, 0);
  actor->status.SetFlags(0x2, 0);
  SideFlourishChoice expected{};
  // The seed is set to the same value before the prediction and again before the spawn, so both
  // make the same draw and the expected type is known.
  SetRandomSeed(5);
  ASSERT_TRUE(ChooseSideFlourish(actor, &expected));
  SetRandomSeed(5);
  ASSERT_TRUE(SpawnSideFlourish(actor));
  ASSERT_EQ(manager_->objectSpawnCount, 2);
  // Two requests are queued in a fixed order: type 0 with a quarter of pi, then the drawn type
  // with the same angle negated.
  const struct {
    int32_t type;
    float range;
  } spawns[2] = {{0, 0.7853982f}, {expected.objectType, -0.7853982f}};
  for (int32_t i = 0; i < 2; ++i) {
    const ObjectSpawnRequest& request = manager_->objectSpawnQueue[i];
    EXPECT_EQ(request.base.kind, 122);
    EXPECT_EQ(request.itemValue, spawns[i].type);
    EXPECT_EQ(request.itemFloat, spawns[i].range);
    EXPECT_EQ(request.itemValueB, -1);
    EXPECT_EQ(request.base.position[0], -6.0f);  // player actor 1's place
    EXPECT_EQ(request.base.position[2], 8.0f);
  }
}

struct QueriesPartScaleWorld {
  std::vector<std::pair<int32_t, int32_t>> asked;  // (character, part)
  std::vector<CActModuleActionBase*> fatal;
  std::vector<int32_t> itemAsks;
};

QueriesPartScaleWorld& QueriesParts() {
  static QueriesPartScaleWorld world;
  return world;
}

TEST_F(ActorQueriesTest, PartScaleIsTheModelsTimesTheExtraPartsInThePartMotions) {
  // The record is a function static shared with the next test, so it is reset before use.
  QueriesParts() = QueriesPartScaleWorld{};
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? 6 : 7; };
  services_->unitRecord = [](int32_t unit, ActorUnitRecord* out) {
    // Unit 6 has a character and other units get -1. The checks on the asked pairs show that the
    // character, and not the unit, goes to the scale service.
    out->character = unit == 6 ? 1234 : -1;
    return true;
  };
  services_->extraPartScale = [](int32_t character, int32_t part) {
    QueriesParts().asked.emplace_back(character, part);
    // A different scale per part lets the result show which part was asked: part 3 gives 1.5, and
    // times the model's 2 that is 3.
    return 0.5f * static_cast<float>(part);
  };
  ScriptedActor* player = Put(6, 5);
  player->model.heightScale = 2.0f;
  // The motions fall into runs: 1541 to 1573 is part 1, up to 1606 part 2, up to 1639 part 3 and
  // up to 1709 part 4. Outside them the model's scale of 2 stands alone. Without the edit flag,
  // and at motion 4500, the answer is plain 1.
  struct Case {
    bool edit;
    int32_t motion;
    float scale;
    int32_t part;  // 0: no extra part asked
  } const cases[] = {
      {false, 1541, 1.0f, 0}, {true, 1540, 2.0f, 0}, {true, 1541, 1.0f, 1}, {true, 1573, 1.0f, 1},
      {true, 1574, 2.0f, 2},  {true, 1606, 2.0f, 2}, {true, 1607, 3.0f, 3}, {true, 1639, 3.0f, 3},
      {true, 1640, 4.0f, 4},  {true, 1709, 4.0f, 4}, {true, 1710, 2.0f, 0}, {true, 4499, 2.0f, 0},
      {true, 4500, 1.0f, 0},  {true, -1, 2.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.edit << " " << c.motion);
    QueriesParts().asked.clear();
    // The flag belongs to the second word, hence the 0 in front. It is cleared first, because
    // setting alone could not switch it off for a case without it.
    player->status.ClearFlags(0, kStatusSecondEditData);
    if (c.edit) player->status.SetFlags(0, kStatusSecondEditData);
    player->action.motionId = c.motion;
    EXPECT_FLOAT_EQ(GetPlayerActionPartScale(0), c.scale);
    if (c.part == 0) {
      EXPECT_TRUE(QueriesParts().asked.empty());
    } else {
      ASSERT_EQ(QueriesParts().asked.size(), 1u);
      EXPECT_EQ(QueriesParts().asked[0], std::make_pair(1234, c.part));
    }
  }
  EXPECT_EQ(GetPlayerActionPartScale(1), 1.0f);  // no actor
  EXPECT_EQ(GetPlayerActionPartScale(3), 1.0f);  // no such player
}

TEST_F(ActorQueriesTest, ItemEffectsEffectRecordsAndFatalLossesReachUnitActions) {
  QueriesParts() = QueriesPartScaleWorld{};
  // Other players are sent to slot 7, which stays empty, so they have an index but no actor behind
  // it.
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? 6 : 7; };
  services_->isItemEffectActive = [](CActModuleActionBase*, int32_t item) {
    QueriesParts().itemAsks.push_back(item);
    return item == 20;
  };
  services_->postFatalDamageRequest = [](CActModuleActionBase* action) { QueriesParts().fatal.push_back(action); };
  services_->reportUnit = [](int32_t) {};
  struct ItemCase {
    int32_t player, item;
    // The service says yes to item 20 alone. Items 21, 0 and 82 are asked and refused, while 83
    // and -1 are refused before the service hears of them.
    bool active;
  } const itemCases[] = {{0, 20, true}, {0, 21, false}, {0, 0, false}, {0, 82, false},
                         {0, 83, false}, {0, -1, false}, {1, 20, false}, {2, 20, false}};
  ScriptedActor* player = Put(6, 5);
  for (const ItemCase& c : itemCases) {
    EXPECT_EQ(IsPlayerItemEffectActive(c.player, c.item), c.active) << c.player << " " << c.item;
  }
  // Only the player with an actor and items 0..82 reach the action.
  EXPECT_EQ(QueriesParts().itemAsks, (std::vector<int32_t>{20, 21, 0, 82}));

  // Effect records reach the actions of unit kinds only.
  services_->applyEffectRecord = [](CActDataBase* actor, CActModuleActionBase* action, int32_t record) {
    ASSERT_EQ(action, actor->GetAction());
    // The offset of 1000 keeps effect records apart from item numbers in the shared list.
    QueriesParts().itemAsks.push_back(1000 + record);
  };
  QueriesParts().itemAsks.clear();
  Put(8, 46);
  Put(9, 47);
  RunUnitActorAction(6, 17);
  RunUnitActorAction(8, 18);
  RunUnitActorAction(9, 19);    // a vehicle that is not a unit kind
  RunUnitActorAction(12, 20);   // empty and out-of-range slots
  RunUnitActorAction(-1, 21);
  Put(151, 20);                 // a unit kind beyond the unit slots
  RunUnitActorAction(151, 22);
  // Kind 46 still counts as a unit kind and 47 does not. The unit kind in slot 151 is refused
  // because of its index.
  EXPECT_EQ(QueriesParts().itemAsks, (std::vector<int32_t>{1017, 1018}));

  DamageActorAndSetActionState(manager_, 6);  // the status refuses: no request
  EXPECT_TRUE(QueriesParts().fatal.empty());
  // The loss of 1000 reaches the status even when it refuses, but the fatal request depends on its
  // answer.
  EXPECT_EQ(player->status.changes, std::vector<float>{-1000.0f});
  player->status.damageAnswer = true;
  DamageActorAndSetActionState(manager_, 6);
  EXPECT_EQ(QueriesParts().fatal, std::vector<CActModuleActionBase*>{&player->action});
  // As with ordinary damage, an accepted loss sets bit 8 of the first flag word.
  EXPECT_EQ(player->status.FirstFlags() & 0x100u, 0x100u);
  DamageActorAndSetActionState(manager_, 7);  // empty and out-of-range slots
  DamageActorAndSetActionState(manager_, 1803);
  EXPECT_EQ(QueriesParts().fatal.size(), 1u);
  DamageActorAndSetActionState(6);  // the global manager's form
  DamageActorAndSetActionState(7);
  EXPECT_EQ(QueriesParts().fatal.size(), 2u);
}

TEST_F(ActorQueriesTest, FurtherAccessorsAnswerByKindAndNoneForEmptySlots) {
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? 3 : (player == 1 ? 4 : -1); };
  ScriptedActor* unit = Put(3, 20, 1.0f, 2.0f);
  ScriptedActor* talker = Put(4, 50);
  ScriptedActor* cart = Put(160, 47);
  unit->action.actionValue = -1;  // 0xFFFFFFFF unsigned
  unit->action.actionTime = 12.5f;
  unit->action.motionId = 1600;
  talker->action.actionTime = 3.0f;
  cart->action.motionId = 77;
  unit->input.inputWord = 0x123456789ull;
  unit->position.PreviousPosition = hxgl::S_VECTOR4{5.0f, 6.0f, 7.0f, 1.0f};
  unit->status.SetFlags(0x30u, 0);
  // The second actor has bit 4 without bit 5, so the reader below must find both and not just one
  // of them.
  talker->status.SetFlags(0x10u, 0);
  unit->behaviour.pendingActor = 42;

  EXPECT_TRUE(IsActorSlotUsed(3));
  EXPECT_FALSE(IsActorSlotUsed(5));
  EXPECT_FALSE(IsActorSlotUsed(-1));
  EXPECT_FALSE(IsActorSlotUsed(1803));
  // Null counts as an entry, so a caller that needs an actor has to check for null itself.
  EXPECT_TRUE(IsActorTableEntry(nullptr));
  EXPECT_TRUE(IsActorTableEntry(cart));
  // This actor was not put into a slot, so its pointer cannot be in the table.
  ScriptedActor loose;
  EXPECT_FALSE(IsActorTableEntry(&loose));
  EXPECT_TRUE(IsActorActionValueAtLeast(3, 0x80000000u));  // unsigned: -1 is the largest
  EXPECT_FALSE(IsActorActionValueAtLeast(4, 1));
  // An empty slot answers false even for 0, the bound that any unsigned value meets.
  EXPECT_FALSE(IsActorActionValueAtLeast(5, 0));
  EXPECT_EQ(GetActorInputWord(3), 0x123456789ull);
  EXPECT_EQ(GetPlayerInputWord(0), 0x123456789ull);
  EXPECT_EQ(GetPlayerInputWord(2), 0u);
  EXPECT_EQ(GetActorSecondPosition(3)->z, 7.0f);
  EXPECT_EQ(GetActorSecondPosition(5), ActorZeroPoint());
  // This form takes no player and answers for player 0, whose actor is in slot 3.
  EXPECT_EQ(GetBoundSecondPosition(), &unit->position.PreviousPosition);
  EXPECT_TRUE(AreActorStatusBits4And5Set(3));
  EXPECT_FALSE(AreActorStatusBits4And5Set(4));
  EXPECT_FALSE(AreActorStatusBits4And5Set(5));
  EXPECT_EQ(GetActorSoundValue(3), 12.5f);
  EXPECT_EQ(GetActorSoundValue(4), -1.0f);  // kinds 49..56 have none
  EXPECT_EQ(GetActorSoundValue(5), -1.0f);
  EXPECT_EQ(GetUnitActorMotionId(3), 1600);
  EXPECT_EQ(GetUnitActorMotionId(160), -1);  // not a unit kind
  EXPECT_EQ(GetUnitActorMotionId(5), -1);
  EXPECT_EQ(GetPlayerBehaviorValue(0), 42);
  EXPECT_EQ(GetPlayerBehaviorValue(1), -1);  // slot 27 answers false
  EXPECT_EQ(GetPlayerBehaviorValue(2), -1);
  EXPECT_FALSE(IsLeadActorMount());  // no actor 0
  // The lead actor is the one in slot 0. Kind 90 makes it a mount and kind 45 does not.
  ScriptedActor* lead = Put(0, 90);
  EXPECT_TRUE(IsLeadActorMount());
  lead->status.kind = 45;
  EXPECT_FALSE(IsLeadActorMount());

  // Status bits by kind and player.
  SetActorStatusBit28(3, true);
  SetActorStatusBit28(4, true);  // not a unit kind
  SetActorStatusBit28(5, true);
  EXPECT_NE(unit->status.FirstFlags() & 0x10000000u, 0u);
  EXPECT_EQ(talker->status.FirstFlags() & 0x10000000u, 0u);
  SetActorStatusBit28(3, false);
  EXPECT_EQ(unit->status.FirstFlags() & 0x10000000u, 0u);
  SetPlayerStatusBit30Or29(0, true);
  SetPlayerStatusBit30Or29(1, false);
  SetPlayerStatusBit30Or29(2, true);
  // The argument chooses which bit is set and does not switch one bit on and off: true sets bit
  // 30, false sets bit 29.
  EXPECT_EQ(unit->status.FirstFlags() & 0x60000000u, 0x40000000u);
  EXPECT_EQ(talker->status.FirstFlags() & 0x60000000u, 0x20000000u);
  SetPlayerStatusBit39(0, true);
  // Bit 39 is bit 7 of the second word, which is 0x80. Here, unlike above, false clears the bit
  // again.
  EXPECT_EQ(unit->status.SecondFlags() & 0x80u, 0x80u);
  SetPlayerStatusBit39(0, false);
  SetPlayerStatusBit39(7, true);
  EXPECT_EQ(unit->status.SecondFlags() & 0x80u, 0u);
  StartPlayerActorAction3(2);  // no such player: nothing

  ClearActorReinsEvent(3);
  ClearActorReinsEvent(5);
  CallActorModel119(3, 9);
  // Clearing passes false with -1, and the other call passes true with its value. The empty slot
  // adds no third pair.
  const std::vector<std::pair<bool, int32_t>> reins = {{false, -1}, {true, 9}};
  EXPECT_EQ(unit->model.reins, reins);
  hxgl::S_VECTOR4 point{9.0f, 9.0f, 9.0f, 9.0f};
  EXPECT_TRUE(GetPlayerModelPoint(0, &point));
  EXPECT_EQ(point.w, 1.0f);
  // The successful call wrote the point, so the marker is put back before the call that must leave
  // it alone.
  point.x = 9.0f;
  EXPECT_FALSE(GetPlayerModelPoint(2, &point));
  EXPECT_EQ(point.x, 9.0f);
  SetActorInputParam(manager_, 3, 0.75f);
  SetActorInputParam(manager_, 5, 0.75f);
  ASSERT_EQ(unit->input.subDirections.size(), 1u);
  EXPECT_EQ(unit->input.subDirections[0], std::make_pair(0.75f, 14400u));
}

TEST_F(ActorQueriesTest, StrengthIsLowAtOneFifthOfAPositiveMaximum) {
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? 3 : -1; };
  ScriptedActor* unit = Put(3, 20);
  // The limit is a fifth of the maximum and belongs to the low side: 20 of 100 is low and 20.5 is
  // not. A maximum of 0 or less is not low whatever the life, so an actor without a maximum does
  // not count as weak.
  struct Case {
    float life, maximum;
    bool low;
  } const cases[] = {{20.0f, 100.0f, true},  {20.5f, 100.0f, false}, {0.0f, 100.0f, true},
                     {100.0f, 100.0f, false}, {-5.0f, 0.0f, false},  {0.0f, 0.0f, false},
                     {5.0f, -10.0f, false}};
  for (const Case& c : cases) {
    unit->status.life = c.life;
    unit->status.maxLife = c.maximum;
    EXPECT_EQ(IsActorStrengthLow(3), c.low) << c.life << " / " << c.maximum;
    // The player form must agree with the actor form in each case, since player 0 is bound to slot
    // 3.
    EXPECT_EQ(IsPlayerStrengthLow(0), c.low) << c.life << " / " << c.maximum;
  }
  EXPECT_FALSE(IsActorStrengthLow(5));
  EXPECT_FALSE(IsPlayerStrengthLow(1));
}

TEST_F(ActorQueriesTest, PlayerLinkTargetsAreReadThroughLiveHandles) {
  Put(7, 20);
  // This handle names no actor. It stands for a player without a target, next to player 1 with a
  // live one.
  manager_->playerLinks.targetHandle[0] = 0xFFFFFFFFu;
  ASSERT_TRUE(MakeActorHandle(7, &manager_->playerLinks.targetHandle[1]));
  EXPECT_EQ(GetPlayerLinkTargetIndex(0), -1);
  EXPECT_EQ(GetPlayerLinkTargetIndex(1), 7);
  EXPECT_EQ(GetPlayerLinkTargetIndex(2), -1);
  EXPECT_EQ(GetPlayerLinkTargetIndex(-1), -1);
  EXPECT_TRUE(IsPlayerLinkTargetIndex(1, 7));
  EXPECT_FALSE(IsPlayerLinkTargetIndex(1, 8));
  EXPECT_FALSE(IsPlayerLinkTargetIndex(0, -1));  // a stale handle names nobody
  EXPECT_TRUE(IsPlayerLinkTargetAlive(1));
  EXPECT_FALSE(IsPlayerLinkTargetAlive(0));
  // The actor stays in its slot and the handle is unchanged. The flag alone is enough to end the
  // link.
  manager_->actors[7]->GetStatus()->SetFlags(kStatusLeavingPlay, 0);  // dead to handles
  EXPECT_FALSE(IsPlayerLinkTargetAlive(1));
  EXPECT_EQ(GetPlayerLinkTargetIndex(1), -1);
}

TEST_F(ActorQueriesTest, FlaggedUnitActorsAreTheSetAndNotClearedOccupiedOnes) {
  for (int32_t i : {0, 31, 32, 100, 149}) Put(i, 20);
  Put(150, 20);  // beyond the unit indices
  // Bit b of word w stands for index 32 * w + b: the words name 0 and 31, then 32, then 100, and
  // the last one 128 to 159. The range ends at 149, so the actor in slot 150 is not taken although
  // its bit is set.
  uint32_t set[5] = {0x80000001u, 0x1u, 0u, 0x10u, 0xFFFFFFFFu};
  const uint32_t cleared[5] = {0x1u, 0u, 0u, 0u, 0u};
  set[3] |= 0x2u;  // index 97: no actor there
  CActDataBase* list[150] = {};
  // The odd start value shows that the count is written afresh and not added to.
  int32_t count = -5;
  CollectFlaggedUnitActors(set, cleared, &count, list);
  ASSERT_EQ(count, 4);  // 0 cleared, 97 empty, 150 beyond
  // The actors are packed from the front in index order, with no gaps for the refused ones.
  EXPECT_EQ(list[0], manager_->actors[31]);
  EXPECT_EQ(list[1], manager_->actors[32]);
  EXPECT_EQ(list[2], manager_->actors[100]);
  EXPECT_EQ(list[3], manager_->actors[149]);
  const uint32_t none[5] = {};
  CollectFlaggedUnitActors(none, none, &count, list);
  EXPECT_EQ(count, 0);
}

struct QueriesUnitFlagsWorld {
  uint32_t flags = 0;
};

QueriesUnitFlagsWorld& QueriesUnitFlags() {
  static QueriesUnitFlagsWorld world;
  return world;
}

TEST_F(ActorQueriesTest, UnitFlagsAndFixedPointValuesConvert) {
  services_->unitStatusRecord = [](int32_t, ActorUnitStatusRecord* out) {
    out->flags = QueriesUnitFlags().flags;
    return true;
  };
  struct Case {
    int32_t unit;
    uint32_t flags;
    // Either of the bits 0x4 and 0x20 is enough, and 0x10 between them does not count. Units 150
    // and -1 are refused whatever the record says.
    bool out;
  } const cases[] = {{0, 0x4, true},  {149, 0x20, true}, {5, 0x24, true}, {5, 0x10, false},
                     {5, 0x0, false}, {150, 0x4, false}, {-1, 0x4, false}};
  for (const Case& c : cases) {
    QueriesUnitFlags().flags = c.flags;
    EXPECT_EQ(IsBattleUnitFlag4Or20(c.unit), c.out) << c.unit << " " << c.flags;
  }
  // The values are ten-thousandths: 10000 becomes 1 and -5000 becomes -0.5. The lowest 16-bit
  // value gives -3.2768, so the result is not held within -1 and 1.
  const int16_t values[4] = {10000, -5000, 1, -32768};
  const hxgl::S_VECTOR4 v = FixedPointToVector(values);
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, -0.5f);
  EXPECT_FLOAT_EQ(v.z, 0.0001f);
  EXPECT_FLOAT_EQ(v.w, -3.2768f);
}

// The accessors that forward one value to or from a module slot of an
// actor or a player's actor: each reaches its slot for a live actor and
// answers its none value (or does nothing) for an empty slot or no player.
TEST_F(ActorQueriesTest, SlotForwardersReachTheirModulesAndSkipEmptySlots) {
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? 3 : -1; };
  // The record exists for player 1 while the actor exists for player 0, so the checks show which
  // readers need which.
  services_->battlePlayerRecord = [](int32_t player, ActorBattlePlayerRecord* out) {
    if (player != 1) return false;
    out->mountWord = 17;
    return true;
  };
  ScriptedActor* actor = Put(3, 20);
  actor->position.surfaceId = 6;
  actor->status.awakeCount = 4;
  actor->model.headAngles = hxgl::S_VECTOR4{0.5f, 1.0f, 0.0f, 0.0f};

  SetActorPositionParam(3, 250.0f);
  SetActorPositionParam(5, 1.0f);
  EXPECT_EQ(actor->position.groundHeights, std::vector<float>{250.0f});
  EXPECT_EQ(GetPlayerGroundSurfaceId(0), 6);
  // Each reader has a none value of its own: -1 for the surface, null for the matrix and 0 for the
  // count.
  EXPECT_EQ(GetPlayerGroundSurfaceId(1), -1);
  EXPECT_EQ(GetPlayerShadowMatrix(0), &actor->model.shadow);
  EXPECT_EQ(GetPlayerShadowMatrix(1), nullptr);
  EXPECT_EQ(GetPlayerAwakeCount(0), 4);
  EXPECT_EQ(GetPlayerAwakeCount(1), 0);
  LockActorMotionRoot(3);
  LockActorMotionRoot(1803);
  EXPECT_EQ(actor->motion.rootLocks, std::vector<bool>{true});
  hxgl::S_VECTOR4 angles{9.0f, 9.0f, 9.0f, 9.0f};
  EXPECT_FALSE(GetActorHeadAngles(5, &angles));
  EXPECT_EQ(angles.x, 9.0f);
  EXPECT_TRUE(GetActorHeadAngles(3, &angles));
  EXPECT_EQ(angles.y, 1.0f);
  SetActorInputWord(3, 0x4000008u);
  actor->status.SetFlags(0x100u, 0);  // bit 8: no input
  // The actor is live, but bit 8 of its status blocks this word. The list below therefore holds
  // the first word alone.
  SetActorInputWord(3, 0x1u);
  SetActorInputWord(-2, 0x1u);
  EXPECT_EQ(actor->input.words, std::vector<uint64_t>{0x4000008u});
  // Player 1 has no actor here. The mount word comes from the player's record and does not need
  // one.
  EXPECT_EQ(GetPlayerRecordMountWord(1), 17);
  EXPECT_EQ(GetPlayerRecordMountWord(0), 0);
  EXPECT_EQ(GetPlayerRecordMountWord(2), 0);
}

// The camera framing of a player's action: each of the three slots is
// reached separately, and without an actor or a framing nothing is written.
TEST_F(ActorQueriesTest, PlayerFramingReadsTheActionsThreeFramingSlots) {
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? 3 : -1; };
  ScriptedActor* actor = Put(3, 20);
  hxgl::S_VECTOR4 first{9.0f, 9.0f, 9.0f, 9.0f};
  hxgl::S_VECTOR4 second = first;
  float hint = 9.0f;
  // The actor is there but has no framing yet. This is refused in the same way as a player without
  // an actor.
  EXPECT_FALSE(GetPlayerFramingPoints(0, &first, &second));
  EXPECT_FALSE(GetPlayerFramingDistanceHint(0, &hint));
  EXPECT_EQ(first.x, 9.0f);
  EXPECT_EQ(hint, 9.0f);
  actor->action.framing = true;
  actor->action.framingPoints[0] = hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f};
  actor->action.framingPoints[1] = hxgl::S_VECTOR4{4.0f, 5.0f, 6.0f, 1.0f};
  actor->action.framingHints[0] = 700.0f;
  actor->action.framingHints[1] = 900.0f;
  ASSERT_TRUE(GetPlayerFramingPoints(0, &first, &second));
  EXPECT_EQ(first.y, 2.0f);
  EXPECT_EQ(second.z, 6.0f);
  ASSERT_TRUE(GetPlayerFramingDistanceHint(0, &hint));
  // The two hints differ, 700 and 900, so a reader that took the other one's slot would be
  // noticed.
  EXPECT_EQ(hint, 700.0f);
  ASSERT_TRUE(GetPlayerFramingDistanceHintB(0, &hint));
  EXPECT_EQ(hint, 900.0f);
  hint = 9.0f;
  EXPECT_FALSE(GetPlayerFramingDistanceHint(1, &hint));
  EXPECT_FALSE(GetPlayerFramingDistanceHintB(1, &hint));
  EXPECT_FALSE(GetPlayerFramingPoints(1, &first, &second));
  // Framing is on for this player, so the refusal is due to the null pointer.
  EXPECT_FALSE(GetPlayerFramingDistanceHint(0, nullptr));
  EXPECT_EQ(hint, 9.0f);
}

// Records that keep an actor by handle: linked while the handle lives,
// emptied to (-1, none), and 16-bit indices below 300 checked by it.
TEST_F(ActorQueriesTest, ActorLinksFollowTheirHandles) {
  ScriptedActor* actor = Put(40, 20);
  // The link starts with leftover values, so the failed attempt below is seen to empty it.
  ActorLink link{123u, nullptr};
  EXPECT_FALSE(LinkActorIndex(41, &link));
  EXPECT_EQ(link.handle, kNoActorHandle);
  EXPECT_EQ(link.actor, nullptr);
  ASSERT_TRUE(LinkActorIndex(40, &link));
  EXPECT_EQ(GetLinkedActor(&link), actor);
  EXPECT_EQ(CheckedLinkIndex(40, &link), 40);
  // Indices from 300 on pass through unchecked, so the link may be null for them.
  EXPECT_EQ(CheckedLinkIndex(300, nullptr), 300);
  EXPECT_EQ(CheckedLinkIndex(-1, &link), -1);
  // The slot's generation moves on: the record no longer names the actor.
  manager_->generations[40] = static_cast<uint8_t>(manager_->generations[40] + 1);
  // The slot still holds the same actor. The handle was made for the earlier generation, and that
  // alone breaks the link.
  EXPECT_EQ(GetLinkedActor(&link), nullptr);
  EXPECT_EQ(CheckedLinkIndex(40, &link), -1);
  ClearActorLink(&link);
  EXPECT_EQ(link.handle, kNoActorHandle);
  EXPECT_EQ(GetLinkedActor(&link), nullptr);
  EXPECT_EQ(GetLinkedActor(nullptr), nullptr);
}

// The action's second and third starts, a player's collision correction,
// the effect at an actor's middle and the visibility of that middle.
TEST_F(ActorQueriesTest, MiddlePointsStartsAndVisibilityReadTheActor) {
  // These are static because the service functions capture nothing. They keep their values between
  // runs, so the list is cleared here and the switch is put back at the end.
  static std::vector<std::pair<int32_t, hxgl::S_VECTOR4>> s_spawns;
  static bool s_outside = false;
  s_spawns.clear();
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? 3 : -1; };
  services_->spawnActorEffectDirected = [](int32_t entry, const hxgl::S_VECTOR4* point, CActDataBase*) {
    s_spawns.emplace_back(entry, *point);
  };
  services_->viewFrustumPlanes = [](int32_t, hxgl::S_VECTOR4 planes[6]) {
    // One plane y <= 100 (n.p + d <= 0 inside); the others always pass.
    planes[0] = hxgl::S_VECTOR4{0.0f, 1.0f, 0.0f, s_outside ? -100.0f : -1e9f};
    // With no normal and a distance of -1 the sum is -1 for any point, so these five planes do not
    // exclude anything.
    for (int32_t i = 1; i < 6; ++i) planes[i] = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, -1.0f};
    return true;
  };
  ScriptedActor* actor = Put(3, 20, 10.0f, 20.0f);
  actor->position.Position.y = 50.0f;
  actor->position.CollisionCorrection = hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 0.0f};
  StartActorActionB(3);
  StartActorActionC(3);
  StartActorActionB(4);
  // The two starts are logged as 2 and 3. The call on the empty slot 4 leaves no entry.
  EXPECT_EQ(actor->action.starts, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(GetPlayerCollisionCorrection(0), &actor->position.CollisionCorrection);
  EXPECT_EQ(GetPlayerCollisionCorrection(1), ActorZeroPoint());

  SpawnActorEffectAtMiddle(3, 31);  // body height 10: middle at 55
  SpawnActorEffectAtMiddle(9, 31);
  ASSERT_EQ(s_spawns.size(), 1u);
  EXPECT_EQ(s_spawns[0].first, 31);
  // The middle is the actor's height plus half its body height: 50 + 10 / 2 = 55.
  EXPECT_EQ(s_spawns[0].second.y, 55.0f);
  EXPECT_EQ(s_spawns[0].second.x, 10.0f);

  ActorSystemGlobals& globals = GetActorSystemGlobals();
  // The globals are shared with other tests, so both values are saved here and written back at the
  // end.
  const uint8_t savedView = globals.viewActive[0].load();
  const uint32_t savedFlags = globals.frameFlags.load();
  globals.frameFlags = 0;
  globals.viewActive[0] = 0;
  EXPECT_FALSE(IsActorVisible(3)) << "no view: nothing is seen";
  globals.viewActive[0] = 1;
  EXPECT_TRUE(IsActorVisible(3));
  EXPECT_FALSE(IsActorVisible(9));
  // The plane moves to y = 100 while the actor stays where it is. Its middle at 55 is still
  // inside, so it remains visible.
  s_outside = true;  // 55 is inside y <= 100
  EXPECT_TRUE(IsActorVisible(3));
  actor->position.Position.y = 120.0f;  // middle 125: outside
  EXPECT_FALSE(IsActorVisible(3));
  s_outside = false;
  globals.viewActive[0] = savedView;
  globals.frameFlags = savedFlags;
}

// Opposing player 0: the excluded kinds (talkers, gallery, vehicles 46,
// plain and talk actors, clones, two dropped weapons, arms and the status
// kind sets) never do; the others by player 0's hostility test.
TEST_F(ActorQueriesTest, OpposingThePlayerExcludesKindsThenAsksHostility) {
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? 3 : -1; };
  // Hostile means that player 0's actor is the attacker, the target is on side 1 and the test is
  // not inverted. A swapped pair or an inverted call would turn the true cases false.
  services_->isTargetHostile = [](CActDataBase* attacker, CActDataBase* target, bool invert) {
    return !invert && attacker->GetStatus()->index == 3 && target->GetStatus()->GetSide() == 1;
  };
  Put(3, 5);
  struct Case {
    // Most cases are on side 1, where the hostility test says yes, so a false there comes from the
    // kind. The cases on side 0 show an allowed kind refused by the hostility test.
    int32_t kind;
    int32_t side;
    bool opposes;
  } const cases[] = {
      {20, 1, true},  {20, 0, false}, {26, 1, true},  {110, 1, true}, {122, 1, true},  {0, 1, true},
      {32, 1, false}, {42, 1, false}, {43, 1, false}, {44, 1, false}, {46, 1, false},  {47, 1, true},
      {49, 1, false}, {66, 1, false}, {86, 1, false}, {125, 1, false}, {126, 1, false},
      // Officers and soldiers whose models are built from parts still
      // fight the player.
      {21, 1, true},  {9, 1, true},   {13, 1, true},  {19, 1, true},  {13, 0, false},
  };
  for (const Case& c : cases) {
    // The slot is emptied first, so each case starts with a fresh actor of its kind in slot 10.
    manager_->actors[10] = nullptr;
    ScriptedActor* actor = Put(10, c.kind);
    actor->status.side = c.side;
    EXPECT_EQ(IsActorOpposingPlayer(actor), c.opposes) << c.kind << " " << c.side;
  }
  EXPECT_FALSE(IsActorOpposingPlayer(nullptr));
  services_->playerActorIndex = [](int32_t) { return -1; };
  ScriptedActor* enemy = Put(11, 20);
  enemy->status.side = 1;
  // Kind and side would both allow it, but without an actor for player 0 there is nobody to
  // oppose.
  EXPECT_FALSE(IsActorOpposingPlayer(enemy));
}

// A shot row's aim point: the offsets are unsigned steps of 50 from the
// actor's own position, x and z turned by its yaw and y not.
TEST_F(ActorQueriesTest, RowAimPointTurnsItsGroundOffsetsByTheYaw) {
  // At yaw 0 the offsets 2, 3 and 4 are 100, 150 and 200 units, added to (100, 10, -40). A quarter
  // turn sends the 200 along +x and the 100 along -z, which gives 300 and -140. The height is 160
  // both times.
  struct Case {
    float yaw;
    uint8_t x, y, z;
    float outX, outY, outZ;
  } const cases[] = {
      {0.0f, 2, 3, 4, 200.0f, 160.0f, 160.0f},
      {hxgl::kHalfPi, 2, 3, 4, 300.0f, 160.0f, -140.0f},
      {hxgl::kPi, 0, 0, 1, 100.0f, 10.0f, -90.0f},
      {0.0f, 255, 255, 0, 12850.0f, 12760.0f, -40.0f},  // unsigned: 255 is 12,750 out
  };
  ScriptedActor* archer = Put(5, 20, 100.0f, -40.0f);
  archer->position.Position.y = 10.0f;
  std::vector<uint8_t> row(160, 0);
  for (const Case& c : cases) {
    archer->position.Rotation.y = c.yaw;
    // The three offsets are the bytes 117, 118 and 119 of the row. The rest stays 0 and does not
    // affect the result.
    row[117] = c.x;
    row[118] = c.y;
    row[119] = c.z;
    hxgl::S_VECTOR4 out{};
    // On success the call returns the pointer it was given, so it can be used inside an
    // expression. If any of the three pointers is null, it returns null and writes nothing.
    ASSERT_EQ(GetRowAimPoint(&out, archer, row.data()), &out) << c.yaw;
    EXPECT_NEAR(out.x, c.outX, 1e-3f) << c.yaw;
    EXPECT_NEAR(out.y, c.outY, 1e-3f) << c.yaw;
    EXPECT_NEAR(out.z, c.outZ, 1e-3f) << c.yaw;
    EXPECT_EQ(out.w, 1.0f);
  }
  hxgl::S_VECTOR4 untouched{7.0f, 7.0f, 7.0f, 7.0f};
  EXPECT_EQ(GetRowAimPoint(&untouched, nullptr, row.data()), nullptr);
  EXPECT_EQ(GetRowAimPoint(&untouched, archer, nullptr), nullptr);
  EXPECT_EQ(GetRowAimPoint(nullptr, archer, row.data()), nullptr);
  EXPECT_EQ(untouched.x, 7.0f);
}

}  // namespace
