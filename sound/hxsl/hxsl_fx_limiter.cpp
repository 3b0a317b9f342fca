/*
 * Scales a whole pass by one factor taken from that same pass's peak. Process turns the peak's
 * excess over the threshold into a target gain, moves the gain kept from pass to pass towards it,
 * multiplies by the output gain and reports the product. With a ratio of 1 or more the target is
 * 1, which leaves just the output gain once the kept gain has recovered.
 */
#include "sound/hxsl/hxsl_fx_limiter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hxsl {

namespace {

const pf::audio::EffectRegistration& Registration() {
  static const pf::audio::EffectRegistration r = MakeFxRegistration(
      {0xF329383F, 0x54C4, 0x4A07, {0xA1, 0x0C, 0xD2, 0x7D, 0xD6, 0x0C, 0x05, 0x86}}, "HxslSimpleLimiterAPO");
  return r;
}

constexpr float kPassSeconds = 0.02f;  // the smoothing step's time base
constexpr float kGainSnap = 0.001f;
constexpr float kSilenceLevel = 1e-05f;
constexpr float kSilenceDb = -100.0f;

}  // namespace

CHxslFXSimpleLimiter::CHxslFXSimpleLimiter(float* output, uint32_t cpuFeatures)
    : CHxslFXParametersBase(&Registration(), blocks_, sizeof(SimpleLimiterParams), false),
      output_(output),
      cpuFeatures_(cpuFeatures) {}

void CHxslFXSimpleLimiter::Process(uint32_t inputCount, const pf::audio::EffectProcessBuffer* inputs, uint32_t,
                                   pf::audio::EffectProcessBuffer*, bool enabled) {
  if (!enabled) {
    gain_ = 1.0f;
    WriteFxOutput(output_, 1.0f);
    return;
  }
  SimpleLimiterParams p;
  std::memcpy(&p, BeginProcessParameters(), sizeof p);
  const bool valid = HasValidInput(inputCount, inputs);
  auto* samples = valid ? static_cast<float*>(inputs->buffer) : nullptr;
  const size_t count = valid ? static_cast<size_t>(inputs->validFrameCount) * format_.channels : 0;
  float target = 1.0f;
  if (valid && p.ratio < 1.0f) {
    float peak = 0.0f;
    for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
    const float level = peak > kSilenceLevel ? 20.0f * std::log10(peak) : kSilenceDb;
    // Ratio 0.5, threshold -6 dB and a peak of 1.0 (0 dB) give -6 x 0.5 = -3 dB, a target of
    // 0.708.
    if (p.threshold < level) target = std::pow(10.0f, (p.threshold - level) * (1.0f - p.ratio) * 0.05f);
  }
  const float d = target - gain_;
  if (std::fabs(d) <= kGainSnap) {
    gain_ = target;
  } else {
    const float t = d < 0.0f ? p.attack : p.release;
    // An attack of 0.1 s closes a fifth of the gap each pass. Times up to 0.02 s jump straight to
    // the target, which also keeps a zero time out of the division.
    gain_ = t > kPassSeconds ? gain_ + d * kPassSeconds / t : target;
  }
  const float factor = p.outputGain * gain_;
  if (valid && factor != 1.0f) {
    if (factor == 0.0f) {
      std::fill(samples, samples + count, 0.0f);
    } else {
      for (size_t i = 0; i < count; ++i) samples[i] *= factor;
    }
  }
  WriteFxOutput(output_, factor);
}

}  // namespace hxsl
