/*
 * Plays background music on two stream players, a main and a second track, whose files are opened
 * on a worker thread. A play call checks the track and leaves a request in its track's slots. The
 * per-frame update waits for the player to go idle, then wakes the worker, which opens the file,
 * starts the player and makes the request the current one. Stops raise a counter by which the
 * worker notices that its request was cancelled. Both tracks share one lock, one pause flag and
 * one set of faders. The free functions at the end forward to the process's single manager.
 */
#include "sound/managers/bgm_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/files/file_device.h"
#include "engine/core/frame_timer.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/align_up.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/data/tables/xls_binary.h"
#include "sound/front_end/sound_at_stream_player.h"
#include "sound/front_end/sound_device.h"
#include "sound/front_end/sound_streamset.h"
#include "sound/hxsl/hxsl_device_core.h"
#include "sound/managers/dlc_item_query.h"
#include "sound/managers/sound_managers_services.h"

// Sections: requests and faders, the manager's life, the table, playing,
// stopping and pausing, volumes and faders, the frame update, the start
// job, music files, the process's manager.

namespace {

// Rows that the table does not fill keep a negative list order, so RebuildOrderIndex leaves them
// out of the order list.
constexpr BgmEntry kEmptyEntry = {-1, -1, -1, 0, 0xFF};
// Bits 0, 1 and 3 of the player's status count as busy; a status with just bit 2 set does not.
constexpr uint32_t kBusyMask = 0x0B;
// Counted in Update's ticks. At the 60 per second that the stop countdown reckons with, this is
// two seconds.
constexpr uint32_t kLevelRampTicks = 120;
// Milliseconds, unlike the ramp above: the player runs this fade itself, without the faders.
constexpr uint32_t kTrackVolumeFadeMs = 4000;
constexpr uint32_t kHeaderBytes = 32;
constexpr uint32_t kTemplateBytes = 28;
// The pool is never smaller than this, however small a stream set is here.
constexpr uint32_t kLeastPoolBytes = 832;
constexpr const char* kTemplatePath = "./RES/B00000.bin";

// The process's manager. Readers on the file threads reach it through the
// announce receiver, hence atomic.
std::atomic<CBGMManager*> g_manager{nullptr};

// The worker gets a plain function, so the manager has to be in the global before Init starts the
// worker.
void PlayStartMain() {
  if (CBGMManager* manager = GetBgmManager()) manager->RunStartJob();
}

}  // namespace

// ------------------------------------------------------- requests and faders ---

void InitSoundFadeParams(BgmPlayParams* params) {
  if (params != nullptr) *params = BgmPlayParams{};
}

void ResetBgmRequest(BgmRequest* request) { *request = BgmRequest{}; }

void ResetBgmFaders(BgmFaders* faders) {
  for (int i = 0; i < 3; ++i) {
    faders->current[i] = faders->start[i] = faders->target[i] = 1.0f;
    faders->duration[i] = faders->elapsed[i] = 0;
  }
}

// Value after c of d frames on the way from a to b: a = 1, b = 0, c = 30, d = 120 gives (90 * 1 +
// 30 * 0) / 120 = 0.75. c must not exceed d, or the unsigned d - c wraps; Update clamps the
// elapsed count for this reason.
float LerpByFrames(float a, float b, uint32_t c, uint32_t d) {
  if (d == 0) return b;
  return (static_cast<float>(d - c) * a + static_cast<float>(c) * b) / static_cast<float>(d);
}

// ------------------------------------------------------------ the manager's life ---

CBGMManager::CBGMManager() {
  for (BgmEntry& entry : entries_) entry = kEmptyEntry;
  for (int32_t& number : order_) number = -1;
  // A duration of 0 marks a fader with no fade to run, so Update leaves all three alone until
  // SetFader or a start sets one.
  ResetBgmFaders(&faders_);
}

// The worker stops first because its job takes lock_.
CBGMManager::~CBGMManager() {
  worker_.Stop();
  ReleaseAndClear(&poolLock_);
  ReleaseAndClear(&lock_);
}

// The result tells whether the lock was made, not whether music can play. Without a device or a
// main player the manager still serves the table, and Update starts nothing.
bool CBGMManager::Init() {
  const bool locked = EnsureLock(&lock_);
  device_ = hxgl::GetCurrentSoundDevice();
  if (device_ == nullptr) return locked;
  hxgl::ATStreamPlayerSetup setup;
  setup.device = device_;
  setup.headerBufferSize = 0x10000;
  setup.streamCount = 2;
  setup.firstBufferSize = setup.otherBufferSize = 0x80000;
  setup.priority = 6;
  mainPlayer_ = hxgl::CreateATStreamPlayer(setup);
  if (mainPlayer_ == nullptr) {
    // A null device_ makes OpenMusic refuse and tells Release that no memory was taken from the
    // device's allocator.
    device_ = nullptr;
    return locked;
  }
  // The same setup serves the second player, with stream buffers of half the size.
  setup.firstBufferSize = setup.otherBufferSize = 0x40000;
  if (second_ == nullptr) second_ = hxgl::CreateATStreamPlayer(setup);
  hxgl::IMemoryAllocator* allocator = device_->GetAllocator();
  header_ = static_cast<uint8_t*>(allocator->AllocAligned(kHeaderBytes, 16, kGameWorkTag));
  // The template is read by the first OpenMusic, on the worker, not here.
  templateLoaded_ = 0;
  // The pool holds the current stream set, the four kept ones and the one
  // being opened, each with its copy of the 28-byte header.
  const uint32_t perSet = static_cast<uint32_t>(hxgl::RoundUp16(sizeof(hxgl::CSoundStreamset))) + 32 + 64;
  // For example, a stream set object of 104 bytes rounds up to 112, plus 96 makes 208 per set, and
  // six sets need 1248 bytes, which is above the least size.
  poolSize_ = std::max<uint32_t>(kLeastPoolBytes, (kKeepSlots + 2) * perSet);
  pool_ = static_cast<uint8_t*>(allocator->AllocAligned(poolSize_, 16, kGameWorkTag));
  EnsureLock(&poolLock_);
  void* object = allocator->AllocAligned(sizeof(hxgl::CExclusiveSafeMemoryAllocator), 16, kGameWorkTag);
  if (object != nullptr) {
    // Built in place in raw memory, so Release has to call the destructor by hand and give the
    // block back to the same allocator.
    poolAllocator_ = new (object) hxgl::CExclusiveSafeMemoryAllocator(poolLock_);
    if (pool_ == nullptr || !poolAllocator_->InitOver(pool_, poolSize_)) poolAllocator_->Detach();
  }
  // Started last, since the job uses the players, the pool and the lock set up above.
  worker_.Start(&PlayStartMain, 2, 0x4000, "PlayStartMain");
  ResetBgmRequest(&main_.newest);
  return locked;
}

// Undoes Init in an order that matters: worker, players, stream sets, pool allocator, memory,
// locks. The stream sets live in the pool, so they have to go before it does.
void CBGMManager::Release() {
  // The start job uses the players: it ends before they go.
  worker_.Stop();
  startPending_.store(0, std::memory_order_release);
  ReleaseAndClear(&mainPlayer_);
  ReleaseAndClear(&second_);
  ResetBgmRequest(&main_.newest);
  {
    // This scope ends before lock_ itself is released further down.
    LockOrGlobalScope hold(lock_);
    ReleaseAndClear(&currentSet_);
    for (hxgl::CSoundStreamset*& kept : kept_) ReleaseAndClear(&kept);
  }
  // With no device Init stopped before its first allocation, so there is nothing to free.
  hxgl::IMemoryAllocator* allocator = device_ != nullptr ? device_->GetAllocator() : nullptr;
  if (poolAllocator_ != nullptr) {
    poolAllocator_->Detach();
    poolAllocator_->~CExclusiveSafeMemoryAllocator();
    if (allocator != nullptr) allocator->Free(poolAllocator_);
    poolAllocator_ = nullptr;
  }
  if (allocator != nullptr) {
    if (pool_ != nullptr) allocator->Free(pool_);
    if (header_ != nullptr) allocator->Free(header_);
  }
  pool_ = nullptr;
  header_ = nullptr;
  templateLoaded_ = 0;
  device_ = nullptr;
  ReleaseAndClear(&poolLock_);
  ReleaseAndClear(&lock_);
}

// ------------------------------------------------------------------- the table ---

void CBGMManager::LoadTable() {
  {
    // If the file is missing or cannot be attached, the entries keep their former values, and the
    // order index is still rebuilt from them. Rows beyond kBgmTrackCount are ignored.
    WholeLinkDataFile file(kBgmTableFileId);
    CXLSBinary table;
    if (file.data() != nullptr && table.Attach(file.data(), file.size())) {
      const uint32_t rows = std::min<uint32_t>(table.GetRowCount(), kBgmTrackCount);
      for (uint32_t row = 0; row < rows; ++row) {
        BgmEntry& entry = entries_[row];
        entry.fileNumber = table.GetInt16(0, row);
        entry.section = table.GetInt16(1, row);
        entry.listOrder = table.GetInt16(2, row);
        entry.listFlag = table.GetUInt8(3, row);
        entry.category = static_cast<uint8_t>(table.GetInt8(4, row));
      }
    }
    table.Detach();
  }
  RebuildOrderIndex();
}

BgmEntry* CBGMManager::GetEntry(int32_t n) { return n >= 0 && n < kBgmTrackCount ? &entries_[n] : nullptr; }

// Inverts the entries' list order into order_, position to track number. Positions that no track
// claims stay -1. If two tracks claim one position the higher number wins: tracks 3 and 7 both at
// 12 leave order_[12] = 7.
void CBGMManager::RebuildOrderIndex() {
  for (int32_t& number : order_) number = -1;
  for (int32_t n = 0; n < kBgmTrackCount; ++n) {
    const int32_t order = entries_[n].listOrder;
    if (order >= 0 && order < kBgmTrackCount) order_[order] = n;
  }
}

int32_t CBGMManager::GetByOrder(int32_t i) const { return i >= 0 && i < kBgmTrackCount ? order_[i] : -1; }

// Takes the lock because file threads reach this through CountAnnouncedFileRead. The signed delta
// lets a caller count down as well as up.
void CBGMManager::AddFileRead(int32_t delta) {
  LockOrGlobalScope hold(lock_);
  fileReads_ += delta;
}

int32_t CBGMManager::GetFileReadCount() {
  LockOrGlobalScope hold(lock_);
  return fileReads_;
}

// ------------------------------------------------------------------- playing ---

bool CBGMManager::Busy(hxgl::CSoundATStreamPlayer* player) {
  return player != nullptr && (player->GetStatus() & kBusyMask) != 0;
}

bool CBGMManager::IsMainBusy() { return Busy(mainPlayer_); }

bool CBGMManager::IsSecondBusy() { return Busy(second_); }

// Expects n already checked, since it indexes the table. The reset first clears what an earlier
// request left in the slot, such as stopRequested. The section comes from the caller because the
// second track picks its own.
void CBGMManager::FillRequest(BgmRequest* slot, const BgmPlayParams& p, int32_t n, uint8_t loop, int32_t section) {
  ResetBgmRequest(slot);
  slot->number = n;
  slot->volumeScale = p.volumeScale;
  slot->pitch = p.pitch;
  slot->fadeIn = p.fadeIn;
  slot->startFraction = p.startFraction;
  slot->loop = loop;
  slot->level0 = p.level0;
  slot->level1 = p.level1;
  slot->volume = p.volume;
  slot->fileNumber = entries_[n].fileNumber;
  slot->section = section;
}

// Queues track n, or adjusts the piece that is already playing; the file is opened later by the
// start job. The volume argument counts only when params is null. The methods called below take
// lock_ again, so it has to be re-entrant.
void CBGMManager::Play(const BgmPlayParams* params, int32_t n, uint8_t loop, float volume) {
  if (n < 0 || n >= kBgmTrackCount || !IsBgmTrackAvailable(n)) return;
  BgmPlayParams p;
  if (params != nullptr) {
    p = *params;
  } else {
    InitSoundFadeParams(&p);
    p.volume = volume;
  }
  if (auto mark = GetSoundManagersServices().markBgmHeard) mark(n);
  LockOrGlobalScope hold(lock_);
  if (paused_ != 0) {
    // The player is muted before it resumes, so the paused piece is not heard again on its way
    // out. If it is the track asked for, it is stopped at once, so that the request starts it
    // afresh and does not match the "already playing" case below.
    ApplyMasterFader(0.0f);
    Resume();
    if (main_.current.number == n) Stop(0);
  }
  BgmRequest& current = main_.current;
  const bool busy = IsMainBusy();
  if (busy && current.number == n && current.stopRequested == 0) {
    if (p.volumeScale != current.volumeScale || p.volume != current.volume) {
      // Stored before SetTrackVolume, which multiplies by it.
      current.volumeScale = p.volumeScale;
      SetTrackVolume(p.volume);
    }
    if (p.level0 != current.level0) {
      current.level0 = p.level0;
      // The negative start makes the ramp begin at the fader's present value. Fader 1 drives
      // channel level 0, and fader 2 below drives level 1.
      SetFader(1, kLevelRampTicks, -1.0f, p.level0);
    }
    if (p.level1 != current.level1) {
      current.level1 = p.level1;
      SetFader(2, kLevelRampTicks, -1.0f, p.level1);
    }
    return;
  }
  if (busy && entries_[n].fileNumber == current.fileNumber) {
    // Same file: the player moves to the new section at its next transition.
    current.number = n;
    current.section = entries_[n].section;
    if (mainPlayer_ != nullptr) mainPlayer_->SetSection(current.section);
    return;
  }
  // Has to come before the slot is chosen: Stop resets all three requests and would wipe the new
  // one. A stop already under way is left alone, so its countdown is not restarted.
  if (busy && main_.stopping == 0) Stop(static_cast<uint32_t>(std::max(p.fadeOut, 0)));
  // The first request takes the pending slot and later ones overwrite the newest. Plays of 5, 6
  // and 7 on an idle player before the next Update leave 5 pending and 7 newest, and
  // PromoteAndKick then starts 7.
  BgmRequest* slot = main_.pending.number == -1 ? &main_.pending : &main_.newest;
  FillRequest(slot, p, n, loop, entries_[n].section);
}

// Like Play, but the caller names the section and the piece is never looped. The track is not
// marked as heard.
void CBGMManager::PlaySecondTrack(const BgmPlayParams* params, int32_t n, int32_t section, float volume) {
  if (n < 0 || n >= kBgmTrackCount || !IsBgmTrackAvailable(n) || second_ == nullptr) return;
  BgmPlayParams p;
  if (params != nullptr) {
    p = *params;
  } else {
    InitSoundFadeParams(&p);
    p.volume = volume;
  }
  LockOrGlobalScope hold(lock_);
  if (paused_ != 0) {
    second_->SetVolume(0, 0.0f);
    faders_.current[0] = 0.0f;
    ResumeSecondTrack();
    if (second_track_.current.number == n) StopSecondTrack(0);
  }
  BgmRequest& current = second_track_.current;
  const bool busy = IsSecondBusy();
  // The section is part of the identity here: the same track with another section goes on to the
  // section switch below.
  if (busy && current.number == n && current.section == section && current.stopRequested == 0) return;
  if (busy && entries_[n].fileNumber == current.fileNumber && current.section != section) {
    current.number = n;
    current.section = section;
    second_->SetSection(section);
    return;
  }
  // Before the slot is filled, as in Play, because the stop resets the track's requests.
  if (busy && second_track_.stopping == 0) StopSecondTrack(static_cast<uint32_t>(std::max(p.fadeOut, 0)));
  BgmRequest* slot = second_track_.pending.number == -1 ? &second_track_.pending : &second_track_.newest;
  FillRequest(slot, p, n, 0, section);
}

// ------------------------------------------------------- stopping and pausing ---

void CBGMManager::StopPlayer(int32_t track, uint32_t fadeMs) {
  BgmRequest& current = TrackOf(track).current;
  hxgl::CSoundATStreamPlayer* player = PlayerOf(track);
  if (current.stopRequested == 0) {
    // A fade above 30,000 ms is refused by the player; the piece then plays
    // on until the countdown ends the stopping state.
    if (player != nullptr) player->Stop(fadeMs, 0);
    current.stopRequested = 1;
  }
  CommitSound();
}

void CBGMManager::Stop(uint32_t fadeMs) {
  LockOrGlobalScope hold(lock_);
  if (paused_ != 0) {
    ApplyMasterFader(0.0f);
    Resume();
  }
  StopPlayer(0, fadeMs);
  // Tells a start job that is still opening a file that its request was cancelled; RunStartJob and
  // StartRequest compare this count with their copy.
  ++main_.stops;
  ResetBgmRequest(&main_.current);
  ResetBgmRequest(&main_.pending);
  ResetBgmRequest(&main_.newest);
  // Holds back the next start until StepTrackStop sees the player idle or the countdown run out.
  // Requests queued meanwhile wait in their slots.
  main_.stopping = 1;
  // The fade in 60ths of a second plus a margin of half a second: 2000 ms gives 120 + 30 = 150
  // ticks, and 0 ms gives 30.
  main_.countdown = fadeMs * 60u / 1000u + 30u;
}

void CBGMManager::StopSecondTrack(uint32_t fadeMs) {
  if (second_ == nullptr) return;
  LockOrGlobalScope hold(lock_);
  if (paused_ != 0) {
    second_->SetVolume(0, 0.0f);
    faders_.current[0] = 0.0f;
    ResumeSecondTrack();
  }
  StopPlayer(1, fadeMs);
  ++second_track_.stops;
  ResetBgmRequest(&second_track_.current);
  ResetBgmRequest(&second_track_.pending);
  ResetBgmRequest(&second_track_.newest);
  second_track_.stopping = 1;
  second_track_.countdown = fadeMs * 60u / 1000u + 30u;
}

void CBGMManager::Pause() {
  LockOrGlobalScope hold(lock_);
  if (paused_ != 0 || !IsMainBusy()) return;
  mainPlayer_->Pause();
  CommitSound();
  // While this flag is set Update returns at once, so countdowns, faders and starts of both tracks
  // stand still.
  paused_ = 1;
}

void CBGMManager::Resume() {
  LockOrGlobalScope hold(lock_);
  if (paused_ == 0) return;
  if (mainPlayer_ != nullptr) mainPlayer_->Resume();
  CommitSound();
  paused_ = 0;
}

void CBGMManager::PauseSecondTrack() {
  LockOrGlobalScope hold(lock_);
  if (second_ == nullptr || paused_ != 0 || !IsSecondBusy()) return;
  second_->Pause();
  CommitSound();
  paused_ = 1;
}

void CBGMManager::ResumeSecondTrack() {
  LockOrGlobalScope hold(lock_);
  if (second_ == nullptr || paused_ == 0) return;
  second_->Resume();
  CommitSound();
  paused_ = 0;
}

// ------------------------------------------------------------ volumes and faders ---

void CBGMManager::ApplyMasterFader(float x) {
  LockOrGlobalScope hold(lock_);
  const float base = IsMainBusy() ? main_.current.volume : 0.5f;
  if (mainPlayer_ != nullptr) mainPlayer_->SetVolume(0, base * x);
  faders_.current[0] = x;
}

// Ignored when nothing plays or the value is unchanged. The new volume is remembered unscaled, and
// the player gets it times the request's scale.
void CBGMManager::SetTrackVolume(float x) {
  LockOrGlobalScope hold(lock_);
  if (!IsMainBusy() || x == main_.current.volume) return;
  main_.current.volume = x;
  mainPlayer_->SetVolume(kTrackVolumeFadeMs, x * main_.current.volumeScale);
}

// Goes to the fader of each player's engine, apart from the track volumes sent with SetVolume, so
// the two do not overwrite each other. The setting is stored even when no player can take it.
void CBGMManager::SetVolume(float x) {
  LockOrGlobalScope hold(lock_);
  volumeSetting_ = x;
  for (hxgl::CSoundATStreamPlayer* player : {mainPlayer_, second_}) {
    if (player == nullptr || player->GetState() == hxgl::kPlayerShutDown) continue;
    player->GetEngine()->SetFaderVolume(x, 1);
  }
}

// Records a fade that Update then steps. Fader 0 is the master, 1 and 2 are the main player's
// channel levels. A negative start means from the present value.
void CBGMManager::SetFader(int32_t i, uint32_t frames, float start, float target) {
  if (i < 0 || i > 2) return;
  LockOrGlobalScope hold(lock_);
  faders_.start[i] = start < 0.0f ? faders_.current[i] : start;
  faders_.target[i] = target;
  // At least 1, because Update reads a duration of 0 as no fade and would never reach the target.
  faders_.duration[i] = frames == 0 ? 1 : frames;
  faders_.elapsed[i] = 0;
}

// ------------------------------------------------------------- the frame update ---

void CBGMManager::StepTrackStop(int32_t track, uint32_t ticks) {
  BgmTrack& t = TrackOf(track);
  // Waits while a start is pending, since the job may be replacing the current stream set.
  if (t.stopping == 0 || IsStartPending()) return;
  const bool busy = Busy(PlayerOf(track));
  if (busy) t.countdown = t.countdown > ticks ? t.countdown - ticks : 0;
  // Ends the stopping state as soon as the player is idle, or at the latest when the countdown is
  // used up. At 2 ticks per update a countdown of 150 lasts 75 updates.
  if (t.countdown == 0 || !busy) {
    t.stopping = 0;
    t.countdown = 0;
    ReleaseCurrentStreamset();
  }
}

void CBGMManager::PromoteAndKick(int32_t track) {
  BgmTrack& t = TrackOf(track);
  if (t.pending.number == -1 && t.newest.number == -1) return;
  // The newest request replaces the pending one, which is dropped without having been started.
  if (t.newest.number != -1) {
    t.pending = t.newest;
    ResetBgmRequest(&t.newest);
  }
  // Set before the kick, because RunStartJob returns at once when it finds the flag clear.
  startPending_.store(1, std::memory_order_release);
  worker_.Kick();
}

// At least one tick, so countdowns and faders keep moving even if the timer reports 0.
void CBGMManager::Update() { Update(static_cast<uint32_t>(std::max(1, GetCurrentTicksPerFrame()))); }

void CBGMManager::Update(uint32_t ticks) {
  LockOrGlobalScope hold(lock_);
  if (paused_ != 0) return;
  // Stops are stepped before starts are considered, so a track whose stop ends in this frame can
  // start its next request in the same frame.
  StepTrackStop(1, ticks);
  StepTrackStop(0, ticks);
  if (second_ != nullptr && !IsSecondBusy() && second_track_.stopping == 0 && !IsStartPending()) PromoteAndKick(1);
  if (mainPlayer_ != nullptr && !IsMainBusy() && main_.stopping == 0 && !IsStartPending()) PromoteAndKick(0);
  // A flag left set while the worker is idle would block every later start and stop step, so it is
  // dropped here.
  if (IsStartPending() && worker_.IsIdle()) startPending_.store(0, std::memory_order_release);
  // Faders stand still while either track is stopping.
  if (main_.stopping == 0 && second_track_.stopping == 0) {
    for (int32_t i = 0; i < 3; ++i) {
      if (faders_.duration[i] == 0 || faders_.elapsed[i] >= faders_.duration[i]) continue;
      faders_.elapsed[i] = std::min(faders_.elapsed[i] + ticks, faders_.duration[i]);
      const float value = LerpByFrames(faders_.start[i], faders_.target[i], faders_.elapsed[i], faders_.duration[i]);
      if (i == 0) {
        ApplyMasterFader(value);
      } else if (mainPlayer_ != nullptr) {
        mainPlayer_->SetChannelLevel(static_cast<uint32_t>(i - 1), value);
      }
      faders_.current[i] = value;
    }
  }
  for (hxgl::CSoundStreamset*& kept : kept_) {
    if (kept == nullptr) continue;
    // A count of 1 means that just the manager's own reference is left: the player has finished
    // with the set and it can go. With no references left the slot is merely forgotten.
    const int32_t count = kept->GetRefCount();
    if (count == 1) {
      ReleaseStreamset(kept);
      kept = nullptr;
    } else if (count <= 0) {
      kept = nullptr;
    }
  }
}

// ------------------------------------------------------------------ the start job ---

void CBGMManager::RunStartJob() {
  if (!IsStartPending()) return;
  for (const int32_t track : {1, 0}) {
    BgmRequest request;
    uint32_t stops;
    {
      LockOrGlobalScope hold(lock_);
      request = TrackOf(track).pending;
      stops = TrackOf(track).stops;
    }
    if (request.number == -1) continue;
    if (PlayerOf(track) != nullptr) StartRequest(request, track, stops);
    LockOrGlobalScope hold(lock_);
    // A stop while the file opened has already cleared the track's requests
    // (and may have taken a newer one since).
    if (TrackOf(track).stops != stops) continue;
    // Recorded even when the file could not be opened. The pending slot is then cleared, so Update
    // does not retry a failing track every frame.
    TrackOf(track).current = request;
    // A play made while the file was opening found this slot taken and went to the newest one, so
    // clearing it loses nothing.
    ResetBgmRequest(&TrackOf(track).pending);
  }
  // Cleared last: until then Update starts nothing more and leaves the stopping states alone.
  startPending_.store(0, std::memory_order_release);
}

// Opens the request's file and sends the play command. If the opening fails it returns before
// touching the player or the faders.
void CBGMManager::StartRequest(const BgmRequest& request, int32_t track, uint32_t stops) {
  if (request.number == -1 || !OpenMusic(request.number)) return;
  hxgl::ATPlayCommand command;
  command.flags = hxgl::kPlayCmdVolume | hxgl::kPlayCmdPitch;
  // A scale may lift the product above full volume: 0.8 * 1.5 = 1.2 is played at 1.0.
  command.volume = std::clamp(request.volume * request.volumeScale, 0.0f, 1.0f);
  command.pitch = request.pitch;
  command.loop = request.loop != 0 ? -1 : 0;
  command.fadeIn = static_cast<uint32_t>(std::max(request.fadeIn, 0));
  if (request.section == -1) {
    command.flags |= hxgl::kPlayCmdUnitFraction;
    // With no section the start is a fraction of the piece. Its float bits are copied unchanged
    // into the position field, and the flag above tells the player how to read them.
    std::memcpy(&command.position, &request.startFraction, sizeof command.position);
  } else {
    command.position = 0;
  }
  command.startByte = kMusicStartByte;
  hxgl::CSoundStreamset* set;
  hxgl::CSoundATStreamPlayer* player;
  {
    LockOrGlobalScope hold(lock_);
    player = PlayerOf(track);
    set = currentSet_;
    // An extra reference keeps the set alive through Play, which runs outside the lock, whatever
    // happens to currentSet_ meanwhile.
    if (set != nullptr) set->AddRef();
  }
  if (set != nullptr) {
    if (player != nullptr) player->Play(set, command, request.section);
    set->Release();
  }
  {
    // A stop posted to the still idle player before this play was cleared
    // by it: post it again.
    LockOrGlobalScope hold(lock_);
    if (player != nullptr && TrackOf(track).stops != stops) player->Stop(0, 0);
  }
  CommitSound();
  LockOrGlobalScope hold(lock_);
  ResetBgmFaders(&faders_);
  faders_.start[0] = faders_.current[0];
  faders_.target[0] = request.volumeScale;
  // One tick long: at the next fader step elapsed becomes min(0 + ticks, 1) = 1, which lands on
  // the target. Fader 0 then gives volume times volumeScale, as the play command did.
  faders_.duration[0] = 1;
  faders_.start[1] = faders_.current[1];
  faders_.target[1] = request.level0;
  faders_.duration[1] = 1;
}

// ------------------------------------------------------------------- music files ---

void CBGMManager::ReleaseStreamset(hxgl::CSoundStreamset* set) {
  if (set != nullptr) set->Release();
}

// Gives up the current set without destroying one that a player still uses. Such a set moves to a
// keep slot, and Update releases it once the player has let go.
void CBGMManager::ReleaseCurrentStreamset() {
  LockOrGlobalScope hold(lock_);
  if (currentSet_ == nullptr) return;
  for (hxgl::CSoundStreamset* kept : kept_) {
    if (kept == currentSet_) {
      // The keep slot already owns the manager's reference, so the pointer is dropped without a
      // release.
      currentSet_ = nullptr;
      return;
    }
  }
  if (currentSet_->GetRefCount() >= 2) {
    for (hxgl::CSoundStreamset*& kept : kept_) {
      if (kept == nullptr) {
        // The reference moves with the pointer, so the count stays as it is.
        kept = currentSet_;
        currentSet_ = nullptr;
        return;
      }
    }
    // Every keep slot is taken: the manager keeps the set as its current one.
    return;
  }
  ReleaseAndClear(&currentSet_);
}

hxgl::CSoundStreamset* CBGMManager::GetCurrentStreamset() {
  LockOrGlobalScope hold(lock_);
  return currentSet_;
}

int32_t CBGMManager::KeptStreamsetCount() {
  LockOrGlobalScope hold(lock_);
  int32_t count = 0;
  for (const hxgl::CSoundStreamset* kept : kept_) count += kept != nullptr ? 1 : 0;
  return count;
}

// Reads the 28 header bytes shared by all music files opened here. A short read counts as failure.
// Failures are not remembered, so the next OpenMusic tries again.
bool CBGMManager::LoadTemplate() {
  hxgl::CDX9System* system = hxgl::GetGlobalSystem();
  hxgl::CFileDevice* device = system != nullptr ? system->GetFileDevice() : nullptr;
  if (device == nullptr || header_ == nullptr) return false;
  uint64_t handle = 0;
  if (device->Open(kTemplatePath, hxgl::kOpenRead, 2, &handle) == 0) {
    uint64_t done = 0;
    if (device->Read(handle, header_, kTemplateBytes, &done) == 0 && done == kTemplateBytes) templateLoaded_ = 1;
  }
  if (handle != 0) device->Close(&handle);
  return templateLoaded_ != 0;
}

// Makes track n's file the current stream set. The old set is put aside first, and the new one is
// created outside the lock, which is taken just for the swap.
bool CBGMManager::OpenMusic(int32_t n) {
  ReleaseCurrentStreamset();
  if (n < 0 || n >= kBgmTrackCount || device_ == nullptr) return false;
  char path[260] = {};
  const int32_t fileNumber = entries_[n].fileNumber;
  if (IsBgmDlcNumber(n)) {
    if (!GetBgmDlcFilePath(fileNumber, path)) return false;
  } else {
    FormatBgmFilePath(fileNumber, path, sizeof path);
  }
  if (templateLoaded_ == 0 && !LoadTemplate()) return GetCurrentStreamset() != nullptr;
  uint8_t header[kTemplateBytes];
  std::memcpy(header, header_, kTemplateBytes);
  // Bytes 8 to 11 become 28, 0, 0, 0, the header's own length as a little-endian number. The
  // change is made in a local copy, so the loaded template stays as read.
  header[8] = kTemplateBytes;
  header[9] = header[10] = header[11] = 0;
  hxgl::CByteArrayInputStream input;
  input.Open(header, kTemplateBytes);
  hxgl::CSoundStreamset* set =
      poolAllocator_ != nullptr ? hxgl::CreateStreamset(0, device_, &input, path, 0, poolAllocator_) : nullptr;
  LockOrGlobalScope hold(lock_);
  // Drops a set that ReleaseCurrentStreamset had to leave here because every keep slot was taken.
  // If creation failed, there is no current set afterwards.
  ReleaseAndClear(&currentSet_);
  currentSet_ = set;
  return set != nullptr;
}

// Writes the last three decimal digits with leading zeros: 7 gives ./RES/B00007.bin, and 1234
// would give the same path as 234.
void FormatBgmFilePath(int32_t fileNumber, char* buffer, uint32_t size) {
  const uint32_t number = static_cast<uint32_t>(fileNumber);
  const char* digits = "0123456789";
  const char name[4] = {digits[(number / 100) % 10], digits[(number / 10) % 10], digits[number % 10], '\0'};
  std::snprintf(buffer, size, "./%s/B00%s.bin", "RES", name);
}

int32_t GetBgmDlcFileId(int32_t fileNumber) {
  if (fileNumber >= 0 && fileNumber <= 399) return fileNumber + 30457;
  if (fileNumber >= 450 && fileNumber <= 599) return fileNumber + 50368;
  if (fileNumber >= 700 && fileNumber <= 849) return fileNumber + 70565;
  return -1;
}

// The service is not told the buffer's size, so the caller has to provide room for a whole path;
// OpenMusic passes 260 bytes.
bool GetBgmDlcFilePath(int32_t fileNumber, char* buffer) {
  const int32_t id = GetBgmDlcFileId(fileNumber);
  const auto path = GetSoundManagersServices().dlcFilePath;
  return id >= 0 && path != nullptr && path(id, buffer);
}

// Tests the track number, whereas GetBgmDlcFileId takes the file number from the track's entry.
// The ranges have to agree with those in IsBgmTrackAvailable.
bool IsBgmDlcNumber(int32_t n) { return (n >= 150 && n <= 399) || (n >= 450 && n <= 599) || (n >= 700 && n <= 849); }

// ---------------------------------------------------------- queries and tracks ---

int32_t CBGMManager::GetNumber() {
  LockOrGlobalScope hold(lock_);
  return main_.current.number;
}

// A pending request outranks the current piece. One in the newest slot does not show until
// PromoteAndKick moves it.
int32_t CBGMManager::GetNumberToPlay() {
  LockOrGlobalScope hold(lock_);
  return main_.pending.number != -1 ? main_.pending.number : main_.current.number;
}

float CBGMManager::GetTrackVolume() {
  LockOrGlobalScope hold(lock_);
  return IsMainBusy() ? main_.current.volume : 0.5f;
}

float CBGMManager::GetMasterFader() {
  LockOrGlobalScope hold(lock_);
  return faders_.current[0];
}

// Returns a copy, so the caller can read it without the lock while the worker goes on.
BgmTrack CBGMManager::GetTrack(int32_t track) {
  LockOrGlobalScope hold(lock_);
  return TrackOf(track);
}

BgmFaders CBGMManager::GetFaders() {
  LockOrGlobalScope hold(lock_);
  return faders_;
}

// ---------------------------------------------------------- the process's manager ---

bool CreateBgmManager() {
  if (g_manager.load(std::memory_order_acquire) != nullptr) return true;
  CBGMManager* manager = NewOnProgramHeap<CBGMManager>();
  if (manager == nullptr) return false;
  // The start job reaches the manager through the global.
  g_manager.store(manager, std::memory_order_release);
  // Without a lock of its own the manager counts under the global one.
  manager->Init();
  return true;
}

void DestroyBgmManager() {
  CBGMManager* manager = g_manager.load(std::memory_order_acquire);
  if (manager == nullptr) return;
  // The global is still set here because a start job that is just beginning looks the manager up
  // through it; Release waits for the worker before the manager is deleted.
  manager->Release();
  DeleteBgmManager();
}

void DeleteBgmManager() {
  // The exchange hands the pointer to one caller, so two calls cannot delete the manager twice.
  CBGMManager* manager = g_manager.exchange(nullptr, std::memory_order_acq_rel);
  if (manager != nullptr) DeleteOnProgramHeap(manager);
}

CBGMManager* GetBgmManager() { return g_manager.load(std::memory_order_acquire); }

void CountAnnouncedFileRead(int32_t delta) {
  if (CBGMManager* manager = GetBgmManager()) manager->AddFileRead(delta);
}

// Points into the manager's own table. After changing an entry's list order, call RefreshBgmList,
// or GetBgmByOrder keeps answering from the old order.
BgmEntry* GetBgmEntry(int32_t n) {
  CBGMManager* manager = GetBgmManager();
  return manager != nullptr ? manager->GetEntry(n) : nullptr;
}

void RefreshBgmList() {
  if (CBGMManager* manager = GetBgmManager()) manager->RebuildOrderIndex();
}

void RebuildBgmOrderIndex() { RefreshBgmList(); }

int32_t GetBgmByOrder(int32_t i) {
  const CBGMManager* manager = GetBgmManager();
  return manager != nullptr ? manager->GetByOrder(i) : -1;
}

// Tracks outside the download ranges are available whenever a manager exists. The others depend on
// a registered item: 150..399 map to items 0..249, 450..599 to 2511..2660, and 700 to 6273 and
// onwards.
bool IsBgmTrackAvailable(int32_t n) {
  if (GetBgmManager() == nullptr || n < 0 || n >= kBgmTrackCount) return false;
  if (n >= 150 && n <= 399) return IsDlcItemRegistered(static_cast<uint32_t>(n - 150));
  if (n >= 450 && n <= 599) return IsDlcItemRegistered(static_cast<uint32_t>(n + 2061));
  if (n >= 700) return IsDlcItemRegistered(static_cast<uint32_t>(n + 5573));
  return true;
}

bool IsBgmTrackPlayable(int32_t n) { return IsBgmTrackAvailable(n); }

void LoadBgmTable() {
  if (CBGMManager* manager = GetBgmManager()) manager->LoadTable();
}

// The track number comes first here, unlike in the manager's Play. Like the other forwarding calls
// it does nothing without a manager.
void PlayBgm(int32_t n, uint8_t loop, const BgmPlayParams* params, float volume) {
  if (CBGMManager* manager = GetBgmManager()) manager->Play(params, n, loop, volume);
}

void PlaySecondBgm(int32_t n, int32_t section, const BgmPlayParams* params, float volume) {
  if (CBGMManager* manager = GetBgmManager()) manager->PlaySecondTrack(params, n, section, volume);
}

void StopBgm(uint32_t fadeMs) {
  if (CBGMManager* manager = GetBgmManager()) manager->Stop(fadeMs);
}

void StopSecondBgm(uint32_t fadeMs) {
  if (CBGMManager* manager = GetBgmManager()) manager->StopSecondTrack(fadeMs);
}

void PauseBgm() {
  if (CBGMManager* manager = GetBgmManager()) manager->Pause();
}

void ResumeBgm() {
  if (CBGMManager* manager = GetBgmManager()) manager->Resume();
}

void PauseSecondBgm() {
  if (CBGMManager* manager = GetBgmManager()) manager->PauseSecondTrack();
}

void ResumeSecondBgm() {
  if (CBGMManager* manager = GetBgmManager()) manager->ResumeSecondTrack();
}

void SetBgmVolume(float x) {
  if (CBGMManager* manager = GetBgmManager()) manager->SetVolume(x);
}

void SetBgmTrackVolume(float x) {
  if (CBGMManager* manager = GetBgmManager()) manager->SetTrackVolume(x);
}

void SetBgmFader(int32_t i, uint32_t frames, float start, float target) {
  if (CBGMManager* manager = GetBgmManager()) manager->SetFader(i, frames, start, target);
}

void UpdateBgmManager() {
  if (CBGMManager* manager = GetBgmManager()) manager->Update();
}

bool IsBgmPlaying() {
  CBGMManager* manager = GetBgmManager();
  return manager != nullptr && manager->IsMainBusy();
}

bool IsSecondBgmPlaying() {
  CBGMManager* manager = GetBgmManager();
  return manager != nullptr && manager->IsSecondBusy();
}

bool HasSecondBgmTrack() {
  const CBGMManager* manager = GetBgmManager();
  return manager != nullptr && manager->HasSecondTrack();
}

int32_t GetBgmNumber() {
  CBGMManager* manager = GetBgmManager();
  return manager != nullptr ? manager->GetNumber() : -1;
}

int32_t GetBgmNumberToPlay() {
  CBGMManager* manager = GetBgmManager();
  return manager != nullptr ? manager->GetNumberToPlay() : -1;
}

float GetBgmTrackVolume() {
  CBGMManager* manager = GetBgmManager();
  return manager != nullptr ? manager->GetTrackVolume() : 0.5f;
}

// Answers 0 without a manager, whereas a new manager starts at 1.
float GetBgmMasterFader() {
  CBGMManager* manager = GetBgmManager();
  return manager != nullptr ? manager->GetMasterFader() : 0.0f;
}

// Runs a pass of the audio core right after a player command has been sent. It uses the current
// device, not the manager's, and does nothing when there is no device or core.
void CommitSound() {
  hxgl::CSoundDevice* device = hxgl::GetCurrentSoundDevice();
  if (device != nullptr && device->GetCore() != nullptr) hxsl::ProcessFrame(device->GetCore(), 0);
}
