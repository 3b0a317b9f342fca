/*
 * Exercises motion loading from the memory pools up to finished cartridges and packs. A block pool
 * opens one block at a time at its tail, trims it on closing, and later slides blocks down over
 * released holes, reporting each move through a callback. The manager builds a cartridge in such a
 * block, copies its tables into fixed record pools and links nodes and records to the motions by
 * pointer. Compaction therefore has to correct those pointers, and a release has to return the
 * records. Test order follows the layers: pools, cartridges, compaction, then extra packs and the
 * pack holder.
 */
#include "game/actor/resource/act_motion_rsc_mgr.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/scene/motion_data.h"
#include "game/actor/core/actor_manager.h"
#include "tests/game/actor/resource/rsc_device_fixture.h"
#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/motion_cartridge_writer.h"

namespace {

// ------------------------------------------------------------ block pools

struct MotionPoolMove {
  int32_t key;
  // Signed byte distance; a block moving down gives a negative value.
  intptr_t delta;
};

// Has the shape of the pool's relocate hook. The context is the test's vector, so a test can count
// the moves and check their order and distance.
void RecordMotionPoolMove(void* context, int32_t key, intptr_t delta) {
  static_cast<std::vector<MotionPoolMove>*>(context)->push_back({key, delta});
}

class MotionBlockPoolTest : public RscDeviceTest {
 protected:
  // The arena is freed before the heap is compared with its starting level, and both happen before
  // the base fixture takes its part down.
  void TearDown() override {
    FreeMotionArena(&pool_);
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), baseline_);
    RscDeviceTest::TearDown();
  }
  // A block with one allocation of `bytes`, closed.
  uint8_t* Fill(int32_t key, uint32_t bytes) {
    CActMotionAllocatorEntity* allocator = OpenBlock(&pool_, key);
    EXPECT_NE(allocator, nullptr);
    // EXPECT does not stop the function, so a refused open has to leave here before the null
    // allocator is used.
    if (allocator == nullptr) return nullptr;
    auto* p = static_cast<uint8_t*>(allocator->Alloc(bytes, AllocTag{1, 0}));
    // The payload is the key's low byte, which makes a block recognisable after compaction has
    // moved it.
    if (p != nullptr) std::memset(p, key & 0xFF, bytes);
    // The block is closed even when the allocation failed; left open, it would make the next open
    // fail.
    EXPECT_TRUE(CloseBlock(&pool_, key));
    return p;
  }

  MotionBlockPool pool_;
};

TEST_F(MotionBlockPoolTest, BlocksOpenAtTheTailCloseTrimmedAndCompactDownOverHoles) {
  // 1000 is rounded up to 1024. A new pool consists of one free block covering it whole, so the
  // free tail equals the size.
  ASSERT_TRUE(InitMotionArena(1000, &pool_));
  EXPECT_EQ(pool_.size, 1024u);
  ASSERT_EQ(pool_.orderedCount, 1u);
  EXPECT_EQ(pool_.ordered[0]->size, 1024u);
  EXPECT_EQ(GetRscPoolTailFree(&pool_), 1024u);
  FreeMotionArena(&pool_);

  ASSERT_TRUE(InitMotionArena(64 * 1024, &pool_));
  std::vector<MotionPoolMove> moves;
  pool_.relocate = RecordMotionPoolMove;
  pool_.relocateContext = &moves;
  ASSERT_NE(OpenBlock(&pool_, 5), nullptr);
  EXPECT_EQ(OpenBlock(&pool_, 6), nullptr);  // one block open at a time
  EXPECT_NE(pool_.flags & kMotionBlockOpen, 0u);
  ASSERT_TRUE(CloseBlock(&pool_, 5));
  EXPECT_EQ(pool_.flags & kMotionBlockOpen, 0u);
  // Nothing allocated: the block keeps its table and header room only.
  EXPECT_EQ(pool_.ordered[0]->size, 64u);

  uint8_t* a = Fill(7, 200);
  uint8_t* b = Fill(8, 100);
  ASSERT_NE(b, nullptr);
  // Blocks 5, 7 and 8 plus the free tail.
  ASSERT_EQ(pool_.orderedCount, 4u);
  const uint32_t sizeA = pool_.ordered[1]->size;
  EXPECT_EQ(sizeA % 32, 0u);
  EXPECT_EQ(pool_.ordered[2]->address, pool_.ordered[1]->address + sizeA);
  // The tail is what is left after the 64 bytes of block 5 and the trimmed sizes of 7 and 8.
  EXPECT_EQ(GetRscPoolTailFree(&pool_), 64u * 1024 - 64 - sizeA - pool_.ordered[2]->size);
  EXPECT_EQ(FindBlockAllocator(&pool_, 8), pool_.ordered[2]->allocator);
  (void)a;

  // Release 5 and 7: the two holes merge, 8 moves down over them.
  EXPECT_FALSE(CompactRscPoolIfPending(&pool_));  // nothing pending yet
  EXPECT_NE(ReleaseBlock(&pool_, 5), nullptr);
  EXPECT_NE(ReleaseBlock(&pool_, 7), nullptr);
  // The second release of a key finds no block and returns null.
  EXPECT_EQ(ReleaseBlock(&pool_, 7), nullptr);
  EXPECT_NE(pool_.flags & kMotionCompactionPending, 0u);
  // The held flag overrides a pending compaction: nothing moves until it is cleared, and the
  // request is not lost.
  pool_.flags |= kMotionCompactionHeld;
  EXPECT_FALSE(CompactRscPoolIfPending(&pool_));
  pool_.flags &= ~kMotionCompactionHeld;
  ASSERT_TRUE(CompactRscPoolIfPending(&pool_));
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].key, 8);
  // Block 8 started after block 5 (64 bytes) and block 7 (sizeA), so closing both holes brings it
  // down by their sum to the start of the memory.
  EXPECT_EQ(moves[0].delta, -static_cast<intptr_t>(64 + sizeA));
  EXPECT_EQ(pool_.ordered[0]->key, 8);
  EXPECT_EQ(pool_.ordered[0]->address, pool_.memory);
  // The old pointer is stale after the move; adding the reported delta is how an owner is expected
  // to correct it.
  uint8_t* moved = b + moves[0].delta;
  EXPECT_EQ(moved[0], 8);
  EXPECT_EQ(moved[99], 8);
  // The allocator moved along with its block and still answers for the new address: 100 bytes take
  // four units of 32, hence 128.
  EXPECT_EQ(FindBlockAllocator(&pool_, 8)->GetBlockSize(moved), 128u);  // 32-byte blocks
  // The next steps merge the holes behind it and settle.
  while (CompactRscPoolIfPending(&pool_)) {
  }
  EXPECT_EQ(pool_.flags & kMotionCompactionPending, 0u);
  ASSERT_EQ(pool_.orderedCount, 2u);
  EXPECT_EQ(GetRscPoolTailFree(&pool_), 64u * 1024 - pool_.ordered[0]->size);
  // Settling only merged free space, so no further move was reported.
  EXPECT_EQ(moves.size(), 1u);
}

TEST_F(MotionBlockPoolTest, AStepMovesAtMostThreeBlocks) {
  ASSERT_TRUE(InitMotionArena(64 * 1024, &pool_));
  std::vector<MotionPoolMove> moves;
  pool_.relocate = RecordMotionPoolMove;
  pool_.relocateContext = &moves;
  // Five equal blocks; with the first released, the other four all have to move down.
  for (int32_t key = 1; key <= 5; ++key) Fill(key, 64);
  ReleaseBlock(&pool_, 1);
  // Four moves are split into a step of three and a step of one. The first two calls report work
  // done, the third finds none.
  EXPECT_TRUE(CompactRscPool(&pool_));
  EXPECT_EQ(moves.size(), 3u);
  EXPECT_TRUE(CompactRscPool(&pool_));
  EXPECT_EQ(moves.size(), 4u);
  EXPECT_FALSE(CompactRscPool(&pool_));
  // Sliding keeps the blocks in their order, keys 2 to 5.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(pool_.ordered[i]->key, static_cast<int32_t>(i + 2));
}

// ------------------------------------------------------------ the manager

class MotionRscMgrTest : public RscDeviceTest {
 protected:
  void SetUp() override {
    RscDeviceTest::SetUp();
    file_ = datawriters::BuildMotionCartridge(datawriters::SampleMotionCartridge());
  }
  // Shutting down with entries still loaded must also bring the heap back, so a test may end
  // without releasing what it created.
  void TearDown() override {
    ShutdownMotionRscMgr(&manager_);
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), baseline_);
    RscDeviceTest::TearDown();
  }
  // The mode flags are set and the frame begun before set-up, because the split between shared and
  // other cartridges is fixed there. The free counts are appended, so a test that sets up again
  // has to clear the list first.
  void SetUpManager(uint32_t actorMode, uint32_t capacity = 6) {
    ClearActorFlags(~0u);
    SetActorFlags(actorMode);
    BeginActorFrame();
    ASSERT_TRUE(SetupMotionRscMgr(&manager_, capacity, 256 * 1024, 64 * 1024));
    for (const MotionRecordPool& pool : manager_.recordPools) freeAtStart_.push_back(pool.freeCount);
  }
  // Adds the file, requests loads and looks the id up again. The result of the request is ignored:
  // null means this id has no built cartridge. If one was built earlier under the same id, that
  // one is returned, even though the new entry waits.
  CActMotionCartridgeData* Create(int32_t id, std::vector<uint8_t>* file = nullptr) {
    std::vector<uint8_t>& bytes = file != nullptr ? *file : file_;
    if (!AddMotionRscEntry(&manager_, static_cast<uint32_t>(bytes.size()), bytes.data(), id)) return nullptr;
    RequestMotionLoads(&manager_);
    return Built(id);
  }
  // An entry can exist without being built, so the state is checked before the data pointer is
  // taken as a cartridge.
  CActMotionCartridgeData* Built(int32_t id) {
    const ActRscEntry* entry = FindRscEntryByKeyB(&manager_, id, -1);
    if (entry == nullptr || (entry->state & kRscEntryCreated) == 0) return nullptr;
    return static_cast<CActMotionCartridgeData*>(entry->data);
  }
  // Compares with the counts noted at set-up, so a record that was not given back shows up
  // together with its pool number.
  void ExpectPoolsFull() {
    for (uint32_t p = 0; p < kMotionRecordPoolCount; ++p) {
      EXPECT_EQ(manager_.recordPools[p].freeCount, freeAtStart_[p]) << "pool " << p;
    }
  }

  CActMotionRscMgr manager_;
  std::vector<uint8_t> file_;
  std::vector<uint32_t> freeAtStart_;
};

TEST_F(MotionRscMgrTest, ACartridgeCopiesItsTablesAndLinksThemToItsMotions) {
  SetUpManager(0);
  EXPECT_EQ(manager_.sharedCount, 6u);
  // In mode 0 the six cartridges are all shared, which leaves the other pool without items.
  EXPECT_EQ(manager_.recordPools[kMotionPoolOtherBlock].itemCount, 0u);
  // 315 records are reserved per cartridge, 315 * 6 = 1890 in total.
  EXPECT_EQ(manager_.recordPools[kMotionPoolP5].itemCount, 315u * 6);
  CActMotionCartridgeData* c = Create(510);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c, manager_.sharedCartridges[0]);
  EXPECT_EQ(c->inUse, 1);
  EXPECT_EQ(c->usedCount, 2);  // the two motion files
  const auto* motion0 = static_cast<hxgl::CMotionData2*>(FindRscEntryByKey(c, 0));
  const auto* motion1 = static_cast<hxgl::CMotionData2*>(FindRscEntryByKey(c, 1));
  ASSERT_NE(motion1, nullptr);
  EXPECT_EQ(motion1->frameCount, 20);
  // The motions lie in the block of pool A keyed by the id.
  CActMotionAllocatorEntity* block = FindBlockAllocator(&manager_.poolA, 510);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(motion0->allocator, block);
  // One allocation per motion file, and nothing else lives in the block; the tables come from the
  // record pools.
  EXPECT_EQ(block->GetUsedBlockCount(), 2);
  // The allocator is current only while the motions are being made. Left set, it would send later
  // motions into this closed block.
  EXPECT_EQ(manager_.currentAllocator, nullptr);

  ASSERT_EQ(c->nodeCount, 3);
  const CActMotionNode* const* n = c->nodes;
  EXPECT_EQ(n[0]->id, 500);
  EXPECT_EQ(n[1]->id, 501);
  EXPECT_EQ(n[0]->record, c->records.items[0]);
  EXPECT_EQ(n[0]->primary, motion0);
  EXPECT_EQ(n[0]->second, motion1);
  EXPECT_EQ(n[0]->next, n[1]);  // its link id is motion 1's first id
  EXPECT_EQ(n[1]->primary, motion1);
  EXPECT_EQ(n[1]->second, nullptr);
  EXPECT_EQ(n[1]->third, motion0);
  EXPECT_EQ(n[1]->next, nullptr);
  // A node without a motion is still created and marked in use, and it points to the same shared
  // block as the cartridge.
  EXPECT_EQ(n[2]->primary, nullptr);
  EXPECT_EQ(n[2]->sharedBlock, c->sharedBlock);
  EXPECT_EQ(n[2]->inUse, 1u);

  // P2: a named motion, an unnamed id, a named motion that is absent.
  ASSERT_EQ(c->p2.count, 3);
  EXPECT_EQ(c->p2.items[0]->motion, motion1);
  EXPECT_EQ(c->p2.items[1]->motion, nullptr);
  EXPECT_EQ(c->p2.items[2]->motion, nullptr);
  EXPECT_EQ(c->p2.items[3], nullptr);  // the one cell more
  ASSERT_EQ(c->p4.count, 2);
  // Named motions become pointers and the two remaining cells stay null.
  const hxgl::CMotionData2* p4[4] = {motion0, motion1, nullptr, nullptr};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(c->p4.items[0]->motions[k], p4[k]) << k;
  EXPECT_EQ(c->p3.count, 2);
  EXPECT_EQ(c->p3.items[1]->bytes[0], 0x34);
  // The first word 0x12345678 lies in memory as 78 56 34 12, so byte 1 is 0x56.
  EXPECT_EQ(c->sharedBlock[1], 0x56);
  EXPECT_EQ(c->sharedFirstWord, 0x12345678u);
  EXPECT_EQ(c->sharedPool, kMotionPoolSharedBlock);

  // Per motion: its ranges and its sections.
  EXPECT_EQ(n[1]->p2.first, 2);
  EXPECT_EQ(n[1]->p2.count, 1);
  EXPECT_EQ(n[2]->p3.first, 1);
  ASSERT_EQ(n[0]->list.count, 2);
  // Two steps: the node's range selects list cells, and a cell points to a P5 record. The records
  // need not be next to each other; the second cell of node 0 is record 2.
  EXPECT_EQ(c->list.items[n[0]->list.first + 1], c->p5.items[2]);
  EXPECT_EQ(c->list.items[n[1]->list.first], c->p5.items[1]);
  EXPECT_EQ(n[0]->p8.count, 2);
  EXPECT_EQ(n[0]->p9.count, 2);
  EXPECT_EQ(c->p9.items[1]->first, 12u);
  // Item references of the file have become pointers into the P8 records, and P11 below points to
  // P12 in the same way.
  EXPECT_EQ(c->p9.items[1]->item, c->p8.items[0]);
  EXPECT_EQ(c->p9.items[2]->item, c->p8.items[2]);
  EXPECT_EQ(n[1]->p8.first, 2);
  EXPECT_EQ(n[2]->p10.first, 1);
  EXPECT_EQ(n[2]->p10.count, 2);
  EXPECT_EQ(c->p11.items[0]->pair, c->p12.items[0]);
  EXPECT_EQ(c->p12.items[0]->bytes[0], 2);
  EXPECT_EQ(n[1]->p13.first, 2);
  EXPECT_EQ(c->p13.items[2]->word, 0x200u);

  // The release gives every record back and the block becomes a hole.
  ReleaseRscEntryById(&manager_, 510);
  // The cartridge object itself stays with the manager and is only marked free, so the next search
  // returns the same one.
  EXPECT_EQ(c->inUse, 0);
  EXPECT_EQ(c->usedCount, 0);
  EXPECT_EQ(FindBlockAllocator(&manager_.poolA, 510), nullptr);
  EXPECT_NE(manager_.poolA.flags & kMotionCompactionPending, 0u);
  ExpectPoolsFull();
  EXPECT_EQ(FindFreeCartridge(&manager_, true), c);
}

TEST_F(MotionRscMgrTest, ModeOneSplitsSharedAndOtherCartridges) {
  struct Case {
    uint32_t mode;
    int32_t id;
    bool shared;
  } cases[] = {{1, 80, true}, {1, 90, false}, {0, 80, true}, {0, 90, true}, {1, 433, true}, {1, 1100, false}};
  for (const Case& k : cases) {
    SetUpManager(k.mode, 12);
    // In mode 1 a capacity of 12 gives 12 / 6 * 2 + 4 = 8 shared cartridges and leaves 4 for the
    // other ids.
    const uint32_t shared = k.mode == 1 ? 12 / 6 * 2 + 4 : 12;
    EXPECT_EQ(manager_.sharedCount, shared);
    EXPECT_EQ(manager_.recordPools[kMotionPoolOtherBlock].itemCount, 12 - shared);
    CActMotionCartridgeData* c = Create(k.id);
    ASSERT_NE(c, nullptr) << k.id;
    EXPECT_EQ(c == manager_.sharedCartridges[0], k.shared) << k.id;
    // The shared block must come from the pool that matches the cartridge's group, since the
    // release returns it to the pool noted here.
    EXPECT_EQ(c->sharedPool, k.shared ? kMotionPoolSharedBlock : kMotionPoolOtherBlock) << k.id;
    ShutdownMotionRscMgr(&manager_);
    // The next set-up appends its own free counts, so the old ones have to go first.
    freeAtStart_.clear();
  }
  // A capacity below six keeps every cartridge shared.
  SetUpManager(1, 3);
  EXPECT_EQ(manager_.sharedCount, 3u);
  // Id 90 needs a cartridge of the other group in mode 1. That group is empty here, and the entry
  // does not fall back to a shared one.
  EXPECT_EQ(Create(90), nullptr);
}

TEST_F(MotionRscMgrTest, NoFreeCartridgeLeavesTheEntryWaiting) {
  SetUpManager(1, 12);  // four cartridges for the ids that are not shared
  for (int32_t id = 1100; id < 1104; ++id) ASSERT_NE(Create(id), nullptr) << id;
  AddMotionRscEntry(&manager_, static_cast<uint32_t>(file_.size()), file_.data(), 1104);
  // Eight shared cartridges are free, yet the fifth such id waits: the two groups do not lend to
  // each other.
  EXPECT_FALSE(RequestMotionLoads(&manager_));
  EXPECT_EQ(Built(1104), nullptr);
  ReleaseRscEntryById(&manager_, 1101);
  EXPECT_TRUE(RequestMotionLoads(&manager_));
  // Releasing 1101 freed the second cartridge of its group, and the waiting entry takes exactly
  // that one.
  EXPECT_EQ(Built(1104), manager_.otherCartridges[1]);
}

TEST_F(MotionRscMgrTest, SubFileTenOf1216BytesGivesNoRecords) {
  SetUpManager(0);
  datawriters::MotionCartridgeFile sample = datawriters::SampleMotionCartridge();
  // The filler is not zero, so it is the size alone that marks the sub-file as holding no records.
  sample.subFiles[10] = std::vector<uint8_t>(kMotionP10EmptySubFileBytes, 0xEE);
  std::vector<uint8_t> file = datawriters::BuildMotionCartridge(sample);
  CActMotionCartridgeData* c = Create(510, &file);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->p10.count, 0);
  EXPECT_EQ(c->nodes[2]->p10.count, 0);
  EXPECT_EQ(manager_.recordPools[kMotionPoolP10].freeCount, freeAtStart_[kMotionPoolP10]);
}

TEST_F(MotionRscMgrTest, ModeFourShiftsTheIndicesOfTheMiddleIds) {
  struct Case {
    uint32_t mode;
    int32_t id;
    // The shift depends on the field, not just on the value: 18 becomes 19, 41 in the third field
    // becomes 42 and 30 becomes 31, while 41 in the last field stays. The cases pin the upper
    // edge, 838 shifted and 839 not, and mode 0 leaves id 740 as written.
    std::array<uint16_t, 6> fields;  // of P5 record 0: 17, 18, 41, 42, 30, 41 as written
  } cases[] = {{4, 740, {17, 19, 42, 42, 31, 41}},
               {4, 838, {17, 19, 42, 42, 31, 41}},
               {4, 839, {17, 18, 41, 42, 30, 41}},
               {0, 740, {17, 18, 41, 42, 30, 41}}};
  for (const Case& k : cases) {
    SetUpManager(k.mode);
    CActMotionCartridgeData* c = Create(k.id);
    ASSERT_NE(c, nullptr);
    for (int f = 0; f < 6; ++f) EXPECT_EQ(c->p5.items[0]->fields[f], k.fields[f]) << k.id << " field " << f;
    ShutdownMotionRscMgr(&manager_);
    freeAtStart_.clear();
  }
  // Sets up once more, which leaves a live manager for TearDown to shut down.
  SetUpManager(0);
}

TEST_F(MotionRscMgrTest, ABadFileIsRefusedWithNothingTaken) {
  SetUpManager(0);
  const uint32_t tail = GetRscPoolTailFree(&manager_.poolA);
  // Replaces one sub-file of the good sample and leaves the rest valid, so a refusal can be traced
  // to that sub-file.
  auto withSub = [](uint32_t n, std::vector<uint8_t> bytes) {
    datawriters::MotionCartridgeFile f = datawriters::SampleMotionCartridge();
    f.subFiles[n] = std::move(bytes);
    return datawriters::BuildMotionCartridge(f);
  };
  // Changes a single header word in the same way, mostly a count that no longer fits its data or
  // its room.
  auto withWord = [](uint32_t word, uint16_t value) {
    datawriters::MotionCartridgeFile f = datawriters::SampleMotionCartridge();
    f.headerWords[word] = value;
    return datawriters::BuildMotionCartridge(f);
  };
  datawriters::MotionCartridgeFile badMotion = datawriters::SampleMotionCartridge();
  badMotion.motionFiles[1].resize(20);
  datawriters::MotionCartridgeFile bigBlob = datawriters::SampleMotionCartridge();
  // One byte more than the shared block can hold.
  bigBlob.sharedBlob.assign(kMotionSharedBlockBytes + 1, 1);
  datawriters::MotionCartridgeFile badList = datawriters::SampleMotionCartridge();
  // Index 0 is valid and 3 is not, so the refusal comes after part of the list has been read.
  badList.motions[0].list = {0, 3};  // past the P5 records

  std::vector<std::vector<uint8_t>> files = {
      std::vector<uint8_t>(file_.begin(), file_.begin() + 60),  // a cut table
      std::vector<uint8_t>(file_.begin(), file_.end() - 8),     // a cut last sub-file
      withWord(2, 4),                                           // more motions than records
      withWord(4, 2),                                           // fewer P2 records than the motions use
      withWord(5, 161),                                         // P2 records past their room
      withWord(7, 33),
      withWord(9, 33),
      withWord(10, 60),                                         // P5 records past the sub-file
      withSub(6, std::vector<uint8_t>(20, 0)),                  // a short link table
      withSub(9, std::vector<uint8_t>(4, 0)),                   // no sub-container per motion
      withSub(11, datawriters::LinkDataContainerWriter(0).Add(std::vector<uint8_t>(61)).Add({}).Add({}).Build()),
      datawriters::BuildMotionCartridge(badMotion),
      datawriters::BuildMotionCartridge(bigBlob),
      datawriters::BuildMotionCartridge(badList),
      withWord(1, 0),  // a control: the unused word changes nothing
  };
  for (size_t i = 0; i < files.size(); ++i) {
    // Each file gets an id of its own, so a cartridge found under it can only come from that file.
    CActMotionCartridgeData* c = Create(600 + static_cast<int32_t>(i), &files[i]);
    // The last file is the control: it must load, which shows that the refusals before it were not
    // caused by a manager left unusable.
    if (i + 1 == files.size()) {
      EXPECT_NE(c, nullptr);
      continue;
    }
    EXPECT_EQ(c, nullptr) << i;
    // A block opened for the refused file must be given back at once, without waiting for
    // compaction, and the records already taken must return to their pools.
    EXPECT_EQ(GetRscPoolTailFree(&manager_.poolA), tail) << i;
    ExpectPoolsFull();
    EXPECT_EQ(manager_.sharedCartridges[0]->usedCount, 0) << i;
    // The refused entry is still waiting; without this release the next request would try it
    // again.
    ReleaseRscEntryById(&manager_, 600 + static_cast<int32_t>(i));
    while (CompactActorRscPools(&manager_)) {
    }
  }
  // The rest of the pool's blocks are settled by compaction.
  EXPECT_EQ(manager_.sharedCartridges[0]->inUse, 1);
}

TEST_F(MotionRscMgrTest, CompactionMovesSurvivingCartridgesWithTheirPoses) {
  SetUpManager(0);
  // The braces are evaluated left to right, so the blocks lie in the order 510, 511, 512 and
  // releasing the middle one leaves a hole below the last.
  CActMotionCartridgeData* c[3] = {Create(510), Create(511), Create(512)};
  ASSERT_NE(c[2], nullptr);
  // Samples the root track at frame 10, which reads through the motion's own internal pointers and
  // so fails if they were not moved with the block.
  auto pose = [](const CActMotionNode* node) {
    hxgl::S_VECTOR4 out{};
    hxgl::CMotionData2::SampleRootTrack(node->primary, &out, 10.0f);
    return out;
  };
  const hxgl::S_VECTOR4 before = pose(c[2]->nodes[1]);
  const hxgl::CMotionData2* old = c[2]->nodes[1]->primary;

  ReleaseRscEntryById(&manager_, 511);
  // The limit of 20 turns a compaction that does not settle into a failed check instead of an
  // endless loop.
  int steps = 0;
  while (CompactActorRscPools(&manager_) && steps < 20) ++steps;
  EXPECT_GT(steps, 0);
  EXPECT_EQ(manager_.poolA.flags & kMotionCompactionPending, 0u);

  const hxgl::CMotionData2* now = c[2]->nodes[1]->primary;
  EXPECT_LT(now, old);
  const hxgl::S_VECTOR4 after = pose(c[2]->nodes[1]);
  // Exact comparison is right here: the data was moved, not recalculated, so not even rounding may
  // differ.
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  // Guards against comparing two zero poses.
  EXPECT_NE(before.y, 0.0f);
  // The same motion is reachable from the pack entry, the nodes and the P2 and P4 records. Each of
  // these holds its own pointer, and one left uncorrected would point into memory that may since
  // have been reused.
  EXPECT_EQ(now, FindRscEntryByKey(c[2], 1));
  EXPECT_EQ(c[2]->nodes[0]->second, now);
  EXPECT_EQ(c[2]->p2.items[0]->motion, now);
  EXPECT_EQ(c[2]->p4.items[1]->motions[0], now);
  EXPECT_EQ(now->allocator, FindBlockAllocator(&manager_.poolA, 512));
  EXPECT_TRUE(FindBlockAllocator(&manager_.poolA, 512)->Verify());
  // The first survivor did not move; both release cleanly.
  ReleaseAllRscEntries(&manager_);
  // Releasing after the move finds the blocks and records under their new addresses and leaves no
  // record behind.
  ExpectPoolsFull();
}

TEST_F(MotionRscMgrTest, ASecondEntryOfAnIdWaitsAndCompactionFindsTheBuiltOne) {
  SetUpManager(0);
  ASSERT_NE(Create(510), nullptr);
  ASSERT_NE(Create(511), nullptr);
  // A second entry of a built id waits: one block per key.
  EXPECT_EQ(Create(511), manager_.sharedCartridges[1]);  // the first one's
  // The second entry cannot be built while a block with its id as key exists, so the request keeps
  // returning false.
  EXPECT_FALSE(RequestMotionLoads(&manager_));
  ReleaseRscEntryById(&manager_, 511);  // the built one, in table slot 1
  // With the first entry's block gone, the second entry is built, from its later place in the
  // table.
  ASSERT_TRUE(RequestMotionLoads(&manager_));
  CActMotionCartridgeData* built = Built(511);
  ASSERT_NE(built, nullptr);
  // A waiting entry of the id now stands before the built one.
  ASSERT_TRUE(AddMotionRscEntry(&manager_, static_cast<uint32_t>(file_.size()), file_.data(), 511));
  // The new entry took the freed table slot 1, ahead of the built one. A relocation that stopped
  // at the first entry with this id would find no cartridge and leave the built one's pointers
  // stale.
  EXPECT_EQ(manager_.entries[1]->id, 511);
  EXPECT_EQ(manager_.entries[1]->state & kRscEntryCreated, 0u);
  const hxgl::CMotionData2* old = built->nodes[0]->primary;
  // Opens a hole below the block of 511, so compaction has to move it.
  ReleaseRscEntryById(&manager_, 510);
  while (CompactActorRscPools(&manager_)) {
  }
  EXPECT_LT(built->nodes[0]->primary, old);
  EXPECT_EQ(built->nodes[0]->primary, FindRscEntryByKey(built, 0));
  EXPECT_EQ(built->nodes[0]->primary->frameCount, 30);
}

TEST_F(MotionRscMgrTest, ExtraMotionPacksAndTheMotionIndex) {
  SetUpManager(0);
  // The count is the difference to the next row: voice 0 has 3 - 0 = 3, voice 1 has 3 - 3 = 0,
  // voice 3 has 9 - 5 = 4. The last row has no successor and gives 0. Voices from 100 up do not
  // use this table; the cases probe the edges of their ranges.
  static const int32_t firsts[] = {0, 3, 3, 5, 9};
  manager_.voiceFirstMotion = firsts;
  manager_.voiceRowCount = 5;
  struct CountCase {
    int32_t voice;
    uint32_t count;
  } counts[] = {{0, 3}, {1, 0}, {2, 2}, {3, 4}, {4, 0}, {100, 2}, {107, 2}, {108, 0}, {149, 4}, {228, 4}, {229, 0}};
  for (const CountCase& k : counts) EXPECT_EQ(GetExtraMotionCount(&manager_, k.voice), k.count) << k.voice;

  CActMotionRscPack* a = FindExtraMotionPack(&manager_, 1);
  EXPECT_EQ(a, &manager_.extraPacks[1]);
  EXPECT_EQ(manager_.extraPackKeys[1], 1);
  // Packs are matched by first motion index, not by voice: voices 1 and 2 both start at 3 and so
  // share one.
  EXPECT_EQ(FindExtraMotionPack(&manager_, 2), a);  // the same first index
  EXPECT_EQ(FindExtraMotionPack(&manager_, 3), &manager_.extraPacks[2]);
  // Marks the remaining voice packs as held, so the next search has no free one to hand out.
  for (uint32_t k = 3; k <= 16; ++k) manager_.extraPackKeys[k] = 200;
  EXPECT_EQ(FindExtraMotionPack(&manager_, 0), nullptr);  // every voice pack held; 17 and 18 are not theirs
  EXPECT_EQ(manager_.extraPackKeys[17], -1);

  // A common pack from a container: entries 3 row + i with bytes.
  const std::vector<uint8_t> motion = datawriters::BuildA2g(datawriters::SampleA2g());
  datawriters::LinkDataContainerWriter writer(0);
  // Row 1 covers entries 3 * 1 to 3 * 1 + 2. Of these, 3 and 5 have bytes and 4 is empty, hence
  // two motions and a null at index 4.
  writer.Add({}).Add({}).Add({}).Add(motion).Add({}).Add(motion);
  std::vector<uint8_t> container = writer.Build();
  AddPackMotions(&manager_, 1, 1295, container.data(), static_cast<uint32_t>(container.size()));
  CActMotionRscPack* common = &manager_.extraPacks[1295 - kMotionExtraPackFirstId];
  EXPECT_EQ(common->usedCount, 2);
  // A cartridge below it, released, lets compaction move the pack down.
  ASSERT_NE(Create(510), nullptr);
  // The pack's block is opened only now, after the cartridge's, which is why it lies above it.
  ASSERT_TRUE(FinishMotionPackIndex(&manager_, 1295));
  hxgl::CMotionData2* placed = manager_.motionIndex[3];
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(manager_.motionIndex[4], nullptr);
  // A common pack's motions are indexed by their entry number itself, without the 250 that the
  // voice motions add.
  EXPECT_EQ(manager_.motionIndex[5], FindRscEntryByKey(common, 5));
  ReleaseRscEntryById(&manager_, 510);
  while (CompactActorRscPools(&manager_)) {
  }
  // The index keeps plain pointers, so the move has to update it as well as the pack's own
  // entries.
  EXPECT_LT(manager_.motionIndex[3], placed);
  EXPECT_EQ(manager_.motionIndex[3], FindRscEntryByKey(common, 3));
  EXPECT_EQ(manager_.motionIndex[3]->frameCount, 30);
}

TEST_F(MotionRscMgrTest, ThePackHolderLoadsInPoolBAndFollowsItsBlock) {
  SetUpManager(0);
  const std::vector<uint8_t> motion = datawriters::BuildA2g(datawriters::SampleA2g());
  datawriters::LinkDataContainerWriter writer(0);
  writer.Add(motion).Add(motion);
  std::vector<uint8_t> pack = writer.Build();
  EXPECT_FALSE(FinishMotionPack(&manager_, 600));  // nothing held
  ASSERT_TRUE(RegisterMotionPackFile(600, &manager_, pack.data(), static_cast<uint32_t>(pack.size())));
  // The holder serves one pack at a time, so another id is refused while 600 has it.
  EXPECT_EQ(ReserveMotionPackHolder(&manager_, 601), nullptr);  // busy
  ASSERT_TRUE(FinishMotionPack(&manager_, 600));
  // Hands out the address of the cell, not the motion. A caller that reads through the cell sees
  // the corrected pointer after a move.
  hxgl::CMotionData2** cell = GetPackHolderMotion(&manager_, 600, 1);
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(*cell, nullptr);
  // Asking under another id gives null, so a caller cannot pick up motions of a pack it did not
  // register.
  EXPECT_EQ(GetPackHolderMotion(&manager_, 601, 1), nullptr);
  EXPECT_EQ((*cell)->allocator, FindBlockAllocator(&manager_.poolB, 600));
  // Relocation reaches only the holder's own key.
  hxgl::CMotionData2* before = *cell;
  // A move of a block with a different key must leave the cells as they are; shifting them would
  // break pointers whose block stayed in place.
  EXPECT_NE(RelocatePackHolder(&manager_, 601, 32), 0);
  EXPECT_EQ(*cell, before);
  // The holder's two motions are released by hand before TearDown shuts the manager down and
  // compares the heap.
  ReleaseRscEntryById(&manager_.packHolder.pack, 0);
  ReleaseRscEntryById(&manager_.packHolder.pack, 1);
}

TEST_F(MotionRscMgrTest, APackWithoutABlockIsNotLoaded) {
  SetUpManager(0);
  const std::vector<uint8_t> motion = datawriters::BuildA2g(datawriters::SampleA2g());
  datawriters::LinkDataContainerWriter writer(0);
  writer.Add(motion);
  std::vector<uint8_t> pack = writer.Build();
  ASSERT_TRUE(RegisterMotionPackFile(600, &manager_, pack.data(), static_cast<uint32_t>(pack.size())));
  // Pool B cannot open a block: the motions must not be made elsewhere.
  manager_.poolB.flags |= kMotionBlockOpen;
  EXPECT_FALSE(FinishMotionPack(&manager_, 600));
  // Without its block the pack must stay unbuilt, with no created entry and an empty cell, so
  // nobody reads a motion that pool B does not manage.
  EXPECT_EQ(FindCreatedRscEntry(&manager_.packHolder.pack, 0), nullptr);
  EXPECT_EQ(manager_.packHolder.cells[0], nullptr);
  // The flag has no real block behind it, so it is taken back before the entry is released and the
  // pools are shut down.
  manager_.poolB.flags &= ~kMotionBlockOpen;
  ReleaseRscEntryById(&manager_.packHolder.pack, 0);
}

}  // namespace
