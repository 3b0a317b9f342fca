/*
 * Implements an engine in the manner of XAudio2 whose one device is a capture output. Voices own
 * an effect chain and a list of sends; most setters check their arguments, record the call and
 * hand the change to VoiceAccess::Apply with its operation set. CommitChanges moves waiting
 * changes from pending to committed, and the next pass applies them before it mixes.
 * RunCapturePasses drives the passes on the calling thread. Locks nest in one order, callbackLock,
 * then passLock, then the engine lock, and new code has to keep to it.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "pf/audio.h"
#include "pf/audio/backend.h"
#include "platform/audio/engine_internal.h"
#include "pf/os/sync.h"
#include "pf/pf.h"

namespace pf::audio {

namespace {

// XAUDIO2_MAX_VOLUME_LEVEL.
constexpr float kMaxVolume = 16777216.0f;

// Function-local statics are created on first use, so code running during static initialisation
// already finds them. CaptureMutex guards CaptureState, and LiveMutex guards LiveList.
std::mutex& CaptureMutex() {
  static std::mutex mutex;
  return mutex;
}
CaptureDevice& CaptureState() {
  static CaptureDevice device;
  return device;
}

std::mutex& LiveMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<CEngine*>& LiveList() {
  static std::vector<CEngine*> engines;
  return engines;
}


// Only the magnitude is limited, so negative levels pass; NaN and infinities do not.
bool VolumeInRange(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxVolume; }

// Gives the call log a float view of a parameter block. Trailing bytes short of a whole float are
// dropped: 10 bytes give 2 values.
std::vector<float> BytesAsFloats(const void* bytes, uint32_t size) {
  std::vector<float> values(size / 4);
  if (!values.empty()) std::memcpy(values.data(), bytes, values.size() * 4);
  return values;
}

}  // namespace

std::atomic<bool>& CallLogging() {
  static std::atomic<bool> on{false};
  return on;
}

std::atomic<bool>& MasterCapture() {
  static std::atomic<bool> on{false};
  return on;
}

std::vector<float> DefaultMatrix(uint32_t sourceChannels, uint32_t destinationChannels) {
  // Channel i to channel i; what does not match stays silent, except that a
  // mono source reaches both front channels.
  std::vector<float> matrix(static_cast<size_t>(sourceChannels) * destinationChannels, 0.0f);
  // One row per destination channel, so source s to destination d sits at d * sourceChannels + s.
  // Stereo to stereo gives 1 0 0 1; stereo to mono gives 1 0, which leaves the second source
  // channel out.
  for (uint32_t i = 0; i < std::min(sourceChannels, destinationChannels); ++i) matrix[i * sourceChannels + i] = 1.0f;
  // With one source channel a row is one entry long, so entry 1 is the second destination channel.
  if (sourceChannels == 1 && destinationChannels >= 2) matrix[1] = 1.0f;
  return matrix;
}

// ------------------------------------------------------------------ voices ---

CVoice::CVoice(CEngine* engine, VoiceKind kind, uint32_t id, uint32_t channels, uint32_t rate, uint32_t flags,
               uint32_t stage)
    : engine_(engine), kind_(kind), id_(id), details_{flags, channels, rate}, outputChannels_(channels), stage_(stage),
      channelVolumes_(channels, 1.0f) {}

// Each entry holds a lock and one reference on its effect, and both are given back here.
CVoice::~CVoice() { EffectHost::ReleaseChain(effects_); }

// ----------------------------------------------------------------- effects ---

WaveFormatEx EffectHost::FormatOf(uint32_t channels) {
  // The rate is kEffectRate whatever the voice's own rate; only the channel count varies. Two
  // channels give a blockAlign of 8, which has to be set before avgBytesPerSec is computed from
  // it.
  WaveFormatEx format;
  format.formatTag = kFormatFloat;
  format.channels = static_cast<uint16_t>(channels);
  format.samplesPerSec = kEffectRate;
  format.blockAlign = static_cast<uint16_t>(channels * 4);
  format.avgBytesPerSec = kEffectRate * format.blockAlign;
  format.bitsPerSample = 32;
  return format;
}

// Serves a voice's installed chain as well as one that failed halfway through building. The unlock
// comes first, since the release may destroy the effect.
void EffectHost::ReleaseChain(std::vector<CVoice::Effect>& chain) {
  for (CVoice::Effect& e : chain) {
    e.effect->UnlockForProcess();
    e.effect->Release();
  }
  chain.clear();
}

// Looks through the voices of this engine, so the caller must hold the engine lock. `building`
// catches an effect listed twice in one chain; `replacing` is left out because its old chain is
// about to go, and is null when a new voice is being created.
bool EffectHost::IsHeld(CEngine* engine, const CVoice* replacing, const IEffect* effect,
                        const std::vector<CVoice::Effect>& building) {
  auto holds = [effect](const std::vector<CVoice::Effect>& chain) {
    return std::any_of(chain.begin(), chain.end(), [effect](const CVoice::Effect& e) { return e.effect == effect; });
  };
  if (holds(building)) return true;
  for (const CVoice* voice : engine->impl_->voices) {
    if (voice != replacing && holds(voice->effects_)) return true;
  }
  return false;
}

// An effect that gives no registration counts as unable to change the count. The record is
// allocated for the caller, who has to free it.
bool EffectHost::MayChangeChannels(IEffect* effect) {
  EffectRegistration* registration = nullptr;
  if (effect->GetRegistrationProperties(&registration) != S_OK || registration == nullptr) return false;
  const bool may = (registration->flags & (kEffectChannelsMustMatch | kEffectInPlaceRequired)) == 0;
  com::TaskMemFree(registration);
  return may;
}

// Takes a lock and a reference on the whole chain or on none of it: after a failure the effects
// already taken are given back and `out` is empty. A requiredOutput of 0 accepts whatever count
// the last effect produces. The caller holds the engine lock, as the search for other holders
// reads the voice list.
HResult EffectHost::BuildChain(CEngine* engine, const CVoice* replacing, const EffectChain* chain, uint32_t channels,
                               uint32_t requiredOutput, std::vector<CVoice::Effect>* out, uint32_t* outputChannels) {
  out->clear();
  *outputChannels = channels;
  if (chain == nullptr || chain->count == 0) {
    // Without effects the channels pass through unchanged, so a required count can only be met by
    // the input count itself.
    return requiredOutput != 0 && requiredOutput != channels ? E_INVALIDARG : S_OK;
  }
  if (chain->descriptors == nullptr) return E_INVALIDARG;
  std::vector<CVoice::Effect> built;
  uint32_t current = channels;
  for (uint32_t i = 0; i < chain->count; ++i) {
    // Each effect takes the previous one's output count as its input: a mono voice with effects
    // giving 2 and 2 channels runs 1 to 2, then 2 to 2.
    const EffectDescriptor& d = chain->descriptors[i];
    const uint32_t next = d.outputChannels;
    HResult hr = (d.effect == nullptr || next == 0 || next > 64) ? E_INVALIDARG : S_OK;
    // An effect runs for one voice, in one place of its chain: locked again
    // for a second holder it would run that holder's format on the first
    // one's buffer. Nothing is asked of an effect that is held.
    if (hr == S_OK && IsHeld(engine, replacing, d.effect, built)) hr = kInvalidCall;
    // Only an effect that works out of place may change the count.
    if (hr == S_OK && next != current && !MayChangeChannels(d.effect)) hr = E_INVALIDARG;
    const WaveFormatEx inFormat = FormatOf(current);
    const WaveFormatEx outFormat = FormatOf(next);
    // The effect is asked for exactly these formats; a suggestion it makes
    // is not taken, the voice is refused.
    for (int side = 0; hr == S_OK && side < 2; ++side) {
      WaveFormatEx* suggestion = nullptr;
      hr = side == 0 ? d.effect->IsInputFormatSupported(&outFormat, &inFormat, &suggestion)
                     : d.effect->IsOutputFormatSupported(&inFormat, &outFormat, &suggestion);
      // Freed whatever the answer was, since a suggestion may come with a refusal.
      com::TaskMemFree(suggestion);
    }
    const EffectLockParameters inLock{&inFormat, kQuantumFrames};
    const EffectLockParameters outLock{&outFormat, kQuantumFrames};
    // Locking comes after the checks, so an effect refused by one of them has nothing to undo; it
    // is not in `built` yet and ReleaseChain would not reach it.
    if (hr == S_OK) hr = d.effect->LockForProcess(1, &inLock, 1, &outLock);
    if (hr != S_OK) {
      ReleaseChain(built);
      // A result other than S_OK is a refusal even when it is not negative; it becomes E_FAIL so
      // that no caller takes it for success.
      return hr < 0 ? hr : E_FAIL;
    }
    d.effect->AddRef();
    void* parameters = nullptr;
    if (d.effect->QueryInterface(kIidEffectParameters, &parameters) == S_OK && parameters != nullptr) {
      // The effect's own reference keeps the second interface alive.
      static_cast<IEffectParameters*>(parameters)->Release();
    } else {
      // An effect without parameters is still accepted; the null stored here makes
      // SetEffectParameters and GetEffectParameters refuse it later.
      parameters = nullptr;
    }
    built.push_back({d.effect, static_cast<IEffectParameters*>(parameters), d.initialState != 0, current, next});
    current = next;
  }
  if (requiredOutput != 0 && current != requiredOutput) {
    ReleaseChain(built);
    return E_INVALIDARG;
  }
  *out = std::move(built);
  *outputChannels = current;
  return S_OK;
}

// Meant for a voice that has no sends yet: DefaultMatrix is sized by outputChannels_, so the count
// must be in place before sends are made. Channel volumes start again at 1.
void EffectHost::Install(CVoice* voice, std::vector<CVoice::Effect> chain, uint32_t outputChannels) {
  voice->effects_ = std::move(chain);
  voice->outputChannels_ = outputChannels;
  voice->channelVolumes_.assign(outputChannels, 1.0f);
}

// Puts a voice's old chain back to work after SetEffectChain unlocked it and the new chain was
// refused. Entries are expected unlocked but still referenced; one that cannot be locked again
// loses its reference and drops out.
void EffectHost::RelockChain(CVoice* voice) {
  std::vector<CVoice::Effect> kept;
  for (CVoice::Effect& e : voice->effects_) {
    const WaveFormatEx inFormat = FormatOf(e.inputChannels);
    const WaveFormatEx outFormat = FormatOf(e.outputChannels);
    const EffectLockParameters inLock{&inFormat, kQuantumFrames};
    const EffectLockParameters outLock{&outFormat, kQuantumFrames};
    if (e.effect->LockForProcess(1, &inLock, 1, &outLock) == S_OK) {
      kept.push_back(e);
    } else {
      e.effect->Release();  // it no longer takes the format it ran in
    }
  }
  // Without an entry that changed the count the chain no longer reaches
  // the voice's output: the rest stays out (a pass would run it on a
  // buffer of the wrong size).
  uint32_t current = voice->details_.inputChannels;
  // With entries 1 to 1, 1 to 2 and 2 to 2 on a mono voice, losing the middle one leaves the count
  // at 1, so the last no longer fits and goes too.
  std::vector<CVoice::Effect> joined;
  for (CVoice::Effect& e : kept) {
    if (e.inputChannels == current) {
      joined.push_back(e);
      current = e.outputChannels;
    } else {
      e.effect->UnlockForProcess();
      e.effect->Release();
    }
  }
  // Entries are only ever dropped, not reordered, so equal sizes mean an unchanged chain.
  // Otherwise the generation moves on, because an effect index in a waiting call may now name
  // another effect.
  if (joined.size() != voice->effects_.size()) {
    voice->effects_ = std::move(joined);
    ++voice->chainGeneration_;
  }
}

// Runs one quantum through the chain and leaves the result in `frames`, which must come in with
// kQuantumFrames frames of the first effect's input count. A switched-off effect is still called
// and told so through the flag, since one that changes the channel count must still fill the next
// buffer.
void EffectHost::RunChain(std::vector<CVoice::Effect>& chain, std::vector<float>& frames, bool valid) {
  std::vector<float> next;
  for (CVoice::Effect& e : chain) {
    EffectProcessBuffer in{frames.data(), valid ? kEffectBufferValid : kEffectBufferSilent, kQuantumFrames};
    if (e.inputChannels == e.outputChannels) {
      e.effect->Process(1, &in, 1, &in, e.enabled);
      continue;
    }
    // The output starts as zeros marked silent, so an effect that writes nothing passes silence
    // on, not leftovers of the previous step.
    next.assign(static_cast<size_t>(kQuantumFrames) * e.outputChannels, 0.0f);
    EffectProcessBuffer out{next.data(), kEffectBufferSilent, kQuantumFrames};
    e.effect->Process(1, &in, 1, &out, e.enabled);
    valid = out.bufferFlags == kEffectBufferValid;
    frames.swap(next);
  }
}

void CVoice::GetVoiceDetails(VoiceDetails* details) const {
  if (details != nullptr) *details = details_;
}

HResult CVoice::SetVolume(float volume, uint32_t operationSet) {
  ScopedEngineLock guard(engine_);
  const HResult hr = VolumeInRange(volume) ? S_OK : E_INVALIDARG;
  // Refused calls are recorded too, together with their result.
  VoiceAccess::Record(engine_, {id_, "SetVolume", operationSet, 0, {volume}, hr});
  if (hr == S_OK) VoiceAccess::Apply(engine_, this, operationSet, [this, volume] { volume_ = volume; });
  return hr;
}

void CVoice::GetVolume(float* volume) const {
  ScopedEngineLock guard(engine_);
  if (volume != nullptr) *volume = volume_;
}

HResult CVoice::SetChannelVolumes(uint32_t channels, const float* volumes, uint32_t operationSet) {
  ScopedEngineLock guard(engine_);
  HResult hr = (volumes == nullptr || channels != outputChannels_) ? E_INVALIDARG : S_OK;
  std::vector<float> values;
  // The values are read for the record even when the count is wrong, so the array has to hold
  // `channels` floats in either case.
  if (volumes != nullptr) values.assign(volumes, volumes + channels);
  for (const float v : values) {
    if (!VolumeInRange(v)) hr = E_INVALIDARG;
  }
  VoiceAccess::Record(engine_, {id_, "SetChannelVolumes", operationSet, 0, values, hr});
  if (hr == S_OK) VoiceAccess::Apply(engine_, this, operationSet, [this, values] { channelVolumes_ = values; });
  return hr;
}

void CVoice::GetChannelVolumes(uint32_t channels, float* volumes) const {
  ScopedEngineLock guard(engine_);
  if (volumes == nullptr) return;
  // Stops at the smaller count; entries of the caller's array past the voice's channels are left
  // untouched.
  for (uint32_t i = 0; i < channels && i < channelVolumes_.size(); ++i) volumes[i] = channelVolumes_[i];
}

HResult CVoice::SetOutputMatrix(CVoice* destination, uint32_t sourceChannels, uint32_t destinationChannels,
                                const float* levels, uint32_t operationSet) {
  ScopedEngineLock guard(engine_);
  Send* send = nullptr;
  if (destination == nullptr) {
    // A null destination is accepted only while there is exactly one send, because otherwise it
    // would be ambiguous.
    if (sends_.size() == 1) send = &sends_[0];
  } else {
    for (Send& s : sends_) {
      if (s.output == destination) send = &s;
    }
  }
  HResult hr = S_OK;
  if (send == nullptr || levels == nullptr || sourceChannels != outputChannels_ ||
      destinationChannels != send->output->details_.inputChannels) {
    hr = E_INVALIDARG;
  }
  // Only a matrix of the right shape is read.
  std::vector<float> values;
  if (hr == S_OK) values.assign(levels, levels + static_cast<size_t>(sourceChannels) * destinationChannels);
  for (const float v : values) {
    if (!VolumeInRange(v)) hr = E_INVALIDARG;
  }
  const uint32_t target = send != nullptr ? send->output->id_ : 0;
  VoiceAccess::Record(engine_, {id_, "SetOutputMatrix", operationSet, target, values, hr});
  if (hr == S_OK) {
    CVoice* output = send->output;
    // The send is looked up again when the change applies: SetOutputVoices may have replaced the
    // list by then, and a pointer into the old one would dangle. If the output is no longer there,
    // nothing happens.
    VoiceAccess::Apply(engine_, this, operationSet, [this, output, values] {
      for (Send& s : sends_) {
        if (s.output == output) s.matrix = values;
      }
    });
  }
  return hr;
}

void CVoice::GetOutputMatrix(CVoice* destination, uint32_t sourceChannels, uint32_t destinationChannels,
                             float* levels) const {
  ScopedEngineLock guard(engine_);
  if (levels == nullptr) return;
  for (const Send& s : sends_) {
    if ((destination == nullptr && sends_.size() == 1) || s.output == destination) {
      // Copies no more than both sides hold. Without a matching send, `levels` stays as the caller
      // passed it.
      const size_t n = std::min(s.matrix.size(), static_cast<size_t>(sourceChannels) * destinationChannels);
      std::copy(s.matrix.begin(), s.matrix.begin() + static_cast<std::ptrdiff_t>(n), levels);
      return;
    }
  }
}

// Replaces the whole list at once, outside any operation set. Null means the mastering voice,
// while a list with a count of 0 leaves the voice without outputs. Each send starts with the
// default matrix, so levels set earlier are lost even for an output that stays.
HResult CVoice::SetOutputVoices(const VoiceSends* sends) {
  ScopedEngineLock guard(engine_);
  std::vector<Send> next;
  HResult hr = S_OK;
  if (sends == nullptr) {
    CVoice* mastering = engine_->impl_->mastering;
    if (kind_ == VoiceKind::kMastering) {
      hr = kInvalidCall;
    } else if (mastering == nullptr) {
      hr = kInvalidCall;
    } else {
      next.push_back({mastering, 0, DefaultMatrix(outputChannels_, mastering->details_.inputChannels)});
    }
  } else {
    for (uint32_t i = 0; i < sends->count; ++i) {
      CVoice* output = sends->sends != nullptr ? sends->sends[i].output : nullptr;
      // A submix feeds only voices of a later processing stage.
      if (output == nullptr || output == this || kind_ == VoiceKind::kMastering ||
          output->kind_ == VoiceKind::kSource ||
          (kind_ == VoiceKind::kSubmix && output->kind_ == VoiceKind::kSubmix && output->stage_ <= stage_)) {
        // Stages must rise along submix sends, which rules out loops: stage 1 may feed stage 2,
        // but not stage 1 or 0.
        hr = E_INVALIDARG;
        break;
      }
      next.push_back({output, sends->sends[i].flags, DefaultMatrix(outputChannels_, output->details_.inputChannels)});
    }
  }
  std::vector<float> ids;
  // After a refusal these are the outputs accepted before the offending one.
  for (const Send& s : next) ids.push_back(static_cast<float>(s.output->id_));
  VoiceAccess::Record(engine_, {id_, "SetOutputVoices", 0, 0, ids, hr});
  if (hr == S_OK) sends_ = std::move(next);
  return hr;
}

HResult CVoice::SetEffectChain(const EffectChain* chain) {
  // The pass must not be running the old chain while it goes.
  std::lock_guard<std::recursive_mutex> pass(engine_->impl_->passLock);
  ScopedEngineLock guard(engine_);
  HResult hr = S_OK;
  std::vector<Effect> built;
  if (kind_ == VoiceKind::kMastering && chain != nullptr && chain->count != 0) {
    // A mastering voice takes no effects here; an empty chain is let through.
    hr = E_FAIL;
  } else if (engine_->impl_->passThread == std::this_thread::get_id()) {
    // passLock is recursive, so a callback of the running pass gets this far instead of blocking
    // on itself, and is turned away before it can pull the chain from under the pass.
    hr = kInvalidCall;
  } else {
    // The old chain is unlocked before the new one locks: an effect in both
    // ends up locked, for this voice's format.
    for (Effect& e : effects_) e.effect->UnlockForProcess();
    // The voice's output count is fixed: its volumes and matrices are
    // sized by it.
    uint32_t outputChannels = 0;
    // Passing this voice as `replacing` lets the new chain reuse effects of the old one.
    hr = EffectHost::BuildChain(engine_, this, chain, details_.inputChannels, outputChannels_, &built,
                                &outputChannels);
    // Refused: the old chain stays, locked again as it was.
    if (hr != S_OK) EffectHost::RelockChain(this);
  }
  VoiceAccess::Record(engine_, {id_, "SetEffectChain", 0, 0,
                                {chain != nullptr ? static_cast<float>(chain->count) : 0.0f}, hr});
  if (hr != S_OK) return hr;
  // An effect kept in the new chain has the new chain's reference too.
  for (Effect& e : effects_) e.effect->Release();
  // The old entries were unlocked before the build and are now only released. A second unlock
  // would hit an effect that the new chain has just locked.
  effects_ = std::move(built);
  // Calls still waiting were meant for the old chain's effects, even where
  // a new effect sits at the same place (or the same address).
  ++chainGeneration_;
  return S_OK;
}

HResult CVoice::SetEffectParameters(uint32_t effectIndex, const void* parameters, uint32_t bytes,
                                    uint32_t operationSet) {
  ScopedEngineLock guard(engine_);
  const std::vector<float> values = parameters != nullptr ? BytesAsFloats(parameters, bytes) : std::vector<float>{};
  HResult hr = (parameters == nullptr || effectIndex >= effects_.size() ||
                effects_[effectIndex].parameters == nullptr)
                   ? E_INVALIDARG
                   : S_OK;
  // A block the effect would not run is refused now, not at the pass.
  if (hr == S_OK && effects_[effectIndex].parameters->ValidateParameters(parameters, bytes) != S_OK) {
    hr = E_INVALIDARG;
  }
  VoiceAccess::Record(engine_, {id_, "SetEffectParameters", operationSet, effectIndex, values, hr});
  if (hr != S_OK) return hr;
  const auto* bytesIn = static_cast<const uint8_t*>(parameters);
  // The caller's memory need not outlive this call, so a change that waits for its operation set
  // carries its own copy.
  std::vector<uint8_t> block(bytesIn, bytesIn + bytes);
  // A chain replaced before the call applies no longer has the effect the
  // call was meant for.
  const uint64_t generation = chainGeneration_;
  VoiceAccess::Apply(engine_, this, operationSet, [this, effectIndex, generation, block = std::move(block)] {
    if (chainGeneration_ == generation && effectIndex < effects_.size()) {
      effects_[effectIndex].parameters->SetParameters(block.data(), static_cast<uint32_t>(block.size()));
    }
  });
  return S_OK;
}

HResult CVoice::GetEffectParameters(uint32_t effectIndex, void* parameters, uint32_t bytes) {
  ScopedEngineLock guard(engine_);
  if (parameters == nullptr || effectIndex >= effects_.size() || effects_[effectIndex].parameters == nullptr) {
    return E_INVALIDARG;
  }
  // Asks the effect itself, so parameters still waiting for a commit do not show yet.
  effects_[effectIndex].parameters->GetParameters(parameters, bytes);
  return S_OK;
}

HResult CVoice::EnableEffect(uint32_t effectIndex, uint32_t operationSet) {
  return EffectHost::SetEnabled(this, effectIndex, true, operationSet);
}

HResult CVoice::DisableEffect(uint32_t effectIndex, uint32_t operationSet) {
  return EffectHost::SetEnabled(this, effectIndex, false, operationSet);
}

// Shared by EnableEffect and DisableEffect. The index is checked now and again when the change
// applies, since the chain may have been replaced in between; the generation tells even when the
// new chain is just as long.
HResult EffectHost::SetEnabled(CVoice* voice, uint32_t effectIndex, bool on, uint32_t operationSet) {
  CEngine* engine = voice->engine_;
  ScopedEngineLock guard(engine);
  const HResult hr = effectIndex < voice->effects_.size() ? S_OK : E_INVALIDARG;
  VoiceAccess::Record(engine, {voice->id_, on ? "EnableEffect" : "DisableEffect", operationSet, effectIndex, {}, hr});
  if (hr != S_OK) return hr;
  const uint64_t generation = voice->chainGeneration_;
  VoiceAccess::Apply(engine, voice, operationSet, [voice, effectIndex, generation, on] {
    if (voice->chainGeneration_ == generation && effectIndex < voice->effects_.size()) {
      voice->effects_[effectIndex].enabled = on;
    }
  });
  return S_OK;
}

void CVoice::GetEffectState(uint32_t effectIndex, bool* enabled) const {
  ScopedEngineLock guard(engine_);
  // A bad index leaves *enabled untouched, so the caller should set it beforehand.
  if (enabled != nullptr && effectIndex < effects_.size()) *enabled = effects_[effectIndex].enabled;
}

std::vector<CVoice*> CVoice::Sends() const {
  ScopedEngineLock guard(engine_);
  std::vector<CVoice*> outputs;
  for (const Send& s : sends_) outputs.push_back(s.output);
  return outputs;
}

// Takes passLock first, so a call from another thread waits until the running pass has delivered
// its voice events. A refusal shows only in the call log, as there is no return value; the voice
// is then still alive.
void CVoice::DestroyVoice() {
  // Kept in a local because the guards below are released after `delete this`, when the member is
  // gone.
  CEngine* engine = engine_;
  std::lock_guard<std::recursive_mutex> pass(engine->impl_->passLock);
  ScopedEngineLock guard(engine);
  CEngine::Impl& impl = *engine->impl_;
  // From a callback of the running pass: refused (as XAudio2 forbids it),
  // since the pass would still call the voice's callback afterwards.
  if (impl.passThread == std::this_thread::get_id()) {
    VoiceAccess::Record(engine, {id_, "DestroyVoice", 0, 0, {}, kInvalidCall});
    return;
  }
  // As XAudio2 does, a voice that others still send to stays.
  for (CVoice* other : impl.voices) {
    for (const Send& s : other->sends_) {
      if (s.output == this) {
        VoiceAccess::Record(engine, {id_, "DestroyVoice", 0, 0, {}, kInvalidCall});
        return;
      }
    }
  }
  VoiceAccess::Record(engine, {id_, "DestroyVoice", 0, 0, {}, S_OK});
  // Waiting changes hold a bare pointer to this voice and would write into freed memory at the
  // next pass.
  auto dropMine = [this](std::vector<CEngine::Impl::Pending>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& p) { return p.voice == this; }),
               list.end());
  };
  dropMine(impl.pending);
  dropMine(impl.committed);
  impl.voices.erase(std::remove(impl.voices.begin(), impl.voices.end(), this), impl.voices.end());
  if (impl.mastering == this) impl.mastering = nullptr;
  delete this;
}

// ------------------------------------------------------------------ engine ---

CEngine::CEngine() : impl_(new Impl) {
  std::lock_guard<std::mutex> guard(LiveMutex());
  LiveList().push_back(this);
}

CEngine::~CEngine() {
  {
    std::lock_guard<std::mutex> guard(LiveMutex());
    // The engine leaves the list before anything is torn down, and the lock is dropped before the
    // voices go, so releasing their effects does not run under LiveMutex.
    std::vector<CEngine*>& live = LiveList();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
  }
  // Voices left alive go with the engine.
  for (CVoice* voice : impl_->voices) delete voice;
  delete impl_;
}

HResult CEngine::RegisterForCallbacks(IEngineCallback* callback) {
  std::lock_guard<std::mutex> callbacks(impl_->callbackLock);
  ScopedEngineLock guard(this);
  if (callback == nullptr) return E_INVALIDARG;
  // Registering the same callback again succeeds but adds no second entry, so one unregister is
  // enough.
  if (std::find(impl_->callbacks.begin(), impl_->callbacks.end(), callback) == impl_->callbacks.end()) {
    impl_->callbacks.push_back(callback);
  }
  VoiceAccess::Record(this, {0, "RegisterForCallbacks", 0, 0, {}, S_OK});
  return S_OK;
}

// RunPass holds callbackLock from before the start callbacks until after the end callbacks, so
// once this returns the callback is not called again and may be destroyed. For the same reason
// neither this nor RegisterForCallbacks may be called from inside a callback of the pass: the
// mutex is not recursive.
void CEngine::UnregisterForCallbacks(IEngineCallback* callback) {
  std::lock_guard<std::mutex> callbacks(impl_->callbackLock);
  ScopedEngineLock guard(this);
  impl_->callbacks.erase(std::remove(impl_->callbacks.begin(), impl_->callbacks.end(), callback),
                         impl_->callbacks.end());
  VoiceAccess::Record(this, {0, "UnregisterForCallbacks", 0, 0, {}, S_OK});
}

uint32_t CEngine::GetDeviceCount() const { return GetCaptureDevice().present ? 1 : 0; }

HResult CEngine::GetDeviceDetails(uint32_t index, DeviceDetails* details) const {
  // One copy is taken, so the presence check and the format below belong together even if
  // SetCaptureDevice runs meanwhile.
  const CaptureDevice device = GetCaptureDevice();
  if (details == nullptr || !device.present || index != 0) return E_INVALIDARG;
  details->deviceId = "capture";
  details->displayName = "Capture output";
  details->role = kGlobalDefaultDevice;
  details->channels = device.channels;
  details->channelMask = device.channelMask;
  details->sampleRate = device.sampleRate;
  return S_OK;
}

HResult CEngine::CreateMasteringVoice(CVoice** voice, uint32_t channels, uint32_t sampleRate, uint32_t flags,
                                      uint32_t deviceIndex, const EffectChain* chain) {
  ScopedEngineLock guard(this);
  if (voice == nullptr) return E_INVALIDARG;
  *voice = nullptr;
  const CaptureDevice device = GetCaptureDevice();
  HResult hr = S_OK;
  if (impl_->mastering != nullptr) {
    hr = kInvalidCall;
  } else if (!device.present || deviceIndex != 0) {
    hr = E_INVALIDARG;
  } else if (chain != nullptr && chain->count != 0) {
    hr = E_FAIL;
  } else {
    // Zero asks for the device's own value. Filling it in before the range check lets the check
    // and the record see the real format.
    if (channels == 0) channels = device.channels;
    if (sampleRate == 0) sampleRate = device.sampleRate;
    if (channels > kMaxChannels || sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) hr = E_INVALIDARG;
  }
  const size_t logIndex = VoiceAccess::Record(
      this, {0, "CreateMasteringVoice", 0, 0, {static_cast<float>(channels), static_cast<float>(sampleRate)}, hr});
  if (hr != S_OK) return hr;
  CVoice* created = new CVoice(this, VoiceKind::kMastering, impl_->nextVoiceId++, channels, sampleRate, flags, 0);
  impl_->voices.push_back(created);
  impl_->mastering = created;
  // The id is handed out only after the checks, so the entry was recorded without a target and
  // gets it now. SIZE_MAX means there is no entry to fill in.
  if (logIndex != SIZE_MAX) impl_->log[logIndex].target = created->id_;
  *voice = created;
  return S_OK;
}

HResult CEngine::CreateSubmixVoice(CVoice** voice, uint32_t channels, uint32_t sampleRate, uint32_t flags,
                                   uint32_t processingStage, const VoiceSends* sends, const EffectChain* chain) {
  ScopedEngineLock guard(this);
  if (voice == nullptr) return E_INVALIDARG;
  *voice = nullptr;
  HResult hr = S_OK;
  std::vector<CVoice::Effect> effects;
  uint32_t outputChannels = channels;
  if (channels == 0 || channels > 64 || sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
    hr = E_INVALIDARG;
  } else {
    // Any final channel count will do here, as nothing is sized by it yet; SetEffectChain, in
    // contrast, has to keep the count the voice already has.
    hr = EffectHost::BuildChain(this, nullptr, chain, channels, 0, &effects, &outputChannels);
  }
  const size_t logIndex = VoiceAccess::Record(this, {0, "CreateSubmixVoice", 0, 0,
                                                     {static_cast<float>(channels), static_cast<float>(sampleRate),
                                                      static_cast<float>(processingStage)},
                                                     hr});
  if (hr != S_OK) return hr;
  CVoice* created =
      new CVoice(this, VoiceKind::kSubmix, impl_->nextVoiceId++, channels, sampleRate, flags, processingStage);
  // Installed before Adopt receives the sends, because their matrices depend on the voice's output
  // count.
  EffectHost::Install(created, std::move(effects), outputChannels);
  hr = VoiceAccess::Adopt(this, created, sends, logIndex);
  if (hr == S_OK) *voice = created;
  return hr;
}

HResult CEngine::CommitChanges(uint32_t operationSet) {
  ScopedEngineLock guard(this);
  std::vector<Impl::Pending> keep;
  // Both lists keep their order: with changes of sets 1, 2, 1 waiting, committing 1 moves the
  // first and third in that order and keeps the second. The moved ones take effect at the start of
  // the next pass.
  for (Impl::Pending& p : impl_->pending) {
    if (operationSet == kCommitAll || p.operationSet == operationSet) {
      impl_->committed.push_back(std::move(p));
    } else {
      keep.push_back(std::move(p));
    }
  }
  impl_->pending = std::move(keep);
  VoiceAccess::Record(this, {0, "CommitChanges", operationSet, 0, {}, S_OK});
  return S_OK;
}

std::vector<AudioCall> CEngine::CallLog() const {
  // The lock wants a non-const engine; the cast serves that alone.
  ScopedEngineLock guard(const_cast<CEngine*>(this));
  return impl_->log;
}

void CEngine::ClearCallLog() {
  ScopedEngineLock guard(this);
  impl_->log.clear();
}

std::vector<CVoice*> CEngine::Voices() const {
  ScopedEngineLock guard(const_cast<CEngine*>(this));
  return impl_->voices;
}

uint32_t CEngine::PassCount() const {
  ScopedEngineLock guard(const_cast<CEngine*>(this));
  return impl_->passes;
}

// One pass: start callbacks, committed changes, the mix, voice events, end callbacks. Both rounds
// use the one copy of the callback list, so each callback that gets a start also gets its end.
void CEngine::RunPass() {
  std::lock_guard<std::mutex> held(impl_->callbackLock);
  std::vector<IEngineCallback*> callbacks;
  {
    ScopedEngineLock guard(this);
    callbacks = impl_->callbacks;
  }
  // Neither passLock nor the engine lock is held by the pass at this point, so a callback may
  // change or even destroy voices.
  for (IEngineCallback* c : callbacks) c->OnProcessingPassStart();
  {
    std::lock_guard<std::recursive_mutex> pass(impl_->passLock);
    // Marks this thread for DestroyVoice and SetEffectChain, which refuse calls made from inside
    // the pass.
    impl_->passThread = std::this_thread::get_id();
    {
      ScopedEngineLock guard(this);
      std::vector<Impl::Pending> due = std::move(impl_->committed);
      // A moved-from vector is only promised to be valid, not empty.
      impl_->committed.clear();
      VoiceAccess::ApplyInCallOrder(due);
    }
    Mixer::PassStart(this);
    std::vector<Mixer::Event> events;
    {
      ScopedEngineLock guard(this);
      events = Mixer::Mix(this);
      ++impl_->passes;
    }
    // Voice events run without the engine lock but still under passLock, so no voice they refer to
    // can be destroyed by another thread meanwhile.
    Mixer::Run(events);
    // A default id matches no running thread, so the refusals end with the pass.
    impl_->passThread = std::thread::id();
  }
  for (IEngineCallback* c : callbacks) c->OnProcessingPassEnd();
}

HResult CreateEngine(CEngine** engine, uint32_t flags, uint32_t processor) {
  (void)flags;
  (void)processor;
  if (engine == nullptr) return E_INVALIDARG;
  *engine = nullptr;
  const std::string& backend = pf::GetConfig().audio;
  // An empty setting counts as the capture backend; other names fail and leave the caller's
  // pointer null.
  if (!backend.empty() && backend != "capture") return E_FAIL;
  *engine = new CEngine();
  return S_OK;
}

void RunCapturePasses(uint32_t count) {
  // A reference on each engine keeps it alive for the passes; the list's
  // lock is not held meanwhile, so an engine released elsewhere (say on a
  // thread that holds a lock a callback wants) never waits for a pass.
  std::vector<CEngine*> engines;
  {
    std::lock_guard<std::mutex> guard(LiveMutex());
    for (CEngine* engine : LiveList()) {
      // An engine whose last reference has gone stays listed until its destructor takes it out;
      // TryAddRef skips such an engine, where a plain AddRef would hand out one already dying.
      if (engine->TryAddRef()) engines.push_back(engine);
    }
  }
  // The engines advance in step, one pass each per round. One created by a callback during the run
  // joins only at the next call.
  for (uint32_t i = 0; i < count; ++i) {
    for (CEngine* engine : engines) engine->RunPass();
  }
  // This may be the last reference, in which case the engine is destroyed here, on the calling
  // thread.
  for (CEngine* engine : engines) engine->Release();
}

// Relaxed order is enough for a lone switch that publishes no other data.
void SetCallLogging(bool on) { CallLogging().store(on, std::memory_order_relaxed); }

void SetMasterCapture(bool on) { MasterCapture().store(on, std::memory_order_relaxed); }

std::vector<float> CEngine::MasterOutput() const {
  ScopedEngineLock guard(const_cast<CEngine*>(this));
  return impl_->masterOutput;
}

uint32_t CEngine::MasterChannels() const {
  ScopedEngineLock guard(const_cast<CEngine*>(this));
  return impl_->mastering != nullptr ? impl_->mastering->details_.inputChannels : 0;
}

// The pointers carry no reference, so the caller must know by other means that the engines stay
// alive while it uses them.
std::vector<CEngine*> LiveEngines() {
  std::lock_guard<std::mutex> guard(LiveMutex());
  return LiveList();
}

void SetCaptureDevice(const CaptureDevice& device) {
  std::lock_guard<std::mutex> guard(CaptureMutex());
  // CreateMasteringVoice reads the device when it is called; the count and rate it has stored in a
  // voice are not changed from here.
  CaptureState() = device;
}

CaptureDevice GetCaptureDevice() {
  std::lock_guard<std::mutex> guard(CaptureMutex());
  return CaptureState();
}

}  // namespace pf::audio
