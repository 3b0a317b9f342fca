// The stage light set a frame block takes: the selector's choice per
// block and the view's lighting records written.

#include "game/stage/stage_lighting.h"

#include <gtest/gtest.h>

#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_queue.h"
#include "tests/engine/core/memory/system_fixture.h"

namespace {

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
    selector.blockRecord[1] = selector.blockRecord[2] = 0;
    selector.defaultRecord = c.defaultRecord;
    for (int i = 0; i < 3; ++i) selector.lightSets[i] = &sets[i];
    EXPECT_EQ(&SelectStageLightSet(&selector, c.withQueue ? &queue : nullptr), c.expected) << c.note;
  }
  EXPECT_EQ(&SelectStageLightSet(nullptr, &queue), &GetDefaultStageLightSet());
}

TEST(StageLighting, AViewsAmbientAndSunGoIntoTheBlockBeingFilled) {
  SystemArena system;
  ResetFrameLightBlocks();
  RenderQueue queue;
  ASSERT_TRUE(queue.BeginFrameBuffer());
  ASSERT_TRUE(queue.BeginFrameBuffer());
  const uint32_t block = queue.GetWriteIndex();
  const StageLightSet set = LightSet(0.75f);
  ApplyStageLighting(set, 1, &queue);
  ApplyStageLighting(set, 2, &queue);  // no such view
  const FrameLightBlock* written = GetFrameLightBlock(block);
  EXPECT_EQ(written->ambient[1][0], 0.75f);
  EXPECT_EQ(written->directional.lights[1][0].colour[0], 0.75f);
  EXPECT_EQ(written->directional.lights[1][0].direction[1], -1.0f);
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
      if (b != block) {
        EXPECT_EQ(other->ambient[1][i], defaults.ambient[i]);
      }
    }
  }
  ResetFrameLightBlocks();
}

}  // namespace
