/*
 * Turns band settings into filter coefficients and runs the resulting sections in series on the
 * pass's buffer. The conversion functions do the design work ahead of the pass and fill the
 * parameter block; Process copies the block in force into the bands and filters in place, so one
 * band's output is the next one's input. LockForProcess picks the kernel for the channel count.
 */
#include "sound/hxsl/hxsl_fx_param_eq.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hxsl {

namespace {

const pf::audio::EffectRegistration& Registration() {
  static const pf::audio::EffectRegistration r = MakeFxRegistration(
      {0x86149148, 0xA202, 0x4D0B, {0x95, 0xD7, 0x7E, 0x12, 0x4B, 0x9F, 0x88, 0x41}}, "HxslParametricEqualizerAPO");
  return r;
}

}  // namespace

bool ConvertEqBand(float frequency, float gain, float bandwidth, BiquadParams* band) {
  // NaN settings fail instead of slipping through the clamps.
  if (std::isnan(frequency) || std::isnan(gain) || std::isnan(bandwidth)) return false;
  const float f = std::clamp(frequency, 20.0f, 20000.0f);
  const float g = std::clamp(gain, 0.126f, 7.94f);
  const float octaves = std::clamp(bandwidth, 0.1f, 2.0f);
  // The square root in double, as the band's Q is formed.
  const auto q = static_cast<float>(1.0 / ((2.0 * std::sqrt(static_cast<double>(g))) * octaves));
  return DesignBiquad(kDesignPeaking, f * kInvBusRate, q, g, band);
}

bool ConvertEqSettings(const EqSettings& settings, ParamEqParams* out) {
  for (uint32_t i = 0; i < kEqBands; ++i) {
    // Bands before the failing one are already written to the output.
    if (!ConvertEqBand(settings.bands[i][0], settings.bands[i][1], settings.bands[i][2], &out->bands[i])) return false;
  }
  return true;
}

CHxslFXParamEQ::CHxslFXParamEQ(uint32_t cpuFeatures)
    : CHxslFXParametersBase(&Registration(), blocks_, sizeof(ParamEqParams), false), cpuFeatures_(cpuFeatures) {}

pf::HResult CHxslFXParamEQ::LockForProcess(uint32_t inputCount, const pf::audio::EffectLockParameters* inputs,
                                           uint32_t outputCount, const pf::audio::EffectLockParameters* outputs) {
  CHxslFXBase::LockForProcess(inputCount, inputs, outputCount, outputs);
  // Null is a valid result here: RunBiquad then falls back to the generic kernel.
  kernel_ = ChooseBiquadKernel(format_.channels);
  return pf::S_OK;
}

void CHxslFXParamEQ::Process(uint32_t inputCount, const pf::audio::EffectProcessBuffer* inputs, uint32_t,
                             pf::audio::EffectProcessBuffer*, bool enabled) {
  if (!enabled) {
    for (BiquadState& band : bands_) band.ClearHistory();
    return;
  }
  ParamEqParams params;
  std::memcpy(&params, BeginProcessParameters(), sizeof params);
  // Replaces the coefficients but keeps the history, so a new setting takes over without
  // restarting the filter.
  for (uint32_t i = 0; i < kEqBands; ++i) bands_[i].params = params.bands[i];
  if (HasValidInput(inputCount, inputs)) {
    for (BiquadState& band : bands_) {
      if (band.params.enabled != 0) {
        RunBiquad(kernel_, band, static_cast<float*>(inputs->buffer), inputs->validFrameCount, format_.channels);
      }
    }
    return;
  }
  // A pass without input clears the history, so old samples do not ring into the next sound.
  for (BiquadState& band : bands_) band.ClearHistory();
}

}  // namespace hxsl
