// The layer's built-in volume meter: per channel, the peak and the root
// mean square of the last pass, read back through GetParameters as a
// VolumeMeterLevels record whose two arrays the caller provides.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "pf/audio.h"
#include "platform/audio/effect_base.h"

namespace pf::audio {

namespace {

// The meter's own identity in the layer's registrations.
constexpr Guid kVolumeMeterClass = {0x7A1F3C30, 0x51D4, 0x4E2B, {0x9C, 0x61, 0x0D, 0x3E, 0x8F, 0x42, 0x17, 0xA5}};
// Size of both level arrays. IsFloat turns down formats with more channels, so Process can index
// the arrays by channel without a check of its own.
constexpr uint32_t kMeterChannels = 64;

class CVolumeMeter final : public EffectBase {
 public:
  CVolumeMeter()
      : EffectBase(kVolumeMeterClass, u"VolumeMeter",
                   kEffectChannelsMustMatch | kEffectFrameRateMustMatch | kEffectBitsPerSampleMustMatch |
                       kEffectBufferCountMustMatch | kEffectInPlaceSupported | kEffectInPlaceRequired) {}

  // The last parameter is never written: an unsupported format gets the error alone, with no
  // nearest match proposed.
  HResult IsInputFormatSupported(const WaveFormatEx*, const WaveFormatEx* requested, WaveFormatEx**) override {
    return IsFloat(requested) ? S_OK : kEffectFormatUnsupported;
  }
  HResult IsOutputFormatSupported(const WaveFormatEx*, const WaveFormatEx* requested, WaveFormatEx**) override {
    return IsFloat(requested) ? S_OK : kEffectFormatUnsupported;
  }
  void Reset() override {}
  HResult LockForProcess(uint32_t inputCount, const EffectLockParameters* inputs, uint32_t,
                         const EffectLockParameters*) override {
    if (inputCount != 1 || inputs == nullptr || !IsFloat(inputs->format)) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(lock_);
    // The count and the cleared levels change under one lock, so a reader never sees levels of an
    // earlier format with the new channel count.
    channels_ = inputs->format->channels;
    std::fill(std::begin(peak_), std::end(peak_), 0.0f);
    std::fill(std::begin(rms_), std::end(rms_), 0.0f);
    return S_OK;
  }
  void Process(uint32_t, const EffectProcessBuffer* inputs, uint32_t, EffectProcessBuffer*, bool enabled) override {
    // A disabled pass leaves the levels of the last enabled one readable.
    if (!enabled || inputs == nullptr) return;
    std::lock_guard<std::mutex> guard(lock_);
    // A buffer not flagged valid, or one with no frames, yields zero levels. The frame test also
    // keeps the mean below from dividing by zero.
    const bool valid = inputs->bufferFlags == kEffectBufferValid && inputs->validFrameCount != 0;
    const auto* samples = static_cast<const float*>(inputs->buffer);
    for (uint32_t c = 0; c < channels_; ++c) {
      float peak = 0.0f;
      double sum = 0.0;
      if (valid) {
        for (uint32_t f = 0; f < inputs->validFrameCount; ++f) {
          // Samples are interleaved: with 2 channels, frame 3 of channel 1 is at 3 * 2 + 1 = 7.
          const float v = samples[static_cast<size_t>(f) * channels_ + c];
          peak = std::max(peak, std::fabs(v));
          sum += static_cast<double>(v) * v;
        }
      }
      peak_[c] = peak;
      // Samples 0.6 and -0.8 give a peak of 0.8 and an rms of sqrt(1.0 / 2), about 0.707.
      rms_[c] = valid ? static_cast<float>(std::sqrt(sum / inputs->validFrameCount)) : 0.0f;
    }
  }

  // The meter reads nothing in.
  void SetParameters(const void*, uint32_t) override {}
  void GetParameters(void* parameters, uint32_t bytes) override {
    if (parameters == nullptr || bytes < sizeof(VolumeMeterLevels)) return;
    VolumeMeterLevels levels;
    // The record is an input too: it brings the count and the array pointers. The copy works
    // whatever the alignment of the caller's memory.
    std::memcpy(static_cast<void*>(&levels), parameters, sizeof levels);
    std::lock_guard<std::mutex> guard(lock_);
    // The caller's count bounds the copy, and entries past channels_ stay untouched. Before the
    // first LockForProcess channels_ is 0, so nothing is copied.
    const uint32_t n = std::min(levels.channelCount, channels_);
    if (levels.peakLevels != nullptr) std::copy(peak_, peak_ + n, levels.peakLevels);
    if (levels.rmsLevels != nullptr) std::copy(rms_, rms_ + n, levels.rmsLevels);
  }

 private:
  static bool IsFloat(const WaveFormatEx* f) {
    return IsFloat32(f) && f->channels >= 1 && f->channels <= kMeterChannels;
  }

  std::mutex lock_;  // the pass writes the levels while a reader copies them
  uint32_t channels_ = 0;
  float peak_[kMeterChannels] = {};
  float rms_[kMeterChannels] = {};
};

}  // namespace

IEffect* CreateVolumeMeterEffect() { return new CVolumeMeter(); }

}  // namespace pf::audio
