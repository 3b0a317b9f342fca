/*
 * Gives each test its own allocator and system, and lists the objects made through the helpers so
 * that TearDown can release them first. The checks on the system's last reference and on the live
 * blocks then make a leak fail the test that caused it.
 */
#pragma once
// A collision system over a TestAllocator for the object and dispatch
// tests; every object a test creates is released before the system.

#include <gtest/gtest.h>

#include <vector>

#include "engine/collision/collision_system.h"
#include "tests/engine/collision/vector_expect.h"
#include "tests/support/test_allocator.h"

class CollisionFixture : public testing::Test {
 protected:
  void SetUp() override {
    system_ = hxgl::CCollisionSystem::Acquire(&allocator_, nullptr);
    ASSERT_NE(system_, nullptr);
  }
  void TearDown() override {
    for (hxgl::S_CE_OBJECT* object : objects_) object->Release();
    if (system_ != nullptr) {
      EXPECT_EQ(system_->Release(), 0);
    }
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }

  // Takes over the caller's reference, so a test must not release a kept object itself. Null is
  // passed back unlisted, which leaves the check to the test.
  hxgl::S_CE_OBJECT* Keep(hxgl::S_CE_OBJECT* object) {
    if (object != nullptr) objects_.push_back(object);
    return object;
  }
  hxgl::S_CE_OBJECT* Sphere(float x, float y, float z, float r) {
    const hxgl::S_CE_SPHERE data = {V(x, y, z), r};
    return Keep(system_->CreateSphere(&data));
  }
  hxgl::S_CE_OBJECT* Cylinder(const hxgl::S_VECTOR4& axis, float h, float r) {
    const hxgl::S_CE_CYLINDER data = {V(0, 0, 0), axis, h, r};
    return Keep(system_->CreateCylinder(&data));
  }
  hxgl::S_CE_OBJECT* Triangle(hxgl::S_VECTOR4 a, hxgl::S_VECTOR4 b, hxgl::S_VECTOR4 c) {
    hxgl::S_PLANE_TRIANGLE data;
    hxgl::TriangleSetWithPlane(&data, &a, &b, &c);
    return Keep(system_->CreateTriangle(&data));
  }

  TestAllocator allocator_;
  hxgl::CCollisionSystem* system_ = nullptr;
  std::vector<hxgl::S_CE_OBJECT*> objects_;
};
