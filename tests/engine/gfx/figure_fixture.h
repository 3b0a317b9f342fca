#pragma once
// A device whose allocator's used-block count is taken before each figure
// test, so every test can check that it gave back what it took.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/i_memory_allocator.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace hxgl::test {

class FigureTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    blocksBefore_ = device_->GetAllocator()->GetUsedBlockCount();
  }
  int32_t blocksBefore_ = 0;
};

}  // namespace hxgl::test
