// The movie screen on the recording device and the project's own movie
// container: pausing and skipping by pad, the natural end, a movie that
// never starts, the drawing of the texture and PlayMovie through RunFrame.
// The manual clock holds the stream where a test needs it.

#include "game/app/movie_window.h"

#include <gtest/gtest.h>

#include "engine/core/pad_state_block.h"
#include "game/app/company_logo.h"
#include "game/app/frame_runner.h"
#include "game/app/gameflow.h"
#include "game/app/video_texture_renderer.h"
#include "game/data/tables/text_tables.h"
#include "platform/testkit/audio_capture.h"
#include "platform/testkit/movie_probe.h"
#include "sound/front_end/sound_device.h"
#include "tests/game/app/movie_world.h"
#include "tests/platform/os/thread_helpers.h"
#include "tests/support/test_allocator.h"

namespace {

class MovieIdleMode : public CGameflow {
 public:
  void Run() override {}
};

class MovieWindowTest : public MovieWorldTest {
 protected:
  void SetUp() override {
    MovieWorldTest::SetUp();
    world_->system->runningMode = &mode_;
    MakeDevice();
  }
  void TearDown() override {
    frame_.reset();
    MovieWorldTest::TearDown();
  }

  // A 25 frames-per-second movie 0 on a frame set up with the choices,
  // the clock held.
  void Play(bool skippable, bool pausable, uint32_t frames = 50) {
    pf::testkit::Clock::SetMode(pf::ClockMode::kManual);
    pf::testkit::TestMovieSpec spec;
    spec.frameCount = frames;
    WriteMovie("H00000.bin", spec);
    frame_ = std::make_unique<CMoviePlayFrame>();
    ASSERT_TRUE(frame_->Setup(0, skippable, false, pausable));
    ASSERT_EQ(frame_->window->started, 1);
  }
  // Moves the clock; the stream catches up in its own time.
  void Advance(uint32_t ms) {
    pf::testkit::Clock::AdvanceMs(ms);
    MoviePlayer* player = GetMovieSlot().player;
    ASSERT_TRUE(pf::os::test::SpinUntil([&] {
      return player->control->GetState(0, nullptr) == pf::S_OK &&
             pf::testkit::MovieProbe::StreamWaiting(player->graph);
    }));
  }
  void Press(bool down) { GetPadStateBlock()->pads[0].pressed = down ? (1u << 22) : 0; }
  // Steps the screen until it ends; its result code.
  int32_t RunOut() {
    for (int32_t i = 0; i < 10 && frame_->resultCode.load() == kFrameRunning; ++i) frame_->Update();
    return frame_->resultCode.load();
  }

  MovieIdleMode mode_;
  std::unique_ptr<CMoviePlayFrame> frame_;
};

TEST_F(MovieWindowTest, SkipQuestionAnsweredNoResumesWhereItPaused) {
  Play(true, true);
  Advance(200);
  Press(true);
  frame_->Update();
  Press(false);
  CMovieWindow* window = frame_->window;
  ASSERT_EQ(window->state, MOVIE_WINDOW_ASKING);
  EXPECT_EQ(window->paused, 1);
  EXPECT_EQ(frame_->CurrentMessageWindow().text, GetSystemText(kMovieSkipQuestionText));
  MoviePlayer* player = GetMovieSlot().player;
  ASSERT_TRUE(WaitMovieSettled(GetMovieSlot()));
  const int32_t pausedAt = GetMovieFrame(player);
  EXPECT_GT(pausedAt, 0);

  Advance(400);
  frame_->Update();
  EXPECT_EQ(window->state, MOVIE_WINDOW_ASKING);
  EXPECT_EQ(GetMovieFrame(player), pausedAt) << "paused while asking";
  const float elapsed = window->elapsed;
  frame_->Update();
  EXPECT_EQ(window->elapsed, elapsed) << "no time counts while paused";

  frame_->CurrentMessageWindow().result = kMessageAnswerNo;
  frame_->Update();
  EXPECT_EQ(window->state, MOVIE_WINDOW_PLAYING);
  EXPECT_EQ(window->paused, 0);
  EXPECT_EQ(player->state, MOVIE_STATE_RUNNING);
  ASSERT_TRUE(WaitMovieSettled(GetMovieSlot()));
  EXPECT_EQ(GetMovieFrame(player), pausedAt);
  EXPECT_EQ(frame_->resultCode.load(), kFrameRunning);
}

TEST_F(MovieWindowTest, SkipQuestionAnsweredYesEndsSkipped) {
  Play(true, true);
  Press(true);
  frame_->Update();
  Press(false);
  frame_->CurrentMessageWindow().result = kMessageAnswerYes;
  frame_->Update();
  EXPECT_EQ(frame_->window->state, MOVIE_WINDOW_ENDED);
  EXPECT_EQ(frame_->window->skipped, 1);
  EXPECT_EQ(GetMovieSlot().stopped, 1);
  EXPECT_EQ(RunOut(), 2);
}

// Each choice of skippable and pausable: what one press does.
TEST_F(MovieWindowTest, OnePressByChoice) {
  struct Case {
    bool skippable, pausable;
    int32_t state;
    uint8_t paused;
  } cases[] = {
      {true, false, MOVIE_WINDOW_ENDED, 0},
      {false, true, MOVIE_WINDOW_PAUSED, 1},
      {false, false, MOVIE_WINDOW_PLAYING, 0},
  };
  for (const Case& c : cases) {
    Play(c.skippable, c.pausable);
    Press(true);
    frame_->Update();
    EXPECT_EQ(frame_->window->state, c.state) << c.skippable << c.pausable;
    EXPECT_EQ(frame_->window->paused, c.paused) << c.skippable << c.pausable;
    if (c.state == MOVIE_WINDOW_PAUSED) {
      frame_->Update();  // the press again resumes
      EXPECT_EQ(frame_->window->state, MOVIE_WINDOW_PLAYING);
      EXPECT_EQ(frame_->window->paused, 0);
    }
    Press(false);
    if (c.state == MOVIE_WINDOW_ENDED) {
      EXPECT_EQ(RunOut(), 2);
    }
    frame_.reset();
    EXPECT_EQ(GetMovieSlot().player, nullptr);
  }
}

class MovieSoundAllocator : public TestAllocator {
 public:
  bool IsThreadSafe() override { return true; }
};

TEST_F(MovieWindowTest, ASkipStepsTheSoundDeviceAtOnce) {
  pf::testkit::AudioCapture audio;
  MovieSoundAllocator allocator;
  hxgl::SoundDeviceCreateParam param;
  param.flags = 0x180000;
  param.groupCount = 1;
  hxgl::CSoundDevice* sound = hxgl::CreateSoundDevice(&param, &allocator);
  ASSERT_NE(sound, nullptr);
  hxsl::CHxslDeviceCore* core = sound->GetCore();
  Play(true, false);
  hxsl::Listener listener;
  listener.position = {3.0f, 0.0f, 0.0f, 0.0f};
  ASSERT_EQ(hxsl::SetListener(core, &listener, hxsl::kListenerPosition), 0);
  Press(true);
  frame_->Update();
  Press(false);
  EXPECT_EQ(frame_->window->state, MOVIE_WINDOW_ENDED);
  EXPECT_EQ(core->panner.position.x, 3.0f) << "the skip stepped the sound device";
  EXPECT_EQ(RunOut(), 2);
  frame_.reset();
  EXPECT_EQ(sound->Release(), 0);
}

// The end is seen by the draw's poll; the screen then ends with 1 after
// the countdown.
TEST_F(MovieWindowTest, NaturalEndGivesOne) {
  Play(true, true, 2);
  frame_->Draw();
  EXPECT_EQ(GetMovieSlot().stopped, 0);
  Advance(200);
  ASSERT_TRUE(pf::os::test::SpinUntil([&] {
    frame_->Draw();
    return GetMovieSlot().stopped == 1;
  }));
  frame_->Update();
  EXPECT_EQ(frame_->window->state, MOVIE_WINDOW_ENDED);
  EXPECT_EQ(frame_->window->countdown, kMovieCloseCountdown - 1);
  EXPECT_EQ(frame_->resultCode.load(), kFrameRunning) << "busy for the countdown";
  EXPECT_EQ(RunOut(), 1);
}

TEST_F(MovieWindowTest, MovieThatCannotBeBuiltEndsAtOnce) {
  ASSERT_TRUE(sandbox_.WriteFile("data/RES/H00000.bin", "not a movie"));
  frame_ = std::make_unique<CMoviePlayFrame>();
  ASSERT_TRUE(frame_->Setup(0, true, false, true));
  EXPECT_EQ(frame_->window->started, 0);
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), 1);
}

TEST_F(MovieWindowTest, DrawsTheTextureInsideTheScene) {
  Play(false, false);
  ASSERT_TRUE(device_->BeginScene(kFrameClearFlags, {}, 1.0f, 0));
  const uint32_t draws = capture_.Frame(capture_.Presents()).draws;
  frame_->Draw();
  device_->EndScene();
  // The movie alone: the window's black quads stay hidden over it.
  EXPECT_EQ(capture_.Frame(capture_.Presents()).draws, draws + 1);
  EXPECT_EQ(Get2DDrawListCount(), 0) << "the window's two ranges were queued and taken off";
}

// 640 x 360 on a device of power-of-two textures: 1024 x 512, the quad's
// texture coordinates ending at 640/1024 and 360/512.
TEST_F(MovieWindowTest, QuadCoversTheVideoPartOfThePowerOfTwoTexture) {
  while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  capture_.SetPow2TexturesOnly(true);
  MakeDevice();
  CVideoTextureRenderer* renderer = CVideoTextureRenderer::Create();
  pf::movie::MediaType type{};
  type.majorType = pf::movie::kMediaTypeVideo;
  type.subtype = pf::movie::kMediaSubtypeRgb24;
  type.formatType = pf::movie::kFormatTypeVideoInfo;
  type.videoInfo.bitmap.width = 640;
  type.videoInfo.bitmap.height = -360;
  ASSERT_EQ(renderer->SetMediaType(&type), pf::S_OK);
  MoviePlayer player;
  player.width = 1280;
  player.height = 720;
  hxgl::CDX9GraphicsDevice::S_DX9_GD_POINT_F corners[4], texcoords[4];
  ASSERT_TRUE(GetMovieQuad(&player, renderer, corners, texcoords));
  EXPECT_EQ(corners[3].x, 1280.0f);
  EXPECT_EQ(corners[3].y, 720.0f);
  EXPECT_EQ(texcoords[0].x, 0.0f);
  EXPECT_EQ(texcoords[3].x, 640.0f / 1024.0f);
  EXPECT_EQ(texcoords[3].y, 360.0f / 512.0f);
  renderer->Release();
  capture_.SetPow2TexturesOnly(false);
}

// Through RunFrame: a movie played to its end answers false (not
// interrupted); "MovieMode" 2 answers false at once, presenting nothing.
TEST_F(MovieWindowTest, PlayMovieRunsTheScreen) {
  pf::testkit::TestMovieSpec spec;
  spec.frameCount = 3;
  WriteMovie("H00001.bin", spec);
  const uint32_t presents = capture_.Presents();
  EXPECT_FALSE(PlayMovie(1, true, true));
  EXPECT_GT(capture_.Presents(), presents + 2);
  EXPECT_EQ(GetMovieSlot().player, nullptr);
  EXPECT_TRUE(SeenInBothCopies(1));

  WriteMovie("M00002.bin", spec);
  SetMovieModeSetting(2);
  const uint32_t before = capture_.Presents();
  EXPECT_FALSE(PlayMovie(2, true, true));
  EXPECT_EQ(capture_.Presents(), before);
  EXPECT_TRUE(SeenInBothCopies(2));
  EXPECT_EQ(events, (std::vector<int32_t>{12, 12, 12, 12}));
}

// With movies off the first movie gives way to the two company logos, each
// shown for its full time (black here: the test has no pictures); other
// movies show no logo.
TEST_F(MovieWindowTest, WithMoviesOffTheFirstMovieShowsTheTwoLogos) {
  SetMovieModeSetting(2);
  const uint32_t before = capture_.Presents();
  EXPECT_FALSE(PlayMovie(0, false, false));
  EXPECT_GE(capture_.Presents(), before + 2 * kLogoBlankTicks);
  EXPECT_EQ(GetMovieSlot().player, nullptr);

  const uint32_t second = capture_.Presents();
  EXPECT_FALSE(PlayMovie(1, true, false));
  EXPECT_EQ(capture_.Presents(), second);
}

}  // namespace
