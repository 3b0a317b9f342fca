// The layer's room reverb: early reflections from a tapped delay line and
// a late tail from an eight-line feedback delay network.
//
// Signal path, per input channel (a mono input feeds both sides):
//   room filter: the whole input at roomFilterMain dB, the part above
//     roomFilterFreq a further roomFilterHF dB (a first-order split);
//   input delay line: early reflections are six taps from
//     reflectionsDelay on (spaced by the room size), through two
//     Schroeder all-passes whose gain follows earlyDiffusion; the rear
//     outputs read the same taps rearDelay later;
//   late reverb: the mid of both sides, reverbDelay after the first
//     reflection, through two all-passes (lateDiffusion) into eight delay
//     lines mixed by a Householder matrix (lossless). Each line's loop
//     gain makes the tail fall 60 dB in decayTime at 1 kHz; two
//     first-order shelves in the loop change the decay below lowEqCutoff
//     and above highEqCutoff by the EQ gains. Room size and density set
//     the line lengths (a denser room has shorter lines, so more echoes a
//     second). Six rows of a Hadamard matrix tap the lines, so every
//     output is a different, uncorrelated mix.
//   outputs: dry x (1 - wet) + wet x (reflections + late), wet =
//     wetDryMix / 100. The position fields weigh reflections against the
//     late tail per side: a near source (position 0) has its reflections
//     at full level, a far one (30) at half; positionMatrix 30 gives the
//     late tail at full level, 0 at half.
//
// Every loop gain is below 1 and each shelf stays at or below the larger
// of its two gains, so the network decays for any valid block. Values
// written back into delay lines and filter states pass through a flush
// that sets levels below about 1e-25 to 0, so a dying tail never runs the
// processor on denormal numbers.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

#include "pf/audio.h"
#include "pf/com.h"

namespace pf::audio {

bool ReverbParametersValid(const ReverbParameters& p) {
  auto in = [](float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; };
  return in(p.wetDryMix, 0.0f, 100.0f) && p.reflectionsDelay <= 300 && p.reverbDelay <= 85 && p.rearDelay <= 5 &&
         p.positionLeft <= 30 && p.positionRight <= 30 && p.positionMatrixLeft <= 30 && p.positionMatrixRight <= 30 &&
         p.earlyDiffusion <= 15 && p.lateDiffusion <= 15 && p.lowEqGain <= 12 && p.lowEqCutoff <= 9 &&
         p.highEqGain <= 8 && p.highEqCutoff <= 14 && in(p.roomFilterFreq, 20.0f, 20000.0f) &&
         in(p.roomFilterMain, -100.0f, 0.0f) && in(p.roomFilterHF, -100.0f, 0.0f) &&
         in(p.reflectionsGain, -100.0f, 20.0f) && in(p.reverbGain, -100.0f, 20.0f) &&
         std::isfinite(p.decayTime) && p.decayTime >= 0.1f && in(p.density, 0.0f, 100.0f) &&
         in(p.roomSize, 1.0f, 100.0f);
}

namespace {

constexpr Guid kReverbClass = {0x7A1F3C31, 0x51D4, 0x4E2B, {0x9C, 0x61, 0x0D, 0x3E, 0x8F, 0x42, 0x17, 0xA5}};
constexpr float kRate = 48000.0f;
constexpr float kPerMs = kRate / 1000.0f;
constexpr uint32_t kLines = 8;
constexpr uint32_t kTaps = 6;
constexpr uint32_t kOutputs = 6;  // FL, FR, C, LFE, BL, BR

// Late line lengths at room size 100 and density 100 (ms, mutually prime
// in samples).
constexpr float kLineMs[kLines] = {29.7f, 33.1f, 37.9f, 41.3f, 45.7f, 51.1f, 56.3f, 61.9f};
// Early taps after the reflections delay, per side (ms at room size 100),
// and their gains.
constexpr float kTapMs[2][kTaps] = {{0.0f, 4.3f, 9.7f, 14.1f, 21.3f, 27.9f}, {1.9f, 6.1f, 11.3f, 17.7f, 23.9f, 31.1f}};
constexpr float kTapGain[kTaps] = {0.84f, 0.72f, 0.61f, 0.52f, 0.44f, 0.37f};
// All-pass lengths (ms): early per side, late in series.
constexpr float kEarlyAllpassMs[2][2] = {{3.7f, 1.3f}, {4.1f, 1.7f}};
constexpr float kLateAllpassMs[2] = {5.3f, 2.9f};
// Rows of an 8 x 8 Hadamard matrix (signs), one per output: FL, FR, C,
// (LFE unused), BL, BR.
constexpr float kOutputSigns[kOutputs][kLines] = {
    {1, -1, 1, -1, 1, -1, 1, -1}, {1, 1, -1, -1, 1, 1, -1, -1}, {1, -1, -1, 1, 1, -1, -1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0},     {1, 1, 1, 1, -1, -1, -1, -1}, {1, -1, 1, -1, -1, 1, -1, 1}};
// Input signs of the lines (so the mid does not enter every line in phase).
constexpr float kInputSigns[kLines] = {1, -1, 1, 1, -1, 1, -1, -1};
constexpr float kLateOutputScale = 0.35355339f;  // 1 / sqrt(8)

// Largest delays: reflections 300 ms + last tap + reverb delay 85 ms +
// rear 5 ms, and the longest late line at the sparsest density.
constexpr uint32_t kInputDelayFrames = 20 * 1024 + 512;
constexpr uint32_t kMaxRearFrames = 5 * 48;
constexpr uint32_t kLineFrames = 4608;

// Adding and taking away a value far above the denormal range rounds
// anything smaller than about 6e-26 to exactly 0 (IEEE arithmetic: the
// build does not let the compiler fold the pair away).
inline float Flush(float v) {
  constexpr float kGuard = 1e-18f;
  return (v + kGuard) - kGuard;
}

inline float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }
inline float OnePoleCoefficient(float hz) {
  return 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * std::min(hz, kRate * 0.45f) / kRate);
}

class DelayLine {
 public:
  void Resize(uint32_t frames) { data_.assign(frames, 0.0f), pos_ = 0; }
  void Clear() { std::fill(data_.begin(), data_.end(), 0.0f); }
  void Push(float v) {
    pos_ = pos_ + 1 == data_.size() ? 0 : pos_ + 1;
    data_[pos_] = v;
  }
  // The value written `delay` pushes ago (0: the last one); `delay` is
  // below the line's length (the delays are held there when derived).
  float Read(uint32_t delay) const { return data_[pos_ >= delay ? pos_ - delay : pos_ + data_.size() - delay]; }

 private:
  std::vector<float> data_;
  size_t pos_ = 0;
};

// Schroeder all-pass of a fixed length: H(z) = (-g + z^-M) / (1 - g z^-M).
class Allpass {
 public:
  void Resize(uint32_t frames) { buffer_.assign(std::max<uint32_t>(frames, 1), 0.0f), pos_ = 0; }
  void Clear() { std::fill(buffer_.begin(), buffer_.end(), 0.0f); }
  float Run(float x, float g) {
    const float delayed = buffer_[pos_];
    const float w = x + g * delayed;
    buffer_[pos_] = Flush(w);
    pos_ = pos_ + 1 == buffer_.size() ? 0 : pos_ + 1;
    return delayed - g * w;
  }

 private:
  std::vector<float> buffer_;
  size_t pos_ = 0;
};

class CReverb final : public IEffect, public IEffectParameters {
 public:
  CReverb() {
    for (DelayLine& d : input_) d.Resize(kInputDelayFrames);
    for (DelayLine& d : lines_) d.Resize(kLineFrames);
    for (uint32_t s = 0; s < 2; ++s) {
      for (uint32_t k = 0; k < 2; ++k) earlyAllpass_[s][k].Resize(static_cast<uint32_t>(kEarlyAllpassMs[s][k] * kPerMs));
    }
    for (uint32_t k = 0; k < 2; ++k) lateAllpass_[k].Resize(static_cast<uint32_t>(kLateAllpassMs[k] * kPerMs));
    Derive(ReverbParameters{});
  }

  HResult QueryInterface(const Guid& iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == kIidEffectParameters) {
      *out = static_cast<IEffectParameters*>(this);
    } else if (iid == kIidEffect || iid == kIidUnknown) {
      *out = static_cast<IEffect*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() override {
    const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }
  HResult GetRegistrationProperties(EffectRegistration** properties) override {
    if (properties == nullptr) return E_POINTER;
    auto* copy = static_cast<EffectRegistration*>(com::TaskMemAlloc(sizeof(EffectRegistration)));
    if (copy == nullptr) return E_OUTOFMEMORY;
    *copy = EffectRegistration{};
    copy->classId = kReverbClass;
    const char16_t name[] = u"Reverb";
    std::copy(std::begin(name), std::end(name), copy->friendlyName);
    copy->majorVersion = 1;
    // The channel count may change (stereo in, 5.1 out), so it works out
    // of place.
    copy->flags = kEffectFrameRateMustMatch | kEffectBitsPerSampleMustMatch | kEffectBufferCountMustMatch |
                  kEffectInPlaceSupported;
    copy->minInputBufferCount = copy->maxInputBufferCount = 1;
    copy->minOutputBufferCount = copy->maxOutputBufferCount = 1;
    *properties = copy;
    return S_OK;
  }
  HResult IsInputFormatSupported(const WaveFormatEx* output, const WaveFormatEx* requested, WaveFormatEx**) override {
    return IsPair(requested, output) ? S_OK : kEffectFormatUnsupported;
  }
  HResult IsOutputFormatSupported(const WaveFormatEx* input, const WaveFormatEx* requested, WaveFormatEx**) override {
    return IsPair(input, requested) ? S_OK : kEffectFormatUnsupported;
  }
  HResult Initialize(const void*, uint32_t) override { return S_OK; }
  void Reset() override {
    std::lock_guard<std::mutex> guard(lock_);
    ClearState();
  }
  HResult LockForProcess(uint32_t inputCount, const EffectLockParameters* inputs, uint32_t outputCount,
                         const EffectLockParameters* outputs) override {
    if (inputCount != 1 || outputCount != 1 || inputs == nullptr || outputs == nullptr ||
        !IsPair(inputs->format, outputs->format)) {
      return E_INVALIDARG;
    }
    std::lock_guard<std::mutex> guard(lock_);
    inChannels_ = inputs->format->channels;
    outChannels_ = outputs->format->channels;
    ClearState();
    return S_OK;
  }
  void UnlockForProcess() override {}
  void Process(uint32_t, const EffectProcessBuffer* inputs, uint32_t, EffectProcessBuffer* outputs,
               bool enabled) override {
    if (inputs == nullptr || outputs == nullptr) return;
    std::lock_guard<std::mutex> guard(lock_);
    const bool valid = inputs->bufferFlags == kEffectBufferValid;
    const auto* in = static_cast<const float*>(inputs->buffer);
    auto* out = static_cast<float*>(outputs->buffer);
    const uint32_t frames = inputs->validFrameCount;
    // In place (same counts) the output frame is written after its input
    // frame is read, so one buffer serves both.
    for (uint32_t f = 0; f < frames; ++f) {
      float left = 0.0f;
      float right = 0.0f;
      if (valid) {
        left = in[static_cast<size_t>(f) * inChannels_];
        right = inChannels_ > 1 ? in[static_cast<size_t>(f) * inChannels_ + 1] : left;
      }
      float wet[kOutputs] = {};
      if (enabled) RunFrame(left, right, wet);
      WriteFrame(out + static_cast<size_t>(f) * outChannels_, left, right, wet, enabled);
    }
    outputs->validFrameCount = frames;
    outputs->bufferFlags = kEffectBufferValid;
  }
  uint32_t CalcInputFrames(uint32_t frames) override { return frames; }
  uint32_t CalcOutputFrames(uint32_t frames) override { return frames; }

  HResult ValidateParameters(const void* parameters, uint32_t bytes) override {
    if (parameters == nullptr || bytes != sizeof(ReverbParameters)) return E_INVALIDARG;
    ReverbParameters p;
    std::memcpy(&p, parameters, sizeof p);
    return ReverbParametersValid(p) ? S_OK : E_INVALIDARG;
  }
  void SetParameters(const void* parameters, uint32_t bytes) override {
    if (ValidateParameters(parameters, bytes) != S_OK) return;
    ReverbParameters p;
    std::memcpy(&p, parameters, sizeof p);
    std::lock_guard<std::mutex> guard(lock_);
    Derive(p);
  }
  void GetParameters(void* parameters, uint32_t bytes) override {
    if (parameters == nullptr || bytes < sizeof(ReverbParameters)) return;
    std::lock_guard<std::mutex> guard(lock_);
    std::memcpy(parameters, &params_, sizeof params_);
  }

 private:
  static bool IsFloat(const WaveFormatEx* f) {
    return f != nullptr && f->formatTag == kFormatFloat && f->bitsPerSample == 32 &&
           static_cast<uint32_t>(f->samplesPerSec) == static_cast<uint32_t>(kRate);
  }
  // 1 or 2 channels in; the same count or 5.1 out.
  static bool IsPair(const WaveFormatEx* in, const WaveFormatEx* out) {
    if (!IsFloat(in) || !IsFloat(out)) return false;
    return (in->channels == 1 || in->channels == 2) && (out->channels == in->channels || out->channels == kOutputs);
  }

  void ClearState() {
    for (DelayLine& d : input_) d.Clear();
    for (DelayLine& d : lines_) d.Clear();
    for (auto& side : earlyAllpass_) {
      for (Allpass& a : side) a.Clear();
    }
    for (Allpass& a : lateAllpass_) a.Clear();
    std::fill(std::begin(roomLow_), std::end(roomLow_), 0.0f);
    std::fill(std::begin(lowState_), std::end(lowState_), 0.0f);
    std::fill(std::begin(highState_), std::end(highState_), 0.0f);
  }

  // Turns the block into the delays and gains the frames use.
  void Derive(const ReverbParameters& p) {
    params_ = p;
    wet_ = p.wetDryMix / 100.0f;
    roomMain_ = DbToGain(p.roomFilterMain);
    roomHigh_ = DbToGain(p.roomFilterHF);
    roomCoefficient_ = OnePoleCoefficient(p.roomFilterFreq);
    const float roomScale = 0.1f + 0.9f * p.roomSize / 100.0f;
    reflections_ = static_cast<uint32_t>(static_cast<float>(p.reflectionsDelay) * kPerMs);
    for (uint32_t s = 0; s < 2; ++s) {
      for (uint32_t k = 0; k < kTaps; ++k) {
        taps_[s][k] = reflections_ + static_cast<uint32_t>(kTapMs[s][k] * roomScale * kPerMs);
        // The rear read adds rear_ on top; both stay inside the line.
        taps_[s][k] = std::min(taps_[s][k], kInputDelayFrames - 1 - kMaxRearFrames);
      }
    }
    rear_ = static_cast<uint32_t>(static_cast<float>(p.rearDelay) * kPerMs);
    lateStart_ = std::min(reflections_ + static_cast<uint32_t>(static_cast<float>(p.reverbDelay) * kPerMs),
                          kInputDelayFrames - 1);
    earlyDiffusion_ = 0.6f * p.earlyDiffusion / 15.0f;
    lateDiffusion_ = 0.7f * p.lateDiffusion / 15.0f;
    const float reflectionsGain = DbToGain(p.reflectionsGain);
    const float reverbGain = DbToGain(p.reverbGain) * kLateOutputScale;
    const float positions[2] = {p.positionLeft / 30.0f, p.positionRight / 30.0f};
    const float matrices[2] = {p.positionMatrixLeft / 30.0f, p.positionMatrixRight / 30.0f};
    for (uint32_t s = 0; s < 2; ++s) {
      reflectionsLevel_[s] = reflectionsGain * (1.0f - 0.5f * positions[s]);
      lateLevel_[s] = reverbGain * (0.5f + 0.5f * matrices[s]);
    }
    // A denser room: shorter lines, more echoes a second.
    const float densityScale = 1.5f - 0.5f * p.density / 100.0f;
    const float lowRatio = std::pow(10.0f, (static_cast<float>(p.lowEqGain) - 8.0f) / 4.0f);
    const float highRatio = std::pow(10.0f, (static_cast<float>(p.highEqGain) - 8.0f) / 4.0f);
    lowCoefficient_ = OnePoleCoefficient(50.0f + 50.0f * p.lowEqCutoff);
    highCoefficient_ = OnePoleCoefficient(1000.0f + 500.0f * p.highEqCutoff);
    for (uint32_t i = 0; i < kLines; ++i) {
      const float ms = std::max(kLineMs[i] * roomScale * densityScale, 2.0f);
      length_[i] = std::min(static_cast<uint32_t>(ms * kPerMs), kLineFrames - 1);
      // Falls 60 dB (10^-3) in the decay time: per trip of L frames, a
      // factor 10^(-3 L / (T fs)).
      auto loopGain = [&](float seconds) {
        return std::pow(10.0f, -3.0f * static_cast<float>(length_[i]) / (seconds * kRate));
      };
      gain_[i] = loopGain(p.decayTime);
      lowShelf_[i] = loopGain(p.decayTime * lowRatio) / gain_[i];
      highShelf_[i] = loopGain(p.decayTime * highRatio) / gain_[i];
    }
  }

  void RunFrame(float left, float right, float wet[kOutputs]) {
    // Room filter and the input delay line, per side.
    const float sides[2] = {left, right};
    for (uint32_t s = 0; s < 2; ++s) {
      roomLow_[s] = Flush(roomLow_[s] + roomCoefficient_ * (sides[s] - roomLow_[s]));
      const float filtered = roomMain_ * (roomLow_[s] + roomHigh_ * (sides[s] - roomLow_[s]));
      input_[s].Push(Flush(filtered));
    }
    // Early reflections, front and rear.
    float front[2];
    float rear[2];
    for (uint32_t s = 0; s < 2; ++s) {
      float sumFront = 0.0f;
      float sumRear = 0.0f;
      for (uint32_t k = 0; k < kTaps; ++k) {
        sumFront += kTapGain[k] * input_[s].Read(taps_[s][k]);
        sumRear += kTapGain[k] * input_[s ^ 1].Read(taps_[s][k] + rear_);
      }
      const float diffused = earlyAllpass_[s][1].Run(earlyAllpass_[s][0].Run(sumFront, earlyDiffusion_), earlyDiffusion_);
      front[s] = diffused * reflectionsLevel_[s];
      rear[s] = sumRear * reflectionsLevel_[s] * 0.5f;
    }
    // Late reverb: the mid, diffused, into the network.
    const float mid = 0.5f * (input_[0].Read(lateStart_) + input_[1].Read(lateStart_));
    const float feed = lateAllpass_[1].Run(lateAllpass_[0].Run(mid, lateDiffusion_), lateDiffusion_);
    float taken[kLines];
    float sum = 0.0f;
    for (uint32_t i = 0; i < kLines; ++i) {
      const float raw = lines_[i].Read(length_[i] - 1);
      // Loop gain with the low shelf (below the low cutoff) and the high
      // shelf (above the high cutoff).
      lowState_[i] = Flush(lowState_[i] + lowCoefficient_ * (raw - lowState_[i]));
      const float lowShelved = raw + (lowShelf_[i] - 1.0f) * lowState_[i];
      highState_[i] = Flush(highState_[i] + highCoefficient_ * (lowShelved - highState_[i]));
      const float shelved = highState_[i] + highShelf_[i] * (lowShelved - highState_[i]);
      taken[i] = gain_[i] * shelved;
      sum += taken[i];
    }
    // Householder feedback (I - 2/N 11^T): lossless mixing of every line
    // into every other.
    const float reflection = sum * (2.0f / kLines);
    for (uint32_t i = 0; i < kLines; ++i) lines_[i].Push(Flush(taken[i] - reflection + kInputSigns[i] * feed));
    float late[kOutputs] = {};
    for (uint32_t o = 0; o < kOutputs; ++o) {
      for (uint32_t i = 0; i < kLines; ++i) late[o] += kOutputSigns[o][i] * taken[i];
    }
    wet[0] = front[0] + late[0] * lateLevel_[0];
    wet[1] = front[1] + late[1] * lateLevel_[1];
    // The centre carries half of both sides.
    wet[2] = 0.25f * (front[0] + front[1]) + 0.25f * late[2] * (lateLevel_[0] + lateLevel_[1]);
    wet[3] = 0.0f;
    wet[4] = rear[0] + late[4] * lateLevel_[0];
    wet[5] = rear[1] + late[5] * lateLevel_[1];
  }

  void WriteFrame(float* out, float left, float right, const float wet[kOutputs], bool enabled) const {
    // Switched off, the dry signal passes (to the front pair).
    const float dryShare = enabled ? 1.0f - wet_ : 1.0f;
    const float wetShare = enabled ? wet_ : 0.0f;
    if (outChannels_ == kOutputs) {
      for (uint32_t o = 0; o < kOutputs; ++o) out[o] = wetShare * wet[o];
      out[0] += dryShare * left;
      out[1] += dryShare * right;
      return;
    }
    // Same count as the input: the centre and rear fold into the front.
    const float foldLeft = wet[0] + 0.70710677f * (wet[2] + wet[4]);
    const float foldRight = wet[1] + 0.70710677f * (wet[2] + wet[5]);
    if (outChannels_ == 1) {
      out[0] = dryShare * left + wetShare * 0.5f * (foldLeft + foldRight);
      return;
    }
    out[0] = dryShare * left + wetShare * foldLeft;
    out[1] = dryShare * right + wetShare * foldRight;
  }

  std::atomic<uint32_t> refs_{1};
  // SetParameters and Reset may come from a thread other than the pass's.
  std::mutex lock_;
  ReverbParameters params_;
  uint32_t inChannels_ = 2;
  uint32_t outChannels_ = kOutputs;

  float wet_ = 1.0f;
  float roomMain_ = 1.0f;
  float roomHigh_ = 1.0f;
  float roomCoefficient_ = 0.0f;
  uint32_t reflections_ = 0;
  uint32_t taps_[2][kTaps] = {};
  uint32_t rear_ = 0;
  uint32_t lateStart_ = 0;
  float earlyDiffusion_ = 0.0f;
  float lateDiffusion_ = 0.0f;
  float reflectionsLevel_[2] = {};
  float lateLevel_[2] = {};
  float lowCoefficient_ = 0.0f;
  float highCoefficient_ = 0.0f;
  uint32_t length_[kLines] = {};
  float gain_[kLines] = {};
  float lowShelf_[kLines] = {};
  float highShelf_[kLines] = {};

  DelayLine input_[2];
  DelayLine lines_[kLines];
  Allpass earlyAllpass_[2][2];
  Allpass lateAllpass_[2];
  float roomLow_[2] = {};
  float lowState_[kLines] = {};
  float highState_[kLines] = {};
};

}  // namespace

IEffect* CreateReverbEffect() { return new CReverb(); }

}  // namespace pf::audio
