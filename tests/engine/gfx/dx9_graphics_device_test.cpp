// The graphics device object: creation, reset and its normalisation, loss
// and recovery, the frame.

#include "engine/gfx/dx9_graphics_device.h"

#include <gtest/gtest.h>

#include <new>

#include "engine/gfx/dx9_vertex_stream.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"

namespace hxgl::test {
namespace {

namespace g = pf::gfx;

// ------------------------------------------------------------ creation ---

TEST_F(GfxDeviceTest, SecondCreateReturnsTheSameDeviceWithOneMoreReference) {
  CDX9GraphicsDevice* first = CDX9GraphicsDevice::Create(&param_, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetGraphicsDevice(), first);
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_EQ(first->GetD3DDevice(), nullptr);  // the first reset makes it
  // The second call makes nothing new: it finds the live device and adds a reference, so each
  // Create needs its own Release.
  CDX9GraphicsDevice* second = CDX9GraphicsDevice::Create(&param_, nullptr);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->GetRefCount(), 2);
  // Release returns the count that is left, and the device goes away at 0.
  EXPECT_EQ(first->Release(), 1);
  EXPECT_EQ(first->Release(), 0);
  // The global pointer is cleared with the last release, so a later Create starts afresh.
  EXPECT_EQ(GetGraphicsDevice(), nullptr);
}

TEST_F(GfxDeviceTest, DeviceBlocksComeFromItsAllocatorAndAllReturn) {
  TestAllocator allocator;
  // The very first allocation fails, so Create must return null and leave no half-made device
  // behind as the global one.
  allocator.RefuseAllocation(1);
  EXPECT_EQ(CDX9GraphicsDevice::Create(&param_, &allocator), nullptr);
  EXPECT_EQ(GetGraphicsDevice(), nullptr);
  device_ = CDX9GraphicsDevice::Create(&param_, &allocator);
  ASSERT_NE(device_, nullptr);
  const S_DX9_GD_DISPLAY_MODE mode;
  ASSERT_TRUE(device_->Reset(&mode, true));
  // Resets with the same mode, so blocks from the first reset that were not freed would still be
  // live at the end.
  ASSERT_TRUE(device_->Reset(&mode, true));  // a mode switch frees and rebuilds
  EXPECT_GT(allocator.LiveBlocks(), 1);
  // Checks the tag of each recorded allocation, not just of the blocks still live.
  for (const AllocTag& tag : allocator.Tags()) EXPECT_EQ(tag.kind, ALLOC_KIND_GRAPHICS_RESOURCE);
  // The allocator is local to this test, so the device has to be gone before the test returns.
  EXPECT_EQ(device_->Release(), 0);
  // The fixture's member would otherwise point at a destroyed device.
  device_ = nullptr;
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST_F(GfxDeviceTest, FirstResetBuildsDeviceBatchQuadsAndDefaultTargets) {
  MakeDevice();
  ASSERT_NE(device_->GetD3DDevice(), nullptr);
  // At four vertices a quad, 256 quads cover 1,024 vertices, which is more than the largest batch
  // needs.
  EXPECT_EQ(device_->GetQuadCount(), 256u);
  const S_DX9_GD_TARGET_SET* set = device_->GetDefaultTargets();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->depthCount, 1u);
  EXPECT_EQ(set->colorCount, 2u);  // the default back-buffer count
  EXPECT_EQ(set->depth->width, 640u);
  // The quad index buffer holds 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3.
  const auto* index = reinterpret_cast<const uint16_t*>(device_->GetQuadIndexBuffer()->Data());
  // Quad 1 and not quad 0 is checked, so the step of 4 per quad shows: 4 * 1 plus 0, 1, 2, 0, 2,
  // 3.
  const uint16_t quad1[6] = {4, 5, 6, 4, 6, 7};
  // Each quad takes six indices, so quad 1 begins at index 6.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(index[6 + i], quad1[i]) << i;
}

// ------------------------------------------------------- normalisation ---

struct NormaliseCase {
  const char* name;
  // The mode as the caller asks for it, before the device adjusts it.
  S_DX9_GD_DISPLAY_MODE mode;
  uint32_t swapEffect;
  // What the recording device's Reset line must show: width height format
  // count, and the interval.
  const char* resetPrefix;
  // Compared with the last number on the Reset line, which is the interval Direct3D is given and
  // not the engine's own code.
  uint32_t interval;
  // The depth size expected after the adjustment, both in the stored mode and, for the width, on
  // the surface itself.
  int32_t depthWidth, depthHeight;
};

S_DX9_GD_DISPLAY_MODE Mode(int32_t w, int32_t h, int32_t count, int32_t format, int32_t interval,
                           int32_t depthW, int32_t depthH) {
  // Fields not set below keep the defaults of the struct, among them depthFormat and unused6,
  // which the test reads back.
  S_DX9_GD_DISPLAY_MODE m;
  m.width = w;
  m.height = h;
  m.backBufferCount = count;
  m.backBufferFormat = format;
  m.intervalCode = interval;
  m.depthWidth = depthW;
  m.depthHeight = depthH;
  return m;
}

TEST_F(GfxDeviceTest, ResetNormalisesTheDisplayMode) {
  const NormaliseCase cases[] = {
      {"format 3 becomes 1", Mode(640, 480, 2, 3, 1, 640, 480), 1, "Reset 640 480 21 2 ", 1, 640,
       480},
      {"format 33 stays", Mode(640, 480, 2, 33, 1, 640, 480), 1, "Reset 640 480 22 2 ", 1, 640,
       480},
      {"copy swap uses one back buffer", Mode(640, 480, 3, 1, 1, 640, 480), 3,
       "Reset 640 480 21 1 ", 1, 640, 480},
      {"count 0 becomes 2", Mode(640, 480, 0, 1, 1, 640, 480), 1, "Reset 640 480 21 2 ", 1, 640,
       480},
      {"small depth is raised", Mode(800, 600, 2, 1, 1, 256, 700), 1, "Reset 800 600 21 2 ", 1,
       800, 700},
      {"interval 0 is immediate", Mode(640, 480, 2, 1, 0, 640, 480), 1, "Reset 640 480 21 2 ",
       0x80000000u, 640, 480},
      {"interval 3 is 4", Mode(640, 480, 2, 1, 3, 640, 480), 1, "Reset 640 480 21 2 ", 4, 640,
       480},
  };
  MakeDevice();
  for (const NormaliseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each row because the same device is used throughout; otherwise the copy swap row
    // would leave its single back buffer to the rows after it.
    device_->ResetParam().swapEffect = c.swapEffect;
    capture_.ClearCalls();
    ASSERT_TRUE(device_->Reset(&c.mode, true));
    const auto resets = Calls("Reset");
    // One request must give one Reset, with no second try under other settings.
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].rfind(c.resetPrefix, 0), 0u) << resets[0];
    // The leading space makes the whole number match, so an expected 4 would not accept a line
    // ending in 14.
    const std::string tail = " " + std::to_string(c.interval);
    EXPECT_EQ(resets[0].substr(resets[0].size() - tail.size()), tail) << resets[0];
    const S_DX9_GD_DISPLAY_MODE& applied = device_->GetDisplayMode();
    EXPECT_EQ(applied.depthFormat, 5);
    EXPECT_EQ(applied.unused6, 9);
    // Width and height are raised separately: 256 x 700 under an 800 x 600 back buffer becomes 800
    // x 700, as 256 is below 800 but 700 is already above 600.
    EXPECT_EQ(applied.depthWidth, c.depthWidth);
    EXPECT_EQ(applied.depthHeight, c.depthHeight);
    EXPECT_EQ(device_->GetDefaultTargets()->depth->width, static_cast<uint32_t>(c.depthWidth));
  }
}

// -------------------------------------------------------- loss handling ---

TEST_F(GfxDeviceTest, LossCallsTheResolverAroundAKeepingReset) {
  // Both recorders write to this one log, so the order between the resolver and the listener can
  // be seen.
  std::vector<std::string> log;
  RecordingResolver resolver(&capture_, &log);
  RecordingResolver listener(&capture_, &log, "listener ");
  // Set before MakeDevice, since the device is created from param_.
  param_.reset.resolver = &resolver;
  MakeDevice();
  device_->SetDeviceLostListener(&listener);
  CDX9Surface* back = device_->GetDefaultTargets()->Color(0);
  // Zero presents are let through, so the very next one finds the device lost.
  capture_.LoseDeviceAfterPresents(0);
  capture_.ClearCalls();
  device_->Present();
  // Both are told of the loss before the reset, when default-pool objects must still be let go,
  // and told again after it has succeeded. The resolver comes before the listener both times.
  EXPECT_EQ(log, (std::vector<std::string>{"lost after 0 resets", "listener lost after 0 resets",
                                           "reset after 1 resets",
                                           "listener reset after 1 resets"}));
  EXPECT_FALSE(device_->ResetFailed());
  // The engine objects survive; only their Direct3D objects are new.
  EXPECT_EQ(device_->GetDefaultTargets()->Color(0), back);
  EXPECT_NE(back->d3d, nullptr);
  EXPECT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  device_->EndScene();
}

TEST_F(GfxDeviceTest, FailedRecoveryRefusesScenesUntilALaterPresentResets) {
  RecordingResolver resolver(&capture_);
  param_.reset.resolver = &resolver;
  MakeDevice();
  // The first reset fails and later ones work, so recovery needs two calls of Present.
  capture_.LoseDeviceAfterPresents(0).FailResets(1);
  capture_.ClearCalls();
  device_->Present();
  EXPECT_TRUE(device_->ResetFailed());
  // No scene may open while the device has not been recovered.
  EXPECT_FALSE(device_->BeginScene(0, {}, 1.0f, 0));
  // The next Present tries again by itself; the caller does nothing else to recover.
  device_->Present();
  EXPECT_FALSE(device_->ResetFailed());
  // The failed reset counts as well, so the second loss notice reads 1. The reset notice comes
  // once, after the attempt that worked.
  EXPECT_EQ(resolver.log, (std::vector<std::string>{"lost after 0 resets", "lost after 1 resets",
                                                    "reset after 2 resets"}));
  EXPECT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  device_->EndScene();
}

TEST_F(GfxDeviceTest, EmptySourceRectanglePresentsNothingYetRecoversTheDevice) {
  // Left and right are both 5, so the rectangle has no width.
  const g::Rect empty{5, 0, 5, 10};
  param_.presentSource = &empty;
  MakeDevice();
  capture_.ForceCooperativeLevel(pf::D3DERR_DEVICENOTRESET, 2);
  capture_.ClearCalls();
  device_->Present();
  EXPECT_TRUE(Calls("Present").empty());
  // The check for a lost device does not depend on a frame having been handed over; otherwise a
  // program with an empty rectangle would never recover.
  EXPECT_EQ(Calls("Reset").size(), 1u);
  EXPECT_FALSE(device_->ResetFailed());
}

TEST_F(GfxDeviceTest, RecoveryRebuildsListedSurfacesUnderStrictMode) {
  // Strict mode refuses the reset while any default-pool object lives, so a
  // success shows that the batch buffers, the depth surface, the held back
  // buffers and the listed surface were all released first.
  MakeDevice();
  CDX9Surface* listed = MakeTarget();
  ASSERT_NE(listed, nullptr);
  // The flag and the list head are set by hand here and must agree.
  listed->inList = 1;
  device_->SurfaceList() = listed;
  pf::gfx::CSurface9* before = listed->d3d;
  // Read before the loss, because the reset releases the Direct3D object and the old pointer must
  // not be followed afterwards.
  const uint32_t beforeId = before->Id();
  capture_.LoseDeviceAfterPresents(0);
  device_->Present();
  ASSERT_FALSE(device_->ResetFailed());
  ASSERT_NE(listed->d3d, nullptr);
  // Compares ids and not addresses, since a new object may land where the old one was.
  EXPECT_NE(listed->d3d->Id(), beforeId);
  EXPECT_EQ(listed->width, 64u);
  listed->Release();
  // The last release takes the surface out of the list, so the head does not point at freed
  // memory.
  EXPECT_EQ(device_->SurfaceList(), nullptr);
}

// A static stream over a managed buffer, in a block of a test allocator.
class TestStream : public CDX9VertexStream {
 public:
  // Starts with one reference, held by the test that makes the stream.
  TestStream() { refCount_ = 1; }
};

TEST_F(GfxDeviceTest, RecoveryRebindsEveryStreamWithItsOwnStrideAndOffset) {
  MakeDevice();
  TestAllocator allocator;
  // Built inside a block of the test allocator, so that the final Release can hand the block back;
  // that is why the allocator is stored in the stream next.
  auto* stream = new (allocator.Alloc(sizeof(TestStream), MakeAllocTag(ALLOC_KIND_GRAPHICS_RESOURCE)))
      TestStream();
  stream->allocator = &allocator;
  // A managed buffer lives through a reset, so the buffer stays the same and just its binding has
  // to be made again.
  ASSERT_EQ(device_->GetD3DDevice()->CreateVertexBuffer(256, 0, 0, g::kPoolManaged, &stream->buffer),
            pf::S_OK);
  // The arguments end with stride 16 and offset 32, while the Direct3D call takes the offset
  // first, which is why the line below ends in 32 16.
  device_->SetStreamSource(3, stream, 16, 32);
  capture_.LoseDeviceAfterPresents(0);
  capture_.ClearCalls();
  device_->Present();
  ASSERT_FALSE(device_->ResetFailed());
  const std::string id = "#" + std::to_string(stream->buffer->Id());
  EXPECT_EQ(Calls("SetStreamSource 3"), std::vector<std::string>{"SetStreamSource 3 " + id + " 32 16"});
  // Unbinding gives back the device's reference and leaves the test's own, so the Release below is
  // the last.
  device_->SetStreamSource(3, nullptr, 0, 0);
  EXPECT_EQ(stream->GetRefCount(), 1);
  stream->Release();
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

// ------------------------------------------------------------- the frame ---

TEST_F(GfxDeviceTest, FrameCountsMoveToThePreviousFrameAndBackBuffersAreRefetched) {
  MakeDevice();
  // 10, 20, 30 with alpha 255 pack to 0xFF0A141E: 0A, 14 and 1E are 10, 20 and 30 in hex.
  ASSERT_TRUE(device_->BeginScene(kClearColorTargets | kClearDepth, {10, 20, 30, 255}, 1.0f, 0));
  EXPECT_EQ(device_->GetTargetStackDepth(), 1u);
  // Engine flags 0x1F go out as target | z-buffer, the colour as
  // A<<24 | R<<16 | G<<8 | B.
  const auto clears = Calls("Clear");
  // Stops the test here if nothing was recorded, as back() on an empty vector is undefined.
  ASSERT_FALSE(clears.empty());
  EXPECT_NE(clears.back().find(" 3 " + std::to_string(0xFF0A141Eu) + " "), std::string::npos)
      << clears.back();
  // Screen-space mode is left open and the rectangle left waiting, so that EndScene has both to
  // finish.
  ASSERT_TRUE(device_->Begin2D());
  const int32_t rect[4] = {0, 0, 4, 4};
  device_->DrawRectI(rect, nullptr, {255, 255, 255, 255}, 0.0f);
  device_->EndScene();
  // EndScene draws the waiting rectangle before it moves the counts over, so that flush still
  // belongs to the frame just ended.
  EXPECT_EQ(device_->GetPreviousBatchFlushes(), 1u);
  EXPECT_EQ(device_->GetTargetStackDepth(), 0u);
  EXPECT_FALSE(device_->InScreenSpace());
  capture_.ClearCalls();
  device_->Present();
  EXPECT_EQ(capture_.Presents(), 1u);
  EXPECT_GE(device_->GetPresentDuration(), 0);
  EXPECT_FALSE(device_->ResetFailed());
}

TEST_F(GfxDeviceTest, ReleaseBoundObjectsIsIgnoredInsideAScene) {
  MakeDevice();
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  device_->SetDefaultStates();
  // The starting value; it has to differ from the 0 that a release leaves, or the ignored call
  // could not be told from one that worked.
  EXPECT_EQ(device_->GetBatchMode(), 4u);
  device_->ReleaseBoundObjects();
  EXPECT_EQ(device_->GetBatchMode(), 4u);
  device_->EndScene();
  // The same call takes effect once the scene is closed, and the batch mode falls back to 0.
  device_->ReleaseBoundObjects();
  EXPECT_EQ(device_->GetBatchMode(), 0u);
}

}  // namespace
}  // namespace hxgl::test
