#pragma once
// CBGMManager: the background-music manager, one process-wide instance or
// none. It owns the table of the 850 music numbers with its list order, two
// music tracks (the main track and a second one for short event pieces laid
// over it), each played by a stream player of its own, the requests that
// wait to start, three per-frame faders, and a worker ("PlayStartMain") that
// opens music files and starts pieces away from the frame thread. It also
// counts the file reads in progress (music streaming holds back while the
// disk is busy).
//
// Threads: the game calls the manager from the thread that steps the frame;
// the start job runs on "PlayStartMain". The requests, the faders and the
// stream-set references they share are handed over under the manager's
// lock; the stream-set pool has a lock of its own, taken last.
//
// Sections: the music table row, play parameters and requests, the
// manager, the process's manager, music files.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/core/threads/worker_thread.h"

namespace hxgl {
class CDX9CriticalSection;
class CExclusiveSafeMemoryAllocator;
class CSoundATStreamPlayer;
class CSoundDevice;
class CSoundStreamset;
}  // namespace hxgl

// ------------------------------------------------------- the music table row ---
inline constexpr int32_t kBgmTrackCount = 850;
// The music table's archive file.
inline constexpr int32_t kBgmTableFileId = 30414;

struct BgmEntry {
  int16_t fileNumber;  // the music file that holds the piece; -1: no music
  int16_t section;     // the piece's section of that file; -1: none
  int16_t listOrder;   // position in the music lists; -1: not listed
  uint8_t listFlag;
  // The piece's category in the music lists (a signed byte; -1 none).
  uint8_t category;
};
static_assert(sizeof(BgmEntry) == 8);
static_assert(offsetof(BgmEntry, listOrder) == 4);
static_assert(offsetof(BgmEntry, listFlag) == 6);

// ------------------------------------------------ play parameters and requests ---
struct BgmPlayParams {
  float volumeScale = 1.0f;
  float pitch = 0.0f;
  float startFraction = 0.0f;  // used only for an entry without a section
  int32_t fadeIn = 0;          // ms
  int32_t fadeOut = 500;       // ms, for the music the new piece replaces
  float level0 = 1.0f;
  float level1 = 1.0f;
  float volume = 0.5f;
};

struct BgmRequest {
  int32_t number = -1;  // -1: empty
  float volumeScale = 1.0f;
  float pitch = 0.0f;
  int32_t fadeIn = 0;
  float startFraction = 0.0f;
  uint8_t loop = 0;
  uint8_t stopRequested = 0;
  float level0 = 1.0f;
  float level1 = 1.0f;
  float volume = 0.5f;
  int32_t fileNumber = -1;
  int32_t section = -1;
};

// The defaults of a play call without parameters: {1.0, 0.0, 0.0, 0, 500,
// 1.0, 1.0, 0.5}. Nothing for null.
void InitSoundFadeParams(BgmPlayParams* params);
void ResetBgmRequest(BgmRequest* request);

// A track's requests and its stopping state.
struct BgmTrack {
  BgmRequest current;
  BgmRequest pending;
  BgmRequest newest;
  uint8_t stopping = 0;
  uint32_t countdown = 0;  // ticks
  // Counts the track's stops (under the manager lock): the start job
  // compares it across the file's opening, so a stop that arrives meanwhile
  // reaches the piece it would otherwise miss.
  uint32_t stops = 0;
};

struct BgmFaders {
  float current[3];
  float start[3];
  float target[3];
  uint32_t duration[3];  // ticks; 0 = idle
  uint32_t elapsed[3];
};

void ResetBgmFaders(BgmFaders* faders);
// ((d - c) x a + c x b) / d as a float.
float LerpByFrames(float a, float b, uint32_t c, uint32_t d);

// ------------------------------------------------------------- the manager ---
class CBGMManager {
 public:
  static constexpr uint32_t kKeepSlots = 4;
  // Streamed music is the stream parameter byte 3 (the music bus).
  static constexpr uint8_t kMusicStartByte = 3;

  // Every row {-1, -1, -1, 0, 255}, the order index empty, no reads, both
  // tracks empty, faders at 1.0.
  CBGMManager();
  // Release first; the destructor only stops the worker.
  ~CBGMManager();
  CBGMManager(const CBGMManager&) = delete;
  CBGMManager& operator=(const CBGMManager&) = delete;

  // Creates the manager's lock, then, with a sound device, the two players,
  // the header buffer, the stream-set pool and the start worker. Without a
  // device, or when the main player cannot be made, the manager plays
  // nothing (its table and read count still work). False only when no lock
  // could be made.
  bool Init();
  // Players, worker, stream sets, pool and lock go.
  void Release();

  // The music table (archive file 30414): rows as the table gives them
  // (at most 850), then the order index. Without the file, or with a wrong
  // magic or version, the rows keep what they held.
  void LoadTable();
  // Row n (0..849), null outside.
  BgmEntry* GetEntry(int32_t n);
  // Fills the order index from the rows' list orders: position o names
  // the music number whose list order is o; of two numbers with the same
  // order the higher wins.
  void RebuildOrderIndex();
  // The music number at list position i (0..849); -1 when none is there.
  int32_t GetByOrder(int32_t i) const;

  // A file read starts (+1) or ends (-1).
  void AddFileRead(int32_t delta);
  int32_t GetFileReadCount();

  // Playing and stopping (numbers above 849 and pieces not available are
  // ignored).
  void Play(const BgmPlayParams* params, int32_t n, uint8_t loop, float volume);
  void PlaySecondTrack(const BgmPlayParams* params, int32_t n, int32_t section, float volume);
  void Stop(uint32_t fadeMs);
  void StopSecondTrack(uint32_t fadeMs);
  void Pause();
  void Resume();
  void PauseSecondTrack();
  void ResumeSecondTrack();
  // The music option volume (0..1) on every stream of both players.
  void SetVolume(float x);
  void SetTrackVolume(float x);
  // Ramp fader i (0..2) from `start` (negative: its current value) to
  // `target` over `frames` ticks (0 is taken as 1).
  void SetFader(int32_t i, uint32_t frames, float start, float target);
  void ApplyMasterFader(float x);

  // The frame step: `ticks` is the frame interval in ticks of 1/60 s. The
  // form without it reads the frame timer's.
  void Update(uint32_t ticks);
  void Update();

  // Queries.
  bool IsMainBusy();
  bool IsSecondBusy();
  bool HasSecondTrack() const { return second_ != nullptr; }
  bool IsPaused() const { return paused_ != 0; }
  int32_t GetNumber();
  int32_t GetNumberToPlay();
  float GetTrackVolume();
  float GetMasterFader();
  float GetVolumeSetting() const { return volumeSetting_; }
  bool IsStopping() const { return main_.stopping != 0; }
  bool IsSecondStopping() const { return second_track_.stopping != 0; }
  uint32_t GetCountdown() const { return main_.countdown; }
  uint32_t GetSecondCountdown() const { return second_track_.countdown; }
  // Snapshots of a track's requests (0 main, 1 second).
  BgmTrack GetTrack(int32_t track);
  BgmFaders GetFaders();
  bool IsStartPending() const { return startPending_.load(std::memory_order_acquire) != 0; }
  hxgl::CSoundATStreamPlayer* GetPlayer(int32_t track) const { return track == 0 ? mainPlayer_ : second_; }
  hxgl::CSoundStreamset* GetCurrentStreamset();
  int32_t KeptStreamsetCount();
  bool IsTemplateLoaded() const { return templateLoaded_ != 0; }

  // Music files: drops the current stream set, then opens entry n's file
  // as the current one. False when the template header or the file cannot
  // be had.
  bool OpenMusic(int32_t n);
  // The start job's body: starts the pending requests.
  void RunStartJob();

 private:
  // Opens and plays `request` on `track`; `stops` is the track's stop count
  // when the job took the request.
  void StartRequest(const BgmRequest& request, int32_t track, uint32_t stops);
  void StopPlayer(int32_t track, uint32_t fadeMs);
  void ReleaseCurrentStreamset();
  void ReleaseStreamset(hxgl::CSoundStreamset* set);
  bool LoadTemplate();
  bool Busy(hxgl::CSoundATStreamPlayer* player);
  BgmTrack& TrackOf(int32_t track) { return track == 0 ? main_ : second_track_; }
  hxgl::CSoundATStreamPlayer*& PlayerOf(int32_t track) { return track == 0 ? mainPlayer_ : second_; }
  void FillRequest(BgmRequest* slot, const BgmPlayParams& p, int32_t n, uint8_t loop, int32_t section);
  void StepTrackStop(int32_t track, uint32_t ticks);
  void PromoteAndKick(int32_t track);

  hxgl::CDX9CriticalSection* lock_ = nullptr;
  hxgl::CDX9CriticalSection* poolLock_ = nullptr;
  hxgl::CSoundDevice* device_ = nullptr;
  uint8_t* header_ = nullptr;  // 32 bytes, the 28-byte template
  uint8_t templateLoaded_ = 0;
  uint8_t* pool_ = nullptr;
  uint32_t poolSize_ = 0;
  hxgl::CExclusiveSafeMemoryAllocator* poolAllocator_ = nullptr;
  hxgl::CSoundStreamset* currentSet_ = nullptr;
  hxgl::CSoundStreamset* kept_[kKeepSlots] = {};
  int32_t mainTrackIndex_ = 0;  // always 0
  // The two players (null without a device).
  hxgl::CSoundATStreamPlayer* mainPlayer_ = nullptr;
  hxgl::CSoundATStreamPlayer* second_ = nullptr;
  int32_t fileReads_ = 0;  // under the lock
  BgmEntry entries_[kBgmTrackCount];
  int32_t order_[kBgmTrackCount];
  BgmTrack main_;
  uint8_t paused_ = 0;
  float volumeSetting_ = 1.0f;
  BgmFaders faders_;
  CWorkerThread worker_;
  std::atomic<uint8_t> startPending_{0};
  BgmTrack second_track_;
};

// -------------------------------------------------- the process's manager ---
// Builds the manager on the program heap (once; a second call keeps it) and
// sets it up on the current sound device. False when the heap has no room:
// the game then runs without music.
bool CreateBgmManager();
// Releases and frees the manager. Call it after the file threads have
// stopped: a read that is still announcing would otherwise reach a freed
// manager.
void DestroyBgmManager();
// Frees the manager and clears the global without releasing it first:
// for a manager whose Release has already run (its players, pool and lock
// are gone). Its worker is stopped by the destructor all the same.
void DeleteBgmManager();
CBGMManager* GetBgmManager();
// The archive's receiver of announced reads (ArchiveServices
// fileReadAnnounce): counts them on the manager while it exists, drops
// them otherwise.
void CountAnnouncedFileRead(int32_t delta);

// The manager's row of music number n (0..849); null outside the range or
// without a manager. Additional content writes its pieces' rows here.
BgmEntry* GetBgmEntry(int32_t n);
// Makes the manager take up rows written since the last call (the list
// order). Nothing without a manager.
void RefreshBgmList();
void RebuildBgmOrderIndex();
// The music number at list position i; -1 without a manager.
int32_t GetBgmByOrder(int32_t i);
// Whether music number n may be played: numbers 150..399, 450..599 and
// 700..849 come with additional content and need its item (n - 150,
// n + 2,061 and n + 5,573) registered; every other number below 850 is
// available. False outside 0..849 or without a manager.
bool IsBgmTrackAvailable(int32_t n);
bool IsBgmTrackPlayable(int32_t n);
// The first loading of the music table (nothing without a manager).
void LoadBgmTable();

// The free forms of the manager's operations: nothing (or the default
// answer) without a manager.
void PlayBgm(int32_t n, uint8_t loop, const BgmPlayParams* params, float volume);
void PlaySecondBgm(int32_t n, int32_t section, const BgmPlayParams* params, float volume);
void StopBgm(uint32_t fadeMs);
void StopSecondBgm(uint32_t fadeMs);
void PauseBgm();
void ResumeBgm();
void PauseSecondBgm();
void ResumeSecondBgm();
void SetBgmVolume(float x);
void SetBgmTrackVolume(float x);
void SetBgmFader(int32_t i, uint32_t frames, float start, float target);
void UpdateBgmManager();
bool IsBgmPlaying();
bool IsSecondBgmPlaying();
bool HasSecondBgmTrack();
int32_t GetBgmNumber();
int32_t GetBgmNumberToPlay();
float GetBgmTrackVolume();
float GetBgmMasterFader();
// hxsl::ProcessFrame on the sound device with mask 0.
void CommitSound();

// ------------------------------------------------------------- music files ---
// "./RES/B00nnn.bin" with the file number's last three digits.
void FormatBgmFilePath(int32_t fileNumber, char* buffer, uint32_t size);
// The additional-content file of a file number: 0..399 +30,457, 450..599
// +50,368, 700..849 +70,565; -1 for any other.
int32_t GetBgmDlcFileId(int32_t fileNumber);
// Its path through the additional-content registry; false without one.
bool GetBgmDlcFilePath(int32_t fileNumber, char* buffer);
// Whether music number n comes with additional content.
bool IsBgmDlcNumber(int32_t n);
