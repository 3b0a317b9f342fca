/*
 * Records requests to play, change and stop sounds in a fixed set of slots and hands them to the
 * scheduler in a later step. A play call takes a slot from the 2D or 3D free list and leaves
 * command bits in it; PushCommands passes those on, and UpdateAndCollect advances the scheduler
 * and returns finished slots to their list. A caller that asked for a handle keeps its slot until
 * SeRelease, even after the sound has ended. The manager's lock guards slots and scheduler; where
 * the library lock is needed too, it is taken first.
 */
#include "sound/hxsl/hxsl_se_manager.h"

#include <atomic>
#include <cmath>
#include <new>

#include "sound/hxsl/hxsl_device_core.h"

namespace hxsl {

namespace {

using impl::RoundUp16;

// One process-wide 16-bit serial that skips 0, so a handle is never 0 and
// never below 0x10000.
uint32_t NextSerial() {
  static std::atomic<uint32_t> counter{1};
  for (;;) {
    // Counter value 0x10000 masks to 0 and is skipped, so the next serial is 1. A serial comes
    // round again only after the other 65534 have been given out.
    const uint32_t serial = counter.fetch_add(1, std::memory_order_relaxed) & 0xFFFF;
    if (serial != 0) return serial;
  }
}

bool SettingsValid(const SeSettings& s) {
  // Each slot count is bounded before the two are added, so a huge value cannot wrap the sum into
  // range. 240 and 0 pass, 200 and 100 do not.
  return s.bankRows >= 1 && s.bankRows <= 64 && s.banksPerRow >= 1 && s.banksPerRow <= 16 && s.voices >= 1 &&
         s.voices <= 128 && s.slots2D <= 240 && s.slots3D <= 240 && s.slots2D + s.slots3D >= 1 &&
         s.slots2D + s.slots3D <= 240;
}

bool UnitVolume(float v) { return v >= 0.0f && v <= 1.0f; }

}  // namespace

// ---------------------------------------------------------------- manager ---

uint32_t GetSeManagerMemorySize(const SeSettings& s) {
  // The block holds the scheduler's memory, then the slots, then one busy byte per slot rounded up
  // to 4, so 10 slots take 12 bytes. Place carves the memory in this same order, and the two must
  // change together.
  const uint64_t slots = uint64_t{s.slots2D} + s.slots3D;
  const uint64_t bytes = RoundUp16(impl::se::CSeScheduler::WorkMemorySize(s)) + RoundUp16(slots * sizeof(SeSlot)) +
                         (slots + 3) / 4 * 4;
  return static_cast<uint32_t>(RoundUp16(bytes));
}

int32_t CHxslSeManager::Init(CHxslDeviceCore* core, const SeSettings& settings, void* workMemory) {
  {
    pf::os::CScopedLock guard(lock_);
    const int32_t result = Place(core, settings, workMemory);
    if (result != kHxslOk) return result;
  }
  // Registered outside the manager's lock: the library lock comes first.
  const int32_t index = core->RegisterSeManager(this);
  pf::os::CScopedLock guard(lock_);
  if (index < 0) {
    scheduler_.Clear();
    slots_ = nullptr;
    free2D_ = free3D_ = active_ = SlotList{};
    return index;
  }
  registryIndex_ = index;
  return kHxslOk;
}

int32_t CHxslSeManager::Place(CHxslDeviceCore* core, const SeSettings& settings, void* workMemory) {
  if (!SettingsValid(settings)) return kHxslBadArgument;
  core_ = core;
  settings_ = settings;
  scheduler_.Init(core, settings, workMemory);
  auto* at = static_cast<uint8_t*>(workMemory) + RoundUp16(impl::se::CSeScheduler::WorkMemorySize(settings));
  slots_ = reinterpret_cast<SeSlot*>(at);
  busy_ = at + RoundUp16(uint64_t{SlotCount()} * sizeof(SeSlot));
  // The index alone tells a slot's kind: with 3 2D and 2 3D slots, 0 to 2 are 2D and 3 to 4 are
  // 3D. RecycleSlot and SeSetPosition rely on this split.
  for (uint32_t i = 0; i < SlotCount(); ++i) {
    SeSlot* slot = new (&slots_[i]) SeSlot();
    slot->request.slotIndex = i;
    (i < settings.slots2D ? free2D_ : free3D_).Append(slot);
    busy_[i] = 0;
  }
  return kHxslOk;
}

void CHxslSeManager::Shutdown() {
  // Unregistering comes before the manager's lock is taken, for the same lock order as in Init.
  // core_ is still null when Init refused the settings.
  if (core_ != nullptr) core_->UnregisterSeManager(this);
  pf::os::CScopedLock guard(lock_);
  registryIndex_ = -1;
  scheduler_.Clear();
  for (uint32_t i = 0; slots_ != nullptr && i < SlotCount(); ++i) slots_[i].~SeSlot();
  slots_ = nullptr;
  busy_ = nullptr;
  free2D_ = free3D_ = active_ = SlotList{};
}

// The low 16 bits of a handle are the slot index, the high 16 the serial: 0x00050003 is slot 3
// with serial 5. Comparing the whole handle rejects one left over from an earlier use of the slot.
// The caller holds the lock, and the result is good only while it does.
SeSlot* CHxslSeManager::FindHeld(uint32_t handle) {
  const uint32_t index = handle & 0xFFFF;
  if (slots_ == nullptr || index >= SlotCount()) return nullptr;
  SeSlot* slot = &slots_[index];
  if ((slot->state & kSeSlotHeld) == 0 || slot->handle != handle) return nullptr;
  return slot;
}

// Slots leave a free list at the head and come back at the tail, so the one free the longest is
// used next. Setting the state to allocated alone drops the held, 3D and playing bits of the
// previous use.
SeSlot* CHxslSeManager::TakeSlot(bool is3D) {
  SlotList& list = is3D ? free3D_ : free2D_;
  SeSlot* slot = list.head;
  if (slot == nullptr) return nullptr;
  list.Unlink(slot);
  active_.Append(slot);
  slot->state = kSeSlotAllocated;
  slot->handle = NextSerial() << 16 | slot->request.slotIndex;
  return slot;
}

void CHxslSeManager::RecycleSlot(SeSlot* slot) {
  active_.Unlink(slot);
  slot->state = 0;
  slot->handle = 0;
  (slot->request.slotIndex < settings_.slots2D ? free2D_ : free3D_).Append(slot);
}

void CHxslSeManager::PushCommand(SeSlot* slot) {
  if ((slot->command & kSeCommandStart) != 0) {
    // The whole request goes over with a start, so a volume or position set since the play call is
    // already in it. If the start fails, the slot is not marked as playing and the command is
    // still cleared, so it is not tried again; CollectFinished then frees the slot unless it is
    // held.
    if (scheduler_.StartSound(slot->request, (slot->state & kSeSlot3D) != 0) == kHxslOk) {
      slot->state |= kSeSlotPlaying;
    }
  } else {
    // Changes go out before a stop, so a sound that is about to stop still gets its last volume
    // and position.
    const uint32_t changed = slot->command & 0x7FF;
    if (changed != 0) scheduler_.UpdateMatching(slot->request, changed);
    if ((slot->command & kSeCommandStop) != 0) scheduler_.StopMatching(slot->request, slot->stopMode, slot->stopTime);
  }
  slot->command = 0;
}

void CHxslSeManager::PushCommands() {
  pf::os::CScopedLock guard(lock_);
  for (SeSlot* slot = active_.head; slot != nullptr; slot = slot->next) {
    if (slot->command != 0) PushCommand(slot);
  }
}

void CHxslSeManager::UpdateAndCollect() {
  pf::os::CScopedLock guard(lock_);
  scheduler_.Update();
  CollectFinished();
}

// UpdateAndCollect and ChangeBank call this with the lock already held, so the lock has to be one
// that the same thread can take again.
void CHxslSeManager::CollectFinished() {
  pf::os::CScopedLock guard(lock_);
  scheduler_.FillBusyTable(SlotCount(), busy_);
  SeSlot* slot = active_.head;
  while (slot != nullptr) {
    // Read before RecycleSlot, which moves the slot to a free list and overwrites its next
    // pointer.
    SeSlot* next = slot->next;
    // A slot whose start is still waiting is not playing yet and would otherwise be taken for
    // finished and recycled before it was heard.
    if ((slot->command & kSeCommandStart) == 0) {
      const bool playing = (slot->state & kSeSlotPlaying) != 0;
      if (playing && busy_[slot->request.slotIndex] == 1) {
        slot = next;
        continue;
      }
      if (playing) slot->state &= static_cast<uint16_t>(~kSeSlotPlaying);
      if ((slot->state & kSeSlotHeld) == 0) RecycleSlot(slot);
    }
    slot = next;
  }
}

// Drops waiting starts as well as changes and stops. A slot that was only waiting to start is then
// neither playing nor pending, so the next CollectFinished frees it unless it is held. The caller
// holds the lock.
void CHxslSeManager::ClearCommandsOf(uint32_t row, uint32_t column) {
  for (SeSlot* slot = active_.head; slot != nullptr; slot = slot->next) {
    if (slot->request.row == row && slot->request.column == column) slot->command = 0;
  }
}

// ------------------------------------------------------- handle interface ---

int32_t SeCreateManager(CHxslDeviceCore* core, void* memory, CHxslSeManager** out, const SeSettings* settings,
                        uint32_t size) {
  if (out == nullptr) return kHxslBadArgument;
  *out = nullptr;
  // The manager and, on a 16-byte boundary behind it, the work memory.
  static_assert(alignof(CHxslSeManager) <= 16);
  // The settings have to pass before the sizes are worked out from them, and the sum is made in 64
  // bits so that it cannot wrap below the given size.
  if (memory == nullptr || core == nullptr || settings == nullptr || !SettingsValid(*settings) ||
      reinterpret_cast<uintptr_t>(memory) % 16 != 0 ||
      uint64_t{size} < RoundUp16(sizeof(CHxslSeManager)) + GetSeManagerMemorySize(*settings)) {
    return kHxslBadArgument;
  }
  auto* manager = new (memory) CHxslSeManager();
  void* work = static_cast<uint8_t*>(memory) + RoundUp16(sizeof(CHxslSeManager));
  const int32_t result = manager->Init(core, *settings, work);
  if (result != kHxslOk) {
    manager->Shutdown();
    manager->~CHxslSeManager();
    return result;
  }
  *out = manager;
  return kHxslOk;
}

// Ends the manager but frees nothing: the memory belongs to the caller, who may reuse it only
// after this returns.
void SeDestroyManager(CHxslSeManager* manager) {
  if (manager == nullptr) return;
  manager->Shutdown();
  manager->~CHxslSeManager();
}

namespace {

// Registers bank at row, column, or clears the place when bank is null.
int32_t ChangeBank(CHxslSeManager* manager, uint32_t row, uint32_t column, const SeBankPair* bank) {
  if (manager == nullptr) return kHxslBadArgument;
  // A bank change stops (and may first start) that bank's sounds, which
  // reaches the engine and the listener: the library lock comes first, as
  // in the frame step, or the two would wait on each other.
  pf::os::CScopedLock library(manager->Core()->lock);
  pf::os::CScopedLock guard(manager->Lock());
  // Waiting commands go first, so a request made for the old bank cannot start a cue of the new
  // one. CollectFinished then frees the slots that are no longer busy before the locks are
  // released.
  manager->ClearCommandsOf(row, column);
  const int32_t result = bank != nullptr ? manager->Scheduler().RegisterBank(row, column, *bank)
                                         : manager->Scheduler().ClearBank(row, column);
  manager->CollectFinished();
  return result;
}

}  // namespace

int32_t SeRegisterBank(CHxslSeManager* manager, uint32_t row, uint32_t column, const SeBankPair& bank) {
  return ChangeBank(manager, row, column, &bank);
}

int32_t SeGetBank(CHxslSeManager* manager, SeBankPair* out, uint32_t row, uint32_t column) {
  if (manager == nullptr || out == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock guard(manager->Lock());
  const SeBankEntry* entry = manager->Scheduler().Entry(row, column);
  if (entry == nullptr) return kHxslBadArgument;
  *out = entry->bank;
  return kHxslOk;
}

int32_t SeUnregisterBank(CHxslSeManager* manager, uint32_t row, uint32_t column) {
  return ChangeBank(manager, row, column, nullptr);
}

int32_t SetManagerVolume(CHxslSeManager* manager, float volume) {
  if (manager == nullptr || !UnitVolume(volume)) return kHxslBadArgument;
  pf::os::CScopedLock guard(manager->Lock());
  manager->Scheduler().SetMasterVolume(volume);
  return kHxslOk;
}

int32_t SeStopBankRow(CHxslSeManager* manager, uint32_t stopMode, uint32_t row) {
  if (manager == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock guard(manager->Lock());
  for (uint32_t i = 0; i < manager->SlotCount(); ++i) {
    SeSlot* slot = manager->Slot(i);
    if ((slot->state & kSeSlotAllocated) == 0 || slot->request.row != row) continue;
    slot->stopMode = stopMode;
    slot->stopTime = 0;
    // Only records the stop; the sound goes on until PushCommands runs. The mask clears the top
    // two bits and keeps the lower ones, so waiting changes are not lost.
    slot->command = static_cast<uint16_t>((slot->command & 0x3FFF) | kSeCommandStop);
  }
  return kHxslOk;
}

namespace {

int32_t Play(CHxslSeManager* manager, const SePlayRequest* request, uint32_t* handle, bool is3D) {
  if (handle != nullptr) *handle = 0;
  if (manager == nullptr || request == nullptr) return kHxslBadArgument;
  // The pitch reaches the start place's arithmetic.
  if (!std::isfinite(request->pitch)) return kHxslBadArgument;
  if (is3D) {
    const Vec4& p = request->position;
    const Vec4& v = request->velocity;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(v.x) ||
        !std::isfinite(v.y) || !std::isfinite(v.z)) {
      return kHxslBadArgument;
    }
  }
  pf::os::CScopedLock guard(manager->Lock());
  SeSlot* slot = manager->TakeSlot(is3D);
  if (slot == nullptr) return kHxslNoFreeSlot;
  // The fields are copied one by one because slotIndex belongs to the slot: Place set it once, and
  // the handle and the busy table depend on it.
  SeRequestCopy& copy = slot->request;
  copy.row = request->row;
  copy.column = request->column;
  copy.cue = request->cue;
  copy.note = request->note;
  copy.flags = 0;
  copy.volume = request->volume;
  copy.pitch = request->pitch;
  copy.pan = is3D ? 0.0f : request->pan;
  copy.position = is3D ? request->position : Vec4{};
  copy.velocity = is3D ? request->velocity : Vec4{};
  copy.minDistance = is3D ? request->minDistance : 0.0f;
  copy.maxDistance = is3D ? request->maxDistance : 0.0f;
  copy.sendLevel = request->sendLevel;
  copy.cutoffLimit = request->cutoffLimit;
  copy.reserved = request->reserved;
  copy.elapsed = request->elapsed;
  copy.routeKind = request->routeKind;
  slot->command = static_cast<uint16_t>((slot->command & 0x3CFF) | kSeCommandStart);
  if (is3D) slot->state |= kSeSlot3D;
  // Without a handle pointer the slot is not held and frees itself when the sound ends. With one,
  // the caller has to call SeRelease, or the slot stays taken.
  if (handle != nullptr) {
    slot->state |= kSeSlotHeld;
    *handle = slot->handle;
  }
  return kHxslOk;
}

}  // namespace

int32_t SePlay(CHxslSeManager* manager, const SePlayRequest* request, uint32_t* handle) {
  return Play(manager, request, handle, false);
}

int32_t SePlay3D(CHxslSeManager* manager, const SePlayRequest* request, uint32_t* handle) {
  return Play(manager, request, handle, true);
}

int32_t SeStop(CHxslSeManager* manager, uint32_t handle) {
  if (manager == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock guard(manager->Lock());
  SeSlot* slot = manager->FindHeld(handle);
  if (slot == nullptr) return kHxslBadHandle;
  slot->stopMode = 0;
  slot->stopTime = 0;
  slot->command = static_cast<uint16_t>((slot->command & 0x3FFF) | kSeCommandStop);
  return kHxslOk;
}

int32_t SeSetVolume(CHxslSeManager* manager, uint32_t handle, float volume) {
  if (manager == nullptr || !UnitVolume(volume)) return kHxslBadArgument;
  pf::os::CScopedLock guard(manager->Lock());
  SeSlot* slot = manager->FindHeld(handle);
  if (slot == nullptr) return kHxslBadHandle;
  slot->request.volume = volume;
  slot->command |= kSeCommandVolume;
  return kHxslOk;
}

int32_t SeSetPosition(CHxslSeManager* manager, uint32_t handle, float x, float y, float z) {
  if (manager == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock guard(manager->Lock());
  SeSlot* slot = manager->FindHeld(handle);
  // Indices below slots2D are 2D slots, which have no position to move.
  if (slot == nullptr || (handle & 0xFFFF) < manager->Settings().slots2D) return kHxslBadHandle;
  // A position that is not finite would reach the panner's arithmetic.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return kHxslBadArgument;
  slot->request.position.x = x;
  slot->request.position.y = y;
  slot->request.position.z = z;
  slot->command |= kSeCommandPosition;
  return kHxslOk;
}

// Does not stop the sound: it plays on and its slot is freed by CollectFinished once it ends. The
// handle is refused from here on.
int32_t SeRelease(CHxslSeManager* manager, uint32_t handle) {
  if (manager == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock guard(manager->Lock());
  SeSlot* slot = manager->FindHeld(handle);
  if (slot == nullptr) return kHxslBadHandle;
  slot->state &= static_cast<uint16_t>(~kSeSlotHeld);
  return kHxslOk;
}

int32_t SeGetStatus(CHxslSeManager* manager, uint32_t handle, int32_t* status) {
  if (status == nullptr || manager == nullptr) return kHxslBadArgument;
  *status = 0;
  pf::os::CScopedLock guard(manager->Lock());
  SeSlot* slot = manager->FindHeld(handle);
  if (slot == nullptr) return kHxslBadHandle;
  // 3 means the start is still waiting, 1 that the sound is playing, also while a stop waits, and
  // 0 that it has ended or did not start.
  if ((slot->command & kSeCommandStart) != 0) {
    *status = 3;
  } else if ((slot->state & kSeSlotPlaying) != 0) {
    *status = 1;
  }
  return kHxslOk;
}

}  // namespace hxsl
