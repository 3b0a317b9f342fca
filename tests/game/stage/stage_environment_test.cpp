// The environment step: the light-set load, the time of day (cycle, night
// flag and fade), the hand-over of pending requests with split view, the
// weather fades, the lightning, the view environments' set-up, the pair
// table and the area tracker's hysteresis.

#include "game/stage/stage_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stage_layout_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

using ScopedStageServices = ScopedServices<&GetStageServices, &InstallStageServices>;

// Set k's ambient red is k; the settings hold a time and a weather
// controller and two set-up views; stage 5 on an installed root.
class StageEnvironmentTest : public ::testing::Test {
 protected:
  // Installs the root first, then numbers the sets, links the controllers and sets up both views,
  // so each view is set up against settings that already hold their controllers.
  void SetUp() override {
    root_.sets[0].layout = &layout_;
    root_.sets[0].settings = &settings_;
    root_.stageNumber[0] = 5;
    root_.setCount = 1;
    root_.defaultSet = 0;
    InstallStageRoot(&root_);
    for (int32_t i = 0; i < kStageParamSetCount; ++i) {
      LightParamSet::Init(&settings_.paramSets[i]);
      // The number lets a test read from a view's base set which parameter set was chosen. The set
      // for time t and weather w is 5 + 3 * t + w, so time 1 with weather 0 shows 8.
      settings_.paramSets[i].ambient[0] = static_cast<float>(i);
    }
    settings_.time = &time_;
    settings_.weather = &weather_;
    time_.Reset();
    weather_.Reset();
    for (int32_t v = 0; v < kStageViewCount; ++v) {
      ASSERT_TRUE(SetUpViewEnvironment(&allocator_, &settings_.views[v], v, &settings_));
    }
  }
  void TearDown() override {
    // Gives back what the views took from allocator_, and tolerates a view that a test has already
    // torn down.
    for (StageViewEnvironment& view : settings_.views) TearDownViewEnvironment(&view);
    InstallStageRoot(nullptr);
  }
  // Copies the two bytes, so the offset into the header needs no particular alignment.
  void SetHeaderWord(uint32_t offset, uint16_t value) { std::memcpy(layout_.header + offset, &value, 2); }
  // Builds the light-set file as sets laid end to end. Red repeats the fixture's own numbering, so
  // set selection can still be read after a load, while green is 100 + i and tells a loaded set
  // from an initialised one.
  std::vector<uint8_t> FileSets() {
    std::vector<uint8_t> bytes(kStageLightSetFileBytes);
    for (int32_t i = 0; i < kStageFileLightSets; ++i) {
      LightParamSet set;
      LightParamSet::Init(&set);
      set.ambient[1] = 100.0f + static_cast<float>(i);
      set.ambient[0] = static_cast<float>(i);
      set.hdr[9] = 0.0f;   // clamped up to 1.1920929e-05 on the load
      set.hdr[12] = 4.0f;  // clamped down to 1
      std::memcpy(bytes.data() + i * sizeof(LightParamSet), &set, sizeof(set));
    }
    return bytes;
  }

  TestAllocator allocator_;
  StageLayout layout_;
  StageSettings settings_;
  StageRoot root_;
  // Both controllers take the address of settings_, which is declared before them; SetUp closes
  // the circle by pointing the settings back at them.
  CTimeEnvCtrl time_{&settings_};
  CWeatherEnvCtrl weather_{&settings_};
  StageSky sky_;
};

TEST_F(StageEnvironmentTest, ALightSetLoadReadsTwentyNineSetsAndStartsTheViewsFromTheMorning) {
  std::vector<uint8_t> bytes = FileSets();
  EXPECT_FALSE(LoadStageLightSets(nullptr, kStageLightSetFileBytes, &settings_));
  EXPECT_FALSE(LoadStageLightSets(bytes.data(), kStageLightSetFileBytes - 1, &settings_))
      << "a short sub-file is refused";
  EXPECT_FLOAT_EQ(settings_.paramSets[3].ambient[1], 0.0f) << "and changes nothing";
  // A marker in the first set past the file's 29, to show that the load stops at set 28.
  settings_.paramSets[29].ambient[1] = -1.0f;
  // Puts a location in force on view 1, so the check for id -1 below proves that the load clears
  // it.
  settings_.views[1].location->Request(2, true);
  ASSERT_TRUE(LoadStageLightSets(bytes.data(), kStageLightSetFileBytes, &settings_));
  // Set 28 is the last one in the file: 100 + 28.
  EXPECT_FLOAT_EQ(settings_.paramSets[28].ambient[1], 128.0f);
  EXPECT_FLOAT_EQ(settings_.paramSets[28].hdr[9], 1.1920929e-05f);
  EXPECT_FLOAT_EQ(settings_.paramSets[0].hdr[12], 1.0f);
  EXPECT_FLOAT_EQ(settings_.paramSets[0].hdr[10], 1.0f);
  EXPECT_FLOAT_EQ(settings_.paramSets[29].ambient[1], -1.0f) << "the damage zones are not the file's";
  EXPECT_EQ(time_.currentId, 1);
  EXPECT_EQ(weather_.currentId, 0);
  EXPECT_FLOAT_EQ(time_.remaining, kStageEnvTransitionTime);
  EXPECT_FLOAT_EQ(weather_.total, kStageEnvTransitionTime);
  for (const StageViewEnvironment& view : settings_.views) {
    EXPECT_EQ(view.resetFlag, 0);
    EXPECT_EQ(view.location->currentId, -1);
    EXPECT_EQ(view.specialArea->state, kEnvCtrlSettled);
    // The time was put in force while the weather had no id yet: set
    // 5 + 1 * 3 - 1.
    EXPECT_FLOAT_EQ(view.baseSet.ambient[0], 7.0f);
  }
  // A load with no sky touches no night flag; with one, the morning clears it.
  settings_.sky = &sky_;
  // Set beforehand so that the clearing by the second load can be seen.
  sky_.nightFlag = 1;
  ASSERT_TRUE(LoadStageLightSets(bytes.data(), kStageLightSetFileBytes, &settings_));
  EXPECT_EQ(sky_.nightFlag, 0);
  EXPECT_FLOAT_EQ(sky_.blendWeight, 1.0f);
  EXPECT_FLOAT_EQ(settings_.views[0].baseSet.ambient[0], 8.0f) << "the weather is set now";
}

TEST_F(StageEnvironmentTest, TheTimeOfDayAdvancesOnlyOnACyclingStage) {
  // The extra value of the set in force gives the length of the blend that leaves it; it comes
  // back below as a total of 3.
  settings_.paramSets[8].extra = 3;  // time 1, weather 0: the set being left
  weather_.Request(static_cast<ENV_STG_WEATHER_LIGHT>(0), true);
  time_.Request(static_cast<STG_TIME_ID>(1), true);
  // Restores a full hold, which the ten long steps below must leave uncounted while the cycle word
  // is 0.
  time_.remaining = kStageEnvTransitionTime;
  for (int32_t f = 0; f < 10; ++f) StepStageEnvControllers(&settings_, 1.0f);
  EXPECT_EQ(time_.state, kEnvCtrlSettled);
  EXPECT_EQ(settings_.requestFlags & kEnvRequestTime, 0u);

  SetHeaderWord(kLayoutTimeCycleWord, 1);
  settings_.sky = &sky_;
  // If the earlier steps had used up the hold, this first short step would already begin the
  // blend. It takes two.
  StepStageEnvControllers(&settings_, 0.01f);
  EXPECT_EQ(time_.state, kEnvCtrlSettled) << "the hold is not over";
  StepStageEnvControllers(&settings_, 0.01f);
  // The hold ran out: the next time is requested and begun in the same frame.
  EXPECT_EQ(time_.state, kEnvCtrlBlending);
  // Time 1 is followed by time 2, with the blend length taken from set 8.
  EXPECT_EQ(time_.targetId, 2);
  EXPECT_FLOAT_EQ(time_.total, 3.0f);
  // The phase names the kind of controller whose blend was begun: 1 for the time here, 3 for a
  // location and 4 for a special area in the view test below.
  EXPECT_EQ(settings_.phase, 1);
  // Beginning the request also takes its flag down, so it is not begun again on the next step.
  EXPECT_EQ(settings_.requestFlags & kEnvRequestTime, 0u);
}

TEST_F(StageEnvironmentTest, TheNightShowsWhenTimeThreeBeginsAndFadesWhileItIsLeft) {
  settings_.sky = &sky_;
  // Leaving time 3 will take 4 units, which the fade check below divides by.
  settings_.paramSets[5 + 9].extra = 4;  // time 3, weather 0
  weather_.Request(static_cast<ENV_STG_WEATHER_LIGHT>(0), true);
  time_.Request(static_cast<STG_TIME_ID>(2), true);
  ASSERT_TRUE(time_.Request(static_cast<STG_TIME_ID>(3), false));
  // The request on the controller only leaves an id pending; the step looks for pending ids of a
  // kind when its flag is raised, so a test that talks to the controller directly raises the flag
  // itself.
  settings_.requestFlags |= kEnvRequestTime;
  StepStageEnvControllers(&settings_, 1.0f);
  // The flag goes up as the blend towards time 3 begins, before time 3 is the current one.
  EXPECT_EQ(sky_.nightFlag, 1);
  // Three more units finish the blend, which the assertion confirms before time 3 is left again.
  for (int32_t f = 0; f < 3; ++f) StepStageEnvControllers(&settings_, 1.0f);
  ASSERT_EQ(time_.currentId, 3);

  ASSERT_TRUE(time_.Request(static_cast<STG_TIME_ID>(0), false));
  settings_.requestFlags |= kEnvRequestTime;
  // This step only begins the blend. Progress starts with the next one, so step f of the loop
  // stands at f / 4: about 0.924 after the first step, 0.707 after the second and 0 after the
  // fourth.
  StepStageEnvControllers(&settings_, 1.0f);
  for (int32_t f = 1; f <= 4; ++f) {
    StepStageEnvControllers(&settings_, 1.0f);
    // From 1 down to 0 along the eased quarter cosine of the progress.
    EXPECT_NEAR(sky_.nightFade, std::cos(static_cast<float>(f) / 4.0f * 1.5707963f), 1e-6f);
  }
  EXPECT_EQ(sky_.nightFlag, 1) << "cleared only when time 1 is reached";
  EXPECT_NEAR(sky_.nightFade, 0.0f, 1e-6f);
}

// View 1 starts a special-area blend, then view 0 asks for a location and a damage zone. The
// location has to wait for view 1, while the damage zone begins in the same step.
TEST_F(StageEnvironmentTest, ViewChangesWaitForEveryActiveViewControllerButDamageZonesDoNot) {
  ScopedStageServices services;
  // Split view has to be on, since view 1's controllers hold nothing up unless that view is
  // active.
  services->secondViewActive = [] { return true; };
  settings_.paramSets[0].extra = 4;
  StageViewEnvironment& view1 = settings_.views[1];
  view1.specialArea->Request(1, false);
  settings_.requestFlags = kEnvRequestSpecialArea;
  StepStageEnvControllers(&settings_, 1.0f);
  ASSERT_EQ(view1.specialArea->state, kEnvCtrlBlending);
  EXPECT_EQ(settings_.phase, 4);

  settings_.views[0].location->Request(1, false);
  settings_.views[0].sysDmgZone->Request(static_cast<STG_SYSDMGZONE_ENV>(1), false);
  settings_.requestFlags = kEnvRequestLocation | kEnvRequestSysDmgZone;
  StepStageEnvControllers(&settings_, 1.0f);
  EXPECT_NE(settings_.views[0].location->state, kEnvCtrlBlending) << "view 1's blend still runs";
  EXPECT_EQ(settings_.views[0].sysDmgZone->state, kEnvCtrlBlending);
  // The begun damage zone lost its flag. The location keeps its own, which is what makes later
  // steps try it again.
  EXPECT_EQ(settings_.requestFlags, kEnvRequestLocation);
  int32_t frames = 0;
  // The flag falls in the step that begins the location. The limit of 20 turns a request that
  // never begins into a failed check instead of an endless loop.
  while ((settings_.requestFlags & kEnvRequestLocation) != 0 && frames < 20) {
    StepStageEnvControllers(&settings_, 1.0f);
    ++frames;
  }
  EXPECT_EQ(settings_.views[0].location->state, kEnvCtrlBlending);
  EXPECT_EQ(settings_.phase, 3);
  // More than one step shows that the location really waited for the running blend.
  EXPECT_GT(frames, 1);
}

TEST_F(StageEnvironmentTest, WithSplitViewOffViewOneIsNeitherSteppedNorBegunNorRefreshed) {
  weather_.Request(static_cast<ENV_STG_WEATHER_LIGHT>(0), true);
  time_.Request(static_cast<STG_TIME_ID>(1), true);
  StageViewEnvironment& view1 = settings_.views[1];
  view1.location->Request(1, false);
  // Begins the blend by hand, without the step, so that view 1 has a running blend that a wrong
  // step would advance.
  view1.location->BeginPending();
  // Left pending with its flag raised: a step that ignored the split would begin it, so the reset
  // state below shows that view 1 was passed over.
  view1.sysDmgZone->Request(static_cast<STG_SYSDMGZONE_ENV>(0), false);
  settings_.requestFlags = kEnvRequestSysDmgZone;
  // A marker no parameter set holds, so any refresh of view 1 would overwrite it.
  view1.baseSet.ambient[0] = -5.0f;
  settings_.views[0].location->Request(0, false);
  settings_.views[0].location->BeginPending();  // something blends: the views refresh
  StepStageEnvControllers(&settings_, 1.0f);
  // Still 2 after a step of 1 unit, so the blend was not advanced.
  EXPECT_FLOAT_EQ(view1.location->remaining, 2.0f);
  EXPECT_EQ(view1.sysDmgZone->state, kEnvCtrlReset);
  EXPECT_FLOAT_EQ(view1.baseSet.ambient[0], -5.0f);
  // View 0 did refresh, to the set for time 1 and weather 0: 5 + 3 + 0.
  EXPECT_FLOAT_EQ(settings_.views[0].baseSet.ambient[0], 8.0f);
}

// The step hands each shown view's set to the light manager; a view the
// split does not show keeps what it had.
TEST_F(StageEnvironmentTest, TheStepLightsTheShownViewsFromTheirSets) {
  // The manager lives on the program heap; give it one when no earlier
  // test left one with room.
  alignas(16) static uint8_t arena[4u << 20];
  CBlockHeap& heap = GetProgramHeap().heap;
  // Asks for 64 KB beyond the manager's own size, so a heap that earlier tests nearly filled is
  // set up again.
  if (heap.GetArenaBase() == nullptr || heap.GetFreeBytes() < sizeof(LightManager) + (64u << 10)) {
    // The arena is static because the program heap outlives this test and keeps using it.
    ASSERT_TRUE(heap.Init(arena, sizeof arena));
  }
  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  lights->InitDefaults();
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split);
    // Restores the defaults for each pass, so what view 1 shows comes from this pass alone.
    lights->InitDefaults();
    ScopedStageServices services;
    // The unary plus turns each lambda into a plain function pointer; without it the two branches
    // would have different types and no common one.
    services->secondViewActive = split ? +[] { return true; } : +[] { return false; };
    settings_.views[0].baseSet.ambient[1] = 0.125f;
    settings_.views[1].baseSet.ambient[1] = 0.25f;
    settings_.views[0].baseSet.light0.colour[2] = 0.5f;
    // A frame time of 0 advances no blend, so the values just written into the base sets are the
    // ones handed over.
    UpdateStageEnvironment(&settings_, 0.0f);
    EXPECT_EQ(lights->GetAmbient(0)[1], 0.125f);
    EXPECT_EQ(lights->GetDirectionalSlot(0, 0)->light.colour[2], 0.5f);
    EXPECT_FLOAT_EQ(lights->GetAmbient(1)[1], split ? 0.25f : 0.47f) << "view 1's default unless shown";
  }
  DestroyLightManager();
  UpdateStageEnvironment(&settings_, 0.0f);  // no manager: nothing to light
}

TEST_F(StageEnvironmentTest, TheWeatherFadesRiseAndFallAtTheirRates) {
  // The kind is set on view 0 only, but the cover is checked on view 1 as well: the ramp goes to
  // both views.
  settings_.viewAmbientKind[0] = 4;
  for (int32_t f = 1; f <= 10; ++f) {
    // Each step of 1 unit adds a tenth, so ten steps bring the cover to 1.
    UpdateSnowCoverRamp(&settings_, 1.0f);
    EXPECT_NEAR(settings_.views[1].baseSet.snowCover[12], f / 10.0f, 1e-6f);
  }
  // The rise takes 10 units and the fall 3, so the accumulator left by the rise is first cut to
  // the fall's range. At 3 of 3 the cover still reads 1, and the next three steps take it to 0.
  settings_.viewAmbientKind[0] = 0;
  // The first falling step only brings the accumulator down to 3.
  UpdateSnowCoverRamp(&settings_, 1.0f);
  EXPECT_FLOAT_EQ(settings_.views[0].baseSet.snowCover[12], 1.0f);
  float last = 1.0f;
  for (int32_t f = 0; f < 3; ++f) {
    UpdateSnowCoverRamp(&settings_, 1.0f);
    EXPECT_LT(settings_.views[0].baseSet.snowCover[12], last);
    last = settings_.views[0].baseSet.snowCover[12];
  }
  EXPECT_FLOAT_EQ(last, 0.0f) << "down within 3 units";

  settings_.viewAmbientKind[0] = 1;
  // Twelve units would carry an uncapped rise further; in this mode the value stops at 0.5.
  for (int32_t f = 0; f < 12; ++f) StepWeatherFadeB(&settings_, 1.0f);
  EXPECT_FLOAT_EQ(settings_.views[1].fadeBValue, 0.5f) << "mode 1 rises to half";
  EXPECT_TRUE(IsWeatherFadeBMode(&settings_));
  // Under kind 20 the limit is 1, and one step of 1 unit is enough to get there from 0.5.
  settings_.viewAmbientKind[0] = 20;
  StepWeatherFadeB(&settings_, 1.0f);
  EXPECT_FLOAT_EQ(settings_.views[0].fadeBValue, 1.0f);
}

// Collects what the lightning asks of the services: one red value for each setFlashLight call, 0
// while the light is dark, and counts of lights taken, lights released and thunders.
struct FlashLog {
  std::vector<float> red;
  int32_t thunders = 0;
  int32_t taken = 0;
  int32_t released = 0;
};
// The service lambdas capture nothing, so they reach the test's local log through this pointer. It
// is valid only while that test runs.
FlashLog* g_log = nullptr;

TEST_F(StageEnvironmentTest, AThunderstormFlashBlinksFadesWithOneThunderAndGivesItsLightBack) {
  FlashLog log;
  g_log = &log;
  ScopedStageServices services;
  services->takeFlashLight = [] {
    ++g_log->taken;
    return static_cast<uint8_t>(3);
  };
  services->releaseFlashLight = [](uint8_t slot) {
    EXPECT_EQ(slot, 3);
    ++g_log->released;
  };
  services->setFlashLight = [](uint8_t, const float*, const float* colour) { g_log->red.push_back(colour[0]); };
  services->playPositionalSe = [](int32_t id, const float*, float volume) {
    EXPECT_EQ(id, 866);
    EXPECT_FLOAT_EQ(volume, 1.0f);
    ++g_log->thunders;
  };
  // Kind 20 is the storm; it is set on view 1, so the lightning record with the same index is the
  // one that runs.
  settings_.viewAmbientKind[1] = 20;
  StageLightning& l = settings_.lightning[1];
  int32_t checks = 0;
  int32_t flashes = 0;
  // A fixed seed makes the number of flashes the same on each run.
  SetRandomSeed(12345);
  for (int32_t i = 0; i < 400; ++i) {
    // Putting the timer back to 2.5 with a frame time of 0 makes each pass exactly one draw for a
    // flash.
    l.timer = 2.5f;
    UpdateStageLightning(&settings_, 0.0f);
    ++checks;
    if (l.flashActive != 0) {
      ++flashes;
      // Dropped at once, so the next pass draws again instead of running this flash.
      l.flashActive = 0;
    }
  }
  // 400 draws at 0.4 give about 160 flashes; the tolerance accepts roughly 128 to 192.
  EXPECT_NEAR(static_cast<double>(flashes) / checks, 0.4, 0.08);

  l.flashActive = 1;
  l.timer = 0.0f;
  // Steps of 0.05 pass the end of the flash at 1.0 after about 20 rounds. The bound of 25 only
  // stops a flash that never ends.
  for (int32_t f = 0; f < 25 && l.flashActive != 0; ++f) UpdateStageLightning(&settings_, 0.05f);
  EXPECT_EQ(l.flashActive, 0);
  // 0xFF means that no light is held.
  EXPECT_EQ(l.lightSlot, 0xFF);
  // Exactly one light was taken in the whole test so far, so the draws above took none: a light is
  // taken only when a flash is stepped.
  EXPECT_EQ(log.taken, 1);
  EXPECT_EQ(log.released, 1);
  EXPECT_EQ(log.thunders, 1);
  // Taken lit, then 0.00, 0.05 on; 0.10, 0.15 off; 0.20, 0.25 on; the fade
  // from 0.30; off at 1.0.
  ASSERT_GE(log.red.size(), 8u);
  // Entry 0 was logged when the light was taken, so the six blink steps are entries 1 to 6 and the
  // fade starts at entry 7.
  const std::vector<float> blink(log.red.begin() + 1, log.red.begin() + 7);
  EXPECT_EQ(blink, (std::vector<float>{5, 5, 0, 0, 5, 5}));
  EXPECT_NEAR(log.red[7], 5.0f, 1e-4f);
  EXPECT_LT(log.red[8], log.red[7]);
  EXPECT_FLOAT_EQ(log.red.back(), 0.0f);

  // Leaving the storm gives a held light back at once.
  l.flashActive = 1;
  l.timer = 0.0f;
  UpdateStageLightning(&settings_, 0.05f);
  // Any kind other than the storm's will do; the flash is cut off in its blink, long before its
  // own end at 1.0.
  settings_.viewAmbientKind[1] = 3;
  UpdateStageLightning(&settings_, 0.05f);
  EXPECT_EQ(log.released, 2);
  EXPECT_EQ(l.lightSlot, 0xFF);
  EXPECT_EQ(l.flashActive, 0);
  // The log is about to go out of scope, so the pointer must not be left on it.
  g_log = nullptr;
}

TEST_F(StageEnvironmentTest, AViewSetUpThatCannotAllocateLeavesNothingBehind) {
  // Three blocks for each of the two views set up by the fixture.
  EXPECT_EQ(allocator_.LiveBlocks(), 6);
  for (const AllocTag& tag : allocator_.Tags()) EXPECT_EQ(tag.kind, 41u);
  StageViewEnvironment view;
  allocator_.RefuseAllocation(3);
  EXPECT_FALSE(SetUpViewEnvironment(&allocator_, &view, 0, &settings_));
  // Back to the fixture's six: a failed set-up gives back whatever it had taken before the
  // refusal.
  EXPECT_EQ(allocator_.LiveBlocks(), 6);
  EXPECT_EQ(view.location, nullptr);
  // An index of -1 marks the view as not set up, so the failure leaves no half-made view that
  // looks usable.
  EXPECT_EQ(view.viewIndex, -1);
  // The fixture's TearDown will reach this view a second time, so tearing down has to be
  // repeatable.
  TearDownViewEnvironment(&settings_.views[1]);
  EXPECT_EQ(allocator_.LiveBlocks(), 3);
  EXPECT_EQ(settings_.views[1].resetFlag, 1);
  // Without its controllers the view has no set to choose, and the refresh reports that by
  // returning false.
  EXPECT_FALSE(RefreshViewBaseSet(&settings_, &settings_.views[1]));
}

// A record that holds nothing of its own (references filled by a caller)
// comes back with no references, default sets, no phase or request and
// both fades at 0; the views are not the reset's.
TEST_F(StageEnvironmentTest, TheEnvironmentResetClearsReferencesSetsPhaseRequestsAndFades) {
  // A separate record, because the reset only drops references. Clearing the fixture's settings
  // would also cut them off from the controllers the fixture set up.
  StageSettings settings;
  StageWater water;
  settings.water = &water;
  settings.sky = &sky_;
  settings.time = &time_;
  settings.weather = &weather_;
  settings.phase = 3;
  settings.requestFlags = kEnvRequestTime | kEnvRequestWeather | kEnvRequestLocation | kEnvRequestSysDmgZone;
  settings.fadeA = 7.0f;
  settings.fadeB = 2.5f;
  for (LightParamSet& set : settings.paramSets) {
    // One float and one index are changed in each set, so the comparison below fails unless every
    // set is initialised again.
    set.ambient[2] = 9.0f;
    set.indexA = 4;
  }
  ResetStageSettingsEnvironment(&settings);
  EXPECT_EQ(settings.water, nullptr);
  EXPECT_EQ(settings.sky, nullptr);
  EXPECT_EQ(settings.wind, nullptr);
  EXPECT_EQ(settings.time, nullptr);
  EXPECT_EQ(settings.weather, nullptr);
  EXPECT_EQ(settings.envLock, nullptr);
  EXPECT_EQ(settings.phase, 0);
  EXPECT_EQ(settings.requestFlags, 0u);
  EXPECT_EQ(settings.fadeA, 0.0f);
  EXPECT_EQ(settings.fadeB, 0.0f);
  LightParamSet fresh;
  LightParamSet::Init(&fresh);
  for (int32_t i = 0; i < kStageParamSetCount; ++i) {
    // Compares only the bytes before spare; what lies from there on is not part of this check.
    EXPECT_EQ(std::memcmp(&settings.paramSets[i], &fresh, offsetof(LightParamSet, spare)), 0) << i;
  }
  // With no controllers left the step has nothing to begin.
  UpdateStageEnvironment(&settings, 0.01f);
  // A null record must be accepted without effect.
  ResetStageSettingsEnvironment(nullptr);
}

TEST_F(StageEnvironmentTest, TheSkyVariantFollowsTheTargetTimeHalfWayThroughACyclingBlend) {
  weather_.Request(static_cast<ENV_STG_WEATHER_LIGHT>(1), true);
  time_.Request(static_cast<STG_TIME_ID>(1), true);
  // The results here fit 3 * (time - 1) + weather: time 1 with weather 1 gives 1, and time 3 with
  // weather 1 gives 7.
  EXPECT_EQ(FindTimeWeatherPair(&settings_), 1);
  // Gives the set in force, time 1 with weather 1, a blend length of 4, so the update by 2 units
  // below stands exactly half way.
  settings_.paramSets[5 + 3 + 1].extra = 4;
  time_.Request(static_cast<STG_TIME_ID>(3), false);
  time_.BeginPending();
  time_.Update(2.0f);  // progress 0.5
  EXPECT_EQ(FindTimeWeatherPair(&settings_), 1) << "without the cycle word the current time counts";
  SetHeaderWord(kLayoutTimeCycleWord, 1);
  EXPECT_EQ(FindTimeWeatherPair(&settings_), 7);
  time_.Request(static_cast<STG_TIME_ID>(0), true);
  // Time 0 has no row in the pair table, so there is no pair to find.
  EXPECT_EQ(FindTimeWeatherPair(&settings_), -1);
}

// What the ambient steps asked of the stage effects: "start v k" and
// "stop v k" in order.
std::vector<std::string>* g_effects = nullptr;
int32_t g_locationKind = -1;
int32_t g_locationType = -1;

// Adds recording services to the environment fixture, so a test can check which effects were
// started and stopped and in what order.
class StageAmbientTest : public StageEnvironmentTest {
 protected:
  void SetUp() override {
    // The base set-up runs first because the ambient steps need its installed root and views.
    StageEnvironmentTest::SetUp();
    g_effects = &effects_;
    g_locationKind = -1;
    g_locationType = -1;
    services_->startAmbientEffect = [](int32_t v, int32_t k) { g_effects->push_back(Entry("start", v, k)); };
    services_->stopAmbientEffects = [](int32_t v, int32_t k) { g_effects->push_back(Entry("stop", v, k)); };
    // Ignores the view index: both views would get the same location.
    services_->playerLocationRecord = [](int32_t, int32_t* kind, int32_t* type) {
      *kind = g_locationKind;
      *type = g_locationType;
      return g_locationKind >= 0;
    };
  }
  void TearDown() override {
    // effects_ belongs to the test object, so the global pointer is dropped before the object goes
    // away.
    g_effects = nullptr;
    StageEnvironmentTest::TearDown();
  }
  static std::string Entry(const char* what, int32_t v, int32_t k) {
    return std::string(what) + " " + std::to_string(v) + " " + std::to_string(k);
  }

  ScopedStageServices services_;
  std::vector<std::string> effects_;
};

TEST_F(StageAmbientTest, ASpecialAreaWinsOverTheAreaAndTheStageDecidesWhetherEffectsStart) {
  // The view stands in cell 3, whose first setting names the ambient kind, here 2. No stop is
  // logged on the first update because no kind was in force yet.
  layout_.areaSettings[3][0] = 2;
  settings_.views[0].areaCell = 3;
  UpdateViewAmbient(&settings_, 0);
  EXPECT_EQ(settings_.viewAmbientKind[0], 2);
  EXPECT_EQ(effects_, (std::vector<std::string>{"start 0 2"}));
  // A special area in force overrides the cell: area 1 gives kind 17, and area 0 further down
  // gives kind 15, although the cell still says 2.
  settings_.views[0].specialArea->Request(1, true);
  effects_.clear();
  UpdateViewAmbient(&settings_, 0);
  EXPECT_EQ(settings_.viewAmbientKind[0], 17);
  // The old effect stops before the new one starts.
  EXPECT_EQ(effects_, (std::vector<std::string>{"stop 0 2", "start 0 17"}));

  root_.stageNumber[0] = 40;
  settings_.views[0].specialArea->Request(0, true);
  effects_.clear();
  UpdateViewAmbient(&settings_, 0);
  EXPECT_EQ(settings_.viewAmbientKind[0], 15) << "the kind changes for the footsteps";
  EXPECT_EQ(effects_, (std::vector<std::string>{"stop 0 17"})) << "but no effect starts on stage 40";
}

TEST_F(StageAmbientTest, InSplitScreenPlayBothViewsChangeTheirEffects) {
  // Flag 0x1 is what makes a change on one view act on the effects of both.
  services_->gameModeFlags = [] { return 0x1u; };
  // View 1 is said to have effect 4 already, which is why the expected list holds a stop for view
  // 1 but no start.
  services_->hasAmbientEffect = [](int32_t v, int32_t k) { return v == 1 && k == 4; };
  layout_.areaSettings[5][0] = 4;
  settings_.viewAmbientKind[1] = 3;
  settings_.views[1].areaCell = 5;
  UpdateViewAmbient(&settings_, 1);
  EXPECT_EQ(effects_, (std::vector<std::string>{"stop 0 3", "start 0 4", "stop 1 3"}));
  EXPECT_EQ(settings_.viewAmbientKind[1], 4);
  // Only the effects are shared. View 0's recorded kind stays as it was, because the update was
  // for view 1.
  EXPECT_EQ(settings_.viewAmbientKind[0], -1);
  // An entry outside 0..20 holds no kind.
  layout_.areaSettings[5][0] = 30;
  UpdateViewAmbient(&settings_, 1);
  EXPECT_EQ(settings_.viewAmbientKind[1], -1);
}

TEST_F(StageAmbientTest, ThePlayersLocationDrivesTheLocationControllerAndItsEffect) {
  g_locationKind = 2;
  // The record's two values go different ways: the kind becomes the location id, 2 here, and the
  // type selects the ambient effect.
  g_locationType = 4;  // maps to kind 17
  UpdateViewLocationAmbient(&settings_, 0);
  EXPECT_EQ(settings_.views[0].location->currentId, 2);
  EXPECT_EQ(effects_, (std::vector<std::string>{"start 0 17"}));
  effects_.clear();
  UpdateViewLocationAmbient(&settings_, 0);
  EXPECT_TRUE(effects_.empty()) << "the same typed location changes nothing";
  g_locationType = 0;  // untyped: the view's effects stop and the location is left
  UpdateViewLocationAmbient(&settings_, 0);
  EXPECT_EQ(effects_, (std::vector<std::string>{"stop 0 -1"}));
  // Location 5 is what the controller holds once a location has been left.
  EXPECT_EQ(settings_.views[0].location->currentId, 5);
  // Type 6 counts as typed but lies past the kind table: no effect, no
  // read beyond it.
  effects_.clear();
  g_locationKind = 1;
  g_locationType = 6;
  UpdateViewLocationAmbient(&settings_, 0);
  EXPECT_TRUE(effects_.empty());
  // The type only decides the effect; the location itself still changes to 1.
  EXPECT_EQ(settings_.views[0].location->currentId, 1);
}

TEST_F(StageAmbientTest, WithoutSplitViewOnlyViewZerosEnvironmentIsUpdated) {
  // A trap value: a view without a position that was wrongly treated as standing in cell 0 would
  // show kind 6 instead of its default 9.
  layout_.areaSettings[0][0] = 6;
  settings_.views[0].defaultAmbient = 9;
  settings_.views[1].defaultAmbient = 9;
  UpdateViewEnvironments(&settings_);
  EXPECT_EQ(settings_.viewAmbientKind[0], 9) << "no position: the default kind";
  EXPECT_EQ(settings_.viewAmbientKind[1], -1);
  // The same call now reaches view 1 as well, which shows that only the split kept it out before.
  services_->secondViewActive = [] { return true; };
  UpdateViewEnvironments(&settings_);
  EXPECT_EQ(settings_.viewAmbientKind[1], 9);
}

std::vector<float>* g_sunRecord = nullptr;

TEST(StageSunLightTest, TheViewsSunRecordOfTheBlockBeingFilledGoesToTheDeferredLightingScaled) {
  StageLayoutFixture stage;  // gives the program heap an arena for the queue
  ASSERT_TRUE(stage.Make(1, 1, 5));
  // The frame light blocks are indexed through the queue, so it has to exist before one is asked
  // for.
  ASSERT_NE(CreateRenderQueue(), nullptr);
  std::vector<float> record;
  g_sunRecord = &record;
  ScopedStageServices services;
  // Copies the record out, so it can still be examined after the queue is destroyed. A second
  // submission would replace the first.
  services->submitSunLight = [](const float* r) { g_sunRecord->assign(r, r + kSunLightRecordFloats); };
  LightParamSet& set = GetFrameLightBlock(GetRenderQueue()->GetWriteIndex())->lightParams[1];
  LightParamSet::Init(&set);
  // Distinct values show which entry lands where. Entry 12, for one, is 3.0 and comes out last as
  // 6.0 under the scale of 2.
  for (int32_t i = 0; i < 23; ++i) set.snowCover[i] = static_cast<float>(i) * 0.25f;
  set.snowCover[7] = 0.5f;
  SubmitViewLightToDeferred(1, 2.0f);
  SubmitViewLightToDeferred(2, 2.0f);  // no such view: nothing more
  DestroyRenderQueue();
  g_sunRecord = nullptr;
  ASSERT_EQ(record.size(), static_cast<size_t>(kSunLightRecordFloats));
  // The squared length is enough, since it is 1 exactly when the length is 1.
  const float length = record[0] * record[0] + record[1] * record[1] + record[2] * record[2];
  EXPECT_NEAR(length, 1.0f, 1e-5f) << "a direction";
  // Skips the direction and the fourth float, which is not checked here. The 19 values that remain
  // make up the rest of a 23-float record.
  const std::vector<float> tail(record.begin() + 4, record.end());
  EXPECT_EQ(tail, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 0.95f, 0.95f, 0.95f, 1.0f, 1.5f, 1.5f, 1.5f, 32.0f,
                                      0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.25f, 6.0f}));
}

TEST(StageSunLightTest, TheDrawingSidesSubmissionReadsTheBlockBeingDrawn) {
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(1, 1, 5));
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  // Starting a frame buffer moves the write index off the read index, which the next assertion
  // relies on.
  ASSERT_TRUE(queue->BeginFrameBuffer());
  ASSERT_NE(queue->GetReadIndex(), queue->GetWriteIndex()) << "the fault shows only with two blocks";
  std::vector<float> record;
  g_sunRecord = &record;
  ScopedStageServices services;
  services->submitSunLight = [](const float* r) { g_sunRecord->assign(r, r + kSunLightRecordFloats); };
  LightParamSet& drawn = GetFrameLightBlock(queue->GetReadIndex())->lightParams[0];
  LightParamSet& filled = GetFrameLightBlock(queue->GetWriteIndex())->lightParams[0];
  LightParamSet::Init(&drawn);
  LightParamSet::Init(&filled);
  // Different values in the two blocks tell them apart: under the scale of 2 the drawn block gives
  // 0.5 and the filled one 1.5.
  drawn.snowCover[12] = 0.25f;
  filled.snowCover[12] = 0.75f;
  SubmitDrawnViewLightToDeferred(0, 2.0f);
  ASSERT_EQ(record.size(), static_cast<size_t>(kSunLightRecordFloats));
  EXPECT_FLOAT_EQ(record.back(), 0.5f) << "the drawn block's wetness, scaled";
  SubmitViewLightToDeferred(0, 2.0f);
  EXPECT_FLOAT_EQ(record.back(), 1.5f) << "the stepping side's: the block being filled";
  // Emptied so that a submission for view 2, which does not exist, would show up as a record that
  // is no longer empty.
  record.clear();
  SubmitDrawnViewLightToDeferred(2, 1.0f);
  EXPECT_TRUE(record.empty());
  DestroyRenderQueue();
  g_sunRecord = nullptr;
}

TEST(StageAreaTrackingTest, TheAreaChangesOnlyWhenAllFourProbesAgree) {
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(4, 1, 5));
  // Cells 0 and 1 are area 1, cells 2 and 3 area 2. The border between them lies between x = 995
  // and x = 1005.
  for (int32_t x = 0; x < 4; ++x) stage.Cell(x, 0).areaFirst = static_cast<int8_t>(x < 2 ? 1 : 2);
  hxgl::S_VECTOR4 deep{1250.0f, 0.0f, 250.0f, 1.0f};
  hxgl::S_VECTOR4 border{1005.0f, 0.0f, 250.0f, 1.0f};
  // Well inside area 2, so all the probes agree and the area changes from 1.
  EXPECT_EQ(TrackArea(&deep, 1), 2);
  EXPECT_EQ(TrackArea(&border, 1), 1) << "the probe at x - 10 is still in area 1";
  // The same point as above, but coming from area 2: the probes disagree, so the area already held
  // is kept. This stops the area from flickering while someone stands on the border.
  EXPECT_EQ(TrackArea(&border, 2), 2);
  stage.root.stageNumber[0] = 120;
  // On stage 120 the result is 0, even for the point that all probes placed in area 2.
  EXPECT_EQ(TrackArea(&deep, 1), 0);
}

}  // namespace
