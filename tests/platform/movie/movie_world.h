#pragma once
// The world of a player test: a sandbox, a renderer that records every call
// it gets (thread, lock, frame), a movie file written by the test kit, and
// a player opened on it, released at the end.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "pf/movie.h"
#include "pf/os/thread.h"
#include "platform/testkit/movie_probe.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/test_movie_writer.h"
#include "tests/platform/os/thread_helpers.h"

namespace pf::movie::test {

using os::test::SpinUntil;

class RecordingRenderer : public CBaseVideoRenderer {
 public:
  enum class Kind { kCheck, kSet, kRender, kFirst };
  struct Call {
    Kind kind = Kind::kCheck;
    uint32_t thread = 0;
    bool locked = false;
    uint32_t frame = 0;  // the sample's first blue byte (the frame index)
    int64_t start = 0;
    std::vector<uint8_t> bytes;  // the sample
  };

  static RecordingRenderer* Make() { return new RecordingRenderer(); }

  HResult checkResult = S_OK;
  HResult setResult = S_OK;
  MediaType type{};
  // Set by a test once Stop has returned: a sample after it is a fault.
  std::atomic<bool> stopped{false};
  std::atomic<uint32_t> afterStop{0};

  HResult CheckMediaType(const MediaType* t) override {
    Record(Kind::kCheck, nullptr);
    if (t) type = *t;
    return checkResult;
  }
  HResult SetMediaType(const MediaType*) override {
    Record(Kind::kSet, nullptr);
    return setResult;
  }
  HResult DoRenderSample(CMediaSample* s) override {
    Record(Kind::kRender, s);
    return S_OK;
  }
  void OnReceiveFirstSample(CMediaSample* s) override { Record(Kind::kFirst, s); }

  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // Samples of either kind so far.
  uint32_t Samples() const { return samples_.load(); }
  // The frame indexes of the samples of `kind`, in order.
  std::vector<uint32_t> Frames(Kind kind) {
    std::vector<uint32_t> frames;
    for (const Call& c : Calls()) {
      if (c.kind == kind) frames.push_back(c.frame);
    }
    return frames;
  }

 private:
  RecordingRenderer() = default;
  void Record(Kind kind, CMediaSample* s) {
    Call c;
    c.kind = kind;
    c.thread = os::CurrentThreadId();
    c.locked = HoldsRendererLock();
    if (s) {
      uint8_t* data = nullptr;
      int64_t end = 0;
      s->GetPointer(&data);
      s->GetTime(&c.start, &end);
      c.bytes.assign(data, data + s->GetActualDataLength());
      c.frame = c.bytes.empty() ? 0 : c.bytes[0];
      if (stopped.load()) afterStop.fetch_add(1);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back(std::move(c));
    }
    if (s) samples_.fetch_add(1);
  }
  std::mutex mutex_;
  std::vector<Call> calls_;
  std::atomic<uint32_t> samples_{0};
};

class MovieWorld {
  testkit::Sandbox sandbox_;  // first in, last out

 public:
  explicit MovieWorld(testkit::Sandbox::Options options = {}) : sandbox_(options) {
    renderer = RecordingRenderer::Make();
    EXPECT_EQ(CPlayer::Create(&player), S_OK);
  }
  ~MovieWorld() {
    if (player) player->Release();
    renderer->Release();
  }
  MovieWorld(const MovieWorld&) = delete;
  MovieWorld& operator=(const MovieWorld&) = delete;

  const testkit::Sandbox& Sandbox() const { return sandbox_; }

  // Writes the movie as "G:\RES\<name>".
  void Write(const testkit::TestMovieSpec& spec, const std::string& name = "H00000.bin") {
    ASSERT_TRUE(sandbox_.WriteFile("data/RES/" + name, testkit::WriteTestMovie(spec)));
  }
  // Writes, opens and connects the movie through its "Output" pin.
  void Open(const testkit::TestMovieSpec& spec) {
    Write(spec);
    ASSERT_EQ(player->AddVideoRenderer(renderer, "VideoTextureRenderer"), S_OK);
    ASSERT_EQ(player->OpenSource("./RES/H00000.bin"), S_OK);
    ASSERT_EQ(player->RenderOutput(kPinOutput), S_OK);
  }

  bool Settled() {
    return SpinUntil([&] { return player->GetState(0, nullptr) == S_OK; });
  }
  // The renderer has had `samples` samples and the stream waits again, so
  // nothing more comes until the clock moves or a command arrives.
  bool WaitSamples(uint32_t samples) {
    return SpinUntil([&] {
      return renderer->Samples() >= samples && testkit::MovieProbe::StreamWaiting(player);
    });
  }
  // The next event, within the hang bound; E_ABORT when none.
  HResult NextEvent(int32_t* code) {
    intptr_t p1 = 0, p2 = 0;
    HResult hr = E_ABORT;
    SpinUntil([&] { return (hr = player->GetEvent(code, &p1, &p2, 0)) == S_OK; });
    if (hr == S_OK) player->FreeEventParams(*code, p1, p2);
    return hr;
  }
  HResult PollEvent(int32_t* code) {
    intptr_t p1 = 0, p2 = 0;
    const HResult hr = player->GetEvent(code, &p1, &p2, 0);
    if (hr == S_OK) player->FreeEventParams(*code, p1, p2);
    return hr;
  }

  CPlayer* player = nullptr;
  RecordingRenderer* renderer = nullptr;
};

}  // namespace pf::movie::test
