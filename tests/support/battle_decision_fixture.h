#pragma once
// The behaviour fixture (unit 5 of group 7 of army 3, target unit 9) with
// what the behaviour decisions read besides: an actor for each unit a test
// names, answering the action events the test grants it; the players'
// units and support fields behind the simulation services; the game-mode
// words 12 and 13; and the shared generator's seed, set by the test and
// put back after it. A local copy of the generator (Draws) tells which
// values the decisions will draw.
// Include only from tests that link game_battle_behaviour and
// tests/support/actor_fakes.cpp.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/behaviour/idle_decision.h"
#include "game/battle/sim/battle_sim_services.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/battle_behaviour_fixture.h"
#include "tests/support/scoped_services.h"

// An Action module that holds the events whose bits a test sets.
class DecisionTestAction : public FakeAction {
 public:
  bool TestActionState(int32_t code) override { return code >= 0 && code < 64 && ((events >> code) & 1u) != 0; }
  uint64_t events = 0;
};

using DecisionTestActor = CActDataTmpl<DecisionTestAction, FakeCollision, FakeInput, FakeModel, FakeMotion,
                                       FakePosition, FakeEffect, FakeBehavior, FakeStatus>;

// The generator's sequence from a seed, without touching the shared one.
class Draws {
 public:
  explicit Draws(uint32_t seed) : seed_(seed) {}
  uint32_t Next() {
    seed_ = seed_ * 1103515245u + 12345u;
    return seed_ >> 16;
  }
  uint32_t seed() const { return seed_; }

 private:
  uint32_t seed_;
};

class DecisionTest : public BehaviourTest {
 public:
  // What the tests' case tables reach from their preparing functions.
  using BehaviourTest::army_;
  using BehaviourTest::data_;
  using BehaviourTest::group_;
  using BehaviourTest::SetLiveTarget;
  using BehaviourTest::target_;
  using BehaviourTest::unit_;
  void Grant(int32_t unit, int32_t event) {
    static_cast<DecisionTestAction*>(Actor(unit)->GetAction())->events |= uint64_t{1} << event;
  }

 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    if (HasFatalFailure()) return;
    savedSeed_ = GetRandomSeed();
    UseFakeActorKinds(&*actorServices_);
    actorServices_->kindSize = [](int32_t) -> uint32_t { return sizeof(DecisionTestActor); };
    actorServices_->constructKind = [](int32_t, void* block) -> CActDataBase* {
      return new (block) DecisionTestActor();
    };
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
    Players() = PlayerState{};
    simServices_->playerUnit = [](int32_t player) {
      return player == 0 || player == 1 ? Players().units[player] : 150;
    };
    simServices_->playerSupport = [](int32_t player, BattleSimPlayerSupport* out) {
      if ((player != 0 && player != 1) || Players().units[player] >= 150) return false;
      *out = Players().support[player];
      return true;
    };
    simServices_->setPlayerSupportCooldown = [](int32_t player, int32_t ticks) {
      if (player == 0 || player == 1) Players().support[player].cooldown = ticks;
    };
    simServices_->playerWeaponAffinity = [](int32_t player) {
      return player == 0 || player == 1 ? Players().weaponClass[player] : 0;
    };
    simServices_->sharesPlayerAffinity = [] { return Players().sharedAffinity; };
    // Units 5 and 9 on opposing sides, both with actors.
    data_->units[kUnit].side = 1;
    data_->units[kTargetUnit].side = 0;
    unit_->unit = kUnit;
    target_->unit = kTargetUnit;
    unit_->reactionInterval = 100;
    army_->army = 3;
    group_->group = 7;
    unit_->rivalUnit = 150;
    unit_->escortedUnit = 150;
    unit_->targetPoint = kUnitNoTargetPoint;
    Actor(kUnit);
    Actor(kTargetUnit);
  }

  void TearDown() override {
    GetGameModeState()->modeNumber.store(0);
    GetGameModeState()->effectiveMode.store(0);
    SetRandomSeed(savedSeed_);
    DestroyActorSystem();
    ResetActorSystem();
    ActorLog().clear();
    BehaviourTest::TearDown();
  }

  // What the installed queries answer (InstallQueries).
  struct QueryAnswers {
    bool freePassage = true;
    bool hasApproach = false;
    float approach = 0.0f;
  };
  static QueryAnswers& Answers() {
    static QueryAnswers answers;
    return answers;
  }
  // Also makes the target one the unit may strike (it has strength) and
  // one that looks at a unit lying toward its -z side (heading pi), so
  // the engage test and the view cone hold until a test spoils them.
  void InstallQueries() {
    Answers() = QueryAnswers{};
    data_->units[kTargetUnit].strength = 100.0f;
    target_->heading = hxgl::kPi;
    simServices_->hasFreePassage = [](const hxgl::S_VECTOR4&, const hxgl::S_VECTOR4&, int32_t) {
      return Answers().freePassage;
    };
    simServices_->sharedApproachDistance = [](float* out) {
      *out = Answers().approach;
      return Answers().hasApproach;
    };
  }

  struct PlayerState {
    std::array<int32_t, 2> units{150, 150};
    std::array<BattleSimPlayerSupport, 2> support{};
    std::array<int32_t, 2> weaponClass{0, 0};
    bool sharedAffinity = false;
  };
  static PlayerState& Players() {
    static PlayerState state;
    return state;
  }

  // The actor of unit `unit`, placed on first use.
  CActDataBase* Actor(int32_t unit) {
    CActDataBase* actor = manager_->actors[unit];
    if (actor == nullptr) actor = PlaceTestActor(manager_, 0, unit);
    EXPECT_NE(actor, nullptr);
    return actor;
  }
  // A fresh fixture for the next case of a table (the battle data block
  // stays: a case that changes it puts it back or comes last).
  void Reset() {
    TearDown();
    SetUp();
  }
  // A seed whose first draws mod 100 are `values`.
  static uint32_t SeedDrawing(std::initializer_list<uint32_t> values) {
    for (uint32_t seed = 1; seed < 2000000; ++seed) {
      Draws draws(seed);
      bool all = true;
      for (uint32_t v : values) all = all && draws.Next() % 100 == v;
      if (all) return seed;
    }
    ADD_FAILURE() << "no seed";
    return 0;
  }
  // The seed after `draws` draws from `seed`.
  static uint32_t After(uint32_t seed, int32_t draws) {
    Draws d(seed);
    for (int32_t n = 0; n < draws; ++n) d.Next();
    return d.seed();
  }
  static void SetModeWords(int32_t m12, int32_t m13) {
    GetGameModeState()->modeNumber.store(m12);
    GetGameModeState()->effectiveMode.store(m13);
  }
  static void SetModeFlags(uint32_t a) { GetGameModeState()->flagsA.store(a); }

  ScopedServices<&GetActorServices, &InstallActorServices> actorServices_;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> simServices_;
  ActorManager* manager_ = nullptr;
  uint32_t savedSeed_ = 0;
};
