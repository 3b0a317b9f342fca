/*
 * Plays one stream through one source voice by cycling four buffers between a reader, the voice
 * and a refill thread. Start queues the first buffers, the voice callback raises a semaphore as a
 * buffer ends, and the refill loop answers with another submission until the reader marks its last
 * buffer; then it waits for the voice to run dry and reports the stop. Init has to supply the core
 * before Start can work. Where both locks are held, the stream's is taken before the reader
 * holder's. A fade ramp, independent of the stream, is stepped here too.
 */
#include "sound/hxsl/hxsl_xa2_stream.h"

#include <cmath>

#include "pf/com.h"
#include "pf/os/error.h"
#include "pf/os/time.h"
#include "pf/os/wait.h"
#include "sound/hxsl/hxsl_device_core.h"

namespace hxsl {

namespace {

constexpr uint32_t kRefillStack = 0x10000;
constexpr int kPriorityHighest = 2;
constexpr uint32_t kPendingRetryMs = 100;
constexpr uint32_t kDrainCheckMs = 500;
constexpr uint32_t kPrimeStepMs = 2;
// Priming waits for the decode thread at most this long: a reader whose
// ring never fills must not hold the caller (and the library lock) for
// ever.
constexpr uint32_t kPrimeLimitMs = 5000;
constexpr uint32_t kFlushStepMs = 20;
constexpr uint32_t kFlushLimitMs = 100;
constexpr uint32_t kPrimedBuffers = 3;
constexpr float kPi = 3.14159265358979323846f;

// One engine reference for a scope.
class CEngineReference {
 public:
  explicit CEngineReference(pf::audio::CEngine* engine) : engine_(engine) {}
  ~CEngineReference() {
    if (engine_ != nullptr) engine_->Release();
  }
  CEngineReference(const CEngineReference&) = delete;
  CEngineReference& operator=(const CEngineReference&) = delete;
  pf::audio::CEngine* get() const { return engine_; }

 private:
  pf::audio::CEngine* engine_;
};

void ReaderWake(StreamReaderHolder* holder) {
  pf::os::CScopedLock hold(holder->lock);
  if (holder->reader != nullptr) holder->reader->WakeDecodeThread();
}

// A holder whose reader is gone counts as ready, so the wait in Start ends instead of running to
// its limit.
bool ReaderReady(StreamReaderHolder* holder) {
  pf::os::CScopedLock hold(holder->lock);
  return holder->reader == nullptr || holder->reader->IsReady();
}

// Shapes progress x from 0..1 into 0..1, with both ends staying put. At x = 0.5, type 2 gives
// about 0.707, type 3 gives 0.25 and type 4 gives 0.5.
float Curve(uint32_t type, float x) {
  switch (type) {
    case 2:
      return std::sin(x * kPi / 2.0f);
    case 3:
      return x * x;
    case 4:
      return (std::sin((x - 0.5f) * kPi) + 1.0f) * 0.5f;
    default:
      return x;
  }
}

}  // namespace

// --- Fade ramp ---

bool FadeRamp::Step(FadeRamp* ramp, uint32_t time) {
  if (ramp == nullptr || ramp->duration <= 0.0f || ramp->paused != 0) return false;
  // With accumulate set, time is an amount to add. Otherwise it is a clock reading, and the
  // unsigned subtraction still gives the right span when the clock wraps.
  ramp->elapsed = ramp->accumulate != 0 ? ramp->elapsed + time : time - ramp->startTime;
  // The 64-bit product cannot overflow before the division. With numerator 1000 and denominator
  // 48000, 24000 ticks become 500 time units; a zero denominator leaves the ticks unscaled.
  const uint32_t t = ramp->denominator != 0
                         ? static_cast<uint32_t>(uint64_t{ramp->elapsed} * ramp->numerator / ramp->denominator)
                         : ramp->elapsed;
  const float previous = ramp->current;
  // The end value is stored outright, so the fade lands on it exactly, and the zero duration makes
  // later steps return early.
  if (static_cast<float>(t) >= ramp->duration) {
    ramp->current = ramp->to;
    ramp->duration = 0.0f;
  } else {
    const float x = static_cast<float>(t) / ramp->duration;
    // A falling fade runs the curve backwards to mirror a rising one. A quarter of the way through
    // with the square curve, 1 to 0 gives 0.75 squared, 0.5625, while 0 to 1 gives 0.0625.
    if (ramp->from > ramp->to) {
      ramp->current = Curve(ramp->curve, 1.0f - x) * (ramp->from - ramp->to) + ramp->to;
    } else {
      ramp->current = Curve(ramp->curve, x) * (ramp->to - ramp->from) + ramp->from;
    }
  }
  return ramp->current != previous;
}

// --- Voice callback ---

void CHxslXA2Stream::StreamingVoiceContext::OnBufferStart(void* context) {
  if (context != nullptr) static_cast<StreamBufferRecord*>(context)->state.store(2, std::memory_order_release);
}

// Runs on the audio layer's thread and takes no stream lock, so results pass through atomics and
// the semaphore. lastSamples drops to zero first and is filled only for a buffer that had started.
void CHxslXA2Stream::StreamingVoiceContext::OnBufferEnd(void* context) {
  lastSamples.store(0, std::memory_order_release);
  if (context != nullptr) {
    auto* record = static_cast<StreamBufferRecord*>(context);
    if (record->state.load(std::memory_order_acquire) == 2) {
      lastSamples.store(record->sampleCount, std::memory_order_release);
      lastEnd.store(record->endPosition, std::memory_order_release);
    }
    // A buffer flushed before it started is finished all the same: the
    // refill thread must see it done, not mistake it for a lost buffer.
    record->state.store(3, std::memory_order_release);
  }
  // Released last, so the refill thread finds state 3 already stored when it wakes. The maximum of
  // 5 leaves room for all four buffers.
  if (bufferEnd) bufferEnd->Release(1);
}

// --- Streaming voice ---

CHxslXA2Stream::CHxslXA2Stream() = default;

CHxslXA2Stream::~CHxslXA2Stream() { Stop(); }

// Ends earlier playback before taking the lock, because Stop joins a thread that needs it. The
// quit event is replaced only after that join, when the refill thread no longer waits on it.
pf::HResult CHxslXA2Stream::Init(CHxslDeviceCore* core) {
  Stop();
  quitEvent_.emplace(false, false);
  if (core == nullptr) return pf::E_POINTER;
  pf::os::CScopedLock hold(lock_);
  stateCallback_ = nullptr;
  stateUser_ = nullptr;
  totalSamples_ = loopStart_ = startSample_ = 0;
  core_ = core;
  return pf::S_OK;
}

void CHxslXA2Stream::SetStateCallback(StateCallback callback, void* user) {
  pf::os::CScopedLock hold(lock_);
  stateCallback_ = callback;
  stateUser_ = user;
}

uint32_t CHxslXA2Stream::State() { return state_.load(std::memory_order_acquire); }

// Called with lock_ held, at times on the refill thread, so the callback runs under the lock too.
// It must not call Stop from that thread, which would then wait for itself.
void CHxslXA2Stream::SetState(uint32_t state) {
  state_.store(state, std::memory_order_release);
  if (stateCallback_ != nullptr) stateCallback_(kStreamEventState, state, stateUser_);
}

// Has the reader fill the next buffer for the output; the caller holds lock_. S_FALSE means no
// data yet, and then no index moves, so the next call retries the same record and buffer.
pf::HResult CHxslXA2Stream::SubmitNext() {
  CHxslStrReaderBase* reader = nullptr;
  pf::HResult result = pf::E_FAIL;
  StreamBufferRecord& record = records_[submitIndex_];
  {
    pf::os::CScopedLock holdReader(holder_->lock);
    reader = holder_->reader;
    if (reader == nullptr) return pf::E_FAIL;
    result = reader->Read(&output_, buffers_[fillIndex_], kStreamBufferBytes, &record, &loopCounter_);
  }
  if (result != pf::S_OK) return result;
  fillIndex_ = (fillIndex_ + 1) % kStreamBuffers;
  submitIndex_ = (submitIndex_ + 1) % kStreamBuffers;
  if ((record.flags & kBufferLast) != 0) endOfData_ = true;
  if ((record.flags & kBufferLoopJump) != 0 && stateCallback_ != nullptr) {
    stateCallback_(kStreamEventLooped, State(), stateUser_);
  }
  return pf::S_OK;
}

pf::HResult CHxslXA2Stream::Start(StreamReaderHolder* holder, float volume, int32_t loopCount, uint32_t options,
                                  uint32_t routeKind) {
  Stop();
  if (core_ == nullptr) return pf::CO_E_NOTINITIALIZED;
  if (holder == nullptr) return pf::E_INVALIDARG;
  // The engine is taken before the stream's lock: the library lock comes
  // before the stream's, never after it.
  CEngineReference engine(GetEngine(core_));
  pf::os::CScopedLock hold(lock_);
  StreamFormat format;
  bool layout = false;
  uint32_t groups = 1;
  bool loops = false;
  bool direct = false;
  {
    pf::os::CScopedLock holdReader(holder->lock);
    CHxslStrReaderBase* reader = holder->reader;
    if (reader == nullptr || reader->GetFormat()->channels == 0) return pf::E_UNEXPECTED;
    totalSamples_ = reader->GetTotalSamples();
    loopStart_ = reader->GetLoopStart();
    startSample_ = reader->GetActualStart();
    format = *reader->GetFormat();
    layout = reader->GetLayoutFlag() != 0;
    groups = reader->GetChannelGroups();
    loops = reader->GetLoopSize() != 0;
    direct = reader->GetRingState() == kRingNone;
  }
  holder_ = holder;
  options_ = options;
  const uint32_t speakerBit =
      format.channels == 1 && (options & kStream2DPan) == 0 && (options & kStreamCentrePan) != 0 ? 0x4u : 0u;
  pf::HResult result = output_.CreateOn(core_, engine.get(), &format, speakerBit, layout, groups, routeKind,
                                        (options & kStreamMeter) != 0, &context_);
  if (pf::Failed(result)) return result;
  pf::audio::CSourceVoice* voice = output_.Voice();
  voice->SetVolume(volume);
  voice->SetFrequencyRatio(1.0f);
  looping_ = loops;
  loopCounter_ = looping_ ? loopCount : 0;
  endOfData_ = false;
  fillIndex_ = submitIndex_ = completeIndex_ = 0;
  pendingSubmits_ = 0;
  for (StreamBufferRecord& record : records_) {
    record.state.store(0, std::memory_order_release);
    record.flags = 0;
    record.packetCount = record.decodedBytes = record.sampleCount = record.endPosition = 0;
  }
  // Made before the thread runs and before a buffer is submitted, since the loop waits on it and
  // the voice callback releases it.
  context_.bufferEnd.emplace(0, 5);
  context_.lastSamples.store(0, std::memory_order_release);
  stopping_ = false;
  if (!quitEvent_) quitEvent_.emplace(false, false);
  quitEvent_->Reset();
  refillThread_ = pf::os::CThread::Create(&CHxslXA2Stream::RefillThreadMain, this, kRefillStack, true);
  if (refillThread_ == nullptr) {
    output_.DestroyVoice();
    return pf::E_FAIL;
  }
  refillThread_->SetPriority(kPriorityHighest);
  // The loop begins by taking lock_, which is held here, so the thread gets in only when priming
  // lets go of it or Start returns.
  refillThread_->Resume();

  // Priming.
  if (!direct) {
    uint32_t waited = 0;
    // Only a successful submission moves the counter, so waiting for data does not use up a turn.
    // The lock is dropped during the sleep to let other calls through.
    for (uint32_t i = 0; i < kPrimedBuffers && !endOfData_;) {
      result = SubmitNext();
      if (result == pf::S_FALSE) {
        if (waited >= kPrimeLimitMs) break;
        lock_.Leave();
        pf::os::Sleep(kPrimeStepMs);
        lock_.Enter();
        waited += kPrimeStepMs;
        continue;
      }
      if (pf::Failed(result)) break;
      ++i;
    }
    if (result == pf::S_FALSE) result = waited >= kPrimeLimitMs ? pf::E_FAIL : pf::S_OK;
    if (pf::Succeeded(result) && !endOfData_) {
      // The wait for a ready ring shares the priming's one deadline.
      ReaderWake(holder);
      for (; waited < kPrimeLimitMs && !ReaderReady(holder); waited += kPrimeStepMs) {
        lock_.Leave();
        pf::os::Sleep(kPrimeStepMs);
        lock_.Enter();
      }
    }
  } else {
    // Without a ring the reader may queue the whole sound as one record, and endOfData_ then
    // leaves the refill loop only the draining. Looping streams, and a reader that answers
    // anything but S_OK, go on to ordinary buffers.
    result = pf::S_FALSE;
    if (!looping_) {
      pf::os::CScopedLock holdReader(holder->lock);
      result = holder->reader->SubmitWhole(&output_, &records_[submitIndex_]);
      if (result == pf::S_OK) {
        endOfData_ = true;
        fillIndex_ = (fillIndex_ + 1) % kStreamBuffers;
        submitIndex_ = (submitIndex_ + 1) % kStreamBuffers;
      }
    }
    if (result != pf::S_OK) {
      result = pf::S_OK;
      for (uint32_t i = 0; i < kPrimedBuffers && !endOfData_; ++i) {
        result = SubmitNext();
        if (result != pf::S_OK) break;
      }
    }
  }
  if (pf::Failed(result)) {
    // Stop joins the refill thread, which may be waiting for lock_, so the lock is dropped around
    // the call and retaken for the scoped lock to release.
    lock_.Leave();
    Stop();
    lock_.Enter();
    return result;
  }
  if ((options & kStreamStartPrepared) != 0) {
    SetState(kStreamPrepared);
  } else {
    result = voice->Start();
    if (pf::Failed(result)) {
      lock_.Leave();
      Stop();
      lock_.Enter();
      return result;
    }
    SetState(kStreamPlaying);
  }
  return pf::S_OK;
}

void CHxslXA2Stream::Finish() {
  if (State() != kStreamStopped) SetState(kStreamStopped);
}

uint32_t CHxslXA2Stream::RefillThreadMain(void* self) {
  pf::com::Initialize(true);
  static_cast<CHxslXA2Stream*>(self)->RefillLoop();
  pf::com::Uninitialize();
  return 0;
}

// Each pass waits for quit, a finished buffer or a time-out. The wait has no limit while buffers
// flow, lasts 100 ms while submissions are owed and 500 ms while draining.
void CHxslXA2Stream::RefillLoop() {
  bool draining = false;
  uint64_t drainSamples = 0;
  for (;;) {
    uint32_t timeout = pf::os::kInfinite;
    {
      pf::os::CScopedLock hold(lock_);
      if (draining) {
        timeout = kDrainCheckMs;
      } else if (pendingSubmits_ != 0) {
        timeout = kPendingRetryMs;
      }
    }
    pf::os::CWaitable* objects[2] = {&*quitEvent_, &*context_.bufferEnd};
    const uint32_t woke = pf::os::WaitMany(objects, 2, false, timeout);
    if (woke == pf::os::kWaitObject0 || woke == pf::os::kWaitFailed) return;
    pf::os::CScopedLock hold(lock_);
    pf::audio::CSourceVoice* voice = output_.Voice();
    // Stop sets stopping_ under this lock before it flushes, so a wake-up caused by a flushed
    // buffer ends here and is not taken for an error.
    if (voice == nullptr || stopping_) return;
    if (woke == pf::os::kWaitObject0 + 1) {
      // Buffers end in the order they were submitted, so a ring index finds the record. One
      // semaphore count stands for one record, and a state other than 3 means the two are out of
      // step.
      StreamBufferRecord& record = records_[completeIndex_];
      completeIndex_ = (completeIndex_ + 1) % kStreamBuffers;
      if (record.state.load(std::memory_order_acquire) != 3) {
        SetState(kStreamError);
        return;
      }
      record.state.store(0, std::memory_order_release);
      if (!endOfData_) {
        const pf::HResult result = SubmitNext();
        if (pf::Failed(result)) {
          // A reader that fails for good never gives the rest: the stream
          // ends in error instead of retrying for ever.
          SetState(kStreamError);
          return;
        }
        if (result != pf::S_OK) ++pendingSubmits_;
      } else if (!draining) {
        pf::audio::VoiceState state;
        voice->GetState(&state);
        if (state.samplesPlayed == 0) {
          voice->Stop();
          Finish();
          return;
        }
        // The count taken now is the baseline for the drain check, which first runs on a later
        // time-out pass.
        if (state.buffersQueued == 0) {
          draining = true;
          drainSamples = state.samplesPlayed;
        }
      }
    } else if (!draining) {
      // Time-out: the submissions that had no data are tried again.
      while (pendingSubmits_ != 0 && !endOfData_) {
        const pf::HResult result = SubmitNext();
        if (pf::Failed(result)) {
          SetState(kStreamError);
          return;
        }
        if (result != pf::S_OK) break;
        --pendingSubmits_;
      }
      // After the last buffer nothing is owed, and a leftover count would keep waking the thread.
      if (endOfData_) pendingSubmits_ = 0;
    }
    // The voice is done once a whole wait brings no progress. From a baseline of 96000, a reading
    // of 96400 moves the baseline, and 96400 again at the next time-out ends the stream.
    if (draining && woke != pf::os::kWaitObject0 + 1) {
      pf::audio::VoiceState state;
      voice->GetState(&state);
      if (state.samplesPlayed <= drainSamples) {
        voice->Stop();
        Finish();
        return;
      }
      drainSamples = state.samplesPlayed;
    }
  }
}

// Works in three parts: under the lock it marks the stop and flushes, without the lock it joins
// the refill thread, and under the lock again it destroys the voice.
pf::HResult CHxslXA2Stream::Stop() {
  pf::os::CThread* thread = nullptr;
  {
    pf::os::CScopedLock hold(lock_);
    if (core_ == nullptr) return pf::CO_E_NOTINITIALIZED;
    pf::audio::CSourceVoice* voice = output_.Voice();
    const uint32_t state = State();
    // The refill thread leaves the flushed buffers alone: they never
    // played, and a stop is not an error.
    stopping_ = true;
    if (voice != nullptr && (state == kStreamPlaying || state == kStreamPrepared)) {
      endOfData_ = true;
      voice->Stop();
      voice->FlushSourceBuffers();
    }
    thread = refillThread_;
    refillThread_ = nullptr;
  }
  // The flushed buffers are reported at the audio layer's next pass: wait a
  // little for them, ending early when one is reported.
  if (context_.bufferEnd && thread != nullptr) {
    const uint32_t before = context_.lastSamples.load(std::memory_order_acquire);
    for (uint32_t waited = 0; waited < kFlushLimitMs; waited += kFlushStepMs) {
      if (pf::os::WaitOne(&*context_.bufferEnd, kFlushStepMs) == pf::os::kWaitObject0) break;
      if (context_.lastSamples.load(std::memory_order_acquire) != before) break;
    }
  }
  if (thread != nullptr) {
    // The loop takes lock_ on each pass, so a join with the lock held could wait for ever.
    quitEvent_->Set();
    thread->Wait(pf::os::kInfinite);
    thread->Release();
  }
  pf::os::CScopedLock hold(lock_);
  output_.DestroyVoice();
  // The semaphore goes after the voice, whose callback releases it.
  context_.bufferEnd.reset();
  loopCounter_ = 0;
  looping_ = false;
  const uint32_t state = State();
  // An error state survives the stop, so the caller can still see how playback ended.
  if (state != kStreamStopped && state != kStreamError) SetState(kStreamStopped);
  return pf::S_OK;
}

pf::HResult CHxslXA2Stream::SetVolume(float volume) {
  pf::os::CScopedLock hold(lock_);
  if (core_ == nullptr) return pf::CO_E_NOTINITIALIZED;
  if (output_.Voice() == nullptr) return pf::S_FALSE;
  return output_.Voice()->SetVolume(volume);
}

// One octave doubles the rate: 1 gives a ratio of 2, and -1 gives 0.5. The stored pitch changes
// only when the voice accepts the ratio.
pf::HResult CHxslXA2Stream::SetPitch(float octaves) {
  pf::os::CScopedLock hold(lock_);
  if (core_ == nullptr) return pf::CO_E_NOTINITIALIZED;
  if (output_.Voice() == nullptr) return pf::S_FALSE;
  const pf::HResult result = output_.Voice()->SetFrequencyRatio(std::exp2(octaves));
  if (pf::Succeeded(result)) output_.pitch = octaves;
  return result;
}

pf::HResult CHxslXA2Stream::SetFrequencyRatio(float ratio) {
  pf::os::CScopedLock hold(lock_);
  if (core_ == nullptr) return pf::CO_E_NOTINITIALIZED;
  if (output_.Voice() == nullptr) return pf::S_FALSE;
  return output_.Voice()->SetFrequencyRatio(ratio);
}

pf::HResult CHxslXA2Stream::SetPan(float x) {
  pf::os::CScopedLock hold(lock_);
  if (core_ == nullptr) return pf::CO_E_NOTINITIALIZED;
  if (output_.Voice() == nullptr || (options_ & kStream2DPan) != 0) return pf::S_FALSE;
  return output_.SetPan(x);
}

pf::HResult CHxslXA2Stream::SetPan2D(float x, float y) {
  pf::os::CScopedLock hold(lock_);
  if (core_ == nullptr) return pf::CO_E_NOTINITIALIZED;
  if (output_.Voice() == nullptr || (options_ & kStream2DPan) == 0) return pf::S_FALSE;
  return output_.SetPan2D(x, y, (options_ & kStreamCentrePan) != 0);
}

pf::HResult CHxslXA2Stream::SetReverbLevel(float level) {
  pf::os::CScopedLock hold(lock_);
  if (core_ == nullptr) return pf::CO_E_NOTINITIALIZED;
  if (output_.Voice() == nullptr) return pf::S_FALSE;
  output_.reverbLevel = level;
  output_.ApplyReverbSend();
  return pf::S_OK;
}

pf::HResult CHxslXA2Stream::SetFilter(uint32_t index, const FilterDesignRequest& request) {
  pf::os::CScopedLock hold(lock_);
  if (core_ == nullptr) return pf::CO_E_NOTINITIALIZED;
  if (output_.Voice() == nullptr) return pf::S_FALSE;
  return output_.SetFilter(index, request);
}

pf::HResult CHxslXA2Stream::SetLoopCount(int32_t count) {
  pf::os::CScopedLock hold(lock_);
  if (core_ == nullptr) return pf::CO_E_NOTINITIALIZED;
  if (output_.Voice() == nullptr || !looping_) return pf::S_FALSE;
  // SubmitNext hands this counter to the reader, so a new count is seen at the next read, not by
  // buffers already queued.
  loopCounter_ = count;
  if (stateCallback_ != nullptr) stateCallback_(kStreamEventLooped, State(), stateUser_);
  return pf::S_OK;
}

// Stop joins the refill thread, so on failure the inner scope first lets go of the lock. The error
// state is written after Stop, which would otherwise leave the stream marked as stopped.
pf::HResult CHxslXA2Stream::PauseVoice() {
  pf::HResult result = pf::S_FALSE;
  {
    pf::os::CScopedLock hold(lock_);
    if (output_.Voice() == nullptr) return pf::S_FALSE;
    result = output_.Voice()->Stop(0);
    if (pf::Succeeded(result)) {
      SetState(kStreamPrepared);
      return result;
    }
  }
  Stop();
  pf::os::CScopedLock hold(lock_);
  SetState(kStreamError);
  return result;
}

pf::HResult CHxslXA2Stream::StartVoice() {
  pf::HResult result = pf::S_FALSE;
  {
    pf::os::CScopedLock hold(lock_);
    if (output_.Voice() == nullptr) return pf::S_FALSE;
    result = output_.Voice()->Start(0);
    if (pf::Succeeded(result)) {
      SetState(kStreamPlaying);
      return result;
    }
  }
  Stop();
  pf::os::CScopedLock hold(lock_);
  SetState(kStreamError);
  return result;
}

uint32_t CHxslXA2Stream::GetStatus(int32_t* loopCounter, uint32_t* position, uint64_t* samples) {
  pf::os::CScopedLock hold(lock_);
  const uint32_t state = State();
  if (loopCounter != nullptr) *loopCounter = loopCounter_;
  uint64_t played = 0;
  uint32_t at = 0;
  if ((state == kStreamPlaying || state == kStreamPrepared) && totalSamples_ != 0 && output_.Voice() != nullptr) {
    pf::audio::VoiceState voiceState;
    output_.Voice()->GetState(&voiceState);
    played = voiceState.samplesPlayed;
    uint64_t p = played + startSample_;
    if (p >= totalSamples_) {
      // Into the loop; a stream with an empty loop region (or none) stays
      // at its end.
      if (loopStart_ < totalSamples_ && looping_) {
        // With 1000 samples in all, a loop start of 200 and p at 1300, this gives 200 + 1100 % 800
        // = 500, and the position becomes 5000, or 50 percent.
        p = loopStart_ + (p - loopStart_) % (totalSamples_ - loopStart_);
      } else {
        p = totalSamples_;
      }
    }
    at = static_cast<uint32_t>(p * 10000 / totalSamples_);
  }
  if (position != nullptr) *position = at;
  if (samples != nullptr) *samples = played;
  return state;
}

}  // namespace hxsl
