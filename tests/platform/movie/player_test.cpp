// The player on the manual clock: building (sources, pins, sound), states
// and their settling, pacing one frame per frame time, the end event,
// seeking, the renderer contract and the volume.

#include <gtest/gtest.h>

#include <filesystem>

#include "pf/movie.h"
#include "pf/os/time.h"
#include "pf/pf.h"
#include "platform/movie/source.h"
#include "platform/testkit/clock.h"
#include "tests/platform/movie/movie_world.h"

namespace pf::movie::test {
namespace {

using Kind = RecordingRenderer::Kind;
using testkit::Clock;
using testkit::MovieProbe;
using testkit::TestMovieSpec;

// At the default 25 frames per second a frame lasts 40 ms, or 400'000 units of 100 ns. The 40 ms
// clock steps and the positions in the tests below rest on this.
TestMovieSpec Spec(uint32_t frames, uint32_t numerator = 25, uint32_t denominator = 1) {
  TestMovieSpec spec;
  spec.frameCount = frames;
  spec.rateNumerator = numerator;
  spec.rateDenominator = denominator;
  return spec;
}

// Works on its own copy, so the caller's spec stays silent. Two channels of 16 bits make 4 bytes
// per sample frame, so 400 bytes hold 100 of them.
TestMovieSpec WithSound(TestMovieSpec spec) {
  spec.sampleRate = 44100;
  spec.channels = 2;
  spec.bitsPerSample = 16;
  spec.audioBytes = 400;
  return spec;
}

// --- Building ---

TEST(MoviePlayerTest, FactoriesGiveAPlayerAndRefuseANullOut) {
  testkit::Sandbox sandbox;
  EXPECT_EQ(CPlayer::Create(nullptr), E_POINTER);
  EXPECT_EQ(CreatePlayer(nullptr), E_POINTER);
  CPlayer* player = nullptr;
  ASSERT_EQ(CreatePlayer(&player), S_OK);
  ASSERT_NE(player, nullptr);
  // Nothing to control before a source is connected.
  EXPECT_EQ(player->Run(), E_UNEXPECTED);
  EXPECT_EQ(player->Pause(), E_UNEXPECTED);
  // Stop succeeds even here, unlike Run and Pause, so a caller can stop a player that never got a
  // source.
  EXPECT_EQ(player->Stop(), S_OK);
  EXPECT_EQ(player->RenderOutput(nullptr), E_UNEXPECTED);
  player->Release();
}

TEST(MoviePlayerTest, OpenSourceFollowsTheConfiguredSource) {
  struct Case {
    const char* source;
    HResult expected;
  };
  const Case cases[] = {{"", S_OK}, {"test", S_OK}, {"none", E_FAIL}, {"ffmpeg", E_FAIL}};
  for (const Case& c : cases) {
    MovieWorld w;
    w.Write(Spec(3));
    Config config = GetConfig();
    config.movie = c.source;
    // The player already exists at this point, so the test also shows that the configured source
    // is looked up when a file is opened, not when the player is created.
    Init(config);
    EXPECT_EQ(w.player->OpenSource("./RES/H00000.bin"), c.expected) << c.source;
    // The movie written above has no sound. A working source therefore opens it and refuses its
    // format, while an unusable source fails before that with E_FAIL.
    EXPECT_EQ(w.player->AddAudioSource("./RES/H00000.bin"),
              c.expected == S_OK ? VFW_E_INVALID_FILE_FORMAT : E_FAIL)
        << c.source;
  }
}

TEST(MoviePlayerTest, OpenSourceReportsMissingAndDamagedFiles) {
  MovieWorld w;
  ASSERT_TRUE(w.Sandbox().WriteFile("data/RES/H00001.bin", "PFMV but not a movie"));
  EXPECT_EQ(w.player->OpenSource(nullptr), E_POINTER);
  // The RES directory exists because a file was written into it, so only the file is missing here;
  // in the next call the directory itself is missing, which gives a different code.
  EXPECT_EQ(w.player->OpenSource("./RES/H00009.bin"), kFileNotFound);
  EXPECT_EQ(w.player->OpenSource("./MOV/H00000.bin"), kPathNotFound);
  EXPECT_EQ(w.player->OpenSource("./RES/H00001.bin"), VFW_E_INVALID_FILE_FORMAT);
  w.Write(Spec(3));
  // The four failed attempts before this leave the player without a source, so it can still open
  // one. Only a successful open uses up the single place.
  EXPECT_EQ(w.player->OpenSource("./RES/H00000.bin"), S_OK);
  EXPECT_EQ(w.player->OpenSource("./RES/H00000.bin"), E_UNEXPECTED);  // one source
  int64_t duration = 0;
  EXPECT_EQ(w.player->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, 3 * 400'000);
}

// A caller looks for the pin "Output" and otherwise renders the whole file
// with its sound: a silent movie takes the first path, one with sound the
// second, and a separate sound file replaces the movie's own.
TEST(MoviePlayerTest, PinOrWholeFileAndTheSoundTrack) {
  {
    MovieWorld w;
    w.Write(Spec(3));
    ASSERT_EQ(w.player->AddVideoRenderer(w.renderer, "VideoTextureRenderer"), S_OK);
    EXPECT_EQ(w.player->AddVideoRenderer(w.renderer, "again"), E_UNEXPECTED);
    ASSERT_EQ(w.player->OpenSource("./RES/H00000.bin"), S_OK);
    // An unknown pin name connects nothing, so the correct name still works on the next line.
    EXPECT_EQ(w.player->RenderOutput("Video"), VFW_E_NOT_FOUND);
    EXPECT_EQ(w.player->RenderOutput(kPinOutput), S_OK);
    EXPECT_EQ(w.player->RenderOutput(kPinOutput), E_UNEXPECTED);  // connected already
    EXPECT_EQ(MovieProbe::AudioSampleRate(w.player), 0u);
  }
  {
    MovieWorld w;
    w.Write(WithSound(Spec(3)));
    ASSERT_EQ(w.player->AddVideoRenderer(w.renderer, "VideoTextureRenderer"), S_OK);
    ASSERT_EQ(w.player->OpenSource("./RES/H00000.bin"), S_OK);
    // With sound in the file there is no "Output" pin to find. The failed lookup leaves the player
    // unconnected, and the null name then renders the whole file.
    EXPECT_EQ(w.player->RenderOutput(kPinOutput), VFW_E_NOT_FOUND);
    EXPECT_EQ(w.player->RenderOutput(nullptr), S_OK);
    EXPECT_EQ(MovieProbe::AudioSampleRate(w.player), 44100u);
  }
  {
    MovieWorld w;
    TestMovieSpec sound = WithSound(Spec(1));
    // A rate other than WithSound's 44100, so that the 48000 read at the end can only come from
    // M00000.bin.
    sound.sampleRate = 48000;
    w.Write(sound, "M00000.bin");
    w.Write(Spec(3));
    ASSERT_EQ(w.player->AddVideoRenderer(w.renderer, "VideoTextureRenderer"), S_OK);
    ASSERT_EQ(w.player->OpenSource("./RES/H00000.bin"), S_OK);
    // A silent movie cannot serve as the sound track, and refusing it leaves the place for a track
    // free.
    EXPECT_EQ(w.player->AddAudioSource("./RES/H00000.bin"), VFW_E_INVALID_FILE_FORMAT);
    EXPECT_EQ(w.player->AddAudioSource("./RES/M00000.bin"), S_OK);
    EXPECT_EQ(w.player->AddAudioSource("./RES/M00000.bin"), E_UNEXPECTED);  // one track
    EXPECT_EQ(w.player->RenderOutput(kPinOutput), S_OK);
    EXPECT_EQ(MovieProbe::AudioSampleRate(w.player), 48000u);
  }
}

// --- The renderer contract ---

TEST(MovieRendererTest, CallsComeOnTheStreamUnderTheLockTypeFirst) {
  MovieWorld w;
  w.Open(Spec(3));
  ASSERT_EQ(w.player->Pause(), S_OK);
  ASSERT_TRUE(w.Settled());
  ASSERT_EQ(w.player->Run(), S_OK);
  // Pausing cued frame 0 as the first sample and running renders the same frame again, which makes
  // two samples. The 80 ms that follow bring frames 1 and 2.
  ASSERT_TRUE(w.WaitSamples(2));
  Clock::AdvanceMs(80);
  ASSERT_TRUE(w.WaitSamples(4));

  const std::vector<RecordingRenderer::Call> calls = w.renderer->Calls();
  // One type check, one type setting and four samples.
  ASSERT_EQ(calls.size(), 6u);
  const Kind kinds[] = {Kind::kCheck, Kind::kSet,    Kind::kFirst,
                        Kind::kRender, Kind::kRender, Kind::kRender};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].kind, kinds[i]) << i;
    // This holds for the type calls as well: RenderOutput was called on the test's thread, but the
    // renderer is asked on the streaming thread.
    EXPECT_NE(calls[i].thread, os::CurrentThreadId()) << i;
    EXPECT_EQ(calls[i].thread, calls[0].thread) << i;  // the one streaming thread
    EXPECT_TRUE(calls[i].locked) << i;
  }
}

TEST(MovieRendererTest, TheMediaTypeIsRgb24TopDownWithRowsPaddedToFourBytes) {
  MovieWorld w;
  TestMovieSpec spec = Spec(2);
  spec.width = 7;  // 21 bytes of pixels, 24 per row
  spec.height = 3;
  w.Open(spec);
  // The renderer copied the type in CheckMediaType, which RenderOutput has already caused inside
  // Open, so it can be read before the player runs.
  const MediaType& t = w.renderer->type;
  EXPECT_EQ(t.majorType, kMediaTypeVideo);
  EXPECT_EQ(t.subtype, kMediaSubtypeRgb24);
  EXPECT_EQ(t.formatType, kFormatTypeVideoInfo);
  EXPECT_EQ(t.videoInfo.bitmap.width, 7);
  // A negative height marks rows stored from the top down.
  EXPECT_EQ(t.videoInfo.bitmap.height, -3);
  EXPECT_EQ(t.videoInfo.bitmap.bitCount, 24);
  EXPECT_EQ(t.videoInfo.bitmap.sizeImage, 72u);
  EXPECT_EQ(t.sampleSize, 72u);
  EXPECT_EQ(t.videoInfo.averageTimePerFrame, 400'000);

  ASSERT_EQ(w.player->Run(), S_OK);
  ASSERT_TRUE(w.WaitSamples(1));
  Clock::AdvanceMs(40);
  ASSERT_TRUE(w.WaitSamples(2));
  const std::vector<uint8_t> pixels = testkit::TestMovieFrame(7, 3, 1);
  const std::vector<uint8_t> sample = w.renderer->Calls().back().bytes;
  // Must stop the test on a mismatch, since the loop below indexes up to byte 71.
  ASSERT_EQ(sample.size(), 72u);
  for (size_t y = 0; y < 3; ++y) {
    // The expected pixels are packed at 21 bytes per row and the sample's rows start every 24: row
    // 1 compares pixels 21 to 41 with sample bytes 24 to 44.
    EXPECT_TRUE(std::equal(pixels.begin() + y * 21, pixels.begin() + (y + 1) * 21,
                           sample.begin() + y * 24))
        << "row " << y;
    // The three padding bytes or-ed together are zero only if each of them is.
    EXPECT_EQ(sample[y * 24 + 21] | sample[y * 24 + 22] | sample[y * 24 + 23], 0) << y;
  }
}

TEST(MovieRendererTest, ARefusedTypeFailsRenderOutput) {
  struct Case {
    HResult check, set, expected;
  };
  // Failures are handed on unchanged. S_FALSE is a success code but not S_OK, so it counts as a
  // refusal and becomes VFW_E_TYPE_NOT_ACCEPTED.
  const Case cases[] = {
      {E_FAIL, S_OK, E_FAIL},
      {E_INVALIDARG, S_OK, E_INVALIDARG},
      {S_FALSE, S_OK, VFW_E_TYPE_NOT_ACCEPTED},
      {S_OK, E_FAIL, E_FAIL},
  };
  for (const Case& c : cases) {
    MovieWorld w;
    w.renderer->checkResult = c.check;
    w.renderer->setResult = c.set;
    w.Write(Spec(3));
    ASSERT_EQ(w.player->AddVideoRenderer(w.renderer, "VideoTextureRenderer"), S_OK);
    ASSERT_EQ(w.player->OpenSource("./RES/H00000.bin"), S_OK);
    EXPECT_EQ(w.player->RenderOutput(kPinOutput), c.expected);
    // A refused type leaves the player unconnected, so there is nothing to run.
    EXPECT_EQ(w.player->Run(), E_UNEXPECTED);
    // SetMediaType is called only after the check returned S_OK: two calls then, otherwise one.
    EXPECT_EQ(w.renderer->Calls().size(), c.check == S_OK ? 2u : 1u);
  }
}

// --- States and pacing on the manual clock ---

TEST(MoviePlayerTest, RunSettlesOnceTheStreamHasStarted) {
  MovieWorld w;
  w.Open(Spec(3));
  // Starts with a value other than the expected one, so reading kStopped proves that GetState
  // wrote it.
  FilterState state = FilterState::kRunning;
  EXPECT_EQ(w.player->GetState(0, &state), S_OK);
  EXPECT_EQ(state, FilterState::kStopped);

  // While the test holds the renderer lock the stream cannot deliver its
  // first frame, so the run cannot have settled.
  w.renderer->LockRenderer();
  // Run returns while the lock is held, so it does not wait for the stream to deliver.
  ASSERT_EQ(w.player->Run(), S_OK);
  // With a timeout of 0 the call reports at once: the state being moved to, and a code saying it
  // has not been reached.
  EXPECT_EQ(w.player->GetState(0, &state), VFW_S_STATE_INTERMEDIATE);
  EXPECT_EQ(state, FilterState::kRunning);
  EXPECT_EQ(w.renderer->Samples(), 0u);
  // Has to come before Settled, which would otherwise spin until its time limit.
  w.renderer->UnlockRenderer();
  ASSERT_TRUE(w.Settled());
  EXPECT_EQ(w.renderer->Frames(Kind::kRender), std::vector<uint32_t>{0});
}

TEST(MoviePlayerTest, PauseShowsTheFirstFrameAndHoldsTheClock) {
  MovieWorld w;
  w.Open(Spec(4));
  ASSERT_EQ(w.player->Pause(), S_OK);
  ASSERT_TRUE(w.Settled());
  EXPECT_EQ(w.renderer->Frames(Kind::kFirst), std::vector<uint32_t>{0});
  EXPECT_TRUE(w.renderer->Frames(Kind::kRender).empty());

  // Running on, the cued frame is rendered at once, the next one a frame
  // time later.
  ASSERT_EQ(w.player->Run(), S_OK);
  // Two samples without moving the clock: frame 0 as the cue and frame 0 rendered.
  ASSERT_TRUE(w.WaitSamples(2));
  Clock::AdvanceMs(40);
  ASSERT_TRUE(w.WaitSamples(3));
  EXPECT_EQ(w.renderer->Frames(Kind::kRender), (std::vector<uint32_t>{0, 1}));

  // Paused mid-frame, time passes without frames; the position holds.
  Clock::AdvanceMs(10);
  // The clock has run 40 + 10 = 50 ms, which is the 500'000 expected as the position below.
  ASSERT_EQ(w.player->Pause(), S_OK);
  ASSERT_TRUE(w.Settled());
  // Long enough for five frames if the pause did not hold the stream.
  Clock::AdvanceMs(200);
  // The count is already reached, so this really waits for the stream to be idle again. Without it
  // a late sample could slip past the next check.
  ASSERT_TRUE(w.WaitSamples(3));
  EXPECT_EQ(w.renderer->Samples(), 3u);
  int64_t position = 0;
  EXPECT_EQ(w.player->GetCurrentPosition(&position), S_OK);
  EXPECT_EQ(position, 500'000);
  // Frame 2 comes 30 ms after running on.
  ASSERT_EQ(w.player->Run(), S_OK);
  ASSERT_TRUE(w.Settled());
  // Frame 2 is due at 80 ms and the position is 50 ms: 29 ms reach 79 and bring nothing, one more
  // brings the frame.
  Clock::AdvanceMs(29);
  ASSERT_TRUE(w.WaitSamples(3));
  EXPECT_EQ(w.renderer->Samples(), 3u);
  Clock::AdvanceMs(1);
  ASSERT_TRUE(w.WaitSamples(4));
  EXPECT_EQ(w.renderer->Frames(Kind::kRender), (std::vector<uint32_t>{0, 1, 2}));
}

// Every frame comes when the clock reaches its time, exactly once and in
// order, and the end is reported once, when the last frame's time is over.
TEST(MoviePlayerTest, OneFramePerFrameTimeThenOneEnd) {
  struct Case {
    uint32_t numerator, denominator;
  };
  // Frame times of 40 ms, about 33.37 ms, which is no whole number of microseconds, and 1 ms.
  const Case cases[] = {{25, 1}, {30000, 1001}, {1000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator);
    constexpr uint32_t kFrames = 6;
    MovieWorld w;
    TestMovieSpec spec = Spec(kFrames, c.numerator, c.denominator);
    w.Open(spec);
    internal::SourceInfo info;
    info.rateNumerator = c.numerator;
    info.rateDenominator = c.denominator;
    info.frameCount = kFrames;
    // The clock moves in whole microseconds: each step reaches the next
    // frame's time (100 ns units, rounded up to microseconds).
    auto reach = [&](uint32_t frame) { return (internal::FrameTime(info, frame) + 9) / 10; };

    ASSERT_EQ(w.player->Run(), S_OK);
    ASSERT_TRUE(w.Settled());
    // On entering round i the clock stands at the time of frame i - 1, so i samples are due. The
    // last round moves the clock to the end of the last frame.
    for (uint32_t i = 1; i <= kFrames; ++i) {
      ASSERT_TRUE(w.WaitSamples(i));
      // WaitSamples accepts more samples than asked for, so the exact count needs its own check.
      ASSERT_EQ(w.renderer->Samples(), i);  // nothing before its time
      int32_t code = 0;
      EXPECT_EQ(w.PollEvent(&code), E_ABORT);
      // Steps are differences between rounded absolute times, so rounding does not add up. At
      // 30000/1001 the first step is 33'367 microseconds.
      Clock::Advance(static_cast<uint64_t>(reach(i) - reach(i - 1)));
    }
    int32_t code = 0;
    ASSERT_EQ(w.NextEvent(&code), S_OK);
    EXPECT_EQ(code, kEcComplete);
    ASSERT_TRUE(w.WaitSamples(kFrames));
    Clock::AdvanceMs(1000);
    ASSERT_TRUE(w.WaitSamples(kFrames));
    EXPECT_EQ(w.PollEvent(&code), E_ABORT);  // exactly one

    const std::vector<RecordingRenderer::Call> calls = w.renderer->Calls();
    // The type check, the type setting and one render per frame. There is no kFirst sample because
    // the player ran without being paused first.
    ASSERT_EQ(calls.size(), 2 + kFrames);
    for (uint32_t i = 0; i < kFrames; ++i) {
      EXPECT_EQ(calls[2 + i].kind, Kind::kRender);
      EXPECT_EQ(calls[2 + i].frame, i);
      // The sample carries the exact frame time, not the rounded time the clock was moved to.
      EXPECT_EQ(calls[2 + i].start, internal::FrameTime(info, i));
    }
    int64_t position = 0, duration = 0;
    EXPECT_EQ(w.player->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(w.player->GetDuration(&duration), S_OK);
    // The position stops at the duration although the clock went on for another second.
    EXPECT_EQ(position, duration);
  }
}

TEST(MoviePlayerTest, SeekingToZeroReplaysFromTheFirstFrame) {
  MovieWorld w;
  w.Open(Spec(3));
  ASSERT_EQ(w.player->Run(), S_OK);
  ASSERT_TRUE(w.WaitSamples(1));
  Clock::AdvanceMs(40);
  ASSERT_TRUE(w.WaitSamples(2));
  Clock::AdvanceMs(40);
  ASSERT_TRUE(w.WaitSamples(3));
  // The third step reaches 120 ms, the end of frame 2, and brings the end event instead of a
  // sample.
  Clock::AdvanceMs(40);
  int32_t code = 0;
  ASSERT_EQ(w.NextEvent(&code), S_OK);
  ASSERT_EQ(code, kEcComplete);

  int64_t zero = 0;
  // The player was not stopped after the end, so seeking alone restarts the stream: frame 0
  // arrives as the fourth sample without another Run or a clock step.
  EXPECT_EQ(w.player->SetPositions(&zero, kSeekingAbsolutePositioning, nullptr,
                                   kSeekingNoPositioning),
            S_OK);
  ASSERT_TRUE(w.WaitSamples(4));
  Clock::AdvanceMs(40);
  ASSERT_TRUE(w.WaitSamples(5));
  Clock::AdvanceMs(40);
  ASSERT_TRUE(w.WaitSamples(6));
  Clock::AdvanceMs(40);
  ASSERT_EQ(w.NextEvent(&code), S_OK);  // the replay ends again
  EXPECT_EQ(code, kEcComplete);
  EXPECT_EQ(w.renderer->Frames(Kind::kRender), (std::vector<uint32_t>{0, 1, 2, 0, 1, 2}));

  // The one way of seeking the player offers.
  int64_t far = 3 * 400'000 + 1, minus = -1;
  // Three frames last 1'200'000 units, so this target lies one unit past the end.
  EXPECT_EQ(w.player->SetPositions(&far, kSeekingAbsolutePositioning, nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(w.player->SetPositions(&minus, kSeekingAbsolutePositioning, nullptr, 0),
            E_INVALIDARG);
  EXPECT_EQ(w.player->SetPositions(&zero, 2, nullptr, 0), E_INVALIDARG);
  // Asking for a stop position is told apart from a bad argument: E_NOTIMPL, not E_INVALIDARG.
  EXPECT_EQ(w.player->SetPositions(&zero, kSeekingAbsolutePositioning, &zero,
                                   kSeekingAbsolutePositioning),
            E_NOTIMPL);
  uint32_t caps = 0;
  EXPECT_EQ(w.player->GetCapabilities(&caps), S_OK);
  // Compared for equality, so an additional capability bit would fail the test as well.
  EXPECT_EQ(caps, kSeekingCanSeekAbsolute | kSeekingCanSeekForwards | kSeekingCanSeekBackwards |
                      kSeekingCanGetCurrentPos | kSeekingCanGetDuration);
}

TEST(MoviePlayerTest, StopKeepsThePositionAndRunResumesFromItsFrame) {
  MovieWorld w;
  w.Open(Spec(5));
  ASSERT_EQ(w.player->Run(), S_OK);
  ASSERT_TRUE(w.WaitSamples(1));
  Clock::AdvanceMs(50);  // frame 1 at 40 ms, stopped at 50
  ASSERT_TRUE(w.WaitSamples(2));
  ASSERT_EQ(w.player->Stop(), S_OK);
  // Checked without waiting: once Stop returns, the stopped state has been reached.
  EXPECT_EQ(w.player->GetState(0, nullptr), S_OK);
  int64_t position = 0;
  EXPECT_EQ(w.player->GetCurrentPosition(&position), S_OK);
  EXPECT_EQ(position, 500'000);
  Clock::AdvanceMs(500);
  // Running again shows the frame holding the position, then goes on.
  ASSERT_EQ(w.player->Run(), S_OK);
  // The position of 50 ms lies in frame 1, which spans 40 to 80 ms, so that frame is rendered a
  // second time. Frame 2 follows after the remaining 30 ms; the 500 ms spent stopped do not count.
  ASSERT_TRUE(w.WaitSamples(3));
  Clock::AdvanceMs(30);
  ASSERT_TRUE(w.WaitSamples(4));
  EXPECT_EQ(w.renderer->Frames(Kind::kRender), (std::vector<uint32_t>{0, 1, 1, 2}));
}

// A file that loses frames after it was opened ends the stream with an
// error report and the end, instead of reading past what is there.
TEST(MoviePlayerTest, AFileCutWhilePlayingEndsTheStream) {
  MovieWorld w;
  w.Open(Spec(3));
  // Cut after Open, so the player still expects three frames. What is left holds frame 0 whole but
  // not frame 1, which is why exactly one sample arrives.
  std::filesystem::resize_file(w.Sandbox().Data() + "/RES/H00000.bin", 40 + 96 + 10);
  ASSERT_EQ(w.player->Run(), S_OK);
  ASSERT_TRUE(w.WaitSamples(1));
  Clock::AdvanceMs(40);
  int32_t code = 0;
  // The order matters to a caller: the error is reported first, then the usual end event, so code
  // that waits only for the end still gets it.
  ASSERT_EQ(w.NextEvent(&code), S_OK);
  EXPECT_EQ(code, kEcErrorAbort);
  ASSERT_EQ(w.NextEvent(&code), S_OK);
  EXPECT_EQ(code, kEcComplete);
  EXPECT_EQ(w.renderer->Frames(Kind::kRender), std::vector<uint32_t>{0});
}

TEST(MoviePlayerTest, EventsAndVolume) {
  // No source is opened here: the event queue and the volume work on a player that has only been
  // created.
  MovieWorld w;
  int32_t code = 0;
  intptr_t p1 = 0, p2 = 0;
  EXPECT_EQ(w.player->GetEvent(nullptr, &p1, &p2, 0), E_POINTER);
  EXPECT_EQ(w.player->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  // Accepts an event that was never fetched from the queue.
  EXPECT_EQ(w.player->FreeEventParams(kEcComplete, 0, 0), S_OK);

  // 1 is outside the accepted range, so the 0 read back is the player's own starting volume.
  int32_t volume = 1;
  EXPECT_EQ(w.player->GetVolume(&volume), S_OK);
  EXPECT_EQ(volume, 0);
  // Both ends of the range and a value between them; the refusals below are one step outside each
  // end.
  const int32_t accepted[] = {-10'000, -800, 0};
  for (int32_t v : accepted) {
    EXPECT_EQ(w.player->SetVolume(v), S_OK);
    EXPECT_EQ(w.player->GetVolume(&volume), S_OK);
    EXPECT_EQ(volume, v);
  }
  EXPECT_EQ(w.player->SetVolume(-10'001), E_INVALIDARG);
  EXPECT_EQ(w.player->SetVolume(1), E_INVALIDARG);
  // A refused volume changes nothing: the last accepted value, 0, is still set.
  EXPECT_EQ(w.player->GetVolume(&volume), S_OK);
  EXPECT_EQ(volume, 0);
}

}  // namespace
}  // namespace pf::movie::test
