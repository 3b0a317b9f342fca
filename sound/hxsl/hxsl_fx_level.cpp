/*
 * Measures a pass's samples and leaves them unchanged. The detector copies its threshold and hold
 * time from the parameter blocks and answers with one signed float through WriteFxOutput. The
 * meter uses the blocks the other way: the pass fills a result between BeginProcessResults and
 * EndProcessResults, and GetParameters fetches it and asks, through an atomic flag, for the peaks
 * to restart. Between passes the detector keeps a hold counter, the meter its held peaks and a
 * ring of mean squares.
 */
#include "sound/hxsl/hxsl_fx_level.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hxsl {

namespace {

const pf::audio::EffectRegistration& DetectorRegistration() {
  static const pf::audio::EffectRegistration r = MakeFxRegistration(
      {0x961E9297, 0xCB01, 0x45B0, {0xBD, 0x09, 0xD7, 0x0C, 0x92, 0xFB, 0xC9, 0x39}}, "HxslLevelDetectorAPO");
  return r;
}

const pf::audio::EffectRegistration& MeterRegistration() {
  static const pf::audio::EffectRegistration r = MakeFxRegistration(
      {0x5EB8D611, 0xFF96, 0x429D, {0x83, 0x65, 0x2D, 0xDF, 0x89, 0xA7, 0xC1, 0xCD}}, "HxslLevelMeterAPO");
  return r;
}

constexpr float kHoldStep = 0.01f;
constexpr float kRingScale = 0.033333335f;  // 1/30
constexpr float kRmsFloor = 1e-05f;

}  // namespace

// ---------------------------------------------------------------- detector ---

CHxslFXLevelDetector::CHxslFXLevelDetector(float* output, uint32_t cpuFeatures)
    : CHxslFXParametersBase(&DetectorRegistration(), blocks_, sizeof(LevelDetectorParams), false),
      output_(output),
      cpuFeatures_(cpuFeatures) {}

void CHxslFXLevelDetector::Process(uint32_t inputCount, const pf::audio::EffectProcessBuffer* inputs, uint32_t,
                                   pf::audio::EffectProcessBuffer*, bool enabled) {
  if (!enabled) {
    hold_ = 0.0f;
    // Negative zero is also what a silent pass gives once the hold has run out, so a disabled
    // detector reads as quiet.
    WriteFxOutput(output_, -0.0f);
    return;
  }
  LevelDetectorParams params;
  std::memcpy(&params, BeginProcessParameters(), sizeof params);
  float peak = 0.0f;
  if (HasValidInput(inputCount, inputs)) {
    const auto* samples = static_cast<const float*>(inputs->buffer);
    const size_t n = static_cast<size_t>(inputs->validFrameCount) * format_.channels;
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(samples[i]));
  }
  float value;
  if (peak <= params.threshold) {
    // A hold time of 0.1 keeps the sign positive for about ten quiet passes, while the magnitude
    // follows the present peak. A peak equal to the threshold counts as quiet.
    hold_ -= kHoldStep;
    if (hold_ <= 0.0f) {
      hold_ = 0.0f;
      value = -peak;
    } else {
      value = peak;
    }
  } else {
    hold_ = params.holdTime;
    value = peak;
  }
  WriteFxOutput(output_, value);
}

// ------------------------------------------------------------------- meter ---

CHxslFXLevelMeter::CHxslFXLevelMeter(uint32_t cpuFeatures)
    : CHxslFXParametersBase(&MeterRegistration(), blocks_, sizeof(LevelMeterResult), true), cpuFeatures_(cpuFeatures) {}

void CHxslFXLevelMeter::GetParameters(void* parameters, uint32_t bytes) {
  CHxslFXParametersBase::GetParameters(parameters, bytes);
  // The held peaks are written by the pass, so a read just raises a flag for it.
  reset_.store(1, std::memory_order_relaxed);
}

void CHxslFXLevelMeter::Process(uint32_t inputCount, const pf::audio::EffectProcessBuffer* inputs, uint32_t,
                                pf::audio::EffectProcessBuffer*, bool enabled) {
  // Returns before the flag is taken, so a pending restart waits for the next enabled pass.
  if (!enabled) return;
  uint8_t* block = BeginProcessResults();
  const bool reset = reset_.exchange(0, std::memory_order_relaxed) != 0;
  // More channels than the meter holds are measured up to its 8.
  const uint32_t channels = std::min<uint32_t>(format_.channels, kMeterChannels);
  float peaks[kMeterChannels] = {};
  float meanSquares[kMeterChannels] = {};
  // Without valid input the zeros still enter the ring, so the RMS fades out over 30 passes.
  if (HasValidInput(inputCount, inputs) && inputs->validFrameCount > 0) {
    const auto* samples = static_cast<const float*>(inputs->buffer);
    const uint32_t frames = inputs->validFrameCount;
    const float inverse = 1.0f / static_cast<float>(frames);
    for (uint32_t c = 0; c < channels; ++c) {
      float sum = 0.0f;
      for (uint32_t f = 0; f < frames; ++f) {
        const float v = samples[static_cast<size_t>(f) * format_.channels + c];
        peaks[c] = std::max(peaks[c], std::fabs(v));
        sum += v * v;
      }
      meanSquares[c] = inverse * sum;
    }
  }
  LevelMeterResult result;
  for (uint32_t c = 0; c < kMeterChannels; ++c) {
    // A restart begins from this pass's peaks rather than from zero, so they are not lost.
    heldPeaks_[c] = reset ? peaks[c] : std::max(heldPeaks_[c], peaks[c]);
    ring_[ringIndex_][c] = meanSquares[c];
  }
  for (uint32_t c = 0; c < kMeterChannels; ++c) {
    float total = 0.0f;
    for (uint32_t slot = 0; slot < kMeterRingPasses; ++slot) total += ring_[slot][c];
    // The divisor stays 30 while the ring fills: a steady mean square of 0.25 gives an RMS of 0.35
    // after 15 passes and 0.5 after 30.
    const float m = total * kRingScale;
    result.rms[c] = m > kRmsFloor ? std::sqrt(m) : 0.0f;
    result.peak[c] = heldPeaks_[c];
  }
  ringIndex_ = ringIndex_ + 1 < kMeterRingPasses ? ringIndex_ + 1 : 0;
  // The count says how many of the arrays' channels hold a measure, never
  // more than they have.
  result.channelCount = channels;
  std::memcpy(block, &result, sizeof result);
  EndProcessResults();
}

}  // namespace hxsl
