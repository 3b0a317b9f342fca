/*
 * Exercises the timed states linked to an actor's action: how they are created from a shared block
 * pool, linked and counted, extended or replaced, read back and released. A state passes from the
 * pool through its init call into the action's list and per-kind counter, and returns to the pool
 * when released, so many tests compare the number of free blocks with a starting value. The giver
 * functions do that whole path themselves and decide by kind whether to reuse a linked state, add
 * another or refuse. The last two tests cover kind 42 marks, which are keyed by the attacker's
 * index and capped across holders, and whose removal waits while a parallel pass runs.
 */
#include "game/actor/action/mot_node_added_states.h"

#include <gtest/gtest.h>

#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_services.h"
#include "game/actor/action/action_skill_values.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_mark_drops.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/item_record.h"
#include "game/data/state/weapon_skill_record.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// Gives each test one placed actor with a set-up action and an empty state list, so that expected
// kinds and counts can be written as absolute values.
class MotNodeAddedStatesTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    actor_ = Place(5, 10);
    ASSERT_NE(actor_, nullptr);
    action_ = &actor_->action;
    action_->Setup();
    // Taken before any state is created: a later count of free_ - n means that n blocks are still
    // held, and free_ itself means that every block came back.
    free_ = FreeAddStateBlocks();
  }

  // The kinds of the linked states, in list order.
  std::vector<int32_t> Kinds() const {
    // Walks the chain from its head, so the result also pins the link order and shows duplicates,
    // which a lookup by kind would hide.
    std::vector<int32_t> kinds;
    for (CActAddStateBase* s = action_->actionRequest.addedStates; s != nullptr; s = s->next) kinds.push_back(s->kind);
    return kinds;
  }

  ActionTestActor* actor_ = nullptr;
  CActModuleActionMotNode* action_ = nullptr;
  int32_t free_ = 0;
};

TEST_F(MotNodeAddedStatesTest, CountedKindsCountEveryLinkAndOtherKindsOnlyPresence) {
  CActAddStateBase* first = CreateAddedState(42, manager_);
  CActAddStateBase* second = CreateAddedState(42, manager_);
  CActAddStateBase* other = CreateAddedState(38, manager_);
  first->InitTimedInt(42, 600.0f, 1);
  second->InitTimedInt(42, 600.0f, 2);
  other->InitTimedPlain(38, 60.0f);
  // This call links the state as well as counting it. The order here is first, other, second,
  // which is why the list reads 42, 38, 42 although both 42s were created first.
  CountAddStateKind(action_, first);
  CountAddStateKind(action_, other);
  CountAddStateKind(action_, second);
  EXPECT_EQ(action_->addedStateCount[42], 2);
  EXPECT_EQ(action_->addedStateCount[38], 1);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{42, 38, 42})) << "appended at the tail";
  EXPECT_EQ(FindAddState(action_, 42), first);
  UnlinkAddState(action_, first);
  EXPECT_EQ(action_->addedStateCount[42], 1);
  UnlinkAddState(action_, first);
  EXPECT_EQ(action_->addedStateCount[42], 1) << "an absent state changes nothing";
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{38, 42}));
  // Unlinking does not give the block back. The unlinked state is out of reach of
  // ReleaseAllAddStates, so it has to be released by itself for the pool to return to free_.
  ReleaseAddState(first, manager_);
  ReleaseAllAddStates(action_);
  EXPECT_EQ(FreeAddStateBlocks(), free_);
  EXPECT_FALSE(HasAddState(action_, 42));
}

TEST_F(MotNodeAddedStatesTest, TheKind42SlotsAnswerByKey) {
  EXPECT_EQ(action_->CountAddedStates(7), 0);
  EXPECT_EQ(action_->GetAddedStateTime(7), 0.0f) << "none linked";
  // The middle entry has another key and the shortest time, so an answer that ignored the key
  // would give 3 states and 100 instead of 2 and 200.
  for (const auto& [key, time] : {std::pair{7, 300.0f}, {9, 100.0f}, {7, 200.0f}}) {
    CActAddStateBase* state = CreateAddedState(42, manager_);
    state->InitTimedInt(42, time, key);
    CountAddStateKind(action_, state);
  }
  GiveKind40(action_);
  EXPECT_EQ(action_->CountAddedStates(7), 2);
  EXPECT_FLOAT_EQ(action_->GetAddedStateTime(7), 200.0f);
  // The two misses differ: with no kind 42 state linked the time is 0, but with some linked under
  // other keys it is 10000. A caller can't take 0 as the general sign for a missing key.
  EXPECT_FLOAT_EQ(action_->GetAddedStateTime(8), 10000.0f) << "linked, but none has the key";
  // Drops both key 7 states and hands their blocks back. The key 9 state and the unrelated kind 40
  // stay, which accounts for the two blocks still taken.
  action_->ProcessAddedStates(7);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{42, 40}));
  EXPECT_EQ(action_->addedStateCount[42], 1);
  EXPECT_EQ(FreeAddStateBlocks(), free_ - 2);
}

TEST_F(MotNodeAddedStatesTest, AilmentsReuseTheirStateAndDropTheStatesTheyReplace) {
  ApplyAilment(action_, 9, 1);
  CActAddStateBase* nine = FindAddState(action_, 9);
  ASSERT_NE(nine, nullptr);
  EXPECT_FLOAT_EQ(nine->GetRemaining(), 90.0f);
  EXPECT_EQ(nine->GetValueInt(), 1);
  ApplyAilment(action_, 8, 0);
  EXPECT_FALSE(HasAddState(action_, 9)) << "kind 8 drops kind 9";
  EXPECT_FLOAT_EQ(FindAddState(action_, 8)->GetRemaining(), 55.0f);
  // Kinds 10 and 11 treat a second application differently: 3 then 4 gives 7 for kind 10, while 2
  // then 5 gives 5 for kind 11. Both keep a single linked state.
  ApplyAilment(action_, 10, 3);
  ApplyAilment(action_, 10, 4);
  EXPECT_EQ(FindAddState(action_, 10)->GetValueInt(), 7) << "levels of kind 10 add up";
  ApplyAilment(action_, 11, 2);
  ApplyAilment(action_, 11, 5);
  EXPECT_EQ(FindAddState(action_, 11)->GetValueInt(), 5);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{8, 10, 11}));
  ApplyAilment(action_, 12, 1);
  EXPECT_EQ(FreeAddStateBlocks(), free_ - 3) << "kind 12 is no ailment: nothing taken";

  // Started by hand so that ending kind 8 has something to stop. The end call must also leave bit
  // 0x80 set in the flag word, and it returns false once no such state is linked.
  action_->rateControllerList[4]->Start(9.0f, 0.5f, nullptr);
  EXPECT_TRUE(EndAddStateKind(action_, 8));
  EXPECT_FALSE(action_->rateControllerList[4]->IsActive());
  EXPECT_NE(action_->flagWord & 0x80, 0);
  EXPECT_FALSE(EndAddStateKind(action_, 8));
}

TEST_F(MotNodeAddedStatesTest, AccessorsReadTheFirstStateOfAKindAndZeroWithoutOne) {
  EXPECT_EQ(GetAddedState10Value(action_), 0);
  EXPECT_EQ(GetAddedStateFloat(action_, 52), 0.0f);
  ExtendAddedState27(action_, 30.0f);  // none: nothing happens
  ApplyAilment(action_, 10, 3);
  EXPECT_EQ(GetAddedState10Value(action_), 3);
  // The float is stored as one plus a percentage: 50 becomes 1 + 50 / 100 = 1.5.
  GiveTimedKind(action_, 52, 100.0f, 50.0f);
  EXPECT_FLOAT_EQ(GetAddedStateFloat(action_, 52), 1.5f);
  CActAddStateBase* state = CreateAddedState(27, manager_);
  ASSERT_NE(state, nullptr);
  state->InitTimedPlain(27, 40.0f);
  CountAddStateKind(action_, state);
  // The argument is added to the remaining time, unlike the givers that only raise it: 40 + 25 =
  // 65, then 65 - 15 = 50.
  ExtendAddedState27(action_, 25.0f);
  EXPECT_FLOAT_EQ(state->GetRemaining(), 65.0f);
  ExtendAddedState27(action_, -15.0f);
  EXPECT_FLOAT_EQ(state->GetRemaining(), 50.0f) << "a negative x shortens the time";
  ReleaseAllAddStates(action_);
  EXPECT_EQ(FreeAddStateBlocks(), free_);
}

TEST_F(MotNodeAddedStatesTest, Kind7PulsesByTheWeaponSkillValueAndEndsKind9) {
  ASSERT_TRUE(AllocateWeaponSkillTable());
  // Sets the base of the pulse period, so it has to be written before kind 7 is applied.
  GetWeaponSkillRecord(GetWeaponSkillTable(), 9)->words[0] = 6;
  ApplyAilment(action_, 9, 0);
  ApplyAilment(action_, 7, 3);
  auto* seven = dynamic_cast<CActAddStateInterval*>(FindAddState(action_, 7));
  ASSERT_NE(seven, nullptr);
  EXPECT_FLOAT_EQ(seven->period, 42.0f) << "6 x (10 - 3)";
  EXPECT_FALSE(HasAddState(action_, 9));
  // At level 10 the formula would give 6 x 0 = 0, yet the period stays at 6, as with a factor of
  // 1. The old pointer is read again because the linked state is reused.
  ApplyAilment(action_, 7, 10);
  EXPECT_FLOAT_EQ(seven->period, 6.0f);
  ApplyAilment(action_, 8, 0);
  EXPECT_FALSE(HasAddState(action_, 7)) << "kind 8 ends kind 7";
  ReleaseWeaponSkillTable();
}

TEST_F(MotNodeAddedStatesTest, AddStatesExtendALinkedStateAndTakeOnlyTheirKinds) {
  actor_->status.moveSpeed = 2.0f;
  ApplyAddState(action_, 2, 100.0f);
  EXPECT_FLOAT_EQ(FindAddState(action_, 2)->GetValue(), 4.0f) << "(2 + 6) / 2";
  ApplyAddState(action_, 1, 50.0f);
  EXPECT_FLOAT_EQ(FindAddState(action_, 1)->GetValue(), 2.0f);
  FindAddState(action_, 1)->Step(5.0f);
  float value = 0.0f;
  float elapsed = 0.0f;
  float total = 0.0f;
  ASSERT_TRUE(GetAddStateTimes(action_, 1, &value, &elapsed, &total));
  EXPECT_FLOAT_EQ(value, 2.0f);
  EXPECT_FLOAT_EQ(elapsed, 5.0f);
  EXPECT_FLOAT_EQ(total, 50.0f);
  EXPECT_FALSE(GetAddStateTimes(action_, 0, &value, &elapsed, &total)) << "none linked";
  // After the step 45 of the 50 are left. Applying 80 sets the remaining time to 80 and does not
  // add up to 125.
  ApplyAddState(action_, 1, 80.0f);
  EXPECT_FLOAT_EQ(FindAddState(action_, 1)->GetRemaining(), 80.0f);
  // Of these three only kind 45 is accepted here; 3 and 48 leave the list as it was.
  ApplyAddState(action_, 45, 30.0f);
  ApplyAddState(action_, 3, 30.0f);
  ApplyAddState(action_, 48, 30.0f);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{2, 1, 45}));
  EXPECT_FALSE(GetAddStateTimes(action_, 45, &value, &elapsed, &total)) << "only kinds 0-2 answer";

  ApplyAddStateHigh(action_, 52, 20.0f, 1.5f);
  ApplyAddStateHigh(action_, 54, 40.0f, 9.0f);
  ApplyAddStateHigh(action_, 48, 40.0f);
  // A shorter time never cuts a linked state: 20 remain although 10 is asked for.
  ApplyAddStateHigh(action_, 52, 10.0f);
  EXPECT_FLOAT_EQ(FindAddState(action_, 52)->GetRemaining(), 20.0f);
  auto* poison = dynamic_cast<CActAddStateTLInterval*>(FindAddState(action_, 54));
  ASSERT_NE(poison, nullptr);
  EXPECT_FLOAT_EQ(poison->period, 30.0f);
  ApplyIntervalPoison(action_, 10.0f, 90.0f);
  EXPECT_FLOAT_EQ(poison->GetRemaining(), 90.0f) << "a linked poison is extended";
  // The five blocks are kinds 2, 1, 45, 52 and 54; the refused kinds and the repeated calls took
  // none.
  EXPECT_EQ(FreeAddStateBlocks(), free_ - 5);
}

TEST_F(MotNodeAddedStatesTest, PoisonAndBurnScaleTheirPulseValue) {
  ApplyIntervalPoison(action_, 10.0f, 60.0f);
  CActAddStateBase* poison = FindAddState(action_, 54);
  ASSERT_NE(poison, nullptr);
  EXPECT_FLOAT_EQ(poison->ValueFloat(), 50.0f);
  // Makes strength depend on the unit number, so the burn shows whose strength it used: the source
  // at index 4 has 400, and 50 percent of that is the 200 expected below.
  services_->unitStatusRecord = [](int32_t unit, ActorUnitStatusRecord* out) {
    out->maxStrength = static_cast<float>(unit) * 100.0f;
    return true;
  };
  ActionTestActor* source = Place(5, 4);
  ApplyIntervalBurn(action_, source, 50.0f, 60.0f);
  EXPECT_FLOAT_EQ(FindAddState(action_, 53)->ValueFloat(), 200.0f);
  // The stub would answer 15000 for unit 150, so the 0 shows that this number is turned away
  // before the service is asked.
  EXPECT_FLOAT_EQ(GetUnitMaxStrength(150), 0.0f);
}

TEST_F(MotNodeAddedStatesTest, ItemEffectsBecomeTimedStatesScaledByThePlayersItemBonus) {
  ASSERT_TRUE(AllocateItemTable());
  ASSERT_TRUE(AllocateEquipItemTable());
  ItemRecord* item = GetItemRecord(GetItemTable(), 20);
  item->effectKind = 15;
  // The amount becomes time at 60 per unit: 10 gives the 600 expected for kind 44.
  item->amount = 10;
  GetItemRecord(GetItemTable(), 21)->effectKind = 9;
  GetTable128Entry(GetEquipItemTable(), 19)->valueA = 150;
  // By actor index through the actor core, as the action code applies items.
  InstallActorActionServices(&*services_);
  ApplyItemToActor(10, 20);
  EXPECT_FLOAT_EQ(FindAddState(action_, 44)->GetRemaining(), 600.0f);
  ApplyItemToActor(10, 21);
  ApplyItemToActor(10, 83);
  ApplyItemToActor(11, 20);  // no actor there
  EXPECT_EQ(FreeAddStateBlocks(), free_ - 1) << "types outside the table and missing actors apply nothing";

  // Removes the 600 state first, so that the 900 below comes from a newly made state and not from
  // an extended one.
  ReleaseAllAddStates(action_);
  actor_->status.SetFlags(0x2, 0);
  // Only slot 1 holds skill 19, whose table entry carries the 150, and only at position 4, so the
  // scan has to go past the first entries. Slot 0 holds nothing but skill 3 and keeps the rate of
  // 1.
  services_->playerEquippedSkills = [](int32_t slot, int32_t out[6]) {
    for (int i = 0; i < 6; ++i) out[i] = slot == 1 && i == 4 ? 19 : 3;
    return true;
  };
  ApplyItemEffectState(actor_, action_, 20);
  EXPECT_FLOAT_EQ(FindAddState(action_, 44)->GetRemaining(), 900.0f) << "600 x 0.01 x 150";
  EXPECT_FLOAT_EQ(GetItemBonusRate(0), 1.0f);
  ReleaseEquipItemTable();
  ReleaseItemTable();
}

TEST_F(MotNodeAddedStatesTest, FixedKindGiversReuseOrAddAsTheirKindSays) {
  GiveKind38(action_);
  // Leaves 10 of the 60, so the second give shows a refill to 60 and not a sum of 70.
  FindAddState(action_, 38)->Step(50.0f);
  GiveKind38(action_);
  EXPECT_FLOAT_EQ(FindAddState(action_, 38)->GetRemaining(), 60.0f);
  GiveKind36(action_);
  GiveKind36(action_);
  GiveKind33(action_);
  GiveKind33(action_);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{38, 36, 36, 33, 33}));
  EXPECT_FLOAT_EQ(FindAddState(action_, 36)->GetValue(), 1.3f);
  GiveTimedKind(action_, 52, 30.0f, 25.0f);
  // The repeat raises the time from 30 to 60 but keeps the first value: 1.25 stays, and 99 is
  // ignored.
  GiveTimedKind(action_, 52, 60.0f, 99.0f);
  EXPECT_FLOAT_EQ(FindAddState(action_, 52)->GetValue(), 1.25f);
  EXPECT_FLOAT_EQ(FindAddState(action_, 52)->GetRemaining(), 60.0f);
  // Kind 57 is accepted but does not store the value, while kind 53 below is refused outright.
  GiveTimedKind(action_, 57, 30.0f, 25.0f);
  EXPECT_FLOAT_EQ(FindAddState(action_, 57)->GetValue(), 0.0f);
  GiveTimedKind(action_, 53, 30.0f, 25.0f);
  EXPECT_FALSE(HasAddState(action_, 53));
}

TEST_F(MotNodeAddedStatesTest, GiversGiveNothingFromAnEmptyPool) {
  // Holds every block of the pool so that each giver meets a failed creation. These states are
  // never linked, so the test must release them itself at the end.
  std::vector<CActAddStateBase*> taken;
  while (CActAddStateBase* state = CreateAddedState(0, manager_)) taken.push_back(state);
  GiveKind36(action_);
  GiveKind40(action_);
  GiveKind33(action_);
  GiveKind38(action_);
  GiveTimedKind(action_, 55, 10.0f, 0.0f);
  ApplyAilment(action_, 9, 1);
  ApplyAddState(action_, 0, 10.0f);
  EXPECT_EQ(action_->actionRequest.addedStates, nullptr);
  // The counters are checked besides the list, since a giver that counted before testing its new
  // state would leave a count with nothing linked.
  for (uint8_t count : action_->addedStateCount) ASSERT_EQ(count, 0);
  for (CActAddStateBase* state : taken) ReleaseAddState(state, manager_);
}

TEST_F(MotNodeAddedStatesTest, MarksOfOnePlayerAreCappedAtTenDroppingTheOneEndingFirst) {
  ActionTestActor* player = Place(0, 0);
  player->status.SetFlags(0x1, 0);
  ActionTestActor* computer = Place(6, 1);
  // A computer-side attacker gives no mark.
  GiveMarkedByAttacker(action_, 1, false);
  EXPECT_FALSE(HasAddState(action_, 42));
  (void)computer;

  std::vector<ActionTestActor*> victims;
  // Each round steps all marks held so far, so victim 0 is always the most worn: when the eleventh
  // is given, its mark has run 10 and victim 9's only 1. That fixes which mark the cap removes.
  for (int32_t i = 0; i < 11; ++i) {
    ActionTestActor* victim = i == 0 ? actor_ : Place(5, 20 + i);
    ASSERT_NE(victim, nullptr);
    victims.push_back(victim);
    GiveMarkedByAttacker(&victim->action, 0, false);
    // The marks given earlier run out first.
    for (ActionTestActor* earlier : victims) {
      if (CActAddStateBase* mark = FindAddState(&earlier->action, 42)) mark->Step(1.0f);
    }
  }
  EXPECT_FALSE(HasAddState(&victims[0]->action, 42)) << "the mark closest to its end was dropped";
  for (size_t i = 1; i < victims.size(); ++i) EXPECT_TRUE(HasAddState(&victims[i]->action, 42)) << i;
  GiveMarkedByAttacker(&victims[1]->action, 0, false);
  EXPECT_EQ(victims[1]->action.CountAddedStates(0), 1) << "without force a held mark is not doubled";
  // Forced: a second mark makes eleven; the actor whose mark ends first is
  // this one, and it drops every mark of the attacker it holds.
  GiveMarkedByAttacker(&victims[1]->action, 0, true);
  EXPECT_EQ(victims[1]->action.CountAddedStates(0), 0);
  // After the removal only nine marks are left, and the next oldest holder must not lose its own
  // as well.
  EXPECT_TRUE(HasAddState(&victims[2]->action, 42));
}

TEST_F(MotNodeAddedStatesTest, OtherActorsDropMarksOnlyAfterTheActionPassJoins) {
  // actor_ is a player whose marks two other actors hold.
  actor_->status.SetFlags(0x1, 0);
  // Marks are keyed by the attacker's actor index, so this number serves both for giving them and
  // for counting them on a holder.
  const int32_t attacker = actor_->status.index;
  ActionTestActor* holder = Place(5, 40);
  ASSERT_NE(holder, nullptr);
  GiveMarkedByAttacker(&holder->action, attacker, false);
  ASSERT_EQ(holder->action.CountAddedStates(attacker), 1);

  // Inside the pass, leaving the group only records the request in the
  // actor's lane: the holder's list is its own lane's to change.
  manager_->passRunning = 1;
  actor_->status.passLane = 3;
  ReleaseFromGroupList(action_);
  EXPECT_EQ(holder->action.CountAddedStates(attacker), 1);
  EXPECT_EQ(manager_->markDrops.groupCount[3], 1);
  ReleaseFromGroupList(action_);
  EXPECT_EQ(manager_->markDrops.groupCount[3], 1) << "a repeated release is recorded once";
  // The pass flag is cleared before the recorded drops are served, since holders' lists may be
  // changed only once no lane is running.
  manager_->passRunning = 0;
  FinishMarkDrops(manager_);
  // Must be back at zero for the next part too: a leftover mark would count toward the cap, which
  // would then be reached one holder early.
  EXPECT_EQ(holder->action.CountAddedStates(attacker), 0);
  EXPECT_EQ(manager_->markDrops.groupCount[3], 0);

  // The cap of eleven marks waits for the join the same way.
  std::vector<ActionTestActor*> holders;
  for (int32_t i = 0; i < 11; ++i) {
    ActionTestActor* victim = Place(5, 50 + i);
    ASSERT_NE(victim, nullptr);
    holders.push_back(victim);
    // Only the eleventh mark is given inside the pass. The first ten just fill the cap, so the
    // single drop that has to wait is the one this give causes.
    if (i == 10) {
      manager_->passRunning = 1;
      victim->status.passLane = 1;
    }
    GiveMarkedByAttacker(&victim->action, attacker, false);
    for (ActionTestActor* earlier : holders) {
      if (CActAddStateBase* mark = FindAddState(&earlier->action, 42)) mark->Step(1.0f);
    }
  }
  // All eleven still hold a mark here, so the cap can be exceeded for a while until the pass has
  // ended.
  for (ActionTestActor* victim : holders) EXPECT_TRUE(HasAddState(&victim->action, 42));
  manager_->passRunning = 0;
  FinishMarkDrops(manager_);
  EXPECT_FALSE(HasAddState(&holders[0]->action, 42)) << "the mark closest to its end goes after the join";
  for (size_t i = 1; i < holders.size(); ++i) EXPECT_TRUE(HasAddState(&holders[i]->action, 42)) << i;

  // Outside a pass the release is served at once.
  ReleaseFromGroupList(action_);
  for (ActionTestActor* victim : holders) EXPECT_FALSE(HasAddState(&victim->action, 42));
}

}  // namespace
