// The stage's light groups: the "0600" block read into the groups (and
// every way it is refused, leaving the set as it was), the rows filled up
// to their capacity with the parts' lights, and those lights registered
// with the light manager and handed back.

#include "game/stage/stage_light_groups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/render/light/light_manager.h"
#include "game/stage/stage_object_set.h"
#include "tests/support/scoped_program_heap.h"
#include "tools/data_writers/stage_light_group_writer.h"

namespace {

using datawriters::BuildStageLightGroupBlock;
using datawriters::StageLightGroupSpec;

// Blocks are built in memory, read into a heap-allocated set, and the set's rows are then compared
// with what the light manager holds. Reading fixes each group's capacity, queueing adds a part's
// light to a row and registers it with the manager, and releasing empties the rows and gives the
// lights back. The manager is global state: a test that needs one creates it after the program
// heap and destroys it before that heap goes out of scope. The last test depends on this, since it
// expects to find no manager.
STAGE_LIGHT_GROUP_RESULT Read(const std::vector<uint8_t>& block, StageLightGroupSet* set) {
  return ReadStageLightGroups(block.data(), static_cast<uint32_t>(block.size()), set);
}

// Group 0 has room for two lights and group 1 for none, so one block covers a row that fills and a
// row that refuses at once. The byte offsets patched in the refusal test rely on this order.
std::vector<StageLightGroupSpec> TwoGroups() {
  StageLightGroupSpec warm;
  warm.colour = {1.0f, 0.5f, 0.25f, 2.0f};
  warm.falloffScale = 0.5f;
  warm.exponent = 2.0f;
  warm.capacity = 2;
  StageLightGroupSpec none;
  none.capacity = 0;
  return {warm, none};
}

TEST(StageLightGroupsTest, AValidBlockFillsItsGroupsWithEmptyRows) {
  auto set = std::make_unique<StageLightGroupSet>();
  ASSERT_EQ(Read(BuildStageLightGroupBlock(TwoGroups()), set.get()), STAGE_LIGHT_GROUP_OK);
  EXPECT_EQ(set->groupCount, 2);
  const StageLightGroup& warm = set->groups[0];
  EXPECT_FLOAT_EQ(warm.colour[1], 0.5f);
  EXPECT_FLOAT_EQ(warm.colour[3], 2.0f);
  EXPECT_FLOAT_EQ(warm.falloffScale, 0.5f);
  EXPECT_FLOAT_EQ(warm.exponent, 2.0f);
  EXPECT_EQ(warm.capacity, 2);
  EXPECT_EQ(warm.count, 0);
  EXPECT_EQ(set->groups[1].capacity, 0);
  // Sixteen bytes is the header alone, so a count of zero needs no records. This entry point fills
  // the set as the other reader does, but answers only true or false.
  EXPECT_TRUE(CheckStageLightGroupFile(BuildStageLightGroupBlock({}).data(), 16, set.get()));
  EXPECT_EQ(set->groupCount, 0) << "a block of no groups empties the set";
}

TEST(StageLightGroupsTest, MoreThanFortyGroupsAreReadAsForty) {
  auto set = std::make_unique<StageLightGroupSet>();
  std::vector<StageLightGroupSpec> groups(kStageLightGroups);
  // The remainder runs through the whole accepted range, 0 to 32: group 32 gets 32, group 33
  // starts again at 0 and group 39 gets 6.
  for (size_t i = 0; i < groups.size(); ++i) groups[i].capacity = static_cast<uint32_t>(i % 33);
  // The count word says 1000 and 0xFFFFFFFF; only forty records follow, and
  // only forty are read.
  for (int64_t count : {int64_t{41}, int64_t{1000}, int64_t{0xFFFFFFFF}}) {
    // The count has to be limited to forty before the length is checked. The block holds 16 + 40 x
    // 32 = 1296 bytes, so checking the length against 1000 records would refuse it as cut.
    ASSERT_EQ(Read(BuildStageLightGroupBlock(groups, "0600", count), set.get()), STAGE_LIGHT_GROUP_OK) << count;
    EXPECT_EQ(set->groupCount, kStageLightGroups) << count;
    EXPECT_EQ(set->groups[39].capacity, 39 % 33);
  }
}

// Every refusal leaves the set as it was: its groups, and its queued lights
// still registered.
TEST(StageLightGroupsTest, ABadBlockIsRefusedByNameAndLeavesTheSetAsItWas) {
  ScopedProgramHeap heap{8u << 20};
  ASSERT_TRUE(heap.ok());
  ASSERT_NE(CreateLightManager(), nullptr);
  auto set = std::make_unique<StageLightGroupSet>();
  ASSERT_EQ(Read(BuildStageLightGroupBlock(TwoGroups()), set.get()), STAGE_LIGHT_GROUP_OK);
  StageObjectEntry part;
  // One live light is queued first, so that a refusal which emptied the rows or released their
  // lights would show below.
  ASSERT_TRUE(QueueObjectLight(0, &part, set.get()));
  const uint32_t light = set->groups[0].lights[0].light;
  ASSERT_LT(light, kStageObjectLightNone);

  const std::vector<uint8_t> good = BuildStageLightGroupBlock(TwoGroups());
  // Overwrites four bytes of a copy of the good block. Records start at byte 16 and are 32 bytes
  // each: the colour at 0, the fall-off at 16, the exponent at 20 and the capacity at 24. So 16 +
  // 32 + 12 is the second group's fourth colour value.
  const auto bad = [&](uint32_t at, float value) {
    std::vector<uint8_t> block = good;
    std::memcpy(block.data() + at, &value, 4);
    return block;
  };
  std::vector<uint8_t> bigRow = good;
  // The capacity is stored low byte first and was 2, so changing one byte makes it 33, one more
  // than a row may have.
  bigRow[16 + 24] = 33;  // the first group's capacity
  std::vector<uint8_t> hugeRow = good;
  // Taken as a signed number this is -1, which a check for more than 32 alone would let through.
  std::memset(hugeRow.data() + 16 + 32 + 24, 0xFF, 4);  // the second's: 0xFFFFFFFF
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    STAGE_LIGHT_GROUP_RESULT want;
  };
  // The good block is 16 + 2 x 32 = 80 bytes. Losing one byte cuts its last record, and a count of
  // 3 would need 112. The huge count is still cut after being limited to forty, as that needs
  // 1296. For the fall-off of 1e-30, 1000 x 1e-30 squared is 1e-54, which a float rounds to 0.
  const Case cases[] = {
      {"empty", {}, STAGE_LIGHT_GROUP_SHORT},
      {"cut in its header", std::vector<uint8_t>(good.begin(), good.begin() + 15), STAGE_LIGHT_GROUP_SHORT},
      {"another version", BuildStageLightGroupBlock(TwoGroups(), "0500"), STAGE_LIGHT_GROUP_BAD_VERSION},
      {"no version", BuildStageLightGroupBlock(TwoGroups(), ""), STAGE_LIGHT_GROUP_BAD_VERSION},
      {"cut in its last record", std::vector<uint8_t>(good.begin(), good.end() - 1), STAGE_LIGHT_GROUP_CUT},
      {"a count beyond its records", BuildStageLightGroupBlock(TwoGroups(), "0600", 3), STAGE_LIGHT_GROUP_CUT},
      {"a huge count", BuildStageLightGroupBlock(TwoGroups(), "0600", 0xFFFFFFFF), STAGE_LIGHT_GROUP_CUT},
      {"a row of 33", bigRow, STAGE_LIGHT_GROUP_BAD_GROUP},
      {"a row of 0xFFFFFFFF", hugeRow, STAGE_LIGHT_GROUP_BAD_GROUP},
      {"a colour that is no number", bad(16 + 4, NAN), STAGE_LIGHT_GROUP_BAD_GROUP},
      {"an infinite colour", bad(16 + 32 + 12, INFINITY), STAGE_LIGHT_GROUP_BAD_GROUP},
      {"a fall-off of 0", bad(16 + 16, 0.0f), STAGE_LIGHT_GROUP_BAD_GROUP},
      {"a negative fall-off", bad(16 + 16, -1.0f), STAGE_LIGHT_GROUP_BAD_GROUP},
      // Above 0, yet so small that (1000 x fall-off)^2 underflows: the
      // light's attenuation term 1 / (range x fall-off)^2 would be infinite.
      {"a fall-off too small to square", bad(16 + 16, 1e-30f), STAGE_LIGHT_GROUP_BAD_GROUP},
      {"a fall-off below the normal floats", bad(16 + 32 + 16, 1e-40f), STAGE_LIGHT_GROUP_BAD_GROUP},
      {"an exponent that is no number", bad(16 + 20, NAN), STAGE_LIGHT_GROUP_BAD_GROUP},
      {"a negative exponent", bad(16 + 32 + 20, -0.5f), STAGE_LIGHT_GROUP_BAD_GROUP},
  };
  for (const Case& c : cases) {
    // An empty vector's data pointer may or may not be null, so null is passed outright to test it
    // together with a size of 0.
    EXPECT_EQ(ReadStageLightGroups(c.block.empty() ? nullptr : c.block.data(),
                                   static_cast<uint32_t>(c.block.size()), set.get()),
              c.want)
        << c.name;
    EXPECT_FALSE(CheckStageLightGroupFile(c.block.data(), static_cast<uint32_t>(c.block.size()), set.get()))
        << c.name;
    // The same set goes through all the cases, so these checks follow both readers in each round
    // and the first case to disturb it is named.
    EXPECT_EQ(set->groupCount, 2) << c.name;
    EXPECT_EQ(set->groups[0].capacity, 2) << c.name;
    EXPECT_EQ(set->groups[0].count, 1) << c.name;
    EXPECT_EQ(set->groups[0].lights[0].light, light) << c.name;
    EXPECT_EQ(GetLightManager()->PointLiveCount(), 1u) << c.name << ": the light is still registered";
  }
  // A good block is refused too when there is no set to fill.
  EXPECT_FALSE(CheckStageLightGroupFile(good.data(), static_cast<uint32_t>(good.size()), nullptr));
  // A good block replaces the groups and hands the old lights back.
  ASSERT_EQ(Read(good, set.get()), STAGE_LIGHT_GROUP_OK);
  EXPECT_EQ(set->groups[0].count, 0);
  EXPECT_EQ(GetLightManager()->PointLiveCount(), 0u);
  DestroyLightManager();
}

TEST(StageLightGroupsTest, ARowTakesLightsUpToItsCapacityAndRegistersEach) {
  ScopedProgramHeap heap{8u << 20};
  ASSERT_TRUE(heap.ok());
  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  auto set = std::make_unique<StageLightGroupSet>();
  ASSERT_EQ(Read(BuildStageLightGroupBlock(TwoGroups()), set.get()), STAGE_LIGHT_GROUP_OK);
  StageObjectEntry parts[3];
  // The centres' w is 0, while the queued position is expected to have w = 1, so a plain copy of
  // the centre would fail below.
  for (int32_t i = 0; i < 3; ++i) parts[i].centre = hxgl::S_VECTOR4{100.0f * i, 5.0f, -20.0f, 0.0f};

  ASSERT_TRUE(QueueObjectLight(0, &parts[0], set.get()));
  ASSERT_TRUE(QueueObjectLight(0, &parts[1], set.get()));
  EXPECT_FALSE(QueueObjectLight(0, &parts[2], set.get())) << "a row of two is full";
  EXPECT_FALSE(QueueObjectLight(1, &parts[2], set.get())) << "a row of none takes none";
  // The index is checked against the two groups read, not against the forty the set has room for.
  EXPECT_FALSE(QueueObjectLight(2, &parts[2], set.get())) << "beyond the groups read";
  EXPECT_FALSE(QueueObjectLight(-1, &parts[2], set.get()));
  EXPECT_FALSE(QueueObjectLight(0, nullptr, set.get()));
  EXPECT_FALSE(QueueObjectLight(0, &parts[0], nullptr));
  // The six refused calls must not have registered a light either; one left behind would have no
  // row to release it.
  EXPECT_EQ(lights->PointLiveCount(), 2u);

  const StageLightGroup& row = set->groups[0];
  ASSERT_EQ(row.count, 2);
  const StageObjectLight& second = row.lights[1];
  // The row keeps the part's address, not a copy, so the parts must outlive their queued lights.
  EXPECT_EQ(second.owner, &parts[1]);
  EXPECT_FLOAT_EQ(second.position.x, 100.0f);
  EXPECT_FLOAT_EQ(second.position.w, 1.0f);
  EXPECT_FLOAT_EQ(second.colour[2], 0.25f);
  ASSERT_LT(second.light, kStageObjectLightNone);
  EXPECT_NE(second.light, row.lights[0].light);
  const PointLight* registered = lights->GetPointLight(second.light);
  ASSERT_NE(registered, nullptr);
  EXPECT_FLOAT_EQ(registered->range, kStageObjectLightRange);
  // The registered light carries the part's address as its region. The next test puts a different
  // part there and expects a release to spare that light.
  EXPECT_EQ(registered->region, &parts[1]);
  EXPECT_FLOAT_EQ(registered->position[0], 100.0f);
  EXPECT_FLOAT_EQ(registered->position[2], -20.0f);

  ReleaseStageLightGroups(set.get());
  EXPECT_EQ(lights->PointLiveCount(), 0u);
  EXPECT_EQ(set->groups[0].count, 0);
  EXPECT_EQ(set->groups[0].capacity, 2) << "the groups stay";
  ASSERT_TRUE(QueueObjectLight(0, &parts[2], set.get())) << "an emptied row takes lights again";
  ReleaseStageLightGroups(set.get());
  ReleaseStageLightGroups(nullptr);
  DestroyLightManager();
}

// A scene's release clears the light manager whole while the rows still
// keep their lights' indices; the manager hands those indices out again.
// The rows' release then must leave the new owners' lights burning: an
// effect's light and another stage part's light.
TEST(StageLightGroupsTest, AReleaseLeavesTheLightsThatNowHoldTheRowsOldIndices) {
  ScopedProgramHeap heap{8u << 20};
  ASSERT_TRUE(heap.ok());
  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  auto set = std::make_unique<StageLightGroupSet>();
  ASSERT_EQ(Read(BuildStageLightGroupBlock(TwoGroups()), set.get()), STAGE_LIGHT_GROUP_OK);
  StageObjectEntry parts[2];
  ASSERT_TRUE(QueueObjectLight(0, &parts[0], set.get()));
  ASSERT_TRUE(QueueObjectLight(0, &parts[1], set.get()));
  // Copied now, because the rows are emptied before the test ends and the indices are compared
  // after the manager is cleared.
  const uint32_t kept[2] = {set->groups[0].lights[0].light, set->groups[0].lights[1].light};
  ASSERT_LT(kept[0], kStageObjectLightNone);
  ASSERT_LT(kept[1], kStageObjectLightNone);

  // Clearing does not reach the rows: they still count two lights, under indices that are now
  // free.
  ClearLightManager();
  const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const uint32_t effect = lights->AddDynamicLight(0, 0, -1, at);
  StageObjectEntry otherStagePart;
  StageLightDesc desc{};
  desc.region = &otherStagePart;
  const uint32_t other = lights->AddStageLight(desc, -1);
  // Either order will do, as the manager chooses which free index goes first. Without this reuse
  // the release below would prove nothing.
  ASSERT_TRUE((effect == kept[0] && other == kept[1]) || (effect == kept[1] && other == kept[0]))
      << "the cleared manager hands the rows' indices out again";

  ReleaseStageLightGroups(set.get());
  EXPECT_EQ(set->groups[0].count, 0);
  EXPECT_EQ(lights->PointLiveCount(), 2u) << "a release put out a light the stage no longer owns";
  EXPECT_NE(lights->GetPointLight(effect)->active, 0);
  EXPECT_NE(lights->GetPointLight(other)->active, 0);
  EXPECT_EQ(lights->GetPointLight(other)->region, &otherStagePart);

  // The row's own lights, still held, go back as before.
  ClearLightManager();
  // The second clear removed the effect's and the other part's lights, so the live count starts
  // from zero and this light is the only one.
  ASSERT_TRUE(QueueObjectLight(0, &parts[0], set.get()));
  ASSERT_EQ(lights->PointLiveCount(), 1u);
  ReleaseStageLightGroups(set.get());
  EXPECT_EQ(lights->PointLiveCount(), 0u);
  DestroyLightManager();
}

TEST(StageLightGroupsTest, WithoutALightManagerTheLightIsQueuedWithNone) {
  // Fails if an earlier test left its manager behind.
  ASSERT_EQ(GetLightManager(), nullptr);
  auto set = std::make_unique<StageLightGroupSet>();
  ASSERT_EQ(Read(BuildStageLightGroupBlock(TwoGroups()), set.get()), STAGE_LIGHT_GROUP_OK);
  StageObjectEntry part;
  // Queueing still succeeds and takes a place in the row; the light just gets the marker for no
  // index, which the release must cope with while there is no manager.
  ASSERT_TRUE(QueueObjectLight(0, &part, set.get()));
  EXPECT_EQ(set->groups[0].lights[0].light, kStageObjectLightNone);
  ReleaseStageLightGroups(set.get());
  EXPECT_EQ(set->groups[0].count, 0);
}

}  // namespace
