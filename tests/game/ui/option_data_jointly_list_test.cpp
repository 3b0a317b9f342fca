// The data-link list plate: its nine pieces go on the 2D draw list as one
// range, none when the list is full.

#include "game/ui/option_data_jointly_list.h"

#include <gtest/gtest.h>

#include "game/ui/draw_list_2d.h"

namespace {

class OptionDataJointlyListTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Create2DDrawList()); }
  void TearDown() override { DestroyDrawList(); }
};

TEST_F(OptionDataJointlyListTest, TheNinePiecesAreQueuedAsOneRange) {
  COptionDataJointlyList plate;
  plate.Draw();
  ASSERT_EQ(Get2DDrawListCount(), 1);
  const DrawEntry2D* entry = Get2DDrawEntry(0);
  EXPECT_EQ(entry->first, &plate.pieces[0]);
  EXPECT_EQ(entry->end, &plate.pieces[9]);
  EXPECT_EQ(entry->layer, kDrawLayerAll);
  EXPECT_TRUE(entry->prims);
  // The walk a flush makes from the first piece ends exactly at the range's end.
  const IOverlayPrim* walk = &plate.pieces[0];
  for (int32_t i = 0; i < 9; ++i) walk = const_cast<IOverlayPrim*>(walk)->Next();
  EXPECT_EQ(walk, entry->end);
}

TEST_F(OptionDataJointlyListTest, AFullDrawListDropsThePlate) {
  COptionDataJointlyList filler;
  while (!Is2DDrawListFull()) ASSERT_TRUE(PushDrawEntry(&filler.pieces[0], &filler.pieces[1], 0));
  COptionDataJointlyList plate;
  plate.Draw();
  EXPECT_EQ(Get2DDrawListCount(), kDrawListCapacity);
  EXPECT_NE(Get2DDrawEntry(kDrawListCapacity - 1)->first, &plate.pieces[0]);
}

}  // namespace
