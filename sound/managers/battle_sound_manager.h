#pragma once
// CBattleSoundManager: the sound of a running battle, one instance while a
// battle scene runs. It places battle sounds relative to the listener (a
// sound near the second player is mapped into the first player's listener
// space in two-player play), plays action sounds and unit voices, runs the
// ambient loops by the ground under the players, the stage's sound points,
// the nearby ground features and the crowd by unit density, chooses the
// battle music and drives the voice channels for battle speech. Event
// scenes suspend, resume, halt and hand back the battle's sound. The
// reverb environment follows the ground under the players: a changed
// preset goes to the sound-effect manager (SetSeEnvironment), and the
// release puts the default back.
//
// In the game the shell and the battle scene install what they own (see
// battle_sound_queries.h); what still answers its "no battle" default
// leaves these silent: the players themselves (the battle scene's queries
// read the players' units and actors, which stay unbound until the unit
// binding of the group sort results exists, so no listener is placed and
// no player's voice or officer cue plays), the unit voice information of
// units other than the players' own (their officer cues and voices are
// refused; their plain action sounds play), the character data's voice
// cues (voices keep the cue they are given), the stage (no ambient loops,
// sound points or ground features), the crowd (no units near a player are
// counted), the combat music by target distance, the demo scenes' leading
// actor and music hold. The battle scene reloads the ambient table when a battle's
// resources have loaded.
//
// Sections: ids and tables, the manager, the process's manager, free
// functions.
//
// It sits on the sound-effect, voice and music managers. What it reads of
// the battle, actors, cameras, stage and event scenes comes through
// SoundManagersServices::battle. Everything runs on the thread that steps
// the battle frame.

#include <cstdint>

#include "sound/hxsl/hxsl_3d_panner.h"

// ----------------------------------------------------------- ids and tables ---
inline constexpr int32_t kAmbientSeFirst = 829;
inline constexpr int32_t kAmbientSeCount = 39;
inline constexpr int32_t kAmbientTableEntries = 64;
inline constexpr int32_t kAmbientTableFile = 30415;
inline constexpr int32_t kCrowdSe = 852;
inline constexpr int32_t kActionSeCount = 839;
inline constexpr int32_t kBattlePointSlots = 10;
inline constexpr int32_t kBattleFeatureKinds = 4;
inline constexpr int32_t kBattleTrackedSlots = 50;
inline constexpr int32_t kBattleUnitLimit = 150;
inline constexpr int32_t kPlayerVoiceCooldownTicks = 30;
inline constexpr int32_t kBattleMusicHoldTicks = 600;

// Game-mode flags read here (first word unless named B).
inline constexpr uint32_t kBattleModeTwoPlayers = 0x1;
inline constexpr uint32_t kBattleModeNoSound = 0x8000C;
inline constexpr uint32_t kBattleModeNoPositional = 0x100;
inline constexpr uint32_t kBattleModeCameraOnly = 0x1000;
inline constexpr uint32_t kBattleModeReducedMusic = 0x100000;
inline constexpr uint32_t kBattleModeCameraPoint = 0x80000;
inline constexpr uint32_t kBattleModeCombatMusicB = 0x80;
inline constexpr uint32_t kBattleModeNoCrowdB = 0x100;

// The SE id of action index `index` (0..838); -1 for the officer cues
// 621..648 (cue index - 621 of the unit's officer bank) and outside 0..838.
int32_t ActionSeId(int32_t index);
// The id a non-player unit plays for a table id (a few sounds have a
// distant variant).
int32_t DistantActionSeId(int32_t id);
// Whether the voice of `key` in `motion` is cut at `time` (the motion-time
// filter: bands 1500..1540 key by the row's motion key, 1541..1709 by the
// band's key).
bool IsVoiceCutByMotionTime(int32_t key, int32_t motion, float time);

struct BattleAmbientEntry {
  uint8_t value = 255;  // reverb preset 0..4
  uint8_t flags = 0;
};

struct BattleVoiceSlot {
  int32_t voiceId = -1;
  bool starting = false;
  bool following = false;
  hxsl::Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t unit = -1;
};

struct BattlePointSlot {
  int32_t key = 0xFFFF;  // free
  int32_t handle = 0;
};

struct BattleFeatureSlot {
  hxsl::Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t handle = 0;
};

struct BattleTrackedSlot {
  int32_t id = -1;  // free
  int32_t handle = 0;
  hxsl::Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
};

struct BattleMatrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// ------------------------------------------------------------- the manager ---
class CBattleSoundManager {
 public:
  CBattleSoundManager() = default;
  virtual ~CBattleSoundManager() = default;
  CBattleSoundManager(const CBattleSoundManager&) = delete;
  CBattleSoundManager& operator=(const CBattleSoundManager&) = delete;

  // Once per frame, after the listener: speech slots, reaping, then (unless
  // the battle's sound is off) music, reverb, ambient loops, crowd,
  // cool-downs, stage sound points and ground features.
  void Update();
  // The second player's mapping (identity in one-player play), then the
  // listener from the first player's camera.
  void UpdateListener();
  // The listener at player 1's actor (between the camera's two points for a
  // kind-3 camera in mode 2, without pitch), facing as the camera does;
  // nothing without player 1's actor.
  void UpdateListenerFromCamera();

  // Reads the ambient table (an XL table, magic "XL", version 19): up to 64
  // rows, column 0 the value, columns 1..5 flag bits 0..4; the loaded table
  // replaces the old one whole. False, the table left as it was, when the
  // file is missing or no such table.
  bool LoadAmbientTable();
  // Ids outside 829..867 pass; an ambient id needs the flags the stage's
  // mode values ask for.
  bool IsAmbientAllowed(int32_t id) const;
  hxsl::Vec4 ToListenerSpace(const hxsl::Vec4& position) const;

  bool PlaySeAt(int32_t* outHandle, int32_t id, const hxsl::Vec4& position, float volume, float extra1);
  bool PlaySe(int32_t id, float volume, float extra1);
  // Only from the thread that steps the battle frame, never from an action pass's lanes: nothing here locks.
  bool PlayActionSe(const hxsl::Vec4& position, int32_t index, int32_t unit, int32_t* outHandle, float volume);
  bool PlayUnitVoice(int32_t cue, int32_t unit, float volume);
  bool PlayUnitVoiceOnChannel(int32_t voiceId, int32_t unit);
  bool PlayVoiceLineOnChannel(int32_t voiceId, int32_t variant, float extra);
  // The officer bank a unit's voices come from; > 238 when none.
  int32_t UnitVoiceBank(int32_t unit) const;
  bool IsNotPlayerUnit(int32_t unit) const;

  // The release steps without the delete: every sound but the system
  // sounds fades out (the stored preset back to -1), the speech channels
  // stop, the option volumes return, the officer banks are unloaded.
  void Stop();
  void Suspend();
  void Resume();
  void Halt();
  void Unhalt();
  // Clears the ambient table and handles (without stopping them), then the
  // battle volumes.
  void Restart();
  void ResetVoiceSlots();
  // The active speech channel plays or its line is still starting: a
  // unit's voice then waits.
  bool IsSpeechBusy() const;
  void ApplyBattleVolumes();

  BattleAmbientEntry ambientTable[kAmbientTableEntries];
  bool suspended = false;
  bool halted = false;
  int32_t bgmRequest = -1;
  int32_t bgmDefault = -1;
  int32_t bgmCountdown = 0;
  // The reverb preset last applied for the ground (0..4, -1 none).
  int32_t environment = -1;
  BattleMatrix player2Matrix;
  int32_t activeVoiceChannel = -1;
  BattleVoiceSlot voiceSlots[2];
  int32_t crowdHandle = 0;
  int32_t ambientHandles[kAmbientSeCount] = {};
  BattlePointSlot pointSlots[kBattlePointSlots];
  BattleFeatureSlot featureSlots[2][kBattleFeatureKinds];
  int32_t playerVoiceCooldown[2] = {};
  BattleTrackedSlot tracked[kBattleTrackedSlots];

 private:
  bool Refused() const;
  int32_t PlayerCount() const;
  // The point a player hears from: the camera's in camera-only play, else
  // the player's actor; false when there is none.
  bool PlayerPoint(int32_t player, bool cameraPoint, hxsl::Vec4* out) const;
  void TrackPositionalSe(int32_t id, int32_t handle, const hxsl::Vec4& position);
  void UpdateTracked();
  void UpdateSpeech();
  void Reap();
  void UpdateMusic();
  void UpdateEnvironment();
  void UpdateAmbient();
  void UpdateCrowd();
  void UpdateSoundPoints();
  void UpdateGroundFeatures();
  bool IsChannelBusy(int32_t channel) const;
  void StopVoiceSlot(int32_t channel, uint32_t fadeMs);
};

// -------------------------------------------------- the process's manager ---
// When absent: the manager on the sound device's allocator (tag 41); false
// without a device or room (the battle then runs without its sound).
bool CreateBattleSoundManager();
// Stop, then the manager deleted and the instance null.
void ReleaseBattleSoundManager();
CBattleSoundManager* GetBattleSoundManager();

// --------------------------------------------------------- free functions ---
// Each does nothing, or answers false / -1, without a manager.
void UpdateBattleListener();
// The listener, then the manager's update: the battle's per-step sound.
void UpdateBattleSound();
void StopBattleSound();
void SuspendBattleSound();
void ResumeBattleSound();
void HaltBattleSound();
void UnhaltBattleSound();
void RestartBattleSound();
bool LoadAmbientTable();
// Store n and set the music countdown to 0, so that the next update
// chooses the music at once.
void SetBattleBgmRequest(int32_t n);
void SetBattleBgmDefault(int32_t n);
int32_t GetBattleBgmRequest();
int32_t GetBattleBgmDefault();
bool IsBattleSoundHalted();
bool PlayBattleSeAt(int32_t* outHandle, int32_t id, const hxsl::Vec4& position, float volume, float extra1);
bool PlayBattleSe(int32_t id, float volume, float extra1);
// Only from the thread that steps the battle frame, never from an action pass's lanes: nothing here locks.
bool PlayActionSe(const hxsl::Vec4& position, int32_t index, int32_t unit, int32_t* outHandle, float volume);
bool PlayUnitVoice(int32_t cue, int32_t unit, float volume);
bool PlayUnitVoiceOnChannel(int32_t voiceId, int32_t unit);
bool PlayVoiceLineOnChannel(int32_t voiceId, int32_t variant, float extra);
// The manager's speech test (IsSpeechBusy); false without a manager.
bool IsBattleSpeechBusy();
