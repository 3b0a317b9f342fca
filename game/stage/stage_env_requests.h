#pragma once
// What the rest of the game asks of the stage environment: the requests
// that change the time of day, the weather, a view's location and special
// area; the queries on the active settings; the two process-wide stage
// colours; the water's drawing record with its setters and release.
//
// Sections: queries, requests, colours, the water's drawing record.
//
// Requests only set controller requests and pending flags (or put an id in
// force at once when asked); the environment step (stage_environment.h)
// begins the pending ones. A refused controller request changes nothing
// else. Everything runs on the stepping thread except the colours, which
// the drawing side writes and others read.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct StageSettings;
struct StageViewEnvironment;

namespace hxgl {
class CDX9TexContext;
class IMemoryAllocator;
}  // namespace hxgl

inline constexpr int32_t kStageTimeWeatherRows = 12;
inline constexpr int32_t kStageWeatherModes = 21;
// The (time, weather) pairs of rows 0..11, which the sky and the effects
// look their variants up by (FindTimeWeatherPair).
extern const int32_t kStageTimeWeatherPairs[kStageTimeWeatherRows][2];

// --- queries (on the active settings) ---

// The settings' row of the ships' rocking table; 0 without settings.
int32_t GetStageSeaDirectionIndex();
// View 0 or 1's weather mode (its ambient kind, 0..20, -1 none); 0
// without settings or for another view.
int32_t GetStageViewWeatherMode(int32_t view);
int32_t GetStageView0WeatherMode();
// The weather controller's current id is 1 or 2 (rain or storm).
bool IsStageWeatherId1Or2();
// The time controller's current id; -1 without one.
int32_t GetStageTimeId();
// View 0 or 1's environment; null without settings or for another view.
StageViewEnvironment* GetStageViewEnvironment(int32_t view);
// SyncEnvironmentLock on the active settings.
void SyncStageEnvironmentLock();
// The weather id a weather mode asks for (0..2), or -1 for the modes that
// leave the weather alone (8..15, 17 and anything outside 0..20).
int32_t GetWeatherIdOfMode(int32_t mode);
// The (time, weather) pair table's weather mode of row 0..11 (0, 1 or 4);
// a row outside the table reads row 0.
int32_t GetTimeWeatherRowMode(int32_t row);

// --- requests ---

// The mode's weather asked of the active weather controller (deferred;
// the weather-pending flag once it is taken), then view 0's weather mode
// becomes `mode` whatever the controller answered.
void RequestStageWeatherMode(int32_t mode);
// Row 0..11 of the (time, weather) pair table (anything else reads row 0):
// its time and then its weather put in force at once, each one taken with
// its blend length set to one frame, both views refreshed (the sky's night
// flag set for time 3 and its blend weight 1.0).
void SetStageTimeWeatherRow(int32_t row, StageSettings* settings);
// SetStageTimeWeatherRow on the active settings, then the row's weather
// mode requested.
void ApplyStageTimeWeatherRow(int32_t row);
// A time (or weather) id asked of the controller. Taken at once: its blend
// length one frame and both views refreshed; taken deferred: the time
// (weather) pending flag. False when the controller refused it or is
// missing.
bool RequestStageTime(StageSettings* settings, int32_t id, bool immediate);
bool RequestStageWeather(StageSettings* settings, int32_t id, bool immediate);
// The view's location asked of its location controller. Deferred: the
// location-pending flag first; at once: the view refreshed. False when
// refused or for a view without one.
bool RequestViewLocation(int32_t view, StageSettings* settings, int32_t id, bool immediate);
// The active settings' view leaves its special area at once and is
// refreshed.
void ClearViewSpecialArea(int32_t view);
// The view's location area follows `position` (TrackArea); when the area's
// location (the layout's area setting byte 1; 255 without an area) is not
// what the view's location controller was last asked for, it is asked for
// it, deferred, the location-pending flag set first.
void TrackViewArea(StageViewEnvironment* view, const hxgl::S_VECTOR4* position);
// View 0's base set refreshed, and view 1's while split view is on or
// when `all` is set.
void RefreshStageViews(StageSettings* settings, bool all);

// --- colours ---

// Two process-wide colours, (1, 1, 1, 1) until the first hand-over; the
// drawing side writes them each frame and other subsystems read colour A.
void SetStageColourA(const float colour[4]);
void SetStageColourB(const float colour[4]);
void GetStageColourA(float out[4]);
void GetStageColourB(float out[4]);

// --- the water's drawing record ---

// The heights and scroll the record's values are kept relative to.
struct StageEnvWaterDefinition {
  float heightA = 0.0f;
  float heightB = 0.0f;
  float scroll = 0.0f;
};

inline constexpr float kStageEnvWaterHeight = 3000.0f;

struct StageEnvResources {
  // The water, normal-map and reflection textures (one reference each).
  hxgl::CDX9TexContext* textures[3] = {};
  const StageEnvWaterDefinition* definition = nullptr;
  float colour[4] = {};
  // Each value beside its difference from the definition's.
  float heightA = kStageEnvWaterHeight;
  float heightARelative = 0.0f;
  float heightB = kStageEnvWaterHeight;
  float heightBRelative = 0.0f;
  float scroll = 0.0f;
  float scrollRelative = 0.0f;
  float scale[2] = {1000.0f, 15.0f};
  uint32_t flags = 0;
  uint32_t scrollWords[2] = {};
};

// Each setter leaves the record alone when the value equals the stored one
// (and does nothing for a null record).
void SetEnvRecordColour(StageEnvResources* record, const float colour[4]);
void SetWaterHeightA(StageEnvResources* record, float value);
// As A, with the value raised to at least 0.1 first.
void SetWaterHeightB(StageEnvResources* record, float value);
void SetWaterScroll(StageEnvResources* record, float value);
// Every value of the record back to its default (the release's below)
// while it keeps its three textures; nothing for null.
void ClearEnvResourceRecord(StageEnvResources* record);
// Releases the record's textures and puts its defaults back (heights 3000
// and 3000, scales 1000 and 15, flags and scroll words 0), then gives the
// record back to `allocator` (a caller's own record: null).
void ReleaseStageEnvResources(StageEnvResources* record, hxgl::IMemoryAllocator* allocator);
// The settings' record released to the settings' heap and forgotten.
void ReleaseSettingsEnvResources(StageSettings* settings);
