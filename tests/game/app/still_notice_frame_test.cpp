// The still notice screen: the picture read on the background reader, the
// window opened with a fade from black, the time-up call after 301 ticks
// at either frame rate, the fade to black and the close, the result; a
// picture that cannot be had ends the screen at once; the release gives
// the picture back.

#include "game/app/still_notice_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

#include "engine/core/frame_timer.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/dx9_texture.h"
#include "game/data/archive/back_readers.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

constexpr int32_t kPictureFile = 4321;
constexpr int32_t kEmptyFile = 4322;

// The texture creator stands in for the device: a one-slot context over
// a slot of the test's own, counted in its allocator.
TestAllocator* g_allocator = nullptr;
hxgl::S_DX9_GD_TEX_SLOT g_slot{};
int32_t g_creates = 0;

hxgl::CDX9TexContext* MakeContext(const void*, uint32_t) {
  ++g_creates;
  hxgl::CDX9TexContext* context = hxgl::CDX9TexContext::Create(g_allocator, 1);
  if (context != nullptr) context->SetSlot(0, &g_slot);
  return context;
}

// The same, held on the reader's thread until the test lets it go, so a
// read can be caught running.
std::atomic<bool> g_holdCreate{false};
std::atomic<bool> g_inCreate{false};

hxgl::CDX9TexContext* MakeContextWhenLetGo(const void* data, uint32_t size) {
  g_inCreate.store(true);
  while (g_holdCreate.load()) std::this_thread::yield();
  return MakeContext(data, size);
}

class StillNoticeTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    world_.emplace(FrameWorld::Heap::kCallers);
    g_allocator = &allocator_;
    g_creates = 0;
    ui_->createTexContext = &MakeContext;
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(kPictureFile, Bytes(64, 0x5A));
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    screen_.emplace();
  }
  void TearDown() override {
    if (screen_) ReleaseStillNotice(&*screen_);
    ShutdownBackReaders();
    screen_.reset();
    world_.reset();
    SetFrameRate(1);
  }

  // Steps the screen (with the reader's poll) until its state leaves
  // loading or it ends; false when neither happens in time.
  bool LoadUntilShownOrEnded() {
    return WaitFor([&] {
      PollBackReaders();
      screen_->Update();
      return screen_->state != kStillLoading || screen_->resultCode.load() != kFrameRunning;
    });
  }

  // One frame as the runner steps it: the window, the screen, the fade.
  void Frame() {
    const int32_t ticks = GetCurrentTicksPerFrame();
    screen_->window.Update();
    screen_->Update();
    StepScreenFade(ticks);
  }

  TestAllocator allocator_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  std::optional<FrameWorld> world_;
  std::optional<CStillNoticeFrame> screen_;
};

TEST_F(StillNoticeTest, APictureShowsForItsTimeAtEitherRateThenFadesAndEndsWithOne) {
  struct Case {
    int32_t ticksPerFrame;
    int32_t framesShown;  // frames from the open to the time-up call
  };
  const Case cases[] = {{1, 301}, {2, 151}};
  ASSERT_TRUE(StartBackReaders());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticksPerFrame);
    screen_.emplace();
    SetFrameRate(c.ticksPerFrame);
    StartStillNotice(&*screen_, kPictureFile);
    EXPECT_EQ(screen_->state, kStillLoading);
    EXPECT_EQ(GetStillNoticeId(), kPictureFile) << "the screen's own picture, not none";
    ASSERT_TRUE(LoadUntilShownOrEnded());
    ASSERT_EQ(screen_->state, kStillShowing);
    EXPECT_EQ(screen_->resultCode.load(), kFrameRunning);
    EXPECT_FALSE(HasBackReadRequest(kStillNoticeReader, &LoadStillPicture)) << "the finished read's slot is freed";
    EXPECT_TRUE(screen_->FindWindow(&screen_->window));
    EXPECT_EQ(screen_->window.state, kWindowOpening);
    EXPECT_EQ(screen_->window.motion, 0) << "a fade in";
    EXPECT_EQ(screen_->window.duration, kWindowOpenTicks);
    const ScreenFade* fade = GetScreenFade();
    EXPECT_EQ(fade->direction, kFadeIn);
    EXPECT_EQ(fade->remaining, 30);
    EXPECT_EQ(screen_->window.textures, GetStillNoticeTexture());

    int32_t frames = 0;
    while (screen_->state == kStillShowing && frames < 400) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(frames, c.framesShown);
    ASSERT_EQ(screen_->state, kStillTimedOut);
    EXPECT_EQ(screen_->window.state, kWindowClosing);
    EXPECT_EQ(screen_->window.motion, 1) << "a fade out";
    EXPECT_EQ(fade->direction, kFadeOut);
    // The fade to black runs a second; the screen waits for it.
    int32_t waited = 0;
    while (screen_->state == kStillTimedOut && waited < 100) {
      Frame();
      ++waited;
    }
    EXPECT_EQ(waited, 60 / c.ticksPerFrame);
    EXPECT_EQ(screen_->state, kStillClosing);
    EXPECT_EQ(screen_->window.state, 0) << "closed";
    Frame();
    EXPECT_EQ(screen_->resultCode.load(), kStillNoticeShown);
    EXPECT_TRUE(screen_->IsDone());
    ReleaseStillNotice(&*screen_);
  }
}

TEST_F(StillNoticeTest, APictureThatCannotBeHadEndsTheScreenWithTwoWithoutOpeningTheWindow) {
  struct Case {
    const char* name;
    int32_t stillId;
    bool readerRuns;  // false: the request is dropped by a stop
  };
  const Case cases[] = {
      {"no picture", kNoStillPicture, true},
      {"a file the archive does not hold", kEmptyFile, true},
      {"a read the stop dropped", kPictureFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_.emplace();
    if (c.readerRuns) {
      ASSERT_TRUE(StartBackReaders());
    }
    StartStillNotice(&*screen_, c.stillId);
    if (!c.readerRuns) {
      StopBackReaders();
      EXPECT_FALSE(HasBackReadRequest(kStillNoticeReader, &LoadStillPicture));
    }
    ASSERT_TRUE(LoadUntilShownOrEnded());
    EXPECT_EQ(screen_->resultCode.load(), kStillNoticeFailed);
    EXPECT_EQ(screen_->state, kStillLoading);
    EXPECT_EQ(screen_->window.state, kWindowIdle);
    EXPECT_FALSE(screen_->FindWindow(&screen_->window));
    EXPECT_EQ(g_creates, 0);
    ReleaseStillNotice(&*screen_);
    ShutdownBackReaders();
  }
}

TEST_F(StillNoticeTest, TheReleaseGivesThePictureBackAndANewNoticeNeverShowsAnOldOne) {
  ASSERT_TRUE(StartBackReaders());
  StartStillNotice(&*screen_, kPictureFile);
  ASSERT_TRUE(LoadUntilShownOrEnded());
  ASSERT_EQ(screen_->state, kStillShowing);
  EXPECT_EQ(allocator_.LiveBlocks(), 1);
  ReleaseStillNotice(&*screen_);
  EXPECT_EQ(GetStillNoticeTexture(), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 0) << "the context is destroyed with its last reference";
  EXPECT_FALSE(screen_->FindWindow(&screen_->window));
  EXPECT_EQ(screen_->window.textures, nullptr);

  // A notice whose picture fails after one that showed: the old context
  // left behind must not pass for the new picture.
  StartStillNotice(&*screen_, kPictureFile);
  ASSERT_TRUE(LoadUntilShownOrEnded());
  screen_.emplace();
  StartStillNotice(&*screen_, kEmptyFile);
  EXPECT_EQ(GetStillNoticeTexture(), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  ASSERT_TRUE(LoadUntilShownOrEnded());
  EXPECT_EQ(screen_->resultCode.load(), kStillNoticeFailed);
}

TEST_F(StillNoticeTest, AReadAnEarlierNoticeLeftRunningNeverShowsForTheNextOne) {
  ui_->createTexContext = &MakeContextWhenLetGo;
  g_holdCreate.store(true);
  g_inCreate.store(false);
  ASSERT_TRUE(StartBackReaders());
  StartStillNotice(&*screen_, kPictureFile);
  // The first notice ends (a soft reset, say) while its read runs.
  ASSERT_TRUE(WaitFor([] {
    PollBackReaders();
    return g_inCreate.load();
  }));
  ReleaseStillNotice(&*screen_);
  screen_.emplace();
  StartStillNotice(&*screen_, kEmptyFile);
  EXPECT_EQ(GetBackReadResult(kStillNoticeReader, &LoadStillPicture), kBackReadRunning);
  g_holdCreate.store(false);
  ASSERT_TRUE(LoadUntilShownOrEnded());
  EXPECT_EQ(screen_->resultCode.load(), kStillNoticeFailed) << "the first notice's picture is not this one's";
  EXPECT_EQ(screen_->state, kStillLoading);
  EXPECT_EQ(GetStillNoticeTexture(), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 0) << "the stale picture is given back";
  EXPECT_EQ(g_creates, 1) << "only the first notice's file was a texture";
}

TEST_F(StillNoticeTest, TheWindowQueuesThePictureOverTheWholeRectangleWithTheTransformOnlyWhileMoving) {
  hxgl::CDX9TexContext* context = MakeContext(nullptr, 0);
  ASSERT_NE(context, nullptr);
  CStillNoticeWin& window = screen_->window;
  struct Case {
    const char* name;
    int32_t state;
    int32_t motion;
    int32_t entries;
  };
  const Case cases[] = {
      {"inactive", kWindowIdle, kWindowNoMotion, 0},
      {"closed", 0, kWindowNoMotion, 0},
      {"opening", kWindowOpening, 0, 3},
      {"closing", kWindowClosing, 1, 3},
      {"open and resting", 2, kWindowNoMotion, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.SetPicture(context);
    window.state = c.state;
    window.motion = c.motion;
    window.duration = 12;
    const int32_t before = Get2DDrawListCount();
    window.Draw();
    EXPECT_EQ(Get2DDrawListCount() - before, c.entries);
  }
  EXPECT_EQ(window.picture.texture, &g_slot);
  EXPECT_EQ(window.picture.x0, 0.0f);
  EXPECT_EQ(window.picture.y0, 0.0f);
  EXPECT_EQ(window.picture.x1, 2048.0f);
  EXPECT_EQ(window.picture.y1, 1024.0f);
  EXPECT_EQ(window.picture.u1, 1.0f);
  EXPECT_EQ(window.picture.v1, 1.0f);
  // A context without textures leaves the sprite without one.
  window.SetPicture(nullptr);
  window.Draw();
  EXPECT_EQ(window.picture.texture, nullptr);
  hxgl::HoldTexContext(&context, nullptr);
}

TEST_F(StillNoticeTest, TheTimeUpCallComesOnceAndLeavesAClosingWindowAsItIs) {
  CStillNoticeWin& window = screen_->window;
  SetWindowCallback(&window, &*screen_, &StillTimeoutCallback);
  screen_->state = kStillShowing;
  window.state = kWindowClosing;
  window.motion = 3;
  window.counter = 5;
  window.duration = kWindowCloseTicks;
  window.timer = kStillNoticeShowTicks - 1;
  window.OnUpdate();
  EXPECT_EQ(screen_->state, kStillTimedOut);
  EXPECT_EQ(window.callbackDone, 1);
  EXPECT_EQ(window.motion, 3) << "the close that runs is not restarted";
  EXPECT_EQ(window.counter, 5);
  screen_->state = kStillShowing;
  window.OnUpdate();
  EXPECT_EQ(screen_->state, kStillShowing) << "called once";
  window.ResetTimer();
  EXPECT_EQ(window.timer, 0);
  EXPECT_EQ(window.callbackDone, 0);
}

}  // namespace
