#pragma once
// The two measuring effects of the mastering graph; both leave the audio
// untouched.
//
// CHxslFXLevelDetector sits alone on the 1-channel detector bus and writes,
// each pass, whether what reaches it is loud into a float of the device
// core: the pass's peak, positive while loud or within the hold time after
// the last loud pass, negative once quiet (the side chain that ducks the
// group buses). The float is read by the frame step on another thread, so
// it is written and read as an atomic word.
//
// CHxslFXLevelMeter measures up to 8 channels of a bus: the peak held since
// the game last read it, and the RMS over the last 30 passes; it publishes
// a LevelMeterResult each pass through its parameter blocks.

#include <cstdint>

#include "sound/hxsl/hxsl_fx_base.h"

namespace hxsl {

struct LevelDetectorParams {
  float threshold = 0.0f;  // linear amplitude
  float holdTime = 0.0f;   // the hold counter loses 0.01 a pass
};
static_assert(sizeof(LevelDetectorParams) == 8);

inline constexpr uint32_t kMeterChannels = 8;
inline constexpr uint32_t kMeterRingPasses = 30;

struct LevelMeterResult {
  float peak[kMeterChannels] = {};
  float rms[kMeterChannels] = {};
  uint32_t channelCount = 0;
};
static_assert(sizeof(LevelMeterResult) == 68);

class CHxslFXLevelDetector : public CHxslFXParametersBase {
 public:
  CHxslFXLevelDetector(float* output, uint32_t cpuFeatures);

  // The processor-feature word given at construction (the kernels are
  // portable and do not choose by it).
  uint32_t CpuFeatures() const { return cpuFeatures_; }
  void Process(uint32_t inputCount, const pf::audio::EffectProcessBuffer* inputs, uint32_t outputCount,
               pf::audio::EffectProcessBuffer* outputs, bool enabled) override;

  float Hold() const { return hold_; }

 private:
  float* output_;
  uint32_t cpuFeatures_;
  float hold_ = 0.0f;
  alignas(16) uint8_t blocks_[3 * sizeof(LevelDetectorParams)];
};

class CHxslFXLevelMeter : public CHxslFXParametersBase {
 public:
  explicit CHxslFXLevelMeter(uint32_t cpuFeatures);

  // The processor-feature word given at construction (the kernels are
  // portable and do not choose by it).
  uint32_t CpuFeatures() const { return cpuFeatures_; }
  void Process(uint32_t inputCount, const pf::audio::EffectProcessBuffer* inputs, uint32_t outputCount,
               pf::audio::EffectProcessBuffer* outputs, bool enabled) override;
  // The last published result; the next pass then restarts the held peaks.
  void GetParameters(void* parameters, uint32_t bytes) override;

 private:
  uint32_t cpuFeatures_;
  float heldPeaks_[kMeterChannels] = {};
  float ring_[kMeterRingPasses][kMeterChannels] = {};
  uint32_t ringIndex_ = 0;
  std::atomic<int32_t> reset_{0};  // set by the game's reads, taken by the pass
  alignas(16) uint8_t blocks_[3 * sizeof(LevelMeterResult)];
};

}  // namespace hxsl
