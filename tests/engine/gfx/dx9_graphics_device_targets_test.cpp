// The render-target stack, screen-space mode and the dynamic batch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace hxgl::test {
namespace {

namespace g = pf::gfx;

// Checks the graphics device by driving its public calls and comparing the recorded Direct3D call
// lines with exact expected text. The fixture opens a scene first, so a test starts with one entry
// on the target stack and back_ holding its first colour surface. Target changes are held back
// until something like Clear applies them, so many tests call Clear before emptying the record.
// Tests that push must pop again, and surfaces they made are released after the default targets
// are bound once more. The later tests queue rectangles or lines in screen-space mode and look at
// when and how the batch is drawn.
class TargetStackTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    MakeDevice();
    ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
    back_ = device_->GetDefaultTargets()->Color(0);
  }
  // Stops at depth 1 because the last entry belongs to the scene, and EndScene takes that one off
  // itself.
  void TearDown() override {
    while (device_->GetTargetStackDepth() > 1) device_->PopRenderTargets();
    device_->EndScene();
    GfxDeviceTest::TearDown();
  }
  std::string Id(CDX9Surface* s) { return "#" + std::to_string(s->d3d->Id()); }

  CDX9Surface* back_ = nullptr;
};

TEST_F(TargetStackTest, FiftyOneOneColourEntriesFitAndTheNextPushChangesNothing) {
  // Starts at 1 because BeginScene has already pushed an entry: 50 pushes here make 51.
  for (int i = 1; i < 51; ++i) ASSERT_TRUE(device_->PushColorTargets(1, &back_, false)) << i;
  EXPECT_EQ(device_->GetTargetStackDepth(), 51u);
  // The 51 entries use up the stack's words exactly, so the refusal below is for lack of room.
  EXPECT_EQ(device_->GetTargetStackUsed(), kTargetStackWords);
  S_DX9_GD_TARGET_SET* top = device_->GetTopTargets();
  // Taken after the stack is full, so a refused push that still took a reference would show up as
  // a higher count.
  const int32_t refs = back_->GetRefCount();
  EXPECT_FALSE(device_->PushColorTargets(1, &back_, false));
  EXPECT_EQ(device_->GetTopTargets(), top);
  EXPECT_EQ(back_->GetRefCount(), refs);
  // The pop that answers the failed push leaves the stack alone.
  device_->PopRenderTargets();
  EXPECT_EQ(device_->GetTargetStackDepth(), 51u);
  // With the failed push paid for, this pop reaches the 51st entry and gives back the one
  // reference that entry held on the surface.
  device_->PopRenderTargets();
  EXPECT_EQ(device_->GetTargetStackDepth(), 50u);
  EXPECT_EQ(back_->GetRefCount(), refs - 1);
}

// Over the top entry's depth surface, or colour alone when it has none; a
// refused push has its owed pop paid, so the caller's next pop reaches its
// own entry.
TEST_F(TargetStackTest, PushColorsOverDepthKeepsTheDepthAndPaysARefusedPushsPop) {
  CDX9Surface* depth = device_->GetDefaultTargets()->depth;
  ASSERT_NE(depth, nullptr);
  ASSERT_TRUE(device_->PushColorsOverDepth(1, &back_, false));
  EXPECT_EQ(device_->GetTopTargets()->depth, depth);
  EXPECT_EQ(device_->GetTopTargets()->Color(0), back_);
  // This entry hides the depth surface from the next push, which looks at the top entry and not at
  // the default targets further down.
  ASSERT_TRUE(device_->PushColorTargets(1, &back_, false));  // no depth now
  ASSERT_TRUE(device_->PushColorsOverDepth(1, &back_, false));
  EXPECT_EQ(device_->GetTopTargets()->depth, nullptr);
  // The loop ends on a refused push, and a refused PushColorTargets still owes one pop.
  while (device_->PushColorTargets(1, &back_, false)) {
  }
  device_->PopRenderTargets();  // the test's own owed pop
  const uint32_t full = device_->GetTargetStackDepth();
  EXPECT_FALSE(device_->PushColorsOverDepth(1, &back_, false));
  EXPECT_EQ(device_->GetTargetStackDepth(), full);
  // The depth falls by one here because PushColorsOverDepth left nothing owed; an unpaid refusal
  // would have swallowed this pop and kept the depth at full.
  device_->PopRenderTargets();
  EXPECT_EQ(device_->GetTargetStackDepth(), full - 1);
}

// Each push that settles its refusal leaves no owed pop on a full stack:
// the caller's next pop takes off an entry it pushed itself.
TEST_F(TargetStackTest, SettledPushesOnAFullStackLeaveTheCallersPopsBalanced) {
  CDX9Surface* depth = device_->GetDefaultTargets()->depth;
  // The lambdas capture nothing, so they convert to one plain function pointer type; each row
  // ignores the surface it has no use for.
  const struct {
    const char* name;
    bool (*push)(CDX9GraphicsDevice*, CDX9Surface*, CDX9Surface*);
  } cases[] = {
      {"SetColorTargets", [](CDX9GraphicsDevice* d, CDX9Surface* c, CDX9Surface*) {
         return d->SetColorTargets(1, &c, kClearColorTargets, {});
       }},
      {"SetDepthTarget", [](CDX9GraphicsDevice* d, CDX9Surface*, CDX9Surface* z) {
         return d->SetDepthTarget(z, kClearDepth, 1.0f, 0);
       }},
      {"SetRenderTargets", [](CDX9GraphicsDevice* d, CDX9Surface* c, CDX9Surface* z) {
         return d->SetRenderTargets(&c, z, 1, kClearColorTargets | kClearDepth, {}, 1.0f, 0);
       }},
      {"PushColorsOverDepth", [](CDX9GraphicsDevice* d, CDX9Surface* c, CDX9Surface*) {
         return d->PushColorsOverDepth(1, &c, true);
       }},
      {"SettleRefusedPush", [](CDX9GraphicsDevice* d, CDX9Surface* c, CDX9Surface*) {
         // Here the settling is a separate step: it is handed the result of a plain push and
         // passes the refusal on as its own return value.
         return d->SettleRefusedPush(d->PushColorTargets(1, &c, true));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The depth to unwind to at the end of the row, so that the next row fills the stack from the
    // same starting point.
    const uint32_t base = device_->GetTargetStackDepth();
    while (device_->PushColorTargets(1, &back_, false)) {
    }
    device_->PopRenderTargets();  // the test's own owed pop
    const uint32_t full = device_->GetTargetStackDepth();
    capture_.ClearCalls();
    EXPECT_FALSE(c.push(device_, back_, depth));
    // The first three rows ask for a clear along with the targets. Were it carried out after a
    // refusal, it would wipe whatever targets are still on top.
    EXPECT_TRUE(Calls("Clear").empty());
    EXPECT_EQ(device_->GetTargetStackDepth(), full);
    // Stands for the caller's own next pop, which has to take a real entry off.
    device_->PopRenderTargets();
    EXPECT_EQ(device_->GetTargetStackDepth(), full - 1);
    while (device_->GetTargetStackDepth() > base) device_->PopRenderTargets();
  }
}

// A scene whose default targets the full stack refused is open all the
// same, and its end pops nothing it did not push.
TEST_F(TargetStackTest, ASceneBegunOnAFullStackEndsWithoutTakingAnotherEntry) {
  // Ends the fixture's scene first, so that the stack can be filled with no scene open.
  device_->EndScene();
  const uint32_t base = device_->GetTargetStackDepth();
  while (device_->PushColorTargets(1, &back_, false)) {
  }
  device_->PopRenderTargets();  // the test's own owed pop
  const uint32_t full = device_->GetTargetStackDepth();
  // False reports the refused targets and not a closed scene, so the caller still has to call
  // EndScene.
  EXPECT_FALSE(device_->BeginScene(0, {}, 1.0f, 0));
  EXPECT_TRUE(device_->InScene());
  device_->EndScene();
  // The entry on top was pushed by the loop and not by the scene. An EndScene that popped
  // regardless would leave the depth at full - 1.
  EXPECT_EQ(device_->GetTargetStackDepth(), full);
  while (device_->GetTargetStackDepth() > base) device_->PopRenderTargets();
  // Opens a scene again for TearDown to end.
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
}

TEST_F(TargetStackTest, PopAtTheSentinelChangesNothing) {
  // Takes off the scene's own entry, which leaves just the sentinel.
  device_->PopRenderTargets();
  EXPECT_EQ(device_->GetTopTargets(), nullptr);
  device_->PopRenderTargets();
  EXPECT_EQ(device_->GetTargetStackDepth(), 0u);
  // The sentinel keeps its one word in use although it does not count towards the depth.
  EXPECT_EQ(device_->GetTargetStackUsed(), 1u);
  // Puts an entry back in place of the scene's, so that the EndScene in TearDown has one to take
  // off.
  ASSERT_TRUE(device_->PushRenderTargets(&back_, device_->GetDefaultTargets()->depth, 1, true));
}

TEST_F(TargetStackTest, ColourOnlyPushSwitchesDepthOffAndThePopRestoresIt) {
  device_->SetDefaultStates();  // depth test and write on
  // Sends out the states set above, so that the record below holds just the changes caused by the
  // push.
  device_->Clear(kClearDepth, {}, 1.0f, 0);
  capture_.ClearCalls();
  ASSERT_TRUE(device_->PushColorTargets(1, &back_, false));
  // The push alone sends nothing that the test relies on; this Clear applies the new targets, and
  // with them the depth changes.
  device_->Clear(1, {}, 1.0f, 0);
  EXPECT_EQ(Calls("SetRenderState 7"), std::vector<std::string>{"SetRenderState 7 0"});
  EXPECT_EQ(Calls("SetRenderState 14"), std::vector<std::string>{"SetRenderState 14 0"});
  EXPECT_EQ(Calls("SetDepthStencilSurface"), std::vector<std::string>{"SetDepthStencilSurface -"});
  // The device was told 0 but the cached value stays 1. It keeps what the caller asked for, which
  // is what the pop goes back to.
  EXPECT_EQ(device_->GetCachedZEnable(), 1);
  capture_.ClearCalls();
  device_->PopRenderTargets();
  device_->Clear(kClearDepth, {}, 1.0f, 0);
  // Nobody set the depth states again: the 1s come from the cached values once a depth surface is
  // back on top.
  EXPECT_EQ(Calls("SetRenderState 7"), std::vector<std::string>{"SetRenderState 7 1"});
  EXPECT_EQ(Calls("SetRenderState 14"), std::vector<std::string>{"SetRenderState 14 1"});
  EXPECT_EQ(Calls("SetDepthStencilSurface"),
            std::vector<std::string>{"SetDepthStencilSurface " + Id(device_->GetDefaultTargets()->depth)});
}

TEST_F(TargetStackTest, ASurfaceMovingToAnotherIndexIsUnboundBeforeItIsBound) {
  CDX9Surface* a = MakeTarget();
  CDX9Surface* b = MakeTarget();
  CDX9Surface* ab[2] = {a, b};
  CDX9Surface* ba[2] = {b, a};
  ASSERT_TRUE(device_->PushColorTargets(2, ab, true));
  // Binds a at index 0 and b at index 1 on the device, which is the starting point for the swap.
  device_->Clear(1, {}, 1.0f, 0);
  capture_.ClearCalls();
  ASSERT_TRUE(device_->PushColorTargets(2, ba, true));
  device_->Clear(1, {}, 1.0f, 0);
  // b still sits at index 1 when it is wanted at index 0, so index 1 is emptied first. Then b goes
  // to 0, which pushes a out, and a goes to 1. At no step is one surface bound at two indices.
  EXPECT_EQ(Calls("SetRenderTarget"),
            (std::vector<std::string>{"SetRenderTarget 1 -", "SetRenderTarget 0 " + Id(b),
                                      "SetRenderTarget 1 " + Id(a)}));
  device_->PopRenderTargets();
  device_->PopRenderTargets();
  device_->Clear(1, {}, 1.0f, 0);  // back to the back buffer alone
  a->Release();
  b->Release();
}

TEST_F(TargetStackTest, StretchRectCopiesFromTheTopColourTarget) {
  CDX9Surface* dest = MakeTarget(640, 480);
  capture_.ClearCalls();
  // No source surface is passed; the copy is taken from colour 0 of the top entry, here the back
  // buffer.
  EXPECT_TRUE(device_->StretchRect(nullptr, dest, nullptr));
  EXPECT_EQ(Calls("StretchRect"),
            std::vector<std::string>{"StretchRect " + Id(back_) + " - " + Id(dest) + " - 1"});
  // This entry has no colour surface, so there is nothing to copy from and StretchRect must return
  // false.
  ASSERT_TRUE(device_->PushDepthStencil(nullptr, false));
  EXPECT_FALSE(device_->StretchRect(nullptr, dest, nullptr));
  device_->PopRenderTargets();
  dest->Release();
}

TEST_F(TargetStackTest, ScreenSpaceSwitchesDepthOffBehindAMarkerAndBackOn) {
  device_->SetDefaultStates();
  device_->SetClipPlaneMask(0x2);
  device_->Clear(kClearDepth, {}, 1.0f, 0);
  capture_.ClearCalls();
  ASSERT_TRUE(device_->Begin2D());
  // Screen-space mode does not nest, so one End2D is enough to leave it.
  EXPECT_FALSE(device_->Begin2D());
  // 19 is a marker in the cache and not a value sent to the device, which gets 0 below. It differs
  // from both 0 and 1, so depth switched off by Begin2D can be told from a caller's own setting.
  EXPECT_EQ(device_->GetCachedZEnable(), 19);
  EXPECT_EQ(device_->GetCachedZWriteEnable(), 19);
  // These go out inside Begin2D, with no Clear needed. The whole list is compared, so the order
  // counts as well as the values.
  EXPECT_EQ(Calls("SetRenderState"),
            (std::vector<std::string>{"SetRenderState 7 0", "SetRenderState 14 0",
                                      "SetRenderState 152 0"}));
  capture_.ClearCalls();
  device_->End2D();
  // The markers are gone and the values from SetDefaultStates are back, which the device is also
  // told at once.
  EXPECT_EQ(device_->GetCachedZEnable(), 1);
  EXPECT_EQ(device_->GetCachedZWriteEnable(), 1);
  EXPECT_EQ(Calls("SetRenderState"),
            (std::vector<std::string>{"SetRenderState 152 1", "SetRenderState 7 1",
                                      "SetRenderState 14 1"}));
}

TEST_F(TargetStackTest, ScissorGoesOutAtOnceUnlessTheViewportIsPending) {
  // Applies whatever SetUp left pending, so the scissor call that follows has nothing to wait for.
  device_->Clear(1, {}, 1.0f, 0);
  capture_.ClearCalls();
  device_->SetScissorRect(1, 2, 3, 4);
  // The call takes a corner and a size, the device takes two corners: 1 + 3 = 4 and 2 + 4 = 6.
  EXPECT_EQ(Calls("SetScissorRect"), std::vector<std::string>{"SetScissorRect 1,2,4,6"});
  CDX9Surface* target = MakeTarget();
  // A new target brings its own viewport, which stays pending until the next Clear or draw applies
  // it.
  ASSERT_TRUE(device_->PushColorTargets(1, &target, true));
  capture_.ClearCalls();
  device_->SetScissorRect(5, 5, 10, 10);
  EXPECT_TRUE(Calls("SetScissorRect").empty());
  device_->Clear(1, {}, 1.0f, 0);
  // The rectangle held back is sent along with the viewport: 5 + 10 = 15 on both axes.
  EXPECT_EQ(Calls("SetScissorRect"), std::vector<std::string>{"SetScissorRect 5,5,15,15"});
  device_->PopRenderTargets();
  // Binds the earlier targets again before the surface is let go.
  device_->Clear(1, {}, 1.0f, 0);
  target->Release();
}

TEST_F(TargetStackTest, ViewportRectGoesOutAtOnceUnlessATargetChangeIsPending) {
  device_->Clear(1, {}, 1.0f, 0);
  ASSERT_TRUE(device_->Begin2D());
  const int32_t rect[4] = {0, 0, 2, 2};
  // Leaves one rectangle in the batch, so that the viewport change has something to draw first.
  device_->DrawRectI(rect, nullptr, {}, 0.0f);
  capture_.ClearCalls();
  device_->SetViewportRect(8, 16, 100, 50, 0.25f, 0.75f);
  // The queued rectangle is drawn under the old viewport first.
  EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 1u);
  EXPECT_EQ(Calls("SetViewport"), std::vector<std::string>{"SetViewport 8 16 100 50 0.25 0.75"});
  device_->End2D();

  CDX9Surface* target = MakeTarget();
  ASSERT_TRUE(device_->PushColorTargets(1, &target, true));
  capture_.ClearCalls();
  device_->SetViewportRect(1, 2, 30, 40, 0.0f, 1.0f);
  EXPECT_TRUE(Calls("SetViewport").empty());
  // The size is stored in the top target's surface at once, even though the device has not been
  // told yet.
  EXPECT_EQ(target->viewport.width, 30);
  device_->Clear(1, {}, 1.0f, 0);
  // The stored rectangle goes out when the pending target is applied.
  EXPECT_EQ(Calls("SetViewport"), std::vector<std::string>{"SetViewport 1 2 30 40 0 1"});
  device_->PopRenderTargets();
  device_->Clear(1, {}, 1.0f, 0);
  target->Release();
}

TEST_F(TargetStackTest, SetRenderTargetsIsRefusedInScreenSpace) {
  ASSERT_TRUE(device_->Begin2D());
  // The same call succeeds after End2D below, so the refusal comes from the mode and not from the
  // arguments.
  EXPECT_FALSE(device_->SetColorTargets(1, &back_, 0, {}));
  EXPECT_EQ(device_->GetTargetStackDepth(), 1u);
  device_->End2D();
  EXPECT_TRUE(device_->SetColorTargets(1, &back_, 0, {}));
}

// ------------------------------------------------------------ the batch ---

TEST_F(TargetStackTest, RectangleCornersMoveByHalfAPixel) {
  ASSERT_TRUE(device_->Begin2D());
  const int32_t rect[4] = {0, 0, 4, 4};
  const float tex[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  // The colour is given as red, green, blue, alpha and packed with alpha on top: 0x11, 0x22, 0x33,
  // 0x44 become 0x44112233.
  device_->DrawRectI(rect, tex, {0x11, 0x22, 0x33, 0x44}, 0.5f);
  uint32_t count = 0;
  const S_DX9_GD_BATCH_VERTEX* v = device_->PendingBatchVertices(&count);
  ASSERT_EQ(count, 4u);
  // Corners run top left, top right, bottom left, bottom right. Each coordinate loses 0.5, so 0
  // becomes -0.5 and 4 becomes 3.5. Direct3D 9 puts pixel centres on whole coordinates, and the
  // shift lines texels up with pixels.
  const float expected[4][4] = {{-0.5f, -0.5f, 0, 0}, {3.5f, -0.5f, 1, 0}, {-0.5f, 3.5f, 0, 1},
                                {3.5f, 3.5f, 1, 1}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(v[k].x, expected[k][0]);
    EXPECT_EQ(v[k].y, expected[k][1]);
    EXPECT_EQ(v[k].u, expected[k][2]);
    EXPECT_EQ(v[k].v, expected[k][3]);
    EXPECT_EQ(v[k].z, 0.5f);
    EXPECT_EQ(v[k].w, 1.0f);
    EXPECT_EQ(v[k].color, 0x44112233u);
  }
}

TEST_F(TargetStackTest, BatchStartsOverWithDiscardOnce960VerticesAreUsed) {
  struct Case {
    uint32_t quadsBefore;
    const char* nextDraw;  // the draw after one more quad
  };
  // The numbers after the primitive type are base vertex, first vertex, vertex count, first index
  // and triangle count. A quad takes 4 vertices and 6 indices, so after 239 quads the next starts
  // at vertex 956 and index 1434. After 240 quads 960 vertices are used, and both go back to 0.
  const Case cases[] = {{1, "DrawIndexedPrimitive 4 0 4 4 6 2"},
                        {239, "DrawIndexedPrimitive 4 0 956 4 1434 2"},
                        {240, "DrawIndexedPrimitive 4 0 0 4 0 2"}};
  const int32_t rect[4] = {0, 0, 2, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quadsBefore);
    ASSERT_TRUE(device_->Begin2D());
    // Even 240 quads make just 960 vertices, too few to force a flush, so each row is drawn by the
    // explicit FlushBatch. The expected positions count from 0 in each row, so the buffer position
    // must not carry over from the row before.
    for (uint32_t q = 0; q < c.quadsBefore; ++q) device_->DrawRectI(rect, nullptr, {}, 0.0f);
    device_->FlushBatch();
    capture_.ClearCalls();
    device_->DrawRectI(rect, nullptr, {}, 0.0f);
    device_->FlushBatch();
    EXPECT_EQ(Calls("DrawIndexedPrimitive"), std::vector<std::string>{c.nextDraw});
    device_->End2D();
  }
}

TEST_F(TargetStackTest, AQuadPast1018VerticesFlushesFirst) {
  ASSERT_TRUE(device_->Begin2D());
  const int32_t rect[4] = {0, 0, 2, 2};
  // The 255th quad is added at 1,016 vertices and still fits. The 256th finds 1,020, which is past
  // 1,018, so the batch is drawn before it is added.
  for (int q = 0; q < 255; ++q) device_->DrawRectI(rect, nullptr, {}, 0.0f);  // 1,020 vertices
  capture_.ClearCalls();
  device_->DrawRectI(rect, nullptr, {}, 0.0f);
  // All 255 quads go out in one draw of 255 * 2 = 510 triangles.
  EXPECT_EQ(Calls("DrawIndexedPrimitive"),
            std::vector<std::string>{"DrawIndexedPrimitive 4 0 0 1020 0 510"});
  uint32_t count = 0;
  device_->PendingBatchVertices(&count);
  // The quad that caused the flush is not part of that draw; it starts the next batch.
  EXPECT_EQ(count, 4u);
}

TEST_F(TargetStackTest, ALineAfterQuadsFlushesThemAndDrawsUntextured) {
  ASSERT_TRUE(device_->Begin2D());
  device_->SetBatchMode(nullptr, 4);
  const int32_t rect[4] = {0, 0, 2, 2};
  device_->DrawRectI(rect, nullptr, {}, 0.0f);
  capture_.ClearCalls();
  // Lines and triangles cannot share a draw call, so adding the line draws the waiting quad first.
  device_->AddLine(0, 0, 10, 10, {255, 0, 0, 255}, 0.0f);
  EXPECT_EQ(Calls("DrawIndexedPrimitive"),
            std::vector<std::string>{"DrawIndexedPrimitive 4 0 0 4 0 2"});
  capture_.ClearCalls();
  device_->FlushBatch();
  // This state is sent for the line although the batch mode is still 4.
  EXPECT_EQ(Calls("SetTextureStageState 0 1"),
            std::vector<std::string>{"SetTextureStageState 0 1 1"});
  // The line follows the quad in the same buffers: 2 vertices from vertex 4, indices from 6, one
  // line.
  EXPECT_EQ(Calls("DrawIndexedPrimitive"),
            std::vector<std::string>{"DrawIndexedPrimitive 2 0 4 2 6 1"});
  // Drawing a line leaves the mode set by the caller untouched, so quads added later use it again.
  EXPECT_EQ(device_->GetBatchMode(), 4u);
}

// ------------------------------------------------------------ batch mode ---

CDX9HLPixelShader* MakePixelShader(CDX9GraphicsDevice* device) {
  // Sets nothing but the version and leaves the rest of the blob at its defaults. The caller owns
  // one reference to the result and has to release it.
  pf::testkit::ShaderBlobSpec spec;
  spec.version = pf::gfx::PixelShaderVersion(3, 0);
  const std::vector<uint8_t> blob = pf::testkit::WriteShaderBlob(spec).bytes;
  return device->CreateHLPixelShader(blob.data(), static_cast<uint32_t>(blob.size()));
}

// How the trace names a shader argument.
std::string ShaderTrace(const CDX9HLPixelShader* shader) {
  return shader != nullptr ? "#" + std::to_string(shader->shader->Id()) : "-";
}

// A pending batch is drawn with the state it was built under: before a mode
// change, and before a shader change under the custom mode; an unchanged
// mode and shader leave it pending.
TEST_F(TargetStackTest, BatchModeDrawsThePendingBatchOnlyWhenItsStateChanges) {
  CDX9HLPixelShader* a = MakePixelShader(device_);
  CDX9HLPixelShader* b = MakePixelShader(device_);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Index 0 is the null shader used with the built-in modes, so a row can name its shader by a
  // small number.
  CDX9HLPixelShader* const shaders[] = {nullptr, a, b};
  struct Case {
    uint32_t fromMode;
    int fromShader;  // index into shaders
    uint32_t toMode;
    int toShader;
    bool drawn;
  };
  const Case cases[] = {
      {3, 0, 3, 0, false},  // nothing changes
      {5, 1, 5, 1, false},  // the same custom shader
      {3, 0, 4, 0, true},   // a built-in kind for another
      {5, 1, 3, 0, true},   // custom back to built-in
      {5, 1, 5, 2, true},   // another custom shader
      {4, 0, 5, 1, true},
  };
  const int32_t rect[4] = {0, 0, 2, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fromMode << "/" << c.fromShader << " -> " << c.toMode << "/"
                                    << c.toShader);
    ASSERT_TRUE(device_->Begin2D());
    device_->SetBatchMode(shaders[c.fromShader], c.fromMode);
    device_->DrawRectI(rect, nullptr, {}, 0.0f);
    // Without a waiting rectangle the rows that expect no draw would pass for the wrong reason.
    ASSERT_TRUE(device_->BatchPending());
    capture_.ClearCalls();
    device_->SetBatchMode(shaders[c.toShader], c.toMode);
    // Takes the full record and not one kind of call, because the positions of the draw and the
    // shader change are compared below.
    const std::vector<std::string> calls = Calls();
    const auto draw = std::find_if(calls.begin(), calls.end(), [](const std::string& line) {
      return line.rfind("DrawIndexedPrimitive", 0) == 0;
    });
    EXPECT_EQ(draw != calls.end(), c.drawn);
    EXPECT_EQ(device_->BatchPending(), !c.drawn);
    // The row from mode 3 to 4 draws but keeps the null shader, so it has no shader change to look
    // for.
    if (c.drawn && c.toShader != c.fromShader) {
      // Drawn under the old shader: the new one is set on the device only
      // after the draw.
      const std::string newShader = "SetPixelShader " + ShaderTrace(shaders[c.toShader]);
      const auto bind = std::find_if(calls.begin(), calls.end(), [&](const std::string& line) {
        // Matches the whole name or the name followed by a space, so that #1 is not taken for #12.
        return line == newShader || line.rfind(newShader + " ", 0) == 0;
      });
      ASSERT_NE(bind, calls.end()) << newShader;
      EXPECT_LT(draw - calls.begin(), bind - calls.begin());
    }
    EXPECT_EQ(device_->GetBatchMode(), c.toMode);
    EXPECT_EQ(device_->GetBatchShader(), shaders[c.toShader]);
    // The shader is bound on the device by the mode change itself, even when the batch is left
    // pending.
    EXPECT_EQ(device_->GetBoundPixelShader(), shaders[c.toShader]);
    device_->FlushBatch();
    device_->End2D();
    // Goes back to a built-in mode, so that a row does not inherit the custom shader and neither
    // shader is still held when both are released at the end.
    device_->SetBatchMode(nullptr, 4);
  }
  a->Release();
  b->Release();
}

// The batch mode's reference keeps a shader alive after its creator let it
// go; replacing the shader destroys it once, and the last one goes when the
// mode returns to a built-in kind.
TEST_F(TargetStackTest, BatchModeDestroysAShaderAtItsLastReferenceOnly) {
  const int32_t before = device_->GetAllocator()->GetUsedBlockCount();
  CDX9HLPixelShader* a = MakePixelShader(device_);
  ASSERT_NE(a, nullptr);
  // What one shader costs in blocks. Both are made from the same blob, so the second is taken to
  // cost as much.
  const int32_t oneShader = device_->GetAllocator()->GetUsedBlockCount() - before;
  ASSERT_GT(oneShader, 0);
  CDX9HLPixelShader* b = MakePixelShader(device_);
  ASSERT_NE(b, nullptr);

  device_->SetBatchMode(a, 5);
  a->Release();  // the creator's reference
  // Setting the same shader again must not lose the mode's reference, which is the last one on a
  // by now.
  device_->SetBatchMode(a, 5);
  EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), before + 2 * oneShader);
  device_->SetBatchMode(b, 5);
  EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), before + oneShader);
  // Gives up the creator's reference to b, so the pointer stays valid from here on just through
  // the batch mode.
  b->Release();
  // The old and the new shader are the same object at its last reference. Releasing the old one
  // before taking the new one would destroy it in the middle of the call.
  device_->SetBatchMode(b, 3);  // the mode alone still holds it
  EXPECT_EQ(device_->GetBatchShader(), b);
  device_->SetBatchMode(nullptr, 4);
  // Back at the starting count: neither the mode nor the device's bound shader holds a reference
  // any longer.
  EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), before);
  EXPECT_EQ(device_->GetBatchShader(), nullptr);
}

TEST_F(TargetStackTest, AnOffsetViewportDrawsThroughTheScreenMatrix) {
  CDX9Surface* target = MakeTarget(64, 64);
  ASSERT_TRUE(device_->PushColorTargets(1, &target, true));
  // Set straight on the surface, after the push and before anything has applied the target.
  target->viewport = {8, 8, 32, 32};
  ASSERT_TRUE(device_->Begin2D());
  const int32_t rect[4] = {0, 0, 2, 2};
  device_->DrawRectI(rect, nullptr, {}, 0.0f);
  capture_.ClearCalls();
  device_->FlushBatch();
  // The scale is 2 / 32 = 0.0625 from the viewport's size, not the target's 64. x = 0 maps to -1
  // and x = 32 to 1, while y is turned over. The offset of 8 does not appear, so batch coordinates
  // count from the viewport's corner.
  EXPECT_EQ(Calls("SetTransform 256"),
            std::vector<std::string>{
                "SetTransform 256 0.0625 0 0 0 0 -0.0625 0 0 0 0 1 0 -1 1 0 1"});
  // Each state must go out exactly once in the flush, with the value shown.
  for (const char* state : {"SetRenderState 151 0", "SetRenderState 137 0", "SetRenderState 141 1"}) {
    EXPECT_EQ(Calls(state).size(), 1u) << state;
  }
  device_->End2D();
  device_->PopRenderTargets();
  device_->Clear(1, {}, 1.0f, 0);
  target->Release();
}

}  // namespace
}  // namespace hxgl::test
