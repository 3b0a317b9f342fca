// Sections: lifecycle, the ready check, motions, streams and pending bits.

#include "game/actor/resource/actor_rsc_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/scene/model_data.h"
#include "engine/scene/scene.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/actor_rsc_set_access.h"
#include "game/actor/resource/chara_model_table.h"
#include "tests/game/actor/resource/rsc_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

// Each test starts with a fresh, empty set, and TearDown demands that the program heap is back at
// the fixture's baseline_ once the set is gone. Tests that build entry lists by hand therefore
// free them before they end.
class RscSetTest : public RscDeviceTest {
 protected:
  void SetUp() override {
    RscDeviceTest::SetUp();
    ASSERT_TRUE(CreateActorRscSet());
    set_ = GetActorRscSet();
    afterCreate_ = GetProgramHeap().heap.GetFreeBytes();
  }
  void TearDown() override {
    // BodyHeightsComeFromTheModelTable destroys the set in its own body, so this call also has to
    // cope with there being none.
    DestroyActorRscSet();
    EXPECT_EQ(GetActorRscSet(), nullptr);
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), baseline_);
    RscDeviceTest::TearDown();
  }
  // Writes straight into the voice table, past the file loader. The index counts 16-bit values,
  // hence the factor 2: with nine columns per voice, voice 10 lands at value 10 * 9 + 5 = 95, byte
  // 190 of the table. The copy uses memcpy because the table is addressed as raw bytes.
  void PutVoiceFirstMotion(int32_t voice, int16_t value) {
    const uint32_t at = GetActorRscTableLayout(VoiceRscTable).offset + 2 * (voice * kVoiceRscColumns + 5);
    std::memcpy(set_->tables.bytes + at, &value, 2);
  }

  ActorRscSet* set_ = nullptr;
  uint32_t afterCreate_ = 0;
};

// ----------------------------------------------------------------- lifecycle

TEST_F(RscSetTest, ResetGivesBackWhatEverySetUpTook) {
  ASSERT_NE(MakeDevice(), nullptr);
  struct Budget {
    uint32_t modelPlain, modelGroups, texturePlain, textureGroups, textureVariants;
  };
  const Budget battle = {2, 1, 3, 1, 1};
  const Budget gallery = {1, 0, 1, 1, 14};
  // Fails only if the second create reports success with another set in place. A false return
  // short-circuits the pointer comparison, so either return value is accepted.
  EXPECT_FALSE(CreateActorRscSet() && GetActorRscSet() != set_);  // a running set is kept
  for (const Budget& b : {battle, gallery}) {
    for (int32_t category = 0; category < 8; ++category) {
      SetUpActorRscList(set_, category, b.modelPlain, b.modelGroups);
      SetUpActorRscManager(set_, category, b.texturePlain, b.textureGroups, b.textureVariants, category == 2);
    }
    EXPECT_GT(set_->vordaTextures.capacity, 0);
    EXPECT_LT(GetProgramHeap().heap.GetFreeBytes(), afterCreate_);
    ResetActorRscSet(set_);
    EXPECT_EQ(set_->vordaTextures.capacity, 0);
    EXPECT_EQ(set_->eventModels.capacity, 0);
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), afterCreate_);
  }
  EXPECT_EQ(GetActorModelRscMgr(set_, 8), nullptr);
  EXPECT_EQ(GetActorTextureRscMgr(set_, -1), nullptr);
}

TEST_F(RscSetTest, TheServicesResetAndConfigureTheRunningSet) {
  ASSERT_NE(MakeDevice(), nullptr);
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  InstallActorResourceServices(&*services);
  services->configureRscList(6, 1, 0);
  services->configureRscManager(6, 1, 0, 1, true);
  EXPECT_GT(set_->itemModels.capacity, 0);
  EXPECT_GT(set_->itemTextures.capacity, 0);
  services->resetActorRscSet();
  EXPECT_EQ(set_->itemModels.capacity, 0);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), afterCreate_);
}

TEST_F(RscSetTest, TheServicesNameTheAttackTableAndTheWeaponEffectRows) {
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  InstallActorResourceServices(&*services);
  int32_t rows = -1;
  // Before the motion manager read its files: no table.
  EXPECT_EQ(services->shotTable(kAttackTableWord, &rows), nullptr);
  EXPECT_EQ(rows, 0);
  MotionP2Record records[2] = {};
  MotionP2Record* cells[2] = {&records[0], &records[1]};
  set_->motions.outerP2.cells = cells;
  // One record in each of the two groups gives the expected row count of 1 + 1 = 2. rows[2] is not
  // written here and has to be null, which table[2] checks just past the two rows.
  set_->motions.outerP2.firstCount = 1;
  set_->motions.outerP2.secondCount = 1;
  set_->motions.outerP2.rows[0] = records[0].bytes;
  set_->motions.outerP2.rows[1] = records[1].bytes;
  const auto* table = static_cast<const uint8_t* const*>(services->shotTable(kAttackTableWord, &rows));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(table[1], records[1].bytes);
  EXPECT_EQ(table[2], nullptr);
  for (int32_t word : {0, 2, -1}) {
    EXPECT_EQ(services->shotTable(word, &rows), nullptr) << word;
    EXPECT_EQ(rows, 0);
  }
  // cells and rows point into this function's locals, so they are taken out before the fixture
  // destroys the set.
  set_->motions.outerP2 = MotionOuterP2Records{};

  const int16_t part = 1234;
  // Rows hold eight slots of 16 bits each: set 4932, slot 5 is value 4932 * 8 + 5 = 39461, byte
  // 78922 of the table.
  const uint32_t at = GetActorRscTableLayout(WeaponRscRowTable).offset + 2 * (4932 * 8 + 5);
  std::memcpy(set_->tables.bytes + at, &part, 2);
  EXPECT_EQ(services->weaponEffectRow(4932, 5), 1234);
  // A cell nobody filled reads as 0, while a set or slot outside the table reads as -1, so the two
  // cases stay distinguishable.
  EXPECT_EQ(services->weaponEffectRow(4932, 6), 0);
  for (const auto& [set, slot] : {std::pair{4944, 0}, std::pair{-1, 0}, std::pair{4932, 8}, std::pair{4932, -1}}) {
    EXPECT_EQ(services->weaponEffectRow(set, slot), -1) << set << " " << slot;
  }
}

// -------------------------------------------------- shared textures, heights

// A created entry of `id` in a texture manager whose slot holds `context`.
struct RscSetTexEntry {
  ActTextureRscSlot slot{};
  // Adds one created entry that points at this object's own slot, so the object has to outlive the
  // entry. The list is made on the first call with room for two, which limits a manager to two
  // Puts until RscSetDropEntries frees it.
  void Put(CActTextureRscMgrBase* manager, int32_t id, hxgl::CDX9TexContext* context, int32_t kind) {
    if (manager->entries == nullptr) InitRscEntryList(manager, 2);
    slot.resource = context;
    slot.slotKind = kind;
    *manager->entries[manager->usedCount] = {&slot, id, -1, -1, kRscEntryCreated, -1, -1};
    ++manager->usedCount;
  }
};

// Blanks the entries before freeing the list because their slots belong to the test. The contexts
// in those slots are left alone; the caller destroys them afterwards.
void RscSetDropEntries(CActTextureRscMgrBase* manager) {
  for (uint32_t i = 0; i < manager->usedCount; ++i) *manager->entries[i] = {nullptr, -1, -1, -1, 0, -1, -1};
  manager->usedCount = 0;
  FreeRscEntryList(manager);
}

// One shared texture ends up in different slots of its target: 5 for vorda set 42487, 3 for vorda
// set 100, 4 and 5 for human set 42488, and 2 instead of 4 for human set 42489, whose slot kind is
// 2. The caller passes only the set id, so the binder has to find the manager that holds it.
TEST_F(RscSetTest, SharedCharaTexturesBindIntoTheirManagersSlots) {
  hxgl::CDX9GraphicsDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  hxgl::CDX9TexContext* shared = device->CreateTexContext(2, 2, 0);
  hxgl::CDX9TexContext* vorda = device->CreateTexContext(8, 8, 0);
  hxgl::CDX9TexContext* early = device->CreateTexContext(8, 8, 0);
  hxgl::CDX9TexContext* human = device->CreateTexContext(8, 8, 0);
  hxgl::CDX9TexContext* kindTwo = device->CreateTexContext(8, 8, 0);
  ASSERT_NE(shared->GetSlot(0), nullptr);
  RscSetTexEntry sharedEntry, vordaEntry, earlyEntry, humanEntry, kindTwoEntry;
  sharedEntry.Put(&set_->humanTextures, 6820, shared, 0);  // 6,820 is a Human texture
  humanEntry.Put(&set_->humanTextures, 42488, human, 0);
  vordaEntry.Put(&set_->vordaTextures, 42487, vorda, 0);
  earlyEntry.Put(&set_->vordaTextures, 100, early, 0);
  InitRscEntryList(&set_->editSoldierTextures, 1);
  hxgl::S_DX9_GD_TEX_SLOT* first = shared->GetSlot(0);

  BindSharedCharaTexture(42487, set_, 6820);
  EXPECT_EQ(vorda->GetSlot(5), first);
  EXPECT_NE(vorda->GetSlot(3), first);
  BindSharedCharaTexture(100, set_, 6820);
  EXPECT_EQ(early->GetSlot(3), first);
  BindSharedCharaTexture(42488, set_, 6820);
  EXPECT_EQ(human->GetSlot(4), first);
  EXPECT_EQ(human->GetSlot(5), first);
  // The human list is full with 6820 and 42488, so it is dropped and the shared set put back
  // before a third human set can be tried.
  RscSetDropEntries(&set_->humanTextures);
  sharedEntry.Put(&set_->humanTextures, 6820, shared, 0);
  kindTwoEntry.Put(&set_->humanTextures, 42489, kindTwo, 2);
  BindSharedCharaTexture(42489, set_, 6820);
  EXPECT_EQ(kindTwo->GetSlot(2), first);
  EXPECT_NE(kindTwo->GetSlot(4), first);
  BindSharedCharaTexture(42490, set_, 6820);  // no such set: nothing
  BindSharedCharaTexture(42489, nullptr, 6820);

  RscSetDropEntries(&set_->humanTextures);
  RscSetDropEntries(&set_->vordaTextures);
  FreeRscEntryList(&set_->editSoldierTextures);
  // Hands the shared context to the weapon manager, whose DropSharedTextureRefs gives it back; the
  // loop below therefore leaves shared out and destroys only the other four.
  set_->weaponTextures.sharedTextureRefs[1] = shared;
  DropSharedTextureRefs(&set_->weaponTextures);
  EXPECT_EQ(set_->weaponTextures.sharedTextureRefs[1], nullptr);
  for (hxgl::CDX9TexContext* context : {vorda, early, human, kindTwo}) device->DestroyTexContext(context);
}

TEST_F(RscSetTest, SharedTextureContextsTakeTheSharedSetsTextures) {
  hxgl::CDX9GraphicsDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  CActTextureRscMgrBase* manager = &set_->humanTextures;
  EXPECT_FALSE(CreateTextureContexts(manager, true));  // no set 14,955: nothing made
  for (void* ref : manager->sharedTextureRefs) EXPECT_EQ(ref, nullptr);

  hxgl::CDX9TexContext* three = device->CreateTexContext(3, 3, 0);
  ASSERT_NE(three, nullptr);
  RscSetTexEntry entry;
  entry.Put(manager, 14955, three, 0);
  ASSERT_TRUE(CreateTextureContexts(manager, true));
  for (void* ref : manager->sharedTextureRefs) {
    const auto* context = static_cast<const hxgl::CDX9TexContext*>(ref);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetSlotCount(), 5u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(context->GetSlot(i), three->GetSlot(i)) << i;
    EXPECT_EQ(context->GetSlot(3), nullptr);
    EXPECT_EQ(context->GetSlot(4), nullptr);
  }
  // Made again, without fill: the contexts held before are given back and
  // the new ones are empty.
  hxgl::IMemoryAllocator* allocator = device->GetAllocator();
  // Taken while the filled contexts are held. Replacing them with contexts of the same five slots
  // has to end at the same figure; one that was not given back would push it up.
  const uint32_t usedWithFour = allocator->GetUsedSize();
  ASSERT_TRUE(CreateTextureContexts(manager, false));
  EXPECT_EQ(allocator->GetUsedSize(), usedWithFour);
  for (void* ref : manager->sharedTextureRefs) {
    const auto* context = static_cast<const hxgl::CDX9TexContext*>(ref);
    ASSERT_NE(context, nullptr);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(context->GetSlot(i), nullptr);
  }
  DropSharedTextureRefs(manager);
  RscSetDropEntries(manager);
  device->DestroyTexContext(three);
  EXPECT_FALSE(CreateTextureContexts(nullptr, false));
}

TEST_F(RscSetTest, BodyHeightsComeFromTheModelTable) {
  // A row of this table is 22 bytes, so model 318 starts at byte 6996 and its first value is the
  // height. Model 2918 is the first id past the end, since the table's 64196 bytes make 2918 rows.
  const uint32_t at = GetActorRscTableLayout(2).offset + 22 * 318;
  const int16_t percent = 120;
  std::memcpy(set_->tables.bytes + at, &percent, 2);
  int16_t out = 0;
  ASSERT_TRUE(CharaModelHeightPercent(318, &out));
  EXPECT_EQ(out, 120);
  EXPECT_FALSE(CharaModelHeightPercent(2918, &out));
  DestroyActorRscSet();
  EXPECT_FALSE(CharaModelHeightPercent(318, &out));
}

// ------------------------------------------------------------ the ready check

TEST_F(RscSetTest, AFailedResolutionIsReportedOnce) {
  EXPECT_TRUE(IsActorRscSetLoaded(set_));  // nothing loaded
  CActHumanModelRscMgr& list = set_->humanModels;
  InitRscEntryList(&list, 4);
  ActModelRscSlot slot{};
  ActRscEntry* const* entries = list.entries;
  *entries[0] = {&slot, 7, -1, -1, kRscEntryCreated | 16, -1, -1};
  *entries[1] = {&slot, 8, -1, -1, 16, -1, -1};  // still waiting: not resolved yet
  *entries[2] = {&slot, 9, -1, -1, kRscEntryCreated | kRscEntryReady, -1, -1};
  // Three states side by side: entry 0 is created but not Ready and gets tried, entry 1 is not
  // created and is skipped, and entry 2 is Ready already and needs no resolution.
  list.usedCount = 3;
  // No node registry: the engine cannot resolve the model.
  EXPECT_FALSE(IsActorRscSetLoaded(set_));
  // The failed model is marked Ready all the same. That keeps the next call from trying it again,
  // and is why the second IsActorRscSetLoaded returns true.
  EXPECT_NE(entries[0]->state & kRscEntryReady, 0u);
  EXPECT_EQ(entries[1]->state & kRscEntryReady, 0u);
  EXPECT_TRUE(IsActorRscSetLoaded(set_));
  EXPECT_TRUE(CheckModelRscListReady(&set_->vordaModels, nullptr));
  for (uint32_t i = 0; i < 3; ++i) *entries[i] = {nullptr, -1, -1, -1, 0, -1, -1};
  list.usedCount = 0;
  FreeRscEntryList(&list);
}

// A model whose node names all resolve is marked Ready and reported ready;
// the set asks the actor services' node registry.
TEST_F(RscSetTest, ASuccessfulResolutionMarksTheModelReady) {
  hxgl::CDX9GraphicsDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  hxgl::CScene* scene = hxgl::CScene::Create(nullptr, device);
  ASSERT_NE(scene, nullptr);
  datawriters::M1gFile file = datawriters::SampleM1g();
  file.geometry->groups.clear();  // no named meshes: nothing can fail
  const std::vector<uint8_t> bytes = datawriters::BuildM1g(file);
  hxgl::CByteArrayInputStream stream;
  stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ActModelRscSlot slot{};
  slot.resource = hxgl::CModelData::CreateFromStream(&stream, device, nullptr, nullptr);
  ASSERT_NE(slot.resource, nullptr);
  ASSERT_TRUE(hxgl::ResolveNodeIds(scene, slot.resource));

  // Static so that the lambda can read it without a capture. The assignment is separate because a
  // static initializer runs only once, even if the test is repeated in one process.
  static hxgl::CScene* registry = nullptr;
  registry = scene;
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  services->actorNodeRegistry = []() { return registry; };
  CActWeaponModelRscMgr& list = set_->weaponModels;
  InitRscEntryList(&list, 2);
  *list.entries[0] = {&slot, 3, -1, -1, kRscEntryCreated, -1, -1};
  list.usedCount = 1;
  EXPECT_TRUE(IsActorRscSetLoaded(set_));
  EXPECT_NE(list.entries[0]->state & kRscEntryReady, 0u);
  *list.entries[0] = {nullptr, -1, -1, -1, 0, -1, -1};
  list.usedCount = 0;
  FreeRscEntryList(&list);
  slot.resource->Release();
  scene->Release();
}

// ------------------------------------------------------- reads and forwards

TEST_F(RscSetTest, TheWeaponTypeRowsAndTheVoiceCellsReadTheirTables) {
  // The image is two columns of 125 values, one after the other: selector 0 starts at byte 0,
  // selector 1 at byte 250. Selector 1, index 124 is thus the last value, at bytes 498 and 499,
  // and reads 1124. Index 7 stores a real -1 and so looks the same to the caller as an index out
  // of range.
  std::vector<uint8_t> image(500);
  for (int16_t i = 0; i < 125; ++i) {
    const int16_t first = i;
    const int16_t second = static_cast<int16_t>(i == 7 ? -1 : 1000 + i);
    std::memcpy(image.data() + 2 * i, &first, 2);
    std::memcpy(image.data() + 250 + 2 * i, &second, 2);
  }
  ASSERT_TRUE(PlaceActorRscTableFile(&set_->tables, 23055, image.data(), 500));
  struct Case {
    int32_t selector, index, expected;
  } cases[] = {{0, 0, 0}, {0, 124, 124}, {1, 0, 1000}, {1, 124, 1124}, {1, 7, -1},
               {2, 0, -1}, {-1, 0, -1}, {0, 125, -1}, {1, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetWeaponTypeRscValue(set_, c.selector, c.index), c.expected) << c.selector << " " << c.index;
  }
  PutVoiceFirstMotion(238, 17);
  EXPECT_EQ(GetVoiceRscCell(set_, 238, 5), 17);
  EXPECT_EQ(GetVoiceRscCell(set_, 239, 5), -1);
  EXPECT_EQ(GetVoiceRscCell(set_, 0, 9), -1);

  ClearActorRscSetTables(set_);
  // After clearing, the weapon type rows read 0 and not -1, so an empty table cannot be told from
  // a stored 0 there.
  EXPECT_EQ(GetWeaponTypeRscValue(set_, 1, 0), 0);
  EXPECT_EQ(GetVoiceRscCell(set_, 238, 5), -1);  // the voice table starts as 0xFF rows

  EXPECT_EQ(GetWeaponTypeRscValue(nullptr, 0, 0), -1);
  EXPECT_EQ(GetVoiceRscCell(nullptr, 0, 0), -1);
  EXPECT_FALSE(HasFreeWeaponTextureGroups(nullptr, 0));
  EXPECT_FALSE(RequestActorMotionLoads(nullptr));
  EXPECT_FALSE(LoadActorExtraMotionForVoice(nullptr, 3));
  ClearActorRscSetTables(nullptr);
  ReleaseVordaTextureById(nullptr, 1);
}

TEST_F(RscSetTest, WeaponTextureGroupsAreCountedFree) {
  ASSERT_NE(MakeDevice(), nullptr);
  EXPECT_TRUE(HasFreeWeaponTextureGroups(set_, 0));
  EXPECT_FALSE(HasFreeWeaponTextureGroups(set_, 1));  // not set up
  // Category 5 is the weapon one, here with two groups: two can be had, three cannot.
  SetUpActorRscManager(set_, 5, 1, 2, 1, false);
  EXPECT_TRUE(HasFreeWeaponTextureGroups(set_, 2));
  EXPECT_FALSE(HasFreeWeaponTextureGroups(set_, 3));
  ResetActorRscSet(set_);
}

// ------------------------------------------------------------------ motions

TEST_F(RscSetTest, ExtraMotionsAreSharedByVoicesWithOneFirstMotion) {
  CActMotionRscMgr& motions = set_->motions;
  // The cells are keyed by voice, but a voice matches through its first motion: voices 10 and 11
  // both have 3, so the pack loaded for 11 serves 10 too. The pack id is the cell index plus 1278,
  // giving 1280 for cell 2 and 1282 for cell 4.
  PutVoiceFirstMotion(10, 3);
  PutVoiceFirstMotion(11, 3);
  PutVoiceFirstMotion(12, 4);
  motions.extraPackKeys[0] = 11;  // cell 0 is never searched
  motions.extraPackKeys[2] = 12;
  EXPECT_EQ(GetExtraMotionIdForVoice(10, &motions), -1);
  motions.extraPackKeys[4] = 11;
  EXPECT_EQ(GetExtraMotionIdForVoice(10, &motions), 1282);
  EXPECT_EQ(GetExtraMotionIdForVoice(12, &motions), 1280);
  EXPECT_EQ(GetExtraMotionIdForVoice(239, &motions), -1);
  EXPECT_EQ(GetExtraMotionIdForVoice(-1, &motions), -1);
}

TEST_F(RscSetTest, MotionPackAndExtraMotionReleasesGiveBackTheirBlocks) {
  CActMotionRscMgr& motions = set_->motions;
  ASSERT_TRUE(InitMotionArena(64 * 1024, &motions.poolA));
  ASSERT_TRUE(InitMotionArena(64 * 1024, &motions.poolB));
  ASSERT_NE(OpenBlock(&motions.poolB, 40), nullptr);
  ASSERT_TRUE(CloseBlock(&motions.poolB, 40));
  motions.packHolder.motionId = 40;
  ReleaseMotionPack(&motions, 41);  // another pack: nothing
  EXPECT_EQ(motions.packHolder.motionId, 40);
  EXPECT_NE(FindBlockAllocator(&motions.poolB, 40), nullptr);
  ReleaseMotionPack(&motions, 40);
  EXPECT_EQ(motions.packHolder.motionId, -1);
  EXPECT_EQ(FindBlockAllocator(&motions.poolB, 40), nullptr);
  EXPECT_EQ(motions.currentAllocator, nullptr);
  motions.packHolder.motionId = 40;
  ReleaseMotionPack(&motions, 40);  // no block: the holder is still given back
  EXPECT_EQ(motions.packHolder.motionId, -1);

  ASSERT_NE(OpenBlock(&motions.poolA, 1280), nullptr);
  ASSERT_TRUE(CloseBlock(&motions.poolA, 1280));
  // Cell 2 belongs to id 1280, so releasing that id has to clear the key as well as the block; a
  // key left behind would let GetExtraMotionIdForVoice name a pack that is gone.
  motions.extraPackKeys[2] = 17;
  ReleaseExtraMotion(1280, &motions);
  EXPECT_EQ(motions.extraPackKeys[2], -1);
  EXPECT_EQ(FindBlockAllocator(&motions.poolA, 1280), nullptr);
  ReleaseExtraMotion(1297, &motions);  // not an extra-motion pack

  CActMotionAllocatorEntity* special = OpenSpecialMotionBlock(&motions);
  ASSERT_NE(special, nullptr);
  // The hold flag lasts as long as the special block is open, and the open block also keeps the
  // whole set from counting as settled.
  EXPECT_NE(motions.poolA.flags & kMotionCompactionHeld, 0u);
  EXPECT_EQ(FindSpecialMotionBlock(&motions), special);
  EXPECT_FALSE(IsActorRscSetSettled(set_));  // a block is open
  CloseSpecialMotionBlock(&motions);
  EXPECT_EQ(FindSpecialMotionBlock(&motions), nullptr);
  EXPECT_EQ(motions.poolA.flags & kMotionCompactionHeld, 0u);
  FreeMotionArena(&motions.poolA);
  FreeMotionArena(&motions.poolB);
}

// ---------------------------------------------------- streams, pending bits

TEST_F(RscSetTest, StreamsCountOnlyWithBlocksAndUnfinishedCompaction) {
  ASSERT_NE(MakeDevice(), nullptr);
  ActorStreamAllocatorBlock& streams = set_->streams;
  EXPECT_FALSE(IsActorStreamCompactionPending(&streams));
  streams.vertex[3].flags = kStreamCompactionRequested;  // no blocks: does not count
  EXPECT_FALSE(IsActorStreamCompactionPending(&streams));
  ASSERT_TRUE(InitActorStreamAllocator(&streams.vertex[3], 4096));
  streams.vertex[3].flags = kStreamCompactionRequested;
  EXPECT_TRUE(IsActorStreamCompactionPending(&streams));
  streams.vertex[3].flags |= 0x4;  // finished
  EXPECT_FALSE(IsActorStreamCompactionPending(&streams));
  EXPECT_TRUE(IsActorRscSetSettled(set_));
  // Compaction is finished here, so only the open region can make the set unsettled: settling asks
  // for more than IsActorStreamCompactionPending does.
  streams.vertex[3].flags |= kStreamRegionOpen;
  EXPECT_FALSE(IsActorRscSetSettled(set_));
  ResetActorRscSet(set_);
  EXPECT_TRUE(IsActorRscSetSettled(set_));
}

TEST_F(RscSetTest, PendingBitsChangeOnAllSeventeenLists) {
  // Another flag is set first to show that the pending bit is added and removed alone. Seventeen
  // is the eight model lists, the eight texture lists and the motion manager; the test samples one
  // of each kind.
  set_->humanModels.listFlags = kRscListAllocated;
  SetActorRscPending(set_, true);
  EXPECT_EQ(set_->humanModels.listFlags, kRscListAllocated | kRscListPending);
  EXPECT_NE(set_->eventTextures.listFlags & kRscListPending, 0u);
  EXPECT_NE(set_->motions.listFlags & kRscListPending, 0u);
  SetActorRscPending(set_, false);
  EXPECT_EQ(set_->humanModels.listFlags, kRscListAllocated);
  EXPECT_EQ(set_->motions.listFlags & kRscListPending, 0u);
}

}  // namespace
