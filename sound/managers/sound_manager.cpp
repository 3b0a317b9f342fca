#include "sound/managers/sound_manager.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/program_heap.h"
#include "sound/front_end/sound_device.h"
#include "sound/front_end/sound_in_memory_stream_player.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/sound_managers_services.h"
#include "sound/managers/voice_manager.h"

// Sections: the manager, the layer's life cycle, volumes, listener.

namespace {

// Created and released on the main thread around the frame-step loop,
// read by the stepping thread in between.
CSoundManager* g_manager = nullptr;
// Raised by any thread, taken by the frame update.
std::atomic<bool> g_volumeRequest{false};

constexpr int32_t kOptionVolumeMax = 15;
// The panner's inner radius and the factor of its centre point.
constexpr float kSoundPannerDistance = 250.0f;
constexpr float kSoundPannerFactor = 1.0f;
enum OptionVolumeChannel : int32_t { kBgmChannel = 0, kSeChannel = 1, kVoiceChannel = 2 };

float OptionVolume(int32_t channel) {
  const int32_t stored = GetSoundManagersServices().optionVolume(channel);
  return static_cast<float>(std::clamp(stored, 0, kOptionVolumeMax)) / static_cast<float>(kOptionVolumeMax);
}

}  // namespace

// ------------------------------------------------------------- the manager ---

hxsl::Listener DefaultSoundListener() {
  hxsl::Listener listener;
  listener.position = {0.0f, 0.0f, 0.0f, 1.0f};
  listener.velocity = {0.0f, 0.0f, 0.0f, 0.0f};
  listener.front = {0.0f, 0.0f, 1.0f, 0.0f};
  listener.top = {0.0f, 1.0f, 0.0f, 0.0f};
  listener.distanceScale = 0.01f;
  listener.rolloffFactor = 1.0f;
  listener.dopplerFactor = 1.0f;
  return listener;
}

CSoundManager::~CSoundManager() { Shutdown(); }

void CSoundManager::Init(hxgl::CSoundDevice* soundDevice) {
  device = soundDevice;
  hxsl::CHxslDeviceCore* core = device != nullptr ? device->GetCore() : nullptr;
  if (core != nullptr) {
    // The output chain's presets: the main limiter, group bus 0's limiter
    // and the speech detector's ducking, then the panner's distance. A
    // device built without one of them simply lacks it, so the answers
    // are not looked at.
    (void)hxsl::SetMainLimiterPreset(core);
    (void)hxsl::SetGroupLimiterPreset(core);
    (void)hxsl::SetDetectorPreset(core);
    (void)hxsl::SetPannerDistance(core, kSoundPannerDistance, kSoundPannerFactor);
  }
  voicePlayer = hxgl::CSoundInMemoryStreamPlayer::Create(device);
  listener = DefaultSoundListener();
  if (core != nullptr) hxsl::SetListener(core, &listener, hxsl::kListenerAll);
  arenaBlock = GetProgramHeap().heap.AllocObject(kSoundArenaBlockBytes);
  if (arenaBlock != nullptr) {
    InitHeapOverBlock(arenaBlock, kSoundArenaBlockBytes, &arenaAllocator);
    hxgl::ResetBinnedHeap(&arenaAllocator);
  }
}

void InitHeapOverBlock(void* block, uint32_t bytes, hxgl::CMemoryAllocator* heap) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(block);
  const uintptr_t start = (base + kSoundArenaStartOffset) & ~uintptr_t{15};
  const uint32_t size = static_cast<uint32_t>((base + bytes - start) & ~uintptr_t{15});
  hxgl::InitBinnedHeap(reinterpret_cast<void*>(start), hxgl::CMemoryAllocator::kAlignmentShift, heap, size,
                       hxgl::CMemoryAllocator::kBinShift, hxgl::CMemoryAllocator::kBinCount);
}

void CSoundManager::Shutdown() {
  if (arenaAllocator.IsSetUp()) arenaAllocator.Detach();
  if (arenaBlock != nullptr) GetProgramHeap().heap.Free(arenaBlock);
  arenaBlock = nullptr;
  if (voicePlayer != nullptr) voicePlayer->Release();
  voicePlayer = nullptr;
}

CSoundManager* GetSoundManager() { return g_manager; }

bool CreateSoundManager() {
  if (g_manager != nullptr) return true;
  hxgl::CSoundDevice* device = hxgl::GetCurrentSoundDevice();
  if (device == nullptr || device->GetAllocator() == nullptr) return false;
  // The manager's storage comes from the sound device, so it is freed
  // there too (ReleaseSoundManagers).
  void* block = device->GetAllocator()->AllocAligned(sizeof(CSoundManager), alignof(CSoundManager),
                                                     kGameWorkTag);
  if (block == nullptr) return false;
  g_manager = new (block) CSoundManager();
  g_manager->Init(device);
  return true;
}

void SetSoundManagerReady(CSoundManager* manager) {
  if (manager != nullptr) manager->ready = true;
}

hxgl::CSoundInMemoryStreamPlayer* GetVoicePlayer() { return g_manager != nullptr ? g_manager->voicePlayer : nullptr; }

hxgl::CMemoryAllocator* GetSoundArenaAllocator() {
  return g_manager != nullptr ? &g_manager->arenaAllocator : nullptr;
}

// --------------------------------------------------- the layer's life cycle ---

bool InitSoundManagers() {
  bool ok = CreateSoundManager();
  ok &= CreateBgmManager();
  ok &= CreateSeManager();
  ok &= CreateVoiceManager();
  return ok;
}

void LoadSoundManagersInitialData() {
  LoadBgmTable();
  if (CSEManager* se = GetSeManager()) se->LoadInitialBanks();
  if (CVoiceManager* voice = GetVoiceManager()) voice->LoadVoiceTables();
  SetSoundManagerReady(g_manager);
}

void UpdateSoundManagers() {
  if (g_manager == nullptr || !g_manager->ready) return;
  if (g_volumeRequest.exchange(false, std::memory_order_acq_rel)) ApplyVolumeSettings();
  UpdateBgmManager();
  if (CSEManager* se = GetSeManager()) se->Update();
  if (CVoiceManager* voice = GetVoiceManager()) voice->Update();
}

void ReleaseSoundManagers() {
  // The voice streams read the voice manager's files and buffers on their
  // own threads until they take a stop; releasing the player first stops
  // them and waits for those threads, so nothing reads what the voice
  // manager frees.
  if (g_manager != nullptr && g_manager->voicePlayer != nullptr) {
    g_manager->voicePlayer->Release();
    g_manager->voicePlayer = nullptr;
  }
  DestroyVoiceManager();
  DestroySeManager();
  DestroyBgmManager();
  if (g_manager == nullptr) return;
  CSoundManager* manager = g_manager;
  g_manager = nullptr;
  hxgl::IMemoryAllocator* allocator = manager->device != nullptr ? manager->device->GetAllocator() : nullptr;
  manager->~CSoundManager();
  if (allocator != nullptr) allocator->Free(manager);
}

// ----------------------------------------------------------------- volumes ---

float GetSeVolumeSetting() { return OptionVolume(kSeChannel); }
float GetBgmVolumeSetting() { return OptionVolume(kBgmChannel); }
float GetVoiceVolumeSetting() { return OptionVolume(kVoiceChannel); }

void ApplyVolumeSettings() {
  SetSeMasterVolume(GetSeVolumeSetting());
  SetBgmVolume(GetBgmVolumeSetting());
  SetVoiceVolume(GetVoiceVolumeSetting());
}

void RequestVolumeSettings() { g_volumeRequest.store(true, std::memory_order_release); }

// ---------------------------------------------------------------- listener ---

hxsl::Vec4 GetListenerPosition() {
  return g_manager != nullptr ? g_manager->listener.position : hxsl::Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

void SetListener(CSoundManager* manager, const hxsl::Vec4& position, const hxsl::Vec4& velocity,
                 const hxsl::Vec4& front, const hxsl::Vec4& top) {
  if (manager == nullptr) return;
  manager->listener.position = position;
  manager->listener.velocity = velocity;
  manager->listener.front = front;
  manager->listener.top = top;
  if (manager->device != nullptr && manager->device->GetCore() != nullptr) {
    hxsl::SetListener(manager->device->GetCore(), &manager->listener,
                      hxsl::kListenerPosition | hxsl::kListenerVelocity | hxsl::kListenerFront | hxsl::kListenerTop);
  }
}
