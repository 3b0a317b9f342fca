#pragma once
// A texture-slot table of the test's own over a live graphics device, for
// the suites whose slots hold real textures; the loader's in-flight slot is
// cleared after each case so that no request outlives its table.

#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

class SlotTableDeviceTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ClearTextureSlotTable(&table_);
  }
  void TearDown() override {
    DestroyTextureSlotTable(&table_);
    CollectRetiredSlotTextures(true);
    GetResourceLoaderState().loadingSlot = kNoLoadingSlot;
    GetResourceLoaderState().loadingId.store(-1);
    GfxDeviceTest::TearDown();
  }
  TextureSlotTable table_{};
};
