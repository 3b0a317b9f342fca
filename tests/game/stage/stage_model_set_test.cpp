// The stage model set: the model lists read into one run of entries, the
// model table, the lookups by model and object, the stage models' reset
// and load requests, and the stage texture block's device textures.

#include "game/stage/stage_model_set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/model_data.h"
#include "game/data/archive/back_readers.h"
#include "game/render/frame/render_frame_services.h"
#include "game/stage/stage_load_queue.h"
#include "game/stage/stage_model.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_texture_block.h"
#include "pf/gfx.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/m1g_writer.h"
#include "tools/data_writers/stage_model_files_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes SampleModel() { return datawriters::BuildM1g(datawriters::SampleM1g()); }

// Gives its tests a prepared model set on a program heap of their own. SetUp makes the device
// first, then the heap, then the set. TearDown goes the other way and compares the heap's free
// bytes with the count taken before the set was prepared, so a block the set or a test leaves
// behind fails the test that leaked it.
class StageModelSetTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena_, sizeof(arena_)));
    // Taken before PrepareStageModelSet, so whatever the preparation allocates also has to be back
    // when TearDown compares.
    freeBefore_ = GetProgramHeap().heap.GetFreeBytes();
    ASSERT_TRUE(PrepareStageModelSet(&set_));
  }
  void TearDown() override {
    ReleaseStageModelSet(&set_);
    // Comes after the set's release, because the release still looks into the queue to withdraw a
    // job that works on the set.
    DestroyStageLoadQueue();
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore_) << "every block back on the program heap";
    GfxDeviceTest::TearDown();
  }
  bool Load(const Bytes& bytes) { return LoadStageModelLists(&set_, bytes.data(), static_cast<uint32_t>(bytes.size())); }

  // 8 MiB of backing store for the program heap. It is static, so the fixture objects stay small,
  // and the heap is set up over it anew in SetUp.
  alignas(16) static inline uint8_t arena_[8 << 20];
  uint32_t freeBefore_ = 0;
  StageModelSet set_;
};

TEST_F(StageModelSetTest, ModelListsLoadIntoOneRunOfEntries) {
  const Bytes model = SampleModel();
  ASSERT_TRUE(Load(datawriters::BuildStageModelLists(
      {datawriters::BuildStageModelList({model}), datawriters::BuildStageModelList({model, model})})));
  // The lists hold one and two models, so they fill entries 0 and 1 to 2 of a single array: list 1
  // starts at 1 with count 2. A start of -1 marks a list the container did not have. An entry's
  // index is its place in the whole run, not within its own list.
  EXPECT_EQ(set_.modelCount, 3);
  EXPECT_EQ(set_.listStarts[0], 0);
  EXPECT_EQ(set_.listStarts[1], 1);
  EXPECT_EQ(set_.listStarts[2], -1);
  EXPECT_EQ(set_.listCounts[0], 1);
  EXPECT_EQ(set_.listCounts[1], 2);
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_NE(set_.models[i].model, nullptr) << i;
    EXPECT_EQ(set_.models[i].index, i);
  }
  // A container with count 0 loads nothing, succeeds, and leaves no entry
  // of the load before.
  ASSERT_TRUE(Load(datawriters::BuildStageModelLists({})));
  EXPECT_EQ(set_.modelCount, 0);
  EXPECT_EQ(set_.models[0].model, nullptr);
  EXPECT_EQ(set_.listStarts[1], -1);
}

TEST_F(StageModelSetTest, ABadContainerOrListFailsAndKeepsWhatWasRead) {
  const Bytes model = SampleModel();
  const Bytes one = datawriters::BuildStageModelList({model});
  Bytes lists = datawriters::BuildStageModelLists({one, one});
  struct Case {
    const char* name;
    Bytes bytes;
    int32_t modelsKept;
  };
  // The kept count is what had been read before the fault, and it does not add up from case to
  // case because a load starts from an empty set. Five lists and a cut size table are refused
  // before any model is read. With a model missing, the second list announces two but holds one,
  // so 1 + 1 = 2 models stay.
  const Case cases[] = {
      {"five lists", datawriters::BuildStageModelLists({one, one, one, one, one}), 0},
      {"sizes cut", Bytes(lists.begin(), lists.begin() + 6), 0},
      {"second list cut", Bytes(lists.begin(), lists.end() - 10), 1},
      {"empty list", datawriters::BuildStageModelLists({one, Bytes{}}), 1},
      {"a model missing", datawriters::BuildStageModelLists({one, datawriters::BuildStageModelList({model}, 2)}), 2},
      {"count past the lists", datawriters::BuildStageModelLists({one}, 3), 1},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Load(c.bytes)) << c.name;
    EXPECT_EQ(set_.modelCount, c.modelsKept) << c.name;
    // The per-list counts must add up to the total even after a failed load, so a list that broke
    // off halfway still has to count the models it did read.
    int32_t counted = 0;
    for (int32_t n : set_.listCounts) counted += n;
    EXPECT_EQ(counted, set_.modelCount) << c.name;
  }
  EXPECT_FALSE(LoadStageModelLists(&set_, nullptr, 4));
}

// The total stays below 1,024: a list that would reach it is refused
// before any of its models is read.
TEST_F(StageModelSetTest, AListThatWouldReach1024ModelsIsRefused) {
  const Bytes model = SampleModel();
  const Bytes two = datawriters::BuildStageModelList({model, model});
  ASSERT_TRUE(LoadStageModelList(&set_, 0, two.data(), static_cast<uint32_t>(two.size())));
  // The total is moved up by hand instead of loading a thousand models. From 1,021 a list of one
  // gives 1,022 and is accepted; a list of two would then give 1,024, which is refused with the
  // total and the list's count unchanged.
  set_.modelCount = kStageModelEntryCapacity - 3;
  // The temporary vector behind data() lives until the end of the full expression, so the pointer
  // stays valid during the call. The second build only supplies the size.
  EXPECT_TRUE(LoadStageModelList(&set_, 1, datawriters::BuildStageModelList({model}).data(),
                                 static_cast<uint32_t>(datawriters::BuildStageModelList({model}).size())));
  EXPECT_EQ(set_.modelCount, kStageModelEntryCapacity - 2);
  EXPECT_FALSE(LoadStageModelList(&set_, 2, two.data(), static_cast<uint32_t>(two.size())));
  EXPECT_EQ(set_.modelCount, kStageModelEntryCapacity - 2);
  EXPECT_EQ(set_.listCounts[2], 0);
  // Lists are numbered from 0, so an index equal to the number of lists is already out of range.
  EXPECT_FALSE(LoadStageModelList(&set_, kStageModelLists, two.data(), static_cast<uint32_t>(two.size())));
}

TEST_F(StageModelSetTest, EntriesAreClassifiedByClothAndTextureUse) {
  const Bytes full = datawriters::BuildM1g(datawriters::FullM1g());
  ASSERT_TRUE(Load(datawriters::BuildStageModelLists(
      {datawriters::BuildStageModelList({SampleModel(), full})})));
  EXPECT_EQ(set_.models[0].word, 0u);
  // Only the cloth bit is compared here, since the full model may carry other bits as well. The
  // sample model above must have none at all.
  EXPECT_EQ(set_.models[1].word & kStageModelEntryOptional, kStageModelEntryOptional) << "cloth sections";
  StageModelEntry& entry = set_.models[0];
  ASSERT_NE(entry.model->materials, nullptr);
  hxgl::S_MODEL_MATERIAL& material = entry.model->materials->entries[0];
  ASSERT_GE(material.textureCount, 1);
  // The order matters: 19 follows 17 on the same entry and must leave only its own bit, and 18
  // must leave none. That shows the word is worked out afresh on each call and not added to the
  // bits of the call before.
  const uint16_t uses[] = {17, 19, 18};
  const uint32_t expected[] = {kStageModelEntryUse17, kStageModelEntryUse19, 0};
  for (int32_t k = 0; k < 3; ++k) {
    // Overwrites the 16-bit use value at offset 4 of the material's first texture record, in the
    // loaded model itself. The copy avoids assuming that the address is aligned for a uint16_t.
    std::memcpy(material.textures[0] + 4, &uses[k], sizeof(uint16_t));
    ClassifyStageModelEntry(&entry);
    EXPECT_EQ(entry.word, expected[k]) << uses[k];
  }
}

// Adds a table of four records to the set and makes two models answer lookups: record 2 and the
// separate single model. Both share one context and one array of three texture entries. Records 0,
// 1 and 3 stay unbound, so a test can tell a bound record from an unbound one. No model data is
// set, since the lookups go by the flags, the ready mark and the texture fields.
class StageModelLookupTest : public StageModelSetTest {
 protected:
  void SetUp() override {
    StageModelSetTest::SetUp();
    ASSERT_TRUE(CreateStageModelTable(&set_, 4));
    set_.table->modelCount = 4;
    context_ = hxgl::CDX9TexContext::Create(hxgl::GetSystemAllocator(), 2);
    ASSERT_NE(context_, nullptr);
    for (StageModel* m : {&set_.table->models[2], set_.table->single}) {
      m->flags = kStageModelHasModel;
      m->ready = 1;
      m->textureContext = context_;
      m->textures = textures_;
      m->textureCount = 3;
    }
  }
  void TearDown() override {
    hxgl::HoldTexContext(&context_, nullptr);
    StageModelSetTest::TearDown();
  }
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame_;
  hxgl::CDX9TexContext* context_ = nullptr;
  StageTextureEntry textures_[3];
};

TEST_F(StageModelLookupTest, OnlyAShownModelAnswersAndOnlyInsideItsTextures) {
  EXPECT_EQ(GetStageModelTextures(2, &set_), context_);
  EXPECT_EQ(GetStageModelTexture(2, &set_, 2), &textures_[2]);
  EXPECT_EQ(GetStageModelTexture(2, &set_, 3), nullptr) << "i equal to the texture count";
  EXPECT_EQ(GetStageModelTexture(2, &set_, -1), nullptr);
  EXPECT_EQ(GetStageModelTextures(1, &set_), nullptr) << "no model bound";
  EXPECT_EQ(GetStageModelTextures(4, &set_), nullptr) << "outside the table";
  // A record answers only with the has-model flag set, the empty flag clear and ready not 0.
  // Record 1 failed on the first of these; the steps below break the other two one at a time.
  StageModel& model = set_.table->models[2];
  model.flags |= kStageModelEmpty;
  EXPECT_EQ(GetStageModelTextures(2, &set_), nullptr) << "empty";
  model.flags = kStageModelHasModel;
  model.ready = 0;
  EXPECT_EQ(GetStageModelTextureEntry(&model, 0), nullptr) << "not ready";
  EXPECT_EQ(GetStageModelTextures(2, nullptr), nullptr);
}

TEST_F(StageModelLookupTest, InPreviewModeTheSingleModelAnswersWhateverN) {
  // The lookup asks for screen flag 0x40 to detect preview mode. The fake answers yes to any mask
  // that contains that bit, and the table index is then not even range-checked: 100 works with a
  // table of four.
  frame_->currentScreenFlag = [](uint32_t bits) { return (bits & 0x40) != 0; };
  for (int32_t n : {0, 1, 2, 100}) {
    EXPECT_EQ(GetStageModelTextures(n, &set_), context_) << n;
    EXPECT_EQ(GetStageModelTexture(n, &set_, 1), &textures_[1]) << n;
  }
}

// The frame's overrides go back into the context, newest first, and the
// per-frame state is cleared with the has-model flag.
TEST_F(StageModelLookupTest, TheResetHandsTheOverridesBack) {
  hxgl::S_DX9_GD_TEX_SLOT original;
  hxgl::S_DX9_GD_TEX_SLOT first;
  hxgl::S_DX9_GD_TEX_SLOT second;
  context_->SetSlot(1, &second);
  StageModel& model = set_.table->models[2];
  // Slot 1 went from original to first to second, and an override keeps the slot that was there
  // before it. Undoing entry 1 and then entry 0 puts back first and then original; the other order
  // would leave first in the context.
  model.overrides[0] = {&original, 1};
  model.overrides[1] = {&first, 1};
  model.overrideCount = 2;
  // Indices 39 here and 319 below lie far into their arrays, so a reset that cleared only the
  // front would be noticed.
  model.drawListHeads[39] = &model;
  model.matrices[319].m[3][3] = 1.0f;
  model.stateWords[1] = 7;
  model.ResetRenderState();
  EXPECT_EQ(context_->GetSlot(1), &original);
  EXPECT_EQ(model.overrideCount, 0);
  EXPECT_EQ(model.drawListHeads[39], nullptr);
  EXPECT_EQ(model.matrices[319].m[3][3], 0.0f);
  EXPECT_EQ(model.stateWords[1], 0u);
  EXPECT_EQ(model.flags & kStageModelHasModel, 0u);
  // No longer shown: an override is dropped, not handed back.
  context_->SetSlot(1, &second);
  // The first reset took away the has-model flag, so this second one finds a model that is not
  // shown. It forgets the override and leaves second in the slot.
  model.overrides[0] = {&first, 1};
  model.overrideCount = 1;
  model.ResetRenderState();
  EXPECT_EQ(context_->GetSlot(1), &second);
}

TEST_F(StageModelLookupTest, AReleasedRecordIsEmptyButKeepsItsRequest) {
  hxgl::S_DX9_GD_TEX_SLOT original;
  hxgl::S_DX9_GD_TEX_SLOT swapped;
  context_->SetSlot(0, &swapped);
  StageModel& model = set_.table->models[2];
  model.overrides[0] = {&original, 0};
  model.overrideCount = 1;
  model.drawListHeads[0] = &model;
  // Two different values, so that a release that mixed up the pending and the requested index
  // would show.
  model.pendingIndex = 4;
  model.requestIndex = 3;
  // The overrides have to be handed back before the flags are cleared, because a reset of a model
  // that is no longer shown drops them instead. The two request indices survive, so a load already
  // asked for still knows its target.
  ReleaseSwappableModel(&model);
  EXPECT_EQ(context_->GetSlot(0), &original) << "the override goes back while the model is still shown";
  EXPECT_EQ(model.drawListHeads[0], nullptr);
  EXPECT_EQ(model.overrideCount, 0);
  EXPECT_EQ(model.modelData, nullptr);
  EXPECT_EQ(model.ready, 0);
  EXPECT_EQ(model.flags, 0u);
  EXPECT_EQ(model.motionCount, 0u);
  EXPECT_EQ(model.pendingIndex, 4);
  EXPECT_EQ(model.requestIndex, 3);
  ReleaseSwappableModel(nullptr);
}

TEST_F(StageModelLookupTest, ARetargetedModelAsksForItsLoad) {
  // RequestModelLoad below puts its job into this queue, so the queue has to exist first.
  ASSERT_NE(CreateStageLoadQueue(), nullptr);
  StageModel& model = set_.table->models[1];
  model.flags = kStageModelHasModel;
  // The false result alone does not tell a locked model from a retargeted one, as the accepted
  // calls below return false too. The pending index shows the difference: it stays -1 here and
  // becomes 5 once the flag is gone.
  EXPECT_FALSE(RetargetModelRequest(&model, 5, 100));
  EXPECT_EQ(model.pendingIndex, -1) << "locked while it has its model";
  model.flags = 0;
  EXPECT_FALSE(RetargetModelRequest(&model, 5, 100));
  EXPECT_EQ(model.pendingIndex, 5);
  EXPECT_EQ(model.flags, kStageModelEmpty);
  EXPECT_EQ(model.requestTime, 100u);
  // Turns the pending index 5 into the requested one, marks the model as loading and stores the id
  // of the queued job. The next retarget uses that job's place in the queue to cancel it.
  ASSERT_TRUE(RequestModelLoad(&model));
  EXPECT_EQ(model.requestIndex, 5);
  EXPECT_EQ(model.loading, 1);
  EXPECT_TRUE(IsStageLoadRequestQueued(model.requestId));
  // Retargeted again: the queued load is cancelled.
  EXPECT_FALSE(RetargetModelRequest(&model, 6, 130));
  EXPECT_FALSE(IsStageLoadRequestQueued(model.requestId));
  EXPECT_EQ(model.pendingIndex, 6);
}

TEST_F(StageModelLookupTest, TheModelTableReadsItsModels) {
  const Bytes model = SampleModel();
  // The table image is eight bytes of header, a 32-bit model count at byte 8 and the model files
  // end to end from byte 12. Writing table[8] further down therefore changes the low byte of the
  // count.
  Bytes table(8, 0);
  const uint32_t two = 2;
  table.insert(table.end(), reinterpret_cast<const uint8_t*>(&two), reinterpret_cast<const uint8_t*>(&two) + 4);
  table.insert(table.end(), model.begin(), model.end());
  table.insert(table.end(), model.begin(), model.end());
  ASSERT_TRUE(LoadStageModelTable(static_cast<uint32_t>(table.size()), table.data(), set_.table));
  EXPECT_EQ(set_.table->modelCount, 2);
  ASSERT_NE(set_.table->models[1].modelData, nullptr);
  // One reference means the record is the model's sole holder. A reader that kept its own would
  // leave 2 here, and the model would outlive the table.
  EXPECT_EQ(set_.table->models[1].modelData->GetRefCount(), 1) << "the reader's reference dropped";
  EXPECT_EQ(GetStageModelData(&set_.table->models[0]), set_.table->models[0].modelData);
  table[8] = 0;
  EXPECT_FALSE(LoadStageModelTable(static_cast<uint32_t>(table.size()), table.data(), set_.table)) << "count 0";
  table[8] = 5;
  EXPECT_FALSE(LoadStageModelTable(static_cast<uint32_t>(table.size()), table.data(), set_.table)) << "above 4";
  // The count of 3 is within the table's four records, but the data ends after the second model,
  // so the third read has to fail.
  table[8] = 3;
  EXPECT_FALSE(LoadStageModelTable(static_cast<uint32_t>(table.size()), table.data(), set_.table)) << "one missing";
}

// Notes which models the fake services receive, and in what order. It is reached through a global
// because the service hooks are set to lambdas without captures, so a test empties it before a new
// pass.
struct SceneHandOver {
  std::vector<const hxgl::CModelData*> added;
  std::vector<const StageModel*> finished;
};
SceneHandOver g_sceneHandOver;

// Every model of the lists goes to the scene; the stage models are
// finished only on large stages, preview screens and in banner mode (the
// single model then).
TEST_F(StageModelLookupTest, TheListsGoToTheSceneAndPreviewFinishesTheSingleModel) {
  ScopedServices<&GetStageServices, &InstallStageServices> stage;
  g_sceneHandOver = {};
  stage->addSceneModel = [](hxgl::CModelData* m) { g_sceneHandOver.added.push_back(m); };
  stage->finishStageModel = [](StageModel* m) { g_sceneHandOver.finished.push_back(m); };
  const Bytes model = SampleModel();
  ASSERT_TRUE(Load(datawriters::BuildStageModelLists(
      {datawriters::BuildStageModelList({model}), datawriters::BuildStageModelList({model, model})})));
  AddStageModelSetToScene(&set_);
  EXPECT_EQ(g_sceneHandOver.added,
            (std::vector<const hxgl::CModelData*>{set_.models[0].model, set_.models[1].model, set_.models[2].model}));
  EXPECT_TRUE(g_sceneHandOver.finished.empty()) << "an ordinary stage finishes its models later";
  // The fixture set the table's count to 4, and all four records are handed over even though only
  // record 2 has the has-model flag.
  FinishStageModels(set_.table);
  EXPECT_EQ(g_sceneHandOver.finished.size(), 4u) << "every model of the table";
  g_sceneHandOver = {};
  frame_->currentScreenFlag = [](uint32_t bits) { return (bits & 0x40) != 0; };
  AddStageModelSetToScene(&set_);
  EXPECT_EQ(g_sceneHandOver.finished, (std::vector<const StageModel*>{set_.table->single}));
}

std::vector<const hxgl::CModelData*> g_boundMaterials;

// Each record's model has its materials bound in table order; a record
// still without a model stops the binding and leaves the table unfinished
// until the binding runs again with every model in place.
TEST_F(StageModelLookupTest, MaterialsAreBoundOnlyOnceEveryRecordHasItsModel) {
  ScopedServices<&GetStageServices, &InstallStageServices> stage;
  g_boundMaterials.clear();
  stage->bindSceneMaterials = [](hxgl::CModelData* m) { g_boundMaterials.push_back(m); };
  const Bytes model = SampleModel();
  ASSERT_TRUE(Load(datawriters::BuildStageModelLists({datawriters::BuildStageModelList({model, model})})));
  StageModelTable* table = set_.table;
  table->modelCount = 2;
  table->models[0].modelData = set_.models[0].model;
  // Set to 1 beforehand, so the 0 expected after the failed binding proves that the call clears
  // the mark and does not merely leave it alone.
  table->finished = 1;
  EXPECT_FALSE(BindStageModelMaterials(table)) << "record 1 has no model yet";
  EXPECT_EQ(table->finished, 0);
  // Record 0 was bound before the missing model of record 1 stopped the call. The next call starts
  // over from record 0, so a model may have its materials bound more than once.
  EXPECT_EQ(g_boundMaterials, (std::vector<const hxgl::CModelData*>{set_.models[0].model}));

  g_boundMaterials.clear();
  table->models[1].modelData = set_.models[1].model;
  EXPECT_TRUE(BindStageModelMaterials(table));
  EXPECT_EQ(table->finished, 1);
  EXPECT_EQ(g_boundMaterials, (std::vector<const hxgl::CModelData*>{set_.models[0].model, set_.models[1].model}));
  // The records never took a reference: the set's entries own the models.
  table->models[0].modelData = nullptr;
  table->models[1].modelData = nullptr;

  table->modelCount = 0;
  table->finished = 0;
  EXPECT_TRUE(BindStageModelMaterials(table)) << "a table without models is finished";
  EXPECT_EQ(table->finished, 1);
  EXPECT_FALSE(BindStageModelMaterials(nullptr));
}

// ------------------------------------------------------ the texture block

class StageTextureBlockTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    // The loader works on arrays it is given: four texture objects, a 4,096-byte buffer for the
    // level data and a list of four created textures. The tests shrink or remove one of these to
    // provoke a refusal.
    loader_.objects = objects_;
    loader_.capacity = 4;
    loader_.buffer = buffer_.data();
    loader_.bufferSize = static_cast<uint32_t>(buffer_.size());
    loader_.created = created_;
    loader_.createdCapacity = 4;
  }
  void TearDown() override {
    // The created textures have to go before the base class takes the device down.
    ClearStageTextureLoader(&loader_);
    GfxDeviceTest::TearDown();
  }
  bool Load(const Bytes& b) { return LoadStageTextureBlock(b.data(), static_cast<uint32_t>(b.size()), &loader_); }

  // The first texture has one level of 4 x 4 texels at 4 bytes each, 64 bytes in all, where byte i
  // holds i * 3 + 1. The second has three levels, format code 6 and is 16 x 8. Sizes are packed as
  // powers of two: 2 gives 4, 4 gives 16 and 3 gives 8.
  static datawriters::StageTextureBlock TwoTextures() {
    datawriters::StageTextureBlock block;
    Bytes colours(16 * 4);
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint8_t>(i * 3 + 1);
    block.textures.push_back({datawriters::StageTexturePacked(1, 1, 2, 2), 0x1234, 9, colours});
    block.textures.push_back({datawriters::StageTexturePacked(3, 6, 4, 3), 0x56, 2, {}});
    return block;
  }

  StageTextureObject objects_[4];
  hxgl::CDX9Texture* created_[4] = {};
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(4096);
  StageTextureLoader loader_;
};

TEST_F(StageTextureBlockTest, EachEntryBecomesATextureFilledFromTheLevelData) {
  ASSERT_TRUE(Load(datawriters::BuildStageTextureBlock(TwoTextures())));
  ASSERT_EQ(loader_.createdCount, 2u);
  ASSERT_NE(objects_[0].texture, nullptr);
  EXPECT_EQ(objects_[0].texture->slot.width, 4);
  // Only the low byte of the packed 0x1234 ends up in the sampling value.
  EXPECT_EQ(objects_[0].sampling, 0x34);
  EXPECT_EQ(objects_[0].extra, 9);
  EXPECT_EQ(objects_[1].texture->slot.width, 16);
  EXPECT_EQ(objects_[1].texture->slot.height, 8);
  EXPECT_EQ(objects_[1].texture->slot.LevelCount(), 3u);
  EXPECT_EQ(objects_[1].texture->slot.FormatCode(), 6u);
  EXPECT_EQ(objects_[1].sampling, 0x56);
  auto* d3d = static_cast<pf::gfx::CTexture9*>(objects_[0].texture->slot.texture);
  pf::gfx::LockedRect locked;
  ASSERT_EQ(d3d->LockRect(0, &locked, nullptr, pf::gfx::kLockReadOnly), pf::S_OK);
  // Byte 5 of the pattern is 5 * 3 + 1 = 16, so the texel data came through the buffer unshifted.
  EXPECT_EQ(static_cast<const uint8_t*>(locked.bits)[5], 16) << "texel bytes from the block";
  d3d->UnlockRect(0);
  // A second load empties the created list first.
  ASSERT_TRUE(Load(datawriters::BuildStageTextureBlock(TwoTextures())));
  // Without the clearing, the two textures of the first load would still be counted and this would
  // be 4.
  EXPECT_EQ(loader_.createdCount, 2u);
  datawriters::StageTextureBlock none;
  EXPECT_TRUE(Load(datawriters::BuildStageTextureBlock(none)));
  EXPECT_EQ(loader_.createdCount, 0u);
}

TEST_F(StageTextureBlockTest, BadBlocksAndFullLoadersAreRefused) {
  const Bytes good = datawriters::BuildStageTextureBlock(TwoTextures());
  datawriters::StageTextureBlock reserved = TwoTextures();
  reserved.textures[1].packed |= 2;
  datawriters::StageTextureBlock shortLevels = TwoTextures();
  // The first texture takes 64 of these 70 bytes, which leaves 6 for the three levels of the
  // second.
  shortLevels.dataSize = 70;
  datawriters::StageTextureBlock tooMany = TwoTextures();
  // The loader holds four objects, and the count has to stay below that number, so 4 itself is
  // already refused.
  tooMany.count = 4;
  datawriters::StageTextureBlock hugeCount = TwoTextures();
  // Four times 0x40000000 is 2^32, which is 0 in 32 bits. A size check that multiplied the count
  // in 32 bits would let this block through.
  hugeCount.count = 0x40000000;
  Bytes outside = good;
  outside[28 + 40] = 0x7F;  // entry 0's offset far past the block
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"truncated", Bytes(good.begin(), good.end() - 1)},
      {"reserved type bits", datawriters::BuildStageTextureBlock(reserved)},
      {"level data short", datawriters::BuildStageTextureBlock(shortLevels)},
      {"count not below the capacity", datawriters::BuildStageTextureBlock(tooMany)},
      {"oversized count", datawriters::BuildStageTextureBlock(hugeCount)},
      {"entry outside", outside},
  };
  for (const Case& c : cases) EXPECT_FALSE(Load(c.bytes)) << c.name;
  loader_.bufferSize = 40;
  EXPECT_FALSE(Load(good)) << "level data larger than the buffer";
  loader_.bufferSize = static_cast<uint32_t>(buffer_.size());
  // The block has two textures, so the second finds no room in the created list.
  loader_.createdCapacity = 1;
  EXPECT_FALSE(Load(good)) << "the created list is full";
  loader_.buffer = nullptr;
  EXPECT_FALSE(Load(good)) << "no buffer";
}

// ------------------------------------------- release against a running step
// A load step on background reader 0 reads and writes the model set; the
// release must not free the set under it.
struct BlockedStep {
  // The flags are atomic because three threads share them: the test's main thread, the reader
  // running the step and the thread that calls the release.
  std::atomic<bool> entered{false};
  std::atomic<bool> ended{false};
  std::atomic<bool> releaseReturned{false};
  std::atomic<bool> releaseSeenBeforeEnd{false};
  std::atomic<int32_t> completions{0};
  std::atomic<StageModelTable*> tableAtEntry{nullptr};
  StageModelSet* set = nullptr;
};
BlockedStep* g_blocked = nullptr;

// The job withdrawn by the release (its completion cleared) shows that
// the release has reached its wait: the step holds on until then.
bool JobWithdrawn() {
  // The queue's current job is changed by other threads, so its handle and completion are read
  // together under the queue's lock. A handle that is still set with no completion is the mark of
  // a withdrawn job.
  LockStageLoadQueue();
  const StageLoadQueue* queue = GetStageLoadQueue();
  const bool withdrawn = queue != nullptr && queue->current.handle != kStageJobNone && queue->current.done == nullptr;
  UnlockStageLoadQueue();
  return withdrawn;
}

// Stands in for a parse that is caught halfway. It takes the table pointer, reports that it is
// inside, waits until the release has withdrawn the job and then still writes to the table. If the
// release waits as it must, the table is there for that write.
void LatchedParseStep(int32_t, int32_t) {
  // As the swappable model's parse does: the record of the set's table.
  StageModelTable* table = g_blocked->set->table;
  g_blocked->tableAtEntry.store(table);
  g_blocked->entered.store(true);
  while (!JobWithdrawn()) std::this_thread::yield();
  // Room for a release that does not wait to get through to its end (the
  // fixed release never does, so the outcome does not hang on the count).
  for (int32_t i = 0; i < 20000 && !g_blocked->releaseReturned.load(); ++i) std::this_thread::yield();
  // Still the model set's memory: a release that did not wait would have
  // freed the table by now (ASan) and cleared the pointer.
  if (g_blocked->set->table != table) g_blocked->releaseSeenBeforeEnd.store(true);
  table->models[0].requestTime += 1;
  // Checked before ended is set and while the step is still running: a release that waits for the
  // step cannot have returned by this point.
  if (g_blocked->releaseReturned.load()) g_blocked->releaseSeenBeforeEnd.store(true);
  g_blocked->ended.store(true);
}
// Some tests pass this as the step as well as the completion, so a count of 0 there means that
// neither of them ran.
void CountCompletion(int32_t, int32_t) { g_blocked->completions.fetch_add(1); }

class StageModelSetReleaseTest : public StageModelSetTest {
 protected:
  void SetUp() override {
    StageModelSetTest::SetUp();
    g_blocked = &blocked_;
    blocked_.set = &set_;
    // The step writes to record 0 of the set's table, so a table must exist whether or not the
    // preparation made one.
    if (set_.table == nullptr) {
      ASSERT_TRUE(CreateStageModelTable(&set_, 2));
    }
    ASSERT_NE(CreateStageLoadQueue(), nullptr);
  }
  void TearDown() override {
    // The readers are stopped first, because a step still running on their thread reads g_blocked,
    // which is cleared next.
    ShutdownBackReaders();
    g_blocked = nullptr;
    StageModelSetTest::TearDown();
  }
  // The main thread's poll until reader 0 no longer holds the stage step.
  static void PollUntilTheSlotIsFree() {
    // A finished step keeps its slot until the main thread polls and takes the result, so waiting
    // without polling would never end.
    while (HasBackReadRequest(kStageJobReader, &RunStageJobStep)) {
      PollBackReaders();
      std::this_thread::yield();
    }
  }
  BlockedStep blocked_;
};

TEST_F(StageModelSetReleaseTest, ReleaseWaitsForTheRunningStepToEnd) {
  ASSERT_TRUE(StartBackReaders());
  const uint32_t id = SubmitStageLoadRequestWith(kStageJobSwappableReload, 0, &LatchedParseStep, &CountCompletion, 0.0f, 1);
  ASSERT_NE(id, kStageJobNone);
  UpdateStageLoadQueue(0.0f);
  while (!blocked_.entered.load()) {
    PollBackReaders();  // kicks the reader's thread into the step
    std::this_thread::yield();
  }
  // The test means something only if the step is inside at this moment; a step that was merely
  // queued would be taken off without any wait.
  ASSERT_EQ(GetBackReadResultLocked(kStageJobReader, &RunStageJobStep), kBackReadRunning);
  std::thread release([this] {
    ReleaseStageModelSet(&set_);
    blocked_.releaseReturned.store(true);
  });
  // The main thread blocks here and polls nothing, so the release has to finish its wait without
  // help from PollBackReaders.
  release.join();
  EXPECT_TRUE(blocked_.ended.load()) << "the release returned while the step ran";
  EXPECT_FALSE(blocked_.releaseSeenBeforeEnd.load());
  EXPECT_EQ(set_.arena, nullptr);
  // The reader's "done" then ends the job without its completion (the
  // model it would finish is gone) and frees the queue for the next job.
  PollUntilTheSlotIsFree();
  EXPECT_EQ(blocked_.completions.load(), 0);
  EXPECT_FALSE(IsStageLoadRequestQueued(id));
  // The new job becoming the current one shows that the withdrawn job no longer occupies the
  // queue.
  const uint32_t next = SubmitStageLoadRequestWith(kStageJobSwappableReload, 1, &CountCompletion, &CountCompletion, 0.0f, 1);
  UpdateStageLoadQueue(0.0f);
  EXPECT_EQ(GetStageLoadQueue()->current.handle, next);
  ASSERT_TRUE(PrepareStageModelSet(&set_)) << "for the fixture's release";
}

// Nothing running: the release returns at once, and a step handed to the
// reader but not begun is taken off with its job (no step, no completion).
TEST_F(StageModelSetReleaseTest, ReleaseWithoutARunningStepReturnsAtOnce) {
  ReleaseStageModelSet(&set_);
  EXPECT_EQ(set_.arena, nullptr);
  ASSERT_TRUE(PrepareStageModelSet(&set_));
  if (set_.table == nullptr) {
    ASSERT_TRUE(CreateStageModelTable(&set_, 2));
  }
  // The readers were not started, so this step stays queued. Had the release waited for it to run,
  // the test would hang here.
  const uint32_t id = SubmitStageLoadRequestWith(kStageJobSwappableReload, 0, &LatchedParseStep, &CountCompletion, 0.0f, 1);
  UpdateStageLoadQueue(0.0f);
  ASSERT_EQ(GetBackReadResultLocked(kStageJobReader, &RunStageJobStep), kBackReadQueued) << "no reader runs";
  ReleaseStageModelSet(&set_);
  EXPECT_FALSE(HasBackReadRequest(kStageJobReader, &RunStageJobStep));
  EXPECT_FALSE(IsStageLoadRequestQueued(id));
  EXPECT_FALSE(blocked_.entered.load());
  EXPECT_EQ(blocked_.completions.load(), 0);
  ASSERT_TRUE(PrepareStageModelSet(&set_));
}

// A stop of the readers frees the slot of a step the reader's thread was
// kicked into, before that thread has begun it. The release then finds no
// slot and no step inside; the thread's late step must run nothing on the
// set the release freed.
TEST_F(StageModelSetReleaseTest, AStepBegunAfterAStopAndTheReleaseRunsNothing) {
  const uint32_t id = SubmitStageLoadRequestWith(kStageJobSwappableReload, 0, &CountCompletion, &CountCompletion, 0.0f, 1);
  ASSERT_NE(id, kStageJobNone);
  UpdateStageLoadQueue(0.0f);
  StopBackReaders();
  ASSERT_FALSE(HasBackReadRequest(kStageJobReader, &RunStageJobStep));
  ReleaseStageModelSet(&set_);
  // Called directly on the test's thread to play the late reader. The job was withdrawn with the
  // release, so the call must find nothing to run.
  RunStageJobStep();  // the kicked thread, late
  EXPECT_EQ(blocked_.completions.load(), 0) << "the step ran after the release";
  EXPECT_FALSE(IsStageLoadRequestQueued(id));
  ASSERT_TRUE(PrepareStageModelSet(&set_));
}

}  // namespace
