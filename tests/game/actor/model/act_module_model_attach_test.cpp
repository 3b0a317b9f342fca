// What the concrete model modules answer another module and the head
// queries: their cloth made to collide with another module's draw object
// in the group that module's kind names (which objects take part differs
// by class), the head height of the body type, the parts models' empty
// shadow and collision answers, and the designer's reload word.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/physics/cloth/cloth_set.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/character_object.h"
#include "game/actor/model/act_module_model.h"
#include "game/actor/model/act_module_model_edit.h"
#include "game/actor/model/act_module_model_parts.h"
#include "tests/engine/physics/cloth/cloth_test_support.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace model_attach_test {

// The attachment groups of the test model, one item each, told apart by
// the node of their item: the group of kind k hangs on node 10 + k.
constexpr uint32_t kGroupKinds[] = {2, 3, 4, 5};
int32_t NodeOfGroup(int32_t group) { return 10 + group; }

// One cloth object on a model object: its cloth set holds a single cloth
// that has every group of the model data selected.
struct ObjectCloth {
  hxgl::ClothSet set{};
  hxgl::CClothObject* cloths[1] = {};
  cloth_test::TestClothKind* cloth = nullptr;
};

class ModelClothTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = cloth_test::LoadClothModel(spec_, &allocator_);
    ASSERT_NE(data_, nullptr);
    for (uint32_t kind : kGroupKinds) table_.AddGroup(kind, {{0, NodeOfGroup(static_cast<int32_t>(kind))}});
    table_.HangOn(data_);
  }
  void TearDown() override {
    for (size_t i = 0; i < objects_.size(); ++i) {
      objects_[i]->cloth = nullptr;
      if (cloths_[i].cloth != nullptr) cloths_[i].cloth->Release();
    }
    data_->clothAttachmentGroups = nullptr;
    data_->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  // Gives `object` a cloth; at most kMaxCloths of them.
  void GiveCloth(CActMainModelObject* object) {
    ASSERT_LT(objects_.size(), kMaxCloths);
    ObjectCloth& c = cloths_[objects_.size()];
    c.set.allocator = &allocator_;
    c.cloth = cloth_test::TestClothKind::Create(&c.set, data_, &owner_, 1);
    ASSERT_NE(c.cloth, nullptr);
    // The cloth keeps the pointer to its selection.
    static constexpr uint32_t kSelected[] = {0, 1, 2, 3};
    c.cloth->SelectAttachmentGroups(4, kSelected);
    c.cloths[0] = c.cloth;
    c.set.cloths = c.cloths;
    c.set.clothCount = 1;
    object->cloth = &c.set;
    objects_.push_back(object);
  }
  // The group `object`'s cloth collides in with `other` (-1 none, -2 when
  // it collides in more than one or with another provider).
  int32_t CollisionGroupOf(const CActMainModelObject* object, const CActMainModelObject* other) const {
    for (size_t i = 0; i < objects_.size(); ++i) {
      if (objects_[i] != object) continue;
      const hxgl::CClothBaseObject* cloth = cloths_[i].cloth;
      if (cloth->GetAttachmentCount() == 0) return -1;
      const hxgl::ClothAttachment& a = cloth->GetAttachments()[0];
      if (cloth->GetAttachmentCount() > 1 || a.provider != other) return -2;
      return a.item->node - 10;
    }
    return -1;
  }
  void ClearCollisions() {
    for (size_t i = 0; i < objects_.size(); ++i) cloths_[i].cloth->ClearAttachments();
  }

  static constexpr size_t kMaxCloths = 4;
  cloth_test::ClothModelSpec spec_;
  cloth_test::AttachmentTable table_;
  TestAllocator allocator_;
  hxgl::CModelData* data_ = nullptr;
  cloth_test::FakeModelAttachment owner_;
  ObjectCloth cloths_[kMaxCloths];
  std::vector<CActMainModelObject*> objects_;
};

// The other module's kind names the group: shots 107..113 group 2, 115
// group 4, 119 group 5; 114 group 3 only for a parts model; the rest none.
TEST_F(ModelClothTest, TheOtherModulesKindNamesTheCollisionGroup) {
  CActMainModelObject main, second, body, extra, otherObject;
  CActModuleModel single;
  single.mainObject = &main;
  single.secondObject = &second;
  CActModuleModelParts parts;
  parts.partSlots[0] = &body;
  parts.extraObject = &extra;
  GiveCloth(&main);
  GiveCloth(&second);
  GiveCloth(&body);
  GiveCloth(&extra);
  CActModuleModel other;
  other.mainObject = &otherObject;

  struct Case {
    int32_t kind;
    int32_t singleGroup;
    int32_t partsGroup;
  };
  const Case cases[] = {{107, 2, 2}, {113, 2, 2}, {114, -1, 3}, {115, 4, 4}, {116, -1, -1},
                        {118, -1, -1}, {119, 5, 5}, {106, -1, -1}, {120, -1, -1}, {-1, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ClearCollisions();
    single.AttachTo(&other, c.kind);
    parts.AttachTo(&other, c.kind);
    EXPECT_EQ(CollisionGroupOf(&main, &otherObject), c.singleGroup);
    EXPECT_EQ(CollisionGroupOf(&second, &otherObject), c.singleGroup) << "the second object too";
    EXPECT_EQ(CollisionGroupOf(&body, &otherObject), c.partsGroup);
    EXPECT_EQ(CollisionGroupOf(&extra, &otherObject), c.partsGroup) << "the extra object too";
  }

  // Bound once, bound for good: the same call again adds nothing.
  ClearCollisions();
  single.AttachTo(&other, 115);
  single.AttachTo(&other, 115);
  EXPECT_EQ(CollisionGroupOf(&main, &otherObject), 4);

  // Nothing to collide with: no module, or one without a draw object.
  ClearCollisions();
  single.AttachTo(nullptr, 107);
  CActModuleModel empty;
  single.AttachTo(&empty, 107);
  EXPECT_EQ(CollisionGroupOf(&main, &otherObject), -1);
  single.mainObject = nullptr;
  single.secondObject = nullptr;
  parts.partSlots[0] = nullptr;
  parts.extraObject = nullptr;
  other.mainObject = nullptr;
}

// The designer's model takes its 14 parts into the collision but leaves
// the extra object's cloth alone; objects without cloth are passed over.
TEST_F(ModelClothTest, TheDesignerModelCollidesWithItsPartsOnly) {
  CActMainModelObject body, lastPart, plainPart, extra, otherObject;
  CActModuleModelEdit edit;
  edit.partSlots[0] = &body;
  edit.partSlots[5] = &plainPart;
  edit.partSlots[kModelPartCount - 1] = &lastPart;
  edit.extraObject = &extra;
  GiveCloth(&body);
  GiveCloth(&lastPart);
  GiveCloth(&extra);
  CActModuleModel other;
  other.mainObject = &otherObject;
  edit.AttachTo(&other, 114);
  EXPECT_EQ(CollisionGroupOf(&body, &otherObject), 3);
  EXPECT_EQ(CollisionGroupOf(&lastPart, &otherObject), 3);
  EXPECT_EQ(CollisionGroupOf(&extra, &otherObject), -1);
  for (CActModelObjectBase*& part : edit.partSlots) part = nullptr;
  edit.extraObject = nullptr;
  other.mainObject = nullptr;
}

// ------------------------------------------------------- head and queries

class BodyStatus : public CActModuleStatusBase {
 public:
  int32_t GetModelId() override { return body; }
  int32_t body = 5;
};

bool BodyRowOfFive(int32_t model, ActorBodyRow* out) {
  if (model != 5) return false;
  out->headHeight = 12.5f;
  return true;
}

TEST(ModelHeadHeight, TheBodyTypesRowGivesTheHeadHeightOffset) {
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  services->modelBodyRow = BodyRowOfFive;
  BodyStatus status;
  CActModuleModel single;
  CActModuleModelParts parts;
  CActModuleModelEdit edit;
  CActModuleModelBase* modules[] = {&single, &parts, &edit};
  for (CActModuleModelBase* module : modules) {
    EXPECT_EQ(module->GetHeadHeightOffset(), 0.0f) << "no status";
    module->status = &status;
    status.body = 5;
    EXPECT_EQ(module->GetHeadHeightOffset(), 12.5f);
    status.body = 6;
    EXPECT_EQ(module->GetHeadHeightOffset(), 0.0f) << "a body without a row";
    module->status = nullptr;
  }
}

// A parts model has no single object for the shadow and collision queries,
// and none for the outline; the single model answers its main object.
TEST(ModelQueries, APartsModelAnswersNoShadowCollisionOrOutlineObject) {
  CActMainModelObject body, main;
  CActModuleModelParts parts;
  parts.partSlots[0] = &body;
  EXPECT_EQ(parts.GetShadowModelObject(0), nullptr);
  EXPECT_EQ(parts.GetCollisionModelObject(), nullptr);
  EXPECT_EQ(parts.GetOutlineModelObject(), nullptr);
  EXPECT_EQ(parts.GetDrawModelObject(), &body);
  CActModuleModel single;
  single.mainObject = &main;
  EXPECT_EQ(single.GetShadowModelObject(0), &main);
  EXPECT_EQ(single.GetCollisionModelObject(), &main);
  EXPECT_EQ(single.GetOutlineModelObject(), &main);
  parts.partSlots[0] = nullptr;
  single.mainObject = nullptr;
}

// ------------------------------------------------------------ reload word

class LoggedEdit : public CActModuleModelEdit {
 public:
  void ReleaseModelObjects() override {
    log.push_back("release " + std::to_string(reloadWord));
    flags &= ~kModelLoaded;
  }
  std::vector<std::string> log;
};

class ReloadingCharacter : public CharacterObject {
 public:
  hxgl::S_VECTOR4 ViewTint(int32_t) override { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  void WriteDirtParams(hxgl::S_VECTOR4*) override {}
  void WriteRimParams(hxgl::S_VECTOR4*, float*, float*) override {}
  bool AllowsShade() override { return false; }
  void WriteShadeParams(hxgl::S_VECTOR4*) override {}
  bool AllowsLinkedShade() override { return false; }
  void WriteLinkedShadeParams(hxgl::S_VECTOR4*) override {}
  void Reload() override { model->log.push_back("reload " + std::to_string(model->reloadWord)); }
  float TurnLimit() override { return 0.0f; }
  LoggedEdit* model = nullptr;
};

TEST(ModelEditReload, TheReloadWordIsClearedWhileTheDesignerModelReloads) {
  LoggedEdit edit;
  ReloadingCharacter character;
  character.model = &edit;
  CActModuleStatusBase status;
  status.characterObject = &character;
  edit.status = &status;
  edit.ReloadNow();
  EXPECT_TRUE(edit.log.empty()) << "nothing loaded, nothing reloaded";
  EXPECT_EQ(edit.reloadWord, 0);
  edit.flags = kModelLoaded;
  edit.ReloadNow();
  EXPECT_EQ(edit.log, (std::vector<std::string>{"release 0", "reload 0"}));
  EXPECT_EQ(edit.reloadWord, 1);
  edit.status = nullptr;
}

}  // namespace model_attach_test
