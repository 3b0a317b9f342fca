// Timed area effects and effect emitters: starting (free records, types,
// directions, sounds), the hit step's range and side mask, and the random
// spawns' draws.

#include "game/actor/core/actor_timed_effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_effect_emitters.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_snapshot.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/core/scripted_actor.h"
#include "tests/support/actor_fakes.h"

namespace {

struct TimedSpawn {
  int32_t entry;
  hxgl::S_VECTOR4 point;
  bool directed;
  CActDataBase* towards;
};

struct TimedEffectCalls {
  std::vector<int32_t> sounds;
  std::vector<TimedSpawn> spawns;
  uint32_t nextHandle = 40;
};

TimedEffectCalls& TimedLog() {
  static TimedEffectCalls calls;
  return calls;
}

class ActorTimedEffectsTest : public ScriptedActorTest {
 protected:
  void SetUp() override {
    ScriptedActorTest::SetUp();
    TimedLog() = TimedEffectCalls{};
    services_->playPositionalSe = [](int32_t sound, const hxgl::S_VECTOR4*, uint32_t* handle) {
      TimedLog().sounds.push_back(sound);
      *handle = TimedLog().nextHandle++;
      return true;
    };
    services_->spawnActorEffectAt = [](const hxgl::S_VECTOR4*, int32_t entry, const hxgl::S_VECTOR4* point,
                                       int32_t) { TimedLog().spawns.push_back(TimedSpawn{entry, *point, false, nullptr}); };
    services_->spawnActorEffectDirected = [](int32_t entry, const hxgl::S_VECTOR4* point, CActDataBase* towards) {
      TimedLog().spawns.push_back(TimedSpawn{entry, *point, true, towards});
    };
    services_->sideHostileMask = [](int32_t side) -> uint32_t { return side == 0 ? 0x1u : 0x2u; };
  }

  ActorTimedEffects* Effects() { return &manager_->timedEffects; }
  static constexpr hxgl::S_VECTOR4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
};

TEST_F(ActorTimedEffectsTest, StartTakesAFreeRecordPlaysTheTypesSoundAndRefusesOthers) {
  const hxgl::S_VECTOR4 target{300.0f, 0.0f, 400.0f, 1.0f};
  EXPECT_FALSE(StartTimedAreaEffect(Effects(), &kOrigin, &target, 100.0f, 11, 1));
  EXPECT_FALSE(StartTimedAreaEffect(Effects(), &kOrigin, &target, 100.0f, -1, 1));
  for (int32_t type : {3, 6, 0, 10}) EXPECT_TRUE(StartTimedAreaEffect(Effects(), &kOrigin, &target, 100.0f, type, 1));
  EXPECT_FALSE(StartTimedAreaEffect(Effects(), &kOrigin, &target, 100.0f, 2, 1));  // a fifth is dropped
  EXPECT_EQ(TimedLog().sounds, (std::vector<int32_t>{64, 63, 64}));
  EXPECT_EQ(Effects()->areas[0].soundHandle, 0u);
  EXPECT_EQ(Effects()->areas[1].soundHandle, 40u);
  const TimedAreaEffect& area = Effects()->areas[1];
  EXPECT_FLOAT_EQ(area.direction.x, 0.6f);
  EXPECT_EQ(area.direction.y, -3.0f);
  EXPECT_FLOAT_EQ(area.direction.z, 0.8f);
  EXPECT_EQ(area.total, 100.0f);
  EXPECT_EQ(area.end.x, 300.0f);
  // Source and target in one place.
  ResetTimedEffects(Effects());
  const hxgl::S_VECTOR4 same{5.0f, 0.0f, 7.0f, 1.0f};
  ASSERT_TRUE(StartTimedAreaEffect(Effects(), &same, &same, 10.0f, 1, 1));
  EXPECT_EQ(Effects()->areas[0].direction.x, 0.1f);
  EXPECT_EQ(Effects()->areas[0].direction.y, -1.0f);
}

TEST_F(ActorTimedEffectsTest, GroundHeightsClampInsideTheStageOnly) {
  services_->isInsideStageArea = [](const hxgl::S_VECTOR4* p) { return p->x < 1000.0f; };
  services_->terrainHeightAt = [](const hxgl::S_VECTOR4*) { return 40000.0f; };
  services_->collisionHeightAt = [](const hxgl::S_VECTOR4* p) { return p->y; };  // probed from y + 100
  const hxgl::S_VECTOR4 inside{10.0f, 50.0f, 0.0f, 1.0f};
  const hxgl::S_VECTOR4 outside{2000.0f, 50.0f, 0.0f, 1.0f};
  ASSERT_TRUE(StartTimedAreaEffect(Effects(), &inside, &outside, 10.0f, 1, 1));
  EXPECT_EQ(Effects()->areas[0].start.y, 30000.0f);
  EXPECT_EQ(Effects()->areas[0].end.y, 0.0f);
  services_->terrainHeightAt = [](const hxgl::S_VECTOR4*) { return -5.0f; };
  ASSERT_TRUE(StartTimedAreaEffect(Effects(), &inside, &outside, 10.0f, 1, 1));
  EXPECT_EQ(Effects()->areas[1].start.y, 150.0f);
}

TEST_F(ActorTimedEffectsTest, HitStepReachesUnitsWithin700OfTheStartOnCountedSides) {
  struct Case {
    float x, z;
    int32_t side;
    int32_t sideMode;
    bool hit;
  } const cases[] = {
      {700.0f, 0.0f, 0, 1, true},   {700.5f, 0.0f, 0, 1, false}, {-700.0f, 699.0f, 1, 1, true},
      {0.0f, 700.5f, 0, 1, false},  {10.0f, 0.0f, 0, 3, true},   {10.0f, 0.0f, 1, 3, false},
      {10.0f, 0.0f, 1, 2, true},    {10.0f, 0.0f, 0, 2, false},  {10.0f, 0.0f, 0, 0, false},
      {10.0f, 0.0f, 2, 1, false},
  };
  services_->topCollisionHeightAt = [](const hxgl::S_VECTOR4*) { return 99999.0f; };
  for (const Case& c : cases) {
    ResetTimedEffects(Effects());
    TimedLog().spawns.clear();
    manager_->actors[20] = nullptr;
    ScriptedActor* unit = Put(20, 25, c.x, c.z);
    unit->status.side = c.side;
    unit->status.SetFlags(kStatusOfficer, 0);
    ASSERT_TRUE(StartTimedAreaEffect(Effects(), &kOrigin, &kOrigin, 100.0f, 0, c.sideMode));
    StepTimedEffects(Effects(), 1.0f);
    // The random spawn around the start comes after the hits.
    ASSERT_EQ(TimedLog().spawns.size(), c.hit ? 2u : 1u) << c.x << " " << c.z << " " << c.sideMode;
    if (c.hit) {
      EXPECT_EQ(TimedLog().spawns[0].entry, 9);
      EXPECT_EQ(TimedLog().spawns[0].point.x, c.x);
      EXPECT_EQ(TimedLog().spawns[0].point.y, 1500.0f);  // capped 1,500 above the point
    }
    EXPECT_EQ(Effects()->areas[0].hitTimer, 60.0f);
    EXPECT_EQ(Effects()->areas[0].spawnTimer, 4.0f);
  }
  // A unit without the officer bit is never hit.
  ResetTimedEffects(Effects());
  TimedLog().spawns.clear();
  manager_->actors[20]->GetStatus()->ClearFlags(kStatusOfficer, 0);
  ASSERT_TRUE(StartTimedAreaEffect(Effects(), &kOrigin, &kOrigin, 100.0f, 0, 1));
  StepTimedEffects(Effects(), 1.0f);
  EXPECT_EQ(TimedLog().spawns.size(), 1u);
}

TEST_F(ActorTimedEffectsTest, RecordsRunOutAndTheRandomSpawnTakesTwoDraws) {
  ASSERT_TRUE(StartTimedAreaEffect(Effects(), &kOrigin, &kOrigin, 3.0f, 3, 1));
  SetRandomSeed(1234);
  StepTimedEffects(Effects(), 1.0f);
  uint32_t seed = 1234;
  for (int32_t i = 0; i < 2; ++i) seed = seed * 1103515245u + 12345u;
  EXPECT_EQ(GetRandomSeed(), seed);
  ASSERT_EQ(TimedLog().spawns.size(), 1u);
  EXPECT_EQ(TimedLog().spawns[0].entry, 12);
  EXPECT_EQ(Effects()->areas[0].spawnTimer, 30.0f);
  StepTimedEffects(Effects(), 1.5f);
  EXPECT_EQ(Effects()->areas[0].remaining, 0.5f);
  StepTimedEffects(Effects(), 1.0f);
  EXPECT_EQ(Effects()->areas[0].remaining, 0.0f);
  EXPECT_EQ(Effects()->areas[0].type, -1);
}

TEST_F(ActorTimedEffectsTest, RateTwentyEmitterTargetsUnitsOnePercentOfTheTime) {
  ScriptedActor* unit = Put(7, 20, 50.0f, 50.0f);
  unit->status.side = 0;
  unit->status.SetFlags(kStatusOfficer, 0);
  TimedEffectEmitter emitter{};
  emitter.mode = 1;
  emitter.rate = 20.0f;
  emitter.interval = 40.0f;
  emitter.halfSize = 500.0f;
  emitter.effectEntry = 77;
  emitter.sideMode = 1;
  SetRandomSeed(99);
  int32_t onUnit = 0;
  int32_t targeted = 0;
  uint64_t draws = 0;
  constexpr int32_t kSteps = 20000;
  for (int32_t i = 0; i < kSteps; ++i) {
    emitter.remaining = 1000.0f;
    emitter.intervalTimer = 0.0f;
    TimedLog().spawns.clear();
    const uint32_t before = GetRandomSeed();
    StepEffectEmitter(&emitter, 1.0f);
    // Count the generator steps this emitter step took.
    uint32_t s = before;
    uint32_t steps = 0;
    while (s != GetRandomSeed() && steps < 10) {
      s = s * 1103515245u + 12345u;
      ++steps;
    }
    // The chance, then the two draws of a point, or a pick (and a point
    // when the pick falls beyond the units).
    ASSERT_TRUE(steps >= 2 && steps <= 4) << steps;
    draws += steps;
    if (steps != 3) ++targeted;
    ASSERT_EQ(TimedLog().spawns.size(), 1u);
    const TimedSpawn& spawn = TimedLog().spawns[0];
    const bool unitSpawn = spawn.point.x == 50.0f && spawn.point.z == 50.0f;
    EXPECT_EQ(unitSpawn, steps == 2);
    if (unitSpawn) ++onUnit;
    EXPECT_EQ(emitter.intervalTimer, 2.0f);
  }
  EXPECT_GT(targeted, kSteps / 100 / 2);
  EXPECT_LT(targeted, kSteps / 100 * 2);
  // One percent of the steps target units; a unit target picks the one
  // unit with a chance of 1 in 6.
  EXPECT_GT(onUnit, kSteps / 100 / 6 / 3);
  EXPECT_LT(onUnit, kSteps / 100 / 6 * 3);
  EXPECT_GT(draws, 2u * kSteps);
}

// The points around the players: one per player view (one in the mount
// mode, else the battle's player count), 2,000 ahead along the view's
// horizontal direction (camera eye towards the point it looks at, which
// need not be the actor; the actor's facing without a camera). Area type 8
// and emitter modes 2 and 3 alike.
TEST_F(ActorTimedEffectsTest, PlayerViewPointsFollowTheViewCountAndTheCameraDirection) {
  services_->playerActorIndex = [](int32_t p) -> int32_t { return p == 0 ? 3 : 4; };
  ScriptedActor* first = Put(3, 5, 1000.0f, 1000.0f);
  ScriptedActor* second = Put(4, 5, 5000.0f, 5000.0f);
  first->position.Rotation.y = hxgl::kHalfPi;  // facing +x
  second->position.Rotation.y = 0.0f;          // facing +z
  static int32_t s_players = 2;
  services_->playerCount = []() -> int32_t { return s_players; };
  // View 0's eye stands south-west of player 0 and looks past it, along
  // (0.6, 0.8); from the eye the actor itself lies along (0.8, 0.6). View 1
  // has no camera.
  services_->cameraEye = [](int32_t slot, hxgl::S_VECTOR4* out) {
    if (slot != 0) return false;
    *out = hxgl::S_VECTOR4{600.0f, 50.0f, 700.0f, 1.0f};
    return true;
  };
  services_->cameraTarget = [](int32_t slot, hxgl::S_VECTOR4* out) {
    if (slot != 0) return false;
    *out = hxgl::S_VECTOR4{600.0f + 300.0f, 0.0f, 700.0f + 400.0f, 1.0f};
    return true;
  };
  GameModeState* mode = GetGameModeState();
  const uint32_t savedA = mode->flagsA.load();
  struct Case {
    int32_t players;
    uint32_t flagsA;
    size_t spawns;
  } const cases[] = {{2, 0, 2}, {1, 0, 1}, {0, 0, 0}, {2, 0x800000, 1}, {5, 0, 2}};
  for (const Case& c : cases) {
    s_players = c.players;
    mode->flagsA.store(c.flagsA);
    for (int32_t emitterMode : {2, 3}) {
      TimedLog().spawns.clear();
      TimedEffectEmitter emitter{};
      ResetEffectEmitter(&emitter);
      emitter.mode = emitterMode;
      emitter.rate = 1.0f;
      emitter.interval = 10.0f;
      emitter.halfSize = 0.0f;  // exactly at the point ahead
      emitter.remaining = 100.0f;
      emitter.effectEntry = 8;
      StepEffectEmitter(&emitter, 1.0f);
      ASSERT_EQ(TimedLog().spawns.size(), c.spawns) << c.players << " " << c.flagsA;
      if (c.spawns >= 1) {
        EXPECT_NEAR(TimedLog().spawns[0].point.x, 1000.0f + 0.6f * 2000.0f, 1e-2f);
        EXPECT_NEAR(TimedLog().spawns[0].point.z, 1000.0f + 0.8f * 2000.0f, 1e-2f);
      }
      if (c.spawns == 2) {
        EXPECT_NEAR(TimedLog().spawns[1].point.x, 5000.0f, 1e-2f);
        EXPECT_NEAR(TimedLog().spawns[1].point.z, 7000.0f, 1e-2f);
      }
    }
  }
  // A camera looking straight down: the facing decides.
  services_->cameraEye = [](int32_t, hxgl::S_VECTOR4* out) {
    *out = hxgl::S_VECTOR4{1000.0f, 900.0f, 1000.0f, 1.0f};
    return true;
  };
  services_->cameraTarget = [](int32_t, hxgl::S_VECTOR4* out) {
    *out = hxgl::S_VECTOR4{1000.0f, 0.0f, 1000.0f, 1.0f};
    return true;
  };
  s_players = 1;
  mode->flagsA.store(0);
  TimedLog().spawns.clear();
  ResetTimedEffects(Effects());
  ASSERT_TRUE(StartTimedAreaEffect(Effects(), &kOrigin, &kOrigin, 100.0f, 8, 1));
  StepTimedEffects(Effects(), 1.0f);
  ASSERT_EQ(TimedLog().spawns.size(), 1u);
  EXPECT_EQ(TimedLog().spawns[0].entry, 70);
  EXPECT_NEAR(TimedLog().spawns[0].point.x, 3000.0f, 2500.0f);  // around the point 2,000 along +x
  EXPECT_NEAR(TimedLog().spawns[0].point.z, 1000.0f, 2500.0f);
  mode->flagsA.store(savedA);
  (void)second;
}

TEST_F(ActorTimedEffectsTest, TheManagersStartTakesItsRecordsFromTheSourcePoint) {
  const hxgl::S_VECTOR4 source{100.0f, 0.0f, 200.0f, 1.0f};
  const hxgl::S_VECTOR4 target{100.0f, 0.0f, 600.0f, 1.0f};
  for (int32_t i = 0; i < kTimedEffectCount; ++i) {
    EXPECT_TRUE(StartTimedAreaEffectInManager(&source, &target, 50.0f, 4, 1));
  }
  EXPECT_FALSE(StartTimedAreaEffectInManager(&source, &target, 50.0f, 4, 1));
  EXPECT_FALSE(StartTimedAreaEffectInManager(nullptr, &target, 50.0f, 4, 1));
  EXPECT_EQ(Effects()->areas[3].start.x, 100.0f);
  EXPECT_EQ(Effects()->areas[3].direction.z, 1.0f);
  EXPECT_EQ(Effects()->areas[3].type, 4);
}

// An emitter follows a player's actor for many frames. Once that actor has
// left its slot (released, the slot perhaps holding another actor by now)
// the emitter spawns undirected and saves no followed actor.
TEST_F(ActorTimedEffectsTest, AFollowedActorThatLeftItsSlotIsNoLongerUsed) {
  services_->armyPlace = [](int32_t, ActorArmyPlace* out) {
    out->position = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    out->side = 0;
    return true;
  };
  auto block = std::make_unique<BattleSnapshotBlock>();
  memset(static_cast<void*>(block.get()), 0, sizeof(BattleSnapshotBlock));
  InitActorSnapshotPart(block->actor, kBattleSnapshotActorBytes);
  const auto savedFollower = [&block]() {
    SaveTimedEffects(block.get());
    ActorSnapshotPart part;
    memcpy(&part, block->actor, sizeof part);
    return part.emitters[0].linkedActor;
  };
  struct Case {
    const char* name;
    bool leaving;   // marked as leaving play, still in its slot
    bool replaced;  // released, and the slot taken by a new actor
  } const cases[] = {{"still there", false, false}, {"leaving play", true, false}, {"slot reused", false, true}};
  for (const Case& c : cases) {
    ResetTimedEffects(Effects());
    TimedLog().spawns.clear();
    // The actor that is released comes from its kind's pool, so the real
    // release path frees its slot and a new actor can take index 3.
    CActDataBase* leader = c.replaced ? PlaceTestActor(manager_, 5, 3) : Put(3, 5);
    ASSERT_NE(leader, nullptr) << c.name;
    leader->GetPosition()->Position = hxgl::S_VECTOR4{100.0f, 0.0f, 200.0f, 1.0f};
    leader->GetStatus()->SetFlags(0x1, 0);
    EffectEmitterStart start;
    start.actor = leader;
    start.army = 1;
    start.duration = 100.0f;
    start.interval = 10.0f;
    start.halfSize = 50.0f;
    start.effectEntry = 5;
    ASSERT_TRUE(StartEffectEmitter(Effects(), start));
    StepTimedEffects(Effects(), 1.0f);
    ASSERT_EQ(TimedLog().spawns.size(), 1u) << c.name;
    EXPECT_EQ(TimedLog().spawns[0].towards, leader) << c.name;
    if (c.leaving) leader->GetStatus()->SetFlags(kStatusLeavingPlay, 0);
    if (c.replaced) {
      DestroyActorNow(leader, manager_);
      CActDataBase* next = PlaceTestActor(manager_, 5, 3);
      ASSERT_NE(next, nullptr);
      next->GetStatus()->SetFlags(0x1, 0);
    }
    const bool gone = c.leaving || c.replaced;
    EXPECT_EQ(savedFollower(), gone ? -1 : 3) << c.name;
    StepTimedEffects(Effects(), 10.0f);
    ASSERT_EQ(TimedLog().spawns.size(), 2u) << c.name;
    EXPECT_EQ(TimedLog().spawns[1].directed, !gone) << c.name;
    EXPECT_EQ(TimedLog().spawns[1].towards, gone ? nullptr : leader) << c.name;
  }
}

}  // namespace
