// The layer's room reverb on real signals (an impulse's tail and its
// decay, the dry path, a long silence after a tail), its parameter checks,
// and the effect chain host with an entry that changes the channel count.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "pf/audio.h"
#include "pf/audio/backend.h"
#include "platform/testkit/audio_capture.h"
#include "platform/testkit/sandbox.h"

namespace {

using pf::audio::ReverbParameters;

// One quantum is 480 frames, which is 10 ms at this rate, so a second of audio takes 100 calls to
// Run.
constexpr uint32_t kFrames = pf::audio::kQuantumFrames;
constexpr uint32_t kRate = 48000;

pf::audio::WaveFormatEx FloatFormat(uint16_t channels) {
  pf::audio::WaveFormatEx f;
  f.formatTag = pf::audio::kFormatFloat;
  f.channels = channels;
  f.samplesPerSec = kRate;
  f.bitsPerSample = 32;
  // Four bytes for each 32-bit sample: six channels give 24 bytes a frame and 1,152,000 bytes a
  // second. The byte rate is computed from this field, so it has to be set first.
  f.blockAlign = static_cast<uint16_t>(channels * 4);
  f.avgBytesPerSec = kRate * f.blockAlign;
  return f;
}

// A reverb locked for stereo in, `outChannels` out, driven quantum by
// quantum.
class ReverbRig {
 public:
  // Queries the parameter interface and then locks the formats, which must happen before Run calls
  // Process. The query hands out a second reference to the same effect, and the cast from void* is
  // valid only because that very interface was asked for.
  explicit ReverbRig(uint16_t outChannels = 6) : out_(outChannels) {
    effect_ = pf::audio::CreateReverbEffect();
    void* p = nullptr;
    EXPECT_EQ(effect_->QueryInterface(pf::audio::kIidEffectParameters, &p), pf::S_OK);
    params_ = static_cast<pf::audio::IEffectParameters*>(p);
    const pf::audio::WaveFormatEx in = FloatFormat(2);
    const pf::audio::WaveFormatEx out = FloatFormat(outChannels);
    const pf::audio::EffectLockParameters inLock{&in, kFrames};
    const pf::audio::EffectLockParameters outLock{&out, kFrames};
    EXPECT_EQ(effect_->LockForProcess(1, &inLock, 1, &outLock), pf::S_OK);
  }
  // Unlocks while the effect is still alive, then gives back both references, the queried one and
  // the one from creation.
  ~ReverbRig() {
    effect_->UnlockForProcess();
    params_->Release();
    effect_->Release();
  }
  // SetParameters returns nothing and ignores a bad block, so without this check a mistake in a
  // test's parameters would leave the old ones in use unnoticed.
  void Set(const ReverbParameters& p) {
    ASSERT_EQ(params_->ValidateParameters(&p, sizeof p), pf::S_OK);
    params_->SetParameters(&p, sizeof p);
  }
  // One quantum; `in` holds 480 stereo frames, or is empty for silence.
  std::vector<float> Run(const std::vector<float>& in, bool enabled = true) {
    // A copy, because Process gets a writable pointer and an empty input has to grow to a full
    // quantum of zeros.
    std::vector<float> input = in;
    const bool valid = !input.empty();
    input.resize(static_cast<size_t>(kFrames) * 2, 0.0f);
    // The fill of -7 is no plausible output, so a sample that Process fails to write stands out in
    // the checks.
    std::vector<float> output(static_cast<size_t>(kFrames) * out_, -7.0f);
    pf::audio::EffectProcessBuffer inBuffer{input.data(),
                                            valid ? pf::audio::kEffectBufferValid : pf::audio::kEffectBufferSilent,
                                            kFrames};
    // Starts out flagged silent, so the valid flag checked below can only have been set by
    // Process.
    pf::audio::EffectProcessBuffer outBuffer{output.data(), pf::audio::kEffectBufferSilent, kFrames};
    effect_->Process(1, &inBuffer, 1, &outBuffer, enabled);
    EXPECT_EQ(outBuffer.bufferFlags, pf::audio::kEffectBufferValid);
    return output;
  }
  // An impulse of 1.0 on both inputs, then `seconds` of silence; all
  // output frames.
  std::vector<float> Impulse(double seconds) {
    std::vector<float> first(static_cast<size_t>(kFrames) * 2, 0.0f);
    first[0] = first[1] = 1.0f;
    std::vector<float> all = Run(first);
    // Whole quanta only, with any fraction dropped. For 0.5 s this is 50 silent quanta, and with
    // the impulse's own quantum the result holds 51.
    const auto quanta = static_cast<uint32_t>(seconds * kRate / kFrames);
    for (uint32_t q = 0; q < quanta; ++q) {
      const std::vector<float> next = Run({});
      all.insert(all.end(), next.begin(), next.end());
    }
    return all;
  }
  uint16_t Channels() const { return out_; }

 private:
  uint16_t out_;
  pf::audio::IEffect* effect_ = nullptr;
  pf::audio::IEffectParameters* params_ = nullptr;
};

// A late tail only: no reflections, flat decay across frequencies.
ReverbParameters LateOnly(float decaySeconds) {
  // Fields not set here keep their defaults, among them a fully wet mix, so no dry impulse is
  // mixed into the measured tail.
  ReverbParameters p;
  p.reflectionsGain = -100.0f;
  p.decayTime = decaySeconds;
  // At 8 the low and high bands decay as fast as the middle. A lower high gain makes the highs die
  // sooner, which a later test relies on.
  p.lowEqGain = 8;
  p.highEqGain = 8;
  p.roomFilterHF = 0.0f;
  return p;
}

// The energy of every channel over 20 ms windows, in dB.
std::vector<double> EnvelopeDb(const std::vector<float>& frames, uint32_t channels) {
  // 960 frames times the channel count, so 5760 samples for six channels. Counting in whole frames
  // keeps the windows aligned with the interleaving.
  const size_t window = kRate / 50 * channels;
  std::vector<double> db;
  // A last window that would be only partly filled is dropped, as its smaller sum would look like
  // a sudden fall.
  for (size_t at = 0; at + window <= frames.size(); at += window) {
    double sum = 0.0;
    for (size_t i = at; i < at + window; ++i) sum += static_cast<double>(frames[i]) * frames[i];
    // The tiny addend keeps the logarithm finite: a fully silent window reads -3000 dB instead of
    // minus infinity.
    db.push_back(10.0 * std::log10(sum + 1e-300));
  }
  return db;
}

// Seconds to fall 60 dB, from a straight line fitted to the envelope
// between `from` and `to` seconds.
double FittedDecay(const std::vector<double>& db, double from, double to) {
  // An ordinary least-squares line through the windows in range. The range must hold at least two
  // windows, otherwise the denominator is zero and the result means nothing.
  std::vector<double> t;
  std::vector<double> v;
  for (size_t i = 0; i < db.size(); ++i) {
    // Each window stands for its midpoint, so window 0 lies at 0.01 s and window 50 at 1.01 s.
    const double at = (i + 0.5) / 50.0;
    if (at >= from && at <= to) t.push_back(at), v.push_back(db[i]);
  }
  const double n = static_cast<double>(t.size());
  const double mt = std::accumulate(t.begin(), t.end(), 0.0) / n;
  const double mv = std::accumulate(v.begin(), v.end(), 0.0) / n;
  double num = 0.0;
  double den = 0.0;
  for (size_t i = 0; i < t.size(); ++i) num += (t[i] - mt) * (v[i] - mv), den += (t[i] - mt) * (t[i] - mt);
  const double slope = num / den;  // dB a second, negative
  // A slope of -37.5 dB a second, for example, gives 1.6 s.
  return -60.0 / slope;
}

TEST(Reverb, AnImpulseLeavesATailThatFallsAtTheDecayTime) {
  for (const float decay : {0.8f, 1.6f, 3.0f}) {
    ReverbRig rig;
    rig.Set(LateOnly(decay));
    // Long enough for every later index. With a decay of 1.6 s this renders 1.5 s, while the late
    // window sits at 1.0 s and the fit ends at 1.11 s.
    const std::vector<float> out = rig.Impulse(0.3 + decay * 0.75);
    const std::vector<double> db = EnvelopeDb(out, rig.Channels());
    // A tail, not an echo of the dry impulse: energy long after it.
    const size_t late = static_cast<size_t>((0.2 + decay * 0.5) * 50);
    ASSERT_LT(late, db.size());
    // Window 2 starts at 0.04 s. For a decay of 1.6 s the late window should lie about 36 dB below
    // it, so a limit of 60 dB leaves room, while a response that had simply stopped would fail.
    EXPECT_GT(db[late], db[2] - 60.0) << "decay " << decay;
    EXPECT_LT(db[late], db[4]) << "decay " << decay << ": the tail falls";
    // The fit leaves out the first 0.15 s, where the response is still building up, and the
    // tolerance is a fifth of the decay time: 1.28 to 1.92 s for 1.6 s.
    const double fitted = FittedDecay(db, 0.15, 0.15 + decay * 0.6);
    EXPECT_NEAR(fitted, decay, decay * 0.2) << "decay " << decay;
  }
}

TEST(Reverb, EveryOutputButTheLowFrequencyOneCarriesTheTail) {
  ReverbRig rig;
  rig.Set(LateOnly(1.0f));
  const std::vector<float> out = rig.Impulse(0.5);
  double energy[6] = {};
  // Frames are interleaved, so sample f * 6 + c belongs to output c. Energy is summed for each
  // output separately, or a silent one would hide behind the others.
  for (size_t f = 0; f < out.size() / 6; ++f) {
    for (int c = 0; c < 6; ++c) energy[c] += static_cast<double>(out[f * 6 + c]) * out[f * 6 + c];
  }
  for (int c : {0, 1, 2, 4, 5}) EXPECT_GT(energy[c], 1e-4) << "output " << c;
  // Compared with exact zero, so even a faint leak into this output fails.
  EXPECT_EQ(energy[3], 0.0) << "the low-frequency output stays silent";
}

TEST(Reverb, FasterHighDecayLeavesLessHighsInTheTail) {
  // The same room with the highs decaying at 1/10 the time: later in the
  // tail the frame-to-frame difference (a high-pass) falls far below the
  // flat room's.
  auto highShare = [](uint8_t highEqGain) {
    ReverbRig rig;
    ReverbParameters p = LateOnly(2.0f);
    p.highEqGain = highEqGain;
    p.highEqCutoff = 0;  // 1 kHz
    rig.Set(p);
    const std::vector<float> out = rig.Impulse(0.6);
    double all = 0.0;
    double high = 0.0;
    // Begins at 0.4 s, when the faster decay has had time to act, and stops one frame early
    // because each step reads the following frame. Only output 0 is measured.
    for (size_t f = kRate * 4 / 10; f + 1 < out.size() / 6; ++f) {
      const double d = out[(f + 1) * 6] - out[f * 6];
      all += static_cast<double>(out[f * 6]) * out[f * 6];
      high += d * d;
    }
    // Dividing by the tail's own energy cancels its overall level, so the two rooms can be
    // compared although one is quieter.
    return high / all;
  };
  EXPECT_LT(highShare(4), highShare(8) * 0.5);
}

TEST(Reverb, WetZeroOrSwitchedOffPassesTheDryInputToTheFrontPair) {
  std::vector<float> in(static_cast<size_t>(kFrames) * 2);
  for (uint32_t f = 0; f < kFrames; ++f) {
    // The two inputs differ in shape, frequency and level, so swapped or mixed channels would not
    // compare equal.
    in[f * 2] = std::sin(0.05f * static_cast<float>(f));
    in[f * 2 + 1] = 0.5f * std::cos(0.031f * static_cast<float>(f));
  }
  for (const bool enabled : {true, false}) {
    ReverbRig rig;
    ReverbParameters p;
    // Two separate ways to a dry output: switched on with a wet share of 0, and switched off with
    // a wet share of 100, where the mix itself cannot be what silences the reverb.
    p.wetDryMix = enabled ? 0.0f : 100.0f;
    // A high gain makes any reverb that leaks into the output easy to see.
    p.reverbGain = 20.0f;
    rig.Set(p);
    // The repeats matter because a tail left by the first quantum would show up only in the later
    // ones.
    for (int q = 0; q < 3; ++q) {
      const std::vector<float> out = rig.Run(in, enabled);
      for (uint32_t f = 0; f < kFrames; ++f) {
        ASSERT_EQ(out[f * 6], in[f * 2]) << "frame " << f;
        ASSERT_EQ(out[f * 6 + 1], in[f * 2 + 1]) << "frame " << f;
        for (int c = 2; c < 6; ++c) ASSERT_EQ(out[f * 6 + c], 0.0f) << "frame " << f << " output " << c;
      }
    }
  }
  // Stereo out at wet 0: the same, in place.
  ReverbRig stereo(2);
  ReverbParameters p;
  p.wetDryMix = 0.0f;
  stereo.Set(p);
  EXPECT_EQ(stereo.Run(in), in);
}

TEST(Reverb, ALongSilenceAfterATailEndsInExactZerosNeverDenormalsOrNan) {
  // The largest, sparsest room at full gain; 8 s of silence at 120 dB a
  // second takes the tail far below the smallest normal float.
  ReverbRig rig;
  ReverbParameters p;
  p.decayTime = 0.5f;
  p.reflectionsGain = 20.0f;
  p.reverbGain = 20.0f;
  p.roomSize = 100.0f;
  p.density = 0.0f;
  rig.Set(p);
  std::vector<float> burst(static_cast<size_t>(kFrames) * 2);
  // A full-scale pattern that repeats every 7 samples. As 7 is odd, the left and right samples of
  // the interleaved input do not follow the same sequence.
  for (size_t i = 0; i < burst.size(); ++i) burst[i] = (i % 7 < 3) ? 1.0f : -1.0f;
  rig.Run(burst);
  // Counting over the whole run gives one failure with a total instead of one for each bad sample.
  size_t denormals = 0;
  size_t notFinite = 0;
  std::vector<float> last;
  // 800 quanta. At 120 dB a second the tail would fall 960 dB, while the smallest normal float
  // lies only about 759 dB below 1.0.
  for (uint32_t q = 0; q < 8 * kRate / kFrames; ++q) {
    last = rig.Run({});
    for (const float v : last) {
      if (!std::isfinite(v)) ++notFinite;
      // A value that is not zero but smaller than FLT_MIN is a denormal, which can make arithmetic
      // very slow on some processors.
      if (v != 0.0f && std::fabs(v) < FLT_MIN) ++denormals;
    }
  }
  EXPECT_EQ(notFinite, 0u);
  EXPECT_EQ(denormals, 0u);
  for (const float v : last) ASSERT_EQ(v, 0.0f);
}

TEST(Reverb, ParameterBlocksOutsideTheirRangesAreRefused) {
  EXPECT_TRUE(pf::audio::ReverbParametersValid(ReverbParameters{}));
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(ReverbParameters&);
  };
  const Case cases[] = {
      {"wet above 100", [](ReverbParameters& p) { p.wetDryMix = 100.5f; }},
      {"wet NaN", [](ReverbParameters& p) { p.wetDryMix = NAN; }},
      {"reflections delay 301", [](ReverbParameters& p) { p.reflectionsDelay = 301; }},
      {"reverb delay 86", [](ReverbParameters& p) { p.reverbDelay = 86; }},
      {"rear delay 6", [](ReverbParameters& p) { p.rearDelay = 6; }},
      {"position 31", [](ReverbParameters& p) { p.positionRight = 31; }},
      {"matrix position 31", [](ReverbParameters& p) { p.positionMatrixLeft = 31; }},
      {"early diffusion 16", [](ReverbParameters& p) { p.earlyDiffusion = 16; }},
      {"low EQ gain 13", [](ReverbParameters& p) { p.lowEqGain = 13; }},
      {"low EQ cutoff 10", [](ReverbParameters& p) { p.lowEqCutoff = 10; }},
      {"high EQ gain 9", [](ReverbParameters& p) { p.highEqGain = 9; }},
      {"high EQ cutoff 15", [](ReverbParameters& p) { p.highEqCutoff = 15; }},
      {"room filter 19 Hz", [](ReverbParameters& p) { p.roomFilterFreq = 19.0f; }},
      {"room filter above 0 dB", [](ReverbParameters& p) { p.roomFilterMain = 0.5f; }},
      {"room HF below -100 dB", [](ReverbParameters& p) { p.roomFilterHF = -101.0f; }},
      {"reverb gain 30 dB", [](ReverbParameters& p) { p.reverbGain = 30.0f; }},
      {"reflections gain infinite", [](ReverbParameters& p) { p.reflectionsGain = -INFINITY; }},
      {"decay 0.05 s", [](ReverbParameters& p) { p.decayTime = 0.05f; }},
      {"decay infinite", [](ReverbParameters& p) { p.decayTime = INFINITY; }},
      {"density 101", [](ReverbParameters& p) { p.density = 101.0f; }},
      {"room size 0.5", [](ReverbParameters& p) { p.roomSize = 0.5f; }},
  };
  pf::audio::IEffect* effect = pf::audio::CreateReverbEffect();
  void* raw = nullptr;
  ASSERT_EQ(effect->QueryInterface(pf::audio::kIidEffectParameters, &raw), pf::S_OK);
  auto* params = static_cast<pf::audio::IEffectParameters*>(raw);
  for (const Case& c : cases) {
    // Each case starts from a fresh default block, shown valid above, and changes one field, so
    // that field alone must cause the refusal.
    ReverbParameters p;
    c.change(p);
    EXPECT_FALSE(pf::audio::ReverbParametersValid(p)) << c.what;
    EXPECT_EQ(params->ValidateParameters(&p, sizeof p), pf::E_INVALIDARG) << c.what;
    // There is no result to check, so the block is read back. The effect was never given a valid
    // block and must still report its defaults; the decay and wet cases would show here if they
    // had been taken over.
    params->SetParameters(&p, sizeof p);  // ignored
    ReverbParameters kept;
    params->GetParameters(&kept, sizeof kept);
    EXPECT_EQ(kept.decayTime, 1.0f) << c.what << ": the block in use stays";
    EXPECT_EQ(kept.wetDryMix, 100.0f) << c.what;
  }
  // Values go by position in the order the fields are declared. Each sits exactly on a limit, such
  // as 300, 85 and 5 where the table's 301, 86 and 6 are refused, which shows that the limits
  // themselves belong to the ranges.
  const ReverbParameters edges{0.0f, 300, 85, 5, 30, 30, 30, 30, 15, 15, 12, 9, 8, 14,
                               20000.0f, -100.0f, -100.0f, 20.0f, -100.0f, 0.1f, 0.0f, 1.0f};
  EXPECT_TRUE(pf::audio::ReverbParametersValid(edges));
  // The values are valid as just shown, so only the size can be at fault.
  EXPECT_EQ(params->ValidateParameters(&edges, sizeof edges - 4), pf::E_INVALIDARG) << "a short block";
  params->Release();
  effect->Release();
}

// ------------------------------------------------------- in the engine ---

class ReverbVoiceTest : public ::testing::Test {
 protected:
  pf::testkit::Sandbox sandbox_;
  pf::testkit::AudioCapture capture_;
};

// Builds the path source, room, bus, master, with the reverb on the room widening two channels to
// six. It first checks what that widening means for the voice's calls, then sends a click through
// the whole path.
TEST_F(ReverbVoiceTest, AStereoBusWithTheReverbSendsSixChannels) {
  pf::audio::CEngine* engine = nullptr;
  ASSERT_EQ(pf::audio::CreateEngine(&engine), pf::S_OK);
  pf::audio::CVoice* master = nullptr;
  ASSERT_EQ(engine->CreateMasteringVoice(&master, 8, kRate, 0, 0, nullptr), pf::S_OK);
  pf::audio::CVoice* bus = nullptr;
  ASSERT_EQ(engine->CreateSubmixVoice(&bus, 8, kRate, 0, 0x0F000000, nullptr, nullptr), pf::S_OK);
  pf::audio::IEffect* reverb = pf::audio::CreateReverbEffect();
  const pf::audio::EffectDescriptor entry{reverb, 1, 6};
  const pf::audio::EffectChain chain{1, &entry};
  const pf::audio::SendDescriptor toBus{0, bus};
  const pf::audio::VoiceSends sends{1, &toBus};
  pf::audio::CVoice* room = nullptr;
  // The room's stage is lower than the bus's, as a send requires.
  ASSERT_EQ(engine->CreateSubmixVoice(&room, 2, kRate, 0, 0x08000000, &sends, &chain), pf::S_OK);
  pf::audio::VoiceDetails details;
  room->GetVoiceDetails(&details);
  EXPECT_EQ(details.inputChannels, 2u);
  EXPECT_EQ(room->OutputChannels(), 6u);

  // Volumes and matrices count the chain's six outputs.
  const float two[2] = {1.0f, 1.0f};
  const float six[6] = {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f};
  EXPECT_EQ(room->SetChannelVolumes(2, two), pf::E_INVALIDARG);
  EXPECT_EQ(room->SetChannelVolumes(6, six), pf::S_OK);
  std::vector<float> matrix(48, 0.0f);
  // The matrix is indexed as destination * 6 + source, so this sets entries 0, 7, 14 up to 35. The
  // last two rows stay zero, which leaves the bus's channels 6 and 7 without input.
  for (int i = 0; i < 6; ++i) matrix[i * 6 + i] = 1.0f;
  EXPECT_EQ(room->SetOutputMatrix(bus, 2, 8, matrix.data()), pf::E_INVALIDARG);
  EXPECT_EQ(room->SetOutputMatrix(bus, 6, 8, matrix.data()), pf::S_OK);

  // A native block through the voice: a bad one is refused at the call.
  ReverbParameters bad;
  bad.decayTime = 0.0f;
  EXPECT_EQ(room->SetEffectParameters(0, &bad, sizeof bad), pf::E_INVALIDARG);
  ReverbParameters good;
  good.decayTime = 2.5f;
  EXPECT_EQ(room->SetEffectParameters(0, &good, sizeof good), pf::S_OK);
  // Read back without rendering a quantum, so a call that names no set has taken effect at once.
  ReverbParameters read;
  EXPECT_EQ(room->GetEffectParameters(0, &read, sizeof read), pf::S_OK);
  EXPECT_EQ(read.decayTime, 2.5f);

  // A chain may not change the voice's output count afterwards, and an
  // in-place effect may not change channels at all.
  EXPECT_EQ(room->SetEffectChain(nullptr), pf::E_INVALIDARG);
  pf::audio::IEffect* meter = pf::audio::CreateVolumeMeterEffect();
  const pf::audio::EffectDescriptor meterWidening{meter, 1, 6};
  const pf::audio::EffectChain widening{1, &meterWidening};
  pf::audio::CVoice* refused = nullptr;
  EXPECT_EQ(engine->CreateSubmixVoice(&refused, 2, kRate, 0, 0x08000000, &sends, &widening), pf::E_INVALIDARG);
  EXPECT_EQ(refused, nullptr);
  // The meter after the reverb runs on its six channels.
  const pf::audio::EffectDescriptor both[2] = {{reverb, 1, 6}, {meter, 1, 6}};
  const pf::audio::EffectChain pair{2, both};
  EXPECT_EQ(room->SetEffectChain(&pair), pf::S_OK);

  // An impulse into the bus comes out of the master long after it ended.
  pf::audio::CSourceVoice* source = nullptr;
  const pf::audio::WaveFormatEx mono = FloatFormat(1);
  const pf::audio::SendDescriptor toRoom{0, room};
  const pf::audio::VoiceSends sourceSends{1, &toRoom};
  ASSERT_EQ(engine->CreateSourceVoice(&source, &mono, 0, 2.0f, nullptr, &sourceSends, nullptr), pf::S_OK);
  std::vector<float> click(kFrames, 0.0f);
  click[0] = 1.0f;
  pf::audio::AudioBuffer buffer;
  buffer.audioBytes = static_cast<uint32_t>(click.size() * 4);
  // The descriptor holds only a pointer into `click`, which therefore has to outlive the
  // rendering.
  buffer.audioData = reinterpret_cast<const uint8_t*>(click.data());
  ASSERT_EQ(source->SubmitSourceBuffer(&buffer), pf::S_OK);
  ASSERT_EQ(source->Start(), pf::S_OK);
  capture_.RenderQuanta(40);
  const std::vector<float> output = engine->MasterOutput();
  ASSERT_EQ(output.size(), 40u * kFrames * 8);
  double tail[8] = {};
  // Looks only at the second half, from 0.2 s on, while the click's buffer ended after 10 ms.
  // Energy here can come only from the reverb's tail.
  for (size_t f = 20 * kFrames; f < 40 * kFrames; ++f) {
    for (int c = 0; c < 8; ++c) tail[c] += static_cast<double>(output[f * 8 + c]) * output[f * 8 + c];
  }
  for (int c : {0, 1, 2, 4, 5}) EXPECT_GT(tail[c], 0.0) << "channel " << c;
  EXPECT_EQ(tail[3], 0.0);
  EXPECT_EQ(tail[6], 0.0) << "outputs 0..5 went to channels 0..5 by this matrix";

  // Senders go before their targets, since a voice that others still send to is not destroyed. The
  // effects are released after the voice that used them is gone.
  source->DestroyVoice();
  room->DestroyVoice();
  bus->DestroyVoice();
  master->DestroyVoice();
  reverb->Release();
  meter->Release();
  engine->Release();
}

}  // namespace
