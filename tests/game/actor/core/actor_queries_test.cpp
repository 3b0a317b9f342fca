// Index-based actor queries and commands: the one-step angle wrap, the
// none answers of empty slots, the column table, the arms type map, the
// added-state values and the attachment pool's limits.

#include "game/actor/core/actor_queries.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/matrix44.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_manager.h"
#include "tests/game/actor/core/scripted_actor.h"

namespace {

class ActorQueriesTest : public ScriptedActorTest {};

TEST_F(ActorQueriesTest, DirectionIsWrappedOnceAndVehiclesAreResettled) {
  struct Case {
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
  EXPECT_EQ(walker->position.PreviousPosition.z, -4.0f);
  EXPECT_EQ(walker->position.heightClears, 0);
  SetActorDirection(manager_, 4, 1.0f, &at);
  EXPECT_EQ(cart->position.heightClears, 1);
  SetActorDirection(manager_, 9, 1.0f, &at);  // empty slot: nothing
}

TEST_F(ActorQueriesTest, EmptySlotsAnswerNone) {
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
  ASSERT_TRUE(MakeActorHandle(12, &handle));
  EXPECT_EQ(handle & 0xFFFFFFu, 12u);
  ScriptedActor* actor = Put(12, 20, 5.0f, 6.0f);
  EXPECT_EQ(GetActorPosition(12), &actor->position.Position);
}

TEST_F(ActorQueriesTest, ReadinessNeedsCode22NotCode3StockAndVisibility) {
  ScriptedActor* actor = Put(3, 20);
  struct Case {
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
    actor->status.ClearFlags(0xFFFFFFFFu, 0);
    actor->status.SetFlags(c.flags, 0);
    EXPECT_EQ(IsActorCode22Ready(3), c.ready) << c.accepted << " " << c.stock << " " << c.flags;
  }
  // Kinds 49..56 are never asked.
  ScriptedActor* plain = Put(4, 50);
  plain->action.accepted = ~uint64_t{0};
  EXPECT_FALSE(QueryActorActionState(4, 22));
}

int16_t g_queriesEntryType = 0;

TEST_F(ActorQueriesTest, EntryColumnsFollowTheTypeTable) {
  services_->animalEntryType = [](int32_t entry, int16_t* type) {
    if (entry == 279) return false;
    *type = g_queriesEntryType;
    return true;
  };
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
  EXPECT_EQ(enabled(205), 0x7F0u | 0x1FFE000u);
  EXPECT_EQ(enabled(206), 0u);
  EXPECT_EQ(enabled(197), 0u);
  EXPECT_EQ(enabled(218), 0u);
  EXPECT_EQ(enabled(-1), 0u);
  g_queriesEntryType = 210;
  EXPECT_FALSE(IsEntryColumnEnabled(280, 0));
  EXPECT_FALSE(IsEntryColumnEnabled(-1, 0));
  EXPECT_FALSE(IsEntryColumnEnabled(279, 0));  // no such entry
  EXPECT_FALSE(IsEntryColumnEnabled(5, 28));
}

int32_t g_queriesPlayerActor = -1;

TEST_F(ActorQueriesTest, ArmsTypesMapAndThePlayersPartnerIsRead) {
  const int32_t want[] = {0, -1, -1, 1, 2, 3, -1, 2};
  for (int32_t t = 123; t <= 130; ++t) EXPECT_EQ(MapArmsType(t), want[t - 123]) << t;
  EXPECT_EQ(MapArmsType(122), -1);
  EXPECT_EQ(MapArmsType(131), -1);
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? g_queriesPlayerActor : -1; };
  g_queriesPlayerActor = 3;
  ScriptedActor* player = Put(3, 5);
  ScriptedActor* arms = Put(160, 44);
  EXPECT_EQ(GetPlayerArmsPartnerType(0), -1);  // no partner yet
  ASSERT_NE(PlaceTestPair(manager_, player, arms, 6, 0), nullptr);
  arms->status.armsType = 127;
  EXPECT_EQ(GetPlayerArmsPartnerType(0), 2);
  arms->status.armsType = 129;
  EXPECT_EQ(GetPlayerArmsPartnerType(0), -1);
  arms->status.kind = 47;  // not arms
  arms->status.armsType = 123;
  EXPECT_EQ(GetPlayerArmsPartnerType(0), -1);
}

struct QueriesAddedState {
  int32_t kind;
  float duration, value;
};
QueriesAddedState g_queriesAddedState;

TEST_F(ActorQueriesTest, AddedStatesPassTheAmountOrItsPercentRate) {
  services_->startActorAddedState = [](CActModuleActionBase*, int32_t kind, float duration, float value) {
    g_queriesAddedState = QueriesAddedState{kind, duration, value};
  };
  CActModuleActionBase action;
  StartActorAddedState49(&action, 300, -50, true);
  EXPECT_EQ(g_queriesAddedState.kind, 49);
  EXPECT_EQ(g_queriesAddedState.duration, 300.0f);
  EXPECT_EQ(g_queriesAddedState.value, 0.5f);
  StartActorAddedState49(&action, 30, -50, false);
  EXPECT_EQ(g_queriesAddedState.value, -50.0f);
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
  ActorOperationList lists[11] = {};
  for (int32_t i = 0; i < 100; ++i) {
    ASSERT_TRUE(AddActorAttachment(pool, &lists[i / 10], &rotation, static_cast<uint8_t>(i)));
  }
  const ActorOperationEntry* first = lists[0].slots[0];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->operation, 9);
  EXPECT_NEAR(first->value->y, std::sin(0.5f), 1e-5f);  // the builder's fast trig
  EXPECT_NEAR(std::fabs(first->value->w), std::cos(0.5f), 1e-5f);
  EXPECT_EQ(lists[9].slots[9]->argument, 99);
  // The 101st: the pool is full, the slot gets null.
  EXPECT_FALSE(AddActorAttachment(pool, &lists[10], &rotation, 0));
  EXPECT_EQ(lists[10].slots[0], nullptr);
  // A list with ten slots taken is left alone, even with room in the pool.
  ClearActorOperationPool(pool);
  EXPECT_EQ(pool->used, 0);
  EXPECT_EQ(pool->entries[0].value, nullptr);
  EXPECT_EQ(pool->entries[0].operation, 0xFF);
  ActorOperationList full = lists[0];
  EXPECT_FALSE(AddActorAttachment(pool, &full, &rotation, 0));
  EXPECT_EQ(pool->used, 0);
  for (int32_t s = 0; s < kOperationListSlots; ++s) EXPECT_EQ(full.slots[s], lists[0].slots[s]);
}

}  // namespace
