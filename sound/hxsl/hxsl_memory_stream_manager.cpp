/*
 * Queues plays, stops and changes for players of in-memory streams and carries them over in
 * rounds. Request calls record fields and pending bits in a MemoryStreamEntry; FlushEntries copies
 * them into the command block of the player with the same index, PostAll posts that block along
 * with 3D data, and CollectFinished reads states back and clears entries whose sound has ended.
 * FlushEntries has to run before PostAll for a request to go out in the same round. The entries
 * and the in-use list are shared by these steps, so the manager lock must cover them.
 */
#include "sound/hxsl/hxsl_memory_stream_manager.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>

#include "pf/os/time.h"
#include "sound/hxsl/hxsl_device_core.h"

namespace hxsl {

namespace {

constexpr float kMinDistance = 1.17549e-37f;
constexpr float kMaxDistance = 3.4028235e38f;

std::atomic<uint32_t> g_handleSerial{0};

// The serial fills the upper 24 bits and the player index the low 8: serial 5 on player 2 gives
// 0x502. Serial 0x1000000 would shift to 0, so it is skipped and a handle is never 0. Relaxed
// order is enough, as only the uniqueness of the count matters.
uint32_t NextHandle(uint32_t index) {
  uint32_t serial = 0;
  do {
    serial = g_handleSerial.fetch_add(1, std::memory_order_relaxed) + 1;
  } while ((serial << 8) == 0);
  return serial << 8 | index;
}

uint32_t Round16(size_t n) { return static_cast<uint32_t>(impl::RoundUp16(n)); }

// In 64 bits: a size near 4 GiB must not wrap to a small one.
uint64_t BufferBytes(uint32_t size) {
  return impl::RoundUp16(size == 0 ? kDefaultMemoryStreamBuffer : size);
}

// The whole block in 64 bits; above 32 bits the settings are refused.
uint64_t ManagerBytes(const MemoryStreamSettings& settings) {
  // The pieces and their rounding must match the way Init carves the block; a change to one needs
  // the same change in the other.
  const uint64_t n = settings.playerCount;
  return Round16(sizeof(CHxslMemoryStreamManager)) + n * Round16(sizeof(CHxslStreamPlayer)) +
         n * BufferBytes(settings.bufferSize) + n * Round16(sizeof(MemoryStreamEntry));
}

bool Finite(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Mask 0x5 selects players 0 and 2, and mask 0 selects every player. The shift needs an index
// below 32, which the limit of four players ensures.
bool InMask(uint32_t mask, uint32_t index) { return mask == 0 || (mask & (1u << index)) != 0; }

bool Playing(const MemoryStreamEntry& e) { return (e.state & kChannelPlaying) != 0; }

// The state a play reports from its request until the player has it: playing,
// and paused too when it starts paused.
uint32_t PlayState(uint32_t flags) { return (flags & kPlayStartPaused) != 0 ? 11u : 3u; }

// The entry's play from the fields the 2D and 3D requests share; the
// caller adds its own extras.
template <typename Request>
void Fill(MemoryStreamEntry* e, CHxslStrFile* file, uint32_t argument, const Request& r) {
  // The entry holds one use of its file, given back here, in ClearEntry, in MemStreamStop or in
  // Shutdown.
  if (e->file != nullptr) StreamFileUnuse(e->file);
  StreamFileUse(file);
  e->file = file;
  e->playArgument = argument;
  e->request = StreamPlayRequest{};
  e->request.flags = r.flags;
  e->request.volume = r.volume;
  e->request.pitch = r.pitch;
  e->request.startPosition = r.startPosition;
  e->request.fadeInTime = r.fadeInTime;
  e->request.sendLevel = r.sendLevel;
  e->request.routeKind = r.routeKind;
  e->cutoff = r.cutoff;
  e->filters[0] = LowPass(r.cutoff);
  // Assigned rather than or-ed, so changes still queued for the sound this play replaces, a stop
  // included, are dropped with it.
  e->pending = kEntryPlay | kEntryFilters;
  // Set now rather than at the next flush, so that a volume or pause call made right after the
  // play finds the entry playing.
  e->state = PlayState(r.flags);
  e->handle = NextHandle(e->index);
}

}  // namespace

// Returns 0 for null settings or a total above 32 bits. The player count is not judged here;
// MemStreamCreateManager refuses one outside 1..4.
uint32_t GetMemoryStreamManagerSize(const MemoryStreamSettings* settings) {
  if (settings == nullptr) return 0;
  const uint64_t bytes = ManagerBytes(*settings);
  return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

void CHxslMemoryStreamManager::Unlink(MemoryStreamEntry* e) {
  // inUse mirrors membership of the list, which makes a second unlink harmless.
  if (!e->inUse) return;
  inUseList.Unlink(e);
  e->inUse = false;
}

void CHxslMemoryStreamManager::Append(MemoryStreamEntry* e) {
  inUseList.Append(e);
  e->inUse = true;
}

// Unlinking must come before the reset, which wipes the prev and next links the list still needs.
// The index is carried over because it ties the entry to its player for the manager's whole life.
void CHxslMemoryStreamManager::ClearEntry(MemoryStreamEntry* e) {
  Unlink(e);
  if (e->file != nullptr) StreamFileUnuse(e->file);
  const uint32_t index = e->index;
  *e = MemoryStreamEntry{};
  e->index = index;
}

// Expects core to be set already and rest to point just past the rounded manager object. On
// failure it undoes its own work through Shutdown.
int32_t CHxslMemoryStreamManager::Init(const MemoryStreamSettings& settings, uint8_t* rest) {
  if (settings.playerCount < 1 || settings.playerCount > kMaxMemoryStreamPlayers) return kHxslBadArgument;
  const uint32_t n = settings.playerCount;
  // The caller checked the whole size fits 32 bits.
  const uint32_t bufferBytes = static_cast<uint32_t>(BufferBytes(settings.bufferSize));
  uint8_t* playerMemory = rest;
  uint8_t* bufferMemory = playerMemory + n * Round16(sizeof(CHxslStreamPlayer));
  uint8_t* entryMemory = bufferMemory + n * bufferBytes;
  players = reinterpret_cast<CHxslStreamPlayer*>(playerMemory);
  entries = reinterpret_cast<MemoryStreamEntry*>(entryMemory);
  int32_t result = kHxslOk;
  for (uint32_t i = 0; i < n; ++i) {
    auto* player = new (playerMemory + i * Round16(sizeof(CHxslStreamPlayer))) CHxslStreamPlayer;
    player->core = core;
    player->registryIndex = -1;
    // Counted one by one as players are constructed, so Shutdown destroys exactly those that
    // exist.
    ++playerCount;
    StreamSettings channelSettings;
    channelSettings.buffer = bufferMemory + i * bufferBytes;
    // The ring is the memory set aside for it, never more.
    channelSettings.bufferSize = bufferBytes;
    channelSettings.defaultRoute = settings.defaultRoute;
    // After a failed Open the remaining players are still constructed but not opened. The first
    // error is kept, and Shutdown can walk all of them alike.
    if (result == kHxslOk) result = player->channel.Open(core, static_cast<int32_t>(i), channelSettings);
  }
  for (uint32_t i = 0; i < n; ++i) {
    auto* e = new (entryMemory + i * Round16(sizeof(MemoryStreamEntry))) MemoryStreamEntry;
    e->index = i;
  }
  count = n;
  if (result == kHxslOk) {
    // Registration comes last, once all players and entries are built. A negative slot is itself
    // the error code, and registryIndex then stays -1 so that Shutdown skips the unregistering.
    const int32_t slot = core->RegisterMemoryStreamManager(this);
    if (slot < 0) {
      result = slot;
    } else {
      registryIndex = slot;
    }
  }
  if (result != kHxslOk) Shutdown();
  return result;
}

namespace {

// Players lie at a stride rounded up to 16 bytes, so they must be reached through here and not by
// indexing the players pointer, whose stride is the bare object size. EntryAt does the same for
// entries.
CHxslStreamPlayer* PlayerAt(CHxslMemoryStreamManager* m, uint32_t i) {
  return reinterpret_cast<CHxslStreamPlayer*>(reinterpret_cast<uint8_t*>(m->players) +
                                              i * Round16(sizeof(CHxslStreamPlayer)));
}

MemoryStreamEntry* EntryAt(CHxslMemoryStreamManager* m, uint32_t i) {
  return reinterpret_cast<MemoryStreamEntry*>(reinterpret_cast<uint8_t*>(m->entries) +
                                              i * Round16(sizeof(MemoryStreamEntry)));
}

}  // namespace

// Leaves the core's registry before tearing anything down. The index and both counts are reset on
// the way, so a second call finds nothing to do.
void CHxslMemoryStreamManager::Shutdown() {
  if (registryIndex >= 0 && core != nullptr) core->UnregisterMemoryStreamManager(this);
  registryIndex = -1;
  for (uint32_t i = 0; i < playerCount; ++i) {
    CHxslStreamPlayer* player = PlayerAt(this, i);
    // A block not yet taken by its player still owns the file use that FlushEntries took for it.
    if (player->pending.file != nullptr) StreamFileUnuse(player->pending.file);
    player->pending.file = nullptr;
    player->channel.Close();
    player->~CHxslStreamPlayer();
  }
  for (uint32_t i = 0; i < count; ++i) {
    MemoryStreamEntry* e = EntryAt(this, i);
    if (e->file != nullptr) StreamFileUnuse(e->file);
    e->~MemoryStreamEntry();
  }
  playerCount = count = 0;
  inUseList = {};
}

// Call with the manager lock held. The first pass takes a player that is not playing; the second
// steals the oldest play the mask allows. With mask 0x3, both players busy and player 1 started
// earlier, player 1 is taken. Null means an unusable file or a mask that names no player, such as
// 0x10.
MemoryStreamEntry* CHxslMemoryStreamManager::AcquireEntry(CHxslStrFile* file, uint32_t mask) {
  if (file == nullptr || !file->IsOpen() || !file->IsMemory()) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    MemoryStreamEntry* e = EntryAt(this, i);
    if (InMask(mask, i) && !Playing(*e)) {
      // An entry whose sound has ended can still be linked until CollectFinished runs. Moving it
      // to the tail keeps the list ordered from oldest to newest play.
      Unlink(e);
      Append(e);
      return e;
    }
  }
  for (MemoryStreamEntry* e = inUseList.head; e != nullptr; e = e->next) {
    if (InMask(mask, e->index)) {
      Unlink(e);
      Append(e);
      return e;
    }
  }
  return nullptr;
}

int32_t CHxslMemoryStreamManager::FlushEntries() {
  if (playerCount == 0) return kHxslAbsent;
  const uint32_t now = pf::os::TimeGetTime();
  SeFadeRamp::StartPending(master, now);
  // The master fade is worked out once per call, and its level goes to the players only when
  // Evaluate reports true.
  if (SeFadeRamp::Evaluate(master, now)) {
    for (uint32_t i = 0; i < playerCount; ++i) StreamSetMasterVolume(PlayerAt(this, i), master.current, 0);
  }
  for (MemoryStreamEntry* e = inUseList.head; e != nullptr; e = e->next) {
    if (e->pending == 0) continue;
    CHxslStreamPlayer* player = PlayerAt(this, e->index);
    pf::os::CScopedLock hold(player->lock);
    StreamCommandBlock& b = player->pending;
    // The entry keeps its pending bits in this case, so nothing is lost and a later flush tries
    // again.
    if (b.commands != 0) continue;  // the player still holds an earlier block
    const uint32_t p = e->pending;
    if ((p & kEntryPlay) != 0 && e->file != nullptr) {
      // The block takes its own use of the file, because MemStreamStop or a new play may give up
      // the entry's use before the player is done with the block.
      StreamFileUse(e->file);
      b.file = e->file;
      b.playArgument = e->playArgument;
      b.request = e->request;
      // Volume, pitch and send level are marked as given so the request's values count. The cutoff
      // is not, since it travels as a filter command below.
      b.request.flags |= kPlayVolumeGiven | kPlayPitchGiven | kPlaySendGiven;
      b.request.flags &= ~kPlayCutoffGiven;
      b.request.groupLevelCount = 0;
      b.request.groupLevels = nullptr;
      b.playGroupLevels = nullptr;
      b.commands |= kStreamCmdPlay;
    }
    // A play and a stop do not meet in one flush: Fill overwrites the pending bits, and
    // MemStreamStop clears the play bits.
    if ((p & kEntryStop) != 0) {
      b.commands |= kStreamCmdStop;
      b.stopFadeTime = e->stopFadeTime;
      b.stopFadeCurve = 1;
    }
    if ((p & kEntryPause) != 0) b.commands |= e->pause ? kStreamCmdPause : kStreamCmdResume;
    if ((p & kEntryVolume) != 0) {
      b.commands |= kStreamCmdVolume;
      b.volume = e->volume;
    }
    if ((p & kEntryPitch) != 0) {
      b.commands |= kStreamCmdPitch;
      b.pitch = e->request.pitch;
    }
    // A 2D play sends its pan even though Fill sets no pan bit. A 3D play is placed by Update3D in
    // PostAll instead.
    if ((p & kEntryPan) != 0 || ((p & kEntryPlay) != 0 && !e->is3D)) {
      b.commands |= kStreamCmdPan;
      b.pan = e->pan;
    }
    if ((p & kEntrySendLevel) != 0) {
      b.commands |= kStreamCmdSendLevel;
      b.sendLevel = e->request.sendLevel;
    }
    if ((p & kEntryFilters) != 0) {
      b.commands |= kStreamCmdFilters;
      b.filterMask = 1;
      b.filters[0] = e->filters[0];
    }
    // The 3D data goes with the hand-over (PostAll).
    e->pending = p & kEntry3DUpdate;
  }
  return kHxslOk;
}

void CHxslMemoryStreamManager::PostAll() {
  for (uint32_t i = 0; i < playerCount; ++i) {
    CHxslStreamPlayer* player = PlayerAt(this, i);
    MemoryStreamEntry* e = EntryAt(this, i);
    bool hasBlock = false;
    bool plays = false;
    {
      // The player lock covers just this look at the block. The two flags are copied out, and the
      // channel calls below run after it is released.
      pf::os::CScopedLock hold(player->lock);
      hasBlock = player->pending.commands != 0;
      plays = (player->pending.commands & kStreamCmdPlay) != 0;
    }
    if (hasBlock) {
      if (e->inUse && e->is3D) {
        // The 3D data is set before the block is posted, so a new play does not start with the
        // placement of the previous sound.
        player->channel.Update3D(core, &e->emitter);
        e->pending &= ~kEntry3DUpdate;
      } else if (plays) {
        // The player's last sound may have been 3D. Blocks without a play leave the channel's mode
        // as it is.
        player->channel.Make2D();
      }
      player->PostCommands();
    } else if (e->inUse && e->is3D && (e->pending & kEntry3DUpdate) != 0) {
      // A position change alone needs no command block and goes straight to the channel.
      player->channel.Update3D(core, &e->emitter);
      e->pending &= ~kEntry3DUpdate;
    }
  }
}

void CHxslMemoryStreamManager::CollectFinished() {
  MemoryStreamEntry* e = inUseList.head;
  while (e != nullptr) {
    // Read before ClearEntry, which resets the links of the entry.
    MemoryStreamEntry* next = e->next;
    // The player's own view: a play it still holds counts as playing.
    uint32_t state = StreamGetState(PlayerAt(this, e->index));
    // A play still waiting in the entry is unknown to the player. Without this the entry would be
    // cleared before its sound ever started.
    if ((e->pending & kEntryPlay) != 0) state |= PlayState(e->request.flags);
    e->state = state;
    if (!Playing(*e)) ClearEntry(e);
    e = next;
  }
}

int32_t MemStreamCreateManager(CHxslDeviceCore* core, void* memory, CHxslMemoryStreamManager** out,
                               const MemoryStreamSettings* settings, uint32_t size) {
  if (out == nullptr) return kHxslBadArgument;
  *out = nullptr;
  // The size is compared in 64 bits, and everything is checked before the caller's block is
  // touched.
  if (memory == nullptr || core == nullptr || settings == nullptr || settings->playerCount < 1 ||
      settings->playerCount > kMaxMemoryStreamPlayers || ManagerBytes(*settings) > UINT32_MAX ||
      size < ManagerBytes(*settings)) {
    return kHxslBadArgument;
  }
  // The block stays the caller's and must outlive the manager. Offsets inside it are multiples of
  // 16, so the pieces are aligned to 16 only if the block is.
  auto* manager = new (memory) CHxslMemoryStreamManager;
  manager->core = core;
  const int32_t result =
      manager->Init(*settings, static_cast<uint8_t*>(memory) + Round16(sizeof(CHxslMemoryStreamManager)));
  if (result != kHxslOk) {
    // Init has already shut down whatever it built, which leaves just the object itself to
    // destroy.
    manager->~CHxslMemoryStreamManager();
    return result;
  }
  *out = manager;
  return kHxslOk;
}

// Takes no manager lock, since the lock is destroyed along with the manager; no other call may be
// using the manager at this point. The memory is not freed.
int32_t MemStreamDestroyManager(CHxslMemoryStreamManager* manager) {
  if (manager == nullptr) return kHxslBadArgument;
  manager->Shutdown();
  manager->~CHxslMemoryStreamManager();
  return kHxslOk;
}

namespace {

// The ranges of the fields the 2D and 3D requests share.
template <typename Request>
bool CommonRangesValid(const Request& r) {
  return InRange(r.volume, 0.0f, 1.0f) && InRange(r.pitch, -2.0f, 1.0f) && InRange(r.sendLevel, 0.0f, 1.0f) &&
         r.cutoff <= kMaxCutoffHz && r.fadeInTime <= kMaxFadeMs;
}

// Under the manager's lock, applies a change to each playing entry in the mask.
template <typename Change>
int32_t ChangePlaying(CHxslMemoryStreamManager* manager, uint32_t mask, Change change) {
  // The result is success even if no selected entry is playing. The change itself reaches the
  // player at a later flush.
  pf::os::CScopedLock hold(manager->lock);
  for (uint32_t i = 0; i < manager->count; ++i) {
    MemoryStreamEntry* e = EntryAt(manager, i);
    if (InMask(mask, i) && Playing(*e)) change(*e);
  }
  return kHxslOk;
}

}  // namespace

int32_t MemStreamPlay(CHxslStrFile* file, CHxslMemoryStreamManager* manager, uint32_t mask, uint32_t playArgument,
                      const MemStreamPlayRequest* request, uint32_t* handle) {
  if (file == nullptr || manager == nullptr || request == nullptr) return kHxslBadArgument;
  const MemStreamPlayRequest& r = *request;
  // Checked before AcquireEntry, so a refused request cannot steal a playing entry.
  if (!CommonRangesValid(r) || !InRange(r.pan, -1.0f, 1.0f)) return kHxslBadArgument;
  pf::os::CScopedLock hold(manager->lock);
  MemoryStreamEntry* e = manager->AcquireEntry(file, mask);
  if (e == nullptr) return kHxslBadArgument;
  Fill(e, file, playArgument, r);
  e->is3D = false;
  e->pan = r.pan;
  if (handle != nullptr) *handle = e->handle;
  return kHxslOk;
}

int32_t MemStreamPlay3D(CHxslStrFile* file, CHxslMemoryStreamManager* manager, uint32_t mask,
                        uint32_t playArgument, const MemStreamPlayRequest3D* request, uint32_t* handle) {
  if (file == nullptr || manager == nullptr || request == nullptr) return kHxslBadArgument;
  const MemStreamPlayRequest3D& r = *request;
  // Both distances must be above zero and in order; equal ones are accepted.
  if (!CommonRangesValid(r) || !Finite(r.position) || !Finite(r.velocity) ||
      !InRange(r.minDistance, kMinDistance, kMaxDistance) || !InRange(r.maxDistance, kMinDistance, kMaxDistance) ||
      r.minDistance > r.maxDistance) {
    return kHxslBadArgument;
  }
  pf::os::CScopedLock hold(manager->lock);
  MemoryStreamEntry* e = manager->AcquireEntry(file, mask);
  if (e == nullptr) return kHxslBadArgument;
  Fill(e, file, playArgument, r);
  e->is3D = true;
  e->emitter = PannerEmitter{};
  e->emitter.position = r.position;
  e->emitter.velocity = r.velocity;
  e->emitter.minDistance = r.minDistance;
  e->emitter.maxDistance = r.maxDistance;
  e->changeBits = 0x7;
  // Added to the bits Fill has just assigned, so this has to follow Fill. The 3D bit outlives
  // FlushEntries and is cleared by PostAll.
  e->pending |= kEntryPlay3D | kEntry3DUpdate;
  if (handle != nullptr) *handle = e->handle;
  return kHxslOk;
}

int32_t MemStreamStop(CHxslMemoryStreamManager* manager, uint32_t mask, uint32_t fadeTime) {
  if (manager == nullptr || fadeTime > kMaxFadeMs) return kHxslBadArgument;
  pf::os::CScopedLock hold(manager->lock);
  for (uint32_t i = 0; i < manager->count; ++i) {
    if (!InMask(mask, i)) continue;
    MemoryStreamEntry* e = EntryAt(manager, i);
    // The entry's use ends at once, even with a fade. A block already filled has its own.
    if (e->file != nullptr) StreamFileUnuse(e->file);
    e->file = nullptr;
    if (Playing(*e)) {
      // A play not handed over yet goes with its file.
      e->pending = (e->pending & ~(kEntryPlay | kEntryPlay3D)) | kEntryStop;
      e->stopFadeTime = fadeTime;
    } else if (e->inUse) {
      // The entry stays linked until CollectFinished, but state 0 lets AcquireEntry take it right
      // away.
      e->pending = 0;
      e->state = 0;
    }
  }
  return kHxslOk;
}

int32_t MemStreamSetVolume(CHxslMemoryStreamManager* manager, uint32_t mask, float volume) {
  if (manager == nullptr || !InRange(volume, 0.0f, 1.0f)) return kHxslBadArgument;
  // Two calls before a flush leave one pending bit and the later value, so the earlier one is
  // never sent.
  return ChangePlaying(manager, mask, [volume](MemoryStreamEntry& e) {
    e.volume = volume;
    e.volumeFadeTime = 0;
    e.pending |= kEntryVolume;
  });
}

int32_t MemStreamSetPosition(CHxslMemoryStreamManager* manager, uint32_t mask, const Vec4* position) {
  if (manager == nullptr || position == nullptr || !Finite(*position)) return kHxslBadArgument;
  return ChangePlaying(manager, mask, [position](MemoryStreamEntry& e) {
    // A 2D entry in the mask is passed over without an error.
    if (!e.is3D) return;
    e.emitter.position = *position;
    e.changeBits |= 0x1;
    e.pending |= kEntry3DUpdate;
  });
}

int32_t MemStreamPause(CHxslMemoryStreamManager* manager, uint32_t mask, bool pause) {
  if (manager == nullptr) return kHxslBadArgument;
  return ChangePlaying(manager, mask, [pause](MemoryStreamEntry& e) {
    // Pause and resume share one bit, so a pause followed by a resume before the flush sends just
    // the resume.
    e.pause = pause;
    e.pauseFadeTime = 0;
    e.pending |= kEntryPause;
  });
}

int32_t StreamGetInfo(CHxslMemoryStreamManager* manager, uint32_t player, MemoryStreamInfo* info) {
  if (info == nullptr) return kHxslBadArgument;
  *info = MemoryStreamInfo{};
  if (manager == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock hold(manager->lock);
  if (player >= manager->count) return kHxslBadArgument;
  MemoryStreamEntry* e = EntryAt(manager, player);
  StreamStatus status;
  PlayerAt(manager, player)->channel.GetStatus(&status);
  uint32_t state = status.state & 0xFFFF;
  if ((e->pending & kEntryPlay) != 0) state |= PlayState(e->request.flags);
  if (e->inUse) e->state = state;
  // A player without an entry in use reports state 0, while the other fields still come from its
  // channel.
  info->state = e->inUse ? e->state : 0;
  info->volume = status.volume;
  info->pitch = status.pitch;
  info->positionSeconds = status.positionSeconds;
  info->samplesLow = status.samplesLow;
  info->samplesHigh = status.samplesHigh;
  info->voicePosition = status.voicePosition;
  info->fillRatio = status.fillRatio;
  return kHxslOk;
}

}  // namespace hxsl
