// The actor shader entries built from a synthetic shader pack over a real
// scene and shader slot table: the descriptor flags, the derived entries,
// registration and release with their reference counts, the refusals, and
// the per-draw setters writing the named parameters of the right entries.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/shader.h"
#include "engine/gfx/shader_register_block.h"
#include "engine/scene/scene.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/actor/core/actor_shaders.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/shader_slot_table.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/shader_pack_writer.h"

namespace {

// A pack of `count` files cycling through `files`.
std::vector<uint8_t> ShaderPackBytes(const std::vector<std::vector<uint8_t>>& files, uint32_t count) {
  std::vector<std::vector<uint8_t>> all;
  for (uint32_t k = 0; k < count; ++k) all.push_back(files[k % files.size()]);
  return datawriters::BuildShaderPack(all);
}

float OwnFloat(const hxgl::CShader* shader, int32_t entry, int32_t component) {
  float v[4];
  std::memcpy(v, shader->ownBlock->Entries()[entry].value, 16);
  return v[component];
}

class ActorShaderEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_ = hxgl::CScene::Create(nullptr, nullptr);
    ASSERT_NE(scene_, nullptr);
    GetShaderSlotTable().Init(scene_);
    library_ = datawriters::BuildLhsq({});
    set_ = std::make_unique<ActorDrawSet>();
  }
  void TearDown() override {
    ResetActorDrawSet(set_.get());
    GetShaderSlotTable().Clear();
    GetShaderSlotTable().Reset();
    scene_->Release();
    ResetActorFrameGlobals();
  }
  void Build(const std::vector<uint8_t>& pack) {
    BuildActorShaderEntries(set_.get(), pack.data(), static_cast<uint32_t>(pack.size()));
  }
  const ActorShaderEntry& Entry(int32_t k) const { return set_->entries[k]; }

  SystemArena system_;
  hxgl::CScene* scene_ = nullptr;
  std::vector<uint8_t> library_;
  std::unique_ptr<ActorDrawSet> set_;
};

TEST_F(ActorShaderEntriesTest, APackBuildsEveryEntryAndRegistersIt) {
  Build(ShaderPackBytes({library_}, kActorShaderPackEntries));
  for (int32_t k = 0; k < kActorShaderEntryCount; ++k) {
    ASSERT_NE(Entry(k).shader, nullptr) << k;
    EXPECT_NE(Entry(k).slotIndex, -1) << k;
  }
  EXPECT_EQ(Entry(1).flags, 66u);
  EXPECT_EQ(Entry(74).type, 2);
  EXPECT_EQ(Entry(75).registration, 104);
  // Derived entry 76 shares entry 16's shader under index 18 and owns no
  // reference: entry, two slots and two scene entries hold it.
  EXPECT_EQ(Entry(76).shader, Entry(16).shader);
  EXPECT_EQ(Entry(76).type, -1);
  EXPECT_EQ(Entry(76).flags, kActorEntryDerived);
  EXPECT_EQ(Entry(76).registration, 18);
  EXPECT_EQ(scene_->nodeObjects[18], Entry(16).shader);
  EXPECT_EQ(Entry(16).shader->GetRefCount(), 5);
  // Entries 2 and 3 share index 2: the later is the scene's.
  EXPECT_EQ(scene_->nodeObjects[2], Entry(3).shader);
  EXPECT_EQ(Entry(2).shader->GetRefCount(), 2);
  EXPECT_EQ(Entry(3).shader->GetRefCount(), 3);

  hxgl::CShader* kept = Entry(16).shader;
  kept->AddRef();
  ResetActorDrawSet(set_.get());
  EXPECT_EQ(kept->GetRefCount(), 1);
  kept->Release();
  for (int32_t k = 0; k < kActorShaderEntryCount; ++k) {
    EXPECT_EQ(Entry(k).slotIndex, -1);
    EXPECT_EQ(Entry(k).shader, nullptr);
  }
  for (int32_t s = 0; s < kShaderSlotCount; ++s) EXPECT_EQ(GetShaderSlotTable().GetShader(s), nullptr);
}

TEST_F(ActorShaderEntriesTest, WithoutTheDrawSetFileTheResetStillGivesBackEverySlot) {
  Build(ShaderPackBytes({library_}, kActorShaderPackEntries));
  SetUpActorDrawSetFromBytes(set_.get(), nullptr, 0);  // the file could not be read
  EXPECT_EQ(set_->texture, nullptr);
  EXPECT_EQ(set_->whiteTexture, nullptr);
  EXPECT_EQ(set_->clearTexture, nullptr);
  ResetActorDrawSet(set_.get());
  for (int32_t k = 0; k < kActorShaderEntryCount; ++k) {
    EXPECT_EQ(Entry(k).slotIndex, -1) << k;
    EXPECT_EQ(Entry(k).shader, nullptr) << k;
  }
  for (int32_t s = 0; s < kShaderSlotCount; ++s) EXPECT_EQ(GetShaderSlotTable().GetShader(s), nullptr) << s;
}

TEST_F(ActorShaderEntriesTest, SceneFlagsTurnStageBindingsIntoTheWhiteTexture) {
  SetActorFlags(0x4);
  BeginActorFrame();
  Build(ShaderPackBytes({library_}, kActorShaderPackEntries));
  EXPECT_EQ(Entry(1).flags, 320u);  // 66 = 64 + 0x2 -> 64 + 0x100
  EXPECT_EQ(Entry(3).flags, 4u);
  EXPECT_EQ(Entry(39).flags, kActorEntryNoStageTexture | kActorEntryWhiteTexture);  // 3
}

TEST_F(ActorShaderEntriesTest, RefusedPacksAndFilesLeaveNoShaderBehind) {
  // A pack with another count, or a file past its end, builds nothing.
  Build(ShaderPackBytes({library_}, 75));
  std::vector<uint8_t> cut = ShaderPackBytes({library_}, kActorShaderPackEntries);
  cut.resize(cut.size() - 1);
  Build(cut);
  for (const ActorShaderEntry& entry : set_->entries) EXPECT_EQ(entry.slotIndex, -1);

  // A file that is not a library: a null shader, and no slot, which the
  // table would otherwise hand to the next shader as well.
  std::vector<uint8_t> bad = library_;
  std::memcpy(bad.data(), "XXXX", 4);
  Build(ShaderPackBytes({bad, library_}, kActorShaderPackEntries));
  EXPECT_EQ(Entry(0).shader, nullptr);
  EXPECT_EQ(Entry(0).slotIndex, -1);
  ASSERT_NE(Entry(1).shader, nullptr);
  // 76's source (16) is bad: it keeps its previous contents, unregistered.
  EXPECT_EQ(Entry(76).shader, nullptr);
  EXPECT_EQ(Entry(76).type, -1);
  EXPECT_EQ(Entry(76).slotIndex, -1);
  // A shader another owner adds survives the entries' release.
  hxgl::CShader* other = nullptr;
  {
    ActorShaderEntry scratch;
    CreateActorShaderEntry(static_cast<uint32_t>(library_.size()), 0, &scratch, library_.data(), 120, 0, 0);
    other = scratch.shader;
  }
  ASSERT_NE(other, nullptr);
  const int32_t slot = GetShaderSlotTable().AddShader(120, other);
  ResetActorDrawSet(set_.get());
  EXPECT_EQ(GetShaderSlotTable().GetShader(slot), other);
  GetShaderSlotTable().RemoveShader(slot, true);
}

TEST_F(ActorShaderEntriesTest, AnEntryTheFullTableTurnsAwayStillGivesBackItsShader) {
  hxgl::CShader* filler = nullptr;
  ActorShaderEntry scratch;
  CreateActorShaderEntry(static_cast<uint32_t>(library_.size()), 0, &scratch, library_.data(), 1, 0, 0);
  filler = scratch.shader;
  ASSERT_NE(filler, nullptr);
  for (int32_t s = 0; s < kShaderSlotCount; ++s) {
    filler->AddRef();
    ASSERT_EQ(GetShaderSlotTable().AddShader(1, filler), s);
  }
  Build(ShaderPackBytes({library_}, kActorShaderPackEntries));
  hxgl::CShader* kept = Entry(5).shader;
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(Entry(5).slotIndex, -1);
  kept->AddRef();
  EXPECT_EQ(kept->GetRefCount(), 2);
  ResetActorDrawSet(set_.get());
  EXPECT_EQ(kept->GetRefCount(), 1);
  kept->Release();
  filler->Release();
}

TEST_F(ActorShaderEntriesTest, CreateStoresTheRowEvenWithoutACreator) {
  ActorShaderEntry entry;
  const uint8_t* bytes = library_.data();
  const uint32_t size = static_cast<uint32_t>(library_.size());
  EXPECT_EQ(CreateActorShaderEntry(0, 0, &entry, bytes, 5, 0, 2), bytes);
  EXPECT_EQ(entry.registration, -1);  // size 0: untouched
  CreateActorShaderEntry(size, 0, &entry, bytes, 5, 0, 2);
  hxgl::CShader* first = entry.shader;
  ASSERT_NE(first, nullptr);
  first->AddRef();
  CreateActorShaderEntry(size, 9, &entry, bytes, 7, 0, 0x40);
  EXPECT_EQ(entry.shader, first);
  EXPECT_EQ(entry.registration, 7);
  EXPECT_EQ(entry.type, 9);
  EXPECT_EQ(entry.flags, 0x40u);
  // A second creation gives up the entry's reference on the first shader.
  CreateActorShaderEntry(size, 0, &entry, bytes, 5, 0, 2);
  EXPECT_EQ(first->GetRefCount(), 1);
  first->Release();
  entry.shader->Release();
  // An unregistered entry is left alone by the release.
  ActorShaderEntry idle;
  idle.paramHandleA = 3;
  ReleaseActorShaderSlot(&idle);
  EXPECT_EQ(idle.paramHandleA, 3);
}

TEST_F(ActorShaderEntriesTest, RimSettersWriteOnlyTheEntriesHoldingTheShader) {
  Build(ShaderPackBytes({library_}, kActorShaderPackEntries));
  // Entry 3 is an occlusion shader: its handles name its own parameters.
  hxgl::CShader* rim = Entry(3).shader;
  ASSERT_NE(rim, nullptr);
  EXPECT_EQ(Entry(3).paramHandleA & 0xFF, ACT_OC_RIM_COLOUR);
  EXPECT_EQ(Entry(3).paramHandleB & 0xFF, ACT_OC_SCALE);
  ActorFrameParams& frame = set_->frames[2];
  frame.rimColours[7] = {0.5f, 0.25f, 0.125f, 1.0f};
  frame.rimPairs[0][7] = 3.0f;
  frame.rimPairs[1][7] = 4.0f;

  set_->shaderMode = 3;  // not the rim mode: nothing
  SetActorShaderSlotConstants(set_.get(), rim, 7, 5);
  EXPECT_EQ(OwnFloat(rim, ACT_OC_RIM_COLOUR, 0), 0.0f);
  set_->shaderMode = 4;
  SetActorShaderSlotConstants(set_.get(), Entry(8).shader, 7, 5);  // another shader
  EXPECT_EQ(OwnFloat(rim, ACT_OC_RIM_COLOUR, 0), 0.0f);
  SetActorShaderSlotConstants(set_.get(), rim, 100, 5);  // no such row
  EXPECT_EQ(OwnFloat(rim, ACT_OC_RIM_COLOUR, 0), 0.0f);
  SetActorShaderSlotConstants(set_.get(), rim, 7, 5);  // buffer 5 mod 3
  EXPECT_EQ(OwnFloat(rim, ACT_OC_RIM_COLOUR, 1), 0.25f);
  EXPECT_EQ(OwnFloat(rim, ACT_OC_SCALE, 0), 3.0f);
  EXPECT_EQ(OwnFloat(rim, ACT_OC_SCALE, 1), 4.0f);

  // The refresh binds the plain entries, its rim twin the rim entries, and
  // the rim entries take the view values.
  set_->viewParam = {9.0f, 8.0f, 7.0f, 6.0f};
  UpdateActorShaderParams(set_.get());
  EXPECT_EQ(scene_->nodeObjects[2], Entry(2).shader);
  EXPECT_EQ(OwnFloat(rim, ACT_OC_VIEW, 0), 1.0f);
  RefreshRimEntries(set_.get());
  EXPECT_EQ(scene_->nodeObjects[2], rim);
  EXPECT_EQ(OwnFloat(rim, ACT_OC_VIEW, 0), 9.0f);
  EXPECT_EQ(OwnFloat(rim, ACT_OC_RIM_DIR, 2), 0.0f);
}

TEST_F(ActorShaderEntriesTest, DirtRowsReachOnlyTheDirtShadersInTheirModes) {
  Build(ShaderPackBytes({library_}, kActorShaderPackEntries));
  auto* dirt = static_cast<CActDirtShader*>(Entry(15).shader);
  ASSERT_NE(dirt, nullptr);
  EXPECT_EQ(Entry(15).type, 5);
  EXPECT_GE(Entry(15).paramHandleA, 0);
  set_->frames[0].dirt[4] = {0.75f, 0.0f, 0.0f, 0.0f};
  int tile = 0, mask = 0;
  set_->shaderMode = 4;
  ApplyDirtParameters(set_.get(), dirt, 4, 0, &tile, &mask);
  EXPECT_EQ(dirt->dirtTileTexture, nullptr);
  set_->shaderMode = 2;
  ApplyDirtParameters(set_.get(), dirt, 40, 0, &tile, &mask);  // no such row
  EXPECT_EQ(dirt->dirtTileTexture, nullptr);
  ApplyDirtParameters(set_.get(), dirt, 4, 0, &tile, &mask);
  EXPECT_EQ(OwnFloat(dirt, 0, 0), 0.75f);
  EXPECT_EQ(static_cast<const void*>(dirt->dirtTileTexture), &tile);
  EXPECT_EQ(static_cast<const void*>(dirt->dirtMaskTexture), &mask);

  // Mode 1 hands the shade vector to the deferred lighting instead.
  static hxgl::S_VECTOR4 handed{};
  static hxgl::CShader* handedShader = nullptr;
  set_->shaderMode = 1;
  set_->frames[1].shade[0x12] = {2.0f, 0.0f, 0.0f, 0.0f};
  SetActorShaderVector(set_.get(), Entry(4).shader, 0x312, 4, [](hxgl::CShader* shader, const hxgl::S_VECTOR4& v) {
    handed = v;
    handedShader = shader;
  });
  EXPECT_EQ(handed.x, 2.0f);
  EXPECT_EQ(handedShader, Entry(4).shader);
}

// In mode 1 the dirt goes to the deferred renderer's hook with the drawing
// shader and the drawn object, never into the shaders.
struct DirtHookCall {
  int32_t calls = 0;
  hxgl::CShader* shader = nullptr;
  const CActMainModelObject* object = nullptr;
  hxgl::S_VECTOR4 dirt{};
  const void* tile = nullptr;
  const void* mask = nullptr;
};
DirtHookCall g_dirtHook;

TEST_F(ActorShaderEntriesTest, ModeOneDirtGoesToTheDeferredHookWithTheObject) {
  Build(ShaderPackBytes({library_}, kActorShaderPackEntries));
  auto* dirt = static_cast<CActDirtShader*>(Entry(15).shader);
  ASSERT_NE(dirt, nullptr);
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  services->deferredDirtHook = [](hxgl::CShader* shader, const CActMainModelObject* object,
                                  const hxgl::S_VECTOR4& row, const void* tile, const void* mask) {
    ++g_dirtHook.calls;
    g_dirtHook.shader = shader;
    g_dirtHook.object = object;
    g_dirtHook.dirt = row;
    g_dirtHook.tile = tile;
    g_dirtHook.mask = mask;
  };
  g_dirtHook = DirtHookCall{};
  set_->frames[2].dirt[6] = {0.5f, 0.25f, 0.0f, 0.0f};
  set_->shaderMode = 1;
  const CActMainModelObject object;
  int tile = 0, mask = 0;
  ApplyDirtParameters(set_.get(), dirt, 6, 5, &tile, &mask, &object);  // buffer 5 mod 3
  EXPECT_EQ(g_dirtHook.calls, 1);
  EXPECT_EQ(g_dirtHook.shader, dirt);
  EXPECT_EQ(g_dirtHook.object, &object);
  EXPECT_EQ(g_dirtHook.dirt.y, 0.25f);
  EXPECT_EQ(g_dirtHook.tile, &tile);
  EXPECT_EQ(g_dirtHook.mask, &mask);
  EXPECT_EQ(dirt->dirtTileTexture, nullptr);
  EXPECT_EQ(OwnFloat(dirt, 0, 0), 0.0f);
  // Without a row the hook still hears of the object, clean.
  ApplyDirtParameters(set_.get(), dirt, kNoActorParamRow, 2, &tile, &mask, &object);
  EXPECT_EQ(g_dirtHook.calls, 2);
  EXPECT_EQ(g_dirtHook.dirt.x, 0.0f);
  EXPECT_EQ(g_dirtHook.tile, nullptr);
  EXPECT_EQ(g_dirtHook.mask, nullptr);
}

// The deferred pass hands its screen-copy values and the camera direction
// to the rim entries' shaders.
TEST_F(ActorShaderEntriesTest, TheDeferredPassGivesTheRimShadersItsViewValues) {
  Build(ShaderPackBytes({library_}, kActorShaderPackEntries));
  hxgl::CShader* rim = Entry(3).shader;
  ASSERT_NE(rim, nullptr);
  ASSERT_NE(Entry(3).flags & kActorEntryRim, 0u);
  constexpr uint32_t kHeapBytes = 1024 * 1024;
  std::unique_ptr<uint8_t[]> heap(new uint8_t[kHeapBytes]);
  ASSERT_TRUE(GetProgramHeap().heap.Init(heap.get(), kHeapBytes));
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  services->copyPictureToDeferredTarget = [](hxgl::CDX9GraphicsDevice*) { return 2.0f; };
  services->viewCameraDirection = [](int32_t, uint32_t, hxgl::S_VECTOR4* out) {
    *out = hxgl::S_VECTOR4{0.0f, -1.0f, 0.0f, 0.0f};
    return true;
  };
  // A rim list (kind 4) of the block the drawing side holds.
  PrimSetEntry entry{};
  SDisplayList* list = queue->GetDisplayList(1, kActorListQueueSlots[4]);
  list->opaqueEntries[queue->GetReadIndex()] = &entry;
  list->opaqueCount[queue->GetReadIndex()] = 1;
  DrawActorViewDeferredList(set_.get(), 1, nullptr);
  EXPECT_EQ(OwnFloat(rim, ACT_OC_VIEW, 0), 0.5f);
  EXPECT_EQ(OwnFloat(rim, ACT_OC_VIEW, 1), 1.0f);
  EXPECT_EQ(OwnFloat(rim, ACT_OC_VIEW, 2), 1.0f);
  EXPECT_EQ(OwnFloat(rim, ACT_OC_VIEW, 3), 3.0f);
  EXPECT_EQ(OwnFloat(rim, ACT_OC_RIM_DIR, 1), -1.0f);
  DestroyRenderQueue();
  GetProgramHeap().heap.Init(nullptr, 0);
}

}  // namespace
