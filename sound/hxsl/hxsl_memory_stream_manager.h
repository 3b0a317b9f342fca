#pragma once
// The in-memory stream player manager (CHxslMemoryStreamManager): short
// streams whose whole file is in memory (voice clips of a loaded streamset)
// on up to four stream players, one entry per player. A play picks a player
// from a caller's mask, stealing the entry in use longest when all are
// busy, and returns a handle; later calls address players by mask (0 = all).
//
// The manager is built in one caller block: the manager, then the players,
// then their stream buffers, then the entries. Entry points take the
// manager lock; the two per-frame steps run under the library lock and the
// manager lock (ProcessFrame bit 16).
//
// Results: 0, or -5 for a range or pointer error (nothing changed).

#include <cstdint>

#include "pf/os/sync.h"
#include "sound/hxsl/hxsl_3d_panner.h"
#include "sound/hxsl/hxsl_se_voice.h"
#include "sound/hxsl/hxsl_stream_player.h"
#include "sound/hxsl/hxsl_se_list.h"

namespace hxsl {

class CHxslDeviceCore;

inline constexpr uint32_t kMaxMemoryStreamPlayers = 4;
inline constexpr uint32_t kDefaultMemoryStreamBuffer = 0x20000;

struct MemoryStreamSettings {
  uint32_t playerCount = 1;  // 1..4
  uint32_t bufferSize = 0;   // per player; 0 = 0x20000
  uint8_t defaultRoute = 0;
};

struct MemStreamPlayRequest {
  uint32_t flags = 0;  // bits 14, 15: start mode (mode 2 a float position)
  float volume = 1.0f;
  float pitch = 0.0f;
  uint32_t startPosition = 0;
  uint32_t fadeInTime = 0;
  float sendLevel = 0.0f;
  uint32_t cutoff = 0;
  uint8_t routeKind = 0;
  float pan = 0.0f;
};

struct MemStreamPlayRequest3D {
  uint32_t flags = 0;
  float volume = 1.0f;
  float pitch = 0.0f;
  uint32_t startPosition = 0;
  uint32_t fadeInTime = 0;
  float sendLevel = 0.0f;
  uint32_t cutoff = 0;
  uint8_t routeKind = 0;
  Vec4 position;
  Vec4 velocity;
  float minDistance = 1.0f;
  float maxDistance = 1.0f;
};

// Pending command bits of an entry.
inline constexpr uint32_t kEntryPlay = 0x1;
inline constexpr uint32_t kEntryPlay3D = 0x2;
inline constexpr uint32_t kEntryStop = 0x4;
inline constexpr uint32_t kEntryVolume = 0x8;
inline constexpr uint32_t kEntryPitch = 0x10;
inline constexpr uint32_t kEntryPan = 0x20;
inline constexpr uint32_t kEntry3DUpdate = 0x40;
inline constexpr uint32_t kEntrySendLevel = 0x80;
inline constexpr uint32_t kEntryPause = 0x200;
inline constexpr uint32_t kEntryFilters = 0x400;

struct MemoryStreamEntry {
  MemoryStreamEntry* prev = nullptr;
  MemoryStreamEntry* next = nullptr;
  uint32_t index = 0;
  uint32_t handle = 0;
  uint32_t state = 0;
  uint32_t pending = 0;
  CHxslStrFile* file = nullptr;
  uint32_t playArgument = 0;
  StreamPlayRequest request;
  uint32_t cutoff = 0;
  uint32_t stopFadeTime = 0;
  float volume = 1.0f;
  uint32_t volumeFadeTime = 0;
  float pan = 0.0f;
  PannerEmitter emitter;
  uint32_t changeBits = 0;
  bool pause = false;
  uint32_t pauseFadeTime = 0;
  StreamFilterRecord filters[2];
  bool inUse = false;
  bool is3D = false;
};

// The record of StreamGetInfo.
struct MemoryStreamInfo {
  uint32_t state = 0;
  float volume = 0.0f;
  float pitch = 0.0f;
  float positionSeconds = 0.0f;
  uint32_t samplesLow = 0;
  uint32_t samplesHigh = 0;
  uint32_t voicePosition = 0;
  float fillRatio = 0.0f;
};

class CHxslMemoryStreamManager {
 public:
  CHxslMemoryStreamManager() = default;
  CHxslMemoryStreamManager(const CHxslMemoryStreamManager&) = delete;
  CHxslMemoryStreamManager& operator=(const CHxslMemoryStreamManager&) = delete;

  int32_t Init(const MemoryStreamSettings& settings, uint8_t* rest);
  void Shutdown();
  MemoryStreamEntry* AcquireEntry(CHxslStrFile* file, uint32_t mask);
  // ProcessFrame's two steps (library lock held).
  int32_t FlushEntries();
  void PostAll();
  void CollectFinished();

  CHxslDeviceCore* core = nullptr;
  SeFadeRamp master;
  CHxslStreamPlayer* players = nullptr;
  uint32_t playerCount = 0;
  pf::os::CCriticalSection lock;
  int32_t registryIndex = -1;
  // The entries in use, oldest play first.
  impl::IntrusiveList<MemoryStreamEntry> inUseList;
  MemoryStreamEntry* entries = nullptr;
  uint32_t count = 0;

 private:
  void Unlink(MemoryStreamEntry* entry);
  void Append(MemoryStreamEntry* entry);
  void ClearEntry(MemoryStreamEntry* entry);
};

uint32_t GetMemoryStreamManagerSize(const MemoryStreamSettings* settings);
int32_t MemStreamCreateManager(CHxslDeviceCore* core, void* memory, CHxslMemoryStreamManager** out,
                               const MemoryStreamSettings* settings, uint32_t size);
int32_t MemStreamDestroyManager(CHxslMemoryStreamManager* manager);
int32_t MemStreamPlay(CHxslStrFile* file, CHxslMemoryStreamManager* manager, uint32_t mask, uint32_t playArgument,
                      const MemStreamPlayRequest* request, uint32_t* handle);
int32_t MemStreamPlay3D(CHxslStrFile* file, CHxslMemoryStreamManager* manager, uint32_t mask,
                        uint32_t playArgument, const MemStreamPlayRequest3D* request, uint32_t* handle);
int32_t MemStreamStop(CHxslMemoryStreamManager* manager, uint32_t mask, uint32_t fadeTime);
int32_t MemStreamSetVolume(CHxslMemoryStreamManager* manager, uint32_t mask, float volume);
int32_t MemStreamSetPosition(CHxslMemoryStreamManager* manager, uint32_t mask, const Vec4* position);
int32_t MemStreamPause(CHxslMemoryStreamManager* manager, uint32_t mask, bool pause);
int32_t StreamGetInfo(CHxslMemoryStreamManager* manager, uint32_t player, MemoryStreamInfo* info);

}  // namespace hxsl
