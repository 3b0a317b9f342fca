/*
 * Runs the texture managers against a real device, from adding file bytes to giving back every
 * context. A load puts an entry either into a group slot, whose read set keeps a context and fills
 * it by the layout, or into a plain slot, which takes the context made by the filtered reader.
 * Entries that cannot load stay waiting and are tried again by the next RequestLoads. Tests reset
 * the manager last and then expect the device to list no contexts.
 */
#include "game/actor/resource/act_texture_rsc_mgr.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine_core_services.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "tests/game/actor/resource/rsc_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/gt1g_writer.h"

namespace {

// Width and height are given as powers of two: 10 and 9 mean 1024 x 512.
datawriters::Gt1gTexture TexRscTexture(uint32_t log2W, uint32_t log2H, uint32_t levels, uint32_t format) {
  datawriters::Gt1gTexture t;
  t.log2Width = log2W;
  t.log2Height = log2H;
  t.levels = levels;
  t.formatCode = format;
  return t;
}

// Read by the service each time it is called, so a test can change it after SetUp, which puts it
// back to 0.
int32_t g_texRscSetting = 0;
// Plain entries read through the shell's filtered reader: counted, and the
// engine's own reading stands in for it unless a test makes it fail.
int32_t g_filteredReads = 0;
bool g_filteredFails = false;

class TextureRscMgrTest : public RscDeviceTest {
 protected:
  void SetUp() override {
    RscDeviceTest::SetUp();
    g_texRscSetting = 0;
    services_->textureSetting = [] { return g_texRscSetting; };
    g_filteredReads = 0;
    g_filteredFails = false;
    actorServices_->createFilteredTexContext = [](const void* bytes, uint32_t size) -> hxgl::CDX9TexContext* {
      ++g_filteredReads;
      return g_filteredFails ? nullptr : hxgl::LoadTexContextFromMemory(bytes, size);
    };
  }
  // The entry refers to the vector's bytes until it is loaded, so the file must stay alive and
  // unchanged until RequestLoads has succeeded. The key takes base, owner and variant in that
  // order.
  bool Add(CActTextureRscMgrBase* m, std::vector<uint8_t>* file, int32_t id, int32_t base = -1,
           int32_t owner = -1, int32_t variant = -1) {
    const ActRscReadKey key{base, owner, variant};
    return AddRscEntryWithReadKey(m, static_cast<uint32_t>(file->size()), file->data(), id, &key);
  }
  // An entry's data points at file bytes while it waits and at a slot once it is created, so the
  // created bit has to be checked before the cast. Null means absent or still waiting.
  static ActTextureRscSlot* SlotOf(CActTextureRscMgrBase* m, int32_t id) {
    ActRscEntry* entry = FindRscEntryByKeyB(m, id, -1);
    if (entry == nullptr || (entry->state & kRscEntryCreated) == 0) return nullptr;
    return static_cast<ActTextureRscSlot*>(entry->data);
  }

  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> services_;
  ScopedServices<&GetActorServices, &InstallActorServices> actorServices_;
};

TEST_F(TextureRscMgrTest, TheTextureSettingReducesWhatAHumanSetLoads) {
  ASSERT_NE(MakeDevice(), nullptr);
  g_texRscSetting = 1;
  datawriters::Gt1gWriter writer("0600");
  writer.Add(TexRscTexture(10, 9, 8, 8));  // 1024 x 512, 8 levels, DXT5
  writer.Add(TexRscTexture(8, 6, 1, 6));   // one level: kept
  std::vector<uint8_t> file = writer.Build();
  CActHumanTextureRscMgr human;
  ASSERT_TRUE(SetupTextureRscMgr(&human, 1, 1, 1));
  // One plain slot and one group of a single variant make two entries.
  EXPECT_EQ(human.capacity, 2);
  EXPECT_EQ(human.workBytes, 128u);
  EXPECT_EQ(human.descriptorTotal, 4u);
  EXPECT_EQ(human.CountFreeGroups(), 1u);
  ASSERT_TRUE(Add(&human, &file, 100));
  ASSERT_TRUE(human.RequestLoads());
  ActTextureRscSlot* slot = SlotOf(&human, 100);
  // Id 100 goes to the group slot, while id 244 further down goes to the plain one.
  ASSERT_EQ(slot, human.groupSlots[0][0]);
  EXPECT_EQ(human.FindTexContext(100, -1), slot->readSet->context);
  EXPECT_EQ(human.CountFreeGroups(), 0u);
  CActTextureRscReadSet* set = slot->readSet;
  EXPECT_EQ(set->textureCount, 2u);
  EXPECT_EQ(set->createdCount, 2u);
  // Setting 1 halves both sides and drops one level: 1024 x 512 with 8 levels becomes 512 x 256
  // with 7.
  const hxgl::S_DX9_GD_TEX_SLOT* big = set->context->GetSlot(0);
  ASSERT_NE(big->texture, nullptr);
  EXPECT_EQ(big->width, 512);
  EXPECT_EQ(big->height, 256);
  EXPECT_EQ(big->LevelCount(), 7u);
  EXPECT_EQ(big->FormatCode(), 8u);
  const hxgl::S_DX9_GD_TEX_SLOT* small = set->context->GetSlot(1);
  EXPECT_EQ(small->width, 256);
  EXPECT_EQ(small->height, 64);
  // The layout has room for more textures than the two in the file; objects without a file texture
  // stay empty.
  EXPECT_EQ(set->context->GetSlot(2)->texture, nullptr);

  // Unloading releases exactly what the load made.
  human.Release(100, -1);
  EXPECT_EQ(set->createdCount, 0u);
  EXPECT_EQ(set->context->GetSlot(0)->texture, nullptr);
  EXPECT_EQ(set->context->GetSlot(0)->FormatCode(), 103u);
  // The slot keeps its read set and context after a release, ready for the next load; only the
  // textures are given up.
  EXPECT_EQ(slot->readSet, set);
  EXPECT_EQ(slot->slotKind, ActTextureRscSlot::kFree);
  EXPECT_EQ(human.CountFreeGroups(), 1u);

  // The plain path takes the engine's context.
  ASSERT_TRUE(Add(&human, &file, 244));
  ASSERT_TRUE(human.RequestLoads());
  EXPECT_EQ(SlotOf(&human, 244), human.plainSlots[0]);
  EXPECT_NE(human.plainSlots[0]->resource, nullptr);

  ResetTextureRscMgr(&human);
  // Has to follow the reset, since a released group slot still holds its context.
  EXPECT_EQ(device_->TexContextList(), nullptr);  // every context and its objects given back
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), baseline_);
}

TEST_F(TextureRscMgrTest, VordaVariantOneFillsFileBlankAndEmptyPositions) {
  ASSERT_NE(MakeDevice(), nullptr);
  datawriters::Gt1gWriter baseWriter("0600");
  for (int i = 0; i < 6; ++i) baseWriter.Add(TexRscTexture(6, 6, 1, 6));
  std::vector<uint8_t> baseFile = baseWriter.Build();
  datawriters::Gt1gWriter writer("0600");
  // The widths run 4, 8, 16, 32 and then repeat, so a texture that lands one position off shows up
  // as a wrong width.
  for (uint32_t i = 0; i < 8; ++i) writer.Add(TexRscTexture(2 + i % 4, 2, 1, 6));  // widths tell them apart
  std::vector<uint8_t> file = writer.Build();

  CActVordaTextureRscMgr vorda;
  ASSERT_TRUE(SetupTextureRscMgr(&vorda, 0, 1, 14));
  EXPECT_EQ(vorda.capacity, 14);
  // Both entries share base 100 and owner 3, which puts them in one group; the variant then picks
  // the slot within it, so variant 1 is found at groupSlots[0][1].
  ASSERT_TRUE(Add(&vorda, &baseFile, 100, 100, 3, 0));
  ASSERT_TRUE(Add(&vorda, &file, 101, 100, 3, 1));
  ASSERT_TRUE(vorda.RequestLoads());
  ActTextureRscSlot* slot = SlotOf(&vorda, 101);
  ASSERT_EQ(slot, vorda.groupSlots[0][1]);
  const hxgl::CDX9TexContext* context = slot->readSet->context;
  ASSERT_EQ(context->GetSlotCount(), 12u);
  const int32_t files[] = {0, 1, 2, 3, 4, -1, 5, 6};
  for (uint32_t i = 0; i < 8; ++i) {
    const hxgl::S_DX9_GD_TEX_SLOT* object = context->GetSlot(i);
    if (files[i] < 0) {
      EXPECT_EQ(object->texture, nullptr) << i;  // skipped
      continue;
    }
    ASSERT_NE(object->texture, nullptr) << i;
    EXPECT_EQ(object->width, 1u << (2 + files[i] % 4)) << i;
  }
  // The file supplies nothing for these positions, so they get blank textures of the size, level
  // count and format in their descriptors.
  for (uint32_t i = 8; i <= 10; ++i) {
    const hxgl::S_DX9_GD_TEX_SLOT* blank = context->GetSlot(i);
    ASSERT_NE(blank->texture, nullptr) << i;
    EXPECT_EQ(blank->width, 256);
    EXPECT_EQ(blank->height, 64);
    EXPECT_EQ(blank->LevelCount(), 1u);
    EXPECT_EQ(blank->FormatCode(), 8u);
  }
  // Position 11 has no descriptor to make a blank from, so it stays without a texture.
  EXPECT_EQ(context->GetSlot(11)->texture, nullptr);
  // Seven textures from the file and three blanks; the skipped position 5 and the empty position
  // 11 do not count.
  EXPECT_EQ(slot->readSet->createdCount, 10u);

  ResetTextureRscMgr(&vorda);
  EXPECT_EQ(device_->TexContextList(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), baseline_);
}

TEST_F(TextureRscMgrTest, ASingleVariantVordaSlotLoadsTheLayoutOfTheKeysVariant) {
  ASSERT_NE(MakeDevice(), nullptr);
  datawriters::Gt1gWriter writer("0600");
  for (uint32_t i = 0; i < 8; ++i) writer.Add(TexRscTexture(2 + i % 4, 2, 1, 6));
  std::vector<uint8_t> file = writer.Build();
  CActVordaTextureRscMgr vorda;
  // Two groups of one variant each, so both entries below can be loaded at the same time.
  ASSERT_TRUE(SetupTextureRscMgr(&vorda, 0, 2, 1));
  // Variant 1 names no slot of a one-variant manager: the first free group
  // takes it, with variant 1's plan (position 5 skipped, 8-10 blank).
  ASSERT_TRUE(Add(&vorda, &file, 101, 100, 3, 1));
  // No variant: the base plan (positions 3 and 6 on missing).
  ASSERT_TRUE(Add(&vorda, &file, 102));
  ASSERT_TRUE(vorda.RequestLoads());
  ActTextureRscSlot* second = SlotOf(&vorda, 101);
  ASSERT_NE(second, nullptr);
  const hxgl::CDX9TexContext* context = second->readSet->context;
  // A one-variant manager gives each context 12 objects, enough for variant 1's plan as well as
  // the shorter base plan.
  ASSERT_EQ(context->GetSlotCount(), 12u);
  EXPECT_NE(context->GetSlot(4)->texture, nullptr);
  EXPECT_EQ(context->GetSlot(5)->texture, nullptr);
  ASSERT_NE(context->GetSlot(6)->texture, nullptr);
  // File texture 5 is 8 wide (2 + 5 % 4 = 3). Had the skipped position used up a texture, number 6
  // with width 16 would be here.
  EXPECT_EQ(context->GetSlot(6)->width, 1u << (2 + 5 % 4));  // file texture 5
  ASSERT_NE(context->GetSlot(9)->texture, nullptr);
  EXPECT_EQ(context->GetSlot(9)->width, 256);
  EXPECT_EQ(second->readSet->createdCount, 10u);

  ActTextureRscSlot* base = SlotOf(&vorda, 102);
  ASSERT_NE(base, nullptr);
  ASSERT_NE(base, second);
  const hxgl::CDX9TexContext* baseContext = base->readSet->context;
  // The base plan uses only the first five of the eight file textures: position 4 takes texture 3
  // and position 5 takes texture 4.
  const int32_t files[] = {0, 1, 2, -1, 3, 4, -1};
  for (uint32_t i = 0; i < 7; ++i) {
    const hxgl::S_DX9_GD_TEX_SLOT* object = baseContext->GetSlot(i);
    if (files[i] < 0) {
      EXPECT_EQ(object->texture, nullptr) << i;
      continue;
    }
    ASSERT_NE(object->texture, nullptr) << i;
    EXPECT_EQ(object->width, 1u << (2 + files[i] % 4)) << i;
  }
  // Five from the file and no blanks: the base leaves its missing positions empty, unlike variant
  // 1.
  EXPECT_EQ(base->readSet->createdCount, 5u);
  ResetTextureRscMgr(&vorda);
  EXPECT_EQ(device_->TexContextList(), nullptr);
}

TEST_F(TextureRscMgrTest, NoFreeSlotOrNoContextLeavesTheEntryWaiting) {
  CActArmsTextureRscMgr arms;  // plain only: no device needed at set-up
  ASSERT_TRUE(SetupTextureRscMgr(&arms, 1, 0, 2));  // two entries, one plain slot
  datawriters::Gt1gWriter writer("0600");
  writer.Add(TexRscTexture(4, 4, 1, 6));
  std::vector<uint8_t> file = writer.Build();
  ASSERT_TRUE(Add(&arms, &file, 244));
  EXPECT_FALSE(arms.RequestLoads());  // no device, no context
  ASSERT_NE(MakeDevice(), nullptr);
  // The entry that failed above is tried again without being added a second time, now that a
  // device exists.
  EXPECT_TRUE(arms.RequestLoads());
  ASSERT_TRUE(Add(&arms, &file, 245));
  // One waiting entry makes the whole answer false, although 244 remains loaded.
  EXPECT_FALSE(arms.RequestLoads());  // the one plain slot is taken
  arms.Release(244, -1);
  // Releasing 244 frees the plain slot, and the waiting 245 takes it on this request.
  EXPECT_TRUE(arms.RequestLoads());
  std::vector<uint8_t> cut(file.begin(), file.begin() + 20);
  // Releasing 244 also freed its list entry, so a second one fits beside 245.
  ASSERT_TRUE(Add(&arms, &cut, 246));
  EXPECT_FALSE(arms.RequestLoads());
  ResetTextureRscMgr(&arms);
  EXPECT_EQ(device_->TexContextList(), nullptr);
}

TEST_F(TextureRscMgrTest, PlainEntriesReadThroughTheFilteredReader) {
  ASSERT_NE(MakeDevice(), nullptr);
  CActItemTextureRscMgr items;
  ASSERT_TRUE(SetupTextureRscMgr(&items, 2, 0, 1));
  datawriters::Gt1gWriter writer("0600");
  writer.Add(TexRscTexture(4, 4, 1, 6));
  std::vector<uint8_t> file = writer.Build();
  // The reader's failure keeps the entry waiting and the slot free.
  g_filteredFails = true;
  ASSERT_TRUE(Add(&items, &file, 244));
  EXPECT_FALSE(items.RequestLoads());
  // The reader was called even though it gave nothing, so the failure comes from the reader and
  // not from a lack of slots.
  EXPECT_EQ(g_filteredReads, 1);
  EXPECT_EQ(items.plainSlots[0]->resource, nullptr);
  // Once it reads, the slot holds exactly the context it gave.
  g_filteredFails = false;
  EXPECT_TRUE(items.RequestLoads());
  // One more call for the retry: each request reads a waiting entry once.
  EXPECT_EQ(g_filteredReads, 2);
  ActTextureRscSlot* slot = SlotOf(&items, 244);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot, items.plainSlots[0]);
  EXPECT_NE(slot->resource, nullptr);
  // For a plain slot the context is the slot's resource itself; for a group slot it comes from the
  // read set.
  EXPECT_EQ(items.FindTexContext(244, -1), slot->resource);
  items.Release(244, -1);
  // Unlike a group slot, a plain slot keeps no context after a release; the next load brings its
  // own.
  EXPECT_EQ(items.plainSlots[0]->resource, nullptr);
  ResetTextureRscMgr(&items);
  EXPECT_EQ(device_->TexContextList(), nullptr);
}

}  // namespace
