#pragma once
// CSoundManager: the root of the game's sound layer. It holds the 3D
// listener handed to the sound library, the in-memory stream player of the
// two voice channels and the sound arena the voice tables live in; the
// layer's start-up creates it before the music, sound-effect and voice
// managers, the first loading marks it ready, and from then on the frame
// step updates the managers once per step. The option volumes of the
// settings block become the managers' volumes here.
//
// Sections: the manager, the layer's life cycle, volumes, listener.
//
// Every free function tests the instance first and does nothing (or gives
// the neutral answer) without it. The managers are created before the
// additional-content registry's worker starts, which then loads the newest
// sound bank and the voice packs (under their own guards); everything else
// runs on the thread that steps the frame, so nothing here takes a lock.

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"
#include "sound/hxsl/hxsl_device_core.h"

namespace hxgl {
class CSoundDevice;
class CSoundInMemoryStreamPlayer;
}  // namespace hxgl

// The sound arena: one program-heap block; the arena starts 79 bytes in,
// rounded down to 16, and runs to the block's end rounded down to 16.
inline constexpr uint32_t kSoundArenaBlockBytes = 302112;
inline constexpr uint32_t kSoundArenaStartOffset = 79;

// Sets `heap` up as a binned heap over `block` of `bytes` bytes laid out as
// the sound arena (the sound-effect manager's bank storage too).
void InitHeapOverBlock(void* block, uint32_t bytes, hxgl::CMemoryAllocator* heap);

// ------------------------------------------------------------- the manager ---
class CSoundManager {
 public:
  CSoundManager() = default;
  virtual ~CSoundManager();
  CSoundManager(const CSoundManager&) = delete;
  CSoundManager& operator=(const CSoundManager&) = delete;

  // On `device` (may be null: then no preset, no voice player and no
  // listener reaches a library): the library's main limiter, group limiter
  // and detector presets and the panner distance 250 (factor 1), the voice
  // stream player, the default listener handed over whole, the sound arena
  // set up and emptied.
  void Init(hxgl::CSoundDevice* device);
  // Empties the arena's bookkeeping, returns its block to the program heap
  // and drops the voice player.
  void Shutdown();

  hxgl::CSoundInMemoryStreamPlayer* voicePlayer = nullptr;
  hxsl::Listener listener;
  bool ready = false;
  hxgl::CMemoryAllocator arenaAllocator;
  void* arenaBlock = nullptr;
  // The device the listener goes to (none: kept here only).
  hxgl::CSoundDevice* device = nullptr;
};

// The listener's defaults: at the origin, facing +z with +y up, distance
// scale 0.01, roll-off and Doppler 1.
hxsl::Listener DefaultSoundListener();

// The instance, or null.
CSoundManager* GetSoundManager();
// Makes the instance on the current sound device's allocator and runs
// Init; false (no instance) without a device or when the allocation fails.
bool CreateSoundManager();
void SetSoundManagerReady(CSoundManager* manager);
hxgl::CSoundInMemoryStreamPlayer* GetVoicePlayer();
// The arena's allocator; null without an instance.
hxgl::CMemoryAllocator* GetSoundArenaAllocator();

// --------------------------------------------------- the layer's life cycle ---
// In this order: the sound manager, the music manager, the sound-effect
// manager, the voice manager, each only when absent. A manager that
// cannot be made is simply absent. True when all four exist.
bool InitSoundManagers();
// The first loading of each manager that exists (the sound-bank table, the
// voice tables), then the sound manager is marked ready.
void LoadSoundManagersInitialData();
// Once per frame step, on the stepping thread: when the sound manager
// exists and is ready, the music, sound-effect and voice managers' updates
// in that order, each when its manager exists.
void UpdateSoundManagers();
// Voice, sound-effect, music, sound manager, in that order, each shut down
// and deleted when it exists, its instance null right after.
void ReleaseSoundManagers();

// ----------------------------------------------------------------- volumes ---
// The option volumes of the settings block ("SeVolume", "BgmVolume",
// "VoiceVolume", 0..15) as 0.0..1.0: clamped to 0..15, divided by 15.
float GetSeVolumeSetting();
float GetBgmVolumeSetting();
float GetVoiceVolumeSetting();
// The three option volumes into the managers that exist: the sound-effect
// manager's (and its library manager's master volume), the music
// manager's, the voice manager's.
void ApplyVolumeSettings();
// Asks for ApplyVolumeSettings at the next frame update: for threads other
// than the stepping one (the save thread's system-data load), which must
// not change the managers under the stepping thread's feet. Before the
// first loading the request waits for it.
void RequestVolumeSettings();

// ---------------------------------------------------------------- listener ---
// The listener position; (0, 0, 0, 1) without a sound manager.
hxsl::Vec4 GetListenerPosition();
// Copies the four vectors into the listener and hands them to the library
// (the three factors keep their values).
void SetListener(CSoundManager* manager, const hxsl::Vec4& position, const hxsl::Vec4& velocity,
                 const hxsl::Vec4& front, const hxsl::Vec4& top);
