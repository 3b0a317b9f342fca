// The resets of the action and stage effect managers that the effect root
// runs at scene start and end.

#include "game/effect/action_effect_manager.h"
#include "game/effect/stage_effect_manager.h"

namespace Effect {

// ---------------------------------------------------------------- action ---

namespace {

// The starting values of one token slot, copied into it by ResetAll.
struct TokenLimit {
  uint32_t tokens;
  uint32_t countdown;  // frames
  float distance;
};
constexpr TokenLimit kTokenLimits[CActionEffectManager::kTokenSlotCount] = {
    {20, 60, 3000.0f}, {10, 60, 3000.0f}, {5, 60, 2000.0f},   {15, 20, 2000.0f},
    {20, 240, 3000.0f}, {20, 240, 2000.0f}, {10, 120, 2000.0f}, {5, 240, 3000.0f},
};
constexpr uint32_t kKindLimits[CActionEffectManager::kKindCounterCount] = {4, 18, 18, 9, 9, 18};

}  // namespace

void CActionEffectManager::ResetAll() {
  // Each slot is first returned to its defaults and then given its table row, since the other
  // order would wipe the limits. Slot 2 ends with 5 tokens, a countdown of 60 frames and a
  // distance limit of 2000.
  for (int32_t i = 0; i < kTokenSlotCount; ++i) {
    tokens_[i] = ActionTokenSlot{};
    tokens_[i].tokensInUse = kTokenLimits[i].tokens;
    tokens_[i].countdown = kTokenLimits[i].countdown;
    tokens_[i].distanceLimit = kTokenLimits[i].distance;
  }
  for (int32_t i = 0; i < kKindCounterCount; ++i) {
    counters_[i] = ActionKindCounter{};
    counters_[i].limit = kKindLimits[i];
  }
  ResetEntries();
}

// Clears the entries alone and leaves the tokens and counters as they are.
void CActionEffectManager::ResetEntries() {
  for (ActionEffectEntry& entry : entries_) entry = ActionEffectEntry{};
}

// ----------------------------------------------------------------- stage ---

void CStageEffectManager::ResetEntry(StageEffectEntry* entry, int32_t index) {
  *entry = StageEffectEntry{};
  // The default assignment replaces the index as well, so it is written last.
  entry->index = index;
}

void CStageEffectManager::ResetEntries() {
  for (int32_t i = 0; i < kEntryCount; ++i) ResetEntry(&entries_[i], i);
}

// While the application is busy nothing changes, neither the two fields nor the entries.
void CStageEffectManager::ClearWhenIdle(bool applicationBusy) {
  if (applicationBusy) return;
  startsThisUpdate = 0;
  lowMemory = 0;
  ResetEntries();
}

}  // namespace Effect
