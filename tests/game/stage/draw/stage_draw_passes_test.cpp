// The stage's draw passes as far as they decide without a picture: the
// camera change test, the stage cameras from the render manager's slots,
// the height fog's skip rule and pass values, the passes' refusal without
// what they draw with, and the device states with the bracket that puts
// them back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/scene/camera.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/draw/stage_draw_passes.h"
#include "game/stage/draw/stage_draw_states.h"
#include "game/stage/stage_height_fog.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_sky_objects.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace {

// Feeds small hand-made inputs to the stage's draw helpers and checks what they return and write
// back. Most tests run without a graphics device, with inputs chosen so that a refused draw has a
// known cause. The camera slot test lends the program heap an arena of its own. The state tests
// compare the calls a recording device received, then repeat the setters without a device.
hxgl::S_CAMERA Camera(float ex, float ey, float ez, float tx, float ty, float tz) {
  hxgl::S_CAMERA c{};
  c.eye = {ex, ey, ez, 1.0f};
  c.target = {tx, ty, tz, 1.0f};
  c.fieldOfView = 0.8f;
  return c;
}

TEST(StageCameraChangeTest, TurningAboutEighteenDegreesOrMovingFiveHundredUnitsIsAChange) {
  StageCameraCache cache;
  ASSERT_TRUE(TestCameraChanged(Camera(0, 0, 0, 0, 0, 10), &cache));  // from an empty cache
  EXPECT_EQ(cache.direction[2], 1.0f);
  EXPECT_EQ(cache.fieldOfView, 0.8f);
  struct Case {
    hxgl::S_CAMERA camera;
    bool changed;
  };
  // tan(17 degrees) = 0.3057, tan(19 degrees) = 0.3443 for a target 1 ahead.
  const Case cases[] = {{Camera(0, 0, 0, 0.3057f, 0, 1), false}, {Camera(0, 0, 0, 0.3443f, 0, 1), true},
                        {Camera(0, 0, 499, 0, 0, 510), false},   {Camera(0, 0, 501, 0, 0, 510), true},
                        {Camera(300, 0, 400, 300, 0, 500), false}};
  // The first two cases only turn and the next two only move. The last moves 300 along x and 400
  // along z, exactly 500 units with the view still along z, so the limit itself is not yet a
  // change.
  for (const Case& c : cases) {
    // Each case gets its own copy, because an accepted change fills the cache and would shift the
    // starting point of the next case.
    StageCameraCache copy = cache;
    EXPECT_EQ(TestCameraChanged(c.camera, &copy), c.changed) << c.camera.target.x << "," << c.camera.eye.z;
    EXPECT_EQ(copy.changed, c.changed ? 1 : 0);
    // An unchanged camera leaves the cached one in place.
    if (!c.changed) {
      // For the eye at z 499 the cache still says 0, so small steps add up against the last
      // accepted camera.
      EXPECT_EQ(copy.eye[2], cache.eye[2]);
    }
  }
  EXPECT_FALSE(TestCameraChanged(Camera(0, 0, 0, 0, 0, 1), nullptr));
}

TEST(StageCameraChangeTest, OnlyViewZerosCameraIsTakenWithoutSplitView) {
  auto arena = std::make_unique<uint8_t[]>(1u << 20);
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena.get(), 1u << 20));
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  manager->cameraSlots[0].params.eye = {1.0f, 2.0f, 3.0f, 1.0f};
  manager->cameraSlots[1].params.eye = {4.0f, 5.0f, 6.0f, 1.0f};
  hxgl::CCamera a, b;
  hxgl::CCamera* const cameras[2] = {&a, &b};
  manager->splitView = 0;
  UpdateStageCameras(cameras);
  EXPECT_EQ(a.params.eye.x, 1.0f);
  EXPECT_EQ(b.params.eye.x, 0.0f);
  manager->splitView = 1;
  UpdateStageCameras(cameras);
  EXPECT_EQ(b.params.eye.x, 4.0f);
  DestroyRenderMgr();
  // Takes the arena away from the global heap before the local buffer is freed on return, so the
  // heap does not keep pointing at dead memory.
  GetProgramHeap().heap.Init(nullptr, 0);
}

TEST(StageHeightFogTest, AClearOrEmptyFogIsNotDrawn) {
  struct Case {
    StageHeightFog fog;
    bool drawn;
  };
  auto fog = [](float r, float g, float b, float a, float start, float end) {
    StageHeightFog f;
    f.colour[0] = r;
    f.colour[1] = g;
    f.colour[2] = b;
    f.colour[3] = a;
    f.fogStart = start;
    f.fogEnd = end;
    return f;
  };
  // One drawn fog, then one reason each for leaving it out: alpha 0, alpha 1e-5, start equal to
  // end, and black. The last case shows that a single channel at 0.1 is enough to draw.
  const Case cases[] = {{fog(0.5f, 0.5f, 0.5f, 1.0f, 100.0f, 900.0f), true},
                        {fog(0.5f, 0.5f, 0.5f, 0.0f, 100.0f, 900.0f), false},
                        {fog(0.5f, 0.5f, 0.5f, 1.0e-5f, 100.0f, 900.0f), false},
                        {fog(0.5f, 0.5f, 0.5f, 1.0f, 300.0f, 300.0f), false},
                        {fog(0.0f, 0.0f, 0.0f, 1.0f, 100.0f, 900.0f), false},
                        {fog(0.0f, 0.0f, 0.1f, 1.0f, 100.0f, 900.0f), true}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsHeightFogDrawn(c.fog), c.drawn) << c.fog.colour[3] << " " << c.fog.fogStart << " " << c.fog.fogEnd;
    // A fog that is not drawn never reaches the device.
    if (!c.drawn) {
      EXPECT_FALSE(DrawHeightFog(c.fog, 0));
    }
  }
}

TEST(StageHeightFogTest, ThePassValuesRunFromNearPlusStartToNearPlusEnd) {
  StageHeightFog fog;
  fog.colour[0] = 0.25f;
  fog.colour[3] = 0.75f;
  fog.distance0 = 3000.0f;
  fog.distance1 = 1000.0f;
  fog.fogStart = 100.0f;
  fog.fogEnd = 500.0f;
  // With a near value of 10 the range 100..500 becomes 110..510. Scale is 1 / (510 - 110) = 0.0025
  // and offset is -110 * 0.0025 = -0.275, so distance * scale + offset runs from 0 to 1. Equal
  // start and end would divide by zero; the skip rule refuses such a fog.
  const StageHeightFogValues v = ComputeHeightFogValues(fog, 10.0f);
  EXPECT_EQ(v.distance0, 3000.0f);
  EXPECT_EQ(v.distance1, 3000.0f);  // never below the first
  EXPECT_EQ(v.start, 110.0f);
  EXPECT_EQ(v.end, 510.0f);
  EXPECT_FLOAT_EQ(v.scale, 1.0f / 400.0f);
  EXPECT_FLOAT_EQ(v.offset, -110.0f / 400.0f);
  EXPECT_FLOAT_EQ(v.start * v.scale + v.offset, 0.0f);
  EXPECT_FLOAT_EQ(v.end * v.scale + v.offset, 1.0f);
  EXPECT_EQ(v.colour[0], 0.25f);
  EXPECT_EQ(v.colour[3], 0.75f);
  EXPECT_EQ(v.mode, 2);
}

TEST(StageDrawPassesTest, PassesDrawNothingWithoutWhatTheyDrawWith) {
  PrimDrawContext context;
  EXPECT_FALSE(DrawStageLitObjectsForView(0, context));
  EXPECT_FALSE(DrawStageLitObjectsForViewSaved(1, context));
  EXPECT_FALSE(DrawStageObjectsPass(0, context));
  EXPECT_FALSE(DrawStageWater(nullptr, 0));
  // Has colour, alpha and a range, so the skip rule lets it pass and the refusal has to come from
  // elsewhere.
  StageHeightFog fog;
  fog.colour[0] = fog.colour[3] = 1.0f;
  fog.fogEnd = 100.0f;
  EXPECT_FALSE(DrawHeightFog(fog, 0));  // no stage shaders, no deferred lighting

  // Without a block to draw the sky is not drawn and its phase stays.
  StageSkyObjects sky;
  EXPECT_FALSE(DrawSky(0, &sky, 1.0f));
  EXPECT_EQ(sky.cloudPhase, 0u);
  EXPECT_FALSE(DrawSky(0, nullptr, 1.0f));
  StageSettings settings;
  EXPECT_FALSE(DrawStageSky(&settings, 0));  // no sky record
  StageSky record;
  record.objects = &sky;
  settings.sky = &record;
  EXPECT_FALSE(DrawStageSky(&settings, 0));
  EXPECT_FALSE(DrawStageSky(nullptr, 0));
  EXPECT_FALSE(DrawStageSkySaved(0));
  float pending = 0.5f;
  EXPECT_FALSE(DrawStageWater(nullptr, 0, &pending));
  EXPECT_EQ(pending, 0.5f);  // nothing drawn: the time stays gathered
}

class StageDrawStatesTest : public hxgl::test::GfxDeviceTest {};

TEST_F(StageDrawStatesTest, TheHelpersSendChangesOnlyAndTheBracketPutsTheStatesBack) {
  MakeDevice();
  // Puts the four states at known values before the trace is cleared, so the checks below see just
  // what is sent inside the bracket.
  SetFillModeState(3);
  SetShadeModeState(2);
  SetDepthFuncState(hxgl::COMPARE_LESS_EQUAL);
  SetStencilEnableState(false);
  capture_.ClearCalls();
  {
    // Remembers the device's states when built and restores them when the block closes, so the
    // final states are read after the closing brace.
    StageRenderStateScope scope;
    ASSERT_EQ(scope.device(), device_);
    SetFillModeState(3);  // unchanged: nothing sent
    EXPECT_TRUE(Calls("SetRenderState").empty());
    SetFillModeState(2);
    SetShadeModeState(1);
    SetDepthFuncState(hxgl::COMPARE_ALWAYS);
    SetStencilEnableState(true);
    // Each entry is a render state's number and its new value, in call order: 8 fill mode, 9 shade
    // mode, 23 depth comparison, 52 stencil switch.
    EXPECT_EQ(Calls("SetRenderState"),
              (std::vector<std::string>{"SetRenderState 8 2", "SetRenderState 9 1", "SetRenderState 23 8",
                                        "SetRenderState 52 1"}));
  }
  hxgl::S_DX9_GD_RENDER_STATE_SET after;
  device_->GetRenderStateSet(&after);
  EXPECT_EQ(after.fill, 3u);
  EXPECT_EQ(after.shade, 2u);
  EXPECT_EQ(after.depthFunc, static_cast<uint32_t>(hxgl::COMPARE_LESS_EQUAL));
  EXPECT_EQ(after.stencilEnable, 0);
}

TEST(StageDrawStatesNoDeviceTest, WithoutADeviceNothingHappens) {
  SetFillModeState(2);
  SetShadeModeState(1);
  SetDepthFuncState(3);
  SetStencilEnableState(true);
  StageRenderStateScope scope;
  EXPECT_EQ(scope.device(), nullptr);
}

}  // namespace
