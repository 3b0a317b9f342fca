// The stage effect manager: entries placed by kind record in the world or
// on a stage object, started by the effect update (two a frame, none with
// low memory), kept on their object with their visibility and light,
// their looping sounds, stops and releases, one-shot and spawning
// single-instance kinds, and what a kind past 511 or a missing table does.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_play.h"
#include "game/effect/normal_effect_object.h"
#include "game/effect/stage_effect_manager.h"
#include "tests/game/effect/effect_scene_fixture.h"

namespace Effect {
namespace {

// Runs the stage effect manager against a fake world. The fixture builds a kind table in its own
// memory, points the root's resources at it, and swaps the engine services for lambdas that answer
// from g_world and log what they were asked. A test writes kind and light records, adds entries,
// then steps updates with Frame; adding or stopping only marks an entry, and the next update does
// the work. The checks read the entry, the effect object behind its handle and the logs in
// g_world. That state is global because the lambdas capture nothing, so SetUp resets it before
// each test.
struct Light {
  uint32_t attenuation, colour;
  int32_t lightClass;
  hxgl::S_VECTOR4 at;
};
struct Sound {
  int32_t id;
  hxgl::S_VECTOR4 at;
  uint32_t handle;
};

// What the services saw and answer.
struct World {
  std::vector<Light> lights;
  std::vector<hxgl::S_VECTOR4> lightMoves;
  std::vector<uint32_t> lightReleases;
  std::vector<Sound> sounds;
  std::vector<uint32_t> stopped;
  // A test clears this list to make the sounds end; stopSe only logs the handle and does not take
  // it out of here.
  std::vector<uint32_t> playing;  // handles still playing
  bool soundManager = true;
  bool objectThere = true;
  hxgl::S_MATRIX44 object{};
  bool split = false;
  // Keeps the order of the questions, so a test can tell whether the second view was asked after
  // the first had answered.
  std::vector<uint32_t> viewsAsked;
  bool inView = true;
  float distance = 100.0f;
};
World g_world;

bool Has(const std::vector<uint32_t>& v, uint32_t x) {
  for (uint32_t y : v) {
    if (y == x) return true;
  }
  return false;
}

class StageEffectTest : public EffectSceneTest {
 protected:
  // The header takes 12 bytes, so the 8-byte kind records start at 16 and the 4-byte light records
  // at 16 + 512 * 8 = 4112.
  static constexpr uint32_t kKindsAt = 16;
  static constexpr uint32_t kLightsAt = kKindsAt + 512 * 8;

  void SetUp() override {
    EffectSceneTest::SetUp();
    // A tick a frame.
    ASSERT_TRUE(SetCurrentFrameRate(1));
    g_world = World{};
    g_world.object = TranslationOf(hxgl::S_VECTOR4{100.0f, 0.0f, 0.0f, 1.0f});
    EffectServices* s = services_.operator->();
    // Object 7 is the only stage object; for another number, or once objectThere is off, the call
    // fails and leaves the output untouched.
    s->stageObjectMatrix = [](int32_t n, hxgl::S_MATRIX44* out) {
      if (n != 7 || !g_world.objectThere) return false;
      *out = g_world.object;
      return true;
    };
    s->splitViewActive = [] { return g_world.split; };
    s->sphereInView = [](uint32_t view, const hxgl::S_VECTOR4&, float) {
      g_world.viewsAsked.push_back(view);
      return g_world.inView;
    };
    s->nearestViewDistance = [](const hxgl::S_VECTOR4&) { return g_world.distance; };
    // The light is pushed before the count is taken, so the first light gets index 1 + 9 = 10 and
    // cannot be mistaken for a list position.
    s->addDynamicLight = [](uint32_t a, uint32_t b, int32_t c, const hxgl::S_VECTOR4& at) {
      g_world.lights.push_back(Light{a, b, c, at});
      return static_cast<uint32_t>(g_world.lights.size() + 9);
    };
    s->moveDynamicLight = [](uint32_t, const hxgl::S_VECTOR4& at) { g_world.lightMoves.push_back(at); };
    s->releaseDynamicLight = [](uint32_t index) { g_world.lightReleases.push_back(index); };
    // The handle is taken before the push, so the first sound gets 500 and the second 501. Without
    // a sound manager the handle is not written.
    s->playPositionalSe = [](int32_t id, const hxgl::S_VECTOR4& at, uint32_t* handle) {
      if (!g_world.soundManager) return false;
      *handle = static_cast<uint32_t>(g_world.sounds.size() + 500);
      g_world.sounds.push_back(Sound{id, at, *handle});
      g_world.playing.push_back(*handle);
      return true;
    };
    s->isSePlaying = [](uint32_t handle) { return Has(g_world.playing, handle); };
    s->stopSe = [](uint32_t handle) { g_world.stopped.push_back(handle); };
    std::memset(table_, 0, sizeof(table_));
    // The second and third words are the byte offsets of the two record arrays.
    const uint32_t header[3] = {2, kKindsAt, kLightsAt};
    std::memcpy(table_, header, sizeof(header));
    // Zeroed records would not be blank: offset 0 means effect 1420, sound 0 means id 573, and
    // light bytes of 0 make a valid light. So each kind is set to no effect, no sound (255) and no
    // light (-1), and a test fills in just the kinds it uses.
    for (int32_t kind = 0; kind < 512; ++kind) {
      Kind(kind, -1, 255);
      LightOf(kind, -1, -1, -1);
    }
    // The manager reads the records through these pointers, so a later call to Kind or LightOf
    // takes effect without setting them again.
    SEffectResources& r = root_->resources;
    r.StageEffectTableBlock = table_;
    r.StageEffectTableBytes = sizeof(table_);
    r.StageEffectRecords = table_ + kKindsAt;
    r.StageLightRecords = table_ + kLightsAt;
    g_sceneFrame = true;
  }
  void TearDown() override {
    // The table is a member of the fixture, so the root must let go of it before the base teardown
    // runs.
    SEffectResources& r = root_->resources;
    r.StageEffectTableBlock = nullptr;
    r.StageEffectTableBytes = 0;
    r.StageEffectRecords = nullptr;
    r.StageLightRecords = nullptr;
    EffectSceneTest::TearDown();
  }
  // Kind record: effect-id offset, sound number, spawn interval and chance.
  void Kind(int32_t kind, int16_t offset, uint8_t sound, uint8_t interval = 0, uint8_t chance = 0) {
    uint8_t* r = table_ + kKindsAt + kind * 8;
    // The offset is stored low byte first in two's complement: 1261 (0x04ED) becomes ED 04, and -1
    // becomes FF FF. Bytes 5 to 7 of the record stay zero.
    r[0] = static_cast<uint8_t>(offset & 0xFF);
    r[1] = static_cast<uint8_t>((offset >> 8) & 0xFF);
    r[2] = sound;
    r[3] = interval;
    r[4] = chance;
  }
  void LightOf(int32_t kind, int8_t a, int8_t b, int8_t c) {
    uint8_t* r = table_ + kLightsAt + kind * 4;
    // Negative values keep their bit pattern, so -1 is stored as FF and has to be read back as a
    // signed byte.
    r[0] = static_cast<uint8_t>(a);
    r[1] = static_cast<uint8_t>(b);
    r[2] = static_cast<uint8_t>(c);
  }
  void Frame() {
    // The counter moves before the update, so with a frame rate of 1 each update sees one new tick
    // and a running entry's state grows by one.
    ++g_counter;
    ASSERT_TRUE(UpdateEffects());
  }
  CStageEffectManager& Manager() { return root_->stageManager; }
  StageEffectEntry* Entry(int32_t index) { return Manager().GetEntry(index); }
  // Looks the object up through the handle cell each time, so the result is null for an entry that
  // has no handle and also for an effect that has since been destroyed.
  CNormalEffectObject* EffectOf(int32_t index) {
    const StageEffectEntry* e = Entry(index);
    return e != nullptr && e->handleRef != nullptr ? FindEffectObject(*e->handleRef) : nullptr;
  }
  int32_t Add(int32_t kind, const hxgl::S_VECTOR4& at, int32_t object = -1,
              const hxgl::S_VECTOR4& angles = hxgl::S_VECTOR4{}) {
    // AddStageEffect takes the angles before the position, the reverse of this helper; both are
    // the same vector type, so a swap would compile. Object -1 places the entry in the world.
    return AddStageEffect(angles, at, kind, object);
  }

  alignas(16) uint8_t table_[kLightsAt + 512 * 4];
};

TEST_F(StageEffectTest, AWorldEntryStartsItsKindsEffectLightAndSoundInTheNextUpdate) {
  LoadAs(1440);
  // The ids come from fixed bases: 1420 + 20 = 1440 for the effect and 573 + 10 = 583 for the
  // sound.
  Kind(5, 20, 10);  // effect 1440, sound 583
  LightOf(5, 1, 2, 3);
  const hxgl::S_VECTOR4 at{1.0f, 2.0f, 3.0f, 1.0f};
  const int32_t index = Add(5, at);
  ASSERT_EQ(index, 0);
  // Adding only files the request; the effect, light and sound wait for the next update.
  EXPECT_EQ(Entry(0)->state, kStageStartRequested);
  EXPECT_EQ(Entry(0)->handleRef, nullptr);
  EXPECT_TRUE(g_world.sounds.empty());

  Frame();
  CNormalEffectObject* effect = EffectOf(0);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->GetId(), 1440);
  EXPECT_TRUE(effect->IsActive());
  EXPECT_FLOAT_EQ(effect->world.m[3][0], 1.0f);
  EXPECT_FLOAT_EQ(effect->world.m[3][2], 3.0f);
  ASSERT_EQ(g_world.lights.size(), 1u);
  EXPECT_EQ(g_world.lights[0].attenuation, 1u);
  EXPECT_EQ(g_world.lights[0].colour, 2u);
  EXPECT_EQ(g_world.lights[0].lightClass, 3);
  EXPECT_FLOAT_EQ(g_world.lights[0].at.y, 2.0f);
  EXPECT_EQ(Entry(0)->light, 10);
  ASSERT_EQ(g_world.sounds.size(), 1u);
  EXPECT_EQ(g_world.sounds[0].id, 583);
  EXPECT_FLOAT_EQ(g_world.sounds[0].at.z, 3.0f);
  EXPECT_EQ(Entry(0)->soundHandle, 500u);
  EXPECT_EQ(Entry(0)->started, 0);
  // Running: its ticks count; nothing starts again.
  EXPECT_EQ(Entry(0)->state, 1);
  Frame();
  EXPECT_EQ(Entry(0)->state, 2);
  EXPECT_EQ(g_world.lights.size(), 1u);
  EXPECT_EQ(g_world.sounds.size(), 1u);
  // A light class or set outside 0..16 adds no light.
  LightOf(6, 17, 2, 0);
  Kind(6, 20, 255);
  ASSERT_EQ(Add(6, at), 1);
  Frame();
  // A light that is refused does not hold back the effect of the same kind.
  EXPECT_NE(EffectOf(1), nullptr);
  EXPECT_EQ(g_world.lights.size(), 1u);
  EXPECT_EQ(Entry(1)->light, static_cast<int32_t>(kStageNoLight));
}

TEST_F(StageEffectTest, AnEntryOnAStageObjectFollowsItWithItsVisibilityDistanceAndLight) {
  LoadAs(1440);
  Kind(5, 20, 10);
  LightOf(5, 0, 0, 0);
  // Far enough for the far visibility, where the default distance of 100 is not. With split view
  // on, a second view could be asked as well.
  g_world.distance = 3000.0f;
  g_world.split = true;
  // 90 degrees about y on an object at x = 100: the effect sits at the
  // object turned, its light and sound at the local point through it.
  const hxgl::S_VECTOR4 angles{0.0f, 1.5707964f, 0.0f, 0.0f};
  ASSERT_EQ(Add(5, hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f}, 7, angles), 0);
  Frame();
  CNormalEffectObject* effect = EffectOf(0);
  ASSERT_NE(effect, nullptr);
  EXPECT_FLOAT_EQ(effect->world.m[3][0], 100.0f);
  // Matrices are row-major with the translation in row 3, so a quarter turn about y puts -sin 90 =
  // -1 in row 0, column 2.
  EXPECT_NEAR(effect->world.m[0][2], -1.0f, 1e-6f);
  ASSERT_EQ(g_world.lights.size(), 1u);
  // Local x 1 plus the object's 100 gives 101. Had the entry's angles turned the local point (1,
  // 2, 3) as well, x would be 103.
  EXPECT_FLOAT_EQ(g_world.lights[0].at.x, 101.0f);
  // The update that adds the light also moves it once, which is why the count is already 1 here.
  ASSERT_EQ(g_world.lightMoves.size(), 1u);
  EXPECT_FLOAT_EQ(g_world.lightMoves[0].x, 101.0f);
  EXPECT_FLOAT_EQ(g_world.sounds.at(0).at.x, 101.0f);
  EXPECT_FLOAT_EQ(Entry(0)->distance, 3000.0f);
  EXPECT_EQ(effect->visibility, EVS_FAR);
  EXPECT_EQ(g_world.viewsAsked, (std::vector<uint32_t>{0})) << "the first view sees it";
  // Out of every view: hidden. The object moves: the effect follows.
  g_world.inView = false;
  g_world.viewsAsked.clear();
  g_world.object = TranslationOf(hxgl::S_VECTOR4{0.0f, 50.0f, 0.0f, 1.0f});
  Frame();
  EXPECT_EQ(effect->visibility, EVS_HIDDEN);
  EXPECT_EQ(g_world.viewsAsked, (std::vector<uint32_t>{0, 1})) << "split view: both";
  EXPECT_FLOAT_EQ(effect->world.m[3][1], 50.0f);
  // The object's new height of 50 plus the local y of 2.
  EXPECT_FLOAT_EQ(g_world.lightMoves.back().y, 52.0f);
  // A stage object that has gone leaves both where they were.
  g_world.objectThere = false;
  Frame();
  EXPECT_FLOAT_EQ(effect->world.m[3][1], 50.0f);
  // One move from each of the first two updates and none from the third.
  EXPECT_EQ(g_world.lightMoves.size(), 2u);
}

TEST_F(StageEffectTest, TwoEntriesStartPerUpdateAndNoneWhileBlocksRunLow) {
  LoadAs(1440);
  Kind(5, 20, 255);
  const hxgl::S_VECTOR4 at{0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Add(5, at), i);
  Frame();
  EXPECT_NE(EffectOf(0), nullptr);
  EXPECT_NE(EffectOf(1), nullptr);
  // The third request is not dropped: it keeps its state and starts in the next update, once the
  // first two are running.
  EXPECT_EQ(Entry(2)->state, kStageStartRequested);
  EXPECT_EQ(Entry(2)->handleRef, nullptr);
  Frame();
  EXPECT_NE(EffectOf(2), nullptr);

  // Fewer than 5 free blocks: the request waits for the blocks.
  ASSERT_EQ(Add(5, at), 3);
  while (root_->blocks.GetBlockCount() - root_->blocks.GetUsedBlocks() > 4) ASSERT_TRUE(root_->blocks.BeginBlock());
  Frame();
  EXPECT_EQ(Manager().lowMemory, 1);
  EXPECT_EQ(Entry(3)->state, kStageStartRequested);
  EXPECT_EQ(Entry(3)->handleRef, nullptr);
}

TEST_F(StageEffectTest, SoundsPlayAgainWhenTheyEndAndASoundOnlyEntryEndsWithItsSound) {
  LoadAs(1440);
  Kind(5, 20, 10);   // effect and sound
  Kind(8, -1, 12);   // sound only (585)
  const hxgl::S_VECTOR4 at{4.0f, 5.0f, 6.0f, 1.0f};
  ASSERT_EQ(Add(5, at), 0);
  ASSERT_EQ(Add(8, at), 1);
  Frame();
  ASSERT_EQ(g_world.sounds.size(), 2u);
  EXPECT_EQ(g_world.sounds[1].id, 585);
  EXPECT_EQ(Entry(1)->handleRef, nullptr);
  Frame();
  EXPECT_EQ(g_world.sounds.size(), 2u) << "both still play";
  // From here each handle handed out so far reports that its sound has ended.
  g_world.playing.clear();
  Frame();
  // Only entry 0 replays, since it still has an effect to accompany. Entry 1 had nothing but its
  // sound, so it is freed, though it keeps its index.
  ASSERT_EQ(g_world.sounds.size(), 3u);
  EXPECT_EQ(g_world.sounds[2].id, 583);
  EXPECT_EQ(Entry(0)->soundHandle, g_world.sounds[2].handle);
  EXPECT_TRUE(Entry(1)->IsFree());
  EXPECT_EQ(Entry(1)->index, 1);
  // Without a battle sound manager a sound-only entry ends at once.
  g_world.soundManager = false;
  // The replayed sound must end too, or entry 0 would not try to play again and its handle would
  // stay set.
  g_world.playing.clear();
  ASSERT_EQ(Add(8, at), 1);
  Frame();
  EXPECT_TRUE(Entry(1)->IsFree());
  EXPECT_EQ(Entry(0)->soundHandle, 0u) << "the replay found no manager";
}

TEST_F(StageEffectTest, AStopReleasesTheEffectSoundAndLightAndFreesTheEntry) {
  LoadAs(1440);
  Kind(5, 20, 10);
  LightOf(5, 1, 1, 1);
  const hxgl::S_VECTOR4 at{0.0f, 0.0f, 0.0f, 1.0f};
  ASSERT_EQ(Add(5, at), 0);
  ASSERT_EQ(Add(5, at), 1);
  Frame();
  CNormalEffectObject* effect = EffectOf(0);
  ASSERT_NE(effect, nullptr);
  // Read before the stop, because freeing the entry loses both values.
  const uint32_t sound = Entry(0)->soundHandle;
  const int32_t light = Entry(0)->light;

  EXPECT_TRUE(StopStageEffect(0));
  // The stop is a request as well; the effect, sound and light are untouched until the next
  // update.
  EXPECT_EQ(Entry(0)->state, kStageStopRequested);
  Frame();
  EXPECT_TRUE(effect->IsStopping()) << "stopped with fade";
  EXPECT_TRUE(Has(g_world.stopped, sound));
  EXPECT_EQ(g_world.lightReleases, (std::vector<uint32_t>{static_cast<uint32_t>(light)}));
  EXPECT_TRUE(Entry(0)->IsFree());
  EXPECT_EQ(Entry(0)->index, 0);
  EXPECT_FALSE(StopStageEffect(0)) << "free";
  // A sound that ended is not stopped; an effect destroyed meanwhile is
  // left alone.
  g_world.playing.clear();
  effect = EffectOf(1);
  ASSERT_NE(effect, nullptr);
  // Destroying the effect resets the handle cell but leaves the entry's pointer to it, so the
  // later stop has to cope with a cell that holds no effect.
  root_->DestroyEffectByHandle(*Entry(1)->handleRef);
  EXPECT_EQ(*Entry(1)->handleRef, kNoEffectHandle);
  EXPECT_TRUE(StopStageEffect(1));
  const size_t stoppedBefore = g_world.stopped.size();
  Frame();
  EXPECT_TRUE(Entry(1)->IsFree());
  EXPECT_EQ(g_world.stopped.size(), stoppedBefore);

  EXPECT_FALSE(StopStageEffect(255));
  EXPECT_FALSE(StopStageEffect(-1));
  // Puts entry 0 in use again, so the refusal below comes from the scene flag and not from a free
  // entry.
  ASSERT_EQ(Add(5, at), 0);
  g_sceneFrame = false;
  EXPECT_FALSE(StopStageEffect(0)) << "no 3D scene frame";
  EXPECT_EQ(Add(5, at), -1);
}

TEST_F(StageEffectTest, KindsPast511OrWithoutATableFillNothingOrPlayNothing) {
  const hxgl::S_VECTOR4 at{0.0f, 0.0f, 0.0f, 1.0f};
  // Valid kinds are 0 to 511. The loop after this one checks that a refused add did not leave an
  // entry half filled.
  for (int32_t kind : {512, 600, -1, -5}) EXPECT_EQ(Add(kind, at), -1) << kind;
  for (int32_t i = 0; i < CStageEffectManager::kEntryCount; ++i) ASSERT_TRUE(Entry(i)->IsFree());
  EXPECT_EQ(GetStageKindEffectId(512), -1);
  EXPECT_EQ(GetStageKindSoundId(512), -1);
  EXPECT_FALSE(GetStageKindLightRecord(512).HasLight());

  // Every entry in use: -1.
  Kind(9, -1, 255);
  // No update runs in between, so pending requests alone are enough to fill the list.
  for (int32_t i = 0; i < CStageEffectManager::kEntryCount; ++i) ASSERT_EQ(Add(9, at), i);
  EXPECT_EQ(Add(9, at), -1);
  // Frees the entries, so the next add gets index 0 again.
  Manager().ResetEntries();

  // No table: an entry runs with no effect, sound or light until stopped.
  LoadAs(1440);
  Kind(5, 20, 10);
  LightOf(5, 1, 1, 1);
  SEffectResources& r = root_->resources;
  // The records for kind 5 are filled in, so finding nothing below is due to the missing pointers
  // and not to a blank kind.
  r.StageEffectTableBlock = nullptr;
  r.StageEffectRecords = nullptr;
  r.StageLightRecords = nullptr;
  EXPECT_EQ(GetStageKindEffectId(5), -1);
  EXPECT_EQ(GetStageKindSoundId(5), -1);
  ASSERT_EQ(Add(5, at), 0);
  Frame();
  Frame();
  // With nothing to play the entry still counts its updates and holds its place, unlike a
  // sound-only entry, which ends with its sound.
  EXPECT_EQ(Entry(0)->state, 2);
  EXPECT_EQ(Entry(0)->handleRef, nullptr);
  EXPECT_TRUE(g_world.sounds.empty());
  EXPECT_TRUE(g_world.lights.empty());
  EXPECT_TRUE(StopStageEffect(0));
  Frame();
  EXPECT_TRUE(Entry(0)->IsFree());
}

TEST_F(StageEffectTest, KindLookUpsReadTheRecords) {
  Kind(1, 100, 0);       // 1520, sound 573
  // 1420 + 1261 = 2681 and, for kind 3, 1420 - 1421 = -1; both look-ups must answer -1 and not an
  // id outside the range.
  Kind(2, 1261, 255);    // 2681: past the ids
  Kind(3, -1421, 255);   // below id 0
  // 16 is the highest value accepted here, and the -1 in the third byte does not make the light
  // invalid.
  LightOf(1, 16, 0, -1);
  EXPECT_EQ(GetStageKindEffectId(1), 1520);
  EXPECT_EQ(GetStageKindSoundId(1), 573);
  EXPECT_EQ(GetStageKindEffectId(2), -1);
  EXPECT_EQ(GetStageKindEffectId(3), -1);
  EXPECT_EQ(GetStageKindSoundId(2), -1);
  const StageLightRecord light = GetStageKindLightRecord(1);
  EXPECT_TRUE(light.HasLight());
  EXPECT_EQ(light.parameter, -1);
  SetSingleInstance(1520);
  EXPECT_TRUE(IsStageKindSingleInstance(1));
  EXPECT_FALSE(StageKindHasBit1(1));
  // The bit is read from the effect's attributes at each call, so a change shows at once without
  // touching the kind record.
  attributes_[1520] |= kAttrBit1;
  EXPECT_TRUE(StageKindHasBit1(1));
  EXPECT_FALSE(IsStageKindSingleInstance(2));
  // Kinds 66, 87 and 300 have no radius of their own and get the default of 750.
  const struct {
    int32_t kind;
    float radius;
  } radii[] = {{67, 600.0f}, {69, 150.0f}, {74, 150.0f}, {81, 200.0f}, {72, 300.0f}, {76, 400.0f}, {82, 1000.0f},
               {86, 2000.0f}, {80, 100.0f}, {84, 500.0f}, {129, 50.0f}, {300, 750.0f}, {66, 750.0f}, {87, 750.0f}};
  for (const auto& c : radii) EXPECT_EQ(GetStageKindRadius(c.kind), c.radius) << c.kind;
  // An infinite distance is capped to the largest finite float.
  g_world.distance = std::numeric_limits<float>::infinity();
  EXPECT_EQ(GetNearestViewDistance(hxgl::S_VECTOR4{}), 3.4028235e38f);
}

TEST_F(StageEffectTest, ASingleInstanceKindSpawnsOnceOrKeepsSpawningByItsBit1) {
  LoadAs(1459);
  SetSingleInstance(1459);
  Kind(4, 39, 255, 1, 100);  // 1459, every second, sure
  LightOf(4, 2, 3, 4);
  const hxgl::S_VECTOR4 at{7.0f, 8.0f, 9.0f, 1.0f};
  // The -1 here does not mean failure: the entry is taken and starts in the next update, but the
  // caller gets nothing to stop it with.
  EXPECT_EQ(Add(4, at), -1) << "a one-shot has no index";
  EXPECT_FALSE(Entry(0)->IsFree());
  Frame();
  // The entry holds no handle for a single-instance effect, so the object is found through the
  // chain head of its id.
  CNormalEffectObject* head = root_->chainHeads[1459];
  ASSERT_NE(head, nullptr);
  EXPECT_TRUE(head->IsActive());
  ASSERT_EQ(g_world.lights.size(), 1u);
  EXPECT_FLOAT_EQ(g_world.lights[0].at.x, 7.0f);
  EXPECT_TRUE(Entry(0)->IsFree()) << "free after the update of its start";
  EXPECT_EQ(Entry(0)->handleRef, nullptr);

  // With bit 1 the spawner runs on every update: once per interval here.
  attributes_[1459] |= kAttrBit1;
  ASSERT_EQ(Add(4, at), 0);
  int spawns = 0;
  for (int frame = 0; frame < 120; ++frame) {
    // Stopping the last instance without fade before each update means that an active head
    // afterwards was spawned by that very update, so each spawn counts once.
    if (CNormalEffectObject* o = root_->chainHeads[1459]) StopEffectObject(o, false);
    Frame();
    const CNormalEffectObject* o = root_->chainHeads[1459];
    spawns += o != nullptr && o->IsActive() ? 1 : 0;
  }
  // An interval of one second is 60 ticks, so 120 updates at a chance of 100 give two spawns.
  EXPECT_EQ(spawns, 2);
  EXPECT_EQ(Entry(0)->state, 120);
  // One light from the one-shot above and one from this entry; the second spawn adds none.
  EXPECT_EQ(g_world.lights.size(), 2u) << "its light once";
}

TEST_F(StageEffectTest, NothingRunsOutsideA3DSceneFrameAndIdleScenesClearTheEntries) {
  LoadAs(1440);
  Kind(5, 20, 255);
  // Added while the scene flag is up, since an add outside a scene frame is refused.
  ASSERT_EQ(Add(5, hxgl::S_VECTOR4{}), 0);
  g_sceneFrame = false;
  Frame();
  EXPECT_EQ(Entry(0)->state, kStageStartRequested);
  Manager().ClearWhenIdle(true);
  EXPECT_FALSE(Entry(0)->IsFree()) << "a busy application keeps the request";
  Manager().ClearWhenIdle(false);
  EXPECT_TRUE(Entry(0)->IsFree());
}

}  // namespace
}  // namespace Effect
