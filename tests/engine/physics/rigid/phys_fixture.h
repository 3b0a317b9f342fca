#pragma once
// A collision system and world over one allocator and a physics scene over
// another (the same allocator serves as the scene's, the solver's and the
// array allocator, as in the game). Entities are spheres; every object a
// test makes is released at the end, after the scene.

#include <gtest/gtest.h>

#include <vector>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_system.h"
#include "engine/collision/collision_world.h"
#include "engine/physics/rigid/phys_scene.h"
#include "tests/engine/physics/rigid/phys_scene_builder.h"
#include "tests/support/test_allocator.h"

class PhysFixture : public testing::Test {
 protected:
  void SetUp() override {
    system_ = hxgl::CCollisionSystem::Acquire(&collisionAllocator_, nullptr);
    ASSERT_NE(system_, nullptr);
    world_ = hxgl::S_CE_WORLD::Create(system_, nullptr);
    ASSERT_NE(world_, nullptr);
  }
  void TearDown() override {
    if (scene_ != nullptr) {
      EXPECT_EQ(scene_->Release(), 0);
    }
    for (hxgl::S_CE_OBJECT* object : objects_) object->Release();
    if (world_ != nullptr) world_->Release();
    if (system_ != nullptr) system_->Release();
    EXPECT_EQ(physAllocator_.LiveBlocks(), 0);
    EXPECT_EQ(physAllocator_.BadFrees(), 0);
    hxgl::SetPhysArrayAllocator(nullptr);
  }

  hxgl::CPhysScene* CreateScene() {
    const hxgl::S_PHYS_SCENE_DESC settings = {0, -2, 4};
    return hxgl::CreatePhysScene(&physAllocator_, &physAllocator_, &physAllocator_, world_, &settings);
  }
  void MakeScene() {
    scene_ = CreateScene();
    ASSERT_NE(scene_, nullptr);
  }

  // A sphere the test keeps a reference on, beside the one it hands over.
  hxgl::S_CE_OBJECT* Sphere(float radius = 1.0f) {
    const hxgl::S_CE_SPHERE data = {{0.0f, 0.0f, 0.0f, 0.0f}, radius};
    hxgl::S_CE_OBJECT* object = system_->CreateSphere(&data);
    if (object != nullptr) {
      object->AddRef();
      objects_.push_back(object);
    }
    return object;
  }
  static hxgl::S_PHYS_ENTITY_DESC Desc(hxgl::S_CE_OBJECT* object, bool isStatic, float x = 0.0f,
                                       float y = 0.0f, float z = 0.0f) {
    return physbuild::PlacedDesc(object, isStatic, {x, y, z, 1.0f});
  }
  hxgl::CPhysEntity* Add(bool isStatic, float x = 0.0f, float y = 0.0f, float z = 0.0f) {
    const hxgl::S_PHYS_ENTITY_DESC desc = Desc(Sphere(), isStatic, x, y, z);
    return scene_->AddEntity(&desc);
  }

  TestAllocator collisionAllocator_;
  TestAllocator physAllocator_;
  hxgl::CCollisionSystem* system_ = nullptr;
  hxgl::S_CE_WORLD* world_ = nullptr;
  hxgl::CPhysScene* scene_ = nullptr;
  std::vector<hxgl::S_CE_OBJECT*> objects_;
};
