// The battle presentation director: its request ring, the cut-in and mode
// ramps frame by frame, the camera motions, the cut-in's lights and spot,
// the light blend, the motion sounds and voices, the reset during demo
// events and the release at the scene's end.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/core/shared_random.h"
#include "engine/scene/motion_data.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/effect/battle_fx_per_side.h"
#include "game/effect/battle_fx_shared.h"
#include "game/effect/effect_services.h"
#include "game/effect/player_effect_slots.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/effect_archive_writer.h"

namespace {

using hxgl::S_VECTOR4;
using ScopedEffectServices = ScopedServices<&Effect::GetEffectServices, &Effect::InstallEffectServices>;

// What the services saw, one word a call.
struct World {
  std::vector<std::string> calls;
  std::vector<float> blur[2];
  std::vector<int32_t> quality[2];
  bool motionView[2] = {false, false};
  int32_t demoType = -1;
  int32_t groundMaterial = 0;
  bool playing = true;
  BattleFxViewLights lights;
  BattleFxViewLights written;
  float recordScale = -1.0f;
  float spot[kBattleFxSpotFloats] = {};
  uint32_t nextSpot = 5;
};
World* g_world = nullptr;

struct FakeActor {
  BattleFxActorInfo info;
  std::vector<std::string> notes;
};

FakeActor* Actor(const void* a) { return static_cast<FakeActor*>(const_cast<void*>(a)); }

std::string Word(const char* name, double a) { return std::string(name) + " " + std::to_string(static_cast<int>(a)); }

class BattleFxSharedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    g_world = &world_;
    Effect::EffectServices& s = *services_;
    s.demoEventType = [] { return g_world->demoType; };
    s.battleFxActor = [](const void* a, BattleFxActorInfo* out) {
      *out = Actor(a)->info;
      return true;
    };
    s.noteBattleFxActor = [](const void* a, BATTLE_FX_ACTOR_NOTE_ID note, int32_t v) {
      Actor(a)->notes.push_back(std::to_string(static_cast<int>(note)) + ":" + std::to_string(v));
    };
    s.requestMotionView = [](int32_t view) { g_world->calls.push_back(Word("motion view", view)); };
    s.motionViewActive = [](int32_t view) { return g_world->motionView[view]; };
    s.setViewBlurWeight = [](int32_t view, float w) { g_world->blur[view].push_back(w); };
    s.selectViewPostQuality = [](int32_t view, int32_t item) { g_world->quality[view].push_back(item); };
    s.takeSpotLight = [](const float*) { return g_world->nextSpot++; };
    s.freeSpotLight = [](uint32_t i) { g_world->calls.push_back(Word("free spot", i)); };
    s.setSpotLight = [](uint32_t, const float* desc) { std::copy(desc, desc + kBattleFxSpotFloats, g_world->spot); };
    s.readBattleFxLights = [](int32_t, BattleFxViewLights* out) {
      *out = g_world->lights;
      return true;
    };
    s.writeBattleFxLights = [](int32_t, const BattleFxViewLights& l) { g_world->written = l; };
    s.scaleViewLightRecords = [](int32_t, float f) { g_world->recordScale = f; };
    s.groundMaterialAt = [](const S_VECTOR4&) { return g_world->groundMaterial; };
    s.unitKindSound = [](int32_t kind, int32_t n) { return kind == 7 ? n + 1 : n; };
    s.playBattleActionSe = [](int32_t n, const S_VECTOR4&, int32_t unit, float volume, bool positional) {
      g_world->calls.push_back(std::string(positional ? "at " : "se ") + std::to_string(n) + " unit " +
                               std::to_string(unit) + " vol " + std::to_string(static_cast<int>(volume * 10)));
      return 77u;
    };
    s.isSePlaying = [](uint32_t) { return g_world->playing; };
    s.stopSe = [](uint32_t h) { g_world->calls.push_back(Word("stop", h)); };
    s.playUnitVoice = [](int32_t voice, int32_t unit, float) {
      g_world->calls.push_back("voice " + std::to_string(voice) + " unit " + std::to_string(unit));
    };
    shared_ = CreateBattleFxShared();
    ASSERT_NE(shared_, nullptr);
    ASSERT_EQ(shared_->Setup(), shared_);
    player_.info.flags = kBattleFxActorPlayer0;
    player_.info.motionTime = 10.0f;
    player_.info.motionStep = 1.0f;
    player_.info.motionType = 2;
    player_.info.unit = 42;
  }
  void TearDown() override {
    DestroyBattleFxObjects();
    g_world = nullptr;
  }

  void Post(FakeActor* actor, uintptr_t parameter, int32_t kind) { shared_->PostRequest(actor, parameter, kind); }
  void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) shared_->ProcessRequests();
  }
  const BattleFxSideState& Side0() const { return shared_->Side(0); }

  ScopedProgramHeap heap_{8u << 20};
  SystemArena system_;
  ScopedEffectServices services_;
  World world_;
  BattleFxShared* shared_ = nullptr;
  FakeActor player_;
};

// ------------------------------------------------------------------ the ring

TEST_F(BattleFxSharedTest, SetupTakesASpotRecordPerSideAndReleaseGivesThemBack) {
  EXPECT_EQ(Side0().spotPoolIndex, 5u);
  EXPECT_EQ(shared_->Side(1).spotPoolIndex, 6u);
  EXPECT_EQ(Side0().motionSource, kBattleFxMotionNone);
  EXPECT_EQ(Side0().curveRow, -1);
  shared_->Release();
  EXPECT_EQ(world_.calls, (std::vector<std::string>{"free spot 5", "free spot 6"}));
  EXPECT_EQ(Side0().spotPoolIndex, kBattleFxSpotPoolNone);
  // A released director keeps no requests.
  Post(&player_, 0, BATTLE_FX_MODE_START);
  EXPECT_EQ(shared_->PendingRequests(), 0u);
}

TEST_F(BattleFxSharedTest, FullRingAndDemoEventsDropRequests) {
  for (uint32_t i = 0; i < kBattleFxRingCapacity + 5; ++i) Post(&player_, 0, 9);
  EXPECT_EQ(shared_->PendingRequests(), kBattleFxRingCapacity);
  Frames(1);
  EXPECT_EQ(shared_->PendingRequests(), 0u);
  for (int32_t type : {6, 7}) {
    world_.demoType = type;
    Post(&player_, 0, BATTLE_FX_MODE_START);
    EXPECT_EQ(shared_->PendingRequests(), 0u) << type;
  }
  // Game-mode flag 0x100000 lets requests through only in demo events of
  // type 5 and 6.
  std::atomic<uint32_t>& flags = GetGameModeState()->flagsA;
  const uint32_t saved = flags.load();
  flags.store(saved | 0x100000u);
  for (int32_t type : {-1, 4, 5}) {
    world_.demoType = type;
    Post(&player_, 0, BATTLE_FX_MODE_START);
  }
  flags.store(saved);
  EXPECT_EQ(shared_->PendingRequests(), 1u);
}

TEST_F(BattleFxSharedTest, BusyActorEndsTheFramesRequests) {
  FakeActor busy = player_;
  busy.info.flags |= kBattleFxActorBusy;
  Post(&player_, 0, BATTLE_FX_MODE_START);
  Post(&busy, 1, BATTLE_FX_MODE_START);
  Post(&player_, 1, BATTLE_FX_MODE_START);
  Frames(1);
  EXPECT_EQ(Side0().focus, kBattleFxFocusMode);
  // The per-view step did not run: the mode has not started its ramp.
  EXPECT_EQ(Side0().modeState, 0);
  EXPECT_EQ(shared_->Side(1).focus, 0u);
  EXPECT_EQ(shared_->PendingRequests(), 1u);
  Frames(1);
  EXPECT_EQ(shared_->Side(1).focus, kBattleFxFocusMode);
  EXPECT_EQ(Side0().modeState, 1);
}

TEST_F(BattleFxSharedTest, NonPlayersAndUnknownKindsAreIgnored) {
  FakeActor soldier = player_;
  soldier.info.flags = 0;
  Post(&soldier, 0, BATTLE_FX_MODE_START);
  Post(&player_, 0, 6);
  Post(&player_, 3, BATTLE_FX_MODE_START);  // no side 3
  Frames(1);
  EXPECT_EQ(Side0().focus, 0u);
  EXPECT_EQ(shared_->Side(1).focus, 0u);
}

// ------------------------------------------------------------ the cut-in ramp

const BattleFxLightEvent kLight{{0, 0}, {0, 0}, 10, nullptr};
const BattleFxLightEventList kLights{&kLight, 0, 1};

TEST_F(BattleFxSharedTest, CutInRampsThroughItsStates) {
  world_.motionView[0] = true;
  Post(&player_, reinterpret_cast<uintptr_t>(&kLights), BATTLE_FX_CUT_IN);
  Frames(1);
  EXPECT_EQ(Side0().focus, kBattleFxFocusCutIn);
  EXPECT_EQ(Side0().curveRow, 1);  // motion type 2
  EXPECT_EQ(Side0().boundActor, &player_);
  EXPECT_EQ(world_.quality[0], std::vector<int32_t>{1});
  // Five steps of 0.2 in single precision reach 1.0 exactly, which is not
  // past it: the cut-in stays in its first state with full weight.
  Frames(4);
  EXPECT_EQ(Side0().blurWeight, 1.0f);
  EXPECT_EQ(Side0().cutInState, 1);
  Frames(3);
  EXPECT_EQ(Side0().cutInState, 1);
  ASSERT_GE(world_.blur[0].size(), 3u);
  // The weight reaches the post effect a frame behind the ramp.
  EXPECT_EQ(world_.blur[0][0], 0.0f);
  EXPECT_FLOAT_EQ(world_.blur[0][1], 0.2f);
  // The Motion camera ends: the light weight rises.
  world_.motionView[0] = false;
  Frames(1);
  EXPECT_EQ(Side0().cutInState, 3);
  EXPECT_FLOAT_EQ(Side0().lightWeight, 0.2f);
  Frames(6);
  EXPECT_EQ(Side0().lightWeight, 1.0f);
  // The end request fades both weights by 0.022 a frame, then ends.
  Post(&player_, 0, BATTLE_FX_FOCUS_END);
  Frames(1);
  EXPECT_EQ(Side0().cutInState, 5);
  EXPECT_FLOAT_EQ(Side0().lightWeight, 1.0f - 0.022f);
  EXPECT_FLOAT_EQ(Side0().blurWeight, 1.0f - 0.022f);
  int32_t frames = 1;
  while (Side0().cutInState == 5 && frames < 100) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(frames, 46);  // 45 steps of 0.022 leave 0.01, the 46th clamps at 0
  EXPECT_EQ(Side0().cutInState, 6);
  Frames(1);
  EXPECT_EQ(Side0().cutInState, 0);
  EXPECT_EQ(Side0().focus, 0u);
  EXPECT_EQ(world_.quality[0].back(), 0);
}

// Flag 64 of the second word marks a focused view: raised in the game
// flags each frame the presentation runs, asked cleared in the game-mode
// state each frame it does not.
TEST_F(BattleFxSharedTest, FocusRaisesFlag64AndItsEndAsksItCleared) {
  GameModeState* mode = GetGameModeState();
  const uint32_t savedSet = mode->setRequestB.load();
  const uint32_t savedClear = mode->clearRequestB.load();
  const auto clearRequests = [mode] {
    mode->setRequestB.store(0);
    mode->clearRequestB.store(0);
  };
  clearRequests();
  Frames(1);  // nothing focused
  EXPECT_EQ(mode->setRequestB.load() & 64u, 0u);
  EXPECT_EQ(mode->clearRequestB.load() & 64u, 64u);
  clearRequests();
  world_.motionView[0] = true;
  Post(&player_, reinterpret_cast<uintptr_t>(&kLights), BATTLE_FX_CUT_IN);
  Frames(1);
  EXPECT_EQ(mode->setRequestB.load() & 64u, 64u);
  EXPECT_EQ(mode->clearRequestB.load() & 64u, 0u);
  // The mode alone raises it too.
  shared_->Reset();
  player_.info.specialState = true;
  clearRequests();
  Post(&player_, 0, BATTLE_FX_MODE_START);
  Frames(1);
  EXPECT_EQ(mode->setRequestB.load() & 64u, 64u);
  EXPECT_EQ(mode->clearRequestB.load() & 64u, 0u);
  mode->setRequestB.store(savedSet);
  mode->clearRequestB.store(savedClear);
}

TEST_F(BattleFxSharedTest, NewCutInDuringTheFadeRestartsFromIdle) {
  Post(&player_, reinterpret_cast<uintptr_t>(&kLights), BATTLE_FX_CUT_IN);
  Frames(3);
  Post(&player_, 0, BATTLE_FX_FOCUS_END);
  Frames(2);
  ASSERT_EQ(Side0().cutInState, 5);
  Post(&player_, reinterpret_cast<uintptr_t>(&kLights), BATTLE_FX_CUT_IN);
  Frames(1);
  EXPECT_EQ(Side0().cutInState, 1);
  EXPECT_FLOAT_EQ(Side0().blurWeight, 0.2f);
  EXPECT_EQ(Side0().lightWeight, 0.0f);
}

TEST_F(BattleFxSharedTest, ModeRampFollowsTheSpecialState) {
  player_.info.specialState = true;
  Post(&player_, 0, BATTLE_FX_MODE_START);
  Frames(6);
  EXPECT_EQ(Side0().modeState, 1);
  EXPECT_EQ(Side0().modeWeight, 1.0f);
  EXPECT_TRUE(shared_->IsModeActive(0));
  player_.info.specialState = false;
  int32_t frames = 0;
  while (Side0().modeState != 4 && frames < 100) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(frames, 46);
  Frames(1);
  EXPECT_EQ(Side0().modeState, 0);
  EXPECT_FALSE(shared_->IsModeActive(0));
  EXPECT_EQ(world_.quality[0], (std::vector<int32_t>{1, 0}));
  // The mode's weight is the last blur value of each frame.
  EXPECT_EQ(world_.blur[0].back(), 0.0f);
}

// ------------------------------------------------------------- camera motions

class BattleFxCameraTest : public BattleFxSharedTest {
 protected:
  void SetUp() override {
    BattleFxSharedTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(LoadMotions());
  }
  // Common motion 2 and motion 30 of side 0's pack for motion type 2, into
  // the resources (made when absent).
  void LoadMotions() {
    perSide_ = CreateBattleFxPerSide();
    ASSERT_NE(perSide_, nullptr);
    perSide_->common.capacity = kBattleFxCommonMotions;
    perSide_->packs[1].capacity = kBattleFxPackMotions;
    const std::vector<uint8_t> file = datawriters::BuildA2g(datawriters::SampleA2g());
    for (BattleFxMotionEntry* e : {&perSide_->common.entries[0], &perSide_->packs[1].entries[0]}) {
      if (e->motion != nullptr) e->motion->Release();
      hxgl::CByteArrayInputStream stream;
      ASSERT_TRUE(stream.Open(file.data(), static_cast<uint32_t>(file.size())));
      e->motion = hxgl::CMotionData2::CreateFromStream(&allocator_, &stream);
      ASSERT_NE(e->motion, nullptr);
    }
    perSide_->common.entries[0].key = 2;
    perSide_->packs[1].entries[0].key = 30;
  }
  void TearDown() override {
    DestroyBattleFxObjects();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    BattleFxSharedTest::TearDown();
  }

  TestAllocator allocator_;
  BattleFxPerSide* perSide_ = nullptr;
};

TEST_F(BattleFxCameraTest, CommonMotionStartsInsideItsWindowOnly) {
  struct Case {
    const char* name;
    BattleFxCameraEvent event;
    bool actionBusy;
    bool starts;
  };
  const Case cases[] = {
      {"number 8", {8, 10}, false, false},      {"before the window", {2, 9}, false, false},
      {"past the window", {2, 12}, false, false}, {"action busy", {2, 10}, true, false},
      {"not loaded", {5, 10}, false, false},     {"starts", {2, 10}, false, true},
  };
  for (const Case& c : cases) {
    world_.calls.clear();
    shared_->ClearCameraMotionSource(0);
    player_.info.actionBusy = c.actionBusy;
    player_.info.motionStep = 1.5f;
    Post(&player_, reinterpret_cast<uintptr_t>(&c.event), BATTLE_FX_CAMERA_MOTION);
    Frames(1);
    EXPECT_EQ(world_.calls.size(), c.starts ? 1u : 0u) << c.name;
    EXPECT_EQ(shared_->GetCameraMotionSource(0), c.starts ? kBattleFxMotionCommon : kBattleFxMotionNone) << c.name;
    EXPECT_EQ(shared_->GetMotionStep(0), 1.5f) << c.name;
  }
  EXPECT_EQ(shared_->GetCameraMotion(0), perSide_->common.entries[0].motion);
}

TEST_F(BattleFxCameraTest, PackMotionComesFromTheSidesPackOfTheMotionType) {
  const BattleFxCameraEventEntry entries[] = {{-1, 10}, {30, 4}, {30, 10}, {31, 10}};
  const BattleFxCameraEventList list{entries, 0, 4};
  Post(&player_, reinterpret_cast<uintptr_t>(&list), BATTLE_FX_PACK_CAMERA_MOTION);
  Frames(1);
  EXPECT_EQ(world_.calls, std::vector<std::string>{"motion view 0"});
  EXPECT_EQ(shared_->GetCameraMotionSource(0), kBattleFxMotionPack);
  EXPECT_EQ(shared_->GetCameraMotion(0), perSide_->packs[1].entries[0].motion);
  // The release forgets the motion before the resources go.
  ReleaseBattleFxWorld();
  EXPECT_EQ(shared_->GetCameraMotion(0), nullptr);
  EXPECT_EQ(shared_->GetCameraMotionSource(0), kBattleFxMotionNone);
  EXPECT_EQ(perSide_->common.capacity, 0u);
}

// The Motion cameras play the resources' motions and outlive them: every
// release of the presentation has them let go of the motions while the
// motions are still loaded.
TEST_F(BattleFxCameraTest, EveryReleaseEndsTheMotionCamerasBeforeTheMotionsGo) {
  static std::vector<std::string> seen;
  services_->dropMotionViewMotion = [](int32_t view) {
    const BattleFxPerSide* perSide = GetBattleFxPerSide();
    const bool loaded = perSide != nullptr && perSide->FindCommonCameraMotion(2) != nullptr &&
                        perSide->FindPackCameraMotion(0, 1, 30) != nullptr;
    seen.push_back(Word(loaded ? "drop loaded" : "drop freed", view));
  };
  struct Case {
    const char* name;
    void (*release)();
  };
  const Case cases[] = {{"world release", &ReleaseBattleFxWorld},
                        {"end of battle", &ReleaseBattleFxResources},
                        {"objects destroyed", &DestroyBattleFxObjects}};
  for (const Case& c : cases) {
    seen.clear();
    c.release();
    EXPECT_EQ(seen, (std::vector<std::string>{"drop loaded 0", "drop loaded 1"})) << c.name;
    ASSERT_NO_FATAL_FAILURE(LoadMotions()) << c.name;
  }
}

// ---------------------------------------------------- the cut-in's lights

TEST_F(BattleFxSharedTest, CutInColoursByGenderModeAndPhase) {
  struct Case {
    int32_t gender;
    bool mode;
    bool secondPhase;
    S_VECTOR4 key;
    S_VECTOR4 fill;
  };
  const Case cases[] = {
      {0, true, false, {0.5f, 0.46f, 0.4f, 1.0f}, {0.7f, 0.602f, 0.56f, 1.0f}},
      {0, false, false, {0.45f, 0.802f, 1.0f, 1.0f}, {0.3f, 0.258f, 0.24f, 1.0f}},
      {1, true, false, {0.5f, 0.46f, 0.4f, 1.0f}, {1.0f, 0.86f, 0.8f, 1.0f}},
      {2, false, false, {0.05f, 0.082f, 0.1f, 1.0f}, {1.0f, 0.86f, 0.8f, 1.0f}},
      {1, true, true, {0.3f, 0.276f, 0.24f, 1.0f}, {3.5f, 3.22f, 2.8f, 1.0f}},
      {0, false, true, {0.5f, 0.82f, 1.0f, 1.0f}, {2.5f, 4.1f, 5.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    shared_->Reset();
    player_.info.gender = c.gender;
    if (c.mode) Post(&player_, 0, BATTLE_FX_MODE_START);
    if (c.secondPhase) {
      Post(&player_, reinterpret_cast<uintptr_t>(&kLights), BATTLE_FX_CUT_IN);
      Frames(2);  // the Motion camera is off: state 3
    }
    Frames(1);
    shared_->StartCutIn(0, &kLights, &player_);
    const BattleFxSideState& s = Side0();
    const float* got[] = {&s.keyTarget.colour.x, &s.fillTarget.colour.x};
    const S_VECTOR4* want[] = {&c.key, &c.fill};
    for (int k = 0; k < 2; ++k) {
      EXPECT_FLOAT_EQ(got[k][0], want[k]->x) << c.gender << c.mode << c.secondPhase << k;
      EXPECT_FLOAT_EQ(got[k][1], want[k]->y) << c.gender << c.mode << c.secondPhase << k;
      EXPECT_FLOAT_EQ(got[k][2], want[k]->z) << c.gender << c.mode << c.secondPhase << k;
      EXPECT_FLOAT_EQ(got[k][3], 1.0f);
    }
  }
}

TEST_F(BattleFxSharedTest, CutInDirectionsAndSpotFromTheCurveTable) {
  BattleFxPerSide* perSide = CreateBattleFxPerSide();
  TestAllocator allocator;
  CurveTable& table = perSide->curves[0 * kBattleFxSlotsPerSide + 1];
  table.allocator = &allocator;
  std::vector<datawriters::CurveRowSpec> rows;
  for (float v : {90.0f, 30.0f, 20.0f, 40.0f, 2.0f, 3.0f, 50.0f}) {
    datawriters::CurveRowSpec row;
    row.constant = v;
    rows.push_back(row);
  }
  const std::vector<uint8_t> file = datawriters::BuildCurveTableFile(rows);
  ASSERT_TRUE(InitCurveTable(&table, file.data(), static_cast<uint32_t>(file.size())));
  const BattleFxSpotRecord spot{{0, 0, 0, 10000}, {1, 2, 3}, 2, 3, 4, 5, 6, 0};
  const BattleFxLightEvent light{{0, 1}, {1, 0}, 10, &spot};
  const BattleFxLightEventList lights{&light, 0, 1};
  player_.info.gender = 1;
  player_.info.specialState = true;
  shared_->StartCutIn(0, &lights, &player_);
  const BattleFxSideState& s = Side0();
  S_VECTOR4 key{};
  S_VECTOR4 fill{};
  hxgl::DirFromAnglesDeg(&key, 90.0f, 30.0f);
  hxgl::DirFromAnglesDeg(&fill, 30.0f, 90.0f);
  EXPECT_FLOAT_EQ(s.keyTarget.direction.x, key.x);
  EXPECT_FLOAT_EQ(s.keyTarget.direction.y, key.y);
  EXPECT_FLOAT_EQ(s.fillTarget.direction.z, fill.z);
  // In the special state the cut-in starts the mode too.
  EXPECT_EQ(s.focus, kBattleFxFocusCutIn | kBattleFxFocusMode);
  EXPECT_EQ(s.spotOn, 1);
  const float want[] = {1, 2, 3, 1, 0, 0, 1, 0, 8.0f, 7.96f, 7.6f, 1, 0, 0, 0, 0, 1.0f / 10000.0f, 4, 0, 2500};
  for (uint32_t i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(s.spot[i], want[i]) << i;
  EXPECT_FLOAT_EQ(s.spot[21], 40.0f * 0.017453292f);
  EXPECT_FLOAT_EQ(s.spot[22], 20.0f * 0.017453292f);
  ReleaseCurveTable(&table);
  table = CurveTable{};
}

// Without a curve table every row reads 0: the cone's two angles are
// equal, and its record still holds only finite values (a hard edge).
TEST_F(BattleFxSharedTest, SpotWithoutACurveTableHasAFiniteRecord) {
  ASSERT_EQ(GetBattleFxPerSide(), nullptr);
  const BattleFxSpotRecord spot{{0, 0, 0, 10000}, {0, 10, 0}, 2, 3, 4, 5, 6, 0};
  shared_->SetupSpotLight(&spot, 0, player_.info);
  for (uint32_t i = 0; i < kBattleFxSpotFloats; ++i) EXPECT_TRUE(std::isfinite(Side0().spot[i])) << i;
  EXPECT_EQ(Side0().spot[21], Side0().spot[22]);
  // What the light manager is given each frame is finite as well.
  const BattleFxLightEvent light{{0, 0}, {0, 0}, 10, &spot};
  const BattleFxLightEventList lights{&light, 0, 1};
  world_.motionView[0] = true;
  Post(&player_, reinterpret_cast<uintptr_t>(&lights), BATTLE_FX_CUT_IN);
  Frames(2);
  shared_->BlendLights(0);
  for (uint32_t i = 0; i < kBattleFxSpotFloats; ++i) EXPECT_TRUE(std::isfinite(world_.spot[i])) << i;
}

// The bound character is read every frame while it is bound, and may be
// destroyed once its presentation is over: the side lets it go when the
// cut-in ends, unless the mode still runs on it, and then when the mode
// ends.
TEST_F(BattleFxSharedTest, AnEndedPresentationForgetsItsCharacter) {
  struct Case {
    const char* name;
    bool specialState;
  };
  const Case cases[] = {{"cut-in alone", false}, {"cut-in in the special state", true}};
  for (const Case& c : cases) {
    shared_->Reset();
    player_.info.specialState = c.specialState;
    player_.info.rotation = S_VECTOR4{0.0f, 1.5f, 0.0f, 0.0f};
    Post(&player_, reinterpret_cast<uintptr_t>(&kLights), BATTLE_FX_CUT_IN);
    Frames(2);
    Post(&player_, 0, BATTLE_FX_FOCUS_END);
    int32_t frames = 0;
    while ((Side0().focus & kBattleFxFocusCutIn) != 0 && frames < 100) {
      EXPECT_EQ(Side0().boundActor, &player_) << c.name << " while the cut-in runs";
      Frames(1);
      ++frames;
    }
    ASSERT_EQ(Side0().cutInState, 0) << c.name;
    if (c.specialState) {
      EXPECT_EQ(Side0().boundActor, &player_) << c.name << ": the mode runs on";
      player_.info.specialState = false;
      frames = 0;
      while ((Side0().focus & kBattleFxFocusMode) != 0 && frames < 100) {
        Frames(1);
        ++frames;
      }
      ASSERT_EQ(Side0().modeState, 0) << c.name;
    }
    EXPECT_EQ(Side0().boundActor, nullptr) << c.name;
    EXPECT_EQ(shared_->GetSideRotation(0).y, 0.0f) << c.name << ": nothing reads the character";
  }
}

TEST_F(BattleFxSharedTest, BlendLightsTowardsTheModeAndCutInTargets) {
  world_.lights.ambient = {0.4f, 0.4f, 0.4f, 0.5f};
  world_.lights.key = {{0.0f, -1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  world_.lights.fill = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  world_.lights.cameraAngles[0] = 0.0f;
  world_.lights.cameraAngles[1] = 0.0f;
  // Idle sides leave the lights alone.
  shared_->BlendLights(0);
  EXPECT_EQ(world_.recordScale, -1.0f);

  player_.info.specialState = true;
  Post(&player_, 0, BATTLE_FX_MODE_START);
  Frames(3);  // weight 0.6
  shared_->BlendLights(0);
  const float w = Side0().modeWeight;
  EXPECT_FLOAT_EQ(world_.written.ambient.x, 0.4f * (1 - w) + 0.032f * w);
  EXPECT_FLOAT_EQ(world_.written.ambient.w, 0.5f);
  EXPECT_FLOAT_EQ(world_.written.fill.colour.x, 10.0f * w);
  // The fill turns towards the view's direction (-z at angles 0).
  EXPECT_FLOAT_EQ(world_.written.fill.direction.z, -w);
  EXPECT_FLOAT_EQ(world_.recordScale, 1.0f - w);
  EXPECT_FLOAT_EQ(Side0().colourScale.y, 1.0f * (1 - w) + 3.3f * w);

  // A cut-in in its first phase pulls the key to its target by the blur
  // weight and lights the spot at the character; the spot's colour carries
  // the weight twice, once from its record and once from the phase, so it
  // fades in more slowly than the key.
  shared_->Reset();
  player_.info.specialState = false;
  player_.info.position = {100.0f, 0.0f, 50.0f, 1.0f};
  world_.motionView[0] = true;
  const BattleFxSpotRecord spot{{0, 0, 0, 10000}, {0, 10, 0}, 0, 0, 0, 0, 0, 0};
  const BattleFxLightEvent light{{0, 0}, {0, 0}, 10, &spot};
  const BattleFxLightEventList lights{&light, 0, 1};
  Post(&player_, reinterpret_cast<uintptr_t>(&lights), BATTLE_FX_CUT_IN);
  Frames(2);  // blur 0.4
  shared_->BlendLights(0);
  const float s = Side0().blurWeight;
  EXPECT_FLOAT_EQ(world_.written.key.colour.x, 1.0f * (1 - s) + 0.45f * s);
  EXPECT_FLOAT_EQ(Side0().snapshots[0].colour.x, world_.written.key.colour.x);
  EXPECT_FLOAT_EQ(world_.spot[0], 100.0f);
  EXPECT_FLOAT_EQ(world_.spot[1], 10.0f);
  EXPECT_FLOAT_EQ(world_.spot[8], 1.0f * s * s);
  EXPECT_FLOAT_EQ(world_.recordScale, 1.0f - s);

  // A spot on a model node follows the node's matrix; a character that is
  // not shown gets no spot record.
  static hxgl::S_MATRIX44 node;
  const S_VECTOR4 shift{-5.0f, 0.0f, 0.0f, 1.0f};
  hxgl::MatrixTranslation(&node, &shift);
  services_->battleFxActorNode = [](const void*, int32_t n, hxgl::S_MATRIX44* out) {
    *out = node;
    return n == 3;
  };
  const BattleFxSpotRecord onNode{{0, 0, 0, 10000}, {0, 10, 0}, 0, 0, 0, 0, 0, 3};
  shared_->SetupSpotLight(&onNode, 0, player_.info);
  shared_->BlendLights(0);
  EXPECT_FLOAT_EQ(world_.spot[0], -5.0f);
  EXPECT_FLOAT_EQ(world_.spot[1], 10.0f);
  const uint32_t hiddenFlags[] = {kBattleFxActorRemoved, kBattleFxActorNotShown,
                                  kBattleFxActorHiddenA | kBattleFxActorHiddenB};
  for (uint32_t hidden : hiddenFlags) {
    world_.spot[0] = 99.0f;
    player_.info.flags = kBattleFxActorPlayer0 | hidden;
    shared_->BlendLights(0);
    EXPECT_EQ(world_.spot[0], 99.0f) << hidden;
  }
}

// ------------------------------------------------------------------ the sounds

TEST_F(BattleFxSharedTest, MotionSoundsFireOnceInsideTheirWindow) {
  BattleFxPerSide* perSide = CreateBattleFxPerSide();
  TestAllocator allocator;
  perSide->sounds.allocator = &allocator;
  datawriters::BattleFxSoundTableSpec spec;
  for (int16_t r = 0; r < 15; ++r) spec.materialRows.push_back({51, static_cast<int16_t>(500 + r), 0});
  for (int16_t n = 0; n < 60; ++n) spec.styleRows.push_back({n, 3});
  for (int16_t m = 0; m < 10; ++m) spec.modelRows.push_back({static_cast<int16_t>(700 + m), 0});
  const std::vector<uint8_t> file = datawriters::BuildBattleFxSoundTableFile(spec);
  ASSERT_TRUE(ReadBattleFxSoundTables(file.data(), static_cast<uint32_t>(file.size()), &perSide->sounds));

  player_.info.unitKind = 7;  // its table adds 1 below 839
  player_.info.model = 4;
  world_.groundMaterial = 2;
  const BattleFxSoundEvent step{50, 5, 9};
  const BattleFxSoundEvent voice{623, 10, 0};
  const BattleFxSoundEvent negative{-1, 10, 0};
  BattleFxSoundEventEntry entries[] = {
      {10, 20, &step, 0},      // fires: 51 on material 2 is 501, model 4's 704 follows
      {11, 20, &step, 0},      // not yet
      {10, 12, &voice, 0},     // voice event 3 (624 - 621)
      {10, 20, &negative, 0},  // a negative sound is skipped
      {3, 10, &step, 9},       // ends now while playing: stopped
  };
  BattleFxSoundEventList list{entries, 0, 5};
  Post(&player_, reinterpret_cast<uintptr_t>(&list), BATTLE_FX_MOTION_SOUNDS);
  Frames(1);
  EXPECT_EQ(world_.calls, (std::vector<std::string>{"se 501 unit 42 vol 5", "at 705 unit 42 vol 10", "voice 3 unit 42",
                                                    "stop 9"}));
  EXPECT_EQ(entries[0].handle, 77u);
  EXPECT_EQ(entries[4].handle, 0u);
  EXPECT_EQ(player_.notes, (std::vector<std::string>{"2:501", "0:3", "1:3"}));
  ReleaseBattleFxSoundTables(&perSide->sounds);
}

TEST_F(BattleFxSharedTest, MotionSoundsAfterARestartFireOnceWhateverTheirTime) {
  // A motion that restarted within the frame stands at 0.5 with a step of
  // 1.0: this frame passes 0..1.5 and the next starts at 1.5, so a sound
  // at 0 or at 1 fires now, and each sound fires exactly once.
  const BattleFxSoundEvent step{50, 10, 9};
  BattleFxSoundEventEntry entries[] = {{0, 0, &step, 0}, {1, 0, &step, 0}, {2, 0, &step, 0}};
  BattleFxSoundEventList list{entries, 0, 3};
  std::vector<size_t> played;
  for (float t : {0.5f, 1.5f, 2.5f}) {
    world_.calls.clear();
    player_.info.motionTime = t;
    shared_->PlayMotionSounds(&player_, &list);
    played.push_back(world_.calls.size());
  }
  EXPECT_EQ(played, (std::vector<size_t>{2, 1, 0}));
}

TEST_F(BattleFxSharedTest, VoiceEventsOfPlayersRollTheirVoice) {
  struct Case {
    int32_t event;
    int32_t lastVoice;
    uint32_t seed;
    bool player;
  };
  // Whatever the rolls, events 0..2 of a player give voice 0..3 or none;
  // event 3 alternates with the last voice; a soldier's voice is its event.
  const Case cases[] = {{3, 3, 1, true}, {3, 1, 1, true}, {5, 1, 1, true}, {0, 1, 1, false}, {2, 2, 1, false}};
  const int32_t want[] = {2, 3, 5, 0, 2};
  for (size_t i = 0; i < std::size(cases); ++i) {
    world_.calls.clear();
    FakeActor a = player_;
    a.info.flags = cases[i].player ? kBattleFxActorPlayer0 : 0;
    a.info.lastVoice = cases[i].lastVoice;
    shared_->PlayVoiceEvent(cases[i].event, &a, a.info);
    EXPECT_EQ(world_.calls, std::vector<std::string>{"voice " + std::to_string(want[i]) + " unit 42"}) << i;
  }
  // Event 0: a first roll below 20 gives voice 1.
  int32_t seen[5] = {};
  for (uint32_t seed = 0; seed < 300; ++seed) {
    SetRandomSeed(seed * 7919u);
    const uint32_t first = (GetRandomSeed() * 1103515245u + 12345u) >> 16;
    world_.calls.clear();
    shared_->PlayVoiceEvent(0, &player_, player_.info);
    if (first % 100 < 20) {
      EXPECT_EQ(world_.calls, std::vector<std::string>{"voice 1 unit 42"}) << seed;
    }
    seen[world_.calls.empty() ? 4 : world_.calls[0][6] - '0']++;
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[4], 0);  // nothing played
  EXPECT_EQ(seen[2] + seen[3], 0);
}

// -------------------------------------------------------- reset and release

TEST_F(BattleFxSharedTest, ResetWhileAnActorPostsKeepsTheRingWhole) {
  // The actor update posts from its own thread while the scene drains and
  // resets: every request that stays is a whole one of the poster's.
  std::atomic<bool> stop{false};
  std::thread poster([&] {
    while (!stop.load()) shared_->PostRequest(&player_, 0, 9);
  });
  for (int32_t i = 0; i < 300; ++i) {
    shared_->ProcessRequests();
    shared_->Reset();
  }
  stop.store(true);
  poster.join();
  const uint32_t pending = shared_->PendingRequests();
  EXPECT_LE(pending, kBattleFxRingCapacity);
  static std::atomic<uint32_t> read{0};
  read = 0;
  services_->battleFxActor = [](const void* a, BattleFxActorInfo* out) {
    ++read;
    *out = Actor(a)->info;
    return true;
  };
  Frames(1);
  EXPECT_EQ(shared_->PendingRequests(), 0u);
  EXPECT_EQ(read.load(), pending);
}

TEST_F(BattleFxSharedTest, DemoEventResetsTheDirector) {
  Post(&player_, reinterpret_cast<uintptr_t>(&kLights), BATTLE_FX_CUT_IN);
  Frames(2);
  Post(&player_, 0, BATTLE_FX_MODE_START);
  world_.demoType = 7;
  world_.quality[0].clear();
  world_.blur[1].clear();
  Frames(1);
  EXPECT_EQ(shared_->PendingRequests(), 0u);
  EXPECT_EQ(Side0().focus, 0u);
  EXPECT_EQ(Side0().cutInState, 0);
  EXPECT_EQ(Side0().blurWeight, 0.0f);
  EXPECT_EQ(Side0().boundActor, nullptr);
  EXPECT_EQ(world_.quality[0], std::vector<int32_t>{0});
  EXPECT_EQ(world_.blur[1], std::vector<float>{0.0f});
}

TEST_F(BattleFxSharedTest, SceneEndReleasesAndDestroysTheThree) {
  CreateBattleEffectObjects();
  ASSERT_NE(Effect::g_pPlayerEffectSlots, nullptr);
  SetupBattleFxObjects();
  ASSERT_TRUE(GetBattleFxPerSide()->HasWorkArea());
  world_.calls.clear();
  ReleaseBattleFxWorld();
  EXPECT_EQ(world_.calls, (std::vector<std::string>{"free spot 7", "free spot 8"}));
  EXPECT_FALSE(GetBattleFxPerSide()->HasWorkArea());
  DestroyBattleFxObjects();
  EXPECT_EQ(GetBattleFxShared(), nullptr);
  EXPECT_EQ(GetBattleFxPerSide(), nullptr);
  EXPECT_EQ(Effect::g_pPlayerEffectSlots, nullptr);
  // The singleton calls do nothing without the director.
  PostBattleFxRequest(&player_, 0, BATTLE_FX_MODE_START);
  ProcessBattleFxRequests();
  BlendBattleFxLights(0);
  ResetBattleFxShared();
}

}  // namespace
