#pragma once
// Effect::CWeatherEffectManager: the weather effects that follow each view,
// two groups (views 0 and 1) of one record per weather kind 0..20. Here:
// the records and their clearing; starting, moving and stopping them
// belongs with the weather rules.

#include <cstdint>

namespace Effect {

struct WeatherEffectRecord {
  uint8_t active = 0;
  int32_t ids[3] = {-1, -1, -1};
  const uint32_t* handleRefs[3] = {};  // stored-handle references, null = none
  int32_t playStates[3] = {};          // 0 not started, 1 positional, 2 view-bound
};

class CWeatherEffectManager {
 public:
  static constexpr int32_t kGroupCount = 2;
  static constexpr int32_t kKindCount = 21;

  CWeatherEffectManager() { ClearAll(); }
  virtual ~CWeatherEffectManager() = default;
  CWeatherEffectManager(const CWeatherEffectManager&) = delete;
  CWeatherEffectManager& operator=(const CWeatherEffectManager&) = delete;

  // Both groups' records back to inactive with no effects.
  void ClearAll();

  WeatherEffectRecord* GetRecord(int32_t group, int32_t kind) {
    return group >= 0 && group < kGroupCount && kind >= 0 && kind < kKindCount ? &records_[group][kind] : nullptr;
  }

 private:
  WeatherEffectRecord records_[kGroupCount][kKindCount];
};

}  // namespace Effect
