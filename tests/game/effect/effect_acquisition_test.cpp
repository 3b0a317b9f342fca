// Binding effect objects to the resources of their id's group, and the two
// ways of getting an object to play: the single object of a single-instance
// effect, revived while its pack still holds its data, or a fresh one.

#include <gtest/gtest.h>

#include "engine/effect/effect_container.h"
#include "engine/effect/effect_object.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_id_groups.h"
#include "game/effect/effect_play.h"
#include "game/effect/normal_effect_object.h"
#include "tests/game/effect/effect_scene_fixture.h"
#include "tests/game/effect/fixed_node.h"

namespace Effect {
namespace {

class EffectAcquisitionTest : public EffectSceneTest {
 protected:
  void SetUp() override {
    EffectSceneTest::SetUp();
    root_->BeginScene();
  }
  int ChainLength(int32_t id) const {
    int n = 0;
    for (CNormalEffectObject* o = root_->chainHeads[id]; o != nullptr; o = o->nextInChain) ++n;
    return n;
  }
};

// Every group of the id ranges names its own texture context and mesh.
TEST_F(EffectAcquisitionTest, EachIdGroupChoosesItsTexturesAndMesh) {
  SEffectResources& r = root_->resources;
  // Stand-ins that are only compared, put back before anything is released.
  auto tex = [](uintptr_t n) { return reinterpret_cast<hxgl::CDX9TexContext*>(n * 16); };
  auto mesh = [](uintptr_t n) { return reinterpret_cast<hxgl::CEffectMeshContainer*>(n * 16); };
  hxgl::CDX9TexContext* savedMain = r.MainTextureList;
  r.MainTextureList = tex(1);
  r.EventTextures = tex(2);
  for (uint32_t i = 0; i < kGroupTextureListCount; ++i) {
    r.GroupTextureLists[i] = tex(10 + i);
    r.GroupEffectMesh[i] = mesh(10 + i);
  }
  for (uint32_t i = 0; i < kScreenTextureListCount; ++i) r.ScreenTextureLists[i] = tex(20 + i);
  r.ResidenceTextureList = tex(3);
  r.CommonEffectMesh = mesh(1);
  r.EventEffectMesh = mesh(2);
  struct Case {
    int32_t id;
    hxgl::CDX9TexContext* textures;
    hxgl::CEffectMeshContainer* mesh;
  };
  const Case cases[] = {
      {0, tex(1), mesh(1)},      {1933, tex(1), mesh(1)},   {1934, tex(20), mesh(1)}, {1939, tex(21), mesh(1)},
      {1963, tex(25), mesh(1)},  {1964, tex(2), mesh(2)},   {2003, tex(2), mesh(2)},  {2004, tex(10), mesh(10)},
      {2014, tex(11), mesh(11)}, {2043, tex(13), mesh(13)}, {2044, tex(1), mesh(1)},  {2645, tex(3), mesh(1)},
      {2650, tex(3), mesh(1)},   {2651, tex(26), mesh(1)},  {2680, tex(31), mesh(1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(root_->TextureContextOf(c.id), c.textures) << c.id;
    EXPECT_EQ(root_->MeshContainerOf(c.id), c.mesh) << c.id;
  }
  r.MainTextureList = savedMain;
  r.EventTextures = nullptr;
  for (uint32_t i = 0; i < kGroupTextureListCount; ++i) {
    r.GroupTextureLists[i] = nullptr;
    r.GroupEffectMesh[i] = nullptr;
  }
  for (hxgl::CDX9TexContext*& list : r.ScreenTextureLists) list = nullptr;
  r.ResidenceTextureList = nullptr;
  r.CommonEffectMesh = nullptr;
  r.EventEffectMesh = nullptr;
}

TEST_F(EffectAcquisitionTest, BindingBuildsAStoppedEngineObjectWithTheGroupsTextures) {
  hxgl::CDX9TexContext* residence = hxgl::CDX9TexContext::Create(&allocator_, 4);
  ASSERT_NE(residence, nullptr);
  root_->resources.ResidenceTextureList = residence;
  for (int32_t id : {2645, 2010, 2646}) LoadAs(id);

  CNormalEffectObject* object = root_->CreateEffectObject(2645);
  ASSERT_NE(object, nullptr);
  ASSERT_NE(object->engineObject, nullptr);
  EXPECT_EQ(object->engineObject->GetTexContext(), residence);
  EXPECT_EQ(object->channel, root_->channels[1]);
  EXPECT_FALSE(object->IsReleased());
  for (uint32_t g = 0; g < object->engineObject->GetGroupCount(); ++g) {
    EXPECT_EQ(object->engineObject->GetGroup(g)->stateFlags & hxgl::kEffectGroupPlaying, 0u) << g;
  }
  EXPECT_EQ(root_->CreateEffectObject(2646)->channel, root_->channels[0]);
  // The group lists are loaded by nothing: no textures and no mesh.
  CNormalEffectObject* group = root_->CreateEffectObject(2010);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->engineObject, nullptr);
  EXPECT_EQ(group->engineObject->GetTexContext(), nullptr);

  // No effect data, or an id past the range: no binding, the block kept.
  const uint32_t used = root_->blocks.GetUsedBlocks();
  CNormalEffectObject loose;
  EXPECT_FALSE(root_->BindEffectResources(&loose, 2647));
  EXPECT_FALSE(root_->BindEffectResources(&loose, kEffectIdCount));
  EXPECT_EQ(root_->blocks.GetUsedBlocks(), used);
  root_->DestroyEffectsOfId(2645);
  root_->resources.ResidenceTextureList = nullptr;
  residence->DropRef();
}

TEST_F(EffectAcquisitionTest, ASingleInstanceEffectPlaysItsOneObjectAgain) {
  SetSingleInstance(40);
  const hxgl::S_MATRIX44 m = TranslationOf(hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f});
  ASSERT_TRUE(PlayEffectAt(40, m));
  CNormalEffectObject* first = root_->chainHeads[40];
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsActive());
  StopEffectObject(first, false);
  EXPECT_FALSE(first->IsActive());
  EXPECT_TRUE(PlayEffectAt(40, m));
  EXPECT_EQ(root_->chainHeads[40], first);
  EXPECT_TRUE(first->IsActive());
  EXPECT_EQ(ChainLength(40), 1);
  // It cannot be made twice, and an effect that may run many times is not
  // acquired.
  EXPECT_EQ(CreateAndPlayAt(40, m, 1.0f), nullptr);
  EXPECT_FALSE(PlayEffectAt(41, m));
  EXPECT_EQ(root_->chainHeads[41], nullptr);
  EXPECT_FALSE(PlayEffectAt(kEffectIdCount, m));
}

TEST_F(EffectAcquisitionTest, TheEventSetAndTheLateStagePackIdsPlayEitherWay) {
  LoadAs(1980);
  LoadAs(1850);
  SetSingleInstance(1980);
  const hxgl::S_MATRIX44 m = TranslationOf(hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f});
  const uint32_t* a = CreateAndPlayAt(1980, m, 1.0f);
  const uint32_t* b = CreateAndPlayAt(1980, m, 1.0f);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(FindEffectObject(*a), FindEffectObject(*b));
  EXPECT_EQ(*b, MakeEffectHandle(1980, 1));
  EXPECT_TRUE(root_->AcquireAndStart(1980, m, 1, 0));
  EXPECT_EQ(ChainLength(1980), 2);
  // 1850's attribute byte says "many", yet its single object is acquired.
  EXPECT_TRUE(root_->AcquireAndRestart(1850, 3));
  EXPECT_TRUE(root_->AcquireAndRestart(1850, 3));
  EXPECT_EQ(ChainLength(1850), 1);
  EXPECT_TRUE(root_->chainHeads[1850]->IsActive());
}

// A released single object waiting for destruction comes back only while
// its pack still owns its id.
TEST_F(EffectAcquisitionTest, AReleasedObjectIsRevivedOnlyWhileItsPackOwnsIt) {
  struct Case {
    int32_t id;
    bool owned;
  };
  const int32_t actorId = 600;
  const int32_t sharedId = 100;
  const int32_t otherId = 1500;
  for (int32_t id : {actorId, sharedId, otherId}) {
    LoadAs(id);
    SetSingleInstance(id);
  }
  for (const Case c : {Case{actorId, true}, Case{actorId, false}, Case{sharedId, true}, Case{sharedId, false},
                       Case{otherId, false}}) {
    const int16_t owner = c.owned ? 3 : kNoOwner;
    root_->packs.ActorOwner[ActorGroupIndex(actorId)] = owner;
    root_->packs.ActorPackClass[ActorGroupIndex(actorId)] = owner;
    root_->packs.SharedOwner[SharedGroupIndex(sharedId)] = owner;
    CNormalEffectObject* object = root_->AcquireEffectObject(c.id);
    ASSERT_NE(object, nullptr) << c.id;
    object->Release();
    // Ids outside both pack groups are always revived.
    const bool revived = c.owned || c.id == otherId;
    EXPECT_EQ(root_->AcquireEffectObject(c.id), revived ? object : nullptr) << c.id << " " << c.owned;
    EXPECT_EQ(object->IsReleased(), !revived) << c.id;
    root_->DestroyEffectsOfId(c.id);
  }
  // An actor pack without its class counts as gone.
  root_->packs.ActorOwner[ActorGroupIndex(actorId)] = 3;
  root_->packs.ActorPackClass[ActorGroupIndex(actorId)] = kNoOwner;
  root_->AcquireEffectObject(actorId)->Release();
  EXPECT_EQ(root_->AcquireEffectObject(actorId), nullptr);
}

TEST_F(EffectAcquisitionTest, TheCreatingFormsStartTheirObjectAndAnswerItsHandleReference) {
  FixedNode model;
  const hxgl::S_VECTOR4 p{5.0f, 6.0f, 7.0f, 1.0f};
  LoadAs(48);
  const uint32_t* placed = CreateAndPlayAtPosition(40, p, 2.0f);
  ASSERT_NE(placed, nullptr);
  CNormalEffectObject* object = FindEffectObject(*placed);
  ASSERT_NE(object, nullptr);
  EXPECT_FLOAT_EQ(object->world.m[3][0], 5.0f);
  EXPECT_FLOAT_EQ(object->world.m[3][2], 7.0f);
  EXPECT_TRUE(object->IsActive());

  const uint32_t* restarted = CreateAndRestartMode(1, 41);
  ASSERT_NE(restarted, nullptr);
  EXPECT_EQ(FindEffectObject(*restarted)->viewMask, 4);
  EXPECT_EQ(FindEffectObject(*CreateAndRestartMode(0, 41))->viewMask, 2);
  EXPECT_EQ(CreateAndRestartMode(0, kEffectIdCount), nullptr);

  EXPECT_EQ(CreateAttachedEffect48(3, nullptr, &p, 1.0f), nullptr);
  const uint32_t* attached = CreateAttachedEffect48(3, &model, nullptr, 1.0f);
  ASSERT_NE(attached, nullptr);
  CNormalEffectObject* follower = FindEffectObject(*attached);
  EXPECT_EQ(follower->attachment, &model);
  EXPECT_EQ(follower->nodeIndex, 3);
  // The reference reads "none" once the object is gone.
  root_->DestroyEffectByHandle(*placed);
  EXPECT_EQ(*placed, kNoEffectHandle);
}

}  // namespace
}  // namespace Effect
