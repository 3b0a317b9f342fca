#pragma once
// The engine's private state, shared by the voice graph (engine.cpp) and
// the source voices and mixer (mixer.cpp).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "pf/audio.h"
#include "pf/os/sync.h"

namespace pf::audio {

// The call log is a test reading: off unless the test kit asks for it, so
// a game run does not keep every call for the whole session. The same holds
// for the mastering output.
std::atomic<bool>& CallLogging();
std::atomic<bool>& MasterCapture();
// The matrix a new send starts with.
std::vector<float> DefaultMatrix(uint32_t sourceChannels, uint32_t destinationChannels);

struct CEngine::Impl {
  mutable pf::os::CCriticalSection lock;
  std::vector<IEngineCallback*> callbacks;
  std::vector<CVoice*> voices;  // creation order
  CVoice* mastering = nullptr;
  uint32_t nextVoiceId = 1;
  struct Pending {
    uint64_t sequence;  // call order across every set
    uint32_t operationSet;
    CVoice* voice;
    std::function<void()> apply;
  };
  std::vector<Pending> pending;    // waiting for CommitChanges
  std::vector<Pending> committed;  // applied at the next pass, by sequence
  uint64_t nextSequence = 0;
  std::vector<AudioCall> log;
  uint32_t passes = 0;
  // Held while the callbacks run, so an unregistered callback is never
  // called afterwards.
  std::mutex callbackLock;
  // Held while a pass mixes and runs voice callbacks; DestroyVoice takes it
  // first, so a voice never goes while the pass uses it. Recursive, so a
  // DestroyVoice from a voice callback gets as far as its refusal: the
  // pass still holds that voice's later events.
  std::recursive_mutex passLock;
  std::thread::id passThread;  // the running pass's thread (under passLock)
  std::vector<float> masterOutput;  // kept while MasterCapture() is on
};

// Records a call and either applies it now (set 0) or keeps it for its set.
struct VoiceAccess {
  // The entry's index in the log, or SIZE_MAX while the log is off.
  static size_t Record(CEngine* engine, AudioCall call) {
    if (!CallLogging().load(std::memory_order_relaxed)) return SIZE_MAX;
    engine->impl_->log.push_back(std::move(call));
    return engine->impl_->log.size() - 1;
  }
  static void Apply(CEngine* engine, CVoice* voice, uint32_t operationSet, std::function<void()> apply) {
    CEngine::Impl& impl = *engine->impl_;
    if (operationSet != kCommitNow) {
      impl.pending.push_back({impl.nextSequence++, operationSet, voice, std::move(apply)});
      return;
    }
    // Calls are applied in call order: what this voice already has
    // committed comes first, so it cannot land later over this call. The
    // list is only split when it holds some of this voice's calls: until the
    // next pass it grows with every committed call of every voice.
    const auto mine = [voice](const CEngine::Impl::Pending& p) { return p.voice == voice; };
    if (std::any_of(impl.committed.begin(), impl.committed.end(), mine)) {
      std::vector<CEngine::Impl::Pending> earlier;
      std::vector<CEngine::Impl::Pending> rest;
      for (CEngine::Impl::Pending& p : impl.committed) (mine(p) ? earlier : rest).push_back(std::move(p));
      impl.committed = std::move(rest);
      ApplyInCallOrder(earlier);
    }
    apply();
  }
  static void ApplyInCallOrder(std::vector<CEngine::Impl::Pending>& due) {
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
    for (CEngine::Impl::Pending& p : due) p.apply();
  }
  static pf::os::CCriticalSection& Lock(CEngine* engine) { return engine->impl_->lock; }
  // A voice just made joins the engine's list with its sends; refused
  // sends take it out again and record the refusal on its log entry.
  static HResult Adopt(CEngine* engine, CVoice* created, const VoiceSends* sends, size_t logIndex) {
    CEngine::Impl& impl = *engine->impl_;
    impl.voices.push_back(created);
    const HResult hr = created->SetOutputVoices(sends);
    if (hr != S_OK) {
      impl.voices.pop_back();
      delete created;
      if (logIndex != SIZE_MAX) impl.log[logIndex].result = hr;
      return hr;
    }
    if (logIndex != SIZE_MAX) impl.log[logIndex].target = created->id_;
    return S_OK;
  }
};


// Effect chains: built under the engine lock when a voice is made or its
// chain replaced, run by the mixer under the same lock.
struct EffectHost {
  static constexpr uint32_t kEffectRate = 48000;
  // The float format every effect sees: the voice's channels at 48 kHz.
  static WaveFormatEx FormatOf(uint32_t channels);
  // Negotiates, locks and references each effect, each entry taking the
  // channels the one before gives; on a failure nothing is kept and the
  // effect's result (or E_INVALIDARG) is returned. An effect another
  // voice's chain holds, or that comes twice, is kInvalidCall; `replacing`
  // (the voice whose chain this replaces, or null) may hold it.
  // `outputChannels` gets the chain's last count (the input's without
  // effects); a non-zero `requiredOutput` refuses a chain ending elsewhere.
  static HResult BuildChain(CEngine* engine, const CVoice* replacing, const EffectChain* chain, uint32_t channels,
                            uint32_t requiredOutput, std::vector<CVoice::Effect>* out, uint32_t* outputChannels);
  // Whether the effect may give another channel count than it takes.
  static bool MayChangeChannels(IEffect* effect);
  // A voice just made takes its chain and the chain's output count.
  static void Install(CVoice* voice, std::vector<CVoice::Effect> chain, uint32_t outputChannels);
  static bool IsHeld(CEngine* engine, const CVoice* replacing, const IEffect* effect,
                     const std::vector<CVoice::Effect>& building);
  static void ReleaseChain(std::vector<CVoice::Effect>& chain);
  // Locks the voice's unlocked chain again for its format; an effect that
  // refuses leaves the chain (and the chain's generation moves on).
  static void RelockChain(CVoice* voice);
  // Sizes the voice's pass buffers for its chain (outside the pass).
  static void SizeBuffers(CVoice* voice);
  // One pass of 480 frames through the voice's chain: in place, or into
  // the voice's own buffers where an entry changes the channel count.
  // Runs under the engine lock, which also covers every parameter call the
  // chain's effects get, so the effects need no lock of their own for it.
  struct ChainOutput {
    float* frames;  // `frames` itself or one of the voice's buffers
    size_t size;    // floats
    bool valid;     // what the last entry that changed the count reported
  };
  static ChainOutput RunChain(CVoice* voice, std::vector<float>& frames, bool valid);
  static HResult SetEnabled(CVoice* voice, uint32_t effectIndex, bool on, uint32_t operationSet);
};

class ScopedEngineLock : public pf::os::CScopedLock {
 public:
  explicit ScopedEngineLock(CEngine* engine) : CScopedLock(VoiceAccess::Lock(engine)) {}
};

// The mixer's entry: one quantum over every voice of the engine, under the
// engine lock; returns the voice callbacks to run after the lock is left.
struct Mixer {
  struct Event {
    IVoiceCallback* callback;
    enum Kind : uint8_t { kBufferStart, kBufferEnd, kLoopEnd, kStreamEnd, kPassEnd } kind;
    void* context;
  };
  static void PassStart(CEngine* engine);
  static std::vector<Event> Mix(CEngine* engine);
  static void Run(const std::vector<Event>& events);
};

}  // namespace pf::audio
