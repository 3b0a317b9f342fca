// The effect packs over a sandboxed archive: slots taken, shared by pack
// number and given back; effect data built in the slot's own heap; owners
// recorded per group and released by the pack that supplied them; the
// scene's resident ids never released by a pack; damaged pack files loading
// nothing.

#include "game/effect/effect_packs.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/effect/effect_data.h"
#include "game/effect/effect_resources.h"
#include "tests/game/effect/effect_archive_fixture.h"

namespace {

using namespace Effect;
using namespace effect_test;
using datawriters::BuildKeyedEffectFile;

TEST(EffectPackFiles, NumbersFilesAndClasses) {
  struct Case {
    int32_t n;
    int32_t file;
    int32_t cls;
  };
  // The rows are the ends of three runs: 0 to 101 is 23507 + n, 102 to 193 is 23706 + (n - 102),
  // and 194 to 290 is 23609 + (n - 194). The files of the third run lie between those of the first
  // two, so file numbers do not rise with pack numbers. From 291 on there is neither file nor
  // class.
  const Case actor[] = {{0, 23507, 1},   {101, 23608, 1}, {102, 23706, 3}, {193, 23797, 3}, {194, 23609, 2},
                        {290, 23705, 2}, {291, -1, -1},   {300, -1, -1},   {-1, -1, -1}};
  for (const Case& c : actor) {
    EXPECT_EQ(GetActorPackFile(c.n), c.file) << c.n;
    EXPECT_EQ(GetActorPackClass(c.n), c.cls) << c.n;
  }
  // Packs 0 to 91 are 23798 + n with class 0. From 92 to 124 the files continue at 36922 and have
  // class -1, so a class of -1 does not mean that the pack has no file.
  const Case shared[] = {{0, 23798, 0}, {91, 23889, 0}, {92, 36922, -1}, {124, 36954, -1}, {125, -1, -1}};
  for (const Case& c : shared) {
    EXPECT_EQ(GetSharedPackFile(c.n), c.file) << c.n;
    EXPECT_EQ(GetPackFileClass(c.file), c.cls) << c.n;
  }
}

TEST(EffectPackKeys, DecodeByGroupAndRangeBits) {
  struct Case {
    uint16_t key;
    EffectIdGroup group;
    int32_t id;
  };
  // The high bits choose a range and the rest is an offset into it. In the shared group 0x8000
  // starts at 2044 and 0x2000 at 2441, so 0x2000 | 8 is 2449; in the actor group the same bits
  // start at 2294 and 2450. Bit 0x4000 lets a shared key name an actor id: 522 + 5 is 527. With
  // both 0x8000 and 0x2000 set, 0x8000 decides. An offset past the end of its range gives -1.
  const Case cases[] = {
      {0, kSharedPackGroup, 0},           {521, kSharedPackGroup, 521},       {522, kSharedPackGroup, -1},
      {0x8000, kSharedPackGroup, 2044},   {0x8000 | 49, kSharedPackGroup, 2093}, {0x8000 | 50, kSharedPackGroup, -1},
      {0x2000 | 8, kSharedPackGroup, 2449}, {0x2000 | 9, kSharedPackGroup, -1}, {0, kActorPackGroup, 522},
      {871, kActorPackGroup, 1393},       {0x8000 | 146, kActorPackGroup, 2440}, {0x2000 | 194, kActorPackGroup, 2644},
      {0x4000 | 5, kSharedPackGroup, 527}, {0xA000, kActorPackGroup, 2294},    {0x1FFF, kActorPackGroup, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeEffectKey(c.key, c.group), c.id) << std::hex << c.key;
    // The key 0xA000 is left out because 0x8000 decodes to the same id 2294, and encoding can
    // return only one of them.
    if (c.id >= 0 && c.key != 0xA000) {
      EXPECT_EQ(EncodeEffectKey(c.id, c.group), c.key) << c.id;
    }
  }
  // Every id of both groups survives the round trip through its key.
  for (int32_t i = 0; i < kSharedGroupIdCount; ++i) {
    const int32_t id = SharedGroupId(i);
    EXPECT_EQ(SharedGroupIndex(id), i);
    EXPECT_EQ(DecodeEffectKey(static_cast<uint16_t>(EncodeEffectKey(id, kSharedPackGroup)), kSharedPackGroup), id);
  }
  for (int32_t i = 0; i < kActorGroupIdCount; ++i) {
    const int32_t id = ActorGroupId(i);
    EXPECT_EQ(ActorGroupIndex(id), i);
    // Actor ids have a key in either group: 527 is 5 in an actor pack and 0x4000 | 5 in a shared
    // one. The reverse does not hold, as the last check shows.
    for (EffectIdGroup g : {kSharedPackGroup, kActorPackGroup}) {
      EXPECT_EQ(DecodeEffectKey(static_cast<uint16_t>(EncodeEffectKey(id, g)), g), id);
    }
  }
  EXPECT_EQ(EncodeEffectKey(1500, kSharedPackGroup), -1) << "a stage pack id";
  EXPECT_EQ(EncodeEffectKey(10, kActorPackGroup), -1) << "no actor key names a shared id";
}

// Holds the resources and packs under test and gathers the ids that releases report, in the order
// they are reported.
class EffectPacksTest : public EffectArchiveFixture {
 protected:
  void SetUp() override {
    EffectArchiveFixture::SetUp();
    // Pack data should not end up in this heap; the first test checks that it stays empty while a
    // pack is loaded.
    resources_.effectHeap = &effectHeap_;
    packs_.SetUpSlots();
  }
  void TearDown() override {
    // Effect data is built inside the slots' heaps, so it has to be unloaded before ReleaseSlots
    // takes their memory away. The range is given from the last id down to 0.
    resources_.UnloadEffectRange(kEffectIdCount - 1, 0);
    packs_.ReleaseSlots();
    EffectArchiveFixture::TearDown();
  }

  // The callback gets its vector through the untyped context, so the releases below must pass the
  // address of released_ and nothing else.
  static void Record(void* context, int32_t id) { static_cast<std::vector<int32_t>*>(context)->push_back(id); }

  bool Release(int32_t n) { return packs_.ReleasePack(&resources_, n, &Record, &released_); }
  bool ReleaseShared(int32_t n) { return packs_.ReleaseSharedPack(&resources_, n, &Record, &released_); }
  // Looks through the actor pack slots only, as shared packs have an array of their own. The count
  // is tested along with the key, so a slot nobody holds never matches.
  const PackSlot* SlotOf(int32_t n) const {
    for (const PackSlot& s : packs_.PackSlots) {
      if (s.refCount != 0 && s.packKey == n) return &s;
    }
    return nullptr;
  }
  hxgl::CEffectData* Data(int32_t id) const { return resources_.EffectDataTable[id]; }

  SEffectResources resources_;
  SEffectPacks packs_;
  std::vector<int32_t> released_;
};

TEST_F(EffectPacksTest, TwoActorsShareOneSlotUntilTheLastRelease) {
  archive_.AddStored(GetActorPackFile(0), BuildKeyedEffectFile({{Key(522, kActorPackGroup), EffectFile()},
                                                                {Key(2300, kActorPackGroup), EffectFile()}}));
  OpenArchive();
  ASSERT_TRUE(packs_.LoadActorEffectPack(&resources_, 0));
  // The second load of a number already held only raises the count; it takes no further slot.
  ASSERT_TRUE(packs_.LoadActorEffectPack(&resources_, 0));
  const PackSlot* slot = SlotOf(0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->refCount, 2u);
  ASSERT_NE(Data(522), nullptr);
  EXPECT_GT(const_cast<PackSlot*>(slot)->heap.GetUsedSize(), 0u) << "built in the slot's own heap";
  EXPECT_EQ(effectHeap_.GetUsedSize(), 0u);
  EXPECT_EQ(packs_.ActorOwner[ActorGroupIndex(522)], 0);
  // Next to the owner's number the table keeps the class of its file, which is 1 for actor pack 0.
  EXPECT_EQ(packs_.ActorPackClass[ActorGroupIndex(2300)], 1);

  EXPECT_TRUE(Release(0));
  EXPECT_NE(Data(522), nullptr) << "the first release keeps the effects";
  EXPECT_TRUE(released_.empty());
  EXPECT_TRUE(Release(0));
  EXPECT_EQ(Data(522), nullptr);
  EXPECT_EQ(Data(2300), nullptr);
  EXPECT_EQ(released_, (std::vector<int32_t>{522, 2300}));
  EXPECT_EQ(SlotOf(0), nullptr);
  EXPECT_EQ(packs_.PackSlots[0].packKey, -1);
  EXPECT_EQ(packs_.ActorOwner[ActorGroupIndex(522)], kNoOwner);
  EXPECT_EQ(packs_.PackSlots[0].heap.GetUsedSize(), 0u) << "the data went back to the slot's heap";

  // Releasing a pack that is not held counts as success and reports no ids, so the list stays at
  // two entries.
  EXPECT_TRUE(Release(0)) << "a number no slot holds";
  EXPECT_EQ(released_.size(), 2u);
}

TEST_F(EffectPacksTest, AllSlotsTakenReportsSuccessAndLoadsNothing) {
  archive_.AddStored(GetActorPackFile(0), BuildKeyedEffectFile({{Key(522, kActorPackGroup), EffectFile()}}));
  OpenArchive();
  hxgl::IMemoryAllocator* heap = nullptr;
  // Slots are taken by number alone, without loading files, and from 200 on so that none of them
  // is pack 0.
  for (int32_t n = 200; n < 200 + kPackSlotCount; ++n) ASSERT_TRUE(packs_.AcquirePackSlot(n, &heap)) << n;
  // True is returned although nothing was loaded and no slot is held, so the result does not prove
  // that the effects exist; the data table has to be asked.
  EXPECT_TRUE(packs_.LoadActorEffectPack(&resources_, 0)) << "the 37th pack";
  EXPECT_EQ(Data(522), nullptr);
  EXPECT_EQ(SlotOf(0), nullptr);

  // A slot given back is taken by the next pack.
  EXPECT_TRUE(Release(210));
  EXPECT_TRUE(packs_.LoadActorEffectPack(&resources_, 0));
  EXPECT_NE(Data(522), nullptr);
  // Pack 210 was the eleventh to take a slot, so the one it freed has index 10.
  EXPECT_EQ(SlotOf(0), &packs_.PackSlots[10]);
}

TEST_F(EffectPacksTest, PacksWithoutAFileOrWithADamagedFileHoldTheirSlotEmpty) {
  // The first effect is intact and the second is cut short, so the check on 522 shows that a pack
  // loads completely or not at all.
  archive_.AddStored(GetActorPackFile(1), BuildKeyedEffectFile({{Key(522, kActorPackGroup), EffectFile()},
                                                                {Key(523, kActorPackGroup), TruncatedEffectFile()}}));
  OpenArchive();
  // Pack 300 has no file number, yet the failed load still takes a slot and counts as one holder.
  // A caller that gets false therefore still has a release to make.
  EXPECT_FALSE(packs_.LoadActorEffectPack(&resources_, 300));
  ASSERT_NE(SlotOf(300), nullptr);
  EXPECT_EQ(SlotOf(300)->refCount, 1u);
  EXPECT_FALSE(packs_.LoadActorEffectPack(&resources_, 1));
  ASSERT_NE(SlotOf(1), nullptr);
  EXPECT_EQ(Data(522), nullptr) << "nothing kept from a damaged pack";
  EXPECT_EQ(packs_.ActorOwner[ActorGroupIndex(522)], kNoOwner);
  EXPECT_FALSE(packs_.LoadActorEffectPack(&resources_, 2)) << "no such file";
  // This load succeeds only because the number is already held; no second attempt is made to find
  // a file, and there is still no data behind it.
  EXPECT_TRUE(packs_.LoadActorEffectPack(&resources_, 300)) << "held already";
  EXPECT_EQ(SlotOf(300)->refCount, 2u);
}

TEST_F(EffectPacksTest, SharedPacksReleaseTheActorIdsTheySupplied) {
  // Bit 14 puts id 700 in the actor-pack group; pack 100's file has class -1.
  archive_.AddStored(GetSharedPackFile(1), BuildKeyedEffectFile({{Key(10, kSharedPackGroup), EffectFile()},
                                                                 {Key(700, kSharedPackGroup), EffectFile()}}));
  archive_.AddStored(GetSharedPackFile(100), BuildKeyedEffectFile({{Key(11, kSharedPackGroup), EffectFile()},
                                                                   {Key(701, kSharedPackGroup), EffectFile()}}));
  OpenArchive();
  ASSERT_TRUE(packs_.LoadSharedEffectPack(&resources_, 1));
  ASSERT_TRUE(packs_.LoadSharedEffectPack(&resources_, 100));
  EXPECT_FALSE(packs_.LoadSharedEffectPack(&resources_, 125));
  EXPECT_FALSE(packs_.LoadSharedEffectPack(&resources_, -1));
  EXPECT_EQ(packs_.SharedOwner[SharedGroupIndex(10)], 1);
  // The owner number 1 would fit actor pack 1 just as well. The class stored beside it tells them
  // apart: 0 for this shared pack, 1 for the actor pack.
  EXPECT_EQ(packs_.ActorOwner[ActorGroupIndex(700)], 1);
  EXPECT_EQ(packs_.ActorPackClass[ActorGroupIndex(700)], 0);
  EXPECT_EQ(packs_.ActorPackClass[ActorGroupIndex(701)], -1);

  // An actor pack of the same number leaves the shared pack's ids alone.
  EXPECT_TRUE(Release(1));
  EXPECT_NE(Data(700), nullptr);

  EXPECT_TRUE(ReleaseShared(1));
  EXPECT_EQ(Data(10), nullptr);
  EXPECT_EQ(Data(700), nullptr);
  // The shared id and the actor id are both reported, so whoever listens to the callback hears of
  // everything the pack supplied.
  EXPECT_EQ(released_, (std::vector<int32_t>{10, 700}));
  released_.clear();
  EXPECT_TRUE(ReleaseShared(100));
  EXPECT_EQ(Data(11), nullptr);
  EXPECT_EQ(Data(701), nullptr) << "a pack above 91 takes its actor-pack ids with it";
  EXPECT_EQ(released_, (std::vector<int32_t>{11, 701}));
}

TEST_F(EffectPacksTest, ResidentIdsStayWhenAPackNamesThemToo) {
  archive_.AddStored(kResidentEffectFile, BuildKeyedEffectFile({{Key(10, kSharedPackGroup), EffectFile()},
                                                                {Key(600, kSharedPackGroup), EffectFile()}}));
  // Names the same two ids with different contents, so replacing the resident data would be
  // noticed.
  archive_.AddStored(GetSharedPackFile(2), BuildKeyedEffectFile({{Key(10, kSharedPackGroup), EffectFile(2)},
                                                                 {Key(600, kSharedPackGroup), EffectFile(2)}}));
  OpenArchive();
  ASSERT_TRUE(resources_.LoadResidentEffects(&packs_));
  // Kept to compare addresses: the pack's load must leave the existing object in place and not
  // build a second one.
  hxgl::CEffectData* resident = Data(10);
  ASSERT_TRUE(packs_.LoadSharedEffectPack(&resources_, 2));
  EXPECT_EQ(Data(10), resident) << "loaded once";
  // Resident ids are marked differently by group: the shared one gets kResidentOwner, the actor
  // one stays at kNoOwner. Neither equals a pack number, so releasing pack 2 finds nothing of its
  // own.
  EXPECT_EQ(packs_.SharedOwner[SharedGroupIndex(10)], kResidentOwner);
  EXPECT_EQ(packs_.ActorOwner[ActorGroupIndex(600)], kNoOwner);
  EXPECT_TRUE(ReleaseShared(2));
  EXPECT_EQ(Data(10), resident);
  EXPECT_NE(Data(600), nullptr);
  EXPECT_TRUE(released_.empty());
}

TEST_F(EffectPacksTest, SlotsOnATightHeapKeepNullArenasAndGiveEverythingBack) {
  OpenArchive();
  // SetUp has already taken the arenas; they are returned first so that freeAll measures the heap
  // without them.
  packs_.ReleaseSlots();
  EXPECT_EQ(packs_.PackSlotsInUse, 0);
  const uint32_t freeAll = Heap().GetFreeBytes();
  // Room for a few slots only.
  void* filler = Heap().AllocAligned(freeAll - 5 * kSharedSlotArenaBytes, 16);
  ASSERT_NE(filler, nullptr);
  packs_.SetUpSlots();
  // The count covers slots whose arena could not be allocated as well, so it says nothing about
  // how many can hold data.
  EXPECT_EQ(packs_.PackSlotsInUse, kPackSlotCount);
  int32_t withArena = 0;
  for (const PackSlot& s : packs_.PackSlots) withArena += s.arena != nullptr ? 1 : 0;
  for (const PackSlot& s : packs_.SharedSlots) withArena += s.arena != nullptr ? 1 : 0;
  EXPECT_GT(withArena, 0);
  EXPECT_LT(withArena, kPackSlotCount + kSharedSlotCount);
  // Has to cope with slots that have a null arena; the comparison of free bytes below shows that
  // nothing is lost on the way.
  packs_.ReleaseSlots();
  Heap().Free(filler);
  EXPECT_EQ(Heap().GetFreeBytes(), freeAll);
  // TearDown releases the slots once more, so they are put back as SetUp left them.
  packs_.SetUpSlots();
}

}  // namespace
