// The status function objects and the unit template's own members:
// spirit gauge, countdowns, remembered actors, model ids, parameters,
// hold times, target pruning, the neutral instance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include "game/actor/core/actor_manager.h"
#include "game/actor/status/act_func_status_parts_wpn_model.h"
#include "game/actor/status/act_func_status_talk_actor.h"
#include "game/actor/status/act_func_status_wpn_model.h"
#include "game/actor/status/act_module_status_unit_instances.h"
#include "tests/game/actor/status/unit_status_fixture.h"

namespace {

// Exercises the small function objects that each hold one ability of a unit's status, and the unit
// template that is put together from them. The first tests drive the objects alone; later ones go
// through whole instances, whose members forward to the chosen object. An ability that a unit
// lacks is filled by a base object that swallows setters and gives neutral answers, so callers
// need not ask first. Remembered actors are stored as links that are checked against the actor's
// slot when read, and the tests look at both the raw link and the checked answer.
TEST(StatusSpiritTest, AddClampsToTheFloorAndTheFullGauge) {
  struct Case {
    int32_t value;
    float amount;
    bool keepOne;
    int32_t result;
  } const cases[] = {
      {30, -0.5f, false, 0},
      {30, -0.5f, true, 100},  // the floor lies above the old value
      {0, -0.5f, true, 0},
      {9850, 1.0f, false, 9900},
      {5000, -0.257f, false, 4975},  // hundredths truncated toward zero
      {5000, 0.257f, false, 5025},
      {5000, -1e30f, false, 0},
      {5000, 1e30f, false, 9900},
      {5000, std::numeric_limits<float>::quiet_NaN(), false, 5000},
      {5000, -std::numeric_limits<float>::infinity(), true, 100},
  };
  for (const Case& c : cases) {
    CActFuncStatusSpirit spirit;
    spirit.value = c.value;
    // The gauge counts hundredths of a level, from 0 to 9900, and the amount is in levels. -0.257
    // becomes -25.7, is cut to -25 and turns 5000 into 4975. With keepOne the floor is 100, so 30
    // less 50 ends at 100, but an empty gauge stays at 0. Huge and infinite amounts end at a
    // limit, and NaN changes nothing.
    spirit.Add(c.amount, c.keepOne);
    EXPECT_EQ(spirit.value, c.result) << c.value << " " << c.amount << " " << c.keepOne;
  }
}

TEST(StatusSpiritTest, LevelsAndTimer) {
  CActFuncStatusSpirit spirit;
  EXPECT_EQ(spirit.value, -1);
  // The value of -1 before Reset reads as level 0, never as a negative level. Reset then fills the
  // gauge to 99.
  EXPECT_EQ(spirit.GetLevel(), 0);
  spirit.Reset();
  EXPECT_EQ(spirit.GetLevel(), 99);
  spirit.SetLevel(150);
  // 150 is capped to level 99 before it is stored as hundredths, giving 9900.
  EXPECT_EQ(spirit.value, 9900);
  spirit.SetLevel(3);
  EXPECT_EQ(spirit.value, 300);
  int32_t out = 0;
  spirit.GetLevelTo(&out);
  EXPECT_EQ(out, 3);
  EXPECT_EQ(spirit.GetMaxLevel(), 99);

  EXPECT_TRUE(spirit.StepTimer(1.0f));  // a stopped timer has finished
  spirit.StartTimer(10.0f);
  EXPECT_FALSE(spirit.StepTimer(4.0f));
  EXPECT_FALSE(spirit.StepTimer(4.0f));
  // Three steps of 4 pass the 10 that was set: 6 and 2 remain, then the timer ends. Both fields go
  // to exactly 0 and the overshoot of 2 is not kept.
  EXPECT_TRUE(spirit.StepTimer(4.0f));
  EXPECT_EQ(spirit.timer.duration, 0.0f);
  EXPECT_EQ(spirit.timer.remaining, 0.0f);

  CActFuncStatusSpiritBase none;
  none.GetLevelTo(&out);
  // The neutral object writes -1 over the earlier 3, so a caller always finds its output set.
  EXPECT_EQ(out, -1);
  EXPECT_TRUE(none.StepTimer(1.0f));
  EXPECT_FALSE(none.IsEnabled());
  CActFuncStatusRushBase noRush;
  // The neutral rush timer answers false where the neutral spirit timer answers true, so the two
  // cannot be swapped in code that waits for a timer to end.
  EXPECT_FALSE(noRush.StepTimer(1.0f));
}

TEST(StatusModelTest, SingleAndPartModels) {
  CActFuncStatusPartsModel parts;
  parts.SetId(5);
  parts.SetPartId(3, 7);
  parts.SetPartId(14, 9);  // no such part
  // The part form drops the whole-model id, as the single form below drops part ids. Each keeps
  // only its own kind.
  EXPECT_EQ(parts.GetId(), -1);
  EXPECT_EQ(parts.GetPartId(3), 7);
  // Setting part 14 is ignored and reading it gives -1, so a bad index touches no neighbouring
  // part.
  EXPECT_EQ(parts.GetPartId(14), -1);
  EXPECT_EQ(parts.GetPartVariant(3), 0);
  parts.Reset();
  EXPECT_EQ(parts.GetPartId(3), -1);

  CActFuncStatusModel single;
  single.SetPartId(3, 7);
  single.SetId(5);
  EXPECT_EQ(single.GetPartId(3), -1);
  EXPECT_EQ(single.GetId(), 5);
  EXPECT_EQ(single.GetPartVariant(0), -1);

  CActFuncStatusPartsWpnModel weaponParts;
  EXPECT_EQ(weaponParts.GetPartVariant(2), 255);
  weaponParts.SetPartVariant(2, 300);
  // A variant is kept in one byte, so 300 wraps to 300 - 256 = 44.
  EXPECT_EQ(weaponParts.GetPartVariant(2), 44);
  weaponParts.SetPartVariant(-1, 1);
  // An index that does not exist answers -1, which differs from the 255 of a real part without a
  // variant.
  EXPECT_EQ(weaponParts.GetPartVariant(-1), -1);
  weaponParts.Reset();
  EXPECT_EQ(weaponParts.GetPartVariant(2), 255);
  CActFuncStatusWpnModel weapon;
  weapon.SetPartVariant(2, 1);
  weapon.SetId(8);
  EXPECT_EQ(weapon.GetPartVariant(2), -1);
  EXPECT_EQ(weapon.GetId(), 8);
}

TEST(StatusTemplateTest, HoldTimeStopsExactlyAtTheLimit) {
  CActModuleStatusUnitSoldier status;
  status.holdTimeA = 2159999.5f;
  status.AddHoldTimeA(1.0f);
  // 2159999.5 plus 1 would be 2160000.5 and is cut to the limit, and a further step leaves it
  // there. Floats of this size still hold halves exactly, so the exact comparison holds.
  EXPECT_EQ(status.holdTimeA, 2160000.0f);
  status.AddHoldTimeA(1.0f);
  EXPECT_EQ(status.holdTimeA, 2160000.0f);
  status.holdTimeB = 10.0f;
  status.AddHoldTimeB(2.5f);
  EXPECT_EQ(status.holdTimeB, 12.5f);
  // The limit itself counts: 12.5 is at least 12.5.
  EXPECT_TRUE(status.IsHoldTimeBAtLeast(12.5f));
  EXPECT_FALSE(status.IsHoldTimeBAtLeast(12.6f));
  EXPECT_EQ(status.GetGridValue(), 128);
  EXPECT_EQ(status.GetRateB(), 1.0f);
}

// Every ability of the pad-steered talker answers neutrally.
TEST(StatusTemplateTest, PadTalkerIsNeutralEverywhere) {
  CActModuleStatusUnitPadTalker status;
  status.ResetFunctions();
  // The cast only supplies an address that is not null. It points to no actor and must not be
  // followed; this works because the neutral objects discard it.
  status.SetRushTarget(reinterpret_cast<CActDataBase*>(&status));
  status.SetCounterPartner(reinterpret_cast<CActDataBase*>(&status), false);
  status.SetHitTarget(reinterpret_cast<CActDataBase*>(&status));
  status.SetDualWeapon(true);
  status.AddAwakeCount(5);
  status.SetSpiritLevel(50);
  status.StartRushTimer(10.0f);
  const hxgl::S_VECTOR4 point{5.0f, 0.0f, 5.0f, 1.0f};
  status.SetTargetPoint(&point);
  EXPECT_EQ(status.GetModelPartId(0), -1);
  EXPECT_EQ(status.GetWeaponId(), -1);
  EXPECT_EQ(status.GetWeaponTypeId(), -1);
  EXPECT_EQ(status.GetAffinityType(), -1);
  EXPECT_EQ(status.GetParamA(), 0.0f);
  EXPECT_FALSE(status.HasParamKind(0));
  EXPECT_EQ(status.GetParamCode(), 0);
  EXPECT_EQ(status.GetRushTarget(), nullptr);
  EXPECT_FALSE(status.HasRushTarget());
  EXPECT_FALSE(status.IsRushTimerActive());
  EXPECT_EQ(status.GetCounterPartner(false), nullptr);
  EXPECT_EQ(status.GetHitTarget(), nullptr);
  EXPECT_FALSE(status.HasTargetPoint());
  // Even without a point the getter returns a readable vector, so a caller may follow the pointer
  // without asking HasTargetPoint first.
  EXPECT_EQ(status.GetTargetPoint()->w, 1.0f);
  EXPECT_EQ(status.GetSpiritLevel(), 0);
  EXPECT_EQ(status.GetAwakeCount(), 0);
  EXPECT_FALSE(status.IsDualWeapon());
  EXPECT_FALSE(status.IsAwake());
  // Neutral is not always false: a unit without the gauge reports it as empty, which keeps callers
  // from spending it.
  EXPECT_TRUE(status.IsRanbuGaugeEmpty());
  EXPECT_FALSE(status.CheckRanbuStock());
  EXPECT_FALSE(status.AddStratagemGauge(1.0f));
  EXPECT_FALSE(status.IsComboReached(0, false));
  EXPECT_EQ(status.GetTalkState(), -1);
  // The neutral turn range is a full turn in radians, so it limits nothing. The ordinary talker
  // answers 0 in the next test.
  EXPECT_FLOAT_EQ(status.GetTalkTurnRange(), 6.2831855f);
  EXPECT_EQ(status.SwitchWeapon(), 0);
  // All the capability questions are answered while the list is built; the loop only checks the
  // results.
  for (bool uses : {status.UsesSpirit(), status.UsesRush(), status.UsesCounter(), status.UsesAffinity(),
                    status.CanSwitchWeapon(), status.UsesWeapon(), status.UsesAwake(), status.UsesRanbu(),
                    status.UsesRanbuGauge(), status.UsesStratagem(), status.UsesCombo(), status.UsesHitTarget()}) {
    EXPECT_FALSE(uses);
  }
}

TEST(StatusTemplateTest, CapabilitiesOfTheInstances) {
  CActModuleStatusUnitPlayer player;
  EXPECT_TRUE(player.UsesRush() && player.UsesCounter() && player.UsesWeapon() && player.CanSwitchWeapon() &&
              player.UsesAwake() && player.UsesRanbuGauge() && player.UsesStratagem() && player.UsesCombo() &&
              player.UsesHitTarget() && player.UsesAffinity());
  EXPECT_FALSE(player.UsesSpirit());
  CActModuleStatusUnitOfficer officer;
  EXPECT_TRUE(officer.UsesSpirit() && officer.UsesWeapon() && officer.UsesRanbu());
  // A single true among these fails the check, so the officer must lack all three although it has
  // the plain ranbu ability.
  EXPECT_FALSE(officer.UsesRanbuGauge() || officer.UsesRush() || officer.UsesHitTarget());
  CActModuleStatusUnitTalker talker;
  EXPECT_TRUE(talker.UsesWeapon());
  EXPECT_EQ(talker.GetTalkState(), 0);
  EXPECT_EQ(talker.GetTalkTurnRange(), 0.0f);
  CActModuleStatusUnitAnimalBase animal;
  EXPECT_FALSE(animal.UsesWeapon());
  CActModuleStatusUnitArmsBase arms;
  EXPECT_TRUE(arms.UsesWeapon());

  CActFuncStatusAttackTargetPoint targetPoint;
  hxgl::S_VECTOR4 p{0.0f, 500.0f, 0.0f, 1.0f};
  targetPoint.SetPoint(&p);
  // Only x and z decide whether a point is set: a height of 500 with both at 0 counts as none.
  EXPECT_FALSE(targetPoint.HasPoint());
  p = hxgl::S_VECTOR4{0.0001f, 0.0f, 0.0f, 1.0f};
  targetPoint.SetPoint(&p);
  // There is no tolerance around zero: 0.0001 in x is already a point.
  EXPECT_TRUE(targetPoint.HasPoint());
}

// ------------------------------------------------- event actors' talk

// What a fake event scene reports per actor: talking, second stage, turn
// and talk values.
struct EventTalk {
  bool talking;
  bool secondStage;
  float turn;
  int32_t value;
};
// Kept at namespace scope so that the hooks, which capture nothing, can read it. The hooks use the
// actor index unchecked, so it must stay between 0 and 449.
EventTalk g_eventTalk[450];

TEST_F(UnitStatusTest, EventActorTalkFollowsTheScenesReport) {
  // The table outlives a test, so it is cleared first. Actor 302 relies on this for its answer of
  // no talk.
  std::fill(std::begin(g_eventTalk), std::end(g_eventTalk), EventTalk{false, false, 0.0f, 0});
  services_->isEventActorTalking = [](int32_t i) { return g_eventTalk[i].talking; };
  services_->isEventActorTalkSecondStage = [](int32_t i) { return g_eventTalk[i].secondStage; };
  services_->eventActorTurnValue = [](int32_t i) { return g_eventTalk[i].turn; };
  services_->eventActorTalkValue = [](int32_t i) { return g_eventTalk[i].value; };
  struct Case {
    EventTalk report;
    int32_t state;
  };
  // A second stage reported for an actor that does not talk is no talk.
  const Case cases[] = {
      {{false, false, 0.5f, 3}, 0},
      {{false, true, 0.5f, 3}, 0},
      {{true, false, 1.25f, 7}, 1},
      {{true, true, -2.0f, -1}, 2},
  };
  CActFuncStatusTalkActor talk;
  for (const Case& c : cases) {
    g_eventTalk[301] = c.report;
    // The talking flag comes first: without it the state is 0 whatever the second stage says, with
    // it alone 1, with both 2. Turn and talk values pass through unchanged even in state 0.
    EXPECT_EQ(talk.GetTalkState(301), c.state);
    EXPECT_EQ(talk.GetTalkCode(301), 0);
    EXPECT_FLOAT_EQ(talk.GetTalkTurnRange(301), c.report.turn);
    EXPECT_EQ(talk.GetTalkParam(301), c.report.value);
    EXPECT_EQ(talk.GetTalkState(302), 0);  // another actor: the scene's answer for it
  }
}

TEST(StatusTemplateTest, EventActorTalkWithoutAnEventSceneIsSilent) {
  // This test runs without the fixture and installs no event hooks, so the neutral values must
  // come from the talk object's handling of their absence.
  CActFuncStatusTalkActor talk;
  EXPECT_EQ(talk.GetTalkState(300), 0);
  EXPECT_EQ(talk.GetTalkCode(300), 0);
  EXPECT_EQ(talk.GetTalkTurnRange(300), 0.0f);
  EXPECT_EQ(talk.GetTalkParam(300), 0);
}

// ------------------------------------------------- remembered actors

TEST_F(UnitStatusTest, RememberedActorsDieWithTheirSlot) {
  CActDataBase* target = PlaceTestActor(manager_, 49, 305);
  ASSERT_NE(target, nullptr);
  CActModuleStatusUnitPlayer status;
  status.SetRushTarget(target);
  status.SetCounterPartner(target, true);
  status.SetHitTarget(target);
  EXPECT_EQ(status.GetRushTarget(), target);
  EXPECT_TRUE(status.HasCounterPartner(true));
  EXPECT_FALSE(status.HasCounterPartner(false));

  DestroyActorNow(target, manager_);
  // The new actor takes the same address and slot, so comparing pointers could not tell it from
  // the old one. The generation in the stored handle does.
  CActDataBase* reused = PlaceTestActor(manager_, 49, 305);
  ASSERT_EQ(reused, target);  // the same block and slot, a new generation
  EXPECT_EQ(status.GetRushTarget(), nullptr);
  EXPECT_EQ(status.GetCounterPartner(true), nullptr);
  EXPECT_FALSE(status.IsHitTargetSet());
  // The getters only hide a dead actor and do not clear the link, so code that reads the raw
  // pointer must check it first.
  EXPECT_EQ(status.rush.target.link.actor, target);  // still stored

  status.SetRushTarget(nullptr);
  // Remembering null also stores the handle that means no actor, so no old handle is left beside
  // the null pointer.
  EXPECT_EQ(status.rush.target.link.handle, kNoActorHandle);
}

TEST_F(UnitStatusTest, UsingRanbuStockClearsTheHitTarget) {
  CActDataBase* target = PlaceTestActor(manager_, 49, 306);
  CActModuleStatusUnitPlayer status;
  status.SetHitTarget(target);
  ASSERT_TRUE(status.IsHitTargetSet());
  // The target is alive here, so the cleared link comes from using the stock and not from a failed
  // liveness check.
  status.UseRanbuStock();
  EXPECT_FALSE(status.IsHitTargetSet());
}

// Function objects that count the liveness questions PruneTargets asks.
struct PruneCounts {
  int hit = 0;
  int rush = 0;
  int partnerA = 0;
  int partnerB = 0;
};
PruneCounts& PruneCalls() {
  // The template builds its function objects itself, so a test cannot hand them a counter. One
  // shared set serves all spies and must be zeroed before each measurement.
  static PruneCounts counts;
  return counts;
}
class PruneSpyHitTarget : public CActFuncStatusHitTarget {
 public:
  CActDataBase* GetTarget() override {
    ++PruneCalls().hit;
    // The spy still gives the real answer, so pruning decides as it would with the plain object.
    return CActFuncStatusHitTarget::GetTarget();
  }
};
class PruneSpyRush : public CActFuncStatusRush {
 public:
  CActDataBase* GetTarget() override {
    ++PruneCalls().rush;
    return CActFuncStatusRush::GetTarget();
  }
};
class PruneSpyCounter : public CActFuncStatusCounter {
 public:
  CActDataBase* GetPartner(bool which) override {
    // The conditional yields the counter itself, so the increment reaches the right one. True
    // means partner B.
    ++(which ? PruneCalls().partnerB : PruneCalls().partnerA);
    return CActFuncStatusCounter::GetPartner(which);
  }
};
using PruneSpyStatus =
    CActModuleStatusUnitTmpl<CActFuncStatusParamBase, CActFuncStatusModel, CActFuncStatusSpiritBase, PruneSpyRush,
                             PruneSpyCounter, CActFuncStatusSukumiBase, CActFuncStatusWeaponBase,
                             CActFuncStatusAwakeBase, CActFuncStatusRanbuBase, CActFuncStatusStratagemBase,
                             CActFuncStatusComboBase, PruneSpyHitTarget, CActFuncStatusFightBase,
                             CActFuncStatusTalkBase>;

TEST_F(UnitStatusTest, PruneTargetsAsksLivenessOnlyWhereItsFlagIsClear) {
  CActDataBase* alive = PlaceTestActor(manager_, 49, 307);
  CActDataBase* gone = PlaceTestActor(manager_, 49, 308);
  struct Case {
    bool clearHit, clearRush, clearB, clearA;
    int hitAsks, rushAsks, aAsks;
    bool hitKept, rushKept, bKept, aKept;
  } const cases[] = {
      {false, false, false, false, 1, 1, 1, true, true, true, true},
      {true, true, true, true, 0, 0, 0, false, false, false, false},
      {true, false, false, true, 0, 1, 0, false, true, true, false},
  };
  for (const Case& c : cases) {
    PruneSpyStatus status;
    status.SetHitTarget(alive);
    status.SetRushTarget(alive);
    status.SetCounterPartner(alive, false);
    status.SetCounterPartner(gone, true);
    // Zeroed after the setters, so only the questions that PruneTargets asks are counted.
    PruneCalls() = PruneCounts{};
    // The flag for partner B comes before the one for A. In the third case hit target and partner
    // A are flagged and dropped unasked, the rush target is asked about and kept since it lives,
    // and partner B stays.
    status.PruneTargets(c.clearHit, c.clearRush, c.clearB, c.clearA);
    EXPECT_EQ(PruneCalls().hit, c.hitAsks);
    EXPECT_EQ(PruneCalls().rush, c.rushAsks);
    EXPECT_EQ(PruneCalls().partnerA, c.aAsks);
    EXPECT_EQ(PruneCalls().partnerB, 0);  // partner B goes by its flag only
    // The raw link is read because the getter answers null both for a cleared link and for a dead
    // actor.
    EXPECT_EQ(status.target.target.link.actor != nullptr, c.hitKept);
    EXPECT_EQ(status.rush.target.link.actor != nullptr, c.rushKept);
    EXPECT_EQ(status.counter.partnerB.link.actor != nullptr, c.bKept);
    EXPECT_EQ(status.counter.partnerA.link.actor != nullptr, c.aKept);
  }
  // A partner B whose actor is gone stays while its flag is clear; dead
  // targets go without a flag.
  PruneSpyStatus status;
  status.SetRushTarget(gone);
  status.SetCounterPartner(gone, true);
  DestroyActorNow(gone, manager_);
  status.PruneTargets(false, false, false, false);
  EXPECT_EQ(status.rush.target.link.actor, nullptr);
  // The pointer is only compared, never followed, as its actor is already destroyed.
  EXPECT_EQ(status.counter.partnerB.link.actor, gone);
}

// ----------------------------------------------------------- parameters

TEST_F(UnitStatusTest, PlayerParametersComeFromThePlacedOfficer) {
  // Only player slot 0 has an officer, and the equipment hook gives 17 only for slot 1, so an
  // answer shows which slot was asked.
  services_->playerOfficer = [](int32_t slot) -> int32_t { return slot == 0 ? 2103 : -1; };
  services_->playerEquipmentCode = [](int32_t slot) -> int32_t { return slot == 1 ? 17 : 0; };
  CActFuncStatusParamPlayer player;
  EXPECT_EQ(player.GetParamA(0, 2308), 0.0f);  // officer 2103: none
  EXPECT_EQ(player.GetParamB(0, 2308), 0.0f);
  EXPECT_EQ(player.GetParamA(0, 100), 0.0f);   // no player
  EXPECT_TRUE(player.HasParamKind(0, 0, 2308));
  EXPECT_TRUE(player.HasParamKind(5, 0, 2308));
  // For a player kind 5 is accepted and kind 6 refused, while the plain unit object accepts kind 6
  // and the neutral one refuses even kind 0.
  EXPECT_FALSE(player.HasParamKind(6, 0, 2308));
  // 17 is the hook's answer for slot 1 alone, so unit 2309 must have been turned into player slot
  // 1.
  EXPECT_EQ(player.GetParamCode(0, 2309), 17);
  CActFuncStatusParam unit;
  EXPECT_TRUE(unit.HasParamKind(6, 0, 100));
  CActFuncStatusParamBase none;
  EXPECT_FALSE(none.HasParamKind(0, 0, 100));
}

}  // namespace
