// The appearance tables: every setter stores inside its table only.

#include "game/data/appearance/appearance_data_block.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory/program_heap.h"

namespace {

// Stores marked records in the appearance tables at their first and last positions and one step
// beyond, and checks which are kept. Each test gets a fresh heap and data block from SetUp and
// gives the block back in TearDown, so nothing stored by one test reaches the next.
class AppearanceDataBlockTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 1u << 20;

  void SetUp() override {
    // The heap goes on using this memory after SetUp returns, so the arena must be static.
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
    ASSERT_TRUE(CreateAppearanceDataBlock());
  }
  void TearDown() override { ReleaseAppearanceDataBlock(); }

  // Every byte carries the mark, so finding it in the last byte shows that the copy reached the
  // record's end.
  static std::vector<uint8_t> Record(uint32_t size, uint8_t mark) { return std::vector<uint8_t>(size, mark); }
};

TEST_F(AppearanceDataBlockTest, StartsEmpty) {
  const AppearanceDataBlock* block = GetAppearanceDataBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GetAppearancePart(block, 17, 1, 199)[0], 0);
  EXPECT_EQ(GetModelPartNumber(block, 1, 49), 0xFFFF);
  // Creating the block a second time succeeds and keeps the existing one.
  EXPECT_TRUE(CreateAppearanceDataBlock());
  EXPECT_EQ(GetAppearanceDataBlock(), block);
}

TEST_F(AppearanceDataBlockTest, RecordsLandOnlyInsideTheirTables) {
  AppearanceDataBlock* block = GetAppearanceDataBlock();
  struct Case {
    int32_t kind;
    int32_t half;
    int32_t column;
    // Whether the setter should accept the position; refused ones are not read back.
    bool stored;
  };
  // Kinds 0..17 of parts, 0..13 of shapes, groups 0..4 of colours.
  const Case parts[] = {{0, 0, 0, true},   {17, 1, 199, true}, {18, 0, 0, false}, {-1, 0, 0, false},
                        {0, 2, 0, false},  {0, -1, 0, false},  {0, 0, 200, false}, {0, 0, -1, false}};
  const std::vector<uint8_t> part = Record(kAppearancePartBytes, 0xA1);
  for (const Case& c : parts) {
    EXPECT_EQ(SetAppearancePart(block, c.kind, c.half, c.column, part.data()), c.stored) << c.kind;
    if (c.stored) {
      EXPECT_EQ(GetAppearancePart(block, c.kind, c.half, c.column)[kAppearancePartBytes - 1], 0xA1);
    }
  }
  const std::vector<uint8_t> shape = Record(kAppearanceShapeBytes, 0xB2);
  EXPECT_TRUE(SetAppearanceShape(block, 13, 1, 199, shape.data()));
  EXPECT_EQ(GetAppearanceShape(block, 13, 1, 199)[kAppearanceShapeBytes - 1], 0xB2);
  EXPECT_FALSE(SetAppearanceShape(block, 14, 0, 0, shape.data()));
  const std::vector<uint8_t> colour = Record(kAppearanceColourBytes, 0xC3);
  // Column 5 has neighbours on both sides, so a record stored at the wrong column would show in 4
  // or 6.
  EXPECT_TRUE(SetAppearanceColour(block, 4, 0, 5, colour.data()));
  EXPECT_EQ(GetAppearanceColour(block, 4, 0, 5)[kAppearanceColourBytes - 1], 0xC3);
  EXPECT_FALSE(SetAppearanceColour(block, 5, 0, 0, colour.data()));
  // Neighbours stay untouched.
  EXPECT_EQ(GetAppearanceColour(block, 4, 0, 4)[0], 0);
  EXPECT_EQ(GetAppearanceColour(block, 4, 0, 6)[0], 0);
  // A missing block or record is refused with false.
  EXPECT_FALSE(SetAppearancePart(nullptr, 0, 0, 0, part.data()));
  EXPECT_FALSE(SetAppearancePart(block, 0, 0, 0, nullptr));
}

TEST_F(AppearanceDataBlockTest, PresetsAndModelPartNumbersKeepToTheirPositions) {
  AppearanceDataBlock* block = GetAppearanceDataBlock();
  const std::vector<uint8_t> preset = Record(kAppearancePresetBytes, 0xD4);
  struct Case {
    int32_t position;
    bool stored;
  };
  // Presets are addressed by positions 220 to 233, fourteen in all, not from 0. Outside them the
  // getter returns null, so a caller has to check before reading.
  const Case presets[] = {{219, false}, {220, true}, {233, true}, {234, false}};
  for (const Case& c : presets) {
    EXPECT_EQ(SetAppearancePreset(block, c.position, preset.data()), c.stored) << c.position;
    EXPECT_EQ(GetAppearancePreset(block, c.position) != nullptr, c.stored);
  }
  EXPECT_EQ(GetAppearancePreset(block, 233)[kAppearancePresetBytes - 1], 0xD4);
  EXPECT_TRUE(SetModelPartNumber(block, 0, 0, 12));
  EXPECT_TRUE(SetModelPartNumber(block, 1, 49, 34));
  // There are two rows of 50 numbers; this call and the next go one past each bound.
  EXPECT_FALSE(SetModelPartNumber(block, 2, 0, 1));
  EXPECT_FALSE(SetModelPartNumber(block, 0, 50, 1));
  EXPECT_EQ(GetModelPartNumber(block, 0, 0), 12);
  EXPECT_EQ(GetModelPartNumber(block, 1, 49), 34);
  // A position outside the table reads 0xFFFF, the same as an unset number, so the value alone
  // does not tell the two apart.
  EXPECT_EQ(GetModelPartNumber(block, 0, 50), 0xFFFF);
}

}  // namespace
