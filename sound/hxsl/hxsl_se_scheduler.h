#pragma once
// The sound-effect scheduler: inside the sound-effect manager, it owns what
// plays (a fixed pool of sounds, one per started cue, and a fixed pool of
// layer voices), the bank table in rows, the master volume and the random
// generator. It decides whether a cue may start, which layers it plays and
// which older sounds give up their voices, and once a frame drives every
// playing sound inside one operation set that it commits.
//
// It never allocates: its pools lie in the work memory the manager places
// (WorkMemorySize). Every operation runs under the manager's lock (and,
// from the frame step, the library lock first).

#include <cstdint>

#include "sound/hxsl/hxsl_se_list.h"
#include "sound/hxsl/hxsl_se_voice.h"

namespace hxsl {

// The manager's settings (copied into it).
struct SeSettings {
  uint32_t reserved = 0;
  uint32_t bankRows = 1;     // 1..64
  uint32_t banksPerRow = 1;  // 1..16
  uint32_t voices = 1;       // 1..128
  uint32_t slots2D = 0;      // 0..240
  uint32_t slots3D = 0;      // 0..240; with slots2D, 1..240
};

// Results beyond the device core's.
inline constexpr int32_t kHxslBadHandle = -6;
inline constexpr int32_t kHxslNoFreeSlot = -7;

// Stop modes.
inline constexpr uint32_t kSeStopAtOnce = 0x1;
inline constexpr uint32_t kSeStopWithTime = 0x2;

namespace impl::se {

class CSeScheduler {
 public:
  // The bytes of V sounds, V voices, R rows and R x B bank entries, each
  // array on a 16-byte boundary, rounded up to 16.
  static uint32_t WorkMemorySize(const SeSettings& settings);

  // Places the pools; the manager has checked the settings' limits.
  void Init(CHxslDeviceCore* core, const SeSettings& settings, void* workMemory);
  // Every voice released, every sound freed, pools and counts emptied.
  void Clear();

  // 0; -5 for a row or column outside the settings; -11 for a missing block
  // or a bank that fails CheckSeBank. The bank there is cleared first, also
  // when the new one is refused.
  int32_t RegisterBank(uint32_t row, uint32_t column, const SeBankPair& bank);
  // Stops the bank's sounds and waits until the engine let go of their
  // voices; then forgets the bank. 0 or -5.
  int32_t ClearBank(uint32_t row, uint32_t column);
  const SeBankEntry* Entry(uint32_t row, uint32_t column) const;

  // 0 (started, or refused silently by the cue limits), -4 (no voices, or a
  // voice set-up failed), -5 (bad row, column, cue, missing bank, a cue
  // without layers).
  int32_t StartSound(const SeRequestCopy& request, bool is3D);
  void StopMatching(const SeRequestCopy& request, uint32_t stopMode, uint32_t stopTime);
  void UpdateMatching(const SeRequestCopy& request, uint32_t changedBits);
  // The per-frame step.
  void Update();
  void FillBusyTable(uint32_t slotCount, uint8_t* table) const;
  void ApplyMasterVolume();
  // The master volume at once (from = current, to = current = volume).
  void SetMasterVolume(float volume);

  // Marks every sound of the bank stopped at once, updates them with set 0
  // and recounts; the number marked.
  uint32_t StopBankNow(uint32_t row, uint32_t column);
  // True once the engine ran a pass (at most 100 ms).
  bool WaitForPass();

  // The sounds alive, oldest first (readings for tests and the manager).
  SeSound* ActiveHead() const { return active_.head; }
  uint32_t FreeVoiceCount() const { return freeVoices_.count; }
  const SeBankRow& Row(uint32_t row) const { return rows_[row]; }
  uint32_t& Generator() { return generator_; }
  const SeFadeRamp& Master() const { return master_; }

 private:
  using SoundList = IntrusiveList<SeSound>;
  struct VoiceList {
    CSeVoice* head = nullptr;
    CSeVoice* tail = nullptr;
    uint32_t count = 0;
    void Append(CSeVoice* v);
    CSeVoice* Pop();
  };
  bool StealVoices(uint32_t needed, uint16_t priority, bool yields);
  SeSound* AllocSound(uint32_t voices);
  SeSound* FreeSound(SeSound* sound);
  void Recount(uint32_t now, uint32_t operationSet);
  static bool Matches(const SeSound& s, const SeRequestCopy& r);

  CHxslDeviceCore* core_ = nullptr;
  SeSound* sounds_ = nullptr;
  CSeVoice* voices_ = nullptr;
  SeBankRow* rows_ = nullptr;
  uint32_t voiceCount_ = 0;
  uint32_t rowCount_ = 0;
  uint32_t generator_ = 0;
  SeFadeRamp master_;
  SoundList freeSounds_;
  SoundList active_;
  VoiceList freeVoices_;
};

}  // namespace impl::se

}  // namespace hxsl
