#pragma once
// The streaming voice (CHxslXA2Stream): one stream from a reader holder
// played through one source voice, its four 32 KiB buffers refilled by a
// refill thread of its own as the voice finishes them. Also the curved fade
// ramp the stream player uses for its volume fades (FadeRamp).
//
// Three threads meet here: the caller (the stream player, under the library
// lock), the refill thread and the audio layer's pass thread, whose voice
// callbacks touch only a record's state byte and release the buffer-end
// semaphore. The stream's lock guards the indices, records and state; the
// holder's lock guards the reader. Stop joins the refill thread without the
// stream's lock.
//
// The voice carries two biquad filters (and the audio layer's volume meter
// with option 0x4); SetFilter designs and sends one filter's block.

#include <cstdint>
#include <optional>

#include "pf/audio.h"
#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "sound/hxsl/hxsl_str_reader.h"
#include "sound/hxsl/hxsl_stream_voice_output.h"

namespace hxsl {

class CHxslDeviceCore;

// The stream player's volume fade.
struct FadeRamp {
  uint32_t numerator = 1;    // ticks x numerator / denominator = time units
  uint32_t denominator = 1;
  uint32_t curve = 1;        // 2 sine, 3 square, 4 S-curve, else linear
  float duration = 0.0f;     // > 0 while running
  uint32_t startTime = 0;
  uint32_t elapsed = 0;
  float from = 0.0f;
  float to = 0.0f;
  float current = 0.0f;
  uint8_t paused = 0;
  uint8_t accumulate = 0;

  // Advances to `time`; true when the value changed.
  static bool Step(FadeRamp* ramp, uint32_t time);
};

// Streaming voice states.
enum StreamVoiceState : uint32_t {
  kStreamStopped = 0,
  kStreamPlaying = 1,
  kStreamPrepared = 2,  // prepared and paused
  kStreamError = 3,
};

// Start options.
inline constexpr uint32_t kStreamStartPrepared = 0x1;
inline constexpr uint32_t kStreamCentrePan = 0x2;
inline constexpr uint32_t kStreamMeter = 0x4;
inline constexpr uint32_t kStream2DPan = 0x8;

// State callback events.
inline constexpr uint32_t kStreamEventState = 0;
inline constexpr uint32_t kStreamEventLooped = 4;

inline constexpr uint32_t kStreamBuffers = 4;

class CHxslXA2Stream {
 public:
  using StateCallback = void (*)(uint32_t event, uint32_t state, void* user);

  // The voice callback: marks records playing and done and counts finished
  // buffers on the buffer-end semaphore.
  class StreamingVoiceContext final : public pf::audio::IVoiceCallback {
   public:
    void OnVoiceProcessingPassStart(uint32_t) override {}
    void OnVoiceProcessingPassEnd() override {}
    void OnStreamEnd() override {}
    void OnBufferStart(void* context) override;
    void OnBufferEnd(void* context) override;
    void OnLoopEnd(void*) override {}
    void OnVoiceError(void*, pf::HResult) override {}

    std::optional<pf::os::CSemaphore> bufferEnd;  // (0, 5)
    std::atomic<uint32_t> lastSamples{0};
    std::atomic<uint32_t> lastEnd{0};
  };

  CHxslXA2Stream();
  ~CHxslXA2Stream();
  CHxslXA2Stream(const CHxslXA2Stream&) = delete;
  CHxslXA2Stream& operator=(const CHxslXA2Stream&) = delete;

  pf::HResult Init(CHxslDeviceCore* core);
  pf::HResult Start(StreamReaderHolder* holder, float volume, int32_t loopCount, uint32_t options,
                    uint32_t routeKind);
  pf::HResult Stop();

  // Each returns CO_E_NOTINITIALIZED without a core and 1 without a voice.
  pf::HResult SetVolume(float volume);
  pf::HResult SetPitch(float octaves);
  pf::HResult SetFrequencyRatio(float ratio);
  pf::HResult SetPan(float x);
  pf::HResult SetPan2D(float x, float y);
  pf::HResult SetReverbLevel(float level);
  pf::HResult SetLoopCount(int32_t count);
  // Filter 0 or 1: designed from the request and sent to its chain
  // position; a refused design sends nothing and answers 1.
  pf::HResult SetFilter(uint32_t index, const FilterDesignRequest& request);

  // The stream player's pause: the source voice stops in place (its
  // buffers kept) and the state becomes 2; a failure stops the stream and
  // sets state 3.
  pf::HResult PauseVoice();
  // Starts the source voice of a prepared (or paused) stream: state 1; a
  // failure stops the stream and sets state 3.
  pf::HResult StartVoice();

  // The state; the loop counter always, the position (hundredths of a
  // percent) and the samples played while playing or prepared.
  uint32_t GetStatus(int32_t* loopCounter, uint32_t* position, uint64_t* samples);
  void SetStateCallback(StateCallback callback, void* user);
  uint32_t State();
  StreamVoiceOutput& Output() { return output_; }
  pf::os::CCriticalSection& Lock() { return lock_; }

 private:
  static uint32_t RefillThreadMain(void* self);
  void RefillLoop();
  // One buffer from the reader (holder's lock inside); S_OK, 1 no data yet,
  // or the failure.
  pf::HResult SubmitNext();
  void SetState(uint32_t state);
  void Finish();

  // Fields, in the library's order.
  pf::os::CCriticalSection lock_;
  pf::os::CThread* refillThread_ = nullptr;
  std::optional<pf::os::CEvent> quitEvent_;
  CHxslDeviceCore* core_ = nullptr;
  StreamVoiceOutput output_;
  StreamingVoiceContext context_;
  StreamReaderHolder* holder_ = nullptr;
  uint32_t fillIndex_ = 0;
  uint32_t submitIndex_ = 0;
  uint32_t completeIndex_ = 0;
  StateCallback stateCallback_ = nullptr;
  void* stateUser_ = nullptr;
  std::atomic<uint32_t> state_{kStreamStopped};
  uint32_t totalSamples_ = 0;
  uint32_t loopStart_ = 0;
  uint32_t startSample_ = 0;
  uint32_t options_ = 0;
  int32_t loopCounter_ = 0;
  bool looping_ = false;
  bool endOfData_ = false;
  uint32_t pendingSubmits_ = 0;
  bool stopping_ = false;
  StreamBufferRecord records_[kStreamBuffers];
  alignas(16) uint8_t buffers_[kStreamBuffers][kStreamBufferBytes];
};

}  // namespace hxsl
