// The fixed mixing graph the device core builds on its audio thread: every
// sound is mixed at 48 kHz into an 8-channel main bus in the 7.1 order
// (FL, FR, C, LFE, BL, BR, SL, SR), which a fixed matrix folds down to the
// output device. Group buses feed the main bus; the detector bus (with
// groups only) sends nowhere; the reverb voices return into the main bus
// and group bus 0.

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "sound/hxsl/hxsl_device_core.h"

#include "sound/hxsl/hxsl_fx_level.h"
#include "sound/hxsl/hxsl_fx_limiter.h"
#include "sound/hxsl/hxsl_fx_param_eq.h"
#include "sound/hxsl/hxsl_reverb.h"
#include "sound/hxsl/hxsl_se_list.h"

namespace hxsl {

namespace {

// Must agree with kInvBusRate, which the filter designs use to normalise their frequencies;
// another rate here would shift every designed filter.
constexpr uint32_t kGraphRate = 48000;
constexpr uint32_t kBusChannels = 8;
// The stages rise along the signal path: the group buses lie below the main bus they send to, and
// the detector lies lowest.
constexpr uint32_t kStageMainBus = 0x0F000000;
constexpr uint32_t kStageGroupBus = 0x0A000000;
constexpr uint32_t kStageDetector = 0x08000000;
constexpr float kMasteringVolume = 0.70710677f;
// The fold-down's 0.707, as its own bits.
const float kFold = std::bit_cast<float>(0x3F34FDF4u);
// Front left, front right and low frequency.
constexpr uint32_t kMaskFrontAndLfe = 0x0B;

enum Source : uint32_t { FL, FR, C, LFE, BL, BR, SL, SR };

// Each row is frequency, gain and bandwidth in the order ConvertEqBand takes them. Gain 1 asks for
// neither boost nor cut.
constexpr float kDefaultEqBands[4][3] = {{100.0f, 1.0f, 1.0f}, {800.0f, 1.0f, 1.0f}, {2000.0f, 1.0f, 1.0f},
                                         {10000.0f, 1.0f, 1.0f}};
// Laid out as SimpleLimiterParams: ratio 1 turns limiting off and output gain 1 leaves the level
// alone, so a new limiter passes the audio through.
constexpr float kDefaultLimiterBlock[5] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// Shared by the memory plan and the arena, so the bytes counted for an object are the bytes it
// takes.
constexpr uint32_t Rounded(size_t bytes) { return static_cast<uint32_t>(impl::RoundUp16(bytes)); }

// Builds the graph's effect objects one after another in the effect
// memory, each on a 16-byte boundary.
class EffectArena {
 public:
  explicit EffectArena(void* memory) : next_(impl::RoundUp16(reinterpret_cast<uintptr_t>(memory))) {}
  template <typename T, typename... Args>
  T* Make(Args... args) {
    // Construction in place, with no capacity check: the memory must hold the plan's byte count
    // from an aligned start. The arena destroys nothing; the objects' lifetimes run on their
    // references.
    T* made = new (reinterpret_cast<void*>(next_)) T(args...);
    next_ += Rounded(sizeof(T));
    return made;
  }

 private:
  uintptr_t next_;
};

// The graph's references go once the voices hold the effects (or, when a
// voice refused its chain, the effects end here).
void ReleaseChain(const pf::audio::EffectDescriptor* entries, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) entries[i].effect->Release();
}

}  // namespace

// Decides which effects exist and how much memory they need. BuildGraph follows the same flags
// when it constructs them, so an effect added there must be counted here too.
EffectMemoryPlan::EffectMemoryPlan(const DeviceSettings& settings) {
  const bool meters = (settings.flags & kDeviceLevelMeters) != 0;
  paramEq = (settings.flags & kDeviceMainParamEq) != 0;
  mainLimiter = (settings.flags & kDeviceMainLimiter) != 0;
  // Without a limiter both measuring points would see the same signal, so just the later meter is
  // made.
  meterBeforeLimiter = mainLimiter && meters;
  meterAfterLimiter = meters;
  groups = std::min<uint32_t>(settings.groupCount, kMaxGroupBuses);
  groupMeters = meters && groups != 0;
  const uint32_t meterBytes = Rounded(sizeof(CHxslFXLevelMeter));
  const uint32_t limiterBytes = Rounded(sizeof(CHxslFXSimpleLimiter));
  if (paramEq) used += Rounded(sizeof(CHxslFXParamEQ));
  if (meterBeforeLimiter) used += meterBytes;
  if (mainLimiter) used += limiterBytes;
  if (meterAfterLimiter) used += meterBytes;
  if (groups != 0) {
    // One limiter for each group, but a single detector shared by them all. Two groups with meters
    // take two limiters, two meters and one detector.
    used += groups * limiterBytes + Rounded(sizeof(CHxslFXLevelDetector));
    if (groupMeters) used += groups * meterBytes;
  }
}

// Fills deviceChannels rows of 8 source levels, so the array must hold 8 x deviceChannels floats.
// The smaller of the two channel counts picks the layout, and device channels beyond it stay
// silent: stereo on an 8-channel device leaves rows 2 to 7 at zero. Counts below 2 or above 8
// return false with the matrix zeroed.
bool BuildDownmixMatrix(uint32_t requestedChannels, uint32_t deviceChannels, uint32_t channelMask, float* levels) {
  const uint32_t d = deviceChannels;
  const uint32_t e = std::min(requestedChannels, deviceChannels);
  std::fill(levels, levels + static_cast<size_t>(kBusChannels) * d, 0.0f);
  // Rows are destinations: LFE into output 3 lands at 3 x 8 + 3 = 27.
  auto set = [&](uint32_t destination, uint32_t source, float level) { levels[destination * kBusChannels + source] = level; };
  switch (e) {
    case 2:
    case 3:
      set(0, FL, 1.0f), set(0, C, kFold), set(0, BL, kFold), set(0, SL, kFold);
      set(1, FR, 1.0f), set(1, C, kFold), set(1, BR, kFold), set(1, SR, kFold);
      // The third output carries low frequency just when the speaker mask says it is that channel;
      // otherwise its row stays zero. Plain stereo drops LFE.
      if (e == 3 && channelMask == kMaskFrontAndLfe) set(2, LFE, 1.0f);
      return true;
    // With no centre output, C is shared by both fronts at 0.707. Back and side channels add at
    // full level, and LFE is dropped.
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
      // On a device of 8 or more channels the surround pair goes to outputs 6 and 7, the side
      // positions of the 7.1 order; on 6 or 7 channels it goes to 4 and 5.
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

// Builds from the output backwards, because a bus needs its destination to exist before it can
// send to it. A failure returns at once and undoes nothing; what was made stays in the members,
// where ReleaseGraph can take it down. The effects live in effectMemory, so that memory must
// outlast the voices.
pf::HResult CHxslDeviceCore::BuildGraph(void* effectMemory) {
  engineCallback.event.reset();
  engineCallback.event.emplace(true, false);
  pf::HResult hr = pf::audio::CreateEngine(&engine, 0, pf::audio::kDefaultProcessor);
  if (hr < 0) {
    // Keeps ReleaseGraph from releasing an engine that was not created.
    engine = nullptr;
    return hr;
  }
  hr = engine->RegisterForCallbacks(&engineCallback);
  if (hr < 0) return hr;
  hr = engine->GetDeviceDetails(settings.deviceIndex, &deviceDetails);
  if (hr < 0) return hr;
  // The limit also keeps the matrix within the fold array below, which has room for kMaxChannels
  // rows.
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

  // The main bus's chain: equaliser, meter, limiter, meter, each when the
  // settings ask for it; absent effects read -1 and the next move up.
  const EffectMemoryPlan plan(settings);
  EffectArena arena(effectMemory);
  for (int32_t& index : effectIndices) index = -1;
  pf::audio::EffectDescriptor mainChain[4];
  uint32_t mainCount = 0;
  auto add = [&](pf::audio::IEffect* effect, int32_t slot) {
    // Records the effect's place in the chain, which later calls use to address it. With meters
    // and limiter but no equaliser, the places are 0 for the first meter, 1 for the limiter and 2
    // for the last meter.
    effectIndices[slot] = static_cast<int32_t>(mainCount);
    mainChain[mainCount++] = {effect, 1, kBusChannels};
  };
  if (plan.paramEq) add(arena.Make<CHxslFXParamEQ>(cpuFeatures), kEffectMainParamEq);
  if (plan.meterBeforeLimiter) add(arena.Make<CHxslFXLevelMeter>(cpuFeatures), kEffectMeterBeforeLimiter);
  if (plan.mainLimiter) add(arena.Make<CHxslFXSimpleLimiter>(&mainLimiterOutput, cpuFeatures), kEffectMainLimiter);
  if (plan.meterAfterLimiter) add(arena.Make<CHxslFXLevelMeter>(cpuFeatures), kEffectMeterAfterLimiter);
  if (mainCount != 0) {
    const pf::audio::EffectChain chain{mainCount, mainChain};
    hr = mainBus->SetEffectChain(&chain);
    // Comes before the result is checked, so the graph's references are dropped on success and
    // failure alike.
    ReleaseChain(mainChain, mainCount);
    if (hr < 0) return hr;
  }

  // The settings are stored even when the equaliser is absent, so the member holds defined values
  // either way.
  std::memcpy(paramEqBands, kDefaultEqBands, sizeof(paramEqBands));
  if (effectIndices[kEffectMainParamEq] >= 0) {
    EqSettings bands;
    std::memcpy(bands.bands, paramEqBands, sizeof(bands.bands));
    ParamEqParams block;
    if (!ConvertEqSettings(bands, &block)) return pf::E_FAIL;
    hr = mainBus->SetEffectParameters(static_cast<uint32_t>(effectIndices[kEffectMainParamEq]), &block, sizeof block,
                                      pf::audio::kCommitNow);
    if (hr < 0) return hr;
  }
  std::memcpy(mainLimiterBlock, kDefaultLimiterBlock, sizeof(mainLimiterBlock));
  if (effectIndices[kEffectMainLimiter] >= 0 && effectIndices[kEffectMainLimiter] < 4) {
    hr = mainBus->SetEffectParameters(static_cast<uint32_t>(effectIndices[kEffectMainLimiter]), mainLimiterBlock,
                                      sizeof(mainLimiterBlock), pf::audio::kCommitNow);
    if (hr < 0) return hr;
  }
  for (uint32_t i = 0; i < kMaxGroupBuses; ++i) {
    std::memcpy(groupBlocks[i], kDefaultLimiterBlock, sizeof(kDefaultLimiterBlock));
    // The first five values match the limiter's parameter block; the sixth lies outside it and
    // starts at 0.
    groupBlocks[i][5] = 0.0f;
    groupLimiterOutputs[i] = 1.0f;
  }

  if (settings.groupCount != 0) {
    const pf::audio::SendDescriptor toMain{0, mainBus};
    const pf::audio::VoiceSends mainSends{1, &toMain};
    // One pair of indices serves all group buses, since their chains are alike: meter 0 and
    // limiter 1, or limiter 0 alone. Without groups both keep the -1 set above.
    effectIndices[kEffectGroupMeter] = plan.groupMeters ? 0 : -1;
    effectIndices[kEffectGroupLimiter] = plan.groupMeters ? 1 : 0;
    // The bound matches the group count in the memory plan, so the arena makes no more group
    // effects than were counted.
    for (uint32_t i = 0; i < settings.groupCount && i < kMaxGroupBuses; ++i) {
      pf::audio::EffectDescriptor groupChain[2];
      uint32_t groupCount = 0;
      if (plan.groupMeters) groupChain[groupCount++] = {arena.Make<CHxslFXLevelMeter>(cpuFeatures), 1, kBusChannels};
      // The limiter keeps a pointer into this core's array and writes it on each pass, so the core
      // must outlive the bus.
      groupChain[groupCount++] = {arena.Make<CHxslFXSimpleLimiter>(&groupLimiterOutputs[i], cpuFeatures), 1,
                                  kBusChannels};
      const pf::audio::EffectChain chain{groupCount, groupChain};
      hr = engine->CreateSubmixVoice(&groupBuses[i], kBusChannels, kGraphRate, 0, kStageGroupBus, &mainSends, &chain);
      ReleaseChain(groupChain, groupCount);
      if (hr < 0) return hr;
    }
    // An explicit empty send list, unlike the null given for the main bus: the detector's signal
    // is measured and goes no further.
    const pf::audio::VoiceSends nowhere{0, nullptr};
    const pf::audio::EffectDescriptor detector{arena.Make<CHxslFXLevelDetector>(&detectorOutput, cpuFeatures), 1, 1};
    const pf::audio::EffectChain detectorChain{1, &detector};
    hr = engine->CreateSubmixVoice(&detectorBus, 1, kGraphRate, 0, kStageDetector, &nowhere, &detectorChain);
    ReleaseChain(&detector, 1);
    if (hr < 0) return hr;
    duckingBlock[0] = 0.0f;
    duckingBlock[1] = 0.0f;
  }

  // The reverb: a failure leaves the rest of the graph complete, but the
  // build still reports it.
  const pf::HResult reverbMade = CreateReverbVoices();
  // Runs whether or not the voices were made; the result returned is that of their creation.
  ApplyDefaultReverb();
  return reverbMade;
}

// Takes the graph down from the sources towards the output, so a voice goes before the one it
// sends to, and the engine goes after all voices. Null checks let it handle a partly built graph,
// and clearing each pointer makes a second call harmless.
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
    // The callback is withdrawn before the engine is released, and its event is destroyed last,
    // when no engine is left to signal it.
    engine->UnregisterForCallbacks(&engineCallback);
    engine->Release();
    engine = nullptr;
  }
  engineCallback.event.reset();
}

// ------------------------------------------------------------------ presets ---

int32_t SetMainLimiterPreset(CHxslDeviceCore* core) {
  if (core == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock guard(core->lock);
  if (!core->IsStarted()) return kHxslNotStarted;
  const int32_t index = core->effectIndices[kEffectMainLimiter];
  if (index < 0 || index > 3) return kHxslAbsent;
  // A peak at 0 dB is 1 dB over the threshold and is cut by 0.98 dB, a gain of 0.893. The 0.01 s
  // attack is shorter than the limiter's time step and acts within one pass; the release closes a
  // fifth of the gap each pass.
  static constexpr float kPreset[5] = {0.02f, -1.0f, 0.01f, 0.1f, 1.0f};
  std::memcpy(core->mainLimiterBlock, kPreset, sizeof(kPreset));
  const pf::HResult sent = core->mainBus->SetEffectParameters(static_cast<uint32_t>(index), core->mainLimiterBlock,
                                                              sizeof(core->mainLimiterBlock), pf::audio::kCommitNow);
  // Attempted even if sending the block failed; either failure makes the call report a platform
  // failure. The stored block keeps the preset in both cases.
  const pf::HResult enabled = core->mainBus->EnableEffect(static_cast<uint32_t>(index), pf::audio::kCommitNow);
  return sent < 0 || enabled < 0 ? kHxslPlatformFailure : kHxslOk;
}

int32_t SetGroupLimiterPreset(CHxslDeviceCore* core) {
  if (core == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock guard(core->lock);
  if (!core->IsStarted()) return kHxslNotStarted;
  if (core->groupBuses[0] == nullptr) return kHxslAbsent;
  static constexpr float kPreset[6] = {0.6666667f, -24.0f, 0.1f, 1.0f, 1.0f, 1.0f};
  // Only the stored block of group bus 0 changes; nothing is sent to the voice here. The sixth
  // value goes from the initial 0 to 1.
  std::memcpy(core->groupBlocks[0], kPreset, sizeof(kPreset));
  return kHxslOk;
}

int32_t SetDetectorPreset(CHxslDeviceCore* core) {
  if (core == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock guard(core->lock);
  if (!core->IsStarted()) return kHxslNotStarted;
  if (core->detectorBus == nullptr) return kHxslAbsent;
  static constexpr float kDucking[4] = {-12.0f, 0.1f, 0.0f, 0.0f};
  // Stored before the detector is updated, so these values stay even if the call below fails.
  std::memcpy(core->duckingBlock, kDucking, sizeof(kDucking));
  // -12 dB as a linear level.
  const LevelDetectorParams detector{0.2511886f, 0.1f};
  // Effect 0 is the detector, alone in its chain. The platform's own result is returned, not one
  // of the kHxsl codes used above.
  return core->detectorBus->SetEffectParameters(0, &detector, sizeof detector, pf::audio::kCommitNow);
}

}  // namespace hxsl
