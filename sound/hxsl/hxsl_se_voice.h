#pragma once
// What plays one sound effect: the output block of a sound-effect voice
// (its mono source voice, placed on one speaker or panned over the eight
// speakers of the bus, with its reverb and detector sends), the layer that
// plays one wave of a bank on it (random variation, delay, start offset,
// fades, loop, pause, stop) and the sound that owns a cue's layers and
// turns its change flags into voice calls once a frame.
//
// Each voice carries one biquad filter as its only effect, the low-pass
// that bank cutoffs and 3D distances drive. The filter lives in the output
// block; the reserved voice and a voice made for the current wave each
// have their own, so making a second voice never rebuilds the filter the
// first one is still running.
//
// Everything here runs under the library lock on the thread of the frame
// step (or a bank change); every engine call carries the caller's
// operation set.

#include <atomic>
#include <cstdint>

#include "pf/audio.h"
#include "sound/hxsl/hxsl_3d_panner.h"
#include "sound/hxsl/hxsl_fx_biquad.h"
#include "sound/hxsl/hxsl_output_route.h"
#include "sound/hxsl/hxsl_se_bank.h"

namespace hxsl {

class CHxslDeviceCore;

// The shared linear fade.
struct SeFadeRamp {
  uint32_t duration = 0;  // ms; 0 = not running
  uint32_t start = 0;
  float from = 1.0f;
  float to = 1.0f;
  float current = 1.0f;
  uint8_t startPending = 1;

  // Whether the value changed; nothing while not running or pending.
  static bool Evaluate(SeFadeRamp& ramp, uint32_t now);
  // Freezes the fade at `now`: it resumes from that value with the rest of
  // its duration at the next start.
  static void Hold(SeFadeRamp& ramp, uint32_t now);
  // Starts a pending fade at `now`.
  static void StartPending(SeFadeRamp& ramp, uint32_t now);
  // Holds `value` at once (from, to and current).
  static void SetNow(SeFadeRamp& ramp, float value);
  // Runs from the current value to `target` over `ms` (at once for 0),
  // starting at `now`.
  static void FadeTo(SeFadeRamp& ramp, float target, uint32_t ms, uint32_t now);
  // Ends a running fade at its target.
  static void Finish(SeFadeRamp& ramp);
};

// The library's generator: base when range is 0, else base..base + range.
uint32_t SeRandomOffset(uint32_t* state, uint32_t range, uint32_t base);
// 0..n.
uint32_t SeRandomScaled(uint32_t* state, uint32_t n);

class SeVoiceOutput {
 public:
  // Makes the voice ready for a new wave: reuses the reserved voice for a
  // wave of the same format at a new rate, else creates a mono voice on the
  // route of `routeKind`. E_INVALIDARG without a format, E_FAIL for a wave
  // that is not mono (or when the audio layer keeps the voice made for the
  // earlier wave), CO_E_NOTINITIALIZED without an engine, or the engine's
  // result.
  pf::HResult Setup(CHxslDeviceCore* core, const pf::audio::WaveFormatEx* format, uint32_t speaker,
                    float lowFrequencyLevel, uint8_t routeKind, pf::audio::IVoiceCallback* callback,
                    uint32_t operationSet);
  // Pans a voice placed on no single speaker; 1 without a voice or with a
  // speaker bit.
  pf::HResult SetPan(float x, float y, float spread, uint32_t operationSet);
  // 0 switches the filter off; otherwise a low-pass at `cutoff` Hz with
  // Q 1/sqrt(2). Answers 1 and sends nothing without a voice or when the
  // design refuses the cutoff, else the engine's result.
  pf::HResult SetLowPass(uint32_t cutoff, uint32_t operationSet);
  // {reverb level x left gain, reverb level x right gain} to send 1; 1
  // without that send.
  pf::HResult ApplyReverbSend(uint32_t operationSet);
  // The voice in use goes: the reserved voice stopped and flushed (kept),
  // a created voice destroyed.
  void DropVoice();
  // Every voice destroyed (the scheduler's Clear).
  void ReleaseVoices();

  pf::audio::CSourceVoice* reserved = nullptr;
  pf::audio::CSourceVoice* created = nullptr;
  pf::audio::CSourceVoice* inUse = nullptr;
  pf::audio::WaveFormatEx reservedFormat;
  uint16_t reservedSamplesPerBlock = 0;  // ADPCM: the decoder's block layout
  uint8_t routeKind = 0;
  uint32_t speaker = 0;
  float lowFrequencyLevel = 0.0f;
  float reverbLevel = 0.0f;
  float reverbLeft = 0.0f;
  float reverbRight = 0.0f;
  OutputRoute route;
  // The filters of the reserved and the created voice, built in place when
  // their voice is made and destroyed in place with it.
  alignas(CHxslFXBiquadFilter) uint8_t filterMemory[2][sizeof(CHxslFXBiquadFilter)];

 private:
  void Place(uint32_t operationSet);
};

struct SeSound;

// One layer of a sound: one wave on one voice.
class CSeVoice {
 public:
  // The voice callback: only the end of the layer's buffer counts (it
  // clears the playing flag, the layer's "submitted"). Each submission has
  // a generation carried in its buffer's context, and only the end of the
  // current one clears the flag: the pass delivers its events after it
  // lets go of the engine, so a stale end may come after the layer was
  // reused for a new sound.
  class SVoiceContext : public pf::audio::IVoiceCallback {
   public:
    void OnVoiceProcessingPassStart(uint32_t) override {}
    void OnVoiceProcessingPassEnd() override {}
    void OnStreamEnd() override {}
    void OnBufferStart(void*) override {}
    void OnBufferEnd(void* context) override {
      auto expected = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context));
      if (expected != 0) playing.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    }
    void OnLoopEnd(void*) override {}
    void OnVoiceError(void*, pf::HResult) override {}
    // A new submission (game thread): its generation, now the playing one,
    // for the buffer's context.
    void* Begin() {
      if (++submissions_ == 0) submissions_ = 1;
      playing.store(submissions_, std::memory_order_release);
      return reinterpret_cast<void*>(static_cast<uintptr_t>(submissions_));
    }
    void End() { playing.store(0, std::memory_order_release); }
    bool Playing() const { return playing.load(std::memory_order_acquire) != 0; }
    // The playing submission's generation, 0 when none plays.
    std::atomic<uint32_t> playing{0};

   private:
    uint32_t submissions_ = 0;
  };

  enum State : uint8_t { kIdle, kPrepared, kReady, kDelayed, kPlaying, kFading };

  // 0, or 1 when the elapsed time already passed the play limit (the layer
  // stays idle).
  int32_t PrepareLayer(uint32_t* generator, bool is3D, uint8_t cueOptions, float volumeScale, float pitchOffset,
                       const uint8_t* wave, const uint8_t* data, uint32_t elapsed, uint32_t limit);
  pf::HResult StartLayer(CHxslDeviceCore* core, const SeSound& sound, uint32_t operationSet);
  void Submit(uint32_t now, uint32_t fadeIn, float pitchRatio, uint32_t operationSet);
  void Stop(uint32_t fadeOut, uint32_t now, uint32_t operationSet);
  void StopNow(uint32_t operationSet);
  // Whether the volume changed.
  bool Step(uint32_t now, uint32_t operationSet);
  bool IsBusy() const;
  // Idle at once, the voice dropped.
  void Release();

  SeVoiceOutput output;
  SVoiceContext context;
  CSeVoice* next = nullptr;  // the sound's chain, or the free list
  const uint8_t* wave = nullptr;
  SeWaveRecord info;
  const uint8_t* data = nullptr;
  float startOffset = 0.0f;
  SeFadeRamp fade;
  uint32_t delay = 0;
  uint32_t stateTime = 0;
  uint32_t pausedElapsed = 0;
  uint32_t limit = 0;
  float volume = 0.0f;
  float ratio = 1.0f;
  float panX = 0.0f;
  float panY = 0.0f;
  float spread = 0.0f;
  float reverbSend = 0.0f;
  uint32_t cutoff = 0;
  bool panIgnored = false;
  bool paused = false;
  bool reservedUsed = false;
  uint8_t state = kIdle;
};

// Change flags of a sound.
inline constexpr uint16_t kSeChangeStart = 0x1;
inline constexpr uint16_t kSeChangeStop = 0x2;
inline constexpr uint16_t kSeChangePause = 0x4;
inline constexpr uint16_t kSeChangeResume = 0x8;
inline constexpr uint16_t kSeChangeVolume = 0x10;
inline constexpr uint16_t kSeChangePitch = 0x20;
inline constexpr uint16_t kSeChangePan = 0x40;
inline constexpr uint16_t kSeChangeCutoff = 0x80;
inline constexpr uint16_t kSeChangeSend = 0x100;

// A handle slot's request as the manager keeps it.
struct SeRequestCopy {
  uint32_t slotIndex = 0;
  uint8_t row = 0;
  uint8_t column = 0;
  uint8_t cue = 0;
  uint8_t note = 60;
  uint32_t flags = 0;
  float volume = 1.0f;
  float pitch = 0.0f;
  float pan = 0.0f;
  Vec4 position;
  Vec4 velocity;
  float minDistance = 0.0f;
  float maxDistance = 0.0f;
  float sendLevel = 1.0f;
  uint32_t cutoffLimit = 0;
  uint32_t reserved = 0;
  uint32_t elapsed = 0;
  uint8_t routeKind = 0;
};

struct SeBankRow;

struct SeSound {
  // Fills the sound and prepares the layers the mask chooses. 0, or a
  // failing HRESULT (E_INVALIDARG for a bad bank, E_FAIL for a missing
  // layer voice).
  static pf::HResult Prepare(const SeBankRow& row, SeSound* sound, uint32_t* generator, uint32_t layerMask,
                             const SeRequestCopy& request, bool is3D, uint8_t routeKind);
  static void Update(CHxslDeviceCore* core, SeSound* sound, uint32_t now, const CHxsl3DPanner& panner,
                     uint32_t operationSet);
  static void ReleaseLayers(SeSound* sound);
  bool AnyBusy() const;

  SeSound* next = nullptr;
  SeSound* prev = nullptr;
  PannerEmitter emitter;
  CSeVoice* layers = nullptr;
  uint32_t fadeIn = 0;
  uint32_t fadeOut = 0;
  uint8_t row = 0;
  uint8_t bank = 0;
  uint8_t cue = 0;
  uint8_t note = 0;
  float rowVolume = 1.0f;
  float pitchRatio = 1.0f;
  float volume = 1.0f;
  float pitchOctaves = 0.0f;
  float pan = 0.0f;
  uint32_t cutoffLimit = 0;
  float sendLevel = 1.0f;
  uint16_t priority = 0;
  uint16_t changeFlags = 0;
  uint8_t cueGroup = 0;
  uint8_t is3D = 0;
  uint8_t routeKind = 0;
  uint8_t positional = 0;
  uint32_t slotIndex = 0;
  // A stop's fade-out time, when the stop gave one (else the cue's).
  uint32_t stopTime = 0;
  uint8_t stopTimeSet = 0;
};

struct SeBankEntry {
  SeBankPair bank;
  uint8_t routeKind = 1;
  // Route kind from the bank's kind word: 1-4 to group buses 0-3 (route
  // kinds 3-6), anything else to the main bus (1).
  void SetKind(uint32_t kind);
};

struct SeBankRow {
  uint8_t index = 0;
  uint8_t priority = 0;
  uint8_t instanceLimit = 0;
  uint8_t instanceCount = 0;
  float rowVolume = 1.0f;
  float masterVolume = 1.0f;
  uint32_t changed = 0;
  SeBankEntry* entries = nullptr;
  uint8_t bankCount = 0;
};

}  // namespace hxsl
