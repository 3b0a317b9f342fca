// The streaming thread against its owner: no sample once Stop has
// returned, release while streaming, a whole movie on the fast clock, and
// ExitProcess joining the stream before the program's statics go.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "pf/movie.h"
#include "pf/os/system.h"
#include "pf/os/time.h"
#include "platform/os/exit_hooks.h"
#include "tests/platform/movie/movie_world.h"

namespace pf::movie::test {
namespace {

using Kind = RecordingRenderer::Kind;
using testkit::MovieProbe;
using testkit::TestMovieSpec;

TestMovieSpec LongSmallMovie() {
  TestMovieSpec spec;
  spec.width = 2;
  spec.height = 2;
  spec.rateNumerator = 1000;
  spec.frameCount = 100'000;
  return spec;
}

testkit::Sandbox::Options FastClock() {
  testkit::Sandbox::Options options;
  options.clock = ClockMode::kFast;
  return options;
}

// On the fast clock the stream renders as fast as it can, so Stop comes in
// every phase of a delivery: before the decision, during the call, after.
TEST(MovieThreadsTest, NoSampleArrivesOnceStopHasReturned) {
  MovieWorld w(FastClock());
  w.Open(LongSmallMovie());
  for (uint32_t round = 0; round < 300; ++round) {
    w.renderer->stopped = false;
    const uint32_t before = w.renderer->Samples();
    // A pause shows one frame; a run goes on, and is stopped after one to
    // three.
    const bool run = round % 2 != 0;
    ASSERT_EQ(run ? w.player->Run() : w.player->Pause(), S_OK);
    const uint32_t want = before + (run ? 1 + round % 3 : 1);
    ASSERT_TRUE(SpinUntil([&] { return w.renderer->Samples() >= want; }));
    ASSERT_EQ(w.player->Stop(), S_OK);
    w.renderer->stopped = true;
    // The stream has gone back to waiting for a command.
    ASSERT_TRUE(SpinUntil([&] { return MovieProbe::StreamWaiting(w.player); }));
  }
  EXPECT_EQ(w.renderer->afterStop.load(), 0u);
}

// Releasing the player while its stream renders joins the stream: the
// renderer's last reference is the test's, and nothing calls it afterwards
// (the address sanitizer catches a stream that outlives its player).
TEST(MovieThreadsTest, ReleaseWhileRunningJoinsTheStream) {
  MovieWorld w(FastClock());
  w.Write(LongSmallMovie());
  for (uint32_t round = 0; round < 300; ++round) {
    w.renderer->stopped = false;
    CPlayer* player = nullptr;
    ASSERT_EQ(CPlayer::Create(&player), S_OK);
    ASSERT_EQ(player->AddVideoRenderer(w.renderer, "VideoTextureRenderer"), S_OK);
    ASSERT_EQ(player->OpenSource("./RES/H00000.bin"), S_OK);
    ASSERT_EQ(player->RenderOutput(kPinOutput), S_OK);
    ASSERT_EQ(player->Run(), S_OK);
    if (round % 2) {
      const uint32_t before = w.renderer->Samples();
      ASSERT_TRUE(SpinUntil([&] { return w.renderer->Samples() > before; }));
    }
    player->Release();
    w.renderer->stopped = true;
    EXPECT_EQ(w.renderer->AddRef(), 2u);
    EXPECT_EQ(w.renderer->Release(), 1u);
  }
  EXPECT_EQ(w.renderer->afterStop.load(), 0u);
}

TEST(MovieThreadsTest, AWholeMovieOnTheFastClockIsDeterministic) {
  constexpr uint32_t kFrames = 50;
  MovieWorld w(FastClock());
  TestMovieSpec spec;
  spec.frameCount = kFrames;
  w.Open(spec);
  const int64_t start = os::QpcNow();
  ASSERT_EQ(w.player->Run(), S_OK);
  int32_t code = 0;
  ASSERT_EQ(w.NextEvent(&code), S_OK);
  EXPECT_EQ(code, kEcComplete);

  std::vector<uint32_t> expected;
  for (uint32_t i = 0; i < kFrames; ++i) expected.push_back(i);
  EXPECT_EQ(w.renderer->Frames(Kind::kRender), expected);
  int64_t position = 0, duration = 0;
  EXPECT_EQ(w.player->GetCurrentPosition(&position), S_OK);
  EXPECT_EQ(w.player->GetDuration(&duration), S_OK);
  EXPECT_EQ(position, duration);
  // The stream slept its way through the movie's time.
  EXPECT_GE(os::QpcNow() - start, duration);
}

CPlayer* g_exitPlayer = nullptr;

// A static of the program: its destructor runs after ExitProcess's hooks.
struct StreamCheckStatic {
  ~StreamCheckStatic() {
    if (g_exitPlayer == nullptr) return;
    std::fputs(MovieProbe::StreamAlive(g_exitPlayer) ? "stream-alive;" : "stream-joined;",
               stderr);
  }
} g_streamCheckStatic;

TEST(MovieExitDeathTest, ExitProcessJoinsTheStream) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto* sandbox = new testkit::Sandbox(FastClock());  // left to the exit hook below
        os::internal::RegisterExitHook(
            [](void* box) {
              std::error_code ec;
              std::filesystem::remove_all(static_cast<testkit::Sandbox*>(box)->Root(), ec);
            },
            sandbox);
        sandbox->WriteFile("data/RES/H00000.bin", testkit::WriteTestMovie(LongSmallMovie()));
        RecordingRenderer* renderer = RecordingRenderer::Make();
        CPlayer* player = nullptr;
        CPlayer::Create(&player);
        player->AddVideoRenderer(renderer, "VideoTextureRenderer");
        player->OpenSource("./RES/H00000.bin");
        player->RenderOutput(kPinOutput);
        player->Run();
        SpinUntil([&] { return renderer->Samples() > 2; });
        g_exitPlayer = player;
        os::ExitProcess(6);
      },
      ::testing::ExitedWithCode(6), "^stream-joined;$");
}

}  // namespace
}  // namespace pf::movie::test
