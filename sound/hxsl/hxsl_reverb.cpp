// The graph's reverb voices and the reverb setter.

#include "sound/hxsl/hxsl_reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/hxsl/hxsl_device_core.h"

namespace hxsl {

namespace {

constexpr uint32_t kReverbInputChannels = 2;
constexpr uint32_t kReverbOutputChannels = 6;
constexpr uint32_t kBusChannels = 8;
constexpr uint32_t kGraphRate = 48000;
constexpr uint32_t kStageReverb = 0x08000000;
// The voices' channel volumes per unit of reverb level.
constexpr float kChannelLevelPerLevel = 0.8f;

// Truncation towards zero of a finite value kept inside the int32 range.
int32_t Truncate(float v) { return static_cast<int32_t>(std::clamp(v, -1.0e9f, 1.0e9f)); }

// The ten-log step count of a ratio, four to the decade, not below -8.
int32_t EqSteps(float ratio, float sign) {
  if (!(ratio > 0.0f)) return -8;
  const float steps = sign * 4.0f * std::log10(ratio);
  return std::max<int32_t>(Truncate(steps), -8);
}

}  // namespace

int32_t ClampReflections(int32_t reflections) { return std::min(reflections + 600, 1000); }

I3dl2Reverb MakeI3dl2Record(const ReverbSettings& s) {
  I3dl2Reverb r;
  r.wetDryMix = 100.0f;
  r.room = Truncate(s.room);
  r.roomHF = Truncate(s.roomHF);
  r.roomRolloffFactor = 0.0f;
  r.decayTime = s.decayTime;
  r.decayHFRatio = s.decayHFRatio * 0.6f;
  r.reflections = ClampReflections(Truncate(s.reflections));
  r.reflectionsDelay = s.reflectionsDelay;
  r.reverb = Truncate(s.reverb);
  r.reverbDelay = s.reverbDelay;
  r.diffusion = s.diffusion;
  r.density = s.density;
  r.hfReference = s.hfReference;
  return r;
}

pf::audio::ReverbParameters ConvertI3dl2ToNative(const I3dl2Reverb& r) {
  pf::audio::ReverbParameters n;
  // I3DL2 has no counterpart of these (the room roll-off is not used).
  n.rearDelay = 5;
  n.positionLeft = 6;
  n.positionRight = 6;
  n.positionMatrixLeft = 27;
  n.positionMatrixRight = 27;
  n.roomSize = 100.0f;
  n.lowEqCutoff = 4;
  n.highEqCutoff = 6;

  n.roomFilterMain = static_cast<float>(r.room) / 100.0f;
  n.roomFilterHF = static_cast<float>(r.roomHF) / 100.0f;
  if (r.decayHFRatio >= 1.0f) {
    // Highs last longer than 1 kHz: the decay time is the highs' and the
    // lows fall faster.
    const int32_t steps = EqSteps(r.decayHFRatio, -1.0f);
    n.lowEqGain = static_cast<uint8_t>(steps < 0 ? steps + 8 : 8);
    n.highEqGain = 8;
    n.decayTime = r.decayTime * r.decayHFRatio;
  } else {
    const int32_t steps = EqSteps(r.decayHFRatio, 1.0f);
    n.lowEqGain = 8;
    n.highEqGain = static_cast<uint8_t>(steps < 0 ? steps + 8 : 8);
    n.decayTime = r.decayTime;
  }
  const float reflectionsMs = r.reflectionsDelay * 1000.0f;
  n.reflectionsDelay = static_cast<uint32_t>(reflectionsMs >= 300.0f ? 299.0f : std::max(reflectionsMs, 1.0f));
  // A negative delay reads as none (it has no byte).
  const float reverbMs = r.reverbDelay * 1000.0f;
  n.reverbDelay = static_cast<uint8_t>(reverbMs >= 85.0f ? 84.0f : std::max(reverbMs, 0.0f));
  n.reflectionsGain = static_cast<float>(r.reflections) / 100.0f;
  n.reverbGain = static_cast<float>(r.reverb) / 100.0f;
  // Beyond 0..100 % the byte would wrap: held at 255, which the reverb
  // refuses like any other count above 15.
  const float diffusion = std::clamp(15.0f * r.diffusion / 100.0f, 0.0f, 255.0f);
  n.earlyDiffusion = static_cast<uint8_t>(r.diffusion < 0.0f ? 255.0f : diffusion);
  n.lateDiffusion = n.earlyDiffusion;
  n.density = r.density;
  n.roomFilterFreq = r.hfReference;
  n.wetDryMix = r.wetDryMix;
  return n;
}

// ------------------------------------------------------------- the voices ---

pf::HResult CHxslDeviceCore::CreateReverbVoice(pf::audio::CVoice* send, pf::audio::CVoice** voice) {
  pf::audio::IEffect* effect = pf::audio::CreateReverbEffect();
  if (effect == nullptr) return pf::E_OUTOFMEMORY;
  const pf::audio::SendDescriptor to{0, send};
  const pf::audio::VoiceSends sends{1, &to};
  const pf::audio::EffectDescriptor descriptor{effect, 1, kReverbOutputChannels};
  const pf::audio::EffectChain chain{1, &descriptor};
  pf::HResult hr =
      engine->CreateSubmixVoice(voice, kReverbInputChannels, kGraphRate, 0, kStageReverb, &sends, &chain);
  effect->Release();  // the voice holds it now
  if (hr < 0) return hr;
  // 5.1 back into the 7.1 bus: the four front outputs in place, the rear
  // pair to the side channels.
  float matrix[kBusChannels * kReverbOutputChannels] = {};
  for (uint32_t i = 0; i < 4; ++i) matrix[i * kReverbOutputChannels + i] = 1.0f;
  matrix[6 * kReverbOutputChannels + 4] = 1.0f;
  matrix[7 * kReverbOutputChannels + 5] = 1.0f;
  return (*voice)->SetOutputMatrix(send, kReverbOutputChannels, kBusChannels, matrix, pf::audio::kCommitNow);
}

pf::HResult CHxslDeviceCore::CreateReverbVoices() {
  pf::HResult hr = CreateReverbVoice(mainBus, &reverb.voiceA);
  if (hr >= 0 && groupBuses[0] != nullptr) hr = CreateReverbVoice(groupBuses[0], &reverb.voiceB);
  if (hr >= 0) {
    reverb.channelLevel = 1.0f;
    reverb.on = 1;
    hr = ApplyReverbLevel(pf::audio::kCommitNow);
    for (pf::audio::CVoice* voice : {reverb.voiceA, reverb.voiceB}) {
      if (hr >= 0 && voice != nullptr) hr = voice->EnableEffect(0, pf::audio::kCommitNow);
    }
  }
  if (hr < 0) {
    for (pf::audio::CVoice** voice : {&reverb.voiceB, &reverb.voiceA}) {
      if (*voice != nullptr) (*voice)->DestroyVoice();
      *voice = nullptr;
    }
    reverb.on = 0;
    reverb.channelLevel = 0.0f;
  }
  return hr;
}

pf::HResult CHxslDeviceCore::ApplyReverbLevel(uint32_t operationSet) {
  const float level = reverb.on != 0 ? reverb.channelLevel : 0.0f;
  float volumes[kReverbOutputChannels];
  std::fill(std::begin(volumes), std::end(volumes), level);
  pf::HResult result = pf::S_OK;
  for (pf::audio::CVoice* voice : {reverb.voiceA, reverb.voiceB}) {
    if (voice == nullptr) continue;
    const pf::HResult hr = voice->SetChannelVolumes(kReverbOutputChannels, volumes, operationSet);
    if (hr < 0 && result >= 0) result = hr;
  }
  return result;
}

pf::HResult CHxslDeviceCore::ApplyDefaultReverb() {
  std::memcpy(reverbSettings, &kDefaultReverbSettings, sizeof(reverbSettings));
  const pf::audio::ReverbParameters native = ConvertI3dl2ToNative(MakeI3dl2Record(kDefaultReverbSettings));
  pf::HResult result = pf::S_OK;
  for (pf::audio::CVoice* voice : {reverb.voiceA, reverb.voiceB}) {
    if (voice == nullptr) continue;
    const pf::HResult hr = voice->SetEffectParameters(0, &native, sizeof native, pf::audio::kCommitNow);
    if (hr < 0 && result >= 0) result = hr;
  }
  reverbLevel = 1.0f;
  reverb.channelLevel = kChannelLevelPerLevel;
  const pf::HResult applied = ApplyReverbLevel(pf::audio::kCommitNow);
  return result < 0 ? result : applied;
}

// ---------------------------------------------------------------- setter ---

int32_t SetReverb(CHxslDeviceCore* core, const ReverbSettings* settings, float level) {
  if (core == nullptr || settings == nullptr) return kHxslBadArgument;
  if (!(level >= 0.0f && level <= 1.0f)) return kHxslBadArgument;
  // A value that is not a number has no I3DL2 form (its truncation is
  // undefined).
  float values[11];
  std::memcpy(values, settings, sizeof values);
  for (const float v : values) {
    if (!std::isfinite(v)) return kHxslBadArgument;
  }
  pf::os::CScopedLock guard(core->lock);
  if (!core->IsStarted()) return kHxslNotStarted;
  const pf::audio::ReverbParameters native = ConvertI3dl2ToNative(MakeI3dl2Record(*settings));
  // Parameters and volumes in one set, so the mix never runs the new room
  // at the old level.
  const uint32_t set = NextOperationSet(core);
  for (pf::audio::CVoice* voice : {core->reverb.voiceA, core->reverb.voiceB}) {
    if (voice != nullptr && voice->SetEffectParameters(0, &native, sizeof native, set) < 0) {
      return kHxslPlatformFailure;
    }
  }
  core->reverb.channelLevel = level * kChannelLevelPerLevel;
  core->ApplyReverbLevel(set);
  core->engine->CommitChanges(set);
  std::memcpy(core->reverbSettings, settings, sizeof(core->reverbSettings));
  core->reverbLevel = level;
  return kHxslOk;
}

}  // namespace hxsl
