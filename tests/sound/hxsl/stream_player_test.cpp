/*
 * Runs a stream player on the capture output and checks what it records, reports and plays. Calls
 * such as StreamPlay and StreamStop leave commands in the player's pending record, and
 * ProcessFrame later takes them up. RunUntil therefore steps frames and rendering until a
 * condition holds. Results are read from the state bits, from notifications gathered under a lock,
 * and from the capture's samples and voice log. A test calls MakePlayer first and then MakeWav
 * once, because the memory file refuses a second open.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/testkit/clock.h"
#include "sound/hxsl/hxsl_fx_biquad.h"
#include "sound/hxsl/hxsl_stream_player.h"
#include "tests/sound/hxsl/core_fixture.h"
#include "tools/data_writers/stream_file_writer.h"

namespace {

class StreamPlayerTest : public CoreFixture {
 protected:
  // RunUntil sleeps for real milliseconds between frames, so the clock has to run in real time
  // too.
  StreamPlayerTest() { pf::testkit::Clock::SetMode(pf::ClockMode::kReal); }
  // The player is destroyed before its memory is freed. The ring, the WAV bytes, the file and the
  // note list are members, so they outlive this body and are still valid while the player shuts
  // down. A test that made no player frees a null pointer, which does nothing.
  ~StreamPlayerTest() override {
    if (player_ != nullptr) hxsl::StreamDestroyPlayer(player_);
    player_ = nullptr;
    std::free(memory_);
  }

  void MakePlayer() {
    ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
    // the next 64: 100 bytes would become 128.
    memory_ = std::aligned_alloc(64, (sizeof(hxsl::CHxslStreamPlayer) + 63) / 64 * 64);
    ring_.resize(200000);
    hxsl::StreamSettings settings;
    settings.buffer = ring_.data();
    settings.bufferSize = static_cast<uint32_t>(ring_.size());
    ASSERT_EQ(hxsl::StreamCreatePlayer(core_, memory_, &player_, &settings, sizeof(hxsl::CHxslStreamPlayer)),
              hxsl::kHxslOk);
    // The fixture goes along as the user pointer, which is how the static callback finds its note
    // list.
    hxsl::StreamSetNotification(player_, &StreamPlayerTest::OnNotify, this, 0xFF);
  }

  // A memory WAV of `frames` at 48 kHz, mono.
  void MakeWav(uint32_t frames) {
    datawriters::WavImage image;
    image.channels = 1;
    image.rate = 48000;
    const std::vector<int16_t> tone = datawriters::MakeTestTone(frames, 1, 48000);
    // Two bytes for each 16-bit sample: 4800 mono frames become 9600 bytes.
    image.samples.resize(tone.size() * 2);
    std::memcpy(image.samples.data(), tone.data(), image.samples.size());
    wav_ = datawriters::BuildWavFile(image);
    // The file points into wav_ instead of holding its own bytes, so wav_ must not be resized or
    // rebuilt while the file is open.
    ASSERT_EQ(file_.OpenMemory(wav_.data(), wav_.size()), hxsl::kStrFileOk);
  }

  // Appends under the lock that Notes() also takes, so a notification from another thread cannot
  // disturb a copy being made.
  static void OnNotify(void* user, uint32_t events) {
    auto* self = static_cast<StreamPlayerTest*>(user);
    std::lock_guard<std::mutex> hold(self->lock_);
    self->notes_.push_back(events);
  }
  // Returns a copy, so callers can walk the list without holding the lock.
  std::vector<uint32_t> Notes() {
    std::lock_guard<std::mutex> hold(lock_);
    return notes_;
  }
  // Counts notifications, not bits: one that carries several events, say 0x5, counts once for bit
  // 1 and once for bit 4.
  int CountEvent(uint32_t bit) {
    int n = 0;
    for (const uint32_t e : Notes()) n += (e & bit) != 0 ? 1 : 0;
    return n;
  }

  // Steps frames and passes until `done` holds (bounded).
  bool RunUntil(const std::function<bool()>& done) {
    // The condition is tested after a step, so at least one frame is processed even if it already
    // held. With a sleep of 1 ms or more in each pass, giving up takes at least 3 seconds; the
    // sleep also lets other threads work.
    for (int i = 0; i < 3000; ++i) {
      hxsl::ProcessFrame(core_, 0);
      capture_.RenderQuanta(2);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  hxsl::CHxslStreamPlayer* player_ = nullptr;
  void* memory_ = nullptr;
  std::vector<uint8_t> ring_;
  std::vector<uint8_t> wav_;
  hxsl::CHxslStrFile file_;
  std::mutex lock_;
  std::vector<uint32_t> notes_;
};

// Each bad value is tried alone on an otherwise default request, so a refusal can be traced to
// that one field.
TEST_F(StreamPlayerTest, OutOfRangeRequestsRecordNothing) {
  MakePlayer();
  MakeWav(4800);
  const hxsl::StreamGroupLevel sixth[] = {{6, 0.5f}};
  const hxsl::StreamGroupLevel negative[] = {{1, -0.1f}};
  const hxsl::StreamGroupLevel twice[] = {{2, 0.5f}, {2, 0.7f}};
  struct Case {
    const char* name;
    hxsl::StreamPlayRequest request;
  };
  hxsl::StreamPlayRequest base;
  std::vector<Case> cases;
  hxsl::StreamPlayRequest r = base;
  r.fadeInTime = 40000;
  cases.push_back({"fade-in", r});
  r = base;
  r.flags = hxsl::kPlayVolumeGiven;
  r.volume = 1.5f;
  cases.push_back({"volume", r});
  r = base;
  r.flags = hxsl::kPlayPitchGiven;
  r.pitch = -2.5f;
  cases.push_back({"pitch", r});
  r = base;
  r.flags = hxsl::kPlayCutoffGiven;
  // One above 24000, which is half the WAV's rate of 48000.
  r.cutoff = 24001;
  cases.push_back({"cutoff", r});
  r = base;
  r.groupLevelCount = 1;
  r.groupLevels = sixth;
  cases.push_back({"group 6", r});
  // Keeps the count of 1 from the case before and swaps the array only.
  r.groupLevels = negative;
  cases.push_back({"negative level", r});
  r.groupLevelCount = 2;
  r.groupLevels = twice;
  cases.push_back({"group twice", r});
  for (const Case& c : cases) {
    EXPECT_EQ(hxsl::StreamPlay(player_, &file_, 0, &c.request), hxsl::kHxslBadArgument) << c.name;
  }
  // An accepted play would show state 3 and hold the file at once, even before a frame runs, so
  // these two checks catch a refused request that left something behind.
  EXPECT_EQ(hxsl::StreamGetState(player_), 0u);
  EXPECT_FALSE(file_.IsInUse());
  EXPECT_EQ(hxsl::StreamStop(player_, 40000, 1), hxsl::kHxslBadArgument);
  EXPECT_EQ(hxsl::StreamSetGroupLevels(player_, 1, sixth), hxsl::kHxslBadArgument);
  EXPECT_EQ(hxsl::StreamSetGroupLevels(player_, 2, twice), hxsl::kHxslBadArgument);
  EXPECT_EQ(hxsl::StreamSetMasterVolume(player_, 0.5f, 30001), hxsl::kHxslBadArgument);
  EXPECT_EQ(hxsl::StreamSetLowPass(player_, 30000), hxsl::kHxslBadArgument);
  // Covers the refused setters as well as the plays: a bit left here would be acted on by a later
  // frame.
  EXPECT_EQ(player_->pending.commands, 0u);
  EXPECT_EQ(hxsl::StreamGetPlayerIndex(player_), 0);
}

// No frame runs before the first RunUntil, so the play, the pause and both stops meet in the same
// pending record.
TEST_F(StreamPlayerTest, StopsMergeAndAStopInThePlaysFrameCancelsIt) {
  MakePlayer();
  MakeWav(48000);
  hxsl::StreamPlayRequest request;
  ASSERT_EQ(hxsl::StreamPlay(player_, &file_, 0, &request), hxsl::kHxslOk);
  EXPECT_TRUE(file_.IsInUse());
  EXPECT_EQ(hxsl::StreamGetState(player_), 3u);
  ASSERT_EQ(hxsl::StreamPause(player_), hxsl::kHxslOk);
  // The pause adds 8 to the earlier 3 while the play is still waiting.
  EXPECT_EQ(hxsl::StreamGetState(player_), 11u);
  ASSERT_EQ(hxsl::StreamStop(player_, 0, 1), hxsl::kHxslOk);
  EXPECT_FALSE(file_.IsInUse());  // the play and its file are dropped
  EXPECT_EQ(player_->pending.commands & hxsl::kStreamCmdPlay, 0u);
  // A fading stop does not replace the immediate one.
  ASSERT_EQ(hxsl::StreamStop(player_, 500, 2), hxsl::kHxslOk);
  EXPECT_EQ(player_->pending.stopFadeTime, 0u);
  // Lets a frame consume the merged stop, so that the second half starts from an empty record.
  ASSERT_TRUE(RunUntil([&] { return player_->pending.commands == 0; }));
  EXPECT_EQ(hxsl::StreamGetState(player_) & hxsl::kChannelPlaying, 0u);
  // An immediate stop after a fading one replaces it.
  ASSERT_EQ(hxsl::StreamStop(player_, 500, 2), hxsl::kHxslOk);
  EXPECT_EQ(player_->pending.stopFadeTime, 500u);
  ASSERT_EQ(hxsl::StreamStop(player_, 0, 1), hxsl::kHxslOk);
  EXPECT_EQ(player_->pending.stopFadeTime, 0u);
}

TEST_F(StreamPlayerTest, AStreamThatEndsByItselfReportsItsStopOnce) {
  MakePlayer();
  // 9600 frames last 0.2 seconds at 48 kHz, so the stream runs out without a StreamStop.
  MakeWav(9600);
  hxsl::StreamPlayRequest request;
  request.flags = hxsl::kPlayVolumeGiven;
  request.volume = 0.8f;
  ASSERT_EQ(hxsl::StreamPlay(player_, &file_, 0, &request), hxsl::kHxslOk);
  ASSERT_TRUE(RunUntil([&] { return CountEvent(hxsl::kChannelEventStarted) > 0; }));
  ASSERT_TRUE(RunUntil([&] { return CountEvent(hxsl::kChannelEventStopped) > 0; }));
  // A few more frames: the stop is not reported again.
  for (int i = 0; i < 50; ++i) {
    hxsl::ProcessFrame(core_, 0);
    capture_.RenderQuanta(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(CountEvent(hxsl::kChannelEventStopped), 1);
  EXPECT_EQ(hxsl::StreamGetState(player_) & hxsl::kChannelPlaying, 0u);
  EXPECT_FALSE(file_.IsInUse());
  // Events alone could come from a silent run; the peak shows that sound reached the master.
  float peak = 0.0f;
  for (const float s : capture_.Master()) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.05f);
  hxsl::StreamStatus status;
  ASSERT_EQ(hxsl::StreamGetStatus(player_, &status), hxsl::kHxslOk);
  EXPECT_EQ(status.readerValue, -1);
}

TEST_F(StreamPlayerTest, PauseResumeAndAFadingStopAct) {
  MakePlayer();
  // Three seconds of sound leave room for the pause and both fades, so the stop comes from
  // StreamStop and not from the end of the data.
  MakeWav(48000 * 3);
  hxsl::StreamPlayRequest request;
  request.fadeInTime = 50;
  ASSERT_EQ(hxsl::StreamPlay(player_, &file_, 0, &request), hxsl::kHxslOk);
  ASSERT_TRUE(RunUntil([&] { return (hxsl::StreamGetState(player_) & hxsl::kChannelPlaying) != 0 &&
                                    (hxsl::StreamGetState(player_) & hxsl::kChannelFadingIn) == 0; }));
  // The notification follows the state change outside the channel's lock.
  EXPECT_TRUE(RunUntil([&] { return CountEvent(hxsl::kChannelEventFadeDone) >= 1; }));
  ASSERT_EQ(hxsl::StreamPause(player_), hxsl::kHxslOk);
  ASSERT_TRUE(RunUntil([&] { return CountEvent(hxsl::kChannelEventPaused) == 1; }));
  EXPECT_NE(hxsl::StreamGetState(player_) & hxsl::kChannelPaused, 0u);
  ASSERT_EQ(hxsl::StreamResume(player_), hxsl::kHxslOk);
  ASSERT_TRUE(RunUntil([&] { return (hxsl::StreamGetState(player_) & hxsl::kChannelPaused) == 0; }));
  ASSERT_TRUE(RunUntil([&] { return CountEvent(hxsl::kChannelEventResumed) == 1; }));
  ASSERT_EQ(hxsl::StreamStop(player_, 60, 2), hxsl::kHxslOk);
  // Fading out is a passing state, so it is polled after each short step and has to be seen before
  // the stopped event is awaited.
  ASSERT_TRUE(RunUntil([&] { return (hxsl::StreamGetState(player_) & hxsl::kChannelFadingOut) != 0; }));
  ASSERT_TRUE(RunUntil([&] { return CountEvent(hxsl::kChannelEventStopped) == 1; }));
  EXPECT_EQ(hxsl::StreamGetState(player_) & hxsl::kChannelPlaying, 0u);
}

}  // namespace

namespace {

// Keeps log order, so the last block is the newest and a growing count means a new send. In each
// block, value 0 is the enabled word and value 1 is b0.
std::vector<std::vector<float>> FilterBlocksSent(const std::vector<pf::audio::AudioCall>& log) {
  std::vector<std::vector<float>> blocks;
  for (const pf::audio::AudioCall& c : log) {
    // The filters' 24-byte blocks (the group limiters get 20 bytes a frame).
    if (c.op == "SetEffectParameters" && c.result == pf::S_OK && c.values.size() == 6) blocks.push_back(c.values);
  }
  return blocks;
}

}  // namespace

TEST_F(StreamPlayerTest, ThePlaysCutoffAndLaterLowPassesReachTheVoicesFilter) {
  MakePlayer();
  MakeWav(48000 * 2);
  hxsl::StreamPlayRequest request;
  request.flags = hxsl::kPlayCutoffGiven;
  request.cutoff = 1000;
  ASSERT_EQ(hxsl::StreamPlay(player_, &file_, 0, &request), hxsl::kHxslOk);
  ASSERT_TRUE(RunUntil([&] { return CountEvent(hxsl::kChannelEventStarted) > 0; }));
  hxsl::BiquadParams lowPass;
  // The expected block comes from the same DesignFilter, so the test checks that the cutoff
  // reaches the voice, not the filter's arithmetic.
  ASSERT_TRUE(hxsl::DesignFilter({hxsl::kDesignLowPass, 1000.0f, 0.7071f, 1.0f}, &lowPass));
  std::vector<std::vector<float>> blocks = FilterBlocksSent(capture_.VoiceLog());
  // Both filters are applied at the start: filter 0 the low-pass, filter 1
  // its pass-through record.
  ASSERT_GE(blocks.size(), 2u);
  EXPECT_EQ(blocks[blocks.size() - 2][1], lowPass.b0);
  // (The log shows the enabled word as the float of its bits.)
  EXPECT_EQ(std::vector<float>(blocks.back().begin() + 1, blocks.back().end()),
            (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
  ASSERT_EQ(hxsl::StreamSetLowPass(player_, 0), hxsl::kHxslOk);
  // Counts the blocks copied before the call. The new low-pass is sent by a later frame, so the
  // wait ends once the log holds more than that.
  const size_t before = blocks.size();
  ASSERT_TRUE(RunUntil([&] { return FilterBlocksSent(capture_.VoiceLog()).size() > before; }));
  blocks = FilterBlocksSent(capture_.VoiceLog());
  // A cutoff of 0 opens the filter: b0 is 1 and the next coefficient 0, as in the pass-through
  // record above.
  EXPECT_EQ(blocks.back()[1], 1.0f);
  EXPECT_EQ(blocks.back()[2], 0.0f);
}
