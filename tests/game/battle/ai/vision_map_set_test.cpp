// The battle's vision map set: its life on the program heap, the sizes its
// Init gives the three maps, the refresh of all three in a frame, the
// vision map's viewers and their percentage, and the reads and masked
// adds its users make.

#include "game/battle/ai/vision_map_set.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_engine_allocator.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// HalfVisionOfRow leaves the row it was asked for here. The start value differs from the 7 that
// the test stores, so reading 7 shows that Refresh did ask.
int32_t g_visionRowAsked = -1;
bool HalfVisionOfRow(int32_t row, int32_t* out) {
  g_visionRowAsked = row;
  *out = 50;
  return true;
}

// TearDown runs before the members are destroyed, so the set is released while its heap still
// exists. The set itself lies on the program heap, while the blocks Init adds are counted by
// allocator_, so the tests check the two apart.
class VisionMapSetTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 1u << 20;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ticksBefore_ = GetCurrentTicksPerFrame();
    // The expiry test counts on one tick per frame: a lifetime of 2 then outlasts one refresh and
    // ends in the second.
    SetCurrentFrameRate(1);
  }
  void TearDown() override {
    ReleaseVisionMapSet();
    // GoogleTest runs TearDown even when the assertion in SetUp fails; ticksBefore_ is then still
    // 1. A saved value below 1 is also put back as 1.
    SetCurrentFrameRate(ticksBefore_ >= 1 ? ticksBefore_ : 1);
  }

  // The result is null when the program heap has no room, since InitVisionMapSet accepts null;
  // callers therefore assert it before use.
  VisionMapSet* MakeSet() {
    VisionMapSet* set = AllocVisionMapSet();
    InitVisionMapSet(set);
    return set;
  }

  ScopedEngineAllocator allocator_;
  ScopedBattleData battle_;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai_;
  ScopedProgramHeap heap_{kHeapBytes};
  int32_t ticksBefore_ = 1;
};

TEST_F(VisionMapSetTest, TheSetLivesOnTheProgramHeapFromItsAllocationToItsRelease) {
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  EXPECT_EQ(GetVisionMapSet(), nullptr);
  VisionMapSet* set = AllocVisionMapSet();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(GetVisionMapSet(), set);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(set) % 16, 0u);
  // Constructed without arrays.
  EXPECT_EQ(set->visionMap.KindWord(), kInfluenceMapKindWord);
  EXPECT_EQ(set->objectLayer.KindWord(), kInfluenceMapKindWord);
  EXPECT_FALSE(set->visionMap.HasCells());
  EXPECT_FALSE(set->influenceLayer.Emptied());
  EXPECT_EQ(allocator_->LiveBlocks(), 0);
  // A second allocation keeps the set that is there.
  EXPECT_EQ(AllocVisionMapSet(), set);

  InitVisionMapSet(set);
  // The set itself is not among these nine blocks: the count was still 0 when it already existed.
  EXPECT_EQ(allocator_->LiveBlocks(), 9);
  set->influenceLayer.AddGridObject(500.0f, 0.0f, 500.0f, 1.0f, 1, 1);
  ReleaseVisionMapSet();
  EXPECT_EQ(GetVisionMapSet(), nullptr);
  EXPECT_EQ(allocator_->LiveBlocks(), 0);
  EXPECT_EQ(allocator_->BadFrees(), 0);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
  // A second release does nothing; so do the steps on no set.
  ReleaseVisionMapSet();
  InitVisionMapSet(nullptr);
  RefreshVisionMapSet(nullptr);
  DestroyVisionMapSet(nullptr);
}

TEST_F(VisionMapSetTest, AFullProgramHeapLeavesNoSet) {
  // Take every byte the heap has, then ask.
  while (GetProgramHeap().heap.AllocObject(4096) != nullptr) {
  }
  // The first loop can stop with almost 4096 bytes left; the small blocks use up that rest, so
  // that no gap remains for a set.
  while (GetProgramHeap().heap.AllocObject(16) != nullptr) {
  }
  EXPECT_EQ(AllocVisionMapSet(), nullptr);
  EXPECT_EQ(GetVisionMapSet(), nullptr);
}

TEST_F(VisionMapSetTest, InitGivesTheBattleGridsCellsAndThePoolsTheirCapacities) {
  VisionMapSet* set = MakeSet();
  ASSERT_NE(set, nullptr);
  for (const CBattleInfluenceMap* map :
       {static_cast<const CBattleInfluenceMap*>(&set->visionMap), static_cast<const CBattleInfluenceMap*>(&set->influenceLayer),
        static_cast<const CBattleInfluenceMap*>(&set->objectLayer)}) {
    EXPECT_EQ(map->CellSizeX(), 1000);
    EXPECT_EQ(map->CellSizeZ(), 1000);
    EXPECT_EQ(map->Width(), 128);
    EXPECT_EQ(map->Height(), 128);
    EXPECT_EQ(map->CellCount(), 16384);
    // The free ids follow the cell count, 128 x 128 = 16384, and not the pool, whose capacity is 1
    // or 40.
    EXPECT_EQ(map->FreeIdCount(), 16384);
  }
  EXPECT_EQ(set->visionMap.CellKind(), kInfluenceCellBit);
  EXPECT_EQ(set->influenceLayer.CellKind(), kInfluenceCellFlags);
  EXPECT_EQ(set->visionMap.PoolCapacity(), 1);
  EXPECT_EQ(set->influenceLayer.PoolCapacity(), 40);
  EXPECT_EQ(set->objectLayer.PoolCapacity(), 40);
  // The vision map takes one object: a second is refused.
  EXPECT_EQ(set->visionMap.AddGridObject(500.0f, 0.0f, 500.0f, 1.0f, 1, 1), 0);
  // Both adds return 0, so the return value cannot tell the refusal; the object count and the x of
  // the last object do.
  EXPECT_EQ(set->visionMap.AddGridObject(1500.0f, 0.0f, 500.0f, 1.0f, 1, 1), 0);
  EXPECT_EQ(set->visionMap.ObjectCount(), 1);
  EXPECT_EQ(set->visionMap.LastObject()->position.x, 500.0f);
}

TEST_F(VisionMapSetTest, OneFrameRefreshesAllThreeMaps) {
  VisionMapSet* set = MakeSet();
  ASSERT_NE(set, nullptr);
  // Each map gets an object in a cell of its own, (10, 20), (30, 40) and (50, 60), so a map that
  // was skipped or given another's bits would show.
  set->visionMap.AddGridObject(10500.0f, 0.0f, 20500.0f, 1.0f, 1, 1);
  AddMaskedGridObject(&set->influenceLayer, {30500.0f, 0.0f, 40500.0f, 1.0f}, 1, 1, 0x20000400u, 60);
  AddMaskedGridObject(&set->objectLayer, {50500.0f, 0.0f, 60500.0f, 1.0f}, 1, 1, 1u << 31, -1);
  RefreshVisionMapSet(set);
  EXPECT_TRUE(set->visionMap.ReadBit({10500.0f, 0.0f, 20500.0f, 1.0f}));
  // This is another point of the same cell: 30999 / 1000 is column 30 and 40001 / 1000 is row 40.
  EXPECT_EQ(ReadGridCell64(&set->influenceLayer, {30999.0f, 0.0f, 40001.0f, 1.0f}), 0x20000400u);
  EXPECT_EQ(ReadGridCell64(&set->objectLayer, {50500.0f, 0.0f, 60500.0f, 1.0f}), 1u << 31);
  EXPECT_EQ(ReadGridCell64(&set->objectLayer, {30500.0f, 0.0f, 40500.0f, 1.0f}), 0u);
  EXPECT_EQ(ReadGridCell64(nullptr, {30500.0f, 0.0f, 40500.0f, 1.0f}), 0u);
  EXPECT_EQ(ReadGridCell64(&set->influenceLayer, {-1.0e9f, 0.0f, 40500.0f, 1.0f}), 0u);
}

TEST_F(VisionMapSetTest, AGridObjectOfThreeByThreeMarksTheCellsAroundIt) {
  VisionMapSet* set = MakeSet();
  ASSERT_NE(set, nullptr);
  AddMaskedGridObject(&set->objectLayer, {2500.0f, 0.0f, 2500.0f, 1.0f}, 3, 3, 0x4u, -1);
  // After an add a caller may refresh at once to have the bits in place.
  set->objectLayer.Refresh();
  // 2500 / 1000 is cell 2, and three cells centred on it are 1 to 3. The window from 0 to 5 also
  // takes in cells beyond each edge, which must stay 0.
  for (int32_t row = 0; row < 6; ++row) {
    for (int32_t column = 0; column < 6; ++column) {
      const bool inside = row >= 1 && row <= 3 && column >= 1 && column <= 3;
      EXPECT_EQ(set->objectLayer.ReadCell64At(column, row), inside ? 0x4u : 0u) << column << ", " << row;
    }
  }
}

TEST_F(VisionMapSetTest, AMaskedAddThatIsRefusedTouchesNoOtherObject) {
  VisionMapSet* set = MakeSet();
  ASSERT_NE(set, nullptr);
  for (int32_t i = 0; i < 40; ++i) {
    EXPECT_EQ(AddMaskedGridObject(&set->influenceLayer, {500.0f, 0.0f, 500.0f, 1.0f}, 1, 1, 0x100u, 30), i);
  }
  // All 40 places are taken. Had the mask and lifetime been written to the last object regardless,
  // it would now read 0x800 and 5.
  EXPECT_EQ(AddMaskedGridObject(&set->influenceLayer, {500.0f, 0.0f, 500.0f, 1.0f}, 1, 1, 0x800u, 5), -1);
  EXPECT_EQ(set->influenceLayer.LastObject()->mask, 0x100u);
  EXPECT_EQ(set->influenceLayer.LastObject()->lifetime, 30);
  EXPECT_EQ(AddMaskedGridObject(nullptr, {500.0f, 0.0f, 500.0f, 1.0f}, 1, 1, 0x800u, 5), -1);
}

TEST_F(VisionMapSetTest, AFlagLayerWhoseOnlyObjectExpiredKeepsNoBit) {
  VisionMapSet* set = MakeSet();
  ASSERT_NE(set, nullptr);
  AddMaskedGridObject(&set->influenceLayer, {7500.0f, 0.0f, 7500.0f, 1.0f}, 5, 5, 0x40000400u, 2);
  RefreshVisionMapSet(set);
  EXPECT_EQ(ReadGridCell64(&set->influenceLayer, {7500.0f, 0.0f, 7500.0f, 1.0f}), 0x40000400u);
  // The object expires and its 5 x 5 cells are blanked in this same call. The vision map, by
  // contrast, keeps its last stamp when it has no objects.
  RefreshVisionMapSet(set);
  EXPECT_EQ(set->influenceLayer.ObjectCount(), 0);
  for (int32_t row = 0; row < 128; ++row) {
    for (int32_t column = 0; column < 128; ++column) ASSERT_EQ(set->influenceLayer.ReadCell64At(column, row), 0u);
  }
}

TEST_F(VisionMapSetTest, TheVisionMapMarksOnlyViewersScaledByTheVisionPercentage) {
  VisionMapSet* set = MakeSet();
  ASSERT_NE(set, nullptr);
  CBattleVisionMap& vision = set->visionMap;
  auto seen = [&vision] {
    int32_t count = 0;
    for (int32_t row = 0; row < 128; ++row) {
      for (int32_t column = 0; column < 128; ++column) count += vision.ReadBitAt(column, row) ? 1 : 0;
    }
    return count;
  };

  // A grid object always sees: without a table its whole rectangle.
  EXPECT_EQ(vision.VisionPercent(), kVisionPercentWithoutTable);
  vision.AddGridObject(64500.0f, 0.0f, 64500.0f, 1.0f, 4, 6);
  vision.Refresh();
  EXPECT_EQ(seen(), 24);
  // At 50 percent, 2 x 3 cells; the row asked is the situation word.
  GetGameModeState()->situation.store(7);
  ai_->visionPercent = &HalfVisionOfRow;
  vision.Refresh();
  EXPECT_EQ(g_visionRowAsked, 7);
  // 4 columns become 2 and 6 rows become 3. With an even width the centre cell 64 falls in the
  // upper half, so the columns are 63 and 64, and 65 is out.
  EXPECT_EQ(seen(), 6);
  EXPECT_TRUE(vision.ReadBitAt(63, 63));
  EXPECT_TRUE(vision.ReadBitAt(64, 64));
  EXPECT_FALSE(vision.ReadBitAt(65, 64));
  // A 1 x 1 rectangle at 50 percent still sees its own cell.
  vision.RemoveAll();
  vision.AddGridObject(500.0f, 0.0f, 500.0f, 1.0f, 1, 1);
  vision.Refresh();
  EXPECT_EQ(seen(), 1);
  ai_->visionPercent = [](int32_t, int32_t*) { return false; };

  // An army that is not a viewer leaves the map blank; one that is marks.
  vision.RemoveAll();
  battle_->armies[4].index = 4;
  battle_->armies[4].position[0] = 3500.0f;
  battle_->armies[4].position[2] = 3500.0f;
  vision.AddArmyObject(&battle_->armies[4], 1, 1);
  vision.Refresh();  // fetches the army's position
  vision.Refresh();
  // The cell (0, 0) that the removed grid object had marked is gone too, because a refresh with an
  // object present does not keep the old stamp.
  EXPECT_EQ(seen(), 0);
  EXPECT_EQ(vision.LastObject()->stamped, 1);
  // With -1 the army counts as a viewer; 3500 / 1000 then puts its mark on cell 3 in both
  // directions.
  battle_->armies[4].viewer = -1;
  vision.Refresh();
  EXPECT_EQ(seen(), 1);
  EXPECT_TRUE(vision.ReadBitAt(3, 3));
  // Without objects the last stamp stays.
  vision.RemoveAll();
  vision.Refresh();
  EXPECT_EQ(seen(), 1);
}

}  // namespace
