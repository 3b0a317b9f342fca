#pragma once
// Stream players (CHxslStreamPlayer): music and long sounds, one stream at
// a time through one stream channel (CHxslStreamChannel), which owns a
// streaming voice and a thread of its own. Entry points record commands in
// the player's pending command block; once a frame ProcessFrame (bits 8 to
// 11) hands the block to the channel, whose thread applies it, runs the
// fades and reports back through the notification function.
//
// Locks: the library lock, then the player lock, then the channel's locks.
// Only one block is in flight: while the channel has not taken the last
// one, the next frame keeps the pending block, so commands of several
// frames merge.
//
// The filter records are kept by the channel and applied to the streaming
// voice's two filters: those a filters command selects at once, both when
// a play starts.
//
// Results: 0, or -5 for an out-of-range value (nothing recorded).

#include <cstdint>
#include <optional>

#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "sound/hxsl/hxsl_3d_panner.h"
#include "sound/hxsl/hxsl_se_voice.h"
#include "sound/hxsl/hxsl_str_file.h"
#include "sound/hxsl/hxsl_str_reader.h"
#include "sound/hxsl/hxsl_xa2_stream.h"

namespace hxsl {

class CHxslDeviceCore;

// Command flags.
inline constexpr uint32_t kStreamCmdPlay = 0x1;
inline constexpr uint32_t kStreamCmdStop = 0x2;
inline constexpr uint32_t kStreamCmdPause = 0x4;
inline constexpr uint32_t kStreamCmdResume = 0x8;
inline constexpr uint32_t kStreamCmdMasterVolume = 0x10;
inline constexpr uint32_t kStreamCmdVolume = 0x20;
inline constexpr uint32_t kStreamCmdPitch = 0x40;
inline constexpr uint32_t kStreamCmdPan = 0x80;
inline constexpr uint32_t kStreamCmdLoopCount = 0x100;
inline constexpr uint32_t kStreamCmdGroupLevels = 0x200;
inline constexpr uint32_t kStreamCmdSendLevel = 0x400;
inline constexpr uint32_t kStreamCmdFilters = 0x2000;
inline constexpr uint32_t kStreamCmdQuit = 0x40000000;

// Play request flags.
inline constexpr uint32_t kPlayStartPaused = 0x1;
inline constexpr uint32_t kPlayVolumeGiven = 0x8;
inline constexpr uint32_t kPlayPitchGiven = 0x10;
inline constexpr uint32_t kPlaySendGiven = 0x20;
inline constexpr uint32_t kPlayCutoffGiven = 0x40;
inline constexpr uint32_t kPlayModeShift = 14;

// Channel state bits.
inline constexpr uint32_t kChannelPlaying = 0x1;
inline constexpr uint32_t kChannelPending = 0x2;
inline constexpr uint32_t kChannelLooping = 0x4;
inline constexpr uint32_t kChannelPaused = 0x8;
inline constexpr uint32_t kChannelFadingIn = 0x100;
inline constexpr uint32_t kChannelFadingOut = 0x200;
inline constexpr uint32_t kChannelEnded = 0x8000;

// Event bits of a cycle.
inline constexpr uint32_t kChannelEventStarted = 0x1;
inline constexpr uint32_t kChannelEventStopped = 0x2;
inline constexpr uint32_t kChannelEventPaused = 0x4;
inline constexpr uint32_t kChannelEventResumed = 0x8;
inline constexpr uint32_t kChannelEventFadeDone = 0x10;
inline constexpr uint32_t kChannelEventLooped = 0x20;
inline constexpr uint32_t kChannelEventVoice4 = 0x40;

inline constexpr uint32_t kStreamGroups = 6;
inline constexpr uint32_t kMaxFadeMs = 30000;
inline constexpr uint32_t kMaxCutoffHz = 24000;

struct StreamGroupLevel {
  uint32_t group = 0;
  float level = 0.0f;
};

struct StreamPlayRequest {
  uint32_t flags = 0;
  uint8_t routeKind = 0;  // 0 = the player's default
  uint32_t startPosition = 0;
  uint32_t fadeInTime = 0;
  uint32_t fadeCurve = 1;
  float volume = 1.0f;
  float pitch = 0.0f;
  float sendLevel = 0.0f;
  uint32_t cutoff = 0;
  int32_t loopCount = 0;
  uint32_t groupLevelCount = 0;
  const StreamGroupLevel* groupLevels = nullptr;
};

struct StreamFilterRecord {
  uint32_t type = 0;  // 0 pass-through, 1 low-pass
  float frequency = 0.0f;
  float q = 0.0f;
  float gain = 0.0f;
};

// A play's or a setter's low-pass: pass-through for cutoff 0, else the
// cutoff held to 20..20000 Hz with a Q of 0.7071.
StreamFilterRecord LowPass(uint32_t cutoff);
// Whether a parameter lies in [lo, hi]; NaN never does.
inline bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }

struct StreamCommandBlock {
  uint32_t commands = 0;
  CHxslStrFile* file = nullptr;
  uint32_t playArgument = 0;
  StreamPlayRequest request;
  const StreamGroupLevel* playGroupLevels = nullptr;  // points into playGroups when set
  StreamGroupLevel playGroups[kStreamGroups];
  uint32_t stopFadeTime = 0;
  uint32_t stopFadeCurve = 0;
  uint32_t pauseFadeTime = 0;
  uint32_t resumeFadeTime = 0;
  float masterVolume = 1.0f;
  uint32_t masterFadeTime = 0;
  float volume = 1.0f;
  uint32_t volumeFadeTime = 0;
  uint32_t groupMask = 0;
  float groupLevels[kStreamGroups] = {};
  uint32_t groupFadeTimes[kStreamGroups] = {};
  float pitch = 0.0f;
  uint32_t pitchFadeTime = 0;
  float pan = 0.0f;
  int32_t loopCount = 0;
  float sendLevel = 0.0f;
  uint32_t filterMask = 0;
  StreamFilterRecord filters[2];
};

struct StreamStatus {
  uint32_t state = 0;
  float masterVolume = 0.0f;
  float volume = 0.0f;
  float pitch = 0.0f;
  int32_t loopCounter = 0;
  float fillRatio = 0.0f;
  float positionSeconds = 0.0f;
  uint32_t voicePosition = 0;  // hundredths of a percent
  uint32_t samplesLow = 0;
  uint32_t samplesHigh = 0;
  int32_t readerValue = 0;
  uint32_t sampleRate = 0;  // the playing stream's; 0 without a reader
};

struct StreamSettings {
  uint32_t bufferSize = 0;
  void* buffer = nullptr;
  uint8_t defaultRoute = 0;
};

using StreamNotify = void (*)(void* user, uint32_t events);

class CHxslStreamChannel {
 public:
  CHxslStreamChannel();
  ~CHxslStreamChannel();
  CHxslStreamChannel(const CHxslStreamChannel&) = delete;
  CHxslStreamChannel& operator=(const CHxslStreamChannel&) = delete;

  // -4 for a buffer without a size or a thread that cannot start, -5 for a
  // null core.
  int32_t Open(CHxslDeviceCore* core, int32_t index, const StreamSettings& settings);
  // Quits the thread: what plays stops at once.
  void Close();
  // Hands a block over: 0 taken (or nothing to hand), 1 while the channel
  // still holds an untaken block.
  int32_t PostCommands(const StreamCommandBlock& block);
  uint32_t StateBits();
  void GetStatus(StreamStatus* status);
  void SetNotification(StreamNotify notify, void* user, uint32_t mask);
  bool IsOpen() const { return thread_ != nullptr; }
  // A 3D channel: takes the emitter's distance gain, doppler ratio and pan
  // from the core's panner and applies them at once.
  void Update3D(CHxslDeviceCore* core, PannerEmitter* emitter);
  // Back to a 2D channel (for the next play).
  void Make2D();

 private:
  static uint32_t ThreadMain(void* self);
  static void OnVoiceState(uint32_t event, uint32_t state, void* user);
  void Run();
  void ApplyCommands(StreamCommandBlock& block, uint32_t now);
  // Filter record f to the streaming voice's filter f.
  void ApplyFilter(uint32_t f);
  void Play(StreamCommandBlock& block, uint32_t now);
  void StartVoice(uint32_t now);
  void StopNow();
  void Stop(uint32_t fadeTime, uint32_t curve, uint32_t now);
  void Pause(uint32_t now);
  void Resume(uint32_t now);
  bool Poll(uint32_t now);
  float VoiceVolume() const;
  void ApplyVolume();
  // A 3D channel's pitch: its pitch ramp's ratio times the emitter's doppler ratio.
  void Apply3DPitch();
  void DropBlockFile(StreamCommandBlock& block);
  uint32_t KeepHandedPlay(uint32_t state) const;

  int32_t index_ = -1;
  pf::os::CCriticalSection channelLock_;
  void* buffer_ = nullptr;
  uint32_t bufferSize_ = 0;
  CHxslXA2Stream stream_;
  StreamReaderHolder holder_;
  pf::os::CCriticalSection commandLock_;
  std::optional<pf::os::CEvent> commandEvent_;
  std::optional<pf::os::CEvent> doneEvent_;
  pf::os::CThread* thread_ = nullptr;
  StreamCommandBlock handed_;
  bool handedWaiting_ = false;
  SeFadeRamp master_;
  SeFadeRamp pause_;
  SeFadeRamp volume_;
  SeFadeRamp pitch_;
  SeFadeRamp groups_[kStreamGroups];
  FadeRamp fade_;
  float distanceGain_ = 1.0f;
  float dopplerRatio_ = 1.0f;
  float panX_ = 0.0f;
  float panY_ = 0.0f;
  bool is3D_ = false;
  float sendLevel_ = 0.0f;
  StreamFilterRecord filters_[2];
  std::atomic<uint32_t> state_{0};
  uint32_t events_ = 0;
  StreamNotify notify_ = nullptr;
  void* notifyUser_ = nullptr;
  uint32_t notifyMask_ = 3;
  // The streaming voice's reports: a ring of 16 behind a semaphore.
  std::optional<pf::os::CSemaphore> noteSemaphore_;
  pf::os::CCriticalSection noteLock_;
  struct Note {
    uint32_t event;
    uint32_t value;
  } notes_[16] = {};
  uint32_t noteWrite_ = 0;
  uint32_t noteRead_ = 0;
  uint32_t noteCount_ = 0;
  uint8_t defaultRoute_ = 0;
  CHxslDeviceCore* core_ = nullptr;
  bool quit_ = false;
};

class CHxslStreamPlayer {
 public:
  CHxslStreamPlayer() = default;
  CHxslStreamPlayer(const CHxslStreamPlayer&) = delete;
  CHxslStreamPlayer& operator=(const CHxslStreamPlayer&) = delete;

  // ProcessFrame's hand-over, under the library lock.
  void PostCommands();

  CHxslDeviceCore* core = nullptr;
  CHxslStreamChannel channel;
  pf::os::CCriticalSection lock;
  pf::os::CCriticalSection openLock;
  int32_t registryIndex = -1;
  StreamCommandBlock pending;
};

int32_t StreamCreatePlayer(CHxslDeviceCore* core, void* memory, CHxslStreamPlayer** player,
                           const StreamSettings* settings, uint32_t size);
int32_t StreamDestroyPlayer(CHxslStreamPlayer* player);
int32_t StreamGetPlayerIndex(CHxslStreamPlayer* player);
int32_t StreamPlay(CHxslStreamPlayer* player, CHxslStrFile* file, uint32_t playArgument,
                   const StreamPlayRequest* request);
int32_t StreamStop(CHxslStreamPlayer* player, uint32_t fadeTime, uint32_t curve);
int32_t StreamPause(CHxslStreamPlayer* player);
int32_t StreamResume(CHxslStreamPlayer* player);
int32_t StreamSetMasterVolume(CHxslStreamPlayer* player, float volume, uint32_t fadeTime);
int32_t StreamSetVolume(CHxslStreamPlayer* player, float volume);
int32_t StreamSetPitch(CHxslStreamPlayer* player, float octaves);
int32_t StreamSetSendLevel(CHxslStreamPlayer* player, float level);
int32_t StreamSetGroupLevels(CHxslStreamPlayer* player, uint32_t count, const StreamGroupLevel* pairs);
int32_t StreamSetLowPass(CHxslStreamPlayer* player, uint32_t cutoff);
int32_t StreamSetLoopCount(CHxslStreamPlayer* player, int32_t count);
int32_t StreamSetLooping(CHxslStreamPlayer* player, bool looping);
uint32_t StreamGetState(CHxslStreamPlayer* player);
int32_t StreamGetStatus(CHxslStreamPlayer* player, StreamStatus* status);
int32_t StreamSetNotification(CHxslStreamPlayer* player, StreamNotify notify, void* user, uint32_t mask);

}  // namespace hxsl
