// A tactic's effect record on an officer's actor: each entry type's one
// effect (area effects on the manager's emitters, attacks at the actor
// itself, life and gauge, the dropped objects, added states 49..60), busy
// emitters and renewed states, and the wiring from RunUnitActorAction.

#include "game/actor/action/effect_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/action_services.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_timed_effects.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/stratagem_effect_record.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

struct SelfAttack {
  hxgl::S_VECTOR4 direction;
  hxgl::S_VECTOR4 point;
  CActDataBase* attacker;
  CActDataBase* target;
  int32_t kind;
  float value;
  int32_t extra;
};

std::vector<SelfAttack>& SelfAttacks() {
  static std::vector<SelfAttack> attacks;
  return attacks;
}

constexpr int32_t kRecord = 5;
constexpr int32_t kOfficer = 10;

class EffectRecordTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    InstallActorActionServices(&*services_);
    ASSERT_TRUE(AllocateStratagemEffectTable());
    services_->actorArmy = [](int32_t index, bool throughGroup) { return index == kOfficer && throughGroup ? 7 : -1; };
    services_->armyPlace = [](int32_t army, ActorArmyPlace* out) {
      if (army != 7) return false;
      out->position = hxgl::S_VECTOR4{300.0f, 0.0f, 400.0f, 1.0f};
      out->side = 0;
      return true;
    };
    services_->unitStatusRecord = [](int32_t unit, ActorUnitStatusRecord* out) {
      if (unit != kOfficer) return false;
      out->maxStrength = 1000.0f;
      return true;
    };
    services_->emitAttackDirected = [](const hxgl::S_VECTOR4* direction, CActDataBase* attacker, CActDataBase* target,
                                       int32_t kind, const void* attributes, const hxgl::S_VECTOR4* point, float value,
                                       int32_t extra) -> int32_t {
      EXPECT_EQ(attributes, nullptr);
      SelfAttacks().push_back({*direction, *point, attacker, target, kind, value, extra});
      return 1;
    };
    savedSituation_ = GetGameModeState()->situation.load();
    GetGameModeState()->situation.store(4);
    officer_ = Place(5, kOfficer);
    ASSERT_NE(officer_, nullptr);
    officer_->action.Setup();
    officer_->status.moveSpeed = 4.0f;
    record_ = GetStratagemEffectRecord(GetStratagemEffectTable(), kRecord);
    record_->pair[0] = 3;      // area time: 180 frames
    record_->pair[1] = 5;      // other times: 300 frames
    record_->values18[8] = -1; // area spawn type: around the actor
    record_->values18[9] = 4;  // area count
    record_->values21[4] = 50; // situation 4: intervals shortened to 2/3
    for (auto& entry : record_->groups) entry[0] = -1;
  }
  void TearDown() override {
    GetGameModeState()->situation.store(savedSituation_);
    ReleaseStratagemEffectTable();
    SelfAttacks().clear();
    ActionTest::TearDown();
  }

  void SetEntry(int32_t slot, int16_t type, int16_t p0, int16_t p1 = 0, int16_t p2 = 0) {
    record_->groups[slot][0] = type;
    record_->groups[slot][1] = p0;
    record_->groups[slot][2] = p1;
    record_->groups[slot][3] = p2;
  }

  void Clear() {
    ReleaseAllAddStates(&officer_->action);
    ResetTimedEffects(&manager_->timedEffects);
    SelfAttacks().clear();
    officer_->status.changes.clear();
    manager_->objectSpawnCount = 0;
  }

  // Everything an application can leave, one item per line.
  std::string Outcome() {
    std::string out;
    char line[160];
    for (const TimedEffectEmitter& e : manager_->timedEffects.emitters) {
      if (e.remaining <= 0.0f) continue;
      std::snprintf(line, sizeof(line), "area mode %d entry %d interval %g half %g time %g spawn %d count %d\n", e.mode,
                    e.effectEntry, e.interval, e.halfSize, e.remaining, e.spawnType, e.count);
      out += line;
    }
    for (const SelfAttack& a : SelfAttacks()) {
      std::snprintf(line, sizeof(line), "attack %d extra %d\n", a.kind, a.extra);
      out += line;
    }
    for (const std::string& change : officer_->status.changes) out += change + "\n";
    for (CActAddStateBase* s = officer_->action.actionRequest.addedStates; s != nullptr; s = s->next) {
      std::snprintf(line, sizeof(line), "state %d time %g value %g", s->kind, s->GetRemaining(), s->GetValue());
      out += line;
      // The burn and the poison read their amount only on a pulse; the
      // amount they were given is the state's value word.
      if (s->kind == 53 || s->kind == 54) {
        std::snprintf(line, sizeof(line), " amount %g", s->ValueFloat());
        out += line;
      }
      out += "\n";
    }
    if (manager_->objectSpawnCount > 0) out += "objects " + std::to_string(manager_->objectSpawnCount) + "\n";
    return out;
  }

  ActionTestActor* officer_ = nullptr;
  StratagemEffectRecord* record_ = nullptr;
  int32_t savedSituation_ = 0;
};

TEST_F(EffectRecordTest, EachTypeAppliesItsOneEffect) {
  ActionTestActor* player = Place(5, 0);  // player 0's actor, for the dropped objects
  ASSERT_NE(player, nullptr);
  struct Case {
    int16_t type, p0, p1, p2;
    bool player;  // the officer carries player 0's side bit
    const char* outcome;
  } const cases[] = {
      {0, 12, 0, 0, false, "attack 12 extra 5\n"},
      {0, 12, 0, 800, false, "area mode 0 entry 12 interval 0 half 800 time 180 spawn -1 count 4\n"},
      {0, 12, 30, 0, false, "area mode 0 entry 12 interval 30 half 0 time 180 spawn -1 count 4\n"},
      {1, 12, 0, 0, false, "area mode 1 entry 12 interval 0 half 0 time 180 spawn -1 count 4\n"},
      {2, 86, 0, 0, false, "attack 115 extra 5\n"},
      {2, 86, 0, 0, true, "attack 86 extra 5\n"},
      {2, 85, 0, 0, false, "attack 114 extra 5\n"},
      {2, 89, 0, 0, false, "attack 89 extra 5\n"},
      {3, 0, 0, 0, false, "state 56 time 300 value 0\n"},
      {4, 50, 0, 0, false, "Heal 50\n"},
      {4, -20, 1, 0, false, "Damage 200 1\n"},
      {4, 0, 0, 0, false, "Damage 0 1\n"},
      {6, 20, 1, 0, false, "state 49 time 300 value 1.2\n"},
      {6, 20, 0, 0, false, "state 49 time 300 value 20\n"},
      {7, 20, 1, 0, false, "state 50 time 300 value 1.2\n"},
      {8, 20, 1, 0, false, "state 49 time 300 value 1.2\nstate 50 time 300 value 1.2\n"},
      {9, 10, 1, 0, false, "Gauge 50\n"},
      {9, -5, 0, 0, false, "Drain 5 1\n"},
      {10, 20, 0, 0, false, "state 51 time 300 value 1.5\n"},
      {64, 20, 0, 0, false, "state 51 time 300 value 1.5\n"},
      {12, 30, 0, 0, false, "state 52 time 300 value 1.3\n"},
      // The burn: p0 % of the maximum strength of the officer's own unit
      // (1,000); the poison: p0 % of 500.
      {16, 30, 7, 0, false, "state 53 time 300 value 0 amount 300\n"},
      {17, 30, 7, 0, false, "state 54 time 300 value 0 amount 150\n"},
      {18, 0, 0, 0, true, "objects 2\n"},
      {18, 0, 0, 0, false, ""},  // no player controls it: nothing dropped
      {25, 0, 0, 0, false, "state 60 time 300 value 0\n"},
      {41, 0, 0, 0, false, "state 58 time 300 value 0\n"},
      {43, 0, 0, 0, false, "state 57 time 300 value 0\n"},
      {44, 0, 0, 0, false, "state 55 time 300 value 0\n"},
      {47, 0, 0, 0, false, "state 59 time 300 value 0\n"},
      {53, 10, 20, 0, false, "state 50 time 300 value 1.2\nstate 53 time 300 value 0 amount 100\n"},
      {54, 13, 90, 0, false, "area mode 2 entry 13 interval 60 half 2500 time 300 spawn -1 count 0\n"},
      {56, 13, 90, 0, false, "area mode 3 entry 13 interval 60 half 2500 time 300 spawn -1 count 0\n"},
      {62, 20, 0, 0, false, "state 49 time 300 value 1.2\n"},
      {63, 20, 0, 0, false, "state 50 time 300 value 1.2\n"},
      {5, 20, 1, 9, false, ""},
      {11, 20, 1, 9, false, ""},
      {61, 20, 1, 9, false, ""},
      {65, 20, 1, 9, false, ""},
      {-1, 20, 1, 9, false, ""},
      {-300, 20, 1, 9, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " p0 " << c.p0 << " player " << c.player);
    Clear();
    officer_->status.ClearFlags(0x3, 0);
    if (c.player) officer_->status.SetFlags(0x1, 0);
    SetEntry(1, c.type, c.p0, c.p1, c.p2);  // the middle entry; the others do nothing
    ApplyEffectRecord(officer_, &officer_->action, kRecord);
    EXPECT_EQ(Outcome(), c.outcome);
  }
}

// Ten minutes are 36,000 frames: a 16-bit frame count would wrap negative
// and the area would never run.
TEST_F(EffectRecordTest, ALongAreaLastsItsWholeDuration) {
  record_->pair[0] = 600;
  record_->pair[1] = 600;
  Clear();
  SetEntry(1, 0, 12, 0, 800);
  ApplyEffectRecord(officer_, &officer_->action, kRecord);
  EXPECT_EQ(Outcome(), "area mode 0 entry 12 interval 0 half 800 time 36000 spawn -1 count 4\n");
  Clear();
  SetEntry(1, 54, 13, 90, 0);
  ApplyEffectRecord(officer_, &officer_->action, kRecord);
  EXPECT_EQ(Outcome(), "area mode 2 entry 13 interval 60 half 2500 time 36000 spawn -1 count 0\n");
}

TEST_F(EffectRecordTest, TheSelfAttackLeavesFromHalfTheBodyHeightAlongTheFacing) {
  officer_->position.Position = hxgl::S_VECTOR4{100.0f, 50.0f, 200.0f, 1.0f};
  officer_->position.Rotation.y = hxgl::kHalfPi;
  officer_->status.bodyHeight = 180.0f;
  SetEntry(0, 0, 40);
  ApplyEffectRecord(officer_, &officer_->action, kRecord);
  ASSERT_EQ(SelfAttacks().size(), 1u);
  const SelfAttack& a = SelfAttacks()[0];
  EXPECT_EQ(a.attacker, officer_);
  EXPECT_EQ(a.target, officer_);
  EXPECT_EQ(a.value, 0.0f);
  EXPECT_NEAR(a.direction.x, 1.0f, 1e-5f);
  EXPECT_NEAR(a.direction.y, 0.0f, 1e-5f);
  EXPECT_NEAR(a.direction.z, 0.0f, 1e-5f);
  EXPECT_EQ(a.direction.w, 0.0f);
  EXPECT_EQ(a.point.x, 100.0f);
  EXPECT_EQ(a.point.y, 140.0f);
  EXPECT_EQ(a.point.z, 200.0f);
}

TEST_F(EffectRecordTest, EveryEntryAppliesWhenAnAreaFindsNoFreeEmitter) {
  // Three emitters already run: the first area takes the last, the second
  // is dropped, the state between them is still given.
  for (int32_t i = 0; i < 3; ++i) manager_->timedEffects.emitters[i].remaining = 50.0f;
  SetEntry(0, 1, 21, 10, 500);
  SetEntry(1, 62, 20);
  SetEntry(2, 1, 22, 10, 500);
  ApplyEffectRecord(officer_, &officer_->action, kRecord);
  EXPECT_EQ(manager_->timedEffects.emitters[3].effectEntry, 21);
  EXPECT_EQ(manager_->timedEffects.emitters[3].armyIndex, 7) << "the army of the officer's unit";
  EXPECT_EQ(manager_->timedEffects.emitters[3].linkedActor.actor, nullptr) << "a computer officer is not followed";
  ASSERT_NE(FindAddState(&officer_->action, 49), nullptr);
  // Without the unit's army no area starts at all.
  Clear();
  services_->actorArmy = [](int32_t, bool) { return -1; };
  ApplyEffectRecord(officer_, &officer_->action, kRecord);
  EXPECT_EQ(Outcome(), "state 49 time 300 value 1.2\n");
}

TEST_F(EffectRecordTest, ASecondKind49RenewsTheFirst) {
  SetEntry(0, 8, 20, 1);
  SetEntry(2, 62, 50);
  ApplyEffectRecord(officer_, &officer_->action, kRecord);
  EXPECT_EQ(Outcome(), "state 49 time 300 value 1.2\nstate 50 time 300 value 1.2\n");
  EXPECT_EQ(officer_->action.addedStateCount[49], 1);
}

TEST_F(EffectRecordTest, SituationBonusesAndTheirEdges) {
  struct Case {
    int32_t situation;
    int16_t bonus;
    int16_t interval;
    const char* outcome;
  } const cases[] = {
      {4, 50, 90, "area mode 2 entry 13 interval 60 half 2500 time 300 spawn -1 count 0\n"},
      {4, -50, 90, "area mode 2 entry 13 interval 180 half 2500 time 300 spawn -1 count 0\n"},
      {4, -75, 90, "area mode 2 entry 13 interval 360 half 2500 time 300 spawn -1 count 0\n"},
      {21, 50, 90, "area mode 2 entry 13 interval 90 half 2500 time 300 spawn -1 count 0\n"},  // no bonus past 20
      {-1, 50, 90, "area mode 2 entry 13 interval 90 half 2500 time 300 spawn -1 count 0\n"},  // none before a battle
      {4, 0, 0, "area mode 2 entry 13 interval 0 half 2500 time 300 spawn -1 count 0\n"},
      // Nothing to divide by, or a divisor below zero: no area (a negative
      // interval would spawn on every step).
      {4, -100, 90, ""},
      {4, -150, 90, ""},
      {4, -32768, 90, ""},
      {4, 50, -90, ""},  // a negative interval in the record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.situation << " " << c.bonus << " " << c.interval);
    Clear();
    SetEntry(0, 54, 13, c.interval);
    GetGameModeState()->situation.store(c.situation);
    record_->values21[4] = c.bonus;
    ApplyEffectRecord(officer_, &officer_->action, kRecord);
    EXPECT_EQ(Outcome(), c.outcome);
  }
  // The area types take their interval unscaled; a negative one starts
  // nothing either.
  for (int16_t type : {0, 1}) {
    Clear();
    SetEntry(0, type, 12, -30, 500);
    ApplyEffectRecord(officer_, &officer_->action, kRecord);
    EXPECT_EQ(Outcome(), "") << type;
  }
}

TEST_F(EffectRecordTest, MissingPiecesApplyNothing) {
  SetEntry(0, 62, 20);
  SetEntry(1, 4, 30);
  // A standing officer has no move speed to scale: no kind 51.
  officer_->status.moveSpeed = 0.0f;
  SetEntry(2, 10, 20);
  ApplyEffectRecord(officer_, &officer_->action, kRecord);
  EXPECT_EQ(Outcome(), "Heal 30\nstate 49 time 300 value 1.2\n");
  for (int32_t record : {-1, kStratagemEffectCount}) {
    Clear();
    ApplyEffectRecord(officer_, &officer_->action, record);
    EXPECT_EQ(Outcome(), "") << record;
  }
  ApplyEffectRecord(nullptr, &officer_->action, kRecord);
  // An action that keeps no added states takes only the immediate effects.
  Clear();
  CActModuleActionBase plain;
  ApplyEffectRecord(officer_, &plain, kRecord);
  EXPECT_EQ(Outcome(), "Heal 30\n");
  ReleaseStratagemEffectTable();
  Clear();
  ApplyEffectRecord(officer_, &officer_->action, kRecord);
  EXPECT_EQ(Outcome(), "");
}

TEST_F(EffectRecordTest, ABattleUnitActionAppliesTheRecordThroughTheServices) {
  EXPECT_EQ(GetActorServices().applyEffectRecord, &ApplyEffectRecord);
  SetEntry(0, 63, 20);
  RunUnitActorAction(kOfficer, kRecord);
  EXPECT_EQ(Outcome(), "state 50 time 300 value 1.2\n");
}

}  // namespace
