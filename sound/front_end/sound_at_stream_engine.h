#pragma once
// hxgl::CSoundATStreamEngine: plays a queue of segments of a music file (each
// a byte range the sound library can decode) one after the other without
// gaps, with crossfades, on 2 to 4 library stream players. Its thread
// ("ATStreamEngine") measures every 3 ms where each segment is, starts the
// next one paused a lead time ahead, lets it sound when the one before ends
// (or fades one into the other), follows loops and returns finished
// segments and streams to their free lists. A music player owns one engine:
// the player decides what to queue, the engine when it sounds. In raw mode
// the player borrows one stream (HoldSlot) for a plain piece.
//
// Locks: the engine lock guards the lists, slots, requests and the stored
// parameters; library calls are made under it (the library takes its
// stream locks inside). Callers that also hold their own lock take it
// first. Nothing is allocated after creation.
//
// Sections: creation, the engine, the request file.

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "pf/os/sync.h"
#include "sound/front_end/sound_stream_file.h"

namespace hxgl {

class CDX9SimpleThread;
class CSoundDevice;
class CSoundStreamPlayer;
class CSoundStreamset;
class IMemoryAllocator;

// ------------------------------------------------------------- creation ---
struct ATStreamEngineSetup {
  CSoundDevice* device = nullptr;
  uint32_t streamCount = 2;  // 2 to 4
  uint32_t leadTime = 1000;  // ms
  uint32_t firstBufferSize = 0x80000;
  uint32_t otherBufferSize = 0x80000;
  int32_t priority = 6;
  uint32_t spare = 0;
};

// Request flags.
inline constexpr uint32_t kSegLooping = 0x1;
inline constexpr uint32_t kSegOpenEnd = 0x2;
inline constexpr uint32_t kSegLoopRegion = 0x4;
inline constexpr uint32_t kSegEntryOffset = 0x8;
inline constexpr uint32_t kSegFadeIn = 0x10;
inline constexpr uint32_t kSegCrossfade = 0x20;
inline constexpr uint32_t kSegFadeOutCurveMask = 0x300;
inline constexpr uint32_t kSegFadeInCurveMask = 0x3000;

// Stream status bits the engine reads.
inline constexpr uint32_t kEngineStreamPlaying = 0x1;
inline constexpr uint32_t kEngineStreamStarting = 0x2;
inline constexpr uint32_t kEngineStreamPaused = 0x8;
inline constexpr uint32_t kEngineStreamBusy = 0x0B;

// A stream's start parameters as the library takes them (stream flags 0x8,
// 0x10, 0x20 and 0x40 mark volume, pitch, third and fourth parameter as
// given; 0x1 starts paused; bits 14..15 the unit of the start position).
struct ATStreamStart {
  uint32_t flags = 0;
  uint8_t startByte = 0;
  uint32_t position = 0;
  uint32_t fadeIn = 0;
  uint32_t fadeCurve = 1;
  float volume = 1.0f;
  float pitch = 0.0f;
  float param3 = 0.0f;
  uint32_t param4 = 0;
  int32_t loop = 0;
  uint32_t levelCount = 0;
  struct Level {
    uint32_t channel;
    float level;
  } levels[6] = {};
};

// Starts a library stream on `file` at byte `offset`; the library's result.
int32_t StartLibraryStream(CSoundStreamPlayer* player, hxsl::CHxslStrFile* file, uint64_t offset,
                           const ATStreamStart& start);

class CSoundATStreamEngine;

// Null for a stream count outside 2..4, a missing device, an allocator (null:
// the system allocator) that is not thread-safe, no memory, or a failed
// set-up; nothing stays allocated then. Else the engine with one reference
// (the device gains one too); its thread runs.
CSoundATStreamEngine* CreateATStreamEngine(const ATStreamEngineSetup& setup, IMemoryAllocator* allocator);

// ------------------------------------------------------------- the engine ---
class CSoundATStreamEngine : public CSafeResource {
 public:
  // ---------------------------------------------------- the request file ---
  // The stream file of a request: the engine's stream file with an optional
  // cache of the first bytes (served under its own lock). The engine attaches
  // no cache, so every read reaches the file.
  class CCachedSoundStreamFile : public CSoundStreamFile {
   public:
    int32_t Close() override;
    int32_t Read(void* buffer, uint32_t size, uint64_t offset, uint32_t* error) override;
    void SetCache(const void* data, uint64_t length);

   private:
    pf::os::CCriticalSection cacheLock_;
    const uint8_t* cacheData_ = nullptr;
    uint64_t cacheLength_ = 0;
  };

  static constexpr uint32_t kRequestCount = 8;
  static constexpr uint32_t kMaxStreams = 4;
  static constexpr uint32_t kPassMs = 3;

  // Shuts down, drops the device and frees the block.
  void Destroy() override;

  // Queue a segment: the `size` bytes at `offset` of `source` (a file opened
  // through the file device, or a memory file), audible `leadIn` ms before
  // the one before ends, over after leadIn + length ms. Its key, or 0 (no
  // free request, the range cannot be opened, not running or a slot held).
  uint32_t QueueSegment(CSoundStreamFile* source, uint64_t offset, uint32_t size, uint32_t leadIn, uint32_t length,
                        uint32_t flags, uint32_t value);
  // Puts another range into a queued request that has not started, when
  // the one before is not open-ended and has at least leadIn + lead time
  // left and nothing after it has started; the requests after it are freed.
  bool ReplaceSegment(uint32_t key, CSoundStreamFile* source, uint64_t offset, uint32_t size, uint32_t leadIn,
                      uint32_t length, uint32_t flags, uint32_t value);
  // Queue a section of a music file (loops, crossfades, entry offset; see
  // the source for the rules). Its key or 0.
  uint32_t QueueSection(int32_t entryOffset, uint32_t flags, CSoundStreamFile* source, uint64_t offset,
                        uint32_t size, uint32_t rate, uint32_t loopStart, uint32_t loopLength, uint32_t fadeIn,
                        uint32_t fadeOut, uint32_t end, uint32_t streamFlags, uint32_t value);
  void StopSegment(uint32_t key, uint32_t fade);
  void StopAll();
  void PauseAll();
  void ResumeAll();
  bool IsQueued(uint32_t key);
  // 0 when not found, -1 when not running or a slot is held.
  int64_t GetPosition(uint32_t key);
  bool IsIdle();
  bool HasFreeRequest();
  uint32_t GetRequestStatus(uint32_t key);
  uint32_t GetSoundingStatus();
  void SetVolume(float active, float ending);
  void SetFaderVolume(float volume, uint32_t fade);
  void SetPitch(float octaves);
  void SetParam3(float value);
  void SetParam4(uint32_t value);
  void SetChannelLevel(uint32_t channel, float level);
  void SetChannelLevels(const float levels[6]);
  void SetLoop(uint32_t key, bool on);
  void SetLeadTime(uint32_t ms);
  void SetStartByte(uint8_t value);
  // Raw mode: a free slot's player for the caller's own use (any free slot
  // when both buffer sizes are equal, else only the first), or null.
  CSoundStreamPlayer* HoldSlot();
  // Gives the held slot back: to the released list with a reference on
  // `set` while it still plays (`keepPlaying`), else to the free list.
  void ReleaseHeldSlot(bool keepPlaying, CSoundStreamset* set);
  // Hands pending commands of the held slot, or of every slot of the
  // active and ending requests, to the library at once.
  void Kick();
  // Ends the thread and releases the slots, stream sets and requests.
  void Shutdown();

  uint32_t GetLeadTime();
  float GetVolume();
  uint32_t GetStreamCount() const { return streamCount_; }
  CSoundDevice* GetDevice() const { return device_; }

 private:
  friend CSoundATStreamEngine* CreateATStreamEngine(const ATStreamEngineSetup&, IMemoryAllocator*);

  struct Slot {
    CSoundStreamPlayer* player = nullptr;
    CSoundStreamset* set = nullptr;
  };
  struct Request {
    uint32_t key = 0;
    CCachedSoundStreamFile file;
    int32_t slot = -1;
    uint32_t position = 0;
    uint32_t streamFlags = 0;
    uint32_t leadIn = 0;
    uint32_t end = 0;
    uint32_t tick = 0;
    uint32_t value = 0;
    uint8_t started = 0;
    uint32_t flags = 0;
    uint32_t rate = 0;
    uint32_t loopStart = 0;
    uint32_t loopLength = 0;
    uint32_t entryOffset = 0;
    uint32_t fadeIn = 0;
    uint32_t fadeOut = 0;
    int32_t crossfadeStart = 0;
    uint32_t loopCount = 0;
  };
  // An ordered list of indices (slots or requests).
  struct IndexList {
    int8_t items[kRequestCount] = {};
    uint32_t count = 0;
    void PushBack(int32_t i) {
      if (count < kRequestCount) items[count++] = static_cast<int8_t>(i);
    }
    bool Remove(int32_t i);
    bool Contains(int32_t i) const;
    int32_t PopFront();
    int32_t IndexOf(int32_t i) const;
  };

  CSoundATStreamEngine() = default;
  ~CSoundATStreamEngine() override = default;

  bool SetUp(uint32_t firstBuffer, uint32_t otherBuffer, int32_t priority);
  static uint32_t ThreadMain(CDX9SimpleThread* thread, void* self);
  void Run();
  void Pass();
  void ShutdownStreams();
  bool Usable() const { return running_ != 0 && held_ < 0; }
  int32_t FindActive(uint32_t key) const;
  // Takes a free request, fresh, with its file opened on the source range;
  // -1 when none is free or the range cannot be opened (the request is freed).
  int32_t TakeRequest(CSoundStreamFile* source, uint64_t offset, uint32_t size);
  bool OpenRange(Request& r, CSoundStreamFile* source, uint64_t offset, uint32_t size);
  // The plain segment's fields, shared by queueing and replacing one.
  static void SetSegment(Request& r, uint32_t leadIn, uint32_t length, uint32_t flags, uint32_t value);
  // Frees request `index`; `closeFile` false leaves its file open for the
  // shutdown to close once the slot players (and their readers) are gone.
  void FreeRequest(int32_t index, bool closeFile = true);
  void FreeSlot(int32_t slot);
  void StartRequest(Request& r, int32_t slot);
  void AdvanceByClock(Request& r, uint32_t now);
  void UpdatePosition(Request& r, uint32_t now);
  uint32_t StreamState(int32_t slot) const;
  uint32_t VoiceMask(int32_t slot) const;
  void ProcessVoices(uint32_t mask);
  static int64_t Remaining(const Request& r) {
    const int64_t left = static_cast<int64_t>(r.end) - static_cast<int64_t>(r.position);
    return left > 0 ? left : 0;
  }

  CSoundDevice* device_ = nullptr;
  IMemoryAllocator* allocator_ = nullptr;
  pf::os::CCriticalSection lock_;
  CDX9SimpleThread* thread_ = nullptr;
  uint32_t streamCount_ = 0;
  uint32_t firstBuffer_ = 0;
  uint32_t otherBuffer_ = 0;
  uint32_t leadTime_ = 1000;
  uint8_t running_ = 0;
  uint8_t threadDone_ = 0;
  Slot* slots_ = nullptr;
  IndexList freeSlots_;
  IndexList releasedSlots_;
  int32_t held_ = -1;
  Request* requests_ = nullptr;
  IndexList active_;
  IndexList ending_;
  IndexList freeRequests_;
  uint32_t keyCounter_ = 1;
  float volume_ = 1.0f;
  float pitch_ = 0.0f;
  float param3_ = 0.0f;
  uint32_t param4_ = 0;
  uint8_t startByte_ = 0;
  uint8_t paused_ = 0;
};

}  // namespace hxgl
