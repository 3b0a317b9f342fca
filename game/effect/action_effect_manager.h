#pragma once
// Effect::CActionEffectManager: the effects actors ask for by action kind,
// limited by token slots and kind counters. Here: its records with the
// scene-start values and the resets the root runs; taking requests and
// playing their effects belongs with the action effect rules.

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {
class IModelAttachment;
}  // namespace hxgl

namespace Effect {

struct ActionTokenSlot {
  uint8_t tokens[30] = {};  // countdowns in frames, 0 = free
  uint16_t spare = 0;
  uint32_t busyTokens = 0;
  uint32_t tokensInUse = 0;
  uint32_t countdown = 0;  // given to a taken token
  float distanceLimit = 0.0f;
};

struct ActionKindCounter {
  uint32_t running = 0;
  uint32_t limit = 0;
  float distance = 0.0f;
};

struct ActionEffectEntry {
  uint32_t kind = 0xFFFFFFFFu;  // 0..75 in use
  int32_t ownerKey = -1;
  hxgl::IModelAttachment* model = nullptr;
  uint32_t frameCount = 0;
  hxgl::S_MATRIX44 matrix{};
  int32_t ids[4] = {-1, -1, -1, -1};
  const uint32_t* handleRefs[4] = {};
  uint32_t nodes[4] = {};
  uint32_t startType = 0;
  float scale = 1.0f;
  int32_t soundId = -1;
  uint32_t spare = 0;
  uint32_t soundKind = 0;
  int32_t variant = -1;

  bool IsFree() const { return kind > 75; }
};

class CActionEffectManager {
 public:
  static constexpr int32_t kTokenSlotCount = 8;
  static constexpr int32_t kKindCounterCount = 6;
  static constexpr int32_t kEntryCount = 150;

  CActionEffectManager() { ResetAll(); }
  virtual ~CActionEffectManager() = default;
  CActionEffectManager(const CActionEffectManager&) = delete;
  CActionEffectManager& operator=(const CActionEffectManager&) = delete;

  // The scene-start values: token slots and kind counters to their limits,
  // every entry free.
  void ResetAll();
  // Every entry free; the limits stay.
  void ResetEntries();

  ActionTokenSlot* GetTokenSlot(int32_t i) { return i >= 0 && i < kTokenSlotCount ? &tokens_[i] : nullptr; }
  ActionKindCounter* GetKindCounter(int32_t i) { return i >= 0 && i < kKindCounterCount ? &counters_[i] : nullptr; }
  ActionEffectEntry* GetEntry(int32_t i) { return i >= 0 && i < kEntryCount ? &entries_[i] : nullptr; }

 private:
  ActionTokenSlot tokens_[kTokenSlotCount];
  ActionKindCounter counters_[kKindCounterCount];
  ActionEffectEntry entries_[kEntryCount];
};

}  // namespace Effect
