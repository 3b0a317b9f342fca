// The file loads over a synthetic archive: pair files of one "_M1G" and one
// "GT1G" file, a model-set file, a Human texture file, motion cartridges,
// a motion pack and the common extra-motion pack.

#include "game/actor/resource/chara_rsc_loads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_rsc_files.h"
#include "pf/gfx.h"
#include "platform/testkit/gfx_capture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/plain_tex_reader.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/actor_rsc_table_writer.h"
#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/m1g_writer.h"
#include "tools/data_writers/motion_cartridge_writer.h"

namespace {

constexpr int32_t kArms = 4;  // manager category with plain model and texture slots
constexpr int32_t kModel = 200;
constexpr int32_t kTexture = 270;

class CharaRscLoadTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    ClearActorFlags(~0u);
    BeginActorFrame();
    device_ = MakeRecordingTestDevice("CharaRscLoadTest");
    ASSERT_NE(device_, nullptr);
    InstallEngineTexContextReader(&*services_);
    ASSERT_TRUE(CreateActorRscSet());
    set_ = GetActorRscSet();
    reads_->Reset();
    model_ = datawriters::BuildM1g(datawriters::SampleM1g());
    texture_ = datawriters::BuildSamplePairTextures();
  }
  void TearDown() override {
    DestroyActorRscSet();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
    ClearActorFlags(~0u);
    BeginActorFrame();
  }

  std::vector<uint8_t> PairFile() const {
    datawriters::LinkDataContainerWriter pair(0);
    pair.Add(model_).Add(texture_);
    return pair.Build();
  }
  void PutTable(int32_t table, int32_t index, uint16_t value) {
    std::memcpy(set_->tables.bytes + GetActorRscTableLayout(table).offset + 2 * index, &value, 2);
  }
  void PutPair(int32_t pair, uint16_t model, uint16_t texture) {
    PutTable(RscPairTable, 2 * pair, model);
    PutTable(RscPairTable, 2 * pair + 1, texture);
  }
  // Writes the archive, starts the file system and sets the Arms managers
  // (eight plain slots each) and the motion store up.
  void Start(datawriters::LinkDataArchiveWriter& writer) {
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    SetUpActorRscList(set_, kArms, 8, 0);
    SetUpActorRscManager(set_, kArms, 8, 0, 0, false);
    SetUpActorRscManager(set_, 1, 4, 0, 0, false);  // Human
    ASSERT_TRUE(SetUpActorMotionStore(set_, 4, 256 * 1024, 64 * 1024));
    baseline_ = Heap().GetFreeBytes();
  }
  static uint16_t Used(const CActRscListBase* list) { return list->usedCount; }
  ActRscEntry* Entry(CActRscListBase* list, int32_t id) { return FindRscEntryByKeyB(list, id, -1); }

  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  ActorRscSet* set_ = nullptr;
  std::unique_ptr<CharaRscReadInfoTable> reads_ = std::make_unique<CharaRscReadInfoTable>();
  std::vector<uint8_t> model_;
  std::vector<uint8_t> texture_;
  uint32_t baseline_ = 0;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

TEST_F(CharaRscLoadTest, APairLoadedTwiceReadsOneFileAndCountsTwice) {
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(GetPairFileId(100), PairFile());
  Start(writer);
  PutPair(100, kModel, kTexture);
  CharaRscReadInfoTable* r = reads_.get();

  ASSERT_TRUE(LoadCharaRscPair(r, 100, kModel, kTexture));
  ActRscEntry* model = Entry(&set_->armsModels, kModel);
  ActRscEntry* texture = Entry(&set_->armsTextures, kTexture);
  ASSERT_NE(model, nullptr);
  ASSERT_NE(texture, nullptr);
  EXPECT_NE(model->state & kRscEntryCreated, 0u);
  EXPECT_NE(texture->state & kRscEntryCreated, 0u);
  const uint32_t afterFirst = Heap().GetFreeBytes();

  ASSERT_TRUE(LoadCharaRscPair(r, 100, kModel, kTexture));
  EXPECT_EQ(Used(&set_->armsModels), 1);
  EXPECT_EQ(Used(&set_->armsTextures), 1);
  EXPECT_EQ(FindModelReadInfo(-1, r, kModel)->refCount, 2);
  EXPECT_EQ(FindTextureReadInfo(-1, r, kTexture)->refCount, 2);
  EXPECT_EQ(Heap().GetFreeBytes(), afterFirst);  // no buffer kept, none taken
  EXPECT_FALSE(EndModelRead(r, kModel, -1));
  EXPECT_TRUE(IsModelReadMarked(-1, kModel, r));
}

TEST_F(CharaRscLoadTest, OnlyIdsInRangeAreAddedAndAMissingPairLoadsNothing) {
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(GetPairFileId(-1), PairFile());  // file 1,918 must never be read
  writer.AddStored(GetPairFileId(101), PairFile());
  Start(writer);
  CharaRscReadInfoTable* r = reads_.get();

  ASSERT_TRUE(LoadCharaRscPair(r, 101, 21247, kTexture));
  EXPECT_EQ(Used(&set_->armsModels), 0);
  EXPECT_EQ(Used(&set_->armsTextures), 1);
  EXPECT_EQ(FindModelReadInfo(-1, r, 21247), nullptr);

  ASSERT_TRUE(LoadCharaRscPair(r, -1, kModel + 1, kTexture + 1));
  PutTable(AppearanceRscTable, 5 * kAppearanceRowValues + 4, 0xFFFF);
  PutTable(AppearanceRscTable, 5 * kAppearanceRowValues + 5, 0xFFFF);
  int32_t count = -1;
  ASSERT_TRUE(LoadAppearanceColumn(5, 1, r, &count));  // no pair in the row's costume 1
  EXPECT_EQ(count, 0);
  ASSERT_TRUE(LoadAppearanceColumn(5, 2, r, &count));
  EXPECT_FALSE(LoadAppearanceColumn(5, 3, r, &count));
  EXPECT_FALSE(IsModelReadMarked(-1, kModel + 1, r));
  EXPECT_EQ(Used(&set_->armsModels), 0);

  // Only the model of a pair's model load is added; its texture is counted.
  ASSERT_TRUE(LoadCharaRscModelOfPair(r, 101, kModel + 2, kTexture + 2));
  EXPECT_EQ(Used(&set_->armsModels), 1);
  EXPECT_EQ(Entry(&set_->armsTextures, kTexture + 2), nullptr);
  EXPECT_TRUE(IsTextureReadMarked(-1, kTexture + 2, r));
}

TEST_F(CharaRscLoadTest, AFailedLoadTakesItsEntriesAndMarksBackAndFreesItsBuffer) {
  datawriters::LinkDataArchiveWriter writer;
  std::vector<uint8_t> broken(texture_.begin(), texture_.begin() + 20);
  datawriters::LinkDataContainerWriter pair(0);
  pair.Add(model_).Add(broken);
  writer.AddStored(GetPairFileId(102), pair.Build());
  datawriters::LinkDataContainerWriter lonely(0);
  lonely.Add(model_);
  writer.AddStored(GetPairFileId(103), lonely.Build());
  Start(writer);
  CharaRscReadInfoTable* r = reads_.get();

  // The model is made, the texture is refused: both go again.
  EXPECT_FALSE(LoadCharaRscPair(r, 102, kModel, kTexture));
  // No texture sub-file.
  EXPECT_FALSE(LoadCharaRscPair(r, 103, kModel + 1, kTexture + 1));
  // No file at all.
  EXPECT_FALSE(LoadCharaRscPair(r, 104, kModel + 2, kTexture + 2));
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_FALSE(IsModelReadMarked(-1, kModel + k, r)) << k;
    EXPECT_FALSE(IsTextureReadMarked(-1, kTexture + k, r)) << k;
  }
  EXPECT_EQ(Used(&set_->armsModels), 0);
  EXPECT_EQ(Used(&set_->armsTextures), 0);
  EXPECT_EQ(Heap().GetFreeBytes(), baseline_);
  // A marked id keeps its count through a failure of another load.
  ASSERT_EQ(BeginModelRead(-1, kModel, r), CHARA_RSC_READ_NEW);
  EXPECT_FALSE(LoadCharaRscPair(r, 104, kModel, kTexture + 5));
  EXPECT_EQ(FindModelReadInfo(-1, r, kModel)->refCount, 1);
}

TEST_F(CharaRscLoadTest, ABeginWithNoFreeReadInfoFailsTheLoad) {
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(GetPairFileId(100), PairFile());
  Start(writer);
  CharaRscReadInfoTable* r = reads_.get();
  for (int32_t i = 0; i < kCharaRscTextureReadInfos; ++i) ASSERT_EQ(BeginTextureRead(-1, 1000 + i, r), 1);
  EXPECT_FALSE(LoadCharaRscPair(r, 100, kModel, kTexture));
  EXPECT_FALSE(IsModelReadMarked(-1, kModel, r));
  EXPECT_EQ(Used(&set_->armsModels), 0);
}

TEST_F(CharaRscLoadTest, AModelSetCountsItsTextureOncePerEntry) {
  datawriters::LinkDataArchiveWriter writer;
  datawriters::LinkDataContainerWriter inner(0);
  inner.Add(model_);
  const std::vector<uint8_t> entry = inner.Build();
  datawriters::LinkDataContainerWriter set(0);
  set.Add(entry).Add(entry).Add(entry);
  writer.AddStored(GetPairFileId(110), set.Build());
  Start(writer);
  CharaRscReadInfoTable* r = reads_.get();
  int32_t count = -1;
  ASSERT_TRUE(LoadCharaModelSetFile(110, r, kModel, kTexture, &count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Used(&set_->armsModels), 3);
  EXPECT_EQ(Used(&set_->armsTextures), 0);
  EXPECT_EQ(FindTextureReadInfo(-1, r, kTexture)->refCount, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(IsModelReadMarked(-1, kModel + i, r)) << i;
  EXPECT_FALSE(LoadCharaModelSetFile(111, r, kModel, kTexture, &count));
  EXPECT_EQ(count, 0);
}

TEST_F(CharaRscLoadTest, HumanTexturesComeFromTheSharedFile) {
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(23076, texture_);
  Start(writer);
  CharaRscReadInfoTable* r = reads_.get();
  ASSERT_TRUE(LoadHumanTextureRsc(r, 245));  // a plain Human texture
  ASSERT_TRUE(LoadHumanTextureRsc(r, 245));
  EXPECT_EQ(Used(&set_->humanTextures), 1);
  EXPECT_EQ(FindTextureReadInfo(-1, r, 245)->refCount, 2);
  EXPECT_FALSE(LoadHumanTextureRsc(r, 6820));  // its own file is missing
  EXPECT_FALSE(IsTextureReadMarked(-1, 6820, r));
}

TEST_F(CharaRscLoadTest, PackMotionsLoadIntoTheHolderAndOthersAsCartridges) {
  datawriters::LinkDataArchiveWriter writer;
  const std::vector<uint8_t> motion = datawriters::BuildA2g(datawriters::SampleA2g());
  datawriters::LinkDataContainerWriter pack(0);
  pack.Add(motion).Add(motion);
  writer.AddStored(GetMotionFileId(600), pack.Build());
  writer.AddStored(GetMotionFileId(601), pack.Build());
  writer.AddStored(GetMotionFileId(671), datawriters::BuildMotionCartridge(datawriters::SampleMotionCartridge()));
  Start(writer);
  CharaRscReadInfoTable* r = reads_.get();

  ASSERT_TRUE(LoadCharaMotionFile(r, 600));
  EXPECT_EQ(set_->motions.packHolder.motionId, 600);
  EXPECT_NE(set_->motions.packHolder.cells[0], nullptr);
  EXPECT_NE(set_->motions.packHolder.cells[1], nullptr);
  EXPECT_TRUE(IsMotionReadMarked(r, 600));
  // The holder is busy: another pack fails and gives its mark back.
  EXPECT_FALSE(LoadCharaMotionFile(r, 601));
  EXPECT_FALSE(IsMotionReadMarked(r, 601));
  EXPECT_EQ(set_->motions.packHolder.motionId, 600);

  ASSERT_TRUE(LoadCharaMotionFile(r, 671));
  EXPECT_NE(FindCreatedRscEntry(&set_->motions, 671), nullptr);
  EXPECT_TRUE(LoadCharaMotionFile(r, 671));
  EXPECT_EQ(FindMotionReadInfo(r, 671)->refCount, 2);
  EXPECT_FALSE(LoadCharaMotionFile(r, 672));  // no file
  EXPECT_FALSE(IsMotionReadMarked(r, 672));
}

TEST_F(CharaRscLoadTest, TheCommonPackTakesOnlyEntry249OutsideTheGalleries) {
  datawriters::LinkDataArchiveWriter writer;
  const std::vector<uint8_t> motion = datawriters::BuildA2g(datawriters::SampleA2g());
  datawriters::LinkDataContainerWriter pack(0);
  for (int32_t i = 0; i < 250; ++i) pack.Add(i % 2 == 0 || i == 249 ? motion : std::vector<uint8_t>{});
  writer.AddStored(23085, pack.Build());
  Start(writer);
  CharaRscReadInfoTable* r = reads_.get();
  ASSERT_TRUE(LoadMotionPack1278(r));
  EXPECT_EQ(set_->motions.extraPacks[0].usedCount, 1);
  EXPECT_NE(set_->motions.motionIndex[249], nullptr);
  EXPECT_EQ(set_->motions.motionIndex[0], nullptr);
  EXPECT_TRUE(LoadMotionPack1278(r));  // marked: nothing read
  EXPECT_EQ(FindMotionReadInfo(r, 1278)->refCount, 2);
}

TEST_F(CharaRscLoadTest, TheGalleriesTakeTheWholeCommonPack) {
  datawriters::LinkDataArchiveWriter writer;
  const std::vector<uint8_t> motion = datawriters::BuildA2g(datawriters::SampleA2g());
  datawriters::LinkDataContainerWriter pack(0);
  for (int32_t i = 0; i < 250; ++i) pack.Add(i % 2 == 0 || i == 249 ? motion : std::vector<uint8_t>{});
  writer.AddStored(23085, pack.Build());
  Start(writer);
  SetActorFlags(0x4);
  BeginActorFrame();
  ASSERT_TRUE(LoadMotionPack1278(reads_.get()));
  EXPECT_EQ(set_->motions.extraPacks[0].usedCount, 126);
  EXPECT_NE(set_->motions.motionIndex[0], nullptr);
  EXPECT_EQ(set_->motions.motionIndex[1], nullptr);
}

TEST_F(CharaRscLoadTest, AFailedOwnedLoadLeavesTheUnownedEntryOfItsModel) {
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(GetPairFileId(100), PairFile());
  Start(writer);
  CharaRscReadInfoTable* r = reads_.get();
  ASSERT_TRUE(LoadCharaRscPair(r, 100, kModel, kTexture));
  const CharaRscPartRecord owned{kModel, kTexture, kModel, kTexture, 5};
  EXPECT_FALSE(LoadOwnedCharaRscPair(r, 0, 106, owned));  // no file
  ActRscEntry* model = Entry(&set_->armsModels, kModel);
  ActRscEntry* texture = Entry(&set_->armsTextures, kTexture);
  ASSERT_NE(model, nullptr);
  ASSERT_NE(texture, nullptr);
  EXPECT_NE(model->state & kRscEntryCreated, 0u);
  EXPECT_NE(texture->state & kRscEntryCreated, 0u);
  EXPECT_FALSE(IsModelReadMarked(5, kModel, r));
  EXPECT_TRUE(IsModelReadMarked(-1, kModel, r));
}

// A model set of `entries` (each a container of one model, or the given
// bytes in its place).
std::vector<uint8_t> ModelSetFile(const std::vector<std::vector<uint8_t>>& entries) {
  datawriters::LinkDataContainerWriter set(0);
  for (const std::vector<uint8_t>& e : entries) set.Add(e);
  return set.Build();
}

TEST_F(CharaRscLoadTest, AModelSetLoadsWholeOrGivesEveryEntryBack) {
  datawriters::LinkDataArchiveWriter writer;
  datawriters::LinkDataContainerWriter inner(0);
  inner.Add(model_);
  const std::vector<uint8_t> good = inner.Build();
  const std::vector<uint8_t> empty = datawriters::LinkDataContainerWriter(0).Build();
  writer.AddStored(GetPairFileId(112), ModelSetFile({good, empty, good}));
  writer.AddStored(GetPairFileId(113), ModelSetFile({good, good, good}));
  Start(writer);
  CharaRscReadInfoTable* r = reads_.get();

  // The middle entry has no model: the column's release would end the
  // texture three times, so nothing of the set stays.
  int32_t count = -1;
  EXPECT_FALSE(LoadCharaModelSetFile(112, r, kModel, kTexture, &count));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(IsTextureReadMarked(-1, kTexture, r));
  for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(IsModelReadMarked(-1, kModel + i, r)) << i;
  EXPECT_EQ(Used(&set_->armsModels), 0);
  EXPECT_EQ(Heap().GetFreeBytes(), baseline_);

  // A model read already held elsewhere keeps its count through the failure.
  ASSERT_EQ(BeginModelRead(-1, kModel, r), CHARA_RSC_READ_NEW);
  EXPECT_FALSE(LoadCharaModelSetFile(112, r, kModel, kTexture, &count));
  EXPECT_EQ(FindModelReadInfo(-1, r, kModel)->refCount, 1);
  EndModelRead(r, kModel, -1);

  // A pair without a model loads nothing, rather than entry i as model i-1.
  EXPECT_TRUE(LoadCharaModelSetFile(113, r, -1, kTexture, &count));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(IsTextureReadMarked(-1, kTexture, r));
  EXPECT_FALSE(IsModelReadMarked(-1, 0, r));

  // Entries past the last model id are not counted.
  // (The model is held already, so no manager of its own is needed.)
  ASSERT_EQ(BeginModelRead(-1, kActModelRscLastId, r), CHARA_RSC_READ_NEW);
  ASSERT_TRUE(LoadCharaModelSetFile(113, r, kActModelRscLastId, kTexture, &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(FindTextureReadInfo(-1, r, kTexture)->refCount, 1);
  EXPECT_EQ(FindModelReadInfo(-1, r, kActModelRscLastId)->refCount, 2);
}

TEST_F(CharaRscLoadTest, AFailedMotionPackGivesTheHolderBackWhole) {
  datawriters::LinkDataArchiveWriter writer;
  const std::vector<uint8_t> motion = datawriters::BuildA2g(datawriters::SampleA2g());
  datawriters::LinkDataContainerWriter pack(0);
  pack.Add(motion).Add(motion);
  datawriters::LinkDataContainerWriter broken(0);
  for (int32_t i = 0; i < 5; ++i) broken.Add(motion);
  broken.Add(std::vector<uint8_t>{1, 2, 3, 4});  // the sixth cannot be made
  writer.AddStored(GetMotionFileId(600), pack.Build());
  writer.AddStored(GetMotionFileId(601), broken.Build());
  Start(writer);
  CharaRscReadInfoTable* r = reads_.get();
  CActMotionRscMgr& motions = set_->motions;

  // No block for the pack now: the load fails, and later succeeds.
  motions.poolB.flags |= kMotionBlockOpen;
  EXPECT_FALSE(LoadCharaMotionFile(r, 600));
  motions.poolB.flags &= ~kMotionBlockOpen;
  EXPECT_EQ(motions.packHolder.motionId, -1);
  ASSERT_TRUE(LoadCharaMotionFile(r, 600));
  EXPECT_NE(motions.packHolder.cells[1], nullptr);
  EndMotionRead(r, 600);
  ReleaseMotionPack(&motions, 600);

  // The motions made before the failing one go with their block.
  EXPECT_FALSE(LoadCharaMotionFile(r, 601));
  EXPECT_EQ(motions.packHolder.pack.usedCount, 0);
  EXPECT_EQ(motions.packHolder.motionId, -1);
  EXPECT_EQ(FindBlockAllocator(&motions.poolB, 601), nullptr);
  ASSERT_TRUE(LoadCharaMotionFile(r, 600));
}

TEST_F(CharaRscLoadTest, AFailedMotionLoadCanBeRetried) {
  datawriters::LinkDataArchiveWriter writer;
  const std::vector<uint8_t> motion = datawriters::BuildA2g(datawriters::SampleA2g());
  writer.AddStored(GetMotionFileId(671), datawriters::BuildMotionCartridge(datawriters::SampleMotionCartridge()));
  datawriters::LinkDataContainerWriter common(0);
  for (int32_t i = 0; i < 250; ++i) common.Add(i == 2 ? std::vector<uint8_t>{1, 2, 3, 4} : motion);
  writer.AddStored(23085, common.Build());
  Start(writer);
  CharaRscReadInfoTable* r = reads_.get();
  CActMotionRscMgr& motions = set_->motions;

  // Another waiting motion that cannot be made fails the load after the
  // cartridge was made: the cartridge and its block go with the mark.
  uint8_t junk[8] = {};
  ActRscEntry* other = motions.entries[motions.capacity - 1];
  *other = {junk, 700, -1, -1, sizeof(junk), -1, -1};
  ++motions.usedCount;
  EXPECT_FALSE(LoadCharaMotionFile(r, 671));
  EXPECT_EQ(FindRscEntryByKeyB(&motions, 671, -1), nullptr);
  EXPECT_EQ(FindBlockAllocator(&motions.poolA, 671), nullptr);
  *other = {nullptr, -1, -1, -1, 0, -1, -1};
  --motions.usedCount;
  ASSERT_TRUE(LoadCharaMotionFile(r, 671));
  EXPECT_NE(FindCreatedRscEntry(&motions, 671), nullptr);

  // The galleries' whole common pack fails on its third motion; what it
  // made goes, so the single motion loads afterwards.
  SetActorFlags(0x4);
  BeginActorFrame();
  EXPECT_FALSE(LoadMotionPack1278(r));
  EXPECT_EQ(motions.extraPacks[0].usedCount, 0);
  EXPECT_EQ(motions.motionIndex[0], nullptr);
  EXPECT_EQ(FindBlockAllocator(&motions.poolA, 1278), nullptr);
  ClearActorFlags(0x4);
  BeginActorFrame();
  ASSERT_TRUE(LoadMotionPack1278(r));
  EXPECT_NE(motions.motionIndex[249], nullptr);
}

TEST_F(CharaRscLoadTest, ATableIndexFarPastTheTableLoadsNothing) {
  datawriters::LinkDataArchiveWriter writer;
  Start(writer);
  EXPECT_FALSE(LoadMotionByTable(std::numeric_limits<int32_t>::max(), reads_.get(), 0));
}

}  // namespace

namespace {

// A created entry of `id` whose slot holds `context`.
struct PartTexEntry {
  ActTextureRscSlot slot{};
  void Put(CActRscListBase* list, int32_t id, hxgl::CDX9TexContext* context) {
    slot.resource = context;
    slot.slotKind = ActTextureRscSlot::kPlain;
    *list->entries[list->usedCount] = {&slot, id, -1, -1, kRscEntryCreated, -1, -1};
    ++list->usedCount;
  }
};

TEST_F(CharaRscLoadTest, PartTexturesLandAtTheirRowSlots) {
  datawriters::LinkDataArchiveWriter writer;
  Start(writer);
  CActRscListBase* list = &set_->armsTextures;
  hxgl::CDX9TexContext* target = device_->CreateTexContext(12, 12, 0);
  hxgl::CDX9TexContext* part = device_->CreateTexContext(2, 2, 0);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(part, nullptr);
  PartTexEntry targetEntry;
  PartTexEntry partEntry;
  const uint16_t used = list->usedCount;
  targetEntry.Put(list, 43000, target);
  partEntry.Put(list, 43600, part);
  const int32_t row[kPartTextureRowSlots] = {10, -1, 3, 7};
  BindPartTextures(43000, list, 43600, row);
  EXPECT_EQ(target->GetSlot(10), part->GetSlot(0));
  EXPECT_EQ(target->GetSlot(3), part->GetSlot(2));  // null: the part holds two textures
  EXPECT_EQ(target->GetSlot(7), nullptr);  // the part has no fourth texture
  BindPartTextures(43001, list, 43600, row);  // no such target: nothing
  for (uint16_t i = used; i < list->usedCount; ++i) *list->entries[i] = {nullptr, -1, -1, -1, 0, -1, -1};
  list->usedCount = used;
  device_->DestroyTexContext(target);
  device_->DestroyTexContext(part);
}

// A target served by another manager than the Vorda one (texture 270,
// Arms): the part texture, a Vorda entry of its own, is bound into the
// target's set there, on the first load and again once marked. (Texture
// 43,000 takes a plain Vorda slot outside the event and gallery modes.)
TEST_F(CharaRscLoadTest, APartTextureIsBoundIntoTheSetOfTheManagerServingItsTarget) {
  datawriters::Gt1gTexture t;
  t.log2Width = 2;
  t.log2Height = 1;
  t.levels = 1;
  t.formatCode = 1;
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(GetTextureFileId(43000), datawriters::Gt1gWriter("0400").Add(t).Build());
  Start(writer);
  SetUpActorRscManager(set_, 0, 4, 0, 0, false);  // Vorda
  CActRscListBase* list = &set_->armsTextures;
  hxgl::CDX9TexContext* target = device_->CreateTexContext(12, 12, 0);
  ASSERT_NE(target, nullptr);
  PartTexEntry targetEntry;
  const uint16_t used = list->usedCount;
  targetEntry.Put(list, kTexture, target);
  int32_t targets[14];
  int32_t parts[14];
  for (int32_t i = 0; i < 14; ++i) targets[i] = parts[i] = -1;
  targets[1] = kTexture;
  parts[1] = 43000;  // row {10}

  ASSERT_TRUE(LoadPartTextures14(targets, reads_.get(), parts));
  ActRscEntry* partEntry = Entry(&set_->vordaTextures, 43000);
  ASSERT_NE(partEntry, nullptr);
  ASSERT_NE(partEntry->state & kRscEntryCreated, 0);
  hxgl::CDX9TexContext* part = static_cast<ActTextureRscSlot*>(partEntry->data)->resource;
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(target->GetSlot(10), part->GetSlot(0));
  EXPECT_EQ(Entry(&set_->vordaTextures, kTexture), nullptr);

  target->SetSlot(10, target->GetSlot(0));
  ASSERT_TRUE(LoadPartTextures14(targets, reads_.get(), parts));  // marked: bound at once
  EXPECT_EQ(target->GetSlot(10), part->GetSlot(0));

  *list->entries[used] = {nullptr, -1, -1, -1, 0, -1, -1};
  list->usedCount = used;
  device_->DestroyTexContext(target);
}

TEST_F(CharaRscLoadTest, APartTextureThatCannotBeReadGivesItsMarkBack) {
  datawriters::LinkDataArchiveWriter writer;
  Start(writer);
  CharaRscReadInfoTable* r = reads_.get();
  int32_t targets[14];
  int32_t parts[14];
  for (int32_t i = 0; i < 14; ++i) {
    targets[i] = -1;
    parts[i] = -1;
  }
  targets[2] = 100;
  parts[2] = 43600;  // no file
  parts[3] = 43601;  // no target: skipped
  EXPECT_FALSE(LoadPartTextures14(targets, r, parts));
  EXPECT_FALSE(IsTextureReadMarked(-1, 43600, r));
  EXPECT_FALSE(IsTextureReadMarked(-1, 43601, r));
  EXPECT_TRUE(LoadPartTextures5(r, parts, targets));  // targets[1] and [3] are none
  EXPECT_EQ(Heap().GetFreeBytes(), baseline_);
}

}  // namespace

namespace {

// The alternative model path's rebuild: each part's file is read into a
// buffer of its own and its textures made anew in the target's set at the
// row slots; no mark, no list entry and no buffer stays behind, and a part
// whose file is missing fails without stopping the others.
TEST_F(CharaRscLoadTest, RebuiltPartTexturesAreMadeInTheTargetSetFromTheirFiles) {
  datawriters::Gt1gTexture t;
  t.log2Width = 2;
  t.log2Height = 1;
  t.levels = 1;
  t.formatCode = 1;
  const std::vector<uint8_t> file = datawriters::Gt1gWriter("0400").Add(t).Build();
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(GetTextureFileId(43600), file);
  writer.AddStored(GetPartTextureFileId(43200), file);
  Start(writer);
  CActRscListBase* list = &set_->armsTextures;  // the manager serving texture 270
  hxgl::CDX9TexContext* target = device_->CreateTexContext(12, 12, 0);
  ASSERT_NE(target, nullptr);
  PartTexEntry targetEntry;
  const uint16_t used = list->usedCount;
  targetEntry.Put(list, kTexture, target);
  hxgl::S_DX9_GD_TEX_SLOT* slot10 = target->GetSlot(10);
  hxgl::S_DX9_GD_TEX_SLOT* slot8 = target->GetSlot(8);
  ASSERT_EQ(slot10->texture, nullptr);

  int32_t targets[14];
  int32_t parts[14];
  for (int32_t i = 0; i < 14; ++i) targets[i] = parts[i] = -1;
  targets[1] = kTexture;
  parts[1] = 43600;  // row {10}
  EXPECT_TRUE(RebuildPartTextures14(targets, parts));
  ASSERT_NE(slot10->texture, nullptr);
  EXPECT_EQ(target->GetSlot(10), slot10);
  EXPECT_EQ(slot10->width, 4);
  EXPECT_EQ(slot10->height, 2);
  EXPECT_EQ(slot8->texture, nullptr);

  const int32_t parts5[5] = {-1, -1, 43200, -1, -1};  // row 2 {8}, target entry 1
  EXPECT_TRUE(RebuildPartTextures5(parts5, targets));
  EXPECT_NE(slot8->texture, nullptr);

  targets[4] = kTexture;
  parts[4] = 43602;  // row 4 has no slots: its (missing) file is not read
  EXPECT_TRUE(RebuildPartTextures14(targets, parts));
  targets[0] = kTexture;
  parts[0] = 43601;  // no file
  EXPECT_FALSE(RebuildPartTextures14(targets, parts));
  EXPECT_NE(slot10->texture, nullptr);  // the part after it was still rebuilt
  for (int32_t id : {43200, 43600, 43601}) {
    EXPECT_FALSE(IsTextureReadMarked(-1, id, reads_.get())) << id;
    EXPECT_EQ(FindRscEntryByKeyB(&set_->vordaTextures, id, -1), nullptr) << id;
  }
  EXPECT_EQ(list->usedCount, used + 1);
  EXPECT_EQ(Heap().GetFreeBytes(), baseline_);

  // A slot first bound to another part's texture is aimed back at its own
  // slot, which takes the rebuilt texture; the part's texture is untouched.
  hxgl::CDX9TexContext* part = device_->CreateTexContext(2, 2, 0);
  ASSERT_NE(part, nullptr);
  PartTexEntry partEntry;
  partEntry.Put(list, 43610, part);
  const int32_t row10[kPartTextureRowSlots] = {10, -1, -1, -1};
  BindPartTextures(kTexture, list, 43610, row10);
  ASSERT_EQ(target->GetSlot(10), part->GetSlot(0));
  const hxgl::S_DX9_GD_TEX_SLOT partSlotBefore = *part->GetSlot(0);
  pf::gfx::CBaseTexture9* ownBefore = slot10->texture;
  for (int32_t i = 0; i < 14; ++i) targets[i] = parts[i] = -1;
  targets[1] = kTexture;
  parts[1] = 43600;
  EXPECT_TRUE(RebuildPartTextures14(targets, parts));
  EXPECT_EQ(target->GetSlot(10), slot10);
  EXPECT_NE(slot10->texture, nullptr);
  EXPECT_NE(slot10->texture, ownBefore);
  EXPECT_EQ(part->GetSlot(0)->texture, partSlotBefore.texture);

  for (uint16_t i = used; i < list->usedCount; ++i) *list->entries[i] = {nullptr, -1, -1, -1, 0, -1, -1};
  list->usedCount = used;
  device_->DestroyTexContext(target);
  device_->DestroyTexContext(part);
}

}  // namespace
