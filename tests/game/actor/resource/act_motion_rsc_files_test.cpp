// The motion manager's fixed files: the P2 records of two record files and
// the motion archive whose entries the voice packs read.

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/motion_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/act_motion_rsc_mgr.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/attack_row_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

// Writes a small archive with two record files and one motion container, then opens the file
// system on it, so manager set-up reads through the real file path.
class MotionRscFilesTest : public ArchiveFixture {
 protected:
  // Each record is 160 bytes of one fill value, so a byte read back later tells which file its
  // record came from.
  static std::vector<uint8_t> P2Records(uint32_t count, uint8_t fill) {
    std::vector<uint8_t> out(160 * count, fill);
    return out;
  }
  void SetUp() override {
    ArchiveFixture::SetUp();
    // Flags left by another test would change how the manager splits its cartridges, so they are
    // cleared before the frame begins.
    ClearActorFlags(~0u);
    BeginActorFrame();
    const std::vector<uint8_t> motion = datawriters::BuildA2g(datawriters::SampleA2g());
    datawriters::LinkDataContainerWriter archive(0);
    // Entry 1 is empty on purpose; it lets a voice range contain a gap.
    archive.Add(motion).Add({}).Add(motion).Add(motion);
    datawriters::LinkDataArchiveWriter writer;
    writer.AddStored(kMotionOuterP2FileA, P2Records(2, 0x21))
        .AddStored(kMotionOuterP2FileB, P2Records(1, 0x22))
        .AddStored(kMotionArchiveIndexFileId, archive.Build());
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    // Taken after the file system is up, so its own memory is not mistaken for a leak of the
    // manager.
    baseline_ = Heap().GetFreeBytes();
  }

  uint32_t baseline_ = 0;
};

TEST_F(MotionRscFilesTest, SetUpReadsTheRecordFilesAndVoicePacksReadTheArchive) {
  CActMotionRscMgr manager;
  ASSERT_TRUE(SetupMotionRscMgr(&manager, 2, 64 * 1024, 16 * 1024));
  EXPECT_EQ(manager.outerP2.firstCount, 2);
  EXPECT_EQ(manager.outerP2.secondCount, 1);
  // The cells run on across both files: 0 and 1 come from the first, 2 is the only record of the
  // second.
  const MotionP2Record* second = manager.outerP2.cells[2];
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->bytes[0], 0x22);
  EXPECT_EQ(second->bytes[kMotionP2MotionAt], 0);  // the id word is cleared
  // Only the four bytes of the id word are cleared; the byte after them keeps the file's fill.
  EXPECT_EQ(second->bytes[kMotionP2MotionAt + 4], 0x22);
  // A null cell ends the list.
  EXPECT_EQ(manager.outerP2.cells[3], nullptr);
  // Back to back, the two files are the attack parameter table.
  int32_t rows = 0;
  const uint8_t* const* table = GetAttackParameterTable(&manager, &rows);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(table[2], second->bytes);
  EXPECT_EQ(table[0][0], 0x21);
  EXPECT_EQ(table[3], nullptr);
  // The pool has 40 records per cartridge: 40 * 2 = 80, less the three placed at set-up, leaves
  // 77.
  EXPECT_EQ(manager.recordPools[kMotionPoolP2].freeCount, 40u * 2 - 3);
  EXPECT_EQ(manager.archiveIndex.GetSubFileCount(), 4u);

  // Voice 0 has entries 0-1 (one empty), voice 1 entries 2-3, voice 2 none
  // past the archive's count.
  static const int32_t firsts[] = {0, 2, 4, 6};
  manager.voiceFirstMotion = firsts;
  manager.voiceRowCount = 4;
  // The first voice loaded gets pack 1, not 0. Its two motions are still raw file buffers at this
  // point; finishing the pack turns them into motions and frees the buffers.
  ASSERT_TRUE(LoadExtraMotionForVoice(&manager, 1));
  CActMotionRscPack* pack = &manager.extraPacks[1];
  EXPECT_EQ(manager.extraPackKeys[1], 1);
  EXPECT_EQ(pack->usedCount, 2);
  EXPECT_NE(manager.packBuffers[1], nullptr);
  ASSERT_TRUE(FinishMotionPackIndex(&manager, kMotionExtraPackFirstId + 1));
  EXPECT_EQ(manager.packBuffers[0], nullptr);  // freed once the motions are made
  EXPECT_EQ(manager.packBuffers[1], nullptr);
  // Extra motions are indexed at 250 plus their archive entry number, while inside the pack they
  // are keyed from 0: entry 3 is key 1 of voice 1's pack.
  ASSERT_NE(manager.motionIndex[250 + 2], nullptr);
  EXPECT_EQ(manager.motionIndex[250 + 3], FindRscEntryByKey(pack, 1));
  EXPECT_EQ(manager.motionIndex[250 + 3]->frameCount, 30);
  EXPECT_EQ(manager.motionIndex[250 + 4], nullptr);

  ASSERT_TRUE(LoadExtraMotionForVoice(&manager, 0));
  EXPECT_EQ(manager.extraPacks[2].usedCount, 1);  // the empty entry is skipped
  // Voice 2 would need entries 4 and 5, but the archive ends at 3.
  EXPECT_FALSE(LoadExtraMotionForVoice(&manager, 2));
  EXPECT_EQ(manager.extraPacks[3].usedCount, 0);  // rolled back
  EXPECT_NE(manager.packBuffers[0], nullptr);  // voice 0's, until its pack is finished
  for (uint32_t i = 1; i < kMotionPackBufferCount; ++i) EXPECT_EQ(manager.packBuffers[i], nullptr) << i;

  // Voice 0's buffer is still held here, so the heap check below also covers shutting down with an
  // unfinished pack.
  ShutdownMotionRscMgr(&manager);
  EXPECT_EQ(GetAttackParameterTable(&manager, &rows), nullptr);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(Heap().GetFreeBytes(), baseline_);
}

TEST_F(MotionRscFilesTest, RecordImagesArePlacedWholeWhileCellsAndRecordsLast) {
  CActMotionRscMgr manager;
  ASSERT_TRUE(SetupMotionRscMgr(&manager, 1, 64 * 1024, 16 * 1024));
  datawriters::AttackRowSpec spec;
  spec.shotCount = 3;
  std::vector<uint8_t> image = datawriters::BuildAttackRowFile({spec, spec, spec});
  // Three records of 160 bytes make 480; 470 bytes hold two whole ones, and the partial third must
  // not be placed.
  image.resize(image.size() - 10);  // the third is cut short
  MotionP2Record* cells[4] = {};
  EXPECT_EQ(PlaceOuterP2Records(&manager, image.data(), static_cast<uint32_t>(image.size()), cells, 4), 2);
  // Byte 50 holds the shot count written above, showing that the second record was copied from the
  // right offset.
  EXPECT_EQ(cells[1]->bytes[50], 3);
  EXPECT_EQ(cells[2], nullptr);
  // One cell is offered although two whole records are there, so the cell count is the limit this
  // time.
  EXPECT_EQ(PlaceOuterP2Records(&manager, image.data(), static_cast<uint32_t>(image.size()), cells + 2, 1), 1);
  EXPECT_EQ(PlaceOuterP2Records(&manager, nullptr, 320, cells, 4), 0);
  // One byte short of a record yields nothing, and so does a null image whatever size is claimed.
  EXPECT_EQ(PlaceOuterP2Records(&manager, image.data(), 159, cells, 4), 0);
  // The pool runs out: the records placed so far stay, the rest wait.
  MotionRecordPool& pool = manager.recordPools[kMotionPoolP2];
  const uint32_t left = pool.freeCount;
  // Four more records than the pool has left, with cells for each of them, so the pool is the only
  // limit that can stop the copy.
  std::vector<MotionP2Record*> many(left + 4, nullptr);
  std::vector<uint8_t> big = datawriters::BuildAttackRowFile(std::vector<datawriters::AttackRowSpec>(left + 4));
  EXPECT_EQ(PlaceOuterP2Records(&manager, big.data(), static_cast<uint32_t>(big.size()), many.data(), left + 4),
            left);
  ShutdownMotionRscMgr(&manager);
  EXPECT_EQ(Heap().GetFreeBytes(), baseline_);
}

}  // namespace
