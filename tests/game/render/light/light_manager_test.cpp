// The light manager: its defaults, the pools and rings, the animation of
// point lights, the per-view lists, the parameter file, the frame capture
// and the hand-over to the renderer's light record.

#include "game/render/light/light_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/scene/scene_context.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/light/light_services.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/light_params_writer.h"

namespace {

using LightServicesScope = ScopedServices<&GetLightServices, &InstallLightServices>;

// Every test gets its own manager, reset to defaults and then given a few known presets, so the
// expected numbers below trace back to the values set here. A class record lists on time, off
// time, phase spread, lowest intensity, jitter reach and the one-shot flag, in that order.
class LightManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = std::make_unique<LightManager>();
    manager_->InitDefaults();
    // Class 0: a plain class; class 1 pulses once; class 2 ramps down.
    manager_->colourPresets[2] = {0.5f, 0.25f, 1.0f};
    // Range 100 is the source of the attenuation figures checked later: 1 / (2 x 100)^2 for the
    // first and 100^2 = 10000 for the last.
    manager_->attenuationPresets[1] = {100.0f, 2.0f, 3.0f};
    manager_->lightClasses[1] = {10.0f, 10.0f, 0.0f, 0.5f, 0.0f, 1};
    manager_->lightClasses[2] = {0.0f, 20.0f, 0.0f, 0.0f, 0.0f, 0};
  }

  // Adds a point light with attenuation preset 1 and colour preset 2, so its unscaled red is 0.5.
  // Class -1 means no class: the colour is not scaled. The result is the pool index, or
  // kPointLightNone when the pool is full.
  uint32_t AddAt(float x, float y, float z, int32_t lightClass = -1) {
    const float position[4] = {x, y, z, 1.0f};
    return manager_->AddDynamicLight(1, 2, lightClass, position);
  }

  std::unique_ptr<LightManager> manager_;
};

// The defaults must reach both ends of the tables, so the loop also looks at the last point entry
// (255) and the last spot entry (127) of each view, not just the first.
TEST_F(LightManagerTest, DefaultsGiveTheTwoLightGroupThreeSlotsAndTheViewRecords) {
  const LightState& s = manager_->state;
  for (uint32_t v = 0; v < kFrameLightViews; ++v) {
    EXPECT_FLOAT_EQ(s.out.ambient[v][1], 0.47f);
    EXPECT_EQ(s.out.directional.count[v], 2u);
    EXPECT_FLOAT_EQ(s.out.directional.lights[v][1].direction[0], 0.85f);
    EXPECT_EQ(s.out.directional.slotsUsed[v], 3u);
    const DirectionalSlot& sun = s.out.directional.slots[v][0];
    EXPECT_EQ(sun.shadow, 1);
    EXPECT_EQ(sun.key, 1);
    EXPECT_EQ(sun.stencil.reference, 1u);
    EXPECT_FLOAT_EQ(s.out.directional.slots[v][1].intensity, 0.4f);
    EXPECT_EQ(s.out.directional.slots[v][2].kind, DIRECTIONAL_REGION_SPHERE);
    EXPECT_EQ(s.out.directional.slots[v][2].stencil.reference, 3u);
    const ViewLightRecord* record = manager_->GetViewLightRecord(v, 2);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->words[4], 4u);
    // Compared as bit patterns, so a value that differs only by rounding fails too.
    EXPECT_EQ(std::bit_cast<uint32_t>(record->values[1]), 0x475870e6u);
    EXPECT_EQ(std::bit_cast<uint32_t>(record->values[10]), 0x3f4ccccdu);
    EXPECT_EQ(s.out.point.count[v], 0u);
    EXPECT_FLOAT_EQ(s.out.point.constants[v][255][15], 2500.0f);
    EXPECT_FLOAT_EQ(s.out.spot.constants[v][127][23], 0.1f);
  }
  EXPECT_EQ(manager_->jitterPeriod, 10);
  EXPECT_FLOAT_EQ(s.pools.frameInterval, 1.0f);
  // Two more slots fit a row; the sixth is refused.
  const float d[4] = {0, -1, 0, 0}, c[4] = {1, 1, 1, 1};
  // The defaults hold slots 0 to 2, so the free places of the five-slot row are 3 and 4. The
  // arguments are view, kind, key, shadow flag, intensity, direction and colour.
  EXPECT_EQ(manager_->AddDirectionalLight(0, 0, 5, 0, 1.0f, d, c), 3u);
  EXPECT_EQ(manager_->AddDirectionalLight(0, 0, 6, 0, 1.0f, d, c), 4u);
  EXPECT_EQ(manager_->AddDirectionalLight(0, 0, 7, 0, 1.0f, d, c), kDirectionalSlotNone);
  manager_->FreeDirectionalSlot(0, 1);
  // Index 9 lies outside the row and must leave the count alone: five used slots less slot 1 gives
  // the 4 checked next.
  manager_->FreeDirectionalSlot(0, 9);
  EXPECT_EQ(manager_->state.out.directional.slotsUsed[0], 4u);
  // A freed slot in the middle of the row is taken again; slots are not moved down to close the
  // gap.
  EXPECT_EQ(manager_->AddDirectionalLight(0, 0, 8, 0, 1.0f, d, c), 1u);
}

// The built list is packed, so a light's place in it can differ from its slot. Slots 0 and 1 are
// built although black, slot 2 is black and left out, and slot 3 therefore lands at place 2.
TEST_F(LightManagerTest, TheFirstTwoDirectionalSlotsAreBuiltEvenWhenBlack) {
  const float d[4] = {0, -1, 0, 0}, red[4] = {1, 0, 0, 1};
  for (uint32_t i = 0; i < 3; ++i) {
    DirectionalSlot* slot = manager_->GetDirectionalSlot(0, i);
    std::memset(slot->light.colour, 0, sizeof(slot->light.colour));
    // Distinct keys 10, 11 and 12 show which slot each built entry came from; 12 must not appear.
    slot->key = static_cast<int32_t>(10 + i);
  }
  ASSERT_EQ(manager_->AddDirectionalLight(0, 1, 13, 1, 1.0f, d, red), 3u);
  manager_->CollectDirectionalLights(0);
  const DirectionalLightSet& out = manager_->state.out.directional;
  ASSERT_EQ(out.count[0], 3u);
  EXPECT_EQ(out.key[0][0], 10);
  EXPECT_EQ(out.key[0][1], 11);
  EXPECT_EQ(out.key[0][2], 13);
  EXPECT_EQ(out.kind[0][2], 1);
  EXPECT_EQ(out.shadow[0][2], 1);
  EXPECT_EQ(out.slots[0][2].built, 0);
  EXPECT_EQ(out.slots[0][3].built, 1);
}

TEST_F(LightManagerTest, DynamicLightsTakeTheirPresetsAndOnlyClasses0To16Scale) {
  struct Case {
    int32_t lightClass;
    float red;
    uint8_t oneShot;
  };
  for (const Case& c : {Case{-1, 0.5f, 0}, Case{17, 0.5f, 0}, Case{1, 0.25f, 1}, Case{0, 0.0f, 0}}) {
    const uint32_t i = AddAt(1, 2, 3, c.lightClass);
    ASSERT_LT(i, kFramePointLights);
    const PointLight* light = manager_->GetPointLight(i);
    EXPECT_FLOAT_EQ(light->colour[0], c.red) << c.lightClass;
    EXPECT_FLOAT_EQ(light->baseColour[0], 0.5f);
    EXPECT_EQ(light->oneShot, c.oneShot);
    EXPECT_FLOAT_EQ(light->attenuation[0], 1.0f / (200.0f * 200.0f));
    EXPECT_FLOAT_EQ(light->attenuation[1], 4.0f);
    EXPECT_FLOAT_EQ(light->attenuation[3], 10000.0f);
    EXPECT_FLOAT_EQ(light->previousPosition[1], 2.0f);
    EXPECT_EQ(light->region, nullptr);
  }
}

// Index 256 equals the capacity and is already out of range. A second removal of index 7 must not
// return it to the ring again, or two later lights would share one entry and the live count would
// drop too far.
TEST_F(LightManagerTest, FullPoolsAnswerTheirCapacityAndBadRemovalsChangeNothing) {
  manager_->RemovePointLight(0, 3);  // empty pool
  manager_->RemovePointLight(0, 300);
  EXPECT_EQ(manager_->PointLiveCount(), 0u);
  for (uint32_t i = 0; i < kFramePointLights; ++i) ASSERT_EQ(AddAt(0, 0, 0), i);
  EXPECT_EQ(AddAt(0, 0, 0), kPointLightNone);
  EXPECT_EQ(manager_->PointLiveCount(), 256u);
  manager_->RemovePointLight(0, 256);
  manager_->RemovePointLight(0, 7);
  manager_->RemovePointLight(0, 7);  // already free
  EXPECT_EQ(manager_->PointLiveCount(), 255u);
  // 7 is the only index in the ring at this point, so the next light has to get it.
  EXPECT_EQ(AddAt(0, 0, 0), 7u);

  const float p[4] = {0, 0, 0, 1}, d[4] = {0, -1, 0, 0}, c[4] = {1, 1, 1, 1};
  for (uint32_t i = 0; i < kFrameSpotLights; ++i) {
    ASSERT_EQ(manager_->AddSpotLight(p, d, c, 50.0f, 1.0f, 0.0f, 1.0f, 0.5f), i);
  }
  EXPECT_EQ(manager_->AddSpotLight(p, d, c, 50.0f, 1.0f, 0.0f, 1.0f, 0.5f), kSpotLightNone);
  float record[kSpotLightFloats] = {};
  // A full pool refuses a light from a record in the same way as one built from separate values.
  EXPECT_EQ(manager_->AddSpotLightFromRecord(record), kSpotLightNone);
  manager_->FreeSpotLight(128);
  manager_->FreeSpotLight(5);
  EXPECT_EQ(manager_->SpotLiveCount(), 127u);
  // A record carries the reach squared, and the light's range is taken from its root: 400 gives
  // 20.
  record[kSpotLightSquaredReach] = 400.0f;
  ASSERT_EQ(manager_->AddSpotLightFromRecord(record), 5u);
  EXPECT_FLOAT_EQ(manager_->GetSpotLight(5)->range, 20.0f);
  // ClearAll empties the pools and fills the rings again.
  manager_->ClearAll();
  EXPECT_EQ(manager_->PointLiveCount(), 0u);
  EXPECT_EQ(manager_->SpotLiveCount(), 0u);
  // Clearing also drops the three default directional slots, unlike InitDefaults, which fills
  // them.
  EXPECT_EQ(manager_->state.out.directional.slotsUsed[0], 0u);
  // The refilled ring starts again at index 0, whatever order the indices were returned in before.
  EXPECT_EQ(AddAt(0, 0, 0), 0u);
}

// AnimatePointLight takes on time, off time, phase offset, lowest intensity, jitter reach and
// jitter period. The times are passed directly here, so the numbers do not depend on the class
// table.
TEST_F(LightManagerTest, APulseWithoutOnTimeRampsDownOverItsOffTime) {
  const uint32_t i = AddAt(0, 0, 0, 2);
  PointLight* light = manager_->GetPointLight(i);
  // u = 5 of a 20-unit period: v = 1 - 5 / 20.
  light->elapsed = 5.0f;
  manager_->AnimatePointLight(i, 0.0f, 20.0f, 0.0f, 0.0f, 0.0f, 10);
  EXPECT_FLOAT_EQ(light->colour[0], 0.5f * 0.75f);
  // The colour is worked out from the time before the step; only then do both clocks move on by
  // the frame interval, which is 1 by default.
  EXPECT_FLOAT_EQ(light->elapsed, 6.0f);
  EXPECT_FLOAT_EQ(light->pulseTime, 1.0f);
  // The lowest intensity holds the colour up.
  manager_->AnimatePointLight(i, 0.0f, 20.0f, 0.0f, 0.9f, 0.0f, 10);
  // The time is now 6, so the ramp alone would give 1 - 6 / 20 = 0.7; the lowest intensity 0.9 is
  // higher and wins.
  EXPECT_FLOAT_EQ(light->colour[0], 0.5f * 0.9f);
  // A one-shot light finishes once its period has passed.
  const uint32_t once = AddAt(0, 0, 0, 1);
  PointLight* shot = manager_->GetPointLight(once);
  // 20 is the whole period, 10 on and 10 off. The animation only marks the light finished; its
  // pool entry is given back by a later collection.
  shot->elapsed = 20.0f;
  manager_->AnimatePointLight(once, 10.0f, 10.0f, 0.0f, 0.5f, 0.0f, 10);
  EXPECT_EQ(shot->finished, 1);
  // A period under one unit has nothing to step through (and divides by
  // nothing).
  const uint32_t brief = AddAt(0, 0, 0, -1);
  // 0.25 + 0.25 is 0.5, which truncates to a period of 0. The light then falls back to the lowest
  // intensity, 0 here.
  manager_->AnimatePointLight(brief, 0.25f, 0.25f, 0.0f, 0.0f, 0.0f, 10);
  EXPECT_FLOAT_EQ(manager_->GetPointLight(brief)->colour[0], 0.0f);
}

// Periods and phases from the parameter file that no integer holds (huge,
// negative, not a number) give no phase instead of an undefined cast or a
// division trap; times beyond the integer range still wrap.
TEST_F(LightManagerTest, OutOfRangeFilePeriodsAndPhasesGiveNoPhase) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  struct Case {
    const char* what;
    float onTime, offTime, elapsed, offset, red;
  };
  // Wrapping inside the period: 25 in a period of 20 is phase 5, so 1 - 5 / 20 = 0.75. In the last
  // row the time is exactly 3000000256 as a float; modulo 20 that is 16, giving 1 - 16 / 20 = 0.2.
  // Rows without a usable phase end at the lowest intensity, 0.
  const Case cases[] = {
      {"wraps inside the period", 0.0f, 20.0f, 25.0f, 0.0f, 0.5f * 0.75f},
      {"period beyond the integer range", 3.0e9f, 0.0f, 5.0f, 0.0f, 0.0f},
      {"period not a number", nan, 20.0f, 5.0f, 0.0f, 0.0f},
      // A period of -1.5 truncated to -1 once met an offset cast to INT_MIN.
      {"negative period, huge offset", -0.5f, -1.0f, 0.0f, 3.0e9f, 0.5f},
      {"infinite offset", 10.0f, 10.0f, 5.0f, inf, 0.0f},
      {"time beyond the integer range", 0.0f, 20.0f, 3.0e9f + 256.0f, 0.0f, 0.5f * 0.2f},
  };
  for (const Case& c : cases) {
    const uint32_t i = AddAt(0, 0, 0, -1);
    ASSERT_LT(i, kFramePointLights) << c.what;
    PointLight* light = manager_->GetPointLight(i);
    light->elapsed = c.elapsed;
    manager_->AnimatePointLight(i, c.onTime, c.offTime, c.offset, 0.0f, 0.0f, 10);
    EXPECT_FLOAT_EQ(light->colour[0], c.red) << c.what;
    // Mode 0 frees the light at once, without a fade, so each case starts with an otherwise empty
    // pool.
    manager_->RemovePointLight(0, i);
  }
  // The same values as classes, and phase spreads that are negative, not a
  // number or beyond one random draw, through the per-frame update.
  manager_->lightClasses[3] = {3.0e9f, 0.0f, 0.0f, 0.0f, 0.0f, 0};
  // Classes 4 to 6 share a period of 131072, twice 65536, so a phase offset from one random draw
  // can take off at most about half of the brightness.
  manager_->lightClasses[4] = {0.0f, 131072.0f, nan, 0.0f, 0.0f, 0};
  manager_->lightClasses[5] = {0.0f, 131072.0f, -5.0f, 0.0f, 0.0f, 0};
  manager_->lightClasses[6] = {0.0f, 131072.0f, 1.0e10f, 0.0f, 0.0f, 0};
  manager_->lightClasses[7] = {nan, nan, 3.0e9f, 1.0f, 0.0f, 0};
  uint32_t lights[5];
  // Entry k belongs to class 3 + k. The update takes the times from the class table, so the bad
  // values travel the same way as loaded ones.
  for (int32_t k = 0; k < 5; ++k) lights[k] = AddAt(0, 0, 0, 3 + k);
  for (int step = 0; step < 3; ++step) manager_->Update();
  EXPECT_FLOAT_EQ(manager_->GetPointLight(lights[0])->colour[0], 0.0f);
  // The phase offset stays within one draw (0..65535) of a 131072 period.
  for (int32_t k = 1; k < 4; ++k) {
    const float red = manager_->GetPointLight(lights[k])->colour[0];
    // The largest draw leaves 1 - 65535 / 131072, just over one half, of the base red 0.5. The
    // elapsed frames take a little more off, which the tolerance covers.
    EXPECT_GE(red, 0.5f * 0.5f - 1e-4f) << k;
    EXPECT_LE(red, 0.5f) << k;
  }
  // With both times not a number there is no exact brightness to expect; what matters is that the
  // bad value does not spread into the colour.
  EXPECT_TRUE(std::isfinite(manager_->GetPointLight(lights[4])->colour[0]));
}

// Jitter moves a light from its previous position towards base position + direction x reach. With
// base 100, direction 1 and reach 4 the target is 104, and 5 of 10 units of the jitter period give
// 100 + 0.5 x 4 = 102.
TEST_F(LightManagerTest, JitterMovesTowardsTheJitteredBaseAndDrawsNewDirections) {
  const uint32_t i = AddAt(100, 0, 0, -1);
  PointLight* light = manager_->GetPointLight(i);
  light->jitterDirection[0] = 1.0f;
  light->pulseTime = 5.0f;
  manager_->AnimatePointLight(i, 10.0f, 10.0f, 0.0f, 1.0f, 4.0f, 10);
  // Half-way (5 of 10) from the previous position to base + 4.
  EXPECT_FLOAT_EQ(light->position[0], 102.0f);
  light->pulseTime = 1000.0f;
  manager_->AnimatePointLight(i, 10.0f, 10.0f, 0.0f, 1.0f, 4.0f, 10);
  // After the reset the light's present place is the start of the next move, so there is no jump
  // when the new direction is drawn.
  EXPECT_FLOAT_EQ(light->previousPosition[0], light->position[0]);
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(light->jitterDirection[c], -1.0f);
    EXPECT_LE(light->jitterDirection[c], 1.0f);
  }
  // Reset at 100 periods, then one frame's step.
  EXPECT_FLOAT_EQ(light->pulseTime, 1.0f);
}

// Mode 1 starts a fade instead of freeing the light. All pulse values are passed as 0, which would
// turn a pulsing light black, so the colours checked here come from the fade alone.
TEST_F(LightManagerTest, AFadedLightFinishesAfterThirtyUnitsAndIsFreedAtTheNextCollection) {
  const uint32_t i = AddAt(0, 0, 0, -1);
  manager_->RemovePointLight(1, i);
  PointLight* light = manager_->GetPointLight(i);
  for (int step = 0; step < 30; ++step) {
    manager_->AnimatePointLight(i, 0, 0, 0, 0, 0, 10);
    ASSERT_EQ(light->finished, 0) << step;
  }
  // The thirtieth call draws with 29 units passed, so 1 - 29 / 30 of the base red is left. The
  // next call reaches 30 and marks the light finished.
  EXPECT_NEAR(light->colour[0], 0.5f / 30.0f, 1e-6f);
  manager_->AnimatePointLight(i, 0, 0, 0, 0, 0, 10);
  EXPECT_EQ(light->finished, 1);
  // A finished light still counts as live until a collection frees it. That collection does not
  // list it either.
  EXPECT_EQ(manager_->PointLiveCount(), 1u);
  manager_->CollectPointLights(0);
  EXPECT_EQ(manager_->PointLiveCount(), 0u);
  EXPECT_EQ(manager_->state.out.point.count[0], 0u);
  EXPECT_EQ(light->active, 0);
}

// The collection must look at the finished mark before it leaves out black lights; otherwise such
// a light would keep its pool entry for good.
TEST_F(LightManagerTest, AFinishedLightThatEndedBlackIsStillFreed) {
  const uint32_t i = AddAt(0, 0, 0, -1);
  PointLight* light = manager_->GetPointLight(i);
  std::memset(light->colour, 0, sizeof(light->colour));
  light->finished = 1;
  manager_->CollectPointLights(0);
  EXPECT_EQ(manager_->PointLiveCount(), 0u);
  // A returned index goes to the back of the ring, so the next light gets 1 and not the 0 just
  // freed.
  EXPECT_EQ(AddAt(0, 0, 0), i == 0 ? 1u : 0u);
}

// The x position the occlusion test below reports as hidden. It stands at namespace scope because
// that lambda captures nothing.
int32_t g_occludedX = -1;

// Six lights go in and four come out. Lights with a region are sorted by their distance from the
// eye at the origin: 20, -20, then 40. The plain light at 10 is nearest of all but has no region,
// so it comes last.
TEST_F(LightManagerTest, RegionLightsComeFirstNearestFirstAndCulledLightsAreLeftOut) {
  LightServicesScope services;
  services->viewEye = [](uint32_t, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    return true;
  };
  g_occludedX = 30;
  services->stageOcclusionTest = [](const float p[3], uint32_t, float) {
    return static_cast<int32_t>(p[0]) == g_occludedX;
  };
  // Far lights (5,000 or more) outside the frustum are culled; the frustum
  // also decides whether an emitted region light keeps its region.
  services->sphereInStageFrustum = [](uint32_t, const float p[3], float) { return p[2] >= 0.0f; };
  // Only the address matters: it identifies the region and is compared with the one in the view's
  // list.
  const int region = 0;
  auto stage = [&](float x, float z) {
    StageLightDesc desc{};
    desc.constants[0] = x;
    desc.constants[2] = z;
    desc.constants[4] = 1.0f;
    desc.constants[kPointLightSquaredReach] = 100.0f;
    desc.region = &region;
    return manager_->AddStageLight(desc, -1);
  };
  const uint32_t plain = AddAt(10, 0, 0);
  const uint32_t far = stage(40, 0);
  const uint32_t near = stage(20, 0);
  stage(30, 0);            // occluded
  stage(0, -6000);         // far and outside the frustum
  // As far from the eye as the light at 20 but added later, so it shows that the sort keeps equal
  // distances in their first order.
  const uint32_t tied = stage(-20, 0);
  // A value that must travel with the light to its new place in the list.
  manager_->GetPointLight(near)->flag = 7;
  manager_->CollectPointLights(0);
  const PointLightSet& out = manager_->state.out.point;
  ASSERT_EQ(out.count[0], 4u);
  EXPECT_FLOAT_EQ(out.constants[0][0][0], 20.0f);
  EXPECT_FLOAT_EQ(out.constants[0][1][0], -20.0f);  // equal distance: kept in order
  EXPECT_FLOAT_EQ(out.constants[0][2][0], 40.0f);
  EXPECT_FLOAT_EQ(out.constants[0][3][0], 10.0f);
  EXPECT_EQ(out.flags[0][0], 7);
  EXPECT_EQ(out.region[0][0], &region);
  EXPECT_EQ(out.region[0][3], nullptr);
  // Each light remembers its place in the view's list, which is not its pool index.
  EXPECT_EQ(manager_->GetPointLight(near)->viewSlot, 0);
  EXPECT_EQ(manager_->GetPointLight(tied)->viewSlot, 1);
  EXPECT_EQ(manager_->GetPointLight(far)->viewSlot, 2);
  EXPECT_EQ(manager_->GetPointLight(plain)->viewSlot, 3);
  EXPECT_EQ(manager_->GetPointLight(plain)->visible, 1);
}

// The black light has alpha 1, so only red, green and blue decide whether a light is left out.
TEST_F(LightManagerTest, SpotListsSkipBlackLightsAndCarryStencilAndKey) {
  const float p[4] = {0, 0, 0, 1}, d[4] = {0, -1, 0, 0}, white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
  manager_->AddSpotLight(p, d, black, 50.0f, 1.0f, 0.0f, 1.0f, 0.5f);
  const uint32_t lit = manager_->AddSpotLight(p, d, white, 50.0f, 2.0f, 1.0f, 1.0f, 0.5f);
  SpotLight* light = manager_->GetSpotLight(lit);
  // Spot lights are added with technique key 0, as point lights draw.
  EXPECT_EQ(light->key, 0);
  // A record starts with position, direction and colour, four floats each; the floats not given
  // here are 0.
  const float record[kSpotLightFloats] = {0, 0, 0, 1, 0, -1, 0, 0, 1, 1, 1, 1};
  const uint32_t copied = manager_->AddSpotLightFromRecord(record);
  ASSERT_LT(copied, kFrameSpotLights);
  EXPECT_EQ(manager_->GetSpotLight(copied)->key, 0);
  // Freed before the collection, so that the view's list holds just the one lit light.
  manager_->FreeSpotLight(copied);
  light->key = 9;
  SetLightStencilValue(&light->stencil, 4);
  // The range 50 is used twice: as 1 / (2 x 50)^2 = 1 / 10000 here and as the squared reach 50^2 =
  // 2500 below.
  EXPECT_FLOAT_EQ(light->constants[16], 1.0f / 10000.0f);
  EXPECT_FLOAT_EQ(light->constants[17], 2.0f);
  EXPECT_FLOAT_EQ(light->constants[kSpotLightSquaredReach], 2500.0f);
  EXPECT_FLOAT_EQ(light->constants[kSpotLightConeAngle], 0.5f);
  manager_->CollectSpotLights(1);
  const SpotLightSet& out = manager_->state.out.spot;
  ASSERT_EQ(out.count[1], 1u);
  EXPECT_EQ(out.key[1][0], 9);
  EXPECT_EQ(out.stencil[1][0].reference, 4u);
  EXPECT_EQ(out.stencil[1][0].enable, 1);
  EXPECT_FLOAT_EQ(out.constants[1][0][8], 1.0f);
  EXPECT_EQ(light->viewSlot, 0);
  // Collecting view 1 must leave the list of view 0 alone.
  EXPECT_EQ(out.count[0], 0u);
}

// The first update runs without split screen and must leave the second view's list empty; once the
// service reports two views, the same light is listed in both.
TEST_F(LightManagerTest, UpdateBuildsTheSecondViewOnlyInSplitScreenAndHoldsLightsWhilePaused) {
  LightServicesScope services;
  AddAt(0, 0, 0);
  manager_->Update();
  EXPECT_EQ(manager_->state.out.point.count[0], 1u);
  EXPECT_EQ(manager_->state.out.point.count[1], 0u);
  services->splitViewActive = [] { return true; };
  manager_->Update();
  EXPECT_EQ(manager_->state.out.point.count[1], 1u);
  EXPECT_EQ(manager_->state.out.directional.count[1], 3u);
  // Flag 0x1000 with a pause bit holds the pulses; either alone does not.
  ASSERT_NE(InitGameModeState(), nullptr);
  ASSERT_TRUE(SetFrameRate(2));
  // Class 1 has a period of 20, well beyond the few steps of 2 taken below, so the one-shot light
  // is not freed during the loop.
  const uint32_t pulsing = AddAt(0, 0, 0, 1);
  PointLight* light = manager_->GetPointLight(pulsing);
  for (uint32_t flags : {0x1020u, 0x1000u, 0x40u}) {
    GetGameModeState()->flagsA = flags;
    const float before = light->elapsed;
    manager_->Update();
    // Of the three values only 0x1020 joins 0x1000 with a pause bit, so only there may the elapsed
    // time stand still.
    EXPECT_EQ(light->elapsed != before, flags != 0x1020u) << std::hex << flags;
  }
  // The mode state is shared by the process, so the flags are put back for whatever runs next.
  GetGameModeState()->flagsA = 0;
  EXPECT_FLOAT_EQ(manager_->state.pools.frameInterval, 2.0f);
}

TEST_F(LightManagerTest, TheParameterFileFillsTheTablesFromItsWholeRecords) {
  datawriters::LightParamsImage image;
  image.colours = {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}};
  image.attenuations = {{500.0f, 1.5f, 2.0f}};
  image.classes = {{1.0f, 2.0f, 3.0f, 0.5f, 0.25f, 1}, {4.0f, 5.0f, 0.0f, 1.0f, 0.0f, 0}};
  image.extra = {{7.0f, 8.0f, 9.0f}};
  std::vector<uint8_t> bytes = datawriters::BuildLightParams(image);
  manager_->colourPresets[5] = {9.0f, 9.0f, 9.0f};
  ASSERT_TRUE(manager_->LoadParamsFromBytes(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_FLOAT_EQ(manager_->colourPresets[1].green, 0.5f);
  EXPECT_FLOAT_EQ(manager_->colourPresets[5].red, 9.0f);  // beyond the file: as it was
  EXPECT_FLOAT_EQ(manager_->attenuationPresets[0].range, 500.0f);
  EXPECT_FLOAT_EQ(manager_->lightClasses[0].phaseSpread, 3.0f);
  EXPECT_EQ(manager_->lightClasses[0].oneShot, 1);
  EXPECT_FLOAT_EQ(manager_->lightClasses[1].offTime, 5.0f);
  // The period is on time plus off time, 4 + 5. A class index outside the table answers 0 instead
  // of reading past it.
  EXPECT_FLOAT_EQ(manager_->ClassPeriod(1), 9.0f);
  EXPECT_FLOAT_EQ(manager_->ClassPeriod(17), 0.0f);
  EXPECT_FLOAT_EQ(manager_->extraRecords[0][2], 9.0f);
  // Cut inside the extra table: the earlier tables read, the cut record not.
  LightManager other;
  // A mark that survives only if the cut record is not written at all, not even its first float,
  // which is still whole in the file.
  other.extraRecords[0][0] = -1.0f;
  // The extra table comes last in the file, so two missing bytes spoil its only record. Loading
  // still succeeds with the tables before it.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
  EXPECT_FALSE(other.LoadParamsFromBytes(nullptr, 0));
  ASSERT_TRUE(other.LoadParamsFromBytes(cut.data(), static_cast<uint32_t>(cut.size())));
  EXPECT_FLOAT_EQ(other.colourPresets[0].red, 0.1f);
  EXPECT_FLOAT_EQ(other.lightClasses[1].offTime, 5.0f);
  EXPECT_FLOAT_EQ(other.extraRecords[0][0], -1.0f);
  const uint8_t junk[3] = {1, 2, 3};
  EXPECT_FALSE(other.LoadParamsFromBytes(junk, 3));
}

// The capture copies into a block that already belongs to a frame, so it must not overwrite the
// shadow texture found there.
TEST_F(LightManagerTest, TheCaptureCopiesTheListsAndTheRegionBoxAndKeepsTheShadowTexture) {
  AddAt(5, 0, 0);
  manager_->CollectPointLights(0);
  hxgl::S_BOX_BOUNDS box{};
  box.min = {1, 2, 3, 1};
  box.max = {4, 5, 6, 1};
  manager_->SetRegionBox(1, &box);
  auto block = std::make_unique<FrameLightBlock>();
  ResetFrameLightBlock(block.get());
  // A made-up address, used only for comparison and not dereferenced in this test.
  auto* marker = reinterpret_cast<hxgl::CDX9Texture*>(std::uintptr_t{0x10});
  block->shadowTexture = marker;
  manager_->GetAmbient(0)[0] = 0.9f;
  manager_->CaptureInto(block.get());
  EXPECT_EQ(block->point.count[0], 1u);
  EXPECT_FLOAT_EQ(block->point.constants[0][0][0], 5.0f);
  EXPECT_FLOAT_EQ(block->ambient[0][0], 0.9f);
  EXPECT_EQ(block->shadowTexture, marker);
  hxgl::S_BOX_BOUNDS copy;
  // Only box 1 was set; box 0 must report that it has none.
  EXPECT_FALSE(GetFrameRegionBox(block->directional.regionBox[0], &copy));
  ASSERT_TRUE(GetFrameRegionBox(block->directional.regionBox[1], &copy));
  EXPECT_FLOAT_EQ(copy.max.y, 5.0f);
}

class LightRendererTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
    // device.
    ASSERT_NE(MakeDevice(), nullptr);
  }
};

// The block offers four directional lights and the context has room for three, so three are taken.
TEST_F(LightRendererTest, TheRendererTakesUpToItsCapacityAndTheAmbientBehindItsEntries) {
  auto block = std::make_unique<FrameLightBlock>();
  ResetFrameLightBlock(block.get());
  block->directional.count[1] = 4;
  block->directional.lights[1][0].colour[0] = 0.75f;
  block->ambient[1][2] = 0.33f;
  // Capacity: 3 directional, 1 point, 2 spot, 1 kind-3, an ambient slot.
  const uint32_t capacity = 3u | 1u << 4 | 2u << 8 | 1u << 12 | hxgl::kSceneAmbientBit;
  hxgl::CSceneContext* context = hxgl::CSceneContext::Create(nullptr, capacity);
  ASSERT_NE(context, nullptr);
  // All counts start full, so a field that is not written again shows up as a leftover in the word
  // checked below.
  context->useWord = 0x7FFFu | 1u << hxgl::kSceneContextKindShift;
  ApplyLightSetToContext(context, *block, 1);
  EXPECT_EQ(context->useWord & 0xFFFFu, 0x80F3u);  // kind 1's count kept
  EXPECT_EQ(context->Kind(), 1u);
  EXPECT_FLOAT_EQ(context->Lights(0)[4], 0.75f);
  // The ambient place follows from the capacity, not from the counts in use: 96 + 64 + 192 + 48 =
  // byte 400.
  const uint32_t ambientAt = 3 * 32 + 64 + 2 * 96 + 48;
  float ambient[4];
  std::memcpy(ambient, context->data + ambientAt, sizeof(ambient));
  EXPECT_FLOAT_EQ(ambient[2], 0.33f);
  EXPECT_EQ(context->Ambient(), reinterpret_cast<float*>(context->data + ambientAt));
  // Without an ambient slot nothing is written behind the entries.
  hxgl::CSceneContext* bare = hxgl::CSceneContext::Create(nullptr, 5u);
  ASSERT_NE(bare, nullptr);
  ApplyLightSetToContext(bare, *block, 1);
  // All four lights fit the capacity of five, and the ambient bit stays clear.
  EXPECT_EQ(bare->useWord & 0xFFFFu, 4u);
  bare->Release();
  context->Release();
}

TEST(LightHelpers, AnglesCurvesAndTheBoxExtension) {
  struct Case {
    float d[3];
    float yaw, pitch;
  };
  const float half = 1.5707964f;
  for (const Case& c : {Case{{0, -1, 0}, 0.0f, half}, Case{{0, 0, -1}, 0.0f, 0.0f},
                        Case{{1, 0, 0}, -half, 0.0f}, Case{{-1, 0, 0}, half, 0.0f},
                        Case{{0, 0, 1}, -std::acos(-1.0f), 0.0f}}) {
    // Both start at a value no case expects, so an output left unwritten fails the check.
    float yaw = 9, pitch = 9;
    LightDirectionToAngles(c.d, &yaw, &pitch);
    EXPECT_NEAR(yaw, c.yaw, 1e-5f) << c.d[0] << " " << c.d[2];
    EXPECT_NEAR(pitch, c.pitch, 1e-5f);
  }
  float out[4];
  // With x = scale x colour, the curve gives x (1 + b x) / (1 + x). Here the scale is 2 and b is
  // 0.5: red 1 gives 2 x 2 / 3, and blue 0.5 gives 1 x 1.5 / 2. Alpha is passed through.
  ApplyLightColourCurve(out, 2.0f, 0.5f, 1.0f, 0.0f, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(out[0], 2.0f * 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 1.5f / 2.0f);
  EXPECT_FLOAT_EQ(out[3], 0.25f);
  DirectionalLight in[2] = {{{1, 2, 3, 0}, {1, 1, 1, 0.5f}}, {{4, 5, 6, 0}, {0, 0, 0, 1}}};
  DirectionalLight curved[2];
  // The array form changes just the colours; directions and alpha are copied. Scale 1 and b = 0
  // turn 1 into 1 / 2.
  ApplyLightColourCurve(curved, in, 2, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(curved[0].colour[0], 0.5f);
  EXPECT_FLOAT_EQ(curved[1].direction[2], 6.0f);
  EXPECT_FLOAT_EQ(curved[0].colour[3], 0.5f);
}

TEST(LightManagerProcess, CreateKeepsOneManagerAndTheBoxFollowsTheSun) {
  constexpr uint32_t kBytes = 4u << 20;
  ScopedProgramHeap heap(kBytes);
  ASSERT_TRUE(heap.ok());
  hxgl::S_VECTOR4 box[2] = {{0, 0, 0, 0}, {10, 10, 10, 0}};
  // Without a manager there is no light to follow. The refused calls must also leave the box as it
  // was, since the sums below start from its first values.
  EXPECT_FALSE(ExtendBoxAlongLight(0, box, 100.0f));
  LightManager* manager = CreateLightManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(CreateLightManager(), manager);
  manager->InitDefaults();
  {
    LightServicesScope services;
    EXPECT_FALSE(ExtendBoxAlongLight(0, box, 100.0f));  // no camera
    // An identity camera leaves the sun's direction unturned, so the widening can be read straight
    // off the axes.
    services->viewCameraMatrix = [](uint32_t, hxgl::S_MATRIX44* m) {
      *m = hxgl::S_MATRIX44{};
      m->m[0][0] = m->m[1][1] = m->m[2][2] = m->m[3][3] = 1.0f;
      return true;
    };
    ASSERT_TRUE(ExtendBoxAlongLight(0, box, 100.0f));
  }
  // The sun (0, -0.7071, 0.7071) x 100 widens the box downwards and on +z.
  EXPECT_NEAR(box[0].y, -70.71f, 1e-3f);
  // Only the side the light points to moves: the lower y goes to 0 - 70.71 and the upper z to 10 +
  // 70.71, while the opposite sides stay.
  EXPECT_FLOAT_EQ(box[1].y, 10.0f);
  EXPECT_NEAR(box[1].z, 80.71f, 1e-3f);
  EXPECT_FLOAT_EQ(box[0].x, 0.0f);
  EXPECT_FLOAT_EQ(box[1].w, 1.0f);
  UpdateLightManager();
  DestroyLightManager();
  EXPECT_EQ(GetLightManager(), nullptr);
  // Destroying again with no manager left must do nothing.
  DestroyLightManager();
}

// A ring made without storage owns heap storage and gives it back on
// release; the manager's rings over embedded storage survive FreeBuffers.
TEST(LightManagerProcess, OwnedRingsAreFreedAndEmbeddedRingsAreKept) {
  ScopedProgramHeap heap(1u << 20);
  ASSERT_TRUE(heap.ok());
  {
    FreeIndexRing ring;
    EXPECT_FALSE(ring.Allocate(0));
    ASSERT_TRUE(ring.Allocate(3));
    EXPECT_EQ(ring.ownsRing, 1);
    EXPECT_EQ(ring.Take(), 0);
    EXPECT_EQ(ring.Take(), 1);
    // The returned 0 queues behind the untouched 2, which is why 2 is taken first.
    ring.Return(0);
    EXPECT_EQ(ring.Take(), 2);
    EXPECT_EQ(ring.Take(), 0);
    ring.Release();
    EXPECT_EQ(ring.ring, nullptr);
    EXPECT_EQ(ring.capacity, 0u);
    EXPECT_EQ(ring.ownsRing, 0);
    ring.Release();  // nothing left to free
  }
  LightManager* manager = CreateLightManager();
  ASSERT_NE(manager, nullptr);
  manager->InitDefaults();
  // A row that had been given heap storage gives it back.
  ASSERT_TRUE(manager->spare.pools.pointRing.Allocate(kFramePointLights));
  manager->FreeBuffers();
  EXPECT_EQ(manager->spare.pools.pointRing.ring, nullptr);
  EXPECT_EQ(manager->state.pools.pointRing.ring, manager->state.pools.pointRingStorage);
  const float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // The kept ring still hands out indices after FreeBuffers, starting with 0.
  EXPECT_EQ(manager->AddDynamicLight(0, 0, -1, position), 0u);
  EXPECT_EQ(manager->PointLiveCount(), 1u);
  // Destruction frees what the rings own.
  ASSERT_TRUE(manager->spare.pools.spotRing.Allocate(kFrameSpotLights));
  DestroyLightManager();
  EXPECT_EQ(GetLightManager(), nullptr);
}

}  // namespace
