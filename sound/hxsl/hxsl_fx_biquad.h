#pragma once
// The library's one filter: a second-order IIR section (biquad), as the
// effect CHxslFXBiquadFilter that every sound-effect voice carries once and
// every streaming voice twice, and as each band of the equaliser. The game
// side computes the coefficients with one of sixteen designs (DesignFilter;
// every design assumes the 48 kHz bus rate) and sends them as a 24-byte
// block; the pass only runs the recurrence.

#include <cstdint>

#include "sound/hxsl/hxsl_fx_base.h"

namespace hxsl {

// The parameter block. a1 and a2 are stored with their signs turned so the
// recurrence adds them: y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2.
struct BiquadParams {
  int32_t enabled = 0;  // non-zero: filter on
  float b0 = 0.0f;
  float b1 = 0.0f;
  float b2 = 0.0f;
  float a1 = 0.0f;
  float a2 = 0.0f;
};
static_assert(sizeof(BiquadParams) == 24);

enum FilterDesignType : uint32_t {
  kDesignPassThrough = 0,
  kDesignLowPass = 1,
  kDesignHighPass = 2,
  kDesignBandPassGainQ = 3,       // band-pass with Q = sqrt(gain)
  kDesignBandPassPeak0dB = 4,
  kDesignNotch = 5,
  kDesignLowShelfFixedQ = 6,      // low shelf with Q = 1/sqrt(2)
  kDesignHighShelfFixedQ = 7,
  kDesignPeaking = 8,
  kDesignFirstOrderLowPass = 9,
  kDesignFirstOrderHighPass = 10,
  kDesignAllPass = 11,
  kDesignLowPassCompensated = 12,  // low-pass with resonance compensation
  kDesignBandPassSkirt = 13,       // band-pass, constant skirt gain
  kDesignLowShelf = 14,
  kDesignHighShelf = 15,
};

struct FilterDesignRequest {
  uint32_t type = kDesignPassThrough;
  float frequency = 0.0f;  // Hz
  float q = 0.0f;
  float gain = 0.0f;       // linear amplitude
};

// True and the block filled (enabled 1) when the request is valid:
// frequency 20..20,000 Hz, Q 0.5..10, gain 0.1..10, each checked only by
// the designs that use it; a failing request writes nothing.
bool DesignFilter(const FilterDesignRequest& request, BiquadParams* out);
// The design itself at w = frequency / 48,000 (normalised, single
// precision) with the Q and gain the design works with; no request check,
// but it refuses w outside [0, 1), Q outside 0.05..20 (designs that use
// Q) and gain outside 0..10 (designs that use gain). Type 3 takes its Q
// from the gain, types 6 and 7 their fixed Q.
bool DesignBiquad(uint32_t type, float w, float q, float gain, BiquadParams* out);
// 1/48,000 as a float: the bus rate every design assumes.
inline constexpr float kInvBusRate = 2.0833333e-05f;

// Up to 12 interleaved channels of history, and the block in force.
inline constexpr uint32_t kBiquadMaxChannels = 12;
struct BiquadState {
  float x1[kBiquadMaxChannels] = {};
  float x2[kBiquadMaxChannels] = {};
  float y1[kBiquadMaxChannels] = {};
  float y2[kBiquadMaxChannels] = {};
  BiquadParams params;

  void ClearHistory();
};

// Runs the recurrence in place over `frames` interleaved frames.
using BiquadKernel = void (*)(BiquadState& state, float* samples, uint32_t frames, uint32_t channels);
// The generic kernel: any count up to 12, products added in the order
// written.
void RunBiquadGeneric(BiquadState& state, float* samples, uint32_t frames, uint32_t channels);
// The kernel specialised for the layouts 1, 2, 4, 6, 8 and 12 channels,
// null for others (the generic kernel serves them).
BiquadKernel ChooseBiquadKernel(uint32_t channels);
// One filter pass by the chosen kernel, else the generic one when the
// channel count allows; false when neither can run (more than 12 channels).
bool RunBiquad(BiquadKernel kernel, BiquadState& state, float* samples, uint32_t frames, uint32_t channels);

class CHxslFXBiquadFilter : public CHxslFXParametersBase {
 public:
  explicit CHxslFXBiquadFilter(uint32_t cpuFeatures);

  // The processor-feature word given at construction (the kernels are
  // portable and do not choose by it).
  uint32_t CpuFeatures() const { return cpuFeatures_; }
  pf::HResult LockForProcess(uint32_t inputCount, const pf::audio::EffectLockParameters* inputs, uint32_t outputCount,
                             const pf::audio::EffectLockParameters* outputs) override;
  void Process(uint32_t inputCount, const pf::audio::EffectProcessBuffer* inputs, uint32_t outputCount,
               pf::audio::EffectProcessBuffer* outputs, bool enabled) override;

  const BiquadState& State() const { return state_; }
  BiquadKernel Kernel() const { return kernel_; }

 private:
  uint32_t cpuFeatures_;
  BiquadState state_;
  BiquadKernel kernel_ = nullptr;
  alignas(16) uint8_t blocks_[3 * sizeof(BiquadParams)];
};

}  // namespace hxsl
