#pragma once
// The sound library's root: the device core (CHxslDeviceCore).
//
// The core owns the audio engine and the fixed mixing graph, an audio
// thread on which every object of the graph is made and released, the
// library lock under which the entry points and the per-frame step run,
// the listener for 3D sound and the registry of the managers that play
// sounds. The library never allocates: the caller hands it a block of at
// least sizeof(CHxslDeviceCore) + GetEffectMemorySize(settings) bytes.
//
// The graph holds the mastering voice, the main bus with its down-mix
// matrix and its chain of the library's effect processors (equaliser,
// meters, limiter, as the settings ask), the group buses with their
// limiters (and meters) and the detector bus with its level detector; the
// processors are built in the effect memory that follows the core; and
// the two reverb voices (A into the main bus, B into group bus 0 when it
// exists), each a stereo submix running the platform's reverb out to 5.1
// (hxsl_reverb.h). Of the managers that register with the core, the sound-effect manager is built (its two steps
// run in ProcessFrame); the stream players and the in-memory streams join
// ProcessFrame with their own steps.
//
// Results: 0 success, -1 not started, -2 already started or no free slot,
// -3 the graph part asked for is absent, -4 a platform call or resource
// failed, -5 a bad argument.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "pf/audio.h"
#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "sound/hxsl/hxsl_3d_panner.h"

namespace hxsl {

inline constexpr int32_t kHxslOk = 0;
inline constexpr int32_t kHxslNotStarted = -1;
inline constexpr int32_t kHxslBusy = -2;
inline constexpr int32_t kHxslAbsent = -3;
inline constexpr int32_t kHxslPlatformFailure = -4;
inline constexpr int32_t kHxslBadArgument = -5;

// Settings flags.
inline constexpr uint32_t kDeviceMainLimiter = 1u << 19;
inline constexpr uint32_t kDeviceMainParamEq = 1u << 20;
inline constexpr uint32_t kDeviceLevelMeters = 1u << 21;
inline constexpr uint32_t kMaxGroupBuses = 4;

struct DeviceSettings {
  uint32_t flags = 0;
  uint32_t deviceIndex = 0;   // 0 = the default output device
  uint32_t channelCount = 2;  // requested layout: 2, 6 or 8
  uint32_t reserved = 0;
  uint8_t groupCount = 0;     // group buses, 0..4
};
static_assert(sizeof(DeviceSettings) == 20);
static_assert(offsetof(DeviceSettings, groupCount) == 16);

// The listener as callers hand it over: four vectors (x, y, z used) and
// three factors.
struct Listener {
  Vec4 position;
  Vec4 velocity;
  Vec4 front;
  Vec4 top;
  float distanceScale = 1.0f;
  float rolloffFactor = 1.0f;
  float dopplerFactor = 1.0f;
};

// SetListener mask bits.
inline constexpr uint32_t kListenerPosition = 0x01;
inline constexpr uint32_t kListenerVelocity = 0x02;
inline constexpr uint32_t kListenerFront = 0x04;
inline constexpr uint32_t kListenerTop = 0x08;
inline constexpr uint32_t kListenerDistanceScale = 0x10;
inline constexpr uint32_t kListenerRolloff = 0x20;
inline constexpr uint32_t kListenerDoppler = 0x40;
inline constexpr uint32_t kListenerAll = 0x7F;

// ProcessFrame flag bits (0 means all).
inline constexpr uint32_t kFrameSoundEffects = 1u << 0;
inline constexpr uint32_t kFrameStreamPlayer0 = 1u << 8;
inline constexpr uint32_t kFrameMemoryStreams = 1u << 16;
inline constexpr uint32_t kFrameListener = 1u << 24;

// The managers that register with a core (built with their own parts).
class CHxslSeManager;
class CHxslStreamPlayer;
struct OutputRoute;
class CHxslMemoryStreamManager;

inline constexpr int32_t kMaxStreamPlayers = 4;

// Effect indices kept by the core (-1 = absent).
enum EffectIndexSlot : int32_t {
  kEffectMainParamEq = 0,
  kEffectMeterBeforeLimiter = 1,
  kEffectMainLimiter = 2,
  kEffectMeterAfterLimiter = 3,
  kEffectGroupMeter = 4,
  kEffectGroupLimiter = 5,
};

class CHxslDeviceCore {
 public:
  // Counts passes and wakes the threads that wait for the engine to run
  // once more. Called on the engine's processing thread.
  class CEngineCallback : public pf::audio::IEngineCallback {
   public:
    void OnProcessingPassStart() override;
    void OnProcessingPassEnd() override;
    void OnCriticalError(pf::HResult error) override;

    std::optional<pf::os::CEvent> event;  // manual-reset; made with the graph
    int32_t passCount = 0;                // interlocked
    int32_t criticalError = 0;
  };

  CHxslDeviceCore();
  ~CHxslDeviceCore();
  CHxslDeviceCore(const CHxslDeviceCore&) = delete;
  CHxslDeviceCore& operator=(const CHxslDeviceCore&) = delete;

  int32_t Start(const DeviceSettings& settings, void* effectMemory);
  int32_t Stop();
  bool IsStarted() const { return masteringVoice != nullptr; }

  // Copies the listener into the panner (speed of sound 343.5 over the
  // distance scale).
  void ApplyListener();
  // Builds the graph on the audio thread; returns the first failing result.
  pf::HResult BuildGraph(void* effectMemory);
  void ReleaseGraph();
  // Reverb voice A (send: the main bus) and, when group bus 0 exists, B
  // (send: group bus 0), switched on at channel level 1.0; on a failure
  // neither is kept and the reverb is off.
  pf::HResult CreateReverbVoices();
  pf::HResult CreateReverbVoice(pf::audio::CVoice* send, pf::audio::CVoice** voice);
  // The six channel volumes of each reverb voice: the record's channel
  // level while the reverb is on, else 0, in the given operation set.
  pf::HResult ApplyReverbLevel(uint32_t operationSet);
  // The default settings stored, converted and set on the reverb voices;
  // level 1.0, channel level 0.8 applied.
  pf::HResult ApplyDefaultReverb();

  // The five floats ProcessFrame sends to group bus i's limiter: the first
  // is 1.0 until the detector has measured anything (its output's sign bit
  // set), else word 0 of the group's block; then words 1 to 4.
  void GroupLimiterParameters(uint32_t group, float out[5]) const;

  // The sends of a route kind (see hxsl_output_route.h): 2 main bus,
  // reverb A and the detector (3 sends with the detector, else 2); 3 group
  // bus 0 and reverb B; 4-6 group bus 1-3 alone; any other kind, or a kind
  // whose bus is absent, the main bus and reverb A. Returns the count.
  uint32_t GetOutputRoute(uint32_t kind, OutputRoute* route) const;

  // Registry; each returns the slot index, -2 without a free slot, -5 for
  // null, -1 when not started. Unregister returns the slot that held the
  // manager, or -5.
  int32_t RegisterSeManager(CHxslSeManager* manager);
  int32_t RegisterStreamManager(CHxslStreamPlayer* player);
  int32_t RegisterMemoryStreamManager(CHxslMemoryStreamManager* manager);
  int32_t UnregisterSeManager(CHxslSeManager* manager);
  int32_t UnregisterStreamManager(CHxslStreamPlayer* player);
  int32_t UnregisterMemoryStreamManager(CHxslMemoryStreamManager* manager);

  // Fields, in the library's order.
  int32_t effectIndices[6] = {-1, -1, -1, -1, -1, -1};
  CHxsl3DPanner panner;
  pf::os::CCriticalSection lock;
  DeviceSettings settings;
  struct ListenerState {
    Vec4 position;
    Vec4 velocity;
    Vec4 front;
    Vec4 top;
    float distanceScale = 1.0f;
    float rolloffFactor = 1.0f;
    float dopplerFactor = 1.0f;
    uint32_t dirtyMask = 0;
    float spare = 0.0f;
  } listener;
  uint32_t cpuFeatures = 0;  // 1 MMX, 2 3DNow!, 4 SSE, 8 SSE2, 16 SSE3
  pf::audio::CEngine* engine = nullptr;
  pf::os::CThread* audioThread = nullptr;
  std::optional<pf::os::CEvent> quitEvent;   // auto-reset
  std::optional<pf::os::CEvent> readyEvent;  // manual-reset
  pf::audio::CVoice* masteringVoice = nullptr;
  pf::audio::CVoice* mainBus = nullptr;
  pf::audio::CVoice* detectorBus = nullptr;
  pf::audio::CVoice* groupBuses[kMaxGroupBuses] = {};
  CEngineCallback engineCallback;
  struct ReverbRecord {
    pf::audio::CVoice* voiceA = nullptr;
    pf::audio::CVoice* voiceB = nullptr;
    int32_t on = 0;
    float channelLevel = 0.0f;
  } reverb;
  float mainBusVolume = 1.0f;
  float reverbSettings[11] = {};
  float reverbLevel = 1.0f;
  pf::audio::DeviceDetails deviceDetails;
  pf::audio::VoiceDetails masteringDetails;
  uint32_t zeroWords[8] = {};
  float paramEqBands[4][3] = {};
  float mainLimiterBlock[5] = {};
  float mainLimiterOutput = 0.0f;
  float duckingBlock[4] = {};
  float groupBlocks[kMaxGroupBuses][6] = {};
  float detectorOutput = -0.0f;
  float groupLimiterOutputs[kMaxGroupBuses] = {1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t operationSetCounter = 0;
  CHxslSeManager* seManager = nullptr;
  CHxslStreamPlayer* streamPlayers[kMaxStreamPlayers] = {};
  CHxslMemoryStreamManager* memoryStreamManager = nullptr;
};

// Where the graph's effect processors sit in the effect memory, by the
// settings: the main bus's equaliser (bit 20), meter before the limiter
// (bits 19 and 21), limiter (bit 19), meter after (bit 21); per group bus
// (at most 4) a meter (bit 21) and a limiter; the detector (with groups).
// Each object starts on a 16-byte boundary; `Total` adds 16 bytes so the
// memory may start anywhere.
struct EffectMemoryPlan {
  explicit EffectMemoryPlan(const DeviceSettings& settings);
  uint32_t Total() const { return used == 0 ? 0 : used + 16; }

  bool paramEq = false;
  bool meterBeforeLimiter = false;
  bool mainLimiter = false;
  bool meterAfterLimiter = false;
  uint32_t groups = 0;
  bool groupMeters = false;
  uint32_t used = 0;  // bytes of the objects, each rounded to 16
};

// The bytes of effect processors the settings ask for.
uint32_t GetEffectMemorySize(const DeviceSettings& settings);

// The main limiter's preset (0.02, -1 dB, 0.01 s, 0.1 s, 1.0), sent and
// the limiter enabled: 0, -1, -3 without a main limiter, -4 when either
// call failed.
int32_t SetMainLimiterPreset(CHxslDeviceCore* core);
// Group 0's block becomes (0.6666667, -24 dB, 0.1 s, 1 s, 1.0, 1.0); it
// reaches the limiter with the next ProcessFrame. 0, -1, -3 without group
// bus 0.
int32_t SetGroupLimiterPreset(CHxslDeviceCore* core);
// The ducking block becomes (-12, 0.1, 0, 0) and the detector gets its
// threshold 10^(-0.6) and hold 0.1: the engine's result, -1, -3 without a
// detector bus.
int32_t SetDetectorPreset(CHxslDeviceCore* core);

int32_t CreateDeviceCore(const DeviceSettings* settings, void* memory, uint32_t size, CHxslDeviceCore** core);
void DestroyDeviceCore(CHxslDeviceCore* core);
int32_t ProcessFrame(CHxslDeviceCore* core, uint32_t flags);
int32_t SetListener(CHxslDeviceCore* core, const Listener* listener, uint32_t mask);
int32_t SetPannerDistance(CHxslDeviceCore* core, float radius, float factor);
// The engine with one more reference, or null.
pf::audio::CEngine* GetEngine(CHxslDeviceCore* core);
// Destroys `voice` (null: nothing to do) and says whether it is gone. The
// audio layer refuses from its pass thread and while another voice sends to
// the voice; the voice then lives on with its chain, so the memory its
// effects were built in is still in use. Without an engine to ask, the
// voice is taken as gone.
bool DestroyEngineVoice(pf::audio::CEngine* engine, pf::audio::CVoice* voice);

// The main bus's fold-down to the device: 8 sources to `deviceChannels`
// destinations, chosen by e = min(requested, device) channels. `levels`
// holds 8 x deviceChannels floats ([destination * 8 + source]). False for
// an e the graph cannot fold to.
bool BuildDownmixMatrix(uint32_t requestedChannels, uint32_t deviceChannels, uint32_t channelMask, float* levels);

// The next operation set: skips 0 and 0xFFFFFFFF.
uint32_t NextOperationSet(CHxslDeviceCore* core);

}  // namespace hxsl
