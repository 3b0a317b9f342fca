#pragma once
// The sound-effect manager (CHxslSeManager) and its handle interface.
//
// Callers ask the manager to play a cue of a bank and get back a 32-bit
// handle (serial << 16 | slot index), through which they change the
// sound's volume or 3D position, stop it, ask its status and finally
// release it. Calls only record commands in the handle's slot; the device
// core's frame step hands them to the scheduler, which owns what plays. One
// manager per device core; the manager and its work memory lie in a block
// the caller provides (GetSeManagerMemorySize plus sizeof(CHxslSeManager)).
//
// Results: 0 success, -5 bad argument, -6 bad handle, -7 no free slot of
// the kind asked for, -11 a bank refused. Entry points take the manager's
// lock and may run on any thread.

#include <cstdint>

#include "pf/os/sync.h"
#include "sound/hxsl/hxsl_se_scheduler.h"

namespace hxsl {

// What a caller asks to play. A 2D play reads the pan, a 3D play the
// position and velocity. The send level and distances are read only under
// request flags the manager always clears, so the send level is 1.0 and
// the cue's distances apply.
struct SePlayRequest {
  uint8_t row = 0;
  uint8_t column = 0;
  uint8_t cue = 0;
  uint8_t note = 60;  // 60: the cue's own pitch; a step is 100 cents
  float volume = 1.0f;
  float pitch = 0.0f;  // octaves
  float sendLevel = 1.0f;
  uint32_t cutoffLimit = 0;  // Hz; 0 = none
  uint32_t reserved = 0;
  uint8_t routeKind = 0;  // 0 = the bank's
  uint32_t elapsed = 0;   // ms: starts as if it had played this long
  float pan = 0.0f;       // 2D: -1..1
  Vec4 position;          // 3D
  Vec4 velocity;          // 3D
  float minDistance = 0.0f;
  float maxDistance = 0.0f;
};

// SeSlot state bits.
inline constexpr uint16_t kSeSlotAllocated = 0x80;
inline constexpr uint16_t kSeSlotHeld = 0x40;
inline constexpr uint16_t kSeSlot3D = 0x20;
inline constexpr uint16_t kSeSlotPlaying = 0x01;
// Command bits.
inline constexpr uint16_t kSeCommandVolume = 0x0001;
inline constexpr uint16_t kSeCommandPosition = 0x0008;
inline constexpr uint16_t kSeCommandStart = 0x4000;
inline constexpr uint16_t kSeCommandStop = 0x8000;

struct SeSlot {
  SeSlot* next = nullptr;
  SeSlot* prev = nullptr;
  uint32_t handle = 0;
  uint16_t state = 0;
  uint16_t command = 0;
  uint32_t stopMode = 0;
  uint32_t stopTime = 0;
  SeRequestCopy request;
};

class CHxslSeManager {
 public:
  CHxslSeManager() = default;
  CHxslSeManager(const CHxslSeManager&) = delete;
  CHxslSeManager& operator=(const CHxslSeManager&) = delete;

  int32_t Init(CHxslDeviceCore* core, const SeSettings& settings, void* workMemory);
  void Shutdown();
  // The frame step's two parts (ProcessFrame bit 0): the slots' commands
  // to the scheduler, then (after the scheduler's update) the finished
  // slots recycled.
  void PushCommands();
  void UpdateAndCollect();
  void CollectFinished();

  // Readings.
  const SeSettings& Settings() const { return settings_; }
  SeSlot* Slot(uint32_t index) { return index < SlotCount() ? &slots_[index] : nullptr; }
  uint32_t SlotCount() const { return settings_.slots2D + settings_.slots3D; }
  impl::se::CSeScheduler& Scheduler() { return scheduler_; }
  pf::os::CCriticalSection& Lock() { return lock_; }
  CHxslDeviceCore* Core() const { return core_; }
  int32_t RegistryIndex() const { return registryIndex_; }

  // The handle's slot, or null for a bad handle.
  SeSlot* FindHeld(uint32_t handle);
  SeSlot* TakeSlot(bool is3D);
  void RecycleSlot(SeSlot* slot);
  void PushCommand(SeSlot* slot);
  void ClearCommandsOf(uint32_t row, uint32_t column);

 private:
  int32_t Place(CHxslDeviceCore* core, const SeSettings& settings, void* workMemory);
  using SlotList = impl::IntrusiveList<SeSlot>;

  CHxslDeviceCore* core_ = nullptr;
  impl::se::CSeScheduler scheduler_;
  pf::os::CCriticalSection lock_;
  int32_t registryIndex_ = -1;
  SeSettings settings_;
  SlotList free2D_;
  SlotList free3D_;
  SlotList active_;
  SeSlot* slots_ = nullptr;
  uint8_t* busy_ = nullptr;
};

// The work memory for the settings (scheduler area, slot table, busy
// table), rounded up to 16 bytes; the caller supplies it plus
// sizeof(CHxslSeManager).
uint32_t GetSeManagerMemorySize(const SeSettings& settings);

int32_t SeCreateManager(CHxslDeviceCore* core, void* memory, CHxslSeManager** out, const SeSettings* settings,
                        uint32_t size);
void SeDestroyManager(CHxslSeManager* manager);
int32_t SeRegisterBank(CHxslSeManager* manager, uint32_t row, uint32_t column, const SeBankPair& bank);
int32_t SeGetBank(CHxslSeManager* manager, SeBankPair* out, uint32_t row, uint32_t column);
int32_t SeUnregisterBank(CHxslSeManager* manager, uint32_t row, uint32_t column);
int32_t SetManagerVolume(CHxslSeManager* manager, float volume);
int32_t SeStopBankRow(CHxslSeManager* manager, uint32_t stopMode, uint32_t row);
int32_t SePlay(CHxslSeManager* manager, const SePlayRequest* request, uint32_t* handle);
int32_t SePlay3D(CHxslSeManager* manager, const SePlayRequest* request, uint32_t* handle);
int32_t SeStop(CHxslSeManager* manager, uint32_t handle);
int32_t SeSetVolume(CHxslSeManager* manager, uint32_t handle, float volume);
int32_t SeSetPosition(CHxslSeManager* manager, uint32_t handle, float x, float y, float z);
int32_t SeRelease(CHxslSeManager* manager, uint32_t handle);
// Status: 0 not playing, 1 playing, 3 start pending.
int32_t SeGetStatus(CHxslSeManager* manager, uint32_t handle, int32_t* status);

}  // namespace hxsl
