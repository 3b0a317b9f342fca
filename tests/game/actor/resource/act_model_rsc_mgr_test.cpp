/*
 * Drives the model resource managers from a table entry holding an M1G file, through a load
 * request, to a model in a slot. Entries land either in a plain slot or in a group, where a base
 * and its variants share vertex and index streams and usage rows record how much each variant
 * took. The streams belong to the group or come from a provider's shared allocators. A load
 * request returns false while an entry cannot be built; that entry stays in the table and is tried
 * again by the next request. The closing test checks the sizes chosen per kind and flag set.
 */
#include "game/actor/resource/act_model_rsc_mgr.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/model_data.h"
#include "game/actor/core/actor_manager.h"
#include "tests/game/actor/resource/rsc_device_fixture.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

// The file bytes live in the fixture because entries are added with a pointer to them and loaded
// by a later call, so the buffer has to outlast the load request.
class ModelRscMgrTest : public RscDeviceTest {
 protected:
  void SetUp() override {
    RscDeviceTest::SetUp();
    file_ = datawriters::BuildM1g(datawriters::SampleM1g());  // 36 vertex bytes, 3 indices
  }
  // With the defaults the read key is all -1, so the entry names no base, owner or variant.
  // Variant tests pass the base id, the owner and the variant number; the base itself is variant
  // 0.
  bool Add(CActModelRscMgrBase* m, int32_t id, int32_t base = -1, int32_t owner = -1, int32_t variant = -1) {
    const ActRscReadKey key{base, owner, variant};
    return AddRscEntryWithReadKey(m, static_cast<uint32_t>(file_.size()), file_.data(), id, &key);
  }
  // Vertex stream 0 and index stream 0 of the provider get room for two
  // Vorda groups.
  bool MakeDeviceAndSharedStreams(ActorStreamAllocatorBlock* provider) {
    // The sizes are two times Vorda's stream 0 size and index size from the table in the last
    // test. The device has to exist before the streams are made, and the short-circuit stops at
    // the first failure.
    return MakeDevice() != nullptr && InitActorStreamAllocator(&provider->vertex[0], 2 * 972800) &&
           InitActorStreamAllocator(&provider->index[0], 2 * 61440, 1);
  }
  // Returns null both for an absent entry and for one still waiting. The state is tested before
  // the data pointer is used, since only a created entry is taken to have a slot behind it.
  static ActModelRscSlot* SlotOf(CActModelRscMgrBase* m, int32_t id) {
    ActRscEntry* entry = FindRscEntryByKeyB(m, id, -1);
    if (entry == nullptr || (entry->state & kRscEntryCreated) == 0) return nullptr;
    return static_cast<ActModelRscSlot*>(entry->data);
  }

  std::vector<uint8_t> file_;
};

TEST_F(ModelRscMgrTest, VordaVariantsPackBehindEachOtherInTheGroupStreams) {
  ASSERT_NE(MakeDevice(), nullptr);
  CActVordaModelRscMgr vorda;
  vorda.Setup(1, 2, nullptr);
  // One plain slot and two groups, each counted with 14 variants: (1 + 2) * 14 = 42 entries.
  EXPECT_EQ(vorda.capacity, (1 + 2) * 14);
  EXPECT_EQ(vorda.variantCount, 14u);
  // The base goes in first, because entries are built in table order and a variant needs its
  // base's group.
  ASSERT_TRUE(Add(&vorda, 100, 100, 5, 0));
  for (int32_t v = 1; v <= 3; ++v) ASSERT_TRUE(Add(&vorda, 100 + v, 100, 5, v));
  ASSERT_TRUE(RequestRscEntryLoads(&vorda));

  ActModelRscSlot* base = SlotOf(&vorda, 100);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base, vorda.groupSlots[0][0]);
  EXPECT_EQ(base->slotKind, ActModelRscSlot::kVariant);
  ActModelRscSlot* third = SlotOf(&vorda, 103);
  ASSERT_EQ(third, vorda.groupSlots[0][3]);
  // Variant 3 starts where variants 0-2 ended, in the group's own streams.
  const hxgl::CModelData* model = third->resource;
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->vertexBuffers->entries[0].stream, base->readSet->stream0);
  // Vertex offsets count bytes: three earlier variants of 36 bytes each give 108.
  EXPECT_EQ(model->vertexBuffers->entries[0].offset, 3u * 36u);
  EXPECT_EQ(model->indexBuffers->entries[0].stream, base->readSet->index);
  // Index offsets count indices, not bytes: 3 * 3 = 9, although each variant takes 6 bytes (three
  // 16-bit indices) in its usage row.
  EXPECT_EQ(model->indexBuffers->entries[0].offset, 3u * 3u);  // first index
  for (uint32_t v = 0; v < 4; ++v) {
    EXPECT_EQ(vorda.usage0[0][v].usedBytes, 36u) << v;
    EXPECT_EQ(vorda.usageIndex[0][v].usedBytes, 6u) << v;
    // The sample has no second vertex stream, so its row stays at zero while the other two fill.
    EXPECT_EQ(vorda.usage1[0][v].usedBytes, 0u) << v;
  }
  EXPECT_EQ(vorda.usage0[0][0].baseId, 100);
  EXPECT_EQ(vorda.usage0[0][0].ownerId, 5);
  // Four loaded entries hold just one of the two groups, as the variants sit with their base.
  EXPECT_EQ(GetModelRscFreeCount(&vorda), 1u);

  // Releasing the base frees its rows: the next base starts at 0 again.
  ReleaseRscEntry(&vorda, 100, 5);
  // Row 3 belongs to variant 3, whose entry was not released; it is cleared because its base went.
  EXPECT_EQ(vorda.usage0[0][3].baseId, -1);
  EXPECT_EQ(vorda.usage0[0][3].usedBytes, 0u);
  ASSERT_TRUE(Add(&vorda, 140, 140, 6, 0));
  ASSERT_TRUE(RequestRscEntryLoads(&vorda));
  ActModelRscSlot* next = SlotOf(&vorda, 140);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->resource->vertexBuffers->entries[0].offset, 0u);
  EXPECT_EQ(vorda.usage0[0][0].baseId, 140);

  ResetModelRscMgr(&vorda);
  EXPECT_EQ(vorda.capacity, 0);
  // The reset has to hand back everything that set-up and loading took from the program heap, so
  // the free byte count returns to the fixture's starting value.
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), baseline_);
}

TEST_F(ModelRscMgrTest, SharedAllocatorsTakeOneRegionPerVariant) {
  ActorStreamAllocatorBlock provider;
  ASSERT_TRUE(MakeDeviceAndSharedStreams(&provider));
  CActVordaModelRscMgr vorda;
  vorda.Setup(0, 3, &provider);
  EXPECT_EQ(vorda.sharedStream0, &provider.vertex[0]);
  EXPECT_EQ(vorda.sharedStream1, nullptr);  // no capacity given
  EXPECT_EQ(vorda.groupSlots[0][0]->readSet->stream0, nullptr);  // no own stream where one is shared
  EXPECT_EQ(vorda.groupSlots[0][0]->readSet->index, nullptr);
  // The free count is the smaller of the free groups and what the shared streams can still take:
  // min(3, 2) = 2.
  EXPECT_EQ(GetModelRscFreeCount(&vorda), 2u);  // three groups, room for two in the shared streams

  ASSERT_TRUE(Add(&vorda, 100, 100, 5, 0));
  for (int32_t v = 1; v <= 3; ++v) ASSERT_TRUE(Add(&vorda, 100 + v, 100, 5, v));
  ASSERT_TRUE(RequestRscEntryLoads(&vorda));
  EXPECT_EQ(GetModelRscFreeCount(&vorda), 1u);
  // Regions are looked up by the entry's own id and its owner, so each variant can be found and
  // freed separately from its base.
  const ActStreamRegion* region = FindStreamRegion(&provider.vertex[0], 103, 5);
  ASSERT_NE(region, nullptr);
  const hxgl::CModelData* model = SlotOf(&vorda, 103)->resource;
  EXPECT_EQ(model->vertexBuffers->entries[0].stream, provider.vertex[0].stream);
  // Inside its region, variant 3 starts where variants 0-2 ended.
  EXPECT_EQ(model->vertexBuffers->entries[0].offset, StreamRegionStart(region) + 3u * 36u);
  // The region of variant 3 spans variants 0 to 3, 4 * 36 = 144 bytes, with its own data in the
  // last 36. The base's index region holds just its own three 16-bit indices, 6 bytes.
  EXPECT_EQ(StreamRegionSize(region), 4u * 36u);
  EXPECT_EQ(StreamRegionSize(FindStreamRegion(&provider.index[0], 100, 5)), 6u);

  ReleaseRscEntry(&vorda, 103, 5);
  EXPECT_EQ(FindStreamRegion(&provider.vertex[0], 103, 5), nullptr);
  // Freeing a region leaves a hole behind; closing it is only requested here and left to a later
  // compaction.
  EXPECT_NE(provider.vertex[0].flags & kStreamCompactionRequested, 0u);

  // A file the engine refuses gives its opened regions back.
  const uint32_t tail = GetStreamFreeTail(&provider.vertex[0]);
  std::vector<uint8_t> broken(file_.begin(), file_.begin() + 40);
  ASSERT_TRUE(AddRscEntry(&vorda, static_cast<uint32_t>(broken.size()), broken.data(), 150));
  EXPECT_FALSE(RequestRscEntryLoads(&vorda));
  EXPECT_EQ(GetStreamFreeTail(&provider.vertex[0]), tail);
  EXPECT_EQ(provider.vertex[0].flags & kStreamRegionOpen, 0u);
  ResetModelRscMgr(&vorda);
}

TEST_F(ModelRscMgrTest, ASecondModelOfTheSameIdGetsItsOwnRegion) {
  // Two entries of one id without a read key (owner -1) in shared streams:
  // the second model's geometry goes into the region opened for it, never
  // over the first, live one's region of the same id.
  ActorStreamAllocatorBlock provider;
  ASSERT_TRUE(MakeDeviceAndSharedStreams(&provider));
  CActVordaModelRscMgr vorda;
  vorda.Setup(0, 2, &provider);
  // Two separate load requests, so the first model is live when the region for the second is
  // opened under the same id and owner.
  ASSERT_TRUE(Add(&vorda, 100));
  ASSERT_TRUE(RequestRscEntryLoads(&vorda));
  ASSERT_TRUE(Add(&vorda, 100));
  ASSERT_TRUE(RequestRscEntryLoads(&vorda));

  const ActStreamRegion* regions[2] = {provider.vertex[0].ordered[0], provider.vertex[0].ordered[1]};
  ASSERT_NE(regions[1], nullptr);
  // Without a read key each entry is its own base and takes a new group, so the two models are at
  // variant 0 of groups 0 and 1.
  const uint32_t offsets[2] = {vorda.groupSlots[0][0]->resource->vertexBuffers->entries[0].offset,
                               vorda.groupSlots[1][0]->resource->vertexBuffers->entries[0].offset};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(regions[i]->id, 100) << i;
    EXPECT_EQ(StreamRegionSize(regions[i]), 36u) << i;
    // Both are variant 0, so there is nothing ahead of them and the model starts exactly at its
    // region's start.
    EXPECT_EQ(offsets[i], StreamRegionStart(regions[i])) << i;
  }
  EXPECT_NE(offsets[0], offsets[1]);
  EXPECT_EQ(provider.vertex[0].ordered[2]->id, -1);  // the free tail
  EXPECT_EQ(provider.index[0].ordered[1]->id, 100);
  ResetModelRscMgr(&vorda);
}

TEST_F(ModelRscMgrTest, AVariantSlotStillHeldByAnEarlierBaseMakesTheNewVariantWait) {
  ASSERT_NE(MakeDevice(), nullptr);
  CActVordaModelRscMgr vorda;
  vorda.Setup(0, 1, nullptr);
  ASSERT_TRUE(Add(&vorda, 100, 100, 5, 0));
  ASSERT_TRUE(Add(&vorda, 101, 100, 5, 1));
  ASSERT_TRUE(RequestRscEntryLoads(&vorda));
  // The slot and its model are remembered to prove later that a waiting entry did not overwrite
  // them.
  ActModelRscSlot* held = vorda.groupSlots[0][1];
  const hxgl::CModelData* earlier = held->resource;
  ASSERT_NE(earlier, nullptr);

  ReleaseRscEntry(&vorda, 100, 5);  // its variant 1 stays
  ASSERT_TRUE(Add(&vorda, 140, 140, 6, 0));
  // Base 140 takes over the only group, so variant 141 needs the slot in which 101 still lives.
  ASSERT_TRUE(Add(&vorda, 141, 140, 6, 1));
  // One entry left waiting makes the whole request return false, even though base 140 was built in
  // the same pass.
  EXPECT_FALSE(RequestRscEntryLoads(&vorda));
  EXPECT_EQ(SlotOf(&vorda, 140), vorda.groupSlots[0][0]);
  EXPECT_EQ(SlotOf(&vorda, 141), nullptr);
  EXPECT_EQ(held->resource, earlier);

  ReleaseRscEntry(&vorda, 101, 5);
  // The waiting entry stayed in the table, so another request is enough once slot 1 is free; it
  // need not be added again.
  EXPECT_TRUE(RequestRscEntryLoads(&vorda));
  EXPECT_EQ(SlotOf(&vorda, 141), held);
  ResetModelRscMgr(&vorda);
}


TEST_F(ModelRscMgrTest, AVariantWithoutItsBaseOrPastTheCountWaits) {
  ASSERT_NE(MakeDevice(), nullptr);
  CActVordaModelRscMgr vorda;
  vorda.Setup(0, 1, nullptr);
  ASSERT_TRUE(Add(&vorda, 101, 100, 5, 1));  // its base is not there
  EXPECT_FALSE(RequestRscEntryLoads(&vorda));
  ASSERT_TRUE(Add(&vorda, 100, 100, 5, 0));
  EXPECT_FALSE(RequestRscEntryLoads(&vorda));  // the base is created after it in table order
  // The base exists by now, so the pass that meets the variant first can build it.
  EXPECT_TRUE(RequestRscEntryLoads(&vorda));
  // Fourteen variants are numbered 0 to 13, so 14 is the first number past the end and waits
  // although its base is loaded.
  ASSERT_TRUE(Add(&vorda, 120, 100, 5, 14));
  EXPECT_FALSE(RequestRscEntryLoads(&vorda));
}

TEST_F(ModelRscMgrTest, NoFreeGroupOrPlainSlotLeavesTheEntryWaiting) {
  ASSERT_NE(MakeDevice(), nullptr);
  CActHumanModelRscMgr human;
  human.Setup(1, 1, nullptr);
  // A human group has one variant, so one plain slot and one group make two entries.
  EXPECT_EQ(human.capacity, 2);
  ASSERT_TRUE(Add(&human, 100));  // variant path
  ASSERT_TRUE(AddRscEntry(&human, static_cast<uint32_t>(file_.size()), file_.data(), 176));  // plain path
  ASSERT_TRUE(RequestRscEntryLoads(&human));
  EXPECT_EQ(SlotOf(&human, 100), human.groupSlots[0][0]);
  EXPECT_EQ(SlotOf(&human, 176), human.plainSlots[0][0]);
  EXPECT_EQ(SlotOf(&human, 176)->slotKind, ActModelRscSlot::kPlain);
  // The plain entry does not count here: the figure covers groups, and the single one is taken by
  // entry 100.
  EXPECT_EQ(GetModelRscFreeCount(&human), 0u);

  ReleaseRscEntry(&human, 100, -1);
  ReleaseRscEntry(&human, 176, -1);
  ASSERT_TRUE(Add(&human, 101));
  // Two entries compete for one group: 101 is built, 102 waits, and releasing 101 lets the next
  // request place 102 in the same slot.
  ASSERT_TRUE(Add(&human, 102));
  EXPECT_FALSE(RequestRscEntryLoads(&human));
  ReleaseRscEntry(&human, 101, -1);
  EXPECT_TRUE(RequestRscEntryLoads(&human));
  EXPECT_EQ(SlotOf(&human, 102), human.groupSlots[0][0]);
}

TEST_F(ModelRscMgrTest, WithoutADeviceOrAModelTheEntryWaits) {
  CActArmsModelRscMgr arms;  // no groups: nothing needs the device at set-up
  arms.Setup(2, 5, nullptr);
  // Five groups were asked for, but this kind has none, so capacity comes from the two plain slots
  // alone.
  EXPECT_EQ(arms.groupCount, 0u);
  EXPECT_EQ(arms.capacity, 2);
  ASSERT_TRUE(AddRscEntry(&arms, static_cast<uint32_t>(file_.size()), file_.data(), 176));
  EXPECT_FALSE(RequestRscEntryLoads(&arms));
  // The refused load must leave the slot empty, or a later entry would find a stale model in it.
  EXPECT_EQ(arms.plainSlots[0][0]->resource, nullptr);

  ASSERT_NE(MakeDevice(), nullptr);
  std::vector<uint8_t> broken(file_.begin(), file_.begin() + 40);
  // Drops the entry still waiting from the first half; otherwise it could now load and blur the
  // result of the truncated file.
  ReleaseAllRscEntries(&arms);
  ASSERT_TRUE(AddRscEntry(&arms, static_cast<uint32_t>(broken.size()), broken.data(), 177));
  EXPECT_FALSE(RequestRscEntryLoads(&arms));
  // A slot of no kind is left alone by a release.
  ActModelRscSlot loose;
  // The loose slot belongs to no group or plain row, so a release acting on its kind has nothing
  // to give back. A null slot has to be accepted too.
  arms.ReleaseCreated(&loose, 177, -1);
  arms.ReleaseCreated(nullptr, 177, -1);
  EXPECT_EQ(loose.slotKind, ActModelRscSlot::kFree);
}

TEST_F(ModelRscMgrTest, EachVariantSlotHasItsOwnReadSetOverTheGroupsStreams) {
  ASSERT_NE(MakeDevice(), nullptr);
  CActVordaModelRscMgr vorda;
  vorda.Setup(1, 2, nullptr);
  ASSERT_EQ(vorda.groupCount, 2u);
  for (uint32_t g = 0; g < vorda.groupCount; ++g) {
    const CActModelRscReadSet* first = vorda.groupReadSets[g][0];
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->stream0, nullptr);
    EXPECT_NE(first->index, nullptr);
    EXPECT_EQ(first->stream1, nullptr);  // no stream-1 size
    EXPECT_EQ(first->allocator, vorda.allocators[g]);
    for (uint32_t j = 0; j < vorda.variantCount; ++j) {
      const CActModelRscReadSet* set = vorda.groupReadSets[g][j];
      // The read set listed for a variant and the one its slot points to must be the same object,
      // or loading through the slot would miss the group's streams.
      EXPECT_EQ(set, vorda.groupSlots[g][j]->readSet) << g << ' ' << j;
      if (j > 0) {
        // Separate read sets per variant over shared streams: the pointers to streams and
        // allocator repeat within a group, the sets holding them do not.
        EXPECT_NE(set, vorda.groupReadSets[g][j - 1]) << g << ' ' << j;
      }
      EXPECT_EQ(set->stream0, first->stream0);
      EXPECT_EQ(set->index, first->index);
      EXPECT_EQ(set->allocator, first->allocator);
      EXPECT_EQ(set->flag, 0);
    }
  }
  // Sharing stops at the group: a second base must not write into the first one's stream.
  EXPECT_NE(vorda.groupReadSets[0][0]->stream0, vorda.groupReadSets[1][0]->stream0);
  // Plain entries draw on the shared region's allocator, behind the groups'.
  EXPECT_NE(vorda.allocators[2], nullptr);
  EXPECT_EQ(vorda.plainSlots[0][0]->readSet, nullptr);
}

TEST_F(ModelRscMgrTest, EmptySetUpLeavesTheListUninitialised) {
  CActEventModelRscMgr event;
  // Event managers have no groups, so the 3 is dropped and no plain slot was asked for. With
  // nothing to hold, no block is allocated, and a load request on the empty list still reports
  // success.
  event.Setup(0, 3, nullptr);
  EXPECT_EQ(event.capacity, 0);
  EXPECT_EQ(event.block, nullptr);
  EXPECT_TRUE(RequestRscEntryLoads(&event));
}

TEST_F(ModelRscMgrTest, OwnersSwapInTheListAndTheUsageRows) {
  ASSERT_NE(MakeDevice(), nullptr);
  CActVordaModelRscMgr vorda;
  vorda.Setup(0, 2, nullptr);
  ASSERT_TRUE(Add(&vorda, 100, 100, 1, 0));
  ASSERT_TRUE(Add(&vorda, 110, 110, 2, 0));
  ASSERT_TRUE(RequestRscEntryLoads(&vorda));
  // The exchange must reach the usage rows as well as the table, because the rows identify their
  // base by id and owner together. Base 100 in group 0 goes from owner 1 to 2, base 110 in group 1
  // from 2 to 1.
  SwapModelRscOwners(&vorda, 1, 2);
  EXPECT_EQ(FindRscEntryByKeyB(&vorda, 100, 2)->ownerId, 2);
  EXPECT_EQ(vorda.usage0[0][0].ownerId, 2);
  EXPECT_EQ(vorda.usageIndex[1][0].ownerId, 1);
}

// Asks for 3 plain slots and 4 groups each time and shows what each kind makes of it: arms, items
// and events drop the groups, the edit soldier drops the plain slots. For Vorda, flag 4 alone cuts
// 14 variants to 1 and keeps the sizes; adding flag 8 shrinks stream 0, the index stream and the
// group region too.
TEST(ModelRscConfigTest, KindsAndActorModes) {
  struct Case {
    ActModelRscKind kind;
    uint32_t flags;
    ModelRscMgrConfig expected;
  } cases[] = {
      {kActModelRscVorda, 0, {3, 4, 972800, 0, 61440, 1, 256, 81920, 14}},
      {kActModelRscVorda, 8 | 4, {3, 4, 262144, 0, 32768, 1, 256, 32768, 1}},
      {kActModelRscVorda, 4, {3, 4, 972800, 0, 61440, 1, 256, 81920, 1}},
      {kActModelRscHuman, 8, {3, 4, 327680, 0, 32768, 1, 1048576, 32768, 1}},
      {kActModelRscEditSoldier, 0, {0, 4, 327680, 0, 32768, 1, 1048576, 32768, 1}},
      {kActModelRscAnimal, 0, {3, 4, 430080, 0, 49152, 1, 102400, 57344, 1}},
      {kActModelRscWeapon, 0, {3, 4, 204800, 0, 15360, 1, 61440, 24576, 1}},
      {kActModelRscArms, 0, {3, 0, 0, 0, 0, 3, 262144, 0, 1}},
      {kActModelRscItem, 0, {3, 0, 0, 0, 0, 3, 51200, 0, 1}},
      {kActModelRscEvent, 0, {3, 0, 0, 0, 0, 3, 25600, 0, 1}},
  };
  for (const Case& c : cases) {
    const ModelRscMgrConfig got = GetModelRscMgrConfig(c.kind, 3, 4, c.flags, nullptr);
    EXPECT_EQ(got.plainCount, c.expected.plainCount) << c.kind;
    EXPECT_EQ(got.groupCount, c.expected.groupCount) << c.kind;
    EXPECT_EQ(got.stream0Size, c.expected.stream0Size) << c.kind;
    EXPECT_EQ(got.indexSize, c.expected.indexSize) << c.kind;
    EXPECT_EQ(got.indexFormat, c.expected.indexFormat) << c.kind;
    EXPECT_EQ(got.sharedRegionSize, c.expected.sharedRegionSize) << c.kind;
    EXPECT_EQ(got.groupRegionSize, c.expected.groupRegionSize) << c.kind;
    EXPECT_EQ(got.variantCount, c.expected.variantCount) << c.kind;
  }
}

}  // namespace
