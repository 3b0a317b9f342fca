/*
 * Runs the device core's life cycle, its listener, its manager registry and the per-frame step.
 * Start has an audio thread build the graph and waits for the result; that thread then sleeps
 * until Stop wakes it to release what it built. Listener changes gather in the core under a dirty
 * mask, and ProcessFrame copies them to the panner before the managers do their later work. The
 * entry points that touch this shared state hold the core's lock. A core must be started before
 * managers can register, and stopping it drops their pointers without calling them.
 */
#include "sound/hxsl/hxsl_device_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "pf/com.h"
#include "pf/os/interlocked.h"
#include "pf/os/system.h"
#include "sound/hxsl/hxsl_se_manager.h"
#include "pf/os/wait.h"
#include "sound/hxsl/hxsl_memory_stream_manager.h"
#include "sound/hxsl/hxsl_stream_player.h"

namespace hxsl {

namespace {

constexpr uint32_t kAudioThreadStack = 0x10000;
constexpr float kSpeedOfSound = 343.5f;
constexpr float kFrontNarrow = 0.5235988f;  // 30 degrees, surround layouts
constexpr float kRearNarrow = 1.9198622f;   // 110 degrees
constexpr float kFrontWide = 0.7853982f;    // 45 degrees, stereo
constexpr float kRearWide = 2.3561945f;     // 135 degrees
// The smallest normal float, so an accepted scale is above zero and can be a divisor in
// ApplyListener.
constexpr float kMinDistanceScale = 1.1754944e-38f;
constexpr float kMinPanRadius = 1.1754900e-37f;
constexpr float kMaxFloat = 3.4028235e38f;

// What the audio thread is handed; it lives on the starter's stack until
// the ready event is set.
struct AudioThreadStart {
  void* effectMemory;
  CHxslDeviceCore* core;
  int32_t result;
};

// Builds and releases the graph on the same thread. A failed build skips the wait for quitEvent
// and goes straight to ReleaseGraph, so the starter can join the thread without setting that
// event.
uint32_t AudioThreadMain(void* arg) {
  AudioThreadStart* start = static_cast<AudioThreadStart*>(arg);
  CHxslDeviceCore* core = start->core;
  const pf::HResult com = pf::com::Initialize(true);
  const pf::HResult built = core->BuildGraph(start->effectMemory);
  // Must be stored before readyEvent is set, because Start reads it as soon as its wait ends.
  start->result = built;
  // From here the start record may be gone.
  core->readyEvent->Set();
  if (built >= 0) pf::os::WaitOne(&*core->quitEvent, pf::os::kInfinite);
  core->ReleaseGraph();
  if (com == pf::S_OK) pf::com::Uninitialize();
  return 0;
}

// One bit per instruction set, so a processor with MMX, SSE and SSE2 alone gives 1 + 4 + 8 = 13.
// Start tests the value 8 (SSE2).
uint32_t CollectCpuFeatures() {
  uint32_t bits = 0;
  if (pf::os::IsProcessorFeaturePresent(pf::os::kProcessorFeatureMmx)) bits |= 1;
  if (pf::os::IsProcessorFeaturePresent(pf::os::kProcessorFeature3dNow)) bits |= 2;
  if (pf::os::IsProcessorFeaturePresent(pf::os::kProcessorFeatureSse)) bits |= 4;
  if (pf::os::IsProcessorFeaturePresent(pf::os::kProcessorFeatureSse2)) bits |= 8;
  if (pf::os::IsProcessorFeaturePresent(pf::os::kProcessorFeatureSse3)) bits |= 16;
  return bits;
}

bool FiniteVector(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Takes the first empty slot and returns its index, or kHxslBusy when all are taken. Duplicates
// are not looked for: a manager registered twice fills two slots if there is room.
template <typename T, size_t N>
int32_t RegisterIn(T* (&slots)[N], T* manager) {
  for (size_t i = 0; i < N; ++i) {
    if (slots[i] == nullptr) {
      slots[i] = manager;
      return static_cast<int32_t>(i);
    }
  }
  return kHxslBusy;
}

template <typename T, size_t N>
int32_t UnregisterFrom(T* (&slots)[N], T* manager) {
  // Without this test a null manager would match an empty slot and be reported as removed.
  if (manager == nullptr) return kHxslBadArgument;
  // Clears the first match only, so a manager held in two slots needs two calls.
  for (size_t i = 0; i < N; ++i) {
    if (slots[i] == manager) {
      slots[i] = nullptr;
      return static_cast<int32_t>(i);
    }
  }
  return kHxslBadArgument;
}

}  // namespace

// ------------------------------------------------------- engine callback ---

void CHxslDeviceCore::CEngineCallback::OnProcessingPassStart() {}

// The count goes up before the pulse, so a thread woken by it already sees the new count.
void CHxslDeviceCore::CEngineCallback::OnProcessingPassEnd() {
  pf::os::InterlockedIncrement(&passCount);
  if (event) event->Pulse();
}

void CHxslDeviceCore::CEngineCallback::OnCriticalError(pf::HResult) { pf::os::Store(criticalError, 1); }

// ---------------------------------------------------------------- memory ---

uint32_t GetEffectMemorySize(const DeviceSettings& settings) { return EffectMemoryPlan(settings).Total(); }

// ------------------------------------------------------------ life cycle ---

CHxslDeviceCore::CHxslDeviceCore() {
  panner.Init();
  std::memset(groupBlocks, 0, sizeof(groupBlocks));
}

CHxslDeviceCore::~CHxslDeviceCore() = default;

// The lock is held while the audio thread builds the graph, so BuildGraph must not take it: the
// two threads would wait for each other. A non-null mastering voice is what marks the core as
// started.
int32_t CHxslDeviceCore::Start(const DeviceSettings& requested, void* effectMemory) {
  pf::os::CScopedLock guard(lock);
  if (masteringVoice != nullptr) return kHxslBusy;
  settings = requested;
  cpuFeatures = CollectCpuFeatures();
  if ((cpuFeatures & 8) == 0) return kHxslPlatformFailure;
  if ((settings.channelCount != 2 && settings.channelCount != 6 && settings.channelCount != 8) ||
      settings.groupCount > kMaxGroupBuses) {
    return kHxslBadArgument;
  }
  // The first argument selects manual reset. readyEvent needs it because both Start and Stop wait
  // on its single Set; with auto-reset, Start would use up the signal and Stop would hang.
  quitEvent.emplace(false, false);
  readyEvent.emplace(true, false);
  AudioThreadStart start{effectMemory, this, 0};
  audioThread = pf::os::CThread::Create(&AudioThreadMain, &start, kAudioThreadStack, false);
  if (audioThread == nullptr) return kHxslPlatformFailure;
  pf::os::WaitOne(&*readyEvent, pf::os::kInfinite);
  // The thread releases its partial graph and ends by itself after a failed build, so joining it
  // is enough here.
  if (start.result < 0) {
    audioThread->Wait(pf::os::kInfinite);
    audioThread->Release();
    audioThread = nullptr;
    return kHxslPlatformFailure;
  }
  // Replaces the panner's own defaults, which face the other way: a fresh core listens along -z
  // with y up. The values are copied at once, so no dirty bits remain; the matrix follows with the
  // next listener step of ProcessFrame.
  listener = ListenerState{};
  listener.front = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
  listener.top = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  ApplyListener();
  listener.dirtyMask = 0;
  listener.spare = 0.0f;
  // Both the request and the device must have more than two channels. Six channels requested on a
  // stereo device still get the 45 and 135 degree angles.
  if (settings.channelCount > 2 && deviceDetails.channels > 2) {
    panner.SetSpeakerAngles(kFrontNarrow, kRearNarrow);
  } else {
    panner.SetSpeakerAngles(kFrontWide, kRearWide);
  }
  pf::os::Store(operationSetCounter, 0u);
  return kHxslOk;
}

// Can be called again, or after a failed Start: without an audio thread it only clears pointers
// and events. The lock is held during the join, so ReleaseGraph must not take it.
int32_t CHxslDeviceCore::Stop() {
  pf::os::CScopedLock guard(lock);
  seManager = nullptr;
  for (CHxslStreamPlayer*& player : streamPlayers) player = nullptr;
  memoryStreamManager = nullptr;
  if (audioThread != nullptr) {
    pf::os::WaitOne(&*readyEvent, pf::os::kInfinite);
    quitEvent->Set();
    audioThread->Wait(pf::os::kInfinite);
    audioThread->Release();
    audioThread = nullptr;
  }
  // The thread uses both events, so they may go only after it has been joined.
  readyEvent.reset();
  quitEvent.reset();
  return kHxslOk;
}

// Copies values only. The listener matrix stays as it was until panner.UpdateListener runs, which
// ProcessFrame does right after this call.
void CHxslDeviceCore::ApplyListener() {
  panner.position = listener.position;
  panner.velocity = listener.velocity;
  panner.front = listener.front;
  panner.top = listener.top;
  panner.distanceScale = listener.distanceScale;
  // A scale of 2 gives 171.75. SetListener refuses zero, negative and NaN scales, which keeps this
  // division valid.
  panner.speedOfSound = kSpeedOfSound / listener.distanceScale;
  panner.rolloffFactor = listener.rolloffFactor;
  panner.dopplerFactor = listener.dopplerFactor;
}

void CHxslDeviceCore::GroupLimiterParameters(uint32_t group, float out[5]) const {
  const float* block = groupBlocks[group];
  // The sign bit is tested instead of "less than zero" because the detector output starts at -0.0,
  // which does not compare as negative. A measured 0.0 has the bit clear and lets word 0 through.
  out[0] = std::signbit(pf::os::Load(detectorOutput)) ? 1.0f : block[0];
  for (int i = 1; i < 5; ++i) out[i] = block[i];
}

// -------------------------------------------------------------- registry ---

int32_t CHxslDeviceCore::RegisterSeManager(CHxslSeManager* manager) {
  pf::os::CScopedLock guard(lock);
  if (manager == nullptr) return kHxslBadArgument;
  if (!IsStarted()) return kHxslNotStarted;
  // A one-element copy lets the single pointer go through the same helper as the stream player
  // array; the result is written back below.
  CHxslSeManager* slots[1] = {seManager};
  const int32_t slot = RegisterIn(slots, manager);
  seManager = slots[0];
  return slot;
}

int32_t CHxslDeviceCore::RegisterStreamManager(CHxslStreamPlayer* player) {
  pf::os::CScopedLock guard(lock);
  if (player == nullptr) return kHxslBadArgument;
  if (!IsStarted()) return kHxslNotStarted;
  // The slot matters to the caller: it selects the player's ProcessFrame flag, so slot 2 answers
  // to kFrameStreamPlayer0 << 2, which is bit 10.
  return RegisterIn(streamPlayers, player);
}

int32_t CHxslDeviceCore::RegisterMemoryStreamManager(CHxslMemoryStreamManager* manager) {
  pf::os::CScopedLock guard(lock);
  if (manager == nullptr) return kHxslBadArgument;
  if (!IsStarted()) return kHxslNotStarted;
  CHxslMemoryStreamManager* slots[1] = {memoryStreamManager};
  const int32_t slot = RegisterIn(slots, manager);
  memoryStreamManager = slots[0];
  return slot;
}

int32_t CHxslDeviceCore::UnregisterSeManager(CHxslSeManager* manager) {
  // There is no started check. After Stop the slot is null, so a late unregister returns
  // kHxslBadArgument and changes nothing.
  pf::os::CScopedLock guard(lock);
  CHxslSeManager* slots[1] = {seManager};
  const int32_t slot = UnregisterFrom(slots, manager);
  seManager = slots[0];
  return slot;
}

int32_t CHxslDeviceCore::UnregisterStreamManager(CHxslStreamPlayer* player) {
  pf::os::CScopedLock guard(lock);
  return UnregisterFrom(streamPlayers, player);
}

int32_t CHxslDeviceCore::UnregisterMemoryStreamManager(CHxslMemoryStreamManager* manager) {
  pf::os::CScopedLock guard(lock);
  CHxslMemoryStreamManager* slots[1] = {memoryStreamManager};
  const int32_t slot = UnregisterFrom(slots, manager);
  memoryStreamManager = slots[0];
  return slot;
}

// ---------------------------------------------------------- entry points ---

int32_t CreateDeviceCore(const DeviceSettings* settings, void* memory, uint32_t size, CHxslDeviceCore** core) {
  if (core == nullptr) return kHxslBadArgument;
  *core = nullptr;
  if (settings == nullptr || memory == nullptr) return kHxslBadArgument;
  if (reinterpret_cast<uintptr_t>(memory) % alignof(CHxslDeviceCore) != 0) return kHxslBadArgument;
  // Added in 64 bits so that a large effect size cannot wrap round and pass the size check.
  const uint64_t needed = sizeof(CHxslDeviceCore) + static_cast<uint64_t>(GetEffectMemorySize(*settings));
  if (size < needed) return kHxslBadArgument;
  CHxslDeviceCore* made = new (memory) CHxslDeviceCore();
  const int32_t result = made->Start(*settings, static_cast<uint8_t*>(memory) + sizeof(CHxslDeviceCore));
  if (result != kHxslOk) {
    // Stop clears what a failed Start left behind. The destructor is called by hand because the
    // object sits in the caller's memory, which is not freed here.
    made->Stop();
    made->~CHxslDeviceCore();
    return result;
  }
  *core = made;
  return kHxslOk;
}

// The caller keeps the memory block and may reuse it only after this returns. Stop comes first
// because it joins the audio thread, which works on this object. No other thread may still be
// using the core, since its lock is destroyed too.
void DestroyDeviceCore(CHxslDeviceCore* core) {
  if (core == nullptr) return;
  core->Stop();
  core->reverb = CHxslDeviceCore::ReverbRecord{};
  core->engineCallback.event.reset();
  core->~CHxslDeviceCore();
}

int32_t ProcessFrame(CHxslDeviceCore* core, uint32_t flags) {
  if (core == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock guard(core->lock);
  if (!core->IsStarted()) return kHxslNotStarted;
  if (flags == 0) flags = 0xFFFFFFFFu;
  if ((flags & kFrameSoundEffects) != 0 && core->seManager != nullptr) core->seManager->PushCommands();
  // Chosen once, so both memory stream steps of a frame agree. The manager's lock is taken inside
  // the core's lock; code that holds the manager's lock must therefore not wait for the core's. It
  // is released between the two steps.
  CHxslMemoryStreamManager* memoryStreams =
      (flags & kFrameMemoryStreams) != 0 ? core->memoryStreamManager : nullptr;
  if (memoryStreams != nullptr) {
    pf::os::CScopedLock hold(memoryStreams->lock);
    memoryStreams->FlushEntries();
  }
  if ((flags & kFrameListener) != 0) {
    // Without kFrameListener the changes stay pending in the dirty mask for a later frame. The
    // matrix is rebuilt even when nothing changed.
    if (core->listener.dirtyMask != 0) {
      core->ApplyListener();
      core->listener.dirtyMask = 0;
    }
    core->panner.UpdateListener();
  }
  // Runs after the listener step, so it works with this frame's listener, unlike PushCommands
  // above.
  if ((flags & kFrameSoundEffects) != 0 && core->seManager != nullptr) core->seManager->UpdateAndCollect();
  // The stream players hand their command blocks to their channels.
  for (int32_t i = 0; i < kMaxStreamPlayers; ++i) {
    if ((flags & (kFrameStreamPlayer0 << i)) != 0 && core->streamPlayers[i] != nullptr) {
      core->streamPlayers[i]->PostCommands();
    }
  }
  if (memoryStreams != nullptr) {
    pf::os::CScopedLock hold(memoryStreams->lock);
    memoryStreams->PostAll();
    memoryStreams->CollectFinished();
  }
  // The group limiters follow the detector whatever the flags.
  for (uint32_t i = 0; i < core->settings.groupCount && i < kMaxGroupBuses; ++i) {
    pf::audio::CVoice* bus = core->groupBuses[i];
    const int32_t index = core->effectIndices[kEffectGroupLimiter];
    // An absent limiter has index -1, which the cast below would turn into a huge effect index.
    if (bus == nullptr || index < 0) continue;
    float parameters[5];
    core->GroupLimiterParameters(i, parameters);
    bus->SetEffectParameters(static_cast<uint32_t>(index), parameters, sizeof(parameters), pf::audio::kCommitNow);
  }
  return kHxslOk;
}

// Unknown bits are dropped first, and an empty mask succeeds even with null pointers. Only the
// fields named in the mask are checked and copied, and every check comes before the first write,
// so a refused call leaves the listener untouched.
int32_t SetListener(CHxslDeviceCore* core, const Listener* listener, uint32_t mask) {
  mask &= kListenerAll;
  if (mask == 0) return kHxslOk;
  if (core == nullptr || listener == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock guard(core->lock);
  if (!core->IsStarted()) return kHxslNotStarted;
  if (((mask & kListenerPosition) != 0 && !FiniteVector(listener->position)) ||
      ((mask & kListenerVelocity) != 0 && !FiniteVector(listener->velocity)) ||
      ((mask & kListenerFront) != 0 && !FiniteVector(listener->front)) ||
      ((mask & kListenerTop) != 0 && !FiniteVector(listener->top))) {
    return kHxslBadArgument;
  }
  // The range is written as a negated "inside" test because comparisons with NaN are false: a NaN
  // scale fails the inner test and is refused. The two factors below use the same form.
  if ((mask & kListenerDistanceScale) != 0 &&
      !(listener->distanceScale >= kMinDistanceScale && listener->distanceScale <= kMaxFloat)) {
    return kHxslBadArgument;
  }
  if ((mask & kListenerRolloff) != 0 && !(listener->rolloffFactor >= 0.0f && listener->rolloffFactor <= 10.0f)) {
    return kHxslBadArgument;
  }
  if ((mask & kListenerDoppler) != 0 && !(listener->dopplerFactor >= 0.0f && listener->dopplerFactor <= 10.0f)) {
    return kHxslBadArgument;
  }
  CHxslDeviceCore::ListenerState& state = core->listener;
  if ((mask & kListenerPosition) != 0) state.position = listener->position;
  if ((mask & kListenerVelocity) != 0) state.velocity = listener->velocity;
  if ((mask & kListenerFront) != 0) state.front = listener->front;
  if ((mask & kListenerTop) != 0) state.top = listener->top;
  if ((mask & kListenerDistanceScale) != 0) state.distanceScale = listener->distanceScale;
  if ((mask & kListenerRolloff) != 0) state.rolloffFactor = listener->rolloffFactor;
  if ((mask & kListenerDoppler) != 0) state.dopplerFactor = listener->dopplerFactor;
  // Bits add up over several calls until ProcessFrame applies them together.
  state.dirtyMask |= mask;
  return kHxslOk;
}

int32_t SetPannerDistance(CHxslDeviceCore* core, float radius, float factor) {
  if (core == nullptr) return kHxslBadArgument;
  // Any negative radius passes, while 0, NaN and positive infinity are refused. So -1 is accepted,
  // and 0 is not.
  const bool radiusOk = radius < 0.0f || (radius >= kMinPanRadius && radius <= kMaxFloat);
  if (!radiusOk || !(factor >= -1.0f && factor <= 1.0f)) return kHxslBadArgument;
  pf::os::CScopedLock guard(core->lock);
  if (!core->IsStarted()) return kHxslNotStarted;
  // Goes straight to the panner, without the dirty mask that listener changes wait behind.
  core->panner.SetPanDistance(radius, factor);
  return kHxslOk;
}

pf::audio::CEngine* GetEngine(CHxslDeviceCore* core) {
  if (core == nullptr) return nullptr;
  pf::os::CScopedLock guard(core->lock);
  if (core->engine == nullptr) return nullptr;
  // The reference is added under the lock, which Stop holds while the graph is released, so the
  // engine cannot go away between the test and this call. The caller must release the reference.
  core->engine->AddRef();
  return core->engine;
}

bool DestroyEngineVoice(pf::audio::CEngine* engine, pf::audio::CVoice* voice) {
  if (voice == nullptr) return true;
  voice->DestroyVoice();
  if (engine == nullptr) return true;
  // The outcome is read from the engine's list of live voices. The pointer is only compared, never
  // followed, because the voice may already be gone.
  const std::vector<pf::audio::CVoice*> live = engine->Voices();
  return std::find(live.begin(), live.end(), voice) == live.end();
}

// Loops past the two reserved values when the counter wraps, so 0xFFFFFFFE is followed by 1. The
// interlocked increment lets callers skip the core's lock.
uint32_t NextOperationSet(CHxslDeviceCore* core) {
  for (;;) {
    const uint32_t set = static_cast<uint32_t>(
        pf::os::InterlockedIncrement(&core->operationSetCounter));
    if (set != 0 && set != 0xFFFFFFFFu) return set;
  }
}

}  // namespace hxsl
