// The wind lookups by a view's strength and direction index, and the
// rebuild of a stage texture set at the configured texture quality.

#include "game/stage/stage_render_handover.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/engine_core_services.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/multi_buffered_render_resource.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_model_slots.h"
#include "game/stage/stage_wind.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/gt1g_writer.h"

namespace {

// Checks stage render state against values worked out by hand. The wind test writes one view's
// indices and compares the lookups with a row of expected values. The texture tests load a set
// from a block built in memory, change the quality setting that the installed service reports,
// apply a block again and look at the slots. The model slot tests fill slots with counting
// resources, begin or release one buffer's kind, and judge the outcome by the counts, the begun
// marks and the chain.
TEST(StageWindLookups, TheTablesFollowTheViewsIndicesModuloTheirSizes) {
  StageWind wind;
  struct Case {
    int32_t preset, direction;
    float x, z;
    int32_t word, a, b;
    float c;
  };
  // Direction 8 is direction 0 again with the word 100; 9 wraps to 0 and
  // preset 5 (none) to 0.
  const Case cases[] = {
      {0, 0, 0, 1, 0, 0, 0, 0},        {1, 2, 1, 0, 0, 100, 0, 20},
      {4, 8, 0, 1, 100, 1000, 90, 5},  {3, 5, -0.70710677f, -0.70710677f, 0, 1000, 0, 20},
      {5, 9, 0, 1, 0, 0, 0, 0},        {7, 17, 0, 1, 100, 300, 0, 20},
  };
  // The last row shows both wraps at once: strength index 7 modulo 5 is 2, and direction 17 modulo
  // 9 is 8. Directions step by 45 degrees from +z towards +x, so direction 5 is 225 degrees and
  // both components are negative.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset * 100 + c.direction);
    wind.preset[1] = c.preset;
    wind.direction[1] = c.direction;
    const hxgl::S_VECTOR4 d = GetWindDirection(&wind, 1);
    EXPECT_EQ(d.x, c.x);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(d.z, c.z);
    EXPECT_EQ(GetWindDirectionWord(&wind, 1), c.word);
    EXPECT_EQ(GetWindStrengthA(&wind, 1), c.a);
    EXPECT_EQ(GetWindStrengthB(&wind, 1), c.b);
    EXPECT_EQ(GetWindStrengthC(&wind, 1), c.c);
  }
  EXPECT_EQ(GetWindStrengthA(nullptr, 0), 0);
  // The loop leaves view 1 on direction 17, whose word is 100, so a 0 here shows that view 2 has
  // its own index.
  EXPECT_EQ(GetWindDirectionWord(&wind, 2), 0) << "another view reads index 0";
}

class StageTextureQualityTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    SetSetting(0);
  }
  void TearDown() override {
    // This must come before the base teardown. set_ may still be null here if a test stopped
    // before loading.
    hxgl::HoldTexContext(&set_, nullptr);
    GfxDeviceTest::TearDown();
  }
  void SetSetting(int32_t setting) {
    // Static so that the lambda below can read it without a capture. It is shared by all tests of
    // the fixture, which is why SetUp puts it back to 0 before anything is loaded.
    static int32_t value;
    value = setting;
    core_->textureSetting = [] { return value; };
  }
  static std::vector<uint8_t> Block(std::vector<uint32_t> log2Edges) {
    datawriters::Gt1gWriter writer("0600");
    for (uint32_t e : log2Edges) {
      datawriters::Gt1gTexture t;
      t.log2Width = t.log2Height = e;
      // A full mip chain down to 1 x 1: edge exponent 4 gives 16 x 16 with 5 levels, enough for
      // the setting to drop two.
      t.levels = e + 1;
      writer.Add(t);
    }
    return writer.Build();
  }
  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> core_;
  hxgl::CDX9TexContext* set_ = nullptr;
};

// Setting 2 drops two levels from the 16 x 16 texture; the 4 x 4 one is
// never rebuilt, so it keeps its size and its slot.
TEST_F(StageTextureQualityTest, TexturesAboveFourTexelsAreRebuiltAtTheSettingsLevel) {
  const std::vector<uint8_t> block = Block({4, 2});
  set_ = hxgl::LoadTexContextFromMemory(block.data(), static_cast<uint32_t>(block.size()));
  ASSERT_NE(set_, nullptr);
  ASSERT_EQ(set_->GetSlot(0)->width, 16);
  // Copied by value, so the texture pointer from before the rebuild is still there to compare.
  const hxgl::S_DX9_GD_TEX_SLOT small = *set_->GetSlot(1);
  SetSetting(2);
  ASSERT_TRUE(ApplyStageTextureQuality(set_, block.data(), static_cast<uint32_t>(block.size())));
  EXPECT_EQ(set_->GetSlot(0)->width, 4);
  EXPECT_EQ(set_->GetSlot(1)->width, 4);
  EXPECT_EQ(set_->GetSlot(1)->texture, small.texture) << "not rebuilt";
  // Going from setting 2 to 1 makes the texture larger again, 16 >> 1 = 8, so the rebuild has to
  // start from the block and not from the 4-texel result.
  SetSetting(1);
  ASSERT_TRUE(ApplyStageTextureQuality(set_, block.data(), static_cast<uint32_t>(block.size())));
  EXPECT_EQ(set_->GetSlot(0)->width, 8);
}

TEST_F(StageTextureQualityTest, ABlockOfAnotherCountIsRefused) {
  const std::vector<uint8_t> block = Block({4, 3});
  set_ = hxgl::LoadTexContextFromMemory(block.data(), static_cast<uint32_t>(block.size()));
  ASSERT_NE(set_, nullptr);
  // Three textures against the two in the loaded set; the next check keeps the count but passes a
  // size 8 bytes short.
  const std::vector<uint8_t> three = Block({4, 3, 3});
  EXPECT_FALSE(ApplyStageTextureQuality(set_, three.data(), static_cast<uint32_t>(three.size())));
  EXPECT_FALSE(ApplyStageTextureQuality(set_, block.data(), static_cast<uint32_t>(block.size()) - 8)) << "cut";
  EXPECT_FALSE(ApplyStageTextureQuality(nullptr, block.data(), static_cast<uint32_t>(block.size())));
}

// ------------------------------------------------------ stage model slots

// A resource that records what its owner asked of it.
class RecordingResource final : public hxgl::IMultiBufferedRenderResource {
 public:
  explicit RecordingResource(bool prepares = true) : prepares_(prepares) {}
  bool Prepare() override {
    ++prepares;
    return prepares_;
  }
  void Commit() override { ++commits; }
  // Counts every call, including those answered with false; prepares_, with the underscore, is the
  // fixed answer.
  int prepares = 0;
  int commits = 0;

 private:
  bool prepares_;
};

TEST(StageModelSlotsTest, BeginningPreparesTheFreeSlotsAndReportsWhetherAllFiveAreReady) {
  struct Case {
    const char* name;
    int32_t slot;         // the slot given the case's state (-1 none)
    uint8_t disabled, busy, begun;
    bool failing;         // the slot's second resource cannot be prepared
    bool ready;
  };
  const Case cases[] = {
      {"all free", -1, 0, 0, 0, false, true},
      {"a disabled slot", 2, 1, 0, 0, false, false},
      {"a busy slot", 4, 0, 1, 0, false, false},
      {"a slot begun already", 0, 0, 0, 1, false, false},
      {"a preparation that fails", 3, 0, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = std::make_unique<StageModelSlotTable>();
    StageModelSlot dummy;
    table->current = &dummy;
    // The five slots share these objects, so each count is a sum over the slots.
    RecordingResource first, second, failing(false), third;
    for (int32_t s = 0; s < kStageModelSlotsPerKind; ++s) {
      StageModelSlot& slot = table->slots[1][2][s];
      slot.resources[0] = &first;
      slot.resources[1] = c.failing && s == c.slot ? &failing : &second;
      slot.resources[2] = &third;
      if (s == c.slot) {
        slot.disabled = c.disabled;
        slot.busy = c.busy;
        slot.begun = c.begun;
      }
    }
    EXPECT_EQ(BeginStageModelSlots(1, table.get(), 2), c.ready);
    EXPECT_EQ(table->current, nullptr);
    // A disabled, busy or already begun slot is passed over without a Prepare call, leaving 4
    // calls on the first resource. A failing slot is still tried, so it counts as 5.
    const int32_t skipped = c.slot >= 0 && !c.failing ? 1 : 0;
    EXPECT_EQ(first.prepares, kStageModelSlotsPerKind - skipped);
    // A failed preparation stops at the failing resource and hands the
    // slot's resources on: none stays prepared without a frame to fill it.
    EXPECT_EQ(third.prepares, kStageModelSlotsPerKind - skipped - (c.failing ? 1 : 0));
    // Only the failing slot is committed: once for the resource prepared before the failure and
    // once for the one that failed.
    EXPECT_EQ(first.commits, c.failing ? 1 : 0);
    EXPECT_EQ(failing.commits, c.failing ? 1 : 0);
    for (int32_t s = 0; s < kStageModelSlotsPerKind; ++s) {
      // One refused slot does not stop the rest: when slot 3 fails, slot 4 is still begun although
      // the call returns false.
      const uint8_t expected = (s == c.slot) ? c.begun : 1;
      EXPECT_EQ(table->slots[1][2][s].begun, expected) << "slot " << s;
    }
    // Other buffers and kinds are not touched.
    EXPECT_EQ(table->slots[0][2][0].begun, 0);
    EXPECT_EQ(table->slots[1][1][0].begun, 0);
  }
  EXPECT_FALSE(BeginStageModelSlots(3, nullptr, 0));
  auto table = std::make_unique<StageModelSlotTable>();
  EXPECT_FALSE(BeginStageModelSlots(3, table.get(), 0));
  EXPECT_FALSE(BeginStageModelSlots(0, table.get(), -1));
}

TEST(StageModelSlotsTest, ReleasingABuffersKindUnlinksAndCommitsEveryModelsFiveSlots) {
  std::vector<StageModelSlotTable> tables(2);
  StageModelSet set;
  set.slots.tables = tables.data();
  set.slots.count = 2;
  RecordingResource resource;
  StageModelSlotChain chain;
  for (StageModelSlotTable& table : tables) {
    for (int32_t kind = 0; kind < kStageModelSlotKinds; ++kind) {
      for (StageModelSlot& slot : table.slots[2][kind]) {
        slot.resources[0] = &resource;
        slot.begun = 1;
        LinkStageModelSlot(&slot, &chain);
      }
    }
  }
  // The kind comes first here and the buffer second, so this releases slots[2][1];
  // BeginStageModelSlots takes the buffer first.
  ReleaseStageModelSlots(1, 2, &set);
  EXPECT_EQ(resource.commits, 2 * kStageModelSlotsPerKind);
  int32_t linked = 0;
  for (const StageModelSlot* slot = chain.head; slot != nullptr; slot = slot->next) {
    ++linked;
    for (const StageModelSlotTable& table : tables) {
      for (const StageModelSlot& released : table.slots[2][1]) EXPECT_NE(slot, &released);
    }
  }
  // Three kinds in two tables link 30 slots; releasing one kind removes 10 and leaves 20.
  EXPECT_EQ(linked, 2 * 2 * kStageModelSlotsPerKind) << "the other kinds stay in the chain";
  for (const StageModelSlotTable& table : tables) {
    for (const StageModelSlot& slot : table.slots[2][1]) {
      EXPECT_EQ(slot.owner, nullptr);
      EXPECT_EQ(slot.begun, 0);
    }
    EXPECT_EQ(table.slots[2][0][0].begun, 1);
  }
  ReleaseStageModelSlots(1, 3, &set);  // out of range: nothing
  ReleaseStageModelSlots(1, 2, nullptr);
  EXPECT_EQ(resource.commits, 2 * kStageModelSlotsPerKind);
}

}  // namespace
