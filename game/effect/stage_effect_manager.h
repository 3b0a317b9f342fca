#pragma once
// Effect::CStageEffectManager: the stage's placed effects (fires, smoke,
// water), one entry each with its looping sound and dynamic light. Here:
// the entries and their reset; the update that starts, moves and stops
// them belongs with the stage effect rules.

#include <cstdint>

namespace Effect {

// One stage entry (its fields in the order of the table the stage reads).
struct StageEffectEntry {
  int32_t kind = -1;  // 0..511 in use; -1 or above 511 free
  float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float orientation[4] = {};
  const uint32_t* handleRef = nullptr;  // stored-handle reference, null = none
  uint32_t soundHandle = 0;
  int32_t index = 0;         // fixed: names the entry to callers
  int32_t state = 0;         // -2 start requested, -1 stop requested, else ticks running
  int32_t stageObject = -1;  // -1: placed in the world
  int32_t light = 256;       // 256: none
  float distance = 0.0f;
  int32_t started = -1;

  bool IsFree() const { return kind < 0 || kind > 511; }
};

class CStageEffectManager {
 public:
  static constexpr int32_t kEntryCount = 255;

  CStageEffectManager() { ResetEntries(); }
  virtual ~CStageEffectManager() = default;
  CStageEffectManager(const CStageEffectManager&) = delete;
  CStageEffectManager& operator=(const CStageEffectManager&) = delete;

  // Every entry to its defaults, keeping its index.
  void ResetEntries();
  static void ResetEntry(StageEffectEntry* entry, int32_t index);
  // Unless the application is busy: both byte counters 0, then every entry
  // reset. A busy application (loading) keeps what the stage asked for.
  void ClearWhenIdle(bool applicationBusy);

  StageEffectEntry* GetEntry(int32_t i) { return i >= 0 && i < kEntryCount ? &entries_[i] : nullptr; }

  uint8_t startsThisUpdate = 0;
  uint8_t lowMemory = 0;

 private:
  StageEffectEntry entries_[kEntryCount];
};

}  // namespace Effect
