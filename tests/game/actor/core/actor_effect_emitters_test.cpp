// Effect emitter starts: the centre by spawn type, the start routine's
// fields, and the emitters of a stratagem record.

#include "game/actor/core/actor_effect_emitters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/shared_random.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_timed_effects.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/stratagem_effect_record.h"
#include "tests/game/actor/core/scripted_actor.h"

namespace {

// Bases 0..5 of side 0 (2 and 4 flagged 0x200, 5 outside the world), 6 of
// side 1; base b at (1,000 b + 500, 0, 2,000), route node b.
bool EmitterBase(int32_t base, ActorBasePlace* out) {
  if (base < 0 || base > 6) return false;
  out->position = hxgl::S_VECTOR4{1000.0f * static_cast<float>(base) + 500.0f, 0.0f, 2000.0f, 1.0f};
  if (base == 5) out->position.x = -10.0f;
  out->side = base == 6 ? 1 : 0;
  out->flags = base == 2 || base == 4 ? 0x200u : 0u;
  out->routeNode = base;
  return true;
}

class ActorEffectEmittersTest : public ScriptedActorTest {
 protected:
  void SetUp() override {
    ScriptedActorTest::SetUp();
    services_->basePlace = &EmitterBase;
    services_->armyPlace = [](int32_t army, ActorArmyPlace* out) {
      if (army != 7 && army != 8) return false;
      out->position = hxgl::S_VECTOR4{300.0f, 50.0f, 400.0f, 1.0f};
      out->side = army == 7 ? 0 : 1;
      return true;
    };
    services_->gridCellInfluence = [](const hxgl::S_VECTOR4* p) { return static_cast<int32_t>(p->x) / 100; };
    services_->nearestBaseByRoute = [](int32_t node) { return node == 3 ? 1 : 20; };
    services_->routeNodeCellCount = [](int32_t node) { return node == 1 ? 16 : 0; };
    savedSituation_ = GetGameModeState()->situation.load();
    GetGameModeState()->situation.store(4);
  }
  void TearDown() override {
    GetGameModeState()->situation.store(savedSituation_);
    ScriptedActorTest::TearDown();
  }
  ActorTimedEffects* Effects() { return &manager_->timedEffects; }
  static constexpr hxgl::S_VECTOR4 kOrigin{300.0f, 0.0f, 400.0f, 1.0f};
  int32_t savedSituation_ = 0;
};

TEST_F(ActorEffectEmittersTest, SideBasePicksReachEveryCandidate) {
  struct Case {
    int32_t spawnType;
    std::set<int32_t> bases;
  } const cases[] = {{3, {2, 4}}, {4, {0, 1, 3}}, {5, {0, 1, 2, 3, 4}}};
  for (const Case& c : cases) {
    std::set<int32_t> seen;
    SetRandomSeed(5);
    for (int32_t i = 0; i < 200; ++i) {
      const uint32_t before = GetRandomSeed();
      int32_t base = 99;
      const hxgl::S_VECTOR4 centre = ChooseEmitterCentre(c.spawnType, 0, 0, kOrigin, &base);
      EXPECT_EQ(GetRandomSeed(), before * 1103515245u + 12345u);  // one draw
      EXPECT_EQ(centre.x, 1000.0f * static_cast<float>(base) + 500.0f);
      seen.insert(base);
    }
    EXPECT_EQ(seen, c.bases) << c.spawnType;
  }
  int32_t base = 99;
  const hxgl::S_VECTOR4 none = ChooseEmitterCentre(3, 0, 1, kOrigin, &base);  // side 1 has no flagged base
  EXPECT_EQ(base, -1);
  EXPECT_EQ(none.x, kOrigin.x);
}

TEST_F(ActorEffectEmittersTest, RouteTypesTakeTheNearestBaseAndOthersTheirFixedPoints) {
  struct Case {
    int32_t spawnType, count;
    float originX;
    int32_t base;
    float centreX, centreW;
  } const cases[] = {
      {0, 0, 300.0f, 1, 1500.0f, 1.0f},  {2, 0, 300.0f, 1, 1500.0f, 1.0f},  {0, 0, 900.0f, -1, 900.0f, 1.0f},
      {-1, 0, 300.0f, -1, 300.0f, 1.0f}, {1, 0, 300.0f, 99, 300.0f, 1.0f},  {1, 2, 300.0f, 99, 0.0f, 0.0f},
      {9, 0, 300.0f, 99, 0.0f, 0.0f},
  };
  // Types 1 and the unknown ones choose no base: the caller's stays (99).
  for (const Case& c : cases) {
    int32_t base = 99;
    const hxgl::S_VECTOR4 origin{c.originX, 0.0f, 400.0f, 1.0f};
    const hxgl::S_VECTOR4 centre = ChooseEmitterCentre(c.spawnType, c.count, 0, origin, &base);
    EXPECT_EQ(base, c.base) << c.spawnType << " " << c.originX;
    EXPECT_EQ(centre.x, c.centreX) << c.spawnType;
    EXPECT_EQ(centre.w, c.centreW) << c.spawnType;
  }
}

TEST_F(ActorEffectEmittersTest, StartFillsTheEmitterFromArmyBaseAndActor) {
  EffectEmitterStart start;
  start.halfSize = 700.0f;
  start.duration = 120.0f;
  start.interval = 30.0f;
  start.spawnType = 0;
  start.mode = 2;
  start.effectEntry = 44;
  start.army = 9;  // no record: nothing
  EXPECT_FALSE(StartEffectEmitter(Effects(), start));
  EXPECT_EQ(Effects()->emitters[0].remaining, 0.0f);
  start.army = 7;
  ASSERT_TRUE(StartEffectEmitter(Effects(), start));
  const TimedEffectEmitter& e = Effects()->emitters[0];
  EXPECT_EQ(e.baseIndex, 1);
  EXPECT_EQ(e.centreX, 1500.0f);
  EXPECT_EQ(e.rate, 16.0f / 20.0f);
  EXPECT_EQ(e.halfSize, 4000.0f);
  EXPECT_EQ(e.sideMode, 3);
  EXPECT_EQ(e.ownSide, 1);
  EXPECT_EQ(e.direction.x, 1.0f);
  EXPECT_EQ(e.direction.y, -3.0f);
  EXPECT_EQ(e.linkedActor.actor, nullptr);
  EXPECT_EQ(e.remaining, 120.0f);
  // A side actor is followed, its facing turning the direction; army 8's
  // side gives side mode 2. Spawn type -1 keeps rate 1 and the half size.
  ScriptedActor* leader = Put(3, 5, 100.0f, 200.0f);
  leader->status.SetFlags(0x2, 0);
  leader->position.Rotation.y = hxgl::kHalfPi;
  start.actor = leader;
  start.army = 8;
  start.spawnType = -1;
  start.mode = 0;
  ASSERT_TRUE(StartEffectEmitter(Effects(), start));
  const TimedEffectEmitter& f = Effects()->emitters[1];
  EXPECT_EQ(EmitterLinkedActor(&f), leader);
  EXPECT_EQ(f.centreX, 100.0f);
  EXPECT_NEAR(f.direction.x, 1.0f, 1e-5f);
  EXPECT_NEAR(f.direction.z, 0.0f, 1e-5f);
  EXPECT_EQ(f.rate, 1.0f);
  EXPECT_EQ(f.halfSize, 700.0f);
  EXPECT_EQ(f.sideMode, 2);
  EXPECT_EQ(f.ownSide, 0);
  // An actor without a side is not followed, but its position is the origin.
  leader->status.ClearFlags(0x3, 0);
  ASSERT_TRUE(StartEffectEmitter(Effects(), start));
  EXPECT_EQ(Effects()->emitters[2].linkedActor.actor, nullptr);
  EXPECT_EQ(Effects()->emitters[2].centreX, 100.0f);
}

TEST_F(ActorEffectEmittersTest, TypesChoosingNoBaseKeepTheEmittersBaseAndItsGivenSize) {
  // Emitter 0 last ran around base 1 (16 cells); a restart with spawn type
  // 1 or an unknown type keeps that base index, but the base no longer
  // sizes it: rate 1 and the given half size.
  for (const int32_t spawnType : {1, 9}) {
    TimedEffectEmitter& e = Effects()->emitters[0];
    ResetEffectEmitter(&e);
    EffectEmitterStart start;
    start.halfSize = 700.0f;
    start.duration = 120.0f;
    start.interval = 30.0f;
    start.spawnType = 0;
    start.army = 7;
    ASSERT_TRUE(InitEffectEmitter(&e, start));
    ASSERT_EQ(e.baseIndex, 1);
    start.spawnType = spawnType;
    start.count = 0;
    ASSERT_TRUE(InitEffectEmitter(&e, start));
    EXPECT_EQ(e.baseIndex, 1) << spawnType;
    EXPECT_EQ(e.rate, 1.0f) << spawnType;
    EXPECT_EQ(e.halfSize, 700.0f) << spawnType;
    // Spawn type -1 and a search that finds nothing clear it.
    start.spawnType = -1;
    ASSERT_TRUE(InitEffectEmitter(&e, start));
    EXPECT_EQ(e.baseIndex, -1) << spawnType;
  }
}

TEST_F(ActorEffectEmittersTest, StratagemEntriesStartByTypeAndBonus) {
  StratagemEffectRecord record{};
  record.pair[0] = 3;
  record.pair[1] = 5;
  record.values18[8] = -1;  // spawn type
  record.groups[0][0] = 0;  // zero interval and size: nothing
  record.groups[1][0] = 1;  // the same values with type 1: started
  record.groups[1][1] = 12;
  record.groups[2][0] = 54;
  record.groups[2][1] = 13;
  record.groups[2][2] = 90;
  record.values21[4] = 50;
  StartStratagemEmitters(&record, 7);
  const TimedEffectEmitter* e = Effects()->emitters;
  EXPECT_EQ(e[0].effectEntry, 12);
  EXPECT_EQ(e[0].mode, 1);
  EXPECT_EQ(e[0].remaining, 180.0f);
  EXPECT_EQ(e[1].effectEntry, 13);
  EXPECT_EQ(e[1].mode, 2);
  EXPECT_EQ(e[1].remaining, 300.0f);
  EXPECT_FLOAT_EQ(e[1].interval, 60.0f);  // two thirds
  EXPECT_EQ(e[1].halfSize, 2500.0f);
  EXPECT_EQ(e[2].remaining, 0.0f);
  // A condition index above 20: no bonus; type 56 runs in mode 3.
  ResetTimedEffects(Effects());
  GetGameModeState()->situation.store(21);
  record.groups[2][0] = 56;
  StartStratagemEmittersForArmy(7, &record);
  EXPECT_EQ(e[1].mode, 3);
  EXPECT_EQ(e[1].interval, 90.0f);
  // A bonus of -100 starts nothing; other types start nothing.
  ResetTimedEffects(Effects());
  GetGameModeState()->situation.store(4);
  record.values21[4] = -100;
  record.groups[1][0] = 7;
  StartStratagemEmitters(&record, 7);
  for (int32_t i = 0; i < kTimedEffectCount; ++i) EXPECT_EQ(e[i].remaining, 0.0f);
}

// A cast shown at an army takes the stratagem's own row of the effect
// record table; ids without a row start nothing.
TEST_F(ActorEffectEmittersTest, CastAtAnArmyStartsTheRowOfItsStratagem) {
  const bool hadTable = GetStratagemEffectTable() != nullptr;
  ASSERT_TRUE(hadTable || AllocateStratagemEffectTable());
  StratagemEffectRecord* row = GetStratagemEffectRecord(GetStratagemEffectTable(), 9);
  ASSERT_NE(row, nullptr);
  const StratagemEffectRecord saved = *row;
  *row = StratagemEffectRecord{};
  row->pair[0] = 3;
  row->values18[8] = -1;
  row->groups[0][0] = 1;
  row->groups[0][1] = 21;
  const TimedEffectEmitter* e = Effects()->emitters;
  for (const int32_t id : {-1, 112, 127}) {
    PlayStratagemAtArmy(id, 7);
    EXPECT_EQ(e[0].remaining, 0.0f) << id;
  }
  PlayStratagemAtArmy(9, 7);
  EXPECT_EQ(e[0].effectEntry, 21);
  EXPECT_EQ(e[0].remaining, 180.0f);
  *row = saved;
  if (!hadTable) ReleaseStratagemEffectTable();
}

}  // namespace
