// The action library's answers through the actor services: item effects
// applied and tested by their added-state kind, kinds 49..60 started or
// renewed, the fatal-loss request; actions that keep no added states are
// left alone.

#include "game/actor/action/action_services.h"

#include <gtest/gtest.h>

#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/actor_services.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/item_record.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

class ActionServicesTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    InstallActorActionServices(&*services_);
    actor_ = Place(5, 10);
    ASSERT_NE(actor_, nullptr);
    actor_->action.Setup();
    ASSERT_TRUE(AllocateItemTable());
    ASSERT_TRUE(AllocateEquipItemTable());
  }
  void TearDown() override {
    ReleaseEquipItemTable();
    ReleaseItemTable();
    ActionTest::TearDown();
  }
  ActionTestActor* actor_ = nullptr;
};

TEST_F(ActionServicesTest, ItemEffectsAreActiveWhileTheirKindIsHeld) {
  struct Case {
    int16_t effectKind;
    int32_t addedKind;  // -1: no timed effect
  } const cases[] = {{4, 0}, {5, 1}, {6, 2}, {14, 43}, {18, 47}, {3, -1}, {7, -1}, {19, -1}, {9, -1}};
  const ActorServices& services = GetActorServices();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effectKind);
    ItemRecord* item = GetItemRecord(GetItemTable(), 30);
    item->effectKind = c.effectKind;
    item->amount = 5;
    EXPECT_EQ(ItemEffectAddedStateKind(30), c.addedKind);
    EXPECT_FALSE(services.isItemEffectActive(&actor_->action, 30));
    services.applyItemToActor(actor_, &actor_->action, 30);
    EXPECT_EQ(services.isItemEffectActive(&actor_->action, 30), c.addedKind >= 0);
    if (c.addedKind >= 0) {
      EXPECT_FLOAT_EQ(FindAddState(&actor_->action, c.addedKind)->GetRemaining(), 300.0f);
    }
    ReleaseAllAddStates(&actor_->action);
  }
  EXPECT_EQ(ItemEffectAddedStateKind(-1), -1);
  EXPECT_EQ(ItemEffectAddedStateKind(83), -1);
  EXPECT_FALSE(services.isItemEffectActive(&actor_->action, 83));
  CActModuleActionBase plain;  // keeps no added states
  EXPECT_FALSE(services.isItemEffectActive(&plain, 30));
  services.applyItemToActor(actor_, &plain, 30);
}

// The snapshot's added states: a held state of kind 0..2 gives its triple
// (value, elapsed, total); a saved triple comes back as a pooled timeline
// state that resumes where it stood, appended and counted. Nothing for
// other kinds, no duration, or an action that keeps no added states.
TEST_F(ActionServicesTest, SnapshotAddedStatesSaveTheirTripleAndResume) {
  const ActorServices& services = GetActorServices();
  float triple[3] = {-1.0f, -1.0f, -1.0f};
  EXPECT_FALSE(services.savePlayerAddedState(&actor_->action, 1, triple));
  CActAddStateBase* held = CreateAddedState(1, manager_);
  ASSERT_NE(held, nullptr);
  held->InitFull(1, 1.5f, 200.0f, 300.0f);  // 100 of 300 run
  CountAddStateKind(&actor_->action, held);
  ASSERT_TRUE(services.savePlayerAddedState(&actor_->action, 1, triple));
  EXPECT_FLOAT_EQ(triple[0], 1.5f);
  EXPECT_FLOAT_EQ(triple[1], 100.0f);
  EXPECT_FLOAT_EQ(triple[2], 300.0f);
  EXPECT_FALSE(services.savePlayerAddedState(&actor_->action, 3, triple));
  ReleaseAllAddStates(&actor_->action);

  services.restorePlayerAddedState(&actor_->action, 1, triple);
  CActAddStateBase* restored = FindAddState(&actor_->action, 1);
  ASSERT_NE(restored, nullptr);
  EXPECT_FLOAT_EQ(restored->GetValue(), 1.5f);
  EXPECT_FLOAT_EQ(restored->GetRemaining(), 200.0f);
  EXPECT_EQ(actor_->action.addedStateCount[1], 1);
  float again[3] = {};
  ASSERT_TRUE(services.savePlayerAddedState(&actor_->action, 1, again));
  EXPECT_FLOAT_EQ(again[1], 100.0f);
  EXPECT_FLOAT_EQ(again[2], 300.0f);
  ReleaseAllAddStates(&actor_->action);

  const float none[3] = {2.0f, 0.0f, 0.0f};
  services.restorePlayerAddedState(&actor_->action, 2, none);
  EXPECT_EQ(FindAddState(&actor_->action, 2), nullptr);
  services.restorePlayerAddedState(&actor_->action, 7, triple);
  EXPECT_EQ(FindAddState(&actor_->action, 7), nullptr);
  CActModuleActionBase plain;
  services.restorePlayerAddedState(&plain, 1, triple);
  EXPECT_FALSE(services.savePlayerAddedState(&plain, 1, triple));
}

TEST_F(ActionServicesTest, HighKindsStartOnceAndRenew) {
  const ActorServices& services = GetActorServices();
  services.startActorAddedState(&actor_->action, 49, 120.0f, 1.2f);
  CActAddStateBase* state = FindAddState(&actor_->action, 49);
  ASSERT_NE(state, nullptr);
  EXPECT_FLOAT_EQ(state->GetRemaining(), 120.0f);
  EXPECT_FLOAT_EQ(state->GetValue(), 1.2f);
  // A renewal keeps the longer time and the first value: a longer one
  // lengthens, a shorter one does not cut it back.
  services.startActorAddedState(&actor_->action, 49, 300.0f, 5.0f);
  EXPECT_EQ(FindAddState(&actor_->action, 49), state) << "renewed, not a second state";
  EXPECT_FLOAT_EQ(state->GetRemaining(), 300.0f);
  EXPECT_FLOAT_EQ(state->GetValue(), 1.2f);
  services.startActorAddedState(&actor_->action, 49, 120.0f, 7.0f);
  EXPECT_FLOAT_EQ(state->GetRemaining(), 300.0f);
  EXPECT_FLOAT_EQ(state->GetValue(), 1.2f);
  // Kind 54 takes the interval form: a pulse every 30 frames carrying the
  // value for the whole duration.
  services.startActorAddedState(&actor_->action, 54, 240.0f, 8.0f);
  auto* interval = dynamic_cast<CActAddStateTLInterval*>(FindAddState(&actor_->action, 54));
  ASSERT_NE(interval, nullptr);
  EXPECT_FLOAT_EQ(interval->GetRemaining(), 240.0f);
  EXPECT_FLOAT_EQ(interval->period, 30.0f);
  EXPECT_FLOAT_EQ(interval->GetValue(), 0.0f) << "no pulse yet";
  interval->pulse = 1;
  EXPECT_FLOAT_EQ(interval->GetValue(), 8.0f);
  services.startActorAddedState(&actor_->action, 48, 300.0f, 5.0f);  // below the high kinds
  EXPECT_EQ(FindAddState(&actor_->action, 48), nullptr);
  CActModuleActionBase plain;
  services.startActorAddedState(&plain, 50, 10.0f, 1.0f);
}

TEST_F(ActionServicesTest, AFatalLossLeavesRequestKind14) {
  CActModuleActionMotNode& action = actor_->action;
  action.actionRequest.requestTarget = 77;
  GetActorServices().postFatalDamageRequest(&action);
  EXPECT_EQ(action.actionRequest.requestKind, 14);
  EXPECT_EQ(action.actionRequest.requestDirection, 60.0f);
  EXPECT_EQ(action.actionRequest.requestHeight, 0.0f);
  EXPECT_EQ(action.actionRequest.requestTarget, 0);
  EXPECT_EQ(action.actionRequest.requestObject, nullptr);
  EXPECT_NE(action.actionFlags & kActRequestPending, 0u);
  CActModuleActionBase plain;
  GetActorServices().postFatalDamageRequest(&plain);
  EXPECT_EQ(plain.actionFlags, 0u);
}

}  // namespace
