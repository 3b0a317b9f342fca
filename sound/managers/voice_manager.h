#pragma once
// CVoiceManager: the voice manager, one process-wide instance or none. It
// plays officers' spoken lines on two channels, each a clip buffer played
// through the voice stream player of the sound manager (an in-memory
// stream of the library). A voice id and variant name a clip inside one of
// the 18 base voice files (their offset tables live in the sound arena) or
// one of the 40 voice packs of additional content (pack k is archive file
// 73,630 + k and belongs to item 6,649 + k; tables on the program heap).
// A clip is read into its channel's buffer on the first background reader;
// the per-frame update then starts, pauses, resumes and retires the
// channel's stream.
//
// Sections: voice ids, the manager, the process's manager, free functions.
//
// Everything but the clip read and the pack tables' loading (the
// additional-content registry's worker) runs on the thread that steps the
// frame.
// A clip is read into a buffer only once the channel's stream has let go of
// it (the stream's thread reads it until it has taken the stop).

#include <atomic>
#include <cstdint>

#include "game/data/archive/linkdata_container.h"
#include "sound/hxsl/hxsl_3d_panner.h"
#include "sound/hxsl/hxsl_str_file.h"

namespace hxgl {
class CSoundStreamset;
}  // namespace hxgl

inline constexpr int32_t kVoicePackCount = 40;
inline constexpr int32_t kVoicePackFirstFile = 73630;
inline constexpr uint32_t kVoicePackFirstItem = 6649;

// ---------------------------------------------------------------- voice ids ---
inline constexpr int32_t kVoiceTableCount = 18;
inline constexpr int32_t kVoiceFirstFile = 30584;
// The clip of a voice whose entry holds no data.
inline constexpr int32_t kVoiceFallbackFile = 30602;
inline constexpr int32_t kVoiceIdLast = 30561;
// The play calls take ids up to this; those above kVoiceIdLast resolve to
// no clip.
inline constexpr int32_t kVoicePlayIdLimit = 37619;
inline constexpr uint32_t kVoiceClipBytes = 209920;
inline constexpr int32_t kVoiceChannels = 2;
// A clip that has played this many ticks unpaused counts as ended.
inline constexpr uint32_t kVoicePlayTickLimit = 1200;
// No clip load pending.
inline constexpr int32_t kVoiceNoPendingFile = 75607;

// The clip read's own progress. The read job and the reader's abort report
// set it, so a request the update cannot see on the reader never passes for
// a finished read.
inline constexpr uint32_t kClipReadIdle = 0;
// Waiting for the channel's stream to let go of the buffer.
inline constexpr uint32_t kClipReadWaiting = 1;
inline constexpr uint32_t kClipReadQueued = 2;
inline constexpr uint32_t kClipReadRunning = 3;
inline constexpr uint32_t kClipReadDone = 4;
inline constexpr uint32_t kClipReadFailed = 5;

// Where a voice's clip lies: an archive file and the entry inside it.
struct VoiceClipRef {
  int32_t file = -1;
  int32_t entry = -1;
  bool pack = false;
};
// The file and entry of a voice id and variant (0..2; ids with one variant
// ignore it); false for ids without a clip (23298..23319, above 30561) and
// for a pack entry outside its section.
bool ResolveVoiceClip(int32_t voiceId, int32_t variant, VoiceClipRef* out);

// Channel state bits.
inline constexpr uint32_t kVoicePositional = 1u << 0;
inline constexpr uint32_t kVoiceStartRequested = 1u << 1;
inline constexpr uint32_t kVoicePlaying = 1u << 2;
inline constexpr uint32_t kVoiceHeld = 1u << 3;  // the caller's flag value 8
inline constexpr uint32_t kVoiceAltKind = 1u << 4;
inline constexpr uint32_t kVoicePaused = 1u << 5;
inline constexpr uint32_t kVoicePauseRequested = 1u << 6;
inline constexpr uint32_t kVoiceResumeRequested = 1u << 7;
inline constexpr uint32_t kVoiceParametersSet = 1u << 9;

// The in-memory container header a clip's streamset is made from: "_L1G",
// "0000", total and header size 28, a fifth word left unwritten, one
// stream, at byte 0 of the clip.
inline constexpr uint32_t kVoiceStreamsetHeaderBytes = 28;
void FillVoiceStreamsetHeader(uint8_t* header);

struct VoiceChannel {
  uint8_t* buffer = nullptr;  // kVoiceClipBytes, from the sound device
  int32_t dataSize = static_cast<int32_t>(kVoiceClipBytes);
  // kVoiceStreamsetHeaderBytes, from the sound device.
  uint8_t* header = nullptr;
  // The streamset over the whole buffer (its stream file a memory file);
  // the stream reads its own length from the clip's header.
  hxgl::CSoundStreamset* streamset = nullptr;
  int32_t voiceId = -1;
  float volume = 1.0f;
  float extra = 0.0f;  // pitch in octaves
  uint8_t mode = 0;    // selects the output kind
  uint32_t state = 0;
  uint32_t playTicks = 0;
  hxsl::Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
  hxsl::Vec4 velocity;
};

// Previews: three clips held whole for the voice lists of the edit
// screens, played on a voice channel's stream without its channel state.
inline constexpr int32_t kVoicePreviewSlots = 3;
inline constexpr int32_t kVoiceNoPreview = 3;
struct VoicePreview {
  uint8_t* buffer = nullptr;  // the clip, on the program heap
  uint32_t size = 0;
  // The streamset over the clip.
  hxgl::CSoundStreamset* streamset = nullptr;
  // Released while a stopped stream still read the clip: the clip goes
  // once the stream has let go of it.
  bool releasing = false;
};

// ------------------------------------------------------------- the manager ---
class CVoiceManager {
 public:
  CVoiceManager() = default;
  // Shutdown.
  virtual ~CVoiceManager();
  CVoiceManager(const CVoiceManager&) = delete;
  CVoiceManager& operator=(const CVoiceManager&) = delete;

  // Each channel's buffer from the current sound device's allocator and
  // its memory file; stops at the first failure (those channels cannot
  // play).
  void Init();
  // Reads the offset tables of the 18 base voice files into the sound
  // arena, in order; stops at a missing or unreadable one.
  void LoadVoiceTables();
  // Frees the tables and the channels' buffers.
  void Shutdown();
  void Update();

  // For each pack whose item is registered and whose table is not loaded
  // yet, in pack order, reads the table onto the program heap. Stops at
  // the first table that cannot be read (a missing file, a count of 0, a
  // table longer than its file, no room); the tables read before it stay.
  // True when no table failed.
  bool LoadDlcVoicePacks();
  // Pack k's table (0..39); null outside or when not loaded.
  const LinkDataContainer* GetPackTable(int32_t k) const;
  // Base voice file i's table (0..17); null outside or when not loaded.
  const LinkDataContainer* GetVoiceTable(int32_t i) const;

  // Stops what the channel plays, queues the clip's read into the
  // channel's buffer (at once when the channel's stream holds no part of
  // it, else from the update once it has let go) and marks the start
  // requested. False for a channel above 1, an id above 37,619 or without
  // a clip, a clip whose table is not loaded or that does not fit the
  // buffer, and while another load is pending.
  bool LoadVoice(int32_t channel, int32_t voiceId, int32_t variant);
  // A start whose clip is still coming is cancelled by the update; one
  // whose clip is in (a held voice) is dropped at once.
  void StopChannel(int32_t channel, uint32_t fadeMs);
  void CancelStart(int32_t channel);
  void StopAll();
  void SetChannelVolume(int32_t channel, float volume);
  void SetVolume(float volume);
  void PauseChannel0(bool pause);
  bool IsChannelPlaying(int32_t channel) const;
  static bool IsChannelPastLimit(const VoiceChannel& channel);
  // The id resolves and its entry holds data (the tables say so).
  bool HasVoiceData(int32_t voiceId, int32_t variant) const;

  // Reads the voice's clip (the fallback clip when the variant's entry is
  // empty) into preview `slot` (0..2), releasing what it held. False, and
  // nothing read, for a slot outside, an id above 30,561 or whose variant
  // 0 holds no data, and while the slot's last clip is still read by a
  // stopped stream; false, the slot empty, when the clip cannot be read
  // or its table entry reaches outside its file.
  bool PreparePreview(int32_t slot, int32_t voiceId, int32_t variant);
  // Plays the slot's clip on the stream of `channel` (0, 1) at the voice
  // volume x `volume`, pitch `extra`; true when the library took it.
  bool PlayPreview(int32_t slot, int32_t channel, float volume, float extra);
  // Stops both channels' streams at once.
  void StopPreview();
  // Stops the slot's clip where it plays and empties the slot; a clip a
  // stopped stream still reads goes once the stream has let go of it (the
  // update looks).
  void ReleasePreview(int32_t slot);

  VoiceChannel channels[kVoiceChannels];
  float rangeNear = 400.0f;
  float rangeFar = 10000.0f;
  int32_t pendingFile = kVoiceNoPendingFile;
  // The channel whose clip the pending load reads (-1 without a load).
  int32_t pendingChannel = -1;
  uint8_t* pendingDest = nullptr;
  uint32_t pendingOffset = 0;
  uint32_t pendingSize = 0;
  std::atomic<bool> pendingCancel{false};
  // kClipRead*: written by the clip read on the reader thread and by the
  // reader's report on the polling thread as well.
  std::atomic<uint32_t> clipRead{kClipReadIdle};
  float volume = 1.0f;
  VoicePreview previews[kVoicePreviewSlots];
  // The preview slot started last (kVoiceNoPreview: none).
  int32_t previewPlaying = kVoiceNoPreview;
  // The preview slot each channel's stream was given last (-1: none, or
  // a voice since).
  int32_t previewOnChannel[kVoiceChannels] = {-1, -1};

 private:
  // Frees a released preview's clip once no stream reads it; true when the
  // slot is empty afterwards.
  static bool SettlePreview(VoicePreview& preview);
  bool EntryRange(const VoiceClipRef& clip, uint32_t* offset, uint32_t* size) const;
  void StartChannel(int32_t index);
  bool LoadPendingFor(int32_t channel) const;
  // Requests the pending clip's read; false (still waiting) when the reader
  // has no free slot.
  bool QueueClipRead();
  // Settles a pending load whose read has ended, was aborted or never
  // started; true when no load is pending afterwards.
  bool SettlePendingLoad();

  LinkDataContainer tables_[kVoiceTableCount];
  // The registry's worker reads the pack tables while the stepping thread
  // plays voices: a table is seen only once its flag is raised.
  LinkDataContainer packs_[kVoicePackCount];
  std::atomic<bool> packReady_[kVoicePackCount] = {};
};

// -------------------------------------------------- the process's manager ---
// Builds the manager on the program heap once and runs Init; false when
// the heap has no room (the game then runs without voices).
bool CreateVoiceManager();
void DestroyVoiceManager();
CVoiceManager* GetVoiceManager();

// Loads the offset tables of the sound files of the registered
// additional-content items into `manager`; false when one could not be
// read, or without a manager.
bool LoadDlcSoundTables(CVoiceManager* manager);

// The clip-read job of the first background reader.
void LoadVoiceClipJob();

// --------------------------------------------------------- free functions ---
// Each does nothing, or answers false, without a manager.

// Loads the voice on the channel and sets it up as a plain channel
// (volume, pitch, pan, output mode); true when the load was queued.
bool PlayVoice(int32_t channel, int32_t voiceId, int32_t variant, float volume, float pan, float extra,
               uint8_t mode);
// Loads the voice on channel 1 and sets it up as a positional channel at
// `position` (velocity zero).
bool PlayVoicePositional(int32_t voiceId, const hxsl::Vec4& position, float volume, float extra);
// Loads the voice on channel 0 and holds it until StartHeldVoice.
bool PlayVoiceHeld(int32_t voiceId, int32_t variant);
void StartHeldVoice(float volume, float pan, float extra);
void StopVoice(int32_t channel, uint32_t fadeMs);
void StopAllVoices();
void PauseVoice(bool pause);
void SetVoiceVolume(float volume);
void SetVoiceChannelVolume(int32_t channel, float volume);
bool IsVoicePlaying(int32_t channel);
bool IsVoiceStartPending(int32_t channel);
bool IsVoicePositionalPlaying(int32_t channel);
// A start still waiting for its clip is cancelled.
void CancelVoiceStart(int32_t channel);
// Moves a playing positional channel.
void SetVoiceChannelPosition(int32_t channel, const hxsl::Vec4& position);
// Pauses or resumes both channels' streams, leaving their states alone.
void PauseVoicePlayer(bool pause);
bool HasVoice(int32_t voiceId);
// The value an officer's sound effects carry as their extra1 (the pitch of
// an edit officer's lines): for officer 850 and above the edit officer's
// voice value (`flag` moves it toward zero outside the middle band), 0.0
// for the others, without the edit-officer table, or without a manager.
float GetOfficerVoiceParam(int32_t officer, bool flag);
// The stream file of a streamset, which the voice player's streams read;
// null without one.
hxsl::CHxslStrFile* GetVoiceStreamFile(hxgl::CSoundStreamset* streamset);
// The channel's state word (0 without a manager or channel).
uint32_t GetVoiceChannelState(int32_t channel);
