// The fixed mixing graph the device core builds on its audio thread: every
// sound is mixed at 48 kHz into an 8-channel main bus in the 7.1 order
// (FL, FR, C, LFE, BL, BR, SL, SR), which a fixed matrix folds down to the
// output device. Group buses feed the main bus; the detector bus (with
// groups only) sends nowhere.

#include <algorithm>
#include <bit>
#include <cstring>

#include "sound/hxsl/hxsl_device_core.h"

namespace hxsl {

namespace {

constexpr uint32_t kGraphRate = 48000;
constexpr uint32_t kBusChannels = 8;
constexpr uint32_t kStageMainBus = 0x0F000000;
constexpr uint32_t kStageGroupBus = 0x0A000000;
constexpr uint32_t kStageDetector = 0x08000000;
constexpr float kMasteringVolume = 0.70710677f;
// The fold-down's 0.707, as its own bits.
const float kFold = std::bit_cast<float>(0x3F34FDF4u);
// Front left, front right and low frequency.
constexpr uint32_t kMaskFrontAndLfe = 0x0B;

enum Source : uint32_t { FL, FR, C, LFE, BL, BR, SL, SR };

constexpr float kDefaultEqBands[4][3] = {{100.0f, 1.0f, 1.0f}, {800.0f, 1.0f, 1.0f}, {2000.0f, 1.0f, 1.0f},
                                         {10000.0f, 1.0f, 1.0f}};
constexpr float kDefaultLimiterBlock[5] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

bool BuildDownmixMatrix(uint32_t requestedChannels, uint32_t deviceChannels, uint32_t channelMask, float* levels) {
  const uint32_t d = deviceChannels;
  const uint32_t e = std::min(requestedChannels, deviceChannels);
  std::fill(levels, levels + static_cast<size_t>(kBusChannels) * d, 0.0f);
  auto set = [&](uint32_t destination, uint32_t source, float level) { levels[destination * kBusChannels + source] = level; };
  switch (e) {
    case 2:
    case 3:
      set(0, FL, 1.0f), set(0, C, kFold), set(0, BL, kFold), set(0, SL, kFold);
      set(1, FR, 1.0f), set(1, C, kFold), set(1, BR, kFold), set(1, SR, kFold);
      if (e == 3 && channelMask == kMaskFrontAndLfe) set(2, LFE, 1.0f);
      return true;
    case 4:
      set(0, FL, 1.0f), set(0, C, kFold);
      set(1, FR, 1.0f), set(1, C, kFold);
      set(2, BL, 1.0f), set(2, SL, 1.0f);
      set(3, BR, 1.0f), set(3, SR, 1.0f);
      return true;
    case 5:
      set(0, FL, 1.0f), set(1, FR, 1.0f), set(2, C, 1.0f);
      set(3, BL, 1.0f), set(3, SL, 1.0f);
      set(4, BR, 1.0f), set(4, SR, 1.0f);
      return true;
    case 6:
    case 7: {
      set(0, FL, 1.0f), set(1, FR, 1.0f), set(2, C, 1.0f), set(3, LFE, 1.0f);
      const uint32_t back = d < 8 ? 4 : 6;
      set(back, BL, 1.0f), set(back, SL, 1.0f);
      set(back + 1, BR, 1.0f), set(back + 1, SR, 1.0f);
      return true;
    }
    case 8:
      for (uint32_t i = 0; i < kBusChannels; ++i) set(i, i, 1.0f);
      return true;
    default:
      return false;
  }
}

pf::HResult CHxslDeviceCore::BuildGraph(void*) {
  engineCallback.event.reset();
  engineCallback.event.emplace(true, false);
  pf::HResult hr = pf::audio::CreateEngine(&engine, 0, pf::audio::kDefaultProcessor);
  if (hr < 0) {
    engine = nullptr;
    return hr;
  }
  hr = engine->RegisterForCallbacks(&engineCallback);
  if (hr < 0) return hr;
  hr = engine->GetDeviceDetails(settings.deviceIndex, &deviceDetails);
  if (hr < 0) return hr;
  const uint32_t d = std::min(deviceDetails.channels, pf::audio::kMaxChannels);
  hr = engine->CreateMasteringVoice(&masteringVoice, d, kGraphRate, 0, settings.deviceIndex, nullptr);
  if (hr < 0) return hr;
  masteringVoice->GetVoiceDetails(&masteringDetails);
  hr = masteringVoice->SetVolume(kMasteringVolume, pf::audio::kCommitNow);
  if (hr < 0) return hr;

  hr = engine->CreateSubmixVoice(&mainBus, kBusChannels, kGraphRate, 0, kStageMainBus, nullptr, nullptr);
  if (hr < 0) return hr;
  float fold[kBusChannels * pf::audio::kMaxChannels];
  if (!BuildDownmixMatrix(settings.channelCount, d, deviceDetails.channelMask, fold)) return pf::E_FAIL;
  hr = mainBus->SetOutputMatrix(masteringVoice, kBusChannels, d, fold, pf::audio::kCommitNow);
  if (hr < 0) return hr;
  hr = mainBus->SetVolume(1.0f, pf::audio::kCommitNow);
  if (hr < 0) return hr;

  // The parameter blocks keep their first values; no effect processor is
  // built, so none is sent and every effect index stays -1.
  std::memcpy(paramEqBands, kDefaultEqBands, sizeof(paramEqBands));
  std::memcpy(mainLimiterBlock, kDefaultLimiterBlock, sizeof(mainLimiterBlock));
  // Room, RoomHF, DecayTime, DecayHFRatio, Reflections, ReflectionsDelay,
  // Reverb, ReverbDelay, Diffusion, Density, HFReference. The reverb voices
  // that would take them are not built.
  static constexpr float kDefaultReverbSettings[11] = {-10000.0f, 0.0f,  1.0f,   0.5f,   -10000.0f, 0.02f,
                                                       -10000.0f, 0.04f, 100.0f, 100.0f, 5000.0f};
  std::memcpy(reverbSettings, kDefaultReverbSettings, sizeof(reverbSettings));
  reverbLevel = 1.0f;
  for (uint32_t i = 0; i < kMaxGroupBuses; ++i) {
    std::memcpy(groupBlocks[i], kDefaultLimiterBlock, sizeof(kDefaultLimiterBlock));
    groupBlocks[i][5] = 0.0f;
    groupLimiterOutputs[i] = 1.0f;
  }

  if (settings.groupCount != 0) {
    const pf::audio::SendDescriptor toMain{0, mainBus};
    const pf::audio::VoiceSends mainSends{1, &toMain};
    for (uint32_t i = 0; i < settings.groupCount && i < kMaxGroupBuses; ++i) {
      hr = engine->CreateSubmixVoice(&groupBuses[i], kBusChannels, kGraphRate, 0, kStageGroupBus, &mainSends, nullptr);
      if (hr < 0) return hr;
    }
    const pf::audio::VoiceSends nowhere{0, nullptr};
    hr = engine->CreateSubmixVoice(&detectorBus, 1, kGraphRate, 0, kStageDetector, &nowhere, nullptr);
    if (hr < 0) return hr;
    duckingBlock[0] = 0.0f;
    duckingBlock[1] = 0.0f;
  }
  return pf::S_OK;
}

void CHxslDeviceCore::ReleaseGraph() {
  for (pf::audio::CVoice** voice : {&reverb.voiceB, &reverb.voiceA}) {
    if (*voice != nullptr) (*voice)->DestroyVoice();
    *voice = nullptr;
  }
  reverb.on = 0;
  reverb.channelLevel = 0.0f;
  if (detectorBus != nullptr) detectorBus->DestroyVoice();
  detectorBus = nullptr;
  for (pf::audio::CVoice*& bus : groupBuses) {
    if (bus != nullptr) bus->DestroyVoice();
    bus = nullptr;
  }
  if (mainBus != nullptr) mainBus->DestroyVoice();
  mainBus = nullptr;
  if (masteringVoice != nullptr) masteringVoice->DestroyVoice();
  masteringVoice = nullptr;
  if (engine != nullptr) {
    engine->UnregisterForCallbacks(&engineCallback);
    engine->Release();
    engine = nullptr;
  }
  engineCallback.event.reset();
}

}  // namespace hxsl
