#include "game/ui/resource_slots.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/data/dlc/dlc_registry.h"
#include "game/ui/texture_slots.h"

namespace {

class ResourceSlotRequests : public ::testing::Test {
 protected:
  void SetUp() override { ClearTextureSlotTable(&table_); }
  void TearDown() override {
    GetResourceLoaderState().loadingSlot = kNoLoadingSlot;
    GetResourceLoaderState().loadingId.store(-1);
  }
  TextureSlotTable table_{};
};

TEST_F(ResourceSlotRequests, SetResourceSlotCases) {
  struct Case {
    const char* name;
    int32_t heldId;
    uint8_t ready;
    bool loading;  // the slot is the loading slot with its id in flight
    int32_t askedId;
    int32_t wantLoadingId;
    uint8_t wantReady;
    int32_t wantCharacter;
  };
  const Case cases[] = {
      {"same id keeps ready", 26700, 1, false, 26700, -1, 1, 7},
      {"same id while loading keeps the read", 26700, 0, true, 26700, 26700, 0, 7},
      {"new id clears ready", 26700, 1, false, 26701, -1, 0, -1},
      {"new id while loading discards the read", 26700, 0, true, 26701, -1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTextureSlotTable(&table_);
    TextureSlot& slot = table_.slots[3];
    slot.resourceId = c.heldId;
    slot.characterId = 7;
    slot.ready = c.ready;
    slot.state = c.loading ? 1 : 0;
    GetResourceLoaderState().loadingSlot = c.loading ? 3 : kNoLoadingSlot;
    GetResourceLoaderState().loadingId = c.loading ? c.heldId : -1;
    SetResourceSlot(&table_, 3, c.askedId);
    EXPECT_EQ(slot.resourceId, c.askedId);
    EXPECT_EQ(slot.ready, c.wantReady);
    EXPECT_EQ(slot.characterId, c.wantCharacter);
    EXPECT_EQ(GetResourceLoaderState().loadingId.load(), c.wantLoadingId);
    EXPECT_TRUE(IsResourceSlotHolding(&table_, 3, c.askedId));
    EXPECT_EQ(IsResourceSlotReady(&table_, 3), c.wantReady != 0);
  }
}

TEST_F(ResourceSlotRequests, OtherSlotsLoadingReadIsKept) {
  GetResourceLoaderState().loadingSlot = 2;
  GetResourceLoaderState().loadingId = 26000;
  SetResourceSlot(&table_, 3, 26001);
  EXPECT_EQ(GetResourceLoaderState().loadingId.load(), 26000);
}

TEST_F(ResourceSlotRequests, CharacterRequestReplacesTheResource) {
  table_.slots[4].resourceId = 26700;
  table_.slots[4].ready = 1;
  GetResourceLoaderState().loadingSlot = 4;
  GetResourceLoaderState().loadingId = 26700;
  SetResourceSlotCharacter(&table_, 4, 120);
  EXPECT_EQ(table_.slots[4].resourceId, -1);
  EXPECT_EQ(table_.slots[4].characterId, 120);
  EXPECT_EQ(table_.slots[4].ready, 0);
  EXPECT_EQ(GetResourceLoaderState().loadingId.load(), -1);
  EXPECT_TRUE(IsCharacterSlotHolding(&table_, 120));
  EXPECT_FALSE(IsCharacterSlotHolding(&table_, 121));
  table_.slots[4].ready = 1;
  SetResourceSlotCharacter(&table_, 4, 120);
  EXPECT_EQ(table_.slots[4].ready, 1);
}

TEST_F(ResourceSlotRequests, MissingTableOrSlotOutOfRangeIsHarmless) {
  SetResourceSlot(nullptr, 0, 5);
  SetResourceSlotCharacter(nullptr, 0, 5);
  SetResourceSlot(&table_, -1, 5);
  SetResourceSlot(&table_, kTextureSlotCount, 5);
  EXPECT_FALSE(IsResourceSlotReady(nullptr, 0));
  EXPECT_FALSE(IsResourceSlotHolding(nullptr, 0, -1));
  EXPECT_FALSE(IsCharacterSlotHolding(nullptr, -1));
  EXPECT_FALSE(IsResourceSlotHolding(&table_, kTextureSlotCount, -1));
}

TEST(ResourceIdMaps, ItemGuideAndPictureIdsWithoutContent) {
  auto dlc = std::make_unique<DlcRegistry>();
  EXPECT_EQ(GetItemResourceId(*dlc, 0), 26674);
  EXPECT_EQ(GetItemResourceId(*dlc, 929), 27603);
  EXPECT_EQ(GetItemResourceId(*dlc, 930), 26674);  // item 1,910 not registered
  EXPECT_EQ(GetItemResourceId(*dlc, 1446), 26674);
  EXPECT_EQ(GetItemResourceId(*dlc, -1), 26674);
  EXPECT_EQ(GetGuideResourceId(*dlc, 0), 25890);
  EXPECT_EQ(GetGuideResourceId(*dlc, 450), 26340);
  EXPECT_EQ(GetGuideResourceId(*dlc, 451), 25890);
  EXPECT_EQ(GetGuideResourceId(*dlc, 480), 25890);
  EXPECT_EQ(GetGuideResourceId(*dlc, 481), 73836);
  EXPECT_EQ(GetGuideResourceId(*dlc, 586), 73941);
  EXPECT_EQ(GetGuideResourceId(*dlc, 587), -1);
  EXPECT_EQ(GetGuideResourceId(*dlc, -1), -1);
  EXPECT_EQ(GetPictureFileId(*dlc, 0), 26341);
  EXPECT_EQ(GetPictureFileId(*dlc, 46), 26388);
  EXPECT_EQ(GetPictureFileId(*dlc, 47), 26388);
  EXPECT_EQ(GetPictureFileId(*dlc, 51), 26392);
  EXPECT_EQ(GetPictureFileId(*dlc, 52), 26341);
  EXPECT_EQ(GetPictureFileId(*dlc, 152), 26393);
  EXPECT_EQ(GetPictureFileId(*dlc, 164), 26405);
  EXPECT_EQ(GetPictureFileId(*dlc, 165), 26341);
  EXPECT_EQ(GetPictureFileId(*dlc, 201), 26341);
  EXPECT_EQ(GetPictureFileId(*dlc, -5), 26341);
}

TEST(ResourceIdMaps, RangedAndGroupedIds) {
  EXPECT_EQ(GetRangedResourceId(kResourceRangeB, 99), 29807);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeB, 100), 29708);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeB, -1), 29708);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeA, 11), 24174);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeC, 255), 29707);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeD, 127), 28603);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeE, 149), 27864);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeF, 0), 29444);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeF, 5), 29444);
  EXPECT_EQ(GetGroupedResourceId(129), 29809);
  EXPECT_EQ(GetGroupedResourceId(127), 29811);
  EXPECT_EQ(GetGroupedResourceId(128), 29808);
  EXPECT_EQ(GetGroupedResourceId(487), 30167);
  EXPECT_EQ(GetGroupedResourceId(488), 29808);
  EXPECT_EQ(GetGroupedResourceId(0), 29808);
  EXPECT_EQ(GetGroupedResourceId(497), 29809);
  for (int32_t n = 128; n <= 487; ++n) EXPECT_EQ(GetGroupedResourceId(n), 29680 + n) << n;
}

}  // namespace
