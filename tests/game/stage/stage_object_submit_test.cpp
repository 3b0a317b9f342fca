// The stage objects' draw submission: which objects and parts of a view
// become draw items of block W and into which list they go, the frame's
// 1,024-item cap, the cloth objects running out, the view's shadow items
// with the stage caster node builder, and the parts' per-view classes.

#include "game/stage/stage_object_submit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_system.h"
#include "engine/scene/camera.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/physics/cloth/cloth_base_object.h"
#include "engine/scene/model_data.h"
#include "engine/scene/occluder.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/shadow_caster_list.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_object_lod.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/physics/cloth/cloth_test_support.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/game/render/frame/render_queue_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/cloth_grid_writer.h"
#include "tools/data_writers/m1g_writer.h"
#include "tools/data_writers/occluder_file_writer.h"

namespace {

using hxgl::S_VECTOR4;

constexpr int32_t kSubmitObjects = 4;
// The objects: in front and near, in front beyond its class distance,
// behind the camera, in front and near (a second part kind per test).
const float kSubmitObjectZ[kSubmitObjects] = {1000.0f, 50000.0f, -1000.0f, 2000.0f};

hxgl::CCamera g_submitCamera;

class StageObjectSubmitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = MakeRecordingTestDevice("StageObjectSubmitTest", 64, 64);
    ASSERT_NE(device_, nullptr);
    model_ = hxgl::test::LoadTestModel(datawriters::SampleM1g(), device_, &allocator_);
    ASSERT_NE(model_, nullptr);
    ASSERT_NE(CreateRenderQueue(), nullptr);

    g_submitCamera.Setup({0, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 0}, 0.0f, 1.0f, 1.0f, 200000.0f, 1.0f, 0.0f);
    services_->viewCamera = [](int32_t) -> const hxgl::S_CAMERA* { return &g_submitCamera.params; };

    set_.allocator = &allocator_;
    InitStageObjectSetDistances(&set_);
    for (int32_t g = 0; g < kSubmitObjects; ++g) {
      const float z = kSubmitObjectZ[g];
      StageObjectGroup& group = groups_[g];
      group.boxMin = {-50, -50, z - 50, 1};
      group.boxMax = {50, 50, z + 50, 1};
      group.centre = {0, 0, z, 1};
      group.position = group.centre;
      group.firstEntry = &parts_[g];
      group.entryCount = 1;
      group.largestEntryClass = 5;
      StageObjectEntry& part = parts_[g];
      part.centre = group.centre;
      part.radius = 80.0f;
      part.owner = &group;
      definitions_[g].lodClass = 5;
      part.definition = &definitions_[g];
      BindStageModelObject(&models_[g], model_, nullptr, nullptr);
      draws_[g].model = &models_[g];
      draws_[g].meshes = &mesh_;
      draws_[g].meshCount = 1;
      draws_[g].opaqueCount = 1;
      part.draw = &draws_[g];
    }
    set_.groups = groups_;
    set_.groupCount = kSubmitObjects;
    set_.groupCapacity = kSubmitObjects;
    set_.entries = parts_;
    set_.entryCount = kSubmitObjects;
    ASSERT_TRUE(CreateStageObjectDrawLists(&set_));
    lists_ = set_.drawLists;
    RegisterStageVisibleObjects(&set_, 0, &g_submitCamera.params);
    RegisterStageVisibleObjects(&set_, 1, &g_submitCamera.params);
  }
  void TearDown() override {
    ReleaseStageObjectSetLists(&set_);
    for (CStageModelObject& model : models_) model.ReleaseResources();
    DestroyRenderQueue();
    if (model_ != nullptr) model_->Release();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }

  uint32_t Opaque(int32_t view, int32_t list) const { return lists_->lists[view][list].OpaqueWindow(); }

  pf::testkit::Sandbox sandbox_;
  render_frame_test::ProgramHeapWorld world_;
  TestAllocator allocator_;
  ScopedServices<&GetStageServices, &InstallStageServices> services_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  hxgl::CModelData* model_ = nullptr;
  StageObjectSet set_;
  StageObjectGroup groups_[kSubmitObjects];
  StageObjectEntry parts_[kSubmitObjects];
  StagePartDefinition definitions_[kSubmitObjects];
  CStageModelObject models_[kSubmitObjects];
  StagePartDraw draws_[kSubmitObjects];
  PrimMesh mesh_;
  StageObjectDrawLists* lists_ = nullptr;
};

TEST_F(StageObjectSubmitTest, TheVisibleChainLeavesOutWhatIsBehindTheCamera) {
  std::vector<int32_t> chain;
  for (int32_t n = lists_->visible[0].head; n >= 0; n = lists_->visible[0].next[n]) chain.push_back(n);
  EXPECT_EQ(chain, (std::vector<int32_t>{0, 1, 3}));
}

TEST_F(StageObjectSubmitTest, NearObjectsAreDrawnAndFarOnesOnlyWhenAlwaysDrawn) {
  ASSERT_TRUE(SubmitStageObjectsForView(0, &set_));
  EXPECT_EQ(Opaque(0, kStageListNear), 2u);  // objects 0 and 3
  EXPECT_EQ(lists_->frameItems, 2u);
  EXPECT_EQ(GetRenderQueue()->GetDrawItemCount(GetRenderQueue()->GetWriteIndex()), 2u);
  EXPECT_FALSE(lists_->lists[0][kStageListNear].IsOpen());

  groups_[1].flags |= kStageGroupList1;
  ASSERT_TRUE(SubmitStageObjectsForView(0, &set_));
  EXPECT_EQ(Opaque(0, kStageListNear), 3u);
  // The count started again with view 0.
  EXPECT_EQ(lists_->frameItems, 3u);
  // The scratch stack is given back whole once the lists are sorted.
  EXPECT_EQ(lists_->scratch->used, 0u);
}

TEST_F(StageObjectSubmitTest, TheMainPassWalksEveryObjectAndTheViewPassOnlyItsChain) {
  lists_->visible[0].head = -1;
  ASSERT_TRUE(SubmitStageObjectsForView(0, &set_));
  EXPECT_EQ(Opaque(0, kStageListNear), 0u);
  // Every object, still tested against its range and the view's frustum.
  ASSERT_TRUE(SubmitStageObjectSet(0, &set_));
  EXPECT_EQ(Opaque(0, kStageListNear), 2u);
  // A chain whose link runs outside the set ends there.
  lists_->visible[0].head = 3;
  lists_->visible[0].next[3] = 1000;
  ASSERT_TRUE(SubmitStageObjectsForView(0, &set_));
  EXPECT_EQ(Opaque(0, kStageListNear), 1u);
}

TEST_F(StageObjectSubmitTest, PartsGoToTheListOfTheirKind) {
  struct Case {
    const char* name;
    uint32_t flags;
    uint8_t materialKind;
    int8_t lodClass;
    uint8_t viewState;
    int32_t list;  // -1: not drawn
  };
  const Case cases[] = {
      {"skinned", 0, 0, 5, 0, kStageListNear},
      {"far class", 0, 0, 9, 0, kStageListFar},
      {"instanced", 0, kStageMaterialInstanced, 5, 0, kStageListInstanced},
      {"hidden", kStagePartSubmitHidden, 0, 5, 0, -1},
      {"disabled", kStagePartSubmitDisabled, 0, 5, 0, -1},
      {"alternate without a model", kStagePartSubmitAlternate, 0, 5, 0, -1},
      {"skipped in the view", 0, 0, 5, kStagePartViewSkipped, -1},
      {"fading", 0, 0, 5, kStagePartViewFadedB, -1},
      {"fading the other way", 0, 0, 5, kStagePartViewFadedA, -1},
  };
  for (const Case& c : cases) {
    draws_[0].submitFlags = c.flags;
    draws_[0].materialKind = c.materialKind;
    draws_[0].viewState[0] = c.viewState;
    definitions_[0].lodClass = c.lodClass;
    ASSERT_TRUE(SubmitStageObjectsForView(0, &set_)) << c.name;
    for (int32_t list = 0; list < kStageObjectLists; ++list) {
      // Object 3 always lands in the near list.
      const uint32_t expected = (list == c.list ? 1u : 0u) + (list == kStageListNear ? 1u : 0u);
      EXPECT_EQ(Opaque(0, list), expected) << c.name << " list " << list;
    }
  }
}

TEST_F(StageObjectSubmitTest, APartWithoutAMeshTableTakesNoItem) {
  draws_[0].meshes = nullptr;
  ASSERT_TRUE(SubmitStageObjectsForView(0, &set_));
  EXPECT_EQ(Opaque(0, kStageListNear), 1u);
  EXPECT_EQ(lists_->frameItems, 1u);
  EXPECT_EQ(GetRenderQueue()->GetDrawItemCount(GetRenderQueue()->GetWriteIndex()), 1u);
}

TEST_F(StageObjectSubmitTest, APartBeyondItsCheckDistanceIsReportedAndStillDrawn) {
  draws_[0].checkDistance = 500.0f;
  ASSERT_TRUE(SubmitStageObjectsForView(0, &set_));
  EXPECT_EQ(draws_[0].beyondCheck, 1);
  EXPECT_EQ(lists_->reportedParts, 1u);
  EXPECT_FLOAT_EQ(draws_[0].viewDistance[0], 1000.0f);
  EXPECT_EQ(Opaque(0, kStageListNear), 2u);
}

TEST_F(StageObjectSubmitTest, AFrameOf1024ItemsDrawsNothingMore) {
  ASSERT_TRUE(SubmitStageObjectsForView(0, &set_));
  lists_->frameItems = kStageDrawItemLimit - 1;
  ASSERT_TRUE(SubmitStageObjectsForView(1, &set_));
  EXPECT_EQ(Opaque(1, kStageListNear), 1u);
  EXPECT_EQ(lists_->frameItems, kStageDrawItemLimit);
  ASSERT_TRUE(SubmitStageObjectsForView(1, &set_));
  EXPECT_EQ(Opaque(1, kStageListNear), 0u);
}

TEST_F(StageObjectSubmitTest, AListStopsAtItsReservations) {
  // The near list reserves its size less one: two objects need three.
  lists_->lists[0][kStageListNear].reservationLimit = 2;
  ASSERT_TRUE(SubmitStageObjectsForView(0, &set_));
  EXPECT_EQ(Opaque(0, kStageListNear), 1u);
}

TEST_F(StageObjectSubmitTest, ClothPartsNeedAFreeClothObject) {
  TestAllocator poolAllocator;
  StageModelObjectPools pools;
  pools.cloths = CreateStageClothObjectPool(&poolAllocator);
  ASSERT_NE(pools.cloths, nullptr);
  set_.modelObjects = &pools;
  // Every cloth object taken: the part is not drawn.
  for (int32_t i = 0; i < kStageClothObjectCount; ++i) pools.cloths[i].modelData = model_;
  draws_[0].submitFlags = kStagePartSubmitCloth;
  EXPECT_FALSE(BindClothInstance(&set_, &parts_[0]));
  ASSERT_TRUE(SubmitStageObjectsForView(0, &set_));
  EXPECT_EQ(lists_->cloth[0].OpaqueWindow(), 0u);
  EXPECT_EQ(parts_[0].clothObject, -1);
  for (int32_t i = 0; i < kStageClothObjectCount; ++i) pools.cloths[i].modelData = nullptr;
  // A free object whose model has no cloth stays free.
  EXPECT_FALSE(BindClothInstance(&set_, &parts_[0]));
  EXPECT_EQ(pools.cloths[0].modelData, nullptr);
  set_.modelObjects = nullptr;
  DestroyStageClothObjectPool(pools.cloths, &poolAllocator);
}

// A part whose cloth object was released (the object set gives it back)
// names it no more: the object may go to another part, and the part binds
// a free one of its own when it is drawn again.
TEST_F(StageObjectSubmitTest, APartsReleasedClothObjectIsNotSharedWithTheNextPart) {
  cloth_test::ClothModelSpec spec;
  spec.verlets = 1;
  hxgl::CModelData* clothModel = cloth_test::LoadClothModel(spec, &allocator_);
  ASSERT_NE(clothModel, nullptr);
  TestAllocator poolAllocator;
  StageModelObjectPools pools;
  pools.cloths = CreateStageClothObjectPool(&poolAllocator);
  ASSERT_NE(pools.cloths, nullptr);
  set_.modelObjects = &pools;
  for (const int32_t g : {0, 3}) {
    BindStageModelObject(&models_[g], clothModel, nullptr, nullptr);
    draws_[g].submitFlags = kStagePartSubmitCloth;
  }
  ASSERT_TRUE(BindClothInstance(&set_, &parts_[0]));
  EXPECT_EQ(parts_[0].clothObject, 0);
  EXPECT_EQ(draws_[0].cloth, &pools.cloths[0]);

  ReleaseEntryClothObject(&set_, &parts_[0]);
  EXPECT_EQ(parts_[0].clothObject, -1);
  EXPECT_EQ(draws_[0].cloth, nullptr);
  // Object 0 is free again: the next part takes it, and the first part's
  // next draw binds another.
  ASSERT_TRUE(BindClothInstance(&set_, &parts_[3]));
  EXPECT_EQ(draws_[3].cloth, &pools.cloths[0]);
  EXPECT_TRUE(UpdateClothPart(&set_, &parts_[0]));
  EXPECT_EQ(parts_[0].clothObject, 1);
  EXPECT_EQ(draws_[0].cloth, &pools.cloths[1]);

  set_.modelObjects = nullptr;
  DestroyStageClothObjectPool(pools.cloths, &poolAllocator);
  for (const int32_t g : {0, 3}) models_[g].ReleaseResources();
  clothModel->Release();
}

TEST_F(StageObjectSubmitTest, ClothForceReachesEveryBoundClothObjectOfTheGroup) {
  cloth_test::ClothModelSpec spec;
  spec.clothRecords = {datawriters::ClothGridRecord(cloth_test::DraggedGrid())};
  spec.variations[0].clothIds.push_back(0);
  hxgl::CModelData* clothModel = cloth_test::LoadClothModel(spec, &allocator_);
  ASSERT_NE(clothModel, nullptr);
  TestAllocator poolAllocator;
  StageModelObjectPools pools;
  pools.cloths = CreateStageClothObjectPool(&poolAllocator);
  ASSERT_NE(pools.cloths, nullptr);
  set_.modelObjects = &pools;
  BindStageModelObject(&models_[0], clothModel, nullptr, nullptr);
  draws_[0].submitFlags = kStagePartSubmitCloth;
  const S_VECTOR4 force{3.0f, -2.0f, 7.0f, 1.0f};
  ApplyClothForce(&groups_[1], &force);  // a group without cloth: nothing to do
  ApplyClothForce(&groups_[0], &force);  // its part has no cloth bound yet
  ASSERT_TRUE(BindClothInstance(&set_, &parts_[0]));
  hxgl::ClothSet* clothSet = pools.cloths[0].clothSet;
  ASSERT_NE(clothSet, nullptr);
  ApplyClothForce(&groups_[0], &force);
  int32_t objects = 0;
  clothSet->ForEachObject([&objects](hxgl::CClothBaseObject* o) {
    ++objects;
    EXPECT_EQ(o->externalForce.x, 3.0f);
    EXPECT_EQ(o->externalForce.y, -2.0f);
    EXPECT_EQ(o->externalForce.z, 7.0f);
    EXPECT_EQ(o->externalForce.w, 0.0f) << "a force, not a point";
  });
  EXPECT_GT(objects, 0);
  ApplyClothForce(nullptr, &force);
  ApplyClothForce(&groups_[0], nullptr);

  ReleaseEntryClothObject(&set_, &parts_[0]);
  set_.modelObjects = nullptr;
  DestroyStageClothObjectPool(pools.cloths, &poolAllocator);
  models_[0].ReleaseResources();
  clothModel->Release();
}

TEST_F(StageObjectSubmitTest, ShadowItemsFollowTheSubmittedPartsAndBuildNodes) {
  draws_[0].shadowClass = 2;
  draws_[3].shadowClass = 5;
  ASSERT_TRUE(SubmitStageObjectsForView(0, &set_));
  auto block = std::make_unique<ShadowSubmissionBlock>();
  SubmitViewShadowItems(&set_, 0, block.get());
  ASSERT_EQ(block->count, 2u);
  EXPECT_EQ(block->entries[0].kind, kShadowCasterStage);
  EXPECT_EQ(block->entries[0].skip, 0);  // class 2 is drawn into the map
  EXPECT_EQ(block->entries[1].skip, 1);  // class 5 is not
  EXPECT_EQ(lists_->shadowItems, 2u);

  CStageObjectCoordinator shadow;
  ASSERT_TRUE(shadow.InitList(16, &allocator_, 1, 4));
  std::vector<uint32_t> words(1024);
  DrawScratchStack stack{words.data(), 0, static_cast<uint32_t>(words.size())};
  shadow.Reset(&stack);
  EXPECT_TRUE(AddStageObject(&shadow, block->entries[0].caster, kShadowCasterStage));
  EXPECT_FALSE(AddStageObject(&shadow, nullptr, kShadowCasterStage));
  EXPECT_FALSE(AddStageObject(&shadow, block->entries[0].caster, 3));
  DepthBucketSortDisplayList(&shadow);
  ASSERT_EQ(shadow.OpaqueWindow(), 1u);
  // The item's copy of the model object, placed by the part.
  const auto* item = static_cast<const StageDrawItem*>(block->entries[0].caster);
  EXPECT_EQ(shadow.entries[0].record->modelObject, &item->object);
  EXPECT_EQ(item->object.modelData, model_);
  shadow.Release();
}

// The stage worker's registration: the culling camera it set and the
// active object set (here the preview set, with no root) decide the view's
// chain and items.
TEST_F(StageObjectSubmitTest, TheWorkersRegistrationCullsWithItsCameraAndSubmitsTheView) {
  InstallPreviewStageObjectSet(&set_);
  SetStageCullingCamera(nullptr);
  lists_->visible[0].head = -1;
  RegisterStageViewObjects(0);
  EXPECT_EQ(lists_->visible[0].head, -1) << "no culling camera: nothing registered";

  // A camera turned round: the object behind the views' camera is the one
  // in its frustum.
  hxgl::CCamera back;
  back.Setup({0, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 0}, 0.0f, 1.0f, 1.0f, 200000.0f, 1.0f, 0.0f);
  SetStageCullingCamera(&back.params);
  RegisterStageViewObjects(0);
  EXPECT_EQ(lists_->visible[0].head, 2);
  EXPECT_EQ(lists_->visible[0].next[2], -1);
  // The view's camera still tests the frustum: the object is behind it.
  EXPECT_EQ(Opaque(0, kStageListNear), 0u);

  SetStageCullingCamera(&g_submitCamera.params);
  RegisterStageViewObjects(0);
  EXPECT_EQ(Opaque(0, kStageListNear), 2u);
  RegisterStageViewObjects(2);  // no such view
  SetStageCullingCamera(nullptr);
  InstallPreviewStageObjectSet(nullptr);
}

// ------------------------------------------------------------ timed objects

// Bodies of the collision system for the timed objects' bones, over their
// own allocator; released before the system.
class StageTimedBodies {
 public:
  StageTimedBodies() : system_(hxgl::CCollisionSystem::Acquire(&allocator_, nullptr)) {}
  ~StageTimedBodies() {
    for (hxgl::S_CE_OBJECT* body : bodies_) body->Release();
    if (system_ != nullptr) system_->Release();
  }
  hxgl::S_CE_OBJECT* Sphere(float x, float y, float z) {
    const hxgl::S_CE_SPHERE data = {{x, y, z, 1.0f}, 10.0f};
    hxgl::S_CE_OBJECT* body = system_ != nullptr ? system_->CreateSphere(&data) : nullptr;
    if (body != nullptr) bodies_.push_back(body);
    return body;
  }

 private:
  TestAllocator allocator_;
  hxgl::CCollisionSystem* system_ = nullptr;
  std::vector<hxgl::S_CE_OBJECT*> bodies_;
};

// The draw item behind a list entry: its model object is the item's first
// member.
const StageDrawItem* TimedItemOf(const CStageObjectCoordinator& list, uint32_t n) {
  const auto* object = static_cast<const CStageModelObject*>(list.entries[n].record->modelObject);
  return reinterpret_cast<const StageDrawItem*>(object);
}

TEST_F(StageObjectSubmitTest, TimedObjectsAreDrawnFromTheirBonesBodies) {
  StageTimedBodies bodies;
  hxgl::S_CE_OBJECT* a = bodies.Sphere(10, 0, 0);
  hxgl::S_CE_OBJECT* b = bodies.Sphere(0, 20, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  StageTimedObjectSlots slots;
  InitTimedObjectSlots(&slots);
  // Slot 0 in front with two drawable bones and one without a body; slot 1
  // behind the camera; slot 2 free; slot 3 used without bones.
  StageTimedObjectSlot& front = slots.slots[0];
  front.handle = 5;
  front.position = {0, 0, 3000, 1};
  front.radius = 100.0f;
  front.bones[0] = {a, &draws_[0]};
  front.bones[1] = {b, &draws_[3]};
  front.bones[2] = {nullptr, &draws_[0]};
  front.boneCount = 3;
  slots.slots[1] = front;
  slots.slots[1].handle = 6;
  slots.slots[1].position = {0, 0, -3000, 1};
  slots.slots[2] = front;
  slots.slots[2].handle = kStageTimedSlotFree;
  slots.slots[3].handle = 7;
  slots.slots[3].position = front.position;
  set_.timedSlots = &slots;
  lists_->visible[0].head = -1;

  ASSERT_TRUE(SubmitStageObjectsForView(0, &set_));
  const CStageObjectCoordinator& near = lists_->lists[0][kStageListNear];
  ASSERT_EQ(near.OpaqueWindow(), 2u);
  EXPECT_EQ(lists_->frameItems, 2u);
  std::vector<std::vector<float>> placed;
  for (uint32_t n = 0; n < 2; ++n) {
    const StageDrawItem* item = TimedItemOf(near, n);
    const float* t = item->world[0].m[3];
    placed.push_back({t[0], t[1], t[2]});
    EXPECT_EQ(item->textures, nullptr) << "no slot texture and no model set";
    EXPECT_EQ(item->object.rootMatrix, &item->world[0]);
  }
  std::sort(placed.begin(), placed.end());
  // Each body's centre, offset by the slot's position.
  EXPECT_EQ(placed, (std::vector<std::vector<float>>{{0, 20, 3000}, {10, 0, 3000}}));

  // The slot's texture context, else the active model set's.
  int fakeTextures = 0;
  auto* textures = reinterpret_cast<hxgl::CDX9TexContext*>(&fakeTextures);
  StageModelSet modelSet;
  modelSet.textureContext = textures;
  InstallPreviewStageModelSet(&modelSet);
  ASSERT_TRUE(SubmitStageObjectSet(0, &set_)) << "the pass over every object draws them too";
  EXPECT_EQ(near.OpaqueWindow(), 4u);  // objects 0 and 3, then the two bones
  for (uint32_t n = 0; n < near.OpaqueWindow(); ++n) {
    const StageDrawItem* item = TimedItemOf(near, n);
    if (item->draw == &draws_[0] && item->world[0].m[3][2] == 3000.0f) {
      EXPECT_EQ(item->textures, textures);
    }
  }
  modelSet.textureContext = nullptr;
  InstallPreviewStageModelSet(nullptr);
  set_.timedSlots = nullptr;
}

TEST_F(StageObjectSubmitTest, TimedObjectsCountAgainstTheFramesItems) {
  StageTimedBodies bodies;
  StageTimedObjectSlots slots;
  InitTimedObjectSlots(&slots);
  for (int32_t k = 0; k < 2; ++k) {
    slots.slots[k].handle = static_cast<uint32_t>(k);
    slots.slots[k].position = {0, 0, 3000, 1};
    slots.slots[k].radius = 100.0f;
    slots.slots[k].bones[0] = {bodies.Sphere(0, 0, 0), &draws_[0]};
    slots.slots[k].boneCount = 1;
  }
  set_.timedSlots = &slots;
  ASSERT_TRUE(SubmitStageObjectsForView(0, &set_));
  EXPECT_EQ(lists_->frameItems, 4u);  // two objects, two bones
  lists_->frameItems = kStageDrawItemLimit - 1;
  lists_->visible[1].head = -1;
  ASSERT_TRUE(OpenStageObjectDrawLists(&set_, 1));
  EXPECT_EQ(SubmitTimedSlotObjects(&set_, 1), 1);
  EXPECT_EQ(SubmitTimedSlotObjects(&set_, 1), 0);
  CloseStageObjectDrawLists(&set_, 1);
  // A count beyond the record is read as its eight bones (slot 0's first
  // alone has a body); the frame has room again so that the bones are read.
  slots.slots[0].boneCount = 1000;
  lists_->frameItems = 0;
  ASSERT_TRUE(OpenStageObjectDrawLists(&set_, 1));
  EXPECT_EQ(SubmitTimedSlotObjects(&set_, 1), 2);
  CloseStageObjectDrawLists(&set_, 1);
  EXPECT_EQ(SubmitTimedSlotObjects(&set_, 0), 0) << "the lists are closed";
  EXPECT_EQ(SubmitTimedSlotObjects(&set_, 2), 0);
  EXPECT_EQ(SubmitTimedSlotObjects(nullptr, 0), 0);
  EXPECT_FALSE(SubmitTimedSlotBone(&set_, 0, nullptr, nullptr, nullptr, 0.0f));
  set_.timedSlots = nullptr;
  EXPECT_EQ(SubmitTimedSlotObjects(&set_, 0), 0);
}

// ---------------------------------------------------------- the per-view classes

// One part of class 5 (drawing distance 20000) in front of view 0's
// camera, its local box 160 across the diagonal: half of that, 80, is its
// reach for the distance, frustum and occluder tests. View 1 has no
// camera. The renderer's answer and the
// game-mode flags are the test's.
struct ClassFakes {
  uint32_t modeFlags = 0;
  bool seen = true;
  std::vector<std::pair<int32_t, int32_t>> asked;  // (view, object index)
};
ClassFakes g_class;
hxgl::CCamera g_classCamera;

class StageObjectClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_class = ClassFakes{};
    g_classCamera.Setup({0, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 0}, 0.0f, 1.0f, 1.0f, 200000.0f, 1.0f, 0.0f);
    services_->viewCamera = [](int32_t view) -> const hxgl::S_CAMERA* {
      return view == 0 ? &g_classCamera.params : nullptr;
    };
    services_->gameModeFlags = [] { return g_class.modeFlags; };
    services_->objectSeenInView = [](int32_t view, int32_t object) {
      g_class.asked.emplace_back(view, object);
      return g_class.seen;
    };
    set_.distances[0] = 0.0f;
    set_.distances[5] = 20000.0f;
    group_.id = 0x30007;
    part_.owner = &group_;
    part_.centre = {0, 0, 1000, 1};
    part_.radius = 160.0f;
    definition_.lodClass = 5;
    part_.definition = &definition_;
    part_.draw = &draw_;
  }

  ScopedServices<&GetStageServices, &InstallStageServices> services_;
  StageObjectSet set_;
  StageObjectGroup group_;
  StageObjectEntry part_;
  StagePartDefinition definition_;
  StagePartDraw draw_;
};

TEST_F(StageObjectClassTest, APartIsClassedByDistanceFrustumAndTheRenderersAnswer) {
  struct Case {
    const char* name;
    int8_t lodClass;
    float z, distance, margin;
    uint32_t modeFlags;
    bool seen;
    uint8_t want;
  };
  const Case cases[] = {
      {"near and seen", 5, 1000, 1000, 0, 0, true, 0},
      {"at its distance plus half its diagonal", 5, 1000, 20080, 0, 0, true, 0},
      {"beyond it", 5, 1000, 20081, 0, 0, true, kStagePartViewSkipped},
      {"the margin reaches it", 5, 1000, 20100, 50, 0, true, 0},
      {"a distance that is no number", 5, 1000, std::nanf(""), 0, 0, true, kStagePartViewSkipped},
      {"a margin that is no number", 5, 1000, 1000, std::nanf(""), 0, true, kStagePartViewSkipped},
      {"class 9 at any distance", 9, 1000, 1e9f, 0, 0, true, 0},
      {"class 9 even unseen and behind", 9, -1000, 1000, 0, 0, false, 0},
      {"a negative class reads class 0", -3, 1000, 100, 0, 0, true, kStagePartViewSkipped},
      {"behind the camera", 5, -1000, 1000, 0, 0, true, kStagePartViewFadedA},
      {"unseen by the renderer", 5, 1000, 1000, 0, 0, false, kStagePartViewFadedA},
      {"the model display shows it", 5, -1000, 1e9f, 0, 0x1000 | 0x20, false, 0},
      {"the model display, second flag", 5, 1000, 1e9f, 0, 0x1000 | 0x40, true, 0},
      {"0x1000 alone is no model display", 5, 1000, 1e9f, 0, 0x1000, true, kStagePartViewSkipped},
      {"0x60 alone is no model display", 5, 1000, 1e9f, 0, 0x60, true, kStagePartViewSkipped},
  };
  for (const Case& c : cases) {
    g_class.modeFlags = c.modeFlags;
    g_class.seen = c.seen;
    definition_.lodClass = c.lodClass;
    part_.centre.z = c.z;
    draw_.viewState[0] = 77;
    draw_.viewState[1] = 66;
    EXPECT_EQ(ClassifyObjectVisibility(&set_, &part_, 0, c.distance, c.margin), c.want) << c.name;
    EXPECT_EQ(draw_.viewState[0], c.want) << c.name << ": the class is the view's state";
    EXPECT_EQ(draw_.viewState[1], 66) << c.name << ": the other view keeps its state";
  }
  // The renderer is asked about the object by its 16-bit index in view 0.
  ASSERT_FALSE(g_class.asked.empty());
  for (const auto& [view, object] : g_class.asked) {
    EXPECT_EQ(view, 0);
    EXPECT_EQ(object, 7);
  }
}

// A view without a camera sees nothing; a part without a set has no
// drawing distance; a part without an owner cannot be asked about and is
// drawn once the stage's own tests pass; a part without a draw state is
// classed but stores nothing; a null part or another view is class 0 and
// touches no state.
TEST_F(StageObjectClassTest, MissingCamerasSetsOwnersAndBadViewsGiveClearClasses) {
  EXPECT_EQ(ClassifyObjectVisibility(&set_, &part_, 1, 1000, 0), kStagePartViewFadedA);
  EXPECT_EQ(draw_.viewState[1], kStagePartViewFadedA);
  EXPECT_EQ(ClassifyObjectVisibility(nullptr, &part_, 0, 0, 0), kStagePartViewSkipped);
  part_.owner = nullptr;
  g_class.seen = false;
  EXPECT_EQ(ClassifyObjectVisibility(&set_, &part_, 0, 1000, 0), 0);
  EXPECT_TRUE(g_class.asked.empty());
  part_.draw = nullptr;
  EXPECT_EQ(ClassifyObjectVisibility(&set_, &part_, 0, 1e9f, 0), kStagePartViewSkipped);
  part_.draw = &draw_;
  draw_.viewState[0] = draw_.viewState[1] = 55;
  for (int32_t view : {-1, 2, 1000}) EXPECT_EQ(ClassifyObjectVisibility(&set_, &part_, view, 1e9f, 0), 0) << view;
  EXPECT_EQ(ClassifyObjectVisibility(&set_, nullptr, 0, 1e9f, 0), 0);
  EXPECT_EQ(draw_.viewState[0], 55);
  EXPECT_EQ(draw_.viewState[1], 55);
}

// A wall of side 2000 at z = 500 between the camera and the part hides it
// from view 0 (its occluder); without the wall, or with the part before
// it, the part is drawn.
TEST_F(StageObjectClassTest, ThePartBehindTheViewsOccluderIsHidden) {
  TestAllocator allocator;
  hxgl::COccluder* occluder = hxgl::COccluder::Create(&allocator);
  ASSERT_NE(occluder, nullptr);
  const std::vector<uint8_t> file = datawriters::BuildOccluderFile(
      {{{{-1000, -1000, 500}, {1000, -1000, 500}, {1000, 1000, 500}, {-1000, 1000, 500}}}});
  hxgl::CByteArrayInputStream stream;
  stream.Open(file.data(), static_cast<uint32_t>(file.size()));
  ASSERT_EQ(hxgl::COccluder::Load(&stream, occluder), 0);
  hxgl::COccluder::Update(occluder, &g_classCamera.params);
  StageOccluderPair pair;
  pair.occluders[0] = occluder;
  StageLayout layout;
  layout.occluders = &pair;
  InstallPreviewStageLayout(&layout);

  EXPECT_EQ(ClassifyObjectVisibility(&set_, &part_, 0, 1000, 0), kStagePartViewFadedB);
  EXPECT_EQ(draw_.viewState[0], kStagePartViewFadedB);
  EXPECT_TRUE(g_class.asked.empty()) << "a hidden part is not asked about";
  part_.centre.z = 200;
  EXPECT_EQ(ClassifyObjectVisibility(&set_, &part_, 0, 200, 0), 0);

  InstallPreviewStageLayout(nullptr);
  layout.occluders = nullptr;
  part_.centre.z = 1000;
  EXPECT_EQ(ClassifyObjectVisibility(&set_, &part_, 0, 1000, 0), 0);
  occluder->Release();
}

}  // namespace
