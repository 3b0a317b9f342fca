#pragma once
// Effect::CWeatherEffectManager: the weather effects (rain, snow, mist)
// that stay around each view's player as it moves: two groups (views 0 and
// 1) of one record per weather kind 0..20, each with up to three effects.
// The stage asks for a kind for one view; the manager starts the kind's
// effects, keeps the positional ones at the view's focus every effect
// update and stops them when the stage asks.
//
// Record: inactive -> active (started with its ids and play states) ->
// stopped (cleared). Both groups are cleared when a scene starts. A slot
// whose effect could not be made keeps a null reference and is skipped by
// the update and the stop; kind 19 has no effects and only marks its
// record active.

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace Effect {

enum WEATHER_PLAY_STATE_ID : int32_t {
  WPS_NOT_STARTED = 0,
  WPS_POSITIONAL = 1,  // follows the view's focus
  WPS_VIEW_BOUND = 2,  // drawn in its view only, left where it started
};

struct WeatherEffectRecord {
  uint8_t active = 0;
  int32_t ids[3] = {-1, -1, -1};
  const uint32_t* handleRefs[3] = {};  // stored-handle references, null = none
  int32_t playStates[3] = {};          // WEATHER_PLAY_STATE_ID
};

// The battles of these stage kinds (the battle request's stage id) have no
// weather: 33..89 and 150..179.
bool IsWeatherlessStage(int32_t stage);

class CWeatherEffectManager {
 public:
  static constexpr int32_t kGroupCount = 2;
  static constexpr int32_t kKindCount = 21;
  static constexpr int32_t kSlotCount = 3;

  CWeatherEffectManager() { ClearGroups(); }
  virtual ~CWeatherEffectManager() = default;
  CWeatherEffectManager(const CWeatherEffectManager&) = delete;
  CWeatherEffectManager& operator=(const CWeatherEffectManager&) = delete;

  // Starts weather `kind` (0..20) for view `group` (0, 1): the record
  // active with the kind's ids, each weather id started at the view's focus
  // (positional) or bound to the view (ids with attribute bit 3); a
  // single-instance id without bit 3 is not started. Nothing for another
  // kind or group, or in a battle without weather. Effects the record
  // still runs from an earlier start are stopped (with fade) first, so
  // none is left running with no record to stop it.
  void StartWeather(int32_t kind, int32_t group);
  // Once per effect update: every positional effect of an active record to
  // its view's focus; group 1 only with two player views (game-mode flag
  // bit 0).
  void Update();
  // Both groups' records back to inactive with no effects.
  void ClearGroups();
  static void ClearRecord(WeatherEffectRecord* record);
  // The record's slot 0 holds a reference that still names its effect (the
  // handle read through it has the slot's id).
  bool IsSlotStarted(int32_t group, int32_t kind) const;

  WeatherEffectRecord* GetRecord(int32_t group, int32_t kind) {
    return group >= 0 && group < kGroupCount && kind >= 0 && kind < kKindCount ? &records_[group][kind] : nullptr;
  }
  const WeatherEffectRecord* GetRecord(int32_t group, int32_t kind) const {
    return const_cast<CWeatherEffectManager*>(this)->GetRecord(group, kind);
  }

 private:
  WeatherEffectRecord records_[kGroupCount][kKindCount];
};

// Stops (with fade) the started effects of record (group, kind) that its
// references still name (see IsSlotStarted) and clears it, whether or not
// any effect of it was started. Nothing for a kind or group outside the
// tables or a null manager.
void StopWeatherRecord(int32_t group, int32_t kind, CWeatherEffectManager* manager);

// The point weather follows in view `view`: during a demo event of type 6
// or 7 the position of the demo entry's actor (the origin for an empty
// actor slot; *position untouched, and false, without such an actor),
// otherwise the position of the player actor bound to the view. The
// direction is always (0, 0, 1, 1). True when *position was set.
bool GetViewFocusPosition(hxgl::S_VECTOR4* position, int32_t view, hxgl::S_VECTOR4* direction);
// Moves the effect of the stored handle to the view's focus (identity
// matrix with the focus as translation); nothing when the effect is gone
// or the view has no focus.
void PlaceEffectAtViewFocus(const uint32_t* handleRef, int32_t view);
// A new effect of `id` (up to 2680) played at the view's focus with scale
// 1: its stored-handle reference, or null.
const uint32_t* PlayEffectAtViewFocus(int32_t view, int32_t id);

// On the global root; nothing (false) without one.
void StartWeather(int32_t kind, int32_t group);
void StopWeatherRecord(int32_t kind, int32_t group);
bool IsWeatherSlotStarted(int32_t group, int32_t kind);

}  // namespace Effect
