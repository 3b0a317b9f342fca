// The biquad section: the sixteen coefficient designs (the published Audio
// EQ Cookbook's, gain as a linear amplitude factor), the kernels and the
// filter effect.

#include "sound/hxsl/hxsl_fx_biquad.h"

#include <cmath>
#include <cstring>

namespace hxsl {

namespace {

constexpr float kTwoPi = 6.2831855f;
// The fixed-Q shelves use this Q, and the compensated low-pass starts its correction above it.
constexpr float kShelfQ = 0.70710677f;

const pf::audio::EffectRegistration& Registration() {
  // The bases keep a pointer to this record, so it is a static that outlives the call and is
  // shared by all the filters.
  static const pf::audio::EffectRegistration r = MakeFxRegistration(
      {0xA36B5CEE, 0xC873, 0x4BAE, {0xB6, 0x7D, 0x16, 0xA9, 0xB9, 0x92, 0xEA, 0xD4}}, "HxslBiquadFilterAPO");
  return r;
}

// A NaN fails both comparisons and so counts as out of range.
bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }

// Which request values a design reads.
struct DesignUse {
  bool frequency;
  bool q;
  bool gain;
};
// The design type is the index, so the rows must stay in the order of the type constants. Values a
// design does not read are not range-tested.
constexpr DesignUse kUse[16] = {
    {false, false, false}, {true, true, false},  {true, true, false},  {true, false, true},
    {true, true, false},   {true, true, false},  {true, false, true},  {true, false, true},
    {true, true, true},    {true, false, false}, {true, false, false}, {true, true, false},
    {true, true, false},   {true, true, false},  {true, true, true},   {true, true, true},
};

// The feedback terms are stored negated and already divided by a0, so the kernels add all five
// products. A stored design is also switched on.
void Store(BiquadParams* out, float b0, float b1, float b2, float a1, float a2) {
  out->enabled = 1;
  out->b0 = b0;
  out->b1 = b1;
  out->b2 = b2;
  out->a1 = a1;
  out->a2 = a2;
}

// A is the square root of the linear gain, and n divides by a0. The shelf's own end reaches A * A:
// a gain of 4 gives A = 2 and a low shelf of 4 at zero frequency.
void Shelf(bool low, float A, float c, float alpha, BiquadParams* out) {
  const float ap1 = A + 1.0f;
  const float am1 = A - 1.0f;
  const float root = 2.0f * std::sqrt(A) * alpha;
  if (low) {
    const float n = 1.0f / (ap1 + am1 * c + root);
    Store(out, A * (ap1 - am1 * c + root) * n, 2.0f * A * (am1 - ap1 * c) * n, A * (ap1 - am1 * c - root) * n,
          2.0f * (am1 + ap1 * c) * n, -(ap1 + am1 * c - root) * n);
  } else {
    const float n = 1.0f / (ap1 - am1 * c + root);
    Store(out, A * (ap1 + am1 * c + root) * n, -2.0f * A * (am1 + ap1 * c) * n, A * (ap1 + am1 * c - root) * n,
          -2.0f * (am1 - ap1 * c) * n, -(ap1 - am1 * c - root) * n);
  }
}

}  // namespace

bool DesignFilter(const FilterDesignRequest& request, BiquadParams* out) {
  if (out == nullptr || request.type > kDesignHighShelf) return false;
  const DesignUse use = kUse[request.type];
  // These limits are narrower than those in DesignBiquad and apply to a request in Hz. On any
  // failure out is not written.
  if (use.frequency && !InRange(request.frequency, 20.0f, 20000.0f)) return false;
  if (use.q && !InRange(request.q, 0.5f, 10.0f)) return false;
  if (use.gain && !InRange(request.gain, 0.1f, 10.0f)) return false;
  if (request.type == kDesignPassThrough) {
    Store(out, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    return true;
  }
  // Multiplying by the inverse rate turns Hz into cycles per sample, the unit DesignBiquad works
  // in.
  return DesignBiquad(request.type, request.frequency * kInvBusRate, request.q, request.gain, out);
}

bool DesignBiquad(uint32_t type, float w, float requestQ, float requestGain, BiquadParams* out) {
  if (out == nullptr || type > kDesignHighShelf) return false;
  if (type == kDesignPassThrough) {
    Store(out, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    return true;
  }
  const DesignUse use = kUse[type];
  // A w of 0.25 cycles per sample gives a quarter turn, so s is 1 and c is about 0.
  const float w0 = w * kTwoPi;
  const float s = std::sin(w0);
  const float c = std::cos(w0);
  // The Q the design works with: its own for the shelves of fixed Q and the
  // gain-tied band-pass.
  float q = requestQ;
  if (type == kDesignLowShelfFixedQ || type == kDesignHighShelfFixedQ) q = kShelfQ;
  if (type == kDesignBandPassGainQ) q = std::sqrt(requestGain);
  const float gain = use.gain ? requestGain : 1.0f;
  // The negated form also refuses a NaN, which a plain w < 0 or w >= 1 test would let through.
  if (!(w >= 0.0f && w < 1.0f)) return false;
  if ((use.q || type == kDesignLowShelfFixedQ || type == kDesignHighShelfFixedQ) && !InRange(q, 0.05f, 20.0f)) {
    return false;
  }
  if (use.gain && !InRange(gain, 0.0f, 10.0f)) return false;
  // For a design that ignores Q this may divide by an untested value, which does no harm as long
  // as its case below does not read alpha.
  const float alpha = s / (2.0f * q);
  // The peaking design multiplies alpha by A above and divides it by A below, so the gain at its
  // centre is A * A, the gain requested.
  const float A = std::sqrt(gain);

  switch (type) {
    case kDesignLowPass: {
      // At w = 0.25 and Q = 0.5, alpha is 1 and n is 0.5, giving b values of 0.25, 0.5, 0.25 and
      // feedback of about 0. The b values sum to 1, so a constant signal passes unchanged.
      const float n = 1.0f / (1.0f + alpha);
      Store(out, (1.0f - c) / 2.0f * n, (1.0f - c) * n, (1.0f - c) / 2.0f * n, 2.0f * c * n, -(1.0f - alpha) * n);
      return true;
    }
    case kDesignHighPass: {
      const float n = 1.0f / (1.0f + alpha);
      Store(out, (1.0f + c) / 2.0f * n, -(1.0f + c) * n, (1.0f + c) / 2.0f * n, 2.0f * c * n, -(1.0f - alpha) * n);
      return true;
    }
    case kDesignBandPassGainQ: {
      // The root enters once in the numerator and once in the damping term, so the gain at the
      // centre is root * root, the requested gain.
      const float root = std::sqrt(gain);
      const float n = 1.0f / (2.0f + s / root);
      Store(out, s * root * n, 0.0f, -s * root * n, 4.0f * c * n, -(2.0f - s / root) * n);
      return true;
    }
    case kDesignBandPassPeak0dB: {
      const float n = 1.0f / (1.0f + alpha);
      Store(out, alpha * n, 0.0f, -alpha * n, 2.0f * c * n, -(1.0f - alpha) * n);
      return true;
    }
    case kDesignNotch: {
      const float n = 1.0f / (1.0f + alpha);
      Store(out, n, -2.0f * c * n, n, 2.0f * c * n, -(1.0f - alpha) * n);
      return true;
    }
    case kDesignLowShelfFixedQ:
    case kDesignLowShelf:
      Shelf(true, A, c, alpha, out);
      return true;
    case kDesignHighShelfFixedQ:
    case kDesignHighShelf:
      Shelf(false, A, c, alpha, out);
      return true;
    case kDesignPeaking: {
      const float n = 1.0f / (1.0f + alpha / A);
      Store(out, (1.0f + alpha * A) * n, -2.0f * c * n, (1.0f - alpha * A) * n, 2.0f * c * n, -(1.0f - alpha / A) * n);
      return true;
    }
    case kDesignFirstOrderLowPass: {
      // First-order designs use the same record with b2 and a2 at zero, so the kernels need no
      // separate path. At w = 0.25, n is 0.5 and both b values are 0.5.
      const float n = 1.0f / (1.0f + c + s);
      Store(out, s * n, s * n, 0.0f, (1.0f + c - s) * n, -0.0f);
      return true;
    }
    case kDesignFirstOrderHighPass: {
      const float n = 1.0f / (1.0f + c + s);
      Store(out, (1.0f + c) * n, -(1.0f + c) * n, 0.0f, (1.0f + c - s) * n, -0.0f);
      return true;
    }
    case kDesignAllPass: {
      const float n = 1.0f / (1.0f + alpha);
      // The b values mirror the feedback ones, which keeps the amplitude equal at all frequencies;
      // b2 is (1 + alpha) * n, written directly as 1.
      Store(out, (1.0f - alpha) * n, -2.0f * c * n, 1.0f, 2.0f * c * n, -(1.0f - alpha) * n);
      return true;
    }
    case kDesignLowPassCompensated: {
      // Above Q = 1/sqrt(2) the resonance peak is taken back out.
      const float g = q <= kShelfQ ? 1.0f : 1.0f / std::sqrt(std::sqrt(q * 1.4285715f));
      const float n = 1.0f / (1.0f + alpha);
      Store(out, g * (1.0f - c) / 2.0f * n, g * (1.0f - c) * n, g * (1.0f - c) / 2.0f * n, 2.0f * c * n,
            -(1.0f - alpha) * n);
      return true;
    }
    case kDesignBandPassSkirt: {
      const float n = 1.0f / (1.0f + alpha);
      // q * alpha equals s / 2, so the centre gain is Q, where the 0 dB form has 1.
      Store(out, q * alpha * n, 0.0f, -q * alpha * n, 2.0f * c * n, -(1.0f - alpha) * n);
      return true;
    }
    default:
      return false;
  }
}

// ------------------------------------------------------------------ kernels ---

void BiquadState::ClearHistory() {
  // Only the past samples are cleared; the coefficients in params stay.
  std::memset(x1, 0, sizeof x1);
  std::memset(x2, 0, sizeof x2);
  std::memset(y1, 0, sizeof y1);
  std::memset(y2, 0, sizeof y2);
}

void RunBiquadGeneric(BiquadState& st, float* samples, uint32_t frames, uint32_t channels) {
  const BiquadParams& p = st.params;
  for (uint32_t f = 0; f < frames; ++f) {
    float* frame = samples + static_cast<size_t>(f) * channels;
    for (uint32_t c = 0; c < channels; ++c) {
      const float x = frame[c];
      // The input is read before frame[c] is overwritten, because the filter runs in place.
      // History is kept per channel, so channels must not exceed the arrays; RunBiquad checks that
      // for this path.
      const float y = p.b0 * x + p.b1 * st.x1[c] + p.b2 * st.x2[c] + p.a1 * st.y1[c] + p.a2 * st.y2[c];
      st.x2[c] = st.x1[c];
      st.x1[c] = x;
      st.y2[c] = st.y1[c];
      st.y1[c] = y;
      frame[c] = y;
    }
  }
}

namespace {

// The layouts of several channels: the channels of a frame side by side,
// as vector lanes would hold them, with the products added from the oldest
// term.
template <uint32_t N>
void RunBiquadLanes(BiquadState& st, float* samples, uint32_t frames, uint32_t) {
  // The history is worked on in local arrays and written back after the last frame. The frame
  // stride is N, whatever count the caller passes, so the kernel must match the buffer's layout.
  const BiquadParams& p = st.params;
  float x1[N], x2[N], y1[N], y2[N];
  std::memcpy(x1, st.x1, sizeof x1);
  std::memcpy(x2, st.x2, sizeof x2);
  std::memcpy(y1, st.y1, sizeof y1);
  std::memcpy(y2, st.y2, sizeof y2);
  for (uint32_t f = 0; f < frames; ++f) {
    float* frame = samples + static_cast<size_t>(f) * N;
    for (uint32_t c = 0; c < N; ++c) {
      const float x = frame[c];
      // Float sums depend on their order, so this can differ in the last bits from
      // RunBiquadGeneric. Reordering the terms changes the output.
      const float y = p.b2 * x2[c] + p.b1 * x1[c] + p.b0 * x + p.a2 * y2[c] + p.a1 * y1[c];
      x2[c] = x1[c];
      x1[c] = x;
      y2[c] = y1[c];
      y1[c] = y;
      frame[c] = y;
    }
  }
  std::memcpy(st.x1, x1, sizeof x1);
  std::memcpy(st.x2, x2, sizeof x2);
  std::memcpy(st.y1, y1, sizeof y1);
  std::memcpy(st.y2, y2, sizeof y2);
}

void RunBiquadMono(BiquadState& st, float* samples, uint32_t frames, uint32_t) { RunBiquadGeneric(st, samples, frames, 1); }

}  // namespace

BiquadKernel ChooseBiquadKernel(uint32_t channels) {
  switch (channels) {
    case 1: return &RunBiquadMono;
    case 2: return &RunBiquadLanes<2>;
    case 4: return &RunBiquadLanes<4>;
    case 6: return &RunBiquadLanes<6>;
    case 8: return &RunBiquadLanes<8>;
    case 12: return &RunBiquadLanes<12>;
    // Other counts, such as 3, have no kernel of their own, and RunBiquad then takes the generic
    // loop.
    default: return nullptr;
  }
}

bool RunBiquad(BiquadKernel kernel, BiquadState& state, float* samples, uint32_t frames, uint32_t channels) {
  // A kernel is trusted to fit the channel count; the range test below covers the generic loop. On
  // false the samples are untouched.
  if (kernel != nullptr) {
    kernel(state, samples, frames, channels);
    return true;
  }
  if (channels == 0 || channels > kBiquadMaxChannels) return false;
  RunBiquadGeneric(state, samples, frames, channels);
  return true;
}

// ------------------------------------------------------------- filter effect ---

CHxslFXBiquadFilter::CHxslFXBiquadFilter(uint32_t cpuFeatures)
    : CHxslFXParametersBase(&Registration(), blocks_, sizeof(BiquadParams), false), cpuFeatures_(cpuFeatures) {}

pf::HResult CHxslFXBiquadFilter::LockForProcess(uint32_t inputCount, const pf::audio::EffectLockParameters* inputs,
                                                uint32_t outputCount, const pf::audio::EffectLockParameters* outputs) {
  // The base call must come first, because it stores the format the kernel is chosen from.
  CHxslFXBase::LockForProcess(inputCount, inputs, outputCount, outputs);
  kernel_ = ChooseBiquadKernel(format_.channels);
  return pf::S_OK;
}

void CHxslFXBiquadFilter::Process(uint32_t inputCount, const pf::audio::EffectProcessBuffer* inputs, uint32_t,
                                  pf::audio::EffectProcessBuffer*, bool enabled) {
  // A disabled pass does not take parameters, so a block set meanwhile waits for the next enabled
  // pass. The history is dropped so that old samples do not ring on then.
  if (!enabled) {
    state_.ClearHistory();
    return;
  }
  // The whole block is copied each pass, so the coefficients cannot change during a run. The
  // history is kept, and a new design carries on from the old samples. Before the first
  // SetParameters the block is zero and the filter is off.
  std::memcpy(&state_.params, BeginProcessParameters(), sizeof(BiquadParams));
  if (HasValidInput(inputCount, inputs) &&
      state_.params.enabled != 0) {
    // The samples are filtered in the input buffer itself, and the output argument is not used.
    RunBiquad(kernel_, state_, static_cast<float*>(inputs->buffer), inputs->validFrameCount, format_.channels);
    return;
  }
  // A silent buffer, or the filter switched off by its block, starts the
  // next run from silence.
  state_.ClearHistory();
}

}  // namespace hxsl
