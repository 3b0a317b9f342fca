#pragma once
// CSEManager: the sound-effect manager, one process-wide instance or none.
// It owns the engine's sound-effect manager (and through it the sound
// library's), keeps the sound banks it handed over in a table of 7 rows of
// 15 positions, turns an SE id into a bank position and cue, starts sounds
// through the library and follows every started sound in one of 128 voice
// slots so that it can fade, move, stop and reap it; it keeps per-id
// limits, a short cool-down per id and the two voice budgets (32 plain, 96
// positional), stealing a voice when a budget is full.
//
// Sections: SE ids and banks, the manager, the process's manager, free
// functions.
//
// Everything runs on the thread that steps the frame, but for the bank
// loads of the character loader and of the voice-type load job (both on
// the first background reader) and the newest bank's load by the
// additional-content registry's worker (the manager exists before that
// worker starts): the bank table and the storage slots change under the
// manager's bank lock, which lookups and plays take too; it is taken
// before the library's locks, never while the library holds them. A load
// reads its file and builds the bank outside the bank lock, one load at a
// time under the load lock.

#include <atomic>
#include <cstdint>

#include "engine/core/memory/memory_allocator.h"
#include "pf/os/sync.h"
#include "sound/hxsl/hxsl_reverb.h"
#include "sound/hxsl/hxsl_se_manager.h"

namespace hxgl {
class CSoundDevice;
class CSoundEffectManager;
}  // namespace hxgl

// ------------------------------------------------------- SE ids and banks ---
inline constexpr int32_t kSeBankRows = 7;
inline constexpr int32_t kSeBankColumns = 15;
inline constexpr int32_t kSeBankIdLast = 204;
// Bank 204 stands for the newest additional-content bank that is present.
inline constexpr int32_t kSeBankNewestDlc = 204;
inline constexpr int32_t kSeIdLast = 7559;
// Officer sounds: 868 + officer bank x 28 + cue.
inline constexpr int32_t kSeOfficerFirst = 868;
inline constexpr int32_t kSeOfficerCues = 28;
// Interface sounds 0..17 are the system sounds: no group fade touches them.
inline constexpr int32_t kSeSystemLast = 17;
inline constexpr int32_t kSeVoiceSlots = 128;
inline constexpr int32_t kSePlainBudget = 32;
inline constexpr int32_t kSePositionalBudget = 96;
inline constexpr int32_t kSeCooldownCount = 1008;
// The request factor of officer sounds and of all others.
inline constexpr float kSeOfficerFactor = 0.59f;
inline constexpr float kSeDefaultFactor = 0.563f;
inline constexpr int32_t kSeDefaultPriority = 60;

// The archive file of bank `bank`: 0..9 from 30,416, 10 at 30,427, 11..110
// from 30,428, 111..163 from 30,511; 164..203 from 73,590 when their
// additional-content item (bank + 6,485) is registered; 204 the highest of
// 39,311 down to 39,292 that exists, else 30,426. -1 for any other bank
// and for an unregistered one.
int32_t GetSoundBankFileId(int32_t bank);
// The bank of an officer bank (voice type): 0..107 -> 11..118, 120..124 ->
// 119..123, 149..228 -> 124..203; -1 for the others.
int32_t VoiceTypeToBank(int32_t voiceType);
// Whether an id is one of the protected ids (never stolen for another).
bool IsProtectedSe(int32_t id);

// Request flags.
inline constexpr int32_t kSeForced = 1;        // past the per-id limit and cool-down
inline constexpr int32_t kSeNoCooldown = 2;    // past the cool-down
inline constexpr int32_t kSeAtListener = 4;    // positional: at the listener

// What the callers fill.
struct SeRequest {
  int32_t id = 0;
  float volume = 1.0f;
  float factor = kSeDefaultFactor;
  int32_t priority = kSeDefaultPriority;
  float extra1 = 0.0f;  // handed to the library (the sound's pitch)
  int32_t flags = 0;
  int32_t* outHandle = nullptr;
  float extra2 = 0.0f;  // plain: handed to the library (the pan)
  hxsl::Vec4 position;  // positional
  hxsl::Vec4 velocity;  // positional
};

// Voice slot state bits.
inline constexpr uint32_t kSeSlotPositional = 1u << 0;
inline constexpr uint32_t kSeSlotProtected = 1u << 1;
inline constexpr uint32_t kSeSlotKeep = 1u << 2;
inline constexpr uint32_t kSeSlotFollowsListener = 1u << 3;
inline constexpr uint32_t kSeFadeMask = 0x3FFFu;  // 14-bit tick counts

struct SeVoiceSlot {
  int32_t handle = 0;  // 0: free
  int16_t id = -1;
  uint32_t state = 0;  // bits above, remaining fade ticks << 4, total << 18
  float volume = 0.0f;
  float factor = kSeDefaultFactor;
  hxsl::Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};

  uint32_t FadeRemaining() const { return (state >> 4) & kSeFadeMask; }
  uint32_t FadeTotal() const { return (state >> 18) & kSeFadeMask; }
  void SetFade(uint32_t remaining, uint32_t total) {
    state = (state & 0xFu) | ((remaining & kSeFadeMask) << 4) | ((total & kSeFadeMask) << 18);
  }
};

// Reverb environments: presets 0..4 and the default (-1, or any other
// number), each the library's eleven reverb settings and the send level it
// is applied at.
struct SeEnvironmentPreset {
  hxsl::ReverbSettings settings;
  float send = 1.0f;
};
inline constexpr int32_t kSeEnvironmentDefault = -1;
inline constexpr int32_t kSeEnvironmentPresets = 5;
// The preset's settings and send; the default for a number outside 0..4.
const SeEnvironmentPreset& GetSeEnvironmentPreset(int32_t preset);

// Storage of the banks of rows 4 and 5: a block from the sound device with
// a binned heap over it. An officer slot also says which bank it holds and
// how many users it has (row -1: free).
inline constexpr int32_t kSeStorageSlots = 13;
inline constexpr uint32_t kSeRow5LargeBytes = 937216;   // banks 111..118
inline constexpr uint32_t kSeRow5SmallBytes = 409856;   // banks 119..123
inline constexpr uint32_t kSeOfficerBankBytes = 1213696;
struct SeBankStorage {
  void* block = nullptr;
  hxgl::CMemoryAllocator heap;
  int32_t row = -1;
  int32_t column = 255;
  int32_t bankId = -1;
  int32_t useCount = 0;
  void Free() { row = -1, column = 255, bankId = -1, useCount = 0; }
};

// ------------------------------------------------------------- the manager ---
class CSEManager {
 public:
  // Every position empty, every slot free; no engine manager yet.
  CSEManager();
  // Shutdown.
  virtual ~CSEManager();
  CSEManager(const CSEManager&) = delete;
  CSEManager& operator=(const CSEManager&) = delete;

  // Makes the engine sound-effect manager on `device` (7 rows of 15 banks,
  // 128 voices: 32 plain, 96 positional). Without a device, or when that
  // fails, the manager stays without banks and every play fails.
  void Init(hxgl::CSoundDevice* device);
  // The first loading: banks 0..9 at the table's positions, bank 10 at
  // (3, 1), the storage of rows 4 and 5, then banks 111..123 into row 5.
  void LoadInitialBanks();
  // Every handed-over bank taken back from the library, then the engine
  // manager dropped.
  void Shutdown();
  // Once per frame step: listener-bound positions, fades, reaping of
  // ended sounds, cool-downs.
  void Update();

  // Reads bank `bank`'s file (a container: the bank header, the bank
  // data), makes the engine's two bank objects of it and hands them to the
  // engine manager for (row, column); a bank already there succeeds at
  // once. False for a position or bank outside the table, a bank without
  // a file, an unreadable file or one the library refuses; the bank that
  // held the position is unloaded first, so after a failure it is empty.
  bool LoadBank(int32_t row, int32_t column, int32_t bank);
  // Takes the position's bank back from the library (its sounds are cut
  // off); false when it held none.
  bool UnloadBankSlot(int32_t row, int32_t column);
  // UnloadBankSlot for every column of the row; a load into the row that
  // is reading its file meanwhile, and a voice-bank job queued before the
  // unload, leave the row empty too. True.
  bool UnloadBankRow(int32_t row);
  // An officer bank (11..110, 124..203: row 4) or a row-5 bank (111..123)
  // loaded into the first free column of its row, or one more user of it
  // when loaded; a full officer storage evicts the banks nobody uses.
  // False for other banks, a full row or storage, a failed load.
  bool AcquireBank(int32_t bank);
  // AcquireBank for a request made when the bank's row had been unloaded
  // `unloads` times (GetRowUnloads): false, with nothing changed, once the
  // row has been unloaded since, as the request's owner is gone.
  bool AcquireBankSince(int32_t bank, uint32_t unloads);
  // The UnloadBankRow calls for the row so far; 0 for another row.
  uint32_t GetRowUnloads(int32_t row) const;
  // Deferred, an officer bank only loses a user and stays loaded until its
  // storage is needed, and a row-5 bank loses a user and is unloaded with
  // its last; otherwise the bank is unloaded from its row now.
  // False for a bank above 204 or one not loaded.
  bool ReleaseBank(int32_t bank, bool deferred);
  const SeBankStorage& OfficerStorage(int32_t i) const { return officerBanks_[i]; }
  const SeBankStorage& Row5Storage(int32_t i) const { return row5Banks_[i]; }

  // The bank position and cue of an id; false for an id outside the
  // tables or whose bank is not loaded.
  bool LookupBank(int32_t id, int32_t* row, int32_t* column, int32_t* cue) const;
  bool CanPlay(const SeRequest& request, bool allowProtected) const;
  // A filtered request (limit, cool-down, game mode) counts as handled:
  // true with no handle. False when the bank is missing, the budget is
  // full with nothing to steal or the library refuses.
  bool Play(const SeRequest& request);
  bool PlayPositional(const SeRequest& request);

  // A fade of `ticks` on a slot (0 cancels); keep: the sound stays at
  // volume 0 when the fade ends.
  bool SetSlotFade(int32_t slot, uint32_t ticks, bool keep);
  // Applies a reverb environment to the library device when it is not the
  // one applied last (a repeated preset does nothing); true.
  bool SetEnvironment(int32_t preset);
  void ClearVoices();
  // The slot index of a handle; -1 for 0 or an unknown handle.
  int32_t FindSlot(int32_t handle) const;

  // The bank at the position; -1 when empty or outside the table.
  int32_t GetBankId(int32_t row, int32_t column) const;
  // The engine manager, or null; its library manager, or null.
  hxgl::CSoundEffectManager* GetEffectManager() const { return effectManager_; }
  hxsl::CHxslSeManager* GetLibraryManager() const;
  const SeVoiceSlot& Slot(int32_t i) const { return voices_[i]; }
  SeVoiceSlot& MutableSlot(int32_t i) { return voices_[i]; }
  int32_t Cooldown(int32_t index) const { return cooldown_[index]; }
  int32_t CountPlaying(int32_t id) const;
  // Stops and gives up the slot's sound and frees the slot.
  void StopAndClear(SeVoiceSlot& slot);

  float volume = 1.0f;
  // The reverb environment applied last (-1 the default). A new manager
  // holds 5, none: Init applies the default.
  int32_t environment = 5;
  // The background load of a voice type's bank (RequestVoiceTypeBank):
  // the type asked for last (-1 none) and the flag that a request waits
  // for the frame update's hand-off; busy from the hand-off until the
  // reader reports the load job finished or aborted.
  std::atomic<int32_t> voiceModel{-1};
  std::atomic<bool> voiceModelChanged{false};
  std::atomic<bool> voiceBankLoadBusy{false};
  // Takes the handed-over load (the update's hand-off sets it) and clears
  // it; true when one was there.
  bool TakeVoiceBankLoad();
  // The unload counts of rows 4 and 5 when the load job was last queued:
  // the job loads only into a row not unloaded since.
  std::atomic<uint32_t> voiceLoadUnloads[2]{};
  // Puts a taken load back, for a kick that could not queue it.
  void ReturnVoiceBankLoad();

 private:
  // The preset's settings and send to the library device, whatever is
  // applied now.
  void ApplyEnvironment(int32_t preset) const;
  void MarkCooldown(int32_t id);
  // Play and PlayPositional: the same filter, bank lookup under the bank
  // lock, budget and steal, each with its own kind's fields and budget.
  bool PlayIn(const SeRequest& request, bool positional);
  bool StartSlotSound(const SeRequest& request, bool positional, bool protect, const hxsl::SePlayRequest& library);
  // The slots holding a sound, positional or plain ones.
  int32_t CountVoices(bool positional) const;
  void StealPlain();
  void StealPositional(const hxsl::Vec4& listener);

  bool LoadBankLocked(int32_t row, int32_t column, int32_t bank);
  bool UnloadBankSlotLocked(int32_t row, int32_t column);
  bool ReleaseBankLocked(int32_t bank, bool deferred);
  // AcquireBank; with `unloads`, only while the bank's row has seen that
  // many unloads.
  bool AcquireBankIf(int32_t bank, const uint32_t* unloads);
  void SetUpStorage(SeBankStorage& storage, uint32_t bytes);

  hxgl::CSoundEffectManager* effectManager_ = nullptr;
  // The hand-off of a voice-type bank load: set by the update, taken by
  // the screen that kicks the load.
  pf::os::CCriticalSection handOffLock_;
  bool loadPending_ = false;
  // Guards bankIds_ and the storage slots; a load leaves it for the file
  // read and the bank build. Taken after loadLock_, before the library's.
  mutable pf::os::CCriticalSection bankLock_;
  // Held by a bank load (and a shutdown) throughout: one load at a time.
  pf::os::CCriticalSection loadLock_;
  int32_t bankIds_[kSeBankRows][kSeBankColumns];
  // Row unloads so far, under the bank lock: a load whose row was unloaded
  // while it read its file drops what it built.
  uint32_t rowUnloads_[kSeBankRows] = {};
  SeBankStorage row5Banks_[kSeStorageSlots];
  SeBankStorage officerBanks_[kSeStorageSlots];
  SeVoiceSlot voices_[kSeVoiceSlots];
  uint8_t cooldown_[kSeCooldownCount] = {};
};

// -------------------------------------------------- the process's manager ---
// Builds the manager on the program heap once and runs Init on the current
// sound device; false when the heap has no room (the game then runs
// without sound effects).
bool CreateSeManager();
// Shutdown, then the manager goes.
void DestroySeManager();
CSEManager* GetSeManager();

// Makes bank `bank` the bank of position (slot, index) of `manager`
// (slot 0..6, index 0..14, bank 0..204); false when it cannot, or without
// a manager.
bool SelectSoundBank(CSEManager* manager, int32_t slot, int32_t index, int32_t bank);

// --------------------------------------------------------- free functions ---
// Each does nothing, or answers false / 0, without a manager.

// A plain sound: factor by id, priority 60.
bool PlaySe(int32_t id, int32_t* outHandle, int32_t flags, float volume, float extra2, float extra1);
// A positional sound: factor by id, priority 60, flags 0, velocity zero.
bool PlayPositionalSe(int32_t id, int32_t* outHandle, const hxsl::Vec4& position, float volume, float extra1);
// An officer's sound: bank 0..238, cue 0..27 (id 868 + bank x 28 + cue,
// nothing above 7,559); 0.8 of the volume unless the bank is 149..188.
bool PlayOfficerSe(int32_t officerBank, int32_t cue, float volume, float extra2, float extra1, int32_t* outHandle);
bool PlayOfficerSePositional(int32_t officerBank, int32_t cue, const hxsl::Vec4& position, float volume,
                             float extra1, int32_t* outHandle);
// Whether the voice type's bank is loaded in its row.
bool FindVoiceTypeBank(int32_t voiceType);
// The system sounds: 1 cursor, 3 decide, 5 cancel, 7 refusal, 16; full
// volume.
bool PlayUiSe1();
bool PlayUiSe3();
bool PlayUiSe5();
bool PlayUiSe7();
bool PlayUiSe16();
// A system sound by number (0..17); other numbers play nothing.
bool PlaySystemSe(int32_t id, float volume);
// Stops and gives up the sound; true when the library took both.
bool StopSe(int32_t handle);
// The library's own stop and give-up of a handle, with its answer (0, or
// -6 for a stale handle; -1 without a manager).
int32_t StopSeHandle(uint32_t handle);
int32_t ReleaseSeHandle(uint32_t handle);
bool IsSePlaying(int32_t handle);
bool SetSeVolume(int32_t handle, float volume);
bool SetSePosition(int32_t handle, const hxsl::Vec4& position);
// The manager's volume, handed to the library as its master volume.
void SetSeMasterVolume(float volume);
// Stops every sound of every bank row (all seven groups) at once.
void StopAllSe();
// The group fades: every sound but the system sounds (and, for the
// battle's, the ambient loops) fades out over 30 ticks; the restores take
// the fades back; the mute silences without stopping.
void FadeOutSe();
// FadeOutSe's step for every sound but the system sounds (officer sounds
// too), then the default reverb environment when another is applied.
void FadeOutSeAndResetEnvironment();
// CSEManager::SetEnvironment.
bool SetSeEnvironment(int32_t preset);
void FadeOutBattleSe();
void RestoreSeVolumes();
void RestoreBattleSeVolumes();
void MuteSe();
int32_t CountSePlaying(int32_t id);
// The manager's volume; 0 without a manager.
float GetSeVolume();
// Unloads the officer banks (row 4).
void UnloadOfficerBanks();
// AcquireBank / deferred ReleaseBank of a voice type's bank (types
// 0..238).
bool AcquireVoiceTypeBank(int32_t voiceType);
bool ReleaseVoiceTypeBank(int32_t voiceType);

// The background load of a voice type's bank, for the screens that browse
// voices: a request waits for the frame update, which hands it over while
// no load is busy; the kick then queues the load job on the first
// background reader ("BackRead"), which acquires the type's bank there.
// Asks for the type's bank (the latest request wins).
void RequestVoiceTypeBank(int32_t voiceType);
// A request waits or a handed-over load has not finished.
bool IsVoiceTypeBankBusy();
// Queues the load job when the update handed a load over; a load the
// reader has no slot for waits for the next kick.
void KickVoiceTypeBankLoad();
// Queues the load job on reader 0 unless the reader holds it already;
// true when the reader holds it afterwards. The job serves the voice rows
// as they stand now: an unload of the bank's row before it runs (the
// asking screen's tear-down) makes it load nothing.
bool QueueVoiceTypeBankJob();
// The job: AcquireBankSince of the requested type's bank (types 0..238)
// with its row's count taken at the queueing.
void LoadVoiceTypeBankJob();
// The reader's report on the job: once finished (or aborted) the load is
// no longer busy.
void LoadVoiceTypeBankDone(uint32_t state, uint32_t waited);
