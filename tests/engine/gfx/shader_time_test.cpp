// The shader time parameter: the wrap rule, and the slot's round trip
// through a register block with its dirty bit.

#include "engine/gfx/shader_time.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/gfx/shader_register_block.h"
#include "tests/support/test_allocator.h"

namespace hxgl {
namespace {

TEST(ShaderTimeTest, WrapsOnlyOncePastThePeriod) {
  struct Case {
    ShaderTime before;
    float step;
    ShaderTime after;
  };
  const Case cases[] = {
      {{0.5f, 0.0f, 2.0f, 0.0f}, 0.25f, {0.75f, 0.0f, 2.0f, 0.25f}},
      {{1.75f, 3.0f, 2.0f, 0.25f}, 0.25f, {2.0f, 3.0f, 2.0f, 0.25f}},  // t equal to p stays
      {{2.0f, 3.0f, 2.0f, 0.25f}, 0.5f, {0.5f, 4.0f, 2.0f, 0.5f}},
      // p = 0 wraps every step that ends above 0, taking nothing off.
      {{0.0f, 0.0f, 0.0f, 0.0f}, 0.5f, {0.5f, 1.0f, 0.0f, 0.5f}},
      {{0.5f, 1.0f, 0.0f, 0.5f}, 0.5f, {1.0f, 2.0f, 0.0f, 0.5f}},
      {{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},      // t 0 is not above p 0
  };
  for (const Case& c : cases) {
    const ShaderTime got = StepShaderTime(c.before, c.step);
    EXPECT_FLOAT_EQ(got.time, c.after.time);
    EXPECT_FLOAT_EQ(got.wraps, c.after.wraps);
    EXPECT_FLOAT_EQ(got.period, c.after.period);
    EXPECT_FLOAT_EQ(got.step, c.after.step);
  }
}

S_SHADER_REG_NAME MakeName() { return {"vTime", kShaderStageVertex, SHADER_REG_FLOAT4, 0}; }

TEST(ShaderTimeTest, AdvancesTheSceneBlocksTimeSlotAndMarksItOnlyOnAChange) {
  S_SHADER_REG_NAME names[kShaderTimeSlot + 1];
  for (S_SHADER_REG_NAME& name : names) name = MakeName();
  const S_SHADER_REG_NAME_NODE chain{nullptr, 0, kShaderTimeSlot + 1, names};
  TestAllocator allocator;
  ShaderRegisterBlock* block = CreateRegisterBlock(&chain, &allocator, 0);
  ASSERT_NE(block, nullptr);
  const float start[4] = {0.9f, 0.0f, 1.0f, 0.0f};
  SetCachedVec4(block, kShaderTimeSlot, start);
  block->dirty = 0;

  AdvanceShaderTime(block, 0.25f);
  float got[4];
  std::memcpy(got, block->Entry(kShaderTimeSlot)->value, sizeof(got));
  EXPECT_NEAR(got[0], 0.15f, 1e-6f);
  EXPECT_FLOAT_EQ(got[1], 1.0f);
  EXPECT_FLOAT_EQ(got[2], 1.0f);
  EXPECT_FLOAT_EQ(got[3], 0.25f);
  EXPECT_EQ(block->dirty, uint64_t{1} << kShaderTimeSlot);

  // A step of 0 with a non-zero period leaves the same 16 bytes: no mark.
  const float still[4] = {0.5f, 1.0f, 1.0f, 0.0f};
  SetCachedVec4(block, kShaderTimeSlot, still);
  block->dirty = 0;
  AdvanceShaderTime(block, 0.0f);
  EXPECT_EQ(block->dirty, 0u);
  ReleaseRegisterBlock(block);

  // A block too short for the slot, and no block, are left alone.
  const S_SHADER_REG_NAME_NODE shortChain{nullptr, 0, 2, names};
  ShaderRegisterBlock* small = CreateRegisterBlock(&shortChain, &allocator, 0);
  ASSERT_NE(small, nullptr);
  AdvanceShaderTime(small, 0.5f);
  EXPECT_EQ(small->dirty, 0u);
  ReleaseRegisterBlock(small);
  AdvanceShaderTime(nullptr, 0.5f);
}

}  // namespace
}  // namespace hxgl
