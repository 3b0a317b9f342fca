// The movie player and its texture renderer on the recording device and
// the project's own movie container, with the fast clock pacing the
// stream: files, volume, the graph's life, the frame conversion and the
// renderer's refusals.

#include "game/app/movie_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "engine/gfx/dx9_texture.h"
#include "game/app/display_modes.h"
#include "game/app/game_settings.h"
#include "game/app/video_texture_renderer.h"
#include "game/data/state/game_progress_data.h"
#include "platform/testkit/movie_probe.h"
#include "platform/testkit/test_movie_writer.h"
#include "tests/game/app/movie_world.h"
#include "tests/platform/os/thread_helpers.h"

namespace {

namespace movie = pf::movie;
using MoviePlayerTest = MovieWorldTest;

TEST_F(MoviePlayerTest, PathsFollowTheMovieModeAndUnknownNumbersPlayTheFirst) {
  struct Case {
    int32_t mode, movie;
    const char* path;
  } cases[] = {
      {0, 3, "./RES/H00003.bin"}, {1, 3, "./RES/M00003.bin"}, {2, 9, "./RES/M00009.bin"},
      {0, 12, "./RES/H00000.bin"}, {1, -1, "./RES/M00000.bin"},
  };
  for (const Case& c : cases) {
    SetMovieModeSetting(c.mode);
    char path[kMoviePathChars];
    ASSERT_TRUE(FormatMoviePath(c.movie, path, sizeof(path)));
    EXPECT_STREQ(path, c.path) << c.mode << " " << c.movie;
  }
  char tiny[8];
  EXPECT_FALSE(FormatMoviePath(0, tiny, sizeof(tiny)));
  EXPECT_STREQ(tiny, "");
}

TEST_F(MoviePlayerTest, VolumeLevels) {
  struct Case {
    int32_t level, volume;
  } cases[] = {{0, -10000}, {5, -800}, {14, -50}, {15, 0}, {-1, 0}, {1, -3000}};
  for (const Case& c : cases) EXPECT_EQ(MovieVolumeOfLevel(c.level), c.volume) << c.level;
}

// A whole movie: opened at 59.94 frames per second and volume -800, seen in
// both copies, run to its natural end, its last frame in the texture.
TEST_F(MoviePlayerTest, MoviePlaysIntoTheTextureToItsEnd) {
  MakeDevice();
  pf::testkit::TestMovieSpec spec;
  spec.width = 7;
  spec.height = 3;
  spec.frameCount = 4;
  WriteMovie("H00002.bin", spec);

  MovieSlot& slot = GetMovieSlot();
  ASSERT_TRUE(IsMovieAvailable(2));
  EXPECT_FALSE(IsMovieAvailable(3));
  CreateMoviePlayer(slot);
  ASSERT_NE(slot.player, nullptr);
  EXPECT_EQ(slot.player->state, MOVIE_STATE_RELEASED);
  EXPECT_EQ(slot.player->framesPerSecond, kMovieInitFramesPerSecond);
  OpenMovie(slot, 2);
  ASSERT_EQ(slot.opened, 1);
  MoviePlayer* player = slot.player;
  EXPECT_EQ(player->state, MOVIE_STATE_BUILT);
  EXPECT_EQ(player->framesPerSecond, kMovieFramesPerSecond);
  // The configured screen's width and render height, not the back buffer's.
  EXPECT_EQ(player->width, GetScreenWidth());
  EXPECT_EQ(player->height, GetRenderHeight());
  EXPECT_FLOAT_EQ(player->aspect, 7.0f / 3.0f);
  int32_t volume = 0;
  ASSERT_EQ(player->graph->GetVolume(&volume), pf::S_OK);
  EXPECT_EQ(volume, kMovieOpenVolume);
  EXPECT_EQ(GetMoviePlayState(player), 1);
  EXPECT_TRUE(SeenInBothCopies(2));
  EXPECT_EQ(MovieWorldTest::events, (std::vector<int32_t>{12, 12}));

  StartMovie(slot);
  EXPECT_EQ(slot.started, 1);
  ASSERT_TRUE(pf::os::test::SpinUntil([&] { return IsMovieStopped(player); }));
  EXPECT_EQ(GetMovieFrame(player), static_cast<int32_t>(std::lround(4 / 25.0 * kMovieFramesPerSecond)));

  CVideoTextureRenderer* renderer = player->renderer;
  ASSERT_EQ(LockMovieRenderer(renderer), pf::S_OK);
  hxgl::CDX9Texture* texture = renderer->GetTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->slot.width, 7);
  EXPECT_EQ(texture->slot.height, 3);
  void* bits = nullptr;
  const int32_t pitch = texture->Lock(&bits);
  ASSERT_NE(bits, nullptr);
  const std::vector<uint8_t> last = pf::testkit::TestMovieFrame(7, 3, 3);
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 7; ++x) {
      const uint8_t* bgr = &last[(y * 7 + x) * 3];
      uint32_t texel = 0;
      std::memcpy(&texel, static_cast<uint8_t*>(bits) + y * pitch + x * 4, 4);
      EXPECT_EQ(texel, 0xFF000000u | bgr[2] << 16 | bgr[1] << 8 | bgr[0]) << x << "," << y;
    }
  }
  texture->Unlock();
  EXPECT_EQ(UnlockMovieRenderer(renderer), pf::S_OK);

  DestroyMoviePlayer(slot);
  EXPECT_EQ(slot.player, nullptr);
  EXPECT_EQ(slot.stopped, 1);
  EXPECT_EQ(slot.released, 1);
}

// A resolution whose game picture is shorter than its screen (1280 x 1024
// draws 720 lines): the movie fills the picture, not the letterbox bands.
TEST_F(MoviePlayerTest, AnOpenedMovieFillsTheRenderHeightOfALetterboxedScreen) {
  MakeDevice();
  pf::testkit::TestMovieSpec spec;
  spec.width = 4;
  spec.height = 2;
  spec.frameCount = 1;
  WriteMovie("H00001.bin", spec);
  const int32_t configured = GetGameSettings().resolution.load();
  struct Case {
    int32_t type;
    int64_t width, height;
  } cases[] = {{6, 1280, 720}, {3, 1280, 720}, {8, 1600, 900}, {0, 640, 360}};
  for (const Case& c : cases) {
    GetGameSettings().resolution.store(c.type);
    MovieSlot& slot = GetMovieSlot();
    CreateMoviePlayer(slot);
    ASSERT_NE(slot.player, nullptr);
    OpenMovie(slot, 1);
    ASSERT_EQ(slot.opened, 1) << c.type;
    EXPECT_EQ(slot.player->width, c.width) << c.type;
    EXPECT_EQ(slot.player->height, c.height) << c.type;
    EXPECT_FLOAT_EQ(slot.player->aspect, 2.0f) << "the video's own, type " << c.type;
    DestroyMoviePlayer(slot);
  }
  GetGameSettings().resolution.store(configured);
}

// A looping movie is rewound at its end and keeps running.
TEST_F(MoviePlayerTest, LoopingMovieRunsAgain) {
  MakeDevice();
  pf::testkit::TestMovieSpec spec;
  spec.frameCount = 2;
  WriteMovie("H00000.bin", spec);
  MovieSlot& slot = GetMovieSlot();
  CreateMoviePlayer(slot);
  OpenMovie(slot, 0);
  ASSERT_EQ(slot.opened, 1);
  slot.player->looping = 1;
  StartMovie(slot);
  // The position falls back twice: two ends, each rewound and run again.
  int32_t rewinds = 0, last = 0;
  ASSERT_TRUE(pf::os::test::SpinUntil([&] {
    PollMovieEvents(slot.player);
    if (slot.player->state != MOVIE_STATE_RUNNING) return true;
    const int32_t frame = GetMovieFrame(slot.player);
    if (frame < last) ++rewinds;
    last = frame;
    return rewinds == 2;
  }));
  EXPECT_EQ(slot.player->state, MOVIE_STATE_RUNNING);
  EXPECT_FALSE(IsMovieStopped(slot.player));
  StopMovie(slot);
  EXPECT_EQ(slot.player->state, MOVIE_STATE_STOPPED);
}

// A movie so short that it ends before the start's first poll: the start
// returns (it used to wait for a run that never came again).
TEST_F(MoviePlayerTest, StartReturnsForAMovieThatAlreadyEnded) {
  MakeDevice();
  pf::testkit::TestMovieSpec spec;
  spec.frameCount = 1;
  spec.rateNumerator = 1000;
  WriteMovie("H00000.bin", spec);
  MovieSlot& slot = GetMovieSlot();
  for (int32_t round = 0; round < 20; ++round) {
    CreateMoviePlayer(slot);
    OpenMovie(slot, 0);
    ASSERT_EQ(slot.opened, 1);
    std::atomic<bool> done{false};
    std::thread start([&] {
      StartMovie(slot);
      done.store(true);
    });
    const bool returned = pf::os::test::SpinUntil([&] { return done.load(); });
    if (!returned) world_->system->RequestQuit();  // frees the loop to fail the test
    start.join();
    ASSERT_TRUE(returned) << round;
    DestroyMoviePlayer(slot);
  }
}

// A second movie after a first that was stopped starts from clean slot
// bytes, so it is not taken for ended.
TEST_F(MoviePlayerTest, SecondMovieStartsWithCleanSlot) {
  MakeDevice();
  WriteMovie("H00000.bin", pf::testkit::TestMovieSpec{});
  MovieSlot& slot = GetMovieSlot();
  for (int32_t round = 0; round < 2; ++round) {
    CreateMoviePlayer(slot);
    EXPECT_EQ(slot.stopped, 0) << round;
    EXPECT_EQ(slot.released, 0) << round;
    OpenMovie(slot, 0);
    StartMovie(slot);
    EXPECT_EQ(slot.started, 1) << round;
    DestroyMoviePlayer(slot);
  }
}

// What fails leaves the slot unopened, and a start then does nothing.
TEST_F(MoviePlayerTest, FailedBuildLeavesTheMovieUnopened) {
  struct Case {
    const char* what;
    bool device;
    pf::testkit::TestMovieSpec spec;
    bool write;
  };
  pf::testkit::TestMovieSpec noFrames;
  noFrames.frameCount = 0;
  const Case cases[] = {
      {"missing file", true, {}, false},
      {"damaged file", true, noFrames, true},
      {"no device for the texture", false, {}, true},
  };
  for (const Case& c : cases) {
    if (c.device && hxgl::GetGraphicsDevice() == nullptr) MakeDevice();
    if (!c.device) {
      while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
    }
    ASSERT_TRUE(sandbox_.WriteFile("data/RES/H00000.bin", ""));
    if (c.write) WriteMovie("H00000.bin", c.spec);
    else sandbox_.WriteFile("data/RES/H00000.bin", "");
    MovieSlot& slot = GetMovieSlot();
    CreateMoviePlayer(slot);
    OpenMovie(slot, 0);
    EXPECT_EQ(slot.opened, 0) << c.what;
    EXPECT_EQ(slot.player->graph, nullptr) << c.what;
    EXPECT_EQ(slot.player->state, MOVIE_STATE_RELEASED) << c.what;
    StartMovie(slot);
    EXPECT_EQ(slot.started, 0) << c.what;
    EXPECT_EQ(GetMovieFrame(slot.player), -1) << c.what;
    DestroyMoviePlayer(slot);
  }
}

// "MovieMode" 2: no player, nothing opened; an existing movie counts as
// seen in both copies and is not available.
TEST_F(MoviePlayerTest, MovieModeTwoPlaysNothingAndMarksTheMovieSeen) {
  WriteMovie("M00004.bin", pf::testkit::TestMovieSpec{});
  SetMovieModeSetting(2);
  MovieSlot& slot = GetMovieSlot();
  CreateMoviePlayer(slot);
  EXPECT_EQ(slot.player, nullptr);
  OpenMovie(slot, 4);
  StartMovie(slot);
  EXPECT_EQ(slot.opened, 0);
  EXPECT_FALSE(WaitMovieSettled(slot));
  EXPECT_TRUE(MovieWorldTest::events.empty());

  EXPECT_FALSE(IsMovieAvailable(4));
  EXPECT_TRUE(SeenInBothCopies(4));
  EXPECT_EQ(MovieWorldTest::events, (std::vector<int32_t>{12, 12}));
  EXPECT_FALSE(IsMovieAvailable(5));  // missing: not marked
  EXPECT_FALSE(TestProgressFlag(SelectProgressCopy(GetGameProgressData(), false), PROGRESS_SET_MOVIE, 5));
}

TEST_F(MoviePlayerTest, AudioSourceOnlyWhileTheGraphIsBuilt) {
  MakeDevice();
  WriteMovie("H00000.bin", pf::testkit::TestMovieSpec{});
  pf::testkit::TestMovieSpec sound;
  sound.sampleRate = 8000;
  sound.channels = 1;
  sound.bitsPerSample = 16;
  sound.audioBytes = 64;
  WriteMovie("A.bin", sound);
  MovieSlot& slot = GetMovieSlot();
  CreateMoviePlayer(slot);
  EXPECT_EQ(AddMovieAudioSource(slot.player, "./RES/A.bin"), pf::E_FAIL);
  OpenMovie(slot, 0);
  EXPECT_EQ(AddMovieAudioSource(slot.player, "./RES/A.bin"), pf::S_OK);
  EXPECT_EQ(pf::testkit::MovieProbe::AudioSampleRate(slot.player->graph), 8000u);
  StartMovie(slot);
  EXPECT_EQ(AddMovieAudioSource(slot.player, "./RES/A.bin"), pf::E_FAIL);
}

// ------------------------------------------------------------ the renderer ---

movie::MediaType Rgb24(int32_t width, int32_t height) {
  movie::MediaType t{};
  t.majorType = movie::kMediaTypeVideo;
  t.subtype = movie::kMediaSubtypeRgb24;
  t.formatType = movie::kFormatTypeVideoInfo;
  t.videoInfo.bitmap.size = 40;
  t.videoInfo.bitmap.width = width;
  t.videoInfo.bitmap.height = height;
  t.videoInfo.bitmap.bitCount = 24;
  return t;
}

struct RendererRef {
  CVideoTextureRenderer* r = CVideoTextureRenderer::Create();
  ~RendererRef() {
    if (r != nullptr) r->Release();
  }
};

TEST_F(MoviePlayerTest, RendererAcceptsRgb24VideoOnly) {
  RendererRef ref;
  ASSERT_NE(ref.r, nullptr);
  movie::MediaType other = Rgb24(8, 8);
  other.subtype.data1 ^= 1;
  movie::MediaType audio = Rgb24(8, 8);
  audio.majorType.data1 ^= 1;
  movie::MediaType format = Rgb24(8, 8);
  format.formatType.data1 ^= 1;
  const movie::MediaType good = Rgb24(8, 8);
  EXPECT_EQ(ref.r->CheckMediaType(&good), pf::S_OK);
  EXPECT_EQ(ref.r->CheckMediaType(&other), pf::E_FAIL);
  EXPECT_EQ(ref.r->CheckMediaType(&audio), pf::E_FAIL);
  EXPECT_EQ(ref.r->CheckMediaType(&format), pf::E_INVALIDARG);
  EXPECT_EQ(ref.r->CheckMediaType(nullptr), pf::E_POINTER);
  EXPECT_EQ(ref.r->SetMediaType(nullptr), pf::E_POINTER);
  EXPECT_EQ(ref.r->SetMediaType(&good), pf::E_FAIL) << "no graphics device";
  EXPECT_EQ(LockMovieRenderer(nullptr), pf::E_POINTER);
  EXPECT_EQ(UnlockMovieRenderer(nullptr), pf::E_POINTER);
}

TEST_F(MoviePlayerTest, TextureSizeFollowsTheDevicesPowerOfTwoLimit) {
  struct Case {
    bool pow2;
    int32_t width, height;
    uint32_t texWidth, texHeight;
    float u, v;
  } cases[] = {
      {true, 640, -360, 1024, 512, 640.0f / 1024.0f, 360.0f / 512.0f},
      {false, 640, 360, 640, 360, 1.0f, 1.0f},
      {true, 1, 1, 2, 2, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    capture_.SetPow2TexturesOnly(c.pow2);
    MakeDevice();
    RendererRef ref;
    const movie::MediaType type = Rgb24(c.width, c.height);
    ASSERT_EQ(ref.r->SetMediaType(&type), pf::S_OK);
    ASSERT_NE(ref.r->GetTexture(), nullptr);
    EXPECT_EQ(ref.r->GetTexture()->slot.width, c.texWidth);
    EXPECT_EQ(ref.r->GetTexture()->slot.height, c.texHeight);
    float u = 0, v = 0;
    ASSERT_TRUE(ref.r->GetVideoTexExtent(&u, &v));
    EXPECT_EQ(u, c.u);
    EXPECT_EQ(v, c.v);
    EXPECT_EQ(ref.r->GetVideoHeight(), c.width == 1 ? 1 : 360);
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }
  capture_.SetPow2TexturesOnly(false);
}

TEST_F(MoviePlayerTest, RendererRefusesBadSamples) {
  MakeDevice();
  RendererRef ref;
  uint8_t bytes[64] = {};
  movie::CMediaSample sample;
  pf::testkit::MovieProbe::FillSample(&sample, bytes, sizeof(bytes));
  EXPECT_EQ(ref.r->DoRenderSample(nullptr), pf::E_POINTER);
  EXPECT_EQ(ref.r->DoRenderSample(&sample), pf::E_UNEXPECTED) << "no texture yet";

  const movie::MediaType type = Rgb24(7, 3);
  ASSERT_EQ(ref.r->SetMediaType(&type), pf::S_OK);
  EXPECT_EQ(ref.r->GetSourcePitch(), 24);
  // Three rows of 24 bytes: 72. One byte short is refused whole.
  uint8_t frame[72];
  for (uint32_t i = 0; i < sizeof(frame); ++i) frame[i] = static_cast<uint8_t>(i);
  pf::testkit::MovieProbe::FillSample(&sample, frame, 71);
  EXPECT_EQ(ref.r->DoRenderSample(&sample), pf::E_FAIL);
  pf::testkit::MovieProbe::FillSample(&sample, frame, 72);
  EXPECT_EQ(ref.r->DoRenderSample(&sample), pf::S_OK);
}

TEST(MovieRowTest, FourPixelsAStepThenTheRestOneByOne) {
  for (int64_t width : {0, 1, 3, 4, 7, 8, 9}) {
    std::vector<uint8_t> source(static_cast<size_t>(width) * 3);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + 5);
    std::vector<uint32_t> target(static_cast<size_t>(width) + 1, 0xDEADBEEF);
    ConvertMovieRow(source.data(), target.data(), width);
    for (int64_t x = 0; x < width; ++x) {
      const uint8_t* p = &source[static_cast<size_t>(x) * 3];
      EXPECT_EQ(target[x], 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0])
          << width << ":" << x;
    }
    EXPECT_EQ(target[width], 0xDEADBEEFu) << "nothing past the row, width " << width;
  }
  struct Case {
    int64_t width, pitch;
  } pitches[] = {{7, 24}, {4, 12}, {1, 4}, {640, 1920}, {5, 16}};
  for (const Case& c : pitches) EXPECT_EQ(MovieSourcePitch(c.width), c.pitch) << c.width;
  EXPECT_EQ(MovieTextureSide(640, true), 1024u);
  EXPECT_EQ(MovieTextureSide(512, true), 512u);
  EXPECT_EQ(MovieTextureSide(360, false), 360u);
}

}  // namespace
