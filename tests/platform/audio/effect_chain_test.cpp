/*
 * Plays constant samples through voices that carry effect chains and compares the rendered output
 * with values worked out by hand. A test effect multiplies the samples by its gain and records
 * references, locks and passes, which shows how a voice treats its effects from taking a chain to
 * letting it go. Rendering advances when a test asks the capture for quanta, so parameter changes
 * can be placed between two passes. Effects live in test storage, so a voice must release them
 * before that storage ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "pf/audio.h"
#include "pf/audio/backend.h"
#include "pf/com.h"
#include "platform/testkit/audio_capture.h"
#include "platform/testkit/sandbox.h"

namespace {

using pf::audio::CEngine;
using pf::audio::CSourceVoice;
using pf::audio::CVoice;
using pf::audio::WaveFormatEx;

// A gain effect that records what the voice did to it. Its one parameter
// is the gain; it can be told to refuse formats or the lock.
class GainEffect final : public pf::audio::IEffect, public pf::audio::IEffectParameters {
 public:
  pf::HResult QueryInterface(const pf::audio::Guid& iid, void** out) override {
    // Each interface is a separate base class, so the cast picks the matching subobject before the
    // address is stored as void*. With withParameters off, the parameter interface is refused and
    // the voice sees an effect that has no parameters.
    if (iid == pf::audio::kIidEffectParameters && withParameters) {
      *out = static_cast<IEffectParameters*>(this);
    } else if (iid == pf::audio::kIidEffect) {
      *out = static_cast<IEffect*>(this);
    } else {
      *out = nullptr;
      return pf::E_NOINTERFACE;
    }
    AddRef();
    return pf::S_OK;
  }
  // The count starts at 1 for the test's own reference, so 2 means that a voice holds the effect
  // and 1 that it has let go.
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }  // owned by the test
  pf::HResult GetRegistrationProperties(pf::audio::EffectRegistration**) override { return pf::E_FAIL; }
  pf::HResult IsInputFormatSupported(const WaveFormatEx*, const WaveFormatEx* requested,
                                     WaveFormatEx** supported) override {
    // The format is noted on every query, even a refused one. A later check of lockedFormat
    // therefore also reveals whether a voice merely asked about another format.
    lockedFormat = *requested;
    if (!refuseFormat) return pf::S_OK;
    // A refusal can come with a suggested format, allocated here and handed to the caller. Callers
    // that want no suggestion pass null.
    if (supported != nullptr) {
      *supported = static_cast<WaveFormatEx*>(pf::com::TaskMemAlloc(sizeof(WaveFormatEx)));
      **supported = *requested;
    }
    return pf::audio::kEffectFormatUnsupported;
  }
  pf::HResult IsOutputFormatSupported(const WaveFormatEx*, const WaveFormatEx*, WaveFormatEx**) override {
    return pf::S_OK;
  }
  pf::HResult Initialize(const void*, uint32_t) override { return pf::S_OK; }
  void Reset() override {}
  pf::HResult LockForProcess(uint32_t, const pf::audio::EffectLockParameters* in, uint32_t,
                             const pf::audio::EffectLockParameters*) override {
    // A refused lock returns before anything is recorded, so locks counts successful calls and the
    // earlier lock state is left as it was.
    if (refuseLock) return pf::E_FAIL;
    ++locks;
    locked = true;
    maxFrames = in->maxFrameCount;
    lockedFormat = *in->format;  // the passes run in the format of the last lock
    return pf::S_OK;
  }
  void UnlockForProcess() override {
    ++unlocks;
    locked = false;
  }
  // A flag, as effects keep it: one unlock ends any number of locks.
  bool Locked() const { return locked; }
  void Process(uint32_t, const pf::audio::EffectProcessBuffer* in, uint32_t, pf::audio::EffectProcessBuffer*,
               bool enabled) override {
    ++passes;
    // Counted, not asserted, because a pass may run on another thread; the test reads the number
    // after the passes have stopped.
    if (!Locked()) ++unlockedPasses;
    lastValid = in->bufferFlags == pf::audio::kEffectBufferValid;
    lastEnabled = enabled;
    // A disabled effect or a silent buffer leaves the samples alone, but the pass has already been
    // recorded above.
    if (!enabled || !lastValid) return;
    auto* samples = static_cast<float*>(in->buffer);
    // The samples are interleaved and changed in place, so the loop covers frames times channels
    // of the format last locked. A lock for 8 channels on a mono buffer would run far past its
    // end.
    for (uint32_t i = 0; i < in->validFrameCount * lockedFormat.channels; ++i) samples[i] *= gain;
  }
  uint32_t CalcInputFrames(uint32_t n) override { return n; }
  uint32_t CalcOutputFrames(uint32_t n) override { return n; }
  void SetParameters(const void* p, uint32_t bytes) override {
    // A block of any size other than one float is ignored without an error, as this call has no
    // return value.
    if (bytes == sizeof(float)) std::memcpy(&gain, p, sizeof gain);
  }
  void GetParameters(void* p, uint32_t bytes) override {
    if (bytes == sizeof(float)) std::memcpy(p, &gain, sizeof gain);
  }

  bool withParameters = true;
  bool refuseFormat = false;
  bool refuseLock = false;
  std::atomic<int> refs{1};
  // The counters and the gain are plain variables on purpose of the threaded test: if the engine
  // let a pass and a parameter call overlap, ThreadSanitizer would see the race on them.
  int locks = 0;
  int unlocks = 0;
  int passes = 0;
  int unlockedPasses = 0;
  bool locked = false;
  uint32_t maxFrames = 0;
  bool lastValid = false;
  bool lastEnabled = false;
  float gain = 1.0f;
  WaveFormatEx lockedFormat;
};

WaveFormatEx FloatMono() {
  WaveFormatEx f;
  f.formatTag = pf::audio::kFormatFloat;
  f.channels = 1;
  f.samplesPerSec = 48000;
  // One channel of 32 bits makes 4 bytes a frame, and 48000 frames a second make 192000 bytes a
  // second. The fields have to agree with each other.
  f.blockAlign = 4;
  f.avgBytesPerSec = 48000 * 4;
  f.bitsPerSample = 32;
  return f;
}

class EffectChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pf::audio::CreateEngine(&engine_), pf::S_OK);
    ASSERT_EQ(engine_->CreateMasteringVoice(&master_, 2, 48000, 0, 0, nullptr), pf::S_OK);
  }
  void TearDown() override {
    if (engine_ != nullptr) engine_->Release();
  }
  // A mono voice playing `level` for the whole pass, with `chain`.
  CSourceVoice* PlayConstant(float level, const pf::audio::EffectChain* chain) {
    // One second of sound at 48000 samples a second. The vector is a member, so the pointer
    // submitted below stays valid after this method returns.
    samples_.assign(48000, level);
    const WaveFormatEx format = FloatMono();
    CSourceVoice* voice = nullptr;
    EXPECT_EQ(engine_->CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, nullptr, chain), pf::S_OK);
    // gtest allows ASSERT in void functions alone, so a failure is reported by EXPECT and passed
    // on as null. Callers must check for it.
    if (voice == nullptr) return nullptr;
    pf::audio::AudioBuffer buffer;
    buffer.audioBytes = static_cast<uint32_t>(samples_.size() * 4);
    buffer.audioData = reinterpret_cast<const uint8_t*>(samples_.data());
    EXPECT_EQ(voice->SubmitSourceBuffer(&buffer), pf::S_OK);
    EXPECT_EQ(voice->Start(), pf::S_OK);
    return voice;
  }
  float LastLeft() const {
    const std::vector<float> out = capture_.Master();
    // The master output is interleaved stereo, so the last left sample is the one before the end.
    // With nothing rendered the answer is -1, a level none of the tests expects.
    return out.empty() ? -1.0f : out[out.size() - 2];
  }

  pf::testkit::Sandbox sandbox_;
  pf::testkit::AudioCapture capture_;
  CEngine* engine_ = nullptr;
  CVoice* master_ = nullptr;
  std::vector<float> samples_;
};

TEST_F(EffectChainTest, ChainedEffectsShapeTheVoiceBeforeItsVolumeAndFollowOperationSets) {
  GainEffect first;
  GainEffect second;
  const pf::audio::EffectDescriptor entries[2] = {{&first, 1, 1}, {&second, 1, 1}};
  const pf::audio::EffectChain chain{2, entries};
  CSourceVoice* voice = PlayConstant(0.5f, &chain);
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(first.refs, 2) << "the voice holds a reference while it carries the effect";
  EXPECT_EQ(first.locks, 1);
  EXPECT_EQ(first.maxFrames, pf::audio::kQuantumFrames);
  EXPECT_EQ(first.lockedFormat.formatTag, pf::audio::kFormatFloat);
  EXPECT_EQ(first.lockedFormat.samplesPerSec, 48000u);

  const float half = 0.5f;
  const float quarter = 0.25f;
  ASSERT_EQ(voice->SetEffectParameters(0, &half, sizeof half), pf::S_OK);
  // The last argument puts the call into operation set 5, where it waits for CommitChanges(5).
  // Until then the second effect keeps its gain of 1, which the read below confirms.
  ASSERT_EQ(voice->SetEffectParameters(1, &quarter, sizeof quarter, 5), pf::S_OK);
  ASSERT_EQ(voice->SetVolume(2.0f), pf::S_OK);
  capture_.RenderQuanta(1);
  // 0.5 x 0.5 (the first effect) x 2 (volume); the second waits for its set.
  EXPECT_FLOAT_EQ(LastLeft(), 0.5f * 0.5f * 2.0f);
  float read = 0.0f;
  ASSERT_EQ(voice->GetEffectParameters(1, &read, sizeof read), pf::S_OK);
  EXPECT_EQ(read, 1.0f);
  ASSERT_EQ(engine_->CommitChanges(5), pf::S_OK);
  capture_.RenderQuanta(1);
  // The committed quarter gain takes the output from 0.5 to 0.125.
  EXPECT_FLOAT_EQ(LastLeft(), 0.5f * 0.5f * 0.25f * 2.0f);

  // Switched off, the effect is still called but told so.
  ASSERT_EQ(voice->DisableEffect(0), pf::S_OK);
  capture_.RenderQuanta(1);
  EXPECT_FALSE(first.lastEnabled);
  // Without the first effect's half gain the level doubles from 0.125 to 0.25.
  EXPECT_FLOAT_EQ(LastLeft(), 0.5f * 0.25f * 2.0f);
  bool enabled = true;
  voice->GetEffectState(0, &enabled);
  EXPECT_FALSE(enabled);

  voice->DestroyVoice();
  EXPECT_EQ(first.unlocks, 1);
  EXPECT_EQ(first.refs, 1) << "the voice's reference goes with it";
  EXPECT_EQ(second.refs, 1);
}

TEST_F(EffectChainTest, ABusWithoutInputGivesItsEffectsASilentBuffer) {
  GainEffect effect;
  const pf::audio::EffectDescriptor entry{&effect, 1, 8};
  const pf::audio::EffectChain chain{1, &entry};
  CVoice* bus = nullptr;
  ASSERT_EQ(engine_->CreateSubmixVoice(&bus, 8, 48000, 0, 0x0F000000, nullptr, &chain), pf::S_OK);
  capture_.RenderQuanta(2);
  // The effect is called once per quantum even when nothing feeds the bus, and the buffer flag
  // tells it that the input is silent.
  EXPECT_EQ(effect.passes, 2);
  EXPECT_FALSE(effect.lastValid);

  const float silence = 0.0f;
  ASSERT_EQ(bus->SetEffectParameters(0, &silence, sizeof silence), pf::S_OK);
  pf::audio::SendDescriptor toBus{0, bus};
  // With a send list the voice feeds the bus alone. If it also went straight to the master, the
  // output checked below could not be zero.
  const pf::audio::VoiceSends sends{1, &toBus};
  samples_.assign(4800, 1.0f);
  const WaveFormatEx format = FloatMono();
  CSourceVoice* voice = nullptr;
  ASSERT_EQ(engine_->CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, &sends, nullptr), pf::S_OK);
  pf::audio::AudioBuffer buffer;
  buffer.audioBytes = static_cast<uint32_t>(samples_.size() * 4);
  buffer.audioData = reinterpret_cast<const uint8_t*>(samples_.data());
  ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), pf::S_OK);
  ASSERT_EQ(voice->Start(), pf::S_OK);
  capture_.RenderQuanta(1);
  EXPECT_TRUE(effect.lastValid);
  EXPECT_EQ(LastLeft(), 0.0f) << "the bus's effect silenced what reached it";
  // The effect lives on this stack: its voices go first.
  voice->DestroyVoice();
  // The source sends to this bus, so it is destroyed first and is never left with a send to a
  // voice that is gone.
  bus->DestroyVoice();
  EXPECT_EQ(effect.refs, 1);
}

TEST_F(EffectChainTest, ChainsTheVoiceCannotRunAreRefusedAndKeepNoReference) {
  GainEffect effect;
  const WaveFormatEx format = FloatMono();
  CSourceVoice* voice = nullptr;
  struct Case {
    const char* name;
    uint32_t outputChannels;
    bool refuseFormat;
    bool refuseLock;
    pf::HResult expected;
  };
  const Case cases[] = {
      {"output channels differ from the voice's", 2, false, false, pf::E_INVALIDARG},
      {"the effect refuses the float format", 1, true, false, pf::audio::kEffectFormatUnsupported},
      {"the effect refuses the lock", 1, false, true, pf::E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    effect.refuseFormat = c.refuseFormat;
    effect.refuseLock = c.refuseLock;
    const pf::audio::EffectDescriptor entry{&effect, 1, c.outputChannels};
    const pf::audio::EffectChain chain{1, &entry};
    EXPECT_EQ(engine_->CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, nullptr, &chain), c.expected);
    EXPECT_EQ(voice, nullptr);
    // The voice may already have taken a reference before the refusal, so a count of 1 shows that
    // the failure path gave it back.
    EXPECT_EQ(effect.refs, 1);
  }
  effect.refuseFormat = effect.refuseLock = false;
  // Two output channels match the mastering voice and the refusals are switched off, so neither
  // can be the reason for the failure below.
  const pf::audio::EffectDescriptor entry{&effect, 1, 2};
  const pf::audio::EffectChain chain{1, &entry};
  EXPECT_EQ(master_->SetEffectChain(&chain), pf::E_FAIL) << "the mastering voice takes no chain";

  // An effect without parameters takes none; an index past the chain fails.
  GainEffect plain;
  plain.withParameters = false;
  const pf::audio::EffectDescriptor plainEntry{&plain, 1, 1};
  const pf::audio::EffectChain plainChain{1, &plainEntry};
  ASSERT_EQ(engine_->CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, nullptr, &plainChain), pf::S_OK);
  const float gain = 0.5f;
  EXPECT_EQ(voice->SetEffectParameters(0, &gain, sizeof gain), pf::E_INVALIDARG);
  EXPECT_EQ(voice->SetEffectParameters(1, &gain, sizeof gain), pf::E_INVALIDARG);
  EXPECT_EQ(voice->EnableEffect(1), pf::E_INVALIDARG);

  // Replacing the chain unlocks and releases the old effects.
  const pf::audio::EffectDescriptor gainEntry{&effect, 1, 1};
  const pf::audio::EffectChain gainChain{1, &gainEntry};
  ASSERT_EQ(voice->SetEffectChain(&gainChain), pf::S_OK);
  EXPECT_EQ(plain.refs, 1);
  EXPECT_EQ(plain.unlocks, 1);
  EXPECT_EQ(effect.refs, 2);
  // A null chain removes the effects from the voice and releases them, while the voice itself
  // lives on.
  ASSERT_EQ(voice->SetEffectChain(nullptr), pf::S_OK);
  EXPECT_EQ(effect.refs, 1);
}

TEST_F(EffectChainTest, TheVolumeMeterReadsThePeakAndRmsOfThePass) {
  pf::audio::IEffect* meter = pf::audio::CreateVolumeMeterEffect();
  ASSERT_NE(meter, nullptr);
  const pf::audio::EffectDescriptor entry{meter, 1, 1};
  const pf::audio::EffectChain chain{1, &entry};
  CSourceVoice* voice = PlayConstant(-0.5f, &chain);
  ASSERT_NE(voice, nullptr);
  meter->Release();  // the voice holds it now
  capture_.RenderQuanta(1);
  float peak = 0.0f;
  float rms = 0.0f;
  // The structure carries pointers to the caller's arrays, one value per channel, and reading the
  // parameters fills them. Both arrays must have room for the channel count given.
  pf::audio::VolumeMeterLevels levels{&peak, &rms, 1};
  ASSERT_EQ(voice->GetEffectParameters(0, &levels, sizeof levels), pf::S_OK);
  // The peak is taken from the absolute value, so -0.5 reads as 0.5. For a constant signal the RMS
  // is the same: the square root of 0.25.
  EXPECT_FLOAT_EQ(peak, 0.5f);
  EXPECT_FLOAT_EQ(rms, 0.5f);
  EXPECT_FLOAT_EQ(LastLeft(), -0.5f) << "the meter leaves the audio alone";
}

// Passes run on one thread while another sets, reads and switches the
// effect and replaces chains: the engine serialises them (checked under
// ThreadSanitizer).
TEST_F(EffectChainTest, ParameterCallsRaceThePassesSafely) {
  GainEffect effect;
  const pf::audio::EffectDescriptor entry{&effect, 1, 1};
  const pf::audio::EffectChain chain{1, &entry};
  CSourceVoice* voice = PlayConstant(0.25f, &chain);
  ASSERT_NE(voice, nullptr);
  std::atomic<bool> stop{false};
  // From here to the join the test must not return early, because destroying a running std::thread
  // ends the program. The loop therefore uses EXPECT and not ASSERT.
  std::thread passes([&] {
    while (!stop.load()) capture_.RenderQuanta(1);
  });
  for (int i = 0; i < 400; ++i) {
    const float gain = static_cast<float>(i % 4) * 0.25f;
    // The gain runs through 0, 0.25, 0.5 and 0.75, and the set through 0, 1 and 2. Set 0 applies
    // without a commit, while the other two are committed on the next line.
    EXPECT_EQ(voice->SetEffectParameters(0, &gain, sizeof gain, static_cast<uint32_t>(i % 3)), pf::S_OK);
    if (i % 3 != 0) engine_->CommitChanges(static_cast<uint32_t>(i % 3));
    float read = 0.0f;
    voice->GetEffectParameters(0, &read, sizeof read);
    if (i % 50 == 0) {
      EXPECT_EQ(voice->DisableEffect(0), pf::S_OK);
      EXPECT_EQ(voice->EnableEffect(0), pf::S_OK);
    }
    if (i % 100 == 99) {
      // Happens four times, at 99, 199, 299 and 399. The chain names the effect the voice already
      // holds, so the voice has to accept its own effect again.
      EXPECT_EQ(voice->SetEffectChain(&chain), pf::S_OK);
    }
  }
  stop.store(true);
  // The effect's plain fields are read below, which is sound only after the rendering thread has
  // ended.
  passes.join();
  EXPECT_TRUE(effect.Locked()) << "replaced by a chain that keeps it, the effect stays locked";
  EXPECT_EQ(effect.unlockedPasses, 0);
  voice->DestroyVoice();
  EXPECT_EQ(effect.refs, 1);
}

// An effect runs for one voice: a second holder would lock it for its own
// format and the first voice's passes would run it over the wrong buffer
// shape (here 8 channels over a mono voice's samples).
TEST_F(EffectChainTest, AnEffectAnotherChainHoldsIsRefused) {
  GainEffect effect;
  const pf::audio::EffectDescriptor monoEntry{&effect, 1, 1};
  const pf::audio::EffectChain monoChain{1, &monoEntry};
  CSourceVoice* voice = PlayConstant(0.25f, &monoChain);
  ASSERT_NE(voice, nullptr);

  const pf::audio::EffectDescriptor wideEntry{&effect, 1, 8};
  const pf::audio::EffectChain wideChain{1, &wideEntry};
  CVoice* bus = nullptr;
  EXPECT_EQ(engine_->CreateSubmixVoice(&bus, 8, 48000, 0, 0, nullptr, &wideChain), pf::audio::kInvalidCall);
  EXPECT_EQ(bus, nullptr);
  const WaveFormatEx format = FloatMono();
  CSourceVoice* second = nullptr;
  // The format is the same as the first voice's, so the refusal comes from the effect being held
  // and not from a mismatch.
  EXPECT_EQ(engine_->CreateSourceVoice(&second, &format, 0, 2.0f, nullptr, nullptr, &monoChain),
            pf::audio::kInvalidCall);
  ASSERT_EQ(engine_->CreateSourceVoice(&second, &format, 0, 2.0f, nullptr, nullptr, nullptr), pf::S_OK);
  EXPECT_EQ(second->SetEffectChain(&monoChain), pf::audio::kInvalidCall);
  // Twice in one chain is two holders as well.
  GainEffect other;
  const pf::audio::EffectDescriptor twice[2] = {{&other, 1, 1}, {&other, 1, 1}};
  const pf::audio::EffectChain twiceChain{2, twice};
  EXPECT_EQ(second->SetEffectChain(&twiceChain), pf::audio::kInvalidCall);
  EXPECT_EQ(other.refs, 1);
  EXPECT_FALSE(other.Locked());

  EXPECT_EQ(effect.refs, 2) << "only the first voice's reference";
  EXPECT_EQ(effect.locks, 1);
  // GainEffect notes a format even when it is only asked about it. One channel therefore shows
  // that the 8-channel bus was refused before the effect was queried.
  EXPECT_EQ(effect.lockedFormat.channels, 1u);
  capture_.RenderQuanta(1);
  // The second voice was never given a buffer or started, so the level comes from the first voice
  // alone.
  EXPECT_FLOAT_EQ(LastLeft(), 0.25f) << "the first voice still runs its effect, mono";
  // Once the first voice lets go, another may take it.
  voice->DestroyVoice();
  EXPECT_EQ(second->SetEffectChain(&monoChain), pf::S_OK);
  second->DestroyVoice();
  EXPECT_EQ(effect.refs, 1);
}

// A chain replaced by one that shares some of its effects: the old chain
// unlocks before the new one locks, so a shared effect stays locked (for the
// voice's own format). A refused replacement leaves the old chain locked.
TEST_F(EffectChainTest, ReplacingAChainKeepsTheEffectsItSharesLocked) {
  GainEffect a;
  GainEffect b;
  GainEffect c;
  const pf::audio::EffectDescriptor first[2] = {{&a, 1, 1}, {&b, 1, 1}};
  const pf::audio::EffectChain firstChain{2, first};
  CSourceVoice* voice = PlayConstant(0.5f, &firstChain);
  ASSERT_NE(voice, nullptr);
  const pf::audio::EffectDescriptor next[2] = {{&b, 1, 1}, {&c, 1, 1}};
  const pf::audio::EffectChain nextChain{2, next};
  ASSERT_EQ(voice->SetEffectChain(&nextChain), pf::S_OK);
  EXPECT_FALSE(a.Locked());
  EXPECT_TRUE(b.Locked());
  EXPECT_TRUE(c.Locked());
  EXPECT_EQ(a.refs, 1);
  // Two and not three: the old chain's reference to the shared effect was released when the new
  // chain took its own.
  EXPECT_EQ(b.refs, 2);
  EXPECT_EQ(b.lockedFormat.channels, 1u);

  GainEffect refusing;
  refusing.refuseLock = true;
  // The refusing effect comes second, so c has been dealt with before the failure and the voice
  // has to restore its lock.
  const pf::audio::EffectDescriptor bad[2] = {{&c, 1, 1}, {&refusing, 1, 1}};
  const pf::audio::EffectChain badChain{2, bad};
  EXPECT_EQ(voice->SetEffectChain(&badChain), pf::E_FAIL);
  EXPECT_TRUE(b.Locked()) << "the old chain stays, locked";
  EXPECT_TRUE(c.Locked());
  EXPECT_EQ(c.refs, 2);
  EXPECT_EQ(refusing.refs, 1);
  const float half = 0.5f;
  // Index 1 is c in the chain that stayed. Its half gain brings 0.5 down to 0.25, which shows that
  // this chain still runs.
  ASSERT_EQ(voice->SetEffectParameters(1, &half, sizeof half), pf::S_OK);
  capture_.RenderQuanta(1);
  EXPECT_EQ(b.unlockedPasses + c.unlockedPasses, 0);
  EXPECT_FLOAT_EQ(LastLeft(), 0.25f);
  voice->DestroyVoice();
  EXPECT_FALSE(b.Locked());
  EXPECT_FALSE(c.Locked());
}

// Calls waiting in an operation set belong to the chain they were made on:
// a new effect built at the old one's address after the chain was replaced
// does not receive them.
TEST_F(EffectChainTest, WaitingCallsDoNotReachANewEffectAtTheOldAddress) {
  // Building both effects in the same storage gives them the same address, so an engine that knew
  // waiting calls by address alone would confuse them.
  alignas(GainEffect) unsigned char storage[sizeof(GainEffect)];
  auto* old = new (storage) GainEffect;
  const pf::audio::EffectDescriptor oldEntry{old, 1, 1};
  const pf::audio::EffectChain oldChain{1, &oldEntry};
  CSourceVoice* voice = PlayConstant(0.5f, &oldChain);
  ASSERT_NE(voice, nullptr);
  const float silence = 0.0f;
  ASSERT_EQ(voice->SetEffectParameters(0, &silence, sizeof silence, 7), pf::S_OK);
  ASSERT_EQ(voice->DisableEffect(0, 7), pf::S_OK);
  ASSERT_EQ(voice->SetEffectChain(nullptr), pf::S_OK);
  // The voice released the effect when its chain was removed, so the object can be ended here
  // while the voice lives on.
  old->~GainEffect();
  auto* fresh = new (storage) GainEffect;
  const pf::audio::EffectDescriptor freshEntry{fresh, 1, 1};
  const pf::audio::EffectChain freshChain{1, &freshEntry};
  ASSERT_EQ(voice->SetEffectChain(&freshChain), pf::S_OK);
  // The commit succeeds although the calls waiting in set 7 have lost their chain.
  ASSERT_EQ(engine_->CommitChanges(7), pf::S_OK);
  capture_.RenderQuanta(1);
  EXPECT_EQ(fresh->gain, 1.0f);
  // Checked apart from the output, because a disabled effect with gain 1 would also give 0.5. A
  // gain of 0 that got through would show as silence.
  EXPECT_TRUE(fresh->lastEnabled);
  EXPECT_FLOAT_EQ(LastLeft(), 0.5f);
  voice->DestroyVoice();
  // Objects made by placement new are not destroyed with their storage, so the destructor is
  // called by hand, after the voice has dropped its reference.
  fresh->~GainEffect();
}

}  // namespace
