/*
 * Plays queued audio segments one after another over a small set of streaming players, with
 * lead-ins and crossfades between neighbours. Callers edit the queue under lock_, while a worker
 * thread runs Pass, which starts each due request paused, resumes it at the right moment, follows
 * its position and frees it after its end. A request goes from the free list to active_ and back,
 * by way of ending_ when a stop has to wait for its stream. A player slot is free, tied to a
 * request, lent out as held_, or playing out in releasedSlots_. Internal helpers such as
 * TakeRequest, FreeSlot and Pass expect lock_ to be held already. Shutdown joins the worker, then
 * releases the players, and closes the request files last, because the players read through them.
 */
#include "sound/front_end/sound_at_stream_engine.h"

#include <cmath>
#include <new>

#include "engine/core/memory/align_up.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/threads/dx9_simple_thread.h"
#include "pf/os/sync.h"
#include "pf/os/time.h"
#include "sound/front_end/sound_device.h"
#include "sound/front_end/sound_stream_player.h"
#include "sound/front_end/sound_streamset.h"
#include "sound/hxsl/hxsl_device_core.h"

// Sections: the library stream start, the request file, creation, the
// operations, the pass, shutdown.

namespace hxgl {

namespace {

constexpr uint32_t kStackBytes = 0x10000;
// A segment sounds this long before its predecessor's end at the latest.
constexpr uint32_t kSoundMarginMs = 10;
// Stream flags every segment start adds: start paused, volume, pitch, third
// and fourth parameter given.
constexpr uint32_t kSegmentStartFlags = 0x79;
// StartRequest puts this in place of the bits 0xC000 when a request has an entry offset, which is
// kept in milliseconds.
constexpr uint32_t kStartInMilliseconds = 0x4000;
// Upper bound for the polling loop in ShutdownStreams, so a stream that stays busy cannot block
// the shutdown for ever.
constexpr uint32_t kShutdownWaitMs = 5000;

// The library fade curve of a request's fade-in (0x1000..0x3000) or
// fade-out (0x100..0x300) bits: 2, 3, 4; else 1 (linear).
uint32_t CurveOfBits(uint32_t bits) { return bits != 0 ? bits + 1 : 1; }

uint32_t ScaledElapsed(uint32_t elapsed, float pitch) {
  if (pitch == 0.0f) return elapsed;
  return static_cast<uint32_t>(static_cast<double>(elapsed) * std::exp2(static_cast<double>(pitch)));
}

}  // namespace

// --------------------------------------------------- the library stream start ---

int32_t StartLibraryStream(CSoundStreamPlayer* player, hxsl::CHxslStrFile* file, uint64_t offset,
                           const ATStreamStart& start) {
  // The library takes a 32-bit offset, so a larger one is refused here instead of being cut off by
  // the cast below.
  if (player == nullptr || player->GetStream() == nullptr || offset > 0xFFFFFFFFu) return hxsl::kHxslBadArgument;
  hxsl::StreamGroupLevel levels[6];
  // Levels beyond the sixth are dropped, since the local array has room for six.
  const uint32_t count = start.levelCount < 6 ? start.levelCount : 6;
  for (uint32_t i = 0; i < count; ++i) levels[i] = {start.levels[i].channel, start.levels[i].level};
  hxsl::StreamPlayRequest request;
  request.flags = start.flags;
  request.routeKind = start.startByte;
  request.startPosition = start.position;
  request.fadeInTime = start.fadeIn;
  request.fadeCurve = start.fadeCurve;
  request.volume = start.volume;
  request.pitch = start.pitch;
  request.sendLevel = start.param3;
  request.cutoff = start.param4;
  request.loopCount = start.loop;
  request.groupLevelCount = count;
  request.groupLevels = count != 0 ? levels : nullptr;
  return hxsl::StreamPlay(player->GetStream(), file, static_cast<uint32_t>(offset), &request);
}

// ------------------------------------------------------------ the request file ---

int32_t CSoundATStreamEngine::CCachedSoundStreamFile::Close() {
  // The file closes first and the cache is detached afterwards. The cached bytes are not freed, as
  // this class merely points at them.
  const int32_t result = CSoundStreamFile::Close();
  pf::os::CScopedLock hold(cacheLock_);
  cacheData_ = nullptr;
  cacheLength_ = 0;
  return result;
}

// Keeps the pointer without copying, so the bytes must stay valid until Close or another SetCache.
// Null data switches the cache off whatever length is given.
void CSoundATStreamEngine::CCachedSoundStreamFile::SetCache(const void* data, uint64_t length) {
  pf::os::CScopedLock hold(cacheLock_);
  cacheData_ = static_cast<const uint8_t*>(data);
  cacheLength_ = data != nullptr ? length : 0;
}

// Serves the part of a read that lies in the cached start of the file from memory and passes the
// rest to the file. With 4096 bytes cached, a read of 1000 at offset 3500 copies 596 bytes and
// then reads 404 at offset 4096. An offset at or past the cache's end goes to the file unchanged.
int32_t CSoundATStreamEngine::CCachedSoundStreamFile::Read(void* buffer, uint32_t size, uint64_t offset,
                                                           uint32_t* error) {
  // Null buffers and empty reads go to the base class, so its own result and error code apply to
  // them.
  if (buffer == nullptr || size == 0) return CSoundStreamFile::Read(buffer, size, offset, error);
  uint32_t copied = 0;
  {
    // The lock covers the copy, so SetCache or Close cannot swap the cache half way through. It is
    // dropped before the file read, which may take long.
    pf::os::CScopedLock hold(cacheLock_);
    if (cacheData_ != nullptr && offset < cacheLength_) {
      const uint64_t available = cacheLength_ - offset;
      copied = available < size ? static_cast<uint32_t>(available) : size;
      for (uint32_t i = 0; i < copied; ++i) static_cast<uint8_t*>(buffer)[i] = cacheData_[offset + i];
    }
  }
  if (copied == size) {
    if (error != nullptr) *error = 0;
    return hxsl::kStrFileOk;
  }
  return CSoundStreamFile::Read(static_cast<uint8_t*>(buffer) + copied, size - copied, offset + copied, error);
}

// ---------------------------------------------------------------- index lists ---

bool CSoundATStreamEngine::IndexList::Remove(int32_t i) {
  // Closes the gap by shifting, so the remaining entries keep their order. active_ depends on
  // this, because its order is the playing order.
  const int32_t at = IndexOf(i);
  if (at < 0) return false;
  for (uint32_t k = static_cast<uint32_t>(at); k + 1 < count; ++k) items[k] = items[k + 1];
  --count;
  return true;
}

bool CSoundATStreamEngine::IndexList::Contains(int32_t i) const { return IndexOf(i) >= 0; }

int32_t CSoundATStreamEngine::IndexList::IndexOf(int32_t i) const {
  for (uint32_t k = 0; k < count; ++k) {
    if (items[k] == i) return static_cast<int32_t>(k);
  }
  return -1;
}

// Takes the oldest entry, or gives -1 when the list is empty; TakeRequest passes that on as "no
// request left".
int32_t CSoundATStreamEngine::IndexList::PopFront() {
  if (count == 0) return -1;
  const int32_t first = items[0];
  Remove(first);
  return first;
}

// ------------------------------------------------------------------- creation ---

CSoundATStreamEngine* CreateATStreamEngine(const ATStreamEngineSetup& setup, IMemoryAllocator* allocator) {
  // Two streams are the least with which a segment can be made ready while its predecessor still
  // sounds.
  if (setup.streamCount < 2 || setup.streamCount > CSoundATStreamEngine::kMaxStreams || setup.device == nullptr) {
    return nullptr;
  }
  if (allocator == nullptr) allocator = GetSystemAllocator();
  // Memory is later freed in Destroy, possibly on another thread than this one, so an allocator
  // without thread safety is refused.
  if (allocator == nullptr || !allocator->IsThreadSafe()) return nullptr;
  using Engine = CSoundATStreamEngine;
  // Engine, slots and requests share one block in that order. The first two sizes are rounded up
  // to 16, so the arrays behind them start on 16-byte boundaries, and Destroy has a single block
  // to free.
  const uint64_t engineBytes = RoundUp16(sizeof(Engine));
  const uint64_t slotBytes = RoundUp16(sizeof(Engine::Slot) * setup.streamCount);
  const uint64_t requestBytes = sizeof(Engine::Request) * Engine::kRequestCount;
  void* block = allocator->AllocAligned(static_cast<uint32_t>(engineBytes + slotBytes + requestBytes), 16,
                                        kSoundFrontEndTag);
  if (block == nullptr) return nullptr;
  auto* engine = new (block) Engine();
  engine->allocator_ = allocator;
  engine->device_ = setup.device;
  engine->streamCount_ = setup.streamCount;
  // A lead time under 100 ms is replaced by 1000 here, whereas SetLeadTime ignores such a value
  // and keeps the old one.
  engine->leadTime_ = setup.leadTime >= 100 ? setup.leadTime : 1000;
  auto* bytes = static_cast<uint8_t*>(block);
  engine->slots_ = new (bytes + engineBytes) Engine::Slot[setup.streamCount];
  engine->requests_ = new (bytes + engineBytes + slotBytes) Engine::Request[Engine::kRequestCount];
  if (!engine->SetUp(setup.firstBufferSize, setup.otherBufferSize, setup.priority)) {
    engine->device_ = nullptr;  // the device was never referenced
    engine->Destroy();
    return nullptr;
  }
  // The reference is taken after SetUp has succeeded and is given back at the end of Destroy.
  setup.device->AddRef();
  engine->SetRefCount(1);
  return engine;
}

// Creates one player per slot, fills the free lists and starts the worker. On failure the players
// made so far stay in their slots, and the caller's Destroy releases them.
bool CSoundATStreamEngine::SetUp(uint32_t firstBuffer, uint32_t otherBuffer, int32_t priority) {
  SoundStreamSettings& settings = device_->StreamSettings();
  // The buffer size is a setting of the device, read when a player is created. It is changed for
  // each player and put back afterwards, also on failure, so that other users of the device don't
  // inherit it.
  const uint32_t savedSize = settings.bufferSize;
  bool ok = true;
  for (uint32_t i = 0; i < streamCount_ && ok; ++i) {
    // Slot 0 alone gets the first size; HoldSlot relies on this when the two sizes differ.
    settings.bufferSize = i == 0 ? firstBuffer : otherBuffer;
    CSoundStreamPlayer* player = CSoundStreamPlayer::Create(device_);
    if (player == nullptr) {
      ok = false;
      break;
    }
    slots_[i].player = player;
    freeSlots_.PushBack(static_cast<int32_t>(i));
    hxsl::CHxslStreamPlayer* stream = player->GetStream();
    hxsl::StreamSetVolume(stream, volume_);
    hxsl::StreamSetPitch(stream, pitch_);
    hxsl::StreamSetSendLevel(stream, param3_);
    hxsl::StreamSetLowPass(stream, param4_);
  }
  settings.bufferSize = savedSize;
  if (!ok) return false;
  for (uint32_t i = 0; i < kRequestCount; ++i) freeRequests_.PushBack(static_cast<int32_t>(i));
  firstBuffer_ = firstBuffer;
  otherBuffer_ = otherBuffer;
  // Must be set before the thread runs, or Run would see 0 and go straight to the shutdown path.
  running_ = 1;
  thread_ = CDX9SimpleThread::Create(priority, GetGlobalSystem(), &CSoundATStreamEngine::ThreadMain, this,
                                     kStackBytes, "ATStreamEngine");
  if (thread_ == nullptr) {
    running_ = 0;
    return false;
  }
  // The start event is set last, after thread_ has been stored and checked.
  thread_->GetStartEvent()->Set();
  return true;
}

// Ends the streams, then destroys the object inside its own block. The requests lie behind the
// engine rather than in it, so their destructors are called by hand.
void CSoundATStreamEngine::Destroy() {
  Shutdown();
  // Copied to locals because the members are gone once the destructor has run, while the allocator
  // and the device are still needed after it.
  CSoundDevice* device = device_;
  IMemoryAllocator* allocator = allocator_;
  if (requests_ != nullptr) {
    for (uint32_t i = 0; i < kRequestCount; ++i) requests_[i].~Request();
  }
  this->~CSoundATStreamEngine();
  if (allocator != nullptr) allocator->Free(this);
  if (device != nullptr) device->Release();
}

// ----------------------------------------------------------------- operations ---

int32_t CSoundATStreamEngine::FindActive(uint32_t key) const {
  if (key == 0) return -1;
  for (uint32_t k = 0; k < active_.count; ++k) {
    if (requests_[active_.items[k]].key == key) return active_.items[k];
  }
  return -1;
}

// Takes a free request, gives it a new key, resets its fields and opens its file range. It does
// not queue the request; the caller fills in the timing and adds it to active_. A result of -1
// means that no request was free or that the range could not be opened.
int32_t CSoundATStreamEngine::TakeRequest(CSoundStreamFile* source, uint64_t offset, uint32_t size) {
  const int32_t index = freeRequests_.PopFront();
  if (index < 0) return -1;
  Request& r = requests_[index];
  r.key = keyCounter_;
  // After 0xFFFFFFFF the counter goes on with 1, since 0 is the failure value of the queue calls.
  keyCounter_ = keyCounter_ == 0xFFFFFFFFu ? 1 : keyCounter_ + 1;
  r.slot = -1;
  r.position = 0;
  r.started = 0;
  r.flags = 0;
  r.streamFlags = 0;
  r.leadIn = 0;
  r.end = 0;
  r.value = 0;
  r.rate = 0;
  r.loopStart = 0;
  r.loopLength = 0;
  r.entryOffset = 0;
  r.fadeIn = 0;
  r.fadeOut = 0;
  r.crossfadeStart = 0;
  r.loopCount = 0;
  r.tick = pf::os::TickCount();
  if (!OpenRange(r, source, offset, size)) {
    FreeRequest(index);
    return -1;
  }
  return index;
}

// Gives the request a file of its own over part of the source: a view of the memory, or a range
// opened on the source's device handle. A closed source or an empty range fails.
bool CSoundATStreamEngine::OpenRange(Request& r, CSoundStreamFile* source, uint64_t offset, uint32_t size) {
  if (source == nullptr || !source->IsOpen() || size == 0) return false;
  if (source->IsMemory()) {
    // Subtracting after the first test avoids an overflow that offset + size could have. In a
    // source of 1000 bytes, offset 900 leaves 100, so a size of 200 is refused.
    if (offset > source->GetSize() || source->GetSize() - offset < size) return false;
    return r.file.OpenMemory(source->GetPointer(offset), size) == hxsl::kStrFileOk;
  }
  uint32_t error = 0;
  return r.file.OpenDeviceEx(source->DeviceHandle(), offset, size, 1, 5, &error) == hxsl::kStrFileOk;
}

// Returns a request to the free list from whichever list holds it. The slot number is simply
// forgotten, so a slot in use must be freed before, as Pass does. ShutdownStreams passes false for
// closeFile because a stream may still be reading.
void CSoundATStreamEngine::FreeRequest(int32_t index, bool closeFile) {
  Request& r = requests_[index];
  active_.Remove(index);
  ending_.Remove(index);
  if (closeFile) r.file.Close();
  r.key = 0;
  r.flags = 0;
  r.position = 0;
  r.end = 0;
  r.slot = -1;
  // The test keeps an index from entering the list twice, which would hand the same request to two
  // callers.
  if (!freeRequests_.Contains(index)) freeRequests_.PushBack(index);
}

// Makes a slot available again and drops the streamset it kept alive, if there is one. Negative
// slots are ignored.
void CSoundATStreamEngine::FreeSlot(int32_t slot) {
  if (slot < 0) return;
  // The use of the file ends before the set is released, because the file is reached through the
  // set.
  if (slots_[slot].set != nullptr) hxsl::StreamFileUnuse(slots_[slot].set->GetFile());
  ReleaseAndClear(&slots_[slot].set);
  releasedSlots_.Remove(slot);
  if (!freeSlots_.Contains(slot)) freeSlots_.PushBack(slot);
}

// Positions count from the start of the lead-in, so the end includes it: a lead-in of 200 and a
// length of 3000 give an end of 3200.
void CSoundATStreamEngine::SetSegment(Request& r, uint32_t leadIn, uint32_t length, uint32_t flags, uint32_t value) {
  r.streamFlags = flags;
  r.leadIn = leadIn;
  r.end = leadIn + length;
  r.value = value;
}

// Adds a segment with a known length behind the last one and returns its key, or 0 on failure. No
// stream is started here; Pass does that once the segment is due.
uint32_t CSoundATStreamEngine::QueueSegment(CSoundStreamFile* source, uint64_t offset, uint32_t size,
                                            uint32_t leadIn, uint32_t length, uint32_t flags, uint32_t value) {
  pf::os::CScopedLock hold(lock_);
  if (!Usable()) return 0;
  const int32_t index = TakeRequest(source, offset, size);
  if (index < 0) return 0;
  Request& r = requests_[index];
  SetSegment(r, leadIn, length, flags, value);
  active_.PushBack(index);
  return r.key;
}

// Swaps the contents of a queued segment that has no stream yet and keeps its key. Everything
// queued behind it is dropped, since it was meant to follow the old contents. If the new range
// cannot be opened, the segment itself is lost too.
bool CSoundATStreamEngine::ReplaceSegment(uint32_t key, CSoundStreamFile* source, uint64_t offset, uint32_t size,
                                          uint32_t leadIn, uint32_t length, uint32_t flags, uint32_t value) {
  pf::os::CScopedLock hold(lock_);
  if (!Usable()) return false;
  const int32_t index = FindActive(key);
  if (index < 0) return false;
  Request& r = requests_[index];
  if (r.slot >= 0 || r.started != 0) return false;
  const int32_t at = active_.IndexOf(index);
  if (at > 0) {
    const Request& p = requests_[active_.items[at - 1]];
    // The predecessor must have enough time left that Pass would not be due to start this segment.
    // With a lead-in of 200 and a lead time of 1000, 1200 ms left is enough and 1199 is not. An
    // open end makes the successor due at once, so it is refused as well.
    if ((p.flags & kSegOpenEnd) != 0 || Remaining(p) < static_cast<int64_t>(leadIn) + leadTime_) return false;
  }
  // All later requests are checked before the first is dropped, so a refusal leaves the queue as
  // it was.
  for (uint32_t k = static_cast<uint32_t>(at) + 1; k < active_.count; ++k) {
    const Request& later = requests_[active_.items[k]];
    if (later.slot >= 0 || later.started != 0) return false;
  }
  while (active_.count > static_cast<uint32_t>(at) + 1) FreeRequest(active_.items[active_.count - 1]);
  r.file.Close();
  if (!OpenRange(r, source, offset, size)) {
    FreeRequest(index);
    return false;
  }
  SetSegment(r, leadIn, length, flags, value);
  r.position = 0;
  r.tick = pf::os::TickCount();
  return true;
}

// Adds a section that keeps playing until another section follows it. Its arrival is what gives
// the predecessor an end: the second half of this method ends the predecessor's looping and sets
// its end and fade-out.
uint32_t CSoundATStreamEngine::QueueSection(int32_t entryOffset, uint32_t flags, CSoundStreamFile* source,
                                            uint64_t offset, uint32_t size, uint32_t rate, uint32_t loopStart,
                                            uint32_t loopLength, uint32_t fadeIn, uint32_t fadeOut, uint32_t end,
                                            uint32_t streamFlags, uint32_t value) {
  pf::os::CScopedLock hold(lock_);
  if (!Usable()) return 0;
  const int32_t index = TakeRequest(source, offset, size);
  if (index < 0) return 0;
  Request& r = requests_[index];
  r.end = 0;
  // A negative entry offset is a lead-in before the section's start, a positive one skips into it:
  // -500 gives a lead-in of 500, and 500 starts playing at position 500. Widening before the
  // negation keeps the smallest int32_t value from overflowing.
  r.leadIn = entryOffset < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(entryOffset)) : 0;
  r.flags = kSegLooping;
  if (loopLength != 0) {
    r.flags |= kSegLoopRegion;
    r.loopStart = loopStart;
    r.loopLength = loopLength;
  }
  r.rate = rate;
  r.value = value;
  r.streamFlags = streamFlags;
  if (entryOffset > 0) {
    r.flags |= kSegEntryOffset;
    r.entryOffset = static_cast<uint32_t>(entryOffset);
    r.position = r.entryOffset;
  }
  if (fadeIn != 0) {
    r.flags |= kSegFadeIn | (flags & kSegFadeInCurveMask);
    r.fadeIn = fadeIn;
  }
  active_.PushBack(index);
  // Without a predecessor there is nothing to end or to fade.
  if (active_.count < 2) return r.key;
  // The new request is already the last entry, so its predecessor is the one before it.
  Request& p = requests_[active_.items[active_.count - 2]];
  p.flags &= ~kSegLooping;
  if (end != 0) {
    // Bit 0 makes the end relative to where the predecessor is now; otherwise it is a position
    // within the section.
    if ((flags & 1) != 0) {
      p.end = p.position + end;
    } else {
      p.end = end;
      // If the loop has already passed that point, the end moves into the next round. With a loop
      // start of 44100, a length of 88200 and a rate of 44100 samples, 3000 ms are added, so an
      // end of 500 becomes 3500. The product is formed in 64 bits because it can exceed 32.
      if (p.position > p.end && (p.flags & kSegLoopRegion) != 0 && p.rate != 0) {
        p.end += static_cast<uint32_t>((uint64_t{p.loopStart} + p.loopLength) * 1000 / p.rate);
      }
    }
  } else {
    // With no end given, the successor is due at once and does not wait for any remaining time.
    p.flags |= kSegOpenEnd;
  }
  p.flags |= kSegCrossfade;
  if (fadeOut != 0) {
    p.fadeOut = fadeOut;
    // The fade-out's start is counted from the predecessor's end, negative being before it. Pass
    // treats 0 specially and starts the fade together with the successor.
    int64_t start = 0;
    if ((flags & 0x30) == 0x10 && fadeIn != 0) {
      // Lets both fades finish together: a fade-in of 3000 and a fade-out of 1000 start the
      // fade-out 2000 ms after the end.
      start = static_cast<int64_t>(fadeIn) - fadeOut;
    } else if ((flags & 0x20) != 0) {
      // Lets the fade-out finish at the predecessor's end.
      start = -static_cast<int64_t>(fadeOut);
    }
    // The successor comes in earlier by its lead-in, so the fade moves with it. A fade-out of 2000
    // under bit 0x20 with a lead-in of 500 gives -2500.
    start -= r.leadIn;
    // Keeps the start from lying before position 0: with an end of 2000, -2500 becomes -2000.
    if (start < -static_cast<int64_t>(p.end)) start = -static_cast<int64_t>(p.end);
    p.crossfadeStart = static_cast<int32_t>(start);
    const uint32_t curve = (flags >> 8) & 0xF;
    p.flags &= ~kSegFadeOutCurveMask;
    // Other curve numbers leave the bits at zero, for which CurveOfBits gives the linear curve.
    if (curve >= 1 && curve <= 3) p.flags |= curve << 8;
  } else {
    p.fadeOut = 0;
  }
  return r.key;
}

// Takes one segment out of the queue, so its key is unknown from here on. Without a stream it is
// freed at once; otherwise it waits in ending_ until Pass finds the stream quiet.
void CSoundATStreamEngine::StopSegment(uint32_t key, uint32_t fade) {
  pf::os::CScopedLock hold(lock_);
  const int32_t index = FindActive(key);
  if (index < 0) return;
  Request& r = requests_[index];
  active_.Remove(index);
  if (r.slot < 0) {
    FreeRequest(index);
    return;
  }
  ending_.PushBack(index);
  // A stream that was prepared but not yet resumed has made no sound, so it is stopped without a
  // fade.
  hxsl::StreamStop(slots_[r.slot].player->GetStream(), r.started != 0 ? fade : 0, 0);
  // Tells Pass that the stop has been issued. Otherwise it would stop the stream again without a
  // fade and cut this one short.
  r.started = 1;
}

// Silences released slots, queued requests and requests already fading out, all without a fade. A
// held slot is left to its holder.
void CSoundATStreamEngine::StopAll() {
  pf::os::CScopedLock hold(lock_);
  for (uint32_t k = 0; k < releasedSlots_.count; ++k) {
    hxsl::StreamStop(slots_[releasedSlots_.items[k]].player->GetStream(), 0, 0);
  }
  while (active_.count != 0) {
    const int32_t index = active_.items[0];
    active_.Remove(index);
    ending_.PushBack(index);
  }
  // Works on a copy because FreeRequest takes entries out of ending_ during the loop.
  IndexList ending = ending_;
  for (uint32_t k = 0; k < ending.count; ++k) {
    Request& r = requests_[ending.items[k]];
    if (r.slot < 0) {
      FreeRequest(ending.items[k]);
    } else {
      hxsl::StreamStop(slots_[r.slot].player->GetStream(), 0, 0);
      r.started = 1;
    }
  }
}

// Pauses the stream of every slot. While paused_ is set, Pass still clears up ended streams but
// neither starts nor resumes requests.
void CSoundATStreamEngine::PauseAll() {
  pf::os::CScopedLock hold(lock_);
  if (paused_ != 0) return;
  for (uint32_t i = 0; i < streamCount_; ++i) hxsl::StreamPause(slots_[i].player->GetStream());
  paused_ = 1;
}

// Resumes the streams except those prepared for a request that is not due yet. Such a stream was
// started paused and would sound too early; Pass resumes it in time.
void CSoundATStreamEngine::ResumeAll() {
  pf::os::CScopedLock hold(lock_);
  if (paused_ == 0) return;
  for (uint32_t i = 0; i < streamCount_; ++i) {
    bool waiting = false;
    for (uint32_t k = 0; k < active_.count; ++k) {
      const Request& r = requests_[active_.items[k]];
      if (r.slot == static_cast<int32_t>(i) && r.started == 0) waiting = true;
    }
    if (!waiting) hxsl::StreamResume(slots_[i].player->GetStream());
  }
  paused_ = 0;
}

bool CSoundATStreamEngine::IsQueued(uint32_t key) {
  pf::os::CScopedLock hold(lock_);
  return FindActive(key) >= 0;
}

// Gives the position in milliseconds as the last pass left it, so it moves in steps. An unknown
// key gives 0, while -1 means that the engine is not usable.
int64_t CSoundATStreamEngine::GetPosition(uint32_t key) {
  pf::os::CScopedLock hold(lock_);
  if (!Usable()) return -1;
  const int32_t index = FindActive(key);
  return index >= 0 ? requests_[index].position : 0;
}

bool CSoundATStreamEngine::IsIdle() {
  pf::os::CScopedLock hold(lock_);
  return active_.count == 0;
}

bool CSoundATStreamEngine::HasFreeRequest() {
  pf::os::CScopedLock hold(lock_);
  return freeRequests_.count != 0;
}

uint32_t CSoundATStreamEngine::StreamState(int32_t slot) const {
  if (slot < 0) return 0;
  return hxsl::StreamGetState(slots_[slot].player->GetStream());
}

// Reports a prepared stream that awaits its moment as paused, whatever the library says. A request
// without a slot gives 0 even if it is still queued and running on the clock.
uint32_t CSoundATStreamEngine::GetRequestStatus(uint32_t key) {
  pf::os::CScopedLock hold(lock_);
  const int32_t index = FindActive(key);
  if (index < 0 || requests_[index].slot < 0) return 0;
  const Request& r = requests_[index];
  uint32_t status = StreamState(r.slot);
  if ((status & kEngineStreamBusy) != 0 && r.started == 0) status |= kEngineStreamPaused;
  return status;
}

uint32_t CSoundATStreamEngine::GetSoundingStatus() {
  pf::os::CScopedLock hold(lock_);
  // Searches from the newest entry, so during a crossfade the successor's state is given.
  for (uint32_t k = active_.count; k-- > 0;) {
    const Request& r = requests_[active_.items[k]];
    if (r.started != 0 && r.slot >= 0) return StreamState(r.slot);
  }
  return 0;
}

// Sets one volume for the queue and the held slot and another for streams that are on their way
// out. Free slots are skipped, as StartRequest passes volume_ with every start.
void CSoundATStreamEngine::SetVolume(float active, float ending) {
  pf::os::CScopedLock hold(lock_);
  if (held_ >= 0) hxsl::StreamSetVolume(slots_[held_].player->GetStream(), active);
  for (uint32_t k = 0; k < active_.count; ++k) {
    const Request& r = requests_[active_.items[k]];
    if (r.slot >= 0) hxsl::StreamSetVolume(slots_[r.slot].player->GetStream(), active);
  }
  for (uint32_t k = 0; k < releasedSlots_.count; ++k) {
    hxsl::StreamSetVolume(slots_[releasedSlots_.items[k]].player->GetStream(), ending);
  }
  for (uint32_t k = 0; k < ending_.count; ++k) {
    const Request& r = requests_[ending_.items[k]];
    if (r.slot >= 0) hxsl::StreamSetVolume(slots_[r.slot].player->GetStream(), ending);
  }
  volume_ = active;
}

// Acts on the master volume of every slot, apart from the volume kept in volume_, so the two do
// not overwrite each other here.
void CSoundATStreamEngine::SetFaderVolume(float volume, uint32_t fade) {
  pf::os::CScopedLock hold(lock_);
  for (uint32_t i = 0; i < streamCount_; ++i) {
    hxsl::StreamSetMasterVolume(slots_[i].player->GetStream(), volume, fade);
  }
}

void CSoundATStreamEngine::SetPitch(float octaves) {
  pf::os::CScopedLock hold(lock_);
  for (uint32_t i = 0; i < streamCount_; ++i) hxsl::StreamSetPitch(slots_[i].player->GetStream(), octaves);
  // Besides later starts, the stored pitch scales the clock in AdvanceByClock and the sound margin
  // in Pass.
  pitch_ = octaves;
}

void CSoundATStreamEngine::SetParam3(float value) {
  pf::os::CScopedLock hold(lock_);
  for (uint32_t i = 0; i < streamCount_; ++i) hxsl::StreamSetSendLevel(slots_[i].player->GetStream(), value);
  param3_ = value;
}

void CSoundATStreamEngine::SetParam4(uint32_t value) {
  pf::os::CScopedLock hold(lock_);
  for (uint32_t i = 0; i < streamCount_; ++i) hxsl::StreamSetLowPass(slots_[i].player->GetStream(), value);
  param4_ = value;
}

void CSoundATStreamEngine::SetChannelLevel(uint32_t channel, float level) {
  if (channel > 5) return;
  pf::os::CScopedLock hold(lock_);
  const hxsl::StreamGroupLevel pair = {channel, level};
  for (uint32_t i = 0; i < streamCount_; ++i) hxsl::StreamSetGroupLevels(slots_[i].player->GetStream(), 1, &pair);
}

void CSoundATStreamEngine::SetChannelLevels(const float levels[6]) {
  pf::os::CScopedLock hold(lock_);
  hxsl::StreamGroupLevel pairs[6];
  for (uint32_t c = 0; c < 6; ++c) pairs[c] = {c, levels[c]};
  for (uint32_t i = 0; i < streamCount_; ++i) hxsl::StreamSetGroupLevels(slots_[i].player->GetStream(), 6, pairs);
}

// Changes the loop region flag, from which StartRequest takes the loop setting of a later start,
// and tells the stream directly if there is one. kSegLooping stays as it is, so the request's end
// handling does not change.
void CSoundATStreamEngine::SetLoop(uint32_t key, bool on) {
  pf::os::CScopedLock hold(lock_);
  const int32_t index = FindActive(key);
  if (index < 0) return;
  Request& r = requests_[index];
  r.flags = on ? (r.flags | kSegLoopRegion) : (r.flags & ~kSegLoopRegion);
  if (r.slot >= 0) hxsl::StreamSetLooping(slots_[r.slot].player->GetStream(), on);
}

void CSoundATStreamEngine::SetLeadTime(uint32_t ms) {
  pf::os::CScopedLock hold(lock_);
  if (ms >= 100 && running_ != 0) leadTime_ = ms;
}

uint32_t CSoundATStreamEngine::GetLeadTime() {
  pf::os::CScopedLock hold(lock_);
  return leadTime_;
}

float CSoundATStreamEngine::GetVolume() {
  pf::os::CScopedLock hold(lock_);
  return volume_;
}

void CSoundATStreamEngine::SetStartByte(uint8_t value) {
  pf::os::CScopedLock hold(lock_);
  startByte_ = value;
}

// Lends out a free player for use outside the queue. It leaves the free list, so Pass cannot pick
// it, until ReleaseHeldSlot returns it. Null means that no suitable slot is free.
CSoundStreamPlayer* CSoundATStreamEngine::HoldSlot() {
  pf::os::CScopedLock hold(lock_);
  if (!Usable() || freeSlots_.count == 0) return nullptr;
  int32_t slot = -1;
  // With equal buffer sizes any free slot will do; otherwise only slot 0 has the first size, and
  // if it is busy the call fails.
  if (firstBuffer_ == otherBuffer_) {
    slot = freeSlots_.items[0];
  } else if (freeSlots_.Contains(0)) {
    slot = 0;
  }
  if (slot < 0) return nullptr;
  freeSlots_.Remove(slot);
  held_ = slot;
  return slots_[slot].player;
}

// Ends the loan. With keepPlaying the stream plays on in releasedSlots_ until Pass finds it quiet,
// and the set given here is kept alive for that time.
void CSoundATStreamEngine::ReleaseHeldSlot(bool keepPlaying, CSoundStreamset* set) {
  pf::os::CScopedLock hold(lock_);
  if (held_ < 0) return;
  const int32_t slot = held_;
  held_ = -1;
  if (keepPlaying) {
    // FreeSlot is used for its clearing of an earlier set and list entry. The slot must then leave
    // the free list again, as it is still sounding.
    FreeSlot(slot);
    freeSlots_.Remove(slot);
    // The slot holds a use of the set's file as well as the set, so the
    // library's own use of the file is never its last one: a last use takes
    // the global resource lock, which must not be taken under the library's
    // locks.
    if (set != nullptr) {
      set->AddRef();
      hxsl::StreamFileUse(set->GetFile());
    }
    slots_[slot].set = set;
    releasedSlots_.PushBack(slot);
  } else {
    FreeSlot(slot);
  }
}

// Gives the frame-step bit of a slot's player: index 2 yields the first player's bit shifted left
// by two. A missing slot or an index out of range gives 0, which adds nothing when masks are
// combined.
uint32_t CSoundATStreamEngine::VoiceMask(int32_t slot) const {
  if (slot < 0) return 0;
  const int32_t index = hxsl::StreamGetPlayerIndex(slots_[slot].player->GetStream());
  return index >= 0 && index < hxsl::kMaxStreamPlayers ? hxsl::kFrameStreamPlayer0 << index : 0;
}

void CSoundATStreamEngine::ProcessVoices(uint32_t mask) {
  // Mask 0 would mean every manager of the core, not none.
  if (mask != 0 && device_ != nullptr) hxsl::ProcessFrame(device_->GetCore(), mask);
}

// Runs a frame step at once for the players in use. While a slot is held, just that one is
// stepped.
void CSoundATStreamEngine::Kick() {
  pf::os::CScopedLock hold(lock_);
  uint32_t mask = 0;
  if (held_ >= 0) {
    mask = VoiceMask(held_);
  } else {
    for (uint32_t k = 0; k < active_.count; ++k) mask |= VoiceMask(requests_[active_.items[k]].slot);
    for (uint32_t k = 0; k < ending_.count; ++k) mask |= VoiceMask(requests_[ending_.items[k]].slot);
  }
  ProcessVoices(mask);
}

// ------------------------------------------------------------------- the pass ---

uint32_t CSoundATStreamEngine::ThreadMain(CDX9SimpleThread*, void* self) {
  static_cast<CSoundATStreamEngine*>(self)->Run();
  return 0;
}

// The lock is held for one pass and released for the sleep, so callers get their turn between
// passes. running_ is read under the same lock in which Shutdown clears it.
void CSoundATStreamEngine::Run() {
  for (;;) {
    lock_.Enter();
    if (running_ == 0) {
      lock_.Leave();
      break;
    }
    Pass();
    lock_.Leave();
    pf::os::Sleep(kPassMs);
  }
  ShutdownStreams();
}

// Moves the position of a request that has no stream to ask. The tick advances by the time the
// whole milliseconds account for, so the rest carries over. At pitch -1.0, 5 elapsed ms advance
// the position by 2 and the tick by 4, leaving 1 for the next pass. The unsigned difference stays
// right when the tick counter wraps.
void CSoundATStreamEngine::AdvanceByClock(Request& r, uint32_t now) {
  const uint32_t elapsed = now - r.tick;
  const uint32_t advance = ScaledElapsed(elapsed, pitch_);
  r.position += advance;
  r.tick += pitch_ == 0.0f ? advance
                           : static_cast<uint32_t>(static_cast<double>(advance) *
                                                   std::exp2(-static_cast<double>(pitch_)));
}

// Derives the position from the samples the stream has played, folding loops back into the
// section. If the status cannot be read, the old position stands.
void CSoundATStreamEngine::UpdatePosition(Request& r, uint32_t now) {
  hxsl::StreamStatus status;
  if (hxsl::StreamGetStatus(slots_[r.slot].player->GetStream(), &status) != hxsl::kHxslOk) return;
  const uint64_t played = (uint64_t{status.samplesHigh} << 32) | status.samplesLow;
  if (status.sampleRate == 0) {
    // Without a sample rate nothing can be converted, so the clock carries on, but not before the
    // position has left 0.
    if (r.position != 0) AdvanceByClock(r, now);
    return;
  }
  uint64_t samples = played;
  // The stream's count starts at the entry point, so the skipped part is added: 500 ms at 48000
  // are 24000 samples.
  if ((r.flags & kSegEntryOffset) != 0) samples += uint64_t{r.entryOffset} * status.sampleRate / 1000;
  if ((r.flags & kSegLoopRegion) != 0 && r.loopLength != 0 && samples > r.loopStart) {
    if ((r.flags & kSegLooping) != 0) {
      // With a loop start of 1000 and a length of 4000, 11000 samples are two full rounds and
      // position 3000.
      r.loopCount = static_cast<uint32_t>((samples - r.loopStart) / r.loopLength);
      samples = (samples - r.loopStart) % r.loopLength + r.loopStart;
    } else {
      // Once a successor has ended the looping, the number of rounds stays fixed. In the same
      // example 14000 samples then give 6000, so the position can run past the loop and reach the
      // end that was set.
      const uint64_t back = uint64_t{r.loopCount} * r.loopLength;
      samples = samples > back ? samples - back : 0;
    }
  }
  r.position = static_cast<uint32_t>(samples * 1000 / status.sampleRate);
  // Lets AdvanceByClock continue from here if the stream ends before the request does.
  r.tick = now;
}

// Starts the request's stream paused in the given free slot; Pass resumes it when its moment
// comes.
void CSoundATStreamEngine::StartRequest(Request& r, int32_t slot) {
  ATStreamStart start;
  start.flags = r.streamFlags | kSegmentStartFlags;
  start.startByte = startByte_;
  if ((r.flags & kSegEntryOffset) != 0) {
    start.flags = (start.flags & ~0xC000u) | kStartInMilliseconds;
    start.position = r.entryOffset;
  }
  start.fadeCurve = 1;
  if ((r.flags & kSegFadeIn) != 0) {
    start.fadeIn = r.fadeIn;
    start.fadeCurve = CurveOfBits((r.flags & kSegFadeInCurveMask) >> 12);
  }
  start.volume = volume_;
  start.pitch = pitch_;
  start.param3 = param3_;
  start.param4 = param4_;
  start.loop = (r.flags & kSegLoopRegion) != 0 ? -1 : 0;
  r.slot = slot;
  freeSlots_.Remove(slot);
  if (StartLibraryStream(slots_[slot].player, &r.file, 0, start) != hxsl::kHxslOk) {
    // Without sound the request runs on the clock until its end.
    r.slot = -1;
    FreeSlot(slot);
    r.file.Close();
  }
  // The clock counts from the start attempt, so time spent waiting for a slot is not added to a
  // silent request.
  r.tick = pf::os::TickCount();
}

// One round of the worker: frees quiet slots, then finished stops, then moves the queue on. It
// works on copies of the lists, since freeing changes the originals.
void CSoundATStreamEngine::Pass() {
  const uint32_t now = pf::os::TickCount();
  // 1. Released slots go back once their stream is quiet.
  IndexList released = releasedSlots_;
  for (uint32_t k = 0; k < released.count; ++k) {
    if ((StreamState(released.items[k]) & kEngineStreamBusy) == 0) FreeSlot(released.items[k]);
  }
  // 2. Ending requests.
  IndexList ending = ending_;
  for (uint32_t k = 0; k < ending.count; ++k) {
    const int32_t index = ending.items[k];
    Request& r = requests_[index];
    if (r.slot >= 0) {
      hxsl::CHxslStreamPlayer* stream = slots_[r.slot].player->GetStream();
      if (r.started == 0) {
        hxsl::StreamStop(stream, 0, 0);
        r.started = 1;
      }
      // The stream is still fading or draining, so slot and file stay until a later pass.
      if ((hxsl::StreamGetState(stream) & kEngineStreamBusy) != 0) continue;
      FreeSlot(r.slot);
      r.slot = -1;
    }
    FreeRequest(index);
  }
  // The clean-up above also runs while paused; starting and timing do not.
  if (paused_ != 0) return;
  // 3. Active requests in playing order.
  IndexList active = active_;
  for (uint32_t k = 0; k < active.count; ++k) {
    const int32_t index = active.items[k];
    // An entry of the copy may have been freed meanwhile. The place and the predecessor are
    // therefore looked up in the live list.
    if (!active_.Contains(index)) continue;
    Request& r = requests_[index];
    const int32_t at = active_.IndexOf(index);
    Request* p = at > 0 ? &requests_[active_.items[at - 1]] : nullptr;
    // a. Due?
    if (p != nullptr && (p->flags & kSegOpenEnd) == 0 &&
        Remaining(*p) > static_cast<int64_t>(r.leadIn) + leadTime_) {
      // Requests behind this one depend on it, so the pass ends. With a lead-in of 200 and a lead
      // time of 1000, a request is left alone while its predecessor has more than 1200 ms to go.
      break;
    }
    if (r.slot < 0 && r.started == 0) {
      // b. Not started.
      if (r.file.IsOpen()) {
        // Waiting here instead of going on keeps the playing order; the next pass tries again.
        if (freeSlots_.count == 0) break;
        StartRequest(r, freeSlots_.items[0]);
        continue;
      }
      // A closed file marks a request whose start failed. It passes its time silently, so its
      // successor still comes in on schedule.
      AdvanceByClock(r, now);
      if (r.position > r.end) FreeRequest(index);
      continue;
    }
    if (r.slot >= 0) {
      // c. Started.
      hxsl::CHxslStreamPlayer* stream = slots_[r.slot].player->GetStream();
      const uint32_t state = hxsl::StreamGetState(stream);
      // The stream cannot be resumed yet, and the requests behind it wait as well.
      if ((state & kEngineStreamStarting) != 0) break;
      const bool busy = (state & kEngineStreamBusy) != 0;
      if (busy && r.started == 0) {
        int64_t left = 0;
        if (p != nullptr && (p->flags & kSegOpenEnd) == 0) {
          // The margin is given in real time but compared with playing time, so it grows with the
          // pitch: 10 ms become 20 at pitch 1.0.
          const double margin = kSoundMarginMs * (pitch_ != 0.0f ? std::exp2(static_cast<double>(pitch_)) : 1.0);
          left = Remaining(*p) - static_cast<int64_t>(margin);
          if (left < 0) left = 0;
        }
        // With a lead-in of 200 and normal pitch, the stream is resumed once its predecessor has
        // 210 ms or less left. Without a predecessor, or behind an open end, it is resumed at
        // once.
        if (static_cast<int64_t>(r.leadIn) >= left) {
          hxsl::StreamResume(stream);
          r.started = 1;
          r.tick = now;
          uint32_t mask = VoiceMask(r.slot);
          if (p != nullptr && (p->flags & kSegCrossfade) != 0 && p->crossfadeStart == 0 && p->slot >= 0) {
            // The predecessor's fade-out starts together with this request. Both players go into
            // one mask, so a single frame step handles them, and clearing the flag keeps the stop
            // from being issued again.
            hxsl::StreamStop(slots_[p->slot].player->GetStream(), p->fadeOut,
                             CurveOfBits((p->flags & kSegFadeOutCurveMask) >> 8));
            mask |= VoiceMask(p->slot);
            p->flags &= ~kSegCrossfade;
          }
          ProcessVoices(mask);
        }
      } else if (busy && (state & kEngineStreamPlaying) != 0) {
        UpdatePosition(r, now);
      } else if (!busy) {
        // The stream is done but the request may have time left. It gives back its slot and stays
        // queued, so that the successor's timing still has something to count against.
        FreeSlot(r.slot);
        r.slot = -1;
        r.file.Close();
        r.started = 1;
      }
    } else if ((r.flags & kSegLooping) != 0) {
      // A looping section whose stream has ended (a decode failure) would
      // otherwise hold the queue for ever.
      FreeRequest(index);
      continue;
    } else {
      // A sounded request whose stream has ended runs on the clock.
      AdvanceByClock(r, now);
    }
    // A looping section has no end yet, so the end checks wait until a successor has set one.
    if ((r.flags & kSegLooping) == 0) {
      if ((r.flags & kSegCrossfade) != 0 && r.crossfadeStart != 0 && r.slot >= 0 &&
          static_cast<int64_t>(r.crossfadeStart) + r.end < static_cast<int64_t>(r.position)) {
        // Starts a fade-out that has its own moment: with an end of 10000 and a crossfade start of
        // -2500, it comes once the position is past 7500.
        hxsl::StreamStop(slots_[r.slot].player->GetStream(), r.fadeOut,
                         CurveOfBits((r.flags & kSegFadeOutCurveMask) >> 8));
        ProcessVoices(VoiceMask(r.slot));
        r.flags &= ~kSegCrossfade;
      }
      // Past its end, a request that still has a stream stays until the stream is quiet. Freeing
      // it earlier would lose track of the slot.
      if (r.end < r.position && r.slot < 0) FreeRequest(index);
    }
  }
}

// ------------------------------------------------------------------- shutdown ---

void CSoundATStreamEngine::ShutdownStreams() {
  // Runs at the end of the worker, or from Shutdown if no worker was ever created. It stops all
  // streams, waits for silence and empties the queue.
  pf::os::CScopedLock hold(lock_);
  for (uint32_t k = 0; k < releasedSlots_.count; ++k) {
    hxsl::StreamStop(slots_[releasedSlots_.items[k]].player->GetStream(), 0, 0);
  }
  uint32_t mask = 0;
  for (uint32_t i = 0; i < streamCount_; ++i) {
    if (slots_[i].player != nullptr) {
      hxsl::StreamStop(slots_[i].player->GetStream(), 0, 0);
      mask |= VoiceMask(static_cast<int32_t>(i));
    }
  }
  // The stops reach the channels with a frame step; wait (bounded) until
  // every stream is quiet before the files close under them.
  const uint32_t start = pf::os::TickCount();
  for (;;) {
    ProcessVoices(mask);
    bool quiet = true;
    for (uint32_t i = 0; i < streamCount_; ++i) {
      if (slots_[i].player != nullptr && (StreamState(static_cast<int32_t>(i)) & ~0x8000u) != 0) quiet = false;
    }
    // The unsigned difference keeps the time limit right when the tick counter wraps.
    if (quiet || pf::os::TickCount() - start > kShutdownWaitMs) break;
    // Other threads waiting for the lock can go on while this one sleeps.
    lock_.Leave();
    pf::os::Sleep(10);
    lock_.Enter();
  }
  // The files stay open: after the bounded wait a stream may still be
  // reading through them. Shutdown closes them once the slot players, and
  // with them the readers, are gone.
  while (active_.count != 0) FreeRequest(active_.items[0], false);
  while (ending_.count != 0) FreeRequest(ending_.items[0], false);
  // Tells a later Shutdown, which finds no thread, that the streams have already been stopped.
  threadDone_ = 1;
}

void CSoundATStreamEngine::Shutdown() {
  // The lock must be released before the join, because Run needs it to see the cleared flag and
  // again for its final stop.
  lock_.Enter();
  running_ = 0;
  lock_.Leave();
  if (thread_ != nullptr) {
    JoinAndRelease(&thread_);
  } else if (threadDone_ == 0 && slots_ != nullptr) {
    // Reached when SetUp failed before there was a worker, so the stop runs on the calling thread.
    ShutdownStreams();
  }
  if (slots_ != nullptr) {
    for (uint32_t i = 0; i < streamCount_; ++i) {
      // Uses and references are dropped in the same order as in FreeSlot, file before set.
      // Pointers are cleared as they go, so a second call finds nothing to release.
      if (slots_[i].set != nullptr) hxsl::StreamFileUnuse(slots_[i].set->GetFile());
      ReleaseAndClear(&slots_[i].set);
      if (slots_[i].player != nullptr) slots_[i].player->Release();
      slots_[i].player = nullptr;
    }
  }
  freeSlots_ = IndexList{};
  releasedSlots_ = IndexList{};
  held_ = -1;
  // Only now, with no reader left, the request files close.
  if (requests_ != nullptr) {
    for (uint32_t i = 0; i < kRequestCount; ++i) requests_[i].file.Close();
  }
}

}  // namespace hxgl
