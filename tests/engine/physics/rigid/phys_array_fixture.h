#pragma once
// Installs a counting test allocator as the physics array allocator for
// the containers' tests.

#include <gtest/gtest.h>

#include "engine/physics/rigid/phys_array.h"
#include "tests/support/test_allocator.h"

class PhysArrayFixture : public testing::Test {
 protected:
  void SetUp() override { hxgl::SetPhysArrayAllocator(&allocator_); }
  void TearDown() override {
    hxgl::SetPhysArrayAllocator(nullptr);
    EXPECT_EQ(allocator_.BadFrees(), 0);
  }
  TestAllocator allocator_;
};
