#pragma once
// The four-band equaliser of the main bus: each band one biquad section
// (peaking design), the bands run one after another on the same buffer.

#include <cstdint>

#include "sound/hxsl/hxsl_fx_biquad.h"

namespace hxsl {

inline constexpr uint32_t kEqBands = 4;

// The parameter block: band 0 first.
struct ParamEqParams {
  BiquadParams bands[kEqBands];
};
static_assert(sizeof(ParamEqParams) == 96);

// Game side: per band centre frequency (Hz), gain (linear) and bandwidth
// (octaves).
struct EqSettings {
  float bands[kEqBands][3] = {};
};

// One band: frequency clamped to 20..20,000 Hz, gain to 0.126..7.94,
// bandwidth to 0.1..2 octaves; Q = 1 / (2 sqrt(gain) bandwidth).
bool ConvertEqBand(float frequency, float gain, float bandwidth, BiquadParams* band);
// The four bands in order; the first failing band ends with false.
bool ConvertEqSettings(const EqSettings& settings, ParamEqParams* out);

class CHxslFXParamEQ : public CHxslFXParametersBase {
 public:
  explicit CHxslFXParamEQ(uint32_t cpuFeatures);

  // The processor-feature word given at construction (the kernels are
  // portable and do not choose by it).
  uint32_t CpuFeatures() const { return cpuFeatures_; }
  pf::HResult LockForProcess(uint32_t inputCount, const pf::audio::EffectLockParameters* inputs, uint32_t outputCount,
                             const pf::audio::EffectLockParameters* outputs) override;
  void Process(uint32_t inputCount, const pf::audio::EffectProcessBuffer* inputs, uint32_t outputCount,
               pf::audio::EffectProcessBuffer* outputs, bool enabled) override;

 private:
  uint32_t cpuFeatures_;
  BiquadState bands_[kEqBands];
  BiquadKernel kernel_ = nullptr;
  alignas(16) uint8_t blocks_[3 * sizeof(ParamEqParams)];
};

}  // namespace hxsl
