// The stage light set a frame block takes: the selector's choice per
// block and the view's lighting records written.

#include "game/stage/stage_lighting.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/vector4.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/light_param_set.h"
#include "game/render/frame/render_queue.h"
#include "game/stage/stage_services.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// Tests how a stage's light set is chosen for the render queue's current block, how a view's
// ambient and sun are written into that block, and how one directional light is written from a
// pair of angles. The frame light blocks are shared by the whole program, so each test that writes
// them resets them first and last, and finds the written one through the queue's write index.
// LightSet puts one tag into both the ambient and the sun colour, so a value read back shows which
// set it came from.
StageLightSet LightSet(float tag) {
  return StageLightSet{{tag, tag, tag, 1.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, {tag, 0.5f, 0.25f, 0.0f}};
}

TEST(StageLighting, TheSelectorsWordForTheBlockChoosesTheRecord) {
  SystemArena system;
  RenderQueue queue;
  ASSERT_TRUE(queue.BeginFrameBuffer());  // block 0
  const StageLightSet sets[3] = {LightSet(0.1f), LightSet(0.2f), LightSet(0.3f)};
  struct Case {
    int32_t word;
    int32_t defaultRecord;
    bool withQueue;
    const StageLightSet* expected;
    const char* note;
  };
  // The choice falls back twice. In the last case word 7 is outside 0..3, so defaultRecord 9 is
  // tried, and as that is out of range too the built-in set is returned.
  const Case cases[] = {
      {1, 0, true, &sets[1], "the block's word"},
      {3, 0, true, &GetDefaultStageLightSet(), "a record without a light set"},
      {4, 2, true, &sets[2], "a word outside 0..3 takes the default record"},
      {-1, 0, true, &sets[0], "so does a negative one"},
      {1, 2, false, &sets[2], "no queue: the default record"},
      {7, 9, true, &GetDefaultStageLightSet(), "a default record out of range"},
  };
  for (const Case& c : cases) {
    StageSetSelector selector;
    selector.blockRecord[0] = c.word;
    // The other blocks hold word 0, so reading the wrong one would give sets[0] and fail the first
    // case.
    selector.blockRecord[1] = selector.blockRecord[2] = 0;
    selector.defaultRecord = c.defaultRecord;
    for (int i = 0; i < 3; ++i) selector.lightSets[i] = &sets[i];
    // Addresses are compared: the result must be the very set the selector points to, not an equal
    // copy, so the sets have to outlive it.
    EXPECT_EQ(&SelectStageLightSet(&selector, c.withQueue ? &queue : nullptr), c.expected) << c.note;
  }
  EXPECT_EQ(&SelectStageLightSet(nullptr, &queue), &GetDefaultStageLightSet());
}

TEST(StageLighting, AViewsAmbientAndSunGoIntoTheBlockBeingFilled) {
  SystemArena system;
  ResetFrameLightBlocks();
  RenderQueue queue;
  ASSERT_TRUE(queue.BeginFrameBuffer());
  // A second frame is begun so that the block being filled is not simply the first one.
  ASSERT_TRUE(queue.BeginFrameBuffer());
  const uint32_t block = queue.GetWriteIndex();
  const StageLightSet set = LightSet(0.75f);
  ApplyStageLighting(set, 1, &queue);
  ApplyStageLighting(set, 2, &queue);  // no such view
  const FrameLightBlock* written = GetFrameLightBlock(block);
  EXPECT_EQ(written->ambient[1][0], 0.75f);
  EXPECT_EQ(written->directional.lights[1][0].colour[0], 0.75f);
  EXPECT_EQ(written->directional.lights[1][0].direction[1], -1.0f);
  // The sun is kept twice, in the lights array and in the matching slot, and one call has to fill
  // both.
  EXPECT_EQ(written->directional.slots[1][0].light.colour[0], 0.75f);
  // View 0 and the other blocks keep the defaults, which are the default
  // light set's.
  const StageLightSet& defaults = GetDefaultStageLightSet();
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    const FrameLightBlock* other = GetFrameLightBlock(b);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(other->ambient[0][i], defaults.ambient[i]);
      EXPECT_EQ(other->directional.lights[0][0].direction[i], defaults.sunDirection[i]);
      EXPECT_EQ(other->directional.lights[0][0].colour[i], defaults.sunColour[i]);
      // View 1 of the filled block now holds the 0.75 set, so only the other blocks can be
      // compared with the defaults.
      if (b != block) {
        EXPECT_EQ(other->ambient[1][i], defaults.ambient[i]);
      }
    }
  }
  ResetFrameLightBlocks();
}

// The camera the light entries are taken against, in radians.
float g_cameraPitch = 0.0f;
float g_cameraYaw = 0.0f;
// The service lambda below captures nothing, so it reads the camera from these globals.
bool g_hasCamera = true;

TEST(StageLighting, ALightEntryTakesItsAnglesAlonePerCameraOrAsAtRest) {
  SystemArena system;
  ResetFrameLightBlocks();
  ScopedServices<&GetStageServices, &InstallStageServices> services;
  services->viewCameraAngles = [](int32_t view, float* pitch, float* yaw) {
    // On false neither angle is written, so the caller must go by the result and not read them.
    if (view != 1 || !g_hasCamera) return false;
    *pitch = g_cameraPitch;
    *yaw = g_cameraYaw;
    return true;
  };
  RenderQueue queue;
  ASSERT_TRUE(queue.BeginFrameBuffer());
  const float kDeg = 3.14159265f / 180.0f;
  struct Case {
    const char* name;
    float yaw, pitch;
    bool relative;
    bool camera;
    float cameraYawDeg, cameraPitchDeg;
    float wantYaw, wantPitch;
  };
  // A relative entry adds 180 and the camera's yaw: 30 + 180 + 90 = 300, which wraps to -60.
  // Pitches add, -20 + 10 = -10, and are held within -90..90. Without a camera its angles count as
  // 0, so 30 + 180 = 210 becomes -150. A yaw that is not a number drops the camera's pitch of 10
  // as well, and the pitch stays 5.
  const Case cases[] = {
      {"alone", 30, -20, false, true, 90, 10, 30, -20},
      {"with the camera", 30, -20, true, true, 90, 10, -60, -10},  // 300 wraps to -60
      {"wrapped up", -170, 0, true, true, -30, 0, -20, 0},          // -20
      {"onto 180", 0, 0, true, true, 0, 0, 180, 0},                 // 180 stays 180
      {"pitch clamped up", 0, 80, true, true, 0, 30, 180, 90},
      {"pitch clamped down", 0, -80, true, true, 0, -30, 180, -90},
      {"no camera", 30, 5, true, false, 0, 0, -150, 5},
      {"a camera of no numbers", 30, 5, true, true, NAN, 10, -150, 5},
  };
  for (const Case& c : cases) {
    g_hasCamera = c.camera;
    g_cameraYaw = c.cameraYawDeg * kDeg;
    g_cameraPitch = c.cameraPitchDeg * kDeg;
    LightParamDirectional record{};
    record.colour[0] = 0.9f;
    record.colour[3] = 0.3f;
    record.yaw = c.yaw;
    record.pitch = c.pitch;
    SetLightDirectionEntry(1, &record, 3, c.relative, 2.5f, &queue);
    hxgl::S_VECTOR4 want;
    hxgl::DirFromAnglesDeg(&want, c.wantYaw, c.wantPitch);
    const FrameLightBlock* block = GetFrameLightBlock(queue.GetWriteIndex());
    const DirectionalLight& light = block->directional.lights[1][3];
    // The camera's angles pass through radians, so the direction is compared with a tolerance; the
    // values that are only copied must match exactly.
    EXPECT_NEAR(light.direction[0], want.x, 1e-4f) << c.name;
    EXPECT_NEAR(light.direction[1], want.y, 1e-4f) << c.name;
    EXPECT_NEAR(light.direction[2], want.z, 1e-4f) << c.name;
    EXPECT_EQ(light.direction[3], 2.5f) << c.name;
    EXPECT_EQ(light.colour[0], 0.9f) << c.name;
    EXPECT_EQ(light.colour[3], 0.3f) << c.name;
    EXPECT_EQ(block->directional.slots[1][3].light.direction[0], light.direction[0]) << c.name;
    EXPECT_EQ(block->directional.slots[1][3].base.colour[0], 0.9f) << c.name;
  }
  // Put back because the global outlives this test.
  g_hasCamera = true;

  // Out of range, nothing is written.
  const FrameLightBlock before = *GetFrameLightBlock(queue.GetWriteIndex());
  LightParamDirectional record{};
  record.colour[0] = 7.0f;
  // Each call has one bad argument and is otherwise valid, so every check has to refuse by itself.
  // A stray write would show as red 7, which no earlier call wrote.
  SetLightDirectionEntry(2, &record, 0, false, 1.0f, &queue);
  SetLightDirectionEntry(-1, &record, 0, false, 1.0f, &queue);
  SetLightDirectionEntry(0, &record, 5, false, 1.0f, &queue);
  SetLightDirectionEntry(0, &record, -1, false, 1.0f, &queue);
  SetLightDirectionEntry(0, nullptr, 0, false, 1.0f, &queue);
  SetLightDirectionEntry(0, &record, 0, false, 1.0f, nullptr);
  const FrameLightBlock* after = GetFrameLightBlock(queue.GetWriteIndex());
  for (uint32_t v = 0; v < kFrameLightViews; ++v) {
    for (uint32_t i = 0; i < kDirectionalLightsPerView; ++i) {
      EXPECT_EQ(after->directional.lights[v][i].colour[0], before.directional.lights[v][i].colour[0]) << v << i;
    }
  }
  ResetFrameLightBlocks();
}

}  // namespace
