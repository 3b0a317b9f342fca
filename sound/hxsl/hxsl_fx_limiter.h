#pragma once
// A feed-forward peak limiter with one gain for all channels, in the main
// bus chain and in each group bus's chain; the device core also uses it as
// a plain gain stage (the ducking of the group buses) through its output
// gain. Each pass it writes the factor it applied into its output float
// (when given), an atomic word the frame step may read.

#include <cstdint>

#include "sound/hxsl/hxsl_fx_base.h"

namespace hxsl {

struct SimpleLimiterParams {
  float ratio = 0.0f;      // 0 hard limit to the threshold, >= 1 no limiting
  float threshold = 0.0f;  // dB
  float attack = 0.0f;     // s
  float release = 0.0f;    // s
  float outputGain = 0.0f; // linear
};
static_assert(sizeof(SimpleLimiterParams) == 20);

class CHxslFXSimpleLimiter : public CHxslFXParametersBase {
 public:
  CHxslFXSimpleLimiter(float* output, uint32_t cpuFeatures);

  // The processor-feature word given at construction (the kernels are
  // portable and do not choose by it).
  uint32_t CpuFeatures() const { return cpuFeatures_; }
  void Process(uint32_t inputCount, const pf::audio::EffectProcessBuffer* inputs, uint32_t outputCount,
               pf::audio::EffectProcessBuffer* outputs, bool enabled) override;

  float Gain() const { return gain_; }

 private:
  float* output_;
  uint32_t cpuFeatures_;
  float gain_ = 1.0f;
  alignas(16) uint8_t blocks_[3 * sizeof(SimpleLimiterParams)];
};

}  // namespace hxsl
