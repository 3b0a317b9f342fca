/*
 * Drives the audio effects directly, with no engine or voice around them, and checks samples,
 * results and stored state against values worked out in the tests. A typical test builds an
 * effect, locks it to a float format, installs a parameter block, runs 480-frame passes in place
 * and reads back a result or the effect's own state. The tests lock before the first pass, while
 * parameters may change between passes or during them. Filter designs and measured sine gains are
 * compared with double-precision formulas kept here. Two tests run passes on a second thread to
 * check that parameter and result blocks cross whole.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "pf/com.h"
#include "sound/hxsl/hxsl_fx_base.h"
#include "sound/hxsl/hxsl_fx_biquad.h"
#include "sound/hxsl/hxsl_fx_level.h"
#include "sound/hxsl/hxsl_fx_limiter.h"
#include "sound/hxsl/hxsl_fx_param_eq.h"

namespace {

using pf::audio::EffectLockParameters;
using pf::audio::EffectProcessBuffer;
using pf::audio::WaveFormatEx;
using pf::audio::WaveFormatExtensible;

WaveFormatEx FxFloatFormat(uint16_t channels) { return pf::audio::FloatFormat(channels); }

// Locks input and output to the same format at 480 frames, the length of the passes run below. A
// failed ASSERT returns from this helper only, so the calling test carries on with an effect that
// is not locked.
void FxLock(pf::audio::IEffect& effect, uint16_t channels) {
  const WaveFormatEx format = FxFloatFormat(channels);
  const EffectLockParameters lock{&format, 480};
  ASSERT_EQ(effect.LockForProcess(1, &lock, 1, &lock), pf::S_OK);
}

// One pass in place over `samples` (interleaved).
void FxRun(pf::audio::IEffect& effect, std::vector<float>& samples, uint32_t channels, bool valid = true,
           bool enabled = true) {
  // One descriptor serves as input and output, so the effect overwrites the caller's vector. The
  // frame count is samples over channels, 960 / 2 = 480, and the vector must therefore hold whole
  // frames. With `valid` false only the flag says silence; the data stays as the caller filled it.
  EffectProcessBuffer buffer{samples.data(), valid ? pf::audio::kEffectBufferValid : pf::audio::kEffectBufferSilent,
                             static_cast<uint32_t>(samples.size() / channels)};
  effect.Process(1, &buffer, 1, &buffer, enabled);
}

// QueryInterface adds a reference and the closing Release gives it back, so the effect's count is
// the same after the call as before. The block's size goes along with it, which is how a block of
// the wrong type is told apart.
template <typename T>
void FxSet(pf::audio::IEffect& effect, const T& block) {
  void* p = nullptr;
  ASSERT_EQ(effect.QueryInterface(pf::audio::kIidEffectParameters, &p), pf::S_OK);
  auto* parameters = static_cast<pf::audio::IEffectParameters*>(p);
  parameters->SetParameters(&block, sizeof block);
  parameters->Release();
}

// Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that has a result. Reading is not neutral for the level meter: it makes the held peaks
// restart on the next pass, so an extra call here can change what a later check sees.
template <typename T>
T FxGet(pf::audio::IEffect& effect) {
  void* p = nullptr;
  T block{};
  EXPECT_EQ(effect.QueryInterface(pf::audio::kIidEffectParameters, &p), pf::S_OK);
  auto* parameters = static_cast<pf::audio::IEffectParameters*>(p);
  parameters->GetParameters(&block, sizeof block);
  parameters->Release();
  return block;
}

// ------------------------------------------------------------------- base ---

TEST(FxBase, EachEffectRegistersItsOwnClassAndNameWithTheSharedRules) {
  float out = 0.0f;
  // Static storage outlives every reference, so the last Release can end an object without any
  // heap block behind it. Each row is 4096 bytes, a multiple of 16, which keeps all five objects
  // on a 16-byte boundary.
  alignas(16) static uint8_t memory[5][4096];
  pf::audio::IEffect* effects[5] = {
      new (memory[0]) hxsl::CHxslFXParamEQ(hxsl::kCpuSse2),
      new (memory[1]) hxsl::CHxslFXLevelDetector(&out, hxsl::kCpuSse2),
      new (memory[2]) hxsl::CHxslFXLevelMeter(hxsl::kCpuSse2),
      new (memory[3]) hxsl::CHxslFXSimpleLimiter(&out, hxsl::kCpuSse2),
      new (memory[4]) hxsl::CHxslFXBiquadFilter(hxsl::kCpuSse2),
  };
  struct Row {
    uint32_t data1;
    const char16_t* name;
  };
  const Row rows[5] = {{0x86149148, u"HxslParametricEqualizerAPO"},
                       {0x961E9297, u"HxslLevelDetectorAPO"},
                       {0x5EB8D611, u"HxslLevelMeterAPO"},
                       {0xF329383F, u"HxslSimpleLimiterAPO"},
                       {0xA36B5CEE, u"HxslBiquadFilterAPO"}};
  for (int i = 0; i < 5; ++i) {
    pf::audio::EffectRegistration* r = nullptr;
    ASSERT_EQ(effects[i]->GetRegistrationProperties(&r), pf::S_OK);
    EXPECT_EQ(r->classId.data1, rows[i].data1);
    EXPECT_EQ(std::u16string(r->friendlyName), std::u16string(rows[i].name));
    EXPECT_EQ(r->flags, 0x3Fu);
    EXPECT_EQ(r->majorVersion, 1u);
    EXPECT_EQ(r->maxOutputBufferCount, 1u);
    // The properties come back in a block that the caller owns, so each successful call is paired
    // with a TaskMemFree.
    pf::com::TaskMemFree(r);
    void* unknown = nullptr;
    const pf::audio::Guid other{1, 2, 3, {}};
    EXPECT_EQ(effects[i]->QueryInterface(other, &unknown), pf::E_NOINTERFACE);
    // The rejected query must not have added a reference: the count goes from the initial 1
    // straight to 0.
    EXPECT_EQ(effects[i]->Release(), 0u);
  }
  // The limiter's class id in full.
  pf::audio::EffectRegistration* r = nullptr;
  // Builds a new limiter in the same storage, which is possible only because the loop above
  // dropped the last reference to the earlier one.
  auto* limiter = new (memory[3]) hxsl::CHxslFXSimpleLimiter(nullptr, 0);
  ASSERT_EQ(limiter->GetRegistrationProperties(&r), pf::S_OK);
  const pf::audio::Guid id{0xF329383F, 0x54C4, 0x4A07, {0xA1, 0x0C, 0xD2, 0x7D, 0xD6, 0x0C, 0x05, 0x86}};
  EXPECT_EQ(r->classId, id);
  pf::com::TaskMemFree(r);
  limiter->Release();
}

TEST(FxBase, QueryingTheParameterInterfaceCountsAReferenceOnTheOneObject) {
  hxsl::CHxslFXBiquadFilter filter(0);
  void* p = nullptr;
  ASSERT_EQ(filter.QueryInterface(pf::audio::kIidEffectParameters, &p), pf::S_OK);
  // The count starts at 1 for the object itself. The query makes it 2 and the AddRef through the
  // other interface 3, so both interfaces share one counter; two Releases bring it back to 1.
  EXPECT_EQ(filter.RefCount(), 2u);
  EXPECT_EQ(static_cast<pf::audio::IEffectParameters*>(p)->AddRef(), 3u);
  static_cast<pf::audio::IEffectParameters*>(p)->Release();
  static_cast<pf::audio::IEffectParameters*>(p)->Release();
  ASSERT_EQ(filter.QueryInterface(pf::audio::kIidEffect, &p), pf::S_OK);
  EXPECT_EQ(p, static_cast<pf::audio::IEffect*>(&filter));
  // Balances the second query. The filter lives on the stack, so its own first reference is left
  // in place and the count ends at 1.
  filter.Release();
  EXPECT_EQ(filter.RefCount(), 1u);
  FxLock(filter, 2);
  EXPECT_TRUE(filter.IsLocked());
  filter.UnlockForProcess();
  EXPECT_FALSE(filter.IsLocked());
}

TEST(FxBase, FormatNegotiationTakesOnlyFloatAndSuggestsTheOtherSidesShape) {
  hxsl::CHxslFXBiquadFilter filter(0);
  const WaveFormatEx stereo = FxFloatFormat(2);
  WaveFormatEx pcm = stereo;
  // Keeps the PCM description consistent: 2 channels of 16 bits make 4 bytes a frame and 192,000
  // bytes a second. The refusal then comes from the sample type and not from a broken field.
  pcm.formatTag = pf::audio::kFormatPcm;
  pcm.bitsPerSample = 16;
  pcm.blockAlign = 4;
  pcm.avgBytesPerSec = 48000 * 4;
  WaveFormatEx* suggestion = nullptr;
  EXPECT_EQ(filter.IsInputFormatSupported(&stereo, &pcm, &suggestion), pf::E_INVALIDARG);
  EXPECT_EQ(suggestion, nullptr);

  EXPECT_EQ(filter.IsInputFormatSupported(&stereo, &stereo, &suggestion), pf::S_OK);
  EXPECT_EQ(suggestion, nullptr);

  const WaveFormatEx mono = FxFloatFormat(1);
  // A valid float format of the wrong shape gets a different answer from PCM: unsupported,
  // together with a suggestion that the caller must free.
  EXPECT_EQ(filter.IsInputFormatSupported(&stereo, &mono, &suggestion), pf::audio::kEffectFormatUnsupported);
  ASSERT_NE(suggestion, nullptr);
  WaveFormatExtensible ext;
  // The pointer is typed as the short header, but the block is an EXTENSIBLE one with 22 more
  // bytes, so the full size is copied before the later fields are read.
  std::memcpy(static_cast<void*>(&ext), suggestion, sizeof ext);
  EXPECT_EQ(ext.format.formatTag, pf::audio::kFormatExtensible);
  EXPECT_EQ(ext.format.channels, 2) << "the output's channel count";
  EXPECT_EQ(ext.format.extraSize, 22);
  EXPECT_EQ(ext.validBitsPerSample, 32);
  EXPECT_EQ(ext.channelMask, 0x4u) << "the converted copy's mask comes from the requested count";
  EXPECT_EQ(hxsl::EffectiveFormatTag(ext.format), pf::audio::kFormatFloat);
  pf::com::TaskMemFree(suggestion);
  // Without an out pointer only the answer comes back.
  EXPECT_EQ(filter.IsOutputFormatSupported(&stereo, &mono, nullptr), pf::audio::kEffectFormatUnsupported);
  WaveFormatEx rate = stereo;
  // Only the rate differs from the other side; the byte rate follows it at 8 bytes a frame, so the
  // format is still valid by itself.
  rate.samplesPerSec = 44100;
  rate.avgBytesPerSec = 44100 * 8;
  EXPECT_EQ(filter.IsOutputFormatSupported(&stereo, &rate, nullptr), pf::audio::kEffectFormatUnsupported);
}

TEST(FxBase, TheValidFormatTestReadsEachTagsOwnRules) {
  // Builds a stereo 32-bit EXTENSIBLE format in which the extra size, mask, valid bits and
  // sub-format can each be set wrong on their own.
  auto extensible = [](uint16_t tag, uint16_t extra, uint32_t mask, uint16_t valid) {
    WaveFormatExtensible e;
    e.format = FxFloatFormat(2);
    e.format.formatTag = pf::audio::kFormatExtensible;
    e.format.extraSize = extra;
    e.validBitsPerSample = valid;
    e.channelMask = mask;
    pf::audio::MakeSubFormat(tag, e.subFormat);
    return e;
  };
  pf::audio::AdpcmWaveFormat adpcm;
  adpcm.format.formatTag = pf::audio::kFormatAdpcm;
  adpcm.format.channels = 1;
  adpcm.format.samplesPerSec = 22050;
  adpcm.format.blockAlign = 36;
  adpcm.format.bitsPerSample = 4;
  adpcm.format.extraSize = 32;
  // A mono block of 36 bytes has a 7-byte header that already carries 2 samples. The other 29
  // bytes hold two 4-bit samples each, so the block decodes to 29 * 2 + 2 = 60 samples.
  adpcm.samplesPerBlock = (36 - 7) * 8 / 4 + 2;
  adpcm.coefficientCount = 7;
  const int16_t coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  for (int i = 0; i < 7; ++i) adpcm.coefficients[i] = {coefficients[i][0], coefficients[i][1]};
  pf::audio::AdpcmWaveFormat badAdpcm = adpcm;
  // Changes a single number, the last pair's -232, so the whole table has to be compared for this
  // case to fail.
  badAdpcm.coefficients[6].coef2 = 0;
  WaveFormatEx xwma = FxFloatFormat(2);
  xwma.formatTag = 0x161;
  xwma.bitsPerSample = 16;
  // Zero block align and byte rate would not fit a PCM or float format, yet the xWMA case is
  // expected to be valid with them.
  xwma.blockAlign = 0;
  xwma.avgBytesPerSec = 0;
  WaveFormatEx noChannels = FxFloatFormat(2);
  noChannels.channels = 0;
  WaveFormatEx badAlign = FxFloatFormat(2);
  // Two channels of 32 bits need 8 bytes a frame, so 6 contradicts the other fields.
  badAlign.blockAlign = 6;
  const WaveFormatExtensible extGood = extensible(pf::audio::kFormatFloat, 22, 0x3, 32);
  const WaveFormatExtensible extShort = extensible(pf::audio::kFormatFloat, 20, 0x3, 32);
  const WaveFormatExtensible extMask = extensible(pf::audio::kFormatFloat, 22, 0x7, 32);
  const WaveFormatExtensible extValid = extensible(pf::audio::kFormatFloat, 22, 0x3, 24);
  struct Case {
    const char* name;
    const WaveFormatEx* format;
    bool valid;
  };
  // A null format stands for the plain float format declared after the table; the loop swaps it
  // in.
  const Case cases[] = {
      {"float", nullptr, true},
      {"no channels", &noChannels, false},
      {"block align off", &badAlign, false},
      {"ADPCM with the standard table", &adpcm.format, true},
      {"ADPCM with another table", &badAdpcm.format, false},
      {"xWMA", &xwma, true},
      {"EXTENSIBLE float", &extGood.format, true},
      {"EXTENSIBLE with extra size 20", &extShort.format, false},
      {"EXTENSIBLE mask of 3 bits on 2 channels", &extMask.format, false},
      {"EXTENSIBLE float with 24 valid bits", &extValid.format, false},
  };
  const WaveFormatEx plain = FxFloatFormat(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hxsl::IsValidFormat(c.format != nullptr ? *c.format : plain), c.valid);
  }
  // Overwrite turns an EXTENSIBLE PCM format into the nearest float one.
  hxsl::CHxslFXBiquadFilter filter(0);
  WaveFormatExtensible pcm = extensible(pf::audio::kFormatPcm, 22, 0x3, 16);
  pcm.format.bitsPerSample = 16;
  pcm.format.blockAlign = 4;
  pcm.format.avgBytesPerSec = 48000 * 4;
  EXPECT_EQ(hxsl::EffectiveFormatTag(pcm.format), pf::audio::kFormatPcm);
  // The call still answers "unsupported" although it has rewritten the format in place. The return
  // value describes what was passed in, and the changed fields are the proposal.
  EXPECT_EQ(filter.ValidateFormatDefault(&pcm.format, true), pf::audio::kEffectFormatUnsupported);
  EXPECT_EQ(hxsl::EffectiveFormatTag(pcm.format), pf::audio::kFormatFloat);
  EXPECT_EQ(pcm.format.bitsPerSample, 32);
  EXPECT_EQ(pcm.validBitsPerSample, 32);
}

TEST(FxBase, TheGameSideReadsTheSameBlockUntilThePassPublishesANewerOne) {
  hxsl::CHxslFXLevelMeter meter(0);
  FxLock(meter, 1);
  std::vector<float> loud(480, 0.5f);
  FxRun(meter, loud, 1);
  const auto first = FxGet<hxsl::LevelMeterResult>(meter);
  EXPECT_FLOAT_EQ(first.peak[0], 0.5f);
  const auto again = FxGet<hxsl::LevelMeterResult>(meter);
  EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0) << "no pass between the reads";
  // Parameters of a reading effect read back as they were last set.
  hxsl::CHxslFXSimpleLimiter limiter(nullptr, 0);
  // The first field is the ratio, which the size check below relies on. Values that all differ
  // would show fields stored in the wrong order.
  const hxsl::SimpleLimiterParams p{0.5f, -3.0f, 0.01f, 0.1f, 1.0f};
  FxSet(limiter, p);
  const auto back = FxGet<hxsl::SimpleLimiterParams>(limiter);
  EXPECT_EQ(std::memcmp(&p, &back, sizeof p), 0);
  // A block of another size is not taken.
  const float shorter[3] = {9.0f, 9.0f, 9.0f};
  FxSet(limiter, shorter);
  EXPECT_EQ(FxGet<hxsl::SimpleLimiterParams>(limiter).ratio, 0.5f);
}

// The pass thread reads whole parameter blocks while the game thread keeps
// setting two different ones: it never sees a mix of the two (and, under
// ThreadSanitizer, the exchange shows no race).
TEST(FxBase, ThePassNeverSeesAHalfWrittenParameterBlock) {
  hxsl::CHxslFXBiquadFilter filter(0);
  FxLock(filter, 2);
  // Both blocks are designed before the thread starts, because an ASSERT that left the test with
  // the thread still joinable would end the process through std::terminate.
  hxsl::BiquadParams a;
  ASSERT_TRUE(hxsl::DesignFilter({hxsl::kDesignLowPass, 1000.0f, 0.7f, 1.0f}, &a));
  hxsl::BiquadParams b;
  ASSERT_TRUE(hxsl::DesignFilter({hxsl::kDesignHighPass, 5000.0f, 2.0f, 1.0f}, &b));
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread pass([&] {
    std::vector<float> samples(960, 0.1f);
    while (!stop.load()) {
      FxRun(filter, samples, 2);
      // The state is read on the thread that runs the passes, between two of them, so this look at
      // the parameters does not itself race with the setter.
      const hxsl::BiquadParams& seen = filter.State().params;
      const bool isA = std::memcmp(&seen, &a, sizeof a) == 0;
      const bool isB = std::memcmp(&seen, &b, sizeof b) == 0;
      // Passes that run before the first block is set see the initial all-zero parameters, which
      // is neither a nor b but is not a mix either.
      const bool isZero = seen.enabled == 0 && seen.b0 == 0.0f;
      if (!isA && !isB && !isZero) torn.fetch_add(1);
    }
  });
  for (int i = 0; i < 20000; ++i) {
    // Odd turns set a and even turns b. The last turn, 19,999, is odd, so a is the block that the
    // final pass below must be using.
    FxSet(filter, (i % 2) != 0 ? a : b);
    (void)FxGet<hxsl::BiquadParams>(filter);
  }
  stop.store(true);
  // The lambda holds references to locals of this test, so the thread has to end before any of
  // them goes out of scope and before the main thread runs a pass itself.
  pass.join();
  EXPECT_EQ(torn.load(), 0);
  // The block set last is not lost: the next pass runs with it.
  std::vector<float> samples(960, 0.1f);
  FxRun(filter, samples, 2);
  EXPECT_EQ(std::memcmp(&filter.State().params, &a, sizeof a), 0);
}

// The other direction: the pass publishes the meter's results while the
// game thread keeps reading them. Every channel gets the same samples each
// pass, so a whole result has equal channels; a result mixed from two
// passes would not. The last result published reaches the game.
TEST(FxBase, TheGameNeverReadsAHalfWrittenMeterResult) {
  hxsl::CHxslFXLevelMeter meter(0);
  FxLock(meter, 8);
  std::atomic<bool> stop{false};
  std::thread pass([&] {
    std::vector<float> samples(480 * 8);
    for (uint32_t k = 0; !stop.load(); ++k) {
      // The level steps through 1/128 to 97/128, all exact in single precision, and changes on
      // every pass. Two results therefore differ in their values, and channels taken from
      // different passes would not compare equal.
      std::fill(samples.begin(), samples.end(), static_cast<float>(k % 97 + 1) / 128.0f);
      FxRun(meter, samples, 8);
    }
  });
  int mixed = 0;
  for (int i = 0; i < 20000; ++i) {
    const auto r = FxGet<hxsl::LevelMeterResult>(meter);
    // Until the first result is published the block is zero, and a channel count of 0 would
    // otherwise be counted as a mixed result.
    if (r.channelCount == 0) continue;  // nothing published yet
    bool whole = r.channelCount == 8;
    for (uint32_t c = 1; c < hxsl::kMeterChannels; ++c) {
      whole = whole && r.peak[c] == r.peak[0] && r.rms[c] == r.rms[0];
    }
    if (!whole) ++mixed;
  }
  stop.store(true);
  pass.join();
  EXPECT_EQ(mixed, 0);
  (void)FxGet<hxsl::LevelMeterResult>(meter);  // the next pass restarts the peaks
  // The loop can have left a held peak of 97/128, about 0.758, which is above 0.75. Without the
  // read just before, the last check could see that older peak.
  std::vector<float> last(480 * 8, 0.75f);
  FxRun(meter, last, 8);
  EXPECT_EQ(FxGet<hxsl::LevelMeterResult>(meter).peak[7], 0.75f);
}

// ----------------------------------------------------------------- biquad ---

// The cookbook designs in double precision, written out independently.
struct FxReference {
  double b0, b1, b2, a1, a2;  // a1, a2 with the stored (turned) signs
};

// Works out the coefficients for 48 kHz and divides them by a0. The feedback terms are negated
// because the stored form adds them: y = b0*x + b1*x1 + b2*x2 + a1*y1 + a2*y2.
FxReference FxCookbook(uint32_t type, double f, double q, double gain) {
  const double w0 = 2.0 * M_PI * f / 48000.0;
  const double s = std::sin(w0);
  const double c = std::cos(w0);
  // The gain is linear and the formulas use its square root, since a shelf or peak reaches A * A.
  // A gain of 4 gives A = 2 and a lift of about 12 dB.
  const double A = std::sqrt(gain);
  auto norm = [](double b0, double b1, double b2, double a0, double a1, double a2) {
    return FxReference{b0 / a0, b1 / a0, b2 / a0, -a1 / a0, -a2 / a0};
  };
  // At 0 Hz the low shelf comes to A * A and the high shelf to 1; at half the sample rate it is
  // the other way round.
  auto shelf = [&](bool low, double qq) {
    const double alpha = s / (2.0 * qq);
    const double r = 2.0 * std::sqrt(A) * alpha;
    if (low) {
      return norm(A * ((A + 1) - (A - 1) * c + r), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - r),
                  (A + 1) + (A - 1) * c + r, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - r);
    }
    return norm(A * ((A + 1) + (A - 1) * c + r), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - r),
                (A + 1) - (A - 1) * c + r, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - r);
  };
  const double alpha = s / (2.0 * q);
  switch (type) {
    case 1: return norm((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    case 2: return norm((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    case 3: {
      // Band-pass whose Q is sqrt(gain), its peak at the gain.
      const double qq = std::sqrt(gain);
      const double al = s / (2.0 * qq);
      return norm(gain * al, 0, -gain * al, 1 + al, -2 * c, 1 - al);
    }
    case 4: return norm(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
    case 5: return norm(1, -2 * c, 1, 1 + alpha, -2 * c, 1 - alpha);
    case 6: return shelf(true, 1.0 / std::sqrt(2.0));
    case 7: return shelf(false, 1.0 / std::sqrt(2.0));
    case 8: return norm(1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A);
    case 9: {
      // First-order sections by the bilinear transform: b2 and a2 are zero and Q plays no part.
      // The low-pass gives 2k / 2k = 1 at 0 Hz, and the high-pass in the next case gives 2 / 2 = 1
      // at half the sample rate.
      const double k = std::tan(w0 / 2);
      return norm(k, k, 0, k + 1, k - 1, 0);
    }
    case 10: {
      const double k = std::tan(w0 / 2);
      return norm(1, -1, 0, k + 1, k - 1, 0);
    }
    // The numerator is the denominator in reverse order, so every frequency keeps its level and
    // only the phase moves.
    case 11: return norm(1 - alpha, -2 * c, 1 + alpha, 1 + alpha, -2 * c, 1 - alpha);
    case 12: {
      // Above a Q of 1/sqrt(2) the low-pass is turned down to offset its resonance. Q = 5 gives 1
      // / (5 / 0.7)^(1/4), about 0.61, while Q = 0.6 keeps 1; the case table has both.
      const double g = q <= 1.0 / std::sqrt(2.0) ? 1.0 : 1.0 / std::sqrt(std::sqrt(q / 0.7));
      return norm(g * (1 - c) / 2, g * (1 - c), g * (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    // The numerator grows with Q, so this band-pass peaks at Q, whereas type 4 peaks at 1.
    case 13: return norm(q * alpha, 0, -q * alpha, 1 + alpha, -2 * c, 1 - alpha);
    case 14: return shelf(true, q);
    case 15: return shelf(false, q);
    default: return {1, 0, 0, 0, 0};
  }
}

TEST(FxBiquad, EveryDesignMatchesTheCookbookComputedIndependently) {
  struct Case {
    uint32_t type;
    float f, q, gain;
  };
  const Case cases[] = {
      {1, 1000, 0.7071f, 1}, {1, 15000, 4, 1},     {2, 250, 0.5f, 1},     {3, 2000, 1, 2.5f},  {3, 300, 1, 0.2f},
      {4, 5000, 3, 1},       {5, 60, 8, 1},        {6, 200, 1, 4},        {7, 8000, 1, 0.25f}, {8, 1200, 1.5f, 3},
      {8, 100, 0.5f, 0.1f},  {9, 3000, 1, 1},      {10, 40, 1, 1},        {11, 700, 2, 1},     {12, 2500, 5, 1},
      {12, 2500, 0.6f, 1},   {13, 9000, 0.9f, 1},  {14, 150, 0.8f, 6},    {15, 6000, 2, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.f << " Hz");
    hxsl::BiquadParams p;
    ASSERT_TRUE(hxsl::DesignFilter({c.type, c.f, c.q, c.gain}, &p));
    const FxReference r = FxCookbook(c.type, c.f, c.q, c.gain);
    EXPECT_EQ(p.enabled, 1);
    // The allowance is absolute near zero and relative for larger values: a feedback term near 2
    // may be off by about 6e-5, which leaves room for single-precision rounding.
    const double tolerance = 2e-5;
    EXPECT_NEAR(p.b0, r.b0, tolerance * (1 + std::fabs(r.b0)));
    EXPECT_NEAR(p.b1, r.b1, tolerance * (1 + std::fabs(r.b1)));
    EXPECT_NEAR(p.b2, r.b2, tolerance * (1 + std::fabs(r.b2)));
    EXPECT_NEAR(p.a1, r.a1, tolerance * (1 + std::fabs(r.a1)));
    EXPECT_NEAR(p.a2, r.a2, tolerance * (1 + std::fabs(r.a2)));
  }
}

TEST(FxBiquad, RequestsOutsideTheirRangesWriteNothing) {
  struct Case {
    const char* name;
    hxsl::FilterDesignRequest request;
    bool ok;
  };
  // Requests are type, frequency, Q and gain. Fields that a type does not use are given values
  // that would be refused elsewhere, to show that they are not checked. NaN needs its own row
  // because it compares false with both ends of a range.
  const Case cases[] = {
      {"low shelf at 10 Hz", {6, 10, 1, 2}, false},
      {"low-pass at 20,001 Hz", {1, 20001, 1, 1}, false},
      {"low-pass with Q 0.4", {1, 1000, 0.4f, 1}, false},
      {"low-pass ignores the gain", {1, 1000, 1, 0}, true},
      {"peaking with gain 11", {8, 1000, 1, 11}, false},
      {"first-order low-pass ignores Q", {9, 1000, 0, 0}, true},
      {"band-pass tied to the gain ignores Q", {3, 1000, 0, 1}, true},
      {"type 16", {16, 1000, 1, 1}, false},
      {"NaN frequency", {1, NAN, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hxsl::BiquadParams p;
    // A marker value: a refused request must leave the caller's block as it was, so 42 has to
    // survive.
    p.b0 = 42.0f;
    EXPECT_EQ(hxsl::DesignFilter(c.request, &p), c.ok);
    if (!c.ok) {
      EXPECT_EQ(p.b0, 42.0f);
    }
  }
  hxsl::BiquadParams through;
  ASSERT_TRUE(hxsl::DesignFilter({0, 0, 0, 0}, &through));
  const hxsl::BiquadParams expected{1, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(std::memcmp(&through, &expected, sizeof through), 0);
}

// The RMS of a sine at `hz` through a low-pass at 1 kHz, against the
// design's own response in double precision.
double FxSineGainDb(uint32_t channels, double hz, const hxsl::BiquadParams& p) {
  // Feeds the same sine to all channels and returns the output energy over the input energy in dB.
  // The sample counts are equal and cancel out.
  hxsl::CHxslFXBiquadFilter filter(0);
  FxLock(filter, static_cast<uint16_t>(channels));
  FxSet(filter, p);
  double in = 0.0;
  double out = 0.0;
  uint64_t n = 0;
  for (int pass = 0; pass < 40; ++pass) {
    std::vector<float> samples(480 * channels);
    for (uint32_t f = 0; f < 480; ++f, ++n) {
      // The frame counter runs on across passes, so the sine has no jump at a buffer edge that
      // would add other frequencies.
      const auto v = static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * static_cast<double>(n) / 48000.0));
      for (uint32_t c = 0; c < channels; ++c) samples[f * channels + c] = v;
    }
    std::vector<float> original = samples;
    FxRun(filter, samples, channels);
    // The first 10 passes are 0.1 s. The 30 that remain are 0.3 s, which is a whole number of
    // cycles at both 100 Hz and 8 kHz.
    if (pass < 10) continue;  // let the filter settle
    for (size_t i = 0; i < samples.size(); i += channels) {
      in += original[i] * static_cast<double>(original[i]);
      // The input is taken from the first channel and the output from the last, the one a kernel
      // handling channels in groups would miss first.
      out += samples[i + channels - 1] * static_cast<double>(samples[i + channels - 1]);
    }
  }
  return 10.0 * std::log10(out / in);
}

double FxResponseDb(const hxsl::BiquadParams& p, double hz) {
  // Evaluates the transfer function on the unit circle at this frequency. The feedback terms are
  // subtracted in the denominator because they are stored with turned signs.
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / 48000.0);
  const std::complex<double> z2 = z1 * z1;
  const std::complex<double> h =
      (double{p.b0} + double{p.b1} * z1 + double{p.b2} * z2) / (1.0 - double{p.a1} * z1 - double{p.a2} * z2);
  return 20.0 * std::log10(std::abs(h));
}

TEST(FxBiquad, ALowPassPassesLowSinesAndAttenuatesHighOnesInEveryKernel) {
  hxsl::BiquadParams p;
  ASSERT_TRUE(hxsl::DesignFilter({hxsl::kDesignLowPass, 1000.0f, 0.70710677f, 1.0f}, &p));
  EXPECT_NEAR(FxResponseDb(p, 1000.0), -3.01, 0.05);
  for (uint32_t channels : {1u, 2u, 3u, 6u, 12u}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    EXPECT_NEAR(FxSineGainDb(channels, 100.0, p), 0.0, 0.1);
    const double high = FxSineGainDb(channels, 8000.0, p);
    EXPECT_NEAR(high, FxResponseDb(p, 8000.0), 0.3);
    // A fixed bound beside the computed one. The bilinear response is about -37.8 dB here, so the
    // check holds even if the design and FxResponseDb were wrong together.
    EXPECT_LT(high, -30.0);
  }
}

TEST(FxBiquad, SilenceOrAnOffBlockClearsTheHistoryAndPassesTheAudio) {
  hxsl::CHxslFXBiquadFilter filter(0);
  FxLock(filter, 1);
  std::vector<float> samples(480, 0.25f);
  FxRun(filter, samples, 1);
  EXPECT_EQ(samples[479], 0.25f) << "no parameters yet: the block is all zero and off";
  hxsl::BiquadParams lp;
  ASSERT_TRUE(hxsl::DesignFilter({hxsl::kDesignLowPass, 500.0f, 1.0f, 1.0f}, &lp));
  FxSet(filter, lp);
  FxRun(filter, samples, 1);
  EXPECT_NE(filter.State().y1[0], 0.0f);
  hxsl::BiquadParams off = lp;
  // Keeps the low-pass coefficients and clears only the enabled word, so the change in behaviour
  // can come from nothing else.
  off.enabled = 0;
  FxSet(filter, off);
  std::vector<float> plain(480, 0.25f);
  FxRun(filter, plain, 1);
  EXPECT_EQ(plain[0], 0.25f);
  EXPECT_EQ(filter.State().y1[0], 0.0f) << "re-enabling starts from silence";
  FxSet(filter, lp);
  // Fills the history again, so that the zero found after the silent buffer is a fresh reset and
  // not left over from the off block.
  FxRun(filter, plain, 1);
  EXPECT_NE(filter.State().y1[0], 0.0f);
  std::vector<float> quiet(480, 0.0f);
  FxRun(filter, quiet, 1, false);
  EXPECT_EQ(filter.State().y1[0], 0.0f) << "a silent buffer resets the filter";
  // Needed for the same reason: the history is refilled before the pass that runs with the effect
  // switched off.
  FxRun(filter, plain, 1);
  FxRun(filter, plain, 1, true, false);
  EXPECT_EQ(filter.State().y1[0], 0.0f) << "switched off by the voice";

  // Kernels by layout, and none for 14 channels: the audio passes.
  EXPECT_NE(hxsl::ChooseBiquadKernel(2), nullptr);
  EXPECT_EQ(hxsl::ChooseBiquadKernel(3), nullptr);
  hxsl::CHxslFXBiquadFilter wide(0);
  FxLock(wide, 14);
  FxSet(wide, lp);
  std::vector<float> many(480 * 14, 0.5f);
  FxRun(wide, many, 14);
  EXPECT_EQ(many[480 * 14 - 1], 0.5f);
}

// -------------------------------------------------------------- equaliser ---

TEST(FxParamEq, UnityBandsLeaveTheAudioAndABoostedBandRaisesItsCentre) {
  hxsl::EqSettings flat;
  const float bands[4] = {100.0f, 800.0f, 2000.0f, 10000.0f};
  // The first column is the centre frequency. A linear gain of 1 makes each band neutral.
  for (int i = 0; i < 4; ++i) flat.bands[i][0] = bands[i], flat.bands[i][1] = 1.0f, flat.bands[i][2] = 1.0f;
  hxsl::ParamEqParams params;
  ASSERT_TRUE(hxsl::ConvertEqSettings(flat, &params));
  hxsl::CHxslFXParamEQ eq(0);
  FxLock(eq, 2);
  std::vector<float> samples(960);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
  std::vector<float> original = samples;
  FxRun(eq, samples, 2);
  EXPECT_EQ(samples, original) << "no parameters yet: every band is off";
  FxSet(eq, params);
  FxRun(eq, samples, 2);
  // Up to rounding: a b0 one unit off 1 is lifted by the low band's small
  // denominator near its centre.
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(samples[i], original[i], 1e-4);

  // Bandwidth 3 octaves is taken as 2; a band whose enabled word is 0 is
  // skipped while the others run.
  hxsl::BiquadParams wide;
  hxsl::BiquadParams two;
  ASSERT_TRUE(hxsl::ConvertEqBand(1000.0f, 4.0f, 3.0f, &wide));
  ASSERT_TRUE(hxsl::ConvertEqBand(1000.0f, 4.0f, 2.0f, &two));
  EXPECT_EQ(std::memcmp(&wide, &two, sizeof wide), 0);
  EXPECT_NEAR(FxResponseDb(two, 1000.0), 20.0 * std::log10(4.0), 0.01) << "a peak of the band's gain";
  EXPECT_FALSE(hxsl::ConvertEqBand(NAN, 1.0f, 1.0f, &two));

  // The same +12 dB band sits in two slots with one of them off. A band that ignored its enabled
  // word would add up to about 24 dB.
  params.bands[1] = wide;
  params.bands[1].enabled = 0;
  params.bands[2] = wide;
  hxsl::CHxslFXParamEQ boosted(0);
  FxLock(boosted, 1);
  FxSet(boosted, params);
  double in = 0.0;
  double out = 0.0;
  for (int pass = 0; pass < 40; ++pass) {
    std::vector<float> sine(480);
    for (uint32_t f = 0; f < 480; ++f) {
      // The phase follows the overall frame number, and 1000 Hz has 48 frames a cycle, so each
      // pass holds exactly 10 cycles.
      sine[f] = static_cast<float>(0.1 * std::sin(2.0 * M_PI * 1000.0 * (pass * 480 + f) / 48000.0));
    }
    std::vector<float> before = sine;
    FxRun(boosted, sine, 1);
    for (uint32_t f = 0; pass >= 10 && f < 480; ++f) in += before[f] * before[f], out += sine[f] * sine[f];
  }
  EXPECT_NEAR(10.0 * std::log10(out / in), 20.0 * std::log10(4.0), 0.2) << "one boosted band, not two";
}

// ---------------------------------------------------------- level effects ---

TEST(FxLevel, TheDetectorHoldsALoudVerdictForItsHoldTimeThenReportsQuiet) {
  float output = 0.0f;
  hxsl::CHxslFXLevelDetector detector(&output, hxsl::kCpuSse2);
  FxLock(detector, 1);
  // A threshold of 0.25 and a hold of 0.1 s. A pass of 480 frames lasts 0.01 s, so the hold covers
  // about ten passes.
  FxSet(detector, hxsl::LevelDetectorParams{0.25f, 0.1f});
  std::vector<float> loud(480, 0.0f);
  // One negative sample is enough for a loud verdict, and the output is its magnitude, 0.5.
  loud[100] = -0.5f;
  FxRun(detector, loud, 1);
  EXPECT_EQ(output, 0.5f);
  int positive = 0;
  for (int pass = 0; pass < 20; ++pass) {
    std::vector<float> quiet(480, 0.1f);
    FxRun(detector, quiet, 1);
    if (output > 0.0f) ++positive;
    if (output < 0.0f) break;
  }
  // 0.1 loses 0.01 a pass in single precision: still above 0 after nine
  // passes, at or below after ten.
  EXPECT_GE(positive, 9);
  EXPECT_LE(positive, 10);
  // The sign carries the verdict and the magnitude the level: quiet audio at 0.1 is reported as
  // -0.1.
  EXPECT_EQ(output, -0.1f);
  FxRun(detector, loud, 1, true, false);
  // Switched off, the detector writes negative zero. It compares equal to 0, so the sign bit needs
  // a check of its own.
  EXPECT_TRUE(std::signbit(output));
  EXPECT_EQ(output, 0.0f);
  EXPECT_EQ(detector.Hold(), 0.0f);
}

TEST(FxLevel, TheMeterHoldsPeaksBetweenReadsAndAveragesThirtyPasses) {
  hxsl::CHxslFXLevelMeter meter(0);
  FxLock(meter, 2);
  std::vector<float> quiet(960, 0.0f);
  // This silent pass takes one of the 30 places in the average, which is why the loop below stops
  // at 29 loud passes.
  FxRun(meter, quiet, 2);
  auto r = FxGet<hxsl::LevelMeterResult>(meter);
  EXPECT_EQ(r.rms[0], 0.0f) << "a silent bus is below the floor";
  EXPECT_EQ(r.channelCount, 2u);

  std::vector<float> loud(960);
  for (size_t i = 0; i < loud.size(); i += 2) loud[i] = 0.5f, loud[i + 1] = -0.25f;
  for (int pass = 1; pass < 30; ++pass) {
    std::vector<float> buffer = loud;
    FxRun(meter, buffer, 2);
    // Fifteen of the thirty places hold 0.5 and the others zero, so the RMS is 0.5 * sqrt(15 /
    // 30), about 0.354.
    if (pass == 15) {
      r = FxGet<hxsl::LevelMeterResult>(meter);
      EXPECT_NEAR(r.rms[0], 0.5f * std::sqrt(15.0f / 30.0f), 1e-5f) << "the ring started at zero";
    }
  }
  std::vector<float> buffer = loud;
  // The thirtieth loud pass replaces the silent one, and the average now covers loud passes alone.
  FxRun(meter, buffer, 2);
  r = FxGet<hxsl::LevelMeterResult>(meter);
  EXPECT_NEAR(r.rms[0], 0.5f, 1e-5f);
  EXPECT_NEAR(r.rms[1], 0.25f, 1e-5f);
  EXPECT_EQ(r.peak[0], 0.5f);
  EXPECT_EQ(buffer, loud) << "the meter leaves the audio alone";

  // After a read the held peaks restart with the next pass.
  std::vector<float> soft(960, 0.125f);
  FxRun(meter, soft, 2);
  r = FxGet<hxsl::LevelMeterResult>(meter);
  EXPECT_EQ(r.peak[0], 0.125f);
}

// A bus of more channels than the result holds is measured on its first 8,
// and the count says 8: a reader looping to the count stays in the arrays.
TEST(FxLevel, TheMeterCountsNoMoreChannelsThanItsResultHolds) {
  hxsl::CHxslFXLevelMeter meter(0);
  FxLock(meter, 12);
  std::vector<float> samples(480 * 12, 0.5f);
  FxRun(meter, samples, 12);
  const auto r = FxGet<hxsl::LevelMeterResult>(meter);
  EXPECT_EQ(r.channelCount, hxsl::kMeterChannels);
  EXPECT_EQ(r.peak[hxsl::kMeterChannels - 1], 0.5f);
}

// ---------------------------------------------------------------- limiter ---

TEST(FxLimiter, GainFollowsTheThresholdAttackAndRelease) {
  float output = 0.0f;
  hxsl::CHxslFXSimpleLimiter limiter(&output, hxsl::kCpuSse2);
  FxLock(limiter, 2);
  std::vector<float> samples(960, 0.5f);
  FxRun(limiter, samples, 2);
  EXPECT_EQ(samples[0], 0.0f) << "all-zero parameters: output gain 0";

  // Ratio 1 leaves levels above the threshold unchanged. The sine peaks at 3, well past the 0 dB
  // threshold, so it is the ratio that keeps the samples exact.
  FxSet(limiter, hxsl::SimpleLimiterParams{1.0f, 0.0f, 0.0f, 0.0f, 1.0f});
  std::vector<float> exact(960);
  for (size_t i = 0; i < exact.size(); ++i) exact[i] = static_cast<float>(std::sin(0.37 * static_cast<double>(i))) * 3.0f;
  std::vector<float> copy = exact;
  FxRun(limiter, copy, 2);
  EXPECT_EQ(copy, exact) << "the neutral setting is bit-exact";
  EXPECT_EQ(output, 1.0f);

  FxSet(limiter, hxsl::SimpleLimiterParams{0.0f, -6.0f, 0.0f, 1.0f, 1.0f});
  std::vector<float> peak(960, 0.0f);
  // Index 7 is the second channel of frame 3, so a peak in one channel has to set the gain for
  // both.
  peak[7] = 1.0f;
  FxRun(limiter, peak, 2);
  // With ratio 0 everything above the threshold is removed: a peak at 0 dB against -6 dB needs
  // 10^(-6/20), about 0.501.
  const float target = std::pow(10.0f, -0.3f);
  EXPECT_FLOAT_EQ(limiter.Gain(), target) << "attack 0 applies the target in the same pass";
  EXPECT_FLOAT_EQ(peak[7], target);
  EXPECT_FLOAT_EQ(output, target);
  // Silent buffers let the gain recover at the release rate: 1 s gives
  // 0.02 of the distance a pass.
  std::vector<float> silent(960, 0.0f);
  FxRun(limiter, silent, 2, false);
  // From 0.501 the gain covers 0.02 of the remaining 0.499 and arrives near 0.511.
  EXPECT_FLOAT_EQ(limiter.Gain(), target + (1.0f - target) * 0.02f);
  // Switching the effect off does not wait for the release: the gain and the reported output
  // return to 1 in one pass.
  FxRun(limiter, silent, 2, true, false);
  EXPECT_EQ(limiter.Gain(), 1.0f);
  EXPECT_EQ(output, 1.0f);
}

}  // namespace
