// The full-screen wallpaper viewer over a real archive and background
// reader: the picture read into the viewer's buffer, made a texture with
// linear filtering, faded in over 12 ticks; cancel only once it shows;
// the close drops the texture; a picture larger than the buffer is never
// read.

#include "game/modes/gallery/screens/gallery_wp_play_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "game/data/archive/back_readers.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/ui/ui_services.h"
#include "game/ui/window.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

// Wallpaper 3's picture fits the buffer (sized by the first picture);
// wallpaper 4's does not.
constexpr int32_t kFitting = 3;
constexpr int32_t kOversized = 4;

// MakeContext gets nothing but the picture data and its size, so the allocator and the slot reach
// it through these file-level variables, which SetUp resets before each test.
TestAllocator* g_allocator = nullptr;
hxgl::S_DX9_GD_TEX_SLOT g_slot{};
uint32_t g_createdBytes = 0;

// Ignores the picture data, records its size and points slot 0 of a new context at g_slot, so that
// a test can preset and read back the sampler state the viewer changes.
hxgl::CDX9TexContext* MakeContext(const void*, uint32_t bytes) {
  g_createdBytes = bytes;
  hxgl::CDX9TexContext* context = hxgl::CDX9TexContext::Create(g_allocator, 1);
  if (context != nullptr) context->SetSlot(0, &g_slot);
  return context;
}

class GalleryWallpaperViewReadTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    world_.emplace(FrameWorld::Heap::kCallers);
    g_allocator = &allocator_;
    g_slot = {};
    g_createdBytes = 0;
    ui_->createTexContext = &MakeContext;
    datawriters::LinkDataArchiveWriter archive;
    // The first picture's 64 bytes set the buffer size, so 48 bytes fit and 65 are one byte too
    // many. The differing fill bytes tell which picture ended up in the buffer.
    archive.AddStored(kGalleryWallpaperPictureBase, Bytes(64, 0x11));
    archive.AddStored(GetGalleryWallpaperPicture(kFitting), Bytes(48, 0x22));
    archive.AddStored(GetGalleryWallpaperPicture(kOversized), Bytes(65, 0x33));
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(StartBackReaders());
  }
  // The viewer goes first, while the readers and the world still exist. The members are optionals
  // so that the reader shutdown can come between their ends.
  void TearDown() override {
    viewer_.reset();
    ShutdownBackReaders();
    world_.reset();
  }

  // Steps the open viewer until its picture shows or cannot; false on
  // time-out.
  bool StepUntilSettled() {
    // Each try delivers finished reads and then steps the viewer. A failed read also ends the wait
    // with true, so callers check `loaded` afterwards.
    return WaitFor([&] {
      PollBackReaders();
      viewer_->AfterUpdate();
      return viewer_->loaded != 0 || viewer_->read == GALLERY_WP_READ_FAILED;
    });
  }

  // The second mask, 0x2, is cancel. The press is cleared after one Input call so that it can't
  // count again in a later one.
  static bool PressCancel(CGalleryWpPlayWin* viewer) {
    PadStateBlock* pads = GetPadStateBlock();
    SetButtonMasks(pads, 0x1, 0x2);
    pads->pads[0].pressed = 0x2;
    const bool taken = viewer->Input();
    pads->pads[0].pressed = 0;
    return taken;
  }

  // Declared first and therefore destroyed last: the allocator outlives the viewer and the texture
  // contexts made from it.
  TestAllocator allocator_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  std::optional<FrameWorld> world_;
  std::optional<CGalleryWpPlayWin> viewer_;
};

TEST_F(GalleryWallpaperViewReadTest, APictureIsReadFadedInAndDroppedAtTheClose) {
  viewer_.emplace();
  int32_t ends = 0;
  SetWindowCallback(&*viewer_, &ends, [](void* count) { ++*static_cast<int32_t*>(count); });
  viewer_->OnOpen();
  ASSERT_NE(viewer_->buffer, nullptr);
  EXPECT_EQ(viewer_->bufferBytes, 64u);
  // From 0x0322 the viewer has to reach 0x0311: the two low hex digits go from 2 to 1, and the 3
  // above them stays.
  g_slot.sampler.filter = 0x0322;

  OpenGalleryWallpaperView(kFitting, &*viewer_);
  EXPECT_EQ(viewer_->read, GALLERY_WP_READ_QUEUED);
  EXPECT_EQ(viewer_->state, kWindowOpening);
  EXPECT_FALSE(PressCancel(&*viewer_)) << "no cancel while the read is in flight";
  SetPartWindowShown(&*viewer_, true);
  ASSERT_TRUE(StepUntilSettled());
  ASSERT_EQ(viewer_->loaded, 1);
  EXPECT_NE(viewer_->texture, nullptr);
  EXPECT_EQ(g_createdBytes, 48u) << "the picture's own size";
  EXPECT_EQ(viewer_->buffer[0], 0x22);
  EXPECT_EQ(g_slot.sampler.filter, 0x0311) << "linear, the mip filter kept";
  EXPECT_FALSE(HasBackReadRequest(0, &BackgroundFileLoadJob));

  viewer_->Prepare();
  EXPECT_EQ(viewer_->tiles[0].colour.a, 0) << "the first frame after the load";
  // Twenty steps are more than the fade's 12 ticks, so this also shows that the counter stops at
  // its limit.
  for (int32_t i = 0; i < 20; ++i) viewer_->AfterUpdate();
  EXPECT_EQ(viewer_->fadeCounter, kGalleryWallpaperFadeTicks);
  viewer_->Prepare();
  EXPECT_EQ(viewer_->tiles[0].colour.a, 255);

  // Cancel only runs the end callback; the closing itself is the separate call below.
  EXPECT_TRUE(PressCancel(&*viewer_));
  EXPECT_EQ(ends, 1);
  CloseGalleryWallpaperView(&*viewer_);
  EXPECT_EQ(viewer_->texture, nullptr);
  EXPECT_EQ(viewer_->loaded, 0);
  EXPECT_EQ(viewer_->fadeCounter, 0);
  EXPECT_EQ(viewer_->state, kWindowClosing);
  EXPECT_EQ(allocator_.LiveBlocks(), 0) << "the texture context is gone";
}

TEST_F(GalleryWallpaperViewReadTest, APictureLargerThanTheBufferIsNeverRead) {
  viewer_.emplace();
  viewer_->OnOpen();
  ASSERT_NE(viewer_->buffer, nullptr);
  OpenGalleryWallpaperView(kOversized, &*viewer_);
  // The size check fails within the open call, with no request queued, so there is nothing to wait
  // for here.
  EXPECT_EQ(viewer_->read, GALLERY_WP_READ_FAILED);
  EXPECT_FALSE(HasBackReadRequest(0, &BackgroundFileLoadJob));
  EXPECT_TRUE(PressCancel(&*viewer_)) << "the player can leave";
  CloseGalleryWallpaperView(&*viewer_);

  // The next picture is read as usual.
  OpenGalleryWallpaperView(kFitting, &*viewer_);
  SetPartWindowShown(&*viewer_, true);
  ASSERT_TRUE(StepUntilSettled());
  EXPECT_EQ(viewer_->loaded, 1);
}

}  // namespace
