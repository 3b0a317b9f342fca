// Effects on the ground (the ground point from the terrain, collision and
// height grid, matrices and particles laid onto it) and the ambient
// spawner of the stage's single-instance effect kinds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "engine/effect/particle_group.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/effect/effect_operations.h"
#include "game/effect/effect_play.h"
#include "game/effect/normal_effect_object.h"
#include "tests/game/effect/effect_scene_fixture.h"

namespace Effect {
namespace {

// What the faked ground services answer: terrain, an optional collision hit and an optional height
// grid. The defaults are a flat terrain at height 0 with its normal straight up, no collision and
// no grid, so a test sets only what it wants to differ.
struct Ground {
  bool updating = false;
  bool stage = true;
  float terrain = 0.0f;
  hxgl::S_VECTOR4 terrainNormal{0.0f, 1.0f, 0.0f, 0.0f};
  bool collision = false;
  float collisionHeight = 0.0f;
  hxgl::S_VECTOR4 collisionNormal{0.0f, 1.0f, 0.0f, 0.0f};
  bool grid = false;
  float gridHeight = 0.0f;
};
Ground g_ground;
float g_viewDistance = 100.0f;

// Points the services at fakes that read the globals at call time, so a test can change g_ground
// after this has run and the next query sees it. The lambdas ignore the position, which makes the
// ground the same height everywhere.
void InstallGround(EffectServices* s) {
  s->collisionWorldUpdating = [] { return g_ground.updating; };
  s->terrainGround = [](const hxgl::S_VECTOR4&, hxgl::S_VECTOR4* n, float* h) {
    *n = g_ground.terrainNormal;
    *h = g_ground.terrain;
    return g_ground.stage;
  };
  s->collisionGround = [](const hxgl::S_VECTOR4&, hxgl::S_VECTOR4* n, float* h) {
    *n = g_ground.collisionNormal;
    *h = g_ground.collisionHeight;
    return g_ground.collision;
  };
  s->stageGridHeight = [](const hxgl::S_VECTOR4&, float* h) {
    *h = g_ground.gridHeight;
    return g_ground.grid;
  };
  s->nearestViewDistance = [](const hxgl::S_VECTOR4&) { return g_viewDistance; };
}

class EffectGroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ground = Ground{};
    InstallGround(services_.operator->());
  }
  ScopedServices<&GetEffectServices, &InstallEffectServices> services_;
};

TEST_F(EffectGroundTest, TheGroundIsTheHigherOfTerrainAndCollisionRaisedToTheGrid) {
  const hxgl::S_VECTOR4 slope{0.0f, 0.8f, 0.6f, 0.0f};
  struct Case {
    float terrain;
    bool collision;
    float collisionHeight;
    bool grid;
    float gridHeight;
    float height;
    bool collisionNormal;
  };
  // With terrain at 10, a collision at 20 wins and brings its own normal, while one at 5 loses.
  // The grid only raises the height: 30 lifts the result to 30 but keeps the terrain's normal, and
  // 15 below a collision at 20 changes nothing.
  const Case cases[] = {
      {10.0f, false, 0.0f, false, 0.0f, 10.0f, false},  {10.0f, true, 20.0f, false, 0.0f, 20.0f, true},
      {10.0f, true, 10.0f, false, 0.0f, 10.0f, false},  // a tie keeps the terrain's
      {10.0f, true, 5.0f, true, 30.0f, 30.0f, false},   {10.0f, true, 20.0f, true, 15.0f, 20.0f, true},
  };
  for (const Case& c : cases) {
    g_ground.terrain = c.terrain;
    g_ground.collision = c.collision;
    g_ground.collisionHeight = c.collisionHeight;
    g_ground.collisionNormal = slope;
    g_ground.grid = c.grid;
    g_ground.gridHeight = c.gridHeight;
    hxgl::S_VECTOR4 n{};
    float h = -1.0f;
    ASSERT_TRUE(GetGroundPoint(hxgl::S_VECTOR4{}, &n, &h));
    EXPECT_EQ(h, c.height) << c.terrain << " " << c.collisionHeight << " " << c.gridHeight;
    EXPECT_EQ(n.z, c.collisionNormal ? 0.6f : 0.0f) << c.collisionHeight;
  }
  hxgl::S_VECTOR4 n{};
  float h = 0.0f;
  g_ground.updating = true;
  EXPECT_FALSE(GetGroundPoint(hxgl::S_VECTOR4{}, &n, &h));
  g_ground.updating = false;
  g_ground.stage = false;
  EXPECT_FALSE(GetGroundPoint(hxgl::S_VECTOR4{}, &n, &h));
}

TEST_F(EffectGroundTest, MatricesAreLaidOntoTheGroundsPlane) {
  g_ground.terrain = 50.0f;
  g_ground.terrainNormal = {0.0f, 0.8f, 0.6f, 0.0f};
  hxgl::S_MATRIX44 m = TranslationOf(hxgl::S_VECTOR4{3.0f, 7.0f, 4.0f, 1.0f});
  hxgl::S_MATRIX44 out{};
  // The forward axis has 0.6 along the normal; taking away 0.6 times the normal leaves (0, -0.48,
  // 0.64), whose length is 0.8, and dividing by that gives (0, -0.6, 0.8). The up row becomes the
  // normal itself, and x of the position stays 3 while y goes from 7 to the ground's 50.
  AlignMatrixToGround(&out, m);
  // The forward axis (0, 0, 1) without its part along the normal.
  EXPECT_NEAR(out.m[2][1], -0.6f, 1e-5f);
  EXPECT_NEAR(out.m[2][2], 0.8f, 1e-5f);
  EXPECT_NEAR(out.m[1][1], 0.8f, 1e-5f);
  EXPECT_NEAR(out.m[1][2], 0.6f, 1e-5f);
  EXPECT_FLOAT_EQ(out.m[3][0], 3.0f);
  EXPECT_FLOAT_EQ(out.m[3][1], 50.0f);
  // A forward axis along the normal keeps its orientation: only the height.
  g_ground.terrainNormal = {0.0f, 0.0f, 1.0f, 0.0f};
  // Here nothing of the forward axis is left to normalise. The scale of 2 on the x row shows that
  // the rows were kept, since a rebuilt row of unit length would give 1.
  m.m[0][0] = 2.0f;
  AlignMatrixToGround(&out, m);
  EXPECT_FLOAT_EQ(out.m[0][0], 2.0f);
  EXPECT_FLOAT_EQ(out.m[2][2], 1.0f);
  EXPECT_FLOAT_EQ(out.m[3][1], 50.0f);
  g_ground.stage = false;
  AlignMatrixToGround(&out, m);
  EXPECT_FLOAT_EQ(out.m[3][1], 7.0f);
}

TEST_F(EffectGroundTest, AParticleIsAlignedInTheWorldAndMadeLocalAgain) {
  g_ground.terrain = 12.0f;
  const hxgl::S_MATRIX44 emitter = TranslationOf(hxgl::S_VECTOR4{10.0f, 2.0f, 0.0f, 1.0f});
  hxgl::S_MATRIX44 particle = TranslationOf(hxgl::S_VECTOR4{1.0f, 5.0f, 3.0f, 1.0f});
  // The emitter adds its offset first: local (1, 5, 3) is (11, 7, 3) in the world. The height
  // becomes 12 there, and taking the emitter off again gives (1, 10, 3).
  AlignParticleToGround(&particle, emitter);
  EXPECT_NEAR(particle.m[3][0], 1.0f, 1e-5f);
  EXPECT_NEAR(particle.m[3][1], 10.0f, 1e-5f);  // 12 in the world
  EXPECT_NEAR(particle.m[3][2], 3.0f, 1e-5f);
  hxgl::S_MATRIX44 lost = TranslationOf(hxgl::S_VECTOR4{1.0f, 5.0f, 3.0f, 1.0f});
  lost.m[3][2] = std::numeric_limits<float>::quiet_NaN();
  AlignParticleToGround(&lost, emitter);
  EXPECT_FLOAT_EQ(lost.m[3][1], 5.0f);
}

// A particle record with a matrix slot and an owner slot, and the owner's
// record holding its world matrix at byte 16.
struct GroundParticle {
  static constexpr int32_t kMatrixAt = 32;
  static constexpr int32_t kOwnerAt = 96;
  alignas(16) uint8_t record[128] = {};
  alignas(16) uint8_t owner[96] = {};
  hxgl::ParticleGroup group{};

  GroundParticle(bool withMatrix, bool withOwner) {
    // -1 marks a slot the group does not have, so a particle without a matrix or an owner is made
    // by leaving the offset as it is.
    for (int32_t& offset : group.SlotOffset) offset = -1;
    if (withMatrix) group.SlotOffset[hxgl::PARTICLE_SLOT_MATRIX] = kMatrixAt;
    if (withOwner) {
      group.SlotOffset[hxgl::PARTICLE_SLOT_OWNER] = kOwnerAt;
      // The slot holds the address of the owner's record, not a copy of it. It points into this
      // same object, so a GroundParticle must not be copied or moved: the copy would still refer
      // to the first one's owner.
      const uint8_t* ownerAddress = owner;
      std::memcpy(record + kOwnerAt, &ownerAddress, sizeof(ownerAddress));
    }
  }
  hxgl::EffectRecordHeader* particle() { return reinterpret_cast<hxgl::EffectRecordHeader*>(record); }
  void SetMatrix(const hxgl::S_MATRIX44& m) { std::memcpy(record + kMatrixAt, &m, sizeof(m)); }
  void SetOwnerWorld(const hxgl::S_MATRIX44& m) { std::memcpy(owner + 16, &m, sizeof(m)); }
  hxgl::S_MATRIX44 Matrix() const {
    hxgl::S_MATRIX44 m{};
    std::memcpy(&m, record + kMatrixAt, sizeof(m));
    return m;
  }
};

// The callback must be what a group keeps as its motion callback.
static_assert(std::is_same_v<decltype(&GroundAlignCallback), hxgl::ParticleMotionCallback>);

TEST_F(EffectGroundTest, TheGroundCallbackAlignsAParticleWithinItsOwnersWorld) {
  g_ground.terrain = 12.0f;
  GroundParticle owned(true, true);
  owned.SetOwnerWorld(TranslationOf(hxgl::S_VECTOR4{10.0f, 2.0f, 0.0f, 1.0f}));
  owned.SetMatrix(TranslationOf(hxgl::S_VECTOR4{1.0f, 5.0f, 3.0f, 1.0f}));
  GroundAlignCallback(&owned.group, owned.particle(), 1.0f / 60.0f);
  EXPECT_NEAR(owned.Matrix().m[3][0], 1.0f, 1e-5f);
  EXPECT_NEAR(owned.Matrix().m[3][1], 10.0f, 1e-5f);  // 12 in the world
  EXPECT_NEAR(owned.Matrix().m[3][2], 3.0f, 1e-5f);

  // Without an owner the particle's matrix is already the world's.
  GroundParticle free(true, false);
  free.SetMatrix(TranslationOf(hxgl::S_VECTOR4{1.0f, 5.0f, 3.0f, 1.0f}));
  GroundAlignCallback(&free.group, free.particle(), 0.0f);
  EXPECT_NEAR(free.Matrix().m[3][1], 12.0f, 1e-5f);
}

TEST_F(EffectGroundTest, TheGroundCallbackLeavesLostOrMatrixlessParticlesAlone) {
  g_ground.terrain = 12.0f;
  GroundParticle lost(true, true);
  lost.SetOwnerWorld(TranslationOf(hxgl::S_VECTOR4{10.0f, 2.0f, 0.0f, 1.0f}));
  hxgl::S_MATRIX44 m = TranslationOf(hxgl::S_VECTOR4{1.0f, 5.0f, 3.0f, 1.0f});
  m.m[3][0] = std::numeric_limits<float>::infinity();
  lost.SetMatrix(m);
  GroundAlignCallback(&lost.group, lost.particle(), 0.0f);
  EXPECT_FLOAT_EQ(lost.Matrix().m[3][1], 5.0f);

  // No matrix slot: nothing is written into the record.
  GroundParticle bare(false, false);
  GroundAlignCallback(&bare.group, bare.particle(), 0.0f);
  for (uint8_t b : bare.record) ASSERT_EQ(b, 0);
  GroundAlignCallback(nullptr, bare.particle(), 0.0f);
  GroundAlignCallback(&bare.group, nullptr, 0.0f);
}

// ------------------------------------------------------------- ambient effects

class AmbientEffectTest : public EffectSceneTest {
 protected:
  void SetUp() override {
    EffectSceneTest::SetUp();
    g_viewDistance = 100.0f;
    InstallGround(services_.operator->());
    services_->demoEventType = [] { return g_demo; };
    g_demo = -1;
    SEffectResources& r = root_->resources;
    r.StageEffectTableBlock = table_;
    r.StageEffectTableBytes = sizeof(table_);
    r.StageEffectRecords = table_;
    // The mode flags are global state that outlives the test, so TearDown puts them back.
    modeFlags_ = GetGameModeState()->flagsA.load();
  }
  void TearDown() override {
    GetGameModeState()->flagsA.store(modeFlags_);
    SEffectResources& r = root_->resources;
    // table_ is part of the fixture and was not allocated, so the root must let go of it before
    // the base fixture's TearDown runs.
    r.StageEffectTableBlock = nullptr;
    r.StageEffectRecords = nullptr;
    r.StageEffectTableBytes = 0;
    EffectSceneTest::TearDown();
  }
  // Writes one 8 byte record: a signed 16 bit offset with its low byte first, then the interval in
  // seconds at byte 3 and the chance at byte 4. Effect ids are the offset plus 1420, so 39 means
  // 1459 and 100 means 1520; an offset of -1 means no effect.
  void Record(int32_t kind, int16_t offset, uint8_t interval, uint8_t chance) {
    uint8_t* r = table_ + kind * 8;
    r[0] = static_cast<uint8_t>(offset & 0xFF);
    r[1] = static_cast<uint8_t>((offset >> 8) & 0xFF);
    r[2] = 255;
    r[3] = interval;
    r[4] = chance;
  }
  // The spawns over `ticks` ticks of entry time, one tick a frame.
  int Spawns(int32_t kind, int32_t id, int32_t ticks) {
    int n = 0;
    for (int32_t state = 0; state < ticks; ++state) {
      // An object left active from an earlier tick would be counted again, so it is stopped before
      // the next spawn call.
      if (CNormalEffectObject* o = root_->chainHeads[id]) StopEffectObject(o, false);
      SpawnAmbientEffects(kind, hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f}, hxgl::S_VECTOR4{}, state);
      CNormalEffectObject* o = root_->chainHeads[id];
      n += o != nullptr && o->IsActive() ? 1 : 0;
    }
    return n;
  }
  // Static so that the demoEventType lambda can read it without a capture. Its value survives from
  // test to test, so SetUp has to reset it.
  static inline int32_t g_demo = -1;
  // Kinds 0..9 only: the records of later kinds lie past the table.
  uint8_t table_[80] = {};
  uint32_t modeFlags_ = 0;
};

TEST_F(AmbientEffectTest, ASureKindSpawnsOncePerIntervalWhileAViewIsNear) {
  LoadAs(1459);
  SetSingleInstance(1459);
  Record(2, 39, 2, 100);  // effect 1459 every 2 s
  // Ticks run at 60 a second, so 360 ticks are 6 s and an interval of 2 s gives 3 spawns. Chance
  // 100 is certain, which keeps the count free of random draws.
  EXPECT_EQ(Spawns(2, 1459, 360), 3);
  g_viewDistance = 8001.0f;
  EXPECT_EQ(Spawns(2, 1459, 360), 0);
  g_viewDistance = 100.0f;
  // A chance byte of 200 or more is certain (and starts in mode 2).
  Record(2, 39, 1, 250);
  EXPECT_EQ(Spawns(2, 1459, 120), 2);
  // No interval, no effect, or no record: nothing.
  Record(2, 39, 0, 100);
  EXPECT_EQ(Spawns(2, 1459, 120), 0);
  Record(3, -1, 1, 100);
  // True does not mean that something spawned: a record without an effect and kinds without a
  // record also return it.
  EXPECT_TRUE(SpawnAmbientEffects(3, hxgl::S_VECTOR4{}, hxgl::S_VECTOR4{}, 0));
  EXPECT_TRUE(SpawnAmbientEffects(300, hxgl::S_VECTOR4{}, hxgl::S_VECTOR4{}, 0));
  EXPECT_TRUE(SpawnAmbientEffects(-1, hxgl::S_VECTOR4{}, hxgl::S_VECTOR4{}, 0));
}

TEST_F(AmbientEffectTest, ADemoEventOfType6LetsOnlyItsAmbientEffectsSpawn) {
  for (int32_t id : {1459, 1520}) {
    LoadAs(id);
    SetSingleInstance(id);
  }
  Record(0, 39, 1, 100);   // 1459, a demo ambient effect
  Record(1, 100, 1, 100);  // 1520
  g_demo = 6;
  GetGameModeState()->flagsA.store(0x800);
  // Type 6 filters only while mode flag 0x800 is set: 1459 spawns and 1520 does not. With the flag
  // cleared, 1520 spawns once in its 60 ticks although the demo type is still 6.
  EXPECT_EQ(Spawns(0, 1459, 60), 1);
  EXPECT_EQ(Spawns(1, 1520, 60), 0);
  GetGameModeState()->flagsA.store(0);
  EXPECT_EQ(Spawns(1, 1520, 60), 1);
}

}  // namespace
}  // namespace Effect
