// The director's helpers: slot kinds to indices, the span tests at their
// ends and at a start where float rounding would move them, the weapon
// effects and the work buffers' release (the slot table's reset is shown
// with the slots' own tests).

#include <gtest/gtest.h>

#include <vector>

#include "game/effect/effect_director_helpers.h"
#include "tests/support/test_allocator.h"

namespace Effect {
namespace {

TEST(EffectDirectorHelpersTest, KindToIndex) {
  const struct {
    int32_t kind;
    int32_t index;
  } kCases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {0, -1}, {5, -1}, {-1, -1}, {INT32_MIN, -1}, {INT32_MAX, -1}};
  for (const auto& c : kCases) EXPECT_EQ(EffectKindToIndex(c.kind), c.index) << c.kind;
}

TEST(EffectDirectorHelpersTest, SpanHoldsItsStartButNotItsEnd) {
  const struct {
    float start, length, t;
    bool in;
  } kCases[] = {
      {10.0f, 5.0f, 10.0f, true},   {10.0f, 5.0f, 15.0f, false}, {10.0f, 5.0f, 14.99f, true},
      {10.0f, 5.0f, 9.99f, false},  {10.0f, 0.0f, 10.0f, false}, {-2.0f, 1.0f, -1.5f, true},
      // In floats 1e8 + 1 rounds back to 1e8 and the window would be empty.
      {1e8f, 1.0f, 1e8f, true},
  };
  for (const auto& c : kCases) EXPECT_EQ(IsInSpan(c.start, c.length, c.t), c.in) << c.start << " " << c.length << " " << c.t;
}

TEST(EffectDirectorHelpersTest, WrappedSpanAtBothConditionsAndTheirEnds) {
  const struct {
    float key, step, now, previous;
    bool in;
  } kCases[] = {
      {3.0f, 2.0f, 0.0f, 4.0f, true},    // first condition
      {10.0f, 2.0f, 0.0f, 4.0f, false},  // key past previous, now before key
      {3.0f, 2.0f, 5.0f, 4.0f, true},    // second condition
      // First condition alone: key at previous is in, just above it is out.
      {3.0f, 2.0f, 0.0f, 3.0f, true},
      {3.0f, 2.0f, 0.0f, 2.99f, false},
      // now - step at the key: out unless the second condition holds.
      {3.0f, 2.0f, 5.0f, 5.0f, false},
      {3.0f, 2.0f, 5.0f, 4.99f, true},
      {3.0f, 2.0f, 4.99f, 5.0f, true},
      // Second condition alone: now at the key is in, just before it out.
      {3.0f, 2.0f, 3.0f, 2.0f, true},
      {3.0f, 2.0f, 2.99f, 2.0f, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsInWrappedSpan(c.key, c.step, c.now, c.previous), c.in)
        << c.key << " " << c.step << " " << c.now << " " << c.previous;
  }
}

TEST(EffectDirectorHelpersTest, WeaponEffects) {
  const struct {
    int32_t weapon;
    int32_t effect;
  } kCases[] = {{4932, -1}, {4933, 172}, {4934, -1}, {4935, 172}, {4936, -1}, {4937, 172}, {4938, 172},
                {4939, 173}, {4940, 172}, {4941, 172}, {4942, 172}, {4943, -1}, {0, -1},    {-1, -1}};
  for (const auto& c : kCases) {
    int32_t effect = 12345;
    EXPECT_TRUE(GetWeaponEffect(c.weapon, &effect));
    EXPECT_EQ(effect, c.effect) << c.weapon;
  }
  EXPECT_FALSE(GetWeaponEffect(4933, nullptr));
}

// Records the order of the returned blocks.
class OrderAllocator : public TestAllocator {
 public:
  void Free(void* pointer) override {
    freed.push_back(pointer);
    TestAllocator::Free(pointer);
  }
  std::vector<void*> freed;
};

TEST(EffectDirectorHelpersTest, ReleaseReturnsHeldBuffersInOrderAndClearsCounts) {
  OrderAllocator allocator;
  EffectWorkRecord record;
  record.allocator = &allocator;
  for (int32_t i = 0; i < kEffectWorkBuffers; ++i) {
    record.buffers[i] = allocator.Alloc(16, AllocTag{41, 0});
    record.counts[i] = 10u + static_cast<uint32_t>(i);
  }
  // Buffer 2 not held: its count is cleared all the same.
  allocator.Free(record.buffers[2]);
  record.buffers[2] = nullptr;
  allocator.freed.clear();
  std::vector<void*> expected;
  for (int32_t i : {5, 4, 3, 1, 0}) expected.push_back(record.buffers[i]);

  EXPECT_TRUE(ReleaseEffectWorkBuffers(&record));
  EXPECT_EQ(allocator.freed, expected);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  for (int32_t i = 0; i < kEffectWorkBuffers; ++i) {
    EXPECT_EQ(record.buffers[i], nullptr) << i;
    EXPECT_EQ(record.counts[i], 0u) << i;
  }
}

TEST(EffectDirectorHelpersTest, ReleaseWithNothingHeldOnlyClearsCounts) {
  OrderAllocator allocator;
  EffectWorkRecord record;
  record.allocator = &allocator;
  for (uint32_t& count : record.counts) count = 7;
  EXPECT_TRUE(ReleaseEffectWorkBuffers(&record));
  EXPECT_TRUE(allocator.freed.empty());
  for (uint32_t count : record.counts) EXPECT_EQ(count, 0u);
}

TEST(EffectDirectorHelpersTest, ReleaseRefusesWhatItCannotReturn) {
  EXPECT_FALSE(ReleaseEffectWorkBuffers(nullptr));
  int32_t block = 0;
  EffectWorkRecord record;
  record.buffers[3] = &block;
  record.counts[3] = 4;
  record.counts[1] = 9;
  // No allocator: the buffer stays held with its count rather than being
  // lost; the counts of buffers not held are still cleared.
  EXPECT_FALSE(ReleaseEffectWorkBuffers(&record));
  EXPECT_EQ(record.buffers[3], &block);
  EXPECT_EQ(record.counts[3], 4u);
  EXPECT_EQ(record.counts[1], 0u);
}

}  // namespace
}  // namespace Effect
